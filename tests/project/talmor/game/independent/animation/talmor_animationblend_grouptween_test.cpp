// The group tween: a controller group fades in while it holds a live child and fades out,
// from the weight it has, once none is left.

#include <gtest/gtest.h>

#include <algorithm>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "project/talmor/game/independent/animation/talmor_animationblend_grouptween.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Runs the group tween by hand: a test puts a sibling and a controller group into a
// Kelto_Animation, gives the group a child, then calls the tween's Update with chosen time steps.
// The test controllers carry settable finished and remaining-time values and a list of the
// messages they received. From these the tween decides whether the group still has a live child,
// and the tests read back its state, weight and timer. The group must exist before a child is
// added, because the child is placed inside it.
const char* const GTW_SKIN = "grouptween_skin";
const u32 GTW_GROUP = 0x6A7E0001;
const u32 GTW_SIBLING = 0x6A7E0002;
const u32 GTW_CHILD = 0x6A7E0003;

class GroupTweenTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_TestAnimationSkin(GTW_SKIN, 2); }

    // The group follows a sibling of higher priority, so that the tween leads into it.
    Talmor_AnimationBlend_GroupTween* MakeGroup(bool bPlayOnTweenIn, bool bLiveNeedsTime, bool bKeepSiblings,
                                                u32 uGroupFlags = KAC_FLAG_ENABLED)
    {
        m_pxSibling = Kelto_TestAnimController::Add(m_xAnimation, GTW_SIBLING, 0x4000, nullptr);
        auto* pxTween =
            new Talmor_AnimationBlend_GroupTween(0.4f, 0.4f, false, bPlayOnTweenIn, bLiveNeedsTime, bKeepSiblings);
        m_pxGroup = m_xAnimation.CreateControllerGroup(GTW_GROUP, uGroupFlags, 0x1000, pxTween, nullptr);
        EXPECT_NE(m_pxGroup, nullptr);
        // EXPECT and a null guard are used because ASSERT cannot stand in a function that returns
        // a value; a group that was not created is reported here instead of being dereferenced.
        EXPECT_EQ(m_pxGroup ? m_pxGroup->GetTween() : nullptr, pxTween);
        return pxTween;
    }
    Kelto_TestAnimController* AddChild(u32 uHash = GTW_CHILD)
    {
        // Needs MakeGroup first, which sets m_pxGroup. A second child in the same test takes
        // another hash.
        return Kelto_TestAnimController::Add(m_xAnimation, uHash, 0x100, new Kelto_AnimationBlend(1.0f), m_pxGroup);
    }
    static void Step(Talmor_AnimationBlend_GroupTween* pxTween, f32 fSeconds)
    {
        // Updates the tween alone, not the whole animation, so its time moves by exactly fSeconds.
        // The previous controller is asked for again on every step instead of being kept.
        pxTween->Update(fSeconds, pxTween->GetPreviousController());
    }

    Kelto_Animation m_xAnimation{Kelto_GetHashID(GTW_SKIN)};
    Kelto_TestAnimController* m_pxSibling = nullptr;
    Kelto_AnimationController_Group* m_pxGroup = nullptr;
};

TEST_F(GroupTweenTest, TheLastLiveChildFinishingFadesOutFromTheWeightReachedAndANewOneFadesBackIn)
{
    Talmor_AnimationBlend_GroupTween* pxTween = MakeGroup(false, false, true);
    Kelto_TestAnimController* pxChild = AddChild();
    // Two steps of 0.1 out of a fade-in of 0.4 give 0.2 / 0.4 = 0.5.
    Step(pxTween, 0.1f);
    Step(pxTween, 0.1f);
    ASSERT_EQ(pxTween->GetState(), (u32)Kelto_AnimationBlend_Tween::STATE_TWEEN_IN);
    EXPECT_NEAR(pxTween->GetWeight(), 0.5f, 1e-5f);

    pxChild->m_bFinished = true;
    // A zero step lets the state change without moving time, so the weight at the moment of the
    // switch can be compared with the one before it.
    Step(pxTween, 0.0f);
    EXPECT_STREQ(Kelto_AnimationBlend_Tween::GetStateName(pxTween->GetState()), "STATE_TWEEN_OUT");
    EXPECT_NEAR(pxTween->GetTimer(), 0.4f * (1.0f - 0.5f), 1e-5f) << "tween-out x (1 - weight)";
    EXPECT_NEAR(pxTween->GetWeight(), 0.5f, 1e-5f) << "no jump";
    // The fade-out timer started at 0.4 x 0.5 = 0.2. With 0.1 more it is 0.3, and the weight is 1
    // - 0.3 / 0.4 = 0.25. A timer started from 0 would have made the weight jump to 1 first.
    Step(pxTween, 0.1f);
    EXPECT_NEAR(pxTween->GetWeight(), 0.25f, 1e-5f);

    // A new controller half-way out: the fade-in continues from 0.25.
    AddChild(GTW_CHILD + 1);
    // The first child stays finished, so it is the new one that turns the fade round. The timer
    // becomes 0.4 x 0.25 = 0.1, and the next step of 0.1 brings it to 0.2, a weight of 0.5.
    Step(pxTween, 0.0f);
    EXPECT_EQ(pxTween->GetState(), (u32)Kelto_AnimationBlend_Tween::STATE_TWEEN_IN);
    EXPECT_TRUE(pxTween->IsResumedFromTweenOut());
    EXPECT_NEAR(pxTween->GetTimer(), 0.4f * 0.25f, 1e-5f);
    EXPECT_NEAR(pxTween->GetWeight(), 0.25f, 1e-5f);
    Step(pxTween, 0.1f);
    EXPECT_NEAR(pxTween->GetWeight(), 0.5f, 1e-5f);
}

TEST_F(GroupTweenTest, AnEmptiedGroupDropsToOutAtOnceAndIsToldToFinish)
{
    Talmor_AnimationBlend_GroupTween* pxTween = MakeGroup(false, false, true);
    AddChild();
    Step(pxTween, 0.2f);
    // The weight has to be above zero here, or the zero expected at the end would prove nothing.
    ASSERT_GT(pxTween->GetWeight(), 0.0f);
    m_pxGroup->ClearTweenStore();
    // This step is too short for an ordinary fade-out: from 0.5 it would still leave 0.25. A
    // weight of exactly 0 therefore shows that the fade was skipped.
    Step(pxTween, 0.1f);
    EXPECT_EQ(pxTween->GetState(), (u32)Kelto_AnimationBlend_Tween::STATE_OUT);
    EXPECT_EQ(pxTween->GetWeight(), 0.0f);
}

TEST_F(GroupTweenTest, AChildWithLessThanTheFadeOutLeftIsNotLiveWhenAsked)
{
    for (bool bNeedsTime : {false, true})
    {
        SCOPED_TRACE(bNeedsTime);
        // Each pass builds its own animation, so both can use the same hashes and neither sees the
        // other's tween state.
        Kelto_Animation xAnimation(Kelto_GetHashID(GTW_SKIN));
        Kelto_TestAnimController::Add(xAnimation, GTW_SIBLING, 0x4000, nullptr);
        auto* pxTween = new Talmor_AnimationBlend_GroupTween(0.4f, 0.4f, false, false, bNeedsTime, true);
        Kelto_AnimationController_Group* pxGroup =
            xAnimation.CreateControllerGroup(GTW_GROUP, KAC_FLAG_ENABLED, 0x1000, pxTween, nullptr);
        ASSERT_NE(pxGroup, nullptr);
        Kelto_TestAnimController* pxChild =
            Kelto_TestAnimController::Add(xAnimation, GTW_CHILD, 0x100, new Kelto_AnimationBlend(1.0f), pxGroup);
        // 0.3 left is less than the fade-out of 0.4, yet the child is not finished. It counts as
        // live only while the tween does not ask for the fade-out time.
        pxChild->m_fRemaining = 0.3f;
        pxTween->Update(0.1f, pxTween->GetPreviousController());
        pxTween->Update(0.0f, pxTween->GetPreviousController());
        EXPECT_EQ(pxTween->GetState(), bNeedsTime ? (u32)Kelto_AnimationBlend_Tween::STATE_TWEEN_OUT
                                                  : (u32)Kelto_AnimationBlend_Tween::STATE_TWEEN_IN);
    }
}

// Entering the held state tells the group's earlier siblings they were overridden, unless the
// tween keeps them or the group's own flag does.
TEST_F(GroupTweenTest, TweenedInOverridesTheSiblingsUnlessKeptByOptionOrFlag)
{
    struct Case
    {
        bool bKeepSiblings;
        u32 uGroupFlags;
        bool bOverridden;
    };
    // The option and the flag are each set alone in one case, so either must be enough by itself
    // to spare the sibling.
    const Case axCases[] = {
        {false, KAC_FLAG_ENABLED, true},
        {true, KAC_FLAG_ENABLED, false},
        {false, KAC_FLAG_ENABLED | KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.bKeepSiblings);
        SCOPED_TRACE(c.uGroupFlags);
        Kelto_Animation xAnimation(Kelto_GetHashID(GTW_SKIN));
        Kelto_TestAnimController* pxSibling = Kelto_TestAnimController::Add(xAnimation, GTW_SIBLING, 0x4000, nullptr);
        auto* pxTween = new Talmor_AnimationBlend_GroupTween(0.1f, 0.1f, false, true, false, c.bKeepSiblings);
        Kelto_AnimationController_Group* pxGroup =
            xAnimation.CreateControllerGroup(GTW_GROUP, c.uGroupFlags, 0x1000, pxTween, nullptr);
        ASSERT_NE(pxGroup, nullptr);
        Kelto_TestAnimController* pxChild =
            Kelto_TestAnimController::Add(xAnimation, GTW_CHILD, 0x100, new Kelto_AnimationBlend(1.0f), pxGroup);
        // Half of the 0.1 fade-in: the play message must already have reached the child here,
        // before the held state.
        pxTween->Update(0.05f, pxTween->GetPreviousController());
        // Option 1: the group was told to play as its fade-in began, and passed it on.
        EXPECT_NE(std::find(pxChild->m_auMessages.begin(), pxChild->m_auMessages.end(), (u32)KAC_MESSAGE_PLAY),
                  pxChild->m_auMessages.end());
        // The total is now 0.15, past the 0.1 fade-in, so the tween is held in. This is the step
        // on which the sibling may be told.
        pxTween->Update(0.1f, pxTween->GetPreviousController());
        ASSERT_EQ(pxTween->GetState(), (u32)Kelto_AnimationBlend_Tween::STATE_IN);
        const bool bSeen = std::find(pxSibling->m_auMessages.begin(), pxSibling->m_auMessages.end(),
                                     (u32)KAC_MESSAGE_OVERRIDDEN) != pxSibling->m_auMessages.end();
        EXPECT_EQ(bSeen, c.bOverridden);
    }
}

TEST_F(GroupTweenTest, ACloneKeepsDurationsOptionsAndState)
{
    Talmor_AnimationBlend_GroupTween* pxTween = MakeGroup(true, true, false);
    AddChild();
    // A step is taken first, so that the clone is compared with a tween that has already run and
    // not with a new one.
    Step(pxTween, 0.1f);
    Kelto_AnimationBlend* pxCopy = pxTween->Clone();
    // Clone returns the base type; the cast gives null if the copy is not a group tween.
    auto* pxClone = dynamic_cast<Talmor_AnimationBlend_GroupTween*>(pxCopy);
    ASSERT_NE(pxClone, nullptr);
    EXPECT_EQ(pxClone->GetTweenInDuration(), 0.4f);
    EXPECT_EQ(pxClone->GetTweenOutDuration(), 0.4f);
    EXPECT_TRUE(pxClone->GetPlayOnTweenIn());
    EXPECT_TRUE(pxClone->GetLiveNeedsTweenOutTime());
    EXPECT_FALSE(pxClone->GetKeepSiblings());
    EXPECT_EQ(pxClone->GetState(), pxTween->GetState());
    EXPECT_EQ(pxClone->GetWeight(), pxTween->GetWeight());
    EXPECT_EQ(pxClone->GetTimer(), pxTween->GetTimer());
    // The clone was never given to a group, so the test deletes it, unlike the tweens handed to
    // CreateControllerGroup.
    delete pxCopy;
}
} // namespace
