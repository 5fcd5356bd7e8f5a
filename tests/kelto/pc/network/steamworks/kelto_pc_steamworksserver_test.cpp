/*
 * Runs the Steam game server through start, client approval, time limits and shutdown, and checks
 * the calls it makes, the lines it prints and the verdicts it gives. Connect hands in a client
 * with its ticket; above level 0 the verdict arrives in a later Frame, and it ends up in
 * m_xVerdicts as an approval or as a rejection with a reason number. Server settings and clients
 * are static state, so the loops reset the verdicts and recorded calls and stop the server between
 * rounds where a round depends on them. Expected call strings are written out in full, which pins
 * the order of the arguments too.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_testsupport.h"

namespace
{

typedef Kelto_SteamGameServerTest SteamGameServerTest;
typedef std::vector<std::string> Lines;

// Returns the matching calls in the order they were made, so back() gives the latest. Searching
// backwards from position 0 can only match at the very start, so a name that merely contains the
// prefix is left out.
std::vector<std::string> CallsStartingWith(const Kelto_PC_SteamDouble& rxDouble, const std::string& sPrefix)
{
    std::vector<std::string> as;
    for (const std::string& s : rxDouble.Calls())
        if (s.rfind(sPrefix, 0) == 0)
            as.push_back(s);
    return as;
}

TEST_F(SteamGameServerTest, StartPrintsTheStartUpLinesPublishesAndConnects)
{
    Start(KELTO_PC_STEAMWORKS_NO_AUTHENTICATE);
    EXPECT_TRUE(Kelto_PC_SteamworksServer::IsServerRunning());
    EXPECT_EQ(TakeLines(), (Lines{"SteamGameServer_Init() called.", "", "Universe = 1", "IP Country = ZZ",
                                  "App ID = 0", "No ban list file at " + BanPath()}));
    // The ports stand in the order Steam, game, query, and the 1 after them is the server mode for
    // level 0.
    EXPECT_EQ(CallsStartingWith(m_xDouble, "GameServer_Init"),
              (Lines{"GameServer_Init(0,8766,27015,0,27016,1,talmor,1.0.0.0)"}));
    EXPECT_STREQ(Kelto_PC_SteamworksServer::GetServerName(), "TLMR dedicated server server");
    EXPECT_EQ(CallsStartingWith(m_xDouble, "SetBasicServerData"),
              (Lines{"SetBasicServerData(7,1,255,talmor,8,0,TLMR dedicated server)"}));
    EXPECT_EQ(CallsStartingWith(m_xDouble, "UpdateServerStatus"),
              (Lines{"UpdateServerStatus(1,8,2,TLMR dedicated server server,,)"}));

    // The connection is reported by the pump, so neither line can appear before the first Frame.
    Frame();
    EXPECT_EQ(TakeLines(), (Lines{"Steam connected.", "Server listening on 0.0.0.0:27015"}));

    Kelto_PC_SteamworksServer::SetMapName("dock");
    // The same name again publishes nothing. The two updates counted below are the one from Start
    // and the one from the first "dock".
    Kelto_PC_SteamworksServer::SetMapName("dock");
    EXPECT_EQ(CallsStartingWith(m_xDouble, "UpdateServerStatus").size(), 2u);
    Kelto_PC_SteamworksServer::SetPasswordProtected(true);
    EXPECT_EQ(CallsStartingWith(m_xDouble, "SetBasicServerData").back(),
              "SetBasicServerData(7,1,255,talmor,8,1,TLMR dedicated server)");

    Kelto_PC_SteamworksServer::Stop();
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsServerRunning());
    // The server is announced once and withdrawn once, in that order.
    EXPECT_EQ(CallsStartingWith(m_xDouble, "SetActive"), (Lines{"SetActive(1)", "SetActive(0)"}));
    EXPECT_EQ(m_xDouble.Count("LogOff"), 1u);
    EXPECT_EQ(m_xDouble.Count("GameServer_Shutdown"), 1u);
}

// The operator's password commands tell a running game server whether joiners need a
// password, on a dedicated server only; what the server list was told is in the debug log.
TEST_F(SteamGameServerTest, ThePasswordCommandsReachTheGameServerOfADedicatedServer)
{
    Kelto_Lobby_System::RegisterConsoleCommands();
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    // Lines are run for all kinds of caller, so who may use the command does not decide the
    // outcome here.
    const auto Run = [](const char16_t* pwcLine) {
        Kelto_CommandConsole::ExecuteLine(pwcLine, true, false, nullptr, nullptr, KELTO_CONSOLE_CALLER_ALL);
    };
    // Looks at the latest call each time. back() needs at least one, which Start has already made.
    const auto Published = [this] { return CallsStartingWith(m_xDouble, "SetBasicServerData").back(); };
    // The two strings differ only in the sixth value, 0 or 1, which says whether a password is
    // needed.
    const std::string sNone = "SetBasicServerData(7,1,255,talmor,8,0,TLMR dedicated server)";
    const std::string sProtected = "SetBasicServerData(7,1,255,talmor,8,1,TLMR dedicated server)";
    Run(u"Password x");
    EXPECT_EQ(Published(), sNone) << "a player's machine has no game server to tell";

    // From here on the commands are passed to the game server. The password set just before was
    // not, although the game server was running.
    Kelto_Lobby_System::SetHostingDedicatedServer(true);
    Run(u"Password y");
    EXPECT_EQ(Published(), sProtected);
    EXPECT_TRUE(m_xAsserts.Has("[Steam server] Published 8 players max, password protected"));
    Run(u"ClearPassword");
    EXPECT_EQ(Published(), sNone);
    EXPECT_TRUE(m_xAsserts.Has("[Steam server] Published 8 players max, no password"));
    EXPECT_FALSE(Kelto_Lobby_System::HasPassword());
    // Put back, because the setting belongs to the lobby system and would carry over into later
    // tests.
    Kelto_Lobby_System::SetHostingDedicatedServer(false);
}

TEST_F(SteamGameServerTest, StartIsRefusedWithoutTheLibraryAConfigurationOrAGameServer)
{
    Kelto_PC_SteamworksServer::Start(nullptr);
    EXPECT_TRUE(m_xAsserts.Has("No server config provided"));
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsServerRunning());

    // Here the call is made and fails, so the start-up line is printed first and the failure after
    // it. The server must not count as running afterwards.
    m_xDouble.m_xScript.m_bFailGameServerInit = true;
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    EXPECT_TRUE(m_xAsserts.Has("Failed to initialise steam game server"));
    EXPECT_EQ(TakeLines(), (Lines{"SteamGameServer_Init() called.", "", "SteamGameServer_Init() failed"}));
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsServerRunning());

    Kelto_PC_Steamworks::Shutdown();
    m_xDouble.ClearCalls();
    // The scripted failure is taken back, so if no call is made below, it is because the library
    // is shut down.
    m_xDouble.m_xScript.m_bFailGameServerInit = false;
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(m_xDouble.Count("GameServer_Init"), 0u);
}

TEST_F(SteamGameServerTest, TheAuthenticationLevelChoosesTheServerMode)
{
    const struct
    {
        s32 iLevel;
        const char* szMode;
    } axCases[] = {{0, ",1,talmor"}, {1, ",2,talmor"}, {2, ",3,talmor"}, {3, ",0,talmor"}, {-1, ",0,talmor"}};
    // Levels 0, 1 and 2 give modes 1, 2 and 3; any other level, such as 3 or -1, gives mode 0. The
    // commas and the game name in the pattern tie the match to the mode argument and keep it from
    // matching a port.
    for (const auto& rx : axCases)
    {
        SCOPED_TRACE(rx.iLevel);
        m_xDouble.ClearCalls();
        Start(rx.iLevel);
        ASSERT_EQ(CallsStartingWith(m_xDouble, "GameServer_Init").size(), 1u);
        EXPECT_NE(CallsStartingWith(m_xDouble, "GameServer_Init")[0].find(rx.szMode), std::string::npos);
        // The level is kept as it was given, even when it has no mode of its own.
        EXPECT_EQ((s32)Kelto_PC_SteamworksServer::GetAuthLevel(), rx.iLevel);
        Kelto_PC_SteamworksServer::Stop();
    }
}

TEST_F(SteamGameServerTest, ABannedPlayerIsTurnedAwayAtEveryLevelWithoutARecord)
{
    const u64 uBanned = m_xStandIn.CreateUser("banned");
    // Added once, before the first start. Stop empties the list in memory, so in later rounds the
    // ban comes from the file that Start reads.
    Kelto_PC_SteamworksServer::AddBan(uBanned, u"banned");
    for (s32 iLevel : {0, 1, 2})
    {
        SCOPED_TRACE(iLevel);
        m_xVerdicts = Kelto_TestServerVerdicts();
        m_xDouble.ClearCalls();
        Start(iLevel);
        Connect(uBanned, Ticket(uBanned));
        Frame();
        // Reason 12 stands for a ban at every level, including level 0, where tickets are not
        // looked at. The ticket is valid, so the ban alone causes the rejection.
        EXPECT_EQ(m_xVerdicts.m_axRejected, (std::vector<std::pair<u64, u32>>{{uBanned, 12u}}));
        EXPECT_TRUE(m_xVerdicts.m_auApproved.empty());
        EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 0u);
        // The ban is checked before the ticket is passed to Steam, so no call is made and there is
        // no client to disconnect afterwards.
        EXPECT_EQ(m_xDouble.Count("SendUserConnectAndAuthenticate"), 0u);
        Kelto_PC_SteamworksServer::Stop();
    }
}

TEST_F(SteamGameServerTest, AtLevelZeroClientsAreApprovedAtOnceAndNeverTimedOut)
{
    Start(KELTO_PC_STEAMWORKS_NO_AUTHENTICATE);
    const u64 uUser = m_xStandIn.CreateUser("player");
    Connect(uUser, {});
    // Approved inside Connect, without a Frame and with an empty ticket.
    EXPECT_EQ(m_xVerdicts.m_auApproved, (std::vector<u64>{uUser}));
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 1u);
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsClientPending(uUser));

    Connect(uUser, {});
    // A repeated connection is approved again and reported, but the client is still held only
    // once.
    EXPECT_EQ(m_xVerdicts.m_auApproved.size(), 2u);
    EXPECT_TRUE(m_xAsserts.Has("attempting to add client more than once"));
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 1u);

    // Three times the ten seconds after which an unanswered client is dropped. At this level
    // nobody is pending, so nobody may be dropped.
    Advance(30.0f);
    EXPECT_TRUE(m_xVerdicts.m_axRejected.empty());
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 1u);

    Kelto_PC_SteamworksServer::HandleUserDisconnection(uUser);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 0u);
    EXPECT_EQ(CallsStartingWith(m_xDouble, "SendUserDisconnect"),
              (Lines{"SendUserDisconnect(" + std::to_string(uUser) + ")"}));
}

TEST_F(SteamGameServerTest, AuthenticatedClientsWaitForTheVerdictOfTheirTicket)
{
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    const u64 uGood = m_xStandIn.CreateUser("good");
    const u64 uOther = m_xStandIn.CreateUser("other");
    Connect(uGood, Ticket(uGood));
    EXPECT_TRUE(m_xVerdicts.m_auApproved.empty());
    EXPECT_TRUE(Kelto_PC_SteamworksServer::IsClientPending(uGood));
    Frame();
    EXPECT_EQ(m_xVerdicts.m_auApproved, (std::vector<u64>{uGood}));
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsClientPending(uGood));

    // A malformed ticket, and a ticket that belongs to someone else than the ID claimed.
    std::vector<u8> aucBroken = Ticket(uOther);
    // Changing bits of the last byte keeps the length the same, so it is the content that makes
    // the ticket malformed.
    aucBroken.back() ^= 0x55;
    Connect(uOther, aucBroken);
    const u64 uClaimed = m_xStandIn.CreateUser("claimed");
    Connect(uClaimed, Ticket(uOther));
    EXPECT_TRUE(m_xAsserts.Has("Steam ID mismatch!"));
    // Both rejections are there before the next Frame: a bad ticket is turned down within Connect
    // and does not wait for an answer.
    EXPECT_EQ(m_xVerdicts.m_axRejected, (std::vector<std::pair<u64, u32>>{{uOther, 3u}, {uClaimed, 3u}}));
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 1u);
    // One more pump shows that no late answer approves either of the two after all.
    Frame();
    EXPECT_EQ(m_xVerdicts.m_auApproved.size(), 1u);
}

TEST_F(SteamGameServerTest, DenyReasonsBecomeDisconnectReasons)
{
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE_SECURE);
    const struct
    {
        s32 iDeny;
        u32 uReason;
    } axCases[] = {{1, 7},  {10, 7}, {2, 3},  {3, 3},  {4, 3},  {5, 3},  {6, 3},  {8, 3}, {15, 3},
                   {11, 5}, {12, 5}, {13, 4}, {14, 4}, {7, 1},  {9, 1},  {16, 1}, {99, 1}};
    for (const auto& rx : axCases)
    {
        SCOPED_TRACE(rx.iDeny);
        // Each case uses a new user because the denial is scripted per user; a shared one would
        // mix the cases.
        const u64 uUser = m_xStandIn.CreateUser("denied");
        m_xDouble.Deny(uUser, rx.iDeny);
        m_xVerdicts = Kelto_TestServerVerdicts();
        Connect(uUser, Ticket(uUser));
        Frame();
        EXPECT_EQ(m_xVerdicts.m_axRejected, (std::vector<std::pair<u64, u32>>{{uUser, rx.uReason}}));
        EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 0u);
    }
    // A denied client was already known to Steam, so each of the 17 cases must also end its
    // session there. A banned player never gets that far.
    EXPECT_EQ(m_xDouble.Count("SendUserDisconnect"), std::size(axCases));
}

TEST_F(SteamGameServerTest, UnansweredClientsAreDroppedAfterTenSecondsOnePerFrame)
{
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    const u64 uFirst = m_xStandIn.CreateUser("first");
    const u64 uSecond = m_xStandIn.CreateUser("second");
    const u64 uLate = m_xStandIn.CreateUser("late");
    // Steam stays silent for these three, so only the time limit can end their wait.
    m_xDouble.m_xScript.m_xUnansweredUsers = {uFirst, uSecond, uLate};
    Connect(uFirst, Ticket(uFirst));
    Connect(uSecond, Ticket(uSecond));
    Advance(5.0f);
    Connect(uLate, Ticket(uLate));
    // The first two have now waited 9.9 seconds and the late one 4.9. The next Frame of 0.2 takes
    // the first two to 10.1, past the limit of ten.
    Advance(4.9f);
    EXPECT_TRUE(m_xVerdicts.m_axRejected.empty());

    Frame(0.2f);
    // Both are overdue but only one is dropped per Frame, so the second goes in the Frame after.
    ASSERT_EQ(m_xVerdicts.m_axRejected.size(), 1u);
    Frame();
    ASSERT_EQ(m_xVerdicts.m_axRejected.size(), 2u);
    EXPECT_EQ(m_xVerdicts.m_axRejected[0].second, 3u);
    EXPECT_EQ(m_xVerdicts.m_axRejected[1].second, 3u);
    // Which of the two goes first is left open; they only have to be different clients.
    EXPECT_NE(m_xVerdicts.m_axRejected[0].first, m_xVerdicts.m_axRejected[1].first);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 1u);
    EXPECT_TRUE(Kelto_PC_SteamworksServer::IsClientPending(uLate));
    // The late client joined five seconds after the others, so these five seconds take it past its
    // own limit. The wait is counted per client.
    Advance(5.0f);
    EXPECT_EQ(m_xVerdicts.m_axRejected.back(), (std::pair<u64, u32>{uLate, 3u}));
    EXPECT_EQ(m_xDouble.Count("SendUserDisconnect"), 3u);
}

TEST_F(SteamGameServerTest, PortsChangeOnlyWhileStopped)
{
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetGamePort(), 27015);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetSteamPort(), 8766);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetQueryPort(), 27016);
    Kelto_PC_SteamworksServer::SetGamePort(27020);
    Kelto_PC_SteamworksServer::SetSteamPort(8800);
    Kelto_PC_SteamworksServer::SetQueryPort(27021);
    // The file name contains the game port, so a changed port also means a different ban list.
    EXPECT_STREQ(Kelto_PC_SteamworksServer::GetBanListFileName(), "bans_27020.dat");
    Start(KELTO_PC_STEAMWORKS_NO_AUTHENTICATE);
    EXPECT_EQ(CallsStartingWith(m_xDouble, "GameServer_Init"),
              (Lines{"GameServer_Init(0,8800,27020,0,27021,1,talmor,1.0.0.0)"}));

    Kelto_PC_SteamworksServer::SetGamePort(1);
    Kelto_PC_SteamworksServer::SetSteamPort(2);
    Kelto_PC_SteamworksServer::SetQueryPort(3);
    // All three setters report with the same text, which names the game port even for the other
    // two. The old values stay in place.
    EXPECT_EQ(m_xAsserts.Count("You cannot set the steam server game port while the server is running"), 3u);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetGamePort(), 27020);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetSteamPort(), 8800);
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetQueryPort(), 27021);
}

TEST_F(SteamGameServerTest, NewMasterServersArePrintedOnlyWithoutThePlatformClient)
{
    Start(KELTO_PC_STEAMWORKS_NO_AUTHENTICATE);
    Frame();
    TakeLines();
    // The list of master servers is polled in each Frame, and a longer list than before counts as
    // a change.
    m_xDouble.m_xScript.m_asMasterServers = {"10.0.0.1:27010"};
    Frame();
    EXPECT_EQ(TakeLines(), (Lines{""})); // the platform client runs here: nothing listed
    m_xDouble.m_xScript.m_bSteamNotRunning = true;
    m_xDouble.m_xScript.m_asMasterServers.push_back("10.0.0.2:27010");
    Frame();
    // Only the entry added since the last Frame is printed, under its index in the whole list. The
    // first server was seen while the client was running and is not printed later.
    EXPECT_EQ(TakeLines(), (Lines{"", "Master server 1: 10.0.0.2:27010"}));
    Frame();
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(SteamGameServerTest, ShutdownUnregistersTheNotificationsInOrder)
{
    // The fixture has already initialised the library, so it is shut down first and its
    // registrations are taken back.
    Kelto_PC_Steamworks::Shutdown();
    Kelto_PC_Steamworks::Initialise(0);
    EXPECT_EQ(CallsStartingWith(m_xDouble, "RegisterCallback("),
              (Lines{"RegisterCallback(101)", "RegisterCallback(103)", "RegisterCallback(102)",
                     "RegisterCallback(201)", "RegisterCallback(202)", "RegisterCallback(115)"}));
    Start(KELTO_PC_STEAMWORKS_NO_AUTHENTICATE);
    Kelto_PC_Steamworks::Shutdown();
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsServerRunning());
    // Six notifications are taken back in each of the two shutdowns, which makes 12.
    EXPECT_EQ(m_xDouble.Count("UnregisterCallback("), 12u);
    // Shutdown also stops a server that is still running, and afterwards there is no server name
    // to return.
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetServerName(), nullptr);
    // Leaves the library initialised, as the test found it.
    Kelto_PC_Steamworks::Initialise(0);
}

} // namespace
