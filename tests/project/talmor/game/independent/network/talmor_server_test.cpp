#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_server_test_support.h"
#include "kelto/independent/network/kelto_server.h"
#include "tests/project/talmor/game/independent/network/talmor_bulletcamrecord_test_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

using namespace talmor_server_test;

namespace
{
class ServerHandshakeTest : public ServerFixture
{
};

TEST_F(ServerHandshakeTest, DedicatedServerStartsTheMatchOnceAfterEveryoneIsReadyAndOneSecond)
{
    Kelto_TestAssertCapture xCapture;
    Talmor_Server::BeginClientInitialisation();

    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 1, 1));
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::WAITING);
    Talmor_Server::UpdateClientInitialisation();
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::STARTED);
    Kelto_Network::SendCreateMessages();
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::CREATING);
    Handle(KELTO_MSG_PLAYERCONNECTED, 1001, Words({1001}));
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::READY);

    // The second player is still on its way: nobody starts, however long it takes.
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1002, Loadout(1002, 1, 1));
    RunFrames(100, 0.1);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), Talmor_Server::STARTED);
    Kelto_Network::SendCreateMessages();
    RunFrames(20, 0.1);
    EXPECT_TRUE(Talmor_Server::IsInitialisingClients());
    EXPECT_TRUE(ToPlayers().empty());

    Handle(KELTO_MSG_PLAYERCONNECTED, 1002, Words({1002}));
    RunFrames(4, 0.2);
    EXPECT_TRUE(ToPlayers().empty()) << "0.8 s counted";
    RunFrames(2, 0.2);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1001), 1u);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1002), 1u);
    for (const ToPlayer& x : ToPlayers())
    {
        ASSERT_EQ(x.aucData.size(), 12u);
        f32 fStart = -1.0f;
        std::memcpy(&fStart, x.aucData.data(), 4);
        EXPECT_EQ(fStart, Talmor_Game_Core::GetMatchStartTime());
    }
    EXPECT_FALSE(Talmor_Server::IsInitialisingClients());
    EXPECT_EQ(Talmor_Server::GetNumInitialising(), 0u);
    ToPlayers().clear();
    RunFrames(10, 0.2);
    EXPECT_TRUE(ToPlayers().empty()) << "sent once";
}

TEST_F(ServerHandshakeTest, APlayerLeavingMidHandshakeDoesNotHoldUpTheOther)
{
    Kelto_TestAssertCapture xCapture;
    Join(1001);
    Join(1002, false);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), Talmor_Server::CREATING);
    // The transport reports the leaver (a local message, not one from a peer).
    Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({1002}));
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), -1);
    RunFrames(6, 0.2);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1001), 1u);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1002), 0u);
}

TEST_F(ServerHandshakeTest, PlayerConnectedMakesOnlyTheSendersCreatingRecordReady)
{
    struct Case
    {
        const char* szName;
        u32 uPayloadGuid;
        u32 uFrom;
        s32 iReceivedFrom; // -2: a local message
        bool bSendCreates;
        s32 iExpected1001;
    };
    const Case axCases[] = {
        {"own GUID while CREATING", 1001, 1001, 1, true, Talmor_Server::READY},
        {"own GUID while STARTED", 1001, 1001, 1, false, Talmor_Server::STARTED},
        {"another player's GUID", 1001, 1002, 2, true, Talmor_Server::CREATING},
        {"own GUID from another machine", 1001, 1001, 2, true, Talmor_Server::CREATING},
        {"no payload", 0, 1001, 1, true, Talmor_Server::CREATING},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Talmor_Server::ResetState();
        m_xInfos = PlayerInfosDouble();
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 0, 0));
        Talmor_Server::UpdateClientInitialisation();
        if (c.bSendCreates)
            Kelto_Network::SendCreateMessages();
        Handle(KELTO_MSG_PLAYERCONNECTED, c.uFrom, c.uPayloadGuid ? Words({c.uPayloadGuid}) : std::vector<u8>(),
               KELTO_GUID_SERVER, c.iReceivedFrom);
        EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), c.iExpected1001);
        // A second READY claim changes nothing either.
        Handle(KELTO_MSG_PLAYERCONNECTED, 1001, Words({1001}), KELTO_GUID_SERVER, 1);
        if (c.iExpected1001 == Talmor_Server::STARTED)
        {
            EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::STARTED);
        }
        Kelto_Network::SendCreateMessages();
        TakeSent();
    }
}

TEST_F(ServerHandshakeTest, UnknownGuidConnectedAndPeerDisconnectLeaveRecordsAlone)
{
    Kelto_TestAssertCapture xCapture;
    Join(1001, false);
    // A player with no record (it joined a running match) is refused nothing and changes nothing.
    EXPECT_TRUE(Handle(KELTO_MSG_PLAYERCONNECTED, 1002, Words({1002}), KELTO_GUID_SERVER, 2));
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::CREATING);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), -1);
    // A peer cannot claim that another player left.
    Handle(KELTO_MSG_PLAYERDISCONNECTED, 1002, Words({1001}), KELTO_GUID_SERVER, 2);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::CREATING);
    EXPECT_EQ(CountSent(TakeSent(), KELTO_MSG_DESTRUCT), 0u);
}

TEST_F(ServerHandshakeTest, AConnectedClaimThatOvertakesTheLoadoutOrTheCreatesIsTakenAtCreating)
{
    // Under loss the transport hands reliable messages over out of order: the claim may come
    // before the loadout it follows on the client, or before the engine has sent every create.
    enum Road
    {
        BEFORE_THE_LOADOUT,
        WHILE_WAITING,
        WHILE_STARTED,
    };
    const struct
    {
        const char* szName;
        Road eRoad;
    } axCases[] = {
        {"before the loadout (the loadout's resend comes after it)", BEFORE_THE_LOADOUT},
        {"while the lobby's record waits for the loadout", WHILE_WAITING},
        {"while the create messages are still going", WHILE_STARTED},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Talmor_Server::ResetState();
        m_xInfos = PlayerInfosDouble();
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        ToPlayers().clear();
        Join(1002);
        if (c.eRoad == WHILE_WAITING)
            Talmor_Server::AddClientToInitialisationList(1001);
        if (c.eRoad != WHILE_STARTED)
            Handle(KELTO_MSG_PLAYERCONNECTED, 1001, Words({1001}), KELTO_GUID_SERVER, 1);
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 0, 0));
        Talmor_Server::UpdateClientInitialisation();
        EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::STARTED);
        if (c.eRoad == WHILE_STARTED)
            Handle(KELTO_MSG_PLAYERCONNECTED, 1001, Words({1001}), KELTO_GUID_SERVER, 1);
        EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::STARTED);
        Kelto_Network::SendCreateMessages();
        EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::READY);
        RunFrames(6, 0.2);
        EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1001), 1u);
        EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1002), 1u);
        EXPECT_FALSE(xCapture.Has("Unexpected state while processing connected messages."));
        TakeSent();
    }
}

TEST_F(ServerHandshakeTest, AConnectedClaimIsKeptOnlyForAJoinStillToComeAndForgottenWhenThePlayerLeaves)
{
    Kelto_TestAssertCapture xCapture;
    // A player in the match (a player info, no record) claims again: a later restart still
    // waits for the claim that follows its creates.
    Join(1001);
    RunFrames(6, 0.2);
    ASSERT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1001), 1u);
    Handle(KELTO_MSG_PLAYERCONNECTED, 1001, Words({1001}), KELTO_GUID_SERVER, 1);
    Talmor_Server::AddClientToInitialisationList(1001);
    Talmor_Server::UpdateClientInitialisation();
    Kelto_Network::SendCreateMessages();
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::CREATING);

    // A claim kept for a player who then left does not make the next holder of its GUID ready.
    Handle(KELTO_MSG_PLAYERCONNECTED, 1002, Words({1002}), KELTO_GUID_SERVER, 2);
    Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({1002}));
    Join(1002, false);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), Talmor_Server::CREATING);
}

class ServerJoinBoundTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        ServerFixture::SetUp();
    }
    void TearDown() override
    {
        ServerFixture::TearDown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    static std::vector<std::string> ConsoleLines()
    {
        std::vector<std::string> asLines = Kelto_TestConsoleIO::Current()->TakeLines();
        std::vector<std::string> asLost;
        for (const std::string& s : asLines)
            if (s.find("lost (") != std::string::npos)
                asLost.push_back(s);
        return asLost;
    }
    static bool ToldWhy(const std::vector<Out>& ax, s32 iMachine, u32 uReason)
    {
        for (const Out& x : ax)
            if (x.usID == KELTO_MSG_PLAYERDISCONNECTED && x.iMachine == iMachine && x.aucData.size() >= 8 &&
                x.aucData[4] == uReason)
                return true;
        return false;
    }
};

TEST_F(ServerJoinBoundTest, AJoinThatCannotFinishEndsAtItsBoundAndTheOtherPlayerStarts)
{
    Kelto_TestAssertCapture xCapture;
    Talmor_Server::OnPlayerGivenGuid(1001);
    Talmor_Server::OnPlayerGivenGuid(1002);
    Talmor_Server::BeginClientInitialisation();
    Join(1001);
    // 1002 has its creates but its claim never comes.
    Join(1002, false);
    ASSERT_EQ(Talmor_Server::GetInitialisationState(1002), Talmor_Server::CREATING);
    RunFrames(290, 0.1);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), Talmor_Server::CREATING) << "29 s: within the bound";
    EXPECT_TRUE(ToPlayers().empty());
    EXPECT_TRUE(ConsoleLines().empty());
    EXPECT_NEAR(Talmor_Server::GetJoinTimeLeft(1002), 1.0f, 0.01f);
    EXPECT_LT(Talmor_Server::GetJoinTimeLeft(1001), 0.0f) << "READY ends the bound";
    TakeSent();

    RunFrames(11, 0.1);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), -1);
    EXPECT_TRUE(ToldWhy(TakeSent(), 2, KELTO_NDR_TIMEOUT)) << "its machine is told why";
    RunFrames(20, 0.1);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1001), 1u);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1002), 0u);
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"Player 1002 lost (its join did not finish within 30 s)."});
    // The transport's removal of its machine later says nothing more.
    Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({1002, KELTO_NDR_TIMEOUT}));
    Talmor_Server::ReportPlayerLost(1002, Talmor_Server::LOST_TIMEOUT);
    EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(ServerJoinBoundTest, TheBoundCountsFromTheStartOfTheInitialisationThatAwaitsThePlayer)
{
    Kelto_TestAssertCapture xCapture;
    // GUIDs given while the level still loads.
    Talmor_Server::OnPlayerGivenGuid(1001);
    Talmor_Server::OnPlayerGivenGuid(1002);
    Frame(25.0);
    Talmor_Server::BeginClientInitialisation();
    Join(1001);
    RunFrames(100, 0.1);
    EXPECT_NE(Kelto_Network::GetMachineOfPlayer(1002, false), KELTO_INVALID_HANDLE) << "35 s after its GUID, 10 s in";
    Join(1002);
    RunFrames(6, 0.2);
    EXPECT_EQ(CountToPlayer(TALMOR_MSGID_START_MATCH, 1002), 1u);
    RunFrames(300, 0.1);
    EXPECT_TRUE(ConsoleLines().empty()) << "a player who got READY in time is never cut";
}

TEST_F(ServerJoinBoundTest, TheConsoleSaysOnceWhyAPlayerWasLost)
{
    Kelto_TestAssertCapture xCapture;
    const struct
    {
        u32 uCloseReason;
        Talmor_Server::LostReason eReason;
    } axCloses[] = {
        {0, Talmor_Server::LOST_REMOVED},       {1, Talmor_Server::LOST_QUIT},
        {2, Talmor_Server::LOST_TIMEOUT},       {3, Talmor_Server::LOST_NETWORK_ERROR},
        {5, Talmor_Server::LOST_NETWORK_ERROR}, {6, Talmor_Server::LOST_QUIT},
        {9, Talmor_Server::LOST_NETWORK_ERROR},
    };
    for (const auto& c : axCloses)
        EXPECT_EQ(Talmor_Server::GetLostReasonForClose(c.uCloseReason), c.eReason) << c.uCloseReason;

    Join(1001);
    Join(1002);
    // The transport's own removal carries no reason; a removal with one is told.
    Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({1001, KELTO_NDR_UNKNOWN}));
    Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({1002, KELTO_NDR_TIMEOUT}));
    Talmor_Server::ReportPlayerLost(1001, Talmor_Server::LOST_QUIT);
    Talmor_Server::ReportPlayerLost(1001, Talmor_Server::LOST_TIMEOUT);
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Player 1002 lost (time-out).", "Player 1001 lost (quit)."}));
    // A GUID given again is a new player, told of again.
    Talmor_Server::OnPlayerGivenGuid(1001);
    Talmor_Server::ReportPlayerLost(1001, Talmor_Server::LOST_TIMEOUT);
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"Player 1001 lost (time-out)."});
}

class ServerLobbyDouble : public Kelto_Lobby
{
public:
    using Kelto_Lobby::Kelto_Lobby;
    ~ServerLobbyDouble() override { PreDestruction(); }
    Kelto_Lobby_Player* CreatePlayer() override { return new Kelto_Lobby_Player; }
    bool AcceptPlayer(Kelto_Lobby_Player*) override { return true; }
    void OnPlayerRemoved(Kelto_Lobby_Player*, u32) override {}
    void OnLobbyCreated() override {}
    void PushAttributes() override {}
};

TEST_F(ServerHandshakeTest, TheLobbyMembersConnectedToTheGameAreAwaited)
{
    Kelto_TestAssertCapture xCapture;
    // Nobody anywhere (players whose game connections never came): a note, not an assertion report.
    Talmor_Server::BeginClientInitialisation();
    EXPECT_NE(xCapture.DebugOutput().find("Could not find any players to add to the initialisation list!"),
              std::string::npos);
    EXPECT_EQ(xCapture.Count(), 0u);
    EXPECT_EQ(Talmor_Server::GetNumInitialising(), 0u);

    ServerLobbyDouble xLobby(4, 0, Kelto_Lobby_Attributes(), 1);
    xLobby.InitialisePlayers();
    Kelto_Lobby_System::SetLobby(&xLobby);
    for (u32 u = 0; u < 3; ++u)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = 10 + u;
        xData.uGUID = 1001 + u;
        // The third has not joined the game yet.
        xData.ucGUIDAssigned = u < 2 ? 1 : 0;
        xLobby.AddPlayer(xData);
    }
    Talmor_Server::BeginClientInitialisation();
    Kelto_Lobby_System::SetLobby(nullptr);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::WAITING);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1002), Talmor_Server::WAITING);
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1003), -1);
    EXPECT_TRUE(Talmor_Server::IsInitialisingClients());
    // The records wait for their player infos, which their loadouts bring.
    Talmor_Server::UpdateClientInitialisation();
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::WAITING);
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 0, 0));
    Talmor_Server::UpdateClientInitialisation();
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), Talmor_Server::STARTED);
    EXPECT_EQ(Talmor_Server::GetNumInitialising(), 2u);
}

// A player the operator removes leaves the lobby with its game player, so its place is free at
// once: only the member holding its GUID in this match goes, not one that had the GUID in an
// earlier match.
TEST_F(ServerHandshakeTest, ARemovedPlayerLeavesTheLobbyAndOnlyItsHolderGoes)
{
    Kelto_TestAssertCapture xCapture;
    ServerLobbyDouble xLobby(4, 0, Kelto_Lobby_Attributes(), 1);
    xLobby.InitialisePlayers();
    Kelto_Lobby_System::SetLobby(&xLobby);
    Kelto_Lobby_System::SetHost(true);
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = 10 + u;
        xData.uGUID = 1001;
        xData.ucGUIDAssigned = static_cast<u8>(u); // client 10 had 1001 in the match before
        ASSERT_NE(xLobby.AddPlayer(xData), nullptr);
    }
    // The server's own word of the removal, as RemovePlayer sends it to the game server.
    Kelto_Message* pxRemoved = Kelto_Network::AllocateMessage(KELTO_MSG_PLAYERDISCONNECTED, 8, 0);
    ASSERT_NE(pxRemoved, nullptr);
    pxRemoved->WriteU32(0, 1001);
    pxRemoved->WriteU32(4, KELTO_NDR_SERVERKICK);
    Talmor_Server::HandleMessage(pxRemoved);
    Kelto_Network::FreeMessage(pxRemoved);
    ASSERT_EQ(xLobby.GetNumPlayers(), 1u) << xCapture.Text();
    EXPECT_EQ(xLobby.GetPlayer(0)->GetClientID(), 10u) << "the member of the match before was removed";
    // A drop of a GUID nobody holds in this match removes nobody.
    Talmor_Server::DropFromLobby(1002, KELTO_NDR_TIMEOUT);
    EXPECT_EQ(xLobby.GetNumPlayers(), 1u);
    Kelto_Lobby_System::SetLobby(nullptr);
    Kelto_Lobby_System::SetHost(false);
}

TEST_F(ServerHandshakeTest, FailedPlayerInfoCreationDropsTheJoiner)
{
    Kelto_TestAssertCapture xCapture;
    m_xInfos.m_bCreateSucceeds = false;
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 0, 0));
    EXPECT_TRUE(xCapture.Has("Failed to create player with GUID 1001."));
    EXPECT_EQ(Talmor_Server::GetInitialisationState(1001), -1);
    // The network tells the player's machine why (reason 8) and drops it.
    bool bToldWhy = false;
    for (const Out& x : TakeSent())
        bToldWhy = bToldWhy || (x.usID == KELTO_MSG_PLAYERDISCONNECTED && x.iMachine == 1 && x.aucData.size() >= 8 &&
                                x.aucData[4] == KELTO_NDR_SERVERFULL);
    EXPECT_TRUE(bToldWhy);
}

class ServerMessageTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        Talmor_ClientMessages::ResetRelayBudgets();
    }
    static std::vector<u8> BulletCam(u32 uFirer, u32 uNodes = 4)
    {
        talmor_bulletcam_test::RecordShape xShape;
        xShape.uFirer = uFirer;
        xShape.uNodes = uNodes;
        return talmor_bulletcam_test::PackRecord(xShape);
    }
    // A tag record: tagged GUID, tagger, two vectors, flags.
    static std::vector<u8> Tag(u32 uTagged, u32 uTagger, u32 uFlags)
    {
        return Words({uTagged, uTagger, 0, 0, 0, 0, 0, 0, uFlags});
    }
    // Hands a message to the engine's server handler, as the network does with what is
    // addressed to the server.
    void ToEngine(u16 usID, u32 uFrom, const std::vector<u8>& aucData, s32 iReceivedFrom)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(uFrom);
        if (iReceivedFrom != -2)
            pxMessage->SetReceivedFrom(iReceivedFrom);
        Kelto_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
};

TEST_F(ServerMessageTest, LoadoutIsStoredOnlyForTheSenderAndBoundedByItsData)
{
    struct Case
    {
        const char* szName;
        u32 uFrom;
        u32 uPayloadGuid;
        u32 uCount;
        u32 uPairs;
        bool bStored;
        u32 uItems;
    };
    const Case axCases[] = {
        {"own loadout", 1001, 1001, 3, 3, true, 3},
        {"beyond the actor's capacity keeps the first items", 1001, 1001, 6, 6, true, 4},
        {"a count beyond the data reads what is there", 1001, 1001, 0x40000000, 2, true, 2},
        {"another player's GUID", 1002, 1001, 1, 1, false, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        m_xInfos = PlayerInfosDouble();
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, c.uFrom, Loadout(c.uPayloadGuid, c.uCount, c.uPairs));
        const auto it = m_xInfos.m_xInfos.find(c.uPayloadGuid);
        const bool bStored = it != m_xInfos.m_xInfos.end() && it->second.xLoadout.uConfirmed == 1;
        EXPECT_EQ(bStored, c.bStored);
        if (bStored)
        {
            EXPECT_EQ(it->second.xLoadout.GetNumItemsHeld(), c.uItems);
            EXPECT_EQ(it->second.xLoadout.auSelections[5], 6u);
            EXPECT_EQ(it->second.xLoadout.GetItemHash(0), 100u);
            EXPECT_EQ(it->second.xLoadout.GetItemQuantity(c.uItems - 1), (s32)(10u + c.uItems - 1));
        }
    }
}

TEST_F(ServerMessageTest, ActionResponsesActOnlyOnAPendingQueryFromTheOtherPlayer)
{
    struct Case
    {
        const char* szName;
        bool bPending;
        u32 uRequester;
        u32 uSender;
        u8 ucKind;
        u8 ucAccepted;
        Talmor_GameState eExpectedPending;
        u32 uRotateMaps;
        u32 uForwardedTo1001;
    };
    const Case axCases[] = {
        {"accepted restart", true, 1001, 1002, 0, 1, TALMOR_GAMESTATE_RESETTING, 0, 0},
        {"accepted checkpoint restart", true, 1001, 1002, 1, 1, TALMOR_GAMESTATE_RESETTING, 0, 0},
        {"accepted map rotation", true, 1001, 1002, 2, 1, TALMOR_GAMESTATE_INVALID, 1, 0},
        {"declined goes back to the requester", true, 1001, 1002, 0, 0, TALMOR_GAMESTATE_INVALID, 0, 1},
        {"no query pending", false, KELTO_GUID_UNREGISTERED, 1002, 2, 1, TALMOR_GAMESTATE_INVALID, 0, 0},
        {"the requester answers itself", true, 1002, 1002, 0, 1, TALMOR_GAMESTATE_INVALID, 0, 0},
        {"not a match player", true, 1001, 1005, 2, 1, TALMOR_GAMESTATE_INVALID, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Talmor_Game::ResetState();
        Talmor_Server::ClearActionQuery();
        m_xInfos.Create(1001, 1, 4, 0);
        m_xInfos.Create(1002, 0, 4, 0);
        if (c.bPending)
            Talmor_Server::SetActionQuery(c.uRequester);
        TakeSent();
        Handle(TALMOR_MSGID_ACTION_RESPONSE, c.uSender, {c.ucKind, c.ucAccepted});
        EXPECT_EQ(Talmor_Game::GetPendingState(), c.eExpectedPending);
        const std::vector<Out> axSent = TakeSent();
        EXPECT_EQ(CountSent(axSent, TALMOR_MSGID_ROTATE_MAP, 1), c.uRotateMaps);
        EXPECT_EQ(CountToPlayer(TALMOR_MSGID_ACTION_RESPONSE, 1001), c.uForwardedTo1001);
        ToPlayers().clear();
        if (c.bPending && c.uSender != c.uRequester && c.uSender != 1005)
        {
            EXPECT_FALSE(Talmor_Server::IsActionQueryPending());
        }
    }
}

// A listen server's own player restarts or ends the game at once; ending it also quits the
// application. Another player's query waits for an answer instead.
TEST_F(ServerMessageTest, ActionQueriesFromTheLocalPlayerActAtOnce)
{
    struct Case
    {
        const char* szName;
        u32 uSender;
        u8 ucKind;
        Talmor_GameState eExpectedPending;
        bool bRestartFromCheckpoint;
        bool bQuits;
    };
    constexpr u32 LOCAL_ACTOR = 5000;
    const Case axCases[] = {
        {"restart", LOCAL_ACTOR, 0, TALMOR_GAMESTATE_RESETTING, false, false},
        {"checkpoint restart", LOCAL_ACTOR, 1, TALMOR_GAMESTATE_RESETTING, true, false},
        {"end the game", LOCAL_ACTOR, 2, TALMOR_GAMESTATE_TERMINATED, false, true},
        {"unknown kind", LOCAL_ACTOR, 3, TALMOR_GAMESTATE_INVALID, false, false},
        {"another player ends the game", 1001, 2, TALMOR_GAMESTATE_INVALID, false, false},
    };
    Talmor_Player* pxPlayer = new Talmor_Player();
    pxPlayer->SetActorGuid(LOCAL_ACTOR);
    Talmor_Game_Core::SetPlayer(pxPlayer);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Talmor_Game::ResetState();
        const Talmor_Core_State eCoreBefore = Talmor_Core::GetPendingState();
        Handle(TALMOR_MSGID_ACTION_QUERY, c.uSender, {c.ucKind});
        EXPECT_EQ(Talmor_Game::GetPendingState(), c.eExpectedPending);
        EXPECT_EQ(Talmor_Game::IsRestartingFromCheckpoint(), c.bRestartFromCheckpoint);
        if (c.eExpectedPending == TALMOR_GAMESTATE_TERMINATED)
        {
            EXPECT_EQ(Talmor_Game::GetTerminationReason(), static_cast<u32>(KELTO_NDR_NOTDISCONNECTED));
        }
        EXPECT_EQ(Talmor_Core::GetPendingState(), c.bQuits ? TALMOR_CORESTATE_QUIT : eCoreBefore);
        Talmor_Core::SetPendingState(eCoreBefore);
    }
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Talmor_Game::ResetState();
}

// On the dedicated server no player hosts: a pause has one owner, any player's resume ends it,
// and one nobody resumes ends by itself after the operator's bound.
TEST_F(ServerMessageTest, OnTheDedicatedServerAnyResumeEndsAPauseAndABoundEndsOneNobodyResumes)
{
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    Kelto_TestAssertCapture xCapture;
    m_xInfos.Create(1001, 1, 4, 0);
    m_xInfos.Create(1002, 0, 4, 0);
    const auto Owners = [&] {
        return std::vector<bool>{m_xInfos.IsPauseOwner(1001), m_xInfos.IsPauseOwner(1002)};
    };
    // A resume with nothing paused ends nothing, and is no standing vote for a later pause.
    Handle(TALMOR_MSGID_UNPAUSED, 1002, {});
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    EXPECT_EQ(Owners(), std::vector<bool>({true, false}));
    // The partner's resume ends it at once.
    Handle(TALMOR_MSGID_UNPAUSED, 1002, {});
    EXPECT_EQ(Owners(), std::vector<bool>({false, false}));
    EXPECT_FALSE(m_xInfos.HasAskedToUnpause(1002));

    // Nobody resumes: the bound (30 s, or the operator's) ends it, counted in real frame time.
    u32* puLimit = Talmor_Server::GetPauseLimitVariable();
    ASSERT_EQ(*puLimit, TALMOR_SERVER_PAUSE_LIMIT_SECONDS);
    EXPECT_EQ(TALMOR_SERVER_PAUSE_LIMIT_SECONDS, 30u);
    for (const u32 uLimit : {30u, 5u})
    {
        SCOPED_TRACE(uLimit);
        *puLimit = uLimit;
        Handle(TALMOR_MSGID_PAUSED, 1002, {});
        for (u32 u = 0; u + 1 < uLimit * 10; ++u)
            Talmor_Server::UpdatePause(0.1f);
        EXPECT_EQ(Owners(), std::vector<bool>({false, true})) << "ended before its bound";
        Talmor_Server::UpdatePause(0.2f);
        EXPECT_EQ(Owners(), std::vector<bool>({false, false})) << "held past its bound";
    }
    *puLimit = TALMOR_SERVER_PAUSE_LIMIT_SECONDS;
    // A pause after one the bound ended has a bound of its own.
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    Talmor_Server::UpdatePause(29.0f);
    EXPECT_EQ(Owners(), std::vector<bool>({true, false}));
    Handle(TALMOR_MSGID_UNPAUSED, 1001, {});
    EXPECT_EQ(Owners(), std::vector<bool>({false, false}));

    // A sender without a player info changes nothing.
    Handle(TALMOR_MSGID_PAUSED, 1005, {});
    EXPECT_TRUE(xCapture.Has("Can't find player info to process pause message"));
    EXPECT_EQ(xCapture.Count("Only one player should be in control of the pause menu"), 0u);
}

// The dedicated server's pause budget: one player's pauses hold a match for no more than the
// operator's budget of seconds all told, however often it pauses; the others keep theirs; every
// match gives it back whole; 0 (budget or bound) allows no pause; a refused pause is told on the
// console through a limiter of its own; nothing pauses a match that has ended.
class ServerPauseBudgetTest : public ServerMessageTest
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        ServerMessageTest::SetUp();
        Talmor_Multiplayer_Game::Initialise();
        m_xInfos.Create(1001, 1, 4, 0);
        m_xInfos.Create(1002, 0, 4, 0);
    }
    void TearDown() override
    {
        *Talmor_Server::GetPauseLimitVariable() = TALMOR_SERVER_PAUSE_LIMIT_SECONDS;
        *Talmor_Server::GetPauseBudgetVariable() = TALMOR_SERVER_PAUSE_BUDGET_SECONDS;
        Talmor_Multiplayer_Game::Initialise();
        ServerMessageTest::TearDown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    static std::vector<std::string> PauseLines()
    {
        std::vector<std::string> asPause;
        for (const std::string& s : Kelto_TestConsoleIO::Current()->TakeLines())
            if (s.find("pause") != std::string::npos || s.find("Play goes on") != std::string::npos)
                asPause.push_back(s);
        return asPause;
    }
    bool Held() const { return m_xInfos.IsPauseOwner(1001) || m_xInfos.IsPauseOwner(1002); }
    // A fresh server state, its console lines' limiters whole again (every budget with them).
    void Fresh()
    {
        Talmor_Server::ResetState();
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        PauseLines();
    }
    static bool Has(const std::vector<std::string>& as, const std::string& sLine)
    {
        return std::find(as.begin(), as.end(), sLine) != as.end();
    }
};

TEST_F(ServerPauseBudgetTest, OnePlayersPausesHoldAMatchNoLongerThanItsBudget)
{
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    EXPECT_EQ(*Talmor_Server::GetPauseBudgetVariable(), TALMOR_SERVER_PAUSE_BUDGET_SECONDS);
    // An honest player's few pauses fit the budget the server starts with.
    EXPECT_GE(TALMOR_SERVER_PAUSE_BUDGET_SECONDS, 3 * TALMOR_SERVER_PAUSE_LIMIT_SECONDS);
    Kelto_TestAssertCapture xCapture;
    *Talmor_Server::GetPauseBudgetVariable() = 12;

    // Player 1001 sends PAUSED twice a second for a minute of frames; its partner never resumes, or
    // resumes once a second. Either way play is held 12 s, and then goes on.
    for (const bool bPartnerResumes : {false, true})
    {
        SCOPED_TRACE(bPartnerResumes ? "the partner resumes once a second" : "the partner never resumes");
        Fresh();
        f32 fHeld = 0.0f;
        f32 fHeldLastHalf = 0.0f;
        for (u32 uFrame = 0; uFrame < 600; ++uFrame)
        {
            if (uFrame % 5 == 0)
                Handle(TALMOR_MSGID_PAUSED, 1001, {});
            if (bPartnerResumes && uFrame % 10 == 9)
                Handle(TALMOR_MSGID_UNPAUSED, 1002, {});
            if (Held())
            {
                fHeld += 0.1f;
                fHeldLastHalf += uFrame >= 300 ? 0.1f : 0.0f;
            }
            Talmor_Server::UpdatePause(0.1f);
        }
        EXPECT_LE(fHeld, 12.0f + 0.15f);
        EXPECT_GE(fHeld, 12.0f - 1.05f);
        EXPECT_EQ(fHeldLastHalf, 0.0f) << "the match played on once the budget was spent";
        EXPECT_NEAR(Talmor_Server::GetPauseSecondsSpent(1001), 12.0f, 1e-3f);
        EXPECT_EQ(Talmor_Server::GetPauseSecondsSpent(1002), 0.0f);
        const std::vector<std::string> asLines = PauseLines();
        ASSERT_FALSE(asLines.empty());
        EXPECT_EQ(asLines.front(),
                  "Player 1001 paused the match; play goes on when a player resumes, or after 12 seconds.");
        const std::string sRefused = "Player 1001's pause refused: its pauses have held this match for their budget of 12 seconds.";
        EXPECT_TRUE(Has(asLines, sRefused));
        if (!bPartnerResumes)
        {
            EXPECT_TRUE(Has(asLines, "Play goes on: player 1001's pauses reached their budget of 12 seconds for this match."));
        }
        // The refusals have a limiter: a minute of them is not a minute of lines.
        EXPECT_LT(std::count(asLines.begin(), asLines.end(), sRefused), 40);
    }

    // The partner keeps its own budget, and the next match gives every player its whole one.
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1002));
    Handle(TALMOR_MSGID_UNPAUSED, 1002, {});
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    EXPECT_FALSE(Held());
    Talmor_Server::BeginClientInitialisation();
    EXPECT_EQ(Talmor_Server::GetPauseSecondsSpent(1001), 0.0f);
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1001));
    Handle(TALMOR_MSGID_UNPAUSED, 1001, {});

    // A pause ends at the bound, or at what is left of the budget.
    Fresh();
    *Talmor_Server::GetPauseLimitVariable() = 5;
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1002));
    for (u32 u = 0; u < 51; ++u)
        Talmor_Server::UpdatePause(0.1f);
    EXPECT_FALSE(Held());
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    Talmor_Server::UpdatePause(3.0f);
    EXPECT_TRUE(Held());
    Handle(TALMOR_MSGID_UNPAUSED, 1001, {});
    EXPECT_FALSE(Held()) << "any player's resume ends it";
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    Talmor_Server::UpdatePause(3.9f);
    EXPECT_TRUE(Held());
    Talmor_Server::UpdatePause(0.2f);
    EXPECT_FALSE(Held());
    EXPECT_NEAR(Talmor_Server::GetPauseSecondsSpent(1002), 12.0f, 1e-3f);
    std::vector<std::string> asLines = PauseLines();
    EXPECT_EQ(asLines, (std::vector<std::string>{
                           "Player 1002 paused the match; play goes on when a player resumes, or after 5 seconds.",
                           "Play goes on: the pause of player 1002 reached its limit of 5 seconds.",
                           "Player 1002 paused the match; play goes on when a player resumes, or after 5 seconds.",
                           "Play goes on: player 1001 resumed the match.",
                           "Player 1002 paused the match; play goes on when a player resumes, or after 4 seconds.",
                           "Play goes on: player 1002's pauses reached their budget of 12 seconds for this match.",
                       }));

    // 0, as the budget or as the bound, allows no pause at all.
    Fresh();
    for (const u32 uBudget : {0u, 12u})
    {
        *Talmor_Server::GetPauseBudgetVariable() = uBudget;
        *Talmor_Server::GetPauseLimitVariable() = uBudget == 0 ? 30u : 0u;
        Handle(TALMOR_MSGID_PAUSED, 1002, {});
        EXPECT_FALSE(Held()) << uBudget;
        // A seat's refusals are told once every few seconds.
        Frame(5.0);
    }
    asLines = PauseLines();
    EXPECT_EQ(std::count(asLines.begin(), asLines.end(),
                         "Player 1002's pause refused: the operator allows no pause on this server."),
              2);

    // Once the level has ended nothing pauses it.
    *Talmor_Server::GetPauseBudgetVariable() = TALMOR_SERVER_PAUSE_BUDGET_SECONDS;
    *Talmor_Server::GetPauseLimitVariable() = TALMOR_SERVER_PAUSE_LIMIT_SECONDS;
    Talmor_Multiplayer_Game::SetMatchEnding();
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    EXPECT_FALSE(Held());
    EXPECT_EQ(PauseLines(), std::vector<std::string>{"Player 1001's pause refused: the match has ended."});
    EXPECT_EQ(xCapture.Count("Only one player should be in control of the pause menu"), 0u);
}

// A match belongs to its seat: a player who spent its budget, left and joined again (a new GUID in
// the same player slot) takes no pause, and the seat it left keeps what its pauses spent until the
// next match; the other seat keeps its own budget.
TEST_F(ServerPauseBudgetTest, ASeatsSpentBudgetOutlivesThePlayerWhoLeftIt)
{
    Kelto_TestAssertCapture xCapture;
    *Talmor_Server::GetPauseBudgetVariable() = 12;
    Fresh();
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    for (u32 u = 0; u < 130; ++u)
        Talmor_Server::UpdatePause(0.1f);
    ASSERT_FALSE(Held());
    ASSERT_NEAR(Talmor_Server::GetPauseSecondsSpent(1001), 12.0f, 1e-3f);
    // 1001 leaves, and its seat (slot 1) is taken by 1003 in the same match.
    m_xInfos.Remove(1001);
    m_xInfos.Create(1003, 1, 4, 0);
    PauseLines();
    Handle(TALMOR_MSGID_PAUSED, 1003, {});
    EXPECT_FALSE(m_xInfos.IsPauseOwner(1003));
    EXPECT_NEAR(Talmor_Server::GetPauseSecondsSpent(1003), 12.0f, 1e-3f);
    EXPECT_EQ(PauseLines(), std::vector<std::string>{
                                "Player 1003's pause refused: its pauses have held this match for their budget of 12 seconds."});
    // Slot 0's player still has its whole budget.
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1002));
    Handle(TALMOR_MSGID_UNPAUSED, 1002, {});
    // The next match gives the seat its whole budget again.
    Talmor_Server::BeginClientInitialisation();
    Handle(TALMOR_MSGID_PAUSED, 1003, {});
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1003));
    Handle(TALMOR_MSGID_UNPAUSED, 1003, {});
}

// A client pausing in a loop after its budget is spent is told on the console once every five
// seconds of its seat, each line with the count of the refusals not told since; the other
// seat's refusals are told as they come.
TEST_F(ServerPauseBudgetTest, ASeatsRefusedPausesAreToldOnceEveryFewSeconds)
{
    Kelto_TestAssertCapture xCapture;
    *Talmor_Server::GetPauseBudgetVariable() = 12;
    *Talmor_Server::GetPauseLimitVariable() = 0;
    Fresh();
    // Twenty refused pauses a second for 12 s from 1001, and one from 1002 at 6 s.
    for (u32 uFrame = 0; uFrame < 240; ++uFrame)
    {
        Handle(TALMOR_MSGID_PAUSED, 1001, {});
        if (uFrame == 120)
            Handle(TALMOR_MSGID_PAUSED, 1002, {});
        Frame(0.05);
    }
    const std::string sRefused = "Player 1001's pause refused: the operator allows no pause on this server.";
    const std::vector<std::string> asLines = PauseLines();
    EXPECT_EQ(asLines, (std::vector<std::string>{
                           sRefused,
                           sRefused + " (99 refused pauses before not shown)",
                           "Player 1002's pause refused: the operator allows no pause on this server.",
                           sRefused + " (99 refused pauses before not shown)",
                       }));
}

// Where a player hosts, the game's own rule stands: the pause ends once every player asked.
TEST_F(ServerMessageTest, OnAServerWithALocalPlayerAPauseEndsWhenEveryoneAsks)
{
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(true, 1, 8));
    ASSERT_FALSE(Kelto_Network::IsDedicatedServer());
    m_xInfos.Create(1001, 1, 4, 0);
    m_xInfos.Create(1002, 0, 4, 0);
    Handle(TALMOR_MSGID_PAUSED, 1001, {});
    Handle(TALMOR_MSGID_PAUSED, 1002, {});
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1001));
    EXPECT_FALSE(m_xInfos.IsPauseOwner(1002));
    Handle(TALMOR_MSGID_UNPAUSED, 1002, {});
    Talmor_Server::UpdatePause(1000.0f);
    EXPECT_TRUE(m_xInfos.IsPauseOwner(1001));
    EXPECT_TRUE(m_xInfos.HasAskedToUnpause(1002));
    Handle(TALMOR_MSGID_UNPAUSED, 1001, {});
    for (u32 uGuid : {1001u, 1002u})
    {
        EXPECT_FALSE(m_xInfos.IsPauseOwner(uGuid));
        EXPECT_FALSE(m_xInfos.HasAskedToUnpause(uGuid));
    }
}

TEST_F(ServerMessageTest, ShortPayloadsAreDroppedAndUnhandledMessagesReportedAFewTimes)
{
    Kelto_TestAssertCapture xCapture;
    m_xInfos.Create(1001, 1, 4, 0);
    const std::vector<u8> auc35(35, 0);
    const std::vector<u8> auc36(36, 0);
    Handle(TALMOR_MSGID_TAGGED, 1001, auc35);
    Handle(TALMOR_MSGID_FORCE_STATE, 1001, std::vector<u8>(12, 1));
    Handle(TALMOR_MSGID_ACTION_QUERY, 1001, {});
    Handle(TALMOR_MSGID_CREATEPLAYERACTOR, 1001, {});
    EXPECT_TRUE(TakeSent().empty());
    Handle(TALMOR_MSGID_TAGGED, 1001, auc36);
    EXPECT_EQ(CountSent(TakeSent(), TALMOR_MSGID_TAGGED), 2u) << "to both players' machines";

    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(Handle(TALMOR_MSGID_PLAYERCOMMANDS, 1001, std::vector<u8>(72, 0)));
    // The first four, then the 8th and the 16th.
    EXPECT_EQ(xCapture.Count("not handled by server."), 6u);
    EXPECT_TRUE(xCapture.Has("not handled by server. (7 more not shown)"));
}

TEST_F(ServerMessageTest, AFreshStartTakesAwayOnlyTheTrapsOfThePlayerStartingAfresh)
{
    m_xInfos.Create(1001, 1, 4, 0);
    m_xInfos.Create(1002, 2, 4, 0);
    struct Case
    {
        u8 ucFreshStart;
        bool bOwnGone;
    } axCases[] = {{0, false}, {1, true}};
    u32 uGuid = 7700;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.ucFreshStart);
        Talmor_ServerEntity_Trap* pxOwn = new Talmor_ServerEntity_Trap(TALMOR_ENTITYCLASS_TRAP, uGuid++, 1001, true);
        Talmor_ServerEntity_Trap* pxOther = new Talmor_ServerEntity_Trap(TALMOR_ENTITYCLASS_TRAP, uGuid++, 1002, true);
        Handle(TALMOR_MSGID_CREATEPLAYERACTOR, 1001, {c.ucFreshStart});
        EXPECT_EQ(pxOwn->IsMarkedForDestruction(), c.bOwnGone);
        EXPECT_FALSE(pxOther->IsMarkedForDestruction());
        EXPECT_FALSE(pxOwn->HasExploded());
    }
}

TEST_F(ServerMessageTest, ForwardsGoWhereTheirRowsSay)
{
    struct Case
    {
        u16 usID;
        u32 uSize;
        u32 uExpectedMachines;
    };
    const Case axCases[] = {
        {TALMOR_MSGID_SAVECHECKPOINT, 0, 2},
        {TALMOR_MSGID_END_LEVEL, 16, 2},
        {TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 4, 2},
        {TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 0, 1},
        {TALMOR_MSGID_FORCE_CROUCH, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.usID);
        TakeSent();
        const std::vector<u8> aucData =
            c.usID == TALMOR_MSGID_SYNCHRONISED_BULLETCAM ? BulletCam(1001) : std::vector<u8>(c.uSize, 0);
        EXPECT_TRUE(Handle(c.usID, 1001, aucData));
        EXPECT_EQ(CountSent(TakeSent(), c.usID), c.uExpectedMachines);
    }
}

// Each row: a message to the server, from a client machine or (machine -2) from the server
// itself. 1001 on machine 1 plays actor 10000001, 1002 on machine 2 actor 10000002. A
// client's END_LEVEL counts only as its own actor's death report in a running match; what
// only the level sends (forced states, prompts, checkpoints) is never taken from a client.
TEST_F(ServerMessageTest, ClientsSendTheServerOnlyWhatTheirGameSends)
{
    const u32 ACTOR_1 = 10000001;
    const u32 ACTOR_2 = 10000002;
    auto EndLevel = [](u8 ucCompleted, u32 uReason) {
        std::vector<u8> auc(16, 0);
        auc[0] = ucCompleted;
        for (u32 b = 0; b < 4; ++b)
            auc[8 + b] = static_cast<u8>(uReason >> (8 * b));
        return auc;
    };
    std::vector<u8> aucForceActors(16, 0);
    aucForceActors[12] = 1;
    struct Case
    {
        const char* szName;
        u16 usID;
        u32 uFrom;
        s32 iMachine;
        std::vector<u8> aucData;
        bool bStarted;
        bool bTaken;
        u32 uSent;      // copies of the message that left for machines
        u32 uToActors;  // copies handed to the players' actors
        // The server's copy of actor 10000001: dead, downed or on its feet.
        enum class Body { DEAD, DOWNED, STANDING } eActor = Body::DEAD;
        // No kill shot of the sender's backs a shared bullet camera (otherwise one on its body 2000123 does).
        bool bNoKill = false;
    };
    const Case axCases[] = {
        {"an actor's death report", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, EndLevel(0, 5), true, true, 2, 0},
        {"a death report of a downed actor", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, EndLevel(0, 5), true, false, 0, 0,
         Case::Body::DOWNED},
        {"a death report of an actor on its feet", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, EndLevel(0, 5), true, false, 0, 0,
         Case::Body::STANDING},
        {"a death report before the match started", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, EndLevel(0, 5), false, false, 0, 0},
        {"a completed level from a client", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, EndLevel(1, 0), true, false, 0, 0},
        {"another end reason from a client", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, EndLevel(0, 3), true, false, 0, 0},
        {"the player's GUID instead of its actor's", TALMOR_MSGID_END_LEVEL, 1001, 1, EndLevel(0, 5), true, false, 0, 0},
        {"the partner's actor", TALMOR_MSGID_END_LEVEL, ACTOR_2, 1, EndLevel(0, 5), true, false, 0, 0},
        {"a short record", TALMOR_MSGID_END_LEVEL, ACTOR_1, 1, std::vector<u8>(8, 0), true, false, 0, 0},
        {"the server's own end", TALMOR_MSGID_END_LEVEL, 0, -2, EndLevel(1, 0), false, true, 2, 0},
        {"a forced state", TALMOR_MSGID_FORCE_STATE, 1001, 1, aucForceActors, true, false, 0, 0},
        {"the server's forced state", TALMOR_MSGID_FORCE_STATE, 0, -2, aucForceActors, true, true, 0, 2},
        {"a tutorial prompt", TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT, 1001, 1, std::vector<u8>(4, 0), true, false, 0, 0},
        {"a round's statistics", TALMOR_MSGID_DISPLAY_ROUND_STATS, 1001, 1, {}, true, false, 0, 0},
        {"a checkpoint save", TALMOR_MSGID_SAVECHECKPOINT, 1001, 1, {}, true, false, 0, 0},
        {"a loadout from an entity GUID", TALMOR_MSGID_LOADOUT_CONFIRM, 2000000, 1, Loadout(2000000, 1, 1), true, false, 0, 0},
        {"a pause for another machine's player", TALMOR_MSGID_PAUSED, 1002, 1, {}, true, false, 0, 0},
        {"a bullet camera of the sender's actor", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1001, 1, BulletCam(ACTOR_1),
         true, true, 1, 0},
        {"a bullet camera of the sender's player", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1001, 1, BulletCam(1001), true,
         true, 1, 0},
        {"a bullet camera of the sender's actor with no kill shot behind it", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1001, 1,
         BulletCam(ACTOR_1), true, false, 0, 0, Case::Body::DEAD, true},
        {"a bullet camera of the partner's actor", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1001, 1, BulletCam(ACTOR_2),
         true, false, 0, 0},
        {"a bullet camera for the partner's player", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1002, 1,
         BulletCam(ACTOR_1), true, false, 0, 0},
        {"a bullet camera with 21 path nodes", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1001, 1, BulletCam(ACTOR_1, 21),
         true, false, 0, 0},
        {"eight bytes of no bullet camera", TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 1001, 1, std::vector<u8>(8, 0), true,
         false, 0, 0},
        {"a tag as its own player", TALMOR_MSGID_TAGGED, 1001, 1, Tag(999, 1001, 7), true, true, 2, 0},
        {"a tag in the partner's name", TALMOR_MSGID_TAGGED, 1001, 1, Tag(999, 1002, 7), true, false, 0, 0},
        {"a tag as the server", TALMOR_MSGID_TAGGED, 1001, 1, Tag(999, 999, 5), true, false, 0, 0},
        {"a tag from the partner's player", TALMOR_MSGID_TAGGED, 1002, 1, Tag(999, 1002, 7), true, false, 0, 0},
        {"a short tag", TALMOR_MSGID_TAGGED, 1001, 1, std::vector<u8>(35, 0), true, false, 0, 0},
        {"the server's own tag", TALMOR_MSGID_TAGGED, 30000, -2, Tag(999, 999, 5), true, true, 2, 0},
    };
    // The server's copy of the first player's actor: a death report tells of its death.
    Talmor_ServerEntity_Actor::Create(ACTOR_1);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(ACTOR_1);
    ASSERT_NE(pxActor, nullptr);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        pxActor->SetHealth(100.0f);
        if (c.eActor == Case::Body::DEAD)
            pxActor->Kill();
        else
            pxActor->ChangeStance(c.eActor == Case::Body::DOWNED ? Talmor_ServerEntity_Actor::STANCE_INCAPACITATED
                                                                 : Talmor_ServerEntity_Actor::STANCE_STANDING,
                                  nullptr, true);
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Settings::SetIsGameEnding(false);
        Talmor_Game_Core::SetMatchStartTime(c.bStarted ? 5.0f : 0.0f);
        m_xInfos = PlayerInfosDouble();
        m_xInfos.Create(1001, 1, 4, 0);
        m_xInfos.Create(1002, 0, 4, 0);
        m_xInfos.SetActorGuid(1001, ACTOR_1);
        m_xInfos.SetActorGuid(1002, ACTOR_2);
        Talmor_BulletCamClaims::Forget();
        if (!c.bNoKill)
            Talmor_BulletCamClaims::NoteTakenKill(ACTOR_1, 2000123);
        TakeSent();
        ToPlayers().clear();
        const u32 uRefusedBefore = Talmor_ClientMessages::GetNumRefused();
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Handle(c.usID, c.uFrom, c.aucData, KELTO_GUID_SERVER, c.iMachine));
        EXPECT_EQ(CountSent(TakeSent(), c.usID), c.uSent);
        EXPECT_EQ(CountToPlayer(c.usID, ACTOR_1) + CountToPlayer(c.usID, ACTOR_2), c.uToActors);
        EXPECT_EQ(Talmor_ClientMessages::GetNumRefused() - uRefusedBefore, c.bTaken ? 0u : 1u);
        if (c.usID == TALMOR_MSGID_END_LEVEL)
        {
            EXPECT_EQ(Talmor_Multiplayer_Game::IsMatchEnding(), c.bTaken);
        }
        // Nothing a refused message names comes into being.
        EXPECT_FALSE(m_xInfos.Exists(2000000));
        EXPECT_FALSE(m_xInfos.IsPauseOwner(1002));
    }
    Talmor_Game_Core::SetMatchStartTime(0.0f);
}

// An environment hit (a bullet's impact) sent to the server reaches every machine in its
// shooter's name, and only a shooter of the sending machine's own: its player or its actor. The
// record's attacker, as the game's shot writes it, is that shooter or unset, and the record is
// relayed as it came; one whose attacker is another's is refused.
TEST_F(ServerMessageTest, AnEnvironmentHitIsRelayedOnlyInItsOwnShootersName)
{
    const u32 ACTOR_1 = 10000001;
    const u32 ACTOR_2 = 10000002;
    const u32 NO_RECORD = 0xFFFFFFFF;  // a body too short to be a record
    Talmor_ServerEntity_Actor::Create(ACTOR_1);
    Talmor_ServerEntity_Actor::Create(ACTOR_2);
    m_xInfos = PlayerInfosDouble();
    m_xInfos.Create(1001, 1, 4, 0);
    m_xInfos.Create(1002, 0, 4, 0);
    m_xInfos.SetActorGuid(1001, ACTOR_1);
    m_xInfos.SetActorGuid(1002, ACTOR_2);
    const struct
    {
        const char* szName;
        u16 usID;  // 0: the form the game's writer sends
        u32 uFrom;
        s32 iMachine;
        u32 uAttacker;
        bool bTaken;
    } axCases[] = {
        {"the sender's actor's", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, ACTOR_1, 1, NO_RECORD, true},
        {"the sender's player's, packed", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, 1001, 1, NO_RECORD, true},
        {"in the partner's actor's name", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, ACTOR_2, 1, NO_RECORD, false},
        {"in the partner's name, packed", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, 1002, 1, NO_RECORD, false},
        {"in no one's name", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, KELTO_GUID_UNREGISTERED, 1, NO_RECORD, false},
        {"the server's own", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, 30000, -2, NO_RECORD, true},
        {"a record naming its shooter, the sender's actor", 0, ACTOR_1, 1, ACTOR_1, true},
        {"a record leaving its attacker unset", 0, ACTOR_1, 1, 0, true},
        {"a record naming no attacker", 0, ACTOR_1, 1, Talmor_MessageCompression::GUID_NONE, true},
        {"a plain record naming its shooter", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, ACTOR_1, 1, ACTOR_1, true},
        {"a record naming the partner's actor", 0, ACTOR_1, 1, ACTOR_2, false},
        {"a plain record naming the partner's actor", TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, ACTOR_1, 1, ACTOR_2, false},
        {"a record naming the partner player", 0, 1001, 1, 1002, false},
        {"the server's own record naming any attacker", 0, 30000, -2, ACTOR_2, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        u16 usID = c.usID;
        std::vector<u8> aucBody(42, 0);
        if (c.uAttacker != NO_RECORD)
        {
            // The record as the game's shot fills it, written by the message's own writer.
            Talmor_EntityDamage_ApplyToEnvironment xRecord{};
            xRecord.m_uAttackerGuid = c.uAttacker;
            xRecord.m_fDamage = 1.0f;
            xRecord.m_xPosition = Kelto_Vector_3(6.0f, -1.3f, 4.0f);
            xRecord.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
            xRecord.m_xNormal = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
            Talmor_EntityDamage_Message_ApplyToEnvironment xWriter;
            xWriter.WriteRecord(xRecord);
            if (usID == 0)
                usID = xWriter.GetMessageID();
            const u8* puc = static_cast<const u8*>(xWriter.GetData());
            aucBody.assign(puc, puc + xWriter.GetDataSize());
            if (usID == TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT && xWriter.IsCompressed())
            {
                // The plain form, attacker at byte 12, as the record's layout lays it.
                aucBody.assign(Talmor_EntityDamage_Message_ApplyToEnvironment::uPLAIN_SIZE, 0);
                std::memcpy(&aucBody[12], &c.uAttacker, 4);
            }
        }
        Talmor_ClientMessages::ResetRelayBudgets();
        TakeSent();
        const u32 uRefusedBefore = Talmor_ClientMessages::GetNumRefused();
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Handle(usID, c.uFrom, aucBody, KELTO_GUID_SERVER, c.iMachine));
        const std::vector<Out> axSent = TakeSent();
        EXPECT_EQ(CountSent(axSent, usID), c.bTaken ? 2u : 0u) << "to both machines, or to none: " << xCapture.Text();
        for (const Out& x : axSent)
            if (x.usID == usID)
            {
                EXPECT_EQ(x.uFrom, c.uFrom) << "in the shooter's name";
                EXPECT_EQ(x.aucData, aucBody) << "the record as it came";
            }
        EXPECT_EQ(Talmor_ClientMessages::GetNumRefused() - uRefusedBefore, c.bTaken ? 0u : 1u);
    }
}

// A client can make the server pass messages on to the other machines only so fast; the
// server's own relays and other machines' budgets are not touched.
TEST_F(ServerMessageTest, RelaysAClientCausesAreRateLimitedPerMachine)
{
    // A tag is relayed to both machines; it needs nothing the server saw, so only the budget bounds it.
    const std::vector<u8> aucCamera = Tag(999, 1001, 7);
    const std::vector<u8> aucPartnerCamera = Tag(999, 1002, 7);
    // The drops' report limiter counts every earlier test's drops too: bring it to one short of a written
    // report, then give the machine a fresh second.
    for (u32 uCount = Talmor_ClientMessages::GetNumOverBudget();
         uCount + 1 > Kelto_ReportLimiter::uWRITTEN_IN_FULL && ((uCount + 1) & uCount) != 0;
         uCount = Talmor_ClientMessages::GetNumOverBudget())
        Handle(TALMOR_MSGID_TAGGED, 1001, aucCamera, KELTO_GUID_SERVER, 1);
    Talmor_ClientMessages::ResetRelayBudgets();
    const u32 uOverBefore = Talmor_ClientMessages::GetNumOverBudget();
    Kelto_TestAssertCapture xCapture;
    TakeSent();
    for (u32 u = 0; u < 200; ++u)
        Handle(TALMOR_MSGID_TAGGED, 1001, aucCamera, KELTO_GUID_SERVER, 1);
    EXPECT_EQ(CountSent(TakeSent(), TALMOR_MSGID_TAGGED), 2 * Talmor_ClientMessages::RELAYS_PER_SECOND);
    EXPECT_EQ(Talmor_ClientMessages::GetNumOverBudget() - uOverBefore, 200u - Talmor_ClientMessages::RELAYS_PER_SECOND);
    EXPECT_TRUE(xCapture.Has("relays a second")) << xCapture.Text();
    Handle(TALMOR_MSGID_TAGGED, 1002, aucPartnerCamera, KELTO_GUID_SERVER, 2);
    Handle(TALMOR_MSGID_SAVECHECKPOINT, 0, {});
    const std::vector<Out> axSent = TakeSent();
    EXPECT_EQ(CountSent(axSent, TALMOR_MSGID_TAGGED), 2u);
    EXPECT_EQ(CountSent(axSent, TALMOR_MSGID_SAVECHECKPOINT), 2u);
    // A second later machine 1 may relay again.
    Frame(1.0);
    Handle(TALMOR_MSGID_TAGGED, 1001, aucCamera, KELTO_GUID_SERVER, 1);
    EXPECT_EQ(CountSent(TakeSent(), TALMOR_MSGID_TAGGED), 2u);
}

// What the engine's own server handler answers (radial forces, music, reward events, cutscene
// skips, actions) meets the game's gate first: from a client only what a client's game sends,
// in its sender's name and shape; the server's own messages as before.
TEST_F(ServerMessageTest, ClientMessagesTheEngineAnswersMeetTheGame)
{
    Kelto_Server::SetClientMessageGate(&Talmor_ClientMessages::IsTakenByServer);
    const std::vector<u8> aucForce(24, 0);
    struct Case
    {
        const char* szName;
        u16 usID;
        u32 uFrom;
        s32 iMachine;
        std::vector<u8> aucData;
        bool bTaken;
        u32 uSent; // copies that left for machines
    };
    const Case axCases[] = {
        {"a reward event from a client", KELTO_MSG_TRIGGER_REWARD_EVENT, 1001, 1, Words({0x22796758, 1}), false, 0},
        {"the server's reward event", KELTO_MSG_TRIGGER_REWARD_EVENT, 30000, -2, Words({0x22796758, 1}), true, 2},
        {"a cutscene skip by the sender's player", KELTO_MSG_SKIP_CUTSCENES, 1001, 1, {}, true, 1},
        {"a cutscene skip for the partner", KELTO_MSG_SKIP_CUTSCENES, 1002, 1, {}, false, 0},
        {"a cutscene skip carrying data", KELTO_MSG_SKIP_CUTSCENES, 1001, 1, Words({1}), false, 0},
        {"a radial force from a client", KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, 1001, 1, aucForce, false, 0},
        {"an old radial force from a client", KELTO_MSG_APPLY_RADIAL_FORCE, 999, 1, Words({999, 0}), false, 0},
        {"music from a client", KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, 1001, 1, Words({1, 2}), false, 0},
        {"a client's action", KELTO_MSG_TRIGGER_ACTION, 999, 1, Words({0xAC710000}), true, 0},
        {"a client's action without its hash", KELTO_MSG_TRIGGER_ACTION, 999, 1, {}, false, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        TakeSent();
        const u32 uRefusedBefore = Talmor_ClientMessages::GetNumRefused();
        ToEngine(c.usID, c.uFrom, c.aucData, c.iMachine);
        EXPECT_EQ(CountSent(TakeSent(), c.usID), c.uSent);
        EXPECT_EQ(Talmor_ClientMessages::GetNumRefused() - uRefusedBefore, c.bTaken ? 0u : 1u);
    }

    // 10,000 skips from one machine reach the other no faster than the relay budget.
    TakeSent();
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < 10000; ++u)
        ToEngine(KELTO_MSG_SKIP_CUTSCENES, 1002, {}, 2);
    EXPECT_EQ(CountSent(TakeSent(), KELTO_MSG_SKIP_CUTSCENES), Talmor_ClientMessages::RELAYS_PER_SECOND);

    // Without the game's gate the engine takes nothing from a client.
    Kelto_Server::SetClientMessageGate(nullptr);
    const u32 uUngatedBefore = Kelto_Server::GetNumUngatedClientMessages();
    ToEngine(KELTO_MSG_SKIP_CUTSCENES, 1001, {}, 1);
    ToEngine(KELTO_MSG_TRIGGER_REWARD_EVENT, 30000, Words({1, 1}), -2);
    const std::vector<Out> axSent = TakeSent();
    EXPECT_EQ(CountSent(axSent, KELTO_MSG_SKIP_CUTSCENES), 0u);
    EXPECT_EQ(CountSent(axSent, KELTO_MSG_TRIGGER_REWARD_EVENT), 2u);
    EXPECT_EQ(Kelto_Server::GetNumUngatedClientMessages() - uUngatedBefore, 1u);
}

TEST(TalmorStartPointTest, CoopKeepsEachSlotAwayFromALivePartner)
{
    const Talmor_StartPoint axPoints[] = {{Kelto_Vector_3(0, 0, 0), 0}, {Kelto_Vector_3(5, 0, 0), 1}};
    struct Case
    {
        const char* szName;
        s32 iSlot;
        Kelto_Vector_3 xPartner;
        f32 fPartnerHealth;
        s32 iExpected;
    };
    const Case axCases[] = {
        {"slot 0, partner far away", 0, Kelto_Vector_3(50, 0, 0), 100.0f, 0},
        {"slot 1, partner far away", 1, Kelto_Vector_3(50, 0, 0), 100.0f, 1},
        {"partner within 0.4 blocks the own point", 1, Kelto_Vector_3(5.39f, 0, 0), 100.0f, 0},
        {"0.4 exactly does not block", 1, Kelto_Vector_3(5.4f, 0, 0), 100.0f, 1},
        {"a dead partner does not block", 1, Kelto_Vector_3(5, 0, 0), 0.0f, 1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        const Talmor_LiveActor xPartner = {c.xPartner, Kelto_Vector_3(0, 0, 1), 4, c.fPartnerHealth};
        EXPECT_EQ(Talmor_Server::ChooseCoopStartPoint(axPoints, 2, c.iSlot, &xPartner, 1), c.iExpected);
    }
    // Every point blocked: all score alike and the first in list order wins.
    const Talmor_LiveActor axBoth[] = {{Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), 4, 1.0f},
                                       {Kelto_Vector_3(5, 0, 0), Kelto_Vector_3(0, 0, 1), 4, 1.0f}};
    EXPECT_EQ(Talmor_Server::ChooseCoopStartPoint(axPoints, 2, 1, axBoth, 2), 0);
}

TEST(TalmorStartPointTest, SpreadPicksTheFarthestPointAndTiesGoToTheFirst)
{
    const Talmor_StartPoint axPoints[] = {
        {Kelto_Vector_3(0, 0, 0), 0}, {Kelto_Vector_3(10, 0, 0), 0}, {Kelto_Vector_3(20, 0, 0), 0}};
    EXPECT_EQ(Talmor_Server::ChooseSpreadStartPoint(axPoints, 3, nullptr, 0), 0) << "no live actor";
    const Talmor_LiveActor xNearFirst = {Kelto_Vector_3(1, 1.5f, 0), Kelto_Vector_3(0, 0, 1), 4, 1.0f};
    EXPECT_EQ(Talmor_Server::ChooseSpreadStartPoint(axPoints, 3, &xNearFirst, 1), 2);
    const Talmor_LiveActor xMiddle = {Kelto_Vector_3(10, 1.5f, 0), Kelto_Vector_3(0, 0, 1), 4, 1.0f};
    EXPECT_EQ(Talmor_Server::ChooseSpreadStartPoint(axPoints, 3, &xMiddle, 1), 0) << "tie";
    const Talmor_LiveActor xDead = {Kelto_Vector_3(0, 1.5f, 0), Kelto_Vector_3(0, 0, 1), 4, 0.0f};
    EXPECT_EQ(Talmor_Server::ChooseSpreadStartPoint(axPoints, 3, &xDead, 1), 0);

    f32 afScores[] = {1.0f, 3.0f, 3.0f, 2.0f};
    s32 aiIndices[] = {0, 1, 2, 3};
    Talmor_Server::SortScoresDescending(afScores, aiIndices, 4);
    EXPECT_EQ(std::vector<s32>(aiIndices, aiIndices + 4), (std::vector<s32>{1, 2, 3, 0}));
}

TEST(TalmorStartPointTest, TeamPickIsSeededAmongTheBestSix)
{
    std::vector<Talmor_StartPoint> axPoints;
    for (int i = 0; i < 10; ++i)
        axPoints.push_back({Kelto_Vector_3(static_cast<f32>(i * 10), 0, 0), 0});
    const Talmor_LiveActor axOthers[] = {{Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), 1, 1.0f},
                                         {Kelto_Vector_3(90, 0, 0), Kelto_Vector_3(-1, 0, 0), 0, 1.0f}};
    // The best six by score, as the scorer sorts them.
    for (s32 iSeed : {1, 7, 12345})
    {
        const s32 iFirst = Talmor_Server::ChooseTeamStartPoint(axPoints.data(), 10, 0, axOthers, 2, iSeed);
        EXPECT_EQ(Talmor_Server::ChooseTeamStartPoint(axPoints.data(), 10, 0, axOthers, 2, iSeed), iFirst);
        ASSERT_GE(iFirst, 0);
        ASSERT_LT(iFirst, 10);
        // The enemy at 0 looks along +x and the team-mate stands at 90: the best six are
        // the points from 30 to 80.
        EXPECT_GE(iFirst, 3) << iSeed;
        EXPECT_LE(iFirst, 8) << iSeed;
    }
    // One candidate: it is the pick whatever the seed.
    EXPECT_EQ(Talmor_Server::ChooseTeamStartPoint(axPoints.data(), 1, 0, axOthers, 2, 99), 0);
}

TEST(TalmorStartPointTest, SlotLookupAndFallbacks)
{
    Kelto_TestAssertCapture xCapture;
    const Talmor_StartPoint axPoints[] = {{Kelto_Vector_3(0, 0, 0), 1}, {Kelto_Vector_3(1, 0, 0), 1}};
    EXPECT_EQ(Talmor_Server::FindStartPointForSlot(axPoints, 2, 1), 0);
    EXPECT_EQ(Talmor_Server::FindStartPointForSlot(axPoints, 2, 0), 0);
    EXPECT_TRUE(xCapture.Has("Invalid start point selected, using the first available instead"));
    EXPECT_EQ(Talmor_Server::FindStartPointForSlot(axPoints, 0, 0), -1);

    // No start-point entities: the slot's table entry when there is one, else the first.
    EXPECT_EQ(Talmor_Server::ChooseFallbackStartPosition(1, 2), 1);
    EXPECT_EQ(Talmor_Server::ChooseFallbackStartPosition(1, 1), 0);
    EXPECT_EQ(Talmor_Server::ChooseFallbackStartPosition(0, 0), -1);
    const Kelto_Vector_3 axTable[] = {Kelto_Vector_3(3, 4, 5)};
    EXPECT_EQ(Talmor_Server::GetStartPosition(axTable, 1, 0), Kelto_Vector_3(3, 4, 5));
    EXPECT_EQ(Talmor_Server::GetStartPosition(nullptr, 0, -1), Kelto_Vector_3(0, -0.2f, 0));
}

// A start point placed as a level would place it: position only, no blueprint.
class PlacedStartPoint : public Kelto_ServerEntity_StartPoint
{
public:
    PlacedStartPoint(u32 uGuid, const Kelto_Vector_3& xPosition) : Kelto_ServerEntity_StartPoint(uGuid)
    {
        m_xPosition = xPosition;
    }
};

typedef ServerFixture StartPointEntityTest;

TEST_F(StartPointEntityTest, TheLevelsStartPointsReplaceTheTableAndFeedTheChoice)
{
    EXPECT_EQ(Talmor_Server::GetNumStartPoints(4), 4) << "no start-point entities: the table's count";
    Talmor_StartPoint axCandidates[4] = {};
    EXPECT_EQ(Talmor_Server::GetStartPointCandidates(axCandidates, 4), 0);
    EXPECT_EQ(Talmor_Server::GetActiveStartPoint(0), nullptr);
    {
        PlacedStartPoint xFirst(4101, Kelto_Vector_3(1, 2, 3));
        PlacedStartPoint xSecond(4102, Kelto_Vector_3(-4, 0, 9));
        EXPECT_EQ(Talmor_Server::GetNumStartPoints(4), 2);
        ASSERT_EQ(Talmor_Server::GetStartPointCandidates(axCandidates, 4), 2);
        for (s32 i = 0; i < 2; ++i)
        {
            const Kelto_ServerEntity_StartPoint* pxStart = Talmor_Server::GetActiveStartPoint(i);
            ASSERT_NE(pxStart, nullptr);
            EXPECT_EQ(axCandidates[i].xPosition, pxStart->GetPosition()) << i;
            EXPECT_EQ(axCandidates[i].iPlayerSlot, 0) << "slot 0 without blueprint";
            const Kelto_Vector_3 axTable[] = {Kelto_Vector_3(7, 7, 7), Kelto_Vector_3(8, 8, 8)};
            EXPECT_EQ(Talmor_Server::GetStartPosition(axTable, 2, i), pxStart->GetPosition()) << i;
        }
        EXPECT_EQ(Talmor_Server::GetActiveStartPoint(2), nullptr);

        // Inactive start points are counted but never chosen; the candidates stay in step
        // with GetActiveStartPoint.
        xFirst.SetActive(false);
        EXPECT_EQ(Talmor_Server::GetNumStartPoints(4), 2);
        ASSERT_EQ(Talmor_Server::GetStartPointCandidates(axCandidates, 4), 1);
        EXPECT_EQ(axCandidates[0].xPosition, Kelto_Vector_3(-4, 0, 9));
        EXPECT_EQ(Talmor_Server::GetActiveStartPoint(0), &xSecond);
        // The capacity bounds what is written.
        xFirst.SetActive(true);
        EXPECT_EQ(Talmor_Server::GetStartPointCandidates(axCandidates, 1), 1);
    }
    EXPECT_EQ(Talmor_Server::GetNumStartPoints(4), 4);
}
} // namespace

// The level's forced crouch and prone toggle the local player's actor between the stance and standing;
// other actors, and a machine without a local player, are left as they are.
TEST_F(ServerMessageTest, ForcedCrouchAndProneToggleOnlyTheLocalPlayersActor)
{
    auto MakeActor = [](u32 uGuid) {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        return new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    };
    Talmor_ClientEntity_Actor* pxOther = MakeActor(5745);
    EXPECT_TRUE(Handle(TALMOR_MSGID_FORCE_CROUCH, KELTO_GUID_SERVER, {}));
    EXPECT_TRUE(pxOther->IsStanding()) << "no local player";

    Talmor_ClientEntity_Actor* pxLocal = MakeActor(5746);
    pxLocal->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
    struct Step
    {
        u16 usID;
        Talmor_ActorStance eExpected;
    };
    const Step axSteps[] = {{TALMOR_MSGID_FORCE_CROUCH, TALMOR_ACTORSTANCE_CROUCHING},
                            {TALMOR_MSGID_FORCE_CROUCH, TALMOR_ACTORSTANCE_STANDING},
                            {TALMOR_MSGID_FORCE_PRONE, TALMOR_ACTORSTANCE_PRONE},
                            {TALMOR_MSGID_FORCE_CROUCH, TALMOR_ACTORSTANCE_CROUCHING},
                            {TALMOR_MSGID_FORCE_PRONE, TALMOR_ACTORSTANCE_PRONE},
                            {TALMOR_MSGID_FORCE_PRONE, TALMOR_ACTORSTANCE_STANDING}};
    for (const Step& xStep : axSteps)
    {
        EXPECT_TRUE(Handle(xStep.usID, KELTO_GUID_SERVER, {}));
        EXPECT_EQ(pxLocal->GetStance(false), static_cast<u32>(xStep.eExpected));
    }
    EXPECT_TRUE(pxOther->IsStanding());
    for (Talmor_ClientEntity_Actor* pxActor : {pxOther, pxLocal})
    {
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
}

// The level's end as the server's own handler takes it, and a soldier of a level whose end
// comes with the soldiers' deaths.
class LevelEndDeathTest : public ServerFixture
{
protected:
    static const u32 SOLDIER = 14002;
    void SetUp() override
    {
        m_pfnServerHandler = &ToGameServer;
        ServerFixture::SetUp();
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Settings::SetIsGameEnding(false);
        // Block 0: the level's end, completed.
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        rxHandler.AllocateMessageBlockStorage(1);
        Kelto_StaticMessage xEnd;
        xEnd.m_usID = TALMOR_MSGID_END_LEVEL;
        xEnd.m_uTargetGuid = KELTO_GUID_SERVER;
        xEnd.AllocateData(16, true);
        xEnd.GetData()[0] = 1;
        rxHandler.GetMessageBlock(0)->AddMessage(xEnd);
    }
    void TearDown() override
    {
        Kelto_StaticMessage_System::GetCurrentHandler().FreeStorage();
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Settings::SetIsGameEnding(false);
        ServerFixture::TearDown();
    }
    static void ToGameServer(Kelto_Message* pxMessage) { Talmor_Server::HandleMessage(pxMessage); }
    // An active soldier; with bDeathEndsLevel its died event sends the level's end there and
    // then, as the objective that counts the level's deaths does at its last.
    static Talmor_ServerEntity_Actor* MakeSoldier(bool bDeathEndsLevel)
    {
        Talmor_ServerEntity_Actor::Create(SOLDIER);
        Talmor_ServerEntity_Actor* pxSoldier = Talmor_ServerEntity_Actor::FindByGUID(SOLDIER);
        if (!pxSoldier)
            return nullptr;
        if (bDeathEndsLevel)
        {
            Kelto_Chunk_Memory_Stream xChunk(64, false);
            xChunk << (s32)6 << 0u << 0u << (u8)KELTO_ENTITY_STATE_ACTIVE << (u8)KELTO_ENTITY_STATE_ACTIVE << false
                   << (s32)1 << (u16)Kelto_ServerEntity_PhysicalObject::EVENT_DIED << (u16)0;
            Kelto_Chunk_Memory_Stream xIn(xChunk.GetPosition(), (const void*)xChunk.GetBuffer());
            pxSoldier->Kelto_Entity_Server::ReadFromChunkStream(xIn);
        }
        pxSoldier->SetActive(true);
        pxSoldier->SetDestructible(true);
        return pxSoldier;
    }
    static f32 RecordHealth(const Out& x)
    {
        f32 fHealth = -1.0f;
        if (x.aucData.size() >= 36)
            std::memcpy(&fHealth, x.aucData.data() + 32, 4);
        return fHealth;
    }
    static bool RecordDown(const Out& x)
    {
        u32 uFlags = 0;
        if (x.aucData.size() >= 128)
            std::memcpy(&uFlags, x.aucData.data() + 124, 4);
        return (uFlags & TALMOR_ACTORFLAG_INCAPACITATED) != 0;
    }
    // What each of the two client machines was sent, in order: "end" for the level's end, and for
    // each actor record the name rfnRecord gives it (none left out).
    template <typename F>
    static void ExpectEachMachineSent(const std::vector<Out>& axSent, F&& rfnRecord, const std::vector<std::string>& asExpected)
    {
        for (s32 iMachine = 1; iMachine <= 2; ++iMachine)
        {
            SCOPED_TRACE(iMachine);
            std::vector<std::string> asOrder;
            for (const Out& x : axSent)
            {
                if (x.iMachine != iMachine)
                    continue;
                if (x.usID == TALMOR_MSGID_END_LEVEL)
                    asOrder.push_back("end");
                else if (x.usID == KELTO_MSG_CLIENTUPDATE)
                    if (const char* szName = rfnRecord(x))
                        asOrder.push_back(szName);
            }
            EXPECT_EQ(asOrder, asExpected);
        }
    }
};

// However the level's end follows the last soldier's death (sent from within the death step by
// the death's own event, or later in the frame by the rules), each client machine is sent the
// soldier's health-0 record once, ahead of the end.
TEST_F(LevelEndDeathTest, TheLastDeathsRecordGoesToEveryMachineAheadOfTheLevelsEnd)
{
    for (bool bDeathEndsLevel : {true, false})
    {
        SCOPED_TRACE(bDeathEndsLevel ? "the death's event ends the level" : "the level ends after the death");
        Kelto_TestAssertCapture xCapture;
        Talmor_Multiplayer_Game::ResetState();
        Talmor_ServerEntity_Actor* pxSoldier = MakeSoldier(bDeathEndsLevel);
        ASSERT_NE(pxSoldier, nullptr);
        TakeSent();
        Talmor_PhysicalObject_DamageRequest xShot;
        xShot.m_fAmount = 1000.0f;
        xShot.m_uAttackerGuid = 10000001;
        xShot.m_uVictimGuid = SOLDIER;
        static_cast<Talmor_ServerEntity_PhysicalObject*>(pxSoldier)->ApplyDamage(xShot, false, false);
        ASSERT_TRUE(pxSoldier->IsDead());
        if (!bDeathEndsLevel)
        {
            std::vector<u8> aucEnd(16, 0);
            aucEnd[0] = 1;
            EXPECT_TRUE(Handle(TALMOR_MSGID_END_LEVEL, KELTO_GUID_SERVER, aucEnd));
        }
        ExpectEachMachineSent(
            TakeSent(),
            [](const Out& x) -> const char* { return x.uFrom == SOLDIER && RecordHealth(x) <= 0.0f ? "death" : nullptr; },
            {"death", "end"});
        pxSoldier->MarkForDestruction();
        Kelto_Entity_System::ProcessDeletions();
    }
}

// A player downed in the frame that ends the match (the last to fall, or two downed by one grenade)
// has no ordinary record of the fall yet: every client machine is sent its record, down, ahead of
// the end. A soldier that is only alive gets no extra record.
TEST_F(LevelEndDeathTest, APlayerDownedInTheFrameThatEndsTheMatchIsToldDownAheadOfTheEnd)
{
    const u32 PLAYER = 10000001;
    Talmor_ServerEntity_Actor::Create(PLAYER);
    Talmor_ServerEntity_Actor* pxPlayer = Talmor_ServerEntity_Actor::FindByGUID(PLAYER);
    ASSERT_NE(pxPlayer, nullptr);
    Kelto_TestAssertCapture xCapture;
    pxPlayer->BecomePlayer(20000);
    pxPlayer->SetActive(true);
    Talmor_ServerEntity_Actor* pxSoldier = MakeSoldier(false);
    ASSERT_NE(pxSoldier, nullptr);
    TakeSent();
    pxPlayer->ChangeStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED, nullptr, true);
    ASSERT_TRUE(pxPlayer->IsIncapacitated());
    std::vector<u8> aucEnd(16, 0);
    aucEnd[8] = 6;
    EXPECT_TRUE(Handle(TALMOR_MSGID_END_LEVEL, KELTO_GUID_SERVER, aucEnd));
    ExpectEachMachineSent(
        TakeSent(),
        [PLAYER](const Out& x) -> const char* {
            if (x.uFrom == PLAYER)
                return RecordDown(x) ? "down" : "up";
            return x.uFrom == SOLDIER ? "soldier" : nullptr;
        },
        {"down", "end"});
    pxSoldier->MarkForDestruction();
    pxPlayer->MarkForDestruction();
    Kelto_Entity_System::ProcessDeletions();
}
