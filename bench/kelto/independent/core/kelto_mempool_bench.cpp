#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"

namespace
{
struct HotObject
{
    u8 m_aucData[48];
};

const int iBATCH = 64;

// One frame's worth of hot objects: allocate a batch, then free it.
template <typename Allocate, typename Free> void RunBatch(Allocate xAllocate, Free xFree)
{
    void* apObjects[iBATCH];
    for (int i = 0; i < iBATCH; ++i)
        apObjects[i] = xAllocate();
    benchmark::DoNotOptimize(apObjects);
    for (int i = iBATCH - 1; i >= 0; --i)
        xFree(apObjects[i]);
}

void BM_FixedPoolAgainstTrackedNew(benchmark::State& xState)
{
    Kelto_FixedMemPool xPool(sizeof(HotObject), iBATCH);
    double fPoolSeconds = 0.0, fNewSeconds = 0.0;
    for (auto _ : xState)
    {
        auto xT0 = std::chrono::steady_clock::now();
        RunBatch([&] { return xPool.Allocate(); }, [&](void* p) { xPool.Deallocate(p); });
        auto xT1 = std::chrono::steady_clock::now();
        RunBatch([] { return static_cast<void*>(KELTO_NEW HotObject); }, [](void* p) { delete static_cast<HotObject*>(p); });
        auto xT2 = std::chrono::steady_clock::now();
        fPoolSeconds += std::chrono::duration<double>(xT1 - xT0).count();
        fNewSeconds += std::chrono::duration<double>(xT2 - xT1).count();
    }
    // How many times faster the pool is than the tracked allocator.
    xState.counters["new_over_pool"] = fPoolSeconds > 0.0 ? fNewSeconds / fPoolSeconds : 0.0;
    xState.SetItemsProcessed(xState.iterations() * iBATCH * 2);
}
BENCHMARK(BM_FixedPoolAgainstTrackedNew);

void BM_FixedMemPool(benchmark::State& xState)
{
    Kelto_FixedMemPool xPool(sizeof(HotObject), iBATCH);
    for (auto _ : xState)
        RunBatch([&] { return xPool.Allocate(); }, [&](void* p) { xPool.Deallocate(p); });
    xState.SetItemsProcessed(xState.iterations() * iBATCH);
}
BENCHMARK(BM_FixedMemPool);

void BM_GrowableMemPool(benchmark::State& xState)
{
    Kelto_MemPool xPool(iBATCH * 2, sizeof(HotObject), __FILE__, __LINE__);
    void* pKeep = xPool.Allocate(); // keeps the block alive between batches
    for (auto _ : xState)
        RunBatch([&] { return xPool.Allocate(); }, [&](void* p) { xPool.Deallocate(p); });
    xPool.Deallocate(pKeep);
    xState.SetItemsProcessed(xState.iterations() * iBATCH);
}
BENCHMARK(BM_GrowableMemPool);

void BM_TrackedNewDelete(benchmark::State& xState)
{
    for (auto _ : xState)
        RunBatch([] { return static_cast<void*>(KELTO_NEW HotObject); }, [](void* p) { delete static_cast<HotObject*>(p); });
    xState.SetItemsProcessed(xState.iterations() * iBATCH);
}
BENCHMARK(BM_TrackedNewDelete);
// The pools against the C runtime's malloc/free of the same element size, the
// reference they must beat: "ratio" is pool time over malloc time.
template <typename Allocate, typename Free>
void RunAgainstMalloc(benchmark::State& xState, Allocate xAllocate, Free xFree)
{
    double fPoolSeconds = 0.0, fMallocSeconds = 0.0;
    for (auto _ : xState)
    {
        auto xT0 = std::chrono::steady_clock::now();
        RunBatch(xAllocate, xFree);
        auto xT1 = std::chrono::steady_clock::now();
        RunBatch([] { return std::malloc(sizeof(HotObject)); }, [](void* p) { std::free(p); });
        auto xT2 = std::chrono::steady_clock::now();
        fPoolSeconds += std::chrono::duration<double>(xT1 - xT0).count();
        fMallocSeconds += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["ratio"] = fMallocSeconds > 0.0 ? fPoolSeconds / fMallocSeconds : 0.0;
    xState.SetItemsProcessed(xState.iterations() * iBATCH * 2);
}

void BM_FixedPool_OverMalloc(benchmark::State& xState)
{
    Kelto_FixedMemPool xPool(sizeof(HotObject), iBATCH);
    RunAgainstMalloc(xState, [&] { return xPool.Allocate(); }, [&](void* p) { xPool.Deallocate(p); });
}
BENCHMARK(BM_FixedPool_OverMalloc);

// Several blocks live, as in a running level: a released element's block is
// one of many. The batch's block keeps one element, so that it is not given
// back and made again on every batch.
void BM_GrowablePool_OverMalloc(benchmark::State& xState)
{
    Kelto_MemPool xPool(iBATCH * 2, sizeof(HotObject), __FILE__, __LINE__);
    static void* s_apKeep[16 * iBATCH * 2 + 1];
    for (void*& p : s_apKeep)
        p = xPool.Allocate();
    RunAgainstMalloc(xState, [&] { return xPool.Allocate(); }, [&](void* p) { xPool.Deallocate(p); });
    for (void* p : s_apKeep)
        xPool.Deallocate(p);
}
BENCHMARK(BM_GrowablePool_OverMalloc);
} // namespace
