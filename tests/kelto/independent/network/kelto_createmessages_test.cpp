#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
// A game classification whose client class is made from create messages.
const u16 CLASS_WITH_CREATE = 0x8010;

Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message*) { return nullptr; }

// Replicates its state with a client update to its client entities.
class ReplicatingEntity : public TestServerEntity
{
public:
    ReplicatingEntity(u16 usClassification, u32 uGuid) : TestServerEntity(usClassification, uGuid) {}
    void SendClientUpdate() override
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 4, GetClassification());
        pxMessage->WriteU32(0, GetGuid());
        pxMessage->SetFromGuid(GetGuid());
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    }
    void SendCreateMessage(u32 uToGuid, bool) override
    {
        Events().push_back("create " + std::to_string(GetGuid()) + " for " + std::to_string(uToGuid));
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, 4, GetClassification());
        pxMessage->WriteU32(0, GetGuid());
        pxMessage->SetFromGuid(GetGuid());
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
    }
};

std::vector<u32>& Completed()
{
    static std::vector<u32> s_au;
    return s_au;
}
void OnCreationComplete(u32 uPlayerGuid) { Completed().push_back(uPlayerGuid); }

class CreateMessagesTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Completed().clear();
        Kelto_EntityClass_Registry::RegisterClientClass(CLASS_WITH_CREATE, "test class with create message", nullptr,
                                                        &CreateFromCreateMessage, nullptr);
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
    // A started server with one client machine per player 1001 to 1000 + n, and two
    // entities: 5000 with a create message, 5001 that only replicates.
    void StartServerWithPlayers(u32 uNumPlayers)
    {
        ASSERT_TRUE(StartServer(true, 0, 8));
        for (u32 u = 1; u <= uNumPlayers; ++u)
        {
            const s32 iMachine = Kelto_Network::AddMachine(1);
            ASSERT_EQ(iMachine, (s32)u);
            Kelto_Network::AddPlayerToMachine(1000 + u, iMachine);
        }
        new ReplicatingEntity(CLASS_WITH_CREATE, 5000);
        new ReplicatingEntity(KeltoEntityClass_TimeTrigger, 5001);
        Kelto_Network::StartGame();
        Kelto_Network::SetClientCreationCompleteCallback(&OnCreationComplete);
        Events().clear();
    }
    // The create and state messages each machine received (packed ones opened), by the
    // entity GUID in their data.
    std::vector<std::string> Sent()
    {
        Kelto_Network::FlushMessageBuffers();
        std::vector<std::string> as;
        auto Add = [&](s32 iMachine, u16 usID, const u8* pucData, u32 uSize) {
            const u32 uGuid = uSize >= 4 ? (u32)(pucData[0] | (pucData[1] << 8) | (pucData[2] << 16)) : 0;
            as.push_back("machine-" + std::to_string(iMachine) + " " + std::to_string(usID) + " of " +
                         std::to_string(uGuid));
        };
        for (const SentMessage& x : m_xPlatform.m_axSent)
            ForEachMessageIn(x, [&](u16 usID, u32, u32, const u8* pucData, u32 uSize) { Add(x.iMachine, usID, pucData, uSize); });
        m_xPlatform.m_axSent.clear();
        return as;
    }
};

TEST_F(CreateMessagesTest, FourClientsAreServedAtOnceNewestFirst)
{
    StartServerWithPlayers(6);
    for (u32 u = 1001; u <= 1006; ++u)
        Kelto_Network::QueueClientForCreateMessages(u);
    EXPECT_EQ(Kelto_Network::GetNumClientsAwaitingCreateMessages(), 6u);
    Kelto_Network::SendCreateMessages();
    EXPECT_EQ(Completed(), (std::vector<u32>{1004, 1003, 1002, 1001}));
    EXPECT_EQ(Kelto_Network::GetNumClientsAwaitingCreateMessages(), 2u);
    // Each machine got the create message of 5000 and the state of 5001.
    const std::string sCreate = std::to_string(KELTO_MSG_CLIENTCREATE);
    const std::string sUpdate = std::to_string(KELTO_MSG_CLIENTUPDATE);
    std::vector<std::string> asExpected;
    for (u32 u = 1; u <= 4; ++u)
    {
        // The machine's unguaranteed buffer leaves before its guaranteed one.
        asExpected.push_back("machine-" + std::to_string(u) + " " + sUpdate + " of 5001");
        asExpected.push_back("machine-" + std::to_string(u) + " " + sCreate + " of 5000");
    }
    EXPECT_EQ(Sent(), asExpected);
    Kelto_Network::SendCreateMessages();
    EXPECT_EQ(Completed(), (std::vector<u32>{1004, 1003, 1002, 1001, 1006, 1005}));
    EXPECT_EQ(Kelto_Network::GetNumClientsInService(), 0u);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(CreateMessagesTest, ABackedUpConnectionResumesWhereItStopped)
{
    StartServerWithPlayers(1);
    new ReplicatingEntity(KeltoEntityClass_TimeTrigger, 5002);
    Kelto_Network::QueueClientForCreateMessages(1001);
    const std::string sCreate = std::to_string(KELTO_MSG_CLIENTCREATE);
    const std::string sUpdate = std::to_string(KELTO_MSG_CLIENTUPDATE);

    m_xPlatform.m_xBacklogRoom[1001] = 1;
    Kelto_Network::SendCreateMessages();
    std::vector<std::string> asSent = Sent();
    ASSERT_EQ(asSent.size(), 1u);
    // Backed up: nothing this frame.
    Kelto_Network::SendCreateMessages();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Completed().empty());
    m_xPlatform.m_xBacklogRoom[1001] = -1;
    Kelto_Network::SendCreateMessages();
    for (const std::string& s : Sent())
        asSent.push_back(s);
    std::sort(asSent.begin(), asSent.end());
    // Each entity once, in entity-list order over the frames.
    EXPECT_EQ(asSent, (std::vector<std::string>{"machine-1 " + sUpdate + " of 5001", "machine-1 " + sUpdate + " of 5002",
                                                "machine-1 " + sCreate + " of 5000"}));
    EXPECT_EQ(Completed(), (std::vector<u32>{1001}));
}

TEST_F(CreateMessagesTest, APlayerRemovedInServiceGetsTheCallbackOnce)
{
    StartServerWithPlayers(2);
    m_xPlatform.m_xBacklogRoom[1001] = 0;
    Kelto_Network::QueueClientForCreateMessages(1001);
    Kelto_Network::IgnoreNetMsgUpdates(1001);
    Kelto_Network::SendCreateMessages();
    EXPECT_EQ(Kelto_Network::GetNumClientsInService(), 1u);
    EXPECT_TRUE(Completed().empty());
    EXPECT_TRUE(Kelto_Network::RemoveMachine(1));
    EXPECT_EQ(Completed(), (std::vector<u32>{1001}));
    m_xPlatform.m_xBacklogRoom[1001] = -1;
    Kelto_Network::SendCreateMessages();
    EXPECT_EQ(Completed(), (std::vector<u32>{1001}));
    for (const std::string& s : Sent())
        EXPECT_NE(s.rfind("machine-1 ", 0), 0u) << s;
    EXPECT_EQ(Kelto_Network::GetNumClientsInService(), 0u);
}

TEST_F(CreateMessagesTest, StateSentForAJoinerReachesOnlyItsMachine)
{
    StartServerWithPlayers(3);
    Kelto_Network::QueueClientForCreateMessages(1002);
    Kelto_Network::SendCreateMessages();
    const std::string sCreate = std::to_string(KELTO_MSG_CLIENTCREATE);
    const std::string sUpdate = std::to_string(KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"machine-2 " + sUpdate + " of 5001", "machine-2 " + sCreate + " of 5000"}));
    std::vector<std::string> asEvents = TakeEvents();
    EXPECT_EQ(asEvents.front(), "create 5000 for 1002");
    for (const std::string& s : asEvents)
        EXPECT_TRUE(s.rfind("machine-", 0) != 0 || s.rfind("machine-2 ", 0) == 0) << s;
    EXPECT_EQ(Kelto_Network::GetRedirectGuid(), (u32)KELTO_GUID_UNREGISTERED);
    // Afterwards the same update goes to every machine again.
    Kelto_Entity_System::FindServerEntity(5001, true)->SendClientUpdate();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"machine-1 " + sUpdate + " of 5001", "machine-2 " + sUpdate + " of 5001",
                                                "machine-3 " + sUpdate + " of 5001"}));
}

TEST_F(CreateMessagesTest, LocalPlayersAreServedAtOnceAndDoubleQueueingIsReported)
{
    ASSERT_TRUE(StartServer(false, 1));
    new ReplicatingEntity(CLASS_WITH_CREATE, 5000);
    Kelto_Network::SetClientCreationCompleteCallback(&OnCreationComplete);
    // Before the game starts the local player waits; the start serves it.
    Kelto_Network::QueueClientForCreateMessages(1000);
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Network::QueueClientForCreateMessages(1000);
        EXPECT_TRUE(xCapture.Has("Sending create messages to client guid 1000 twice."));
    }
    EXPECT_TRUE(Completed().empty());
    Events().clear();
    Kelto_Network::StartGame();
    EXPECT_EQ(Completed(), (std::vector<u32>{1000, 1000}));
    // Served once per queueing.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"create 5000 for 1000", "create 5000 for 1000"}));
    // After the start a local player is served on the spot.
    Kelto_Network::QueueClientForCreateMessages(1000);
    EXPECT_EQ(Completed().size(), 3u);
    EXPECT_EQ(Kelto_Network::GetNumClientsAwaitingCreateMessages(), 0u);
}

// The project's creations wait for its readiness and then go in the order asked, once each; a
// client network and no network hold nothing, and the shutdown drops what is held.
TEST_F(CreateMessagesTest, CreationsAskedBeforeTheProjectIsReadyAreHeldUntilItIs)
{
    Kelto_Network::SetEntityCreationReady(false);
    Kelto_Network::QueueEntityCreations(1001);
    EXPECT_EQ(0u, Kelto_Network::GetNumHeldEntityCreations());

    StartServerWithPlayers(2);
    Kelto_Network::QueueEntityCreations(1002);
    Kelto_Network::QueueEntityCreations(1001);
    Kelto_Network::QueueEntityCreations(1002);
    EXPECT_EQ(2u, Kelto_Network::GetNumHeldEntityCreations());
    Kelto_Network::SendCreateMessages();
    EXPECT_TRUE(Completed().empty());
    EXPECT_TRUE(Sent().empty());

    Kelto_Network::SetEntityCreationReady(true);
    EXPECT_TRUE(Kelto_Network::IsEntityCreationReady());
    EXPECT_EQ(0u, Kelto_Network::GetNumHeldEntityCreations());
    EXPECT_EQ(2u, Kelto_Network::GetNumClientsAwaitingCreateMessages());
    Kelto_Network::SendCreateMessages();
    std::vector<u32> auServed = Completed();
    std::sort(auServed.begin(), auServed.end());
    EXPECT_EQ(auServed, (std::vector<u32>{1001, 1002}));

    // Ready, a machine's creations are queued at once.
    Kelto_Network::QueueEntityCreations(1001);
    EXPECT_EQ(0u, Kelto_Network::GetNumHeldEntityCreations());
    EXPECT_EQ(1u, Kelto_Network::GetNumClientsAwaitingCreateMessages());

    Kelto_Network::SetEntityCreationReady(false);
    Kelto_Network::QueueEntityCreations(1002);
    EXPECT_EQ(1u, Kelto_Network::GetNumHeldEntityCreations());
    Kelto_Network::Shutdown();
    EXPECT_EQ(0u, Kelto_Network::GetNumHeldEntityCreations());
    Kelto_Network::SetEntityCreationReady(true);
    EXPECT_EQ(0u, Kelto_Network::GetNumClientsAwaitingCreateMessages());
}

} // namespace
