#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_quatarc.h"
#include "kelto_maths_test_support.h"

namespace
{
void ExpectQuatNear(const Kelto_Quat& a, const Kelto_Quat& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
    EXPECT_NEAR(a.w, b.w, fTol);
}

void ExpectVecNearQuat(const Kelto_Vector_3& a, const Kelto_Vector_3& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

Kelto_Quat AxisAngle(float fAngle, float x, float y, float z)
{
    Kelto_Vector_3 xAxis(x, y, z);
    xAxis.Normalise();
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, xAxis);
    return q;
}

const Kelto_Quat kRotations[] = {
    AxisAngle(0.7f, 1, 2, 3),   AxisAngle(3.0f, -1, 0.5f, 0.2f), AxisAngle(3.1415927f, 1, 0, 0),
    AxisAngle(3.1415927f, 0, 1, 0), AxisAngle(3.1415927f, 0, 0, 1), AxisAngle(2.5f, 0.1f, -1, 0.3f),
    AxisAngle(0.01f, 0, 0, 1),  AxisAngle(-1.9f, 1, 1, 1),
};

TEST(KeltoQuat, IdentityIsExactNeutralElement)
{
    const Kelto_Quat& i = Kelto_Maths::IdentityQuat;
    EXPECT_EQ(i * i, i);
    EXPECT_EQ(i.Dot(i), 1.0f);
    for (const Kelto_Quat& q : kRotations)
    {
        EXPECT_EQ(i * q, q);
        EXPECT_EQ(q * i, q);
    }
    Kelto_Quat q;
    q.FromMatrix(Kelto_Maths::IdentityMatrix3x3);
    EXPECT_EQ(q, Kelto_Quat(0, 0, 0, 1));
}

TEST(KeltoQuat, ProductAppliesRightOperandFirst)
{
    const Kelto_Quat a = AxisAngle(1.5707964f, 0, 1, 0); // +Z -> +X
    const Kelto_Quat b = AxisAngle(1.5707964f, 1, 0, 0); // +Z -> -Y
    const Kelto_Vector_3 v(0, 0, 1);
    ExpectVecNearQuat((a * b).RotateVector(v), a.RotateVector(b.RotateVector(v)));
    ExpectVecNearQuat((a * b).RotateVector(v), Kelto_Vector_3(0, -1, 0));
}

TEST(KeltoQuat, MatrixRoundTripAndAgreementWithRotateVector)
{
    const Kelto_Vector_3 v(0.3f, -1.2f, 2.0f);
    for (const Kelto_Quat& q : kRotations)
    {
        Kelto_Matrix_3x3 m;
        q.ToMatrix(m);
        ExpectVecNearQuat(v * m, q.RotateVector(v), 1e-5f);
        Kelto_Vector_3 xAligned(q.RotateVectorAligned(Kelto_AVector3(v)));
        ExpectVecNearQuat(xAligned, q.RotateVector(v), 1e-5f);

        Kelto_Quat r(m);
        EXPECT_TRUE(r.ApproximatelyEquals(q, 1e-6f));

        Kelto_AMatrix3x3 am;
        q.ToMatrix(am);
        EXPECT_EQ(am.GetElement(1, 2), m.e23);
        EXPECT_EQ(am.GetColumn0Ref().w, 0.0f);
        Kelto_Quat ra;
        ra.FromMatrix(am);
        EXPECT_EQ(ra, r);
    }
}

TEST(KeltoQuat, FromMatrixLargestDiagonalBranch)
{
    // Half turn about X: trace -1, the first diagonal wins.
    Kelto_Quat q(Kelto_Matrix_3x3(1, 0, 0, 0, -1, 0, 0, 0, -1));
    EXPECT_EQ(q, Kelto_Quat(1, 0, 0, 0));
    // Ties keep the lower index: diag (-1, -1, 1) is a half turn about Z.
    q.FromMatrix(Kelto_Matrix_3x3(-1, 0, 0, 0, -1, 0, 0, 0, 1));
    EXPECT_EQ(q, Kelto_Quat(0, 0, 1, 0));
}

TEST(KeltoQuat, EulerConversionsMatchTheMatrixConvention)
{
    const Kelto_Euler_3 aAngles[] = {{0.3f, -1.2f, 2.0f}, {-1.5f, 3.0f, -3.0f}, {1.0f, 0.2f, -0.4f}};
    for (const Kelto_Euler_3& e : aAngles)
    {
        Kelto_Quat q;
        q.FromEuler(e);
        Kelto_Matrix_3x3 mq, me;
        q.ToMatrix(mq);
        e.ToMatrix(me);
        EXPECT_TRUE(mq.ApproxEquals(me, 1e-5f));
        Kelto_Euler_3 r;
        q.ToEuler(r);
        EXPECT_NEAR(r.x, e.x, 1e-4f);
        EXPECT_NEAR(r.y, e.y, 1e-4f);
        EXPECT_NEAR(r.z, e.z, 1e-4f);
    }
    // At the pole the pitch is clamped exactly, also when rounding pushes the sine above 1.
    const float h = std::sqrt(0.5f);
    Kelto_Quat q(h * 1.0000001f, 0.0f, 0.0f, h * 1.0000001f);
    ASSERT_GE(2.0f * (q.w * q.x - q.y * q.z), 1.0f);
    Kelto_Euler_3 e;
    q.ToEuler(e);
    EXPECT_EQ(e.x, 1.5707964f);
    q = Kelto_Quat(-h * 1.0000001f, 0.0f, 0.0f, h * 1.0000001f);
    q.ToEuler(e);
    EXPECT_EQ(e.x, -1.5707964f);
}

TEST(KeltoQuat, ApproximatelyEqualsTreatsNegatedQuaternionAsEqual)
{
    const Kelto_Quat q = kRotations[0];
    EXPECT_TRUE(q.ApproximatelyEquals(q * -1.0f, 1e-6f));
    EXPECT_FALSE(q.ApproximatelyEquals(kRotations[1], 1e-3f));
}

TEST(KeltoQuat, SlerpEndsMidpointsAndOppositeSign)
{
    const Kelto_Quat a = Kelto_Maths::IdentityQuat;
    const Kelto_Quat b = AxisAngle(1.5707964f, 0, 1, 0);
    Kelto_Quat s;
    s.Slerp(a, b, 0.0f);
    ExpectQuatNear(s, a);
    s.Slerp(a, b, 1.0f);
    ExpectQuatNear(s, b);
    s.Slerp(a, b, 0.5f);
    ExpectQuatNear(s, AxisAngle(0.7853982f, 0, 1, 0));
    s.Slerp(a, b, 0.25f);
    ExpectQuatNear(s, AxisAngle(0.3926991f, 0, 1, 0));
    // Takes the shorter arc when b is given with the other sign.
    s.Slerp(a, b * -1.0f, 0.5f);
    ExpectQuatNear(s, AxisAngle(0.7853982f, 0, 1, 0));
    // Between q and -q the arc has zero length: q for every t.
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        const Kelto_Quat q = kRotations[1];
        s.Slerp(q, q * -1.0f, t);
        ExpectQuatNear(s, q, 1e-6f);
    }
    // Nearly equal inputs take the linear path and still return a unit quaternion.
    const Kelto_Quat c = AxisAngle(0.01f, 0, 1, 0);
    s.Slerp(a, c, 0.5f);
    ExpectQuatNear(s, AxisAngle(0.005f, 0, 1, 0), 1e-6f);
    EXPECT_NEAR(s.Dot(s), 1.0f, 1e-6f);
    // Output aliasing an input.
    s = a;
    s.Slerp(s, b, 0.5f);
    ExpectQuatNear(s, AxisAngle(0.7853982f, 0, 1, 0));
    s = a;
    s.SlerpTowards(b, 1.0f);
    ExpectQuatNear(s, b);
}

TEST(KeltoQuat, AnArcSetUpOnceBlendsAsSlerpDoes)
{
    // A wide arc, the same arc given the other way round (the shorter one is taken), ends
    // close enough to be blended linearly, q and -q, and a half turn.
    const Kelto_Quat a = AxisAngle(0.3f, 1, 2, 0.5f);
    const struct
    {
        Kelto_Quat xFrom;
        Kelto_Quat xTo;
    } axArcs[] = {
        {a, AxisAngle(1.9f, -0.4f, 1, 0.2f)},
        {a, AxisAngle(1.9f, -0.4f, 1, 0.2f) * -1.0f},
        {a, AxisAngle(0.31f, 1, 2, 0.5f)},
        {a, a * -1.0f},
        {Kelto_Maths::IdentityQuat, AxisAngle(3.1f, 0, 0, 1)},
    };
    for (size_t u = 0; u < sizeof(axArcs) / sizeof(axArcs[0]); ++u)
    {
        const Kelto_QuatArc xArc(axArcs[u].xFrom, axArcs[u].xTo);
        for (float t : {0.0f, 1e-4f, 0.25f, 0.5f, 0.8f, 0.9999f, 1.0f})
        {
            Kelto_Quat xSlerp, xOnArc;
            xSlerp.Slerp(axArcs[u].xFrom, axArcs[u].xTo, t);
            xArc.Slerp(axArcs[u].xFrom, axArcs[u].xTo, t, xOnArc);
            SCOPED_TRACE(testing::Message() << "arc " << u << " at " << t);
            ExpectQuatNear(xOnArc, xSlerp, 2e-6f);
            EXPECT_NEAR(xOnArc.Dot(xOnArc), 1.0f, 2e-6f);
            if (t == 0.0f || t == 1.0f)
            {
                EXPECT_EQ(xOnArc, xSlerp) << "the ends are the inputs themselves";
            }
        }
    }
    // The output may be an input.
    Kelto_Quat s = a;
    const Kelto_Quat b = AxisAngle(1.2f, 0, 1, 0);
    Kelto_Quat xExpected;
    xExpected.Slerp(a, b, 0.5f);
    Kelto_QuatArc(a, b).Slerp(s, b, 0.5f, s);
    ExpectQuatNear(s, xExpected, 2e-6f);
}

TEST(KeltoQuat, NLerpAndScale)
{
    const Kelto_Quat b = AxisAngle(1.0f, 0, 0, 1);
    Kelto_Quat n;
    n.NLerp(Kelto_Maths::IdentityQuat, b * -1.0f, 1.0f);
    ExpectQuatNear(n, b); // sign follows the first input
    ExpectQuatNear(b.Scale(0.0f), Kelto_Maths::IdentityQuat);
    ExpectQuatNear(b.Scale(1.0f), b);
    Kelto_Vector_3 xAxis;
    const float fAngle = b.Scale(0.5f).ToRotation(xAxis);
    EXPECT_NEAR(fAngle, 0.5f, 0.01f); // normalised lerp is close to half the angle
    ExpectVecNearQuat(xAxis, Kelto_Vector_3(0, 0, 1));
}

TEST(KeltoQuat, NormaliseOfZeroLeavesItAndReturnsNull)
{
    Kelto_Quat q(0, 0, 0, 0);
    EXPECT_EQ(q.Normalise(), nullptr);
    EXPECT_EQ(q, Kelto_Quat(0, 0, 0, 0));
    Kelto_Quat r(0, 0, 3, 4);
    EXPECT_EQ(r.Normalise(), &r);
    ExpectQuatNear(r, Kelto_Quat(0, 0, 0.6f, 0.8f), 1e-7f);
}

TEST(KeltoQuat, RotationFromAToBIncludingOpposites)
{
    struct Case
    {
        Kelto_Vector_3 a, b;
        Kelto_Quat xExpected;
    };
    const Case aCases[] = {
        {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1, 0}},
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 0.70710677f, 0, 0.70710677f}},
    };
    for (const Case& c : aCases)
    {
        Kelto_Quat q;
        q.RotationFromAToB(c.a, c.b);
        ExpectQuatNear(q, c.xExpected, 1e-6f);
        ExpectVecNearQuat(q.RotateVector(c.a), c.b);
        Kelto_Quat qa;
        qa.RotationFromAToBAligned(Kelto_AVector3(c.a), Kelto_AVector3(c.b));
        ExpectQuatNear(qa, c.xExpected, 1e-6f);
    }
    // Between -0.999 and about -0.999999 the plain form picks the horizontal
    // axis and the aligned one the cross product; both still map a onto b.
    Kelto_Vector_3 a(1, 0.02f, 0), b(-1, 0.02f, 0);
    a.Normalise();
    b.Normalise();
    ASSERT_LT(a.Dot(b), -0.999f);
    Kelto_Quat q, qa;
    q.RotationFromAToB(a, b);
    qa.RotationFromAToBAligned(Kelto_AVector3(a), Kelto_AVector3(b));
    ExpectQuatNear(q, Kelto_Quat(0, 0, -1, 0), 1e-6f);
    ExpectVecNearQuat(qa.RotateVector(a), b, 1e-4f);
    EXPECT_NE(q, qa);
}

TEST(KeltoQuat, AxisAngleRoundTripAndIdentityAxis)
{
    Kelto_Vector_3 xAxis(5, 5, 5);
    EXPECT_EQ(Kelto_Maths::IdentityQuat.ToRotation(xAxis), 0.0f);
    EXPECT_EQ(xAxis, Kelto_Vector_3(0, 1, 0));

    const Kelto_Quat q = AxisAngle(-2.0f, 0, 1, 0);
    EXPECT_NEAR(q.ToRotation(xAxis), 2.0f, 1e-5f); // the axis absorbs the sign
    ExpectVecNearQuat(xAxis, Kelto_Vector_3(0, -1, 0));
    const Kelto_Quat r = AxisAngle(4.0f, 1, 0, 0);
    EXPECT_NEAR(r.ToRotation(xAxis), 4.0f - Kelto_Maths::TwoPi, 1e-5f); // in (-pi, pi]

    Kelto_AVector3 xA;
    EXPECT_EQ(Kelto_Maths::IdentityQuat.ToRotationAligned(xA), 0.0f);
    EXPECT_EQ(xA.y, 1.0f);
    EXPECT_NEAR(q.ToRotationAligned(xA), 2.0f, 1e-5f);

    Kelto_Quat s;
    {
        Kelto_MathsAssertWatch xWatch;
        s.FromRotationAligned(0.0f, Kelto_AVector3(3, 0, 0)); // angle 0 skips the check
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    Kelto_MathsAssertWatch xWatch;
    s.FromRotationAligned(1.0f, Kelto_AVector3(3, 0, 0));
    EXPECT_TRUE(xWatch.Reported("axis should be normalised, mag. sq. is 9.000000"));
}

TEST(KeltoQuat, UnpakDecodesFieldsAndRebuildsFourthComponent)
{
    const float m = 0.70710677f;
    Kelto_Quat q;
    q.Unpak(0);
    EXPECT_FLOAT_EQ(q.x, -m);
    EXPECT_FLOAT_EQ(q.y, -m);
    EXPECT_FLOAT_EQ(q.z, -m);
    EXPECT_EQ(q.w, 0.0f); // negative radicand

    // Fields 511 are zero; index k rotates which components they fill.
    const u32 uZeros = (511u << 22) | (511u << 12) | (511u << 2);
    for (u32 k = 0; k < 4; ++k)
    {
        q.Unpak(uZeros | k);
        const float af[4] = {q.x, q.y, q.z, q.w};
        EXPECT_NEAR(af[(k + 3) & 3], 1.0f, 1e-6f) << k;
        for (u32 j = 0; j < 3; ++j)
            EXPECT_NEAR(af[(k + j) & 3], 0.0f, 1e-6f) << k;
    }
    // 1022 is +m: a quarter turn about Y packed with w dropped (k = 1: y, z, w, x rebuilt).
    q.Unpak((1022u << 22) | (511u << 12) | (1022u << 2) | 1u);
    EXPECT_FLOAT_EQ(q.y, m);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(q.w, m);
    EXPECT_NEAR(q.x, 0.0f, 1e-3f);
}

// The placement by index as stored fields and loads, kept here as the form Unpak must match.
void UnpakByIndexedStore(u32 uPacked, float (&rafOut)[4])
{
    const float m = 1.0f / 1.4142135f;
    const float fStep = (2.0f * m) / 1022.0f;
    const float a = static_cast<float>((uPacked >> 22) & 0x3FF) * fStep - m;
    const float b = static_cast<float>((uPacked >> 12) & 0x3FF) * fStep - m;
    const float c = static_cast<float>((uPacked >> 2) & 0x3FF) * fStep - m;
    const float fRadicand = 1.0f - a * a - b * b - c * c;
    const float d = fRadicand > 0.0f ? Kelto_Maths::Sqrt(fRadicand) : 0.0f;
    const unsigned k = uPacked & 3;
    rafOut[k] = a;
    rafOut[(k + 1) & 3] = b;
    rafOut[(k + 2) & 3] = c;
    rafOut[(k + 3) & 3] = d;
}

TEST(KeltoQuat, UnpakMatchesIndexedPlacementBitForBitForEveryIndex)
{
    // Distinct fields (so a swapped pair shows), the ends of the field range, zero fields, a
    // negative radicand (fourth component 0) and the top unused code 1023.
    const u32 auFields[][3] = {{100, 511, 900}, {0, 0, 0},       {1023, 1023, 1023}, {511, 511, 511},
                               {1022, 511, 0},  {3, 700, 511},   {800, 200, 650},    {511, 0, 1022}};
    for (const auto& auField : auFields)
        for (u32 k = 0; k < 4; ++k)
        {
            const u32 uPacked = (auField[0] << 22) | (auField[1] << 12) | (auField[2] << 2) | k;
            float afExpected[4];
            UnpakByIndexedStore(uPacked, afExpected);
            Kelto_Quat q;
            q.Unpak(uPacked);
            const float afGot[4] = {q.x, q.y, q.z, q.w};
            EXPECT_EQ(std::memcmp(afGot, afExpected, sizeof afGot), 0)
                << "fields " << auField[0] << " " << auField[1] << " " << auField[2] << " k " << k;
        }
}
} // namespace
