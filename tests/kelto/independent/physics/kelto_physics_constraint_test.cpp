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
    return Kelto_AMatrix3x3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
}

Kelto_AMatrix3x3 TurnAboutZ(float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    return Kelto_AMatrix3x3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

class KeltoPhysicsConstraint : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pBlock.reset(std::aligned_alloc(16, Platform_GetSolverBufferSize()));
    }
    Kelto_Physics_RigidBodyInstance* Box(const Kelto_AVector3& xAt, float fHalf = 0.5f, bool bGravity = true)
    {
        m_axShapes.push_back(std::make_unique<Kelto_CollisionObject_Box>(-fHalf, fHalf, -fHalf, fHalf, -fHalf, fHalf));
        Kelto_Physics_RigidBodyInstance* p =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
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
        Kelto_Physics_Solver* pxSolver = Kelto_Physics_Solver::Begin(m_pBlock.get());
        for (Kelto_Physics_RigidBodyInstance* p : axBodies)
            Kelto_Physics_Solver::FindBody(pxSolver, p, true);
        return pxSolver;
    }
    Kelto_Physics_Solver_SingleBodyConstraint OneBodyRow(const Kelto_Physics_Constraint_OneBody& xConstraint,
                                                         Kelto_Physics_RigidBodyInstance* pxBody)
    {
        Kelto_Physics_Solver* pxSolver = Solver({pxBody});
        Kelto_Physics_Solver_SingleBodyConstraint xRow{};
        xRow.m_uFlags = 0xFF;
        xConstraint.BuildSolverRows(xRow, Kelto_Physics_Solver::FindBody(pxSolver, pxBody, false));
        return xRow;
    }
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
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    std::vector<std::unique_ptr<Kelto_CollisionObject_Box>> m_axShapes;
    std::unique_ptr<void, FreeBlock> m_pBlock;
    Kelto_TestClock m_xClock;
};
} // namespace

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
    EXPECT_FALSE(Kelto_Physics_ConstraintManager::Destroy(0));
    u32 uStored = 0, uUnbroken = 0, uActive = 0;
    Kelto_Physics_ConstraintManager::GetOneBodyCounts(uStored, uUnbroken, uActive);
    Kelto_Physics_ConstraintManager::GetTwoBodyCounts(uStored, uUnbroken, uActive);
    EXPECT_EQ(uStored, 1u);
    EXPECT_EQ(uUnbroken, 1u);
    EXPECT_EQ(uActive, 0u) << "a stored constraint starts processed";
    Kelto_Physics_ConstraintManager::Reset();
    EXPECT_EQ(Kelto_Physics_ConstraintManager::CreateTwoBody(xTwo), 0);
}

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
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetTwoBody(iTwo)->m_xBodyB.GetHandle(), pxB->GetHandle());
    EXPECT_FALSE(Kelto_Physics_ConstraintManager::GetTwoBody(iTwo)->IsValid());
    // The next body takes the handle and nothing holds it.
    Kelto_Physics_RigidBodyInstance* pxNext = Box(Kelto_AVector3(5.0f, 0.0f, 0.0f));
    ASSERT_EQ(pxNext->GetHandle(), iOldHandle);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_GT(pxNext->m_xPosition.y, 1.5f) << "it falls freely";
    EXPECT_TRUE(pxNext->GetConstraintList().IsEmpty());
}

TEST_F(KeltoPhysicsConstraint, BoundConstraintOnARestingBodyWaitsForItToWake)
{
    const struct
    {
        const char* szName;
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
        const Kelto_AVector3 xPin(0.3f, -5.5f, 0.0f);
        pxStored->Set(xPin, Kelto_Maths::IdentityAMatrix3x3, pxBody->GetHandle());
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_TRUE(pxBody->IsAsleep()) << c.szName;
        EXPECT_TRUE(pxStored->IsProcessed()) << c.szName;
        u32 uStored = 0, uUnbroken = 0, uActive = 0;
        c.pfnRelease(pxBody, pxStored);
        Kelto_Physics_ConstraintManager::GetOneBodyCounts(uStored, uUnbroken, uActive);
        EXPECT_EQ(uActive, 1u) << c.szName;
        // Once solved the crate swings on its pin instead of falling away.
        for (int i = 0; i < 90; ++i)
        {
            Frame();
            ASSERT_FALSE(pxBody->IsAsleep()) << c.szName << " frame " << i;
            const Kelto_AVector3 xHeld = pxBody->m_xPosition + pxStored->m_xBody.GetWorldOffset(*pxBody);
            ASSERT_LT((xHeld - xPin).Magnitude(), 0.01f) << c.szName << " frame " << i;
        }
        Kelto_Physics_ConstraintManager::Destroy(iHandle);
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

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
        xConstraint.ClearProcessed();
        pxBody->m_xLinearVelocity = Kelto_AVector3(c.fSpeed * Kelto_Physics_System::GetFixedTimeStep(), 0.0f, 0.0f);
        Kelto_Physics_Island::ResetAll();
        xConstraint.Update();
        EXPECT_EQ(xConstraint.IsBroken(), c.bBroken) << c.szName;
        EXPECT_FLOAT_EQ(xConstraint.GetHealth(), c.fHealthAfter) << c.szName;
    }
}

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
        EXPECT_FALSE(xBack.IsValid());
        EXPECT_EQ(xBack.m_xBodyA.GetHandle(), -1);
    }
    // The third float is the threshold again; a reader keeps that one.
    float fSecond = 11.0f;
    std::memcpy(&aucBytes[12], &fSecond, 4);
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBytes.size()), static_cast<const void*>(aucBytes.data()));
        Kelto_Physics_Constraint_OneBody xParameters;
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
