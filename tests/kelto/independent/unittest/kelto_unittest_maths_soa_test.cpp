// The structure-of-arrays suite: registered whole and in its order, passing;
// lane conventions beyond its whole numbers; and broken variants that its
// checks catch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/core/kelto_pc_soamaths.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "support/kelto_test_unittest.h"
#include "support/kelto_test_unittestsuite.h"

// The four lanes of a value, lane 0 first.
static void SoaLanes(const ::Kelto_SoA_Float& x, float (&afOut)[4])
{
    static_assert(sizeof(::Kelto_SoA_Float) == sizeof(afOut));
    std::memcpy(afOut, &x, sizeof(afOut));
}

// The dot product sums each lane's products into the next lane.
namespace NeighbourLaneDot
{
class Kelto_SoA_Vector_3 : public ::Kelto_SoA_Vector_3
{
public:
    using ::Kelto_SoA_Vector_3::Kelto_SoA_Vector_3;
    Kelto_SoA_Vector_3() = default;
    Kelto_SoA_Vector_3(const ::Kelto_SoA_Vector_3& v) : ::Kelto_SoA_Vector_3(v) {}
    ::Kelto_SoA_Float operator*(const Kelto_SoA_Vector_3& o) const
    {
        const ::Kelto_SoA_Float xDot = static_cast<const ::Kelto_SoA_Vector_3&>(*this) * o;
        float af[4];
        SoaLanes(xDot, af);
        return ::Kelto_SoA_Float(af[3], af[0], af[1], af[2]);
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_soa.inl"
} // namespace NeighbourLaneDot

// Equality that looks at lane 0 only.
namespace FirstLaneEquality
{
class Kelto_SoA_Float : public ::Kelto_SoA_Float
{
public:
    using ::Kelto_SoA_Float::Kelto_SoA_Float;
    Kelto_SoA_Float(const ::Kelto_SoA_Float& x) : ::Kelto_SoA_Float(x) {}
    bool operator==(const ::Kelto_SoA_Float& o) const
    {
        float afA[4];
        float afB[4];
        SoaLanes(*this, afA);
        SoaLanes(o, afB);
        return afA[0] == afB[0];
    }
    // Two of this class: one candidate whether written or reversed (C++20).
    bool operator==(const Kelto_SoA_Float& o) const { return *this == static_cast<const ::Kelto_SoA_Float&>(o); }
};
#include "kelto/independent/unittest/kelto_unittest_maths_soa.inl"
} // namespace FirstLaneEquality

// The matrix applied as a row vector times the matrix (columns and rows swapped).
namespace TransposedApply
{
class Kelto_SoA_Vector_3 : public ::Kelto_SoA_Vector_3
{
public:
    using ::Kelto_SoA_Vector_3::Kelto_SoA_Vector_3;
    Kelto_SoA_Vector_3() = default;
    Kelto_SoA_Vector_3(const ::Kelto_SoA_Vector_3& v) : ::Kelto_SoA_Vector_3(v) {}
    Kelto_SoA_Vector_3 ApplyMatrix(const ::Kelto_AMatrix3x3& m) const
    {
        ::Kelto_AMatrix3x3 xT = m;
        xT.Transpose();
        return ::Kelto_SoA_Vector_3::ApplyMatrix(xT);
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_soa.inl"
} // namespace TransposedApply

TEST(KeltoUnitTestMathsSoa, RegisteredInOrderAndPassing)
{
    const std::vector<std::string> asWalk = Kelto_TestSuiteWalk([](const std::string& sName) {
        return sName.rfind("Kelto_SoA_Float: ", 0) == 0 || sName.rfind("Kelto_SoA_Vector_3: ", 0) == 0;
    });
    const std::vector<std::string> asExpected = {
        "Kelto_SoA_Vector_3: ApplyMatrix", "Kelto_SoA_Vector_3: DotProduct", "Kelto_SoA_Vector_3: Get",
        "Kelto_SoA_Float: Addition",       "Kelto_SoA_Float: Multiply",      "Kelto_SoA_Float: Constructors",
        "Kelto_SoA_Float: Inequality",     "Kelto_SoA_Float: Equality",
    };
    EXPECT_EQ(asWalk, asExpected);
    for (const std::string& sName : asWalk)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(sName.c_str());
        EXPECT_TRUE(xRun.Passed()) << sName << ":\n" << xRun.sOutput;
    }
}

// IEEE per lane: signed zeros equal, a NaN lane never equal; the layout is
// three 16-byte members; ApplyMatrix of (1, 1, 1) is (6, 15, 24) in every lane.
TEST(KeltoUnitTestMathsSoa, LaneConventions)
{
    const float fNaN = std::nanf("");
    EXPECT_TRUE(::Kelto_SoA_Float(0.0f, 1.0f, 2.0f, 3.0f) == ::Kelto_SoA_Float(-0.0f, 1.0f, 2.0f, 3.0f));
    const ::Kelto_SoA_Float xWithNaN(1.0f, 2.0f, fNaN, 4.0f);
    EXPECT_FALSE(xWithNaN == xWithNaN);
    EXPECT_TRUE(xWithNaN != xWithNaN);
    EXPECT_EQ(sizeof(::Kelto_SoA_Vector_3), 48u);
    EXPECT_EQ(alignof(::Kelto_SoA_Vector_3), 16u);

    const ::Kelto_AMatrix3x3 xMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const ::Kelto_SoA_Vector_3 xOnes(::Kelto_SoA_Float(1.0f), ::Kelto_SoA_Float(1.0f), ::Kelto_SoA_Float(1.0f));
    const ::Kelto_SoA_Vector_3 xOut = xOnes.ApplyMatrix(xMatrix);
    EXPECT_TRUE(xOut.GetXXXX() == ::Kelto_SoA_Float(6.0f));
    EXPECT_TRUE(xOut.GetYYYY() == ::Kelto_SoA_Float(15.0f));
    EXPECT_TRUE(xOut.GetZZZZ() == ::Kelto_SoA_Float(24.0f));
    // The input is left as it was.
    EXPECT_TRUE(xOnes.GetXXXX() == ::Kelto_SoA_Float(1.0f));
}

TEST(KeltoUnitTestMathsSoa, BrokenVariantsReportTheirFaults)
{
    Kelto_UnitTestRegistry xRegistry;
    NeighbourLaneDot::Kelto_UnitTest_SoA_Vector_3_DotProduct xNeighbourDot(xRegistry);
    FirstLaneEquality::Kelto_UnitTest_SoA_Float_Equality xFirstLane(xRegistry);
    TransposedApply::Kelto_UnitTest_SoA_Vector_3_ApplyMatrix xTransposed(xRegistry);
    const Kelto_TestReportCase axCases[] = {
        {&xNeighbourDot, "\"Kelto_SoA_Float(1.0f, 2.0f, 3.0f, 0.0f) == xVec_123_123_123_123 * xVec_100_010_001_000\""},
        {&xFirstLane, "\"!(xSoaFloat1034 == xSoaFloat1234)\""},
        {&xTransposed, "\"Kelto_SoA_Float(6.0f, 6.0f, 6.0f, 6.0f) == xVec.GetXXXX()\""},
    };
    Kelto_TestExpectReports(axCases);
}
