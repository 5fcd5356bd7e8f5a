/*
 * Plays a keyframed sequence for a menu object and hands out its current value. A typed getter
 * calls GetCurrentFrames, which calls Evaluate to turn time, or a driving console variable, into
 * an eased position, then finds the frames around that position and blends them. Getters can be
 * called repeatedly in a frame because Evaluate moves the clock only for a frame number it has not
 * seen. FireEvent changes the playing state and time from the sequence's triggers and passes
 * sounds, music and dialogue to replaceable hooks. Copied animators point at the same sequence but
 * keep their own time, delay and flags.
 */
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"

#include <cmath>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"

namespace
{
typedef Kelto_GUIMenu_Animator_Sequence Sequence;

// Sequence names are chunk strings shorter than this.
const u32 ANIMATOR_NAME_BUFFER = 128;
// The speaker of a dialogue line no entity says.
const u32 NO_SPEAKER = 999;

Kelto_GUIMenu_AnimatorHooks s_xEngineHooks;
// Never null, as Install swaps null for the engine's hooks. Installed hooks are not owned here and
// must outlive their use.
Kelto_GUIMenu_AnimatorHooks* s_pxHooks = &s_xEngineHooks;

f32 Clamp(f32 f, f32 fLow, f32 fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

// The position 0..1 a driving variable's value stands for; 0 for a range without width.
bool DrivenPosition(Kelto_GUIMenu_ConsoleVar& rxVar, f32& rfPosition)
{
    // False means that nothing drives the sequence, either because no variable is named or because
    // it is not found; the position is then left untouched and callers keep to time.
    if (rxVar.GetHash() == 0)
        return false;
    const Kelto_GUIMenu_ConsoleVar::Var* pxVar = rxVar.FindConsoleVar();
    if (!pxVar)
        return false;
    f32 fValue = 0.0f;
    rxVar.GetFloat(fValue);
    // With limits 10 and 30 a value of 15 gives 0.25. The result is not clamped, so a value
    // outside the limits gives a position outside 0..1.
    const f32 fMinimum = pxVar->m_xData.xLowerLimit.f;
    const f32 fRange = pxVar->m_xData.xUpperLimit.f - fMinimum;
    rfPosition = fRange != 0.0f ? (fValue - fMinimum) / fRange : 0.0f;
    return true;
}

f32 Ease(u32 eEasing, f32 u)
{
    // Every curve keeps 0 at 0 and 1 at 1. For u = 0.25, fSmooth is 0.156, case 2 gives 0.344,
    // case 3 gives 0.0625 and case 4 gives 0.4375.
    const f32 fSmooth = u * u * (3.0f - 2.0f * u);
    switch (eEasing)
    {
    case 1:
        return fSmooth;
    case 2:
        return 2.0f * u - fSmooth;
    case 3:
        return u * u;
    case 4:
        return 2.0f * u - u * u;
    default:
        return u;
    }
}

// Does no type check of its own; callers must have had a true result from CheckDataType before
// reading through the pointer.
const f32* FloatsOf(const Sequence& rxSequence, u32 uFrame)
{
    return static_cast<const f32*>(rxSequence.GetFrameValue(uFrame));
}
} // namespace

// ---------------------------------------------------------------------------
// Hooks.

void Kelto_GUIMenu_AnimatorHooks::PlayTriggeredSound(u32 uSoundEventHash, const void* pxOwner)
{
    // The owner pointer ties a sound to the animator that started it, which is how
    // StopTriggeredSounds can name the sounds to stop.
    Kelto_GUIMenu_System::PlayGUISound(uSoundEventHash, pxOwner);
}

void Kelto_GUIMenu_AnimatorHooks::StopTriggeredSounds(const void* pxOwner)
{
    Kelto_GUIMenu_System::StopGUISounds(pxOwner);
}

void Kelto_GUIMenu_AnimatorHooks::ActivateMusicTrigger(u32 uTriggerHash)
{
    Kelto_Dynamic_Music_System::ActivateTrigger(uTriggerHash);
}

const void* Kelto_GUIMenu_AnimatorHooks::FindDialogueEvent(u32 uEventHash)
{
    return Kelto_Dialogue_System::FindEvent(uEventHash);
}

void Kelto_GUIMenu_AnimatorHooks::PlayDialogueEvent(const void* pxEvent)
{
    // The cast is valid only for a pointer to a dialogue event, such as the one FindDialogueEvent
    // returns.
    Kelto_Dialogue_System::PlayEvent(const_cast<Kelto_Dialogue_Event*>(static_cast<const Kelto_Dialogue_Event*>(pxEvent)),
                                     NO_SPEAKER, nullptr);
}

void Kelto_GUIMenu_AnimatorHooks::Install(Kelto_GUIMenu_AnimatorHooks* pxHooks)
{
    s_pxHooks = pxHooks ? pxHooks : &s_xEngineHooks;
}

Kelto_GUIMenu_AnimatorHooks& Kelto_GUIMenu_AnimatorHooks::Get()
{
    return *s_pxHooks;
}

// ---------------------------------------------------------------------------
// Copies and the block.

Kelto_GUIMenu_Animator::Kelto_GUIMenu_Animator(const Kelto_GUIMenu_Animator& xOther)
{
    *this = xOther;
    // Assignment leaves these two members alone, so a newly constructed copy has to give them
    // their starting values here.
    m_fSmoothedPosition = 0.0f;
    m_uConditionTriggerBits = 0;
}

Kelto_GUIMenu_Animator& Kelto_GUIMenu_Animator::operator=(const Kelto_GUIMenu_Animator& xOther)
{
    if (&xOther == this)
    {
        KELTO_ASSERT(false, "unexpected copy-to-self");
        return *this;
    }
    m_xSequenceName = xOther.m_xSequenceName;
    m_xConditions.Copy(xOther.m_xConditions);
    m_pxSequence = xOther.m_pxSequence;
    m_fSpeed = xOther.m_fSpeed;
    m_fStartDelay = xOther.m_fStartDelay;
    // A copy takes over the setup but not the progress: time returns to 0, the whole start delay
    // is waited again, and the last frame of -1 makes the next Evaluate count as the first of its
    // frame.
    m_fTime = 0.0f;
    m_fDelay = xOther.m_fStartDelay;
    m_iLastFrame = -1;
    const u32 uCopied = FLAG_START_ACTIVE | FLAG_CONDITIONS_MET | FLAG_RESET_TO_END | FLAG_PLAYING | FLAG_REVERSE;
    // Takes the listed bits from the source and keeps this animator's other bits.
    m_uFlags = (m_uFlags & ~uCopied) | (xOther.m_uFlags & uCopied);
    return *this;
}

void Kelto_GUIMenu_Animator::SetSequence(const char* szName)
{
    // The name is kept even when no sequence has it. A null name clears both the name and the
    // sequence; the time is not touched.
    m_xSequenceName = szName ? szName : "";
    m_pxSequence = szName ? Sequence::FindSequence(Kelto_GetHashID(szName)) : nullptr;
}

void Kelto_GUIMenu_Animator::SetStartDelay(f32 fDelay)
{
    // The delay still to be waited is set too, so a change during the wait starts the wait over.
    m_fStartDelay = fDelay;
    m_fDelay = fDelay;
}

bool Kelto_GUIMenu_Animator::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Animator");
    u32 uVersion = 0;
    char acName[ANIMATOR_NAME_BUFFER];
    if (!xReader.ReadVersion(HIGHEST_VERSION, uVersion) || !xReader.ReadString(acName, sizeof(acName)))
        return false;
    // Fields are read into locals and committed only after the last read succeeds, so a failure
    // leaves the animator's members unchanged. The initial values stand in for fields that older
    // versions lack: start active, speed 1, no delay, no reset to end.
    Kelto_GUIMenu_ConditionVar_Manager xConditions;
    u8 ucStartActive = 1;
    f32 fSpeed = 1.0f;
    f32 fStartDelay = 0.0f;
    u8 ucResetToEnd = 0;
    u32 uReserved = 0;
    // The short-circuit order is the order in the data: conditions and start flag from version 2,
    // speed in all versions, a reserved word from 1, the delay from 3 and the reset flag from 4.
    // Reordering the tests would misread the stream.
    if ((uVersion >= 2 && (!xConditions.ReadFromChunkStream(rxStream) || !xReader.ReadByte(ucStartActive))) ||
        !xReader.ReadFloat(fSpeed) || (uVersion >= 1 && !xReader.ReadU32(uReserved)) ||
        (uVersion >= 3 && !xReader.ReadFloat(fStartDelay)) || (uVersion >= 4 && !xReader.ReadByte(ucResetToEnd)))
        return false;
    m_xSequenceName = acName;
    m_xConditions.Copy(xConditions);
    m_fSpeed = fSpeed;
    m_fStartDelay = fStartDelay;
    m_fDelay = fStartDelay;
    m_uFlags = (m_uFlags & ~(FLAG_START_ACTIVE | FLAG_RESET_TO_END)) | (ucStartActive ? FLAG_START_ACTIVE : 0) |
               (ucResetToEnd ? FLAG_RESET_TO_END : 0);
    // An unknown sequence does not fail the read, as the block was consumed correctly. The pointer
    // is then null, and the other methods allow for that.
    m_pxSequence = Sequence::FindSequence(Kelto_GetHashID(acName));
    KELTO_ASSERTF(m_pxSequence, "sequence %s for GUIMenu animator not found", acName);
    return true;
}

// ---------------------------------------------------------------------------
// Queries.

u32 Kelto_GUIMenu_Animator::GetSequenceHash() const
{
    return m_pxSequence ? m_pxSequence->GetHashID() : 0;
}

u32 Kelto_GUIMenu_Animator::GetStateMask() const
{
    KELTO_ASSERT(m_pxSequence, "no sequence");
    return m_pxSequence ? m_pxSequence->GetStateMask() : 0;
}

u32 Kelto_GUIMenu_Animator::GetModifierType() const
{
    KELTO_ASSERT(m_pxSequence, "no sequence");
    return m_pxSequence ? m_pxSequence->GetModifierType() : 0;
}

bool Kelto_GUIMenu_Animator::IsLooping() const
{
    KELTO_ASSERT(m_pxSequence, "no sequence");
    // Ping-pong counts as looping because it too runs without an end.
    return m_pxSequence && (m_pxSequence->IsLooping() || m_pxSequence->IsPingPong());
}

f32 Kelto_GUIMenu_Animator::GetEndTime() const
{
    KELTO_ASSERT(m_pxSequence, "no sequence");
    // Also keeps a speed of 0 out of the division below.
    if (!m_pxSequence || m_fSpeed == 0.0f)
        return 0.0f;
    // A duration of 2 at speed 0.5 gives 4. The absolute value keeps the result from being
    // negative when the speed is.
    return std::fabs(m_pxSequence->GetDuration() / m_fSpeed);
}

bool Kelto_GUIMenu_Animator::IsAtEnd() const
{
    // Looping and ping-pong tracks have no end to reach, and a paused track does not count as
    // having reached it.
    if (!m_pxSequence || m_pxSequence->IsLooping() || m_pxSequence->IsPingPong() || !IsPlaying())
        return false;
    return IsReversed() ? m_fTime == 0.0f : m_fTime == GetEndTime();
}

bool Kelto_GUIMenu_Animator::IsRunningToEnd() const
{
    // True only for a play-to-end sequence that has left its start and not yet reached its
    // duration.
    return m_pxSequence && m_pxSequence->IsPlayToEnd() && m_fTime != m_pxSequence->GetDuration() && m_fTime != 0.0f;
}

bool Kelto_GUIMenu_Animator::IsActive(u32 uOwnerStateMask) const
{
    // In legacy mode the owner's states decide, and a play-to-end sequence stays active after its
    // state is left until it finishes. Otherwise the mask is ignored and only the playing flag
    // counts.
    if (Sequence::IsLegacyStateMode())
        return (m_pxSequence && (uOwnerStateMask & m_pxSequence->GetStateMask()) != 0) || IsRunningToEnd();
    return IsPlaying();
}

// ---------------------------------------------------------------------------
// Position changes.

void Kelto_GUIMenu_Animator::SetToFirstFrame()
{
    m_fTime = 0.0f;
    m_fDelay = m_fStartDelay;
    f32 fPosition = 0.0f;
    // The smoothed position jumps to the variable's present value, so a restart does not glide in
    // from wherever it last stood.
    if (m_pxSequence && DrivenPosition(m_pxSequence->GetDrivingVar(), fPosition))
        m_fSmoothedPosition = fPosition;
}

void Kelto_GUIMenu_Animator::SetToLastFrame()
{
    m_fTime = GetEndTime();
    // No wait remains, otherwise the next steps would be spent on the start delay.
    m_fDelay = 0.0f;
}

void Kelto_GUIMenu_Animator::Reset(bool bByTrigger)
{
    // Forgetting the old bits makes conditions that already hold count as newly met at the next
    // UpdateConditionTriggers, so their events fire again.
    m_uConditionTriggerBits = 0;
    if (Sequence::IsLegacyStateMode() && bByTrigger && (m_uFlags & FLAG_RESET_TO_END))
    {
        SetToLastFrame();
        // Marks this frame as already evaluated. Evaluate will then not advance the time again in
        // this frame, nor take the gap in frame numbers as a reason for another legacy reset.
        m_iLastFrame = (s32)Kelto_Timers::GetFrameNumber();
    }
    else if (IsStartActive())
        SetToFirstFrame();
    else
        SetToLastFrame();
}

void Kelto_GUIMenu_Animator::UpdateConditions()
{
    // Without conditions the flag keeps whatever value it had.
    if (m_xConditions.GetConditionCount() == 0)
        return;
    const bool bMet = m_xConditions.IsConditionMet();
    // Only the change from unmet to met rewinds; while the conditions go on holding, the animation
    // runs undisturbed.
    if (bMet && !(m_uFlags & FLAG_CONDITIONS_MET))
        SetToFirstFrame();
    m_uFlags = bMet ? (m_uFlags | FLAG_CONDITIONS_MET) : (m_uFlags & ~FLAG_CONDITIONS_MET);
}

void Kelto_GUIMenu_Animator::UpdateConditionTriggers()
{
    if (!m_pxSequence)
        return;
    const u32 uBits = m_pxSequence->GetTriggers().GetConditionBits();
    if (uBits == m_uConditionTriggerBits)
        return;
    // Only bits that have just turned on fire. With 0011 before and 0110 now, the rising bit is
    // 0100, which fires the third condition event.
    const u32 uRising = uBits & ~m_uConditionTriggerBits;
    // Stored before any event is fired, because a reset action clears these bits through Reset and
    // a later store would undo that.
    m_uConditionTriggerBits = uBits;
    for (u32 u = 0; u < 4; ++u)
        if (uRising & (1u << u))
            FireEvent(KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1 + u);
}

void Kelto_GUIMenu_Animator::FireEvent(u32 eEvent)
{
    // Without a sequence there are no triggers to look up, so the event is ignored.
    if (eEvent == KELTO_GUIMENU_TRIGGER_EVENT_INVALID || !m_pxSequence)
        return;
    Kelto_GUIMenu_Trigger& rxTriggers = m_pxSequence->GetTriggers();
    u32 uActions = 0;
    if (eEvent == KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES || eEvent == KELTO_GUIMENU_TRIGGER_EVENT_EXIT_ALL_STATES)
    {
        const u32 eFirst = eEvent == KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES ? 1 : 2;
        // The all-states events merge the actions of single events: the odd numbers 1 to 13 for
        // entering and the even numbers 2 to 14 for leaving.
        for (u32 e = eFirst; e <= 14; e += 2)
            uActions |= rxTriggers.GetActions(e);
    }
    else
        uActions = rxTriggers.GetActions(eEvent);

    const u32 uReset = 1u << KELTO_GUIMENU_TRIGGER_ACTION_RESET;
    const u32 uFirst = 1u << KELTO_GUIMENU_TRIGGER_ACTION_FIRST_FRAME;
    const u32 uLast = 1u << KELTO_GUIMENU_TRIGGER_ACTION_LAST_FRAME;
    // The three position actions are taken out of the mask and run before the rest, so an event
    // with both reset and play rewinds first and then plays. In the other order the reset would
    // clear the playing flag again.
    if (uActions & uReset)
    {
        m_uFlags &= ~(FLAG_PLAYING | FLAG_REVERSE);
        Reset(true);
        uActions &= ~uReset;
    }
    if (uActions & uFirst)
    {
        SetToFirstFrame();
        uActions &= ~uFirst;
    }
    // Runs after the first-frame action, so the last frame wins when an event asks for both.
    if (uActions & uLast)
    {
        SetToLastFrame();
        m_iLastFrame = (s32)Kelto_Timers::GetFrameNumber();
        uActions &= ~uLast;
    }
    for (u32 uAction = Kelto_GUIMenu_Trigger::PopNextAction(uActions); uAction != KELTO_GUIMENU_TRIGGER_ACTION_MAX;
         uAction = Kelto_GUIMenu_Trigger::PopNextAction(uActions))
    {
        const Kelto_GUIMenu_Trigger_Entry* pxEntry = rxTriggers.FindEntry(eEvent);
        switch (uAction)
        {
        case KELTO_GUIMENU_TRIGGER_ACTION_PLAY:
            // Playing forward has to clear the reverse flag left by an earlier reverse play.
            m_uFlags = (m_uFlags | FLAG_PLAYING) & ~FLAG_REVERSE;
            break;
        case KELTO_GUIMENU_TRIGGER_ACTION_PLAY_REVERSE:
            m_uFlags |= FLAG_PLAYING | FLAG_REVERSE;
            break;
        case KELTO_GUIMENU_TRIGGER_ACTION_PAUSE:
            // The reverse flag stays, so a paused animator keeps its direction until a play action
            // or a reset changes it.
            m_uFlags &= ~FLAG_PLAYING;
            break;
        default:
            // Passing this animator as the owner lets a later stop action name the same sounds.
            Kelto_GUIMenu_AnimatorHooks::TakeTriggerAction(uAction, pxEntry, this);
            break;
        }
    }
}

bool Kelto_GUIMenu_AnimatorHooks::TakeTriggerAction(u32 uAction, const Kelto_GUIMenu_Trigger_Entry* pxEntry,
                                                     const void* pxOwner)
{
    Kelto_GUIMenu_AnimatorHooks& rxHooks = Get();
    // True means that the action is one handled here, even if nothing was played because the entry
    // is missing or its ID is 0. False leaves the action to the caller.
    switch (uAction)
    {
    case KELTO_GUIMENU_TRIGGER_ACTION_PLAY_SOUND:
        if (pxEntry && pxEntry->GetSoundEventID() != 0)
            rxHooks.PlayTriggeredSound(pxEntry->GetSoundEventID(), pxOwner);
        return true;
    case KELTO_GUIMENU_TRIGGER_ACTION_PLAY_MUSIC:
        if (pxEntry && pxEntry->GetMusicOrDialogueID() != 0)
            rxHooks.ActivateMusicTrigger(pxEntry->GetMusicOrDialogueID());
        return true;
    case KELTO_GUIMENU_TRIGGER_ACTION_STOP_SOUNDS:
        rxHooks.StopTriggeredSounds(pxOwner);
        return true;
    case KELTO_GUIMENU_TRIGGER_ACTION_PLAY_DIALOGUE:
        if (pxEntry)
        {
            const void* pxEvent = rxHooks.FindDialogueEvent(pxEntry->GetMusicOrDialogueID());
            KELTO_ASSERTF(pxEvent, "Failed to find dialogue event 0x%X in gui menu trigger",
                          pxEntry->GetMusicOrDialogueID());
            // An event that is not found is reported and then skipped, and the action still counts
            // as taken.
            if (pxEvent)
                rxHooks.PlayDialogueEvent(pxEvent);
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Evaluation.

bool Kelto_GUIMenu_Animator::Evaluate(f32& rfPosition)
{
    // Works in stages: advance the clock once per frame, bring it into the sequence's length, turn
    // it into a position, let a driving variable replace that position, then ease it.
    Sequence* pxSeq = m_pxSequence;
    KELTO_ASSERT(pxSeq, "no sequence for menu animator");
    if (!pxSeq)
        return false;
    const f32 fDuration = pxSeq->GetDuration();
    f32 t = m_fTime;
    const s32 iFrame = (s32)Kelto_Timers::GetFrameNumber();
    const bool bFirstThisFrame = iFrame != m_iLastFrame;
    if (bFirstThisFrame)
    {
        // In legacy mode a skipped frame number means that the animator was not evaluated in the
        // frame before, so it starts over: last frame 10 and current frame 12 cause a reset. The
        // local time is read again because Reset changes the member.
        if (Sequence::IsLegacyStateMode() && m_iLastFrame + 1 != iFrame)
        {
            Reset(false);
            t = m_fTime;
        }
        f32 dt = Kelto_Timers::GetFrameTime();
        if (m_fDelay > 0.0f)
        {
            // The delay uses up frame time first. With 0.05 to wait and a frame of 0.02, 0.03
            // remains and time stands still; with 0.01 to wait, the other 0.01 of the frame
            // already moves the animation, so no time is lost.
            if (m_fDelay > dt)
            {
                m_fDelay -= dt;
                dt = 0.0f;
            }
            else
            {
                dt -= m_fDelay;
                m_fDelay = 0.0f;
            }
        }
        // Reverse play flips the sign of the step, so a negative speed played in reverse runs
        // forward.
        if (m_fSpeed != 0.0f)
            t += IsReversed() ? -m_fSpeed * dt : m_fSpeed * dt;
        m_iLastFrame = iFrame;
    }
    // The shared clock replaces the animator's own time, so its speed, direction and delay have no
    // effect and all such sequences run in step.
    if (pxSeq->UsesGlobalClock())
        t = Sequence::GetGlobalClock();
    const bool bPingPong = pxSeq->IsPingPong();
    const bool bWraps = pxSeq->IsLooping() || bPingPong;
    // One ping-pong cycle covers the way there and the way back, hence twice the duration.
    const f32 fLength = bPingPong ? 2.0f * fDuration : fDuration;
    if (t > fLength)
    {
        // A track that does not wrap stops at its end. One that wraps drops whole cycles: time 5
        // with length 2 becomes 1. The clamp catches float rounding at the edges.
        if (!bWraps)
            t = fLength;
        else if (fLength == 0.0f)
            t = 0.0f;
        else
            t = Clamp(t - std::trunc(t / fLength) * fLength, 0.0f, fLength);
    }
    else if (t < 0.0f)
    {
        // Going backwards past 0 enters from the far end: time -0.5 with length 2 becomes 1.5.
        if (fLength == 0.0f || !bWraps)
            t = 0.0f;
        else
            t = Clamp(t - (std::trunc(t / fLength) - 1.0f) * fLength, 0.0f, fLength);
    }
    // Stored before the ping-pong fold below, otherwise the way back could not be told from the
    // way there at the next step.
    m_fTime = t;
    // With a duration of 1, cycle time 1.5 is halfway back and folds to 0.5.
    if (bPingPong && t > fDuration)
        t = Clamp(fLength - t, 0.0f, fDuration);
    // A track without length stands on its first frame.
    KELTO_ASSERT(fDuration, "dividing by zero");
    f32 u = fDuration != 0.0f ? t / fDuration : 0.0f;
    f32 fDriven = 0.0f;
    if (DrivenPosition(pxSeq->GetDrivingVar(), fDriven))
    {
        // The variable takes the place of the time-based position, though the clock above has
        // still been advanced and stored.
        u = fDriven;
        if (pxSeq->IsSmoothingDrivingVar() && pxSeq->GetSmoothingTime() > 0.0f)
        {
            // Limited to the first call in a frame; later calls reuse the smoothed position
            // instead of moving it again.
            if (bFirstThisFrame)
            {
                // The smoothing time is what a move across the full 0..1 range takes. With 0.5 and
                // a frame time of 0.1 the step is 0.2, so a gap of 0.6 closes by 0.2, while a gap
                // of 0.1 closes completely without overshooting.
                const f32 fStep = Kelto_Timers::GetFrameTime() / pxSeq->GetSmoothingTime();
                const f32 fGap = u - m_fSmoothedPosition;
                m_fSmoothedPosition += fGap > fStep ? fStep : (fGap < -fStep ? -fStep : fGap);
            }
            u = m_fSmoothedPosition;
        }
    }
    rfPosition = Ease(pxSeq->GetEasing(), u);
    return true;
}

bool Kelto_GUIMenu_Animator::GetCurrentFrames(u32& ruFrame, u32& ruNextFrame, f32& rfFraction)
{
    // Set before anything can fail, so the outputs hold valid numbers whatever is returned.
    ruFrame = ruNextFrame = 0;
    rfFraction = 0.0f;
    f32 u = 0.0f;
    if (!Evaluate(u))
        return false;
    const u32 uFrames = m_pxSequence->GetNumberOfFrames();
    // Still reports success with frame 0. The typed getters do not read it, since CheckDataType
    // rejects a sequence without frames.
    if (uFrames == 0)
        return true;
    u32 uFrame = uFrames - 1;
    // Walks back to the last frame whose key is not above the position, which relies on ascending
    // keys. With keys 0, 0.5 and 1, position 0.7 gives frame 1; a position before the first key
    // gives frame 0.
    while (uFrame > 0 && m_pxSequence->GetFrameKey(uFrame) > u)
        --uFrame;
    ruFrame = ruNextFrame = uFrame;
    // A cross-fade needs the next frame and the fraction even when the sequence does not
    // interpolate. The last frame has nothing after it and is shown unblended.
    const bool bBlends = m_pxSequence->GetInterpolate() || (m_pxSequence->GetFlags() & Sequence::FLAG_UV_CROSS_FADE);
    if (bBlends && uFrame + 1 < uFrames)
    {
        const f32 k0 = m_pxSequence->GetFrameKey(uFrame);
        const f32 fFrameDuration = m_pxSequence->GetFrameKey(uFrame + 1) - k0;
        KELTO_ASSERT(fFrameDuration >= 0, "invalid frame duration");
        ruNextFrame = uFrame + 1;
        // Position 0.7 between keys 0.5 and 1 gives a fraction of 0.4. Two frames with the same
        // key give 0 instead of a division by zero.
        rfFraction = fFrameDuration > 0.0f ? Clamp((u - k0) / fFrameDuration, 0.0f, 1.0f) : 0.0f;
    }
    return true;
}

bool Kelto_GUIMenu_Animator::CheckDataType(u32 eDataType) const
{
    // An exact match matters only to the assert. The result depends on there being a frame to read
    // and on its size, so a track of larger values still passes.
    const bool bRight = m_pxSequence && m_pxSequence->GetDataType() == eDataType;
    KELTO_ASSERT(bRight, "incorrect data type");
    // A track of smaller values than asked cannot be read as them.
    return m_pxSequence && m_pxSequence->GetNumberOfFrames() > 0 && m_pxSequence->GetFrameValue(0) != nullptr &&
           Sequence::GetFrameSize(m_pxSequence->GetDataType()) >= Sequence::GetFrameSize(eDataType);
}

f32 Kelto_GUIMenu_Animator::GetFloatValue()
{
    const bool bReadable = CheckDataType(KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT);
    u32 uFrame = 0, uNext = 0;
    f32 f = 0.0f;
    // GetCurrentFrames stands first so that the clock advances even when the value cannot be read.
    // The other typed getters use the same order.
    if (!GetCurrentFrames(uFrame, uNext, f) || !bReadable)
        return 0.0f;
    const f32 a = FloatsOf(*m_pxSequence, uFrame)[0];
    if (f == 0.0f)
        return a;
    const f32 b = FloatsOf(*m_pxSequence, uNext)[0];
    return a + (b - a) * f;
}

s32 Kelto_GUIMenu_Animator::GetIntValue()
{
    const bool bReadable = CheckDataType(KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT);
    u32 uFrame = 0, uNext = 0;
    f32 f = 0.0f;
    if (!GetCurrentFrames(uFrame, uNext, f) || !bReadable)
        return 0;
    const s32 a = *static_cast<const s32*>(m_pxSequence->GetFrameValue(uFrame));
    if (f == 0.0f)
        return a;
    const s32 b = *static_cast<const s32*>(m_pxSequence->GetFrameValue(uNext));
    // Blended in f64, which holds every s32 exactly and cannot overflow on the difference, then
    // rounded rather than truncated: 10 to 13 at 0.25 is 10.75 and gives 11.
    return (s32)std::lrint((f64)a + ((f64)b - (f64)a) * (f64)f);
}

Kelto_Vector_2 Kelto_GUIMenu_Animator::GetVector2Value()
{
    const bool bReadable = CheckDataType(KELTO_GUIMENU_ANIMATOR_DATA_TYPE_VECTOR2);
    u32 uFrame = 0, uNext = 0;
    f32 f = 0.0f;
    if (!GetCurrentFrames(uFrame, uNext, f) || !bReadable)
        return Kelto_Vector_2(0.0f, 0.0f);
    const f32* a = FloatsOf(*m_pxSequence, uFrame);
    const f32* b = FloatsOf(*m_pxSequence, uNext);
    if (f == 0.0f)
        return Kelto_Vector_2(a[0], a[1]);
    return Kelto_Vector_2((b[0] - a[0]) * f + a[0], (b[1] - a[1]) * f + a[1]);
}

Kelto_RGBA Kelto_GUIMenu_Animator::GetRGBAValue()
{
    const bool bReadable = CheckDataType(KELTO_GUIMENU_ANIMATOR_DATA_TYPE_RGBA);
    u32 uFrame = 0, uNext = 0;
    f32 f = 0.0f;
    // Failure gives opaque white here, where the number and vector getters give zero.
    if (!GetCurrentFrames(uFrame, uNext, f) || !bReadable)
        return Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    const f32* a = FloatsOf(*m_pxSequence, uFrame);
    const f32* b = FloatsOf(*m_pxSequence, uNext);
    if (f == 0.0f)
        return Kelto_RGBA(a[0], a[1], a[2], a[3]);
    return Kelto_RGBA((b[0] - a[0]) * f + a[0], (b[1] - a[1]) * f + a[1], (b[2] - a[2]) * f + a[2],
                      (b[3] - a[3]) * f + a[3]);
}

bool Kelto_GUIMenu_Animator::GetUVSetValue(Kelto_GUIMenu_UV_Set& rxUVs, Kelto_GUIMenu_UV_Set* pxNextUVs, f32* pfFraction)
{
    // Resets the result first, so a failed read leaves a default set rather than the caller's old
    // values.
    rxUVs = Kelto_GUIMenu_UV_Set();
    const bool bReadable = CheckDataType(KELTO_GUIMENU_ANIMATOR_DATA_TYPE_UVSET);
    u32 uFrame = 0, uNext = 0;
    f32 f = 0.0f;
    if (!GetCurrentFrames(uFrame, uNext, f) || !bReadable)
        return false;
    const f32* a = FloatsOf(*m_pxSequence, uFrame);
    const f32* b = FloatsOf(*m_pxSequence, uNext);
    auto Set = [](Kelto_GUIMenu_UV_Set& rx, const f32* p) {
        rx.uL = p[0];
        rx.vT = p[1];
        rx.uR = p[2];
        rx.vB = p[3];
    };
    if (f == 0.0f)
    {
        Set(rxUVs, a);
        return false;
    }
    // A true result is given only here and tells the caller to draw both sets, mixed by the
    // fraction. In the other cases the optional outputs are not written, so callers must not read
    // them after false.
    if (m_pxSequence->GetFlags() & Sequence::FLAG_UV_CROSS_FADE)
    {
        Set(rxUVs, a);
        if (pxNextUVs)
            Set(*pxNextUVs, b);
        if (pfFraction)
            *pfFraction = f;
        return true;
    }
    // A fraction other than 0 arises only from interpolation or a cross-fade, and the cross-fade
    // has already returned.
    KELTO_ASSERT(m_pxSequence->GetInterpolate(), "Expected sequence to interpolate");
    f32 af[4];
    for (u32 u = 0; u < 4; ++u)
        af[u] = (b[u] - a[u]) * f + a[u];
    Set(rxUVs, af);
    return false;
}
