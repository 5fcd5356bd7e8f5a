#ifndef TALMOR_LEVELDATA_HUDROUNDS_H
#define TALMOR_LEVELDATA_HUDROUNDS_H

#include "tools/leveldata/talmor_leveldata_writer.h"

// A co-op round's HUD messages: two one-shot action triggers, the first sending the server an
// incoming wave's description with its default (empty) payload (block 1), the second the
// round's statistics (block 2). The server passes both on to every player, whose HUD shows them;
// the level holds no HUD blueprint.

static const u32 TALMOR_LEVELDATA_HUD_WAVE_TRIGGER_GUID = 13400;
static const u32 TALMOR_LEVELDATA_HUD_ROUND_STATS_TRIGGER_GUID = 13401;
static const u32 TALMOR_LEVELDATA_HUD_WAVE_ACTION = 0x51A7B3A0u;
static const u32 TALMOR_LEVELDATA_HUD_ROUND_STATS_ACTION = 0x51A7B3A1u;
static const u16 TALMOR_LEVELDATA_HUD_WAVE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_HUD_ROUND_STATS_BLOCK = 2;

std::vector<std::pair<u16, u32>> Talmor_LevelData_HUDRoundsBlocks();

void Talmor_LevelData_WriteHUDRounds(Kelto_Chunk_Stream& rxStream);

#endif
