#include "kelto/pc/core/kelto_platformtimers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{
const f32 NANOSECONDS_PER_SECOND = 1000000000.0f;
const f32 NOMINAL_FRAME_RATE = 60.0f;
// The slack the kernel may add to the frame thread's sleeps while the timers run. The
// default (50 us) lets it gather wake-ups; the frame wait wants its deadline instead.
const unsigned long FRAME_TIMER_SLACK_NANOSECONDS = 1000;
// The shortest frame while the platform asks for fewer frames.
const f32 THROTTLED_FRAME_TIME = 0.05f;
// The wake-up latency is sampled with sleeps about as short as the frame wait's last one
// can be; 24 of them take about 7 ms once at start.
const u32 WAKE_LATENCY_SAMPLES = 24;
const f64 WAKE_LATENCY_SAMPLE_SLEEP_SECONDS = 0.0002;
const u32 WAKE_LATENCY_QUANTILE_INDEX = WAKE_LATENCY_SAMPLES * 9 / 10;

class Kelto_MonotonicClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override
    {
        timespec xNow;
        clock_gettime(CLOCK_MONOTONIC, &xNow);
        return static_cast<s64>(xNow.tv_sec) * 1000000000 + xNow.tv_nsec;
    }
    f32 GetFrequency() override { return NANOSECONDS_PER_SECOND; }
    void SleepUntil(s64 iDeadlineTicks) override
    {
        timespec xDeadline;
        xDeadline.tv_sec = static_cast<time_t>(iDeadlineTicks / 1000000000);
        xDeadline.tv_nsec = static_cast<long>(iDeadlineTicks % 1000000000);
        int iError;
        do
        {
            iError = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &xDeadline, nullptr);
        } while (iError == EINTR);
        KELTO_ASSERTF(iError == 0, "WaitForSingleObject failed (%d)\n", iError);
    }
    void Yield() override { sched_yield(); }
};

Kelto_MonotonicClock s_xRealClock;
Kelto_TimerClock* s_pxClock = &s_xRealClock;
s64 s_iFrameStart = 0;
// The point from which the next deadline is counted: the end of the last
// frame. Counting from the last deadline instead would keep frames on a grid,
// but a frame that ended late would make the next one shorter than the
// minimum frame time and read faster than the cap.
s64 s_iDeadlineBase = 0;
f64 s_dFrameWakeMargin = PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS;
bool s_bFrameWakeLatencyMeasured = false;
// How late the frame wait's sleeps of the current window woke, in ticks.
std::array<s64, PLATFORM_FRAME_WAKE_WINDOW> s_aiFrameWakesLate{};
u32 s_uFrameWakesLate = 0;
// The lateness a quarter of a window's wakes stayed within: most frames then wake past the
// margin and do not spin at all, and the rest spin a little.
const u32 FRAME_WAKE_QUANTILE_INDEX = PLATFORM_FRAME_WAKE_WINDOW / 4;

void LearnFrameWake(s64 iLate, f64 dFrequency)
{
    s_aiFrameWakesLate[s_uFrameWakesLate++] = std::max<s64>(0, iLate);
    if (s_uFrameWakesLate < PLATFORM_FRAME_WAKE_WINDOW)
        return;
    s_uFrameWakesLate = 0;
    std::nth_element(s_aiFrameWakesLate.begin(), s_aiFrameWakesLate.begin() + FRAME_WAKE_QUANTILE_INDEX,
                     s_aiFrameWakesLate.end());
    s_dFrameWakeMargin = std::clamp(static_cast<f64>(s_aiFrameWakesLate[FRAME_WAKE_QUANTILE_INDEX]) / dFrequency,
                                    PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS);
}
} // namespace

Kelto_TimerClock* Platform_GetRealTimerClock()
{
    return &s_xRealClock;
}

void Platform_SetTimerClock(Kelto_TimerClock* pxClock)
{
    s_pxClock = pxClock ? pxClock : &s_xRealClock;
}

Kelto_TimerClock* Platform_GetTimerClock()
{
    return s_pxClock;
}

void Platform_TimersBeginPeriod()
{
    // Timer slack is the calling thread's own: this is the thread that waits for the frames.
    prctl(PR_SET_TIMERSLACK, FRAME_TIMER_SLACK_NANOSECONDS, 0, 0, 0);
    // Measured once, after the slack is made fine, on the machine's own clock: an injected
    // test clock says nothing about how late this machine's sleeps wake.
    if (!s_bFrameWakeLatencyMeasured)
    {
        s_bFrameWakeLatencyMeasured = true;
        Platform_SetFrameWakeMargin(Platform_MeasureFrameWakeLatency(&s_xRealClock));
    }
}

f64 Platform_GetFrameWakeMargin()
{
    return s_dFrameWakeMargin;
}

void Platform_SetFrameWakeMargin(f64 dSeconds)
{
    s_dFrameWakeMargin =
        std::clamp(dSeconds, PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS, PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS);
    s_uFrameWakesLate = 0;
}

f64 Platform_MeasureFrameWakeLatency(Kelto_TimerClock* pxClock)
{
    const f64 dFrequency = static_cast<f64>(pxClock->GetFrequency());
    const s64 iSleep = static_cast<s64>(dFrequency * WAKE_LATENCY_SAMPLE_SLEEP_SECONDS);
    std::array<s64, WAKE_LATENCY_SAMPLES> aiLate{};
    for (s64& riLate : aiLate)
    {
        const s64 iDeadline = pxClock->GetTicks() + iSleep;
        pxClock->SleepUntil(iDeadline);
        riLate = std::max<s64>(0, pxClock->GetTicks() - iDeadline);
    }
    std::nth_element(aiLate.begin(), aiLate.begin() + WAKE_LATENCY_QUANTILE_INDEX, aiLate.end());
    return static_cast<f64>(aiLate[WAKE_LATENCY_QUANTILE_INDEX]) / dFrequency;
}

void Platform_TimersEndPeriod()
{
    // 0 gives the thread back its default slack.
    prctl(PR_SET_TIMERSLACK, 0, 0, 0, 0);
}

void Platform_ResetFrameStart()
{
    s_iFrameStart = s_pxClock->GetTicks();
    s_iDeadlineBase = s_iFrameStart;
}

s64 Platform_GetFrameDeadline(s64 iFrameStart, f32 fFrequency, f32 fMinFrameTime)
{
    return iFrameStart + static_cast<s64>(static_cast<f64>(fFrequency) * static_cast<f64>(fMinFrameTime));
}

s64 Platform_GetDeadlineBase()
{
    return s_iDeadlineBase;
}

s64 Platform_GetCurrentFrameDeadline()
{
    return Platform_GetFrameDeadline(s_iDeadlineBase, s_pxClock->GetFrequency(), Kelto_Timers::GetMinimumFrameTime());
}

bool Platform_GetFrameWakeTicks(s64 iDeadlineBase, s64 iNow, f32 fFrequency, f32 fMinFrameTime, s64* piWakeTicks)
{
    if (!(fMinFrameTime > 0.0f))
        return false;
    s64 iDeadline = Platform_GetFrameDeadline(iDeadlineBase, fFrequency, fMinFrameTime);
    if (iNow >= iDeadline)
        return false;
    s64 iWake = iDeadline - static_cast<s64>(static_cast<f64>(fFrequency) * s_dFrameWakeMargin);
    if (iWake <= iNow)
        return false;
    *piWakeTicks = iWake;
    return true;
}

void Platform_WaitForFrameDeadline()
{
    f32 fMinFrameTime = Kelto_Timers::GetMinimumFrameTime();
    if (Platform_ShouldThrottleFrames() && fMinFrameTime < THROTTLED_FRAME_TIME)
        fMinFrameTime = THROTTLED_FRAME_TIME;
    s64 iWake = 0;
    if (!Platform_GetFrameWakeTicks(s_iDeadlineBase, s_pxClock->GetTicks(), s_pxClock->GetFrequency(), fMinFrameTime,
                                    &iWake))
        return;
    s_pxClock->SleepUntil(iWake);
    LearnFrameWake(s_pxClock->GetTicks() - iWake, static_cast<f64>(s_pxClock->GetFrequency()));
}

u64 Platform_FrameTick()
{
    s64 iNow = s_pxClock->GetTicks();
    u64 uTicks = static_cast<u64>(iNow - s_iFrameStart);
    s_iFrameStart = iNow;
    s_iDeadlineBase = iNow;
    return uTicks;
}

u64 Platform_GetTicksSinceFrameStart()
{
    return static_cast<u64>(s_pxClock->GetTicks() - s_iFrameStart);
}

s64 Platform_GetFrameStart()
{
    return s_iFrameStart;
}

f32 Platform_GetTimerFrequency()
{
    f32 g_fFrequency = s_pxClock->GetFrequency();
    KELTO_ASSERT(0.0f != g_fFrequency, "Kelto_Timers not setup yet");
    return g_fFrequency;
}

f32 Platform_GetNominalFrameRate()
{
    return NOMINAL_FRAME_RATE;
}

s64 Platform_GetPerformanceTicks()
{
    return s_pxClock->GetTicks();
}

s64 Platform_GetPerformanceTicksSince(s64 iTicks)
{
    return s_pxClock->GetTicks() - iTicks;
}

f32 Platform_PerformanceTicksToSeconds(s64 iTicks)
{
    f32 fFrequency = Platform_GetTimerFrequency();
    if (fFrequency == 0.0f)
        return 0.0f;
    return static_cast<f32>(static_cast<f64>(iTicks) / static_cast<f64>(fFrequency));
}

s64 Platform_SecondsToPerformanceTicks(f32 fSeconds)
{
    return static_cast<s64>(static_cast<f64>(fSeconds) * static_cast<f64>(Platform_GetTimerFrequency()));
}

int Platform_GetTimeZoneBias()
{
    time_t xNow = time(nullptr);
    struct tm xLocal;
    if (!localtime_r(&xNow, &xLocal))
        return 0;
    return static_cast<int>(-xLocal.tm_gmtoff / 60);
}
