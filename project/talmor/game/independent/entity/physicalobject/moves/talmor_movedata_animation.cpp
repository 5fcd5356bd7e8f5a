/*
 * Plays a move's animation on an actor as one main controller, with an optional frozen relaxed
 * pose beside it. Start looks up the pose, decides which controller group the animation hangs in,
 * adds the controllers and stores their hashes. Update then drives the pose's weight from the main
 * controller's progress, and End and RefreshTweenDurations act on those same hashes. Whichever
 * group takes over the fading, the main controller's own tweens drop to zero, so that a fade is
 * applied once. The setters must be called before Start, which reads the whole configuration at
 * that moment.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animationblend_grouptween.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

// The fade limits 0 and 1 cover the whole animation: with them Update finds no fade at either end
// and keeps the weight at 1.
Talmor_MoveData_Animation::Talmor_MoveData_Animation(Talmor_ClientEntity_Actor* pxActor, u32 uAnimHash,
                                                     u32 uControllerFlags, s32 iPriority, u32 uControllerGroupHash)
    : Kelto_MoveData_Animation(uAnimHash, uControllerFlags, iPriority, uControllerGroupHash), m_pxActor(pxActor),
      m_bPlayInStatesGroup(false), m_uRelaxedControllerHash(0), m_fRelaxedFadeInEnd(0.0f),
      m_fRelaxedFadeOutStart(1.0f)
{
}

// Stores the indices alone. The entry is looked up at each use, so the weapon held at that moment
// decides which data they name. Reset leaves the reference in place.
void Talmor_MoveData_Animation::SetAnimStateReference(u32 uMoveSpeed, u32 uAimingState, u32 uMoveState,
                                                      u32 uBlendRegion, u32 uAnimIndex)
{
    m_xAnimStateReference.m_uMoveSpeed = uMoveSpeed;
    m_xAnimStateReference.m_uAimingState = uAimingState;
    m_xAnimStateReference.m_uMoveState = uMoveState;
    m_xAnimStateReference.m_uBlendRegion = uBlendRegion;
    m_xAnimStateReference.m_uAnimationIndex = uAnimIndex;
    m_xAnimStateReference.m_bValid = true;
}

Talmor_Actor_AnimationHandler* Talmor_MoveData_Animation::GetHandler() const
{
    return m_pxActor ? m_pxActor->GetAnimationHandler() : nullptr;
}

const Talmor_Actor_AnimStateData* Talmor_MoveData_Animation::GetAnimStateEntry() const
{
    Talmor_Actor_AnimationHandler* pxHandler = GetHandler();
    if (!m_xAnimStateReference.m_bValid || !pxHandler)
        return nullptr;
    // A handler was found through the actor, so the actor is known to be set here.
    Talmor_Inventory_Item* pxItem = m_pxActor->GetCurrentWeapon();
    if (!pxItem)
        return nullptr;
    const AnimStateReference& x = m_xAnimStateReference;
    return pxHandler->GetRegionAnimStateData(pxItem->GetBlueprint(), x.m_uAimingState, x.m_uMoveState, x.m_uMoveSpeed,
                                             x.m_uBlendRegion, x.m_uAnimationIndex);
}

// The pose data laid under the move: the referenced entry if there is one, otherwise whatever the
// handler is playing now. Null without a handler.
const Talmor_Actor_AnimStateData* Talmor_MoveData_Animation::GetOverlayEntry() const
{
    if (const Talmor_Actor_AnimStateData* pxEntry = GetAnimStateEntry())
        return pxEntry;
    Talmor_Actor_AnimationHandler* pxHandler = GetHandler();
    return pxHandler ? pxHandler->GetCurrentAnimStateData() : nullptr;
}

// Fills the group with the state's pose animations. Each link from handler to group may be
// missing, and then the move simply plays without them.
void Talmor_MoveData_Animation::CreateOverlayAnims(Kelto_MoveAnimation& /*rxAnimation*/, u32 uGroupHash,
                                                   bool bRelaxedHere) const
{
    Talmor_Actor_AnimationHandler* pxHandler = GetHandler();
    Kelto_Animation* pxAnimation = pxHandler ? pxHandler->GetAnimation() : nullptr;
    Kelto_AnimationController_Group* pxGroup = pxAnimation ? pxAnimation->GetControllerGroup(uGroupHash) : nullptr;
    if (pxGroup)
        pxHandler->PlayStatePoseAnimations(GetOverlayEntry(), pxGroup, bRelaxedHere);
}

// Adds the playing and ending flags to the configured ones. A controller that loops, is held or
// has a tween-out gets the tween-out flag; one with none of these ends on its last frame. With a
// tween-out of 0, no loop and no hold it is therefore END_ON_FINISH.
u32 Talmor_MoveData_Animation::BuildControllerFlags(bool bLoop, bool bHold) const
{
    u32 uFlags = m_uControllerFlags | CONTROLLER_FLAG_PLAYING;
    if (!(m_uFlags & FLAG_NO_FLAGS_1400000))
        uFlags |= CONTROLLER_FLAGS_1400000;
    if (!(m_uFlags & FLAG_NO_FLAGS_1800000))
        uFlags |= CONTROLLER_FLAGS_1800000;
    if (bLoop)
        uFlags |= CONTROLLER_FLAG_LOOPED;
    if (m_fTweenOutDuration > 0.0f || bLoop || bHold)
        uFlags |= CONTROLLER_FLAG_TWEEN_OUT;
    else
        uFlags |= CONTROLLER_FLAG_END_ON_FINISH;
    return uFlags;
}

void Talmor_MoveData_Animation::Reset()
{
    // The relaxed controller hangs in the relaxed group, which goes with the main controller.
    m_uRelaxedControllerHash = 0;
    // Back to the whole range, so that the fades of an earlier start are not applied to the next.
    m_fRelaxedFadeInEnd = 0.0f;
    m_fRelaxedFadeOutStart = 1.0f;
    Kelto_MoveData_Animation::Reset();
}

namespace
{
// Makes the blend of the relaxed group; Start hands it over as a callback. Both middle switches
// follow the blend type, so the group tweens early exactly when the move does.
Kelto_AnimationBlend* MakeRelaxedGroupTween(const Kelto_MoveAnimation_Blend& xBlend)
{
    const bool bEarly = xBlend.uType == Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN;
    Talmor_AnimationBlend* pxTween =
        KELTO_NEW Talmor_AnimationBlend(xBlend.fTweenIn, xBlend.fTweenOut, false, bEarly, bEarly, false);
    if (pxTween)
        pxTween->SetPlayNextOnTweenedIn((xBlend.uFlags & Kelto_MoveAnimation_Blend::uFLAG_PLAY_NEXT_ON_TWEENED_IN) != 0);
    return pxTween;
}
} // namespace

// Builds everything for one run of the move. The track's animation, controller hash and running
// state are set last, so a start that fails on the way returns false without becoming RUNNING.
bool Talmor_MoveData_Animation::Start(bool bLoop, Kelto_MoveAnimation* pxAnimation)
{
    if (!pxAnimation)
        return false;
    // A configured parent group that does not exist in this animation is dropped, and the
    // controller hangs at the top level instead.
    u32 uParent = m_uControllerGroupHash;
    if (uParent != 0 && !pxAnimation->HasControllerGroup(uParent))
        uParent = 0;
    Talmor_Actor_AnimationHandler* pxHandler = GetHandler();
    f32 fTweenIn = m_fTweenInDuration;
    f32 fTweenOut = m_fTweenOutDuration;
    s32 iPriority = m_iPriority;
    bool bHold = IsHoldAtEnd();
    const bool bEarly = IsEarlyTweenOut();
    u32 uRelaxedHash = 0;
    f32 fRangeStart = 0.0f;
    f32 fRangeEnd = 1.0f;

    // The relaxed pose is wanted just when the animation carries the tag range; the range found
    // here later becomes the limits of the pose's fades.
    if (pxAnimation->HasHierarchyAnim(m_uAnimHash) &&
        pxAnimation->GetHierarchyAnimTagRange(m_uAnimHash, uRELAXED_RANGE_TAG, fRangeStart, fRangeEnd))
    {
        // A referenced entry without a second pose is no use here, so the handler's current entry
        // is tried as well. If that has none either, the hash stays 0 and the move plays plainly.
        const Talmor_Actor_AnimStateData* pxEntry = GetAnimStateEntry();
        if ((!pxEntry || pxEntry->GetPoseAnimation2Hash() == 0) && pxHandler)
            pxEntry = pxHandler->GetCurrentAnimStateData();
        uRelaxedHash = pxEntry ? pxEntry->GetPoseAnimation2Hash() : 0;
    }

    // The main animation and the pose need a common parent to fade as one. In the states group
    // that parent exists already, so a new group is made only outside it.
    if (!m_bPlayInStatesGroup && uRelaxedHash != 0)
    {
        Kelto_MoveAnimation_Blend xGroupBlend;
        xGroupBlend.uType = bEarly ? Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN : Kelto_MoveAnimation_Blend::TYPE_TWEEN;
        xGroupBlend.fTweenIn = fTweenIn;
        xGroupBlend.fTweenOut = fTweenOut;
        if (!bEarly)
            xGroupBlend.uFlags |= Kelto_MoveAnimation_Blend::uFLAG_PLAY_NEXT_ON_TWEENED_IN;
        // The group fades out once nothing live is left in it, so the relaxed pose goes with the move.
        xGroupBlend.pfnMakeBlend = &MakeRelaxedGroupTween;
        const u32 uGroup = pxAnimation->AddControllerGroup(uRELAXED_GROUP_HASH, uRELAXED_GROUP_FLAGS, iPriority,
                                                           xGroupBlend, uParent, "Move With Relaxed Anim Group");
        // Without the group there is nothing to hold the pose, so the pose is given up and the
        // main animation keeps its own tweens.
        if (uGroup == 0)
            uRelaxedHash = 0;
        else
        {
            uParent = uGroup;
            if (pxHandler)
                CreateOverlayAnims(*pxAnimation, uParent, true);
            // The group now does the fading. With a tween-in of 0.2 the group takes 0.2 seconds
            // and the controller inside starts at full weight; tweening both would fade twice.
            fTweenIn = fTweenOut = 0.0f;
            iPriority = iHELD_PRIORITY;
            bHold = true;
        }
    }

    if (m_bPlayInStatesGroup)
    {
        KELTO_ASSERTF(IsHoldAtEnd(), "m_bLeaveAnimAtEnd: %s",
                      "Must leave the animation at the end if playing in the movement group.");
        if (pxHandler)
        {
            // The states group is rebuilt with the move's tween-in, and its hash is read
            // afterwards because the controller must hang in the new group.
            pxHandler->RecreateStatesGroup(fTweenIn, false, bEarly);
            uParent = pxAnimation->HasControllerGroup(pxHandler->GetStatesGroupHash()) ? pxHandler->GetStatesGroupHash()
                                                                                      : 0;
            // The move's tween-out becomes the blend time of the states that follow, since the
            // controller itself gets none.
            pxHandler->SetStatesBlendTimeRequest(fTweenOut);
            pxHandler->GetStatesRequest().m_uFlags &= ~Talmor_Actor_AnimationHandler::StatesGroupRequest::FLAG_SYNCHRONISE;
            fTweenIn = fTweenOut = 0.0f;
            iPriority = iHELD_PRIORITY;
            bHold = true;
            if (uParent != 0)
                CreateOverlayAnims(*pxAnimation, uParent, uRelaxedHash != 0);
        }
    }

    Kelto_MoveAnimation_Blend xBlend;
    xBlend.uType = bEarly ? Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN : Kelto_MoveAnimation_Blend::TYPE_TWEEN;
    xBlend.fTweenIn = fTweenIn;
    xBlend.fTweenOut = fTweenOut;
    if (!bEarly)
        xBlend.uFlags |= Kelto_MoveAnimation_Blend::uFLAG_PLAY_NEXT_ON_TWEENED_IN;
    // The flags take the field's tween-out: a states-group or relaxed move keeps its out phase in the flags.
    const u32 uFlags = BuildControllerFlags(bLoop, bHold);
    // A controller without the animation in it is as bad as none: it is destroyed below, so that
    // nothing empty stays in the group.
    const u32 uController = pxAnimation->AddController(uFlags, iPriority, m_uAnimHash, xBlend, uParent);
    if (uController == 0 || !pxAnimation->ControllerHasHierarchyAnim(uController))
    {
        if (uController != 0)
            pxAnimation->DestroyController(uController);
        m_uControllerHash = 0;
        KELTO_ASSERTF(false, "Failed to create animation for hash-ID %08X.", m_uAnimHash);
        return false;
    }
    // A duration override serves one start. It is set back to -1 here, so a move that wants it
    // must set it again before each start.
    if (m_fDuration > 0.0f)
    {
        pxAnimation->SetControllerDuration(uController, m_fDuration);
        m_fDuration = -1.0f;
    }
    pxAnimation->SetControllerRange(uController, m_fStartTime, m_fEndTime);
    if (m_fStartTime > 0.0f)
        pxAnimation->SetControllerParametricTime(uController, m_fStartTime);
    // An early tween has no PLAY_NEXT_ON_TWEENED_IN flag in its blend, so its controller is set
    // playing by hand.
    if (bEarly)
        pxAnimation->PlayController(uController);

    if (uRelaxedHash != 0)
    {
        // A random point in the first half of the pose animation, so that actors doing the same
        // move do not all hold the same frame. The weight starts at 0 and Update raises it.
        const f32 fPhase = Kelto_Random::GetFloatInRange(0.0f, 0.5f);
        Kelto_MoveAnimation_Blend xRelaxed;
        xRelaxed.uType = Kelto_MoveAnimation_Blend::TYPE_WEIGHT;
        xRelaxed.fStartWeight = 0.0f;
        const u32 uRelaxed = pxAnimation->AddController(uRELAXED_CONTROLLER_FLAGS, iRELAXED_CONTROLLER_PRIORITY,
                                                        uRelaxedHash, xRelaxed, uParent);
        if (uRelaxed != 0)
        {
            pxAnimation->SetControllerParametricTime(uRelaxed, fPhase);
            // The pose stays frozen where it starts.
            pxAnimation->SetControllerRange(uRelaxed, 0.0f, fPhase);
            pxAnimation->PlayController(uRelaxed);
            m_uRelaxedControllerHash = uRelaxed;
            m_fRelaxedFadeInEnd = fRangeStart;
            m_fRelaxedFadeOutStart = fRangeEnd;
        }
    }

    StartFaceAnimation();
    m_pxAnimation = pxAnimation;
    m_uControllerHash = uController;
    SetState(STATE_RUNNING);
    return true;
}

// Returns false when the track is over. An early tween-out in the states group ends it sooner:
// with a tween-out of 0.3 it stops once 0.3 seconds or less remain, leaving that time for the
// blend to the next state.
bool Talmor_MoveData_Animation::Update(f32 fFrameTime)
{
    bool bRunning = Kelto_MoveData_Animation::Update(fFrameTime);
    if (bRunning && m_bPlayInStatesGroup && IsEarlyTweenOut() && HasController())
        bRunning = m_pxAnimation->GetControllerRemainingTime(m_uControllerHash) - m_fTweenOutDuration > 0.0f;
    if (m_uRelaxedControllerHash != 0 && HasController() && m_pxAnimation->HasController(m_uRelaxedControllerHash))
    {
        // The pose fades in up to the range's start and out after its end. For a range of 0.2 to
        // 0.8, progress 0.1 gives 0.1 / 0.2 = 0.5 and progress 0.9 gives 0.1 / 0.2 = 0.5; between
        // them the weight is 1. A range starting at 0 skips the first division.
        const f32 p = m_pxAnimation->GetControllerParametricTime(m_uControllerHash);
        f32 fWeight = 1.0f;
        if (p < m_fRelaxedFadeInEnd)
            fWeight = p / m_fRelaxedFadeInEnd;
        else if (p > m_fRelaxedFadeOutStart)
            fWeight = (1.0f - p) / (1.0f - m_fRelaxedFadeOutStart);
        m_pxAnimation->SetControllerBlendWeight(m_uRelaxedControllerHash, fWeight);
    }
    return bRunning;
}

// Lets a looped controller run out; one that does not loop comes to its end by itself and is left
// alone.
void Talmor_MoveData_Animation::End()
{
    if (!HasController() || !(m_pxAnimation->GetControllerFlags(m_uControllerHash) & CONTROLLER_FLAG_LOOPED))
        return;
    f32 fTweenOut = 0.0f;
    if (!m_pxAnimation->GetControllerTweenOut(m_uControllerHash, fTweenOut))
        return;
    if (fTweenOut <= 0.0f)
    {
        m_pxAnimation->SetControllerFinished(m_uControllerHash);
        return;
    }
    const f32 fDuration = m_pxAnimation->GetControllerDuration(m_uControllerHash);
    // Written as a negated test so that a NaN duration also ends here rather than reaching the
    // division below.
    if (!(fDuration > 0.0f))
    {
        m_pxAnimation->SetControllerFinished(m_uControllerHash);
        return;
    }
    // The end is set as a fraction of the duration. At progress 0.25 of 2 seconds with an early
    // tween-out of 0.2 it is (0.5 + 0.2) / 2 = 0.35; a late tween-out starts from 0.25 at once.
    const f32 fElapsed = m_pxAnimation->GetControllerParametricTime(m_uControllerHash) * fDuration;
    m_pxAnimation->SetControllerTargetTimer(m_uControllerHash,
                                            (fElapsed + (IsEarlyTweenOut() ? fTweenOut : 0.0f)) / fDuration);
}

// With a relaxed group of its own the move's tween sits on that group, not on the controller, so
// the new durations must go there. Other moves use the engine's way.
void Talmor_MoveData_Animation::RefreshTweenDurations()
{
    if (m_uRelaxedControllerHash == 0 || m_bPlayInStatesGroup)
    {
        Kelto_MoveData_Animation::RefreshTweenDurations();
        return;
    }
    if (HasController())
        m_pxAnimation->RefreshGroupTween(m_pxAnimation->GetControllerGroup(m_uControllerHash), m_fTweenInDuration,
                                         m_fTweenOutDuration);
}
