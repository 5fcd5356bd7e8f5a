/*
 * Pins down the byte layout of the vehicle client updates and the rules by which they are filled.
 * Each record type registers a field table under the client update message and its entity
 * classification, and the first test compares that table with offsets written out by hand. The
 * others serialise a tank record and read it back, or fill records from a server vehicle whose
 * brain is a test double. Registered tables outlive a test, so the fixture removes them in its
 * teardown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/vehicle/talmor_vehicle_test_support.h"

using namespace talmor_vehicle_test;

namespace
{
// A classification no game class uses, for the plain vehicle record.
const u16 PLAIN_VEHICLE_CLASS = 0x80F0;

// One row for each record type. The field count covers the whole record, including the 8 fields of
// the physical object, while the list holds just those that follow them.
struct Layout
{
    const char* szName;
    bool (*pfnRegister)(u16, u16);
    u16 usClassification;
    u32 uSize;
    u32 uFields;
    // Fields behind the physical object's, with their offsets.
    std::vector<std::pair<std::string, u32>> axFields;
};

// The physical object's part ends at byte 52, after its blueprint hash at 48. Six fields of four
// bytes then bring the plain vehicle record to 76 bytes.
const std::vector<std::pair<std::string, u32>> VEHICLE_FIELDS = {
    {"m_fVelocity", 52},        {"m_eMovementMode", 56},          {"m_fAngVelocity", 60},
    {"m_uIsVehicleDestroyed", 64}, {"m_uWheelsDestroyedFlags", 68}, {"m_uPassengerCount", 72}};

// Puts the vehicle fields first, then the three that the car kinds share, then the kind's own. The
// shared ones take 4, 12 and 12 bytes, so 76 becomes 104, where the truck and armoured car
// continue. The tank passes false, and its own fields begin at 76.
std::vector<std::pair<std::string, u32>> With(std::vector<std::pair<std::string, u32>> axMore, bool bCar)
{
    std::vector<std::pair<std::string, u32>> ax = VEHICLE_FIELDS;
    if (bCar)
        ax.insert(ax.end(), {{"m_fMovementAngle", 76}, {"m_xTargetTurnDirection", 80}, {"m_xVelocity", 92}});
    ax.insert(ax.end(), axMore.begin(), axMore.end());
    return ax;
}

class VehicleRecordTest : public VehicleFixture
{
protected:
    // A table left behind would make the next registration for that classification fail as a
    // duplicate, so all five used here are removed before the fixture goes down.
    void TearDown() override
    {
        for (u16 us : {PLAIN_VEHICLE_CLASS, TALMOR_ENTITYCLASS_TRUCK, TALMOR_ENTITYCLASS_PASSENGERCAR,
                       TALMOR_ENTITYCLASS_ARMOUREDCAR, TALMOR_ENTITYCLASS_TANK})
            Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, us);
        VehicleFixture::TearDown();
    }
};
} // namespace

TEST_F(VehicleRecordTest, EveryLayoutRegistersItsFieldsAtTheirOffsetsOnceAndOnlyForTheClientUpdate)
{
    const std::vector<Layout> axLayouts = {
        {"vehicle", &Talmor_Msg_Vehicle_ClientUpdate::Register, PLAIN_VEHICLE_CLASS, 76, 14, With({}, false)},
        {"passenger car", &Talmor_Msg_PassengerCar_ClientUpdate::Register, TALMOR_ENTITYCLASS_PASSENGERCAR, 104, 17,
         With({}, true)},
        {"truck", &Talmor_Msg_Truck_ClientUpdate::Register, TALMOR_ENTITYCLASS_TRUCK, 108, 18,
         With({{"m_uDriverHasDismounted", 104}}, true)},
        {"armoured car", &Talmor_Msg_ArmouredCar_ClientUpdate::Register, TALMOR_ENTITYCLASS_ARMOUREDCAR, 136, 23,
         With({{"m_fTimeToPlayTurretAnimUntil", 104}, {"m_uTurretAnimDirectionIsLeft", 108}, {"m_xTurretAimDir", 112},
               {"m_fVisionTimer_Player1", 124}, {"m_fVisionTimer_Player2", 128}, {"m_eKnowledgeState", 132}},
              true)},
        {"tank", &Talmor_Msg_Tank_ClientUpdate::Register, TALMOR_ENTITYCLASS_TANK, 124, 22,
         With({{"m_fTimeToPlayTurretAnimUntil", 76}, {"m_uTurretAnimDirectionIsLeft", 80}, {"m_xMGAimDir", 84},
               {"m_xTurretAimDir", 96}, {"m_uDriverKilled", 108}, {"m_fVisionTimer_Player1", 112},
               {"m_fVisionTimer_Player2", 116}, {"m_eKnowledgeState", 120}},
              false)},
    };
    for (const Layout& x : axLayouts)
    {
        SCOPED_TRACE(x.szName);
        // Clears whatever may already be registered for this class, since the registration below
        // has to be the first one to succeed.
        Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, x.usClassification);
        // With a message other than the client update the function returns false and must leave
        // nothing behind under that ID.
        EXPECT_FALSE(x.pfnRegister(KELTO_MSG_CLIENTCREATE, x.usClassification));
        EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTCREATE, x.usClassification), nullptr);
        ASSERT_TRUE(x.pfnRegister(KELTO_MSG_CLIENTUPDATE, x.usClassification));
        const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, x.usClassification);
        ASSERT_NE(pxNetMsg, nullptr);
        EXPECT_EQ(pxNetMsg->GetDataSize(), x.uSize);
        EXPECT_EQ(pxNetMsg->GetNumFields(), x.uFields);
        // The physical object's 8 fields come first.
        ASSERT_EQ(pxNetMsg->GetNumFields(), 8 + x.axFields.size());
        EXPECT_STREQ(pxNetMsg->GetField(7)->GetName(), "m_uBlueprintHashID");
        for (u32 u = 0; u < x.axFields.size(); ++u)
        {
            const Kelto_NetMsg_Field* pxField = pxNetMsg->GetField(8 + u);
            EXPECT_EQ(pxField->GetName(), x.axFields[u].first);
            EXPECT_EQ(pxField->m_usByteOffset, x.axFields[u].second) << x.axFields[u].first;
        }
        // Registering again is refused with a report, and the lookup still has to return the first
        // table at the same address, so pointers already held stay valid.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(x.pfnRegister(KELTO_MSG_CLIENTUPDATE, x.usClassification));
        EXPECT_TRUE(xAsserts.Has("already exists"));
        EXPECT_EQ(Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, x.usClassification), pxNetMsg);
    }
    // The movement mode goes in the 3 bits five values need, the knowledge state in 2.
    const Kelto_NetMsg* pxTank = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_TANK);
    // Index 9 is the second vehicle field after the 8 of the physical object. Index 21 is the last
    // of the tank's 22 fields.
    EXPECT_EQ(pxTank->GetField(9)->m_ucFieldDataSendSizeInBits, 3u);
    EXPECT_EQ(pxTank->GetField(21)->m_ucFieldDataSendSizeInBits, 2u);
}

TEST_F(VehicleRecordTest, TheRecordsBytesRoundTripAtTheWireOffsets)
{
    Talmor_Msg_Tank_ClientUpdate xTank;
    xTank.m_xVehicle.m_xBase.m_uBlueprintHashID = 0xB1;
    xTank.m_xVehicle.m_fVelocity = 2.5f;
    xTank.m_xVehicle.m_uIsVehicleDestroyed = 1;
    xTank.m_xMGAimDir = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xTank.m_uDriverKilled = 1;
    xTank.m_xVision.m_afVisionTimers[1] = 0.25f;
    xTank.m_xVision.m_eKnowledgeState = 2;
    u8 aucBytes[Talmor_Msg_Tank_ClientUpdate::uSIZE];
    // The buffer starts as 0xCD, so a field that Serialise skips shows up as a wrong value and
    // cannot pass for a zero.
    std::memset(aucBytes, 0xCD, sizeof(aucBytes));
    xTank.Serialise(aucBytes);
    // The bytes are copied out with memcpy, which holds at any offset, whereas reading through a
    // cast pointer would depend on alignment.
    auto U32At = [&](u32 uOffset) {
        u32 u;
        std::memcpy(&u, aucBytes + uOffset, 4);
        return u;
    };
    auto F32At = [&](u32 uOffset) {
        f32 f;
        std::memcpy(&f, aucBytes + uOffset, 4);
        return f;
    };
    EXPECT_EQ(U32At(48), 0xB1u);
    EXPECT_FLOAT_EQ(F32At(52), 2.5f);
    EXPECT_EQ(U32At(64), 1u);
    // The direction starts at 84, so its z component lies at 92.
    EXPECT_FLOAT_EQ(F32At(92), 1.0f);
    EXPECT_EQ(U32At(108), 1u);
    EXPECT_FLOAT_EQ(F32At(116), 0.25f);
    EXPECT_EQ(U32At(120), 2u);

    Talmor_Msg_Tank_ClientUpdate xRead;
    // One byte short of the full size is enough for the whole read to be refused.
    EXPECT_FALSE(xRead.Read(aucBytes, Talmor_Msg_Tank_ClientUpdate::uSIZE - 1));
    ASSERT_TRUE(xRead.Read(aucBytes, sizeof(aucBytes)));
    EXPECT_EQ(xRead.m_xVehicle.m_uIsVehicleDestroyed, 1u);
    // The wire value is a fraction and the getter returns it times 100, so 0.25 comes back as 25.
    EXPECT_FLOAT_EQ(xRead.GetVisionTimer(1), 25.0f);
    EXPECT_EQ(xRead.m_xVision.m_eKnowledgeState, 2u);
}

TEST_F(VehicleRecordTest, FillingTakesTheBrainsGroundSpeedAndTheVehiclesStateWithOrWithoutABrain)
{
    // The last argument leaves this vehicle without a brain. Its speeds must then be 0, while
    // mode, blueprint and destruction come from the vehicle itself.
    Vehicle* pxWithout = MakeVehicle(TALMOR_ENTITYCLASS_TANK, 7450, CAR, false);
    pxWithout->SetMovementMode(3);
    pxWithout->ApplyDamage(Talmor_PhysicalObject_DamageRequest(), true, false);
    ASSERT_TRUE(pxWithout->IsDestroyed());
    Talmor_Msg_Vehicle_ClientUpdate xWithout;
    xWithout.Fill(*pxWithout);
    EXPECT_EQ(xWithout.m_xBase.m_uBlueprintHashID, CAR) << "the physical object's part is filled";
    EXPECT_EQ(xWithout.m_fVelocity, 0.0f) << "no brain: no speed";
    EXPECT_EQ(xWithout.m_fAngVelocity, 0.0f);
    EXPECT_EQ(xWithout.m_eMovementMode, 3u);
    EXPECT_EQ(xWithout.m_uIsVehicleDestroyed, 1u) << "a vehicle without a brain still shows its destruction";

    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_TANK, 7451, CAR);
    pxVehicle->SetMovementMode(3);
    Talmor_ServerEntity_Actor* pxPassenger = Seat(*pxVehicle, 2, 7460);
    ASSERT_NE(pxPassenger, nullptr);
    m_xBrain.m_fAngularVelocity = -0.5f;
    struct Case
    {
        Kelto_Vector_3 xVelocity;
        f32 fExpected;
    };
    // The vehicle speed is the length of the horizontal part: (3, 7, 4) gives 5 from 3 and 4, and
    // a purely vertical 9 gives 0. The car's own velocity field keeps y.
    for (const Case& c : {Case{Kelto_Vector_3(3.0f, 7.0f, 4.0f), 5.0f}, Case{Kelto_Vector_3(0.0f, 9.0f, 0.0f), 0.0f},
                          Case{Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f}})
    {
        m_xBrain.m_xVelocity = c.xVelocity;
        Talmor_Msg_PassengerCar_ClientUpdate xCar;
        xCar.Fill(*pxVehicle);
        EXPECT_FLOAT_EQ(xCar.m_xVehicle.m_fVelocity, c.fExpected);
        EXPECT_FLOAT_EQ(xCar.m_xVelocity.y, c.xVelocity.y) << "the car's own velocity keeps all three";
        EXPECT_FLOAT_EQ(xCar.m_xVehicle.m_fAngVelocity, -0.5f);
        EXPECT_EQ(xCar.m_xVehicle.m_eMovementMode, 3u);
        EXPECT_EQ(xCar.m_xVehicle.m_uPassengerCount, 1u);
    }
}

TEST_F(VehicleRecordTest, VisionTimersFollowTheBrainsKnowledgeOfEachPlayerBySlot)
{
    // Player 1001 in slot 0, 1002 in slot 1: a GUID of 1000 would be the server machine.
    Talmor_ServerEntity_Actor* pxA = MakePlayer(PLAYER_A, 7461, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0);
    Talmor_ServerEntity_Actor* pxB = MakePlayer(PLAYER_B, 7462, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1);
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_TANK, 7452, CAR);
    struct Case
    {
        const char* szWhat;
        bool bKnownA;
        Talmor_VehicleKnowledge xA;
        f32 fFieldA;
        u32 uStateIfLastIsA;
    };
    // A timer counts just in state 0, as a fraction of 100: 30 gives 0.3. State 1 gives 0.0 even
    // with 55 stored, and states 2 and 3 give 1.0 whatever the timer holds, as does a player the
    // brain has no record of.
    const Case axCases[] = {
        {"no record", false, {}, 1.0f, 0},
        {"state 0 seen for 30", true, {0, 30.0f}, 0.3f, 0},
        {"state 2 with a negative timer", true, {2, -1.0f}, 1.0f, 2},
        {"state 1", true, {1, 55.0f}, 0.0f, 1},
        {"state 3", true, {3, 20.0f}, 1.0f, 3},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        m_xBrain.m_xKnowledge.clear();
        if (c.bKnownA)
            m_xBrain.m_xKnowledge[pxA->GetGuid()] = c.xA;
        // The second player stays in state 0 at 40 in each case, so its 0.4 shows that the first
        // player's entry does not spill into the other slot.
        m_xBrain.m_xKnowledge[pxB->GetGuid()] = {0, 40.0f};
        Talmor_Msg_Tank_ClientUpdate xRecord;
        xRecord.Fill(*pxVehicle, 0.0f, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), false);
        EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[0], c.fFieldA);
        EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[1], 0.4f);
        EXPECT_FLOAT_EQ(xRecord.GetVisionTimer(0), c.fFieldA * 100.0f);
        EXPECT_FLOAT_EQ(xRecord.GetVisionTimer(5), 100.0f) << "a slot the record does not carry";
    }
    // The knowledge state is that of the last player in the list; without a brain nobody is known.
    pxVehicle->SetVehicleBrain(nullptr);
    Talmor_Msg_ArmouredCar_ClientUpdate xBlind;
    xBlind.Fill(*pxVehicle, 0.0f, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(xBlind.m_xVision.m_afVisionTimers[0], 1.0f);
    EXPECT_FLOAT_EQ(xBlind.m_xVision.m_afVisionTimers[1], 1.0f);
    EXPECT_EQ(xBlind.m_xVision.m_eKnowledgeState, 0u);
}

// A single slot stores the value divided by 100. Slot 2 is reported and changes neither timer,
// while the value for all players stores 1.0 in both, even with 75 passed in.
TEST_F(VehicleRecordTest, SettingAVisionTimerForEveryoneOrForASlotOutsideTheTwo)
{
    Talmor_Msg_Tank_ClientUpdate xRecord;
    xRecord.SetVisionTimer(25.0f, 0);
    xRecord.SetVisionTimer(50.0f, 1);
    EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[0], 0.25f);
    EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[1], 0.5f);
    {
        Kelto_TestAssertCapture xAsserts;
        xRecord.SetVisionTimer(75.0f, 2);
        EXPECT_TRUE(xAsserts.Has("cannot be set for more than 2 players"));
    }
    EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[0], 0.25f);
    EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[1], 0.5f);
    xRecord.SetVisionTimer(75.0f, Talmor_Msg_VehicleVision::iALL_PLAYERS);
    EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[0], 1.0f);
    EXPECT_FLOAT_EQ(xRecord.m_xVision.m_afVisionTimers[1], 1.0f);
}
