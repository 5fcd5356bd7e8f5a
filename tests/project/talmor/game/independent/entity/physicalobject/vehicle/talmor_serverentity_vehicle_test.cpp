/*
 * Drives server vehicles through seating, dismounting, damage, destruction, running over and saved
 * records. Vehicles come from the shared fixture, which stands in for the world and the brain:
 * tests set what the world reports and read back what the brain was told. Sent messages and fired
 * events pile up until TakeSent or TakeFired drains them, so several tests drain them just before
 * the step they examine. Save tests edit the bytes of a written record to imitate older versions
 * or added events. The last test swaps the world double for the real one and lets the physics
 * system find the contact.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/vehicle/talmor_vehicle_test_support.h"

using namespace talmor_vehicle_test;

namespace
{
// The two cap values are part keys: a hit whose part matches one of them destroys the vehicle
// through that cap. The tests recognise the wreck state when it reaches the world double.
const u32 FUEL_CAP_0 = 0x746F0, FUEL_CAP_1 = 0x746F1, WRECK_STATE = 0x74655;

// A vehicle kind with two fuel caps and a wreck state, as the kinds that burn have.
class FuelCapVehicle : public Vehicle
{
public:
    // The entity and physical object constructors are called here because both are virtual bases,
    // which the language leaves to the most derived class to initialise.
    FuelCapVehicle(u16 usClassification, u32 uGuid, bool bMostDerived)
        : Kelto_Entity_Server(usClassification, uGuid), Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
          Vehicle(usClassification, uGuid, bMostDerived)
    {
    }
    u32 GetNumFuelCaps() override { return 2; }
    u32 GetFuelCapPartKey(u32 uIndex) override { return uIndex == 0 ? FUEL_CAP_0 : FUEL_CAP_1; }
    // Notes each request along with its arguments, so a test can tell apart a wreck built in the
    // right state and a state that was not asked for at all.
    u32 GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap) override
    {
        m_axStateAsked.push_back({bViaFuelCap, uFuelCap});
        return WRECK_STATE;
    }
    std::vector<std::pair<bool, u32>> m_axStateAsked;
};

// The vehicle's record with event 3 bound to block 0 and event 15 to block 1 of the fixture's level.
std::vector<u8> WithDeathEvents(std::vector<u8> aucRecord)
{
    // Vehicle, game and engine versions, then the server entity's part with its event count at 27.
    const u32 uCountAt = 27;
    s32 iCount = 0;
    std::memcpy(&iCount, aucRecord.data() + uCountAt, 4);
    // Guards the hard-coded offset: a freshly saved vehicle has no events, so a value other than 0
    // suggests that the layout ahead of the count has moved.
    EXPECT_EQ(iCount, 0);
    iCount = 2;
    std::memcpy(aucRecord.data() + uCountAt, &iCount, 4);
    const u16 ausEvents[4] = {3, 0, 15, 1};
    const u8* puc = reinterpret_cast<const u8*>(ausEvents);
    // The four numbers go in straight after the count as two pairs of event and block, and
    // everything behind them moves up by 8 bytes.
    aucRecord.insert(aucRecord.begin() + uCountAt + 4, puc, puc + sizeof(ausEvents));
    return aucRecord;
}

// The v6 record cut back to an older version: each older one lacks the last fields of the newer.
std::vector<u8> AsVersion(std::vector<u8> aucRecord, u32 uVersion)
{
    // Bytes to cut from the end, indexed by version. Version 5 lacks the 4 byte wreck GUID,
    // version 4 also the 4 byte wheel flags, version 3 one byte more for the dismount order, and
    // version 2 another single byte.
    static const u32 s_auTail[] = {10, 10, 10, 9, 8, 4, 0};
    aucRecord.resize(aucRecord.size() - s_auTail[uVersion]);
    // The version is the first word of the record, and the reader must find the older number there
    // to stop before the fields just removed.
    std::memcpy(aucRecord.data(), &uVersion, 4);
    return aucRecord;
}

// The instigator is the attacker's GUID plus one, so a swap of the two in a message would be
// noticed. With the default part of -1 the hit names no part.
Talmor_PhysicalObject_DamageRequest DamageServerentityVehicle(u32 uAttacker, f32 fAmount, s32 iPart = -1)
{
    Talmor_PhysicalObject_DamageRequest x;
    x.m_uAttackerGuid = uAttacker;
    x.m_uInstigatorGuid = uAttacker + 1;
    x.m_fAmount = fAmount;
    x.m_iHitPart = iPart;
    x.m_xHitPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    return x;
}

class ServerVehicleTest : public VehicleFixture
{
};
} // namespace

// The box is widened by 1.3 in X and Y but not in Z. From a default height of 4.8 the half extent
// is 2.4, which becomes 3.12.
TEST_F(ServerVehicleTest, ABoxAroundTheVehicleThatModeFourLengthensForward)
{
    const Kelto_Bounding_Box& xDefault = Vehicle::GetDefaultCollisionBox();
    EXPECT_FLOAT_EQ(xDefault.MinY, -4.8f) << "Y points down: the box hangs below the origin";
    EXPECT_FLOAT_EQ(xDefault.MaxY, 0.0f);
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    pxVehicle->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 100.0f));
    pxVehicle->UpdateCollisionBox();
    const Kelto_OBB xStill = pxVehicle->GetCollisionBox();
    EXPECT_NEAR(xStill.GetHalfExtentX(), 4.3f * 1.3f, 1e-4f);
    EXPECT_NEAR(xStill.GetHalfExtentY(), 2.4f * 1.3f, 1e-4f);
    EXPECT_NEAR(xStill.GetHalfExtentZ(), 4.3f, 1e-4f);
    EXPECT_NEAR(xStill.GetCentre().z, 100.0f, 1e-4f);
    // The box is rebuilt after the mode changes. Adding 10 to the half length and 10 to the centre
    // leaves the rear end where it was: 100 - 4.3 and 110 - 14.3 are both 95.7.
    pxVehicle->SetMovementMode(Vehicle::MOVEMENT_MODE_LONG_BOX);
    pxVehicle->UpdateCollisionBox();
    const Kelto_OBB xLong = pxVehicle->GetCollisionBox();
    EXPECT_NEAR(xLong.GetHalfExtentZ(), 4.3f + 10.0f, 1e-4f);
    EXPECT_NEAR(xLong.GetCentre().z, 110.0f, 1e-4f) << "the 20 extra metres lie ahead";
}

TEST_F(ServerVehicleTest, WheelHashesAndTheDismountOrderTables)
{
    const u32 auWheels[] = {0x8EEE4832, 0x4F311F51, 0xE9D961A8, 0x51A9349B};
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(Vehicle::GetWheelHash(u), auWheels[u]);
    // The capture begins after the four valid lookups. Index 4 is the first one out of range; it
    // is reported and returns 0.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(Vehicle::GetWheelHash(4), 0u);
    EXPECT_TRUE(xAsserts.Has("unexpected wheel index"));

    // The order tables are filled at run time, so this call has to come before they are read.
    Vehicle::InitialiseTrooperDismountOrders();
    const u32 auRearSeats[] = {7, 4, 6, 3, 5, 2};
    const Talmor_TrooperDismountEntry* pxRear = Vehicle::GetTrooperDismountOrder(Vehicle::ORDER_REAR_ONLY);
    const Talmor_TrooperDismountEntry* pxB2 = Vehicle::GetTrooperDismountOrder(Vehicle::ORDER_B2);
    const u32 auB2Kinds[] = {0, 0, 3, 4, 3, 4};
    for (u32 u = 0; u < 6; ++u)
    {
        EXPECT_EQ(pxRear[u].m_uSeat, auRearSeats[u]);
        EXPECT_EQ(pxRear[u].m_uKind, 0u);
        EXPECT_EQ(pxB2[u].m_uKind, auB2Kinds[u]);
    }
    // The count used as an index is one past the last order and gives null, not a table.
    EXPECT_EQ(Vehicle::GetTrooperDismountOrder(Vehicle::NUM_DISMOUNT_ORDERS), nullptr);
}

TEST_F(ServerVehicleTest, DismountOrdersTakeTheSeatMaskOnceAndAShortOneNobody)
{
    struct Case
    {
        const char* szWhat;
        std::vector<u8> aucData;
        u32 uDismountedSeats;
        bool bOrdered;
    };
    // Bit 0 stands for all seats, and seat n has bit n + 1: 0x6 has bits 1 and 2 set, so seats 0
    // and 1 leave and the result is 0x03. Two bytes do not make up a mask and are ignored, just
    // like an empty message.
    const Case axCases[] = {
        {"bit 0 orders every seat", Words({0x1}), 0xFF, true},
        {"bits 1 and 2 order seats 0 and 1", Words({0x6}), 0x03, true},
        {"no data", {}, 0, false},
        {"a mask shorter than a word", {0x6, 0x0}, 0, false},
    };
    u32 uGuid = 7450;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid++, CAR);
        // The vehicle's GUID times ten leaves room for its eight passengers, so no two cases share
        // an actor.
        for (u32 u = 0; u < Vehicle::uNUM_SEATS; ++u)
            Seat(*pxVehicle, u, uGuid * 10 + u);
        ASSERT_EQ(pxVehicle->GetPassengerCount(), 8u);
        Kelto_TestAssertCapture xAsserts;
        // The message counts as handled even when the order is too short to act on; the report and
        // the unchanged seats are what show the difference.
        EXPECT_TRUE(Hand(*pxVehicle, TALMOR_MSGID_DISMOUNT_PASSENGERS, c.aucData));
        EXPECT_EQ(xAsserts.Has("Dismount order of"), !c.bOrdered);
        // Gathers the eight seat flags into one word, seat 0 in bit 0, which makes the comparison
        // independent of the order's own bit numbering.
        u32 uDismounted = 0;
        for (u32 u = 0; u < Vehicle::uNUM_SEATS; ++u)
            uDismounted |= pxVehicle->IsSeatDismounted(u) ? 1u << u : 0u;
        EXPECT_EQ(uDismounted, c.uDismountedSeats);
        EXPECT_EQ(pxVehicle->IsDismountOrdered(), c.bOrdered);
        // Ordered-out passengers keep their seats until they leave.
        EXPECT_EQ(pxVehicle->GetPassengerCount(), 8u);
        // A second full order after a handled one changes nothing.
        EXPECT_TRUE(Hand(*pxVehicle, TALMOR_MSGID_DISMOUNT_PASSENGERS, Words({0x1})));
        // The 0x1 just sent asks for all seats. After an accepted 0x6 the seats must remain 0x03,
        // because the vehicle takes one order; after an ignored one it must work in full.
        if (c.bOrdered)
        {
            u32 uAfter = 0;
            for (u32 u = 0; u < Vehicle::uNUM_SEATS; ++u)
                uAfter |= pxVehicle->IsSeatDismounted(u) ? 1u << u : 0u;
            EXPECT_EQ(uAfter, c.uDismountedSeats);
        }
        else
            EXPECT_TRUE(pxVehicle->IsSeatDismounted(7)) << "an ignored short order leaves the next one to act";
    }
}

TEST_F(ServerVehicleTest, SeatsFillOnlyAtAMarkerAndEmptyWhenThePassengerLeaves)
{
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    // Seat markers lie 0x100 apart from the first, so this removes the marker of seat 3 and leaves
    // seat 2 usable.
    m_xWorld.m_xMissingMarkers.insert(SEAT_MARKER + 0x100 * 3);
    Seat(*pxVehicle, 2, 7460);
    Seat(*pxVehicle, 3, 7461);
    EXPECT_EQ(pxVehicle->GetPassengerGuid(2), 7460u);
    EXPECT_EQ(pxVehicle->GetPassengerGuid(3), (u32)KELTO_GUID_UNREGISTERED) << "no marker: no seat records it";
    EXPECT_TRUE(pxVehicle->IsPassenger(7460));
    EXPECT_FALSE(pxVehicle->IsPassenger(7461));
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(7460)->GetVehicleGuid(), 7450u);
    {
        Kelto_TestAssertCapture xAsserts;
        // No actor has GUID 7499, so the call reports the failed lookup.
        pxVehicle->CreateAndAddPassenger(7499, FIRST_SEAT, 0);
        EXPECT_TRUE(xAsserts.Has("Failed to find Passenger Actor"));
    }
    const bool abSeat2[8] = {false, false, true, false, false, false, false, false};
    pxVehicle->DismountPassengers(abSeat2);
    EXPECT_TRUE(pxVehicle->IsSeatDismounted(2));
    // Leaving clears both the seat's GUID and its dismounted flag, so the next occupant is not
    // treated as already ordered out. Removing the same passenger again changes nothing.
    pxVehicle->RemovePassenger(7460);
    EXPECT_EQ(pxVehicle->GetPassengerGuid(2), (u32)KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxVehicle->IsSeatDismounted(2));
    pxVehicle->RemovePassenger(7460);
    EXPECT_EQ(pxVehicle->GetPassengerCount(), 0u);
}

// A driver who dies stops the vehicle it sits in; one that no seat records (its marker missing)
// has no vehicle to stop, and its stop does not come back to the soldier as a message for it.
TEST_F(ServerVehicleTest, ADyingDriverStopsItsVehicleAndOneNoSeatRecordsStopsNothing)
{
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    m_xWorld.m_xMissingMarkers.insert(SEAT_MARKER + 0x100 * 3);
    Talmor_ServerEntity_Actor* pxSeated = Seat(*pxVehicle, 2, 7460);
    Talmor_ServerEntity_Actor* pxUnseated = Seat(*pxVehicle, 3, 7461);
    ASSERT_EQ(pxUnseated->GetVehicleGuid(), (u32)KELTO_GUID_UNREGISTERED);
    // Both soldiers are marked as sitting in the truck seat, so their deaths differ just in
    // whether a vehicle recorded them.
    for (Talmor_ServerEntity_Actor* pxActor : {pxSeated, pxUnseated})
        pxActor->SetInTruckSeat(0, true);
    // Drops what seating may have posted. The unseated soldier is killed first so that the list
    // can be checked as empty before the other one adds its stop.
    m_xBrain.m_ausPosted.clear();
    Kelto_TestAssertCapture xAsserts;
    pxUnseated->Kill();
    EXPECT_FALSE(xAsserts.Has("Unhandled message")) << xAsserts.Text();
    EXPECT_TRUE(m_xBrain.m_ausPosted.empty());
    pxSeated->Kill();
    EXPECT_EQ(m_xBrain.m_ausPosted, std::vector<u16>{TALMOR_MSGID_STOP_VEHICLE});
    EXPECT_FALSE(xAsserts.Has("Unhandled message")) << xAsserts.Text();
}

TEST_F(ServerVehicleTest, AnAttackerOfTheVehiclesOwnAllegianceChangesNothingEvenWhenFatal)
{
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    pxVehicle->SetAllegiance(FRIEND);
    Talmor_ServerEntity_Actor* pxFriend = MakeActor(7460, Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    pxFriend->SetAllegiance(FRIEND);
    // Forced and far above the vehicle's 500 health, the hit is still dropped for its attacker's
    // allegiance: health is unchanged, the brain learns nothing and no message goes out.
    pxVehicle->ApplyDamage(DamageServerentityVehicle(7460, 10000.0f), true, false);
    EXPECT_FALSE(pxVehicle->IsDestroyed());
    EXPECT_FLOAT_EQ(pxVehicle->GetHealth(), 500.0f);
    EXPECT_TRUE(m_xBrain.m_auLearned.empty());
    EXPECT_TRUE(OfID(TakeSent(), TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE).empty());

    // An enemy's smaller hit hurts and teaches the brain where the attacker is.
    Talmor_ServerEntity_Actor* pxEnemy = MakeActor(7461, Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    pxEnemy->SetAllegiance(ENEMY);
    // 100 from 500 leaves 400, and since the hit is not forced the vehicle survives. The enemy
    // stands 5 ahead of the vehicle, which is the distance passed to the brain.
    pxVehicle->ApplyDamage(DamageServerentityVehicle(7461, 100.0f), false, false);
    EXPECT_FALSE(pxVehicle->IsDestroyed());
    EXPECT_FLOAT_EQ(pxVehicle->GetHealth(), 400.0f);
    ASSERT_EQ(m_xBrain.m_auLearned.size(), 1u);
    EXPECT_EQ(m_xBrain.m_auLearned[0], 7461u);
    EXPECT_FLOAT_EQ(m_xBrain.m_fLastDistance, 5.0f);
}

TEST_F(ServerVehicleTest, DestroyedThroughTheSecondFuelCapTellsTheClientsThenFiresDeathEvents)
{
    // This first vehicle exists for its saved record. The events are spliced into that record and
    // read into the second vehicle, which is the one destroyed.
    FuelCapVehicle* pxTemplate = MakeVehicle<FuelCapVehicle>(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, WRECKING);
    const std::vector<u8> aucRecord = WithDeathEvents(Chunk(*pxTemplate));
    FuelCapVehicle* pxVehicle = MakeVehicle<FuelCapVehicle>(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7451, WRECKING);
    Read(*pxVehicle, aucRecord);
    ASSERT_EQ(pxVehicle->GetNumEvents(), 2);
    // The world double answers the wreck request with this GUID, which the vehicle has to store.
    m_xWorld.m_uWreckGuid = 7480;
    Talmor_ServerEntity_Actor* pxEnemy = MakeActor(7461, Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    pxEnemy->SetAllegiance(ENEMY);
    Talmor_ServerEntity_Actor* pxPassenger = Seat(*pxVehicle, 1, 7462);
    // Seating and creation may have queued messages and events already; both lists are emptied so
    // that what follows comes from the destruction.
    TakeSent();
    TakeFired();

    // 600 exceeds the 500 health, so no force is needed, and the part key selects the second cap,
    // index 1.
    pxVehicle->ApplyDamage(DamageServerentityVehicle(7461, 600.0f, (s32)FUEL_CAP_1), false, false);
    EXPECT_TRUE(pxVehicle->IsDestroyed());
    EXPECT_TRUE(pxPassenger->IsDead()) << "the passengers die with it";
    const std::vector<SentMessage> axSent = TakeSent();
    const std::vector<SentMessage> axFuelCap = OfID(axSent, TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP);
    ASSERT_EQ(axFuelCap.size(), 1u);
    // Three words: cap index, attacker, instigator. The 7462 in the last one comes from the damage
    // helper's plus one; that the passenger has the same GUID plays no part.
    ASSERT_EQ(axFuelCap[0].aucData.size(), 12u);
    EXPECT_EQ(Word(axFuelCap[0], 0), 1u);
    EXPECT_EQ(Word(axFuelCap[0], 1), 7461u);
    EXPECT_EQ(Word(axFuelCap[0], 2), 7462u);
    EXPECT_EQ(axFuelCap[0].uFrom, 7451u);
    EXPECT_EQ(OfID(axSent, TALMOR_MSGID_IS_INSIDE_EXPLODING_VEHICLE).size(), 1u);
    // Event 3 runs block 0, event 15 block 1, in that order.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{EventIDs()[0], EventIDs()[1]}));
    EXPECT_EQ(m_xBrain.m_uDeactivations, 1u);
    ASSERT_EQ(pxVehicle->m_axStateAsked.size(), 1u);
    // The wreck state is asked for once, with the fuel cap route and the index of the cap that was
    // hit.
    EXPECT_EQ(pxVehicle->m_axStateAsked[0], std::make_pair(true, 1u));
    EXPECT_EQ(m_xWorld.m_auWreckBlueprints, std::vector<u32>{WRECK_BLUEPRINT});
    EXPECT_EQ(m_xWorld.m_auWreckStates, std::vector<u32>{WRECK_STATE});
    EXPECT_EQ(pxVehicle->GetWreckGuid(), 7480u);
    EXPECT_EQ(pxVehicle->GetPhysicsObject(), nullptr) << "the wreck takes the body's place";

    // Destroyed once: later damage does nothing.
    pxVehicle->ApplyDamage(DamageServerentityVehicle(7461, 600.0f), true, false);
    EXPECT_TRUE(OfID(TakeSent(), TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE).empty());
    EXPECT_EQ(m_xBrain.m_uDeactivations, 1u);
}

TEST_F(ServerVehicleTest, DestroyedOtherwiseSendsThePositionAndKeepsItsBodyWithoutAWreck)
{
    FuelCapVehicle* pxVehicle = MakeVehicle<FuelCapVehicle>(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    TakeSent();
    // A hit on a part that is no fuel cap, forced though small.
    pxVehicle->ApplyDamage(DamageServerentityVehicle(7461, 1.0f, 0x1234), true, false);
    EXPECT_TRUE(pxVehicle->IsDestroyed());
    const std::vector<SentMessage> axExplosive = OfID(TakeSent(), TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE);
    ASSERT_EQ(axExplosive.size(), 1u);
    // Twelve bytes of hit position come first, then attacker and instigator as words 3 and 4.
    ASSERT_EQ(axExplosive[0].aucData.size(), 20u);
    f32 afPosition[3];
    std::memcpy(afPosition, axExplosive[0].aucData.data(), 12);
    EXPECT_FLOAT_EQ(afPosition[1], 2.0f);
    EXPECT_EQ(Word(axExplosive[0], 3), 7461u);
    EXPECT_EQ(Word(axExplosive[0], 4), 7462u);
    EXPECT_TRUE(pxVehicle->m_axStateAsked.empty()) << "no wreck blueprint: no wreck state is asked for";
    // This blueprint names no wreck, so nothing takes the body's place and it stays in the world.
    EXPECT_NE(pxVehicle->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxVehicle->GetWreckGuid(), (u32)KELTO_GUID_UNREGISTERED);
}

TEST_F(ServerVehicleTest, RunningOverHurtsActorsInFrontAndAtTheSideButNotBehind)
{
    struct Case
    {
        const char* szWhat;
        u32 uBlueprint;
        f32 fSpeed;
        Kelto_Vector_3 xAt;
        f32 fHealthAfter;
        bool bReported;
    };
    // Actors of maximum health 200 and health 5000 around a vehicle facing +Z at the origin.
    const Case axCases[] = {
        {"in front", CAR, 20.0f, Kelto_Vector_3(0.0f, 0.0f, 8.0f), 0.0f, false},
        {"at the side: 20/15 of 3 % of 200", CAR, 20.0f, Kelto_Vector_3(8.0f, 0.0f, 0.0f), 5000.0f - 8.0f, false},
        {"at the side below the reference speed: 3 %", CAR, 10.0f, Kelto_Vector_3(-8.0f, 0.0f, 1.0f), 5000.0f - 6.0f,
         false},
        {"behind", CAR, 20.0f, Kelto_Vector_3(0.0f, 0.0f, -8.0f), 5000.0f, false},
        {"too slow", CAR, 0.4f, Kelto_Vector_3(0.0f, 0.0f, 8.0f), 5000.0f, false},
        {"reference speed 0 is reported and 15 used", NO_REFERENCE, 20.0f, Kelto_Vector_3(8.0f, 0.0f, 0.0f),
         5000.0f - 8.0f, true},
    };
    u32 uGuid = 7450;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid, c.uBlueprint);
        pxVehicle->SetAllegiance(ENEMY);
        Talmor_ServerEntity_Actor* pxActor = MakeActor(uGuid + 20, c.xAt);
        pxActor->SetAllegiance(FRIEND);
        // Health is set far above the maximum so that the two cannot be confused: 3 % of 5000
        // would be 150, not 6.
        pxActor->SetMaxHealth(200.0f);
        pxActor->SetHealth(5000.0f);
        pxVehicle->SetSpeed(c.fSpeed);
        // The world double returns this list as the entities in contact, so position decides just
        // between front, side and rear.
        m_xWorld.m_auTouching = {uGuid + 20};
        Kelto_TestAssertCapture xAsserts;
        // The box is brought up to date with the vehicle's place before the actors are judged
        // against it.
        pxVehicle->UpdateCollisionBox();
        pxVehicle->ApplyRunOverDamage();
        EXPECT_NEAR(pxActor->GetHealth(), c.fHealthAfter, 0.01f);
        EXPECT_EQ(xAsserts.Has("run-over reference speed"), c.bReported);
        ++uGuid;
    }
    // Without a brain the vehicle runs nobody over.
    Vehicle* pxBlind = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7449, CAR, false);
    pxBlind->SetAllegiance(ENEMY);
    Talmor_ServerEntity_Actor* pxActor = MakeActor(7448, Kelto_Vector_3(0.0f, 0.0f, 8.0f));
    pxActor->SetAllegiance(FRIEND);
    pxActor->SetHealth(100.0f);
    pxBlind->SetSpeed(20.0f);
    // The actor is listed as touching and stands right ahead, so the missing brain is what spares
    // it. The list stays set for the friendly vehicle below, where the shared allegiance does the
    // same.
    m_xWorld.m_auTouching = {7448};
    pxBlind->ApplyRunOverDamage();
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);

    // A vehicle of the actor's own side runs it down without hurting it.
    Vehicle* pxFriendly = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7447, CAR);
    pxFriendly->SetAllegiance(FRIEND);
    pxFriendly->SetSpeed(20.0f);
    pxFriendly->UpdateCollisionBox();
    pxFriendly->ApplyRunOverDamage();
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);
}

TEST_F(ServerVehicleTest, OrdersForTheBrainAreConsumedWithOrWithoutOne)
{
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    for (u16 us : {TALMOR_MSGID_START_VEHICLE, TALMOR_MSGID_STOP_VEHICLE, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED,
                   TALMOR_MSGID_VEHICLE_CANT_STOP})
        EXPECT_TRUE(Hand(*pxVehicle, us, {1}));
    EXPECT_EQ(m_xBrain.m_ausPosted,
              (std::vector<u16>{TALMOR_MSGID_START_VEHICLE, TALMOR_MSGID_STOP_VEHICLE,
                                TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, TALMOR_MSGID_VEHICLE_CANT_STOP}));
    pxVehicle->SetVehicleBrain(nullptr);
    EXPECT_TRUE(Hand(*pxVehicle, TALMOR_MSGID_STOP_VEHICLE, {1}));
    EXPECT_EQ(m_xBrain.m_ausPosted.size(), 4u);
}

TEST_F(ServerVehicleTest, RecordsOfEveryVersionLoad)
{
    Vehicle* pxSaved = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    pxSaved->SetDismountOrdered(true);
    // Taken after the dismount order was set, so the record carries it; the wheel flags and wreck
    // GUID are written in by hand below.
    std::vector<u8> aucV6 = Chunk(*pxSaved);
    // The saved wheel flags and wreck GUID: the last eight bytes.
    const u32 uWheels = 0x5, uWreck = 7481;
    std::memcpy(aucV6.data() + aucV6.size() - 8, &uWheels, 4);
    std::memcpy(aucV6.data() + aucV6.size() - 4, &uWreck, 4);
    struct Case
    {
        u32 uVersion;
        u32 uWheels;
        u32 uWreck;
        bool bDismountAll;
    };
    // Values missing from an older record take their defaults: wheel flags 0, wreck 999, no
    // pending dismount. The wreck goes first at version 5, the wheels at 4 and the dismount at 3,
    // matching the bytes that AsVersion cuts.
    const Case axCases[] = {{6, 0x5, 7481, true}, {5, 0x5, 999, true}, {4, 0, 999, true}, {3, 0, 999, false},
                            {2, 0, 999, false}};
    u32 uGuid = 7451;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Vehicle* pxLoaded = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid++, CAR);
        Read(*pxLoaded, AsVersion(aucV6, c.uVersion));
        EXPECT_EQ(pxLoaded->GetWheelsDestroyedFlags(), c.uWheels);
        EXPECT_EQ(pxLoaded->GetWreckGuid(), c.uWreck);
        EXPECT_EQ(pxLoaded->IsDismountAllPending(), c.bDismountAll);
        EXPECT_FALSE(pxLoaded->IsDismountOrdered()) << "the handled order itself is not restored";
        EXPECT_FALSE(pxLoaded->IsDestroyed());
        EXPECT_NE(pxLoaded->GetPhysicsObject(), nullptr);
    }
}

TEST_F(ServerVehicleTest, AVehicleSavedAfterADismountOrderOrdersEveryPassengerOutEachFrame)
{
    Vehicle* pxSaved = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    pxSaved->SetDismountOrdered(true);
    Vehicle* pxLoaded = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7451, CAR);
    // Version 4 is the oldest one here that still holds the dismount order.
    Read(*pxLoaded, AsVersion(Chunk(*pxSaved), 4));
    ASSERT_TRUE(pxLoaded->IsDismountAllPending());
    Seat(*pxLoaded, 0, 7460);
    pxLoaded->Update();
    EXPECT_TRUE(pxLoaded->IsSeatDismounted(0));
    Seat(*pxLoaded, 5, 7461);
    // The pending order is not used up by the first frame; it is applied again to whoever is
    // seated at the time.
    pxLoaded->Update();
    EXPECT_TRUE(pxLoaded->IsSeatDismounted(5)) << "a passenger seated later is ordered out the next frame";
}

TEST_F(ServerVehicleTest, ADestroyedVehicleLoadsWithoutItsBodyAndTellsItsBrain)
{
    Vehicle* pxSaved = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    pxSaved->ApplyDamage(DamageServerentityVehicle(7461, 1000.0f), true, false);
    ASSERT_TRUE(pxSaved->IsDestroyed());
    Vehicle* pxLoaded = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7451, CAR);
    // Destroying the saved vehicle has already counted on the shared brain double, so the check is
    // for one more, not for a total.
    const u32 uBefore = m_xBrain.m_uDeactivations;
    Read(*pxLoaded, Chunk(*pxSaved));
    EXPECT_TRUE(pxLoaded->IsDestroyed());
    EXPECT_EQ(pxLoaded->GetPhysicsObject(), nullptr);
    // The loaded vehicle has to pass its destroyed state on to the brain, which is expected to
    // have happened once this call returns.
    pxLoaded->PostLoadInitialise();
    EXPECT_EQ(m_xBrain.m_uDeactivations, uBefore + 1);
}

// Blocking follows the speed seen in Update: still blocks, 3.0 frees, still again blocks.
TEST_F(ServerVehicleTest, AStillVehicleBlocksTheLinksUnderItUntilItMoves)
{
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    pxVehicle->Update();
    EXPECT_TRUE(pxVehicle->AreWaypointLinksBlocked());
    EXPECT_TRUE(pxVehicle->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_BLOCKS_WAYPOINT_LINKS);
    pxVehicle->SetSpeed(3.0f);
    pxVehicle->Update();
    EXPECT_FALSE(pxVehicle->AreWaypointLinksBlocked());
    pxVehicle->SetSpeed(0.0f);
    pxVehicle->Update();
    EXPECT_TRUE(pxVehicle->AreWaypointLinksBlocked());
    // A teleport lifts the block at once, without waiting for an Update, since the links concerned
    // lie under the old place.
    pxVehicle->Teleport(Kelto_Vector_3(5.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(), false);
    EXPECT_FALSE(pxVehicle->AreWaypointLinksBlocked());
}

TEST_F(ServerVehicleTest, ItsBodyIsInTheWorldWithTheVehicleBoxBeforeAndAfterItsRecord)
{
    // This server builds no client vehicle body, so the server vehicle's body is the one that blasts, shots
    // and contacts must meet: it starts enabled, and a record read without a collision descriptor keeps the
    // vehicle's box rather than the engine's actor-sized default.
    Vehicle* pxSaved = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7450, CAR);
    Vehicle* pxLoaded = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7451, CAR);
    Read(*pxLoaded, Chunk(*pxSaved));
    // The first vehicle has not read a record and the second has, so the same checks cover both
    // ways to a body.
    for (Vehicle* pxVehicle : {pxSaved, pxLoaded})
    {
        SCOPED_TRACE(pxVehicle->GetGuid());
        Kelto_Physics_Object* pxBody = pxVehicle->GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        EXPECT_FALSE(pxBody->IsDisabled());
        ASSERT_NE(pxBody->GetCollisionProxyData(), nullptr);
        const Kelto_Bounding_Box& xBox = pxBody->GetCollisionProxyData()->GetBoundingBox();
        EXPECT_FLOAT_EQ(xBox.MinY, Vehicle::GetDefaultCollisionBox().MinY);
        EXPECT_FLOAT_EQ(xBox.MaxX, Vehicle::GetDefaultCollisionBox().MaxX);
    }
}

TEST_F(ServerVehicleTest, ASoldierThatWalksIntoItTouchesItForThatFrameAndIsRunOver)
{
    // The real world's touching entities, through the physics system's update: a soldier walks into the front of a
    // vehicle standing at the origin, facing +Z.
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    // Null takes the double away, so that contacts come from the physics system.
    Talmor_Vehicle_World::Set(nullptr);
    Vehicle* pxVehicle = MakeVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, 7460, CAR);
    pxVehicle->SetAllegiance(ENEMY);
    Talmor_ServerEntity_Actor* pxActor =
        MakeActor(7461, Kelto_Vector_3(0.0f, 0.0f, Vehicle::GetDefaultCollisionBox().MaxZ + 0.5f));
    pxActor->SetAllegiance(FRIEND);
    pxActor->SetHealth(100.0f);
    Kelto_Physics_Object* pxWalker = pxActor->GetPhysicsObject();
    ASSERT_NE(pxWalker, nullptr);
    // The walker's body has to be enabled to take part in the physics update at all.
    pxWalker->SetDisabled(false);

    Kelto_TestAssertCapture xAsserts;
    std::vector<u32> auTouching;
    // The gap is 0.5 and a frame covers 5 / 90, about 0.056, so contact is due after roughly nine
    // frames. The limit of 30 keeps a missed contact from looping forever.
    for (u32 uFrame = 0; uFrame < 30 && auTouching.empty(); ++uFrame)
    {
        // Given again before each step, so the walker keeps pressing towards the vehicle whatever
        // the previous step did to its speed.
        pxWalker->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, -5.0f));
        xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
        Talmor_Vehicle_World::Get().GetTouchingEntities(*pxVehicle, auTouching);
    }
    // Its move fills both lists before the first step, whose check for last frame's entries has nothing to say.
    EXPECT_FALSE(xAsserts.Has("collision report not cleared")) << xAsserts.Text();
    EXPECT_EQ(auTouching, std::vector<u32>{7461});
    // The contact is recorded on the soldier's side too, naming the vehicle's owner GUID and body
    // handle. A null next entry means that the one meeting was listed once.
    const Kelto_Physics_ObjectCollisionReport* pxFelt = pxWalker->GetObjectContacts();
    ASSERT_NE(pxFelt, nullptr);
    EXPECT_EQ(pxFelt->m_uOwnerGuid, 7460u);
    EXPECT_EQ(pxFelt->m_iHandle, pxVehicle->GetPhysicsObjectHandle());
    EXPECT_EQ(pxFelt->m_pxNextReport, nullptr);

    // The contact came from the walker's own motion; the vehicle gets a speed here because one
    // that is too slow hurts nobody.
    pxVehicle->SetSpeed(20.0f);
    pxVehicle->UpdateCollisionBox();
    pxVehicle->ApplyRunOverDamage();
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 0.0f);

    // Once it stands clear, the next update lists nobody.
    pxWalker->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxWalker->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 30.0f));
    xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_System::Update();
    // The vector still holds 7461 from the loop, so finding it empty also shows that the call
    // replaces old contents and does not add to them.
    Talmor_Vehicle_World::Get().GetTouchingEntities(*pxVehicle, auTouching);
    EXPECT_TRUE(auTouching.empty());
    EXPECT_EQ(pxWalker->GetObjectContacts(), nullptr);
    // Puts the fixture's double back as the world in use.
    Talmor_Vehicle_World::Set(&m_xWorld);
}
