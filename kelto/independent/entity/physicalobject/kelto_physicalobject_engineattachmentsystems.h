#ifndef KELTO_PHYSICALOBJECT_ENGINEATTACHMENTSYSTEMS_H
#define KELTO_PHYSICALOBJECT_ENGINEATTACHMENTSYSTEMS_H

// The engine's own answer to what physical-object attachments, container wrappers and client
// pickups ask of the animation and container systems: container instances hung on animations
// (Kelto_AnimationAttachment_ContainerInstance and its bone form), skins carried at markers by
// their own animations, markers and skin elements of an object's animation, and the server
// container entities a detached part becomes. Installed once at start-up; main thread only.

#include "kelto/independent/entity/container/kelto_containerwrapper.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"

class Kelto_ClientEntity_PhysicalObject;
class Kelto_PickupObject_ContainerWrapper;
class Kelto_Container_InputState;

class Kelto_PhysicalObject_EngineAttachmentSystems : public Kelto_PhysicalObject_AttachmentSystems,
                                                      public Kelto_ContainerWrapper_Systems
{
public:
    Kelto_PhysicalObject_EngineAttachmentSystems();
    ~Kelto_PhysicalObject_EngineAttachmentSystems() override;
    Kelto_PhysicalObject_EngineAttachmentSystems(const Kelto_PhysicalObject_EngineAttachmentSystems&) = delete;
    Kelto_PhysicalObject_EngineAttachmentSystems& operator=(const Kelto_PhysicalObject_EngineAttachmentSystems&) = delete;

    // The one shared instance becomes the attachment manager's and the container wrapper's systems,
    // and client pickups get their container wrappers from it.
    static void Install();
    // Takes all three back out (nothing installed afterwards).
    static void Uninstall();
    static bool IsInstalled();

    // The container wrapper a client pickup shows its container with.
    static Kelto_PickupObject_ContainerWrapper* CreatePickupWrapper(Kelto_ClientEntity_PhysicalObject& rxOwner);

    static void ToContainerInputState(const Kelto_PhysicalObject_InputState& xState, Kelto_Container_InputState& rxOut);
    static void ToPhysicalObjectInputState(const Kelto_Container_InputState& xState,
                                           Kelto_PhysicalObject_InputState& rxOut);

    // Physical-object attachments.
    Kelto_PhysicalObject_AnimationAttachment* CreateContainerInstanceAttachment(u32 uContainer,
                                                                               const Kelto_PhysicalObject_InputState& xState,
                                                                               u32 uOwnerGuid) override;
    Kelto_PhysicalObject_Skin* CreateAnimation(u32 uSkin) override;
    Kelto_PhysicalObject_AnimationAttachment* CreateAnimationAttachment(Kelto_PhysicalObject_Skin& rxAnimation) override;
    void SetSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation, s32 iElement, bool bEnabled) override;
    bool IsSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation, s32 iElement) override;
    u32 GetFirstSkin(Kelto_PhysicalObject_Skin& rxAnimation) override;
    bool GetMarkerPointTransform(Kelto_PhysicalObject_Skin& rxAnimation, u32 uMarker, Kelto_Vector_3& rxPosition,
                                 Kelto_Quat& rxOrientation) override;
    void WakeContainerParts(u32 uContainerGuid) override;
    void SetContainerNoCollisionHandle(u32 uContainerGuid, s32 iPhysicsObjectHandle) override;

    // Container wrappers.
    Kelto_AnimationAttachment* CreateMarkerAttachment(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState,
                                                      u32 uOwnerGuid) override;
    Kelto_AnimationAttachment_BoneRelative* CreateBoneAttachment(u32 uDefinitionHash,
                                                                 const Kelto_PhysicalObject_InputState& xState,
                                                                 u32 uOwnerGuid) override;
    // The view is this object's own and good until the next call.
    Kelto_ContainerWrapper_Instance* GetInstance(Kelto_AnimationAttachment& rxAttachment) override;
    Kelto_ContainerWrapper_ServerTree* CreateServerInstance(u32 uDefinitionHash,
                                                            const Kelto_PhysicalObject_InputState& xState) override;

private:
    class InstanceView;
    InstanceView* m_pxView;
};

#endif
