/*
 * Computes how strongly one animation controller is mixed over the one before it in a chain, and
 * tells controllers when to play, pause, synchronise or finish. The plain blend keeps a fixed
 * weight and a distance factor; the tween adds a state machine that fades the weight in and out,
 * and its animated and secondary variants change the entry actions and the peak weight. State
 * changes are filed as requests in the state word and carried out inside Update, which divides one
 * time step among the states it passes through. The separate tween-out blend stays at its weight
 * until forced or until its controller finishes, then fades to zero.
 */
#include "kelto/independent/animation/kelto_animationblend.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_interpolator.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"

namespace
{
// One update passes through at most the four states and a request or two; the bound only
// guards against a state that keeps asking for itself.
const u32 MAX_TWEEN_PASSES = 16;

// Writes to the log file if one is named, otherwise to the screen. Only screen output advances
// ruLine, since log lines need no row. The log gets the indent as spaces, the screen as a column.
void PrintBlendLine(u32& ruLine, u32 uIndent, const char* szLogFile, const char* szLogLine, const char* szScreenLine)
{
    if (szLogFile)
    {
        Kelto_StringBuffer<512> xLine;
        for (u32 u = 0; u < uIndent; ++u)
            xLine.AppendFormat("%s", " ");
        xLine.AppendFormat("%s\n", szLogLine);
        Kelto_LogFile_Printf(szLogFile, "%s", xLine.GetString());
        return;
    }
    Kelto_DebugText_Printf(static_cast<int>(uIndent) - 2, static_cast<int>(ruLine), 0xffffffffu, 0, "%s",
                           szScreenLine);
    ++ruLine;
}

// The group a controller hangs in, found through its owning animation.
Kelto_AnimationController_Group* FindParentGroup(const Kelto_AnimationController& xController)
{
    Kelto_Animation* pxOwner = xController.GetOwner();
    if (!pxOwner)
        return nullptr;
    // The root group is not looked up by hash like the others but has its own accessor, so its
    // hash has to be caught first.
    if (xController.GetParentHashID() == KELTO_ANIMATION_ROOT_GROUP_HASH)
        return pxOwner->GetRootControllerGroup();
    return pxOwner->GetControllerGroup(xController.GetParentHashID());
}
} // namespace

Kelto_AnimationBlend::Kelto_AnimationBlend(f32 fWeight)
    : m_fWeight(0.0f),
      m_pxNext(nullptr),
      m_pxPrevious(nullptr),
      m_fDistanceFactor(1.0f),
      m_fFadeEndDistance(1.0e30f),
      m_fFadeInverseRange(1.0e30f),
      m_uFlags(0)
{
    // The member starts at 0 and the argument goes through SetWeight, so a constructor weight
    // meets the same handling as a later one.
    SetWeight(fWeight);
}

Kelto_AnimationBlend::~Kelto_AnimationBlend()
{
    // A blend deleted while still linked takes the rest of the chain with it; the
    // controller's destructor walks that chain without recursing.
    if (m_pxPrevious && m_pxPrevious->GetBlend() == this)
        m_pxPrevious->SetBlend(nullptr);
    Kelto_AnimationController* pxNext = m_pxNext;
    m_pxNext = nullptr;
    m_pxPrevious = nullptr;
    if (pxNext)
    {
        // The next controller drops its tween before it is deleted, and this blend's own links are
        // already null, so neither side can follow a pointer back into the other while both are
        // being torn down.
        pxNext->SetTween(nullptr);
        delete pxNext;
    }
}

void Kelto_AnimationBlend::SetWeightOutOfRange(f32 fWeight)
{
    // The 0.0001 above one is slack for rounding: 1.00005 passes and is stored as it is, without
    // being clamped to 1.
    KELTO_ASSERTF(((fWeight >= 0.0f) && (fWeight <= 1.0001f)), "Bad weight (%f) specified for blend.",
                  static_cast<double>(fWeight));
    m_fWeight = fWeight;
}

void Kelto_AnimationBlend::SetFadeDistances(f32 fStart, f32 fEnd)
{
    m_fFadeEndDistance = fEnd;
    // The range is inverted once here so that updates need no division. An empty or reversed range
    // gets a huge factor instead of a division by zero, which turns the fade into a hard step at
    // fEnd.
    m_fFadeInverseRange = fEnd - fStart > 0.0f ? 1.0f / (fEnd - fStart) : 1.0e30f;
}

void Kelto_AnimationBlend::UpdatePlain(Kelto_AnimationController* pxPrevious)
{
    if (IsSynchronised() && m_pxNext && pxPrevious)
    {
        // The message carries the address of a local, so the receiver has to read the hash during
        // the call and must not keep the pointer.
        u32 uPreviousHash = pxPrevious->GetHashID();
        m_pxNext->HandleMessage(KAC_MESSAGE_SYNCHRONISE, &uPreviousHash);
    }
    // The distance would be from a local player's camera; the dedicated server has no local player
    // and its camera is nobody's view, so every object is near.
    const f32 fDistance = 0.0f;
    // One up to the start of the fade, zero from its end on. For a fade from 10 to 20 the inverse
    // range is 0.1, and distance 0 gives 2, clamped to 1. The constructor's defaults overflow to
    // infinity, which the clamp also turns into 1.
    f32 fFactor = (m_fFadeEndDistance - fDistance) * m_fFadeInverseRange;
    fFactor = fFactor < 0.0f ? 0.0f : (fFactor > 1.0f ? 1.0f : fFactor);
    m_fDistanceFactor = fFactor;
}

void Kelto_AnimationBlend::Update(f32, Kelto_AnimationController* pxPrevious)
{
    UpdatePlain(pxPrevious);
}

void Kelto_AnimationBlend::CopyBlendFrom(const Kelto_AnimationBlend& xOther)
{
    // The links to the next and previous controllers are left out, so a copy starts outside any
    // chain and its owner has to link it.
    m_fWeight = xOther.m_fWeight;
    m_fDistanceFactor = xOther.m_fDistanceFactor;
    m_fFadeEndDistance = xOther.m_fFadeEndDistance;
    m_fFadeInverseRange = xOther.m_fFadeInverseRange;
    m_uFlags = xOther.m_uFlags;
}

Kelto_AnimationBlend* Kelto_AnimationBlend::Clone() const
{
    Kelto_AnimationBlend* pxClone = KELTO_NEW Kelto_AnimationBlend(1.0f);
    if (pxClone)
        pxClone->CopyBlendFrom(*this);
    return pxClone;
}

const char* Kelto_AnimationBlend::GetKindWord(const Kelto_AnimationController_Group* pxParent) const
{
    const bool bNextDelta = m_pxNext && m_pxNext->IsDelta();
    const bool bPreviousDelta = m_pxPrevious && m_pxPrevious->IsDelta();
    const bool bAdditive = (pxParent && pxParent->IsAdditiveStore()) || IsAdditive();
    // A delta animation is normally added. The exception is a delta laid over another delta in an
    // additive setting, where the two are mixed with each other. DebugPrint tells the cases apart
    // by the first letter, so the words must keep different initials.
    return bNextDelta && !(bPreviousDelta && bAdditive) ? "Add" : "Blend";
}

void Kelto_AnimationBlend::DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight,
                                      const Kelto_AnimationController_Group* pxParent, const char* szLogFile) const
{
    const char* szKind = GetKindWord(pxParent);
    Kelto_StringBuffer<256> xLine;
    xLine.AppendFormat("> %s, Weight = %1.2f", szKind, static_cast<double>(GetEffectiveWeight()));
    // rfWeight takes this weight only on screen and only for a true blend; for an added layer or
    // log output the caller's value stays as it was.
    if (!szLogFile && szKind[0] == 'B')
        rfWeight = GetEffectiveWeight();
    PrintBlendLine(ruLine, uIndent, szLogFile, xLine.GetString(), xLine.GetString());
}

Kelto_AnimationBlend_Tween::Kelto_AnimationBlend_Tween(f32 fTweenIn, bool bSynchronise)
    : Kelto_AnimationBlend_Tween(fTweenIn, 0.0f, bSynchronise)
{
}

Kelto_AnimationBlend_Tween::Kelto_AnimationBlend_Tween(f32 fTweenIn, f32 fTweenOut, bool bSynchronise)
    : Kelto_AnimationBlend(0.0f),
      m_uStateWord(0),
      m_fTimer(0.0f),
      m_fTweenInDuration(fTweenIn),
      m_fTweenOutDuration(fTweenOut)
{
    SetSynchronised(bSynchronise);
    // This only files a request, and the first Update enters the state. By then the object is
    // complete, so the virtual OnStateEntry reaches the derived kind, which it would not from
    // inside this constructor.
    RequestState(STATE_TWEEN_IN);
}

const char* Kelto_AnimationBlend_Tween::GetStateName(u32 uState)
{
    static const char* const s_aszNames[] = {"STATE_OUT", "STATE_TWEEN_IN", "STATE_IN", "STATE_TWEEN_OUT"};
    return uState < 4 ? s_aszNames[uState] : "STATE_UNKNOWN";
}

const char* Kelto_AnimationBlend_Tween::GetCurveName(u32 uCurve)
{
    static const char* const s_aszNames[] = {"Linear", "Smooth Start", "Smooth End", "Smooth Start & End"};
    return s_aszNames[uCurve & 3u];
}

bool Kelto_AnimationBlend_Tween::IsTweeningIn(bool bIncludeRequest) const
{
    // With bIncludeRequest, a fade-in that has been asked for but not yet entered counts too. A
    // new tween is in that position until its first Update.
    return GetState() == STATE_TWEEN_IN ||
           (bIncludeRequest && (m_uStateWord & BIT_REQUEST) && ((m_uStateWord >> 8) & 0xFFu) == STATE_TWEEN_IN);
}

bool Kelto_AnimationBlend_Tween::IsTweeningOut(bool bIncludeRequest) const
{
    return GetState() == STATE_TWEEN_OUT ||
           (bIncludeRequest && (m_uStateWord & BIT_REQUEST) && ((m_uStateWord >> 8) & 0xFFu) == STATE_TWEEN_OUT);
}

void Kelto_AnimationBlend_Tween::SetWeightFromCurve(f32 t)
{
    if (GetState() == STATE_TWEEN_OUT)
        m_fWeight = 1.0f - Kelto_Interpolator::ApplyCurve(1.0f - t, GetOutCurve());
    else
        m_fWeight = Kelto_Interpolator::ApplyCurve(t, GetInCurve());
}

void Kelto_AnimationBlend_Tween::SetDurations(f32 fTweenIn, f32 fTweenOut)
{
    m_fTweenInDuration = fTweenIn;
    m_fTweenOutDuration = fTweenOut;
    // The timer is worked back from the current weight, so that a new duration mid-fade does not
    // make the weight jump. In a plain linear tween at weight 0.25, changing the fade-in from 1 to
    // 2 seconds moves the timer from 0.25 to 0.5. Outside a fade the timer is left alone.
    if (IsTweeningIn(false))
        m_fTimer = Kelto_Interpolator::ApplyInverseCurve(m_fWeight, GetInCurve()) * fTweenIn;
    else if (IsTweeningOut(false))
        m_fTimer = Kelto_Interpolator::ApplyInverseCurve(1.0f - m_fWeight, GetOutCurve()) * fTweenOut;
}

void Kelto_AnimationBlend_Tween::EnterTweenedIn(Kelto_AnimationController* pxNext)
{
    if (!pxNext)
        return;
    // Pausing takes precedence: with BIT_PAUSE_ON_IN set, neither synchronisation nor
    // BIT_PLAY_ON_IN starts the animation.
    if (m_uStateWord & BIT_PAUSE_ON_IN)
        pxNext->HandleMessage(KAC_MESSAGE_PAUSE, nullptr);
    else if (IsSynchronised() || (m_uStateWord & BIT_PLAY_ON_IN))
        pxNext->HandleMessage(KAC_MESSAGE_PLAY, nullptr);
    // A fully faded-in animation hides its siblings, so the parent group is told that pxNext
    // overrides them, unless the controller asks for them to be kept.
    if (pxNext->KeepsOverriddenSiblings())
        return;
    Kelto_AnimationController_Group* pxParentGroup = FindParentGroup(*pxNext);
    KELTO_ASSERT(pxParentGroup, "No Parent Group!?!?!");
    if (pxParentGroup)
        pxParentGroup->HandleMessage(KAC_MESSAGE_OVERRIDDEN, pxNext);
}

// Runs the actions of entering uState and says whether the change may go ahead. Update stores the
// new state after this returns, so GetState() still gives the old one in here.
bool Kelto_AnimationBlend_Tween::OnStateEntry(u32 uState, Kelto_AnimationController*)
{
    Kelto_AnimationController* pxNext = GetNextController();
    switch (uState)
    {
    case STATE_OUT:
        if (pxNext)
            pxNext->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr);
        return true;
    case STATE_TWEEN_IN:
        // A plain tween holds its animation while it fades in.
        if (pxNext)
            pxNext->HandleMessage(KAC_MESSAGE_PAUSE, nullptr);
        return true;
    case STATE_IN:
        EnterTweenedIn(pxNext);
        return true;
    case STATE_TWEEN_OUT:
        return true;
    default:
        KELTO_ASSERT(false, "Unexpected state for tween.");
        return false;
    }
}

void Kelto_AnimationBlend_Tween::OnDetach()
{
    // Each kind's own tweened-in entry, so that a secondary layer swapped out mid-fade
    // overrides nothing, as it would not once faded in.
    if (IsTweeningIn(true) && GetPreviousController())
        OnStateEntry(STATE_IN, GetPreviousController());
}

void Kelto_AnimationBlend_Tween::Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious)
{
    f32 fRemaining = fTimeStep;
    // Each pass handles one state and takes its share of the step. With a 0.2 fade-in, the timer
    // at 0.1 and a step of 0.5, the first pass uses 0.1 and asks for STATE_IN, and the second
    // gives that state the other 0.4. A pending request is served even when no time is left, so a
    // zero step still enters a new state.
    for (u32 uPass = 0; uPass < MAX_TWEEN_PASSES && (fRemaining > 0.0f || (m_uStateWord & BIT_REQUEST)); ++uPass)
    {
        f32 fConsumed = 0.0f;
        if (m_uStateWord & BIT_REQUEST)
        {
            const u32 uRequested = (m_uStateWord >> 8) & 0xFFu;
            // A refused request is dropped, so that it cannot hold the loop.
            m_uStateWord &= ~(BIT_REQUEST | 0xFF00u);
            // The old request is cleared before the entry runs, so a new one filed during the
            // entry survives for the next pass. The timer restarts only when the entry accepts.
            if (OnStateEntry(uRequested, pxPrevious))
            {
                m_uStateWord = (m_uStateWord & ~0xFFu) | uRequested;
                m_fTimer = 0.0f;
            }
        }
        UpdatePlain(pxPrevious);
        Kelto_AnimationController* pxNext = GetNextController();
        // Read again on every pass, after this pass's messages have gone out. Without a next
        // controller the time counts as practically endless, so no fade-out starts by itself.
        const f32 fControllerRemaining = pxNext ? pxNext->GetRemainingTime() : 1.0e30f;
        switch (GetState())
        {
        case STATE_OUT:
            fConsumed = fRemaining;
            break;
        case STATE_TWEEN_IN:
        {
            KELTO_ASSERT(m_fTimer >= 0.0f, "timer went negative");
            const f32 t = m_fTimer + fRemaining;
            if (t < m_fTweenInDuration)
            {
                KELTO_ASSERT(m_fTweenInDuration > 0.0f, "invalid tween duration");
                if (m_fTweenInDuration > 0.0f)
                    SetWeightFromCurve(t / m_fTweenInDuration);
                fConsumed = fRemaining;
            }
            else
            {
                // RequestState leaves the current state in place until the next pass, so the full
                // weight is still set through the in curve. Only the time up to the end of the
                // fade is used. A zero fade-in lands here at once, without a division.
                SetWeightFromCurve(1.0f);
                fConsumed = m_fTweenInDuration - m_fTimer;
                RequestState(STATE_IN);
            }
            break;
        }
        case STATE_IN:
            if (!IsAnimated())
            {
                // A plain tween fades out after its animation has run out. With 0.04 left, a step
                // of 0.1 and a 0.3 fade-out, 0.04 is used here and the next pass spends 0.06
                // fading, which gives a linear weight of 0.8. With a zero fade-out it stays in.
                if (fRemaining > fControllerRemaining && m_fTweenOutDuration > 0.0f)
                {
                    fConsumed = fControllerRemaining;
                    RequestState(STATE_TWEEN_OUT);
                }
                else
                {
                    fConsumed = fRemaining;
                }
            }
            else if (fControllerRemaining < m_fTweenOutDuration)
            {
                fConsumed = fControllerRemaining < fRemaining ? fControllerRemaining : fRemaining;
                RequestState(STATE_TWEEN_OUT);
            }
            else
            {
                fConsumed = fRemaining;
            }
            break;
        case STATE_TWEEN_OUT:
            // With no fade-out time a plain tween drops to zero at once. The whole step is used
            // up, but the pending request keeps the loop going for the pass that enters STATE_OUT.
            if (!IsAnimated() && !(m_fTweenOutDuration > 0.0f))
            {
                SetWeightFromCurve(0.0f);
                RequestState(STATE_OUT);
                fConsumed = fRemaining;
            }
            else if (IsAnimated() ? fRemaining < m_fTweenOutDuration - m_fTimer
                                  : m_fTimer + fRemaining < m_fTweenOutDuration)
            {
                KELTO_ASSERT(!IsAnimated() || m_fTweenOutDuration > 0.0f, "invalid tween duration");
                if (m_fTweenOutDuration > 0.0f)
                    SetWeightFromCurve(1.0f - (m_fTimer + fRemaining) / m_fTweenOutDuration);
                fConsumed = fRemaining;
            }
            else
            {
                KELTO_ASSERT(!IsAnimated() || m_fTimer <= m_fTweenOutDuration, "invalid timer value");
                SetWeightFromCurve(0.0f);
                // Time beyond the end of the fade goes to STATE_OUT. With the timer at 0.25, a 0.3
                // fade-out and a step of 0.1, 0.05 is used here and 0.05 is left over.
                fConsumed = m_fTweenOutDuration - m_fTimer;
                RequestState(STATE_OUT);
            }
            break;
        default:
            KELTO_ASSERT(false, "Unexpected state for tween.");
            return;
        }
        // A controller that already ran out (negative remaining time) gives no time back.
        if (fConsumed < 0.0f)
            fConsumed = 0.0f;
        m_fTimer += fConsumed;
        fRemaining -= fConsumed;
    }
}

void Kelto_AnimationBlend_Tween::CopyTweenFrom(const Kelto_AnimationBlend_Tween& xOther)
{
    // A pending request is copied along with the state. The durations are not, so each Clone has
    // to pass them to the constructor.
    CopyBlendFrom(xOther);
    m_uStateWord = xOther.m_uStateWord;
    m_fTimer = xOther.m_fTimer;
}

Kelto_AnimationBlend* Kelto_AnimationBlend_Tween::Clone() const
{
    Kelto_AnimationBlend_Tween* pxClone =
        KELTO_NEW Kelto_AnimationBlend_Tween(m_fTweenInDuration, m_fTweenOutDuration, false);
    // The new tween holds the constructor's request to fade in; copying the state word replaces
    // it, so the clone carries on from the source's state and timer instead of starting over.
    if (pxClone)
        pxClone->CopyTweenFrom(*this);
    return pxClone;
}

void Kelto_AnimationBlend_Tween::DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight,
                                            const Kelto_AnimationController_Group* pxParent,
                                            const char* szLogFile) const
{
    const char* szKind = GetKindWord(pxParent);
    const double dWeight = static_cast<double>(GetEffectiveWeight());
    Kelto_StringBuffer<256> xLog;
    xLog.AppendFormat("> %s %s, Weight = %1.2f, State = %s", GetKindName(), szKind, dWeight, GetStateName(GetState()));
    Kelto_StringBuffer<512> xScreen;
    xScreen.AppendFormat("> %s %s, Weight = %1.2f, State = %s, Timer = %.2f, In = %.2f, Out = %.2f, In Curve = %s, "
                         "Out Curve = %s",
                         GetKindName(), szKind, dWeight, GetStateName(GetState()), static_cast<double>(m_fTimer),
                         static_cast<double>(m_fTweenInDuration), static_cast<double>(m_fTweenOutDuration),
                         GetCurveName(GetInCurve()), GetCurveName(GetOutCurve()));
    if (!szLogFile && szKind[0] == 'B')
        rfWeight = GetEffectiveWeight();
    PrintBlendLine(ruLine, uIndent, szLogFile, xLog.GetString(), xScreen.GetString());
}

Kelto_AnimationBlend_AnimatedTween::Kelto_AnimationBlend_AnimatedTween(f32 fTweenIn, bool bSynchronise)
    : Kelto_AnimationBlend_Tween(fTweenIn, bSynchronise)
{
}

Kelto_AnimationBlend_AnimatedTween::Kelto_AnimationBlend_AnimatedTween(f32 fTweenIn, f32 fTweenOut,
                                                                       bool bSynchronise)
    : Kelto_AnimationBlend_Tween(fTweenIn, fTweenOut, bSynchronise)
{
}

Kelto_AnimationBlend* Kelto_AnimationBlend_AnimatedTween::Clone() const
{
    Kelto_AnimationBlend_AnimatedTween* pxClone =
        KELTO_NEW Kelto_AnimationBlend_AnimatedTween(m_fTweenInDuration, m_fTweenOutDuration, false);
    if (pxClone)
        pxClone->CopyTweenFrom(*this);
    return pxClone;
}

bool Kelto_AnimationBlend_AnimatedTween::OnStateEntry(u32 uState, Kelto_AnimationController* pxController)
{
    // It plays its animation while it fades in; the other states enter as a plain tween's.
    if (uState == STATE_TWEEN_IN)
    {
        if (GetNextController())
            GetNextController()->HandleMessage(KAC_MESSAGE_PLAY, nullptr);
        return true;
    }
    return Kelto_AnimationBlend_Tween::OnStateEntry(uState, pxController);
}

Kelto_AnimationBlend_SecondaryTween::Kelto_AnimationBlend_SecondaryTween(f32 fWeightFactor, f32 fTweenIn,
                                                                         f32 fTweenOut)
    : Kelto_AnimationBlend_AnimatedTween(fTweenIn, fTweenOut, false), m_fWeightFactor(fWeightFactor)
{
}

Kelto_AnimationBlend* Kelto_AnimationBlend_SecondaryTween::Clone() const
{
    Kelto_AnimationBlend_SecondaryTween* pxClone =
        KELTO_NEW Kelto_AnimationBlend_SecondaryTween(m_fWeightFactor, m_fTweenInDuration, m_fTweenOutDuration);
    if (pxClone)
        pxClone->CopyTweenFrom(*this);
    return pxClone;
}

void Kelto_AnimationBlend_SecondaryTween::SetWeightFromCurve(f32 t)
{
    Kelto_AnimationBlend_Tween::SetWeightFromCurve(t);
    // The factor is the peak weight of the layer: with 0.5, halfway through a linear fade-in the
    // weight is 0.25, and it levels off at 0.5.
    m_fWeight *= m_fWeightFactor;
}

// Accepting STATE_IN without the inherited entry also leaves out its pause and play messages, so
// the animation started at fade-in simply runs on.
bool Kelto_AnimationBlend_SecondaryTween::OnStateEntry(u32 uState, Kelto_AnimationController* pxController)
{
    // A secondary layer never overrides its siblings.
    if (uState == STATE_IN)
        return true;
    return Kelto_AnimationBlend_AnimatedTween::OnStateEntry(uState, pxController);
}

Kelto_AnimationBlend_TweenOut::Kelto_AnimationBlend_TweenOut(f32 fTweenOut)
    : Kelto_AnimationBlend(1.0f), m_fTimer(0.0f), m_fDuration(fTweenOut), m_fStartWeight(-1.0f), m_uForce(0),
      m_uOutCurve(0)
{
}

void Kelto_AnimationBlend_TweenOut::Update(f32 fTimeStep, Kelto_AnimationController* pxPrevious)
{
    UpdatePlain(pxPrevious);
    Kelto_AnimationController* pxNext = GetNextController();
    if (!m_uForce && !(pxNext && pxNext->IsFinished()))
        return;
    // A negative start weight means that it has not been taken yet. It is taken when the fade
    // begins, not at construction, so a weight set in the meantime is what fades out.
    if (m_fStartWeight < 0.0f)
        m_fStartWeight = m_fWeight;
    // Must be worked out before the timer and weight change. Once the fade has ended the timer has
    // reached the duration and the weight is 0, so later updates find it false and send no second
    // message.
    const bool bWasRunning = m_fTimer < m_fDuration || m_fWeight > 0.0f;
    m_fTimer += fTimeStep;
    if (m_fTimer < m_fDuration)
    {
        // The curve runs over the elapsed share and scales the start weight: from 0.8, with 0.1 of
        // 0.4 elapsed on a linear curve, the weight is 0.6. The enclosing test also keeps a zero
        // duration from reaching the division.
        m_fWeight = (1.0f - Kelto_Interpolator::ApplyCurve(m_fTimer / m_fDuration, m_uOutCurve)) * m_fStartWeight;
        return;
    }
    m_fWeight = 0.0f;
    // The controller is told once, when the fade ends.
    if (bWasRunning && pxNext)
        pxNext->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr);
}

Kelto_AnimationBlend* Kelto_AnimationBlend_TweenOut::Clone() const
{
    Kelto_AnimationBlend_TweenOut* pxClone = KELTO_NEW Kelto_AnimationBlend_TweenOut(m_fDuration);
    if (!pxClone)
        return nullptr;
    const bool bSynchronise = IsSynchronised();
    pxClone->CopyBlendFrom(*this);
    pxClone->SetSynchronised(bSynchronise);
    pxClone->m_fTimer = m_fTimer;
    // A clone taken mid-fade needs the original start weight; otherwise it would take its already
    // lowered weight as the start and fade from there.
    pxClone->m_fStartWeight = m_fStartWeight;
    pxClone->m_uOutCurve = m_uOutCurve;
    return pxClone;
}

void Kelto_AnimationBlend_TweenOut::DebugPrint(u32& ruLine, u32 uIndent, f32& rfWeight,
                                               const Kelto_AnimationController_Group* pxParent,
                                               const char* szLogFile) const
{
    const char* szKind = GetKindWord(pxParent);
    const double dWeight = static_cast<double>(GetEffectiveWeight());
    Kelto_StringBuffer<256> xLog;
    xLog.AppendFormat("> Tween Out %s, Weight = %1.2f", szKind, dWeight);
    Kelto_StringBuffer<256> xScreen;
    xScreen.AppendFormat("> Tween Out %s, Weight = %1.2f, Timer = %.2f, Out = %.2f, Out Curve = %s", szKind, dWeight,
                         static_cast<double>(m_fTimer), static_cast<double>(m_fDuration),
                         Kelto_AnimationBlend_Tween::GetCurveName(m_uOutCurve));
    if (!szLogFile && szKind[0] == 'B')
        rfWeight = GetEffectiveWeight();
    PrintBlendLine(ruLine, uIndent, szLogFile, xLog.GetString(), xScreen.GetString());
}
