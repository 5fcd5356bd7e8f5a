#ifndef KELTO_TIMERS_H
#define KELTO_TIMERS_H

// The engine's frame clocks. Platform_Update, once per frame at the end of the
// game frame, waits for the frame's deadline ("MaxFrameRate"), measures the
// frame and advances every clock; everything else reads them between updates.

#include "kelto/independent/core/kelto_types.h"

// Source of time for the timers. The platform gives a real monotonic clock in
// nanoseconds; tests inject their own so that no test ever sleeps.
class Kelto_TimerClock
{
public:
    virtual ~Kelto_TimerClock() {}
    virtual s64 GetTicks() = 0;
    virtual f32 GetFrequency() = 0;
    // Returns no earlier than the absolute tick value, unless interrupted for good.
    virtual void SleepUntil(s64 iDeadlineTicks) = 0;
    virtual void Yield() = 0;
};

class Kelto_Timers
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Null restores the platform's real clock. Call Reset after a change.
    static void SetClock(Kelto_TimerClock* pxClock);

    static void SetGameTimeScale(f32 fScale);
    static f32 GetGameTimeScale();
    static void SetMaxFrameRate(f32 fMaxFrameRate);
    static f32 GetMaxFrameRate();
    // 1 / "MaxFrameRate" when a cap is set, else 0.
    static f32 GetMinimumFrameTime();

    static u32 GetMSecsSinceStart();
    static u32 GetMSecsSinceStartNow();
    static f32 GetTimeSinceFrameStartUnclamped();
    static f32 GetTimeSinceFrameStart();
    static u32 GetFrameNumber();
    static f32 GetFrameTime();
    static f32 GetFrameRate();
    static f32 GetAverageFrameRate();
    static f32 GetRealTime();
    static f32 GetGameTime();
    static f32 GetGameFrameTime();

    static f32 GetSyncedTime();
    static bool IsSyncedTimeValid();
    static void UpdateSyncedTime(f32 fServerTimeEstimate, f32 fLatency, bool bForce);

    static u64 GetPerformanceTicks();
    static u64 GetPerformanceTicksSince(u64 uTicks);
    static f32 PerformanceTicksToSeconds(u64 uTicks);
};

void Platform_Update();

#endif
