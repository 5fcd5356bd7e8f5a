#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/vesk/core/talmor_tacticalnavigation.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"

namespace
{
typedef Talmor_ServerEntity_TacticalNode RouteNode;
namespace TN = Talmor_TacticalNavigation;

class TacticalRouteTest : public kelto_node_test::NodeFixture
{
protected:
    void SetUp() override
    {
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        NodeFixture::SetUp();
    }
    void TearDown() override
    {
        EXPECT_EQ(Kelto_GraphSearchPool::GetNumAllocated(), 0u) << "every search hands its records back";
        NodeFixture::TearDown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // A tactical node at a position linking to the GUIDs in list order.
    static RouteNode* Node(u32 uGuid, Kelto_Vector_3 xAt, const std::vector<u32>& auLinks)
    {
        Kelto_TestBytes b;
        b.S32(2);
        kelto_node_test::NodePart(b, 3, 0, {xAt.x, xAt.y, xAt.z});
        // The reader puts each GUID at the front of the list.
        b.U32(static_cast<u32>(auLinks.size()));
        for (auto it = auLinks.rbegin(); it != auLinks.rend(); ++it)
            b.U32(*it);
        b.U32(0);
        RouteNode* pxNode = new RouteNode(uGuid);
        kelto_node_test::ReadInto(*pxNode, b.Get());
        return pxNode;
    }
    static std::vector<u32> Nodes(const Talmor_TacticalRoute& xRoute)
    {
        return std::vector<u32>(xRoute.m_puNodes, xRoute.m_puNodes + xRoute.m_uNumNodes);
    }
    static bool Plan(Talmor_TacticalRoute& rxRoute, u32 uFrom, u32 uTo, u32 uType,
                     Kelto_Vector_3 xStart = Kelto_Vector_3(0.0f, 0.0f, 0.0f))
    {
        rxRoute.m_uStartNode = uFrom;
        rxRoute.m_uEndNode = uTo;
        return TN::CreateRoute(rxRoute, xStart, Kelto_Vector_3(0.0f, 0.0f, 0.0f), uType);
    }
    bool m_bClassifiedListsWereUp = false;
};

TEST_F(TacticalRouteTest, TheStartNodeIsTheNearestNotBehind)
{
    Node(101, Kelto_Vector_3(-1.0f, 0.0f, 0.0f), {});
    Node(102, Kelto_Vector_3(0.0f, 0.0f, -5.0f), {});
    Talmor_TacticalRoute xRoute;
    TN::ChooseStartNode(xRoute, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(xRoute.m_uStartNode, 102u) << "a node straight beside counts as not behind";
    // Seen along (1, 0, 1) both nodes lie behind.
    TN::ChooseStartNode(xRoute, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(xRoute.m_uStartNode, 999u) << "every node behind";
}

TEST_F(TacticalRouteTest, TheEndNodeIsTheAlignedOneUnlessTheNearestIsMoreThanThirtyNearer)
{
    const struct
    {
        f32 fAligned;
        u32 uExpected;
    } axCases[] = {{35.0f, 202}, {45.0f, 201}};
    for (const auto& x : axCases)
    {
        Kelto_Entity_System::DestroyAllEntities();
        Node(201, Kelto_Vector_3(0.0f, 0.0f, -10.0f), {});
        Node(202, Kelto_Vector_3(x.fAligned, 0.0f, 0.0f), {});
        u32 uEnd = 0;
        TN::ChooseEndNode(uEnd, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(uEnd, x.uExpected) << x.fAligned;
    }
    Kelto_Entity_System::DestroyAllEntities();
    u32 uEnd = 0;
    TN::ChooseEndNode(uEnd, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(uEnd, 999u);
}

TEST_F(TacticalRouteTest, ADirectRouteTakesTheFewestLinks)
{
    // 1 -> 2 -> 3 -> 5 and 1 -> 4 -> 5; a link to a missing GUID and a self-link are passed over.
    Node(1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), {2, 77, 1, 4});
    Node(2, Kelto_Vector_3(1.0f, 0.0f, 0.0f), {3});
    Node(3, Kelto_Vector_3(2.0f, 0.0f, 0.0f), {5});
    Node(4, Kelto_Vector_3(1.0f, 0.0f, 1.0f), {5});
    Node(5, Kelto_Vector_3(3.0f, 0.0f, 0.0f), {1});
    Talmor_TacticalRoute xRoute;
    ASSERT_TRUE(Plan(xRoute, 1, 5, TALMOR_AI_ROUTE_DIRECT));
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{1, 4, 5}));
    ASSERT_TRUE(Plan(xRoute, 3, 3, TALMOR_AI_ROUTE_DIRECT));
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{3})) << "a first node that is the goal";
}

TEST_F(TacticalRouteTest, OfTwoEqualLinksTheLaterIsExpandedFirst)
{
    // Both middle nodes reach 4 in two links: the one listed later is expanded first and
    // becomes 4's parent; the earlier one then finds no cheaper way.
    Node(1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), {2, 3});
    Node(2, Kelto_Vector_3(1.0f, 0.0f, 0.0f), {4});
    Node(3, Kelto_Vector_3(1.0f, 0.0f, 1.0f), {4});
    Node(4, Kelto_Vector_3(2.0f, 0.0f, 0.0f), {});
    Talmor_TacticalRoute xRoute;
    ASSERT_TRUE(Plan(xRoute, 1, 4, TALMOR_AI_ROUTE_DIRECT));
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{1, 3, 4}));
}

TEST_F(TacticalRouteTest, AFailedPlanKeepsTheRouteAndAStartThatIsNoNodeTouchesNothing)
{
    Node(1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), {2});
    Node(2, Kelto_Vector_3(1.0f, 0.0f, 0.0f), {1});
    Node(3, Kelto_Vector_3(5.0f, 0.0f, 0.0f), {});
    Talmor_TacticalRoute xRoute;
    ASSERT_TRUE(Plan(xRoute, 1, 2, TALMOR_AI_ROUTE_DIRECT));
    EXPECT_FALSE(Plan(xRoute, 1, 3, TALMOR_AI_ROUTE_FLANKING)) << "3 cannot be reached; the cycle ends";
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{1, 2}));
    EXPECT_FALSE(Plan(xRoute, 55, 2, TALMOR_AI_ROUTE_DIRECT));
    EXPECT_EQ(xRoute.m_uStartNode, 55u);
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{1, 2}));
}

TEST_F(TacticalRouteTest, FlankingTermsFollowTheirThresholds)
{
    typedef Talmor_TacticalSearch S;
    const Kelto_Vector_3 xP(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xQ(1.0f, 0.0f, 0.0f);
    // The goal straight up and the start far below keep the heading terms silent: only the
    // turn from B counts, B placed so that the turn's cosine is the case's.
    const Kelto_Vector_3 xG(0.0f, 100.0f, 0.0f);
    const Kelto_Vector_3 xS(0.0f, -100.0f, 0.0f);
    const struct
    {
        f32 fCos;
        f32 fCost;
    } axTurns[] = {{0.86f, 0.0f}, {0.84f, 4.2f}, {0.5f, 2.5f},  {0.16f, 0.8f},
                   {0.14f, 2.8f}, {0.0f, 0.0f},  {-0.5f, 25.0f}, {-1.0f, 50.0f}};
    for (const auto& x : axTurns)
    {
        const f32 fSin = std::sqrt(1.0f - x.fCos * x.fCos);
        const Kelto_Vector_3 xB(-x.fCos, 0.0f, -fSin);
        EXPECT_NEAR(S::GetFlankingCost(xB, xP, xQ, xS, xG), x.fCost, 1e-4f) << x.fCos;
    }
    // Heading to the goal: straight at it with the start near costs 100, with the start beyond
    // half the distance nothing; away from it at cosine -0.5 costs 50, at -0.2 costs 0.2.
    const Kelto_Vector_3 xStraight(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(10.0f, 0.0f, 0.0f)),
                100.0f, 1e-3f);
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.0f, 0.0f, -6.0f), Kelto_Vector_3(10.0f, 0.0f, 0.0f)),
                0.0f, 1e-3f);
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.0f, 0.0f, -100.0f),
                                   Kelto_Vector_3(-0.5f, 0.0f, std::sqrt(0.75f))),
                50.0f, 1e-3f);
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.0f, 0.0f, -100.0f),
                                   Kelto_Vector_3(-0.2f, 0.0f, std::sqrt(0.96f))),
                0.2f, 1e-3f);
    // Away from it just past -0.35 costs a hundredfold, just short of it once.
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.0f, 0.0f, -100.0f),
                                   Kelto_Vector_3(-0.36f, 0.0f, std::sqrt(1.0f - 0.36f * 0.36f))),
                36.0f, 1e-3f);
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.0f, 0.0f, -100.0f),
                                   Kelto_Vector_3(-0.34f, 0.0f, std::sqrt(1.0f - 0.34f * 0.34f))),
                0.34f, 1e-3f);
    // Heading back to the start at cosine 0.5 costs 20; just short of 0.35 nothing.
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.5f, 0.0f, std::sqrt(0.75f)), xG), 20.0f, 1e-3f);
    EXPECT_NEAR(S::GetFlankingCost(xStraight, xP, xQ, Kelto_Vector_3(0.34f, 0.0f, std::sqrt(1.0f - 0.34f * 0.34f)), xG),
                0.0f, 1e-3f);
}

TEST_F(TacticalRouteTest, AFlankingRouteAvoidsTheStraightRush)
{
    // From 1 the goal 4 lies straight ahead through 2, or round the side through 3 and 5.
    Node(1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), {2, 3});
    Node(2, Kelto_Vector_3(10.0f, 0.0f, 0.0f), {4});
    Node(3, Kelto_Vector_3(5.0f, 0.0f, 8.0f), {5});
    Node(5, Kelto_Vector_3(15.0f, 0.0f, 8.0f), {4});
    Node(4, Kelto_Vector_3(20.0f, 0.0f, 0.0f), {});
    Talmor_TacticalRoute xRoute;
    ASSERT_TRUE(Plan(xRoute, 1, 4, TALMOR_AI_ROUTE_DIRECT, Kelto_Vector_3(-1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{1, 2, 4}));
    ASSERT_TRUE(Plan(xRoute, 1, 4, TALMOR_AI_ROUTE_FLANKING, Kelto_Vector_3(-1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(Nodes(xRoute), (std::vector<u32>{1, 3, 5, 4}));
}
} // namespace
