// Ragdolls against the reference library: 50 ragdolls, each a chain of 11 capsules held by 10
// cone-twist joints (swing 0.5 and 0.3 rad, twist 0.3 rad), fall lying down from 1.5 m onto a
// triangle floor for 2 s, per 1/90 s step. The reference gets the same capsules, masses, limits,
// gravity and 20 solver iterations. Both sides do the same work every step:
// - nothing sleeps: ours would fall asleep about 0.5 s after landing, the reference only after 2 s
//   still, so with each side's own rule ours stepped about a third of the run for almost nothing;
// - the parts of one ragdoll never collide with each other (ours never test them; the reference's
//   pair filter drops them, not only jointed neighbours), so the only pairs are parts with the floor.
// Every part of both worlds must end above the floor's plane and below where it started, and no joint of either may have come apart by
// more than JOINT_GAP_TOLERANCE. "ratio_to_reference" is reference time / our time (1.0: as fast);
// ours runs on the main thread alone and once more with the task workers.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto/independent/physics/kelto_physics_bullet_bench_support.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_maths.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/physics/kelto_physics_ragdoll_test_support.h"
#include "tests/support/kelto_test_clock.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{
const float STEP = 1.0f / 90.0f;
// 180 steps of 1/90 s are the 2 s of the run.
const u32 STEPS = 180;
const u32 RAGDOLLS = 50;
const u32 PARTS = 11;
// The distance between the centres of neighbouring parts, and also a capsule's whole length: a
// cylinder of 0.08 m and two caps of 0.06 m. Eleven parts make a chain of 2.2 m.
const float SPACING = 0.2f;
const float RADIUS = 0.06f;
const float SWING1 = 0.5f;
const float SWING2 = 0.3f;
const float TWIST = 0.3f;
// Used both as the starting height and as the upper bound in OnFloor, so a part that has not
// fallen at all is not counted.
const float HEIGHT = 1.5f;
// Half the floor's width: it reaches from -40 to 40 on both axes.
const float FLOOR = 40.0f;
const float JOINT_GAP_TOLERANCE = 0.05f;

// Our world's up is -y; the reference's is +y. The floor is y = 0 in both, a grid of triangles 2.5 m wide (the
// reference lets thin parts through triangles much larger than they are).
struct Floor
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    Kelto_BenchReferenceMesh xReferenceMesh;
    Floor()
    {
        const u32 uCells = 32;
        // 80 m over 32 cells gives 2.5 m.
        const float fCell = 2.0f * FLOOR / static_cast<float>(uCells);
        for (u32 z = 0; z <= uCells; ++z)
            for (u32 x = 0; x <= uCells; ++x)
                axVertices.push_back(Kelto_Vector_3(-FLOOR + fCell * static_cast<float>(x), 0.0f,
                                                    -FLOOR + fCell * static_cast<float>(z)));
        const u32 uRow = uCells + 1;
        for (u32 z = 0; z < uCells; ++z)
            for (u32 x = 0; x < uCells; ++x)
            {
                // A row holds 33 vertices. For x = 1, z = 2: p00 = 67, p10 = 68, p01 = 100, p11 =
                // 101.
                const u32 p00 = z * uRow + x, p10 = p00 + 1, p01 = p00 + uRow, p11 = p01 + 1;
                // This winding gives normals towards -y, which is up in our world.
                axPolys.push_back(Kelto_TestTriangle(p00, p10, p01));
                axPolys.push_back(Kelto_TestTriangle(p10, p11, p01));
            }
        xReferenceMesh.Build(axPolys, axVertices, true);
    }
};

Floor& GetFloor()
{
    static Floor s_xFloor;
    return s_xFloor;
}

// Ragdolls on a grid 2.5 m apart, each lying along +x.
Kelto_AVector3 Root(u32 r)
{
    // Heights are given with +y up, and our world negates them. Columns and rows are 4 m apart,
    // ten ragdolls to a row: r = 23 is column 3 of row 2, at x = -8, z = -2. A chain is 2.2 m
    // long, so 1.8 m remain between the end of one and the start of the next.
    return Kelto_AVector3(-20.0f + 4.0f * static_cast<float>(r % 10), HEIGHT, -10.0f + 4.0f * static_cast<float>(r / 10));
}

// Our side of one pass. The physics system, the descriptions and the environment are global, so
// only one such world can exist at a time, and the constructor first clears what an earlier pass
// left. The ragdolls are given plain pointers to the animations held here; the destructor destroys
// the ragdolls in its body, before the members go, so no ragdoll outlives its animation.
struct OurWorld
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = nullptr;
    std::vector<std::unique_ptr<Kelto_TestRagdollAnimation>> apxAnims;
    std::vector<s32> aiHandles;
    Kelto_TestClock xClock;
    OurWorld()
    {
        Kelto_Physics_System::Reset();
        Kelto_Physics_Ragdoll_Description::DestroyAll();
        if (!Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(GetFloor().axPolys, GetFloor().axVertices, true)))
        {
            std::fprintf(stderr, "the environment did not load\n");
            std::abort();
        }
        Kelto_Timers::SetGameTimeScale(1.0f);
        Kelto_TestRagdollSpec xSpec;
        xSpec.m_uBones = PARTS;
        xSpec.m_fSpacing = SPACING;
        xSpec.m_fRadius = RADIUS;
        xSpec.m_fSwing1 = SWING1;
        xSpec.m_fSwing2 = SWING2;
        xSpec.m_fTwist = TWIST;
        pxDescription = Kelto_TestRagdollDescription("BenchChain", xSpec);
        // Local y (the chain) along world x.
        const Kelto_Matrix_3x3 xLying(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        for (u32 r = 0; r < RAGDOLLS; ++r)
        {
            apxAnims.push_back(std::make_unique<Kelto_TestRagdollAnimation>(PARTS, SPACING));
            const Kelto_AVector3 a = Root(r);
            // The height changes sign here: 1.5 m up is y = -1.5. A handle of -1 is stored like
            // any other and skipped by the loops below; the missing ragdoll then shows as too few
            // awake and too few parts on the floor.
            aiHandles.push_back(Kelto_Physics_Ragdoll::Create(pxDescription, apxAnims.back().get(),
                                                              Kelto_Vector_3(a.x, -a.y, a.z), xLying, 0.0f));
        }
    }
    ~OurWorld()
    {
        for (s32 i : aiHandles)
            if (i != -1)
                Kelto_Physics_Ragdoll::Destroy(i);
    }
    // One step. Every ragdoll is woken first, so that none can sleep through the step and make it
    // cheaper. Update takes no step length, so the clock has to be moved on before it.
    void Advance()
    {
        for (s32 i : aiHandles)
            if (Kelto_Physics_Ragdoll* pxRagdoll = i == -1 ? nullptr : Kelto_Physics_Ragdoll::GetFromHandle(i))
                pxRagdoll->WakeUp();
        xClock.StepFrames(1, STEP);
        Kelto_Physics_System::Update();
    }
    // Counts the parts with a height strictly between 0 and HEIGHT. This finds parts that went
    // through the floor, were thrown upwards or lost their finite position; it does not test for
    // contact, so a part still falling counts too.
    u32 OnFloor() const
    {
        u32 u = 0;
        for (s32 i : aiHandles)
        {
            const Kelto_Physics_Ragdoll* pxRagdoll = i == -1 ? nullptr : Kelto_Physics_Ragdoll::GetFromHandle(i);
            for (u32 k = 0; pxRagdoll && k < pxRagdoll->GetNumCollisionObjects(); ++k)
            {
                const float y = -pxRagdoll->GetCollisionObject(k)->GetPosition().y;
                u += std::isfinite(y) && y > 0.0f && y < HEIGHT;
            }
        }
        return u;
    }
    // The largest distance, over all joints, between the two places where a joint's bodies put
    // their common anchor. Each anchor is turned by its body's orientation and added to its
    // position; a perfect joint gives 0. Anchors at x = 1.00 and x = 1.03 are a gap of 0.03 m,
    // within the tolerance of 0.05 m.
    float WorstGap() const
    {
        float f = 0.0f;
        for (s32 i : aiHandles)
        {
            const Kelto_Physics_Ragdoll* pxRagdoll = i == -1 ? nullptr : Kelto_Physics_Ragdoll::GetFromHandle(i);
            for (u32 j = 0; pxRagdoll && j < pxDescription->GetNumJoints(); ++j)
            {
                const Kelto_Physics_Ragdoll_Description::Joint& xJoint = pxDescription->GetJoint(j);
                const Kelto_Physics_Ragdoll_CollisionObject* a = pxRagdoll->GetCollisionObject(xJoint.m_uIndexA);
                const Kelto_Physics_Ragdoll_CollisionObject* b = pxRagdoll->GetCollisionObject(xJoint.m_uIndexB);
                const Kelto_AVector3 pa =
                    a->GetPosition() + Kelto_Physics_RagdollMaths::TimesRows(xJoint.m_xAnchorA, a->GetOrientation());
                const Kelto_AVector3 pb =
                    b->GetPosition() + Kelto_Physics_RagdollMaths::TimesRows(xJoint.m_xAnchorB, b->GetOrientation());
                f = std::max(f, (pa - pb).Magnitude());
            }
        }
        return f;
    }
};

// Drops the pairs of two parts of one ragdoll (a body's user index is its ragdoll, the floor's is -1).
struct SameRagdollFilter : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        // A filter callback replaces the library's own test of groups and masks, so that test has
        // to be repeated here.
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const int iA = static_cast<const btCollisionObject*>(a->m_clientObject)->getUserIndex();
        const int iB = static_cast<const btCollisionObject*>(b->m_clientObject)->getUserIndex();
        // Parts of ragdolls 3 and 3 are dropped; 3 and 4, or 3 and the floor's -1, are kept. The
        // first condition matters only for two bodies that both have -1, which the second would
        // drop as equal.
        return iA == -1 || iA != iB;
    }
};

// The reference's side of one pass. The order of the members is needed: the world is built from
// the configuration, dispatcher, broadphase and solver above it, and is destroyed before them. The
// shapes, states, bodies and joints come later and are therefore destroyed before the world, which
// holds only plain pointers to them; the destructor takes joints and bodies out of the world
// first.
struct ReferenceWorld
{
    SameRagdollFilter xFilter;
    btDefaultCollisionConfiguration xConfiguration;
    btCollisionDispatcher xDispatcher{&xConfiguration};
    btDbvtBroadphase xBroadphase;
    btSequentialImpulseConstraintSolver xSolver;
    btDiscreteDynamicsWorld xWorld{&xDispatcher, &xBroadphase, &xSolver, &xConfiguration};
    // The capsule's cylinder runs along x, the chain's direction.
    btCapsuleShapeX xCapsule{RADIUS, SPACING - 2.0f * RADIUS};
    std::unique_ptr<btRigidBody> pxGround;
    std::vector<std::unique_ptr<btDefaultMotionState>> apxStates;
    std::vector<std::unique_ptr<btRigidBody>> apxBodies;
    std::vector<std::unique_ptr<btConeTwistConstraint>> apxJoints;
    ReferenceWorld()
    {
        xWorld.setGravity(btVector3(0.0f, -10.0f, 0.0f));
        xWorld.getSolverInfo().m_numIterations = 20;
        // Set before the first body is added, so that every pair passes through it.
        xWorld.getPairCache()->setOverlapFilterCallback(&xFilter);
        // A mass of 0 makes the body static.
        btRigidBody::btRigidBodyConstructionInfo xGroundInfo(0.0f, nullptr, GetFloor().xReferenceMesh.pxShape.get());
        pxGround = std::make_unique<btRigidBody>(xGroundInfo);
        xWorld.addRigidBody(pxGround.get());
        btVector3 xInertia(0.0f, 0.0f, 0.0f);
        // One inertia serves all parts, as they share the shape and the mass of 1.
        xCapsule.calculateLocalInertia(1.0f, xInertia);
        for (u32 r = 0; r < RAGDOLLS; ++r)
        {
            const Kelto_AVector3 a = Root(r);
            const size_t uFirst = apxBodies.size();
            for (u32 k = 0; k < PARTS; ++k)
            {
                btTransform t;
                t.setIdentity();
                // Centres lie half a spacing in from the chain's start: part 0 at 0.1 m, part 10
                // at 2.1 m, so the chain covers 0 to 2.2 m from its root.
                t.setOrigin(btVector3(a.x + SPACING * (static_cast<float>(k) + 0.5f), a.y, a.z));
                apxStates.push_back(std::make_unique<btDefaultMotionState>(t));
                btRigidBody::btRigidBodyConstructionInfo xInfo(1.0f, apxStates.back().get(), &xCapsule, xInertia);
                xInfo.m_friction = 1.0f;
                xInfo.m_restitution = 0.0f;
                // Ours keep 0.992 of their motion a step: per second, as damping.
                xInfo.m_linearDamping = 1.0f - std::pow(0.992f, 90.0f);
                // The library multiplies the speed by (1 - damping) to the power of the step's
                // seconds. 0.992 to the power of 90 is about 0.485, so the damping is about 0.515,
                // and one step of 1/90 s gives 0.992 again.
                xInfo.m_angularDamping = 1.0f - std::pow(0.992f, 90.0f);
                apxBodies.push_back(std::make_unique<btRigidBody>(xInfo));
                // The filter reads this index, so it is set before the body enters the world. Left
                // at the default of -1, the part would collide with its own ragdoll.
                apxBodies.back()->setUserIndex(static_cast<int>(r));
                // Keeps the body active whatever its speed; the counterpart of waking our ragdolls
                // before each step.
                apxBodies.back()->setActivationState(DISABLE_DEACTIVATION);
                xWorld.addRigidBody(apxBodies.back().get());
            }
            for (u32 k = 0; k + 1 < PARTS; ++k)
            {
                btTransform xA, xB;
                xA.setIdentity();
                xB.setIdentity();
                // The anchors lie 0.1 m along x from either centre and meet halfway between the
                // parts. The frames are not turned, so the joint's twist axis, x, runs along the
                // chain.
                xA.setOrigin(btVector3(0.5f * SPACING, 0.0f, 0.0f));
                xB.setOrigin(btVector3(-0.5f * SPACING, 0.0f, 0.0f));
                auto pxJoint = std::make_unique<btConeTwistConstraint>(*apxBodies[uFirst + k], *apxBodies[uFirst + k + 1],
                                                                       xA, xB);
                // The swings go in the opposite order from our description's fields: 0.3 first,
                // then 0.5. Exchanging them would swap the wide and the narrow swing.
                pxJoint->setLimit(SWING2, SWING1, TWIST);
                xWorld.addConstraint(pxJoint.get(), true);
                // The world keeps the plain pointer it was given above; moving the owner into the
                // vector does not move the joint itself.
                apxJoints.push_back(std::move(pxJoint));
            }
        }
    }
    ~ReferenceWorld()
    {
        // Joints go first, since they refer to the bodies removed next.
        for (auto& p : apxJoints)
            xWorld.removeConstraint(p.get());
        for (auto& p : apxBodies)
            xWorld.removeRigidBody(p.get());
        xWorld.removeRigidBody(pxGround.get());
    }
    u32 OnFloor() const
    {
        u32 u = 0;
        for (const auto& p : apxBodies)
        {
            const float y = p->getWorldTransform().getOrigin().y();
            u += std::isfinite(y) && y > 0.0f && y < HEIGHT;
        }
        return u;
    }
    // Counts active bodies. With deactivation disabled this should be every part, which shows that
    // the reference did the full work up to the end.
    u32 Awake() const
    {
        u32 u = 0;
        for (const auto& p : apxBodies)
            u += p->isActive();
        return u;
    }
    float WorstGap() const
    {
        float f = 0.0f;
        for (const auto& j : apxJoints)
        {
            const btVector3 a = j->getRigidBodyA().getWorldTransform() * j->getAFrame().getOrigin();
            const btVector3 b = j->getRigidBodyB().getWorldTransform() * j->getBFrame().getOrigin();
            f = std::max(f, static_cast<float>((a - b).length()));
        }
        return f;
    }
};

// The first call starts the task system and then the physics; the exit handler shuts them down in
// the reverse order. Every call sets whether the workers are used, so the two passes can switch
// between modes without a restart.
void StartPhysics(bool bWorkers)
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        Kelto_Task_System::Initialise();
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(0.0f, 1.0f, 0.0f));
        s_bStarted = true;
        std::atexit([] {
            Kelto_Physics_System::Shutdown();
            Kelto_Task_System::Shutdown();
        });
    }
    Kelto_Task_System::SetMultithreaded(bWorkers);
}

void BM_Ragdolls50_Steps(benchmark::State& xState)
{
    double dOurs = 0.0, dOursShared = 0.0, dReference = 0.0;
    float fOurGap = 0.0f, fReferenceGap = 0.0f;
    const u32 uParts = RAGDOLLS * PARTS;
    for (auto _ : xState)
    {
        // Pass 0 runs on the main thread alone, pass 1 with the workers. Each gets a new world
        // from the same starting positions, built and destroyed outside the timed part.
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            StartPhysics(iPass == 1);
            OurWorld xOurs;
            (iPass ? dOursShared : dOurs) += Kelto_BenchSeconds([&] {
                for (u32 i = 0; i < STEPS; ++i)
                    xOurs.Advance();
            });
            if (Kelto_BenchSidesDiffer(Kelto_Physics_Ragdoll::GetNumAwake() != RAGDOLLS))
            {
                Kelto_BenchCheckFailed(xState, "ours%s: %u of %u ragdolls awake at the end",
                                       iPass ? " with workers" : "", Kelto_Physics_Ragdoll::GetNumAwake(), RAGDOLLS);
                return;
            }
            if (Kelto_BenchSidesDiffer(xOurs.OnFloor() != uParts))
            {
                Kelto_BenchCheckFailed(xState, "ours%s: %u of %u parts on the floor", iPass ? " with workers" : "",
                                       xOurs.OnFloor(), uParts);
                return;
            }
            fOurGap = std::max(fOurGap, xOurs.WorstGap());
        }
        ReferenceWorld xReference;
        dReference += Kelto_BenchSeconds([&] {
            // With 0 as the most sub-steps, the library takes exactly one step of the given length
            // instead of collecting time for fixed steps.
            for (u32 i = 0; i < STEPS; ++i)
                xReference.xWorld.stepSimulation(STEP, 0);
        });
        // One manifold for each part means 550. Pairs within a ragdoll, or parts that have no pair
        // with the floor, would change the number, so this also tests the filter.
        if (Kelto_BenchSidesDiffer(xReference.Awake() != uParts ||
                                   xReference.xDispatcher.getNumManifolds() != static_cast<int>(uParts)))
        {
            Kelto_BenchCheckFailed(xState, "reference: %u of %u parts awake, %d touching pairs at the end",
                                   xReference.Awake(), uParts, xReference.xDispatcher.getNumManifolds());
            return;
        }
        if (Kelto_BenchSidesDiffer(xReference.OnFloor() != uParts))
        {
            Kelto_BenchCheckFailed(xState, "reference: %u of %u parts on the floor", xReference.OnFloor(), uParts);
            return;
        }
        fReferenceGap = std::max(fReferenceGap, xReference.WorstGap());
    }
    // Tested after the loop on the worst gap of all iterations. Like the failures above, it
    // returns before the counters are set, so a failed row reports no ratio.
    if (Kelto_BenchSidesDiffer(fOurGap > JOINT_GAP_TOLERANCE || fReferenceGap > JOINT_GAP_TOLERANCE))
    {
        Kelto_BenchCheckFailed(xState, "joints apart: ours %.4f m, reference %.4f m (tolerance %.2f)",
                               static_cast<double>(fOurGap), static_cast<double>(fReferenceGap),
                               static_cast<double>(JOINT_GAP_TOLERANCE));
        return;
    }
    const double dRatio = dOurs > 0.0 ? dReference / dOurs : 0.0;
    const double dShared = dOursShared > 0.0 ? dReference / dOursShared : 0.0;
    xState.counters["ratio_to_reference"] = dRatio;
    xState.counters["ratio_with_workers"] = dShared;
    // The times are totals over all iterations, hence the division: 0.36 s over 2 iterations of
    // 180 steps is 1 ms a step.
    std::printf("%u ragdolls of %u capsules, all awake, floor pairs only, 20 iterations: ours %.3f ms, with %u "
                "workers %.3f ms, reference %.3f ms a step; ratio (reference time / ours, above 1: ours faster) "
                "%.3f, with workers %.3f; worst joint gap ours %.4f m, reference %.4f m\n",
                RAGDOLLS, PARTS, 1000.0 * dOurs / (STEPS * xState.iterations()),
                Kelto_Task_System::GetNumWorkerThreads(), 1000.0 * dOursShared / (STEPS * xState.iterations()),
                1000.0 * dReference / (STEPS * xState.iterations()), dRatio, dShared, static_cast<double>(fOurGap),
                static_cast<double>(fReferenceGap));
}
} // namespace

// The framework's own time covers building the worlds, both of our passes and the reference
// together. The figures to compare are the counters and the printed line.
BENCHMARK(BM_Ragdolls50_Steps)->Unit(benchmark::kMillisecond)->Iterations(2);

KELTO_BENCH_MAIN()
