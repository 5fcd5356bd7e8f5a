#ifndef TALMOR_LEVELDATA_SQUADS_H
#define TALMOR_LEVELDATA_SQUADS_H

// The infantry squads of the test level: two default german squads, of which only the first
// becomes the default (the second is reported), and a german squad that is nobody's default
// and has no members. Each record is the infantry squad's version 4 around the squad's
// version 5, written field by field.

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "tools/leveldata/talmor_leveldata_worldentities.h"

static const u32 TALMOR_LEVELDATA_DEFAULT_SQUAD_GUID = 7400;
static const u32 TALMOR_LEVELDATA_SECOND_DEFAULT_SQUAD_GUID = 7401;
static const u32 TALMOR_LEVELDATA_SQUAD_GUID = 7402;

inline void Talmor_LevelData_WriteSquad(Kelto_Chunk_Stream& rxStream, u32 uGuid, bool bDefault)
{
    Kelto_Chunk_Memory_Stream xBody(128, true);
    xBody << Talmor_ServerEntity_Squad_Infantry::iCHUNK_VERSION << Talmor_ServerEntity_Squad::iCHUNK_VERSION;
    Talmor_LevelData_WriteActiveServerPart(xBody, 0, 0);
    const u32 uFlags = Talmor_ServerEntity_Squad::SQUAD_FLAG_CAN_POINT |
                       (bDefault ? Talmor_ServerEntity_Squad::SQUAD_FLAG_DEFAULT_SQUAD : 0u);
    // No members, the flags, no targets, five role limits (Closer 0, Attacker, Distracted and
    // Other unlimited, Flanker 0), the allegiance, the grenade timer, the normal settings set.
    xBody << 0u << uFlags << 0u << (s32)5 << (s32)0 << (s32)-1 << (s32)-1 << (s32)-1 << (s32)0;
    xBody << Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN << 0.0f << false << (s32)0 << (s32)0;
    // The two turret-use factors and the four alert flags (all passive so far).
    xBody << 1.0f << 1.0f << true << false << false << false;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, uGuid, TALMOR_ENTITYCLASS_SQUAD_INFANTRY, xBody);
}

inline void Talmor_LevelData_WriteSquads(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_DEFAULT_SQUAD_GUID, true);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_SECOND_DEFAULT_SQUAD_GUID, true);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_SQUAD_GUID, false);
}

#endif
