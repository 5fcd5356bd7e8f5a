/*
 * Checks the conversion between float colours and packed 32-bit words, with and without clamping,
 * and the evaluation of spherical harmonics into a colour. Packed words must survive the trip to
 * floats and back unchanged in both clamp modes.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_rgba.h"

namespace
{
TEST(KeltoRGBA, PackingTable)
{
    struct Case
    {
        Kelto_RGBA xColour;
        bool bClamp;
        u32 uExpected;
    };
    // Alpha is the top byte, then red, green and blue. Unclamped red 1.5 gives 382.5, rounded to
    // the even 382 = 0x17E; its extra bit adds 1 to alpha 0xFF, which wraps to 0x00 and leaves
    // 0x007E0000.
    const Case aCases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, true, 0xFFFF8000u},  // 127.5 goes to the even 128
        {{2.0f, -1.0f, 0.25f, 1.0f}, true, 0xFFFF0040u}, // clamped; 63.75 rounds to 64
        {{1.5f, 0.0f, 0.0f, 1.0f}, false, 0x007E0000u},  // 382 carries out of the red byte
        {{0.0f, 0.0f, 0.0f, 0.0f}, true, 0x00000000u},
        {{1.0f, 1.0f, 1.0f, 1.0f}, false, 0xFFFFFFFFu},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.xColour.GetARGB(c.bClamp), c.uExpected) << std::hex << c.uExpected;
}

TEST(KeltoRGBA, UnpackAndRoundTrip)
{
    const Kelto_RGBA c(0x80FF0000u);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 128.0f / 255.0f);
    // Every byte value in every position, plus a spread of mixed words.
    for (u32 u = 0; u < 256; ++u)
    {
        for (u32 uShift : {0u, 8u, 16u, 24u})
        {
            const u32 uWord = u << uShift | 0x01020304u;
            EXPECT_EQ(Kelto_RGBA(uWord).GetARGB(true), uWord);
            EXPECT_EQ(Kelto_RGBA(uWord).GetARGB(false), uWord);
        }
    }
    // The counter is 64 bits wide because a u32 could never exceed the limit and the loop would
    // not end.
    for (u64 u = 0; u <= 0xFFFFFFFFull; u += 0x10001ull * 97u)
    {
        const u32 uWord = static_cast<u32>(u);
        ASSERT_EQ(Kelto_RGBA(uWord).GetARGB(true), uWord);
        ASSERT_EQ(Kelto_RGBA(uWord).GetARGB(false), uWord);
    }
}

TEST(KeltoSphericalHarmonics2, EvaluatesPerChannelAndClampsNegative)
{
    // Four values per channel: a constant, then weights for the direction. Red towards +X is 0.5 +
    // 0.5 = 1.
    const float afCoefficients[12] = {0.5f, 0.5f, 0.0f, 0.0f, /**/ 0.1f, 0.0f, -1.0f, 0.0f, /**/ 0.0f, 0.0f, 0.0f, 2.0f};
    Kelto_SphericalHarmonics_2 xSH;
    for (int i = 0; i < 12; ++i)
        xSH[i] = afCoefficients[i];
    const Kelto_RGBA c = xSH.EvaluateInDirection(Kelto_Vector_3(1, 0, 0));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.1f);
    EXPECT_EQ(c.b, 0.0f);
    // Alpha has no coefficients and comes out as 1.
    EXPECT_EQ(c.a, 1.0f);
    const Kelto_RGBA d = xSH.EvaluateInDirection(Kelto_Vector_3(0, 1, 0));
    EXPECT_EQ(d.g, 0.0f); // 0.1 - 1 is negative
    Kelto_SphericalHarmonics_2 xCopy = xSH;
    EXPECT_TRUE(xCopy == xSH);
    xCopy.m_afCoefficients[11] = -0.0f;
    xSH.m_afCoefficients[11] = 0.0f;
    EXPECT_FALSE(xCopy == xSH); // byte-wise: -0 differs from 0
}
} // namespace
