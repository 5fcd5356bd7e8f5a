/*
 * Checks how the solver turns contacts into velocity and position changes on rigid bodies, and
 * when it must leave them untouched. The tests with hand-made contacts follow one order: register
 * bodies with FindBody, add contacts, Finalise, Solve. The island tests hand the whole sequence to
 * SolveIsland instead. Solver bodies and contacts live in the solver's own block, so outcomes are
 * read from the rigid body instances after the solve.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

// Up is -y: a contact normal (0, -1, 0) pushes a body up.
namespace
{
// The block comes from std::aligned_alloc, so it has to go back through std::free; unique_ptr's
// default deleter would not do.
struct SolverFreeBlock
{
    void operator()(void* p) const { std::free(p); }
};

class KeltoPhysicsSolver : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        m_pBlock.reset(std::aligned_alloc(16, Platform_GetSolverBufferSize()));
        m_pxSolver = Kelto_Physics_Solver::Begin(m_pBlock.get());
    }
    // Makes an awake unit cube centred on xAt. With half extents of 0.5 and +y pointing down, a
    // centre at y = -0.5 puts the underside exactly at y = 0. pfnCreate picks the kind of body.
    Kelto_Physics_RigidBodyInstance* Box(const Kelto_AVector3& xAt,
                                         int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        // SetDefinition takes no argument, so m_pxDefinition must already be assigned.
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->Wake();
        return p;
    }
    // Every box definition is built from this one shape's address, so it is a fixture member that
    // lasts for the whole test.
    Kelto_CollisionObject_Box m_xShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    std::unique_ptr<void, SolverFreeBlock> m_pBlock;
    Kelto_Physics_Solver* m_pxSolver = nullptr;
};

const Kelto_AVector3 s_xSolverUp(0.0f, -1.0f, 0.0f);
} // namespace

TEST_F(KeltoPhysicsSolver, ShallowDepthIsCorrectedByVelocityDeepDepthByThePositionPass)
{
    struct Case
    {
        float fDepth;
        float fBias;
        float fUpVelocity; // per step, kept by the body
        float fUpMove;     // moved at write-back
    };
    // Both biases are 0.4 x depth: 0.4 x 0.03 = 0.012 and 0.4 x 0.1 = 0.04. What differs is where
    // the bias ends up: the shallow case keeps it as velocity with no move, the deep case moves
    // the body and keeps no velocity.
    for (const Case& c : {Case{0.03f, 0.012f, 0.012f, 0.0f}, Case{0.1f, 0.04f, 0.0f, 0.04f}})
    {
        // Starting over on the same block drops the previous case's body and contacts; otherwise
        // the count of 2 below would fail on the second pass.
        m_pxSolver = Kelto_Physics_Solver::Begin(m_pBlock.get());
        Kelto_Physics_RigidBodyInstance* p = Box(Kelto_AVector3(0.0f, -0.5f, 0.0f));
        // Without bounce, the bias is the only thing that can give the resting body an upward
        // speed.
        p->m_fRestitution = 0.0f;
        Kelto_Physics_Solver_Body* pxBody = Kelto_Physics_Solver::FindBody(m_pxSolver, p, true);
        ASSERT_NE(pxBody, nullptr);
        // Two contacts under the centre, so that nothing turns.
        Kelto_Physics_ContactCluster xCluster;
        xCluster.m_pxNext = nullptr;
        xCluster.m_uNumberOfContacts = 2;
        xCluster.m_xNormal = s_xSolverUp;
        xCluster.m_axContacts[0] = Kelto_AVector3(0.0f, 0.0f, 0.0f);
        xCluster.m_axContacts[1] = Kelto_AVector3(0.0f, 0.0f, 0.0f);
        // The plane is a distance along the up normal. The centre at y = -0.5 projects to 0.5, so
        // the first case puts the plane at 0.53, which leaves a depth of 0.03.
        xCluster.m_fDeepestPlane = p->m_xPosition.Dot(s_xSolverUp) + c.fDepth;
        Kelto_Physics_Solver::AddEnvironmentContacts(m_pxSolver, p, pxBody, xCluster);
        ASSERT_EQ(m_pxSolver->m_uNumberOfSingleBodyContacts, 2u);
        EXPECT_NEAR(m_pxSolver->GetSingleBodyContacts()[0].m_fPositionBias, c.fBias, 1e-6f);
        Kelto_Physics_Solver::Finalise(m_pxSolver);
        Kelto_Physics_Solver::Solve(m_pxSolver);
        EXPECT_NEAR(p->m_xLinearVelocity.Dot(s_xSolverUp), c.fUpVelocity, 1e-5f) << c.fDepth;
        EXPECT_NEAR(p->m_xPosition.y, -0.5f - c.fUpMove, 1e-5f) << c.fDepth;
        Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
    }
}

TEST_F(KeltoPhysicsSolver, RestitutionTargetAndAStaticPartnerLeftAlone)
{
    // A falls onto a lift that rises at 0.3 a step: they close at 0.5, restitution 0.5 x 0.5.
    Kelto_Physics_RigidBodyInstance* a = Box(Kelto_AVector3(0.0f, -1.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(0.0f, 0.0f, 0.0f),
                                             &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    a->m_xLinearVelocity = s_xSolverUp * -0.2f;
    b->m_xLinearVelocity = s_xSolverUp * 0.3f;
    const Kelto_AVector3 xLiftAt = b->m_xPosition;
    Kelto_Physics_Solver::FindBody(m_pxSolver, a, true);
    Kelto_Physics_Solver::FindBody(m_pxSolver, b, true);
    // Both offsets name the same world point: -1.0 + 0.5 and 0.0 - 0.5 are both y = -0.5. The
    // depth of 0.01 is passed in separately and does not follow from the positions.
    Kelto_Physics_Solver::AddContact(m_pxSolver, a, Kelto_AVector3(0.0f, 0.5f, 0.0f), b, Kelto_AVector3(0.0f, -0.5f, 0.0f),
                                     s_xSolverUp, 0.01f);
    const Kelto_Physics_Solver_Contact& r = m_pxSolver->GetPairContacts()[0];
    // Combined restitution 0.25 times the closing speed 0.5 gives 0.125. The bias would be just
    // 0.4 x 0.01 = 0.004, so restitution wins.
    EXPECT_NEAR(r.m_fRestitutionTarget, 0.125f, 1e-6f);
    EXPECT_EQ(r.m_fPositionBias, 0.0f) << "restitution above 0.4 x depth drops the bias";
    Kelto_Physics_Solver::Finalise(m_pxSolver);
    Kelto_Physics_Solver::Solve(m_pxSolver);
    // With the lift held at 0.3, a has to leave at 0.425 upwards.
    EXPECT_NEAR((a->m_xLinearVelocity - b->m_xLinearVelocity).Dot(s_xSolverUp), 0.125f, 1e-5f);
    // Zero tolerance: the lift must keep its exact velocity and position, not merely come close.
    EXPECT_VEC_NEAR(b->m_xLinearVelocity, s_xSolverUp * 0.3f, 0.0f);
    EXPECT_VEC_NEAR(b->m_xPosition, xLiftAt, 0.0f);
}

TEST_F(KeltoPhysicsSolver, BodiesOnlyOrEveryBodyAsleepWriteNothing)
{
    Kelto_Physics_RigidBodyInstance* p = Box(Kelto_AVector3(0.0f, -3.0f, 0.0f));
    p->m_xLinearVelocity = Kelto_AVector3(0.1f, 0.0f, 0.0f);
    Kelto_Physics_Solver::FindBody(m_pxSolver, p, true);
    // Plants a wrong velocity in the solver's copy. With no contacts Solve must not write back, so
    // a stray write would show up as 9 on the instance.
    m_pxSolver->GetBodies()[0].m_xLinearVelocity = Kelto_AVector3(9.0f, 0.0f, 0.0f);
    Kelto_Physics_Solver::Solve(m_pxSolver);
    EXPECT_VEC_NEAR(p->m_xLinearVelocity, Kelto_AVector3(0.1f, 0.0f, 0.0f), 0.0f);

    Kelto_Physics_Island::ResetAll();
    Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
    pxIsland->AddBody(p);
    // Sleep is set after the body joins the island, so the island holds one body and no awake one.
    p->SetFlag(KELTO_RB_ASLEEP, true);
    Kelto_Physics_Solver::SolveIsland(pxIsland);
    EXPECT_VEC_NEAR(p->m_xLinearVelocity, Kelto_AVector3(0.1f, 0.0f, 0.0f), 0.0f);
    Kelto_Physics_Island::ResetAll();
}

TEST_F(KeltoPhysicsSolver, IslandPastTheBlockKeepsWhatFitsAndSolvesIt)
{
    ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3)},
                          {{-80.0f, 0.0f, -80.0f}, {80.0f, 0.0f, -80.0f}, {80.0f, 0.0f, 80.0f}, {-80.0f, 0.0f, 80.0f}}));
    // 300 bodies fit, but their floor contacts pass the three-quarter budget; more bodies than the block holds
    // do not fit at all. Each body is 0.05 m into the floor.
    const u32 uTooMany = Platform_GetSolverBufferSize() / sizeof(Kelto_Physics_Solver_Body) + 100u;
    for (u32 uBodies : {300u, uTooMany})
    {
        Kelto_Physics_Island::ResetAll();
        Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
        std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
        for (u32 i = 0; i < uBodies; ++i)
        {
            // Rows of 75 at 2 m spacing leave 1 m between unit cubes, so they touch the floor but
            // not each other. The centre at -0.45 puts the underside at y = 0.05, below the floor
            // at 0.
            Kelto_Physics_RigidBodyInstance* p = Box(Kelto_AVector3(-75.0f + 2.0f * static_cast<float>(i % 75), -0.45f,
                                                                    -75.0f + 2.0f * static_cast<float>(i / 75)));
            pxIsland->AddBody(p);
            apxBodies.push_back(p);
        }
        // Created anew for each body count and before the solve, so an assert from one count is
        // not credited to the other.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Physics_Solver::SolveIsland(pxIsland);
        // Running out of room for contacts alone must not raise this assert; only running out of
        // room for bodies does.
        EXPECT_EQ(xAsserts.Has("Physics Solver Buffer full, expect broken behaviour"), uBodies == uTooMany);
        u32 uMoved = 0;
        // Up is -y, so a pushed-out body has a smaller y; one left alone still equals -0.45 and is
        // not counted.
        for (Kelto_Physics_RigidBodyInstance* p : apxBodies)
            uMoved += p->m_xPosition.y < -0.45f;
        if (uBodies == uTooMany)
        {
            EXPECT_EQ(uMoved, 0u) << "the bodies alone spend the budget";
        }
        else
        {
            // The bodies whose contacts were added before the budget was spent are pushed out, the rest not.
            EXPECT_GT(uMoved, 10u);
            EXPECT_LT(uMoved, uBodies);
        }
        // The next count places its boxes at the same spots, so these have to be gone first.
        for (Kelto_Physics_RigidBodyInstance* p : apxBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
    }
    Kelto_Physics_Island::ResetAll();
}
