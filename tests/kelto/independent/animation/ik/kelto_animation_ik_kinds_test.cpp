/*
 * Checks three kinds of IK chain: one that stands a foot on the ground by a ray, one that reaches
 * for a marker point on another animation, and a tail that sags under gravity. A small leg
 * skeleton and its written pose are made for each test, and the chains read that pose through
 * Initialise before their targets or links are compared. The ground is a shared object reached
 * through Get(), so its height and slope have to be set before a chain casts its ray. +y is down,
 * so a point above ground level 0 has a negative y.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_tail.h"

#include <gtest/gtest.h>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto_animation_ik_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Bone indices from hip to ankle; -1 ends the list, so the chain gets three links. Bone 0, the
// pelvis, stays outside the chain.
const s32 aiIKKindsTestLeg[] = {1, 2, 3, -1};

class IKKindsTest : public ::testing::Test
{
protected:
    // The order matters: the animation is made from the skin's hash, and the pose is written
    // through the animation. A failed assert in SetUp keeps the test body from running, so
    // *m_pxPose is never taken from a null pointer.
    void SetUp() override
    {
        m_axOffsets = Kelto_IKTestLegOffsets();
        m_pxSkin = Kelto_IKTestLegSkin("ik_kinds_leg", m_axOffsets);
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
        m_pxPose = Kelto_IKTestWritePose(*m_pxAnimation, m_axOffsets);
        ASSERT_NE(m_pxPose, nullptr);
    }

    Kelto_IKTestClock m_xClock;
    Kelto_IKTestWorld m_xWorld;
    std::vector<Kelto_Vector_3> m_axOffsets;
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    Kelto_Hierarchy_Tween* m_pxPose = nullptr;
};
} // namespace

TEST_F(IKKindsTest, TheFootStandsItsAnimatedHeightAboveTheGround)
{
    struct Case
    {
        f32 fSlopeDegrees;
        f32 fBack;  // from the hit point, back along the ray
    };
    // The end height is 0.1; on slopes it is divided by the cosine, which stops at 0.5.
    const Case axCases[] = {{0.0f, 0.1f}, {45.0f, 0.1f / std::cos(Kelto_Maths::Pi / 4.0f)}, {60.0f, 0.2f}, {70.0f, 0.2f}};
    // Dividing by the cosine turns a height square to the surface into a length along the vertical
    // ray. At 45 degrees 0.1 / 0.7071 is about 0.141, at 60 degrees 0.1 / 0.5 is 0.2. At 70
    // degrees the cosine 0.342 would give 0.29, but the stop at 0.5 keeps it at 0.2.
    for (const Case& c : axCases)
    {
        Kelto_IKTestGround::Get().Set(0.0f, c.fSlopeDegrees);
        Kelto_Animation_IK_Chain_LOS xChain(aiIKKindsTestLeg, nullptr, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
        // Known as soon as Initialise has read the pose: the ankle lies at y = -0.1, which is 0.1
        // above the origin.
        ASSERT_NEAR(xChain.GetEndHeight(), 0.1f, 1e-5f);
        ASSERT_TRUE(xChain.ComputeTarget()) << c.fSlopeDegrees;
        const Kelto_LOS_InputData& xQuery = xChain.GetQuery();
        // The hit point is rebuilt from the kept query and distance. The target must lie straight
        // back up the ray from it, with no sideways part, whatever the slope.
        const Kelto_Vector_3 xHit = xQuery.m_xStart + xQuery.m_xDirection * xChain.GetResult().m_fDistanceToIntersection;
        const Kelto_Vector_3 xBack = xHit - xChain.GetTargetPosition();
        EXPECT_NEAR(xBack.x, 0.0f, 1e-5f) << c.fSlopeDegrees;
        EXPECT_NEAR(xBack.y, c.fBack, 1e-4f) << c.fSlopeDegrees;
        // The foot turns to the surface.
        const Kelto_Vector_3 xSole = xChain.GetTargetRotation().RotateVector(Kelto_Vector_3(0.0f, -1.0f, 0.0f));
        // The direction -y, straight up, has to end on the ground normal. For two unit vectors a
        // dot product of 1 means that they point the same way.
        EXPECT_NEAR(xSole.Dot(Kelto_IKTestGround::Get().xNormal), 1.0f, 1e-5f) << c.fSlopeDegrees;
        if (c.fSlopeDegrees == 0.0f)
        {
            EXPECT_NEAR(xChain.GetTargetPosition().y, -0.1f, 1e-5f);
            EXPECT_TRUE(xChain.GetTargetRotation().ApproximatelyEquals(Kelto_Maths::IdentityQuat, 1e-6f));
        }
    }
}

TEST_F(IKKindsTest, AMinimumCosineRefusesSteepGround)
{
    // cos 49 is 0.656 and cos 50 is 0.643, so the limit of 0.65 falls between them, at about 49.46
    // degrees. The comparison with 49.5 below splits the list at the same place.
    const f32 afSlopes[] = {45.0f, 49.0f, 50.0f, 60.0f};
    for (f32 fSlope : afSlopes)
    {
        Kelto_IKTestGround::Get().Set(0.0f, fSlope);
        Kelto_Animation_IK_Chain_LOS xChain(aiIKKindsTestLeg, nullptr, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        xChain.SetMinimumNormalCosine(0.65f);
        ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
        EXPECT_EQ(xChain.ComputeTarget(), fSlope < 49.5f) << fSlope;
    }
    // Nothing below the foot: no target.
    Kelto_IKTestGround::Get().Set(10.0f, 0.0f);
    // The ground is flat here and the test sets no minimum cosine on this chain, so the refusal
    // comes from the distance and not from the slope.
    Kelto_Animation_IK_Chain_LOS xChain(aiIKKindsTestLeg, nullptr, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    EXPECT_FALSE(xChain.ComputeTarget());
}

TEST_F(IKKindsTest, ASmallMoveOfTheProbeCastsNoRayAndCorrectsTheDistance)
{
    // The same chain is used throughout, because it keeps its last ray and result from one
    // ComputeTarget to the next.
    Kelto_Animation_IK_Chain_LOS xChain(aiIKKindsTestLeg, nullptr, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    ASSERT_TRUE(xChain.ComputeTarget());
    EXPECT_EQ(Kelto_IKTestGround::Get().iCalls, 1);
    // The ray starts 1 above the ankle, at y = -1.1, and meets the ground at 0 after 1.1.
    EXPECT_NEAR(xChain.GetResult().m_fDistanceToIntersection, 1.1f, 1e-5f);
    // The whole leg 0.02 lower in the pose (the animation stays): squared 0.0004, under 0.001.
    std::vector<Kelto_Vector_3> axLower = m_axOffsets;
    axLower[0].y += 0.02f;
    // The first offset places the root bone, so the leg goes down with it. The test goes on
    // reading through m_pxPose, so the returned pointer isn't kept.
    Kelto_IKTestWritePose(*m_pxAnimation, axLower);
    m_xClock.Frame();
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    ASSERT_TRUE(xChain.ComputeTarget());
    EXPECT_EQ(Kelto_IKTestGround::Get().iCalls, 1) << "no second ray";
    // The ray now starts at -1.08, so the kept distance has to shrink by the same 0.02. Left at
    // 1.1 it would put the ground at 0.02 instead of 0.
    EXPECT_NEAR(xChain.GetResult().m_fDistanceToIntersection, 1.08f, 1e-5f);
    EXPECT_NEAR(xChain.GetTargetPosition().y, -0.08f, 1e-5f);
    // 0.04 away casts again.
    axLower[0].y += 0.02f;
    // Both steps are 0.02, but the move is measured from where the last ray was cast: 0.04 squared
    // is 0.0016, over 0.001. Measured from the previous call it would be 0.0004 again, and a slow
    // drift would never cast a new ray.
    Kelto_IKTestWritePose(*m_pxAnimation, axLower);
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    ASSERT_TRUE(xChain.ComputeTarget());
    EXPECT_EQ(Kelto_IKTestGround::Get().iCalls, 2);
}

TEST_F(IKKindsTest, AMarkerChainWithoutAnAnimationHasNoTarget)
{
    Kelto_Animation_IK_Chain_MarkerPoint xChain(aiIKKindsTestLeg, nullptr, 0x1234u, nullptr, true);
    // Set up before ComputeTarget, so that the report of the missing animation is caught.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xChain.ComputeTarget());
    EXPECT_TRUE(xAsserts.Has("No anim for getting marker point location."));
    // An animation without that marker has none either, silently.
    xAsserts.Clear();
    xChain.SetAnimation(m_pxAnimation.get());
    EXPECT_FALSE(xChain.ComputeTarget());
}

TEST_F(IKKindsTest, AStillTailWithoutGravityStaysInTheAnimatedPose)
{
    // One link more than the leg: the toe, bone 4, is the free end, and GetLink takes 0 to 3.
    const s32 aiTail[] = {1, 2, 3, 4, -1};
    Kelto_Animation_IK_Chain_Tail xTail(aiTail, nullptr);
    xTail.SetGravityStep(0.0f);
    // Three frames, so that a small error carried from one frame into the next would show. In each
    // the pose is read first, then the target is updated, then the links are solved.
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        m_xClock.Frame();
        ASSERT_TRUE(xTail.Initialise(*m_pxAnimation, *m_pxPose));
        EXPECT_TRUE(xTail.UpdateTarget(nullptr, nullptr, false));
        xTail.Solve();
        for (u32 u = 0; u < 4; ++u)
            EXPECT_NEAR((xTail.GetLink(u)->m_xPosition - xTail.GetLink(u)->m_xAnimatedPosition).Magnitude(), 0.0f, 1e-5f)
                << "frame " << iFrame << " link " << u;
    }
    // With gravity the links sag towards +y.
    Kelto_Animation_IK_Chain_Tail xHeavy(aiTail, nullptr);
    // A new chain, so that nothing kept by the still tail plays a part. One frame with this step
    // must already show a sag at the end link.
    xHeavy.SetGravityStep(0.05f);
    m_xClock.Frame();
    ASSERT_TRUE(xHeavy.Initialise(*m_pxAnimation, *m_pxPose));
    xHeavy.Solve();
    EXPECT_TRUE(Kelto_IKTestFinite(xHeavy.GetLink(3)->m_xPosition));
    EXPECT_GT(xHeavy.GetLink(3)->m_xPosition.y, xHeavy.GetLink(3)->m_xAnimatedPosition.y);
}

TEST_F(IKKindsTest, TheFirstTailRegistersItsDebugSwitchOnce)
{
    // The console has to be up before a tail is constructed, because constructing one is what
    // registers the variable. Finding no such variable first gives the later lookup its meaning.
    Kelto_CommandConsole::Initialise();
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Animation.IK.Tail.RenderDebugInfo"));
    const s32 aiTail[] = {1, 2, 3, -1};
    {
        // The capture comes before both tails, so a report from the second constructor about a
        // name already taken would be counted. The block ends the tails before the lookup, which
        // shows that the variable outlives them.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Animation_IK_Chain_Tail xFirst(aiTail, nullptr);
        Kelto_Animation_IK_Chain_Tail xSecond(aiTail, nullptr);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(u"Animation.IK.Tail.RenderDebugInfo");
    ASSERT_NE(pxVar, nullptr);
    EXPECT_EQ(pxVar->GetAccessFlags(), 1u);
    Kelto_CommandConsole::Shutdown();
}

TEST_F(IKKindsTest, AMarkerChainReachesTheMarkerAndTakesItsOrientation)
{
    // A one-bone weapon with a grip turned a quarter about x, 0.3 along its bone.
    const std::vector<Kelto_Vector_3> axWeapon = {Kelto_Vector_3(0.0f, 0.0f, 0.0f)};
    Kelto_Hierarchy* pxWeaponSkin = Kelto_IKTestLegSkin("ik_kinds_weapon", axWeapon);
    // Adds the grip just once: if the skeleton already holds a marker, a second push would leave
    // two with the same hash.
    if (pxWeaponSkin->GetSkeleton().m_axMarkerPoints.empty())
    {
        Kelto_Hierarchy_MarkerPoint xGrip;
        xGrip.m_afPosition[0] = 0.3f;
        // Nine values in rows of three: x stays, y and z change places and one sign turns.
        const f32 afQuarter[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
        for (int k = 0; k < 9; ++k)
            xGrip.m_afOrientation[k] = afQuarter[k];
        xGrip.m_iBoneIndex = 0;
        xGrip.m_uNameHash = 0x51A79201u;
        pxWeaponSkin->GetSkeleton().m_axMarkerPoints.push_back(xGrip);
        pxWeaponSkin->GetSkeleton().m_bHasMarkerPoints = true;
    }
    Kelto_Animation xWeapon(pxWeaponSkin->GetHashID());
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    // The weapon isn't turned and its bone sits at its origin, so the grip lies at (0, -0.4, 0.2)
    // + (0.3, 0, 0) = (0.3, -0.4, 0.2).
    xWeapon.SetPositionAndOrientation(Kelto_Vector_3(0.0f, -0.4f, 0.2f), xIdentity);
    Kelto_IKTestWritePose(xWeapon, {Kelto_Vector_3(0.0f, 0.0f, 0.0f)});

    Kelto_Animation_IK_Chain_MarkerPoint xHand(aiIKKindsTestLeg, nullptr, 0x51A79201u, &xWeapon, true);
    ASSERT_TRUE(xHand.Initialise(*m_pxAnimation, *m_pxPose));
    ASSERT_TRUE(xHand.ComputeTarget());
    EXPECT_NEAR((xHand.GetTargetPosition() - Kelto_Vector_3(0.3f, -0.4f, 0.2f)).Magnitude(), 0.0f, 1e-5f);
    // Applied to the hand's animated rotation (identity here), the target rotation is the grip's.
    const Kelto_Vector_3 xUp = xHand.GetTargetRotation().RotateVector(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // The quarter turn about x takes y onto the z axis. The absolute value accepts either
    // direction of the turn.
    EXPECT_NEAR(std::fabs(xUp.z), 1.0f, 1e-5f);
    // Without the orientation flag only the position is taken.
    Kelto_Animation_IK_Chain_MarkerPoint xLoose(aiIKKindsTestLeg, nullptr, 0x51A79201u, &xWeapon, false);
    ASSERT_TRUE(xLoose.Initialise(*m_pxAnimation, *m_pxPose));
    ASSERT_TRUE(xLoose.ComputeTarget());
    EXPECT_EQ(xLoose.GetTargetRotation(), Kelto_Maths::IdentityQuat);
}
