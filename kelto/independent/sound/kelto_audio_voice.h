#ifndef KELTO_AUDIO_VOICE_H
#define KELTO_AUDIO_VOICE_H

// One playing sound as the output device must render it: where it is, how loud it is for
// each output speaker, its pitch, doppler and HRTF amounts, its reverb and master-DSP sends
// and its occlusion. The platform audio layer derives its real voices from this class and
// implements playback; the base computes, once per frame in Update, every value the platform
// reads back. A platform without an output device (this server) makes no voices at all.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/sound/kelto_audio_system.h"

class Kelto_Audio_Graph;
class Kelto_VolumeGroup;

enum Kelto_Audio_SpeakerMapping : u32
{
    KELTO_SPEAKER_MAPPING_SPATIAL = 0,
    KELTO_SPEAKER_MAPPING_DIRECT = 1,
};

enum Kelto_Audio_Attenuation : u32
{
    KELTO_AUDIO_ATTENUATION_NONE = 0,
    KELTO_AUDIO_ATTENUATION_SPHERE = 1,
    KELTO_AUDIO_ATTENUATION_BOX = 2,
};

enum Kelto_Audio_PositionalMode : u32
{
    KELTO_AUDIO_POSITION_WORLD = 0,
    KELTO_AUDIO_POSITION_FIXED_GAINS = 1,
    KELTO_AUDIO_POSITION_LISTENER_RELATIVE = 2,
};

class Kelto_Audio_Voice
{
public:
    // No listener found.
    static constexpr u32 NO_LISTENER = 0xFFFFu;

    explicit Kelto_Audio_Voice(const char* szName = nullptr);
    virtual ~Kelto_Audio_Voice();
    Kelto_Audio_Voice(const Kelto_Audio_Voice&) = delete;
    Kelto_Audio_Voice& operator=(const Kelto_Audio_Voice&) = delete;

    // The gain pipeline, doppler and occlusion; the platform calls it once per frame from its
    // per-frame update, so that occlusion time counts against the frame's quota.
    virtual void Update();
    // Hands the values computed by Update to the output device.
    virtual void Commit() = 0;
    virtual void Play() = 0;
    virtual bool IsPlaying() = 0;
    // Seconds into the sound data.
    virtual f32 GetPlayPosition() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // True while the platform is not ready to start.
    virtual bool IsPreparing() { return false; }
    virtual void ApplySeekHook() = 0;
    // Owners call it just before Play.
    virtual void Stop() = 0;
    // Channels of the voice's sound data; below 3 is mono or stereo.
    virtual u32 GetNumChannels() = 0;

    // Properties.
    void SetVolume(f32 fVolume) { m_fVolume = fVolume; }
    f32 GetVolume() const { return m_fVolume; }
    void SetPitch(f32 fPitch) { m_fPitch = fPitch; }
    f32 GetPitch() const { return m_fPitch; }
    void SetAffectedByTimeScale(bool bAffected) { m_bAffectedByTimeScale = bAffected; }
    void SetSpeakerMappingType(u32 eType) { m_eSpeakerMappingType = eType; }
    u32 GetSpeakerMappingType() const { return m_eSpeakerMappingType; }
    void SetHasPosition(bool bHasPosition) { m_bHasPosition = bHasPosition; }
    bool HasPosition() const { return m_bHasPosition; }
    void SetSphereAttenuation(f32 fMinimum, f32 fMaximum);
    // The orientation is kept as its conjugate: it takes world offsets into the box.
    void SetBoxAttenuation(const Kelto_Vector_3& xInner, const Kelto_Vector_3& xOuter, const Kelto_Quat& xOrientation);
    void SetAttenuationCurve(const Kelto_Audio_Graph* pxCurve) { m_pxAttenuationCurve = pxCurve; }
    void SetNearFieldSpread(bool bSpread) { m_bNearFieldSpread = bSpread; }
    void SetPresetDSPFlag(bool bFlag) { m_bPresetDSPFlag = bFlag; }
    bool GetPresetDSPFlag() const { return m_bPresetDSPFlag; }
    void SetVolumeGroup(const Kelto_VolumeGroup* pxGroup) { m_pxVolumeGroup = pxGroup; }
    void SetVolumeGroupFadeDistance(f32 fDistance) { m_fVolumeGroupFadeDistance = fDistance; }
    void SetInvertVolumeGroup(bool bInvert) { m_bInvertVolumeGroup = bInvert; }
    f32 GetVolumeGroupFactor() const { return m_fVolumeGroupFactor; }
    void SetListenerOffset(const Kelto_Vector_3& xOffset) { m_xListenerOffset = xOffset; }
    const Kelto_Vector_3& GetListenerOffset() const { return m_xListenerOffset; }
    // Listener-relative with no offset picks a random direction for it.
    void SetPositionalMode(u32 eMode);
    u32 GetPositionalMode() const { return m_ePositionalMode; }
    // A position with a NaN component is reported and ignored.
    void SetPosition(const Kelto_Vector_3& xPosition);
    Kelto_Vector_3 GetPosition() const;
    const Kelto_Vector_3& GetLastDisplacement() const { return m_xLastDisplacement; }
    void SetReverbWetDry(f32 fWetDryMix);
    void EnableReverb(bool bEnable) { m_fReverbWetDry = bEnable ? 1.0f : 0.0f; }
    void SetMasterDSPWetDry(f32 fWetDryMix);
    void EnableMasterDSP(bool bEnable) { m_fMasterDSPWetDry = bEnable ? 1.0f : 0.0f; }
    f32 GetMasterDSPWetDry() const { return m_fMasterDSPWetDry; }

    // Fixed once playback has started.
    void SetUseOcclusion(bool bUse);
    bool GetUseOcclusion() const { return m_bUseOcclusion; }
    void SetOcclusionFilter(bool bFilter);
    bool GetOcclusionFilter() const { return m_bOcclusionFilter; }
    void SetUseDoppler(bool bUse);
    void SetUseRearFill(bool bUse);
    void SetRearFillAmplitude(f32 fRearFillAmplitude);
    f32 GetRearFillAmplitude() const { return m_fRearFillAmplitude; }

    // What the platform reads.
    f32 GetSpeakerGain(eSpeaker eSpeakerID) const;
    // 0 until the first occlusion update.
    f32 GetOcclusion() const;
    f32 GetTargetOcclusion() const { return m_fTargetOcclusion; }
    bool IsOcclusionInitialised() const { return m_bOcclusionInitialised; }
    u16 GetOcclusionPassStamp() const { return m_usOcclusionPassStamp; }
    f32 GetHRTFAmount() const { return m_fHRTFAmount; }
    f32 GetDopplerFactor() const { return m_fDopplerFactor; }
    f32 GetDopplerPitch() const;
    f32 GetReverbSend();
    f32 GetDistanceFilterAmount();
    const char* GetName() const { return m_szName ? m_szName : ""; }

    void SetAllSpeakerGains(f32 fGain, bool bIncludeLFE);
    // Every present speaker but the LFE to at least the gain.
    void RaiseSpeakerGains(f32 fGain);
    // Pans once toward a direction (x right, y forward) around the nearest listener and keeps
    // the result as fixed gains.
    void PanToDirection(const Kelto_Vector_2& xDirection);
    u32 FindNearestListener();
    // 0 full level to 1 silent, for the nearest listener (given out).
    f32 GetRelativeSoundDistance(u32* puListener);
    // The same for one listener: an inactive one gives 0, a box is full only at its centre.
    f32 GetRelativeSoundDistanceToListener(u32 uListener);
    // World distance for the attenuation curve.
    f32 GetAttenuationCurveDistance(u32 uListener);

    // Occlusion.
    bool ShouldUpdateOcclusion();
    void UpdateOcclusion();
    // 0 clear to 1 occluded; 2 when nothing on the ray was rated.
    f32 GetListenerOcclusion(u32 uListener);

protected:
    f32 UpdateVolumeGroupFactor(u32 uListener);
    void Pan(f32 fGain, const Kelto_Vector_3& xPoint, u32 uListener, f32 fSpread);
    void UpdateDoppler();
    void UpdateHRTF(u32 uListener, f32 fLimit);
    Kelto_Vector_3 GetInnerBoxNearestPoint(const Kelto_Vector_3& xListenerPosition) const;
    // 0 full level to 1 silent at that listener position; a box's full level is its inner box
    // or only its centre.
    f32 RelativeSoundDistanceFrom(const Kelto_Vector_3& xListener, bool bInnerBoxIsFull) const;

    const char* m_szName;
    f32 m_fMinimumDistance;
    f32 m_fMaximumDistance;
    Kelto_Vector_3 m_xInnerHalfExtents;
    Kelto_Vector_3 m_xOuterHalfExtents;
    Kelto_Quat m_xBoxOrientation;
    f32 m_afSpeakerGains[KELTO_NUM_SPEAKERS];
    f32 m_afFixedSpeakerGains[KELTO_NUM_SPEAKERS];
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xLastDisplacement;
    Kelto_Vector_3 m_xListenerOffset;
    f32 m_fVolume;
    f32 m_fPitch;
    const Kelto_VolumeGroup* m_pxVolumeGroup;
    f32 m_fVolumeGroupFactor;
    f32 m_fVolumeGroupFadeDistance;
    u32 m_eAttenuationShape;
    u32 m_eSpeakerMappingType;
    u32 m_ePositionalMode;
    f32 m_fCurrentOcclusion;
    f32 m_fTargetOcclusion;
    u16 m_usOcclusionPassStamp;
    f32 m_fDopplerFactor;
    f32 m_fHRTFAmount;
    f32 m_fRearFillAmplitude;
    f32 m_fMasterDSPWetDry;
    f32 m_fReverbWetDry;
    bool m_bOcclusionFilter;
    bool m_bUseDoppler;
    bool m_bPresetDSPFlag;
    bool m_bAffectedByTimeScale;
    bool m_bInvertVolumeGroup;
    bool m_bHasPosition;
    bool m_bMovedThisUpdate;
    bool m_bNearFieldSpread;
    bool m_bUseOcclusion;
    bool m_bOcclusionInitialised;
    const Kelto_Audio_Graph* m_pxAttenuationCurve;
};

#endif
