#include <gtest/gtest.h>

#include <vector>

#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"
#include "tests/project/talmor/game/independent/entity/locations/talmor_locationnode_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace talmor_node_test;

namespace
{
struct State
{
    int iLow, iHigh;
    bool operator==(const State& o) const { return iLow == o.iLow && iHigh == o.iHigh; }
};
State Now()
{
    State x;
    Kelto_Random::GetState(x.iLow, x.iHigh);
    return x;
}

class GuardZoneQueryTest : public NodeFixture
{
protected:
    // A guard point of the order at x = order * 10.
    Talmor_ServerNode_OrientedNode* Point(u32 uGuid, u32 uOrder)
    {
        Talmor_ServerNode_OrientedNode* pxPoint = new Talmor_ServerNode_OrientedNode(uGuid);
        pxPoint->SetPatrolIndex(uOrder);
        pxPoint->SetPosition(Kelto_Vector_3((float)uOrder * 10.0f, 0.0f, 0.0f));
        return pxPoint;
    }
    Talmor_ServerNode_GuardZone* Zone(u32 uGuid, const std::vector<u32>& auPoints)
    {
        Talmor_ServerNode_GuardZone* pxZone = new Talmor_ServerNode_GuardZone(uGuid);
        Kelto_TestBytes b;
        b.S32(1000).S32(2);
        NodePart(b, 3, 0x2001);
        b.S32((s32)auPoints.size());
        for (u32 u : auPoints)
            b.U32(u);
        b.F32(5.0f).U32(0).S32(0).U32(0);
        EXPECT_EQ(ReadInto(*pxZone, b.Get()), 0u);
        return pxZone;
    }
    static u32 GuidOf(const Talmor_ServerNode_OrientedNode* pxPoint) { return pxPoint ? pxPoint->GetGuid() : 0; }
};

TEST_F(GuardZoneQueryTest, PatrolsLoopAndGoBackAndForthOverTheOrders)
{
    // Listed out of order: the orders decide, not the list.
    Point(7002, 2);
    Point(7000, 0);
    Point(7001, 1);
    Talmor_ServerNode_GuardZone* pxZone = Zone(7010, {7002, 7000, 7001});

    EXPECT_EQ(GuidOf(pxZone->GetNextLoopingGuardPoint(7000)), 7001u);
    EXPECT_EQ(GuidOf(pxZone->GetNextLoopingGuardPoint(7001)), 7002u);
    EXPECT_EQ(GuidOf(pxZone->GetNextLoopingGuardPoint(7002)), 7000u);

    // There and back: the direction turns at both ends and is kept in between.
    const std::vector<std::pair<u32, u32>> axSteps = {{7000, 7001}, {7001, 7002}, {7002, 7001}, {7001, 7000},
                                                      {7000, 7001}};
    for (const auto& x : axSteps)
    {
        SCOPED_TRACE(x.first);
        EXPECT_EQ(GuidOf(pxZone->GetNextPingPongGuardPoint(x.first)), x.second);
    }

    EXPECT_EQ(pxZone->GetGuardPointGuidByPatrolIndex(1), 7001u);
    EXPECT_EQ(pxZone->GetGuardPointGuidByPatrolIndex(5), 999u);
}

TEST_F(GuardZoneQueryTest, OccupiedPointsAreNeverHandedOut)
{
    Talmor_ServerNode_OrientedNode* px0 = Point(7100, 0);
    Point(7101, 1);
    Talmor_ServerNode_OrientedNode* px2 = Point(7102, 2);
    Talmor_ServerNode_GuardZone* pxZone = Zone(7110, {7100, 7101, 7102});
    px0->SetOccupied(true);
    px2->SetOccupied(true);

    // Only 7101 is usable: ping-pong from it finds nothing below or above and falls back
    // to the first usable point of the list.
    EXPECT_EQ(GuidOf(pxZone->GetNextPingPongGuardPoint(7101)), 7101u);
    // The nearest to 7102's own position is the free 7101.
    EXPECT_EQ(GuidOf(pxZone->GetNearestGuardPoint(Kelto_Vector_3(20.0f, 0.0f, 0.0f))), 7101u);
    // Random tries may all miss the one free point; what they find is never an occupied one.
    Kelto_Random::SetSeed(1234);
    u32 uFound = 0;
    for (int i = 0; i < 50; ++i)
    {
        const u32 uGuid = GuidOf(pxZone->GetRandomGuardPoint());
        EXPECT_TRUE(uGuid == 0 || uGuid == 7101u) << uGuid;
        uFound += uGuid == 7101u ? 1 : 0;
    }
    EXPECT_GT(uFound, 0u);
    // Looping goes round the usable orders only, to the order's first point in the list.
    EXPECT_EQ(GuidOf(pxZone->GetNextLoopingGuardPoint(7100)), 7101u);

    // All occupied: the random query gives up after twice as many tries as points.
    Kelto_ServerEntity_Node* px1 = Talmor_ServerNode_OrientedNode::FindByGUID(7101);
    px1->SetOccupied(true);
    Kelto_RandomGenerator xExpected = Kelto_Random::GetGenerator();
    for (int i = 0; i < 6; ++i)
        xExpected.GetInt(0, 2);
    EXPECT_EQ(pxZone->GetRandomGuardPoint(), nullptr);
    State xAfter = Now();
    int iLow = 0, iHigh = 0;
    xExpected.GetState(iLow, iHigh);
    EXPECT_EQ(xAfter, (State{iLow, iHigh}));
    EXPECT_EQ(pxZone->GetNearestGuardPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
    // Ping-pong with nothing usable stays at its order, which no usable point has.
    EXPECT_EQ(pxZone->GetNextPingPongGuardPoint(7100), nullptr);
}

TEST_F(GuardZoneQueryTest, NearestPrefersTheFirstOfEqualDistances)
{
    Talmor_ServerNode_OrientedNode* pxA = Point(7200, 0);
    Talmor_ServerNode_OrientedNode* pxB = Point(7201, 0);
    pxA->SetPosition(Kelto_Vector_3(-5.0f, 0.0f, 0.0f));
    pxB->SetPosition(Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    Talmor_ServerNode_GuardZone* pxZone = Zone(7210, {7201, 7200});
    EXPECT_EQ(GuidOf(pxZone->GetNearestGuardPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f))), 7201u);
    EXPECT_EQ(GuidOf(pxZone->GetNearestGuardPoint(Kelto_Vector_3(-1.0f, 0.0f, 0.0f))), 7200u);
}

TEST_F(GuardZoneQueryTest, MissingPointsAndEmptyZonesAreReported)
{
    // 7300 is an engine oriented node, not a game one; 7301 does not exist.
    new Kelto_ServerNode_OrientedNode(7300);
    Point(7302, 0);
    Talmor_ServerNode_GuardZone* pxZone = Zone(7310, {7300, 7301, 7302});
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxZone->GetNextLoopingGuardPoint(7300), nullptr);
        EXPECT_EQ(pxZone->GetNextPingPongGuardPoint(7301), nullptr);
        EXPECT_EQ(xCapture.Count("Couldn't Find Our Current Patrol Point"), 2u);
    }
    // Points that are not game oriented nodes are skipped by every query.
    EXPECT_EQ(pxZone->GetGuardPointGuidByPatrolIndex(0), 7302u);
    EXPECT_EQ(GuidOf(pxZone->GetNearestGuardPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f))), 7302u);

    Talmor_ServerNode_GuardZone* pxEmpty = Zone(7320, {});
    Kelto_TestAssertCapture xCapture;
    const State xBefore = Now();
    EXPECT_EQ(pxEmpty->GetNearestGuardPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
    EXPECT_EQ(pxEmpty->GetRandomGuardPoint(), nullptr);
    EXPECT_EQ(pxEmpty->GetNextLoopingGuardPoint(7302), nullptr);
    EXPECT_EQ(pxEmpty->GetNextPingPongGuardPoint(7302), nullptr);
    EXPECT_EQ(Now(), xBefore);
    EXPECT_TRUE(xCapture.Has("Talmor_ServerNode_GuardZone::GetNearestGuardPoint - GuardZone has no guardpoints"));
    EXPECT_TRUE(xCapture.Has("GuardZone::GetRandomGuardPoint - GuardZone has no Patrol Points"));
    EXPECT_TRUE(xCapture.Has("GuardZone::GetNextLoopingGuardPoint - GuardZone has no guardpoints"));
    EXPECT_TRUE(xCapture.Has("GuardZone::GetRandomUnoccupiedGuardPoint - GuardZone has no guardpoints"));
}
} // namespace
