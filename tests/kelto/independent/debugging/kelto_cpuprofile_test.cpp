/*
 * Times nested CPU timers against a clock that moves only when a test advances it, so tick counts
 * can be compared exactly. Starts and stops work as a stack: a stop has to name the innermost
 * running timer, and inner time is taken off the timer around it. The profiler state, the timer
 * names and the installed clock are shared, so the fixture resets them around each test. The last
 * test runs whole frames through the profiler and counts the lines of its log file.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// One millisecond of the test clock in timer ticks, so AdvanceMs(2) adds 2 * MS.
const u64 MS = 1000000;

class CPUProfileTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // Calls from other threads are ignored, so the thread running the test must be recorded as
        // the main one before it starts a timer.
        Kelto_Platform_RecordMainThread();
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_CPUProfile::Initialise();
        Kelto_CPUProfile::ResetTimers();
        // Names survive from one test to the next, and giving a type a different name is reported,
        // so old ones are cleared.
        Kelto_CPUProfile::ClearTimerNames();
    }
    void TearDown() override
    {
        // A failed check can leave timers open. The loop relies on a reset bringing the depth down
        // and repeats it until none is left.
        while (Kelto_CPUProfile::GetDepth())
            Kelto_CPUProfile::ResetTimers();
        Kelto_CPUProfile::Shutdown();
        // The clock is a member of the fixture, so the timers must let go of its address before
        // the fixture is destroyed.
        Kelto_Timers::SetClock(nullptr);
        ConsoleTest::TearDown();
    }

    Kelto_TestStepClock m_xClock;
};

TEST_F(CPUProfileTest, InnerTimeIsTakenFromTheEnclosingTimerButNotFromTheOutermost)
{
    struct Case
    {
        const char* szName;
        bool bFramesTimedBefore;
        bool bUnderTotalFrame;
        u64 uExpected25;
        bool bReported;
    };
    // Timer 25 runs for 1 + 2 + 2 = 5 ms, of which 2 ms belong to 28. Under the total frame it
    // keeps 5 - 2 = 3 ms. With no frame timer, 25 is itself the outermost and keeps all 5.
    const Case axCases[] = {
        {"in a frame", false, true, 3 * MS, false},
        // A program that never times its frames (this server) starts its timers outermost.
        {"never timing frames", false, false, 5 * MS, false},
        {"outside a frame of a program that times them", true, false, 5 * MS, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Forgets whether frames were timed in the case before; otherwise the second and third
        // cases would depend on their order.
        Kelto_CPUProfile::Initialise();
        if (c.bFramesTimedBefore)
        {
            Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__TOTALFRAME);
            Kelto_CPUProfile::StopTimer(KELTO_CPU_PROFILE__TOTALFRAME);
        }
        // Created per case and after the trial frame, so it holds only what this case reports.
        Kelto_TestAssertCapture xAsserts;
        Kelto_CPUProfile::ResetTimers();
        if (c.bUnderTotalFrame)
            Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__TOTALFRAME);
        Kelto_CPUProfile::StartTimer(25);
        m_xClock.AdvanceMs(1);
        Kelto_CPUProfile::StartTimer(28);
        m_xClock.AdvanceMs(2);
        Kelto_CPUProfile::StopTimer(28);
        m_xClock.AdvanceMs(2);
        Kelto_CPUProfile::StopTimer(25);
        if (c.bUnderTotalFrame)
            Kelto_CPUProfile::StopTimer(KELTO_CPU_PROFILE__TOTALFRAME);
        EXPECT_EQ(Kelto_CPUProfile::GetTimerTicks(28), 2 * MS);
        EXPECT_EQ(Kelto_CPUProfile::GetTimerTicks(25), c.uExpected25);
        // The total frame keeps its full 5 ms although 25 ran inside it.
        EXPECT_EQ(Kelto_CPUProfile::GetTimerTicks(KELTO_CPU_PROFILE__TOTALFRAME), c.bUnderTotalFrame ? 5 * MS : 0);
        EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);
        // A misplaced start is reported and then counted.
        EXPECT_EQ(xAsserts.Has("Starting a timer before the total frame timer has been started"), c.bReported);
    }
}

TEST_F(CPUProfileTest, MisuseIsReportedAndChangesNothing)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__TOTALFRAME);
    Kelto_CPUProfile::StartTimer(25);
    Kelto_CPUProfile::StartTimer(28);
    m_xClock.AdvanceMs(1);
    // The wrong type: nothing stops.
    Kelto_CPUProfile::StopTimer(25);
    EXPECT_TRUE(xAsserts.Has("Attempting to stop profile 25 , expecting to stop profile 28"));
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 3u);
    EXPECT_EQ(Kelto_CPUProfile::GetTimerTicks(25), 0u);

    // Types outside 0 to 86.
    Kelto_CPUProfile::StartTimer(87);
    Kelto_CPUProfile::StartTimer(-1);
    EXPECT_TRUE(xAsserts.Has("bad timer index"));
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 3u);

    // Eight levels deep, a ninth start is refused.
    for (int iType = 30; iType < 35; ++iType)
        Kelto_CPUProfile::StartTimer(iType);
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 8u);
    EXPECT_FALSE(xAsserts.Has("Too many nested CPU timers"));
    Kelto_CPUProfile::StartTimer(40);
    EXPECT_TRUE(xAsserts.Has("Too many nested CPU timers"));
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 8u);
    // Timers are closed in the reverse of their start order, as each stop must match the innermost
    // one.
    for (int iType = 34; iType >= 30; --iType)
        Kelto_CPUProfile::StopTimer(iType);
    Kelto_CPUProfile::StopTimer(28);
    Kelto_CPUProfile::StopTimer(25);
    Kelto_CPUProfile::StopTimer(KELTO_CPU_PROFILE__TOTALFRAME);
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);

    Kelto_CPUProfile::StopTimer(25);
    EXPECT_TRUE(xAsserts.Has("Not currently profiling anything , so can't stop"));
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);
}

TEST_F(CPUProfileTest, OnlyTheMainThreadIsTimedAndOnlyWhileRunning)
{
    Kelto_TestAssertCapture xAsserts;
    std::thread xWorker([] {
        Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__TOTALFRAME);
        Kelto_CPUProfile::StartTimer(25);
        Kelto_CPUProfile::StopTimer(25);
        // On the main thread this stop would be reported, as 40 was never started. From the worker
        // it must pass without a report.
        Kelto_CPUProfile::StopTimer(40);
    });
    xWorker.join();
    EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u);

    {
        Kelto_CPUProfile_PauseScope xPause;
        EXPECT_TRUE(Kelto_CPUProfile::IsPaused());
        // Nothing is started while paused, so no stop is needed to keep the depth at zero.
        Kelto_CPUProfile::StartTimer(25);
        EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);
        {
            // Already paused: the inner scope leaves the state to the outer one.
            Kelto_CPUProfile_PauseScope xInner;
        }
        EXPECT_TRUE(Kelto_CPUProfile::IsPaused());
    }
    EXPECT_FALSE(Kelto_CPUProfile::IsPaused());
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(CPUProfileTest, RenamingATypeIsReportedAndKeepsTheNewName)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_CPUProfile::SetTimerName(38, "Entity Render - Render Hierarchy");
    // The same name again is no conflict; a report is due only when the text differs.
    Kelto_CPUProfile::SetTimerName(38, "Entity Render - Render Hierarchy");
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_CPUProfile::SetTimerName(38, "Video-to-texture");
    EXPECT_TRUE(
        xAsserts.Has("same timer, different name. From 'Entity Render - Render Hierarchy' to 'Video-to-texture'"));
    EXPECT_STREQ(Kelto_CPUProfile::GetTimerName(38), "Video-to-texture");
}

TEST_F(CPUProfileTest, TheLogGetsItsHeaderOnceAndOneLineEveryFramesPerEntryPlusOneSummaries)
{
    // The log's name is given to the fixture's log helper before logging is switched on.
    m_xLogs.Track("CPUProfileLog.csv");
    Kelto_CPUProfile::SetTimerName(25, "Physics Update");
    Run("Profiling.CPULogging 1");
    Run("Profiling.CPUBars 0");
    // Each round is one timed frame of 4 + 12 = 16 ms, closed by the call that makes a summary of
    // it.
    auto Summaries = [&](int iCount) {
        for (int i = 0; i < iCount; ++i)
        {
            Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__TOTALFRAME);
            Kelto_CPUProfile::StartTimer(25);
            m_xClock.AdvanceMs(4);
            Kelto_CPUProfile::StopTimer(25);
            m_xClock.AdvanceMs(12);
            Kelto_CPUProfile::StopTimer(KELTO_CPU_PROFILE__TOTALFRAME);
            Kelto_CPUProfile::EndFrame(0.0f, 2, 2);
            Kelto_DebugText_Render();
        }
    };
    auto Lines = [&] {
        const std::string sLog = m_xLogs.Read("CPUProfileLog.csv");
        return Kelto_Occurrences(sLog, "\n");
    };

    // A line is written once per setting plus one summaries, so 0 gives a line for each: three
    // lines after the header.
    Run("Profiling.CPULoggingFramesPerEntry 0");
    Summaries(3);
    EXPECT_EQ(Lines(), 1 + 3);
    const std::string sLog = m_xLogs.Read("CPUProfileLog.csv");
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // log begins.
    EXPECT_EQ(sLog.rfind("Frame#, 0 - Unknown, 1 - Unknown, ", 0), 0u);
    EXPECT_NE(sLog.find("25 - Physics Update, "), std::string::npos);
    EXPECT_NE(sLog.find(
                  "86 - Unknown, 87 - Unprofiled, Cam Pos x, Cam Pos y, Cam Pos z, Cam Fwd x, Cam Fwd y, Cam Fwd z\r\n"),
              std::string::npos);
    // Frame number, whole-frame average, 86 averages and the unprofiled average.
    const std::string sLast = sLog.substr(sLog.rfind('\n', sLog.size() - 2) + 1);
    // 1 + 1 + 86 + 1 = 89 values have 88 separators between them.
    EXPECT_EQ(Kelto_Occurrences(sLast, ", "), 1 + 1 + 86);

    Run("Profiling.CPULoggingFramesPerEntry 100");
    // At 100 a line needs 101 summaries. These 100 write nothing, the single one after them
    // completes the line, and a further 101 make exactly one more.
    Summaries(100);
    EXPECT_EQ(Lines(), 1 + 3);
    Summaries(1);
    EXPECT_EQ(Lines(), 1 + 4);
    Summaries(101);
    EXPECT_EQ(Lines(), 1 + 5);
    // Logging and bars get the opposite of what this test set at its start.
    Run("Profiling.CPULogging 0");
    Run("Profiling.CPUBars 1");
}
} // namespace
