// The physics update against the reference library: piles of ten crates fall
// onto a triangle floor and come to rest. The same triangles, masses,
// friction, restitution, gravity and sleep rule (0.75 s under 0.45 m/s) in
// both worlds; the reference runs its dynamic tree broadphase and 20 solver
// iterations over box shapes on a triangle mesh. Rows: 100 and 1,000 crates,
// per 1/90 s step, and per 0.1 s frame of at most 7 sub-steps against
// stepSimulation(0.1, 7, 1/90). Every crate of both worlds must end on the
// floor. "ratio_to_reference" is reference time / our time (1.0: as fast);
// ours runs on the main thread alone, and once more with the task workers.
// Chains: 100 chains of ten crates, each pinned at one end and jointed to the
// next with the same swing and twist limits as the reference's cone-twist
// joints (neighbours do not collide), let go level and swinging for 2 s; the
// worst joint gap of both worlds is printed and must stay within JOINT_GAP_TOLERANCE.
// A row whose worlds disagree (a crate off the floor in either, a joint gap beyond the
// tolerance) fails and the program ends with a non-zero status.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto/independent/physics/kelto_physics_bullet_bench_support.h"
#include "tests/support/kelto_test_clock.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{
const float STEP = 1.0f / 90.0f;
const float HALF = 0.5f;
// Crates to a pile. Crate counts must be multiples of this.
const u32 PILE = 10;
const u32 STEPS = 180; // 2 s: the fall, the landing and the first rests
const u32 FRAMES = 20; // 2 s of 0.1 s frames
// The whole width of the floor: it reaches from -80 to 80 on both axes, in 32 cells of 5 m.
const float FLOOR = 160.0f;
const u32 CELLS = 32;

// Our world's up is -y; the reference's is +y. The floor is y = 0 in both.
struct Floor
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    Kelto_BenchReferenceMesh xReferenceMesh;
    Floor()
    {
        const float fCell = FLOOR / static_cast<float>(CELLS);
        for (u32 z = 0; z <= CELLS; ++z)
            for (u32 x = 0; x <= CELLS; ++x)
                axVertices.push_back(Kelto_Vector_3(-FLOOR * 0.5f + fCell * static_cast<float>(x), 0.0f,
                                                    -FLOOR * 0.5f + fCell * static_cast<float>(z)));
        const u32 uRow = CELLS + 1;
        for (u32 z = 0; z < CELLS; ++z)
            for (u32 x = 0; x < CELLS; ++x)
            {
                // With 33 vertices to a row, the last cell (x = 31, z = 31) has p00 = 1054 and p11
                // = 1088, the last of the 1,089 vertices.
                const u32 p00 = z * uRow + x, p10 = p00 + 1, p01 = p00 + uRow, p11 = p01 + 1;
                // Wound so that the normals point to -y, up in our world.
                axPolys.push_back(Kelto_TestTriangle(p00, p10, p01));
                axPolys.push_back(Kelto_TestTriangle(p10, p11, p01));
            }
        xReferenceMesh.Build(axPolys, axVertices, true);
    }
    // Called by each of our worlds after it resets the physics system. A failure aborts, since
    // without a floor the crates would fall for the whole run and the times would mean nothing.
    void LoadOurs()
    {
        if (!Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices, true)))
        {
            std::fprintf(stderr, "the environment did not load\n");
            std::abort();
        }
    }
};

Floor& GetFloor()
{
    static Floor s_xFloor;
    return s_xFloor;
}

// Piles on a grid 10 m apart, so that no two piles meet and each stays an island that fits one solver
// block; each crate 1.2 m above the last with a seeded offset. Heights above the floor.
std::vector<Kelto_AVector3> Starts(u32 uCrates)
{
    // Seeded anew in every call, so our two passes and the reference start from exactly the same
    // positions.
    Kelto_BenchRandom xRandom(0x13572468u);
    std::vector<Kelto_AVector3> axStarts;
    // A remainder is dropped: 105 crates would give 10 piles and 100 bodies, and the count in
    // OnFloor would then never reach the 105 expected.
    const u32 uPiles = uCrates / PILE;
    // The smallest square that holds all piles: 10 piles need a side of 4, 100 piles a side of 10.
    const u32 uSide = static_cast<u32>(std::ceil(std::sqrt(static_cast<float>(uPiles))));
    for (u32 p = 0; p < uPiles; ++p)
    {
        // For a side of 4, pile 5 is column 1 of row 1, at x = -20 + 10 = -10 and the same z. The
        // largest side used, 10, spans -50 to 40, well inside the floor.
        const float x = -static_cast<float>(uSide) * 5.0f + 10.0f * static_cast<float>(p % uSide);
        const float z = -static_cast<float>(uSide) * 5.0f + 10.0f * static_cast<float>(p / uSide);
        // The centres start at 1.0, 2.2 and so on up to 11.8 m. Crates are 1 m high, so the lowest
        // begins 0.5 m above the floor and 0.2 m separates each from the next.
        for (u32 i = 0; i < PILE; ++i)
            axStarts.push_back(Kelto_AVector3(x + xRandom.Range(-0.2f, 0.2f), 1.0f + 1.2f * static_cast<float>(i),
                                              z + xRandom.Range(-0.2f, 0.2f)));
    }
    return axStarts;
}

// Our side of one pass, with the same life as the pass. It resets the global physics system before
// adding anything, so two of these cannot be alive together. The bodies' definitions point to the
// shape held here; the destructor destroys the bodies in its body, while the shape still exists.
struct OurWorld
{
    Kelto_CollisionObject_Box xShape{-HALF, HALF, -HALF, HALF, -HALF, HALF};
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
    Kelto_TestClock xClock;
    explicit OurWorld(u32 uCrates)
    {
        Kelto_Physics_System::Reset();
        GetFloor().LoadOurs();
        Kelto_Timers::SetGameTimeScale(1.0f);
        for (const Kelto_AVector3& a : Starts(uCrates))
        {
            Kelto_Physics_RigidBodyInstance* p =
                Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
            // The definition is put in place before SetDefinition, which takes no argument and so
            // has to find it on the body. The position follows, with the height's sign changed for
            // our world.
            p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
            p->SetDefinition();
            p->TeleportPosition(Kelto_AVector3(a.x, -a.y, a.z));
            p->Wake();
            apxBodies.push_back(p);
        }
    }
    ~OurWorld()
    {
        for (Kelto_Physics_RigidBodyInstance* p : apxBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
    }
    void Advance(float fSeconds)
    {
        // The clock moves first, because Update takes no time of its own. The length is a single
        // step or a whole 0.1 s frame.
        xClock.StepFrames(1, fSeconds);
        Kelto_Physics_System::Update();
    }
    // Counts the crates whose centre is between 0.4 and 14 m up. A crate lying flat has its centre
    // at 0.5, so 0.1 m of sinking is allowed; the upper bound lies above the highest start of 11.8
    // m. Crates that went through the floor or were thrown off fail, and so does a position that
    // is not a number, as its comparisons are false.
    u32 OnFloor() const
    {
        u32 u = 0;
        for (const Kelto_Physics_RigidBodyInstance* p : apxBodies)
            u += -p->m_xPosition.y > HALF - 0.1f && -p->m_xPosition.y < PILE * 1.2f + 2.0f;
        return u;
    }
};

// The reference world: the floor, gravity, 20 iterations and the sleep rule; crates added with our bodies'
// material, damping and mass (1, whatever their size).
struct ReferenceCore
{
    btDefaultCollisionConfiguration xConfiguration;
    btCollisionDispatcher xDispatcher{&xConfiguration};
    btDbvtBroadphase xBroadphase;
    btSequentialImpulseConstraintSolver xSolver;
    btDiscreteDynamicsWorld xWorld{&xDispatcher, &xBroadphase, &xSolver, &xConfiguration};
    std::unique_ptr<btRigidBody> pxGround;
    std::vector<std::unique_ptr<btDefaultMotionState>> apxStates;
    std::vector<std::unique_ptr<btRigidBody>> apxBodies;
    ReferenceCore()
    {
        // A global of the library, not a setting of this world: it holds for every reference world
        // in the program.
        gDeactivationTime = 0.75f;
        xWorld.setGravity(btVector3(0.0f, -10.0f, 0.0f));
        xWorld.getSolverInfo().m_numIterations = 20;
        // A mass of 0 makes the floor static.
        btRigidBody::btRigidBodyConstructionInfo xGroundInfo(0.0f, nullptr, GetFloor().xReferenceMesh.pxShape.get());
        // By default the library multiplies the values of the two touching bodies: crate and floor
        // get a friction of 1.0 and a restitution of 0.5 x 0.5 = 0.25.
        xGroundInfo.m_friction = 1.0f;
        xGroundInfo.m_restitution = 0.5f;
        pxGround = std::make_unique<btRigidBody>(xGroundInfo);
        xWorld.addRigidBody(pxGround.get());
    }
    // Used for the crates and for the links of the chains, which differ only in their box. The
    // inertia follows from that box and the mass of 1. The body keeps a pointer to the motion
    // state, which is why the states are held beside the bodies.
    void AddCrate(btBoxShape& xBox, const Kelto_AVector3& a)
    {
        btVector3 xInertia(0.0f, 0.0f, 0.0f);
        xBox.calculateLocalInertia(1.0f, xInertia);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(a.x, a.y, a.z));
        apxStates.push_back(std::make_unique<btDefaultMotionState>(t));
        btRigidBody::btRigidBodyConstructionInfo xInfo(1.0f, apxStates.back().get(), &xBox, xInertia);
        xInfo.m_friction = 1.0f;
        xInfo.m_restitution = 0.5f;
        // Our bodies keep 0.999 of their speed and 0.99 of their spin a step: per second, as damping.
        xInfo.m_linearDamping = 1.0f - std::pow(0.999f, 90.0f);
        // The library multiplies a speed by (1 - damping) to the power of the step's seconds. 0.99
        // to the power of 90 is about 0.405, so the spin's damping is about 0.595; for the speed,
        // 0.999 to the power of 90 is about 0.914, a damping of 0.086.
        xInfo.m_angularDamping = 1.0f - std::pow(0.99f, 90.0f);
        // A body must stay below both limits, 0.45 m/s and 0.45 rad/s, for the deactivation time
        // before it may sleep.
        xInfo.m_linearSleepingThreshold = 0.45f;
        xInfo.m_angularSleepingThreshold = 0.45f;
        apxBodies.push_back(std::make_unique<btRigidBody>(xInfo));
        xWorld.addRigidBody(apxBodies.back().get());
    }
    ~ReferenceCore()
    {
        for (auto& p : apxBodies)
            xWorld.removeRigidBody(p.get());
        xWorld.removeRigidBody(pxGround.get());
    }
};

struct ReferenceWorld : ReferenceCore
{
    // The box takes half extents, so this is a cube of 1 m, like ours.
    btBoxShape xBox{btVector3(HALF, HALF, HALF)};
    explicit ReferenceWorld(u32 uCrates)
    {
        for (const Kelto_AVector3& a : Starts(uCrates))
            AddCrate(xBox, a);
    }
    // The same band of heights as in our world, without the change of sign, so that both sides
    // pass by one rule.
    u32 OnFloor() const
    {
        u32 u = 0;
        for (const auto& p : apxBodies)
        {
            const float y = p->getWorldTransform().getOrigin().y();
            u += y > HALF - 0.1f && y < PILE * 1.2f + 2.0f;
        }
        return u;
    }
};

// Seconds summed over all iterations of a row; they are divided only when printed.
struct Timing
{
    double dOurs = 0.0;
    double dOursShared = 0.0;
    double dReference = 0.0;
};

void Run(benchmark::State& xState, u32 uCrates, bool bFrames)
{
    Timing t;
    // Both forms cover 2 s: 20 frames of 0.1 s or 180 steps of 1/90 s.
    const u32 uCount = bFrames ? FRAMES : STEPS;
    const float fLength = bFrames ? 0.1f : STEP;
    for (auto _ : xState)
    {
        // Pass 0 leaves the workers out, pass 1 uses them; each adds to its own total. The world
        // is built before the clock starts and destroyed after it stops.
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            Kelto_BenchStartPhysics(iPass == 1);
            OurWorld xOurs(uCrates);
            const double d = Kelto_BenchSeconds([&] {
                for (u32 i = 0; i < uCount; ++i)
                    xOurs.Advance(fLength);
            });
            (iPass ? t.dOursShared : t.dOurs) += d;
            if (Kelto_BenchSidesDiffer(xOurs.OnFloor() != uCrates))
            {
                Kelto_BenchCheckFailed(xState, "ours%s: %u of %u crates on the floor", iPass ? " with workers" : "",
                                       xOurs.OnFloor(), uCrates);
                return;
            }
        }
        ReferenceWorld xReference(uCrates);
        t.dReference += Kelto_BenchSeconds([&] {
            for (u32 i = 0; i < uCount; ++i)
            {
                // A 0.1 s frame holds about nine steps of 1/90 s, but at most 7 are taken and the
                // library drops the rest, so 20 frames simulate 140 steps, about 1.56 s. In the
                // step form, 0 as the most sub-steps makes the call take exactly one step of the
                // given length.
                if (bFrames)
                    xReference.xWorld.stepSimulation(0.1f, 7, STEP);
                else
                    xReference.xWorld.stepSimulation(STEP, 0);
            }
        });
        // A failed row returns here, before its counters are set, so it never shows a ratio.
        if (Kelto_BenchSidesDiffer(xReference.OnFloor() != uCrates))
        {
            Kelto_BenchCheckFailed(xState, "reference: %u of %u crates on the floor", xReference.OnFloor(), uCrates);
            return;
        }
    }
    const double dRatio = t.dOurs > 0.0 ? t.dReference / t.dOurs : 0.0;
    const double dShared = t.dOursShared > 0.0 ? t.dReference / t.dOursShared : 0.0;
    xState.counters["ratio_to_reference"] = dRatio;
    xState.counters["ratio_with_workers"] = dShared;
    // Totals divided by steps or frames and by iterations: 0.2 s over 2 iterations of 20 frames is
    // 5 ms a frame.
    std::printf("%u crates, %s: ours %.3f ms, with %u workers %.3f ms, reference %.3f ms a %s; ratio %.3f, with "
                "workers %.3f\n",
                uCrates, bFrames ? "0.1 s frames" : "1/90 s steps",
                1000.0 * t.dOurs / (uCount * xState.iterations()), Kelto_Task_System::GetNumWorkerThreads(),
                1000.0 * t.dOursShared / (uCount * xState.iterations()),
                1000.0 * t.dReference / (uCount * xState.iterations()), bFrames ? "frame" : "step", dRatio, dShared);
}

// ---------------------------------------------------------------------------
// Chains

const u32 CHAINS = 100;
const u32 LINKS = 10;
// Half the edge of a link: each is a cube of 0.4 m.
const float LINK_HALF = 0.2f;
const float LINK_GAP = 0.5f;
const float SWING = 1.0f;
const float TWIST = 0.5f;
// The most a joint of either world may have come apart after the 2 s swing.
const float JOINT_GAP_TOLERANCE = 0.05f;

// The chains' pins, 3 m apart on a grid 12 m above the floor; a chain runs along +x from its pin.
std::vector<Kelto_AVector3> ChainPins()
{
    std::vector<Kelto_AVector3> axPins;
    // Columns are 6 m apart along x and rows 3 m along z: pin 37 is at x = -15 + 42 = 27, z = -15
    // + 9 = -6. A chain reaches 4.95 m from its pin (0.25 + 9 x 0.5 + 0.2), which fits within a
    // column and, when it hangs straight down, still ends about 7 m above the floor.
    for (u32 c = 0; c < CHAINS; ++c)
        axPins.push_back(Kelto_AVector3(-15.0f + 6.0f * static_cast<float>(c % 10), 12.0f,
                                        -15.0f + 3.0f * static_cast<float>(c / 10)));
    return axPins;
}

Kelto_AVector3 LinkCentre(const Kelto_AVector3& xPin, u32 i)
{
    // The first centre is half a LINK_GAP from the pin, so the pin sits where a joint to a link
    // before it would be.
    return Kelto_AVector3(xPin.x + 0.25f + LINK_GAP * static_cast<float>(i), xPin.y, xPin.z);
}

// Our 100 chains for one pass. For each chain the links are created and placed first, then the pin
// and the nine joints between them. The joints are given anchors in world coordinates, so the
// bodies must already stand in their places when Set is called.
struct OurChains
{
    Kelto_CollisionObject_Box xShape{-LINK_HALF, LINK_HALF, -LINK_HALF, LINK_HALF, -LINK_HALF, LINK_HALF};
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
    std::vector<s32> aiJoints;
    Kelto_TestClock xClock;
    OurChains()
    {
        Kelto_Physics_System::Reset();
        GetFloor().LoadOurs();
        Kelto_Timers::SetGameTimeScale(1.0f);
        // The twist axis (row 2) along the chain.
        const Kelto_AMatrix3x3 xFrame(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        for (const Kelto_AVector3& xPin : ChainPins())
        {
            const Kelto_AVector3 xOurPin(xPin.x, -xPin.y, xPin.z);
            for (u32 i = 0; i < LINKS; ++i)
            {
                Kelto_Physics_RigidBodyInstance* p =
                    Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
                p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
                p->SetDefinition();
                const Kelto_AVector3 c = LinkCentre(xPin, i);
                p->TeleportPosition(Kelto_AVector3(c.x, -c.y, c.z));
                p->Wake();
                // Runs before the new link is added to the list, while the last entry is still the
                // link before it. That link names the new one as the body it does not collide
                // with. For the first link of a chain the last entry would belong to another
                // chain, or not exist, hence the test.
                if (i)
                    apxBodies.back()->m_iNoCollisionHandle = p->GetHandle();
                apxBodies.push_back(p);
            }
            // The index of this chain's first link; the list holds the links of all chains one
            // after another.
            const size_t uFirst = apxBodies.size() - LINKS;
            const s32 iPin = Kelto_Physics_ConstraintManager::CreateOneBody(Kelto_Physics_Constraint_OneBody());
            Kelto_Physics_ConstraintManager::GetOneBody(iPin)->Set(xOurPin, xFrame, apxBodies[uFirst]->GetHandle());
            for (u32 i = 0; i + 1 < LINKS; ++i)
            {
                Kelto_Physics_Constraint_TwoBody xLink;
                // The limits are set before the constraint is created; its anchor and bodies are
                // set afterwards through the handle.
                xLink.m_fSwingLimit1 = SWING;
                xLink.m_fSwingLimit2 = SWING;
                xLink.m_fTwistLimit = TWIST;
                const s32 iLink = Kelto_Physics_ConstraintManager::CreateTwoBody(xLink);
                const Kelto_AVector3 c = LinkCentre(xPin, i);
                // The anchor is halfway between the two links: for i = 0 their centres are 0.25
                // and 0.75 m from the pin, so the joint is at 0.5 m.
                Kelto_Physics_ConstraintManager::GetTwoBody(iLink)->Set(
                    Kelto_AVector3(c.x + 0.5f * LINK_GAP, -c.y, c.z), xFrame, apxBodies[uFirst + i]->GetHandle(),
                    apxBodies[uFirst + i + 1]->GetHandle());
                aiJoints.push_back(iLink);
            }
        }
    }
    ~OurChains()
    {
        // The constraints refer to the bodies, so they go before the bodies are destroyed.
        Kelto_Physics_ConstraintManager::Reset();
        for (Kelto_Physics_RigidBodyInstance* p : apxBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
    }
    // The largest distance between the two places where a joint's bodies put their common anchor,
    // each being the body's position plus its offset in world axes. Only the joints between links
    // are listed, so the pins are not measured, nor are they in the reference.
    float WorstGap() const
    {
        float f = 0.0f;
        for (s32 i : aiJoints)
        {
            const Kelto_Physics_Constraint_TwoBody* j = Kelto_Physics_ConstraintManager::GetTwoBody(i);
            const Kelto_Physics_RigidBodyInstance* a = j->m_xBodyA.GetRigidBody();
            const Kelto_Physics_RigidBodyInstance* b = j->m_xBodyB.GetRigidBody();
            f = std::max(f, ((a->m_xPosition + j->m_xBodyA.GetWorldOffset(*a)) -
                             (b->m_xPosition + j->m_xBodyB.GetWorldOffset(*b)))
                                .Magnitude());
        }
        return f;
    }
};

struct ReferenceChains : ReferenceCore
{
    btBoxShape xBox{btVector3(LINK_HALF, LINK_HALF, LINK_HALF)};
    // Owns all joints, the pins among them. apxLinks below points to the cone-twist joints alone,
    // since WorstGap needs their two frames and leaves the pins out.
    std::vector<std::unique_ptr<btTypedConstraint>> apxJoints;
    std::vector<btConeTwistConstraint*> apxLinks;
    ReferenceChains()
    {
        for (const Kelto_AVector3& xPin : ChainPins())
        {
            const size_t uFirst = apxBodies.size();
            for (u32 i = 0; i < LINKS; ++i)
                AddCrate(xBox, LinkCentre(xPin, i));
            // The pivot is in the first link's own coordinates: 0.25 m back from its centre, which
            // is the pin. With a single body given, the other end is fixed in the world.
            apxJoints.push_back(std::make_unique<btPoint2PointConstraint>(*apxBodies[uFirst], btVector3(-0.25f, 0.0f, 0.0f)));
            xWorld.addConstraint(apxJoints.back().get(), true);
            for (u32 i = 0; i + 1 < LINKS; ++i)
            {
                // The twist axis (x) along the chain, halfway between the two links.
                btTransform xA, xB;
                xA.setIdentity();
                xB.setIdentity();
                xA.setOrigin(btVector3(0.5f * LINK_GAP, 0.0f, 0.0f));
                xB.setOrigin(btVector3(-0.5f * LINK_GAP, 0.0f, 0.0f));
                auto pxLink = std::make_unique<btConeTwistConstraint>(*apxBodies[uFirst + i], *apxBodies[uFirst + i + 1],
                                                                      xA, xB);
                pxLink->setLimit(SWING, SWING, TWIST);
                // Taken before the owner is moved into apxJoints; the joint itself stays where it
                // is, so the pointer remains good.
                apxLinks.push_back(pxLink.get());
                xWorld.addConstraint(pxLink.get(), true);
                apxJoints.push_back(std::move(pxLink));
            }
        }
    }
    ~ReferenceChains()
    {
        // Runs before the base class's destructor, so the joints leave the world while the bodies
        // they refer to are still in it.
        for (auto& j : apxJoints)
            xWorld.removeConstraint(j.get());
    }
    // The same measure as in our world: each frame's origin is taken from its body's coordinates
    // to world coordinates, and the two should coincide.
    float WorstGap() const
    {
        float f = 0.0f;
        for (const btConeTwistConstraint* j : apxLinks)
        {
            const btVector3 a = j->getRigidBodyA().getWorldTransform() * j->getAFrame().getOrigin();
            const btVector3 b = j->getRigidBodyB().getWorldTransform() * j->getBFrame().getOrigin();
            f = std::max(f, static_cast<float>((a - b).length()));
        }
        return f;
    }
};

void RunChains(benchmark::State& xState)
{
    Timing t;
    float fOurGap = 0.0f, fReferenceGap = 0.0f;
    for (auto _ : xState)
    {
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            Kelto_BenchStartPhysics(iPass == 1);
            OurChains xOurs;
            const double d = Kelto_BenchSeconds([&] {
                for (u32 i = 0; i < STEPS; ++i)
                {
                    xOurs.xClock.StepFrames(1, STEP);
                    Kelto_Physics_System::Update();
                }
            });
            (iPass ? t.dOursShared : t.dOurs) += d;
            // Measured after the clock has stopped and while the world still exists, as it is
            // destroyed at the end of the pass.
            fOurGap = std::max(fOurGap, xOurs.WorstGap());
        }
        ReferenceChains xReference;
        t.dReference += Kelto_BenchSeconds([&] {
            for (u32 i = 0; i < STEPS; ++i)
                xReference.xWorld.stepSimulation(STEP, 0);
        });
        fReferenceGap = std::max(fReferenceGap, xReference.WorstGap());
    }
    // The check uses the worst gap over all iterations and both passes, after the loop. Failing it
    // returns before any counter is set.
    if (Kelto_BenchSidesDiffer(fOurGap > JOINT_GAP_TOLERANCE || fReferenceGap > JOINT_GAP_TOLERANCE))
    {
        Kelto_BenchCheckFailed(xState, "worst joint gap ours %.4f m, reference %.4f m: beyond %.2f m",
                               static_cast<double>(fOurGap), static_cast<double>(fReferenceGap),
                               static_cast<double>(JOINT_GAP_TOLERANCE));
        return;
    }
    const double dRatio = t.dOurs > 0.0 ? t.dReference / t.dOurs : 0.0;
    const double dShared = t.dOursShared > 0.0 ? t.dReference / t.dOursShared : 0.0;
    xState.counters["ratio_to_reference"] = dRatio;
    xState.counters["ratio_with_workers"] = dShared;
    std::printf("%u chains of %u: ours %.3f ms, with %u workers %.3f ms, reference %.3f ms a step; ratio %.3f, with "
                "workers %.3f; worst joint gap at the end ours %.4f m, reference %.4f m\n",
                CHAINS, LINKS, 1000.0 * t.dOurs / (STEPS * xState.iterations()),
                Kelto_Task_System::GetNumWorkerThreads(), 1000.0 * t.dOursShared / (STEPS * xState.iterations()),
                1000.0 * t.dReference / (STEPS * xState.iterations()), dRatio, dShared, fOurGap, fReferenceGap);
}

void BM_Chains100_Steps(benchmark::State& s) { RunChains(s); }

// Each wrapper fixes the number of crates, a multiple of ten, and the form of the run, so that the
// framework can register it as a row of its own.
void BM_Crates100_Steps(benchmark::State& s) { Run(s, 100, false); }
void BM_Crates1000_Steps(benchmark::State& s) { Run(s, 1000, false); }
void BM_Crates100_Frames(benchmark::State& s) { Run(s, 100, true); }
void BM_Crates1000_Frames(benchmark::State& s) { Run(s, 1000, true); }
} // namespace

// The number of iterations is fixed because each one simulates the run three times: ours twice and
// the reference once. The framework's own time covers all three and their setup, so the counters
// and the printed line are what compares the two sides.
BENCHMARK(BM_Crates100_Steps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Crates1000_Steps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Crates100_Frames)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Crates1000_Frames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Chains100_Steps)->Unit(benchmark::kMillisecond)->Iterations(2);

KELTO_BENCH_MAIN()
