/*
 * Runs the A* path search, its open list and its pool of search workspaces on small hand-built
 * graphs, and compares waypoint order, link indices and status codes with exact expected values. A
 * typical test installs a graph, gives a recording search its start, goal and empty path, then
 * drives it by Start and Step or by Run. The recorded goal tests and costed links show the order
 * of expansion, not just the final path. The graph, the change counter and the workspace pool are
 * reached through static or free functions, so one search can see what another left there, and the
 * pool counts depend on the calls made earlier in a test.
 */
#include "kelto/independent/ai/kelto_navigation_astar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/ai/kelto_ai_test_path.h"
#include "tests/kelto/independent/ai/kelto_ai_test_pathfind.h"

using Kelto_Navigation::Path;
using Kelto_Navigation::PathPoint;
using Kelto_Navigation::PathPointNode;
using Kelto_Navigation::SearchNode;
using Kelto_Navigation::SearchWorkspace;
using kelto_ai_test::PathPoolTest;
using kelto_ai_test::PathWaypoints;
using kelto_ai_test::RecordingPathFind;
using kelto_ai_test::WaypointDesc;

namespace
{
// The helpers are static because the graph they build goes into the navigation system, not into
// the fixture. Installing again replaces the graph that a search already under way was started on.
class AStarTest : public PathPoolTest
{
protected:
    // Keeps the ids as given (no tree, so no renumbering).
    static void InstallAsGiven(const std::vector<WaypointDesc>& axSpecs) { Install(axSpecs, false); }
    // Builds a waypoint on the plane y = 0, so distances in these tests depend on x and z alone.
    // The flags pair with the targets by index: targets {1, 2, 3} with flags {0, 0, FALL} put the
    // fall on the link to 3.
    static WaypointDesc AStarWaypoint(f32 x, f32 z, std::vector<u16> ausTargets, std::vector<u16> ausFlags = {})
    {
        WaypointDesc w;
        w.xPosition = Kelto_Vector_3(x, 0.0f, z);
        w.ausTargets = std::move(ausTargets);
        w.ausLinkFlags = std::move(ausFlags);
        return w;
    }
    // Waypoints 0 -> 1 -> ... -> n-1 along x, 2 apart.
    static void InstallChain(u16 usCount)
    {
        std::vector<WaypointDesc> ax;
        // Links run forward only and the last waypoint gets none. InstallChain(3) gives 0 at x = 0
        // leading to 1, 1 at x = 2 leading to 2, and 2 at x = 4 leading nowhere, so each
        // waypoint's one link has index 0.
        for (u16 u = 0; u < usCount; ++u)
            ax.push_back(AStarWaypoint(2.0f * u, 0.0f, u + 1 < usCount ? std::vector<u16>{u16(u + 1)} : std::vector<u16>{}));
        InstallAsGiven(ax);
    }
    // Makes the change counter differ from the stamp of a search already started. The block is
    // counted up, seen by an Update, then counted down again, so the block count ends where it
    // began and later searches can still use the link.
    static void RaiseChangeCounter()
    {
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount({0, 0}, true);
        Kelto_AI_Navigation_System::Update();
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount({0, 0}, false);
    }
};

// Lists one link index for each point in path order, so the result lines up entry by entry with
// PathWaypoints. 255 stands where a point has no link to the next one.
std::vector<u8> PathLinkIndices(const Path& rxPath)
{
    std::vector<u8> auc;
    for (const PathPointNode* p = rxPath.GetHead(); p; p = p->GetNext())
        auc.push_back(p->GetValue().m_ucLinkIndex);
    return auc;
}

// Checks the two rules the open list must keep after every change: node and entry point at each
// other, and no parent has a larger key than its child. Entries start at index 1, so position 0 is
// free to mean that a node is not in the list.
bool SearchWorkspaceHeapIsConsistent(const SearchWorkspace& rxWorkspace)
{
    for (u32 u = 1; u <= rxWorkspace.m_uOpenCount; ++u)
    {
        const Kelto_Navigation::SearchHeapEntry& rxEntry = rxWorkspace.m_pxOpenList[u];
        if (rxWorkspace.m_pxNodes[rxEntry.m_uWaypointID].m_uHeapPosition != u)
            return false;
        // The parent of entry u is u / 2, so entries 4 and 5 both compare with entry 2. The root
        // has no parent and is skipped. Equal keys are allowed, since ties may stand in either
        // order.
        if (u > 1 && rxWorkspace.m_pxOpenList[u / 2].m_uSortKey > rxEntry.m_uSortKey)
            return false;
    }
    return true;
}
} // namespace

TEST(NavigationSortKey, UnsignedKeysKeepTheOrderOfTheFloats)
{
    const f32 fInf = std::numeric_limits<f32>::infinity();
    // Ascending values of both signs, with the infinities at the ends. Raw float bits would fail
    // here: as unsigned numbers -2.5 is 0xC0200000 and 2.5 is 0x40200000, so the negative one
    // would sort last, and negatives would also sort backwards among themselves.
    const f32 afOrdered[] = {-fInf, -1.0e30f, -2.5f, -1.0e-30f, -0.0f, 0.0f, 1.0e-30f, 2.5f, 1.0e30f, fInf};
    // Comparing neighbours is enough, because order between neighbours carries over to every pair
    // in the list.
    for (size_t i = 1; i < sizeof(afOrdered) / sizeof(afOrdered[0]); ++i)
    {
        const u32 uLower = Kelto_Navigation::MakeSortKey(afOrdered[i - 1]);
        const u32 uHigher = Kelto_Navigation::MakeSortKey(afOrdered[i]);
        // -0 and +0 are equal numbers: their keys need only not be reversed.
        if (afOrdered[i - 1] == afOrdered[i])
            EXPECT_LE(uLower, uHigher) << i;
        else
            EXPECT_LT(uLower, uHigher) << afOrdered[i - 1] << " < " << afOrdered[i];
    }
}

TEST_F(AStarTest, OpenListPopsByTotalAndAnEqualPushBecomesTheRoot)
{
    // The nodes belong to the workspace and are indexed by waypoint id, so a capacity of 64 covers
    // the ids 0 to 63 used below.
    SearchWorkspace* pxWorkspace = Kelto_Navigation::AcquireSearchWorkspace(64);
    ASSERT_NE(pxWorkspace, nullptr);
    SearchNode* axNodes = pxWorkspace->m_pxNodes;
    // Both nodes total 1.5, one as 1.0 + 0.5 and the other as 0.5 + 1.0. These sums are exact in
    // binary, so the keys really tie and only the order of the pushes decides which node is on
    // top.
    axNodes[3].m_fG = 1.0f;
    axNodes[3].m_fH = 0.5f;
    pxWorkspace->Push(axNodes[3]);
    axNodes[7].m_fG = 0.5f;
    axNodes[7].m_fH = 1.0f;
    pxWorkspace->Push(axNodes[7]);
    EXPECT_EQ(pxWorkspace->m_pxOpenList[1].m_uWaypointID, 7u);
    EXPECT_EQ(pxWorkspace->Pop(), &axNodes[7]);
    // Pop must reset the position to 0, otherwise the node would still claim a slot that another
    // entry may now hold.
    EXPECT_EQ(axNodes[7].m_uHeapPosition, 0u);
    EXPECT_EQ(pxWorkspace->Pop(), &axNodes[3]);
    EXPECT_EQ(pxWorkspace->Pop(), nullptr);

    // Random pushes, updates and pops against a plain model.
    std::mt19937 xRandom(1234);
    std::map<u32, f32> xModel; // waypoint -> total of those in the list
    for (int iStep = 0; iStep < 4000; ++iStep)
    {
        const u32 uWaypoint = xRandom() % 64;
        // Totals run from -5.0 to 19.5 in steps of 0.5. Negative totals exercise the sign handling
        // of the keys, 50 values over 64 waypoints give frequent ties, and halves are exact, so
        // the model can be compared without a tolerance.
        const f32 fTotal = f32(xRandom() % 50) * 0.5f - 5.0f;
        // A push is made only for a waypoint outside the list and an update only for one inside
        // it. A draw that does not fit changes nothing, and the heap is simply checked again.
        const u32 uAction = xRandom() % 3;
        if (uAction == 0 && !xModel.count(uWaypoint))
        {
            axNodes[uWaypoint].m_fG = fTotal;
            axNodes[uWaypoint].m_fH = 0.0f;
            pxWorkspace->Push(axNodes[uWaypoint]);
            xModel[uWaypoint] = fTotal;
        }
        else if (uAction == 1 && xModel.count(uWaypoint))
        {
            // The heuristic is still 0 from the push, so the cost alone is the total. The new
            // total may be lower or higher than the old one, so Update has to be able to move an
            // entry either way.
            axNodes[uWaypoint].m_fG = fTotal;
            pxWorkspace->Update(axNodes[uWaypoint]);
            xModel[uWaypoint] = fTotal;
        }
        else if (uAction == 2)
        {
            SearchNode* pxPopped = pxWorkspace->Pop();
            if (xModel.empty())
            {
                EXPECT_EQ(pxPopped, nullptr);
                // Popping an empty list changes neither side, so the checks at the end of the step
                // are not needed.
                continue;
            }
            ASSERT_NE(pxPopped, nullptr);
            f32 fLowest = 1e30f;
            for (const auto& x : xModel)
                fLowest = std::min(fLowest, x.second);
            ASSERT_EQ(xModel.count(pxPopped->m_uWaypointID), 1u);
            // The totals are compared, not the ids: with ties, several waypoints are equally right
            // to come out first.
            EXPECT_EQ(xModel[pxPopped->m_uWaypointID], fLowest) << iStep;
            xModel.erase(pxPopped->m_uWaypointID);
        }
        ASSERT_EQ(pxWorkspace->m_uOpenCount, xModel.size());
        ASSERT_TRUE(SearchWorkspaceHeapIsConsistent(*pxWorkspace)) << iStep;
    }
    Kelto_Navigation::ReleaseSearchWorkspace(pxWorkspace);
}

TEST_F(AStarTest, AStartThatIsTheGoalGivesTheStartPositionThenItsWaypoint)
{
    InstallChain(2);
    // Waypoint 0 lies at the origin. The first start position is half a unit from it and counts as
    // inside; the second, at (5, 0, 5), lies outside, so its point gets the invalid id.
    for (const Kelto_Vector_3& xStart : {Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Vector_3(5.0f, 0.0f, 5.0f)})
    {
        Path xPath;
        RecordingPathFind xSearch;
        xSearch.SetStartAndGoalWaypoints(0, 0);
        xSearch.SetStartPosition(xStart);
        xSearch.SetPath(&xPath);
        // The search ends within Start when start and goal are the same, so no Step is needed
        // before the path can be read.
        EXPECT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_COMPLETE);
        ASSERT_EQ(xPath.GetCount(), 2u);
        const PathPoint& rxFirst = xPath.GetHead()->GetValue();
        const PathPoint& rxSecond = xPath.GetTail()->GetValue();
        // Inside the start waypoint the start point carries its id.
        EXPECT_EQ(rxFirst.m_usWaypointID, xStart.x < 1.0f ? 0 : KELTO_INVALID_WAYPOINT_ID);
        EXPECT_EQ(rxFirst.m_ucFlags, 0);
        EXPECT_EQ(rxFirst.m_ucLinkIndex, 255);
        EXPECT_EQ(rxFirst.m_xPosition, xStart);
        EXPECT_EQ(rxSecond.m_usWaypointID, 0);
        EXPECT_EQ(rxSecond.m_ucFlags, Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT);
        EXPECT_EQ(rxSecond.m_ucLinkIndex, 255);
        EXPECT_EQ(rxSecond.m_xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(Kelto_Navigation::ValidatePath(xPath));
        // No workspace was needed.
        EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 0u);
    }
}

TEST_F(AStarTest, StepExpandsAtMostItsBudgetAndZeroStillExpandsOne)
{
    InstallChain(4);
    Path xPath;
    RecordingPathFind xSearch;
    xSearch.SetStartAndGoalWaypoints(0, 3);
    xSearch.SetPath(&xPath);
    ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
    // Start already tests the start waypoint against the goal, which is why 0 stands in this list
    // before any Step.
    EXPECT_EQ(xSearch.m_ausGoalTested, (std::vector<u16>{0}));
    EXPECT_EQ(xSearch.Step(0), Kelto_Navigation::STATUS_WORKING);
    // A budget of 0 still expands one waypoint. It is 0 again, now tested as it leaves the open
    // list. Its neighbour 1 has been reached and asked for its heuristic, but not yet tested.
    EXPECT_EQ(xSearch.m_ausGoalTested, (std::vector<u16>{0, 0}));
    EXPECT_EQ(xSearch.m_ausHeuristicAsked, (std::vector<u16>{0, 1}));
    EXPECT_EQ(xSearch.Step(1), Kelto_Navigation::STATUS_WORKING);
    EXPECT_EQ(xSearch.m_ausGoalTested, (std::vector<u16>{0, 0, 1}));
    EXPECT_EQ(xPath.GetCount(), 0u);
    // The two expansions are 2 and then 3. The goal is recognised when it is expanded, not when it
    // is first reached from 2, so a budget of 1 would not have been enough here.
    EXPECT_EQ(xSearch.Step(2), Kelto_Navigation::STATUS_COMPLETE);
    // Four waypoints give five points: the start point comes first and carries id 0 as well,
    // followed by waypoint 0 itself. Of the link indices only the start point's and the goal's are
    // 255, as no link leaves from either.
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 1, 2, 3}));
    EXPECT_EQ(PathLinkIndices(xPath), (std::vector<u8>{255, 0, 0, 0, 255}));
    // A finished search takes no more steps.
    EXPECT_EQ(xSearch.Step(5), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(xSearch.m_ausGoalTested.size(), 5u);
}

TEST_F(AStarTest, NegativeCostsAreNeverUsedAndMaskedLinksNeverCosted)
{
    // 0 leads straight to 1, round by 2, and to 3 over a fall, which the default mask refuses.
    InstallAsGiven({AStarWaypoint(0, 0, {1, 2, 3}, {0, 0, Kelto_AI_NavConnection::FLAG_FALL}),
                    AStarWaypoint(4, 0, {}), AStarWaypoint(2, 3, {1}), AStarWaypoint(2, -1, {1})});
    Path xPath;
    RecordingPathFind xSearch;
    xSearch.SetStartAndGoalWaypoints(0, 1);
    // The straight link would be the cheapest at -1, but a negative cost makes it unusable.
    // Waypoint 1 is then reached only from 2, at a total cost of 2.
    xSearch.m_fnCost = [](u16 usFrom, u16 usTo) { return usFrom == 0 && usTo == 1 ? -1.0f : 1.0f; };
    xSearch.SetPath(&xPath);
    EXPECT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 2, 1}));
    // The refused link 0 to 1 is in this list because its cost had to be asked before it could be
    // refused. The fall from 0 to 3 is missing because the mask is applied before the cost is
    // asked.
    const std::vector<std::pair<u16, u16>> axExpected = {{0, 1}, {0, 2}, {2, 1}};
    EXPECT_EQ(xSearch.m_axCosted, axExpected);

    // The functor's own test parameters decide: with no bit masked the fall is costed.
    Path xOpen;
    RecordingPathFind xMaskless;
    Kelto_Navigation::TestParams xParams;
    xParams.m_uLinkFlagMask = 0;
    xMaskless.SetTestParams(xParams);
    xMaskless.SetTestParams(xMaskless.GetTestParams()); // its own object, as callers may pass
    // The mask must survive being set from a reference to the functor's own parameters.
    EXPECT_EQ(xMaskless.GetTestParams().m_uLinkFlagMask, 0u);
    xMaskless.SetStartAndGoalWaypoints(0, 1);
    xMaskless.m_fnCost = xSearch.m_fnCost;
    xMaskless.SetPath(&xOpen);
    EXPECT_EQ(xMaskless.Run(), Kelto_Navigation::STATUS_COMPLETE);
    // 3 lies nearer the goal than 2: the way over the fall is found first.
    EXPECT_EQ(PathWaypoints(xOpen), (std::vector<u16>{0, 0, 3, 1}));
    // Waypoint 3 at (2, -1) is about 2.24 from the goal at (4, 0), and 2 at (2, 3) is about 3.61.
    // The goal is expanded before 2 gets its turn, so the link 2 to 1 is not costed at all.
    const std::vector<std::pair<u16, u16>> axAll = {{0, 1}, {0, 2}, {0, 3}, {3, 1}};
    EXPECT_EQ(xMaskless.m_axCosted, axAll);
}

TEST_F(AStarTest, ClearingTheLevelEndsASearchUnderWay)
{
    InstallChain(5);
    Path xPath;
    RecordingPathFind xSearch;
    xSearch.SetStartAndGoalWaypoints(0, 4);
    xSearch.SetPath(&xPath);
    ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
    ASSERT_EQ(xSearch.Step(1), Kelto_Navigation::STATUS_WORKING);
    Kelto_AI_Navigation_System::Clear();
    // Clear drops a workspace even while a search holds it, so the search must notice the loss
    // itself before its next expansion.
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 0u);
    // Neither the freed workspace nor the freed waypoints are touched again.
    EXPECT_EQ(xSearch.Step(10), Kelto_Navigation::STATUS_FAILED);
    EXPECT_EQ(xPath.GetCount(), 0u);
    // The next level's graph is searched afresh, also when it is installed over the old one.
    InstallChain(3);
    xSearch.SetStartAndGoalWaypoints(0, 2);
    ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
    // This graph goes in over the chain without a Clear, and the ids 0 to 2 exist in both. The
    // search cannot tell from its ids that the waypoints were replaced, yet it must give up
    // instead of mixing two graphs.
    ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph(
        {AStarWaypoint(0, 0, {1}), AStarWaypoint(2, 0, {2}), AStarWaypoint(4, 0, {}), AStarWaypoint(6, 0, {})})));
    EXPECT_EQ(xSearch.Step(10), Kelto_Navigation::STATUS_FAILED);
    // After the failure Run begins again from the start and goal still set, and the path is usable
    // because the failed search left it empty.
    EXPECT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 1, 2}));
}

TEST_F(AStarTest, ACheaperPathFoundLaterReopensAClosedWaypoint)
{
    // 0 -> 1 -> 3 is found first; 0 -> 2 -> 3 is cheaper but 2 looks far from the goal.
    InstallAsGiven({AStarWaypoint(0, 0, {1, 2}), AStarWaypoint(1, 0, {3}), AStarWaypoint(2, 0, {3}),
                    AStarWaypoint(3, 0, {4}), AStarWaypoint(4, 0, {})});
    // 3 is first reached over 1 at cost 11 and expanded, which puts 4 in the list at 12 + 200 =
    // 212. Then 2 comes up at 5 + 100 = 105 and offers 3 at cost 6. As 6 is below 11, 3 is opened
    // again and 4 drops to 7 + 200 = 207.
    const std::map<std::pair<u16, u16>, f32> xCosts = {{{0, 1}, 1}, {{0, 2}, 5}, {{1, 3}, 10}, {{2, 3}, 1}, {{3, 4}, 1}};
    // The 200 on the goal is what makes the case work: with 0 there, 4 would come up at 12, before
    // 2 at 105, and the search would end on the dearer path.
    const std::map<u16, f32> xHeuristics = {{0, 0}, {1, 0}, {2, 100}, {3, 0}, {4, 200}};
    Path xPath;
    RecordingPathFind xSearch;
    xSearch.SetStartAndGoalWaypoints(0, 4);
    // Looking up a pair that is not in the table throws, so a cost asked for a link outside the
    // graph cannot pass unnoticed.
    xSearch.m_fnCost = [&](u16 usFrom, u16 usTo) { return xCosts.at({usFrom, usTo}); };
    xSearch.m_fnHeuristic = [&](u16 usWaypoint) { return xHeuristics.at(usWaypoint); };
    xSearch.SetPath(&xPath);
    EXPECT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 2, 3, 4}));
    // 3 was expanded, closed, and expanded again from its cheaper parent.
    EXPECT_EQ(xSearch.m_ausGoalTested, (std::vector<u16>{0, 0, 1, 3, 2, 3, 4}));
}

TEST_F(AStarTest, CostsAndHeuristicsThatAreNotFiniteNeitherHangNorMisleadTheSearch)
{
    // Negative, as the NaN that x86 arithmetic makes (inf - inf): its key sorts first, so a
    // search that took it would expand it before everything else, and again and again.
    const f32 fNaN = -std::numeric_limits<f32>::quiet_NaN();
    const f32 fInf = std::numeric_limits<f32>::infinity();
    // 0 and 1 lead to each other; 2 is reached straight from 0, over 1, or over 3.
    InstallAsGiven({AStarWaypoint(0, 0, {1, 2, 3}), AStarWaypoint(1, 0, {0, 2}), AStarWaypoint(0, 2, {}),
                    AStarWaypoint(1, 1, {2})});
    // One set of odd numbers and the path expected in spite of them. A null function is the same
    // as leaving that member of the search unset, as the other tests do.
    struct Case
    {
        const char* szName;
        std::function<f32(u16, u16)> fnCost;
        std::function<f32(u16)> fnHeuristic;
        std::vector<u16> ausPath;
    };
    // In the first case both the link 0 to 1 and the link 0 to 2 are refused, so only the way over
    // 3 remains. In the other two the straight link of length 2 wins over the ways round, about
    // 2.83 over 3 and 3.24 over 1.
    const Case axCases[] = {
        {"NaN and infinite costs",
         [&](u16 a, u16 b) { return a == 0 && b == 1 ? fNaN : a == 0 && b == 2 ? fInf : a == 1 && b == 0 ? fNaN : 1.0f; },
         nullptr,
         {0, 0, 3, 2}},
        {"NaN heuristics count as 0", nullptr, [&](u16) { return fNaN; }, {0, 0, 2}},
        {"infinite heuristics count as 0", nullptr, [&](u16 w) { return w == 2 ? fInf : -fInf; }, {0, 0, 2}},
    };
    for (const Case& c : axCases)
    {
        Path xPath;
        RecordingPathFind xSearch;
        xSearch.SetStartAndGoalWaypoints(0, 2);
        xSearch.m_fnCost = c.fnCost;
        xSearch.m_fnHeuristic = c.fnHeuristic;
        xSearch.SetPath(&xPath);
        ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING) << c.szName;
        // A bounded budget: a search that reopens without end is still working after it.
        EXPECT_EQ(xSearch.Step(10000), Kelto_Navigation::STATUS_COMPLETE) << c.szName;
        EXPECT_EQ(PathWaypoints(xPath), c.ausPath) << c.szName;
    }
}

TEST_F(AStarTest, WorkspacesAreReleasedReusedAndChosenByBestFit)
{
    // 2 cannot be reached.
    InstallAsGiven({AStarWaypoint(0, 0, {1}), AStarWaypoint(2, 0, {0}), AStarWaypoint(4, 0, {})});
    Path xPath;
    RecordingPathFind xSearch;
    xSearch.SetStartAndGoalWaypoints(0, 2);
    xSearch.SetPath(&xPath);
    // 0 and 1 lead only to each other, so the open list runs empty without reaching 2. That is a
    // failure, and its workspace must go back to the pool just as after a success.
    EXPECT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_FAILED);
    EXPECT_EQ(xPath.GetCount(), 0u);
    ASSERT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    // Released: the next acquisition of the same size takes it again.
    SearchWorkspace* pxFirst = Kelto_Navigation::AcquireSearchWorkspace(3);
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    Kelto_Navigation::ReleaseSearchWorkspace(pxFirst);
    RecordingPathFind xAgain;
    xAgain.SetStartAndGoalWaypoints(0, 1);
    xAgain.SetPath(&xPath);
    EXPECT_EQ(xAgain.Start(), Kelto_Navigation::STATUS_WORKING);
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    // The pointer is still good after its release, because a released workspace stays in the pool
    // until the pool is freed. The flag shows that the new search took this very one.
    EXPECT_TRUE(pxFirst->m_bInUse);
    EXPECT_EQ(xAgain.Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_FALSE(pxFirst->m_bInUse);
    xPath.RemoveAll();
    // A larger one gets a workspace of its own.
    SearchWorkspace* pxLarger = Kelto_Navigation::AcquireSearchWorkspace(4);
    EXPECT_NE(pxLarger, pxFirst);
    EXPECT_EQ(pxLarger->m_uCapacity, 4u);
    Kelto_Navigation::ReleaseSearchWorkspace(pxLarger);

    // Empties the pool so that only the three sizes below compete. The earlier workspace pointers
    // must not be used after this.
    Kelto_Navigation::FreeSearchWorkspaces();
    // Each is taken while the others are still in use, so none can be shared. The order 10, 20, 15
    // matters: taking the first that fits would later answer a request for 12 with 20.
    SearchWorkspace* pxTen = Kelto_Navigation::AcquireSearchWorkspace(10);
    SearchWorkspace* pxTwenty = Kelto_Navigation::AcquireSearchWorkspace(20);
    SearchWorkspace* pxFifteen = Kelto_Navigation::AcquireSearchWorkspace(15);
    ASSERT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 3u);
    for (SearchWorkspace* p : {pxTen, pxTwenty, pxFifteen})
        Kelto_Navigation::ReleaseSearchWorkspace(p);
    // The first request for 12 gets 15, the smallest that fits, and the second gets 20 because 15
    // is now taken. The request for 5 gets 10, the last one free, so the third request for 12 has
    // to create one.
    EXPECT_EQ(Kelto_Navigation::AcquireSearchWorkspace(12), pxFifteen);
    EXPECT_EQ(Kelto_Navigation::AcquireSearchWorkspace(12), pxTwenty);
    EXPECT_EQ(Kelto_Navigation::AcquireSearchWorkspace(5), pxTen);
    SearchWorkspace* pxNew = Kelto_Navigation::AcquireSearchWorkspace(12);
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 4u);
    EXPECT_EQ(pxNew->m_uCapacity, 12u);
    // A workspace taken again starts with nothing visited and an empty open list.
    Kelto_Navigation::ReleaseSearchWorkspace(pxTen);
    // Leaves traces of a search in the released workspace on purpose, so that the checks below
    // prove that acquiring resets it.
    pxTen->m_xVisited.Set(3, true);
    pxTen->m_uOpenCount = 2;
    EXPECT_EQ(Kelto_Navigation::AcquireSearchWorkspace(10), pxTen);
    EXPECT_FALSE(pxTen->m_xVisited.Get(3));
    EXPECT_EQ(pxTen->m_uOpenCount, 0u);
}

TEST_F(AStarTest, StopAndThePreconditionsOfAStart)
{
    InstallChain(4);
    Path xPath;
    RecordingPathFind xSearch;
    xSearch.SetStartAndGoalWaypoints(0, 3);
    xSearch.SetPath(&xPath);
    ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
    // Stop reports COMPLETE although no path was found, so a caller that needs a path has to look
    // at its points and not only at the status.
    EXPECT_EQ(xSearch.Stop(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(xSearch.GetStatus(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(xPath.GetCount(), 0u);
    // Stopped, the workspace is free for the next search.
    SearchWorkspace* pxWorkspace = Kelto_Navigation::AcquireSearchWorkspace(4);
    // The count is still 1, so the acquired workspace is the one the stopped search had. The
    // pointer is kept to check at the end that nothing holds it.
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    Kelto_Navigation::ReleaseSearchWorkspace(pxWorkspace);

    // A restart without a Stop keeps one workspace, not two.
    ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
    ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    EXPECT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    EXPECT_FALSE(pxWorkspace->m_bInUse);
    xPath.RemoveAll();

    EXPECT_TRUE(xSearch.IsOfType(Kelto_Navigation::FUNCTOR_TYPE_ASTAR));
    EXPECT_TRUE(xSearch.IsOfType(Kelto_Navigation::FUNCTOR_TYPE_WAYPOINT_SEARCH));
    EXPECT_FALSE(xSearch.IsOfType(10));

    // A path that holds points already, no path, no start waypoint, a start beyond the graph.
    ASSERT_NE(xPath.AddTail(kelto_ai_test::FreePoint(0, 0, 0)), nullptr);
    EXPECT_FALSE(xSearch.CanStart());
    // Start must refuse before it writes anything, so the point that was already there is still
    // the only one.
    EXPECT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_FAILED);
    EXPECT_EQ(xPath.GetCount(), 1u);
    xPath.RemoveAll();
    EXPECT_TRUE(xSearch.CanStart());
    RecordingPathFind xNoPath;
    xNoPath.SetStartAndGoalWaypoints(0, 3);
    EXPECT_EQ(xNoPath.Start(), Kelto_Navigation::STATUS_FAILED);
    RecordingPathFind xNoStart;
    xNoStart.SetPath(&xPath);
    EXPECT_EQ(xNoStart.Start(), Kelto_Navigation::STATUS_FAILED);
    Kelto_TestAssertCapture xAsserts; // the waypoint lookup reports the id beyond the graph
    RecordingPathFind xBeyond;
    xBeyond.SetStartAndGoalWaypoints(40, 3);
    xBeyond.SetPath(&xPath);
    EXPECT_EQ(xBeyond.Start(), Kelto_Navigation::STATUS_FAILED);
    EXPECT_EQ(xPath.GetCount(), 0u);
    // None of the refused starts may create a workspace or keep one in use.
    EXPECT_EQ(Kelto_Navigation::GetNumSearchWorkspaces(), 1u);
    EXPECT_FALSE(pxWorkspace->m_bInUse);
}

TEST_F(AStarTest, NeedsRestartOnlyForAWorkingSearchThatTheChangesTouch)
{
    InstallChain(6);
    Kelto_Collection_LinkedList<u32> xChanged;
    // What is done to a search after its first step. The flags are applied in the order finish,
    // raise, drop, before NeedsRestart is asked.
    struct Case
    {
        const char* szName;
        bool bFinish;
        bool bRaiseCounter;
        bool bDropWorkspaces;
        u32 uChangedWaypoint;
        bool bExpected;
    };
    // The first two cases name waypoint 0, which was visited, so the false must come from the
    // status or the counter. The third names the unvisited 5 and still expects true, as without a
    // workspace there is no record of visits left to consult. The id 4000 must be range checked
    // before such a record is read.
    const Case axCases[] = {
        {"finished", true, true, false, 0, false},
        {"counter unchanged", false, false, false, 0, false},
        {"working without a workspace", false, true, true, 5, true},
        {"a visited waypoint changed", false, true, false, 1, true},
        {"an unvisited waypoint changed", false, true, false, 4, false},
        {"a waypoint beyond the graph changed", false, true, false, 4000, false},
    };
    for (const Case& c : axCases)
    {
        Path xPath;
        RecordingPathFind xSearch;
        xSearch.SetStartAndGoalWaypoints(0, 5);
        xSearch.SetPath(&xPath);
        ASSERT_EQ(xSearch.Start(), Kelto_Navigation::STATUS_WORKING);
        // 0 and 1 are visited.
        ASSERT_EQ(xSearch.Step(1), Kelto_Navigation::STATUS_WORKING);
        // Earlier passes have raised the counter, so a new search has to take its present value as
        // the stamp. With an old stamp the case of the unchanged counter would look changed.
        EXPECT_EQ(xSearch.GetChangeStamp(), u32(Kelto_AI_Navigation_System::GetNavigationChangeCounter()));
        if (c.bFinish)
        {
            ASSERT_EQ(xSearch.Step(100), Kelto_Navigation::STATUS_COMPLETE);
        }
        if (c.bRaiseCounter)
            RaiseChangeCounter();
        if (c.bDropWorkspaces)
            Kelto_Navigation::FreeSearchWorkspaces();
        xChanged.Clear();
        xChanged.PushBack(c.uChangedWaypoint);
        EXPECT_EQ(xSearch.NeedsRestart(xChanged), c.bExpected) << c.szName;
        if (c.bDropWorkspaces)
        {
            // The search never touches the workspace that went: it fails.
            EXPECT_EQ(xSearch.Step(10), Kelto_Navigation::STATUS_FAILED);
            EXPECT_EQ(xPath.GetCount(), 0u);
        }
        // Some cases leave the search working. Stopping it returns its workspace before the next
        // pass starts another search.
        xSearch.Stop();
        xPath.RemoveAll();
    }
}

TEST_F(AStarTest, FinishStoresEachStepsConnectionAndFailsOnAStepWithoutOne)
{
    // 0's connections list 2 before 1; 1 leads to 3.
    InstallAsGiven({AStarWaypoint(0, 0, {2, 1}), AStarWaypoint(2, 0, {0, 3}), AStarWaypoint(0, 2, {0}),
                    AStarWaypoint(4, 0, {})});
    {
        Path xPath;
        RecordingPathFind xSearch;
        xSearch.SetStartAndGoalWaypoints(0, 3);
        xSearch.SetPath(&xPath);
        EXPECT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_COMPLETE);
        EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 1, 3}));
        // The index is the place in the connection list, not the target id. 0 lists {2, 1}, so the
        // step to 1 is index 1, and 1 lists {0, 3}, so the step to 3 is index 1 too.
        EXPECT_EQ(PathLinkIndices(xPath), (std::vector<u8>{255, 1, 1, 255}));
    }
    {
        // Waypoints 0 and 3 have no connection between them.
        Path xPath;
        // The path is filled by hand and Finish is called without a Start, as a search would not
        // produce the step from 0 to 3.
        const u8 ucFlag = Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT;
        ASSERT_NE(xPath.AddTail(PathPoint(0, 255, ucFlag, Kelto_Vector_3(0, 0, 0))), nullptr);
        ASSERT_NE(xPath.AddTail(PathPoint(1, 255, ucFlag, Kelto_Vector_3(2, 0, 0))), nullptr);
        ASSERT_NE(xPath.AddTail(PathPoint(0, 255, ucFlag, Kelto_Vector_3(0, 0, 0))), nullptr);
        ASSERT_NE(xPath.AddTail(PathPoint(3, 255, ucFlag, Kelto_Vector_3(4, 0, 0))), nullptr);
        RecordingPathFind xSearch;
        // This lies close enough to waypoint 0 for the added start point to carry id 0, which
        // gives the expected list its extra leading 0.
        xSearch.SetStartPosition(Kelto_Vector_3(0.2f, 0.0f, 0.0f));
        xSearch.SetPath(&xPath);
        EXPECT_FALSE(xSearch.Finish());
        // The points stay; the steps that have a connection got its index; the start point
        // was added all the same.
        EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 1, 0, 3}));
        // The step 0 to 1 has index 1 and the step 1 to 0 has index 0. The step 0 to 3 keeps the
        // 255 it was built with, and so does the last point, which has no step after it.
        EXPECT_EQ(PathLinkIndices(xPath), (std::vector<u8>{255, 1, 0, 255, 255}));
        EXPECT_TRUE(Kelto_Navigation::ValidatePath(xPath));
    }
}
