// Actor moves and single-pass box queries against the reference library on the
// same seeded 10,000-triangle floor of ramps.
// Actors ("movement query cost"): ours moves 1,000 boxes walking at fixed velocities
// with gravity, one movement query a frame each; the reference steps its kinematic
// character controller (a ghost object with penetration recovery) with the same boxes
// and velocities. Every box starts 0.05 m above the highest ground under its footprint
// (a box centred near a ridge would otherwise start inside it). The two are different
// algorithms, so the ratio is the cost of moving an actor, not a claim about physics
// speed; it counts only when both end where the other does: every actor's walk
// (horizontal distance from its start) within WALK_TOLERANCE and its rise within
// RISE_TOLERANCE of the reference's, for all but MAX_APART_SHARE of the actors. The
// reference's controller leaves a box resting about 0.05 m inside the 0.3 slope (it only
// recovers from deeper penetration), where ours rests on its uphill edge; sunk in, a few of
// its boxes walking across the slope catch on the floor's triangle edges and stop short.
// So ours is also checked against the ground truth: every box within REST_TOLERANCE of
// where a box rests on this ground (one walking fast downhill is a little off it between
// frames), and its walk between WALK_SHARE_MIN of the commanded distance and that
// distance plus WALK_OVER (a slow box slides a little down the slope as it lands); the
// reference's offset from the resting height is printed.
// Queries: 10,000 single-pass box movement queries against its convex sweep of a box
// shape over the triangle mesh; before timing, the fractions of the move must agree
// within 0.01. A row whose check fails makes the program end with a non-zero status.
// The counters "ratio_to_reference" are reference time / our time: 1.0 is as fast as
// the reference.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto/independent/physics/kelto_physics_bullet_bench_support.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{
const u32 GRID_X = 100;
const u32 GRID_Z = 50; // two triangles a cell: 10,000 triangles
const u32 NUM_ACTORS = 1000;
const u32 NUM_QUERIES = 10000;
const u32 FRAMES = 30;
const float STEP = 1.0f / 90.0f;
const float HALF_X = 0.3f, HALF_Y = 0.9f, HALF_Z = 0.3f;
// How far one actor's end may be from the reference's, metres.
const double WALK_TOLERANCE = 0.05;
const double RISE_TOLERANCE = 0.08;
const double REST_TOLERANCE = 0.02;
const double MAX_APART_SHARE = 0.01;
const double WALK_SHARE_MIN = 0.95;
const double WALK_OVER = 0.03;

// Ramps of slope 0.3 up and down along x. Our world's up is -y; the reference's is +y.
float Height(float x) { return 0.3f * std::fabs(std::fmod(x, 20.0f) - 10.0f); }
// The highest ground under a box of half width HALF_X centred at x: an end of the
// footprint, or a ridge (at every multiple of 20) inside it.
float FootprintHeight(float x)
{
    const float fRidge = 20.0f * std::floor((x + HALF_X) / 20.0f);
    const float fEnds = std::max(Height(x - HALF_X), Height(x + HALF_X));
    return fRidge >= x - HALF_X ? std::max(fEnds, Height(fRidge)) : fEnds;
}

struct Query
{
    Kelto_AVector3 xStart; // ours
    Kelto_AVector3 xMove;
};

struct Scene
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    Kelto_BenchReferenceMesh xReferenceMesh;
    std::vector<Kelto_AVector3> axActorStarts; // ours
    std::vector<Kelto_AVector3> axVelocities;  // metres per second
    std::vector<Query> axQueries;

    Scene()
    {
        Kelto_BenchRandom xRandom(0x2468ACE1u);
        for (u32 z = 0; z <= GRID_Z; ++z)
            for (u32 x = 0; x <= GRID_X; ++x)
                axVertices.push_back(Kelto_Vector_3(static_cast<float>(x), -Height(static_cast<float>(x)),
                                                    static_cast<float>(z)));
        const u32 uRow = GRID_X + 1;
        for (u32 z = 0; z < GRID_Z; ++z)
            for (u32 x = 0; x < GRID_X; ++x)
            {
                const u32 p00 = z * uRow + x, p10 = p00 + 1, p01 = p00 + uRow, p11 = p01 + 1;
                axPolys.push_back(Kelto_TestTriangle(p00, p10, p01));
                axPolys.push_back(Kelto_TestTriangle(p10, p11, p01));
            }
        if (!Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices, true)))
        {
            std::fprintf(stderr, "the environment did not load\n");
            std::abort();
        }
        xReferenceMesh.Build(axPolys, axVertices, true);
        for (u32 i = 0; i < NUM_ACTORS; ++i)
        {
            const float x = xRandom.Range(10.0f, 90.0f), z = xRandom.Range(5.0f, 45.0f);
            axActorStarts.push_back(Kelto_AVector3(x, -(FootprintHeight(x) + HALF_Y + 0.05f), z));
            axVelocities.push_back(Kelto_AVector3(xRandom.Range(-2.0f, 2.0f), 0.0f, xRandom.Range(-2.0f, 2.0f)));
        }
        for (u32 i = 0; i < NUM_QUERIES; ++i)
        {
            const float x = xRandom.Range(10.0f, 90.0f), z = xRandom.Range(5.0f, 45.0f);
            axQueries.push_back({Kelto_AVector3(x, -(Height(x) + xRandom.Range(1.0f, 3.0f)), z),
                                 Kelto_AVector3(xRandom.Range(-3.0f, 3.0f), 5.0f, xRandom.Range(-3.0f, 3.0f))});
        }
    }
};

Scene& GetScene()
{
    static Scene s_xScene;
    return s_xScene;
}

btVector3 ToReference(const Kelto_AVector3& v) { return btVector3(v.x, -v.y, v.z); }

// ---------------------------------------------------------------------------
// Queries

float OurQuery(const Query& xQuery)
{
    const Kelto_Physics_MovementQuery xAsk(xQuery.xStart, xQuery.xMove, Kelto_OBB(0.3f), 0,
                                           KeltoPolygonFlag_NoCollisions, true, false, false, false, true, false,
                                           0xFFFFFFFFu, 0xFFFFFFFFu);
    const Kelto_Physics_MovementQueryResult xResult(xAsk);
    const float fLength = xQuery.xMove.Magnitude();
    // A hit stops 0.005 short of the contact.
    const float fMoved = xResult.m_xMovement.Magnitude();
    return fMoved < fLength - 0.0001f ? (fMoved + 0.005f) / fLength : 1.0f;
}

struct QueryWorld
{
    btDefaultCollisionConfiguration xConfiguration;
    btCollisionDispatcher xDispatcher{&xConfiguration};
    btDbvtBroadphase xBroadphase;
    btCollisionWorld xWorld{&xDispatcher, &xBroadphase, &xConfiguration};
    btCollisionObject xGround;
    btBoxShape xBox{btVector3(0.3f, 0.3f, 0.3f)};
    QueryWorld()
    {
        xGround.setCollisionShape(GetScene().xReferenceMesh.pxShape.get());
        xWorld.addCollisionObject(&xGround);
        xWorld.updateAabbs();
    }
};

QueryWorld& GetQueryWorld()
{
    static QueryWorld s_xWorld;
    return s_xWorld;
}

float ReferenceQuery(const Query& xQuery)
{
    QueryWorld& w = GetQueryWorld();
    btTransform xFrom, xTo;
    xFrom.setIdentity();
    xTo.setIdentity();
    xFrom.setOrigin(ToReference(xQuery.xStart));
    xTo.setOrigin(ToReference(xQuery.xStart + xQuery.xMove));
    btCollisionWorld::ClosestConvexResultCallback xCallback(xFrom.getOrigin(), xTo.getOrigin());
    w.xWorld.convexSweepTest(&w.xBox, xFrom, xTo, xCallback);
    return xCallback.hasHit() ? xCallback.m_closestHitFraction : 1.0f;
}

// ---------------------------------------------------------------------------
// Actors

struct OurActors
{
    Kelto_CollisionObject_Box xShape{-HALF_X, HALF_X, -HALF_Y, HALF_Y, -HALF_Z, HALF_Z};
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
    OurActors()
    {
        Kelto_Physics_System::SetStepsThisFrame(1.0f);
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Physics_System::SetFirstSubStep(true);
        const Scene& xScene = GetScene();
        for (u32 i = 0; i < NUM_ACTORS; ++i)
        {
            Kelto_Physics_RigidBodyInstance* p =
                Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
            p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
            p->SetDefinition();
            p->TeleportPosition(xScene.axActorStarts[i]);
            p->SetFlag(KELTO_RB_ACTOR, true);
            apxBodies.push_back(p);
        }
    }
    void Frame()
    {
        const Scene& xScene = GetScene();
        for (u32 i = 0; i < NUM_ACTORS; ++i)
        {
            Kelto_Physics_RigidBodyInstance* p = apxBodies[i];
            p->m_xActorVelocity += p->GetGravityDirection() * (10.0f * STEP);
            p->m_xStepAcceleration = xScene.axVelocities[i] * STEP;
            p->MoveActor();
        }
    }
};

struct ReferenceActors
{
    btDefaultCollisionConfiguration xConfiguration;
    btCollisionDispatcher xDispatcher{&xConfiguration};
    btDbvtBroadphase xBroadphase;
    btSequentialImpulseConstraintSolver xSolver;
    btDiscreteDynamicsWorld xWorld{&xDispatcher, &xBroadphase, &xSolver, &xConfiguration};
    btGhostPairCallback xGhostPairs;
    btCollisionObject xGround;
    btBoxShape xBox{btVector3(HALF_X, HALF_Y, HALF_Z)};
    std::vector<std::unique_ptr<btPairCachingGhostObject>> apxGhosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> apxControllers;
    ReferenceActors()
    {
        xBroadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&xGhostPairs);
        xWorld.setGravity(btVector3(0.0f, -10.0f, 0.0f));
        xGround.setCollisionShape(GetScene().xReferenceMesh.pxShape.get());
        xWorld.addCollisionObject(&xGround, btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        const Scene& xScene = GetScene();
        for (u32 i = 0; i < NUM_ACTORS; ++i)
        {
            auto pxGhost = std::make_unique<btPairCachingGhostObject>();
            btTransform t;
            t.setIdentity();
            t.setOrigin(ToReference(xScene.axActorStarts[i]));
            pxGhost->setWorldTransform(t);
            pxGhost->setCollisionShape(&xBox);
            pxGhost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
            auto pxController =
                std::make_unique<btKinematicCharacterController>(pxGhost.get(), &xBox, 0.35f, btVector3(0.0f, 1.0f, 0.0f));
            pxController->setGravity(btVector3(0.0f, -10.0f, 0.0f));
            // Setting the up axis turned the ghost from the controller's default one; the box stands upright.
            pxGhost->setWorldTransform(t);
            xWorld.addCollisionObject(pxGhost.get(), btBroadphaseProxy::CharacterFilter,
                                      btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
            xWorld.addAction(pxController.get());
            apxGhosts.push_back(std::move(pxGhost));
            apxControllers.push_back(std::move(pxController));
        }
    }
    ~ReferenceActors()
    {
        for (auto& p : apxControllers)
            xWorld.removeAction(p.get());
        for (auto& p : apxGhosts)
            xWorld.removeCollisionObject(p.get());
        xWorld.removeCollisionObject(&xGround);
    }
    void Frame()
    {
        const Scene& xScene = GetScene();
        for (u32 i = 0; i < NUM_ACTORS; ++i)
            apxControllers[i]->setWalkDirection(ToReference(xScene.axVelocities[i] * STEP));
        xWorld.stepSimulation(STEP, 0);
    }
};

bool CheckQueries()
{
    static int s_iChecked = -1;
    if (s_iChecked >= 0)
        return s_iChecked == 1;
    u32 uAgree = 0, uHits = 0;
    float fWorst = 0.0f;
    for (const Query& q : GetScene().axQueries)
    {
        const float a = OurQuery(q), b = ReferenceQuery(q);
        const float d = std::fabs(a - b);
        fWorst = d > fWorst ? d : fWorst;
        uAgree += d <= 0.01f;
        uHits += b < 1.0f;
    }
    std::printf("queries: %u of %u fractions within 0.01 (%u hits), largest difference %.4f\n", uAgree, NUM_QUERIES,
                uHits, static_cast<double>(fWorst));
    s_iChecked = uAgree == NUM_QUERIES ? 1 : 0;
    return s_iChecked == 1;
}

double AllOurQueries()
{
    return Kelto_BenchSumSeconds(GetScene().axQueries, [](const Query& q) { return OurQuery(q); });
}

double AllReferenceQueries()
{
    return Kelto_BenchSumSeconds(GetScene().axQueries, [](const Query& q) { return ReferenceQuery(q); });
}

void BM_Queries_RatioToReference(benchmark::State& xState)
{
    if (Kelto_BenchSidesDiffer(!CheckQueries()))
    {
        Kelto_BenchCheckFailed(xState, "query fractions disagree beyond 0.01");
        return;
    }
    double dOurs = 0.0, dReference = 0.0;
    for (auto _ : xState)
    {
        dOurs += AllOurQueries();
        dReference += AllReferenceQueries();
    }
    xState.counters["ratio_to_reference"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
    std::printf("queries: ratio to reference %.3f\n", dOurs > 0.0 ? dReference / dOurs : 0.0);
}

void BM_Actors_MovementQueryCost(benchmark::State& xState)
{
    double dOurs = 0.0, dReference = 0.0;
    for (auto _ : xState)
    {
        OurActors xOurs;
        ReferenceActors xReference;
        dOurs += Kelto_BenchSeconds([&] {
            for (u32 f = 0; f < FRAMES; ++f)
                xOurs.Frame();
        });
        dReference += Kelto_BenchSeconds([&] {
            for (u32 f = 0; f < FRAMES; ++f)
                xReference.Frame();
        });
        // Both must have walked alike: each actor's distance from its start, and how far up or down.
        double dOurWalk = 0.0, dReferenceWalk = 0.0, dOurRise = 0.0, dReferenceRise = 0.0;
        double dWorstWalk = 0.0, dWorstRise = 0.0, dWorstRest = 0.0, dReferenceRest = 0.0;
        u32 uWorst = 0, uApart = 0, uWalkOff = 0;
        for (u32 i = 0; i < NUM_ACTORS; ++i)
        {
            const Kelto_AVector3 xStart = GetScene().axActorStarts[i];
            const Kelto_AVector3 d = xOurs.apxBodies[i]->m_xPosition - xStart;
            const btVector3 e = xReference.apxGhosts[i]->getWorldTransform().getOrigin() - ToReference(xStart);
            const double dWalk = std::sqrt(d.x * d.x + d.z * d.z), dReferenceWalkOne = std::sqrt(e.x() * e.x() + e.z() * e.z());
            const double dRise = -d.y, dReferenceRiseOne = e.y();
            // Resting on the ground: the bottom at the highest ground under the footprint.
            const double dRestRise = FootprintHeight(xStart.x + d.x) - (-xStart.y - HALF_Y);
            const double dReferenceRestRise = FootprintHeight(xStart.x + e.x()) - (-xStart.y - HALF_Y);
            dWorstRest = std::max(dWorstRest, std::fabs(dRise - dRestRise));
            const Kelto_AVector3 v = GetScene().axVelocities[i];
            const double dCommanded = std::sqrt(v.x * v.x + v.z * v.z) * FRAMES * STEP;
            uWalkOff += dWalk < WALK_SHARE_MIN * dCommanded || dWalk > dCommanded + WALK_OVER;
            dReferenceRest += dReferenceRiseOne - dReferenceRestRise;
            dOurWalk += dWalk;
            dReferenceWalk += dReferenceWalkOne;
            dOurRise += dRise;
            dReferenceRise += dReferenceRiseOne;
            const double dWalkOff = std::fabs(dWalk - dReferenceWalkOne), dRiseOff = std::fabs(dRise - dReferenceRiseOne);
            uApart += dWalkOff > WALK_TOLERANCE || dRiseOff > RISE_TOLERANCE;
            if (dWalkOff > dWorstWalk || dRiseOff > dWorstRise)
                uWorst = i;
            dWorstWalk = std::max(dWorstWalk, dWalkOff);
            dWorstRise = std::max(dWorstRise, dRiseOff);
        }
        std::printf("actors: mean walk %.3f m against %.3f m, mean rise %.3f m against %.3f m; largest difference "
                    "walk %.3f m, rise %.3f m (actor %u)\n",
                    dOurWalk / NUM_ACTORS, dReferenceWalk / NUM_ACTORS, dOurRise / NUM_ACTORS,
                    dReferenceRise / NUM_ACTORS, dWorstWalk, dWorstRise, uWorst);
        std::printf("actors: %u of %u end apart from the reference's; ours rest on the ground within %.3f m (the "
                    "reference's %.3f m from it on average), %u walk other than commanded\n",
                    uApart, NUM_ACTORS, dWorstRest, dReferenceRest / NUM_ACTORS, uWalkOff);
        for (Kelto_Physics_RigidBodyInstance* p : xOurs.apxBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
        if (Kelto_BenchSidesDiffer(uApart > MAX_APART_SHARE * NUM_ACTORS || dWorstRest > REST_TOLERANCE ||
                                   uWalkOff > 0))
        {
            Kelto_BenchCheckFailed(xState, "actors end apart: %u beyond walk %.2f m or rise %.2f m of the reference "
                                           "(at most %.0f), ours %.3f m off the ground (tolerance %.2f), %u walk "
                                           "other than commanded",
                                   uApart, WALK_TOLERANCE, RISE_TOLERANCE, MAX_APART_SHARE * NUM_ACTORS, dWorstRest,
                                   REST_TOLERANCE, uWalkOff);
            return;
        }
    }
    xState.counters["movement_query_cost_ratio"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
    std::printf("actors: movement query cost, reference controller time / our move time %.3f (%u actors, %u "
                "frames)\n",
                dOurs > 0.0 ? dReference / dOurs : 0.0, NUM_ACTORS, FRAMES);
}
} // namespace

BENCHMARK(BM_Queries_RatioToReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Actors_MovementQueryCost)->Unit(benchmark::kMillisecond)->Iterations(3);

KELTO_BENCH_MAIN()
