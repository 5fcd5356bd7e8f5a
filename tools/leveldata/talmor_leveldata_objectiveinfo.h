#ifndef TALMOR_LEVELDATA_OBJECTIVEINFO_H
#define TALMOR_LEVELDATA_OBJECTIVEINFO_H

// The level's objectives and player markers as the loading screen reads them: an "oinf" chunk
// of version 2 with three objectives stored out of order (sort keys 5, 2, 9), the second with a
// target count of 4 and nine positions, one more than an objective holds (the reader reads the
// ninth past), 2 revealed; and the markers of players 0 and 1. "TestLevel1" carries it.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 TALMOR_LEVELDATA_OBJECTIVE_KEYS[3] = {5, 2, 9};
static const u32 TALMOR_LEVELDATA_OBJECTIVE_POSITIONS = 9;
static const u32 TALMOR_LEVELDATA_OBJECTIVES_REVEALED = 2;

inline void Talmor_LevelData_WriteObjectiveInfoChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('o', 'i', 'n', 'f'), 2, 0);
    s << 3u << TALMOR_LEVELDATA_OBJECTIVES_REVEALED;
    for (u32 u = 0; u < 3; ++u)
    {
        const u32 uKey = TALMOR_LEVELDATA_OBJECTIVE_KEYS[u];
        s << uKey << 0x0033155Fu << (0x0B1EC700u + uKey) << (u == 1 ? 4u : 0u);
        const u32 uPositions = u == 1 ? TALMOR_LEVELDATA_OBJECTIVE_POSITIONS : 0u;
        s << uPositions;
        for (u32 p = 0; p < uPositions; ++p)
            s << (f32)p << 0.0f << 10.0f;
    }
    s << 2u;
    for (u32 uPlayer = 0; uPlayer < 2; ++uPlayer)
        s << (f32)uPlayer * 2.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f << uPlayer;
    s.EndChunk();
}

#endif
