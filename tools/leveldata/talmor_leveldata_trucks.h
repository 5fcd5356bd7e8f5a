#ifndef TALMOR_LEVELDATA_TRUCKS_H
#define TALMOR_LEVELDATA_TRUCKS_H

// The truck of the test level: an active truck of 1000 health whose blueprint names a seat set
// with the driver's seat (0) and the first trooper seat (2), each with its seat marker, two
// german AI actors beside it that the level names as its initial passengers of those seats, and
// an action trigger whose block (81, after every other block of the level) orders the passenger
// of seat 0 out (mask 0x2). The trigger stays active, so the order may be given again.
// The truck stands on a skin of its own whose markers carry the four wheels (not the seats); each
// wheel is a part of the wheel's skin, which the wheel-roll animation turns, and the truck's skin
// has the steering animation. The passengers are of the level's soldiers' kind.

#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_squads.h"

static const u32 TALMOR_LEVELDATA_TRUCK_GUID = 7500;
static const u32 TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[2] = {7501, 7502};
static const u32 TALMOR_LEVELDATA_TRUCK_PASSENGER_SEATS[2] = {0, 2};
static const u32 TALMOR_LEVELDATA_DISMOUNT_TRIGGER_GUID = 7503;
static const u32 TALMOR_LEVELDATA_DISMOUNT_ACTION = 0x51A77503u;
static const u16 TALMOR_LEVELDATA_DISMOUNT_BLOCK = 81;
// The seat mask of the order: bit 1 + n orders seat n out.
static const u32 TALMOR_LEVELDATA_DISMOUNT_MASK = 0x2;
static const u32 TALMOR_LEVELDATA_TRUCK_BLUEPRINT = 0x51A77500u;
static const u32 TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT = 0x51A77501u;
static const u32 TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[2] = {0x51A77502u, 0x51A77504u};
// The seats' markers, which the truck's skin does not carry: no seat records its passenger, and
// each passenger's client twin reports that it found no marker to link to.
static const u32 TALMOR_LEVELDATA_TRUCK_SEAT_MARKERS[2] = {0x51A77510u, 0x51A77512u};
static const u32 TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[4] = {0x51A77505u, 0x51A77506u, 0x51A77507u, 0x51A77508u};
static const Kelto_Vector_3 TALMOR_LEVELDATA_TRUCK_POSITION(-40.0f, 0.0f, 40.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TRUCK_PASSENGER_POSITIONS[2] = {Kelto_Vector_3(-36.0f, 0.0f, 40.0f),
                                                                             Kelto_Vector_3(-36.0f, 0.0f, 42.0f)};
// The truck's and the tank's collision proxy (a blueprint of the level's collision proxies): the vehicles'
// built-in box.
static const u32 TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY = 0x51A77520u;
// The truck's blueprint, its seat set, its two seats and its four wheels, all of the vehicle
// blueprint type.
static const s32 TALMOR_LEVELDATA_TRUCK_NUM_BLUEPRINTS = 8;

// The truck's skin and its markers: the wheels at its corners (front left, front right, rear left,
// rear right, in the order of the wheel keys).
static const char* const TALMOR_LEVELDATA_TRUCK_SKIN = "TestTruck";
static const char* const TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_NAMES[4] = {"TestTruck_Wheel0", "TestTruck_Wheel1",
                                                                        "TestTruck_Wheel2", "TestTruck_Wheel3"};
static const Kelto_Vector_3 TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_OFFSETS[4] = {
    Kelto_Vector_3(-1.0f, -0.5f, 2.0f), Kelto_Vector_3(1.0f, -0.5f, 2.0f), Kelto_Vector_3(-1.0f, -0.5f, -2.0f),
    Kelto_Vector_3(1.0f, -0.5f, -2.0f)};
static const char* const TALMOR_LEVELDATA_TRUCK_STEERING_ANIM = "TestTruck_Steer";
static const char* const TALMOR_LEVELDATA_TRUCK_WHEEL_SKIN = "TestTruckWheel";
static const char* const TALMOR_LEVELDATA_TRUCK_WHEEL_ROLL_ANIM = "TestTruckWheel_Roll";

// A skin (two bones unless told) whose marker points ("HMPT") stand off the model's origin, facing
// its front; a marker given a bone stands off that bone and moves with it.
inline void Talmor_LevelData_WriteMarkedSkin(Kelto_Chunk_Stream& rxStream, const char* szSkin,
                                             const std::vector<std::pair<const char*, Kelto_Vector_3>>& axMarkers,
                                             s32 iBones = 2, const std::vector<s32>& aiMarkerBones = {})
{
    Talmor_LevelData_WriteSkinChunk(rxStream, szSkin, 14, iBones);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    rxStream << (s32)axMarkers.size();
    Talmor_LevelData_WriteString(rxStream, szSkin);
    for (size_t u = 0; u < axMarkers.size(); ++u)
    {
        const Kelto_Vector_3& rxOffset = axMarkers[u].second;
        rxStream << rxOffset.x << rxOffset.y << rxOffset.z;
        for (int i = 0; i < 9; ++i)
            rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
        rxStream << (u < aiMarkerBones.size() ? aiMarkerBones[u] : -1);
        Talmor_LevelData_WriteString(rxStream, axMarkers[u].first);
    }
    rxStream.EndChunk();
}

// The truck's skin with its markers and steering, and the wheels' skin with its roll.
inline void Talmor_LevelData_WriteTruckModels(Kelto_Chunk_Stream& rxStream)
{
    std::vector<std::pair<const char*, Kelto_Vector_3>> axMarkers;
    for (u32 u = 0; u < 4; ++u)
        axMarkers.push_back({TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_NAMES[u], TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_OFFSETS[u]});
    Talmor_LevelData_WriteMarkedSkin(rxStream, TALMOR_LEVELDATA_TRUCK_SKIN, axMarkers);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TRUCK_STEERING_ANIM, 2, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_TRUCK_WHEEL_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TRUCK_WHEEL_ROLL_ANIM, 1, 1.0f, false, 0.0f);
}

// The truck's blueprints in the vehicle blueprint type of the "BLUE" chunk.
inline void Talmor_LevelData_WriteTruckBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const f32 fHealth = 1000.0f;
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    using Wheels = Talmor_WheeledVehicle_AnimationHandler;
    rxStream << TALMOR_LEVELDATA_TRUCK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_TRUCK_BLUEPRINT << (u32)0
             << (s32)(4 + 3 + Wheels::uNUM_WHEELS);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_SKIN));
    Hash(Wheels::uSTEERING_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_STEERING_ANIM));
    Hash(Wheels::uWHEEL_ROLL_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_WHEEL_ROLL_ANIM));
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
        Hash(Wheels::s_auWheelKeys[u], TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[u]);
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uDESTRUCTIBLE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    rxStream << Talmor_ServerEntity_Vehicle::uSEAT_SET << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT;
    rxStream << TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT << (u32)0
             << (s32)2;
    for (u32 u = 0; u < 2; ++u)
        rxStream << Talmor_ServerEntity_Vehicle::uSEAT_BASE + TALMOR_LEVELDATA_TRUCK_PASSENGER_SEATS[u] << (s32)0
                 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[u];
    for (u32 u = 0; u < 2; ++u)
    {
        rxStream << TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[u] << (u32)10 << TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[u]
                 << (u32)0 << (s32)1;
        Hash(Talmor_ServerEntity_Vehicle::uSEAT_MARKER, TALMOR_LEVELDATA_TRUCK_SEAT_MARKERS[u]);
    }
    // Each wheel: the wheels' skin on its marker.
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
    {
        rxStream << TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[u] << (u32)10 << TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[u]
                 << (u32)0 << (s32)2;
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_WHEEL_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_NAMES[u]));
    }
}

// The truck, active, with the health its blueprint gives and its two initial passengers.
class Talmor_LevelData_Truck : public Talmor_ServerVehicle_Truck
{
public:
    explicit Talmor_LevelData_Truck(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TRUCK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TRUCK, uGuid, false),
          Talmor_ServerVehicle_Truck(TALMOR_ENTITYCLASS_TRUCK, uGuid, false)
    {
        SetBlueprintTypeHash(Talmor_ServerEntity_Vehicle::uBLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_TRUCK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetDestructible(true);
        SetPosition(TALMOR_LEVELDATA_TRUCK_POSITION);
        for (u32 u = 0; u < 2; ++u)
            SetInitialPassengerGuid(TALMOR_LEVELDATA_TRUCK_PASSENGER_SEATS[u], TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[u]);
    }
};

// The level writer's helpers.
inline void Talmor_LevelData_PlaceActive(Kelto_Entity_Server& rxEntity);
template <class TEntity> void Talmor_LevelData_WriteEntity(Kelto_Chunk_Stream& rxStream, TEntity* pxEntity);
inline void Talmor_LevelData_WriteTriggerParts(Kelto_Chunk_Stream& rxStream, s32 iTriggedBlock, s32 iTriggerVersion);
inline void Talmor_LevelData_WriteEntityBody(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                             const std::vector<u8>& aucBody, bool bClientHalf);

// The passengers come first, so that the truck finds them when the level activates it.
inline void Talmor_LevelData_WriteTruck(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTruckModels(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    for (u32 u = 0; u < 2; ++u)
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[u],
                                    TALMOR_LEVELDATA_TRUCK_PASSENGER_POSITIONS[u],
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false,
                                    TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT);
    Talmor_LevelData_Truck* pxTruck = new Talmor_LevelData_Truck(TALMOR_LEVELDATA_TRUCK_GUID);
    Talmor_LevelData_PlaceActive(*pxTruck);
    Talmor_LevelData_WriteEntity(rxStream, pxTruck);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Kelto_Chunk_Memory_Stream xTrigger(64, true);
    xTrigger << 0u;
    Talmor_LevelData_WriteTriggerParts(xTrigger, TALMOR_LEVELDATA_DISMOUNT_BLOCK, 6);
    xTrigger << TALMOR_LEVELDATA_DISMOUNT_ACTION << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_DISMOUNT_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     std::vector<u8>(xTrigger.GetBuffer(), xTrigger.GetBuffer() + xTrigger.GetPosition()),
                                     false);
}

#endif
