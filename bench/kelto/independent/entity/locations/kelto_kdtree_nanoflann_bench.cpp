// The node spatial index against the reference library's single-index k-d tree on the same
// 5,000 seeded node positions in a 400 m cube: 20,000 radius queries of 15 m (seeded), and a
// full build. Ours: Kelto_KDTree::Create and Kelto_KDTree::FindAllInRange with a functor that
// collects the values. The reference: KDTreeSingleIndexAdaptor::buildIndex and radiusSearch
// (squared radius, unsorted), collecting the indices. Before timing, both must find the same
// set of positions for every query. "reference_to_ours" is the reference's time over ours
// (the query target is at least 0.5).
#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/entity/locations/kelto_kdtree.h"

namespace
{
const u32 NUM_NODES = 5000;
const u32 NUM_QUERIES = 20000;
const float CUBE = 400.0f;
const float RADIUS = 15.0f;

struct Cloud
{
    // A point's place in this vector is its identity on both sides: our tree stores it as the
    // value and nanoflann returns it as the index, so the two result lists compare directly.
    std::vector<Kelto_Vector_3> axPoints;
    size_t kdtree_get_point_count() const { return axPoints.size(); }
    float kdtree_get_pt(size_t u, size_t uDim) const
    {
        const Kelto_Vector_3& x = axPoints[u];
        return uDim == 0 ? x.x : (uDim == 1 ? x.y : x.z);
    }
    // Returning false makes nanoflann work out the bounding box itself from the points.
    template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
};

// The metric gives squared distances, and the u32 index type matches both auOurs and the pairs in
// axReference.
typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, u32> Reference;

// The members are in dependency order: the adaptor in pxReference keeps a reference to xCloud, so
// the cloud must be filled before the adaptor is made, stay at its address and outlive it. The
// scene is therefore built once on the heap and never moved.
struct Scene
{
    Cloud xCloud;
    std::vector<Kelto_Vector_3> axQueries;
    Kelto_KDTree<u32> xOurs;
    std::unique_ptr<Reference> pxReference;
    std::vector<u32> auOurs;
    std::vector<std::pair<u32, float>> axReference;
    bool bAgreed = false;
    // Total hits over all queries during the constructor's check; each timed pass must reach the
    // same total.
    u64 uFound = 0;

    Scene()
    {
        std::mt19937 xRandom(0x4E0DE5u);
        std::uniform_real_distribution<float> xCoordinate(0.0f, CUBE);
        for (u32 u = 0; u < NUM_NODES; ++u)
            xCloud.axPoints.push_back(Kelto_Vector_3(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom)));
        for (u32 u = 0; u < NUM_QUERIES; ++u)
            axQueries.push_back(Kelto_Vector_3(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom)));
        BuildOurs();
        pxReference = std::make_unique<Reference>(3, xCloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        // Room for 256 hits up front keeps vector growth out of the timed queries as long as a
        // query finds no more than that.
        auOurs.reserve(256);
        axReference.reserve(256);
        bAgreed = true;
        for (const Kelto_Vector_3& xQuery : axQueries)
        {
            QueryOurs(xQuery);
            QueryReference(xQuery);
            std::vector<u32> auReference;
            for (const auto& x : axReference)
                auReference.push_back(x.first);
            // The two trees may report the same nodes in different orders, so both lists are
            // sorted before they are compared.
            std::sort(auOurs.begin(), auOurs.end());
            std::sort(auReference.begin(), auReference.end());
            uFound += auOurs.size();
            if (auOurs != auReference)
            {
                std::printf("disagreement at (%f, %f, %f): ours %zu, reference %zu\n", (double)xQuery.x,
                            (double)xQuery.y, (double)xQuery.z, auOurs.size(), auReference.size());
                bAgreed = false;
            }
        }
        // If no query found a node, the two sides would agree on empty lists and prove nothing, so
        // that counts as a failure.
        if (uFound == 0)
            bAgreed = false;
    }

    // Create pulls the nodes one at a time from the functor, which keeps its own cursor. The build
    // benchmark calls this again on the same tree, so each call starts over from node 0.
    void BuildOurs()
    {
        u32 uNext = 0;
        xOurs.Create(NUM_NODES, [&](Kelto_Vector_3& rxPosition, u32& ruValue) {
            if (uNext >= NUM_NODES)
                return false;
            rxPosition = xCloud.axPoints[uNext];
            // The value is the index before the increment: the first call hands out position 0
            // with value 0, the last one position 4,999 with value 4,999.
            ruValue = uNext++;
            return true;
        });
    }
    size_t QueryOurs(const Kelto_Vector_3& xQuery)
    {
        // Clearing keeps the capacity, so repeated queries reuse the same memory.
        auOurs.clear();
        xOurs.FindAllInRange(xQuery, RADIUS, [&](const u32& u) { auOurs.push_back(u); });
        return auOurs.size();
    }
    size_t QueryReference(const Kelto_Vector_3& xQuery)
    {
        const float afQuery[3] = {xQuery.x, xQuery.y, xQuery.z};
        // The metric is squared, so the radius goes in as 15 * 15 = 225. The final false leaves
        // the hits unsorted, which spares the reference a sort that our side does not do either.
        return pxReference->radiusSearch(afQuery, RADIUS * RADIUS, axReference, nanoflann::SearchParams(32, 0.0f, false));
    }
};

// Both benchmarks share one scene, made on first use. Its construction and the full agreement
// check therefore fall outside the timed sections.
Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

template <class F> double Seconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_FindAllInRange_ReferenceToOurs(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two indexes found different nodes");
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        // The totals serve two ends: they are checked against uFound after each pass, and they use
        // every query's result so that the calls cannot be dropped as dead code.
        u64 uOurs = 0;
        u64 uReference = 0;
        dOurs += Seconds([&] {
            for (const Kelto_Vector_3& x : xScene.axQueries)
                uOurs += xScene.QueryOurs(x);
        });
        dReference += Seconds([&] {
            for (const Kelto_Vector_3& x : xScene.axQueries)
                uReference += xScene.QueryReference(x);
        });
        if (Kelto_BenchSidesDiffer(uOurs != xScene.uFound || uReference != xScene.uFound))
        {
            Kelto_BenchCheckFailed(xState, "found %llu and %llu nodes, expected %llu", (unsigned long long)uOurs,
                                   (unsigned long long)uReference, (unsigned long long)xScene.uFound);
            return;
        }
    }
    // The sums cover all iterations, so they are divided by iterations times queries. Three
    // iterations make 60,000 queries, and 0.06 s over those is 1,000 ns each.
    const double dQueries = static_cast<double>(xState.iterations()) * NUM_QUERIES;
    xState.counters["ours_ns_per_query"] = dOurs * 1e9 / dQueries;
    xState.counters["reference_ns_per_query"] = dReference * 1e9 / dQueries;
    xState.counters["reference_to_ours"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
}

void BM_Build_ReferenceToOurs(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two indexes found different nodes");
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        // Both sides rebuild in place over the same unchanged points, once per iteration.
        dOurs += Seconds([&] { xScene.BuildOurs(); });
        dReference += Seconds([&] { xScene.pxReference->buildIndex(); });
    }
    // Both rebuilt indexes still give the first query's answer.
    const size_t uOurs = xScene.QueryOurs(xScene.axQueries[0]);
    const size_t uReference = xScene.QueryReference(xScene.axQueries[0]);
    // The item count also shows that a rebuild replaces the old contents: after many builds the
    // tree must still hold 5,000 nodes, not a multiple of that.
    if (Kelto_BenchSidesDiffer(uOurs != uReference || xScene.xOurs.GetNumItems() != NUM_NODES))
    {
        Kelto_BenchCheckFailed(xState, "rebuilt indexes disagree: %zu and %zu", uOurs, uReference);
        return;
    }
    const double dBuilds = static_cast<double>(xState.iterations());
    xState.counters["ours_us_per_build"] = dOurs * 1e6 / dBuilds;
    xState.counters["reference_us_per_build"] = dReference * 1e6 / dBuilds;
    xState.counters["reference_to_ours"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
}
} // namespace

BENCHMARK(BM_FindAllInRange_ReferenceToOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Build_ReferenceToOurs)->Unit(benchmark::kMillisecond)->MinTime(1.0);

KELTO_BENCH_MAIN()
