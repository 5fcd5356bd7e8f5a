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
//   TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK) on every client machine.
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

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_VisionVehicleBlocks(u32 uMark)
{
    std::vector<Talmor_LevelData_MessageBlock> axBlocks = {
        {(u16)KELTO_MSG_START_SHAKE_EVENT, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 8, {uMark, (u32)KELTO_GUID_UNREGISTERED}}};
    // The truck's level sends its soldier to the turret, and tells the clients once it sits there.
    if (uMark == TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK)
    {
        axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_VISION_TURRET_GUID, 0, {}});
        axBlocks.push_back({(u16)TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, TALMOR_LEVELDATA_VISION_GUNNER_GUID, 4,
                            {TALMOR_LEVELDATA_VISION_TURRET_GUID}});
        axBlocks.push_back({(u16)KELTO_MSG_START_SHAKE_EVENT, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 8,
                            {TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK, (u32)KELTO_GUID_UNREGISTERED}});
        axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_VISION_GUNNER_GUID, 0, {}});
    }
    return axBlocks;
}

// "BLUE": the tank's gun (of the weapon type, beside the players' rifle), the sensors (the "AI" type, 0xC28: each sensor's
// marker, range and cone, a short notice time) and the truck's or the tank's blueprint, which names the skin, the
// sensors and its tree.
inline void Talmor_LevelData_WriteVisionVehicleBlueprints(Kelto_Chunk_Stream& rxStream, bool bTank)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Float = [&rxStream](u32 uKey, f32 fValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fValue;
    };
    auto Head = [&rxStream](u32 uBlueprint, s32 iValues) {
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << iValues;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)(bTank ? 3 : 2);
    if (bTank)
    {
        Talmor_LevelData_WriteVehicleGunWeaponType(rxStream, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        rxStream << (u32)0;
    }
    // Per sensor: marker, range, horizontal, above and below angles (the third's horizontal is fixed).
    const u32 auKeys[Talmor_Sense_Vision_Vehicle::uNUM_SENSORS][5] = {
        {0x49877048, 0x7D039A7E, 0x1EC87C3E, 0x0AD211C0, 0x3217AB39},
        {0xECA47996, 0x2D016670, 0xA2BC250C, 0x6ABB0E32, 0x2C991C2B},
        {0xCBC68DCC, 0x6BCF5E7A, 0, 0x50492CBC, 0xDF515535},
    };
    // The sensors' type is the "AI" type: a chunk of it replaces the type, so it carries the
    // program-wide friendly-fire test as well.
    rxStream << Talmor_Sense_Vision_Vehicle::uSENSOR_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    Head(TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT, 3 * 5 - 1 + 2);
    for (u32 u = 0; u < Talmor_Sense_Vision_Vehicle::uNUM_SENSORS; ++u)
    {
        Hash(auKeys[u][0], Kelto_GetHashID(TALMOR_LEVELDATA_VISION_SENSOR_MARKERS[u]));
        Float(auKeys[u][1], TALMOR_LEVELDATA_VISION_SENSOR_RANGE);
        if (auKeys[u][2])
            Float(auKeys[u][2], 60.0f);
        Float(auKeys[u][3], 40.0f);
        Float(auKeys[u][4], 40.0f);
    }
    Float(Talmor_Sense_Vision_Vehicle::uBP_NOTICE_TIME, 0.5f);
    Float(Talmor_Sense_Vision_Vehicle::uBP_MEMORY_TIME, 10.0f);
    rxStream << (u32)0;
    using Wheels = Talmor_WheeledVehicle_AnimationHandler;
    // A wheeled vehicle's steering, roll and wheel parts.
    auto WheelParameters = [&Hash] {
        Hash(Wheels::uSTEERING_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_STEERING_ANIM));
        Hash(Wheels::uWHEEL_ROLL_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM));
        for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
            Hash(Wheels::s_auWheelKeys[u], TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[u]);
    };
    const s32 iWheelParameters = 2 + (s32)Wheels::uNUM_WHEELS;
    using Tracks = Talmor_Tank_AnimationHandler;
    rxStream << TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE
             << (s32)((bTank ? 2 + Tracks::uNUM_TRACKS : 1) + Wheels::uNUM_WHEELS);
    // Each track: the tracks' skin on its marker.
    for (u32 u = 0; bTank && u < Tracks::uNUM_TRACKS; ++u)
    {
        Head(TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[u], 2);
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TRACK_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TRACK_MARKERS[u]));
    }
    // Each wheel: the wheels' skin on its marker.
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
    {
        Head(TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[u], 2);
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u]));
    }
    if (bTank)
    {
        // The car's turret and two guns play the tank's turret, gun and machine-gun elevation.
        Head(TALMOR_LEVELDATA_VISION_CAR_BLUEPRINT, 8 + iWheelParameters + 3);
        WheelParameters();
        Hash(Talmor_ArmouredCar_AnimationHandler::uTURRET_ANIM, Kelto_GetHashID(Talmor_LevelData_VisionGunAnim(0, true)));
        Float(Talmor_ArmouredCar_AnimationHandler::uTURRET_STEP, TALMOR_LEVELDATA_VISION_TURRET_STEP);
        Hash(Talmor_ArmouredCar_AnimationHandler::uGUN_ELEVATION_ANIM,
             Kelto_GetHashID(TALMOR_LEVELDATA_VISION_GUN_ANIMS[1]));
        Hash(Talmor_ArmouredCar_AnimationHandler::uSECOND_ELEVATION_ANIM,
             Kelto_GetHashID(TALMOR_LEVELDATA_VISION_GUN_ANIMS[3]));
        Hash(Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR, TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY);
        Float(Talmor_ServerEntity_Vehicle::uMAX_HEALTH, 1000.0f);
        Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(Talmor_LevelData_VisionVehicleSkin(true)));
        Hash(Talmor_Sense_Vision_Vehicle::uBP_SENSOR_BLUEPRINT, TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT);
        Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, TALMOR_LEVELDATA_VISION_CAR_TREE);
        Hash(Talmor_ServerVehicle_ArmouredCar::uVEHICLE_GUN, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        Hash(Talmor_ServerVehicle_ArmouredCar::uWEAPON, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
    }
    Head(bTank ? TALMOR_LEVELDATA_VISION_TANK_BLUEPRINT : TALMOR_LEVELDATA_VISION_TRUCK_BLUEPRINT,
         bTank ? 11 + 4 + 2 * (s32)Tracks::uNUM_TRACKS : 6 + iWheelParameters);
    if (bTank)
    {
        for (u32 u = 0; u < 4; ++u)
            Hash(TALMOR_LEVELDATA_VISION_GUN_ANIM_KEYS[u], Kelto_GetHashID(Talmor_LevelData_VisionGunAnim(u, true)));
        Float(Talmor_Tank_AnimationHandler::uTURRET_STEP, TALMOR_LEVELDATA_VISION_TURRET_STEP * 10.0f);
        for (u32 u = 0; u < Tracks::uNUM_TRACKS; ++u)
        {
            Hash(Tracks::s_auTrackKeys[u], TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[u]);
            Hash(Tracks::s_auRoadWheelAnims[u], Kelto_GetHashID(TALMOR_LEVELDATA_VISION_ROAD_WHEEL_ANIM));
        }
    }
    else
        WheelParameters();
    Hash(Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR, TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY);
    Float(Talmor_ServerEntity_Vehicle::uMAX_HEALTH, 1000.0f);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(Talmor_LevelData_VisionVehicleSkin(bTank)));
    Hash(Talmor_Sense_Vision_Vehicle::uBP_SENSOR_BLUEPRINT, TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT);
    Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, bTank ? TALMOR_LEVELDATA_VISION_TANK_TREE : TALMOR_LEVELDATA_VISION_TRUCK_TREE);
    if (bTank)
    {
        Hash(Talmor_ServerVehicle_Tank::uMAIN_GUN, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        Hash(Talmor_ServerVehicle_Tank::uMACHINE_GUN, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        Hash(Talmor_ServerVehicle_Tank::uALLEGIANCE_KEY, Kelto_GetHashID("german"));
        // Short pauses between the machine gun's bursts: it fires before the players are down.
        Float(Talmor_Brain_Vehicle::uBP_BURST_MIN_PAUSE, 0.1f);
        Float(Talmor_Brain_Vehicle::uBP_BURST_MAX_PAUSE, 0.2f);
    }
    else
        Float(Talmor_Behaviour_Truck_Movement::uBP_MAX_SPEED, TALMOR_LEVELDATA_VISION_TRUCK_MAX_SPEED);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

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
inline void Talmor_LevelData_WriteVisionSoldierAnimations(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
    Talmor_LevelData_WriteVertebrateClips(rxStream);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_MOUNT_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, TALMOR_LEVELDATA_VISION_MOUNT_LENGTH,
                                              false, 0.0f);
    Talmor_Actor_AnimStateData_Single axCells[2];
    axCells[0].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    axCells[1].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    for (Talmor_Actor_AnimStateData_Single& rxCell : axCells)
        rxCell.m_uFirstValue = TALMOR_LEVELDATA_VISION_ANIMATION_SET;
    for (u32 uWeapon :
         {(u32)KELTO_HASH_ID_UNSET, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_VISION_TURRET_GUN_BLUEPRINT})
        Talmor_LevelData_WriteStillAndMovingStates(rxStream, uWeapon, axCells[0], axCells[1]);
    const u32 uSet = TALMOR_LEVELDATA_VISION_ANIMATION_SET;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE << (s32)1;
    rxStream << uSet << (u32)10 << uSet << (u32)0 << (s32)1;
    rxStream << Talmor_Move_Mount::uANIMATION_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VISION_MOUNT_ANIMATION);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The truck level's turret: its skin with the gun's marker, the gun's skin, and a "BLUE" chunk
// whose weapon type holds the players' rifle and the turret's gun (which names its model), whose
// attachment type holds that model on the marker, and whose turret type holds the shared turret
// blueprint and this level's. The types replace those the level-metadata file gives, so the
// rifle and the shared turret stay in them for the levels played after this one.
inline void Talmor_LevelData_WriteVisionTurretBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteMarkedSkin(rxStream, TALMOR_LEVELDATA_VISION_TURRET_SKIN,
                                     {{TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}});
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VISION_TURRET_GUN_SKIN);
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)3;
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteRifleBlueprint(rxStream);
    const u32 uGun = TALMOR_LEVELDATA_VISION_TURRET_GUN_BLUEPRINT;
    rxStream << uGun << (u32)10 << uGun << (u32)0 << (s32)3;
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT);                       // rounds
    Hash(0x8AF75923u, TALMOR_LEVELDATA_VISION_TURRET_GUN_ATTACHMENT);                 // its model
    rxStream << (u32)0;
    const u32 uAttachment = TALMOR_LEVELDATA_VISION_TURRET_GUN_ATTACHMENT;
    rxStream << Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE << (s32)1;
    rxStream << uAttachment << (u32)10 << uAttachment << (u32)0 << (s32)3;
    Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TURRET_GUN_SKIN));
    // It hangs on the marker, and the gun in "hand" is that marker too: a turret has no hands.
    Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER));
    Hash(0x48E4E122u, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER));
    rxStream << (u32)0;
    rxStream << Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_TURRET_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_BLUEPRINT,
                                          TALMOR_LEVELDATA_TURRET_SKIN);
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_VISION_TURRET_BLUEPRINT, uGun,
                                          TALMOR_LEVELDATA_VISION_TURRET_SKIN);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The truck level's soldier and turret. The soldier's tree is its Mount Turret node, then its event
// once it sits on the turret over a node that keeps running; the soldier waits inactive until the
// level's message has named the turret, so that the node's first run has the request.
inline void Talmor_LevelData_WriteVisionGunner(Kelto_Chunk_Stream& rxStream)
{
    // The turret's blueprint comes with every level, in the level-metadata file.
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    rxStream << TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT << (u32)0
             << (s32)3;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    // It walks to the turret with the players' rifle.
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_VISION_GUNNER_TREE;
    rxStream << (u32)0;
    rxStream.EndChunk();
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_VISION_GUNNER_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_FAILURE,
                                        {Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_MOUNT_TURRET, {}),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_VISION_GUNNER_MOUNTED_EVENT)}),
        [] {});
    Talmor_LevelData_WriteVisionTurretBlueprints(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    // The turret waits inactive for the level's action: its activation makes its client side on
    // every machine, the server's own included, which the mount move looks up.
    Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_VISION_TURRET_GUID, TALMOR_LEVELDATA_VISION_TURRET_POSITION,
                                 false, TALMOR_LEVELDATA_VISION_TURRET_BLUEPRINT);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_VISION_GUNNER_GUID, TALMOR_LEVELDATA_VISION_GUNNER_POSITION,
                                          TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT, TALMOR_LEVELDATA_VISION_GUNNER_MOUNTED_EVENT,
                                          TALMOR_LEVELDATA_VISION_MOUNTED_BLOCK, false);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_TURRET_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_TURRET_BLOCK, TALMOR_LEVELDATA_VISION_TURRET_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_USE_TURRET_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_USE_TURRET_BLOCK, TALMOR_LEVELDATA_VISION_USE_TURRET_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_GUNNER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_GUNNER_BLOCK, TALMOR_LEVELDATA_VISION_GUNNER_ACTION);
}

inline void Talmor_LevelData_WriteVisionVehicleLevel(Kelto_Chunk_Stream& rxStream, bool bTank)
{
    if (bTank)
    {
        // The players' states, with no weapon and with the rifle, name the soldiers' hit reaction,
        // which the level carries with the blood a hit actor bleeds.
        Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
        Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
        Talmor_LevelData_WriteVertebrateClips(rxStream);
        Talmor_LevelData_WriteVertebrateStates(rxStream, KELTO_HASH_ID_UNSET, TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
        Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT,
                                               TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
    }
    else
        Talmor_LevelData_WriteVisionSoldierAnimations(rxStream);
    // The shakes the level's blocks start play on the server's own client side as well.
    if (bTank)
        Talmor_LevelData_WriteCameraShakeBlueprints(rxStream, {TALMOR_LEVELDATA_VISION_TANK_AIMED_MARK});
    else
        Talmor_LevelData_WriteCameraShakeBlueprints(
            rxStream, {TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK, TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK});
    // The tank's and the car's skin has the turret their guns stand on.
    Talmor_LevelData_WriteVisionVehicleSkin(rxStream, bTank);
    Talmor_LevelData_WriteVisionVehicleBlueprints(rxStream, bTank);
    if (bTank)
    {
        auto* pxTurret = static_cast<Talmor_BehaviourParams_BTA_TankTurret*>(
            Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_TANK_TURRET, {}));
        pxTurret->m_bFireOnCommandOnly = false;
        Talmor_LevelData_WriteManagerTree(
            rxStream, TALMOR_LEVELDATA_VISION_TANK_TREE,
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_PARALLEL,
                                      {pxTurret, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_TANK_MACHINE_GUN, {})}),
            [] {});
        auto* pxCarTurret = static_cast<Talmor_BehaviourParams_BTA_CarTurret*>(
            Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_CAR_TURRET, {}));
        pxCarTurret->m_bFireOnCommandOnly = false;
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_VISION_CAR_TREE, pxCarTurret, [] {});
    }
    else
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_VISION_TRUCK_TREE,
                                          Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, {}), [] {});
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    if (bTank)
    {
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_VisionTank(TALMOR_LEVELDATA_VISION_TANK_GUID));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_VisionCar(TALMOR_LEVELDATA_VISION_CAR_GUID));
    }
    else
    {
        const u32 uLast = TALMOR_LEVELDATA_VISION_NUM_NODES - 1;
        for (u32 u = 0; u <= uLast; ++u)
            Talmor_LevelData_WriteEntity(
                rxStream, u < uLast ? new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_VISION_NODE_GUIDS[u],
                                                                       TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u],
                                                                       {TALMOR_LEVELDATA_VISION_SPLINE_GUIDS[u]})
                                    : new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_VISION_NODE_GUIDS[u],
                                                                       TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u], {}));
        for (u32 u = 0; u < uLast; ++u)
            Talmor_LevelData_WriteEntity(
                rxStream, new Talmor_LevelData_DrivingSpline(
                              TALMOR_LEVELDATA_VISION_SPLINE_GUIDS[u], TALMOR_LEVELDATA_VISION_NODE_GUIDS[u],
                              TALMOR_LEVELDATA_VISION_NODE_GUIDS[u + 1], TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u],
                              TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u + 1]));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_VisionTruck(TALMOR_LEVELDATA_VISION_TRUCK_GUID));
    }
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    if (!bTank)
        Talmor_LevelData_WriteVisionGunner(rxStream);
}

#endif
