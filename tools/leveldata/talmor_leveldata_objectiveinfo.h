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

void Talmor_LevelData_WriteObjectiveInfoChunk(Kelto_Chunk_Stream& s);

#endif
