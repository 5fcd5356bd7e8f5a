/*
 * Checks how the client truck learns that its engine is off and which seat animation it gives a
 * rider. The news comes by two roads: a door message that passes through the truck's animation
 * handler, or the dismounted flag in an update record. Either one only changes state, and the
 * sounds follow in the client's next Update, so the tests update before they look at what was
 * played. A recording double stands in for sounds and handlers.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_endian.h"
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

const u32 TRUCK_GUID = 7501;

// Extends the wheeled vehicle fixture with a handler that reacts to doors and with a count of
// engine stop sounds.
class ClientTruckTest : public WheeledVehicleFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the hook is in place before a test makes a truck,
        // because it runs at the moment a handler is made.
        WheeledVehicleFixture::SetUp();
        // As the truck's animation handler does: a driver-side door switches the engine off.
        m_xShow.m_fnOnHandlerMade = [](RecordingAnimationHandler& rxHandler, u16, u32 uGuid) {
            // The guid is captured by value, as this function is kept in the handler and runs long
            // after the outer one has returned.
            rxHandler.m_fnOnMessage = [uGuid](Kelto_Message* pxMessage) {
                // The door message starts with a 32-bit door word, and the byte after it, at
                // offset 4, is 1 for a door on the driver's side. The client truck must be
                // registered by the time such a message arrives.
                const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
                if (pxMessage->GetID() == TALMOR_MSGID_OPENDOOR && puc[4] == 1)
                    ClientTruck::FindByGUID(uGuid)->SetEngineOff();
            };
        };
    }
    u32 EngineStops() const
    {
        // Counts over all plays recorded so far and over all trucks, so a test that wants the
        // stops of one truck clears the list first.
        u32 u = 0;
        for (const VehiclePresentationDouble::Play& x : m_xShow.m_axPlays)
            u += x.uEvent == ENGINE_STOP_SOUND ? 1u : 0u;
        return u;
    }
};

TEST_F(ClientTruckTest, TheDriversDoorSwitchesTheEngineOffForGoodWithOneStopSound)
{
    Truck* pxTruck = MakeServer<Truck>(TALMOR_ENTITYCLASS_TRUCK, TRUCK_GUID, TRUCK);
    ClientTruck* pxClient = Mirror<ClientTruck>(*pxTruck);
    ASSERT_NE(pxClient, nullptr);
    RecordingAnimationHandler* pxHandler = m_xShow.m_axHandlers[TRUCK_GUID];
    ASSERT_NE(pxHandler, nullptr);
    EXPECT_EQ(pxHandler->m_uInitialised, 1u);
    EXPECT_EQ(pxHandler->m_uAttachmentsInitialised, 1u);
    pxClient->Update();
    EXPECT_TRUE(m_xShow.IsPlayingEvent(IDLE_SOUND));

    // The passenger's door leaves the engine running; the driver's, sent by the server truck, reaches
    // this machine's client truck through its handler.
    pxTruck->OpenPassengerDoor(false);
    pxClient->Update();
    EXPECT_FALSE(pxClient->GetSounds().IsEngineOff());
    pxTruck->OpenDriverDoor(true);
    // The handler saw the passenger's door first and the driver's second, so index 1 is the
    // driver's.
    ASSERT_EQ(pxHandler->m_axSeen.size(), 2u);
    EXPECT_EQ(pxHandler->m_axSeen[1].usID, TALMOR_MSGID_OPENDOOR);
    EXPECT_EQ(Kelto_Endian_LoadLE32(pxHandler->m_axSeen[1].aucData.data()), DOOR_DRIVER_ALERTED);
    // Updates twice on purpose: the engine stays off, and the second Update must not play the stop
    // sound again.
    pxClient->Update();
    pxClient->Update();
    EXPECT_TRUE(pxClient->GetSounds().IsEngineOff());
    EXPECT_EQ(EngineStops(), 1u);
    EXPECT_FALSE(m_xShow.IsPlayingEvent(IDLE_SOUND));
}

TEST_F(ClientTruckTest, ALateClientLearnsTheEngineIsOffFromTheRecordAndAWreckPlaysNoStop)
{
    for (bool bDestroyed : {false, true})
    {
        SCOPED_TRACE(bDestroyed);
        // Both rounds run in one fixture, so the wreck gets a guid of its own, 7502 instead of
        // 7501.
        const u32 uGuid = TRUCK_GUID + (bDestroyed ? 1 : 0);
        ClientTruck* pxClient = Mirror<ClientTruck>(*MakeServer<Truck>(TALMOR_ENTITYCLASS_TRUCK, uGuid, TRUCK));
        ASSERT_NE(pxClient, nullptr);
        // Forgets the sounds of making this truck and of the round before, so that the count below
        // belongs to this record alone.
        m_xShow.m_axPlays.clear();
        Talmor_Msg_Truck_ClientUpdate xRecord;
        xRecord.m_uDriverHasDismounted = 1;
        xRecord.m_xCar.m_xVehicle.m_uIsVehicleDestroyed = bDestroyed ? 1 : 0;
        xRecord.m_xCar.m_fMovementAngle = 0.25f;
        Apply(*pxClient, xRecord, 1.0f);
        EXPECT_TRUE(pxClient->HasDriverDismounted());
        EXPECT_FLOAT_EQ(pxClient->GetMovementAngle(), 0.25f);
        pxClient->Update();
        // The engine counts as off in both rounds, but only the intact truck plays the stop sound:
        // one stop against none for the wreck.
        EXPECT_TRUE(pxClient->GetSounds().IsEngineOff());
        EXPECT_EQ(EngineStops(), bDestroyed ? 0u : 1u);
    }
}

// Truck seats are bits 1 to 8, and bit n gives the base blueprint plus n - 1. With bits 8 and 4
// both set the lower one wins, which gives base + 3. Flags without a truck seat give 0.
TEST_F(ClientTruckTest, ARidersAnimationBlueprintIsThatOfItsLowestTruckSeat)
{
    ClientTruck* pxClient = Mirror<ClientTruck>(*MakeServer<Truck>(TALMOR_ENTITYCLASS_TRUCK, TRUCK_GUID, TRUCK));
    Talmor_ClientEntity_Actor* pxRider = ClientActor(7512);
    struct Case
    {
        u32 uFlags;
        u32 uBlueprint;
    };
    // Bit 0 is the tank's commander; bits 9 and up the passenger car's seats.
    const Case axCases[] = {{0, 0},
                            {1u << 0, 0},
                            {1u << 9, 0},
                            {1u << 1, SEAT_ANIM_BLUEPRINT_BASE + 0},
                            {(1u << 8) | (1u << 4), SEAT_ANIM_BLUEPRINT_BASE + 3}};
    for (const Case& x : axCases)
    {
        pxRider->SetVehiclePassengerFlags(x.uFlags);
        EXPECT_EQ(pxClient->GetPassengerAnimBlueprint(7512), x.uBlueprint) << x.uFlags;
    }
    EXPECT_EQ(pxClient->GetPassengerAnimBlueprint(7513), 0u) << "no such actor";
    EXPECT_TRUE(pxClient->UsesMovementShake());
    EXPECT_EQ(pxClient->GetVisionTimer(1001), Talmor_ClientEntity_Vehicle::fNO_VISION);
}
} // namespace
