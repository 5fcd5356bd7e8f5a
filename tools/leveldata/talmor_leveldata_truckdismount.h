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

inline u32 Talmor_LevelData_DismountMarkerHash(u32 uMarker)
{
    return Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_MARKER_NAMES[uMarker]);
}

inline u32 Talmor_LevelData_DismountAnimHash(u32 uAnim) { return Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_ANIM_NAMES[uAnim]); }

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_TruckDismountMessageBlocks()
{
    return {{(u16)TALMOR_MSGID_DISMOUNT_PASSENGERS, TALMOR_LEVELDATA_DISMOUNT_TRUCK_GUID, 4,
             {TALMOR_LEVELDATA_DISMOUNT_ORDER_MASK}}};
}

// The truck's skin with its markers, and the soldiers' skin with every animation they play.
inline void Talmor_LevelData_WriteTruckDismountModels(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    rxStream << (s32)(DISMOUNT_MARKER_COUNT + Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN);
    auto Marker = [&rxStream](const Kelto_Vector_3& rxAt, const char* szName) {
        rxStream << rxAt.x << rxAt.y << rxAt.z;
        for (int i = 0; i < 9; ++i)
            rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
        rxStream << -1;
        Talmor_LevelData_WriteString(rxStream, szName);
    };
    for (u32 u = 0; u < DISMOUNT_MARKER_COUNT; ++u)
        Marker(TALMOR_LEVELDATA_DISMOUNT_MARKER_OFFSETS[u], TALMOR_LEVELDATA_DISMOUNT_MARKER_NAMES[u]);
    // The vehicles' skin's wheel markers, where the truck's wheels turn and steer.
    for (u32 u = 0; u < Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS; ++u)
        Marker(TALMOR_LEVELDATA_VISION_WHEEL_OFFSETS[u], TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u]);
    rxStream.EndChunk();
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_STEERING_ANIM, 2, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VISION_WHEEL_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM, 1, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    for (u32 u = 0; u < DISMOUNT_ANIM_COUNT; ++u)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_DISMOUNT_ANIM_NAMES[u],
                                                  TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                                  TALMOR_LEVELDATA_DISMOUNT_ANIM_LENGTHS[u], false, 0.0f);
}

// "BLUE" chunks: the truck (its skin, wheels and seat set), its wheels, the seat set and its two seats, all of the
// vehicle type, and the soldiers' kind (the animated soldiers' skin as their body).
inline void Talmor_LevelData_WriteTruckDismountBlueprints(Kelto_Chunk_Stream& rxStream)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Head = [&rxStream](u32 uBlueprint, s32 iValues) {
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << iValues;
    };
    auto Marker = Talmor_LevelData_DismountMarkerHash;
    auto Anim = Talmor_LevelData_DismountAnimHash;
    using Vehicle = Talmor_ServerEntity_Vehicle;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2 << Vehicle::uBLUEPRINT_TYPE << (s32)(4 + Talmor_LevelData_VehiclePartBlueprintCount(false));
    Talmor_LevelData_WriteVehiclePartBlueprints(rxStream, false);
    Head(TALMOR_LEVELDATA_DISMOUNT_TRUCK_BLUEPRINT, 4 + TALMOR_LEVELDATA_VEHICLE_WHEEL_PARAMETERS);
    Talmor_LevelData_WriteVehicleWheelParameters(rxStream);
    Hash(Vehicle::uCOLLISION_DESCRIPTOR, TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY);
    rxStream << Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << 1000.0f;
    Hash(Vehicle::uSEAT_SET, TALMOR_LEVELDATA_DISMOUNT_SEAT_SET);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN));
    Head(TALMOR_LEVELDATA_DISMOUNT_SEAT_SET, 2);
    for (u32 u = 0; u < 2; ++u)
        Hash(Vehicle::uSEAT_BASE + TALMOR_LEVELDATA_DISMOUNT_SEATS[u], TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[u]);
    // The driver's seat: out by the door, alerted or not.
    Head(TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[0], 5);
    Hash(Vehicle::uSEAT_MARKER, Marker(DISMOUNT_MARKER_SEAT_0));
    Hash(Vehicle::uSEAT_IDLE_ANIM, Anim(DISMOUNT_ANIM_SEAT));
    Hash(Vehicle::uSEAT_DISMOUNT_MARKER, Marker(DISMOUNT_MARKER_DOOR));
    Hash(Vehicle::uSEAT_DISMOUNT_ANIM, Anim(DISMOUNT_ANIM_DOOR));
    Hash(Vehicle::uSEAT_DISMOUNT_ALERTED_ANIM, Anim(DISMOUNT_ANIM_DOOR));
    // The trooper's seat: over the back, whichever of the jumps and landings the truck draws.
    Head(TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[1], 3 + 2 + 2 + 7 + 2);
    Hash(Vehicle::uSEAT_MARKER, Marker(DISMOUNT_MARKER_SEAT_2));
    Hash(Vehicle::uSEAT_IDLE_ANIM, Anim(DISMOUNT_ANIM_SEAT));
    Hash(Vehicle::uSEAT_DISMOUNT_MARKER, Marker(DISMOUNT_MARKER_REAR));
    Hash(Vehicle::uSEAT_REAR_ANIM_0, Anim(DISMOUNT_ANIM_STAND));
    Hash(Vehicle::uSEAT_REAR_ANIM_1, Anim(DISMOUNT_ANIM_WALK));
    for (u32 u = 0; u < 2; ++u)
        Hash(Vehicle::uSEAT_REAR_ANIM_2_BASE + u, Anim(DISMOUNT_ANIM_JUMP));
    for (u32 u = 0; u < 7; ++u)
        Hash(Vehicle::uSEAT_TROOPER_ANIM_BASE + u, Anim(DISMOUNT_ANIM_LAND));
    Hash(Vehicle::uSEAT_REAR_ANIM_4, Marker(DISMOUNT_MARKER_LAND));
    Hash(Vehicle::uSEAT_REAR_ANIM_5, Marker(DISMOUNT_MARKER_WALK));
    rxStream << (u32)0;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    // The soldiers carry the default loadout (the rifle), by whose states they are animated.
    Head(TALMOR_LEVELDATA_DISMOUNT_SOLDIER_BLUEPRINT, 2);
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
    Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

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
inline void Talmor_LevelData_WriteTruckDismountLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTruckDismountModels(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteTruckDismountBlueprints(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    for (u32 u = 0; u < 2; ++u)
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_DISMOUNT_PASSENGER_GUIDS[u],
                                    TALMOR_LEVELDATA_DISMOUNT_PASSENGER_POSITIONS[u],
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false,
                                    TALMOR_LEVELDATA_DISMOUNT_SOLDIER_BLUEPRINT);
    Talmor_LevelData_DismountTruck* pxTruck = new Talmor_LevelData_DismountTruck(TALMOR_LEVELDATA_DISMOUNT_TRUCK_GUID);
    Talmor_LevelData_PlaceActive(*pxTruck);
    Talmor_LevelData_WriteEntity(rxStream, pxTruck);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DISMOUNT_ORDER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DISMOUNT_ORDER_BLOCK, TALMOR_LEVELDATA_DISMOUNT_ORDER_ACTION);
}

#endif
