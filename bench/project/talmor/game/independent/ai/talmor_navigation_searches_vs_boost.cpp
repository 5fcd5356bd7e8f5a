// The game's searches against the reference library on a 100 x 100 grid of waypoints 1 m
// apart, four-way connections both ways, a seeded tenth walled off and seeded weights of 0 to 3
// on a fifth of them:
// - kind 2001 (kind 10's cost times (R - d)^2 inside a threat's exposure radius R, a quarter of
//   the straight-line distance as heuristic) against astar_search with the same cost, computed
//   per edge as it is examined, and the same heuristic, for 16 seeded start and goal pairs. The
//   exposure radii are at least 1 m beyond the distance wherever they cover a waypoint, so both
//   searches are optimal and must agree on every route's cost.
// - kind 2004 to a route cost of 20 (the farthest waypoint whose line of fire to the start is
//   clear) against dijkstra_shortest_paths stopped beyond the same cost, for 16 seeded starts.
//   A seeded hundredth of the waypoints have a clear line of fire and the floods start from
//   them; starts whose greatest clear route cost is shared are skipped, so the best is unique
//   and both sides must name the same waypoint.
// "ours_to_reference" is our time over the reference's (target at most 1.5).
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "project/talmor/game/independent/ai/talmor_navigation_searches.h"

namespace
{
// With vecS vertex storage a descriptor is a plain index, so waypoint IDs serve as vertices
// without a mapping. The stored edge weight is read only by the flood; the exposure search passes
// its own weight map.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    Graph;
typedef boost::graph_traits<Graph>::vertex_descriptor Vertex;
typedef boost::graph_traits<Graph>::edge_descriptor Edge;

const u32 SIDE = 100;
const u32 NUM_QUERIES = 16;
// Edge costs are not negative, so no route cost can be mistaken for this.
const float NO_PATH = -1.0f;
const float FLOOD_COST = 20.0f;

// Boost's searches have no early return, so a visitor throws this to leave them. The results
// survive the unwinding because the distance maps write into vectors owned by ThreatGrid.
struct SearchEnded
{
};

class GoalVisitor : public boost::default_astar_visitor
{
public:
    explicit GoalVisitor(Vertex uGoal) : m_uGoal(uGoal) {}
    template <class G> void examine_vertex(Vertex u, const G&)
    {
        // A vertex is examined when it leaves the queue, not when it is first reached. With a
        // consistent heuristic its distance is final by then, so stopping here still gives the
        // cheapest route.
        if (u == m_uGoal)
            throw SearchEnded();
    }

private:
    Vertex m_uGoal;
};

// Stops once the nearest unsettled waypoint lies beyond the flood's cost.
class CostLimitVisitor : public boost::default_dijkstra_visitor
{
public:
    // Boost takes visitors by value, so the visitor holds a pointer: each copy then reads the
    // distances the running search is writing.
    explicit CostLimitVisitor(const std::vector<float>* pafDistance) : m_pafDistance(pafDistance) {}
    template <class G> void examine_vertex(Vertex u, const G&)
    {
        // Vertices leave the queue in order of distance, so at the first one beyond the limit
        // everything at or below it is settled. The comparison is strict, so a waypoint at exactly
        // 20 is still expanded.
        if ((*m_pafDistance)[u] > FLOOD_COST)
            throw SearchEnded();
    }

private:
    const std::vector<float>* m_pafDistance;
};

class ThreatGrid;

// The kind-2001 cost of an edge, worked out when the search examines it.
struct ExposureCostMap
{
    // Boost's property_traits reads these four names. The reference type is a plain float because
    // the cost is computed on each read and there is no stored value to refer to.
    typedef boost::readable_property_map_tag category;
    typedef float value_type;
    typedef float reference;
    typedef Edge key_type;
    const ThreatGrid* m_pxGrid;
};
// Declared before ThreatGrid, but defined after it because the body needs the complete class.
// Boost calls get unqualified and finds this overload through the map's namespace.
float get(const ExposureCostMap& rxMap, const Edge& xEdge);

class QuarterDistance : public boost::astar_heuristic<Graph, float>
{
public:
    QuarterDistance(const std::vector<Kelto_Vector_3>* paxPositions, Vertex uGoal)
        : m_paxPositions(paxPositions), m_uGoal(uGoal)
    {
    }
    float operator()(Vertex u) const
    {
        // For example, a waypoint 3 m by 4 m from the goal is 5 m away and gives 1.25. Across a 1
        // m edge the estimate changes by at most 0.25, well under the edge's base cost of at least
        // 1, which keeps the heuristic consistent.
        return ((*m_paxPositions)[u] - (*m_paxPositions)[m_uGoal]).Magnitude() * 0.25f;
    }

private:
    const std::vector<Kelto_Vector_3>* m_paxPositions;
    Vertex m_uGoal;
};

class ThreatGrid
{
public:
    // The order of the steps matters: walls come before Neighbours is used, the weights and
    // distances before Install, and Install before the first SearchReference, because EdgeCost
    // asks the navigation system for its weight scale. One generator feeds all the draws, so
    // adding, removing or moving a draw changes everything drawn after it.
    ThreatGrid() : m_xReference(SIDE * SIDE)
    {
        const u32 uCount = SIDE * SIDE;
        std::mt19937 xRandom(2001);
        std::uniform_int_distribution<u32> xPercent(0, 99);
        m_abWall.resize(uCount);
        m_aucWeights.resize(uCount);
        for (u32 u = 0; u < uCount; ++u)
        {
            m_abWall[u] = xPercent(xRandom) < 10;
            // The second draw is made only when the first is below 20. The remainder is spread
            // evenly over 0 to 3, so about a quarter of the chosen waypoints still get 0.
            m_aucWeights[u] = xPercent(xRandom) < 20 ? static_cast<u8>(xPercent(xRandom) % 4) : 0;
            // IDs run along x first: waypoint 205 lies at x = 5, z = 2. Neighbours relies on the
            // same layout.
            m_axPositions.push_back(Kelto_Vector_3(static_cast<f32>(u % SIDE), 0.0f, static_cast<f32>(u / SIDE)));
        }
        // Waypoint 5050, at x = 50, z = 50.
        m_uThreat = SIDE / 2 * SIDE + SIDE / 2;
        // Undoes a wall the draw may have put here, since a walled waypoint gets no connections.
        // SearchOurs insists that the search names this very waypoint as the threat.
        m_abWall[m_uThreat] = false;
        // Clear lines of fire (second distances 255, the rest 0) at a seeded hundredth of the
        // waypoints; the floods start from them.
        m_abClear.resize(uCount);
        for (u32 u = 0; u < uCount; ++u)
            m_abClear[u] = xPercent(xRandom) < 1;
        // Exposure R = 0.05 x (first + second distance): within 10 m of the threat 1 to 2 m
        // beyond the distance, elsewhere at most the distance or at least 1 m beyond it.
        m_aucFirst.resize(uCount);
        for (u32 u = 0; u < uCount; ++u)
        {
            const f32 d = (m_axPositions[u] - m_axPositions[m_uThreat]).Magnitude();
            const s32 iSecond = m_abClear[u] ? 255 : 0;
            s32 iSum = 0;
            // Rounding up keeps the margin from falling below its 1 or 2 m. At d = 5 with no clear
            // line and an extra draw of 0, the sum is 6 / 0.05 = 120, which gives R = 6.
            if (d < 10.0f)
                iSum = static_cast<s32>(std::ceil((d + 1.0f + (xPercent(xRandom) % 2)) / 0.05f));
            else if (iSecond * 0.05f > d)
                iSum = static_cast<s32>(std::ceil((d + 1.0f) / 0.05f));
            const s32 iFirst = iSum - iSecond;
            // The clamp only matters where the line is clear. At d = 12 the sum is 260, so the
            // first distance is 5 and R = 13. At d = 5 it is 120 - 255, raised to 0, so R is 12.75
            // and the margin grows to 7.75 m. Without a clear line the sum is at most 240 and fits
            // a byte.
            m_aucFirst[u] = static_cast<u8>(iFirst < 0 ? 0 : (iFirst > 255 ? 255 : iFirst));
        }
        for (u32 u = 0; u < uCount; ++u)
            for (u32 v : Neighbours(u))
                boost::add_edge(u, v, 1.0f, m_xReference);
        Install();
        // The property maps write through bare iterators without growing the vectors, so all three
        // need one entry per vertex before any reference search runs.
        m_afDistance.resize(uCount);
        m_auPredecessor.resize(uCount);
        m_afRank.resize(uCount);
        std::uniform_int_distribution<u32> xCell(0, uCount - 1);
        while (m_axPairs.size() < NUM_QUERIES)
        {
            // The two initialisers run in order, so s is always drawn before g and the seeded
            // pairs stay repeatable.
            const u32 s = xCell(xRandom), g = xCell(xRandom);
            if (m_abWall[s] || m_abWall[g] || s == g)
                continue;
            // Walls can cut the goal off from the start; such pairs are dropped and another is
            // drawn. The cost found here is kept as the expected answer.
            const float fCost = SearchReference(s, g);
            if (fCost != NO_PATH)
                m_axPairs.push_back({s, g, fCost});
        }
        // Flood starts whose clear waypoints within the cost lie at distinct costs.
        while (m_axFloods.size() < NUM_QUERIES)
        {
            const u32 s = xCell(xRandom);
            if (m_abWall[s] || !m_abClear[s])
                continue;
            u32 uBest = KELTO_INVALID_WAYPOINT_ID;
            // Both tests are needed: FloodReference also returns true when no other clear waypoint
            // lies within the cost, and then the ID stays invalid.
            if (FloodReference(s, &uBest) && uBest != KELTO_INVALID_WAYPOINT_ID)
                m_axFloods.push_back({s, uBest});
        }
    }

    // Gives the navigation system the same edges the reference graph was built from, by calling
    // Neighbours again, and the line-of-fire data that EdgeCost reads from the member arrays.
    void Install()
    {
        const u32 uCount = SIDE * SIDE;
        Kelto_Chunk_NavigationStorage xGraph;
        xGraph.m_axWaypoints.resize(uCount);
        u32 uConnections = 0;
        // The connections are counted first so that their array is sized once. Waypoints keep
        // pointers into it, and a later resize could move the elements.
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
            // Walled and enclosed waypoints have no connections. Taking an address for one at the
            // end of the grid would index past the array, as uNext already equals its size.
            rxWaypoint.m_pxFirstConnection = auNeighbours.empty() ? nullptr : &xGraph.m_axConnections[uNext];
            for (u32 v : auNeighbours)
            {
                Kelto_AI_NavConnection& rxLink = xGraph.m_axConnections[uNext++];
                // The highest ID is 9,999, which fits 16 bits; a larger SIDE has to keep it so.
                rxLink.m_usTarget = static_cast<u16>(v);
                rxLink.SetLength(1.0f);
            }
        }
        xGraph.m_bLoaded = true;
        Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph));
        // Added after the install, because the storage handed over carries zero weights.
        for (u32 u = 0; u < uCount; ++u)
            Kelto_AI_Navigation_System::AddWaypointWeight(static_cast<u16>(u), m_aucWeights[u]);
        Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
        pxLOF->Initialise();
        for (u32 u = 0; u < uCount; ++u)
        {
            Kelto_AI_LOFData::Record* pxRecord = pxLOF->GetRecordForWrite(static_cast<u16>(u));
            // Every byte of a set gets the same value, so it does not matter which entry a search
            // reads. That is what lets EdgeCost work from one first distance and one clear flag
            // per waypoint.
            std::memset(pxRecord->m_aucFirstSet, m_aucFirst[u], sizeof(pxRecord->m_aucFirstSet));
            std::memset(pxRecord->m_aucSecondSet, m_abClear[u] ? 255 : 0, sizeof(pxRecord->m_aucSecondSet));
        }
    }

    // The same cost as kind 2001's, from the same data.
    float EdgeCost(Vertex uTo) const
    {
        const float fBase = 1.0f + Kelto_AI_Navigation_System::GetWeightScale() * m_aucWeights[uTo];
        const float d = (m_axPositions[m_uThreat] - m_axPositions[uTo]).Magnitude();
        const float fRadius = (static_cast<float>(m_aucFirst[uTo]) + (m_abClear[uTo] ? 255.0f : 0.0f)) * 0.05f;
        // The cost depends only on the waypoint entered. With weight 0, d = 5 and R = 6 the factor
        // is 1; with R = 12.75 it is 7.75 squared, about 60. Where R does not exceed d, only the
        // base cost counts.
        return fRadius > d ? fBase * (fRadius - d) * (fRadius - d) : fBase;
    }
    const Graph& GetReference() const { return m_xReference; }

    // Reaching the goal ends the search through the exception; a normal return means the queue ran
    // dry without meeting it. The scratch vectors are overwritten by each call.
    float SearchReference(u32 s, u32 g)
    {
        try
        {
            boost::astar_search(
                m_xReference, s, QuarterDistance(&m_axPositions, g),
                boost::weight_map(ExposureCostMap{this})
                    .predecessor_map(boost::make_iterator_property_map(m_auPredecessor.begin(),
                                                                       boost::get(boost::vertex_index, m_xReference)))
                    .distance_map(boost::make_iterator_property_map(m_afDistance.begin(),
                                                                    boost::get(boost::vertex_index, m_xReference)))
                    .rank_map(boost::make_iterator_property_map(m_afRank.begin(),
                                                                boost::get(boost::vertex_index, m_xReference)))
                    .visitor(GoalVisitor(g)));
        }
        catch (const SearchEnded&)
        {
            return m_afDistance[g];
        }
        return NO_PATH;
    }

    // The searches are set up once (their nearest-waypoint queries are no part of a search)
    // and run again for each measurement.
    void PrepareOurs()
    {
        // Searches are appended in the order of the pairs and floods, so one index selects both a
        // query and its search. A second call would append duplicates that no index reaches.
        for (const Pair& p : m_axPairs)
        {
            m_apxPathSearches.push_back(std::make_unique<Talmor_Navigation::AvoidLineOfFireFunctor>());
            Talmor_Navigation::AvoidLineOfFireFunctor& rxSearch = *m_apxPathSearches.back();
            rxSearch.SetStartAndGoalWaypoints(static_cast<u16>(p.s), static_cast<u16>(p.g));
            rxSearch.SetThreatPosition(m_axPositions[m_uThreat]);
        }
        for (const Flood& f : m_axFloods)
        {
            m_apxFloodSearches.push_back(std::make_unique<Talmor_Navigation::LineOfFireSearchFunctor>());
            Talmor_Navigation::LineOfFireSearchFunctor& rxSearch = *m_apxFloodSearches.back();
            Talmor_Navigation::LineOfFireSearchParams xParams;
            xParams.m_fMaxCost = FLOOD_COST;
            rxSearch.ReadParams(nullptr, xParams);
            rxSearch.SetStartPosition(m_axPositions[f.s]);
        }
    }

    float SearchOurs(u32 uQuery)
    {
        Talmor_Navigation::AvoidLineOfFireFunctor& xSearch = *m_apxPathSearches[uQuery];
        // A wrong threat would mean a different cost function. NO_PATH then makes the check fail,
        // since -1 differs from any cost c by 1 + c, far outside the tolerance.
        if (xSearch.GetThreatWaypointID() != m_uThreat)
            return NO_PATH;
        Kelto_Navigation::Path xPath;
        xSearch.SetPath(&xPath);
        const u32 uStatus = xSearch.Run();
        // The path is a local while the search object lives on for later runs, so the pointer is
        // cleared before any return.
        xSearch.SetPath(nullptr);
        if (uStatus != Kelto_Navigation::STATUS_COMPLETE)
            return NO_PATH;
        float fCost = 0.0f;
        bool bFirst = true;
        // The route is priced again with EdgeCost rather than by the search's own figure. The
        // first waypoint is the start and is not charged, as in the reference, where a cost
        // belongs to the waypoint entered; this relies on the nodes running from start to goal.
        for (const Kelto_Navigation::PathPointNode* p = xPath.GetHead(); p; p = p->GetNext())
        {
            if (!(p->GetValue().m_ucFlags & Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT))
                continue;
            if (!bFirst)
                fCost += EdgeCost(p->GetValue().m_usWaypointID);
            bFirst = false;
        }
        return fCost;
    }

    // The farthest waypoint within the cost whose line of fire is clear; false when two share
    // the greatest cost.
    bool FloodReference(u32 s, u32* puBest)
    {
        std::fill(m_afDistance.begin(), m_afDistance.end(), std::numeric_limits<float>::max());
        try
        {
            // No weight map is given, so every edge costs its stored 1.0 and a route cost is a
            // whole number of steps. Floats hold these exactly, which makes the equality test for
            // ties below reliable.
            boost::dijkstra_shortest_paths(
                m_xReference, s,
                boost::predecessor_map(boost::make_iterator_property_map(m_auPredecessor.begin(),
                                                                         boost::get(boost::vertex_index, m_xReference)))
                    .distance_map(boost::make_iterator_property_map(m_afDistance.begin(),
                                                                    boost::get(boost::vertex_index, m_xReference)))
                    .visitor(CostLimitVisitor(&m_afDistance)));
        }
        catch (const SearchEnded&)
        {
        }
        float fBest = 0.0f;
        bool bUnique = true;
        *puBest = KELTO_INVALID_WAYPOINT_ID;
        for (u32 u = 0; u < SIDE * SIDE; ++u)
        {
            const float d = m_afDistance[u];
            // Drops waypoints never reached, those given a tentative distance beyond the limit
            // before the search stopped, and the start itself, which is clear but lies at distance
            // 0.
            if (!m_abClear[u] || !(d <= FLOOD_COST) || !(d > 0.0f))
                continue;
            if (d > fBest)
            {
                fBest = d;
                *puBest = u;
                // A new greatest cost cancels earlier ties: clear waypoints at 12, 12 and 15 give
                // true, while 7, 12 and 12 give false.
                bUnique = true;
            }
            else if (d == fBest)
                bUnique = false;
        }
        return bUnique;
    }

    // A failed run returns the invalid ID, which can never match a stored answer because the
    // constructor rejects floods without a best waypoint.
    u32 FloodOurs(u32 uQuery)
    {
        Talmor_Navigation::LineOfFireSearchFunctor& xSearch = *m_apxFloodSearches[uQuery];
        if (xSearch.Run() != Kelto_Navigation::STATUS_COMPLETE)
            return KELTO_INVALID_WAYPOINT_ID;
        return xSearch.GetBestWaypointID();
    }

    struct Pair
    {
        u32 s, g;
        float fCost;
    };
    struct Flood
    {
        u32 s, uBest;
    };
    std::vector<Pair> m_axPairs;
    std::vector<Flood> m_axFloods;
    // Each search is held by pointer, so it stays at one address while the vector grows.
    std::vector<std::unique_ptr<Talmor_Navigation::AvoidLineOfFireFunctor>> m_apxPathSearches;
    std::vector<std::unique_ptr<Talmor_Navigation::LineOfFireSearchFunctor>> m_apxFloodSearches;

private:
    std::vector<u32> Neighbours(u32 u) const
    {
        std::vector<u32> au;
        if (m_abWall[u])
            return au;
        const u32 x = u % SIDE, z = u / SIDE;
        // At a border the candidate falls back to u itself and is filtered out below, which also
        // avoids unsigned wrap-around. Waypoint 99, for example, keeps at most 98 and 199. Since
        // walls are refused at both ends, every connection has its opposite.
        const u32 auCandidates[4] = {x + 1 < SIDE ? u + 1 : u, x > 0 ? u - 1 : u, z + 1 < SIDE ? u + SIDE : u,
                                     z > 0 ? u - SIDE : u};
        for (u32 v : auCandidates)
            if (v != u && !m_abWall[v])
                au.push_back(v);
        return au;
    }

    std::vector<bool> m_abWall;
    std::vector<bool> m_abClear;
    std::vector<u8> m_aucWeights;
    std::vector<u8> m_aucFirst;
    std::vector<Kelto_Vector_3> m_axPositions;
    u32 m_uThreat;
    Graph m_xReference;
    // Scratch space shared by both kinds of reference search, so a result must be read before the
    // next search starts.
    std::vector<float> m_afDistance;
    std::vector<Vertex> m_auPredecessor;
    std::vector<float> m_afRank;
};

float get(const ExposureCostMap& rxMap, const Edge& xEdge)
{
    return rxMap.m_pxGrid->EdgeCost(boost::target(xEdge, rxMap.m_pxGrid->GetReference()));
}

// Built on the first call and shared by both benchmarks. The system is initialised before the grid
// installs data into it, and at the end the grid with its search objects is destroyed before the
// system shuts down.
ThreatGrid& GetThreatGrid()
{
    static std::unique_ptr<ThreatGrid> s_pxGrid;
    if (!s_pxGrid)
    {
        Kelto_AI_Navigation_System::Initialise();
        Kelto_BenchTearDownAtEnd([] {
            s_pxGrid.reset();
            Kelto_AI_Navigation_System::Shutdown();
        });
        s_pxGrid = std::make_unique<ThreatGrid>();
        s_pxGrid->PrepareOurs();
    }
    return *s_pxGrid;
}

template <class F> double SearchesBenchSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

bool SearchesSameCost(float a, float b)
{
    // The tolerance is absolute near zero and relative for large costs: against 50 it is 0.051.
    // Routes of equal cost may differ and add their edges in another order, so exact equality
    // would be too strict.
    return std::fabs(a - b) <= 1.0e-3f * (1.0f + std::fabs(b));
}

void BM_AvoidLineOfFire_OursToReference(benchmark::State& xState)
{
    ThreatGrid& rxGrid = GetThreatGrid();
    // Each query is checked once before timing, so that a mismatch is reported with its own start
    // and goal instead of being hidden in a sum.
    for (u32 u = 0; u < NUM_QUERIES; ++u)
    {
        const ThreatGrid::Pair& p = rxGrid.m_axPairs[u];
        const float fOurs = rxGrid.SearchOurs(u);
        if (Kelto_BenchSidesDiffer(!SearchesSameCost(fOurs, p.fCost)))
        {
            Kelto_BenchCheckFailed(xState, "from %u to %u: ours cost %g, the reference's %g", p.s, p.g, fOurs,
                                   p.fCost);
            return;
        }
    }
    // Summing uses the results of the timed searches and allows a last check. The totals can agree
    // only if both sides are run equally often.
    float fOurs = 0.0f, fReference = 0.0f;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, NUM_QUERIES,
        [&] {
            return SearchesBenchSeconds([&] {
                for (u32 u = 0; u < NUM_QUERIES; ++u)
                    fOurs += rxGrid.SearchOurs(u);
            });
        },
        [&] {
            return SearchesBenchSeconds([&] {
                for (const ThreatGrid::Pair& p : rxGrid.m_axPairs)
                    fReference += rxGrid.SearchReference(p.s, p.g);
            });
        });
    if (Kelto_BenchSidesDiffer(!SearchesSameCost(fOurs, fReference)))
        Kelto_BenchCheckFailed(xState, "the timed searches summed to %g and %g", fOurs, fReference);
}
BENCHMARK(BM_AvoidLineOfFire_OursToReference)->Unit(benchmark::kMillisecond);

void BM_LineOfFireSearch_OursToReference(benchmark::State& xState)
{
    ThreatGrid& rxGrid = GetThreatGrid();
    for (u32 u = 0; u < NUM_QUERIES; ++u)
    {
        const ThreatGrid::Flood& f = rxGrid.m_axFloods[u];
        const u32 uOurs = rxGrid.FloodOurs(u);
        if (Kelto_BenchSidesDiffer(uOurs != f.uBest))
        {
            Kelto_BenchCheckFailed(xState, "from %u: ours found %u, the reference %u", f.s, uOurs, f.uBest);
            return;
        }
    }
    // These sums may wrap, which does no harm: both sides wrap alike, so equal answers still give
    // equal sums.
    u32 uOursSum = 0, uReferenceSum = 0;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, NUM_QUERIES,
        [&] {
            return SearchesBenchSeconds([&] {
                for (u32 u = 0; u < NUM_QUERIES; ++u)
                    uOursSum += rxGrid.FloodOurs(u);
            });
        },
        [&] {
            return SearchesBenchSeconds([&] {
                for (const ThreatGrid::Flood& f : rxGrid.m_axFloods)
                {
                    u32 uBest = KELTO_INVALID_WAYPOINT_ID;
                    // The return value can be ignored, as the constructor kept only starts with a
                    // unique best waypoint.
                    rxGrid.FloodReference(f.s, &uBest);
                    uReferenceSum += uBest;
                }
            });
        });
    if (Kelto_BenchSidesDiffer(uOursSum != uReferenceSum))
        Kelto_BenchCheckFailed(xState, "the timed searches summed to %u and %u", uOursSum, uReferenceSum);
}
BENCHMARK(BM_LineOfFireSearch_OursToReference)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
