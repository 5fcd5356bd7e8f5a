#ifndef TALMOR_LEVELDATA_CAMERASHAKES_H
#define TALMOR_LEVELDATA_CAMERASHAKES_H

// The camera-shake level ("TestLevel32"): a camera-shake blueprint (a 1 s shake of radius 5, no
// curves) and two action triggers whose static messages start shakes on every client machine
// (KELTO_MSG_START_SHAKE_EVENT, 8 bytes: the shake blueprint's hash and the source, 999, none):
// the first names the level's blueprint, the second one that no data holds.

#include <cstring>
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_SHAKE_TRIGGER_GUID = 9750;
static const u32 TALMOR_LEVELDATA_MISSING_SHAKE_TRIGGER_GUID = 9751;
static const u32 TALMOR_LEVELDATA_SHAKE_BLUEPRINT_TYPE = 0xCA24922Du;
static const u32 TALMOR_LEVELDATA_SHAKE_BLUEPRINT = 0x51A79E20u;
static const u32 TALMOR_LEVELDATA_SHAKE_ACTION = 0x51A79E21u;
static const u32 TALMOR_LEVELDATA_MISSING_SHAKE_ACTION = 0x51A79E22u;
static const u32 TALMOR_LEVELDATA_MISSING_SHAKE_BLUEPRINT = 0x51A79E2Fu;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_SHAKE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_MISSING_SHAKE_BLOCK = 2;

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CameraShakeMessageBlocks();

// A "BLUE" chunk with the shakes given: each its radius and rotation duration, every flag at its default.
void Talmor_LevelData_WriteCameraShakeBlueprints(Kelto_Chunk_Stream& rxStream, const std::vector<u32>& auBlueprints);

void Talmor_LevelData_WriteCameraShakeBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint);

// The level's shake and the two action triggers.
void Talmor_LevelData_WriteCameraShakeLevel(Kelto_Chunk_Stream& rxStream);

#endif
