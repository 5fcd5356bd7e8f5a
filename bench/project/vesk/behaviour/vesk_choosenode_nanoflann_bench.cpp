// Choose Object against the reference library's k-d tree on the same 2,000 seeded node
// positions in a 200 m cube: 1,000 seeded choices within 30 m, each scoring by node type and
// by range (nearer is better, 0 to 30 m around the query point) and picking the best. Ours:
// the choice of the Choose Object parameters over location nodes and their index. The
// reference: radiusSearch (squared radius, unsorted) and the same scores and maximum. Before
// timing, both must choose the same node for every query. "ours_to_reference" is our time
// over the reference's (the target is at most 1.3).
#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"

namespace
{
const u32 NUM_NODES = 2000;
const u32 NUM_QUERIES = 1000;
const float CUBE = 200.0f;
const float RADIUS = 30.0f;
const u32 FIRST_GUID = 20000;

struct ChooseCloud
{
    std::vector<Kelto_Vector_3> axPoints;
    size_t kdtree_get_point_count() const { return axPoints.size(); }
    float kdtree_get_pt(size_t u, size_t uDim) const
    {
        const Kelto_Vector_3& x = axPoints[u];
        return uDim == 0 ? x.x : (uDim == 1 ? x.y : x.z);
    }
    template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
};

typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, ChooseCloud>, ChooseCloud, 3, u32>
    ChooseReference;

Vesk_MetaValue Constant(const Kelto_Any_Type& xValue) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue); }

struct ChooseScene
{
    ChooseCloud xCloud;
    std::vector<Kelto_Vector_3> axQueries;
    std::vector<std::unique_ptr<Kelto_ServerEntity_Node>> apxNodes;
    std::unique_ptr<ChooseReference> pxReference;
    Vesk_BehaviourParams_BTA_ChooseNode xParams{109, 109};
    Vesk_ChooseNode_ScoreItem_Range* pxRange = nullptr;
    std::vector<std::pair<u32, float>> axFound;
    std::vector<u32> auChosen;
    bool bAgreed = false;

    ChooseScene()
    {
        Kelto_ClassifiedList_System::Initialise();
        std::mt19937 xRandom(0xC40053u);
        std::uniform_real_distribution<float> xCoordinate(0.0f, CUBE);
        for (u32 u = 0; u < NUM_NODES; ++u)
        {
            const Kelto_Vector_3 x(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom));
            xCloud.axPoints.push_back(x);
            apxNodes.emplace_back(new Kelto_ServerEntity_Node(FIRST_GUID + u));
            apxNodes.back()->SetPosition(x);
            apxNodes.back()->SetActive(true);
        }
        for (u32 u = 0; u < NUM_QUERIES; ++u)
            axQueries.push_back(Kelto_Vector_3(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom)));
        Kelto_ServerEntity_Node::BuildKDTree();
        pxReference = std::make_unique<ChooseReference>(3, xCloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));

        Vesk_ChooseNode_Choice& rxChoice = xParams.m_xChoice;
        rxChoice.m_xRange = Constant(Kelto_Any_Type(RADIUS));
        Vesk_ChooseNode_ScoreItem_NodeType* pxType = new Vesk_ChooseNode_ScoreItem_NodeType;
        pxType->m_uNodeType = KeltoEntityClass_Node;
        rxChoice.m_xScoreItems.push_back(pxType);
        pxRange = new Vesk_ChooseNode_ScoreItem_Range;
        pxRange->m_uScheme = VESK_CHOOSENODE_RANGE_NEARER_IS_BETTER;
        pxRange->m_xMinRange = Constant(Kelto_Any_Type(0.0f));
        pxRange->m_xMaxRange = Constant(Kelto_Any_Type(RADIUS));
        rxChoice.m_xScoreItems.push_back(pxRange);

        bAgreed = true;
        u32 uChosen = 0;
        for (const Kelto_Vector_3& xQuery : axQueries)
        {
            const u32 uOurs = ChooseOurs(xQuery);
            const u32 uReference = ChooseReferenceNode(xQuery);
            if (uOurs != uReference)
            {
                std::printf("disagreement at (%f, %f, %f): ours %u, reference %u\n", (double)xQuery.x,
                            (double)xQuery.y, (double)xQuery.z, uOurs, uReference);
                bAgreed = false;
            }
            uChosen += uOurs != 999 ? 1 : 0;
            auChosen.push_back(uOurs);
        }
        if (uChosen == 0)
            bAgreed = false;
    }

    // The chosen node's GUID, 999 for none.
    u32 ChooseOurs(const Kelto_Vector_3& xQuery)
    {
        const Vesk_MetaValue xAt = Constant(Kelto_Any_Type(xQuery));
        xParams.m_xChoice.m_xPosition = xAt;
        pxRange->m_xPosition = xAt;
        u32 uGuid = 999;
        return xParams.m_xChoice.Choose(nullptr, false, uGuid) ? uGuid : 999;
    }
    u32 ChooseReferenceNode(const Kelto_Vector_3& xQuery)
    {
        const float afQuery[3] = {xQuery.x, xQuery.y, xQuery.z};
        pxReference->radiusSearch(afQuery, RADIUS * RADIUS, axFound, nanoflann::SearchParams(32, 0.0f, false));
        // Every node passes the type item (1); the range item adds 1 - d / 30.
        float fBest = -1.0f;
        u32 uBest = 999;
        for (const auto& x : axFound)
        {
            const float fScore = 1.0f + (1.0f - (xCloud.axPoints[x.first] - xQuery).Magnitude() / RADIUS);
            if (fScore > fBest)
            {
                fBest = fScore;
                uBest = FIRST_GUID + x.first;
            }
        }
        return uBest;
    }
};

// Kept to the end of the program: its nodes sit in the entity lists, statics of their own whose
// order of destruction is not ours to choose.
ChooseScene& GetChooseScene()
{
    static ChooseScene* s_pxScene = new ChooseScene;
    return *s_pxScene;
}

template <class F> double ChooseSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_ChooseObject_OursToReference(benchmark::State& xState)
{
    ChooseScene& xScene = GetChooseScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two sides chose different nodes");
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        u32 uOursMismatches = 0;
        u32 uReferenceMismatches = 0;
        dOurs += ChooseSeconds([&] {
            for (u32 u = 0; u < NUM_QUERIES; ++u)
                uOursMismatches += xScene.ChooseOurs(xScene.axQueries[u]) != xScene.auChosen[u];
        });
        dReference += ChooseSeconds([&] {
            for (u32 u = 0; u < NUM_QUERIES; ++u)
                uReferenceMismatches += xScene.ChooseReferenceNode(xScene.axQueries[u]) != xScene.auChosen[u];
        });
        if (Kelto_BenchSidesDiffer(uOursMismatches != 0 || uReferenceMismatches != 0))
        {
            Kelto_BenchCheckFailed(xState, "choices changed: %u and %u", uOursMismatches, uReferenceMismatches);
            return;
        }
    }
    const double dQueries = static_cast<double>(xState.iterations()) * NUM_QUERIES;
    xState.counters["ours_ns_per_choice"] = dOurs * 1e9 / dQueries;
    xState.counters["reference_ns_per_choice"] = dReference * 1e9 / dQueries;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}
} // namespace

BENCHMARK(BM_ChooseObject_OursToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
