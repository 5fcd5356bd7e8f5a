/*
 * Checks the render analysis helpers for axis ticks, heat colours and mode switches, and the
 * settings of a textured quad. The analysis state is static: looking up a heat colour widens an
 * observed range, and callers set a mode through a pointer to its switch. Both take effect at the
 * next Update, which moves the displayed range and settles the mode.
 */
#include <gtest/gtest.h>

#include "kelto/independent/debugging/kelto_renderanalysis.h"
#include "kelto/independent/debugging/kelto_texturedquad.h"
#include "support/kelto_test_asserts.h"

namespace
{

TEST(RenderAnalysisTest, TickStepsFollowTheRange)
{
    struct Case
    {
        float fRange;
        float fStep;
        int iDecimals;
    };
    // The steps cut these ranges into 3 to 8 parts: 3000 / 1000 is 3, 0.02 / 0.0025 is 8. The
    // decimals are those needed to print the step in full, so 0.0025 takes 4 and 10 takes none.
    const Case CASES[] = {{1.0f, 0.25f, 2}, {50.0f, 10.0f, 0}, {10.0f, 2.5f, 1}, {0.02f, 0.0025f, 4}, {3000.0f, 1000.0f, 0}};
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.fRange);
        float fStep = 0.0f;
        int iDecimals = -1;
        Kelto_RenderAnalysis::GetTickStep(c.fRange, &fStep, &iDecimals);
        EXPECT_FLOAT_EQ(fStep, c.fStep);
        EXPECT_EQ(iDecimals, c.iDecimals);
    }
}

TEST(RenderAnalysisTest, HeatColoursBlendAlongTheTable)
{
    Kelto_RenderAnalysis::Reset();
    Kelto_RenderAnalysis::SetHeatDisplay(true, 0.0f, 1.0f, "overdraw");
    struct Case
    {
        float fValue;
        u32 uARGB;
    };
    // Values outside the range take the end colours, black for -3 and white for 7. 0.1 lies
    // between table entries and blends to a half-strength blue.
    const Case CASES[] = {{0.4f, 0xFF00FF00u}, {0.6f, 0xFFFFFF00u}, {-3.0f, 0xFF000000u}, {7.0f, 0xFFFFFFFFu},
                          {0.1f, 0xFF000080u}};
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.fValue);
        EXPECT_EQ(Kelto_RenderAnalysis::GetHeatColour(c.fValue).GetARGB(true), c.uARGB);
    }
    // The values seen widen the observed range, which the display follows by a tenth a frame.
    Kelto_RenderAnalysis::Update();
    // The lookups above saw -3 to 7, a range of 10, while the display stood at 0 with a range of
    // 1. A tenth of the way gives 0 - 0.3 = -0.3 and 1 + 0.9 = 1.9.
    EXPECT_FLOAT_EQ(Kelto_RenderAnalysis::GetDisplayMinimum(), -0.3f);
    EXPECT_FLOAT_EQ(Kelto_RenderAnalysis::GetDisplayRange(), 1.9f);
    EXPECT_EQ(Kelto_RenderAnalysis::GetLevelGrey(false).GetARGB(true), 0xFF060606u);
    EXPECT_EQ(Kelto_RenderAnalysis::GetLevelGrey(true).GetARGB(true), 0xFF404040u);
}

TEST(RenderAnalysisTest, ModeSwitchesSelectAndClearModes)
{
    Kelto_RenderAnalysis::Update();
    EXPECT_EQ(Kelto_RenderAnalysis::GetMode(), 0);
    EXPECT_TRUE(*Kelto_RenderAnalysis::GetModeSwitch(0));
    *Kelto_RenderAnalysis::GetModeSwitch(1) = true;
    Kelto_RenderAnalysis::Update();
    EXPECT_TRUE(Kelto_RenderAnalysis::IsMode(1));
    // Switch 0 was still on when switch 1 was set, so Update has to turn the old one off.
    for (int i = 0; i < KELTO_RENDERANALYSIS_NUM_MODES; ++i)
        EXPECT_EQ(*Kelto_RenderAnalysis::GetModeSwitch(i), i == 1);
    *Kelto_RenderAnalysis::GetModeSwitch(1) = false;
    // With the current mode's switch off none is selected, and Update falls back to mode 0 and
    // turns its switch on.
    Kelto_RenderAnalysis::Update();
    EXPECT_TRUE(Kelto_RenderAnalysis::IsMode(0));
    EXPECT_TRUE(*Kelto_RenderAnalysis::GetModeSwitch(0));
}

TEST(TexturedQuadTest, ANewQuadCoversTheScreenAndKeepsItsSettings)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_TexturedQuad xQuad;
    EXPECT_FLOAT_EQ(xQuad.GetWidth(), 800.0f);
    EXPECT_FLOAT_EQ(xQuad.GetHeight(), 600.0f);
    // The rectangle is given in fractions of the screen size that follows, so 0 to 1 covers all
    // 1280 by 720 pixels.
    xQuad.SetRectangleOnScreen(0.0f, 0.0f, 1.0f, 1.0f, 1280.0f, 720.0f);
    EXPECT_FLOAT_EQ(xQuad.GetX(), 0.0f);
    EXPECT_FLOAT_EQ(xQuad.GetY(), 0.0f);
    EXPECT_FLOAT_EQ(xQuad.GetWidth(), 1280.0f);
    EXPECT_FLOAT_EQ(xQuad.GetHeight(), 720.0f);
    EXPECT_EQ(xQuad.GetSettingWord(), 1u);
    EXPECT_EQ(xQuad.GetAlpha(), 255u);
    EXPECT_TRUE(xQuad.CreateTexture(64, 32));
    EXPECT_EQ(xQuad.GetTextureWidth(), 64);
    EXPECT_EQ(xQuad.GetTextureHeight(), 32);
    xQuad.SetTint(true, Kelto_RGBA(0x0076B6FFu));
    EXPECT_EQ(xQuad.GetTintARGB(), 0x0076B6FFu);
    EXPECT_EQ(xAsserts.Count(), 0u);
    const float afValues[4] = {1, 2, 3, 4};
    // Every count passed here is 2, so the channel count is neither 1 nor 3 and the data is
    // refused with an assert.
    xQuad.SetData(afValues, 2, 2, 2, 2, 0xFF00);
    EXPECT_TRUE(xAsserts.Has("Channel count can only be 1 or 3"));
    xQuad.Render();
}
} // namespace
