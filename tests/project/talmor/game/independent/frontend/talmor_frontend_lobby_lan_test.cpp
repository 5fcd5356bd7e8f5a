// The hosting state with the lobby frontend over the real link, transport, lobby
// sockets and game-platform stand-in on 127.0.0.1: two players join, mark ready and
// the lobby starts by itself after the countdown.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/network/online/kelto_lobby_test_peers.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "project/talmor/game/independent/core/talmor_hosting_lan_fixture.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"

using namespace kelto_transport_test;
using namespace kelto_lobby_test;

namespace
{
// Makes the level helpers callable from here, as the test class below derives from the hosting
// fixture and not from LevelDataTest.
struct Levels : LevelDataTest
{
    using LevelDataTest::Clean;
    using LevelDataTest::LoadLevels;
};

// Builds the framed client status message that a peer sends to change its readiness.
Bytes ReadyFrame(bool bReady)
{
    Kelto_Lobby_ClientStatus xStatus;
    xStatus.ucReady = bReady ? 1 : 0;
    Bytes auc(Kelto_Lobby_ClientStatus::kuSize);
    xStatus.Write(auc.data());
    return TcpFrame(KELTO_MSG_LOBBY_CLIENTSTATUS, auc);
}

// Reads the host's own attributes in this process, not a copy received by a peer. A lobby must
// exist when it is called.
f32 PublishedStartTime()
{
    Talmor_FrontEnd_LobbyGameRules xRules;
    xRules.Read(Kelto_Lobby_System::GetLobby()->GetAttributes().aucBlock);
    return xRules.fMatchStartTime;
}
} // namespace

class FrontEndLobbyLanTest : public HostingLanFixture
{
protected:
    void SetUp() override
    {
        HostingLanFixture::SetUp();
        Kelto_FileAccess::Initialise();
        Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
        Levels::Clean();
        Levels::LoadLevels({TestLevel("Alpha", 0)});
        Talmor_Core::SetNumLocalPlayers(0);
        Talmor_FrontEnd_Lobby::ResetState();
        // Brings the maximum back to two players, which the first test expects of the lobby it
        // hosts.
        Talmor_FrontEnd_Lobby::ResetHostSettings();
        Talmor_FrontEnd_Lobby::SetMap(Kelto_GetHashID("Alpha"));
    }
    void TearDown() override
    {
        // A test can stop at an assertion before the frontend is initialised, so the shutdown
        // depends on it.
        if (Talmor_FrontEnd_Lobby::IsInitialised())
            Talmor_FrontEnd_Lobby::Shutdown(true);
        Talmor_FrontEnd_Lobby::ResetState();
        Levels::Clean();
        Kelto_FileAccess::Shutdown();
        HostingLanFixture::TearDown();
    }
    // Counts 0.02 s for each pump instead of reading a clock, so 2.0 s is about 100 pumps. The
    // condition is checked after each pump. With the default condition it runs the full time and
    // returns false.
    bool PumpFor(f32 fSeconds, const std::function<bool()>& xStop = [] { return false; })
    {
        for (f32 f = 0.0f; f < fSeconds; f += 0.02f)
        {
            Pump();
            if (xStop())
                return true;
        }
        return false;
    }
};

TEST_F(FrontEndLobbyLanTest, TwoReadyPlayersStartTheMatchAfterTheCountdown)
{
    // Turned off first, so that the check at the end proves that starting the match turned it on.
    Talmor_Core::SetExternalNetwork(false);
    Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_STARTUP);
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); },
                                    [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }));
    ASSERT_EQ(TALMOR_DEDICATEDLOBBY_LOBBY, Talmor_DedicatedLobby::GetSubState());
    ASSERT_EQ(2u, Kelto_Lobby_System::GetLobby()->GetMaxPlayers());

    // These are plain TCP connections; neither counts as a player until its connect request has
    // been accepted.
    TcpPeer xFirst(Kelto_Lobby_System::GetHostPort());
    TcpPeer xSecond(Kelto_Lobby_System::GetHostPort());
    ASSERT_TRUE(xFirst.m_bConnected && xSecond.m_bConnected);
    Bytes aucSecond = ConnectData(u"Second", u"");
    // Both requests come from the same helper, so without this change the two players would carry
    // the same ID.
    aucSecond[4] ^= 0x01; // another machine's player ID
    xFirst.Send(ConnectRequest(ConnectData(u"First", u"")));
    xSecond.Send(ConnectRequest(aucSecond));
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); }, [] { return Kelto_Lobby_System::GetNumPlayers() == 2; }));

    // Sent only after both players have joined, because readiness belongs to a player in the
    // lobby.
    xFirst.Send(ReadyFrame(true));
    xSecond.Send(ReadyFrame(true));
    ASSERT_TRUE(PumpFor(2.0f, [] { return PublishedStartTime() != 0.0f; }));
    const f32 fStart = PublishedStartTime();
    // The deadline was set a few pumps before it is read here. Set at 12.0 it is 17.0; read at
    // 12.1 the expected value is 17.1, within the 0.3 allowed.
    EXPECT_NEAR(Kelto_Timers::GetSyncedTime() + 5.0f, fStart, 0.3f);

    // One player turning unready is enough to withdraw the countdown, and the lobby has to stay
    // where it was.
    xSecond.Send(ReadyFrame(false));
    EXPECT_TRUE(PumpFor(2.0f, [] { return PublishedStartTime() == 0.0f; }));
    EXPECT_EQ(KELTO_LOBBY_STATE_PRE_GAME, Kelto_Lobby_System::GetState());

    xSecond.Send(ReadyFrame(true));
    // Ready again means a new countdown of five seconds, so eight leave room for the message and
    // the publication. The wait ends on any other state, and the next check makes sure it is a
    // starting one.
    ASSERT_TRUE(PumpFor(8.0f, [] { return Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_PRE_GAME; }));
    EXPECT_TRUE(Kelto_Lobby_System::IsStartingGame()) << Kelto_Lobby_System::GetStateName();
    // Looks at the state requested of the core, which is how the hosting state hands over to the
    // game.
    EXPECT_TRUE(PumpFor(10.0f, [] { return Talmor_Core::GetPendingState() == TALMOR_CORESTATE_INGAME; }))
        << Kelto_Lobby_System::GetStateName();
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::IsMatchStarted());
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::HasFailed());
    // The match is a networked game, and everybody talks on the one shared channel.
    EXPECT_TRUE(Talmor_Core::IsExternalNetwork());
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
    {
        // The active channel must also be among the joined ones: channel 6 is bit 6 of the mask,
        // value 64.
        EXPECT_EQ(6u, Kelto_Chat::GetActiveChannel(uType));
        EXPECT_NE(0u, Kelto_Chat::GetChannels(uType) & (1u << 6));
    }
}

// The game server as published follows the lobby: its player count through joins and
// leaves, its map the level the lobby plays.
TEST_F(FrontEndLobbyLanTest, ThePublishedServerFollowsTheLobbysPlayersAndMap)
{
    Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_STARTUP);
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); },
                                    [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }));
    ASSERT_TRUE(Kelto_PC_SteamworksServer::IsServerRunning());
    ASSERT_NE(nullptr, Kelto_PC_SteamworksServer::GetMapName());
    EXPECT_STREQ("Alpha", Kelto_PC_SteamworksServer::GetMapName());
    // A dedicated host has no local player, so the count starts at zero.
    EXPECT_EQ(0u, Kelto_PC_SteamworksServer::GetProperties().usNumPlayers);

    TcpPeer xFirst(Kelto_Lobby_System::GetHostPort());
    // Held by pointer so that the connection can be ended in the middle of the test while the
    // first peer stays.
    auto pxSecond = std::make_unique<TcpPeer>(Kelto_Lobby_System::GetHostPort());
    ASSERT_TRUE(xFirst.m_bConnected && pxSecond->m_bConnected);
    xFirst.Send(ConnectRequest(ConnectData(u"First", u"")));
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); }, [] { return Kelto_Lobby_System::GetNumPlayers() == 1; }));
    // No pump runs between the wait and this check, so the published count has to change along
    // with the lobby's.
    EXPECT_EQ(1u, Kelto_PC_SteamworksServer::GetProperties().usNumPlayers);
    Bytes aucSecond = ConnectData(u"Second", u"");
    aucSecond[4] ^= 0x01; // another machine's player ID
    pxSecond->Send(ConnectRequest(aucSecond));
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); }, [] { return Kelto_Lobby_System::GetNumPlayers() == 2; }));
    EXPECT_EQ(2u, Kelto_PC_SteamworksServer::GetProperties().usNumPlayers);

    // No leave message is sent: the host has to notice the closed connection and drop the player
    // by itself.
    pxSecond.reset();
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); }, [] { return Kelto_Lobby_System::GetNumPlayers() == 1; }));
    EXPECT_EQ(1u, Kelto_PC_SteamworksServer::GetProperties().usNumPlayers);
}
