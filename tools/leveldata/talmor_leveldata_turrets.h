#ifndef TALMOR_LEVELDATA_TURRETS_H
#define TALMOR_LEVELDATA_TURRETS_H

// The turrets of the test level and the squad sent to them: an active turret whose blueprint
// gives it the level's rifle and no aim ranges (so 90 and 30 degrees), an inactive turret of the
// same blueprint, an infantry squad of the German allegiance without members, and two action
// triggers that send the squad the use-turret message naming one turret each (blocks 75 and 76,
// after every other block of the level). The turret blueprint travels in a "BLUE" chunk of its
// own in the level-metadata file.

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"

static const u32 TALMOR_LEVELDATA_TURRET_GUID = 7550;
static const u32 TALMOR_LEVELDATA_INACTIVE_TURRET_GUID = 7551;
static const u32 TALMOR_LEVELDATA_TURRET_SQUAD_GUID = 7552;
static const u32 TALMOR_LEVELDATA_USE_TURRET_TRIGGER_GUID = 7553;
static const u32 TALMOR_LEVELDATA_USE_INACTIVE_TURRET_TRIGGER_GUID = 7554;
static const u32 TALMOR_LEVELDATA_TURRET_BLUEPRINT = 0x51A77550u;
static const u32 TALMOR_LEVELDATA_USE_TURRET_ACTION = 0x51A77551u;
static const u32 TALMOR_LEVELDATA_USE_INACTIVE_TURRET_ACTION = 0x51A77552u;
static const u16 TALMOR_LEVELDATA_USE_TURRET_BLOCK = 75;
static const u16 TALMOR_LEVELDATA_USE_INACTIVE_TURRET_BLOCK = 76;
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURRET_POSITION(-20.0f, 0.0f, 30.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_INACTIVE_TURRET_POSITION(-24.0f, 0.0f, 30.0f);

// The turrets' skin, which every level with turrets carries (Talmor_LevelData_WriteTurretSkin).
static const char* const TALMOR_LEVELDATA_TURRET_SKIN = "LevelTurret";

void Talmor_LevelData_WriteTurretSkin(Kelto_Chunk_Stream& rxStream);

// One turret blueprint of the turret blueprint type: the gun it holds and its skin.
void Talmor_LevelData_WriteTurretBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint, u32 uWeaponBlueprint,
                                           const char* szSkin);

// A "BLUE" chunk with the turret blueprint type and its one blueprint, which names the rifle and
// the turrets' skin.
void Talmor_LevelData_WriteTurretBlueprints(Kelto_Chunk_Stream& rxStream, u32 uRifleBlueprint);

// An "ENTI" chunk whose client half, if any, comes from its create message.
void Talmor_LevelData_WriteTurretEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                             const Kelto_Chunk_Memory_Stream& xBody);

// The server-entity state of an entity placed by the level, without events.
void Talmor_LevelData_PlaceTurretEntity(Kelto_Entity_Server& rxEntity, bool bActive);

// A turret's record: its version 1, the game physical object's record, no release delay or time.
void Talmor_LevelData_WriteTurret(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                  bool bActive, u32 uBlueprint = TALMOR_LEVELDATA_TURRET_BLUEPRINT);

// The two turrets and the squad; the caller writes the action triggers of the two blocks.
void Talmor_LevelData_WriteTurretsAndSquad(Kelto_Chunk_Stream& rxStream);

#endif
