#ifndef KELTO_SOUND_MIXER_H
#define KELTO_SOUND_MIXER_H

// The sound mixer: named channels that send their output down a tree rooted at "Master",
// the settings each channel carries (volume, wet/dry amounts, mute, solo and voice switches),
// the fades between settings, the global mute and the ten-slot preset stack that decides
// which settings the channels blend towards. Voices never meet the mixer: whoever starts a
// voice asks the mixer for the channel's effective values and hands them on.

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/sound/kelto_audio_dsp.h"

class Kelto_Chunk_Stream;
class Kelto_Sound_Mixer_Preset;

struct Kelto_Sound_PanPosition
{
    float x = 0.5f;
    float y = 1.0f;
};

static const u32 uMIXER_HASHID_MASTER = 0xBF8D2A62u;
static const u32 uMIXER_HASHID_DEFAULT = 0x5C13D641u;
static const u32 KELTO_SOUND_MIXER_LIST_SIZE = 10;
// The background sounds' channel when the mixer data names none.
static const u32 KELTO_SOUND_MIXER_DEFAULT_BACKGROUND_KEY = 0x248FD6C2u;

class Kelto_Sound_Mixer_ChannelSettings
{
public:
    float m_fVolume = 1.0f;
    // Carried from the data and copied with the settings; nothing in the mixer reads it.
    Kelto_Sound_PanPosition m_xPan;
    float m_fMasterDSPWetDry = 1.0f;
    float m_fReverbWetDry = 1.0f;
    // Carried from the data and copied with the settings; nothing in the mixer reads it.
    bool m_bCarriedFlag = false;
    bool m_bMute = false;
    bool m_bSolo = false;
    bool m_bIgnoreTimeScale = false;
    bool m_bUseOcclusionFilter = true;
    bool m_bUseDoppler = true;
    bool m_bUseOcclusion = true;

    // The record as the mixer chunk of that version stores it.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion);
    // The fewest bytes a record of that version takes.
    static u32 GetRecordBytes(u32 uVersion);
};

class Kelto_Sound_Mixer_Channel
{
public:
    explicit Kelto_Sound_Mixer_Channel(const char* szName);
    ~Kelto_Sound_Mixer_Channel();
    Kelto_Sound_Mixer_Channel(const Kelto_Sound_Mixer_Channel&) = delete;
    Kelto_Sound_Mixer_Channel& operator=(const Kelto_Sound_Mixer_Channel&) = delete;

    u32 GetHashID() const { return m_uHashID; }
    const Kelto_String& GetName() const { return m_xName; }

    // A channel never sends to itself nor to a channel whose chain leads back to it: such an
    // output is refused with a report and the channel sends to the master. "Master" naming
    // itself is the root, refused quietly.
    void SetOutput(const char* szName);
    // The output the mixer data names, checked as SetOutput checks it, without marking the mixer.
    void LinkOutput(Kelto_Sound_Mixer_Channel* pxOutput, const char* szOutputName);
    // Whether sending to that channel would close a loop of outputs.
    bool WouldCloseLoop(const Kelto_Sound_Mixer_Channel* pxOutput) const;
    void ApplySettings(const Kelto_Sound_Mixer_ChannelSettings& xSettings, float fFadeTime);
    void SetVolume(float fVolume);
    void SetMasterDSPWetDry(float fWetDry);
    void SetReverbWetDry(float fWetDry);
    void SetMute(bool bMute);
    void SetSolo(bool bSolo);
    // Set by code, not by the data: presets leave it alone. A channel whose output chain holds
    // it keeps playing while the game is paused (the options menu's volume previews).
    void SetIgnorePause(bool bIgnore) { m_bIgnorePause = bIgnore; }
    bool GetIgnorePause() const { return m_bIgnorePause; }

    // One fade step; true when anything moved.
    void UpdateFade();
    // The chain product of this pass (stamp), before the master volume and the global mute.
    void ComputeFinalVolume(float fLowestSolo, u32 uStamp);

    float GetSoloFadeLevel() const { return m_fSoloFadeLevel; }
    float GetMuteFadeLevel() const { return m_fMuteFadeLevel; }
    float GetFadeTime() const { return m_fFadeTime; }

    Kelto_Sound_Mixer_ChannelSettings m_xSettings;
    Kelto_Sound_Mixer_Channel* m_pxOutput = nullptr;
    bool m_bCodeChannel = false;
    // The name SetOutput was given ("Master" until then).
    Kelto_String m_xOutputName = Kelto_String("Master");
    float m_fFinalVolume = 1.0f;
    // The output chain's product without the master volume: applying the master volume once
    // to each answer keeps a channel's volume independent of where it stands in the array.
    float m_fChainVolume = 1.0f;

private:
    u32 m_uStamp = 0;
    bool m_bSoloTarget = false;
    bool m_bMuteTarget = false;
    float m_fSoloFadeLevel = 1.0f;
    float m_fMuteFadeLevel = 1.0f;
    float m_fVolumeStart = 1.0f, m_fVolumeEnd = 1.0f;
    float m_fMasterDSPStart = 1.0f, m_fMasterDSPEnd = 1.0f;
    float m_fReverbStart = 1.0f, m_fReverbEnd = 1.0f;
    float m_fBlendPosition = 1.0f;
    float m_fFadeTime = 0.0f;
    bool m_bIgnorePause = false;
    Kelto_String m_xName;
    u32 m_uHashID = 0;
};

// The mixer object behind Kelto_Sound_Mixer_System::s_pxInstance.
class Kelto_Sound_Mixer
{
public:
    Kelto_Sound_Mixer() = default;
    Kelto_Sound_Mixer(const Kelto_Sound_Mixer&) = delete;
    Kelto_Sound_Mixer& operator=(const Kelto_Sound_Mixer&) = delete;

    void Recompute();

    // Not owned here: the channels are deleted through the channel tree at shutdown.
    std::vector<Kelto_Sound_Mixer_Channel*> m_xChannelsArray;
    float m_fMasterVolume = 1.0f;
    u32 m_uNumSolo = 0;
    u32 m_uStamp = 0;
    bool m_bDirty = true;
    bool m_bRecomputed = false;
};

// The debug text and line primitives the mixer's debug page draws with; the platform's draw
// nothing and measure 0, which draws no page.
struct Kelto_Sound_Mixer_DebugDraw
{
    float (*pfGetDebugTextLineHeight)();
    float (*pfGetDebugTextCharWidth)();
    // The debug tool's opacity, 0 to 1.
    float (*pfGetOpacity)();
    void (*pfText)(float fX, float fY, u32 uColour, const char* szText);
    void (*pfLine)(float fX0, float fY0, float fX1, float fY1, u32 uColour);
    void (*pfBox)(float fLeft, float fTop, float fRight, float fBottom, u32 uColour);
};

struct Kelto_Sound_Mixer_StackSlot
{
    u32 m_uPresetHash = 0;
    float m_fExpiry = 0.0f;
};

class Kelto_Sound_Mixer_System
{
public:
    static void Initialise();
    static void Shutdown();
    static void Update();
    // The audio systems' level reset: only the preset stack; the channels stay.
    static void Reset() { ResetPresetStack(); }

    static Kelto_Sound_Mixer_Channel* FindChannel(u32 uHash);
    static Kelto_Sound_Mixer_Channel* FindMixer(u32 uHash) { return FindChannel(uHash); }
    static void AddChannel(Kelto_Sound_Mixer_Channel& rxChannel);
    static void RemoveChannel(Kelto_Sound_Mixer_Channel& rxChannel);
    // A new channel at the end of the instance's array; null without an instance.
    static Kelto_Sound_Mixer_Channel* CreateChannel(const char* szName);

    static void MarkDirty();
    static bool IsMuted();
    static void MuteAll();
    static void UnmuteAll();
    static bool HaveVolumesChanged();
    static bool IsShuttingDown();

    static float GetChannelVolume(const Kelto_Sound_Mixer_Channel* pxChannel);
    static float GetChannelReverbWetDry(const Kelto_Sound_Mixer_Channel* pxChannel);
    static float GetChannelMasterDSPWetDry(const Kelto_Sound_Mixer_Channel* pxChannel);
    static bool GetChannelIgnoreTimeScale(const Kelto_Sound_Mixer_Channel* pxChannel);
    // True when the channel or a channel it outputs to ignores the pause.
    static bool GetChannelIgnorePause(const Kelto_Sound_Mixer_Channel* pxChannel);
    static bool GetChannelUseOcclusionFilter(const Kelto_Sound_Mixer_Channel* pxChannel);
    static bool GetChannelUseDoppler(const Kelto_Sound_Mixer_Channel* pxChannel);
    static bool GetChannelUseOcclusion(const Kelto_Sound_Mixer_Channel* pxChannel);

    static void SetDefaultChannelHashes(u32 uCutscene, u32 uMusic, u32 uBackgroundSound);
    static u32 GetCutsceneChannelHash();
    static u32 GetMusicChannelHash();
    static u32 GetBackgroundSoundChannelHash();

    // Presets and the stack.
    static bool QueuePreset(u32 uPresetHash, float fFadeTime);
    static bool UnqueuePreset(u32 uPresetHash, float fFadeTime);
    static bool IsPresetQueued(u32 uPresetHash);
    static u32 GetTopPresetHash();
    static void GetTopPresetName(char* szBuffer, int iSize);
    static bool IsMasterDSPActive();
    static void ResetPresetStack();
    static Kelto_Sound_Mixer_Preset* FindPreset(u32 uHash);
    // A new preset in the preset tree; null without an instance or for a name already held.
    static Kelto_Sound_Mixer_Preset* CreatePreset(const char* szName);
    static bool ApplyPreset(u32 uHash, float fFadeTime);
    static void ExpirePresets();
    static const Kelto_Sound_Mixer_StackSlot& GetStackSlot(u32 uIndex);
    static u32 GetTopSlotIndex();
    // The master compressor that presets with the master-DSP flag switch on.
    static void SetMasterCompressor(const Kelto_Audio_CompressorParameters& xParameters);
    static const Kelto_Audio_CompressorParameters& GetMasterCompressor();

    // The "SMXG" payload: the preset hash of each slot from 0 upward, 0 for an empty one.
    static void GetPresetStack(u32* puHashes);

    // The mixer's page of the audio debug tool: the preset stack, then every channel's volume.
    static void RenderDebug(float fLeft, float fTop, float fRight, float fBottom);
    // The hooks the mixer's page draws with; the other audio pages drawn like it use them too.
    static const Kelto_Sound_Mixer_DebugDraw& GetDebugDrawHooks();
    // Null restores the platform's.
    static void SetDebugDrawHooks(const Kelto_Sound_Mixer_DebugDraw* pxHooks);

    static Kelto_Sound_Mixer* s_pxInstance;

private:
    static void RegisterPresetCommands();
    static void RemovePresetCommands();
    static void DeleteAllPresets();
    static void RemoveSlot(u32 uIndex);
    static void FreeDebugChannelList();
};

#endif
