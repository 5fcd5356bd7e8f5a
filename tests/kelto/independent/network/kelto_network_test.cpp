#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::vector<std::string> Strings;

class NetworkRouting : public NetworkFixture
{
protected:
    // A dedicated server running client entities, with two client machines: machine 1
    // holds player 1001, machine 2 holds player 1002, and a server entity 5000.
    void StartTwoMachineServer()
    {
        ASSERT_TRUE(StartServer(true));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(1001, 1);
        Kelto_Network::AddPlayerToMachine(1002, 2);
        m_pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 5000);
        new TestServerEntity(KeltoEntityClass_TimeTrigger, KELTO_GUID_NUM_SPECIAL);
        new TestClientEntity(KeltoEntityClass_TimeTrigger, 5000);
        Events().clear();
    }
    TestServerEntity* m_pxEntity = nullptr;
};

struct RouteCase
{
    const char* szName;
    u32 uTo;
    u32 uFrom;
    Strings asExpected;
    // A report the row makes, or none at all.
    const char* szReport = nullptr;
};

// Sends each row's message and checks who got it, in order, and that it was freed
// once: nothing left allocated and no report but the row's own.
template <size_t N> void CheckRoutes(u16 usID, const RouteCase (&axCases)[N])
{
    for (const RouteCase& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Kelto_TestAssertCapture xCapture;
        Send(usID, xCase.uTo, xCase.uFrom);
        EXPECT_EQ(TakeEvents(), xCase.asExpected);
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
        if (xCase.szReport)
            EXPECT_TRUE(xCapture.Has(xCase.szReport)) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
}

// Every row: who gets the message, in order, and the message is freed once (no
// report from the pool, nothing left allocated).
TEST_F(NetworkRouting, ServerRoutesEachDestination)
{
    StartTwoMachineServer();
    const u16 ID = KELTO_MSG_TRIGGER;
    const std::string sID = std::to_string(ID);
    const RouteCase axCases[] = {
        {"server", 0, 1001, {"server-handler " + sID + " to 0"}},
        {"client", 1, 0, {"client-handler " + sID + " to 1"}},
        {"my client entities", 2, 5000,
         {"client-entity-5000 " + sID + " to 2", "machine-1 " + sID + " to 2", "machine-2 " + sID + " to 2"}},
        {"server then all machines", 7, 0,
         {"server-handler " + sID + " to 0", "client-handler " + sID + " to 1", "machine-1 " + sID + " to 1",
          "machine-2 " + sID + " to 1"}},
        {"all client machines", 8, 0,
         {"client-handler " + sID + " to 1", "machine-1 " + sID + " to 1", "machine-2 " + sID + " to 1"}},
        {"all other client machines", 9, 0, {"machine-1 " + sID + " to 1", "machine-2 " + sID + " to 1"}},
        {"machines of other players", 10, 1001, {"client-handler " + sID + " to 1", "machine-2 " + sID + " to 1"}},
        {"the player's machine", 11, 1002, {"machine-2 " + sID + " to 1"}},
        {"the player's machine, no such player", 11, 4242, {},
         "no machine found to send message to client machine with Guid 4242"},
        {"a remote player", 3, 1002, {"machine-2 " + sID + " to 4"}},
        {"a player on no machine", 3, 4242, {}},
        {"an entity", 5000, 12, {"server-entity-5000 " + sID + " to 5000"}},
        {"the lowest entity GUID", 12, 5000, {"server-entity-12 " + sID + " to 12"}},
        {"an entity that does not exist", 5001, 12, {}},
    };
    CheckRoutes(ID, axCases);
}

TEST_F(NetworkRouting, ClientRoutesEachDestination)
{
    StartClient(1001);
    new TestClientEntity(KeltoEntityClass_TimeTrigger, 5000);
    Events().clear();
    const u16 ID = KELTO_MSG_TRIGGER;
    const std::string sID = std::to_string(ID);
    const RouteCase axCases[] = {
        {"server", 0, 1001, {"to-server " + sID + " to 0"}},
        {"client", 1, 0, {"client-handler " + sID + " to 1"}},
        {"my client entities", 2, 5000, {"client-entity-5000 " + sID + " to 2"}},
        {"an entity", 5000, 1001, {"to-server " + sID + " to 5000"}},
        {"the lowest entity GUID", 12, 1001, {"to-server " + sID + " to 12"}},
        {"a player", 3, 1001, {"to-server " + sID + " to 3"}},
        // Destinations only a server sends to are reported; this machine's client handler
        // still gets its copy.
        {"all client machines", 8, 0, {"client-handler " + sID + " to 1"}, "this isn't a server!"},
    };
    CheckRoutes(ID, axCases);
}

// One machine: nothing leaves, the server handler and the local client handler both run.
TEST_F(NetworkRouting, SingleMachineServerHandsTo7ToBothHandlers)
{
    ASSERT_TRUE(StartServer(false, 1));
    Send(KELTO_MSG_TRIGGER, 7, 0);
    EXPECT_EQ(TakeEvents(), (Strings{"server-handler 5 to 0", "client-handler 5 to 1"}));
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(NetworkRouting, RewardEventReachesEveryClientMachineAndNotTheGameServer)
{
    StartTwoMachineServer();
    Send(KELTO_MSG_TRIGGER_REWARD_EVENT, 0, 1001);
    const std::string sID = std::to_string(KELTO_MSG_TRIGGER_REWARD_EVENT);
    // The local client handler ignores it: no game client handler call either.
    EXPECT_EQ(TakeEvents(), (Strings{"machine-1 " + sID + " to 1", "machine-2 " + sID + " to 1"}));
    EXPECT_TRUE(ServerHandlerSeen().empty());
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(NetworkRouting, ReceivedMessagesAreDispatchedInArrivalOrderByUpdate)
{
    ASSERT_TRUE(StartServer(true));
    for (u16 usID : {KELTO_MSG_TRIGGER, KELTO_MSG_RESET})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        Kelto_Network::AddMessage(pxMessage);
    }
    EXPECT_TRUE(TakeEvents().empty());
    Frame(0.01);
    Kelto_Network::Update();
    EXPECT_EQ(TakeEvents(), (Strings{"server-handler 5 to 0", "server-handler 14 to 0"}));
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

// What one client's messages make the server queue for the other machines between two send ticks
// stays within the budget: a burst of 200 from machine 1, each message of which makes the server tell
// every client machine 100 bytes, goes out over several ticks, in order and whole, while machine
// 2's own message is not held behind it; past the held limit the newest are refused.
TEST_F(NetworkRouting, ABurstFromOneMachineWaitsForLaterFramesWithinTheBudget)
{
    StartTwoMachineServer();
    // An entity that takes its clients' messages.
    struct Teller : TestServerEntity
    {
        using TestServerEntity::TestServerEntity;
        bool TakesMessageFromClient(const Kelto_Message&) override { return true; }
    };
    Teller* pxTeller = new Teller(KeltoEntityClass_TimeTrigger, 5001);
    static std::vector<u32> s_auHandled;
    s_auHandled.clear();
    pxTeller->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        u32 uSerial = 0;
        pxMessage->ReadU32(0, uSerial);
        s_auHandled.push_back(uSerial);
        Kelto_Message* pxTell = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 100, 0);
        pxTell->SetToGuid(KELTO_GUID_ALL_OTHER_CLIENTMACHINES);
        pxTell->SetFromGuid(5000);
        pxTell->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxTell, true, false);
    };
    auto Receive = [](s32 iMachine, u32 uFrom, u32 uSerial) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 4, 0);
        pxMessage->WriteU32(0, uSerial);
        pxMessage->SetToGuid(5001);
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetReceivedFrom(iMachine);
        Kelto_Network::AddMessage(pxMessage);
    };
    // Bytes of guaranteed data sent to machine 2 in one tick.
    auto SentToMachine2 = [this]() {
        u32 uBytes = 0;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
            if (x.iMachine == 2 && x.usID == KELTO_MSG_TRIGGER)
                uBytes += Kelto_Message_RawHeader::SIZE + (u32)x.aucData.size();
        m_xPlatform.m_axSent.clear();
        return uBytes;
    };
    const u32 uEach = Kelto_Message_RawHeader::SIZE + 100;
    Kelto_TestAssertCapture xCapture;
    const u32 uQueued = 200;
    for (u32 u = 0; u < uQueued; ++u)
        Receive(1, 1001, u);
    Receive(2, 1002, 9999);
    std::vector<u32> auPerTick;
    for (int iTick = 0; iTick < 40 && s_auHandled.size() < uQueued + 1; ++iTick)
    {
        Frame(0.1);
        Kelto_Network::Update();
        Kelto_Network::EndOfFrameUpdate();
        auPerTick.push_back(SentToMachine2());
        if (iTick == 0)
        {
            EXPECT_NE(std::find(s_auHandled.begin(), s_auHandled.end(), 9999u), s_auHandled.end())
                << "the other machine's message does not wait behind the burst";
            EXPECT_GT(Kelto_Network::GetNumHeldMessages(1), 0u);
            EXPECT_EQ(Kelto_Network::GetNumHeldMessages(2), 0u);
        }
    }
    ASSERT_EQ(s_auHandled.size(), uQueued + 1);
    std::vector<u32> auBurst;
    for (u32 u : s_auHandled)
        if (u != 9999)
            auBurst.push_back(u);
    for (u32 u = 0; u < auBurst.size(); ++u)
        ASSERT_EQ(auBurst[u], u) << "held messages keep their order";
    EXPECT_GT(auPerTick.size(), 10u) << "the burst is spread over ticks";
    for (u32 uBytes : auPerTick)
        EXPECT_LE(uBytes, Kelto_Network::DISPATCH_BUDGET_BYTES + 2 * uEach);
    EXPECT_TRUE(xCapture.Has("Messages from machine 1 (player 1001) wait for a later frame")) << xCapture.Text();
    EXPECT_FALSE(xCapture.Has("from machine 2 (player 1002)"));
    EXPECT_LT(xCapture.Count("wait for a later frame"), 10u) << "the report is rate-limited";

    // Past the limit of waiting messages the newest are refused, and said so.
    const u32 uBurst = Kelto_Network::MAX_HELD_PER_MACHINE + 100;
    s_auHandled.clear();
    for (u32 u = 0; u < uBurst; ++u)
        Receive(1, 1001, u);
    for (int iTick = 0; iTick < 40 && Kelto_Network::GetNumMessagesAllocated() != 0; ++iTick)
    {
        Frame(0.1);
        Kelto_Network::Update();
        Kelto_Network::EndOfFrameUpdate();
    }
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    ASSERT_GT(s_auHandled.size(), (size_t)Kelto_Network::MAX_HELD_PER_MACHINE);
    EXPECT_LT(s_auHandled.size(), (size_t)uBurst);
    for (u32 u = 0; u < s_auHandled.size(); ++u)
        ASSERT_EQ(s_auHandled[u], u) << "the oldest are kept";
    EXPECT_TRUE(xCapture.Has("from machine 1 (player 1001): 256 of its messages wait already")) << xCapture.Text();
}

// ---------------------------------------------------------------------------
// Send tick

TEST_F(NetworkFixture, SendTickFallsEveryThirdFrameOf32ndSecondsAndOnTheFirstFrameOfAGame)
{
    ASSERT_TRUE(StartServer(false, 1));
    Kelto_Network::StartGame();
    std::vector<bool> abDue;
    for (int i = 0; i < 7; ++i)
    {
        Frame(1.0 / 32.0);
        Kelto_Network::Update();
        abDue.push_back(Kelto_Network::IsSendTickDue());
        Kelto_Network::EndOfFrameUpdate();
        EXPECT_FALSE(Kelto_Network::IsSendTickDue());
    }
    EXPECT_EQ(abDue, (std::vector<bool>{true, false, false, true, false, false, true}));

    // 0.05 s frames: every second frame.
    abDue.clear();
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.05);
        Kelto_Network::Update();
        abDue.push_back(Kelto_Network::IsSendTickDue());
        Kelto_Network::EndOfFrameUpdate();
    }
    EXPECT_EQ(abDue, (std::vector<bool>{false, true, false, true}));
}

// ---------------------------------------------------------------------------
// Machines, players and GUIDs

TEST_F(NetworkFixture, DedicatedServerHasOneMoreMachineAndGivesTheFirstRemotePlayer1001)
{
    ASSERT_TRUE(StartServer(true, 0, 4));
    EXPECT_EQ(Kelto_Network::GetMaxNumberOfMachines(), 5u);
    EXPECT_TRUE(Kelto_Network::IsDedicatedServer());
    EXPECT_EQ(Kelto_Network::AllocatePlayerGuid(true), 1001u);
    // The server machine owns 1000 even without a local player.
    EXPECT_EQ(Kelto_Network::GetMachineOfPlayer(1000, false), 0);
}

TEST_F(NetworkFixture, RemovingAMachineWithTwoPlayersTellsTheServerTwice)
{
    ASSERT_TRUE(StartServer(true));
    const s32 iMachine = Kelto_Network::AddMachine(2);
    Kelto_Network::AddPlayerToMachine(1001, iMachine);
    Kelto_Network::AddPlayerToMachine(1002, iMachine);
    EXPECT_EQ(Kelto_Network::GetNumberOfPlayers(), 2u);

    EXPECT_TRUE(Kelto_Network::RemoveMachine(iMachine));
    ASSERT_EQ(ServerHandlerSeen().size(), 2u);
    for (u32 u = 0; u < 2; ++u)
    {
        const SeenMessage& x = ServerHandlerSeen()[u];
        EXPECT_EQ(x.usID, KELTO_MSG_PLAYERDISCONNECTED);
        EXPECT_EQ(x.uFrom, 0u);
        EXPECT_EQ(x.uTo, 0u);
        EXPECT_EQ(x.auWords, (std::vector<u32>{1001 + u, KELTO_NDR_UNKNOWN}));
    }
    EXPECT_EQ(Kelto_Network::GetNumberOfPlayers(), 0u);
    EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 1u);
    EXPECT_EQ(Kelto_Network::GetMachineOfPlayer(1001, false), -1);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(NetworkFixture, RemovePlayerOfALocalPlayerChangesNothing)
{
    ASSERT_TRUE(StartServer(true, 1));
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Kelto_Network::RemovePlayer(1000, KELTO_NDR_SERVERKICK));
    EXPECT_TRUE(xCapture.Has("can't kick human from server with this call"));
    EXPECT_EQ(Kelto_Network::GetMachineOfPlayer(1000, false), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(NetworkFixture, RemovePlayerTellsItsMachineAndTheServerAndClosesTheConnection)
{
    ASSERT_TRUE(StartServer(true));
    const s32 iMachine = Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(1001, iMachine);
    EXPECT_TRUE(Kelto_Network::RemovePlayer(1001, KELTO_NDR_SERVERKICK));
    Kelto_Network::FlushMessageBuffers();
    const std::string sID = std::to_string(KELTO_MSG_PLAYERDISCONNECTED);
    // The machine's copy leaves with the buffers, after the connection was marked to close.
    EXPECT_EQ(TakeEvents(), (Strings{"server-handler " + sID + " to 0", "disconnect-machine 1 after 5.000000",
                                     "machine-1 " + sID + " to 1"}));
    ASSERT_EQ(ServerHandlerSeen().size(), 1u);
    EXPECT_EQ(ServerHandlerSeen()[0].auWords, (std::vector<u32>{1001, KELTO_NDR_SERVERKICK}));
    EXPECT_TRUE(ServerHandlerSeen()[0].bGuaranteed);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

// GUIDs 1001 to 1031 are handed out first; a GUID that left comes back only 30 s later,
// and a GUID recycled twice is held once.
TEST_F(NetworkFixture, RecyclerGivesAGuidBackAfter30000MillisecondsAndHoldsItOnce)
{
    ASSERT_TRUE(StartServer(true, 0, 40));
    Frame(0.01);
    for (u32 uExpected = 1001; uExpected <= 1031; ++uExpected)
        ASSERT_EQ(Kelto_Network::AllocatePlayerGuid(true), uExpected);

    s32 iMachine = Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(1005, iMachine);
    ASSERT_TRUE(Kelto_Network::RemoveMachine(iMachine));
    {
        // The same GUID recycled again: reported, not held twice.
        Kelto_TestAssertCapture xCapture;
        iMachine = Kelto_Network::AddMachine(1);
        Kelto_Network::AddPlayerToMachine(1005, iMachine);
        ASSERT_TRUE(Kelto_Network::RemoveMachine(iMachine));
        EXPECT_TRUE(xCapture.Has("duplicate guid in recycler"));
    }

    Frame(29.999);
    EXPECT_EQ(Kelto_Network::AllocatePlayerGuid(true), 1032u);
    Frame(0.001);
    EXPECT_EQ(Kelto_Network::AllocatePlayerGuid(true), 1005u);
    // Held once: the next joiner gets a fresh GUID.
    Frame(60.0);
    EXPECT_EQ(Kelto_Network::AllocatePlayerGuid(true), 1033u);
}

// ---------------------------------------------------------------------------
// Life cycle

TEST_F(NetworkFixture, InitialisePrintsItsStateLines)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(false, 0));
    const std::string sOutput = xCapture.DebugOutput();
    EXPECT_NE(sOutput.find("Kelto_Network INFO: dedicated has client entities\n"), std::string::npos) << sOutput;
    EXPECT_NE(sOutput.find("Network initialised. External network = 0, Internet = 0, Server = 1.\n"),
              std::string::npos)
        << sOutput;
    Kelto_Network::Shutdown();
    EXPECT_NE(xCapture.DebugOutput().find("Network shut down.\n"), std::string::npos);

    xCapture.Clear();
    ASSERT_TRUE(StartServer(false, 0, 4, false));
    EXPECT_NE(xCapture.DebugOutput().find("Kelto_Network INFO: dedicated does not have client entities\n"),
              std::string::npos);
}

class NetworkInitialiseFailure : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
    }
    void TearDown() override
    {
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        NetworkFixture::TearDown();
    }
};

// A server that cannot host reports it, undoes everything and can be started again.
TEST_F(NetworkInitialiseFailure, FailedHostingUndoesInitialisation)
{
    m_xPlatform.m_bStartServerSucceeds = false;
    Kelto_TestAssertCapture xCapture;
    Kelto_TestConsoleIO::Current()->TakeLines();
    EXPECT_FALSE(StartServer(true));
    EXPECT_FALSE(Kelto_Network::IsNetworkInitialised());
    EXPECT_FALSE(Kelto_Network::IsServer());
    EXPECT_EQ(Kelto_TestConsoleIO::Current()->TakeLines(),
              Strings{"Network initialisation failed: the server could not start hosting."});
    EXPECT_EQ(xCapture.DebugOutput().find("Network initialised."), std::string::npos);

    m_xPlatform.m_bStartServerSucceeds = true;
    EXPECT_TRUE(StartServer(true));
    EXPECT_TRUE(Kelto_Network::IsServer());
    EXPECT_TRUE(Kelto_Network::IsConnected());
}

TEST_F(NetworkFixture, ShutdownReportsLeakedMessages)
{
    ASSERT_TRUE(StartServer(false, 1));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_RESET, 2000, 0);
    ASSERT_NE(pxMessage, nullptr);
    pxMessage->SetFromGuid(12);
    pxMessage->SetToGuid(34);
    Kelto_TestAssertCapture xCapture;
    Kelto_Network::Shutdown();
    EXPECT_TRUE(xCapture.Has("Leaked 1 network messages. Possible memory leak."));
    EXPECT_TRUE(xCapture.Has("Leaked message from 12 to 34, ID KELTO_MSG_RESET"));
}

// A client waits for its GUID; the server's message gives it, a second one replaces it.
TEST_F(NetworkFixture, ClientTakesTheLatestGuidTheServerGives)
{
    StartClient(KELTO_GUID_UNREGISTERED, "192.0.2.1:3658");
    EXPECT_EQ(TakeEvents(), (Strings{"platform-initialise", "platform-connect 192.0.2.1:3658"}));
    EXPECT_TRUE(Kelto_Network::IsConnecting());
    EXPECT_TRUE(Kelto_Network::IsWaitingForClientGuid());

    SendWords(KELTO_MSG_VALIDCLIENTGUID, KELTO_GUID_CLIENT, 0, {1003}, 4);
    SendWords(KELTO_MSG_VALIDCLIENTGUID, KELTO_GUID_CLIENT, 0, {1007}, 4);
    EXPECT_FALSE(Kelto_Network::IsWaitingForClientGuid());
    EXPECT_EQ(Kelto_Network::GetInitialClientGuid(), 1007u);
    EXPECT_EQ(Kelto_Network::AllocatePlayerGuid(false), 1007u);
    EXPECT_EQ(Kelto_Network::AllocatePlayerGuid(false), 1008u);
    EXPECT_TRUE(Kelto_Timers::IsSyncedTimeValid());
}
} // namespace

// What a client would send on to the server (the server, a player, an entity) never came from the
// server: received, it is dropped, not sent back (a forged sweep of such messages would pile up in
// the client's resend store), and freed; what the server sends the client still reaches it.
TEST_F(NetworkRouting, AClientSendsNothingItReceivedBackToTheServer)
{
    StartClient(1001);
    Events().clear();
    const std::string sID = std::to_string(KELTO_MSG_TRIGGER);
    const struct
    {
        const char* szName;
        u32 uTo;
        Strings asExpected;
    } axCases[] = {
        {"the server", 0, {}},
        {"a player", 3, {}},
        {"an entity", 5000, {}},
        {"the client", 1, {"client-handler " + sID + " to 1"}},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_TRIGGER;
        xHeader.m_uToGuid = x.uTo;
        xHeader.m_uFromGuid = 0;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, true, 0);
        Frame(0.01);
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        EXPECT_EQ(TakeEvents(), x.asExpected);
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}
