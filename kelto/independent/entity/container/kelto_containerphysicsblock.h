#ifndef KELTO_CONTAINERPHYSICSBLOCK_H
#define KELTO_CONTAINERPHYSICSBLOCK_H

// The networked state of a container's dynamic bodies. Each block is keyed by the unique ID of
// the part that owns a body (or of the collection whose body its parts share) and outlives the
// instance tree: a rebuilt tree finds its bodies' last positions at once, and state that arrives
// before a part exists waits for it. The server keeps the newest state it sent; other machines
// keep timestamped samples and move their externally controlled bodies along them.

#include <map>
#include <memory>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ClientContainerInstance;
class Kelto_Physics_Object;
class Kelto_PosAndOriInterpolator;
struct Kelto_ApplyForceData;

struct Kelto_ContainerPhysicsBlock_ServerState
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
};

// One body's state as the creation message and the client updates carry it.
struct Kelto_ContainerPhysicsRecord
{
    u32 m_uUniqueID = 0xFFFFFFFFu;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
};

class Kelto_ContainerPhysicsBlock
{
public:
    Kelto_ContainerPhysicsBlock();
    ~Kelto_ContainerPhysicsBlock();
    Kelto_ContainerPhysicsBlock(const Kelto_ContainerPhysicsBlock&) = delete;
    Kelto_ContainerPhysicsBlock& operator=(const Kelto_ContainerPhysicsBlock&) = delete;

    u32 GetUniqueID() const { return m_uUniqueID; }
    Kelto_Physics_Object* GetPhysics() const { return m_pxPhysics; }
    Kelto_PosAndOriInterpolator* GetInterpolator() const { return m_pxInterpolator.get(); }
    const Kelto_ContainerPhysicsBlock_ServerState* GetServerState() const { return m_pxServerState.get(); }
    u8 GetFlag() const { return m_ucFlag; }
    // The unique ID under which the body was put on the external-movement list; -1 while none.
    u32 GetMovementID() const { return m_uMovementID; }

private:
    friend class Kelto_ContainerPhysicsBlockRegister;
    // The interpolator's lag follows whether the body has a collision description.
    void BindInterpolator();

    std::unique_ptr<Kelto_PosAndOriInterpolator> m_pxInterpolator;
    std::unique_ptr<Kelto_ContainerPhysicsBlock_ServerState> m_pxServerState;
    u32 m_uUniqueID;
    Kelto_Physics_Object* m_pxPhysics;
    u8 m_ucFlag;
    u32 m_uMovementID;
};

class Kelto_ContainerPhysicsBlockRegister
{
public:
    static constexpr u32 uNO_OWNER = 999;
    static constexpr u32 uNO_HANDLE = 0xFFFFFFFFu;
    // Samples closer than this to the newest one are the same state sent again.
    static constexpr f32 fSAMPLE_SPACING = 0.04f;

    Kelto_ContainerPhysicsBlockRegister();
    ~Kelto_ContainerPhysicsBlockRegister();
    Kelto_ContainerPhysicsBlockRegister(const Kelto_ContainerPhysicsBlockRegister&) = delete;
    Kelto_ContainerPhysicsBlockRegister& operator=(const Kelto_ContainerPhysicsBlockRegister&) = delete;

    // The register of the entity with that GUID; null when none.
    static Kelto_ContainerPhysicsBlockRegister* FindByOwnerGUID(u32 uGuid);
    void SetOwnerGUID(u32 uGuid);
    u32 GetOwnerGUID() const { return m_uOwnerGuid; }
    void SetInterfaceHandle(u32 uHandle) { m_uInterfaceHandle = uHandle; }
    u32 GetInterfaceHandle() const { return m_uInterfaceHandle; }

    Kelto_ContainerPhysicsBlock& FindOrAdd(u32 uUniqueID, bool* pbExisted);
    Kelto_ContainerPhysicsBlock* Find(u32 uUniqueID) const;
    Kelto_ContainerPhysicsBlock* GetFirst() const;
    u32 GetNumBlocks() const { return (u32)m_xBlocks.size(); }
    s32 GetNumDynamic() const { return m_iNumDynamic; }
    // Every block in increasing unique-ID order.
    template <class F> void ForEach(F fnVisit) const
    {
        for (const auto& xEntry : m_xBlocks)
            fnVisit(*xEntry.second);
    }

    void SetBlockPhysics(Kelto_ContainerPhysicsBlock& rxBlock, Kelto_Physics_Object* pxPhysics, u32 uRegisteringID);
    void ReleaseBlockPhysics(Kelto_ContainerPhysicsBlock& rxBlock);
    // Every block loses its body; the blocks and their state stay.
    void ReleaseAll();
    // Removes the blocks that no body registered.
    void Purge();
    // Moves every registered body to its networked state; on the server first hands it the
    // velocities the server entity holds, then lets the server entity read the bodies back.
    void Update();
    bool ApplyBlockState(Kelto_ContainerPhysicsBlock& rxBlock);
    bool InheritParentState(Kelto_ContainerPhysicsBlock* pxBlock, Kelto_ContainerPhysicsBlock* pxParent);
    void ApplyServerVelocities(Kelto_Physics_Object* pxPhysics, u32 uUniqueID, bool bUseForcedState);
    // Teleports a body never placed (still at the origin), drives it otherwise; writes nothing
    // for a change within 1e-6.
    static void MovePhysics(Kelto_Physics_Object* pxPhysics, const Kelto_Vector_3& xPosition,
                            const Kelto_Matrix_3x3& xOrientation);

    // A mesh's body joins the block; true when stored state placed it.
    bool RegisterPhysicsBlock(Kelto_Physics_Object* pxPhysics, u32 uBlockID, u32 uOwnID, bool bInheritFromParent, u8 ucFlag);
    void SetBlockNetworkState(u32 uUniqueID, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, f32 fTime);
    void SetBlockNetworkStates(u32 uCount, const Kelto_ContainerPhysicsRecord* pxRecords, f32 fTime);
    // The part of that unique ID in the tree of the client container of the GUID; null without the
    // container, its tree or the part.
    static Kelto_ClientContainerInstance* FindClientPart(u32 uOwnerGuid, u32 uUniqueID);
    // The unique ID of the mesh of the owner's tree whose body has the handle; -1 when none.
    s32 FindUniqueIDByPhysicsHandle(s32 iHandle) const;
    // The same for the client container of the GUID.
    static s32 FindUniqueIDByPhysicsHandle(u32 uOwnerGuid, s32 iHandle);
    // The newest state of the block: its server state, else its newest sample; false with neither.
    static bool GetBlockState(const Kelto_ContainerPhysicsBlock& xBlock, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation,
                              f32& rfTime);

private:
    std::map<u32, std::unique_ptr<Kelto_ContainerPhysicsBlock>> m_xBlocks;
    s32 m_iNumDynamic;
    u32 m_uOwnerGuid;
    u32 m_uInterfaceHandle;
};

// Impulses on a container's tree, applied on the server only. The client container entity
// passes its root; the animation attachment that shows a container passes its own.
namespace Kelto_ContainerImpulses
{
// Pushes every dynamic mesh (or the one with the physics handle, unless -1) within the outer
// radius away from the centre, or along the direction unless it is zero.
void ApplyRadial(Kelto_ClientContainerInstance* pxRoot, const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xDirection,
                 const Kelto_Vector_3& xOffset, const Kelto_ApplyForceData& xForce, s32 iPhysicsHandle);
// The impulse on the part's mesh; with bFindPhysicsOwner, on the mesh that moves the part.
void ApplyLinear(Kelto_ClientContainerInstance* pxRoot, const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint,
                 u32 uUniqueID, bool bIgnoreMass, bool bFindPhysicsOwner);
void ApplyRotational(Kelto_ClientContainerInstance* pxRoot, const Kelto_Vector_3& xVector, u32 uUniqueID, bool bFlag);
// Whether the part of that unique ID shares its collection's dynamic body (an attachment is
// looked through to the part it attaches).
bool IsPhysicsSharedWithParent(Kelto_ClientContainerInstance* pxRoot, u32 uUniqueID);
// The block of the part, else of its collection when the part shares its body.
Kelto_ContainerPhysicsBlock* FindBlock(Kelto_ClientContainerInstance* pxRoot, const Kelto_ContainerPhysicsBlockRegister& xRegister,
                                       u32 uUniqueID);
} // namespace Kelto_ContainerImpulses

#endif
