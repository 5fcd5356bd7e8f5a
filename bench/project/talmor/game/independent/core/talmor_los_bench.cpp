// The entity pass of the game's line-of-sight query over the world and entities
// (its exception filter, no exceptions) on 5,000 boxes in a renderable BVH,
// against a brute-force loop that puts the same 1,000 seeded rays through the
// same filter and the same per-entity test for every box. Before timing, both
// must report the same nearest box for every ray.
// "brute_to_bvh" is the brute-force time / the BVH time (the target is at least 10).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/kelto/independent/core/kelto_los_bench_support.h"
#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/core/talmor_los.h"

namespace
{
const u32 NUM_BOXES = 5000;
const u32 NUM_RAYS = 1000;
using namespace kelto_losbench;

void NoMessages(Kelto_Message*) {}

struct Scene
{
    std::vector<Kelto_Entity_Renderable*> apxObjects;
    Kelto_DynamicBVH xBVH;
    std::vector<Kelto_LOS_InputData> axRays;
    bool bAgreed = false;
    bool bOwnsClassifiedLists = false;

    Scene()
    {
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
        {
            Kelto_ClassifiedList_System::Initialise();
            bOwnsClassifiedLists = true;
        }
        // The entity pass runs only where the client side runs, as on the dedicated server.
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &NoMessages;
        xParams.pfnProjectClientMessageHandler = &NoMessages;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);

        Kelto_BenchRandom xRandom(0x2468ACE1u);
        const std::vector<Kelto_Bounding_Box> axBoxes = MakeBoxes(xRandom, NUM_BOXES);
        for (u32 u = 0; u < NUM_BOXES; ++u)
            apxObjects.push_back(new BoxRenderable(FIRST_GUID + u, axBoxes[u]));
        xBVH.Build(apxObjects.data(), static_cast<u32>(apxObjects.size()), &Bounds);
        axRays = MakeRays(xRandom, NUM_RAYS);
        bAgreed = Kelto_Network::IsClient();
        u32 uHits = 0;
        for (const Kelto_LOS_InputData& xRay : axRays)
        {
            const u32 uTree = WithTree(xRay);
            const u32 uBrute = BruteForce(xRay);
            uHits += uTree != 0;
            if (uTree != uBrute)
            {
                std::printf("disagreement: tree %u, brute force %u\n", uTree, uBrute);
                bAgreed = false;
            }
        }
        std::printf("%u of %u rays hit a box\n", uHits, NUM_RAYS);
    }

    ~Scene()
    {
        xBVH.Clear();
        for (Kelto_Entity_Renderable* pxObject : apxObjects)
        {
            pxObject->PreDestructionShutdown();
            delete pxObject;
        }
        Kelto_Network::Shutdown();
        if (bOwnsClassifiedLists)
            Kelto_ClassifiedList_System::Shutdown();
    }

    u32 WithTree(const Kelto_LOS_InputData& xRay)
    {
        Kelto_LOS_Result xResult;
        xResult.Initialise(RAY_LENGTH);
        Talmor_LOS::EntityPass(xBVH, &xRay, Talmor_LOS_ExceptionFunctor(&xResult, 0, nullptr, 0, nullptr));
        return xResult.m_uEntityHit;
    }

    u32 BruteForce(const Kelto_LOS_InputData& xRay)
    {
        Kelto_LOS_Result xResult;
        xResult.Initialise(RAY_LENGTH);
        const Talmor_LOS_ExceptionFunctor xFunctor(&xResult, 0, nullptr, 0, nullptr);
        for (Kelto_Entity_Renderable* pxObject : apxObjects)
            if (xFunctor.Accepts(pxObject))
                pxObject->TestLineOfSight(xRay, xResult);
        return xResult.m_uEntityHit;
    }
};

Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
    {
        s_pxScene = std::make_unique<Scene>();
        // Its renderables unlink from the engine's list of all renderables, a static that
        // is gone before this one would be destroyed.
        Kelto_BenchTearDownAtEnd([] { s_pxScene.reset(); });
    }
    return *s_pxScene;
}

void BM_EntityPass_BruteForceToBVH(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the tree walk and the brute-force loop disagree");
        return;
    }
    double dTree = 0.0;
    double dBrute = 0.0;
    for (auto _ : xState)
    {
        dTree += Kelto_BenchSumSeconds(xScene.axRays, [&](const Kelto_LOS_InputData& xRay) { return xScene.WithTree(xRay); });
        dBrute += Kelto_BenchSumSeconds(xScene.axRays,
                                        [&](const Kelto_LOS_InputData& xRay) { return xScene.BruteForce(xRay); });
    }
    const double dRays = static_cast<double>(xState.iterations()) * NUM_RAYS;
    xState.counters["bvh_ns_per_ray"] = dTree * 1e9 / dRays;
    xState.counters["brute_ns_per_ray"] = dBrute * 1e9 / dRays;
    xState.counters["brute_to_bvh"] = dTree > 0.0 ? dBrute / dTree : 0.0;
}
} // namespace

BENCHMARK(BM_EntityPass_BruteForceToBVH)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
