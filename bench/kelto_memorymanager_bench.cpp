// Tracked new/delete against plain malloc/free in the same run. Each tracked
// benchmark reports "ratio_to_malloc": its time per pair divided by that of
// malloc/free of the same size, measured just before it in the same process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_memorymanager_internal.h"

namespace
{
constexpr int kiBatch = 64;

// Nanoseconds per malloc/free pair for one size, measured outside the
// benchmark loop so that the ratio compares like with like.
double MeasureMallocPair(std::size_t uSize)
{
    void* apBlocks[kiBatch];
    const int iRounds = 20000;
    const auto xStart = std::chrono::steady_clock::now();
    for (int r = 0; r < iRounds; ++r)
    {
        for (void*& p : apBlocks)
        {
            p = std::malloc(uSize);
            benchmark::DoNotOptimize(p);
        }
        for (void* p : apBlocks)
            std::free(p);
    }
    const auto xEnd = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(xEnd - xStart).count() / (double(iRounds) * kiBatch);
}

void BM_Malloc(benchmark::State& xState)
{
    const std::size_t uSize = static_cast<std::size_t>(xState.range(0));
    void* apBlocks[kiBatch];
    for (auto _ : xState)
    {
        for (void*& p : apBlocks)
        {
            p = std::malloc(uSize);
            benchmark::DoNotOptimize(p);
        }
        for (void* p : apBlocks)
            std::free(p);
    }
    xState.SetItemsProcessed(xState.iterations() * kiBatch);
}

void BM_TrackedNewDelete(benchmark::State& xState)
{
    const std::size_t uSize = static_cast<std::size_t>(xState.range(0));
    const double fMallocNs = MeasureMallocPair(uSize);
    char* apBlocks[kiBatch];
    const auto xStart = std::chrono::steady_clock::now();
    for (auto _ : xState)
    {
        for (char*& p : apBlocks)
        {
            p = KELTO_NEW char[uSize];
            benchmark::DoNotOptimize(p);
        }
        for (char* p : apBlocks)
            delete[] p;
    }
    const auto xEnd = std::chrono::steady_clock::now();
    const double fTrackedNs =
        std::chrono::duration<double, std::nano>(xEnd - xStart).count() / (double(xState.iterations()) * kiBatch);
    xState.SetItemsProcessed(xState.iterations() * kiBatch);
    xState.counters["malloc_ns"] = fMallocNs;
    xState.counters["tracked_ns"] = fTrackedNs;
    xState.counters["ratio_to_malloc"] = fMallocNs > 0 ? fTrackedNs / fMallocNs : 0;
}

// The same pairs while the process holds many long-lived blocks whose records
// fill the newest node blocks, with free records only in older ones (a level
// unloaded under objects that outlived it): the node pool must find a record
// and its block without walking its blocks.
void BM_TrackedNewDeleteFragmented(benchmark::State& xState)
{
    const int iLive = static_cast<int>(xState.range(0));
    std::vector<char*> apLive(static_cast<std::size_t>(iLive));
    for (char*& p : apLive)
        p = KELTO_NEW char[16];
    // Fill the newest node block to the last record.
    const Kelto_MemoryNodePool& xPool = *Kelto_MemoryManager_Get()->m_pxMemoryNodePool;
    const u32 uBlocks = xPool.GetNumBlocks();
    for (;;)
    {
        char* p = KELTO_NEW char[16];
        if (xPool.GetNumBlocks() != uBlocks)
        {
            delete[] p;
            break;
        }
        apLive.push_back(p);
    }
    // Keep one block in eight of the older half, all of the newer half.
    for (int i = 0; i < iLive / 2; ++i)
    {
        if (i % 8)
        {
            delete[] apLive[static_cast<std::size_t>(i)];
            apLive[static_cast<std::size_t>(i)] = nullptr;
        }
    }
    char* apBlocks[kiBatch];
    for (auto _ : xState)
    {
        for (char*& p : apBlocks)
        {
            p = KELTO_NEW char[16];
            benchmark::DoNotOptimize(p);
        }
        for (char* p : apBlocks)
            delete[] p;
    }
    xState.SetItemsProcessed(xState.iterations() * kiBatch);
    for (char* p : apLive)
        delete[] p;
}

// Several threads allocating at once: they share the manager's one lock, so
// what runs inside it bounds the throughput.
void BM_TrackedNewDeleteThreads(benchmark::State& xState)
{
    char* apBlocks[kiBatch];
    for (auto _ : xState)
    {
        for (char*& p : apBlocks)
        {
            p = KELTO_NEW char[64];
            benchmark::DoNotOptimize(p);
        }
        for (char* p : apBlocks)
            delete[] p;
    }
    xState.SetItemsProcessed(xState.iterations() * kiBatch);
}

// The same work done by tracked new/delete and by malloc/free, alternating in
// one run; each work function returns the seconds of its measured part, and
// "ratio_to_malloc" is tracked over malloc.
typedef double (*WorkFunction)(std::size_t, bool);
double SecondsSince(std::chrono::steady_clock::time_point xStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

inline void* Take(std::size_t uSize, bool bTracked)
{
    return bTracked ? static_cast<void*>(KELTO_NEW char[uSize]) : std::malloc(uSize);
}
inline void Give(void* p, bool bTracked)
{
    if (bTracked)
        delete[] static_cast<char*>(p);
    else
        std::free(p);
}

void RunRatio(benchmark::State& xState, WorkFunction pfnWork, std::size_t uArg)
{
    double dTracked = 0.0, dMalloc = 0.0;
    for (auto _ : xState)
    {
        dMalloc += pfnWork(uArg, false);
        dTracked += pfnWork(uArg, true);
    }
    xState.counters["malloc_ms"] = dMalloc * 1e3 / double(xState.iterations());
    xState.counters["tracked_ms"] = dTracked * 1e3 / double(xState.iterations());
    xState.counters["ratio_to_malloc"] = dMalloc > 0 ? dTracked / dMalloc : 0;
}

// Four threads each making and releasing batches of one size at once.
constexpr int kiThreads = 4;
constexpr int kiThreadRounds = 4000;
double ThreadedPairs(std::size_t uSize, bool bTracked)
{
    const auto xStart = std::chrono::steady_clock::now();
    std::vector<std::thread> xThreads;
    for (int t = 0; t < kiThreads; ++t)
        xThreads.emplace_back([uSize, bTracked] {
            void* apBlocks[kiBatch];
            for (int r = 0; r < kiThreadRounds; ++r)
            {
                for (void*& p : apBlocks)
                    p = Take(uSize, bTracked);
                benchmark::DoNotOptimize(apBlocks);
                for (void* p : apBlocks)
                    Give(p, bTracked);
            }
        });
    for (std::thread& xThread : xThreads)
        xThread.join();
    return SecondsSince(xStart);
}
void BM_ThreadsTrackedOverMalloc(benchmark::State& xState)
{
    RunRatio(xState, ThreadedPairs, static_cast<std::size_t>(xState.range(0)));
}

// A million live blocks of one size; a random one is released and replaced,
// again and again, so that every release looks up a record among a million.
constexpr std::size_t kuLiveBlocks = 1u << 20;
constexpr std::size_t kuChurnSteps = 1u << 20;
double LiveChurn(std::size_t uSize, bool bTracked)
{
    std::vector<void*> apLive(kuLiveBlocks);
    for (void*& p : apLive)
        p = Take(uSize, bTracked);
    std::mt19937 xRandom(7);
    const auto xStart = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kuChurnSteps; ++i)
    {
        void*& p = apLive[xRandom() & (kuLiveBlocks - 1)];
        Give(p, bTracked);
        p = Take(uSize, bTracked);
    }
    const double dSeconds = SecondsSince(xStart);
    for (void* p : apLive)
        Give(p, bTracked);
    return dSeconds;
}
void BM_LiveChurnTrackedOverMalloc(benchmark::State& xState)
{
    RunRatio(xState, LiveChurn, static_cast<std::size_t>(xState.range(0)));
}

// A million blocks made in order and released in random order.
double FreeRandomOrder(std::size_t uSize, bool bTracked)
{
    std::vector<void*> apLive(kuLiveBlocks);
    for (void*& p : apLive)
        p = Take(uSize, bTracked);
    std::shuffle(apLive.begin(), apLive.end(), std::mt19937(11));
    const auto xStart = std::chrono::steady_clock::now();
    for (void* p : apLive)
        Give(p, bTracked);
    return SecondsSince(xStart);
}
void BM_FreeRandomOrderTrackedOverMalloc(benchmark::State& xState)
{
    RunRatio(xState, FreeRandomOrder, static_cast<std::size_t>(xState.range(0)));
}
} // namespace

BENCHMARK(BM_ThreadsTrackedOverMalloc)->Arg(16)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiveChurnTrackedOverMalloc)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FreeRandomOrderTrackedOverMalloc)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_TrackedNewDeleteThreads)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_TrackedNewDeleteFragmented)->Arg(8192 * 16)->Arg(8192 * 128);
BENCHMARK(BM_Malloc)->Arg(16)->Arg(64)->Arg(1024);
BENCHMARK(BM_TrackedNewDelete)->Arg(16)->Arg(64)->Arg(1024);
