/*
 * Fades a controller group in or out by whether it still has a live child. Update finds the group,
 * compares that answer with the fade state and, where the two disagree, moves the state through
 * EnterNow or RequestState; the base tween's Update then runs in every case. Entering a state goes
 * through OnStateEntry, which sends the group its play, pause and finish messages and tells the
 * parent about overridden siblings. The current state sits in the low byte of m_uStateWord, and
 * m_fTimer is set from the weight only after a state is entered.
 */
#include "project/talmor/game/independent/animation/talmor_animationblend_grouptween.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"

Talmor_AnimationBlend_GroupTween::Talmor_AnimationBlend_GroupTween(f32 fTweenIn, bool bSynchronise,
                                                                   bool bPlayOnTweenIn, bool bLiveNeedsTweenOutTime,
                                                                   bool bKeepSiblings)
    : Kelto_AnimationBlend_AnimatedTween(fTweenIn, bSynchronise),
      m_bPlayOnTweenIn(bPlayOnTweenIn),
      m_bLiveNeedsTweenOutTime(bLiveNeedsTweenOutTime),
      m_bKeepSiblings(bKeepSiblings),
      m_bResumedFromTweenOut(false)
{
}

Talmor_AnimationBlend_GroupTween::Talmor_AnimationBlend_GroupTween(f32 fTweenIn, f32 fTweenOut, bool bSynchronise,
                                                                   bool bPlayOnTweenIn, bool bLiveNeedsTweenOutTime,
                                                                   bool bKeepSiblings)
    : Kelto_AnimationBlend_AnimatedTween(fTweenIn, fTweenOut, bSynchronise),
      m_bPlayOnTweenIn(bPlayOnTweenIn),
      m_bLiveNeedsTweenOutTime(bLiveNeedsTweenOutTime),
      m_bKeepSiblings(bKeepSiblings),
      m_bResumedFromTweenOut(false)
{
}

// Null when the blend has no next controller or that controller has no animation; Update then
// skips the live test and runs as a plain tween.
Kelto_AnimationController_Group* Talmor_AnimationBlend_GroupTween::FindOwnGroup() const
{
    const Kelto_AnimationController* pxOwner = GetNextController();
    Kelto_Animation* pxAnimation = pxOwner ? pxOwner->GetOwner() : nullptr;
    return pxAnimation ? pxAnimation->GetControllerGroup(pxOwner->GetHashID()) : nullptr;
}

bool Talmor_AnimationBlend_GroupTween::HasLiveChild(const Kelto_AnimationController_Group& xGroup) const
{
    // Siblings are chained through their blends: the walk goes from a child to its blend and on to
    // that blend's next controller. A child without a blend ends the list.
    for (const Kelto_AnimationController* pxChild = xGroup.GetFirstChild(); pxChild;
         pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr)
    {
        if (pxChild->IsFinished())
            continue;
        // With a fade-out of 0.25, a child with 0.2 left no longer counts, so the fade-out starts
        // while it still has something to show; one with exactly 0.25 left counts.
        if (m_bLiveNeedsTweenOutTime && pxChild->GetRemainingTime() < m_fTweenOutDuration)
            continue;
        return true;
    }
    return false;
}

bool Talmor_AnimationBlend_GroupTween::EnterNow(u32 uState, Kelto_AnimationController* pxPrevious)
{
    RequestState(uState);
    // Taken here rather than by the tween's own update, which would restart the timer.
    m_uStateWord &= ~(BIT_REQUEST | 0xFF00u);
    if (!OnStateEntry(uState, pxPrevious))
        return false;
    // The low byte changes only once the entry is accepted, so a refusal leaves the old state in
    // place and Update leaves the timer alone.
    m_uStateWord = (m_uStateWord & ~0xFFu) | uState;
    return true;
}

void Talmor_AnimationBlend_GroupTween::Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious)
{
    if (const Kelto_AnimationController_Group* pxGroup = FindOwnGroup())
    {
        // An empty group is told apart from one whose children are all spent: it has nothing to
        // show during a fade, so it is cut at once.
        const bool bStoreEmpty = pxGroup->GetFirstChild() == nullptr;
        const bool bLive = !bStoreEmpty && HasLiveChild(*pxGroup);
        const u32 uState = GetState();
        if (bLive)
        {
            if (uState == STATE_OUT || uState == STATE_TWEEN_OUT)
            {
                // Read by OnStateEntry when the fade-in reaches STATE_IN: a group caught halfway
                // out is not told to play or pause again. With a fade-in of 0.5 and a weight of
                // 0.4 the timer starts at 0.2.
                m_bResumedFromTweenOut = uState == STATE_TWEEN_OUT;
                // The fade-in continues from the weight the group has.
                if (EnterNow(STATE_TWEEN_IN, pxPrevious))
                    m_fTimer = m_fTweenInDuration * m_fWeight;
            }
        }
        else if (uState == STATE_TWEEN_IN || uState == STATE_IN)
        {
            if (!bStoreEmpty)
            {
                // The timer is the inverse of a linear fall: a fade-out of 0.5 from weight 0.8
                // starts at 0.5 * 0.2 = 0.1, as if that much had already run.
                if (EnterNow(STATE_TWEEN_OUT, pxPrevious))
                    m_fTimer = m_fTweenOutDuration * (1.0f - m_fWeight);
            }
            else
            {
                // Left as a request for the base update below, because a cut to zero has no timer
                // to preserve.
                RequestState(STATE_OUT);
                m_fWeight = 0.0f;
            }
        }
    }
    Kelto_AnimationBlend_AnimatedTween::Update(fTimeStep, pxPrevious);
}

bool Talmor_AnimationBlend_GroupTween::OnStateEntry(u32 uState, Kelto_AnimationController* pxController)
{
    Kelto_AnimationController* pxOwner = GetNextController();
    switch (uState)
    {
    case STATE_OUT:
        if (pxOwner)
        {
            // The group passes the message down even when it would stop messages of its own kind.
            const u32 uFlags = pxOwner->GetFlags();
            pxOwner->SetFlags(uFlags & ~KACG_FLAG_STOP_OVERRIDE_MESSAGES);
            pxOwner->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr);
            pxOwner->SetFlags(uFlags);
        }
        return true;
    case STATE_TWEEN_IN:
        if (m_bPlayOnTweenIn && pxOwner)
            pxOwner->HandleMessage(KAC_MESSAGE_PLAY, nullptr);
        return true;
    case STATE_IN:
        if (!pxOwner)
            return true;
        if (!m_bResumedFromTweenOut)
        {
            // Pause is tested first, so it wins when both bits are set; a synchronised tween plays
            // even without BIT_PLAY_ON_IN.
            if (m_uStateWord & BIT_PAUSE_ON_IN)
                pxOwner->HandleMessage(KAC_MESSAGE_PAUSE, nullptr);
            else if (IsSynchronised() || (m_uStateWord & BIT_PLAY_ON_IN))
                pxOwner->HandleMessage(KAC_MESSAGE_PLAY, nullptr);
        }
        if (!m_bKeepSiblings && !(pxOwner->GetFlags() & KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS))
        {
            // The root group has its own accessor, so the root's hash is not looked up like other
            // parents. Without an animation or a parent no message is sent.
            Kelto_Animation* pxAnimation = pxOwner->GetOwner();
            Kelto_AnimationController_Group* pxParent = nullptr;
            if (pxAnimation)
                pxParent = pxOwner->GetParentHashID() == KELTO_ANIMATION_ROOT_GROUP_HASH
                               ? pxAnimation->GetRootControllerGroup()
                               : pxAnimation->GetControllerGroup(pxOwner->GetParentHashID());
            if (pxParent)
                pxParent->HandleMessage(KAC_MESSAGE_OVERRIDDEN, pxOwner);
        }
        return true;
    default:
        // STATE_TWEEN_OUT lands here. The base's answer is dropped, so this class refuses no
        // state.
        Kelto_AnimationBlend_AnimatedTween::OnStateEntry(uState, pxController);
        return true;
    }
}

Kelto_AnimationBlend* Talmor_AnimationBlend_GroupTween::Clone() const
{
    Talmor_AnimationBlend_GroupTween* pxClone =
        KELTO_NEW Talmor_AnimationBlend_GroupTween(m_fTweenInDuration, m_fTweenOutDuration, IsSynchronised(),
                                                  m_bPlayOnTweenIn, m_bLiveNeedsTweenOutTime, m_bKeepSiblings);
    if (pxClone)
        pxClone->CopyTweenFrom(*this);
    return pxClone;
}

// Writes one line, to the log file or to the screen. Only the screen path advances ruLine or
// changes rfWeight, and there uIndent is the text column rather than a count of leading spaces.
void Talmor_AnimationBlend_GroupTween::DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight,
                                                  const Kelto_AnimationController_Group* pxParent,
                                                  const char* szLogFile) const
{
    const char* szKind = GetKindWord(pxParent);
    Kelto_StringBuffer<256> xLine;
    xLine.AppendFormat("> In Use Group Tween %s, Weight = %1.2f, State = %s", szKind,
                       static_cast<double>(GetEffectiveWeight()), GetStateName(GetState()));
    if (!szLogFile && szKind[0] == 'B')
        rfWeight = GetEffectiveWeight();
    if (szLogFile)
    {
        Kelto_StringBuffer<512> xIndented;
        for (u32 u = 0; u < uIndent; ++u)
            xIndented.AppendFormat("%s", " ");
        xIndented.AppendFormat("%s\n", xLine.GetString());
        Kelto_LogFile_Printf(szLogFile, "%s", xIndented.GetString());
        return;
    }
    static const u32 s_uAnimationDebugCategory = Kelto_GetHashID("AnimationDebug");
    Kelto_Primitive_Render::SetDrawParameters(0.0f, s_uAnimationDebugCategory, true);
    Kelto_DebugText_Printf(static_cast<int>(uIndent), static_cast<int>(ruLine), 0xffffffffu, 0, "%s",
                           xLine.GetString());
    Kelto_Primitive_Render::ResetContext();
    ++ruLine;
}
