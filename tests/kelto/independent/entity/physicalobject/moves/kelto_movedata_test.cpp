/*
 * Checks how animation and template tracks turn their settings into controllers, and how the
 * orientation and position interpolations step from a start to a final value. The track tests run
 * against an AnimationDouble and read the newest controller back with Last(). The interpolation
 * tests follow one order: set the final and a duration or speed, call Start, then Update until it
 * returns false, and compare the output. Expected error reports are collected by a
 * Kelto_TestAssertCapture, created before the call that makes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

using namespace kelto_move_test;

namespace
{
const u32 MOVEDATA_ANIM = 0xA11A;
typedef Kelto_MoveData_Animation Track;

TEST(MoveDataAnimation, ControllerFlagsAndBlendFollowTheTrackSettings)
{
    struct Case
    {
        f32 fTweenIn;
        f32 fTweenOut;
        u32 uTrackFlags;
        bool bLoop;
        u32 uExpectedEnd;
        u32 uExpectedBlend;
    };
    // The two groups share bit 0x1000000, so the OR gives 0x1C00001 and not the sum of the parts.
    const u32 uBase = 0x1 | 0x1400000 | 0x1800000;
    // A one-shot without tween-out ends with 0x2; a tween-out, FLAG_KEEP_CONTROLLER or looping
    // gives 0x8 instead, and looping adds 0x10000. A tween-in of 0 means TYPE_TWEEN_OUT at full
    // weight, while one above 0 starts from weight 0.
    const Case axCases[] = {
        {0.0f, 0.0f, Track::FLAG_RUN_UNTIL_FINISHED, false, 0x2, Kelto_MoveAnimation_Blend::TYPE_TWEEN_OUT},
        {0.0f, 0.0f, Track::FLAG_RUN_UNTIL_FINISHED, true, 0x8 | 0x10000, Kelto_MoveAnimation_Blend::TYPE_TWEEN_OUT},
        {0.0f, 0.5f, Track::FLAG_RUN_UNTIL_FINISHED, false, 0x8, Kelto_MoveAnimation_Blend::TYPE_TWEEN_OUT},
        {0.0f, 0.0f, Track::FLAG_KEEP_CONTROLLER, false, 0x8, Kelto_MoveAnimation_Blend::TYPE_TWEEN_OUT},
        {0.2f, 0.0f, Track::FLAG_RUN_UNTIL_FINISHED, false, 0x2, Kelto_MoveAnimation_Blend::TYPE_TWEEN},
        {0.2f, 0.0f, Track::FLAG_ANIMATED_TWEEN, false, 0x2, Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN},
    };
    for (const Case& c : axCases)
    {
        AnimationDouble xAnimation;
        xAnimation.m_axAnims[MOVEDATA_ANIM].fLength = 2.0f;
        Track xTrack(MOVEDATA_ANIM, 0x100, 3, 0);
        xTrack.m_fTweenInDuration = c.fTweenIn;
        xTrack.m_fTweenOutDuration = c.fTweenOut;
        xTrack.m_uFlags = c.uTrackFlags;
        ASSERT_TRUE(xTrack.Start(c.bLoop, &xAnimation));
        // 0x100 is the track's second constructor argument, passed through to the controller: the
        // first row gives 0x1C00103.
        EXPECT_EQ(xAnimation.Last().uFlags, uBase | 0x100 | c.uExpectedEnd);
        EXPECT_EQ(xAnimation.Last().xBlend.uType, c.uExpectedBlend);
        EXPECT_EQ(xAnimation.Last().xBlend.fStartWeight, c.fTweenIn > 0.0f ? 0.0f : 1.0f);
        EXPECT_EQ(xAnimation.Last().iPriority, 3);
        EXPECT_EQ(xTrack.GetState(), Kelto_MoveData::STATE_RUNNING);
    }
    // Bits 3 and 4 leave out their controller flags.
    AnimationDouble xAnimation;
    xAnimation.m_axAnims[MOVEDATA_ANIM].fLength = 2.0f;
    Track xTrack(MOVEDATA_ANIM, 0, 0, 0);
    // Added to the flags the constructor set, which stay. The 0x3 expected below shows both groups
    // gone, together with the bit they share.
    xTrack.m_uFlags |= Track::FLAG_NO_FLAGS_1400000 | Track::FLAG_NO_FLAGS_1800000;
    ASSERT_TRUE(xTrack.Start(false, &xAnimation));
    EXPECT_EQ(xAnimation.Last().uFlags, 0x1u | 0x2u);
}

TEST(MoveDataAnimation, DurationIsConsumedByTheStartThatAppliesIt)
{
    AnimationDouble xAnimation;
    xAnimation.m_axAnims[MOVEDATA_ANIM].fLength = 2.0f;
    Track xTrack(MOVEDATA_ANIM, 0, 0, 0);
    xTrack.m_fDuration = 3.0f;
    ASSERT_TRUE(xTrack.Start(false, &xAnimation));
    EXPECT_EQ(xAnimation.Last().fDuration, 3.0f);
    EXPECT_EQ(xTrack.m_fDuration, -1.0f);
    xTrack.Reset();
    // Looks at the size of the map because Last() would insert a blank record for the destroyed
    // handle.
    EXPECT_EQ(xAnimation.m_axControllers.size(), 0u) << "reset destroys the controller";
    ASSERT_TRUE(xTrack.Start(false, &xAnimation));
    EXPECT_EQ(xAnimation.Last().fDuration, -1.0f) << "played at the animation's own length";
}

TEST(MoveDataAnimation, UpdateEndAndFailures)
{
    AnimationDouble xAnimation;
    xAnimation.m_axAnims[MOVEDATA_ANIM].fLength = 2.0f;
    {
        Track xTrack(MOVEDATA_ANIM, 0, 0, 0);
        // Clears the flags the constructor set, among them bit 1, which keeps Update returning
        // true in the loop further down.
        xTrack.m_uFlags = 0;
        ASSERT_TRUE(xTrack.Start(false, &xAnimation));
        EXPECT_FALSE(xTrack.Update(0.1f)) << "bit 1 clear: the track ends at once";
        EXPECT_FALSE(xAnimation.Last().bFinished) << "while the controller plays on";
    }
    for (bool bLoop : {false, true})
    {
        Track xTrack(MOVEDATA_ANIM, 0, 0, 0);
        ASSERT_TRUE(xTrack.Start(bLoop, &xAnimation));
        EXPECT_TRUE(xTrack.Update(0.1f));
        xTrack.End();
        EXPECT_EQ(xAnimation.Last().bFinished, bLoop) << "only a looping animation is finished by End";
    }
    Kelto_TestAssertCapture xAsserts;
    Track xMissingGroup(MOVEDATA_ANIM, 0, 0, 0x99);
    // A missing parent group is reported but does not stop the start: the controller goes in with
    // group 0. The 0x60 used next is the double's m_uKnownGroup, so it is kept.
    ASSERT_TRUE(xMissingGroup.Start(false, &xAnimation));
    EXPECT_EQ(xAnimation.Last().uGroup, 0u);
    EXPECT_TRUE(xAsserts.Has("Unable to find parent group with hash 0x00000099 for move 0x00000000: \"*NO MOVE*\""));
    Track xKnownGroup(MOVEDATA_ANIM, 0, 0, 0x60);
    ASSERT_TRUE(xKnownGroup.Start(false, &xAnimation));
    EXPECT_EQ(xAnimation.Last().uGroup, 0x60u);

    Track xUnknown(0xBAD, 0, 0, 0);
    // AddController in the double takes any hash, so the refusal comes from the track noticing
    // that no animation stands behind 0xBAD.
    EXPECT_FALSE(xUnknown.Start(false, &xAnimation));
    EXPECT_EQ(xUnknown.GetState(), Kelto_MoveData::STATE_IDLE);
    EXPECT_TRUE(xAsserts.Has("Failed to create animation for hash-ID 00000BAD."));
}

TEST(MoveDataTemplate, EntryOffsetsWrapToWholeLengthsAndHostileOnesStayBounded)
{
    const f32 fInf = std::numeric_limits<f32>::infinity();
    const struct
    {
        // Offset in lengths of the animation. The fraction is kept, but a whole count gives 1 and
        // not 0. Negative, infinite, NaN and huge values give 0: an f32 of 1e30 does not change
        // when 1 is subtracted, so taking off one length at a time would never end.
        f32 fIn;
        f32 fOut;
    } axCases[] = {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {-3.0f, 0.0f}, {fInf, 0.0f},
                   {-fInf, 0.0f}, {std::nanf(""), 0.0f}, {16777216.0f, 1.0f}, {1.0e30f, 0.0f}};
    for (const auto& c : axCases)
        EXPECT_EQ(Kelto_MoveData_WrapEntryOffset(c.fIn), c.fOut) << c.fIn;
}

TEST(MoveDataTemplate, EntriesStartAtTheirOffsetWithTheirBlend)
{
    // Has to come before the tracks, which look up template 77 through the static scene pointer
    // when they are constructed.
    GameSceneScope xScope;
    TemplateDouble& rxTemplate = xScope.m_xScene.m_xTemplate;
    Kelto_MoveAnimTemplate_Entry xFirst;
    xFirst.uBlendType = 0;
    xFirst.fBlendIn = 0.3f;
    Kelto_MoveAnimTemplate_Entry xSecond;
    xSecond.uBlendType = 2;
    xSecond.fBlendIn = 0.25f;
    xSecond.fBlendOut = 0.4f;
    xSecond.bLoops = true;
    xSecond.bMirrored = true;
    // The template lasts 1 + 6 = 7 s. The animations are shorter than their entries, 0.4 s and 2
    // s, so an offset into an entry can span several lengths.
    rxTemplate.m_axItems = {{xFirst, 1.0f, 0x51}, {xSecond, 6.0f, 0x52}};
    AnimationDouble xAnimation;
    xAnimation.m_axAnims[0x51].fLength = 0.4f;
    xAnimation.m_axAnims[0x52].fLength = 2.0f;

    Kelto_MoveData_GS2AnimationTemplate xTrack(nullptr, 77, 4, 0);
    EXPECT_EQ(xTrack.GetLength(), 7.0f);
    xTrack.m_fTimer = 0.9f;
    ASSERT_TRUE(xTrack.Start(false, &xAnimation));
    EXPECT_EQ(xAnimation.Last().uAnimHash, 0x51u);
    EXPECT_EQ(xAnimation.Last().xBlend.fStartWeight, 1.0f) << "blend type 0 starts at full weight";
    EXPECT_EQ(xAnimation.Last().uFlags, 0xDu | 0xB400000u | 0xD800000u);
    EXPECT_FLOAT_EQ(xAnimation.Last().fParametric, 0.25f) << "0.9 s is 2.25 lengths of 0.4 s";

    // Into the second entry 5 s later: 4 s into it, two lengths of 2 s.
    EXPECT_TRUE(xTrack.Update(4.1f));
    EXPECT_EQ(xAnimation.Last().uAnimHash, 0x52u);
    EXPECT_EQ(xAnimation.Last().xBlend.uType, Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN);
    EXPECT_EQ(xAnimation.Last().xBlend.fTweenIn, 0.25f);
    EXPECT_EQ(xAnimation.Last().uFlags, 0x1000Du | 0x40000u | 0xB400000u | 0xD800000u);
    EXPECT_FLOAT_EQ(xAnimation.Last().fParametric, 1.0f);
    // Measured over the whole template and not over the entry, while the blend-out is that of the
    // entry now playing.
    EXPECT_FLOAT_EQ(xTrack.GetParametricTime(), 5.0f / 7.0f);
    EXPECT_FLOAT_EQ(xTrack.GetCurrentBlendOut(), 0.4f);

    // An offset of 2.5 lengths starts at parametric time 0.5.
    Kelto_MoveData_GS2AnimationTemplate xLate(nullptr, 77, 4, 0);
    xLate.m_fTimer = 6.0f;
    ASSERT_TRUE(xLate.Start(false, &xAnimation));
    EXPECT_FLOAT_EQ(xAnimation.Last().fParametric, 0.5f);
    Kelto_MoveData_GS2AnimationTemplate xPast(nullptr, 77, 4, 0);
    // The second entry has bLoops set, but that does not make the template longer: the double's
    // m_bLastLoops is false, so nothing is found after 7 s.
    xPast.m_fTimer = 7.5f;
    EXPECT_FALSE(xPast.Start(false, &xAnimation)) << "past the end: no entry";
}

TEST(MoveDataTemplate, UnknownTemplateIsInertAndTemplatesKeepTheirAnimHash)
{
    GameSceneScope xScope;
    AnimationDouble xAnimation;
    Kelto_TestAssertCapture xAsserts;
    Kelto_MoveData_GS2AnimationTemplate xTrack(nullptr, 78, 0, 0);
    EXPECT_TRUE(xAsserts.Has("Kelto_MoveData_GS2AnimationTemplate - could not find template with ID 78"));
    EXPECT_FALSE(xTrack.Start(false, &xAnimation));
    Kelto_Quat xOrientation;
    EXPECT_FALSE(xTrack.GetRootTransform(0.5f, nullptr, xOrientation));
    EXPECT_EQ(xTrack.GetParametricTime(), 0.0f) << "duration 0";
    xTrack.SetAnimHash(0x1234);
    EXPECT_EQ(xTrack.GetAnimHash(), 0u);
    EXPECT_TRUE(xAsserts.Has("SetAnimHash - not applicable to Kelto_MoveData_GS2AnimationTemplate"));
}

// ---------------------------------------------------------------------------

Kelto_Quat Yaw(f32 fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    return q;
}

TEST(MoveDataOrientation, DurationTurnEndsExactlyAtTheFinalWithSnap)
{
    for (bool bSnap : {true, false})
    {
        Kelto_MoveData_OrientationInterpolation xTurn;
        xTurn.SetFlag(Kelto_MoveData_OrientationInterpolation::FLAG_SNAP, bSnap);
        xTurn.SetFinal(Yaw(1.0f));
        xTurn.SetDuration(1.0f);
        ASSERT_TRUE(xTurn.Start(Kelto_Maths::IdentityQuat, nullptr));
        EXPECT_TRUE(xTurn.Update(0.25f));
        EXPECT_TRUE(xTurn.Update(0.25f));
        EXPECT_TRUE(xTurn.Update(0.25f));
        const Kelto_Quat xLast = xTurn.m_xOutput;
        EXPECT_TRUE(xLast.ApproximatelyEquals(Yaw(0.75f), 1.0e-6f));
        EXPECT_FALSE(xTurn.Update(0.25f));
        // The step that ends the turn writes the exact final only with FLAG_SNAP. Without it the
        // output stays at the last value before the end, here 0.75 rad.
        EXPECT_EQ(xTurn.m_xOutput, bSnap ? Yaw(1.0f) : xLast);
    }
}

TEST(MoveDataOrientation, SpeedTurnStopsAtTheFinalWithAShorterLastStep)
{
    Kelto_MoveData_OrientationInterpolation xTurn;
    xTurn.SetFinal(Yaw(1.5707964f));
    xTurn.SetSpeed(1.0f);
    ASSERT_TRUE(xTurn.Start(Kelto_Maths::IdentityQuat, nullptr));
    int iSteps = 0;
    // iSteps counts the updates that returned true: 15 of 0.1 rad reach 1.5, a 16th covers the
    // remaining 0.07, and the next returns false. The bound of 100 stops a turn that does not
    // arrive from hanging the test.
    while (xTurn.Update(0.1f) && iSteps < 100)
        ++iSteps;
    EXPECT_EQ(iSteps, 16) << "1.571 s at 0.1 s a step";
    EXPECT_EQ(xTurn.m_xOutput, Yaw(1.5707964f));
}

TEST(MoveDataOrientation, HalfTurnWithAnOpposedHintAxisGoesTheLongWay)
{
    Kelto_MoveData_OrientationInterpolation xTurn;
    // 3.141 lies just short of pi, close enough to a half turn for the hint axis to decide the
    // direction.
    xTurn.SetFinal(Yaw(-3.141f));
    xTurn.SetDuration(1.0f);
    xTurn.SetSingularityHintAxis(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    xTurn.SetMovementOffsetOperation(1);
    ASSERT_TRUE(xTurn.Start(Kelto_Maths::IdentityQuat, nullptr));
    // The shorter rotation is 3.141 rad about -Y; the hint asks for +Y.
    EXPECT_NEAR(xTurn.m_fRotationAngle, 6.2831855f - 3.141f, 1.0e-4f);
    EXPECT_NEAR(xTurn.m_xRotationAxis.y, 1.0f, 1.0e-5f);
    // Half of the 3.1422 rad about +Y is 1.5711 rad. Both offsets are identity, so operation 1 has
    // no animation turn to fold in.
    EXPECT_TRUE(xTurn.UpdateWithOffset(0.5f, Kelto_Maths::IdentityQuat, Kelto_Maths::IdentityQuat));
    EXPECT_TRUE(xTurn.m_xCurrent.ApproximatelyEquals(Yaw(1.5711f), 1.0e-6f));
    // Plain Update slerps the short way whatever the resolved axis.
    Kelto_MoveData_OrientationInterpolation xPlain;
    xPlain.SetFinal(Yaw(-3.141f));
    xPlain.SetDuration(1.0f);
    xPlain.SetSingularityHintAxis(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    xPlain.Start(Kelto_Maths::IdentityQuat, nullptr);
    EXPECT_TRUE(xPlain.Update(0.5f));
    EXPECT_TRUE(xPlain.m_xCurrent.ApproximatelyEquals(Yaw(-1.5705f), 1.0e-6f));

    Kelto_MoveData_OrientationInterpolation xNoHint;
    xNoHint.SetFinal(Yaw(-3.141f));
    xNoHint.SetDuration(1.0f);
    Kelto_TestAssertCapture xAsserts;
    xNoHint.Start(Kelto_Maths::IdentityQuat, nullptr);
    EXPECT_TRUE(xAsserts.Has("No hint axis provided for singularity"));
}

TEST(MoveDataOrientation, ResetKeepsDurationAndSpeed)
{
    Kelto_MoveData_OrientationInterpolation xTurn;
    xTurn.SetDuration(2.0f);
    xTurn.SetSpeed(3.0f);
    xTurn.SetFinal(Yaw(1.0f));
    xTurn.Start(Yaw(0.5f), nullptr);
    xTurn.Reset();
    EXPECT_EQ(xTurn.GetDuration(), 2.0f);
    EXPECT_EQ(xTurn.GetSpeed(), 3.0f);
    EXPECT_EQ(xTurn.GetState(), Kelto_MoveData::STATE_IDLE);
    // The two low bits are cleared by Reset, and Update then reports that neither end is set. A
    // reused turn needs its final again, but not its duration or speed.
    EXPECT_EQ(xTurn.GetFlags() & 0x3u, 0u);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xTurn.Update(0.1f));
    EXPECT_TRUE(xAsserts.Has("Neither the initial nor final value is set for move orientation-interpolation"));
}

// ---------------------------------------------------------------------------

TEST(MoveDataPosition, DurationPathIsLinearAndEndsExactlyAtTheFinal)
{
    Kelto_MoveData_PositionInterpolation xPath;
    xPath.SetFinal(Kelto_AVector3(4.0f, 0.0f, 0.0f));
    xPath.SetDuration(2.0f);
    ASSERT_TRUE(xPath.Start(Kelto_AVector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(xPath.Update(0.5f));
    EXPECT_EQ(xPath.m_xOutput, Kelto_AVector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(xPath.Update(1.0f));
    // The update that arrives returns false but still writes the output, so a caller has to read
    // it even then.
    EXPECT_FALSE(xPath.Update(0.5f));
    EXPECT_EQ(xPath.m_xOutput, Kelto_AVector3(4.0f, 0.0f, 0.0f));
}

TEST(MoveDataPosition, SpeedStepEqualToTheRemainingDistanceArrives)
{
    Kelto_MoveData_PositionInterpolation xPath;
    xPath.SetFinal(Kelto_AVector3(0.0f, 0.0f, 3.0f));
    xPath.SetSpeed(2.0f);
    ASSERT_TRUE(xPath.Start(Kelto_AVector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(xPath.Update(1.0f));
    EXPECT_EQ(xPath.m_xOutput, Kelto_AVector3(0.0f, 0.0f, 2.0f));
    // One unit is left, and 2 units a second for 0.5 s cover exactly that: meeting the distance
    // counts as arriving, with no further update needed.
    EXPECT_FALSE(xPath.Update(0.5f));
    EXPECT_EQ(xPath.m_xOutput, Kelto_AVector3(0.0f, 0.0f, 3.0f));

    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xPath.ApplyVelocity(0.5f, Kelto_AVector3(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(xPath.m_xOutput, Kelto_AVector3(0.0f, 0.0f, 3.0f));
    EXPECT_TRUE(xAsserts.Has("Speed based interpolation using velocity not yet implemented!!!"));
}

TEST(MoveDataPosition, OffsetOperationsFoldInTheAnimationsTravel)
{
    const Kelto_AVector3 xZero(0.0f, 0.0f, 0.0f);
    const Kelto_AVector3 xFinal(10.0f, 0.0f, 0.0f);
    const Kelto_Quat xIdentity = Kelto_Maths::IdentityQuat;
    // Operation 2 arrives at the final position whatever the animation moved.
    Kelto_MoveData_PositionInterpolation xTwo;
    xTwo.SetFinal(xFinal);
    xTwo.SetDuration(1.0f);
    xTwo.SetMovementOffsetOperation(2);
    xTwo.Start(xZero);
    // The second argument is the animation's travel since the start, not that of this step, and
    // the third is its total. The total is taken off the final, 10 - 1 = 9; half of that plus the
    // 0.5 walked is 5. At the end 9 + 1 gives 10.
    EXPECT_TRUE(xTwo.UpdateWithOffset(0.5f, Kelto_AVector3(0.5f, 0.0f, 0.0f), Kelto_AVector3(1.0f, 0.0f, 0.0f),
                                      xIdentity, xIdentity));
    EXPECT_EQ(xTwo.m_xOutput, Kelto_AVector3(5.0f, 0.0f, 0.0f)) << "halfway to 9, plus the half unit walked";
    EXPECT_FALSE(xTwo.UpdateWithOffset(0.5f, Kelto_AVector3(1.0f, 0.0f, 0.0f), Kelto_AVector3(1.0f, 0.0f, 0.0f),
                                       xIdentity, xIdentity));
    EXPECT_EQ(xTwo.m_xOutput, xFinal);

    // Operation 3 with an animation that ends where it began acts as operation 2.
    Kelto_MoveData_PositionInterpolation xThree;
    xThree.SetFinal(xFinal);
    xThree.SetDuration(1.0f);
    xThree.SetMovementOffsetOperation(3);
    xThree.Start(xZero);
    const Kelto_AVector3 xStep(0.25f, 0.0f, 0.0f);
    // The total travel is zero, so there is no share of it to take. By the rule of operation 2 the
    // output is 5 + 0.25 = 5.25.
    EXPECT_TRUE(xThree.UpdateWithOffset(0.5f, xStep, xZero, xIdentity, xIdentity));
    xTwo.Reset();
    xTwo.SetFinal(xFinal);
    xTwo.Start(xZero);
    xTwo.UpdateWithOffset(0.5f, xStep, xZero, xIdentity, xIdentity);
    EXPECT_EQ(xThree.m_xOutput, xTwo.m_xOutput);

    // With travel, operation 3 progresses by the share of it walked so far.
    Kelto_MoveData_PositionInterpolation xProgress;
    xProgress.SetFinal(xFinal);
    xProgress.SetDuration(1.0f);
    xProgress.SetMovementOffsetOperation(3);
    xProgress.Start(xZero);
    // Walking 3 of 4 units is a share of 0.75, hence 7.5 of 10. The elapsed 0.1 s would give 1.0
    // and plays no part, nor does the direction: travel along Z moves the output along X.
    xProgress.UpdateWithOffset(0.1f, Kelto_AVector3(0.0f, 0.0f, 3.0f), Kelto_AVector3(0.0f, 0.0f, 4.0f), xIdentity,
                               xIdentity);
    EXPECT_EQ(xProgress.m_xOutput, Kelto_AVector3(7.5f, 0.0f, 0.0f));
}

TEST(MoveDataPosition, ResetKeepsDurationAndSpeed)
{
    Kelto_MoveData_PositionInterpolation xPath;
    xPath.SetDuration(2.0f);
    xPath.SetSpeed(3.0f);
    xPath.SetFinal(Kelto_AVector3(1.0f, 1.0f, 1.0f));
    xPath.Start(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    xPath.Reset();
    EXPECT_EQ(xPath.GetDuration(), 2.0f);
    EXPECT_EQ(xPath.GetSpeed(), 3.0f);
    // Same rule as for the turn: the timing is kept, while the two low flag bits are cleared.
    EXPECT_EQ(xPath.GetFlags() & 0x3u, 0u);
    EXPECT_EQ(xPath.m_xOutput, Kelto_AVector3(0.0f, 0.0f, 0.0f));
}
} // namespace
