/*
 * Runs the dedicated server's console commands and title builder inside the test program and
 * compares the text they print. The fixture resets the static state of the core, rotation, server
 * and lobby around each test, then registers the commands, so a test can type lines through Run
 * and read back both the answer and the command's result. Whether a match can start, is running or
 * is ending comes from a global double reached through hooks, so no real match is needed. Title
 * tests bypass the console and pass their inputs straight to BuildTitle. The last test stands
 * outside the fixture because it starts and stops the console itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
typedef std::vector<std::string> Lines;

// The lobby frontend and co-op match as the commands see them.
struct MatchDouble
{
    bool bCanStart = false;
    u32 uStarts = 0;
    bool bInProgress = false;
    bool bEndReason = false;
    bool bEndRequested = false;
};
// Global because the hooks below capture nothing and have no other way to reach a test's state.
// SetUp replaces it with a fresh one, so starts and flags do not carry over between tests.
MatchDouble g_xMatch;

// Filled by position. Several neighbours have the same signature, so two swapped entries would
// still compile and would answer the wrong question.
const Talmor_DedicatedServer_MatchHooks MATCH_HOOKS = {
    [] { return g_xMatch.bCanStart; },   [] { ++g_xMatch.uStarts; },
    [] { return g_xMatch.bInProgress; }, [] { return g_xMatch.bEndReason; },
    [] { return g_xMatch.bEndRequested; }, [] { g_xMatch.bEndRequested = true; },
};

class DedicatedServerTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the console and level data it prepares are what the steps
        // below build on.
        LevelDataTest::SetUp();
        g_xMatch = MatchDouble();
        Talmor_Core::ResetState();
        Talmor_MapRotation::ResetState();
        Talmor_DedicatedServer::ResetState();
        Talmor_FrontEnd_Lobby::ResetState();
        // Set after ResetState, so that the reset cannot undo it. The server is given a pointer,
        // which is why the table has static lifetime.
        Talmor_DedicatedServer::SetMatchHooks(&MATCH_HOOKS);
        Talmor_DedicatedServer::RegisterConsoleCommands();
    }
    // Undoes SetUp from the top down: the hooks and the game's state go before the base fixture is
    // torn down. The lobby system is reset as well, since a test that really hosts reaches past
    // the server's own flags.
    void TearDown() override
    {
        Kelto_Lobby_System::ResetState();
        Talmor_DedicatedServer::SetMatchHooks(nullptr);
        Talmor_DedicatedServer::ResetState();
        Talmor_FrontEnd_Lobby::ResetState();
        Talmor_MapRotation::ResetState();
        Talmor_Core::ResetState();
        LevelDataTest::TearDown();
    }
    // Pretends to host: the hosting flag without a rotation or a lobby.
    static void Host() { Talmor_DedicatedServer::SetHosting(true); }
};

TEST_F(DedicatedServerTest, BannerLines)
{
    // Throws away whatever set-up printed, so that the count of seven covers the banner alone.
    IO().TakeLines();
    Talmor_DedicatedServer::PrintBanner();
    const Lines asLines = IO().TakeLines();
    ASSERT_EQ(7u, asLines.size());
    const std::string sSeparator(47, '-');
    EXPECT_EQ(sSeparator, asLines[0]);
    EXPECT_EQ("      Talmor Dedicated Server", asLines[1]);
    EXPECT_EQ(sSeparator, asLines[2]);
    // rfind with position 0 can match only at the start, which makes this a starts-with check. The
    // rest of the line is left open because the build text may differ from build to build.
    EXPECT_EQ(0u, asLines[3].rfind(" Build        - ", 0));
    EXPECT_EQ(" Network ID   - 54", asLines[4]);
    EXPECT_EQ(sSeparator, asLines[5]);
    // A line of one blank: the console keeps no trailing blanks.
    EXPECT_EQ(std::string::npos, asLines[6].find_first_not_of(' '));
}

// The names are looked up after SetUp has registered the commands, so this checks the state an
// operator meets. The empty report shows that removing the two commands raised no complaint.
TEST_F(DedicatedServerTest, RegistrationRemovesListVarsAndMute)
{
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Dedicated.MaxPlayers"));
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"MapRotation.AddMap"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"ListVars"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"Mute"));
    EXPECT_EQ("", TakeReports());
}

// Hosting needs a map, happens once, and releases the core's start-up hold.
// From the program's first step the server has no local player, not only once it hosts: the
// operator's console is no player's, so nothing may wait for one, box for one or go online for one.
TEST_F(DedicatedServerTest, TheServerHasNoLocalPlayerFromItsStart)
{
    // Confirms the starting value, without which the 0 below would prove nothing.
    ASSERT_EQ(1u, Talmor_Core::GetNumLocalPlayers());
    Project_PCCLI_PreInitialise();
    EXPECT_EQ(0u, Talmor_Core::GetNumLocalPlayers());
    Talmor_Core::SetStartupHold(false);
}

// Covers refusal without a map, success with one, and refusal of a second attempt. The start-up
// hold serves as the witness: it may be released by the successful attempt alone.
TEST_F(DedicatedServerTest, HostNeedsAMapAndHappensOnce)
{
    // The hold has to be taken by hand, otherwise finding it released later would say nothing
    // about the command.
    Talmor_Core::SetStartupHold(true);
    EXPECT_EQ(Lines({"Cannot host, no maps in map rotation"}), Run("Dedicated.Host"));
    EXPECT_FALSE(Talmor_DedicatedServer::IsHosting());
    EXPECT_TRUE(Talmor_Core::IsStartupHeld());

    LoadLevels(Talmor_LevelData_DefaultLevels());
    Run("MapRotation.AddMap Quarry COOP");
    // Stops the test if the map was not added, since Dedicated.Host would then fail for a reason
    // this test is not about.
    ASSERT_EQ(1u, Talmor_MapRotation::GetNumMapsInRotation());
    bool bResult = false;
    Run("Dedicated.Host", &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_TRUE(Talmor_DedicatedServer::IsHosting());
    EXPECT_FALSE(Talmor_Core::IsStartupHeld());
    EXPECT_EQ(0u, Talmor_Core::GetNumLocalPlayers());
    EXPECT_TRUE(Talmor_Settings::IsServer());
    EXPECT_FALSE(Talmor_Settings::IsSinglePlayer());
    EXPECT_TRUE(Talmor_Core::IsExternalNetwork());

    // Held again so that the second attempt has something to release by mistake. bResult is still
    // true from the first attempt, so the false below must have been written by this command.
    Talmor_Core::SetStartupHold(true);
    EXPECT_EQ(Lines({"A game is already being hosted."}), Run("Dedicated.Host", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_TRUE(Talmor_Core::IsStartupHeld());
}

// Each row starts from the default of 2. A query answers but reports false, an accepted value
// echoes the new setting and reports true, and a refused value leaves 2 in place.
TEST_F(DedicatedServerTest, MaxPlayersQueriesChecksAndStores)
{
    struct Case
    {
        const char* szLine;
        bool bHosting;
        const char* szAnswer;
        bool bResult;
        u32 uAfter;
    };
    const Case axCases[] = {
        {"Dedicated.MaxPlayers", false, "Max players is currently 2", false, 2},
        {"Dedicated.MaxPlayers 3", false, "Max players must be in the range 1 - 2", false, 2},
        {"Dedicated.MaxPlayers 0", false, "Max players must be in the range 1 - 2", false, 2},
        {"Dedicated.MaxPlayers 1", false, "Max players is currently 1", true, 1},
        {"Dedicated.MaxPlayers 1", true, "Max players must be set before hosting", false, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szLine);
        Talmor_DedicatedServer::ResetState();
        // Needed in every pass: the row that sets 1 would otherwise leave 1 behind for the last
        // row, which expects 2. Hosting is set afterwards, so the resets do not clear it.
        Talmor_DedicatedServer::ResetMatchSettings();
        Talmor_DedicatedServer::SetHosting(c.bHosting);
        // Starts as the opposite of what is expected, so a command that never writes its result
        // fails the check.
        bool bResult = !c.bResult;
        EXPECT_EQ(Lines({c.szAnswer}), Run(c.szLine, &bResult));
        EXPECT_EQ(c.bResult, bResult);
        EXPECT_EQ(c.uAfter, Talmor_DedicatedServer::GetMaxPlayers());
    }
}

// The answers of "Dedicated.StartMatch" and "Dedicated.EndMatch" by lobby game
// state and what the co-op match reports.
TEST_F(DedicatedServerTest, StartAndEndMatchAnswers)
{
    // Before hosting, StartMatch answers about hosting, while EndMatch already answers about the
    // match.
    EXPECT_EQ(Lines({"You must host before starting the match."}), Run("Dedicated.StartMatch"));
    EXPECT_EQ(Lines({"The match is not in progress"}), Run("Dedicated.EndMatch"));

    Host();
    EXPECT_EQ(Lines({"Cannot start the match yet, check there are enough players and no team is empty."}),
              Run("Dedicated.StartMatch"));
    // The refusal must come before the start hook is called, not merely be printed.
    EXPECT_EQ(0u, g_xMatch.uStarts);
    g_xMatch.bCanStart = true;
    bool bResult = false;
    // Success is silent: no line, a true result and exactly one call of the start hook.
    EXPECT_EQ(Lines(), Run("Dedicated.StartMatch", &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(1u, g_xMatch.uStarts);
}

TEST_F(DedicatedServerTest, MatchInfoNamesTheRotationsMapWhenThereIsOne)
{
    // With an empty rotation there is no map line, so two lines come back and the time limit is at
    // index 0. With a map it moves to index 1.
    EXPECT_EQ(Lines({" Map time limit: 0 seconds", "Map score limit: 0"}), Run("Dedicated.MatchInfo"));

    LoadLevels(Talmor_LevelData_DefaultLevels());
    // This entry names no TL or SL, so the lobby's limits apply to it; that is why SetTimeLimit in
    // the loop below changes what MatchInfo shows.
    Run("MapRotation.AddMap TestLevel1 COOP");
    Run("Dedicated.MaxPlayers 1");
    const Lines asLines = Run("Dedicated.MatchInfo");
    ASSERT_EQ(3u, asLines.size());
    EXPECT_EQ("    Current Map: Test Level One (COOP)  (1  players max)", asLines[0]);

    // The limit is given in seconds ("TL=") and shown in seconds, whole minutes too.
    struct Case
    {
        u32 uSeconds;
        const char* szLine;
    } axCases[] = {
        {30, " Map time limit: 30 seconds"},
        {600, " Map time limit: 600 seconds"},
        {90, " Map time limit: 90 seconds"},
        {59, " Map time limit: 59 seconds"},
    };
    for (const Case& c : axCases)
    {
        Talmor_FrontEnd_Lobby::SetTimeLimit(c.uSeconds);
        const Lines asInfo = Run("Dedicated.MatchInfo");
        // An ASSERT rather than an EXPECT, because the next line indexes the list and a shorter
        // answer would be read past its end.
        ASSERT_EQ(3u, asInfo.size());
        EXPECT_EQ(c.szLine, asInfo[1]);
    }
}

// The lobby page's settings (typed, or set by a file) are not what a rotation entry's match uses:
// MatchInfo shows the limits the next match takes, and a running match's own.
TEST_F(DedicatedServerTest, MatchInfoShowsTheLimitsTheNextOrTheRunningMatchUses)
{
    LoadLevels(Talmor_LevelData_DefaultLevels());
    Run("MapRotation.AddMap TestLevel1 COOP TL=600 SL=5");
    Run("MapRotation.AddMap TestLevel2 COOP");
    Run("Frontend.Lobby.TimeLimitSeconds 20");
    Run("Frontend.Lobby.ScoreLimit 3");
    // Takes the last two lines, so the map line in front does not matter. An answer of fewer than
    // two lines is returned whole and shows up in the failure message instead of forming an
    // invalid range.
    const auto Limits = [this] {
        const Lines asInfo = Run("Dedicated.MatchInfo");
        return asInfo.size() >= 2 ? Lines(asInfo.end() - 2, asInfo.end()) : asInfo;
    };
    EXPECT_EQ(Limits(), Lines({" Map time limit: 600 seconds", "Map score limit: 5"})) << "the next map's entry";

    // No match runs here, so the test does by hand what one would: it marks the rotation's match
    // as begun and gives the rules the entry's limits, 600 and 5.
    Talmor_MapRotation::BeginMatch();
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(600);
    Talmor_Multiplayer_GameRules::SetScoreLimit(5);
    // As the operator types it mid-match: the page's setting only.
    Run("Frontend.Lobby.TimeLimitSeconds 20");
    EXPECT_EQ(Limits(), Lines({" Map time limit: 600 seconds", "Map score limit: 5"})) << "the running match's";
    // Ends the first entry's match, after which the second entry, which has no limits of its own,
    // is the one MatchInfo describes.
    Talmor_MapRotation::EndMatch(true);

    // An entry that keeps the previous map's limits: the lobby's are the next match's.
    Talmor_FrontEnd_Lobby::SetTimeLimit(45);
    // 45 and 2 differ from the page's earlier 20 and 3 and from the first entry's 600 and 5, so
    // the answer can come from nowhere but these two calls.
    Talmor_FrontEnd_Lobby::SetScoreLimit(2);
    EXPECT_EQ(Limits(), Lines({" Map time limit: 45 seconds", "Map score limit: 2"})) << "a carried limit";
}

// Checks the whole title for each state. Without a lobby it reads Not-hosting. With one, state 15
// depends on the match: not in progress gives Starting game, in progress gives In-game, and an end
// reason on top gives Ending-game.
TEST_F(DedicatedServerTest, TitleCases)
{
    struct Case
    {
        const char* szName;
        Talmor_DedicatedServer_TitleInputs xInputs;
        const char* szTitle;
    };
    // Keeps the table rows short. Frame rate is fixed at 20 and the traffic figures keep their
    // defaults, which the expected titles show as 0/0. A null server name means none is set, and
    // the host name is shown between dashes instead.
    auto Inputs = [](const char* szServer, const char16_t* wszHost, bool bLobby, u32 uState, bool bInProgress,
                     bool bEndReason, u32 uPlayers, u32 uMax) {
        Talmor_DedicatedServer_TitleInputs x;
        x.szServerName = szServer;
        x.wszHostName = wszHost;
        x.bHasLobby = bLobby;
        x.uLobbyState = uState;
        x.bMatchInProgress = bInProgress;
        x.bMatchHasEndReason = bEndReason;
        x.uNumPlayers = uPlayers;
        x.uMaxPlayers = uMax;
        x.fFrameRate = 20.0f;
        return x;
    };
    const Case axCases[] = {
        {"before hosting", Inputs(nullptr, u"host", false, 0, false, false, 0, 0),
         "Talmor Dedicated Server - host - (Not-hosting) 0/0 players - 20fps - in/out 0/0 bps"},
        {"host name cut to 14", Inputs(nullptr, u"averyverylonghostname", false, 0, false, false, 0, 0),
         "Talmor Dedicated Server - averyverylongh - (Not-hosting) 0/0 players - 20fps - in/out 0/0 bps"},
        {"server name", Inputs("Talmor server", u"host", true, 2, false, false, 1, 2),
         "Talmor Dedicated Server Talmor server (Pre-game) 1/2 players - 20fps - in/out 0/0 bps"},
        {"starting", Inputs(nullptr, u"host", true, 14, false, false, 2, 2),
         "Talmor Dedicated Server - host - (Starting game) 2/2 players - 20fps - in/out 0/0 bps"},
        {"playing, match not yet running", Inputs(nullptr, u"host", true, 15, false, false, 2, 2),
         "Talmor Dedicated Server - host - (Starting game) 2/2 players - 20fps - in/out 0/0 bps"},
        {"in game", Inputs(nullptr, u"host", true, 15, true, false, 2, 2),
         "Talmor Dedicated Server - host - (In-game) 2/2 players - 20fps - in/out 0/0 bps"},
        {"ending", Inputs(nullptr, u"host", true, 15, true, true, 2, 2),
         "Talmor Dedicated Server - host - (Ending-game) 2/2 players - 20fps - in/out 0/0 bps"},
        {"ending state", Inputs(nullptr, u"host", true, 16, false, false, 1, 2),
         "Talmor Dedicated Server - host - (Post-game) 1/2 players - 20fps - in/out 0/0 bps"},
        {"post game", Inputs(nullptr, u"host", true, 17, false, false, 1, 2),
         "Talmor Dedicated Server - host - (Post-game) 1/2 players - 20fps - in/out 0/0 bps"},
        {"other state adds nothing", Inputs(nullptr, u"host", true, 1, false, false, 0, 2),
         "Talmor Dedicated Server - host - 0/2 players - 20fps - in/out 0/0 bps"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        char acTitle[Talmor_DedicatedServer::TITLE_SIZE];
        Talmor_DedicatedServer::BuildTitle(c.xInputs, acTitle, sizeof(acTitle));
        EXPECT_STREQ(c.szTitle, acTitle);
    }
}

// Titles built one after another, as every frame builds one, show each one's own figures: the
// frame rate as "%.0f" rounds it (to the nearest, ties to even, "-0" apart from "0"), and any one
// figure changed alone.
TEST_F(DedicatedServerTest, EachTitleShowsItsOwnFigures)
{
    struct Step
    {
        f32 fFrameRate;
        u32 uPlayers, uIn, uOut;
        const char* szStatistics;
    };
    // Neighbouring rows differ in one figure, so a title wrongly kept from the row before is
    // caught. 60.5 gives 60 and 61.5 gives 62, the even neighbour each time. The last three rows
    // go 0, -0, 0: the two zeros compare equal as numbers but print differently, so a comparison
    // of rounded rates alone would miss the change.
    const Step axSteps[] = {
        {59.6f, 1, 100, 200, "1/2 players - 60fps - in/out 100/200 bps"},
        {60.4f, 1, 100, 200, "1/2 players - 60fps - in/out 100/200 bps"},
        {60.5f, 1, 100, 200, "1/2 players - 60fps - in/out 100/200 bps"},
        {61.5f, 1, 100, 200, "1/2 players - 62fps - in/out 100/200 bps"},
        {59.4f, 1, 100, 200, "1/2 players - 59fps - in/out 100/200 bps"},
        {59.4f, 2, 100, 200, "2/2 players - 59fps - in/out 100/200 bps"},
        {59.4f, 2, 101, 200, "2/2 players - 59fps - in/out 101/200 bps"},
        {59.4f, 2, 101, 199, "2/2 players - 59fps - in/out 101/199 bps"},
        {0.2f, 2, 101, 199, "2/2 players - 0fps - in/out 101/199 bps"},
        {-0.2f, 2, 101, 199, "2/2 players - -0fps - in/out 101/199 bps"},
        {0.2f, 2, 101, 199, "2/2 players - 0fps - in/out 101/199 bps"},
    };
    for (const Step& rxStep : axSteps)
    {
        SCOPED_TRACE(rxStep.szStatistics);
        Talmor_DedicatedServer_TitleInputs xInputs;
        // The lobby fields stay at their defaults, which is why each expected title begins with
        // the Not-hosting text.
        xInputs.wszHostName = u"host";
        xInputs.uNumPlayers = rxStep.uPlayers;
        xInputs.uMaxPlayers = 2;
        xInputs.fFrameRate = rxStep.fFrameRate;
        xInputs.uBitsPerSecondIn = rxStep.uIn;
        xInputs.uBitsPerSecondOut = rxStep.uOut;
        char acTitle[Talmor_DedicatedServer::TITLE_SIZE];
        Talmor_DedicatedServer::BuildTitle(xInputs, acTitle, sizeof(acTitle));
        EXPECT_EQ(std::string("Talmor Dedicated Server - host - (Not-hosting) ") + rxStep.szStatistics, acTitle);
    }
}

// A long server name fills the title up to its capacity and no further.
TEST_F(DedicatedServerTest, TitleStopsAtItsCapacity)
{
    // Has to be longer than the title's capacity, or the cut would not be reached.
    const std::string sName(400, 'n');
    Talmor_DedicatedServer_TitleInputs xInputs;
    xInputs.szServerName = sName.c_str();
    char acTitle[Talmor_DedicatedServer::TITLE_SIZE + 8];
    // With no zero byte in the buffer beforehand, strlen can stop only at a terminator BuildTitle
    // wrote.
    std::memset(acTitle, 'x', sizeof(acTitle));
    // The size passed is 8 more than TITLE_SIZE, yet the result has TITLE_SIZE - 1 characters: the
    // title's own capacity is the limit here, not the larger buffer.
    Talmor_DedicatedServer::BuildTitle(xInputs, acTitle, sizeof(acTitle));
    EXPECT_EQ(Talmor_DedicatedServer::TITLE_SIZE - 1, std::strlen(acTitle));
}

// The console deletes the server's window at its shutdown; a console started again with
// another window must not have the title set through the deleted one.
TEST(DedicatedServerConsoleWindow, AConsoleStartedAgainKeepsNoTitleThroughTheDeletedWindow)
{
    // A null factory selects the console's own window instead of the test double, so the first
    // start and shutdown create and delete the window this test is about.
    Kelto_CommandConsole::SetIOFactory(nullptr);
    Kelto_CommandConsole::Initialise();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    // Has to come after the second Initialise. A title sent through the deleted window would be a
    // use of freed memory, likely to appear as a crash here and not as a failed expectation below.
    Talmor_DedicatedServer::UpdateConsoleTitle();
    EXPECT_NE(nullptr, std::strstr(Talmor_DedicatedServer::GetTitle(), "Talmor Dedicated Server"));
    // Leaves the console stopped and the factory cleared, so that later tests set up their own.
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}
} // namespace
