#ifndef TALMOR_LEVELDATA_TAGGING_H
#define TALMOR_LEVELDATA_TAGGING_H

// "TestLevel39": one german soldier for the players to tag, standing still without a brain.

#include "tools/leveldata/talmor_leveldata_squads.h"

static const u32 TALMOR_LEVELDATA_TAGGING_SOLDIER_GUID = 9990;
static const Kelto_Vector_3 TALMOR_LEVELDATA_TAGGING_SOLDIER_POSITION(0.0f, 0.0f, 20.0f);

void Talmor_LevelData_WriteTaggingLevel(Kelto_Chunk_Stream& rxStream);

#endif
