// What the physics update costs a 60 Hz frame when the world holds no body, with the
// task workers running (one per hardware thread less one): the time of the update
// and the context switches of the whole process per frame (getrusage). Workers
// that are woken for nothing show as voluntary switches; with no body the step
// should wake none.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
void BM_EmptyWorld_60HzFrame(benchmark::State& xState)
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        Kelto_Task_System::Initialise();
        Kelto_Physics_System::Initialise();
        s_bStarted = true;
        std::atexit([] {
            Kelto_Physics_System::Shutdown();
            Kelto_Task_System::Shutdown();
        });
    }
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    const u32 uStepsBefore = Kelto_Physics_System::GetStepNumber();
    const u64 uPiecesBefore = Kelto_Task_System::GetNumPiecesHandedOut();
    rusage xBefore, xAfter;
    getrusage(RUSAGE_SELF, &xBefore);
    for (auto _ : xState)
    {
        xClock.StepFrames(1, 1.0f / 60.0f);
        Kelto_Physics_System::Update();
    }
    getrusage(RUSAGE_SELF, &xAfter);
    const double dFrames = static_cast<double>(xState.iterations());
    xState.counters["voluntary_switches_per_frame"] =
        static_cast<double>(xAfter.ru_nvcsw - xBefore.ru_nvcsw) / dFrames;
    xState.counters["involuntary_switches_per_frame"] =
        static_cast<double>(xAfter.ru_nivcsw - xBefore.ru_nivcsw) / dFrames;
    xState.counters["steps_per_frame"] =
        static_cast<double>(Kelto_Physics_System::GetStepNumber() - uStepsBefore) / dFrames;
    xState.counters["pieces_handed_out_per_frame"] =
        static_cast<double>(Kelto_Task_System::GetNumPiecesHandedOut() - uPiecesBefore) / dFrames;
    xState.counters["workers"] = Kelto_Task_System::GetNumWorkerThreads();
}
} // namespace

BENCHMARK(BM_EmptyWorld_60HzFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000);
