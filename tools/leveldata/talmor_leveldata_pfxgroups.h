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

inline void Talmor_LevelData_WritePFXGroupBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uRoot = Kelto_GetHashID("PFXGroups");
    // Record layout: hash, version 10, hash, parent, parameter count; a parameter is its hash,
    // override 0, a marker, 0, the value kind (0 integer, 3 hash) and the value.
    auto Param = [&rxStream](u32 uHash, s32 iKind, u32 uValue) {
        rxStream << uHash << (s32)0 << 0xA5A5A5A5u << (s32)0 << iKind << uValue;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Kelto_PFX_Group::BLUEPRINT_TYPE_HASH << (s32)2;
    rxStream << uRoot << (u32)10 << uRoot << (u32)0 << (s32)0;
    rxStream << TALMOR_LEVELDATA_PFX_GROUP_GOOD << (u32)10 << TALMOR_LEVELDATA_PFX_GROUP_GOOD << uRoot << (s32)3;
    Param(Kelto_PFX_Group::MAX_ACTIVE_HASH, 0, 4);
    Param(Kelto_PFX_Group::LOW_THRESHOLD_HASH, 0, 2);
    Param(Kelto_GetHashID("EffectTemplate01"), 3, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

#endif
