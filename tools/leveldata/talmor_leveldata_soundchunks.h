#ifndef TALMOR_LEVELDATA_SOUNDCHUNKS_H
#define TALMOR_LEVELDATA_SOUNDCHUNKS_H

// The sound chunks of the generated levels, in every version a reader loads: DSP chains,
// reverb presets and volumes, the mixer, samples, events, mappings, the global setting and
// phonons; and the damaged ones (an unknown effect type, an event too old, a mixer too new,
// a phonon count beyond its chunk). Every value written is a fixed function of the version,
// so tests can tell what each field became.

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

void Talmor_LevelData_WriteSoundString(Kelto_Chunk_Stream& s, const char* szText);

// ---------------------------------------------------------------------------------------------
// DSP effects: the record of an effect type in one of its versions; member values 1.5, 2.5...

struct Talmor_LevelData_Effect
{
    s32 iType;
    u32 uRecordVersion;
};

void Talmor_LevelData_WriteEffectRecord(Kelto_Chunk_Stream& s, s32 iType, u32 v);

// Every effect type in every record version it knows.
std::vector<Talmor_LevelData_Effect> Talmor_LevelData_AllEffects();

struct Talmor_LevelData_Chain
{
    std::string sName;
    std::vector<Talmor_LevelData_Effect> axEffects;
};

void Talmor_LevelData_WriteDSPChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                    const std::vector<Talmor_LevelData_Chain>& axChains);

// ---------------------------------------------------------------------------------------------
// Reverb

// Preset n stores -100n - 1 .. and floats n + 0.25 ...
void Talmor_LevelData_WriteReverbPresetsChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                              const std::vector<std::string>& asNames);

// A zone of one box, as the zone reader takes it.
void Talmor_LevelData_WriteZone(Kelto_Chunk_Stream& s, u32 uID);

// Volume v of volume version v (0 to 3) selects preset key 0x100 + v.
void Talmor_LevelData_WriteReverbVolumesChunk(Kelto_Chunk_Stream& s, u32 uVersion, s32 iControllerVersion,
                                              u32 uVolumes);

// ---------------------------------------------------------------------------------------------
// Mixer

// The settings record of a mixer version: volume fVolume, value A 0.25, value B 0.75, flag A
// set, mute and solo clear, ignore-global set, the wet/dry mixes 0.0 (a false byte before 13,
// 0.375 from 13), occlusion off, doppler on, occlusion test off.
void Talmor_LevelData_WriteMixerSettings(Kelto_Chunk_Stream& s, u32 v, float fVolume);

struct Talmor_LevelData_MixerChannel
{
    std::string sName;
    std::string sOutput;
};

struct Talmor_LevelData_MixerPreset
{
    std::string sName;
    std::vector<std::string> asChannels;
    // Stored from version 2.
    u8 ucPriority = 5;
    float fFadeInTime = 2.0f;
    float fFadeOutTime = 3.0f;
    float fDuration = 4.0f;
};

void Talmor_LevelData_WriteMixerChunk(Kelto_Chunk_Stream& s, u32 v,
                                      const std::vector<Talmor_LevelData_MixerChannel>& axChannels,
                                      const std::vector<Talmor_LevelData_MixerPreset>& axPresets,
                                      u32 uCutsceneKey = 0);

// ---------------------------------------------------------------------------------------------
// Samples and events

// A sample: sound ID 0x50, volumes 9.0 (ignored) then 0.75, pitch 1.25, looping unless told
// otherwise, labels, two skipped records from version 1, play length 0.5 s from version 4,
// streamed from 6.
void Talmor_LevelData_WriteSampleChunk(Kelto_Chunk_Stream& s, u32 v, const char* szName, bool bLooping = true);

struct Talmor_LevelData_Playable
{
    u32 uHash;
    s32 iKind;
};

struct Talmor_LevelData_Event
{
    std::string sName = "event";
    u32 uHash = 0; // 0: the hash ID of the name
    s32 iPlaybackType = 3;
    u32 uFlags = 0;
    s32 iOldSpeakerMode = 1;
    float fMinimumDistance = 2.0f;
    float fMaximumDistance = 40.0f;
    std::vector<Talmor_LevelData_Playable> axPlayables;
    std::string sChannel = "Master";
    u32 uPresetKey = 0;
    // The rolloff curve's stored graph version (from version 21).
    u32 uGraphVersion = 0;
    s32 aiSpeaker[3] = {1, 2, 1};
    // Range-cull radius, instance limit, probability (percent), play-time range and the start
    // and stop events (hashes of events no level defines by default).
    float fCullRadius = 500.0f;
    u32 uMaxInstances = 4;
    u8 ucProbability = 60;
    float afDuration[2] = {1.0f, 2.0f};
    u32 auStartStop[2] = {16u, 17u};
    // The least time between two plays (from version 22).
    float fRetriggerInterval = 1.5f;
    // Plays until stopped; a one-shot sound (an impact) ends by itself.
    bool bLooping = true;
    // What the AI hears it as (its sound type; 9 is none the AI knows).
    u32 uReportValue = 9u;
};

void Talmor_LevelData_WriteEventChunk(Kelto_Chunk_Stream& s, u32 v, const Talmor_LevelData_Event& e);

void Talmor_LevelData_WriteMappingChunk(Kelto_Chunk_Stream& s, u32 v, u32 uAlias, u32 uTarget);

void Talmor_LevelData_WriteGlobalSettingsChunk(Kelto_Chunk_Stream& s, u32 v, u32 uLimit);

// ---------------------------------------------------------------------------------------------
// Phonons

struct Talmor_LevelData_Phonon
{
    u32 uGuid = 6000;
    u32 uEventHash = 0;
    // From version 4 the flags word; before, the old bools take its bits 0x10, 0x1, 0x2, 0x20,
    // 0x4, 0x8, 0x100 and 0x200.
    u32 uFlags = 0;
    Kelto_Vector_3 xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
};

void Talmor_LevelData_WritePhononRecord(Kelto_Chunk_Stream& s, u32 v, bool bToolsData,
                                        const Talmor_LevelData_Phonon& p);

// The count stored is the phonons written unless iStoredCount says otherwise (a count beyond
// the chunk's body, a negative one).
static const s32 TALMOR_LEVELDATA_WRITTEN_COUNT = 0x7FFFFFFF;
void Talmor_LevelData_WritePhononChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHeaderFlags,
                                       const std::vector<Talmor_LevelData_Phonon>& axPhonons,
                                       s32 iStoredCount = TALMOR_LEVELDATA_WRITTEN_COUNT);

// ---------------------------------------------------------------------------------------------
// The sound chunks of a level: every version each reader loads, in the order the readers
// rely on (the mixer before events, samples before the events that play them).
void Talmor_LevelData_WriteSoundChunks(Kelto_Chunk_Stream& s);

// The mixer a server loads first: "Master" and "Music" with the presets the console queues,
// an untimed "Combat" and a timed "Stinger" that lasts long after it is queued.
void Talmor_LevelData_WriteServerMixerChunk(Kelto_Chunk_Stream& s);

// The damaged sound chunks a level may carry, each refused with its report.
void Talmor_LevelData_WriteDamagedSoundChunks(Kelto_Chunk_Stream& s);

#endif
