/*
 * Checks the corner positions, texture coordinates and colours a quad holds after each setter, and
 * what drawing it resets. The clipping cases each start from a fresh quad, while the second test
 * carries one quad through several setters and two draws, so its order of calls matters.
 */
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Corners run top-left, top-right, bottom-right, bottom-left with y growing downwards, so an
// unrotated rectangle's x values read left, right, right, left.
void ExpectCorners(const float* pfActual, float f0, float f1, float f2, float f3, const char* szWhat)
{
    const float afExpected[4] = {f0, f1, f2, f3};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(pfActual[i], afExpected[i], 1e-5f) << szWhat << " corner " << i;
}

TEST(PrimitiveRenderQuadTest, ClippingCutsTheRectangleAndItsTextureInProportion)
{
    struct Case
    {
        const char* szName;
        float fX, fY, fW, fH;
        float afX[4], afY[4], afU[4], afV[4];
    };
    // Clip window (0, 0)-(100, 50); texture rectangle (0.2, 0.4) of size 0.4 by 0.2.
    const Case axCases[] = {
        {"inside", 10, 10, 20, 20, {10, 30, 30, 10}, {10, 10, 30, 30}, {0.2f, 0.6f, 0.6f, 0.2f}, {0.4f, 0.4f, 0.6f, 0.6f}},
        // Half of it to the left of the window: the left half of the texture goes.
        {"half left", -10, 10, 20, 20, {0, 10, 10, 0}, {10, 10, 30, 30}, {0.4f, 0.6f, 0.6f, 0.4f}, {0.4f, 0.4f, 0.6f, 0.6f}},
        // A quarter below the window's bottom.
        {"quarter below", 10, 35, 20, 20, {10, 30, 30, 10}, {35, 35, 50, 50}, {0.2f, 0.6f, 0.6f, 0.2f}, {0.4f, 0.4f, 0.55f, 0.55f}},
        {"wholly right", 100, 10, 20, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"wholly above", 10, -30, 20, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : axCases)
    {
        Kelto_Primitive_Render_Quad xQuad;
        xQuad.SetUVRectangle(0.2f, 0.4f, 0.4f, 0.2f);
        // "Quarter below" spans y 35 to 55 and loses 5 of 20 at the window's 50, so v ends at 0.6
        // - 0.25 * 0.2 = 0.55. "Wholly right" starts exactly on the edge at 100, which already
        // counts as outside and zeroes everything.
        xQuad.SetClippedRectangle(c.fX, c.fY, c.fW, c.fH, 0.0f, 0.0f, 100.0f, 50.0f);
        ExpectCorners(xQuad.m_afX, c.afX[0], c.afX[1], c.afX[2], c.afX[3], c.szName);
        ExpectCorners(xQuad.m_afY, c.afY[0], c.afY[1], c.afY[2], c.afY[3], c.szName);
        ExpectCorners(xQuad.m_afU, c.afU[0], c.afU[1], c.afU[2], c.afU[3], c.szName);
        ExpectCorners(xQuad.m_afV, c.afV[0], c.afV[1], c.afV[2], c.afV[3], c.szName);
    }
}

TEST(PrimitiveRenderQuadTest, RotationCornerColoursAndTheResetAfterDrawing)
{
    Kelto_Primitive_Render_Quad xQuad;
    xQuad.SetRectangle(0, 0, 4, 2);
    EXPECT_EQ(xQuad.m_ucAxisAligned, 1);
    // A quarter turn: the top-left corner (-2, -1) goes to (1, -2) about the centre.
    xQuad.SetRotatedRectangle(10.0f, 20.0f, 4.0f, 2.0f, 3.14159265f * 0.5f);
    EXPECT_EQ(xQuad.m_ucAxisAligned, 0);
    // The position given is the centre: (10, 20) plus the turned offset (1, -2) puts the first
    // corner at (11, 18).
    ExpectCorners(xQuad.m_afX, 11, 11, 9, 9, "rotated x");
    ExpectCorners(xQuad.m_afY, 18, 22, 22, 18, "rotated y");
    // Given top-left, top-right, bottom-left, bottom-right; kept in corner order.
    xQuad.SetCornerColours(1, 2, 3, 4);
    EXPECT_EQ(xQuad.m_auColours[2], 4u);
    EXPECT_EQ(xQuad.m_auColours[3], 3u);
    EXPECT_EQ(xQuad.m_ucPerCornerColours, 1);
    xQuad.m_iPerDrawWord = 7;
    // The argument decides whether per-draw settings are reset: false keeps the draw word for
    // another draw, true clears it and the corner-colour flag.
    xQuad.Render(false);
    EXPECT_EQ(xQuad.m_iPerDrawWord, 7);
    xQuad.Render(true);
    EXPECT_EQ(xQuad.m_iPerDrawWord, 0);
    EXPECT_EQ(xQuad.m_ucPerCornerColours, 0);
    EXPECT_EQ(xQuad.m_ucAxisAligned, 0);
}
} // namespace
