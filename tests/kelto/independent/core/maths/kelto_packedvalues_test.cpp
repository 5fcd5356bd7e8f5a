/*
 * Checks the packed number formats by converting values in and back out. Half floats are compared
 * through their stored bits and through the bits of the float they return. Quaternions are packed
 * by both compressed classes, unpacked, and compared as rotations within a tolerance, since
 * packing loses precision and the sign of the result does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_halffloat.h"

namespace
{
// Comparing bits tells -0.0 from 0.0, which == on floats treats as equal; memcpy reads them
// without breaking the aliasing rules.
u32 FloatBitsPackedvalues(float f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The axis must not be zero, as it is normalised here before use.
Kelto_Quat RotationPackedvalues(float fAngle, float x, float y, float z)
{
    Kelto_Quat q;
    Kelto_Vector_3 xAxis(x, y, z);
    xAxis.Normalise();
    q.FromAxisAngle(fAngle, xAxis);
    return q;
}

// q and -q are the same rotation.
bool SameRotation(const Kelto_Quat& a, const Kelto_Quat& b, float fTolerance)
{
    return a.ApproximatelyEquals(b, fTolerance) || a.ApproximatelyEquals(b * -1.0f, fTolerance);
}

TEST(KeltoHalfFloat, ConversionsCutTheMantissaAndKeepSpecialValues)
{
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float fValue;
        // For 990 = 1.93359375 * 2^9 the exponent field is 9 + 15 = 24 (0x6000) and the mantissa
        // 0.93359375 * 1024 = 956 (0x3BC), together 0x63BC.
        u16 uBits;
        float fBack;
    } axCases[] = {
        {0.0f, 0x0000, 0.0f},
        {-0.0f, 0x8000, -0.0f},
        {-1.0f, 0xBC00, -1.0f},
        {990.0f, 0x63BC, 990.0f},
        {65504.0f, 0x7BFF, 65504.0f},
        {1.0f + 1.0f / 1024.0f + 1.0f / 4096.0f, 0x3C01, 1.0f + 1.0f / 1024.0f}, // cut, not rounded
        {70000.0f, 0x7C00, fInf},                                             // past the largest: infinity
        {-fInf, 0xFC00, -fInf},
        {std::ldexp(1.0f, -14), 0x0400, std::ldexp(1.0f, -14)}, // smallest normal
        {std::ldexp(1.0f, -15), 0x0200, std::ldexp(1.0f, -15)}, // subnormal
        {std::ldexp(1.0f, -24), 0x0001, std::ldexp(1.0f, -24)}, // smallest subnormal
        {std::ldexp(1.0f, -26), 0x0000, 0.0f},                  // too small: zero
    };
    for (const Case& rxCase : axCases)
    {
        const Kelto_HalfFloat xHalf(rxCase.fValue);
        EXPECT_EQ(xHalf.GetBits(), rxCase.uBits) << rxCase.fValue;
        EXPECT_EQ(FloatBitsPackedvalues(static_cast<float>(xHalf)), FloatBitsPackedvalues(rxCase.fBack)) << rxCase.fValue;
    }
    const Kelto_Half xNaN(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(xNaN.GetBits() & 0x7C00u, 0x7C00u);
    // A zero mantissa under a full exponent would mean infinity. The exact NaN payload is left
    // open.
    EXPECT_NE(xNaN.GetBits() & 0x03FFu, 0u);
    EXPECT_TRUE(std::isnan(static_cast<float>(xNaN)));
}

TEST(KeltoCompressedQuat, BothPackingsKeepTheRotation)
{
    const Kelto_Quat axRotations[] = {
        RotationPackedvalues(0.0f, 0, 1, 0),      RotationPackedvalues(0.7f, 0, 1, 0),      RotationPackedvalues(-2.5f, 1, 2, 3),
        RotationPackedvalues(3.0f, -1, 0.2f, 0.5f), RotationPackedvalues(1.2f, 0.3f, -0.9f, -0.1f), RotationPackedvalues(6.0f, 0, 0, 1),
    };
    for (const Kelto_Quat& q : axRotations)
    {
        Kelto_Quat xBack;
        Kelto_CompressedQuat(q).Unpak(xBack);
        EXPECT_TRUE(SameRotation(q, xBack, 0.01f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
        Kelto_CompressedQuatFast(q).Unpak(xBack);
        // The fast packing is held to a tolerance five times tighter than the other one.
        EXPECT_TRUE(SameRotation(q, xBack, 0.002f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    // The identity packs to w = 1024 and unpacks exactly.
    const Kelto_CompressedQuat xIdentity(Kelto_Maths::IdentityQuat);
    EXPECT_EQ(xIdentity.GetBits() & 0x7FFu, 1024u);
    Kelto_Quat xBack;
    xIdentity.Unpak(xBack);
    EXPECT_EQ(xBack, Kelto_Maths::IdentityQuat);
}
} // namespace
