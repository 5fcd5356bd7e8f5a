// Vehicles and tanks fed arbitrary input. The first byte chooses:
// 0: the rest is a vehicle's save block (any version), read into a vehicle, then a few frames;
// 1: the rest is a tank's save block (any version), read into a tank, its weapons made, then a few frames;
// 2: the rest is a client tank's create data (153), then its set-up, a frame and its destruction;
// 3: the rest is a remote message to a server tank with a seated passenger and a commander: the second byte
//    picks the message (dismount order, commander emerge and unemerge, item use, a brain order, a move);
// 4: the rest is a client update (152) of every vehicle layout, read by the record, then by a client tank,
//    then the rest as a remote message to the client tank (emerge, unemerge, destruction, item messages).
// Everything is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
// Start-up and the calls to Frames share this one clock, and nothing in the entry point winds it
// back between inputs.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uTYPE = Talmor_ServerEntity_Vehicle::uBLUEPRINT_TYPE;
// A tank with guns, a commander's animations and fuel caps; its seat set and a seat.
const u32 uTANK = 0xF0000021u, uSEAT_SET = 0xF0000022u, uSEAT = 0xF0000023u;
const u32 uMAIN_GUN = 0xF0000024u, uAMMO = 0xF0000025u;
// The server and the client tank take the same GUID. That works because no input makes both and
// all entities are destroyed before the next input.
const u32 uTANK_GUID = 20021, uPASSENGER = 20022, uCOMMANDER = 20023;

// Every marker is there, so that seats and hatches fill.
class World : public Talmor_Vehicle_World
{
public:
    // A marker hash of 0 counts as missing. The position is not written, so the caller keeps
    // whatever it held.
    bool FindMarker(Talmor_ServerEntity_PhysicalObject&, u32 uMarker, Kelto_Vector_3*) override { return uMarker != 0; }
};
World g_xWorld;

// The blueprints refer to each other by hash: tank to seat set to seat, and tank to main gun to
// ammo. A hash changed in one place must change in the other.
void AddBlueprints()
{
    std::vector<Param> axTank = {Param::BoolKey(Talmor_ServerEntity_Vehicle::uDESTRUCTIBLE, true),
                                 Param::HashKey(Talmor_ServerEntity_Vehicle::uSEAT_SET, uSEAT_SET),
                                 Param::HashKey(Talmor_ServerVehicle_Tank::uMAIN_GUN, uMAIN_GUN),
                                 Param::HashKey(Talmor_ServerVehicle_Tank::uHATCH_MARKER, 0x51),
                                 Param::HashKey(Talmor_ServerVehicle_Tank::uCOMMANDER_ANIM_0, 0x52),
                                 Param::HashKey(Talmor_ServerVehicle_Tank::uALLEGIANCE_KEY, Kelto_GetHashID("german")),
                                 Param::BoolKey(Talmor_ClientVehicle_Tank::uHAS_FUEL_CAPS, true)};
    // Each part key gets the seat's hash, so it names a blueprint that exists.
    for (u32 u = 0; u < Talmor_ClientVehicle_Tank::uNUM_PARTS; ++u)
        axTank.push_back(Param::HashKey(Talmor_ClientVehicle_Tank::s_auPartKeys[u], uSEAT));
    AddBlueprint(uTYPE, uTANK, axTank);
    // The set's one seat sits at uSEAT_BASE + 1; the key uSEAT_BASE itself stays unset.
    AddBlueprint(uTYPE, uSEAT_SET, {Param::HashKey(Talmor_ServerEntity_Vehicle::uSEAT_BASE + 1, uSEAT)});
    AddBlueprint(uTYPE, uSEAT,
                 {Param::HashKey(Talmor_ServerEntity_Vehicle::uSEAT_MARKER, 0x61),
                  Param::HashKey(Talmor_ServerEntity_Vehicle::uSEAT_IDLE_ANIM, 0x62),
                  Param::HashKey(Talmor_ServerEntity_Vehicle::uSEAT_DISMOUNT_MARKER, 0x63),
                  Param::HashKey(Talmor_ServerEntity_Vehicle::uSEAT_DISMOUNT_ANIM, 0x64)});
    AddBlueprint(0x9372777Fu, uMAIN_GUN, {Param::HashKey(0xA2AC3708u, uAMMO)});
    AddBlueprint(0x2D6282F8u, uAMMO, {Param::FloatKey(0x28B065EFu, 20.0f)});
}

void Shutdown()
{
    Talmor_Vehicle_World::Set(nullptr);
    Kelto_Blueprint_System::Shutdown();
}

// Stops short of PostLoadInitialise, which is left to the caller, because mode 1 has to read its
// save block between the two steps.
Talmor_ServerVehicle_Tank* MakeTank()
{
    Talmor_ServerVehicle_Tank* pxTank =
        dynamic_cast<Talmor_ServerVehicle_Tank*>(Talmor_ServerVehicle_Tank::Create(uTANK_GUID));
    // The cast gives null both when Create returned nothing and when it returned another class.
    if (!pxTank)
        return nullptr;
    // Type and hash together name the blueprint, so both are set before it is applied.
    pxTank->SetBlueprintTypeHash(uTYPE);
    pxTank->SetBlueprintHash(uTANK);
    pxTank->ApplyOwnBlueprint();
    return pxTank;
}

// Returns null when no tank came of the data. Callers do not delete the result: it goes with
// DestroyAllEntities.
Talmor_ClientVehicle_Tank* ClientTank(const uint8_t* pucData, size_t uSize)
{
    Kelto_Entity_Client* px = kelto_fuzz::CreateClient(TALMOR_ENTITYCLASS_TANK, uTANK_GUID, pucData, uSize,
                                                       &Talmor_ClientVehicle_Tank::Create);
    Talmor_ClientVehicle_Tank* pxTank = dynamic_cast<Talmor_ClientVehicle_Tank*>(px);
    if (pxTank)
        pxTank->PostCreateInitialise();
    return pxTank;
}

// Derives the seeds from one tank, either written whole or edited byte by byte, then cleans up as
// the entry point does after an input.
void WriteSeeds()
{
    Talmor_ServerVehicle_Tank* pxTank = MakeTank();
    if (!pxTank)
        return;
    pxTank->PostLoadInitialise();
    pxTank->SetCommanderGuid(uCOMMANDER);
    std::vector<u8> aucTank = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTank->WriteToChunkStream(s); });
    // The qualified name bypasses the tank's override, so the same object yields just the
    // vehicle's part of the block.
    std::vector<u8> aucVehicle =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTank->Talmor_ServerEntity_Vehicle::WriteToChunkStream(s); });
    kelto_fuzz::WriteModeSeed("vehicle_block_v6", 0, aucVehicle);
    // Makes an old block out of the new one: the last 9 bytes go and the version in the first byte
    // becomes 3. A block of 60 bytes would leave 51. The subtraction needs a block of at least 9
    // bytes.
    std::vector<u8> aucOld(aucVehicle.begin(), aucVehicle.end() - 9);
    aucOld[0] = 3;
    kelto_fuzz::WriteModeSeed("vehicle_block_v3", 0, aucOld);
    kelto_fuzz::WriteModeSeed("tank_block_v5", 1, aucTank);
    std::vector<u8> aucLong = aucTank;
    // One extra byte goes in ahead of the last two, so an ending of a, b becomes 1, a, b.
    aucLong.insert(aucLong.end() - 2, 1);
    kelto_fuzz::WriteModeSeed("tank_block_v5_long", 1, aucLong);
    std::vector<u8> aucV4 = aucTank;
    // Only the version number changes; the body keeps the length and layout that version 5 wrote.
    aucV4[0] = 4;
    kelto_fuzz::WriteModeSeed("tank_block_v4", 1, aucV4);
    kelto_fuzz::WriteModeSeed("tank_create", 2,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTank->WriteClientCreateData(s); }));
    // In these three the first byte is the index into RemoteToServerTank's message table and the
    // rest is payload: four bytes, one byte, then none.
    kelto_fuzz::WriteModeSeed("dismount_all", 3, {0, 1, 0, 0, 0});
    kelto_fuzz::WriteModeSeed("dismount_short", 3, {0, 6});
    kelto_fuzz::WriteModeSeed("commander_emerge", 3, {1});
    Talmor_Msg_Tank_ClientUpdate xRecord;
    xRecord.Fill(*pxTank, 0.5f, true, Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(1, 0, 0), true);
    // Serialise gets a bare pointer, so the buffer must already hold uSIZE bytes.
    std::vector<u8> aucRecord(Talmor_Msg_Tank_ClientUpdate::uSIZE);
    xRecord.Serialise(aucRecord.data());
    kelto_fuzz::WriteModeSeed("tank_update", 4, aucRecord);
    Kelto_Entity_System::DestroyAllEntities();
    Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
}

void RemoteToServerTank(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    static const u16 s_ausIDs[] = {TALMOR_MSGID_DISMOUNT_PASSENGERS, TALMOR_MSGID_COMMANDER_EMERGE,
                                   TALMOR_MSGID_COMMANDER_UNEMERGE, TALMOR_MSGID_ITEM_BEGIN_USING,
                                   TALMOR_MSGID_STOP_VEHICLE,        KELTO_MSG_MOVE_START};
    // The remainder keeps the index inside the table: with six entries, byte 8 picks entry 2, the
    // commander's unemerge.
    const u16 usID = s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    Talmor_ServerVehicle_Tank* pxTank = MakeTank();
    if (!pxTank)
        return;
    pxTank->PostLoadInitialise();
    // Both actors exist before the tank is given their GUIDs.
    Talmor_ServerEntity_Actor::Create(uPASSENGER);
    Talmor_ServerEntity_Actor::Create(uCOMMANDER);
    pxTank->CreateAndAddPassenger(uPASSENGER, uSEAT, 1);
    pxTank->SetCommanderGuid(uCOMMANDER);
    // The payload is whatever is left, possibly nothing, so its length need not suit the message.
    kelto_fuzz::Hand(*pxTank, usID, pucData + 1, uSize - 1, 1001);
    kelto_fuzz::Frames(g_xClock, pxTank, 2);
}

void RecordsToClientTank(const uint8_t* pucData, size_t uSize)
{
    const u8* puc = pucData;
    const u32 u = static_cast<u32>(uSize);
    Talmor_Msg_Vehicle_ClientUpdate xVehicle;
    Talmor_Msg_PassengerCar_ClientUpdate xCar;
    Talmor_Msg_Truck_ClientUpdate xTruck;
    Talmor_Msg_ArmouredCar_ClientUpdate xArmoured;
    Talmor_Msg_Tank_ClientUpdate xTank;
    // The chain stops at the first layout that fails to read, and the timer is asked for only if
    // all four succeed. The index runs from -1 (byte 0) to 254 (byte 255).
    if (xVehicle.Read(puc, u) && xCar.Read(puc, u) && xTruck.Read(puc, u) && xArmoured.Read(puc, u))
        xArmoured.GetVisionTimer(static_cast<s32>(puc[0]) - 1);
    // Tried whatever became of the other layouts. The index written lies between -1 and 2: byte 6
    // gives 6 % 4 - 1 = 1.
    if (xTank.Read(puc, u))
        xTank.SetVisionTimer(xTank.GetVisionTimer(0), static_cast<s32>(puc[0] % 4) - 1);
    // An array cannot have zero elements, so one unused byte provides a valid pointer for the
    // empty create data.
    const u8 aucEmpty[1] = {0};
    Talmor_ClientVehicle_Tank* pxClient = ClientTank(aucEmpty, 0);
    if (!pxClient)
        return;
    // Handed over even if the record's own read failed, so the client also meets updates of the
    // wrong length.
    kelto_fuzz::Hand(*pxClient, KELTO_MSG_CLIENTUPDATE, pucData, uSize, uTANK_GUID);
    pxClient->Update();
    static const u16 s_ausIDs[] = {TALMOR_MSGID_COMMANDER_EMERGE, TALMOR_MSGID_COMMANDER_UNEMERGE,
                                   TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE, TALMOR_MSGID_PLAY_START_ANIM,
                                   TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP, TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE};
    // Without this check an empty input would read past its end and uSize - 1 would wrap to a huge
    // length. The first byte serves twice, as the start of the update and as the message choice.
    if (uSize > 0)
        kelto_fuzz::Hand(*pxClient, s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))], pucData + 1,
                         uSize - 1, uTANK_GUID);
    pxClient->Update();
    pxClient->GetVisionTimer(1001);
}
} // namespace

// Runs once, before the first input. The blueprints and the world stay in place for the whole run;
// the entities are made anew for each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartBlueprintServer(g_xClock, g_xPlatform, &AddBlueprints);
    Talmor_Vehicle_World::Set(&g_xWorld);
    // Registered after g_xWorld was constructed, so at exit it runs before that object's
    // destructor and the world is unhooked while still alive.
    std::atexit(&Shutdown);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Taken before anything is made, so the check at the end counts only what this input left
    // behind.
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // Any byte gives a mode: 7 selects mode 2 and 255 selects mode 0.
    switch (pucData[0] % 5)
    {
    case 0:
    {
        // Unlike the tank, this vehicle is given no blueprint, so its state comes from the
        // constructor and the block.
        Talmor_ServerEntity_Vehicle* px =
            new Talmor_ServerEntity_Vehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 20020, true);
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        px->PostLoadInitialise();
        kelto_fuzz::Frames(g_xClock, px, 3);
        break;
    }
    case 1:
    {
        Talmor_ServerVehicle_Tank* px = MakeTank();
        if (!px)
            break;
        // The blueprint has been applied by now, so the block is read over its values.
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        px->PostLoadInitialise();
        kelto_fuzz::Frames(g_xClock, px, 3);
        break;
    }
    case 2:
        if (Talmor_ClientVehicle_Tank* px = ClientTank(pucRest, uRest))
        {
            px->Update();
            // The create data is used again as the message's payload.
            kelto_fuzz::Hand(*px, TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, pucRest, uRest, uTANK_GUID);
            px->Update();
        }
        break;
    case 3:
        RemoteToServerTank(pucRest, uRest);
        break;
    default:
        RecordsToClientTank(pucRest, uRest);
        break;
    }
    // Entities go first, since the weapons among them use the effect sets freed next.
    Kelto_Entity_System::DestroyAllEntities();
    // The guns' effect sets are shared by every weapon of a hash: freed with the input that made them.
    Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
    // The trap turns a lost message into a crash the fuzzer reports. Modes that gave up early come
    // through here too.
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
