// Sound: events, mixers, dialogue, music and the level's sounds. The parts it writes, and the
// levels that hold them: DynamicMusic (TestLevel52); DialogueGraph (TestLevel58); LevelSounds
// (TestLevel1, TestLevel45); PhononFlood (TestLevel70); LiftSoundHandles (TestLevel80).

#include "tools/leveldata/talmor_leveldata_levels.h"

// The length handed on is the strlen count, so the terminator is left out of it and an empty
// string is written with length 0. The text must not be null, because strlen reads it.
void Talmor_LevelData_WriteSoundString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// The record opens with its own version v, and iType is not written here: the DSP chunk puts the
// type in front, while the mixer chunk calls this for fixed types and writes none. The layout
// depends on both numbers, so a new version needs its branch here and its entry in
// Talmor_LevelData_AllEffects.
void Talmor_LevelData_WriteEffectRecord(Kelto_Chunk_Stream& s, s32 iType, u32 v)
{
    s << v;
    // f is captured by reference and keeps rising across calls, so each float in a record is
    // different and a swapped or skipped field shows up in the value. Type 1 at version 1 gives 3,
    // 1.5, 2.5; at version 0 it gives just 1.5.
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
            // Both branches write four bytes, so versions 2 and 3 have the same length and differ
            // in what the last field holds: version 3 has the float 6.5, version 2 an integer 0.
            if (v == 3)
                Floats(1);
            else
                s << 0u;
        }
        else
        {
            // Versions 0 and 1 share an older layout without floats: 21 single bytes and then
            // three 32-bit values, 33 bytes after the version.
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
        // Twenty-four floats run from 1.5 to 24.5, so the float after the integer 2 is 25.5.
        Floats(24);
        s << (s32)2;
        Floats(1);
        break;
    // An unknown type leaves a record that consists of its version alone.
    // Talmor_LevelData_WriteDamagedSoundChunks relies on this for its type 9.
    default:
        break;
    }
}

// Lists each effect type with each of its record versions from 0 to the newest, in ascending
// order. The table gives 4 + 2 + 3 + 2 + 3 + 2 + 1 + 1 = 18 entries. The index into auNewest is
// the type number, so its order must follow the cases in Talmor_LevelData_WriteEffectRecord.
std::vector<Talmor_LevelData_Effect> Talmor_LevelData_AllEffects()
{
    const u32 auNewest[8] = {3, 1, 2, 1, 2, 1, 0, 0};
    std::vector<Talmor_LevelData_Effect> ax;
    for (s32 i = 0; i < 8; ++i)
        for (u32 v = 0; v <= auNewest[i]; ++v)
            ax.push_back({i, v});
    return ax;
}

// uVersion goes into the chunk header and changes nothing in the body, so versions 0 and 1 have
// the same bytes after it. Both the chain list and each effect list are preceded by their count,
// and an empty list is a plain 0.
void Talmor_LevelData_WriteDSPChunk(Kelto_Chunk_Stream& s, u32 uVersion,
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

// Each preset's numbers are built from its 1-based position n, so presets can be told apart and so
// can the fields within one. The first gets -100, -10, 1.1, 1.2, 1.3, -200, 1.4, -300, 1.5, 1.6,
// 1.7; the second starts at -200, -20, 2.1. Integers and floats alternate irregularly, so the
// casts matter: they fix the type that is written.
void Talmor_LevelData_WriteReverbPresetsChunk(Kelto_Chunk_Stream& s, u32 uVersion,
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

void Talmor_LevelData_WriteZone(Kelto_Chunk_Stream& s, u32 uID)
{
    s << (s32)1 << uID << (s32)1 << 0u;
    s << Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    s << Kelto_Maths::IdentityQuat;
    Talmor_LevelData_WriteSoundString(s, "zone");
}

// Two versions work independently of uVersion here: iControllerVersion decides whether the closing
// integer is present, and each volume carries its own version.
void Talmor_LevelData_WriteReverbVolumesChunk(Kelto_Chunk_Stream& s, u32 uVersion, s32 iControllerVersion,
                                              u32 uVolumes)
{
    s.BeginChunk(KELTO_CHUNK_ID('R', 'V', 'B', 'V'), uVersion, 0);
    s << iControllerVersion << (s32)uVolumes;
    for (u32 u = 0; u < uVolumes; ++u)
    {
        // Volume versions cycle through 0 to 3, so four volumes cover them all and a fifth would
        // be version 0 again. The value 0x100 plus the version lets each volume be recognised:
        // volume 2 has ID 6002 and 0x102.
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

// Writes the settings block shared by channels and preset channels. Fields sit in the middle of
// the block and some exist for a limited range of versions, so the order of these tests is the
// layout. At version 5, for example, the bytes after the first three flags are true, false, false,
// true, false and an integer 0.
void Talmor_LevelData_WriteMixerSettings(Kelto_Chunk_Stream& s, u32 v, float fVolume)
{
    s << fVolume << 0.25f << 0.75f << true << false << false;
    if (v >= 1)
        s << true;
    // From version 13 a float takes the place of the flag that versions 3 to 12 have here, which
    // makes the block three bytes longer at this point, given one-byte flags. The last field of
    // the block changes in the same way, but its flag begins at version 7.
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

// Writes master data, then channels, then presets. Each preset channel repeats a full settings
// block at volume 0, and its name is followed by the hash of that same name. Channel volumes start
// at 0.5 and rise by 0.125, so the second channel has 0.625.
void Talmor_LevelData_WriteMixerChunk(Kelto_Chunk_Stream& s, u32 v,
                                      const std::vector<Talmor_LevelData_MixerChannel>& axChannels,
                                      const std::vector<Talmor_LevelData_MixerPreset>& axPresets,
                                      u32 uCutsceneKey)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'M', 'X'), v, 0);
    s << 0.8f;
    // These effect records have no type number in front of them, unlike those in a DSP chunk: the
    // position alone tells which type is meant.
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
        // This field exists in version 8 alone; version 9 must not write it, or everything behind
        // it would shift by four bytes.
        if (v == 8)
            s << 0xDEADBEEFu;
        if (v >= 11)
            s << false;
    }
    if (v >= 12)
        s << uCutsceneKey << 0x1212u << 0u;
    s.EndChunk();
}

// Later versions add fields at the end, with one exception: the flag of versions 3 and 4 is gone
// from version 5 on. Version 5 therefore ends with the 0.5 right after the string "two", and
// version 6 adds a flag behind it.
void Talmor_LevelData_WriteSampleChunk(Kelto_Chunk_Stream& s, u32 v, const char* szName, bool bLooping)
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

// Writes one event in the layout of version v. Fields of e that v does not store are dropped
// without notice, such as the hash below version 15 or the retrigger interval below 22. Nothing is
// tagged, so each test must stay at its place in the sequence.
void Talmor_LevelData_WriteEventChunk(Kelto_Chunk_Stream& s, u32 v, const Talmor_LevelData_Event& e)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'E', 'V'), v, 0);
    Talmor_LevelData_WriteSoundString(s, e.sName.c_str());
    // A uHash of 0 means that the hash is taken from the name. An event that other data refers to
    // by a fixed number has to set uHash and be written at version 15 or later.
    if (v >= 15)
        s << (e.uHash ? e.uHash : (u32)Kelto_GetHashID(e.sName.c_str()));
    s << 0.5f << 0.9f << 0.8f << 1.2f << 0.0f << 0.25f << 0.1f << 0.9f;
    if (v < 19)
        s << 7.0f;
    s << e.iPlaybackType << e.uFlags << e.bLooping;
    // The speaker setting is a single value here up to version 19; from version 20 three values
    // near the end of the chunk replace it.
    if (v < 20)
        s << e.iOldSpeakerMode;
    s << e.fMinimumDistance << e.fMaximumDistance << (u32)e.axPlayables.size();
    for (const Talmor_LevelData_Playable& p : e.axPlayables)
        s << p.uHash << p.iKind;
    // Six extra floats exist for playback type 5 alone, in each version, so changing an event's
    // type also changes the length of its chunk.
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
        // The key is always present from version 17, but the float after it is written just for a
        // nonzero key.
        s << e.uPresetKey;
        if (e.uPresetKey)
            s << 0.3f;
    }
    // The flag bit that announces a curve moved from 0x100 to 0x80 at version 20. An event with
    // uFlags 0x100 has a curve at version 19 and none at version 20, so callers must choose the
    // bit by version.
    const u32 uCurveFlag = v >= 20 ? 0x80u : 0x100u;
    if (v >= 18 && (e.uFlags & uCurveFlag))
    {
        // Versions 18 to 20 let a default graph object write itself. From 21 the graph's version
        // comes first and the points are spelled out here for graph version 0; for another number
        // nothing follows it.
        if (v >= 21)
        {
            s << e.uGraphVersion;
            if (e.uGraphVersion == 0)
            {
                s << 2u;
                // The curve falls from 1 at 0 to 0 at 40. The first point's flag is false and
                // nothing follows it, while the second's is true and is followed by a 16-bit
                // value.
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

// Ties the number uAlias to the event hash uTarget. The target is passed as a hash, so the caller
// must compute it from the event's name or use the event's explicit hash.
void Talmor_LevelData_WriteMappingChunk(Kelto_Chunk_Stream& s, u32 v, u32 uAlias, u32 uTarget)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'M', 'A'), v, 0);
    Talmor_LevelData_WriteSoundString(s, "mapping");
    s << uAlias << uTarget;
    s.EndChunk();
}

void Talmor_LevelData_WriteGlobalSettingsChunk(Kelto_Chunk_Stream& s, u32 v, u32 uLimit)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'G', 'S'), v, 0);
    s << uLimit;
    s.EndChunk();
}

// Writes one phonon without any count, which is the chunk writer's job. Up to version 3 the bits
// of uFlags are spread over the record as separate bools, from version 4 they are one word near
// the start. Flags 0x5 at version 3 give, in order of appearance, false for 0x10, then true,
// false, false, true, false, then false for 0x100 and false for 0x200.
void Talmor_LevelData_WritePhononRecord(Kelto_Chunk_Stream& s, u32 v, bool bToolsData,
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
    // The order of this list is the stored order and is not ascending: 0x20 comes between 0x2 and
    // 0x4. Sorting it would swap the meaning of three bools.
    if (v < 4)
        for (u32 uFlag : {0x1u, 0x2u, 0x20u, 0x4u, 0x8u})
            s << (bool)(p.uFlags & uFlag);
    if (v < 2)
    {
        s << Kelto_Bounding_Box(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f);
        // Version 0 has a box alone and version 1 adds its rotation. The quaternion has unit
        // length, since 0.36 + 0.64 = 1, and is not the identity, so a lost rotation can be
        // noticed.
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
    // Whether this block is present cannot be told from the record: it depends on bit 0 of the
    // chunk header's flags, which holds for all records in the chunk.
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

// iStoredCount replaces the true count when it is not TALMOR_LEVELDATA_WRITTEN_COUNT, so a chunk
// can claim more records than it holds. The records written are always those in axPhonons.
void Talmor_LevelData_WritePhononChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHeaderFlags,
                                       const std::vector<Talmor_LevelData_Phonon>& axPhonons,
                                       s32 iStoredCount)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'P', 'H'), v, uHeaderFlags);
    s << (iStoredCount != TALMOR_LEVELDATA_WRITTEN_COUNT ? iStoredCount : (s32)axPhonons.size());
    for (const Talmor_LevelData_Phonon& p : axPhonons)
        Talmor_LevelData_WritePhononRecord(s, v, (uHeaderFlags & 1u) != 0, p);
    s.EndChunk();
}

// Writes each sound chunk type over its range of versions, so that each version branch in the
// writers above is used. Names carry the version number, such as "Sample_3" or "Event_17". When a
// writer gains a version, the upper bound of its loop here has to be raised too.
void Talmor_LevelData_WriteSoundChunks(Kelto_Chunk_Stream& s)
{
    std::vector<Talmor_LevelData_Chain> axChains = {{"Chain_All", Talmor_LevelData_AllEffects()}};
    Talmor_LevelData_WriteDSPChunk(s, 1, axChains);
    Talmor_LevelData_WriteDSPChunk(s, 0, axChains);
    Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"Hall", "Cave"});
    Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 4);
    // The routing has two steps: "code_Voice" goes into "Music", which goes into "Master". The
    // presets cover one and two channels.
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
        // The bit follows the switch at version 20 in Talmor_LevelData_WriteEventChunk, so each
        // event from version 18 on carries a curve.
        e.uFlags = v >= 20 ? 0x80u : 0x100u;
        // The remainder walks through playback types 0 to 5. Versions 11 and 17 get type 5 and
        // with it the six extra floats.
        e.iPlaybackType = (s32)(v % 6);
        e.sChannel = "Music";
        // Odd versions name the preset "Loud" and even ones none, so from version 17 both forms of
        // the preset field occur: 17 has the float, 18 has not.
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
        // The header flags are 1 for odd versions, so versions 1, 3, 5 and 7 carry the tools data
        // and the even ones do not.
        Talmor_LevelData_WritePhononChunk(s, v, v % 2, {p});
    }
}

// The three presets all act on "Music" and differ in the integer after their channel list, 0, 1
// and 2. "Stinger" is the one whose last value is not zero.
void Talmor_LevelData_WriteServerMixerChunk(Kelto_Chunk_Stream& s)
{
    // "Master" names the master, its default output, which makes it the root: it has no output.
    Talmor_LevelData_WriteMixerChunk(s, 13, {{"Master", "Master"}, {"Music", "Master"}},
                                     {{"Default", {"Music"}, 0, 1.0f, 1.0f, 0.0f},
                                      {"Combat", {"Music"}, 1, 0.5f, 0.5f, 0.0f},
                                      {"Stinger", {"Music"}, 2, 0.5f, 0.5f, 600.0f}});
}

// Holds sound data outside the ranges of Talmor_LevelData_WriteSoundChunks. Each chunk is still
// closed properly, so the fault lies in its version or content and the chunks after it stay in
// place.
void Talmor_LevelData_WriteDamagedSoundChunks(Kelto_Chunk_Stream& s)
{
    // The first effect is a normal type 2 record; the second has type 9, for which just the type
    // and a version of 0 are written.
    Talmor_LevelData_WriteDSPChunk(s, 1, {{"Chain_Bad", {{2, 1}, {9, 0}}}});
    Talmor_LevelData_Event e;
    e.sName = "Event_Old";
    // Version 7 is one below the oldest in the regular set. The body has the same layout as
    // version 8, so it is the header's number that sets it apart.
    Talmor_LevelData_WriteEventChunk(s, 7, e);
    // Version 14 is one above the newest. With no channels or presets, the body is the version 13
    // layout with two zero counts.
    Talmor_LevelData_WriteMixerChunk(s, 14, {}, {});
    Talmor_LevelData_Phonon p;
    p.uGuid = 6050;
    // The count says 1000 but a single record follows, so the chunk ends long before the count is
    // used up.
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {p}, 1000);
}

// Builds an event that is culled at the same distance at which its range ends, with the random and
// timing fields set to fixed values. bLooping is left at the struct's default. The event plays
// "LevelSoundSample", so a level that uses it must also write a sample of that name.
Talmor_LevelData_Event Talmor_LevelData_LoopingEvent(const char* szName, u32 uHash, float fRange)
{
    Talmor_LevelData_Event e;
    e.sName = szName;
    e.uHash = uHash;
    e.axPlayables = {{Kelto_GetHashID("LevelSoundSample"), 0}};
    e.fMaximumDistance = fRange;
    e.fCullRadius = fRange;
    e.uMaxInstances = 0;
    e.ucProbability = 100;
    e.afDuration[0] = 0.0f;
    e.afDuration[1] = 0.0f;
    e.auStartStop[0] = 0u;
    e.auStartStop[1] = 0u;
    e.fRetriggerInterval = 0.0f;
    return e;
}

// Starts from the looping event and changes two things, the sample and bLooping. A field set in
// Talmor_LevelData_LoopingEvent therefore applies here as well.
Talmor_LevelData_Event Talmor_LevelData_OneShotEvent(const char* szName, u32 uHash, const char* szSample,
                                                     float fRange)
{
    Talmor_LevelData_Event e = Talmor_LevelData_LoopingEvent(szName, uHash, fRange);
    e.axPlayables = {{Kelto_GetHashID(szSample), 0}};
    e.bLooping = false;
    return e;
}

// The lift event takes its hash from the caller, while the controller event has a fixed one that
// the phonon repeats; the two must stay equal for the phonon to name this event. Version 22 is
// needed for the explicit hashes, since versions below 15 do not store them.
void Talmor_LevelData_WriteLevelSounds(Kelto_Chunk_Stream& s, u32 uLiftStartSound, u32 uPhononGuid)
{
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(
        s, 22, Talmor_LevelData_LoopingEvent("TestLevel1LiftStart", uLiftStartSound, 100.0f));
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel1ControllerSound",
                                                                   TALMOR_LEVELDATA_LEVEL_SOUND_CONTROLLER_EVENT, 40.0f));
    Talmor_LevelData_Phonon p;
    p.uGuid = uPhononGuid;
    p.uEventHash = TALMOR_LEVELDATA_LEVEL_SOUND_CONTROLLER_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {p});
}

// Puts all the phonons at one point and on one event, in a single chunk. Their GUIDs are
// consecutive from TALMOR_LEVELDATA_PHONON_FLOOD_FIRST_GUID, so the whole run of
// TALMOR_LEVELDATA_PHONON_FLOOD_COUNT numbers has to be free in the level.
void Talmor_LevelData_WritePhononFlood(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(
        s, 22, Talmor_LevelData_LoopingEvent("TestLevel70Hum", TALMOR_LEVELDATA_PHONON_FLOOD_EVENT, 40.0f));
    std::vector<Talmor_LevelData_Phonon> axPhonons(TALMOR_LEVELDATA_PHONON_FLOOD_COUNT);
    for (u32 u = 0; u < TALMOR_LEVELDATA_PHONON_FLOOD_COUNT; ++u)
    {
        axPhonons[u].uGuid = TALMOR_LEVELDATA_PHONON_FLOOD_FIRST_GUID + u;
        axPhonons[u].uEventHash = TALMOR_LEVELDATA_PHONON_FLOOD_EVENT;
        axPhonons[u].uFlags = 0x2u; // enabled from the start, a sphere
        axPhonons[u].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    Talmor_LevelData_WritePhononChunk(s, 7, 0, axPhonons);
}

void Talmor_LevelData_WriteDialogueString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// Newer fields are not at the end: those of versions 4 and 3 come before those of 1 and 2. Version
// 4 reads 11, 0x1234, 33, true, 22, 44, 0.5 and then the text, so moving the tests into version
// order would break the layout.
void Talmor_LevelData_WriteDialogueLine(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'N'), v, 0);
    Talmor_LevelData_WriteDialogueString(s, szName);
    s << 11u << 0x1234u << 33u;
    if (v >= 4)
        s << true;
    if (v >= 3)
        s << 22u;
    if (v >= 1)
        s << 44u;
    if (v >= 2)
        s << 0.5f;
    // The count is in 16-bit units and here includes the terminator: "Hi" and a zero make 3.
    s << (s32)3 << u'H' << u'i' << u'\0';
    s.EndChunk();
}

// Versions 1 to 6 have an extra block before the lines and extra fields within each line, and
// version 7 drops both. The number of lines, 2, is written by hand and must match the list in the
// loop.
void Talmor_LevelData_WriteDialogueEvent(Kelto_Chunk_Stream& s, u32 v, const char* szName, u32 uFirstLine)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'V'), v, 0);
    Talmor_LevelData_WriteDialogueString(s, szName);
    s << (s32)3 << 2.5f << (u8)70 << (u8)80 << true;
    if (v >= 1 && v <= 6)
    {
        s << 1u << 5u;
        Talmor_LevelData_WriteDialogueString(s, "block");
        s << 0u << 0u << 0u << 0u;
        s << 6u;
        if (v >= 4)
            s << 7u;
    }
    s << 2u;
    u8 ucWeight = 1;
    // The lines have weights 1 and 2. Per line, version 6 writes key, 0, 0.25, weight, 0, 0,
    // "skipped"; version 7 leaves out the two zeros after the weight; version 8 also drops the
    // zero after the key.
    for (u32 uKey : {uFirstLine, 0x99u})
    {
        s << uKey;
        if (v < 8)
            s << 0u;
        s << 0.25f << ucWeight++;
        if (v >= 1 && v <= 6)
            s << 0u;
        if (v >= 2 && v <= 6)
            s << 0u;
        if (v >= 3)
            Talmor_LevelData_WriteDialogueString(s, "skipped");
    }
    Talmor_LevelData_WriteDialogueString(s, "label");
    if (v >= 6)
        s << 0x7E7u;
    if (v >= 9)
        s << 1.5f << 3.5f;
    s.EndChunk();
}

// Versions 0 and 1 have the same body, and version 2 adds three values at the end.
void Talmor_LevelData_WriteDialogueEventTemplate(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), v, 0);
    Talmor_LevelData_WriteDialogueString(s, szName);
    Talmor_LevelData_WriteDialogueString(s, "Speech");
    s << 0.5f << 1.0f << 2.0f << 3.0f << 0x81u << 0x5Eu << 6u;
    if (v >= 2)
        s << 7u << 8u << 9u;
    s.EndChunk();
}

// There are three layouts: 0 to 6 grow step by step, 7 has an order of its own, and 8 and later
// keep just the name, a flag and three 16-bit values. The values 4, 5 and 7 stand for the same
// fields in each layout that has them. Each early return must close the chunk first.
void Talmor_LevelData_WriteDialogueLineTemplate(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), v, 0);
    Talmor_LevelData_WriteDialogueString(s, szName);
    if (v >= 8)
    {
        s << true << (u16)4 << (u16)5 << (u16)7;
        if (v >= 9)
            s << true;
        s.EndChunk();
        return;
    }
    Talmor_LevelData_WriteDialogueString(s, "Speech");
    s << 0.5f << 1.0f << 2.0f << 3.0f;
    if (v == 7)
    {
        s << 0x81u << 0x5Eu << (u16)9 << (u16)9 << true << (u16)4 << (u16)5 << 6u << (u16)7;
        s.EndChunk();
        return;
    }
    s << true << false;
    if (v >= 1)
        s << true;
    if (v >= 3)
        s << 0x5Eu;
    s << (u16)9 << (u16)9;
    if (v >= 2)
        s << true;
    if (v >= 4)
        s << (u16)4 << (u16)5;
    if (v >= 5)
        s << 6u;
    if (v >= 6)
        s << (u16)7;
    s.EndChunk();
}

// Writes dialogue chunks in each version the writers distinguish. The events' first line is the
// hash of "Line4", the name that the last pass of the line loop gives, so changing that loop's
// bound or the names means changing the key too.
void Talmor_LevelData_WriteDialogueChunks(Kelto_Chunk_Stream& s)
{
    for (u32 v = 0; v <= 4; ++v)
        Talmor_LevelData_WriteDialogueLine(s, v, ("Line" + std::to_string(v)).c_str());
    for (u32 v = 0; v <= 9; ++v)
        Talmor_LevelData_WriteDialogueEvent(s, v, ("Event" + std::to_string(v)).c_str(), Kelto_GetHashID("Line4"));
    for (u32 v = 0; v <= 2; ++v)
        Talmor_LevelData_WriteDialogueEventTemplate(s, v, ("EventTemplate" + std::to_string(v)).c_str());
    for (u32 v = 0; v <= 9; ++v)
        Talmor_LevelData_WriteDialogueLineTemplate(s, v, ("LineTemplate" + std::to_string(v)).c_str());
}

// Writes one sound entry, whose fields move a good deal between versions. From version 13 two file
// names become 32-bit values, so a string of variable length turns into four bytes. The 0u after
// the 3u belongs to version 0 alone.
void Talmor_LevelData_WriteBackgroundSoundChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'S', 'N'), v, 0x30u);
    s << (s32)1 << 0x5u;
    if (v >= 6)
        s << 500u;
    if (v >= 5)
        s << (s32)1;
    if (v >= 8)
        s << 0u;
    s << 0.75f;
    if (v >= 13)
        s << 0xDEFu;
    else
        Talmor_LevelData_WriteDialogueString(s, "default.ssm");
    if (v >= 4)
        s << 3u;
    if (v == 0)
        s << 0u;
    s << 0.5f << Kelto_Bounding_Box(0.0f, 2.0f, 0.0f, 4.0f, 0.0f, 6.0f)
      << Kelto_Bounding_Box(-1.0f, 3.0f, -1.0f, 5.0f, -1.0f, 7.0f);
    if (v >= 2)
        s << Kelto_Maths::IdentityQuat;
    if (v >= 4)
        s << 9u;
    if (v >= 5)
        s << 0u;
    if (v >= 13)
        s << 0x50u;
    else
        Talmor_LevelData_WriteDialogueString(s, "zone.ssm");
    const u32 uZoneFlags = 0x2u | 0x4u;
    // The flags are 0x2 | 0x4 = 6, and they exist from version 6 on, together with the two numbers
    // after them.
    if (v >= 6)
        s << uZoneFlags << 77u << 88u;
    if (v >= 7)
        s << 1.0f << 2.0f << Kelto_Vector_3(1.0f, 1.0f, 1.0f);
    if (v >= 9)
        s << (s32)4;
    if (v >= 10)
        s << 0u << 0u;
    if (v >= 11)
        s << (s32)6 << 7.0f << 8.0f;
    Talmor_LevelData_WriteDialogueString(s, "skipped");
    // An empty volume group of version 1 (no volumes, no tree).
    if (v >= 6)
        s << 1u << 0u << 0u;
    if (v >= 14)
        Kelto_ModificationInfo::WriteDataToChunkStream(s);
    s << Kelto_Bounding_Box(-1.0f, 3.0f, -1.0f, 5.0f, -1.0f, 7.0f);
    s.EndChunk();
}

// Places the sound bytes in three ways. Version 0 puts them straight after each entry, version 1
// collects them behind the table and stores an offset per entry, and version 2 stores offsets but
// no bytes, marked by the external flag.
void Talmor_LevelData_WriteStreamedSoundsChunk(Kelto_Chunk_Stream& s, u32 v)
{
    struct Sound
    {
        const char* szName;
        u32 uSize;
    };
    const Sound axSounds[] = {{"streams/wind", 8}, {"streams/rain", 4}};
    const bool bExternal = v >= 2;
    s.BeginChunk(KELTO_CHUNK_ID('A', 'S', 'T', 'S'), v, 0);
    s << 2u;
    if (v >= 2)
        s << bExternal;
    // Computes where the data begins, just past the table, so the position must be taken after the
    // count is written and before the first entry. A string takes its length rounded down to a
    // multiple of 4, plus 4; then come a flag and a size, 5 bytes, and the offset. "streams/wind"
    // has 12 characters and takes 16 + 5 + 4 = 25 bytes, so with two entries the data starts 50
    // bytes on.
    u32 uNext = s.GetPosition();
    for (const Sound& x : axSounds)
        uNext += 4 * ((u32)std::strlen(x.szName) / 4 + 1) + 5 + (v >= 1 ? 4 : 0);
    // With external data the offsets count from 0, which gives 0 for the first sound and 8 for the
    // second.
    if (bExternal)
        uNext = 0;
    for (const Sound& x : axSounds)
    {
        Talmor_LevelData_WriteDialogueString(s, x.szName);
        s << true << x.uSize;
        if (v >= 1)
        {
            s << uNext;
            uNext += x.uSize;
        }
        else
            for (u32 u = 0; u < x.uSize; ++u)
                s << (u8)0x5A;
    }
    // The bytes must follow in table order without gaps, because the offsets were added up from
    // the sizes in that order.
    if (v == 1)
        for (const Sound& x : axSounds)
            for (u32 u = 0; u < x.uSize; ++u)
                s << (u8)0x5A;
    s.EndChunk();
}

void Talmor_LevelData_WriteStreamingSoundChunks(Kelto_Chunk_Stream& s)
{
    for (u32 v = 0; v <= 14; ++v)
        Talmor_LevelData_WriteBackgroundSoundChunk(s, v);
    for (u32 v = 0; v <= 2; ++v)
        Talmor_LevelData_WriteStreamedSoundsChunk(s, v);
}

// Three chunks outside the regular set: a line of version 5, one above the newest and with version
// 4's body; streamed sounds of version 3 with a count of 0; and a background sound chunk with a
// false count.
void Talmor_LevelData_WriteDamagedDialogueAndStreamingChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteDialogueLine(s, 5, "NewerLine");
    s.BeginChunk(KELTO_CHUNK_ID('A', 'S', 'T', 'S'), 3, 0);
    s << 0u;
    s.EndChunk();
    s.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'S', 'N'), 14, 0x30u);
    // These are the leading fields of a version 14 chunk as
    // Talmor_LevelData_WriteBackgroundSoundChunk orders them, but the first value is 1000 instead
    // of 1 and the chunk ends before any entry.
    s << (s32)1000 << 0u << 500u << (s32)1 << 0u << 0.75f << 0xDEFu << 3u;
    s.EndChunk();
}

std::vector<std::pair<u16, u32>> Talmor_LevelData_DialogueGraphBlocks()
{
    return {{(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_DIALOGUE_GRAPH_GUID}};
}

// Both templates are called "default", and the spoken lines and events refer to them by the hash
// of that name. The string lengths 7 and 6 are written by hand and must change with the text.
void Talmor_LevelData_WriteSpeechTemplates(Kelto_Chunk_Stream& s)
{
    // The root "Master" and one channel into it.
    Talmor_LevelData_WriteMixerChunk(s, 13, {{"Master", "Master"}, {"Speech", "Master"}},
                                     {{"Default", {"Speech"}, 0, 1.0f, 1.0f, 0.0f}});
    // "DLET" version 2: voice-over, subtitle timed by its length, no sound events.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), 2, 0);
    s.WriteChunkString("default", 7);
    s.WriteChunkString("Speech", 6);
    s << 1.0f << 5.0f << 30.0f << 0.0f << 0x41u << 0u << 0u << 0u << 0u << 0u;
    s.EndChunk();
    // "DLLT" version 9: not streamed, not loaded on demand.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), 9, 0);
    s.WriteChunkString("default", 7);
    s << false << (u16)2 << (u16)2 << (u16)2 << false;
    s.EndChunk();
}

// Writes a version 4 line in the field order of Talmor_LevelData_WriteDialogueLine, with the
// template hash second and the hash of the line's own name third. The count here leaves out the
// terminator, and none is written.
void Talmor_LevelData_WriteSpokenLine(Kelto_Chunk_Stream& s, const char* szLine, const char* szText)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'N'), 4, 0);
    s.WriteChunkString(szLine, (u32)std::strlen(szLine));
    s << 0u << Kelto_GetHashID("default") << Kelto_GetHashID(szLine) << false << 0u << 0u << 0.0f;
    s << (s32)std::strlen(szText);
    // Each char is widened to one 16-bit unit without decoding, so the text has to be plain ASCII;
    // a multi-byte character would come out as several wrong units.
    for (const char* pc = szText; *pc; ++pc)
        s << (char16_t)*pc;
    s.EndChunk();
}

// Writes a version 9 event with one line of weight 1, which names that line by hash. The first
// empty string belongs to the line and the second is the event's label, so both are needed.
void Talmor_LevelData_WriteSpokenEvent(Kelto_Chunk_Stream& s, const char* szEvent, const char* szLine)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'V'), 9, 0);
    s.WriteChunkString(szEvent, (u32)std::strlen(szEvent));
    s << (s32)3 << 2.5f << (u8)100 << (u8)80 << true;
    s << 1u << Kelto_GetHashID(szLine) << 0.25f << (u8)1;
    s.WriteChunkString("", 0);
    s.WriteChunkString("", 0);
    s << Kelto_GetHashID("default") << 0.0f << 0.0f;
    s.EndChunk();
}

// Writes the templates and lines first, then an entity whose graph plays the lines in order, and
// last the trigger for it. Graph and lines are joined by the hash of the line's name, so both
// loops must run over the same list.
void Talmor_LevelData_WriteDialogueGraphLevel(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSpeechTemplates(s);
    // 24 characters each, 2 s of subtitle.
    for (const char* szLine : TALMOR_LEVELDATA_DIALOGUE_GRAPH_LINES)
        Talmor_LevelData_WriteSpokenLine(s, szLine, "A line of the graph test");

    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_DialogueGraphEntity>(
        s, TALMOR_LEVELDATA_DIALOGUE_GRAPH_GUID, [](Talmor_LevelData_DialogueGraphEntity& x) {
            // If the entity has no graph of this type, its graph stays as it was and the entity is
            // written without the chain of lines.
            auto* pxGraph = dynamic_cast<Kelto_Dialogue_FlowGraph*>(x.GetFlowGraph());
            if (!pxGraph)
                return;
            s32 iPrevious = Kelto_FlowGraph_Node::START_NODE_HANDLE;
            // Removes what the start node already leads to, so that the first line is its sole
            // output. iPrevious then moves along, and the result is start, first line, next line
            // and so on up to the end node. With an empty list, start would lead directly to end.
            pxGraph->GetNode(iPrevious)->ClearOutputs();
            for (const char* szLine : TALMOR_LEVELDATA_DIALOGUE_GRAPH_LINES)
            {
                const s32 iNode = pxGraph->CreateNode(KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE);
                // The cast is unchecked and holds because the node was created just above with the
                // matching type.
                static_cast<Kelto_Dialogue_PlayLineNode*>(pxGraph->GetNode(iNode))->m_uLineHash = Kelto_GetHashID(szLine);
                pxGraph->GetNode(iPrevious)->AddOutput(iNode);
                iPrevious = iNode;
            }
            pxGraph->GetNode(iPrevious)->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        });
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_DIALOGUE_GRAPH_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DIALOGUE_GRAPH_BLOCK, TALMOR_LEVELDATA_DIALOGUE_GRAPH_ACTION);
}

void Talmor_LevelData_WriteMusicString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// The record starts with its own version, apart from the chunk's. Several fields exist for a
// limited range: the byte for 2 to 7, a flag for 3 to 5 and another for 5 alone. From version 6
// four integers follow the two floats instead of that last flag.
void Talmor_LevelData_WriteMusicTrack(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s << v;
    Talmor_LevelData_WriteMusicString(s, szName);
    s << 3;
    for (const char* szLayer : {"music/a.wav", "music/b.wav", "music/c.wav"})
        Talmor_LevelData_WriteMusicString(s, szLayer);
    s << 1.0f << 9.0f << 0.5f << 120.0f << 3;
    if (v >= 2 && v < 8)
        s << (u8)1;
    if (v >= 3 && v < 6)
        s << true;
    if (v >= 4)
        Kelto_ModificationInfo::WriteDataToChunkStream(s);
    if (v >= 5)
        s << 0.5f << 10.0f;
    if (v == 5)
        s << true;
    if (v >= 6)
        s << 1 << 2 << 1 << 0;
    if (v >= 7)
        s << true;
    if (v >= 10)
        s << 0xB39A6962u;
    if (v >= 11)
        s << 1.0f << 0.75f << 0.5f;
}

// Writes a two-point curve of graph version 0, from fStart at 0 to fEnd at 5. Both point flags are
// false, so no extra value follows either point.
void Talmor_LevelData_WriteMusicGraph(Kelto_Chunk_Stream& s, float fStart, float fEnd)
{
    s << 0u << 2u << 0u << 0.0f << fStart << false << 0u << 5.0f << fEnd << false;
}

// Writes the part of a trigger that depends on its kind, led by a version that is separate from
// the trigger record's. A kind other than 0, 1 or 2 gets the layout of kind 3.
void Talmor_LevelData_WriteMusicTriggerData(Kelto_Chunk_Stream& s, s32 iKind, s32 v)
{
    s << v;
    switch (iKind)
    {
    case 0:
        s << 0x7A11u << 10.0f << 20.0f << 20.0f << 30.0f;
        if (v >= 4)
        {
            Talmor_LevelData_WriteMusicGraph(s, 1.0f, 0.0f);
            Talmor_LevelData_WriteMusicGraph(s, 0.0f, 1.0f);
        }
        else
            for (int i = 0; i < 3; ++i)
                s << 5.0f * (float)i << 1.0f << 5.0f * (float)i << 0.0f;
        if (v >= 2)
            s << true << false << true << false;
        if (v >= 3)
            s << true;
        break;
    case 1:
        s << 0x7A11u << 3 << false << false << true;
        if (v >= 2)
            s << true;
        if (v >= 3)
            s << false;
        break;
    case 2:
        if (v < 2)
            break;
        if (v == 2)
            s << false;
        s << true << false << 5.0f;
        if (v == 3)
            for (int i = 0; i < 4; ++i)
                s << (float)i << 1.0f;
        else
            Talmor_LevelData_WriteMusicGraph(s, 1.0f, 0.0f);
        break;
    default:
        s << true << 3;
        for (s32 iMode : {0, 1, 2})
        {
            s << iMode;
            // Mode 0 has no curve, so its number stands alone; modes 1 and 2 are each followed by
            // a graph, or by four points before version 2.
            if (iMode == 0)
                continue;
            if (v >= 2)
                Talmor_LevelData_WriteMusicGraph(s, 0.0f, 1.0f);
            else
            {
                s << 4;
                for (int i = 0; i < 4; ++i)
                    s << (float)i << 0.5f;
            }
        }
        break;
    }
}

// Writes the common head of a trigger and then its data. At version 9 the head is version, kind,
// hash, name, true, two numbers with 1.5 between them being 0x5E7, 1.5, 0x5E8. The name sits
// behind the hash from version 4, but version 1 has a string in front of the kind.
void Talmor_LevelData_WriteMusicTrigger(Kelto_Chunk_Stream& s, s32 v, s32 iKind, s32 iDataVersion, u32 uHash)
{
    s << v;
    if (v == 1)
        Talmor_LevelData_WriteMusicString(s, "old");
    s << iKind << uHash;
    if (v >= 4)
    {
        if (v <= 7)
            s << false;
        Talmor_LevelData_WriteMusicString(s, "trigger");
    }
    if (v >= 5 && v <= 8)
        s << false;
    if (v >= 6)
        s << true;
    if (v >= 7)
        s << 0x5E7u << 1.5f;
    if (v >= 9)
        s << 0x5E8u;
    Talmor_LevelData_WriteMusicTriggerData(s, iKind, iDataVersion);
}

// The layer names are present in the common chunk at each version, but in the level's chunk just
// up to version 1. Each chunk holds all twelve track versions, so the record versions are tested
// apart from the chunk's.
void Talmor_LevelData_WriteDynamicMusicChunk(Kelto_Chunk_Stream& s, bool bCommon, u32 uVersion)
{
    s.BeginChunk(bCommon ? KELTO_CHUNK_ID('D', 'Y', 'M', 'C') : KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), uVersion, 0);
    if (bCommon || uVersion <= 1)
    {
        s << 3;
        for (const char* szName : {"Drums", "Bass", "Strings"})
            Talmor_LevelData_WriteMusicString(s, szName);
    }
    s << 12;
    for (u32 v = 0; v <= 11; ++v)
        Talmor_LevelData_WriteMusicTrack(s, v, ("Track" + std::to_string(v)).c_str());
    const s32 aiNewestData[4] = {4, 3, 4, 2};
    // The count must equal what the two loops write: 10 trigger versions, then 5 + 4 + 5 + 3 data
    // versions, 27 in all. A higher number in aiNewestData needs the matching term raised.
    s << (10 + 5 + 4 + 5 + 3);
    for (s32 v = 0; v <= 9; ++v)
        Talmor_LevelData_WriteMusicTrigger(s, v, 1, 3, 0x100u + (u32)v);
    for (s32 iKind = 0; iKind < 4; ++iKind)
        for (s32 v = 0; v <= aiNewestData[iKind]; ++v)
            Talmor_LevelData_WriteMusicTrigger(s, 9, iKind, v, 0x200u + (u32)(iKind * 16 + v));
    if (bCommon && uVersion >= 2)
        s << 0;
    s.EndChunk();
}

void Talmor_LevelData_WriteMusicChunks(Kelto_Chunk_Stream& s)
{
    for (bool bCommon : {false, true})
        for (u32 v = 0; v <= 2; ++v)
            Talmor_LevelData_WriteDynamicMusicChunk(s, bCommon, v);
}

// A level chunk of version 2 has no layer names, so the 1000 stands where the track count belongs,
// and no track follows.
void Talmor_LevelData_WriteDamagedMusicChunks(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), 2, 0);
    s << 1000 << 0;
    s.EndChunk();
}

std::vector<std::pair<u16, u32>> Talmor_LevelData_DynamicMusicBlocks()
{
    return {{(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID},
            {(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID}};
}

// Links three layers by hash: an entity names a preset or a trigger, the preset's node names a
// trigger, and the trigger names a track. The records are written by hand in the order of the
// writers above, so a change to track or trigger layouts must be repeated here.
void Talmor_LevelData_WriteDynamicMusicLevel(Kelto_Chunk_Stream& s)
{
    // "DYMU" version 2: one track, then the two triggers in record version 9.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), 2, 0);
    s << 1;
    Talmor_LevelData_WriteMusicTrack(s, 11, "TestLevel52Track");
    s << 2;
    s << 9 << 1 << TALMOR_LEVELDATA_MUSIC_PLAY_MISSING;
    Talmor_LevelData_WriteMusicString(s, "PlayMissing");
    s << true << 0u << 0.0f << 0u;
    s << 3 << TALMOR_LEVELDATA_MUSIC_MISSING_TRACK << 3 << false << false << false << true << true;
    s << 9 << 3 << TALMOR_LEVELDATA_MUSIC_JOIN;
    Talmor_LevelData_WriteMusicString(s, "Join");
    s << true << 0u << 0.0f << 0u;
    // This is kind 3 data at version 2: the three modes are all 0, so no graphs follow.
    s << 2 << false << 3 << 0 << 0 << 0;
    s.EndChunk();

    // "DYMC" version 2: no layer names, tracks or triggers of its own, and the preset.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'C'), 2, 0);
    s << 0 << 0 << 0 << 1 << TALMOR_LEVELDATA_MUSIC_PRESET;
    {
        Kelto_Dynamic_Music_AutomationPreset xPreset;
        xPreset.SetName("MissingTrackPreset");
        const s32 iNode = xPreset.CreateNode(KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER);
        auto* pxNode = static_cast<Kelto_FlowGraph_Node_DynamicMusicTrigger*>(xPreset.GetNode(iNode));
        // The node refers to the "PlayMissing" trigger by the same hash that the level's chunk
        // stored for it. The graph runs from start to this node to the end, once the start node's
        // existing outputs have been cleared.
        pxNode->SetTriggerHash(TALMOR_LEVELDATA_MUSIC_PLAY_MISSING);
        pxNode->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        Kelto_FlowGraph_Node* pxStart = xPreset.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
        pxStart->ClearOutputs();
        pxStart->AddOutput(iNode);
        xPreset.WriteToChunkStream(s);
    }
    s.EndChunk();

    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_DynamicMusicTrigger>(
        s, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID, [](Kelto_ServerEntity_DynamicMusicTrigger& x) {
            x.SetMusicHash(TALMOR_LEVELDATA_MUSIC_PRESET);
            x.SetMode(Kelto_ServerEntity_DynamicMusicTrigger::MODE_RUN_AUTOMATION);
        });
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_DynamicMusicTrigger>(
        s, TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID, [](Kelto_ServerEntity_DynamicMusicTrigger& x) {
            x.SetMusicHash(TALMOR_LEVELDATA_MUSIC_JOIN);
            x.SetMode(Kelto_ServerEntity_DynamicMusicTrigger::MODE_PLAY_TRACK);
        });
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MUSIC_AUTOMATION_BLOCK, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_MUSIC_TRACK_ACTION_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MUSIC_TRACK_BLOCK, TALMOR_LEVELDATA_MUSIC_TRACK_ACTION);
}

// The order matters to Talmor_LevelData_WriteLiftSoundHandlesLevel, which passes 1 for the lift's
// trigger and 2 for the controller's, matching the entries here.
std::vector<std::pair<u16, u32>> Talmor_LevelData_LiftSoundHandlesBlocks()
{
    return {{(u16)KELTO_MSG_LIFT_START, TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_GUID},
            {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_GUID}};
}

// The hum phonons all sit at the origin with a range of 40. The lift's route is about 42 to 45
// units from there, so a range of 40 would not reach back to the origin, while its 100 does.
void Talmor_LevelData_WriteLiftSoundHandlesSounds(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(
        s, 22, Talmor_LevelData_LoopingEvent("TestLevel80Hum", TALMOR_LEVELDATA_LIFTSOUNDS_HUM_EVENT, 40.0f));
    // Heard up to 100 units: the lift rides at (30, 0, 30) to (30, 0, 34).
    Talmor_LevelData_WriteEventChunk(
        s, 22, Talmor_LevelData_LoopingEvent("TestLevel80LiftStart", TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_EVENT, 100.0f));
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel80ControllerSound",
                                                                   TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_EVENT, 40.0f));
    // One slot more than the flood needs: the loop fills the first ones and the last is the
    // controller's phonon, reached with back(). Its GUID is repeated in the controller entity's
    // data, which is what ties the two together.
    std::vector<Talmor_LevelData_Phonon> axPhonons(TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_COUNT + 1);
    for (u32 u = 0; u < TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_COUNT; ++u)
    {
        axPhonons[u].uGuid = TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_FIRST_PHONON + u;
        axPhonons[u].uEventHash = TALMOR_LEVELDATA_LIFTSOUNDS_HUM_EVENT;
        axPhonons[u].uFlags = 0x2u; // enabled from the start, a sphere
        axPhonons[u].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // The controller places and enables its own.
    axPhonons.back().uGuid = TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_PHONON;
    axPhonons.back().uEventHash = TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, axPhonons);
}

// The entities refer to each other by GUID: the spline names the two nodes, the lift names the
// spline, and each trigger names an action. The lift takes its start sound from the event written
// by Talmor_LevelData_WriteLiftSoundHandlesSounds.
void Talmor_LevelData_WriteLiftSoundHandlesLevel(Kelto_Chunk_Stream& s)
{
    const Kelto_Vector_3 axNodes[2] = {TALMOR_LEVELDATA_LIFT_ROUTE_START, TALMOR_LEVELDATA_LIFT_ROUTE_END};
    for (int i = 0; i < 2; ++i)
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerNode_LiftNode>(
            s, TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[i],
            [&](Kelto_ServerNode_LiftNode& rxNode) { rxNode.SetPosition(axNodes[i]); });
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LiftRouteSpline>(
        s, TALMOR_LEVELDATA_LIFTSOUNDS_SPLINE_GUID, [](Talmor_LevelData_LiftRouteSpline& rxSpline) {
            rxSpline.SetNodes(TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[0], TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[1]);
        });
    {
        // xLists is created before the lift and, being local to this block, lasts until the lift
        // has been written.
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_Lift* pxLift = new Talmor_LevelData_Lift(TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_GUID);
        pxLift->SetRoute(TALMOR_LEVELDATA_LIFTSOUNDS_SPLINE_GUID, 0.0f);
        pxLift->SetSounds(TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_EVENT, 0);
        Talmor_LevelData_WriteEntity(s, pxLift);
    }
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_TRIGGER_GUID, 1,
                                        TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_ACTION);
    // Inactive, with its client half (activatable part, version 1 with the phonon's position).
    Kelto_Chunk_Memory_Stream xController(64, true);
    // The controller's data is put together by hand instead of through an entity object, so the
    // casts set the width of each field and must be kept. The second line is the client half: its
    // version 1, the phonon's GUID and the position (0, 1, 2).
    xController << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
    xController << (s32)1 << TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_PHONON << 0.0f << 1.0f << 2.0f;
    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_GUID, KeltoEntityClass_SoundController,
                                     Talmor_LevelData_Bytes(xController), true);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_TRIGGER_GUID, 2,
                                        TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_ACTION);
}
