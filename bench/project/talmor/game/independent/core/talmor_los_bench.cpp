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

#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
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
const float WORLD_HALF = 100.0f;
const float RAY_LENGTH = 150.0f;

Kelto_Vector_3 Inverse(const Kelto_Vector_3& d)
{
    return Kelto_Vector_3(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                          d.z != 0.0f ? 1.0f / d.z : 0.0f);
}

class BoxRenderable : public Kelto_Entity_Renderable
{
public:
    BoxRenderable(u32 uGuid, const Kelto_Bounding_Box& xBox)
        : Kelto_Entity(KeltoEntityClass_Objective, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_Objective),
          m_xBox(xBox)
    {
    }
    void Render() override {}
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override { rxBox = m_xBox; }
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        float t = rxResult.m_fDistanceToIntersection;
        if (!m_xBox.IntersectsRay(xInput.m_xStart, Inverse(xInput.m_xDirection), t) ||
            !(t < rxResult.m_fDistanceToIntersection))
            return false;
        rxResult.m_fDistanceToIntersection = t;
        rxResult.m_uEntityHit = GetGuid();
        return true;
    }
    Kelto_Bounding_Box m_xBox;
};

void Bounds(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox) { pxObject->GetLineOfSightAABB(rxBox); }

void NoMessages(Kelto_Message*) {}

struct Scene
{
    std::vector<Kelto_Entity_Renderable*> apxObjects;
    Kelto_DynamicBVH xBVH;
    std::vector<Kelto_LOS_InputData> axRays;
    bool bAgreed = false;

    Scene()
    {
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        // The entity pass runs only where the client side runs, as on the dedicated server.
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &NoMessages;
        xParams.pfnProjectClientMessageHandler = &NoMessages;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);

        Kelto_BenchRandom xRandom(0x2468ACE1u);
        for (u32 u = 0; u < NUM_BOXES; ++u)
        {
            const float x = xRandom.Range(-WORLD_HALF, WORLD_HALF);
            const float y = xRandom.Range(-WORLD_HALF, WORLD_HALF);
            const float z = xRandom.Range(-WORLD_HALF, WORLD_HALF);
            const float h = xRandom.Range(0.25f, 1.0f);
            apxObjects.push_back(new BoxRenderable(20000 + u, Kelto_Bounding_Box(x - h, x + h, y - h, y + h, z - h, z + h)));
        }
        xBVH.Build(apxObjects.data(), static_cast<u32>(apxObjects.size()), &Bounds);
        for (u32 u = 0; u < NUM_RAYS; ++u)
        {
            Kelto_Vector_3 d(xRandom.Range(-1, 1), xRandom.Range(-1, 1), xRandom.Range(-1, 1));
            d = d * (1.0f / d.Magnitude());
            const Kelto_Vector_3 o(xRandom.Range(-WORLD_HALF, WORLD_HALF), xRandom.Range(-WORLD_HALF, WORLD_HALF),
                                   xRandom.Range(-WORLD_HALF, WORLD_HALF));
            axRays.emplace_back(o, d, 0u, RAY_LENGTH);
        }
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
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

void BM_EntityPass_BruteForceToBVH(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (!xScene.bAgreed)
    {
        xState.SkipWithError("the tree walk and the brute-force loop disagree");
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
