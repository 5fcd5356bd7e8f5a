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
void Talmor_LevelData_WriteWorldEntityBlueprints(Kelto_Chunk_Stream& rxStream);

// An "ENTI" chunk of a server-only entity (its client half comes from its create message).
void Talmor_LevelData_WriteWorldEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                            const Kelto_Chunk_Memory_Stream& xBody);

// The server-entity part of an active entity without events.
void Talmor_LevelData_WriteActiveServerPart(Kelto_Chunk_Stream& x, u32 uBlueprint, u32 uBlueprintType);

#endif
