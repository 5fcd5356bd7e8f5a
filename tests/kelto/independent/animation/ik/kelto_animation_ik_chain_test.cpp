/*
 * Checks an IK chain from picking up a leg's pose, through its weighting by camera distance and
 * game time, to filling it from bone arrays and offsetting it. The fixture prepares a skin, an
 * animation and a written pose. Most tests then build a chain from a bone list and call Initialise
 * with that pose before they drive it. The camera is set through a static call that all chains
 * share, and fades advance as the fixture's clock is stepped.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"

#include <gtest/gtest.h>

#include "kelto_animation_ik_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Bone IDs from hip to ankle. The -1 ends the list and is not a link, so the chain gets three.
const s32 aiIKChainTestLeg[] = {1, 2, 3, -1};

class IKChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_axOffsets = Kelto_IKTestLegOffsets();
        // Skin and pose are made from the same offsets, so they agree. The skin has to exist first
        // because the animation is created from its hash ID.
        m_pxSkin = Kelto_IKTestLegSkin("ik_chain_leg", m_axOffsets);
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
        // This number comes back as "Guid = 77" in the report on a link that is too short.
        m_pxAnimation->SetEntityGuid(77);
        m_pxPose = Kelto_IKTestWritePose(*m_pxAnimation, m_axOffsets);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the pose
        // without checking it.
        ASSERT_NE(m_pxPose, nullptr);
    }
    // The camera is static and would otherwise carry over into the next test.
    void TearDown() override { Kelto_Animation_IK_Chain::SetCamera(nullptr, 0.0f); }

    Kelto_IKTestClock m_xClock;
    std::vector<Kelto_Vector_3> m_axOffsets;
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    Kelto_Hierarchy_Tween* m_pxPose = nullptr;
};
} // namespace

TEST_F(IKChainTest, InitialiseReadsTheLegInAnimationSpace)
{
    Kelto_IKTestTargetChain xChain(aiIKChainTestLeg);
    ASSERT_EQ(xChain.GetLinkCount(), 3u);
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    const Kelto_Vector_3 xHip = xChain.GetLink(0)->m_xAnimatedPosition;
    const Kelto_Vector_3 xAnkle = xChain.GetLink(2)->m_xAnimatedPosition;
    EXPECT_NEAR(xHip.x, 0.1f, 1e-5f);
    EXPECT_NEAR(xHip.y, -1.0f, 1e-5f);
    EXPECT_NEAR(xAnkle.y, -0.1f, 1e-5f);
    EXPECT_NEAR(xAnkle.z, 0.0f, 1e-5f);
    // Up is negative y: the ankle at -0.1 has a height of 0.1.
    EXPECT_NEAR(xChain.GetEndHeight(), 0.1f, 1e-5f);
    // Three links span two segments, each 0.45 long and 0.02 off to the side, about 0.901 in
    // total.
    EXPECT_NEAR(xChain.GetTotalLength(), 2.0f * std::sqrt(0.45f * 0.45f + 0.02f * 0.02f), 1e-5f);
}

TEST_F(IKChainTest, TwoLinksNeverSolve)
{
    const s32 aiTwo[] = {2, 3, -1};
    Kelto_IKTestTargetChain xChain(aiTwo);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xChain.Solve());
    EXPECT_TRUE(xAsserts.Has("Don't be silly, you can't do IK with less than 3 nodes"));
}

TEST_F(IKChainTest, DistanceToTheCameraWeighsTheChain)
{
    struct Case
    {
        f32 fDistance;
        f32 fFOVDegrees;
        f32 fWeight;
    };
    // At 46.7 degrees the weight falls in a straight line from 1 at 15 m to 0 at 30 m, so 22.5 m
    // gives 0.5. A narrower view scales the distance by its ratio to 46.7: at 23.35 degrees, 59 m
    // counts as 29.5 m and gives 0.5 / 15 = 1/30.
    const Case axCases[] = {{10.0f, 46.7f, 1.0f},   {22.5f, 46.7f, 0.5f},   {30.0f, 46.7f, 0.0f},
                            {45.0f, 23.35f, 0.5f}, {59.0f, 23.35f, 1.0f / 30.0f}, {60.0f, 23.35f, 0.0f}};
    for (const Case& c : axCases)
    {
        Kelto_IKTestTargetChain xChain(aiIKChainTestLeg);
        ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
        // Placed relative to the first link, so the distance is exactly the one in the table.
        const Kelto_Vector_3 xCamera = xChain.GetFirstLinkPosition() + Kelto_Vector_3(c.fDistance, 0.0f, 0.0f);
        Kelto_Animation_IK_Chain::SetCamera(&xCamera, c.fFOVDegrees * Kelto_Maths::Pi / 180.0f);
        const bool bTarget = xChain.UpdateTarget(nullptr, nullptr, false);
        EXPECT_NEAR(xChain.GetDistanceWeight(), c.fWeight, 1e-4f) << c.fDistance << " m at " << c.fFOVDegrees;
        EXPECT_EQ(bTarget, c.fWeight > 0.0f) << c.fDistance;
        // At weight 0 the target is not computed at all; a new chain for each case starts the
        // counter again.
        EXPECT_EQ(xChain.m_iComputeCalls, c.fWeight > 0.0f ? 1 : 0) << c.fDistance;
    }
    // Without a camera the chain counts as seen close up.
    Kelto_Animation_IK_Chain::SetCamera(nullptr, 0.0f);
    Kelto_IKTestTargetChain xChain(aiIKChainTestLeg);
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    EXPECT_TRUE(xChain.UpdateTarget(nullptr, nullptr, false));
    EXPECT_EQ(xChain.GetDistanceWeight(), 1.0f);
    // A chain never placed has no distance, and no weight.
    Kelto_IKTestTargetChain xUnplaced(aiIKChainTestLeg);
    EXPECT_FALSE(xUnplaced.UpdateTarget(nullptr, nullptr, false));
    EXPECT_EQ(xUnplaced.GetDistanceWeight(), 0.0f);
}

TEST_F(IKChainTest, TheWeightFadesAtTenPerSecondOfGameTime)
{
    Kelto_IKTestTargetChain xChain(aiIKChainTestLeg);
    {
        Kelto_TestAssertCapture xAsserts;
        xChain.SetLerpTarget(1.5f, false);
        EXPECT_TRUE(xAsserts.Has("Invalid weight for lerp"));
    }
    // Passing true jumps straight to the target, while false leaves the change to later frames.
    xChain.LerpIn(true);
    xChain.LerpOut(false);
    EXPECT_EQ(xChain.GetWeight(), 1.0f) << "the fade starts with the next frame";
    m_xClock.Frame(0.05f);
    // Ten per second over 0.05 s is a step of 0.5.
    EXPECT_FLOAT_EQ(xChain.GetWeight(), 0.5f);
    EXPECT_FLOAT_EQ(xChain.GetWeight(), 0.5f) << "once per frame";
    m_xClock.Frame(0.0f);
    EXPECT_FLOAT_EQ(xChain.GetWeight(), 0.5f) << "paused";
    m_xClock.Frame(0.05f);
    EXPECT_EQ(xChain.GetWeight(), 0.0f);
    EXPECT_FALSE(xChain.IsActive());
    // Disabled, the weight goes to 0 whatever the target.
    xChain.LerpIn(true);
    xChain.SetDisabled(true);
    m_xClock.Frame(0.05f);
    // The jump put the weight back to 1, and one step of 0.5 towards 0 follows even though the
    // target is still 1.
    EXPECT_FLOAT_EQ(xChain.GetWeight(), 0.5f);
}

TEST_F(IKChainTest, BadPosesFadeTheChainOutAtOnce)
{
    Kelto_IKTestTargetChain xChain(aiIKChainTestLeg);
    m_pxPose->SetValid(false);
    EXPECT_FALSE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    EXPECT_EQ(xChain.GetLerp(), 0.0f);

    Kelto_IKTestTargetChain xShort(aiIKChainTestLeg);
    m_pxPose->SetValid(true);
    // A zero offset puts bone 2 on top of the link before it, leaving a segment without length.
    m_pxPose->SetBone(2, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityQuat);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xShort.Initialise(*m_pxAnimation, *m_pxPose));
    EXPECT_TRUE(xAsserts.Has("Link too short for IK: Skin = ik_chain_leg, Guid = 77, BoneID = 2")) << xAsserts.Text();
    EXPECT_EQ(xShort.GetLerp(), 0.0f);
}

TEST_F(IKChainTest, BoneArraysThatDoNotFitTheLinksReport)
{
    struct Case
    {
        std::vector<s32> aiBones;
        const char* szReport;
    };
    const Case axCases[] = {{{1, 2, -1}, "Not enough data in array to fill chain."},
                            {{1, 2, 3, 4, -1}, "Not enough space in chain for data in array."}};
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_IKTestTargetChain xChain(nullptr);
        EXPECT_TRUE(xAsserts.Has("No array of bone IDs specified, not filling chain."));
        xAsserts.Clear();
        // The first fill fixes the chain at three links. Later arrays have to match that number,
        // and a shorter or longer one is reported without changing it.
        xChain.FillFromBoneArrays(aiIKChainTestLeg, nullptr);
        ASSERT_EQ(xChain.GetLinkCount(), 3u);
        xChain.FillFromBoneArrays(c.aiBones.data(), nullptr);
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        EXPECT_EQ(xChain.GetLinkCount(), 3u);
    }
    // Second IDs run in parallel with the first.
    const s32 aiSecond[] = {-1, 4, -1};
    Kelto_TestAssertCapture xAsserts;
    Kelto_IKTestTargetChain xTwisted(nullptr);
    xTwisted.FillFromBoneArrays(aiIKChainTestLeg, aiSecond);
    EXPECT_EQ(xTwisted.GetLink(1)->m_iSecondBoneID, 4);
    EXPECT_EQ(xTwisted.GetLink(2)->m_iSecondBoneID, -1);
}

TEST_F(IKChainTest, OffsetNearIdentityOnlyTranslates)
{
    Kelto_IKTestTargetChain xChain(aiIKChainTestLeg);
    ASSERT_TRUE(xChain.Initialise(*m_pxAnimation, *m_pxPose));
    Kelto_Quat xSmall;
    xSmall.FromAxisAngle(0.1f, Kelto_Vector_3(0.0f, 0.0f, 1.0f));  // 1 - |dot| is about 0.00125
    const Kelto_Vector_3 xKnee = xChain.GetLink(1)->m_xPosition;
    const Kelto_Quat xKneeRotation = xChain.GetLink(1)->m_xRotation;
    // The pivot lies far off to show that the small turn is dropped: turning by 0.1 about a point
    // 5 away would shift the knee's y by roughly another 0.5.
    xChain.Offset(Kelto_Vector_3(0.0f, 0.3f, 0.0f), xSmall, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(xChain.GetLink(1)->m_xPosition.y, xKnee.y + 0.3f, 1e-6f);
    EXPECT_NEAR(xChain.GetLink(1)->m_xPosition.x, xKnee.x, 1e-6f);
    EXPECT_EQ(xChain.GetLink(1)->m_xRotation, xKneeRotation);
    EXPECT_NEAR(xChain.GetAnimationPosition().y, 0.3f, 1e-6f);

    // A real turn moves everything about the pivot.
    Kelto_Quat xHalfTurn;
    xHalfTurn.FromAxisAngle(Kelto_Maths::Pi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // Read again because the first Offset has already moved the knee.
    const Kelto_Vector_3 xBefore = xChain.GetLink(1)->m_xPosition;
    xChain.Offset(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xHalfTurn, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // Half a turn about the y axis through the origin negates x and keeps y.
    EXPECT_NEAR(xChain.GetLink(1)->m_xPosition.x, -xBefore.x, 1e-5f);
    EXPECT_NEAR(xChain.GetLink(1)->m_xPosition.y, xBefore.y, 1e-5f);
}
