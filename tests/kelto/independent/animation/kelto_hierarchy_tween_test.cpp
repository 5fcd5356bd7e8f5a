/*
 * Checks a pose that holds a position and rotation for every bone, a written mark and a delta-only
 * mark for each, a packed header and an optional root movement. The tests size a pose, clear its
 * marks and then write to it, because the marks decide whether a later blend has anything to blend
 * with and which bones the rest pose may fill. Root deltas travel beside the bones: they build up
 * by adding or blending, are copied with the pose and can be handed to another pose. Where a call
 * is expected to report, a capture object gathers the text so that both the report and the result
 * can be checked.
 */
#include "kelto/independent/animation/kelto_hierarchy_tween.h"

#include <cmath>
#include <gtest/gtest.h>

#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
Kelto_Hierarchy_Tween_Bone PoseBone(f32 x, f32 y, f32 z, const Kelto_Quat& q = Kelto_Maths::IdentityQuat)
{
    Kelto_Hierarchy_Tween_Bone xBone;
    xBone.m_xPosition = Kelto_Vector_3(x, y, z);
    xBone.m_xRotation = q;
    return xBone;
}

Kelto_Quat PoseTurnZ(f32 fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    return q;
}

// std::isfinite rejects infinities as well as NaN, so a division by zero in any component shows up
// here.
bool PoseIsFinite(const Kelto_Vector_3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

TEST(HierarchyTween, SizingKeepsOrFreesAndMarksResetKeepTheValidBit)
{
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(4);
    ASSERT_EQ(xPose.GetNumberOfBones(), 4u);
    xPose.ResetMarks();
    xPose.SetBone(2, Kelto_Vector_3(3.0f, 4.0f, 5.0f), Kelto_Maths::IdentityQuat);
    xPose.SetValid(true);
    // Taken after the write and the valid bit are in place, so comparing the whole word later
    // covers the count and the flags together.
    const u32 uHeader = xPose.GetHeader();

    // The same count keeps bones, marks and header bits.
    xPose.Initialise(4);
    EXPECT_EQ(xPose.GetHeader(), uHeader);
    EXPECT_TRUE(xPose.IsBoneWritten(2));
    EXPECT_EQ(xPose.GetBone(2).m_xPosition.y, 4.0f);

    // Resetting the marks keeps bit 24 and the count; every bone is unwritten and delta-only.
    xPose.ResetMarks();
    EXPECT_TRUE(xPose.IsValid());
    EXPECT_EQ(xPose.GetNumberOfBones(), 4u);
    EXPECT_EQ(xPose.GetNumberOfWrittenBones(), 0u);
    // A bone counts as delta-only until a non-delta value reaches it, so a freshly reset bone has
    // this mark although nothing was written.
    for (u32 u = 0; u < 4; ++u)
    {
        EXPECT_FALSE(xPose.IsBoneWritten(u));
        EXPECT_TRUE(xPose.IsBoneDeltaOnly(u));
    }

    // Unlike a reset of the marks, sizing to zero clears the whole header, and the valid bit set
    // earlier goes with it.
    xPose.Initialise(0);
    EXPECT_EQ(xPose.GetNumberOfBones(), 0u);
    EXPECT_EQ(xPose.GetHeader(), 0u);
}

TEST(HierarchyTween, OutOfRangeBonesFallBackToBoneZeroOrAnIdentityEntry)
{
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(3);
    xPose.ResetMarks();
    xPose.SetBone(0, Kelto_Vector_3(7.0f, 0.0f, 0.0f), Kelto_Maths::IdentityQuat);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(xPose.GetBone(3).m_xPosition.x, 7.0f);
        // A count of exactly one shows that the single bad read reported once; the fallback to
        // bone 0 adds no report of its own.
        EXPECT_EQ(xAsserts.Count("Bone index out of range. Returning data for bone 0"), 1u);
        // Writes outside the pose are dropped.
        xPose.SetBone(3, Kelto_Vector_3(1.0f, 1.0f, 1.0f), Kelto_Maths::IdentityQuat);
        EXPECT_TRUE(xAsserts.Has("Bone index out of range."));
        EXPECT_EQ(xPose.GetNumberOfWrittenBones(), 1u);
    }
    // A pose without bones answers an entry of its own, never memory outside the array.
    Kelto_Hierarchy_Tween xEmpty;
    // A fresh capture, because the reports gathered in the block above contain the same words and
    // would satisfy the check below.
    Kelto_TestAssertCapture xAsserts;
    const Kelto_Hierarchy_Tween_Bone& xBone = xEmpty.GetBone(0);
    EXPECT_TRUE(xAsserts.Has("Bone index out of range"));
    EXPECT_EQ(xBone.m_xPosition.x, 0.0f);
    EXPECT_EQ(xBone.m_xRotation.w, 1.0f);
}

TEST(HierarchyTween, CopiesCarryMarksAndRootDeltas)
{
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(2);
    xPose.ResetMarks();
    xPose.SetBone(1, Kelto_Vector_3(0.0f, 2.0f, 0.0f), PoseTurnZ(0.5f));
    xPose.AddDeltaRotation(Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0.25f, 1.0f);
    Kelto_Hierarchy_Tween xCopy(xPose);
    Kelto_Hierarchy_Tween xAssigned;
    xAssigned = xPose;
    for (const Kelto_Hierarchy_Tween* px : {&xCopy, &xAssigned})
    {
        EXPECT_EQ(px->GetHeader(), xPose.GetHeader());
        EXPECT_TRUE(px->IsBoneWritten(1));
        Kelto_Vector_3 xAxis;
        f32 fAngle = 0.0f;
        ASSERT_TRUE(px->GetRootDeltaRotation(&xAxis, &fAngle));
        EXPECT_EQ(xAxis.y, 1.0f);
        EXPECT_EQ(fAngle, 0.25f);
        EXPECT_EQ(px->GetBone(1).m_xRotation, PoseTurnZ(0.5f));
    }
    const auto& rxSame = xAssigned;
    // Self-assignment must keep the bones: an assignment that released its array before copying
    // from it would lose the y of 2 checked next.
    xAssigned = rxSame;
    EXPECT_EQ(xAssigned.GetBone(1).m_xPosition.y, 2.0f);
}

TEST(HierarchyTween, MarksFollowDeltaAndNonDeltaValues)
{
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(2);
    xPose.ResetMarks();
    // Two delta values keep a bone delta-only.
    xPose.AddBone(0, PoseBone(1.0f, 0.0f, 0.0f), 1.0f);
    // The third argument says that the value is a delta; it goes into a bone that so far holds
    // another delta.
    xPose.BlendBone(0, PoseBone(0.0f, 1.0f, 0.0f), true, 0.5f);
    EXPECT_TRUE(xPose.IsBoneDeltaOnly(0));
    EXPECT_EQ(xPose.GetNumberOfDeltaOnlyBones(), 1u);
    // A non-delta value at weight 1 clears the bit and lowers the count by one.
    xPose.BlendBone(0, PoseBone(0.0f, 0.0f, 3.0f), false, 1.0f);
    EXPECT_FALSE(xPose.IsBoneDeltaOnly(0));
    EXPECT_EQ(xPose.GetNumberOfDeltaOnlyBones(), 0u);
    EXPECT_EQ(xPose.GetNumberOfWrittenBones(), 1u);

    // A non-delta blend of 0.5 into an unwritten bone has nothing to blend with.
    xPose.GetBone(1).m_xPosition = Kelto_Vector_3(9.0f, 9.0f, 9.0f);
    // The 9s went in through the reference from GetBone, which sets no mark. The bone therefore
    // still counts as unwritten, and the blend is turned away with its data left as it was.
    xPose.BlendBonePosition(1, Kelto_Vector_3(1.0f, 1.0f, 1.0f), false, 0.5f);
    EXPECT_TRUE(xPose.IsBlendError());
    EXPECT_FALSE(xPose.IsBoneWritten(1));
    EXPECT_EQ(xPose.GetBone(1).m_xPosition.x, 9.0f);
    // At weight 1 it writes: the position without a mark, the rotation with one.
    xPose.BlendBonePosition(1, Kelto_Vector_3(1.0f, 1.0f, 1.0f), false, 1.0f);
    // A caller that blends a position alone leaves the bone unmarked, so the rotation call is what
    // makes the bone count as written.
    EXPECT_FALSE(xPose.IsBoneWritten(1));
    xPose.BlendBoneRotation(1, Kelto_Maths::IdentityQuat, false, 1.0f);
    EXPECT_TRUE(xPose.IsBoneWritten(1));
    EXPECT_EQ(xPose.GetBone(1).m_xPosition.x, 1.0f);
}

TEST(HierarchyTween, TheRestPoseFillsOnlyUnwrittenBones)
{
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("tween_test_skin", 3);
    ASSERT_TRUE(pxSkin);
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(3);
    xPose.ResetMarks();
    xPose.SetBone(1, Kelto_Vector_3(0.0f, 8.0f, 0.0f), Kelto_Maths::IdentityQuat);
    // Both ends of the range are included: 0 to 2 covers three bones. Bone 1 has a mark and keeps
    // its 8, while bones 0 and 2 take the skin's rest position.
    xPose.FillFromRestPose(*pxSkin, 0, 2);
    EXPECT_EQ(xPose.GetBone(0).m_xPosition.x, 0.5f);
    EXPECT_EQ(xPose.GetBone(1).m_xPosition.y, 8.0f);
    EXPECT_EQ(xPose.GetBone(2).m_xPosition.x, 0.5f);
    EXPECT_EQ(xPose.GetNumberOfWrittenBones(), 3u);
    // Rest values are not deltas, so filling clears the delta-only mark of bones 0 and 2 just as
    // SetBone did for bone 1.
    EXPECT_EQ(xPose.GetNumberOfDeltaOnlyBones(), 0u);

    Kelto_TestAssertCapture xAsserts;
    // With an inclusive end, 3 is already one past the last of three bones.
    xPose.FillFromRestPose(*pxSkin, 0, 3);
    EXPECT_TRUE(xAsserts.Has("uLastBone < m_uNumberOfBones && uFirstBone < m_uNumberOfBones"));
}

TEST(HierarchyTween, SphericalRootDeltasTurnAndNeverGiveNaN)
{
    Kelto_Hierarchy_Tween xPose;
    xPose.Initialise(1);
    xPose.ResetMarks();
    xPose.SetBone(0, Kelto_Maths::ZeroVector3, Kelto_Maths::IdentityQuat);
    xPose.BlendDeltaPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f), false, 1.0f, true);
    // The spherical blend treats length and direction separately: the length goes half way from 1
    // to 2, giving 1.5, and the direction half way through 90 degrees, giving 45. A straight-line
    // blend would give (0.5, 1, 0), with a length near 1.12 and an angle near 63 degrees.
    xPose.BlendDeltaPosition(Kelto_Vector_3(0.0f, 2.0f, 0.0f), false, 0.5f, true);
    Kelto_Vector_3 xDelta;
    ASSERT_TRUE(xPose.GetRootDeltaPosition(&xDelta));
    EXPECT_NEAR(xDelta.Magnitude(), 1.5f, 1e-5f);
    EXPECT_NEAR(std::atan2(xDelta.y, xDelta.x), Kelto_Maths::Pi / 4.0f, 1e-5f);
    EXPECT_FALSE(xPose.IsBlendError());

    // Opposite directions have no shortest arc: they turn about a fixed perpendicular.
    xPose.BlendDeltaPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f), false, 1.0f, true);
    xPose.BlendDeltaPosition(Kelto_Vector_3(-1.0f, 0.0f, 0.0f), false, 0.5f, true);
    ASSERT_TRUE(xPose.GetRootDeltaPosition(&xDelta));
    EXPECT_TRUE(PoseIsFinite(xDelta));
    // Half of a 180 degree turn keeps the length at 1 and leaves nothing along x. A straight-line
    // blend would meet at zero, where no direction is left to normalise.
    EXPECT_NEAR(xDelta.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(xDelta.x, 0.0f, 1e-5f);

    // Two rotations that cancel leave angle 0 about the pose's initial axis.
    xPose.AddDeltaRotation(Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0.5f, 1.0f);
    xPose.AddDeltaRotation(Kelto_Vector_3(0.0f, 1.0f, 0.0f), -0.5f, 1.0f);
    Kelto_Vector_3 xAxis;
    // Starts away from 0, so a query that returned true without writing the angle would fail the
    // comparison below.
    f32 fAngle = 1.0f;
    ASSERT_TRUE(xPose.GetRootDeltaRotation(&xAxis, &fAngle));
    EXPECT_TRUE(PoseIsFinite(xAxis));
    EXPECT_EQ(fAngle, 0.0f);
    EXPECT_EQ(xAxis.z, 1.0f);
    xPose.AddDeltaRotation(Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0.5f, 1.0f);
    // 0.5 about -x is the same turn as -0.5 about x, so half way between it and the stored 0.5
    // about x is no turn at all, which again has no axis of its own.
    xPose.BlendDeltaRotation(Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.5f, true, 0.5f);
    ASSERT_TRUE(xPose.GetRootDeltaRotation(&xAxis, &fAngle));
    EXPECT_TRUE(PoseIsFinite(xAxis));
    EXPECT_EQ(fAngle, 0.0f);
}

TEST(HierarchyTween, RootDeltasPassUpByBlendOrAdd)
{
    Kelto_Hierarchy_Tween xChild;
    Kelto_Hierarchy_Tween xParent;
    xChild.Initialise(1);
    xParent.Initialise(1);
    xChild.ResetMarks();
    xParent.ResetMarks();
    xParent.SetBone(0, Kelto_Maths::ZeroVector3, Kelto_Maths::IdentityQuat);
    xChild.SetBone(0, Kelto_Maths::ZeroVector3, Kelto_Maths::IdentityQuat);
    xParent.AddDeltaPosition(Kelto_Vector_3(2.0f, 0.0f, 0.0f), 1.0f);
    xChild.AddDeltaPosition(Kelto_Vector_3(4.0f, 0.0f, 0.0f), 1.0f);
    Kelto_Vector_3 x;
    // Each mode works on its own copy of the parent, so both start from x = 2.
    Kelto_Hierarchy_Tween xBlended(xParent);
    // The third argument selects blending: 2 * 0.5 + 4 * 0.5 = 3.
    xChild.PassDeltasTo(xBlended, 0.5f, true, false);
    ASSERT_TRUE(xBlended.GetRootDeltaPosition(&x));
    EXPECT_FLOAT_EQ(x.x, 3.0f);
    Kelto_Hierarchy_Tween xAdded(xParent);
    // Without blending, the child's delta is scaled and added: 2 + 4 * 0.5 = 4.
    xChild.PassDeltasTo(xAdded, 0.5f, false, false);
    ASSERT_TRUE(xAdded.GetRootDeltaPosition(&x));
    EXPECT_FLOAT_EQ(x.x, 4.0f);
    // A position delta was passed up but no rotation was ever added, and both outputs are null;
    // the combined query answers false.
    EXPECT_FALSE(xAdded.GetRootDeltaTransform(nullptr, nullptr));
}
