#ifndef TALMOR_LEVELDATA_TRUCKDISMOUNT_H
#define TALMOR_LEVELDATA_TRUCKDISMOUNT_H

// The truck-dismount level ("TestLevel29"): a truck whose blueprint names a skin of its own, which
// carries the markers of two seats (the driver's, 0, and the first trooper seat, 2), their
// dismount markers and the trooper's walk and landing markers. Two german soldiers on the
// animated soldiers' skin start the level in those seats. Their seat, dismount, stand, walk, jump
// and landing animations are generated too. An action trigger sends the truck
// TALMOR_MSGID_DISMOUNT_PASSENGERS for both seats: the driver gets out by the door (a 1.5 s
// dismount), the trooper over the back (stand, a walk of 5 m to the walk marker, jump, land).

#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"
#include "tools/leveldata/talmor_leveldata_trucks.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_DISMOUNT_TRUCK_GUID = 9450;
static const u32 TALMOR_LEVELDATA_DISMOUNT_PASSENGER_GUIDS[2] = {9451, 9452};
static const u32 TALMOR_LEVELDATA_DISMOUNT_SEATS[2] = {0, 2};
static const u32 TALMOR_LEVELDATA_DISMOUNT_ORDER_TRIGGER_GUID = 9453;
static const u32 TALMOR_LEVELDATA_DISMOUNT_TRUCK_BLUEPRINT = 0x51A79D80u;
static const u32 TALMOR_LEVELDATA_DISMOUNT_SEAT_SET = 0x51A79D81u;
static const u32 TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[2] = {0x51A79D82u, 0x51A79D83u};
static const u32 TALMOR_LEVELDATA_DISMOUNT_SOLDIER_BLUEPRINT = 0x51A79D84u;
static const u32 TALMOR_LEVELDATA_DISMOUNT_ORDER_ACTION = 0x51A79D85u;
// Bits 1 + n order seat n out.
static const u32 TALMOR_LEVELDATA_DISMOUNT_ORDER_MASK = (1u << 1) | (1u << 3);
// The level carries no level logic: its order is the block after the first.
static const u16 TALMOR_LEVELDATA_DISMOUNT_ORDER_BLOCK = 1;
static const Kelto_Vector_3 TALMOR_LEVELDATA_DISMOUNT_TRUCK_POSITION(20.0f, 0.0f, 30.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_DISMOUNT_PASSENGER_POSITIONS[2] = {Kelto_Vector_3(24.0f, 0.0f, 30.0f),
                                                                               Kelto_Vector_3(24.0f, 0.0f, 32.0f)};

static const char* const TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN = "DismountTruck";
// The truck's markers, off the model's origin: the seats, the cab door's dismount point, the rear
// seat's dismount point, the end of the trooper's walk 5 m behind its seat and where it lands.
enum Talmor_LevelData_DismountMarker : u32
{
    DISMOUNT_MARKER_SEAT_0,
    DISMOUNT_MARKER_SEAT_2,
    DISMOUNT_MARKER_DOOR,
    DISMOUNT_MARKER_REAR,
    DISMOUNT_MARKER_WALK,
    DISMOUNT_MARKER_LAND,
    DISMOUNT_MARKER_COUNT
};
static const char* const TALMOR_LEVELDATA_DISMOUNT_MARKER_NAMES[DISMOUNT_MARKER_COUNT] = {
    "DismountTruck_Seat0", "DismountTruck_Seat2", "DismountTruck_Door",
    "DismountTruck_Rear",  "DismountTruck_Walk",  "DismountTruck_Land"};
static const Kelto_Vector_3 TALMOR_LEVELDATA_DISMOUNT_MARKER_OFFSETS[DISMOUNT_MARKER_COUNT] = {
    Kelto_Vector_3(0.0f, 0.0f, 0.0f),  Kelto_Vector_3(0.0f, 0.0f, 0.0f),  Kelto_Vector_3(-1.5f, 0.0f, 1.0f),
    Kelto_Vector_3(0.0f, 0.0f, -2.0f), Kelto_Vector_3(0.0f, 0.0f, -5.0f), Kelto_Vector_3(0.0f, 0.0f, -6.0f)};
// The trooper's walk to its walk marker.
static const f32 TALMOR_LEVELDATA_DISMOUNT_WALK_DISTANCE = 5.0f;

// The soldiers' animations in and out of the truck.
enum Talmor_LevelData_DismountAnimation : u32
{
    DISMOUNT_ANIM_SEAT,
    DISMOUNT_ANIM_DOOR,
    DISMOUNT_ANIM_STAND,
    DISMOUNT_ANIM_WALK,
    DISMOUNT_ANIM_JUMP,
    DISMOUNT_ANIM_LAND,
    DISMOUNT_ANIM_COUNT
};
static const char* const TALMOR_LEVELDATA_DISMOUNT_ANIM_NAMES[DISMOUNT_ANIM_COUNT] = {
    "DismountSoldier_Seat", "DismountSoldier_Door", "DismountSoldier_Stand",
    "DismountSoldier_Walk", "DismountSoldier_Jump", "DismountSoldier_Land"};
static const f32 TALMOR_LEVELDATA_DISMOUNT_ANIM_LENGTHS[DISMOUNT_ANIM_COUNT] = {2.0f, 1.5f, 0.5f, 1.0f, 0.5f, 0.5f};

u32 Talmor_LevelData_DismountMarkerHash(u32 uMarker);

u32 Talmor_LevelData_DismountAnimHash(u32 uAnim);

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_TruckDismountMessageBlocks();

// The truck's skin with its markers, and the soldiers' skin with every animation they play.
void Talmor_LevelData_WriteTruckDismountModels(Kelto_Chunk_Stream& rxStream);

// "BLUE" chunks: the truck (its skin, wheels and seat set), its wheels, the seat set and its two seats, all of the
// vehicle type, and the soldiers' kind (the animated soldiers' skin as their body).
void Talmor_LevelData_WriteTruckDismountBlueprints(Kelto_Chunk_Stream& rxStream);

// The truck, active, with the level's soldiers as its initial passengers.
class Talmor_LevelData_DismountTruck : public Talmor_ServerVehicle_Truck
{
public:
    explicit Talmor_LevelData_DismountTruck(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TRUCK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TRUCK, uGuid, false),
          Talmor_ServerVehicle_Truck(TALMOR_ENTITYCLASS_TRUCK, uGuid, false)
    {
        SetBlueprintTypeHash(Talmor_ServerEntity_Vehicle::uBLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_DISMOUNT_TRUCK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetDestructible(true);
        SetPosition(TALMOR_LEVELDATA_DISMOUNT_TRUCK_POSITION);
        for (u32 u = 0; u < 2; ++u)
            SetInitialPassengerGuid(TALMOR_LEVELDATA_DISMOUNT_SEATS[u], TALMOR_LEVELDATA_DISMOUNT_PASSENGER_GUIDS[u]);
    }
};

// The passengers come first, so that the truck finds them when the level activates it.
void Talmor_LevelData_WriteTruckDismountLevel(Kelto_Chunk_Stream& rxStream);

#endif
