#ifndef TALMOR_LEVELDATA_ROOTMOTION_H
#define TALMOR_LEVELDATA_ROOTMOTION_H

// The root-motion walking level: german AI soldiers on the animated soldiers' skin (its standing
// and walking animations and state data), each with a brain whose tree walks it along a row of
// waypoints of its own, so that only its walk animation's root track can carry it there.
// - The walker's tree is a Serial of a Move To the far end of its row, straight ahead of where it
//   stands facing +z, and a Send Messages whose entry event the level binds to a message every
//   client machine gets.
// - The blocked soldier's tree is a Serial until success of a Move To the far end of its row and
//   the same kind of Send Messages: an active waypoint blocker holds both directions of the row's
//   middle link, the only way there, so the Move To finds no route and the failure branch runs.

#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_ROOTMOTION_WALKER_GUID = 8950;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_GUID = 8951;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKER_GUID = 8960;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_WALKER_BLUEPRINT = 0x51A79801u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_BLUEPRINT = 0x51A79802u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE = 0x51A79811u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE = 0x51A79812u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_EVENT = 0x51A79820u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_FAILED_EVENT = 0x51A79821u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_ROOTMOTION_FAILED_BLOCK = 2;
// The walker's row along +z, and the blocked soldier's beside it, far from the players' starts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_ROOTMOTION_WALK[3] = {
    Kelto_Vector_3(20.0f, 0.0f, -20.0f), Kelto_Vector_3(20.0f, 0.0f, -16.0f), Kelto_Vector_3(20.0f, 0.0f, -12.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_ROOTMOTION_ROW[4] = {
    Kelto_Vector_3(30.0f, 0.0f, -20.0f), Kelto_Vector_3(30.0f, 0.0f, -16.0f), Kelto_Vector_3(30.0f, 0.0f, -12.0f),
    Kelto_Vector_3(30.0f, 0.0f, -8.0f)};
static const u16 TALMOR_LEVELDATA_ROOTMOTION_ROW_FIRST_WAYPOINT = 3;

std::vector<std::pair<u16, u32>> Talmor_LevelData_RootMotionMessageBlocks();

Talmor_LevelData_MovementGraph Talmor_LevelData_RootMotionWaypoints();

Talmor_LevelData_Navigation Talmor_LevelData_RootMotionNavigation();

// A "BLUE" chunk of the soldiers' kinds: each names the skin as its body, its tree and the
// default loadout (the rifle), by whose states the soldier is animated.
void Talmor_LevelData_WriteRootMotionBlueprints(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteRootMotionLevel(Kelto_Chunk_Stream& rxStream);

#endif
