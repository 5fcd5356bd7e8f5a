// Material-response lookups over a level-sized table: 600 material hashes with a "default"
// response; 10,000 queries, 90 % of them stored hashes, the rest hash 0 and misses mixed, each
// looked up for its response (GetMaterialResponse, with the default fallback) and for its
// polygon flags (GetPolygonFlags, read per collision query).
// Our side is Kelto_MaterialResponse_System; the reference holds the same responses and flags
// in absl::flat_hash_map with the same fallbacks. Both sides must find the same responses and
// flags. "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"

namespace
{
const u32 uRESPONSES = 600;
const u32 uQUERIES = 10000;

struct Reference
{
    absl::flat_hash_map<u32, const Kelto_MaterialResponse*> xResponses;
    absl::flat_hash_map<u32, u16> xFlags;
    const Kelto_MaterialResponse* pxDefault = nullptr;

    const Kelto_MaterialResponse* Find(u32 uHash) const
    {
        if (uHash == 0)
            return pxDefault;
        auto it = xResponses.find(uHash);
        return it != xResponses.end() ? it->second : pxDefault;
    }
    u16 Flags(u32 uHash) const
    {
        auto it = xFlags.find(uHash);
        return it != xFlags.end() ? it->second : 0;
    }
};

struct Fixture
{
    Fixture()
    {
        Kelto_MaterialResponse_System::Initialise();
        std::mt19937 xRandom(173);
        Kelto_MaterialResponse* pxExisting = nullptr;
        xReference.pxDefault =
            Kelto_MaterialResponse_System::CreateMaterialResponse(KELTO_MATERIAL_RESPONSE_DEFAULT, &pxExisting);
        xReference.xResponses[KELTO_MATERIAL_RESPONSE_DEFAULT] = xReference.pxDefault;
        xReference.xFlags[KELTO_MATERIAL_RESPONSE_DEFAULT] = 0;
        std::vector<u32> auStored;
        while (auStored.size() < uRESPONSES)
        {
            const u32 uHash = xRandom();
            if (uHash == 0 || xReference.xResponses.count(uHash))
                continue;
            Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::CreateMaterialResponse(uHash, &pxExisting);
            if (!pxResponse)
                continue;
            pxResponse->m_uBlueprintHash = uHash ^ 0x5A5A5A5Au;
            xReference.xResponses[uHash] = pxResponse;
            xReference.xFlags[uHash] = 0;
            auStored.push_back(uHash);
        }
        for (u32 u = 0; u < uQUERIES; ++u)
        {
            const u32 uKind = xRandom() % 20;
            if (uKind < 18)
                auQueries.push_back(auStored[xRandom() % auStored.size()]);
            else if (uKind == 18)
                auQueries.push_back(0);
            else
                auQueries.push_back(xRandom() | 1u);
        }
    }
    ~Fixture() { Kelto_MaterialResponse_System::Shutdown(); }
    Reference xReference;
    std::vector<u32> auQueries;
};

u64 RunOurs(const Fixture& rx)
{
    u64 uSum = 0;
    for (u32 uHash : rx.auQueries)
    {
        uSum += Talmor_GetMaterialResponseLink(Kelto_MaterialResponse_System::GetMaterialResponse(uHash, true));
        uSum += Kelto_MaterialResponse_System::GetPolygonFlags(uHash) + 1;
    }
    return uSum;
}

u64 RunReference(const Fixture& rx)
{
    u64 uSum = 0;
    for (u32 uHash : rx.auQueries)
    {
        uSum += Talmor_GetMaterialResponseLink(rx.xReference.Find(uHash));
        uSum += rx.xReference.Flags(uHash) + 1;
    }
    return uSum;
}

void BM_MaterialResponseLookups_OverFlatHashMap(benchmark::State& xState)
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
            Kelto_BenchCheckFailed(xState, "the two sides found different responses or flags");
            break;
        }
        benchmark::DoNotOptimize(uOurs);
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uQUERIES);
}
BENCHMARK(BM_MaterialResponseLookups_OverFlatHashMap);
} // namespace

KELTO_BENCH_MAIN()
