#ifndef TALMOR_LEVELDATA_CONTAINERENTITIES_H
#define TALMOR_LEVELDATA_CONTAINERENTITIES_H

// The container-entity level ("TestLevel33"): a collection holding one mesh, and container
// entities (class 83) of it whose records are of versions 0, 5, 8 (no brain), 10 and 11, then
// one of version 12 that no reader knows, and an entity after them. Also the wreck definition
// that the level-logic level's tank leaves when it is destroyed.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

static const u32 TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT = 0x51A79E40u;
static const u32 TALMOR_LEVELDATA_CONTAINER_ENTITY_MESH = 0x51A79E41u;
static const u32 TALMOR_LEVELDATA_WRECK_CONTAINER = 0x51A79E48u;
static const u32 TALMOR_LEVELDATA_WRECK_MESH = 0x51A79E49u;
// The entities by record version, from this GUID on: 0, 5, 8, 10, 11, then 12.
static const u32 TALMOR_LEVELDATA_CONTAINER_ENTITY_FIRST_GUID = 9800;
static const u32 TALMOR_LEVELDATA_CONTAINER_ENTITY_VERSIONS[] = {0, 5, 8, 10, 11, 12};
static const u32 TALMOR_LEVELDATA_CONTAINER_ENTITY_AFTER_GUID = 9810;

// Entity N stands at (10 + N, 0, 20).
Kelto_Vector_3 Talmor_LevelData_ContainerEntityPosition(u32 uIndex);

// A collection without states holding the mesh, and the mesh.
void Talmor_LevelData_WriteContainerPair(Kelto_Chunk_Stream& s, u32 uCollection, u32 uMesh);

void Talmor_LevelData_WriteWreckDefinition(Kelto_Chunk_Stream& s);

// The engine record of a container entity of that version, field by field.
std::vector<u8> Talmor_LevelData_ContainerEntityRecord(u32 uVersion, const Kelto_Vector_3& xPosition);

void Talmor_LevelData_WriteContainerEntities(Kelto_Chunk_Stream& s);

#endif
