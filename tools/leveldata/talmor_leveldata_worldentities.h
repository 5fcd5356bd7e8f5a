#ifndef TALMOR_LEVELDATA_WORLDENTITIES_H
#define TALMOR_LEVELDATA_WORLDENTITIES_H

// The world entities of the test level: a wind blowing along x whose blueprint has base speed 5,
// variation 1, gust speed 10, a gust check every 2 s and gust probability 1, an ammunition marker
// and an objective marker with HUD icon 4. The wind's blueprint travels in a "BLUE" chunk of its own
// in the level-metadata file.

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"

static const u32 TALMOR_LEVELDATA_WIND_GUID = 7300;
static const u32 TALMOR_LEVELDATA_AMMO_MARKER_GUID = 7301;
static const u32 TALMOR_LEVELDATA_ICON_MARKER_GUID = 7302;
static const u32 TALMOR_LEVELDATA_WIND_BLUEPRINT = 0x51A77300u;
static const s32 TALMOR_LEVELDATA_ICON_MARKER_ICON = 4;
static const Kelto_Vector_3 TALMOR_LEVELDATA_WIND_DIRECTION(1.0f, 0.0f, 0.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_AMMO_MARKER_POSITION(3.0f, 0.0f, 6.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_ICON_MARKER_POSITION(-3.0f, 0.0f, 6.0f);

// A "BLUE" chunk with the wind blueprint type and its one blueprint of float parameters.
inline void Talmor_LevelData_WriteWorldEntityBlueprints(Kelto_Chunk_Stream& rxStream)
{
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const std::pair<u32, f32> axParams[] = {{Talmor_ServerEntity_Affector_Wind::PARAM_BASE_WIND_SPEED, 5.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_MAX_WIND_SPEED_VARIATION, 1.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_MAX_GUST_SPEED, 10.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_GUST_INTERVAL, 2.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_GUST_PROBABILITY, 1.0f}};
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_WIND_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_WIND_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_WIND_BLUEPRINT << (u32)0
             << (s32)(sizeof(axParams) / sizeof(axParams[0]));
    for (const auto& x : axParams)
        rxStream << x.first << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(x.second);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// An "ENTI" chunk of a server-only entity (its client half comes from its create message).
inline void Talmor_LevelData_WriteWorldEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                                   const Kelto_Chunk_Memory_Stream& xBody)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('E', 'N', 'T', 'I'), Kelto_Chunk_Entity::VERSION,
                        Kelto_Chunk_Entity::FLAG_NO_CLIENT_ENTITY);
    rxStream << uGuid << usClassification;
    rxStream.WriteAlignmentPadding();
    rxStream.Write(xBody.GetPosition(), xBody.GetBuffer());
    rxStream.WriteAlignmentPadding();
    rxStream.EndChunk();
}

// The server-entity part of an active entity without events.
inline void Talmor_LevelData_WriteActiveServerPart(Kelto_Chunk_Stream& x, u32 uBlueprint, u32 uBlueprintType)
{
    x << (s32)Kelto_Entity_Server::CHUNK_VERSION << uBlueprint << uBlueprintType << (u8)KELTO_ENTITY_STATE_ACTIVE
      << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
}

inline void Talmor_LevelData_WriteWorldEntities(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_Memory_Stream xWind(64, true);
    xWind << Talmor_ServerEntity_Affector_Wind::CURRENT_CHUNK_VERSION;
    Talmor_LevelData_WriteActiveServerPart(xWind, TALMOR_LEVELDATA_WIND_BLUEPRINT, TALMOR_WIND_BLUEPRINT_TYPE);
    xWind << TALMOR_LEVELDATA_WIND_DIRECTION;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, TALMOR_LEVELDATA_WIND_GUID, TALMOR_ENTITYCLASS_AFFECTOR_WIND, xWind);

    Kelto_Chunk_Memory_Stream xAmmo(64, true);
    xAmmo << Talmor_ServerEntity_AmmoMarker::CURRENT_CHUNK_VERSION;
    Talmor_LevelData_WriteActiveServerPart(xAmmo, 0, 0);
    xAmmo << TALMOR_LEVELDATA_AMMO_MARKER_POSITION;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, TALMOR_LEVELDATA_AMMO_MARKER_GUID, TALMOR_ENTITYCLASS_AMMOMARKER, xAmmo);

    // The engine marker's record (version 2, no volumes), then the game's section (version 1, the icon).
    Kelto_Chunk_Memory_Stream xMarker(64, true);
    xMarker << 2u;
    Talmor_LevelData_WriteActiveServerPart(xMarker, 0, 0);
    xMarker << TALMOR_LEVELDATA_ICON_MARKER_POSITION << (u32)KELTO_GUID_UNREGISTERED << 0.0f << false;
    Kelto_VolumeGroup xGroup;
    xGroup.Write(xMarker, false);
    xMarker << 1u << TALMOR_LEVELDATA_ICON_MARKER_ICON;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, TALMOR_LEVELDATA_ICON_MARKER_GUID, KeltoEntityClass_ObjectiveMarker,
                                           xMarker);
}

#endif
