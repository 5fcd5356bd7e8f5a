#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto_maths_test_support.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(KeltoMathsScalar, MinMaxTiesGoToSecondArgumentAndNaNFollowsOrder)
{
    // Distinguish the two equal arguments by the sign of zero.
    EXPECT_TRUE(std::signbit(Kelto_Maths::Max(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Kelto_Maths::Max(-0.0f, 0.0f)));
    EXPECT_TRUE(std::signbit(Kelto_Maths::Min(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Kelto_Maths::Min(-0.0f, 0.0f)));
    EXPECT_EQ(Kelto_Maths::Max(kNaN, 2.0f), 2.0f);
    EXPECT_TRUE(std::isnan(Kelto_Maths::Max(2.0f, kNaN)));
    EXPECT_EQ(Kelto_Maths::Max(3, 7), 7);
    EXPECT_EQ(Kelto_Maths::Min(3u, 7u), 3u);
}

TEST(KeltoMathsScalar, ClampToRangeTableAndInvertedBoundsReport)
{
    struct Case
    {
        int iValue, iMin, iMax, iExpected;
    };
    const Case aCases[] = {{7, 1, 10, 7}, {192, 12, 20, 20}, {1, 3, 5, 3}, {3, 3, 3, 3}};
    for (const Case& c : aCases)
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::ClampToRange(c.iValue, c.iMin, c.iMax), c.iExpected) << c.iValue;
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::ClampToRange(5, 10, 3), 3);
        EXPECT_TRUE(xWatch.Reported("Invalid parameters passed to ClampToRange. Behaviour is undefined"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_TRUE(std::isnan(Kelto_Maths::ClampToRange(0.5f, 0.0f, kNaN)));
        EXPECT_TRUE(xWatch.Reported("ClampToRange"));
    }
}

TEST(KeltoMathsScalar, FloatToIntNearRoundsHalfToEven)
{
    const struct
    {
        float f;
        int i;
    } aCases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.49999997f, 0}, {127.5f, 128}, {1.7f, 2}};
    for (const auto& c : aCases)
        EXPECT_EQ(Kelto_Maths::FloatToInt_Near(c.f), c.i) << c.f;
}

TEST(KeltoMathsScalar, SqrtIsExactAndInvSqrtIsATrueDivision)
{
    for (float f : {2.0f, 3.0f, 1.0e-20f, 12345.678f, 0.0f})
    {
        EXPECT_EQ(Kelto_Maths::Sqrt(f), std::sqrt(f));
        if (f != 0.0f)
        {
            EXPECT_EQ(Kelto_Maths::InvSqrt(f), 1.0f / std::sqrt(f));
        }
    }
    EXPECT_TRUE(std::isnan(Kelto_Maths::Sqrt(-1.0f)));
}

TEST(KeltoMathsScalar, LerpChecksWeightOnlyWhenEndsDiffer)
{
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::Lerp(2.0f, 2.0f, 7.0f), 2.0f);
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 0.25f), 2.5f);
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 0.0f), 0.0f);
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 1.0f), 10.0f);
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
        EXPECT_TRUE(xWatch.Reported("Invalid weight specified for Lerp."));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, -0.5f), 0.0f);
        EXPECT_TRUE(xWatch.Reported("Invalid weight specified for Lerp."));
    }
}

TEST(KeltoMathsScalar, FloatModReportsTinyDivisor)
{
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::FloatMod(7.0f, 3.0f), 1.0f);
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    Kelto_MathsAssertWatch xWatch;
    EXPECT_TRUE(std::isnan(Kelto_Maths::FloatMod(7.0f, 0.0f)));
    EXPECT_TRUE(xWatch.Reported("tiny or zero (invalid) argument to fmodf"));
}

TEST(KeltoMathsScalar, AngleWrappingAndArcs)
{
    EXPECT_FLOAT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(-0.5f), Kelto_Maths::TwoPi - 0.5f);
    EXPECT_FLOAT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(7.0f), 7.0f - Kelto_Maths::TwoPi);
    EXPECT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(0.0f), 0.0f);
    for (float f : {-100.0f, -6.2831855f, -1.0e-7f, 3.0f, 6.2831855f, 1000.0f})
    {
        const float r = Kelto_Maths::RadiansToZeroMinimumRange(f);
        EXPECT_GE(r, 0.0f) << f;
        // A tiny negative angle rounds up onto 2*pi itself.
        EXPECT_LE(r, 6.2831855f) << f;
    }

    float fFraction = -1.0f;
    EXPECT_TRUE(Kelto_Maths::IsAngleBetween(0.1f, 6.0f, 0.5f, &fFraction)); // arc crosses zero
    EXPECT_NEAR(fFraction, 0.489f, 0.001f);
    EXPECT_FALSE(Kelto_Maths::IsAngleBetween(1.0f, 6.0f, 0.5f, nullptr));
    EXPECT_TRUE(Kelto_Maths::IsAngleBetween(1.0f, 0.5f, 2.0f, &fFraction));
    EXPECT_NEAR(fFraction, 1.0f / 3.0f, 1e-6f);
    // Start equal to end is the full circle.
    for (float a : {0.0f, 1.0f, 3.0f, 6.0f, -2.0f})
        EXPECT_TRUE(Kelto_Maths::IsAngleBetween(a, 2.0f, 2.0f, nullptr)) << a;
}

TEST(KeltoMathsScalar, SignAndApproximateEquality)
{
    EXPECT_EQ(Kelto_Maths::Sign(-0.0f), 0.0f);
    EXPECT_EQ(Kelto_Maths::Sign(kNaN), 0.0f);
    EXPECT_EQ(Kelto_Maths::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Kelto_Maths::Sign(1e-30f), 1.0f);
    EXPECT_EQ(Kelto_Maths::Sign(-4), -1);
    EXPECT_TRUE(Kelto_Maths::IsApproximatelyEqual(1.0f, 1.05f, 0.1f));
    EXPECT_FALSE(Kelto_Maths::IsApproximatelyEqual(1.0f, 1.1f, 0.1f));
}

TEST(KeltoMathsScalar, Constants)
{
    EXPECT_EQ(Kelto_Maths::LargeFloat, 1e30f);
    EXPECT_EQ(Kelto_Maths::Pi, 3.1415927f);
    EXPECT_EQ(Kelto_Maths::TwoPi, 6.2831855f);
}
} // namespace
