/*
 * Tests a brain through the life of its behaviour stack: pushing, pausing, falling through to the
 * tree below, queuing messages, granting requests by priority, scheduled updates, lookup by owner
 * and the pools that behaviours live in. The test behaviours take their conduct from Configs and
 * Sizes and write their events to Log, so a test sets the conduct, drives the brain and reads the
 * order of events back. A brain starts inactive, and tests call Activate where that matters.
 * Pools, behaviour counts and the class table are static, so a test that shuts them down
 * initialises them again before it ends.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "tests/project/vesk/vesk_test_support.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functor.h"

using namespace vesk_test;

namespace
{

class BrainTest : public VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        m_pxBrain = new TestBrain(&m_xOwner);
    }
    void TearDown() override
    {
        delete m_pxBrain;
        VeskFixture::TearDown();
    }
    void Activate() { Post(*m_pxBrain, KELTO_MSG_ACTIVATE); }
    // Runs both halves of a brain's frame, because work held back during the update is done in
    // DoOnEndUpdate. It does not move SchedulerClock; tests of scheduled updates set that
    // themselves.
    void Frame(f32 fSeconds = 0.05f)
    {
        m_pxBrain->DoPerFrameUpdate(fSeconds);
        m_pxBrain->DoOnEndUpdate();
    }
    // Type ids of the stack, top first.
    std::vector<u32> Stack() const
    {
        std::vector<u32> auTypes;
        for (Vesk_Behaviour* px = m_pxBrain->GetTopBehaviour(); px; px = px->GetNextInStack())
            auTypes.push_back(px->GetType());
        return auTypes;
    }
    TestBrain* m_pxBrain = nullptr;
};

TEST_F(BrainTest, FinishedAndFailingTreesFallThroughAndAFinishingTopResumesTheOneBelow)
{
    Activate();
    m_pxBrain->PushBehaviourOfType(T_A, false);
    m_pxBrain->PushBehaviourOfType(T_B, false);
    m_pxBrain->PushBehaviourOfType(T_C, false);
    // The conduct is set after the pushes and still counts: trees pushed with false are not
    // started, so T_C is asked to activate only when the next frame reaches it.
    Configs()[T_C].bActivate = false;
    Configs()[T_B].bFinishOnFrame = true;
    EXPECT_EQ(Stack(), (std::vector<u32>{T_C, T_B, T_A}));

    // C fails to activate and falls through; B runs, finishes, and A takes over in the same update.
    Frame();
    EXPECT_EQ(Stack(), (std::vector<u32>{T_A}));
    // Log entries are the type ID, a colon and the event. T_A is 5001, T_B 5002, T_C 5003 and T_D
    // 5004, and At gives an entry's place in the log, so a smaller result means earlier.
    EXPECT_TRUE(Logged("5003:Destroy"));
    EXPECT_LT(At("5002:Frame"), At("5002:Stop"));
    EXPECT_LT(At("5002:Stop"), At("5001:Activate"));
    EXPECT_TRUE(m_pxBrain->GetTopBehaviour()->IsActive());

    // A tree pushed with a start pauses the one below, which resumes when it finishes.
    Configs()[T_D].bFinishOnFrame = true;
    // With true the tree is started during the push itself, and the one below is paused before any
    // frame has run.
    ASSERT_NE(m_pxBrain->PushBehaviourOfType(T_D, true), nullptr);
    EXPECT_TRUE(m_pxBrain->GetTopBehaviour()->GetNextInStack()->IsPaused());
    // Cleared so that At finds the events of the coming frame and not earlier ones of the same
    // name.
    Log().clear();
    Frame();
    EXPECT_EQ(Stack(), (std::vector<u32>{T_A}));
    EXPECT_LT(At("5004:Stop"), At("5001:Resume"));
    EXPECT_FALSE(m_pxBrain->GetTopBehaviour()->IsPaused());

    // A push whose start fails leaves the old top running.
    Configs()[T_E].bActivate = false;
    // The caller gets null and no longer has a behaviour to refer to; the tree that could not
    // start has already left the stack.
    EXPECT_EQ(m_pxBrain->PushBehaviourOfType(T_E, true), nullptr);
    EXPECT_EQ(Stack(), (std::vector<u32>{T_A}));
    EXPECT_FALSE(m_pxBrain->GetTopBehaviour()->IsPaused());
    m_pxBrain->RemoveAllBehaviours();
    Frame();
    // The count is static and takes in finished and refused trees as well, so 0 shows that these
    // gave their memory back too.
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 0u);
}

TEST_F(BrainTest, PostsDuringAnUpdateWaitUntilItEndsAndKeepTheirOrder)
{
    Activate();
    m_pxBrain->PushBehaviourOfType(T_A, true);
    // T_A posts these three from inside its own frame. They are logged as Msg5, Msg10 and Msg11,
    // and have to come after the Frame entry and in the order of posting.
    Configs()[T_A].ausPostOnFrame = {KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER, KELTO_MSG_LOCK};
    Frame();
    EXPECT_LT(At("5001:Frame"), At("5001:Msg5"));
    EXPECT_LT(At("5001:Msg5"), At("5001:Msg10"));
    EXPECT_LT(At("5001:Msg10"), At("5001:Msg11"));
    EXPECT_EQ(m_pxBrain->GetNumQueuedMessages(), 0u);

    // A message posted while the queue drains is handled in the same flush.
    Configs()[T_A].ausPostOnFrame.clear();
    m_pxBrain->SetShouldBufferMessages(true);
    Post(*m_pxBrain, KELTO_MSG_TRIGGER);
    m_pxBrain->SetShouldBufferMessages(true);
    Post(*m_pxBrain, KELTO_MSG_UNTRIGGER);
    // Buffering is counted and not just on or off. Two calls with true make 2, this one leaves 1
    // and both messages stay queued; only the next, which reaches 0, hands them out.
    m_pxBrain->SetShouldBufferMessages(false);
    EXPECT_EQ(m_pxBrain->GetNumQueuedMessages(), 2u);
    Log().clear();
    m_pxBrain->SetShouldBufferMessages(false);
    EXPECT_EQ(m_pxBrain->GetNumQueuedMessages(), 0u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"5001:Msg5", "5001:Msg10"}));

    {
        Kelto_TestAssertCapture xReports;
        // One false too many is reported, and the count stays at 0. Were it to go to -1, the next
        // true would only bring it back to 0 and buffer nothing.
        m_pxBrain->SetShouldBufferMessages(false);
        EXPECT_TRUE(xReports.Has("Vesk_Brain::SetShouldBufferMessages - buffer count going negative"));
    }
    // Nothing owed after the misuse: a post is handled at once.
    Log().clear();
    Post(*m_pxBrain, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Log(), (std::vector<std::string>{"5001:Msg5"}));
}

// Posts a further message to its own brain from inside a handler, which happens while the brain is
// emptying its queue. The base class logs first, so the trigger appears before anything it causes.
class FlushingBehaviour : public TestBehaviour
{
public:
    using TestBehaviour::TestBehaviour;
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        TestBehaviour::HandleMessage(pxMessage);
        if (pxMessage->GetID() == KELTO_MSG_TRIGGER)
            Post(*GetBrain(), KELTO_MSG_LOCK);
        return true;
    }
};

// The brain asks for the size, takes memory of that size and has the behaviour built in it. Both
// overrides therefore have to single out the same type; otherwise a FlushingBehaviour could be
// built in memory measured for another class.
class FlushingBrain : public TestBrain
{
public:
    using TestBrain::TestBrain;
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        return uType == T_A ? ::new (pMemory) FlushingBehaviour(uType, this) : TestBrain::CreateBehaviourHere(uType, pMemory);
    }
    u32 GetBehaviourSize(u32 uType) override
    {
        return uType == T_A ? static_cast<u32>(sizeof(FlushingBehaviour)) : TestBrain::GetBehaviourSize(uType);
    }
};

TEST_F(BrainTest, AMessagePostedByAHandlerDuringAFlushIsHandledInThatFlush)
{
    FlushingBrain xBrain(&m_xOwner);
    Post(xBrain, KELTO_MSG_ACTIVATE);
    xBrain.PushBehaviourOfType(T_A, true);
    xBrain.SetShouldBufferMessages(true);
    Post(xBrain, KELTO_MSG_TRIGGER);
    Post(xBrain, KELTO_MSG_UNTRIGGER);
    Log().clear();
    xBrain.SetShouldBufferMessages(false);
    // The lock posted by the trigger's handler joins the end of the queue. It is handled after the
    // untrigger that was already waiting, and not nested inside the trigger.
    EXPECT_EQ(Log(), (std::vector<std::string>{"5001:Msg5", "5001:Msg10", "5001:Msg11"}));
    EXPECT_EQ(xBrain.GetNumQueuedMessages(), 0u);
}

TEST_F(BrainTest, RequestPrioritiesFollowTheOverrideTableAndResetEachFrame)
{
    // Rows: current priority; columns: new priority 0..7.
    const char* aszTable[] = {
        "11111111", // 0
        "01111111", // 1
        "00111000", // 2
        "00011000", // 3
        "00011000", // 4
        "00111111", // 5
        "00111111", // 6
        "11111111", // 7
    };
    for (u32 uCurrent = 0; uCurrent < 8; ++uCurrent)
        for (u32 uNew = 0; uNew < 8; ++uNew)
            EXPECT_EQ(m_pxBrain->CanOverridePriority(uCurrent, uNew), aszTable[uCurrent][uNew] == '1')
                << uCurrent << " -> " << uNew;

    Activate();
    Frame();
    const Kelto_Vector_3 xVelocity(1.0f, 0.0f, 0.0f);
    m_pxBrain->SetMovementVelocity(xVelocity, Vesk_Brain_FacingRequest(0, 2));
    EXPECT_EQ(m_xOwner.m_uVelocitySets, 1u);
    // Row 2 of the table has a 0 in column 5, so this request is refused although its number is
    // higher, and both the owner's count and the granted priority stay as they were.
    m_pxBrain->SetMovementVelocity(xVelocity, Vesk_Brain_FacingRequest(0, 5));
    EXPECT_EQ(m_xOwner.m_uVelocitySets, 1u);
    EXPECT_EQ(m_pxBrain->GetMovementPriority(), 2u);
    // An immediate request goes through whatever was granted.
    m_pxBrain->SetMovementVelocity(xVelocity, Vesk_Brain_FacingRequest(0x100 | 1, 0));
    EXPECT_EQ(m_xOwner.m_uVelocitySets, 2u);
    // The facing channel is its own.
    m_pxBrain->FaceDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f), Vesk_Brain_FacingRequest(0, 5));
    EXPECT_EQ(m_xOwner.m_uOrientationSets, 1u);
    // The frame resets what was granted, so the priority 5 refused above is accepted afterwards
    // and makes the third velocity set.
    Frame();
    m_pxBrain->SetMovementVelocity(xVelocity, Vesk_Brain_FacingRequest(0, 5));
    EXPECT_EQ(m_xOwner.m_uVelocitySets, 3u);
}

TEST_F(BrainTest, SetBehaviourTreePushesOrReplacesAndIgnoresShortPayloads)
{
    Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
    pxTree->SetKey(77);
    // The tree is a root of type T_B with one child of type T_C, so pushing it puts a single entry
    // on the stack and the child hangs below that entry.
    pxTree->SetRootNode(new Vesk_BehaviourParams(1, T_B));
    pxTree->GetRootNode()->AddChild(new Vesk_BehaviourParams(1, T_C));
    ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
    // Builds the eight-byte payload, mode and then key, each with its lowest byte first. Mode 0
    // with key 77 becomes 0, 0, 0, 0, 77, 0, 0, 0.
    auto Request = [](u32 uMode, u32 uKey) {
        std::vector<u8> auc(8);
        for (int i = 0; i < 4; ++i)
        {
            auc[i] = static_cast<u8>(uMode >> (8 * i));
            auc[4 + i] = static_cast<u8>(uKey >> (8 * i));
        }
        return auc;
    };

    // Inactive: refused.
    Kelto_Message* pxMessage = NewMessage(KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Request(0, 77));
    EXPECT_FALSE(m_pxBrain->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);

    Activate();
    m_pxBrain->PushBehaviourOfType(T_A, true);
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Request(0, 77));
    // Mode 0 puts the tree on top of the stack and starts it, which pauses T_A but keeps it.
    ASSERT_EQ(Stack(), (std::vector<u32>{T_B, T_A}));
    EXPECT_TRUE(m_pxBrain->GetTopBehaviour()->IsActive());
    EXPECT_TRUE(m_pxBrain->GetTopBehaviour()->GetNextInStack()->IsPaused());
    EXPECT_EQ(m_pxBrain->GetTopBehaviour()->GetFirstChild()->GetType(), T_C);

    // Mode 1 empties the stack first; other modes, unknown keys and short payloads change nothing.
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Request(1, 77));
    EXPECT_EQ(Stack(), (std::vector<u32>{T_B}));
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Request(2, 77));
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Request(0, 78));
    // Seven of the eight bytes. Filled up with a zero they would ask for mode 0 and key 77 and
    // push the tree again, so the unchanged stack shows that the payload is not completed.
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, std::vector<u8>{0, 0, 0, 0, 77, 0, 0});
    EXPECT_EQ(Stack(), (std::vector<u32>{T_B}));
    m_pxBrain->RemoveAllBehaviours();
}

TEST_F(BrainTest, PausingUnregistersTheScheduledUpdateAndShortPayloadsCountAsNone)
{
    // -1 stands for no registered callback. The callback is there only while the brain is active
    // and not paused.
    EXPECT_EQ(m_pxBrain->GetUpdateCallbackID(), -1);
    Activate();
    m_pxBrain->PushBehaviourOfType(T_A, true);
    EXPECT_NE(m_pxBrain->GetUpdateCallbackID(), -1);
    EXPECT_TRUE(m_pxBrain->GetFlags() & Vesk_Brain::FLAG_CALLBACKS_REGISTERED);

    // The value is the u32 at byte 4. Here one byte of it is present, and it is already 1, but a
    // payload of five bytes must not pause the brain; the same value in all eight bytes does.
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 1});
    EXPECT_FALSE(m_pxBrain->IsPaused());
    Post(*m_pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_TRUE(m_pxBrain->IsPaused());
    EXPECT_EQ(m_pxBrain->GetUpdateCallbackID(), -1);
    EXPECT_FALSE(m_pxBrain->GetFlags() & Vesk_Brain::FLAG_CALLBACKS_REGISTERED);
    EXPECT_TRUE(m_pxBrain->GetTopBehaviour()->IsPaused());
    // No update while paused.
    Log().clear();
    Frame();
    EXPECT_TRUE(Log().empty());

    Post(*m_pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(m_pxBrain->IsPaused());
    EXPECT_NE(m_pxBrain->GetUpdateCallbackID(), -1);
    EXPECT_FALSE(m_pxBrain->GetTopBehaviour()->IsPaused());

    Post(*m_pxBrain, KELTO_MSG_DEACTIVATE);
    EXPECT_FALSE(m_pxBrain->IsActive());
    EXPECT_EQ(m_pxBrain->GetUpdateCallbackID(), -1);
    // Deactivating goes further than pausing: the stack is emptied, whereas a pause keeps the
    // trees and only pauses the top one.
    EXPECT_EQ(m_pxBrain->GetTopBehaviour(), nullptr);
}

TEST_F(BrainTest, GameSceneMessagesNeedAnActorBehaviourAndAShortUseNodePayloadCountsAsNone)
{
    // Inactive: nothing is pushed.
    Post(*m_pxBrain, KELTO_MSG_VESK_GS2_USE_NODE, {1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(Stack().empty());
    Activate();
    // Without an actor behaviour the game-scene messages go nowhere.
    Kelto_Message* pxMessage = NewMessage(KELTO_MSG_VESK_GS2_LEAVE_NODE);
    // True is returned although no behaviour received the message, so the return value does not
    // tell whether an actor was there; the empty log does.
    EXPECT_TRUE(m_pxBrain->HandleMessage(pxMessage));
    EXPECT_TRUE(Log().empty());

    // The first use-node request pushes an actor behaviour and reaches it.
    Post(*m_pxBrain, KELTO_MSG_VESK_GS2_USE_NODE, {1, 0, 0, 0, 0});
    EXPECT_EQ(Stack(), (std::vector<u32>{VESK_BEHAVIOUR_TYPE_GS2_ACTOR}));
    EXPECT_TRUE(Logged("6:Msg105"));
    // The actor behaviour's own constructor registers it; the test class does it here.
    m_pxBrain->RegisterGS2Actor();
    Log().clear();
    // The same message object is sent a second time, now that an actor is registered.
    // HandleMessage was called directly, so the test still holds the message and frees it below.
    EXPECT_TRUE(m_pxBrain->HandleMessage(pxMessage));
    EXPECT_TRUE(Logged("6:Msg100"));
    Kelto_Network::FreeMessage(pxMessage);

    // A request cut before its new-actor byte asks for no new actor; a whole one with the byte set does.
    Post(*m_pxBrain, KELTO_MSG_VESK_GS2_USE_NODE, {1, 0, 0, 0, 0});
    EXPECT_EQ(Stack().size(), 1u);
    Post(*m_pxBrain, KELTO_MSG_VESK_GS2_USE_NODE, {1, 0, 0, 0, 0, 1});
    EXPECT_EQ(Stack().size(), 2u);
    // A pulse with an actor behaviour present pushes nothing.
    Post(*m_pxBrain, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE);
    EXPECT_EQ(Stack().size(), 2u);
    // Matches the one registration made by hand above, so that the count is back at 0 before the
    // behaviours go.
    m_pxBrain->UnregisterGS2Actor();
    m_pxBrain->RemoveAllBehaviours();
}

TEST_F(BrainTest, ScheduledUpdatesRunEveryTenthOfASecondOrAtOnceWhenANotifyingNodeFinishes)
{
    Activate();
    m_pxBrain->PushBehaviourOfType(T_A, true);
    Kelto_Scheduler& xScheduler = Vesk_System::GetBehaviourScheduler();
    // Frames of 0.02 s for one second: about ten runs.
    for (int i = 1; i <= 50; ++i)
    {
        SchedulerClock::GameTime() = 0.02f * i;
        xScheduler.Update();
    }
    // One second at a tenth of a second each gives ten runs. One more or less is allowed, because
    // the steps of 0.02 do not meet the tenths exactly.
    EXPECT_GE(m_pxBrain->m_uScheduledRuns, 9u);
    EXPECT_LE(m_pxBrain->m_uScheduledRuns, 11u);

    // A notifying node that finishes asks for the next scheduler update.
    Configs()[T_B].bNotify = true;
    Vesk_Behaviour* pxChild = m_pxBrain->GetTopBehaviour()->CreateChildWithType(T_B, nullptr, true);
    // Lets the scheduler deal with whatever creating the child caused, so that the count taken
    // next starts from a quiet state.
    xScheduler.Update();
    const u32 uBefore = m_pxBrain->m_uScheduledRuns;
    // A step of 0.001 s is far below the tenth of a second, so no regular run falls due here. The
    // run counted after Finish can then only come from the child's notification.
    SchedulerClock::GameTime() += 0.001f;
    xScheduler.Update();
    EXPECT_EQ(m_pxBrain->m_uScheduledRuns, uBefore);
    static_cast<TestBehaviour*>(pxChild)->Finish();
    SchedulerClock::GameTime() += 0.001f;
    xScheduler.Update();
    EXPECT_EQ(m_pxBrain->m_uScheduledRuns, uBefore + 1);
}

TEST_F(BrainTest, DebugTextsAndGameSceneActorCountHaveTheirLimits)
{
    for (u32 u = 0; u < 6; ++u)
        m_pxBrain->AddDebugText(("text " + std::to_string(u)).c_str(), 1.0f, 10.0f, 0xFFFFFFFF, 0);
    EXPECT_EQ(m_pxBrain->GetNumDebugTexts(), 5u);
    // The same wording or ID extends an entry.
    m_pxBrain->AddDebugText("text 0", 3.0f, 2.0f, 0xFF00FF00, 0);
    // This wording matches no entry, so it is a sixth text and finds the list full. Neither its
    // name nor its range of 20 shows up in entry 0.
    m_pxBrain->AddDebugText("renamed", 0.5f, 20.0f, 0xFF0000FF, 0);
    EXPECT_EQ(m_pxBrain->GetNumDebugTexts(), 5u);
    // Time and range are each kept at their larger value: 3 seconds out of 1 and 3, and a range of
    // 10 out of 10 and 2, stored squared as 100.
    EXPECT_FLOAT_EQ(m_pxBrain->GetDebugText(0).m_fTimeLeft, 3.0f);
    EXPECT_FLOAT_EQ(m_pxBrain->GetDebugText(0).m_fRangeSquared, 100.0f);
    // Takes one second from each entry. The four that had 1 second reach 0 and are removed, while
    // "text 0" has 2 seconds left.
    m_pxBrain->AgeDebugTexts(1.0f);
    ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
    EXPECT_STREQ(m_pxBrain->GetDebugText(0).m_sText.GetString(), "text 0");

    for (u32 u = 0; u < 255; ++u)
        m_pxBrain->RegisterGS2Actor();
    EXPECT_EQ(m_pxBrain->GetGS2ActorCount(), 255u);
    {
        Kelto_TestAssertCapture xReports;
        // The count has eight bits inside the flags. A 256th registration added to it would wrap
        // it to 0 and carry into bit 16, so it is refused and the brain still has its actors.
        m_pxBrain->RegisterGS2Actor();
        EXPECT_EQ(m_pxBrain->GetGS2ActorCount(), 255u);
        EXPECT_TRUE(xReports.Has("only allow 255 registrations"));
        EXPECT_TRUE(m_pxBrain->HasGS2ActorBehaviour());
    }
    for (u32 u = 0; u < 255; ++u)
        m_pxBrain->UnregisterGS2Actor();
    Kelto_TestAssertCapture xReports;
    m_pxBrain->UnregisterGS2Actor();
    EXPECT_EQ(m_pxBrain->GetGS2ActorCount(), 0u);
    EXPECT_TRUE(xReports.Has("we have none registered"));
    // The lowest eight flag bits lie next to the count. They are as they were at the start, so
    // counting up to the limit and down past zero did not borrow from them.
    EXPECT_EQ(m_pxBrain->GetFlags() & 0xFF, static_cast<u32>(Vesk_Brain::INITIAL_FLAGS));
}

TEST_F(BrainTest, ADestroyedBrainWithItsCallbackStillRegisteredLeavesTheScheduler)
{
    Vesk_Brain* pxBrain = new Vesk_Brain(&m_xOwner);
    Post(*pxBrain, KELTO_MSG_ACTIVATE);
    ASSERT_NE(pxBrain->GetUpdateCallbackID(), -1);
    // Taken while the callback is still queued. The destructor reports the registration but also
    // removes it, so exactly one entry fewer is expected.
    const u32 uQueued = Vesk_System::GetBehaviourScheduler().GetNumQueued();
    Kelto_TestAssertCapture xReports;
    delete pxBrain;
    EXPECT_TRUE(xReports.Has("callbacks are still registered"));
    EXPECT_EQ(Vesk_System::GetBehaviourScheduler().GetNumQueued(), uQueued - 1);
    // The scheduler no longer calls into the freed brain.
    SchedulerClock::GameTime() = 5.0f;
    Vesk_System::GetBehaviourScheduler().Update();
}

TEST_F(BrainTest, BrainsAreFoundByTheirOwnersGuid)
{
    DoubleOwner xNone;
    xNone.m_uGuid = 999;
    Vesk_Brain xUnowned(&xNone);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12345), m_pxBrain);
    // xUnowned is alive and its owner's GUID is 999, yet the lookup must answer null: this value
    // is never matched to a brain.
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(999), nullptr);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(4), nullptr);

    // Asked again and again, then with other brains coming, changing owners' GUIDs and going: always what
    // the list holds now. 12409 shares 12345's slot of the kept answers.
    for (int iAsk = 0; iAsk < 3; ++iAsk)
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12345), m_pxBrain);
    {
        DoubleOwner xOther;
        // 12409 is 12345 + 64. Asking for the two in turn makes each answer push out the other,
        // and a slot may not answer for the wrong GUID.
        xOther.m_uGuid = 12409;
        Vesk_Brain xOtherBrain(&xOther);
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12409), &xOtherBrain);
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12345), m_pxBrain);
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12409), &xOtherBrain);
        // The GUID changes without the brain being told, so a kept answer has to be compared with
        // the owner's present GUID each time it is used.
        xOther.m_uGuid = 777;
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12409), nullptr) << "the owner has another GUID now";
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(777), &xOtherBrain);
        // This GUID was asked for near the start and had no brain then. That earlier null must not
        // be given again once a brain has it.
        xOther.m_uGuid = 4;
        EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(4), &xOtherBrain) << "a GUID asked before without a brain";
    }
    // xOtherBrain was destroyed at the end of the block, so a kept pointer to it would now dangle.
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(4), nullptr) << "a brain gone is never given";
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12345), m_pxBrain);
}

// ---------------------------------------------------------------------------
// Pools

TEST_F(BrainTest, PoolsTakeEachSizeClassUpToItsLimit)
{
    // The sizes lie on both sides of each limit: 176 is the last small one, 256 the last medium
    // one and 2048 the last large one. 2049 fits no pool.
    struct Case
    {
        u32 uSize;
        int iPool; // 0 small, 1 medium, 2 large, -1 none
    } axCases[] = {{8, 0}, {176, 0}, {177, 1}, {256, 1}, {257, 2}, {2048, 2}, {2049, -1}};
    for (const Case& xCase : axCases)
    {
        // Sets only the size the brain is told; what gets built is still a TestBehaviour. This
        // works even for 8, since the smallest class has elements of 176 bytes, and the check at
        // the end of the test keeps TestBehaviour within that.
        Sizes()[T_E] = xCase.uSize;
        Kelto_TestAssertCapture xReports;
        Vesk_Behaviour* pxBehaviour = m_pxBrain->CreateBehaviour(T_E);
        const u32 auCounts[] = {Vesk_Brain::GetNumSmallBehaviours(), Vesk_Brain::GetNumMediumBehaviours(),
                                Vesk_Brain::GetNumLargeBehaviours()};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(auCounts[i], i == xCase.iPool ? 1u : 0u) << xCase.uSize;
        EXPECT_EQ(pxBehaviour != nullptr, xCase.iPool >= 0) << xCase.uSize;
        if (xCase.iPool < 0)
        {
            EXPECT_TRUE(xReports.Has("Vesk_Brain::CreateBehaviour - failed to allocate memory"));
        }
        // For 2049 the pointer is null here, so the case also shows that destroying null changes
        // no count.
        m_pxBrain->DestroyBehaviour(pxBehaviour);
        EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
                      Vesk_Brain::GetNumLargeBehaviours(),
                  0u);
    }
    EXPECT_TRUE(Vesk_Brain::GetSmallPool()->IsEmpty());
    EXPECT_TRUE(Vesk_Brain::GetMediumPool()->IsEmpty());
    EXPECT_TRUE(Vesk_Brain::GetLargePool()->IsEmpty());
    EXPECT_EQ(Vesk_Brain::GetSmallPool()->GetElementsPerBlock(), 150u);
    EXPECT_EQ(Vesk_Brain::GetMediumPool()->GetElementsPerBlock(), 64u);
    EXPECT_EQ(Vesk_Brain::GetLargePool()->GetElementsPerBlock(), 8u);
    // The base class fits the small class with room to spare.
    EXPECT_LE(sizeof(TestBehaviour), static_cast<size_t>(Vesk_Brain::uSMALL_BEHAVIOUR_SIZE));
}

TEST_F(BrainTest, TheHundredAndFiftyFirstSmallBehaviourAddsABlockAndUnknownTypesTakeNoMemory)
{
    std::vector<Vesk_Behaviour*> apxBehaviours;
    // 150 behaviours fill exactly one block of the small pool, so the next one cannot be placed
    // without a second block.
    for (int i = 0; i < 150; ++i)
        apxBehaviours.push_back(m_pxBrain->CreateBehaviour(T_A));
    EXPECT_EQ(Vesk_Brain::GetSmallPool()->GetNumBlocks(), 1u);
    apxBehaviours.push_back(m_pxBrain->CreateBehaviour(T_A));
    EXPECT_EQ(Vesk_Brain::GetSmallPool()->GetNumBlocks(), 2u);
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 151u);
    // Taken by reference because DestroyBehaviour sets the pointer it is given to null.
    for (Vesk_Behaviour*& rpx : apxBehaviours)
        m_pxBrain->DestroyBehaviour(rpx);
    EXPECT_TRUE(Vesk_Brain::GetSmallPool()->IsEmpty());

    Kelto_TestAssertCapture xReports;
    // No size is known for this type, so creation ends before a pool is chosen, and no element is
    // left taken.
    EXPECT_EQ(m_pxBrain->CreateBehaviour(4321), nullptr);
    EXPECT_TRUE(xReports.Has("Vesk_Brain::CreateBehaviour - unable to find size of behaviour 4321"));
    EXPECT_TRUE(Vesk_Brain::GetSmallPool()->IsEmpty());
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 0u);
}

// The memory goes back to the pool it came from, even when the brain's size
// for the type has changed since: a release to another pool would be refused
// there and leave the first pool's block behind.
TEST_F(BrainTest, ABehaviourReturnsToThePoolItCameFrom)
{
    Sizes()[T_E] = 300;
    Vesk_Behaviour* pxBehaviour = m_pxBrain->CreateBehaviour(T_E);
    ASSERT_NE(pxBehaviour, nullptr);
    EXPECT_EQ(Vesk_Brain::GetNumLargeBehaviours(), 1u);
    // 300 belongs to the large class and 100 to the small one. Choosing the pool by the present
    // size would look for the element in the wrong place.
    Sizes()[T_E] = 100;
    Kelto_TestAssertCapture xReports;
    m_pxBrain->DestroyBehaviour(pxBehaviour);
    EXPECT_EQ(pxBehaviour, nullptr);
    EXPECT_FALSE(xReports.Has("Element not found in memory pool!"));
    EXPECT_EQ(Vesk_Brain::GetNumLargeBehaviours(), 0u);
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 0u);
    EXPECT_TRUE(Vesk_Brain::GetLargePool()->IsEmpty());
    EXPECT_TRUE(Vesk_Brain::GetSmallPool()->IsEmpty());
}

// A behaviour the pools never handed out is refused by its pool, and the
// counts still say what the pools hold.
TEST_F(BrainTest, ABehaviourFromOutsideThePoolsLeavesTheCountsAlone)
{
    Vesk_Behaviour* pxPooled = m_pxBrain->CreateBehaviour(T_A);
    ASSERT_NE(pxPooled, nullptr);
    // Aligned stack memory takes the object, so no pool knows its address and creating it raises
    // no count.
    alignas(16) unsigned char aucOutside[sizeof(TestBehaviour)];
    Vesk_Behaviour* pxOutside = ::new (aucOutside) TestBehaviour(T_A, m_pxBrain);
    {
        Kelto_TestAssertCapture xReports;
        m_pxBrain->DestroyBehaviour(pxOutside);
        EXPECT_TRUE(xReports.Has("Element not found in memory pool!"));
    }
    // The caller's pointer is cleared even though the pool refused the memory. The count of 1 that
    // remains belongs to pxPooled.
    EXPECT_EQ(pxOutside, nullptr);
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 1u);
    m_pxBrain->DestroyBehaviour(pxPooled);
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 0u);
    EXPECT_TRUE(Vesk_Brain::GetSmallPool()->IsEmpty());
}

TEST_F(BrainTest, ShutdownListsLeakedBehavioursLargestFirst)
{
    Sizes()[T_B] = 120;
    Sizes()[T_C] = 160;
    Vesk_Behaviour* apx[] = {m_pxBrain->CreateBehaviour(T_B), m_pxBrain->CreateBehaviour(T_C),
                             m_pxBrain->CreateBehaviour(T_B)};
    (void)apx;
    Kelto_TestAssertCapture xReports;
    // Shut down while three small behaviours are still allocated, two of 120 bytes and one of 160.
    Vesk_Brain::ShutdownStatic();
    EXPECT_TRUE(xReports.Has("there are still small behaviours allocated - see console output"));
    const std::string sOutput = xReports.DebugOutput();
    const size_t uHeader = sOutput.find("Mempool contents (type, name, size, count):");
    const size_t uLarger = sOutput.find("5003, Test5003, 160, 1");
    const size_t uSmaller = sOutput.find("5002, Test5002, 120, 2");
    ASSERT_NE(uHeader, std::string::npos);
    ASSERT_NE(uLarger, std::string::npos);
    ASSERT_NE(uSmaller, std::string::npos);
    EXPECT_LT(uHeader, uLarger);
    // The order goes by the size of one behaviour, not by the total of its type: the single one of
    // 160 comes before the two of 120, although those take 240 together.
    EXPECT_LT(uLarger, uSmaller);
    Vesk_Brain::InitialiseStatic();
}

TEST_F(BrainTest, SizeAndAllocationListingsNameTheLiveBrainsTypes)
{
    // 200 lies between 177 and 256, so this behaviour goes to the medium pool while the other test
    // types stay small.
    Sizes()[T_C] = 200;
    Vesk_Behaviour* pxMedium = m_pxBrain->CreateBehaviour(T_C);
    Kelto_TestAssertCapture xReports;
    Vesk_Brain::PrintBehaviourSizes();
    Vesk_Brain::PrintAllocations();
    const std::string sOutput = xReports.DebugOutput();
    EXPECT_NE(sOutput.find("Vesk Behaviour Sizes (core and any currently existing brains) (type, name, size):"),
              std::string::npos);
    // Larger first: the medium-sized test type comes before the others.
    const size_t uMedium = sOutput.find("5003, Test5003, 200\n");
    // The size line for type 5003 is searched for with its line end, as the allocation listing has
    // a line that begins the same and goes on with a count. This one is cut before the size, which
    // depends on TestBehaviour.
    const size_t uSmall = sOutput.find("5001, Test5001, ");
    ASSERT_NE(uMedium, std::string::npos);
    ASSERT_NE(uSmall, std::string::npos);
    EXPECT_LT(uMedium, uSmall);
    // The total counts whole pool elements: one behaviour of 200 bytes takes 256. The line for the
    // type itself keeps the 200.
    EXPECT_NE(sOutput.find("Medium behaviours: 1 (=256 bytes)"), std::string::npos);
    EXPECT_NE(sOutput.find("5003, Test5003, 200, 1"), std::string::npos);
    m_pxBrain->DestroyBehaviour(pxMedium);
}

// ---------------------------------------------------------------------------
// Framework classes through the class table

class TableBehaviour : public Vesk_Behaviour
{
public:
    using Vesk_Behaviour::Vesk_Behaviour;
    ~TableBehaviour() override {}
    // Builds type 103 whichever row it is called from, in memory that must hold at least
    // sizeof(TableBehaviour).
    static Vesk_Behaviour* Make(void* pMemory, Vesk_Brain* pxBrain) { return ::new (pMemory) TableBehaviour(103, pxBrain); }
};
const Vesk_BehaviourClass s_axClasses[] = {
    {103, "Vesk_Behaviour_BTA_Idle", static_cast<u32>(sizeof(TableBehaviour)), &TableBehaviour::Make},
    // Not a framework type: never registered.
    {4001, "Nothing", 16, &TableBehaviour::Make},
};

TEST_F(BrainTest, TheFrameworkRegistryAnswersForRegisteredClassesOnly)
{
    // The class table is exchanged while the static parts are shut down, and InitialiseStatic then
    // works from the new one. The end of the test goes through the same three steps to put the
    // usual table back.
    Vesk_Brain::ShutdownStatic();
    Vesk_Brain::SetFrameworkBehaviourClasses(s_axClasses, 2);
    Vesk_Brain::InitialiseStatic();
    // A plain Vesk_Brain, without the types that TestBrain adds, so the answers below come from
    // the framework's registry alone.
    Vesk_Brain xBrain(&m_xOwner);
    Kelto_String sName;
    EXPECT_EQ(xBrain.GetBehaviourSize(103), static_cast<u32>(sizeof(TableBehaviour)));
    EXPECT_STREQ(xBrain.GetBehaviourName(sName, 103).GetString(), "Vesk_Behaviour_BTA_Idle");
    // An unregistered type has size 0 and the name "*unknown*", even though a row of the given
    // table describes it.
    EXPECT_EQ(xBrain.GetBehaviourSize(4001), 0u);
    EXPECT_STREQ(xBrain.GetBehaviourName(sName, 4001).GetString(), "*unknown*");
    Vesk_Behaviour* pxIdle = xBrain.CreateBehaviour(103);
    ASSERT_NE(pxIdle, nullptr);
    EXPECT_EQ(pxIdle->GetType(), 103u);
    xBrain.DestroyBehaviour(pxIdle);
    Vesk_Brain::ShutdownStatic();
    // The node library's own table again, for the tests that follow.
    Vesk_BT_NodeTypes::Install();
    Vesk_Brain::InitialiseStatic();
}

// At the program's shutdown every brain is gone: the framework's registry alone can name what leaked.
TEST_F(BrainTest, ShutdownWithNoBrainLeftNamesTheLeakedTypesFromTheRegistry)
{
    Vesk_Brain::ShutdownStatic();
    Vesk_Brain::SetFrameworkBehaviourClasses(s_axClasses, 2);
    Vesk_Brain::InitialiseStatic();
    delete m_pxBrain;
    // Set to null because TearDown deletes this pointer again.
    m_pxBrain = nullptr;
    {
        Vesk_Brain xBrain(&m_xOwner);
        // Never destroyed: it outlives its brain.
        ASSERT_NE(xBrain.CreateBehaviour(103), nullptr);
    }
    // Makes sure that no living brain is left that could supply the name in the listing.
    ASSERT_TRUE(Vesk_System::GetBrains().IsEmpty());
    Kelto_TestAssertCapture xReports;
    Vesk_Brain::ShutdownStatic();
    EXPECT_TRUE(xReports.Has("behaviours allocated - see console output"));
    const std::string sOutput = xReports.DebugOutput();
    const std::string sLine = "103, Vesk_Behaviour_BTA_Idle, " + std::to_string(sizeof(TableBehaviour)) + ", 1";
    EXPECT_NE(sOutput.find(sLine), std::string::npos) << sOutput;
    Vesk_BT_NodeTypes::Install();
    Vesk_Brain::InitialiseStatic();
}
} // namespace

TEST_F(BrainTest, PathSearchesAreLentFromTheNavigationPoolAndTakenBack)
{
    EXPECT_EQ(&m_pxBrain->GetPathSearchParameters(), &Kelto_Navigation::s_xDefaultTestParams);
    EXPECT_EQ(&m_pxBrain->GetPathRefineParameters(), &Kelto_Navigation::s_xDefaultArrivalParams);
    // Remembers whether the navigation system was already running, so that the test shuts down
    // only one it started itself.
    const bool bHadNavigation = Kelto_AI_Navigation_System::GetInstance() != nullptr;
    if (!bHadNavigation)
    {
        // No navigation system: nothing to lend.
        EXPECT_EQ(m_pxBrain->AcquirePathSearch(10), nullptr);
        Kelto_AI_Navigation_System::Initialise();
    }
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    // The pool may already have searches lent out, so the counts below are compared with this
    // number and not with 0.
    const u32 uBefore = pxSystem->GetNumSearchFunctors();
    Kelto_Navigation::NavigationFunctor* pxFlee = m_pxBrain->AcquirePathSearch(51);
    ASSERT_NE(pxFlee, nullptr);
    EXPECT_TRUE(pxFlee->IsOfType(51));
    EXPECT_EQ(pxSystem->GetNumSearchFunctors(), uBefore + 1);
    m_pxBrain->ReleasePathSearch(pxFlee);
    // Giving back null must be accepted and leave the count alone, so a caller may release a
    // search that it never got.
    m_pxBrain->ReleasePathSearch(nullptr);
    EXPECT_EQ(pxSystem->GetNumSearchFunctors(), uBefore);
    {
        Kelto_TestAssertCapture xCapture;
        // A kind neither the engine nor the game makes.
        EXPECT_EQ(m_pxBrain->AcquirePathSearch(7777), nullptr);
    }
    EXPECT_EQ(pxSystem->GetNumSearchFunctors(), uBefore);
    if (!bHadNavigation)
        Kelto_AI_Navigation_System::Shutdown();
}
