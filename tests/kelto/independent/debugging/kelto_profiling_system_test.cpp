/*
 * Exercises the profiling timers and the on-screen profiling bar against a clock that moves only
 * when a test steps it, so times can be compared exactly. The fixture gives its clock to the frame
 * timers, and Frame steps that clock and then runs a platform update, which makes the step the
 * current frame time. The timer pool and the bar's segment count are static and outlive a test, so
 * SetUp clears both. A bar needs SetFrameData before each DrawOnScreen; the tests then read back
 * the quads or the segment count.
 */
#include <gtest/gtest.h>

#include "kelto/independent/debugging/kelto_profiling_system.h"
#include "kelto/pc/core/kelto_platformtimers.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

class ProfilingSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        // Indices and segment counts left by an earlier test would break the expectations that
        // start from timer 0 and from one segment.
        Kelto_Profiling_System::ClearAll();
        Kelto_Profiling_BarRenderer::ResetScale();
    }
    void TearDown() override
    {
        Kelto_Timers::Shutdown();
        // The clock is a member of the fixture, so the timers must let go of its address before
        // the fixture is destroyed.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    static void SetUpBar(Kelto_Profiling_BarRenderer& rxBar, float fYOffset)
    {
        // Static, so the table outlives this call whether or not the bar copies it.
        static const u32 COLOURS[2] = {0xFF112233u, 0xFF445566u};
        rxBar.SetDefaultBackgroundColours();
        // One colour for each of the two times; the last argument colours the part of the frame
        // that no time accounts for.
        rxBar.SetBarColours(COLOURS, 2, 0xFF604020u);
        rxBar.SetYOffset(fYOffset);
    }
    void Frame(double dMs)
    {
        // The clock moves first, so that the update sees the step as this frame's length.
        m_xClock.AdvanceMs(dMs);
        Platform_Update();
    }

    Kelto_TestStepClock m_xClock;
};

TEST_F(ProfilingSystemTest, SixtyFourTimersAreHandedOutThenMinusOne)
{
    Kelto_TestAssertCapture xAsserts;
    for (int i = 0; i < KELTO_PROFILING_MAX_TIMERS; ++i)
        EXPECT_EQ(Kelto_Profiling_System::AllocateTimer(), i);
    EXPECT_EQ(Kelto_Profiling_System::AllocateTimer(), -1);
    EXPECT_TRUE(xAsserts.Has("Kelto_Profiling_System - run out of timers"));
    // With the pool full, 17 becomes the one free index, so the next allocation has to return it.
    Kelto_Profiling_System::FreeTimer(17);
    EXPECT_EQ(Kelto_Profiling_System::AllocateTimer(), 17);
}

TEST_F(ProfilingSystemTest, TimersKeepTotalMinimumMaximumAndRuns)
{
    Kelto_TestAssertCapture xAsserts;
    const int iTimer = Kelto_Profiling_System::AllocateTimer();
    // Before any run the minimum reads 1e30f, the average reads 0 although there are no runs to
    // divide by, and stopping a timer that was not started gives 0 ticks.
    EXPECT_EQ(Kelto_Profiling_System::GetMinimumTime(iTimer), 1e30f);
    EXPECT_EQ(Kelto_Profiling_System::GetMaximumTime(iTimer), 0.0f);
    EXPECT_EQ(Kelto_Profiling_System::GetAverageTime(iTimer), 0.0f);
    EXPECT_EQ(Kelto_Profiling_System::StopTimer(iTimer), 0u);

    // A second start does not restart the run.
    Kelto_Profiling_System::StartTimer(iTimer);
    m_xClock.AdvanceMs(0.4);
    Kelto_Profiling_System::StartTimer(iTimer);
    m_xClock.AdvanceMs(0.2);
    // The run counts from the first start: 0.4 ms + 0.2 ms = 600,000 ticks of a nanosecond. Had
    // the second start restarted it, this would be 200,000.
    EXPECT_EQ(Kelto_Profiling_System::StopTimer(iTimer), 600000u);
    Kelto_Profiling_System::StartTimer(iTimer);
    m_xClock.AdvanceMs(0.2);
    EXPECT_EQ(Kelto_Profiling_System::StopTimer(iTimer), 200000u);
    EXPECT_EQ(Kelto_Profiling_System::GetNumRuns(iTimer), 2u);
    // StopTimer answers in ticks, these getters in seconds: 600,000 and 200,000 ticks sum to
    // 0.0008 s, or 0.0004 s on average over two runs.
    EXPECT_FLOAT_EQ(Kelto_Profiling_System::GetMinimumTime(iTimer), 0.0002f);
    EXPECT_FLOAT_EQ(Kelto_Profiling_System::GetMaximumTime(iTimer), 0.0006f);
    EXPECT_FLOAT_EQ(Kelto_Profiling_System::GetAverageTime(iTimer), 0.0004f);
    EXPECT_FLOAT_EQ(Kelto_Profiling_System::GetTotalTime(iTimer), 0.0008f);
    // A run longer than the reset minimum of 1,000,000 ticks does not become the minimum.
    Kelto_Profiling_System::ResetTimer(iTimer);
    Kelto_Profiling_System::StartTimer(iTimer);
    m_xClock.AdvanceMs(3);
    Kelto_Profiling_System::StopTimer(iTimer);
    EXPECT_FLOAT_EQ(Kelto_Profiling_System::GetMinimumTime(iTimer), 0.001f);
    EXPECT_EQ(xAsserts.Count(), 0u);

    Kelto_Profiling_System::FreeTimer(iTimer);
    Kelto_Profiling_System::StartTimer(iTimer);
    EXPECT_TRUE(xAsserts.Has("Kelto_Profiling_System - accessing unused timer"));
}

TEST_F(ProfilingSystemTest, TheBarGrowsAfterTheGrowDelayAndShrinksAfterTheShrinkDelay)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Profiling_BarRenderer xBar;
    SetUpBar(xBar, 0.0f);
    // The second time is zero and gets no quad, which is why the quad count further down allows
    // for a single bar.
    const float afTimes[2] = {0.004f, 0.0f};
    // Sets the data and draws in one step, since a draw uses up its data, and returns the shared
    // segment count.
    auto Draw = [&](u32* puQuads = nullptr) {
        Kelto_Profiling_BarRenderer::Quad axQuads[32];
        u32 uQuads = 0;
        xBar.SetFrameData(Kelto_Timers::GetFrameTime(), afTimes, 2);
        xBar.DrawOnScreen(1000.0f, 500.0f, axQuads, 32, &uQuads);
        if (puQuads)
            *puQuads = uQuads;
        return Kelto_Profiling_BarRenderer::GetNumSegments();
    };

    // Short frames: one segment.
    Frame(10);
    EXPECT_EQ(Draw(), 1);
    // 40 ms frames want 3 segments; taken once 0.5 s of them have passed.
    int iFrames = 0;
    // The first Draw here still sees the 10 ms frame. The limit of 100 ends the loop if the bar
    // fails to grow.
    while (Draw() == 1 && iFrames < 100)
    {
        Frame(40);
        ++iFrames;
    }
    // 12 frames of 40 ms make 480 ms, short of the 0.5 s delay; the 13th makes 520 ms.
    EXPECT_EQ(iFrames, 13);
    u32 uQuads = 0;
    Draw(&uQuads);
    // Three background segments, one bar, the unprofiled rest.
    EXPECT_EQ(uQuads, 3u + 1u + 1u);
    // Back to short frames: the bar stays wide for 1.5 s.
    iFrames = 0;
    while (Draw() == 3 && iFrames < 500)
    {
        Frame(10);
        ++iFrames;
    }
    // 1.5 s of 10 ms frames, give or take the rounding of the summed frame times.
    EXPECT_NEAR(iFrames, 150, 1);
    EXPECT_EQ(Kelto_Profiling_BarRenderer::GetNumSegments(), 1);
    EXPECT_EQ(xAsserts.Count(), 0u);

    // Data is needed before every draw.
    xBar.DrawOnScreen(1000.0f, 500.0f, nullptr, 0, nullptr);
    EXPECT_TRUE(xAsserts.Has("You must provide new data every frame"));
}

TEST_F(ProfilingSystemTest, TheBarLaysEachTimeOverTheSegmentsInPixels)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Profiling_BarRenderer xBar;
    SetUpBar(xBar, 0.5f);
    Frame(10);
    // One segment of 1/60 s over 800 of 1000 pixels.
    const float afTimes[2] = {1.0f / 120.0f, 1.0f / 240.0f};
    // The two times and the rest fill the segment: 1/120 s is half of 1/60 s and takes 400 pixels
    // from x = 100, 1/240 s takes 200 from x = 500, and the 1/240 s left over takes the last 200.
    xBar.SetFrameData(1.0f / 60.0f, afTimes, 2);
    Kelto_Profiling_BarRenderer::Quad axQuads[8];
    u32 uQuads = 0;
    xBar.DrawOnScreen(1000.0f, 500.0f, axQuads, 8, &uQuads);
    // Stops the test here on a wrong count, as the checks below would read quads that were not
    // filled in.
    ASSERT_EQ(uQuads, 4u);
    EXPECT_FLOAT_EQ(axQuads[0].fX, 100.0f);
    EXPECT_FLOAT_EQ(axQuads[0].fWidth, 800.0f);
    EXPECT_FLOAT_EQ(axQuads[0].fHeight, 9.0f);
    EXPECT_EQ(axQuads[0].uARGB, 0xFF666666u);
    EXPECT_FLOAT_EQ(axQuads[1].fX, 100.0f);
    // The offset of 0.5 on a height of 500 gives 250, and the time bars sit 2 pixels below that.
    EXPECT_FLOAT_EQ(axQuads[1].fY, 252.0f);
    EXPECT_FLOAT_EQ(axQuads[1].fWidth, 400.0f);
    EXPECT_EQ(axQuads[1].uARGB, 0xFF112233u);
    EXPECT_FLOAT_EQ(axQuads[2].fX, 500.0f);
    EXPECT_FLOAT_EQ(axQuads[2].fWidth, 200.0f);
    EXPECT_EQ(axQuads[3].uARGB, 0xFF604020u);
    EXPECT_NEAR(axQuads[3].fWidth, 200.0f, 0.01f);
    EXPECT_EQ(xAsserts.Count(), 0u);
}
} // namespace
