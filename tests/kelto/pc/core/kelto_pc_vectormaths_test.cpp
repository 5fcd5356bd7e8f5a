/*
 * Checks the 16-byte aligned vector and matrix types against hand-worked values and against scalar
 * arithmetic. Some comparisons demand exact equality, so a change in the order of additions can
 * fail them even when the result is mathematically the same; inverses and projections mostly get a
 * tolerance. Invalid input is run under an assert watch, which looks for the expected message. The
 * tests also fix the conventions callers depend on: operand order, row and column layout, and what
 * happens to the w lane.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "tests/kelto/independent/core/maths/kelto_maths_test_support.h"

namespace
{
static_assert(alignof(Kelto_AVector3) == 16 && sizeof(Kelto_AVector3) == 16);
static_assert(alignof(Kelto_AVector4) == 16 && sizeof(Kelto_AVector4) == 16);
// Three 16-byte columns, so each column of the 3x3 matrix carries a fourth lane that is not one of
// its nine elements.
static_assert(alignof(Kelto_AMatrix3x3) == 16 && sizeof(Kelto_AMatrix3x3) == 48);
static_assert(alignof(Kelto_AMatrix4x4) == 16 && sizeof(Kelto_AMatrix4x4) == 64);

void ExpectMatrixNear(const Kelto_AMatrix4x4& a, const Kelto_AMatrix4x4& b, float fTol)
{
    // A tolerance of 0 demands equal values, which is how in-place and output-parameter forms are
    // held to the same result.
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(a.GetElement(r, c), b.GetElement(r, c), fTol) << r << "," << c;
}

// Reference forms written element by element, as the scalar code would.
void ScalarMultiply(const Kelto_AMatrix4x4& a, const Kelto_AMatrix4x4& b, float afOut[4][4])
{
    // Row i of a times column j of b, summed from left to right. The bit-exact product test relies
    // on this order, since float addition is not associative.
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            afOut[i][j] = a.GetElement(i, 0) * b.GetElement(0, j) + a.GetElement(i, 1) * b.GetElement(1, j) +
                          a.GetElement(i, 2) * b.GetElement(2, j) + a.GetElement(i, 3) * b.GetElement(3, j);
}

Kelto_AMatrix4x4 Pseudorandom(Kelto_RandomGenerator& g)
{
    Kelto_AMatrix4x4 m;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            m.SetElement(r, c, g.GetFloat(-10.0f, 10.0f));
    return m;
}

TEST(KeltoAVector3, LanesAndThreeComponentOperations)
{
    const Kelto_AVector3 x(1, 0, 0), y(0, 1, 0);
    const Kelto_AVector3 z = x ^ y;
    EXPECT_EQ(z, Kelto_AVector3(0, 0, 1));
    EXPECT_EQ(z.w, 0.0f);

    Kelto_AVector3 v(1, 2, 3);
    v.w = 7.0f; // ignored by the three-component operations
    // Equality passes although w is 7 on one side and not set by the constructor arguments on the
    // other, and the squared magnitude stays 1 + 4 + 9 = 14.
    EXPECT_EQ(v, Kelto_AVector3(1, 2, 3));
    EXPECT_EQ(v.MagnitudeSquared(), 14.0f);
    EXPECT_EQ((v * 2.0f).w, 14.0f); // lane-wise arithmetic carries w
    EXPECT_EQ((-Kelto_AVector3(0, 0, 0)).x, 0.0f);
    EXPECT_FALSE(std::signbit((-Kelto_AVector3(0, 0, 0)).x)); // 0 - v, not a sign flip
    // The z values differ by 0.01, more than the tolerance of 0.001, yet this must pass, so the
    // tolerance is no per-component limit. The squared distance, about 0.0001, is within it.
    EXPECT_TRUE(Kelto_AVector3(1, 2, 3).ApproximatelyEquals(Kelto_AVector3(1, 2, 3.01f), 0.001f));

    Kelto_AVector3 n(0, 0, 0);
    // A zero vector is an allowed input here: it returns 0 and leaves the vector unchanged. Plain
    // Normalise, called on the same vector below, reports it and produces NaN.
    EXPECT_EQ(n.NormaliseReturningMagnitude(), 0.0f);
    EXPECT_EQ(n, Kelto_AVector3(0, 0, 0));
    Kelto_AVector3 m(0, 3, 4);
    EXPECT_EQ(m.NormaliseReturningMagnitude(), 5.0f);
    EXPECT_EQ(m, Kelto_AVector3(0, 0.6f, 0.8f));
    {
        Kelto_MathsAssertWatch xWatch;
        n.Normalise();
        EXPECT_TRUE(xWatch.Reported("trying to Normalise Zero vector"));
        EXPECT_TRUE(std::isnan(n.x));
    }

    const Kelto_Vector_3 p(4, 5, 6);
    const Kelto_AVector3 a = p;
    EXPECT_EQ(a.w, 0.0f);
    EXPECT_EQ(Kelto_Vector_3(a), p);
}

TEST(KeltoAVector3, LaneOperationsAreBitExactWithScalarForms)
{
    Kelto_RandomGenerator g(31);
    for (int i = 0; i < 1000; ++i)
    {
        // The order in which the three draws are evaluated is unspecified, so components may
        // differ between compilers. That does no harm, as both forms compared below use the same a
        // and b.
        const Kelto_Vector_3 a(g.GetFloat(-1e3f, 1e3f), g.GetFloat(-1e3f, 1e3f), g.GetFloat(-1e3f, 1e3f));
        const Kelto_Vector_3 b(g.GetFloat(-1.0f, 1.0f), g.GetFloat(-1.0f, 1.0f), g.GetFloat(-1.0f, 1.0f));
        const float f = g.GetFloat(-5.0f, 5.0f);
        EXPECT_EQ(Kelto_Vector_3(Kelto_AVector3(a) + Kelto_AVector3(b)), a + b);
        EXPECT_EQ(Kelto_Vector_3(Kelto_AVector3(a) - Kelto_AVector3(b)), a - b);
        EXPECT_EQ(Kelto_Vector_3(Kelto_AVector3(a) * f), a * f);
        EXPECT_EQ(Kelto_Vector_3(Kelto_AVector3(a) ^ Kelto_AVector3(b)), a ^ b);
        EXPECT_EQ(Kelto_AVector3(a).Dot(Kelto_AVector3(b)), a.Dot(b));

        Kelto_Matrix_3x3 m;
        Kelto_Euler_3(g.GetFloat(-1, 1), g.GetFloat(-3, 3), g.GetFloat(-3, 3)).ToMatrix(m);
        m.e12 *= 3.0f; // not only rotations
        const Kelto_AMatrix3x3 am(m);
        // The aligned vector stands on the left for the same product as the plain a * m, and
        // TransposeMultiply matches the plain m * a.
        EXPECT_EQ(Kelto_Vector_3(Kelto_AVector3(a) * am), a * m);
        EXPECT_EQ(Kelto_Vector_3(am.TransposeMultiply(Kelto_AVector3(a))), m * a);
    }
}

TEST(KeltoAMatrix3x3, ColumnStorageAndProducts)
{
    // Arguments are given row by row while storage is by column, so column 0 is 1, 4, 7.
    const Kelto_AMatrix3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.GetColumn0(), Kelto_AVector3(1, 4, 7));
    EXPECT_EQ(m.GetElement(0, 1), 2.0f);
    EXPECT_EQ(m.GetColumn2Ref().w, 0.0f);
    // Each result is a row sum, 1 + 2 + 3 = 6 first, so the vector is treated as a column although
    // it is written on the left. TransposeMultiply gives column sums instead, 1 + 4 + 7 = 12
    // first.
    EXPECT_EQ(Kelto_AVector3(1, 1, 1) * m, Kelto_AVector3(6, 15, 24));
    EXPECT_EQ(m.TransposeMultiply(Kelto_AVector3(1, 1, 1)), Kelto_AVector3(12, 15, 18));

    Kelto_Matrix_3x3 xPlain;
    m.ToMatrix_3x3(xPlain);
    EXPECT_EQ(xPlain, Kelto_Matrix_3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(Kelto_AMatrix3x3(xPlain).GetColumn1(), Kelto_AVector3(2, 5, 8));

    Kelto_AMatrix3x3 t = m;
    t.Transpose();
    EXPECT_EQ(t.GetColumn0(), Kelto_AVector3(1, 2, 3));
    // Transposing must not move anything into the spare lane, which stays 0.
    EXPECT_EQ(t.GetColumn1Ref().w, 0.0f);
    Kelto_AMatrix3x3 i;
    i.SetIdentity();
    EXPECT_EQ(i.GetColumn1(), Kelto_Maths::IdentityAMatrix3x3.GetColumn1());
}

TEST(KeltoAMatrix4x4, LayoutAndIndexChecks)
{
    Kelto_AMatrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.GetElement(0, 3), 4.0f);
    EXPECT_EQ(m.GetElement(3, 0), 13.0f);
    EXPECT_EQ(m.GetColumn(1).y, 6.0f);
    EXPECT_EQ(m.GetRow(2).w, 12.0f);
    {
        Kelto_MathsAssertWatch xWatch;
        // Row 7 becomes row 3, whose first element is 13.
        EXPECT_EQ(m.GetElement(7, 0), 13.0f); // reported, then kept inside the matrix
        EXPECT_TRUE(xWatch.Reported("Invalid matrix row index passed to Kelto_AMatrix4x4::GetElement"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // Column 9 lands in column 3, which shows that indices are clamped and not wrapped: 9
        // modulo 4 would be column 1.
        m.SetElement(0, 9, 0.5f);
        EXPECT_EQ(m.GetElement(0, 3), 0.5f);
        EXPECT_TRUE(xWatch.Reported("Invalid matrix column index passed to Kelto_AMatrix4x4::SetElement"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        // Depends on the write in the block above: column 4 is clamped to 3, whose top element is
        // now 0.5 instead of 4.
        EXPECT_EQ(m.GetColumn(4).x, 0.5f);
        EXPECT_TRUE(xWatch.Reported("Invalid matrix column index passed to Kelto_AMatrix4x4::GetColumn"));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(m.GetRow(5).x, 13.0f);
        EXPECT_TRUE(xWatch.Reported("Invalid matrix row index passed to Kelto_AMatrix4x4::GetRow"));
    }
}

TEST(KeltoAMatrix4x4, ProductsAreBitExactWithTheScalarForm)
{
    Kelto_RandomGenerator g(17);
    for (int i = 0; i < 200; ++i)
    {
        const Kelto_AMatrix4x4 a = Pseudorandom(g), b = Pseudorandom(g);
        float afRef[4][4];
        ScalarMultiply(a, b, afRef);
        // The operator takes its operands in reverse, so b * a holds the matrix product of a and b
        // as ScalarMultiply computes it.
        Kelto_AMatrix4x4 c = b * a; // a·b: a applied last
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned k = 0; k < 4; ++k)
                ASSERT_EQ(c.GetElement(r, k), afRef[r][k]);
        // The output may alias an operand.
        Kelto_AMatrix4x4 d = a;
        // Multiply puts the object first, so this is again a times b. With d as both operand and
        // output, writing elements before all inputs are read would corrupt the result. The byte
        // comparison even tells 0 from -0.
        d.Multiply(b, d);
        ASSERT_EQ(std::memcmp(&d, &c, sizeof d), 0);

        const Kelto_AVector4 v(g.GetFloat(-1, 1), g.GetFloat(-1, 1), g.GetFloat(-1, 1), 1.0f);
        // With a vector the matrix is on the left and the vector is a column, so its w of 1 brings
        // in the fourth column.
        const Kelto_AVector4 t = a * v;
        for (unsigned r = 0; r < 4; ++r)
            ASSERT_EQ(t.GetElement(r), a.GetElement(r, 0) * v.x + a.GetElement(r, 1) * v.y +
                                           a.GetElement(r, 2) * v.z + a.GetElement(r, 3) * v.w);
    }
}

TEST(KeltoAMatrix4x4, InversesAndTransformConstructors)
{
    Kelto_RandomGenerator g(23);
    for (int i = 0; i < 20; ++i)
    {
        const Kelto_AMatrix4x4 m = Pseudorandom(g);
        // A determinant near zero magnifies rounding error in the inverse, which could exceed the
        // tolerance below, so such matrices are skipped.
        if (std::fabs(m.Determinant()) < 1.0f)
            continue;
        Kelto_AMatrix4x4 xInv;
        m.Inverse(xInv);
        ExpectMatrixNear(xInv * m, Kelto_Maths::IdentityAMatrix4x4, 1e-3f);
        Kelto_AMatrix4x4 xInPlace = m;
        xInPlace.Invert();
        ExpectMatrixNear(xInPlace, xInv, 0.0f);
    }
    EXPECT_EQ(Kelto_AMatrix4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5).Determinant(), 120.0f);

    // Quarter turn about X with a translation, from a quaternion and from a matrix.
    Kelto_Quat q;
    q.FromAxisAngle(1.5707964f, Kelto_Vector_3(1, 0, 0));
    const Kelto_AMatrix4x4 xRT(q, Kelto_Vector_3(1, 2, 3));
    // The turn takes +Y to +Z and +Z to -Y, and the translation sits in the last column. The
    // tolerance is needed because the float angle is not exactly half of pi.
    ExpectMatrixNear(xRT, Kelto_AMatrix4x4(1, 0, 0, 1, 0, 0, -1, 2, 0, 1, 0, 3, 0, 0, 0, 1), 1e-6f);
    Kelto_Matrix_3x3 r;
    q.ToMatrix(r);
    ExpectMatrixNear(Kelto_AMatrix4x4(r, Kelto_Vector_3(1, 2, 3)), xRT, 0.0f);

    Kelto_AMatrix4x4 xRigid, xGeneral;
    // Valid as a shortcut because xRT is only a rotation and a translation; the general inverse
    // serves as the reference.
    xRT.InvertOrthogonal(xRigid);
    xRT.Inverse(xGeneral);
    ExpectMatrixNear(xRigid, xGeneral, 1e-5f);
    Kelto_AMatrix4x4 xSelf = xRT;
    xSelf.InvertOrthogonal();
    ExpectMatrixNear(xSelf, xRigid, 0.0f);

    Kelto_MathsAssertWatch xWatch;
    // The second row is twice the first, so the determinant is 0. Only the report is checked, not
    // the contents left in the matrix.
    Kelto_AMatrix4x4 xSingular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    xSingular.Invert();
    EXPECT_TRUE(xWatch.Reported("Trying to calculate the inverse of a non-invertable matrix"));
}

TEST(KeltoAMatrix4x4, Projections)
{
    Kelto_AMatrix4x4 p;
    // Field of view of 90 degrees, aspect ratio 2, near 1 and far 101. Results are compared before
    // any division by w: at the far plane z is 1.01 x (101 - 1) = 101, equal to w, and x is 2 / 2
    // = 1.
    p.SetPerspectiveProjection(1.5707964f, 2.0f, 1.0f, 101.0f);
    // Near plane maps to z = 0, far plane to z = w; y grows downwards.
    Kelto_AVector4 xNear = p * Kelto_AVector4(0, 1, 1, 1);
    EXPECT_NEAR(xNear.z, 0.0f, 1e-5f);
    EXPECT_EQ(xNear.w, 1.0f);
    EXPECT_NEAR(xNear.y, -1.0f, 1e-6f); // cot(45 deg) = 1
    Kelto_AVector4 xFar = p * Kelto_AVector4(2, 0, 101, 1);
    EXPECT_NEAR(xFar.z, xFar.w, 1e-3f);
    EXPECT_NEAR(xFar.x, 1.0f, 1e-6f); // divided by the aspect ratio

    Kelto_AMatrix4x4 o;
    // Width 4, height 2, near 1 and far 5. The point (2, 1, 5) lies on the edge of that volume: x
    // is 2 / 2 = 1, y is flipped to -1, and z is (5 - 1) / (5 - 1) = 1.
    o.SetOrthographicProjection(4.0f, 2.0f, 1.0f, 5.0f);
    const Kelto_AVector4 c = o * Kelto_AVector4(2, 1, 5, 1);
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, -1.0f);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.w, 1.0f);

    {
        Kelto_MathsAssertWatch xWatch;
        p.SetPerspectiveProjection(1.0f, 1.0f, 5.0f, 1.0f);
        // The message includes both distances with three decimals, so changing the format or the
        // argument order breaks this check.
        EXPECT_TRUE(xWatch.Reported("Near z (5.000) must be < far z (1.000)."));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        p.SetPerspectiveProjection(1.0f, 0.0f, 1.0f, 5.0f);
        EXPECT_TRUE(xWatch.Reported("Aspect ratio is 0."));
    }
    {
        Kelto_MathsAssertWatch xWatch;
        o.SetOrthographicProjection(0.0f, 1.0f, 1.0f, 5.0f);
        EXPECT_TRUE(xWatch.Reported("Width or height is 0."));
    }
}
} // namespace
