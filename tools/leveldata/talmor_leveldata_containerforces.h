#ifndef TALMOR_LEVELDATA_CONTAINERFORCES_H
#define TALMOR_LEVELDATA_CONTAINERFORCES_H

// The container-forces level ("TestLevel75"): a crate container whose collection holds a dynamic
// mesh with a box body, a health part of 100 and a radial-force part aimed at its own container
// (flag 0x4) that fires every half second from the start, with a forces blueprint that does 60
// damage and pushes within 10 units. Each firing damages the crate through its client side's
// meshes and pushes its body, so its health and its position reach the clients. A linear-force
// part of the same collection pushes the crate's body once along +z.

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

static const u32 TALMOR_LEVELDATA_CFRC_ROOT = 0x51A7B23Au;
static const u32 TALMOR_LEVELDATA_CFRC_MESH = 0x51A7B23Bu;
static const u32 TALMOR_LEVELDATA_CFRC_HEALTH = 0x51A7B23Cu;
static const u32 TALMOR_LEVELDATA_CFRC_RADIAL = 0x51A7B23Du;
static const u32 TALMOR_LEVELDATA_CFRC_LINEAR = 0x51A7B238u;
static const u32 TALMOR_LEVELDATA_CFRC_FORCES = 0x51A7B239u;
// The collection's one state.
static const u32 TALMOR_LEVELDATA_CFRC_ON = 0x51A7B23Eu;
static const u32 TALMOR_LEVELDATA_CFRC_CRATE_GUID = 12800;
static const char* const TALMOR_LEVELDATA_CFRC_SKIN = "TestLevel75_Crate";

void Talmor_LevelData_WriteForcesBlueprint(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteContainerForcesLevel(Kelto_Chunk_Stream& rxStream);

#endif
