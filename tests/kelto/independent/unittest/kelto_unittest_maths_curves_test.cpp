// The maths suite's half-float, wrapped Euler interpolation and curve tests:
// first of their suite, passing with many seeds; the half float's conversions
// beyond the suite's values; the curves' round trips over a dense sweep; and
// a broken interpolation that the suite catches.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_interpolator.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

// The Euler interpolator moves y straight from start to target, as x and z.
namespace DirectEulerLerp
{
class Kelto_EulerInterpolator : public ::Kelto_EulerInterpolator
{
public:
    using ::Kelto_EulerInterpolator::Kelto_EulerInterpolator;
    void GetInterpolatedValue(Kelto_Euler_3& xOut) override
    {
        const float t = GetProgress();
        xOut = Kelto_Euler_3(Kelto_Maths::Lerp(m_xStart.x, m_xTarget.x, t), Kelto_Maths::Lerp(m_xStart.y, m_xTarget.y, t),
                             Kelto_Maths::Lerp(m_xStart.z, m_xTarget.z, t));
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_curves.inl"
} // namespace DirectEulerLerp

TEST(KeltoUnitTestMathsCurves, RegisteredLastInTheMathsSuiteAndPassingWithManySeeds)
{
    // The maths suite's file runs right after the structure-of-arrays file,
    // and these three are the first of it.
    Kelto_UnitTest* pxCurves = Kelto_GetUnitTestRegistry().Find("Kelto_Maths: Curves");
    ASSERT_NE(pxCurves, nullptr);
    ASSERT_NE(pxCurves->GetNext(), nullptr);
    EXPECT_STREQ(pxCurves->GetNext()->GetName().GetString(), "Kelto_Maths: WrappedEulerLerp");
    ASSERT_NE(pxCurves->GetNext()->GetNext(), nullptr);
    EXPECT_STREQ(pxCurves->GetNext()->GetNext()->GetName().GetString(), "Kelto_Maths: HalfToFloat");
    for (Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().GetHead(); pxTest; pxTest = pxTest->GetNext())
    {
        if (pxTest->GetNext() == pxCurves)
        {
            EXPECT_STREQ(pxTest->GetName().GetString(), "Kelto_SoA_Float: Equality");
        }
    }

    int iLow;
    int iHigh;
    Kelto_Random::GetGenerator().GetState(iLow, iHigh);
    for (int iSeed = 1; iSeed <= 200; ++iSeed)
    {
        Kelto_Random::GetGenerator().Seed(iSeed * 7919);
        for (const char* szName : {"Kelto_Maths: Curves", "Kelto_Maths: WrappedEulerLerp", "Kelto_Maths: HalfToFloat"})
        {
            const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
            EXPECT_TRUE(xRun.Passed()) << szName << " with seed " << iSeed << ":\n" << xRun.sOutput;
        }
    }
    Kelto_Random::GetGenerator().SetState(iLow, iHigh);
}

TEST(KeltoUnitTestMathsCurves, HalfFloatConversions)
{
    const float fInfinity = std::bit_cast<float>(0x7F800000u);
    const struct
    {
        float fIn;
        std::uint16_t uBits;
    } axToHalf[] = {
        {1.0f, 0x3C00},       {0.000030517578125f, 0x0200}, {65504.0f, 0x7BFF}, {65535.0f, 0x7BFF},
        {65536.0f, 0x7C00},   {1.0e6f, 0x7C00},             {fInfinity, 0x7C00}, {-65536.0f, 0xFC00},
        {std::ldexp(1.0f, -26), 0x0000}, {std::ldexp(1.0f, -40), 0x0000}, {1.0e-30f, 0x0000},
    };
    for (const auto& xCase : axToHalf)
        EXPECT_EQ(Kelto_Half(xCase.fIn).GetBits(), xCase.uBits) << xCase.fIn;

    const struct
    {
        std::uint16_t uBits;
        float fOut;
    } axToFloat[] = {
        {0x3C00, 1.0f}, {0x0200, 0.000030517578125f}, {0x7BFF, 65504.0f}, {0x7C00, fInfinity}, {0x0001, std::ldexp(1.0f, -24)},
    };
    for (const auto& xCase : axToFloat)
    {
        Kelto_Half h;
        h.SetBits(xCase.uBits);
        EXPECT_EQ(static_cast<float>(h), xCase.fOut) << std::hex << xCase.uBits;
    }

    // A not-a-number keeps a non-zero mantissa, even when only its low bits were set.
    for (std::uint32_t uNaN : {0x7FC00000u, 0x7F800001u, 0xFF800100u})
    {
        const Kelto_Half h(std::bit_cast<float>(uNaN));
        EXPECT_EQ(h.GetBits() & 0x7C00u, 0x7C00u) << std::hex << uNaN;
        EXPECT_NE(h.GetBits() & 0x03FFu, 0u) << std::hex << uNaN;
        EXPECT_TRUE(std::isnan(static_cast<float>(h)));
    }
}

// Every curve and its inverse come back within 1e-4 across [0, 1), except
// ease-out values in a narrow band below 1, where the curve's value rounds to 1
// or next to it. The band is why the suite leaves such a drawn value out.
TEST(KeltoUnitTestMathsCurves, CurveRoundTripsOverADenseSweep)
{
    auto RoundTrip = [](float x, u32 uCurve) {
        return Kelto_Interpolator::ApplyInverseCurve(Kelto_Interpolator::ApplyCurve(x, uCurve), uCurve);
    };
    const int iSteps = 1 << 20;
    float fLowestMiss = 1.0f;
    for (u32 uCurve = Kelto_Interpolator::CURVE_LINEAR; uCurve <= Kelto_Interpolator::CURVE_SMOOTH; ++uCurve)
    {
        int iMisses = 0;
        for (int i = 0; i < iSteps; ++i)
        {
            const float x = static_cast<float>(i) / static_cast<float>(iSteps);
            if (std::fabs(RoundTrip(x, uCurve) - x) > 1.0e-4f)
            {
                ++iMisses;
                if (uCurve == Kelto_Interpolator::CURVE_EASE_OUT)
                    fLowestMiss = std::fmin(fLowestMiss, x);
            }
        }
        if (uCurve != Kelto_Interpolator::CURVE_EASE_OUT)
        {
            EXPECT_EQ(iMisses, 0) << "curve " << uCurve;
        }
    }
    EXPECT_GT(fLowestMiss, 1.0f - 4.7e-4f);

    // Every float from 0.999 up to 1: ease-out misses only there, and some do.
    int iEaseOutMisses = 0;
    for (float x = 0.999f; x < 1.0f; x = std::nextafter(x, 2.0f))
    {
        if (std::fabs(RoundTrip(x, Kelto_Interpolator::CURVE_EASE_OUT) - x) > 1.0e-4f)
        {
            ++iEaseOutMisses;
            EXPECT_GT(x, 1.0f - 4.7e-4f);
        }
    }
    EXPECT_GT(iEaseOutMisses, 0);
}

TEST(KeltoUnitTestMathsCurves, BrokenInterpolationReportsItsFault)
{
    Kelto_UnitTestRegistry xRegistry;
    DirectEulerLerp::Kelto_UnitTest_Maths_WrappedEulerLerp xDirect(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xDirect);
    ASSERT_EQ(xRun.asFailures.size(), 1u) << xRun.sOutput;
    // The y check, which got -30 degrees.
    EXPECT_NE(xRun.asFailures[0].find("but was: -0.5235"), std::string::npos) << xRun.asFailures[0];
}
