// Tactical route planning by fewest links over a level-sized tactical graph: 500 tactical
// nodes on a 25 by 20 grid, each linked both ways to its grid neighbours, with a few
// diagonal short cuts, links to GUIDs that are no node and self-links, as authored graphs
// have them. Our side plans with Talmor_TacticalNavigation::CreateRoute (the direct cost,
// the record pool and the sorted open list); the reference is Boost.Graph's
// dijkstra_shortest_paths over the same links with weight 1, stopped when it takes the goal
// (the standard visitor that throws), and the route read back from its predecessors.
// 16 plans between far-apart nodes per iteration; both sides must find routes of the same
// number of nodes for every plan. "ratio" is our time over the reference's (target at most 2.0).

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/vesk/core/talmor_tacticalnavigation.h"

namespace
{
const u32 uTR_COLUMNS = 25;
const u32 uTR_ROWS = 20;
const u32 uTR_NODES = uTR_COLUMNS * uTR_ROWS;
const u32 uTR_FIRST_GUID = 40000;
const u32 uTR_PLANS = 16;

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    RoutesBenchGraph;
typedef boost::graph_traits<RoutesBenchGraph>::vertex_descriptor RoutesBenchVertex;

struct RoutesBenchFound
{
};

// Ends the search when the goal leaves the queue: its distance is then final.
struct RoutesBenchStopAtGoal : public boost::default_dijkstra_visitor
{
    explicit RoutesBenchStopAtGoal(RoutesBenchVertex uGoal) : m_uGoal(uGoal) {}
    void examine_vertex(RoutesBenchVertex u, const RoutesBenchGraph&) const
    {
        if (u == m_uGoal)
            throw RoutesBenchFound();
    }
    RoutesBenchVertex m_uGoal;
};

struct RoutesBenchScene
{
    std::vector<std::vector<u32>> aauLinks;
    RoutesBenchGraph xGraph{uTR_NODES};
    std::vector<std::pair<u32, u32>> axPlans;
    std::vector<RoutesBenchVertex> auPredecessors;
    std::vector<float> afDistances;
    bool bOwnLists = false;
    bool bReady = false;
};

// The node record as the level data stores it (version 2: the node, its links, no second
// list); the reader puts each linked GUID at the front, so they are stored last first.
void RoutesBenchLoadNode(Talmor_ServerEntity_TacticalNode& rxNode, const Kelto_Vector_3& xAt,
                         const std::vector<u32>& auLinks)
{
    Kelto_ServerEntity_Node xTemplate(uTR_FIRST_GUID - 1);
    xTemplate.SetPosition(xAt);
    Kelto_Chunk_Memory_Stream xWritten(256, true);
    s32 iVersion = 2;
    xWritten << iVersion;
    xTemplate.Kelto_ServerEntity_Node::WriteToChunkStream(xWritten);
    u32 uCount = static_cast<u32>(auLinks.size());
    xWritten << uCount;
    for (auto it = auLinks.rbegin(); it != auLinks.rend(); ++it)
    {
        u32 uGuid = *it;
        xWritten << uGuid;
    }
    u32 uNone = 0;
    xWritten << uNone;
    Kelto_Chunk_Memory_Stream xRead(xWritten.GetPosition(), static_cast<const void*>(xWritten.GetBuffer()));
    rxNode.ReadFromChunkStream(xRead);
}

RoutesBenchScene& RoutesBenchGetScene()
{
    static RoutesBenchScene s_xScene;
    if (s_xScene.bReady)
        return s_xScene;
    s_xScene.bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
    if (s_xScene.bOwnLists)
        Kelto_ClassifiedList_System::Initialise();
    Kelto_Entity_System::Initialise();
    std::mt19937 xRandom(162);
    s_xScene.aauLinks.resize(uTR_NODES);
    for (u32 r = 0; r < uTR_ROWS; ++r)
        for (u32 c = 0; c < uTR_COLUMNS; ++c)
        {
            std::vector<u32>& rauLinks = s_xScene.aauLinks[r * uTR_COLUMNS + c];
            const int aiSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            for (const auto& s : aiSteps)
            {
                const int iC = static_cast<int>(c) + s[0], iR = static_cast<int>(r) + s[1];
                if (iC >= 0 && iR >= 0 && iC < static_cast<int>(uTR_COLUMNS) && iR < static_cast<int>(uTR_ROWS))
                    rauLinks.push_back(static_cast<u32>(iR) * uTR_COLUMNS + static_cast<u32>(iC));
            }
            // One node in eight has a diagonal short cut, one in sixteen a self-link, one in
            // twelve a link to a GUID that is no node.
            const u32 uDraw = xRandom() % 48;
            if (uDraw % 8 == 0 && r + 1 < uTR_ROWS && c + 1 < uTR_COLUMNS)
                rauLinks.push_back((r + 1) * uTR_COLUMNS + c + 1);
            if (uDraw % 16 == 1)
                rauLinks.push_back(r * uTR_COLUMNS + c);
            if (uDraw % 12 == 2)
                rauLinks.push_back(uTR_NODES + 1000);
        }
    for (u32 u = 0; u < uTR_NODES; ++u)
    {
        std::vector<u32> auGuids;
        for (u32 v : s_xScene.aauLinks[u])
        {
            auGuids.push_back(uTR_FIRST_GUID + v);
            if (v < uTR_NODES)
                boost::add_edge(u, v, 1.0f, s_xScene.xGraph);
        }
        Talmor_ServerEntity_TacticalNode* pxNode = new Talmor_ServerEntity_TacticalNode(uTR_FIRST_GUID + u);
        RoutesBenchLoadNode(*pxNode,
                            Kelto_Vector_3(10.0f * static_cast<f32>(u % uTR_COLUMNS), 0.0f,
                                           10.0f * static_cast<f32>(u / uTR_COLUMNS)),
                            auGuids);
    }
    // From the left edge to the right edge, and corner to corner.
    for (u32 p = 0; p < uTR_PLANS; ++p)
    {
        const u32 uFromRow = static_cast<u32>(xRandom() % uTR_ROWS), uToRow = static_cast<u32>(xRandom() % uTR_ROWS);
        s_xScene.axPlans.emplace_back(uFromRow * uTR_COLUMNS + static_cast<u32>(xRandom() % 3),
                                      uToRow * uTR_COLUMNS + uTR_COLUMNS - 1 - static_cast<u32>(xRandom() % 3));
    }
    s_xScene.axPlans[0] = {0, uTR_NODES - 1};
    s_xScene.auPredecessors.resize(uTR_NODES);
    s_xScene.afDistances.resize(uTR_NODES);
    Kelto_BenchTearDownAtEnd([] {
        RoutesBenchScene& rx = RoutesBenchGetScene();
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::Shutdown();
        if (rx.bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        rx.bReady = false;
    });
    s_xScene.bReady = true;
    return s_xScene;
}

// The number of nodes of our route, 0 when none was found.
u32 RoutesBenchOurs(const std::pair<u32, u32>& xPlan, Talmor_TacticalRoute& rxRoute)
{
    rxRoute.m_uStartNode = uTR_FIRST_GUID + xPlan.first;
    rxRoute.m_uEndNode = uTR_FIRST_GUID + xPlan.second;
    const Kelto_Vector_3 xStart(10.0f * static_cast<f32>(xPlan.first % uTR_COLUMNS), 0.0f,
                                10.0f * static_cast<f32>(xPlan.first / uTR_COLUMNS));
    if (!Talmor_TacticalNavigation::CreateRoute(rxRoute, xStart, xStart, TALMOR_AI_ROUTE_DIRECT))
        return 0;
    return rxRoute.m_uNumNodes;
}

// The same count from the reference, 0 when the goal was not reached.
u32 RoutesBenchReference(RoutesBenchScene& rxScene, const std::pair<u32, u32>& xPlan, std::vector<u32>& rauRoute)
{
    const RoutesBenchVertex uGoal = xPlan.second;
    bool bFound = false;
    try
    {
        boost::dijkstra_shortest_paths(
            rxScene.xGraph, xPlan.first,
            boost::predecessor_map(rxScene.auPredecessors.data())
                .distance_map(rxScene.afDistances.data())
                .visitor(RoutesBenchStopAtGoal(uGoal)));
    }
    catch (const RoutesBenchFound&)
    {
        bFound = true;
    }
    rauRoute.clear();
    if (!bFound)
        return 0;
    for (RoutesBenchVertex v = uGoal;; v = rxScene.auPredecessors[v])
    {
        rauRoute.push_back(static_cast<u32>(v));
        if (v == xPlan.first || rauRoute.size() > uTR_NODES)
            break;
    }
    return static_cast<u32>(rauRoute.size());
}

// Every route runs along links of the graph from its first node to its goal.
bool RoutesBenchFollowsLinks(const RoutesBenchScene& xScene, const Talmor_TacticalRoute& xRoute,
                             const std::pair<u32, u32>& xPlan)
{
    if (xRoute.m_uNumNodes == 0 || xRoute.m_puNodes[0] != uTR_FIRST_GUID + xPlan.first ||
        xRoute.m_puNodes[xRoute.m_uNumNodes - 1] != uTR_FIRST_GUID + xPlan.second)
        return false;
    for (u32 u = 0; u + 1 < xRoute.m_uNumNodes; ++u)
    {
        const std::vector<u32>& rauLinks = xScene.aauLinks[xRoute.m_puNodes[u] - uTR_FIRST_GUID];
        bool bLinked = false;
        for (u32 v : rauLinks)
            bLinked = bLinked || uTR_FIRST_GUID + v == xRoute.m_puNodes[u + 1];
        if (!bLinked)
            return false;
    }
    return true;
}

void BM_DirectRoutes_OverBoostDijkstra(benchmark::State& xState)
{
    RoutesBenchScene& rxScene = RoutesBenchGetScene();
    Talmor_TacticalRoute xRoute;
    std::vector<u32> auReference;
    u32 uTotalNodes = 0;
    for (const auto& xPlan : rxScene.axPlans)
    {
        const u32 uOurs = RoutesBenchOurs(xPlan, xRoute);
        const u32 uReference = RoutesBenchReference(rxScene, xPlan, auReference);
        if (Kelto_BenchSidesDiffer(uOurs == 0 || uOurs != uReference ||
                                   !RoutesBenchFollowsLinks(rxScene, xRoute, xPlan) ||
                                   Kelto_GraphSearchPool::GetNumAllocated() != 0))
        {
            Kelto_BenchCheckFailed(xState, "plan %u to %u: our route has %u nodes, the reference's %u", xPlan.first,
                                   xPlan.second, uOurs, uReference);
            return;
        }
        uTotalNodes += uOurs;
    }
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        for (const auto& xPlan : rxScene.axPlans)
            benchmark::DoNotOptimize(RoutesBenchOurs(xPlan, xRoute));
        const auto xT1 = std::chrono::steady_clock::now();
        for (const auto& xPlan : rxScene.axPlans)
            benchmark::DoNotOptimize(RoutesBenchReference(rxScene, xPlan, auReference));
        const auto xT2 = std::chrono::steady_clock::now();
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["route_nodes"] = uTotalNodes;
    xState.counters["ours_us_per_plan"] =
        xState.iterations() ? fOurs * 1e6 / (static_cast<double>(xState.iterations()) * uTR_PLANS) : 0.0;
    xState.counters["reference_us_per_plan"] =
        xState.iterations() ? fReference * 1e6 / (static_cast<double>(xState.iterations()) * uTR_PLANS) : 0.0;
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uTR_PLANS);
}
BENCHMARK(BM_DirectRoutes_OverBoostDijkstra);
} // namespace

KELTO_BENCH_MAIN()
