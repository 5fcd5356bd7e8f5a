/*
 * Builds small scenes of boxes and constraints and checks the constraint code at three levels.
 * Bookkeeping tests work on the manager's two tables and on the lists that bodies keep of their
 * constraints. Row tests bind a constraint at one pose, move the body or the pin, and read the
 * solver row built from that, without running a frame. Simulation tests step the whole physics
 * system at 90 frames per second and watch anchors, energy, breaking and repeatability. Almost
 * every scene follows the same order: create the bodies, bind with Set() at the current pose, and
 * only then disturb the pose or the velocity.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

// Up is -y: gravity pulls along +y.
namespace
{
// The solver block comes from std::aligned_alloc, so it has to go back through std::free; a
// unique_ptr to void has no usable default deleter.
struct FreeBlock
{
    void operator()(void* p) const { std::free(p); }
};

const float s_fPi = 3.14159265358979f;
const Kelto_AVector3 s_xZero(0.0f, 0.0f, 0.0f);

// Rows of a turn by fAngle about the y axis.
Kelto_AMatrix3x3 TurnAboutY(float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    // The third row is where the z axis ends up: (sin, 0, cos), so a positive angle leans z
    // towards x. The swing tests rely on this, since the angle between old and new z is the turn
    // itself.
    return Kelto_AMatrix3x3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
}

Kelto_AMatrix3x3 TurnAboutZ(float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    // The first row is the turned x axis (cos, sin, 0), and z keeps its place, so this turn is
    // pure twist for a joint whose axis is z.
    return Kelto_AMatrix3x3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Shared scene helpers. The fixture keeps what the bodies and the solver point into: the collision
// shapes and one solver block, which every Solver() call starts afresh.
class KeltoPhysicsConstraint : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        // Frame counts are turned into seconds in the tests (90 frames are one second), which
        // holds only while game time runs at its normal rate.
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pBlock.reset(std::aligned_alloc(16, Platform_GetSolverBufferSize()));
    }
    // Makes a dynamic cube, 1 m wide by default, awake at xAt. Row tests pass false for bGravity
    // so that nothing but the test itself moves the body.
    Kelto_Physics_RigidBodyInstance* Box(const Kelto_AVector3& xAt, float fHalf = 0.5f, bool bGravity = true)
    {
        // The definition receives a raw pointer to the shape. Each box sits in its own allocation,
        // so its address stays the same while the vector grows.
        m_axShapes.push_back(std::make_unique<Kelto_CollisionObject_Box>(-fHalf, fHalf, -fHalf, fHalf, -fHalf, fHalf));
        Kelto_Physics_RigidBodyInstance* p =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        // SetDefinition() takes no argument and works from this pointer, so the pointer has to be
        // stored first.
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(m_axShapes.back().get());
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->SetFlag(KELTO_RB_GRAVITY_ENABLED, bGravity);
        p->Wake();
        return p;
    }
    // A solver block holding the given bodies, in that order.
    Kelto_Physics_Solver* Solver(std::initializer_list<Kelto_Physics_RigidBodyInstance*> axBodies)
    {
        // Begin() works in the fixture's one block, so a second call ends the use of any solver
        // returned before. The row helpers are unaffected because they return their rows by value.
        Kelto_Physics_Solver* pxSolver = Kelto_Physics_Solver::Begin(m_pBlock.get());
        for (Kelto_Physics_RigidBodyInstance* p : axBodies)
            Kelto_Physics_Solver::FindBody(pxSolver, p, true);
        return pxSolver;
    }
    // Returns the row a one-body constraint builds for the body's present pose. No solver
    // iteration runs, so flags, targets and errors are seen exactly as built.
    Kelto_Physics_Solver_SingleBodyConstraint OneBodyRow(const Kelto_Physics_Constraint_OneBody& xConstraint,
                                                         Kelto_Physics_RigidBodyInstance* pxBody)
    {
        Kelto_Physics_Solver* pxSolver = Solver({pxBody});
        Kelto_Physics_Solver_SingleBodyConstraint xRow{};
        // All bits start set, so a test that expects 0 proves that BuildSolverRows() writes the
        // flags and does not just leave them alone.
        xRow.m_uFlags = 0xFF;
        xConstraint.BuildSolverRows(xRow, Kelto_Physics_Solver::FindBody(pxSolver, pxBody, false));
        return xRow;
    }
    // Two-body counterpart of OneBodyRow(). The constraint gets the whole solver and looks up both
    // of its bodies there, so both have to be added before the call.
    Kelto_Physics_Solver_ConeTwistConstraint TwoBodyRow(const Kelto_Physics_Constraint_TwoBody& xConstraint,
                                                        Kelto_Physics_RigidBodyInstance* pxA,
                                                        Kelto_Physics_RigidBodyInstance* pxB)
    {
        Kelto_Physics_Solver* pxSolver = Solver({pxA, pxB});
        Kelto_Physics_Solver_ConeTwistConstraint xRow{};
        EXPECT_TRUE(xConstraint.BuildSolverRows(xRow, pxSolver));
        return xRow;
    }
    void Frame()
    {
        // The clock moves before the update, so that each Update() finds 1/90 s of new time to
        // simulate.
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    // Google Test runs TearDown() before it destroys the fixture, so the shapes are still alive
    // while the base class tears the scene down.
    std::vector<std::unique_ptr<Kelto_CollisionObject_Box>> m_axShapes;
    std::unique_ptr<void, FreeBlock> m_pBlock;
    Kelto_TestClock m_xClock;
};
} // namespace

// Handles of both kinds come from one sequence: the one-body constraint gets 0 and the two-body
// constraint 1. A handle therefore names one constraint across both tables, and Destroy() needs no
// kind argument.
TEST_F(KeltoPhysicsConstraint, TablesShareOneCounterAndDestroyFindsTheRightTable)
{
    Kelto_Physics_ConstraintManager::Reset();
    Kelto_Physics_Constraint_OneBody xOne;
    Kelto_Physics_Constraint_TwoBody xTwo;
    EXPECT_EQ(Kelto_Physics_ConstraintManager::CreateOneBody(xOne), 0);
    EXPECT_EQ(Kelto_Physics_ConstraintManager::CreateTwoBody(xTwo), 1);
    // A one-body handle never reaches the two-body table, nor a two-body handle the other.
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetTwoBody(0), nullptr);
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetOneBody(1), nullptr);
    EXPECT_TRUE(Kelto_Physics_ConstraintManager::Destroy(0));
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetOneBody(0), nullptr);
    EXPECT_NE(Kelto_Physics_ConstraintManager::GetTwoBody(1), nullptr);
    // Destroying a handle twice is answered with false and leaves the other table alone.
    EXPECT_FALSE(Kelto_Physics_ConstraintManager::Destroy(0));
    u32 uStored = 0, uUnbroken = 0, uActive = 0;
    // Both calls fill the same three variables. The one-body table is empty by now, so the stored
    // count of 1 can only come from the two-body table.
    Kelto_Physics_ConstraintManager::GetOneBodyCounts(uStored, uUnbroken, uActive);
    Kelto_Physics_ConstraintManager::GetTwoBodyCounts(uStored, uUnbroken, uActive);
    EXPECT_EQ(uStored, 1u);
    EXPECT_EQ(uUnbroken, 1u);
    EXPECT_EQ(uActive, 0u) << "a stored constraint starts processed";
    Kelto_Physics_ConstraintManager::Reset();
    // Reset() also restarts the shared sequence: the next handle is 0 again, not 2.
    EXPECT_EQ(Kelto_Physics_ConstraintManager::CreateTwoBody(xTwo), 0);
}

// Creating from a template copies its parameters but not its binding. The body's list shows this
// in numbers: 1 entry for the template, 2 after the stored copy is rebound, 1 again once that copy
// is destroyed.
TEST_F(KeltoPhysicsConstraint, StoredCopyIsUnboundAndDestroyingItDetachesIt)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Box(s_xZero);
    Kelto_Physics_Constraint_OneBody xTemplate;
    xTemplate.m_fTolerance = 0.25f;
    xTemplate.Set(s_xZero, Kelto_Maths::IdentityAMatrix3x3, pxBody->GetHandle());
    const s32 iHandle = Kelto_Physics_ConstraintManager::CreateOneBody(xTemplate);
    Kelto_Physics_Constraint_OneBody* pxStored = Kelto_Physics_ConstraintManager::GetOneBody(iHandle);
    ASSERT_NE(pxStored, nullptr);
    EXPECT_FLOAT_EQ(pxStored->GetTolerance(), 0.25f);
    EXPECT_EQ(pxStored->m_xBody.GetHandle(), -1);
    EXPECT_FALSE(pxStored->IsValid());
    EXPECT_TRUE(pxStored->IsProcessed());
    EXPECT_EQ(pxBody->GetConstraintList().GetSize(), 1u) << "only the template is bound";
    pxStored->Rebind(pxBody->GetHandle());
    EXPECT_EQ(pxBody->GetConstraintList().GetSize(), 2u);
    EXPECT_TRUE(Kelto_Physics_ConstraintManager::Destroy(iHandle));
    EXPECT_EQ(pxBody->GetConstraintList().GetSize(), 1u);
}

// Handles are reused, so a constraint that kept the handle of a dead body would grab whichever
// body gets that handle next. The test destroys body A, checks that just the A side is unbound,
// and then lets a new body take over the handle.
TEST_F(KeltoPhysicsConstraint, DestroyedBodyUnbindsItsConstraints)
{
    Kelto_Physics_RigidBodyInstance* pxA = Box(s_xZero);
    Kelto_Physics_RigidBodyInstance* pxB = Box(Kelto_AVector3(2.0f, 0.0f, 0.0f));
    Kelto_Physics_Constraint_OneBody xOne;
    Kelto_Physics_Constraint_TwoBody xTwo;
    const s32 iOne = Kelto_Physics_ConstraintManager::CreateOneBody(xOne);
    const s32 iTwo = Kelto_Physics_ConstraintManager::CreateTwoBody(xTwo);
    Kelto_Physics_ConstraintManager::GetOneBody(iOne)->Set(s_xZero, Kelto_Maths::IdentityAMatrix3x3, pxA->GetHandle());
    Kelto_Physics_ConstraintManager::GetTwoBody(iTwo)->Set(Kelto_AVector3(1.0f, 0.0f, 0.0f),
                                                           Kelto_Maths::IdentityAMatrix3x3, pxA->GetHandle(),
                                                           pxB->GetHandle());
    const int iOldHandle = pxA->GetHandle();
    Kelto_Physics_RigidBodyInstance::Destroy(iOldHandle);
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetOneBody(iOne)->m_xBody.GetHandle(), -1);
    EXPECT_FALSE(Kelto_Physics_ConstraintManager::GetOneBody(iOne)->IsValid());
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetTwoBody(iTwo)->m_xBodyA.GetHandle(), -1);
    // The surviving side keeps its body, yet the constraint as a whole is no longer valid: a
    // two-body constraint needs both ends.
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetTwoBody(iTwo)->m_xBodyB.GetHandle(), pxB->GetHandle());
    EXPECT_FALSE(Kelto_Physics_ConstraintManager::GetTwoBody(iTwo)->IsValid());
    // The next body takes the handle and nothing holds it.
    Kelto_Physics_RigidBodyInstance* pxNext = Box(Kelto_AVector3(5.0f, 0.0f, 0.0f));
    ASSERT_EQ(pxNext->GetHandle(), iOldHandle);
    for (int i = 0; i < 60; ++i)
        Frame();
    // Sixty frames are 2/3 s. With the gravity of 10 that Energy() uses, free fall covers 0.5 * 10
    // * (2/3)^2, about 2.2 m, so 1.5 m leaves room for the stepping while a held body would stay
    // far below it.
    EXPECT_GT(pxNext->m_xPosition.y, 1.5f) << "it falls freely";
    EXPECT_TRUE(pxNext->GetConstraintList().IsEmpty());
}

// Binding alone must not disturb a sleeping body. The constraint stays processed, and so inactive,
// until the body wakes or the owner clears the mark; both ways have to lead to the same swinging
// motion.
TEST_F(KeltoPhysicsConstraint, BoundConstraintOnARestingBodyWaitsForItToWake)
{
    const struct
    {
        const char* szName;
        // The lambdas capture nothing, so they convert to plain function pointers; each takes both
        // arguments and uses the one it needs.
        void (*pfnRelease)(Kelto_Physics_RigidBodyInstance*, Kelto_Physics_Constraint*);
    } axCases[] = {
        {"woken", [](Kelto_Physics_RigidBodyInstance* p, Kelto_Physics_Constraint*) { p->Wake(); }},
        {"cleared by the owner", [](Kelto_Physics_RigidBodyInstance*, Kelto_Physics_Constraint* c) { c->ClearProcessed(); }},
    };
    for (const auto& c : axCases)
    {
        // A crate asleep in mid-air, pinned by its top face's centre.
        Kelto_Physics_RigidBodyInstance* pxBody = Box(Kelto_AVector3(0.0f, -5.0f, 0.0f));
        pxBody->SetFlag(KELTO_RB_ASLEEP, true);
        const s32 iHandle = Kelto_Physics_ConstraintManager::CreateOneBody(Kelto_Physics_Constraint_OneBody());
        Kelto_Physics_Constraint_OneBody* pxStored = Kelto_Physics_ConstraintManager::GetOneBody(iHandle);
        // Up is -y, so y = -5 - 0.5 = -5.5 lies on the top face. The 0.3 m along x puts the weight
        // off to one side of the pin, which is what makes the crate swing once released.
        const Kelto_AVector3 xPin(0.3f, -5.5f, 0.0f);
        pxStored->Set(xPin, Kelto_Maths::IdentityAMatrix3x3, pxBody->GetHandle());
        // Ten frames with the constraint bound show that neither the binding nor gravity wakes the
        // crate.
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_TRUE(pxBody->IsAsleep()) << c.szName;
        EXPECT_TRUE(pxStored->IsProcessed()) << c.szName;
        u32 uStored = 0, uUnbroken = 0, uActive = 0;
        c.pfnRelease(pxBody, pxStored);
        // Counted before the next frame runs: releasing is enough to make the constraint active,
        // without waiting for an update.
        Kelto_Physics_ConstraintManager::GetOneBodyCounts(uStored, uUnbroken, uActive);
        EXPECT_EQ(uActive, 1u) << c.szName;
        // Once solved the crate swings on its pin instead of falling away.
        for (int i = 0; i < 90; ++i)
        {
            Frame();
            ASSERT_FALSE(pxBody->IsAsleep()) << c.szName << " frame " << i;
            // The anchor is stored in the body's own frame, so adding its world offset to the
            // position gives the point where the crate is really held. That point may drift less
            // than 1 cm from the pin in any frame.
            const Kelto_AVector3 xHeld = pxBody->m_xPosition + pxStored->m_xBody.GetWorldOffset(*pxBody);
            ASSERT_LT((xHeld - xPin).Magnitude(), 0.01f) << c.szName << " frame " << i;
        }
        // Both are removed before the next case, whose active count of 1 must come from its own
        // constraint alone.
        Kelto_Physics_ConstraintManager::Destroy(iHandle);
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

// Bit 0x01 makes a constraint breakable and bit 0x20 adds health. Without health, a speed strictly
// above the threshold breaks it: 90 holds and 91 does not. With health, the same event costs the
// threshold, 100 - 90 = 10, and the constraint survives; at zero health it breaks even at rest.
TEST_F(KeltoPhysicsConstraint, BreakTest)
{
    // Speeds in metres per second; the threshold is 90.
    struct Case
    {
        const char* szName;
        u32 uOptions;
        float fHealth;
        float fSpeed;
        bool bBroken;
        float fHealthAfter;
    };
    const Case axCases[] = {
        {"health mode with no health left, at rest", 0x21, 0.0f, 0.0f, true, 0.0f},
        {"speed equal to the threshold", 0x01, 0.0f, 90.0f, false, 0.0f},
        {"speed above the threshold", 0x01, 0.0f, 91.0f, true, 0.0f},
        {"not breakable", 0x00, 0.0f, 200.0f, false, 0.0f},
        {"health mode loses the threshold", 0x21, 100.0f, 91.0f, false, 10.0f},
    };
    Kelto_Physics_RigidBodyInstance* pxBody = Box(s_xZero, 0.5f, false);
    for (const Case& c : axCases)
    {
        Kelto_Physics_Constraint_OneBody xConstraint;
        xConstraint.m_fBreakThreshold = 90.0f;
        xConstraint.m_uOptions = c.uOptions;
        xConstraint.m_fHealth = c.fHealth;
        xConstraint.Set(s_xZero, Kelto_Maths::IdentityAMatrix3x3, pxBody->GetHandle());
        // The constraint is marked as due by hand, since a processed one counts as inactive.
        xConstraint.ClearProcessed();
        // Bodies store velocity as metres per step, so the speed in metres per second is
        // multiplied by the step length.
        pxBody->m_xLinearVelocity = Kelto_AVector3(c.fSpeed * Kelto_Physics_System::GetFixedTimeStep(), 0.0f, 0.0f);
        // Update() is called directly here and not through a system frame, so the islands are
        // cleared by hand and no case inherits them from the one before.
        Kelto_Physics_Island::ResetAll();
        xConstraint.Update();
        EXPECT_EQ(xConstraint.IsBroken(), c.bBroken) << c.szName;
        EXPECT_FLOAT_EQ(xConstraint.GetHealth(), c.fHealthAfter) << c.szName;
    }
}

// Writes a constraint whose fields hold distinct values, reads it back, and then edits single
// bytes to test the reader. A swapped pair of fields among those compared would show up as a wrong
// number.
TEST_F(KeltoPhysicsConstraint, ParameterBlockRoundTripAndVersions)
{
    Kelto_Physics_Constraint_TwoBody xOut;
    xOut.m_fBreakThreshold = 7.0f;
    xOut.m_fHealth = 3.0f;
    xOut.m_fReserved = 9.0f;
    xOut.m_fTolerance = 0.01f;
    xOut.m_fSwingLimit1 = 0.3f;
    xOut.m_fSwingLimit2 = 0.4f;
    xOut.m_fTwistLimit = 0.5f;
    xOut.m_uOptions = 0x123;
    xOut.m_xBodyB.m_xLocalAnchor = Kelto_AVector3(1.0f, 2.0f, 3.0f);
    xOut.m_xBodyB.m_xLocalFrame = TurnAboutZ(0.25f);
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xOut.WriteToChunkStream(xStream);
    // The shared block is ten words: a version, eight floats (the threshold is written twice) and
    // the options. Then come the two-body version and two anchors, each a version plus twelve
    // floats for position and frame: 40 + 4 + 2 * 52 = 148 bytes.
    ASSERT_EQ(xStream.GetPosition(), 4u * 10u + 4u + 2u * (4u + 48u));
    std::vector<u8> aucBytes(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBytes.size()), static_cast<const void*>(aucBytes.data()));
        Kelto_Physics_Constraint_TwoBody xBack(xIn);
        EXPECT_EQ(xBack.m_fBreakThreshold, 7.0f);
        EXPECT_EQ(xBack.m_fHealth, 3.0f);
        EXPECT_EQ(xBack.m_fReserved, 9.0f);
        EXPECT_EQ(xBack.m_fTwistLimit, 0.5f);
        EXPECT_EQ(xBack.m_uOptions, 0x123u);
        EXPECT_VEC_NEAR(xBack.m_xBodyB.m_xLocalAnchor, xOut.m_xBodyB.m_xLocalAnchor, 0.0f);
        EXPECT_EQ(xBack.m_xBodyB.m_xLocalFrame.GetElement(0, 1), xOut.m_xBodyB.m_xLocalFrame.GetElement(0, 1));
        // A binding is not part of the stream: the constraint comes back with its parameters and
        // local frames but with handle -1 on its bodies, and has to be bound again.
        EXPECT_FALSE(xBack.IsValid());
        EXPECT_EQ(xBack.m_xBodyA.GetHandle(), -1);
    }
    // The third float is the threshold again; a reader keeps that one.
    float fSecond = 11.0f;
    // Byte 12 lies behind the version word and two floats, so this changes the second copy of the
    // threshold and leaves the first at 7.
    std::memcpy(&aucBytes[12], &fSecond, 4);
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBytes.size()), static_cast<const void*>(aucBytes.data()));
        Kelto_Physics_Constraint_OneBody xParameters;
        // The qualified call reads only the shared 40-byte block, which is why a one-body object
        // can take it from the bytes of a two-body one.
        EXPECT_TRUE(xParameters.Kelto_Physics_Constraint::ReadFromChunkStream(xIn));
        EXPECT_EQ(xParameters.m_fBreakThreshold, 11.0f);
    }
    // A block of another version is refused, and so is its owner's.
    for (size_t uAt : {size_t(0), size_t(40), size_t(44)})
    {
        std::vector<u8> aucBad = aucBytes;
        aucBad[uAt] = 1;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBad.size()), static_cast<const void*>(aucBad.data()));
        Kelto_Physics_Constraint_TwoBody xBack;
        EXPECT_FALSE(xBack.ReadFromChunkStream(xIn)) << uAt;
    }
}

// The arguments are ordered as in atan2, sine first, but the result has no sign: (1, 0) and (-1,
// 0) give the same angle. At the axes it falls short by the factor 100/101, so a half turn reads
// about 3.110 instead of 3.142. Limits are compared with this value, so tests that sit on a limit
// have to compute it the same way.
TEST(KeltoPhysicsFastAngle, ApproximatesTheAngleFromThePositiveXAxis)
{
    // With no direction at all the answer is 0, not the result of dividing zero by zero.
    EXPECT_EQ(Kelto_Physics_FastAngle(0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(Kelto_Physics_FastAngle(0.0f, 1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Kelto_Physics_FastAngle(1.0f, 0.0f), s_fPi / 2.0f * 100.0f / 101.0f, 1e-5f);
    EXPECT_NEAR(Kelto_Physics_FastAngle(-1.0f, 0.0f), s_fPi / 2.0f * 100.0f / 101.0f, 1e-5f);
    EXPECT_NEAR(Kelto_Physics_FastAngle(0.0f, -1.0f), s_fPi * 100.0f / 101.0f, 1e-5f);
}

// Bit k of the flags says that angular row k is in use. For the cone, (0.95 / 0.9)^2 is about
// 1.11, above 1 and so outside, while limits of pi give about 0.09. The case (0.2, 0.5) has the
// elliptic bit set and still expects separate rows, so that bit alone does not select the cone.
TEST_F(KeltoPhysicsConstraint, OneBodyRows)
{
    // The crate was bound unturned; it is now turned 1 radian about y, a swing of about 0.95 in the second limit.
    struct Case
    {
        const char* szName;
        u32 uOptions;
        float fLimit1, fLimit2;
        u32 uFlags;
    };
    const Case axCases[] = {
        {"no angular bits", 0x00, 0.2f, 0.5f, 0u},
        {"(pi, pi) elliptic, inside", 0x16, s_fPi, s_fPi, 0u},
        {"(0.6, 0.9) elliptic, outside: the cone is the first row", 0x16, 0.6f, 0.9f, 1u},
        {"(0.2, 0.5) separate: the second swing row", 0x16, 0.2f, 0.5f, 2u},
        {"(0.6, 0.9) without the elliptic bit: separate", 0x06, 0.6f, 0.9f, 2u},
    };
    Kelto_Physics_RigidBodyInstance* pxBody = Box(s_xZero, 0.5f, false);
    for (const Case& c : axCases)
    {
        // Set() records the anchor and frame relative to the present pose. The body goes back to
        // no turn before binding and is turned after it; otherwise the turn would become part of
        // the rest pose and the swing would be zero.
        pxBody->SetOrientation(Kelto_Maths::IdentityAMatrix3x3, true);
        Kelto_Physics_Constraint_OneBody xConstraint;
        xConstraint.m_uOptions = c.uOptions;
        xConstraint.m_fSwingLimit1 = c.fLimit1;
        xConstraint.m_fSwingLimit2 = c.fLimit2;
        xConstraint.Set(Kelto_AVector3(0.0f, -0.5f, 0.0f), Kelto_Maths::IdentityAMatrix3x3, pxBody->GetHandle());
        pxBody->SetOrientation(TurnAboutY(1.0f), true);
        const Kelto_Physics_Solver_SingleBodyConstraint xRow = OneBodyRow(xConstraint, pxBody);
        EXPECT_EQ(xRow.m_uFlags, c.uFlags) << c.szName;
        for (int k = 0; k < 3; ++k)
        {
            if (!(c.uFlags & (1u << k)))
            {
                // An unused row must have a target of exactly 0, not merely a clear flag.
                EXPECT_EQ(xRow.m_afTarget[k], 0.0f) << c.szName << " row " << k;
            }
            else
            {
                EXPECT_GT(xRow.m_afTarget[k], 0.0f) << c.szName << " row " << k;
            }
        }
        // The anchor lies on the y axis, so the turn about y leaves its offset from the centre
        // unchanged.
        EXPECT_VEC_NEAR(xRow.m_xR, Kelto_AVector3(0.0f, -0.5f, 0.0f), 1e-5f);
    }
}

// The two kinds differ at the exact limit: a one-body twist row appears at twist >= limit, a
// two-body row only at twist > limit. The limit comes from the same approximation the code uses,
// so both really are tested at equality.
TEST_F(KeltoPhysicsConstraint, OneBodyTwistStartsAtTheLimitTwoBodyStrictlyAbove)
{
    Kelto_Physics_RigidBodyInstance* pxA = Box(s_xZero, 0.5f, false);
    Kelto_Physics_RigidBodyInstance* pxB = Box(Kelto_AVector3(0.0f, 0.0f, 1.0f), 0.5f, false);
    // B (or the pinned crate) twisted by 0.3 about the joint's z axis.
    const float fTwist = Kelto_Physics_FastAngle(-std::sin(0.3f), std::cos(0.3f));
    Kelto_Physics_Constraint_OneBody xOne;
    xOne.m_uOptions = Kelto_Physics_Constraint::OPTION_TWIST_LIMIT;
    xOne.m_fTwistLimit = fTwist;
    xOne.Set(s_xZero, Kelto_Maths::IdentityAMatrix3x3, pxA->GetHandle());
    Kelto_Physics_Constraint_TwoBody xTwo;
    xTwo.m_fTwistLimit = fTwist;
    // The joint point lies on the z axis, so twisting A about z neither moves its anchor nor tilts
    // the joint axis; only the twist row can appear.
    xTwo.Set(Kelto_AVector3(0.0f, 0.0f, 0.5f), Kelto_Maths::IdentityAMatrix3x3, pxB->GetHandle(), pxA->GetHandle());
    pxA->SetOrientation(TurnAboutZ(0.3f), true);
    EXPECT_EQ(OneBodyRow(xOne, pxA).m_uFlags, 4u) << "one body: at the limit";
    EXPECT_EQ(TwoBodyRow(xTwo, pxB, pxA).m_uFlags, 0u) << "two bodies: only above it";
    // The limit now sits 0.01 below the twist. The target is the cube of that excess, about 1e-6,
    // so small violations are corrected very gently.
    xTwo.m_fTwistLimit = fTwist - 0.01f;
    const Kelto_Physics_Solver_ConeTwistConstraint xRow = TwoBodyRow(xTwo, pxB, pxA);
    EXPECT_EQ(xRow.m_uFlags, 4u);
    EXPECT_NEAR(xRow.m_afTarget[2], 1e-6f, 1e-6f) << "(0.01 / alpha)^3";
}

// B leans about y, which is a swing in the first limit. Targets follow the excess over the limit:
// 0.5 gives 0.5^3 = 0.125, but 2 gives 2 and not 8, so large excesses are not cubed. A limit of 0
// is treated as pi/128, about 0.0245, hence 0.01 is inside and 0.03 outside.
TEST_F(KeltoPhysicsConstraint, TwoBodySwingRows)
{
    Kelto_Physics_RigidBodyInstance* pxA = Box(s_xZero, 0.5f, false);
    Kelto_Physics_RigidBodyInstance* pxB = Box(Kelto_AVector3(0.0f, 0.0f, 1.0f), 0.5f, false);
    struct Case
    {
        const char* szName;
        float fTurn;     // of B about y
        float fLimit1;   // below 0 : the first swing minus this excess
        float fLimit2;
        u32 uFlags;
        // A negative value means that only the flags are checked.
        float fTarget1;
    };
    const Case axCases[] = {
        {"limits 0 act as pi/128: inside", 0.01f, 0.0f, 0.0f, 0u, 0.0f},
        {"limits 0 act as pi/128: outside", 0.03f, 0.0f, 0.0f, 1u, -1.0f},
        {"separate, excess 0.5", 1.0f, -0.5f, 3.0f, 1u, 0.125f},
        {"separate, excess 2", 2.3f, -2.0f, 3.1f, 1u, 2.0f},
    };
    for (const Case& c : axCases)
    {
        pxB->SetOrientation(Kelto_Maths::IdentityAMatrix3x3, true);
        Kelto_Physics_Constraint_TwoBody xJoint;
        // The swing as the code will measure it. A negative fLimit1 is added to it, so the excess
        // is exact despite the approximated angle: for a turn of 1 the swing is about 0.95 and the
        // limit about 0.45.
        const float s1 = Kelto_Physics_FastAngle(std::sin(c.fTurn), std::cos(c.fTurn));
        xJoint.m_fSwingLimit1 = c.fLimit1 < 0.0f ? s1 + c.fLimit1 : c.fLimit1;
        xJoint.m_fSwingLimit2 = c.fLimit2;
        xJoint.m_fTwistLimit = s_fPi;
        xJoint.Set(Kelto_AVector3(0.0f, 0.0f, 0.5f), Kelto_Maths::IdentityAMatrix3x3, pxA->GetHandle(),
                   pxB->GetHandle());
        pxB->SetOrientation(TurnAboutY(c.fTurn), true);
        const Kelto_Physics_Solver_ConeTwistConstraint xRow = TwoBodyRow(xJoint, pxA, pxB);
        // The mask keeps the two swing bits and leaves the twist bit out of the comparison.
        EXPECT_EQ(xRow.m_uFlags & 3u, c.uFlags) << c.szName;
        if (c.fTarget1 >= 0.0f)
        {
            EXPECT_NEAR(xRow.m_afTarget[0], c.fTarget1, 1e-4f) << c.szName;
        }
    }
}

// Errors up to the default tolerance of 0.001 m are ignored, and beyond it only the surplus is
// passed on: 0.0005 gives 0, and 0.0101 gives 0.0091. Without such a dead zone the error would
// jump at the tolerance.
TEST_F(KeltoPhysicsConstraint, LinearErrorBeyondTheTolerance)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Box(s_xZero, 0.5f, false);
    for (const float fOff : {0.0005f, 0.0101f})
    {
        Kelto_Physics_Constraint_OneBody xConstraint;
        xConstraint.Set(Kelto_AVector3(0.5f, 0.0f, 0.0f), Kelto_Maths::IdentityAMatrix3x3, pxBody->GetHandle());
        // Moving the world side of the pin by -fOff leaves the body's anchor ahead of it, so the
        // error points along +x, from the pin to the body.
        xConstraint.SetWorldFrame(Kelto_AVector3(0.5f - fOff, 0.0f, 0.0f), Kelto_Maths::IdentityAMatrix3x3);
        const Kelto_Physics_Solver_SingleBodyConstraint xRow = OneBodyRow(xConstraint, pxBody);
        EXPECT_VEC_NEAR(xRow.m_xError, Kelto_AVector3(fOff > 0.001f ? fOff - 0.001f : 0.0f, 0.0f, 0.0f), 1e-6f);
        EXPECT_EQ(xRow.m_uFlags, 0u);
    }
}

namespace
{
// A crate pinned by a corner and a chain of ten small crates hanging from a pin, both let go from the side, for
// 10 s. Returns every crate's pose and velocities bit by bit; reports the worst anchor gap and energy gain.
struct ChainRun
{
    float fWorstGap = 0.0f;
    float fWorstPin = 0.0f;
    // Starts far below any real value, so that a run which only loses energy reports its true
    // negative gain and not 0.
    float fWorstGain = -1e30f;
    std::string sState;
};

// Total mechanical energy: linear, angular and potential. Up is -y, so the potential term is -m *
// 10 * y, and a crate that sinks by 1 m loses 10 m of it.
float Energy(const std::vector<Kelto_Physics_RigidBodyInstance*>& apxBodies)
{
    const float fStep = Kelto_Physics_System::GetFixedTimeStep();
    float e = 0.0f;
    for (const Kelto_Physics_RigidBodyInstance* p : apxBodies)
    {
        const float m = 1.0f / p->GetInverseMass(true);
        // Velocities are stored per step; dividing by the step length gives units per second,
        // which match the gravity used below.
        const Kelto_AVector3 v = p->m_xLinearVelocity * (1.0f / fStep);
        const Kelto_AVector3 w = p->m_xAngularVelocity * (1.0f / fStep);
        // A cube's inertia is isotropic: I = 1 / inverse.
        const float fInertia = 1.0f / p->m_xInverseInertiaWorld.GetElement(0, 0);
        e += 0.5f * m * v.MagnitudeSquared() + 0.5f * fInertia * w.MagnitudeSquared() - m * 10.0f * p->m_xPosition.y;
    }
    return e;
}
} // namespace

// Both chain tests use the same run: one looks at the worst values, the other at the final state
// bit by bit.
class KeltoPhysicsConstraintChain : public KeltoPhysicsConstraint
{
protected:
    ChainRun Run()
    {
        ChainRun xRun;
        Kelto_Physics_RigidBodyInstance* pxPendulum = Box(Kelto_AVector3(20.0f, -10.0f, 0.0f));
        // The corner of the 1 m crate at +x, +z and the upper side: 20 + 0.5, -10 - 0.5, 0 + 0.5.
        // The pendulum hangs 20 m from the chain, which is about 5 m long, so the two cannot
        // touch.
        const Kelto_AVector3 xPin(20.5f, -10.5f, 0.5f);
        Kelto_Physics_Constraint_OneBody xOne;
        const s32 iPin = Kelto_Physics_ConstraintManager::CreateOneBody(xOne);
        // A stored copy starts unbound, so the binding is done on the object in the table and not
        // on the template.
        Kelto_Physics_ConstraintManager::GetOneBody(iPin)->Set(xPin, Kelto_Maths::IdentityAMatrix3x3,
                                                               pxPendulum->GetHandle());
        // Links of 0.4 m, 0.5 m apart along x, joined halfway, the first pinned at its free end.
        std::vector<Kelto_Physics_RigidBodyInstance*> apxChain;
        for (int i = 0; i < 10; ++i)
            apxChain.push_back(Box(Kelto_AVector3(0.5f * static_cast<float>(i), -10.0f, 0.0f), 0.2f));
        std::vector<std::pair<s32, Kelto_AVector3>> axJoints;
        const s32 iChainPin = Kelto_Physics_ConstraintManager::CreateOneBody(xOne);
        // Half a spacing before the first centre, 0.05 m outside its face at -0.2, in line with
        // the joints between the links.
        Kelto_Physics_ConstraintManager::GetOneBody(iChainPin)->Set(Kelto_AVector3(-0.25f, -10.0f, 0.0f),
                                                                    Kelto_Maths::IdentityAMatrix3x3,
                                                                    apxChain[0]->GetHandle());
        for (int i = 0; i + 1 < 10; ++i)
        {
            Kelto_Physics_Constraint_TwoBody xLink;
            xLink.m_fSwingLimit1 = 1.0f;
            xLink.m_fSwingLimit2 = 1.0f;
            xLink.m_fTwistLimit = 0.5f;
            const s32 iLink = Kelto_Physics_ConstraintManager::CreateTwoBody(xLink);
            Kelto_Physics_ConstraintManager::GetTwoBody(iLink)->Set(
                Kelto_AVector3(0.5f * static_cast<float>(i) + 0.25f, -10.0f, 0.0f), Kelto_Maths::IdentityAMatrix3x3,
                apxChain[static_cast<size_t>(i)]->GetHandle(), apxChain[static_cast<size_t>(i) + 1]->GetHandle());
            axJoints.emplace_back(iLink, Kelto_AVector3());
        }
        // As a chain's owner does, neighbouring links do not collide: the joint alone keeps them apart.
        for (size_t i = 0; i + 1 < apxChain.size(); ++i)
            apxChain[i]->m_iNoCollisionHandle = apxChain[i + 1]->GetHandle();
        std::vector<Kelto_Physics_RigidBodyInstance*> apxAll = apxChain;
        apxAll.push_back(pxPendulum);
        // Taken after all joints are bound and before the first frame, so every later value is
        // measured against the release pose.
        const float fStart = Energy(apxAll);
        for (int iFrame = 0; iFrame < 900; ++iFrame)
        {
            Frame();
            const Kelto_Physics_Constraint_OneBody* pxPin = Kelto_Physics_ConstraintManager::GetOneBody(iPin);
            xRun.fWorstPin = std::max(
                xRun.fWorstPin, (pxPendulum->m_xPosition + pxPin->m_xBody.GetWorldOffset(*pxPendulum) - xPin).Magnitude());
            for (const auto& j : axJoints)
            {
                const Kelto_Physics_Constraint_TwoBody* pxLink = Kelto_Physics_ConstraintManager::GetTwoBody(j.first);
                const Kelto_Physics_RigidBodyInstance* a = pxLink->m_xBodyA.GetRigidBody();
                const Kelto_Physics_RigidBodyInstance* b = pxLink->m_xBodyB.GetRigidBody();
                // Each body's own anchor is placed in the world, and the distance between the two
                // points is the gap. It would be 0 for a perfect joint.
                xRun.fWorstGap = std::max(xRun.fWorstGap, ((a->m_xPosition + pxLink->m_xBodyA.GetWorldOffset(*a)) -
                                                           (b->m_xPosition + pxLink->m_xBodyB.GetWorldOffset(*b)))
                                                              .Magnitude());
            }
            xRun.fWorstGain = std::max(xRun.fWorstGain, Energy(apxAll) - fStart);
        }
        for (const Kelto_Physics_RigidBodyInstance* p : apxAll)
        {
            const Kelto_AVector3* apxVectors[] = {&p->m_xPosition, &p->m_xLinearVelocity, &p->m_xAngularVelocity};
            // Only x, y and z are copied as raw bytes, so any padding behind them cannot make
            // equal runs look different. With the nine orientation elements this gives 18 floats,
            // or 72 bytes, per crate.
            for (const Kelto_AVector3* v : apxVectors)
                xRun.sState.append(reinterpret_cast<const char*>(v), 3 * sizeof(float));
            for (unsigned r = 0; r < 3; ++r)
                for (unsigned k = 0; k < 3; ++k)
                {
                    const float f = p->m_xOrientation.GetElement(r, k);
                    xRun.sState.append(reinterpret_cast<const char*>(&f), sizeof(f));
                }
        }
        return xRun;
    }
};

TEST_F(KeltoPhysicsConstraintChain, PendulumAndChainHoldTheirAnchorsWithoutGainingEnergy)
{
    const ChainRun xRun = Run();
    EXPECT_LT(xRun.fWorstPin, 0.01f);
    EXPECT_LT(xRun.fWorstGap, 0.01f);
    EXPECT_LT(xRun.fWorstGain, 1e-3f);
}

// Runs the same scene once on a single thread and once split into up to four pieces, and demands
// equal bits, not just close values. Any result that depended on the order in which workers finish
// would differ after 900 frames.
TEST_F(KeltoPhysicsConstraintChain, OneAndFourWorkersGiveTheSamePoses)
{
    Kelto_Task_System::Initialise();
    Kelto_Physics_System::Initialise();
    std::vector<std::string> asRuns;
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        Kelto_Task_System::SetMultithreaded(iRun == 1);
        Kelto_Physics_System::SetMaxTaskPieces(iRun == 1 ? 4 : 0);
        Kelto_Physics_System::Reset();
        asRuns.push_back(Run().sState);
        // The second run has to start without the bodies of the first. Destroy() takes the head
        // off the list each time, so the loop ends when the list is empty.
        while (Kelto_Physics_System::s_pxDynamicList)
            Kelto_Physics_RigidBodyInstance::Destroy(Kelto_Physics_System::s_pxDynamicList->GetHandle());
    }
    // These settings belong to the whole program and not to the fixture, so they are set back
    // before later tests run.
    Kelto_Physics_System::SetMaxTaskPieces(0);
    Kelto_Task_System::SetMultithreaded(true);
    Kelto_Task_System::Shutdown();
    // Comparing inside EXPECT_TRUE keeps the raw bytes of both states out of a failure message.
    EXPECT_TRUE(asRuns[0] == asRuns[1]);
}

// The threshold of 5.5 lies between two tested speeds: 5 m/s must hold and 6 m/s must break.
TEST_F(KeltoPhysicsConstraint, BreakableLinkBreaksAtTheFirstStepAboveItsThreshold)
{
    Kelto_Physics_RigidBodyInstance* pxA = Box(s_xZero, 0.5f, false);
    Kelto_Physics_RigidBodyInstance* pxB = Box(Kelto_AVector3(1.0f, 0.0f, 0.0f), 0.5f, false);
    Kelto_Physics_Constraint_TwoBody xLink;
    xLink.m_uOptions = Kelto_Physics_Constraint::OPTION_BREAKABLE;
    xLink.m_fBreakThreshold = 5.5f;
    const s32 iLink = Kelto_Physics_ConstraintManager::CreateTwoBody(xLink);
    Kelto_Physics_ConstraintManager::GetTwoBody(iLink)->Set(Kelto_AVector3(0.5f, 0.0f, 0.0f),
                                                            Kelto_Maths::IdentityAMatrix3x3, pxA->GetHandle(),
                                                            pxB->GetHandle());
    // B is pulled away at 1, 2, 3 ... m/s, set afresh before each frame.
    for (int iSpeed = 1; iSpeed <= 6; ++iSpeed)
    {
        // The joint passes some of B's speed on to A during a frame. Stopping A each time keeps
        // the relative speed at exactly iSpeed instead of letting it depend on earlier frames.
        pxA->m_xLinearVelocity = s_xZero;
        pxB->m_xLinearVelocity = Kelto_AVector3(static_cast<float>(iSpeed) * Kelto_Physics_System::GetFixedTimeStep(), 0.0f, 0.0f);
        Frame();
        const Kelto_Physics_Constraint_TwoBody* pxStored = Kelto_Physics_ConstraintManager::GetTwoBody(iLink);
        ASSERT_NE(pxStored, nullptr) << iSpeed;
        // In the frame it breaks, the link is still in the table and marked as broken, so its
        // owner can notice. The next frame removes it and takes it off both bodies' lists.
        EXPECT_EQ(pxStored->IsBroken(), iSpeed == 6) << iSpeed;
    }
    Frame();
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetTwoBody(iLink), nullptr);
    EXPECT_TRUE(pxA->GetConstraintList().IsEmpty());
    EXPECT_TRUE(pxB->GetConstraintList().IsEmpty());
}
