#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_project.h"

// The game's skins are the engine's plain skins; null when one cannot be had.
Kelto_Hierarchy* Kelto_Project_Hierarchy::Create()
{
    return KELTO_NEW Kelto_Hierarchy();
}

// The game makes every entity the chunk's flags allow, on both sides.
bool Kelto_Chunk_Entity::Project_SkipServerEntity(const Kelto_Chunk_Entity&, const void*)
{
    return false;
}

bool Kelto_Chunk_Entity::Project_SkipClientEntity(const Kelto_Chunk_Entity&, const void*)
{
    return false;
}
