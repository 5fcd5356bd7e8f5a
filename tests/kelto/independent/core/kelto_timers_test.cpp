/*
 * Runs the game timers and the platform's frame wait on a fake nanosecond clock, so that frame
 * lengths, sleeps and yields are exact numbers instead of real delays. A test moves the clock by a
 * frame's work and calls Platform_Update, which under a frame rate cap sleeps to a margin before
 * the deadline, yields for the rest and then advances the timers. The fake clock records the
 * sleeps and counts the yields, and can make both run late. Clock, cap and wake margin are global,
 * so the fixture installs them before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformtimers.h"

namespace
{
const s64 MS = 1000000;
const s64 US = 1000;
// The frame wait's early wake in ticks of the 1 GHz test clock, worked out as the wait does;
// the fixture sets the margin to its upper bound whatever this machine measured.
const s64 WAKE_MARGIN = static_cast<s64>(static_cast<f64>(1.0e9f) * PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS);

// Nanosecond clock that only moves when told to: sleeps land on their
// deadline (plus an optional overshoot) and each yield moves a fixed step.
class TimerFakeClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override
    {
        // The length asked for is recorded before the clock moves; a deadline already past gives a
        // value of zero or less and does not turn the clock back.
        m_aiSleeps.push_back(iDeadline - m_iNow);
        if (iDeadline > m_iNow)
            m_iNow = iDeadline;
        // A pattern replaces the fixed overshoot. This sleep is already in the list, hence the
        // size less one: with {0, 20, 250, 90} us the first sleep is on time and the fifth starts
        // the pattern again.
        if (m_aiOvershootPattern.empty())
            m_iNow += m_iSleepOvershoot;
        else
            m_iNow += m_aiOvershootPattern[(m_aiSleeps.size() - 1) % m_aiOvershootPattern.size()];
    }
    void Yield() override
    {
        // Counting comes before the pattern lookup, so the first yield of a new clock takes
        // element 1 of the pattern and not element 0.
        ++m_uYields;
        if (m_aiYieldPattern.empty())
        {
            m_iNow += m_iYieldStep;
            return;
        }
        m_iNow += m_aiYieldPattern[m_uYields % m_aiYieldPattern.size()];
    }

    s64 m_iNow = 1000 * MS;
    // One microsecond per yield lets a test turn the yield count straight into time waited.
    s64 m_iYieldStep = 1 * US;
    s64 m_iSleepOvershoot = 0;
    u32 m_uYields = 0;
    std::vector<s64> m_aiSleeps;
    std::vector<s64> m_aiYieldPattern;
    std::vector<s64> m_aiOvershootPattern;
};

class TimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes in before Initialise so that the timers start from fake time. The margin
        // is replaced after Initialise, once the value to be restored has been read.
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        m_dMeasuredMargin = Platform_GetFrameWakeMargin();
        Platform_SetFrameWakeMargin(PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS);
    }
    void TearDown() override
    {
        Platform_SetFrameWakeMargin(m_dMeasuredMargin);
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetMaxFrameRate(0.0f);
        // m_xClock dies with the fixture, so the timers must let go of it here. The Reset that
        // follows then starts from the clock that has taken its place and not from a fake tick
        // count.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    // One frame whose work takes iWork ticks.
    void Frame(s64 iWork)
    {
        // Without a cap the frame ends right here. With one, Platform_Update may move the same
        // clock further by sleeping and yielding, so a frame can last longer than iWork.
        m_xClock.m_iNow += iWork;
        Platform_Update();
    }

    TimerFakeClock m_xClock;
    f64 m_dMeasuredMargin = 0.0;
};
} // namespace

TEST_F(TimersTest, StartValues)
{
    EXPECT_EQ(Kelto_Timers::GetFrameNumber(), 0u);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 0u);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameRate(), 60.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameTime(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetAverageFrameRate(), 60.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetGameTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetRealTime(), 0.0f);
    EXPECT_FALSE(Kelto_Timers::IsSyncedTimeValid());
}

TEST_F(TimersTest, UncappedLongFrameIsClampedForTheClocksButNotForTheMilliseconds)
{
    Frame(1000 * MS);
    EXPECT_TRUE(m_xClock.m_aiSleeps.empty());
    EXPECT_EQ(m_xClock.m_uYields, 0u);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameRate(), 5.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameTime(), 0.2f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetRealTime(), 0.2f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetGameTime(), 0.2f);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 1000u);
    EXPECT_EQ(Kelto_Timers::GetFrameNumber(), 1u);
}

TEST_F(TimersTest, FramesLongerThan32BitsOfTicksAreMeasuredInFull)
{
    // 5 s is past 2^32 ns; the low words' difference would read 705 ms.
    m_xClock.m_iNow = (s64(1) << 32) - 3 * MS;
    // Reset makes the current tick the frame start. It lies 3 ms before 2^32, so the frame both
    // crosses that boundary and is longer than 32 bits can hold.
    Kelto_Timers::Reset();
    Frame(5000 * MS);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 5000u);
    Kelto_Timers::UpdateSyncedTime(100.0f, 0.0f, true);
    Frame(4500 * MS);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 9500u);
    // 100 + 4.5 s: the synced clock takes the whole frame, not the 0.2 s the game clocks are held
    // to.
    EXPECT_FLOAT_EQ(Kelto_Timers::GetSyncedTime(), 104.5f);
}

TEST_F(TimersTest, MicrosecondsCarryIntoMilliseconds)
{
    Frame(1500 * US);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 1u);
    // The half millisecond left from the first frame is carried: 0.5 + 1.5 = 2 whole ones, so the
    // total is 3 and not 2.
    Frame(1500 * US);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 3u);
    m_xClock.m_iNow += 2600 * US;
    // Within a frame the elapsed time is rounded to the nearest millisecond: 2.6 becomes 3, on top
    // of the 3 counted so far.
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStartNow(), 6u);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetTimeSinceFrameStartUnclamped(), 0.0026f);
    m_xClock.m_iNow += 500 * MS;
    EXPECT_FLOAT_EQ(Kelto_Timers::GetTimeSinceFrameStart(), 0.2f);
}

TEST_F(TimersTest, TheInFrameClockNeverStepsBackAtTheNextFrame)
{
    // 1.2 ms leaves 0.2 ms over; 1.6 ms more rounds the in-frame clock up to 3,
    // while the frame that ends there counts only 1 + 1 whole milliseconds.
    Frame(1200 * US);
    m_xClock.m_iNow += 1600 * US;
    const u32 uStamp = Kelto_Timers::GetMSecsSinceStartNow();
    EXPECT_EQ(uStamp, 3u);
    Frame(0);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), 2u);
    // Counting afresh would give 2 + 0 = 2, below the 3 already handed out, so the in-frame clock
    // holds at 3. Callers subtract such stamps as unsigned numbers, where one step back would read
    // as a huge interval.
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStartNow() - uStamp, 0u);
    m_xClock.m_iNow += 1400 * US;
    // 2 + 1.4 rounds to 3, the value held; at 1.6 ms into the frame it rounds to 4 and the clock
    // moves on. The 0.8 ms carried by the frame counter takes no part in this.
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStartNow(), 3u);
    m_xClock.m_iNow += 200 * US;
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStartNow(), 4u);
}

// A frame of no ticks has no rate of its own, as it would mean dividing by zero, so it is given
// the rate of 60 and still counts as a frame.
TEST_F(TimersTest, ZeroTickFrameCountsAsSixtyFramesPerSecond)
{
    Frame(0);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameRate(), 60.0f);
    EXPECT_EQ(Kelto_Timers::GetFrameNumber(), 1u);
}

// The scale affects game time and leaves real time alone. Zero stops game time, and a scale as
// tiny as 0.0000005 is taken as zero.
TEST_F(TimersTest, GameTimeFollowsTheScale)
{
    struct Case
    {
        f32 fScale;
        f32 fExpectedScale;
    } axCases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {3.0f, 3.0f}, {0.0000005f, 0.0f}};
    for (const Case& rxCase : axCases)
    {
        Kelto_Timers::Reset();
        Kelto_Timers::SetGameTimeScale(rxCase.fScale);
        EXPECT_FLOAT_EQ(Kelto_Timers::GetGameTimeScale(), rxCase.fExpectedScale);
        Frame(100 * MS);
        EXPECT_FLOAT_EQ(Kelto_Timers::GetRealTime(), 0.1f);
        EXPECT_FLOAT_EQ(Kelto_Timers::GetGameFrameTime(), 0.1f * rxCase.fExpectedScale);
        EXPECT_FLOAT_EQ(Kelto_Timers::GetGameTime(), 0.1f * rxCase.fExpectedScale);
    }
}

TEST_F(TimersTest, AverageFrameRateIsTheMeanOfTheLastTenFrames)
{
    for (int i = 0; i < 5; ++i)
        Frame(50 * MS);
    // The ten entries start out at 60, so after five frames of 50 ms half of them are still 60 and
    // the mean is 40. Ten more frames push the starting values out.
    EXPECT_FLOAT_EQ(Kelto_Timers::GetAverageFrameRate(), 0.5f * 60.0f + 0.5f * 20.0f);
    for (int i = 0; i < 10; ++i)
        Frame(50 * MS);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetAverageFrameRate(), 20.0f);
}

// The cap is held between 0 and 300. Zero means no cap, which shows as a minimum frame time of 0;
// a cap of 20 gives 1 / 20 = 0.05 s.
TEST_F(TimersTest, MaxFrameRateIsKeptInItsRange)
{
    Kelto_Timers::SetMaxFrameRate(500.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetMaxFrameRate(), 300.0f);
    Kelto_Timers::SetMaxFrameRate(-1.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetMaxFrameRate(), 0.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetMinimumFrameTime(), 0.0f);
    Kelto_Timers::SetMaxFrameRate(20.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetMinimumFrameTime(), 0.05f);
}

TEST_F(TimersTest, CappedFrameSleepsToTheWakeMarginBeforeItsDeadlineAndYieldsTheRest)
{
    Kelto_Timers::SetMaxFrameRate(20.0f);
    s64 iStart = m_xClock.m_iNow;
    Frame(10 * MS);
    ASSERT_EQ(m_xClock.m_aiSleeps.size(), 1u);
    // The period at 20 is 50 ms and the work took 10, leaving 40. The sleep stops short by the
    // margin, and yields of 1 us each fill that up to the exact deadline.
    EXPECT_EQ(m_xClock.m_aiSleeps[0], 40 * MS - WAKE_MARGIN);
    EXPECT_EQ(m_xClock.m_uYields, static_cast<u32>(WAKE_MARGIN / US));
    EXPECT_EQ(m_xClock.m_iNow, iStart + 50 * MS);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameRate(), 20.0f);

    // At 60 a 2 ms frame still takes a whole 1/60 s, and never reads faster.
    Kelto_Timers::SetMaxFrameRate(60.0f);
    s64 iBefore = m_xClock.m_iNow;
    Frame(2 * MS);
    EXPECT_GE(m_xClock.m_iNow - iBefore, 16666666);
    EXPECT_LE(Kelto_Timers::GetFrameRate(), 60.0f);
}

// A sleep needs strictly more time left than the margin. With exactly the margin left the wait
// merely yields; one tick more and it sleeps for that single tick.
TEST_F(TimersTest, LateOrNearlyDueFramesDoNotSleep)
{
    Kelto_Timers::SetMaxFrameRate(20.0f);
    struct Case
    {
        s64 iWork;
        bool bSleeps;
    } axCases[] = {{60 * MS, false},
                   {50 * MS, false},
                   {50 * MS - WAKE_MARGIN, false},
                   {50 * MS - WAKE_MARGIN / 2, false},
                   {50 * MS - WAKE_MARGIN - 1, true},
                   {49 * MS, true},
                   {0, true}};
    for (const Case& rxCase : axCases)
    {
        m_xClock.m_aiSleeps.clear();
        Frame(rxCase.iWork);
        EXPECT_EQ(!m_xClock.m_aiSleeps.empty(), rxCase.bSleeps) << rxCase.iWork;
    }
}

TEST_F(TimersTest, PacedFramesStartOnTheirDeadlinesWithoutDrift)
{
    // 64 Hz: a whole number of microseconds per frame, so the yields land on
    // the deadline exactly and any drift would come from the arithmetic.
    Kelto_Timers::SetMaxFrameRate(64.0f);
    Kelto_Timers::Reset();
    s64 iFirst = Platform_GetFrameStart();
    const u32 uFrames = 2000;
    for (u32 i = 0; i < uFrames; ++i)
        Frame((i % 3 + 1) * MS);
    // Work of 1, 2 and 3 ms in turn must leave no trace: 2000 frames of 15.625 ms are exactly
    // 31250 ms.
    EXPECT_EQ(Platform_GetFrameStart() - iFirst, s64(uFrames) * 15625 * US);
    EXPECT_EQ(Kelto_Timers::GetMSecsSinceStart(), uFrames * 15625u / 1000u);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetFrameRate(), 64.0f);
}

TEST_F(TimersTest, NoFrameIsShorterThanTheMinimumFrameTimeWhateverTheWakeUpLatency)
{
    // A frame that wakes late must not shorten the next one: at 60 a frame
    // that ended 200 us past its deadline once gave the next only 16.467 ms
    // (a rate of 60.7).
    Kelto_Timers::SetMaxFrameRate(60.0f);
    Kelto_Timers::Reset();
    Frame(1 * MS);
    m_xClock.m_iSleepOvershoot = 1200 * US; // wakes 200 us past the deadline
    Frame(1 * MS);
    const s64 iLateEnd = Platform_GetFrameStart();
    m_xClock.m_iSleepOvershoot = 0;
    Frame(1 * MS);
    // 1e9 / 60 is 16666666.67 ticks, so a frame no shorter than the minimum needs the next whole
    // tick. It is measured from the late end, not from the deadline that was missed.
    EXPECT_GE(Platform_GetFrameStart() - iLateEnd, 16666667);
    EXPECT_LE(Kelto_Timers::GetFrameRate(), 60.0f);

    struct Case
    {
        f32 fMaxFrameRate;
        f64 dWakeMargin;
    } axCases[] = {{20.0f, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS},
                   {60.0f, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS},
                   {60.0f, PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS},
                   {60.0f, 0.00012},
                   {144.0f, PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS},
                   {300.0f, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS}};
    for (const Case& rxCase : axCases)
    {
        Platform_SetFrameWakeMargin(rxCase.dWakeMargin);
        // Sleeps that wake well past a small margin, and ones that wake on time.
        m_xClock.m_aiOvershootPattern = {0, 20 * US, 250 * US, 90 * US};
        Kelto_Timers::SetMaxFrameRate(rxCase.fMaxFrameRate);
        // Uneven yields of up to 700 us carry frames past their deadlines by varying amounts, so a
        // wait that made up for lateness would show up as a short frame.
        m_xClock.m_aiYieldPattern = {1 * US, 300 * US, 3 * US, 200 * US, 40 * US, 700 * US, 2 * US, 199 * US};
        Kelto_Timers::Reset();
        // The shortest frame whose length in seconds is not below the minimum frame time.
        s64 iPeriod = Platform_GetFrameDeadline(0, 1.0e9f, Kelto_Timers::GetMinimumFrameTime());
        // The frame time is compared as a 32-bit float, so the deadline's tick count may read
        // slightly below the minimum; ticks are added until it no longer does.
        while (static_cast<f32>(static_cast<f64>(iPeriod) / 1.0e9) < Kelto_Timers::GetMinimumFrameTime())
            ++iPeriod;
        s64 iPrevious = Platform_GetFrameStart();
        for (int i = 0; i < 500; ++i)
        {
            // Work runs through 0, 0.5, 1 and 1.5 ms, below even the 3.33 ms period at 300, so
            // every frame has to wait.
            Frame((i % 4) * MS / 2);
            // This compares whole frames per second; the check in ticks after it is the finer one.
            ASSERT_LE(int(Kelto_Timers::GetFrameRate()), int(rxCase.fMaxFrameRate)) << rxCase.fMaxFrameRate << " " << i;
            ASSERT_GE(Platform_GetFrameStart() - iPrevious, iPeriod) << rxCase.fMaxFrameRate << " " << i;
            iPrevious = Platform_GetFrameStart();
        }
    }
    m_xClock.m_aiYieldPattern.clear();
    m_xClock.m_aiOvershootPattern.clear();
}

TEST_F(TimersTest, TheWakeMarginIsTheMachinesUsualWakeUpLatencyWithinItsBounds)
{
    // Over 24 wakes a list of 12 brings its 5 ms spike twice, and the result stays at 80 us. A
    // list of 8 brings 240 us three times, and there it does set the result.
    struct Case
    {
        const char* pcName;
        std::vector<s64> aiOvershoots;
        f64 dMeasured;
        f64 dMargin;
    } axCases[] = {
        {"every wake 120 us late", {120 * US}, 0.00012, 0.00012},
        {"wakes on time take the lower bound", {0}, 0.0, PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS},
        {"wakes of 2 ms take the upper bound", {2 * MS}, 0.002, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS},
        // Two wakes in 24 delayed by the machine's load do not set it.
        {"two spikes in 24", {80 * US, 80 * US, 80 * US, 80 * US, 80 * US, 80 * US, 80 * US, 80 * US, 80 * US,
                              80 * US, 5 * MS, 80 * US},
         0.00008, 0.00008},
        // Wakes spread from 10 to 240 us: the margin covers nearly all of them.
        {"a spread", {10 * US, 40 * US, 70 * US, 100 * US, 130 * US, 160 * US, 190 * US, 240 * US}, 0.00024,
         0.00024},
    };
    for (const Case& rxCase : axCases)
    {
        // Emptying the list also restarts the overshoot pattern at its first element, since the
        // fake clock picks by the number of sleeps recorded.
        m_xClock.m_aiSleeps.clear();
        m_xClock.m_aiOvershootPattern = rxCase.aiOvershoots;
        const f64 dMeasured = Platform_MeasureFrameWakeLatency(&m_xClock);
        EXPECT_NEAR(dMeasured, rxCase.dMeasured, 1e-9) << rxCase.pcName;
        EXPECT_GT(m_xClock.m_aiSleeps.size(), 10u) << rxCase.pcName;
        // The measurement returns the raw latency and the setter applies the bounds, which is why
        // the table holds both: 0 becomes the lower bound and 2 ms the upper.
        Platform_SetFrameWakeMargin(dMeasured);
        EXPECT_NEAR(Platform_GetFrameWakeMargin(), rxCase.dMargin, 1e-9) << rxCase.pcName;
    }
    m_xClock.m_aiOvershootPattern.clear();

    // The frame wait sleeps to the margin in use before its deadline.
    Platform_SetFrameWakeMargin(0.0001);
    Kelto_Timers::SetMaxFrameRate(20.0f);
    // Measuring moved the fake clock without ending a frame. Reset drops that time, which would
    // otherwise count as work of the next frame.
    Kelto_Timers::Reset();
    m_xClock.m_aiSleeps.clear();
    Frame(10 * MS);
    ASSERT_EQ(m_xClock.m_aiSleeps.size(), 1u);
    EXPECT_EQ(m_xClock.m_aiSleeps[0], 40 * MS - 100 * US);
}

// After a frame that overran its deadline, the next deadline is one full period from where that
// frame really ended. Lost time is not caught up.
TEST_F(TimersTest, EachDeadlineIsCountedFromTheEndOfTheLastFrame)
{
    Kelto_Timers::SetMaxFrameRate(60.0f);
    Kelto_Timers::Reset();
    s64 iPeriod = Platform_GetFrameDeadline(0, 1.0e9f, Kelto_Timers::GetMinimumFrameTime());
    Frame(40 * MS);
    s64 iEnd = Platform_GetFrameStart();
    EXPECT_EQ(Platform_GetDeadlineBase(), iEnd);
    EXPECT_EQ(Platform_GetCurrentFrameDeadline(), iEnd + iPeriod);
    Frame(1 * MS);
    EXPECT_EQ(Platform_GetFrameStart(), iEnd + iPeriod);
    EXPECT_EQ(Platform_GetDeadlineBase(), iEnd + iPeriod);
}

TEST_F(TimersTest, WakeTicksArithmetic)
{
    struct Case
    {
        s64 iNow;
        f32 fMinFrameTime;
        bool bSleeps;
        s64 iWake;
    } axCases[] = {
        {10 * MS, 0.05f, true, 50 * MS - WAKE_MARGIN},                // sleeps 40 ms less the margin
        {0, 0.0f, false, 0},                                          // no cap
        {50 * MS, 0.05f, false, 0},                                   // due now
        {70 * MS, 0.05f, false, 0},                                   // late
        {50 * MS - WAKE_MARGIN, 0.05f, false, 0},                     // exactly the margin left
        {50 * MS - WAKE_MARGIN - 1, 0.05f, true, 50 * MS - WAKE_MARGIN}, // just over the margin left
        {50 * MS - WAKE_MARGIN / 3, 0.05f, false, 0},                 // under the margin left
        {49 * MS, 0.05f, true, 50 * MS - WAKE_MARGIN},                // 1 ms left still sleeps
    };
    for (const Case& rxCase : axCases)
    {
        s64 iWake = -1;
        EXPECT_EQ(Platform_GetFrameWakeTicks(0, rxCase.iNow, 1.0e9f, rxCase.fMinFrameTime, &iWake), rxCase.bSleeps)
            << rxCase.iNow;
        // The wake tick has a meaning only when the function returns true, so it is left unchecked
        // for the other cases.
        if (rxCase.bSleeps)
        {
            EXPECT_EQ(iWake, rxCase.iWake);
        }
    }
}

TEST_F(TimersTest, ForcedSyncThenAdvancesWithMeasuredTime)
{
    Kelto_Timers::UpdateSyncedTime(100.0f, 0.05f, true);
    EXPECT_TRUE(Kelto_Timers::IsSyncedTimeValid());
    EXPECT_FLOAT_EQ(Kelto_Timers::GetSyncedTime(), 100.0f);
    Frame(250 * MS);
    Frame(750 * MS);
    // The two frames add 0.25 + 0.75 = 1 s; the second is past the 0.2 s limit of the game clocks
    // and still counts in full.
    EXPECT_FLOAT_EQ(Kelto_Timers::GetSyncedTime(), 101.0f);
}

// Thirty equal readings 2 s ahead move the clock at once, with no frame in between. An error of
// 0.5 s is instead spread over frames, as the next test shows.
TEST_F(TimersTest, SyncJumpsWhenFarOffAndAgreed)
{
    Kelto_Timers::UpdateSyncedTime(10.0f, 0.0f, true);
    for (int i = 0; i < 30; ++i)
        Kelto_Timers::UpdateSyncedTime(12.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetSyncedTime(), 12.0f);
}

TEST_F(TimersTest, SmallSyncErrorIsWorkedOffGraduallyAndNeverBackwards)
{
    Kelto_Timers::UpdateSyncedTime(10.0f, 0.0f, true);
    for (int i = 0; i < 30; ++i)
        Kelto_Timers::UpdateSyncedTime(10.5f, 0.0f, false);
    // Behind by 0.5 s: each frame gains at most 1.01 game frame times extra.
    f32 fPrevious = Kelto_Timers::GetSyncedTime();
    EXPECT_FLOAT_EQ(fPrevious, 10.0f);
    Frame(100 * MS);
    f32 fStep = Kelto_Timers::GetSyncedTime() - fPrevious;
    // A 0.1 s frame adds its own 0.1 and at most 1.01 * 0.1 = 0.101 of the error. At that pace 0.5
    // s is worked off in five frames, so the ten that follow are enough.
    EXPECT_NEAR(fStep, 0.1f + 0.101f, 1e-4f);
    for (int i = 0; i < 10; ++i)
        Frame(100 * MS);
    // Caught up: the clock now runs with real time.
    fPrevious = Kelto_Timers::GetSyncedTime();
    Frame(100 * MS);
    EXPECT_NEAR(Kelto_Timers::GetSyncedTime() - fPrevious, 0.1f, 1e-4f);

    // Ahead: slowed down to no less than 1% of real time, never backwards.
    Kelto_Timers::UpdateSyncedTime(Kelto_Timers::GetSyncedTime(), 0.0f, true);
    // The synced time stands still between frames, so all thirty readings are the same value, 0.5
    // s behind the clock.
    for (int i = 0; i < 30; ++i)
        Kelto_Timers::UpdateSyncedTime(Kelto_Timers::GetSyncedTime() - 0.5f, 0.0f, false);
    fPrevious = Kelto_Timers::GetSyncedTime();
    Frame(100 * MS);
    fStep = Kelto_Timers::GetSyncedTime() - fPrevious;
    EXPECT_GT(fStep, 0.0f);
    // At most 99% of the frame is held back: 0.1 - 0.099 leaves 1 ms of progress.
    EXPECT_NEAR(fStep, 0.1f - 0.099f, 1e-4f);
}

TEST_F(TimersTest, PerformanceTicksComeFromTheInjectedClock)
{
    EXPECT_EQ(Kelto_Timers::GetPerformanceTicks(), static_cast<u64>(m_xClock.m_iNow));
    u64 uThen = Kelto_Timers::GetPerformanceTicks();
    m_xClock.m_iNow += 3 * MS;
    EXPECT_EQ(Kelto_Timers::GetPerformanceTicksSince(uThen), static_cast<u64>(3 * MS));
    EXPECT_FLOAT_EQ(Kelto_Timers::PerformanceTicksToSeconds(3 * MS), 0.003f);
    EXPECT_EQ(Platform_SecondsToPerformanceTicks(0.5f), 500 * MS);
}

// The bias is in minutes to add to local time. A TZ string counts hours west of UTC as positive,
// so EST5 gives 5 * 60 = 300 and JST-9 gives -540.
TEST(PlatformTimeZoneTest, BiasTurnsLocalTimeIntoUtc)
{
    const char* szOld = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer getenv returned. The pointer
    // itself then serves just to tell whether TZ was set, so an unset variable is unset again and
    // not left empty.
    std::string sOld = szOld ? szOld : "";
    struct Case
    {
        const char* szZone;
        int iBias;
    } axCases[] = {{"UTC0", 0}, {"EST5", 300}, {"JST-9", -540}};
    for (const Case& rxCase : axCases)
    {
        setenv("TZ", rxCase.szZone, 1);
        // The C library takes up a changed TZ when tzset runs, so it follows each change,
        // including the final restore.
        tzset();
        EXPECT_EQ(Platform_GetTimeZoneBias(), rxCase.iBias) << rxCase.szZone;
    }
    if (szOld)
        setenv("TZ", sOld.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The margin also adapts while frames run. Lateness in the spread goes from 10 to 80 us and the
// margin becomes 30, a quarter of the way up, whereas the separate latency measurement goes by
// nearly the latest wakes.
TEST_F(TimersTest, TheWakeMarginFollowsTheFrameSleepsOwnWakes)
{
    struct Case
    {
        const char* pcName;
        std::vector<s64> aiOvershoots;
        f64 dMargin;
    } axCases[] = {
        {"every wake 40 us late", {40 * US}, 0.00004},
        {"wakes on time take the lower bound", {0}, PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS},
        {"wakes of 2 ms take the upper bound", {2 * MS}, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS},
        // A quarter of the wakes stay within the margin: the rest of the frames spin nothing.
        {"a spread", {10 * US, 80 * US, 20 * US, 70 * US, 30 * US, 60 * US, 40 * US, 50 * US}, 0.00003},
    };
    for (const Case& rxCase : axCases)
    {
        Platform_SetFrameWakeMargin(PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS);
        Kelto_Timers::SetMaxFrameRate(20.0f);
        Kelto_Timers::Reset();
        m_xClock.m_aiSleeps.clear();
        m_xClock.m_aiOvershootPattern = rxCase.aiOvershoots;
        // One frame fewer than the window holds. Each has 10 ms of work in a 50 ms period, so each
        // sleeps and adds one wake; the window must therefore start empty for every case.
        for (u32 u = 0; u + 1 < PLATFORM_FRAME_WAKE_WINDOW; ++u)
            Frame(10 * MS);
        // A window not yet full keeps the margin it had.
        EXPECT_EQ(Platform_GetFrameWakeMargin(), PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS) << rxCase.pcName;
        Frame(10 * MS);
        EXPECT_NEAR(Platform_GetFrameWakeMargin(), rxCase.dMargin, 1e-9) << rxCase.pcName;

        // The next frame sleeps to the learnt margin and still ends no earlier than its deadline.
        m_xClock.m_aiOvershootPattern = {0};
        m_xClock.m_aiSleeps.clear();
        const s64 iStart = Platform_GetFrameStart();
        Frame(10 * MS);
        ASSERT_EQ(m_xClock.m_aiSleeps.size(), 1u) << rxCase.pcName;
        // Adding 0.5 rounds to the nearest tick, as a margin such as 0.00004 s may come out just
        // under 40000 ticks and would be cut to 39999.
        EXPECT_EQ(m_xClock.m_aiSleeps[0], 40 * MS - static_cast<s64>(rxCase.dMargin * 1.0e9 + 0.5)) << rxCase.pcName;
        EXPECT_GE(Platform_GetFrameStart() - iStart, 50 * MS) << rxCase.pcName;
    }
    m_xClock.m_aiOvershootPattern.clear();
}
