/*
 * Pins down the conventions of the vector, matrix and Euler code with concrete numbers: row
 * storage, which operand order transposes, what the columns of a built orientation hold, and the
 * sign of each rotation. Matrices made by the builders go through ExpectOrthonormal, which rests
 * on ExpectVecNear, while fallbacks and simple arithmetic are compared exactly. The Euler tests
 * first check that ToMatrix and FromMatrix undo each other, then use those conversions as the
 * reference for the yaw shortcuts EulerYawOf and YawMatrix. A change to a full conversion
 * therefore has to be matched in its shortcut.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kelto/independent/core/maths/kelto_euleryaw.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto_maths_test_support.h"

namespace
{
// Plain float records: no padding, so the members read and written field by
// field are all there is.
static_assert(sizeof(Kelto_Vector_2) == 8 && sizeof(Kelto_Vector_3) == 12);
static_assert(sizeof(Kelto_Matrix_3x3) == 36 && sizeof(Kelto_Euler_3) == 12);

// The tolerance is absolute and applies to each component, which suits values of about unit size;
// large coordinates would need a wider one.
void ExpectVecNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

// Columns unit length, mutually perpendicular and right-handed (det +1).
void ExpectOrthonormal(const Kelto_Matrix_3x3& m, float fTol = 1e-5f)
{
    const Kelto_Vector_3 c0 = m.GetColumn0(), c1 = m.GetColumn1(), c2 = m.GetColumn2();
    // Squared lengths are compared, so a tolerance of 1e-5 here allows an error of about 5e-6 in
    // the length itself.
    EXPECT_NEAR(c0.MagnitudeSquared(), 1.0f, fTol);
    EXPECT_NEAR(c1.MagnitudeSquared(), 1.0f, fTol);
    EXPECT_NEAR(c2.MagnitudeSquared(), 1.0f, fTol);
    EXPECT_NEAR(c0.Dot(c1), 0.0f, fTol);
    EXPECT_NEAR(c0.Dot(c2), 0.0f, fTol);
    EXPECT_NEAR(c1.Dot(c2), 0.0f, fTol);
    // Unit, perpendicular columns can still form a mirror image. In that case c0 ^ c1 gives -c2,
    // and this check fails.
    ExpectVecNear(c0 ^ c1, c2, fTol);
}

TEST(KeltoVector, NormaliseZeroAndNaN)
{
    Kelto_Vector_3 v(0.0f, 0.0f, 0.0f);
    // A zero vector reports length 0 and is left as it was, with no division, so callers can test
    // the return value to find out whether there is a direction.
    EXPECT_EQ(v.Normalise(), 0.0f);
    EXPECT_EQ(v, Kelto_Vector_3(0.0f, 0.0f, 0.0f));

    Kelto_Vector_3 w(3.0f, 0.0f, 4.0f);
    // The return value is the length before scaling: sqrt(9 + 16) = 5.
    EXPECT_EQ(w.Normalise(), 5.0f);
    ExpectVecNear(w, Kelto_Vector_3(0.6f, 0.0f, 0.8f), 1e-7f);

    Kelto_Vector_2 v2(0.0f, 0.0f);
    EXPECT_EQ(v2.Normalise(), 0.0f);
    EXPECT_TRUE(v2 == Kelto_Vector_2(0.0f, 0.0f));

    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    Kelto_Vector_3 n(fNaN, 1.0f, 0.0f);
    EXPECT_TRUE(std::isnan(n.Normalise()));
    // The NaN length is not taken for zero, so the division goes ahead and spreads NaN to y, which
    // was 1. A guard written as length > 0 would skip the division and leave y unchanged.
    EXPECT_TRUE(std::isnan(n.y));
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
}

TEST(KeltoVector, CrossProductAndElementAccess)
{
    const Kelto_Vector_3 x(1, 0, 0), y(0, 1, 0);
    // ^ is the cross product. It keeps the low C++ precedence of exclusive or, below + and ==, so
    // it needs parentheses inside a larger expression.
    EXPECT_EQ(x ^ y, Kelto_Vector_3(0, 0, 1));
    const Kelto_Vector_3 a(1.5f, -2.0f, 3.0f), b(-0.5f, 4.0f, 2.0f);
    EXPECT_EQ(a ^ b, -(b ^ a));
    // The cross product is (-16, -4.5, 5), and its dot product with a is -24 + 9 + 15. Each step
    // is exact in float, so comparing with zero needs no tolerance.
    EXPECT_EQ((a ^ b).Dot(a), 0.0f);

    Kelto_Vector_3 v(1, 2, 3);
    v[1] = 7.0f;
    EXPECT_EQ(v.GetElement(1), 7.0f);
    EXPECT_EQ(v.GetElement(2), 3.0f);
    EXPECT_EQ(v / 2.0f, Kelto_Vector_3(0.5f, 3.5f, 1.5f));
    // The limit is already squared. v is now (1, 7, 3), so the squared distance is 1, which is
    // below 1.0001 but not below 1.
    EXPECT_TRUE(v.IsWithinDistanceSquared(Kelto_Vector_3(1, 7, 4), 1.0001f));
    EXPECT_FALSE(v.IsWithinDistanceSquared(Kelto_Vector_3(1, 7, 4), 1.0f)); // strict
}

TEST(KeltoMatrix3x3, RowStorageAndBothProducts)
{
    const Kelto_Matrix_3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m[0], Kelto_Vector_3(1, 2, 3));
    EXPECT_EQ(m.GetColumn0(), Kelto_Vector_3(1, 4, 7));
    const Kelto_Vector_3 v(1, 1, 1);
    // The operand order is the reverse of written maths: the vector on the left gives M·v. With
    // all ones the results are sums, here of the rows (1 + 2 + 3 = 6) and on the next line of the
    // columns (1 + 4 + 7 = 12), so swapping the operands shows up at once.
    EXPECT_EQ(v * m, Kelto_Vector_3(6, 15, 24));  // M·v
    EXPECT_EQ(m * v, Kelto_Vector_3(12, 15, 18)); // Mᵀ·v

    Kelto_Matrix_3x3 w = m;
    w[1][2] = 60.0f; // rows are references into the matrix
    w[2].x = 70.0f;
    // The e names count from one and the brackets from zero, so w[1][2] is e23.
    EXPECT_EQ(w.e23, 60.0f);
    EXPECT_EQ(w.e31, 70.0f);

    Kelto_Matrix_3x3 t = m;
    t.Transpose();
    EXPECT_EQ(t, Kelto_Matrix_3x3(1, 4, 7, 2, 5, 8, 3, 6, 9));
    EXPECT_EQ(m * Kelto_Maths::IdentityMatrix3x3, m);
    EXPECT_EQ(Kelto_Maths::IdentityMatrix3x3 * m, m);
    // Matrix products do follow the written order. The first entry is row one with itself, 1 + 4 +
    // 9 = 14; the reverse order would give 1 + 16 + 49 = 66.
    EXPECT_EQ(m * t, Kelto_Matrix_3x3(14, 32, 50, 32, 77, 122, 50, 122, 194));
    Kelto_Matrix_3x3 i;
    EXPECT_EQ(i.SetIdentity(), Kelto_Maths::IdentityMatrix3x3);
    EXPECT_TRUE(m.ApproxEquals(Kelto_Matrix_3x3(1, 2, 3, 4, 5, 6, 7, 8, 9.0001f), 0.001f));
    EXPECT_FALSE(m.ApproxEquals(Kelto_Matrix_3x3(1, 2, 3, 4, 5, 6, 7, 8, 9.5f), 0.5f)); // strict
}

TEST(KeltoMatrix3x3, FromDirectionTable)
{
    struct Case
    {
        // Column 2 is the normalised direction. When that has a horizontal part, column 0 is world
        // up crossed with it: for +X, (0,1,0) ^ (1,0,0) = (0,0,-1). A vertical direction makes
        // that product zero, so fixed axes take over, with column 1 on +Z and the sign of column 0
        // chosen to keep the frame right-handed.
        Kelto_Vector_3 xDir, c0, c1, c2;
    };
    const Case aCases[] = {
        {Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, 1)},
        {Kelto_Vector_3(0, 5, 0), Kelto_Vector_3(-1, 0, 0), Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(0, 1, 0)},
        {Kelto_Vector_3(0, -1, 0), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(0, -1, 0)},
        {Kelto_Vector_3(2, 0, 0), Kelto_Vector_3(0, 0, -1), Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(1, 0, 0)},
    };
    for (const Case& c : aCases)
    {
        Kelto_Matrix_3x3 m;
        Kelto_Matrix_3x3::FromDirection(m, c.xDir);
        ExpectVecNear(m.GetColumn0(), c.c0);
        ExpectVecNear(m.GetColumn1(), c.c1);
        ExpectVecNear(m.GetColumn2(), c.c2);
    }
}

TEST(KeltoMatrix3x3, BuiltOrientationsAreOrthonormal)
{
    // Covers a nearly vertical direction, where the horizontal part is small but must still be
    // used, and several that are not unit length.
    const Kelto_Vector_3 aDirs[] = {{0.3f, -0.2f, 0.9f}, {-1, 0, 0}, {0.001f, 1, 0}, {1, 1, 1}, {0, 0, -1},
                                    {-0.5f, -0.7f, 0.1f}};
    for (const Kelto_Vector_3& d : aDirs)
    {
        Kelto_Matrix_3x3 m;
        Kelto_Matrix_3x3::FromDirection(m, d);
        ExpectOrthonormal(m);
        Kelto_Vector_3 dn = d;
        dn.Normalise();
        ExpectVecNear(m.GetColumn2(), dn);
        // A vertical direction has its column 1 lying flat, so the check on upright frames applies
        // just to the others.
        if (d.x != 0.0f || d.z != 0.0f)
        {
            EXPECT_GE(m.GetColumn1().y, 0.0f); // upright frame
        }

        // The normal builders report a normal that is not unit length, so it is normalised before
        // the watch starts to matter.
        Kelto_Vector_3 n = d;
        n.Normalise();
        Kelto_MathsAssertWatch xWatch;
        Kelto_Maths::OrientationFromNormal(m, n);
        EXPECT_FALSE(xWatch.ReportedAny());
        ExpectOrthonormal(m);
        ExpectVecNear(m.GetColumn1(), -n);

        // Neither unit length nor, in general, perpendicular to the normal. The frame must still
        // come out orthonormal, so the facing is what gets adjusted and the normal is kept.
        const Kelto_Vector_3 xFacing(0.2f, 0.1f, 1.0f);
        Kelto_Maths::OrientationFromDirection(m, n, xFacing);
        ExpectOrthonormal(m);
        EXPECT_EQ(m.GetColumn1(), -n); // up is exactly the negated normal
    }
}

TEST(KeltoMatrix3x3, OrientationFromDirectionFallbacks)
{
    const Kelto_Vector_3 xDir(0.6f, 0.0f, 0.8f);
    Kelto_Matrix_3x3 xExpected, m;
    Kelto_Matrix_3x3::FromDirection(xExpected, xDir);

    // Without a usable normal the result must equal FromDirection exactly, not just nearly.
    Kelto_Maths::OrientationFromDirection(m, Kelto_Vector_3(0, 0, 0), xDir); // zero normal
    EXPECT_EQ(m, xExpected);
    // A direction along the normal leaves nothing to face once its part along the normal is
    // removed, so this also falls back to FromDirection.
    Kelto_Maths::OrientationFromDirection(m, Kelto_Vector_3(0.6f, 0.0f, 0.8f), xDir); // parallel
    EXPECT_EQ(m, xExpected);

    Kelto_Matrix_3x3 xFromNormal;
    Kelto_Maths::OrientationFromNormal(xFromNormal, Kelto_Vector_3(0, 1, 0));
    Kelto_Maths::OrientationFromDirection(m, Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, 0)); // zero direction
    EXPECT_EQ(m, xFromNormal);

    // The twin keeps the direction exactly.
    const Kelto_Vector_3 xSlanted(0.0f, 0.6f, 0.8f);
    // The two inputs are not perpendicular (their dot product is -0.6), so one has to give way.
    // Here it is the normal, the opposite of OrientationFromDirection.
    Kelto_Maths::OrientationFromDirectionExact(m, xSlanted, Kelto_Vector_3(0, -1, 0));
    EXPECT_EQ(m.GetColumn2(), xSlanted);
    ExpectOrthonormal(m);
}

TEST(KeltoMatrix3x3, OrientationBuildersReportUnnormalisedNormals)
{
    Kelto_Matrix_3x3 m;
    {
        Kelto_MathsAssertWatch xWatch;
        Kelto_Maths::OrientationFromNormal(m, Kelto_Vector_3(0, 2, 0));
        // The message gives the squared length, so a normal of length 2 appears as 4.0.
        EXPECT_TRUE(xWatch.Reported("Normal is not normalised, mag sq. is 4.0"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        Kelto_Maths::OrientationFromDirection(m, Kelto_Vector_3(0, 1.1f, 0), Kelto_Vector_3(0, 0, 1));
        EXPECT_TRUE(xWatch.Reported("Normal used in Kelto_Maths::OrientationFromDirection not normalised"));
        EXPECT_EQ(m.GetColumn1(), Kelto_Vector_3(0, -1.1f, 0)); // goes on with the input
    }
}

TEST(KeltoEuler, MatrixRoundTripAndAxes)
{
    // Several angle triples can give the same matrix. The round trip returns the triple put in
    // because pitch stays within pi/2 of zero, and yaw and roll within pi.
    const Kelto_Euler_3 aAngles[] = {{0.3f, -1.2f, 2.0f}, {-1.5f, 3.0f, -3.0f}, {1.2f, 0.1f, 0.0f},
                                     {0.0f, 0.0f, 0.0f},  {0.7f, -2.9f, 1.1f}};
    for (const Kelto_Euler_3& e : aAngles)
    {
        Kelto_Matrix_3x3 m;
        e.ToMatrix(m);
        ExpectOrthonormal(m);
        Kelto_Euler_3 r;
        r.FromMatrix(m);
        EXPECT_NEAR(r.x, e.x, 1e-4f);
        EXPECT_NEAR(r.y, e.y, 1e-4f);
        EXPECT_NEAR(r.z, e.z, 1e-4f);
    }
    // Ry(y)·Rx(x)·Rz(z): pure yaw turns +Z towards +X; pure pitch turns +Z towards -Y.
    Kelto_Matrix_3x3 m;
    Kelto_Euler_3(0.0f, 1.5707964f, 0.0f).ToMatrix(m);
    ExpectVecNear(m.GetColumn2(), Kelto_Vector_3(1, 0, 0));
    Kelto_Euler_3(1.5707964f, 0.0f, 0.0f).ToMatrix(m);
    ExpectVecNear(m.GetColumn2(), Kelto_Vector_3(0, -1, 0));
    // Pure roll turns +X towards +Y. It leaves +Z alone, so column 0 is checked here and not
    // column 2.
    Kelto_Euler_3(0.0f, 0.0f, 1.5707964f).ToMatrix(m);
    ExpectVecNear(m.GetColumn0(), Kelto_Vector_3(0, 1, 0));
}

TEST(KeltoEuler, GimbalLimitsPutRemainingRotationIntoYaw)
{
    const struct
    {
        // At a vertical pitch, yaw and roll turn about the same axis, and the matrix keeps just
        // their difference or sum. FromMatrix puts it all in yaw and sets roll to zero: in the
        // first row 0.5 - 0.2 = 0.3.
        float fPitch, fYaw, fRoll, fExpectedYaw;
    } aCases[] = {
        {1.5707964f, 0.5f, 0.2f, 0.3f},  // +pi/2: y - z
        {-1.5707964f, 0.5f, 0.2f, 0.7f}, // -pi/2: y + z
        {1.5707964f, -1.0f, 0.5f, -1.5f},
    };
    for (const auto& c : aCases)
    {
        Kelto_Matrix_3x3 m;
        // In this rotation order e23 is minus the sine of the pitch, so a pitch of +pi/2 belongs
        // to -1 and -pi/2 to +1.
        Kelto_Euler_3(c.fPitch, c.fYaw, c.fRoll).ToMatrix(m);
        // Make the limit exact, as float rounding may leave it a hair short.
        m.e23 = c.fPitch > 0 ? -1.0f : 1.0f;
        Kelto_Euler_3 r;
        r.FromMatrix(m);
        EXPECT_EQ(r.x, c.fPitch);
        EXPECT_EQ(r.z, 0.0f);
        EXPECT_NEAR(r.y, c.fExpectedYaw, 1e-5f);
    }
}

TEST(KeltoEuler, YawAloneIsTheYawOfTheWholeConversion)
{
    // Regular orientations, both gimbal limits made exact, a pitch term past each limit (an
    // orientation a little off orthonormal) and a NaN one: the yaw alone is FromMatrix's, bit for bit.
    const struct
    {
        // Overwrites e23 when the flag is set. Values just past 1 in size matter because the
        // arcsine has no answer there, so both conversions must treat them as at the limit.
        float fPitch, fYaw, fRoll, fPitchTerm;
        bool bSetPitchTerm;
    } aCases[] = {
        {0.3f, -1.2f, 2.0f, 0.0f, false},  {-1.5f, 3.0f, -3.0f, 0.0f, false},
        {0.7f, -2.9f, 1.1f, 0.0f, false},  {0.0f, 3.1415927f, 0.0f, 0.0f, false},
        {1.5707964f, 0.5f, 0.2f, -1.0f, true}, {-1.5707964f, 0.5f, 0.2f, 1.0f, true},
        {1.4f, -1.0f, 0.5f, -1.0000001f, true}, {-1.4f, 2.0f, -0.5f, 1.0000001f, true},
        {0.2f, 0.4f, 0.6f, std::numeric_limits<float>::quiet_NaN(), true},
    };
    for (const auto& c : aCases)
    {
        Kelto_Matrix_3x3 m;
        Kelto_Euler_3(c.fPitch, c.fYaw, c.fRoll).ToMatrix(m);
        if (c.bSetPitchTerm)
            m.e23 = c.fPitchTerm;
        Kelto_Euler_3 r;
        r.FromMatrix(m);
        const float fYaw = Kelto_Maths::EulerYawOf(m);
        // Bytes are compared because == would accept zeros of opposite sign and would reject a NaN
        // even when both sides hold the same one.
        EXPECT_EQ(std::memcmp(&fYaw, &r.y, sizeof(float)), 0)
            << "pitch " << c.fPitch << " yaw " << c.fYaw << ": " << fYaw << " against " << r.y;
    }
}

TEST(KeltoEuler, YawMatrixIsTheWholeConversionOfAYaw)
{
    // Both zeros, the half and whole turns either way, a tiny angle, one far round, and the
    // angles with no sine: every entry, signed zeros included, is ToMatrix's (a NaN is NaN in
    // both: which NaN a sum of two gives is the compiler's choice of operand order).
    const float aYaws[] = {0.0f,
                           -0.0f,
                           0.7f,
                           -2.3f,
                           1.5707964f,
                           -1.5707964f,
                           3.1415927f,
                           -3.1415927f,
                           1e-30f,
                           12345.678f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (const float fYaw : aYaws)
    {
        Kelto_Matrix_3x3 xWhole;
        // Zero pitch and roll reduce the full conversion to a yaw, which makes it the reference
        // for YawMatrix.
        Kelto_Euler_3(0.0f, fYaw, 0.0f).ToMatrix(xWhole);
        Kelto_Matrix_3x3 xYaw;
        Kelto_Maths::YawMatrix(fYaw, xYaw);
        using M = Kelto_Matrix_3x3;
        // Member pointers let one loop visit the nine entries by name, without relying on how they
        // are laid out.
        const float M::*apEntries[] = {&M::e11, &M::e12, &M::e13, &M::e21, &M::e22, &M::e23, &M::e31, &M::e32, &M::e33};
        for (int i = 0; i < 9; ++i)
        {
            const float fWhole = xWhole.*apEntries[i];
            const float fOnly = xYaw.*apEntries[i];
            // NaN has many bit patterns, so these entries are checked for being NaN and the rest
            // for equal bytes.
            if (std::isnan(fWhole))
                EXPECT_TRUE(std::isnan(fOnly)) << "yaw " << fYaw << ", entry " << i << ": " << fOnly;
            else
                EXPECT_EQ(std::memcmp(&fWhole, &fOnly, sizeof(float)), 0)
                    << "yaw " << fYaw << ", entry " << i << ": " << fOnly << " against " << fWhole;
        }
    }
}
} // namespace
