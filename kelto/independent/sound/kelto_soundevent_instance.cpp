/*
 * Carries one play from request to release. Play records the request and either starts it at once
 * or leaves starting and stopping to CheckRange, which Update repeats every frame. Update also
 * advances the fade, waits for the start event and runs the controllers, and it gives them back
 * when nothing plays any more. m_bPlaying is the answer callers see, while m_bPlayingInternal
 * marks the time in which the play holds its instance count. The Set methods reach the voices
 * through a packed list kept by AddPlayController and RemovePlayController.
 */
#include "kelto/independent/sound/kelto_soundevent_instance.h"

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_controller.h"

namespace
{
// An outer radius of this size or more counts as in range everywhere, without asking for the
// listeners.
const f32 fNEVER_CULLED = 1.0e30f;

typedef Kelto_SoundEvent_System System;

// Decides whether an event may serve as another's start or stop event. A looping start event would
// never finish, so playables waiting for it would never begin, and a looping stop event has no
// handle here to end it. Refusing events with links of their own prevents chains and cycles.
bool MayPlayAsLinkedEvent(const Kelto_SoundEvent* pxEvent)
{
    return pxEvent && !pxEvent->IsLooping() && !pxEvent->GetStartEvent() && !pxEvent->GetStopEvent();
}
} // namespace

Kelto_SoundEvent_Instance::Kelto_SoundEvent_Instance()
    : m_xPosition(0.0f, 0.0f, 0.0f), m_iSourceGuid(iKELTO_SOUND_EVENT_NO_SOURCE), m_iChildHandle(KELTO_INVALID_HANDLE),
      m_uInstanceCountKey(0), m_uActivePreset(0), m_pxEvent(nullptr), m_pxPhonon(nullptr), m_uNumPlayControllers(0),
      m_uReportCounter(1), m_fStartTime(0.0f), m_fVolume(1.0f), m_fPitch(1.0f), m_fFactor(1.0f), m_fVolumeFadeRate(0.0f),
      m_fFadeLevel(1.0f), m_fOuterRadius(0.0f), m_bWaitingToBeReleased(false), m_bNoExternalHandle(true),
      m_bPlaying(false), m_bPlayingInternal(false), m_bLooping(false), m_bRangeCulled(false), m_bUsePosition(false),
      m_bFadingOut(false)
{
    // The slots must be null before Reset, which walks them and would otherwise release garbage
    // pointers.
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY; ++u)
    {
        m_apxFirstController[u] = nullptr;
        m_apxPlayController[u] = nullptr;
    }
    Reset();
}

Kelto_SoundEvent_Instance::~Kelto_SoundEvent_Instance() { Reset(); }

void Kelto_SoundEvent_Instance::Play(Kelto_SoundEvent* pxEvent, const Kelto_Vector_3* pxPosition, f32 fVolume,
                                     f32 fPitch)
{
    KELTO_ASSERT(!m_bWaitingToBeReleased, "Sound instance being reused before it has been properly released");
    KELTO_ASSERT(!m_uNumPlayControllers, "already playing");
    m_pxEvent = pxEvent;
    // A null event is accepted and gets neutral values: not looping, radius 0 and count key 0,
    // which means the play is not counted.
    m_bLooping = pxEvent && pxEvent->IsLooping();
    m_fOuterRadius = pxEvent ? pxEvent->GetOuterRadius() : 0.0f;
    m_uInstanceCountKey = pxEvent ? pxEvent->GetInstanceCountID() : 0;
    m_bUsePosition = pxPosition != nullptr;
    if (pxPosition)
        m_xPosition = *pxPosition;
    m_fVolume = fVolume;
    m_fPitch = fPitch;
    m_fFactor = 1.0f;
    m_bPlaying = true;
    // The reports of a moving sound are counted from its play: one out of every listener's range,
    // whose controllers start only once it comes within range, must not report at every move
    // until its count catches up with the game's clock.
    m_fStartTime = Kelto_Timers::GetGameTime();
    // One-shots end by themselves, so only loops with a position are culled. A phonon's play is
    // exempt and starts its controllers wherever the listeners are.
    m_bRangeCulled = m_bLooping && m_bUsePosition && !m_pxPhonon;
    if (m_bRangeCulled)
        CheckRange(true);
    else
        PlayInternal(true);
}

void Kelto_SoundEvent_Instance::PlayPhonon(const Kelto_Phonon* pxPhonon)
{
    KELTO_ASSERT(!m_bWaitingToBeReleased, "Sound instance being reused before it has been properly released");
    // Must be stored before Play, which reads it to decide on range culling. A null phonon starts
    // nothing.
    m_pxPhonon = pxPhonon;
    if (pxPhonon)
        Play(pxPhonon->m_pxEvent, &pxPhonon->m_xPosition, 1.0f, 1.0f);
}

// Unlike SetPosition, this also switches positioning on and touches no controllers, so it belongs
// before the controllers start.
void Kelto_SoundEvent_Instance::SetInitialPosition(const Kelto_Vector_3& xPosition)
{
    KELTO_ASSERT(!m_bPlayingInternal, "Attempting to set the initial position of a sound event that is already playing.");
    m_xPosition = xPosition;
    m_bUsePosition = true;
}

void Kelto_SoundEvent_Instance::PlayInternal(bool bPlayStartEvent)
{
    KELTO_ASSERT(!m_bPlayingInternal, "PlayInternal() - sound event already playing");
    // Set together with the increment below, because StopNow and StopControllers give the count
    // back only while this flag is true.
    m_bPlayingInternal = true;
    if (m_uInstanceCountKey)
        System::IncrementInstanceCount(m_uInstanceCountKey);
    // With no event there are no controllers, so the next Update finds nothing playing and ends
    // the play.
    if (!m_pxEvent)
        return;
    if (const u32 uPreset = m_pxEvent->GetMixerPreset())
    {
        // A timed preset runs out by itself; only an untimed one is the play's to unqueue.
        if (Kelto_Sound_Mixer_System::QueuePreset(uPreset, m_pxEvent->GetMixerPresetFade()))
        {
            const Kelto_Sound_Mixer_Preset* pxPreset = Kelto_Sound_Mixer_System::FindPreset(uPreset);
            if (pxPreset && !(pxPreset->m_fDuration > 0.0f))
                m_uActivePreset = uPreset;
        }
    }
    // Milliseconds become seconds: 2500 is stored as 2.5.
    m_pxEvent->SetLastPlayTime(static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f);
    if (bPlayStartEvent && m_pxEvent->GetStartEvent())
        PlayStartEvent();
    // Playables are held back only if a start event really got a handle. If it was missing or
    // refused, they start now, since no later Update would see it finish.
    if (m_iChildHandle == KELTO_INVALID_HANDLE || !(m_pxEvent->GetFlags() & KELTO_SOUNDEVENT_FLAG_START_EVENT_FIRST))
        StartControllers();
}

void Kelto_SoundEvent_Instance::PlayStartEvent()
{
    if (m_iChildHandle != KELTO_INVALID_HANDLE || !m_pxEvent)
        return;
    Kelto_SoundEvent* pxStart = System::FindEvent(m_pxEvent->GetStartEvent());
    if (!MayPlayAsLinkedEvent(pxStart))
        return;
    // The handle is kept so that Update can notice the end of the start event and the Set methods
    // can pass changes on to it.
    System::PlayEvent(pxStart, &m_iChildHandle, m_bUsePosition ? &m_xPosition : nullptr, m_fVolume, m_iSourceGuid, 1.0f);
}

void Kelto_SoundEvent_Instance::PlayStopEvent()
{
    if (!m_pxEvent)
        return;
    Kelto_SoundEvent* pxStop = System::FindEvent(m_pxEvent->GetStopEvent());
    if (!MayPlayAsLinkedEvent(pxStop))
        return;
    // No handle is kept: the stop event has to outlive this instance's play and run to its own
    // end.
    System::PlayEvent(pxStop, nullptr, m_bUsePosition ? &m_xPosition : nullptr, m_fVolume, m_iSourceGuid, 1.0f);
}

void Kelto_SoundEvent_Instance::StartControllers()
{
    m_fStartTime = Kelto_Timers::GetGameTime();
    m_fFadeLevel = 1.0f;
    if (!m_pxEvent)
        return;
    const u32 eType = m_pxEvent->GetPlaybackType();
    // All other playback types play a single chosen playable, in slot 0.
    if (eType != KELTO_PT_ALL && eType != KELTO_PT_VARIABLE)
    {
        if (!System::AllocateController(&m_apxFirstController[0]))
            return;
        m_apxFirstController[0]->Start(m_pxEvent->ChoosePlayable(), true, m_pxEvent, this);
        return;
    }
    // The slots fill from 0, so the walks that stop at an empty slot see every controller.
    u32 uSlot = 0;
    for (u32 u = 0; u < m_pxEvent->GetNumPlayables(); ++u)
    {
        if (u >= uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY)
        {
            KELTO_ASSERT(u < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY, "too many events for simultaneous play");
            break;
        }
        // A failed allocation drops that playable but leaves no gap. If playable 1 of 0, 1 and 2
        // fails, playable 2 lands in slot 1 and still keeps index 2.
        if (!System::AllocateController(&m_apxFirstController[uSlot]))
            continue;
        Kelto_SoundEvent_Controller* pxController = m_apxFirstController[uSlot++];
        pxController->SetPlayableIndex(u);
        pxController->Start(m_pxEvent->GetPlayable(u), true, m_pxEvent, this);
    }
}

void Kelto_SoundEvent_Instance::Update(bool bLevelsRecomputed)
{
    if (m_bFadingOut)
    {
        KELTO_ASSERT(m_fVolumeFadeRate > 0.0f && m_bNoExternalHandle, "shouldn't be fading out");
        // With a rate of 2, a frame of 0.1 lowers the level by 0.2, from 1.0 to 0.8.
        m_fFadeLevel -= Kelto_Timers::GetFrameTime() * m_fVolumeFadeRate;
        if (m_fFadeLevel <= 0.0f)
        {
            StopNow();
            return;
        }
        // The volume itself is unchanged; setting it again sends the new fade level to the voices.
        SetVolume(m_fVolume);
    }
    if (m_bRangeCulled)
    {
        CheckRange(false);
        // A culled loop reports itself as playing even while silent, so it is not wound up below
        // and can return when a listener does.
        m_bPlaying = true;
    }
    else
        m_bPlaying = false;
    if (!m_bPlayingInternal)
        return;

    // A play whose playables wait for its start event to finish is still playing meanwhile.
    bool bWaitingForStartEvent = false;
    if (m_iChildHandle != KELTO_INVALID_HANDLE)
    {
        if (!System::IsEventPlaying(m_iChildHandle))
        {
            System::FinishWithHandle(&m_iChildHandle);
            if (!m_bFadingOut && m_pxEvent && (m_pxEvent->GetFlags() & KELTO_SOUNDEVENT_FLAG_START_EVENT_FIRST))
                StartControllers();
        }
        else
            bWaitingForStartEvent = m_pxEvent && (m_pxEvent->GetFlags() & KELTO_SOUNDEVENT_FLAG_START_EVENT_FIRST) &&
                                    !m_apxFirstController[0];
    }
    for (Kelto_SoundEvent_Controller* pxController : m_apxFirstController)
    {
        if (!pxController)
            break;
        // Update stands first in the expression so that it runs for every controller; the other
        // way round, one playing controller would short-circuit the rest.
        m_bPlaying = pxController->Update(bLevelsRecomputed) || m_bPlaying;
    }
    if (bWaitingForStartEvent)
        m_bPlaying = true;
    // A fade ends through StopNow above. Returning here keeps the stop event from being started
    // again during the fade.
    if (m_bPlaying || m_bFadingOut)
        return;
    if (m_pxEvent && m_pxEvent->GetStopEvent())
        PlayStopEvent();
    // This clears m_bPlayingInternal, so later Updates return early and the stop event plays only
    // once.
    StopControllers();
}

void Kelto_SoundEvent_Instance::CheckRange(bool bPlayStartEvent)
{
    if (!m_bRangeCulled)
        return;
    const bool bInRange = m_fOuterRadius < fNEVER_CULLED ? System::IsInListenerRange(&m_xPosition, m_fOuterRadius) : true;
    if (m_bPlayingInternal && !bInRange)
        StopControllers();
    else if (!m_bPlayingInternal && bInRange)
    {
        if (m_uInstanceCountKey && m_pxEvent)
        {
            // An event limit of 0 falls back to the default, and a default of 0 means no limit.
            // With limit 4 and 4 instances counted, the play stays silent and tries again at the
            // next Update.
            const u32 uLimit = m_pxEvent->GetMaxInstances() ? m_pxEvent->GetMaxInstances() : System::GetDefaultMaxInstances();
            if (uLimit && System::GetInstanceCount(m_uInstanceCountKey) >= uLimit)
                return;
        }
        PlayInternal(bPlayStartEvent);
    }
}

// A negative fade time selects the event's own fade-out time, and 0 stops at once without a stop
// event. The stop event is tested before the negative value is replaced, so -1 still plays it when
// the event's fade-out time is 0.
void Kelto_SoundEvent_Instance::Stop(f32 fFadeTime, bool bPlayStopEvent)
{
    KELTO_ASSERT(m_bNoExternalHandle, "Shouldn't start fading out while there is still an external handle");
    // A culled play that is silent has nothing to fade.
    if (!m_bPlayingInternal)
    {
        StopNow();
        return;
    }
    if (bPlayStopEvent && m_pxEvent && m_pxEvent->GetStopEvent() && fFadeTime != 0.0f)
        PlayStopEvent();
    if (fFadeTime < 0.0f)
        fFadeTime = m_pxEvent ? m_pxEvent->GetFadeOutTime() : 0.0f;
    if (fFadeTime > 0.0f)
    {
        m_bFadingOut = true;
        // The rate is the reciprocal, so a fade time of 0.5 gives 2 per unit of frame time.
        m_fVolumeFadeRate = 1.0f / fFadeTime;
    }
    else
        StopNow();
}

void Kelto_SoundEvent_Instance::UnqueueActivePreset()
{
    // Zero means this play holds no preset, so a second call does nothing.
    if (!m_uActivePreset)
        return;
    Kelto_Sound_Mixer_System::UnqueuePreset(m_uActivePreset, -1.0f);
    m_uActivePreset = 0;
}

void Kelto_SoundEvent_Instance::StopNow()
{
    if (m_uInstanceCountKey && m_bPlayingInternal)
        System::DecrementInstanceCount(m_uInstanceCountKey);
    // The count is given back once: Reset below must not see the play as still counted.
    m_bPlayingInternal = false;
    // Has to come before Reset, which forgets the preset's id without unqueuing it.
    UnqueueActivePreset();
    Reset();
}

void Kelto_SoundEvent_Instance::ReleaseFirstControllers()
{
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY; ++u)
    {
        if (!m_apxFirstController[u])
            break;
        // Takes the slot's address so that the slot itself can be cleared; the walk relies on
        // filled slots having no gaps.
        System::DeallocateController(&m_apxFirstController[u]);
        KELTO_ASSERT(!m_apxFirstController[u], "DeallocateController should NULLify ptr");
    }
}

// Ends the sound but keeps the event, position, volume and culling flag, so that CheckRange can
// start the same play again.
void Kelto_SoundEvent_Instance::StopControllers()
{
    UnqueueActivePreset();
    if (m_uInstanceCountKey && m_bPlayingInternal)
        System::DecrementInstanceCount(m_uInstanceCountKey);
    ReleaseFirstControllers();
    m_bPlayingInternal = false;
}

// Returns the play's settings to idle values. It does not give back the instance count or the
// preset, which StopNow does first, and it leaves the position, source guid, report counter and
// handle flags as they are.
void Kelto_SoundEvent_Instance::Reset()
{
    m_pxEvent = nullptr;
    m_pxPhonon = nullptr;
    m_bPlaying = false;
    m_bPlayingInternal = false;
    m_bLooping = false;
    m_bRangeCulled = false;
    m_bUsePosition = false;
    m_bFadingOut = false;
    m_fVolume = 1.0f;
    m_fPitch = 1.0f;
    m_fFactor = 1.0f;
    m_fVolumeFadeRate = 0.0f;
    m_fFadeLevel = 1.0f;
    m_fOuterRadius = 0.0f;
    m_uInstanceCountKey = 0;
    m_fStartTime = 0.0f;
    m_uActivePreset = 0;
    if (m_iChildHandle != KELTO_INVALID_HANDLE)
        System::StopEvent(&m_iChildHandle, 0.0f, true);
    m_iChildHandle = KELTO_INVALID_HANDLE;
    // The voice list is not cleared here. Releasing the first controllers is expected to empty it,
    // which the loop below checks.
    ReleaseFirstControllers();
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY; ++u)
        KELTO_ASSERT(!m_apxPlayController[u], "shutdown of first controller didn't clear play controller");
}

void Kelto_SoundEvent_Instance::SetPosition(const Kelto_Vector_3& xPosition)
{
    const char* szName = m_pxEvent ? m_pxEvent->GetName() : "Unknown";
    if (m_bPlaying)
        KELTO_ASSERTF(m_bUsePosition, "Calling SetPosition on a sound event (%s), but the event was not started with a position",
                      szName);
    else
        KELTO_ASSERTF(false, "Calling SetPosition on a sound event (%s), but the event is not playing.", szName);
    // The asserts above only report; the position is stored and passed on in either case.
    m_xPosition = xPosition;
    for (u32 u = 0; u < m_uNumPlayControllers; ++u)
    {
        KELTO_ASSERT(m_apxPlayController[u], "array size and contents out of sync");
        if (m_apxPlayController[u])
            m_apxPlayController[u]->SetVoicePosition(xPosition);
    }
    if (m_iChildHandle != KELTO_INVALID_HANDLE && System::IsEventPlaying(m_iChildHandle))
        System::SetEventPosition(m_iChildHandle, &xPosition);
}

void Kelto_SoundEvent_Instance::SetVolume(f32 fVolume)
{
    // Stores the volume without the fade, so repeated calls during a fade do not compound it.
    m_fVolume = fVolume;
    for (u32 u = 0; u < m_uNumPlayControllers; ++u)
        if (m_apxPlayController[u])
            m_apxPlayController[u]->SetVoiceVolume(fVolume * m_fFadeLevel);
    if (m_iChildHandle != KELTO_INVALID_HANDLE)
        System::SetEventVolume(m_iChildHandle, fVolume);
}

void Kelto_SoundEvent_Instance::SetPitch(f32 fPitch)
{
    m_fPitch = fPitch;
    for (u32 u = 0; u < m_uNumPlayControllers; ++u)
        if (m_apxPlayController[u])
            m_apxPlayController[u]->SetVoicePitch(fPitch);
    if (m_iChildHandle != KELTO_INVALID_HANDLE)
        System::SetEventPitch(m_iChildHandle, fPitch);
}

void Kelto_SoundEvent_Instance::AddPlayController(Kelto_SoundEvent_Controller* pxController)
{
    // When the list is full the controller is left out, and the Set methods will not reach it.
    if (m_uNumPlayControllers >= uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY)
    {
        KELTO_ASSERT(m_uNumPlayControllers < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY, "too many simultaneous sounds");
        return;
    }
    m_apxPlayController[m_uNumPlayControllers++] = pxController;
}

void Kelto_SoundEvent_Instance::RemovePlayController(Kelto_SoundEvent_Controller* pxController)
{
    bool bFound = false;
    for (u32 u = 0; u < m_uNumPlayControllers; ++u)
    {
        KELTO_ASSERT(m_apxPlayController[u], "null play controller");
        if (m_apxPlayController[u] != pxController)
            continue;
        // The last entry fills the hole, which keeps the list packed but not in order: removing
        // the first of three moves the third into slot 0.
        m_apxPlayController[u] = m_apxPlayController[m_uNumPlayControllers - 1];
        m_apxPlayController[--m_uNumPlayControllers] = nullptr;
        bFound = true;
        break;
    }
    KELTO_ASSERT(bFound, "failed to find play controller");
}

u32 Kelto_SoundEvent_Instance::CountControllers() const
{
    u32 uCount = 0;
    for (const Kelto_SoundEvent_Controller* pxController : m_apxFirstController)
    {
        if (!pxController)
            break;
        // Counts the whole tree: two first controllers, one of them with three descendants, give
        // 5.
        uCount += 1 + pxController->CountDescendants();
    }
    return uCount;
}

// Looks at the first controllers only, not their children, and returns 0 while none exist, as in a
// culled play.
f32 Kelto_SoundEvent_Instance::GetMaxInnerDistance() const
{
    f32 fMax = 0.0f;
    for (const Kelto_SoundEvent_Controller* pxController : m_apxFirstController)
    {
        if (!pxController)
            break;
        if (pxController->GetEvent() && pxController->GetEvent()->GetInnerDistance() > fMax)
            fMax = pxController->GetEvent()->GetInnerDistance();
    }
    return fMax;
}

// Follows the same walk and has the same zero result as GetMaxInnerDistance.
f32 Kelto_SoundEvent_Instance::GetMaxOuterDistance() const
{
    f32 fMax = 0.0f;
    for (const Kelto_SoundEvent_Controller* pxController : m_apxFirstController)
    {
        if (!pxController)
            break;
        if (pxController->GetEvent() && pxController->GetEvent()->GetOuterDistance() > fMax)
            fMax = pxController->GetEvent()->GetOuterDistance();
    }
    return fMax;
}
