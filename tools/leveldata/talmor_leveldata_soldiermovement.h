#ifndef TALMOR_LEVELDATA_SOLDIERMOVEMENT_H
#define TALMOR_LEVELDATA_SOLDIERMOVEMENT_H

// The soldier-movement level: four german AI soldiers on the floor's waypoint graph, each of
// an actor kind whose blueprint names its tree.
// - The first runs an Attach decorator that links it, with physics, to the marker on top of an
//   active crate beside it, over a True that keeps running; an action trigger sends it a tree change (block 1,
//   mode 1: every behaviour goes, then the second tree, a True that keeps running), which stops
//   the decorator and so unlinks the soldier.
// - The second wanders around where it starts (radius 10 m, waits of 1 to 2 s).
// - The third and the fourth guard a zone of two guard points, each taking a free one.
// The level carries the animated soldiers' skin with its animations and state data: every
// soldier's body is that skin, so that the walks carry the wanderer and the guards, and the
// attached soldier's animation has one to hang from. The crate is a one-bone skin with the marker
// the decorator names: a link needs an animation on both sides and a marker on the parent's.
// The soldiers carry the loadout the writer gives (the players' own, whose rifle's states the
// level carries as well).

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_attach.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_useguardzone.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_wander.h"
#include "project/vesk/core/vesk_brain.h"
#include "tools/leveldata/talmor_leveldata_squads.h"
#include "tools/leveldata/talmor_leveldata_trucks.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"

static const u32 TALMOR_LEVELDATA_MOVEMENT_ATTACHED_GUID = 8300;
static const u32 TALMOR_LEVELDATA_MOVEMENT_CRATE_GUID = 8301;
static const u32 TALMOR_LEVELDATA_MOVEMENT_WANDERER_GUID = 8302;
static const u32 TALMOR_LEVELDATA_MOVEMENT_GUARD_GUIDS[2] = {8303, 8304};
static const u32 TALMOR_LEVELDATA_MOVEMENT_GUARD_ZONE_GUID = 8305;
static const u32 TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_GUIDS[2] = {8306, 8307};
static const u32 TALMOR_LEVELDATA_MOVEMENT_RETREE_TRIGGER_GUID = 8308;
static const u32 TALMOR_LEVELDATA_MOVEMENT_ATTACHED_BLUEPRINT = 0x51A78901u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_WANDERER_BLUEPRINT = 0x51A78902u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_GUARD_BLUEPRINT = 0x51A78903u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_ATTACH_TREE = 0x51A78910u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_AFTER_TREE = 0x51A78911u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_WANDER_TREE = 0x51A78920u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_GUARD_TREE = 0x51A78930u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_RETREE_ACTION = 0x51A78940u;
// The level has no level logic: its table holds block 0 and this one.
static const u16 TALMOR_LEVELDATA_MOVEMENT_RETREE_BLOCK = 1;
static const char* const TALMOR_LEVELDATA_MOVEMENT_CRATE_SKIN = "TestLevel9_Crate";
static const char* const TALMOR_LEVELDATA_MOVEMENT_CRATE_MARKER = "TestLevel9_CrateTop";
// The marker's place on the crate's skin: on its top, where the soldier stands.
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_CRATE_MARKER_OFFSET(0.0f, 0.5f, 0.0f);
// The tree change's mode: stop every behaviour before the new tree goes on.
static const u32 TALMOR_LEVELDATA_MOVEMENT_RETREE_MODE = 1;
static const f32 TALMOR_LEVELDATA_MOVEMENT_WANDER_RADIUS = 10.0f;
// The wanderer and the guards stand on the graph (from -8 to 8 on x and z), facing +z, with every
// place they may walk to behind or beside them, so that each turns on the spot before it walks.
// The wanderer's radius reaches neither the guards' places nor the players' starts at (-2, 0, 0)
// and (2, 0, 0) but at its rim. The attached soldier and its crate stand off the graph.
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_ATTACHED_POSITION(-20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_CRATE_POSITION(-18.0f, -0.5f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_WANDERER_POSITION(-8.0f, 0.0f, 8.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_GUARD_POSITIONS[2] = {Kelto_Vector_3(4.0f, 0.0f, 8.0f),
                                                                           Kelto_Vector_3(8.0f, 0.0f, 8.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_POSITIONS[2] = {Kelto_Vector_3(4.0f, 0.0f, 0.0f),
                                                                                 Kelto_Vector_3(8.0f, 0.0f, 0.0f)};

// The level writer's helpers, defined after the headers it includes.
Vesk_BehaviourParams* Talmor_LevelData_TreeNode(u32 uType, std::initializer_list<Vesk_BehaviourParams*> apxChildren);
Vesk_BehaviourParams* Talmor_LevelData_ManagerKeepRunning();
template <class F>
inline void Talmor_LevelData_WriteManagerTree(Kelto_Chunk_Stream& rxStream, u32 uKey, Vesk_BehaviourParams* pxRoot,
                                              F fnNumbered);
template <class TEntity> void Talmor_LevelData_WriteEntity(Kelto_Chunk_Stream& rxStream, TEntity* pxEntity);
void Talmor_LevelData_PlaceActive(Kelto_Entity_Server& rxEntity);

// The three actor kinds, each naming its tree, in the actor blueprint type of a "BLUE" chunk.
// Their bodies are the animated soldiers' skin, whose walk's root track carries a server actor;
// the attached soldier goes where its crate takes it. Each carries the loadout given, whose weapon's
// states the level carries.
void Talmor_LevelData_WriteSoldierMovementBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout);

void Talmor_LevelData_WriteSoldierMovementTrees(Kelto_Chunk_Stream& rxStream);

// The crate the first soldier is attached to, active on the floor, of the skin with its marker.
class Talmor_LevelData_MovementCrate : public Talmor_ServerEntity_PhysicsObject
{
public:
    explicit Talmor_LevelData_MovementCrate(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicsObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicsObject, uGuid, false),
          Talmor_ServerEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, uGuid, false)
    {
        SetMaxHealth(100.0f);
        SetHealth(100.0f);
        SetPosition(TALMOR_LEVELDATA_MOVEMENT_CRATE_POSITION);
        SetSkinID(0, Kelto_GetHashID(TALMOR_LEVELDATA_MOVEMENT_CRATE_SKIN));
        Talmor_LevelData_PlaceActive(*this);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

class Talmor_LevelData_MovementGuardPoint : public Talmor_ServerNode_OrientedNode
{
public:
    Talmor_LevelData_MovementGuardPoint(u32 uGuid, const Kelto_Vector_3& xPosition) : Talmor_ServerNode_OrientedNode(uGuid)
    {
        SetPosition(xPosition);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

class Talmor_LevelData_MovementGuardZone : public Talmor_ServerNode_GuardZone
{
public:
    explicit Talmor_LevelData_MovementGuardZone(u32 uGuid) : Talmor_ServerNode_GuardZone(uGuid)
    {
        SetPosition((TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_POSITIONS[0] + TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_POSITIONS[1]) * 0.5f);
        m_iNumGuardPoints = 2;
        m_puGuardPointGuids = KELTO_NEW u32[2];
        for (u32 u = 0; u < 2; ++u)
            m_puGuardPointGuids[u] = TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_GUIDS[u];
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

void Talmor_LevelData_WriteSoldierMovementEntities(Kelto_Chunk_Stream& rxStream);

// The whole level's content after its navigation; its tree change is block 1 of the static
// message table (Talmor_LevelData_SoldierMovementBlocks). The soldiers carry the loadout given.
void Talmor_LevelData_WriteSoldierMovement(Kelto_Chunk_Stream& rxStream, u32 uLoadout);

// The tree change that detaches the attached soldier.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_SoldierMovementBlocks();

#endif
