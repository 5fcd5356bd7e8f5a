#ifndef TALMOR_LEVELDATA_COVERMOVES_H
#define TALMOR_LEVELDATA_COVERMOVES_H

// The cover-move level ("TestLevel26"): a german AI soldier on the animated soldiers' skin, facing
// +z, who carries the default loadout's rifle. The rifle's anim state data names, in every cell,
// the level's own animation set, whose cover-entry key (0x35CE3A71, a standing entry close to the
// wall) names a generated 1 s entry animation. Its tree tells every client machine once that it
// runs, then keeps running. Two action triggers send the soldier KELTO_MSG_MOVE_START static
// messages starting Talmor_Move_EnterCover with the common start record: the first cut to 40 bytes,
// the second whole (60 bytes), its start position 1 m ahead of the soldier and its start direction
// back toward it. A third action trigger sends it the start of Talmor_Move_ToCrouch (a whole
// record naming no key): the standing soldier's crouch key in the same set names a generated 1 s
// crouch animation. The players' actors stand on the same skin (the start points name their kind).

#include <cstring>

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID = 9300;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SHORT_TRIGGER_GUID = 9310;
static const u32 TALMOR_LEVELDATA_COVERMOVE_TRIGGER_GUID = 9311;
static const u32 TALMOR_LEVELDATA_COVERMOVE_ANIMATION_SET = 0x51A79D30u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT = 0x51A79D31u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE = 0x51A79D32u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_READY_EVENT = 0x51A79D33u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SHORT_ACTION = 0x51A79D34u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_ACTION = 0x51A79D35u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_CROUCH_TRIGGER_GUID = 9312;
static const u32 TALMOR_LEVELDATA_COVERMOVE_CROUCH_ACTION = 0x51A79D36u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT = 0x51A79D37u;
// The animation-set key of a still standing soldier's crouch.
static const u32 TALMOR_LEVELDATA_COVERMOVE_CROUCH_KEY = 0xDFBAD805u;
static const char* const TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION = "CoverMoveSoldier_Crouch";
// The animation-set key of a standing soldier's entry close to the wall.
static const u32 TALMOR_LEVELDATA_COVERMOVE_ENTRY_KEY = 0x35CE3A71u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_COVERMOVE_READY_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_COVERMOVE_SHORT_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_COVERMOVE_BLOCK = 3;
static const u16 TALMOR_LEVELDATA_COVERMOVE_CROUCH_BLOCK = 4;
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_POSITION(12.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVERMOVE_TARGET(12.0f, 0.0f, -11.0f);
static const char* const TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION = "CoverMoveSoldier_Enter";
static const f32 TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH = 1.0f;

// The 60-byte start record of the cover entry as the stored words of a static message, cut to the
// given size: the move's identifier, no flags, the start position and direction, no auxiliary
// vector, animation key or move blueprint.
std::vector<u32> Talmor_LevelData_CoverMoveRecordWords(u32 uSize);

// The whole start record of the crouch: its identifier and nothing else, so that the move takes
// its key from the actor's stance and speed.
std::vector<u32> Talmor_LevelData_CrouchRecordWords();

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CoverMoveMessageBlocks();

// "BLUE" chunks: the soldier's kind (the skin as its body, its tree and the default loadout) and
// the players' (the skin as their body), and the animation set with the entry and the crouch.
void Talmor_LevelData_WriteCoverMoveBlueprints(Kelto_Chunk_Stream& rxStream);

// The rifle's state animations: standing at speed 0 and walking at every other speed, each cell
// naming the level's animation set.
void Talmor_LevelData_WriteCoverMoveStates(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteCoverMoveLevel(Kelto_Chunk_Stream& rxStream);

#endif
