// The relaxed pose of a move's animation on a real actor with an animation handler: it comes from
// the handler's current animation-state entry only where the move's animation carries the relaxed
// tag range, and its weight rises, holds and falls over that range. The move's own tween, on the
// actor's real animation, plays its animation to the end behind a held one.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animationblend_grouptween.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

namespace
{
const u32 uMDA_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uMDA_BP = 0xAB000493;
const u32 uMDA_ACTOR = 4493;
// These two ids exist only in the animation double, which needs no real animation behind them. The
// tests that play a real Kelto_Animation use hashed names instead.
const u32 uMDA_MOVE_ANIM = 0xC1;
const u32 uMDA_RELAXED_ANIM = 0xC2;

// Builds a client actor with a skin, a blueprint and an animation handler, and fills the whole
// state table, so that whichever state the handler is in, its current entry names the relaxed
// pose. The skin, blueprint and table must be in place before the actor creates its animations and
// the handler first updates.
class TalmorMoveDataAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin("movedata_relaxed_skin", 4);
        // One actor type with one blueprint, whose skin parameter is the hash of the skin made
        // above. The actor is later given both hashes and reaches its skin through them.
        LoadTestBody(WriteTestBody(1, false,
                                   {{uMDA_BP_TYPE,
                                     {{uMDA_BP, uMDA_BP, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("movedata_relaxed_skin"))}}}}}),
                     false);
        // The list system is started only if nobody has done so yet, and the answer is remembered
        // so that TearDown shuts down only what this fixture started.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // Every state's entry plays one cycle and names the relaxed pose.
        m_ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
        Kelto_HierarchyAnim* pxAnim = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim("movedata_relaxed_cycle", pxAnim);
        pxAnim->m_fLength = 1.0f;
        pxAnim->m_fSpeed = 1.0f;
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        {
            // The vector owns the entries and the cells hold plain pointers to them. Each entry is
            // its own heap object, so the pointers stay good when the vector grows.
            m_apxEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_Single>());
            m_apxEntries.back()->m_uAnimationHash = pxAnim->GetHashID();
            m_apxEntries.back()->m_uPoseAnimation2Hash = uMDA_RELAXED_ANIM;
            m_ppxCells[u] = m_apxEntries.back().get();
        }
        // The constructor takes only the class, so the actor's guid is left here for it to pick
        // up.
        Kelto_Entity_System::SetPendingCreationGuid(uMDA_ACTOR);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetBlueprintTypeHash(uMDA_BP_TYPE);
        m_pxActor->SetBlueprintHash(uMDA_BP);
        m_pxActor->SetHealth(100.0f, 0.0f);
        m_pxActor->CreateAnimations();
        m_xClock.StepFrames(1, 0.1f);
        // A missing handler is passed over here and left to the relaxed-pose test, which asserts
        // that there is one. The update is what gives the handler a current animation-state entry.
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = m_pxActor->GetAnimationHandler())
        {
            Kelto_TestAssertCapture xAsserts;
            pxHandler->Update();
        }
        m_xAnimation.m_axAnims[uMDA_MOVE_ANIM].fLength = 2.0f;
        m_xAnimation.m_axAnims[uMDA_RELAXED_ANIM].fLength = 1.0f;
    }
    void TearDown() override
    {
        // The actor goes first, because its handler works from the state table that is emptied
        // next.
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        // The entries live in a member and so outlast TearDown; the table is cleared while they
        // still exist and never points at freed ones.
        Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
    }
    Kelto_TestClock m_xClock;
    bool m_bOwnLists = false;
    Talmor_Actor_AnimStateData** m_ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_Single>> m_apxEntries;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
    kelto_move_test::AnimationDouble m_xAnimation;
};

TEST_F(TalmorMoveDataAnimationTest, RelaxedPoseRisesHoldsAndFallsOverItsTagRange)
{
    // Without a handler and a current entry there would be no relaxed pose to find, so the test
    // stops here with the cause and not at a missing controller further down.
    ASSERT_NE(m_pxActor->GetAnimationHandler(), nullptr);
    ASSERT_NE(m_pxActor->GetAnimationHandler()->GetCurrentAnimStateData(), nullptr);
    kelto_move_test::AnimRecord& rxAnim = m_xAnimation.m_axAnims[uMDA_MOVE_ANIM];
    rxAnim.uRangeBits = Talmor_MoveData_Animation::uRELAXED_RANGE_TAG;
    rxAnim.fRangeStart = 0.25f;
    rxAnim.fRangeEnd = 0.75f;

    Talmor_MoveData_Animation xData(m_pxActor, uMDA_MOVE_ANIM, 0, 0x8000, 0);
    // Tween-in and tween-out differ on purpose: the 0.3 found on the group below can only be the
    // tween-out.
    xData.SetTween(0.2f, 0.3f, false);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(xData.Start(false, &m_xAnimation));
    ASSERT_NE(xData.GetRelaxedControllerHash(), 0u);
    const u32 uMain = xData.GetControllerHash();
    kelto_move_test::ControllerRecord& rxMain = m_xAnimation.m_axControllers[uMain];
    kelto_move_test::ControllerRecord& rxRelaxed = m_xAnimation.m_axControllers[xData.GetRelaxedControllerHash()];
    EXPECT_EQ(rxRelaxed.uAnimHash, uMDA_RELAXED_ANIM);
    EXPECT_EQ(rxRelaxed.uFlags, Talmor_MoveData_Animation::uRELAXED_CONTROLLER_FLAGS);
    EXPECT_EQ(rxRelaxed.iPriority, Talmor_MoveData_Animation::iRELAXED_CONTROLLER_PRIORITY);
    EXPECT_EQ(rxRelaxed.uGroup, Talmor_MoveData_Animation::uRELAXED_GROUP_HASH);
    EXPECT_EQ(rxMain.uGroup, Talmor_MoveData_Animation::uRELAXED_GROUP_HASH) << "both hang in the relaxed group";
    EXPECT_EQ(rxMain.iPriority, Talmor_MoveData_Animation::iHELD_PRIORITY);
    EXPECT_EQ(rxMain.xBlend.fTweenIn, 0.0f) << "the relaxed group tweens, not the animation";
    EXPECT_FLOAT_EQ(m_xAnimation.m_axGroups[Talmor_MoveData_Animation::uRELAXED_GROUP_HASH].xBlend.fTweenOut, 0.3f);
    EXPECT_STREQ(m_xAnimation.m_axGroups[Talmor_MoveData_Animation::uRELAXED_GROUP_HASH].szName,
                 "Move With Relaxed Anim Group");

    struct Case
    {
        f32 fTime, fWeight;
    };
    // The weight rises from 0 to the range's start at 0.25, so 0.125 gives 0.125 / 0.25 = 0.5.
    // Inside the range it is 1. After 0.75 it falls towards the end, so 0.875 gives (1 - 0.875) /
    // (1 - 0.75) = 0.5.
    for (const Case& x : {Case{0.125f, 0.5f}, Case{0.5f, 1.0f}, Case{0.875f, 0.5f}})
    {
        // The time is written straight into the double's record, so the weight is checked at exact
        // points without playing the animation.
        rxMain.fParametric = x.fTime;
        xData.Update(0.1f);
        EXPECT_FLOAT_EQ(rxRelaxed.fBlendWeight, x.fWeight) << "at " << x.fTime;
    }
}

TEST_F(TalmorMoveDataAnimationTest, NoRelaxedPoseWithoutTheTagRange)
{
    // The state entries still name the relaxed pose; only the tag range is left off the move's
    // animation. It must then play alone, with one controller and no group.
    Talmor_MoveData_Animation xData(m_pxActor, uMDA_MOVE_ANIM, 0, 0x8000, 0);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(xData.Start(false, &m_xAnimation));
    EXPECT_EQ(xData.GetRelaxedControllerHash(), 0u) << "the entry's relaxed pose needs the animation's tag range";
    EXPECT_EQ(m_xAnimation.m_axControllers.size(), 1u);
    EXPECT_TRUE(m_xAnimation.m_axGroups.empty());
}
// One second in which every bone of the fixture's skin travels along x.
u32 MoveDataTweenMakeAnim(const char* szName = "movedata_tween_1s")
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // Animations are kept by name, so a later call with the same name finds the bones filled in.
    // It then skips the building and returns the same hash.
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) && pxAnim->BoneAnims.empty())
    {
        pxAnim->Initialise(4, 1.0f, true);
        for (s32 t = 0; t < 5; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            // Bone t goes from x = t at 0 s to x = t + 1 at 1 s, so bone 2 travels from 2 to 3.
            pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 1.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        // Comes after the loop because the compressed frames are made from the keys set in it.
        pxAnim->MakeCompressedKeyFrames();
    }
    // 0 stands for an animation that could not be had; callers check for it before they play
    // anything.
    return pxAnim ? pxAnim->GetHashID() : 0;
}

TEST_F(TalmorMoveDataAnimationTest, AMovesAnimationPlaysToItsEndBehindAHeldAnimationOfItsPriority)
{
    // An animation of the actor's skin with nothing else playing in its root group.
    std::unique_ptr<Kelto_Animation> pxOwn(new Kelto_Animation(Kelto_GetHashID("movedata_relaxed_skin")));
    Kelto_Animation* pxAnimation = pxOwn.get();
    const u32 uAnim = MoveDataTweenMakeAnim();
    ASSERT_NE(uAnim, 0u);
    // Puts the real animation behind the interface that the double serves in the first tests, so
    // the move data drives real controllers.
    Kelto_MoveAnimation_AnimationInstance xAdapter(*pxAnimation);
    Kelto_TestAssertCapture xAsserts;
    for (bool bEarly : {true, false})
    {
        SCOPED_TRACE(bEarly ? "early tween-out" : "plain tween");
        // An earlier move's animation, paused at full weight, is the sibling the new one tweens from.
        Kelto_MoveAnimation_Blend xHeld;
        xHeld.fStartWeight = 1.0f;
        // It has the same priority, 0x8000, as the move started below, which makes the two rivals
        // in one group; the held one never advances.
        const u32 uHeld = xAdapter.AddController(0, 0x8000, uAnim, xHeld, 0);
        ASSERT_NE(uHeld, 0u);

        Talmor_MoveData_Animation xData(m_pxActor, uAnim, 0, 0x8000, 0);
        xData.SetTween(0.2f, 0.2f, bEarly);
        ASSERT_TRUE(xData.Start(false, &xAdapter));
        const u32 uMove = xData.GetControllerHash();
        Kelto_AnimationController* pxMove = pxAnimation->GetControllerAnimation(uMove);
        ASSERT_NE(pxMove, nullptr);
        const auto* pxTween = dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxMove->GetTween());
        ASSERT_NE(pxTween, nullptr);
        EXPECT_FALSE(pxTween->IsSynchronised()) << "a synchronised tween copies the held animation's frame";
        EXPECT_EQ(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxTween) != nullptr, bEarly);
        EXPECT_EQ(pxTween->IsPlayNextOnTweenedIn(), !bEarly) << "the plain tween plays its animation once in";

        int iSteps = 0;
        bool bRunning = true;
        f32 fLastTime = 0.0f;
        // The cap of 60 steps of 0.05 s is three seconds for a one-second animation. A move that
        // never ends then fails the check below instead of hanging the test.
        while (bRunning && iSteps < 60)
        {
            m_xClock.StepFrames(1, 0.05f);
            // The clock and the controllers advance before the move data is updated, so it judges
            // the end by this frame's time and not by the last one's.
            pxAnimation->GetRootControllerGroup()->Update(0.05f, false);
            if (iSteps == 10)
                fLastTime = xAdapter.GetControllerParametricTime(uMove);
            bRunning = xData.Update(0.05f);
            ++iSteps;
        }
        EXPECT_GT(fLastTime, 0.3f) << "after half a second the move's animation has moved on";
        EXPECT_FALSE(bRunning) << "the move's animation never ended";
        xData.Reset();
        // The held controller was added by the test and is not the move data's to remove. Left in
        // place, it would be a second sibling in the next round.
        xAdapter.DestroyController(uHeld);
    }
}

TEST_F(TalmorMoveDataAnimationTest, TheRelaxedGroupFadesOutOnceTheMoveIsOver)
{
    std::unique_ptr<Kelto_Animation> pxOwn(new Kelto_Animation(Kelto_GetHashID("movedata_relaxed_skin")));
    Kelto_Animation* pxAnimation = pxOwn.get();
    Kelto_MoveAnimation_AnimationInstance xAdapter(*pxAnimation);
    // The move's animation carries the relaxed range; the state entry names a real relaxed pose.
    const u32 uMove = MoveDataTweenMakeAnim("movedata_relaxed_move_1s");
    const u32 uPose = MoveDataTweenMakeAnim("movedata_relaxed_pose_1s");
    Kelto_HierarchyAnim* pxMoveAnim = Kelto_Animation_System::FindHierarchyAnim(uMove);
    ASSERT_NE(pxMoveAnim, nullptr);
    Kelto_HierarchyAnim_FlagRange xRange;
    xRange.m_iFlags = static_cast<s32>(Talmor_MoveData_Animation::uRELAXED_RANGE_TAG);
    xRange.m_fStart = 0.25f;
    xRange.m_fEnd = 0.75f;
    // A real animation carries the tag range itself, where the first test wrote it into the
    // double's record. The numbers are the same, 0.25 to 0.75.
    pxMoveAnim->m_axFlagRanges = {xRange};
    for (auto& pxEntry : m_apxEntries)
        pxEntry->m_uPoseAnimation2Hash = uPose;
    Kelto_TestAssertCapture xAsserts;
    // The actor's locomotion, held at a higher priority: the move's group tweens in over it.
    Kelto_MoveAnimation_Blend xHeld;
    xHeld.fStartWeight = 1.0f;
    ASSERT_NE(xAdapter.AddController(0, 0x10000, uPose, xHeld, 0), 0u);
    for (bool bEarly : {true, false})
    {
        SCOPED_TRACE(bEarly ? "early tween-out" : "plain tween");
        Talmor_MoveData_Animation xData(m_pxActor, uMove, 0, 0x8000, 0);
        xData.SetTween(0.2f, 0.2f, bEarly);
        ASSERT_TRUE(xData.Start(false, &xAdapter));
        ASSERT_NE(xData.GetRelaxedControllerHash(), 0u);
        const Kelto_AnimationController* pxMain = pxAnimation->GetControllerAnimation(xData.GetControllerHash());
        ASSERT_NE(pxMain, nullptr);
        // The group is remembered by hash and looked up afresh later. Its pointer would be no good
        // once the group is gone, and its going is what this test waits for.
        const u32 uGroup = pxMain->GetParentHashID();
        const Kelto_AnimationController_Group* pxGroup = pxAnimation->GetControllerGroup(uGroup);
        ASSERT_NE(pxGroup, nullptr);
        EXPECT_STREQ(pxGroup->GetName(), "Move With Relaxed Anim Group");
        EXPECT_NE(dynamic_cast<const Talmor_AnimationBlend_GroupTween*>(pxGroup->GetTween()), nullptr)
            << "the game's group tween leads into the group";

        int iSteps = 0;
        // The update that reports the end is not followed by a step, so the fade-out is left to
        // the loop after the reset.
        while (xData.Update(0.05f) && iSteps < 60)
        {
            m_xClock.StepFrames(1, 0.05f);
            pxAnimation->GetRootControllerGroup()->Update(0.05f, false);
            ++iSteps;
        }
        ASSERT_LT(iSteps, 60) << "the move's animation ended";
        xData.Reset();
        // Up to 40 steps of 0.05 s make two seconds, ten times the 0.2 s tween-out. The loop stops
        // as soon as the group is gone, so a group that stays is caught by the check below.
        for (int i = 0; i < 40 && pxAnimation->GetControllerGroup(uGroup); ++i)
        {
            m_xClock.StepFrames(1, 0.05f);
            pxAnimation->GetRootControllerGroup()->Update(0.05f, false);
        }
        EXPECT_EQ(pxAnimation->GetControllerGroup(uGroup), nullptr) << "the relaxed pose does not outlive the move";
    }
}
} // namespace
