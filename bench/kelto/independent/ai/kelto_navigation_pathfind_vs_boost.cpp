// The path search (kind 10: connection length plus 5 x the weight of the waypoint entered,
// the straight-line distance to the goal as heuristic) against the reference library's
// astar_search over the same graph with the same costs and heuristic: square grids of
// 64 x 64 and 250 x 250 waypoints (the id space holds no more) 1 m apart, four-way
// connections both ways, a seeded tenth of the waypoints walled off and seeded weights of
// 0 to 3 on a fifth of them, 16 seeded start and goal pairs. Before timing, both sides must
// find a path for the same pairs at the same cost. "ours_to_reference" is our time over the
// reference's (target at most 1.5). That library row lets astar_search initialise its colour,
// distance, cost and predecessor maps over every vertex on every call; a second row times ours
// against astar_search_no_init over maps kept between calls, where only the vertices a search
// discovered are put back after it (as ours keeps its search state), and must agree on the
// same costs before and while timing. A third row runs ours in slices of 200 iterations against
// one Run over the same pairs (target at most 1.1).
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

namespace
{
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    Graph;
typedef boost::graph_traits<Graph>::vertex_descriptor Vertex;

const u32 NUM_PAIRS = 16;
const float NO_PATH = -1.0f;
const float INFINITE_COST = std::numeric_limits<float>::max();

struct GoalFound
{
};

class GoalVisitor : public boost::default_astar_visitor
{
public:
    explicit GoalVisitor(Vertex uGoal) : m_uGoal(uGoal) {}
    template <class G> void examine_vertex(Vertex u, const G&)
    {
        if (u == m_uGoal)
            throw GoalFound();
    }

private:
    Vertex m_uGoal;
};

// The goal's stop, and a note of every vertex the search discovered (the only ones whose
// maps it changed), so that a search over kept maps can put just those back.
class DiscoveringGoalVisitor : public boost::default_astar_visitor
{
public:
    DiscoveringGoalVisitor(Vertex uGoal, std::vector<Vertex>* pauDiscovered)
        : m_uGoal(uGoal), m_pauDiscovered(pauDiscovered)
    {
    }
    template <class G> void discover_vertex(Vertex u, const G&) { m_pauDiscovered->push_back(u); }
    template <class G> void examine_vertex(Vertex u, const G&)
    {
        if (u == m_uGoal)
            throw GoalFound();
    }

private:
    Vertex m_uGoal;
    std::vector<Vertex>* m_pauDiscovered;
};

class GoalDistance : public boost::astar_heuristic<Graph, float>
{
public:
    GoalDistance(const std::vector<Kelto_Vector_3>* paxPositions, Vertex uGoal)
        : m_paxPositions(paxPositions), m_uGoal(uGoal)
    {
    }
    float operator()(Vertex u) const { return ((*m_paxPositions)[u] - (*m_paxPositions)[m_uGoal]).Magnitude(); }

private:
    const std::vector<Kelto_Vector_3>* m_paxPositions;
    Vertex m_uGoal;
};

class GridScene
{
public:
    explicit GridScene(u32 uSide) : m_uSide(uSide), m_xReference(uSide * uSide)
    {
        const u32 uCount = uSide * uSide;
        std::mt19937 xRandom(1000 + uSide);
        std::uniform_int_distribution<u32> xPercent(0, 99);
        m_abWall.resize(uCount);
        m_aucWeights.resize(uCount);
        for (u32 u = 0; u < uCount; ++u)
        {
            m_abWall[u] = xPercent(xRandom) < 10;
            m_aucWeights[u] = xPercent(xRandom) < 20 ? static_cast<u8>(xPercent(xRandom) % 4) : 0;
            m_axPositions.push_back(Kelto_Vector_3(static_cast<f32>(u % uSide), 0.0f, static_cast<f32>(u / uSide)));
        }
        for (u32 u = 0; u < uCount; ++u)
            for (u32 v : Neighbours(u))
                boost::add_edge(u, v, Length() + 5.0f * m_aucWeights[v], m_xReference);
        Install();
        // Pairs both sides can reach, so that every query ends at a goal.
        std::uniform_int_distribution<u32> xCell(0, uCount - 1);
        m_afDistance.resize(uCount);
        m_auPredecessor.resize(uCount);
        m_afCost.resize(uCount);
        m_afKeptDistance.assign(uCount, INFINITE_COST);
        m_afKeptCost.assign(uCount, INFINITE_COST);
        m_auKeptPredecessor.resize(uCount);
        for (u32 u = 0; u < uCount; ++u)
            m_auKeptPredecessor[u] = u;
        m_aeKeptColour.assign(uCount, boost::white_color);
        while (m_axPairs.size() < NUM_PAIRS)
        {
            const u32 s = xCell(xRandom), g = xCell(xRandom);
            if (m_abWall[s] || m_abWall[g] || s == g)
                continue;
            const float fCost = SearchReference(s, g);
            if (fCost != NO_PATH)
                m_axPairs.push_back({s, g, fCost});
        }
    }

    // The grid as the navigation system holds it (a row installs its own grid first).
    void Install()
    {
        const u32 uCount = m_uSide * m_uSide;
        Kelto_Chunk_NavigationStorage xGraph;
        xGraph.m_axWaypoints.resize(uCount);
        u32 uConnections = 0;
        for (u32 u = 0; u < uCount; ++u)
            uConnections += static_cast<u32>(Neighbours(u).size());
        xGraph.m_axConnections.resize(uConnections);
        xGraph.m_aucWeights.assign(uCount, 0);
        u32 uNext = 0;
        for (u32 u = 0; u < uCount; ++u)
        {
            Kelto_AI_NavVertex& rxWaypoint = xGraph.m_axWaypoints[u];
            rxWaypoint.m_xPosition = m_axPositions[u];
            rxWaypoint.SetRadius(0.5f);
            rxWaypoint.m_ucNormalIndex = 252;
            const std::vector<u32> auNeighbours = Neighbours(u);
            rxWaypoint.m_ucNumConnections = static_cast<u8>(auNeighbours.size());
            rxWaypoint.m_pxFirstConnection = auNeighbours.empty() ? nullptr : &xGraph.m_axConnections[uNext];
            for (u32 v : auNeighbours)
            {
                Kelto_AI_NavConnection& rxLink = xGraph.m_axConnections[uNext++];
                rxLink.m_usTarget = static_cast<u16>(v);
                rxLink.SetLength(Length());
            }
        }
        xGraph.m_bLoaded = true;
        Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph));
        // Weights are run-time state, 0 after every load.
        for (u32 u = 0; u < uCount; ++u)
            Kelto_AI_Navigation_System::AddWaypointWeight(static_cast<u16>(u), m_aucWeights[u]);
    }

    float SearchReference(u32 s, u32 g)
    {
        try
        {
            boost::astar_search(
                m_xReference, s, GoalDistance(&m_axPositions, g),
                boost::predecessor_map(boost::make_iterator_property_map(m_auPredecessor.begin(),
                                                                         boost::get(boost::vertex_index, m_xReference)))
                    .distance_map(boost::make_iterator_property_map(m_afDistance.begin(),
                                                                    boost::get(boost::vertex_index, m_xReference)))
                    .rank_map(boost::make_iterator_property_map(m_afCost.begin(),
                                                                boost::get(boost::vertex_index, m_xReference)))
                    .visitor(GoalVisitor(g)));
        }
        catch (const GoalFound&)
        {
            return m_afDistance[g];
        }
        return NO_PATH;
    }

    // The same search over maps kept between calls: astar_search's own initialisation of the
    // start, then only what this search discovered is put back.
    float SearchReferenceKeptMaps(u32 s, u32 g)
    {
        const auto xIndex = boost::get(boost::vertex_index, m_xReference);
        m_afKeptDistance[s] = 0.0f;
        const GoalDistance xHeuristic(&m_axPositions, g);
        m_afKeptCost[s] = xHeuristic(s);
        float fCost = NO_PATH;
        m_auDiscovered.clear();
        try
        {
            boost::astar_search_no_init(
                m_xReference, s, xHeuristic, DiscoveringGoalVisitor(g, &m_auDiscovered),
                boost::make_iterator_property_map(m_auKeptPredecessor.begin(), xIndex),
                boost::make_iterator_property_map(m_afKeptCost.begin(), xIndex),
                boost::make_iterator_property_map(m_afKeptDistance.begin(), xIndex),
                boost::get(boost::edge_weight, m_xReference),
                boost::make_iterator_property_map(m_aeKeptColour.begin(), xIndex), xIndex, std::less<float>(),
                boost::closed_plus<float>(INFINITE_COST), INFINITE_COST, 0.0f);
        }
        catch (const GoalFound&)
        {
            fCost = m_afKeptDistance[g];
        }
        for (Vertex u : m_auDiscovered)
        {
            m_afKeptDistance[u] = INFINITE_COST;
            m_afKeptCost[u] = INFINITE_COST;
            m_auKeptPredecessor[u] = u;
            m_aeKeptColour[u] = boost::white_color;
        }
        return fCost;
    }

    // Ours: the path's cost summed as the search sums it; NO_PATH when none was found.
    float SearchOurs(u32 s, u32 g, u32 uSlice)
    {
        Kelto_Navigation::Path xPath;
        Kelto_Navigation::PathFindFunctor xSearch;
        xSearch.SetStartAndGoalWaypoints(static_cast<u16>(s), static_cast<u16>(g));
        xSearch.SetPath(&xPath);
        u32 uStatus;
        if (uSlice == 0)
            uStatus = xSearch.Run();
        else
            for (uStatus = xSearch.Start(); uStatus == Kelto_Navigation::STATUS_WORKING;)
                uStatus = xSearch.Step(uSlice);
        if (uStatus != Kelto_Navigation::STATUS_COMPLETE)
            return NO_PATH;
        float fCost = 0.0f;
        const Kelto_Navigation::PathPointNode* pxPrevious = nullptr;
        for (const Kelto_Navigation::PathPointNode* p = xPath.GetHead(); p; p = p->GetNext())
        {
            if (!(p->GetValue().m_ucFlags & Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT))
                continue;
            if (pxPrevious)
            {
                const u16 usTo = p->GetValue().m_usWaypointID;
                fCost += Kelto_AI_Navigation_System::FindConnection(pxPrevious->GetValue().m_usWaypointID, usTo)
                             ->GetLength() +
                         5.0f * Kelto_AI_Navigation_System::GetWaypointWeight(usTo);
            }
            pxPrevious = p;
        }
        return fCost;
    }

    struct Pair
    {
        u32 s, g;
        float fCost;
    };
    std::vector<Pair> m_axPairs;

private:
    static float Length() { return 1.0f; }
    std::vector<u32> Neighbours(u32 u) const
    {
        std::vector<u32> au;
        if (m_abWall[u])
            return au;
        const u32 x = u % m_uSide, z = u / m_uSide;
        const u32 auCandidates[4] = {x + 1 < m_uSide ? u + 1 : u, x > 0 ? u - 1 : u, z + 1 < m_uSide ? u + m_uSide : u,
                                     z > 0 ? u - m_uSide : u};
        for (u32 v : auCandidates)
            if (v != u && !m_abWall[v])
                au.push_back(v);
        return au;
    }

    u32 m_uSide;
    std::vector<bool> m_abWall;
    std::vector<u8> m_aucWeights;
    std::vector<Kelto_Vector_3> m_axPositions;
    Graph m_xReference;
    std::vector<float> m_afDistance;
    std::vector<Vertex> m_auPredecessor;
    std::vector<float> m_afCost;
    std::vector<float> m_afKeptDistance;
    std::vector<float> m_afKeptCost;
    std::vector<Vertex> m_auKeptPredecessor;
    std::vector<boost::default_color_type> m_aeKeptColour;
    std::vector<Vertex> m_auDiscovered;
};

GridScene& GetGrid(u32 uSide)
{
    static std::unique_ptr<GridScene> s_apxScenes[2];
    std::unique_ptr<GridScene>& rpx = s_apxScenes[uSide == 64 ? 0 : 1];
    static bool s_bNavigation = false;
    if (!s_bNavigation)
    {
        s_bNavigation = true;
        Kelto_AI_Navigation_System::Initialise();
        Kelto_BenchTearDownAtEnd([] {
            for (std::unique_ptr<GridScene>& px : s_apxScenes)
                px.reset();
            Kelto_AI_Navigation_System::Shutdown();
        });
    }
    if (!rpx)
        rpx = std::make_unique<GridScene>(uSide);
    rpx->Install();
    return *rpx;
}

template <class F> double PathFindBenchSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

bool SameCost(float a, float b)
{
    return std::fabs(a - b) <= 1.0e-3f * (1.0f + std::fabs(b));
}

// Every pair found by both at the reference's cost; the first that is not is reported.
bool CheckPairs(benchmark::State& xState, GridScene& rxGrid, u32 uSlice)
{
    for (const GridScene::Pair& p : rxGrid.m_axPairs)
    {
        const float fOurs = rxGrid.SearchOurs(p.s, p.g, uSlice);
        const float fReference = rxGrid.SearchReference(p.s, p.g);
        const float fKeptMaps = rxGrid.SearchReferenceKeptMaps(p.s, p.g);
        if (Kelto_BenchSidesDiffer(!SameCost(fOurs, p.fCost) || !SameCost(fReference, p.fCost) ||
                                   !SameCost(fKeptMaps, p.fCost)))
        {
            Kelto_BenchCheckFailed(xState,
                                   "from %u to %u: ours cost %g (slices of %u), the reference's %g (%g over kept maps)",
                                   p.s, p.g, fOurs, uSlice, fReference, fKeptMaps);
            return false;
        }
    }
    return true;
}

// One row: every pair searched by fnFirst, then by fnSecond, both timed, after the pairs' check
// (ours in slices of uSlice); the timed sums of their costs must agree.
template <class TFirst, class TSecond>
void CompareSearches(benchmark::State& xState, u32 uSlice, TFirst fnFirst, TSecond fnSecond, const char* szWhat)
{
    GridScene& rxGrid = GetGrid(static_cast<u32>(xState.range(0)));
    if (!CheckPairs(xState, rxGrid, uSlice))
        return;
    float fFirst = 0.0f, fSecond = 0.0f;
    Kelto_BenchCompareQueries(
        xState, NUM_PAIRS, NUM_PAIRS,
        [&] {
            return PathFindBenchSeconds([&] {
                for (const GridScene::Pair& p : rxGrid.m_axPairs)
                    fFirst += fnFirst(rxGrid, p);
            });
        },
        [&] {
            return PathFindBenchSeconds([&] {
                for (const GridScene::Pair& p : rxGrid.m_axPairs)
                    fSecond += fnSecond(rxGrid, p);
            });
        });
    if (Kelto_BenchSidesDiffer(!SameCost(fFirst, fSecond)))
        Kelto_BenchCheckFailed(xState, "the timed searches summed to %g and %g (%s)", fFirst, fSecond, szWhat);
}

float SearchOursWhole(GridScene& rxGrid, const GridScene::Pair& p)
{
    return rxGrid.SearchOurs(p.s, p.g, 0);
}

void BM_PathFind_OursToReference(benchmark::State& xState)
{
    CompareSearches(
        xState, 0, SearchOursWhole,
        [](GridScene& rxGrid, const GridScene::Pair& p) { return rxGrid.SearchReference(p.s, p.g); },
        "ours and astar_search");
}
// The library row: astar_search as it is called, initialising its maps on every call.
BENCHMARK(BM_PathFind_OursToReference)->Arg(64)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_PathFind_OursToReferenceKeptMaps(benchmark::State& xState)
{
    CompareSearches(
        xState, 0, SearchOursWhole,
        [](GridScene& rxGrid, const GridScene::Pair& p) { return rxGrid.SearchReferenceKeptMaps(p.s, p.g); },
        "ours and astar_search_no_init over kept maps");
}
BENCHMARK(BM_PathFind_OursToReferenceKeptMaps)->Arg(64)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_PathFind_SlicesOf200ToOneRun(benchmark::State& xState)
{
    CompareSearches(
        xState, 200, [](GridScene& rxGrid, const GridScene::Pair& p) { return rxGrid.SearchOurs(p.s, p.g, 200); },
        SearchOursWhole, "ours sliced and whole");
}
BENCHMARK(BM_PathFind_SlicesOf200ToOneRun)->Arg(64)->Arg(250)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
