/*
 * Drives the animation blends one update at a time and checks the weight, timer and state they
 * reach and the messages they send to controllers. The early tests work on a bare blend or on one
 * linked by BlendChain between two test controllers with no group, so the blend's own arithmetic
 * can be checked alone. The last two build a whole Kelto_Animation, where a tween that is fully in
 * can finish and destroy the layers before it. MakeTween lets the table-driven tests run the same
 * steps over three kinds of tween.
 */
#include "kelto/independent/animation/kelto_animationblend.h"

#include <gtest/gtest.h>
#include <memory>

#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// A blend linked between two test controllers outside any group; the blend is the chain's.
struct BlendChain
{
    // Links are made in both directions: each controller holds the blend, and the blend holds both
    // controllers. The blend must come from new, since the destructor deletes it.
    explicit BlendChain(Kelto_AnimationBlend* pxBlend) : m_pxBlend(pxBlend)
    {
        m_xPrevious.SetBlend(pxBlend);
        m_xNext.SetTween(pxBlend);
        pxBlend->SetPreviousController(&m_xPrevious);
        pxBlend->SetNextController(&m_xNext);
    }
    ~BlendChain()
    {
        // All four links are cleared before the delete because the two controllers are members and
        // outlive this body; otherwise their own destruction would run while they still held a
        // pointer to the deleted blend.
        m_pxBlend->SetPreviousController(nullptr);
        m_pxBlend->SetNextController(nullptr);
        m_xPrevious.SetBlend(nullptr);
        m_xNext.SetTween(nullptr);
        delete m_pxBlend;
    }
    void Update(f32 fStep) { m_pxBlend->Update(fStep, &m_xPrevious); }

    Kelto_AnimationBlend* m_pxBlend;
    Kelto_TestAnimController m_xPrevious{1, KAC_FLAG_ENABLED, 10};
    // The keep-siblings flag stops a blend that becomes fully in from looking for a parent group,
    // which this chain lacks. Without it the tween asserts, as EntryMessagesDependOnTheKind shows
    // by clearing the flag.
    Kelto_TestAnimController m_xNext{2, KAC_FLAG_ENABLED | KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS, 5};
};

enum TweenKind
{
    TWEEN_PLAIN,
    TWEEN_ANIMATED,
    TWEEN_SECONDARY,
};

// The caller must hand the result to an owner, either a BlendChain or a controller. The secondary
// kind is built with a factor of 0.5, which is the peak weight the state table expects of it.
Kelto_AnimationBlend_Tween* MakeTween(TweenKind eKind, f32 fIn, f32 fOut)
{
    switch (eKind)
    {
    case TWEEN_PLAIN:
        return new Kelto_AnimationBlend_Tween(fIn, fOut, false);
    case TWEEN_ANIMATED:
        return new Kelto_AnimationBlend_AnimatedTween(fIn, fOut, false);
    default:
        return new Kelto_AnimationBlend_SecondaryTween(0.5f, fIn, fOut);
    }
}
} // namespace

TEST(AnimationBlend, TweensPassTheirStatesAsTimeAllows)
{
    struct Case
    {
        const char* szName;
        TweenKind eKind;
        f32 fIn;
        f32 fOut;
        // Time the next controller reports as left in its animation. 1.0e30 puts the end out of
        // reach, so the tween-out can't start; zero or a negative value means the end has been
        // reached or passed.
        f32 fControllerRemaining;
        f32 fStep;
        u32 uState;
        f32 fWeight;
        f32 fTimer;
    };
    // The timer counts time within the current state, so it restarts on a change. In "three
    // states" the 0.6 step leaves 0.1 for the tween-out, giving weight 1 - 0.1/0.5 = 0.8. In
    // "secondary peaks at its factor" 5.0 - 0.2 leaves 4.8. The two "animated out 0" rows fix the
    // boundary: exactly 0 remaining still holds, and only a value below 0 goes out.
    const Case axCases[] = {
        // No tween-in time: full weight and STATE_IN without spending any of the step.
        {"in 0", TWEEN_PLAIN, 0.0f, 0.0f, 1.0e30f, 0.1f, Kelto_AnimationBlend_Tween::STATE_IN, 1.0f, 0.1f},
        // 0.2 in, 0.3 held until the animation ends, then 0.1 of a 0.5 tween-out.
        {"three states", TWEEN_PLAIN, 0.2f, 0.5f, 0.3f, 0.6f, Kelto_AnimationBlend_Tween::STATE_TWEEN_OUT, 0.8f, 0.1f},
        {"plain out 0 holds", TWEEN_PLAIN, 0.0f, 0.0f, -1.0f, 1.0f, Kelto_AnimationBlend_Tween::STATE_IN, 1.0f, 1.0f},
        {"animated out 0 at 0", TWEEN_ANIMATED, 0.0f, 0.0f, 0.0f, 1.0f, Kelto_AnimationBlend_Tween::STATE_IN, 1.0f,
         1.0f},
        {"animated out 0 below 0", TWEEN_ANIMATED, 0.0f, 0.0f, -0.1f, 1.0f, Kelto_AnimationBlend_Tween::STATE_OUT, 0.0f,
         1.0f},
        // The animated kind starts its tween-out so that it ends with the animation.
        {"animated out early", TWEEN_ANIMATED, 0.0f, 0.5f, 0.4f, 0.2f, Kelto_AnimationBlend_Tween::STATE_TWEEN_OUT, 1.0f,
         0.0f},
        {"secondary peaks at its factor", TWEEN_SECONDARY, 0.2f, 0.0f, 1.0e30f, 5.0f, Kelto_AnimationBlend_Tween::STATE_IN,
         0.5f, 4.8f},
        {"linear in half way", TWEEN_PLAIN, 1.0f, 0.0f, 1.0e30f, 0.25f, Kelto_AnimationBlend_Tween::STATE_TWEEN_IN, 0.25f,
         0.25f},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xAsserts;
        Kelto_AnimationBlend_Tween* pxTween = MakeTween(x.eKind, x.fIn, x.fOut);
        BlendChain xChain(pxTween);
        xChain.m_xNext.m_fRemaining = x.fControllerRemaining;
        // A single update has to carry the tween through as many states as the step covers.
        xChain.Update(x.fStep);
        EXPECT_EQ(pxTween->GetState(), x.uState);
        EXPECT_NEAR(pxTween->GetWeight(), x.fWeight, 1e-5f);
        EXPECT_NEAR(pxTween->GetTimer(), x.fTimer, 1e-5f);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
}

TEST(AnimationBlend, DurationsChangedMidTweenContinueFromTheWeight)
{
    Kelto_AnimationBlend_Tween* pxTween = new Kelto_AnimationBlend_Tween(1.0f, false);
    BlendChain xChain(pxTween);
    xChain.Update(0.5f);
    ASSERT_NEAR(pxTween->GetWeight(), 0.5f, 1e-6f);
    // The timer is rescaled to keep the weight: 0.5 of the new 2.0 duration is 1.0. The next 0.5
    // step then gives 1.5/2.0 = 0.75. Keeping the old timer of 0.5 would make the weight drop to
    // 0.25 at the change.
    pxTween->SetDurations(2.0f, 0.0f);
    EXPECT_NEAR(pxTween->GetTimer(), 1.0f, 1e-6f);
    xChain.Update(0.5f);
    EXPECT_NEAR(pxTween->GetWeight(), 0.75f, 1e-6f);
}

TEST(AnimationBlend, WeightsJustAboveOneAreTakenSilently)
{
    Kelto_AnimationBlend xBlend(1.0f);
    Kelto_TestAssertCapture xAsserts;
    xBlend.SetWeight(1.0001f);
    EXPECT_EQ(xAsserts.Count(), 0u);
    // Beyond the tolerance the weight is reported but still stored unclamped, as the exact
    // comparison below confirms.
    xBlend.SetWeight(1.01f);
    EXPECT_TRUE(xAsserts.Has("Bad weight (1.010000) specified for blend."));
    EXPECT_EQ(xBlend.GetWeight(), 1.01f);
    // No camera: the distance factor stays 1 whatever the fade distances.
    xBlend.SetFadeDistances(0.0f, 10.0f);
    xBlend.Update(0.1f, nullptr);
    EXPECT_EQ(xBlend.GetDistanceFactor(), 1.0f);
}

TEST(AnimationBlend, TheFadeOutWaitsForItsControllerThenFinishesIt)
{
    Kelto_AnimationBlend_TweenOut* pxFade = new Kelto_AnimationBlend_TweenOut(0.5f);
    BlendChain xChain(pxFade);
    // This step is twice the fade's length, yet the weight stays at 1: time before the controller
    // finishes isn't counted towards the fade.
    xChain.Update(1.0f);
    EXPECT_EQ(pxFade->GetWeight(), 1.0f);
    EXPECT_TRUE(xChain.m_xNext.m_auMessages.empty());
    xChain.m_xNext.m_bFinished = true;
    xChain.Update(0.25f);
    EXPECT_NEAR(pxFade->GetWeight(), 0.5f, 1e-6f);
    EXPECT_TRUE(xChain.m_xNext.m_auMessages.empty());
    xChain.Update(0.25f);
    // The fade is complete after two quarter-second steps, so this update runs past its end. The
    // weight must stay at 0 and the finish message must have been sent just once.
    xChain.Update(0.25f);
    EXPECT_EQ(pxFade->GetWeight(), 0.0f);
    ASSERT_EQ(xChain.m_xNext.m_auMessages.size(), 1u);
    EXPECT_EQ(xChain.m_xNext.m_auMessages[0], static_cast<u32>(KAC_MESSAGE_FINISH_WHEN_FLAGGED));
}

TEST(AnimationBlend, EntryMessagesDependOnTheKind)
{
    struct Case
    {
        TweenKind eKind;
        u32 uTweenInMessage;
    };
    // A plain tween holds its animation while it fades in; the animated kinds play it.
    for (const Case& x : {Case{TWEEN_PLAIN, KAC_MESSAGE_PAUSE}, Case{TWEEN_ANIMATED, KAC_MESSAGE_PLAY},
                          Case{TWEEN_SECONDARY, KAC_MESSAGE_PLAY}})
    {
        Kelto_AnimationBlend_Tween* pxTween = MakeTween(x.eKind, 1.0f, 0.0f);
        BlendChain xChain(pxTween);
        xChain.Update(0.1f);
        ASSERT_EQ(xChain.m_xNext.m_auMessages.size(), 1u);
        EXPECT_EQ(xChain.m_xNext.m_auMessages[0], x.uTweenInMessage);
    }
    // Tweened in, a plain tween plays a synchronised controller, and without a parent group
    // it has nobody to tell that its siblings are covered.
    Kelto_AnimationBlend_Tween* pxTween = new Kelto_AnimationBlend_Tween(0.0f, true);
    BlendChain xChain(pxTween);
    // Replaces the chain's flags to drop the keep-siblings one, so that the tween does try to
    // reach a parent group.
    xChain.m_xNext.SetFlags(KAC_FLAG_ENABLED);
    Kelto_TestAssertCapture xAsserts;
    xChain.Update(0.1f);
    EXPECT_TRUE(xAsserts.Has("No Parent Group!?!?!"));
    // With no tween-in time, one update passes through both entries, in order: the tween-in pauses
    // and synchronises, then the fully-in state plays and synchronises again.
    std::vector<u32> auExpected = {KAC_MESSAGE_PAUSE, KAC_MESSAGE_SYNCHRONISE, KAC_MESSAGE_PLAY,
                                   KAC_MESSAGE_SYNCHRONISE};
    EXPECT_EQ(xChain.m_xNext.m_auMessages, auExpected);
}

TEST(AnimationBlend, TweenedInTellsTheParentGroupUnlessSiblingsAreKept)
{
    Kelto_TestClock xClock;
    Kelto_TestAnimationSkin("blend_test_skin", 2);
    for (bool bKeep : {false, true})
    {
        SCOPED_TRACE(bKeep);
        Kelto_Animation xAnimation(Kelto_GetHashID("blend_test_skin"));
        Kelto_TestAnimController* pxFirst =
            Kelto_TestAnimController::Add(xAnimation, 10, 50, nullptr, nullptr, KAC_FLAG_ENABLED | KAC_FLAG_FINISH_WHEN_OVERRIDDEN);
        const u32 uFlags = KAC_FLAG_ENABLED | (bKeep ? KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS : 0u);
        Kelto_TestAnimController* pxSecond =
            Kelto_TestAnimController::Add(xAnimation, 11, 40, new Kelto_AnimationBlend_Tween(0.1f, false), nullptr, uFlags);
        ASSERT_TRUE(pxFirst && pxSecond);
        xClock.StepFrames(1);
        // The count is shared by all test controllers and carries over between loop passes, so
        // only the difference is meaningful.
        const int iDestroyed = Kelto_TestAnimController::Destroyed();
        // The 0.2 step is longer than the 0.1 tween-in, so the second child becomes fully in
        // within this one update.
        xAnimation.Update(0.2f, false);
        for (u32 u : pxSecond->m_auMessages)
            EXPECT_NE(u, static_cast<u32>(KAC_MESSAGE_OVERRIDDEN));
        if (bKeep)
        {
            // Nobody was told: the first child plays on under the second.
            EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed);
            EXPECT_FALSE(pxFirst->m_bFinished);
            EXPECT_EQ(xAnimation.GetRootControllerGroup()->GetFirstChild(), pxFirst);
            continue;
        }
        // Message 4 went to the children before the one that tweened in: the first child
        // finished and its group destroyed it in the same update.
        EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + 1);
        EXPECT_EQ(xAnimation.GetRootControllerGroup()->GetFirstChild(), pxSecond);
        EXPECT_EQ(pxSecond->GetTween(), nullptr);
        EXPECT_EQ(xAnimation.GetControllerData().FindControllerAnimation(10), nullptr);
    }
}

// The layer's flags are the same in each case and don't keep siblings, so any difference in the
// outcome comes from the kind of tween being replaced.
TEST(AnimationBlend, ATweenSwappedOutMidFadeOverridesTheLayersBeforeItOnlyAsItsKindWouldOnceIn)
{
    // A base layer that finishes when overridden, and a second layer fading in over it whose
    // tween is replaced by a fade-out 0.1 s in (as a move animation fades its secondary layers).
    struct Case
    {
        const char* szName;
        TweenKind eKind;
        bool bBaseFinished;
    };
    const Case axCases[] = {
        {"plain tween: tweened in on detach, it overrides", TWEEN_PLAIN, true},
        {"animated tween: as the plain one", TWEEN_ANIMATED, true},
        {"secondary tween: a secondary layer never overrides", TWEEN_SECONDARY, false},
    };
    Kelto_TestClock xClock;
    Kelto_TestAnimationSkin("blend_detach_skin", 2);
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Animation xAnimation(Kelto_GetHashID("blend_detach_skin"));
        Kelto_TestAnimController* pxBase = Kelto_TestAnimController::Add(
            xAnimation, 10, 50, nullptr, nullptr, KAC_FLAG_ENABLED | KAC_FLAG_FINISH_WHEN_OVERRIDDEN);
        Kelto_TestAnimController* pxLayer =
            Kelto_TestAnimController::Add(xAnimation, 11, 40, MakeTween(x.eKind, 0.5f, 0.5f), nullptr, KAC_FLAG_ENABLED);
        ASSERT_TRUE(pxBase && pxLayer);
        xClock.StepFrames(1);
        xAnimation.Update(0.1f, false);
        // Only 0.1 of the 0.5 fade-in has run, so the base must still be playing. The second
        // update would bring it to just 0.2, so a base that finishes later was overridden by the
        // swap and not by the fade completing.
        ASSERT_FALSE(pxBase->m_bFinished);
        // Read before the swap so that a base destroyed by ReplaceTween itself or by the update
        // after it is counted either way.
        const int iDestroyed = Kelto_TestAnimController::Destroyed();
        pxLayer->ReplaceTween(new Kelto_AnimationBlend_TweenOut(0.2f));
        xClock.StepFrames(1);
        xAnimation.Update(0.1f, false);
        if (x.bBaseFinished)
        {
            EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed + 1);
            EXPECT_EQ(xAnimation.GetRootControllerGroup()->GetFirstChild(), pxLayer);
            continue;
        }
        // The base layer plays on under the fading layer.
        EXPECT_EQ(Kelto_TestAnimController::Destroyed(), iDestroyed);
        EXPECT_FALSE(pxBase->m_bFinished);
        EXPECT_EQ(xAnimation.GetRootControllerGroup()->GetFirstChild(), pxBase);
        for (u32 u : pxLayer->m_auMessages)
            EXPECT_NE(u, static_cast<u32>(KAC_MESSAGE_OVERRIDDEN));
    }
}
