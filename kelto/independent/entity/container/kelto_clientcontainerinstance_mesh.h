#ifndef KELTO_CLIENTCONTAINERINSTANCE_MESH_H
#define KELTO_CLIENTCONTAINERINSTANCE_MESH_H

// The client instance of a container mesh: the visible and physical body of a container. It owns
// the animation made from its skin and a physics object whose kind, shape, categories and
// material come from its definition and its collection's Physics part, and keeps its transform,
// box and body in step. The server simulates dynamic bodies; other machines move them
// externally from the networked state. On the dedicated server the drawing calls are empty.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Container_Mesh;
class Kelto_Physics_Object;
class Kelto_Physics_RigidBodyInstance;
class Kelto_ClientContainerInstance_Attachment;
struct Kelto_ContainerChildBox;

class Kelto_ClientContainerInstance_Mesh : public Kelto_ClientContainerInstance
{
public:
    // Class bits of the flag word.
    static constexpr u32 FLAG_PHYSICS_BLOCK = 0x10000;
    static constexpr u32 FLAG_PHYSICS_DISABLED = 0x20000;
    static constexpr u32 FLAG_PHYSICS_HELD = 0x40000;
    static constexpr u32 FLAG_DYNAMIC_AFTER_ANIM = 0x80000;
    // Timer context hashes.
    static constexpr u32 uTIMER_BECOME_DYNAMIC = 0x17821C57u;
    static constexpr u32 uTIMER_ANIM_FINISHED = 0x3C2DECAAu;
    // Definition options.
    enum : u32
    {
        OPTION_PROXY_MASK = 0x0000000Fu,
        OPTION_NO_PHYSICS = 0x10u,
        OPTION_NO_LINE_TESTS = 0x20u,
        OPTION_DYNAMIC = 0x40u,
        OPTION_EXCLUDED_FROM_SEARCHES = 0x80u,
        OPTION_OWN_BLOCK = 0x100u,
        OPTION_TINTED = 0x200u,
        OPTION_INTENSITY = 0x400u,
        OPTION_COLOUR_WHILE_ENABLED = 0x800u,
        OPTION_RANDOM_START = 0x1000u,
        OPTION_REMEMBERED_TIMER = 0x2000u,
        OPTION_HIDDEN_AFTER_DELAY = 0x4000u,
        OPTION_START_AT_PARAMETER = 0x20000u,
        OPTION_SHARED_BLOCK = 0x40000u,
        OPTION_NO_EXTERNAL_CONTROL = 0x80000u,
        OPTION_NO_BROADPHASE_B = 0x100000u,
        OPTION_BODY_FLAG_1000000 = 0x200000u,
        OPTION_BLOCK_FLAG = 0x400000u,
        OPTION_DYNAMIC_AFTER_ANIM = 0x800000u,
        OPTION_REAL_TIME_RATE = 0x1000000u,
        OPTION_BROADPHASE_C = 0x2000000u,
        OPTION_REFRESH_BOUNDS = 0x4000000u,
    };
    static constexpr u32 uANIM_FLAG_ROOT_MOTION = 0x1000000u;
    static constexpr u32 uRENDER_NO_SHADOW_A = 0x40000000u;
    static constexpr u32 uRENDER_NO_SHADOW_B = 0x20000000u;
    static constexpr u32 uRENDER_BLACK = 0x4000000u;
    static constexpr u32 uRENDER_SKIP_HIERARCHY = 0x2000000u;
    // No physics type saved while external control is off.
    static constexpr s32 iNO_SAVED_TYPE = 4;

    Kelto_ClientContainerInstance_Mesh(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                       Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Mesh() override;

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    static Kelto_ClientContainerInstance_Mesh* Cast(Kelto_ClientContainerInstance* pxInstance);
    const Kelto_Container_Mesh& GetMesh() const;

    // Two engine-wide switches (off at start-up) that set body flags 0x20000 and 0x40000 on every
    // mesh body made afterwards.
    static void SetBodyFlagSwitches(bool bFirst, bool bSecond);
    static void GetBodyFlagSwitches(bool& rbFirst, bool& rbSecond);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Render(u32 uFlags, const Kelto_ContainerTraversalMask& xFilter) override;
    void RenderShadow(bool bSkipA, bool bSkipB) override;
    void RenderInto(Kelto_ContainerRenderer& rxRenderer, bool bSceneFlag, s32 iValue) override;
    void SetTexturePriority() override;
    bool GetBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    bool GetVisualBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    // Final: a collection reads its meshes' boxes from its own copies, without the call.
    bool GetBoundingBox(Kelto_Bounding_Box& rxBox) final
    {
        if (!m_bBoundingBoxValid)
            return false;
        rxBox = m_xBoundingBox;
        return true;
    }
    // The collection holding this mesh hands it the slot where it keeps its copy of the box, which
    // is filled at once and follows every change of the box; null takes the slot back.
    void BindParentBoxSlot(Kelto_ContainerChildBox* pxSlot);
    bool LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) override;
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    s32 GetPhysicsObjectType() const override;
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    bool AttachToMarker(Kelto_ClientContainerInstance_Attachment* pxAttachment) override;
    Kelto_ClientContainerInstance* FindMarkerMesh(u32 uMarkerHash) override;
    void SetExternallyControlled() override;
    void StartTicking() override;
    Kelto_ClientContainerInstance* FindByPhysicsHandle(s32 iHandle) override;
    void OnExternalMovement() override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;
    void OnTick() override;
    void OnTimerExpired(u32 uContextHash) override;
    void RefreshBounds() override;
    bool HasBounds() const override { return true; }
    void SetFloatParam(f32 fValue) override { m_fStartTimeParameter = fValue; }
    void SetPhysicsDisabled(bool bDisabled) override;
    void SetHeldPhysics(bool bHeld) override;
    s32 WakeDynamicPhysics() override;

    // The instance's five-argument impulse stays the base's; the three-argument one is the mesh's own.
    using Kelto_ClientContainerInstance::ApplyLinearImpulse;
    // Server only, and only on a dynamic body.
    void ApplyLinearImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint, bool bIgnoreMass);
    void ApplyRotationalImpulse(const Kelto_Vector_3& xVector, bool bFlag);

    Kelto_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    u32 GetCurrentControllerID() const { return m_uCurrentControllerID; }
    // Where the playing animation stands (its parametric timer); 0 without one.
    f32 GetAnimationTime() const;
    void SetCurrentControllerID(u32 uID) { m_uCurrentControllerID = uID; }
    bool IsExcludedFromSearches() const;
    bool ForbidsExternalControl() const;
    bool IsSharedDynamic() const;
    bool BecomesDynamicAfterAnimation() const;
    // The transform that a collection and its attachments take from this mesh, when it is the
    // collection's transform source: of the body, else of the animation.
    bool GetAttachTransform(bool bUseBodyPosition, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    bool GetPhysicsState(Kelto_Vector_3& rxBodyPosition, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);
    // Hidden during the appearance delay, or after it with option 0x4000.
    bool IsHiddenByDelay() const;
    // Drives a placed body a short way, teleports it otherwise.
    void MovePhysicsTo(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void ApplyPhysicsParameters();

private:
    void CreateAnimation();
    void CreatePhysicsObject();
    void DestroyPhysicsObject();
    void UpdatePhysicsDisabled();
    void UpdateColour();
    // What SetTransform does once the body has decided the transform used.
    void PlaceAnimationAndBox(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bDynamic,
                              bool bNotifyParent);
    // Every change of the box comes through here (null: no box), so that the collection's copy
    // cannot fall behind.
    void SetBoundingBox(const Kelto_Bounding_Box* pxBox);
    u32 GetOptions() const;
    bool StartsAtParameter() const;
    // Type 2 on the server, 3 elsewhere.
    static u32 GetDynamicType();

    bool m_bBoundingBoxValid;
    Kelto_Bounding_Box m_xBoundingBox;
    // Beside the box, which every move writes: the collection's copy of it, null while no
    // collection holds this mesh as its child.
    Kelto_ContainerChildBox* m_pxParentBoxSlot;
    Kelto_Animation* m_pxAnimation;
    Kelto_Physics_Object* m_pxPhysicsObject;
    // The physics object's body, which it keeps from its creation to its destruction: a move asks
    // the cache for it at once instead of after reading the physics object. Never followed.
    const Kelto_Physics_RigidBodyInstance* m_pxBodyHint;
    u32 m_uCurrentControllerID;
    f32 m_fStartTimeParameter;
    f32 m_fCreationTime;
    s32 m_iSavedPhysicsType;
};

#endif
