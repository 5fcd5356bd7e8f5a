#ifndef TALMOR_LEVELDATA_PERCEPTION_H
#define TALMOR_LEVELDATA_PERCEPTION_H

// The perception level: one german soldier with a brain, in no squad, 10 m behind the second
// start point (2, 0, 0) and facing it. It sees through one narrow cone (30 m, 20 degrees across),
// so of the two players it sees only the one who starts at (2, 0, 0), straight ahead; the one at
// (-2, 0, 0) stands 22 degrees aside. Its dialogue set names one dialogue blueprint that gives
// every sighting call-out one line. Two teleporters, each started by an action trigger of its
// own (blocks 1 and 2 of the static messages), move both players out of its sight (50 m ahead,
// beyond the cone's range) and back into it (1 m apart, straight ahead), whichever player
// takes which teleport slot.

#include <cstring>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "tools/leveldata/talmor_leveldata_squads.h"

// The level writer's helpers.
std::vector<u8> Talmor_LevelData_Bytes(const Kelto_Chunk_Memory_Stream& rxStream);
void Talmor_LevelData_WriteSquadSoldierParameters(Kelto_Chunk_Stream& rxStream);
void Talmor_LevelData_WriteSquadSoldierHitReaction(Kelto_Chunk_Stream& rxStream);

static const u32 TALMOR_LEVELDATA_PERCEPTION_SOLDIER_GUID = 8450;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PERCEPTION_SOLDIER_POSITION(2.0f, 0.0f, -10.0f);
// Out of sight, then back, by teleport slot.
static const u32 TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[2][2] = {{8451, 8452}, {8453, 8454}};
static const Kelto_Vector_3 TALMOR_LEVELDATA_PERCEPTION_DESTINATIONS[2][2] = {
    {Kelto_Vector_3(-2.0f, 0.0f, 40.0f), Kelto_Vector_3(2.0f, 0.0f, 40.0f)},
    {Kelto_Vector_3(1.5f, 0.0f, 0.0f), Kelto_Vector_3(2.5f, 0.0f, 0.0f)}};
static const u32 TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS[2] = {8455, 8456};
static const u32 TALMOR_LEVELDATA_PERCEPTION_TRIGGER_GUIDS[2] = {8457, 8458};
static const u32 TALMOR_LEVELDATA_PERCEPTION_ACTIONS[2] = {0x51A78C01u, 0x51A78C02u};
static const u16 TALMOR_LEVELDATA_PERCEPTION_BLOCKS[2] = {1, 2};
static const u32 TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT = 0x51A78C10u;
static const u32 TALMOR_LEVELDATA_PERCEPTION_VISION_BLUEPRINT = 0x51A78C11u;
// The players' actors' kind where the level gives them a skin.
static const u32 TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT = 0x51A78C14u;
static const u32 TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_SET = 0x51A78C12u;
static const u32 TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_BLUEPRINT = 0x51A78C13u;
// The line every sighting call-out plays.
static const u32 TALMOR_LEVELDATA_PERCEPTION_SIGHTING_LINE = 0x51A78C20u;
// The dialogue event of that hash, which the level carries.
static const char* const TALMOR_LEVELDATA_PERCEPTION_SIGHTING_EVENT = "SightingCallout_wclqzoz";
// The call-outs of a sighted player, by distance band and alert state.
static const s32 TALMOR_LEVELDATA_PERCEPTION_FIRST_SIGHTING_DIALOGUE = 11;
static const s32 TALMOR_LEVELDATA_PERCEPTION_LAST_SIGHTING_DIALOGUE = 20;

// A "BLUE" chunk of the soldier's kind, its vision and its dialogue, and, given the players' skin
// (a hash; 0 for none), the players' kind on it: in the same type, as a later chunk of the type
// would replace the soldier's.
void Talmor_LevelData_WritePerceptionBlueprints(Kelto_Chunk_Stream& rxStream, u32 uPlayersSkin);

// The soldier, the teleport destinations, the two teleporters (with a 0.25 s black fade, as
// the level-logic one) and their action triggers.
void Talmor_LevelData_WritePerception(Kelto_Chunk_Stream& rxStream, u32 uPlayersSkin = 0);

#endif
