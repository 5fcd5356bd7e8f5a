// The maths suite's vector, matrix, Euler-angle, quaternion and ray tests:
// the random ones pass for any generator state, the conventions they pin hold
// at their edges, and broken variants of the library make them report.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_complex.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

// FromDirection builds a left-handed basis: the right axis points the other way.
namespace LeftHandedFromDirection
{
// The suite's .inl is included inside this namespace, so its unqualified matrix name finds this
// class before the global one. What is not redeclared here is inherited, which keeps the fault
// confined to one method.
class Kelto_Matrix_3x3 : public ::Kelto_Matrix_3x3
{
public:
    using ::Kelto_Matrix_3x3::Kelto_Matrix_3x3;
    Kelto_Matrix_3x3() = default;
    // Inherited constructors leave out the base's copy constructor, so this conversion is declared
    // by hand. It is implicit, so a global matrix can initialise or be assigned to one of this
    // class.
    constexpr Kelto_Matrix_3x3(const ::Kelto_Matrix_3x3& xOther) : ::Kelto_Matrix_3x3(xOther) {}
    // Static, so it hides the base's method rather than overriding it: the call must name this
    // class to get the broken version. Taking the base type by reference lets it fill either kind
    // of matrix.
    static void FromDirection(::Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xDirection)
    {
        ::Kelto_Matrix_3x3::FromDirection(xOut, xDirection);
        // Flipping a single axis leaves the three axes perpendicular and of unit length but turns
        // the determinant from 1 to -1. For direction (0, 1, 0) the right axis becomes (1, 0, 0)
        // instead of (-1, 0, 0).
        xOut.e11 = -xOut.e11;
        xOut.e21 = -xOut.e21;
        xOut.e31 = -xOut.e31;
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace LeftHandedFromDirection

// A ray leaving the box from inside reports the normal of its exit face
// pointing out of the box instead of back in.
namespace ExitNormalOutwards
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
// A name declared directly in a namespace hides the same name reached through a using-directive. A
// qualified call in the .inl therefore lands here, while other names of the maths namespace still
// resolve to the global ones.
inline bool RayIntersectsBoundingBox_AllowInside(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                                 const Kelto_Bounding_Box& xBox, float* pfDistance,
                                                 Kelto_Vector_3* pxHit, bool* pbStartedInside,
                                                 Kelto_Vector_3* pxNormal)
{
    // The leading :: is essential: without it the name would mean the enclosing nested namespace,
    // and the function would call itself without end.
    const bool bHit = ::Kelto_Maths::RayIntersectsBoundingBox_AllowInside(xOrigin, xDirection, xBox, pfDistance, pxHit,
                                                                          pbStartedInside, pxNormal);
    // Rays that enter from outside keep their normal. From the centre of a cube along (1, 0, 0)
    // the library gives (-1, 0, 0) and this gives (1, 0, 0). On a hit pbStartedInside must point
    // to a bool, and pxNormal to a vector if the ray began inside.
    if (bHit && *pbStartedInside)
        *pxNormal = -*pxNormal;
    return bHit;
}
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace ExitNormalOutwards

namespace
{
// The product applied as "this first, then the other": b·a where a·b is meant.
Kelto_Quat ProductInTheOtherOrder(const Kelto_Quat& a, const Kelto_Quat& b) { return b * a; }

// Leaves the global generator as it found it.
struct RandomStateGuard
{
    int iLow = 0;
    int iHigh = 0;
    RandomStateGuard() { Kelto_Random::GetState(iLow, iHigh); }
    // Runs on every way out of the scope, including the early return of a failed ASSERT. The guard
    // has to be declared before the first SetSeed, or it would save the seeded state instead of
    // the caller's.
    ~RandomStateGuard() { Kelto_Random::SetState(iLow, iHigh); }
};
} // namespace

TEST(KeltoUnitTestMathsGeometry, RandomTestsPassForEveryGeneratorState)
{
    const RandomStateGuard xGuard;
    for (u32 uSeed = 1; uSeed <= 200; ++uSeed)
    {
        for (const char* szName : {"Segment: RayIntersects", "Kelto_Vector_2: RandomVec2", "Kelto_Vector_3: RandomVec3",
                                   "Kelto_Matrix_3x3: Transpose", "Kelto_Euler_3: MultiRotate"})
        {
            // Seeding again before each test makes its result depend on the seed and not on how
            // many numbers the test before it drew, so a reported name and seed are enough to
            // repeat a failure.
            Kelto_Random::SetSeed(uSeed);
            const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
            EXPECT_TRUE(xRun.Passed()) << szName << " with seed " << uSeed << ":\n" << xRun.sOutput;
        }
    }
}

TEST(KeltoUnitTestMathsGeometry, ApproximatelyEqualsIsStrictAtItsTolerance)
{
    // Vectors: the tolerance bounds the squared distance, strictly.
    const struct
    {
        Kelto_Vector_3 xOther;
        // Compared with the squared distance from zero: 0.0009 squared is 8.1e-7, below 1e-6,
        // while 0.0011 squared is 1.21e-6, above it. 0.5 squared is exactly 0.25 and fails at
        // 0.25, and for the same reason a zero distance fails at zero tolerance.
        float fTolerance;
        // The not-a-number row expects false even at a wide tolerance, since an ordered comparison
        // with a NaN is false. A test written as "not greater than" would let it through.
        bool bEqual;
    } axVectorCases[] = {
        {Kelto_Vector_3(0.0009f, 0.0f, 0.0f), 1.0e-6f, true},
        {Kelto_Vector_3(0.0011f, 0.0f, 0.0f), 1.0e-6f, false},
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0e-6f, true},
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f, false},
        {Kelto_Vector_3(0.0f, 0.5f, 0.0f), 0.25f, false},
        {Kelto_Vector_3(0.0f, 0.0f, 0.49f), 0.25f, true},
        {Kelto_Vector_3(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f), 1.0f, false},
    };
    for (const auto& xCase : axVectorCases)
        EXPECT_EQ(xCase.bEqual, Kelto_Maths::ZeroVector3.ApproximatelyEquals(xCase.xOther, xCase.fTolerance))
            << xCase.xOther.x << "," << xCase.xOther.y << "," << xCase.xOther.z << " at " << xCase.fTolerance;

    // Matrices: each element on its own, strictly, whichever element differs.
    const struct
    {
        // The magnitudes are powers of two (the first is 2^-20), so adding them to a diagonal 1 is
        // exact and the diagonal elements differ by as much as the zero ones.
        float fDifference;
        // Not squared here, unlike the vectors' tolerance. The -0.5 row needs the absolute
        // difference: a signed -0.5 would count as below 0.5.
        float fTolerance;
        bool bEqual;
    } axMatrixCases[] = {
        {9.5367432e-7f, 1.0e-6f, true}, {0.5f, 0.5f, false}, {0.25f, 0.5f, true}, {-0.5f, 0.5f, false}};
    for (const auto& xCase : axMatrixCases)
    {
        for (int iElement = 0; iElement < 9; ++iElement)
        {
            Kelto_Matrix_3x3 xOther(Kelto_Maths::IdentityMatrix3x3);
            // Counts through the matrix three at a time, so element 5 is [1][2]. The copy is made
            // afresh for each element, which keeps the other eight equal to the identity's.
            xOther[iElement / 3][iElement % 3] += xCase.fDifference;
            EXPECT_EQ(xCase.bEqual, Kelto_Maths::IdentityMatrix3x3.ApproximatelyEquals(xOther, xCase.fTolerance))
                << "element " << iElement << " off by " << xCase.fDifference << " at " << xCase.fTolerance;
        }
    }

    // Quaternions: q and -q are one rotation; |dot| may reach 1 - tolerance.
    const Kelto_Quat xSixtyDegrees(0.0f, 0.0f, std::sqrt(0.75f), 0.5f);
    const struct
    {
        Kelto_Quat xOther;
        // The dot product with the identity is the other quaternion's w, here 0.5 or -0.5.
        // Tolerance 0.5 asks for |dot| of at least 0.5, which is just met; 0.49 asks for 0.51,
        // which is not.
        float fTolerance;
        bool bEqual;
    } axQuatCases[] = {
        {-Kelto_Maths::IdentityQuat, 1.0e-6f, true}, {xSixtyDegrees, 0.5f, true}, {-xSixtyDegrees, 0.5f, true},
        {xSixtyDegrees, 0.49f, false},              {-xSixtyDegrees, 0.49f, false},
    };
    for (const auto& xCase : axQuatCases)
        EXPECT_EQ(xCase.bEqual, Kelto_Maths::IdentityQuat.ApproximatelyEquals(xCase.xOther, xCase.fTolerance))
            << xCase.xOther.z << "," << xCase.xOther.w << " at " << xCase.fTolerance;
    Kelto_Quat xQuat(1.0f, 2.0f, 3.0f, 0.5f);
    xQuat.Normalise();
    EXPECT_TRUE(xQuat.ApproximatelyEquals(-xQuat));
}

TEST(KeltoUnitTestMathsGeometry, ExactResultsTheTestsCompareBitForBit)
{
    Kelto_Matrix_3x3 xMatrix;
    Kelto_Matrix_3x3::FromDirection(xMatrix, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // The three axes form a right-handed set: [0] cross [1] gives [2], and [2] is the direction
    // passed in.
    EXPECT_EQ(Kelto_Vector_3(-1.0f, 0.0f, 0.0f), xMatrix[0]);
    EXPECT_EQ(Kelto_Vector_3(0.0f, 0.0f, 1.0f), xMatrix[1]);
    EXPECT_EQ(Kelto_Vector_3(0.0f, 1.0f, 0.0f), xMatrix[2]);

    Kelto_Vector_3 xVector(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(2.0f, xVector.Normalise());
    EXPECT_EQ(Kelto_Vector_3(1.0f, 0.0f, 0.0f), xVector);
    xVector = Kelto_Maths::ZeroVector3;
    // Normalise returns the length from before the call. A zero vector must give 0 and stay zero,
    // where a plain division by its length would fill it with NaNs.
    EXPECT_EQ(0.0f, xVector.Normalise());
    EXPECT_EQ(Kelto_Maths::ZeroVector3, xVector);
    Kelto_Vector_2 xVector2(0.0f, 0.0f);
    EXPECT_EQ(0.0f, xVector2.Normalise());
    EXPECT_EQ(Kelto_Vector_2(0.0f, 0.0f), xVector2);

    Kelto_Vector_2 xHalved(3.0f, 4.0f);
    xHalved /= 2.0f;
    EXPECT_EQ(Kelto_Vector_2(1.5f, 2.0f), xHalved);

    // Negation flips every sign bit, w and zeros included.
    const Kelto_Quat xNegated = -Kelto_Quat(0.0f, -2.0f, 3.0f, -4.0f);
    // Needed beside the equality check because 0.0f == -0.0f: a negation written as 0 - x would
    // leave +0 here and still compare equal.
    EXPECT_TRUE(std::signbit(xNegated.x));
    EXPECT_EQ(Kelto_Quat(-0.0f, 2.0f, -3.0f, 4.0f), xNegated);
}

TEST(KeltoUnitTestMathsGeometry, RotationBetweenOppositeDirectionsIsAHalfTurn)
{
    const Kelto_Vector_3 axDirections[] = {Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                           Kelto_Vector_3(0.0f, -1.0f, 0.0f)};
    for (const Kelto_Vector_3& xFrom : axDirections)
    {
        Kelto_Quat xQuat;
        // Opposite directions have a zero cross product, which names no axis, so this case cannot
        // come from the general formula.
        xQuat.RotationFromAToB(xFrom, -xFrom);
        Kelto_Vector_3 xAxis;
        // The axis itself is not compared, as any perpendicular one serves. The angle alone would
        // not do either: a half turn about xFrom would leave it in place, which the next check
        // rules out.
        EXPECT_NEAR(Kelto_Maths::Pi, xQuat.ToRotation(xAxis), 2.0e-5f) << xFrom.x << "," << xFrom.y << "," << xFrom.z;
        EXPECT_TRUE(xQuat.RotateVector(xFrom).ApproximatelyEquals(-xFrom));
    }
}

TEST(KeltoUnitTestMathsGeometry, PackedQuaternionsComeBackWithinTheirPrecision)
{
    // The rotations of the tests: the fast form within 1e-6, the other within 0.001.
    const Kelto_Quat axRotations[] = {Kelto_Quat(1.5f, 0.2f, 0.4f, 0.2f), Kelto_Quat(1.0f, -2.0f, 4.0f, -0.2f),
                                      Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), Kelto_Quat(2.0f, 3.0f, 5.0f, -1.0f)};
    for (Kelto_Quat xQuat : axRotations)
    {
        xQuat.Normalise();
        Kelto_Quat xUnpacked;
        Kelto_CompressedQuat(xQuat).Unpak(xUnpacked);
        EXPECT_TRUE(xQuat.ApproximatelyEquals(xUnpacked, 0.001f)) << xQuat.x << "," << xQuat.y << "," << xQuat.z;
        Kelto_CompressedQuatFast(xQuat).Unpak(xUnpacked);
        EXPECT_TRUE(xQuat.ApproximatelyEquals(xUnpacked, 1.0e-6f)) << xQuat.x << "," << xQuat.y << "," << xQuat.z;
    }

    // Any rotation: the fast form's three fields are 2m/1022 apart, so its
    // worst case (every field half a step off, the largest component 1/2)
    // leaves |dot| about 3e-6 short of 1.
    Kelto_RandomGenerator xGenerator(57);
    // The generator is local with a fixed seed, so the run repeats exactly and leaves the global
    // generator alone.
    for (int i = 0; i < 10000; ++i)
    {
        Kelto_Quat xQuat(xGenerator.GetFloat(-1.0f, 1.0f), xGenerator.GetFloat(-1.0f, 1.0f),
                         xGenerator.GetFloat(-1.0f, 1.0f), xGenerator.GetFloat(-1.0f, 1.0f));
        // A zero length means there is no rotation to pack, so the draw is skipped.
        if (!xQuat.Normalise())
            continue;
        Kelto_Quat xUnpacked;
        Kelto_CompressedQuat(xQuat).Unpak(xUnpacked);
        EXPECT_TRUE(xQuat.ApproximatelyEquals(xUnpacked, 0.001f)) << xQuat.x << "," << xQuat.y << "," << xQuat.z;
        Kelto_CompressedQuatFast(xQuat).Unpak(xUnpacked);
        // With m = 1/√2, half a step is about 0.00069. Three such errors on components of 1/2 push
        // the rebuilt fourth off by about 0.0021. Half the sum of the four squares is about
        // 2.9e-6, just inside this bound.
        EXPECT_TRUE(xQuat.ApproximatelyEquals(xUnpacked, 3.0e-6f)) << xQuat.x << "," << xQuat.y << "," << xQuat.z;
    }
}

TEST(KeltoUnitTestMathsGeometry, ExitFromInsideIsTheEntryOfTheReversedRay)
{
    const Kelto_Bounding_Box xCube(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    const struct
    {
        Kelto_Vector_3 xOrigin;
        // Unit length, so distances along the ray compare directly: 0.36² + 0.48² + 0.8² = 1. The
        // last ray starts on the face x = -1 heading inwards and still counts as inside.
        Kelto_Vector_3 xDirection;
    } axRays[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f)},
        {Kelto_Vector_3(0.2f, -0.3f, 0.5f), Kelto_Vector_3(0.0f, -1.0f, 0.0f)},
        {Kelto_Vector_3(0.1f, 0.1f, 0.1f), Kelto_Vector_3(0.36f, 0.48f, -0.8f)},
        {Kelto_Vector_3(-1.0f, 0.3f, 0.0f), Kelto_Vector_3(0.6f, 0.0f, 0.8f)},
    };
    for (const auto& xRay : axRays)
    {
        float fExit = 0.0f;
        Kelto_Vector_3 xExitPoint;
        Kelto_Vector_3 xExitNormal;
        bool bInside = false;
        ASSERT_TRUE(Kelto_Maths::RayIntersectsBoundingBox_AllowInside(xRay.xOrigin, xRay.xDirection, xCube, &fExit,
                                                                      &xExitPoint, &bInside, &xExitNormal));
        EXPECT_TRUE(bInside);
        // The cube's longest diagonal is 2√3, about 3.46, so 4 units along the ray is outside
        // whatever the start. From the centre along x that point is (4, 0, 0): the way back enters
        // after 3, and 4 - 3 is the exit distance 1.
        const Kelto_Vector_3 xOutside = xRay.xOrigin + xRay.xDirection * 4.0f;
        float fEntry = 0.0f;
        Kelto_Vector_3 xEntryPoint;
        Kelto_Vector_3 xEntryNormal;
        ASSERT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(xOutside, -xRay.xDirection, xCube, &fEntry, &xEntryPoint,
                                                          &bInside, &xEntryNormal));
        // The flag still held true from the first call, so this also shows that the second call
        // wrote it.
        EXPECT_FALSE(bInside);
        EXPECT_NEAR(fExit, 4.0f - fEntry, 1.0e-4f);
        EXPECT_TRUE(xExitPoint.ApproximatelyEquals(xEntryPoint));
        EXPECT_TRUE(xExitNormal.ApproximatelyEquals(-xEntryNormal));
        // The entry normal faces the incoming ray.
        EXPECT_GT(xEntryNormal.Dot(xRay.xDirection), 0.0f);
    }
}

TEST(KeltoUnitTestMathsGeometry, ProductRotatesByTheRightFactorFirst)
{
    Kelto_Quat xAboutX;
    Kelto_Quat xAboutZ;
    xAboutX.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    xAboutZ.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const Kelto_Vector_3 xVector(1.0f, 2.0f, 3.0f);
    // By the right-hand rule, z takes (1, 2, 3) to (-2, 1, 3) and x takes that to (-2, -3, 1). The
    // other order ends at (3, 1, 2).
    const Kelto_Vector_3 xInTurn = xAboutX.RotateVector(xAboutZ.RotateVector(xVector));
    EXPECT_TRUE((xAboutX * xAboutZ).RotateVector(xVector).ApproximatelyEquals(xInTurn));
    // About two different axes the other order is another rotation.
    EXPECT_FALSE(ProductInTheOtherOrder(xAboutX, xAboutZ).RotateVector(xVector).ApproximatelyEquals(xInTurn));
}

TEST(KeltoUnitTestMathsGeometry, BrokenVariantsMakeTheirTestsReport)
{
    const RandomStateGuard xGuard;
    // The ray test draws random numbers, so a fixed seed makes its report repeatable.
    Kelto_Random::SetSeed(57);
    // A registry of their own keeps the broken tests out of the global one, and being declared
    // first it outlives them.
    Kelto_UnitTestRegistry xRegistry;
    LeftHandedFromDirection::Kelto_UnitTest_Matrix3x3_OriFromDirection xLeftHanded(xRegistry);
    ExitNormalOutwards::Kelto_UnitTest_Segment_RayIntersects xOutwards(xRegistry);
    const Kelto_TestReportCase axCases[] = {
        {&xLeftHanded, "Failure in test Kelto_Matrix_3x3: OriFromDirection: \"xMatrix1 == xResultMatrix\""},
        {&xOutwards, "Failure in test Segment: RayIntersects: \"expected {"},
    };
    Kelto_TestExpectReports(axCases);
}
