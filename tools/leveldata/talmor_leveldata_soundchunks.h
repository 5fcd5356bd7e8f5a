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

inline void Talmor_LevelData_WriteSoundString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// ---------------------------------------------------------------------------------------------
// DSP effects: the record of an effect type in one of its versions; member values 1.5, 2.5...

struct Talmor_LevelData_Effect
{
    s32 iType;
    u32 uRecordVersion;
};

inline void Talmor_LevelData_WriteEffectRecord(Kelto_Chunk_Stream& s, s32 iType, u32 v)
{
    s << v;
    float f = 1.5f;
    auto Floats = [&](u32 n) {
        for (u32 u = 0; u < n; ++u, f += 1.0f)
            s << f;
    };
    switch (iType)
    {
    case 0:
        if (v >= 2)
        {
            Floats(5);
            if (v == 3)
                Floats(1);
            else
                s << 0u;
        }
        else
        {
            for (u32 u = 0; u < 21; ++u)
                s << (u8)7;
            s << 2u << 0u << 0u;
        }
        break;
    case 1:
        if (v == 1)
        {
            s << (s32)3;
            Floats(1);
        }
        Floats(1);
        break;
    case 2:
        Floats(v >= 2 ? 4 : 3);
        break;
    case 3:
        Floats(v == 1 ? 5 : 4);
        break;
    case 4:
        s << true;
        Floats(4);
        if (v >= 2)
            Floats(1);
        else
            s << 0u;
        break;
    case 5:
    case 7:
        Floats(4);
        break;
    case 6:
        Floats(24);
        s << (s32)2;
        Floats(1);
        break;
    default:
        break;
    }
}

// Every effect type in every record version it knows.
inline std::vector<Talmor_LevelData_Effect> Talmor_LevelData_AllEffects()
{
    const u32 auNewest[8] = {3, 1, 2, 1, 2, 1, 0, 0};
    std::vector<Talmor_LevelData_Effect> ax;
    for (s32 i = 0; i < 8; ++i)
        for (u32 v = 0; v <= auNewest[i]; ++v)
            ax.push_back({i, v});
    return ax;
}

struct Talmor_LevelData_Chain
{
    std::string sName;
    std::vector<Talmor_LevelData_Effect> axEffects;
};

inline void Talmor_LevelData_WriteDSPChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                           const std::vector<Talmor_LevelData_Chain>& axChains)
{
    s.BeginChunk(KELTO_CHUNK_ID('A', 'D', 'S', 'P'), uVersion, 0);
    s << (u32)axChains.size();
    for (const Talmor_LevelData_Chain& c : axChains)
    {
        Talmor_LevelData_WriteSoundString(s, c.sName.c_str());
        s << (u32)c.axEffects.size();
        for (const Talmor_LevelData_Effect& e : c.axEffects)
        {
            s << e.iType;
            Talmor_LevelData_WriteEffectRecord(s, e.iType, e.uRecordVersion);
        }
    }
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// Reverb

// Preset n stores -100n - 1 .. and floats n + 0.25 ...
inline void Talmor_LevelData_WriteReverbPresetsChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                                     const std::vector<std::string>& asNames)
{
    s.BeginChunk(KELTO_CHUNK_ID('R', 'V', 'B', 'P'), uVersion, 0);
    s << (u32)asNames.size();
    s32 n = 1;
    for (const std::string& sName : asNames)
    {
        Talmor_LevelData_WriteSoundString(s, sName.c_str());
        const float f = (float)n;
        s << (s32)(-100 * n) << (s32)(-10 * n) << f + 0.1f << f + 0.2f << f + 0.3f << (s32)(-200 * n) << f + 0.4f
          << (s32)(-300 * n) << f + 0.5f << f + 0.6f << f + 0.7f;
        ++n;
    }
    s.EndChunk();
}

// A zone of one box, as the zone reader takes it.
inline void Talmor_LevelData_WriteZone(Kelto_Chunk_Stream& s, u32 uID)
{
    s << (s32)1 << uID << (s32)1 << 0u;
    s << Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    s << Kelto_Maths::IdentityQuat;
    Talmor_LevelData_WriteSoundString(s, "zone");
}

// Volume v of volume version v (0 to 3) selects preset key 0x100 + v.
inline void Talmor_LevelData_WriteReverbVolumesChunk(Kelto_Chunk_Stream& s, u32 uVersion, s32 iControllerVersion,
                                                     u32 uVolumes)
{
    s.BeginChunk(KELTO_CHUNK_ID('R', 'V', 'B', 'V'), uVersion, 0);
    s << iControllerVersion << (s32)uVolumes;
    for (u32 u = 0; u < uVolumes; ++u)
    {
        const s32 iVolumeVersion = (s32)(u % 4);
        s << iVolumeVersion;
        Talmor_LevelData_WriteZone(s, 6000 + u);
        s << 0x100u + (u32)iVolumeVersion;
        if (iVolumeVersion >= 1)
            s << 0.5f;
    }
    if (iControllerVersion >= 1)
        s << (s32)0;
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// Mixer

// The settings record of a mixer version: volume fVolume, value A 0.25, value B 0.75, flag A
// set, mute and solo clear, ignore-global set, the wet/dry mixes 0.0 (a false byte before 13,
// 0.375 from 13), occlusion off, doppler on, occlusion test off.
inline void Talmor_LevelData_WriteMixerSettings(Kelto_Chunk_Stream& s, u32 v, float fVolume)
{
    s << fVolume << 0.25f << 0.75f << true << false << false;
    if (v >= 1)
        s << true;
    if (v >= 13)
        s << 0.375f;
    else if (v >= 3)
        s << false;
    if (v >= 3)
        s << false;
    if (v >= 4)
        s << true << false;
    if (v == 5)
        s << 0u;
    if (v >= 13)
        s << 0.375f;
    else if (v >= 7)
        s << false;
}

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

inline void Talmor_LevelData_WriteMixerChunk(Kelto_Chunk_Stream& s, u32 v,
                                             const std::vector<Talmor_LevelData_MixerChannel>& axChannels,
                                             const std::vector<Talmor_LevelData_MixerPreset>& axPresets,
                                             u32 uCutsceneKey = 0)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'M', 'X'), v, 0);
    s << 0.8f;
    if (v >= 9)
        Talmor_LevelData_WriteEffectRecord(s, 7, 0);
    if (v >= 10)
        Talmor_LevelData_WriteEffectRecord(s, 4, 2);
    s << (u32)axChannels.size();
    float fVolume = 0.5f;
    for (const Talmor_LevelData_MixerChannel& c : axChannels)
    {
        Talmor_LevelData_WriteSoundString(s, c.sName.c_str());
        Talmor_LevelData_WriteSoundString(s, c.sOutput.c_str());
        Talmor_LevelData_WriteMixerSettings(s, v, fVolume);
        fVolume += 0.125f;
    }
    s << (u32)axPresets.size();
    for (const Talmor_LevelData_MixerPreset& p : axPresets)
    {
        Talmor_LevelData_WriteSoundString(s, p.sName.c_str());
        s << 2.5f << (u32)p.asChannels.size();
        for (const std::string& sChannel : p.asChannels)
        {
            Talmor_LevelData_WriteSoundString(s, sChannel.c_str());
            s << (u32)Kelto_GetHashID(sChannel.c_str());
            Talmor_LevelData_WriteMixerSettings(s, v, 0.0f);
        }
        if (v >= 2)
            s << p.ucPriority << p.fFadeInTime << p.fFadeOutTime << p.fDuration;
        if (v >= 6)
            s << 0x66u;
        if (v == 8)
            s << 0xDEADBEEFu;
        if (v >= 11)
            s << false;
    }
    if (v >= 12)
        s << uCutsceneKey << 0x1212u << 0u;
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// Samples and events

// A sample: sound ID 0x50, volumes 9.0 (ignored) then 0.75, pitch 1.25, looping unless told
// otherwise, labels, two skipped records from version 1, play length 0.5 s from version 4,
// streamed from 6.
inline void Talmor_LevelData_WriteSampleChunk(Kelto_Chunk_Stream& s, u32 v, const char* szName, bool bLooping = true)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'S', 'M'), v, 0);
    Talmor_LevelData_WriteSoundString(s, szName);
    s << 0x50u;
    Talmor_LevelData_WriteSoundString(s, "unused.wav");
    s << 9.0f << 1.25f << 0.75f << bLooping;
    Talmor_LevelData_WriteSoundString(s, "one");
    Talmor_LevelData_WriteSoundString(s, "three");
    if (v >= 1)
        s << (s32)2 << 1u << 2u << 3u << 4u;
    if (v >= 2)
        Talmor_LevelData_WriteSoundString(s, "two");
    if (v == 3 || v == 4)
        s << true;
    if (v >= 4)
        s << 0.5f;
    if (v >= 6)
        s << true;
    s.EndChunk();
}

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

inline void Talmor_LevelData_WriteEventChunk(Kelto_Chunk_Stream& s, u32 v, const Talmor_LevelData_Event& e)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'E', 'V'), v, 0);
    Talmor_LevelData_WriteSoundString(s, e.sName.c_str());
    if (v >= 15)
        s << (e.uHash ? e.uHash : (u32)Kelto_GetHashID(e.sName.c_str()));
    s << 0.5f << 0.9f << 0.8f << 1.2f << 0.0f << 0.25f << 0.1f << 0.9f;
    if (v < 19)
        s << 7.0f;
    s << e.iPlaybackType << e.uFlags << e.bLooping;
    if (v < 20)
        s << e.iOldSpeakerMode;
    s << e.fMinimumDistance << e.fMaximumDistance << (u32)e.axPlayables.size();
    for (const Talmor_LevelData_Playable& p : e.axPlayables)
        s << p.uHash << p.iKind;
    if (e.iPlaybackType == 5)
        s << 0.1f << 0.2f << 0.3f << 0.4f << 0.5f << 0.6f;
    Talmor_LevelData_WriteSoundString(s, e.sChannel.c_str());
    Talmor_LevelData_WriteSoundString(s, "l1");
    Talmor_LevelData_WriteSoundString(s, "l3");
    s << true << false;
    Talmor_LevelData_WriteSoundString(s, "l2");
    s << e.fCullRadius << e.uMaxInstances;
    if (v < 19)
        s << 0u;
    s << 0x77u;
    Talmor_LevelData_WriteSoundString(s, "l4");
    s << e.ucProbability << e.afDuration[0] << e.afDuration[1];
    if (v >= 9)
        s << e.uReportValue;
    if (v >= 10)
        s << 10u;
    if (v >= 12)
        s << 0.125f << 0.625f;
    if (v >= 13)
        s << 2u;
    if (v >= 14)
        Kelto_ModificationInfo::WriteDataToChunkStream(s);
    if (v >= 16)
        s << e.auStartStop[0] << e.auStartStop[1];
    if (v >= 17)
    {
        s << e.uPresetKey;
        if (e.uPresetKey)
            s << 0.3f;
    }
    const u32 uCurveFlag = v >= 20 ? 0x80u : 0x100u;
    if (v >= 18 && (e.uFlags & uCurveFlag))
    {
        if (v >= 21)
        {
            s << e.uGraphVersion;
            if (e.uGraphVersion == 0)
            {
                s << 2u;
                s << 0u << 0.0f << 1.0f << false;
                s << 0u << 40.0f << 0.0f << true << (u16)0;
            }
        }
        else
        {
            Kelto_Graph<float> xCurve(8, 1.0f, 0.0f, 0.0f, 1.0f);
            xCurve.WriteToChunkStream(s);
        }
    }
    if (v >= 20)
        s << e.aiSpeaker[0] << e.aiSpeaker[1] << e.aiSpeaker[2];
    if (v >= 22)
        s << e.fRetriggerInterval;
    s.EndChunk();
}

inline void Talmor_LevelData_WriteMappingChunk(Kelto_Chunk_Stream& s, u32 v, u32 uAlias, u32 uTarget)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'M', 'A'), v, 0);
    Talmor_LevelData_WriteSoundString(s, "mapping");
    s << uAlias << uTarget;
    s.EndChunk();
}

inline void Talmor_LevelData_WriteGlobalSettingsChunk(Kelto_Chunk_Stream& s, u32 v, u32 uLimit)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'G', 'S'), v, 0);
    s << uLimit;
    s.EndChunk();
}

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

inline void Talmor_LevelData_WritePhononRecord(Kelto_Chunk_Stream& s, u32 v, bool bToolsData,
                                               const Talmor_LevelData_Phonon& p)
{
    s << p.uGuid << p.uEventHash;
    if (v >= 4)
        s << p.uFlags;
    s << p.xPosition;
    if (v < 4)
        s << (bool)(p.uFlags & 0x10u);
    s << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f) << 3.0f << 12.0f;
    s << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << Kelto_Vector_3(3.0f, 0.0f, 4.0f);
    if (v < 4)
        for (u32 uFlag : {0x1u, 0x2u, 0x20u, 0x4u, 0x8u})
            s << (bool)(p.uFlags & uFlag);
    if (v < 2)
    {
        s << Kelto_Bounding_Box(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f);
        if (v == 1)
            s << Kelto_Quat(0.0f, 0.0f, 0.6f, 0.8f);
    }
    else
        s << 1u << 0u << 0u; // an empty volume group
    if (v < 4)
        s << (bool)(p.uFlags & 0x100u);
    s << 0.25f;
    if (v < 4)
        s << (bool)(p.uFlags & 0x200u);
    s << Kelto_Bounding_Box(-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f);
    if (v >= 4)
        s << 6.5f;
    if (bToolsData)
    {
        s << 1u << 2u;
        Talmor_LevelData_WriteSoundString(s, "tools");
        if (v >= 3)
            s << 3u;
    }
    if (v >= 5)
        Kelto_ModificationInfo::WriteDataToChunkStream(s);
    if (v >= 6)
        s << 0.75f;
    if (v >= 7)
        s << 0.875f;
}

// The count stored is the phonons written unless iStoredCount says otherwise (a count beyond
// the chunk's body, a negative one).
static const s32 TALMOR_LEVELDATA_WRITTEN_COUNT = 0x7FFFFFFF;
inline void Talmor_LevelData_WritePhononChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHeaderFlags,
                                              const std::vector<Talmor_LevelData_Phonon>& axPhonons,
                                              s32 iStoredCount = TALMOR_LEVELDATA_WRITTEN_COUNT)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'P', 'H'), v, uHeaderFlags);
    s << (iStoredCount != TALMOR_LEVELDATA_WRITTEN_COUNT ? iStoredCount : (s32)axPhonons.size());
    for (const Talmor_LevelData_Phonon& p : axPhonons)
        Talmor_LevelData_WritePhononRecord(s, v, (uHeaderFlags & 1u) != 0, p);
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// The sound chunks of a level: every version each reader loads, in the order the readers
// rely on (the mixer before events, samples before the events that play them).
inline void Talmor_LevelData_WriteSoundChunks(Kelto_Chunk_Stream& s)
{
    std::vector<Talmor_LevelData_Chain> axChains = {{"Chain_All", Talmor_LevelData_AllEffects()}};
    Talmor_LevelData_WriteDSPChunk(s, 1, axChains);
    Talmor_LevelData_WriteDSPChunk(s, 0, axChains);
    Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"Hall", "Cave"});
    Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 4);
    for (u32 v = 0; v <= 13; ++v)
        Talmor_LevelData_WriteMixerChunk(s, v, {{"Music", "Master"}, {"code_Voice", "Music"}},
                                         {{"Default", {"Music"}}, {"Loud", {"Music", "code_Voice"}}});
    for (u32 v = 0; v <= 6; ++v)
        Talmor_LevelData_WriteSampleChunk(s, v, ("Sample_" + std::to_string(v)).c_str());
    for (u32 v = 8; v <= 22; ++v)
    {
        Talmor_LevelData_Event e;
        e.sName = "Event_" + std::to_string(v);
        e.axPlayables = {{Kelto_GetHashID("Sample_0"), 0}};
        e.uFlags = v >= 20 ? 0x80u : 0x100u;
        e.iPlaybackType = (s32)(v % 6);
        e.sChannel = "Music";
        e.uPresetKey = v % 2 ? Kelto_GetHashID("Loud") : 0u;
        Talmor_LevelData_WriteEventChunk(s, v, e);
    }
    Talmor_LevelData_WriteMappingChunk(s, 0, 0xA11A5u, Kelto_GetHashID("Event_8"));
    Talmor_LevelData_WriteGlobalSettingsChunk(s, 0, 12);
    for (u32 v = 0; v <= 7; ++v)
    {
        Talmor_LevelData_Phonon p;
        p.uGuid = 6000 + v;
        p.uEventHash = Kelto_GetHashID("Event_8");
        p.uFlags = 0x1u | 0x4u;
        Talmor_LevelData_WritePhononChunk(s, v, v % 2, {p});
    }
}

// The mixer a server loads first: "Master" and "Music" with the presets the console queues,
// an untimed "Combat" and a timed "Stinger" that lasts long after it is queued.
inline void Talmor_LevelData_WriteServerMixerChunk(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMixerChunk(s, 13, {{"Master", "Master"}, {"Music", "Master"}},
                                     {{"Default", {"Music"}, 0, 1.0f, 1.0f, 0.0f},
                                      {"Combat", {"Music"}, 1, 0.5f, 0.5f, 0.0f},
                                      {"Stinger", {"Music"}, 2, 0.5f, 0.5f, 600.0f}});
}

// The damaged sound chunks a level may carry, each refused with its report.
inline void Talmor_LevelData_WriteDamagedSoundChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteDSPChunk(s, 1, {{"Chain_Bad", {{2, 1}, {9, 0}}}});
    Talmor_LevelData_Event e;
    e.sName = "Event_Old";
    Talmor_LevelData_WriteEventChunk(s, 7, e);
    Talmor_LevelData_WriteMixerChunk(s, 14, {}, {});
    Talmor_LevelData_Phonon p;
    p.uGuid = 6050;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {p}, 1000);
}

#endif
