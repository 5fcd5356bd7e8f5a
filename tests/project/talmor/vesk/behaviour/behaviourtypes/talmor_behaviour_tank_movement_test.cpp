#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_tank_movement.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving_test_support.h"

namespace
{
using talmor_driving_test::DrivingFixture;
typedef Talmor_Behaviour_Tank_Movement TankMovement;

// Node 8601 at the origin facing +z; a link 8611 of 20 along +z to 8602; from there 8612 runs on
// straight to 8603 or turns right to 8604.
class TankMovementTest : public DrivingFixture
{
protected:
    // The flag only changes where link 8612 ends. From 8602 at (0,0,20) it leads to 8603 at
    // (0,0,40), the same +z direction as 8611, or to 8604 at (20,0,20), a right angle towards +x.
    // The behaviour comes last because it is built on the brain that MakeVehicle provides.
    void Build(bool bSharp)
    {
        m_xNet.Node(8601, {0, 0, 0}, {8611});
        m_xNet.Node(8602, {0, 0, 20}, {8612});
        m_xNet.Node(8603, {0, 0, 40});
        m_xNet.Node(8604, {20, 0, 20});
        // The three event distances are out of order on purpose: a behaviour that fired them by
        // index instead of by distance would be caught.
        m_xNet.Link(8611, 8601, 8602, {3.0f, 1.0f, 2.0f});
        m_xNet.Link(8612, 8602, bSharp ? 8604 : 8603);
        MakeVehicle(&Talmor_ServerVehicle_Tank::Create, 8601);
        m_pxTank.reset(new TankMovement(m_pxBrain.get()));
    }
    void TearDown() override
    {
        // The behaviour was built on a raw pointer to the fixture's brain, so it has to go before
        // the base class tears its own objects down.
        m_pxTank.reset();
        DrivingFixture::TearDown();
    }
    bool InState(s32 iState) const { return m_pxTank->GetTraversalState() == iState; }
    // The saved block serves as a full picture of the behaviour's saved state: two equal blocks
    // mean nothing that is saved has changed. Tests also patch single bytes of it to reach states
    // that no message can set.
    std::vector<u8> Save()
    {
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { m_pxTank->WriteToChunkStream(x); });
    }
    std::unique_ptr<TankMovement> m_pxTank;
};

TEST_F(TankMovementTest, ItDrivesFromItsStartNodeAlongTheChosenLinkAndRunsStraightOnAtAnAlignedJunction)
{
    Build(false);
    ASSERT_TRUE(m_pxTank->Start());
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_BEGIN));
    EXPECT_EQ(m_pxTank->GetLinkGuid(), 8611u);
    EXPECT_FLOAT_EQ(m_pxTank->GetMaxSpeed(), 15.0f) << "the blueprint default";
    // The second argument says whether the speed applies at once. With false only the limit
    // changes, and the tank still has to speed up to 4 from rest.
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(4.0f, false));
    // Moved off its node before the first frame, so that the drive does not rest on the vehicle
    // already standing in the right place.
    m_pxVehicle->SetPosition(Kelto_Vector_3(3, 0, -2));
    Frame(*m_pxTank);
    // Placed on its node, the start node left and entered, the link entered, the start sent.
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_ON_LINK));
    EXPECT_EQ(m_xWorld.CountFired(8601, 115), 1u);
    EXPECT_EQ(m_xWorld.CountFired(8601, 11), 1u);
    EXPECT_EQ(m_xWorld.CountFired(8611, 11), 1u);
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_START_ANIM), 1u);
    EXPECT_EQ(m_xWorld.m_axSent[0].uFrom, static_cast<u32>(uVEHICLE));

    // The predicate below also works as a probe. A slow-down state or a dip in speed would be over
    // by the time the run ends, so both are noted while it goes on.
    bool bSlowed = false;
    f32 fLowest = 100.0f;
    u32 uMaxEventsInAFrame = 0;
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] {
        bSlowed = bSlowed || InState(TankMovement::TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION);
        // The first 4 units are left out because the tank is still pulling away from rest there,
        // and its low speeds would hide a dip at the joint.
        if (m_pxTank->GetDistanceOnLink() > 4.0f || m_pxTank->GetLinkGuid() == 8612u)
            fLowest = std::min(fLowest, m_pxTank->GetSpeed());
        static size_t s_uLast = 0;
        uMaxEventsInAFrame = std::max<u32>(uMaxEventsInAFrame, static_cast<u32>(m_xWorld.m_axSplineEvents.size() - s_uLast));
        s_uLast = m_xWorld.m_axSplineEvents.size();
        return m_pxTank->GetLinkGuid() == 8612u && InState(TankMovement::TRAVERSAL_STATE_ON_LINK);
    }));
    EXPECT_FALSE(bSlowed) << "a straight junction is no stop";
    EXPECT_GT(fLowest, 3.0f) << "the speed is kept across the joint";
    EXPECT_EQ(m_pxTank->GetNodeGuid(), 8602u);
    EXPECT_EQ(m_pxBrain->GetStartNodeGUID(), 8602u) << "the brain's current node follows";
    EXPECT_EQ(m_xWorld.CountFired(8611, 115), 1u);
    // The three events of the first link, in distance order, one a frame.
    ASSERT_EQ(m_xWorld.m_axSplineEvents.size(), 3u);
    // The distances 3, 1 and 2 belong to the events 0, 1 and 2, so going by distance gives 1, then
    // 2, then 0.
    EXPECT_EQ(m_xWorld.m_axSplineEvents[0].usEvent, 1u);
    EXPECT_EQ(m_xWorld.m_axSplineEvents[1].usEvent, 2u);
    EXPECT_EQ(m_xWorld.m_axSplineEvents[2].usEvent, 0u);
    EXPECT_EQ(uMaxEventsInAFrame, 1u);

    // Without a stop-at node it carries on to the dead end, where it stays and lines up with the node.
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_AT_END); }));
    EXPECT_EQ(m_pxTank->GetNodeGuid(), 8603u);
    EXPECT_EQ(m_xWorld.CountFired(8603, 11), 1u);
}

// A jump past several events at once must not fire them together or lose any: they come out one by
// one over the following frames.
TEST_F(TankMovementTest, OnlyOneSplineEventFiresAFrameHoweverManyWerePassed)
{
    Build(false);
    // Only the net is replaced, to give the link other event distances. The vehicle and the brain
    // with its start node 8601 stay as Build made them, so the new net needs a node with that
    // number, and the behaviour is made afresh to start on it.
    m_xNet.Clear();
    m_xNet.Node(8601, {0, 0, 0}, {8611});
    m_xNet.Node(8602, {0, 0, 20});
    // Events 0 and 1 share the distance 1.0, which tests the order of ties, and event 2 lies at
    // 1.5. The jump to z 6 below passes all three.
    m_xNet.Link(8611, 8601, 8602, {1.0f, 1.0f, 1.5f});
    m_pxTank.reset(new TankMovement(m_pxBrain.get()));
    ASSERT_TRUE(m_pxTank->Start());
    // This frame puts the tank onto the link. The jump has to come after it, as the distance is
    // measured along a link already entered.
    Frame(*m_pxTank);
    m_pxVehicle->SetPosition(Kelto_Vector_3(0, 0, 6));
    // The jump is measured at this frame; the events are looked at from the next.
    Frame(*m_pxTank);
    ASSERT_TRUE(m_xWorld.m_axSplineEvents.empty());
    ASSERT_GT(m_pxTank->GetDistanceOnLink(), 5.0f);
    for (u32 u = 1; u <= 3; ++u)
    {
        Frame(*m_pxTank);
        EXPECT_EQ(m_xWorld.m_axSplineEvents.size(), u) << "frame " << u;
    }
    // The first of equal distances goes first.
    ASSERT_EQ(m_xWorld.m_axSplineEvents.size(), 3u);
    EXPECT_EQ(m_xWorld.m_axSplineEvents[0].usEvent, 0u);
    EXPECT_EQ(m_xWorld.m_axSplineEvents[1].usEvent, 1u);
    EXPECT_EQ(m_xWorld.m_axSplineEvents[2].usEvent, 2u);
}

// The turn from +z to +x is too sharp to drive through, so the tank brakes to a stop at 8602,
// turns where it stands and only then enters 8612.
TEST_F(TankMovementTest, ASharpJunctionStopsTheTankAtTheLinksEndAndItTurnsOnTheSpotThroughTheThreeStages)
{
    Build(true);
    ASSERT_TRUE(m_pxTank->Start());
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(4.0f, false));
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION); }));
    // The next link is already chosen while the tank slows down, since the angle to it is what
    // decides that it must stop.
    EXPECT_EQ(m_pxTank->GetNextLinkGuid(), 8612u);
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_AT_NODE); }));
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_STOP_ANIM), 1u);
    EXPECT_LT((m_pxVehicle->GetPosition() - Kelto_Vector_3(0, 0, 20)).Magnitude(), 0.4f) << "stopped at the end";
    // While the tank stands at the node its current link is already the one it will leave by, and
    // the turn is aimed along that link: from (0,0,20) to (20,0,20) is the direction (1,0,0).
    EXPECT_EQ(m_pxTank->GetLinkGuid(), 8612u);
    EXPECT_FLOAT_EQ(m_pxTank->GetTurnRate(), 0.25f);
    EXPECT_TRUE(m_pxTank->GetTurnTarget().ApproximatelyEquals(Kelto_Vector_3(1, 0, 0), 1e-3f));
    std::vector<s32> aiStages;
    f32 fPeak = 0.0f;
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] {
        // A stage is noted only when it differs from the last one noted, so the list holds the
        // order of the stages and not their length. Skipping a stage or falling back to an earlier
        // one would show in the comparison with 0, 1, 2.
        if (aiStages.empty() || aiStages.back() != m_pxTank->GetTurnStage())
            aiStages.push_back(m_pxTank->GetTurnStage());
        fPeak = std::max(fPeak, m_pxBrain->GetAngularVelocity());
        // A frame of turning has set the mode.
        if (InState(TankMovement::TRAVERSAL_STATE_AT_NODE) && aiStages.size() > 1)
        {
            EXPECT_EQ(m_pxVehicle->GetMovementMode(), TankMovement::MOVEMENT_MODE_TURNING);
        }
        return InState(TankMovement::TRAVERSAL_STATE_ON_LINK);
    }));
    EXPECT_EQ(aiStages, (std::vector<s32>{0, 1, 2}));
    // The turn begins at a rate of 0.25, so a higher peak proves that it sped up, while 0.8 is the
    // upper limit.
    EXPECT_GT(fPeak, 0.25f) << "a right turn: positive rates, speeding up";
    EXPECT_LE(fPeak, 0.8f);
    // Column 2 of the orientation is the facing. An x above 0.9 puts it within about 26 degrees of
    // the new link's direction.
    EXPECT_GT(m_pxVehicle->GetOrientation().GetColumn2().x, 0.9f);
}

TEST_F(TankMovementTest, ADirectionBehindIsTurnedHalfWayFirst)
{
    Build(false);
    m_pxVehicle->SetOrientation(talmor_driving_test::FacingMatrix(Kelto_Vector_3(0, 0, 1)));
    // This direction is almost opposite to the facing, with a cosine near -1. The answer is a side
    // direction with z near 0, and since either side will do, only the size of x is checked.
    const Kelto_Vector_3 xBehind = m_pxTank->HalfTurnTarget(Kelto_Vector_3(0.01f, 0, -1));
    EXPECT_NEAR(xBehind.z, 0.0f, 0.02f) << "a quarter turn";
    EXPECT_NEAR(std::fabs(xBehind.x), 1.0f, 0.02f);
    // The vector has length 1, so its z of -0.8 is the cosine to the +z facing. It must come back
    // unchanged, hence the exact comparison.
    const Kelto_Vector_3 xSide(0.6f, 0, -0.8f);
    EXPECT_TRUE(m_pxTank->HalfTurnTarget(xSide) == xSide) << "cosine -0.8 is not behind";
}

// The random draws are queued in advance and the world records what was asked for, so each choice
// can be worked out by hand.
TEST_F(TankMovementTest, LinkChoiceTakesActiveLinksOnlyWeightedOrUniformAndAForcedOneWhenItIsAmongThem)
{
    Build(false);
    // Node 8620 with three links; 8622 is inactive.
    m_xNet.Node(8621, {10, 0, 0});
    const auto Make = [&](std::vector<f32> afWeights) {
        m_xNet.Node(8620, {0, 0, 0}, {8631, 8632, 8633}, 0, 1, afWeights);
    };
    Make({0.0f, 0.0f, 0.0f});
    m_xNet.Link(8631, 8620, 8621);
    m_xNet.Link(8632, 8620, 8621, {}, false);
    m_xNet.Link(8633, 8620, 8621);

    // A forced link of 999 means none. uForcedAfter is what ChooseLink must leave in the caller's
    // variable, and a uIndexCount of 0 leaves out the check on uniform draws.
    struct Case
    {
        const char* szWhat;
        std::vector<f32> afWeights;
        std::vector<f32> afWeightDraws;
        std::vector<u32> auIndexDraws;
        u32 uForced;
        u32 uExpected;
        u32 uForcedAfter;
        u32 uIndexCount;
    };
    // With the weights 1, 5 and 2 the inactive 8632 drops out, leaving 1 and 2 with the sum 3. A
    // draw of 1.5 passes the first running sum of 1 and is reached by the second, 3, so 8633 is
    // taken; 0.5 already falls within the first, so 8631 is. Uniform draws pick an index among the
    // 2 active links, where index 1 is 8633. A forced link that gets used is set to 999, while an
    // inactive one stays in place and the draw goes ahead.
    const Case axCases[] = {
        {"unweighted, k 1 is the second active", {}, {}, {1}, 999, 8633, 999, 2},
        {"weights summing 0 draw uniformly", {0, 0, 0}, {}, {0}, 999, 8631, 999, 2},
        {"weights: the running sum reaches r", {1, 5, 2}, {1.5f}, {}, 999, 8633, 999, 0},
        {"weights: r inside the first", {1, 5, 2}, {0.5f}, {}, 999, 8631, 999, 0},
        {"a forced active link", {}, {}, {0}, 8633, 8633, 999, 0},
        {"a forced inactive link is kept", {}, {}, {0}, 8632, 8631, 8632, 2},
    };
    for (const Case& c : axCases)
    {
        // Net, queued draws and recorded calls all start afresh for each case; otherwise the
        // checks for exactly one recorded call would also count earlier cases.
        m_xNet.Clear();
        m_xNet.Node(8621, {10, 0, 0});
        Make(c.afWeights);
        m_xNet.Link(8631, 8620, 8621);
        m_xNet.Link(8632, 8620, 8621, {}, false);
        m_xNet.Link(8633, 8620, 8621);
        m_xWorld.m_afWeightDraws.assign(c.afWeightDraws.begin(), c.afWeightDraws.end());
        m_xWorld.m_auIndexDraws.assign(c.auIndexDraws.begin(), c.auIndexDraws.end());
        m_xWorld.m_auIndexCounts.clear();
        m_xWorld.m_afWeightSums.clear();
        u32 uForced = c.uForced;
        EXPECT_EQ(Talmor_VehicleDriving::ChooseLink(8620, &uForced), c.uExpected) << c.szWhat;
        EXPECT_EQ(uForced, c.uForcedAfter) << c.szWhat;
        if (c.uIndexCount)
        {
            ASSERT_EQ(m_xWorld.m_auIndexCounts.size(), 1u) << c.szWhat;
            EXPECT_EQ(m_xWorld.m_auIndexCounts[0], c.uIndexCount) << c.szWhat;
        }
        if (!c.afWeightDraws.empty())
        {
            ASSERT_EQ(m_xWorld.m_afWeightSums.size(), 1u) << c.szWhat;
            EXPECT_FLOAT_EQ(m_xWorld.m_afWeightSums[0], 3.0f) << "inactive weights do not count: " << c.szWhat;
        }
    }

    // All links inactive: none, and the tank keeps its state with no link.
    m_xNet.Clear();
    m_xNet.Node(8601, {0, 0, 0}, {8611});
    m_xNet.Node(8602, {0, 0, 20});
    m_xNet.Link(8611, 8601, 8602, {}, false);
    // Passing null for the forced link is allowed and means that there is nothing to force.
    EXPECT_EQ(Talmor_VehicleDriving::ChooseLink(8601, nullptr), 999u);
    m_pxTank.reset(new TankMovement(m_pxBrain.get()));
    ASSERT_TRUE(m_pxTank->Start());
    for (int i = 0; i < 5; ++i)
        Frame(*m_pxTank);
    EXPECT_EQ(m_pxTank->GetLinkGuid(), 999u);
    // The state moves on to ON_LINK even though there is no link, so code that sees this state
    // must still check the link for 999.
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_ON_LINK));
    EXPECT_EQ(m_xWorld.CountSent(TALMOR_MSGID_PLAY_START_ANIM), 0u) << "no link, no start";
    EXPECT_TRUE(m_pxBrain->m_xVelocity == Kelto_Vector_3(0, 0, 0));
}

TEST_F(TankMovementTest, AStopAtNodeHoldsTheTankAtTheEndUntilItIsCleared)
{
    Build(false);
    ASSERT_TRUE(m_pxTank->Start());
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(4.0f, true));
    // Checked before any frame runs: with the flag set, the message itself puts the speed at 4.
    EXPECT_FLOAT_EQ(m_pxTank->GetSpeed(), 4.0f) << "immediate";
    Send(*m_pxTank, TALMOR_MSGID_STOP_AT_NODE, Guid(8602));
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_AT_END); }));
    EXPECT_EQ(m_pxTank->GetNodeGuid(), 8602u);
    // Link 8612 is active and leads on from 8602, so it is only the stop-at node that holds the
    // tank through these 50 frames.
    for (int i = 0; i < 50; ++i)
        Frame(*m_pxTank);
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_AT_END));
    EXPECT_LT((m_pxVehicle->GetPosition() - Kelto_Vector_3(0, 0, 20)).Magnitude(), 1.0f);
    // The value 999 clears the stop-at node, and the tank then takes the next link without a start
    // message.
    Send(*m_pxTank, TALMOR_MSGID_STOP_AT_NODE, Guid(999));
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return m_pxTank->GetLinkGuid() == 8612u && InState(TankMovement::TRAVERSAL_STATE_ON_LINK); }));
}

// Two ways in which a message has no effect at once: a start is dropped while the vehicle is
// immobilised and has to be sent again, whereas a stop that is not permitted is remembered and
// carried out later.
TEST_F(TankMovementTest, StartIsIgnoredWhileImmobilisedAndAStopThatMayNotBeObeyedWaitsForTheSavedPermission)
{
    Build(false);
    ASSERT_TRUE(m_pxTank->Start());
    Frame(*m_pxTank);
    Send(*m_pxTank, TALMOR_MSGID_STOP_VEHICLE, {1});
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_STOP));
    m_xWorld.m_bImmobilised = true;
    Send(*m_pxTank, TALMOR_MSGID_START_VEHICLE);
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_STOP));
    m_xWorld.m_bImmobilised = false;
    Send(*m_pxTank, TALMOR_MSGID_START_VEHICLE);
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_ON_LINK));

    // Only a saved block carries "may not stop" for a tank: a stop then waits.
    std::vector<u8> au = Save();
    // Counted from the end, because the list of fired events earlier in the block varies in
    // length. The last 14 bytes are this flag, one more flag and 12 bytes of later data. The
    // assertion that the byte is 1 guards the offset against a change of layout.
    const size_t uCanStop = au.size() - 14;
    ASSERT_EQ(au[uCanStop], 1u);
    au[uCanStop] = 0;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
    ASSERT_TRUE(m_pxTank->ReadFromChunkStream(xIn));
    ASSERT_FALSE(m_pxTank->CanStop());
    {
        Kelto_TestAssertCapture xReports;
        // The payload byte decides about the report: with 1 the refused stop stays silent, with 0
        // it is reported. It is left pending after both.
        Send(*m_pxTank, TALMOR_MSGID_STOP_VEHICLE, {1});
        EXPECT_FALSE(xReports.Has("Receiving a stop Message when we can't stop")) << "sent from code";
        Send(*m_pxTank, TALMOR_MSGID_STOP_VEHICLE, {0});
        EXPECT_TRUE(xReports.Has("Talmor_Behaviour_Truck_Movement::HandleMessage - Receiving a stop Message when we can't stop"));
    }
    EXPECT_TRUE(m_pxTank->IsStopPending());
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_ON_LINK));
    au = Save();
    // The offset from the first save still fits, as no frame has run in between and the block has
    // kept its length. This save was taken with the stop pending, and reading it back must not
    // lose that.
    au[uCanStop] = 1;
    Kelto_Chunk_Memory_Stream xAllowed(static_cast<u32>(au.size()), au.data());
    ASSERT_TRUE(m_pxTank->ReadFromChunkStream(xAllowed));
    Frame(*m_pxTank);
    EXPECT_FALSE(m_pxTank->IsStopPending());
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_STOP));
}

// Follows the whole detour: stop on the link, turn to the threat, wait while it is there, turn
// back and drive on.
TEST_F(TankMovementTest, ASecondaryTargetStopsTheTankAndItTurnsToFaceATankThreatThenBackToItsRoute)
{
    Build(false);
    ASSERT_TRUE(m_pxTank->Start());
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(4.0f, false));
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return m_pxTank->GetDistanceOnLink() > 5.0f; }));
    m_xWorld.m_bSecondary = true;
    m_xWorld.m_xSecondary.m_uGuid = 7001;
    m_xWorld.m_xSecondary.m_usClassification = TALMOR_ENTITYCLASS_TANK;
    // The tank faces +z, so a point 30 units towards -x is directly to its left. That is a quarter
    // turn, and left turns have negative rates.
    m_xWorld.m_xSecondary.m_xPosition = m_pxVehicle->GetPosition() + Kelto_Vector_3(-30, 0, 0);
    Frame(*m_pxTank);
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT));
    EXPECT_TRUE(m_pxTank->GetStopForThreat());
    EXPECT_TRUE(m_pxTank->GetSecondaryThreatSeen());
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_TURN_TO_THREAT); }));
    EXPECT_FLOAT_EQ(m_pxTank->GetSpeed(), 0.0f);
    Frame(*m_pxTank);
    EXPECT_FLOAT_EQ(m_pxBrain->GetAngularVelocity(), -0.8f) << "the threat is on the left";
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_WAITING); }));
    EXPECT_LT(m_pxVehicle->GetOrientation().GetColumn2().x, -0.9f) << "facing the threat";
    // Nothing is sent to the tank here. Losing the target is enough to end the wait, and it must
    // face along its link again before it drives on.
    m_xWorld.m_bSecondary = false;
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_ON_LINK); }));
    EXPECT_GT(m_pxVehicle->GetOrientation().GetColumn2().z, 0.9f) << "back along its route";
}

TEST_F(TankMovementTest, AMainTargetStopsTheTankWhichOnlyWaitsWhenItNeedNotTurn)
{
    Build(false);
    // This switch governs only the stop for any threat. A main target still stops the tank, which
    // is why GetStopForThreat stays false below although the state changes.
    m_pxTank->SetStopForAnyThreat(false);
    ASSERT_TRUE(m_pxTank->Start());
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return m_pxTank->GetDistanceOnLink() > 2.0f; }));
    m_xWorld.m_bMain = true;
    m_xWorld.m_xMain.m_uGuid = 7002;
    Frame(*m_pxTank);
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT));
    EXPECT_FALSE(m_pxTank->GetStopForThreat()) << "stop for any threat is off";
    // The run ends at the first state after the stop, so finding WAITING there shows that
    // TURN_TO_THREAT was skipped.
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return !InState(TankMovement::TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT); }));
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_WAITING));
    // With the threat reaction off, no target stops it.
    m_xWorld.m_bThreatReactive = false;
    m_xWorld.m_bMain = false;
    ASSERT_TRUE(RunUntil(*m_pxTank, [&] { return InState(TankMovement::TRAVERSAL_STATE_ON_LINK); }));
    m_xWorld.m_bMain = true;
    // One frame is enough for this check, as the same target stopped the tank within one frame
    // earlier in the test.
    Frame(*m_pxTank);
    EXPECT_TRUE(InState(TankMovement::TRAVERSAL_STATE_ON_LINK));
}

TEST_F(TankMovementTest, MessagesWithoutTheirDataAndUnusableSpeedsChangeNothing)
{
    Build(false);
    ASSERT_TRUE(m_pxTank->Start());
    Frame(*m_pxTank);
    // No frame runs between this save and the comparison, so any difference could only come from
    // the messages.
    const std::vector<u8> aucBytes = Save();
    Send(*m_pxTank, TALMOR_MSGID_STOP_VEHICLE);
    Send(*m_pxTank, TALMOR_MSGID_STOP_AT_NODE, {1, 2, 3});
    Send(*m_pxTank, TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE, {9});
    // Four bytes are too few for a speed together with its flag, so the message must be refused as
    // a whole. The bad values after it ask for immediate effect, which would show them in the
    // speed at once if they were accepted.
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, {0, 0, 0x80, 0x40});
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(std::numeric_limits<f32>::quiet_NaN(), true));
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(std::numeric_limits<f32>::infinity(), true));
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(-1.0f, true));
    EXPECT_EQ(Save(), aucBytes);
    Send(*m_pxTank, TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE, Guid(8612));
    EXPECT_EQ(m_pxTank->GetForcedLinkGuid(), 8612u);
    // The truck's own messages are not the tank's.
    Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_VEHICLE_CANT_STOP, {}, uVEHICLE);
    // A false result means that the behaviour did not take the message. The test made the message
    // and frees it itself.
    EXPECT_FALSE(m_pxTank->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
}

TEST_F(TankMovementTest, SavedBlocksRoundTripAndOlderVersionsReadTheirSubsets)
{
    Build(false);
    ASSERT_TRUE(m_pxTank->Start());
    Send(*m_pxTank, TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, MaxSpeed(4.0f, false));
    // Enough driving for some events of the first link to fire; with an empty list the round trip
    // would say nothing about the saved events.
    for (int i = 0; i < 40; ++i)
        Frame(*m_pxTank);
    Send(*m_pxTank, TALMOR_MSGID_STOP_AT_NODE, Guid(8603));
    Send(*m_pxTank, TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE, Guid(8612));
    const std::vector<u8> au = Save();
    ASSERT_FALSE(m_pxTank->GetFiredEvents().empty());

    TankMovement xCopy(m_pxBrain.get());
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
        ASSERT_TRUE(xCopy.ReadFromChunkStream(xIn));
        // Equal positions show that the reader consumed the whole block, no more and no less, so
        // data saved after it would still be read from the right place.
        EXPECT_EQ(xIn.GetPosition(), au.size());
    }
    EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xCopy.WriteToChunkStream(x); }), au);
    EXPECT_EQ(xCopy.GetTraversalState(), m_pxTank->GetTraversalState());
    EXPECT_EQ(xCopy.GetStopAtNodeGuid(), 8603u);
    EXPECT_EQ(xCopy.GetFiredEvents(), m_pxTank->GetFiredEvents());

    // Older versions: the tail fields each version added are left as they were.
    const size_t uTail = 4 + 4 + 1 + 1 + 12;
    struct Case
    {
        s32 iVersion;
        size_t uDrop;
        bool bAcceleration, bForced, bBools;
    };
    const Case axCases[] = {{1, uTail, false, false, false},
                            {2, uTail - 4, true, false, false},
                            {3, uTail - 8, true, true, false},
                            {4, 12, true, true, true}};
    for (const Case& c : axCases)
    {
        std::vector<u8> aucOld(au.begin(), au.end() - static_cast<std::ptrdiff_t>(c.uDrop));
        // The version is the first thing in the block, so overwriting 4 bytes is enough to relabel
        // it.
        std::memcpy(aucOld.data(), &c.iVersion, 4);
        TankMovement xOld(m_pxBrain.get());
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucOld.size()), aucOld.data());
        ASSERT_TRUE(xOld.ReadFromChunkStream(xIn)) << c.iVersion;
        EXPECT_EQ(xIn.GetPosition(), aucOld.size()) << c.iVersion;
        EXPECT_EQ(xOld.GetStopAtNodeGuid(), 8603u) << c.iVersion;
        EXPECT_EQ(xOld.GetForcedLinkGuid(), c.bForced ? 8612u : 999u) << c.iVersion;
        EXPECT_FLOAT_EQ(xOld.GetMaxSpeed(), 4.0f) << c.iVersion;
    }
    // A version beyond 5: the base block only.
    {
        std::vector<u8> aucNew = au;
        const s32 iSix = 6;
        std::memcpy(aucNew.data(), &iSix, 4);
        TankMovement xNew(m_pxBrain.get());
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucNew.size()), aucNew.data());
        xNew.ReadFromChunkStream(xIn);
        EXPECT_EQ(xNew.GetStopAtNodeGuid(), 999u);
        EXPECT_EQ(xNew.GetTraversalState(), TankMovement::TRAVERSAL_STATE_UNSET);
        EXPECT_LT(xIn.GetPosition(), 40u);
    }
    // A fired-event count the bytes cannot hold is refused with the report.
    {
        std::vector<u8> aucBad = au;
        // The count stands before its entries of 4 bytes each, and the tail follows them. With 3
        // fired events it lies 22 + 12 + 4 = 38 bytes before the end.
        const size_t uCount = au.size() - uTail - 4 * m_pxTank->GetFiredEvents().size() - 4;
        // Times 4 bytes an entry this makes 2 to the power 32, which wraps to 0 in 32 bits. A size
        // check done with a 32-bit product would let it through.
        const u32 uHuge = 0x40000000u;
        std::memcpy(aucBad.data() + uCount, &uHuge, 4);
        TankMovement xBad(m_pxBrain.get());
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBad.size()), aucBad.data());
        EXPECT_FALSE(xBad.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xReports.Has("fired events do not fit the block"));
        EXPECT_TRUE(xBad.GetFiredEvents().empty());
    }
}

TEST_F(TankMovementTest, WithoutAStartNodeTheStartIsReportedAndNothingDrives)
{
    Build(false);
    m_pxBrain->SetStartNodeGUID(999);
    TankMovement xTank(m_pxBrain.get());
    Kelto_TestAssertCapture xReports;
    // Start still returns true without a start node, so its result does not tell a caller whether
    // the tank will drive. The report and the UNSET state do.
    EXPECT_TRUE(xTank.Start());
    EXPECT_TRUE(xReports.Has(" Talmor_Behaviour_Vehicle_Movement::Activate - No Initial Node Set"));
    EXPECT_EQ(xTank.GetTraversalState(), TankMovement::TRAVERSAL_STATE_UNSET);
    xTank.PerFrameUpdate(0.1f);
    EXPECT_EQ(m_pxBrain->m_uVelocityRequests, 0u);
}
} // namespace
