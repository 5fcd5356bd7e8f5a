#ifndef TALMOR_LEVELDATA_DYNAMICMUSIC_H
#define TALMOR_LEVELDATA_DYNAMICMUSIC_H

// The dynamic-music level ("TestLevel52"): a "DYMU" with one track and two triggers (a play
// trigger of a track that the level lacks, and a join/release trigger), a "DYMC" with one
// automation preset whose only trigger node names that play trigger, and two dynamic music
// trigger entities, each fired by an action trigger: one in automation mode naming the preset
// (134 to the server), one in track mode naming the join/release trigger (107 to every client
// machine).

#include "kelto/independent/entity/triggers/kelto_serverentity_dynamicmusictrigger.h"
#include "kelto/independent/sound/kelto_dynamic_music_automation.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION_TRIGGER_GUID = 11600;
static const u32 TALMOR_LEVELDATA_MUSIC_TRACK_ACTION_TRIGGER_GUID = 11601;
static const u32 TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID = 11602;
static const u32 TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID = 11603;
static const u32 TALMOR_LEVELDATA_MUSIC_PRESET = 0x51A7B0C1u;
static const u32 TALMOR_LEVELDATA_MUSIC_PLAY_MISSING = 0x51A7B0C2u;
static const u32 TALMOR_LEVELDATA_MUSIC_MISSING_TRACK = 0x51A7B0C3u;
static const u32 TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION = 0x51A7B0C4u;
static const u32 TALMOR_LEVELDATA_MUSIC_TRACK_ACTION = 0x51A7B0C5u;
static const u32 TALMOR_LEVELDATA_MUSIC_JOIN = 0x51A7B0C6u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_MUSIC_AUTOMATION_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_MUSIC_TRACK_BLOCK = 2;

std::vector<std::pair<u16, u32>> Talmor_LevelData_DynamicMusicBlocks();

void Talmor_LevelData_WriteDynamicMusicLevel(Kelto_Chunk_Stream& s);

#endif
