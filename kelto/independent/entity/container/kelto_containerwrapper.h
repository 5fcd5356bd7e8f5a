#ifndef KELTO_CONTAINERWRAPPER_H
#define KELTO_CONTAINERWRAPPER_H

// Lets a physical object show a container: a client container instance hung on a marker or a bone
// of the object's animation, or a server instance tree whose first skinned mesh lends the object
// its skin and animation. The wrapper forwards input states to the instance and keeps its
// visibility in step with the object. Main thread only.

#include <functional>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"

class Kelto_Animation;
class Kelto_AnimationAttachment;
class Kelto_AnimationAttachment_BoneRelative;
class Kelto_AnimationBlend;
class Kelto_AnimationController;

// The object that owns a wrapper.
class Kelto_ContainerWrapper_Parent
{
public:
    virtual ~Kelto_ContainerWrapper_Parent() {}
    virtual u32 GetGuid() const = 0;
    // Null when the object has none.
    virtual Kelto_Animation* GetAnimation() = 0;
    virtual bool IsHidden() const = 0;
    // The GUID of the entity the object is linked to; 999 when it is not linked.
    virtual u32 GetParentGuid() const = 0;
    // A flag of the object's skin instance (0x2000000: its own drawing gives way).
    virtual void SetSkinFlag(u32 uFlag, bool bSet) = 0;
    virtual void SetSkinAndAnimation(u32 uSkinHash, u32 uAnimHash) = 0;
};

// A mesh instance of a client container instance tree.
class Kelto_ContainerWrapper_Mesh
{
public:
    virtual ~Kelto_ContainerWrapper_Mesh() {}
    virtual Kelto_Animation* GetAnimation() = 0;
    // The mesh part's blend switches.
    virtual bool UsesAnimatedTween() const = 0;
    virtual bool UsesTween() const = 0;
    // The controller the instance plays, null for none.
    virtual Kelto_AnimationController* GetController() = 0;
    // Plays the animation on the mesh's animation with the blend (taken over) and keeps the controller.
    virtual Kelto_AnimationController* PlayAnimation(u32 uAnimHash, Kelto_AnimationBlend* pxBlend) = 0;
};

// The client container instance an attachment holds.
class Kelto_ContainerWrapper_Instance
{
public:
    virtual ~Kelto_ContainerWrapper_Instance() {}
    virtual void GetInputState(Kelto_PhysicalObject_InputState& rxState) const = 0;
    virtual void SetInputState(const Kelto_PhysicalObject_InputState& xState) = 0;
    virtual u32 GetFlags() const = 0;
    virtual void SetFlags(u32 uFlags) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void ForEachMesh(const std::function<void(Kelto_ContainerWrapper_Mesh&)>& fnVisit) = 0;
    virtual void Render(u32 uRenderFlags, u32 uFilter) = 0;
};

// A server container instance tree made for a definition.
class Kelto_ContainerWrapper_ServerTree
{
public:
    virtual ~Kelto_ContainerWrapper_ServerTree() {}
    // The skin and animation of the first mesh of the tree that has a skin.
    virtual bool FindFirstMeshWithSkin(u32& ruSkinHash, u32& ruAnimHash) = 0;
};

// The server instance tree of a definition, owned by the wrapper that replaced a skin with it: its root has the
// unique ID ROOT, no owner entity (999) and the wrapper's input state.
class Kelto_ContainerWrapper_ServerInstanceTree : public Kelto_ContainerWrapper_ServerTree
{
public:
    // Null when the container system makes no instance for the definition.
    static Kelto_ContainerWrapper_ServerInstanceTree* Create(u32 uDefinitionHash,
                                                             const Kelto_PhysicalObject_InputState& xState);
    ~Kelto_ContainerWrapper_ServerInstanceTree() override;
    bool FindFirstMeshWithSkin(u32& ruSkinHash, u32& ruAnimHash) override;
    class Kelto_ServerContainerInstance* GetRoot() const { return m_pxRoot; }

private:
    Kelto_ContainerWrapper_ServerInstanceTree();

    class Kelto_ServerContainerInstanceContext* m_pxContext;
    class Kelto_ServerContainerInstance* m_pxRoot;
};

// What the wrapper asks of the container system: the engine's answer
// (Kelto_PhysicalObject_EngineAttachmentSystems) makes a Kelto_AnimationAttachment_ClientContainerInstance
// or a Kelto_AnimationAttachment_BoneRelativeClientContainerInstance, and CreateServerInstance gives a
// Kelto_ContainerWrapper_ServerInstanceTree.
class Kelto_ContainerWrapper_Systems
{
public:
    virtual ~Kelto_ContainerWrapper_Systems() {}
    virtual Kelto_AnimationAttachment* CreateMarkerAttachment(u32 uDefinitionHash,
                                                              const Kelto_PhysicalObject_InputState& xState,
                                                              u32 uOwnerGuid) = 0;
    virtual Kelto_AnimationAttachment_BoneRelative* CreateBoneAttachment(u32 uDefinitionHash,
                                                                         const Kelto_PhysicalObject_InputState& xState,
                                                                         u32 uOwnerGuid) = 0;
    // The instance an attachment made above holds; null when it has none.
    virtual Kelto_ContainerWrapper_Instance* GetInstance(Kelto_AnimationAttachment& rxAttachment) = 0;
    virtual Kelto_ContainerWrapper_ServerTree* CreateServerInstance(u32 uDefinitionHash,
                                                                    const Kelto_PhysicalObject_InputState& xState) = 0;
};

class Kelto_ContainerWrapper
{
public:
    static constexpr u32 SKIN_FLAG_GIVE_WAY = 0x2000000;
    static constexpr u32 INSTANCE_FLAG_HIDE_MESHES = 0x08;
    static constexpr u32 INSTANCE_FLAG_SHOW_MESHES = 0x10;

    explicit Kelto_ContainerWrapper(Kelto_ContainerWrapper_Parent* pxParent);
    ~Kelto_ContainerWrapper();
    Kelto_ContainerWrapper(const Kelto_ContainerWrapper&) = delete;
    Kelto_ContainerWrapper& operator=(const Kelto_ContainerWrapper&) = delete;

    // None installed: nothing is ever attached or made.
    static void SetSystems(Kelto_ContainerWrapper_Systems* pxSystems);
    static Kelto_ContainerWrapper_Systems* GetSystems();

    void AttachToMarker(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState, u32 uMarkerHash);
    // Bone -1 is the model itself.
    void AttachToBone(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState, s32 iBoneIndex,
                      bool bReplaceSkin);
    void Detach();
    void SetInputState(const Kelto_PhysicalObject_InputState& xState);
    u32 GetInput(u32 uIndex) const;
    void Update();
    void HideMeshes();
    void SetMeshFlags(bool bApply, bool bRemove);
    void SetVisible(bool bVisible);
    void SetAnimation(u32 uOldSkinHash, u32 uNewSkinHash, u32 uAnimHash);
    void ReplaceSkinWithContainer(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState, bool bCreate);
    void Render(u32 uRenderFlags, u32 uFilter);
    // The server tree of the skin replacement goes (the wrapper's destruction does this too).
    void DestroyServerTree();

    void SetFollowVisibility(bool bFollow) { m_bFollowVisibility = bFollow; }
    bool IsAttached() const { return m_pxAttachment != nullptr; }
    bool IsLinkedToMarker() const { return m_bLinkedToMarker; }
    bool IsReplacingSkin() const { return m_bReplaceSkin; }
    bool HasServerTree() const { return m_pxServerTree != nullptr; }
    Kelto_AnimationAttachment* GetAttachment() const { return m_pxAttachment; }

private:
    // The common start of both attach operations: the parent's animation, or null when nothing is to be done.
    Kelto_Animation* BeginAttach();
    Kelto_ContainerWrapper_Instance* GetInstance() const;

    Kelto_ContainerWrapper_Parent* m_pxParent;
    Kelto_AnimationAttachment* m_pxAttachment;
    bool m_bLinkedToMarker;
    bool m_bReplaceSkin;
    bool m_bFollowVisibility;
    bool m_bVisible;
    Kelto_ContainerWrapper_ServerTree* m_pxServerTree;
};

#endif
