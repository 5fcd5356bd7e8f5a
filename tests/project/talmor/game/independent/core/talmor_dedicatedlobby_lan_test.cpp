// The hosting state over the real link, transport, lobby sockets and game-platform
// stand-in on 127.0.0.1; only the game's lobby frontend is a double, which creates
// the lobby the way the frontend does on a dedicated server.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_nettransport_test_support.h"
#include "kelto/independent/network/online/kelto_lobby_test_peers.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/independent/core/talmor_hosting_lan_fixture.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"
#include "support/kelto_test_pump.h"

using namespace kelto_transport_test;
using namespace kelto_lobby_test;

namespace
{
// Counts the runs of the create hook, so that a test can tell that hosting made exactly one lobby;
// it outlives a test, so SetUp zeroes it.
u32 g_uCreates = 0;

void CreateDedicatedLobby()
{
    ++g_uCreates;
    Kelto_Lobby_Attributes xAttributes;
    // The same player maximum goes into attribute 3 and into the first argument below, so the two
    // cannot differ for one lobby.
    xAttributes.auValues[3] = Talmor_DedicatedServer::GetMaxPlayers();
    Kelto_Lobby_System::CreateLobby(Talmor_DedicatedServer::GetMaxPlayers(), 0, 1, &xAttributes);
}

// The entries are matched by position. This double claims to be initialised from the start, its
// update never reports being done and its link is never lost, so the hosting state stays in the
// lobby step once a lobby stands.
const Talmor_DedicatedLobby_LobbyModule LOBBY_MODULE = {
    [] { return true; },          [] {},
    [] { return false; },         [](bool bLeave) {
        // A shutdown that is not told to leave keeps the real lobby standing.
        if (bLeave)
            Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    },
    &CreateDedicatedLobby,        [] {},
    [] {},                        [] { return false; },
};

} // namespace

class DedicatedHostingLanTest : public HostingLanFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, so nothing it sets up can replace the lobby module and the level
        // chosen below.
        HostingLanFixture::SetUp();
        g_uCreates = 0;
        Talmor_DedicatedLobby::SetLobbyModule(&LOBBY_MODULE);
        Talmor_Settings::SetLevel("envs\\Quarry\\Quarry");
    }
};

// Hosting starts the game server and opens a lobby that a searcher on the local
// network finds, with the level path and difficulty in the reply's session block.
TEST_F(DedicatedHostingLanTest, HostedLobbyAnswersAnEnumerationWithTheSessionBlock)
{
    Host();
    ASSERT_EQ(TALMOR_DEDICATEDLOBBY_LOBBY, Talmor_DedicatedLobby::GetSubState());
    EXPECT_EQ(1u, g_uCreates);
    EXPECT_TRUE(Kelto_PC_SteamworksServer::IsServerRunning());
    EXPECT_EQ(2u, Kelto_PC_SteamworksServer::GetProperties().usMaxPlayers);
    EXPECT_FALSE(Kelto_PC_SteamworksServer::GetProperties().bPasswordProtected);
    // The failure path sleeps once for 10000 ms, so an empty list shows that hosting did not take
    // it.
    EXPECT_TRUE(Sleeps().empty());
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); },
                          [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }));

    RawPeer xSearcher;
    // The port is asked of the transport rather than assumed, so the request reaches whichever
    // port hosting has bound.
    xSearcher.SendTo(Kelto_NetTransport_System::GetPort(), EnumRequest(54, 513500075u, 1));
    std::vector<Bytes> aaxReplies;
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); }, [&] {
        for (Bytes& rauc : xSearcher.Take())
            aaxReplies.push_back(rauc);
        return !aaxReplies.empty();
    }));
    const Bytes& rauc = aaxReplies[0];
    // Fatal on a wrong size, because the lobby's port is read further down at offset 86 and needs
    // bytes 86 and 87.
    ASSERT_EQ(288u, rauc.size());
    EXPECT_EQ(0xF001, IdOf(rauc));
    Talmor_Settings_NetworkSession xSession;
    // The expected block is filled from the current settings, so the first search shows that it
    // travels whole; the separate search for the path shows that the level itself is in the reply.
    Talmor_Settings::FillNetworkSession(xSession);
    const u8* pucBlock = xSession.aucBytes;
    EXPECT_NE(rauc.end(), std::search(rauc.begin(), rauc.end(), pucBlock, pucBlock + Talmor_Settings_NetworkSession::SIZE))
        << "the session block with the level path and difficulty";
    const std::string sPath = "envs\\Quarry\\Quarry";
    EXPECT_NE(rauc.end(), std::search(rauc.begin(), rauc.end(), sPath.begin(), sPath.end()));

    Talmor_DedicatedServer_TitleInputs xInputs;
    Talmor_DedicatedServer::GatherTitleInputs(xInputs);
    EXPECT_TRUE(xInputs.bHasLobby);
    EXPECT_EQ(0u, xInputs.uNumPlayers);
    EXPECT_EQ(2u, xInputs.uMaxPlayers);
    char acTitle[Talmor_DedicatedServer::TITLE_SIZE];
    Talmor_DedicatedServer::BuildTitle(xInputs, acTitle, sizeof(acTitle));
    EXPECT_NE(nullptr, std::strstr(acTitle, "(Pre-game) 0/2 players")) << acTitle;

    // A player joins the lobby at the port the reply gave.
    TcpPeer xJoiner(GetU16(rauc, 86));
    ASSERT_TRUE(xJoiner.m_bConnected);
    xJoiner.Send(ConnectRequest(ConnectData(u"Joiner", u"")));
    // An open connection is not yet a player: the pumped frames have to take in the connect
    // request before the count becomes 1.
    ASSERT_TRUE(Kelto_TestPumpUntil([&] { Pump(); }, [] { return Kelto_Lobby_System::GetNumPlayers() == 1; }));
    // With the game server running the title names it in place of the host.
    Talmor_DedicatedServer::UpdateConsoleTitle();
    const std::string sTitle = Talmor_DedicatedServer::GetTitle();
    // Position 0 means that the title begins with this text; what follows the last dash is left
    // open.
    EXPECT_EQ(0u, sTitle.find(std::string("Talmor Dedicated Server ") + Kelto_PC_SteamworksServer::GetServerName() +
                              " (Pre-game) 1/2 players - "))
        << sTitle;
}

// With its UDP port held the lobby cannot be found: hosting names the bind failure,
// reports the failure once and quits; it never reports hosting.
TEST_F(DedicatedHostingLanTest, HeldUdpPortTakesTheFailurePath)
{
    const int iHeld = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in x = RawPeer::Loopback(m_usPort);
    ASSERT_EQ(0, ::bind(iHeld, reinterpret_cast<const sockaddr*>(&x), sizeof(x)));
    // Keeping the port ties the transport to this one number; without it hosting could fall back
    // to another port and succeed.
    Kelto_NetTransport_System::SetKeepPort(true, m_usPort);
    Kelto_TestConsoleIO::Current()->TakeLines();
    Host();
    // The setting is static and would pin the port for later tests, so it is undone as soon as
    // hosting has returned.
    Kelto_NetTransport_System::SetKeepPort(false, 0);
    ::close(iHeld);

    EXPECT_EQ(TALMOR_DEDICATEDLOBBY_QUIT, Talmor_DedicatedLobby::GetSubState());
    const std::vector<std::string> asLines = Kelto_TestConsoleIO::Current()->TakeLines();
    const std::string sNamed = "Cannot host: the lobby could not bind UDP port " + std::to_string(m_usPort) + " (in use?).";
    EXPECT_NE(asLines.end(), std::find(asLines.begin(), asLines.end(), sNamed));
    EXPECT_EQ(1, std::count(asLines.begin(), asLines.end(), "Failed to create server, auto quit in 10 seconds."));
    // 10000 ms is the 10 seconds of the printed line, and the single entry means that it was slept
    // on once.
    EXPECT_EQ(std::vector<u32>({10000}), Sleeps());
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsServerRunning());
}

namespace
{
// What the match hooks read and write; each case of the table copies a fresh one in.
struct LanMatchDouble
{
    bool bInProgress = false;
    bool bEndReason = false;
    bool bEndRequested = false;
};
LanMatchDouble g_xMatch;

// Matched by position. Three entries answer from g_xMatch and the last one records an end request
// there, which is how the test sees that the command reached the match.
const Talmor_DedicatedServer_MatchHooks MATCH_HOOKS = {
    [] { return false; },                [] {},
    [] { return g_xMatch.bInProgress; }, [] { return g_xMatch.bEndReason; },
    [] { return g_xMatch.bEndRequested; }, [] { g_xMatch.bEndRequested = true; },
};
} // namespace

// What "Dedicated.StartMatch" and "Dedicated.EndMatch" answer while the hosted lobby's
// game runs, by its game state and what the co-op match reports.
TEST_F(DedicatedHostingLanTest, StartAndEndMatchWhileTheLobbyGameRuns)
{
    Host();
    ASSERT_NE(nullptr, Kelto_Lobby_System::GetLobby());
    Talmor_DedicatedServer::SetHosting(true);
    Talmor_DedicatedServer::SetMatchHooks(&MATCH_HOOKS);
    struct Case
    {
        const char* szName;
        u8 ucGameState;
        LanMatchDouble xMatch;
        const char* szStart;
        const char* szEnd;
        bool bEndResult;
    };
    const Case axCases[] = {
        {"match not yet running", KELTO_LOBBY_GAMESTATE_PLAYING, {false, false, false}, "Match still starting.",
         "Match still starting.", false},
        {"match running", KELTO_LOBBY_GAMESTATE_PLAYING, {true, false, false}, "Match already started.",
         "Ending the match...", true},
        {"end requested", KELTO_LOBBY_GAMESTATE_PLAYING, {true, false, true}, "Match currently ending.",
         "Match already ending.", false},
        {"match has an end reason", KELTO_LOBBY_GAMESTATE_PLAYING, {true, true, false}, "Match already started.",
         "Match already ending.", false},
        {"lobby game ending", KELTO_LOBBY_GAMESTATE_ENDING, {true, true, false}, "Match currently ending.",
         "Match already ending.", false},
        {"lobby game starting", KELTO_LOBBY_GAMESTATE_STARTING, {false, false, false}, "Match still starting.",
         "Match still starting.", false},
    };
    Kelto_TestConsoleIO& rxIO = *Kelto_TestConsoleIO::Current();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Copied whole, so the end request that "match running" leaves behind does not leak into
        // the next case.
        g_xMatch = c.xMatch;
        Kelto_Lobby_System::GetLobby()->SetGameState(c.ucGameState);
        rxIO.TakeLines();
        EXPECT_FALSE(Talmor_DedicatedServer::Cmd_StartMatch(false));
        EXPECT_EQ(std::vector<std::string>({c.szStart}), rxIO.TakeLines());
        EXPECT_EQ(c.bEndResult, Talmor_DedicatedServer::Cmd_EndMatch(false));
        EXPECT_EQ(std::vector<std::string>({c.szEnd}), rxIO.TakeLines());
        // The flag is up afterwards if this command raised it or if the case began with it: "match
        // running" goes from false to true, while "end requested" starts and stays true although
        // the command returns false.
        EXPECT_EQ(c.bEndResult || c.xMatch.bEndRequested, g_xMatch.bEndRequested);
    }
    // A second end in the same match.
    g_xMatch = {true, false, false};
    // The last case left the lobby game in its starting state, where an end is refused, so it is
    // put back to playing.
    Kelto_Lobby_System::GetLobby()->SetGameState(KELTO_LOBBY_GAMESTATE_PLAYING);
    EXPECT_TRUE(Talmor_DedicatedServer::Cmd_EndMatch(false));
    rxIO.TakeLines();
    // The first call set bEndRequested through the hook and nothing has cleared it, so the second
    // one is refused.
    EXPECT_FALSE(Talmor_DedicatedServer::Cmd_EndMatch(false));
    EXPECT_EQ(std::vector<std::string>({"Match already ending."}), rxIO.TakeLines());
    Kelto_Lobby_System::GetLobby()->SetGameState(KELTO_LOBBY_GAMESTATE_INVALID);
    // Detached so that later tests do not get their answers from g_xMatch.
    Talmor_DedicatedServer::SetMatchHooks(nullptr);
}
