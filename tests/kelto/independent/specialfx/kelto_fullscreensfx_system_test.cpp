/*
 * Steps a test clock to drive the static full-screen fade and checks its overlay colour, its
 * completion flags, the reports for misuse and the render step that draws it. A test requests a
 * fade, advances time with Frame, which steps the timers before it updates the fade, and then
 * reads the getters. The fade and the game time scale are static state shared by the tests, so the
 * fixture initialises the fade before each one and afterwards shuts it down and puts the scale
 * back to 1. Draws arrive as strings in the recording hooks.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
typedef Kelto_FullScreenSFX_System Fades;
const u32 BLACK = 0xFF000000u;

class FullScreenFadeTest : public ::testing::Test
{
protected:
    void SetUp() override { Fades::Initialise(); }
    void TearDown() override
    {
        Fades::Shutdown();
        // The first test ends with the scale at 0; left there, a game-time fade in a later test
        // would stand still.
        Kelto_Timers::SetGameTimeScale(1.0f);
    }

    // fSeconds of real time in frames of at most 0.125 s (the timers clamp a frame to 0.2 s),
    // each followed by the fade's update.
    void Frame(f32 fSeconds)
    {
        while (fSeconds > 0.0f)
        {
            // Frame(0.5f) makes four steps of 0.125 s and Frame(0.02f) a single short one. The
            // last step equals what is left, so the subtraction reaches exactly 0 and the loop
            // ends. Since 0.125 is a power of two, sums such as 0.25 and 0.5 are exact, which the
            // alpha comparisons rely on.
            const f32 fStep = fSeconds < 0.125f ? fSeconds : 0.125f;
            m_xClock.StepFrames(1, fStep);
            Fades::UpdateFade();
            fSeconds -= fStep;
        }
    }
    u32 Alpha() const { return Fades::GetOverlayColour() >> 24; }

    Kelto_TestClock m_xClock;
    SpecialFXRecordingHooks m_xHooks;
};

TEST_F(FullScreenFadeTest, InstantFadesCoverAtTheFirstUpdateAndEndAtTheFirstUpdate)
{
    Kelto_TestAssertCapture xAsserts;
    Fades::RequestFade(Fades::FADE_TO_COLOUR, 0.0f, 0xFF102030u, Fades::PASS_2D, true);
    EXPECT_EQ(Fades::GetOverlayColour(), 0x00102030u) << "a fade to colour starts transparent";
    // Complete does not yet mean covered here: the alpha read just above is still 0 until the
    // first update.
    EXPECT_TRUE(Fades::IsFadeComplete()) << "remaining time is already 0";
    Frame(0.02f);
    EXPECT_EQ(Fades::GetOverlayColour(), 0xFF102030u);
    EXPECT_TRUE(Fades::IsFadeActive());
    EXPECT_TRUE(Fades::IsFadeComplete());
    Frame(0.02f);
    EXPECT_TRUE(Fades::IsFadeComplete()) << "it stays covered and complete";

    // The fade back from the colour reached is accepted without a report.
    Fades::RequestFade(Fades::FADE_FROM_COLOUR, 0.0f, 0xFF102030u, Fades::PASS_2D, true);
    EXPECT_TRUE(Fades::IsFadeActive());
    // A fade back of length 0 is not complete on request, unlike the fade to colour above: it
    // counts as complete once it is no longer active.
    EXPECT_FALSE(Fades::IsFadeComplete());
    Frame(0.02f);
    EXPECT_FALSE(Fades::IsFadeActive());
    EXPECT_TRUE(Fades::IsFadeComplete());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // Paused, an instant fade back still ends at its first update.
    Fades::RequestFade(Fades::FADE_FROM_COLOUR, 0.0f, BLACK, Fades::PASS_2D, true);
    Kelto_Timers::SetGameTimeScale(0.0f);
    Frame(0.02f);
    EXPECT_FALSE(Fades::IsFadeActive());
}

TEST_F(FullScreenFadeTest, GameTimeFadesStandStillWhilePausedAndRealTimeFadesGoOn)
{
    struct Case
    {
        bool bGameTime;
        u32 uAlphaAfterPausedFrames;
    };
    // 0.25 s of 1 s run before the pause: alpha 0x80 * 0.25 = 32; paused for another 0.5 s.
    const Case axCases[] = {{true, 32u}, {false, 96u}};
    // The two cases differ only in the clock the fade follows. In real time 0.75 s have run after
    // the pause, so alpha is 128 * 0.75 = 96; in game time it keeps the 32.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.bGameTime);
        // A fade to colour stays active after it has finished, so the one held by the previous
        // case has to be dropped before the next request.
        Fades::CancelFade();
        Kelto_Timers::SetGameTimeScale(1.0f);
        Fades::RequestFade(Fades::FADE_TO_COLOUR, 1.0f, 0x80FFFFFFu, Fades::PASS_SCREEN, c.bGameTime);
        Frame(0.25f);
        EXPECT_EQ(Alpha(), 32u);
        Kelto_Timers::SetGameTimeScale(0.0f);
        Frame(0.5f);
        EXPECT_EQ(Alpha(), c.uAlphaAfterPausedFrames);
        EXPECT_FALSE(Fades::IsFadeComplete());
        Kelto_Timers::SetGameTimeScale(1.0f);
        // At most 0.75 s are left, so this runs past the end and shows that the remaining time
        // stops at 0 instead of going negative.
        Frame(1.0f);
        EXPECT_TRUE(Fades::IsFadeComplete());
        EXPECT_EQ(Fades::GetRemainingFadeTime(), 0.0f) << "a fade to colour holds at 0";
        EXPECT_EQ(Fades::GetOverlayColour(), 0x80FFFFFFu);
    }
}

TEST_F(FullScreenFadeTest, AlphaIsTheFullAlphaTimesTheStepRoundedToTheNearest)
{
    struct Case
    {
        Fades::Fade_Type eType;
        u32 uColour;
        f32 fElapsed;
        u32 uAlpha;
    };
    // With a length of 1 s the elapsed time is also the step. 0x65 is 101, and 101 * 0.25 = 25.25
    // gives 25; a fade back uses the rest of the step, so 255 * 0.75 = 191.25 gives 191.
    // Truncation would fail the rows with 127.5, 0.75 and 5.5.
    const Case axCases[] = {
        {Fades::FADE_TO_COLOUR, 0xFF000000u, 0.5f, 128u},   // 127.5 rounds up
        {Fades::FADE_TO_COLOUR, 0x65000000u, 0.25f, 25u},   // 25.25
        {Fades::FADE_TO_COLOUR, 0x03000000u, 0.25f, 1u},    // 0.75
        {Fades::FADE_FROM_COLOUR, 0xFF000000u, 0.25f, 191u}, // 191.25
        {Fades::FADE_FROM_COLOUR, 0x0B000000u, 0.5f, 6u},    // 5.5 rounds up
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uColour);
        Fades::CancelFade();
        Fades::RequestFade(c.eType, 1.0f, c.uColour, Fades::PASS_SCREEN, false);
        Frame(c.fElapsed);
        EXPECT_EQ(Alpha(), c.uAlpha);
        // Only alpha follows the fade; red, green and blue stay as requested and are not
        // multiplied by it.
        EXPECT_EQ(Fades::GetOverlayColour() & 0xFFFFFFu, c.uColour & 0xFFFFFFu);
    }
}

TEST_F(FullScreenFadeTest, AFadeBackIsNeverCompleteUntilItHasEnded)
{
    Fades::RequestFade(Fades::FADE_FROM_COLOUR, 1.5f, BLACK, Fades::PASS_SCREEN, true);
    EXPECT_EQ(Fades::GetOverlayColour(), BLACK) << "a fade back starts covered";
    // One above the largest 8-bit alpha, so the first comparison holds for whatever alpha the
    // first frame gives.
    u32 uPreviousAlpha = 256;
    int iFrames = 0;
    // The limit of 100 frames lets the test fail rather than hang if the fade never ends.
    while (Fades::IsFadeActive() && iFrames < 100)
    {
        EXPECT_FALSE(Fades::IsFadeComplete()) << "frame " << iFrames;
        Frame(0.1f);
        ++iFrames;
        if (Fades::IsFadeActive())
        {
            EXPECT_LT(Alpha(), uPreviousAlpha);
            uPreviousAlpha = Alpha();
        }
    }
    // 1.5 s in frames of 0.1 s: the fade ends at the fifteenth (give a frame for rounding).
    EXPECT_GE(iFrames, 15);
    EXPECT_LE(iFrames, 16);
    EXPECT_TRUE(Fades::IsFadeComplete());
}

TEST_F(FullScreenFadeTest, MisuseIsReportedAndTheRequestStillTakesEffect)
{
    Kelto_TestAssertCapture xAsserts;
    // A fade back in another colour than the one reached.
    Fades::RequestFade(Fades::FADE_TO_COLOUR, 0.0f, BLACK, Fades::PASS_SCREEN, true);
    Frame(0.02f);
    // The cover is already reached, so the different colour is the only thing wrong with this
    // request.
    Fades::RequestFade(Fades::FADE_FROM_COLOUR, 1.0f, 0xFFFFFFFFu, Fades::PASS_SCREEN, true);
    EXPECT_EQ(xAsserts.Count("Fade already active. Call CancelFade() before requesting a new one."), 1u);
    EXPECT_EQ(Fades::GetFadeType(), Fades::FADE_FROM_COLOUR);
    EXPECT_EQ(Fades::GetOverlayColour(), 0xFFFFFFFFu);
    Frame(0.5f);
    EXPECT_EQ(Fades::GetOverlayColour(), 0x80FFFFFFu);

    // A fade back before the fade to colour has reached its colour.
    xAsserts.Clear();
    Fades::CancelFade();
    Fades::RequestFade(Fades::FADE_TO_COLOUR, 1.0f, BLACK, Fades::PASS_SCREEN, true);
    Frame(0.5f);
    Fades::RequestFade(Fades::FADE_FROM_COLOUR, 1.0f, BLACK, Fades::PASS_SCREEN, true);
    // The colour matches this time, but the cover is only half reached after 0.5 s of 1 s.
    EXPECT_EQ(xAsserts.Count("Fade already active."), 1u);

    // Alpha 0: reported; the fade runs and stays invisible.
    xAsserts.Clear();
    Fades::CancelFade();
    Fades::RequestFade(Fades::FADE_TO_COLOUR, 1.0f, 0x00FF0000u, Fades::PASS_SCREEN, true);
    EXPECT_EQ(xAsserts.Count("Alpha is 0 in specified colour."), 1u);
    // The count also finds the text of the checked expression, not just the message.
    EXPECT_EQ(xAsserts.Count("uColour >> 24"), 1u);
    Frame(2.0f);
    EXPECT_TRUE(Fades::IsFadeComplete());
    EXPECT_EQ(Fades::GetOverlayColour(), 0x00FF0000u);

    // FADE_NONE as a request: reported, and it ends the fade.
    xAsserts.Clear();
    Fades::RequestFade(Fades::FADE_NONE, 1.0f, BLACK, Fades::PASS_SCREEN, true);
    EXPECT_EQ(xAsserts.Count("Invalid fade type requested."), 1u);
    EXPECT_FALSE(Fades::IsFadeActive());
}

TEST_F(FullScreenFadeTest, EachPassIsDrawnOnlyByItsOwnStep)
{
    Fades::Render2D();
    Fades::RenderScreen();
    EXPECT_TRUE(m_xHooks.Take().empty()) << "nothing is drawn without a fade";

    Fades::RequestFade(Fades::FADE_TO_COLOUR, 0.0f, BLACK, Fades::PASS_2D, true);
    Frame(0.02f);
    Fades::RenderScreen();
    EXPECT_TRUE(m_xHooks.Take().empty());
    Fades::Render2D();
    EXPECT_EQ(m_xHooks.Take(), std::vector<std::string>{"quad ff000000"});

    Fades::CancelFade();
    Fades::RequestFade(Fades::FADE_TO_COLOUR, 1.0f, 0xFF0000FFu, Fades::PASS_SCREEN, true);
    Frame(0.5f);
    Fades::Render2D();
    EXPECT_TRUE(m_xHooks.Take().empty());
    Fades::RenderScreen();
    // Half of alpha 0xFF is 127.5, rounded up to 0x80; the hook writes the colour as hexadecimal
    // digits.
    EXPECT_EQ(m_xHooks.Take(), std::vector<std::string>{"quad 800000ff"});

    Fades::Reset();
    Fades::RenderScreen();
    EXPECT_TRUE(m_xHooks.Take().empty()) << "a reset cancels the fade";
}
} // namespace
