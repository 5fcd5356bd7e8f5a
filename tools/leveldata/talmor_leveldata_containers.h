#ifndef TALMOR_LEVELDATA_CONTAINERS_H
#define TALMOR_LEVELDATA_CONTAINERS_H

// The container level's "CONA" chunks: every part kind at every record version it is read in
// (current ones through the kinds' own writers, older ones laid out field by field), a door
// collection with a two-state machine and a health part, a definition at version 1 and then at
// 2, a second copy of a version-1 definition, and two damaged chunks: a mesh record of version
// 7 and a chunk whose version word has the low half 1.

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

// The entity after the chunks, which shows that the load went on.
static const u32 TALMOR_LEVELDATA_CONTAINERS_AFTER_GUID = 9550;

// The definitions the level keeps, by name and kind.
struct Talmor_LevelData_ContainerPart
{
    const char* szName;
    u32 uClassification;
};

u32 Talmor_LevelData_ContainerHash(const char* szName);

void Talmor_LevelData_ContainerBase(Kelto_Chunk_Stream& s, const char* szName, s32 iVersion = 1);

// The door's states: "open" passes on to its mesh and hands "broken" to it below half health;
// "closed" switches the mesh off.
void Talmor_LevelData_WriteDoorMachine(Kelto_Chunk_Stream& s);

std::vector<Talmor_LevelData_ContainerPart> Talmor_LevelData_ContainerParts();

void Talmor_LevelData_WriteContainers(Kelto_Chunk_Stream& s);

#endif
