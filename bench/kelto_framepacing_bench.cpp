// Real frame pacing: 300 frames at 60 Hz on the monotonic clock. Reports how
// far past its deadline each frame actually started (mean and worst, in
// microseconds) and how long the sleeps were, per frame.

#include <benchmark/benchmark.h>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformtimers.h"

static void BM_FramePacing60Hz(benchmark::State& rxState)
{
    const int iFrames = 300;
    Kelto_Timers::SetClock(nullptr);
    Kelto_Timers::Initialise();
    Kelto_Timers::SetMaxFrameRate(60.0f);

    f64 dSumError = 0.0;
    f64 dWorstError = 0.0;
    s64 iFirstStart = 0;
    s64 iLastStart = 0;
    for (auto _ : rxState)
    {
        Kelto_Timers::Reset();
        iFirstStart = Platform_GetFrameStart();
        for (int i = 0; i < iFrames; ++i)
        {
            s64 iDeadline = Platform_GetCurrentFrameDeadline();
            Platform_Update();
            f64 dError = static_cast<f64>(Platform_GetFrameStart() - iDeadline) / 1000.0;
            dSumError += dError;
            if (dError > dWorstError)
                dWorstError = dError;
        }
        iLastStart = Platform_GetFrameStart();
    }
    f64 dFrames = static_cast<f64>(iFrames) * static_cast<f64>(rxState.iterations());
    rxState.counters["mean_deadline_error_us"] = dSumError / dFrames;
    rxState.counters["worst_deadline_error_us"] = dWorstError;
    // Drift shows here: without it the mean frame is the cap's 16.667 ms.
    rxState.counters["mean_frame_ms"] =
        static_cast<f64>(iLastStart - iFirstStart) / 1.0e6 / static_cast<f64>(iFrames);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Shutdown();
}
BENCHMARK(BM_FramePacing60Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
