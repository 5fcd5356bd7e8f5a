#ifndef TALMOR_LEVELDATA_DIALOGUECHUNKS_H
#define TALMOR_LEVELDATA_DIALOGUECHUNKS_H

// The dialogue and streamed-sound chunks of the generated levels: "DLLN" (0 to 4), "DLEV" (0 to
// 9), "DLET" (0 to 2) and "DLLT" (0 to 9) in every version a reader loads, each under a name of
// its own; "SBSN" of every version (0 to 14) with one zone, and "ASTS" of every version (0 to 2,
// the last naming a sibling data file). Every value written is a fixed function of the version.

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

inline void Talmor_LevelData_WriteDialogueString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// A line of the version: line value 11, template key 0x1234, sound key 33, subtitle "Hi".
inline void Talmor_LevelData_WriteDialogueLine(Kelto_Chunk_Stream& s, u32 v, const char* szName)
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
    s << (s32)3 << u'H' << u'i' << u'\0';
    s.EndChunk();
}

// An event of the version, playback type 3, over two lines; versions 1 to 6 carry one empty
// static-message block.
inline void Talmor_LevelData_WriteDialogueEvent(Kelto_Chunk_Stream& s, u32 v, const char* szName, u32 uFirstLine)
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

inline void Talmor_LevelData_WriteDialogueEventTemplate(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), v, 0);
    Talmor_LevelData_WriteDialogueString(s, szName);
    Talmor_LevelData_WriteDialogueString(s, "Speech");
    s << 0.5f << 1.0f << 2.0f << 3.0f << 0x81u << 0x5Eu << 6u;
    if (v >= 2)
        s << 7u << 8u << 9u;
    s.EndChunk();
}

// Versions 0 to 7 also make an event template of the name.
inline void Talmor_LevelData_WriteDialogueLineTemplate(Kelto_Chunk_Stream& s, u32 v, const char* szName)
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

// Every version of the four dialogue chunks, as a level carries them.
inline void Talmor_LevelData_WriteDialogueChunks(Kelto_Chunk_Stream& s)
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

// An "SBSN" of the version with one zone (zone flags 0x2 and 0x4: a volume group of its own);
// one zone's tree is its root box.
inline void Talmor_LevelData_WriteBackgroundSoundChunk(Kelto_Chunk_Stream& s, u32 v)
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

// An "ASTS" of the version with two sounds of 8 and 4 bytes; the data follows each entry
// (version 0) or all entries (version 1); version 2 names the sibling data file and carries none.
inline void Talmor_LevelData_WriteStreamedSoundsChunk(Kelto_Chunk_Stream& s, u32 v)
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
    u32 uNext = s.GetPosition();
    for (const Sound& x : axSounds)
        uNext += 4 * ((u32)std::strlen(x.szName) / 4 + 1) + 5 + (v >= 1 ? 4 : 0);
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
    if (v == 1)
        for (const Sound& x : axSounds)
            for (u32 u = 0; u < x.uSize; ++u)
                s << (u8)0x5A;
    s.EndChunk();
}

// Every version of both streamed-sound chunks, as a level carries them.
inline void Talmor_LevelData_WriteStreamingSoundChunks(Kelto_Chunk_Stream& s)
{
    for (u32 v = 0; v <= 14; ++v)
        Talmor_LevelData_WriteBackgroundSoundChunk(s, v);
    for (u32 v = 0; v <= 2; ++v)
        Talmor_LevelData_WriteStreamedSoundsChunk(s, v);
}

// A line of a version no reader knows, a streamed-sound chunk too new, and a background sound
// whose zone count runs beyond its body.
inline void Talmor_LevelData_WriteDamagedDialogueAndStreamingChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteDialogueLine(s, 5, "NewerLine");
    s.BeginChunk(KELTO_CHUNK_ID('A', 'S', 'T', 'S'), 3, 0);
    s << 0u;
    s.EndChunk();
    s.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'S', 'N'), 14, 0x30u);
    s << (s32)1000 << 0u << 500u << (s32)1 << 0u << 0.75f << 0xDEFu << 3u;
    s.EndChunk();
}

#endif
