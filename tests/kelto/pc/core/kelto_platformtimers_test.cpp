#include <gtest/gtest.h>

#include <sys/prctl.h>

#include "kelto/pc/core/kelto_platformtimers.h"

// The frame wait's early wake is only safe while the kernel keeps the sleeping thread's
// timers tight: the timers' period sets the calling thread's slack fine and gives it its
// default back at the end.
TEST(PlatformTimers, ThePeriodTightensTheCallingThreadsTimerSlackAndEndsWithTheDefault)
{
    const int iDefault = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    ASSERT_GT(iDefault, 0);
    const int iMargin = static_cast<int>(PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS * 1.0e9);

    for (int iRound = 0; iRound < 2; ++iRound)
    {
        Platform_TimersBeginPeriod();
        const int iDuring = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        Platform_TimersEndPeriod();
        const int iAfter = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);

        // Slack is a small part of the smallest margin, so it cannot push a wake past the deadline.
        EXPECT_GT(iDuring, 0) << iRound;
        EXPECT_LE(iDuring, iMargin / 20) << iRound;
        EXPECT_EQ(iAfter, iDefault) << iRound;
    }
}

// The margin comes from this machine's own sleeps once the period has begun, and stays
// within its bounds whatever they measured.
TEST(PlatformTimers, ThePeriodLeavesTheWakeMarginMeasuredWithinItsBounds)
{
    Platform_TimersBeginPeriod();
    const f64 dMargin = Platform_GetFrameWakeMargin();
    Platform_TimersEndPeriod();
    EXPECT_GE(dMargin, PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS);
    EXPECT_LE(dMargin, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS);
}
