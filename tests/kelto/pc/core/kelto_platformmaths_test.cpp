/*
 * Checks the random generator and the random vectors and directions built on it. Many tests run a
 * second generator from the same seed beside the code under test and repeat its draws by hand, so
 * they pin down the number and order of draws as well as the values. Tests that touch the global
 * generator use a fixture that puts its two state words back. The spare Gaussian value is shared
 * by all generators and lies outside that state, so the Gaussian test has to empty it first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/pc/core/kelto_platform_maths.h"
#include "tests/kelto/independent/core/maths/kelto_maths_test_support.h"

namespace
{
// Saves and restores the global generator around a test.
class KeltoRandomGlobal : public testing::Test
{
protected:
    void SetUp() override { Kelto_Random::GetState(m_iLow, m_iHigh); }
    void TearDown() override { Kelto_Random::SetState(m_iLow, m_iHigh); }

private:
    int m_iLow = 0;
    int m_iHigh = 0;
};

TEST(KeltoRandomGenerator, FirstValuesForFixedSeeds)
{
    struct Case
    {
        int iSeed;
        u32 auFirst[6];
    };
    // Exact values, so a change to the seeding or to the step shows at once, even if the new
    // sequence were just as random.
    const Case aCases[] = {
        {0, {0x7fff7fff, 0x7ffefffe, 0x7ffcfffc, 0x7ff7fff7, 0x7fea7fe9, 0x7fc6ffc4}},
        {1, {0x7fff0000, 0x7ffeffff, 0x7ffd7ffe, 0x7ff9fffb, 0x7ff0fff3, 0x7fd9ffde}},
        {12345, {0x67e3181c, 0x7fff181b, 0x7ffdc853, 0x303310a4, 0x28b7d17e, 0x12499b81}},
        {-1, {0x7fffffff, 0x7fff7ffe, 0x7ffdfffc, 0x7ff9fff7, 0x7feeffeb, 0x7fd17fcb}},
        {0x7FFFFFFF, {0x3fffbfff, 0x3fff7ffe, 0x3ffdfffc, 0x7ff9fff7, 0x7feebfeb, 0x3fd0ffcb}},
    };
    for (const Case& c : aCases)
    {
        Kelto_RandomGenerator xGen(c.iSeed);
        for (u32 uExpected : c.auFirst)
            EXPECT_EQ(xGen.GetIntU(), uExpected) << c.iSeed;
    }
    // The first step from seed 0, word by word.
    Kelto_RandomGenerator xGen;
    int iLow, iHigh;
    xGen.GetState(iLow, iHigh);
    EXPECT_EQ(iLow, 0);
    EXPECT_EQ(iHigh, -1);
    xGen.GetIntU();
    xGen.GetState(iLow, iHigh);
    // This word shifted right by one is 0x7fff7fff, the first value in the row for seed 0.
    EXPECT_EQ(static_cast<u32>(iHigh), 0xFFFEFFFFu);
    EXPECT_EQ(static_cast<u32>(iLow), 0xFFFEFFFFu);
}

TEST(KeltoRandomGenerator, StateRoundTripReplaysTheSequence)
{
    Kelto_RandomGenerator a(987);
    a.GetIntU();
    int iLow, iHigh;
    a.GetState(iLow, iHigh);
    Kelto_RandomGenerator b;
    b.SetState(iLow, iHigh);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.GetIntU(), b.GetIntU());
}

TEST(KeltoRandomGenerator, UnitFloatRoundsTheTopValuesToOne)
{
    // With iHigh = 0 the next value is iLow >> 1.
    Kelto_RandomGenerator xGen;
    // Below 2^31 neighbouring floats are 128 apart. 2^31 - 64 lies halfway and rounds up to 2^31,
    // giving 1.0, while 2^31 - 65 rounds down to 2^31 - 128. Callers must therefore expect a unit
    // float of exactly 1.
    xGen.SetState(static_cast<int>(0xFFFFFF80u), 0); // r = 2^31 - 64
    EXPECT_EQ(xGen.GetUnitFloat(), 1.0f);
    xGen.SetState(static_cast<int>(0xFFFFFF7Eu), 0); // r = 2^31 - 65
    EXPECT_LT(xGen.GetUnitFloat(), 1.0f);
    xGen.SetState(0, 0);
    EXPECT_EQ(xGen.GetUnitFloat(), 0.0f);
}

TEST(KeltoRandomGenerator, IntRangesConsumeOneStepEach)
{
    Kelto_RandomGenerator a(42), b(42);
    {
        Kelto_MathsAssertWatch xWatch;
        for (int i = 0; i < 10; ++i)
        {
            // A range of one value still takes a step, so the sequence afterwards does not depend
            // on the bounds; b draws alongside to prove it.
            EXPECT_EQ(a.GetInt(5, 5), 5);
            b.GetIntU();
        }
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    EXPECT_EQ(a.GetIntU(), b.GetIntU());
    {
        Kelto_MathsAssertWatch xWatch;
        // Inverted bounds return the first argument, are reported, and still take one step.
        EXPECT_EQ(a.GetInt(7, 3), 7);
        EXPECT_TRUE(xWatch.Reported("Kelto_RandomGenerator::GetInt: iMax<iMin"));
    }
    b.GetIntU();
    EXPECT_EQ(a.GetIntU(), b.GetIntU());

    // min + (r mod n), also across zero and near the ends of the int range.
    Kelto_RandomGenerator c(7), d(7);
    for (int i = 0; i < 1000; ++i)
    {
        const int v = c.GetInt(-3, 4);
        // The range -3 to 4 holds 8 values; a remainder of 5 gives 2.
        EXPECT_EQ(v, -3 + static_cast<int>(d.GetIntU() % 8u));
    }
    for (int i = 0; i < 1000; ++i)
    {
        // This range holds 2147483749 values, more than a signed int can count, so the size must
        // be worked out unsigned.
        const int v = c.GetInt(-2147483647 - 1, 100);
        EXPECT_LE(v, 100);
    }
}

TEST(KeltoRandomGenerator, FloatRangeStaysInBoundsAndReportsInvertedBounds)
{
    Kelto_RandomGenerator xGen(3);
    float fLo = 1.0f, fHi = -1.0f;
    for (int i = 0; i < 20000; ++i)
    {
        const float f = xGen.GetFloat(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        fLo = std::fmin(fLo, f);
        fHi = std::fmax(fHi, f);
    }
    // Each outer band is 0.5% of the range, so about 100 of the 20000 draws should land in it; the
    // fixed seed makes the outcome repeatable.
    EXPECT_LT(fLo, -0.99f);
    EXPECT_GT(fHi, 0.99f);
    // The top value of r gives exactly max.
    xGen.SetState(static_cast<int>(0xFFFFFFFEu), 0);
    EXPECT_EQ(xGen.GetFloat(-1.0f, 1.0f), 1.0f);
    Kelto_MathsAssertWatch xWatch;
    xGen.GetFloat(2.0f, 1.0f);
    EXPECT_TRUE(xWatch.Reported("Kelto_RandomGenerator::GetFloat: fMax<fMin"));
}

TEST_F(KeltoRandomGlobal, MathsInitialiseReportsAnUnseededGenerator)
{
    Kelto_RandomGenerator xFresh;
    int iLow, iHigh;
    xFresh.GetState(iLow, iHigh);
    Kelto_Random::SetState(iLow, iHigh); // as constructed before start-up
    {
        Kelto_MathsAssertWatch xWatch;
        // The unseeded generator is recognised by its state, not by whether Seed was called, which
        // is why seeding with 0 is reported as well.
        Kelto_Maths::Initialise();
        EXPECT_TRUE(xWatch.Reported("random number generator not seeded"));
    }
    Kelto_Random::Seed(0); // seeding with 0 gives the same state
    {
        Kelto_MathsAssertWatch xWatch;
        Kelto_Maths::Initialise();
        EXPECT_TRUE(xWatch.Reported("random number generator not seeded"));
    }
    Kelto_Random::Seed(1);
    {
        Kelto_MathsAssertWatch xWatch;
        Kelto_Maths::Initialise();
        EXPECT_FALSE(xWatch.ReportedAny());
    }
}

// The raw draw is the whole new high word; the 31-bit value drops its lowest bit.
TEST_F(KeltoRandomGlobal, RawDrawsAreTheWholeHighWord)
{
    Kelto_Random::SetSeed(0xDEADBEEFu);
    Kelto_RandomGenerator xRef(static_cast<int>(0xDEADBEEFu));
    Kelto_RandomGenerator xTwin(static_cast<int>(0xDEADBEEFu));
    // Shows that the raw draw really uses bit 31, which the 31-bit value cannot reveal.
    bool bSawTopBit = false;
    for (int i = 0; i < 64; ++i)
    {
        const u32 uRaw = xRef.GetRawValue();
        EXPECT_EQ(uRaw >> 1, xTwin.GetIntU());
        EXPECT_EQ(Kelto_Random::GetRawInt(), static_cast<s32>(uRaw));
        bSawTopBit = bSawTopBit || (uRaw & 0x80000000u) != 0;
    }
    EXPECT_TRUE(bSawTopBit);
}

TEST_F(KeltoRandomGlobal, GlobalEntriesDrawFromTheOneGenerator)
{
    Kelto_Random::Seed(77);
    Kelto_RandomGenerator xRef(77);
    // Both sides must draw in the same order. An entry that took an extra step or used another
    // generator would also upset the comparisons after it.
    EXPECT_EQ(Kelto_Random::GetIntU(), xRef.GetIntU());
    EXPECT_EQ(Kelto_Random::GetFloat(), xRef.GetUnitFloat());
    EXPECT_EQ(Kelto_Random::GetFloatInRange(2.0f, 3.0f), xRef.GetFloat(2.0f, 3.0f));
    EXPECT_EQ(Kelto_Random::GetInt(0, 9), xRef.GetInt(0, 9));
    EXPECT_EQ(Kelto_Random::GetIntInRange(0, 9), xRef.GetInt(0, 9));
    EXPECT_EQ(&Kelto_Random::GetGenerator(), &g_xRandomGenerator);
}

// Compares the two state words only. The spare Gaussian is not among them, which is how the test
// below can tell a call that used the spare from one that drew.
bool SameState(const Kelto_RandomGenerator& a, const Kelto_RandomGenerator& b)
{
    int iLowA, iHighA, iLowB, iHighB;
    a.GetState(iLowA, iHighA);
    b.GetState(iLowB, iHighB);
    return iLowA == iLowB && iHighA == iHighB;
}

TEST(KeltoRandomGenerator, GaussianPairsShareOneCacheAcrossGenerators)
{
    // Empty the shared cache: a call that leaves its generator untouched used it.
    Kelto_RandomGenerator xDrain(1);
    // Ends after two calls at most: a waiting spare is used by the first call, otherwise the first
    // call makes a pair and the second uses its spare.
    for (;;)
    {
        const Kelto_RandomGenerator xBefore = xDrain;
        xDrain.GetGaussian();
        if (SameState(xBefore, xDrain))
            break;
    }

    // A fresh pair by the polar method, then its spare handed to another generator.
    Kelto_RandomGenerator a(5), xCopy(5), b(99);
    const Kelto_RandomGenerator xBBefore = b;
    const float fFirst = a.GetGaussian();
    const float fSecond = b.GetGaussian();
    EXPECT_TRUE(SameState(b, xBBefore));
    float u, v, s;
    // Points outside the unit circle are drawn again, and so is the exact centre, where the
    // logarithm has no finite value. For u = v = 0.5, s is 0.5, the factor is about 1.665 and both
    // results are about 0.833.
    do
    {
        u = 2.0f * xCopy.GetUnitFloat() - 1.0f;
        v = 2.0f * xCopy.GetUnitFloat() - 1.0f;
        s = u * u + v * v;
    } while (s == 0.0f || s >= 1.0f);
    const float f = std::sqrt(-2.0f * std::log(s) / s);
    // Exact equality holds only while the code under test does the same float operations in the
    // same order.
    EXPECT_EQ(fFirst, u * f);
    EXPECT_EQ(fSecond, v * f);
    EXPECT_TRUE(SameState(a, xCopy));

    // Statistics over many values.
    Kelto_RandomGenerator g(2024);
    double dSum = 0.0, dSumSq = 0.0;
    const int kCount = 200000;
    for (int i = 0; i < kCount; ++i)
    {
        const double v = g.GetGaussian();
        dSum += v;
        dSumSq += v * v;
    }
    const double dMean = dSum / kCount;
    // The standard error of the mean over 200000 values is about 0.0022, so the tolerance leaves
    // more than four times that.
    EXPECT_NEAR(dMean, 0.0, 0.01);
    EXPECT_NEAR(dSumSq / kCount - dMean * dMean, 1.0, 0.02);
}

TEST_F(KeltoRandomGlobal, RandomUnitVectors)
{
    Kelto_Random::Seed(11);
    Kelto_RandomGenerator xGen(12);
    double dSumX = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        Kelto_Vector_3 v;
        v.SetRandomUnit(xGen);
        ASSERT_NEAR(v.Magnitude(), 1.0f, 1e-6f);
        dSumX += v.x;
        Kelto_Vector_2 w;
        w.SetRandomUnit();
        ASSERT_NEAR(w.Magnitude(), 1.0f, 1e-6f);
    }
    EXPECT_NEAR(dSumX / 2000.0, 0.0, 0.05);

    // The draws come in x, y, z order from the named generator.
    Kelto_RandomGenerator a(3), b(3);
    Kelto_Vector_3 v;
    v.SetRandomUnit(a);
    float x, y, z;
    // Keeping only points inside the unit ball makes the directions even, since the corners of the
    // cube would otherwise be favoured. The lower limit avoids dividing by a tiny length.
    do
    {
        // Separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified.
        x = b.GetFloat(-1, 1);
        y = b.GetFloat(-1, 1);
        z = b.GetFloat(-1, 1);
    } while (!(x * x + y * y + z * z >= 0.01f && x * x + y * y + z * z <= 1.0f));
    const float k = 1.0f / std::sqrt(x * x + y * y + z * z);
    EXPECT_EQ(v, Kelto_Vector_3(x * k, y * k, z * k));
}

TEST_F(KeltoRandomGlobal, DirectionInSegment)
{
    Kelto_Random::Seed(5);
    // Lies along x, so atan2 of a result is directly its angle from d. Its length of 3 must not
    // carry over into the result.
    const Kelto_Vector_2 d(3, 0);
    for (int i = 0; i < 500; ++i)
    {
        Kelto_Vector_2 xOut;
        // The larger angle is passed before the smaller one, and the lengths further down follow
        // the same order.
        ChooseRandomDirectionInSegment(d, xOut, 0.5f, 0.2f);
        ASSERT_NEAR(xOut.Magnitude(), 1.0f, 1e-5f);
        const float fAngle = std::fabs(std::atan2(xOut.y, xOut.x));
        ASSERT_GE(fAngle, 0.2f - 1e-4f);
        ASSERT_LE(fAngle, 0.5f + 1e-4f);
    }
    Kelto_Vector_2 xOut;
    ChooseRandomDirectionInSegment(d, xOut, 0.0f, 0.0f);
    EXPECT_NEAR(xOut.x, 1.0f, 1e-7f);
    EXPECT_NEAR(xOut.y, 0.0f, 1e-7f);

    Kelto_Vector_2 xLong;
    ChooseRandomVectorInSegment(d, xLong, 0.1f, 0.1f, 4.0f, 2.0f);
    EXPECT_GE(xLong.Magnitude(), 2.0f - 1e-5f);
    EXPECT_LE(xLong.Magnitude(), 4.0f + 1e-5f);

    // Not exactly zero, but short enough to be treated as zero: the input comes back unchanged and
    // is reported.
    const Kelto_Vector_2 xZero(0.0f, 0.0005f);
    for (int i = 0; i < 2; ++i)
    {
        Kelto_MathsAssertWatch xWatch;
        Kelto_Vector_2 xResult(9, 9);
        if (i == 0)
            ChooseRandomDirectionInSegment(xZero, xResult, 1.0f, 0.0f);
        else
            ChooseRandomDirectionInSegmentSeeded(xZero, xResult, 1.0f, 0.0f);
        EXPECT_TRUE(xResult == xZero);
        EXPECT_TRUE(xWatch.Reported(i == 0 ? "ChooseRandomDirectionInSegment() used with zero starting vector"
                                           : "ChooseRandomDirectionInSegmentSeeded() used with zero starting vector"));
    }
}

TEST_F(KeltoRandomGlobal, DirectionInConeLiesInTheBand)
{
    Kelto_Random::Seed(8);
    // Directions along the axes matter because a perpendicular built from a fixed helper axis
    // collapses when the two are parallel.
    const Kelto_Vector_3 aDirs[] = {{0, 0, 2}, {1, 0, 0}, {0, -1, 0}, {1, 2, 3}, {-3, 1, 0.5f}, {0.2f, 0.1f, -4}};
    for (const Kelto_Vector_3& d : aDirs)
    {
        Kelto_Vector_3 p = d;
        p.Normalise();
        for (int i = 0; i < 200; ++i)
        {
            Kelto_Vector_3 xOut;
            ChooseRandomDirectionInCone(d, xOut, 0.6f, 0.2f);
            ASSERT_NEAR(xOut.Magnitude(), 1.0f, 1e-5f);
            // Rounding can push the dot product slightly above 1, where acos would return NaN.
            const float fAngle = std::acos(std::fmin(1.0f, xOut.Dot(p)));
            ASSERT_GE(fAngle, 0.2f - 1e-3f);
            ASSERT_LE(fAngle, 0.6f + 1e-3f);
        }
    }
    // maxAngle below minAngle: the normalised input, and nothing drawn.
    int iLow, iHigh, iLow2, iHigh2;
    Kelto_Random::GetState(iLow, iHigh);
    Kelto_Vector_3 xOut;
    ChooseRandomDirectionInCone(Kelto_Vector_3(0, 3, 4), xOut, 0.1f, 0.2f);
    Kelto_Random::GetState(iLow2, iHigh2);
    EXPECT_EQ(xOut, Kelto_Vector_3(0, 0.6f, 0.8f));
    EXPECT_EQ(iLow, iLow2);
    EXPECT_EQ(iHigh, iHigh2);

    // Replays: the unit circle first, then the cosine.
    Kelto_Random::Seed(21);
    Kelto_Vector_3 a;
    ChooseRandomDirectionInConeSeeded(Kelto_Vector_3(0, 0, 1), a, 0.5f, 0.0f);
    Kelto_Random::Seed(21);
    Kelto_Vector_2 xCircle;
    // Its value is not used, but the draws must be made so that the next one is the draw that
    // chose the cosine.
    xCircle.SetRandomUnit();
    const float fCosMax = std::cos(0.5f);
    // Around the z axis the result's z is the cosine itself, spread evenly from cos(0.5), about
    // 0.878, to 1; a draw of 0.5 gives about 0.939.
    const float h = fCosMax + Kelto_Random::GetFloat() * (1.0f - fCosMax);
    EXPECT_NEAR(a.z, h, 1e-6f);

    Kelto_Vector_3 xVec;
    ChooseRandomVectorInCone(Kelto_Vector_3(0, 0, 1), xVec, 0.5f, 0.0f, 3.0f, 1.0f);
    EXPECT_GE(xVec.Magnitude(), 1.0f - 1e-5f);
    EXPECT_LE(xVec.Magnitude(), 3.0f + 1e-5f);
}
} // namespace
