#ifndef TALMOR_LEVELDATA_VEHICLEBRAINS_H
#define TALMOR_LEVELDATA_VEHICLEBRAINS_H

// The vehicle-brain level: the tank of the test level, written with its brain, whose saved block
// names a game-scene node to start at (a tank's brain refuses game-scene behaviours), and a spawn
// controller that spawns one AI actor, alert, at its one spawn point. The spawnable actor's
// blueprint is in the level's own blueprint chunk. Included by the level writer once the tank and
// the spawners' helpers exist.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_BRAIN_TANK_GUID = 8400;
// The game-scene node the tank's brain is told to start at; the level has no such node.
static const u32 TALMOR_LEVELDATA_BRAIN_TANK_GS2_NODE_GUID = 8401;
static const u32 TALMOR_LEVELDATA_ALERT_SPAWN_POINT_GUID = 8410;
static const u32 TALMOR_LEVELDATA_ALERT_SPAWN_CONTROLLER_GUID = 8411;
static const u32 TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT_TYPE = 0x51A78B00u;
static const u32 TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT = 0x51A78B01u;
// The alert state the spawned actor is given: Alert.
static const s32 TALMOR_LEVELDATA_SPAWNED_ACTOR_ALERT_STATE = 2;
static const Kelto_Vector_3 TALMOR_LEVELDATA_BRAIN_TANK_POSITION(30.0f, 0.0f, 30.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_ALERT_SPAWN_POINT_POSITION(-10.0f, 0.0f, 12.0f);

// The spawnable actor: an actor kind of its own, so that the controller can make it, standing on
// the animated soldiers' skin with the players' loadout (the level carries both and the rifle's states).
void Talmor_LevelData_WriteSpawnedActorBlueprints(Kelto_Chunk_Stream& rxStream);

// The test level's tank, made with its brain as the exporter does for an AI vehicle: the entity's
// record then carries the brain's block, and loading makes the tank's brain to read it.
class Talmor_LevelData_BrainTank : public Talmor_LevelData_Tank
{
public:
    explicit Talmor_LevelData_BrainTank(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TANK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TANK, uGuid, false),
          Talmor_LevelData_Tank(uGuid)
    {
        SetPosition(TALMOR_LEVELDATA_BRAIN_TANK_POSITION);
        CreateAndInitialiseBrain();
        if (Talmor_Brain_Vehicle* pxBrain = GetAIBrain())
            pxBrain->SetStartGS2Node(TALMOR_LEVELDATA_BRAIN_TANK_GS2_NODE_GUID);
    }
};

void Talmor_LevelData_WriteVehicleBrains(Kelto_Chunk_Stream& rxStream);

#endif
