#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_truck_movement.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving_test_support.h"

namespace
{
using talmor_driving_test::DrivingFixture;
typedef Talmor_Behaviour_Truck_Movement TruckMovement;

// Node 8651 at the origin facing +z; link 8661 of 20 along +z to 8652; 8662 goes on to the right
// (a gentle bend) to 8653, a dead end.
class TruckMovementTest : public DrivingFixture
{
protected:
    // Without the second link, node 8652 has no way out and becomes the end of the route. Its list
    // of links must then be empty too, so that it does not name a link the net does not have.
    void Build(Kelto_Entity_Server* (*pfnCreate)(u32) = &Talmor_ServerVehicle_Truck::Create, bool bSecondLink = true)
    {
        m_xNet.Node(8651, {0, 0, 0}, {8661});
        m_xNet.Node(8652, {0, 0, 20}, bSecondLink ? std::vector<u32>{8662} : std::vector<u32>{});
        m_xNet.Node(8653, {10, 0, 40});
        m_xNet.Link(8661, 8651, 8652);
        if (bSecondLink)
            m_xNet.Link(8662, 8652, 8653);
        MakeVehicle(pfnCreate, 8651);
        m_pxTruck.reset(new TruckMovement(m_pxBrain.get()));
    }
    void TearDown() override
    {
        m_pxTruck.reset();
        DrivingFixture::TearDown();
    }
    bool InState(s32 iState) const { return m_pxTruck->GetTraversalState() == iState; }
    std::vector<u8> Save()
    {
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { m_pxTruck->WriteToChunkStream(x); });
    }
    // The speed limit is set after Start and before the first frame, so the truck never drives at
    // another limit. An ASSERT in here leaves only this helper and not the calling test, which
    // then goes on with its own checks.
    void StartDriving(f32 fMaxSpeed = 4.0f)
    {
        ASSERT_TRUE(m_pxTruck->Start());
        Send(*m_pxTruck, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(fMaxSpeed, false));
        Frame(*m_pxTruck);
        ASSERT_TRUE(InState(TruckMovement::TRAVERSAL_STATE_ON_LINK));
    }
    std::unique_ptr<TruckMovement> m_pxTruck;
};

TEST_F(TruckMovementTest, ItRunsOnOntoTheNextLinkKeepingItsFollowTargetFiveAheadAcrossTheJoint)
{
    Build();
    StartDriving();
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_START_ANIM), 1u) << "from a standstill";
    ASSERT_TRUE(RunUntil(*m_pxTruck, [&] { return InState(TruckMovement::TRAVERSAL_STATE_MOVE_TO_DESTINATION); }));
    // The next link is chosen before the truck gets to the joint, because the follow target has to
    // move onto it while the truck is still on the first link.
    EXPECT_EQ(m_pxTruck->GetNextLinkGuid(), 8662u);
    u32 uOnNext = 0;
    ASSERT_TRUE(RunUntil(*m_pxTruck, [&] {
        if (InState(TruckMovement::TRAVERSAL_STATE_MOVE_TO_DESTINATION) && m_pxTruck->IsTargetOnNextLink())
        {
            ++uOnNext;
            // Along the route: what is left of this link plus the distance on the next one.
            const f32 fLeft = 20.0f - m_pxTruck->GetDistanceOnLink();
            // With the truck at 17 of 20, for example, 3 units are left and the target must be 2
            // along the next link. Measuring along the route keeps the target from jumping at the
            // bend.
            EXPECT_NEAR(fLeft + m_pxTruck->GetDistanceOnNextLink(), 5.0f, 1e-3f);
        }
        return m_pxTruck->GetLinkGuid() == 8662u;
    }));
    // Makes sure that the check inside the loop really ran on several frames; without it the test
    // would pass even if the target never crossed over.
    EXPECT_GT(uOnNext, 3u);
    EXPECT_TRUE(InState(TruckMovement::TRAVERSAL_STATE_ON_LINK));
    EXPECT_GT(m_pxTruck->GetSpeed(), 3.0f) << "no stop at the joint";
    EXPECT_EQ(m_pxTruck->GetNodeGuid(), 8652u);
    EXPECT_EQ(m_pxBrain->GetStartNodeGUID(), 8652u);
    EXPECT_EQ(m_xWorld.CountFired(8661, 115), 1u);
    EXPECT_EQ(m_xWorld.CountFired(8652, 11), 1u);
    EXPECT_EQ(m_xWorld.CountFired(8652, 115), 1u);
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_START_ANIM), 1u) << "not at speed";
}

// The end of the route is approached in steps: normal speed, a crawl at 0.5, then a creep that
// runs down to 0.
TEST_F(TruckMovementTest, WithoutANextLinkTheRouteEndsInACreepToAStop)
{
    Build(&Talmor_ServerVehicle_Truck::Create, false);
    StartDriving(6.0f);
    ASSERT_TRUE(RunUntil(*m_pxTruck, [&] { return InState(TruckMovement::TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION); }));
    EXPECT_GT(m_pxTruck->GetDeceleration(), 0.0f);
    bool bCrawl = false, bCreep = false;
    // Keeps the last speed seen outside 3 units. It starts at -1 so that the check fails if the
    // truck was never seen that far out.
    f32 fSpeedAt3 = -1.0f;
    ASSERT_TRUE(RunUntil(*m_pxTruck, [&] {
        // The distance left to the node decides which speeds are allowed. Within 3 units the speed
        // may not fall below 0.5, or the truck would stall short of the end; only closer than 0.65
        // or while creeping may it go down to 0.
        const f32 r = (Kelto_Vector_3(0, 0, 20) - m_pxVehicle->GetPosition()).Magnitude();
        if (r > 3.0f)
            fSpeedAt3 = m_pxTruck->GetSpeed();
        else
            EXPECT_GE(m_pxTruck->GetSpeed(), r < 0.65f || m_pxTruck->IsCreeping() ? 0.0f : 0.5f) << r;
        // An exact comparison works here because the crawl is a fixed speed that is held, not one
        // passed through while braking.
        bCrawl = bCrawl || m_pxTruck->GetSpeed() == 0.5f;
        bCreep = bCreep || m_pxTruck->IsCreeping();
        return InState(TruckMovement::TRAVERSAL_STATE_AT_NODE);
    }));
    EXPECT_GT(fSpeedAt3, 0.5f) << "full speed until 3 from the end";
    EXPECT_TRUE(bCrawl);
    EXPECT_TRUE(bCreep);
    EXPECT_FLOAT_EQ(m_pxTruck->GetSpeed(), 0.0f);
    EXPECT_LT((m_pxVehicle->GetPosition() - Kelto_Vector_3(0, 0, 20)).Magnitude(), 0.85f);
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_STOP_ANIM), 1u);
    EXPECT_EQ(m_pxTruck->GetNodeGuid(), 8652u);
    // The node has no outgoing link, so the link becomes 999, and with nothing to follow the truck
    // stays here through the frames below.
    EXPECT_EQ(m_pxTruck->GetLinkGuid(), 999u);
    for (int i = 0; i < 20; ++i)
        Frame(*m_pxTruck);
    EXPECT_TRUE(InState(TruckMovement::TRAVERSAL_STATE_AT_NODE));
    EXPECT_EQ(m_pxVehicle->GetMovementMode(), TruckMovement::MOVEMENT_MODE_STOPPED);
}

TEST_F(TruckMovementTest, AStopAtNodeMakesTheTruckSlowDownAndStayThere)
{
    Build();
    StartDriving();
    // Link 8662 leads on from this node, and without the message the truck would run through at
    // speed. The stop animation and the frames spent waiting show that the stop-at node makes it a
    // real end.
    Send(*m_pxTruck, TALMOR_MSGID_STOP_AT_NODE, Guid(8652));
    ASSERT_TRUE(RunUntil(*m_pxTruck, [&] { return InState(TruckMovement::TRAVERSAL_STATE_AT_NODE); }));
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_STOP_ANIM), 1u);
    for (int i = 0; i < 30; ++i)
        Frame(*m_pxTruck);
    EXPECT_TRUE(InState(TruckMovement::TRAVERSAL_STATE_AT_NODE));
    EXPECT_LT((m_pxVehicle->GetPosition() - Kelto_Vector_3(0, 0, 20)).Magnitude(), 0.85f);
}

// Both conditions have to hold: the vehicle must be a truck and the world must say that it stops
// for threats. The two cars have the flag set and still drive on.
TEST_F(TruckMovementTest, OnlyATruckToldToStopsForItsNearestThreat)
{
    struct Case
    {
        const char* szWhat;
        Kelto_Entity_Server* (*pfnCreate)(u32);
        bool bStopsForThreats;
        bool bStops;
    };
    const Case axCases[] = {{"a truck with the flag clear", &Talmor_ServerVehicle_Truck::Create, false, false},
                            {"an armoured car", &Talmor_ServerVehicle_ArmouredCar::Create, true, false},
                            {"a passenger car", &Talmor_ServerVehicle_PassengerCar::Create, true, false},
                            {"a truck with the flag set", &Talmor_ServerVehicle_Truck::Create, true, true}};
    for (const Case& c : axCases)
    {
        Build(c.pfnCreate);
        m_xWorld.m_bStopsForThreats = c.bStopsForThreats;
        StartDriving();
        m_xWorld.m_bNearest = true;
        m_xWorld.m_xNearest.m_uGuid = 7003;
        for (int i = 0; i < 10; ++i)
            Frame(*m_pxTruck);
        EXPECT_EQ(InState(TruckMovement::TRAVERSAL_STATE_STOP), c.bStops) << c.szWhat;
        // A stop for a threat is marked in the same way as a stop by message, so code that reads
        // this flag cannot tell the two apart.
        EXPECT_EQ(m_pxTruck->IsStoppedByMessage(), c.bStops) << c.szWhat;
        // The behaviour goes first, since it was built on the brain of the world being reset. A
        // fresh world double then keeps threats and recorded messages of this case out of the next
        // one.
        m_pxTruck.reset();
        ResetWorld();
        m_xWorld = talmor_driving_test::DrivingWorldDouble();
    }
}

// The server's own answer: the level's unload-on-target flag of a truck is its stop for threats.
TEST_F(TruckMovementTest, TheServerStopsATruckForThreatsWhenTheLevelHasItUnloadOnTarget)
{
    struct Case
    {
        const char* szWhat;
        Kelto_Entity_Server* (*pfnCreate)(u32);
        bool bDismountOnTarget;
        bool bStops;
    };
    const Case axCases[] = {{"a truck without the flag", &Talmor_ServerVehicle_Truck::Create, false, false},
                            {"a truck with the flag", &Talmor_ServerVehicle_Truck::Create, true, true},
                            {"an armoured car", &Talmor_ServerVehicle_ArmouredCar::Create, true, false}};
    for (const Case& c : axCases)
    {
        Build(c.pfnCreate);
        // The cast gives null for the armoured car, so the flag is not set on it. Its case shows
        // that a vehicle of another type gets the answer no.
        if (Talmor_ServerVehicle_Truck* pxTruck = dynamic_cast<Talmor_ServerVehicle_Truck*>(m_pxVehicle))
            pxTruck->SetDismountOnTarget(c.bDismountOnTarget);
        // This is the world class the server uses and not the recording double, so the answer is
        // read from the vehicle itself.
        Talmor_VehicleDriving_World xServer;
        EXPECT_EQ(xServer.StopsForThreats(*m_pxVehicle), c.bStops) << c.szWhat;
        m_pxTruck.reset();
        ResetWorld();
        m_xWorld = talmor_driving_test::DrivingWorldDouble();
    }
}

// A stop that arrives while stopping is forbidden is kept, not dropped, and is carried out without
// a second stop message.
TEST_F(TruckMovementTest, CantStopDefersAStopUntilCanStopAndTheStopSendsItsAnimationOnce)
{
    Build();
    StartDriving();
    for (int i = 0; i < 20; ++i)
        Frame(*m_pxTruck);
    Send(*m_pxTruck, TALMOR_MSGID_VEHICLE_CANT_STOP);
    {
        Kelto_TestAssertCapture xReports;
        Send(*m_pxTruck, TALMOR_MSGID_STOP_VEHICLE, {0});
        EXPECT_TRUE(xReports.Has("Talmor_Behaviour_Truck_Movement::HandleMessage - Receiving a stop Message when we can't stop"));
    }
    EXPECT_TRUE(m_pxTruck->IsStopPending());
    for (int i = 0; i < 5; ++i)
        Frame(*m_pxTruck);
    EXPECT_TRUE(InState(TruckMovement::TRAVERSAL_STATE_ON_LINK));
    Send(*m_pxTruck, TALMOR_MSGID_VEHICLE_CAN_STOP);
    // The permission alone does not stop the truck: the pending stop is picked up by the next
    // frame, which also clears it.
    Frame(*m_pxTruck);
    EXPECT_TRUE(InState(TruckMovement::TRAVERSAL_STATE_STOP));
    EXPECT_FALSE(m_pxTruck->IsStopPending());
    ASSERT_TRUE(RunUntil(*m_pxTruck, [&] { return m_pxTruck->GetSpeed() == 0.0f; }));
    // These frames at rest would show a stop animation that is sent again on each frame spent
    // standing.
    for (int i = 0; i < 10; ++i)
        Frame(*m_pxTruck);
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_STOP_ANIM), 1u);
    EXPECT_TRUE(m_pxBrain->m_xVelocity == Kelto_Vector_3(0, 0, 0));
    // Started again from a standstill: the start animation.
    Send(*m_pxTruck, TALMOR_MSGID_START_VEHICLE);
    // The first of the two came from StartDriving. The second is sent while the start message is
    // handled, before any frame runs.
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_START_ANIM), 2u);
    // At speed, a start sends none.
    Send(*m_pxTruck, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(3.0f, true));
    Send(*m_pxTruck, TALMOR_MSGID_START_VEHICLE);
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_START_ANIM), 2u);
    // The tank's forced link is not the truck's.
    Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE, Guid(8662), uVEHICLE);
    EXPECT_FALSE(m_pxTruck->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
}

TEST_F(TruckMovementTest, TheSteeringAngleIsSignedByTheVehiclesRightAxis)
{
    Build();
    StartDriving();
    Frame(*m_pxTruck);
    const Talmor_ServerVehicle_Truck* pxTruck = Talmor_ServerVehicle_Truck::FindByGUID(uVEHICLE);
    ASSERT_NE(pxTruck, nullptr);
    struct Case
    {
        f32 fFaceX, fFaceZ;
        f32 fSign;
    };
    // The route runs along +z: a truck facing left of it steers right (positive), and the other way.
    for (const Case& c : {Case{-0.5f, 1.0f, 1.0f}, Case{0.5f, 1.0f, -1.0f}})
    {
        m_pxVehicle->SetOrientation(talmor_driving_test::FacingMatrix(Kelto_Vector_3(c.fFaceX, 0, c.fFaceZ)));
        // Called directly and not through Frame, so that the behaviour works from exactly the
        // facing set above.
        m_pxTruck->PerFrameUpdate(0.1f);
        EXPECT_NEAR(std::fabs(m_pxTruck->GetMovementAngle()), std::atan(0.5f), 0.02f);
        Talmor_ServerVehicle_Truck* pxMutable = Talmor_ServerVehicle_Truck::FindByGUID(uVEHICLE);
        EXPECT_GT(pxMutable->GetMovementAngle() * c.fSign, 0.0f) << c.fFaceX;
        EXPECT_GT(pxMutable->GetTargetTurnDirection().z, 0.99f);
    }
}

TEST_F(TruckMovementTest, APausedGameNeverPutsAnInfiniteSpeedOnTheVehicle)
{
    Build(&Talmor_ServerVehicle_Truck::Create, false);
    StartDriving();
    for (int i = 0; i < 20; ++i)
        Frame(*m_pxTruck);
    // With time standing still, a division by the scaled frame time would give infinity or NaN.
    // Such a value would spread from the deceleration to the speed and on to the vehicle and the
    // brain, so it is looked for at every stage.
    m_xWorld.m_fTimeScale = 0.0f;
    Send(*m_pxTruck, TALMOR_MSGID_STOP_VEHICLE, {1});
    EXPECT_TRUE(std::isfinite(m_pxTruck->GetDeceleration()));
    Frame(*m_pxTruck);
    EXPECT_TRUE(std::isfinite(m_pxTruck->GetSpeed()));
    EXPECT_TRUE(std::isfinite(m_pxVehicle->GetSpeed()));
    EXPECT_TRUE(std::isfinite(m_pxBrain->m_xVelocity.z));
    EXPECT_TRUE(std::isfinite(m_pxTruck->GetFacing().z)) << "the turn rate uses 0.001";
}

TEST_F(TruckMovementTest, MessagesWithoutTheirDataAndUnusableSpeedsChangeNothing)
{
    Build();
    StartDriving();
    // The messages below are too short or carry a speed that cannot be used. No frame runs before
    // the second save, so equal bytes show that none of them left a mark.
    const std::vector<u8> aucBytes = Save();
    Send(*m_pxTruck, TALMOR_MSGID_STOP_VEHICLE);
    Send(*m_pxTruck, TALMOR_MSGID_STOP_AT_NODE, {1, 2});
    Send(*m_pxTruck, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, {0, 0, 0x80});
    Send(*m_pxTruck, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(std::numeric_limits<f32>::quiet_NaN(), true));
    Send(*m_pxTruck, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(-3.0f, true));
    EXPECT_EQ(Save(), aucBytes);
}

TEST_F(TruckMovementTest, SavedBlocksRoundTripAndOlderVersionsReadTheirSubsets)
{
    Build();
    StartDriving();
    for (int i = 0; i < 30; ++i)
        Frame(*m_pxTruck);
    // Turns the flag away from its default. Otherwise a reader that skipped it would still pass
    // the round trip, and the older versions could not be seen to fall back to the default.
    Send(*m_pxTruck, TALMOR_MSGID_VEHICLE_CANT_STOP);
    const std::vector<u8> au = Save();
    TruckMovement xCopy(m_pxBrain.get());
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
        ASSERT_TRUE(xCopy.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), au.size());
    }
    EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xCopy.WriteToChunkStream(x); }), au);
    EXPECT_FALSE(xCopy.CanStop());
    EXPECT_EQ(xCopy.GetLinkGuid(), 8661u);

    // The tail is 4 bytes that came with version 2, two flags and the 4-byte count of fired
    // events. Cutting all 10 bytes gives a version 1 block, cutting 6 gives version 2.
    const size_t uTail = 4 + 1 + 1 + 4;
    struct Case
    {
        s32 iVersion;
        size_t uDrop;
        bool bAcceleration;
    };
    for (const Case& c : {Case{1, uTail, false}, Case{2, uTail - 4, true}})
    {
        std::vector<u8> aucOld(au.begin(), au.end() - static_cast<std::ptrdiff_t>(c.uDrop));
        std::memcpy(aucOld.data(), &c.iVersion, 4);
        TruckMovement xOld(m_pxBrain.get());
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucOld.size()), aucOld.data());
        ASSERT_TRUE(xOld.ReadFromChunkStream(xIn)) << c.iVersion;
        EXPECT_EQ(xIn.GetPosition(), aucOld.size()) << c.iVersion;
        EXPECT_EQ(xOld.GetLinkGuid(), 8661u) << c.iVersion;
        EXPECT_TRUE(xOld.CanStop()) << "not in version " << c.iVersion;
    }
    {
        std::vector<u8> aucBad = au;
        const u32 uHuge = 0x7FFFFFFFu;
        // Link 8661 has no events, so no entries follow the count and it is the last 4 bytes of
        // the block. With nothing behind it, the huge count cannot fit, and the read must fail
        // with a report before it tries to fetch the entries.
        std::memcpy(aucBad.data() + au.size() - 4, &uHuge, 4);
        TruckMovement xBad(m_pxBrain.get());
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBad.size()), aucBad.data());
        EXPECT_FALSE(xBad.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xReports.Has("fired events do not fit the block"));
    }
}
} // namespace
