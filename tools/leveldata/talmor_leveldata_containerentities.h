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
inline Kelto_Vector_3 Talmor_LevelData_ContainerEntityPosition(u32 uIndex)
{
    return Kelto_Vector_3(10.0f + (f32)uIndex, 0.0f, 20.0f);
}

// A collection without states holding the mesh, and the mesh.
inline void Talmor_LevelData_WriteContainerPair(Kelto_Chunk_Stream& s, u32 uCollection, u32 uMesh)
{
    Kelto_Chunk_Memory_Stream xCollection(64, true);
    xCollection << (s32)4 << 0u << 1u << 1u << uMesh << 1u << 0u << 1u << 0u << (s32)1 << 0u << 1u;
    xCollection << (s32)1 << uCollection << 0u;
    Talmor_LevelData_WriteContainerChunk(
        s, 0x00010000u, KeltoContainerClass_Collection,
        std::vector<u8>(xCollection.GetBuffer(), xCollection.GetBuffer() + xCollection.GetPosition()));
    Kelto_Container_Mesh xMesh;
    xMesh.SetClassification(KeltoContainerClass_Mesh);
    xMesh.SetHash(uMesh);
    Kelto_Chunk_Memory_Stream xMeshRecord(64, true);
    xMesh.WriteToChunkStream(xMeshRecord);
    Talmor_LevelData_WriteContainerChunk(
        s, 0x00010000u, KeltoContainerClass_Mesh,
        std::vector<u8>(xMeshRecord.GetBuffer(), xMeshRecord.GetBuffer() + xMeshRecord.GetPosition()));
}

inline void Talmor_LevelData_WriteWreckDefinition(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteContainerPair(s, TALMOR_LEVELDATA_WRECK_CONTAINER, TALMOR_LEVELDATA_WRECK_MESH);
}

// The engine record of a container entity of that version, field by field.
inline std::vector<u8> Talmor_LevelData_ContainerEntityRecord(u32 uVersion, const Kelto_Vector_3& xPosition)
{
    Kelto_Chunk_Memory_Stream s(64, true);
    s << uVersion;
    // The server entity part: version 6, no blueprint, active, freezable, no events.
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    if (uVersion >= 6)
        s << 1u << Kelto_ContainerState::GetOnStateHash();
    else if (uVersion >= 1)
        s << Kelto_ContainerState::GetOnStateHash();
    if (uVersion == 2 || uVersion == 3)
        s << (s32)0;
    if (uVersion >= 10)
        s << 1u << 0u;
    if (uVersion >= 3)
        s << (s32)0;
    if (uVersion >= 5)
        s << 1u << (u16)1 << (u16)2;
    if (uVersion >= 7)
        s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    if (uVersion >= 8)
        s << false;
    if (uVersion >= 9)
        s << false;
    if (uVersion >= 11)
        s << true << false;
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

inline void Talmor_LevelData_WriteContainerEntities(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteContainerPair(s, TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT, TALMOR_LEVELDATA_CONTAINER_ENTITY_MESH);
    u32 uIndex = 0;
    for (u32 uVersion : TALMOR_LEVELDATA_CONTAINER_ENTITY_VERSIONS)
    {
        Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_CONTAINER_ENTITY_FIRST_GUID + uIndex, KeltoEntityClass_Container,
                                         Talmor_LevelData_ContainerEntityRecord(uVersion,
                                                                                Talmor_LevelData_ContainerEntityPosition(uIndex)));
        ++uIndex;
    }
}

#endif
