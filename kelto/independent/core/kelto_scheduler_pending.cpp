/*
 * Supplies a default scheduler clock as one constant table of function pointers: both times read
 * 0, the time scale reads 1 and a random draw returns the lower bound it was given, so nothing
 * varies.
 */
#include "kelto/independent/core/kelto_scheduler_pending.h"

namespace
{
// Waiting for Kelto_Timers::GetGameTime.
f32 WaitingGameTime() { return 0.0f; }
// Waiting for Kelto_Timers::GetTimeSinceFrameStart.
f32 WaitingTimeSinceFrameStart() { return 0.0f; }
// Waiting for Kelto_Timers::GetGameTimeScale.
f32 WaitingGameTimeScale() { return 1.0f; }
// Waiting for Kelto_Random::GetFloatInRange.
f32 WaitingFloatInRange(f32 fMin, f32) { return fMin; }

const Kelto_Scheduler_Clock s_xDefaultClock = {WaitingGameTime, WaitingTimeSinceFrameStart, WaitingGameTimeScale,
                                               WaitingFloatInRange};
} // namespace

const Kelto_Scheduler_Clock& Kelto_SchedulerPending_GetDefaultClock()
{
    return s_xDefaultClock;
}
