// The standard link traverser's step for 200 movers, each walking a route of 64 waypoint
// points over a waypoint chain of its own (the routes wind in z as they run along x), the
// owners standing part way along with a root motion below walking speed.
// Row 1 times the whole per-frame step of every mover: the path position, the stuck test,
// the follow point ahead and the usability of the stretch to it (waypoint and connection
// look-ups), the direction and the brain's three steering requests. It reports the time per
// mover step; nothing is compared.
// Row 2 times the step's projection, the nearest position on the route searched forward from
// its first point, against the reference library's comparable_distance from each mover to
// the same polyline. Before timing, both sides must give every mover the same squared
// distance (1e-4 relative). "ours_to_reference" is our time over the reference's (target at
// most 1.5).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point.hpp>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
namespace bg = boost::geometry;
typedef bg::model::point<float, 3, bg::cs::cartesian> RefPoint;
typedef bg::model::linestring<RefPoint> RefLine;

// Waypoint IDs are narrowed to u16 below. 200 routes of 64 points give 12,800 IDs, the last being
// 12,799; at 64 points a route, more than 1,024 movers would wrap them onto other routes.
const u32 uMOVERS = 200;
// Must stay above 12, because the starting points below are taken modulo uROUTE_POINTS - 12.
const u32 uROUTE_POINTS = 64;
const f32 fFRAME = 1.0f / 60.0f;

class TraverserBenchOwner : public Vesk_TestNullBrainOwner
{
public:
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xPosition; }
    // Slower than walking: never stuck, so every step does all its work.
    bool GetRootMotion(Kelto_Vector_3& rxMotion) override
    {
        rxMotion = Kelto_Vector_3(0.0f, 0.0f, 0.5f);
        return true;
    }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override
    {
        // The third column is world +x, the direction in which the routes run.
        rxOrientation.SetColumns(Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                                 Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    }
    // Written once while the scene is built and not by the benchmarks, so every iteration projects
    // from the same place.
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Points are 1.5 apart in x and the wave reaches 1.2 either side of the route's own z, so
// neighbouring routes, 10 apart, never cross. The route number also shifts the phase, which gives
// each route a different shape. Route 3, point 2 lies at x = 3 and z = 30 + 1.2 * sin(4), about
// 29.09.
Kelto_Vector_3 RoutePoint(u32 uRoute, u32 uPoint)
{
    return Kelto_Vector_3(1.5f * static_cast<f32>(uPoint), 0.0f,
                          10.0f * static_cast<f32>(uRoute) + 1.2f * std::sin(0.5f * static_cast<f32>(uPoint) + uRoute));
}

// The four vectors run in parallel: index u is the same mover in each. The brains are owned here
// through raw pointers and deleted in the teardown, while the movements are handed back to the
// brain that created them.
struct TraverserScene
{
    std::vector<TraverserBenchOwner> axOwners;
    std::vector<Vesk_Brain*> apxBrains;
    std::vector<Vesk_Behaviour_Movement_Traversal<>*> apxMovements;
    std::vector<RefLine> axLines;
    bool bReady = false;
};
TraverserScene s_xScene;

void TearDownTraverserScene()
{
    // Each movement is stopped and destroyed through its brain before that brain is deleted, and
    // all brains are gone before the static shutdowns. bReady stays true, so the scene must not be
    // asked for again after this.
    for (u32 u = 0; u < s_xScene.apxMovements.size(); ++u)
    {
        Vesk_Behaviour* pxMovement = s_xScene.apxMovements[u];
        pxMovement->Stop();
        s_xScene.apxBrains[u]->DestroyBehaviour(pxMovement);
        delete s_xScene.apxBrains[u];
    }
    s_xScene.apxMovements.clear();
    s_xScene.apxBrains.clear();
    Vesk_Brain::ShutdownStatic();
    Kelto_AI_Navigation_System::Shutdown();
}

// Builds the scene on the first call and returns the same one afterwards, so both benchmarks, and
// repeated runs of either, share its movers and their state.
TraverserScene& GetTraverserScene()
{
    if (s_xScene.bReady)
        return s_xScene;
    s_xScene.bReady = true;
    Kelto_AI_Navigation_System::Initialise();
    Vesk_Brain::InitialiseStatic();
    Kelto_BenchTearDownAtEnd(&TearDownTraverserScene);

    // One chain of waypoints per route, connected both ways.
    Kelto_Chunk_NavigationStorage xGraph;
    const u32 uWaypoints = uMOVERS * uROUTE_POINTS;
    xGraph.m_axWaypoints.resize(uWaypoints);
    // A chain of 64 points has 63 links, each stored once per direction: 200 * 63 * 2 = 25,200.
    // The full size is set before the loop because waypoints keep pointers into this array, which
    // a later resize could leave dangling.
    xGraph.m_axConnections.resize(uMOVERS * (uROUTE_POINTS - 1) * 2);
    xGraph.m_aucWeights.assign(uWaypoints, 0);
    u32 uNext = 0;
    for (u32 uRoute = 0; uRoute < uMOVERS; ++uRoute)
        for (u32 uPoint = 0; uPoint < uROUTE_POINTS; ++uPoint)
        {
            const u32 uID = uRoute * uROUTE_POINTS + uPoint;
            Kelto_AI_NavVertex& rxWaypoint = xGraph.m_axWaypoints[uID];
            rxWaypoint.m_xPosition = RoutePoint(uRoute, uPoint);
            rxWaypoint.SetRadius(1.0f);
            rxWaypoint.m_usGroupID = static_cast<u16>(uRoute);
            rxWaypoint.m_ucNormalIndex = 252;
            // Marks the next free slot. The links written just below follow on from it without
            // gaps, so the pointer and the count together describe this waypoint's links.
            rxWaypoint.m_pxFirstConnection = &xGraph.m_axConnections[uNext];
            for (s32 iStep : {-1, 1})
            {
                // Signed, so that the step back from point 0 gives -1 and is skipped instead of
                // wrapping. End points get one link, inner points two.
                const s32 iTarget = static_cast<s32>(uPoint) + iStep;
                if (iTarget < 0 || iTarget >= static_cast<s32>(uROUTE_POINTS))
                    continue;
                Kelto_AI_NavConnection& rxLink = xGraph.m_axConnections[uNext++];
                rxLink.m_usTarget = static_cast<u16>(uRoute * uROUTE_POINTS + iTarget);
                rxLink.SetLength(1.5f);
                ++rxWaypoint.m_ucNumConnections;
            }
        }
    xGraph.m_bLoaded = true;
    Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph));

    // Sized in full before any address is taken: each brain is given a pointer to its owner, and
    // growing the vector later would move the owners.
    s_xScene.axOwners.resize(uMOVERS);
    for (u32 uRoute = 0; uRoute < uMOVERS; ++uRoute)
    {
        TraverserBenchOwner& rxOwner = s_xScene.axOwners[uRoute];
        // Spreads the movers over points 2 to 53, so at least nine route points remain beyond the
        // segment each one stands by. Route 10 gives 2 + 70 % 52 = 20.
        const u32 uAt = 2 + (uRoute * 7) % (uROUTE_POINTS - 12);
        // 37% of the way along the segment, then pushed off the line. The routes lie at y = 0, so
        // the 0.3 in y keeps every squared distance at 0.09 or more, and a projection that
        // returned the owner's own position would be noticed.
        rxOwner.m_xPosition = RoutePoint(uRoute, uAt) * 0.63f + RoutePoint(uRoute, uAt + 1) * 0.37f +
                              Kelto_Vector_3(0.0f, 0.3f, 0.4f);
        Vesk_Brain* pxBrain = new Vesk_Brain(&rxOwner);
        Vesk_Behaviour* pxBehaviour = pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = static_cast<Vesk_Behaviour_Movement_Traversal<>*>(pxBehaviour);
        pxMovement->Start();
        RefLine xLine;
        for (u32 uPoint = 0; uPoint < uROUTE_POINTS; ++uPoint)
        {
            const Kelto_Vector_3 xPosition = RoutePoint(uRoute, uPoint);
            // The ID follows the same formula as the graph above, so the look-ups during a step
            // find the waypoint at this very position.
            pxMovement->GetRefinedRoute().AddTail(Kelto_Navigation::PathPoint(
                static_cast<u16>(uRoute * uROUTE_POINTS + uPoint), Kelto_Navigation::PATHPOINT_NO_LINK,
                Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT, xPosition));
            // The reference gets the same points in the same order, so both sides project onto one
            // polyline.
            xLine.push_back(RefPoint(xPosition.x, xPosition.y, xPosition.z));
        }
        // The head exists only once the points have been added, so this and the start of the
        // traversal come after the loop.
        pxMovement->SetCurrentPathPoint(pxMovement->GetRefinedRoute().GetHead());
        pxMovement->StartTraversingRoute();
        s_xScene.apxBrains.push_back(pxBrain);
        s_xScene.apxMovements.push_back(pxMovement);
        s_xScene.axLines.push_back(xLine);
    }
    return s_xScene;
}

template <class F> double TraverserBenchSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

// Starts from the head of the route on each call and works on local variables, so the movement's
// current path point is not replaced. bAtEnd is required by the call but not used.
f32 OursSquaredDistance(TraverserScene& rxScene, u32 u)
{
    Kelto_Navigation::PathPointNode* pxPoint = rxScene.apxMovements[u]->GetRefinedRoute().GetHead();
    Kelto_Vector_3 xNearest;
    bool bAtEnd = false;
    Kelto_Navigation::UpdateNearestPositionOnPath(pxPoint, rxScene.axOwners[u].m_xPosition, 0.0f, xNearest, bAtEnd);
    return (rxScene.axOwners[u].m_xPosition - xNearest).MagnitudeSquared();
}

// For cartesian points comparable_distance leaves out the square root, so the result is a squared
// distance like ours. Building the query point is part of the timed work.
f32 ReferenceSquaredDistance(TraverserScene& rxScene, u32 u)
{
    const Kelto_Vector_3& xOwner = rxScene.axOwners[u].m_xPosition;
    return static_cast<f32>(bg::comparable_distance(RefPoint(xOwner.x, xOwner.y, xOwner.z), rxScene.axLines[u]));
}

// The added 1 keeps the tolerance from shrinking to nothing near zero: a reference of 0.25 allows
// 1.25e-4, a reference of 0 allows 1e-4. A NaN on either side fails the comparison and so counts
// as a difference.
bool SameSquaredDistance(f32 a, f32 b)
{
    return std::fabs(a - b) <= 1.0e-4f * (1.0f + std::fabs(b));
}

void BM_StandardTraverser_StepOf200Movers(benchmark::State& xState)
{
    TraverserScene& rxScene = GetTraverserScene();
    // Checked before timing, since the loop calls the standard traverser directly and would run
    // even if the movement had picked another.
    for (u32 u = 0; u < uMOVERS; ++u)
        if (rxScene.apxMovements[u]->GetCurrentLinkTraverser() != &rxScene.apxMovements[u]->GetStandardLinkTraverser())
        {
            Kelto_BenchCheckFailed(xState, "mover %u does not walk with the standard traverser", u);
            return;
        }
    double dSeconds = 0.0;
    // The clock is read around all 200 updates, not around each, so its cost is spread over the
    // movers.
    for (auto _ : xState)
        dSeconds += TraverserBenchSeconds([&] {
            for (u32 u = 0; u < uMOVERS; ++u)
                rxScene.apxMovements[u]->GetStandardLinkTraverser().Update(fFRAME);
        });
    // Tested after the loop to keep it out of the timing.
    for (u32 u = 0; u < uMOVERS; ++u)
        if (rxScene.apxMovements[u]->GetStandardLinkTraverser().IsStuck())
        {
            Kelto_BenchCheckFailed(xState, "mover %u became stuck: its steps did less than the others", u);
            return;
        }
    // For example, 0.002 s over 100 iterations is 20,000 mover steps, or 100 ns each.
    xState.counters["ns_per_mover_step"] = dSeconds * 1e9 / (static_cast<double>(xState.iterations()) * uMOVERS);
}
BENCHMARK(BM_StandardTraverser_StepOf200Movers)->Unit(benchmark::kMicrosecond);

void BM_StandardTraverser_ProjectionOursToReference(benchmark::State& xState)
{
    TraverserScene& rxScene = GetTraverserScene();
    for (u32 u = 0; u < uMOVERS; ++u)
    {
        const f32 fOurs = OursSquaredDistance(rxScene, u);
        const f32 fReference = ReferenceSquaredDistance(rxScene, u);
        if (Kelto_BenchSidesDiffer(!SameSquaredDistance(fOurs, fReference)))
        {
            Kelto_BenchCheckFailed(xState, "mover %u: ours squared distance %g, the reference's %g", u, fOurs, fReference);
            return;
        }
    }
    // The sums use every timed result, so the projections cannot be optimised away, and they are
    // checked at the end. Both add up over all passes, so they match only if the two sides run
    // equally often.
    double dOurs = 0.0, dReference = 0.0;
    Kelto_BenchCompareQueries(
        xState, uMOVERS, uMOVERS,
        [&] {
            return TraverserBenchSeconds([&] {
                for (u32 u = 0; u < uMOVERS; ++u)
                    dOurs += OursSquaredDistance(rxScene, u);
            });
        },
        [&] {
            return TraverserBenchSeconds([&] {
                for (u32 u = 0; u < uMOVERS; ++u)
                    dReference += ReferenceSquaredDistance(rxScene, u);
            });
        });
    if (Kelto_BenchSidesDiffer(std::fabs(dOurs - dReference) > 1.0e-4 * (1.0 + std::fabs(dReference))))
        Kelto_BenchCheckFailed(xState, "the timed projections summed to %g and %g", dOurs, dReference);
}
BENCHMARK(BM_StandardTraverser_ProjectionOursToReference)->Unit(benchmark::kMicrosecond);
} // namespace

KELTO_BENCH_MAIN()
