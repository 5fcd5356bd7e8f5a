// The animation state snapshot: its bit layout against golden bytes, the round trip of a real
// controller tree through capture, write, read and apply, and the reader's limits on data from
// another machine (child counts, nesting depth, short records).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"
#include "support/kelto_test_asserts.h"

namespace
{
// The skin and the animation are created under these texts, while the handlers and controllers
// below refer to them by the hashes of the same texts.
const char* const szSNAPSHOT_SKIN = "snapshot_test_skin";
const char* const szSNAPSHOT_ANIM = "snapshot_test_anim";

// SetUp runs this before each test, so an animation that already has bone data is left as it
// stands. The key frames are filled in when it is still empty.
void SnapshotMakeAnim()
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szSNAPSHOT_ANIM, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(2, 1.0f, true);
    // Bone t slides along x from t to t + 1 between the keys at 0.0 and 1.0 with an identity
    // rotation, so bone 2 goes from 2 to 3. The three bones match the 3 given to the test skin.
    for (s32 t = 0; t < 3; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 1.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    // This comes last because the compressed frames are made from the keys set in the loop.
    pxAnim->MakeCompressedKeyFrames();
}

// Packs a state and returns its bytes, with the exact bit count in ruBits. The bit count is the
// finer measure: 33, 34 and 35 bits all fill 5 bytes, so a field that grew by one bit could go
// unseen in the length alone.
std::vector<u8> SnapshotWrite(const Talmor_Vertebrate_AnimationState& xState, u32& ruBits)
{
    Kelto_BitPacker xPacker(512);
    // A failed write is recorded and the function goes on, since the ASSERT macros return without
    // a value and cannot be used in a function that returns a vector.
    EXPECT_TRUE(xState.Write(xPacker));
    ruBits = xPacker.GetNumBitsWritten();
    u32 uLength = 0;
    const u8* pData = xPacker.GetPackedData(uLength);
    // The bytes are copied out because the packer is local and ends with this call.
    return std::vector<u8>(pData, pData + uLength);
}

// Makes a leaf for AppendChild. A hash of 0 is a case of its own: the record then leaves out the
// 32 hash bits, which the bit counts of the blend record test rely on.
Talmor_AnimationSnapshot_Animation* SnapshotAnimNode(u32 uHash, u32 uPriority)
{
    auto* pxNode = new Talmor_AnimationSnapshot_Animation;
    pxNode->m_uAnimationHash = uHash;
    pxNode->m_uPriority = uPriority;
    pxNode->m_fDuration = 0.0f;
    return pxNode;
}

// Siblings have no direct link. Each step goes from a node over the blend after it to the next
// node, and the last child ends the walk with a null blend. Counting this way tests the links
// themselves, apart from the stored m_uChildCount.
u32 SnapshotCountChildren(const Talmor_AnimationSnapshot_Group& xGroup)
{
    u32 uCount = 0;
    for (const Talmor_AnimationSnapshot_Node* px = xGroup.m_pxFirstChild; px;
         px = px->m_pxBlendAfter ? px->m_pxBlendAfter->m_pxNext : nullptr)
        ++uCount;
    return uCount;
}

class AnimationSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin(szSNAPSHOT_SKIN, 3);
        SnapshotMakeAnim();
    }
    static u32 AnimHash() { return Kelto_GetHashID(szSNAPSHOT_ANIM); }
    // A handler with an animation of the test skin.
    static std::unique_ptr<Talmor_Vertebrate_AnimationHandler> MakeHandler()
    {
        // The handler gets no actor, so whatever the tests read from it comes from the skin, the
        // controllers or the state applied to it.
        std::unique_ptr<Talmor_Vertebrate_AnimationHandler> pxHandler(new Talmor_Vertebrate_AnimationHandler(nullptr));
        pxHandler->SetupSkinsFrom(Kelto_GetHashID(szSNAPSHOT_SKIN), 0);
        return pxHandler;
    }
};
} // namespace

// Pins the layout of the locomotion part bit by bit, then reads the same bytes back. A change of
// field order or width breaks the byte comparison even if writer and reader still agree with each
// other.
TEST_F(AnimationSnapshotTest, LocomotionFieldsMatchGoldenBytesAndAMissingRegionReadsBackAsNone)
{
    Talmor_Vertebrate_AnimationState xState;
    xState.m_iMoveState = 3;
    xState.m_iAimingState = 2;
    xState.m_iLowerSpeed = 1;
    xState.m_iUpperSpeed = 2;
    xState.m_fSpeedWeight = 0.5f;
    // Index 1 of both arrays is left at its initial -1. In the bytes a missing region becomes 4
    // (100) and a missing interval 5 (101), and both must come back as -1.
    xState.m_aiRegion[0] = 1;
    xState.m_aiInterval[0] = 0;
    u32 uBits = 0;
    const std::vector<u8> auBytes = SnapshotWrite(xState, uBits);
    // 0011 010 001 010 | 01000000 (0.5: sign 0, fraction 32) | 001 100 | 000 101 | 0 (no tree)
    EXPECT_EQ(uBits, 34u);
    // The 34 bits are cut into bytes from the highest bit down, so the first byte is 0011 0100, or
    // 0x34. The last two bits, 1 and 0, are followed by six zero bits of padding, which gives
    // 0x80.
    EXPECT_EQ(auBytes, (std::vector<u8>{0x34, 0x52, 0x01, 0x82, 0x80}));

    Talmor_Vertebrate_AnimationState xBack;
    Kelto_BitUnpacker xReader(auBytes.data(), static_cast<u32>(auBytes.size()));
    xBack.Read(xReader);
    EXPECT_EQ(xBack.m_iMoveState, 3);
    EXPECT_EQ(xBack.m_iAimingState, 2);
    EXPECT_EQ(xBack.m_iLowerSpeed, 1);
    EXPECT_EQ(xBack.m_iUpperSpeed, 2);
    EXPECT_FLOAT_EQ(xBack.m_fSpeedWeight, 0.5f);
    EXPECT_EQ(xBack.m_aiRegion[0], 1);
    EXPECT_EQ(xBack.m_aiRegion[1], -1);
    EXPECT_EQ(xBack.m_aiInterval[0], 0);
    EXPECT_EQ(xBack.m_aiInterval[1], -1);
    EXPECT_EQ(xBack.m_pxTree, nullptr);
}

// Builds a tree by hand and follows the size of its record as a second child is added. The first
// child has no blend before it, so blend data starts with the second.
TEST_F(AnimationSnapshotTest, AGroupWritesBlendRecordsFromItsSecondChildAndPrioritiesByTable)
{
    Talmor_Vertebrate_AnimationState xState;
    xState.m_pxTree = new Talmor_AnimationSnapshot_Group;
    xState.m_pxTree->AppendChild(SnapshotAnimNode(0, 200), nullptr);
    u32 uOneChild = 0;
    // The state can be written again later: the same tree is extended below and packed a second
    // time, and the difference of the two sizes is the cost of the second child.
    SnapshotWrite(xState, uOneChild);
    // Locomotion 34, root group base 12 and count 4, the child's is-group bit and its 51 bits.
    EXPECT_EQ(uOneChild, 34u + 16u + 1u + 51u);

    auto* pxBlend = new Talmor_AnimationSnapshot_Blend;
    pxBlend->m_fWeight = 0.25f;
    pxBlend->m_abFlags[1] = true;
    // The priority lies above the highest table entry and the hash is not 0, so this child takes
    // the two paths the first one leaves out. The total becomes 102 + 95 = 197 bits.
    xState.m_pxTree->AppendChild(SnapshotAnimNode(AnimHash(), 250000), pxBlend);
    u32 uTwoChildren = 0;
    const std::vector<u8> auBytes = SnapshotWrite(xState, uTwoChildren);
    // The second child brings its blend record (8 + 3) and 32 bits of hash.
    EXPECT_EQ(uTwoChildren, uOneChild + 11u + 1u + 51u + 32u);

    Talmor_Vertebrate_AnimationState xBack;
    Kelto_BitUnpacker xReader(auBytes.data(), static_cast<u32>(auBytes.size()));
    xBack.Read(xReader);
    ASSERT_NE(xBack.m_pxTree, nullptr);
    ASSERT_EQ(SnapshotCountChildren(*xBack.m_pxTree), 2u);
    const Talmor_AnimationSnapshot_Node* pxFirst = xBack.m_pxTree->m_pxFirstChild;
    // 200 lies between 128 and 256 and is written as the higher; above the table, its last entry.
    EXPECT_EQ(pxFirst->m_uPriority, 256u);
    EXPECT_EQ(pxFirst->m_pxBlendBefore, nullptr);
    // The way to the second child leads over the blend between the two, and that same blend is
    // expected as its m_pxBlendBefore.
    const Talmor_AnimationSnapshot_Node* pxSecond = pxFirst->m_pxBlendAfter->m_pxNext;
    EXPECT_EQ(pxSecond->m_uPriority, 196609u);
    ASSERT_NE(pxSecond->m_pxBlendBefore, nullptr);
    EXPECT_FLOAT_EQ(pxSecond->m_pxBlendBefore->m_fWeight, 0.25f);
    EXPECT_FALSE(pxSecond->m_pxBlendBefore->m_abFlags[0]);
    EXPECT_TRUE(pxSecond->m_pxBlendBefore->m_abFlags[1]);
    EXPECT_EQ(static_cast<const Talmor_AnimationSnapshot_Animation*>(pxSecond)->m_uAnimationHash, AnimHash());
    // A duration of 0 is sent as its absent bit only and reads back as 0, which keeps the animation's own.
    EXPECT_EQ(static_cast<const Talmor_AnimationSnapshot_Animation*>(pxFirst)->m_fDuration, 0.0f);
}

// Takes a live controller tree from one handler to another through the packed bytes. Source and
// target share nothing but the skin and the animation, so what the target shows must have come out
// of the record or been looked up by hash.
TEST_F(AnimationSnapshotTest, ARealTreeRoundTripsAndApplyingFreezesTheHandler)
{
    std::unique_ptr<Talmor_Vertebrate_AnimationHandler> pxSource = MakeHandler();
    Kelto_Animation& rxAnimation = *pxSource->GetAnimation();
    Kelto_AnimationController_Group* pxGroup = rxAnimation.CreateControllerGroup(
        Kelto_GetHashID("snapshot_group"), 0x30007, 0x6000, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_NE(pxGroup, nullptr);
    auto* pxFirst = dynamic_cast<Kelto_AnimationController_Animation*>(
        rxAnimation.CreateControllerAnimation(AnimHash(), 0x1000D, 0x3000, AnimHash(), new Kelto_AnimationBlend(1.0f), pxGroup));
    auto* pxSecond = dynamic_cast<Kelto_AnimationController_Animation*>(rxAnimation.CreateControllerAnimation(
        AnimHash(), 0x5, 0x2000, AnimHash(), new Kelto_AnimationBlend(0.5f), pxGroup));
    ASSERT_TRUE(pxFirst && pxSecond);
    pxFirst->SetDuration(1.5f);
    pxFirst->SetParametricTime(0.25f, false);
    pxFirst->Play();
    pxSecond->SetEndTime(0.75f);
    pxSecond->SetParametricTime(0.5f, false);
    pxSecond->Play();
    pxSecond->Pause();
    // A step of zero time updates the tree before the capture without moving the times 0.25 and
    // 0.5 that are compared at the end.
    rxAnimation.Update(0.0f, true);

    const s32 aiRegion[2] = {2, -1};
    const s32 aiInterval[2] = {3, -1};
    Talmor_Vertebrate_AnimationHandler::SpeedBlend xSpeed;
    xSpeed.m_iLower = 2;
    xSpeed.m_iUpper = 3;
    xSpeed.m_fWeight = 0.75f;
    pxSource->SetLocomotionSnapshot(xSpeed, 7, 3, aiRegion, aiInterval);
    Talmor_Vertebrate_AnimationState xState;
    pxSource->CaptureState(xState);
    u32 uBits = 0;
    const std::vector<u8> auBytes = SnapshotWrite(xState, uBits);

    Talmor_Vertebrate_AnimationState xRead;
    Kelto_BitUnpacker xReader(auBytes.data(), static_cast<u32>(auBytes.size()));
    xRead.Read(xReader);
    std::unique_ptr<Talmor_Vertebrate_AnimationHandler> pxTarget = MakeHandler();
    // The capture starts before ApplyState so that a report made while the tree is rebuilt is
    // counted at the end of the test.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(pxTarget->IsAnimationFrozen());
    pxTarget->ApplyState(xRead);
    EXPECT_TRUE(pxTarget->IsAnimationFrozen());
    EXPECT_EQ(pxTarget->GetMoveStateValue(), 7);
    EXPECT_EQ(pxTarget->GetAimingStateValue(), 3);
    EXPECT_EQ(pxTarget->GetSpeedBlend().m_iLower, 2);
    EXPECT_FLOAT_EQ(pxTarget->GetSpeedBlend().m_fWeight, 0.75f);
    EXPECT_EQ(pxTarget->GetCurrentRegion(0), 2);
    EXPECT_EQ(pxTarget->GetCurrentInterval(1), -1);

    // The rebuilt tree: one group holding the two animations in order, with their states and times.
    Kelto_AnimationController_Group* pxRoot = pxTarget->GetAnimation()->GetRootControllerGroup();
    ASSERT_NE(pxRoot, nullptr);
    ASSERT_EQ(pxRoot->GetChildCount(), 1u);
    auto* pxRebuilt = dynamic_cast<Kelto_AnimationController_Group*>(pxRoot->GetFirstChild());
    ASSERT_NE(pxRebuilt, nullptr);
    EXPECT_EQ(pxRebuilt->GetPriority(), 0x6000u);
    // The bit 0x4 set on the source does not come back: 0x30007 becomes 0x30003, and below 0x1000D
    // becomes 0x10009 and 0x5 becomes 0x1. The unique hash flag is masked out, so these checks say
    // nothing about it.
    EXPECT_EQ(pxRebuilt->GetFlags() & ~KAC_FLAG_MAKE_UNIQUE_HASH_ID, 0x30003u);
    ASSERT_EQ(pxRebuilt->GetChildCount(), 2u);
    auto* pxA = dynamic_cast<Kelto_AnimationController_Animation*>(pxRebuilt->GetFirstChild());
    ASSERT_NE(pxA, nullptr);
    ASSERT_NE(pxA->GetBlend(), nullptr);
    // As in the snapshot, the next sibling is reached through the blend, which is why the blend is
    // checked for null first.
    auto* pxB = dynamic_cast<Kelto_AnimationController_Animation*>(pxA->GetBlend()->GetNextController());
    ASSERT_NE(pxB, nullptr);
    EXPECT_EQ(pxA->GetAnimHashID(), AnimHash());
    EXPECT_EQ(pxA->GetPriority(), 0x3000u);
    EXPECT_EQ(pxB->GetPriority(), 0x2000u);
    EXPECT_EQ(pxA->GetFlags() & ~KAC_FLAG_MAKE_UNIQUE_HASH_ID, 0x10009u);
    EXPECT_EQ(pxB->GetFlags() & ~KAC_FLAG_MAKE_UNIQUE_HASH_ID, 0x1u);
    EXPECT_NEAR(pxA->GetDuration(), 1.5f, 1e-3f);
    // Parametric times and weights are sent in few bits, so they are compared within 1/64, while
    // the duration above is held to a thousandth.
    EXPECT_NEAR(pxA->GetParametricTimer(), 0.25f, 1.0f / 64.0f);
    EXPECT_EQ(pxA->GetRequestedState(), static_cast<u32>(Kelto_AnimationController_Animation::PLAYING));
    EXPECT_NEAR(pxB->GetEndTime(), 0.75f, 1.0f / 64.0f);
    EXPECT_NEAR(pxB->GetParametricTimer(), 0.5f, 1.0f / 64.0f);
    EXPECT_EQ(pxB->GetRequestedState(), static_cast<u32>(Kelto_AnimationController_Animation::PAUSED));
    // The tree applies without a report (a new controller is paused by way of playing).
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_NEAR(pxB->GetTween()->GetWeight(), 0.5f, 1.0f / 64.0f);
}

// A group's child count has 4 bits and so ends at 15. The writer must cut the children to the same
// 15 as the count; if it packed all 17, the reader would take the sixteenth as the sibling of the
// group.
TEST_F(AnimationSnapshotTest, AGroupOfMoreThanFifteenChildrenWritesFifteenAndTheReaderKeepsStep)
{
    Talmor_Vertebrate_AnimationState xState;
    xState.m_pxTree = new Talmor_AnimationSnapshot_Group;
    auto* pxWide = new Talmor_AnimationSnapshot_Group;
    // The first child goes in without a blend and the other sixteen with one, which is the form
    // the record expects. The hashes run from 0x1000 to 0x1010, clear of the sibling's 0xBEEF.
    for (u32 u = 0; u < 17; ++u)
        pxWide->AppendChild(SnapshotAnimNode(0x1000 + u, 128), u ? new Talmor_AnimationSnapshot_Blend : nullptr);
    xState.m_pxTree->AppendChild(pxWide, nullptr);
    // A sibling after the wide group shows whether the reader is still in step.
    xState.m_pxTree->AppendChild(SnapshotAnimNode(0xBEEF, 384), new Talmor_AnimationSnapshot_Blend);
    u32 uBits = 0;
    const std::vector<u8> auBytes = SnapshotWrite(xState, uBits);

    Talmor_Vertebrate_AnimationState xBack;
    Kelto_BitUnpacker xReader(auBytes.data(), static_cast<u32>(auBytes.size()));
    Kelto_TestAssertCapture xAsserts;
    xBack.Read(xReader);
    EXPECT_EQ(xAsserts.Count(), 0u);
    ASSERT_NE(xBack.m_pxTree, nullptr);
    ASSERT_EQ(SnapshotCountChildren(*xBack.m_pxTree), 2u);
    const auto* pxWideBack = dynamic_cast<const Talmor_AnimationSnapshot_Group*>(xBack.m_pxTree->m_pxFirstChild);
    ASSERT_NE(pxWideBack, nullptr);
    EXPECT_EQ(SnapshotCountChildren(*pxWideBack), 15u);
    EXPECT_EQ(pxWideBack->m_uChildCount, 15u);
    // Hash and priority together show that the reader began this record at the right bit, since a
    // shift would garble both.
    const auto* pxAfter = dynamic_cast<const Talmor_AnimationSnapshot_Animation*>(pxWideBack->m_pxBlendAfter->m_pxNext);
    ASSERT_NE(pxAfter, nullptr);
    EXPECT_EQ(pxAfter->m_uAnimationHash, 0xBEEFu);
    EXPECT_EQ(pxAfter->m_uPriority, 384u);
}

// The reader has to stay within bounds on records that nest too deeply or end too soon. One deep
// tree serves both parts, because its record can also be cut at many places.
TEST_F(AnimationSnapshotTest, NestingBeyondSixteenLevelsAndShortRecordsStopTheReader)
{
    // Twenty groups, each inside the last.
    Talmor_Vertebrate_AnimationState xState;
    xState.m_pxTree = new Talmor_AnimationSnapshot_Group;
    Talmor_AnimationSnapshot_Group* pxInner = xState.m_pxTree;
    // With the root this makes 21 levels, five more than the reader accepts.
    for (u32 u = 0; u < 20; ++u)
    {
        auto* pxChild = new Talmor_AnimationSnapshot_Group;
        pxInner->AppendChild(pxChild, nullptr);
        pxInner = pxChild;
    }
    u32 uBits = 0;
    const std::vector<u8> auBytes = SnapshotWrite(xState, uBits);
    {
        Talmor_Vertebrate_AnimationState xBack;
        Kelto_BitUnpacker xReader(auBytes.data(), static_cast<u32>(auBytes.size()));
        Kelto_TestAssertCapture xAsserts;
        xBack.Read(xReader);
        EXPECT_TRUE(xAsserts.Has("nests groups deeper than 16 levels"));
        // What was read stays: the root and fifteen levels below it.
        u32 uDepth = 0;
        // The cast needs no check because this tree holds nothing but groups. The root counts as
        // level 1, so a depth of 16 is the root and the fifteen below it.
        for (const Talmor_AnimationSnapshot_Node* px = xBack.m_pxTree; px;
             px = static_cast<const Talmor_AnimationSnapshot_Group*>(px)->m_pxFirstChild)
            ++uDepth;
        EXPECT_EQ(uDepth, 16u);
    }
    // Every cut of a record stops the reader without reading past its end.
    for (u32 uLength = 0; uLength < auBytes.size(); ++uLength)
    {
        Talmor_Vertebrate_AnimationState xBack;
        Kelto_BitUnpacker xReader(auBytes.data(), uLength);
        Kelto_TestAssertCapture xAsserts;
        xBack.Read(xReader);
        EXPECT_FALSE(xAsserts.Has("invalid unpack amount requested")) << uLength;
    }
}
