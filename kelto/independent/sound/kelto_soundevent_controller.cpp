/*
 * Plays one entry of a sound event and follows it until it ends. Start gives a sample a voice and
 * an inner event child controllers, so a nested event becomes a tree whose leaves hold the voices;
 * the play parameters are copied down it and changed at each level. Update walks the children
 * first, then moves the controller through delay, fade-in, playing, fade-out and stopped. When a
 * playable ends, StopVoice runs before OnPlayableFinished, which may call Start again for the next
 * or a repeated entry. Reset prepares a controller for its first Start, and Release frees what it
 * holds.
 */
#include "kelto/independent/sound/kelto_soundevent_controller.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// World units per second: at a distance of 170 units the sound starts 170 / 340 = 0.5 seconds
// late.
const f32 fSPEED_OF_SOUND = 340.0f;

typedef Kelto_Sound_Mixer_System Mixer;
} // namespace

// Overwrites the handle, the children and the variable state without freeing them, so a used
// controller must go through Release first. The state begins as STATE_DELAY, not STATE_STOPPED,
// because BeginPlay takes the latter as a sign of a restart and may skip the fade-in.
void Kelto_SoundEvent_Controller::Reset()
{
    m_pxEvent = nullptr;
    m_pxInstance = nullptr;
    m_eState = STATE_DELAY;
    m_uFlags = 0;
    m_fDelay = 0.0f;
    m_fPlayTimeLeft = 0.0f;
    m_fSampleTimeLeft = 0.0f;
    m_fVolume = 0.0f;
    m_fPitch = 0.0f;
    m_fFadeLength = 0.0f;
    m_fFadePosition = 0.0f;
    m_uPlayableIndex = 0;
    m_xPlayParams = Kelto_SoundEvent_PlayParams();
    m_xSavedPlayParams = Kelto_SoundEvent_PlayParams::Zero();
    m_xOffsetDirection.SetRandomUnit();
    m_pxVariablePlayParams = nullptr;
    m_iSoundSystemHandle = KELTO_INVALID_HANDLE;
    for (Kelto_SoundEvent_Controller*& rpx : m_apxChildren)
        rpx = nullptr;
}

// Begins pxPlayable on behalf of pxEvent. bApplyParameters asks for a new draw of the event's
// random volume, pitch and delay; the next entry of a sequence passes false to keep the draw it
// has. A null playable leaves the controller as it is.
void Kelto_SoundEvent_Controller::Start(Kelto_SoundPlayable* pxPlayable, bool bApplyParameters,
                                        Kelto_SoundEvent* pxEvent, Kelto_SoundEvent_Instance* pxInstance)
{
    if (!pxPlayable)
        return;
    m_pxEvent = pxEvent;
    m_pxInstance = pxInstance;

    // The limit is drawn once per controller life, so restarts share it.
    if (!(m_uFlags & FLAG_PLAY_TIME_LIMIT) && pxEvent && pxEvent->m_afDurationRange[1] != 0.0f)
    {
        m_uFlags |= FLAG_PLAY_TIME_LIMIT;
        m_fPlayTimeLeft = Kelto_Random::GetFloatInRange(pxEvent->m_afDurationRange[0], pxEvent->m_afDurationRange[1]);
    }
    m_uFlags &= ~FLAG_SAMPLE_LENGTH;

    if (bApplyParameters && pxEvent)
    {
        // Saved before the event's own factors go in, because a repeat starts from this copy.
        // Without it a fixed event volume of 0.5 would give 0.5, then 0.25, then 0.125.
        m_xSavedPlayParams = m_xPlayParams;
        pxEvent->ApplyPlayParams(&m_xPlayParams);
        if ((pxEvent->GetFlags() & KELTO_SOUNDEVENT_FLAG_DISTANCE_DELAY) && pxInstance && pxInstance->UsesPosition())
        {
            // The first active listener decides, and the distance is measured once, at the start;
            // later movement does not change the delay.
            for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
            {
                if (!Kelto_Audio_System::IsListenerActive(u))
                    continue;
                Kelto_Vector_3 xListener;
                Kelto_Audio_System::GetListenerTransform(&xListener, nullptr, u);
                m_xPlayParams.m_fDelay += (xListener - pxInstance->GetPosition()).Magnitude() / fSPEED_OF_SOUND;
                break;
            }
        }
    }

    if (!pxPlayable->IsSample())
    {
        Kelto_SoundEvent* pxInner = static_cast<Kelto_SoundEvent*>(pxPlayable);
        const u32 eType = pxInner->GetPlaybackType();
        if (eType == KELTO_PT_ALL || eType == KELTO_PT_VARIABLE)
        {
            // Children fill the slots from 0, so the walks that stop at an empty slot see all.
            u32 uChild = 0;
            for (u32 u = 0; u < pxInner->GetNumPlayables(); ++u)
            {
                if (u >= uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY)
                {
                    KELTO_ASSERT(u < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY, "too many events for simultaneous play");
                    break;
                }
                if (!Kelto_SoundEvent_System::AllocateController(&m_apxChildren[uChild]))
                    continue;
                Kelto_SoundEvent_Controller* pxChild = m_apxChildren[uChild++];
                pxChild->m_xPlayParams = m_xPlayParams;
                // This is the index in the event, not the slot: if playable 1 gets no controller,
                // playable 2 sits in slot 1 but keeps index 2. A repeat uses it to find the same
                // playable again.
                pxChild->m_uPlayableIndex = u;
                pxChild->Start(pxInner->GetPlayable(u), true, pxInner, pxInstance);
            }
        }
        else if (Kelto_SoundEvent_System::AllocateController(&m_apxChildren[0]))
        {
            m_apxChildren[0]->m_xPlayParams = m_xPlayParams;
            m_apxChildren[0]->Start(pxInner->ChoosePlayable(), true, pxInner, pxInstance);
        }
        // The parent does not wait itself, as the delay went to the children with the parameters.
        // With no child at all, the next Update finds nothing playing and finishes it.
        m_eState = STATE_PLAYING;
        m_uFlags |= FLAG_ACTIVE;
        return;
    }

    KELTO_ASSERT(pxPlayable->IsSample(), "must be a sample if not an event");
    const Kelto_SoundSample& xSample = *static_cast<const Kelto_SoundSample*>(pxPlayable);
    // The sample's factors go into a copy. In m_xPlayParams they would carry over to the next
    // sample of a sequence, which starts from the same parameters.
    Kelto_SoundEvent_PlayParams xParams = m_xPlayParams;
    xSample.ApplyPlayParams(&xParams);
    if (xSample.m_fPlayLength != 0.0f)
    {
        m_uFlags |= FLAG_SAMPLE_LENGTH;
        m_fSampleTimeLeft = xSample.m_fPlayLength;
    }
    if (pxEvent && pxEvent->GetPlaybackType() == KELTO_PT_VARIABLE)
        SetupVariablePlay(xParams, xSample);
    CreateVoice(xSample, xSample.m_bLooping, xParams);
    if (m_iSoundSystemHandle != KELTO_INVALID_HANDLE)
    {
        m_uFlags |= FLAG_ACTIVE;
        if (pxInstance)
            pxInstance->AddPlayController(this);
    }
    else
        m_uFlags &= ~FLAG_ACTIVE;
}

// The state is allocated once and reused by restarts. Hold times of 0 make UpdateMix draw the
// first targets as soon as time has passed, and the sample's factors are kept because each new
// target has to include them.
void Kelto_SoundEvent_Controller::SetupVariablePlay(const Kelto_SoundEvent_PlayParams& xParams,
                                                    const Kelto_SoundSample& xSample)
{
    if (!m_pxVariablePlayParams)
        m_pxVariablePlayParams = KELTO_NEW Kelto_SoundEvent_VariablePlayState;
    Kelto_SoundEvent_VariablePlayState& x = *m_pxVariablePlayParams;
    x.m_fCurrentVolume = x.m_fTargetVolume = xParams.m_fVolume;
    x.m_fCurrentPitch = x.m_fTargetPitch = xParams.m_fPitch;
    x.m_fBaseVolume = xSample.m_fVolumeFactor;
    x.m_fBasePitch = xSample.m_fPitchFactor;
    x.m_fVolumeHoldTimeLeft = x.m_fPitchHoldTimeLeft = 0.0f;
    x.m_fVolumeRate = x.m_fPitchRate = 0.0f;
}

// Creates the voice and sets it up, but leaves the playing to BeginPlay, at once or after the
// delay. For ordinary events UpdateMix later refreshes the volume, the time scale and the two
// wet/dry levels; the occlusion, Doppler, preset DSP and spread choices made here are not
// revisited there.
void Kelto_SoundEvent_Controller::CreateVoice(const Kelto_SoundSample& xSample, bool bLooping,
                                              const Kelto_SoundEvent_PlayParams& xParams)
{
    KELTO_ASSERT(m_iSoundSystemHandle == KELTO_INVALID_HANDLE, "handle already set");
    const Kelto_SoundEvent& xEvent = *m_pxEvent;
    const bool bSpatial = xEvent.m_iSpeakerMapping == static_cast<s32>(KELTO_SPEAKER_MAPPING_SPATIAL);
    const f32 fPriority = static_cast<f32>(xEvent.GetVoicePriority());
    m_iSoundSystemHandle = xSample.m_bStreamed
                               ? Kelto_Audio_System::CreateStreamVoice(xSample.m_uBufferHash, bSpatial, false, fPriority)
                               : Kelto_Audio_System::CreateSampleVoice(xSample.m_uBufferHash, bSpatial, false, fPriority);
    KELTO_ASSERT(m_iSoundSystemHandle != KELTO_INVALID_HANDLE || !Kelto_Audio_System::InitialisedOK(),
                 "failed to create sound for sound event");
    if (m_iSoundSystemHandle == KELTO_INVALID_HANDLE)
        return;

    // A handle without a voice (a platform with no output) still plays: a looping sample runs
    // until its owner stops it, a one-shot counts as finished at the next update.
    m_uFlags = bLooping ? (m_uFlags | FLAG_LOOPING) : (m_uFlags & ~FLAG_LOOPING);
    m_fDelay = xParams.m_fDelay;
    // Volume and pitch here include the sample's factors, which m_xPlayParams lacks, so later
    // updates must start from these fields.
    m_fVolume = xParams.m_fVolume;
    m_fPitch = xParams.m_fPitch;

    const Kelto_Sound_Mixer_Channel* pxChannel = xParams.m_pxChannel;
    const u32 uSwitches = xParams.m_uSwitches;
    const Kelto_Phonon* pxPhonon = m_pxInstance ? m_pxInstance->GetPhonon() : nullptr;
    if (m_pxInstance && (pxPhonon || m_pxInstance->UsesPosition()))
        m_uFlags |= FLAG_POSITION;

    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle))
    {
        const f32 fInstanceVolume = m_pxInstance ? m_pxInstance->GetVolume() * m_pxInstance->GetFadeLevel() : 1.0f;
        const f32 fInstancePitch = m_pxInstance ? m_pxInstance->GetPitch() : 1.0f;
        pxVoice->SetVolume(fInstanceVolume * xParams.m_fVolume * Mixer::GetChannelVolume(pxChannel));
        pxVoice->SetPitch(fInstancePitch * xParams.m_fPitch);
        pxVoice->SetAffectedByTimeScale(!Mixer::GetChannelIgnoreTimeScale(pxChannel));
        // The event's switch and the channel must both allow an effect: a cleared switch sets the
        // wet level to 0 or turns the feature off. Occlusion and its filter also need a spatial
        // mapping; Doppler does not ask for one.
        pxVoice->SetReverbWetDry(Mixer::GetChannelReverbWetDry(pxChannel) *
                                 ((uSwitches & KELTO_SOUNDEVENT_SWITCH_REVERB) ? 1.0f : 0.0f));
        pxVoice->SetOcclusionFilter(bSpatial && (uSwitches & KELTO_SOUNDEVENT_SWITCH_OCCLUSION_FILTER) &&
                                    Mixer::GetChannelUseOcclusionFilter(pxChannel));
        pxVoice->SetUseDoppler((uSwitches & KELTO_SOUNDEVENT_SWITCH_DOPPLER) && Mixer::GetChannelUseDoppler(pxChannel));
        pxVoice->SetUseOcclusion(bSpatial && (uSwitches & KELTO_SOUNDEVENT_SWITCH_OCCLUSION) &&
                                 Mixer::GetChannelUseOcclusion(pxChannel));
        pxVoice->SetMasterDSPWetDry(Mixer::GetChannelMasterDSPWetDry(pxChannel) *
                                    ((uSwitches & KELTO_SOUNDEVENT_SWITCH_MASTER_DSP) ? 1.0f : 0.0f));
        pxVoice->SetPresetDSPFlag((uSwitches & KELTO_SOUNDEVENT_SWITCH_PRESET_DSP) && Mixer::IsMasterDSPActive());
        pxVoice->SetNearFieldSpread(!(uSwitches & KELTO_SOUNDEVENT_SWITCH_NO_NEAR_FIELD_SPREAD));

        // A phonon takes precedence over the instance position, and its own box or sphere replaces
        // the event's inner and outer distances.
        if (pxPhonon)
        {
            pxVoice->SetPosition(pxPhonon->m_xPosition);
            if (pxPhonon->m_uFlags & KELTO_PHONON_FLAG_BOX)
                pxVoice->SetBoxAttenuation(pxPhonon->m_xBoxCentre, pxPhonon->m_xBoxHalfExtents,
                                           (pxPhonon->m_uFlags & KELTO_PHONON_FLAG_ORIENTED) ? pxPhonon->m_xOrientation
                                                                                            : Kelto_Maths::IdentityQuat);
            else
                pxVoice->SetSphereAttenuation(pxPhonon->m_fMinimumDistance, pxPhonon->m_fMaximumDistance);
            if (pxPhonon->m_uFlags & KELTO_PHONON_FLAG_CLIPPED)
            {
                pxVoice->SetInvertVolumeGroup((pxPhonon->m_uFlags & KELTO_PHONON_FLAG_CLIP_INVERTED) != 0);
                pxVoice->SetVolumeGroup(&pxPhonon->m_xClipVolume);
                pxVoice->SetVolumeGroupFadeDistance(pxPhonon->m_fClipValue);
            }
        }
        else if (m_uFlags & FLAG_POSITION)
        {
            pxVoice->SetPosition(m_pxInstance->GetPosition());
            pxVoice->SetSphereAttenuation(xEvent.GetInnerDistance(), xEvent.GetOuterDistance());
        }
        pxVoice->SetHasPosition((m_uFlags & FLAG_POSITION) != 0);
        if (m_uFlags & FLAG_POSITION)
            pxVoice->SetAttenuationCurve(xParams.m_pxCurve);

        pxVoice->SetSpeakerMappingType(static_cast<u32>(xEvent.m_iSpeakerMapping));
        if (!bSpatial)
            pxVoice->SetUseRearFill(xEvent.m_iRearFillMode == 1);
        else
        {
            pxVoice->SetPositionalMode(static_cast<u32>(xEvent.m_iPositionalMode));
            // Maps pan values of 0 to 1 onto -1 to 1; a pan of 0.5 and 1 becomes 0 and 1.
            if (xEvent.m_iPositionalMode == static_cast<s32>(KELTO_AUDIO_POSITION_FIXED_GAINS))
                pxVoice->PanToDirection(Kelto_Vector_2(xParams.m_fPanX * 2.0f - 1.0f, xParams.m_fPanY * 2.0f - 1.0f));
            else if (xEvent.m_iPositionalMode == static_cast<s32>(KELTO_AUDIO_POSITION_LISTENER_RELATIVE))
                pxVoice->SetListenerOffset(m_xOffsetDirection);
        }
    }

    // Without a delay the old state is left in place, since BeginPlay reads it to recognise a
    // restart.
    if (m_fDelay != 0.0f)
        m_eState = STATE_DELAY;
    else
        BeginPlay();
}

// Starts the voice that CreateVoice prepared. A fade length of 0 in STATE_STOPPED means that no
// fade was under way at the end, as Update clears the length once a fade-in completes. An entry
// that ended through a fade-out of nonzero length still has that length, so its repeat fades in.
void Kelto_SoundEvent_Controller::BeginPlay()
{
    // A restart after a normal end does not fade in again.
    if (m_eState == STATE_STOPPED && m_fFadeLength == 0.0f)
        m_eState = STATE_PLAYING;
    else
    {
        m_fFadeLength = m_pxEvent ? m_pxEvent->GetFadeInTime() : 0.0f;
        m_fFadePosition = 0.0f;
        m_eState = m_fFadeLength > 0.0f ? STATE_FADING_IN : STATE_PLAYING;
    }
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle))
    {
        // CreateVoice has set the full volume, so without this a fade-in would begin with a burst
        // at that level.
        if (m_eState != STATE_PLAYING)
            pxVoice->SetVolume(0.0f);
        pxVoice->Play();
    }
}

// Used for delays, fades and drift, so these follow the channel's choice of time scale. The
// play-time limit and the sample length count with GetFrameTime whatever the channel says.
f32 Kelto_SoundEvent_Controller::GetFrameTimeOfChannel() const
{
    return Mixer::GetChannelIgnoreTimeScale(m_xPlayParams.m_pxChannel) ? Kelto_Timers::GetFrameTime()
                                                                       : Kelto_Timers::GetGameFrameTime();
}

// The position rises in a fade-in and falls in a fade-out, so one quotient serves both: 0.5 of 2
// seconds gives 0.25 either way.
f32 Kelto_SoundEvent_Controller::GetFadeFraction() const
{
    if ((m_eState == STATE_FADING_IN || m_eState == STATE_FADING_OUT) && m_fFadeLength > 0.0f)
        return m_fFadePosition / m_fFadeLength;
    return 1.0f;
}

// Children are updated before their parent, so IsStillPlaying sees their state of this frame. A
// finished child stays in its slot until StopVoice; emptying the slot earlier would end the walks
// at the gap. The result is also true when a repeat or the next entry has just started.
bool Kelto_SoundEvent_Controller::Update(bool bUpdateMix)
{
    for (Kelto_SoundEvent_Controller* pxChild : m_apxChildren)
    {
        if (!pxChild)
            break;
        pxChild->Update(bUpdateMix);
    }
    if (!(m_uFlags & FLAG_ACTIVE))
        return false;
    if (m_uFlags & FLAG_PLAY_TIME_LIMIT)
    {
        m_fPlayTimeLeft -= Kelto_Timers::GetFrameTime();
        // Reached again in each frame of the fade, where FadeOut returns at once. If the fade-out
        // time is 0, the voice stops here and the switch below sees STATE_STOPPED.
        if (m_fPlayTimeLeft <= 0.0f)
            FadeOut();
    }
    const f32 fDeltaTime = GetFrameTimeOfChannel();
    switch (m_eState)
    {
    case STATE_DELAY:
        m_fDelay -= fDeltaTime;
        if (m_fDelay <= 0.0f)
        {
            m_fDelay = 0.0f;
            // The mix may have changed during the delay, so the voice is brought up to date before
            // it starts to play.
            UpdateMix(true);
            BeginPlay();
        }
        break;
    case STATE_FADING_OUT:
        m_fFadePosition -= fDeltaTime;
        if (m_fFadePosition <= 0.0f)
        {
            // StopVoice must come first. It gives up the voice and children that a new Start would
            // replace, and it clears FLAG_ACTIVE, which after a restart would end the new entry.
            StopVoice();
            OnPlayableFinished();
        }
        else
            UpdateMix(true);
        break;
    case STATE_STOPPED:
        m_uFlags &= ~FLAG_ACTIVE;
        break;
    default:
    {
        if (m_eState == STATE_FADING_IN)
        {
            m_fFadePosition += fDeltaTime;
            if (m_fFadePosition >= m_fFadeLength)
            {
                m_eState = STATE_PLAYING;
                m_fFadeLength = 0.0f;
                m_fFadePosition = 0.0f;
            }
            // The level moves in each frame of the fade, and the frame that completes it still has
            // to write the full volume.
            bUpdateMix = true;
        }
        bool bExpired = false;
        if (m_uFlags & FLAG_SAMPLE_LENGTH)
        {
            m_fSampleTimeLeft -= Kelto_Timers::GetFrameTime();
            bExpired = m_fSampleTimeLeft <= 0.0f;
        }
        // An expired play length leads to a fade-out, while a voice that ended by itself has
        // nothing left to fade and finishes at once.
        if (IsStillPlaying() && !bExpired)
            UpdateMix(bUpdateMix);
        else if (bExpired)
            FadeOut();
        else
        {
            StopVoice();
            OnPlayableFinished();
        }
        break;
    }
    }
    return (m_uFlags & FLAG_ACTIVE) != 0;
}

// A parent has no voice of its own, so one active child is enough to keep it going. A looping
// sample counts as playing without a look at its voice.
bool Kelto_SoundEvent_Controller::IsStillPlaying()
{
    if (m_apxChildren[0])
    {
        for (const Kelto_SoundEvent_Controller* pxChild : m_apxChildren)
        {
            if (!pxChild)
                break;
            if (pxChild->m_uFlags & FLAG_ACTIVE)
                return true;
        }
        return false;
    }
    if (m_iSoundSystemHandle != KELTO_INVALID_HANDLE)
    {
        if (m_uFlags & FLAG_LOOPING)
            return true;
        Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle);
        return pxVoice && pxVoice->IsPlaying();
    }
    return false;
}

// The fade-out begins at the level reached so far, to avoid a jump. Halfway through a fade-in,
// with a fade-out time of 2 seconds, the position is 0.5 * 2 = 1, so silence comes after 1 second.
// A controller still in its delay has level 0 and ends at once.
void Kelto_SoundEvent_Controller::FadeOut()
{
    if (m_eState == STATE_FADING_OUT)
        return;
    f32 fLevel = 1.0f;
    if (m_eState == STATE_DELAY)
        fLevel = 0.0f;
    else if (m_eState == STATE_FADING_IN && m_fFadeLength > 0.0f)
        fLevel = m_fFadePosition / m_fFadeLength;
    m_eState = STATE_FADING_OUT;
    m_fFadeLength = m_pxEvent ? m_pxEvent->GetFadeOutTime() : 0.0f;
    m_fFadePosition = fLevel * m_fFadeLength;
    if (m_fFadePosition <= 0.0f)
    {
        StopVoice();
        OnPlayableFinished();
    }
}

// Ends the sound without deciding what comes next. The variable state is kept for a restart.
void Kelto_SoundEvent_Controller::StopVoice()
{
    for (Kelto_SoundEvent_Controller*& rpxChild : m_apxChildren)
    {
        if (!rpxChild)
            break;
        Kelto_SoundEvent_System::DeallocateController(&rpxChild);
    }
    if (m_iSoundSystemHandle != KELTO_INVALID_HANDLE)
    {
        Kelto_Audio_System::ReleaseVoice(m_iSoundSystemHandle);
        if (m_pxInstance)
            m_pxInstance->RemovePlayController(this);
    }
    m_uFlags &= ~FLAG_ACTIVE;
    m_eState = STATE_STOPPED;
}

// Chooses between the next entry, a repeat and the end. It relies on StopVoice having cleared
// FLAG_ACTIVE: the early return for a used-up play-time limit leaves the flag alone, and a
// successful Start sets it again.
void Kelto_SoundEvent_Controller::OnPlayableFinished()
{
    if ((m_uFlags & FLAG_PLAY_TIME_LIMIT) && m_fPlayTimeLeft <= 0.0f)
        return;
    if (!m_pxEvent)
    {
        m_uFlags &= ~FLAG_ACTIVE;
        return;
    }
    const u32 eType = m_pxEvent->GetPlaybackType();
    // With three entries the index goes 0, 1, 2; at 2 the test 2 + 1 < 3 fails, and the repeat
    // flag decides.
    if (eType == KELTO_PT_SEQUENTIAL && m_uPlayableIndex + 1 < m_pxEvent->GetNumPlayables())
    {
        ++m_uPlayableIndex;
        // The parameters stay as drawn, so the next entry gets the same event volume and pitch and
        // waits the same delay again.
        Start(m_pxEvent->GetPlayable(m_uPlayableIndex), false, m_pxEvent, m_pxInstance);
        return;
    }
    if (m_pxEvent->GetFlags() & KELTO_SOUNDEVENT_FLAG_REPEAT)
    {
        m_xPlayParams = m_xSavedPlayParams;
        Kelto_SoundPlayable* pxPlayable = nullptr;
        // ChoosePlayable does not serve these two types: each child of such an event repeats its
        // own playable, independently of its siblings.
        if (eType != KELTO_PT_ALL && eType != KELTO_PT_VARIABLE)
        {
            m_uPlayableIndex = 0;
            pxPlayable = m_pxEvent->ChoosePlayable();
        }
        else
            pxPlayable = m_pxEvent->GetPlayable(m_uPlayableIndex);
        Start(pxPlayable, true, m_pxEvent, m_pxInstance);
        return;
    }
    m_uFlags &= ~FLAG_ACTIVE;
}

// Does nothing for a controller whose sound comes from children. Ordinary events write the mix
// only on request; a variable event goes on regardless, since its volume and pitch drift with
// time.
void Kelto_SoundEvent_Controller::UpdateMix(bool bUpdateMix)
{
    if (m_iSoundSystemHandle == KELTO_INVALID_HANDLE)
        return;
    const Kelto_Sound_Mixer_Channel* pxChannel = m_xPlayParams.m_pxChannel;
    const f32 fInstanceVolume = m_pxInstance ? m_pxInstance->GetVolume() * m_pxInstance->GetFadeLevel() : 1.0f;
    const f32 fInstancePitch = m_pxInstance ? m_pxInstance->GetPitch() : 1.0f;
    Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle);
    if (!m_pxEvent || m_pxEvent->GetPlaybackType() != KELTO_PT_VARIABLE)
    {
        if (!bUpdateMix)
            return;
        const f32 fVolume = fInstanceVolume * m_fVolume * Mixer::GetChannelVolume(pxChannel) * GetFadeFraction();
        if (pxVoice)
        {
            const u32 uSwitches = m_xPlayParams.m_uSwitches;
            pxVoice->SetVolume(fVolume);
            pxVoice->SetAffectedByTimeScale(!Mixer::GetChannelIgnoreTimeScale(pxChannel));
            pxVoice->SetMasterDSPWetDry(Mixer::GetChannelMasterDSPWetDry(pxChannel) *
                                        ((uSwitches & KELTO_SOUNDEVENT_SWITCH_MASTER_DSP) ? 1.0f : 0.0f));
            pxVoice->SetReverbWetDry(Mixer::GetChannelReverbWetDry(pxChannel) *
                                     ((uSwitches & KELTO_SOUNDEVENT_SWITCH_REVERB) ? 1.0f : 0.0f));
        }
        return;
    }
    if (!m_pxVariablePlayParams)
    {
        KELTO_ASSERT(m_pxVariablePlayParams, "");
        StopVoice();
        return;
    }
    Kelto_SoundEvent_VariablePlayState& x = *m_pxVariablePlayParams;
    const Kelto_SoundEvent_VariableParams xDefaults;
    const Kelto_SoundEvent_VariableParams& xRanges =
        m_pxEvent->m_pxVariableParams ? *m_pxEvent->m_pxVariableParams : xDefaults;
    const f32 fDeltaTime = GetFrameTimeOfChannel();
    // Compared before the drift, so the step that reaches the target is still sent to the voice.
    bool bVolumeChanged = bUpdateMix || x.m_fTargetVolume != x.m_fCurrentVolume;
    bool bPitchChanged = x.m_fTargetPitch != x.m_fCurrentPitch;

    // One drifting value: hold, then ramp to a new random target.
    auto Drift = [&](f32& rfCurrent, f32& rfTarget, f32& rfHold, f32& rfRate, const f32* afRange, f32 fSaved,
                     f32 fBase, f32 fRampMin, f32 fRampMax, bool& rbChanged) {
        rfHold -= fDeltaTime;
        if (rfHold >= 0.0f)
        {
            if (rfTarget != rfCurrent)
            {
                rfCurrent += rfRate * fDeltaTime;
                if ((rfRate > 0.0f && rfCurrent > rfTarget) || (rfRate < 0.0f && rfCurrent < rfTarget))
                    rfCurrent = rfTarget;
            }
            return;
        }
        rfCurrent = rfTarget;
        // The saved parameters exclude this event's own draw, so the product matches what a fresh
        // start would give, and successive draws do not build on each other.
        rfTarget = Kelto_Random::GetFloatInRange(afRange[0], afRange[1]) * fSaved * fBase;
        rfHold = Kelto_Random::GetFloatInRange(xRanges.m_fHoldTimeMin, xRanges.m_fHoldTimeMax);
        // The ramp is a share of the hold: with a hold of 4 seconds and a share of 0.25, going
        // from 0.6 to 1.0 takes 1 second at a rate of 0.4, and the value then rests for about 3
        // seconds.
        const f32 fRamp = Kelto_Random::GetFloatInRange(fRampMin, fRampMax) * rfHold;
        if (fRamp <= 0.0f)
        {
            // With no ramp time the value jumps, which also avoids a division by 0. The flag must
            // be set because the comparison made earlier may have found no difference.
            rfCurrent = rfTarget;
            rbChanged = true;
        }
        else
            rfRate = (rfTarget - rfCurrent) / fRamp;
    };
    Drift(x.m_fCurrentVolume, x.m_fTargetVolume, x.m_fVolumeHoldTimeLeft, x.m_fVolumeRate, m_pxEvent->m_afVolumeRange,
          m_xSavedPlayParams.m_fVolume, x.m_fBaseVolume, xRanges.m_fVolumeRampMin, xRanges.m_fVolumeRampMax,
          bVolumeChanged);
    // Kept in step so that SetVoiceVolume works from the drifted value and not from the one set at
    // the start.
    m_fVolume = x.m_fCurrentVolume;
    Drift(x.m_fCurrentPitch, x.m_fTargetPitch, x.m_fPitchHoldTimeLeft, x.m_fPitchRate, m_pxEvent->m_afPitchRange,
          m_xSavedPlayParams.m_fPitch, x.m_fBasePitch, xRanges.m_fPitchRampMin, xRanges.m_fPitchRampMax, bPitchChanged);
    m_fPitch = x.m_fCurrentPitch;
    if (bVolumeChanged && pxVoice)
        pxVoice->SetVolume(fInstanceVolume * x.m_fCurrentVolume * Mixer::GetChannelVolume(pxChannel) * GetFadeFraction());
    if (bPitchChanged && pxVoice)
        pxVoice->SetPitch(fInstancePitch * x.m_fCurrentPitch);
}

// StopVoice keeps the variable state for restarts, so it has to be freed here.
void Kelto_SoundEvent_Controller::Release()
{
    StopVoice();
    delete m_pxVariablePlayParams;
    m_pxVariablePlayParams = nullptr;
}

// Acts on this controller's own voice; children that hold voices are registered with the instance
// themselves.
void Kelto_SoundEvent_Controller::SetVoiceVolume(f32 fInstanceVolume)
{
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle))
        pxVoice->SetVolume(m_fVolume * fInstanceVolume * Mixer::GetChannelVolume(m_xPlayParams.m_pxChannel));
}

void Kelto_SoundEvent_Controller::SetVoicePitch(f32 fPitch)
{
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle))
        pxVoice->SetPitch(m_fPitch * fPitch);
}

// FLAG_POSITION is set in CreateVoice, so a voice created without a position ignores the movement
// of its instance.
void Kelto_SoundEvent_Controller::SetVoicePosition(const Kelto_Vector_3& xPosition)
{
    if (!(m_uFlags & FLAG_POSITION))
        return;
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(m_iSoundSystemHandle))
        pxVoice->SetPosition(xPosition);
}

// Finished children count too, as long as they sit in a slot. Two children, one of which has three
// of its own, give (1 + 0) + (1 + 3) = 5.
u32 Kelto_SoundEvent_Controller::CountDescendants() const
{
    u32 uCount = 0;
    for (const Kelto_SoundEvent_Controller* pxChild : m_apxChildren)
    {
        if (!pxChild)
            break;
        uCount += 1 + pxChild->CountDescendants();
    }
    return uCount;
}
