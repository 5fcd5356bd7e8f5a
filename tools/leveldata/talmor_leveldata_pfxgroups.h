#ifndef TALMOR_LEVELDATA_PFXGROUPS_H
#define TALMOR_LEVELDATA_PFXGROUPS_H

// The particle-effect groups of the ".mdat" file: a "BLUE" chunk of the group blueprint type
// whose root "PFXGroups" holds one group (at most 4, 2 running freely, over the generated
// effect template). Every match's player initialisation loads it, so it carries no doubtful
// limit: those reports would come with every level (the group reader's tests show them).

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"

static const u32 TALMOR_LEVELDATA_PFX_GROUP_GOOD = 0x51A7B1B0u;

void Talmor_LevelData_WritePFXGroupBlueprints(Kelto_Chunk_Stream& rxStream);

#endif
