/*
 * Pins the scalar maths helpers to exact results at the places where a plausible rewrite would
 * change them: ties, signed zeros, NaN, halves, range ends and values near 2^31. Each test stands
 * alone; they share no mutable state. Where bad input should be reported, the call runs while a
 * Kelto_MathsAssertWatch is alive, and the test checks both the returned value and the report, so
 * an assertion does not excuse the helper from giving a defined result. Values are compared with
 * == where the result must be exact and by bit pattern or sign bit where == would hide a
 * difference.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto_maths_test_support.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The results fit the forms a > b ? a : b and a < b ? a : b. A tie or a NaN makes the comparison
// false, so the second argument comes back. Writing >= or swapping the operands would break the
// zero cases.
TEST(KeltoMathsScalar, MinMaxTiesGoToSecondArgumentAndNaNFollowsOrder)
{
    // Distinguish the two equal arguments by the sign of zero.
    EXPECT_TRUE(std::signbit(Kelto_Maths::Max(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Kelto_Maths::Max(-0.0f, 0.0f)));
    EXPECT_TRUE(std::signbit(Kelto_Maths::Min(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Kelto_Maths::Min(-0.0f, 0.0f)));
    // Max is therefore not commutative with NaN: a NaN in first place is dropped, while one in
    // second place is passed on.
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
        // A fresh watch per row keeps a report from one row out of the check on the next.
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::ClampToRange(c.iValue, c.iMin, c.iMax), c.iExpected) << c.iValue;
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // Inverted bounds still have a fixed answer, the upper bound. Raising first and lowering
        // second gives Max(5, 10) = 10, then Min(10, 3) = 3; the other order would end at 10.
        EXPECT_EQ(Kelto_Maths::ClampToRange(5, 10, 3), 3);
        EXPECT_TRUE(xWatch.Reported("Invalid parameters passed to ClampToRange. Behaviour is undefined"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // A comparison with a NaN bound is false, so the bounds check fails and reports. The NaN
        // comes back as the result, which fits a Min that takes the upper bound as its second
        // argument.
        EXPECT_TRUE(std::isnan(Kelto_Maths::ClampToRange(0.5f, 0.0f, kNaN)));
        EXPECT_TRUE(xWatch.Reported("ClampToRange"));
    }
}

TEST(KeltoMathsScalar, FloatToIntNearRoundsHalfToEven)
{
    // 2.5 lies midway between 2 and 3 and goes to the even 2, while 3.5 goes to 4. The value
    // 0.49999997 is the largest float below one half: adding 0.5 and truncating would round the
    // sum to 1.0 and return 1.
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
        // Exact equality is intended, as an approximate root that is off in the last bit must
        // fail.
        EXPECT_EQ(Kelto_Maths::Sqrt(f), std::sqrt(f));
        if (f != 0.0f)
        {
            // The reference rounds twice, once for the root and once for the division, so a
            // reciprocal square root estimate would not match it. Zero is left out because it
            // would divide by zero.
            EXPECT_EQ(Kelto_Maths::InvSqrt(f), 1.0f / std::sqrt(f));
        }
    }
    EXPECT_TRUE(std::isnan(Kelto_Maths::Sqrt(-1.0f)));
}

TEST(KeltoMathsScalar, LerpChecksWeightOnlyWhenEndsDiffer)
{
    {
        Kelto_MathsAssertWatch xWatch;
        // Equal ends give the same answer for any weight, so a weight of 7 is accepted without a
        // report.
        EXPECT_EQ(Kelto_Maths::Lerp(2.0f, 2.0f, 7.0f), 2.0f);
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 0.25f), 2.5f);
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 0.0f), 0.0f);
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 1.0f), 10.0f);
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // The weight is clamped after the report: 1.5 acts as 1 and gives 10, where plain
        // interpolation would give 15.
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
        EXPECT_TRUE(xWatch.Reported("Invalid weight specified for Lerp."));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::Lerp(5.0f, 5.0f, 7.0f), 5.0f);
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(Kelto_Maths::Lerp(0.0f, 2.0f, 1.5f), 2.0f);
        EXPECT_TRUE(xWatch.Reported("Invalid weight specified for Lerp."));
        // The report also carries the text of the failed condition, so rewording that condition in
        // the helper changes what this line finds.
        EXPECT_TRUE(xWatch.Reported("(fWeight == 1.0f)"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // Clamping works at the lower end too: -0.5 acts as 0, where plain interpolation would
        // give -5.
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
    for (const float fX : {7.0f, 1.0f})
    {
        Kelto_MathsAssertWatch xWatch;
        // The report does not stop the calculation. It goes on to a remainder by zero, which is
        // NaN, so the caller gets NaN and not zero or fX.
        EXPECT_TRUE(std::isnan(Kelto_Maths::FloatMod(fX, 0.0f)));
        EXPECT_TRUE(xWatch.Reported("tiny or zero (invalid) argument to fmodf"));
        EXPECT_TRUE(xWatch.Reported("Kelto_Maths::Abs(fY) > 1.0e-30f"));
    }
}

TEST(KeltoMathsScalar, AngleWrappingAndArcs)
{
    EXPECT_FLOAT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(-0.5f), Kelto_Maths::TwoPi - 0.5f);
    EXPECT_FLOAT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(7.0f), 7.0f - Kelto_Maths::TwoPi);
    EXPECT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(0.0f), 0.0f);
    // Includes both signs of a full turn and angles many turns away, so a single addition or
    // subtraction of 2*pi is not enough. Floats near 2*pi are about 4.8e-7 apart, which is why
    // -1e-7 plus 2*pi lands on the end.
    for (float f : {-100.0f, -6.2831855f, -1.0e-7f, 3.0f, 6.2831855f, 1000.0f})
    {
        const float r = Kelto_Maths::RadiansToZeroMinimumRange(f);
        EXPECT_GE(r, 0.0f) << f;
        // A tiny negative angle rounds up onto 2*pi itself.
        EXPECT_LE(r, 6.2831855f) << f;
    }

    // Starts outside the range of a fraction, so a call that fails to write it is caught by the
    // next check.
    float fFraction = -1.0f;
    EXPECT_TRUE(Kelto_Maths::IsAngleBetween(0.1f, 6.0f, 0.5f, &fFraction)); // arc crosses zero
    // The arc from 6.0 through zero to 0.5 is 2*pi - 5.5 = 0.783 long, and 0.1 lies 0.383 along
    // it: 0.383 / 0.783 = 0.489.
    EXPECT_NEAR(fFraction, 0.489f, 0.001f);
    // The fraction pointer may be null when just the yes or no is wanted.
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
    // NaN is neither above nor below zero, so it falls through to 0 as the zeros do.
    EXPECT_EQ(Kelto_Maths::Sign(kNaN), 0.0f);
    EXPECT_EQ(Kelto_Maths::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Kelto_Maths::Sign(1e-30f), 1.0f);
    EXPECT_EQ(Kelto_Maths::Sign(-4), -1);
    EXPECT_TRUE(Kelto_Maths::IsApproximatelyEqual(1.0f, 1.05f, 0.1f));
    // The float 1.1f minus 1 is about 0.10000002, a little more than 0.1f, so this row does not
    // show how an exact tie is treated.
    EXPECT_FALSE(Kelto_Maths::IsApproximatelyEqual(1.0f, 1.1f, 0.1f));
}

// Copies the bytes, as reading a float through a u32 pointer would break the aliasing rules.
// Comparing patterns exposes a difference in the last bit or in the sign of zero.
u32 Bits(float f)
{
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

TEST(KeltoMathsScalar, Constants)
{
    EXPECT_EQ(Kelto_Maths::LargeFloat, 1e30f);
    EXPECT_EQ(Kelto_Maths::Pi, 3.1415927f);
    EXPECT_EQ(Kelto_Maths::TwoPi, 6.2831855f);

    // The derived constants are the single-precision results of their formulas.
    const struct
    {
        const char* szName;
        float fValue;
        u32 uBits;
    } axCases[] = {
        {"Pi", Kelto_Maths::Pi, 0x40490fdb},
        {"HalfPi", Kelto_Maths::HalfPi, 0x3fc90fdb},
        {"TwoPi", Kelto_Maths::TwoPi, 0x40c90fdb},
        {"DegreesToRadians", Kelto_Maths::DegreesToRadians, 0x3c8efa35},
        {"RadiansToDegrees", Kelto_Maths::RadiansToDegrees, 0x42652ee0},
        {"Sqrt2", Kelto_Maths::Sqrt2, 0x3fb504f3},
        {"OneOverSqrt2", Kelto_Maths::OneOverSqrt2, 0x3f3504f3},
        {"LargeFloat", Kelto_Maths::LargeFloat, 0x7149f2ca},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Bits(c.fValue), c.uBits) << c.szName;
    // The chunk-stream tests' extremes are the large float and its negation:
    // they differ in the sign bit only.
    const float fMax = Kelto_Maths::LargeFloat;
    const float fMin = -Kelto_Maths::LargeFloat;
    EXPECT_EQ(Bits(fMin), 0xf149f2cau);
    EXPECT_EQ(Bits(fMin) ^ Bits(fMax), 0x80000000u);
}

TEST(KeltoMathsScalar, RoundTakesHalvesUpAndCeilKeepsNegativeZero)
{
    // The results match floor(x + 0.5): -1.5 gives floor(-1.0) = -1, where std::round would give
    // -2. FloatToInt_Near follows another rule, so 2.5 is 3 here and 2 there.
    const struct
    {
        float fX;
        float fRounded;
    } axCases[] = {{2.5f, 3.0f}, {-0.5f, 0.0f}, {-0.51f, -1.0f}, {-2.49f, -2.0f}, {0.5f, 1.0f},
                   {1.5f, 2.0f}, {-1.5f, -1.0f}, {2.49f, 2.0f},  {0.0f, 0.0f}};
    for (const auto& c : axCases)
        EXPECT_EQ(Kelto_Maths::Round(c.fX), c.fRounded) << c.fX;
    const float fCeil = Kelto_Maths::Ceil(-0.1f);
    EXPECT_EQ(fCeil, 0.0f);
    // The check against 0.0f passes for either zero, so the sign needs its own test.
    EXPECT_TRUE(std::signbit(fCeil));
    EXPECT_EQ(Kelto_Maths::Floor(-0.1f), -1.0f);
}

TEST(KeltoMathsScalar, FloatToIntConversions)
{
    const struct
    {
        float fX;
        int iNear;
        int iChop;
    } axCases[] = {
        {0.501f, 1, 0},       {-0.501f, -1, 0},   {-1.999f, -2, -1}, {-0.5f, 0, 0}, {1.5f, 2, 1},
        // Out of the int range and NaN give the smallest int from both.
        {3.0e9f, INT_MIN, INT_MIN}, {-3.0e9f, INT_MIN, INT_MIN}, {kNaN, INT_MIN, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MIN, INT_MIN},
    };
    for (const auto& c : axCases)
    {
        // A plain C++ cast of 3.0e9f or NaN to int is undefined, so the helpers must supply the
        // fixed answer. Overflow does not saturate: a large positive input also turns into
        // INT_MIN.
        EXPECT_EQ(Kelto_Maths::FloatToInt_Near(c.fX), c.iNear) << c.fX;
        EXPECT_EQ(Kelto_Maths::FloatToInt_Chop(c.fX), c.iChop) << c.fX;
    }
}

TEST(KeltoMathsScalar, AngleRangesKeepTheLowerEnd)
{
    const float fPi = Kelto_Maths::Pi;
    // The centred range is half open, [-pi, pi), so pi itself wraps to the lower end.
    EXPECT_EQ(Kelto_Maths::RadiansToZeroCentredRange(fPi), -fPi);
    EXPECT_EQ(Kelto_Maths::RadiansToZeroCentredRange(-fPi), -fPi);
    const float fSmall = 0.1f;
    const float fTwoPiMinusSmall = fPi + (fPi - fSmall);
    EXPECT_NEAR(Kelto_Maths::RadiansToZeroMinimumRange(-fSmall), fTwoPiMinusSmall, 1e-6f);
    EXPECT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(fPi), fPi);
    // Exact equality holds because TwoPi is exactly twice Pi as a float, so -pi + 2*pi has no
    // rounding error.
    EXPECT_EQ(Kelto_Maths::RadiansToZeroMinimumRange(-fPi), fPi);
    // One rule under two names.
    for (float f : {-10.0f, -3.5f, 0.0f, 2.0f, 9.0f})
        EXPECT_EQ(Kelto_Maths::WrapToRange(f, -1.5f, 2.5f), Kelto_Maths::AngleToRange(f, -1.5f, 2.5f)) << f;
}

TEST(KeltoMathsScalar, PowersAndPowersOfTwo)
{
    // Zero counts as a power of two, as it does with the test (u & (u - 1)) == 0. A caller that
    // needs a real power must exclude zero itself.
    EXPECT_TRUE(Kelto_Maths::IsPowerOf2(0));
    EXPECT_TRUE(Kelto_Maths::IsPowerOf2(0x80000000u));
    EXPECT_FALSE(Kelto_Maths::IsPowerOf2(0x80000001u));
    EXPECT_EQ(Kelto_Maths::Power(7u, 10u), 282475249u);
    EXPECT_EQ(Kelto_Maths::Power(3u, 21u), 1870418611u); // 3^21 = 10460353203, modulo 2^32
    // An empty product is 1, even for base zero.
    EXPECT_EQ(Kelto_Maths::Power(0u, 0u), 1u);
    EXPECT_EQ(Kelto_Maths::Power(1.5f, 2.0f), 2.25f);

    const struct
    {
        u32 u;
        u32 uFloorPow2;
        // Above 2^31 the next power is 2^32, which a u32 cannot hold, so the answer is 0. Input 0
        // gives 0 as well, so a caller must check for it before using the result as a size or
        // divisor.
        u32 uCeilPow2;
    } axCases[] = {
        {0, 0, 0},         {1, 1, 1},          {2, 2, 2},
        {3, 2, 4},         {129, 128, 256},    {1024, 1024, 1024},
        {2000, 1024, 2048}, {0x80000000u, 0x80000000u, 0x80000000u},
        {0x80000001u, 0x80000000u, 0},         {0xFFFFFFFFu, 0x80000000u, 0},
    };
    for (const auto& c : axCases)
    {
        EXPECT_EQ(Kelto_Maths::GetFloorPow2(c.u), c.uFloorPow2) << c.u;
        EXPECT_EQ(Kelto_Maths::GetCeilPow2(c.u), c.uCeilPow2) << c.u;
    }
}

// The logarithms answer in bounded time over the whole 32-bit range; a
// doubling search never ends from 2^31 up (floor) or above 2^31 (ceil).
TEST(KeltoMathsScalar, Log2CoversTheWholeRange)
{
    const struct
    {
        u32 u;
        u32 uFloor;
        // The ceiling can be 32, and shifting a u32 by 32 is undefined, so code that turns the
        // answer back into a power needs a 64-bit shift, as the loop below uses.
        u32 uCeil;
    } axCases[] = {
        {0, 0, 0},          {1, 0, 0},          {2, 1, 1},          {3, 1, 2},
        {50, 5, 6},         {1024, 10, 10},     {1025, 10, 11},     {0x7FFFFFFFu, 30, 31},
        {0x80000000u, 31, 31}, {0x80000001u, 31, 32}, {0xFFFFFFFFu, 31, 32},
    };
    for (const auto& c : axCases)
    {
        EXPECT_EQ(Kelto_Maths::GetFloorLog2(c.u), c.uFloor) << c.u;
        EXPECT_EQ(Kelto_Maths::GetCeilLog2(c.u), c.uCeil) << c.u;
    }
    // Against the defining inequalities, on every power of two and its neighbours.
    for (u32 k = 0; k < 32; ++k)
    {
        for (const s64 iOffset : {-1, 0, 1})
        {
            const s64 iValue = (s64(1) << k) + iOffset;
            // Zero and one are left to the table: zero has no logarithm, so the inequalities below
            // cannot describe its answer.
            if (iValue < 2 || iValue > 0xFFFFFFFFll)
                continue;
            const u32 u = static_cast<u32>(iValue);
            const u32 uFloor = Kelto_Maths::GetFloorLog2(u);
            const u32 uCeil = Kelto_Maths::GetCeilLog2(u);
            EXPECT_TRUE((u64(1) << uFloor) <= u && u < (u64(1) << (uFloor + 1))) << u;
            // The ceiling must be large enough and also the smallest such: for 1025 it is 11, as
            // 2048 >= 1025 and 1024 < 1025. The test for zero comes first because uCeil - 1 would
            // wrap round and make the shift undefined.
            EXPECT_TRUE((u64(1) << uCeil) >= u && (uCeil == 0 || (u64(1) << (uCeil - 1)) < u)) << u;
        }
    }
}
} // namespace
