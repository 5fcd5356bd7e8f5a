// The trigonometry suite: registered whole and in its order, passing with
// many seeds of the global generator; the library properties its random
// checks rely on; the conversions' exact values; and broken variants that its
// checks catch.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"
#include "support/kelto_test_unittestsuite.h"

// SinCos gives the cosine through the sine's pointer and the sine through the cosine's.
namespace SwappedSinCos
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
inline void SinCos(float fAngle, float* pfSin, float* pfCos)
{
    ::Kelto_Maths::SinCos(fAngle, pfCos, pfSin);
}
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths_trig.inl"
} // namespace SwappedSinCos

// SinCos2 sends the second angle's results to the first angle's pointers.
namespace CrossedSinCos2
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
inline void SinCos2(float fA, float fB, float* pfSinA, float* pfCosA, float* pfSinB, float* pfCosB)
{
    ::Kelto_Maths::SinCos2(fB, fA, pfSinA, pfCosA, pfSinB, pfCosB);
}
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths_trig.inl"
} // namespace CrossedSinCos2

// A reciprocal square root estimate in place of the division.
namespace EstimatedInvSqrt
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
inline float InvSqrt(float fX)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(fX)));
}
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths_trig.inl"
} // namespace EstimatedInvSqrt

static bool IsTrigTest(const std::string& sName)
{
    return sName.rfind("Trig: ", 0) == 0;
}

TEST(KeltoUnitTestMathsTrig, RegisteredInOrderAndPassingWithManySeeds)
{
    const std::vector<std::string> asWalk = Kelto_TestSuiteWalk(IsTrigTest);
    const std::vector<std::string> asExpected = {
        "Trig: InvSquareRoot", "Trig: SquareRoot", "Trig: SinCos2", "Trig: SinCos",
        "Trig: ArcTan",        "Trig: Tan",        "Trig: ArcCos",  "Trig: Cos",
        "Trig: ArcSine",       "Trig: Sine",       "Trig: RadToDeg", "Trig: DegToRad",
    };
    EXPECT_EQ(asWalk, asExpected);

    // The random loops draw from the global generator: 200 fixed starts.
    int iLow;
    int iHigh;
    Kelto_Random::GetGenerator().GetState(iLow, iHigh);
    for (int iSeed = 1; iSeed <= 200; ++iSeed)
    {
        Kelto_Random::GetGenerator().Seed(iSeed * 7919);
        for (const std::string& sName : asWalk)
        {
            const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(sName.c_str());
            EXPECT_TRUE(xRun.Passed()) << sName << " with seed " << iSeed << ":\n" << xRun.sOutput;
        }
    }
    Kelto_Random::GetGenerator().SetState(iLow, iHigh);
}

// The random symmetry checks rely on the C library's double-precision sine and
// tangent being exactly odd and its cosine exactly even; a library change shows here.
TEST(KeltoUnitTestMathsTrig, LibrarySineAndTangentAreOddAndCosineEven)
{
    const float fTwoPi = Kelto_Maths::Pi * 2.0f;
    int iOddSine = 0;
    int iOddTangent = 0;
    int iEvenCosine = 0;
    for (int i = 0; i < 1000000; ++i)
    {
        const double d = static_cast<double>(fTwoPi * (static_cast<float>(i) / 1000000.0f));
        iOddSine += std::bit_cast<std::uint64_t>(std::sin(-d)) != std::bit_cast<std::uint64_t>(-std::sin(d));
        iOddTangent += std::bit_cast<std::uint64_t>(std::tan(-d)) != std::bit_cast<std::uint64_t>(-std::tan(d));
        iEvenCosine += std::bit_cast<std::uint64_t>(std::cos(-d)) != std::bit_cast<std::uint64_t>(std::cos(d));
    }
    EXPECT_EQ(iOddSine, 0);
    EXPECT_EQ(iOddTangent, 0);
    EXPECT_EQ(iEvenCosine, 0);
}

// The exact values the conversions and roots promise, bit for bit.
TEST(KeltoUnitTestMathsTrig, ConversionsAndRootsAreExact)
{
    const struct
    {
        const char* szWhat;
        float fActual;
        float fExpected;
    } axCases[] = {
        {"DegToRad(0)", Kelto_Maths::DegToRad(0.0f), 0.0f},
        {"DegToRad(90)", Kelto_Maths::DegToRad(90.0f), Kelto_Maths::Pi * 0.5f},
        {"DegToRad(180)", Kelto_Maths::DegToRad(180.0f), Kelto_Maths::Pi},
        {"DegToRad(360)", Kelto_Maths::DegToRad(360.0f), Kelto_Maths::Pi * 2.0f},
        {"RadToDeg(DegToRad(90))", Kelto_Maths::RadToDeg(Kelto_Maths::DegToRad(90.0f)), 90.0f},
        {"RadToDeg(DegToRad(180))", Kelto_Maths::RadToDeg(Kelto_Maths::DegToRad(180.0f)), 180.0f},
        {"RadToDeg(DegToRad(360))", Kelto_Maths::RadToDeg(Kelto_Maths::DegToRad(360.0f)), 360.0f},
        {"ASin(1)", Kelto_Maths::ASin(1.0f), Kelto_Maths::Pi * 0.5f},
        {"ASin(-1)", Kelto_Maths::ASin(-1.0f), -Kelto_Maths::Pi * 0.5f},
        {"ACos(-1)", Kelto_Maths::ACos(-1.0f), Kelto_Maths::Pi},
        {"ACos(-0)", Kelto_Maths::ACos(-0.0f), Kelto_Maths::Pi * 0.5f},
        {"Sqrt(0)", Kelto_Maths::Sqrt(0.0f), 0.0f},
        {"Sqrt(9)", Kelto_Maths::Sqrt(9.0f), 3.0f},
        {"InvSqrt(1)", Kelto_Maths::InvSqrt(1.0f), 1.0f},
        {"InvSqrt(4)", Kelto_Maths::InvSqrt(4.0f), 0.5f},
    };
    for (const auto& xCase : axCases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(xCase.fActual), std::bit_cast<std::uint32_t>(xCase.fExpected))
            << xCase.szWhat << " gave " << xCase.fActual;

    // SinCos2 is SinCos of each angle, into its own pair of pointers.
    float afOut[4];
    Kelto_Maths::SinCos2(Kelto_Maths::DegToRad(180.0f), 0.0f, &afOut[0], &afOut[1], &afOut[2], &afOut[3]);
    float fSin;
    float fCos;
    Kelto_Maths::SinCos(Kelto_Maths::DegToRad(180.0f), &fSin, &fCos);
    EXPECT_EQ(afOut[0], fSin);
    EXPECT_EQ(afOut[1], -1.0f);
    EXPECT_EQ(afOut[2], 0.0f);
    EXPECT_EQ(afOut[3], 1.0f);
    EXPECT_NE(fSin, 0.0f);
    EXPECT_NEAR(fSin, 0.0f, 1e-7f);
}

TEST(KeltoUnitTestMathsTrig, BrokenVariantsReportTheirFaults)
{
    Kelto_UnitTestRegistry xRegistry;
    SwappedSinCos::Kelto_UnitTest_Trig_SinCos xSwapped(xRegistry);
    CrossedSinCos2::Kelto_UnitTest_Trig_SinCos2 xCrossed(xRegistry);
    EstimatedInvSqrt::Kelto_UnitTest_Trig_InvSquareRoot xEstimate(xRegistry);
    const Kelto_TestReportCase axCases[] = {
        {&xSwapped, "Trig: SinCos"},
        {&xCrossed, "Trig: SinCos2"},
        {&xEstimate, "Trig: InvSquareRoot"},
    };
    Kelto_TestExpectReports(axCases);
}
