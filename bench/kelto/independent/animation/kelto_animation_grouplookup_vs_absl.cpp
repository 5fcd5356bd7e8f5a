// Controller groups found by hash ID as 32 soldiers' animation handlers find them every frame:
// animations of twelve groups each; in each frame every animation has an animation controller
// started and one dropped (the stores change, the groups stay; not timed), then eight lookups in
// each, six of groups that are there and two of groups that are not. Our side is
// Kelto_Animation::GetControllerGroup on the main thread (the controller data's kept answers over
// its group store); the reference is one absl::flat_hash_map from hash to group per animation,
// built once with the same groups. Both sides must find the same group (or none) for every
// lookup. "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
const u32 uSOLDIERS = 32;
const u32 uGROUPS = 12;
const u32 uLOOKUPS = 8;
const u32 uFRAMES = 50;
const char* const aszGROUPS[uGROUPS] = {"RootStates",   "RootFiring",    "RootWeapon",   "States",
                                        "Tween",        "Speed0",        "Speed1",       "Mood",
                                        "AimRightLeft", "WeaponActions", "FlinchUpper",  "Throwing"};
// The handlers' questions of a frame, by group; the last two name groups the animation lacks.
const u32 auASKED[uLOOKUPS] = {3, 4, 5, 6, 0, 9, uGROUPS, uGROUPS + 1};

// One soldier's animation and the reference's map of its groups.
struct LookupBenchSoldier
{
    explicit LookupBenchSoldier(const u32* puHashes)
    {
        pxAnimation = std::make_unique<Kelto_Animation>(Kelto_GetHashID("grouplookup_bench_skin"));
        for (u32 u = 0; u < uGROUPS; ++u)
            xReference[puHashes[u]] = pxAnimation->CreateControllerGroup(puHashes[u], KAC_FLAG_ENABLED, 10 + u,
                                                                         new Kelto_AnimationBlend(1.0f), nullptr);
        pxStatesGroup = pxAnimation->GetControllerGroup(puHashes[3]);
    }
    // An animation controller comes and one goes, as moves and flinches start and end.
    void ChangeStores()
    {
        pxAnimation->CreateControllerAnimation(0x5EED0000u + uNext, KAC_FLAG_ENABLED, 1, 0,
                                               new Kelto_AnimationBlend(1.0f), pxStatesGroup);
        if (uNext > 0)
            pxAnimation->DestroyController(0x5EED0000u + uNext - 1);
        ++uNext;
    }

    std::unique_ptr<Kelto_Animation> pxAnimation;
    Kelto_AnimationController_Group* pxStatesGroup = nullptr;
    absl::flat_hash_map<u32, Kelto_AnimationController_Group*> xReference;
    u32 uNext = 0;
};

struct LookupBenchFixture
{
    LookupBenchFixture()
    {
        Kelto_Platform_RecordMainThread();
        Kelto_Hierarchy* pxSkin = nullptr;
        if (Kelto_Animation_System::GetOrCreateSkin("grouplookup_bench_skin", pxSkin))
        {
            pxSkin->Initialise(0, 4);
            for (s32 i = 0; i < 4; ++i)
                pxSkin->GetSkeleton().m_aiParentBones[static_cast<std::size_t>(i)] = i - 1;
        }
        for (u32 u = 0; u < uGROUPS; ++u)
            auHashes[u] = Kelto_GetHashID(aszGROUPS[u]);
        auHashes[uGROUPS] = Kelto_GetHashID("NotAGroup");
        auHashes[uGROUPS + 1] = Kelto_GetHashID("NorThis");
        for (u32 u = 0; u < uSOLDIERS; ++u)
            apxSoldiers.push_back(std::make_unique<LookupBenchSoldier>(auHashes));
    }

    std::vector<std::unique_ptr<LookupBenchSoldier>> apxSoldiers;
    u32 auHashes[uGROUPS + 2] = {};
};

void BM_GroupLookupsAcrossStoreChanges_OverAbslFlatHashMap(benchmark::State& xState)
{
    LookupBenchFixture xFixture;
    const u32 uPerFrame = uSOLDIERS * uLOOKUPS;
    std::vector<Kelto_AnimationController_Group*> apxOurs(uFRAMES * uPerFrame);
    std::vector<Kelto_AnimationController_Group*> apxReference(uFRAMES * uPerFrame);
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        double fFrameOurs = 0.0, fFrameReference = 0.0;
        for (u32 f = 0; f < uFRAMES; ++f)
        {
            for (std::unique_ptr<LookupBenchSoldier>& rpxSoldier : xFixture.apxSoldiers)
                rpxSoldier->ChangeStores();
            Kelto_AnimationController_Group** ppxOurs = &apxOurs[f * uPerFrame];
            Kelto_AnimationController_Group** ppxReference = &apxReference[f * uPerFrame];
            const auto xT0 = std::chrono::steady_clock::now();
            for (const std::unique_ptr<LookupBenchSoldier>& rpxSoldier : xFixture.apxSoldiers)
                for (u32 q = 0; q < uLOOKUPS; ++q)
                    *ppxOurs++ = rpxSoldier->pxAnimation->GetControllerGroup(xFixture.auHashes[auASKED[q]]);
            const auto xT1 = std::chrono::steady_clock::now();
            for (const std::unique_ptr<LookupBenchSoldier>& rpxSoldier : xFixture.apxSoldiers)
                for (u32 q = 0; q < uLOOKUPS; ++q)
                {
                    const auto it = rpxSoldier->xReference.find(xFixture.auHashes[auASKED[q]]);
                    *ppxReference++ = it == rpxSoldier->xReference.end() ? nullptr : it->second;
                }
            const auto xT2 = std::chrono::steady_clock::now();
            fFrameOurs += std::chrono::duration<double>(xT1 - xT0).count();
            fFrameReference += std::chrono::duration<double>(xT2 - xT1).count();
        }
        benchmark::DoNotOptimize(apxOurs.data());
        benchmark::DoNotOptimize(apxReference.data());
        if (Kelto_BenchSidesDiffer(apxOurs != apxReference))
        {
            Kelto_BenchCheckFailed(xState, "the two sides found different groups");
            break;
        }
        fOurs += fFrameOurs;
        fReference += fFrameReference;
    }
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uFRAMES * uPerFrame);
}
BENCHMARK(BM_GroupLookupsAcrossStoreChanges_OverAbslFlatHashMap);
} // namespace

KELTO_BENCH_MAIN()
