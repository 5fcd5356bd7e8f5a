/*
 * Checks the three-dimensional simplex noise, its shuffled permutation table and its vector forms,
 * as well as the two-dimensional form that only reports and returns 0. The table is static and is
 * shuffled with the global random generator, so the fixture clears it, seeds and then initialises,
 * and restores the generator's state after the test. Continuity is examined by sampling the noise
 * just below and just above a cell boundary.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kelto/independent/specialfx/kelto_simplexnoise_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Kelto_SimplexNoise_System Simplex;

class SimplexNoiseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Random::GetState(m_iLow, m_iHigh);
        Simplex::ClearForTest();
        Kelto_Random::Seed(0x51A79E62);
        Simplex::Initialise();
    }
    void TearDown() override { Kelto_Random::SetState(m_iLow, m_iHigh); }

    // The largest change of the noise across x + (x + y + z) / 3 = fBoundary, the skewed
    // coordinate at which a cell ends, over a few points of the plane.
    static f32 LargestJumpAcross(f32 fBoundary)
    {
        f32 fLargest = 0.0f;
        // Moving x by e moves the skewed coordinate by 4e / 3, so the two samples lie close on
        // either side of the boundary and a continuous field can differ only slightly between
        // them.
        const f32 e = 1.0f / 4096.0f;
        for (f32 y = -0.4f; y <= 0.4f; y += 0.1f)
            for (f32 z = -0.4f; z <= 0.4f; z += 0.1f)
            {
                // x + (x + y + z) / 3 = b  =>  x = (3b - y - z) / 4.
                const f32 x = (3.0f * fBoundary - y - z) / 4.0f;
                // For a boundary of 1 with y = z = 0, x is 0.75, and 0.75 + 0.75 / 3 = 1 lies
                // exactly on it.
                const f32 fBelow = Simplex::Noise3(Kelto_Vector_3(x - e, y, z));
                const f32 fAbove = Simplex::Noise3(Kelto_Vector_3(x + e, y, z));
                fLargest = std::max(fLargest, std::fabs(fAbove - fBelow));
            }
        return fLargest;
    }

    int m_iLow = 0;
    int m_iHigh = 0;
};

TEST_F(SimplexNoiseTest, ThePermutationIsShuffledOnceAndRepeated)
{
    std::vector<s32> aiFirst;
    for (u32 u = 0; u < Simplex::LATTICE_SIZE; ++u)
    {
        aiFirst.push_back(Simplex::GetPermutation(u));
        // Indices up to twice the lattice size are valid, and the second half repeats the first.
        EXPECT_EQ(Simplex::GetPermutation(u + Simplex::LATTICE_SIZE), aiFirst.back());
    }
    std::vector<s32> aiSorted = aiFirst;
    // Once sorted, the entries must be 0 to 15, so no value is missing or doubled.
    std::sort(aiSorted.begin(), aiSorted.end());
    for (s32 i = 0; i < 16; ++i)
        EXPECT_EQ(aiSorted[static_cast<size_t>(i)], i);
    std::vector<s32> aiIdentity(16);
    for (s32 i = 0; i < 16; ++i)
        aiIdentity[static_cast<size_t>(i)] = i;
    // A shuffle could leave the order as it was, but the fixed seed gives the same result on each
    // run.
    EXPECT_NE(aiFirst, aiIdentity) << "the seed shuffled the table";

    const f32 fBefore = Simplex::Noise3(Kelto_Vector_3(0.3f, 1.7f, 2.9f));
    // A value other than 0 makes the comparison after the second Initialise meaningful.
    EXPECT_NE(fBefore, 0.0f);
    Kelto_TestAssertCapture xAsserts;
    Simplex::Initialise();
    EXPECT_EQ(xAsserts.Count("Noise system already initialised"), 1u);
    EXPECT_EQ(Simplex::Noise3(Kelto_Vector_3(0.3f, 1.7f, 2.9f)), fBefore);
    for (u32 u = 0; u < Simplex::LATTICE_SIZE; ++u)
        EXPECT_EQ(Simplex::GetPermutation(u), aiFirst[u]);
}

TEST_F(SimplexNoiseTest, NegativeCoordinatesUseTruncatedCells)
{
    // Cells found by truncation toward zero: for negative coordinates the cell is one too high,
    // so the field jumps where a cell ends below zero, while above zero (where truncation and
    // floor agree) it is continuous.
    for (f32 fBoundary : {1.0f, 2.0f, 3.0f})
        EXPECT_LT(LargestJumpAcross(fBoundary), 0.02f) << fBoundary;
    // Only the largest of the three jumps counts, because the field may happen to change little at
    // one of the boundaries. The limit of 0.1 is five times what the continuous boundaries are
    // allowed.
    f32 fLargestBelowZero = 0.0f;
    for (f32 fBoundary : {-1.0f, -2.0f, -3.0f})
        fLargestBelowZero = std::max(fLargestBelowZero, LargestJumpAcross(fBoundary));
    EXPECT_GT(fLargestBelowZero, 0.1f);
    // The cell that spans -1 to 1 is one cell: no jump at its middle.
    EXPECT_LT(LargestJumpAcross(0.0f), 0.02f);
}

TEST_F(SimplexNoiseTest, TheVectorFormPermutesTheCoordinates)
{
    const Kelto_Vector_3 xField = Simplex::VectorNoise3(Kelto_Vector_3(0.3f, 1.7f, -2.9f), 4.25f);
    // Each component drops one coordinate of the point and puts 4.25 last: x drops 0.3, y drops
    // 1.7 and z drops -2.9.
    EXPECT_EQ(xField.x, Simplex::Noise3(Kelto_Vector_3(1.7f, -2.9f, 4.25f)));
    EXPECT_EQ(xField.y, Simplex::Noise3(Kelto_Vector_3(-2.9f, 0.3f, 4.25f)));
    EXPECT_EQ(xField.z, Simplex::Noise3(Kelto_Vector_3(0.3f, 1.7f, 4.25f)));
    const Kelto_AVector3 xAligned = Simplex::VectorNoise3(Kelto_AVector3(0.3f, 1.7f, -2.9f), 4.25f);
    EXPECT_EQ(xAligned.y, xField.y);
}

TEST_F(SimplexNoiseTest, TwoDimensionalNoiseIsZeroWithOneReportPerCall)
{
    Kelto_TestAssertCapture xAsserts;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Simplex::Noise2(Kelto_Vector_2(0.3f + static_cast<f32>(i), 1.7f)), 0.0f);
    // Three calls give three reports, whereas the report for a missing cell comes once per run.
    EXPECT_EQ(xAsserts.Count("2D simplex noise not yet implemented"), 3u);
    EXPECT_EQ(xAsserts.Count(), 3u);
    const Kelto_Vector_3 xField = Simplex::VectorNoise2(Kelto_Vector_3(0.3f, 1.7f, 2.9f));
    EXPECT_EQ(xField.x, 0.0f);
    EXPECT_EQ(xField.y, 0.0f);
    EXPECT_EQ(xField.z, 0.0f);
    // The vector form evaluates the noise once per component, so its three reports join the first
    // three.
    EXPECT_EQ(xAsserts.Count("2D simplex noise not yet implemented"), 6u);
    ASSERT_FALSE(xAsserts.Reports().empty());
    // The report carries the source text of the failed expression, which is the literal itself.
    // The assertion before it guards the index.
    EXPECT_EQ(xAsserts.Reports()[0].sExpression, "0.f");
}

TEST_F(SimplexNoiseTest, BeforeInitialiseAndOutsideTheCellRangeItReports)
{
    Kelto_TestAssertCapture xAsserts;
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    EXPECT_EQ(Simplex::Noise3(Kelto_Vector_3(fNaN, 0.0f, 0.0f)), 0.0f);
    EXPECT_EQ(Simplex::Noise3(Kelto_Vector_3(0.0f, 3.0e9f, 0.0f)), 0.0f);
    EXPECT_EQ(xAsserts.Count("has no lattice cell"), 1u) << "once per run";
    EXPECT_TRUE(std::isfinite(Simplex::Noise3(Kelto_Vector_3(-2.0e9f, 2.0e9f, 1.0e9f))));
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();

    Simplex::ClearForTest();
    xAsserts.Clear();
    // Without the tables the result need only be finite; no particular value is promised.
    EXPECT_TRUE(std::isfinite(Simplex::Noise3(Kelto_Vector_3(0.3f, 1.7f, 2.9f))));
    EXPECT_EQ(xAsserts.Count("Noise system not initialised"), 1u);
}
} // namespace
