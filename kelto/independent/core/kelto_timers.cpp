/*
 * Measures each frame and derives the engine's clocks from that one measurement. Initialise zeroes
 * the frame and millisecond counters and calls Reset, which reads the clock's frequency; the
 * conversions from ticks depend on it. Platform_Update then waits out the frame cap, takes the
 * frame's ticks and advances the file's shared state, which the getters hand out unchanged until
 * the next update. A few getters add the ticks since the frame's start instead. Synced time runs
 * beside these: UpdateSyncedTime measures how far it is from the server's time, and
 * AdvanceSyncedTime works that error off frame by frame.
 */
#include "kelto/independent/core/kelto_timers.h"

#include <atomic>
#include <cmath>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformtimers.h"

namespace
{
// Bounds the frame time as well: at 5 frames a second no frame counts for more than 0.2 s in real
// and game time.
const f32 MIN_FRAME_RATE = 5.0f;
const f32 DEFAULT_FRAME_RATE = 60.0f;
const f32 MAX_MAX_FRAME_RATE = 300.0f;
const f32 SYNC_DEAD_BAND = 0.01f;
// Below 1 so that a clock running ahead slows down instead of turning back: at time scale 1, a 20
// ms frame gives up at most 19.8 ms and still moves 0.2 ms forward.
const f32 dbg_fMaxGlobalTimeChangeRatioBackwards = 0.99f;
const f32 MAX_GLOBAL_TIME_CHANGE_RATIO_FORWARDS = 1.01f;
const f32 SYNC_RECOVERY_AGREEMENT = 0.1f;
const f32 SYNC_RECOVERY_TRIGGER = 1.0f;
const u32 NUM_FRAME_RATES = 10;
const u32 NUM_SERVER_TIME_SAMPLES = 30;

// Zero until Reset has read the frequency; the conversions test for that before they divide.
f64 s_dTicksPerSecond = 0.0;
f64 s_dTicksPerMillisecond = 0.0;
f64 s_dTicksPerMicrosecond = 0.0;
// Wraps after about 49.7 days, so stamps are compared by their difference and not by size.
u32 s_uMSecsSinceStart = 0;
// The latest value the in-frame clock gave out. Rounding the time since the
// frame's start can put it a millisecond past the next frame's start, which
// only counts whole milliseconds; callers subtract stamps from it unsigned, so
// it must never step back.
u32 s_uLastMSecsSinceStartNow = 0;
// Microseconds not yet counted in s_uMSecsSinceStart; below 1000 between updates.
u32 s_uMicrosecondCarry = 0;
// Written by the main thread's frame step, read by any thread (the loader's reports, the game's
// squad services and the memory manager's records while a level loads): a reader needs a whole
// value and no order with other data.
std::atomic<u32> s_uFrameCount{0};
f32 s_fFrameRate = DEFAULT_FRAME_RATE;
f32 s_fFrameTime = 1.0f / DEFAULT_FRAME_RATE;
f32 s_afFrameRates[NUM_FRAME_RATES];
u32 s_uFrameRateIndex = 0;
f32 s_fAverageFrameRate = DEFAULT_FRAME_RATE;
std::atomic<f32> s_fRealTime{0.0f};
f32 s_fGameFrameTime = 0.0f;
std::atomic<f32> s_fGameTime{0.0f};
f32 s_fGameTimeScale = 1.0f;
// Zero means no cap.
f32 s_fMaxFrameRate = 0.0f;
f32 s_fSyncedTime = 0.0f;
// Synced time minus the estimated server time: positive when the local clock is ahead.
f32 s_fSyncedTimeError = 0.0f;
bool s_bSyncedTimeValid = false;
f32 s_afServerTimeSamples[NUM_SERVER_TIME_SAMPLES];
u32 s_uServerTimeSampleIndex = 0;

// Moves synced time on by the frame's unscaled length, less or plus a share of the error. The
// share is limited by the game frame time, so at time scale 0 the error stays as it is.
void AdvanceSyncedTime(f32 fElapsed)
{
    if (s_bSyncedTimeValid)
    {
        // The stored samples age with the clock, so that estimates received at different moments
        // can be averaged as if all were made now.
        for (f32& rfSample : s_afServerTimeSamples)
            rfSample += fElapsed;
        if (s_fSyncedTimeError > SYNC_DEAD_BAND)
        {
            KELTO_ASSERT(dbg_fMaxGlobalTimeChangeRatioBackwards <= 1.0f, "time will go backwards");
            f32 fCorrection = std::fmin(s_fGameFrameTime * dbg_fMaxGlobalTimeChangeRatioBackwards, s_fSyncedTimeError);
            s_fSyncedTimeError -= fCorrection;
            fElapsed -= fCorrection;
        }
        else if (s_fSyncedTimeError < -SYNC_DEAD_BAND)
        {
            // Catching up may roughly double the clock's speed: a 20 ms frame at time scale 1 adds
            // up to 20.2 ms to its own 20 ms.
            f32 fCorrection =
                std::fmin(s_fGameFrameTime * MAX_GLOBAL_TIME_CHANGE_RATIO_FORWARDS, -s_fSyncedTimeError);
            s_fSyncedTimeError += fCorrection;
            fElapsed += fCorrection;
        }
    }
    s_fSyncedTime += fElapsed;
}
} // namespace

// The frame and millisecond counters are zeroed here and not in Reset, so they run on through a
// later Reset. The console gets the variables' addresses, so values set there do not pass through
// the setters.
void Kelto_Timers::Initialise()
{
    Platform_TimersBeginPeriod();
    s_uFrameCount.store(0, std::memory_order_relaxed);
    s_uMSecsSinceStart = 0;
    s_uLastMSecsSinceStartNow = 0;
    s_uMicrosecondCarry = 0;
    Reset();
    Kelto_CommandConsole::AddVar_Float(u"TimeScale", &s_fGameTimeScale, 0.0f, 2.0f);
    Kelto_CommandConsole::AddVar_Float(u"MaxFrameRate", &s_fMaxFrameRate, 0.0f, 300.0f);
}

void Kelto_Timers::Reset()
{
    Platform_ResetFrameStart();
    f32 fFrequency = Platform_GetTimerFrequency();
    s_dTicksPerSecond = fFrequency;
    // With a nanosecond clock the frequency is 1e9, which gives 1e6 ticks per millisecond and 1000
    // per microsecond.
    s_dTicksPerMillisecond = fFrequency * 0.001;
    s_dTicksPerMicrosecond = fFrequency * 0.000001;
    s_fFrameRate = DEFAULT_FRAME_RATE;
    s_fFrameTime = 1.0f / DEFAULT_FRAME_RATE;
    for (f32& rfRate : s_afFrameRates)
        rfRate = DEFAULT_FRAME_RATE;
    s_uFrameRateIndex = 0;
    s_fAverageFrameRate = DEFAULT_FRAME_RATE;
    s_fRealTime.store(0.0f, std::memory_order_relaxed);
    s_fGameTime.store(0.0f, std::memory_order_relaxed);
    s_fSyncedTime = 0.0f;
    s_fSyncedTimeError = 0.0f;
    s_bSyncedTimeValid = false;
    SetGameTimeScale(1.0f);
}

void Kelto_Timers::Shutdown()
{
    Platform_TimersEndPeriod();
}

// Changes the source only: the tick conversions keep the old clock's frequency until Reset reads
// the new one.
void Kelto_Timers::SetClock(Kelto_TimerClock* pxClock)
{
    Platform_SetTimerClock(pxClock);
}

void Kelto_Timers::SetGameTimeScale(f32 fScale)
{
    if (fScale > 0.0f && fScale < 0.000001f)
    {
        KELTO_ASSERT(false, "SetGameTimeScale(float scale): fScale is too low. Setting to 0.");
        fScale = 0.0f;
    }
    s_fGameTimeScale = fScale;
}

f32 Kelto_Timers::GetGameTimeScale()
{
    return s_fGameTimeScale;
}

void Kelto_Timers::SetMaxFrameRate(f32 fMaxFrameRate)
{
    // The console variable's range.
    if (!(fMaxFrameRate >= 0.0f))
        fMaxFrameRate = 0.0f;
    if (fMaxFrameRate > MAX_MAX_FRAME_RATE)
        fMaxFrameRate = MAX_MAX_FRAME_RATE;
    s_fMaxFrameRate = fMaxFrameRate;
}

f32 Kelto_Timers::GetMaxFrameRate()
{
    return s_fMaxFrameRate;
}

f32 Kelto_Timers::GetMinimumFrameTime()
{
    return s_fMaxFrameRate > 0.0f ? 1.0f / s_fMaxFrameRate : 0.0f;
}

u32 Kelto_Timers::GetMSecsSinceStart()
{
    return s_uMSecsSinceStart;
}

// Adds the rounded time since the frame's start to the frame's millisecond count. If the frame
// began at 1000, a call 16.6 ms later gives 1017; the next frame may begin at 1016, and a call at
// its start still returns 1017.
u32 Kelto_Timers::GetMSecsSinceStartNow()
{
    if (!(s_dTicksPerMillisecond > 0.0))
        return s_uMSecsSinceStart;
    f64 dMilliseconds = static_cast<f64>(Platform_GetTicksSinceFrameStart()) / s_dTicksPerMillisecond;
    // Converted through u64 because a double too large for u32 has no defined direct conversion;
    // narrowing the integer simply wraps.
    u32 uNow = s_uMSecsSinceStart + static_cast<u32>(static_cast<u64>(dMilliseconds + 0.5));
    // Compared across the counter's wrap, as its callers compare it.
    if (static_cast<s32>(uNow - s_uLastMSecsSinceStartNow) < 0)
        uNow = s_uLastMSecsSinceStartNow;
    s_uLastMSecsSinceStartNow = uNow;
    return uNow;
}

f32 Kelto_Timers::GetTimeSinceFrameStartUnclamped()
{
    if (!(s_dTicksPerSecond > 0.0))
        return 0.0f;
    return static_cast<f32>(static_cast<f64>(Platform_GetTicksSinceFrameStart()) / s_dTicksPerSecond);
}

f32 Kelto_Timers::GetTimeSinceFrameStart()
{
    f32 fSeconds = GetTimeSinceFrameStartUnclamped();
    return fSeconds < 1.0f / MIN_FRAME_RATE ? fSeconds : 1.0f / MIN_FRAME_RATE;
}

u32 Kelto_Timers::GetFrameNumber()
{
    return s_uFrameCount.load(std::memory_order_relaxed);
}

f32 Kelto_Timers::GetFrameTime()
{
    return s_fFrameTime;
}

f32 Kelto_Timers::GetFrameRate()
{
    return s_fFrameRate;
}

f32 Kelto_Timers::GetAverageFrameRate()
{
    return s_fAverageFrameRate;
}

f32 Kelto_Timers::GetRealTime()
{
    return s_fRealTime.load(std::memory_order_relaxed);
}

f32 Kelto_Timers::GetGameTime()
{
    return s_fGameTime.load(std::memory_order_relaxed);
}

f32 Kelto_Timers::GetGameFrameTime()
{
    return s_fGameFrameTime;
}

f32 Kelto_Timers::GetSyncedTime()
{
    return s_fSyncedTime;
}

bool Kelto_Timers::IsSyncedTimeValid()
{
    return s_bSyncedTimeValid;
}

// Takes one estimate of the server's time. The first or a forced call jumps to it and fills every
// sample with it, so no older sample affects later averages. Other calls replace the oldest sample
// and only set the error, leaving the clock for AdvanceSyncedTime to correct.
void Kelto_Timers::UpdateSyncedTime(f32 fServerTimeEstimate, f32 fLatency, bool bForce)
{
    if (bForce || !s_bSyncedTimeValid)
    {
        s_bSyncedTimeValid = true;
        s_fSyncedTime = fServerTimeEstimate;
        for (f32& rfSample : s_afServerTimeSamples)
            rfSample = fServerTimeEstimate;
        s_fSyncedTimeError = 0.0f;
        return;
    }
    s_afServerTimeSamples[s_uServerTimeSampleIndex] = fServerTimeEstimate;
    s_uServerTimeSampleIndex = (s_uServerTimeSampleIndex + 1) % NUM_SERVER_TIME_SAMPLES;

    f32 fSum = 0.0f;
    f32 fMinimum = s_afServerTimeSamples[0];
    f32 fMaximum = s_afServerTimeSamples[0];
    for (f32 fSample : s_afServerTimeSamples)
    {
        fSum += fSample;
        fMinimum = std::fmin(fMinimum, fSample);
        fMaximum = std::fmax(fMaximum, fSample);
    }
    // The factor is 1 / 30 and must change together with NUM_SERVER_TIME_SAMPLES.
    f32 fMean = fSum * 0.033333335f;
    f32 fSpread = std::fmax(std::fabs(fMaximum - fMean), std::fabs(fMinimum - fMean));

    f32 fEstimate = fMean;
    if (fSpread > 0.0f)
    {
        f32 fWeightedSum = 0.0f;
        f32 fWeights = 0.0f;
        for (f32 fSample : s_afServerTimeSamples)
        {
            // The weight falls from 1 at the mean to 0 at the farthest sample, which shuts out a
            // lone outlier. With 29 samples at 10.0 and one at 10.3 the mean is 10.01 and the
            // spread 0.29; the outlier weighs nothing and the estimate is 10.0.
            f32 fWeight = 1.0f - std::fabs(fSample - fMean) / fSpread;
            fWeightedSum += fWeight * fSample;
            fWeights += fWeight;
        }
        // Samples split evenly at the spread weigh nothing: keep the mean.
        if (fWeights > 0.0f)
            fEstimate = fWeightedSum / fWeights;
    }

    s_fSyncedTimeError = s_fSyncedTime - fEstimate;
    if (std::fabs(s_fSyncedTimeError) > SYNC_RECOVERY_TRIGGER)
    {
        Kelto_DebugPrintf("WARNING: time diff from server = %.3f. latency %.3f.\n",
                          static_cast<f64>(s_fSyncedTimeError), static_cast<f64>(fLatency));
        // Jumps only when the samples agree within 0.1 s. After a sudden change in server time,
        // old and new samples disagree until the old ones have been replaced, and meanwhile the
        // error is worked off gradually.
        if (fMaximum - fMinimum < SYNC_RECOVERY_AGREEMENT)
        {
            Kelto_DebugPrintf("%s", "RECOVER: force timer sync\n");
            s_fSyncedTime = fEstimate;
            s_fSyncedTimeError = 0.0f;
        }
    }
}

u64 Kelto_Timers::GetPerformanceTicks()
{
    return static_cast<u64>(Platform_GetPerformanceTicks());
}

u64 Kelto_Timers::GetPerformanceTicksSince(u64 uTicks)
{
    return static_cast<u64>(Platform_GetPerformanceTicksSince(static_cast<s64>(uTicks)));
}

f32 Kelto_Timers::PerformanceTicksToSeconds(u64 uTicks)
{
    return Platform_PerformanceTicksToSeconds(static_cast<s64>(uTicks));
}

void Platform_Update()
{
    Platform_WaitForFrameDeadline();

    Kelto_CPUProfile::SetTimerName(KELTO_CPU_PROFILE__CLAMP_FRAME_RATE, "Clamp Frame Rate");
    Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__CLAMP_FRAME_RATE);
    f32 fMinFrameTime = Kelto_Timers::GetMinimumFrameTime();
    if (fMinFrameTime > 0.0f)
    {
        // Spin while the time since the last update is below the minimum
        // frame time, so that no frame is shorter, whenever the sleep woke.
        Kelto_TimerClock* pxClock = Platform_GetTimerClock();
        while (Platform_PerformanceTicksToSeconds(static_cast<s64>(Platform_GetTicksSinceFrameStart())) <
               fMinFrameTime)
            pxClock->Yield();
    }
    Kelto_CPUProfile::StopTimer(KELTO_CPU_PROFILE__CLAMP_FRAME_RATE);

    // The full 64-bit difference: a nanosecond tick count passes 32 bits after 4.29 s.
    u64 uTicks = Platform_FrameTick();

    u64 uMilliseconds = 0;
    u64 uMicroseconds = 0;
    if (s_dTicksPerMillisecond > 0.0)
    {
        uMilliseconds = static_cast<u64>(static_cast<f64>(uTicks) / s_dTicksPerMillisecond);
        uMicroseconds = static_cast<u64>(static_cast<f64>(uTicks) / s_dTicksPerMicrosecond);
    }
    // Carries the part below a millisecond to the next frame, so the counter does not fall behind.
    // Two frames of 16,666,667 ns leave 666 microseconds each: the first counts 16 ms, the second
    // 17 ms with 332 carried.
    s64 iRemainder = static_cast<s64>(uMicroseconds) - static_cast<s64>(uMilliseconds * 1000u);
    // The two quotients are rounded separately and may disagree at a boundary. Holding the
    // remainder to 0..999 means one subtraction of 1000 is enough below.
    if (iRemainder < 0)
        iRemainder = 0;
    if (iRemainder > 999)
        iRemainder = 999;
    s_uMicrosecondCarry += static_cast<u32>(iRemainder);
    if (s_uMicrosecondCarry >= 1000)
    {
        s_uMicrosecondCarry -= 1000;
        ++uMilliseconds;
    }
    s_uMSecsSinceStart += static_cast<u32>(uMilliseconds);

    s_fFrameRate = uTicks ? static_cast<f32>(s_dTicksPerSecond / static_cast<f64>(uTicks)) : DEFAULT_FRAME_RATE;
    // A 2 s stall advances real and game time by 0.2 s only, while the millisecond counter and
    // synced time, taken from the raw ticks, advance by the full 2 s.
    if (s_fFrameRate < MIN_FRAME_RATE)
        s_fFrameRate = MIN_FRAME_RATE;
    s_fFrameTime = 1.0f / s_fFrameRate;

    // Compares whole frames per second, so 60.4 passes under a cap of 60.
    if (s_fMaxFrameRate > 0.0f)
        KELTO_ASSERT(int(s_fFrameRate) <= int(s_fMaxFrameRate), "Platform_Update() didn't clamp framerate");

    // Only this thread writes them: a load and a store, no read-modify-write.
    s_fRealTime.store(s_fRealTime.load(std::memory_order_relaxed) + s_fFrameTime, std::memory_order_relaxed);
    // Must be set before AdvanceSyncedTime runs, which limits its correction by this frame's
    // value.
    s_fGameFrameTime = Kelto_Timers::GetGameTimeScale() * s_fFrameTime;
    s_fGameTime.store(s_fGameTime.load(std::memory_order_relaxed) + s_fGameFrameTime, std::memory_order_relaxed);
    s_uFrameCount.store(s_uFrameCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    s_afFrameRates[s_uFrameRateIndex] = s_fFrameRate;
    s_uFrameRateIndex = (s_uFrameRateIndex + 1) % NUM_FRAME_RATES;
    f32 fSum = 0.0f;
    for (f32 fRate : s_afFrameRates)
        fSum += fRate;
    // The factor is 1 / NUM_FRAME_RATES. Rates are averaged, not times: nine frames at 60 and one
    // at 5 give 54.5.
    s_fAverageFrameRate = 0.1f * fSum;

    f32 fElapsed = s_dTicksPerSecond > 0.0 ? static_cast<f32>(static_cast<f64>(uTicks) / s_dTicksPerSecond) : 0.0f;
    AdvanceSyncedTime(fElapsed);
}
