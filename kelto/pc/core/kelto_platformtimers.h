#ifndef KELTO_PLATFORMTIMERS_H
#define KELTO_PLATFORMTIMERS_H

// Monotonic ticks (nanoseconds), the frame-start mark and the wait for the
// frame's deadline. The wait sleeps on an absolute deadline, so time spent
// between working out the wait and starting it is never added to the frame,
// and deadlines follow one another on a fixed grid while frames keep to them,
// so a frame's wake-up latency does not push back every later frame.

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_types.h"

Kelto_TimerClock* Platform_GetRealTimerClock();
// Null restores the real clock.
void Platform_SetTimerClock(Kelto_TimerClock* pxClock);
Kelto_TimerClock* Platform_GetTimerClock();

void Platform_TimersBeginPeriod();
void Platform_TimersEndPeriod();
void Platform_ResetFrameStart();
void Platform_WaitForFrameDeadline();
// Ticks from the frame start to now (full 64 bits); the frame start becomes now.
u64 Platform_FrameTick();
u64 Platform_GetTicksSinceFrameStart();
s64 Platform_GetFrameStart();
f32 Platform_GetTimerFrequency();
f32 Platform_GetNominalFrameRate();
s64 Platform_GetPerformanceTicks();
s64 Platform_GetPerformanceTicksSince(s64 iTicks);
f32 Platform_PerformanceTicksToSeconds(s64 iTicks);
s64 Platform_SecondsToPerformanceTicks(f32 fSeconds);

// Minutes to add to local time to get UTC.
int Platform_GetTimeZoneBias();

// A deadline: the base plus the minimum frame time in whole ticks.
s64 Platform_GetFrameDeadline(s64 iDeadlineBase, f32 fFrequency, f32 fMinFrameTime);
// The current frame's deadline (meaningful while a cap is set).
s64 Platform_GetCurrentFrameDeadline();
s64 Platform_GetDeadlineBase();
// How long before the deadline the frame wait's sleep ends; the yield loop
// spins the rest. An absolute-deadline sleep of the frame thread, with its
// timer slack made fine by the timers' period, wakes late by some tens of
// microseconds, but that differs between machines, kernels and loads: the
// margin starts as this machine's wake-up latency, measured when the timers'
// period first begins with short sleeps, and then follows the frame wait's own
// sleeps (a frame's sleep, most of a frame long, often wakes later than a short
// one): every PLATFORM_FRAME_WAKE_WINDOW sleeps it becomes the lateness a
// quarter of them stayed within, kept within these bounds. Wakes later than the
// margin only make that one frame a little longer; a margin above the latency
// spins the difference every frame (a whole millisecond, the margin a
// millisecond timer needs, would spin 6 % of a core at 60 frames a second).
constexpr f64 PLATFORM_FRAME_WAKE_MARGIN_MIN_SECONDS = 0.00002;
constexpr f64 PLATFORM_FRAME_WAKE_MARGIN_MAX_SECONDS = 0.0003;
constexpr u32 PLATFORM_FRAME_WAKE_WINDOW = 64;
// The margin in use: the upper bound until the latency has been measured.
f64 Platform_GetFrameWakeMargin();
// Kept within the bounds above; the frame wait's sleeps start a new window from it.
void Platform_SetFrameWakeMargin(f64 dSeconds);
// Sleeps briefly a few times on the clock and answers how late its wakes were, in seconds,
// unbounded: the wake nine tenths of the way up the samples, so that a wake or two that the
// machine's load delayed do not set the margin.
f64 Platform_MeasureFrameWakeLatency(Kelto_TimerClock* pxClock);

// Where the frame wait sleeps to: the margin before the deadline. False (no
// sleep) when there is no cap, the frame is late or no more than the margin
// is left.
bool Platform_GetFrameWakeTicks(s64 iDeadlineBase, s64 iNow, f32 fFrequency, f32 fMinFrameTime, s64* piWakeTicks);

#endif
