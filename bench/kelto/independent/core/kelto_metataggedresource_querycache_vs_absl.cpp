// Lookups in the animation query cache: 10,000 meta-tag queries of 1 to 16 tags with an extra
// key, half of them cached (hits) and half not (misses), against a cache of 1,000 entries in
// the cache's own 1,024 buckets.
// Our side is Kelto_MetaTaggedResource_QueryCache; the reference holds the same keys in
// absl::flat_hash_map with the same hash and equality. Both sides must find the same lists.
// "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"

namespace
{
const u32 uENTRIES = 1000;
const u32 uQUERIES = 10000;

struct KeyHash
{
    size_t operator()(const Kelto_MetaTaggedResource_QueryCacheKey& xKey) const { return xKey.GetHash(); }
};

typedef absl::flat_hash_map<Kelto_MetaTaggedResource_QueryCacheKey, Kelto_MetaTaggedResource_QueryCache::ResourceList*,
                            KeyHash>
    Reference;

Kelto_MetaTaggedResource_QueryCacheKey RandomKey(std::mt19937& xRandom)
{
    Kelto_MetaTag_Query xQuery;
    xQuery.uNumElements = 1 + xRandom() % KELTO_METATAG_QUERY_MAX_SIZE;
    for (u32 u = 0; u < xQuery.uNumElements; ++u)
        xQuery.axElements[u] = Kelto_MetaTag_QueryElement(xRandom(), xRandom() % 5);
    return Kelto_MetaTaggedResource_QueryCacheKey(xQuery, xRandom() % 4 == 0 ? 0 : xRandom() % 64);
}

struct Fixture
{
    Fixture()
    {
        std::mt19937 xRandom(1234);
        std::vector<Kelto_MetaTaggedResource_QueryCacheKey> axStored;
        for (u32 u = 0; u < uENTRIES; ++u)
        {
            const Kelto_MetaTaggedResource_QueryCacheKey xKey = RandomKey(xRandom);
            auto* pxList = new Kelto_MetaTaggedResource_QueryCache::ResourceList(1, nullptr);
            pxList->PushBack(reinterpret_cast<void*>((uintptr_t)(u + 1)));
            if (!xCache.Insert(xKey, pxList))
            {
                delete pxList;
                continue;
            }
            xReference[xKey] = pxList;
            axStored.push_back(xKey);
        }
        for (u32 u = 0; u < uQUERIES; ++u)
        {
            if (u % 2 == 0)
            {
                axQueries.push_back(axStored[xRandom() % axStored.size()]);
            }
            else
            {
                // A near miss: a stored key with one tag's kind changed.
                Kelto_MetaTaggedResource_QueryCacheKey xKey = axStored[xRandom() % axStored.size()];
                xKey.m_xQuery.axElements[xRandom() % xKey.m_xQuery.uNumElements].uFallbackMode += 5;
                axQueries.push_back(xKey);
            }
        }
    }
    Kelto_MetaTaggedResource_QueryCache xCache;
    Reference xReference;
    std::vector<Kelto_MetaTaggedResource_QueryCacheKey> axQueries;
};

u64 RunOurs(const Fixture& rx)
{
    u64 uSum = 0;
    for (const Kelto_MetaTaggedResource_QueryCacheKey& xKey : rx.axQueries)
    {
        const Kelto_MetaTaggedResource_QueryCache::ResourceList* pxList = rx.xCache.Find(xKey);
        uSum += pxList ? (uintptr_t)(*pxList)[0] : 0x10000;
    }
    return uSum;
}

u64 RunReference(const Fixture& rx)
{
    u64 uSum = 0;
    for (const Kelto_MetaTaggedResource_QueryCacheKey& xKey : rx.axQueries)
    {
        auto it = rx.xReference.find(xKey);
        uSum += it != rx.xReference.end() ? (uintptr_t)(*it->second)[0] : 0x10000;
    }
    return uSum;
}

void BM_QueryCacheLookups_OverFlatHashMap(benchmark::State& xState)
{
    Fixture xFixture;
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        const u64 uOurs = RunOurs(xFixture);
        const auto xT1 = std::chrono::steady_clock::now();
        const u64 uReference = RunReference(xFixture);
        const auto xT2 = std::chrono::steady_clock::now();
        if (Kelto_BenchSidesDiffer(uOurs != uReference))
        {
            Kelto_BenchCheckFailed(xState, "the two sides found different lists");
            break;
        }
        benchmark::DoNotOptimize(uOurs);
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uQUERIES);
}
BENCHMARK(BM_QueryCacheLookups_OverFlatHashMap);
} // namespace

KELTO_BENCH_MAIN()
