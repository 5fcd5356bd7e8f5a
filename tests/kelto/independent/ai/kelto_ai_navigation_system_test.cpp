/*
 * Checks the navigation system on small hand-made graphs: a test describes waypoints as
 * WaypointDesc records, and Install turns them into storage, hands it to the system and by default
 * builds the tree over it. The system is one shared instance that the fixture starts before a test
 * body and shuts down after it, so no graph reaches the next test. The block-change log is static
 * and has to be cleared by its user. Expected reports are caught by a Kelto_TestAssertCapture
 * living for one block or table row. The closing test reads the normal table directly and needs no
 * running system.
 */
#include "kelto/independent/ai/kelto_ai_navigation_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

using kelto_ai_test::NavigationGraphTest;
using kelto_ai_test::WaypointDesc;

namespace
{
// Waypoint 0 leads to 1 and 2, each of those back to 0.
std::vector<WaypointDesc> NavSystemTriangle()
{
    // The four links lie in storage in the order of the waypoints: 0 to 1, 0 to 2, 1 to 0, 2 to 0.
    // The lookup test relies on that order and the memory test on the totals, so a change here
    // moves their expected numbers.
    std::vector<WaypointDesc> ax(3);
    ax[0].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    ax[0].ausTargets = {1, 2};
    ax[1].xPosition = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
    ax[1].ausTargets = {0};
    ax[2].xPosition = Kelto_Vector_3(0.0f, 0.0f, 4.0f);
    ax[2].ausTargets = {0};
    return ax;
}

// The arguments of one callback call, kept so that a test can compare the latest call with the
// change it asked for.
struct BlockChangeCall
{
    u16 usWaypoint;
    u16 usConnection;
    bool bAdded;
};
std::vector<BlockChangeCall>& NavSystemBlockCalls()
{
    // The callback is a free function with no object to write into, so the log is a static that
    // outlives a test. A test that counts calls must clear it first.
    static std::vector<BlockChangeCall> s_ax;
    return s_ax;
}
void NavSystemRecordBlockChange(u16 usWaypoint, u16 usConnection, bool bAdded)
{
    NavSystemBlockCalls().push_back({usWaypoint, usConnection, bAdded});
}

// The suite name comes from the fixture class, so an empty subclass gives these tests a suite of
// their own while set-up, teardown and Install are inherited.
class NavigationSystemTest : public NavigationGraphTest
{
};
} // namespace

// Follows one system from the fixture's Initialise through use and Clear to Shutdown. The instance
// checks are ASSERTs, since the body goes on to use the graph pointer.
TEST_F(NavigationSystemTest, LifecycleInstallsTheNarrowInterfacesAndClearResetsTheGraph)
{
    ASSERT_NE(Kelto_AI_Navigation_System::GetInstance(), nullptr);
    ASSERT_NE(Kelto_Chunk_NavigationSystem::GetInstance(), nullptr);
    ASSERT_NE(Kelto_WaypointLinkGraph::GetInstance(), nullptr);
    Install(NavSystemTriangle());
    // This distance comes back below as the graph's clearance. It is reset to 0 in TearDown, so
    // that it does not carry over into another test.
    Kelto_AI_Navigation_System::SetWaypointingDistance(0.75f);

    // The link-blocking view answers from the same graph.
    Kelto_WaypointLinkGraph* pxGraph = Kelto_WaypointLinkGraph::GetInstance();
    Kelto_Vector_3 xPosition, xNormal;
    u32 uLinks = 0;
    ASSERT_TRUE(pxGraph->GetWaypoint(1, xPosition, xNormal, uLinks));
    EXPECT_EQ(xPosition, Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    // The normal is not given in the description: it comes from the default table entry 252.
    EXPECT_EQ(xNormal, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(uLinks, 1u);
    // Ids run from 0 to 2, so 3 is the first one past the end and the lookup fails by its return
    // value.
    EXPECT_FALSE(pxGraph->GetWaypoint(3, xPosition, xNormal, uLinks));
    // The second argument is the position in the waypoint's own link list, not a waypoint id: link
    // 1 of waypoint 0 leads to waypoint 2.
    EXPECT_EQ(pxGraph->GetLinkTarget(0, 1), 2);
    EXPECT_EQ(pxGraph->GetClearance(), 0.75f);
    u32 uNodes = 0;
    EXPECT_NE(pxGraph->GetWaypointBVHNodes(uNodes), nullptr);
    // Three waypoints fit in a single tree node.
    EXPECT_EQ(uNodes, 1u);
    // The block is set through the graph interface and read back through both: link (0, 1) here
    // and FindConnection(0, 2) below name the same connection, once by position and once by target
    // id.
    pxGraph->ChangeConnectionBlockCount(0, 1, true);
    EXPECT_TRUE(pxGraph->IsLinkBlocked(0, 1));
    EXPECT_FALSE(pxGraph->IsLinkBlocked(0, 0));
    EXPECT_TRUE(Kelto_AI_Navigation_System::FindConnection(0, 2)->IsBlocked());

    Kelto_AI_Navigation_System::Update();
    // The counter stands at 100 after a Clear, which Install performs, and the one Update with a
    // change pending takes it to 101. The second Clear brings it back to 100.
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNavigationChangeCounter(), 101);
    Kelto_AI_Navigation_System::Clear();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 0);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfConnections(), 0u);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointBVH().GetNumberOfNodes(), 0u);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNavigationChangeCounter(), 100);
    EXPECT_FALSE(Kelto_AI_Navigation_System::HasNavigationData());

    // TearDown calls its two setters and Shutdown again after this, so they too have to work when
    // the instance is already gone.
    Kelto_AI_Navigation_System::Shutdown();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance(), nullptr);
    EXPECT_EQ(Kelto_Chunk_NavigationSystem::GetInstance(), nullptr);
    EXPECT_EQ(Kelto_WaypointLinkGraph::GetInstance(), nullptr);
    // Nothing to update without an instance.
    Kelto_AI_Navigation_System::Update();
}

// An id can miss in two ways: the invalid id is the ordinary value for "no waypoint" and returns
// null quietly, while any other id past the end returns null with a report.
TEST_F(NavigationSystemTest, WaypointLookupsReportOnlyRealIdsOutOfRange)
{
    Install(NavSystemTriangle());
    {
        // The capture has a block of its own, so its count covers just this lookup and not the
        // failing one that follows.
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(KELTO_INVALID_WAYPOINT_ID), nullptr);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(3), nullptr);
        // The "max" in the text is the number of waypoints, not the highest id: with three
        // waypoints it says 3, although the last id is 2.
        EXPECT_TRUE(xReports.Has("Kelto_AI_Navigation_System::GetWaypoint - waypoint ID (3) out of range (max 3)"))
            << xReports.Text();
    }
    const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(2);
    ASSERT_NE(pxWaypoint, nullptr);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointID(pxWaypoint), 2);
    // Comparing pointers shows that following a link ends at the stored waypoint itself, not at a
    // copy.
    EXPECT_EQ(pxWaypoint->GetConnectedWaypoint(0), Kelto_AI_Navigation_System::GetWaypoint(0));
    // Waypoint 2 has one link, so position 1 is past its end and gives null.
    EXPECT_EQ(pxWaypoint->GetConnection(1), nullptr);
    // The index runs over the connections of the whole graph. Waypoint 0 owns 0 and 1, so the
    // single link of waypoint 1 is 2.
    EXPECT_EQ(Kelto_AI_Navigation_System::GetConnectionIndex(Kelto_AI_Navigation_System::FindConnection(1, 0)), 2);
    EXPECT_EQ(Kelto_AI_Navigation_System::FindConnection(1, 2), nullptr);
    {
        Kelto_TestAssertCapture xReports;
        // A connection on the stack belongs to no graph, so it has no index: the result is -1
        // together with a report.
        const Kelto_AI_NavConnection xForeign;
        EXPECT_EQ(Kelto_AI_Navigation_System::GetConnectionIndex(&xForeign), -1);
        EXPECT_TRUE(xReports.Has("GetConnectionIndex connection not in storage")) << xReports.Text();
    }
}

// Blocking is counted, not switched: a link stays blocked until as many removals as additions have
// come in. The waypoint's changed mark is separate and stays until the next Update, even when the
// count is back at 0.
TEST_F(NavigationSystemTest, BlockCountsSetTheBlockedBitAndMarkTheWaypointOncePerFrame)
{
    Install(NavSystemTriangle());
    Kelto_AI_Navigation_System::SetBlockChangeCallback(&NavSystemRecordBlockChange);
    NavSystemBlockCalls().clear();
    struct Step
    {
        const char* szName;
        u16 usWaypoint;
        u16 usConnection;
        bool bAdd;
        u16 usCount;             // of connection (0, 0) afterwards
        bool bBlocked;
        u32 uChangedListed;      // waypoints listed as changed afterwards
        const char* szReport;    // null: none
    };
    // The rows share one graph and must stay in this order. The count of link (0, 0) goes 1, 2, 1,
    // 0; the removal at 0 leaves it at 0 with a report instead of wrapping round, and the later
    // rows must not touch it.
    const Step axSteps[] = {
        {"the first blocker", 0, 0, true, 1, true, 1, nullptr},
        {"a second blocker on the link", 0, 0, true, 2, true, 1, nullptr},
        {"one of them lets go", 0, 0, false, 1, true, 1, nullptr},
        {"the last lets go: listed once however often it changes", 0, 0, false, 0, false, 1, nullptr},
        {"a removal at 0", 0, 0, false, 0, false, 1, "Block count has been reduced to less than 0!"},
        {"a waypoint the graph does not have", 3, 0, true, 0, false, 1,
         "Waypoint index out of range - this is probably because the entity file is out of sync with the nav file"},
        {"a connection the waypoint does not have", 1, 1, true, 0, false, 1,
         "Connection index out of range - this is probably because the entity file is out of sync with the nav file"},
        {"another waypoint's link", 2, 0, true, 0, false, 2, nullptr},
    };
    u32 uCallbacks = 0;
    for (const Step& s : axSteps)
    {
        SCOPED_TRACE(s.szName);
        Kelto_TestAssertCapture xReports;
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount({s.usWaypoint, s.usConnection}, s.bAdd);
        // The link read is (0, 0) whatever the row changes, so the rows aimed at other ids also
        // prove that they leave this one alone.
        const Kelto_AI_NavConnection* pxLink = Kelto_AI_Navigation_System::GetWaypoint(0)->GetConnection(0);
        EXPECT_EQ(pxLink->m_usBlockCount, s.usCount);
        EXPECT_EQ(pxLink->IsBlocked(), s.bBlocked);
        // Four changes to waypoint 0 list it once. The number grows to 2 only when the last row
        // changes a link of waypoint 2.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfChangedWaypoints(), s.uChangedListed);
        if (s.szReport)
            EXPECT_TRUE(xReports.Has(s.szReport)) << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        // Every change reaches the callback, whether or not the state changed; stale ids never do.
        const bool bStale = s.usWaypoint >= 3 || s.usConnection >= Kelto_AI_Navigation_System::GetWaypoint(s.usWaypoint)->GetNumConnections();
        // Two of the eight rows carry stale ids, so the callback runs six times in all. The
        // removal at 0 is among the six: it changes no count but is still passed on.
        uCallbacks += bStale ? 0 : 1;
        // An ASSERT, because the back() calls below need a log that is not empty.
        ASSERT_EQ(NavSystemBlockCalls().size(), uCallbacks);
        if (!bStale)
        {
            EXPECT_EQ(NavSystemBlockCalls().back().usWaypoint, s.usWaypoint);
            EXPECT_EQ(NavSystemBlockCalls().back().usConnection, s.usConnection);
            EXPECT_EQ(NavSystemBlockCalls().back().bAdded, s.bAdd);
        }
    }
    // Link (0, 0) is unblocked again by now; the flag tells that something changed during the
    // frame, not that a link is blocked.
    EXPECT_TRUE(Kelto_AI_Navigation_System::GetWaypoint(0)->GetFlags() & Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED);
    // The frame takes the changes in one step and clears the marks.
    Kelto_AI_Navigation_System::Update();
    // Two waypoints were listed, yet the counter rises by one: it counts updates that found
    // changes, not the changes themselves.
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNavigationChangeCounter(), 101);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfChangedWaypoints(), 0u);
    EXPECT_FALSE(Kelto_AI_Navigation_System::GetWaypoint(0)->GetFlags() & Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED);
    EXPECT_FALSE(Kelto_AI_Navigation_System::GetWaypoint(2)->GetFlags() & Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED);
    // With nothing listed, an Update leaves the counter as it is, so an unchanged value means that
    // no link changed in between.
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNavigationChangeCounter(), 101);
}

// A weight is one byte and stops at the ends of its range instead of wrapping, with a report when
// it does.
TEST_F(NavigationSystemTest, WeightsSaturateWithTheirReports)
{
    Install(NavSystemTriangle());
    struct Step
    {
        bool bAdd;
        u8 ucAmount;
        u8 ucWeight;
        const char* szReport;
    };
    // The rows work on one running weight: 200, then 400 held at 255, then 155, then -45 held at
    // 0. The third row starts from the held 255, so what was cut off is not remembered.
    const Step axSteps[] = {
        {true, 200, 200, nullptr},
        {true, 200, 255, "Kelto_AI_Navigation_System::AddWaypointWeight - value overflow"},
        {false, 100, 155, nullptr},
        {false, 200, 0, "Kelto_AI_Navigation_System::RemoveWaypointWeight - value underflow"},
    };
    for (const Step& s : axSteps)
    {
        Kelto_TestAssertCapture xReports;
        if (s.bAdd)
            Kelto_AI_Navigation_System::AddWaypointWeight(1, s.ucAmount);
        else
            Kelto_AI_Navigation_System::RemoveWaypointWeight(1, s.ucAmount);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointWeight(1), s.ucWeight);
        EXPECT_EQ(s.szReport ? xReports.Has(s.szReport) : xReports.Count() == 0, true) << xReports.Text();
    }
    // The changes went to waypoint 1 alone, so its neighbour still has the initial weight.
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointWeight(0), 0);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWeightScale(), 5.0f);
}

// A point is inside when it is within the radius and also not too far below the waypoint's plane.
// The cases sit closely on both sides of each limit, and the same verdict is expected from the
// waypoint, from the lookup by id and from the search over the graph.
TEST_F(NavigationSystemTest, ContainsPointAtTheConeEdgeAndOnTheRadius)
{
    std::vector<WaypointDesc> ax(1);
    ax[0].fRadius = 2.0f;
    Install(ax);
    const Kelto_AI_NavVertex& w = *Kelto_AI_Navigation_System::GetWaypoint(0);
    // Read back from the waypoint instead of using 2.0f, so that the case on the radius tests the
    // value as it is stored.
    const f32 r = w.GetRadius();
    // Up is -y: the cone opens 5 degrees below the plane through the point 0.1 m under the centre.
    const auto fnBelowPlane = [](f32 fDegrees) {
        // The point lies 1 m from the cone's apex at y = 0.1. At 4.9 degrees it is at about
        // (0.996, 0.185), at 5.1 degrees at about (0.996, 0.189), on either side of the edge at
        // 0.187. Both are some 1.01 m from the centre, well within the radius, so the cone alone
        // decides.
        const f32 a = fDegrees * 3.14159265f / 180.0f;
        return Kelto_Vector_3(std::cos(a), 0.1f + std::sin(a), 0.0f);
    };
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xPoint;
        bool bInside;
    };
    const Case axCases[] = {
        {"on the plane", Kelto_Vector_3(1.0f, 0.0f, 0.0f), true},
        {"inside the cone's edge", fnBelowPlane(4.9f), true},
        {"outside the cone's edge", fnBelowPlane(5.1f), false},
        {"on the radius", Kelto_Vector_3(r, 0.0f, 0.0f), true},
        {"beyond the radius", Kelto_Vector_3(r * 1.001f, 0.0f, 0.0f), false},
        {"above the centre", Kelto_Vector_3(0.0f, -1.5f, 0.0f), true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // No squared distance is negative, so this start value would show up if the call failed to
        // write its result.
        f32 fDistanceSquared = -1.0f;
        EXPECT_EQ(w.ContainsPoint(c.xPoint, &fDistanceSquared), c.bInside);
        // The distance is filled in for points outside as well, so a caller can use it whatever
        // the return value.
        EXPECT_FLOAT_EQ(fDistanceSquared, c.xPoint.MagnitudeSquared());
        EXPECT_EQ(Kelto_AI_Navigation_System::IsPositionInWaypoint(c.xPoint, 0), c.bInside);
        EXPECT_EQ(Kelto_AI_Navigation_System::IsPositionInAnyWaypoint(c.xPoint, Kelto_Navigation::s_xDefaultTestParams),
                  c.bInside);
    }
    // The position is the waypoint's centre, so the unknown id alone makes the answer false.
    EXPECT_FALSE(Kelto_AI_Navigation_System::IsPositionInWaypoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0xFFFF));
}

// The nearest waypoint is the one with the lowest distance in proportion to its radius, so a large
// waypoint can win over a small one at the same distance.
TEST_F(NavigationSystemTest, NearestWaypointScoresByDistanceOverRadius)
{
    // The blocks share these params and alter them, so their order and the reset between them
    // matter.
    Kelto_Navigation::TestParams xParams;
    {
        SCOPED_TRACE("equal distances: the larger radius");
        std::vector<WaypointDesc> ax(2);
        ax[0].xPosition = Kelto_Vector_3(-3.0f, 0.0f, 0.0f);
        ax[1].xPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
        ax[1].fRadius = 2.0f;
        Install(ax);
        // Both centres are 3 m away: with radii 1 and 2 the scores are 3 and 1.5, and the lower
        // one, waypoint 1, wins.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams), 1);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams),
                  Kelto_AI_Navigation_System::GetWaypoint(1));
    }
    {
        SCOPED_TRACE("equal scores: the first delivered");
        std::vector<WaypointDesc> ax(2);
        ax[0].xPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
        ax[1].xPosition = Kelto_Vector_3(-3.0f, 0.0f, 0.0f);
        Install(ax);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams), 0);
        // With radius 1 the waypoints at x = 3 and -3 begin 2 m from the origin, outside this box.
        // The answer now has to come from the exhaustive search, which must settle the tie in the
        // same way.
        xParams.m_xQueryBox = Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams), 0);
        // Without this reset the small box would also limit the searches of the next block.
        xParams = Kelto_Navigation::TestParams();
    }
    {
        SCOPED_TRACE("nothing in the query box");
        std::vector<WaypointDesc> ax(2);
        ax[0].xPosition = Kelto_Vector_3(50.0f, 0.0f, 0.0f);
        ax[1].xPosition = Kelto_Vector_3(60.0f, 0.0f, 0.0f);
        ax[1].usFlags = Kelto_AI_NavVertex::FLAG_GAMESCENE;
        Install(ax);
        // Waypoint 1 is 1 m away and waypoint 0 is 9 m away, but the game-scene flag rules out the
        // nearer one.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(59.0f, 0.0f, 0.0f), xParams), 0);
        // The same query runs with the exhaustive search off and then on: off, an empty query box
        // ends in the invalid id; on, waypoint 0 is found 50 m away.
        xParams.m_bAllowExhaustiveSearch = false;
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams),
                  KELTO_INVALID_WAYPOINT_ID);
        xParams.m_bAllowExhaustiveSearch = true;
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams), 0);
        // The game-scene waypoint is nearer but never valid.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(70.0f, 0.0f, 0.0f), xParams), 0);
    }
    // The exhaustive search is still allowed here, so an empty graph must give the invalid id by
    // itself.
    Kelto_AI_Navigation_System::Clear();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xParams),
              KELTO_INVALID_WAYPOINT_ID);
}

// The update starts from the id held so far and moves at most one link per call. It searches the
// whole graph afresh only when that id is invalid, out of range or refused by the params.
TEST_F(NavigationSystemTest, UpdateNearestKeepsAValidIdAndMovesOnlyAlongAcceptedLinks)
{
    // A chain 0 - 1 - 2 - 3 along x; the link from 1 to 2 is a fall, which the defaults refuse;
    // waypoint 3 stands on a game-scene node.
    std::vector<WaypointDesc> ax(4);
    for (u16 u = 0; u < 4; ++u)
    {
        ax[u].xPosition = Kelto_Vector_3(4.0f * u, 0.0f, 0.0f);
        // The radii are equal, so the comparison comes down to plain distance.
        ax[u].fRadius = 1.5f;
    }
    ax[0].ausTargets = {1};
    ax[1].ausTargets = {0, 2};
    // The flags run parallel to the targets: the link back to 0 is plain and the one to 2 is the
    // fall. The link from 2 to 1 has no flag, so the fall blocks one direction only.
    ax[1].ausLinkFlags = {0, Kelto_AI_NavConnection::FLAG_FALL};
    ax[2].ausTargets = {1, 3};
    ax[3].ausTargets = {2};
    ax[3].usFlags = Kelto_AI_NavVertex::FLAG_GAMESCENE;
    // Building the tree may renumber the waypoints. Without it the ids in the table stay those of
    // the chain, and the fresh searches have to work with no tree.
    Install(ax, false);
    const Kelto_Navigation::TestParams& xParams = Kelto_Navigation::s_xDefaultTestParams;
    struct Case
    {
        const char* szName;
        u16 usStart;
        f32 fX;
        u16 usResult;
    };
    // In the first row x = 8 is exactly at waypoint 2, but from 0 the only link leads to 1, so one
    // call stops there. In the last row the start is the waypoint at x = 12 itself; it is refused,
    // and the nearest accepted one is 2, at x = 8.
    const Case axCases[] = {
        {"a neighbour nearer: one step only", 0, 8.0f, 1},
        {"the only nearer neighbour is over a fall", 1, 8.0f, 1},
        {"still the nearest", 1, 4.1f, 1},
        {"a neighbour on a game-scene node is not taken", 2, 12.0f, 2},
        {"none: a fresh search", KELTO_INVALID_WAYPOINT_ID, 8.0f, 2},
        {"an id beyond the graph: a fresh search", 40, 0.5f, 0},
        {"an id the params refuse: a fresh search", 3, 12.0f, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        // The id is both input and output, so it goes in as a copy of the table's start value.
        u16 usID = c.usStart;
        Kelto_AI_Navigation_System::UpdateNearestWaypointID(Kelto_Vector_3(c.fX, 0.0f, 0.0f), usID, xParams);
        EXPECT_EQ(usID, c.usResult);
        // Ids that are invalid or too large are normal input here: even 40 must lead to a search
        // without a report, unlike a direct GetWaypoint.
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

// The position is first put on the waypoint's plane and then drawn towards the centre until it is
// within the radius less the clearance.
TEST_F(NavigationSystemTest, ClampMovesOntoThePlaneAndWithinRadiusLessClearance)
{
    std::vector<WaypointDesc> ax(1);
    ax[0].fRadius = 2.0f;
    Install(ax);
    const f32 r = Kelto_AI_Navigation_System::GetWaypoint(0)->GetRadius();
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xPosition;
        f32 fClearance;
        Kelto_Vector_3 xClamped;
    };
    // With a radius of 2, (5, -3, 0) drops to (5, 0, 0) and is drawn in to x = 1.75. The second
    // point is about 0.71 from the centre on the plane, so only its y changes. A clearance of 3
    // would leave a limit of -1 and put z = 5 at -1; the limit stops at 0, which gives the centre.
    const Case axCases[] = {
        {"above and beyond", Kelto_Vector_3(5.0f, -3.0f, 0.0f), 0.25f, Kelto_Vector_3(r - 0.25f, 0.0f, 0.0f)},
        {"above and inside", Kelto_Vector_3(0.5f, -1.0f, 0.5f), 0.25f, Kelto_Vector_3(0.5f, 0.0f, 0.5f)},
        {"a clearance as wide as the waypoint", Kelto_Vector_3(0.0f, 0.0f, 5.0f), 2.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
        // Not thrown to the far side of the waypoint.
        {"a clearance wider than the waypoint", Kelto_Vector_3(0.0f, 0.0f, 5.0f), 3.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Navigation::TestParams xParams;
        xParams.m_fClearance = c.fClearance;
        // The call writes to the position it is given, so it gets a copy and the table entry stays
        // as it was.
        Kelto_Vector_3 xPosition = c.xPosition;
        EXPECT_TRUE(Kelto_AI_Navigation_System::ClampToNearestWaypoint(xPosition, xParams));
        EXPECT_NEAR(xPosition.x, c.xClamped.x, 1.0e-5f);
        EXPECT_NEAR(xPosition.y, c.xClamped.y, 1.0e-5f);
        EXPECT_NEAR(xPosition.z, c.xClamped.z, 1.0e-5f);
    }
    // With no waypoint near and the exhaustive search off, the clamp returns false and must leave
    // the caller's position untouched.
    Kelto_Navigation::TestParams xFar;
    xFar.m_bAllowExhaustiveSearch = false;
    Kelto_Vector_3 xAway(100.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Kelto_AI_Navigation_System::ClampToNearestWaypoint(xAway, xFar));
    EXPECT_EQ(xAway, Kelto_Vector_3(100.0f, 0.0f, 0.0f));
}

TEST_F(NavigationSystemTest, ArrivalVolumeSphereBoxAndOrientedBox)
{
    struct Case
    {
        const char* szName;
        bool bSphereOnly;
        bool bOriented;
        Kelto_Vector_3 xPoint;
        bool bArrived;
    };
    // Radius 0.25 and height 0.5 (the defaults): the sphere has radius 0.5.
    const Case axCases[] = {
        {"sphere: inside", true, false, Kelto_Vector_3(0.4f, 0.0f, 0.0f), true},
        {"sphere: outside", true, false, Kelto_Vector_3(0.6f, 0.0f, 0.0f), false},
        {"box: in the sphere, beyond the radius across", false, false, Kelto_Vector_3(0.4f, 0.0f, 0.0f), false},
        {"box: within the height", false, false, Kelto_Vector_3(0.2f, 0.45f, 0.0f), true},
        {"box: a corner outside the sphere", false, false, Kelto_Vector_3(0.2f, 0.45f, 0.2f), false},
        {"oriented box: the height along +x", false, true, Kelto_Vector_3(0.45f, 0.2f, 0.0f), true},
        {"oriented box: across is now y", false, true, Kelto_Vector_3(0.2f, 0.45f, 0.0f), false},
    };
    // A centre away from the origin, so that the test would notice if the point were not taken
    // relative to it.
    const Kelto_Vector_3 xCentre(10.0f, 2.0f, -3.0f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Navigation::ArrivalParams xParams;
        xParams.m_bSphereOnly = c.bSphereOnly;
        xParams.m_bOriented = c.bOriented;
        // Set for all rows, although only the oriented ones may use it. The point (0.2, 0.45, 0)
        // shows the difference: it arrives with the height along y, but not when the height runs
        // along x and 0.45 has to fit the radius of 0.25.
        xParams.m_xUpDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        EXPECT_EQ(Kelto_AI_Navigation_System::IsPointInArrivalVolume(xCentre + c.xPoint, xCentre, xParams), c.bArrived);
    }
}

// The expected bytes follow from the triangle: 3 waypoints of 32 bytes, 4 links of 8, one tree
// node of 128 and one byte of weight per waypoint. A change to the size of a record has to be
// carried over to these texts.
TEST_F(NavigationSystemTest, MemoryReportCountsTheRecordsAsTheyAreHeld)
{
    Install(NavSystemTriangle());
    Kelto_TestAssertCapture xCapture;
    Kelto_AI_Navigation_System::GetInstance()->ReportMemory();
    // 32 bytes per waypoint with its 64-bit pointer, 8 per connection, 128 per tree node.
    EXPECT_TRUE(xCapture.Has("Num waypoints: 3 (=96 bytes), num links: 4 (=32 bytes)\n")) << xCapture.DebugOutput();
    EXPECT_TRUE(xCapture.Has("Waypoint tree: 128 bytes, waypoint weights: 3 bytes\n")) << xCapture.DebugOutput();
    const Kelto_AI_Navigation_System& xSystem = *Kelto_AI_Navigation_System::GetInstance();
    EXPECT_EQ(xSystem.GetNumLinkTypes(), 8u);
    EXPECT_STREQ(xSystem.GetLinkTypeNames()[0], "Blocked");
    EXPECT_STREQ(xSystem.GetLinkTypeNames()[4], "Blank");
    // Every one of the counted types has an entry, labelled or not.
    EXPECT_STREQ(xSystem.GetLinkTypeNames()[xSystem.GetNumLinkTypes() - 1], "");
}

// A plain TEST without the fixture: the table and SetNormal are used with no system initialised
// and no graph installed.
TEST(NavigationNormalTable, TheGivenEntriesAndTheSphere)
{
    struct Entry
    {
        u32 uIndex;
        Kelto_Vector_3 xNormal;
    };
    // The components are multiples of 1/32768, which a float holds exactly, so the entries can be
    // compared with EXPECT_EQ and need no tolerance.
    const Entry axEntries[] = {
        {0, Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
        {1, Kelto_Vector_3(0.2196044921875f, 0.0f, 0.97552490234375f)},
        {2, Kelto_Vector_3(0.06781005859375f, 0.2088623046875f, 0.97552490234375f)},
        {3, Kelto_Vector_3(0.428466796875f, 0.0f, 0.90350341796875f)},
        {15, Kelto_Vector_3(0.8944091796875f, 0.0f, 0.44720458984375f)},
        {20, Kelto_Vector_3(0.2763671875f, 0.85064697265625f, 0.44720458984375f)},
        {252, Kelto_Vector_3(0.0f, -1.0f, 0.0f)},
        {253, Kelto_Vector_3(0.0f, 1.0f, 0.0f)},
        {254, Kelto_Vector_3(1.0f, 0.0f, 0.0f)},
    };
    for (const Entry& e : axEntries)
        EXPECT_EQ(Kelto_AI_NavVertex::GetTableNormal(e.uIndex), e.xNormal) << e.uIndex;
    // 252 distinct unit points, the last of them the south pole.
    for (u32 u = 0; u < 252; ++u)
    {
        // The components are rounded, so the length is not exactly 1: entry 1 comes to about
        // 0.99994. The tolerance leaves room for that.
        EXPECT_NEAR(Kelto_AI_NavVertex::GetTableNormal(u).Magnitude(), 1.0f, 5.0e-4f) << u;
        // Going only up to u compares each pair once, 31626 pairs in all. The ASSERT ends the test
        // at the first pair that is too close, which avoids a flood of failures.
        for (u32 v = 0; v < u; ++v)
            ASSERT_GT((Kelto_AI_NavVertex::GetTableNormal(u) - Kelto_AI_NavVertex::GetTableNormal(v)).Magnitude(), 0.05f)
                << u << " " << v;
    }
    // SetNormal keeps the first best entry: the stored axis for the world's up.
    Kelto_AI_NavVertex xWaypoint;
    xWaypoint.SetNormal(Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(xWaypoint.m_ucNormalIndex, 252);
    xWaypoint.SetNormal(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(xWaypoint.m_ucNormalIndex, 0);
    // The input need not be a unit vector or match an entry: this one is about 0.992 long. Its dot
    // product is about 0.992 with entry 1, 0.970 with entry 0 and 0.961 with entry 2, so entry 1
    // is the best match.
    xWaypoint.SetNormal(Kelto_Vector_3(0.21f, 0.0f, 0.97f));
    EXPECT_EQ(xWaypoint.m_ucNormalIndex, 1);
}
