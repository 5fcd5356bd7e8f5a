/*
 * Connects physical-object attachments, container wrappers and client pickups to the animation and
 * container systems through one static object, which Install registers with all three and
 * Uninstall takes out again. Objects that hang on a marker are carried by classes that hold their
 * animation attachment by value, so a link has to be undone before the carrier's memory goes.
 * Container wrappers instead work on bare attachments and reach them through a single shared view,
 * pointed at a new attachment on each request. Input states are converted between the
 * physical-object form and the container form at every crossing. An object's animation may be
 * absent, so it is fetched anew for each operation and tested before use.
 */
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_engineattachmentsystems.h"

#include <functional>
#include <utility>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_controllerdata.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_skinadapter.h"
#include "kelto/independent/rendering/kelto_skininstance.h"

namespace
{
const u32 NO_ENTITY = 999;
const u32 PICKUP_STATE_ON = 3551u;

// Null while the skin has no animation, so callers test the result and then fail, return a neutral
// value or do nothing.
Kelto_Animation* AnimationOf(Kelto_PhysicalObject_Skin& rxSkin) { return rxSkin.GetAnimationInstance(); }

// The two container-instance kinds, told apart by their type IDs.
Kelto_AnimationAttachment_ContainerInstance* AsMarkerKind(Kelto_AnimationAttachment& rxAttachment)
{
    // The cast is made only on an equal type ID. An attachment that reports any other ID gives
    // null, even if its class derives from this one.
    return rxAttachment.GetTypeID() == Kelto_AnimationAttachment_ContainerInstance::GetStaticTypeID()
               ? static_cast<Kelto_AnimationAttachment_ContainerInstance*>(&rxAttachment)
               : nullptr;
}

Kelto_AnimationAttachment_BoneContainerInstance* AsBoneKind(Kelto_AnimationAttachment& rxAttachment)
{
    return rxAttachment.GetTypeID() == Kelto_AnimationAttachment_BoneContainerInstance::GetStaticTypeID()
               ? static_cast<Kelto_AnimationAttachment_BoneContainerInstance*>(&rxAttachment)
               : nullptr;
}

// What both carriers do with the animation attachment they hold: it is never deleted with its
// parent, so the carrier unlinks it before freeing it.
template <class TAttachment> class AttachmentCarrier : public Kelto_PhysicalObject_AnimationAttachment
{
public:
    // The body runs before m_xAttachment is destroyed, so the attachment is still whole when it
    // leaves its parent. Within a destructor the call resolves to this class's Unlink, not to an
    // override further down.
    ~AttachmentCarrier() override { Unlink(); }
    void SetID(u32 uID) override { m_xAttachment.SetID(static_cast<s32>(uID)); }
    void Unlink() override
    {
        // The test lets Unlink be called at any time, linked or not; LinkTo and the destructor
        // rely on that.
        if (m_xAttachment.HasParentAnimation())
            m_xAttachment.Unlink();
    }
    bool IsLinked() const override { return m_xAttachment.HasParentAnimation(); }
    bool IsLineTested() const override { return m_xAttachment.IsLineOfSightTested(); }
    void SetLineTested(bool bLineTested) override { m_xAttachment.SetLineOfSightTested(bLineTested); }

protected:
    // Hands its arguments straight on to the held attachment's constructor, so each derived
    // carrier chooses the form it needs.
    template <class... TArgs> explicit AttachmentCarrier(TArgs&&... xArgs) : m_xAttachment(std::forward<TArgs>(xArgs)...) {}
    bool LinkTo(Kelto_Animation* pxTarget, u32 uMarker)
    {
        // Leaves the old parent first, so linking again moves the attachment instead of putting it
        // in two parents' lists. The final false keeps the new parent from deleting it: it is a
        // member of this carrier and not a heap object of its own.
        Unlink();
        return m_xAttachment.LinkToAnimation(pxTarget, uMarker, false);
    }

    TAttachment m_xAttachment;
};

// A container instance at a marker, as a physical-object attachment carries it.
class ContainerCarrier : public AttachmentCarrier<Kelto_AnimationAttachment_ContainerInstance>
{
public:
    ContainerCarrier(u32 uContainer, const Kelto_Container_InputState& xState, u32 uOwnerGuid)
        : AttachmentCarrier(uContainer, xState, uOwnerGuid)
    {
    }
    bool Link(Kelto_PhysicalObject_Skin& rxTarget, u32 uMarker) override
    {
        Kelto_Animation* pxTarget = AnimationOf(rxTarget);
        // Without a target animation LinkTo is not reached, so a failed call of this kind leaves
        // an earlier link as it was.
        return pxTarget && LinkTo(pxTarget, uMarker);
    }
    // A container shows no skin of its own that others could hang on.
    Kelto_PhysicalObject_Skin* GetChildAnimation() override { return nullptr; }
    // Reads the state back from the attachment's holder, not from a copy kept here, and replaces
    // whatever rxState held. It has no failing case, hence the constant true.
    bool GetInputState(Kelto_PhysicalObject_InputState& rxState) const override
    {
        Kelto_PhysicalObject_EngineAttachmentSystems::ToPhysicalObjectInputState(m_xAttachment.GetHolder().GetInputState(),
                                                                                 rxState);
        return true;
    }
    void SetInputState(const Kelto_PhysicalObject_InputState& xState) override
    {
        Kelto_Container_InputState xInputs;
        Kelto_PhysicalObject_EngineAttachmentSystems::ToContainerInputState(xState, xInputs);
        m_xAttachment.SetInputState(xInputs);
    }
    void SetPhysicsDisabled(bool bDisabled) override { m_xAttachment.SetPhysicsDisabled(bDisabled); }
};

// The skin instance comes first, so the adapter over it is built after it and goes before it.
struct OwnedSkinInstance
{
    Kelto_Skin_Instance m_xInstance;
};

// An animation made from a skin alone (a skin attachment's): its skin takes effect at once, as
// there is no replicated animation state to wait for.
class SkinAnimation : private OwnedSkinInstance, public Kelto_PhysicalObject_SkinAdapter
{
public:
    explicit SkinAnimation(u32 uSkin) : Kelto_PhysicalObject_SkinAdapter(m_xInstance)
    {
        // Goes to the instance directly, because the adapter's own SetSkin would only hold skin 0
        // back until SetAnimation is called.
        m_xInstance.SetSkinAndAnimID(uSkin, 0, 0, 0.0f);
    }
    // Index 0 takes effect at once and keeps the current animation ID; other indexes go the
    // adapter's way. For example, SetSkin(0, 7) applies skin 7, SetSkin(2, 7) is passed on to the
    // adapter, and SetSkin(0, 0) changes nothing.
    void SetSkin(u32 uIndex, u32 uSkinID) override
    {
        // Skin 0 would free the animation that a carrier may hold.
        if (uIndex != 0)
            Kelto_PhysicalObject_SkinAdapter::SetSkin(uIndex, uSkinID);
        else if (uSkinID != 0)
            m_xInstance.SetSkinAndAnimID(uSkinID, m_xInstance.GetCurrentAnimID(), 0, 0.0f);
    }
};

// A skin's animation carried at a marker; it borrows the animation, which its skin keeps owning.
class AnimationCarrier : public AttachmentCarrier<Kelto_AnimationAttachment_Animation>
{
public:
    // Keeps a reference to the skin as well as using its animation, so the skin must outlive the
    // carrier.
    AnimationCarrier(Kelto_PhysicalObject_Skin& rxChild, Kelto_Animation& rxAnimation)
        : AttachmentCarrier(&rxAnimation, false), m_rxChild(rxChild)
    {
    }
    bool Link(Kelto_PhysicalObject_Skin& rxTarget, u32 uMarker) override
    {
        Kelto_Animation* pxTarget = AnimationOf(rxTarget);
        Kelto_Animation* pxChild = m_xAttachment.GetAnimation();
        // Carrying an animation on one it carries would close a loop.
        if (!pxTarget || !pxChild || Kelto_PhysicalObject_WouldCarryItself(pxTarget, *pxChild))
            return false;
        return LinkTo(pxTarget, uMarker);
    }
    Kelto_PhysicalObject_Skin* GetChildAnimation() override { return &m_rxChild; }

private:
    Kelto_PhysicalObject_Skin& m_rxChild;
};

// A mesh instance of a held tree as the wrapper plays animations on it.
class MeshView : public Kelto_ContainerWrapper_Mesh
{
public:
    // Only borrows the mesh. ForEachMeshBelow builds one of these on the stack for each visit, so
    // a callback must not keep the reference it is given.
    explicit MeshView(Kelto_ClientContainerInstance_Mesh& rxMesh) : m_rxMesh(rxMesh) {}
    Kelto_Animation* GetAnimation() override { return m_rxMesh.GetAnimation(); }
    bool UsesAnimatedTween() const override { return m_rxMesh.GetMesh().m_bAnimatedTween; }
    bool UsesTween() const override { return m_rxMesh.GetMesh().m_bTween; }
    Kelto_AnimationController* GetController() override
    {
        // The mesh stores the controller's ID rather than a pointer, so the controller is looked
        // up on each call. An ID of 0 counts as no controller and skips the lookup.
        Kelto_Animation* pxAnimation = m_rxMesh.GetAnimation();
        const u32 uID = m_rxMesh.GetCurrentControllerID();
        return pxAnimation && uID ? pxAnimation->GetControllerAnimation(uID) : nullptr;
    }
    // Takes over pxBlend in every case: it is passed on to the new controller, or deleted here
    // when there is no animation to play on. The caller must not use or free it afterwards.
    Kelto_AnimationController* PlayAnimation(u32 uAnimHash, Kelto_AnimationBlend* pxBlend) override
    {
        Kelto_Animation* pxAnimation = m_rxMesh.GetAnimation();
        if (!pxAnimation)
        {
            delete pxBlend;
            return nullptr;
        }
        Kelto_AnimationController* pxController = pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
            static_cast<u32>(m_rxMesh.GetMesh().m_iAnimationFlags), 0, uAnimHash, pxBlend, nullptr, *pxAnimation);
        // Records the ID that GetController looks up later. When no controller was made, 0 is
        // stored, which GetController reads as none, so the ID of the previous one does not
        // linger.
        m_rxMesh.SetCurrentControllerID(pxController ? pxController->GetHashID() : 0);
        return pxController;
    }

private:
    Kelto_ClientContainerInstance_Mesh& m_rxMesh;
};

// Walks depth first: the instance itself if it is a mesh, then each child with everything below
// it. A null instance visits nothing, so callers may pass one that does not exist yet.
void ForEachMeshBelow(Kelto_ClientContainerInstance* pxInstance,
                      const std::function<void(Kelto_ContainerWrapper_Mesh&)>& fnVisit)
{
    if (!pxInstance)
        return;
    if (Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(pxInstance))
    {
        MeshView xView(*pxMesh);
        fnVisit(xView);
    }
    for (u32 u = 0; u < pxInstance->GetNumChildren(); ++u)
    {
        Kelto_ClientContainerInstance* pxChild = pxInstance->GetChild(u);
        if (!pxChild)
            continue;
        ForEachMeshBelow(pxChild, fnVisit);
        // An attachment part's attached tree hangs below it as well.
        Kelto_ClientContainerInstance* pxLeaf = pxChild->GetLeafInstance();
        // An instance can be its own leaf, and without the second test its whole subtree would be
        // visited twice. With a root R whose child A has the separate leaf L, the order is R, A
        // and its subtree, then L and its subtree.
        if (pxLeaf && pxLeaf != pxChild)
            ForEachMeshBelow(pxLeaf, fnVisit);
    }
}

// The client physical object as the owner of a container wrapper.
class PhysicalObjectWrapperParent : public Kelto_ContainerWrapper_Parent
{
public:
    // Holds only a reference, so the physical object must outlive this parent. The skin is asked
    // for again in each method that needs it and may be null.
    explicit PhysicalObjectWrapperParent(Kelto_ClientEntity_PhysicalObject& rxOwner) : m_rxOwner(rxOwner) {}
    u32 GetGuid() const override { return m_rxOwner.GetGuid(); }
    Kelto_Animation* GetAnimation() override
    {
        Kelto_PhysicalObject_Skin* pxSkin = m_rxOwner.GetSkin();
        return pxSkin ? pxSkin->GetAnimationInstance() : nullptr;
    }
    bool IsHidden() const override { return m_rxOwner.IsHidden(); }
    u32 GetParentGuid() const override { return m_rxOwner.GetParentGuid(); }
    void SetSkinFlag(u32 uFlag, bool bSet) override
    {
        Kelto_PhysicalObject_Skin* pxSkin = m_rxOwner.GetSkin();
        if (!pxSkin)
            return;
        // Reads the whole word and writes it back with one flag changed, because the skin
        // adapter's SetFlags replaces all bits. With flags 0x05 and uFlag 0x04, clearing gives
        // 0x01 and setting leaves 0x05.
        const u32 uFlags = pxSkin->GetFlags();
        pxSkin->SetFlags(bSet ? (uFlags | uFlag) : (uFlags & ~uFlag));
    }
    void SetSkinAndAnimation(u32 uSkinHash, u32 uAnimHash) override
    {
        if (Kelto_PhysicalObject_Skin* pxSkin = m_rxOwner.GetSkin())
        {
            // The order matters: the adapter only remembers skin 0 here and applies it together
            // with the animation in the next call. Swapped, the animation would start with the
            // skin remembered earlier.
            pxSkin->SetSkin(0, uSkinHash);
            pxSkin->SetAnimation(uAnimHash, 0, 0.0f);
        }
    }

private:
    Kelto_ClientEntity_PhysicalObject& m_rxOwner;
};

// A client pickup's container, hung on its own animation at the model itself; the container takes
// the place of the pickup's skin while the pickup is not linked to anything.
class PickupContainerWrapper : public Kelto_PickupObject_ContainerWrapper
{
public:
    explicit PickupContainerWrapper(Kelto_ClientEntity_PhysicalObject& rxOwner)
        : m_xParent(rxOwner), m_xWrapper(&m_xParent)
    {
    }
    bool HasInstance() const override { return m_xWrapper.IsAttached(); }
    void GetDefaultInputState(Kelto_PhysicalObject_InputState& rxState) const override
    {
        // Clears what the caller's state held before, so no old input survives beside the single
        // one set here.
        rxState = Kelto_PhysicalObject_InputState();
        rxState.SetNumInputs(1);
        rxState.SetInput(0, PICKUP_STATE_ON);
    }
    void SetInputState(const Kelto_PhysicalObject_InputState& xState) override { m_xWrapper.SetInputState(xState); }
    void Update() override { m_xWrapper.Update(); }
    void Render(u32 uOptionA, u32 uOptionB) override { m_xWrapper.Render(uOptionA, uOptionB); }
    // Does nothing when a container is already attached, so a different definition or state passed
    // then is ignored. When it returns for want of an animation, HasInstance stays false and the
    // call has to be repeated once the skin is there.
    void Create(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState, bool bReplaceSkin) override
    {
        // A pickup whose skin has not come yet has nothing to hang the container on.
        if (m_xWrapper.IsAttached() || !m_xParent.GetAnimation())
            return;
        m_xWrapper.AttachToBone(uDefinitionHash, xState, -1, bReplaceSkin);
    }

private:
    // Declared before the wrapper on purpose. Members are built in this order and destroyed in
    // reverse, so the parent pointer given to the wrapper stays valid for the wrapper's whole
    // life.
    PhysicalObjectWrapperParent m_xParent;
    Kelto_ContainerWrapper m_xWrapper;
};

// One slot shared by Install, Uninstall and IsInstalled; null means nothing is installed. It is
// returned by reference so that they can assign to it.
Kelto_PhysicalObject_EngineAttachmentSystems*& Installed()
{
    static Kelto_PhysicalObject_EngineAttachmentSystems* s_px = nullptr;
    return s_px;
}
} // namespace

// What a container wrapper asks of the attachment it made.
class Kelto_PhysicalObject_EngineAttachmentSystems::InstanceView : public Kelto_ContainerWrapper_Instance
{
public:
    // Must be called before any other method, with exactly one pointer set. The other methods take
    // the bone form whenever the marker pointer is null and do not test it again.
    void Set(Kelto_AnimationAttachment_ContainerInstance* pxMarker, Kelto_AnimationAttachment_BoneContainerInstance* pxBone)
    {
        m_pxMarker = pxMarker;
        m_pxBone = pxBone;
    }
    Kelto_AnimationAttachment& Attachment() const
    {
        return m_pxMarker ? static_cast<Kelto_AnimationAttachment&>(*m_pxMarker) : *m_pxBone;
    }
    const Kelto_AnimationAttachment_ContainerInstanceHolder& Holder() const
    {
        return m_pxMarker ? m_pxMarker->GetHolder() : m_pxBone->GetHolder();
    }
    // Null while the holder has no client instance. Each method that uses the result allows for
    // that, either by testing it or by passing it to ForEachMeshBelow, which accepts null.
    Kelto_ClientContainerInstance* Instance() const { return Holder().GetClientInstance(); }

    void GetInputState(Kelto_PhysicalObject_InputState& rxState) const override
    {
        ToPhysicalObjectInputState(Holder().GetInputState(), rxState);
    }
    // Through the attachment, which rebuilds or releases the instance for the new state.
    void SetInputState(const Kelto_PhysicalObject_InputState& xState) override
    {
        Kelto_Container_InputState xInputs;
        ToContainerInputState(xState, xInputs);
        if (m_pxMarker)
            m_pxMarker->SetInputState(xInputs);
        else
            m_pxBone->SetInputState(xInputs);
    }
    // The wrapper's hide and show bits (0x08, 0x10) go through the instance's two-flag operation:
    // the instance's own word uses those bits for other things.
    u32 GetFlags() const override
    {
        const Kelto_ClientContainerInstance* pxInstance = Instance();
        // Masks out the two bits, since in the instance's own word they do not mean hide or show.
        // A word of 0x1A is reported as 0x02, and a missing instance as 0. What SetFlags was last
        // told about hiding therefore cannot be read back here.
        return pxInstance ? pxInstance->GetFlags() & ~HIDE_SHOW : 0;
    }
    // Only the hide and show bits are looked at; others in uFlags have no effect. Both are passed
    // on every time, so 0x08 means hide without show, and 0 turns both off.
    void SetFlags(u32 uFlags) override
    {
        const bool bHide = (uFlags & Kelto_ContainerWrapper::INSTANCE_FLAG_HIDE_MESHES) != 0;
        const bool bShow = (uFlags & Kelto_ContainerWrapper::INSTANCE_FLAG_SHOW_MESHES) != 0;
        if (m_pxMarker)
            m_pxMarker->SetInstanceFlags(bHide, bShow);
        else
            m_pxBone->SetInstanceFlags(bHide, bShow);
    }
    // Acts on the instance present now; without one the value is not kept for later.
    void SetVisible(bool bVisible) override
    {
        if (Kelto_ClientContainerInstance* pxInstance = Instance())
            pxInstance->SetEnabled(bVisible);
    }
    void ForEachMesh(const std::function<void(Kelto_ContainerWrapper_Mesh&)>& fnVisit) override
    {
        ForEachMeshBelow(Instance(), fnVisit);
    }
    void Render(u32 uRenderFlags, u32) override
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        // The two locals are filled by this call, so drawing depends on its success: an attachment
        // that cannot give a world transform is not drawn. The second render option is not used
        // for this kind of instance.
        if (Attachment().GetWorldTransform(&xPosition, &xOrientation))
            Attachment().Render(xPosition, xOrientation, uRenderFlags);
    }

private:
    static constexpr u32 HIDE_SHOW =
        Kelto_ContainerWrapper::INSTANCE_FLAG_HIDE_MESHES | Kelto_ContainerWrapper::INSTANCE_FLAG_SHOW_MESHES;

    Kelto_AnimationAttachment_ContainerInstance* m_pxMarker = nullptr;
    Kelto_AnimationAttachment_BoneContainerInstance* m_pxBone = nullptr;
};

// The view is made once here and reused by every GetInstance call, so handing one out allocates
// nothing.
Kelto_PhysicalObject_EngineAttachmentSystems::Kelto_PhysicalObject_EngineAttachmentSystems()
    : m_pxView(new InstanceView)
{
}

// The delete belongs in this source file, where InstanceView is a complete type; the header only
// declares it.
Kelto_PhysicalObject_EngineAttachmentSystems::~Kelto_PhysicalObject_EngineAttachmentSystems() { delete m_pxView; }

// The object is built on the first call and lasts until the program ends, so the registered
// pointers do not dangle after Uninstall. Calling this again registers the same object once more.
void Kelto_PhysicalObject_EngineAttachmentSystems::Install()
{
    static Kelto_PhysicalObject_EngineAttachmentSystems s_xSystems;
    Installed() = &s_xSystems;
    Kelto_PhysicalObject_AttachmentManager::SetSystems(&s_xSystems);
    Kelto_ContainerWrapper::SetSystems(&s_xSystems);
    Kelto_ClientEntity_PickupObject::SetContainerWrapperFactory(&CreatePickupWrapper);
}

void Kelto_PhysicalObject_EngineAttachmentSystems::Uninstall()
{
    // Without a preceding Install nothing is touched, so systems that someone else registered stay
    // in place.
    if (!Installed())
        return;
    Installed() = nullptr;
    Kelto_PhysicalObject_AttachmentManager::SetSystems(nullptr);
    Kelto_ContainerWrapper::SetSystems(nullptr);
    Kelto_ClientEntity_PickupObject::SetContainerWrapperFactory(nullptr);
}

bool Kelto_PhysicalObject_EngineAttachmentSystems::IsInstalled() { return Installed() != nullptr; }

Kelto_PickupObject_ContainerWrapper*
Kelto_PhysicalObject_EngineAttachmentSystems::CreatePickupWrapper(Kelto_ClientEntity_PhysicalObject& rxOwner)
{
    // Each call makes a new wrapper, which refers to rxOwner and must not outlive it. No container
    // hangs on the pickup until Create is called.
    return new PickupContainerWrapper(rxOwner);
}

// Starts from a fresh state, so inputs left in rxOut are not mixed in. The loop has two bounds:
// the inputs the source has, and the container limit, so no index at or above that limit is
// written.
void Kelto_PhysicalObject_EngineAttachmentSystems::ToContainerInputState(const Kelto_PhysicalObject_InputState& xState,
                                                                         Kelto_Container_InputState& rxOut)
{
    rxOut = Kelto_Container_InputState();
    rxOut.SetCount(xState.GetNumInputs());
    for (u32 u = 0; u < xState.GetNumInputs() && u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
        rxOut.SetInput(u, xState.GetInput(u));
}

void Kelto_PhysicalObject_EngineAttachmentSystems::ToPhysicalObjectInputState(const Kelto_Container_InputState& xState,
                                                                              Kelto_PhysicalObject_InputState& rxOut)
{
    rxOut = Kelto_PhysicalObject_InputState();
    rxOut.SetNumInputs(xState.GetCount());
    // The bound is read back from rxOut after its count has been set, so the copy follows what the
    // target accepted. With three inputs held, indexes 0, 1 and 2 are written.
    for (u32 u = 0; u < rxOut.GetNumInputs(); ++u)
        rxOut.SetInput(u, xState.GetInput(u));
}

// ---------------------------------------------------------------------------
// Physical-object attachments

Kelto_PhysicalObject_AnimationAttachment* Kelto_PhysicalObject_EngineAttachmentSystems::CreateContainerInstanceAttachment(
    u32 uContainer, const Kelto_PhysicalObject_InputState& xState, u32 uOwnerGuid)
{
    Kelto_Container_InputState xInputs;
    ToContainerInputState(xState, xInputs);
    // The carrier starts unlinked; its Link hangs it on a marker. The converted state is a local,
    // handed to the constructor by reference.
    return new ContainerCarrier(uContainer, xInputs, uOwnerGuid);
}

Kelto_PhysicalObject_Skin* Kelto_PhysicalObject_EngineAttachmentSystems::CreateAnimation(u32 uSkin)
{
    // The skin is applied within the constructor, so the animation can be asked for at once. If
    // the skin produced none, CreateAnimationAttachment answers null for this object.
    return new SkinAnimation(uSkin);
}

Kelto_PhysicalObject_AnimationAttachment*
Kelto_PhysicalObject_EngineAttachmentSystems::CreateAnimationAttachment(Kelto_PhysicalObject_Skin& rxAnimation)
{
    // A skin the animation system does not have made no animation: nothing to carry.
    Kelto_Animation* pxAnimation = AnimationOf(rxAnimation);
    // The carrier refers to both the skin and its animation, so free it before rxAnimation. It is
    // not linked yet.
    return pxAnimation ? new AnimationCarrier(rxAnimation, *pxAnimation) : nullptr;
}

void Kelto_PhysicalObject_EngineAttachmentSystems::SetSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation,
                                                                         s32 iElement, bool bEnabled)
{
    if (Kelto_Animation* pxAnimation = AnimationOf(rxAnimation))
        pxAnimation->SetSkinElementEnabled(iElement, bEnabled);
}

bool Kelto_PhysicalObject_EngineAttachmentSystems::IsSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation,
                                                                        s32 iElement)
{
    Kelto_Animation* pxAnimation = AnimationOf(rxAnimation);
    // False means either that the element is disabled or that there is no animation; the caller
    // cannot tell which.
    return pxAnimation && pxAnimation->IsSkinElementEnabled(iElement);
}

u32 Kelto_PhysicalObject_EngineAttachmentSystems::GetFirstSkin(Kelto_PhysicalObject_Skin& rxAnimation)
{
    Kelto_Animation* pxAnimation = AnimationOf(rxAnimation);
    // Returns 0 without an animation, so callers can treat 0 as no skin.
    return pxAnimation ? pxAnimation->GetSkinHashID(0) : 0;
}

// The caller's position and orientation are written only when true is returned. The animation
// gives the orientation as a matrix, so it goes through locals and is turned into a quaternion at
// the end.
bool Kelto_PhysicalObject_EngineAttachmentSystems::GetMarkerPointTransform(Kelto_PhysicalObject_Skin& rxAnimation,
                                                                           u32 uMarker, Kelto_Vector_3& rxPosition,
                                                                           Kelto_Quat& rxOrientation)
{
    Kelto_Animation* pxAnimation = AnimationOf(rxAnimation);
    if (!pxAnimation)
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!pxAnimation->GetMarkerPointTransform(uMarker, &xPosition, &xOrientation, true, -1))
        return false;
    rxPosition = xPosition;
    rxOrientation.FromMatrix(xOrientation);
    return true;
}

void Kelto_PhysicalObject_EngineAttachmentSystems::WakeContainerParts(u32 uContainerGuid)
{
    // A GUID that finds no container is passed over in silence, so the caller need not check first
    // that the entity still exists.
    if (Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uContainerGuid, false))
        pxContainer->WakeDynamicPhysics();
}

void Kelto_PhysicalObject_EngineAttachmentSystems::SetContainerNoCollisionHandle(u32 uContainerGuid,
                                                                                 s32 iPhysicsObjectHandle)
{
    if (Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uContainerGuid, false))
        pxContainer->SetPartsNoCollisionHandle(iPhysicsObjectHandle);
}

// ---------------------------------------------------------------------------
// Container wrappers

Kelto_AnimationAttachment* Kelto_PhysicalObject_EngineAttachmentSystems::CreateMarkerAttachment(
    u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState, u32 uOwnerGuid)
{
    Kelto_Container_InputState xInputs;
    ToContainerInputState(xState, xInputs);
    // Returned bare and unlinked, not inside a ContainerCarrier, because a container wrapper
    // reaches its attachment through GetInstance.
    return new Kelto_AnimationAttachment_ClientContainerInstance(uDefinitionHash, xInputs, uOwnerGuid);
}

Kelto_AnimationAttachment_BoneRelative* Kelto_PhysicalObject_EngineAttachmentSystems::CreateBoneAttachment(
    u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState, u32 uOwnerGuid)
{
    Kelto_Container_InputState xInputs;
    ToContainerInputState(xState, xInputs);
    return new Kelto_AnimationAttachment_BoneRelativeClientContainerInstance(uDefinitionHash, xInputs, uOwnerGuid);
}

// Tests the marker kind first and the bone kind only if that fails, so exactly one pointer reaches
// the view. Other kinds give null and leave the view as it was. After calls for attachments A and
// then B, the pointer obtained for A shows B, so ask again before each use instead of storing it.
Kelto_ContainerWrapper_Instance* Kelto_PhysicalObject_EngineAttachmentSystems::GetInstance(
    Kelto_AnimationAttachment& rxAttachment)
{
    Kelto_AnimationAttachment_ContainerInstance* pxMarker = AsMarkerKind(rxAttachment);
    Kelto_AnimationAttachment_BoneContainerInstance* pxBone = pxMarker ? nullptr : AsBoneKind(rxAttachment);
    if (!pxMarker && !pxBone)
        return nullptr;
    m_pxView->Set(pxMarker, pxBone);
    return m_pxView;
}

Kelto_ContainerWrapper_ServerTree* Kelto_PhysicalObject_EngineAttachmentSystems::CreateServerInstance(
    u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState)
{
    // The tree goes straight to the caller and nothing about it is kept here, unlike the shared
    // view that GetInstance returns.
    return Kelto_ContainerWrapper_ServerInstanceTree::Create(uDefinitionHash, xState);
}
