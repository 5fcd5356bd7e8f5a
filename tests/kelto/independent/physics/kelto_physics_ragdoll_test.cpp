/*
 * Exercises the life of a ragdoll: creation from a description and an animation, integration,
 * sleep and waking, impulses, writing the pose back, and release. Make creates a ragdoll and
 * returns its pointer; most tests then call single methods on it directly, while Frame runs the
 * whole physics system. Ragdolls are counted in static state, so the expected counts and handles
 * rely on each test starting with none. Velocities in the body state are metres per fixed step of
 * 1/90 s, not per second.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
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

namespace
{
const Kelto_Matrix_3x3 s_xIdentityPhysicsRagdoll(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const float s_fStep = 1.0f / 90.0f;

class KeltoPhysicsRagdoll : public KeltoPhysicsSceneTest
{
protected:
    // Gravity is pointed down -y after the base set-up. The direction is static and TearDown
    // leaves it at +y, so this has to run before each test here.
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(0.0f, -1.0f, 0.0f));
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    void TearDown() override
    {
        KeltoPhysicsSceneTest::TearDown();
        Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    }
    // An 80 m square at y = 0, made of one quad. ASSERT_TRUE returns from the function it stands
    // in, so this one has to return void.
    void LoadFloor()
    {
        ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3)}, {{-40.0f, 0.0f, -40.0f},
                                                             {-40.0f, 0.0f, 40.0f},
                                                             {40.0f, 0.0f, 40.0f},
                                                             {40.0f, 0.0f, -40.0f}}));
    }
    // A failed creation is recorded without ending this function, since a fatal assertion cannot
    // be used where a value is returned. The result is then null, so a caller that uses the
    // pointer checks it first.
    Kelto_Physics_Ragdoll* Make(Kelto_TestRagdollAnimation& xAnim, const Kelto_Physics_Ragdoll_Description* pxDescription,
                                const Kelto_Vector_3& xAt, float fBlend = 0.0f)
    {
        const s32 iHandle = Kelto_Physics_Ragdoll::Create(pxDescription, &xAnim, xAt, s_xIdentityPhysicsRagdoll, fBlend);
        EXPECT_NE(-1, iHandle);
        return iHandle == -1 ? nullptr : Kelto_Physics_Ragdoll::GetFromHandle(iHandle);
    }
    void Frame(u32 uFrames = 1)
    {
        for (u32 i = 0; i < uFrames; ++i)
        {
            // The clock moves one step before each update, so that no update has to deal with the
            // time of several frames.
            m_xClock.StepFrames(1, s_fStep);
            Kelto_Physics_System::Update();
        }
    }
    static const Kelto_Physics_Ragdoll_Description* Description(const char* szName, const Kelto_TestRagdollSpec& s = {})
    {
        return Kelto_TestRagdollDescription(szName, s);
    }
    Kelto_TestClock m_xClock;
};

// A function despite its macro-style name; it keeps the expected vectors short.
Kelto_AVector3 PHYSICS_RAGDOLL_V(float x, float y, float z)
{
    return Kelto_AVector3(x, y, z);
}
} // namespace

TEST_F(KeltoPhysicsRagdoll, CreationChecksItsInputsAndPlacesThePartsOnTheBones)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    ASSERT_NE(nullptr, pxDescription);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(-1, Kelto_Physics_Ragdoll::Create(pxDescription, nullptr, Kelto_Vector_3(0, 0, 0), s_xIdentityPhysicsRagdoll, 0.0f));
        EXPECT_TRUE(xAsserts.Has("Invalid pxAnim pointer"));
        Kelto_TestRagdollAnimation xNoSkin(3);
        xNoSkin.m_bHasSkin = false;
        EXPECT_EQ(-1, Kelto_Physics_Ragdoll::Create(pxDescription, &xNoSkin, Kelto_Vector_3(0, 0, 0), s_xIdentityPhysicsRagdoll, 0.0f));
        EXPECT_TRUE(xAsserts.Has("Invalid skin pointer"));
    }
    // Four bones do not match the description's three, so creation is refused. None of the three
    // failed attempts leaves a ragdoll in the count.
    Kelto_TestRagdollAnimation xFourBones(4);
    EXPECT_EQ(-1, Kelto_Physics_Ragdoll::Create(pxDescription, &xFourBones, Kelto_Vector_3(0, 0, 0), s_xIdentityPhysicsRagdoll, 0.0f));
    EXPECT_EQ(0u, Kelto_Physics_Ragdoll::GetNumRagdolls());

    Kelto_TestRagdollAnimation xAnim(3);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(nullptr, pxRagdoll);
    EXPECT_EQ(1u, Kelto_Physics_Ragdoll::GetNumRagdolls());
    // The flags are compared as a whole, so an extra flag set at creation fails here as well.
    EXPECT_EQ(0x80u | 0x100u | 0x200u | 0x400u, pxRagdoll->m_uFlags);
    EXPECT_EQ(999u, pxRagdoll->m_uOwnerGuid);
    ASSERT_EQ(3u, pxRagdoll->GetNumCollisionObjects());
    for (u32 i = 0; i < 3; ++i)
    {
        // Capsule i is centred half a spacing above bone i, its third axis along the world's up.
        EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObjectPosition(i), PHYSICS_RAGDOLL_V(1.0f, 2.15f + 0.3f * i, 3.0f), 1e-5f);
        EXPECT_VEC_NEAR(Kelto_Physics_RagdollMaths::Row(pxRagdoll->GetCollisionObjectTransform(i), 2), PHYSICS_RAGDOLL_V(0, 1, 0), 1e-5f);
        EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObject(i)->m_xBody.m_xLinearVelocity, PHYSICS_RAGDOLL_V(0, 0, 0), 0.0f);
    }
    // The pose was written once at creation: the bones where the parts put them.
    EXPECT_EQ(1u, xAnim.m_uPoseWrites);
    // Part 1 is centred at 2.45; taking off half a spacing, 0.15, leads back to its bone at 2.3.
    EXPECT_NEAR(2.3f, xAnim.m_axPose[1].m_xPosition.y, 1e-5f);
    {
        Kelto_TestAssertCapture xAsserts;
        // Valid indices are 0 to 2. One past them is reported and gives the zero vector.
        EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObjectPosition(3), PHYSICS_RAGDOLL_V(0, 0, 0), 0.0f);
        EXPECT_TRUE(xAsserts.Has("Ragdoll Collision Object index out of range"));
    }
}

TEST_F(KeltoPhysicsRagdoll, PartsInheritAFifthOfTheAnimationsMotion)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    Kelto_TestRagdollAnimation xAnim(3);
    // 90 m/s of root motion: 1 m in one fixed step.
    xAnim.m_bHasRootMotion = true;
    // A fifth of that 1 m is 0.2. As velocity is stored per step, the checks below expect 0.2 and
    // not 18 m/s.
    xAnim.m_xRootMotion = Kelto_Vector_3(90.0f, 0.0f, 0.0f);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    ASSERT_NE(nullptr, pxRagdoll);
    for (u32 i = 0; i < 3; ++i)
    {
        const Kelto_Physics_BodyState& b = pxRagdoll->GetCollisionObject(i)->m_xBody;
        EXPECT_VEC_NEAR(b.m_xLinearVelocity, PHYSICS_RAGDOLL_V(0.2f, 0.0f, 0.0f), 1e-5f);
        // The previous position lies one step of the velocity behind, so that both describe the
        // same motion.
        EXPECT_VEC_NEAR(b.m_xPreviousPosition, b.m_xPosition - PHYSICS_RAGDOLL_V(0.2f, 0.0f, 0.0f), 1e-5f);
    }
}

TEST_F(KeltoPhysicsRagdoll, IntegrationClampsLinearSpeedAndDropsFastSpin)
{
    Kelto_Physics_Ragdoll_Description::CollisionObject xRecord;
    xRecord.m_xHalfExtents = PHYSICS_RAGDOLL_V(0.1f, 0.1f, 0.1f);
    // With no damping and a zero vector passed to Integrate, a change of speed below can only come
    // from the limits.
    xRecord.m_fDamping = 0.0f;
    xRecord.ComputeInverseInertia();
    struct Case
    {
        Kelto_AVector3 v, w;
        Kelto_AVector3 vAfter;
        bool bSpinKept;
    };
    // The first speed is 10 and is scaled to 5 with its direction kept, so (6, 8) becomes (3, 4).
    // Spin is treated differently: 7.9 survives, while 8.1 is set to zero and not scaled down.
    // Losing the spin leaves the linear velocity as it was.
    const Case axCases[] = {
        {PHYSICS_RAGDOLL_V(6.0f, 8.0f, 0.0f), PHYSICS_RAGDOLL_V(0.0f, 0.0f, 7.9f), PHYSICS_RAGDOLL_V(3.0f, 4.0f, 0.0f), true},
        {PHYSICS_RAGDOLL_V(1.0f, 0.0f, 0.0f), PHYSICS_RAGDOLL_V(0.0f, 8.1f, 0.0f), PHYSICS_RAGDOLL_V(1.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_Ragdoll_CollisionObject o;
        o.Init(&xRecord);
        o.m_xBody.m_xLinearVelocity = c.v;
        o.m_xBody.m_xAngularVelocity = c.w;
        o.Integrate(1.0f, PHYSICS_RAGDOLL_V(0.0f, 0.0f, 0.0f));
        EXPECT_VEC_NEAR(o.m_xBody.m_xLinearVelocity, c.vAfter, 1e-5f);
        EXPECT_VEC_NEAR(o.GetPosition(), c.vAfter, 1e-5f);
        EXPECT_EQ(c.bSpinKept, o.m_xBody.m_xAngularVelocity.MagnitudeSquared() > 0.0f);
    }
}

TEST_F(KeltoPhysicsRagdoll, StillRagdollsSleepAfterHalfASecondAndTouchingOnesAfterTenSeconds)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    Kelto_TestRagdollAnimation xAnim(3);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 50.0f, 0.0f));
    ASSERT_NE(nullptr, pxRagdoll);
    u32 uSteps = 0;
    // The cap of 200 ends the loop if the ragdoll never sleeps, so the checks after it fail and
    // the test does not hang.
    for (; uSteps < 200 && !pxRagdoll->IsAsleep(); ++uSteps)
    {
        // Held still by hand: every part back where it was and at rest.
        for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects(); ++i)
        {
            Kelto_Physics_BodyState& b = pxRagdoll->GetCollisionObject(i)->m_xBody;
            // The motion is small but not zero, so rest is judged against a threshold. Velocity
            // and previous position are set together to describe the same 0.001 m step.
            b.m_xLinearVelocity = PHYSICS_RAGDOLL_V(0.0f, 0.001f, 0.0f);
            b.m_xPreviousPosition = b.m_xPosition - PHYSICS_RAGDOLL_V(0.0f, 0.001f, 0.0f);
        }
        pxRagdoll->Update();
        for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects(); ++i)
        {
            Kelto_Physics_BodyState& b = pxRagdoll->GetCollisionObject(i)->m_xBody;
            b.m_xPosition = b.m_xPreviousPosition + PHYSICS_RAGDOLL_V(0.0f, 0.001f, 0.0f);
        }
    }
    // Each update measures the step before it; the timer must pass 0.5 s, 45 or 46 steps of 1/90 s.
    EXPECT_GE(uSteps, 45u);
    // Adding 1/90 forty-five times in floats can land just above or just below 0.5, so either
    // count is accepted.
    EXPECT_LE(uSteps, 46u);
    EXPECT_TRUE(pxRagdoll->IsAsleep());
    // Falling asleep sets the velocity to exactly zero, although 0.001 was written before the last
    // update.
    EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObject(0)->m_xBody.m_xLinearVelocity, PHYSICS_RAGDOLL_V(0, 0, 0), 0.0f);

    // Continuous touching for more than ten seconds sleeps even while moving.
    pxRagdoll->WakeUp();
    pxRagdoll->m_uFlags |= Kelto_Physics_Ragdoll::FLAG_TOUCHED_OBJECT;
    u32 uTouching = 0;
    for (; uTouching < 1000 && !pxRagdoll->IsAsleep(); ++uTouching)
    {
        // Half a metre per step is far from rest. If the half-second rule still applied, the loop
        // would end near step 46 and miss the lower bound below.
        pxRagdoll->GetCollisionObject(0)->m_xBody.m_xLinearVelocity = PHYSICS_RAGDOLL_V(0.5f, 0.0f, 0.0f);
        pxRagdoll->Update();
    }
    EXPECT_TRUE(pxRagdoll->IsAsleep());
    // Ten seconds are 900 steps and have to be exceeded, so 901 is the earliest end; the upper
    // bound leaves two more for rounding.
    EXPECT_GE(uTouching, 901u);
    EXPECT_LE(uTouching, 903u);
}

TEST_F(KeltoPhysicsRagdoll, ASleepingRagdollWakesWhenItsOverlapCountChanges)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    Kelto_TestRagdollAnimation xAnim(3);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    ASSERT_NE(nullptr, pxRagdoll);
    pxRagdoll->Sleep();
    pxRagdoll->CheckOverlapCount();
    // The first check after falling asleep stores a count to compare with later. It is 1 although
    // this test has added nothing yet, so do not take it for the number of entries added.
    EXPECT_EQ(1u, pxRagdoll->GetOverlapCount());
    pxRagdoll->CheckOverlapCount();
    EXPECT_TRUE(pxRagdoll->IsAsleep());
    Kelto_CollisionObject_Box xCrate(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xCrate);
    pxBody->SetDefinition();
    // The new entry changes the count, so the next check wakes the ragdoll and the stored count
    // goes back to 0.
    pxRagdoll->GetOverlapList().AddUnique(pxBody);
    pxRagdoll->CheckOverlapCount();
    EXPECT_FALSE(pxRagdoll->IsAsleep());
    EXPECT_EQ(0u, pxRagdoll->GetOverlapCount());
    // Without flag 0x400, or skipping everything, the count is not looked at.
    pxRagdoll->Sleep();
    pxRagdoll->m_uFlags |= 0x20 | 0x40;
    pxRagdoll->GetOverlapList().Clear();
    // Had this check looked at the list it would have stored a count, as the first one did after
    // Sleep; the 0 below shows that it did not.
    pxRagdoll->CheckOverlapCount();
    EXPECT_EQ(0u, pxRagdoll->GetOverlapCount());
}

TEST_F(KeltoPhysicsRagdoll, ImpulsesWakeAndReachTheNearestOrEveryPart)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    Kelto_TestRagdollAnimation xAnim(3);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    ASSERT_NE(nullptr, pxRagdoll);
    // Parts at y 5.15, 5.45, 5.75: 5.3 is as near the first as the second, and the first wins.
    EXPECT_EQ(0u, pxRagdoll->FindNearestCollisionObject(PHYSICS_RAGDOLL_V(0.0f, 5.3f, 0.0f)));
    // The point is 3.25 m above the centre of the top part and still finds it, so being far away
    // does not mean no match.
    EXPECT_EQ(2u, pxRagdoll->FindNearestCollisionObject(PHYSICS_RAGDOLL_V(0.0f, 9.0f, 0.0f)));
    pxRagdoll->Sleep();
    // The 9 arrives as 9 / 90 = 0.1 on each part, given in full to all three and not split between
    // them.
    pxRagdoll->ApplyImpulse(PHYSICS_RAGDOLL_V(9.0f, 0.0f, 0.0f), true);
    EXPECT_FALSE(pxRagdoll->IsAsleep());
    for (u32 i = 0; i < 3; ++i)
        EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObject(i)->m_xPendingLinearImpulse, PHYSICS_RAGDOLL_V(0.1f, 0.0f, 0.0f), 1e-6f);
    // Part 2 is nearest and gains 90 / 90 = 1 on z, added to the 0.1 on x that is still pending.
    // Part 1 keeps only its 0.1.
    pxRagdoll->ApplyImpulseToNearest(PHYSICS_RAGDOLL_V(0.0f, 9.0f, 0.0f), PHYSICS_RAGDOLL_V(0.0f, 0.0f, 90.0f));
    EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObject(2)->m_xPendingLinearImpulse, PHYSICS_RAGDOLL_V(0.1f, 0.0f, 1.0f), 1e-5f);
    EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObject(1)->m_xPendingLinearImpulse, PHYSICS_RAGDOLL_V(0.1f, 0.0f, 0.0f), 1e-6f);
}

TEST_F(KeltoPhysicsRagdoll, PoseWriteBackKeepsUndrivenBonesBlendsAndWritesOnceAsleep)
{
    Kelto_TestRagdollSpec xSpec;
    xSpec.m_uFirstUndriven = 2;
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3Undriven", xSpec);
    Kelto_TestRagdollAnimation xAnim(3);
    // The 7 marks the undriven bone's entry. It is set before Make because creation already writes
    // the pose once.
    xAnim.m_axPose[2].m_xPosition = Kelto_Vector_3(7.0f, 7.0f, 7.0f);
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 5.0f, 0.0f), 1.0f);
    ASSERT_NE(nullptr, pxRagdoll);
    EXPECT_TRUE(pxRagdoll->IsBlending());
    // The undriven bone keeps its animated entry.
    EXPECT_EQ(7.0f, xAnim.m_axPose[2].m_xPosition.x);

    // Move part 1 by 1 m, then write with a quarter of the blend elapsed.
    Kelto_Physics_BodyState& b = pxRagdoll->GetCollisionObject(1)->m_xBody;
    // Kept so that the 1 m offset can be set afresh after the updates, whatever they did to the
    // part.
    const Kelto_AVector3 xBefore = b.m_xPosition;
    b.m_xPosition += PHYSICS_RAGDOLL_V(1.0f, 0.0f, 0.0f);
    // Integer division: 90 / 4 gives 22 updates.
    for (int i = 0; i < 90 / 4; ++i)
        pxRagdoll->Update();
    // 22 steps of 1/90 s: the blend stands at 22/90 of the way.
    b.m_xPosition = xBefore + PHYSICS_RAGDOLL_V(1.0f, 0.0f, 0.0f);
    pxRagdoll->UpdateAnimation();
    // The animated x is 0 and the part's is 1, so the blend gives 0 + 22 / 90 * (1 - 0), about
    // 0.244.
    EXPECT_NEAR(22.0f / 90.0f, xAnim.m_axPose[1].m_xPosition.x, 1e-4f);
    EXPECT_EQ(7.0f, xAnim.m_axPose[2].m_xPosition.x);
    // The animation's world transform is bone 0's from the write before.
    EXPECT_NEAR(5.0f, xAnim.m_xWorldPosition.y, 1e-4f);

    // Asleep: written once, then left alone.
    pxRagdoll->Sleep();
    // Of the two calls that follow, the first writes the pose and the second writes nothing.
    // Waking lets the writes resume, which makes two in all.
    const u32 uWrites = xAnim.m_uPoseWrites;
    pxRagdoll->UpdateAnimation();
    pxRagdoll->UpdateAnimation();
    EXPECT_EQ(uWrites + 1, xAnim.m_uPoseWrites);
    pxRagdoll->WakeUp();
    pxRagdoll->UpdateAnimation();
    EXPECT_EQ(uWrites + 2, xAnim.m_uPoseWrites);
}

TEST_F(KeltoPhysicsRagdoll, BonesWithParentsOutOfOrderAreReportedAndSkipped)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    Kelto_TestRagdollAnimation xAnim(3);
    // Bone 2 names itself as its parent. A parent is expected at a lower index, so that its
    // transform is known before the child's.
    xAnim.m_aiParents[2] = 2;
    Kelto_TestAssertCapture xAsserts;
    Kelto_Physics_Ragdoll* pxRagdoll = Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    // Creation still succeeds; only the bad bone is left out. With a proper parent, part 2 would
    // be centred at 5 + 0.6 + 0.15 = 5.75.
    ASSERT_NE(nullptr, pxRagdoll);
    EXPECT_TRUE(xAsserts.Has("Error in hierarchy - bone has parent out of expected index range"));
    // Bone 2 kept the identity at the origin, so its part sits half a spacing above the origin.
    EXPECT_VEC_NEAR(pxRagdoll->GetCollisionObjectPosition(2), PHYSICS_RAGDOLL_V(0.0f, 0.15f, 0.0f), 1e-5f);
}

TEST_F(KeltoPhysicsRagdoll, ResetAndShutdownReleaseLiveRagdolls)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    LoadFloor();
    // Shared by all the ragdolls of this test. As a local it is destroyed before TearDown releases
    // the last ragdoll.
    Kelto_TestRagdollAnimation xAnim(3);
    for (int i = 0; i < 20; ++i)
        Make(xAnim, pxDescription, Kelto_Vector_3(static_cast<float>(i), 0.5f, 0.0f));
    // Full frames are run over the floor first, so the reset meets a system that has been stepping
    // and not one that was only filled.
    Frame(3);
    ASSERT_EQ(20u, Kelto_Physics_Ragdoll::GetNumRagdolls());
    Kelto_Physics_System::Reset();
    EXPECT_EQ(0u, Kelto_Physics_Ragdoll::GetNumRagdolls());
    // The description outlives a reset; new ragdolls are made from it.
    Make(xAnim, pxDescription, Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(1u, Kelto_Physics_Ragdoll::GetNumRagdolls());
    // Shutdown (in TearDown) releases this one and the descriptions; the leak check at exit sees nothing left.
}

TEST_F(KeltoPhysicsRagdoll, DestroyingAnUnknownHandleIsReported)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = Description("Chain3");
    Kelto_TestRagdollAnimation xAnim(3);
    const s32 iHandle = Kelto_Physics_Ragdoll::Create(pxDescription, &xAnim, Kelto_Vector_3(0, 0, 0), s_xIdentityPhysicsRagdoll, 0.0f);
    // The first handle is 0, so failure has to be tested as -1 and not as a false value.
    EXPECT_EQ(0, iHandle);
    Kelto_Physics_Ragdoll::Destroy(iHandle);
    EXPECT_EQ(0u, Kelto_Physics_Ragdoll::GetNumRagdolls());
    // The first handle was valid until it was destroyed and the second was never given out here;
    // both get the same report, with the number in its text.
    for (s32 iBad : {iHandle, 77})
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Physics_Ragdoll::Destroy(iBad);
        EXPECT_TRUE(xAsserts.Has("Ragdoll not found for given handle: " + std::to_string(iBad)));
    }
}
