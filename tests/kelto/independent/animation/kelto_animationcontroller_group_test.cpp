#include "kelto/independent/animation/kelto_animationcontroller_group.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// A plain blend that counts its deletions.
class GroupTestCountingBlend : public Kelto_AnimationBlend
{
public:
    explicit GroupTestCountingBlend(f32 fWeight) : Kelto_AnimationBlend(fWeight) {}
    // Runs for deletions through a base pointer too, which is how the group gets rid of a blend.
    ~GroupTestCountingBlend() override { ++Deleted(); }
    // One count for the whole program, not reset between tests.
    static int& Deleted()
    {
        static int s_iDeleted = 0;
        return s_iDeleted;
    }
};

const char* const GROUP_TEST_SKIN = "group_test_skin";

// Each test starts with an empty root group on a four-bone skin.
class AnimationGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin(GROUP_TEST_SKIN, 4);
        m_pxAnimation.reset(new Kelto_Animation(Kelto_GetHashID(GROUP_TEST_SKIN)));
        m_xClock.StepFrames(1);
    }
    void TearDown() override { m_pxAnimation.reset(); }

    Kelto_AnimationController_Group& Root() { return *m_pxAnimation->GetRootControllerGroup(); }
    // Controller and blend pass to the tree, and the blend may be deleted during this very call,
    // so a test keeps a pointer to it only where it knows that the blend is used. Without a parent
    // the child goes under the root.
    Kelto_TestAnimController* Add(u32 uHash, u32 uPriority, Kelto_AnimationBlend* pxBlend,
                                  Kelto_AnimationController_Group* pxParent = nullptr, u32 uFlags = KAC_FLAG_ENABLED)
    {
        return Kelto_TestAnimController::Add(*m_pxAnimation, uHash, uPriority, pxBlend, pxParent, uFlags);
    }
    // Follows the chain to the right. The last child has no blend, which gives null here.
    static Kelto_AnimationController* Next(const Kelto_AnimationController* px)
    {
        return px->GetBlend() ? px->GetBlend()->GetNextController() : nullptr;
    }
    // The pose of bone 1 after a new change of the tree.
    Kelto_Vector_3 ComposedBone1()
    {
        // The order matters: the new frame lets the update through, the update takes in the
        // changed tree at zero time, and the refresh composes bone 1, which is then read from the
        // pose.
        m_xClock.StepFrames(1);
        m_pxAnimation->Update(0.0f, false);
        m_pxAnimation->GetControllerData().RefreshBoneData(*m_pxAnimation, 1);
        return m_pxAnimation->GetPose()->GetBone(1).m_xPosition;
    }

    Kelto_TestClock m_xClock;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
};

std::string GroupTestReadLog(const char* szName)
{
    // Binary mode keeps the carriage returns that the expected text contains. A file that can't be
    // opened gives an empty string.
    std::ifstream xFile(std::string(Kelto_LogFile_GetDirectory()) + "/" + szName, std::ios::binary);
    std::stringstream xText;
    xText << xFile.rdbuf();
    return xText.str();
}
} // namespace

TEST_F(AnimationGroupTest, ChildrenTakeTheirPlaceByPriority)
{
    const int iDeleted = GroupTestCountingBlend::Deleted();
    Kelto_TestAnimController* pxTen = Add(1, 10, new GroupTestCountingBlend(0.5f));
    Kelto_TestAnimController* pxThirty = Add(2, 30, new GroupTestCountingBlend(0.5f));
    GroupTestCountingBlend* pxTweenC = new GroupTestCountingBlend(0.5f);
    // Goes between the other two, so its blend has a neighbour on the left and is kept.
    Kelto_TestAnimController* pxTwenty = Add(3, 20, pxTweenC);
    ASSERT_TRUE(pxTen && pxThirty && pxTwenty);

    // tA went because the group was empty, tB because 30 came first.
    EXPECT_EQ(GroupTestCountingBlend::Deleted(), iDeleted + 2);
    EXPECT_EQ(Root().GetChildCount(), 3u);
    EXPECT_EQ(Root().GetFirstChild(), pxThirty);
    EXPECT_EQ(Next(pxThirty), pxTwenty);
    EXPECT_EQ(Next(pxTwenty), pxTen);
    EXPECT_EQ(Root().GetLastChild(), pxTen);
    EXPECT_EQ(pxTwenty->GetTween(), pxTweenC);
    // Child 10 lost its own blend on joining the empty group. When 30 was put before it a link
    // became necessary, and the group made a plain one at weight 1, not at the 0.5 given to Add.
    ASSERT_TRUE(pxTen->GetTween());
    EXPECT_FALSE(pxTen->GetTween()->IsTween());
    EXPECT_EQ(pxTen->GetTween()->GetWeight(), 1.0f);
    EXPECT_EQ(pxTen->GetParentHashID(), KELTO_ANIMATION_ROOT_GROUP_HASH);

    // Composed, the last child covers the other two at full weight.
    pxThirty->m_xBone.m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
    pxTwenty->m_xBone.m_xPosition = Kelto_Vector_3(2.0f, 0.0f, 0.0f);
    pxTen->m_xBone.m_xPosition = Kelto_Vector_3(7.0f, 0.0f, 0.0f);
    // From first to last: 3, then half way to 2 gives 2.5, then full weight takes it to 7.
    EXPECT_FLOAT_EQ(ComposedBone1().x, 7.0f);

    // A child added without a blend replaces them all.
    const int iDestroyed = Kelto_TestAnimController::Destroyed();
    Kelto_TestAnimController* pxAlone = Add(4, 5, nullptr);
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + 3);
    EXPECT_EQ(Root().GetChildCount(), 1u);
    EXPECT_EQ(Root().GetFirstChild(), pxAlone);
    EXPECT_EQ(m_pxAnimation->GetControllerData().GetNumControllerAnimations(), 1u);
}

TEST_F(AnimationGroupTest, RemovingAndDestroyingTakeOnlyWhatTheyName)
{
    Kelto_TestAnimController* pxA = Add(1, 30, nullptr);
    GroupTestCountingBlend* pxTweenB = new GroupTestCountingBlend(0.5f);
    Kelto_TestAnimController* pxB = Add(2, 20, pxTweenB);
    Kelto_TestAnimController* pxC = Add(3, 10, new GroupTestCountingBlend(0.5f));
    ASSERT_TRUE(pxA && pxB && pxC);

    // Removing the first of three makes the second first; the second's tween goes with it.
    int iDestroyed = Kelto_TestAnimController::Destroyed();
    int iDeleted = GroupTestCountingBlend::Deleted();
    // The new first child has nothing before it to blend from, so its tween can't stay.
    EXPECT_TRUE(m_pxAnimation->DestroyController(1));
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + 1);
    EXPECT_EQ(GroupTestCountingBlend::Deleted(), iDeleted + 1);
    EXPECT_EQ(Root().GetFirstChild(), pxB);
    EXPECT_EQ(pxB->GetTween(), nullptr);
    EXPECT_EQ(Next(pxB), pxC);
    EXPECT_EQ(Root().GetChildCount(), 2u);

    // Destroying a middle child by hash leaves its neighbours linked.
    Kelto_TestAnimController* pxD = Add(4, 5, new GroupTestCountingBlend(0.5f));
    ASSERT_TRUE(pxD);
    iDestroyed = Kelto_TestAnimController::Destroyed();
    EXPECT_TRUE(m_pxAnimation->DestroyController(3));
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + 1);
    // Both directions are checked, since the link holds a pointer to either side and each must
    // skip the destroyed child.
    EXPECT_EQ(Next(pxB), pxD);
    EXPECT_EQ(pxD->GetTween()->GetPreviousController(), pxB);
    EXPECT_EQ(Root().GetLastChild(), pxD);
    EXPECT_EQ(Root().GetChildCount(), 2u);

    Kelto_TestAssertCapture xAsserts;
    // 99 is 0x63, as the report shows it. Nothing is destroyed.
    EXPECT_FALSE(m_pxAnimation->DestroyController(99));
    EXPECT_TRUE(xAsserts.Has("Cannot find specified controller (0x00000063) to be destroyed."));

    // A replacement tween for the first child has nowhere to go: it is deleted.
    iDeleted = GroupTestCountingBlend::Deleted();
    pxB->ReplaceTween(new GroupTestCountingBlend(0.2f));
    EXPECT_EQ(GroupTestCountingBlend::Deleted(), iDeleted + 1);
    EXPECT_EQ(pxB->GetTween(), nullptr);
    EXPECT_EQ(Next(pxB), pxD);

    // Deleting the chain's first controller takes every later sibling.
    Add(5, 4, new GroupTestCountingBlend(0.5f));
    iDestroyed = Kelto_TestAnimController::Destroyed();
    Root().DestroyAllChildren();
    // The three are B, D and the child just added.
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + 3);
    EXPECT_EQ(m_pxAnimation->GetControllerData().GetNumControllerAnimations(), 0u);
}

TEST(AnimationControllerChain, ALongChainIsDeletedWithoutRecursion)
{
    const int iDestroyed = Kelto_TestAnimController::Destroyed();
    // Long enough that a destructor calling the next one for each sibling would run out of stack;
    // the chain has to be taken apart in a loop.
    const u32 uCount = 100000;
    Kelto_TestAnimController* pxFirst = new Kelto_TestAnimController(1, KAC_FLAG_ENABLED, 0);
    Kelto_AnimationController* pxLast = pxFirst;
    for (u32 u = 1; u < uCount; ++u)
    {
        Kelto_TestAnimController* pxNext = new Kelto_TestAnimController(u + 1, KAC_FLAG_ENABLED, 0);
        // What a group does when it adds a child is done by hand here: the blend points to both
        // neighbours, and they point back to it, the left one as its blend and the right one as
        // its tween.
        Kelto_AnimationBlend* pxBlend = new Kelto_AnimationBlend(1.0f);
        pxBlend->SetPreviousController(pxLast);
        pxBlend->SetNextController(pxNext);
        pxLast->SetBlend(pxBlend);
        pxNext->SetTween(pxBlend);
        pxLast = pxNext;
    }
    // The first controller owns the rest of the chain, so this one delete accounts for all 100000.
    delete pxFirst;
    EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + static_cast<int>(uCount));
}

TEST(AnimationControllerChain, OverrideMessagesFollowTheFinishingFlags)
{
    Kelto_TestAnimController xPlain(1, KAC_FLAG_ENABLED, 0);
    // The answer tells whether the controller will finish. Without the flag it is refused, while
    // being overridden is accepted and changes nothing.
    EXPECT_FALSE(xPlain.HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr));
    EXPECT_TRUE(xPlain.HandleMessage(KAC_MESSAGE_OVERRIDDEN, nullptr));
    EXPECT_EQ(xPlain.GetFlags(), KAC_FLAG_ENABLED);
    EXPECT_FALSE(xPlain.m_bFinished);

    Kelto_TestAnimController xFlagged(2, KAC_FLAG_ENABLED | KAC_FLAG_FINISH_WHEN_OVERRIDDEN, 0);
    EXPECT_TRUE(xFlagged.HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr));
    // The message both adds the destroy flag and finishes the controller, so an overridden
    // controller also leaves the tree and doesn't just stop.
    EXPECT_TRUE(xFlagged.GetFlags() & KAC_FLAG_DESTROY_WHEN_FINISHED);
    EXPECT_TRUE(xFlagged.m_bFinished);

    Kelto_TestAssertCapture xAsserts;
    xPlain.ReplaceBlend(nullptr);
    EXPECT_TRUE(xAsserts.Has("No replacement blend"));
}

TEST_F(AnimationGroupTest, ChildWeightsAndComposition)
{
    Kelto_TestAnimController* pxA = Add(1, 30, nullptr);
    Kelto_TestAnimController* pxB = Add(2, 20, new Kelto_AnimationBlend(1.0f));
    Kelto_TestAnimController* pxC = Add(3, 10, new Kelto_AnimationBlend(1.0f));
    const f32 afShares[] = {0.5f, 0.25f, 0.25f};
    // Shares of the result are turned into blend weights from the last child back. The last covers
    // what lies before it, so its weight is its share, 0.25. B must be 0.25 of the whole but is
    // scaled by the remaining 0.75, hence 1/3. A is left with 0.75 * 2/3 = 0.5.
    EXPECT_TRUE(Root().SetChildWeights(afShares, 3));
    EXPECT_FLOAT_EQ(pxC->GetTween()->GetWeight(), 0.25f);
    EXPECT_FLOAT_EQ(pxB->GetTween()->GetWeight(), 1.0f / 3.0f);
    {
        Kelto_TestAssertCapture xAsserts;
        // The two calls count differently: SetChildWeights wants one share per child, three here,
        // and SetBlendWeights one weight per link between children, two here. Both refuse other
        // counts.
        EXPECT_FALSE(Root().SetChildWeights(afShares, 2));
        EXPECT_FALSE(Root().SetBlendWeights(afShares, 3));
        EXPECT_EQ(xAsserts.Count("Mismatch between blend-weight counts for this group."), 2u);
    }

    // Two children at weights 1 and 0.5 land half way.
    m_pxAnimation->DestroyController(3);
    pxA->m_xBone.m_xPosition = Kelto_Vector_3(2.0f, 0.0f, 0.0f);
    pxB->m_xBone.m_xPosition = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
    const f32 afHalf[] = {0.5f};
    // Two children have one link. 2 + (4 - 2) * 0.5 = 3.
    EXPECT_TRUE(Root().SetBlendWeights(afHalf, 1));
    EXPECT_FLOAT_EQ(ComposedBone1().x, 3.0f);
    EXPECT_TRUE(m_pxAnimation->GetPose()->IsValid());
    EXPECT_FALSE(m_pxAnimation->GetPose()->IsBlendError());
}

TEST_F(AnimationGroupTest, UpdatesRunOncePerFrameAndEmptyGroupsGo)
{
    Kelto_TestAnimController* pxA = Add(1, 30, nullptr);
    m_xClock.StepFrames(1);
    Root().Update(0.1f, false);
    // Same frame number, so this call does nothing; the forced one below gets through.
    Root().Update(0.1f, false);
    EXPECT_EQ(pxA->m_iUpdates, 1);
    Root().Update(0.1f, true);
    EXPECT_EQ(pxA->m_iUpdates, 2);

    // Its flag lets the parent remove the group when it has no children left.
    Kelto_AnimationController_Group* pxGroup = m_pxAnimation->CreateControllerGroup(
        50, KAC_FLAG_ENABLED | KAC_FLAG_DESTROY_WHEN_FINISHED, 40, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(pxGroup);
    Kelto_TestAnimController* pxInner = Add(2, 1, nullptr, pxGroup);
    ASSERT_TRUE(pxInner);
    EXPECT_EQ(pxInner->GetParentHashID(), 50u);
    m_xClock.StepFrames(1);
    Root().Update(0.1f, false);
    EXPECT_TRUE(m_pxAnimation->GetControllerGroup(50));
    // Taking the last child out doesn't remove the group at once. That happens in the next update
    // of its parent, which needs a new frame.
    EXPECT_TRUE(m_pxAnimation->DestroyController(2));
    m_xClock.StepFrames(1);
    Root().Update(0.1f, false);
    EXPECT_EQ(m_pxAnimation->GetControllerGroup(50), nullptr);
    EXPECT_EQ(Root().GetChildCount(), 1u);
}

TEST_F(AnimationGroupTest, OverriddenStopsBeforeTheNamedChild)
{
    Kelto_TestAnimController* pxA = Add(1, 30, nullptr);
    Kelto_TestAnimController* pxB = Add(2, 20, new Kelto_AnimationBlend(1.0f));
    Kelto_TestAnimController* pxC = Add(3, 10, new Kelto_AnimationBlend(1.0f));
    // The parameter names the child that does the overriding. Children before it in the chain are
    // told, with a null parameter; the named child and those after it are not.
    EXPECT_TRUE(Root().HandleMessage(KAC_MESSAGE_OVERRIDDEN, pxB));
    ASSERT_EQ(pxA->m_auMessages.size(), 1u);
    EXPECT_EQ(pxA->m_apParameters[0], nullptr);
    EXPECT_TRUE(pxB->m_auMessages.empty());
    EXPECT_TRUE(pxC->m_auMessages.empty());

    // A group that stops override messages refuses them without a parameter.
    Kelto_AnimationController_Group* pxStop = m_pxAnimation->CreateControllerGroup(
        60, KAC_FLAG_ENABLED | KACG_FLAG_STOP_OVERRIDE_MESSAGES, 5, new Kelto_AnimationBlend(1.0f), nullptr);
    Kelto_TestAnimController* pxD = Add(4, 1, nullptr, pxStop);
    // The refusal isn't passed on either: the child inside hears nothing. Other messages, such as
    // play, still go through.
    EXPECT_FALSE(pxStop->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr));
    EXPECT_TRUE(pxD->m_auMessages.empty());
    EXPECT_TRUE(pxStop->HandleMessage(KAC_MESSAGE_PLAY, nullptr));
    EXPECT_EQ(pxD->m_auMessages.size(), 1u);
}

TEST_F(AnimationGroupTest, AnInheritingGroupWithoutParentComposesNothing)
{
    Kelto_TestAssertCapture xAsserts;
    // Here the null parent really means none, and the report comes from the constructor, so the
    // capture has to exist already.
    Kelto_AnimationController_Group xOrphan(70, KAC_FLAG_ENABLED | KACG_FLAG_INHERIT_PARENT_TWEEN_STORE, 1, nullptr);
    EXPECT_TRUE(xAsserts.Has("No parent group specified for group with KACG_FLAG_INHERIT_PARENT_TWEEN_STORE set"));
    EXPECT_EQ(xOrphan.GetPose(), nullptr);
    const Kelto_Hierarchy& xSkin = *m_pxAnimation->GetSkin(0);
    // Without a pose to write to, composing returns 0 even though a group with a pose is handed
    // in.
    EXPECT_EQ(xOrphan.ApplyBones(xSkin, 0, 3, 3, 1.0f, false, &Root()), 0u);
    EXPECT_EQ(xOrphan.ApplyDeltas(xSkin, 1.0f, false, false, &Root()), 0u);
    EXPECT_FALSE(xOrphan.IsDelta());

    // With a parent the group writes into the parent's pose.
    Kelto_AnimationController_Group* pxInherit = m_pxAnimation->CreateControllerGroup(
        71, KAC_FLAG_ENABLED | KACG_FLAG_INHERIT_PARENT_TWEEN_STORE, 1, nullptr, nullptr);
    ASSERT_TRUE(pxInherit);
    EXPECT_EQ(pxInherit->GetPose(), Root().GetPose());
}

TEST_F(AnimationGroupTest, AGroupsOwnPoseLivesAndIsCopiedWithIt)
{
    // Group 80 holds its own pose; group 81 inside it writes into 80's.
    Kelto_AnimationController_Group* pxOwn =
        m_pxAnimation->CreateControllerGroup(80, KAC_FLAG_ENABLED, 40, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_TRUE(pxOwn);
    Kelto_AnimationController_Group* pxShare = m_pxAnimation->CreateControllerGroup(
        81, KAC_FLAG_ENABLED | KACG_FLAG_INHERIT_PARENT_TWEEN_STORE, 1, nullptr, pxOwn);
    ASSERT_TRUE(pxShare);
    Kelto_TestAnimController* pxA = Add(1, 1, nullptr, pxShare);
    ASSERT_TRUE(pxA);
    pxA->m_xBone.m_xPosition = Kelto_Vector_3(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxOwn->GetPose());
    EXPECT_NE(pxOwn->GetPose(), Root().GetPose());
    EXPECT_EQ(pxShare->GetPose(), pxOwn->GetPose());
    // The value passes through two poses: child 1 writes through group 81 into the pose of 80, and
    // that one is laid into the root's.
    EXPECT_FLOAT_EQ(ComposedBone1().x, 5.0f);
    EXPECT_EQ(pxOwn->GetPose()->GetNumberOfBones(), 4u);
    EXPECT_FLOAT_EQ(pxOwn->GetPose()->GetBone(1).m_xPosition.x, 5.0f);

    {
        // A copy's groups hold poses of their own, equal to the source's, shared the same way.
        Kelto_Animation xCopy(Kelto_GetHashID(GROUP_TEST_SKIN));
        // The copied groups are found under the same hashes. Group 81 in the copy must point to
        // the copy's pose of 80; pointing to the source's would leave it dangling when the source
        // goes.
        xCopy.CopyFrom(*m_pxAnimation, false, false, false);
        Kelto_AnimationController_Group* pxCopyOwn = xCopy.GetControllerGroup(80);
        Kelto_AnimationController_Group* pxCopyShare = xCopy.GetControllerGroup(81);
        ASSERT_TRUE(pxCopyOwn && pxCopyShare && pxCopyOwn->GetPose());
        EXPECT_NE(pxCopyOwn->GetPose(), pxOwn->GetPose());
        EXPECT_EQ(pxCopyShare->GetPose(), pxCopyOwn->GetPose());
        EXPECT_EQ(pxCopyOwn->GetPose()->GetNumberOfBones(), 4u);
        EXPECT_FLOAT_EQ(pxCopyOwn->GetPose()->GetBone(1).m_xPosition.x, 5.0f);
        EXPECT_EQ(pxCopyOwn->GetPose()->GetHeader(), pxOwn->GetPose()->GetHeader());
    }

    // Disabled, the group forgets its pose but keeps a place for the next one.
    pxOwn->Disable();
    // The pose object stays, emptied to 0 bones, so the pointer held by group 81 remains good.
    ASSERT_TRUE(pxOwn->GetPose());
    EXPECT_EQ(pxOwn->GetPose()->GetNumberOfBones(), 0u);
    EXPECT_EQ(pxShare->GetPose(), pxOwn->GetPose());

    // Destroyed, it takes the group that shares its pose along.
    EXPECT_TRUE(m_pxAnimation->DestroyController(80));
    EXPECT_EQ(m_pxAnimation->GetControllerGroup(80), nullptr);
    EXPECT_EQ(m_pxAnimation->GetControllerGroup(81), nullptr);
    // Back to the skin's rest pose.
    EXPECT_FLOAT_EQ(ComposedBone1().x, 0.5f);
}

TEST_F(AnimationGroupTest, DebugPrintsNameControllersByHashAndIndentBySpaces)
{
    Kelto_AnimationController_Group* pxGroup =
        m_pxAnimation->CreateControllerGroup(0x50, KAC_FLAG_ENABLED, 40, nullptr, nullptr);
    Kelto_TestAnimController* pxLeaf = Add(0xB, 7, nullptr, pxGroup);
    ASSERT_TRUE(pxGroup && pxLeaf);
    const char* const szLog = "logfiles\\animation_debug_print_test.txt";
    u32 uLine = 0;
    u32 uIndent = 0;
    f32 fWeight = 1.0f;
    Root().DebugPrint(uLine, uIndent, fWeight, nullptr, szLog);
    // The file has to be closed before it is read back, or text still buffered would be missing.
    Kelto_LogFile_CloseAll();
    // Each level is indented by two spaces. Priorities are decimal, flags and hashes eight hex
    // digits.
    EXPECT_EQ(GroupTestReadLog("animation_debug_print_test.txt"), "Group: Pri = 16384, Flags = 00020001, Delta = false, Group = 0x003580e2\r\n"
                                       "  Group: Pri = 40, Flags = 00000001, Delta = true, Group = 0x00000050\r\n"
                                       "    Controller: Pri 7, Controller 0x0000000b\r\n");
    // The indent is passed by reference and raised for the children, so it must be back at its
    // start.
    EXPECT_EQ(uIndent, 0u);

    // On screen, the short form of a nameless controller is its hash too.
    Kelto_DebugText_Reset();
    Kelto_Animation_System::SetFullDebugInfo(false);
    // With no log name the text goes to the screen blocks, whose text carries no leading spaces
    // even at indent 4.
    uIndent = 4;
    pxLeaf->DebugPrint(uLine, uIndent, fWeight, pxGroup, nullptr);
    // The setting is global and outlives the test, which leaves it on.
    Kelto_Animation_System::SetFullDebugInfo(true);
    pxLeaf->DebugPrint(uLine, uIndent, fWeight, pxGroup, nullptr);
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 2u);
    EXPECT_STREQ(Kelto_DebugText_GetBlock(0)->szText, "Controller: 0x0000000b");
    EXPECT_STREQ(Kelto_DebugText_GetBlock(1)->szText, "Controller: Pri 7, Controller 0x0000000b");
    Kelto_DebugText_Reset();
}

TEST_F(AnimationGroupTest, ChildrenChangedSinceTheLastUpdateComposeAsTheChainNowHolds)
{
    // Each row: how many children the root has at the first update, and which of them (by place,
    // first is 0) are destroyed before composing again with a new last child at position 100.
    struct Row
    {
        const char* szName;
        u32 uChildren;
        // Places in the chain, turned into hashes by adding 10.
        std::vector<u32> auDestroyed;
    };
    const Row axRows[] = {
        {"one child replaced", 1, {0}},
        {"the first of three gone", 3, {0}},
        {"the middle of three gone", 3, {1}},
        {"more children than the walk keeps", 12, {0, 5, 9, 11}},
    };
    for (const Row& xRow : axRows)
    {
        SCOPED_TRACE(xRow.szName);
        // Gives each row an empty tree of its own, in addition to the one made by the fixture
        // before the test.
        SetUp();
        std::vector<Kelto_TestAnimController*> apxChildren;
        for (u32 u = 0; u < xRow.uChildren; ++u)
        {
            // Falling priorities make the order of adding the order in the chain. Only the first
            // child goes without a blend, since a null blend for a later one would replace those
            // before it.
            Kelto_TestAnimController* px =
                Add(10 + u, 100 - u, u == 0 ? nullptr : new Kelto_AnimationBlend(1.0f));
            ASSERT_TRUE(px);
            px->m_xBone.m_xPosition = Kelto_Vector_3(static_cast<f32>(u), 0.0f, 0.0f);
            apxChildren.push_back(px);
        }
        // The last child at full weight decides bone 1.
        EXPECT_FLOAT_EQ(ComposedBone1().x, static_cast<f32>(xRow.uChildren - 1));
        for (u32 uPlace : xRow.auDestroyed)
            EXPECT_TRUE(m_pxAnimation->DestroyController(10 + uPlace));
        // Priority 1 lies below the 89 of the twelfth child, so the new child comes last. It needs
        // a blend if children remain, or they would be removed; in the row whose only child was
        // destroyed the root is empty and null is right.
        Kelto_TestAnimController* pxNew =
            Add(99, 1, Root().GetFirstChild() ? new Kelto_AnimationBlend(1.0f) : nullptr);
        ASSERT_TRUE(pxNew);
        pxNew->m_xBone.m_xPosition = Kelto_Vector_3(100.0f, 0.0f, 0.0f);
        // Destroyed children must no longer be reached, though the last composition walked over
        // them; the new last child at full weight decides the result.
        EXPECT_FLOAT_EQ(ComposedBone1().x, 100.0f);
        // In the last row 12 - 4 + 1 = 9.
        EXPECT_EQ(Root().GetChildCount(), xRow.uChildren - xRow.auDestroyed.size() + 1);
        TearDown();
    }
}
