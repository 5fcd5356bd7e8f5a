// Line-of-sight rays over the renderable BVH against the reference library's dynamic tree ray
// test on the same 10,000 boxes and the same 1,000 rays (seeded). Ours: Kelto_DynamicBVH::QueryLOS,
// each leaf testing the ray against its box and lowering the result's distance. The reference:
// btDbvt::rayTest over the segment, its callback testing each leaf box it reaches and keeping
// the nearest. Before timing, both must report the same nearest box for every ray.
// "ours_to_reference" is our time / reference time (the target is at most 2.0).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/network/kelto_message.h"
#include "bench/kelto/independent/core/kelto_los_bench_support.h"
#include "bench/kelto_bench_check.h"

namespace
{
const u32 NUM_BOXES = 10000;
const u32 NUM_RAYS = 1000;
using namespace kelto_losbench;

// Set all five fields before a walk. fBest starts as the ray length and iBest as -1, which remains
// if no box is hit.
struct NearestCollide : btDbvt::ICollide
{
    const std::vector<Kelto_Bounding_Box>* paxBoxes;
    Kelto_Vector_3 o;
    Kelto_Vector_3 xInv;
    float fBest;
    int iBest;
    void Process(const btDbvtNode* pxLeaf) override
    {
        // The leaf's data pointer carries a box index, not an address, so it must never be
        // dereferenced; box 0 is stored as a null pointer.
        const int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pxLeaf->data));
        float t = 0.0f;
        // fBest is also the limit for the box test: after a hit at 40, a box entered at 55 is
        // refused. The strict comparison keeps the box reached first when two distances are equal.
        if (RayBox((*paxBoxes)[static_cast<size_t>(i)], o, xInv, fBest, t) && t < fBest)
        {
            fBest = t;
            iBest = i;
        }
    }
};

// Both trees are built from axBoxes, where index u stands for GUID FIRST_GUID + u on our side. The
// rays are walked once here to set bAgreed before anything is timed.
struct Scene
{
    std::vector<Kelto_Bounding_Box> axBoxes;
    std::vector<BoxRenderable*> apxOurs;
    Kelto_DynamicBVH xBVH;
    btDbvt xReference;
    std::vector<Kelto_LOS_InputData> axRays;
    bool bAgreed = false;

    Scene()
    {
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_BenchRandom xRandom(0x13579BDFu);
        axBoxes = MakeBoxes(xRandom, NUM_BOXES);
        std::vector<Kelto_Entity_Renderable*> apxObjects;
        for (u32 u = 0; u < NUM_BOXES; ++u)
        {
            const Kelto_Bounding_Box& xBox = axBoxes[u];
            apxOurs.push_back(new BoxRenderable(FIRST_GUID + u, xBox));
            apxObjects.push_back(apxOurs.back());
            const btDbvtVolume xVolume = btDbvtVolume::FromMM(btVector3(xBox.MinX, xBox.MinY, xBox.MinZ),
                                                              btVector3(xBox.MaxX, xBox.MaxY, xBox.MaxZ));
            xReference.insert(xVolume, reinterpret_cast<void*>(static_cast<std::intptr_t>(u)));
        }
        // Rebuilds the tree from its leaves, so the reference is not measured on the shape that
        // inserting boxes one at a time happened to give.
        xReference.optimizeTopDown();
        xBVH.Build(apxObjects.data(), static_cast<u32>(apxObjects.size()), &Bounds);
        axRays = MakeRays(xRandom, NUM_RAYS);
        bAgreed = true;
        for (const Kelto_LOS_InputData& xRay : axRays)
        {
            const u32 uOurs = Ours(xRay);
            const int iReference = Reference(xRay);
            // Turns the reference's index into our GUID: -1 becomes 0, which stands for a miss,
            // and 7 becomes 20007. As FIRST_GUID is above 0, box 0 cannot be mistaken for a miss.
            const u32 uReference = iReference < 0 ? 0u : FIRST_GUID + static_cast<u32>(iReference);
            if (uOurs != uReference)
            {
                std::printf("disagreement: ours %u, reference %u\n", uOurs, uReference);
                bAgreed = false;
            }
        }
    }

    // A fresh result is needed for each ray, because the leaves lower its distance and a leftover
    // value would hide farther hits.
    u32 Ours(const Kelto_LOS_InputData& xRay)
    {
        Kelto_LOS_Result xResult;
        xResult.Initialise(RAY_LENGTH);
        xBVH.QueryLOS(xRay, xResult);
        return xResult.m_uEntityHit;
    }

    int Reference(const Kelto_LOS_InputData& xRay)
    {
        NearestCollide xCollide;
        xCollide.paxBoxes = &axBoxes;
        xCollide.o = xRay.m_xStart;
        xCollide.xInv = Inverse(xRay.m_xDirection);
        xCollide.fBest = RAY_LENGTH;
        xCollide.iBest = -1;
        // The direction has unit length, so this end point lies RAY_LENGTH away and the distances
        // from RayBox are in the same units as fBest.
        const Kelto_Vector_3 e = xRay.m_xStart + xRay.m_xDirection * RAY_LENGTH;
        btDbvt::rayTest(xReference.m_root, btVector3(xRay.m_xStart.x, xRay.m_xStart.y, xRay.m_xStart.z),
                        btVector3(e.x, e.y, e.z), xCollide);
        return xCollide.iBest;
    }
};

Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

void BM_QueryLOS_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two ray walks disagree");
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        // Both sides run in every iteration, so a change in machine speed during the run affects
        // both totals.
        dOurs += Kelto_BenchSumSeconds(xScene.axRays, [&](const Kelto_LOS_InputData& xRay) { return xScene.Ours(xRay); });
        dReference += Kelto_BenchSumSeconds(xScene.axRays,
                                            [&](const Kelto_LOS_InputData& xRay) { return xScene.Reference(xRay); });
    }
    // Each iteration walks all the rays once per side: 20 iterations make 20,000 rays, and 0.004 s
    // over them is 200 ns per ray.
    const double dRays = static_cast<double>(xState.iterations()) * NUM_RAYS;
    xState.counters["ours_ns_per_ray"] = dOurs * 1e9 / dRays;
    xState.counters["reference_ns_per_ray"] = dReference * 1e9 / dRays;
    // The ray count cancels out of the ratio. A reference time of zero gives 0 instead of a
    // division by zero.
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}
} // namespace

BENCHMARK(BM_QueryLOS_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
