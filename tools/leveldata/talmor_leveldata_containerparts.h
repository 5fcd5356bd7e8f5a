#ifndef TALMOR_LEVELDATA_CONTAINERPARTS_H
#define TALMOR_LEVELDATA_CONTAINERPARTS_H

// The container-parts level ("TestLevel65"): a collection whose one state switches on a part of
// each dressing kind (a sound event, a particle effect, a corona, a light shaft, a projector and
// a photon tinted by a GraphColour sibling, and a strobe that blinks them) and one of every other
// classification (a lamp mesh, an attachment hanging a second lamp, health, physics, blueprint,
// radial and linear forces, both constraints and a waypoint blocker), and a container entity of it.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_CPRT_ROOT = 0x51A7B198u;
static const u32 TALMOR_LEVELDATA_CPRT_SOUND = 0x51A7B199u;
static const u32 TALMOR_LEVELDATA_CPRT_EFFECT = 0x51A7B19Au;
static const u32 TALMOR_LEVELDATA_CPRT_CORONA = 0x51A7B19Bu;
static const u32 TALMOR_LEVELDATA_CPRT_SHAFT = 0x51A7B19Cu;
static const u32 TALMOR_LEVELDATA_CPRT_PROJECTOR = 0x51A7B19Du;
static const u32 TALMOR_LEVELDATA_CPRT_PHOTON = 0x51A7B19Eu;
static const u32 TALMOR_LEVELDATA_CPRT_STROBE = 0x51A7B19Fu;
static const u32 TALMOR_LEVELDATA_CPRT_GRAPH = 0x51A7B191u;
// The parts of the other kinds, so that the collection holds one of each classification, and
// the mesh the attachment hangs.
static const u32 TALMOR_LEVELDATA_CPRT_MESH = 0x51A7B243u;
static const u32 TALMOR_LEVELDATA_CPRT_ATTACHMENT = 0x51A7B244u;
static const u32 TALMOR_LEVELDATA_CPRT_HEALTH = 0x51A7B245u;
static const u32 TALMOR_LEVELDATA_CPRT_PHYSICS = 0x51A7B246u;
static const u32 TALMOR_LEVELDATA_CPRT_BLUEPRINT = 0x51A7B247u;
static const u32 TALMOR_LEVELDATA_CPRT_RADIAL = 0x51A7B248u;
static const u32 TALMOR_LEVELDATA_CPRT_LINEAR = 0x51A7B249u;
static const u32 TALMOR_LEVELDATA_CPRT_TWOBODY = 0x51A7B24Au;
static const u32 TALMOR_LEVELDATA_CPRT_ONEBODY = 0x51A7B24Bu;
static const u32 TALMOR_LEVELDATA_CPRT_BLOCKER = 0x51A7B24Cu;
static const u32 TALMOR_LEVELDATA_CPRT_HUNG_MESH = 0x51A7B24Du;
static const char* const TALMOR_LEVELDATA_CPRT_SKIN = "TestLevel65_Lamp";
// The collection's one state.
static const u32 TALMOR_LEVELDATA_CPRT_LIT = 0x51A7B192u;
static const u32 TALMOR_LEVELDATA_CPRT_CONTAINER_GUID = 12300;

// One part through its kind's own writer.
template <class T>
inline void Talmor_LevelData_WriteContainerPart(Kelto_Chunk_Stream& rxStream, T& rxPart, u32 uClassification, u32 uHash)
{
    rxPart.SetClassification(uClassification);
    rxPart.SetHash(uHash);
    Kelto_Chunk_Memory_Stream xRecord(256, true);
    rxPart.WriteToChunkStream(xRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, uClassification, Talmor_LevelData_Bytes(xRecord));
}

void Talmor_LevelData_WriteContainerPartsLevel(Kelto_Chunk_Stream& rxStream);

#endif
