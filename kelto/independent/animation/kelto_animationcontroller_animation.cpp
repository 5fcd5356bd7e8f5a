/*
 * Plays one hierarchy animation as a leaf of the controller tree. Update carries out the requested
 * state, moves a parametric timer that runs from 0 to 1 over the clip, and derives the current and
 * previous sample times from it. ApplyBones and ApplyDeltas then read the clip at the sample time
 * and lay the result into the parent group's pose, while GetEventFlags and PlaySoundMarkers look
 * at the stretch between the two sample times. State changes are requests, and the next Update
 * puts them into effect. Messages from tweens and groups end in the same requests.
 */
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

// The remaining time of a looped animation that has no target to stop at.
const f32 NEVER = 1.0e30f;
const char* const STATE_NAMES[] = {"INVALID", "PAUSED", "PLAYING", "FINISHED"};

const char* StateName(u32 uState)
{
    // The check keeps a state value outside the table from reading past its end.
    return uState < 4 ? STATE_NAMES[uState] : "INVALID";
}

f32 ClampTo(f32 f, f32 fLow, f32 fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

bool IntervalsOverlap(f32 a0, f32 a1, f32 b0, f32 b1)
{
    // Both ends belong to an interval, so 0.2 to 0.4 and 0.4 to 0.6 overlap. The first two tests
    // find an end of a inside b; the last two are needed when a encloses b.
    return (a0 >= b0 && a0 <= b1) || (a1 >= b0 && a1 <= b1) || (b0 >= a0 && b0 <= a1) || (b1 >= a0 && b1 <= a1);
}

Kelto_Quat InverseRotation(const Kelto_Quat& q)
{
    // Negating the vector part gives the inverse for a unit quaternion, and for no other length.
    return Kelto_Quat(-q.x, -q.y, -q.z, q.w);
}

} // namespace

// The members get their defaults before Initialise runs, because it tests m_pxAnimation and
// changes single bits of m_uState. Its result isn't looked at here: an unknown hash ID leaves a
// controller with no animation, and the other methods check for that.
Kelto_AnimationController_Animation::Kelto_AnimationController_Animation(u32 uHashID, u32 uFlags, u32 uPriority,
                                                                         u32 uAnimHashID)
    : Kelto_AnimationController(uHashID, uFlags, uPriority),
      m_uAnimHashID(uAnimHashID),
      m_pxAnimation(nullptr),
      m_fDuration(0.0f),
      m_fRate(0.0f),
      m_fDelay(0.0f),
      m_fStartTime(0.0f),
      m_fEndTime(1.0f),
      m_fParametricTimer(0.0f),
      m_fTargetTimer(0.0f),
      m_fSampleTime(0.0f),
      m_fPreviousSampleTime(0.0f),
      m_fRemainingTime(0.0f),
      m_pxBoneRemap(nullptr),
      m_uState(PAUSED | STATE_SOUND_MARKERS)
{
    Initialise();
}

Kelto_AnimationController_Animation::~Kelto_AnimationController_Animation()
{
    // Runs before the base destructor, while the hash ID and owner can still be read. The base
    // destructor then deletes the later siblings.
    if (GetOwner())
        GetOwner()->GetControllerData().RemoveControllerAnimation(GetHashID(), this);
}

// Looks up the clip and puts the timers back to the start. A failed lookup returns before any
// timer is touched. Hash ID 0 stands for a controller meant to be empty: its rate of 0 keeps the
// timer still, and it loses the delta bit, so SetDelta has to come after this call.
bool Kelto_AnimationController_Animation::Initialise()
{
    if (m_pxAnimation)
        KELTO_ASSERT(false, "We already have an animation - this will be overridden by the one we're initialising.");
    if (m_uAnimHashID)
    {
        const Kelto_HierarchyAnim* pxAnimation = Kelto_Animation_System::FindHierarchyAnim(m_uAnimHashID);
        if (!pxAnimation)
        {
            KELTO_ASSERTF(false, "Failed to find animation with hash-ID %08X", m_uAnimHashID);
            return false;
        }
        SetHierarchyAnim(pxAnimation);
    }
    else
    {
        m_fDuration = 0.0f;
        m_fRate = 0.0f;
        m_uState &= ~STATE_DELTA;
    }
    m_fDelay = 0.0f;
    m_fStartTime = 0.0f;
    m_fEndTime = 1.0f;
    m_fParametricTimer = 0.0f;
    m_fTargetTimer = 0.0f;
    m_uState &= ~STATE_TARGET_ACTIVE;
    m_fRemainingTime = IsLooped() ? NEVER : m_fDuration;
    // Both sample times start equal, so nothing counts as passed before the first Update. Played
    // in reverse, sampling begins at the end of the clip.
    m_fSampleTime = m_fPreviousSampleTime = IsReversed() ? 1.0f : 0.0f;
    return true;
}

void Kelto_AnimationController_Animation::SetHierarchyAnim(const Kelto_HierarchyAnim* pxAnimation)
{
    m_pxAnimation = pxAnimation;
    // The delta bit follows the clip here, which is why SetDelta is refused once there is one.
    m_uState = pxAnimation && pxAnimation->IsDelta() ? (m_uState | STATE_DELTA) : (m_uState & ~STATE_DELTA);
    m_fDuration = pxAnimation ? pxAnimation->GetLength() : 0.0f;
    // Parametric units per second: a clip of 2 seconds has rate 0.5. A length of 0 gives rate 0
    // and avoids the division.
    m_fRate = m_fDuration > 0.0f ? 1.0f / m_fDuration : 0.0f;
    // One fresh cache entry for each track. Entries filled from the former clip must not be used
    // with the new one, and ApplyBones relies on the size when it chooses its fast path.
    m_axBoneCache.assign(pxAnimation ? (size_t)pxAnimation->GetBoneArraySize() : 0, Kelto_HierarchyAnim_BoneCache());
}

// Records a request and leaves the current state to the next Update. A requested state of 0 means
// none is pending; in that case the current state decides whether the change is allowed. True
// means accepted, which includes changes that are already in effect or overruled.
bool Kelto_AnimationController_Animation::ChangeState(u32 uState)
{
    const u32 uCurrent = GetCurrentState();
    const u32 uRequested = GetRequestedState();
    switch (uState)
    {
    case PAUSED:
        if (uRequested > FINISHED)
        {
            KELTO_ASSERTF(false, "Cannot change from new state (%d) to PAUSED.", (s32)uRequested);
            return false;
        }
        // A pending finish wins over a pause: the call reports success and the finish stays
        // requested.
        if (uRequested == FINISHED)
            return true;
        if (uRequested == 0)
        {
            if (uCurrent == PAUSED)
                return true;
            if (uCurrent != PLAYING)
            {
                KELTO_ASSERTF(false, "Incorrect state (%d) for animation instance to be paused from.", (s32)uCurrent);
                return false;
            }
        }
        SetRequestedState(PAUSED);
        return true;
    case PLAYING:
        if (uRequested > FINISHED)
        {
            KELTO_ASSERTF(false, "Cannot change from new state (%d) to PLAYING.", (s32)uRequested);
            return false;
        }
        if (uRequested == 0)
        {
            // Already playing with nothing pending, so no request is made. If a pause or a finish
            // is pending, control doesn't get here, and the play request below replaces it. A
            // finished controller may also be played again.
            if (uCurrent == PLAYING)
                return true;
            if (uCurrent == INVALID)
            {
                KELTO_ASSERTF(false, "Incorrect state (%d) for animation instance to be played from.", (s32)uCurrent);
                return false;
            }
        }
        SetRequestedState(PLAYING);
        return true;
    case FINISHED:
        if (uRequested > FINISHED)
        {
            KELTO_ASSERTF(false, "Cannot change from new state (%d) to FINISHED.", (s32)uRequested);
            return false;
        }
        // Accepted from every current state, and it replaces a pending play or pause.
        SetRequestedState(FINISHED);
        return true;
    default:
        KELTO_ASSERTF(false, "Unexpected state (%d) to change to.", (s32)uState);
        return false;
    }
}

void Kelto_AnimationController_Animation::SetSoundMarkersEnabled(bool bOn)
{
    m_uState = bOn ? (m_uState | STATE_SOUND_MARKERS) : (m_uState & ~STATE_SOUND_MARKERS);
}

// Turns the timer into the sample time and the remaining seconds. bKeepPrevious moves the old
// sample time to the previous one, which Update needs once per step; the setters pass false so
// that their jump isn't recorded as a step.
void Kelto_AnimationController_Animation::UpdateSampleTimes(bool bKeepPrevious)
{
    const bool bTarget = (m_uState & STATE_TARGET_ACTIVE) != 0;
    f32 b = ClampTo(m_fParametricTimer, m_fStartTime, m_fEndTime);
    // Sampling stops at the target even if the timer has gone past it.
    if (bTarget && m_fTargetTimer < b)
        b = m_fTargetTimer;
    if (bKeepPrevious)
        m_fPreviousSampleTime = m_fSampleTime;
    // The timer counts up in both directions; reversal is applied here. Timer 0.3 samples the clip
    // at 0.7.
    m_fSampleTime = IsReversed() ? 1.0f - b : b;
    if (bTarget)
    {
        f32 d;
        if (m_fStartTime == 0.0f && m_fEndTime == 1.0f)
            d = m_fTargetTimer - m_fSampleTime;
        else if (m_fEndTime > m_fTargetTimer)
            d = m_fTargetTimer - m_fSampleTime;
        else
        {
            // With a trimmed range, the whole part of the target counts laps and the fraction is
            // the place in the last lap. For range 0.2 to 0.8, sample time 0.5 and target 2.3,
            // that is 0.3 to finish this lap, 0.6 for one full lap and 0.1 into the last: 1.0 clip
            // lengths, which the duration turns into seconds.
            const f32 fRange = m_fEndTime - m_fStartTime;
            const s32 n = (s32)m_fTargetTimer;
            d = m_fEndTime - m_fSampleTime;
            if (n > 1)
                d += (f32)(n - 1) * fRange;
            d += ClampTo(m_fTargetTimer - (f32)n - m_fStartTime, 0.0f, fRange);
        }
        m_fRemainingTime = d * m_fDuration;
        if (m_fRemainingTime < 0.0f)
            m_fRemainingTime = 0.0f;
    }
    else
        m_fRemainingTime = IsLooped() ? NEVER : (m_fEndTime - b) * m_fDuration;
}

// Brings the timer back into its range and stops it at an active target. Returns false when the
// end was reached with neither looping nor a target to go on for. The wrap must come before the
// target test, because it takes the finished laps off both the timer and the target.
bool Kelto_AnimationController_Animation::WrapAndStopAtTarget(f32 fTargetBefore, bool& rbReachedTarget)
{
    rbReachedTarget = false;
    const bool bTarget = (m_uState & STATE_TARGET_ACTIVE) != 0;
    bool bRanOut = false;
    if (m_fParametricTimer >= m_fEndTime)
    {
        if (IsLooped() || bTarget)
        {
            const f32 fRange = m_fEndTime - m_fStartTime;
            if (fRange != 0.0f)
            {
                // The whole laps are removed in one go, so a long step can't leave the timer
                // beyond the end. With range 0 to 1, timer 2.3 and target 2.6 give n = 2 and
                // become 0.3 and 0.6.
                const s32 n = (s32)((m_fParametricTimer - m_fStartTime) / fRange);
                m_fParametricTimer = ClampTo(m_fParametricTimer - (f32)n * fRange, m_fStartTime, m_fEndTime);
                if (bTarget)
                    m_fTargetTimer -= (f32)n;
            }
            else
                m_fParametricTimer = bTarget ? m_fTargetTimer : m_fStartTime;
        }
        else
        {
            m_fParametricTimer = m_fEndTime;
            bRanOut = true;
        }
    }
    if (bTarget && m_fParametricTimer >= m_fTargetTimer)
    {
        // The wrap can leave the target below 0: with timer 1.1 and target 0.95, one lap gives 0.1
        // and -0.05, and adding 1 brings the target back to 0.95.
        f32 fPosition = std::fmod(m_fTargetTimer, 1.0f);
        if (fPosition < 0.0f)
            fPosition += 1.0f;
        // A target of 1.0 becomes 0 after the wrap, which would show the first frame of the clip.
        // Since it was above 0 before the step, it is taken as the end of the range and the
        // animation rests on its last frame.
        if (fTargetBefore > 0.0f && fPosition == 0.0f)
            fPosition = m_fEndTime;
        m_fParametricTimer = fPosition;
        m_fTargetTimer = fPosition;
        rbReachedTarget = true;
    }
    return !bRanOut;
}

// Applies the pending request, runs off the delay, moves the timer, and refreshes the sample
// times. The sample times are refreshed in the paused and finished states too: there they come out
// equal, so no instant marker is passed again.
void Kelto_AnimationController_Animation::Update(f32 fTimeStep, bool)
{
    const u32 uRequested = GetRequestedState();
    if (uRequested > FINISHED)
    {
        KELTO_ASSERT(false, "Unexpected state to use when updating animation instance.");
        SetRequestedState(0);
        return;
    }
    if (uRequested != 0)
    {
        // Clears the low 16 bits and writes the requested state as the current one; the bits above
        // keep their values.
        m_uState = (m_uState & ~0xFFFFu) | uRequested;
    }
    if (GetCurrentState() == PLAYING)
    {
        f32 dt = fTimeStep;
        if (m_fDelay > 0.0f)
        {
            // The part of the step that is left after the delay is played, not lost: a delay of
            // 0.1 and a step of 0.25 move the animation by 0.15 seconds.
            if (dt > m_fDelay)
            {
                dt -= m_fDelay;
                m_fDelay = 0.0f;
            }
            else
            {
                m_fDelay -= fTimeStep;
                dt = 0.0f;
            }
        }
        if (m_fDelay <= 0.0f)
        {
            const f32 fTargetBefore = m_fTargetTimer;
            m_fParametricTimer += dt * m_fRate;
            bool bReachedTarget = false;
            // Finishing is requested, so this step still counts as playing and its last stretch
            // can be reported. The state becomes FINISHED at the next Update.
            if (!WrapAndStopAtTarget(fTargetBefore, bReachedTarget) || bReachedTarget)
                SetRequestedState(FINISHED);
        }
    }
    UpdateSampleTimes(true);
    // The old bit is read before it is worked out anew, which puts one Update between finished and
    // ready for destruction. If step 10 reaches the end, step 11 makes the state FINISHED and step
    // 12 sets the ready bit.
    const bool bWasFinished = (m_uState & STATE_FINISHED_FOR_DESTRUCTION) != 0;
    m_uState = bWasFinished ? (m_uState | STATE_READY_FOR_DESTRUCTION) : (m_uState & ~STATE_READY_FOR_DESTRUCTION);
    const bool bFinishedNow = (GetFlags() & KAC_FLAG_DESTROY_WHEN_FINISHED) && GetCurrentState() == FINISHED;
    m_uState = bFinishedNow ? (m_uState | STATE_FINISHED_FOR_DESTRUCTION) : (m_uState & ~STATE_FINISHED_FOR_DESTRUCTION);
}

// Jumps to a place from 0 to 1; anything outside is reported and ignored. With bKeepPrevious
// false, both sample times become equal, so the events and instant sounds between the old and new
// place are not triggered. With true, the stretch from the earlier previous time counts as played.
void Kelto_AnimationController_Animation::SetParametricTime(f32 fTime, bool bKeepPrevious)
{
    if (fTime < 0.0f)
    {
        KELTO_ASSERTF(false, "Invalid time (%.6f) specified.", (double)fTime);
        return;
    }
    if (fTime > 1.0f)
    {
        KELTO_ASSERTF(false, "New time (%.6f) is beyond the end-time for this animation.", (double)fTime);
        return;
    }
    m_fParametricTimer = fTime;
    const f32 fPrevious = m_fPreviousSampleTime;
    UpdateSampleTimes(false);
    m_fPreviousSampleTime = bKeepPrevious ? fPrevious : m_fSampleTime;
}

void Kelto_AnimationController_Animation::SetTargetTimer(f32 fTime)
{
    if (fTime < m_fParametricTimer)
        KELTO_ASSERTF(false, "Target timer (%.6f) should be higher than the current timer (%.6f) for anim 0x%08x",
                      (double)fTime, (double)m_fParametricTimer, m_uAnimHashID);
    m_fTargetTimer = fTime;
    m_uState |= STATE_TARGET_ACTIVE;
}

// Start and end must stay in order after each call, so the order of calls matters when moving the
// range. From 0 to 0.4 up to 0.6 to 0.9, the end has to be set first, or the start of 0.6 is
// refused. The timer itself is not moved here.
void Kelto_AnimationController_Animation::SetStartTime(f32 fTime)
{
    if (fTime > m_fEndTime)
    {
        KELTO_ASSERT(false, "Start time is set beyond the end time.");
        return;
    }
    m_fStartTime = fTime;
}

void Kelto_AnimationController_Animation::SetEndTime(f32 fTime)
{
    // Moving the range down needs the opposite order: from 0.6 to 0.9 down to 0.1 to 0.4, set the
    // start first.
    if (fTime < m_fStartTime)
    {
        KELTO_ASSERT(false, "Start time is set beyond the end time.");
        return;
    }
    m_fEndTime = fTime;
}

void Kelto_AnimationController_Animation::SetDuration(f32 fSeconds)
{
    // Written as a negated comparison so that NaN is refused along with 0 and negative values. The
    // timer is parametric, so a new duration keeps the place in the clip and changes the pace from
    // there on.
    if (!(fSeconds > 0.0f) || !std::isfinite(fSeconds))
    {
        KELTO_ASSERT(false, "Invalid duration set for animation.");
        return;
    }
    m_fDuration = fSeconds;
    m_fRate = 1.0f / fSeconds;
}

void Kelto_AnimationController_Animation::SetSpeed(const Kelto_Hierarchy* pxSkin, f32 fSpeed)
{
    if (!m_pxAnimation)
    {
        KELTO_ASSERT(false, "Invalid m_pxAnimation pointer in Kelto_AnimationController_Animation");
        return;
    }
    if (fSpeed == 0.0f)
    {
        KELTO_ASSERT(false, "Invalid speed set for animation.");
        return;
    }
    // A clip without a natural speed has nothing to scale from and keeps its duration.
    if (m_pxAnimation->GetSpeed() == 0.0f)
        return;
    // A negative wanted or natural speed would give a negative duration and run the play
    // position backwards past the start: refused as SetDuration refuses it.
    const f32 fDuration = m_pxAnimation->GetSkinScale(pxSkin) * m_pxAnimation->GetLength() * m_pxAnimation->GetSpeed() / fSpeed;
    SetDuration(fDuration);
}

// A positive value makes Update wait. A negative one starts the animation that many seconds in:
// -0.5 at rate 0.5 is an offset of 0.25. With an active target the offset is added to the timer;
// otherwise the timer is set from it and its old place is dropped.
void Kelto_AnimationController_Animation::SetDelay(f32 fSeconds)
{
    if (fSeconds >= 0.0f)
    {
        m_fDelay = fSeconds;
        return;
    }
    const f32 fOffset = -fSeconds * m_fRate;
    if ((m_uState & STATE_TARGET_ACTIVE) && m_fEndTime != m_fStartTime)
    {
        const f32 fTargetBefore = m_fTargetTimer;
        m_fParametricTimer += fOffset;
        bool bReachedTarget = false;
        // The results are ignored here. If the offset reached the target, the timer rests on it,
        // and the next Update that plays finds it there and requests the finish.
        WrapAndStopAtTarget(fTargetBefore, bReachedTarget);
    }
    else if (IsLooped() && m_fEndTime != m_fStartTime)
        m_fParametricTimer = m_fStartTime + std::fmod(fOffset, m_fEndTime - m_fStartTime);
    else
        m_fParametricTimer = ClampTo(fOffset, m_fStartTime, m_fEndTime);
    m_fDelay = 0.0f;
    // The next Update takes this new sample time as its previous one, so the stretch that was
    // skipped is not reported by it.
    UpdateSampleTimes(false);
}

void Kelto_AnimationController_Animation::SetDelta()
{
    if (m_pxAnimation)
    {
        KELTO_ASSERT(false, "Animation cannot be set to a delta because its not empty.");
        return;
    }
    // Lets an empty controller take part as a delta layer: SampleBone then gives no sample where
    // it would otherwise give the rest pose.
    m_uState |= STATE_DELTA;
}

void Kelto_AnimationController_Animation::SetSkinRemap(const Kelto_Hierarchy* pxSkin)
{
    // The table maps the skin's bones to this clip's tracks, so it has to be fetched again when
    // either changes. Null means that skin and clip use the same bone numbers.
    m_pxBoneRemap = pxSkin && m_pxAnimation ? Kelto_Animation_System::GetBoneRemap(pxSkin, m_pxAnimation) : nullptr;
}

const Kelto_Hierarchy* Kelto_AnimationController_Animation::GetOwnerSkin() const
{
    return GetOwner() ? GetOwner()->GetSkin(0) : nullptr;
}

bool Kelto_AnimationController_Animation::GetRootPosition(Kelto_Vector_3& rxPosition) const
{
    // The root queries return false and leave the output alone when there is no owner or no clip.
    // The owner is needed because its skin 0 is passed along.
    if (!GetOwner() || !m_pxAnimation)
        return false;
    return m_pxAnimation->GetRootPosition(GetOwnerSkin(), m_fParametricTimer, &rxPosition, IsMirrored());
}

bool Kelto_AnimationController_Animation::GetRootTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation) const
{
    if (!GetOwner() || !m_pxAnimation)
        return false;
    return m_pxAnimation->GetRootTransform(GetOwnerSkin(), m_fParametricTimer, &rxPosition, &rxRotation, IsMirrored());
}

bool Kelto_AnimationController_Animation::GetRootVelocity(Kelto_Vector_3& rxVelocity) const
{
    if (!GetOwner() || !m_pxAnimation)
        return false;
    // The duration passed is the controller's own, which SetDuration or SetSpeed may have made
    // different from the length of the clip.
    return m_pxAnimation->GetRootVelocity(GetOwnerSkin(), ClampTo(m_fParametricTimer, 0.0f, 1.0f), m_fDuration,
                                          &rxVelocity, IsMirrored(), IsReversed());
}

bool Kelto_AnimationController_Animation::GetRootAngularVelocity(Kelto_Vector_3& rxAxis, f32& rfAngle) const
{
    if (!GetOwner() || !m_pxAnimation)
        return false;
    return m_pxAnimation->GetRootAngularVelocity(ClampTo(m_fParametricTimer, 0.0f, 1.0f), m_fDuration, &rxAxis, &rfAngle,
                                                 IsMirrored(), IsReversed());
}

bool Kelto_AnimationController_Animation::FindEventRangeStart(u32 uEventBits, f32& rfTime) const
{
    return m_pxAnimation && m_pxAnimation->FindEventRangeStart(uEventBits, rfTime);
}

bool Kelto_AnimationController_Animation::FindEventRangeEnd(u32 uEventBits, f32& rfTime) const
{
    return m_pxAnimation && m_pxAnimation->FindEventRangeEnd(uEventBits, rfTime);
}

// Collects the bits of the flag ranges touched since the previous sample time. It changes nothing,
// so repeated calls between two updates give the same answer.
u32 Kelto_AnimationController_Animation::GetEventFlags() const
{
    if (!m_pxAnimation)
        return 0;
    const bool bBackwards = IsReversed();
    // A range carries bit 2 for forward play and bit 4 for backward play; one with both set counts
    // in either direction.
    const u32 uDirection = bBackwards ? 4u : 2u;
    const f32 fCurrent = m_fSampleTime;
    const f32 fPrevious = m_fPreviousSampleTime;
    u32 uBits = 0;
    for (const Kelto_HierarchyAnim_FlagRange& r : m_pxAnimation->m_axFlagRanges)
    {
        if (!(r.m_uDirectionFlags & uDirection))
            continue;
        bool bCounts;
        // Without movement, a range counts while the sample time lies inside it. Ranges of no
        // length are left out, or a paused animation would trigger them on each call.
        if (fCurrent == fPrevious)
            bCounts = r.m_fStart <= fCurrent && fCurrent <= r.m_fEnd && r.m_fStart != r.m_fEnd;
        else
        {
            // An instant flag exactly at the current time is left for the next step, where the
            // same time is the previous one. A flag at 0.5 is skipped for 0.4 to 0.5 and counted
            // for 0.5 to 0.6; without this it would count twice. A finishing controller has no
            // further step, so it counts at once.
            if (r.m_fStart == r.m_fEnd && r.m_fStart == fCurrent && !IsFinishing())
                continue;
            if (!bBackwards)
                bCounts = fPrevious > fCurrent ? IntervalsOverlap(r.m_fStart, r.m_fEnd, fPrevious, m_fEndTime) ||
                                                     IntervalsOverlap(r.m_fStart, r.m_fEnd, m_fStartTime, fCurrent)
                                               : IntervalsOverlap(r.m_fStart, r.m_fEnd, fPrevious, fCurrent);
            else
                bCounts = fCurrent > fPrevious
                              ? IntervalsOverlap(r.m_fStart, r.m_fEnd, 1.0f - m_fEndTime, fPrevious) ||
                                    IntervalsOverlap(r.m_fStart, r.m_fEnd, fCurrent, 1.0f - m_fStartTime)
                              : IntervalsOverlap(r.m_fStart, r.m_fEnd, fCurrent, fPrevious);
        }
        if (bCounts)
            uBits |= (u32)r.m_iFlags;
    }
    return uBits;
}

// Triggers the instant markers passed in the last step and keeps the long ones going. It reads the
// sample times without changing them, so calling it twice for one Update would sound the instant
// markers twice.
void Kelto_AnimationController_Animation::PlaySoundMarkers()
{
    if (!m_pxAnimation || !(m_uState & STATE_SOUND_MARKERS) || !GetOwner())
        return;
    Kelto_Animation& rxOwner = *GetOwner();
    // Sounds start at bone 0 of skin 0; an animation without a posed bone 0 uses its position.
    // Found only once a marker sounds: asking for bone 0 poses the root, and most frames of most
    // animations sound nothing.
    Kelto_Vector_3 xPosition;
    bool bPositionFound = false;
    const auto BoneZero = [&]() -> const Kelto_Vector_3& {
        if (!bPositionFound)
        {
            xPosition = rxOwner.GetPosition();
            // The position is set again after a failed call, because xPosition was handed to that
            // call as its output.
            if (!rxOwner.GetBoneTransform(0, &xPosition, nullptr, true))
                xPosition = rxOwner.GetPosition();
            bPositionFound = true;
        }
        return xPosition;
    };
    const bool bBackwards = IsReversed();
    const u32 uDirection = bBackwards ? 4u : 2u;
    const f32 c = m_fSampleTime;
    const f32 p = m_fPreviousSampleTime;
    for (const Kelto_HierarchyAnim_SoundMarker& m : m_pxAnimation->m_axSoundMarkers)
    {
        if (!(m.m_uDirectionFlags & uDirection))
            continue;
        if (m.m_fStart == m.m_fEnd)
        {
            // No stretch was passed, so a paused or finished animation doesn't repeat a marker it
            // rests on.
            if (c == p)
                continue;
            const f32 a = m.m_fStart;
            bool bHit;
            if (!bBackwards)
                bHit = p > c ? (a >= p && a <= m_fEndTime) || (a >= m_fStartTime && a < c)
                             : (a >= p && a < c) || (a == c && c == m_fEndTime && !IsLooped());
            else
                bHit = c > p ? (a >= 1.0f - m_fEndTime && a <= p) || (a > c && a <= 1.0f - m_fStartTime)
                             : (a > c && a <= p) || (a == c && c == 1.0f - m_fEndTime && !IsLooped());
            if (!bHit)
                continue;
            // A marker that names a node sounds at that node.
            Kelto_Vector_3 xAt;
            if (m.m_uNodeHash == 0 || !rxOwner.GetBoneTransformByHash(m.m_uNodeHash, &xAt))
                xAt = BoneZero();
            rxOwner.PlaySoundMarker((u32)m.m_iSoundID, m_pxAnimation, xAt, m.m_uDirectionFlags);
        }
        else if (IsPlaying() && m.m_fStart <= c && c <= m.m_fEnd)
        {
            rxOwner.ContinueLoopingSoundMarker((u32)m.m_iSoundID, m_pxAnimation, m.m_uDirectionFlags);
        }
    }
}

bool Kelto_AnimationController_Animation::IsPlayingAnimation(u32 uAnimHashID) const
{
    return IsPlaying() && m_pxAnimation && m_pxAnimation->GetHashID() == uAnimHashID;
}

bool Kelto_AnimationController_Animation::GetBounds(const Kelto_Hierarchy& xSkin, const Kelto_Hierarchy_Tween& xPose,
                                                    Kelto_Bounding_Box& rxBox) const
{
    // A box stored with the clip takes precedence and the pose isn't read. Both paths return true.
    if (m_pxAnimation && m_pxAnimation->m_bHasBoundingBox)
    {
        rxBox = m_pxAnimation->m_xBoundingBox;
        return true;
    }
    // The skin's box turned and moved by bone 0 of the pose.
    const Kelto_Hierarchy_Tween_Bone& xRoot = xPose.GetBone(0);
    Kelto_Matrix_3x3 xRotation;
    xRoot.m_xRotation.ToMatrix(xRotation);
    rxBox.Transform(xSkin.GetBoundingBox(), xRotation, false);
    rxBox += xRoot.m_xPosition;
    return true;
}

u32 Kelto_AnimationController_Animation::EncloseBounds(Kelto_Bounding_Box& rxBox)
{
    // Returns 0 to say that nothing was added to the box. A delta clip holds offsets from another
    // pose, so its box says nothing of where the figure is.
    if (!m_pxAnimation || IsDelta() || !m_pxAnimation->m_bHasBoundingBox)
        return 0;
    rxBox.Enclose(m_pxAnimation->m_xBoundingBox);
    return 1;
}

// Three bone numbers are in play. uBone is the bone to fill, iSkinBone its mirror partner, and
// iAnimBone the track for that partner. If bone 5 is mirrored by 8 and the remap gives 3 for 8,
// track 3 is sampled with the rest pose of 8 and the result is mirrored onto 5. False means that
// the clip has nothing for the bone.
bool Kelto_AnimationController_Animation::SampleBone(const Kelto_Hierarchy& xSkin, u32 uBone,
                                                     Kelto_Hierarchy_Tween_Bone& rxEntry)
{
    const s32 iSkinBone = IsMirrored() ? xSkin.GetMirrorBone((s32)uBone) : (s32)uBone;
    s32 iAnimBone = iSkinBone;
    // A bone beyond the table counts as having no track, which is what -1 means from here on.
    if (m_pxBoneRemap)
        iAnimBone = iSkinBone >= 0 && (u32)iSkinBone < m_pxBoneRemap->GetSize() ? (*m_pxBoneRemap)[(u32)iSkinBone] : -1;
    const Kelto_Hierarchy_Skeleton& xSkeleton = xSkin.GetSkeleton();
    // Checked before the rest pose is read, since the mirror partner may be negative or outside
    // the skeleton.
    if (iSkinBone < 0 || (size_t)iSkinBone >= xSkeleton.m_axRestPose.size())
        return false;
    const Kelto_Hierarchy_RestPose& xRest = xSkeleton.m_axRestPose[(size_t)iSkinBone];
    const Kelto_Vector_3 xRestPosition(xRest.m_afPosition[0], xRest.m_afPosition[1], xRest.m_afPosition[2]);
    const Kelto_Quat xRestRotation(xRest.m_afRotation[0], xRest.m_afRotation[1], xRest.m_afRotation[2],
                                   xRest.m_afRotation[3]);
    if (!m_pxAnimation || iAnimBone < 0)
    {
        // A bone without a track takes the rest pose in a normal layer. A delta layer has no
        // offset to give, and the rest pose taken as an offset would distort the bone.
        if (IsDelta())
            return false;
        rxEntry.m_xPosition = xRestPosition;
        rxEntry.m_xRotation = xRestRotation;
        if (IsMirrored() && iAnimBone >= 0)
            xSkin.MirrorBoneTransform((s32)uBone, false, rxEntry.m_xRotation, rxEntry.m_xPosition);
        return true;
    }
    // A track without keys gives no sample, so ApplyBones can leave the bone as earlier
    // controllers set it. This differs from the case above, where a normal layer falls back on the
    // rest pose.
    if (iAnimBone >= m_pxAnimation->GetBoneArraySize() || m_pxAnimation->GetNumberOfKeyFrames(iAnimBone) == 0)
        return false;
    Kelto_HierarchyAnim_BoneCache* pxCache =
        (size_t)iAnimBone < m_axBoneCache.size() ? &m_axBoneCache[(size_t)iAnimBone] : nullptr;
    if (!pxCache && m_fSampleTime == 0.0f)
    {
        m_pxAnimation->GetKeyFrame(iAnimBone, 0, rxEntry.m_xRotation);
        rxEntry.m_xPosition = m_pxAnimation->GetBoneOffset(iAnimBone, 0);
    }
    else if (!m_pxAnimation->SampleBone(iAnimBone, m_fSampleTime, &rxEntry.m_xPosition, &rxEntry.m_xRotation, pxCache))
        return false;
    FinishSample(xSkin, uBone, iAnimBone, xRest, rxEntry);
    return true;
}

// Fits a raw sample to the skin. The order matters: the length is scaled first while the position
// is still the clip's own, then the rest pose is added, and mirroring comes last because the rest
// pose used is that of the source side.
inline void Kelto_AnimationController_Animation::FinishSample(const Kelto_Hierarchy& xSkin, u32 uBone, s32 iAnimBone,
                                                       const Kelto_Hierarchy_RestPose& xRest,
                                                       Kelto_Hierarchy_Tween_Bone& rxEntry) const
{
    const Kelto_Vector_3 xRestPosition(xRest.m_afPosition[0], xRest.m_afPosition[1], xRest.m_afPosition[2]);
    const Kelto_Quat xRestRotation(xRest.m_afRotation[0], xRest.m_afRotation[1], xRest.m_afRotation[2],
                                   xRest.m_afRotation[3]);
    const std::vector<f32>& afLengths = m_pxAnimation->m_afBoneLengths;
    // Scales the offset to the length of the bone in this skin: a rest length of 0.3 against 0.25
    // in the clip gives a factor of 1.2. Lengths of 0.01 or less are left as they are, which keeps
    // the division away from zero.
    if ((size_t)iAnimBone < afLengths.size() && afLengths[(size_t)iAnimBone] > 0.01f)
        rxEntry.m_xPosition = rxEntry.m_xPosition * (xRestPosition.Magnitude() / afLengths[(size_t)iAnimBone]);
    if (m_pxAnimation->m_uFlags & Kelto_HierarchyAnim::FLAG_ADD_REST_POSITIONS)
    {
        if (m_pxAnimation->m_uFlags & Kelto_HierarchyAnim::FLAG_COMPOSE_REST_ROTATIONS)
        {
            rxEntry.m_xRotation = xRestRotation * rxEntry.m_xRotation;
            // The offset is turned by the rest rotation before the rest position is added; done
            // afterwards, the rest position would be turned as well.
            rxEntry.m_xPosition = xRestRotation.RotateVector(rxEntry.m_xPosition);
        }
        rxEntry.m_xPosition = rxEntry.m_xPosition + xRestPosition;
    }
    if (IsMirrored())
        xSkin.MirrorBoneTransform((s32)uBone, m_pxAnimation->IsDelta(), rxEntry.m_xRotation, rxEntry.m_xPosition);
}

bool Kelto_AnimationController_Animation::CanSampleInOnePass(const Kelto_Hierarchy& xSkin, u32 uFirstBone,
                                                             u32 uLastBone) const
{
    // Skin bone, track and cache are one index, and each exists for every bone of the range.
    if (!m_pxAnimation || IsMirrored() || m_pxBoneRemap || uFirstBone > uLastBone)
        return false;
    // uLastBone is included in the range, so the number of entries needed is one more.
    const size_t uEnd = (size_t)uLastBone + 1;
    return uEnd <= xSkin.GetSkeleton().m_axRestPose.size() && uEnd <= (size_t)m_pxAnimation->GetBoneArraySize() &&
           uEnd <= m_pxAnimation->m_axTracks.size() && uEnd <= m_axBoneCache.size();
}

// Lays the clip's bones uFirstBone to uLastBone over the pose of the parent group. Returns 0 when
// there is no pose or the skin has no bones. In the other cases it returns 1, even if no bone in
// the range was sampled.
u32 Kelto_AnimationController_Animation::ApplyBones(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone, u32,
                                                    f32 fWeight, bool bAdditive,
                                                    Kelto_AnimationController_Group* pxParentGroup)
{
    Kelto_Hierarchy_Tween* pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
    if (!pxPose || xSkin.GetNumberOfBones() <= 0)
        return 0;
    u32 uLast = uLastBone;
    if (uLast > (u32)xSkin.GetNumberOfBones() - 1)
        uLast = (u32)xSkin.GetNumberOfBones() - 1;
    // Track numbers bound the range only when they equal skin bone numbers; with a remap, a high
    // bone may use a low track. For a request up to bone 60, a skin of 50 bones and a clip of 40,
    // the last bone becomes 39.
    if (!m_pxBoneRemap && m_pxAnimation && m_pxAnimation->m_iNumberOfBones > 0 &&
        uLast > (u32)m_pxAnimation->m_iNumberOfBones - 1)
        uLast = (u32)m_pxAnimation->m_iNumberOfBones - 1;
    // Has to come before the subtraction below, which would wrap to a huge number for a pose with
    // no bones.
    if (pxPose->GetNumberOfBones() == 0)
        return 1;
    if (uLast > pxPose->GetNumberOfBones() - 1)
        uLast = pxPose->GetNumberOfBones() - 1;
    const bool bDelta = IsDelta();
    auto Lay = [&](u32 uBone, Kelto_Hierarchy_Tween_Bone& xEntry, bool bSampled) {
        if (!bSampled)
        {
            // A missing sample normally leaves the bone untouched. If the pose so far holds just
            // deltas there and this delta layer is to be blended, a zero offset is blended in its
            // place, so that the earlier deltas fade by the weight here as they do on sampled
            // bones.
            if (!(bDelta && bAdditive && pxPose->IsBoneWritten(uBone) && pxPose->IsBoneDeltaOnly(uBone)))
                return;
            xEntry.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
            xEntry.m_xRotation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        }
        // A normal layer is blended. A delta is blended only over a bone that has deltas alone,
        // and only with bAdditive set; in the other cases it is added on top of the pose.
        const bool bBlend = !bDelta || (pxPose->IsBoneDeltaOnly(uBone) && bAdditive);
        // The root bone can take its position or its rotation at full weight while the rest of the
        // body is still fading in. When this makes the two weights differ, they are blended by
        // separate calls.
        const f32 fPositionWeight = uBone == 0 && (GetFlags() & KACA_FLAG_ROOT_POSITION_FULL_WEIGHT) ? 1.0f : fWeight;
        const f32 fRotationWeight = uBone == 0 && (GetFlags() & KACA_FLAG_ROOT_ROTATION_FULL_WEIGHT) ? 1.0f : fWeight;
        if (bBlend && fPositionWeight == fRotationWeight)
            pxPose->BlendBone(uBone, xEntry, bDelta, fRotationWeight);
        else if (bBlend)
        {
            pxPose->BlendBonePosition(uBone, xEntry.m_xPosition, bDelta, fPositionWeight);
            pxPose->BlendBoneRotation(uBone, xEntry.m_xRotation, bDelta, fRotationWeight);
        }
        else
        {
            pxPose->AddBonePosition(uBone, xEntry.m_xPosition, fPositionWeight);
            pxPose->AddBoneRotation(uBone, xEntry.m_xRotation, fRotationWeight);
        }
    };
    if (CanSampleInOnePass(xSkin, uFirstBone, uLast))
    {
        // Every track of a block sampled in one pass, then laid bone by bone.
        const u32 uBLOCK = 32;
        // Fixed arrays on the stack, so that sampling allocates no memory. A range of bones 0 to
        // 39 takes one block of 32 and one of 8.
        Kelto_Vector_3 axPositions[uBLOCK];
        Kelto_Quat axRotations[uBLOCK];
        bool abWritten[uBLOCK];
        const std::vector<Kelto_Hierarchy_RestPose>& axRest = xSkin.GetSkeleton().m_axRestPose;
        // Unmirrored: a sample is changed only by bone lengths or rest positions.
        const bool bFinish = !m_pxAnimation->m_afBoneLengths.empty() ||
                             (m_pxAnimation->m_uFlags & Kelto_HierarchyAnim::FLAG_ADD_REST_POSITIONS) != 0;
        const bool bReplace = !bDelta && fWeight >= 1.0f;
        for (u32 uBlock = uFirstBone; uBlock <= uLast; uBlock += uBLOCK)
        {
            const u32 uCount = std::min(uBLOCK, uLast - uBlock + 1);
            // One cache entry is used for each bone of the block; CanSampleInOnePass has made sure
            // that they all exist.
            m_pxAnimation->SampleBones((s32)uBlock, uCount, m_fSampleTime, axPositions, axRotations, abWritten,
                                       &m_axBoneCache[uBlock]);
            for (u32 u = 0; u < uCount; ++u)
            {
                const u32 uBone = uBlock + u;
                if (bReplace)
                {
                    // A full-weight blend of a whole bone: the sample is the bone's entry.
                    if (!abWritten[u])
                        continue;
                    Kelto_Hierarchy_Tween_Bone& rxBone = pxPose->GetBone(uBone);
                    rxBone.m_xPosition = axPositions[u];
                    rxBone.m_xRotation = axRotations[u];
                    if (bFinish)
                        FinishSample(xSkin, uBone, (s32)uBone, axRest[uBone], rxBone);
                    // The bone was written directly and not through a blend call, so the pose has
                    // to be told. Lay asks IsBoneWritten and IsBoneDeltaOnly when a later layer
                    // comes to this bone.
                    pxPose->MarkBoneWritten(uBone, false);
                    continue;
                }
                Kelto_Hierarchy_Tween_Bone xEntry;
                if (abWritten[u])
                {
                    xEntry.m_xPosition = axPositions[u];
                    xEntry.m_xRotation = axRotations[u];
                    if (bFinish)
                        FinishSample(xSkin, uBone, (s32)uBone, axRest[uBone], xEntry);
                }
                Lay(uBone, xEntry, abWritten[u]);
            }
            if (uLast - uBlock < uBLOCK)
                break;
        }
        return 1;
    }
    // The general path, taken for mirrored or remapped clips, for a controller without a clip, and
    // for a range that not all the tables cover. A first bone beyond uLast means no passes.
    for (u32 uBone = uFirstBone; uBone <= uLast; ++uBone)
    {
        Kelto_Hierarchy_Tween_Bone xEntry;
        Lay(uBone, xEntry, SampleBone(xSkin, uBone, xEntry));
    }
    return 1;
}

// A looped sample time of 1.0 becomes 0.0, the same point of the cycle. Without looping it is
// clamped, so 1.0 stays the last frame.
f32 Kelto_AnimationController_Animation::WrappedSampleTime() const
{
    if (IsLooped())
    {
        f32 f = std::fmod(m_fSampleTime, 1.0f);
        return f < 0.0f ? f + 1.0f : f;
    }
    return ClampTo(m_fSampleTime, 0.0f, 1.0f);
}

// Lays the root motion over the pose in up to three separate parts: velocity, angular velocity and
// transform, each chosen by a flag. As with bones, a part is either blended or added. If the clip
// can't supply a part, a blending layer fades what earlier controllers gave, and an adding layer
// leaves it alone. Returns 1 on each path.
u32 Kelto_AnimationController_Animation::ApplyDeltas(const Kelto_Hierarchy& xSkin, f32 fWeight, bool bAdditive,
                                                     bool bSpherical, Kelto_AnimationController_Group* pxParentGroup)
{
    Kelto_Hierarchy_Tween* pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
    if (!m_pxAnimation || !pxPose)
        return 1;
    const bool bDelta = IsDelta();
    // The same rule as in ApplyBones, with bone 0 standing for the root. The bone count is tested
    // first so that a pose without bones isn't asked about bone 0.
    const bool bBlend = !bDelta || (pxPose->GetNumberOfBones() > 0 && pxPose->IsBoneDeltaOnly(0) && bAdditive);
    const u32 uFlags = GetFlags();
    const bool bMirror = IsMirrored();
    const bool bReverse = IsReversed();
    const f32 fBlendTime = WrappedSampleTime();
    const f32 fTime = m_fSampleTime;
    auto TurnIntoRootSpace = [&](f32 fAt) {
        if (!(uFlags & KACA_FLAG_ROOT_VELOCITY_IN_ROOT_SPACE))
            return;
        Kelto_Vector_3 xUnused;
        Kelto_Quat xRoot(0.0f, 0.0f, 0.0f, 1.0f);
        if (!m_pxAnimation->GetRootTransform(&xSkin, fAt, &xUnused, &xRoot, bMirror))
            return;
        Kelto_Quat xInverse = InverseRotation(xRoot);
        if (!(uFlags & KACA_FLAG_ROOT_TRANSFORM_FULL_WEIGHT))
        {
            Kelto_Quat xScaled;
            // The turn follows the layer's weight: with the root turned by 90 degrees and a weight
            // of 0.5, the delta is turned back by 45. With the full-weight flag, the whole inverse
            // is used.
            xScaled.Slerp(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), xInverse, fWeight);
            xInverse = xScaled;
        }
        // Turns the delta position held by the pose at this moment, so it has to follow the blend
        // or add of this layer's velocity.
        pxPose->RotateDeltaPosition(xInverse);
    };
    if (uFlags & KACA_FLAG_ROOT_VELOCITY)
    {
        // Each of the three parts has its own full-weight flag, so the root motion can be taken
        // whole while the bones are still blending.
        const f32 w = (uFlags & KACA_FLAG_ROOT_VELOCITY_FULL_WEIGHT) ? 1.0f : fWeight;
        Kelto_Vector_3 v;
        if (bBlend)
        {
            if (m_fDuration != 0.0f && m_pxAnimation->GetRootVelocity(&xSkin, fBlendTime, m_fDuration, &v, bMirror, bReverse))
            {
                pxPose->BlendDeltaPosition(v, bDelta, w, bSpherical);
                TurnIntoRootSpace(fBlendTime);
            }
            else
                pxPose->FadeDeltaPosition(w);
        }
        else if (m_pxAnimation->GetRootVelocity(&xSkin, ClampTo(fTime, 0.0f, 1.0f), m_fDuration, &v, bMirror, bReverse))
        {
            pxPose->AddDeltaPosition(v, w);
            TurnIntoRootSpace(fTime);
        }
    }
    if (uFlags & KACA_FLAG_ROOT_ANGULAR_VELOCITY)
    {
        const f32 w = (uFlags & KACA_FLAG_ROOT_ANGULAR_VELOCITY_FULL_WEIGHT) ? 1.0f : fWeight;
        Kelto_Vector_3 xAxis;
        f32 fAngle = 0.0f;
        if (bBlend)
        {
            if (m_fDuration != 0.0f &&
                m_pxAnimation->GetRootAngularVelocity(fBlendTime, m_fDuration, &xAxis, &fAngle, bMirror, bReverse))
                pxPose->BlendDeltaRotation(xAxis, fAngle, bDelta, w);
            else
                pxPose->FadeDeltaRotation(w);
        }
        else if (m_pxAnimation->GetRootAngularVelocity(ClampTo(fTime, 0.0f, 1.0f), m_fDuration, &xAxis, &fAngle, bMirror,
                                                       bReverse))
            pxPose->AddDeltaRotation(xAxis, fAngle, w);
    }
    if (uFlags & KACA_FLAG_ROOT_TRANSFORM)
    {
        const f32 w = (uFlags & KACA_FLAG_ROOT_TRANSFORM_FULL_WEIGHT) ? 1.0f : fWeight;
        Kelto_Vector_3 p;
        Kelto_Quat q;
        const bool bGot = m_pxAnimation->GetRootTransform(&xSkin, fTime, &p, &q, bMirror);
        if (bBlend)
        {
            if (bGot)
                pxPose->BlendDeltaTransform(p, q, bDelta, w);
            else
                pxPose->FadeDeltaTransform(w);
        }
        else if (bGot)
            pxPose->AddDeltaTransform(p, q, w);
    }
    return 1;
}

// Returns whether the message was taken, not whether it changed anything: playing an animation
// that already plays returns true. The state checks before each request avoid repeated requests.
bool Kelto_AnimationController_Animation::HandleMessage(u32 uMessage, void* pParameter)
{
    switch (uMessage)
    {
    case KAC_MESSAGE_PLAY:
        if (!IsPlaying())
            Play();
        return true;
    case KAC_MESSAGE_PAUSE:
        if (IsPlaying())
            Pause();
        return true;
    case KAC_MESSAGE_FINISH:
        if (!IsFinished())
            Finish();
        return true;
    case KAC_MESSAGE_FINISH_WHEN_FLAGGED:
    case KAC_MESSAGE_OVERRIDDEN:
    {
        bool bFinish = false;
        const bool bTaken = TakeOverrideMessage(uMessage, bFinish);
        if (bFinish && !IsFinished())
            Finish();
        return bTaken;
    }
    case KAC_MESSAGE_SYNCHRONISE:
    {
        // A follower that is ending is left alone, since a jump in time or a play request would
        // bring it back.
        if (IsFinished() || IsFinishing())
            return true;
        // The parameter points to the hash ID of the leader. A null parameter, an unknown ID or a
        // controller of another kind all lead to no leader.
        Kelto_AnimationController* pxOther =
            GetOwner() && pParameter ? GetOwner()->GetControllerAnimation(*static_cast<const u32*>(pParameter)) : nullptr;
        const Kelto_AnimationController_Animation* pxLeader = dynamic_cast<Kelto_AnimationController_Animation*>(pxOther);
        if (pxLeader)
        {
            // The follower takes over the leader's time and is paused, so that its own Update
            // doesn't move it a second time. The previous sample time is kept, so events between
            // the two are still found.
            SetParametricTime(pxLeader->GetParametricTimer(), true);
            if (IsPlaying())
                Pause();
        }
        else if (IsPaused())
            Play();
        return true;
    }
    default:
        return false;
    }
}

Kelto_AnimationController* Kelto_AnimationController_Animation::CloneInto(Kelto_Animation& rxAnimation) const
{
    // The parent is looked up by hash ID in the target animation, so the groups have to be cloned
    // before their children. The blend cloned is the one before this controller; the one after it
    // belongs to the clone of the next sibling.
    Kelto_AnimationController_Group* pxParent = rxAnimation.GetControllerGroup(GetParentHashID());
    Kelto_AnimationController* pxNew = rxAnimation.CreateControllerAnimation(
        GetHashID(), GetFlags(), GetPriority(), m_uAnimHashID, GetTween() ? GetTween()->Clone() : nullptr, pxParent);
    Kelto_AnimationController_Animation* pxCopy = dynamic_cast<Kelto_AnimationController_Animation*>(pxNew);
    if (!pxCopy)
        return pxNew;
    pxCopy->SetName(GetName());
    // Creating the copy has set it to the start of the clip, so the timing is written over that.
    // m_uState brings along a pending request, an active target and the delta bit. The bone cache
    // isn't copied and fills up afresh.
    pxCopy->m_fDuration = m_fDuration;
    pxCopy->m_fRate = m_fRate;
    pxCopy->m_fDelay = m_fDelay;
    pxCopy->m_fStartTime = m_fStartTime;
    pxCopy->m_fEndTime = m_fEndTime;
    pxCopy->m_fParametricTimer = m_fParametricTimer;
    pxCopy->m_fTargetTimer = m_fTargetTimer;
    pxCopy->m_fSampleTime = m_fSampleTime;
    pxCopy->m_fPreviousSampleTime = m_fPreviousSampleTime;
    pxCopy->m_fRemainingTime = m_fRemainingTime;
    pxCopy->m_uState = m_uState;
    return pxCopy;
}

void Kelto_AnimationController_Animation::DebugPrint(u32& ruLine, u32& ruIndent, f32&,
                                                     const Kelto_AnimationController_Group*, const char* szLogFile) const
{
    const char* szDelta = IsDelta() ? "true" : "false";
    const char* szAnimName = m_pxAnimation ? m_pxAnimation->GetName().GetString() : "*No Animation*";
    Kelto_StringBuffer<512> xFull;
    Kelto_StringBuffer<512> xShort;
    if (GetName())
        xFull.AppendFormat("Pri = %d, Flags = %08X, Delta = %s, Anim = 0x%08x: \"%s\", Current State = %s, Next State = %s",
                           (int)GetPriority(), GetFlags(), szDelta, GetHashID(), GetName(), StateName(GetCurrentState()),
                           StateName(GetRequestedState()));
    else
        xFull.AppendFormat("Anim-Controller: Pri = %d, Flags = %08X, Delta = %s, Anim = 0x%08x, Current State = %s, Next State = %s",
                           (int)GetPriority(), GetFlags(), szDelta, GetHashID(), StateName(GetCurrentState()),
                           StateName(GetRequestedState()));
    xShort.AppendFormat("Anim: \"%s\": PTime %1.2f", szAnimName, (double)m_fParametricTimer);
    PrintLine(ruLine, ruIndent, 0xff20d041u, szLogFile, xFull.GetString(), xShort.GetString());
    Kelto_StringBuffer<1024> xSecond;
    xSecond.AppendFormat("  Anim: 0x%08x \"%s\": PTime %1.2f", m_uAnimHashID, szAnimName, (double)m_fParametricTimer);
    if (m_pxAnimation)
    {
        xSecond.AppendFormat("%s", ", Bones: ");
        const s32 iTracks = m_pxAnimation->GetBoneArraySize();
        // Lists the tracks that have keys, with neighbours joined into runs: keys in tracks 0, 1,
        // 2 and 5 print as "0-2 5". Setting i to j + 1 goes on after the run.
        for (s32 i = 0; i < iTracks;)
        {
            if (m_pxAnimation->GetNumberOfKeyFrames(i) == 0)
            {
                ++i;
                continue;
            }
            s32 j = i;
            while (j + 1 < iTracks && m_pxAnimation->GetNumberOfKeyFrames(j + 1) != 0)
                ++j;
            if (j == i)
                xSecond.AppendFormat("%d ", i);
            else
                xSecond.AppendFormat("%d-%d ", i, j);
            i = j + 1;
        }
    }
    // The second line, with the clip's own hash ID and its tracks, is written just to a log file;
    // on screen, one line per controller is kept.
    if (szLogFile)
        PrintLine(ruLine, ruIndent, 0xff60de04u, szLogFile, xSecond.GetString(), xSecond.GetString());
}
