/*
 * Checks the steps inside a chain one by one, without a solver: the three-bone solution, the
 * limits on reach and movement, the bend axes, the smoothing after the solve and the push away
 * from nearby polygons. MakeLeg gives a chain whose links stand on the animated pose; a test then
 * sets a target, moves a link or adds a wall and calls the step it is after. Results are read from
 * the links, and they go into the pose just in the test that calls ApplyToPose.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"

#include <gtest/gtest.h>
#include <utility>

#include "kelto_animation_ik_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Links 0, 1 and 2 are hip, knee and ankle; -1 ends the list.
const s32 aiIKStepsTestLeg[] = {1, 2, 3, -1};

class IKSolveStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_axOffsets = Kelto_IKTestLegOffsets();
        m_pxSkin = Kelto_IKTestLegSkin("ik_steps_leg", m_axOffsets);
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
        m_pxPose = Kelto_IKTestWritePose(*m_pxAnimation, m_axOffsets);
        ASSERT_NE(m_pxPose, nullptr);
    }
    // A chain read from the pose with its bend axes from the rest pose.
    std::unique_ptr<Kelto_IKTestTargetChain> MakeLeg()
    {
        std::unique_ptr<Kelto_IKTestTargetChain> pxChain(new Kelto_IKTestTargetChain(aiIKStepsTestLeg));
        pxChain->CalculateBendAxes(m_pxSkin->GetSkeleton().m_axRestPose.data());
        // An EXPECT and not an ASSERT, because gtest's fatal asserts can't be used in a function
        // that returns a value.
        EXPECT_TRUE(pxChain->Initialise(*m_pxAnimation, *m_pxPose));
        // Puts the working positions and rotations on the animated ones, so that a test can call
        // SolveChain or PostSolve directly, without going through Solve.
        pxChain->ResetToAnimation();
        return pxChain;
    }

    Kelto_IKTestClock m_xClock;
    std::vector<Kelto_Vector_3> m_axOffsets;
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    Kelto_Hierarchy_Tween* m_pxPose = nullptr;
};
} // namespace

TEST_F(IKSolveStepsTest, TheThreeBoneSolutionPutsTheEndOnAReachableTarget)
{
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
    // From the hip at (0.1, -1, 0) this is the square root of 0.49 + 0.04 away, about 0.73, and so
    // within reach. It is about 0.28 from the animated ankle, under the move limit of 0.5, so the
    // target is used as it stands.
    const Kelto_Vector_3 xTarget(0.1f, -0.3f, 0.2f);
    pxLeg->m_xWantedPosition = xTarget;
    EXPECT_TRUE(pxLeg->SolveChain());
    const Kelto_Animation_IK_Link& R = *pxLeg->GetLink(0);
    const Kelto_Animation_IK_Link& M = *pxLeg->GetLink(1);
    const Kelto_Animation_IK_Link& E = *pxLeg->GetLink(2);
    EXPECT_NEAR((E.m_xPosition - xTarget).Magnitude(), 0.0f, 1e-4f);
    // The joints have to get there by turning alone: both bones must keep the length stored in
    // their links.
    EXPECT_NEAR((M.m_xPosition - R.m_xPosition).Magnitude(), R.m_fLength, 1e-4f);
    EXPECT_NEAR((E.m_xPosition - M.m_xPosition).Magnitude(), M.m_fLength, 1e-4f);
    // The knee keeps bending forwards, the way the animation bends it.
    EXPECT_GT(M.m_xPosition.z, 0.0f);
}

TEST_F(IKSolveStepsTest, TargetsOutOfReachStretchTheLegToTheLargerReach)
{
    struct Case
    {
        f32 fReachMargin;
        f32 fExpectedDistance;
    };
    // Two bones of about 0.4504 give 0.9009. The tolerance of 2e-4 below is tight enough to tell
    // this from the animated 0.9.
    const f32 fLinks = 2.0f * std::sqrt(0.45f * 0.45f + 0.02f * 0.02f);
    // The animated ankle is 0.9 from the hip: with the margin 0.05 that is the larger reach.
    const Case axCases[] = {{0.05f, 0.9f}, {0.0f, fLinks}};
    for (const Case& c : axCases)
    {
        std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
        pxLeg->SetReachMargin(c.fReachMargin);
        // The target is 1.1 below the animated ankle. The usual limit would pull it back to 0.5
        // below, so the limit is raised to leave the reach as the thing that holds the leg back.
        pxLeg->SetMoveLimit(10.0f);
        pxLeg->m_xWantedPosition = Kelto_Vector_3(0.1f, 1.0f, 0.0f);
        // False means that the target wasn't reached; the leg is still stretched towards it, as
        // the checks below show.
        EXPECT_FALSE(pxLeg->SolveChain());
        const Kelto_Vector_3 xReach = pxLeg->GetLink(2)->m_xPosition - pxLeg->GetLink(0)->m_xPosition;
        EXPECT_NEAR(xReach.Magnitude(), c.fExpectedDistance, 2e-4f) << c.fReachMargin;
        EXPECT_NEAR(xReach.y / xReach.Magnitude(), 1.0f, 1e-4f) << "towards the target";
    }
}

TEST_F(IKSolveStepsTest, TheMoveLimitPullsTheTargetBackAlongItsLine)
{
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
    const Kelto_Vector_3 xAnimatedEnd = pxLeg->GetLink(2)->m_xAnimatedPosition;
    // The target, at y = -1.6, lies above the hip. The limit of 0.5 brings it back to y = -0.6,
    // which is 0.4 from the hip and can be reached, so SolveChain returns true for the shortened
    // move.
    pxLeg->m_xWantedPosition = xAnimatedEnd + Kelto_Vector_3(0.0f, -1.5f, 0.0f);
    EXPECT_TRUE(pxLeg->SolveChain());
    const Kelto_Vector_3 xEnd = pxLeg->GetLink(2)->m_xPosition;
    EXPECT_NEAR(xEnd.x, xAnimatedEnd.x, 1e-4f);
    EXPECT_NEAR(xEnd.y, xAnimatedEnd.y - 0.5f, 1e-4f);
    EXPECT_NEAR(xEnd.z, xAnimatedEnd.z, 1e-4f);
}

TEST_F(IKSolveStepsTest, ATargetOnTheEndOnlyTurnsTheEnd)
{
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
    pxLeg->m_xWantedPosition = pxLeg->GetLink(2)->m_xPosition;
    pxLeg->m_xWantedRotation.FromAxisAngle(0.5f, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // Copies, because SolveChain writes to the links. The comparison below is exact: these two
    // must be left alone, not turned by almost nothing.
    const Kelto_Quat xRoot = pxLeg->GetLink(0)->m_xRotation;
    const Kelto_Quat xMiddle = pxLeg->GetLink(1)->m_xRotation;
    EXPECT_TRUE(pxLeg->SolveChain());
    EXPECT_EQ(pxLeg->GetLink(0)->m_xRotation, xRoot);
    EXPECT_EQ(pxLeg->GetLink(1)->m_xRotation, xMiddle);
    // The wanted rotation goes on top of the animated one and doesn't replace it.
    const Kelto_Quat xExpected = pxLeg->m_xWantedRotation * pxLeg->GetLink(2)->m_xAnimatedRotation;
    EXPECT_TRUE(pxLeg->GetLink(2)->m_xRotation.ApproximatelyEquals(xExpected, 1e-6f));
}

TEST_F(IKSolveStepsTest, ATargetAtTheRootWritesNoRotation)
{
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
    // The hip is 0.9 from the animated ankle, beyond the usual limit of 0.5. Without this the
    // target would be pulled away from the hip and the case wouldn't arise.
    pxLeg->SetMoveLimit(10.0f);
    // From the hip to itself there is no direction to aim the leg along, so the solve gives up.
    // The end isn't turned either, in spite of the wanted rotation.
    pxLeg->m_xWantedPosition = pxLeg->GetLink(0)->m_xPosition;
    pxLeg->m_xWantedRotation.FromAxisAngle(0.5f, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(pxLeg->SolveChain());
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(pxLeg->GetLink(u)->m_xRotation, pxLeg->GetLink(u)->m_xAnimatedRotation) << u;
}

TEST_F(IKSolveStepsTest, AStraightRestPoseBendsAboutTheDefaultAxis)
{
    std::vector<Kelto_Vector_3> axStraight = m_axOffsets;
    // Knee and ankle straight below their parents: the cross product of two parallel bones is zero
    // and gives no axis. The skin gets a name of its own, apart from the fixture's.
    axStraight[2] = Kelto_Vector_3(0.0f, 0.45f, 0.0f);
    axStraight[3] = Kelto_Vector_3(0.0f, 0.45f, 0.0f);
    Kelto_Hierarchy* pxStraight = Kelto_IKTestLegSkin("ik_steps_straight", axStraight);
    Kelto_IKTestTargetChain xChain(aiIKStepsTestLeg);
    Kelto_TestAssertCapture xAsserts;
    xChain.CalculateBendAxes(pxStraight->GetSkeleton().m_axRestPose.data());
    EXPECT_TRUE(xAsserts.Has(
        "This bone (ID: 2) is not bent enough relative to the parent bone to calculate the bend axis."));
    // Link 1 is bone 2, the one named in the report. The fallback has unit length, so there is
    // still an axis to turn about.
    EXPECT_EQ(xChain.GetLink(1)->m_xBendAxis, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    xAsserts.Clear();
    xChain.CalculateBendAxes(nullptr);
    EXPECT_TRUE(xAsserts.Has("No rest pose"));

    // The bent leg gets an axis across the bend (x), and no report.
    Kelto_IKTestTargetChain xBent(aiIKStepsTestLeg);
    xAsserts.Clear();
    xBent.CalculateBendAxes(m_pxSkin->GetSkeleton().m_axRestPose.data());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    // The leg bends in the yz plane, so the axis lies along x. Its sign isn't checked.
    EXPECT_NEAR(std::fabs(xBent.GetLink(1)->m_xBendAxis.x), 1.0f, 1e-4f);
}

TEST_F(IKSolveStepsTest, AStraightAnimatedLegAndATargetOnItsEndLeaveNoNaN)
{
    std::vector<Kelto_Vector_3> axStraight = m_axOffsets;
    axStraight[2] = Kelto_Vector_3(0.0f, 0.45f, 0.0f);
    axStraight[3] = Kelto_Vector_3(0.0f, 0.45f, 0.0f);
    // Just the pose is made straight. The bend axes below come from the fixture's bent rest pose,
    // so the knee still has an axis to bend about.
    Kelto_IKTestWritePose(*m_pxAnimation, axStraight);
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg(new Kelto_IKTestTargetChain(aiIKStepsTestLeg));
    {
        Kelto_TestAssertCapture xAsserts;
        pxLeg->CalculateBendAxes(m_pxSkin->GetSkeleton().m_axRestPose.data());
    }
    ASSERT_TRUE(pxLeg->Initialise(*m_pxAnimation, *m_pxPose));
    // The end drawn a little up the straight line, the target on where the animation has it.
    Kelto_Animation_IK_Link& E = *pxLeg->GetLink(2);
    // Hip, knee, end and target now lie on one line, where cross products are zero and normalising
    // one would divide by zero. The shift also keeps the target off the current end, so the solve
    // can't stop at merely turning the end.
    E.m_xPosition = E.m_xAnimatedPosition + Kelto_Vector_3(0.0f, -0.05f, 0.0f);
    pxLeg->m_xWantedPosition = E.m_xAnimatedPosition;
    pxLeg->SolveChain();
    for (u32 u = 0; u < 3; ++u)
    {
        EXPECT_TRUE(Kelto_IKTestFinite(pxLeg->GetLink(u)->m_xPosition)) << u;
        EXPECT_TRUE(Kelto_IKTestFinite(pxLeg->GetLink(u)->m_xRotation)) << u;
    }
    // The same straight leg through the whole path, down to the pose. Bones 0 and 4 are checked
    // too, although they aren't links of the chain.
    EXPECT_TRUE(pxLeg->Solve());
    pxLeg->ApplyToPose(*m_pxAnimation, *m_pxPose, 1.0f);
    for (u32 u = 0; u < 5; ++u)
        EXPECT_TRUE(Kelto_IKTestFinite(m_pxPose->GetBone(u).m_xRotation)) << u;
}

TEST_F(IKSolveStepsTest, SmoothingHoldsALinkToItsSpeedFromWhereTheAnimationCarriesIt)
{
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
    // With the angle smoothing off, the distance measured at the end comes from the position
    // smoothing alone.
    pxLeg->SetFlag(Kelto_Animation_IK_Chain::FLAG_NO_ANGLE_SMOOTHING, true);
    pxLeg->SetPositionSmoothingSpeed(2.0f);
    EXPECT_TRUE(pxLeg->PostSolve());  // the first frame only remembers
    // A speed of 2.0 for 0.05 s allows a way of 0.1. The clock moves and the pose is read again
    // before the second PostSolve, as in a real next frame.
    m_xClock.Frame(0.05f);
    ASSERT_TRUE(pxLeg->Initialise(*m_pxAnimation, *m_pxPose));
    Kelto_Animation_IK_Link& M = *pxLeg->GetLink(1);
    Kelto_Animation_IK_Link& E = *pxLeg->GetLink(2);
    const Kelto_Vector_3 xExpected = E.m_xAnimatedPosition;
    // Swing the shin so that the ankle lies 0.3 from where the animation has it.
    const Kelto_Vector_3 xShin = E.m_xPosition - M.m_xPosition;
    // Turning a point at radius r by an angle moves it along a chord of 2 r sin(angle / 2), solved
    // here for a chord of 0.3. The radius leaves out z because the turn is about z. With r = 0.45
    // the angle is about 0.68 radians.
    const f32 fAngle = 2.0f * std::asin(0.15f / std::sqrt(xShin.x * xShin.x + xShin.y * xShin.y));
    Kelto_Quat xSwing;
    xSwing.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // The ankle has to be carried along by the shin; the assert on 0.3 below makes sure that it
    // was.
    M.RotateBy(xSwing, true);
    const Kelto_Vector_3 xSolvedAway = E.m_xPosition - xExpected;
    ASSERT_NEAR(xSolvedAway.Magnitude(), 0.3f, 1e-4f);
    EXPECT_TRUE(pxLeg->PostSolve());
    const Kelto_Vector_3 xAway = E.m_xPosition - xExpected;
    // The animation stands still, so the link is held to 0.1 from xExpected. On this arc the
    // chords of 0.1 and 0.3 point about 0.23 radians apart, a cosine of about 0.97, which is why
    // the check below asks for 0.95 and not 1.
    EXPECT_NEAR(xAway.Magnitude(), 0.1f, 1e-3f);
    // Along the arc the ankle swings on, which bends a little from the straight line.
    EXPECT_GT(xAway.Dot(xSolvedAway) / (xAway.Magnitude() * xSolvedAway.Magnitude()), 0.95f);
}

TEST_F(IKSolveStepsTest, ALinkIsPushedOutOfAPolygonByTheCollisionRadius)
{
    std::unique_ptr<Kelto_IKTestTargetChain> pxLeg = MakeLeg();
    Kelto_IKTestPolygon xPolygon;
    pxLeg->SetEnvironmentFeatures(&xPolygon);
    EXPECT_FALSE(pxLeg->ResolveEnvironment()) << "off without the flag";
    pxLeg->SetEnvironmentCollision(true);
    // A wall 0.01 from the leg (every link at x = 0.1), facing it: within the radius 0.05.
    const f32 fWall = 0.09f;
    xPolygon.m_axCorners[0] = Kelto_AVector3(fWall, -5.0f, -5.0f);
    xPolygon.m_axCorners[1] = Kelto_AVector3(fWall, -5.0f, 5.0f);
    xPolygon.m_axCorners[2] = Kelto_AVector3(fWall, 5.0f, 0.0f);
    // Wound so that its normal is +x, towards the leg.
    const Kelto_AVector3 n = (xPolygon.m_axCorners[1] - xPolygon.m_axCorners[0]) ^
                             (xPolygon.m_axCorners[2] - xPolygon.m_axCorners[0]);
    // Swapping two corners turns the normal round, so the wall faces the leg whichever way the
    // corners were listed.
    if (n.x < 0.0f)
        std::swap(xPolygon.m_axCorners[1], xPolygon.m_axCorners[2]);
    EXPECT_TRUE(pxLeg->ResolveEnvironment());
    // The test never asks the polygon for an update, so the count shows that ResolveEnvironment
    // does.
    EXPECT_GE(xPolygon.m_iUpdates, 1);
    // The knee, pushed out, swings the hip and carries the ankle clear of the wall with it.
    EXPECT_NEAR(pxLeg->GetLink(1)->m_xPosition.x - fWall, 0.05f, 1e-3f);
    // The knee goes from x = 0.1 to 0.09 + 0.05 = 0.14. The ankle hangs about twice as far below
    // the hip, so the same swing moves it by more than the knee's 0.04.
    EXPECT_GT(pxLeg->GetLink(2)->m_xPosition.x - fWall, 0.05f);
}
