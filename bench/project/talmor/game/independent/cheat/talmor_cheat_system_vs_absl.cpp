// The cheat reads that per-frame AI, damage and inventory code makes: IsCheatOn over the eight
// registered cheats (three of them on) and eight keys that name no cheat, 16,384 reads in a fixed
// shuffled order.
// Our side is Talmor_Cheat_System's read index (an open-addressed table of its registry); the
// reference keeps the same keys in an absl::flat_hash_map<u32, u8*> pointing at the same values
// and answers 0 for a key it does not hold. Both sides must give the same answer to every read
// (their sums and their counts of reads that were on). "ratio" is our time over the reference's
// (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

namespace
{
const u32 uREADS = 16384;
const u32 auGAME_KEYS[Talmor_Cheat_System::uNUM_GAME_CHEATS] = {
    Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL,         Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALLFOREVER,
    Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO,
    Talmor_Cheat_System::uCHEAT_PLAYER_SILENTFOOTSTEPS,  Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE,
    Talmor_Cheat_System::uCHEAT_PLAYER_SHOWCOORDINATES,  Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE,
};

struct Fixture
{
    Fixture()
    {
        Kelto_CommandConsole::Initialise();
        Talmor_Cheat_System::Initialise();
        for (u32 uKey : {Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE,
                         Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE})
            Talmor_Cheat_System::SetCheat(uKey, 1);
        for (u32 u = 0; u < Talmor_Cheat_System::uNUM_GAME_CHEATS; ++u)
        {
            aucValues[u] = Talmor_Cheat_System::IsCheatOn(auGAME_KEYS[u]);
            xReference[auGAME_KEYS[u]] = &aucValues[u];
        }
        std::vector<u32> auKeys(auGAME_KEYS, auGAME_KEYS + Talmor_Cheat_System::uNUM_GAME_CHEATS);
        std::mt19937 xRandom(280);
        while (auKeys.size() < 2 * Talmor_Cheat_System::uNUM_GAME_CHEATS)
        {
            const u32 uKey = xRandom();
            if (std::find(auKeys.begin(), auKeys.end(), uKey) == auKeys.end())
                auKeys.push_back(uKey);
        }
        for (u32 u = 0; u < uREADS; ++u)
            auReads.push_back(auKeys[u % auKeys.size()]);
        std::shuffle(auReads.begin(), auReads.end(), xRandom);
    }
    ~Fixture()
    {
        Talmor_Cheat_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    u8 aucValues[Talmor_Cheat_System::uNUM_GAME_CHEATS] = {};
    absl::flat_hash_map<u32, u8*> xReference;
    std::vector<u32> auReads;
};

// The sum of the answers, and how many reads were on.
struct Answers
{
    u64 uSum = 0;
    u32 uOn = 0;
    bool operator!=(const Answers& x) const { return uSum != x.uSum || uOn != x.uOn; }
};

Answers RunOurs(const Fixture& rx)
{
    Answers x;
    u64 uIndex = 0;
    for (u32 uKey : rx.auReads)
    {
        const u8 ucValue = Talmor_Cheat_System::IsCheatOn(uKey);
        x.uSum += ucValue * (++uIndex);
        x.uOn += ucValue != 0;
    }
    return x;
}

Answers RunReference(const Fixture& rx)
{
    Answers x;
    u64 uIndex = 0;
    for (u32 uKey : rx.auReads)
    {
        const auto it = rx.xReference.find(uKey);
        const u8 ucValue = it != rx.xReference.end() ? *it->second : 0;
        x.uSum += ucValue * (++uIndex);
        x.uOn += ucValue != 0;
    }
    return x;
}

void BM_CheatReads_OverFlatHashMap(benchmark::State& xState)
{
    Fixture xFixture;
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        const Answers xOurs = RunOurs(xFixture);
        const auto xT1 = std::chrono::steady_clock::now();
        const Answers xReference = RunReference(xFixture);
        const auto xT2 = std::chrono::steady_clock::now();
        if (Kelto_BenchSidesDiffer(xOurs != xReference || xOurs.uOn == 0))
        {
            Kelto_BenchCheckFailed(xState, "the two sides gave different answers (%u and %u reads on)", xOurs.uOn,
                                   xReference.uOn);
            break;
        }
        benchmark::DoNotOptimize(xOurs.uSum);
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uREADS);
}
BENCHMARK(BM_CheatReads_OverFlatHashMap);
} // namespace

KELTO_BENCH_MAIN()
