#ifndef KELTO_CHUNK_AUDIO_H
#define KELTO_CHUNK_AUDIO_H

// The stored forms that the sound chunks read in place (DSP effect parameter records, the
// audio graph, mixer settings, reverb presets and volumes, samples, events and phonons) and
// what those readers hand on to the audio systems (Kelto_Chunk_AudioSystem). Until the audio
// systems install themselves the readers read and check every record and keep nothing; the
// lookups by key and their reports belong to those systems and come with them.

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/sound/kelto_audio_dsp.h"
#include "kelto/independent/sound/kelto_audio_graph.h"
#include "kelto/independent/sound/kelto_audio_reverb.h"
#include "kelto/independent/sound/kelto_phonon.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "kelto/independent/zone/kelto_zone.h"

// ---------------------------------------------------------------------------------------------
// DSP effects and chains are the audio system's (kelto_audio_dsp.h): Kelto_DSPEffect and
// Kelto_DSPChain name Kelto_Audio_DSP_Effect and Kelto_Audio_DSPChain.

// ---------------------------------------------------------------------------------------------
// The audio graph (curves of points) is the audio system's Kelto_Audio_Graph.

// ---------------------------------------------------------------------------------------------
// Reverb

// Reverb presets are the audio system's Kelto_Audio_Reverb (Kelto_ReverbPreset).

// Reverb volumes and their controller are the audio system's (kelto_reverbvolume.h).

// ---------------------------------------------------------------------------------------------
// Mixer

// The mixer's own classes (kelto_sound_mixer.h, kelto_sound_mixer_preset.h) under the names
// the readers were written with.
using Kelto_Sound_MixerSettings = Kelto_Sound_Mixer_ChannelSettings;
using Kelto_Sound_MixerChannel = Kelto_Sound_Mixer_Channel;
using Kelto_Sound_MixerPresetEntry = Kelto_Sound_Mixer_PresetEntry;
using Kelto_Sound_MixerPreset = Kelto_Sound_Mixer_Preset;

// ---------------------------------------------------------------------------------------------
// Sound events

static const s32 KELTO_SOUND_PLAYABLE_SAMPLE = 0;
static const s32 KELTO_SOUND_PLAYABLE_EVENT = 1;

// Samples and events are the sound event system's (kelto_soundevent.h).

// Phonons are the phonon system's (kelto_phonon.h).

// ---------------------------------------------------------------------------------------------
// What the sound chunk readers need of the audio systems (Kelto_Audio_System,
// Kelto_Sound_Mixer_System, Kelto_SoundEvent_System and the phonon store). The server installs
// none until those systems exist.
class Kelto_Chunk_AudioSystem
{
public:
    // The groups of members, each filled by the audio system that keeps what they hand on.
    enum Part
    {
        PART_DSP_AND_REVERB_PRESETS,
        PART_REVERB_VOLUMES,
        PART_MIXER,
        PART_SOUND_EVENTS,
        PART_PHONONS,
    };

    virtual ~Kelto_Chunk_AudioSystem() {}
    // Whether the installed system keeps what that group hands on; a reader whose group is
    // not kept reads, checks and drops as with no system installed.
    virtual bool Provides(Part) const { return true; }

    // DSP chain store: keeps a deep copy under the key; a key already held keeps its chain.
    virtual void StoreDSPChain(u32 uKey, const Kelto_DSPChain& xChain) = 0;
    // Reverb preset store: find or create by name; null when it cannot.
    virtual Kelto_ReverbPreset* CreateReverbPreset(const char* szName, bool* pbExisted) = 0;
    // Null when there is none.
    virtual Kelto_Zone_Controller* GetReverbVolumeController() = 0;

    // Mixer.
    virtual u32 GetNumberOfChannels() = 0;
    virtual void SetMasterVolume(float fVolume) = 0;
    virtual void BlendMasterLimiter(const Kelto_DSPEffect& xLimiter, float fTime) = 0;
    virtual void SetMasterCompressor(const Kelto_DSPEffect& xCompressor, float fTime) = 0;
    // Clears the channel array and sizes it for uCount channels.
    virtual void ClearChannels(u32 uCount) = 0;
    // A new channel with default settings at the next index; its key is the name's hash.
    virtual Kelto_Sound_MixerChannel* CreateChannel(const char* szName) = 0;
    // Kelto_Sound_Mixer_System::FindMixer: null when no channel has the key.
    virtual Kelto_Sound_MixerChannel* FindMixer(u32 uKey) = 0;
    virtual void ApplySettings(Kelto_Sound_MixerChannel* pxChannel, const Kelto_Sound_MixerSettings& xSettings,
                               float fFadeTime) = 0;
    // Null for a second preset of one name.
    virtual Kelto_Sound_MixerPreset* CreatePreset(const char* szName) = 0;
    virtual bool ApplyPreset(u32 uKey, float fFadeTime) = 0;
    virtual void SetDefaultChannelKeys(const u32* puKeys) = 0;
    virtual void ResetPresetStack() = 0;
    virtual void QueuePreset(u32 uKey, float fFadeTime) = 0;
    // The preset key of each stack entry from entry 0 upward (0 for an empty one).
    virtual void GetPresetStack(u32* puKeys) = 0;

    // Sound events.
    virtual Kelto_SoundEvent_Sample* CreateSample(const char* szName, bool* pbExisted) = 0;
    virtual Kelto_SoundEvent* CreateEvent(const char* szName, bool* pbExisted, u32 uHash) = 0;
    virtual Kelto_SoundEvent* FindEvent(u32 uHash) = 0;
    virtual Kelto_SoundEvent_Sample* FindSample(u32 uHash) = 0;
    virtual void AddMapping(u32 uAliasKey, u32 uTargetHash) = 0;
    virtual void SetGlobalInstanceLimit(u32 uLimit) = 0;
    virtual void SetPlaybackType(Kelto_SoundEvent& rxEvent, s32 iType) = 0;
    // Null when the GUID is in use.
    virtual Kelto_Phonon* CreatePhonon(u32 uGuid) = 0;
    virtual void FinishPhonon(Kelto_Phonon& rxPhonon) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_AudioSystem* pxSystem);
    static Kelto_Chunk_AudioSystem* GetInstance();
    // The installed system when it provides the group, else null.
    static Kelto_Chunk_AudioSystem* GetInstance(Part ePart);
};

#endif
