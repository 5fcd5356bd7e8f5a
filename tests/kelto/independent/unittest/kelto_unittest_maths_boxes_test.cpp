// The maths suite's axis-aligned box tests: registered in their order and
// passing, and broken variants of the box that their checks catch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"
#include "support/kelto_test_unittestsuite.h"

// IntersectsSphere measures the true distance from the centre to the box.
namespace TrueSphereDistance
{
class Kelto_Bounding_Box : public ::Kelto_Bounding_Box
{
public:
    Kelto_Bounding_Box() = default;
    Kelto_Bounding_Box(const ::Kelto_Bounding_Box& x) : ::Kelto_Bounding_Box(x) {}
    bool IntersectsSphere(const Kelto_Vector_3& c, float r) const { return GetDistanceSquaredToPoint(c) <= r * r; }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace TrueSphereDistance

// The distances are plain, not squared.
namespace PlainDistances
{
class Kelto_Bounding_Box : public ::Kelto_Bounding_Box
{
public:
    Kelto_Bounding_Box() = default;
    Kelto_Bounding_Box(const ::Kelto_Bounding_Box& x) : ::Kelto_Bounding_Box(x) {}
    float GetDistanceSquaredToPoint(const Kelto_Vector_3& p) const
    {
        return std::sqrt(::Kelto_Bounding_Box::GetDistanceSquaredToPoint(p));
    }
    float GetDistanceSquaredToBox(const ::Kelto_Bounding_Box& o) const
    {
        return std::sqrt(::Kelto_Bounding_Box::GetDistanceSquaredToBox(o));
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace PlainDistances

// Touching boxes are apart, and the displaced form ignores the displacement.
namespace StrictOverlap
{
class Kelto_Bounding_Box : public ::Kelto_Bounding_Box
{
public:
    Kelto_Bounding_Box() = default;
    Kelto_Bounding_Box(const ::Kelto_Bounding_Box& x) : ::Kelto_Bounding_Box(x) {}
    bool Intersects(const ::Kelto_Bounding_Box& o) const
    {
        return MaxX > o.MinX && o.MaxX > MinX && MaxY > o.MinY && o.MaxY > MinY && MaxZ > o.MinZ && o.MaxZ > MinZ;
    }
    bool Intersects(const ::Kelto_Bounding_Box& o, const Kelto_Vector_3&) const { return Intersects(o); }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace StrictOverlap

namespace
{
const char* const aszBoxTests[] = {
    "Bounding_Box: Assignment", "Bounding_Box: Operators", "Bounding_Box: Zero",
    "Bounding_Box: Grow", "Bounding_Box: Displace", "Bounding_Box: Volume",
    "Bounding_Box: Surface", "Bounding_Box: Centre", "Bounding_Box: Extent",
    "Bounding_Box: Radius", "Bounding_Box: IntersectSphere", "Bounding_Box: IntersectBox",
    "Bounding_Box: IntersectDisplacedBox", "Bounding_Box: Intersection", "Bounding_Box: Contains",
    "Bounding_Box: MinDistance", "Bounding_Box: FromOBB",
};
} // namespace

TEST(KeltoUnitTestMathsBoxes, RegisteredInOrderAfterTheComplexTestsAndPassing)
{
    const std::vector<std::string> asWalk = Kelto_TestSuiteWalk(
        [](const std::string& sName) { return sName.rfind("Bounding_Box: ", 0) == 0; });
    std::vector<std::string> asExpected(std::rbegin(aszBoxTests), std::rend(aszBoxTests));
    EXPECT_EQ(asWalk, asExpected);
    for (const char* szName : aszBoxTests)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
        EXPECT_TRUE(xRun.Passed()) << szName << ":\n" << xRun.sOutput;
    }
}

TEST(KeltoUnitTestMathsBoxes, ATrueSphereDistanceFailsTheThreeChecksTheCubeTestPasses)
{
    Kelto_UnitTestRegistry xRegistry;
    TrueSphereDistance::Kelto_UnitTest_Bounding_Box_IntersectSphere xTest(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
    EXPECT_EQ(xRun.iFailureCount, 3) << xRun.sOutput;
    for (const char* szCheck : {"\"xBox1.IntersectsSphere(xCenS,4.1f)\"", "\"xBox1.IntersectsSphere(xCenS,4.0f)\"",
                                "\"xBox1.IntersectsSphere(xCenS,5.5f)\""})
        EXPECT_TRUE(xRun.Reports((std::string("Failure in test Bounding_Box: IntersectSphere: ") + szCheck).c_str()))
            << xRun.sOutput;
}

TEST(KeltoUnitTestMathsBoxes, PlainDistancesAndStrictOverlapAreCaught)
{
    Kelto_UnitTestRegistry xRegistry;
    PlainDistances::Kelto_UnitTest_Bounding_Box_MinDistance xPlain(xRegistry);
    StrictOverlap::Kelto_UnitTest_Bounding_Box_IntersectBox xStrictBox(xRegistry);
    StrictOverlap::Kelto_UnitTest_Bounding_Box_IntersectDisplacedBox xStrictDisplaced(xRegistry);
    const Kelto_TestReportCase axCases[] = {
        {&xPlain, "expected 67"},
        {&xPlain, "expected 44"},
        {&xStrictBox, "\"xBox1.Intersects(xBox4)\""},
        {&xStrictDisplaced, "\"bTest\""},
        {&xStrictDisplaced, "\"xBox1.Intersects(xBox2, Kelto_Vector_3( 3.5f, 9.5f, 6.0f ) )\""},
    };
    Kelto_TestExpectReports(axCases);
}

TEST(KeltoUnitTestMathsBoxes, IntersectionOfBoxesApartIsInvertedOnTheirGapAxis)
{
    const Kelto_Bounding_Box xA(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    const Kelto_Bounding_Box xB(2.0f, 3.0f, 0.5f, 2.0f, -1.0f, 0.25f);
    const Kelto_Bounding_Box xOverlap = xA.GetIntersection(xB);
    EXPECT_EQ(xOverlap, Kelto_Bounding_Box(2.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.25f));
    EXPECT_FALSE(xA.Intersects(xB));
    EXPECT_EQ(xB.GetIntersection(xA), xOverlap);
}
