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
inline void Talmor_LevelData_WriteSpawnedActorBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT << (u32)0
             << (s32)3;
    rxStream << TALMOR_LEVELDATA_CLASSIFICATION_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
             << (s32)TALMOR_ENTITYCLASS_ACTOR;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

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

inline void Talmor_LevelData_WriteVehicleBrains(Kelto_Chunk_Stream& rxStream)
{
    // The tank's skin and its tracks', as TestLevel1 carries them.
    Talmor_LevelData_WriteTankModels(rxStream);
    Talmor_LevelData_WriteSpawnedActorBlueprints(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_BrainTank* pxTank = new Talmor_LevelData_BrainTank(TALMOR_LEVELDATA_BRAIN_TANK_GUID);
    Talmor_LevelData_PlaceActive(*pxTank);
    Talmor_LevelData_WriteEntity(rxStream, pxTank);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnPoint>(
        rxStream, TALMOR_LEVELDATA_ALERT_SPAWN_POINT_GUID, [](Talmor_ServerNode_SpawnPoint& rxPoint) {
            rxPoint.SetPosition(TALMOR_LEVELDATA_ALERT_SPAWN_POINT_POSITION);
            Talmor_LevelData_BindEvents(rxPoint, {});
        });
    // One actor, half a second after the level starts.
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnController>(
        rxStream, TALMOR_LEVELDATA_ALERT_SPAWN_CONTROLLER_GUID, [](Talmor_ServerNode_SpawnController& rxController) {
            rxController.SetTimeBetweenSpawns(0.5f, 0.5f);
            rxController.SetMaxToSpawn(1);
            rxController.SetNumSpawnTypes(1);
            Talmor_SpawnTypeBlueprintAndWeight* pxType =
                static_cast<Talmor_SpawnTypeBlueprintAndWeight*>(rxController.GetSpawnType(0));
            pxType->m_uBlueprintHash = TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT;
            pxType->m_uBlueprintTypeHash = TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT_TYPE;
            pxType->m_xAlertState =
                Kelto_Any_Enumeration(TALMOR_LEVELDATA_SPAWNED_ACTOR_ALERT_STATE, TALMOR_ALERT_STATE_ENUMERATION);
            Kelto_SpawnPointLink xLink;
            xLink.m_uSpawnPointGuid = TALMOR_LEVELDATA_ALERT_SPAWN_POINT_GUID;
            rxController.SetSpawnPointLinks(&xLink, 1);
            Talmor_LevelData_BindEvents(rxController, {});
        });
}

#endif
