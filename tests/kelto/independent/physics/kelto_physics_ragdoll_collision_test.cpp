/*
 * Checks how ragdoll parts make contacts, how joint limits become solver rows, and how whole
 * ragdolls settle. The contact tests do by hand what a physics step would: they build an island,
 * give the ragdolls' parts and any touched body a solver body, and then call CollideIsland and
 * read the contact count from the solver. The joint tests skip ragdolls and set up single
 * cone-twist rows from two bare bodies. The rest cover island order, box queries, a ragdoll solved
 * alone and a full simulation run twice. Islands, reports, gravity and task settings are global,
 * so tests reset them around their own use.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_maths.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"
#include "kelto_physics_ragdoll_test_support.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_collisionmesh.h"

using namespace Kelto_Physics_RagdollMaths;

namespace
{
const Kelto_Matrix_3x3 s_xRagdollIdentity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
// Local y along world x: a chain made with it lies flat.
const Kelto_Matrix_3x3 s_xLying(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
// As a swing or twist limit this is wide enough to keep that row inactive, which lets a test look
// at the remaining rows alone.
const float s_fRagdollPi = 3.14159265358979f;

Kelto_AVector3 V(float x, float y, float z)
{
    return Kelto_AVector3(x, y, z);
}

// A solver block of the platform's size, for building rows by hand.
class SolverBlock
{
public:
    // The solver lives inside this raw block: Begin returns the pointer to use, while the
    // destructor frees the block itself, so the two pointers are kept apart.
    SolverBlock() : m_pBlock(std::aligned_alloc(64, Platform_GetSolverBufferSize()))
    {
        m_pxSolver = Kelto_Physics_Solver::Begin(m_pBlock);
    }
    ~SolverBlock() { std::free(m_pBlock); }
    Kelto_Physics_Solver* operator->() { return m_pxSolver; }
    Kelto_Physics_Solver* Get() { return m_pxSolver; }

private:
    void* m_pBlock;
    Kelto_Physics_Solver* m_pxSolver;
};

class KeltoPhysicsRagdollCollision : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        // The time scale is shared by all tests in the process, so it is put back to 1 before each
        // one.
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pxDescription = Kelto_TestRagdollDescription("Chain3", Kelto_TestRagdollSpec());
    }
    // Creates a ragdoll at xAt from the given description, or from the fixture's three-part chain
    // when none is passed. A failed creation records a test failure and returns null, so callers
    // check the pointer before using it.
    Kelto_Physics_Ragdoll* Make(const Kelto_Vector_3& xAt, const Kelto_Matrix_3x3& xOrientation = s_xRagdollIdentity,
                                const Kelto_Physics_Ragdoll_Description* pxDescription = nullptr)
    {
        // The ragdoll gets a raw pointer to this animation, so the fixture keeps the object for
        // the rest of the test. Its bone count has to come from the same description as the
        // ragdoll's.
        m_apxAnims.push_back(std::make_unique<Kelto_TestRagdollAnimation>(
            (pxDescription ? pxDescription : m_pxDescription)->GetNumBones()));
        const s32 iHandle = Kelto_Physics_Ragdoll::Create(pxDescription ? pxDescription : m_pxDescription,
                                                          m_apxAnims.back().get(), xAt, xOrientation, 0.0f);
        EXPECT_NE(-1, iHandle);
        return iHandle == -1 ? nullptr : Kelto_Physics_Ragdoll::GetFromHandle(iHandle);
    }
    // Both ragdolls in one island, every part a solver body, then their island contacts.
    u32 IslandContacts(std::vector<Kelto_Physics_Ragdoll*> apxRagdolls)
    {
        // Drops the islands of an earlier call while the ragdolls themselves stay, so one test can
        // call this repeatedly with different flags. The solver block is new on every call too, so
        // counts do not add up between calls.
        Kelto_Physics_Island::ResetAll();
        Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
        SolverBlock xSolver;
        for (Kelto_Physics_Ragdoll* pxRagdoll : apxRagdolls)
        {
            pxIsland->AddRagdoll(pxRagdoll);
            for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects(); ++i)
                Kelto_Physics_Solver::FindBody(xSolver.Get(), pxRagdoll->GetCollisionObject(i), true);
        }
        // Runs after the loop, so that parts of both ragdolls already have solver bodies when
        // pairs between them are examined.
        Kelto_Physics_Ragdoll::CollideIsland(pxIsland->GetRagdolls(), xSolver.Get());
        const u32 uContacts = xSolver->m_uNumberOfPairContacts;
        Kelto_Physics_Island::ResetAll();
        return uContacts;
    }
    const Kelto_Physics_Ragdoll_Description* m_pxDescription = nullptr;
    // Held by unique_ptr so that the animations keep their addresses when the vector grows.
    std::vector<std::unique_ptr<Kelto_TestRagdollAnimation>> m_apxAnims;
    Kelto_TestClock m_xClock;
};

// Two body states and their solver bodies, joined at their centres' midpoint.
struct JointPair
{
    JointPair()
    {
        // Both bodies start at rest with unrotated axes, so whatever error the rows report comes
        // from the lean, twist or anchor a test sets afterwards.
        for (Kelto_Physics_BodyState* b : {&m_xA, &m_xB})
        {
            b->m_xInverseInertiaWorld = Kelto_Maths::IdentityAMatrix3x3;
            b->m_xOrientation = Kelto_Maths::IdentityAMatrix3x3;
            b->m_xPosition.Zero();
            b->m_xPreviousPosition.Zero();
            b->m_xLinearVelocity.Zero();
            b->m_xAngularVelocity.Zero();
        }
        for (Kelto_Physics_Solver_Body* s : {&m_xSolverA, &m_xSolverB})
        {
            s->m_xInverseInertiaWorld = Kelto_Maths::IdentityAMatrix3x3;
            s->m_fInverseMass = 1.0f;
        }
        // With B one unit along z, A's anchor at +0.5 and B's default anchor at -0.5 both land on
        // z = 0.5, so the joint starts with no gap.
        m_xB.m_xPosition = V(0.0f, 0.0f, 1.0f);
    }
    // B's third axis leans from A's by roughly a towards A's first axis and b towards its second.
    void Lean(float a, float b)
    {
        // The new third axis is (sin a, sin b, 1) normalised; the other two come from cross
        // products with world y, which keeps the frame orthogonal. With a = b = 0 this gives the
        // identity. The orientation is replaced, not added to, so a later call undoes an earlier
        // one.
        Kelto_AVector3 z(std::sin(a), std::sin(b), 1.0f);
        z.NormaliseReturningMagnitude();
        Kelto_AVector3 x = V(0.0f, 1.0f, 0.0f) ^ z;
        x.NormaliseReturningMagnitude();
        m_xB.m_xOrientation = FromRows(x, z ^ x, z);
    }
    void Twist(float t)
    {
        // A turn by t about z, the joint's axis. It also overwrites any earlier Lean, so the swing
        // is back to zero.
        m_xB.m_xOrientation = FromRows(V(std::cos(t), std::sin(t), 0.0f), V(-std::sin(t), std::cos(t), 0.0f), V(0, 0, 1));
    }
    // Builds fresh rows from the current poses. In the result's m_uFlags, bit 1 is the first swing
    // row (or the elliptic one), bit 2 the second swing row and bit 4 the twist row. Moving
    // xAnchorB opens a gap at the joint without moving either body.
    Kelto_Physics_Solver_ConeTwistConstraint Rows(float fSwing1, float fSwing2, float fTwist,
                                                  const Kelto_AVector3& xAnchorB = V(0.0f, 0.0f, -0.5f))
    {
        Kelto_Physics_Solver_ConeTwistConstraint xRow;
        Kelto_Physics_SetupConeTwistRows(xRow, &m_xSolverA, m_xA, V(0.0f, 0.0f, 0.5f), Kelto_Maths::IdentityAMatrix3x3,
                                         &m_xSolverB, m_xB, xAnchorB, Kelto_Maths::IdentityAMatrix3x3, 0.001f, fSwing1,
                                         fSwing2, fTwist);
        return xRow;
    }
    Kelto_Physics_BodyState m_xA, m_xB;
    Kelto_Physics_Solver_Body m_xSolverA{}, m_xSolverB{};
};
} // namespace

TEST_F(KeltoPhysicsRagdollCollision, PartsOfOneRagdollNeverCollideAndFlag0x200KeepsOthersOff)
{
    Kelto_Physics_Ragdoll* pxA = Make(Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    // Only 0.05 beside A, so the two chains overlap from the start and contacts appear without
    // stepping the simulation.
    Kelto_Physics_Ragdoll* pxB = Make(Kelto_Vector_3(0.05f, 5.0f, 0.0f));
    ASSERT_TRUE(pxA && pxB);
    pxA->m_uFlags &= ~static_cast<u32>(Kelto_Physics_Ragdoll::FLAG_NO_RAGDOLL_COLLISIONS);
    // Alone, its overlapping neighbours make no contact.
    EXPECT_EQ(0u, IslandContacts({pxA}));
    // B keeps 0x200: only the pairs seen from A's side, A's parts before B's in the island.
    const u32 uFromA = IslandContacts({pxA, pxB});
    EXPECT_GT(uFromA, 0u);
    // Now both ragdolls carry the flag, so neither side looks for the other and the same overlap
    // gives no contact.
    pxA->m_uFlags |= Kelto_Physics_Ragdoll::FLAG_NO_RAGDOLL_COLLISIONS;
    EXPECT_EQ(0u, IslandContacts({pxA, pxB}));
    // A part with its collisions off is left out from both sides.
    pxA->m_uFlags &= ~static_cast<u32>(Kelto_Physics_Ragdoll::FLAG_NO_RAGDOLL_COLLISIONS);
    // Ragdoll A has its flag cleared again and would find these parts, as it did above; the flag
    // on the parts themselves has to stop it.
    for (u32 i = 0; i < pxB->GetNumCollisionObjects(); ++i)
        pxB->GetCollisionObject(i)->SetFlags(Kelto_Physics_Ragdoll_CollisionObject::FLAG_NO_COLLISIONS);
    EXPECT_EQ(0u, IslandContacts({pxA, pxB}));
}

TEST_F(KeltoPhysicsRagdollCollision, APartLyingOnAMovingBodyTakesItsRestFrame)
{
    struct Case
    {
        float y;
        bool bResting;
    };
    // Up is -y in this test. A normal counts as resting only when it is steeper than 45 degrees:
    // -0.70710677 is exactly at the limit and is refused, while -0.72 is accepted.
    const Case axCases[] = {{-0.72f, true}, {-0.70710677f, false}, {-0.7f, false}, {1.0f, false}, {-1.0f, true}};
    for (const Case& c : axCases)
        EXPECT_EQ(c.bResting, Kelto_Physics_Ragdoll::IsRestingNormal(V(0.0f, c.y, 0.0f))) << c.y;

    // A lift whose top is at y = -0.5 (the parts lie on its -y side) holds the ragdoll's bottom part.
    Kelto_CollisionObject_Box xDeck(-2.0f, 2.0f, -0.5f, 0.5f, -2.0f, 2.0f);
    Kelto_Physics_RigidBodyInstance* pxLift =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateExternallyControlled());
    // SetDefinition takes no argument, so the pointer has to be in place before it is called.
    pxLift->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xDeck);
    pxLift->SetDefinition();
    pxLift->TeleportPosition(V(0.0f, 0.0f, 0.0f));
    // Without a rest frame of its own the lift would have none to hand to the ragdoll, which is
    // what GetRestFrame is checked for below.
    pxLift->SetOwnRestFrame(true);
    pxLift->SetOwnerGuid(1234);
    // Turned over so the chain reaches away from the deck's top, with its first part sunk 0.02 into
    // the deck: the contact exists from the first step.
    const Kelto_Matrix_3x3 xDown(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(Kelto_Vector_3(0.0f, -0.5f + 0.02f, 0.0f), xDown);
    ASSERT_NE(nullptr, pxRagdoll);
    pxRagdoll->m_uFlags |= Kelto_Physics_Ragdoll::FLAG_REPORT_OBJECT_IMPACTS;
    // The lift is not part of the static scene, so the flag that skips such bodies is cleared
    // before colliding.
    pxRagdoll->m_uFlags &= ~static_cast<u32>(Kelto_Physics_Ragdoll::FLAG_SKIP_DYNAMIC);
    // No broadphase step runs here, so the lift is entered by hand as a candidate for the
    // ragdoll's parts.
    pxRagdoll->GetOverlapList().AddUnique(pxLift);
    Kelto_Physics_Island::ResetAll();
    Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
    pxIsland->AddRagdoll(pxRagdoll);
    SolverBlock xSolver;
    Kelto_Physics_Solver::FindBody(xSolver.Get(), pxLift, true);
    for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects(); ++i)
        Kelto_Physics_Solver::FindBody(xSolver.Get(), pxRagdoll->GetCollisionObject(i), true);
    // With up as -y, +y moves the part into the deck. The lift stands still, so the whole 0.05 is
    // closing speed and should come back as the reported impact.
    pxRagdoll->GetCollisionObject(0)->m_xBody.m_xLinearVelocity = V(0.0f, 0.05f, 0.0f);
    Kelto_Physics_Ragdoll::CollideIsland(pxIsland->GetRagdolls(), xSolver.Get());
    EXPECT_GT(xSolver->m_uNumberOfPairContacts, 0u);
    EXPECT_NE(nullptr, pxRagdoll->GetRestFrame());
    EXPECT_TRUE((pxRagdoll->m_uFlags & Kelto_Physics_Ragdoll::FLAG_TOUCHED_OBJECT) != 0);
    EXPECT_EQ(1234u, pxRagdoll->GetCollisionReport().m_uOtherGuid);
    EXPECT_NEAR(0.05f, pxRagdoll->GetCollisionReport().m_fImpact, 1e-3f);
    Kelto_Physics_Island::ResetAll();
}

TEST_F(KeltoPhysicsRagdollCollision, OnlyImpactsIntoTheSurfaceAreSentAndEachOnce)
{
    struct Case
    {
        Kelto_AVector3 v;
        bool bSent;
    };
    // Measured against the normal (0, 1, 0): sliding along the surface and leaving it are not
    // sent, and only the last case, moving into it, is.
    const Case axCases[] = {{V(1.0f, 0.0f, 0.0f), false}, {V(0.0f, 0.1f, 0.0f), false}, {V(0.0f, -0.1f, 0.0f), true}};
    for (const Case& c : axCases)
    {
        // The report list is global; emptying it makes GetFirst return either this case's report
        // or null.
        Kelto_Physics_CollisionFXReport::ClearAll();
        Kelto_Physics_Ragdoll_CollisionReport xReport;
        xReport.RecordEnvironmentHit(c.v, V(1.0f, 2.0f, 3.0f), V(0.0f, 1.0f, 0.0f), 17);
        xReport.Send(55);
        const Kelto_Physics_CollisionFXReport* pxSent = Kelto_Physics_CollisionFXReport::GetFirst();
        EXPECT_EQ(c.bSent, pxSent != nullptr);
        if (pxSent)
        {
            EXPECT_EQ(55u, pxSent->GetFirstGuid());
            EXPECT_EQ(17u, pxSent->GetSurfaceValue());
            // Per second, not per step.
            EXPECT_NEAR(-9.0f, pxSent->GetVelocity().y, 1e-4f);
            // A null next pointer shows that one Send made exactly one report. The velocity above
            // went in as -0.1 per step and came out as -0.1 x 90 = -9 per second.
            EXPECT_EQ(nullptr, pxSent->GetNext());
        }
        // Sending again must leave the head of the list as it was: still null in the first two
        // cases, and the same report in the third.
        xReport.Send(55);
        EXPECT_EQ(pxSent, Kelto_Physics_CollisionFXReport::GetFirst()) << "sent twice";
    }
    // Leaves no report behind for the next test, as the list outlives this one.
    Kelto_Physics_CollisionFXReport::ClearAll();
}

TEST_F(KeltoPhysicsRagdollCollision, JointLimitsActAtLeastAtPiOver128)
{
    // All limits are passed as 0, yet rows start to act only above π/128, about 0.0245. A lean of
    // 0.012 reads as roughly 0.018 and stays inactive; 0.04 reads as roughly 0.06 and acts.
    JointPair xPair;
    // The angle measure reads small angles about half as large again: 0.012 rad reads below π/128, 0.04 above.
    xPair.Lean(0.012f, 0.0f);
    EXPECT_EQ(0u, xPair.Rows(0.0f, 0.0f, 0.0f).m_uFlags);
    xPair.Lean(0.04f, 0.0f);
    // Masked because only the first swing row is in question here; the twist checks below compare
    // the whole value instead.
    EXPECT_EQ(1u, xPair.Rows(0.0f, 0.0f, 0.0f).m_uFlags & 1u);
    xPair.Twist(0.012f);
    EXPECT_EQ(0u, xPair.Rows(0.0f, 0.0f, 0.0f).m_uFlags);
    xPair.Twist(0.04f);
    EXPECT_EQ(4u, xPair.Rows(0.0f, 0.0f, 0.0f).m_uFlags);
}

TEST_F(KeltoPhysicsRagdollCollision, SwingLimitsAreOneEllipseOrTwoSeparateRows)
{
    struct Case
    {
        float fSwing1, fSwing2;
        float a, b;
        u32 uFlags;
    };
    // In the elliptic cases the lean is outside when (a/swing1)² + (b/swing2)² exceeds 1: 0.6 and
    // 0.35 give about 1.44 + 1.36 = 2.8, while 0.2 and 0.1 give about 0.16 + 0.11 = 0.27. In the
    // separate cases each angle is held against its own limit, so 0.6 > 0.5 sets bit 1 and 0.35 >
    // 0.2 sets bit 2.
    const Case axCases[] = {
        {0.5f, 0.3f, 0.6f, 0.35f, 1u}, // 2 x 0.3 > 0.5: one elliptic row
        {0.5f, 0.3f, 0.2f, 0.1f, 0u},  // inside the ellipse
        {0.5f, 0.2f, 0.6f, 0.35f, 3u}, // 2 x 0.2 < 0.5: both rows
        {0.5f, 0.2f, 0.6f, 0.0f, 1u},
        {0.5f, 0.2f, 0.0f, 0.35f, 2u},
    };
    for (const Case& c : axCases)
    {
        JointPair xPair;
        xPair.Lean(c.a, c.b);
        // The twist limit is π, so bit 4 stays clear and the flags can be compared as a whole.
        const Kelto_Physics_Solver_ConeTwistConstraint xRow = xPair.Rows(c.fSwing1, c.fSwing2, s_fRagdollPi);
        EXPECT_EQ(c.uFlags, xRow.m_uFlags) << c.fSwing1 << "/" << c.fSwing2 << " at " << c.a << ", " << c.b;
        for (int k = 0; k < 2; ++k)
        {
            // Only active swing rows are looked at: each must have a positive target to push back
            // with, and must start with no accumulated impulse.
            if (xRow.m_uFlags & (1u << k))
            {
                EXPECT_GT(xRow.m_afTarget[k], 0.0f);
                EXPECT_EQ(0.0f, xRow.m_afImpulse[k]);
            }
        }
    }
}

TEST_F(KeltoPhysicsRagdollCollision, AnchorsWithinAMillimetreGiveNoLinearError)
{
    struct Case
    {
        float fGap;
        float fError;
    };
    // The error is the gap less 0.001, and not below zero: 0.0011 leaves 0.0001 and 0.101 leaves
    // 0.1, so the allowance is subtracted from large gaps as well.
    const Case axCases[] = {{0.0f, 0.0f}, {0.0009f, 0.0f}, {0.0011f, 0.0001f}, {0.101f, 0.1f}};
    for (const Case& c : axCases)
    {
        JointPair xPair;
        const Kelto_Physics_Solver_ConeTwistConstraint xRow = xPair.Rows(s_fRagdollPi, s_fRagdollPi, s_fRagdollPi, V(c.fGap, 0.0f, -0.5f));
        EXPECT_NEAR(c.fError, xRow.m_xError.x, 1e-6f) << c.fGap;
        // Both anchors sit at z = 0.5 whatever the gap in x, so this component is exactly zero and
        // needs no tolerance.
        EXPECT_EQ(0.0f, xRow.m_xError.z);
    }
}

namespace
{
// Every part's pose and velocities, bit by bit.
std::string PartState()
{
    // Collects raw bytes rather than printed numbers, so two runs match only if every float has
    // the same bits; even 0 and -0 would differ. Ragdolls are appended in ForEach order, so that
    // order has to agree between the runs too.
    std::string sState;
    Kelto_Physics_Ragdoll::ForEach([&sState](Kelto_Physics_Ragdoll* pxRagdoll) {
        for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects(); ++i)
        {
            const Kelto_Physics_BodyState& b = pxRagdoll->GetCollisionObject(i)->m_xBody;
            // Of each vector only x, y and z are appended, so that any further bytes in the type
            // cannot affect the comparison.
            const Kelto_AVector3* apxVectors[] = {&b.m_xPosition, &b.m_xLinearVelocity, &b.m_xAngularVelocity};
            for (const Kelto_AVector3* v : apxVectors)
                sState.append(reinterpret_cast<const char*>(v), 3 * sizeof(float));
        }
        // Marks the ragdoll as asleep or awake, so runs that end in the same positions but differ
        // in sleep state do not match.
        sState += pxRagdoll->IsAsleep() ? 'z' : 'a';
    });
    return sState;
}
} // namespace

TEST_F(KeltoPhysicsRagdollCollision, TwentyRagdollsFallOnAFloorWithCratesAndRestTheSameOnOneOrFourWorkers)
{
    Kelto_TestRagdollSpec xSpec;
    xSpec.m_uBones = 11;
    xSpec.m_fSpacing = 0.2f;
    xSpec.m_fRadius = 0.06f;
    const Kelto_Physics_Ragdoll_Description* pxDescription = Kelto_TestRagdollDescription("Chain11", xSpec);
    // A chain has one joint fewer than it has bones: 11 bones give 10 joints.
    ASSERT_EQ(10u, pxDescription->GetNumJoints());
    Kelto_CollisionObject_Box xCrate(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Task_System::Initialise();
    Kelto_Physics_System::Initialise();
    std::vector<std::string> asRuns;
    // The first run works without multithreading and the second with it, split into up to four
    // pieces. Everything else is set up identically, so any difference in the final state comes
    // from how the work was divided.
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        Kelto_Task_System::SetMultithreaded(iRun == 1);
        Kelto_Physics_System::SetMaxTaskPieces(iRun == 1 ? 4 : 0);
        // Both runs must start from the same empty state. Gravity is set after the reset; unlike
        // in the lift test above, it points along -y, so up is +y here.
        Kelto_Physics_System::Reset();
        Kelto_Physics_System::SetGravityDirection(V(0.0f, -1.0f, 0.0f));
        ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3)},
                              {{-40.0f, 0.0f, -40.0f}, {-40.0f, 0.0f, 40.0f}, {40.0f, 0.0f, 40.0f}, {40.0f, 0.0f, -40.0f}}));
        for (int i = 0; i < 3; ++i)
        {
            Kelto_Physics_RigidBodyInstance* p =
                Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
            p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xCrate);
            p->SetDefinition();
            // The crates stand at x = -4, 0 and 4. Their half height is 0.5, so a centre at y =
            // 0.5 puts them right on the floor at y = 0.
            p->TeleportPosition(V(-4.0f + 4.0f * static_cast<float>(i), 0.5f, 1.0f));
            p->Wake();
        }
        // Comes after the Reset above, because the previous run's ragdolls were given raw pointers
        // to these animations.
        m_apxAnims.clear();
        // Two layers of ten, 0.5 apart in x, with z cycling through 0, 0.7 and 1.4. Ragdoll 13,
        // for example, starts at x = -3.5, y = 1.9, z = 0.7. Positions depend only on i, so both
        // runs drop the same pile.
        for (int i = 0; i < 20; ++i)
        {
            Kelto_Physics_Ragdoll* pxRagdoll =
                Make(Kelto_Vector_3(-5.0f + 0.5f * static_cast<float>(i % 10), 1.5f + 0.4f * static_cast<float>(i / 10),
                                    static_cast<float>(i % 3) * 0.7f),
                     s_xLying, pxDescription);
            ASSERT_NE(nullptr, pxRagdoll);
            // The crates are in their way.
            pxRagdoll->m_uFlags &= ~static_cast<u32>(Kelto_Physics_Ragdoll::FLAG_SKIP_DYNAMIC);
        }
        u32 uFrames = 0;
        // Stops as soon as no ragdoll is awake, or after 900 steps of 1/90 s, which is ten
        // seconds. Reaching the cap with something still moving fails the check below.
        for (; uFrames < 900 && Kelto_Physics_Ragdoll::GetNumAwake(); ++uFrames)
        {
            m_xClock.StepFrames(1, 1.0f / 90.0f);
            Kelto_Physics_System::Update();
        }
        EXPECT_EQ(0u, Kelto_Physics_Ragdoll::GetNumAwake()) << "after " << uFrames << " steps";
        // The ASSERT inside returns from the lambda only, so a bad part ends the check for its own
        // ragdoll while ForEach goes on with the others.
        Kelto_Physics_Ragdoll::ForEach([&xSpec](Kelto_Physics_Ragdoll* pxRagdoll) {
            for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects(); ++i)
            {
                const Kelto_AVector3& p = pxRagdoll->GetCollisionObject(i)->GetPosition();
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                // A part resting on the floor has its centre about one radius, 0.06, above it. The
                // check allows it to sink to half of that, 0.03, before it counts as having gone
                // through.
                EXPECT_GT(p.y, xSpec.m_fRadius * 0.5f) << "below the floor";
            }
        });
        asRuns.push_back(PartState());
        // The loop takes the head of the list each time and relies on Destroy to unlink it. The
        // state has already been saved by then.
        while (Kelto_Physics_System::s_pxDynamicList)
            Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    }
    // These settings are global, so they are put back before later tests run.
    Kelto_Physics_System::SetMaxTaskPieces(0);
    Kelto_Task_System::SetMultithreaded(true);
    Kelto_Task_System::Shutdown();
    // Comparing inside EXPECT_TRUE keeps thousands of raw bytes out of the failure message.
    EXPECT_TRUE(asRuns[0] == asRuns[1]) << "four workers";
}


// An island solves its ragdolls in handle order whatever order they joined in and wherever the
// heap put the pool's blocks: twenty ragdolls fill one block and part of a second, so the order
// crosses a block boundary, and the pool is made afresh several times so that the heap lays its
// blocks out both ways.
TEST_F(KeltoPhysicsRagdollCollision, AnIslandHoldsItsRagdollsInHandleOrderAcrossPoolBlocks)
{
    std::vector<std::vector<int>> aaiJoinOrders(3); // oldest first, newest first, from both ends
    std::vector<s32> aiExpected;
    for (int i = 0; i < 20; ++i)
    {
        aaiJoinOrders[0].push_back(i);
        aaiJoinOrders[1].push_back(19 - i);
        // Takes handles alternately from the low and high end: 0, 19, 1, 18 and so on up to 9, 10,
        // so each of the twenty appears once.
        aaiJoinOrders[2].push_back(i % 2 ? 19 - i / 2 : i / 2);
        aiExpected.push_back(i);
    }
    for (int iPool = 0; iPool < 8; ++iPool)
    {
        // Islands point at ragdolls, so they are cleared before the ragdoll pool is.
        Kelto_Physics_Island::ResetAll();
        Kelto_Physics_Ragdoll::Reset();
        std::vector<Kelto_Physics_Ragdoll*> apxRagdolls;
        for (int i = 0; i < 20; ++i)
        {
            apxRagdolls.push_back(Make(Kelto_Vector_3(3.0f * static_cast<float>(i), 5.0f, 0.0f)));
            ASSERT_NE(nullptr, apxRagdolls.back());
            // Handles must start again from 0 after the reset and follow creation order, as the
            // expected list 0 to 19 rests on it.
            ASSERT_EQ(i, apxRagdolls.back()->GetHandle());
        }
        for (const std::vector<int>& aiOrder : aaiJoinOrders)
        {
            Kelto_Physics_Island::ResetAll();
            Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
            for (int i : aiOrder)
                pxIsland->AddRagdoll(apxRagdolls[static_cast<size_t>(i)]);
            // A second join adds no second node.
            pxIsland->AddRagdoll(apxRagdolls[7]);
            std::vector<s32> aiHeld;
            // Walks the linked nodes from the head. Comparing the full list catches a wrong order,
            // a missing ragdoll and a doubled node alike.
            for (const Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
                aiHeld.push_back(n->m_pxRagdoll->GetHandle());
            EXPECT_EQ(aiExpected, aiHeld) << "pool " << iPool << ", joined from " << aiOrder.front();
        }
    }
    Kelto_Physics_Island::ResetAll();
}

TEST_F(KeltoPhysicsRagdollCollision, BoxQueriesFindRagdollsAndGrowTheirVector)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(nullptr, Make(Kelto_Vector_3(0.01f * static_cast<float>(i), 5.0f, 0.0f)));
    Kelto_Physics_Ragdoll* pxFar = Make(Kelto_Vector_3(20.0f, 5.0f, 0.0f));
    // Room for 10 but 12 ragdolls will match, so the query has to enlarge the vector; the capacity
    // of 20 checked below shows that it doubles.
    Kelto_Collection_Vector<Kelto_Physics_Ragdoll*> xFound(10, nullptr);
    Kelto_Physics_Broadphase_GetRagdollsInBox(Kelto_Bounding_Box(-1.0f, 1.0f, 4.0f, 7.0f, -1.0f, 1.0f), xFound);
    EXPECT_EQ(12u, xFound.GetSize());
    EXPECT_EQ(20u, xFound.GetCapacity());
    u32 uIndex = 0;
    EXPECT_FALSE(xFound.FindIndex(pxFar, uIndex));
    // The same vector is passed again with its 12 old entries still in it. A size of 1 afterwards
    // shows that the query replaces the contents instead of adding to them.
    Kelto_Physics_Broadphase_GetRagdollsInBox(Kelto_Bounding_Box(19.0f, 21.0f, 4.0f, 7.0f, -1.0f, 1.0f), xFound);
    ASSERT_EQ(1u, xFound.GetSize());
    EXPECT_EQ(pxFar, xFound[0]);
}

TEST_F(KeltoPhysicsRagdollCollision, ARagdollSolvedOnItsOwnPullsItsJointsTogether)
{
    Kelto_Physics_Ragdoll* pxRagdoll = Make(Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    ASSERT_NE(nullptr, pxRagdoll);
    // The last part pulled 0.1 m away along the chain: its joint stretches.
    pxRagdoll->GetCollisionObject(2)->m_xBody.m_xPosition += V(0.0f, 0.1f, 0.0f);
    // Needs neither an island nor a solver block from the caller. The solve shows up in the parts'
    // velocities: part 2 is drawn back along -y and part 1 is drawn after it along +y.
    Kelto_Physics_Solver::SolveRagdoll(pxRagdoll);
    EXPECT_EQ(3u, pxRagdoll->GetNumSolverBodies());
    EXPECT_LT(pxRagdoll->GetCollisionObject(2)->m_xBody.m_xLinearVelocity.y, 0.0f);
    EXPECT_GT(pxRagdoll->GetCollisionObject(1)->m_xBody.m_xLinearVelocity.y, 0.0f);
}

TEST_F(KeltoPhysicsRagdollCollision, PartsTouchCollisionMeshesUpToTheDeepestHierarchyTheStackHolds)
{
    Kelto_TestRagdollSpec xSpec;
    xSpec.m_uBones = 1;
    xSpec.m_iShapeKind = 0;
    const Kelto_Physics_Ragdoll_Description* pxBall = Kelto_TestRagdollDescription("Ball", xSpec);
    Kelto_TestMeshData xData;
    xData.axVertices = {{-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
    xData.AddQuad(0, 1, 2, 3);
    // A spine of nodes, each with three childless inner nodes before the next spine node, whose last spine node
    // holds the quad: every level leaves three more nodes pending. 42 levels leave at most 124 pending, within
    // the 128 the walk holds; 45 would not fit, and the mesh reader refuses such a tree.
    auto Spine = [](u32 uSpine) {
        // Spine node k has index 4k, its three empty neighbours are 4k + 1 to 4k + 3, and the next
        // spine node is 4k + 4. The last spine node needs no neighbours, hence 4 x uSpine - 3
        // nodes: 165 for 42 levels.
        Kelto_TestStoredBVH xTree;
        const Kelto_Bounding_Box xAll(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f);
        xTree.axNodes.resize(4 * uSpine - 3);
        for (Kelto_StaticBVH_Node& n : xTree.axNodes)
            for (int j = 0; j < 4; ++j)
                n.SetChildEmpty(j);
        for (u32 k = 0; k + 1 < uSpine; ++k)
        {
            Kelto_StaticBVH_Node& n = xTree.axNodes[4 * k];
            // A child reference to another node holds its index above the low 8 bits. Every box is
            // xAll, so no branch can be ruled out by its bounds and the walk has to keep all of
            // them pending.
            for (u32 j = 0; j < 3; ++j)
                n.SetChild(static_cast<int>(j), xAll, (4 * k + 1 + j) << 8);
            // The next spine node goes in the last slot, beside the three dead ends. Over 41 such
            // levels that leaves 41 x 3 + 1 = 124 pending; 45 levels would need 44 x 3 + 1 = 133.
            n.SetChild(3, xAll, (4 * k + 4) << 8);
        }
        xTree.axNodes.back().SetChild(0, xAll, 1u);
        return xTree;
    };
    {
        // Takes in whatever the reader asserts about the refused tree. What is tested is that the
        // mesh ends up with no nodes.
        Kelto_TestAssertCapture xAsserts;
        Kelto_CollisionMesh xTooDeep;
        const Kelto_TestStoredBVH xTree = Spine(45);
        Kelto_TestLoadCollisionMesh(xTooDeep, Kelto_TestWriteCollisionMesh(xData, 13, &xTree));
        EXPECT_EQ(0u, xTooDeep.GetBVH().GetNumberOfNodes());
    }
    const Kelto_TestStoredBVH xDeepest = Spine(42);
    // The flat mesh with its single node is the control: the ball must touch the same quad whether
    // it is reached at once or through 42 levels.
    for (bool bDeep : {false, true})
    {
        SCOPED_TRACE(bDeep ? "deep" : "flat");
        Kelto_CollisionMesh xMesh;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13, bDeep ? &xDeepest : nullptr));
        ASSERT_EQ(bDeep ? 4 * 42 - 3 : 1u, xMesh.GetBVH().GetNumberOfNodes());
        Kelto_CollisionObject_Box xBox(-5.0f, 5.0f, -0.1f, 0.1f, -5.0f, 5.0f);
        Kelto_Physics_RigidBodyInstance* pxFloor =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        pxFloor->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xBox);
        pxFloor->SetDefinition();
        // Makes the body collide by its mesh and not by the box it was defined with; the mesh is
        // attached on the next line.
        pxFloor->SetCollisionProxyKind(COLLISION_PROXY_POLYGONAL);
        pxFloor->m_pxDefinition->m_pxCollisionMesh = &xMesh;
        pxFloor->TeleportPosition(V(0.0f, 0.0f, 0.0f));
        // The ball's centre 0.05 above the mesh (up is -y here), its radius 0.08.
        Kelto_Physics_Ragdoll* pxRagdoll = Make(Kelto_Vector_3(0.0f, -0.2f, 0.0f), s_xRagdollIdentity, pxBall);
        ASSERT_NE(nullptr, pxRagdoll);
        // As with the lift, the floor is listed by hand because no broadphase runs. The ball
        // reaches 0.08 - 0.05 = 0.03 past the mesh, so a contact is due at once.
        pxRagdoll->GetOverlapList().AddUnique(pxFloor);
        Kelto_Physics_Island::ResetAll();
        Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
        pxIsland->AddRagdoll(pxRagdoll);
        SolverBlock xSolver;
        Kelto_Physics_Solver::FindBody(xSolver.Get(), pxFloor, true);
        Kelto_Physics_Solver::FindBody(xSolver.Get(), pxRagdoll->GetCollisionObject(0), true);
        // Started just before the collision so that it counts asserts from the walk alone; there
        // must be none, even at the deepest tree.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Physics_Ragdoll::CollideIsland(pxIsland->GetRagdolls(), xSolver.Get());
        EXPECT_GT(xSolver->m_uNumberOfPairContacts, 0u);
        EXPECT_TRUE((pxRagdoll->m_uFlags & Kelto_Physics_Ragdoll::FLAG_TOUCHED_OBJECT) != 0);
        EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
        Kelto_Physics_Island::ResetAll();
        // The ragdoll outlives this pass of the loop, so it must let go of the floor before the
        // floor is destroyed.
        pxRagdoll->GetOverlapList().Clear();
        // The mesh is a local of this loop and not the definition's to keep, so it is detached
        // before the body goes.
        pxFloor->m_pxDefinition->m_pxCollisionMesh = nullptr;
        Kelto_Physics_RigidBodyInstance::Destroy(pxFloor->GetHandle());
    }
}
