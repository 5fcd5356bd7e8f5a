/*
 * Checks the game-scene route search, the conversion of a node route into link guids, and the
 * surface ray test. The route tests build small graphs of nodes and links, look them up again by
 * guid, and hand found routes to ConvertNodePathToLinks. On random graphs the expected cost comes
 * from a plain Dijkstra over an edge list kept beside the real links, so the two must describe the
 * same graph. One ray test runs without a static world; the other loads two flat quads and resets
 * the environment when done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_pathfindfunctor.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_gs2_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_physicsenvironment.h"

using namespace vesk_gs2_test;

namespace
{
// Nodes in travel order, with both the start and the goal included, so a route of n nodes has n -
// 1 steps.
typedef Kelto_Collection_Vector<Kelto_ServerEntity_Node*> NodeRoute;

class GS2RouteSearchTest : public GS2ActorFixture
{
protected:
    static Kelto_ServerEntity_Node* NodeAt(u32 uGuid) { return Kelto_ServerEntity_Node::FindByGUID(uGuid); }
    // Turns a route into plain numbers, so that tests can compare order and length in one
    // expectation.
    static std::vector<u32> Guids(const NodeRoute& xRoute)
    {
        std::vector<u32> au;
        for (u32 u = 0; u < xRoute.GetSize(); ++u)
            au.push_back(xRoute[u]->GetGuid());
        return au;
    }
    // Each call uses a new functor, so no result can lean on state left by an earlier search. The
    // target has to be set before Run, which answers false without one.
    static bool Search(u32 uFrom, u32 uTo, NodeRoute& rxRoute)
    {
        Vesk_GS2_PathfindFunctor xSearch;
        xSearch.SetTarget(NodeAt(uTo));
        return xSearch.Run(NodeAt(uFrom), rxRoute);
    }
};

// One directed way between two nodes, given as indices from 0 and not as guids; the random test
// adds its node base to get the guid.
struct RouteEdge
{
    u32 uFrom, uTo;
    float fLength;
};

// Dijkstra over the edge list: the cheapest cost from the first node, -1 when unreachable.
float BruteForceCost(u32 uNodes, const std::vector<RouteEdge>& axEdges, u32 uFrom, u32 uTo)
{
    // 1e30 stands for "not reached" and anything below 1e29 counts as a real cost. The gap keeps
    // the test clear of rounding, as real sums here stay far smaller.
    std::vector<float> afBest(uNodes, 1e30f);
    std::vector<bool> abDone(uNodes, false);
    afBest[uFrom] = 0.0f;
    for (u32 uRound = 0; uRound < uNodes; ++uRound)
    {
        // uNodes is one past the last index and means that nothing has been picked yet.
        u32 uPick = uNodes;
        for (u32 u = 0; u < uNodes; ++u)
            if (!abDone[u] && afBest[u] < 1e29f && (uPick == uNodes || afBest[u] < afBest[uPick]))
                uPick = u;
        // The nodes still open cannot be reached, so further rounds would change nothing.
        if (uPick == uNodes)
            break;
        abDone[uPick] = true;
        // Settled nodes need no check here: lengths are never negative, so a later pick cannot
        // improve them. With 0->1 of 2, 0->2 of 5 and 1->2 of 1, node 2 first gets 5, then 2 + 1 =
        // 3 once node 1 is picked.
        for (const RouteEdge& e : axEdges)
            if (e.uFrom == uPick && afBest[uPick] + e.fLength < afBest[e.uTo])
                afBest[e.uTo] = afBest[uPick] + e.fLength;
    }
    return afBest[uTo] < 1e29f ? afBest[uTo] : -1.0f;
}

TEST_F(GS2RouteSearchTest, RoutesCostWhatABruteForceSearchFindsOnRandomGraphs)
{
    // The fixed seed gives the same graphs on every run, so the graph and target numbers in a
    // failure message are enough to find the case again.
    std::mt19937 xRandom(188);
    for (u32 uGraph = 0; uGraph < 25; ++uGraph)
    {
        const u32 uNodes = 7;
        // Each graph has its own block of 100 guids: nodes at +0 to +6 and links from +50. Seven
        // nodes with at most three links each give no more than 21 links, so the ranges never
        // meet.
        const u32 uNodeBase = 20000 + uGraph * 100, uLinkBase = uNodeBase + 50;
        std::vector<kelto_node_test::Vec> axPositions;
        for (u32 u = 0; u < uNodes; ++u)
            axPositions.push_back({float(xRandom() % 10), 0.0f, float(xRandom() % 10)});
        std::vector<RouteEdge> axEdges;
        std::vector<std::vector<u32>> aauLinks(uNodes);
        // Targets are drawn freely, so self-loops, parallel links and nodes without a way out all
        // occur.
        for (u32 u = 0; u < uNodes; ++u)
            for (u32 uLink = xRandom() % 4; uLink > 0; --uLink)
            {
                const u32 uTo = xRandom() % uNodes;
                const kelto_node_test::Vec& a = axPositions[u];
                const kelto_node_test::Vec& b = axPositions[uTo];
                const float fStraight = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
                // Never shorter than the straight line, so the estimate never overstates.
                const float fLength = fStraight + 0.5f + float(xRandom() % 8);
                // The guid uses the edge count before the push, so link uLinkBase + e belongs to
                // axEdges[e]. The creation loop below relies on this, and swapping these two lines
                // would shift every guid by one.
                aauLinks[u].push_back(uLinkBase + static_cast<u32>(axEdges.size()));
                axEdges.push_back({u, uTo, fLength});
            }
        for (u32 u = 0; u < uNodes; ++u)
            NewNode(uNodeBase + u, aauLinks[u], 0, axPositions[u]);
        for (u32 e = 0; e < axEdges.size(); ++e)
            NewLink(uLinkBase + e, uNodeBase + axEdges[e].uFrom, uNodeBase + axEdges[e].uTo, 0, axEdges[e].fLength);
        for (u32 uTo = 1; uTo < uNodes; ++uTo)
        {
            NodeRoute xRoute;
            const float fExpected = BruteForceCost(uNodes, axEdges, 0, uTo);
            const bool bFound = Search(uNodeBase, uNodeBase + uTo, xRoute);
            // The brute force gives -1 for an unreachable node, so both searches must also agree
            // on which goals have no route.
            ASSERT_EQ(bFound, fExpected >= 0.0f) << uGraph << " " << uTo;
            if (!bFound)
                continue;
            Kelto_LinkList<u32> xLinks;
            ASSERT_TRUE(Vesk_Behaviour_GS2Actor::ConvertNodePathToLinks(xRoute, xLinks));
            EXPECT_EQ(xLinks.GetCount() + 1, xRoute.GetSize());
            float fCost = 0.0f;
            for (Kelto_LinkList_It<u32> it(&xLinks); !it.Done(); it.Next())
                fCost += Kelto_ServerNode_GS2Spline::FindByGUID(it.GetCurrent())->GetTotalLength();
            // The conversion takes a pair's first link, which need not be the cheapest of parallel ones.
            float fRouteCost = 0.0f;
            // Prices the route from the edge list, taking the cheapest parallel edge for each
            // step. Writing u + 1 < size avoids the unsigned wrap that size - 1 would give on an
            // empty route.
            for (u32 u = 0; u + 1 < xRoute.GetSize(); ++u)
            {
                // Stays at 1e30 if no edge joins the pair, which makes the cost check below fail
                // for a route with an impossible step.
                float fCheapest = 1e30f;
                for (const RouteEdge& e : axEdges)
                    if (uNodeBase + e.uFrom == xRoute[u]->GetGuid() && uNodeBase + e.uTo == xRoute[u + 1]->GetGuid())
                        fCheapest = std::min(fCheapest, e.fLength);
                fRouteCost += fCheapest;
            }
            EXPECT_NEAR(fRouteCost, fExpected, 1e-3f) << uGraph << " " << uTo;
            // The converted links may cost more than the cheapest ones but never less; the small
            // margin absorbs float rounding.
            EXPECT_GE(fCost + 1e-3f, fRouteCost);
        }
    }
}

TEST_F(GS2RouteSearchTest, TheStartAsTargetInactiveLinksAndEqualSums)
{
    // S -> A -> G and S -> B -> G, all of one cost and at one place: the newest record goes first.
    NewNode(8801, {8811, 8812});
    NewNode(8802, {8813});
    NewNode(8803, {8814});
    NewNode(8804, {});
    NewLink(8811, 8801, 8802, 0, 4.0f);
    NewLink(8812, 8801, 8803, 0, 4.0f);
    NewLink(8813, 8802, 8804, 0, 4.0f);
    NewLink(8814, 8803, 8804, 0, 4.0f);
    NodeRoute xRoute;
    ASSERT_TRUE(Search(8801, 8804, xRoute));
    // Both ways cost 4 + 4 = 8, so only the tie rule decides, and 8803 hangs from the later of the
    // start's two links.
    EXPECT_EQ(Guids(xRoute), (std::vector<u32>{8801, 8803, 8804}));
    // The start as target: one node, no links.
    ASSERT_TRUE(Search(8801, 8801, xRoute));
    // The route object still held three nodes from the search before, so this also requires Run to
    // replace old contents.
    EXPECT_EQ(Guids(xRoute), (std::vector<u32>{8801}));
    Kelto_LinkList<u32> xLinks;
    EXPECT_TRUE(Vesk_Behaviour_GS2Actor::ConvertNodePathToLinks(xRoute, xLinks));
    EXPECT_EQ(xLinks.GetCount(), 0u);
    // An inactive link is never taken, even as the only way.
    Kelto_ServerNode_GS2Spline::FindByGUID(8814)->SetActive(false);
    ASSERT_TRUE(Search(8801, 8804, xRoute));
    // With 8814 off, 8803 is a dead end, and the way through 8802 is all that remains.
    EXPECT_EQ(Guids(xRoute), (std::vector<u32>{8801, 8802, 8804}));
    Kelto_ServerNode_GS2Spline::FindByGUID(8813)->SetActive(false);
    EXPECT_FALSE(Search(8801, 8804, xRoute));
    // Without a target the search does not start.
    Vesk_GS2_PathfindFunctor xNoTarget;
    EXPECT_FALSE(xNoTarget.Run(NodeAt(8801), xRoute));
}

TEST_F(GS2RouteSearchTest, EveryLinkOfANodeWithManyCounts)
{
    // A hub with eleven ways to the goal, each through a node of its own: the cheapest usable
    // one lies beyond the first eight, cheaper ones are inactive (one among the first eight,
    // one beyond), one link names a node that is no spline and one names nothing.
    struct Way
    {
        float fLength;
        bool bActive;
    };
    const std::vector<Way> axWays = {{9, true}, {8, true}, {1, false}, {7, true}, {0, true}, {6, true},
                                     {0, true}, {5, true}, {9, true}, {2, true}, {1, false}};
    const u32 uHub = 8901, uGoal = 8902, uFirstVia = 8910, uFirstLink = 8930, uFirstOnward = 8950;
    std::vector<u32> auHubLinks;
    // Entry 4 names the goal node itself and entry 6 a guid that is never created. Were entry 4
    // followed as a link, the route would be hub and goal only, which the three-node expectation
    // rules out.
    for (u32 u = 0; u < axWays.size(); ++u)
        auHubLinks.push_back(u == 4 ? uGoal : (u == 6 ? 8999 : uFirstLink + u));
    NewNode(uHub, auHubLinks);
    NewNode(uGoal, {});
    for (u32 u = 0; u < axWays.size(); ++u)
    {
        NewNode(uFirstVia + u, {uFirstOnward + u});
        NewLink(uFirstOnward + u, uFirstVia + u, uGoal, 0, 1.0f);
        // No hub link is made for these two, so their zero lengths in the table are never used.
        if (u == 4 || u == 6)
            continue;
        NewLink(uFirstLink + u, uHub, uFirstVia + u, 0, axWays[u].fLength)->SetActive(axWays[u].bActive);
    }
    NodeRoute xRoute;
    ASSERT_TRUE(Search(uHub, uGoal, xRoute));
    // Way 9 costs 2 + 1 = 3 and way 7, the best among the first eight, costs 5 + 1 = 6. The
    // inactive ways 2 and 10 would cost 2 and must not win.
    EXPECT_EQ(Guids(xRoute), (std::vector<u32>{uHub, uFirstVia + 9, uGoal}));
    // The same hub searched again by a new search, once the cheapest way is switched off.
    Kelto_ServerNode_GS2Spline::FindByGUID(uFirstLink + 9)->SetActive(false);
    ASSERT_TRUE(Search(uHub, uGoal, xRoute));
    EXPECT_EQ(Guids(xRoute), (std::vector<u32>{uHub, uFirstVia + 7, uGoal}));
}

TEST_F(GS2RouteSearchTest, ConversionStopsAtALinkThatDoesNotResolveAndKeepsWhatItHas)
{
    NewNode(8821, {8831});
    NewNode(8822, {8899, 8832}); // its first link is nothing the registry holds
    NewNode(8823, {});
    NewLink(8831, 8821, 8822, 0);
    NewLink(8832, 8822, 8823, 0);
    NodeRoute xRoute;
    xRoute.Reserve(3);
    xRoute.PushBack(NodeAt(8821));
    xRoute.PushBack(NodeAt(8822));
    xRoute.PushBack(NodeAt(8823));
    Kelto_LinkList<u32> xLinks;
    // The step 8821 to 8822 gives link 8831. At 8822 the unresolved 8899 comes first and ends the
    // conversion, although 8832 behind it does lead to 8823.
    EXPECT_FALSE(Vesk_Behaviour_GS2Actor::ConvertNodePathToLinks(xRoute, xLinks));
    ASSERT_EQ(xLinks.GetCount(), 1u);
    EXPECT_EQ(xLinks.GetHead()->GetValue(), 8831u);
    // Neighbours without a link between them.
    NodeRoute xGap;
    xGap.Reserve(2);
    xGap.PushBack(NodeAt(8823));
    xGap.PushBack(NodeAt(8821));
    Kelto_LinkList<u32> xNone;
    // Links run one way: 8823 lists none, so the first step already fails and the list stays
    // empty.
    EXPECT_FALSE(Vesk_Behaviour_GS2Actor::ConvertNodePathToLinks(xGap, xNone));
    EXPECT_EQ(xNone.GetCount(), 0u);
}

TEST_F(GS2RouteSearchTest, FollowSurfaceTestReportsAnUnnormalisedDirectionAndLeavesAMissAlone)
{
    // Recognisable starting values, so that a write to either output on a miss shows up below.
    float fDistance = 7.0f;
    Kelto_Vector_3 xNormal(1.0f, 2.0f, 3.0f);
    {
        Kelto_TestAssertCapture xCapture;
        // No static world: every ray misses.
        EXPECT_FALSE(Vesk_Behaviour_GS2Actor::FollowSurfaceTest(Kelto_Vector_3(0, 5, 0), Kelto_Vector_3(0, -1.0f, 0),
                                                                fDistance, xNormal));
        // Has to be checked before the next call, which does raise this report.
        EXPECT_FALSE(xCapture.Has("direction must be normalised"));
        EXPECT_FALSE(Vesk_Behaviour_GS2Actor::FollowSurfaceTest(Kelto_Vector_3(0, 5, 0), Kelto_Vector_3(0, -1.001f, 0),
                                                                fDistance, xNormal));
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Actor::FollowSurfaceTest - direction must be normalised"));
    }
    EXPECT_EQ(fDistance, 7.0f);
    EXPECT_EQ(xNormal.y, 2.0f);
}

// A floor of the static world at y = 0, and above it at y = 1.5 a poly of flags 8 that the
// test passes through.
void LoadGS2SurfaceWorld()
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    for (float y : {0.0f, 1.5f})
    {
        // Index of this quad's first corner, 0 for the floor and 4 for the upper one, since both
        // share one vertex list. The corner order makes the cross product of the first two edges
        // point up.
        const u32 u = static_cast<u32>(axVertices.size());
        axVertices.push_back(Kelto_Vector_3(-5, y, -5));
        axVertices.push_back(Kelto_Vector_3(-5, y, 5));
        axVertices.push_back(Kelto_Vector_3(5, y, 5));
        axVertices.push_back(Kelto_Vector_3(5, y, -5));
        axPolys.push_back(Kelto_TestQuad(u, u + 1, u + 2, u + 3, y == 0.0f ? 0 : 8));
    }
    // ASSERT_TRUE leaves the function by a plain return, so this helper has to return void.
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}

TEST_F(GS2RouteSearchTest, FollowSurfaceTestGivesTheDistanceLessOneAndTheNormalOfAHit)
{
    LoadGS2SurfaceWorld();
    // The ray starts one metre back from the point and reaches 10 m.
    struct Case
    {
        float fHeight;
        bool bHit;
    } axCases[] = {{3.0f, true}, {1.0f, true}, {8.9f, true}, {9.5f, false}};
    // At height 3 the ray starts at 4, meets the floor after 4 and reports 4 - 1 = 3. Height 8.9
    // needs 9.9 of the 10 m, while 9.5 would need 10.5 and misses. At height 1 the ray starts at
    // 2, above the upper quad; stopping there would give 0.5 - 1 = -0.5.
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.fHeight);
        float fDistance = 7.0f;
        Kelto_Vector_3 xNormal(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(Vesk_Behaviour_GS2Actor::FollowSurfaceTest(Kelto_Vector_3(1, xCase.fHeight, 1),
                                                             Kelto_Vector_3(0, -1.0f, 0), fDistance, xNormal),
                  xCase.bHit);
        if (xCase.bHit)
        {
            EXPECT_NEAR(fDistance, xCase.fHeight, 1e-4f);
            EXPECT_NEAR(xNormal.y, 1.0f, 1e-4f);
            EXPECT_NEAR(xNormal.x, 0.0f, 1e-4f);
        }
        else
        {
            EXPECT_EQ(fDistance, 7.0f);
            EXPECT_EQ(xNormal, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        }
    }
    // The loaded world outlives the test body, and the miss test above depends on there being no
    // static world.
    Kelto_Physics_Environment::Reset();
}
} // namespace
