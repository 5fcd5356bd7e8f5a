/*
 * Plays the exit entry of a game-scene sequence as an extra animation in the handler's group, and
 * turns the group's flags into prop attachments and weapon messages. PlayExitEntry keeps the hash
 * of the controller it made, and IsFinished looks that hash up to hold the sequence open until the
 * animation ends. OnUpdated reads the flags once and gives them first to UpdateProp, then to
 * UpdateWeaponRequest. These two share m_uAttachedProp, so a prop removed by the first is not
 * removed again by the second.
 */
#include "project/talmor/vesk/animtemplates/talmor_gs2_animsequencedata_handler.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"

namespace
{
typedef Vesk_Gamescene_AnimTemplate_Entry Entry;

// An empty or reversed range gives its lower argument without drawing a number: (0.5, 0.5) gives
// 0.5 and (0.8, 0.2) gives 0.8.
f32 DefaultRandomRange(f32 fMin, f32 fMax)
{
    return fMax > fMin ? Kelto_Random::GetFloatInRange(fMin, fMax) : fMin;
}
// One pointer for all handlers, so replacing it changes every secondary tween made afterwards.
Talmor_GS2_AnimSequenceData_Handler::RandomRange s_pfnRandomRange = &DefaultRandomRange;
} // namespace

void Talmor_GS2_AnimSequenceData_Handler::SetRandomRange(RandomRange pfnRandom)
{
    // Null brings the default back, which keeps the pointer callable: MakeEntryBlend calls it
    // without a check.
    s_pfnRandomRange = pfnRandom ? pfnRandom : &DefaultRandomRange;
}

Talmor_GS2_AnimSequenceData_Handler::Talmor_GS2_AnimSequenceData_Handler() : m_uAttachedProp(0), m_uPlayingAnimation(0)
{
    // The sequences play in a group of their own under the root.
    SetGroupParameters(0, uGROUP_PRIORITY);
}

bool Talmor_GS2_AnimSequenceData_Handler::IsFinished() const
{
    // The framework's own answer comes first; the exit animation can only prolong a sequence, not
    // end it early.
    if (!Vesk_GS2_AnimSequenceData_Handler::IsFinished())
        return false;
    // An exit entry still playing keeps the sequence going.
    const Kelto_Animation* pxAnimation = GetOwner() ? GetAnimation() : nullptr;
    // The controller is looked up by hash on each call and no pointer to it is kept. One that no
    // longer exists gives null, which counts as finished below.
    const Kelto_AnimationController* pxPlaying =
        pxAnimation && m_uPlayingAnimation ? pxAnimation->GetControllerAnimation(m_uPlayingAnimation) : nullptr;
    return !pxPlaying || pxPlaying->IsFinished();
}

u32 Talmor_GS2_AnimSequenceData_Handler::CanPlayExitEntry()
{
    Kelto_Animation* pxAnimation = GetAnimation();
    // The answer is 0x4001 and not a plain 1, so callers should test it against zero or against
    // the constant.
    return pxAnimation && (pxAnimation->GetCombinedControllerFlags() & uCONTROLLER_FLAG_EXIT) ? uEXIT_ENTRY_ANSWER : 0;
}

Kelto_AnimationBlend* Talmor_GS2_AnimSequenceData_Handler::MakeEntryBlend(const Entry& xEntry)
{
    const f32 fIn = xEntry.GetBlendTime();
    // The entry's blend time is used by the three named types. Any other type falls to the
    // default, a tween of zero length, even if the entry holds a time such as 0.3.
    switch (xEntry.GetBlendType())
    {
    case Entry::BLEND_ANIMATED_TWEEN: return KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fIn, false);
    case Entry::BLEND_TWEEN:
    {
        Kelto_AnimationBlend_Tween* pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(fIn, 0.0f, false);
        pxTween->SetPlayNextOnTweenedIn(true);
        return pxTween;
    }
    case Entry::BLEND_SECONDARY_TWEEN:
        return KELTO_NEW Kelto_AnimationBlend_SecondaryTween(
            s_pfnRandomRange(xEntry.GetRandomStartMin(), xEntry.GetRandomStartMax()), fIn, 0.0f);
    default:
    {
        Kelto_AnimationBlend_Tween* pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, 0.0f, false);
        pxTween->SetPlayNextOnTweenedIn(true);
        return pxTween;
    }
    }
}

void Talmor_GS2_AnimSequenceData_Handler::PlayExitEntry(const Kelto_MetaTag_Query& xQuery, const Entry* pxEntry)
{
    Kelto_ClientEntity_PhysicalObject* pxOwner = GetOwner();
    if (!pxEntry || !GetTemplate() || !pxOwner)
        return;
    // The owner's GUID goes into the choice of animation along with the query. Hash 0 means that
    // the entry has nothing to play.
    const u32 uAnimHash = pxEntry->ResolveAnimHashID(xQuery, pxOwner->GetGuid());
    if (uAnimHash == 0)
        return;
    // A dead actor, or one in a stealth killed move, gets no exit animation on top. An owner that
    // is not found as an actor skips this test and plays the entry.
    if (const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(pxOwner->GetGuid()))
        if (pxActor->IsPlayingStealthKilledMove() || pxActor->IsDead())
            return;
    Kelto_Animation* pxAnimation = GetAnimation();
    Kelto_AnimationController_Group* pxGroup = GetOrCreateGroup(true);
    if (!pxAnimation || !pxGroup)
        return;
    // The blend is made only here, after the returns above, so none of them leaves an allocated
    // blend behind.
    Kelto_AnimationController* pxController = pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uPLAY_FLAGS, GetBodyPriority(), uAnimHash, MakeEntryBlend(*pxEntry), pxGroup, *pxAnimation);
    if (!pxController)
        return;
    // A hash naming no loaded animation plays nothing: the controller made for it goes again.
    if (!static_cast<Kelto_AnimationController_Animation*>(pxController)->GetHierarchyAnim())
    {
        pxAnimation->DestroyController(pxController->GetHashID());
        return;
    }
    // Stored only once the animation is known to exist. Every earlier return leaves the previous
    // hash in place, so IsFinished goes on following the animation played before.
    m_uPlayingAnimation = pxController->GetHashID();
}

u32 Talmor_GS2_AnimSequenceData_Handler::GetGroupFlags()
{
    // Passes false where PlayExitEntry passes true, since a query needs no new group. Without a
    // group the flags read as 0 and neither update step acts.
    const Kelto_AnimationController_Group* pxGroup = GetOrCreateGroup(false);
    return pxGroup ? pxGroup->GetFlags() : 0;
}

void Talmor_GS2_AnimSequenceData_Handler::OnUpdated()
{
    // UpdateProp and UpdateWeaponRequest use GetOwner() without a check and depend on this one.
    if (!GetOwner() || !GetAnimation())
        return;
    const u32 uFlags = GetGroupFlags();
    // The prop step must come first. With flags 0x8000100 it removes the prop and clears the ID,
    // so the unstow branch that follows finds 0 and just sends its request.
    UpdateProp(uFlags);
    UpdateWeaponRequest(uFlags);
}

void Talmor_GS2_AnimSequenceData_Handler::UpdateProp(u32 uFlags)
{
    Kelto_PhysicalObject_AttachmentManager* pxAttachments = GetOwner()->GetAttachmentManager();
    if ((uFlags & uFLAG_ATTACH_PROP) && GetTemplate())
    {
        const Kelto_Blueprint* pxProp =
            Kelto_Blueprint_System::GetBlueprint(uPROP_BLUEPRINT_TYPE, GetTemplate()->GetBlueprintHashID());
        // The flag can stay set over many updates, and the search for an existing attachment stops
        // a second copy. A prop found this way is not recorded in m_uAttachedProp, so this handler
        // will not remove it unless it attached it itself.
        if (!pxAttachments || !pxProp || pxAttachments->FindAttachmentMadeFrom(pxProp))
            return;
        // The attachment takes its ID from the blueprint's "ID", else the blueprint's own hash.
        const u32 uID = pxAttachments->CreateAttachment(pxProp, 0, 0, 0);
        if (uID == 0)
            return;
        m_uAttachedProp = uID;
        // A state is applied only if the blueprint names one; the default 0 leaves the attachment
        // as it was created.
        const u32 uState = pxProp->GetBlueprintValueHash(uPROP_CONTAINER_STATE, 0);
        if (uState != 0)
            pxAttachments->SetAttachmentState(uID, uState, 0);
        // Attaching wins over removing: with both flags set (0x9000000) and a template present,
        // the removal below is not reached.
        return;
    }
    if ((uFlags & uFLAG_REMOVE_PROP) && pxAttachments && m_uAttachedProp)
    {
        // The ID is cleared with the removal, so the flag does nothing more on later updates.
        pxAttachments->RemoveAttachment(m_uAttachedProp);
        m_uAttachedProp = 0;
    }
}

void Talmor_GS2_AnimSequenceData_Handler::UpdateWeaponRequest(u32 uFlags)
{
    u16 usRequest = 0;
    // One request at most goes out per update, and the first matching flag decides: 0x180 holds
    // both stow and unstow and gives a stow.
    if (uFlags & uFLAG_STOW)
    {
        usRequest = TALMOR_MSGID_STOW_WEAPON;
    }
    else if (uFlags & uFLAG_UNSTOW)
    {
        // Unstowing takes the prop away even without the remove flag, and before it is known
        // whether a message will be sent.
        if (Kelto_PhysicalObject_AttachmentManager* pxAttachments = GetOwner()->GetAttachmentManager())
            if (m_uAttachedProp)
            {
                pxAttachments->RemoveAttachment(m_uAttachedProp);
                m_uAttachedProp = 0;
            }
        usRequest = TALMOR_MSGID_UNSTOW_WEAPON;
    }
    else if (uFlags & uFLAG_BINK_STOW)
    {
        usRequest = TALMOR_MSGID_BINK_STOW_WEAPON;
    }
    if (!usRequest)
        return;
    const u32 uOwner = GetOwner()->GetGuid();
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uOwner);
    if (!pxActor)
        return;
    // Asked again on every update while the flag stays: a request only while it would change something.
    const bool bStowed = pxActor->IsWeaponStowed();
    // The two sides agree when the request would change the state. Stowed and asked to unstow is
    // true against true, so it is sent; stowed and asked to stow is true against false, so it is
    // dropped.
    if (bStowed != (usRequest == TALMOR_MSGID_UNSTOW_WEAPON))
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usRequest, 0, 0);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(uOwner);
    pxMessage->SetFromGuid(uOwner);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

Vesk_Gamescene_AnimTemplate_GameInterface* Talmor_Gamescene_AnimTemplate_GameInterface::Create()
{
    return KELTO_NEW Talmor_Gamescene_AnimTemplate_GameInterface();
}
