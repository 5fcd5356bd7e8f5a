#ifndef KELTO_SOUNDEVENT_INSTANCE_H
#define KELTO_SOUNDEVENT_INSTANCE_H

// One play of a sound event behind a handle: what the caller asked for, the first controllers
// that play the event's playables, the controllers below that own a voice, the child instance
// of the event's start event, and the mixer preset and instance count that the play holds.
// Looping positioned plays are range culled: silent (no controllers, no count) while no
// listener is within the event's radius, yet still playing.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

class Kelto_SoundEvent_Instance
{
public:
    Kelto_SoundEvent_Instance();
    ~Kelto_SoundEvent_Instance();
    Kelto_SoundEvent_Instance(const Kelto_SoundEvent_Instance&) = delete;
    Kelto_SoundEvent_Instance& operator=(const Kelto_SoundEvent_Instance&) = delete;

    void Play(Kelto_SoundEvent* pxEvent, const Kelto_Vector_3* pxPosition, f32 fVolume, f32 fPitch);
    void PlayPhonon(const Kelto_Phonon* pxPhonon);
    void SetInitialPosition(const Kelto_Vector_3& xPosition);
    void Update(bool bLevelsRecomputed);
    void Stop(f32 fFadeTime, bool bPlayStopEvent);
    void StopNow();
    void Reset();

    void SetPosition(const Kelto_Vector_3& xPosition);
    void SetVolume(f32 fVolume);
    void SetPitch(f32 fPitch);
    // A float the caller keeps with the play (the heartbeat's rate against the resting rate); no
    // playback on this platform reads it.
    void SetFactor(f32 fFactor) { m_fFactor = fFactor; }
    f32 GetFactor() const { return m_fFactor; }

    bool IsPlaying() const { return m_bPlaying; }
    bool IsPlayingInternal() const { return m_bPlayingInternal; }
    bool IsRangeCulled() const { return m_bPlaying && !m_bPlayingInternal; }
    bool IsSubjectToRangeCulling() const { return m_bRangeCulled; }
    bool IsFadingOut() const { return m_bFadingOut; }

    void AddPlayController(Kelto_SoundEvent_Controller* pxController);
    void RemovePlayController(Kelto_SoundEvent_Controller* pxController);
    u32 CountControllers() const;
    u32 CountVoices() const { return m_uNumPlayControllers; }
    f32 GetMaxInnerDistance() const;
    f32 GetMaxOuterDistance() const;

    s32 GetSourceGuid() const { return m_iSourceGuid; }
    void SetSourceGuid(s32 iGuid) { m_iSourceGuid = iGuid; }
    u32 GetReportCounter() const { return m_uReportCounter; }
    void SetReportCounter(u32 uCounter) { m_uReportCounter = uCounter; }
    f32 GetStartTime() const { return m_fStartTime; }
    f32 GetVolume() const { return m_fVolume; }
    f32 GetPitch() const { return m_fPitch; }
    f32 GetFadeLevel() const { return m_fFadeLevel; }
    bool IsLooping() const { return m_bLooping; }
    bool IsWaitingToBeReleased() const { return m_bWaitingToBeReleased; }
    void SetWaitingToBeReleased(bool bWaiting) { m_bWaitingToBeReleased = bWaiting; }
    bool HasNoExternalHandle() const { return m_bNoExternalHandle; }
    void SetNoExternalHandle(bool bNone) { m_bNoExternalHandle = bNone; }
    Kelto_SoundEvent* GetEvent() const { return m_pxEvent; }
    const Kelto_Phonon* GetPhonon() const { return m_pxPhonon; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    bool UsesPosition() const { return m_bUsePosition; }
    u32 GetInstanceCountKey() const { return m_uInstanceCountKey; }
    s32 GetChildHandle() const { return m_iChildHandle; }
    Kelto_SoundEvent_Controller* GetFirstController(u32 uSlot) const
    {
        return uSlot < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY ? m_apxFirstController[uSlot] : nullptr;
    }

private:
    void PlayInternal(bool bPlayStartEvent);
    void PlayStartEvent();
    void PlayStopEvent();
    void StartControllers();
    void StopControllers();
    void CheckRange(bool bPlayStartEvent);
    void UnqueueActivePreset();
    void ReleaseFirstControllers();

    Kelto_SoundEvent_Controller* m_apxFirstController[uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY];
    Kelto_SoundEvent_Controller* m_apxPlayController[uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY];
    Kelto_Vector_3 m_xPosition;
    s32 m_iSourceGuid;
    s32 m_iChildHandle;
    u32 m_uInstanceCountKey;
    u32 m_uActivePreset;
    Kelto_SoundEvent* m_pxEvent;
    const Kelto_Phonon* m_pxPhonon;
    u32 m_uNumPlayControllers;
    u32 m_uReportCounter;
    f32 m_fStartTime;
    f32 m_fVolume;
    f32 m_fPitch;
    f32 m_fFactor;
    f32 m_fVolumeFadeRate;
    f32 m_fFadeLevel;
    f32 m_fOuterRadius;
    bool m_bWaitingToBeReleased;
    bool m_bNoExternalHandle;
    bool m_bPlaying;
    bool m_bPlayingInternal;
    bool m_bLooping;
    bool m_bRangeCulled;
    bool m_bUsePosition;
    bool m_bFadingOut;
};

#endif
