// The game-scene route search ("pathfind to node") against the reference
// library's astar_search on the same seeded scene: 500 game-scene nodes in a
// 200 m square, each joined both ways by game-scene splines to its four nearest
// neighbours. Each spline bends once off the straight line, so its length (the
// cost on both sides) is never shorter than the straight line between its nodes
// (the estimate on both sides), and both searches are optimal. 64 seeded start
// and target pairs; before timing, both sides must find a route for every pair
// and routes of the same cost (the sum of the route's spline lengths, 1e-4
// relative). "ours_to_reference" is our time over the reference's (target at
// most 2.0).
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_pathfindfunctor.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
// Builds one seeded scene in two forms, as game entities and as a Boost graph that share the same
// node indices, and times a route search on each. The scene's constructor makes the splines first,
// because a node's stored bytes list the GUIDs of its outgoing splines, and copies each built
// spline's length into the graph as an edge weight. The benchmark function gets the scene from a
// lazy accessor, compares the costs of both searches query by query, and only then times them. The
// Boost side writes into scratch arrays held by the scene, so its searches must run one at a time.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    RouteGraph;
typedef boost::graph_traits<RouteGraph>::vertex_descriptor RouteVertex;

const u32 uSCENE_NODES = 500;
const u32 uSCENE_NEIGHBOURS = 4;
const u32 uSCENE_QUERIES = 64;
const f32 fSCENE_SIDE = 200.0f;
// Nodes take 30000 to 30499, well below the first spline GUID, so the two ranges cannot meet.
const u32 uFIRST_NODE_GUID = 30000;
const u32 uFIRST_LINK_GUID = 40000;

// Carries no data: the visitor throws it to leave astar_search early, and the catcher reads the
// cost from the distance array.
struct RouteFound
{
};

class RouteGoalVisitor : public boost::default_astar_visitor
{
public:
    explicit RouteGoalVisitor(RouteVertex uGoal) : m_uGoal(uGoal) {}
    // Boost calls this when a vertex is taken off the queue, not when it is first seen. A goal
    // first reached at cost 90 may still drop to 80 through another neighbour while it waits; once
    // it is taken off, its distance is final, because the estimate never exceeds a spline's
    // length.
    template <class G> void examine_vertex(RouteVertex u, const G&)
    {
        if (u == m_uGoal)
            throw RouteFound();
    }

private:
    RouteVertex m_uGoal;
};

// Boost takes the heuristic by value, so it holds only a pointer to the positions, which must
// outlive the search. A vertex descriptor of this graph is a plain index, so it also indexes the
// positions.
class StraightLineEstimate : public boost::astar_heuristic<RouteGraph, float>
{
public:
    StraightLineEstimate(const std::vector<Kelto_Vector_3>* paxPositions, RouteVertex uGoal)
        : m_paxPositions(paxPositions), m_uGoal(uGoal)
    {
    }
    float operator()(RouteVertex u) const { return ((*m_paxPositions)[m_uGoal] - (*m_paxPositions)[u]).Magnitude(); }

private:
    const std::vector<Kelto_Vector_3>* m_paxPositions;
    RouteVertex m_uGoal;
};

// The stored forms the level loader reads: a game-scene node (version 9) with
// its links, and a game-scene spline (version 5) along the given points,
// neither with a tree.
std::vector<u8> SceneNodeBytes(const Kelto_Vector_3& xPosition, const std::vector<u32>& auLinks)
{
    Kelto_TestBytes b;
    b.U32(9);
    b.S32(1).S32(3).S32(6).U32(0).U32(0).U8(1).U8(1).U8(1).S32(0);
    // The link count sits from bit 4 up: five links give 0x2001 | 0x50 = 0x2051. It must stay
    // below 512 to keep clear of bit 13; a node here can have at most 499 links.
    b.U32(0x2001u | (static_cast<u32>(auLinks.size()) << 4)).F32(xPosition.x).F32(xPosition.y).F32(xPosition.z);
    for (u32 u : auLinks)
        b.U32(u);
    b.U32(0).U32(0);
    b.U32(1).U32(0); // flags, no occupiers
    b.U32(0);        // no tree
    // One float per link, so the record grows with the link count in two places, here and in the
    // GUID list above.
    for (size_t u = 0; u < auLinks.size(); ++u)
        b.F32(1.0f);
    b.U16(0).U16(0xFFFF);
    return b.Get();
}

std::vector<u8> SceneLinkBytes(u32 uStart, u32 uEnd, const std::vector<Kelto_Vector_3>& axPoints,
                               const std::vector<f32>& afLengths)
{
    Kelto_TestBytes b;
    b.U32(5);
    b.S32(7).S32(3).S32(6).U32(0).U32(0).U8(1).U8(1).U8(1).S32(0);
    b.U32(0x2001).F32(axPoints[0].x).F32(axPoints[0].y).F32(axPoints[0].z).U32(0);
    b.U32(uStart).U32(uEnd);
    const u32 uReal = static_cast<u32>(axPoints.size());
    // The stored curve has one extra point beyond each end, made by mirroring the neighbouring
    // point through the end point. With points at x = 0, 4 and 10 the extras lie at -4 and 16. At
    // least two real points are needed. The counts written below are therefore uReal + 2 for the
    // curve, but uReal for the per-point tables.
    const Kelto_Vector_3 xBefore = axPoints[0] * 2.0f - axPoints[1];
    const Kelto_Vector_3 xAfter = axPoints[uReal - 1] * 2.0f - axPoints[uReal - 2];
    b.U32(1).U32(1).U32(uReal + 2).U32(1).U32(uReal + 2);
    b.F32(xBefore.x).F32(xBefore.y).F32(xBefore.z);
    for (const Kelto_Vector_3& x : axPoints)
        b.F32(x.x).F32(x.y).F32(x.z);
    b.F32(xAfter.x).F32(xAfter.y).F32(xAfter.z);
    b.U32(1).U32(uReal);
    // Running lengths from the start, one per real point, so the first is 0 and the last is the
    // whole length.
    for (f32 f : afLengths)
        b.F32(f);
    b.U32(1).U32(uReal);
    for (u32 u = 0; u < uReal; ++u)
        b.U8(1);
    b.F32(0.0f);
    b.U32(1).U32(uReal);
    for (u32 u = 0; u < uReal; ++u)
        b.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    b.U32(0); // no events
    // The single-byte fields can leave the size off a four-byte boundary, and the next word must
    // start on one. With three points there are six such bytes, so two zeros are added.
    while (b.Size() % 4)
        b.U8(0);
    b.U32(1u << 5);
    // The graph writes its own stored form here, so these bytes follow its format without a second
    // copy of the layout.
    Kelto_Graph<float> xSpeed(32, 1.0f, 1.0f, 0.0f, 1.0f);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xSpeed.WriteToChunkStream(xOut);
    b.Raw(xOut.GetBuffer(), xOut.GetPosition());
    b.F32(4.0f).F32(0.0f).U32(0);
    b.U32(0).U16(0); // no tree
    return b.Get();
}

// True only if the reader stopped exactly at the end of the bytes. A reader that takes more or
// fewer fields than the writers above put down shows up here.
template <class T> bool ReadSceneEntity(T& rxEntity, const std::vector<u8>& auBytes)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auBytes.size()), static_cast<const void*>(auBytes.data()));
    rxEntity.ReadFromChunkStream(xStream);
    return xStream.GetPosition() == auBytes.size();
}

struct RouteQuery
{
    // Indices into the scene's nodes, not GUIDs.
    u32 uFrom, uTo;
};

// Owns the nodes and splines. One index ties everything together: node 12 is m_axPositions[12],
// m_apxNodes[12], GUID 30012 and vertex 12 of the Boost graph, so nothing may be reordered in just
// one of them.
class GS2RouteScene
{
public:
    GS2RouteScene() : m_xReference(uSCENE_NODES)
    {
        Kelto_ClassifiedList_System::Initialise();
        // Positions, bends and queries all draw from this one generator in turn, so an added or
        // removed draw changes everything after it.
        std::mt19937 xRandom(188);
        std::uniform_real_distribution<f32> xCoordinate(0.0f, fSCENE_SIDE);
        std::uniform_real_distribution<f32> xBend(-0.3f, 0.3f);
        for (u32 u = 0; u < uSCENE_NODES; ++u)
            m_axPositions.push_back(Kelto_Vector_3(xCoordinate(xRandom), 0.0f, xCoordinate(xRandom)));
        // Each node's nearest neighbours, joined both ways with no pair joined
        // twice.
        std::vector<std::vector<u32>> aauNeighbours(uSCENE_NODES);
        for (u32 u = 0; u < uSCENE_NODES; ++u)
        {
            std::vector<u32> auByDistance;
            for (u32 v = 0; v < uSCENE_NODES; ++v)
                if (v != u)
                    auByDistance.push_back(v);
            // Only the first four places need sorting; the rest stay in no particular order.
            std::partial_sort(auByDistance.begin(), auByDistance.begin() + uSCENE_NEIGHBOURS, auByDistance.end(),
                              [&](u32 a, u32 b) { return Distance(u, a) < Distance(u, b); });
            for (u32 i = 0; i < uSCENE_NEIGHBOURS; ++i)
            {
                const u32 v = auByDistance[i];
                // Both lists are always extended together, so looking in u's list is enough. If
                // node 3 has already picked node 8, node 8 finds 3 in its own list and skips it. A
                // node that many others pick ends up with more than four neighbours.
                if (std::find(aauNeighbours[u].begin(), aauNeighbours[u].end(), v) == aauNeighbours[u].end())
                {
                    aauNeighbours[u].push_back(v);
                    aauNeighbours[v].push_back(u);
                }
            }
        }
        std::vector<std::vector<u32>> aauLinks(uSCENE_NODES);
        // Each pair comes up twice, once from either end, so each direction gets its own spline
        // with its own bend, and the two directions may differ in cost.
        for (u32 u = 0; u < uSCENE_NODES; ++u)
            for (u32 v : aauNeighbours[u])
            {
                // A bend off the middle, up to 30% of the length to one side.
                const Kelto_Vector_3 xStart = m_axPositions[u], xEnd = m_axPositions[v];
                const Kelto_Vector_3 xAlong = xEnd - xStart;
                // xAlong turned a quarter turn on the ground, with the same length, so the bend
                // factor is a fraction of the link's length. For a link of (10, 0, 0) and a bend
                // of 0.3, the middle is (5, 0, 3) and the length about 11.66 instead of 10.
                const Kelto_Vector_3 xSide(-xAlong.z, 0.0f, xAlong.x);
                const Kelto_Vector_3 xMiddle = xStart + xAlong * 0.5f + xSide * xBend(xRandom);
                const f32 fFirst = (xMiddle - xStart).Magnitude();
                const f32 fLength = fFirst + (xEnd - xMiddle).Magnitude();
                // Numbered by how many splines exist so far, so it must be taken before the
                // push_back below.
                const u32 uLinkGuid = uFIRST_LINK_GUID + static_cast<u32>(m_apxLinks.size());
                Kelto_ServerNode_GS2Spline* pxLink = new Kelto_ServerNode_GS2Spline(uLinkGuid);
                // A failed read clears the flag for good; the constructor carries on and IsBuilt
                // reports it.
                m_bBuilt &= ReadSceneEntity(*pxLink, SceneLinkBytes(uFIRST_NODE_GUID + u, uFIRST_NODE_GUID + v,
                                                                    {xStart, xMiddle, xEnd}, {0.0f, fFirst, fLength}));
                pxLink->SetActive(true);
                m_apxLinks.push_back(pxLink);
                aauLinks[u].push_back(uLinkGuid);
                // The reference's cost is what our spline says it is.
                boost::add_edge(u, v, pxLink->GetTotalLength(), m_xReference);
            }
        for (u32 u = 0; u < uSCENE_NODES; ++u)
        {
            Kelto_ServerNode_GS2Node* pxNode = new Kelto_ServerNode_GS2Node(uFIRST_NODE_GUID + u);
            m_bBuilt &= ReadSceneEntity(*pxNode, SceneNodeBytes(m_axPositions[u], aauLinks[u]));
            // Checks that the reader unpacked the same link count that the writer shifted into its
            // flags word.
            m_bBuilt &= pxNode->GetNumberLinks() == aauLinks[u].size();
            pxNode->SetActive(true);
            m_apxNodes.push_back(pxNode);
        }
        // Sized once here, so these arrays add no allocation to the timed searches. Boost resets
        // distances and predecessors at the start of each search, so values left by the last query
        // do no harm.
        m_afDistance.resize(uSCENE_NODES);
        m_auPredecessor.resize(uSCENE_NODES);
        m_afRank.resize(uSCENE_NODES);
        std::uniform_int_distribution<u32> xNode(0, uSCENE_NODES - 1);
        // Draws again until enough pairs lie more than 100 m apart, which also rules out a node
        // paired with itself. The same pair may come up twice.
        while (m_axQueries.size() < uSCENE_QUERIES)
        {
            const u32 uFrom = xNode(xRandom), uTo = xNode(xRandom);
            // Far apart, so each search covers a good part of the scene.
            if (Distance(uFrom, uTo) > 0.5f * fSCENE_SIDE)
                m_axQueries.push_back({uFrom, uTo});
        }
    }

    // Taken down before main returns: the entity lists the nodes and splines join
    // are statics.
    ~GS2RouteScene()
    {
        for (Kelto_ServerNode_GS2Node* pxNode : m_apxNodes)
        {
            pxNode->PreDestructionShutdown();
            delete pxNode;
        }
        for (Kelto_ServerNode_GS2Spline* pxLink : m_apxLinks)
        {
            pxLink->PreDestructionShutdown();
            delete pxLink;
        }
    }
    bool IsBuilt() const { return m_bBuilt; }
    u32 GetNumQueries() const { return static_cast<u32>(m_axQueries.size()); }
    const RouteQuery& GetQuery(u32 u) const { return m_axQueries[u]; }

    // The route's cost over the scene's splines; -1 without a route.
    f32 SearchOurs(u32 uQuery, bool bWithCost)
    {
        const RouteQuery& rxQuery = m_axQueries[uQuery];
        Kelto_Collection_Vector<Kelto_ServerEntity_Node*> xRoute;
        // Made anew for each call, so setting up the search counts towards our time.
        Vesk_GS2_PathfindFunctor xSearch;
        xSearch.SetTarget(m_apxNodes[rxQuery.uTo]);
        if (!xSearch.Run(m_apxNodes[rxQuery.uFrom], xRoute))
            return -1.0f;
        // Timed calls stop here with the number of nodes in the route, which keeps the link
        // conversion and cost sum out of the measurement. Callers then test only for a negative
        // result.
        if (!bWithCost)
            return static_cast<f32>(xRoute.GetSize());
        Kelto_LinkList<u32> xLinks;
        if (!Vesk_Behaviour_GS2Actor::ConvertNodePathToLinks(xRoute, xLinks))
            return -1.0f;
        f32 fCost = 0.0f;
        // The cost is added up from the splines of the returned route, so the comparison tests the
        // route itself and not a figure kept by the search.
        for (Kelto_LinkList_It<u32> it(&xLinks); !it.Done(); it.Next())
            fCost += Kelto_ServerNode_GS2Spline::FindByGUID(it.GetCurrent())->GetTotalLength();
        return fCost;
    }

    // Success arrives through the exception; a normal return from astar_search means the queue ran
    // empty without reaching the goal, hence -1. The throw is part of the reference's measured
    // time.
    f32 SearchReference(u32 uQuery)
    {
        const RouteQuery& rxQuery = m_axQueries[uQuery];
        try
        {
            // The property maps write straight through to the scene's vectors, which is why the
            // goal's distance can still be read after the exception has unwound the search.
            boost::astar_search(
                m_xReference, rxQuery.uFrom, StraightLineEstimate(&m_axPositions, rxQuery.uTo),
                boost::predecessor_map(boost::make_iterator_property_map(m_auPredecessor.begin(),
                                                                         boost::get(boost::vertex_index, m_xReference)))
                    .distance_map(boost::make_iterator_property_map(m_afDistance.begin(),
                                                                    boost::get(boost::vertex_index, m_xReference)))
                    .rank_map(boost::make_iterator_property_map(m_afRank.begin(),
                                                                boost::get(boost::vertex_index, m_xReference)))
                    .visitor(RouteGoalVisitor(rxQuery.uTo)));
        }
        catch (const RouteFound&)
        {
            return m_afDistance[rxQuery.uTo];
        }
        return -1.0f;
    }

private:
    f32 Distance(u32 a, u32 b) const { return (m_axPositions[a] - m_axPositions[b]).Magnitude(); }

    std::vector<Kelto_Vector_3> m_axPositions;
    std::vector<Kelto_ServerNode_GS2Node*> m_apxNodes;
    std::vector<Kelto_ServerNode_GS2Spline*> m_apxLinks;
    std::vector<RouteQuery> m_axQueries;
    RouteGraph m_xReference;
    std::vector<float> m_afDistance;
    std::vector<RouteVertex> m_auPredecessor;
    std::vector<float> m_afRank;
    bool m_bBuilt = true;
};

GS2RouteScene& GetGS2RouteScene()
{
    static GS2RouteScene* s_pxScene = nullptr;
    if (!s_pxScene)
    {
        s_pxScene = new GS2RouteScene;
        // The scene must go before the classified lists are shut down, because its entities are
        // still in them.
        Kelto_BenchTearDownAtEnd([] {
            delete s_pxScene;
            s_pxScene = nullptr;
            Kelto_ClassifiedList_System::Shutdown();
        });
    }
    return *s_pxScene;
}

template <class F> double GS2RouteSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_GS2RouteSearch_500Nodes_OursToReference(benchmark::State& xState)
{
    GS2RouteScene& rxScene = GetGS2RouteScene();
    if (Kelto_BenchSidesDiffer(!rxScene.IsBuilt()))
    {
        Kelto_BenchCheckFailed(xState, "the scene's nodes and splines did not read back whole");
        return;
    }
    const u32 uQueries = rxScene.GetNumQueries();
    for (u32 u = 0; u < uQueries; ++u)
    {
        const f32 fOurs = rxScene.SearchOurs(u, true);
        const f32 fReference = rxScene.SearchReference(u);
        // The sign tests are needed: if both sides returned -1, the difference would be 0 and pass
        // as agreement. The 1 + keeps the tolerance above zero for short routes; at a cost of 250
        // it allows about 0.025 for float rounding.
        if (Kelto_BenchSidesDiffer(fOurs < 0.0f || fReference < 0.0f ||
                                   std::fabs(fOurs - fReference) > 1.0e-4f * (1.0f + fReference)))
        {
            Kelto_BenchCheckFailed(xState, "route %u (node %u to %u): ours costs %g, the reference's %g", u,
                                   rxScene.GetQuery(u).uFrom, rxScene.GetQuery(u).uTo, fOurs, fReference);
            return;
        }
    }
    // The timed searches must still find every route.
    u32 uOursMissed = 0, uReferenceMissed = 0;
    // The miss counts add up over every run of the two lambdas and are checked once afterwards.
    // They also use each search's result, so the calls cannot be dropped as dead code.
    Kelto_BenchCompareQueries(
        xState, uQueries, uQueries,
        [&] {
            return GS2RouteSeconds([&] {
                for (u32 u = 0; u < uQueries; ++u)
                    uOursMissed += rxScene.SearchOurs(u, false) < 0.0f;
            });
        },
        [&] {
            return GS2RouteSeconds([&] {
                for (u32 u = 0; u < uQueries; ++u)
                    uReferenceMissed += rxScene.SearchReference(u) < 0.0f;
            });
        });
    if (Kelto_BenchSidesDiffer(uOursMissed != 0 || uReferenceMissed != 0))
        Kelto_BenchCheckFailed(xState, "timed searches missed routes: ours %u, the reference %u", uOursMissed,
                               uReferenceMissed);
}
BENCHMARK(BM_GS2RouteSearch_500Nodes_OursToReference)->Unit(benchmark::kMicrosecond);
} // namespace

KELTO_BENCH_MAIN()
