#ifndef TALMOR_LEVELDATA_VISIONVEHICLES_H
#define TALMOR_LEVELDATA_VISIONVEHICLES_H

// The vision-vehicle levels. Their vehicles have no shoot-at entity: what they aim at and stop
// for comes from what they see. Both stand on a skin of their own whose three markers carry the
// sensors of a vehicle-sensor blueprint (0xC28), which the vehicle's blueprint names; the players'
// actors stand on the animated soldiers' skin, so that a vehicle's vision finds their pose. Each
// vehicle has the animations and parts (the truck's and the car's wheels, the tank's tracks) its
// animation handler plays.
// - "TestLevel90": a truck told to unload once its AI has a target (which also stops it for its
//   nearest threat), driving a chain of four game-scene nodes past the players; its event of a
//   first nearest target starts a camera shake (mark TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK) on
//   every client machine. Away from the truck's road stand an inactive turret and an inactive
//   german soldier on the soldiers' skin: three action triggers activate the turret, send the
//   soldier the AI use-turret message naming it and activate the soldier, whose tree's Mount
//   Turret node then starts the mount move, whose animation the soldiers' animation set on this
//   level names; once the soldier sits on the turret its event starts a second shake (mark
//   TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK) on every client machine. Beside them stands a
//   second inactive turret, which a fourth action trigger activates, whose gun fires shells, each
//   a blast where it strikes.
// - "TestLevel91": a tank whose tree runs a Tank Turret node that fires on its own and a Tank
//   Machine Gun node side by side; its turret's target-acquired event starts a shake (mark
//   TALMOR_LEVELDATA_VISION_TANK_AIMED_MARK) on every client machine; and an armoured car whose
//   tree is one Car Turret node that fires on its own, whose target-acquired event starts the same
//   shake. Neither hull faces the players' starts: their skin has the turret that carries their
//   guns, which aim and fire once it has turned. Their guns are a gun of the level's own (one
//   bullet a shot, no spread), beside the players' rifle.
// Included by the level writer after the vehicle-driving level, whose node, spline and gun helpers
// it uses.

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/vehicle/talmor_armouredcar_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_tank_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_vehicleweapons.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_vehicleweapons.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "tools/leveldata/talmor_leveldata_trucks.h"
#include "tools/leveldata/talmor_leveldata_turrets.h"
#include "tools/leveldata/talmor_leveldata_vehicledriving.h"
#include "tools/leveldata/talmor_leveldata_vehicleskins.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_VISION_TRUCK_GUID = 13400;
static const u32 TALMOR_LEVELDATA_VISION_NUM_NODES = 4;
static const u32 TALMOR_LEVELDATA_VISION_NODE_GUIDS[TALMOR_LEVELDATA_VISION_NUM_NODES] = {13401, 13402, 13403, 13404};
static const u32 TALMOR_LEVELDATA_VISION_SPLINE_GUIDS[TALMOR_LEVELDATA_VISION_NUM_NODES - 1] = {13405, 13406, 13407};
static const u32 TALMOR_LEVELDATA_VISION_TANK_GUID = 13410;
static const u32 TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE = 0x51A7B400u;
static const u32 TALMOR_LEVELDATA_VISION_TRUCK_BLUEPRINT = 0x51A7B401u;
static const u32 TALMOR_LEVELDATA_VISION_TANK_BLUEPRINT = 0x51A7B402u;
static const u32 TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT = 0x51A7B403u;
static const u32 TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT = 0x51A7B404u;
static const u32 TALMOR_LEVELDATA_VISION_TRUCK_TREE = 0x51A7B405u;
static const u32 TALMOR_LEVELDATA_VISION_TANK_TREE = 0x51A7B406u;
static const u32 TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK = 0x51A7B407u;
static const u32 TALMOR_LEVELDATA_VISION_CAR_GUID = 13420;
static const u32 TALMOR_LEVELDATA_VISION_CAR_BLUEPRINT = 0x51A7B409u;
static const u32 TALMOR_LEVELDATA_VISION_CAR_TREE = 0x51A7B40Au;
static const u32 TALMOR_LEVELDATA_VISION_TANK_AIMED_MARK = 0x51A7B408u;
// The level carries no level logic: its blocks come after the first.
static const u16 TALMOR_LEVELDATA_VISION_EVENT_BLOCK = 1;
// The truck's level: the turret soldier, its turret, their three actions and four blocks.
static const u32 TALMOR_LEVELDATA_VISION_TURRET_GUID = 13430;
static const u32 TALMOR_LEVELDATA_VISION_GUNNER_GUID = 13431;
static const u32 TALMOR_LEVELDATA_VISION_USE_TURRET_TRIGGER_GUID = 13432;
static const u32 TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT = 0x51A7B40Bu;
static const u32 TALMOR_LEVELDATA_VISION_GUNNER_TREE = 0x51A7B40Cu;
static const u32 TALMOR_LEVELDATA_VISION_USE_TURRET_ACTION = 0x51A7B40Du;
static const u32 TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK = 0x51A7B40Eu;
static const u32 TALMOR_LEVELDATA_VISION_GUNNER_MOUNTED_EVENT = 0x51A7B40Fu;
static const u32 TALMOR_LEVELDATA_VISION_TURRET_TRIGGER_GUID = 13433;
static const u32 TALMOR_LEVELDATA_VISION_TURRET_ACTION = 0x51A7B410u;
static const u16 TALMOR_LEVELDATA_VISION_TURRET_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_VISION_USE_TURRET_BLOCK = 3;
static const u16 TALMOR_LEVELDATA_VISION_MOUNTED_BLOCK = 4;
static const u32 TALMOR_LEVELDATA_VISION_GUNNER_TRIGGER_GUID = 13434;
static const u32 TALMOR_LEVELDATA_VISION_GUNNER_ACTION = 0x51A7B411u;
static const u16 TALMOR_LEVELDATA_VISION_GUNNER_BLOCK = 5;
// The soldiers' animation set on the truck's level, whose mount key names a 1 s mount animation:
// the turret's blueprint names no mount of its own, so the soldier's mount move plays this one.
static const u32 TALMOR_LEVELDATA_VISION_ANIMATION_SET = 0x51A7B412u;
static const char* const TALMOR_LEVELDATA_VISION_MOUNT_ANIMATION = "VisionGunner_Mount";
static const f32 TALMOR_LEVELDATA_VISION_MOUNT_LENGTH = 1.0f;
// The truck level's turret has a gun of its own whose model hangs on a marker of the turret's own
// skin: the turret's animation handler plays on that model. The turrets of the other levels keep
// the players' rifle, which has no model, so that no rifle holder looks for the marker.
static const u32 TALMOR_LEVELDATA_VISION_TURRET_BLUEPRINT = 0x51A7B413u;
static const u32 TALMOR_LEVELDATA_VISION_TURRET_GUN_BLUEPRINT = 0x51A7B414u;
static const u32 TALMOR_LEVELDATA_VISION_TURRET_GUN_ATTACHMENT = 0x51A7B415u;
static const char* const TALMOR_LEVELDATA_VISION_TURRET_SKIN = "VisionTurret";
static const char* const TALMOR_LEVELDATA_VISION_TURRET_GUN_SKIN = "VisionTurretGun";
static const char* const TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER = "VisionTurret_Gun";
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_TURRET_POSITION(0.0f, 0.0f, -20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_GUNNER_POSITION(0.0f, 0.0f, -23.0f);
// Beside the turret stands another, inactive until its action trigger's block activates it, of a
// blueprint of its own, whose gun (the same model) fires shells (the shared damage type "Shell",
// which bursts where a round strikes), two a second, each a blast of the gun's own projectile
// values: full damage within the first radius of the centre, less the farther off, none from the
// second. The shells are of the projectile type the level-metadata file gives. The game's shot
// from a turret claims a shell's blast in the turret's name (the message's sender).
static const u32 TALMOR_LEVELDATA_VISION_SHELL_TURRET_GUID = 113440;
static const u32 TALMOR_LEVELDATA_VISION_SHELL_TURRET_TRIGGER_GUID = 13435;
static const u32 TALMOR_LEVELDATA_VISION_SHELL_TURRET_ACTION = 0x51A7B41Cu;
static const u16 TALMOR_LEVELDATA_VISION_SHELL_TURRET_BLOCK = 6;
static const u32 TALMOR_LEVELDATA_VISION_SHELL_TURRET_BLUEPRINT = 0x51A7B41Au;
static const u32 TALMOR_LEVELDATA_VISION_SHELL_GUN_BLUEPRINT = 0x51A7B41Bu;
static const u32 TALMOR_LEVELDATA_VISION_SHELLS_BLUEPRINT = 0x51A7B419u;
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_SHELL_TURRET_POSITION(4.0f, 0.0f, -21.0f);
static const f32 TALMOR_LEVELDATA_VISION_SHELLS_PER_SECOND = 2.0f;
static const f32 TALMOR_LEVELDATA_VISION_SHELL_DAMAGE = 40.0f;
static const f32 TALMOR_LEVELDATA_VISION_SHELL_FULL_RADIUS = 1.0f;
static const f32 TALMOR_LEVELDATA_VISION_SHELL_NONE_RADIUS = 4.0f;
static const f32 TALMOR_LEVELDATA_VISION_SHELL_IMPULSE = 10.0f;
// The truck's chain runs along x at z 30, 40 m a link, past the players (at x -2 and 2, z 0).
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_NODE_POSITIONS[TALMOR_LEVELDATA_VISION_NUM_NODES] = {
    Kelto_Vector_3(-70.0f, 0.0f, 30.0f), Kelto_Vector_3(-30.0f, 0.0f, 30.0f), Kelto_Vector_3(10.0f, 0.0f, 30.0f),
    Kelto_Vector_3(50.0f, 0.0f, 30.0f)};
static const f32 TALMOR_LEVELDATA_VISION_TRUCK_MAX_SPEED = 4.0f;
// The tank's hull faces along -z, with the players' starts (27 m and 30 m away) 42 and 48 degrees to
// one side, in its sensors' view: its turret turns to the one it aims at before its guns, which the
// turret carries, fire.
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_TANK_POSITION(20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_TANK_FACES(20.0f, 0.0f, 0.0f);
// The armoured car, likewise, with the starts to the other side.
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_CAR_POSITION(-20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_CAR_FACES(-20.0f, 0.0f, 0.0f);
// How far their turrets turn a frame, of the half turn the turret's animation plays: the tank's
// handler takes a tenth of its blueprint's value, the car's the value itself.
static const f32 TALMOR_LEVELDATA_VISION_TURRET_STEP = 0.01f;
// Each sensor sees 45 m; the third, which looks both ways, also from behind.
static const f32 TALMOR_LEVELDATA_VISION_SENSOR_RANGE = 45.0f;

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_VisionVehicleBlocks(u32 uMark);

// "BLUE": the tank's gun (of the weapon type, beside the players' rifle), the sensors (the "AI" type, 0xC28: each sensor's
// marker, range and cone, a short notice time) and the truck's or the tank's blueprint, which names the skin, the
// sensors and its tree.
void Talmor_LevelData_WriteVisionVehicleBlueprints(Kelto_Chunk_Stream& rxStream, bool bTank);

// The truck, active and german, told to unload once its AI has a target, its brain told the node it
// starts at; its event of a first nearest target sends the level's block.
class Talmor_LevelData_VisionTruck : public Talmor_ServerVehicle_Truck
{
public:
    explicit Talmor_LevelData_VisionTruck(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TRUCK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TRUCK, uGuid, false),
          Talmor_ServerVehicle_Truck(TALMOR_ENTITYCLASS_TRUCK, uGuid, false)
    {
        SetBlueprintTypeHash(TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_VISION_TRUCK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetAllegiance(Kelto_GetHashID("german"));
        SetDismountOnTarget(true);
        SetPosition(TALMOR_LEVELDATA_VISION_NODE_POSITIONS[0]);
        Talmor_LevelData_BindEvents(*this, {{Talmor_Knowledge_System_Vehicle::usNEAREST_TARGET_EVENT,
                                             TALMOR_LEVELDATA_VISION_EVENT_BLOCK}});
        CreateAndInitialiseBrain();
        if (Talmor_Brain_Vehicle* pxBrain = GetAIBrain())
            pxBrain->SetStartNodeGUID(TALMOR_LEVELDATA_VISION_NODE_GUIDS[0]);
    }
};

// The tank, active, facing the nearer player's start; its turret's target-acquired event sends the
// level's block.
class Talmor_LevelData_VisionTank : public Talmor_ServerVehicle_Tank
{
public:
    explicit Talmor_LevelData_VisionTank(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TANK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TANK, uGuid, false),
          Talmor_ServerVehicle_Tank(TALMOR_ENTITYCLASS_TANK, uGuid, false)
    {
        SetBlueprintTypeHash(TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_VISION_TANK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetAllegiance(Kelto_GetHashID("german"));
        SetPosition(TALMOR_LEVELDATA_VISION_TANK_POSITION);
        Kelto_Matrix_3x3 xFacing;
        Kelto_Matrix_3x3::FromDirection(xFacing, TALMOR_LEVELDATA_VISION_TANK_FACES - TALMOR_LEVELDATA_VISION_TANK_POSITION);
        SetOrientation(xFacing);
        Talmor_LevelData_BindEvents(*this, {{Talmor_Behaviour_BTA_VehicleTurret::usTARGET_ACQUIRED_EVENT,
                                             TALMOR_LEVELDATA_VISION_EVENT_BLOCK}});
        CreateAndInitialiseBrain();
    }
};

// The armoured car, active and german, facing the other player's start; its turret's target-acquired
// event sends the level's block.
class Talmor_LevelData_VisionCar : public Talmor_ServerVehicle_ArmouredCar
{
public:
    explicit Talmor_LevelData_VisionCar(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid, false),
          Talmor_ServerVehicle_ArmouredCar(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid, false)
    {
        SetBlueprintTypeHash(TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_VISION_CAR_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetAllegiance(Kelto_GetHashID("german"));
        SetPosition(TALMOR_LEVELDATA_VISION_CAR_POSITION);
        Kelto_Matrix_3x3 xFacing;
        Kelto_Matrix_3x3::FromDirection(xFacing, TALMOR_LEVELDATA_VISION_CAR_FACES - TALMOR_LEVELDATA_VISION_CAR_POSITION);
        SetOrientation(xFacing);
        Talmor_LevelData_BindEvents(*this, {{Talmor_Behaviour_BTA_VehicleTurret::usTARGET_ACQUIRED_EVENT,
                                             TALMOR_LEVELDATA_VISION_EVENT_BLOCK}});
        CreateAndInitialiseBrain();
    }
};

// The soldiers' skin on the truck's level: its hit boxes and clips, the mount animation, and the states
// of no weapon, of the players' rifle and of the turret's gun, which the seated soldier holds
// (standing at speed 0, walking at every other), each naming the level's animation set, whose
// mount key names the mount animation.
void Talmor_LevelData_WriteVisionSoldierAnimations(Kelto_Chunk_Stream& rxStream);

// The truck level's turret: its skin with the gun's marker, the gun's skin, and a "BLUE" chunk
// whose weapon type holds the players' rifle, the turret's gun (which names its model) and the
// shell gun, whose attachment type holds that model on the marker, and whose turret type holds the
// shared turret blueprint and this level's two. The types replace those the level-metadata file gives, so the
// rifle and the shared turret stay in them for the levels played after this one.
void Talmor_LevelData_WriteVisionTurretBlueprints(Kelto_Chunk_Stream& rxStream);

// The shell gun's shells, one blueprint of the projectile type: how many a store holds and their
// damage type.
void Talmor_LevelData_WriteVisionShells(Kelto_Chunk_Stream& rxStream);

// The truck level's soldier and turrets. The soldier's tree is its Mount Turret node, then its event
// once it sits on the turret over a node that keeps running; the soldier waits inactive until the
// level's message has named the turret, so that the node's first run has the request.
void Talmor_LevelData_WriteVisionGunner(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteVisionVehicleLevel(Kelto_Chunk_Stream& rxStream, bool bTank);

#endif
