/*
 * Drives the entity system through deletion, updates, message delivery, GUID handling, radial
 * forces and profiling, and judges it by recorded events, captured reports and counters. Test
 * entities are created with a bare new and enter the server or client list through their own
 * construction; a marked one is deleted by the next Kelto_Entity_System::Update. Messages come in
 * by two routes: Send delivers one as the machine's own, while ReceiveRawMessage followed by
 * Kelto_Network::Update delivers one as a client's, which the receiving entity may refuse. The
 * event log, the refusal total, the GUID counter and the radial force hook are shared state, so
 * tests clear them first or compare values from before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entityhandlingstats.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

// The frame step test walks this sequence between Kelto_Core::BuildFrameSequences and
// ClearFrameSequences; outside that span it should not be relied on to hold any steps.
extern Kelto_FunctionSequencer UpdateSequence;

namespace
{
typedef std::vector<std::string> Strings;

// A handler that sends the message straight back to its own entity, for ever.
u32 g_uNestedCalls = 0;
void SendBackToSelf(TestServerEntity* pxEntity, Kelto_Message* pxMessage)
{
    // Counted before the allocation, so a delivery that reached the handler is counted even if no
    // further message can be allocated.
    ++g_uNestedCalls;
    Kelto_Message* pxAgain = Kelto_Network::AllocateMessage(pxMessage->GetID(), 0, 0);
    if (pxAgain)
        pxEntity->SendMessage(pxAgain, KELTO_GUID_UNREGISTERED);
}

TEST_F(NetworkFixture, DeliveriesNestTwentyOneDeepAndTheNextIsRefused)
{
    ASSERT_TRUE(StartServer(false, 1));
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 30000);
    // The handler runs inside the delivery, so each message it sends is delivered one level deeper
    // before the outer one returns.
    pxEntity->m_pfnOnMessage = &SendBackToSelf;
    g_uNestedCalls = 0;
    Kelto_TestAssertCapture xCapture;
    Send(KELTO_MSG_TRIGGER, 30000, 30000);
    // The Send below the fixture makes the first call and each call sends one more, so call 21
    // sends message 22, which is refused before it reaches the handler. Hence 21 calls but just
    // one report.
    EXPECT_EQ(g_uNestedCalls, 21u);
    EXPECT_EQ(xCapture.Count("Probable infinite loop in messages sent from GUID 30000 to GUID 30000"), 1u);
    // Every level has to be undone on the way out. A depth left above zero would make later
    // deliveries hit the limit sooner, and a message count above zero would mean that the refused
    // message or one of the nested ones was not freed.
    EXPECT_EQ(Kelto_Entity_System::GetDeliveryDepth(), 0u);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(NetworkFixture, SeventeenDeletionsInOneFrameAllHappen)
{
    ASSERT_TRUE(StartServer(false, 1));
    // Alive() gives access to the counter itself, so it is set to zero here and entities counted
    // by earlier tests do not disturb the totals below.
    TestServerEntity::Alive() = 0;
    std::vector<TestServerEntity*> apxEntities;
    for (u32 u = 0; u < 17; ++u)
        apxEntities.push_back(new TestServerEntity(KeltoEntityClass_TimeTrigger, 31000 + u));
    // The eighteenth entity is not marked. It shows that the pass deletes the marked ones and not
    // simply the whole list.
    new TestServerEntity(KeltoEntityClass_TimeTrigger, 31100);
    for (TestServerEntity* pxEntity : apxEntities)
        pxEntity->MarkForDestruction();
    // Marked entities are gone from lookups at once, and deleted only in the pass.
    EXPECT_EQ(Kelto_Entity_System::FindServerEntity(31000, true), nullptr);
    // 17 marked plus 1 unmarked: marking hides an entity from the lookup above but leaves the
    // object in memory, so pointers to it stay valid until the pass.
    EXPECT_EQ(TestServerEntity::Alive(), 18);
    // Whatever was logged during creation and marking is dropped, so the 17 events counted below
    // come from the pass alone.
    Events().clear();
    Kelto_TestAssertCapture xCapture;
    Kelto_Entity_System::Update();
    EXPECT_EQ(TestServerEntity::Alive(), 1);
    EXPECT_EQ(Kelto_Entity_Server::GetEntityList()->GetNumEntries(), 1u);
    EXPECT_NE(Kelto_Entity_System::FindServerEntity(31100, true), nullptr);
    EXPECT_EQ(TakeEvents().size(), 17u);  // each shut down once
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

    // Under the queue's size, the queue alone does it, last marked first.
    TestServerEntity* pxA = new TestServerEntity(KeltoEntityClass_TimeTrigger, 31200);
    // Two entities are enough to see the order: 31200 is marked first and 31201 second, so 31201
    // shuts down first. Code that needs one entity to outlive another in the same frame has to
    // mark them with this in mind.
    TestServerEntity* pxB = new TestServerEntity(KeltoEntityClass_TimeTrigger, 31201);
    pxA->MarkForDestruction();
    pxB->MarkForDestruction();
    Kelto_Entity_System::Update();
    EXPECT_EQ(TakeEvents(), (Strings{"shutdown-31201", "shutdown-31200"}));
    // The survivor 31100 from the first half is still there and is the one counted.
    EXPECT_EQ(TestServerEntity::Alive(), 1);
}

TEST_F(NetworkFixture, UpdateRunsActiveEntitiesOfTheUpdatableListOnly)
{
    ASSERT_TRUE(StartServer(false, 1));
    TestServerEntity* pxActive = new TestServerEntity(KeltoEntityClass_TimeTrigger, 32000);
    TestServerEntity* pxInactive = new TestServerEntity(KeltoEntityClass_TimeTrigger, 32001);
    TestServerEntity* pxDisabled = new TestServerEntity(KeltoEntityClass_TimeTrigger, 32002);
    // Two separate switches are tried: an inactive entity and an active one whose updates are
    // disabled. Either alone is enough to keep Update from reaching the entity, while the
    // untouched one gets exactly one update.
    pxInactive->SetActiveValue(0);
    pxDisabled->SetUpdatesDisabled(true);
    Kelto_Entity_System::Update();
    EXPECT_EQ(pxActive->m_uUpdates, 1u);
    EXPECT_EQ(pxInactive->m_uUpdates, 0u);
    EXPECT_EQ(pxDisabled->m_uUpdates, 0u);
}

// With a network, a destroyed client entity's GUID is remembered for 5 to 10
// seconds: messages for it meanwhile are dropped; later ones reach it again.
TEST_F(NetworkFixture, RecentlyDestroyedClientEntitiesTakeNoMessagesForAWhile)
{
    StartClient(1001);
    TestClientEntity* pxEntity = new TestClientEntity(KeltoEntityClass_TimeTrigger, 33000);
    pxEntity->MarkForDestruction();
    Kelto_Entity_System::Update();
    EXPECT_EQ(Kelto_Entity_System::FindClientEntity(33000, false), nullptr);
    // The lookup has already lost the entity, but its GUID is still remembered. This second record
    // is what lets late messages be told apart from messages for an entity that was never here.
    EXPECT_TRUE(Kelto_Entity_System::IsRecentlyDestroyed(33000));

    // The timers measure frames of at most 0.2 s.
    for (int i = 0; i < 15; ++i)
    {
        // 15 frames of 0.2 s make 3 s, which is below the lower bound of 5 s, so the GUID must
        // still be remembered. Larger steps would not help, as a frame counts for no more than 0.2
        // s.
        Frame(0.2);
        Kelto_Entity_System::Update();
    }
    {
        Kelto_TestAssertCapture xCapture;
        Events().clear();
        // The message is addressed to the group of client entities, and the sender's GUID, 33000,
        // picks the one that is meant.
        Send(KELTO_MSG_TRIGGER, KELTO_GUID_MY_CLIENT_ENTITIES, 33000);
        EXPECT_NE(xCapture.DebugOutput().find("not delivering message KELTO_MSG_TRIGGER for recently-destroyed 33000.\n"),
                  std::string::npos);
        // Nothing was created for it either.
        EXPECT_FALSE(xCapture.Has("Cannot create client-entity"));
        // An empty log shows that the message reached no entity, not even one made on the spot.
        EXPECT_TRUE(TakeEvents().empty());
    }

    for (int i = 0; i < 40; ++i)
    {
        // 40 more frames of 0.2 s add 8 s to the earlier 3 s, so 11 s have passed, beyond the
        // upper bound of 10 s. Between 5 and 10 s the outcome is not fixed, and the test stays out
        // of that range.
        Frame(0.2);
        Kelto_Entity_System::Update();
    }
    EXPECT_FALSE(Kelto_Entity_System::IsRecentlyDestroyed(33000));
    // 11 s on, a message for the GUID goes to the creation path again ...
    {
        Kelto_TestAssertCapture xCapture;
        Send(KELTO_MSG_TRIGGER, KELTO_GUID_MY_CLIENT_ENTITIES, 33000);
        // This report is the sign that the message got past the check for remembered GUIDs: a
        // trigger cannot create an entity, but it was considered for it.
        EXPECT_TRUE(xCapture.Has("Cannot create client-entity with this message"));
    }
    // ... and reaches a client entity of that GUID.
    new TestClientEntity(KeltoEntityClass_TimeTrigger, 33000);
    // Cleared after the construction, so the next check sees the delivery alone.
    Events().clear();
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_MY_CLIENT_ENTITIES, 33000);
    // The event text holds the entity, the message ID and the GUID the message was addressed to.
    // The last number is the group's GUID and not 33000, since delivery leaves the address as it
    // was.
    EXPECT_EQ(TakeEvents(), Strings{"client-entity-33000 5 to 2"});
}

// One row of the test below: the message to build and what must come of it. bDelivered is the
// expected result of DeliverToClientEntities, which is true for ignored messages as well, so it
// means "dealt with" and not "received by an entity".
struct CreationCase
{
    const char* szName;
    u16 usID;
    u16 usClassification;
    bool bDelivered;
    Strings asEvents;
    // Null means that the row must cause no report at all, which the test checks as a count of
    // zero.
    const char* szReport;
    // Set for a message that came over the network. It has a default so that rows for local
    // messages can leave it out.
    bool bReceived = false;
};

// What a message for a client entity that does not exist does.
TEST_F(NetworkFixture, MessagesForMissingClientEntities)
{
    StartClient(1001);
    // The event log names messages by number, so the expected text is built from the constant and
    // stays right if the number changes.
    const std::string sRequest = std::to_string(KELTO_MSG_CLIENT_REQUESTCREATEMSG);
    const CreationCase axCases[] = {
        {"destruct is remembered", KELTO_MSG_DESTRUCT, KeltoEntityClass_TimeTrigger, true, {}, nullptr},
        {"hide is ignored", KELTO_MSG_HIDE, KeltoEntityClass_TimeTrigger, true, {}, nullptr},
        {"the game ignores activate", KELTO_MSG_ACTIVATE, KeltoEntityClass_TimeTrigger, true, {}, nullptr},
        {"the game drops a reward for a player whose copy is not here yet", KELTO_MSG_TRIGGER_REWARD_EVENT,
         KeltoEntityClass_TimeTrigger, true, {}, nullptr},
        {"a container update asks the server every time", KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED,
         KeltoEntityClass_Container, true, {"to-server " + sRequest + " to 34000"}, nullptr},
        {"anything else cannot create", KELTO_MSG_LOCK, KeltoEntityClass_TimeTrigger, false, {},
         "Cannot create client-entity with this message, Try sending an Activate message to the entity first? (To: "
         "KELTO_GUID_MY_CLIENT_ENTITIES From: 34000 ID:KELTO_MSG_LOCK)"},
        // The server's message overtook the entity's creation, which comes with a later update.
        {"one from the server before the creation is dropped with a note", KELTO_MSG_LOCK,
         KeltoEntityClass_TimeTrigger, false, {}, nullptr, true},
    };
    for (const CreationCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The destruct row leaves 34000 remembered, and every later row uses the same GUID.
        // Without this reset their messages would be dropped as recently destroyed and the rows
        // would test nothing.
        Kelto_Entity_System::ResetRecentlyDestroyed();
        // The limiter keeps its count between calls, so it starts afresh here and the note
        // expected in the last row is not held back.
        Kelto_Entity_System::GetMessagesBeforeCreationLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, 0, x.usClassification);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(34000);
        if (x.bReceived)
            pxMessage->SetReceivedFrom(0);
        // Called directly instead of through Send, because the return value is under test. The
        // message therefore stays with the test, which frees it on the next line.
        EXPECT_EQ(Kelto_Entity_System::DeliverToClientEntities(pxMessage), x.bDelivered);
        Kelto_Network::FreeMessage(pxMessage);
        // Done before the log is read, as the container row expects its request to the server to
        // have gone out by then.
        Kelto_Network::FlushMessageBuffers();
        EXPECT_EQ(TakeEvents(), x.asEvents);
        if (x.szReport)
            EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        if (x.bReceived)
        {
            // This note goes to the debug output and not to the reports, which is why the count of
            // reports for the same row is zero.
            EXPECT_NE(xCapture.DebugOutput().find("Dropped KELTO_MSG_LOCK from machine 0 for entity 34000, which this "
                                                  "machine has not created yet"),
                      std::string::npos)
                << xCapture.DebugOutput();
        }
        // Only the destruct message marks the GUID; for the other rows the comparison on the right
        // is false, so the GUID must not be remembered.
        EXPECT_EQ(Kelto_Entity_System::IsRecentlyDestroyed(34000), x.usID == KELTO_MSG_DESTRUCT);
        // Handling a message must not leave a creation GUID behind, or the next client entity
        // built without a GUID would take 34000 by mistake.
        EXPECT_EQ(Kelto_Entity_System::GetPendingCreationGuid(), (u32)KELTO_GUID_UNREGISTERED);
    }
}

TEST_F(NetworkFixture, GuidsRestartAfterAResetAndLoadedGuidsMoveTheCounter)
{
    ASSERT_TRUE(StartServer(false, 1));
    EXPECT_EQ(Kelto_Entity_System::GenerateGameCreatedGuid(), 10000000u);
    // A loaded GUID beyond the counter pushes it to one past that value: after 10000050 the next
    // one generated is 10000051, so a new entity cannot collide with a loaded one.
    Kelto_Entity_System::NoteLoadedGuid(10000050);
    EXPECT_EQ(Kelto_Entity_System::GenerateGameCreatedGuid(), 10000051u);
    // A lower loaded GUID must not pull the counter back. 10000010 is below 10000051, so the
    // sequence simply goes on with 10000052; moving back would hand out GUIDs that are already in
    // use.
    Kelto_Entity_System::NoteLoadedGuid(10000010);
    EXPECT_EQ(Kelto_Entity_System::GenerateGameCreatedGuid(), 10000052u);

    new TestServerEntity(KeltoEntityClass_TimeTrigger, 35000);
    // The same GUID as the server entity is allowed, since server and client entities are kept in
    // separate lists. The reset has to empty both.
    new TestClientEntity(KeltoEntityClass_TimeTrigger, 35000);
    Kelto_Entity_System::Reset();
    EXPECT_EQ(Kelto_Entity_Server::GetEntityList()->GetNumEntries(), 0u);
    EXPECT_EQ(Kelto_Entity_Client::GetEntityList()->GetNumEntries(), 0u);
    // The counter has gone from 10000052 back to its start. That is sound only because the reset
    // has removed the entities that held the earlier GUIDs.
    EXPECT_EQ(Kelto_Entity_System::GenerateGameCreatedGuid(), 10000000u);

    // A client entity built with GUID 999 takes the pending creation GUID, once.
    Kelto_Entity_System::SetPendingCreationGuid(36000);
    TestClientEntity* pxFirst = new TestClientEntity(KeltoEntityClass_TimeTrigger, KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxFirst->GetGuid(), 36000u);
    EXPECT_TRUE(pxFirst->IsActive());
    // Taking the pending GUID also clears it, so a second entity built the same way would not end
    // up with 36000 as well.
    EXPECT_EQ(Kelto_Entity_System::GetPendingCreationGuid(), (u32)KELTO_GUID_UNREGISTERED);

    // The reset above permits one call. It is made before the capture starts, so the report
    // checked below belongs to the second call.
    Kelto_Entity_System::PostCreateInitialise();
    Kelto_TestAssertCapture xCapture;
    Kelto_Entity_System::PostCreateInitialise();
    EXPECT_TRUE(xCapture.Has("Should only call Kelto_Entity_System::PostCreateInitialise once between resets."));
}

// The three frame steps of these systems call them.
TEST_F(NetworkFixture, TheFrameStepsCallTheEntityAndNetworkSystems)
{
    Kelto_Core::BuildFrameSequences();
    ASSERT_TRUE(StartServer(false, 1));
    Kelto_Network::StartGame();
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 37000);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0);
    pxMessage->SetToGuid(37000);
    Kelto_Network::AddMessage(pxMessage);
    // Time has to move on before the steps are run by hand, as they would be in a real frame.
    Frame(0.01);
    Strings asRun;
    for (u32 u = 0; u < UpdateSequence.GetNumSteps(); ++u)
    {
        const Kelto_FunctionSequencer_Step* pxStep = UpdateSequence.GetStep(u);
        const std::string sName = pxStep->m_szDisplayName;
        // The sequence holds steps of other systems too. Picking the three by display name runs
        // these alone, but in the order the sequence gives them, which is what the test checks.
        // Renaming a step means changing the text here.
        if (sName == "Network Update" || sName == "Entity Update" || sName == "Network End Of Frame Update")
        {
            asRun.push_back(sName);
            pxStep->m_xCallback.Call();
        }
    }
    // The sequence is global, so it is emptied for the tests that follow. The names in asRun are
    // copies and can still be compared afterwards.
    Kelto_Core::ClearFrameSequences();
    EXPECT_EQ(asRun, (Strings{"Network Update", "Entity Update", "Network End Of Frame Update"}));
    EXPECT_EQ(TakeEvents(), Strings{"server-entity-37000 5 to 37000"});
    EXPECT_EQ(pxEntity->m_uUpdates, 1u);
    // The send tick armed by StartGame was spent by "Network End Of Frame Update".
    EXPECT_FALSE(Kelto_Network::IsSendTickDue());
}
// ---------------------------------------------------------------------------
// Messages from clients

// A server whose machine 1 plays 1001, with one server entity of each class there is: a
// plain one, one with a client create message, an FMV controller whose completion event triggers a listener, an FMV speaker
// and an actor controller steering a puppet.
class ClientMessagesTest : public NetworkFixture
{
protected:
    // These GUIDs also appear as plain digits in expected event texts, such as
    // "server-entity-200004" for the puppet, so a changed value has to be changed there too.
    static const u32 PLAIN = 200000;
    static const u32 CONTROLLER = 200001;
    static const u32 SPEAKER = 200002;
    static const u32 ACTOR_CONTROLLER = 200003;
    static const u32 PUPPET = 200004;
    static const u32 LISTENER = 200005;
    static const u32 CREATING = 200006;
    static const u32 PROXY = 200007;

    // The base fixture comes first, since the server needs it, and the static message system and
    // class registry are up before entities are made from them. A failed ASSERT leaves this method
    // early, and the test body is then skipped by the test framework.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
        Kelto_StaticMessage_System::Initialise();
        Kelto_EntityClass_Registry::RegisterAll();

        new TestServerEntity(KeltoEntityClass_TimeTrigger, PLAIN);
        new TestServerEntity(KeltoEntityClass_TimeTrigger, LISTENER);
        new TestServerEntity(KeltoEntityClass_TimeTrigger, PUPPET);
        (new TestServerEntity(KeltoEntityClass_TimeTrigger, CREATING))->m_bHasClientCreateMessage = true;
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // One block of storage gives index 0, the block that the controller's completion event
        // refers to in the chunk below.
        rxHandler.AllocateMessageBlockStorage(1);
        Kelto_StaticMessage xTrigger;
        xTrigger.m_usID = KELTO_MSG_TRIGGER;
        xTrigger.m_uTargetGuid = LISTENER;
        rxHandler.GetMessageBlock(0)->AddMessage(xTrigger);
        // Chunk version 0, active, event 13 (the movie's end) sending block 0, movie "intro".
        const std::vector<u8> auChunk = Kelto_TestBytes()
                                            .S32(0).S32(4)
                                            .S32(6).U32(0).U32(0).U8(1).U8(1).U8(1).S32(1).U16(13).U16(0)
                                            .U32(0x11).String("intro")
                                            .Get();
        // The stream is given the address of the vector's bytes, so auChunk has to stay alive and
        // unchanged while the controller is read from it.
        Kelto_Chunk_Memory_Stream xStream((u32)auChunk.size(), (const void*)auChunk.data());
        ASSERT_NE(Kelto_EntityClass_Registry::CreateServerEntityFromChunk(KeltoEntityClass_FMVController, CONTROLLER,
                                                                           xStream),
                  nullptr);
        ASSERT_NE(Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_FMVSpeaker, SPEAKER), nullptr);
        ASSERT_NE(Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_ProxyTrigger, PROXY), nullptr);
        (new Kelto_ServerEntity_ActorController(KeltoEntityClass_ActorController, ACTOR_CONTROLLER))
            ->ChangePuppetGuid(PUPPET);
        // Creating the entities and choosing the puppet may log events; each test is to start with
        // an empty log.
        Events().clear();
    }
    // Entities go first, while the network and static messages they may use are still up. The
    // class registry is shut down last, after the base fixture.
    void TearDown() override
    {
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_StaticMessage_System::Shutdown();
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }

    // Every entity's activity, freezing and destruction marks.
    static std::string States()
    {
        std::string s;
        for (u32 uGuid : {PLAIN, CONTROLLER, SPEAKER, ACTOR_CONTROLLER, PUPPET, LISTENER, CREATING, PROXY})
        {
            // The result is used without a check, so all eight entities have to exist whenever
            // this is called. A test that destroys one of them cannot use this text.
            Kelto_Entity_Server* px = Kelto_Entity_System::FindServerEntity(uGuid, false);
            s += std::to_string(uGuid) + (px->IsActive() ? " active" : " inactive") + (px->IsFrozen() ? " frozen" : "") +
                 (px->IsMarkedForDestruction() ? " marked" : "") + "; ";
        }
        // A quiet entity gives, for example, "200000 active; ". Comparing two such texts shows any
        // change in any of the entities at once.
        return s;
    }
};

// Each row: a message to a server entity, from machine 1 or (machine 0) from the server
// itself, and what reaches the entities. A client's message that its class does not take
// is dropped with a report and changes nothing.
TEST_F(ClientMessagesTest, AServerEntityTakesFromAClientOnlyWhatItsClassLists)
{
    struct Case
    {
        const char* szName;
        u32 uTo;
        u16 usID;
        u32 uFrom;
        s32 iMachine;
        // A message can be taken without an event, for instance by the proxy, which is no test
        // entity. An empty list therefore needs bTaken to tell acceptance from refusal.
        Strings asEvents; // empty: dropped, unless bTaken
        bool bTaken;
    };
    const std::string sR = std::to_string(KELTO_MSG_CLIENT_REQUESTCREATEMSG);
    const std::string sT = std::to_string(KELTO_MSG_TRIGGER);
    const Case axCases[] = {
        {"a create request", CREATING, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1001, 1, {"server-entity-200006 " + sR + " to 200006"}, true},
        {"a create request without a create message", PLAIN, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1001, 1, {}, false},
        {"a create request to a proxy", PROXY, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1001, 1, {}, false},
        {"the server's own create request to a proxy", PROXY, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1, 0, {}, true},
        {"a trigger to a proxy", PROXY, KELTO_MSG_TRIGGER, 1001, 1, {}, false},
        {"a trigger", PLAIN, KELTO_MSG_TRIGGER, 1001, 1, {}, false},
        {"the server's own trigger", PLAIN, KELTO_MSG_TRIGGER, PLAIN, 0, {"server-entity-200000 " + sT + " to 200000"}, true},
        {"a movie's end, taken though no movie plays to fire it", CONTROLLER, KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, CONTROLLER, 1, {}, true},
        {"a movie's start", CONTROLLER, KELTO_MSG_FMV_CONTROLLER_PLAY, 1001, 1, {}, false},
        {"a deactivation of a controller", CONTROLLER, KELTO_MSG_DEACTIVATE, 1001, 1, {}, false},
        {"a deactivation of a speaker", SPEAKER, KELTO_MSG_DEACTIVATE, 1001, 1, {}, false},
        {"a freeze", SPEAKER, KELTO_MSG_FREEZE, 1001, 1, {}, false},
        {"an activation", ACTOR_CONTROLLER, KELTO_MSG_ACTIVATE, 1001, 1, {}, false},
        {"a teleport", ACTOR_CONTROLLER, KELTO_MSGID_TELEPORT_ENTITY, 1001, 1, {}, false},
        {"a goal for the puppet", ACTOR_CONTROLLER, KELTO_MSG_VESK_CREATE_GOAL, 1001, 1, {}, false},
        {"an entity GUID as sender", PUPPET, KELTO_MSG_UNTRIGGER, 2000000, 1, {}, false},
        {"the server's own teleport", ACTOR_CONTROLLER, KELTO_MSGID_TELEPORT_ENTITY, 1, 0,
         {"server-entity-200004 " + std::to_string(KELTO_MSGID_TELEPORT_ENTITY) + " to 200004"}, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        const std::string sBefore = States();
        // The total runs on from row to row, so each row is judged by the difference.
        const u32 uRefusedBefore = Kelto_Entity_System::GetNumRefusedClientMessages();
        Kelto_TestAssertCapture xCapture;
        if (x.iMachine > 0)
        {
            // Built as a raw header so that the message enters as one received from that machine.
            // Send would make it the server's own and the class's list would not be applied.
            Kelto_Message_RawHeader xHeader;
            xHeader.m_usID = x.usID;
            xHeader.m_uToGuid = x.uTo;
            xHeader.m_uFromGuid = x.uFrom;
            Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, x.iMachine);
            // Receiving only takes the message in; the update delivers it, and the refusal, if
            // there is one, has happened when it returns.
            Kelto_Network::Update();
        }
        else
            Send(x.usID, x.uTo, x.uFrom);
        EXPECT_EQ(TakeEvents(), x.asEvents) << xCapture.Text();
        const u32 uRefused = Kelto_Entity_System::GetNumRefusedClientMessages();
        EXPECT_EQ(uRefused - uRefusedBefore, x.bTaken ? 0u : 1u);
        if (!x.bTaken)
        {
            EXPECT_EQ(States(), sBefore);
            // Written in full at first, then at powers of two.
            if (uRefused <= Kelto_ReportLimiter::uWRITTEN_IN_FULL || (uRefused & (uRefused - 1)) == 0)
            {
                // The running total decides whether a line is due, not the row. At 8 refusals 8 &
                // 7 is 0, a power of two, so a line must be there; at 6, 6 & 5 is 4, so the row
                // demands one only if 6 is still within the range written in full.
                EXPECT_TRUE(xCapture.Has("not a message its clients send")) << xCapture.Text();
            }
        }
        // A refused message has to be freed just like a delivered one.
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
    // The server's own deactivation still works.
    Send(KELTO_MSG_DEACTIVATE, SPEAKER, 1);
    // The same message to the same speaker was refused in a row above when it came from machine 1,
    // so the origin makes the difference and not the message.
    EXPECT_FALSE(Kelto_Entity_System::FindServerEntity(SPEAKER, true)->IsActive());
}

// A create message answers a client that lacks the entity: each requester of each entity is
// answered once a second, however often it asks; the server's own requests are not paced.
TEST_F(ClientMessagesTest, ACreateRequestIsAnsweredOnceASecondForEachRequester)
{
    const std::string sAnswered = "server-entity-200006 " + std::to_string(KELTO_MSG_CLIENT_REQUESTCREATEMSG) + " to 200006";
    // Takes in uTimes requests first and then updates once, so they are all handled in the same
    // pass at the same game time.
    auto Request = [](u32 uFrom, u32 uTimes) {
        for (u32 u = 0; u < uTimes; ++u)
        {
            Kelto_Message_RawHeader xHeader;
            xHeader.m_usID = KELTO_MSG_CLIENT_REQUESTCREATEMSG;
            xHeader.m_uToGuid = CREATING;
            xHeader.m_uFromGuid = uFrom;
            Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, 1);
        }
        Kelto_Network::Update();
    };
    Request(1001, 50);
    EXPECT_EQ(TakeEvents(), Strings{sAnswered}) << "fifty in one frame: one answer";
    Frame(0.5);
    Request(1001, 1);
    EXPECT_TRUE(TakeEvents().empty()) << "half a second later";
    // Now 1.0 s after the first answer. The request at 0.5 s went unanswered and must not have
    // restarted the wait, or a client asking steadily would never be answered again.
    Frame(0.5);
    Request(1001, 3);
    EXPECT_EQ(TakeEvents(), Strings{sAnswered}) << "a second after the first answer";
    for (u32 u = 0; u < 3; ++u)
        Send(KELTO_MSG_CLIENT_REQUESTCREATEMSG, CREATING, 1);
    // Three requests in one frame bring three answers, although the client's request was answered
    // just before at the same time.
    EXPECT_EQ(TakeEvents(), (Strings{sAnswered, sAnswered, sAnswered})) << "the server's own";
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

// An entity that passes a client's message on (as proxies and templates do) passes on the
// client's word: the copies, forwarded or kept, carry the received mark and the machine, and
// the targets' own gates decide. The server's own message goes through as before.
TEST_F(ClientMessagesTest, AClientsMessagePassedOnIsStillTheClients)
{
    // The cast holds because SetUp created PLAIN as a TestServerEntity. It plays the proxy here,
    // with a handler that passes messages on.
    TestServerEntity* pxProxy = static_cast<TestServerEntity*>(Kelto_Entity_System::FindServerEntity(PLAIN, true));
    // PLAIN now takes a trigger from a client, so the message gets as far as its handler. LISTENER
    // keeps its own rule, which does not allow it.
    pxProxy->m_pfnTakesFromClient = [](const Kelto_Message& rx) { return rx.GetID() == KELTO_MSG_TRIGGER; };
    pxProxy->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        Kelto_Message* pxKept = Kelto_Network::CopyMessage(pxMessage, false);
        EXPECT_EQ(pxKept->IsReceived(), pxMessage->IsReceived());
        EXPECT_EQ(pxKept->GetSourceMachine(), pxMessage->GetSourceMachine());
        // The kept copy belongs to the handler. Left unfreed, it would show up in the allocation
        // count at the end of the row.
        Kelto_Network::FreeMessage(pxKept);
        Kelto_Network::ForwardMessage(pxMessage, LISTENER, PLAIN, false, false);
    };
    const std::string sT = std::to_string(KELTO_MSG_TRIGGER);
    struct Case
    {
        const char* szName;
        s32 iMachine;
        Strings asEvents;
    };
    // Both rows reach PLAIN, but only the server's trigger goes on to LISTENER. The client's is
    // stopped there, which gives one event and one refusal. If the forwarded copy lost its mark,
    // the client could reach LISTENER by way of PLAIN.
    const Case axCases[] = {
        {"from a client", 1, {"server-entity-200000 " + sT + " to 200000"}},
        {"from the server", 0, {"server-entity-200000 " + sT + " to 200000", "server-entity-200005 " + sT + " to 200005"}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        const u32 uRefusedBefore = Kelto_Entity_System::GetNumRefusedClientMessages();
        if (x.iMachine > 0)
        {
            Kelto_Message_RawHeader xHeader;
            xHeader.m_usID = KELTO_MSG_TRIGGER;
            xHeader.m_uToGuid = PLAIN;
            xHeader.m_uFromGuid = 1001;
            Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, x.iMachine);
            Kelto_Network::Update();
        }
        else
            Send(KELTO_MSG_TRIGGER, PLAIN, KELTO_GUID_SERVER);
        EXPECT_EQ(TakeEvents(), x.asEvents);
        EXPECT_EQ(Kelto_Entity_System::GetNumRefusedClientMessages() - uRefusedBefore, x.iMachine > 0 ? 1u : 0u);
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}

// A client repeating a refused message costs a handful of lines, and every one is counted.
TEST_F(ClientMessagesTest, RepeatedRefusalsAreWrittenAtPowersOfTwo)
{
    const u32 uRefusedBefore = Kelto_Entity_System::GetNumRefusedClientMessages();
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < 1000; ++u)
    {
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_TRIGGER;
        xHeader.m_uToGuid = PLAIN;
        xHeader.m_uFromGuid = 1001;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, 1);
        // Updating after every message has each one refused on its own, so the total climbs
        // through every value and passes each power of two on the way.
        Kelto_Network::Update();
    }
    EXPECT_EQ(Kelto_Entity_System::GetNumRefusedClientMessages() - uRefusedBefore, 1000u);
    const std::string sOutput = xCapture.DebugOutput();
    u32 uLines = 0;
    // Each search starts one character past the last hit, so the loop moves on to the next
    // occurrence and ends when there is none.
    for (size_t u = sOutput.find("not a message its clients send"); u != std::string::npos;
         u = sOutput.find("not a message its clients send", u + 1))
        ++uLines;
    // Up to 4 lines in full, plus the ten powers of two from 1 to 512 that lie within 1000. The
    // total may already stand above zero when the test starts, which moves the range and can leave
    // fewer lines, so bounds are checked and not an exact number.
    EXPECT_LE(uLines, 4u + 10u);
    EXPECT_GE(uLines, 1u);
    EXPECT_TRUE(xCapture.Has("more not shown")) << sOutput;
    EXPECT_TRUE(TakeEvents().empty());
}

} // namespace

namespace
{
// The physics system up for one test, and every body gone afterwards.
class PhysicsScope
{
public:
    PhysicsScope() { Kelto_Physics_System::Initialise(); }
    ~PhysicsScope()
    {
        // Addresses of the list heads, not copies of them, so the loop below sees each head change
        // as bodies are destroyed.
        Kelto_Physics_RigidBodyInstance** appxLists[3] = {&Kelto_Physics_System::s_pxDynamicList,
                                                          &Kelto_Physics_System::s_pxExternallyControlledList,
                                                          &Kelto_Physics_System::s_pxStaticList};
        for (Kelto_Physics_RigidBodyInstance** ppxList : appxLists)
        {
            // Destroying the first body takes it off its list, which brings the next one to the
            // front; the loop ends when the head is null.
            while (*ppxList)
                Kelto_Physics_RigidBodyInstance::Destroy((*ppxList)->GetHandle());
        }
        // Comes after the bodies are gone, since they belong to the system being shut down.
        Kelto_Physics_System::Shutdown();
    }
    // A dynamic body of the owner whose bounds are the unit cube around the point.
    Kelto_Physics_RigidBodyInstance* Body(u32 uOwner, float fX, u32 uFlags = 0)
    {
        // Bodies are created and destroyed by handle; the pointer is looked up for direct access
        // and is valid until the scope ends.
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        // Takes no argument and works from m_pxDefinition, so that has to be set first.
        pxBody->SetDefinition();
        pxBody->SetFlag(uFlags, true);
        pxBody->SetOwnerGuid(uOwner);
        // Written directly, so a test need not step the physics to place the body. With fX at 2.0
        // the box runs from 1.5 to 2.5 in x and from -0.5 to 0.5 in y and z.
        pxBody->m_xBounds = Kelto_Bounding_Box(fX - 0.5f, fX + 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
        return pxBody;
    }

private:
    // Every definition points to this one shape. As a member it is destroyed after the
    // destructor's body has run, so it outlasts the bodies that use it.
    Kelto_CollisionObject_Box m_xShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
};

struct RadialForceCall
{
    // The address is kept rather than a copy, so the test can check that the hook got the very
    // object passed in. It must not be read once that object is gone.
    const Kelto_ApplyForceData* pxForce = nullptr;
    Kelto_Vector_3 xPosition;
    u32 uSender = 0;
    u32 uIgnore = 0;
    u32 uCalls = 0;
};
// The hook is a plain function pointer with no room for context, so what it receives has to be
// left in a global.
RadialForceCall g_xRadialForceCall;
void RecordRadialForce(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xPosition, u32 uSender,
                       u32 uIgnore)
{
    g_xRadialForceCall.pxForce = &xForce;
    g_xRadialForceCall.xPosition = xPosition;
    g_xRadialForceCall.uSender = uSender;
    g_xRadialForceCall.uIgnore = uIgnore;
    ++g_xRadialForceCall.uCalls;
}
} // namespace

// The entities' bodies go with them; no collision report about them may outlive the level.
TEST_F(NetworkFixture, LevelResetClearsThePhysicsCollisionReports)
{
    PhysicsScope xPhysics;
    const u32 uReports = KELTO_RB_REPORT_OBJECT_COLLISIONS | KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS;
    Kelto_Physics_RigidBodyInstance* pxA = xPhysics.Body(37000, 0.0f, uReports);
    Kelto_Physics_RigidBodyInstance* pxB = xPhysics.Body(37001, 0.5f, uReports);
    // Each body keeps its own list, so the contact is reported once from either side and the reset
    // has to clear both.
    pxA->AddObjectCollisionReport(*pxB);
    pxB->AddObjectCollisionReport(*pxA);
    pxA->AddEnvironmentCollisionReport(7, Kelto_AVector3(0.0f, 1.0f, 0.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_CollisionFXReport::AddTwoBodyReport(Kelto_AVector3(0.0f, 0.0f, 0.0f), Kelto_AVector3(1.0f, 0.0f, 0.0f),
                                                      37000, pxA->GetHandle(), 37001, pxB->GetHandle(),
                                                      Kelto_AVector3(0.0f, 1.0f, 0.0f));
    // Checked first, because null lists after the reset mean something only if the lists were
    // filled before it.
    ASSERT_NE(pxA->GetObjectCollisionReportList(), nullptr);
    ASSERT_NE(pxA->GetEnvironmentCollisionReportList(), nullptr);
    ASSERT_NE(Kelto_Physics_CollisionFXReport::GetFirst(), nullptr);

    ASSERT_TRUE(StartServer(false, 1));
    Kelto_Entity_System::Reset();
    // The bodies are still there to be asked: 37000 and 37001 are owner GUIDs with no entity
    // behind them, so destroying the entities does not take the bodies along.
    EXPECT_EQ(pxA->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(pxA->GetEnvironmentCollisionReportList(), nullptr);
    EXPECT_EQ(pxB->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(Kelto_Physics_CollisionFXReport::GetFirst(), nullptr);
}

TEST_F(NetworkFixture, RadialForceGoesToTheGameHookWhenOneIsSet)
{
    const Kelto_ApplyForceData xForce;
    StartClient(1001);
    // The record is global, so it is emptied for the call count to start from zero.
    g_xRadialForceCall = RadialForceCall();
    Kelto_Entity_System::SetRadialForceHook(&RecordRadialForce);
    Kelto_TestAssertCapture xCapture;
    // The hook replaces the engine's own work, on every machine.
    Kelto_Entity_System::ApplyRadialForceToAll(xForce, Kelto_Vector_3(1.0f, 2.0f, 3.0f), 38000, 38001);
    // Removed before the results are checked. The hook would otherwise stay set for later tests
    // and for the second half of this one.
    Kelto_Entity_System::SetRadialForceHook(nullptr);
    EXPECT_EQ(g_xRadialForceCall.uCalls, 1u);
    EXPECT_EQ(g_xRadialForceCall.pxForce, &xForce);
    EXPECT_EQ(g_xRadialForceCall.xPosition.y, 2.0f);
    EXPECT_EQ(g_xRadialForceCall.uSender, 38000u);
    EXPECT_EQ(g_xRadialForceCall.uIgnore, 38001u);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    // Without it, only the server applies radial forces.
    Kelto_Entity_System::ApplyRadialForceToAll(xForce, Kelto_Vector_3(1.0f, 2.0f, 3.0f), 38000, 38001);
    // The count stays at 1, which shows that clearing the hook took effect.
    EXPECT_EQ(g_xRadialForceCall.uCalls, 1u);
    EXPECT_TRUE(xCapture.Has("ApplyRadialForce can only be done on the server!")) << xCapture.Text();
}

TEST_F(NetworkFixture, RadialForceReachesTheOwnersOfTheBodiesInRangeEachOnce)
{
    PhysicsScope xPhysics;
    // Within a radius of 3 lie the bodies at 0, 1 and 2. Owner 500 has two of them, one body has
    // no registered owner, and the one at 20 is far outside, as its box begins at 19.5.
    xPhysics.Body(500, 0.0f);
    xPhysics.Body(400, 1.0f);
    xPhysics.Body(500, 2.0f);
    xPhysics.Body(KELTO_GUID_UNREGISTERED, 0.0f);
    xPhysics.Body(600, 20.0f);
    Kelto_PhysicsResultGuids xOwners;
    Kelto_Entity_System::CollectRadialForceOwners(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 3.0f, xOwners);
    std::vector<u32> auOwners;
    // A body without a registered owner may still leave an entry, so such entries are skipped
    // here, as a user of the results would also have to do.
    for (u32 u = 0; u < xOwners.m_uNumResults; ++u)
        if (xOwners.m_axResults[u].m_uGuid != KELTO_GUID_UNREGISTERED)
            auOwners.push_back(xOwners.m_axResults[u].m_uGuid);
    // 400 comes before 500 although a body of 500 was added first, so the owners come out by GUID
    // and not in order of creation. 500 appears once for its two bodies, and 600 is out of range.
    EXPECT_EQ(auOwners, (std::vector<u32>{400, 500}));
}

// The profiling times add up frame after frame until the level resets; the counts are the frame's.
TEST_F(NetworkFixture, ProfilingTimesAddUpOverFramesUntilTheLevelResets)
{
    ASSERT_TRUE(StartServer(false, 1));
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 39000);
    pxEntity->PostLoadInitialise();
    // Makes the system gather statistics for this test; it is switched off again at the end so
    // that later tests are not affected.
    Kelto_Entity_System::SetStatisticsForced(true);
    Kelto_EntityHandlingStats& rxStats = Kelto_Entity_System::GetStatistics(Kelto_Entity_System::STATS_SERVER_UPDATE);
    Kelto_Entity_System::Update();
    Kelto_EntityClassificationStats* pxRecord = rxStats.Find(KeltoEntityClass_TimeTrigger);
    ASSERT_NE(pxRecord, nullptr);
    ASSERT_NE(pxRecord->FindTiming(39000), nullptr);
    // Marks standing for the time of earlier frames.
    pxRecord->m_fTimeTaken += 1000.0f;
    // The marks are far larger than any time a single update here should take, so they are easy to
    // find again if the next frame adds to them and are lost if it starts over.
    pxRecord->FindTiming(39000)->m_fTimeTaken += 500.0f;
    Kelto_Entity_System::Update();
    // Looked up afresh, so the test does not depend on the record staying at the same address
    // through an update.
    pxRecord = rxStats.Find(KeltoEntityClass_TimeTrigger);
    ASSERT_NE(pxRecord, nullptr);
    // At least, not exactly, because the measured time of the updates is added on top of the mark.
    EXPECT_GE(pxRecord->m_fTimeTaken, 1000.0f);
    // Two updates have run, yet the counts are 1 and not 2: they are set anew each frame while the
    // times are kept.
    EXPECT_EQ(pxRecord->m_uNumEntities, 1u);
    EXPECT_EQ(pxRecord->m_uNumHandled, 1u);
    // One timing entry per entity, however many frames it was timed in.
    EXPECT_EQ(pxRecord->m_xTimings.GetSize(), 1u);
    EXPECT_GE(pxRecord->FindTiming(39000)->m_fTimeTaken, 500.0f);
    Kelto_Entity_System::Reset();
    Kelto_Entity_System::SetStatisticsForced(false);
    // rxStats still refers to the same statistics object, but the reset has dropped the record of
    // the class along with its times.
    EXPECT_EQ(rxStats.Find(KeltoEntityClass_TimeTrigger), nullptr);
}
