// The cost of one profiled step: a StartTimer/StopTimer pair of the CPU profiler
// against the two bare monotonic clock reads it cannot do without. The combined
// benchmark reports both per pair and their ratio (target: at most 1.5).

#include <benchmark/benchmark.h>

#include <ctime>

#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{

const int PROFILED_TYPE = 25;

void StartProfiling()
{
    Kelto_Platform_RecordMainThread();
    if (Kelto_CPUProfile::IsPaused())
        Kelto_CPUProfile::SetPaused(false);
    // Inside the whole-frame timer, as every profiled step of a frame.
    Kelto_CPUProfile::StartTimer(KELTO_CPU_PROFILE__TOTALFRAME);
}

void StopProfiling()
{
    Kelto_CPUProfile::StopTimer(KELTO_CPU_PROFILE__TOTALFRAME);
    Kelto_CPUProfile::SetPaused(true);
}

inline s64 ReadClock()
{
    timespec xNow;
    clock_gettime(CLOCK_MONOTONIC, &xNow);
    return static_cast<s64>(xNow.tv_sec) * 1000000000 + xNow.tv_nsec;
}

void BM_StartStopTimer(benchmark::State& rxState)
{
    StartProfiling();
    for (auto _ : rxState)
    {
        Kelto_CPUProfile::StartTimer(PROFILED_TYPE);
        Kelto_CPUProfile::StopTimer(PROFILED_TYPE);
    }
    benchmark::DoNotOptimize(Kelto_CPUProfile::GetTimerTicks(PROFILED_TYPE));
    StopProfiling();
}
BENCHMARK(BM_StartStopTimer);

void BM_TwoClockReads(benchmark::State& rxState)
{
    for (auto _ : rxState)
    {
        benchmark::DoNotOptimize(ReadClock());
        benchmark::DoNotOptimize(ReadClock());
    }
}
BENCHMARK(BM_TwoClockReads);

// Both in turn, in blocks, so that the ratio compares like with like.
void BM_StartStopTimerAgainstTwoClockReads(benchmark::State& rxState)
{
    const int iBlock = 4096;
    StartProfiling();
    s64 iProfilerNs = 0;
    s64 iClockNs = 0;
    s64 iPairs = 0;
    for (auto _ : rxState)
    {
        const s64 iStart = ReadClock();
        for (int i = 0; i < iBlock; ++i)
        {
            Kelto_CPUProfile::StartTimer(PROFILED_TYPE);
            Kelto_CPUProfile::StopTimer(PROFILED_TYPE);
        }
        const s64 iMiddle = ReadClock();
        for (int i = 0; i < iBlock; ++i)
        {
            benchmark::DoNotOptimize(ReadClock());
            benchmark::DoNotOptimize(ReadClock());
        }
        const s64 iEnd = ReadClock();
        iProfilerNs += iMiddle - iStart;
        iClockNs += iEnd - iMiddle;
        iPairs += iBlock;
    }
    StopProfiling();
    const double dProfiler = static_cast<double>(iProfilerNs) / static_cast<double>(iPairs);
    const double dClock = static_cast<double>(iClockNs) / static_cast<double>(iPairs);
    rxState.counters["profiler_pair_ns"] = dProfiler;
    rxState.counters["two_clock_reads_ns"] = dClock;
    rxState.counters["ratio"] = dClock > 0.0 ? dProfiler / dClock : 0.0;
}
BENCHMARK(BM_StartStopTimerAgainstTwoClockReads)->MinTime(2.0);

} // namespace
