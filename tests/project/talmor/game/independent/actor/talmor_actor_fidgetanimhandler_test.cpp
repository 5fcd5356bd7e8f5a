// Idle fidgets of an actor: rest time counted while the actor is free, the sequence started at the
// threshold and configured in order, meta-tag changes, death, the forced template, bespoke animations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "support/kelto_test_clock.h"

namespace
{
const char* const FIDGET_SKIN = "fidget_test_skin";
const u32 FIDGET_ACTOR = 4200;

// The game-scene sequence handler: records the calls, plays until told to stop.
class FidgetSequenceDouble : public Talmor_Actor_FidgetSequence
{
public:
    // The list belongs to the services double and is only referenced here, so the "destroyed"
    // entry can still be read after the handler has deleted the sequence.
    explicit FidgetSequenceDouble(std::vector<std::string>& rasCalls) : m_rasCalls(rasCalls) {}
    ~FidgetSequenceDouble() override { m_rasCalls.push_back("destroyed"); }
    // Only the presence of an animation is recorded: a non-null pointer gives "SetAnimation 1",
    // null gives "SetAnimation 0".
    void SetAnimation(Kelto_Animation* px) override { Note("SetAnimation", px != nullptr); }
    void SetGroupParentAndPriority(u32 uParent, u32 uPriority) override
    {
        Note("SetGroupParentAndPriority", uParent, uPriority);
    }
    void SetAnimatedTweenGroup(bool b) override { Note("SetAnimatedTweenGroup", b); }
    void SetStopPreviousAnimations(bool b) override { Note("SetStopPreviousAnimations", b); }
    void SetGroupOption(bool b) override { Note("SetGroupOption", b); }
    void SetDestroyGroupWhenFinished(bool b) override { Note("SetDestroyGroupWhenFinished", b); }
    void SetSamePriorityForAll(bool b) override { Note("SetSamePriorityForAll", b); }
    void SetUseParentGroup(bool b) override { Note("SetUseParentGroup", b); }
    void SetTemplateAnimationPriority(u32 u) override { Note("SetTemplateAnimationPriority", u); }
    void SetSequenceAnimationPriority(u32 u) override { Note("SetSequenceAnimationPriority", u); }
    // Kept out of the call list and counted instead. The start update already feeds a sequence, so
    // noting it would break the exact list comparison in TheSequenceIsConfiguredInOrder.
    void SetSequence(const Kelto_MetaTag_Query& xQuery, const Vesk_GS2_AnimSequenceData& xSequence) override
    {
        m_xLastSequence = xSequence;
        m_uLastTags = xQuery.uNumElements;
        ++m_iSetSequence;
    }
    void UpdateAnimations(const Kelto_MetaTag_Query&) override { ++m_iUpdates; }
    void StopAnimations(f32 fBlend) override { m_afStops.push_back(fBlend); }
    bool IsPlaying() const override { return m_bPlaying; }
    f32 GetCurrentTime() const override { return m_fNow; }

    bool m_bPlaying = true;
    // A fixed time that no rest time in these tests reaches, so a start time of 7.5 can only have
    // come from the sequence's own clock.
    f32 m_fNow = 7.5f;
    Vesk_GS2_AnimSequenceData m_xLastSequence;
    u32 m_uLastTags = 0;
    int m_iSetSequence = 0;
    int m_iUpdates = 0;
    std::vector<f32> m_afStops;

private:
    // Flags arrive as 1 or 0 through the conversion to u32. 0xFFFF means there is no second value,
    // so a real second argument of 0xFFFF would not be written. Parent 0 with priority 13312
    // becomes "SetGroupParentAndPriority 0 13312".
    void Note(const char* sz, u32 uA, u32 uB = 0xFFFF)
    {
        m_rasCalls.push_back(std::string(sz) + " " + std::to_string(uA) + (uB != 0xFFFF ? " " + std::to_string(uB) : ""));
    }
    std::vector<std::string>& m_rasCalls;
};

class FidgetServicesDouble : public Talmor_Actor_FidgetServices
{
public:
    // The handler that asked for the sequence deletes it; m_pxLast is only a view and is valid
    // until then. A test that ends the sequence has to look at the call list afterwards, not at
    // m_pxLast.
    Talmor_Actor_FidgetSequence* CreateSequence() override
    {
        m_pxLast = new FidgetSequenceDouble(m_asCalls);
        return m_pxLast;
    }
    bool IsOwnSequencePlaying(Talmor_ClientEntity_Actor&) override { return m_bOwnSequence; }
    // Overwrites the caller's query with the test's tags, so editing m_xTags between two steps is
    // how a test makes the actor's tags change.
    void GetMetaTags(Talmor_ClientEntity_Actor&, Kelto_MetaTag_Query& rxQuery) override { rxQuery = m_xTags; }

    std::vector<std::string> m_asCalls;
    FidgetSequenceDouble* m_pxLast = nullptr;
    bool m_bOwnSequence = false;
    Kelto_MetaTag_Query m_xTags;
};

// An animation handler whose state data the test chooses.
class FidgetOwnerHandler : public Talmor_Actor_AnimationHandler
{
public:
    // The animation is built from the skin's hash, so SetUp registers that skin before it makes
    // this handler.
    explicit FidgetOwnerHandler(Talmor_ClientEntity_Actor* pxActor) : Talmor_Actor_AnimationHandler(pxActor)
    {
        m_pxAnimation = new Kelto_Animation(Kelto_GetHashID(FIDGET_SKIN));
    }
    ~FidgetOwnerHandler() override { delete m_pxAnimation; }
    bool CreateSkinnedAnimation() override { return true; }
    void PlayStateAnimations(const Talmor_Actor_AnimStateData*, const Talmor_Actor_AnimStateData*, bool, f32, f32, f32,
                             bool) override
    {
    }
    void PauseStateAnimations() override {}
    void ResumeStateAnimations() override {}
    bool IsRegionAnimationFinished() override { return false; }
    bool SetStateAnimationsFlag() override { return false; }
    const Talmor_Actor_AnimStateData* GetCurrentAnimStateData() override { return m_pxState; }
    // Clearing the pointer matters as much as the delete: the destructor deletes it again, which
    // does nothing on null.
    void DropAnimation()
    {
        delete m_pxAnimation;
        m_pxAnimation = nullptr;
    }
    const Talmor_Actor_AnimStateData* m_pxState = nullptr;
};

class FidgetAnimHandlerTest : public ::testing::Test
{
protected:
    // The order counts: the skin comes before the owner that builds an animation from it, the
    // lists before the actor that joins them, and the pending GUID before the actor's constructor.
    // Health 100 and state bit 10 leave the actor alive and free, so rest time runs unless a test
    // interferes. Template 31 is the value the tests look for later.
    void SetUp() override
    {
        Kelto_TestAnimationSkin(FIDGET_SKIN, 3);
        Talmor_Actor_FidgetAnimHandler::SetServices(&m_xServices);
        // The actor joins the classified lists.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::SetPendingCreationGuid(FIDGET_ACTOR);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetHealth(100.0f, 0.0f);
        m_pxActor->SetStateBit10(true);
        m_xState.m_uFidgetTemplate = 31;
        m_pxOwner.reset(new FidgetOwnerHandler(m_pxActor));
        m_pxOwner->m_pxState = &m_xState;
        m_pxFidget.reset(new Talmor_Actor_FidgetAnimHandler(m_pxActor, m_pxOwner.get()));
        // The handler is not updated here, so this frame adds nothing to the rest time the tests
        // count.
        m_xClock.StepFrames(1);
    }
    // Goes backwards through SetUp: the fidget handler holds plain pointers to the owner and the
    // actor and goes first, and the lists stay up until the actor has left them.
    void TearDown() override
    {
        m_pxFidget.reset();
        m_pxOwner.reset();
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Talmor_Actor_FidgetAnimHandler::SetServices(nullptr);
    }
    void MakeAI() { m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_AI, true); }
    // One frame of fSeconds, then the handler's update.
    void Step(f32 fSeconds)
    {
        // The clock moves first so that the update sees this frame's length; the other way round
        // it would count the previous frame.
        m_xClock.StepFrames(1, fSeconds);
        m_pxFidget->Update();
    }

public:
    // Public because the table of busy cases reaches these members through a reference to this
    // class, which protected access would refuse from within a derived test.
    Kelto_TestClock m_xClock;
    bool m_bOwnLists = false;
    FidgetServicesDouble m_xServices;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
    Talmor_Actor_AnimStateData_Single m_xState;
    std::unique_ptr<FidgetOwnerHandler> m_pxOwner;
    std::unique_ptr<Talmor_Actor_FidgetAnimHandler> m_pxFidget;
};
} // namespace

// 0.125 is exact in binary, so the sums carry no rounding: 4 frames give 0.5 and 24 give 3.0. The
// inner loop covers frames 1 to 3 or 1 to 23, where no sequence may exist yet, and the step after
// it lands exactly on the threshold.
TEST_F(FidgetAnimHandlerTest, AnAIStartsAtHalfASecondAndAPlayerAtThree)
{
    for (bool bAI : {true, false})
    {
        SCOPED_TRACE(bAI ? "AI" : "player");
        m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_AI, bAI);
        // A new handler starts from zero rest and without a sequence, so the player's case does
        // not inherit the AI's half second.
        m_pxFidget.reset(new Talmor_Actor_FidgetAnimHandler(m_pxActor, m_pxOwner.get()));
        const int iFrames = bAI ? 4 : 24; // frames of 0.125 s
        for (int i = 1; i < iFrames; ++i)
        {
            Step(0.125f);
            EXPECT_EQ(m_pxFidget->GetSequence(), nullptr) << "frame " << i;
        }
        Step(0.125f);
        EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), bAI ? 0.5f : 3.0f);
        ASSERT_NE(m_pxFidget->GetSequence(), nullptr) << "started on the update that reached the threshold";
        EXPECT_TRUE(m_pxFidget->IsFidgeting());
        EXPECT_EQ(m_pxFidget->GetStoredFidgetTemplate(), 31u);
        // The start time is read from the sequence, not from the test clock, and the same value is
        // passed on in the sequence data.
        EXPECT_FLOAT_EQ(m_pxFidget->GetSequenceStartTime(), 7.5f);
        EXPECT_EQ(m_xServices.m_pxLast->m_xLastSequence.m_uAnimTemplateSequenceID, 31u);
        EXPECT_FLOAT_EQ(m_xServices.m_pxLast->m_xLastSequence.m_fStartTimer, 7.5f);
        EXPECT_EQ(m_xServices.m_pxLast->m_iUpdates, 1);
    }
}

TEST_F(FidgetAnimHandlerTest, TheSequenceIsConfiguredInOrder)
{
    MakeAI();
    for (int i = 0; i < 4; ++i)
        Step(0.125f);
    ASSERT_NE(m_pxFidget->GetSequence(), nullptr);
    // The comparison is exact, so an added, dropped or reordered setter call fails. 13312 is
    // 0x3400, the priority the bespoke animations are also expected to have.
    const std::vector<std::string> asExpected = {
        "SetAnimation 1",           "SetGroupParentAndPriority 0 13312", "SetAnimatedTweenGroup 1",
        "SetStopPreviousAnimations 1", "SetGroupOption 1",                "SetDestroyGroupWhenFinished 0",
        "SetSamePriorityForAll 1",  "SetUseParentGroup 1",               "SetTemplateAnimationPriority 13312",
        "SetSequenceAnimationPriority 13312"};
    EXPECT_EQ(m_xServices.m_asCalls, asExpected);
}

TEST_F(FidgetAnimHandlerTest, BusyActorsAndChangedTagsRestartTheRest)
{
    MakeAI();
    Step(0.125f);
    Step(0.125f);
    EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), 0.25f);
    // Going from no tags to one counts as a change. The update that notices it leaves the rest at
    // 0 rather than 0.125, so counting resumes on the following frame.
    m_xServices.m_xTags.uNumElements = 1;
    m_xServices.m_xTags.axElements[0] = Kelto_MetaTag_QueryElement(0x77, 1);
    Step(0.125f);
    EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), 0.0f) << "new meta tags";
    Step(0.125f);
    EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), 0.125f) << "the same tags again";
    // Hash and element count stay the same here, so this fails if the comparison looks at those
    // alone.
    m_xServices.m_xTags.axElements[0].uFallbackMode = 2;
    Step(0.125f);
    EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), 0.0f) << "a changed mode";

    struct Busy
    {
        const char* szName;
        void (*pfnSet)(FidgetAnimHandlerTest&, bool);
    };
    // Each entry switches one cause on or off. Bit 10 is inverted because a set bit means the
    // actor is free; the others are busy when set.
    const Busy axBusy[] = {
        {"not free (bit 10)", [](FidgetAnimHandlerTest& t, bool b) { t.m_pxActor->SetStateBit10(!b); }},
        {"scoped (bit 5)", [](FidgetAnimHandlerTest& t, bool b) { t.m_pxActor->SetScoped(b); }},
        {"own sequence", [](FidgetAnimHandlerTest& t, bool b) { t.m_xServices.m_bOwnSequence = b; }},
        {"movement state", [](FidgetAnimHandlerTest& t, bool b) { t.m_pxActor->SetMovementState(b ? 11u : 0u); }},
    };
    // The first step makes the rest time positive, so the 0 after the second step is a real reset.
    // Undoing the cause at the end lets the next row start from a free actor.
    for (const Busy& c : axBusy)
    {
        Step(0.125f);
        ASSERT_GT(m_pxFidget->GetRestTime(), 0.0f) << c.szName;
        c.pfnSet(*this, true);
        Step(0.125f);
        EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), 0.0f) << c.szName;
        c.pfnSet(*this, false);
    }
}

namespace
{
// A game move that plays until the test ends it, with the flag words the test gives it.
class FidgetHeldMove : public Talmor_Move
{
public:
    // The two flag words are stored separately: the game's word is written directly to the member,
    // the engine's goes through SetFlags.
    FidgetHeldMove(Kelto_Movement_System* pxSystem, u32 uHash, u32 uGameFlags, u32 uEngineFlags)
        : Talmor_Move(pxSystem, uHash)
    {
        m_uMoveFlags = uGameFlags;
        SetFlags(uEngineFlags, true);
    }
    const char* GetName() const override { return "FidgetHeldMove"; }
    // Accepting the start keeps the move current until the test stops it.
    bool Start(const Kelto_Message_MoveStart*) override { return true; }
    void SendStartMessage() override {}
};
} // namespace

// The second row sets a flag only in the engine's word, which catches a handler that reads the
// wrong one of the two. Rest time goes 0.125, 0.25 in the first row, 0.375 then 0 in the second,
// and 0.125 then 0 in the third, so it stays below the AI's 0.5 and no sequence starts.
TEST_F(FidgetAnimHandlerTest, OnlyAGameMoveThatAllowsFidgetsLetsTheRestRun)
{
    MakeAI();
    m_pxActor->SetMovementSystem(new Talmor_Movement_System(m_pxActor, m_pxActor));
    Talmor_Movement_System* pxSystem = m_pxActor->GetTalmorMovementSystem();
    ASSERT_NE(pxSystem, nullptr);
    const struct
    {
        const char* szCase;
        u32 uGameFlags;
        u32 uEngineFlags;
        bool bRests;
    } axCases[] = {
        {"the game move allows fidgets", TALMOR_MOVEFLAG_ALLOW_FIDGETS, 0, true},
        {"only the engine move's bit 8 (no finished message)", 0, KELTO_MOVEFLAG_NO_FINISHED_MESSAGE, false},
        {"neither", 0, 0, false},
    };
    // Increased for each move, so no two moves in the loop share a hash.
    u32 uHash = 0x4201;
    for (const auto& xCase : axCases)
    {
        Step(0.125f);
        ASSERT_GT(m_pxFidget->GetRestTime(), 0.0f) << xCase.szCase;
        ASSERT_TRUE(
            pxSystem->StartMove(new FidgetHeldMove(pxSystem, uHash++, xCase.uGameFlags, xCase.uEngineFlags), nullptr));
        const f32 fBefore = m_pxFidget->GetRestTime();
        Step(0.125f);
        if (xCase.bRests)
            EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), fBefore + 0.125f) << xCase.szCase;
        else
            EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), 0.0f) << xCase.szCase;
        // Without this the move would still be running during the next row's first step, which
        // needs a free actor to gain rest time.
        pxSystem->StopCurrentMove(true, true);
    }
}

// Takes the two conditions apart: first the rest is lost while the sequence plays on, then the
// sequence itself stops playing.
TEST_F(FidgetAnimHandlerTest, IsFidgetingNeedsTheRestAndAPlayingSequence)
{
    MakeAI();
    for (int i = 0; i < 4; ++i)
        Step(0.125f);
    ASSERT_TRUE(m_pxFidget->IsFidgeting());
    // Busy again: the rest time drops below the threshold while the sequence still plays.
    m_pxActor->SetScoped(true);
    // Being scoped resets the rest but does not cut the sequence off. The handler goes on feeding
    // it, now with 0xFFFFFFFF, the value that GetFidgetTemplate returns when there is no template.
    Step(0.125f);
    ASSERT_NE(m_pxFidget->GetSequence(), nullptr);
    EXPECT_TRUE(m_pxFidget->GetSequence()->IsPlaying());
    EXPECT_FALSE(m_pxFidget->IsFidgeting());
    EXPECT_EQ(m_xServices.m_pxLast->m_xLastSequence.m_uAnimTemplateSequenceID, 0xFFFFFFFFu)
        << "the sequence is fed no template";
    EXPECT_FLOAT_EQ(m_pxFidget->GetSequenceStartTime(), 7.5f);
    // Once it stops playing it is released.
    m_xServices.m_pxLast->m_bPlaying = false;
    // The handler notices the end by asking IsPlaying during its update, so the release needs one
    // more step.
    Step(0.125f);
    EXPECT_EQ(m_pxFidget->GetSequence(), nullptr);
    EXPECT_EQ(m_xServices.m_asCalls.back(), "destroyed");
}

// Death leads to a stop request with a 0.1 blend on each update, two steps giving two stops, while
// the rest time is frozen rather than reset.
TEST_F(FidgetAnimHandlerTest, ADeadActorsSequenceStopsEveryUpdate)
{
    MakeAI();
    for (int i = 0; i < 4; ++i)
        Step(0.125f);
    ASSERT_NE(m_xServices.m_pxLast, nullptr);
    m_pxActor->SetHealth(0.0f, 0.0f);
    const f32 fRest = m_pxFidget->GetRestTime();
    Step(0.125f);
    Step(0.125f);
    ASSERT_EQ(m_xServices.m_pxLast->m_afStops.size(), 2u);
    EXPECT_FLOAT_EQ(m_xServices.m_pxLast->m_afStops[0], 0.1f);
    EXPECT_FLOAT_EQ(m_pxFidget->GetRestTime(), fRest) << "no rest time counted";
    EXPECT_NE(m_pxFidget->GetSequence(), nullptr) << "the sequence object stays";
    // Still the one call from the start update: a dead actor's sequence is no longer fed.
    EXPECT_EQ(m_xServices.m_pxLast->m_iSetSequence, 1);
}

// Follows the template's order of precedence: a forced override, then the owner's state data, then
// 0xFFFFFFFF for none. The bespoke half plays the same hash twice to show how a clash is resolved.
TEST_F(FidgetAnimHandlerTest, TheForcedTemplateWinsAndBespokeAnimationsPlay)
{
    EXPECT_EQ(m_pxFidget->GetFidgetTemplate(), 31u);
    Talmor_Msg_Actor_ClientUpdate xRecord;
    xRecord.m_uForcedFidgetTemplateOverride = 0;
    xRecord.m_xPhysicalObject.m_fHealth = 100.0f;
    m_pxActor->ApplyReplicatedState(xRecord, 0.0f, false);
    ASSERT_EQ(m_pxActor->GetForcedFidgetTemplateOverride(), 0u);
    EXPECT_EQ(m_pxFidget->GetFidgetTemplate(), 0u) << "a forced 0 is a template";
    // 0xFFFFFFFF lifts the override, unlike 0, which is a template of its own. With the state data
    // removed as well, nothing is left to choose from.
    xRecord.m_uForcedFidgetTemplateOverride = 0xFFFFFFFFu;
    m_pxActor->ApplyReplicatedState(xRecord, 0.0f, false);
    m_pxOwner->m_pxState = nullptr;
    EXPECT_EQ(m_pxFidget->GetFidgetTemplate(), 0xFFFFFFFFu);

    Kelto_AnimationController* pxBespoke = m_pxFidget->PlayBespokeAnimation(0x4E55);
    ASSERT_NE(pxBespoke, nullptr);
    EXPECT_EQ(pxBespoke->GetHashID(), 0x4E55u);
    EXPECT_EQ(pxBespoke->GetFlags(), 0x1C00007u);
    EXPECT_EQ(pxBespoke->GetPriority(), 0x3400u);
    EXPECT_EQ(pxBespoke->GetParentHashID(), KELTO_ANIMATION_ROOT_GROUP_HASH);
    // The root's first child enters without a blend; the next one shows the tween it is given.
    Kelto_AnimationController* pxSecond = m_pxFidget->PlayBespokeAnimation(0x4E55);
    // The wanted hash 0x4E55 is already taken by the first controller, so the second gets the next
    // one, 0x4E56.
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_EQ(pxSecond->GetHashID(), 0x4E56u) << "a unique hash each";
    const Kelto_AnimationBlend_AnimatedTween* pxTween =
        dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxSecond->GetTween());
    ASSERT_NE(pxTween, nullptr);
    EXPECT_FLOAT_EQ(pxTween->GetTweenInDuration(), 0.2f);
    EXPECT_FLOAT_EQ(pxTween->GetTweenOutDuration(), 0.2f);
    // With the owner's animation gone there is nothing to attach a controller to, and the call
    // answers null.
    m_pxOwner->DropAnimation();
    EXPECT_EQ(m_pxFidget->PlayBespokeAnimation(0x4E55), nullptr);
}

namespace
{
// Gives the console test its own suite on the console fixture, as it needs no actor or clock.
class FidgetConsoleTest : public ConsoleTest
{
};
} // namespace

// The second registration must neither fail nor disturb the first: both variables exist afterwards
// and still read 0 and 0.5.
TEST_F(FidgetConsoleTest, TheRestOverridesAreRegisteredOnce)
{
    Talmor_Actor_FidgetAnimHandler::RegisterConsoleVariables();
    Talmor_Actor_FidgetAnimHandler::RegisterConsoleVariables();
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Animation.Fidget.RestMinTimerOverride"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Animation.Fidget.RestMaxTimerOverride"));
    EXPECT_FLOAT_EQ(Talmor_Actor_FidgetAnimHandler::GetRestMinTimerOverride(), 0.0f);
    EXPECT_FLOAT_EQ(Talmor_Actor_FidgetAnimHandler::GetRestMaxTimerOverride(), 0.5f);
}

// Without a test's services the rest restarts on the actor's own tags: calm, standing and still
// (the tags its game-scene sequences are chosen by).
TEST_F(FidgetAnimHandlerTest, TheDefaultServicesReadTheActorsOwnTags)
{
    // The services base class is itself usable, and its own GetMetaTags is what runs here, not the
    // double's.
    Talmor_Actor_FidgetServices xGame;
    Kelto_MetaTag_Query xQuery;
    // A stale count on purpose. The services must replace the query, not append to it, so exactly
    // three tags come back, compared in order.
    xQuery.uNumElements = 5;
    xGame.GetMetaTags(*m_pxActor, xQuery);
    std::vector<u32> auTags;
    for (u32 u = 0; u < xQuery.uNumElements; ++u)
        auTags.push_back(xQuery.axElements[u].uTagHash);
    EXPECT_EQ(auTags, (std::vector<u32>{0xD0CA6F27u, 109757398u, 3227604u}));
}
