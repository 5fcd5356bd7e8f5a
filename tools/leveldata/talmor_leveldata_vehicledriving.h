#ifndef TALMOR_LEVELDATA_VEHICLEDRIVING_H
#define TALMOR_LEVELDATA_VEHICLEDRIVING_H

// The vehicle-driving level: an AI truck placed 5 m off the first of a chain of four game-scene
// nodes joined by three straight splines, whose brain starts it at that node and whose blueprint
// names a tree of one Vehicle Movement node; an action trigger whose block tells the truck to stop
// at the third node (without it the truck drives on to the fourth). An AI tank whose blueprint names a tree of one Tank Turret node that fires
// on command only, a shoot-at entity aimed at the players that the level gives the tank as its
// turret's target, and an action trigger whose block orders the tank to fire its main gun.
// Blueprints of a type of the level's own. Included by the level writer once the tank, the
// trucks' and the trees' helpers exist.

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_vehicleweapons.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_truck_movement.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "tools/leveldata/talmor_leveldata_vehicledriving_ids.h"
#include "tools/leveldata/talmor_leveldata_vehicleskins.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

// A vehicle gun of the weapon type: the players' rifle with one bullet a shot and no spread (a gun
// blueprint that gives no pellet count fires none), whose shots leave from the vehicles' skin's muzzle.
void Talmor_LevelData_WriteDrivingGunBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint);

// The weapon type of a vehicle level's "BLUE" chunk: the players' rifle and the level's vehicle gun.
// The type replaces the one the level-metadata file gives, so the rifle stays in it, for this level's
// players and for the levels played after it.
void Talmor_LevelData_WriteVehicleGunWeaponType(Kelto_Chunk_Stream& rxStream, u32 uGunBlueprint);

// The truck's and the tank's blueprints: the vehicles' box, 1000 health, each naming its tree and
// the vehicles' skin with what its animation handler plays (the parts' blueprints beside them); the
// tank's guns are a gun of its own, and it is german. The gun is the players' rifle with one bullet
// a shot and no spread: a gun blueprint that gives no pellet count fires none.
void Talmor_LevelData_WriteDrivingBlueprints(Kelto_Chunk_Stream& rxStream);

// The truck's tree: the Vehicle Movement node alone. The tank's: the Tank Turret node, firing
// on command only.
void Talmor_LevelData_WriteDrivingTrees(Kelto_Chunk_Stream& rxStream);

// The level's blocks after block 0 (it has no level logic): the truck is told to stop at the
// third node of its chain (TALMOR_LEVELDATA_DRIVING_STOP_BLOCK), the tank to fire its main
// gun (TALMOR_LEVELDATA_DRIVING_FIRE_BLOCK), and the fire timer starts (TALMOR_LEVELDATA_DRIVING_ARM_BLOCK).
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_DrivingMessageBlocks();

// A game-scene node of the chain with the links that leave it.
class Talmor_LevelData_DrivingNode : public Talmor_LevelData_PlacedGS2<Talmor_ServerNode_GS2Node>
{
public:
    Talmor_LevelData_DrivingNode(u32 uGuid, const Kelto_Vector_3& xPosition, std::initializer_list<u32> auLinks)
        : Kelto_ServerNode_GS2Node(uGuid, KeltoEntityClass_GS2Node),
          Talmor_LevelData_PlacedGS2<Talmor_ServerNode_GS2Node>(uGuid, KeltoEntityClass_GS2Node)
    {
        SetPosition(xPosition);
        Talmor_LevelData_PlaceActive(*this);
        if (auLinks.size() == 0)
            return;
        m_puSplineGuids = new u32[auLinks.size()];
        u32 u = 0;
        for (u32 uLink : auLinks)
            m_puSplineGuids[u++] = uLink;
        m_uNodeFlags = (m_uNodeFlags & ~NODE_SPLINE_COUNT_MASK) | ((u32)auLinks.size() << NODE_SPLINE_COUNT_SHIFT);
    }
};

// A straight link of the chain from one node to the next.
class Talmor_LevelData_DrivingSpline : public Kelto_ServerNode_GS2Spline
{
public:
    Talmor_LevelData_DrivingSpline(u32 uGuid, u32 uStart, u32 uEnd, const Kelto_Vector_3& a, const Kelto_Vector_3& b)
        : Kelto_ServerNode_GS2Spline(uGuid)
    {
        m_uStartNodeGuid = uStart;
        m_uEndNodeGuid = uEnd;
        m_fTraverseTime = 4.0f;
        SetPosition(a);
        Talmor_LevelData_PlaceActive(*this);
        // A straight curve.
        const std::vector<u8> aucCurve = Talmor_LevelData_StraightCurve(a, b);
        Kelto_Chunk_Memory_Stream xRead((u32)aucCurve.size(), aucCurve.data());
        Kelto_OrientedSpline::ReadFromChunkStream(xRead);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

// The truck, active, with its brain told the node it starts at.
class Talmor_LevelData_DrivingTruck : public Talmor_ServerVehicle_Truck
{
public:
    explicit Talmor_LevelData_DrivingTruck(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TRUCK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TRUCK, uGuid, false),
          Talmor_ServerVehicle_Truck(TALMOR_ENTITYCLASS_TRUCK, uGuid, false)
    {
        SetBlueprintTypeHash(TALMOR_LEVELDATA_DRIVING_BLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_DRIVING_TRUCK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetPosition(TALMOR_LEVELDATA_DRIVING_TRUCK_POSITION);
        Talmor_LevelData_PlaceActive(*this);
        CreateAndInitialiseBrain();
        if (Talmor_Brain_Vehicle* pxBrain = GetAIBrain())
            pxBrain->SetStartNodeGUID(TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[0]);
    }
};

// The tank, active, with its brain told the shoot-at entity its turret aims at.
class Talmor_LevelData_DrivingTank : public Talmor_ServerVehicle_Tank
{
public:
    explicit Talmor_LevelData_DrivingTank(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TANK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TANK, uGuid, false),
          Talmor_ServerVehicle_Tank(TALMOR_ENTITYCLASS_TANK, uGuid, false)
    {
        SetBlueprintTypeHash(TALMOR_LEVELDATA_DRIVING_BLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_DRIVING_TANK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetAllegiance(Kelto_GetHashID("german"));
        SetPosition(TALMOR_LEVELDATA_DRIVING_TANK_POSITION);
        // Its hull faces the nearer player's start: its skin's muzzle turns with no turret bone, so
        // its guns fire along the hull.
        Kelto_Matrix_3x3 xFacing;
        Kelto_Matrix_3x3::FromDirection(xFacing, Kelto_Vector_3(2.0f, 0.0f, 0.0f) - TALMOR_LEVELDATA_DRIVING_TANK_POSITION);
        SetOrientation(xFacing);
        Talmor_LevelData_PlaceActive(*this);
        CreateAndInitialiseBrain();
        // As the exporter writes it: the brain's saved block ends with its primary shoot-at target.
        Talmor_Brain_Vehicle* pxBrain = GetAIBrain();
        if (!pxBrain)
            return;
        Kelto_Chunk_Memory_Stream xSaved(256, true);
        pxBrain->WriteToChunkStream(xSaved);
        std::vector<u8> aucSaved(xSaved.GetBuffer(), xSaved.GetBuffer() + xSaved.GetPosition());
        const u32 uTarget = TALMOR_LEVELDATA_DRIVING_SHOOTAT_GUID;
        std::memcpy(aucSaved.data() + aucSaved.size() - 4, &uTarget, 4);
        Kelto_Chunk_Memory_Stream xRead(static_cast<u32>(aucSaved.size()), aucSaved.data());
        pxBrain->ReadFromChunkStream(xRead);
    }
};

void Talmor_LevelData_WriteVehicleDriving(Kelto_Chunk_Stream& rxStream);

#endif
