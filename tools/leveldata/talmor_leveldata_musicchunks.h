#ifndef TALMOR_LEVELDATA_MUSICCHUNKS_H
#define TALMOR_LEVELDATA_MUSICCHUNKS_H

// The dynamic music chunks of the generated levels: "DYMU" and "DYMC" in every version a reader
// loads, each with a track record of every version (0 to 11) and a trigger of every kind in
// every version of its record and its kind data; "DYMC" of version 2 ends with an empty list of
// automation presets. Every value written is a fixed function of the version.

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"

inline void Talmor_LevelData_WriteMusicString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// A track record of the version with three layers: loop 1..9, base volume 0.5, tempo 120 (or
// the 4 bytes skipped before version 9), 3 beats per bar, transition modes 1, 2, 1, 0.
inline void Talmor_LevelData_WriteMusicTrack(Kelto_Chunk_Stream& s, u32 v, const char* szName)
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

inline void Talmor_LevelData_WriteMusicGraph(Kelto_Chunk_Stream& s, float fStart, float fEnd)
{
    s << 0u << 2u << 0u << 0.0f << fStart << false << 0u << 5.0f << fEnd << false;
}

// The kind data of a trigger in one of its versions.
inline void Talmor_LevelData_WriteMusicTriggerData(Kelto_Chunk_Stream& s, s32 iKind, s32 v)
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

inline void Talmor_LevelData_WriteMusicTrigger(Kelto_Chunk_Stream& s, s32 v, s32 iKind, s32 iDataVersion, u32 uHash)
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

// "DYMU" or "DYMC" of the version: every track version, every trigger record version (play
// kind) and every version of each kind's data (newest record).
inline void Talmor_LevelData_WriteDynamicMusicChunk(Kelto_Chunk_Stream& s, bool bCommon, u32 uVersion)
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

// Every version of both chunks, as a level carries them.
inline void Talmor_LevelData_WriteMusicChunks(Kelto_Chunk_Stream& s)
{
    for (bool bCommon : {false, true})
        for (u32 v = 0; v <= 2; ++v)
            Talmor_LevelData_WriteDynamicMusicChunk(s, bCommon, v);
}

// A "DYMU" whose track count runs beyond its body.
inline void Talmor_LevelData_WriteDamagedMusicChunks(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), 2, 0);
    s << 1000 << 0;
    s.EndChunk();
}

#endif
