#ifndef TALMOR_LEVELDATA_CONTAINERBRAIN_H
#define TALMOR_LEVELDATA_CONTAINERBRAIN_H

// The container-brain level ("TestLevel85"): a collection of one health part, a container entity
// of it (GUID 13300) placed inactive with an AI brain, whose blueprint names a tree that teleports
// the container to a constant place and orientation and keeps running, and an action trigger (GUID 13301) whose
// block 1 activates the container. Its activation starts the brain, whose teleport the server
// sends to every client.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_brainowner.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "project/vesk/core/vesk_brain.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_CBRAIN_ROOT = 0x51A7B300u;
static const u32 TALMOR_LEVELDATA_CBRAIN_HEALTH = 0x51A7B301u;
static const u32 TALMOR_LEVELDATA_CBRAIN_STATE = 0x51A7B302u;
static const u32 TALMOR_LEVELDATA_CBRAIN_BLUEPRINT_TYPE = 0x51A7B303u;
static const u32 TALMOR_LEVELDATA_CBRAIN_BLUEPRINT = 0x51A7B304u;
static const u32 TALMOR_LEVELDATA_CBRAIN_TREE = 0x51A7B305u;
static const u32 TALMOR_LEVELDATA_CBRAIN_ACTION = 0x51A7B306u;
static const u32 TALMOR_LEVELDATA_CBRAIN_CONTAINER_GUID = 13300;
static const u32 TALMOR_LEVELDATA_CBRAIN_TRIGGER_GUID = 13301;
// The level carries no level logic: its block after the first.
static const u16 TALMOR_LEVELDATA_CBRAIN_ACTIVATE_BLOCK = 1;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CBRAIN_START(4.0f, 0.0f, 8.0f);
// Where the brain's tree takes the container: 6 m on along x, 1 m up.
static const Kelto_Vector_3 TALMOR_LEVELDATA_CBRAIN_TARGET(10.0f, 1.0f, 8.0f);

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerBrainMessageBlocks();

void Talmor_LevelData_WriteContainerBrainLevel(Kelto_Chunk_Stream& rxStream);

#endif
