#ifndef KELTO_CLIENTENTITY_CONTAINER_H
#define KELTO_CLIENTENTITY_CONTAINER_H

// The client entity of a container, made on every machine (the dedicated server included) from
// the server entity's creation message. It owns the tree of client instances, builds and rebuilds
// it from the replicated input state, keeps what the server sends for each part (health, the
// collections' stored physics) across every rebuild, and answers health, alive, line-of-sight and
// bounding queries for the tree. Values carry their message time: an older one never replaces a
// newer one. The game derives its own class and reads its block of the creation message through
// OnProjectCreateData. Main thread only.

#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_containeranimationlink.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_container_messages.h"
#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"
#include "kelto/independent/entity/container/kelto_containerstoragearray.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"

template <class T> class Kelto_HashedList;
class Kelto_Animation;
class Kelto_AnimationAttachment;
class Kelto_ClientContainerInstance;
class Kelto_ClientContainerInstance_Health;
class Kelto_Container_Blueprint;
class Kelto_ContainerStateMachine;
class Kelto_ReportLimiter;
struct Kelto_ApplyForceData;

// What the part instances read to tell a rebuild, an activation or a creation from a fresh build;
// cleared when the container system starts.
struct Kelto_ClientContainer_StaticFlags
{
    static bool s_bInstanceRebuildInProgress;
    static bool s_bActivationInProgress;
    static bool s_bDeactivationInProgress;
    static bool s_bCreateMessageInProgress;
    static bool s_bHealthChangeInProgress;
    static void Clear();
};

enum : u32
{
    KELTO_CLIENT_CONTAINER_FLAG_VISIBLE_MESHES = 0x1,
    KELTO_CLIENT_CONTAINER_FLAG_LOS_MESHES = 0x2,
    KELTO_CLIENT_CONTAINER_FLAG_ALIVE = 0x4,
    KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID = 0x8,
    KELTO_CLIENT_CONTAINER_FLAG_HEALTH_PARTS = 0x10,
};

class Kelto_ClientEntity_Container : public Kelto_Entity_Renderable,
                                     public Kelto_ContainerInterface_Owner,
                                     public Kelto_Container_ClientTarget
{
public:
    static constexpr u32 uRENDER_FLAG_SHADOW_30 = 0x40000000u;
    static constexpr u32 uRENDER_FLAG_SHADOW_29 = 0x20000000u;

    Kelto_ClientEntity_Container();
    ~Kelto_ClientEntity_Container() override;

    // The container registry's client entity creator.
    static Kelto_Entity_Client* Create();
    // The entity system's callback for a creation message of classification 83.
    static Kelto_Entity_Client* CreateFromCreateMsg(Kelto_Message* pxMessage);
    // Asks the server for the creation message of the GUID (a player or level GUID, 1000 and up).
    static void RequestCreateMsg(u32 uGuid);
    static Kelto_ClientEntity_Container* FindByGUID(u32 uGuid, bool bSkipMarked = true);
    static Kelto_HashedList<Kelto_ClientEntity_Container>& GetList();
    // The entity system's "Client Containers" debug category.
    static void DoRenderDebugInfo();
    // Reports of messages whose data does not hold their record; counted per site.
    static Kelto_ReportLimiter& GetPayloadReportLimiter();

    // Kelto_Entity
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void RenderDebugInfo() override;
    void Activate() override;
    void Deactivate() override;
    bool IsAlive() override;

    // The renderable interface. Drawing ends at the instances' own render calls.
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    bool IsStampedThisFrame() override;
    void Render() override;
    void RenderShadow() override;
    bool CastsShadow() override;
    void RequestTextureStreaming() override;
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override;
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    void GetRenderBoundingBox(Kelto_Bounding_Box& rxBox) override;

    // What a derived class is told: its block of the creation message (before the inputs), every
    // state application (also at deactivation), every build or destruction of the tree.
    void OnProjectCreateData(u8 ucSize, const u8* pucData) override;
    virtual void OnStateUpdated() {}
    virtual void OnInstanceChanged() {}

    // The instance tree.
    void UpdateInstance();
    void DestroyInstance();
    void FinishUpdate() override;
    Kelto_ClientContainerInstance* FindInstance(u32 uUniqueID) const;
    Kelto_Animation* GetInstanceAnimation(u32 uUniqueID) const;
    // -1 without a tree or a mesh of the handle.
    u32 FindUniqueIDByPhysicsHandle(s32 iHandle);
    const Kelto_Container_Blueprint* FindBlueprintPart(u32 uBlueprintType, bool bFromDefinition) const;
    // The line test of one part of the tree; false without the part or a hit.
    bool LineTestPart(u32 uUniqueID, const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);

    // Impulses on the tree's dynamic meshes; only the server drives them (a client is refused with
    // a report). The radial one is false when it could not be applied (a client, no tree).
    bool ApplyLinearImpulseFromMsg(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xDirection,
                                   const Kelto_Vector_3& xOffset, const Kelto_ApplyForceData& xForce, s32 iPhysicsHandle);
    void ApplyLinearImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint, u32 uUniqueID, bool bIgnoreMass,
                            bool bFindPhysicsOwner);
    void ApplyRotationalImpulse(const Kelto_Vector_3& xVector, u32 uUniqueID, bool bFlag);
    const Kelto_ContainerStateMachine* GetStateMachine() const override;
    u32 GetNumInputs() const override;

    // Events: the contexts are made once; the collection entry names the current root.
    void PrepareEventContexts();
    void FireInstanceEvents();

    // The replicated state.
    bool SetInputState(const Kelto_Container_InputState& xInputs, f32 fTime) override;
    bool OverrideCollectionInputState(u32 uUniqueID, const u32 auInputs[8], u32& ruMask, f32 fTime);
    void OverrideInputState(const Kelto_Container_OverrideState& xRecord, f32 fTime);
    void ApplyInputOverrides(const Kelto_Container_OverrideState* pxStates, u32 uCount, f32 fTime) override;
    bool ForceInstanceOff(u32 uUniqueID);
    void ApplyForcedOffInstances(const Kelto_Container_ForcedOffParam* pxParams, u32 uCount, f32 fTime) override;
    void ChangeHealth(u32 uUniqueID, f32 fHealth, f32 fTime);
    void RestoreHealth(f32 fTime);
    void SetFloatParams(u8 ucMaximum, u8 ucSent, const Kelto_Container_FloatParam* pxParams, u32 uCount,
                        f32 fTime) override;
    void SetSharedMeshData(u8 ucCount, const Kelto_Container_SharedMeshCachedData* pxData, u32 uNumRead,
                           f32 fTime) override;
    void ApplyFloatParams();
    void ApplySharedMeshData();
    void SetBlockNetworkStates(const Kelto_Msg_Container_PhysicsParam* pxParams, u32 uCount, f32 fTime) override;
    void SetDirectionAndSpeed(const u8 aucPacked[4], f32 fSpeed) override;
    void SetShadowFlag30(bool bOn) override;
    void SetShadowFlag29(bool bOn) override;
    void SetExternallyControlled(bool bOn) override;
    void SetContainerHash(u32 uHash) override { m_uContainerHash = uHash; }
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, f32 fTime) override;

    // Child animations hung on the tree's meshes (kelto_containeranimationlink.cpp): each link is
    // recorded and made again after every rebuild. A marker link gives the caller the attachment,
    // which the caller owns and must unlink (UnlinkChildAnimation) before it frees it.
    bool LinkChildAnimation(Kelto_Animation* pxChildAnimation, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                            s32 iNodeIndex, u32 uUniqueID, bool bDeleteWithParent);
    Kelto_AnimationAttachment* LinkChildAnimationToMarker(Kelto_Animation* pxChildAnimation, u32 uMarkerHash);
    bool UnlinkChildAnimation(Kelto_Animation* pxChildAnimation);
    void RelinkChildAnimation(Kelto_ContainerAnimationLink* pxLink);
    // The body of the first mesh with the marker; -1 without one.
    s32 GetPhysicsHandleOfMarker(u32 uMarkerHash);
    bool GetMarkerTransform(u32 uUniqueID, u32 uMarkerHash, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                            bool bWorld);
    const Kelto_ContainerAnimationLinks& GetAnimationLinks() const { return m_xAnimationLinks; }

    // Health queries of a part: without a health part 0, 0 and 100.
    Kelto_ClientContainerInstance_Health* GetHealthPart(u32 uUniqueID, bool* pbAlive);
    bool IsPartAlive(u32 uUniqueID);
    f32 GetPartHealth(u32 uUniqueID);
    f32 GetPartMaxHealth(u32 uUniqueID);
    f32 GetPartHealthPercent(u32 uUniqueID);

    // Kelto_ContainerInterface_Owner and the records' view of the entity.
    u32 GetGUID() const override { return Kelto_Entity::GetGuid(); }
    u32 GetGuid() const override { return Kelto_Entity::GetGuid(); }
    void CreateEventContexts() override { PrepareEventContexts(); }

    u32 GetContainerHash() const { return m_uContainerHash; }
    Kelto_ClientContainerInstance* GetInstance() const { return m_pxInstance; }
    Kelto_ContainerInterface_ClientInstance& GetInterface() { return m_xInterface; }
    const Kelto_Container_InputState& GetInputState() const { return m_xInputState; }
    f32 GetInputStateTime() const { return m_fInputStateTime; }
    u32 GetContainerFlags() const { return m_uContainerFlags; }
    u32 GetRenderFlags() const { return m_uRenderFlags; }
    // The creation data's direction and velocity, which particle-effect parts start with (the
    // renderable's own velocity is GetVelocity).
    const Kelto_Vector_3& GetStartDirection() const { return m_xDirection; }
    const Kelto_Vector_3& GetStartVelocity() const { return m_xVelocity; }
    const Kelto_ContainerStorageArray<f32>& GetFloatParams() const { return m_xFloatParams; }
    const Kelto_ContainerStorageArray<Kelto_Container_SharedMeshCachedData>& GetSharedMeshData() const
    {
        return m_xSharedMeshData;
    }
    Kelto_EventContextCollection& GetEventContexts() { return m_xEventContexts; }

private:
    void ReadCreationData(const Kelto_Message& xMessage);
    bool HasPayload(const Kelto_Message& xMessage, u32 uSize);
    void RelinkChildAnimations();

    u32 m_uContainerHash;
    Kelto_ContainerInterface_ClientInstance m_xInterface;
    Kelto_ClientContainerInstance* m_pxInstance;
    // The bodies of the tree's meshes and the state the server sends for them.
    Kelto_ContainerPhysicsBlockRegister m_xPhysicsBlocks;
    Kelto_Container_InputState m_xInputState;
    f32 m_fInputStateTime;
    u32 m_uContainerFlags;
    u32 m_uRenderFlags;
    Kelto_ContainerStorageArray<f32> m_xFloatParams;
    Kelto_ContainerStorageArray<Kelto_Container_SharedMeshCachedData> m_xSharedMeshData;
    Kelto_Vector_3 m_xDirection;
    Kelto_Vector_3 m_xVelocity;
    Kelto_EventContextCollection m_xEventContexts;
    Kelto_ContainerAnimationLinks m_xAnimationLinks;
};

#endif
