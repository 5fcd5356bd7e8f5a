/*
 * Runs a server truck against its mirrored client truck and recording actor doubles, and checks
 * seating, dismounting, doors, wreck choice, fuel caps and chunk versions. Seating is done in
 * Update, and only once the client truck and the soldiers' client actors exist, so SeatedTruck
 * builds all of these before it calls Update. Orders reach the truck through direct calls or
 * messages handed to it. The outcome is read from its getters, from the messages each actor
 * recorded and from the network messages that TakeSent takes out of the queue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_timers.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_wheeledvehicle_test_support.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

using namespace talmor_wheeledvehicle_test;

namespace
{
typedef Talmor_ServerVehicle_Truck Truck;
typedef Talmor_ClientVehicle_Truck ClientTruck;

// Tests with several trucks add offsets to this base so that trucks and soldiers of one test never
// share a GUID. The cab occupant test, for example, uses trucks 7530 and 7540 with their soldiers
// at plus 1 and plus 2.
const u32 SERVERVEHICLE_TRUCK_TRUCK_GUID = 7500;
const u32 DRIVER = 7510, TROOPER = 7511;

class TruckTest : public WheeledVehicleFixture
{
protected:
    Truck* MakeTruck(u32 uGuid = SERVERVEHICLE_TRUCK_TRUCK_GUID, u32 uBlueprint = TRUCK)
    {
        return MakeServer<Truck>(TALMOR_ENTITYCLASS_TRUCK, uGuid, uBlueprint);
    }
    // A truck whose seats hold the soldiers given, every one of them seated.
    Truck* SeatedTruck(const std::vector<std::pair<u32, u32>>& axSeatAndGuid, u32 uGuid = SERVERVEHICLE_TRUCK_TRUCK_GUID)
    {
        Truck* pxTruck = MakeTruck(uGuid);
        for (const auto& x : axSeatAndGuid)
        {
            ServerActor(x.second);
            ClientActor(x.second)->CreateMovementSystem();
            pxTruck->SetInitialPassengerGuid(x.first, x.second);
        }
        // The client truck has to exist before the Update below. Without it, or with one client
        // actor missing, the truck puts the seating off and callers would get a truck with empty
        // seats.
        Mirror<ClientTruck>(*pxTruck);
        pxTruck->Update();
        return pxTruck;
    }
    // Returns the whole seat word, so comparing it with a single bit also proves that no other bit
    // is set. The actor must exist, since the lookup result is used directly.
    static u32 Bits(u32 uGuid) { return Talmor_ServerEntity_Actor::FindByGUID(uGuid)->GetControlModeFlags(); }
};

std::vector<u8> ChunkServervehicleTruck(Truck& rxTruck)
{
    Kelto_Chunk_Memory_Stream xStream(4096, true);
    rxTruck.WriteToChunkStream(xStream);
    // Copies only the bytes up to the write position, not the full 4096. The last byte of the
    // vector is therefore the last field written, which the chunk version test needs when it trims
    // fields off the end.
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// Adds the preconditions one at a time with an Update after each, so each step shows that the
// remaining one alone still holds the seating back.
TEST_F(TruckTest, InitialPassengersAreSeatedOnceTheClientTruckAndEveryClientActorExist)
{
    Truck* pxTruck = MakeTruck();
    ServerActor(DRIVER);
    ServerActor(TROOPER);
    pxTruck->SetInitialPassengerGuid(0, DRIVER);
    pxTruck->SetInitialPassengerGuid(2, TROOPER);
    pxTruck->Update();
    EXPECT_FALSE(pxTruck->AreInitialPassengersSeated()) << "no client truck yet";
    Mirror<ClientTruck>(*pxTruck);
    ClientActor(DRIVER);
    pxTruck->Update();
    EXPECT_FALSE(pxTruck->AreInitialPassengersSeated()) << "one client actor is missing";
    // The driver's client actor exists by now, yet the driver has no seat bit. Seating is all or
    // nothing: nobody is seated early while another passenger is still missing.
    EXPECT_EQ(Bits(DRIVER), 0u);
    ClientActor(TROOPER);
    pxTruck->Update();
    ASSERT_TRUE(pxTruck->AreInitialPassengersSeated());
    // Seat i is bit 1 + i of the actor's replicated seat word.
    EXPECT_EQ(Bits(DRIVER), 1u << 1);
    EXPECT_EQ(Bits(TROOPER), 1u << 3);
    EXPECT_EQ(pxTruck->GetPassengerGuid(0), DRIVER);
    EXPECT_EQ(pxTruck->GetPassengerGuid(2), TROOPER);
    EXPECT_EQ(pxTruck->GetPassengerCount(), 2u);

    // Without initial passengers the first frame with the client truck seats nobody and is done.
    Truck* pxEmpty = MakeTruck(SERVERVEHICLE_TRUCK_TRUCK_GUID + 1);
    pxEmpty->Update();
    EXPECT_FALSE(pxEmpty->AreInitialPassengersSeated());
    Mirror<ClientTruck>(*pxEmpty);
    pxEmpty->Update();
    EXPECT_TRUE(pxEmpty->AreInitialPassengersSeated());
}

// The vehicle's brain owner is the game's, which looks for a client actor first: a replicated
// truck's brain must still find the client truck, or it never updates.
TEST_F(TruckTest, TheBrainOfAReplicatedTruckUpdatesOnceTheClientTruckExists)
{
    Truck* pxTruck = MakeTruck();
    pxTruck->AddToPeriodicClientUpdateList(false);
    ASSERT_TRUE(pxTruck->IsInClientUpdateLists());
    Talmor_PhysicalObject_BrainOwner xOwner(pxTruck);
    // The flag goes into the first call as true and must come out false, then goes into the second
    // as false and must come out true. Both calls therefore have to write it, and neither result
    // can be a leftover.
    bool bUpdate = true;
    xOwner.ShouldUpdate(bUpdate);
    EXPECT_FALSE(bUpdate) << "no client truck yet";
    EXPECT_EQ(xOwner.RefreshClientObject(), nullptr);
    ClientTruck* pxClient = Mirror<ClientTruck>(*pxTruck);
    ASSERT_NE(pxClient, nullptr);
    xOwner.ShouldUpdate(bUpdate);
    EXPECT_TRUE(bUpdate);
    EXPECT_EQ(xOwner.RefreshClientObject(), static_cast<Kelto_ClientEntity_PhysicalObject*>(pxClient));
}

TEST_F(TruckTest, ActivationActivatesEachWaitingPassengerAndThenPausesIt)
{
    Truck* pxTruck = MakeTruck();
    RecordingActor* pxWaiting = ServerActor(DRIVER, false);
    RecordingActor* pxActive = ServerActor(TROOPER, true);
    pxTruck->SetInitialPassengerGuid(0, DRIVER);
    pxTruck->SetInitialPassengerGuid(4, TROOPER);
    pxTruck->Activate();
    std::vector<u16> ausIDs;
    for (const RecordingActor::Seen& x : pxWaiting->m_axSeen)
        if (x.usID == KELTO_MSG_ACTIVATE || x.usID == KELTO_MSG_VESK_SET_PAUSED)
            ausIDs.push_back(x.usID);
    // Ends the test before element 0 and back() are read from a vector that may be empty. Only the
    // first and last entries are pinned: activation comes first and a pause comes last, so a pause
    // sent before activation would fail.
    ASSERT_GE(ausIDs.size(), 2u);
    EXPECT_EQ(ausIDs[0], KELTO_MSG_ACTIVATE);
    EXPECT_EQ(ausIDs.back(), KELTO_MSG_VESK_SET_PAUSED);
    for (const RecordingActor::Seen& x : pxWaiting->m_axSeen)
        if (x.usID == KELTO_MSG_VESK_SET_PAUSED)
        {
            EXPECT_EQ(x.uFrom, SERVERVEHICLE_TRUCK_TRUCK_GUID);
            // Byte 4 is read next, so a body of another size has to end the test here.
            ASSERT_EQ(x.aucData.size(), 8u);
            EXPECT_EQ(x.aucData[4], 1u);
        }
    // An actor that is active already is left alone by the truck.
    for (const RecordingActor::Seen& x : pxActive->m_axSeen)
        EXPECT_NE(x.uFrom == SERVERVEHICLE_TRUCK_TRUCK_GUID && x.usID == KELTO_MSG_ACTIVATE, true);
}

TEST_F(TruckTest, ASoldierWhoLeavesIsNoInitialPassengerInAnySeat)
{
    Truck* pxTruck = SeatedTruck({{1, DRIVER}, {5, TROOPER}});
    // A level may name one soldier twice.
    pxTruck->SetInitialPassengerGuid(3, TROOPER);
    // Removal goes by GUID and not by seat. The trooper sits in seat 5 and is also named for seat
    // 3 after the seating was done, and both entries must be cleared while the driver's entry in
    // seat 1 stays.
    pxTruck->RemovePassenger(TROOPER);
    EXPECT_EQ(pxTruck->GetInitialPassengerGuid(3), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxTruck->GetInitialPassengerGuid(5), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxTruck->GetInitialPassengerGuid(1), DRIVER);
    EXPECT_EQ(pxTruck->GetPassengerGuid(5), KELTO_GUID_UNREGISTERED);
}

TEST_F(TruckTest, TheUnloadOnTargetWaitsForTheTruckToStandAndHappensOnce)
{
    Truck* pxTruck = SeatedTruck({{0, DRIVER}, {2, TROOPER}});
    VehicleBrainDouble xBrain;
    pxTruck->SetVehicleBrain(&xBrain);
    pxTruck->SetDismountOnTarget(true);
    // Without its body the truck's velocity is the one last given to it.
    pxTruck->DestroyPhysics();
    pxTruck->Update();
    EXPECT_FALSE(pxTruck->IsDismountOnTargetDone()) << "no target";
    // The target stays set for the next two Updates, so from here the velocity alone decides
    // whether the unload starts.
    xBrain.m_uTarget = 7520;
    pxTruck->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0011f));
    pxTruck->Update();
    EXPECT_FALSE(pxTruck->IsDismountOnTargetDone()) << "squared speed 1.21e-6 is still moving";
    // The two speeds lie on either side of the standstill limit: 0.0011 squared is 1.21e-6 and
    // still counts as moving, 0.0009 squared is 8.1e-7 and counts as standing.
    pxTruck->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0009f));
    pxTruck->Update();
    ASSERT_TRUE(pxTruck->IsDismountOnTargetDone());
    EXPECT_TRUE(pxTruck->IsDismountOrdered());
    // The seats of the initial passengers, and only those, are ordered out.
    for (u32 u = 0; u < Truck::uNUM_SEATS; ++u)
        EXPECT_EQ(pxTruck->IsSeatDismounted(u), u == 0 || u == 2) << u;
    // A new target later orders nothing more.
    pxTruck->SetDismountOrdered(false);
    // The order flag was just cleared and the target now changes, so a second unload would set the
    // flag again and be seen below.
    xBrain.m_uTarget = 7521;
    pxTruck->Update();
    EXPECT_FALSE(pxTruck->IsDismountOrdered());
    // The brain double is a local, so the truck's pointer to it is cleared before the double goes
    // out of scope.
    pxTruck->SetVehicleBrain(nullptr);
}

TEST_F(TruckTest, CabDoorsSendTheirHashAndFlagsToEveryClientWithTheLastBytesZero)
{
    struct Case
    {
        bool bDriver;
        bool bAlerted;
        u32 uHash;
    };
    // The door and the alerted state are independent choices, and each of the four combinations
    // has its own hash.
    const Case axCases[] = {{true, true, DOOR_DRIVER_ALERTED},
                            {true, false, DOOR_DRIVER},
                            {false, true, DOOR_PASSENGER_ALERTED},
                            {false, false, DOOR_PASSENGER}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uHash);
        // Gives each case its own truck: the passenger door adds 1 and the calm variant adds 2, so
        // the table rows use 7502, 7504, 7503 and 7505 in that order.
        Truck* pxTruck = MakeTruck(SERVERVEHICLE_TRUCK_TRUCK_GUID + 2 + (x.bDriver ? 0 : 1) + (x.bAlerted ? 0 : 2));
        // Drops door messages that are already queued, so the count below covers this case alone.
        TakeSent(TALMOR_MSGID_OPENDOOR);
        if (x.bDriver)
            pxTruck->OpenDriverDoor(x.bAlerted);
        else
            pxTruck->OpenPassengerDoor(x.bAlerted);
        // Only the driver's door marks the driver as dismounted; opening the passenger's door
        // leaves the mark unset.
        EXPECT_EQ(pxTruck->HasDriverDismounted(), x.bDriver);
        const std::vector<kelto_network_test::SentMessage> axDoors = TakeSent(TALMOR_MSGID_OPENDOOR);
        ASSERT_EQ(axDoors.size(), 2u) << "one for each client machine";
        for (const kelto_network_test::SentMessage& xDoor : axDoors)
        {
            EXPECT_EQ(xDoor.uFrom, pxTruck->GetGuid());
            EXPECT_EQ(xDoor.uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
            ASSERT_EQ(xDoor.aucData.size(), 8u);
            EXPECT_EQ(Kelto_Endian_LoadLE32(xDoor.aucData.data()), x.uHash);
            // Bytes 0 to 3 are the hash and byte 4 is the driver flag. Bytes 5 to 7 carry no value
            // but are compared too, so stray padding in the message would fail the test.
            const std::vector<u8> aucFlags(xDoor.aucData.begin() + 4, xDoor.aucData.end());
            EXPECT_EQ(aucFlags, (std::vector<u8>{static_cast<u8>(x.bDriver ? 1 : 0), 0, 0, 0}));
        }
    }
}

TEST_F(TruckTest, CabOccupantsLeaveThroughTheirDoorsAlertedWhenTheTruckHasATarget)
{
    for (bool bTarget : {true, false})
    {
        SCOPED_TRACE(bTarget);
        const u32 uGuid = SERVERVEHICLE_TRUCK_TRUCK_GUID + (bTarget ? 30 : 40);
        Truck* pxTruck = SeatedTruck({{0, uGuid + 1}, {1, uGuid + 2}}, uGuid);
        VehicleBrainDouble xBrain;
        xBrain.m_uTarget = bTarget ? 7520 : KELTO_GUID_UNREGISTERED;
        pxTruck->SetVehicleBrain(&xBrain);
        TakeSent(TALMOR_MSGID_OPENDOOR);
        const u32 uAll = 1;
        Hand(*pxTruck, TALMOR_MSGID_DISMOUNT_PASSENGERS, &uAll, 4, 1000);
        pxTruck->Update();
        std::vector<u32> auDoors;
        // A door message goes out once for each client machine. Keeping the copies of one machine
        // leaves one entry per door, in the order the doors were opened.
        for (const kelto_network_test::SentMessage& x : TakeSent(TALMOR_MSGID_OPENDOOR))
            if (x.iMachine == 1)
                auDoors.push_back(Kelto_Endian_LoadLE32(x.aucData.data()));
        // The order counts as well as the hashes: the driver's door opens before the passenger's.
        EXPECT_EQ(auDoors, bTarget ? (std::vector<u32>{DOOR_DRIVER_ALERTED, DOOR_PASSENGER_ALERTED})
                                   : (std::vector<u32>{DOOR_DRIVER, DOOR_PASSENGER}));
        EXPECT_TRUE(pxTruck->HasDriverDismounted());
        // The driver is told which way to get out.
        u32 uAnimation = 0;
        // The cast holds because SeatedTruck makes its soldiers through ServerActor, which returns
        // recording actors. The size check keeps the four-byte load inside the body, and if
        // several messages match, the last one counts.
        for (const RecordingActor::Seen& x :
             static_cast<RecordingActor*>(Talmor_ServerEntity_Actor::FindByGUID(uGuid + 1))->m_axSeen)
            if (x.usID == TALMOR_MSGID_PASSENGER_DISMOUNT && x.aucData.size() == 4)
                uAnimation = Kelto_Endian_LoadLE32(x.aucData.data());
        EXPECT_EQ(uAnimation, bTarget ? DISMOUNT_ALERTED_ANIM : DISMOUNT_ANIM);
        pxTruck->SetVehicleBrain(nullptr);
    }
}

TEST_F(TruckTest, EachFuelCapAndAnyOtherHitChooseTheirWreckState)
{
    struct Case
    {
        u32 uAttachment; // 0: a part that is no fuel cap
        u32 uState;
        u16 usDestroyMessage;
    };
    const Case axCases[] = {{ClientTruck::uFUEL_CAP_0_PART, WRECK_CAP_0, TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP},
                            {ClientTruck::uFUEL_CAP_1_PART, WRECK_CAP_1, TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP},
                            {0, WRECK_PLAIN, TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE}};
    u32 uGuid = SERVERVEHICLE_TRUCK_TRUCK_GUID + 10;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uState);
        Truck* pxTruck = SeatedTruck({{0, uGuid + 1}}, uGuid);
        // Empties the queue of this destroy message, because two of the cases use the same message
        // id and the count below must belong to one truck.
        TakeSent(x.usDestroyMessage);
        Talmor_PhysicalObject_DamageRequest xDamage;
        xDamage.m_fAmount = 5000.0f;
        // Damage names a part key and not an attachment index, so the cap cases convert their
        // index through the client truck. The remaining case passes a key that belongs to neither
        // cap and must end in the plain wreck.
        xDamage.m_iHitPart = x.uAttachment ? static_cast<s32>(ClientTruck::GetDefaultAttachmentKey(x.uAttachment)) : 0x1234;
        // The world double is shared by all cases, so its list is emptied to make the single entry
        // below the wreck of this truck.
        m_xWorld.m_auWreckStates.clear();
        pxTruck->ApplyDamage(xDamage, false, false);
        EXPECT_TRUE(pxTruck->IsDestroyed());
        ASSERT_EQ(m_xWorld.m_auWreckStates.size(), 1u);
        EXPECT_EQ(m_xWorld.m_auWreckStates[0], x.uState);
        // Two messages mean one for each client machine, as with the doors.
        EXPECT_EQ(TakeSent(x.usDestroyMessage).size(), 2u);
        // The initial passenger rides the wreck now.
        EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(uGuid + 1)->GetParentGuid(), VehicleWorldDouble::WRECK);
        // Each case uses two GUIDs, the truck's and its driver's: 7510 and 7511, then 7512 and
        // 7513, then 7514 and 7515.
        uGuid += 2;
    }
}

TEST_F(TruckTest, FuelCapPartKeysComeFromTheClientTruckAndADisabledCapMakesNoParts)
{
    Truck* pxTruck = MakeTruck(SERVERVEHICLE_TRUCK_TRUCK_GUID, TRUCK_ONE_CAP);
    EXPECT_EQ(pxTruck->GetFuelCapPartKey(0), 0u) << "no client truck yet";
    ClientTruck* pxClient = Mirror<ClientTruck>(*pxTruck);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxTruck->GetNumFuelCaps(), 2u);
    EXPECT_EQ(pxTruck->GetFuelCapPartKey(0), 0x15183612u);
    EXPECT_EQ(pxTruck->GetFuelCapPartKey(1), 0x8E44ED71u) << "even with the cap disabled";
    // An index beyond the two caps is not refused: 7 gives the same key as cap 1.
    EXPECT_EQ(pxTruck->GetFuelCapPartKey(7), 0x8E44ED71u);
    // With cap 1 disabled, the attachments from 12 up have no blueprint. Slot 13 of the truck with
    // both caps, checked at the end, does hold the part.
    for (u32 u = 0; u < ClientTruck::uNUM_ATTACHMENTS; ++u)
        EXPECT_EQ(pxClient->GetAttachmentBlueprintHash(u), u >= 12 ? 0u : PART) << u;
    EXPECT_TRUE(pxClient->IsFuelCapPart(HIT_CAP_0));
    // The two queries differ for a disabled cap: GetFuelCapPartKey still returns its key, while
    // IsFuelCapPart no longer accepts the part.
    EXPECT_FALSE(pxClient->IsFuelCapPart(HIT_CAP_1));
    // Only fuel cap 0 has its own bullet-camera shot.
    EXPECT_EQ(pxClient->GetBulletCamBlueprintForPart(HIT_CAP_0), BULLET_CAM);
    EXPECT_EQ(pxClient->GetBulletCamBlueprintForPart(HIT_CAP_1), 0u);

    ClientTruck* pxBoth = Mirror<ClientTruck>(*MakeTruck(SERVERVEHICLE_TRUCK_TRUCK_GUID + 1, TRUCK));
    EXPECT_TRUE(pxBoth->IsFuelCapPart(HIT_CAP_1));
    EXPECT_EQ(pxBoth->GetAttachmentBlueprintHash(13), PART);
}

TEST_F(TruckTest, ChunkVersionsRestoreWhatTheyCarry)
{
    // The saved truck gets values that differ from those of a fresh one, so a field that is not
    // restored shows up below.
    Truck* pxSaved = MakeTruck();
    pxSaved->SetInitialPassengerGuid(3, TROOPER);
    pxSaved->SetDismountOnTarget(true);
    pxSaved->OpenDriverDoor(false);
    const std::vector<u8> aucV3 = ChunkServervehicleTruck(*pxSaved);
    ASSERT_EQ(Kelto_Endian_LoadLE32(aucV3.data()), 3u);
    // Each older version lacks the fields added after it: the bools, then the eight GUIDs.
    const size_t auTails[] = {2 + 32, 2, 1, 0};
    for (u32 uVersion = 0; uVersion <= 3; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        // Version 0 loses 34 bytes, that is eight GUIDs of four bytes and two bools; version 1
        // loses both bools and version 2 only the last. New fields are appended at the end, so
        // cutting the tail and rewriting the leading version word gives a well-formed older chunk.
        std::vector<u8> auc(aucV3.begin(), aucV3.end() - auTails[uVersion]);
        Kelto_Endian_StoreLE32(auc.data(), uVersion);
        Truck* pxRead = new Truck(TALMOR_ENTITYCLASS_TRUCK, SERVERVEHICLE_TRUCK_TRUCK_GUID + 20 + uVersion, true);
        talmor_triggers_test::Read(*pxRead, auc);
        // A field that the version does not carry must keep the value of a fresh truck: the seats
        // arrive with version 1, the unload on target with 2 and the driver's state with 3.
        EXPECT_EQ(pxRead->GetInitialPassengerGuid(3), uVersion >= 1 ? TROOPER : KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxRead->GetInitialPassengerGuid(0), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxRead->IsDismountOnTarget(), uVersion >= 2);
        EXPECT_EQ(pxRead->HasDriverDismounted(), uVersion >= 3);
    }
}

TEST_F(TruckTest, TroopersLeaveOverTheRearOneAfterAnotherWithoutATarget)
{
    std::vector<std::pair<u32, u32>> axSeats;
    // Fills the seats behind the cab, 2 to 7, with GUIDs of 7530 plus the seat, so the loop below
    // can get from a seat to its actor.
    for (u32 u = 2; u < 8; ++u)
        axSeats.push_back({u, 7530 + u});
    Truck* pxTruck = SeatedTruck(axSeats);
    ASSERT_EQ(pxTruck->GetPassengerCount(), 6u);
    const u32 uAll = 1;
    Hand(*pxTruck, TALMOR_MSGID_DISMOUNT_PASSENGERS, &uAll, 4, 1000);
    std::vector<u32> auOrder;
    std::vector<f64> adTimes;
    f64 dNow = 0.0;
    // The loop ends as soon as six troopers have left. The limit of 400 frames of 0.05, 20 seconds
    // in all, keeps a trooper who never leaves from hanging the test; the order comparison then
    // fails instead.
    for (u32 uFrame = 0; uFrame < 400 && auOrder.size() < 6; ++uFrame)
    {
        pxTruck->Update();
        for (u32 u = 2; u < 8; ++u)
        {
            RecordingActor* pxActor = static_cast<RecordingActor*>(Talmor_ServerEntity_Actor::FindByGUID(7530 + u));
            for (const RecordingActor::Seen& x : pxActor->m_axSeen)
                if (x.usID == TALMOR_MSGID_TROOPER_DISMOUNT_BACK)
                {
                    auOrder.push_back(u);
                    adTimes.push_back(dNow);
                    EXPECT_EQ(x.aucData.size(), 24u);
                }
                else
                    EXPECT_NE(x.usID, TALMOR_MSGID_TROOPER_DISMOUNT_SIDE);
            // Emptied after each frame, so an order is counted once and with the time of the frame
            // in which it arrived.
            pxActor->m_axSeen.clear();
        }
        // Time advances only after the messages were read, so dNow is the time at which the Update
        // above ran.
        Frame(0.05);
        dNow += 0.05;
    }
    // The exits alternate between seats 5 to 7 and seats 2 to 4, each group from its highest seat
    // down: 7, 4, 6, 3, 5, 2.
    EXPECT_EQ(auOrder, (std::vector<u32>{7, 4, 6, 3, 5, 2}));
    for (size_t u = 1; u < adTimes.size(); ++u)
    {
        // Times are known only in steps of one 0.05 frame. The expected gap of 0.6 to 1.5 seconds
        // is therefore widened by one frame below and two above, plus 0.001 for rounding, which
        // accepts 0.549 to 1.601.
        EXPECT_GE(adTimes[u] - adTimes[u - 1], 0.6 - 0.051) << u;
        EXPECT_LE(adTimes[u] - adTimes[u - 1], 1.5 + 0.101) << u;
    }
}

TEST_F(TruckTest, WithATargetTheTroopersLeaveBySideTablesOfTheTargetsSide)
{
    // The target on the truck's negative X side picks A1 or A2, on its positive side B1 or B2.
    for (f32 fSide : {-10.0f, 10.0f})
    {
        SCOPED_TRACE(fSide);
        const u32 uGuid = fSide < 0.0f ? SERVERVEHICLE_TRUCK_TRUCK_GUID : SERVERVEHICLE_TRUCK_TRUCK_GUID + 1;
        Truck* pxTruck = SeatedTruck({{7, uGuid + 40}}, uGuid);
        VehicleBrainDouble xBrain;
        xBrain.m_uTarget = 7521;
        xBrain.m_xTargetPosition = Kelto_Vector_3(fSide, 0.0f, 0.0f);
        pxTruck->SetVehicleBrain(&xBrain);
        const u32 uAll = 1;
        Hand(*pxTruck, TALMOR_MSGID_DISMOUNT_PASSENGERS, &uAll, 4, 1000);
        pxTruck->Update();
        const Talmor_TrooperDismountEntry* pxOrder = pxTruck->GetTrooperDismountOrderInUse();
        // Compares addresses, so the truck has to use the shared tables themselves and not copies.
        // Either of the two tables for the side passes; the test does not pin which one is taken.
        if (fSide < 0.0f)
            EXPECT_TRUE(pxOrder == Truck::GetTrooperDismountOrder(Truck::ORDER_A1) ||
                        pxOrder == Truck::GetTrooperDismountOrder(Truck::ORDER_A2));
        else
            EXPECT_TRUE(pxOrder == Truck::GetTrooperDismountOrder(Truck::ORDER_B1) ||
                        pxOrder == Truck::GetTrooperDismountOrder(Truck::ORDER_B2));
        pxTruck->SetVehicleBrain(nullptr);
    }
}
} // namespace
