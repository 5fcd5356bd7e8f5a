/*
 * Takes a face from bytes to blend weights: records built by hand or by the writer are read into
 * faces, and the muscle groups of a face then drive the controllers of an animation. The record
 * tests start from a filled face whose values differ from the defaults, so what a read replaced,
 * reset or left alone can be told apart. The controller tests need a fixed order: set the groups,
 * call CreateAnimationGroup on the animation, then apply weights. Captured reports are counted as
 * well as matched, so an extra report fails a test just as a missing one does.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "tests/kelto/independent/facialanimation/kelto_facialanimation_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace FacialFaceTest
{
f32 Deg(f32 f)
{
    return f * Kelto_Maths::Pi / 180.0f;
}

void ExpectDefaultLimits(const Kelto_FacialAnimation_Face& rxFace)
{
    // E0 to E4 in degrees, while the face holds radians: 31 degrees is read back as about 0.541.
    // E5 is not compared here; the version-1 case checks it by itself.
    const f32 afDegrees[] = {31.0f, 40.0f, 24.0f, 28.0f, 12.0f};
    for (u32 u = 0; u < 5; ++u)
        EXPECT_NEAR(rxFace.GetEyeLimit(u), Deg(afDegrees[u]), 1e-6f) << "E" << u;
    EXPECT_NEAR(rxFace.GetEyeLimit(6), Deg(40.0f), 1e-6f);
    EXPECT_NEAR(rxFace.GetEyeLimit(7), Deg(28.0f), 1e-6f);
}

// A muscle-group record of version 1.
Kelto_TestBytes& Group(Kelto_TestBytes& x, u32 uType, std::vector<u32> auHashes)
{
    // The count is taken from the list, so a group built here agrees with the hashes that follow
    // it. Records with a false count are written out word by word instead.
    x.U32(1).U32(uType).U32(static_cast<u32>(auHashes.size()));
    for (u32 u : auHashes)
        x.U32(u);
    return x;
}

// A face of two groups (1 and 2 animations), limits and two eye bones.
void FillFace(Kelto_FacialAnimation_Face& rxFace)
{
    rxFace.SetNumMuscleGroups(2);
    rxFace.GetMuscleGroup(0)->Set(2, 1, 0x11, 0);
    rxFace.GetMuscleGroup(1)->Set(3, 2, 0x21, 0x22);
    // Limits 0.1 to 0.8, none of them equal to its default: E0 is 0.1 here against about 0.541. A
    // face that fell back to the defaults therefore shows it.
    for (u32 u = 0; u < 8; ++u)
        rxFace.SetEyeLimit(u, 0.1f * static_cast<f32>(u + 1));
    Kelto_FacialAnimation_EyeBone axBones[2];
    // Each field gets its own value, so a reader that swapped two floats of an eye bone would be
    // noticed.
    axBones[0] = {4, 0.5f, 0.25f, -0.3f, 0.4f, 3};
    axBones[1] = {5, 0.6f, 0.2f, -0.2f, 0.3f, 0};
    rxFace.SetEyeBones(axBones, 2);
}
} // namespace FacialFaceTest

using namespace FacialFaceTest;

TEST(FacialAnimationFaceRecords, VersionThreeRoundTripsGroupsLimitsAndEyeBones)
{
    Kelto_FacialAnimation_Face xFace;
    FillFace(xFace);
    const std::vector<u8> auBytes = Kelto_FacialTest_Write(xFace);
    // Version, count, groups of 16 and 20 bytes, eight limits, count, two eye bones.
    EXPECT_EQ(auBytes.size(), 8u + 16u + 20u + 32u + 4u + 48u);

    // Opened after the face was filled and written, so the count below covers the read alone.
    Kelto_TestAssertCapture xAsserts;
    Kelto_FacialAnimation_Face xRead;
    Kelto_FacialTest_Read(xRead, auBytes);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    ASSERT_EQ(xRead.GetNumMuscleGroups(), 2u);
    EXPECT_EQ(xRead.GetMuscleGroup(0)->GetControlType(), 2u);
    EXPECT_EQ(xRead.GetMuscleGroup(1)->GetNumAnimations(), 2u);
    EXPECT_EQ(xRead.GetMuscleGroup(1)->GetAnimationHash(1), 0x22u);
    // The total runs over the groups: 1 in the first and 2 in the second.
    EXPECT_EQ(xRead.GetNumAnimations(), 3u);
    for (u32 u = 0; u < 8; ++u)
        EXPECT_FLOAT_EQ(xRead.GetEyeLimit(u), 0.1f * static_cast<f32>(u + 1));
    ASSERT_EQ(xRead.GetNumEyeBones(), 2u);
    EXPECT_EQ(xRead.GetEyeBone(0).m_iBoneIndex, 4);
    EXPECT_FLOAT_EQ(xRead.GetEyeBone(0).m_fClosureAngleBlend0, 0.25f);
    EXPECT_EQ(xRead.GetEyeBone(0).m_uFlags, 3u);
    EXPECT_FLOAT_EQ(xRead.GetEyeBone(1).m_fLidMaximum, 0.3f);
}

TEST(FacialAnimationFaceRecords, OlderVersionsTakeTheDefaultLimits)
{
    {
        // Version 1: a fresh face has no eye rig and the defaults, E5 starting at 0.
        Kelto_TestBytes x;
        // Version 1, one group. The record ends after that group, so limits and eye bones have to
        // come from the face itself.
        x.U32(1).U32(1);
        Group(x, 0, {0x31});
        Kelto_TestAssertCapture xAsserts;
        Kelto_FacialAnimation_Face xFace;
        Kelto_FacialTest_Read(xFace, x.Get());
        EXPECT_EQ(xAsserts.Count(), 0u);
        EXPECT_EQ(xFace.GetNumMuscleGroups(), 1u);
        EXPECT_EQ(xFace.GetNumEyeBones(), 0u);
        ExpectDefaultLimits(xFace);
        EXPECT_EQ(xFace.GetEyeLimit(5), 0.0f);
    }
    {
        // Version 2 reports, reads its groups, skips 88 bytes: a record after it is read in step.
        Kelto_TestBytes x;
        x.U32(2).U32(2);
        Group(x, 1, {0x41, 0x42});
        Group(x, 0, {0x43});
        // 22 words of 4 bytes make the 88 bytes to skip. The filler is no sensible count or limit,
        // so reading it as data would spoil the checks below.
        for (u32 u = 0; u < 22; ++u)
            x.U32(0xDEADBEEF);
        x.U32(0x600D);
        Kelto_FacialAnimation_Face xFace;
        // Filled beforehand so that the defaults have to be put back over the limits 0.1 to 0.8;
        // on a fresh face a reader that left the limits alone would pass too.
        FillFace(xFace);
        Kelto_TestAssertCapture xAsserts;
        // The stream is opened here instead of through the read helper because the test goes on
        // reading from it: the marker comes out right only if the face took exactly its own bytes.
        Kelto_Chunk_Memory_Stream xStream(x.Size(), static_cast<const void*>(x.Get().data()));
        xFace.ReadFromChunkStream(xStream);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0x600Du);
        ASSERT_EQ(xAsserts.Count(), 1u);
        EXPECT_TRUE(xAsserts.Has("Version not supported"));
        EXPECT_EQ(xFace.GetNumMuscleGroups(), 2u);
        EXPECT_EQ(xFace.GetNumAnimations(), 3u);
        ExpectDefaultLimits(xFace);
    }
}

// Each record fails at a different depth of the read. The face must then hold its old groups,
// limits and eye bones together, so nothing may be stored before the whole record has been
// accepted.
TEST(FacialAnimationFaceRecords, RefusedRecordsLeaveTheFaceAsItWas)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        const char* szReport;
    };
    std::vector<Case> axCases;
    axCases.push_back({"unknown version", Kelto_TestBytes().U32(9).U32(0), "Unexpected chunk-version 9"});
    // The record ends right after the count, so not even one of the claimed groups is there.
    axCases.push_back({"group count overruns", Kelto_TestBytes().U32(3).U32(0x10000000), "muscle groups"});
    {
        Kelto_TestBytes x;
        x.U32(3).U32(1);
        // 0x40000000 hashes of 4 bytes are 2^32 bytes, which is 0 in 32-bit arithmetic. A size
        // check made in 32 bits would let this count through.
        x.U32(1).U32(0).U32(0x40000000);
        axCases.push_back({"animation count overruns", x, "muscle-group animations"});
    }
    {
        Kelto_TestBytes x;
        x.U32(3).U32(0);
        for (u32 u = 0; u < 8; ++u)
            x.F32(0.5f);
        // Three eye bones need 72 bytes at 24 each, but only one word follows. The groups and all
        // eight limits before it are valid, so the read fails at its last part.
        x.U32(3).U32(0);
        axCases.push_back({"eye-bone count overruns", x, "eye bones"});
    }
    // One of the eight limits is present, 4 bytes of 32.
    axCases.push_back({"limits cut short", Kelto_TestBytes().U32(3).U32(0).F32(1.0f), "eye limits"});
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_FacialAnimation_Face xFace;
        FillFace(xFace);
        // Taken after filling, since setting up the face may itself move the number. A refused
        // record must not look like a change of layout to whoever compares it.
        const u32 uLayout = xFace.GetLayoutVersion();
        Kelto_TestAssertCapture xAsserts;
        Kelto_FacialTest_Read(xFace, c.xBytes.Get());
        // One report for one bad record: the reader stops at the first failure and does not go on
        // to complain about what follows.
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        EXPECT_EQ(xFace.GetNumMuscleGroups(), 2u);
        EXPECT_EQ(xFace.GetNumEyeBones(), 2u);
        EXPECT_FLOAT_EQ(xFace.GetEyeLimit(0), 0.1f);
        EXPECT_EQ(xFace.GetLayoutVersion(), uLayout);
    }
}

TEST(FacialAnimationFaceRecords, GroupBeyondTwoAnimationsKeepsTwoAndStaysInStep)
{
    Kelto_TestBytes x;
    x.U32(1).U32(2);
    // Four hashes where a group holds two. The last two must still be consumed, or 0x53 would be
    // taken for the start of the next group.
    Group(x, 1, {0x51, 0x52, 0x53, 0x54});
    Group(x, 0, {0x55});
    Kelto_TestAssertCapture xAsserts;
    Kelto_FacialAnimation_Face xFace;
    Kelto_FacialTest_Read(xFace, x.Get());
    ASSERT_EQ(xAsserts.Count(), 1u);
    EXPECT_TRUE(xAsserts.Has("names 4 animations"));
    ASSERT_EQ(xFace.GetNumMuscleGroups(), 2u);
    EXPECT_EQ(xFace.GetMuscleGroup(0)->GetNumAnimations(), 2u);
    EXPECT_EQ(xFace.GetMuscleGroup(0)->GetAnimationHash(1), 0x52u);
    // The second group's own hash shows that the stream was in step after the long group.
    EXPECT_EQ(xFace.GetMuscleGroup(1)->GetAnimationHash(0), 0x55u);
    // Counts what was kept, 2 + 1, not the five hashes in the record.
    EXPECT_EQ(xFace.GetNumAnimations(), 3u);
}

// Gives each test an animation of its own, so blends and times set by one test do not reach the
// next, and four hashes to build muscle groups from.
class FacialAnimationGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pxAnimation = Kelto_FacialTest_MakeAnimation();
        m_uA = Kelto_FacialTest_Anim("facial_group_a");
        m_uB = Kelto_FacialTest_Anim("facial_group_b");
        m_uC = Kelto_FacialTest_Anim("facial_group_c");
        m_uD = Kelto_FacialTest_Anim("facial_group_d");
    }
    Kelto_AnimationBlend* Blend(u32 uHash) const
    {
        // Gives null when there is no controller for the hash. Tests that read a weight through it
        // must have created the group first.
        Kelto_AnimationController* px = m_pxAnimation->GetControllerAnimation(uHash);
        return px ? px->GetTween() : nullptr;
    }
    f32 Time(u32 uHash) const
    {
        // The cast is unchecked: the hash must belong to an existing controller that plays an
        // animation, not to a group.
        return static_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uHash))
            ->GetParametricTimer();
    }
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    u32 m_uA = 0, m_uB = 0, m_uC = 0, m_uD = 0;
};

TEST_F(FacialAnimationGroupTest, GroupHoldsPausedControllersAfterTheEmptyDelta)
{
    Kelto_FacialAnimation_Face xFace;
    xFace.SetNumMuscleGroups(3);
    xFace.GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    xFace.GetMuscleGroup(1)->Set(1, 2, m_uB, m_uC);
    xFace.GetMuscleGroup(2)->Set(2, 1, m_uD, 0);
    EXPECT_EQ(xFace.GetNumAnimations(), 4u);

    Kelto_TestAssertCapture xAsserts;
    Kelto_AnimationController_Group* pxGroup = xFace.CreateAnimationGroup("FacialAnimation", 128, 0, m_pxAnimation.get());
    ASSERT_NE(pxGroup, nullptr);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_EQ(pxGroup->GetHashID(), Kelto_GetHashID("FacialAnimation"));
    EXPECT_STREQ(pxGroup->GetName(), "FacialAnimation");
    // Four animations and the empty one. The empty one is checked below to be the first child,
    // ahead of all the muscle groups' controllers.
    EXPECT_EQ(pxGroup->GetChildCount(), 5u);
    auto* pxEmpty = dynamic_cast<Kelto_AnimationController_Animation*>(
        m_pxAnimation->GetControllerAnimation(Kelto_GetHashID("EmptyFacialAnimation")));
    ASSERT_NE(pxEmpty, nullptr);
    EXPECT_TRUE(pxEmpty->IsDelta());
    EXPECT_EQ(pxGroup->GetFirstChild(), pxEmpty);
    for (u32 uHash : {m_uA, m_uB, m_uC, m_uD})
    {
        auto* px = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uHash));
        ASSERT_NE(px, nullptr);
        // Paused and at weight 0: a new group does not move the face by itself, and later only
        // Apply sets its times and blends.
        EXPECT_EQ(px->GetRequestedState(), Kelto_AnimationController_Animation::PAUSED);
        EXPECT_EQ(px->GetFlags(), 0x80001u);
        ASSERT_NE(px->GetTween(), nullptr);
        EXPECT_EQ(px->GetTween()->GetWeight(), 0.0f);
    }
    // The second animation's blend is the link out of the first animation's controller.
    EXPECT_EQ(m_pxAnimation->GetControllerAnimation(m_uB)->GetBlend(), Blend(m_uC));
}

TEST_F(FacialAnimationGroupTest, ControlTypesSetBlendsAndTimes)
{
    Kelto_FacialAnimation_Face xFace;
    xFace.SetNumMuscleGroups(4);
    xFace.GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    xFace.GetMuscleGroup(1)->Set(1, 2, m_uB, m_uC);
    xFace.GetMuscleGroup(2)->Set(2, 1, m_uD, 0);
    xFace.GetMuscleGroup(3)->Set(3, 2, m_uB, m_uC);
    // Group 3 shares group 1's animations: their controllers are found by the same hashes.
    struct Case
    {
        u32 uGroup;
        f32 fWeight, fBalance;
        // uResult is the number of blends set. A 0 in uSecond or uTimed means there is no second
        // blend or no time to check, and the -1 in fBlend2 is then not read.
        u32 uResult;
        u32 uFirst, uSecond;
        f32 fBlend1, fBlend2;
        u32 uTimed;
        f32 fTime;
    };
    // The sign of the weight picks the pose in types 1 and 3: -0.4 gives blends 0.4 and 0, +0.4
    // gives 0 and 0.4. Types 2 and 3 turn the balance into a time by (b + 1) / 2, so 0.5 gives
    // 0.75. Row order matters: the first type-2 row has weight 0 and balance 0.6 and expects time
    // 0, not 0.8, because a zero weight leaves the time where it started.
    const Case axCases[] = {
        {0, 0.4f, 0.0f, 1, m_uA, 0, 0.4f, -1, 0, 0},
        {1, -0.4f, 0.0f, 2, m_uB, m_uC, 0.4f, 0.0f, 0, 0},
        {1, 0.0f, 0.0f, 2, m_uB, m_uC, 0.0f, 0.0f, 0, 0},
        {1, 0.4f, 0.0f, 2, m_uB, m_uC, 0.0f, 0.4f, 0, 0},
        {2, 0.0f, 0.6f, 1, m_uD, 0, 0.0f, -1, m_uD, 0.0f},
        {2, 0.5f, -1.0f, 1, m_uD, 0, 0.5f, -1, m_uD, 0.0f},
        {2, 0.5f, 0.5f, 1, m_uD, 0, 0.5f, -1, m_uD, 0.75f},
        {3, -0.3f, 1.0f, 2, m_uB, m_uC, 0.3f, 0.0f, m_uB, 1.0f},
        {3, 0.7f, 0.0f, 2, m_uB, m_uC, 0.0f, 0.7f, m_uC, 0.5f},
    };
    // Looked up on every call, and through controllers and blends found once and kept (each
    // form on an animation of its own, so that the times start at 0 for both).
    for (const bool bKept : {false, true})
    {
        if (bKept)
            m_pxAnimation = Kelto_FacialTest_MakeAnimation();
        ASSERT_NE(xFace.CreateAnimationGroup("FacialAnimation", 128, 0, m_pxAnimation.get()), nullptr);
        // Declared inside the loop, so nothing found on one animation is carried to the next.
        // There is one entry for each group, and it lives through all rows, so later rows use what
        // earlier ones found.
        Kelto_FacialAnimation_MuscleGroupControllers axKept[4];
        for (const Case& c : axCases)
        {
            SCOPED_TRACE(::testing::Message() << (bKept ? "kept" : "looked up") << " group " << c.uGroup << " w "
                                              << c.fWeight << " b " << c.fBalance);
            Kelto_TestAssertCapture xAsserts;
            const Kelto_FacialAnimation_MuscleGroup& rxGroup = *xFace.GetMuscleGroup(c.uGroup);
            EXPECT_EQ(bKept ? rxGroup.Apply(c.fWeight, c.fBalance, m_pxAnimation.get(), axKept[c.uGroup])
                            : rxGroup.Apply(c.fWeight, c.fBalance, m_pxAnimation.get()),
                      c.uResult);
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
            EXPECT_FLOAT_EQ(Blend(c.uFirst)->GetWeight(), c.fBlend1);
            if (c.uSecond)
            {
                EXPECT_FLOAT_EQ(Blend(c.uSecond)->GetWeight(), c.fBlend2);
            }
            if (c.uTimed)
            {
                EXPECT_FLOAT_EQ(Time(c.uTimed), c.fTime);
            }
        }
    }
    const f32 afWeights[4] = {0.2f, 0.3f, 0.0f, 0.0f};
    const f32 afBalances[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The sum over the groups: 1 + 2 + 1 + 2. Only group 0's blend is checked after it, since
    // groups 1 and 3 both write to B and C.
    EXPECT_EQ(xFace.ApplyMuscleGroups(afWeights, afBalances, m_pxAnimation.get()), 6u);
    EXPECT_FLOAT_EQ(Blend(m_uA)->GetWeight(), 0.2f);
}

TEST_F(FacialAnimationGroupTest, MissingControllersReportAndSetLittle)
{
    Kelto_FacialAnimation_Face xFace;
    xFace.SetNumMuscleGroups(3);
    xFace.GetMuscleGroup(0)->Set(0, 1, m_uA, 0);
    xFace.GetMuscleGroup(1)->Set(1, 1, m_uB, 0);
    xFace.GetMuscleGroup(2)->Set(0, 1, 0x51A79EA0u, 0);
    // Looked up on every call, and found once and kept.
    for (const bool bKept : {false, true})
    {
        SCOPED_TRACE(bKept ? "kept" : "looked up");
        if (bKept)
            m_pxAnimation = Kelto_FacialTest_MakeAnimation();
        ASSERT_NE(xFace.CreateAnimationGroup("FacialAnimation", 128, 0, m_pxAnimation.get()), nullptr);
        // Removed after the group is created but before the first Apply, so the kept form meets
        // the gap on its first search as well.
        m_pxAnimation->DestroyController(m_uA);
        Kelto_FacialAnimation_MuscleGroupControllers axKept[2];
        auto Apply = [&](u32 uGroup, f32 fWeight) {
            const Kelto_FacialAnimation_MuscleGroup& rxGroup = *xFace.GetMuscleGroup(uGroup);
            return bKept ? rxGroup.Apply(fWeight, 0.0f, m_pxAnimation.get(), axKept[uGroup])
                         : rxGroup.Apply(fWeight, 0.0f, m_pxAnimation.get());
        };
        {
            Kelto_TestAssertCapture xAsserts;
            // Nothing was set, so the count is 0. The mismatch is reported in both forms.
            EXPECT_EQ(Apply(0, 0.5f), 0u);
            EXPECT_TRUE(xAsserts.Has("Mismatch between the muscle-groups and animations for this face."));
        }
        {
            // Type 1 with one animation has no second pose: only blend 1 is set.
            Kelto_TestAssertCapture xAsserts;
            EXPECT_EQ(Apply(1, -0.6f), 1u);
            EXPECT_EQ(xAsserts.Count(), 1u);
            EXPECT_FLOAT_EQ(Blend(m_uB)->GetWeight(), 0.6f);
            // A positive weight belongs to the second pose, which is missing. The first blend must
            // still drop from 0.6 to 0, or the old expression would stay on the face.
            EXPECT_EQ(Apply(1, 0.6f), 1u);
            EXPECT_FLOAT_EQ(Blend(m_uB)->GetWeight(), 0.0f);
        }
    }
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(xFace.ApplyMuscleGroups(nullptr, nullptr, m_pxAnimation.get()), 0u);
        EXPECT_TRUE(xAsserts.Has("NULL pfMuscleGroupWeights"));
        // The arrays are valid this time, so the call gets past the check for null weights and
        // reports the missing groups instead.
        Kelto_FacialAnimation_Face xEmpty;
        const f32 af[1] = {0.0f};
        EXPECT_EQ(xEmpty.ApplyMuscleGroups(af, af, m_pxAnimation.get()), 0u);
        EXPECT_TRUE(xAsserts.Has("NULL m_pxMuscleGroups"));
    }
}
