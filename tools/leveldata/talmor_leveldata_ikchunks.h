#ifndef TALMOR_LEVELDATA_IKCHUNKS_H
#define TALMOR_LEVELDATA_IKCHUNKS_H

// The IK templates ("IKTM") of the generated IK test level: a body of a LOS leg, a marker hand and
// a tail that loads as it is; a template whose second chain has the unknown type 3, followed by a
// sound template of the same name (the first was deleted, so the second loads); and a template
// whose leg's bone IDs do not end with -1.

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 TALMOR_LEVELDATA_IK_AFTER_GUID = 8800;

struct Talmor_LevelData_IKChain
{
    s32 iType;
    std::vector<s32> aiBones;
    u32 uKey;
};

inline void Talmor_LevelData_WriteIKString(Kelto_Chunk_Stream& rxStream, const char* szText)
{
    rxStream.WriteChunkString(szText, static_cast<u32>(std::strlen(szText)));
}

// A chain of common version 5 with every kind's newest fields.
inline void Talmor_LevelData_WriteIKChain(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_IKChain& rxChain)
{
    rxStream << rxChain.iType;
    if (rxChain.iType == 0)
        rxStream << 1u;
    else if (rxChain.iType == 1)
        rxStream << 0;
    else if (rxChain.iType == 2)
        rxStream << 4;
    else
        return;  // nothing of an unknown type is read after its type word
    rxStream << 5 << static_cast<u32>(rxChain.aiBones.size()) << 0x7u;
    for (s32 iBone : rxChain.aiBones)
        rxStream << iBone;
    rxStream << 2.0f << 3.1415927f << 15.0f << 30.0f << 46.7f << 0.05f << 0.5f << rxChain.uKey;
    Talmor_LevelData_WriteIKString(rxStream, "chain");
    for (std::size_t u = 0; u + 1 < rxChain.aiBones.size(); ++u)
        Talmor_LevelData_WriteIKString(rxStream, "bone");
    if (rxChain.iType == 0)
        rxStream << 0.0f << 1.0f << 0.0f << 0;
    else if (rxChain.iType == 1)
    {
        rxStream << 0x5A1D0001u << 1u;
        Talmor_LevelData_WriteIKString(rxStream, "grip");
    }
    else
        rxStream << 0.5f << 0.65f << 0.01f << 0.2f << 0.5f << 0.05f << false;
}

inline void Talmor_LevelData_WriteIKTemplate(Kelto_Chunk_Stream& rxStream, const char* szName,
                                             const std::vector<Talmor_LevelData_IKChain>& axChains)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('I', 'K', 'T', 'M'), 0, 0);
    Talmor_LevelData_WriteIKString(rxStream, szName);
    rxStream << 0 << 0u << static_cast<u32>(axChains.size());
    for (const Talmor_LevelData_IKChain& rxChain : axChains)
    {
        Talmor_LevelData_WriteIKChain(rxStream, rxChain);
        if (rxChain.iType > 2)
            break;
    }
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteIKChunks(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_body",
                                     {{0, {1, 2, 3, -1}, 1}, {1, {5, 6, 7, -1}, 2}, {2, {8, 9, 10, 11, -1}, 3}});
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_damaged",
                                     {{0, {1, 2, 3, -1}, 1}, {3, {}, 0}, {1, {5, 6, 7, -1}, 2}});
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_damaged", {{2, {8, 9, 10, 11, -1}, 3}});
    Talmor_LevelData_WriteIKTemplate(rxStream, "ik_level_bad_bones", {{0, {1, 2, 3, 4}, 1}});
}

#endif
