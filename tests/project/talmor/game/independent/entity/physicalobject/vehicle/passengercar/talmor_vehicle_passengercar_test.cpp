/*
 * Checks the four-seat passenger car: doors and engine when a passenger leaves, initial
 * passengers, destruction, the two versions of the saved record, and the client's parts and
 * movement. SeatedCar does most of the setup, making soldiers on both sides, mirroring the car and
 * updating it once so that they sit down. Soldier guids follow the car's guid, so tests with
 * several cars space those guids ten apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_wheeledvehicle_test_support.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

using namespace talmor_wheeledvehicle_test;

namespace
{
typedef Talmor_ServerVehicle_PassengerCar CarVehiclePassengercar;
typedef Talmor_ClientVehicle_PassengerCar ClientCarVehiclePassengercar;

const u32 VEHICLE_PASSENGERCAR_CAR_GUID = 7502;

class PassengerCarTest : public WheeledVehicleFixture
{
protected:
    void SetUp() override
    {
        WheeledVehicleFixture::SetUp();
        // As the car's animation handler does: the front driver-side door switches the engine off.
        m_xShow.m_fnOnHandlerMade = [](RecordingAnimationHandler& rxHandler, u16, u32 uGuid) {
            // The guid is captured by value, because the inner callback runs long after the outer
            // one has returned.
            rxHandler.m_fnOnMessage = [uGuid](Kelto_Message* pxMessage) {
                const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
                // After the four-byte door key come two flags: byte 4 is the driver's side and
                // byte 5 the rear. Only 1 followed by 0, the front door on the driver's side,
                // stops the engine.
                if (pxMessage->GetID() == TALMOR_MSGID_OPENDOOR && puc[4] == 1 && puc[5] == 0)
                    ClientCarVehiclePassengercar::FindByGUID(uGuid)->SetEngineOff();
            };
        };
    }
    // A car whose four seats hold the soldiers uGuid + 1 to uGuid + 4, every one of them seated.
    CarVehiclePassengercar* SeatedCar(u32 uGuid, ClientCarVehiclePassengercar** ppxClient = nullptr)
    {
        CarVehiclePassengercar* pxCar = MakeServer<CarVehiclePassengercar>(TALMOR_ENTITYCLASS_PASSENGERCAR, uGuid, CAR);
        // Soldiers exist on both sides, and their guids are set on the car, before the car is
        // mirrored and updated. The later steps rely on finding them.
        for (u32 u = 0; u < 4; ++u)
        {
            ServerActor(uGuid + 1 + u);
            ClientActor(uGuid + 1 + u)->CreateMovementSystem();
            pxCar->SetInitialPassengerGuid(u, uGuid + 1 + u);
        }
        ClientCarVehiclePassengercar* pxClient = Mirror<ClientCarVehiclePassengercar>(*pxCar);
        if (ppxClient)
            *ppxClient = pxClient;
        // The first update is what seats the initial passengers; until then the car holds just
        // their guids.
        pxCar->Update();
        return pxCar;
    }
};

TEST_F(PassengerCarTest, EachSeatsOccupantOpensItsOwnDoorAndOnlyTheFrontDriversStopsTheEngine)
{
    struct Case
    {
        u32 uSeat;
        u32 uDoor;
        u8 ucDriverSide;
        u8 ucRear;
        bool bEngineOff;
    };
    // The flags follow from the seat: even seats are on the driver's side, and seats 2 and 3 are
    // in the rear.
    const Case axCases[] = {{0, DOOR_DRIVER, 1, 0, true},
                            {1, DOOR_PASSENGER, 0, 0, false},
                            {2, DOOR_REAR_DRIVER, 1, 1, false},
                            {3, DOOR_REAR_OTHER, 0, 1, false}};
    u32 uGuid = VEHICLE_PASSENGERCAR_CAR_GUID;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uSeat);
        ClientCarVehiclePassengercar* pxClient = nullptr;
        CarVehiclePassengercar* pxCar = SeatedCar(uGuid, &pxClient);
        ASSERT_NE(pxClient, nullptr);
        ASSERT_TRUE(pxCar->AreInitialPassengersSeated());
        // Seat i of the car is bit 9 + i of the occupant's seat word.
        EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(uGuid + 1 + x.uSeat)->GetControlModeFlags(), 1u << (9 + x.uSeat));
        TakeSent(TALMOR_MSGID_OPENDOOR);
        // The dismount mask is shifted by one, so seat 0 is bit 1 (value 2) and seat 3 is bit 4
        // (value 16). This numbering differs from the seat word above, where seat 0 is bit 9.
        const u32 uMask = 1u << (x.uSeat + 1);
        Hand(*pxCar, TALMOR_MSGID_DISMOUNT_PASSENGERS, &uMask, 4, 1000);
        pxCar->Update();
        const std::vector<kelto_network_test::SentMessage> axDoors = TakeSent(TALMOR_MSGID_OPENDOOR);
        // The door message is sent twice and both copies must carry the same eight bytes.
        ASSERT_EQ(axDoors.size(), 2u);
        for (const kelto_network_test::SentMessage& xDoor : axDoors)
        {
            ASSERT_EQ(xDoor.aucData.size(), 8u);
            EXPECT_EQ(Kelto_Endian_LoadLE32(xDoor.aucData.data()), x.uDoor);
            EXPECT_EQ(std::vector<u8>(xDoor.aucData.begin() + 4, xDoor.aucData.end()),
                      (std::vector<u8>{x.ucDriverSide, x.ucRear, 0, 0}));
        }
        pxClient->Update();
        EXPECT_EQ(pxClient->GetSounds().IsEngineOff(), x.bEngineOff);
        uGuid += 10;
    }
}

TEST_F(PassengerCarTest, OnlyAnInitialPassengerWhoLeavesIsForgotten)
{
    CarVehiclePassengercar* pxCar = SeatedCar(VEHICLE_PASSENGERCAR_CAR_GUID);
    // Guid 7599 is in none of the four slots, so removing it must leave them all as they were.
    pxCar->OnPassengerRemoved(7599);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(pxCar->GetInitialPassengerGuid(u), VEHICLE_PASSENGERCAR_CAR_GUID + 1 + u);
    // Soldier guid + 2 holds seat 1. That slot becomes unregistered and the passenger in seat 0
    // keeps his place.
    pxCar->RemovePassenger(VEHICLE_PASSENGERCAR_CAR_GUID + 2);
    EXPECT_EQ(pxCar->GetInitialPassengerGuid(1), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxCar->GetInitialPassengerGuid(0), VEHICLE_PASSENGERCAR_CAR_GUID + 1);
}

TEST_F(PassengerCarTest, ACarBurnsByExplosiveWhateverPartIsHit)
{
    // One hit lands on a real part, attachment 4, and the other on part 0. With no fuel caps on
    // this car, both must give the explosive message and the plain wreck.
    for (u32 uPart : {Talmor_ClientVehicle_PassengerCar::GetDefaultAttachmentKey(4), 0u})
    {
        SCOPED_TRACE(uPart);
        const u32 uGuid = VEHICLE_PASSENGERCAR_CAR_GUID + (uPart ? 0 : 10);
        CarVehiclePassengercar* pxCar = SeatedCar(uGuid);
        EXPECT_EQ(pxCar->GetNumFuelCaps(), 0u);
        TakeSent(TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE);
        // Seating and setup may have recorded states, so the list is emptied to leave just the one
        // chosen by this hit.
        m_xWorld.m_auWreckStates.clear();
        Talmor_PhysicalObject_DamageRequest xDamage;
        xDamage.m_fAmount = 5000.0f;
        xDamage.m_iHitPart = static_cast<s32>(uPart);
        pxCar->ApplyDamage(xDamage, false, false);
        ASSERT_TRUE(pxCar->IsDestroyed());
        EXPECT_EQ(TakeSent(TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE).size(), 2u);
        EXPECT_EQ(m_xWorld.m_auWreckStates, std::vector<u32>{WRECK_PLAIN});
        EXPECT_EQ(pxCar->GetDestroyedContainerState(true, 1), WRECK_PLAIN);
        // The soldiers are not left on the destroyed car: each of them is now parented to the
        // wreck.
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(uGuid + 1 + u)->GetParentGuid(), VehicleWorldDouble::WRECK);
    }
}

TEST_F(PassengerCarTest, AFirstVersionRecordCarriesNoPassengersTheSecondFour)
{
    CarVehiclePassengercar* pxSaved = MakeServer<CarVehiclePassengercar>(TALMOR_ENTITYCLASS_PASSENGERCAR, VEHICLE_PASSENGERCAR_CAR_GUID, CAR);
    // These guids belong to no actor. The record stores plain numbers, so no soldiers are needed
    // here.
    for (u32 u = 0; u < 4; ++u)
        pxSaved->SetInitialPassengerGuid(u, 7540 + u);
    Kelto_Chunk_Memory_Stream xStream(4096, true);
    pxSaved->WriteToChunkStream(xStream);
    const std::vector<u8> aucV2(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    ASSERT_EQ(Kelto_Endian_LoadLE32(aucV2.data()), 2u);
    for (u32 uVersion : {1u, 2u})
    {
        SCOPED_TRACE(uVersion);
        // The four passenger guids are the last 16 bytes, four of 4 bytes each. Cutting them off
        // and writing version 1 in front turns the current record into a first-version one.
        std::vector<u8> auc(aucV2.begin(), aucV2.end() - (uVersion == 1 ? 16 : 0));
        Kelto_Endian_StoreLE32(auc.data(), uVersion);
        CarVehiclePassengercar* pxRead = new CarVehiclePassengercar(TALMOR_ENTITYCLASS_PASSENGERCAR, VEHICLE_PASSENGERCAR_CAR_GUID + uVersion, true);
        talmor_triggers_test::Read(*pxRead, auc);
        // For version 1 the slots must hold the unregistered guid, as no passenger data was there
        // to read.
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(pxRead->GetInitialPassengerGuid(u), uVersion == 2 ? 7540 + u : KELTO_GUID_UNREGISTERED);
    }
}

TEST_F(PassengerCarTest, TheClientCarMovesByItsSpeedAndAttachesEveryPart)
{
    ClientCarVehiclePassengercar* pxClient = Mirror<ClientCarVehiclePassengercar>(*MakeServer<CarVehiclePassengercar>(TALMOR_ENTITYCLASS_PASSENGERCAR, VEHICLE_PASSENGERCAR_CAR_GUID, CAR));
    ASSERT_NE(pxClient, nullptr);
    for (u32 u = 0; u < ClientCarVehiclePassengercar::uNUM_ATTACHMENTS; ++u)
        EXPECT_EQ(pxClient->GetAttachmentBlueprintHash(u), PART) << u;
    Talmor_Msg_PassengerCar_ClientUpdate xRecord;
    // The record carries the speed as a number and the velocity as a vector in separate fields.
    // The vector is returned as sent, while the sounds are checked after the update.
    xRecord.m_xVehicle.m_fVelocity = 3.0f;
    xRecord.m_xVehicle.m_eMovementMode = 0;
    xRecord.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
    Apply(*pxClient, xRecord, 1.0f);
    EXPECT_EQ(pxClient->GetVelocityVector(), Kelto_Vector_3(0.0f, 0.0f, 3.0f));
    pxClient->Update();
    EXPECT_TRUE(m_xShow.IsPlayingEvent(ENGINE_SOUND)) << "a speed in movement mode 0 is moving";
    EXPECT_FALSE(m_xShow.IsPlayingEvent(IDLE_SOUND));
    // Guid 7599 is not in the car, so there is no animation blueprint for it and the answer is 0.
    EXPECT_EQ(pxClient->GetPassengerAnimBlueprint(7599), 0u);
    EXPECT_FALSE(pxClient->UsesMovementShake());
}
} // namespace
