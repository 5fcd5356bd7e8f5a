/*
 * Tests how the GI solution finds the samples nearest to a point, blends them into lighting, and
 * reports samples that are damaged or absent. Helper functions build random samples in the layout
 * the lookup expects: an unused entry 0, then an implicit binary tree from slot 1, with each
 * slot's split axis kept in the two lowest bits of its y coordinate. The lookup is then compared
 * with a plain search over that same array. The last test works on the global solution and its
 * once-per-load report.
 */
#include "kelto/independent/light/kelto_gi_solution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/light/light_test_support.h"

namespace
{
// Counts the slots in the subtree under slot i when the slots run from 1 to m. With m = 5, slot 2
// has 3 (itself, 4 and 5) and slot 3 has 1. Slot 0 must not be passed, as it would be its own
// child and the recursion would not end.
u32 HeapSubtreeSize(u32 i, u32 m)
{
    if (i > m)
        return 0;
    return 1 + HeapSubtreeSize(2 * i, m) + HeapSubtreeSize(2 * i + 1, m);
}

// Places the points as the implicit tree the lookup walks: slot i splits its
// subtree on the axis of its widest extent, the lower side at 2i, the higher at 2i + 1.
void PlaceSubtree(std::vector<Kelto_GI_Sample>& rax, std::vector<Kelto_GI_Sample> axPoints, u32 i)
{
    // Ends the recursion below the leaves, where slot i would lie past the end of the array.
    if (axPoints.empty())
        return;
    f32 afMin[3] = {1e30f, 1e30f, 1e30f};
    f32 afMax[3] = {-1e30f, -1e30f, -1e30f};
    for (const Kelto_GI_Sample& x : axPoints)
        for (u32 a = 0; a < 3; ++a)
        {
            afMin[a] = std::min(afMin[a], x.m_afPosition[a]);
            afMax[a] = std::max(afMax[a], x.m_afPosition[a]);
        }
    // Only a strictly wider axis replaces the current one, so equal extents go to the lower axis
    // number.
    u32 uAxis = 0;
    for (u32 a = 1; a < 3; ++a)
        if (afMax[a] - afMin[a] > afMax[uAxis] - afMin[uAxis])
            uAxis = a;
    std::sort(axPoints.begin(), axPoints.end(), [uAxis](const Kelto_GI_Sample& a, const Kelto_GI_Sample& b) {
        return a.m_afPosition[uAxis] < b.m_afPosition[uAxis];
    });
    const u32 m = static_cast<u32>(rax.size()) - 1;
    // The tree's shape is fixed by the slot count, so the node is the point with exactly as many
    // sorted points before it as the left subtree has slots. With 7 points that is index 3,
    // leaving 3 on each side.
    const u32 uLeft = HeapSubtreeSize(2 * i, m);
    Kelto_GI_Sample xNode = axPoints[uLeft];
    u32 uWord;
    // memcpy reads the float's bits without breaking the aliasing rules. Replacing the two lowest
    // bits moves y by at most three units in the last place.
    std::memcpy(&uWord, &xNode.m_afPosition[1], sizeof(uWord));
    uWord = (uWord & ~3u) | uAxis;
    std::memcpy(&xNode.m_afPosition[1], &uWord, sizeof(uWord));
    rax[i] = xNode;
    PlaceSubtree(rax, std::vector<Kelto_GI_Sample>(axPoints.begin(), axPoints.begin() + uLeft), 2 * i);
    PlaceSubtree(rax, std::vector<Kelto_GI_Sample>(axPoints.begin() + uLeft + 1, axPoints.end()), 2 * i + 1);
}

// uTreeSamples (odd, so every inner slot has both children) after the unused sample 0.
std::vector<Kelto_GI_Sample> MakeSampleTree(u32 uTreeSamples, u32 uSeed)
{
    // A fixed seed makes the same sequence of numbers on each run, so a failing size can be
    // repeated.
    std::mt19937 xRandom(uSeed);
    std::uniform_real_distribution<f32> xCoord(-100.0f, 100.0f);
    std::vector<Kelto_GI_Sample> axPoints;
    for (u32 u = 0; u < uTreeSamples; ++u)
    {
        // y's two low bits are the axis: cleared first so that the placed values keep their order.
        Kelto_GI_Sample x = MakeSample(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom) * 0.2f, 0, static_cast<f32>(u));
        axPoints.push_back(x);
    }
    std::vector<Kelto_GI_Sample> ax(uTreeSamples + 1);
    // Entry 0 lies in the middle of the cloud, so a lookup that counted it would often return
    // index 0 and fail the comparison.
    ax[0] = MakeSample(0.0f, 0.0f, 0.0f, 0, -1000.0f);
    PlaceSubtree(ax, axPoints, 1);
    return ax;
}

f32 DistanceSquared(const Kelto_GI_Sample& x, const Kelto_Vector_3& p)
{
    const f32 dx = p.x - x.m_afPosition[0], dy = p.y - x.m_afPosition[1], dz = p.z - x.m_afPosition[2];
    return dx * dx + dy * dy + dz * dz;
}

class GISolutionTest : public ::testing::Test
{
protected:
    LightTestWorld m_xWorld;
};
} // namespace

TEST_F(GISolutionTest, TheSixNearestMatchABruteForceSearch)
{
    // 7, 31 and 255 fill their trees completely, while 1001 leaves the lowest level partly empty.
    // The smallest has just one sample more than the six asked for.
    for (const u32 uSamples : {7u, 31u, 255u, 1001u})
    {
        SCOPED_TRACE(uSamples);
        const std::vector<Kelto_GI_Sample> ax = MakeSampleTree(uSamples, uSamples * 31u);
        const Kelto_GI_Solution xSolution(ax.data(), static_cast<u32>(ax.size()));
        std::mt19937 xRandom(uSamples);
        // Queries reach past the samples' range of 100, so some begin outside the tree's extent.
        std::uniform_real_distribution<f32> xCoord(-120.0f, 120.0f);
        for (u32 uQuery = 0; uQuery < 200; ++uQuery)
        {
            const Kelto_Vector_3 p(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom) * 0.2f);
            std::vector<std::pair<f32, u32>> axAll;
            // Starts at 1 to leave out the unused sample. Distances use the positions as placed,
            // so the axis bits in y affect both searches alike.
            for (u32 u = 1; u < ax.size(); ++u)
                axAll.push_back({DistanceSquared(ax[u], p), u});
            std::sort(axAll.begin(), axAll.end());
            std::set<u32> xExpected;
            for (u32 k = 0; k < 6; ++k)
                xExpected.insert(axAll[k].second);
            u32 auIndex[6];
            f32 afDistance[6];
            ASSERT_EQ(xSolution.FindNearest(p, auIndex, afDistance), 6u);
            // Compared as sets, because the order in which the six are returned is not part of the
            // check.
            ASSERT_EQ(std::set<u32>(auIndex, auIndex + 6), xExpected) << uQuery;
        }
    }
}

TEST_F(GISolutionTest, SmallSolutionsAndWeights)
{
    Kelto_TestAssertCapture xAsserts;
    // One sample: only the unused sample 0, so nothing is found.
    const Kelto_GI_Sample axOne[1] = {MakeSample(0.0f, 0.0f, 0.0f, 0, 5.0f)};
    const Kelto_LightCoefficients xCleared = Kelto_GI_Solution(axOne, 1).GetLighting(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // With nothing found the coefficients are all 0, unlike the global lookup without samples,
    // which gives -1 in the y term.
    for (f32 f : xCleared.m_afValue)
        EXPECT_EQ(f, 0.0f);
    // Two: the root alone.
    const Kelto_GI_Sample axTwo[2] = {MakeSample(0.0f, 0.0f, 0.0f, 0, 5.0f), MakeSample(30.0f, 0.0f, 0.0f, 1, 2.0f)};
    // With one sample the weight cancels out, so its coefficients come back unchanged however far
    // away the query is.
    const Kelto_LightCoefficients xRoot = Kelto_GI_Solution(axTwo, 2).GetLighting(Kelto_Vector_3(-50.0f, 9.0f, 1.0f));
    for (u32 k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ(xRoot.m_afValue[k], axTwo[1].m_xCoefficients.m_afValue[k]);
    // On a sample: weight 1 / 0.001 against samples 10 away.
    const Kelto_GI_Sample axThree[4] = {MakeSample(0.0f, 0.0f, 0.0f, 0, 0.0f), MakeSample(0.0f, 0.0f, 0.0f, 0, 1.0f),
                                        MakeSample(-10.0f, 0.0f, 0.0f, 0, 3.0f), MakeSample(10.0f, 0.0f, 0.0f, 0, 3.0f)};
    // The tree splits on x at slot 1, with -10 in slot 2 and 10 in slot 3.
    const Kelto_LightCoefficients xOn = Kelto_GI_Solution(axThree, 4).GetLighting(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // The weight is 1 / (squared distance + 0.001): 1000 on the sample itself and about 0.01 at
    // distance 10. The result is about 1.00004, so the near sample decides almost alone, and the
    // small term prevents a division by zero.
    const f32 w = 1.0f / 0.001f, v = 1.0f / 100.001f;
    EXPECT_NEAR(xOn.m_afValue[0], (w * 1.0f + 2.0f * v * 3.0f) / (w + 2.0f * v), 1e-4f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(GISolutionTest, SplitAxisThreeIsReportedOnceAndReadAsZ)
{
    std::vector<Kelto_GI_Sample> ax = MakeSampleTree(63, 5);
    std::vector<Kelto_GI_Sample> axDamaged = ax;
    // Slots whose axis is z get the out-of-range 3.
    u32 uDamaged = 0;
    for (u32 u = 1; u < axDamaged.size(); ++u)
    {
        // Only z slots are changed, from 2 to 3. Reading 3 as z then gives the same splits as the
        // undamaged tree, and the two lookups can be compared.
        if (axDamaged[u].GetSplitAxisBits() != 2)
            continue;
        u32 uWord;
        std::memcpy(&uWord, &axDamaged[u].m_afPosition[1], 4);
        uWord |= 3u;
        std::memcpy(&axDamaged[u].m_afPosition[1], &uWord, 4);
        ++uDamaged;
    }
    // Without a single z slot both trees would be identical and the comparison would prove
    // nothing.
    ASSERT_GT(uDamaged, 0u);
    Kelto_TestAssertCapture xAsserts;
    std::mt19937 xRandom(3);
    std::uniform_real_distribution<f32> xCoord(-100.0f, 100.0f);
    for (u32 uQuery = 0; uQuery < 50; ++uQuery)
    {
        const Kelto_Vector_3 p(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom) * 0.2f);
        u32 auA[6], auB[6];
        f32 afA[6], afB[6];
        ASSERT_EQ(Kelto_GI_Solution(ax.data(), 64).FindNearest(p, auA, afA), 6u);
        ASSERT_EQ(Kelto_GI_Solution(axDamaged.data(), 64).FindNearest(p, auB, afB), 6u);
        // Only the indices are compared, since the changed bit also shifts y slightly and with it
        // the distances.
        EXPECT_EQ(std::set<u32>(auA, auA + 6), std::set<u32>(auB, auB + 6));
    }
    // A new solution object is made for each query, so the single report shows that the memory of
    // having reported is not kept per object.
    EXPECT_EQ(xAsserts.Count("GI sample with split axis 3: read as z"), 1u);
}

TEST_F(GISolutionTest, ALevelWithoutSamplesIsReportedOncePerLoadAndGivesMinusOneInY)
{
    Kelto_TestAssertCapture xAsserts;
    for (u32 u = 0; u < 50; ++u)
    {
        const Kelto_LightCoefficients x = Kelto_GI_Solution::GetGlobalLighting(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        for (u32 c = 0; c < 3; ++c)
            for (u32 t = 0; t < 4; ++t)
                ASSERT_EQ(x.At(c, t), t == Kelto_LightCoefficients::TERM_Y ? -1.0f : 0.0f);
    }
    const char* szReport = "There are no GI samples. Please flag level and/or select Recalc Entity GI Solution in the GI mode.";
    EXPECT_EQ(xAsserts.Count(szReport), 1u);
    // Each lookup adds to this counter, even though only the first one wrote a report.
    EXPECT_EQ(Kelto_GI_Solution::GetMissingSampleReports(), 50u);
    // The next level load reports again.
    Kelto_GI_Solution::Reset();
    Kelto_GI_Solution::GetGlobalLighting(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(xAsserts.Count(szReport), 2u);

    // A level's "GISN" chunk gives the global solution its samples; the level reset frees them.
    ASSERT_TRUE(m_xWorld.LoadSamples(MakeSampleTree(15, 9)));
    // 15 tree samples plus the unused entry 0.
    EXPECT_EQ(Kelto_GI_Solution::GetGlobal().GetNumberOfSamples(), 16u);
    Kelto_GI_Solution::GetGlobalLighting(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // With samples present the lookup adds no report, although the earlier reset would have
    // allowed one.
    EXPECT_EQ(xAsserts.Count(szReport), 2u);
    Kelto_GI_Solution::Reset();
    EXPECT_EQ(Kelto_GI_Solution::GetGlobal().GetNumberOfSamples(), 0u);
}
