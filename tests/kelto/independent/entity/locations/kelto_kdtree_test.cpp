#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/entity/locations/kelto_kdtree.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Kelto_KDTree<u32> Tree;

void Build(Tree& rxTree, const std::vector<Kelto_Vector_3>& axPoints)
{
    u32 uNext = 0;
    rxTree.Create((u32)axPoints.size(), [&](Kelto_Vector_3& rxPosition, u32& ruValue) {
        if (uNext >= axPoints.size())
            return false;
        rxPosition = axPoints[uNext];
        ruValue = uNext++;
        return true;
    });
}

std::vector<u32> Query(const Tree& xTree, const Kelto_Vector_3& xAt, float fRadius)
{
    std::vector<u32> au;
    xTree.FindAllInRange(xAt, fRadius, [&](const u32& u) { au.push_back(u); });
    return au;
}

// Every item of the left subtree of an item lies on or below it on the item's axis,
// every item of the right subtree on or above.
void CheckOrder(const Tree& xTree, u64 uItem, u32 uDepth, std::vector<u32>& auSeen)
{
    if (uItem > xTree.GetNumItems())
        return;
    auSeen.push_back(xTree.GetItem((u32)uItem).m_xValue);
    const u32 uAxis = uDepth % 3;
    auto Coordinate = [&](u64 u) {
        const Kelto_Vector_3& x = xTree.GetItem((u32)u).m_xPosition;
        return uAxis == 0 ? x.x : (uAxis == 1 ? x.y : x.z);
    };
    const float fOwn = Coordinate(uItem);
    std::vector<u64> auStack = {2 * uItem};
    while (!auStack.empty())
    {
        const u64 u = auStack.back();
        auStack.pop_back();
        if (u > xTree.GetNumItems())
            continue;
        ASSERT_LE(Coordinate(u), fOwn);
        auStack.push_back(2 * u);
        auStack.push_back(2 * u + 1);
    }
    auStack = {2 * uItem + 1};
    while (!auStack.empty())
    {
        const u64 u = auStack.back();
        auStack.pop_back();
        if (u > xTree.GetNumItems())
            continue;
        ASSERT_GE(Coordinate(u), fOwn);
        auStack.push_back(2 * u);
        auStack.push_back(2 * u + 1);
    }
    CheckOrder(xTree, 2 * uItem, uDepth + 1, auSeen);
    CheckOrder(xTree, 2 * uItem + 1, uDepth + 1, auSeen);
}

TEST(KDTree, QueriesEqualABruteForceScanOnSeededSets)
{
    const u32 auSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 100, 257, 1000, 2000};
    std::mt19937 xRandom(119);
    for (u32 uSize : auSizes)
    {
        SCOPED_TRACE("items " + std::to_string(uSize));
        // Coarse coordinates, so that many items share a coordinate on some axis.
        std::uniform_int_distribution<int> xCoarse(-20, 20);
        std::uniform_real_distribution<float> xFine(-100.0f, 100.0f);
        std::vector<Kelto_Vector_3> axPoints;
        for (u32 u = 0; u < uSize; ++u)
        {
            if (u % 2)
                axPoints.push_back(Kelto_Vector_3((float)xCoarse(xRandom), (float)xCoarse(xRandom), (float)xCoarse(xRandom)));
            else
                axPoints.push_back(Kelto_Vector_3(xFine(xRandom), xFine(xRandom), xFine(xRandom)));
        }
        Tree xTree;
        Build(xTree, axPoints);
        ASSERT_EQ(xTree.GetNumItems(), uSize);
        std::vector<u32> auSeen;
        CheckOrder(xTree, 1, 0, auSeen);
        std::sort(auSeen.begin(), auSeen.end());
        ASSERT_EQ(auSeen.size(), uSize);
        for (u32 u = 0; u < uSize; ++u)
            ASSERT_EQ(auSeen[u], u);
        // Some items disabled: skipped, their subtrees still searched.
        std::vector<bool> abDisabled(uSize, false);
        for (u32 u = 0; u < uSize; u += 7)
        {
            xTree.DisableItem(u);
            abDisabled[u] = true;
        }
        for (int iQuery = 0; iQuery < 60; ++iQuery)
        {
            const Kelto_Vector_3 xAt = iQuery % 3 == 0 ? axPoints[xRandom() % uSize]
                                                       : Kelto_Vector_3(xFine(xRandom), xFine(xRandom), xFine(xRandom));
            const float fRadius = iQuery % 5 == 0 ? 0.0f : (float)(xRandom() % 120);
            std::vector<u32> auExpected;
            for (u32 u = 0; u < uSize; ++u)
                if (!abDisabled[u] && (axPoints[u] - xAt).MagnitudeSquared() <= fRadius * fRadius)
                    auExpected.push_back(u);
            std::vector<u32> auFound = Query(xTree, xAt, fRadius);
            std::sort(auFound.begin(), auFound.end());
            // Each item once: no duplicates survive the comparison.
            ASSERT_EQ(auFound, auExpected) << "query " << iQuery << " radius " << fRadius;
        }
    }
}

// The order a query reports in: the tree's preorder, the child on the query's side of each
// item first (the left one when the query lies below the item on its axis), every item of
// the whole tree looked at.
void KDTreePreorderInRange(const Tree& xTree, u64 uItem, u32 uDepth, const Kelto_Vector_3& xAt, float fRadius,
                           std::vector<u32>& auOut)
{
    if (uItem > xTree.GetNumItems())
        return;
    const Tree::Item& rxItem = xTree.GetItem((u32)uItem);
    const Kelto_Vector_3 xOffset = rxItem.m_xPosition - xAt;
    if (xTree.IsItemEnabled((u32)uItem) && xOffset.MagnitudeSquared() <= fRadius * fRadius)
        auOut.push_back(rxItem.m_xValue);
    const u32 uAxis = uDepth % 3;
    const float fOffset = uAxis == 0 ? xOffset.x : (uAxis == 1 ? xOffset.y : xOffset.z);
    const u64 uNear = fOffset > 0.0f ? 2 * uItem : 2 * uItem + 1;
    KDTreePreorderInRange(xTree, uNear, uDepth + 1, xAt, fRadius, auOut);
    KDTreePreorderInRange(xTree, uNear ^ 1, uDepth + 1, xAt, fRadius, auOut);
}

// What callers keep depends on the order (the first candidates of a choice stay first), so it
// is the walk's whole preorder even where the search leaves cells out; and an item that a
// callback disables during the query is not reported afterwards.
TEST(KDTree, QueriesReportInTheTreesPreorderNearerSideFirst)
{
    std::mt19937 xRandom(4021);
    std::uniform_real_distribution<float> xCoordinate(0.0f, 200.0f);
    for (u32 uSize : {1u, 2u, 5u, 64u, 65u, 300u, 2000u})
    {
        SCOPED_TRACE("items " + std::to_string(uSize));
        std::vector<Kelto_Vector_3> axPoints;
        for (u32 u = 0; u < uSize; ++u)
            axPoints.push_back(u % 3 ? Kelto_Vector_3(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom))
                                     : Kelto_Vector_3((float)(u % 11) * 20.0f, 100.0f, xCoordinate(xRandom)));
        Tree xTree;
        Build(xTree, axPoints);
        for (u32 u = 3; u < uSize; u += 13)
            xTree.DisableItem(u);
        for (int iQuery = 0; iQuery < 80; ++iQuery)
        {
            const Kelto_Vector_3 xAt(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom));
            const float fRadius = iQuery % 4 == 0 ? 150.0f : (float)(xRandom() % 60);
            std::vector<u32> auExpected;
            KDTreePreorderInRange(xTree, 1, 0, xAt, fRadius, auExpected);
            ASSERT_EQ(Query(xTree, xAt, fRadius), auExpected) << "query " << iQuery << " radius " << fRadius;
        }
    }

    // Each callback disables the next item the walk would report.
    std::vector<Kelto_Vector_3> axPoints;
    for (u32 u = 0; u < 500; ++u)
        axPoints.push_back(Kelto_Vector_3(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom)));
    Tree xTree;
    Build(xTree, axPoints);
    const Kelto_Vector_3 xAt(100.0f, 100.0f, 100.0f);
    std::vector<u32> auAll;
    KDTreePreorderInRange(xTree, 1, 0, xAt, 90.0f, auAll);
    ASSERT_GT(auAll.size(), 130u) << "more than two batches of reports";
    std::vector<u32> auReported;
    xTree.FindAllInRange(xAt, 90.0f, [&](const u32& u) {
        auReported.push_back(u);
        const auto it = std::find(auAll.begin(), auAll.end(), u);
        if (it != auAll.end() && it + 1 != auAll.end())
            xTree.DisableItem(*(it + 1));
    });
    std::vector<u32> auEveryOther;
    for (size_t u = 0; u < auAll.size(); u += 2)
        auEveryOther.push_back(auAll[u]);
    EXPECT_EQ(auReported, auEveryOther);
}

TEST(KDTree, BoundsRadiusZeroAndDisabledItems)
{
    Tree xTree;
    Build(xTree, {Kelto_Vector_3(3.0f, 4.0f, 0.0f)});
    // The bound is inclusive.
    EXPECT_EQ(Query(xTree, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 5.0f), std::vector<u32>{0});
    EXPECT_TRUE(Query(xTree, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 4.999f).empty());
    // Radius 0: exact positions only.
    Build(xTree, {Kelto_Vector_3(1, 1, 1), Kelto_Vector_3(1, 1, 1.001f), Kelto_Vector_3(1, 1, 1), Kelto_Vector_3(0, 0, 0)});
    std::vector<u32> au = Query(xTree, Kelto_Vector_3(1, 1, 1), 0.0f);
    std::sort(au.begin(), au.end());
    EXPECT_EQ(au, (std::vector<u32>{0, 2}));

    // Seven items: disabling the root leaves every other item found.
    std::vector<Kelto_Vector_3> axSeven;
    for (int i = 0; i < 7; ++i)
        axSeven.push_back(Kelto_Vector_3((float)i, (float)(i % 3), 0.0f));
    Build(xTree, axSeven);
    const u32 uRoot = xTree.GetItem(1).m_xValue;
    xTree.DisableItem(uRoot);
    EXPECT_FALSE(xTree.IsItemEnabled(1));
    au = Query(xTree, Kelto_Vector_3(3, 1, 0), 100.0f);
    EXPECT_EQ(au.size(), 6u);
    EXPECT_EQ(std::count(au.begin(), au.end(), uRoot), 0);
}

TEST(KDTree, TwoItemsTheRootTakesTheLargerXAndTheLeftChildIsReached)
{
    Tree xTree;
    Build(xTree, {Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(2.0f, 0.0f, 0.0f)});
    ASSERT_EQ(xTree.GetNumItems(), 2u);
    EXPECT_EQ(xTree.GetItem(1).m_xPosition.x, 2.0f);
    EXPECT_EQ(xTree.GetItem(2).m_xPosition.x, 1.0f);
    // Beyond the root on x: the left child is the far side, within the radius.
    std::vector<u32> au = Query(xTree, Kelto_Vector_3(3.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_EQ(au, (std::vector<u32>{1, 0}));
    EXPECT_EQ(Query(xTree, Kelto_Vector_3(3.0f, 0.0f, 0.0f), 1.5f), std::vector<u32>{1});
}

TEST(KDTree, NoIndexAnswersNothingAndAShortSourceKeepsWhatItYielded)
{
    Tree xTree;
    EXPECT_TRUE(Query(xTree, Kelto_Vector_3(0, 0, 0), 1000.0f).empty());
    xTree.DisableItem(3);

    Kelto_TestAssertCapture xCapture;
    // Counted five, yields three: reported, and the three are found.
    u32 uNext = 0;
    xTree.Create(5, [&](Kelto_Vector_3& rxPosition, u32& ruValue) {
        if (uNext == 3)
            return false;
        rxPosition = Kelto_Vector_3((float)uNext, 0.0f, 0.0f);
        ruValue = uNext++;
        return true;
    });
    EXPECT_TRUE(xCapture.Has("Kelto_KDTree::Create - could not fetch all necessary items"));
    EXPECT_EQ(xTree.GetNumItems(), 3u);
    std::vector<u32> au = Query(xTree, Kelto_Vector_3(0, 0, 0), 10.0f);
    std::sort(au.begin(), au.end());
    EXPECT_EQ(au, (std::vector<u32>{0, 1, 2}));

    xTree.Clear();
    EXPECT_EQ(xTree.GetNumItems(), 0u);
    EXPECT_TRUE(Query(xTree, Kelto_Vector_3(0, 0, 0), 10.0f).empty());
}
} // namespace
