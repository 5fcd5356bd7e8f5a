#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// Any object that can name its world box can live in a tree.
struct Crate
{
    Kelto_Bounding_Box m_xBox;
    int m_iReleased = 0;
};

typedef Kelto_DynamicBVHOf<Crate> CrateTree;

void Bounds(Crate* pxCrate, Kelto_Bounding_Box& rxBox) { rxBox = pxCrate->m_xBox; }
void Release(Crate* pxCrate) { ++pxCrate->m_iReleased; }

Kelto_Bounding_Box BoxAt(float x, float y, float z, float r = 0.05f)
{
    return Kelto_Bounding_Box(x - r, x + r, y - r, y + r, z - r, z + r);
}

struct Collect
{
    void Visit(Crate* pxCrate) { m_apx.push_back(pxCrate); }
    std::vector<Crate*> m_apx;
};
} // namespace

TEST(DynamicBVH, EmptyAndSingleObjectTrees)
{
    CrateTree xTree;
    xTree.Update(nullptr, 0, &Bounds, 1);
    EXPECT_TRUE(xTree.IsEmpty());
    EXPECT_EQ(xTree.GetNumNodes(), 0u);
    Collect xFound;
    xTree.VisitOverlapping(BoxAt(0, 0, 0, 100.0f), xFound);
    EXPECT_TRUE(xFound.m_apx.empty());
    // An empty tree tries a build on every update, in the same frame too.
    Crate xA{BoxAt(1, 2, 3)};
    Crate* apx[] = {&xA};
    xTree.Update(apx, 1, &Bounds, 1);
    ASSERT_EQ(xTree.GetNumNodes(), 1u);
    EXPECT_EQ(xTree.GetNodes()[0].m_pxObject, &xA);
    EXPECT_EQ(xTree.GetNodes()[0].m_uFirstChild, 0u);
    EXPECT_EQ(xTree.GetNodes()[0].m_xBox, xA.m_xBox);
}

TEST(DynamicBVH, SplitAxisTiesGoToTheLaterAxis)
{
    // X and Y extents are equal: the split is on Y, so only C lies above it
    // (on X it would have been B).
    Crate xA{BoxAt(0, 0, 0)};
    Crate xB{BoxAt(1, 0.2f, 0)};
    Crate xC{BoxAt(0.2f, 1, 0)};
    Crate* apx[] = {&xA, &xB, &xC};
    CrateTree xTree;
    xTree.Build(apx, 3, &Bounds);
    ASSERT_EQ(xTree.GetNumNodes(), 5u);
    EXPECT_EQ(xTree.GetNodes()[2].m_pxObject, &xC);
    // Y and Z tie with X smaller: Z.
    EXPECT_EQ(Kelto_DynamicBVH_Shared::GetSplitAxis(Kelto_Bounding_Box(0, 1, 0, 2, 0, 2)), 2u);
    EXPECT_EQ(Kelto_DynamicBVH_Shared::GetSplitAxis(Kelto_Bounding_Box(0, 3, 0, 2, 0, 2)), 0u);
    EXPECT_EQ(Kelto_DynamicBVH_Shared::GetSplitAxis(Kelto_Bounding_Box(0, 2, 0, 3, 0, 2)), 1u);
}

TEST(DynamicBVH, ThreeEqualCentresSplitAtTwo)
{
    Crate axCrates[3] = {{BoxAt(1, 1, 1)}, {BoxAt(1, 1, 1)}, {BoxAt(1, 1, 1)}};
    Crate* apx[] = {&axCrates[0], &axCrates[1], &axCrates[2]};
    CrateTree xTree;
    xTree.Build(apx, 3, &Bounds);
    ASSERT_EQ(xTree.GetNumNodes(), 5u);
    // j = (0 + 3 + 1) / 2 = 2: node 1 holds the third item alone, node 2 the first two.
    EXPECT_EQ(xTree.GetNodes()[1].m_pxObject, &axCrates[2]);
    EXPECT_EQ(xTree.GetNodes()[2].m_uFirstChild, 3u);
    EXPECT_EQ(xTree.GetNodes()[3].m_pxObject, &axCrates[1]);
    EXPECT_EQ(xTree.GetNodes()[4].m_pxObject, &axCrates[0]);
}

TEST(DynamicBVH, ABuildNeedingThirtyOnePendingEntriesReportsAndLeavesTheTreeEmpty)
{
    // Centres at -2^i: each split sends all but the lowest item to the second
    // child, which is built next, so one entry stays pending per level.
    std::vector<Crate> axCrates(40);
    std::vector<Crate*> apx;
    for (u32 i = 0; i < axCrates.size(); ++i)
    {
        axCrates[i].m_xBox = BoxAt(-static_cast<float>(1ull << i), 0, 0, 0.01f);
        apx.push_back(&axCrates[i]);
    }
    CrateTree xTree;
    {
        Kelto_TestAssertCapture xAsserts;
        xTree.Update(apx.data(), static_cast<u32>(apx.size()), &Bounds, 7);
        EXPECT_TRUE(xAsserts.Has("Code bug: stack overflow - tree must be very unbalanced"));
    }
    EXPECT_TRUE(xTree.IsEmpty());
    EXPECT_EQ(xTree.GetNumNodes(), 0u);
    EXPECT_EQ(xTree.GetNumLeaves(), 0u);
    EXPECT_EQ(xTree.GetDeepestStack(), 31u);

    // 30 such items stay within the stack.
    Kelto_TestAssertCapture xAsserts;
    xTree.Update(apx.data(), 30, &Bounds, 8);
    EXPECT_EQ(xTree.GetNumLeaves(), 30u);
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST(DynamicBVH, ClearReleasesEveryLeafAndResetsTheSchedule)
{
    Crate xA{BoxAt(0, 0, 0)};
    Crate xB{BoxAt(4, 0, 0)};
    Crate* apx[] = {&xA, &xB};
    CrateTree xTree(&Release);
    xTree.Update(apx, 2, &Bounds, 1);
    for (u32 uFrame = 2; uFrame <= 6; ++uFrame)
        xTree.Update(apx, 2, &Bounds, uFrame);
    EXPECT_EQ(xTree.GetRefitsSinceRebuild(), 5u);
    xTree.Clear();
    EXPECT_EQ(xA.m_iReleased, 1);
    EXPECT_EQ(xB.m_iReleased, 1);
    EXPECT_TRUE(xTree.IsEmpty());
    EXPECT_EQ(xTree.GetRefitsSinceRebuild(), 0u);
    EXPECT_EQ(xTree.GetLastUpdateFrame(), 0u);
    EXPECT_EQ(xTree.GetDeepestStack(), 0u);
    xTree.Clear();
    EXPECT_EQ(xA.m_iReleased, 1) << "an empty tree releases nothing";
}

TEST(DynamicBVH, BoxQueriesFollowRefitsAndTheHundredAndFirstUpdateRebuilds)
{
    std::vector<Crate> axCrates(8);
    std::vector<Crate*> apx;
    for (u32 i = 0; i < axCrates.size(); ++i)
    {
        axCrates[i].m_xBox = BoxAt(static_cast<float>(i) * 10.0f, 0, 0, 1.0f);
        apx.push_back(&axCrates[i]);
    }
    CrateTree xTree;
    xTree.Update(apx.data(), 8, &Bounds, 1);
    Collect xFound;
    xTree.VisitOverlapping(Kelto_Bounding_Box(19, 31, -1, 1, -1, 1), xFound);
    std::sort(xFound.m_apx.begin(), xFound.m_apx.end());
    EXPECT_EQ(xFound.m_apx, (std::vector<Crate*>{&axCrates[2], &axCrates[3]}));

    // A moved object is found at its new place after the next frame's refit.
    axCrates[7].m_xBox = BoxAt(25, 0, 0, 1.0f);
    xTree.Update(apx.data(), 8, &Bounds, 2);
    xTree.Update(apx.data(), 8, &Bounds, 2);
    EXPECT_EQ(xTree.GetRefitsSinceRebuild(), 1u) << "a second update in one frame does nothing";
    Collect xMoved;
    xTree.VisitOverlapping(Kelto_Bounding_Box(24, 26, -1, 1, -1, 1), xMoved);
    EXPECT_EQ(xMoved.m_apx, (std::vector<Crate*>{&axCrates[7]}));

    for (u32 uFrame = 3; uFrame <= 101; ++uFrame)
        xTree.Update(apx.data(), 8, &Bounds, uFrame);
    EXPECT_EQ(xTree.GetRefitsSinceRebuild(), 100u);
    xTree.Update(apx.data(), 8, &Bounds, 102);
    EXPECT_EQ(xTree.GetRefitsSinceRebuild(), 0u) << "the 101st update builds again";
    EXPECT_EQ(xTree.GetLastUpdateFrame(), 102u);
}

TEST(DynamicBVH, TheQueryWalkKeepsThirtyFourPendingNodesWhereTheOtherWalksKeepThirtyTwo)
{
    // A chain whose continuation is walked first: the inner node of level k finds k leaves
    // pending and pushes two more, so a chain of 32 inner levels needs 33 entries and one of
    // 34 levels needs 35.
    struct Case
    {
        u32 uDepth;
        bool bQueryFindsAll;
        bool bVisibleWalkFindsAll;
    };
    for (const Case& c : {Case{31, true, true}, Case{32, true, false}, Case{33, true, false}, Case{34, false, false}})
    {
        SCOPED_TRACE(c.uDepth);
        Crate xLeaf{BoxAt(0, 0, 5)};
        typedef Kelto_DynamicBVH_NodeOf<Crate> Node;
        Node* pxNodes = KELTO_NEW Node[2 * c.uDepth + 1];
        for (u32 u = 0; u < 2 * c.uDepth + 1; ++u)
            pxNodes[u] = Node{xLeaf.m_xBox, 0, &xLeaf, 0};
        for (u32 k = 0; k < c.uDepth; ++k)
        {
            pxNodes[2 * k].m_uFirstChild = 2 * k + 1;
            pxNodes[2 * k].m_pxObject = nullptr;
        }
        CrateTree xTree;
        xTree.AdoptNodes(pxNodes, 2 * c.uDepth + 1, c.uDepth + 1);
        Kelto_TestAssertCapture xAsserts;
        Collect xQuery;
        xTree.Query(xQuery, nullptr, nullptr);
        Collect xVisible;
        xTree.VisitVisibleLeaves(xVisible, nullptr, nullptr);
        EXPECT_EQ(xQuery.m_apx.size() == c.uDepth + 1, c.bQueryFindsAll) << xQuery.m_apx.size();
        EXPECT_EQ(xVisible.m_apx.size() == c.uDepth + 1, c.bVisibleWalkFindsAll) << xVisible.m_apx.size();
    }
}
