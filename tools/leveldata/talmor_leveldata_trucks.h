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
// The highest block number of the level with logic and physical objects.
static const u16 TALMOR_LEVELDATA_LAST_BLOCK = TALMOR_LEVELDATA_DISMOUNT_BLOCK;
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
void Talmor_LevelData_WriteMarkedSkin(Kelto_Chunk_Stream& rxStream, const char* szSkin,
                                      const std::vector<std::pair<const char*, Kelto_Vector_3>>& axMarkers,
                                      s32 iBones = 2, const std::vector<s32>& aiMarkerBones = {});

// The truck's skin with its markers and steering, and the wheels' skin with its roll.
void Talmor_LevelData_WriteTruckModels(Kelto_Chunk_Stream& rxStream);

// The truck's blueprints in the vehicle blueprint type of the "BLUE" chunk.
void Talmor_LevelData_WriteTruckBlueprints(Kelto_Chunk_Stream& rxStream);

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
void Talmor_LevelData_PlaceActive(Kelto_Entity_Server& rxEntity);
template <class TEntity> void Talmor_LevelData_WriteEntity(Kelto_Chunk_Stream& rxStream, TEntity* pxEntity);
void Talmor_LevelData_WriteTriggerParts(Kelto_Chunk_Stream& rxStream, s32 iTriggedBlock, s32 iTriggerVersion);
void Talmor_LevelData_WriteEntityBody(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                      const std::vector<u8>& aucBody, bool bClientHalf);

// The passengers come first, so that the truck finds them when the level activates it.
void Talmor_LevelData_WriteTruck(Kelto_Chunk_Stream& rxStream);

#endif
