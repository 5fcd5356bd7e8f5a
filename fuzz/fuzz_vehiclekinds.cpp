// Trucks, passenger cars and armoured cars fed arbitrary input. The first byte chooses:
// 0: the rest is a truck's save block, read into a truck, then a few frames of its update;
// 1: the rest is a passenger car's save block, read, then a few frames;
// 2: the rest is an armoured car's save block, read, loaded (weapons), then a few frames;
// 3: the rest is a client truck's create data (153), then its update, the rest as a truck record
//    and as a door message, and another update;
// 4: the same for a client passenger car;
// 5: the same for a client armoured car with the rest also as the four item messages, then its
//    destruction.
// Everything is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// The three server vehicles and all blueprints in this file use this one type, so that a hash
// alone tells the blueprints apart.
const u32 uTYPE = Talmor_ServerEntity_Vehicle::uBLUEPRINT_TYPE;
const u32 uVEHICLE = 0xF0000031u, uSEATS = 0xF0000032u, uSEAT = 0xF0000033u, uPART = 0xF0000034u;
// Every vehicle made here has this GUID, client or server, so one must be destroyed before the
// next is created.
const u32 uGUID = 20031;

// One blueprint for the three kinds: seats, doors, fuel caps, part groups and parts.
void AddBlueprints()
{
    // The seats are named by hash only, which is why this blueprint can be added before the ones
    // it refers to.
    std::vector<Param> ax = {Param::HashKey(0x8C67E927, uSEATS), Param::HashKey(0x3E15B30E, 0x11),
                             Param::HashKey(0x8B12535E, 0x12),  Param::BoolKey(0x54C07E4B, true),
                             Param::BoolKey(0x1F93A184, true),  Param::BoolKey(0x5FCC1211, true),
                             Param::HashKey(0xB9FB1D3F, 0x13),  Param::HashKey(0x19AEAF55, 0x14)};
    // The keys come from the vehicle class itself, so the blueprint follows when its number of
    // attachments changes. All attachments of both kinds share the single part blueprint.
    for (u32 u = 0; u < Talmor_ClientVehicle_Truck::uNUM_ATTACHMENTS; ++u)
        ax.push_back(Param::HashKey(Talmor_ClientVehicle_Truck::GetDefaultAttachmentKey(u), uPART));
    for (u32 u = 0; u < Talmor_ClientVehicle_ArmouredCar::uNUM_ATTACHMENTS; ++u)
        ax.push_back(Param::HashKey(Talmor_ClientVehicle_ArmouredCar::GetDefaultAttachmentKey(u), uPART));
    AddBlueprint(uTYPE, uVEHICLE, ax);
    std::vector<Param> axSeats;
    // The eight seat keys are consecutive numbers, from 0x992C9C1B for u = 0 to 0x992C9C22 for u =
    // 7, and all lead to the same seat.
    for (u32 u = 0; u < 8; ++u)
        axSeats.push_back(Param::HashKey(0x992C9C1B + u, uSEAT));
    AddBlueprint(uTYPE, uSEATS, axSeats);
    AddBlueprint(uTYPE, uSEAT, {Param::HashKey(0x25071620, 0x15), Param::HashKey(0x611596E7, 0x16)});
    // An empty blueprint is enough: the attachments find an entry under uPART, but no parameters
    // in it.
    AddBlueprint(uTYPE, uPART, {});
}

void Shutdown() { Kelto_Blueprint_System::Shutdown(); }

// Names the blueprint but does not apply it, so that ServerBlock can read a record in between. The
// caller does not delete the vehicle; DestroyAllEntities ends it.
template <class T> T* Server(u16 usClassification)
{
    T* px = new T(usClassification, uGUID, true);
    px->SetBlueprintTypeHash(uTYPE);
    px->SetBlueprintHash(uVEHICLE);
    return px;
}

template <class T> void ServerBlock(u16 usClassification, const uint8_t* pucData, size_t uSize)
{
    T* px = Server<T>(usClassification);
    // The record is read first, so that the blueprint and the post-load step work on the state it
    // left. A record that ends early still goes through all the later steps.
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
    px->ApplyOwnBlueprint();
    px->PostLoadInitialise();
    kelto_fuzz::Frames(g_xClock, px, 3);
    // Asked for directly, as three frames need not bring the vehicle to the point of being
    // destroyed. The result is not used.
    px->GetDestroyedContainerState(true, 1);
}

// Every message comes from the vehicle itself, as its own server's would.
void Hand(Kelto_Entity& rxEntity, u16 usID, const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::Hand(rxEntity, usID, pucData, uSize, uGUID);
}

// One input serves as the create data and again, from its first byte, as the data of each message.
// The messages therefore reach a vehicle that the same bytes have already shaped.
template <class C> void ClientCreate(u16 usClassification, const uint8_t* pucData, size_t uSize)
{
    Kelto_Entity_Client* pxEntity = kelto_fuzz::CreateClient(usClassification, uGUID, pucData, uSize, &C::Create);
    C* px = dynamic_cast<C*>(pxEntity);
    // Covers both a client that was not created and one of another type. No cleanup is needed
    // here, because the caller destroys all entities anyway.
    if (!px)
        return;
    px->PostCreateInitialise();
    // One frame before the messages, so that they meet a vehicle that has already been updated
    // once.
    kelto_fuzz::Frames(g_xClock, px, 1);
    Hand(*px, KELTO_MSG_CLIENTUPDATE, pucData, uSize);
    Hand(*px, TALMOR_MSGID_OPENDOOR, pucData, uSize);
    if (usClassification == TALMOR_ENTITYCLASS_ARMOUREDCAR)
    {
        // The casts give the list a single element type, u16, which a braced list in a range-based
        // for must have.
        for (u16 usID : {(u16)TALMOR_MSGID_ITEM_BEGIN_USING, (u16)TALMOR_MSGID_ITEM_BEGIN_IDLING,
                         (u16)TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE, (u16)TALMOR_MSGID_ITEM_REQUEST_END_USAGE})
            Hand(*px, usID, pucData, uSize);
        // Comes after the item messages, so that those are handled before the vehicle is told to
        // blow up. The frames below then run the consequences.
        Hand(*px, TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP, pucData, uSize);
    }
    kelto_fuzz::Frames(g_xClock, px, 2);
}

void WriteSeeds()
{
    // Each kind is built, written twice and destroyed before the next, because all three share
    // uGUID. The block modes 0, 1 and 2 match the create modes 3, 4 and 5 for the same vehicle.
    Talmor_ServerVehicle_Truck* pxTruck = Server<Talmor_ServerVehicle_Truck>(TALMOR_ENTITYCLASS_TRUCK);
    pxTruck->ApplyOwnBlueprint();
    // Gives the record a passenger entry to carry. The GUID is just a number here, as no actor is
    // created for it.
    pxTruck->SetInitialPassengerGuid(2, 20032);
    pxTruck->SetDismountOnTarget(true);
    kelto_fuzz::WriteModeSeed("truck_block", 0,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTruck->WriteToChunkStream(s); }));
    kelto_fuzz::WriteModeSeed("truck_create", 3,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTruck->WriteClientCreateData(s); }));
    Kelto_Entity_System::DestroyAllEntities();
    Talmor_ServerVehicle_PassengerCar* pxCar = Server<Talmor_ServerVehicle_PassengerCar>(TALMOR_ENTITYCLASS_PASSENGERCAR);
    pxCar->ApplyOwnBlueprint();
    pxCar->SetInitialPassengerGuid(3, 20033);
    kelto_fuzz::WriteModeSeed("passengercar_block", 1,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxCar->WriteToChunkStream(s); }));
    kelto_fuzz::WriteModeSeed("passengercar_create", 4,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxCar->WriteClientCreateData(s); }));
    Kelto_Entity_System::DestroyAllEntities();
    Talmor_ServerVehicle_ArmouredCar* pxArmoured = Server<Talmor_ServerVehicle_ArmouredCar>(TALMOR_ENTITYCLASS_ARMOUREDCAR);
    pxArmoured->ApplyOwnBlueprint();
    // Of the three seed vehicles only this one goes through the post-load step before it is
    // written. The animation time is set afterwards, so that this step cannot replace it.
    pxArmoured->PostLoadInitialise();
    pxArmoured->SetTimeToPlayTurretAnimUntil(0.5f);
    kelto_fuzz::WriteModeSeed("armouredcar_block", 2,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxArmoured->WriteToChunkStream(s); }));
    kelto_fuzz::WriteModeSeed("armouredcar_create", 5,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxArmoured->WriteClientCreateData(s); }));
    Kelto_Entity_System::DestroyAllEntities();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartBlueprintServer(g_xClock, g_xPlatform, &AddBlueprints);
    // Done once for the process and before WriteSeeds, which already creates vehicles.
    Talmor_ServerEntity_Vehicle::InitialiseTrooperDismountOrders();
    // Registered after the services have started. Exit handlers run in reverse order, so Shutdown
    // comes before whatever was registered earlier.
    std::atexit(&Shutdown);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // Remainders 0 to 2 give a server vehicle and 3 to 5 a client one, for example byte 9 the
    // client truck. The template argument and the entity class in each line must name the same
    // kind.
    switch (pucData[0] % 6)
    {
    case 0: ServerBlock<Talmor_ServerVehicle_Truck>(TALMOR_ENTITYCLASS_TRUCK, pucRest, uRest); break;
    case 1: ServerBlock<Talmor_ServerVehicle_PassengerCar>(TALMOR_ENTITYCLASS_PASSENGERCAR, pucRest, uRest); break;
    case 2: ServerBlock<Talmor_ServerVehicle_ArmouredCar>(TALMOR_ENTITYCLASS_ARMOUREDCAR, pucRest, uRest); break;
    case 3: ClientCreate<Talmor_ClientVehicle_Truck>(TALMOR_ENTITYCLASS_TRUCK, pucRest, uRest); break;
    case 4: ClientCreate<Talmor_ClientVehicle_PassengerCar>(TALMOR_ENTITYCLASS_PASSENGERCAR, pucRest, uRest); break;
    // Stands for remainder 5, the one value without a case of its own.
    default: ClientCreate<Talmor_ClientVehicle_ArmouredCar>(TALMOR_ENTITYCLASS_ARMOUREDCAR, pucRest, uRest); break;
    }
    // Needed even when a client could not be created, and it must come before the flush and the
    // count, so that messages from the destruction are included.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Network::FlushMessageBuffers();
    // The pool must be back at the level it had before this input, whatever that was. Otherwise
    // the process is stopped here, so that the leak is blamed on the input that caused it and not
    // on a later one.
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
