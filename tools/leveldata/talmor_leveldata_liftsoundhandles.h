#ifndef TALMOR_LEVELDATA_LIFTSOUNDHANDLES_H
#define TALMOR_LEVELDATA_LIFTSOUNDHANDLES_H

// "TestLevel80": a lift whose looping start sound holds a sound handle while it rides, 299
// enabled looping phonons at the origin (one handle short of all of them), and a sound
// controller whose phonon, enabled when the controller is activated, asks for the 301st handle.
// Block 1 starts the lift, block 2 activates the controller; an action trigger sends each.

#include <vector>

#include "tools/leveldata/talmor_leveldata_levelsounds.h"

static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[2] = {13050, 13051};
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_SPLINE_GUID = 13052;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_GUID = 13053;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_TRIGGER_GUID = 13054;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_GUID = 13055;
// The phonon tree's own GUID of the controller's phonon.
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_PHONON = 13056;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_TRIGGER_GUID = 13057;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_FIRST_PHONON = 130800;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_COUNT = 299;

static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_HUM_EVENT = 0x51A7B281u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_EVENT = 0x51A7B282u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_ACTION = 0x51A7B284u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_ACTION = 0x51A7B285u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_EVENT = 0x51A7B286u;

std::vector<std::pair<u16, u32>> Talmor_LevelData_LiftSoundHandlesBlocks();

// Before the entities that name them.
void Talmor_LevelData_WriteLiftSoundHandlesSounds(Kelto_Chunk_Stream& s);

// After the static message blocks.
void Talmor_LevelData_WriteLiftSoundHandlesLevel(Kelto_Chunk_Stream& s);

#endif
