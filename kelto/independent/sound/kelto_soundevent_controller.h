/*
 * Declares the controller that a sound instance drives for each playable, and the block of volume
 * and pitch state it can point to. An instance takes a controller from the pool, calls Start once,
 * then calls Update every frame and reads the result to see whether the play goes on. Changes of
 * volume, pitch and position are pushed down separately through the SetVoice methods. Each
 * controller points back to its instance and down to its children, so one play forms a tree.
 */
#ifndef KELTO_SOUNDEVENT_CONTROLLER_H
#define KELTO_SOUNDEVENT_CONTROLLER_H

// Plays one playable of an instance: a sample through one voice, run through delay, fade-in,
// play, fade-out and stop; a nested event through up to 8 child controllers. The play
// parameters accumulate down the chain. Controllers come from the system's pool of 128 and
// are initialised by Reset, never by a constructor.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

class Kelto_SoundEvent_Instance;

// Volume and pitch have separate targets, rates and hold times, so neither has to change in step
// with the other.
struct Kelto_SoundEvent_VariablePlayState
{
    f32 m_fCurrentVolume;
    f32 m_fCurrentPitch;
    f32 m_fTargetVolume;
    f32 m_fTargetPitch;
    f32 m_fVolumeHoldTimeLeft;
    f32 m_fPitchHoldTimeLeft;
    f32 m_fVolumeRate;
    f32 m_fPitchRate;
    f32 m_fBaseVolume;
    f32 m_fBasePitch;
};

class Kelto_SoundEvent_Controller
{
public:
    enum State : u32
    {
        STATE_DELAY = 0,
        STATE_FADING_IN = 1,
        STATE_PLAYING = 2,
        STATE_FADING_OUT = 3,
        STATE_STOPPED = 4,
    };
    // Each flag is one bit of m_uFlags, so they combine: looping and active together read 0x5.
    static const u32 FLAG_LOOPING = 0x1u;
    static const u32 FLAG_POSITION = 0x2u;
    static const u32 FLAG_ACTIVE = 0x4u;
    static const u32 FLAG_PLAY_TIME_LIMIT = 0x8u;
    static const u32 FLAG_SAMPLE_LENGTH = 0x10u;

    void Reset();
    void Start(Kelto_SoundPlayable* pxPlayable, bool bApplyParameters, Kelto_SoundEvent* pxEvent,
               Kelto_SoundEvent_Instance* pxInstance);
    // The instance ORs the results of its controllers, so a single true keeps the whole play
    // going.
    bool Update(bool bUpdateMix);
    void Release();
    // Expects the instance volume with the fade already multiplied in: volume 0.8 at fade level
    // 0.5 arrives as 0.4.
    void SetVoiceVolume(f32 fInstanceVolume);
    void SetVoicePitch(f32 fPitch);
    void SetVoicePosition(const Kelto_Vector_3& xPosition);
    u32 CountDescendants() const;

    Kelto_SoundEvent* GetEvent() const { return m_pxEvent; }
    u32 GetState() const { return m_eState; }
    u32 GetFlags() const { return m_uFlags; }
    f32 GetDelay() const { return m_fDelay; }
    f32 GetVolume() const { return m_fVolume; }
    f32 GetPitch() const { return m_fPitch; }
    f32 GetFadeLength() const { return m_fFadeLength; }
    f32 GetFadePosition() const { return m_fFadePosition; }
    f32 GetPlayTimeLeft() const { return m_fPlayTimeLeft; }
    s32 GetVoiceHandle() const { return m_iSoundSystemHandle; }
    const Kelto_SoundEvent_PlayParams& GetPlayParams() const { return m_xPlayParams; }
    void SetPlayParams(const Kelto_SoundEvent_PlayParams& xParams) { m_xPlayParams = xParams; }
    // Set before Start when an instance plays several playables, because slot and playable index
    // differ after a failed allocation.
    void SetPlayableIndex(u32 uIndex) { m_uPlayableIndex = uIndex; }
    Kelto_SoundEvent_Controller* GetChild(u32 uSlot) const
    {
        // A slot past the end yields null instead of a read outside the array.
        return uSlot < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY ? m_apxChildren[uSlot] : nullptr;
    }

private:
    void SetupVariablePlay(const Kelto_SoundEvent_PlayParams& xParams, const Kelto_SoundSample& xSample);
    void CreateVoice(const Kelto_SoundSample& xSample, bool bLooping, const Kelto_SoundEvent_PlayParams& xParams);
    void BeginPlay();
    bool IsStillPlaying();
    void FadeOut();
    void StopVoice();
    void OnPlayableFinished();
    void UpdateMix(bool bUpdateMix);
    f32 GetFrameTimeOfChannel() const;
    f32 GetFadeFraction() const;

    Kelto_SoundEvent* m_pxEvent;
    Kelto_SoundEvent_Instance* m_pxInstance;
    u32 m_eState;
    u32 m_uFlags;
    f32 m_fDelay;
    f32 m_fPlayTimeLeft;
    f32 m_fSampleTimeLeft;
    f32 m_fVolume;
    f32 m_fPitch;
    f32 m_fFadeLength;
    f32 m_fFadePosition;
    u32 m_uPlayableIndex;
    Kelto_SoundEvent_PlayParams m_xPlayParams;
    Kelto_SoundEvent_PlayParams m_xSavedPlayParams;
    Kelto_Vector_3 m_xOffsetDirection;
    Kelto_SoundEvent_VariablePlayState* m_pxVariablePlayParams;
    s32 m_iSoundSystemHandle;
    Kelto_SoundEvent_Controller* m_apxChildren[uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY];
};

#endif
