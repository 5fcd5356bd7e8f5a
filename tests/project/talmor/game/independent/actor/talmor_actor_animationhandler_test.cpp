// The actor animation handler's base over a real animation instance: the root groups it lays out,
// the action animation, the states-group rebuild and request, the item queries, its shutdown and
// its console items.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/animation/talmor_animationblend_grouptween.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

namespace
{
const char* const ANIMHANDLER_SKIN = "animhandler_test_skin";
const char* const ANIMHANDLER_ANIM = "animhandler_test_1s";
const u32 ANIMHANDLER_BP_TYPE = 0x0585A9F5;
const u32 ANIMHANDLER_BP = 0xAB000001;
// The tests of failed initialisation expect assert texts with 4100 written out, so a new value
// here must be carried over there.
const u32 ANIMHANDLER_ACTOR = 4100;
const u32 ANIMHANDLER_PARENT = 4101;

void AnimHandlerMakeAnim()
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // A filled animation is left as it is, so calling this again does not initialise the same
    // object twice.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(ANIMHANDLER_ANIM, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(3, 1.0f, true);
    // Initialise is given 3, yet four tracks with indices 0 to 3 are filled.
    for (s32 t = 0; t < 4; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        // Track t slides one unit along x in the one second: track 2 goes from x = 2 to x = 3. The
        // compressed form is made after the loop, when both key frames of the four tracks are set.
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t + 1.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    pxAnim->MakeCompressedKeyFrames();
}

// The count lives outside the fidget handlers because it is raised by their destructors and read
// after they are gone. It lasts for the whole process, so a test sets it to 0 before use.
int& AnimHandlerFidgetsDeleted()
{
    static int s_i = 0;
    return s_i;
}

class AnimHandlerCountedFidget : public Talmor_Actor_FidgetAnimHandler
{
public:
    AnimHandlerCountedFidget(Talmor_ClientEntity_Actor* pxActor, Talmor_Actor_AnimationHandler* pxOwner)
        : Talmor_Actor_FidgetAnimHandler(pxActor, pxOwner)
    {
    }
    ~AnimHandlerCountedFidget() override { ++AnimHandlerFidgetsDeleted(); }
    // Does not call the base, so an update leaves no other trace than the count.
    void Update() override { ++m_iUpdates; }
    int m_iUpdates = 0;
};

// A move that runs until it is stopped.
class AnimHandlerHeldMove : public Kelto_Move
{
public:
    using Kelto_Move::Kelto_Move;
    bool IsFinished() override { return false; }
};

// Attaching succeeds without touching a skin, which lets LinkToParent run through without real
// markers.
class AnimHandlerLink : public Kelto_PhysicalObject_LinkAttachment
{
public:
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32) override { return true; }
    void SetHiddenFlag(bool) override {}
    void ClearLineOfSightFlag() override {}
};

// The skin instance that holds an actor's animation: links hang on it, and an unlink needs the
// animation to still be there, as on the real skin.
class AnimHandlerLinkSkin : public kelto_attachment_test::AnimationDouble
{
public:
    bool HasAnimation() const override { return m_bHasAnimation; }
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return new AnimHandlerLink;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override
    {
        ++m_iRemoved;
        // Sampled during the call itself: after the handler's shutdown the animation is gone in
        // either order, and nothing would show whether the unlink came first. Without a child
        // owner it becomes false.
        m_bChildAnimationAtRemoval = m_pxChildOwner && m_pxChildOwner->GetSkinInstance().GetAnimation() != nullptr;
        return true;
    }
    bool m_bHasAnimation = true;
    int m_iRemoved = 0;
    // The object whose animation is unlinked from this one, and whether its skin instance still held it then.
    Kelto_ClientEntity_PhysicalObject* m_pxChildOwner = nullptr;
    bool m_bChildAnimationAtRemoval = false;
};

// The derived handler's part: the animation is made from the test skin.
class HandlerUnderTest : public Talmor_Actor_AnimationHandler
{
public:
    explicit HandlerUnderTest(Talmor_ClientEntity_Actor* pxActor) : Talmor_Actor_AnimationHandler(pxActor) {}
    ~HandlerUnderTest() override
    {
        // Once the actor's skin instance has taken the animation, that instance destroys it, and a
        // delete here would free it twice. An animation that was not handed over still belongs to
        // the handler.
        if (!m_bAnimationHandedOver)
            delete m_pxAnimation;
    }
    // With m_bMakesAnimation cleared the pointer stays null and false is returned, which is how a
    // test brings about a failed initialisation.
    bool CreateSkinnedAnimation() override
    {
        if (m_bMakesAnimation)
            m_pxAnimation = new Kelto_Animation(Kelto_GetHashID(ANIMHANDLER_SKIN));
        return m_pxAnimation != nullptr;
    }
    void PlayStateAnimations(const Talmor_Actor_AnimStateData*, const Talmor_Actor_AnimStateData*, bool, f32, f32, f32,
                             bool) override
    {
    }
    // The state animation hooks do nothing, so the controllers a test finds come from the base
    // handler or from the test itself.
    void PauseStateAnimations() override {}
    void ResumeStateAnimations() override {}
    bool IsRegionAnimationFinished() override { return false; }
    bool SetStateAnimationsFlag() override { return false; }
    const Talmor_Actor_AnimStateData* GetCurrentAnimStateData() override { return nullptr; }

    // These setters write protected members of the base directly, bypassing its normal flow. A
    // fidget handler given here is deleted by Shutdown, so it must come from new.
    void SetFidget(Talmor_Actor_FidgetAnimHandler* pxFidget) { m_pxFidgetAnimHandler = pxFidget; }
    void SetSecondItemAnimation(u32 uHash) { m_uSecondItemAnimationHash = uHash; }
    void SetFirstItemAnimation(u32 uHash) { m_uFirstItemAnimationHash = uHash; }
    void SetFlinchGroup(u32 uIndex, u32 uHash) { m_auFlinchGroupHashes[uIndex] = uHash; }
    void SetTweenGroup(u32 uHash) { m_uTweenGroupHash = uHash; }
    // Keeps the position instead of drawing, so a test can tell both whether and where the text
    // would have appeared.
    void RenderDebugInfoAt(const Kelto_Vector_3& xScreenPosition) override { m_axDebugAt.push_back(xScreenPosition); }

    bool m_bMakesAnimation = true;
    std::vector<Kelto_Vector_3> m_axDebugAt;
};

class AnimationHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin and animations the tests make (the weapon group's placeholder among them) go with the fixture.
        m_pxBank = std::make_unique<Kelto_TestAnimationBank>(0xAB0000B1u, "animation handler test");
        ASSERT_TRUE(m_pxBank->IsMade());
        Kelto_TestAnimationSkin(ANIMHANDLER_SKIN, 3);
        AnimHandlerMakeAnim();
        // Loads one blueprint whose type and hash are the ones given to the actor below.
        // Initialise looks it up and stops early when it is not found.
        LoadTestBody(WriteTestBody(1, false, {{ANIMHANDLER_BP_TYPE, {{ANIMHANDLER_BP, ANIMHANDLER_BP, 0, {}}}}}), false);
        // The actor joins the classified lists.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        // The lists may already be running. They are shut down in TearDown only if they were
        // started here, so another user's lists are left alone.
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // The GUID is set right before the construction that takes it up; creating another entity
        // in between could give it to the wrong one.
        Kelto_Entity_System::SetPendingCreationGuid(ANIMHANDLER_ACTOR);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetBlueprintTypeHash(ANIMHANDLER_BP_TYPE);
        m_pxActor->SetBlueprintHash(ANIMHANDLER_BP);
        m_xClock.StepFrames(1);
    }
    void TearDown() override
    {
        // The handler goes first because it points at the actor. The actors then shut down before
        // they are deleted, and while the classified lists they joined, the blueprints and the
        // animation bank still exist.
        m_pxHandler.reset();
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        if (m_pxParent)
        {
            m_pxParent->PreDestructionShutdown();
            delete m_pxParent;
        }
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        m_pxBank.reset();
    }
    HandlerUnderTest& Make()
    {
        // Replaces the earlier handler, so references from a previous Make are dead after this.
        // The new one is constructed before the old one is destroyed, which means two exist for a
        // moment.
        m_pxHandler.reset(new HandlerUnderTest(m_pxActor));
        return *m_pxHandler;
    }
    HandlerUnderTest& MakeInitialised()
    {
        HandlerUnderTest& rxHandler = Make();
        rxHandler.Initialise();
        return rxHandler;
    }
    static u32 AnimHash() { return Kelto_GetHashID(ANIMHANDLER_ANIM); }
    Kelto_AnimationController_Animation* Controller(u32 uHash) const
    {
        // Null both when no controller has the hash and when the one found is of another kind. The
        // handler must already have an animation, since its pointer is used unchecked.
        return dynamic_cast<Kelto_AnimationController_Animation*>(
            m_pxHandler->GetAnimation()->GetControllerAnimation(uHash));
    }

    std::unique_ptr<Kelto_TestAnimationBank> m_pxBank;
    Kelto_TestClock m_xClock;
    bool m_bOwnLists = false;
    // Members, so that they outlive the actors TearDown deletes.
    AnimHandlerLinkSkin m_xActorSkin, m_xParentSkin;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
    Talmor_ClientEntity_Actor* m_pxParent = nullptr;
    std::unique_ptr<HandlerUnderTest> m_pxHandler;
};
} // namespace

TEST_F(AnimationHandlerTest, InitialiseBuildsTheFourGroups)
{
    // Capturing starts before the initialisation, so a complaint about a group being added twice
    // would be caught by the last check.
    Kelto_TestAssertCapture xAsserts;
    HandlerUnderTest& rxHandler = MakeInitialised();
    Kelto_Animation* pxAnimation = rxHandler.GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    EXPECT_EQ(pxAnimation->GetEntityGuid(), ANIMHANDLER_ACTOR);
    struct Case
    {
        u32 uHash;
        const char* szName;
        u32 uFlags;
        u32 uPriority;
        u32 uParent;
    };
    // Three groups hang directly under the animation's root group. The states group sits one level
    // lower, under the root states group, so it can be replaced without touching its parent.
    const Case axCases[] = {
        {0x571C179B, "RootStatesGroup", 0x10001, 0x30000, KELTO_ANIMATION_ROOT_GROUP_HASH},
        {0x7CED99BD, "StatesGroup", 0x3, 0x30000, 0x571C179B},
        {0x97A508EC, "FiringGroup", 0x10001, 0x14000, KELTO_ANIMATION_ROOT_GROUP_HASH},
        {0xE92425E3, "WeaponGroup", 0x50001, 0x3000, KELTO_ANIMATION_ROOT_GROUP_HASH},
    };
    for (const Case& c : axCases)
    {
        const Kelto_AnimationController_Group* pxGroup = pxAnimation->GetControllerGroup(c.uHash);
        // Fatal, because the checks after it read through the pointer.
        ASSERT_NE(pxGroup, nullptr) << c.szName;
        EXPECT_STREQ(pxGroup->GetName(), c.szName);
        EXPECT_EQ(pxGroup->GetFlags(), c.uFlags) << c.szName;
        EXPECT_EQ(pxGroup->GetPriority(), c.uPriority) << c.szName;
        EXPECT_EQ(pxGroup->GetParentHashID(), c.uParent) << c.szName;
        // A group's first child enters without a blend of its own.
        if (pxGroup->GetTween() && c.uHash != 0x97A508EC)
        {
            EXPECT_FLOAT_EQ(pxGroup->GetTween()->GetWeight(), 1.0f) << c.szName;
        }
    }
    // The firing group fades in and out with its children.
    const Talmor_AnimationBlend_GroupTween* pxFiringTween = dynamic_cast<const Talmor_AnimationBlend_GroupTween*>(
        pxAnimation->GetControllerGroup(0x97A508EC)->GetTween());
    ASSERT_NE(pxFiringTween, nullptr);
    EXPECT_FLOAT_EQ(pxFiringTween->GetTweenInDuration(), 0.0f);
    EXPECT_FALSE(pxFiringTween->IsSynchronised());
    EXPECT_TRUE(pxFiringTween->GetPlayOnTweenIn());
    EXPECT_FALSE(pxFiringTween->GetLiveNeedsTweenOutTime());
    EXPECT_TRUE(pxFiringTween->GetKeepSiblings());
    EXPECT_EQ(rxHandler.GetRootStatesGroupHash(), 0x571C179Bu);
    EXPECT_EQ(rxHandler.GetStatesGroupHash(), 0x7CED99BDu);
    EXPECT_EQ(rxHandler.GetRootFiringGroupHash(), 0x97A508ECu);
    EXPECT_EQ(rxHandler.GetRootWeaponGroupHash(), 0xE92425E3u);
    // Unless a test loaded the weapon group's placeholder, its controller is made and destroyed again.
    const bool bPlaceholderLoaded = Kelto_Animation_System::FindHierarchyAnim(0x2370C850) != nullptr;
    EXPECT_EQ(pxAnimation->GetControllerData().GetNumControllerAnimations(), bPlaceholderLoaded ? 1u : 0u);
    EXPECT_FALSE(xAsserts.Has("Already got"));
}

TEST_F(AnimationHandlerTest, TheWeaponGroupsPlaceholderIsFinishedAtOnce)
{
    // A name whose hash is the placeholder's 0x2370C850.
    const char* const szPlaceholder = "placeholder_impusrd";
    // The handler looks for the hash while the test creates by name, so the two must agree before
    // the rest can mean anything.
    ASSERT_EQ(Kelto_GetHashID(szPlaceholder), 0x2370C850u);
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // Filled only when the call reports success; otherwise the test goes on with what the system
    // already holds.
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szPlaceholder, pxAnim))
    {
        pxAnim->Initialise(3, 1.0f, true);
        for (s32 t = 0; t < 4; ++t)
        {
            // One key frame per track at time 0 is enough, as the test looks at the controller's
            // state and not at motion.
            pxAnim->GetBoneAnim(t)->Initialise(1, false);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    // The placeholder must be loaded before this call: the weapon group's controller is made
    // during initialisation and destroyed again when its animation is missing.
    HandlerUnderTest& rxHandler = MakeInitialised();
    Kelto_AnimationController_Animation* pxPlaceholder = Controller(0x2370C850);
    ASSERT_NE(pxPlaceholder, nullptr);
    EXPECT_EQ(pxPlaceholder->GetParentHashID(), rxHandler.GetRootWeaponGroupHash());
    EXPECT_EQ(pxPlaceholder->GetFlags(), 0x5u);
    EXPECT_EQ(pxPlaceholder->GetPriority(), 0x10000u);
    // Either state passes, so the check does not depend on whether the finish has already been
    // completed or is merely under way.
    EXPECT_TRUE(pxPlaceholder->IsFinished() || pxPlaceholder->IsFinishing());
}

TEST_F(AnimationHandlerTest, InitialiseEndsEarlyWithoutBlueprintOrAnimation)
{
    {
        Kelto_TestAssertCapture xAsserts;
        HandlerUnderTest& rxHandler = Make();
        // Make leaves the handler uninitialised, which gives the test room to change its behaviour
        // before Initialise runs.
        rxHandler.m_bMakesAnimation = false;
        rxHandler.Initialise();
        EXPECT_TRUE(xAsserts.Has("No animation created for actor with guid 4100. Initialisation failed, are any skins "
                                 "set in its blueprint?"))
            << xAsserts.Text();
        EXPECT_EQ(rxHandler.GetRootStatesGroupHash(), 0u);
    }
    {
        m_pxActor->SetBlueprintHash(0);
        Kelto_TestAssertCapture xAsserts;
        HandlerUnderTest& rxHandler = Make();
        rxHandler.Initialise();
        EXPECT_TRUE(xAsserts.Has("Cannot find the blueprint for actor 4100 - initialisation failed."));
        // This handler could make an animation, as its flag is still set. The null pointer
        // therefore shows that the blueprint is looked up first and that its absence ends the
        // initialisation.
        EXPECT_EQ(rxHandler.GetAnimation(), nullptr) << "no animation is made";
    }
}

TEST_F(AnimationHandlerTest, ActionAnimations)
{
    {
        HandlerUnderTest& rxHandler = Make();
        EXPECT_TRUE(rxHandler.PlayActionAnimation(0, false)) << "hash 0 is nothing to play";
        // A real hash fails because this handler was not initialised and has no animation, whereas
        // hash 0 succeeds even then. Zero is thus checked before the animation is needed.
        EXPECT_FALSE(rxHandler.PlayActionAnimation(AnimHash(), false)) << "no animation";
    }
    HandlerUnderTest& rxHandler = MakeInitialised();
    Kelto_Animation* pxAnimation = rxHandler.GetAnimation();
    const u32 uBefore = pxAnimation->GetControllerData().GetNumControllerAnimations();
    EXPECT_TRUE(rxHandler.PlayActionAnimation(0, true));
    EXPECT_EQ(pxAnimation->GetControllerData().GetNumControllerAnimations(), uBefore);

    // No resume event: the resume time stays 1.0, and a play from it starts at the end.
    ASSERT_TRUE(rxHandler.PlayActionAnimation(AnimHash(), false));
    EXPECT_EQ(rxHandler.GetActionAnimationHash(), AnimHash());
    EXPECT_FLOAT_EQ(rxHandler.GetActionResumeTime(), 1.0f);
    EXPECT_TRUE(rxHandler.IsActionAnimationPlaying());
    Kelto_AnimationController_Animation* pxAction = Controller(AnimHash());
    ASSERT_NE(pxAction, nullptr);
    // The unique-hash bit is masked out, so the comparison holds whether or not it is set.
    EXPECT_EQ(pxAction->GetFlags() & ~KAC_FLAG_MAKE_UNIQUE_HASH_ID, 0x1C00001u);
    EXPECT_EQ(pxAction->GetPriority(), 0x100u);
    EXPECT_NE(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxAction->GetTween()), nullptr);

    // Stopping: the controller holds where it is and fades out over 0.2 s from its weight.
    pxAction->GetTween()->SetWeight(0.6f);
    rxHandler.StopActionAnimation();
    EXPECT_EQ(rxHandler.GetActionAnimationHash(), 0u);
    // Stopping gives the controller a different blend, so the tween is fetched again and not kept
    // from before the stop.
    const Kelto_AnimationBlend* pxFade = pxAction->GetTween();
    ASSERT_NE(dynamic_cast<const Kelto_AnimationBlend_TweenOut*>(pxFade), nullptr);
    // The weight was set to 0.6 beforehand so that a fade starting at 0 or at 1 could not pass for
    // one that continues from the present weight.
    EXPECT_FLOAT_EQ(pxFade->GetWeight(), 0.6f);
    // End and target both equal the current time, so the controller has nowhere to advance to and
    // keeps its pose during the fade.
    EXPECT_FLOAT_EQ(pxAction->GetEndTime(), pxAction->GetParametricTimer());
    EXPECT_FLOAT_EQ(pxAction->GetTargetTimer(), pxAction->GetParametricTimer());

    // Removes the controller that is still fading, so the next play begins without it. pxAction
    // must not be used until it is looked up again below.
    pxAnimation->DestroyController(AnimHash());
    ASSERT_TRUE(rxHandler.PlayActionAnimation(AnimHash(), true));
    pxAction = Controller(rxHandler.GetActionAnimationHash());
    ASSERT_NE(pxAction, nullptr);
    // The second argument asks for a start at the resume time. That time is still 1.0, so the
    // one-second animation begins at its end.
    EXPECT_FLOAT_EQ(pxAction->GetParametricTimer(), 1.0f);
    EXPECT_FLOAT_EQ(rxHandler.GetActionAnimationTime(), 1.0f);
}

TEST_F(AnimationHandlerTest, CreateAnimationPlaysLoadedAnimationsOnly)
{
    HandlerUnderTest& rxHandler = MakeInitialised();
    Kelto_Animation* pxAnimation = rxHandler.GetAnimation();
    Kelto_AnimationController_Group* pxStates = pxAnimation->GetControllerGroup(rxHandler.GetStatesGroupHash());
    // The blend is handed over to the handler and the test keeps no pointer to it. The last
    // argument is the start position, read back below as 0.25 on the parametric timer.
    const u32 uPlayed = rxHandler.CreateAnimation(0x1, 0x200, AnimHash(), new Kelto_AnimationBlend(1.0f), pxStates, 0.25f);
    EXPECT_EQ(uPlayed, AnimHash());
    Kelto_AnimationController_Animation* pxController = Controller(uPlayed);
    ASSERT_NE(pxController, nullptr);
    // No update has run since the call, so a controller that has merely been asked to play is
    // accepted as well.
    EXPECT_TRUE(pxController->IsPlaying() ||
                pxController->GetRequestedState() == Kelto_AnimationController_Animation::PLAYING);
    EXPECT_FLOAT_EQ(pxController->GetParametricTimer(), 0.25f);
    EXPECT_STREQ(pxController->GetName(), ANIMHANDLER_ANIM);
    EXPECT_EQ(pxController->GetParentHashID(), rxHandler.GetStatesGroupHash());

    Kelto_TestAssertCapture xAsserts;
    // Counting before and after shows that the failed call leaves no controller behind, which a
    // return value of 0 alone would not prove.
    const u32 uCount = pxAnimation->GetControllerData().GetNumControllerAnimations();
    EXPECT_EQ(rxHandler.CreateAnimation(0x1, 0x200, 0x0BADF00D, new Kelto_AnimationBlend(1.0f), pxStates, 0.0f), 0u);
    EXPECT_EQ(pxAnimation->GetControllerData().GetNumControllerAnimations(), uCount) << "the unloaded one is destroyed";
    EXPECT_EQ(pxAnimation->GetControllerAnimation(0x0BADF00D), nullptr);
}

TEST_F(AnimationHandlerTest, RecreatedStatesGroupsTakeTheNextHashes)
{
    HandlerUnderTest& rxHandler = MakeInitialised();
    // A made-up hash, planted so that the rebuild can be seen to clear it.
    rxHandler.SetTweenGroup(0x1234);
    rxHandler.RecreateStatesGroup(0.3f, false, false);
    // The hash goes up by one per rebuild, from 0x7CED99BD to 0x7CED99BE and then 0x7CED99BF,
    // while the name stays the same. Code that needs the current group must ask the handler for
    // the hash and not compute it from the name.
    EXPECT_EQ(rxHandler.GetStatesGroupHash(), 0x7CED99BEu);
    EXPECT_EQ(rxHandler.GetTweenGroupHash(), 0u);
    const Kelto_AnimationController_Group* pxGroup = rxHandler.GetAnimation()->GetControllerGroup(0x7CED99BE);
    ASSERT_NE(pxGroup, nullptr);
    EXPECT_STREQ(pxGroup->GetName(), "StatesGroup");
    EXPECT_EQ(pxGroup->GetParentHashID(), 0x571C179Bu);
    const Kelto_AnimationBlend_Tween* pxTween = dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxGroup->GetTween());
    ASSERT_NE(pxTween, nullptr);
    // With both flags false the blend is a plain tween of the given 0.3 s. With both true, as in
    // the second rebuild, it is the animated kind.
    EXPECT_EQ(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxTween), nullptr);
    EXPECT_FLOAT_EQ(pxTween->GetTweenInDuration(), 0.3f);
    rxHandler.RecreateStatesGroup(0.3f, true, true);
    EXPECT_EQ(rxHandler.GetStatesGroupHash(), 0x7CED99BFu);
    EXPECT_NE(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(
                  rxHandler.GetAnimation()->GetControllerGroup(0x7CED99BF)->GetTween()),
              nullptr);
}

TEST_F(AnimationHandlerTest, StatesRequestFlagsAndItemQueries)
{
    HandlerUnderTest& rxHandler = MakeInitialised();
    EXPECT_FALSE(rxHandler.HasStatesRequest());
    rxHandler.GetStatesRequest().m_uFlags = 0x1;
    EXPECT_FALSE(rxHandler.HasStatesRequest()) << "the synchronise bit alone asks nothing";
    // Either of these three bits alone counts as a request, unlike the synchronise bit.
    for (u32 uFlag : {0x2u, 0x4u, 0x8u})
    {
        rxHandler.GetStatesRequest().m_uFlags = uFlag;
        EXPECT_TRUE(rxHandler.HasStatesRequest()) << uFlag;
    }
    rxHandler.GetStatesRequest().m_uFlags = 0;
    rxHandler.RequestStatesRebuild(true);
    // 0x5 is the rebuild bit 0x4 together with the synchronise bit 0x1.
    EXPECT_EQ(rxHandler.GetStatesRequest().m_uFlags, 0x5u);
    rxHandler.RequestStatesRebuild(false);
    rxHandler.SetStatesBlendTimeRequest(0.4f);
    rxHandler.SetStatesRequestValue(9);
    // 0xE is 0x4 from the rebuild plus 0x2 and 0x8 from the blend time and the value. Bit 0x1 of
    // the earlier request is gone, so asking again without synchronising withdraws it.
    EXPECT_EQ(rxHandler.GetStatesRequest().m_uFlags, 0xEu);
    EXPECT_FLOAT_EQ(rxHandler.GetStatesRequest().m_fBlendTime, 0.4f);
    EXPECT_EQ(rxHandler.GetStatesRequest().m_uValue, 9u);

    // Item animations, with controllers whose remaining time the test sets.
    Kelto_Animation* pxAnimation = rxHandler.GetAnimation();
    Kelto_TestAnimController* pxItem = Kelto_TestAnimController::Add(*pxAnimation, 0x5151, 10, new Kelto_AnimationBlend(1.0f));
    ASSERT_NE(pxItem, nullptr);
    EXPECT_FALSE(rxHandler.HasSecondItemAnimationTimeLeft()) << "no hash";
    rxHandler.SetSecondItemAnimation(0x5151);
    pxItem->m_fRemaining = 0.1f;
    // The comparison is strict: 0.1 gives false and 0.1001 gives true.
    EXPECT_FALSE(rxHandler.HasSecondItemAnimationTimeLeft()) << "exactly 0.1 s is not left";
    pxItem->m_fRemaining = 0.1001f;
    EXPECT_TRUE(rxHandler.HasSecondItemAnimationTimeLeft());
    rxHandler.SetFirstItemAnimation(0x5151);
    EXPECT_TRUE(rxHandler.IsFirstItemAnimationPlaying());
    pxItem->m_bFinished = true;
    EXPECT_FALSE(rxHandler.IsFirstItemAnimationPlaying());
    // No controller has this hash, which counts as not playing and is no error.
    rxHandler.SetFirstItemAnimation(0x6161);
    EXPECT_FALSE(rxHandler.IsFirstItemAnimationPlaying());

    EXPECT_FALSE(rxHandler.IsFlinching());
    // The firing group serves here because its hash names a group that is really in the tree. Slot
    // 2 is used while the lower slots are empty, so the query cannot stop at the first one.
    rxHandler.SetFlinchGroup(2, rxHandler.GetRootFiringGroupHash());
    EXPECT_TRUE(rxHandler.IsFlinching());
}

TEST_F(AnimationHandlerTest, UpdateAndShutdown)
{
    AnimHandlerFidgetsDeleted() = 0;
    HandlerUnderTest& rxHandler = MakeInitialised();
    AnimHandlerCountedFidget* pxFidget = new AnimHandlerCountedFidget(m_pxActor, &rxHandler);
    rxHandler.SetFidget(pxFidget);
    EXPECT_EQ(rxHandler.GetHandlerFlags() & 0x2u, 0u);
    rxHandler.Update();
    EXPECT_EQ(pxFidget->m_iUpdates, 1);
    // Bit 0x2 is clear after Initialise and set by the first Update.
    EXPECT_EQ(rxHandler.GetHandlerFlags() & 0x2u, 0x2u);

    // Both hashes name no real group. They are set so that their clearing by Shutdown can be
    // observed.
    rxHandler.SetFlinchGroup(0, 0x99);
    rxHandler.SetTweenGroup(0x98);

    // A move under way and a parent to hang on. The move announces itself on the network, which
    // only the main thread may do.
    Kelto_Platform_RecordMainThread();
    ASSERT_TRUE(m_pxActor->CreateMovementSystem());
    Kelto_Movement_System* pxMovement = m_pxActor->GetMovementSystem();
    // This move does not finish by itself, so when none is current later on, Shutdown must have
    // stopped it.
    ASSERT_TRUE(pxMovement->StartMove(new AnimHandlerHeldMove(pxMovement, 0x5700C001), nullptr));
    ASSERT_NE(pxMovement->GetCurrentMove(), nullptr);
    Kelto_Entity_System::SetPendingCreationGuid(ANIMHANDLER_PARENT);
    m_pxParent = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    // Both actors need their skin before the link is made, and the parent's skin must know the
    // child so that it can look at the child's animation when the two are unlinked.
    m_pxActor->SetSkin(&m_xActorSkin);
    m_pxParent->SetSkin(&m_xParentSkin);
    m_xParentSkin.m_pxChildOwner = m_pxActor;
    ASSERT_TRUE(m_pxActor->LinkToParent(ANIMHANDLER_PARENT, 0, 0.0f, false));
    ASSERT_EQ(m_pxActor->GetParentGuid(), ANIMHANDLER_PARENT);

    // Capturing begins after the preparations, so the count of 0 below speaks for Shutdown and not
    // for the setup.
    Kelto_TestAssertCapture xAsserts;
    ASSERT_NE(rxHandler.GetAnimation(), nullptr);
    EXPECT_EQ(m_pxActor->GetSkinInstance().GetAnimation(), rxHandler.GetAnimation())
        << "the actor's skin instance owns the handler's animation";
    // Shutdown has to unlink the actor from its parent before the animation is given up, because
    // the unlink needs the animation. Afterwards the move is stopped, the fidget handler deleted,
    // the animation destroyed through the skin instance, and the group hashes are back at 0.
    rxHandler.Shutdown();
    EXPECT_EQ(pxMovement->GetCurrentMove(), nullptr);
    EXPECT_FALSE(m_pxActor->IsPlayingMove());
    EXPECT_TRUE(m_xParentSkin.m_bChildAnimationAtRemoval) << "unlinked while the animation was there";
    EXPECT_EQ(m_pxActor->GetParentGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(m_xParentSkin.m_iRemoved, 1);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_EQ(AnimHandlerFidgetsDeleted(), 1);
    EXPECT_EQ(rxHandler.GetFidgetAnimHandler(), nullptr);
    EXPECT_EQ(rxHandler.GetAnimation(), nullptr);
    EXPECT_EQ(m_pxActor->GetSkinInstance().GetAnimation(), nullptr) << "the skin instance destroyed the animation";
    EXPECT_EQ(rxHandler.GetRootStatesGroupHash(), 0u);
    EXPECT_EQ(rxHandler.GetStatesGroupHash(), 0u);
    EXPECT_EQ(rxHandler.GetRootFiringGroupHash(), 0u);
    EXPECT_EQ(rxHandler.GetRootWeaponGroupHash(), 0u);
    EXPECT_EQ(rxHandler.GetTweenGroupHash(), 0u);
    EXPECT_FALSE(rxHandler.IsFlinching());
    // Initialising again builds a fresh tree on a fresh animation, which the skin instance takes again.
    rxHandler.Initialise();
    // The states group has its first hash again, so the counting of rebuilds does not survive a
    // shutdown.
    EXPECT_EQ(rxHandler.GetStatesGroupHash(), 0x7CED99BDu);
    EXPECT_EQ(m_pxActor->GetSkinInstance().GetAnimation(), rxHandler.GetAnimation());
}

namespace
{
// Rests on the console's fixture and not on the actor's, since the handlers in its test are built
// without an actor.
class AnimHandlerConsoleTest : public ConsoleTest
{
};
} // namespace

TEST_F(AnimHandlerConsoleTest, TheDebugVariableLivesWhileAHandlerDoes)
{
    const Kelto_UnicodeChar* const wszName = u"Talmor.States.RenderPlayerDebugInfo";
    EXPECT_EQ(Talmor_Actor_AnimationHandler::GetNumLiveHandlers(), 0u);
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(wszName));
    {
        // The variable follows the number of live handlers: the first one registers it and the
        // last one to go removes it. The count runs 1, 2, 1, 0 and then 1 again for xAgain, so a
        // second registration must work too.
        HandlerUnderTest xFirst(nullptr);
        EXPECT_TRUE(Kelto_CommandConsole::VarExists(wszName));
        {
            HandlerUnderTest xSecond(nullptr);
            EXPECT_EQ(Talmor_Actor_AnimationHandler::GetNumLiveHandlers(), 2u);
        }
        EXPECT_TRUE(Kelto_CommandConsole::VarExists(wszName));
    }
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(wszName));
    HandlerUnderTest xAgain(nullptr);
    // 999 is what a handler without an actor reports as its GUID, and the command below stores the
    // same number when there is no local player.
    EXPECT_EQ(xAgain.GetEntityGuid(), 999u);
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(wszName));
}

TEST_F(AnimationHandlerTest, TheDebugGuidCommandFollowsTheLocalPlayer)
{
    // An arbitrary start value, different from 999, so that a change can be told from none.
    Kelto_Animation_System::SetDebugInfoGuid(5);
    // The argument asks for help. The command returns true in both modes, so its return value does
    // not tell whether the GUID was set.
    EXPECT_TRUE(Talmor_Actor_AnimationHandler::Command_SetDebugGuidToLocalPlayerGuid(true));
    EXPECT_EQ(Kelto_Animation_System::GetDebugInfoGuid(), 5u) << "help changes nothing";
    EXPECT_TRUE(Talmor_Actor_AnimationHandler::Command_SetDebugGuidToLocalPlayerGuid(false));
    EXPECT_EQ(Kelto_Animation_System::GetDebugInfoGuid(), 999u) << "no local player";
}

namespace
{
class ActorFaceTestHandler : public Kelto_FacialAnimation_AnimationHandler
{
public:
    ActorFaceTestHandler() : Kelto_FacialAnimation_AnimationHandler(0x51A79EA0u, "FacialAnimation", 128, 0) {}
    // Playing animations are not advanced here, so one that was started can still be found when
    // the test looks.
    void Update(f32) override {}
};
} // namespace

// A body animation takes the face animation of its hash along on the actor's face, when the
// face animation exists, whether or not the body controller could be made.
TEST_F(AnimationHandlerTest, CreateAnimationStartsTheFaceAnimationOfItsHash)
{
    HandlerUnderTest& rxHandler = MakeInitialised();
    const u32 uBank = 0x51A79EADu;
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBank, "TestLevel37 actor faces", 3));
    Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(AnimHash())->SetDuration(1.0f);
    // This hash gets a face animation but has no body animation, which separates the two outcomes:
    // the body controller fails while the face must still start.
    Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(0x0BADF00Du)->SetDuration(1.0f);
    ActorFaceTestHandler xFace;
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(ANIMHANDLER_ACTOR, &xFace));
    Kelto_AnimationController_Group* pxStates = rxHandler.GetAnimation()->GetControllerGroup(rxHandler.GetStatesGroupHash());
    rxHandler.CreateAnimation(0x1, 0x200, AnimHash(), new Kelto_AnimationBlend(1.0f), pxStates, 0.0f);
    ASSERT_NE(xFace.FindPlaying(AnimHash()), nullptr);
    EXPECT_FALSE(xFace.FindPlaying(AnimHash())->m_bLoop);
    {
        // The unloaded body animation may raise an assert, which is expected here and is kept
        // inside this scope.
        Kelto_TestAssertCapture xAsserts;
        rxHandler.CreateAnimation(0x1, 0x200, 0x0BADF00D, new Kelto_AnimationBlend(1.0f), pxStates, 0.0f);
    }
    EXPECT_NE(xFace.FindPlaying(0x0BADF00Du), nullptr);
    // The facial system is reset while the local xFace and the resource bank both still exist.
    Kelto_FacialAnimation_System::ResetForLevel();
    Kelto_Resource_System::DestroyResourceBank(uBank);
}

TEST_F(AnimationHandlerTest, ALockedActorPlaysNoStateAnimations)
{
    HandlerUnderTest& rxHandler = MakeInitialised();
    EXPECT_TRUE(rxHandler.CanPlayStateAnimations());
    // The lock is read when the query is made: the same handler answers true, false and true again
    // without being initialised anew.
    m_pxActor->SetAnimationLocked(true);
    EXPECT_FALSE(rxHandler.CanPlayStateAnimations()) << "the actor's blocking byte holds them";
    m_pxActor->SetAnimationLocked(false);
    EXPECT_TRUE(rxHandler.CanPlayStateAnimations());
}

TEST_F(AnimationHandlerTest, TheDebugTextSitsAboveTheActorOrLowOnScreenForTheLocalPlayer)
{
    // The switch is a console variable, which the handler registers with a running console.
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    // The console must be running by now, because the constructor registers the variable that the
    // cases switch.
    HandlerUnderTest& rxHandler = Make();
    const s32 iOldWidth = Kelto_GUIMenu_System::GetScreenWidth();
    const s32 iOldHeight = Kelto_GUIMenu_System::GetScreenHeight();
    // The screen size is global state. The old values are saved above and put back at the end, and
    // the expected positions below assume 800 by 600.
    Kelto_GUIMenu_System::SetScreenSize(800, 600);
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
    // From the origin with the identity orientation the camera looks along +z, so z = 10 lies in
    // front of it and z = -10 behind.
    Kelto_Camera::SetOrientation(Kelto_Maths::IdentityMatrix3x3, true);
    Talmor_Player xPlayer;
    const Kelto_Vector_3 xAhead(1.0f, 2.0f, 10.0f);
    Kelto_Vector_3 xSeen = xAhead;
    // Projects in place, turning the world position into screen coordinates. The expected position
    // thus comes from the camera itself and stays right if the field of view changes.
    Kelto_Camera::ProjectToScreen(xSeen, true);
    // The local player's text does not depend on the actor's position: x is half of 800, which is
    // 400, and y is four fifths of 600, which is 480. Another actor's text needs a valid
    // projection, so it is dropped behind the camera.
    const struct
    {
        const char* szCase;
        bool bOn;
        bool bLocal;
        Kelto_Vector_3 xAt;
        bool bDrawn;
        Kelto_Vector_3 xScreen;
    } axCases[] = {
        {"switched off: nothing", false, false, xAhead, false, {}},
        {"another actor in front: 20 pixels above its projection", true, false, xAhead, true,
         Kelto_Vector_3(xSeen.x, xSeen.y - 20.0f, xSeen.z)},
        {"another actor behind the camera: nothing", true, false, Kelto_Vector_3(1.0f, 2.0f, -10.0f), false, {}},
        {"the local player's own actor, even behind the camera: low in the middle", true, true,
         Kelto_Vector_3(1.0f, 2.0f, -10.0f), true, Kelto_Vector_3(400.0f, 480.0f, 0.0f)},
    };
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szCase);
        Kelto_CommandConsole::SetVar_Bool("Talmor.States.RenderPlayerDebugInfo", xCase.bOn);
        ASSERT_EQ(Talmor_Actor_AnimationHandler::IsRenderPlayerDebugInfoOn(), xCase.bOn);
        // The actor counts as local when the player holds its GUID. For the other cases the player
        // holds the unregistered value, which cannot match 4100.
        xPlayer.SetActorGuid(xCase.bLocal ? ANIMHANDLER_ACTOR : KELTO_GUID_UNREGISTERED);
        Talmor_Game_Core::SetPlayer(&xPlayer);
        m_pxActor->SetTransform(xCase.xAt, Kelto_Maths::IdentityMatrix3x3);
        rxHandler.m_axDebugAt.clear();
        rxHandler.RenderDebugInfo();
        // Cleared before the next assertion, which may leave the test at once and would otherwise
        // keep the global pointer aimed at a destroyed local.
        Talmor_Game_Core::SetPlayer(nullptr);
        ASSERT_EQ(rxHandler.m_axDebugAt.size(), xCase.bDrawn ? 1u : 0u);
        if (xCase.bDrawn)
        {
            EXPECT_FLOAT_EQ(rxHandler.m_axDebugAt[0].x, xCase.xScreen.x);
            EXPECT_FLOAT_EQ(rxHandler.m_axDebugAt[0].y, xCase.xScreen.y);
            EXPECT_FLOAT_EQ(rxHandler.m_axDebugAt[0].z, xCase.xScreen.z);
        }
    }
    Kelto_CommandConsole::SetVar_Bool("Talmor.States.RenderPlayerDebugInfo", false);
    Kelto_GUIMenu_System::SetScreenSize(iOldWidth, iOldHeight);
    // The handler has to go while the console still runs, since its destruction unregisters the
    // debug variable. TearDown's own reset then finds nothing left to delete.
    m_pxHandler.reset();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}
