/*
 * Applies the bullet camera's changes to its victims through the game's client entities and their
 * animations. Calls name an entity by GUID and look it up afresh, so no entity pointer is kept
 * between them, and a missing entity makes a call do nothing or answer false or 0. Attachments are
 * named by handles, which AttachContainer and FindAttachment give out from one shared list and
 * later calls turn back into a live attachment. Get hands callers this game implementation until
 * Set puts another in its place.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_victims.h"

#include <utility>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

namespace
{
// The client actors lend this slot to one skin at a time (the detailed line-of-sight skin uses it too).
const u32 uVICTIM_SKIN_SLOT_TEMPORARY = 2;

// Null stands both for an unknown GUID and for an entity without an animation, so callers need a
// single check.
Kelto_Animation* VictimAnimation(u32 uGuid)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
    return pxObject ? pxObject->GetAnimation() : nullptr;
}

// The camera's handles of the attachments it hangs on victims: the victim and the attachment's ID, found
// again on the victim's animation at each use, so a handle never outlives what it names.
std::vector<std::pair<u32, u32>>& VictimAttachmentHandles()
{
    // Built at the first call and shared by all users. Entries are appended and never removed or
    // reordered, because a handle is a position in this list.
    static std::vector<std::pair<u32, u32>> s_ax;
    return s_ax;
}

// A handle is the pair's position plus one, which leaves 0 free to mean none. With (7, 3) and (9,
// 3) in the list, asking for (9, 3) gives 2, and asking for (9, 4) appends it and gives 3.
u32 VictimAttachmentHandle(u32 uGuid, u32 uAttachmentID)
{
    std::vector<std::pair<u32, u32>>& rax = VictimAttachmentHandles();
    // Searching before appending gives the same pair the same handle each time and keeps the list
    // from growing on repeated lookups.
    for (size_t u = 0; u < rax.size(); ++u)
        if (rax[u] == std::make_pair(uGuid, uAttachmentID))
            return static_cast<u32>(u + 1);
    rax.emplace_back(uGuid, uAttachmentID);
    return static_cast<u32>(rax.size());
}

Kelto_AnimationAttachment* VictimAttachment(u32 uHandle)
{
    const std::vector<std::pair<u32, u32>>& rax = VictimAttachmentHandles();
    // The zero test must come before the index below, where uHandle - 1 would wrap round to the
    // largest u32.
    if (uHandle == 0 || uHandle > rax.size())
        return nullptr;
    Kelto_Animation* pxAnimation = VictimAnimation(rax[uHandle - 1].first);
    return pxAnimation ? pxAnimation->FindAttachmentByID(static_cast<s32>(rax[uHandle - 1].second)) : nullptr;
}

// Bone-linked and plain container instances are separate types, so the type ID picks the cast. An
// attachment of another type, or one that is gone, swallows the input silently.
void SendVictimContainerInput(u32 uHandle, u32 uInput)
{
    Kelto_AnimationAttachment* pxAttachment = VictimAttachment(uHandle);
    if (!pxAttachment)
        return;
    if (pxAttachment->GetTypeID() == Kelto_AnimationAttachment_BoneContainerInstance::TYPE_ID)
        static_cast<Kelto_AnimationAttachment_BoneContainerInstance*>(pxAttachment)
            ->SetInputState(Kelto_Container_InputState(uInput));
    else if (pxAttachment->GetTypeID() == Kelto_AnimationAttachment_ContainerInstance::TYPE_ID)
        static_cast<Kelto_AnimationAttachment_ContainerInstance*>(pxAttachment)
            ->SetInputState(Kelto_Container_InputState(uInput));
}

// The bone of the hash in the victim's first skin; -1 for none.
s32 VictimBoneIndex(Kelto_Animation& rxAnimation, u32 uBone)
{
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    if (!pxSkin || uBone == 0)
        return -1;
    // Bounded by both the bone count and the hash array, so a skin whose array is shorter than its
    // count is not read past its end. If two bones share a hash, the lower index wins.
    for (s32 i = 0; i < pxSkin->GetNumberOfBones() && static_cast<size_t>(i) < pxSkin->m_auBoneHashes.size(); ++i)
        if (pxSkin->m_auBoneHashes[static_cast<size_t>(i)] == uBone)
            return i;
    return -1;
}

// The bone a wound's body part names: the index of the victim's first skin's bone the bullet crossed
// (entry and exit alike); -1 for none (255) or a bone the skin lacks.
s32 VictimWoundBone(Kelto_Animation& rxAnimation, u32 uPart)
{
    // In a skin of 60 bones part 59 gives bone 59, while 60 and 255 both give -1. Comparing
    // unsigned means no negative index can come out of a large part number.
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    return pxSkin && uPart < static_cast<u32>(pxSkin->GetNumberOfBones()) ? static_cast<s32>(uPart) : -1;
}

// The entity's look when it is the X-ray.
Talmor_MeshRenderEffect_XRay* VictimXRay(Talmor_ClientEntity_PhysicalObject& rxObject)
{
    // The type is tested before the downcast. An entity wearing some other effect gives null, so
    // the X-ray calls leave that effect alone.
    Talmor_MeshRenderEffect* pxEffect = rxObject.GetMeshRenderEffect();
    return pxEffect && pxEffect->GetType() == Talmor_MeshRenderEffect::TYPE_XRAY
               ? static_cast<Talmor_MeshRenderEffect_XRay*>(pxEffect)
               : nullptr;
}

// Has no fields of its own: what persists between calls lives in the entities, their animations
// and the handle list, so one shared instance serves all callers.
class BulletCamGameVictims final : public Talmor_BulletCam_Victims
{
public:
    void SetVictimMark(u32 uGuid, bool bVictim) override
    {
        // The mark is set on actors alone; the GUID of a vehicle or other object is ignored.
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
            pxActor->SetBulletCamVictim(bVictim);
    }
    bool HasAnimation(u32 uGuid) override { return VictimAnimation(uGuid) != nullptr; }
    bool IsVehicle(u32 uGuid) override { return Talmor_ClientEntity_Vehicle::FindByGUID(uGuid) != nullptr; }
    bool GetForwardDirection(u32 uGuid, Kelto_Vector_3& rxForward) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        if (!pxObject)
            return false;
        // Column 2 of the orientation is taken as the forward axis. On the false return above,
        // rxForward keeps what the caller put in it.
        rxForward = pxObject->GetOrientation().GetColumn2();
        return true;
    }
    bool AttachVictimEffect(u32 uGuid, u32 uPart, bool, u32 uContainer, const Kelto_Vector_3& xPosition,
                            const Kelto_Vector_3& xDirection) override
    {
        // The victim has no animation of its own for a wound, so only a container shows one.
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        const s32 iBone = pxAnimation ? VictimWoundBone(*pxAnimation, uPart) : -1;
        Kelto_Vector_3 xBonePosition;
        Kelto_Matrix_3x3 xBoneOrientation;
        // The bone test has to stand first: a missing animation also yields -1, so the short
        // circuit keeps pxAnimation from being dereferenced when null.
        if (iBone < 0 || uContainer == 0 ||
            !pxAnimation->GetBoneTransform(iBone, &xBonePosition, &xBoneOrientation, true))
            return false;
        // Where the bullet crossed the bone, turned along its line, in the bone's own frame.
        Kelto_Matrix_3x3 xEffect;
        Kelto_Matrix_3x3::FromDirection(xEffect, xDirection);
        Kelto_Matrix_3x3 xWorldToBone = xBoneOrientation;
        xWorldToBone.Transpose();
        const Kelto_Vector_3 xLocalPosition = xBoneOrientation * (xPosition - xBonePosition);
        const Kelto_Quat xLocalRotation(xWorldToBone * xEffect);
        // On at once: a wound's container plays as the bullet passes; the victim's animation owns it.
        auto* pxAttachment = new Kelto_AnimationAttachment_BoneContainerInstance(
            uContainer, Kelto_Container_InputState::GetOneInputOn(), uGuid);
        // The attachment changes hands only if the link succeeds. Until then it belongs to this
        // method, which must delete it on failure.
        if (!pxAttachment->LinkToBone(pxAnimation, xLocalPosition, xLocalRotation, iBone, true))
        {
            delete pxAttachment;
            return false;
        }
        return true;
    }
    void StartCollisionEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                              const Kelto_Vector_3& xNormal, u32 uEffect, u32 uFirerGuid, u32 uVictimGuid, u32 uLink,
                              s32) override
    {
        // The landed linked impact effect takes no value of its own.
        Talmor_CollisionFX_System::StartLinkedImpactEffect(xPosition, xDirection, xNormal, uEffect, uFirerGuid,
                                                           uVictimGuid, uLink);
    }
    bool GetBoneTransform(u32 uGuid, u32 uBone, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        return pxAnimation && pxAnimation->GetBoneTransformByHash(uBone, &rxPosition, &rxOrientation, true);
    }
    bool IsTemporarySkinSlotInUse(u32 uGuid) override
    {
        // Reports any skin in the slot, whoever put it there, not just an internals skin.
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        return pxAnimation && pxAnimation->GetSkin(uVICTIM_SKIN_SLOT_TEMPORARY) != nullptr;
    }
    // Replaces whatever the slot holds without looking, so a caller that must spare another user's
    // skin has to ask IsTemporarySkinSlotInUse first.
    void SetInternalsSkin(u32 uGuid) override
    {
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        Kelto_Animation* pxAnimation = pxActor ? pxActor->GetAnimation() : nullptr;
        // Setting skin 0 is how ClearTemporarySkinSlot empties the slot, so an actor without an
        // internals skin is skipped and its slot stays as it was.
        if (pxAnimation && pxActor->GetInternalsSkin() != 0)
            pxAnimation->SetSkin(pxActor->GetInternalsSkin(), uVICTIM_SKIN_SLOT_TEMPORARY);
    }
    void ClearTemporarySkinSlot(u32 uGuid) override
    {
        if (Kelto_Animation* pxAnimation = VictimAnimation(uGuid))
            pxAnimation->SetSkin(0, uVICTIM_SKIN_SLOT_TEMPORARY);
    }
    bool CanShowInternals(u32 uGuid) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        return pxObject && pxObject->CanShowInternals();
    }
    // Switching on follows one of two paths: the new look sets up the X-ray effect and returns,
    // the old one sets the skin render flag. Switching off ignores bNewLook and undoes both, so
    // the caller need not remember which look was used.
    void SetXRay(u32 uGuid, bool bOn, const Kelto_Vector_3& xFocus, bool bNewLook, bool bSecondary) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        if (!pxObject)
            return;
        if (bOn && bNewLook)
        {
            // An effect is created only where the entity has none. An X-ray already there is
            // reused, and a different effect stays in place, in which case the lookup below gives
            // null and nothing is changed.
            if (!pxObject->GetMeshRenderEffect())
                pxObject->SetMeshRenderEffect(Talmor_MeshRenderEffect::Create(Talmor_MeshRenderEffect::TYPE_XRAY));
            if (Talmor_MeshRenderEffect_XRay* pxXRay = VictimXRay(*pxObject))
            {
                pxXRay->SetEnabled(true);
                pxXRay->SetSphereCentre(xFocus);
                // Without a second point the inner sphere is shut, so a radius left from earlier
                // use does not linger. With one, the radius stays until SetXRayDrawState feeds it.
                if (!bSecondary)
                    pxXRay->SetInnerSphereRadius(0.0f);
            }
            return;
        }
        // Only an X-ray effect is taken off; another kind of effect survives the switch-off.
        if (!bOn && VictimXRay(*pxObject))
            pxObject->SetMeshRenderEffect(nullptr);
        // Reached by the old look in both directions and by every switch-off, including that of
        // the new look.
        if (Kelto_Animation* pxAnimation = pxObject->GetAnimation())
            pxAnimation->SetSkinRenderFlag(bOn, true);
    }
    void SetXRayDrawState(u32 uGuid, bool bSecondary, const Kelto_Vector_3* pxCentre,
                          const Kelto_Matrix_3x3& xOrientation, f32 fValue) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        // Needs the object, its animation and an X-ray effect already in place; this call never
        // creates the effect, so SetXRay has to come first.
        Talmor_MeshRenderEffect_XRay* pxXRay = pxObject && pxObject->GetAnimation() ? VictimXRay(*pxObject) : nullptr;
        if (!pxXRay)
            return;
        // Orientation 0 belongs to the bullet's sphere and 1 to the second point. It is set even
        // when pxCentre is null.
        pxXRay->SetOrientation(bSecondary ? 1 : 0, xOrientation);
        if (bSecondary)
        {
            if (pxCentre)
                pxXRay->SetSecondaryCentre(*pxCentre);
            // For the second point fValue is the inner radius, while for the bullet, below, it is
            // the radius of the main sphere.
            pxXRay->SetInnerSphereRadius(fValue);
            return;
        }
        if (pxCentre)
            pxXRay->SetSphereCentre(*pxCentre);
        pxXRay->SetSphereRadius(fValue);
    }
    void SetSkinElement(u32 uGuid, u32 uElement, bool bOn) override
    {
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        // With 12 elements, 11 is accepted and 12 is dropped. The comparison is made unsigned,
        // before the cast, so a huge value cannot turn into a negative index.
        if (pxAnimation && uElement < static_cast<u32>(pxAnimation->GetNumSkinElements()))
            pxAnimation->SetSkinElementEnabled(static_cast<s32>(uElement), bOn);
    }
    u32 AttachContainer(u32 uGuid, u32 uBone, u32 uContainer, u32 uAttachmentID) override
    {
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        const s32 iBone = pxAnimation ? VictimBoneIndex(*pxAnimation, uBone) : -1;
        if (iBone < 0 || uContainer == 0)
            return 0;
        // Input state off: the container shows once it is sent its input. The victim's animation owns it, so it
        // goes with the victim.
        auto* pxAttachment =
            new Kelto_AnimationAttachment_BoneContainerInstance(uContainer, Kelto_Container_InputState(), uGuid);
        // The identity rotation with a zero offset puts the container at the bone's origin, turned
        // as the bone is.
        const Kelto_Quat xNoTurn(0.0f, 0.0f, 0.0f, 1.0f);
        if (!pxAttachment->LinkToBone(pxAnimation, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xNoTurn, iBone, true))
        {
            // A bone link that fails leaves the attachment with its maker.
            delete pxAttachment;
            return 0;
        }
        // The ID must be set before the handle is of use, because handles are resolved by
        // searching the animation for this ID.
        pxAttachment->SetID(static_cast<s32>(uAttachmentID));
        // Two containers on one victim need different IDs to be told apart, since equal pairs
        // share one handle.
        return VictimAttachmentHandle(uGuid, uAttachmentID);
    }
    void SendContainerInput(u32 uAttachment, u32 uInput) override { SendVictimContainerInput(uAttachment, uInput); }
    // A handle is given out only while the attachment exists. For one hung by AttachContainer it
    // is the same number that call returned.
    u32 FindAttachment(u32 uGuid, u32 uAttachmentID) override
    {
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        return pxAnimation && pxAnimation->FindAttachmentByID(static_cast<s32>(uAttachmentID))
                   ? VictimAttachmentHandle(uGuid, uAttachmentID)
                   : 0;
    }
    // The event reaches the container as its input, as the body parts' input does.
    void SendContainerEvent(u32 uAttachment, u32 uEvent) override { SendVictimContainerInput(uAttachment, uEvent); }
    // Goes the opposite way to VictimBoneIndex, from index to hash. Its 0 for a bad index is a
    // value AttachContainer refuses as a bone.
    u32 GetSkinNodeAtBone(u32 uGuid, s32 iBone) override
    {
        Kelto_Animation* pxAnimation = VictimAnimation(uGuid);
        const Kelto_Hierarchy* pxSkin = pxAnimation ? pxAnimation->GetSkin(0) : nullptr;
        if (!pxSkin || iBone < 0 || iBone >= pxSkin->GetNumberOfBones() ||
            static_cast<size_t>(iBone) >= pxSkin->m_auBoneHashes.size())
            return 0;
        return pxSkin->m_auBoneHashes[static_cast<size_t>(iBone)];
    }
    bool HasParentAnimation(u32 uAttachment) override
    {
        Kelto_AnimationAttachment* pxAttachment = VictimAttachment(uAttachment);
        return pxAttachment && pxAttachment->HasParentAnimation();
    }
    void DeleteAttachment(u32 uAttachment) override
    {
        // The pair stays in the handle list, so other handles keep their numbers. This one
        // resolves to nothing once the animation no longer holds the ID.
        if (Kelto_AnimationAttachment* pxAttachment = VictimAttachment(uAttachment))
            pxAttachment->Detach(true);
    }
    u32 GetVehiclePartBlueprint(u32 uGuid, s32 iPart) override
    {
        // A vehicle's parts hang on its animation under their keys, and a line test that strikes one names
        // the part by that ID: a part the animation no longer holds maps to nothing.
        Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid);
        Kelto_Animation* pxAnimation = pxVehicle ? pxVehicle->GetAnimation() : nullptr;
        Kelto_AnimationAttachment* pxPart =
            pxAnimation && iPart != -1 ? pxAnimation->FindAttachmentByID(iPart) : nullptr;
        // A part found implies a vehicle found, so pxVehicle needs no test of its own here.
        return pxPart ? pxVehicle->GetBulletCamBlueprintForPart(static_cast<u32>(pxPart->GetID())) : 0;
    }
};

// Returns a reference to the pointer itself, so that Set can write the slot Get reads.
Talmor_BulletCam_Victims*& BulletCamVictimsPointer()
{
    static Talmor_BulletCam_Victims* s_px = nullptr;
    return s_px;
}
} // namespace

Talmor_BulletCam_Victims& Talmor_BulletCam_Victims::Get()
{
    static BulletCamGameVictims s_xGame;
    return BulletCamVictimsPointer() ? *BulletCamVictimsPointer() : s_xGame;
}

// Only the pointer is kept, so the caller still owns the object and must keep it alive while it is
// set. Null brings the game's implementation back.
void Talmor_BulletCam_Victims::Set(Talmor_BulletCam_Victims* pxVictims) { BulletCamVictimsPointer() = pxVictims; }
