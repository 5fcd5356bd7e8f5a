// The actors' per-frame movement over a 30-degree ramp against the reference library's ray
// test of the same triangles. Ours: 64 actors' physics-object handlers each take an
// orientation and a horizontal velocity for the frame (CalculateMovementUsingOrientationAndVelocity),
// which casts the slope ray below the actor, turns the velocity onto the walkable ground and
// hands it to the body. The reference: btCollisionWorld::rayTest of the same 64 down rays on the
// same triangles, and the same turn of the velocity by the shortest arc from up to the hit
// normal (its own quaternion). Before timing and after every timed frame, both sides' hit
// normals and turned velocities must agree within 1e-4; a row whose check fails makes the
// program end with a non-zero status. "ours_to_reference" is our time over the reference's:
// the target is at most 1.5.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bullet_bench_support.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{
const u32 NUM_ACTORS = 64;
const u32 FIRST_GUID = 41000;
// The grid has 24 x 24 cells, so 25 x 25 = 625 vertices and two triangles per cell, 1152 in all.
const u32 CELLS = 24;
const float RAMP_HALF_WIDTH = 20.0f;
const float RAMP_LENGTH = 40.0f;
const float PI_F = 3.14159265f;
const float FRAME = 1.0f / 30.0f;
const double TOLERANCE = 1e-4;

// Up is -y here and +y in the reference's world: the ramp rises towards +z at 30 degrees.
float RampHeight(float z) { return z * std::tan(30.0f * PI_F / 180.0f); }

// A linear congruential generator whose u32 state wraps on overflow, so one seed gives the same
// sequence on every run.
struct Random
{
    u32 uState;
    float Range(float fMin, float fMax)
    {
        uState = uState * 1664525u + 1013904223u;
        // Shifting out the low 8 bits leaves 24, which a float holds exactly, so the fraction runs
        // from 0 to just under 1. A shifted value of 1 << 23 gives 0.5, the middle of the range.
        return fMin + (fMax - fMin) * static_cast<float>(uState >> 8) / static_cast<float>(1u << 24);
    }
};

// One actor's reference result, already converted to our axes (up is -y), so that Disagreement()
// can subtract it component by component.
struct Answer
{
    Kelto_Vector_3 xNormal;
    Kelto_Vector_3 xVelocity;
};

struct Scene
{
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    std::vector<Kelto_Vector_3> axVertices;
    Kelto_BenchReferenceMesh xMesh;
    // The collision world holds plain pointers to the dispatcher, broadphase and configuration.
    // Members are destroyed in reverse order of declaration, so these three, declared before
    // pxWorld, outlive it.
    std::unique_ptr<btDefaultCollisionConfiguration> pxConfiguration;
    std::unique_ptr<btCollisionDispatcher> pxDispatcher;
    std::unique_ptr<btDbvtBroadphase> pxBroadphase;
    std::unique_ptr<btCollisionWorld> pxWorld;
    std::unique_ptr<btCollisionObject> pxGround;
    // One box shared by address among all the handlers. It reaches from y = -1.8 to y = 0, so with
    // up at -y the feet are at the origin and the head is 1.8 above.
    Kelto_CollisionObject_Box xBox{-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f};
    std::vector<Talmor_ClientEntity_Actor*> apxActors;
    std::vector<std::unique_ptr<Talmor_Actor_PhysicsObjectHandler>> apxHandlers;
    std::vector<Kelto_Vector_3> axFeet;
    std::vector<Kelto_Vector_3> axVelocities;
    std::vector<Answer> axReference;
    // Set only at the end of the constructor; either early return leaves it false, and the
    // benchmark row must test it before it uses the scene.
    bool bReady = false;
    // True only if this scene initialised the lists itself, so the destructor does not shut down
    // lists that somebody else started.
    bool bOwnLists = false;

    Scene()
    {
        Kelto_Platform_RecordMainThread();
        bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Entity_System::Initialise();
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::SetTimeScale(1.0f);
        // Vertices are stored row by row along z with CELLS + 1 in each row; the index arithmetic
        // of the triangle loop depends on this layout.
        for (u32 iz = 0; iz <= CELLS; ++iz)
            for (u32 ix = 0; ix <= CELLS; ++ix)
            {
                const float x = -RAMP_HALF_WIDTH + 2.0f * RAMP_HALF_WIDTH * static_cast<float>(ix) / CELLS;
                const float z = RAMP_LENGTH * static_cast<float>(iz) / CELLS;
                axVertices.push_back(Kelto_Vector_3(x, -RampHeight(z), z));
            }
        for (u32 iz = 0; iz < CELLS; ++iz)
            for (u32 ix = 0; ix < CELLS; ++ix)
            {
                // For the first cell a = 0, b = 1, c = 25 and d = 26, giving triangles (0, 1, 26)
                // and (0, 26, 25). They share the diagonal a-d and wind the same way, so both
                // halves of a cell face the same side.
                const u32 a = iz * (CELLS + 1) + ix, b = a + 1, c = a + CELLS + 1, d = c + 1;
                axPolys.push_back(Kelto_TestTriangle(a, b, d));
                axPolys.push_back(Kelto_TestTriangle(a, d, c));
            }
        if (!Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)))
        {
            std::printf("the ramp could not be loaded\n");
            return;
        }
        xMesh.Build(axPolys, axVertices, true);
        pxConfiguration = std::make_unique<btDefaultCollisionConfiguration>();
        pxDispatcher = std::make_unique<btCollisionDispatcher>(pxConfiguration.get());
        pxBroadphase = std::make_unique<btDbvtBroadphase>();
        pxWorld = std::make_unique<btCollisionWorld>(pxDispatcher.get(), pxBroadphase.get(), pxConfiguration.get());
        pxGround = std::make_unique<btCollisionObject>();
        // The object borrows the shape from xMesh and keeps its default identity transform, so
        // mesh coordinates are also the reference's world coordinates.
        pxGround->setCollisionShape(xMesh.pxShape.get());
        pxWorld->addCollisionObject(pxGround.get());
        pxWorld->updateAabbs();

        // The seed is fixed and each actor draws x, z and heading in that order; adding or
        // reordering draws changes the whole scene.
        Random xRandom{0x7153A11Du};
        for (u32 u = 0; u < NUM_ACTORS; ++u)
        {
            // The margin of 1 on every side keeps the feet off the ramp's border, so the ray below
            // each actor has a triangle to meet.
            const float x = xRandom.Range(-RAMP_HALF_WIDTH + 1.0f, RAMP_HALF_WIDTH - 1.0f);
            const float z = xRandom.Range(1.0f, RAMP_LENGTH - 1.0f);
            axFeet.push_back(Kelto_Vector_3(x, -RampHeight(z), z));
            const float fHeading = xRandom.Range(-PI_F, PI_F);
            // Every velocity is horizontal with length 3; heading 0 gives (0, 0, 3), straight up
            // the ramp.
            axVelocities.push_back(Kelto_Vector_3(3.0f * std::sin(fHeading), 0.0f, 3.0f * std::cos(fHeading)));
            // The guid is set before the actor is constructed, and the handler below is given the
            // same number rather than a pointer to the actor, so the two must stay in step.
            Kelto_Entity_System::SetPendingCreationGuid(FIRST_GUID + u);
            Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
            pxActor->SetTransform(axFeet.back(), Kelto_Maths::IdentityMatrix3x3);
            apxActors.push_back(pxActor);
            apxHandlers.push_back(std::make_unique<Talmor_Actor_PhysicsObjectHandler>(
                FIRST_GUID + u, Talmor_Actor_PhysicsObjectHandler::MODE_PLAYER, &xBox,
                Talmor_Actor_PhysicsObjectHandler::COLLISION_PROXY_CAPSULE, 0));
            if (!apxHandlers.back()->GetPhysicsObject())
            {
                std::printf("actor %u has no body\n", FIRST_GUID + u);
                return;
            }
        }
        axReference.resize(NUM_ACTORS);
        bReady = true;
    }

    ~Scene()
    {
        // Handlers go before the actors they were made for, and both go before the physics system
        // is shut down. This also has to work for a partly built scene, where the lists may be
        // short or empty and the world null.
        apxHandlers.clear();
        for (Talmor_ClientEntity_Actor* pxActor : apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        // The ground is declared after the world and so is destroyed first. The world's destructor
        // still visits the objects it contains, so the ground has to be taken out while it is
        // alive.
        if (pxWorld && pxGround)
            pxWorld->removeCollisionObject(pxGround.get());
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_Environment::Reset();
        if (bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
    }

    // Every actor's movement for one frame.
    void Ours()
    {
        for (u32 u = 0; u < NUM_ACTORS; ++u)
            apxHandlers[u]->CalculateMovementUsingOrientationAndVelocity(FRAME, Kelto_Maths::IdentityQuat, axVelocities[u],
                                                                         true);
    }

    // The same rays and turns in the reference's world.
    void Reference()
    {
        const btVector3 xUp(0.0f, 1.0f, 0.0f);
        for (u32 u = 0; u < NUM_ACTORS; ++u)
        {
            const Kelto_Vector_3& p = axFeet[u];
            // Negating y converts to the reference's axes. The ray starts 0.1 above the feet and
            // ends 0.9 below: at z = 10 the ground is at 5.77 and the ray runs from 5.87 to 4.87.
            // Disagreement() casts the same ray in our axes, and the two must be changed together.
            const btVector3 xFrom(p.x, -p.y + 0.1f, p.z);
            const btVector3 xTo(p.x, -p.y + 0.1f - 1.0f, p.z);
            btCollisionWorld::ClosestRayResultCallback xHit(xFrom, xTo);
            pxWorld->rayTest(xFrom, xTo, xHit);
            // A miss gives a zero normal, which fails the slope test below and leaves the velocity
            // unturned.
            const btVector3 n = xHit.hasHit() ? xHit.m_hitNormalWorld.normalized() : btVector3(0.0f, 0.0f, 0.0f);
            const Kelto_Vector_3& v = axVelocities[u];
            btVector3 xTurned(v.x, -v.y, v.z);
            // The ramp's normal has y = cos 30 = 0.866, so the turn is taken. It keeps the speed:
            // (0, 0, 3) uphill becomes (0, 1.5, 2.598), while (3, 0, 0) across the slope stays as
            // it is. The arc needs unit vectors, hence the normalising above.
            if (n.y() > 0.642f)
                xTurned = quatRotate(shortestArcQuat(xUp, n), xTurned);
            axReference[u].xNormal = Kelto_Vector_3(n.x(), -n.y(), n.z());
            axReference[u].xVelocity = Kelto_Vector_3(xTurned.x(), -xTurned.y(), xTurned.z());
        }
    }

    // Our hit normals (asked again, outside the timing) and the velocities our bodies took, against
    // the reference's; the first disagreement's text, or an empty one.
    std::string Disagreement()
    {
        char szText[256];
        for (u32 u = 0; u < NUM_ACTORS; ++u)
        {
            const Kelto_Vector_3& p = axFeet[u];
            const Kelto_LOS_InputData xInput(p + Kelto_Vector_3(0.0f, -0.1f, 0.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                                             FIRST_GUID + u, 1.0f, false, 0);
            const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
            const Kelto_Vector_3 n =
                pxResult && pxResult->m_bHitWorld ? pxResult->m_xNormal : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
            const Kelto_Physics_RigidBodyInstance* pxBody = apxHandlers[u]->GetPhysicsObject()->GetRigidBodyInstance();
            // The body's field is read as velocity times the fixed step, so dividing by that step,
            // not by FRAME, gives a value comparable with the reference's velocity.
            const Kelto_Vector_3 v = Kelto_Vector_3(pxBody->m_xStepAcceleration) / Kelto_Physics_System::GetFixedTimeStep();
            const Answer& r = axReference[u];
            const Kelto_Vector_3 dn = n - r.xNormal, dv = v - r.xVelocity;
            const bool bNormalApart = std::fabs(dn.x) > TOLERANCE || std::fabs(dn.y) > TOLERANCE || std::fabs(dn.z) > TOLERANCE;
            const bool bVelocityApart = std::fabs(dv.x) > TOLERANCE || std::fabs(dv.y) > TOLERANCE || std::fabs(dv.z) > TOLERANCE;
            // The last condition stops both sides from agreeing on nothing: two misses would give
            // equal zero normals. A real hit on the ramp has n.y near -0.866 and passes.
            if (Kelto_BenchSidesDiffer(bNormalApart || bVelocityApart || n.y > -0.8f))
            {
                std::snprintf(szText, sizeof(szText),
                              "actor %u: normal (%.5f, %.5f, %.5f) against (%.5f, %.5f, %.5f), velocity (%.5f, %.5f, "
                              "%.5f) against (%.5f, %.5f, %.5f)",
                              u, n.x, n.y, n.z, r.xNormal.x, r.xNormal.y, r.xNormal.z, v.x, v.y, v.z, r.xVelocity.x,
                              r.xVelocity.y, r.xVelocity.z);
                return szText;
            }
        }
        return std::string();
    }
};

// Built on first use and then shared, since the benchmark library may call a row several times
// while it settles the iteration count. The registered teardown deletes the scene, which also
// shuts down the systems it started.
Scene& GetScene()
{
    static Scene* s_pxScene = nullptr;
    if (!s_pxScene)
    {
        s_pxScene = new Scene;
        Kelto_BenchTearDownAtEnd([] {
            delete s_pxScene;
            s_pxScene = nullptr;
        });
    }
    return *s_pxScene;
}

void BM_ActorSlopeMovement_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (!xScene.bReady)
    {
        Kelto_BenchCheckFailed(xState, "the scene could not be built");
        return;
    }
    // Both sides must run before the comparison: it reads the velocities that Ours() left in the
    // bodies and the answers that Reference() stored.
    xScene.Ours();
    xScene.Reference();
    const std::string sBefore = xScene.Disagreement();
    if (!sBefore.empty())
    {
        Kelto_BenchCheckFailed(xState, "before timing, %s", sBefore.c_str());
        return;
    }
    typedef std::chrono::steady_clock Clock;
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        const Clock::time_point xStart = Clock::now();
        xScene.Ours();
        const Clock::time_point xMiddle = Clock::now();
        xScene.Reference();
        const Clock::time_point xEnd = Clock::now();
        dOurs += std::chrono::duration<double>(xMiddle - xStart).count();
        dReference += std::chrono::duration<double>(xEnd - xMiddle).count();
        // The check stays out of the library's own time. The ratio does not depend on the pause,
        // because it comes from the three clock readings above.
        xState.PauseTiming();
        const std::string sApart = xScene.Disagreement();
        xState.ResumeTiming();
        if (!sApart.empty())
        {
            Kelto_BenchCheckFailed(xState, "%s", sApart.c_str());
            return;
        }
    }
    // The sums are seconds over all frames, so 0.02 s over 1000 frames is reported as 20 us, for
    // all 64 actors together.
    const double dFrames = static_cast<double>(xState.iterations());
    const double dRatio = dReference > 0.0 ? dOurs / dReference : 0.0;
    xState.counters["ours_us_per_frame"] = dOurs * 1e6 / dFrames;
    xState.counters["reference_us_per_frame"] = dReference * 1e6 / dFrames;
    xState.counters["ours_to_reference"] = dRatio;
    std::printf("ours_to_reference %.3f (target at most 1.5)\n", dRatio);
}
} // namespace

// The unit affects only the library's time columns; the counters carry their own units in their
// names.
BENCHMARK(BM_ActorSlopeMovement_RatioToReference)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
