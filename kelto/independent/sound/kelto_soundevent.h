#ifndef KELTO_SOUNDEVENT_H
#define KELTO_SOUNDEVENT_H

// The authored descriptions of sounds: samples (one sound buffer with its own volume and pitch
// factors) and events (which samples or other events they play, how they choose among them,
// with what random volume, pitch and delay, how they fade, carry, limit and mix). The level's
// sound chunks fill them field by field; playback only reads them, apart from the choice
// state (last index, shuffle order) and the last play time.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

class Kelto_Audio_Graph;
class Kelto_PrimeSearch;
class Kelto_SoundEvent;

static const u32 KELTO_PT_ALL = 0;
static const u32 KELTO_PT_SEQUENTIAL = 1;
static const u32 KELTO_PT_CYCLE = 2;
static const u32 KELTO_PT_RANDOM = 3;
static const u32 KELTO_PT_SHUFFLE = 4;
static const u32 KELTO_PT_VARIABLE = 5;

// The event flags.
static const u32 KELTO_SOUNDEVENT_FLAG_REPEAT = 0x1u;
static const u32 KELTO_SOUNDEVENT_FLAG_START_EVENT_FIRST = 0x40u;
static const u32 KELTO_SOUNDEVENT_FLAG_DISTANCE_CURVE = 0x80u;
static const u32 KELTO_SOUNDEVENT_FLAG_DISTANCE_DELAY = 0x100u;

// The play parameters' switches.
static const u32 KELTO_SOUNDEVENT_SWITCH_OCCLUSION = 0x2u;
static const u32 KELTO_SOUNDEVENT_SWITCH_OCCLUSION_FILTER = 0x4u;
static const u32 KELTO_SOUNDEVENT_SWITCH_DOPPLER = 0x8u;
static const u32 KELTO_SOUNDEVENT_SWITCH_REVERB = 0x10u;
static const u32 KELTO_SOUNDEVENT_SWITCH_MASTER_DSP = 0x20u;
static const u32 KELTO_SOUNDEVENT_SWITCH_PRESET_DSP = 0x40u;
static const u32 KELTO_SOUNDEVENT_SWITCH_NO_NEAR_FIELD_SPREAD = 0x80u;

// What accumulates down a chain of playables, from the outermost event to the sample.
struct Kelto_SoundEvent_PlayParams
{
    f32 m_fPanX = 0.5f;
    f32 m_fPanY = 1.0f;
    const Kelto_Sound_Mixer_Channel* m_pxChannel = nullptr;
    const Kelto_Audio_Graph* m_pxCurve = nullptr;
    f32 m_fVolume = 1.0f;
    f32 m_fPitch = 1.0f;
    f32 m_fDelay = 0.0f;
    u32 m_uSwitches = 0xFEu;

    // Every field 0 (the saved parameters of a fresh controller).
    static Kelto_SoundEvent_PlayParams Zero();
};

// How a variable event's volume and pitch drift: hold times of a target and the fractions of
// the hold spent ramping to the next one.
struct Kelto_SoundEvent_VariableParams
{
    f32 m_fHoldTimeMin = 1.0f;
    f32 m_fHoldTimeMax = 1.0f;
    f32 m_fVolumeRampMin = 1.0f;
    f32 m_fVolumeRampMax = 1.0f;
    f32 m_fPitchRampMin = 1.0f;
    f32 m_fPitchRampMax = 1.0f;
};

class Kelto_SoundPlayable
{
public:
    virtual ~Kelto_SoundPlayable() {}
    virtual void ApplyPlayParams(Kelto_SoundEvent_PlayParams* pxParams) const = 0;
    virtual u8 GetByteProperty() const = 0;
    virtual bool IsSample() const = 0;
};

class Kelto_SoundSample : public Kelto_SoundPlayable
{
public:
    explicit Kelto_SoundSample(const char* szName = "");

    void ApplyPlayParams(Kelto_SoundEvent_PlayParams* pxParams) const override;
    u8 GetByteProperty() const override { return 0; }
    bool IsSample() const override { return true; }
    const char* GetName() const { return m_xName.GetString() ? m_xName.GetString() : ""; }

    Kelto_String m_xName;
    Kelto_String m_xLabel1 = Kelto_String("Default");
    Kelto_String m_xLabel2 = Kelto_String("Default");
    Kelto_String m_xLabel3;
    u32 m_uHashID = 0;
    // The sound buffer or stream the voice plays.
    u32 m_uBufferHash = 0;
    f32 m_fVolumeFactor = 1.0f;
    f32 m_fPitchFactor = 1.0f;
    // Not 0: the sample fades out after this many seconds.
    f32 m_fPlayLength = 0.0f;
    bool m_bLooping = false;
    // A stream voice instead of a sample voice.
    bool m_bStreamed = false;
};

class Kelto_SoundEvent : public Kelto_SoundPlayable
{
public:
    static const u32 DEFAULT_FLAGS = 0x434u;

    explicit Kelto_SoundEvent(const char* szName = "", u32 uHashID = 0);
    ~Kelto_SoundEvent() override;
    Kelto_SoundEvent(const Kelto_SoundEvent&) = delete;
    Kelto_SoundEvent& operator=(const Kelto_SoundEvent&) = delete;

    void ApplyPlayParams(Kelto_SoundEvent_PlayParams* pxParams) const override;
    u8 GetByteProperty() const override { return m_ucByteProperty; }
    bool IsSample() const override { return false; }

    void SetPlaybackType(u32 eType);
    u32 GetPlaybackType() const { return m_ePlaybackType; }
    u32 GetNumPlayables() const { return static_cast<u32>(m_apxPlayables.size()); }
    Kelto_SoundPlayable* GetPlayable(u32 uIndex) const;
    Kelto_SoundPlayable* ChoosePlayable();
    bool RollProbability() const;
    u32 GetInstanceCountID() const { return m_uInstanceGroup ? m_uInstanceGroup : m_uHashID; }
    const Kelto_SoundEvent_VariableParams* GetVariableParams() const;
    const Kelto_PrimeSearch* GetPrimeSearch() const { return m_pxPrimeSearch; }

    const char* GetName() const { return m_xName.GetString() ? m_xName.GetString() : ""; }
    const char* GetMixingChannelName() const
    {
        return m_xMixingChannelName.GetString() ? m_xMixingChannelName.GetString() : "";
    }
    u32 GetHashID() const { return m_uHashID; }
    bool IsLooping() const { return m_bLooping; }
    f32 GetOuterRadius() const { return m_fOuterRadius; }
    f32 GetInnerDistance() const { return m_fInnerDistance; }
    f32 GetOuterDistance() const { return m_fOuterDistance; }
    f32 GetFadeInTime() const { return m_fFadeInTime; }
    f32 GetFadeOutTime() const { return m_fFadeOutTime; }
    u32 GetStartEvent() const { return m_uStartEvent; }
    u32 GetStopEvent() const { return m_uStopEvent; }
    u32 GetMixerPreset() const { return m_uMixerPreset; }
    f32 GetMixerPresetFade() const { return m_fMixerPresetFade; }
    u32 GetMaxInstances() const { return m_uMaxInstances; }
    u32 GetLimitBehaviour() const { return m_uLimitBehaviour; }
    f32 GetMinRetriggerInterval() const { return m_fMinRetriggerInterval; }
    u32 GetReportValue() const { return m_uReportValue; }
    u32 GetVoicePriority() const { return m_uVoicePriority; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetLastIndex() const { return m_uLastIndex; }
    f32 GetLastPlayTime() const { return m_fLastPlayTime; }
    void SetLastPlayTime(f32 fTime) { m_fLastPlayTime = fTime; }
    const Kelto_Sound_Mixer_Channel* GetMixingChannel() const { return m_pxMixingChannel; }
    const Kelto_Audio_Graph* GetDistanceCurve() const { return m_pxDistanceCurve.get(); }

    Kelto_String m_xName;
    Kelto_String m_xLabel1 = Kelto_String("Default");
    Kelto_String m_xLabel2 = Kelto_String("Default");
    Kelto_String m_xMixingChannelName = Kelto_String("Master");
    Kelto_String m_xLabel3 = Kelto_String("Default");
    Kelto_String m_xLabel4;
    std::vector<u32> m_auSpare;
    bool m_bSpareFlag = false;
    // In authored order; they belong to the storage.
    std::vector<Kelto_SoundPlayable*> m_apxPlayables;
    Kelto_Sound_PanPosition m_xPan;
    u32 m_uHashID = 0;
    u32 m_ePlaybackType = KELTO_PT_SHUFFLE;
    Kelto_PrimeSearch* m_pxPrimeSearch = nullptr;
    u32 m_uLastIndex = 0;
    // The shuffle's pass: whether its first pick is still to come, and a pick kept for its end.
    bool m_bShuffleFreshPass = true;
    s32 m_iShuffleDeferred = -1;
    // Real seconds of the last start of an instance.
    f32 m_fLastPlayTime = 0.0f;
    // The voice's speaker mapping (spatial 0, direct 1) and a spatial voice's positional mode.
    s32 m_iSpeakerMapping = 0;
    s32 m_iPositionalMode = 0;
    s32 m_iRearFillMode = 0;
    f32 m_afVolumeRange[2] = {1.0f, 1.0f};
    f32 m_afPitchRange[2] = {1.0f, 1.0f};
    f32 m_afDelayRange[2] = {0.0f, 0.0f};
    // The play-time limit; none when the maximum is 0.
    f32 m_afDurationRange[2] = {0.0f, 0.0f};
    f32 m_fFadeInTime = 0.0f;
    f32 m_fFadeOutTime = 0.1f;
    // Null stands for the master channel.
    Kelto_Sound_Mixer_Channel* m_pxMixingChannel = nullptr;
    Kelto_SoundEvent_VariableParams* m_pxVariableParams = nullptr;
    u32 m_uStartEvent = 0;
    u32 m_uStopEvent = 0;
    u32 m_uMixerPreset = 0;
    f32 m_fMixerPresetFade = 0.0f;
    f32 m_fInnerDistance = 5.0f;
    f32 m_fOuterDistance = 30.0f;
    // Range-cull radius; 1e30 and above: never culled.
    f32 m_fOuterRadius = 1.0e30f;
    std::unique_ptr<Kelto_Audio_Graph> m_pxDistanceCurve;
    u32 m_uMaxInstances = 0;
    u32 m_uInstanceGroup = 0;
    u32 m_uLimitBehaviour = 1;
    f32 m_fMinRetriggerInterval = 0.0f;
    u32 m_uMappingCount = 0;
    u32 m_uReportValue = 0;
    u32 m_uVoicePriority = 0;
    u8 m_ucProbability = 100;
    u8 m_ucByteProperty = 0;
    bool m_bLooping = false;
    u32 m_uFlags = DEFAULT_FLAGS;
};

// The name the level's chunk readers were written with.
using Kelto_SoundEvent_Sample = Kelto_SoundSample;

#endif
