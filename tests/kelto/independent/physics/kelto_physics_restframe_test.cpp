/*
 * Checks how a body that owns a rest frame carries the bodies resting in it. UpdateAll records
 * each owner's motion since the update before; a rider attached to the frame takes that motion
 * over once, in the first sub-step, and then lets go. Frames sit in one global list, kept there by
 * an owner or by their reference count. The last test runs the same path through the full physics
 * update with a controlled clock.
 */
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
class KeltoPhysicsRestFrame : public KeltoPhysicsTest
{
protected:
    // The base teardown has to run before the list is checked, because several tests end with
    // owners and their frames still alive.
    void TearDown() override
    {
        Kelto_Timers::SetGameTimeScale(1.0f);
        KeltoPhysicsTest::TearDown();
        EXPECT_EQ(Kelto_Physics_RestFrame::GetFirst(), nullptr);
    }
    // The definition is stored before SetDefinition, which takes no argument and works on that
    // member. Gravity and environment collisions are off so that no fall or ground contact can
    // blur a position check, and Wake is needed because a dynamic body starts asleep.
    Kelto_Physics_RigidBodyInstance* Body(const Kelto_AVector3& xPosition,
                                          int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xPosition);
        pxBody->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        pxBody->SetFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT, false);
        pxBody->Wake();
        return pxBody;
    }
    static u32 NumFrames()
    {
        u32 uCount = 0;
        for (const Kelto_Physics_RestFrame* pxFrame = Kelto_Physics_RestFrame::GetFirst(); pxFrame;
             pxFrame = pxFrame->GetNext())
            ++uCount;
        return uCount;
    }
    // The cube is centred on its reference point, so m_xPosition equals the position given to
    // TeleportPosition.
    Kelto_CollisionObject_Box m_xShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
};

// A quarter turn about y with the body's axes as rows: x goes to -z, z to x.
const Kelto_AMatrix3x3 s_xQuarterTurnY(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
} // namespace

TEST_F(KeltoPhysicsRestFrame, RestingBodyRidesTheOwnersLastFrameMotionInTheFirstStepOnly)
{
    Kelto_Physics_RigidBodyInstance* pxOwner = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxOwner->SetOwnRestFrame(true);
    Kelto_Physics_RestFrame* pxFrame = pxOwner->GetOwnRestFrame();
    ASSERT_NE(pxFrame, nullptr);
    EXPECT_EQ(pxFrame->GetOwner(), pxOwner);

    // Applied before the frame's first update, the frame carries nothing.
    Kelto_Physics_RigidBodyInstance* pxRider = Body(Kelto_AVector3(2.0f, 0.0f, 0.0f));
    // Written directly and with no update after it, this move of 5 stays unknown to the frame: the
    // rider remains at x = 2, yet applying still uses up its attachment (count 1 to 0).
    pxOwner->m_xPosition = Kelto_AVector3(5.0f, 0.0f, 0.0f);
    pxRider->AttachToRestFrame(pxFrame);
    EXPECT_EQ(pxFrame->GetReferenceCount(), 1);
    pxRider->ApplyRestFrameMotion();
    EXPECT_VEC_NEAR(pxRider->m_xPosition, Kelto_AVector3(2.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(pxRider->m_pxRestFrame, nullptr);
    EXPECT_EQ(pxFrame->GetReferenceCount(), 0);

    // The owner moves by (1, 0, 0) and turns a quarter about y over one frame.
    pxOwner->m_xPosition = Kelto_AVector3(0.0f, 0.0f, 0.0f);
    // The first update takes the starting pose, the second the difference from it. The frame's
    // velocity is therefore the distance moved between updates, (1, 0, 0), not a speed per second.
    Kelto_Physics_RestFrame::UpdateAll();
    pxOwner->m_xPosition = Kelto_AVector3(1.0f, 0.0f, 0.0f);
    pxOwner->m_xOrientation = s_xQuarterTurnY;
    Kelto_Physics_RestFrame::UpdateAll();
    Kelto_Vector_3 xVelocity;
    pxRider->GetRestFrameVelocity(xVelocity);
    EXPECT_EQ(xVelocity, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxRider->AttachToRestFrame(pxFrame);
    pxRider->GetRestFrameVelocity(xVelocity);
    EXPECT_EQ(xVelocity, Kelto_Vector_3(1.0f, 0.0f, 0.0f));

    // A later step only lets go.
    Kelto_Physics_System::SetFirstSubStep(false);
    // Outside the first sub-step the attachment is released but its motion is not applied, so the
    // rider stays at x = 2.
    pxRider->Integrate();
    EXPECT_VEC_NEAR(pxRider->m_xPosition, Kelto_AVector3(2.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(pxRider->m_pxRestFrame, nullptr);
    EXPECT_EQ(pxFrame->GetReferenceCount(), 0);

    // The first step carries it rigidly about the owner's centre: (2, 0, 0) ends at (1, 0, -2), turned alike.
    Kelto_Physics_System::SetFirstSubStep(true);
    // Attached anew, because the step before released it. The rider's offset (2, 0, 0) from the
    // owner's old centre turns into (0, 0, -2), and the owner's new centre (1, 0, 0) is added.
    pxRider->AttachToRestFrame(pxFrame);
    pxRider->Integrate();
    EXPECT_VEC_NEAR(pxRider->m_xPosition, Kelto_AVector3(1.0f, 0.0f, -2.0f), 1e-6f);
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_NEAR(pxRider->m_xOrientation.GetElement(r, c), s_xQuarterTurnY.GetElement(r, c), 1e-6f);
    EXPECT_EQ(pxRider->m_pxRestFrame, nullptr);

    // The owner is never moved by its own frame.
    const Kelto_AVector3 xOwnerAt = pxOwner->m_xPosition;
    // An owner's m_pxRestFrame points at its own frame, so applying must tell it from a rider and
    // neither move it nor clear the pointer.
    pxOwner->ApplyRestFrameMotion();
    EXPECT_EQ(pxOwner->m_xPosition, xOwnerAt);
    EXPECT_EQ(pxOwner->m_pxRestFrame, pxFrame);
}

// A frame stays in the list while it has an owner or a reference count above zero. Once both are
// gone, it has left the list by the end of the next UpdateAll.
TEST_F(KeltoPhysicsRestFrame, DetachedFrameLivesUntilItsLastRiderLetsGo)
{
    Kelto_Physics_RigidBodyInstance* pxOwner = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxOwner->SetOwnRestFrame(true);
    Kelto_Physics_RestFrame* pxFrame = pxOwner->GetOwnRestFrame();
    Kelto_Physics_RigidBodyInstance* pxA = Body(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* pxB = Body(Kelto_AVector3(0.0f, 2.0f, 0.0f));
    pxA->AttachToRestFrame(pxFrame);
    pxB->AttachToRestFrame(pxFrame);
    pxB->AttachToRestFrame(pxFrame); // the same frame again is no new reference
    EXPECT_EQ(pxFrame->GetReferenceCount(), 2);

    // An owned frame without riders survives the update.
    Kelto_Physics_RigidBodyInstance* pxLonely = Body(Kelto_AVector3(9.0f, 0.0f, 0.0f));
    pxLonely->SetOwnRestFrame(true);
    Kelto_Physics_RestFrame::UpdateAll();
    EXPECT_EQ(NumFrames(), 2u);

    // Giving up ownership clears the flag, the body's pointer and the frame's owner, but the two
    // riders keep the frame listed.
    pxOwner->SetOwnRestFrame(false);
    EXPECT_FALSE(pxOwner->HasFlag(KELTO_RB_OWNS_REST_FRAME));
    EXPECT_EQ(pxOwner->m_pxRestFrame, nullptr);
    EXPECT_EQ(pxFrame->GetOwner(), nullptr);
    // Nothing feeds the frame any more: had it still followed this body, its velocity would read
    // (3, 0, 0).
    pxOwner->m_xPosition = Kelto_AVector3(3.0f, 0.0f, 0.0f);
    Kelto_Physics_RestFrame::UpdateAll();
    EXPECT_EQ(NumFrames(), 2u);
    EXPECT_EQ(pxFrame->GetVelocity(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)); // kept unchanged

    pxA->ReleaseRestFrame();
    Kelto_Physics_RestFrame::UpdateAll();
    EXPECT_EQ(NumFrames(), 2u);
    // Destroying a rider lets go of its frame; destroying an owner detaches it.
    Kelto_Physics_RigidBodyInstance::Destroy(pxB->GetHandle());
    Kelto_Physics_RestFrame::UpdateAll();
    EXPECT_EQ(NumFrames(), 1u);
    EXPECT_EQ(Kelto_Physics_RestFrame::GetFirst(), pxLonely->GetOwnRestFrame());
    Kelto_Physics_RigidBodyInstance::Destroy(pxLonely->GetHandle());
    Kelto_Physics_RestFrame::UpdateAll();
    EXPECT_EQ(NumFrames(), 0u);
}

TEST_F(KeltoPhysicsRestFrame, OwnershipQueriesAndMisuseReports)
{
    Kelto_Physics_RigidBodyInstance* pxOwner = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* pxOther = Body(Kelto_AVector3(5.0f, 0.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* pxRider = Body(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* pxLoose = Body(Kelto_AVector3(0.0f, 3.0f, 0.0f));
    pxOwner->SetOwnRestFrame(true);
    pxOther->SetOwnRestFrame(true);
    pxRider->AttachToRestFrame(pxOwner->GetOwnRestFrame());

    struct Case
    {
        Kelto_Physics_RigidBodyInstance* pxBody;
        Kelto_Physics_RigidBodyInstance* pxFrom;
        bool bExpected;
    };
    // An owner has its frame from itself, and a rider has it from the owner but not the other way
    // round. A body with no frame gets false even when asked about itself, so two missing frames
    // do not count as a match.
    const Case axCases[] = {
        {pxOwner, pxOwner, true},  {pxRider, pxRider, false}, {pxLoose, pxLoose, false},
        {pxRider, pxOwner, true},  {pxRider, pxOther, false}, {pxOwner, pxRider, false},
        {pxLoose, pxOwner, false}, {pxOther, pxOwner, false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(c.pxBody->HasRestFrameFrom(c.pxFrom), c.bExpected) << c.pxBody->GetHandle() << " " << c.pxFrom->GetHandle();
    EXPECT_TRUE(pxRider->HasMatchingRestFrame(pxOwner->GetOwnRestFrame()));
    EXPECT_FALSE(pxRider->HasMatchingRestFrame(pxOther->GetOwnRestFrame()));
    EXPECT_EQ(pxRider->GetOwnRestFrame(), nullptr);
    // A rider may not sleep while it rests in a frame.
    pxRider->m_fRestTime = 10.0f;
    EXPECT_TRUE(pxRider->MustStayAwake());

    // Becoming an owner lets go of the frame it rested in.
    Kelto_Physics_RestFrame* pxOwnersFrame = pxOwner->GetOwnRestFrame();
    // m_pxRestFrame serves riders and owners alike, so the old reference has to go (count 1 to 0)
    // when the body's own frame takes its place.
    pxRider->SetOwnRestFrame(true);
    EXPECT_EQ(pxOwnersFrame->GetReferenceCount(), 0);
    EXPECT_NE(pxRider->GetOwnRestFrame(), pxOwnersFrame);

    // Each misuse is reported and has a defined result: the count stays at 0 instead of going to
    // -1, and null arguments give false.
    Kelto_TestAssertCapture xCapture;
    pxOwnersFrame->RemoveReference();
    EXPECT_TRUE(xCapture.Has("Code bug: reference count already zero"));
    EXPECT_EQ(pxOwnersFrame->GetReferenceCount(), 0);
    EXPECT_FALSE(pxLoose->HasRestFrameFrom(nullptr));
    EXPECT_TRUE(xCapture.Has("other instance is null"));
    EXPECT_FALSE(pxLoose->HasMatchingRestFrame(nullptr));
    EXPECT_TRUE(xCapture.Has("rest frame is null"));
}

TEST_F(KeltoPhysicsRestFrame, OwnerWhoseFrameCouldNotBeHadActsAsFrameless)
{
    // What a failed frame allocation leaves: an owner of no frame.
    Kelto_Physics_RigidBodyInstance* pxOwner = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    // Setting only the flag gives an owner whose frame pointer is null, so the calls below must
    // look at the pointer and not rely on the flag.
    pxOwner->SetFlag(KELTO_RB_OWNS_REST_FRAME, true);
    EXPECT_EQ(pxOwner->GetOwnRestFrame(), nullptr);
    EXPECT_FALSE(pxOwner->HasRestFrameFrom(pxOwner));
    pxOwner->ApplyRestFrameMotion();
    pxOwner->ReleaseRestFrame();
    pxOwner->m_fRestTime = 10.0f;
    EXPECT_FALSE(pxOwner->MustStayAwake());
    pxOwner->SetOwnRestFrame(false);
    EXPECT_FALSE(pxOwner->HasFlag(KELTO_RB_OWNS_REST_FRAME));
    EXPECT_EQ(Kelto_Physics_RestFrame::GetFirst(), nullptr);
}

TEST_F(KeltoPhysicsRestFrame, PhysicsUpdateMovesTheFramesBeforeAnyBody)
{
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    Kelto_Physics_RigidBodyInstance* pxLift =
        Body(Kelto_AVector3(0.0f, 0.0f, 0.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    pxLift->SetOwnRestFrame(true);
    Kelto_Physics_RigidBodyInstance* pxRider = Body(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    // Only the frame moves the rider here: the lift rises into it, and their contact would push it too.
    pxRider->m_iNoCollisionHandle = pxLift->GetHandle();
    // This update of one step, 1/90 s, records the lift at y = 0; without it the frame would have
    // no earlier pose to measure the rise from.
    xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_System::Update();

    // The lift rises 0.25 during the game's frame; the rider stood on it.
    pxLift->TeleportPosition(Kelto_AVector3(0.0f, 0.25f, 0.0f));
    pxRider->AttachToRestFrame(pxLift->GetOwnRestFrame());
    // The frame time now covers two steps. The rise of 0.25 is applied in the first one only,
    // which gives 1.25; applied in both it would give 1.5.
    xClock.StepFrames(1, 2.0f / 90.0f);
    Kelto_Physics_System::Update();
    EXPECT_VEC_NEAR(pxRider->m_xPosition, Kelto_AVector3(0.0f, 1.25f, 0.0f), 1e-6f);
    EXPECT_EQ(pxRider->m_pxRestFrame, nullptr);

    // Without a new touch the next frame carries nothing.
    pxLift->TeleportPosition(Kelto_AVector3(0.0f, 0.5f, 0.0f));
    // The lift moves another 0.25, but the rider let go in the last update and is not attached
    // again, so it stays at 1.25.
    xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_System::Update();
    EXPECT_VEC_NEAR(pxRider->m_xPosition, Kelto_AVector3(0.0f, 1.25f, 0.0f), 1e-6f);
}
