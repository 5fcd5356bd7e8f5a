#ifndef TALMOR_LEVELDATA_VEHICLESKINS_H
#define TALMOR_LEVELDATA_VEHICLESKINS_H

// The vehicles' skin, which the vision vehicles (TestLevel90, 91) and the driving level's truck and
// tank (TestLevel17) stand on, with the parts and animations each vehicle's animation handler plays,
// and the muzzle the vehicle guns' shots leave from (the level's gun names it).

#include "project/talmor/game/independent/vehicle/talmor_tank_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "tools/leveldata/talmor_leveldata_trucks.h"

static const char* const TALMOR_LEVELDATA_VISION_SKIN = "VisionVehicle";
static const char* const TALMOR_LEVELDATA_VISION_SENSOR_MARKERS[Talmor_Sense_Vision_Vehicle::uNUM_SENSORS] = {
    "VisionVehicle_Sensor0", "VisionVehicle_Sensor1", "VisionVehicle_Sensor2"};
// The wheeled vehicles' (the truck's and the armoured car's) four wheels: each a part of the wheels'
// skin, which the roll animation turns, on a marker at a corner of the vehicles' skin (front left,
// front right, rear left, rear right, in the order of the wheel keys); the vehicles' skin has the
// steering animation.
static const u32 TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS] = {
    0x51A7B413u, 0x51A7B414u, 0x51A7B415u, 0x51A7B416u};
static const char* const TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS] = {
    "VisionVehicle_Wheel0", "VisionVehicle_Wheel1", "VisionVehicle_Wheel2", "VisionVehicle_Wheel3"};
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_WHEEL_OFFSETS[Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS] = {
    Kelto_Vector_3(-1.0f, -0.5f, 2.0f), Kelto_Vector_3(1.0f, -0.5f, 2.0f), Kelto_Vector_3(-1.0f, -0.5f, -2.0f),
    Kelto_Vector_3(1.0f, -0.5f, -2.0f)};
// The tank's two tracks: each a part of the tracks' skin on a marker at a side of the vehicles'
// skin, with the road-wheel roll; the turret's, the gun's and the machine gun's animations, which
// the armoured car's turret and two guns play as well.
static const u32 TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[Talmor_Tank_AnimationHandler::uNUM_TRACKS] = {0x51A7B417u,
                                                                                                   0x51A7B418u};
static const char* const TALMOR_LEVELDATA_VISION_TRACK_MARKERS[Talmor_Tank_AnimationHandler::uNUM_TRACKS] = {
    "VisionVehicle_Track0", "VisionVehicle_Track1"};
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_TRACK_OFFSETS[Talmor_Tank_AnimationHandler::uNUM_TRACKS] = {
    Kelto_Vector_3(-1.5f, -0.5f, 0.0f), Kelto_Vector_3(1.5f, -0.5f, 0.0f)};
static const char* const TALMOR_LEVELDATA_VISION_TRACK_SKIN = "VisionVehicleTrack";
static const char* const TALMOR_LEVELDATA_VISION_ROAD_WHEEL_ANIM = "VisionVehicleTrack_Roll";
static const u32 TALMOR_LEVELDATA_VISION_GUN_ANIM_KEYS[4] = {
    Talmor_Tank_AnimationHandler::uTURRET_ANIM, Talmor_Tank_AnimationHandler::uGUN_ELEVATION_ANIM,
    Talmor_Tank_AnimationHandler::uMG_TRAVERSE_ANIM, Talmor_Tank_AnimationHandler::uMG_ELEVATION_ANIM};
static const char* const TALMOR_LEVELDATA_VISION_GUN_ANIMS[4] = {"VisionVehicle_Turret", "VisionVehicle_GunElevation",
                                                                 "VisionVehicle_MGTraverse", "VisionVehicle_MGElevation"};
static const char* const TALMOR_LEVELDATA_VISION_STEERING_ANIM = "VisionVehicle_Steer";
static const char* const TALMOR_LEVELDATA_VISION_WHEEL_SKIN = "VisionVehicleWheel";
static const char* const TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM = "VisionVehicleWheel_Roll";

// The vehicle gun's muzzle: 1 m above the hull's front (a standing actor's middle), facing forward.
static const char* const TALMOR_LEVELDATA_VEHICLE_MUZZLE_MARKER = "VisionVehicle_Muzzle";
static const Kelto_Vector_3 TALMOR_LEVELDATA_VEHICLE_MUZZLE_OFFSET(0.0f, -1.0f, 2.5f);

// The skin as TestLevel91's tank and armoured car have it, under a name of its own, with a turret
// animation of its own: a third bone, the turret, which that animation turns half a turn about the
// model's up axis over its length (to the turret nodes' left, the model's -x, unmirrored; mirrored
// to its +x); the other animations are the vehicles' skin's. On the turret stand the gun's markers: the
// barrel the turret nodes align with their target, the coaxial machine gun the tank's machine-gun
// node aligns, and the muzzle the guns' shots leave from; on the hull, the turret's base, from which
// the nodes measure how far the turret must turn. The names are of the hashes the nodes look the
// markers up by (0xACC75FA6, 0x3AF3ADEB, 0x11147152).
static const char* const TALMOR_LEVELDATA_VISION_TANK_SKIN = "VisionTank";
static const char* const TALMOR_LEVELDATA_VISION_TANK_TURRET_ANIM = "VisionTank_Turret";
static const s32 TALMOR_LEVELDATA_VISION_TURRET_BONE = 2;
static const char* const TALMOR_LEVELDATA_VISION_BARREL_MARKER = "VisionVehicle_Barrel_vhtoyld";
static const char* const TALMOR_LEVELDATA_VISION_COAXIAL_MARKER = "VisionVehicle_MachineGun_ahnxekm";
static const char* const TALMOR_LEVELDATA_VISION_TURRET_BASE_MARKER = "VisionVehicle_TurretBase_aitxshjx";
// Where the vehicles' animations pose the turret's bone in the model (2 m up: the skin's bones
// stand half a unit apart and the animations lift the root half a unit), from which its markers
// are written.
static const Kelto_Vector_3 TALMOR_LEVELDATA_VISION_TURRET_PIVOT(0.0f, -2.0f, 0.0f);

// The skin and the gun animations (the turret's first) of the vehicles' skin, or of its form with
// the turret.
const char* Talmor_LevelData_VisionVehicleSkin(bool bTurret);
const char* Talmor_LevelData_VisionGunAnim(u32 uAnim, bool bTurret);

// A "HCAN" chunk (version 11) as Talmor_LevelData_WriteRootMotionAnimChunk writes one without a
// root track or ranges, but whose last bone turns half a turn about the model's up axis (-y) over the length,
// towards the model's -x: three keys on its track (still, a quarter and a half turn), whose
// spherical blends turn it evenly; the other bones share two still keys.
void Talmor_LevelData_WriteTurnAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName, s32 iBones, f32 fLength);

// The vehicles' skin: its sensor markers 2 m above the model's origin, its muzzle 1 m above its
// front, its wheel and track markers at its corners and sides, all facing its front, and its
// steering and gun animations, and a section box on each bone (TestLevel1's tank's hull and turret
// boxes); the wheels' and the tracks' skins with their roll. With a turret,
// the muzzle stands on the turret's bone with the barrel and the coaxial machine gun, the turret's
// base on the hull under them, and the turret's animation turns that bone; the other animations
// hold only the first two bones, so that none of them holds the turret still.
void Talmor_LevelData_WriteVisionVehicleSkin(Kelto_Chunk_Stream& rxStream, bool bTurret = false);

// The parts' blueprints, in the vehicles' own blueprint type: each wheel the wheels' skin on its
// marker and, with the tracks, each track the tracks' skin on its marker.
s32 Talmor_LevelData_VehiclePartBlueprintCount(bool bTracks);

void Talmor_LevelData_WriteVehiclePartBlueprints(Kelto_Chunk_Stream& rxStream, bool bTracks);

// A wheeled vehicle's steering and roll animations and its four wheels' parts: a skin of its own
// names the wheel markers of the vehicles' skin and carries its steering.
static const s32 TALMOR_LEVELDATA_VEHICLE_WHEEL_PARAMETERS = 2 + (s32)Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS;

void Talmor_LevelData_WriteVehicleWheelParameters(Kelto_Chunk_Stream& rxStream);

// What a truck's (wheels, steering) or a tank's (tracks, turret and guns) blueprint gives its
// animation handler: the skin and the parts and animations it plays.
s32 Talmor_LevelData_VehicleSkinParameterCount(bool bTank);

void Talmor_LevelData_WriteVehicleSkinParameters(Kelto_Chunk_Stream& rxStream, bool bTank);

#endif
