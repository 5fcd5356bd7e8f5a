// The human animation handler's hand-over to a ragdoll: when a dead actor goes limp, with which
// priority and settings, the follow lift of a fading body, the release, and what the server
// actor reads of it to decide whether it waits for the body; and the face handler the actor
// keeps while its body is its own.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_ragdollview.h"
#include "kelto/independent/animation/kelto_animationattachment_ragdoll.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/facialanimation/kelto_facialanimation_test_support.h"
#include "tests/kelto/independent/physics/kelto_physics_ragdoll_test_support.h"

namespace
{
// The test actors run on this handler type. Its static ragdoll animation source is shared by every
// handler, so a test that changes it affects all actors alive at the time, and the fixture sets it
// in SetUp and clears it in TearDown.
typedef Talmor_Vertebrate_AnimationHandler VRH;
const u32 uVRT_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVRT_BP = 0xAB000292;
const u32 uVRT_BP_NO_RAGDOLL = 0xAB000293;
const u32 uVRT_BP_OWN_VIEW = 0xAB000294;
// Tests with several actors count upwards from this guid, so each actor, its wrapper and its
// server twin frame can be looked up separately.
const u32 uVRT_ACTOR = 4292;

// The view the animation core would give the ragdoll: a chain of the ragdoll's own bone count.
Kelto_TestRagdollAnimation& VertebrateRagdollView()
{
    // One view is built on first use and then handed to every animation that asks. Two actors that
    // are ragdolls at once therefore share it, which is enough for tests of the hand-over but not
    // for tests that read the pose. Those switch to Kelto_Animation_RagdollView::Of.
    static Kelto_TestRagdollAnimation s_xView(3);
    return s_xView;
}
// The animation passed in is ignored, so even an animation whose skin has a different bone count
// gets a view that fits the chain.
Kelto_Physics_RagdollAnimation* VertebrateRagdollViewSource(Kelto_Animation&) { return &VertebrateRagdollView(); }

// An actor whose face the test chooses, as the server's create data would.
class VertebrateFacedActor : public Talmor_ClientEntity_Actor
{
public:
    // The entity and physical object classes are virtual bases, so this most derived class has to
    // construct them itself. The face is set in the body, after the actor's own constructor has
    // run but before Make calls PostCreateInitialise, which is how a face can be known at
    // creation.
    explicit VertebrateFacedActor(u32 uFace)
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
        SetFace(uFace);
    }
    // Public so that a test can also name the face after the actor has been initialised. It writes
    // the creation hash and nothing else; the handler picks the change up at a later Update.
    void SetFace(u32 uFace) { m_uCreationFaceHash = uFace; }
};

// Builds the smallest world in which an actor can go limp: physics, two skins, one ragdoll
// description, one death animation and three blueprints. Actors come from Make and belong to the
// fixture, so a test must not delete them.
class VertebrateRagdollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Physics_System::Initialise();
        // Four bones against the chain's three works here because the default source returns a
        // ready-made view of three bones. A test that uses the animation's own view needs the
        // three-bone skin below.
        Kelto_TestAnimationSkin("vertebrate_ragdoll_skin", 4);
        // The chain's own bone count, for the animation's own view.
        Kelto_TestAnimationSkin("vertebrate_ragdoll_skin3", 3);
        Kelto_TestRagdollDescription("vertebrate_ragdoll_chain", Kelto_TestRagdollSpec());
        Kelto_HierarchyAnim* pxDeath = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_ragdoll_death", pxDeath);
        // One second at normal speed, so the 30 steps of 0.1 s in the death animation test cover
        // its length three times.
        pxDeath->m_fLength = 1.0f;
        pxDeath->m_fSpeed = 1.0f;
        const u32 uSkin = Kelto_GetHashID("vertebrate_ragdoll_skin");
        // The three blueprints differ in one respect each: a complete one, one without the ragdoll
        // parameter, and one whose skin has as many bones as the chain. They have to be loaded
        // before Make, which gives the actor nothing but the blueprint's hash.
        LoadTestBody(
            WriteTestBody(1, false,
                          {{uVRT_BP_TYPE,
                            {{uVRT_BP, uVRT_BP, 0,
                              {TestParam::Hash("skin", uSkin),
                               TestParam::Hash("ragdoll", Kelto_GetHashID("vertebrate_ragdoll_chain"))}},
                             {uVRT_BP_NO_RAGDOLL, uVRT_BP_NO_RAGDOLL, 0, {TestParam::Hash("skin", uSkin)}},
                             {uVRT_BP_OWN_VIEW, uVRT_BP_OWN_VIEW, 0,
                              {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_ragdoll_skin3")),
                               TestParam::Hash("ragdoll", Kelto_GetHashID("vertebrate_ragdoll_chain"))}}}}}),
            false);
        // The lists may already have been set up by something else in the same process.
        // Remembering who initialised them keeps TearDown from shutting down lists that this
        // fixture does not own.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // A test that needs another source, or none, replaces this before it makes its actor.
        VRH::SetRagdollAnimationSource(&VertebrateRagdollViewSource);
        m_xClock.StepFrames(1, 0.1f);
    }
    void TearDown() override
    {
        // Actors go first, while the wrappers, lists, blueprints and physics they may still refer
        // to exist. Each one is shut down before it is deleted, and an actor that a test has
        // already shut down gets the call a second time here.
        for (Talmor_ClientEntity_Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        // Clears whatever bodies are left in the pool, so that the wrapper counts of the next test
        // start from zero. It has to come before the physics system that holds the ragdolls is
        // shut down.
        Kelto_Ragdoll_Wrapper::DestroyAll();
        VRH::SetRagdollAnimationSource(nullptr);
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Kelto_Physics_System::Shutdown();
    }
    // Returns a living actor with 100 health, standing unrotated at (2, 0, 3). With the default
    // face of 0 it has no face to animate.
    VertebrateFacedActor* Make(u32 uGuid, u32 uBlueprint = uVRT_BP, u32 uFace = 0)
    {
        // The guid is left pending for the next entity to be created, so this must directly
        // precede the construction. The constructor itself passes an unregistered guid.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        auto* pxActor = new VertebrateFacedActor(uFace);
        pxActor->SetBlueprintTypeHash(uVRT_BP_TYPE);
        pxActor->SetBlueprintHash(uBlueprint);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetTransform(Kelto_Vector_3(2.0f, 0.0f, 3.0f), Kelto_Maths::IdentityMatrix3x3);
        // Stored before initialisation, so TearDown owns the actor from here on. Blueprint, health
        // and transform are already set, because PostCreateInitialise builds the actor's animation
        // from them.
        m_apxActors.push_back(pxActor);
        pxActor->PostCreateInitialise();
        return pxActor;
    }
    bool m_bOwnLists = false;
    Kelto_TestClock m_xClock;
    std::vector<Talmor_ClientEntity_Actor*> m_apxActors;
};
} // namespace

TEST_F(VertebrateRagdollTest, ADeadActorWhoseDeathAnimationIsMissingGoesLimpOnTheNextFrame)
{
    // The blueprint has a skin and a ragdoll and the fixture supplies a view, so the handler has
    // all it needs to make a body.
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    ASSERT_NE(pxHandler->GetAnimation(), nullptr);
    // The actor asks its handler for everything it animates.
    EXPECT_EQ(pxActor->GetAnimHandler(), static_cast<Talmor_ClientActor_AnimationHandler*>(pxHandler));
    ASSERT_TRUE(pxHandler->CanStartRagdoll());

    // Alive, nothing happens however long the frames run.
    pxHandler->StartDeathAnimation(0x0BADDEAD);
    pxHandler->Update();
    EXPECT_FALSE(pxHandler->IsRagdoll());

    // StartDeathAnimation is not called again: with the health gone, the earlier request is enough
    // for the next Update to make the body.
    pxActor->SetHealth(0.0f, 0.0f);
    pxHandler->Update();
    ASSERT_TRUE(pxHandler->IsRagdoll());
    EXPECT_TRUE(pxActor->IsRagdoll());
    EXPECT_NE(pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_RAGDOLLED_BY_ANIMATION, 0u);
    Kelto_Ragdoll_Wrapper* pxWrapper = pxActor->GetRagdollWrapper();
    ASSERT_NE(pxWrapper, nullptr);
    EXPECT_EQ(pxWrapper, pxHandler->FindRagdollWrapper());
    EXPECT_EQ(pxWrapper->GetOwnerGuid(), uVRT_ACTOR);
    // The body is the actor's for good, and takes the server's actor with it when the pool needs
    // the room.
    EXPECT_EQ(pxWrapper->GetFlags() & Kelto_Ragdoll_Wrapper::FLAG_FADE_ENABLED, 0u);
    EXPECT_NE(pxWrapper->GetFlags() & Kelto_Ragdoll_Wrapper::FLAG_DESTROY_OWNER_SERVER_ENTITY, 0u);
    const Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper->GetRagdoll();
    ASSERT_NE(pxRagdoll, nullptr);
    EXPECT_EQ(pxRagdoll->m_uOwnerGuid, uVRT_ACTOR);
    // Masking and then comparing with the whole mask demands that all the hand-over flags are set.
    // A test against zero would pass with just one of them.
    EXPECT_EQ(pxRagdoll->m_uFlags & VRH::uRAGDOLL_HANDOVER_FLAGS, VRH::uRAGDOLL_HANDOVER_FLAGS);

    // A body once made is not made again.
    const s32 iID = pxHandler->GetRagdollOwnerId();
    pxHandler->Update();
    EXPECT_EQ(pxHandler->GetRagdollOwnerId(), iID);
    EXPECT_EQ(Kelto_Ragdoll_Wrapper::GetNumInUse(), 1u);
}

TEST_F(VertebrateRagdollTest, ADeathAnimationPlaysOutBeforeTheBodyGoesLimp)
{
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_TRUE(pxHandler && pxHandler->GetAnimation());
    // Here the actor is dead before the animation starts, so the playing animation is the one
    // thing that delays the ragdoll.
    pxActor->SetHealth(0.0f, 0.0f);
    const u32 uDeath = Kelto_GetHashID("vertebrate_ragdoll_death");
    pxHandler->StartDeathAnimation(uDeath);
    ASSERT_NE(pxHandler->GetAnimation()->GetControllerAnimation(uDeath), nullptr);
    EXPECT_EQ(pxHandler->GetOneShotAnimationHash(), uDeath);

    Talmor_ServerActor_World xServer;
    Talmor_ServerActor_TwinFrame xFrame;
    pxHandler->Update();
    EXPECT_FALSE(pxHandler->IsRagdoll());
    // While it plays, the server's actor follows the body and waits for it.
    ASSERT_TRUE(xServer.GetTwinFrame(uVRT_ACTOR, xFrame));
    EXPECT_TRUE(xFrame.m_bHasAnimationHandler);
    EXPECT_TRUE(xFrame.m_bPlayingBodyAnimations);
    EXPECT_FALSE(xFrame.m_bHasRagdoll);

    // A death animation loops until it is ended (by its ragdoll tag, or here).
    for (u32 u = 0; u < 30; ++u)
    {
        m_xClock.StepFrames(1, 0.1f);
        // The animation is advanced before the handler in each step, so the handler decides on
        // this frame's controller state and not on the previous one.
        pxHandler->GetAnimation()->Update(-1.0f, false);
        pxHandler->Update();
    }
    EXPECT_FALSE(pxHandler->IsRagdoll());
    auto* pxDeath = dynamic_cast<Kelto_AnimationController_Animation*>(
        pxHandler->GetAnimation()->GetControllerAnimation(uDeath));
    ASSERT_NE(pxDeath, nullptr);
    pxDeath->Finish();
    // The body need not go limp in the very frame in which the controller finishes. The limit of
    // 30 steps makes a body that is never made fail the check below instead of hanging the test.
    for (u32 u = 0; u < 30 && !pxHandler->IsRagdoll(); ++u)
    {
        m_xClock.StepFrames(1, 0.1f);
        pxHandler->GetAnimation()->Update(-1.0f, false);
        pxHandler->Update();
    }
    EXPECT_TRUE(pxHandler->IsRagdoll());
    // The twin frame has switched from playing to ragdoll while the handler flag stayed set, so
    // the server's actor has no gap in which it would stop waiting for the body.
    ASSERT_TRUE(xServer.GetTwinFrame(uVRT_ACTOR, xFrame));
    EXPECT_TRUE(xFrame.m_bHasAnimationHandler);
    EXPECT_FALSE(xFrame.m_bPlayingBodyAnimations);
    EXPECT_TRUE(xFrame.m_bHasRagdoll);
}

TEST_F(VertebrateRagdollTest, TheServerWaitsForABodyOnlyWhereTheHandlerCanMakeOne)
{
    struct Case
    {
        const char* szName;
        u32 uBlueprint;
        bool bSource;
        bool bWaits;
    };
    // Each of the last two rows takes away one thing the body needs. The expected result serves as
    // the answer to three questions: whether the server waits, whether Update makes the body, and
    // whether the twin frame reports a ragdoll.
    const Case axCases[] = {
        {"skin, ragdoll and view", uVRT_BP, true, true},
        {"no ragdoll in the blueprint", uVRT_BP_NO_RAGDOLL, true, false},
        {"no view of the animation", uVRT_BP, false, false},
    };
    Talmor_ServerActor_World xServer;
    u32 uGuid = uVRT_ACTOR;
    for (const Case& c : axCases)
    {
        // Set before the actor is made, so that the handler sees the row's source from its
        // creation on.
        VRH::SetRagdollAnimationSource(c.bSource ? &VertebrateRagdollViewSource : nullptr);
        Talmor_ClientEntity_Actor* pxActor = Make(++uGuid, c.uBlueprint);
        ASSERT_NE(pxActor->GetAnimationHandler()->GetAnimation(), nullptr) << c.szName;
        Talmor_ServerActor_TwinFrame xFrame;
        ASSERT_TRUE(xServer.GetTwinFrame(uGuid, xFrame)) << c.szName;
        // The flag means more than that a handler exists: in the second and third rows the actor
        // has a handler with an animation, as just checked, and the flag is still false because no
        // body could follow.
        EXPECT_EQ(xFrame.m_bHasAnimationHandler, c.bWaits) << c.szName;
        // A handler that cannot make the body never asks the actor for one.
        pxActor->SetHealth(0.0f, 0.0f);
        pxActor->GetAnimationHandler()->StartDeathAnimation(0x0BADDEAD);
        pxActor->GetAnimationHandler()->Update();
        EXPECT_EQ(pxActor->GetAnimationHandler()->IsRagdoll(), c.bWaits) << c.szName;
        // Once the body exists the server's actor keeps waiting for it, whatever it cannot make again.
        ASSERT_TRUE(xServer.GetTwinFrame(uGuid, xFrame)) << c.szName;
        EXPECT_EQ(xFrame.m_bHasAnimationHandler, c.bWaits) << c.szName;
        EXPECT_EQ(xFrame.m_bHasRagdoll, c.bWaits) << c.szName;
    }
}

TEST_F(VertebrateRagdollTest, PriorityAndBlendFollowTheActorAndTheTimeScale)
{
    struct Case
    {
        const char* szName;
        f32 fHealth;
        u32 uFlags;
        f32 fTimeScale;
        s32 iPriority;
        bool bBlending;
    };
    // The rows show which condition wins. Dead at creation gives 1000 even with full health, and
    // the forced flag gives 10000 although a dead actor alone would give 1000. Slow motion leaves
    // the priority at 10 and changes only the blend.
    const Case axCases[] = {
        {"alive", 100.0f, 0, 1.0f, 10, true},
        {"dead", 0.0f, 0, 1.0f, 1000, true},
        {"dead at creation", 100.0f, Talmor_ClientEntity_Actor::FLAG_DEAD_AT_CREATION, 1.0f, 1000, true},
        {"forced", 0.0f, Talmor_ClientEntity_Actor::FLAG_CREATION_BOOL, 1.0f, 10000, true},
        // (2s - s^2 + 0.1) x 0.18 is 0 at s = 0.2: the body takes over at once.
        {"slow motion", 100.0f, 0, 0.2f, 10, false},
    };
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    const f32 fScale = Kelto_Timers::GetGameTimeScale();
    for (const Case& c : axCases)
    {
        pxActor->SetHealth(c.fHealth, 0.0f);
        // One actor serves all the rows, so both flags are cleared first. Otherwise the
        // dead-at-creation flag of the third row would still raise the priority in the last one.
        pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_DEAD_AT_CREATION | Talmor_ClientEntity_Actor::FLAG_CREATION_BOOL,
                              false);
        pxActor->SetActorFlag(c.uFlags, true);
        Kelto_Timers::SetGameTimeScale(c.fTimeScale);
        ASSERT_TRUE(pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation())) << c.szName;
        // The scale is global and is put back before the blend is read. The expected value must
        // therefore have been settled inside StartRagdoll, from the scale at that moment.
        Kelto_Timers::SetGameTimeScale(fScale);
        const Kelto_Ragdoll_Wrapper* pxWrapper = pxHandler->FindRagdollWrapper();
        ASSERT_NE(pxWrapper, nullptr) << c.szName;
        EXPECT_EQ(pxWrapper->GetPriority(), c.iPriority) << c.szName;
        // The wrapper is looked up again in each row because StartRagdoll replaces the previous
        // body; a pointer kept from an earlier row would be stale.
        EXPECT_EQ(pxWrapper->GetRagdoll()->IsBlending(), c.bBlending) << c.szName;
        // A second start gives up the first body: one at a time.
        EXPECT_EQ(Kelto_Ragdoll_Wrapper::GetNumInUse(), 1u) << c.szName;
    }
}

TEST_F(VertebrateRagdollTest, StoppingTwiceIsStoppingOnce)
{
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_TRUE(pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation()));
    // A second actor's body is left alone.
    Talmor_ClientEntity_Actor* pxOther = Make(uVRT_ACTOR + 1);
    ASSERT_TRUE(pxOther->GetAnimationHandler()->StartRagdoll(pxOther->GetPosition(), pxOther->GetOrientation()));
    ASSERT_EQ(Kelto_Ragdoll_Wrapper::GetNumInUse(), 2u);

    // The pool drops from two bodies to one. The repeated calls below must leave it at one: a stop
    // that released by a stale id could take the other actor's body instead.
    pxHandler->StopRagdoll(true);
    EXPECT_FALSE(pxHandler->IsRagdoll());
    // An id of -1 is how the handler says that it owns no body.
    EXPECT_EQ(pxHandler->GetRagdollOwnerId(), -1);
    EXPECT_EQ(Kelto_Ragdoll_Wrapper::GetNumInUse(), 1u);
    pxHandler->StopRagdoll(true);
    pxHandler->StopRagdoll(false);
    EXPECT_EQ(pxHandler->GetRagdollOwnerId(), -1);
    EXPECT_EQ(Kelto_Ragdoll_Wrapper::GetNumInUse(), 1u);
    EXPECT_TRUE(pxOther->GetAnimationHandler()->IsRagdoll());
    // The body flags do nothing without a body.
    pxHandler->ActivateRagdollBody();
    EXPECT_FALSE(pxHandler->IsRagdollBodyActive());
}

TEST_F(VertebrateRagdollTest, ARagdollIsActiveWhileThePoolHoldsItAndSettledOnlyByItsBodyFlag)
{
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    // What the moves that end on a ragdoll read: the actor's own handler through its interface.
    Talmor_ClientActor_AnimationHandler* pxMovesView = pxActor->GetAnimHandler();
    ASSERT_EQ(pxMovesView, pxHandler);
    EXPECT_FALSE(pxMovesView->IsRagdollActive());
    ASSERT_TRUE(pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation()));
    EXPECT_TRUE(pxMovesView->IsRagdollActive()) << "the pool holds its wrapper from the start";
    EXPECT_FALSE(pxHandler->IsRagdollBodyActive());
    EXPECT_FALSE(pxActor->IsRagdollSettled()) << "a falling body still follows the network";
    // Being active and being settled are separate states. The pool's wrapper makes the ragdoll
    // active at once, while settled waits for this flag, which reaches the handler through the
    // actor.
    pxActor->ActivateRagdoll();
    EXPECT_TRUE(pxActor->IsRagdollSettled());
    // Releasing the body has to clear the settled state as well, or the actor would count as
    // settled with no ragdoll to rest on.
    pxHandler->StopRagdoll(false);
    EXPECT_FALSE(pxMovesView->IsRagdollActive());
    EXPECT_FALSE(pxActor->IsRagdollSettled());
}

TEST_F(VertebrateRagdollTest, AFadingBodyLiftsEveryBoneByTheFallOfItsRemovalRatio)
{
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_TRUE(pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation()));
    Kelto_Ragdoll_Wrapper* pxWrapper = pxHandler->FindRagdollWrapper();
    ASSERT_NE(pxWrapper, nullptr);
    // Not fading: no lift, the body is left to its simulation.
    pxHandler->Update();
    EXPECT_FALSE(pxHandler->IsRagdollBodyActive());
    EXPECT_FLOAT_EQ(pxHandler->GetPreviousRemovalRatio(), 1.0f);

    // Half of the one-second fade gone.
    pxWrapper->SetFadeEnabled(true);
    pxWrapper->StartFade();
    // Four steps of 0.125 s take 0.5 s off the one-second fade. Both values are exact in binary,
    // so the timer lands on 0.5 without rounding drift. The wrapper is updated by hand because
    // nothing else in this test does so.
    for (u32 u = 0; u < 4; ++u)
    {
        m_xClock.StepFrames(1, 0.125f);
        pxWrapper->Update(nullptr);
    }
    ASSERT_TRUE(pxHandler->IsRagdollFading());
    ASSERT_FLOAT_EQ(pxWrapper->GetFadeTimer(), 0.5f);

    Kelto_Animation* pxAnimation = pxHandler->GetAnimation();
    // FollowRagdoll moves the bones of an existing pose, so one has to be built first. It must not
    // be rebuilt between the two readings, or the lift would be lost and the difference would
    // measure the animation instead.
    pxAnimation->UpdateAndPlaySounds(Kelto_Timers::GetFrameTime(), true);
    Kelto_Hierarchy_Tween* pxPose = pxAnimation->GetPose();
    ASSERT_NE(pxPose, nullptr);
    std::vector<f32> afBefore;
    for (u32 u = 0; u < 4; ++u)
        afBefore.push_back(pxPose->GetBone(u).m_xPosition.y);
    // The lift is the previous ratio minus the present one: 1.0 - 0.5 = 0.5 units on each of the
    // four bones. The present ratio is then stored as the previous one, so the next call starts
    // from 0.5.
    pxHandler->FollowRagdoll();
    for (u32 u = 0; u < 4; ++u)
        EXPECT_NEAR(pxPose->GetBone(u).m_xPosition.y - afBefore[u], 0.5f, 1e-5f) << u;
    EXPECT_FLOAT_EQ(pxHandler->GetPreviousRemovalRatio(), 0.5f);
    // The body follows the animation now.
    EXPECT_TRUE(pxHandler->IsRagdollBodyActive());
    EXPECT_TRUE(pxActor->IsRagdollSettled());

    // The same ratio again lifts nothing more.
    for (u32 u = 0; u < 4; ++u)
        afBefore[u] = pxPose->GetBone(u).m_xPosition.y;
    // With the timer unchanged the difference is 0.5 - 0.5 = 0. If the stored ratio were not
    // updated, each frame would raise the body by another half unit.
    pxHandler->FollowRagdoll();
    for (u32 u = 0; u < 4; ++u)
        EXPECT_NEAR(pxPose->GetBone(u).m_xPosition.y, afBefore[u], 1e-5f) << u;

    pxActor->DeactivateRagdoll();
    EXPECT_FALSE(pxHandler->IsRagdollBodyActive());
}

TEST_F(VertebrateRagdollTest, AnActorGoesLimpOverItsOwnAnimationInstance)
{
    // This view is made from the animation itself, so the skin has to match the ragdoll's three
    // bones, which is why the actor uses the own-view blueprint. The source is replaced before
    // Make so that the actor is created with it.
    VRH::SetRagdollAnimationSource(&Kelto_Animation_RagdollView::Of);
    Talmor_ClientEntity_Actor* pxActor = Make(uVRT_ACTOR, uVRT_BP_OWN_VIEW);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_TRUE(pxHandler && pxHandler->GetAnimation());
    Kelto_Animation* pxAnimation = pxHandler->GetAnimation();
    EXPECT_EQ(pxActor->GetSkinInstance().GetAnimation(), pxAnimation) << "the actor's skin instance owns it";
    ASSERT_TRUE(pxHandler->CanStartRagdoll());
    pxActor->SetHealth(0.0f, 0.0f);
    pxHandler->StartDeathAnimation(0x0BADDEAD);
    // Read before the hand-over so that the later check proves the ragdoll set the flag and not
    // the actor's set-up.
    EXPECT_EQ(pxActor->GetSkinInstance().GetFlags() & Kelto_Skin_Instance::FLAG_RENDER_C, 0u);
    pxHandler->Update();
    ASSERT_TRUE(pxHandler->IsRagdoll());
    EXPECT_NE(pxActor->GetSkinInstance().GetFlags() & Kelto_Skin_Instance::FLAG_RENDER_C, 0u)
        << "the skin is marked while the body has the pose";
    Kelto_Ragdoll_Wrapper* pxWrapper = pxActor->GetRagdollWrapper();
    ASSERT_NE(pxWrapper, nullptr);
    const Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper->GetRagdoll();
    ASSERT_NE(pxRagdoll, nullptr);
    ASSERT_NE(pxRagdoll->GetAnimation(), nullptr);
    EXPECT_EQ(pxRagdoll->GetAnimation(), pxAnimation->GetRagdollAnimation()) << "one view per animation";
    EXPECT_EQ(pxRagdoll->GetAnimation()->GetAnimationInstance(), pxAnimation);
    EXPECT_EQ(pxRagdoll->GetAnimation()->GetSkinBoneCount(), 3u);
    EXPECT_EQ(pxRagdoll->GetAnimation()->GetOwnerGuid(), pxAnimation->GetEntityGuid());

    // The bodies write the animation's pose: world transforms, counted as a change of its bone data.
    const u32 uVersion = pxAnimation->GetBoneDataVersion();
    Kelto_Physics_Ragdoll::UpdateAllAnimations();
    const Kelto_Hierarchy_Tween* pxPose = pxAnimation->GetPose();
    ASSERT_NE(pxPose, nullptr);
    EXPECT_TRUE(pxPose->IsValid());
    EXPECT_TRUE(pxPose->IsPositionDataInWorldspace());
    EXPECT_NE(pxAnimation->GetBoneDataVersion(), uVersion);
    Kelto_Vector_3 xBone;
    ASSERT_TRUE(pxAnimation->GetBoneTransform(0, &xBone, nullptr, true));
    const Kelto_Vector_3 xPosed = pxPose->GetBone(0).m_xPosition;
    // The actor stands at x = 2, so applying its transform to a bone that is already in world
    // space would put x off by 2, far outside the tolerance. The y check cannot show that mistake,
    // since the actor's y is 0.
    EXPECT_NEAR(xBone.x, xPosed.x, 1e-4f) << "a world-space pose is read as it stands";
    EXPECT_NEAR(xBone.y, xPosed.y, 1e-4f);

    pxHandler->StopRagdoll(true);
    EXPECT_FALSE(pxHandler->IsRagdoll());
    EXPECT_EQ(pxActor->GetSkinInstance().GetFlags() & Kelto_Skin_Instance::FLAG_RENDER_C, 0u);
}

namespace
{
void VertebrateRagdollIgnoreLine(const Kelto_UnicodeChar*) {}

// Runs one console line and fails the test if it is not carried out. The check does not stop the
// caller, so a failed line still lets the test reach its clean-up.
void VertebrateRagdollConsole(const char16_t* wszLine)
{
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, &VertebrateRagdollIgnoreLine);
    EXPECT_TRUE(bResult);
}
} // namespace

TEST_F(VertebrateRagdollTest, ACarriedDeadBodyIsPinnedToItsCarrierUntilItIsDropped)
{
    VRH::SetRagdollAnimationSource(&Kelto_Animation_RagdollView::Of);
    // Console and variable may already exist when other tests ran first, so each is created only
    // if it is not there, and the console is shut down at the end only if it was started here.
    const bool bOwnConsole = !Kelto_CommandConsole::IsInitialised();
    if (bOwnConsole)
        Kelto_CommandConsole::Initialise();
    if (!Kelto_CommandConsole::VarExists(u"Talmor.Actor.RagdollWhenCarried"))
        Talmor_ClientEntity_Actor::RegisterConsoleVariables();
    VertebrateRagdollConsole(u"Talmor.Actor.RagdollWhenCarried 1");
    // The carrier's skin has the carry node.
    Kelto_Hierarchy* pxCarrierSkin = Kelto_Animation_System::FindSkin(Kelto_GetHashID("vertebrate_ragdoll_skin"));
    ASSERT_NE(pxCarrierSkin, nullptr);
    Kelto_Hierarchy_MarkerPoint xNode;
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        xNode.m_afOrientation[k] = afIdentity[k];
    xNode.m_afPosition[0] = 0.0f;
    xNode.m_afPosition[1] = 1.2f;
    xNode.m_afPosition[2] = 0.0f;
    xNode.m_iBoneIndex = -1;
    xNode.m_uNameHash = Talmor_ClientEntity_Actor::CARRIER_RAGDOLL_NODE;
    // The skin is found by hash in the animation system and shared with every actor that uses it.
    // The marker must be there before the carrier is pinned to, and it is taken off again at the
    // end so that other tests see the skin unchanged.
    pxCarrierSkin->GetSkeleton().m_axMarkerPoints.push_back(xNode);

    // The carrier keeps the four-bone skin that has the node. The body uses the three-bone skin,
    // since it is the one that becomes a ragdoll over its own animation.
    Talmor_ClientEntity_Actor* pxCarrier = Make(uVRT_ACTOR + 1);
    Talmor_ClientEntity_Actor* pxBody = Make(uVRT_ACTOR, uVRT_BP_OWN_VIEW);
    ASSERT_TRUE(pxCarrier->GetAnimationHandler() && pxCarrier->GetAnimationHandler()->GetAnimation());
    Kelto_Animation* pxCarrierAnimation = pxCarrier->GetAnimationHandler()->GetAnimation();
    pxBody->SetHealth(0.0f, 0.0f);
    pxBody->SetCarrierGuid(pxCarrier->GetGuid());
    // The state is set last because it acts at once: the ragdoll and its pin are expected with no
    // Update in between, so health and carrier guid must already be in place.
    pxBody->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    ASSERT_TRUE(pxBody->IsRagdoll());
    const Kelto_Physics_Ragdoll* pxRagdoll = pxBody->GetRagdollWrapper()->GetRagdoll();
    ASSERT_NE(pxRagdoll, nullptr);

    // The pin hangs on the carrier's animation, not on the body's. The cast gives null both for a
    // missing attachment and for one of another type, so the check below covers both.
    auto* pxPin = dynamic_cast<Kelto_AnimationAttachment_Ragdoll*>(pxCarrierAnimation->FindAttachmentByID(
        static_cast<s32>(Talmor_ClientEntity_Actor::CARRIED_RAGDOLL_ATTACHMENT_ID)));
    ASSERT_NE(pxPin, nullptr);
    EXPECT_EQ(pxPin->GetRagdollHandle(), pxBody->GetRagdollWrapper()->GetRagdollHandle());
    EXPECT_EQ(pxPin->GetRagdollMarkerHash(), Talmor_ClientEntity_Actor::CARRIED_RAGDOLL_MARKER);
    ASSERT_NE(pxPin->GetConstraint(), nullptr);
    EXPECT_EQ(pxRagdoll->GetConstraintList().GetFirst(), pxPin->GetConstraint()) << "made in the ragdoll";
    const Kelto_Physics_Constraint_OneBody& rxConstraint = pxPin->GetConstraint()->m_xConstraint;
    EXPECT_FLOAT_EQ(rxConstraint.m_fSwingLimit1, 0.1f);
    EXPECT_FLOAT_EQ(rxConstraint.m_fSwingLimit2, 0.1f);
    EXPECT_FLOAT_EQ(rxConstraint.m_fTwistLimit, 0.1f);
    // The limits are checked twice, as values above and as option bits here, because a limit value
    // means nothing to the constraint unless its option is switched on.
    const u32 uLimits = Kelto_Physics_Constraint::OPTION_SWING_LIMIT_1 | Kelto_Physics_Constraint::OPTION_SWING_LIMIT_2 |
                        Kelto_Physics_Constraint::OPTION_TWIST_LIMIT;
    EXPECT_EQ(rxConstraint.m_uOptions & uLimits, uLimits);
    // Dragged to where the carrier's node is.
    Kelto_Vector_3 xNodeWorld;
    ASSERT_TRUE(pxPin->GetWorldTransform(&xNodeWorld, nullptr));
    EXPECT_NEAR(rxConstraint.m_xWorldAnchor.y, xNodeWorld.y, 1e-4f);

    // Dropping has to undo both ends: the attachment leaves the carrier's animation and the
    // constraint leaves the ragdoll. The ragdoll is read again afterwards, so it has to outlive
    // its pin.
    pxBody->SetCarriedState(TALMOR_ACTORCARRIED_DROPPED);
    EXPECT_EQ(pxCarrierAnimation->FindAttachmentByID(
                  static_cast<s32>(Talmor_ClientEntity_Actor::CARRIED_RAGDOLL_ATTACHMENT_ID)),
              nullptr);
    EXPECT_EQ(pxRagdoll->GetConstraintList().GetFirst(), nullptr) << "the constraint left the ragdoll";

    pxCarrierSkin->GetSkeleton().m_axMarkerPoints.pop_back();
    VertebrateRagdollConsole(u"Talmor.Actor.RagdollWhenCarried 0");
    if (bOwnConsole)
        Kelto_CommandConsole::Shutdown();
}

namespace
{
const u32 uVRT_FACE_BANK = 0xAB0002A0;
const u32 uVRT_FACE = 0xAB0002A1;
// SetUp does not load this face, so it stands for a face the actor names but the system cannot
// find until a test loads it.
const u32 uVRT_FACE_ELSEWHERE = 0xAB0002A2;

// Adds a resource bank with one loaded face to the ragdoll fixture, so the same actors can be
// tested with a face and with a body that takes it away.
class VertebrateFaceTest : public VertebrateRagdollTest
{
protected:
    void SetUp() override
    {
        VertebrateRagdollTest::SetUp();
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uVRT_FACE_BANK, "TestLevel37 faces", 3));
        LoadFace(uVRT_FACE);
    }
    void TearDown() override
    {
        // The actors are shut down first, while the facial system can still unregister their
        // handlers. Then the system drops its faces, and last goes the bank.
        VertebrateRagdollTest::TearDown();
        Kelto_FacialAnimation_System::ResetForLevel();
        Kelto_Resource_System::DestroyResourceBank(uVRT_FACE_BANK);
    }
    // A face of one muscle group, so that its group on the actor's animation holds a controller.
    static void LoadFace(u32 uFace)
    {
        Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindOrCreateFace(uFace);
        pxFace->SetNumMuscleGroups(1);
        pxFace->GetMuscleGroup(0)->Set(0, 1, Kelto_FacialTest_Anim("vertebrate_face_smile"), 0);
    }
    // The actor's own set-up reports what this fixture leaves out; only the face's reports count.
    static std::string FacialReports(const Kelto_TestAssertCapture& rxAsserts)
    {
        // Reports are kept by the path of the file that raised them, so an empty result means that
        // no facial animation source complained, whatever the rest of the set-up reported.
        std::string sText;
        for (const Kelto_TestAssertCapture::Report& r : rxAsserts.Reports())
            if (r.sFile.find("facialanimation") != std::string::npos)
                sText += r.sMessage + "\n";
        return sText;
    }
    static Kelto_AnimationController_Group* FaceGroup(VRH* pxHandler)
    {
        // Null means the animation has no facial group. The tests use this to tell whether a face
        // is being animated at all, apart from whether a handler is registered.
        return pxHandler->GetAnimation()->GetControllerGroup(Kelto_GetHashID("FacialAnimation"));
    }
};
} // namespace

TEST_F(VertebrateFaceTest, AnActorWithALoadedFaceAnimatesItUnderItsGuid)
{
    struct Case
    {
        const char* szName;
        u32 uFaceAtCreation;
        u32 uFaceAfterCreation;
        bool bRegisteredAtCreation;
        bool bRegisteredAfterUpdate;
    };
    // A hash of 0 means no face in the first column and no later change in the second. The two
    // registration columns differ only where the face arrives after creation, which an Update has
    // to notice.
    const Case axCases[] = {
        {"face known at creation", uVRT_FACE, 0, true, true},
        // The create data names the face after the actor's animations exist.
        {"face given after creation", 0, uVRT_FACE, false, true},
        {"no face", 0, 0, false, false},
        // A face no bank holds is neither registered nor reported every frame.
        {"face not loaded", uVRT_FACE_ELSEWHERE, 0, false, false},
    };
    u32 uGuid = uVRT_ACTOR;
    for (const Case& c : axCases)
    {
        // The capture is made anew for each row and before its actor, so reports from creation
        // count and those of an earlier row do not.
        Kelto_TestAssertCapture xAsserts;
        VertebrateFacedActor* pxActor = Make(++uGuid, uVRT_BP, c.uFaceAtCreation);
        VRH* pxHandler = pxActor->GetAnimationHandler();
        ASSERT_TRUE(pxHandler && pxHandler->GetAnimation()) << c.szName;
        EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uGuid) != nullptr, c.bRegisteredAtCreation)
            << c.szName;
        if (c.uFaceAfterCreation)
            pxActor->SetFace(c.uFaceAfterCreation);
        // Several frames are run so that a report raised on each update would show up. The handler
        // goes before the facial system, so a face registered in this step is animated in the same
        // step.
        for (u32 u = 0; u < 3; ++u)
        {
            m_xClock.StepFrames(1, 0.1f);
            pxHandler->Update();
            Kelto_FacialAnimation_System::Update();
        }
        EXPECT_EQ(FacialReports(xAsserts), "") << c.szName;
        Kelto_FacialAnimation_AnimationHandler* pxFace = Kelto_FacialAnimation_AnimationHandler::FindByGUID(uGuid);
        ASSERT_EQ(pxFace != nullptr, c.bRegisteredAfterUpdate) << c.szName;
        if (!pxFace)
        {
            EXPECT_EQ(FaceGroup(pxHandler), nullptr) << c.szName;
            continue;
        }
        EXPECT_EQ(pxFace->GetFaceHash(), uVRT_FACE) << c.szName;
        EXPECT_TRUE(pxFace->IsEnabled()) << c.szName;
        // Animated out to 10 units at a 53 degree view: (10 x 0.925025) squared.
        EXPECT_NEAR(pxFace->GetMaxDistanceSquared(), 85.567f, 1e-2f) << c.szName;
        const Kelto_AnimationController_Group* pxGroup = FaceGroup(pxHandler);
        ASSERT_NE(pxGroup, nullptr) << c.szName;
        EXPECT_EQ(pxGroup->GetPriority(), 128u) << c.szName;
        EXPECT_EQ(pxGroup->GetParentHashID(), KELTO_ANIMATION_ROOT_GROUP_HASH) << c.szName << ": no parent group";
        EXPECT_EQ(pxFace->GetAnimationGroupHash(), pxGroup->GetHashID()) << c.szName;

        // Setting the skins again keeps the one handler.
        pxHandler->SetupSkinsFrom(pxHandler->GetSkinHash(0), pxHandler->GetSkinHash(1));
        pxHandler->Update();
        EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uGuid), pxFace) << c.szName;
    }
    // Four actors are alive at this point, and two of them, those with the loaded face, have a
    // handler.
    EXPECT_EQ(Kelto_FacialAnimation_System::GetNumAnimationHandlers(), 2u);

    // A face loaded later is found at the next update.
    LoadFace(uVRT_FACE_ELSEWHERE);
    // The last actor made belongs to the row whose face was not loaded, and uGuid still holds its
    // guid, 4292 + 4 = 4296.
    Talmor_ClientEntity_Actor* pxLate = m_apxActors.back();
    pxLate->GetAnimationHandler()->Update();
    Kelto_FacialAnimation_AnimationHandler* pxFace = Kelto_FacialAnimation_AnimationHandler::FindByGUID(uGuid);
    ASSERT_NE(pxFace, nullptr);
    EXPECT_EQ(pxFace->GetFaceHash(), uVRT_FACE_ELSEWHERE);
}

TEST_F(VertebrateFaceTest, ShutdownAndARagdollTakeTheFaceAway)
{
    VertebrateFacedActor* pxActor = Make(uVRT_ACTOR, uVRT_BP, uVRT_FACE);
    VRH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_TRUE(pxHandler && pxHandler->GetAnimation());
    // Registering the handler is not enough for the group: the system's update puts it on the
    // animation.
    Kelto_FacialAnimation_System::Update();
    ASSERT_NE(FaceGroup(pxHandler), nullptr);
    Kelto_TestAssertCapture xAsserts;

    // The body goes limp: the face stops and its group leaves the animation.
    ASSERT_TRUE(pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation()));
    pxHandler->Update();
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uVRT_ACTOR), nullptr);
    EXPECT_EQ(FaceGroup(pxHandler), nullptr);
    // The group must stay away when the facial system runs again, so removing it once without
    // unregistering the handler would not do.
    Kelto_FacialAnimation_System::Update();
    EXPECT_EQ(FaceGroup(pxHandler), nullptr) << "nothing animates the face of a ragdoll";

    // Back on its feet, the actor's face animates again.
    pxHandler->StopRagdoll(false);
    pxHandler->Update();
    Kelto_FacialAnimation_System::Update();
    EXPECT_NE(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uVRT_ACTOR), nullptr);
    EXPECT_NE(FaceGroup(pxHandler), nullptr);

    // Shutdown unregisters and deletes it; a second actor's face is left alone.
    Make(uVRT_ACTOR + 1, uVRT_BP, uVRT_FACE);
    // The animation goes with the shutdown: the face and its eye modifier go before it.
    pxActor->PreDestructionShutdown();
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uVRT_ACTOR), nullptr);
    EXPECT_NE(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uVRT_ACTOR + 1), nullptr);
    EXPECT_EQ(FacialReports(xAsserts), "");
}

TEST_F(VertebrateFaceTest, AfterALevelResetShutdownLeavesTheGuidToItsNewHandler)
{
    VertebrateFacedActor* pxActor = Make(uVRT_ACTOR, uVRT_BP, uVRT_FACE);
    ASSERT_NE(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uVRT_ACTOR), nullptr);
    // The reset empties the registry while the actor still holds the handler it had made. From
    // here on its guid is free for another owner.
    Kelto_FacialAnimation_System::ResetForLevel();
    std::unique_ptr<Kelto_Animation> pxOwn = Kelto_FacialTest_MakeAnimation();
    // Declared after the animation it points to, so it is destroyed before it.
    Kelto_FacialTestHandler xOther(uVRT_FACE, pxOwn.get());
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(uVRT_ACTOR, &xOther));

    Kelto_TestAssertCapture xAsserts;
    pxActor->PreDestructionShutdown();
    // Shutdown must remove the registration only if it is the actor's own handler. Going by the
    // guid alone would throw out this newer one.
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uVRT_ACTOR), &xOther);
    EXPECT_EQ(FacialReports(xAsserts), "");
    // The other handler is a local of this test, so it is taken out before it goes out of scope.
    // Otherwise the system would still point to it when TearDown runs.
    EXPECT_TRUE(Kelto_FacialAnimation_System::RemoveAnimationHandler(uVRT_ACTOR));
}
