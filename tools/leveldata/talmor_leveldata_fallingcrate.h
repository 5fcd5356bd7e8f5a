#ifndef TALMOR_LEVELDATA_FALLINGCRATE_H
#define TALMOR_LEVELDATA_FALLINGCRATE_H

// The falling-crate level ("TestLevel76"): a container entity whose collection shows one dynamic
// mesh, a crate of a one-bone skin, 4 m above the floor. The crate is
// held where it stands for its one-second animation, then turns dynamic: the server simulates its
// body, so the clients read it fall and come to rest in the entity's records.
// Beside it stands a second container, of a mesh without a body and an attachment naming a
// marker that mesh's skin lacks. Five seconds in, when the crate has come to rest, a time trigger
// sends the level's radial force from the second container's place: the crate is pushed away
// from it and moves again.

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_containerparts.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const char* const TALMOR_LEVELDATA_CRATE_SKIN = "TestLevel76_Crate";
static const char* const TALMOR_LEVELDATA_CRATE_ANIMATION = "TestLevel76_Crate_Hold";
static const u32 TALMOR_LEVELDATA_CRATE_ROOT = 0x51A7B240u;
static const u32 TALMOR_LEVELDATA_CRATE_MESH = 0x51A7B241u;
// Its material: the body keeps its speed as it falls.
static const u32 TALMOR_LEVELDATA_CRATE_PHYSICS = 0x51A7B24Eu;
// The collection's one state.
static const u32 TALMOR_LEVELDATA_CRATE_SHOWN = 0x51A7B242u;
static const u32 TALMOR_LEVELDATA_CRATE_CONTAINER_GUID = 12850;
// The second container: its collection, a mesh of the crate's skin without a body, an attachment
// hanging a second such mesh from a marker the skin lacks, and the collection's one state.
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_ROOT = 0x51A7B2A0u;
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_MESH = 0x51A7B2A1u;
static const u32 TALMOR_LEVELDATA_CRATE_ATTACHMENT = 0x51A7B2A2u;
static const u32 TALMOR_LEVELDATA_CRATE_HUNG_MESH = 0x51A7B2A3u;
static const u32 TALMOR_LEVELDATA_CRATE_MISSING_MARKER = 0x51A7B2A4u;
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_SHOWN = 0x51A7B2A5u;
// The push: no damage, an impulse of 6 within 6 m.
static const u32 TALMOR_LEVELDATA_CRATE_FORCES = 0x51A7B2A6u;
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_GUID = 13150;
static const u32 TALMOR_LEVELDATA_CRATE_PUSH_TIMER_GUID = 13151;
static const f32 TALMOR_LEVELDATA_CRATE_PUSH_SECONDS = 5.0f;
// The level has no level logic: the push is its block after the first.
static const u16 TALMOR_LEVELDATA_CRATE_PUSH_BLOCK = 1;

// The radial force from the second container's place, to the server.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_FallingCrateMessageBlocks();

// The second container, 2 m to the crate's -x side and half a metre above the floor, the forces
// blueprint, and the time trigger that sends the push.
void Talmor_LevelData_WriteFallingCratePush(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteFallingCrateLevel(Kelto_Chunk_Stream& rxStream);

#endif
