#ifndef TALMOR_LEVELDATA_ANIMSTATECHUNKS_H
#define TALMOR_LEVELDATA_ANIMSTATECHUNKS_H

// The anim state data ("pasd") of the generated levels: one weapon's cells of the three entry
// kinds and a cell of a class no one registered, a second chunk for the same weapon, and a chunk
// of the old version 1. Also the bodies of every entry kind and version, for the fuzz target's seeds.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"

static const u32 TALMOR_LEVELDATA_ANIMSTATE_WEAPON = 0x5A5D0001;
static const u32 TALMOR_LEVELDATA_ANIMSTATE_UNKNOWN_CLASS = 0xC1A550FF;

// A blend-regions entry of two regions of two animations each.
Talmor_Actor_AnimStateData_BlendRegions* Talmor_LevelData_MakeBlendRegions();

// A "pasd" chunk for the weapon: Single, SingleRig and BlendRegions cells, and, when asked, one cell
// of a class that is not registered.
void Talmor_LevelData_WriteAnimStateChunk(Kelto_Chunk_Stream& rxStream, u32 uWeapon, u32 uVersion,
                                          bool bUnknownClass);

// The level's anim state data: the weapon, a second chunk for it, and an old chunk.
void Talmor_LevelData_WriteAnimStateChunks(Kelto_Chunk_Stream& rxStream);

#endif
