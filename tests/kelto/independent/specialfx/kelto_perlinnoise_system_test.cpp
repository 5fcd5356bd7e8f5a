/*
 * Checks the lattice noise in one, two and three dimensions: zeros at whole coordinates, a period
 * of 16, derivatives against difference quotients, tables that depend on the seed, and the reports
 * for bad use. The tables are static and are drawn from the global random generator, so the
 * fixture saves the generator's state, clears the tables, seeds and only then initialises. After a
 * test it restores the generator; the tables remain until the next set-up clears them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Kelto_PerlinNoise_System Perlin;

class PerlinNoiseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Random::GetState(m_iLow, m_iHigh);
        // Without this clearing, Initialise would report that the system is already running and
        // keep the previous test's tables.
        Perlin::ClearForTest();
        Kelto_Random::Seed(0x51A79E60);
        Perlin::Initialise();
    }
    void TearDown() override { Kelto_Random::SetState(m_iLow, m_iHigh); }

    int m_iLow = 0;
    int m_iHigh = 0;
};

// Sample coordinates with few binary digits, so that moving them by 16 is exact.
const f32 g_afSamples[] = {0.125f, 0.5f, 0.8125f, 2.375f, 7.625f, -0.25f, -3.6875f, 11.0625f};

TEST_F(PerlinNoiseTest, ZeroAtEveryLatticePointAndNotZeroBetween)
{
    // From -20 to 20 passes more than one period on the whole and takes in both signs, so wrapping
    // of negative cells is covered too.
    for (int i = -20; i <= 20; ++i)
    {
        const f32 x = static_cast<f32>(i);
        EXPECT_EQ(Perlin::Noise1(x, nullptr), 0.0f) << x;
        for (int j = -3; j <= 18; j += 7)
        {
            const f32 y = static_cast<f32>(j);
            EXPECT_EQ(Perlin::Noise2(x, y, nullptr, nullptr), 0.0f) << x << " " << y;
            EXPECT_EQ(Perlin::Noise3(x, y, static_cast<f32>(i + j)), 0.0f) << x << " " << y;
        }
    }
    f32 fLargest1 = 0.0f;
    f32 fLargest3 = 0.0f;
    for (f32 x : g_afSamples)
        for (f32 y : g_afSamples)
        {
            // Some sums fall on a lattice point, such as 0.5 + 0.5 = 1, where the noise is 0. So
            // only the largest value is judged, which still rules out a noise that is 0
            // everywhere.
            fLargest1 = std::fmax(fLargest1, std::fabs(Perlin::Noise1(x + y, nullptr)));
            fLargest3 = std::fmax(fLargest3, std::fabs(Perlin::Noise3(x, y, x - y)));
        }
    EXPECT_GT(fLargest1, 0.05f);
    EXPECT_GT(fLargest3, 0.05f);
}

TEST_F(PerlinNoiseTest, RepeatsEverySixteenUnitsAlongEachAxis)
{
    for (f32 x : g_afSamples)
    {
        // Exact equality is possible because 0.125 and 16.125 have the same fraction without
        // rounding, and their cells differ by one whole period.
        EXPECT_EQ(Perlin::Noise1(x, nullptr), Perlin::Noise1(x + 16.0f, nullptr)) << x;
        EXPECT_EQ(Perlin::Noise1(x, nullptr), Perlin::Noise1(x - 32.0f, nullptr)) << x;
        for (f32 y : g_afSamples)
        {
            const f32 f2 = Perlin::Noise2(x, y, nullptr, nullptr);
            EXPECT_EQ(f2, Perlin::Noise2(x + 16.0f, y, nullptr, nullptr)) << x << " " << y;
            EXPECT_EQ(f2, Perlin::Noise2(x, y - 16.0f, nullptr, nullptr)) << x << " " << y;
            // Halving and adding 1 keeps the digits few: 2.375 becomes 2.1875, which still moves
            // by 16 without rounding.
            const f32 z = x * 0.5f + 1.0f;
            const f32 f3 = Perlin::Noise3(x, y, z);
            EXPECT_EQ(f3, Perlin::Noise3(x + 16.0f, y, z));
            EXPECT_EQ(f3, Perlin::Noise3(x, y + 16.0f, z));
            EXPECT_EQ(f3, Perlin::Noise3(x, y, z - 16.0f));
        }
    }
    // The vector forms permute the coordinates: (noise(y, z, t), noise(z, x, t), noise(x, y, t)).
    const Kelto_Vector_3 xPoint(0.5f, 2.375f, -3.6875f);
    const Kelto_Vector_3 xField = Perlin::VectorNoise3(xPoint, 7.625f);
    EXPECT_EQ(xField.x, Perlin::Noise3(2.375f, -3.6875f, 7.625f));
    EXPECT_EQ(xField.y, Perlin::Noise3(-3.6875f, 0.5f, 7.625f));
    EXPECT_EQ(xField.z, Perlin::Noise3(0.5f, 2.375f, 7.625f));
    const Kelto_AVector3 xAligned = Perlin::VectorNoise2(Kelto_AVector3(0.5f, 2.375f, -3.6875f));
    // The two-dimensional form takes pairs of coordinates in the same cyclic order: z comes from
    // (x, y) and x from (y, z).
    EXPECT_EQ(xAligned.z, Perlin::Noise2(0.5f, 2.375f, nullptr, nullptr));
    EXPECT_EQ(xAligned.x, Perlin::Noise2(2.375f, -3.6875f, nullptr, nullptr));
}

TEST_F(PerlinNoiseTest, DerivativesEqualFiniteDifferences)
{
    // A power of two, so x + h and x - h are exact for the samples and dividing by 2h adds no
    // rounding.
    const f32 h = 1.0f / 1024.0f;
    for (f32 x : g_afSamples)
    {
        f32 fDerivative = 0.0f;
        Perlin::Noise1(x, &fDerivative);
        const f32 fDifference = (Perlin::Noise1(x + h, nullptr) - Perlin::Noise1(x - h, nullptr)) / (2.0f * h);
        EXPECT_NEAR(fDerivative, fDifference, 2e-2f) << x;
        for (f32 y : g_afSamples)
        {
            f32 fDX = 0.0f;
            f32 fDY = 0.0f;
            const f32 f = Perlin::Noise2(x, y, &fDX, &fDY);
            // Asking for the derivatives must not change the value.
            EXPECT_EQ(f, Perlin::Noise2(x, y, nullptr, nullptr));
            const f32 fDiffX = (Perlin::Noise2(x + h, y, nullptr, nullptr) - Perlin::Noise2(x - h, y, nullptr, nullptr)) / (2.0f * h);
            const f32 fDiffY = (Perlin::Noise2(x, y + h, nullptr, nullptr) - Perlin::Noise2(x, y - h, nullptr, nullptr)) / (2.0f * h);
            EXPECT_NEAR(fDX, fDiffX, 2e-2f) << x << " " << y;
            EXPECT_NEAR(fDY, fDiffY, 2e-2f) << x << " " << y;
        }
    }
}

TEST_F(PerlinNoiseTest, TablesComeFromTheSeedAndASecondInitialiseChangesNothing)
{
    const f32 fBefore = Perlin::Noise3(0.5f, 2.375f, -3.6875f);
    Kelto_TestAssertCapture xAsserts;
    Perlin::Initialise();
    EXPECT_EQ(xAsserts.Count("Noise system already initialised"), 1u);
    EXPECT_EQ(xAsserts.Count("!s_bNoiseInitialised"), 1u);
    EXPECT_EQ(Perlin::Noise3(0.5f, 2.375f, -3.6875f), fBefore);

    Perlin::ClearForTest();
    // The first Initialise has already drawn from the generator, so equal tables need the seed set
    // again.
    Kelto_Random::Seed(0x51A79E60);
    Perlin::Initialise();
    EXPECT_EQ(Perlin::Noise3(0.5f, 2.375f, -3.6875f), fBefore) << "the same seed draws the same tables";
    Perlin::ClearForTest();
    Kelto_Random::Seed(0x51A79E61);
    Perlin::Initialise();
    EXPECT_NE(Perlin::Noise3(0.5f, 2.375f, -3.6875f), fBefore);
}

TEST_F(PerlinNoiseTest, AQueryBeforeInitialiseReportsAndComputesWithEmptyTables)
{
    Perlin::ClearForTest();
    Kelto_TestAssertCapture xAsserts;
    // Starts at 1 so that the check for 0 shows that the call wrote it.
    f32 fDerivative = 1.0f;
    EXPECT_EQ(Perlin::Noise1(0.5f, &fDerivative), 0.0f);
    EXPECT_EQ(fDerivative, 0.0f);
    EXPECT_EQ(xAsserts.Count("Noise system not initialised"), 1u);
    xAsserts.Clear();
    EXPECT_EQ(Perlin::Noise3(0.5f, 0.25f, 0.125f), 0.0f);
    EXPECT_EQ(Perlin::VectorNoise2(Kelto_Vector_3(0.5f, 0.25f, 0.125f)).x, 0.0f);
    // The three-dimensional call and the vector call leave a single report between them.
    EXPECT_EQ(xAsserts.Count("s_bNoiseInitialised"), 1u);
}

TEST_F(PerlinNoiseTest, ACoordinateWithoutALatticeCellGivesZeroReportedOncePerRun)
{
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    const f32 fInfinity = std::numeric_limits<f32>::infinity();
    Kelto_TestAssertCapture xAsserts;
    f32 fDX = 1.0f;
    f32 fDY = 1.0f;
    EXPECT_EQ(Perlin::Noise1(fNaN, &fDX), 0.0f);
    EXPECT_EQ(fDX, 0.0f);
    fDX = 1.0f;
    // One coordinate out of range is enough to make the value and both derivatives 0, though the
    // other one is ordinary. The values tried lie on either side of 2 to the power 31, about
    // 2.147e9: 3.0e9 and -2.2e9 are refused, while 2.0e9 and -2.1e9 are computed.
    EXPECT_EQ(Perlin::Noise2(0.5f, 3.0e9f, &fDX, &fDY), 0.0f);
    EXPECT_EQ(fDX, 0.0f);
    EXPECT_EQ(fDY, 0.0f);
    EXPECT_EQ(Perlin::Noise3(0.5f, 0.5f, -fInfinity), 0.0f);
    EXPECT_EQ(Perlin::Noise3(-2.2e9f, 0.5f, 0.5f), 0.0f);
    const Kelto_Vector_3 xField = Perlin::VectorNoise3(Kelto_Vector_3(0.5f, 0.25f, 0.125f), fNaN);
    EXPECT_EQ(xField.x, 0.0f);
    EXPECT_EQ(xField.z, 0.0f);
    EXPECT_EQ(xAsserts.Count("has no lattice cell"), 1u) << xAsserts.Text();
    // The total shows that the five bad calls above caused no report of another kind either.
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    // The largest coordinates that still have a cell are computed.
    EXPECT_TRUE(std::isfinite(Perlin::Noise1(2.0e9f, nullptr)));
    EXPECT_TRUE(std::isfinite(Perlin::Noise1(-2.1e9f, nullptr)));
    EXPECT_EQ(xAsserts.Count(), 1u);
}
} // namespace
