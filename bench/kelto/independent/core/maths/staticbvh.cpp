// Nearest-hit ray queries through the four-wide static BVH against a plain
// scan of the same 10,000 boxes. RayQuery_Ratio times both over the same rays
// and reports scan time / BVH time as the counter "scan_over_bvh"; the other
// two time each form alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"

namespace
{
const u32 kBoxes = 10000;
const int kRays = 256;

// Owns the boxes in the order the tree wants them. Leaves refer to items by index, so BVHNearest
// can read m_axBoxes directly only because ReorderItems applies the tree's order here.
class BoxItems : public Kelto_StaticBVH_ItemSource
{
public:
    u32 GetNumberOfItems() const override { return static_cast<u32>(m_axBoxes.size()); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override { xOut = m_axBoxes[uIndex]; }
    // puNewOrder[k] is the old index of the item that moves to place k: {2, 0, 1} turns A, B, C
    // into C, A, B. A second vector is needed because writing in place would overwrite boxes still
    // to be read.
    void ReorderItems(const u32* puNewOrder) override
    {
        std::vector<Kelto_Bounding_Box> axBoxes;
        for (size_t k = 0; k < m_axBoxes.size(); ++k)
            axBoxes.push_back(m_axBoxes[puNewOrder[k]]);
        m_axBoxes = axBoxes;
    }
    std::vector<Kelto_Bounding_Box> m_axBoxes;
};

struct Ray
{
    Kelto_Vector_3 o;
    Kelto_Vector_3 d;
    Kelto_Vector_3 xInv;
};

struct Scene
{
    BoxItems xItems;
    Kelto_StaticBVH xBVH;
    std::vector<Ray> axRays;

    Scene()
    {
        Kelto_RandomGenerator g(7);
        for (u32 u = 0; u < kBoxes; ++u)
        {
            // Cubes of side 0.5 to 6 in a wide, flat volume; the box constructor takes minimum and
            // maximum for each axis in turn.
            const float x = g.GetFloat(-500, 500), y = g.GetFloat(-50, 50), z = g.GetFloat(-500, 500);
            const float s = g.GetFloat(0.5f, 6.0f);
            xItems.m_axBoxes.push_back(Kelto_Bounding_Box(x, x + s, y, y + s, z, z + s));
        }
        // Must follow the filling of xItems, and the boxes must not be moved afterwards, or the
        // leaf ranges would point at the wrong ones.
        Kelto_StaticBVH_Creator().Create(xBVH, xItems, true);
        for (int i = 0; i < kRays; ++i)
        {
            Ray r;
            r.o = Kelto_Vector_3(g.GetFloat(-500, 500), g.GetFloat(-50, 50), g.GetFloat(-500, 500));
            r.d = Kelto_Vector_3(g.GetFloat(-1, 1), g.GetFloat(-0.2f, 0.2f), g.GetFloat(-1, 1));
            r.d.Normalise();
            // A component near zero gets 0 in place of a huge or infinite reciprocal: 0.5 gives 2,
            // but 1.0e-7 gives 0.
            for (int k = 0; k < 3; ++k)
                r.xInv[k] = Kelto_Maths::Abs(r.d[k]) < 1.0e-6f ? 0.0f : 1.0f / r.d[k];
            axRays.push_back(r);
        }
    }
};

const Scene& GetScene()
{
    // Built on the first call and shared by the three benchmarks, which fetch it before their
    // loops so that the build is not timed. The scan therefore also runs over the reordered boxes.
    static const Scene s_xScene;
    return s_xScene;
}

// Each hit shortens the range for the boxes after it; with no hit, the range passed in comes back
// unchanged.
float ScanNearest(const Scene& s, const Ray& r, float fRange)
{
    for (const Kelto_Bounding_Box& b : s.xItems.m_axBoxes)
    {
        float t = fRange;
        if (b.IntersectsRay(r.o, r.xInv, t) && t < fRange)
            fRange = t;
    }
    return fRange;
}

// Walks the tree depth first from node 0 with a stack of node indices. Hits shorten fRange, and
// the shorter range goes into later child tests, so subtrees beyond the best hit are skipped.
float BVHNearest(const Scene& s, const Ray& r, float fRange)
{
    Kelto_StaticBVH_SplatRay xRay;
    Kelto_StaticBVH::SplatRay(xRay, r.o, r.d);
    u32 auStack[256];
    u32 uTop = 0;
    auStack[uTop++] = 0;
    const Kelto_StaticBVH_Node* pxNodes = s.xBVH.GetNodes();
    while (uTop > 0)
    {
        const Kelto_StaticBVH_Node& xNode = pxNodes[auStack[--uTop]];
        u32 uMask = Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, fRange);
        while (uMask)
        {
            // Takes the overlapped children from the lowest bit up: a mask of 1010 gives child 1,
            // then child 3.
            const int j = __builtin_ctz(uMask);
            uMask &= uMask - 1;
            const u32 uCount = xNode.GetChildItemCount(j);
            // A count of 0 marks an inner child, whose index names a node. Otherwise the index is
            // the first item of a leaf: index 40 with count 3 covers boxes 40, 41 and 42.
            if (uCount == 0)
            {
                if (uTop < 256)
                    auStack[uTop++] = xNode.GetChildIndex(j);
                continue;
            }
            for (u32 u = xNode.GetChildIndex(j), uEnd = u + uCount; u < uEnd; ++u)
            {
                float t = fRange;
                // The mask was made with the range as it stood before this node's leaves were
                // tested, so each box is checked against the current one.
                if (s.xItems.m_axBoxes[u].IntersectsRay(r.o, r.xInv, t) && t < fRange)
                    fRange = t;
            }
        }
    }
    return fRange;
}

void RayQuery_Scan(benchmark::State& xState)
{
    const Scene& s = GetScene();
    // 1.0e30 serves as an unlimited range, and is also the result for a ray that hits nothing.
    for (auto _ : xState)
        for (const Ray& r : s.axRays)
            benchmark::DoNotOptimize(ScanNearest(s, r, 1.0e30f));
    xState.SetItemsProcessed(xState.iterations() * kRays);
}
BENCHMARK(RayQuery_Scan);

void RayQuery_BVH(benchmark::State& xState)
{
    const Scene& s = GetScene();
    for (auto _ : xState)
        for (const Ray& r : s.axRays)
            benchmark::DoNotOptimize(BVHNearest(s, r, 1.0e30f));
    xState.SetItemsProcessed(xState.iterations() * kRays);
}
BENCHMARK(RayQuery_BVH);

void RayQuery_Ratio(benchmark::State& xState)
{
    const Scene& s = GetScene();
    double dScan = 0.0, dBVH = 0.0;
    for (auto _ : xState)
    {
        // Both forms run within each iteration, so changes in machine speed affect them alike.
        const auto t0 = std::chrono::steady_clock::now();
        for (const Ray& r : s.axRays)
            benchmark::DoNotOptimize(ScanNearest(s, r, 1.0e30f));
        const auto t1 = std::chrono::steady_clock::now();
        for (const Ray& r : s.axRays)
            benchmark::DoNotOptimize(BVHNearest(s, r, 1.0e30f));
        const auto t2 = std::chrono::steady_clock::now();
        dScan += std::chrono::duration<double>(t1 - t0).count();
        dBVH += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both forms must agree, or the ratio means nothing.
    for (u32 u = 0; u < s.axRays.size(); ++u)
        if (Kelto_BenchSidesDiffer(ScanNearest(s, s.axRays[u], 1.0e30f) != BVHNearest(s, s.axRays[u], 1.0e30f)))
        {
            // Returns before the counter is set, so a failed check reports no ratio.
            Kelto_BenchCheckFailed(xState, "ray %u: BVH and scan disagree", u);
            return;
        }
    // Above 1 the tree is faster: 8 ms of scanning against 0.5 ms gives 16.
    xState.counters["scan_over_bvh"] = dBVH > 0.0 ? dScan / dBVH : 0.0;
}
BENCHMARK(RayQuery_Ratio);
} // namespace

KELTO_BENCH_MAIN()
