// The maths suite's axis-aligned box tests: registered in their order and
// passing, and broken variants of the box that their checks catch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_hermite_spline.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_sphericalharmonics.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"
#include "support/kelto_test_unittestsuite.h"

// IntersectsSphere measures the true distance from the centre to the box.
namespace TrueSphereDistance
{
// Taking the base's name makes the test code included below bind to this class: unqualified lookup
// finds the namespace's own Kelto_Bounding_Box before the global one. The tests it defines also
// land in this namespace, so they don't clash with the copies that the other variants include. The
// variants below work the same way.
class Kelto_Bounding_Box : public ::Kelto_Bounding_Box
{
public:
    using ::Kelto_Bounding_Box::Kelto_Bounding_Box;
    // An inheriting using-declaration brings in no default constructor, and declaring the
    // converting constructor below suppresses the implicit one, so it has to be asked for.
    Kelto_Bounding_Box() = default;
    // Base copy constructors are not inherited either. Without this one, a plain base box, such as
    // the result of a base operation, could not initialise the variant.
    Kelto_Bounding_Box(const ::Kelto_Bounding_Box& x) : ::Kelto_Bounding_Box(x) {}
    // Compares squares, which avoids a root and still counts a sphere that just touches. A sphere
    // of radius 4 whose centre lies 3 beyond a corner on each axis is rejected, since 27 > 16,
    // while a check of each axis on its own would accept it because 3 < 4.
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
    using ::Kelto_Bounding_Box::Kelto_Bounding_Box;
    Kelto_Bounding_Box() = default;
    Kelto_Bounding_Box(const ::Kelto_Bounding_Box& x) : ::Kelto_Bounding_Box(x) {}
    float GetDistanceSquaredToPoint(const Kelto_Vector_3& p) const
    {
        // The qualified call is essential: an unqualified one would find this same method and
        // recurse without end. Distances of 0 and 1 are their own roots, so only checks that
        // expect other values can notice the variant.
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
    using ::Kelto_Bounding_Box::Kelto_Bounding_Box;
    Kelto_Bounding_Box() = default;
    Kelto_Bounding_Box(const ::Kelto_Bounding_Box& x) : ::Kelto_Bounding_Box(x) {}
    // Declaring any Intersects here hides the base's overloads of that name, which is why the
    // displaced form is declared again as well. With strict comparisons, a box ending at x = 1 and
    // one starting at x = 1 fail the first or second term and count as apart.
    bool Intersects(const ::Kelto_Bounding_Box& o) const
    {
        return MaxX > o.MinX && o.MaxX > MinX && MaxY > o.MinY && o.MaxY > MinY && MaxZ > o.MinZ && o.MaxZ > MinZ;
    }
    // Forwards to the strict form and drops the displacement, so a check whose answer depends on
    // moving the box gets the answer for the unmoved one.
    bool Intersects(const ::Kelto_Bounding_Box& o, const Kelto_Vector_3&) const { return Intersects(o); }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace StrictOverlap

// The 2-D box's constructor read as (MinX, MinY, MaxX, MaxY).
namespace MinimaFirstConstructor
{
class Kelto_Bounding_Box_2D : public ::Kelto_Bounding_Box_2D
{
public:
    // Takes four floats like the base constructor, so calls compile unchanged and only the meaning
    // of the middle two shifts. (2, 3, 5, 6) becomes MinX 2, MaxX 5, MinY 3, MaxY 6 instead of
    // MinX 2, MaxX 3, MinY 5, MaxY 6.
    Kelto_Bounding_Box_2D(float fMinX, float fMinY, float fMaxX, float fMaxY)
        : ::Kelto_Bounding_Box_2D(fMinX, fMaxX, fMinY, fMaxY)
    {
    }
    Kelto_Bounding_Box_2D(const ::Kelto_Bounding_Box_2D& x) : ::Kelto_Bounding_Box_2D(x) {}
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace MinimaFirstConstructor

// Luminance weights of one third each, written as whole-number thirds (0).
// Float thirds sum to 1 like the real weights and cannot be told apart on grey.
namespace EqualLuminanceWeights
{
class Kelto_SphericalHarmonics_2 : public ::Kelto_SphericalHarmonics_2
{
public:
    // Blends each coefficient between its old value and the tinted luminance: c * (1 - strength) +
    // luminance * strength * tint. Luminance is worked out separately for each of the four
    // coefficients.
    void Colourise(float fRed, float fGreen, float fBlue, float fStrength)
    {
        for (int j = 0; j < 4; ++j)
        {
            // The twelve coefficients are stored channel after channel: red in 0 to 3, green in 4
            // to 7, blue in 8 to 11. These are references, so the luminance has to be computed
            // before the first assignment overwrites r.
            float& r = (*this)[j];
            float& g = (*this)[4 + j];
            float& b = (*this)[8 + j];
            const int iThird = 1 / 3;
            // With the weight at 0 this is 0 for finite coefficients, so the tint has no effect
            // and each channel merely fades to c * (1 - strength). At strength 1 the whole set
            // ends up at zero.
            const float fLuminance = (r * iThird + g * iThird + b * iThird) * fStrength;
            r = r * (1.0f - fStrength) + fLuminance * fRed;
            g = g * (1.0f - fStrength) + fLuminance * fGreen;
            b = b * (1.0f - fStrength) + fLuminance * fBlue;
        }
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace EqualLuminanceWeights

// The linear terms turned as a column vector (the matrix times them).
namespace ColumnRotation
{
class Kelto_SphericalHarmonics_2 : public ::Kelto_SphericalHarmonics_2
{
public:
    void RotateToModelSpace(const Kelto_Matrix_3x3& m)
    {
        // Passes the elements with row and column exchanged. The transpose of a rotation is its
        // inverse, so the base turns the linear terms the opposite way. A symmetric matrix, such
        // as the identity or a half turn, would hide the difference.
        Kelto_Matrix_3x3 xT(m.e11, m.e21, m.e31, m.e12, m.e22, m.e32, m.e13, m.e23, m.e33);
        ::Kelto_SphericalHarmonics_2::RotateToModelSpace(xT);
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace ColumnRotation

// The separating-axis test counts boxes that only touch as apart.
namespace TouchingIsApart
{
class Kelto_OBB : public ::Kelto_OBB
{
public:
    using ::Kelto_OBB::Kelto_OBB;
    Kelto_OBB(const ::Kelto_OBB& x) : ::Kelto_OBB(x) {}
    // Projects both boxes onto the three face axes of each, six in all, and reports them apart as
    // soon as one axis separates them.
    bool Intersects(const ::Kelto_OBB& xOther) const
    {
        // The cast on this in the inner loop gives both list entries one pointer type; with two
        // different types the braced list could not be deduced.
        for (int i = 0; i < 3; ++i)
            for (const ::Kelto_OBB* pxBox : {static_cast<const ::Kelto_OBB*>(this), &xOther})
            {
                const Kelto_AVector3& xAxis = pxBox->GetOrientation().m_axColumns[i];
                float fMin, fMax, fOtherMin, fOtherMax;
                GetExtentsAlongAxis(xAxis, fMin, fMax);
                xOther.GetExtentsAlongAxis(xAxis, fOtherMin, fOtherMax);
                // Using >= makes shared end points a gap: intervals [0, 2] and [2, 5] give 2 >= 2
                // and end the search. With > the same pair would still overlap on this axis.
                if (fOtherMin >= fMax || fMin >= fOtherMax)
                    return false;
            }
        return true;
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_boxes.inl"
} // namespace TouchingIsApart

namespace
{
// Listed in registration order, which the first test below checks exactly. A box test that is
// added, renamed or moved in the suite needs the same change here.
const char* const aszBoxTests[] = {
    "Bounding_Box: Assignment", "Bounding_Box: Operators", "Bounding_Box: Zero",
    "Bounding_Box: Grow", "Bounding_Box: Displace", "Bounding_Box: Volume",
    "Bounding_Box: Surface", "Bounding_Box: Centre", "Bounding_Box: Extent",
    "Bounding_Box: Radius", "Bounding_Box: IntersectSphere", "Bounding_Box: IntersectBox",
    "Bounding_Box: IntersectDisplacedBox", "Bounding_Box: Intersection", "Bounding_Box: Contains",
    "Bounding_Box: MinDistance", "Bounding_Box: FromOBB", "Bounding_Rectangle: Shrink",
    "Bounding_Rectangle: Grow", "Bounding_Rectangle: Operators", "Hermite_Spline: Get",
    "SphericalHarmonics_3: Zero", "SphericalHarmonics_3: Equality", "SphericalHarmonics_3: AddSampleForDirection",
    "SphericalHarmonics_3: ZerothOrder", "SphericalHarmonics_3: EvaluateInDirection", "SphericalHarmonics_3: Integrate",
    "SphericalHarmonics_3: Scale", "SphericalHarmonics_3: PlusEquals", "SphericalHarmonics_3: TimesEquals",
    "SphericalHarmonics_2: Set", "SphericalHarmonics_2: ScaledAdd", "SphericalHarmonics_2: Scale",
    "SphericalHarmonics_2: Zero", "SphericalHarmonics_2: PlusEquals", "SphericalHarmonics_2: AddSampleForDirection",
    "SphericalHarmonics_2: RotateToModelSpace", "SphericalHarmonics_2: GetBrighestDirection",
    "SphericalHarmonics_2: Colourise", "OBB: Constructors", "OBB: BasicAccessors",
    "OBB: GetCentreAndHalfExtentAlongAxis", "OBB: GetExtentsAlongAxis", "OBB: GetPrimaryAxis", "OBB: Intersects",
};
} // namespace

TEST(KeltoUnitTestMathsBoxes, RegisteredInOrderAfterTheComplexTestsAndPassing)
{
    const std::vector<std::string> asWalk = Kelto_TestSuiteWalk(
        [](const std::string& sName)
        {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // SphericalHarmonics_ prefix leaves out the digit in order to take in both the _2 and
            // the _3 tests.
            return sName.rfind("Bounding_Box: ", 0) == 0 || sName.rfind("Bounding_Rectangle: ", 0) == 0 ||
                   sName.rfind("Hermite_Spline: ", 0) == 0 || sName.rfind("SphericalHarmonics_", 0) == 0 ||
                   sName.rfind("OBB: ", 0) == 0;
        });
    // The walk is expected to give the latest registered test first, hence the reversed copy.
    // Comparing whole vectors also catches a missing, extra or duplicated name.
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
    // A registry of its own is handed to the variant tests. It is declared before them because
    // locals are destroyed in reverse order, so it outlives the tests that refer to it.
    Kelto_UnitTestRegistry xRegistry;
    TrueSphereDistance::Kelto_UnitTest_Bounding_Box_IntersectSphere xTest(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
    // The exact count matters as much as the three texts below: it shows that the other checks in
    // the built-in test hold for the true distance too.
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
    // Each entry pairs a variant's test with text its output must contain. A test is listed once
    // for each check it should trip, and "expected 67" stops before the actual value, so the root
    // that was reported is not pinned down.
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
    // Each axis takes the larger minimum and the smaller maximum. On x that is max(0, 2) = 2 and
    // min(1, 3) = 1, so the minimum exceeds the maximum; y gives 0.5 to 1 and z gives 0 to 0.25.
    // The result is not turned into an empty box, so callers have to test for the inversion or
    // call Intersects.
    EXPECT_EQ(xOverlap, Kelto_Bounding_Box(2.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.25f));
    EXPECT_FALSE(xA.Intersects(xB));
    // Swapping the operands must give the same box, inverted axis included.
    EXPECT_EQ(xB.GetIntersection(xA), xOverlap);
}

TEST(KeltoUnitTestMathsBoxes, TwoDimensionalBoxTakesAndStoresMinXMaxXMinYMaxY)
{
    // The stored form, member by member.
    const Kelto_Bounding_Box_2D xBox(2.0f, 3.0f, 5.0f, 6.0f);
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xOut << xBox;
    // Fatal on purpose: the copy below reads 16 bytes, which holds meaning only if exactly four
    // floats were written.
    ASSERT_EQ(xOut.GetPosition(), 16u);
    float afStored[4];
    std::memcpy(afStored, xOut.GetBuffer(), sizeof(afStored));
    EXPECT_EQ(afStored[0], 2.0f);
    EXPECT_EQ(afStored[1], 3.0f);
    EXPECT_EQ(afStored[2], 5.0f);
    EXPECT_EQ(afStored[3], 6.0f);
    // All four values differ, so any two members exchanged, in the stored form or in the
    // constructor, would show up.
    EXPECT_EQ(xBox.MinX, 2.0f);
    EXPECT_EQ(xBox.MaxX, 3.0f);
    EXPECT_EQ(xBox.MinY, 5.0f);
    EXPECT_EQ(xBox.MaxY, 6.0f);

    // Growing by 2 then 3 is growing by 5; shrinking a 6 by 6 box by 3 leaves a point.
    Kelto_Bounding_Box_2D xGrown(xBox);
    // The chained call works on xGrown itself only because Grow returns a reference; a returned
    // copy would leave it grown by 2. The total of 5 moves 2 to -3, 3 to 8, 5 to 0 and 6 to 11.
    xGrown.Grow(2.0f).Grow(3.0f);
    EXPECT_EQ(xGrown, Kelto_Bounding_Box_2D(-3.0f, 8.0f, 0.0f, 11.0f));
    Kelto_Bounding_Box_2D xShrunk(3.0f, 9.0f, 9.0f, 15.0f);
    xShrunk.Shrink(3.0f);
    EXPECT_EQ(xShrunk, Kelto_Bounding_Box_2D(6.0f, 6.0f, 12.0f, 12.0f));

    // The other order makes the built-in Grow and Operators tests report.
    Kelto_UnitTestRegistry xRegistry;
    MinimaFirstConstructor::Kelto_UnitTest_Bounding_Rectangle_Grow xGrow(xRegistry);
    MinimaFirstConstructor::Kelto_UnitTest_Bounding_Rectangle_Operators xOperators(xRegistry);
    // The quoted texts are the conditions as the built-in tests write them, so rewording a
    // condition there means changing it here.
    const Kelto_TestReportCase axCases[] = {
        {&xGrow, "\"xBox1.MinX == 0.0f && xBox1.MaxX == 5.0f && xBox1.MinY == 3.0f && xBox1.MaxY == 8.0f\""},
        {&xOperators, "\"xBox1.MinX == 20.0f && xBox1.MaxX == 30.0f && xBox1.MinY == 50.0f && xBox1.MaxY == 60.0f\""},
    };
    Kelto_TestExpectReports(axCases);
}

TEST(KeltoUnitTestMathsBoxes, ShrinkingPastTheSizeNeverCrossesMinimumAndMaximum)
{
    // Where an axis is too short, both ends stop at the smaller of old minimum + amount and old
    // maximum. In the first case x would run from 1.5 to 0.5, so both become 1.5; in the second, y
    // would start at 12.5, beyond 10.5, so both become 10.5.
    const struct
    {
        Kelto_Bounding_Box_2D xBox;
        float fAmount;
        Kelto_Bounding_Box_2D xExpected;
    } axCases[] = {
        // Width 2, height 6: x meets at old minimum + amount, y is shrunk normally.
        {Kelto_Bounding_Box_2D(0.0f, 2.0f, 0.0f, 6.0f), 1.5f, Kelto_Bounding_Box_2D(1.5f, 1.5f, 1.5f, 4.5f)},
        // x meets at old minimum + amount; on y that would pass the old maximum, where both stop.
        {Kelto_Bounding_Box_2D(-2.0f, 2.0f, 10.0f, 10.5f), 2.5f, Kelto_Bounding_Box_2D(0.5f, 0.5f, 10.5f, 10.5f)},
    };
    for (const auto& xCase : axCases)
    {
        Kelto_Bounding_Box_2D xBox(xCase.xBox);
        xBox.Shrink(xCase.fAmount);
        EXPECT_EQ(xBox, xCase.xExpected) << xBox.MinX << " " << xBox.MaxX << " " << xBox.MinY << " " << xBox.MaxY;
        EXPECT_LE(xBox.MinX, xBox.MaxX);
        EXPECT_LE(xBox.MinY, xBox.MaxY);
    }
    // Scaling by value leaves the operand.
    const Kelto_Bounding_Box_2D xBox(1.0f, 2.0f, 3.0f, 4.0f);
    // A negative factor multiplies the members without putting them back in order, so here MinX is
    // -1 and MaxX is -2.
    EXPECT_EQ(xBox * -1.0f, Kelto_Bounding_Box_2D(-1.0f, -2.0f, -3.0f, -4.0f));
    EXPECT_EQ(xBox, Kelto_Bounding_Box_2D(1.0f, 2.0f, 3.0f, 4.0f));
}

TEST(KeltoUnitTestMathsBoxes, HermiteSegmentMatchesItsEndsAndAFiniteDifference)
{
    Kelto_Hermite_Spline xSpline;
    // The arguments are start position, end position, start velocity and end velocity, as the end
    // checks below bear out for all but the start velocity.
    xSpline.Set(Kelto_Vector_3(1.0f, -2.0f, 0.5f), Kelto_Vector_3(4.0f, 3.0f, -1.0f), Kelto_Vector_3(2.0f, 0.0f, -3.0f),
                Kelto_Vector_3(-1.0f, 5.0f, 1.0f));
    Kelto_Vector_3 xOut;
    xSpline.GetPosition(0.0f, xOut);
    EXPECT_EQ(xOut, Kelto_Vector_3(1.0f, -2.0f, 0.5f));
    xSpline.GetPosition(1.0f, xOut);
    EXPECT_EQ(xOut, Kelto_Vector_3(4.0f, 3.0f, -1.0f));
    xSpline.GetVelocity(1.0f, xOut);
    EXPECT_EQ(xOut, Kelto_Vector_3(-1.0f, 5.0f, 1.0f));
    for (float fTime : {0.25f, 0.6f})
    {
        Kelto_Vector_3 xBefore, xAfter, xVelocity;
        xSpline.GetPosition(fTime - 0.001f, xBefore);
        xSpline.GetPosition(fTime + 0.001f, xAfter);
        xSpline.GetVelocity(fTime, xVelocity);
        // A central difference: the two samples lie 0.002 apart, and dividing by that is
        // multiplying by 500. Float rounding in the positions is magnified by the same factor,
        // which is why the margin is as wide as 1e-2.
        const Kelto_Vector_3 xDifference = (xAfter - xBefore) * 500.0f;
        EXPECT_NEAR(xDifference.x, xVelocity.x, 1e-2f) << fTime;
        EXPECT_NEAR(xDifference.y, xVelocity.y, 1e-2f) << fTime;
        EXPECT_NEAR(xDifference.z, xVelocity.z, 1e-2f) << fTime;
    }
}

TEST(KeltoUnitTestMathsBoxes, HarmonicSetsStartAtZeroAndTheirConventionsHold)
{
    // A new set equals a zeroed one, whatever the memory held before.
    alignas(Kelto_SphericalHarmonics_3) unsigned char acStorage3[sizeof(Kelto_SphericalHarmonics_3)];
    alignas(Kelto_SphericalHarmonics_2) unsigned char acStorage2[sizeof(Kelto_SphericalHarmonics_2)];
    // Filled with 0xFF, each float reads as a NaN, so a coefficient that the constructor left
    // alone could not compare equal to zero.
    std::memset(acStorage3, 0xFF, sizeof(acStorage3));
    std::memset(acStorage2, 0xFF, sizeof(acStorage2));
    // Written without parentheses, so the object is default-initialised and the language zeroes
    // nothing by itself. Any zeros must come from the constructor.
    const Kelto_SphericalHarmonics_3* pxNew3 = new (acStorage3) Kelto_SphericalHarmonics_3;
    const Kelto_SphericalHarmonics_2* pxNew2 = new (acStorage2) Kelto_SphericalHarmonics_2;
    Kelto_SphericalHarmonics_3 xZero3;
    // A nonzero coefficient is planted first, so that Zero has something to clear and the
    // comparison doesn't rest on the constructor alone.
    xZero3[4] = 7.0f;
    xZero3.Zero();
    Kelto_SphericalHarmonics_2 xZero2;
    xZero2[11] = 7.0f;
    xZero2.Zero();
    EXPECT_TRUE(*pxNew3 == xZero3);
    EXPECT_TRUE(pxNew3->IsZero());
    EXPECT_TRUE(*pxNew2 == xZero2);

    // The product leaves band 2 as it was; the integral has no band weights.
    Kelto_SphericalHarmonics_3 xA, xB;
    for (int i = 0; i < 9; ++i)
    {
        // xA holds 1 to 9 and xB holds 10 down to 2, small whole numbers whose products and sums
        // are exact in float, so the checks below can ask for equality.
        xA[i] = static_cast<float>(i + 1);
        xB[i] = static_cast<float>(10 - i);
    }
    // A plain sum of the nine products, which comes to 210.
    EXPECT_EQ(xA.Integrate(xB), 1 * 10 + 2 * 9 + 3 * 8 + 4 * 7 + 5 * 6 + 6 * 5 + 7 * 4 + 8 * 3 + 9 * 2.0f);
    Kelto_SphericalHarmonics_3 xProduct(xA);
    xProduct *= xB;
    // Entry 0 is the product of the two constant terms, 1 * 10. Entries 1 to 3 cross each set's
    // linear term with the other's constant, so entry 1 is 10 * 2 + 1 * 9 = 29. Entries 4 to 8
    // keep xA's values, 5 to 9.
    const float afExpected[9] = {10.0f, 10 * 2 + 1 * 9.0f, 10 * 3 + 1 * 8.0f, 10 * 4 + 1 * 7.0f, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(xProduct[i], afExpected[i]) << i;

    // Colourise limits the strength: above 1 is 1, below 0 leaves the set.
    Kelto_SphericalHarmonics_2 xGrey;
    xGrey.AddSampleForDirection(0.5f, 0.5f, 0.5f, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    Kelto_SphericalHarmonics_2 xFull(xGrey), xNone(xGrey);
    xFull.Colourise(0.0f, 1.0f, 0.0f, 3.0f);
    xNone.Colourise(0.0f, 1.0f, 0.0f, -2.0f);
    // At the limited strength of 1 nothing of the old red remains and the tint has no red, so the
    // zero is exact. Blending with 3 would leave 0.5 * (1 - 3) = -1 instead. Green receives the
    // grey's full luminance, with a small margin for rounding in the weights.
    EXPECT_EQ(xFull[0], 0.0f);
    EXPECT_NEAR(xFull[4], 0.5f, 1e-6f);
    EXPECT_TRUE(xNone == xGrey);
}

TEST(KeltoUnitTestMathsBoxes, HarmonicTestsCatchEqualLuminanceWeightsAndAColumnRotation)
{
    Kelto_UnitTestRegistry xRegistry;
    EqualLuminanceWeights::Kelto_UnitTest_SphericalHarmonics_2_Colourise xColourise(xRegistry);
    ColumnRotation::Kelto_UnitTest_SphericalHarmonics_2_RotateToModelSpace xRotate(xRegistry);
    // The texts end after the expected number, so they require these particular checks to fail
    // without fixing what the variants compute.
    const Kelto_TestReportCase axCases[] = {
        {&xColourise, "Failure in test SphericalHarmonics_2: Colourise: \"expected 0.200000"},
        {&xColourise, "Failure in test SphericalHarmonics_2: Colourise: \"expected 0.120000"},
        {&xRotate, "Failure in test SphericalHarmonics_2: RotateToModelSpace: \"expected -0.300000"},
    };
    Kelto_TestExpectReports(axCases);
}

TEST(KeltoUnitTestMathsBoxes, OrientedBoxTouchingIntersectsAndPrimaryAxisTiesGoToTheLaterAxis)
{
    Kelto_UnitTestRegistry xRegistry;
    TouchingIsApart::Kelto_UnitTest_OBB_Intersects xIntersects(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xIntersects);
    EXPECT_TRUE(xRun.Reports("Failure in test OBB: Intersects: \"xObb.Intersects( xSecondObb )\"")) << xRun.sOutput;
    // Exactly one failure means that touching is the sole case in the built-in test where the
    // variant disagrees.
    EXPECT_EQ(xRun.iFailureCount, 1);

    // The returned axis is the box's longest one scaled by its half extent, and the secondary
    // value is the next largest half extent, which equals the largest on a tie. For (2, 2, 1), y
    // wins over x and both lengths are 2; for (5, 1, 4), x wins outright and the secondary is 4.
    const struct
    {
        Kelto_AVector3 xHalfExtents;
        Kelto_AVector3 xAxis;
        float fSecondary;
    } axCases[] = {
        {Kelto_AVector3(2.0f, 2.0f, 1.0f), Kelto_AVector3(0.0f, 2.0f, 0.0f), 2.0f},
        {Kelto_AVector3(3.0f, 1.0f, 3.0f), Kelto_AVector3(0.0f, 0.0f, 3.0f), 3.0f},
        {Kelto_AVector3(1.0f, 1.0f, 1.0f), Kelto_AVector3(0.0f, 0.0f, 1.0f), 1.0f},
        {Kelto_AVector3(5.0f, 1.0f, 4.0f), Kelto_AVector3(5.0f, 0.0f, 0.0f), 4.0f},
    };
    for (const auto& xCase : axCases)
    {
        // The centre is away from the origin so that a result with the position mixed in would not
        // match.
        const Kelto_OBB xObb(xCase.xHalfExtents, Kelto_AVector3(7.0f, 8.0f, 9.0f), Kelto_Maths::IdentityAMatrix3x3);
        Kelto_AVector3 xAxis;
        // No half extent in the table is negative, so a value that GetPrimaryAxis left unwritten
        // would fail the comparison.
        float fSecondary = -1.0f;
        xObb.GetPrimaryAxis(xAxis, fSecondary);
        EXPECT_TRUE(xAxis == xCase.xAxis) << xAxis.x << " " << xAxis.y << " " << xAxis.z;
        EXPECT_EQ(fSecondary, xCase.fSecondary);
    }
    // Turned: the quarter turn carries local x (5) onto world -y.
    const Kelto_OBB xTurned(Kelto_AVector3(5.0f, 1.0f, 4.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                            Kelto_AMatrix3x3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    Kelto_AVector3 xAxis;
    float fSecondary;
    xTurned.GetPrimaryAxis(xAxis, fSecondary);
    // The matrix's first column is (0, -1, 0), and 5 times that gives the expected axis. Reading
    // its first row (0, 1, 0) instead would give +5 on y, so the sign tells the two conventions
    // apart.
    EXPECT_TRUE(xAxis == Kelto_AVector3(0.0f, -5.0f, 0.0f)) << xAxis.x << " " << xAxis.y << " " << xAxis.z;
}
