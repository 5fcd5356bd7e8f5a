// Tracked new/delete against plain malloc/free in the same run. Each tracked
// benchmark reports "ratio_to_malloc": its time per pair divided by that of
// malloc/free of the same size, measured just before it in the same process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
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
} // namespace

BENCHMARK(BM_TrackedNewDeleteThreads)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_TrackedNewDeleteFragmented)->Arg(8192 * 16)->Arg(8192 * 128);
BENCHMARK(BM_Malloc)->Arg(16)->Arg(64)->Arg(1024);
BENCHMARK(BM_TrackedNewDelete)->Arg(16)->Arg(64)->Arg(1024);
