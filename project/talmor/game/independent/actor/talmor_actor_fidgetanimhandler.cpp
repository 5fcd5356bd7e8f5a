/*
 * Counts how long an actor has been free and, once that reaches a threshold, plays a fidget
 * sequence for it. Update drives everything: it picks a template, tests whether the actor is busy,
 * advances or clears the rest time, and then makes, feeds or releases the sequence. The sequence
 * is reached only through the Talmor_Actor_FidgetSequence interface, which FidgetGS2Sequence
 * forwards to a handler of its own. Sequences and meta tags come from one services object shared
 * by all the handlers. PlayBespokeAnimation stands apart and touches neither the rest time nor the
 * sequence.
 */
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animsequencecontext.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
Talmor_Actor_FidgetServices s_xDefaultFidgetServices;
// Never null, since SetServices puts the default object back for null, so the handlers call
// through it untested.
Talmor_Actor_FidgetServices* s_pxFidgetServices = &s_xDefaultFidgetServices;

f32 s_fRestMinTimerOverride = 0.0f;
f32 s_fRestMaxTimerOverride = 0.5f;

// An item settled in its idle state, with nothing pending.
bool FidgetItemIsReady(const Talmor_Inventory_Item& xItem)
{
    // Both states are compared because an item can still be idling while another state is already
    // its destination.
    return xItem.GetCurrentState() == Talmor_Inventory_Item::IDLING &&
           xItem.GetDestinationState() == Talmor_Inventory_Item::IDLING;
}
} // namespace

namespace
{
// The fidgets' sequence: a game-scene sequence player of the handler's own.
class FidgetGS2Sequence : public Talmor_Actor_FidgetSequence
{
public:
    void SetAnimation(Kelto_Animation* pxAnimation) override { m_xHandler.SetAnimation(pxAnimation); }
    void SetGroupParentAndPriority(u32 uParentGroupHash, u32 uPriority) override
    {
        m_xHandler.SetGroupParameters(uParentGroupHash, uPriority);
    }
    void SetAnimatedTweenGroup(bool bOn) override { m_xHandler.SetGroupAnimatedTween(bOn); }
    void SetStopPreviousAnimations(bool bOn) override { m_xHandler.SetFadeOutStopped(bOn); }
    void SetGroupOption(bool bOn) override { m_xHandler.SetGroupBlendAlways(bOn); }
    void SetDestroyGroupWhenFinished(bool bOn) override { m_xHandler.SetTemporaryGroup(bOn); }
    void SetSamePriorityForAll(bool bOn) override { m_xHandler.SetSharedFidgetPriority(bOn); }
    void SetUseParentGroup(bool bOn) override { m_xHandler.SetUseExistingGroup(bOn); }
    void SetTemplateAnimationPriority(u32 uPriority) override { m_xHandler.SetBodyPriority(uPriority); }
    void SetSequenceAnimationPriority(u32 uPriority) override { m_xHandler.SetFidgetPriority(uPriority); }
    void SetSequence(const Kelto_MetaTag_Query& xQuery, const Vesk_GS2_AnimSequenceData& xSequence) override
    {
        m_xHandler.SetSequence(xQuery, xSequence);
    }
    void UpdateAnimations(const Kelto_MetaTag_Query& xQuery) override { m_xHandler.Update(xQuery); }
    void StopAnimations(f32) override { m_xHandler.StopFidgetAnimations(); }
    // Playing is simply the handler not being finished, and Update releases the sequence on the
    // first false it reads here.
    bool IsPlaying() const override { return !m_xHandler.IsFinished(); }
    // This is the brain's animation clock, not the time elapsed within the sequence. Update stores
    // it as a start time, so both must stay on the same clock.
    f32 GetCurrentTime() const override { return Vesk_Brain::GetAnimClock(); }

private:
    Vesk_GS2_AnimSequenceData_Handler m_xHandler;
};
} // namespace

Talmor_Actor_FidgetSequence* Talmor_Actor_FidgetServices::CreateSequence()
{
    return KELTO_NEW FidgetGS2Sequence;
}

// Looks at the actor's own handler, which is a different object from the one inside
// FidgetGS2Sequence. A running fidget therefore does not make its own actor busy through this
// test.
bool Talmor_Actor_FidgetServices::IsOwnSequencePlaying(Talmor_ClientEntity_Actor& rxActor)
{
    const Vesk_GS2_AnimSequenceData_Handler* pxHandler = rxActor.GetAnimSequenceHandler();
    return pxHandler && !pxHandler->IsFinished();
}

void Talmor_Actor_FidgetServices::GetMetaTags(Talmor_ClientEntity_Actor& rxActor, Kelto_MetaTag_Query& rxQuery)
{
    // The tags the actor gives its game-scene sequences: alert state, weapon, stance and speed.
    Kelto_AnimSequenceContext xContext;
    rxActor.GetAnimSequenceContext(xContext);
    rxQuery = xContext.m_xQuery;
}

// The object is not owned and is not copied, so it must outlive its use here. The change reaches
// every handler at its next call, while sequences already made carry on.
void Talmor_Actor_FidgetAnimHandler::SetServices(Talmor_Actor_FidgetServices* pxServices)
{
    s_pxFidgetServices = pxServices ? pxServices : &s_xDefaultFidgetServices;
}

Talmor_Actor_FidgetAnimHandler::Talmor_Actor_FidgetAnimHandler(Talmor_ClientEntity_Actor* pxActor,
                                                               Talmor_Actor_AnimationHandler* pxOwner)
    : m_pxActor(pxActor), m_pxOwner(pxOwner), m_pxSequence(nullptr), m_uFidgetTemplate(uNO_TEMPLATE),
      m_fSequenceStartTime(0.0f), m_fRestTime(0.0f)
{
}

Talmor_Actor_FidgetAnimHandler::~Talmor_Actor_FidgetAnimHandler() { ReleaseSequence(); }

void Talmor_Actor_FidgetAnimHandler::RegisterConsoleVariables()
{
    // The variables are bound by address, so they have to be statics. The test for an existing
    // name lets this run more than once.
    if (!Kelto_CommandConsole::VarExists(u"Animation.Fidget.RestMinTimerOverride"))
        Kelto_CommandConsole::AddVar_Float(u"Animation.Fidget.RestMinTimerOverride", &s_fRestMinTimerOverride, 0.0f,
                                           1.0f);
    if (!Kelto_CommandConsole::VarExists(u"Animation.Fidget.RestMaxTimerOverride"))
        Kelto_CommandConsole::AddVar_Float(u"Animation.Fidget.RestMaxTimerOverride", &s_fRestMaxTimerOverride, 0.0f,
                                           1.0f);
}

f32 Talmor_Actor_FidgetAnimHandler::GetRestMinTimerOverride() { return s_fRestMinTimerOverride; }
f32 Talmor_Actor_FidgetAnimHandler::GetRestMaxTimerOverride() { return s_fRestMaxTimerOverride; }

f32 Talmor_Actor_FidgetAnimHandler::GetRestThreshold() const
{
    return m_pxActor && m_pxActor->IsAI() ? fAI_REST_THRESHOLD : fPLAYER_REST_THRESHOLD;
}

// The rest time is tested as well because a sequence can still be playing out after the actor
// became busy. Update has then set the rest time to 0, and the actor no longer counts as
// fidgeting.
bool Talmor_Actor_FidgetAnimHandler::IsFidgeting() const
{
    return m_fRestTime >= GetRestThreshold() && m_pxSequence && m_pxSequence->IsPlaying();
}

u32 Talmor_Actor_FidgetAnimHandler::GetFidgetTemplate() const
{
    if (!m_pxActor)
        return uNO_TEMPLATE;
    // The forced template is read first, so it works even without an animation handler.
    // uNO_TEMPLATE here means that nothing is forced.
    const u32 uForced = m_pxActor->GetForcedFidgetTemplateOverride();
    if (uForced != uNO_TEMPLATE)
        return uForced;
    if (!m_pxOwner)
    {
        KELTO_ASSERT(m_pxOwner,
                     "Talmor_ClientEntity_Actor::GetCurrentAnimStateData() returning NULL due to no animation handler.");
        return uNO_TEMPLATE;
    }
    const Talmor_Actor_AnimStateData* pxState = m_pxOwner->GetCurrentAnimStateData();
    return pxState ? pxState->GetFidgetTemplate() : uNO_TEMPLATE;
}

Kelto_AnimationController* Talmor_Actor_FidgetAnimHandler::PlayBespokeAnimation(u32 uAnimationHash)
{
    Kelto_Animation* pxAnimation = m_pxOwner ? m_pxOwner->GetAnimation() : nullptr;
    if (!pxAnimation)
        return nullptr;
    // The blend is allocated for the new controller and handed over with it, so nothing in this
    // class deletes it.
    Kelto_AnimationBlend* pxBlend =
        KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fBESPOKE_TWEEN_TIME, fBESPOKE_TWEEN_TIME, false);
    return pxAnimation->GetControllerData().CreateControllerAnimationAutoID(uBESPOKE_FLAGS, uFIDGET_PRIORITY,
                                                                            uAnimationHash, pxBlend, nullptr,
                                                                            *pxAnimation);
}

// Clearing the pointer is what lets Update make a new sequence later. The rest time, stored
// template and start time are left as they are, and calling this without a sequence does nothing.
void Talmor_Actor_FidgetAnimHandler::ReleaseSequence()
{
    delete m_pxSequence;
    m_pxSequence = nullptr;
}

// Does nothing while a sequence exists, so the settings below are applied once per sequence,
// before Update first feeds it.
void Talmor_Actor_FidgetAnimHandler::CreateSequence()
{
    if (m_pxSequence)
        return;
    m_pxSequence = s_pxFidgetServices->CreateSequence();
    if (!m_pxSequence)
        return;
    // The animation is passed on only here, so a sequence keeps the one that was current when it
    // was made.
    m_pxSequence->SetAnimation(m_pxOwner ? m_pxOwner->GetAnimation() : nullptr);
    m_pxSequence->SetGroupParentAndPriority(0, uFIDGET_PRIORITY);
    m_pxSequence->SetAnimatedTweenGroup(true);
    m_pxSequence->SetStopPreviousAnimations(true);
    m_pxSequence->SetGroupOption(true);
    m_pxSequence->SetDestroyGroupWhenFinished(false);
    m_pxSequence->SetSamePriorityForAll(true);
    m_pxSequence->SetUseParentGroup(true);
    m_pxSequence->SetTemplateAnimationPriority(uFIDGET_PRIORITY);
    m_pxSequence->SetSequenceAnimationPriority(uFIDGET_PRIORITY);
}

// Requires an actor, which Update has checked. The first claim found ends the test.
bool Talmor_Actor_FidgetAnimHandler::IsActorBusy() const
{
    Talmor_ClientEntity_Actor& rxActor = *m_pxActor;
    if (s_pxFidgetServices->IsOwnSequencePlaying(rxActor))
        return true;
    if (rxActor.GetMovementState(false) != TALMOR_MOVEMENTSTATE_NONE)
        return true;
    if (rxActor.GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_SCOPED)
        return true;
    // The permission is the game move's (the engine move's bit 8 only suppresses its finished message);
    // a move that is no game move gives none.
    if (const Talmor_Movement_System* pxMovement = rxActor.GetTalmorMovementSystem())
    {
        // While a move plays, a null game move counts as busy, because there are no flags that
        // could allow fidgets.
        const Talmor_Move_GameOperations* pxMove = pxMovement->GetCurrentGameMove();
        if (pxMovement->IsPlayingMove() && (!pxMove || !(pxMove->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_FIDGETS)))
            return true;
    }
    if (m_pxOwner && m_pxOwner->IsFlinching())
        return true;
    if (Talmor_Animation_BodyRig* pxRig = m_pxOwner ? m_pxOwner->GetBodyRig() : nullptr)
    {
        if (pxRig->IsPlayingAnimation())
            return true;
    }
    // With this bit set, a weapon that is not ready does not block fidgets. The current item below
    // is still tested.
    const bool bStatusBit0 = (rxActor.GetVehiclePassengerFlags() & 1u) != 0;
    if (const Talmor_Inventory_Item* pxWeapon = rxActor.GetCurrentWeapon())
    {
        if (!bStatusBit0 && !FidgetItemIsReady(*pxWeapon))
            return true;
    }
    if (const Talmor_Inventory_Item* pxItem = rxActor.GetCurrentItem())
    {
        if (!FidgetItemIsReady(*pxItem))
            return true;
    }
    return false;
}

Talmor_Vertebrate_AnimationHandler* Talmor_Actor_FidgetAnimHandler::GetPlayersHumanHandler() const
{
    return m_pxActor && m_pxActor->IsPlayer() ? m_pxActor->GetAnimationHandler() : nullptr;
}

// Expects one call per game frame, since each call adds a whole frame's time to the rest time.
void Talmor_Actor_FidgetAnimHandler::Update()
{
    if (!m_pxActor)
        return;
    const bool bDead = m_pxActor->IsDead();
    // Returning here leaves the rest time and the stored tags untouched, so neither counts on nor
    // resets while a body is carried. Only death stops a running sequence.
    if (bDead || m_pxActor->IsCarryingBody())
    {
        if (bDead && m_pxSequence)
            m_pxSequence->StopAnimations(fDEATH_STOP_BLEND_TIME);
        return;
    }
    u32 uTemplate = GetFidgetTemplate();
    bool bFree = m_pxActor->IsStateBit10Set() && !IsActorBusy();

    Kelto_MetaTag_Query xQuery;
    // The tags are compared on busy updates too, so a change made while busy is stored at once and
    // does not cost another reset when the actor becomes free.
    s_pxFidgetServices->GetMetaTags(*m_pxActor, xQuery);
    if (xQuery != m_xMetaTagQuery)
    {
        // New tags restart the wait even for a free actor: a player at 2.9 of the 3.0 seconds goes
        // back to 0.
        bFree = false;
        m_xMetaTagQuery = xQuery;
    }

    // The frame's time is added before the threshold test, and reaching the threshold exactly is
    // enough. An AI actor with frames of 0.25 seconds gets 0.25, then 0.5, and may fidget in that
    // second update.
    if (bFree)
        m_fRestTime += Kelto_Timers::GetGameFrameTime();
    else
        m_fRestTime = 0.0f;
    // Clearing the template does not delete a running sequence. It is fed uNO_TEMPLATE below and
    // released once it reports that it has finished.
    if (!bFree || GetRestThreshold() > m_fRestTime)
        uTemplate = uNO_TEMPLATE;

    // A sequence is made only for a real template, so a busy or still waiting actor without one
    // leaves at the next test.
    if (!m_pxSequence && uTemplate != uNO_TEMPLATE)
    {
        CreateSequence();
        if (Talmor_Vertebrate_AnimationHandler* pxHuman = GetPlayersHumanHandler())
            pxHuman->OnFidgetStarted();
    }
    if (!m_pxSequence)
        return;
    // The start time moves only when the template changes, including a change to uNO_TEMPLATE.
    // Taking it on every update would keep the sequence at its beginning.
    if (uTemplate != m_uFidgetTemplate)
    {
        m_uFidgetTemplate = uTemplate;
        m_fSequenceStartTime = m_pxSequence->GetCurrentTime();
    }
    Vesk_GS2_AnimSequenceData xSequence;
    xSequence.m_fStartTimer = m_fSequenceStartTime;
    xSequence.m_uAnimTemplateSequenceID = m_uFidgetTemplate;
    // The data must be set before the update that acts on it, and both must come before the test
    // below, because a new sequence has nothing to play until then.
    m_pxSequence->SetSequence(xQuery, xSequence);
    m_pxSequence->UpdateAnimations(xQuery);
    if (!m_pxSequence->IsPlaying())
    {
        // The release comes after the last update of the sequence, and the player's human handler
        // is told only once the sequence is gone.
        ReleaseSequence();
        if (Talmor_Vertebrate_AnimationHandler* pxHuman = GetPlayersHumanHandler())
            pxHuman->ClearPoseBlendTimer();
    }
}
