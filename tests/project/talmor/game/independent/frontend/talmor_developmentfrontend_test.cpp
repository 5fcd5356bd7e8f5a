// The developers' launcher over a temporary environment folder: its six wildcard lists, the
// level lookup by hash, the rows each mode offers, the keys of its main list and the server
// row's text of a LAN game's record.

#include "project/talmor/game/independent/frontend/talmor_developmentfrontend.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// The tests name the launcher's static functions, row, mode and key constants through this short
// alias.
typedef Talmor_DevelopmentFrontEnd Dev;

// A waiting line: the text followed by one of the four steps of progress dots.
bool IsWaitingLine(const std::string& sLine, const std::string& sText)
{
    // The blank step is four spaces while the dotted ones are three characters. The comparison is
    // exact, so a row that drops or adds a trailing space fails.
    for (const char* szDots : {"    ", ".  ", ".. ", "..."})
        if (sLine == sText + szDots)
            return true;
    return false;
}

// Gives a test a fresh folder as its working directory and clears the launcher's and the core's
// static state on both sides of it. Without the clearing, a selection, mode or level list of one
// test would leak into the next.
class DevelopmentFrontEndTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_FileAccess::Initialise();
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char acWork[] = "/tmp/talmor_devfrontend_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(acWork));
        m_sWork = acWork;
        char acOld[4096];
        ASSERT_NE(nullptr, getcwd(acOld, sizeof(acOld)));
        m_sOld = acOld;
        // From here on relative paths such as "Envs/SP/M1_A.pc" resolve inside the temporary
        // folder, so the mkdir below must come after this.
        ASSERT_EQ(0, chdir(m_sWork.c_str()));
        // The folder exists but stays empty until AddFile fills it, so a test that adds nothing
        // sees an environment folder without levels.
        ASSERT_EQ(0, mkdir("Envs", 0755));
        Dev::ResetState();
        Talmor_Core::ResetState();
    }
    void TearDown() override
    {
        // Key modifiers and the requested session are static state that would outlive the test, so
        // both go back to zero.
        Kelto_Input::SetKeyboardModifiers(0);
        Kelto_LanGameFinder::SetRequestedSessionID(0);
        // Not every test starts the session system, hence the check before shutting it down.
        if (Kelto_Network_Session_System::IsInitialised())
            Kelto_Network_Session_System::Shutdown();
        Kelto_NetLinkManager::Shutdown();
        Kelto_FileAccess::ResetCommandLineLevel();
        Dev::ResetState();
        Talmor_Core::ResetState();
        // The process must leave the temporary folder before it is deleted. EXPECT is used because
        // a failed ASSERT would return here and skip the rest of the clean-up.
        EXPECT_EQ(0, chdir(m_sOld.c_str()));
        EXPECT_EQ(0, system(("rm -rf '" + m_sWork + "'").c_str()));
        Kelto_FileAccess::Shutdown();
        ConsoleTest::TearDown();
    }
    static void AddFile(const std::string& sPath)
    {
        // "Envs/SP/M1_A.pc" gives the folder "Envs/SP". The path must contain a slash: without one
        // the whole name is kept, and a folder would be made where the file belongs.
        const std::string sFolder = sPath.substr(0, sPath.find_last_of('/'));
        ASSERT_EQ(0, system(("mkdir -p '" + sFolder + "'").c_str()));
        // The temporary stream is closed at the end of this statement, so the file is on disk
        // before the caller goes on.
        std::ofstream(sPath) << "level";
    }
    // Returns the file names of one wildcard's list in the launcher's own order, so a comparison
    // with the result checks the sorting as well as the contents.
    static std::vector<std::string> Names(u32 uWildcard)
    {
        std::vector<std::string> as;
        for (u32 u = 0; u < Dev::GetNumLevels(uWildcard); ++u)
        {
            const std::string sPath = Dev::GetLevel(uWildcard, u);
            // Either kind of slash ends the folder part. With no slash find_last_of returns npos,
            // and adding 1 gives 0, which keeps the whole text.
            as.push_back(sPath.substr(sPath.find_last_of("/\\") + 1));
        }
        return as;
    }
    static std::string Row(u32 uRow)
    {
        char ac[256];
        Dev::GetRowText(uRow, ac, sizeof(ac));
        return ac;
    }
    // Past the input delay that follows Initialise.
    static void StartAndWait()
    {
        Dev::Initialise();
        // One second without a key exceeds the 0.75 s delay, so the next Press counts and nothing
        // has been selected or changed by waiting.
        Dev::HandleInput(0, 1.0f);
    }
    // One key press lasting a frame of 16 ms. Tests that press straight after Initialise must
    // first use up the delay, as StartAndWait does.
    static void Press(u32 uKeys) { Dev::HandleInput(uKeys, 0.016f); }

    std::string m_sWork;
    std::string m_sOld;
};

TEST_F(DevelopmentFrontEndTest, WildcardListsSkipBackupsAndLogsAndDropANameThatIsTheTailOfALongerOne)
{
    for (const char* szFile : {"Envs/SP/M1_A.pc", "Envs/SP/XM1_A.pc", "Envs/SP/M2_B.pc", "Envs/COOP/C1_A.pc",
                               "Envs/TESTS/JustAPlane.pc", "Envs/TESTS/T1.pc", "Envs/Backup/M9_Z.pc",
                               "Envs/SP/logfiles/M8_Y.pc", "Envs/SP/M3_C.txt"})
        AddFile(szFile);
    // A server never runs the launcher: the first lookup builds the lists.
    Kelto_String xPath("unchanged");
    Dev::FindLevelByHash(Kelto_GetHashID("M2_B"), xPath);
    // The stored path may have something in front of "Envs/", so the comparison starts there. If
    // "Envs/" were missing, substr would throw and the test would fail.
    EXPECT_EQ(std::string("Envs/SP/M2_B.pc"), std::string(xPath.GetString()).substr(std::string(xPath.GetString()).find("Envs/")));
    // The text is set beforehand so that a failed lookup can be seen to leave the caller's string
    // as it was.
    Kelto_String xNone("unchanged");
    Dev::FindLevelByHash(Kelto_GetHashID("Nowhere"), xNone);
    EXPECT_STREQ("unchanged", xNone.GetString());

    typedef std::vector<std::string> Files;
    // Of the nine files, M9_Z (Backup), M8_Y (logfiles) and M3_C (.txt) appear in no row. The
    // order is by file name and not by folder: JustAPlane from TESTS stands before M2_B from SP.
    const Files aaxExpected[Dev::NUM_WILDCARDS] = {
        {"C1_A.pc", "M2_B.pc", "XM1_A.pc"},                           // not under Tests: M1_A is XM1_A's tail
        {"C1_A.pc", "JustAPlane.pc", "M2_B.pc", "T1.pc", "XM1_A.pc"}, // everything
        {"M1_A.pc", "M2_B.pc"},                                       // XM1_A does not match: M1_A stays
        {"C1_A.pc"},
        {"JustAPlane.pc", "T1.pc"},
        {"JustAPlane.pc"},
    };
    for (u32 u = 0; u < Dev::NUM_WILDCARDS; ++u)
        EXPECT_EQ(aaxExpected[u], Names(u)) << "wildcard " << u;
    // Matching ignores letter case and treats both slashes alike. A leading "!" reverses the
    // answer, so the same path that matches the first pattern is rejected by the second.
    EXPECT_TRUE(Dev::MatchesPattern("x\\Envs\\Tests\\T1.pc", "*/TESTS/*"));
    EXPECT_FALSE(Dev::MatchesPattern("x/Envs/Tests/T1.pc", "!*\\tests\\*"));
}

TEST_F(DevelopmentFrontEndTest, WithoutLevelFilesOnlyTheFrontEndModeMayAccept)
{
    StartAndWait();
    Dev::BuildLevelLists();
    EXPECT_EQ("Map: <none found matching wildcard>", Row(Dev::ROW_MAP));
    {
        // The block limits the capture to this lookup, which is expected to assert because the
        // lists are empty, and the path must again stay untouched.
        Kelto_TestAssertCapture xAsserts;
        Kelto_String xPath("unchanged");
        Dev::FindLevelByHash(Kelto_GetHashID("M1_A"), xPath);
        EXPECT_TRUE(xAsserts.Has("No levels in the env folder?"));
        EXPECT_STREQ("unchanged", xPath.GetString());
    }
    // From the map row up to the mode row (the game type row is not offered), then each mode.
    for (int i = 0; i < 3; ++i)
        Press(Dev::KEY_UP);
    // The presses below change whatever row is selected, so the test stops here if the selection
    // is elsewhere.
    ASSERT_EQ(Dev::ROW_MODE, Dev::GetSelectedRow());
    const struct
    {
        u32 uMode;
        bool bAccept;
    } axModes[] = {{Dev::MODE_SINGLEPLAYER, false}, {Dev::MODE_HOST, false}};
    EXPECT_EQ(axModes[0].bAccept, Dev::IsAcceptAvailable());
    // Right steps from single player to hosting. The mode changes at once, and the connection
    // chooser opens on top of it because there is no link.
    Press(Dev::KEY_RIGHT);
    EXPECT_EQ(axModes[1].uMode, Dev::GetMode());
    EXPECT_FALSE(Dev::IsAcceptAvailable());
    // Without a link the network mode asks for a connection first; Cancel goes back to mode 0.
    EXPECT_EQ(Dev::SCREEN_CHOOSER, Dev::GetScreen());
    // One step right of the chooser's first choice is Cancel. One step left is Direct, which the
    // direct join test uses.
    Press(Dev::KEY_RIGHT);
    Press(Dev::KEY_ACCEPT);
    Dev::Update();
    EXPECT_EQ(Dev::MODE_SINGLEPLAYER, Dev::GetMode());
    EXPECT_EQ(Dev::SCREEN_MAIN, Dev::GetScreen());

    // Mode 4: only the mode, Accept and Quit rows, and Accept loads the real frontend.
    Press(Dev::KEY_LEFT);
    ASSERT_EQ(Dev::MODE_FRONTEND, Dev::GetMode());
    EXPECT_TRUE(Dev::IsAcceptAvailable());
    // Four presses over three rows: Accept, Quit, round to Mode, then Accept again. The fourth
    // shows that the cycle closes without stopping on a hidden row, and it leaves Accept selected
    // for the press that follows.
    std::vector<u32> auRows;
    for (int i = 0; i < 4; ++i)
    {
        Press(Dev::KEY_DOWN);
        auRows.push_back(Dev::GetSelectedRow());
    }
    EXPECT_EQ((std::vector<u32>{Dev::ROW_ACCEPT, Dev::ROW_QUIT, Dev::ROW_MODE, Dev::ROW_ACCEPT}), auRows);
    Press(Dev::KEY_ACCEPT);
    EXPECT_TRUE(Dev::IsDone());
    EXPECT_TRUE(Dev::IsLoadFrontEndRequested());
    EXPECT_FALSE(Dev::IsQuitRequested());
}

TEST_F(DevelopmentFrontEndTest, InputWaitsOutItsDelayAndQuittingAsksFirst)
{
    Dev::Initialise();
    // The delays add up to 0.5 + 0.3 = 0.8 s, which passes 0.75 s during the second call. The key
    // of that call is still dropped, and the next press is the first to count.
    Dev::HandleInput(Dev::KEY_DOWN, 0.5f);
    Dev::HandleInput(Dev::KEY_DOWN, 0.3f);
    EXPECT_EQ(Dev::ROW_MAP, Dev::GetSelectedRow()) << "inside the 0.75 s after Initialise";
    // In single player two steps down lead from the map row past Accept to Quit.
    Press(Dev::KEY_DOWN);
    Press(Dev::KEY_DOWN);
    ASSERT_EQ(Dev::ROW_QUIT, Dev::GetSelectedRow());
    // Accept on the Quit row does not quit yet: it opens the question with No selected, so
    // pressing the key twice by mistake keeps the launcher open.
    Press(Dev::KEY_ACCEPT);
    EXPECT_TRUE(Dev::IsQuitConfirming());
    EXPECT_EQ("Quit - Are you sure?       No", Row(Dev::ROW_QUIT));
    Press(Dev::KEY_DOWN);
    EXPECT_EQ(Dev::ROW_QUIT, Dev::GetSelectedRow()) << "no other key while asking";
    Press(Dev::KEY_ACCEPT);
    EXPECT_FALSE(Dev::IsDone()) << "No closes the question";
    // The question opens on No again, so one step right reaches the other answer and Accept then
    // ends the launcher with a quit request.
    Press(Dev::KEY_ACCEPT);
    Press(Dev::KEY_RIGHT);
    Press(Dev::KEY_ACCEPT);
    EXPECT_TRUE(Dev::IsDone());
    EXPECT_TRUE(Dev::IsQuitRequested());
}

TEST_F(DevelopmentFrontEndTest, AcceptPlaysTheSelectedFileInSinglePlayer)
{
    AddFile("Envs/SP/M1_A.pc");
    AddFile("Envs/SP/M2_B.pc");
    StartAndWait();
    Dev::BuildLevelLists();
    // The map row starts on the first file in name order, M1_A, so one step right selects M2_B.
    // Accepting a file other than the first shows that the selection is what gets played.
    Press(Dev::KEY_RIGHT);
    EXPECT_NE(std::string::npos, Row(Dev::ROW_MAP).find("M2_B.pc"));
    // The players and server rows are not offered in single player.
    Press(Dev::KEY_DOWN);
    ASSERT_EQ(Dev::ROW_ACCEPT, Dev::GetSelectedRow());
    Press(Dev::KEY_ACCEPT);
    EXPECT_TRUE(Dev::IsDone());
    EXPECT_FALSE(Dev::IsQuitRequested());
    EXPECT_NE(std::string::npos, std::string(Talmor_Settings::GetLevel()).find("M2_B.pc"));
    // A single player game counts as its own server, so both settings are true after the accept.
    EXPECT_TRUE(Talmor_Settings::IsSinglePlayer());
    EXPECT_TRUE(Talmor_Settings::IsServer());
}

TEST_F(DevelopmentFrontEndTest, ALevelNamedOnTheCommandLineIsPlayedAtOnceWhenFound)
{
    AddFile("Envs/SP/M1_A.pc");
    AddFile("Envs/TESTS/JustAPlane.pc");
    const struct
    {
        // The first name differs from the file on disk in letter case and leaves out "Envs/", yet
        // it must be found. The second matches no file.
        const char* szLevel;
        bool bFound;
    } axCases[] = {{"tests/justaplane.pc", true}, {"Nowhere.pc", false}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szLevel);
        // Once a command-line level has been taken, setting another one asserts. The first case
        // takes its level, so without this reset the second case could not set its own.
        Kelto_FileAccess::ResetCommandLineLevel();
        Kelto_FileAccess::SetCommandLineLevel(c.szLevel);
        Dev::ResetState();
        Talmor_Settings::SetLevel("");
        // Drops the lines printed so far, so that the search below sees just those of this
        // Initialise and Update.
        IO().TakeLines();
        Dev::Initialise();
        Dev::Update();
        EXPECT_EQ(c.bFound, Dev::IsDone());
        const std::vector<std::string> asLines = IO().TakeLines();
        // The message and the found level exclude each other: a level that is played must not
        // report it, and a wrong one must, while the launcher stays open.
        const bool bReported =
            std::find(asLines.begin(), asLines.end(),
                      "Incorrect path entered on command line. Dropping back to Dev Front End.") != asLines.end();
        EXPECT_EQ(!c.bFound, bReported);
        if (c.bFound)
        {
            EXPECT_NE(std::string::npos, std::string(Talmor_Settings::GetLevel()).find("JustAPlane.pc"));
            // Taken: a later command-line level is refused.
            Kelto_TestAssertCapture xAsserts;
            Kelto_FileAccess::SetCommandLineLevel("Other.pc");
            EXPECT_TRUE(xAsserts.Has("The command-line level was already taken"));
        }
        Dev::Shutdown();
    }
}

TEST_F(DevelopmentFrontEndTest, TheModifierStepsTheMapRowTenFilesAtOnce)
{
    // The zero in front of single digits makes name order equal number order, L00 to L11, so a
    // file's number is its index in the list.
    for (int i = 0; i < 12; ++i)
        AddFile("Envs/SP/L" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".pc");
    StartAndWait();
    Dev::BuildLevelLists();
    ASSERT_EQ(Dev::ROW_MAP, Dev::GetSelectedRow());
    const struct
    {
        u32 uModifiers;
        u32 uKey;
        const char* szFile;
    } axSteps[] = {
        {Dev::MODIFIER_TEN_FILES, Dev::KEY_RIGHT, "L10.pc"}, {0, Dev::KEY_RIGHT, "L11.pc"},
        {0, Dev::KEY_RIGHT, "L00.pc"},                       {Dev::MODIFIER_TEN_FILES, Dev::KEY_LEFT, "L02.pc"},
        {Dev::MODIFIER_TEN_FILES | 1, Dev::KEY_LEFT, "L04.pc"},
    };
    for (const auto& x : axSteps)
    {
        // The modifiers are read from the input system and not from the key argument, so they must
        // be set before the press.
        Kelto_Input::SetKeyboardModifiers(x.uModifiers);
        Press(x.uKey);
        EXPECT_NE(std::string::npos, Row(Dev::ROW_MAP).find(x.szFile)) << Row(Dev::ROW_MAP);
    }
}

// A direct join takes the chosen LAN game's address and has the game finder ask for that host alone.
TEST_F(DevelopmentFrontEndTest, ADirectJoinHandsTheChosenGameToTheGameFinder)
{
    // The launcher's connection chooser works through the link manager, which therefore has to be
    // running before Direct is accepted.
    Kelto_NetLinkManager::Initialise();
    StartAndWait();
    for (int i = 0; i < 3; ++i)
        Press(Dev::KEY_UP);
    ASSERT_EQ(Dev::ROW_MODE, Dev::GetSelectedRow());
    // Hosting asks for a connection first: Direct.
    Press(Dev::KEY_RIGHT);
    ASSERT_EQ(Dev::SCREEN_CHOOSER, Dev::GetScreen());
    Press(Dev::KEY_LEFT);
    Press(Dev::KEY_ACCEPT);
    // The core's frame runs the link manager's update beside the launcher's.
    for (int i = 0; i < 20 && Dev::GetScreen() != Dev::SCREEN_MAIN; ++i)
    {
        Kelto_NetLinkManager::Update();
        Dev::Update();
    }
    ASSERT_EQ(Dev::SCREEN_MAIN, Dev::GetScreen());
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    // With the link up, Right moves on from hosting to joining, and the chooser does not open
    // again.
    Press(Dev::KEY_RIGHT);
    ASSERT_EQ(Dev::MODE_JOIN, Dev::GetMode());

    // One LAN game in the table, as the finder publishes it.
    Kelto_Network_Session_System::Initialise(false);
    const Kelto_UnicodeChar awcName[] = {'H', 'o', 's', 't', 0};
    Kelto_Network_SessionSource xSource;
    xSource.m_uHostAddress = 0x0A010203u;
    xSource.m_usPort = 4567;
    xSource.m_ucPlayers = 1;
    xSource.m_ucMaxPlayers = 2;
    // This value has to reach the game finder unchanged when the join is accepted, so it
    // identifies the chosen game among others.
    xSource.m_uHostSessionValue = 0xABCD1234u;
    xSource.m_szName = awcName;
    Kelto_Network_Session_System::SetSession(0, xSource);
    Kelto_Network_Session_System::SetNumberOfSessions(1);

    EXPECT_FALSE(Dev::IsAcceptAvailable()) << "no game chosen yet";
    Press(Dev::KEY_DOWN);
    Press(Dev::KEY_DOWN);
    ASSERT_EQ(Dev::ROW_SERVER, Dev::GetSelectedRow());
    // A listed game is not chosen by itself. The first step right selects it, and that is what
    // makes Accept available.
    Press(Dev::KEY_RIGHT);
    EXPECT_TRUE(Dev::IsAcceptAvailable());
    Press(Dev::KEY_DOWN);
    ASSERT_EQ(Dev::ROW_ACCEPT, Dev::GetSelectedRow());
    Press(Dev::KEY_ACCEPT);
    EXPECT_TRUE(Dev::IsDone());
    // Joining makes this machine a client, unlike the single player case where it is the server.
    EXPECT_FALSE(Talmor_Settings::IsServer());
    EXPECT_STREQ("10.1.2.3:4567", Talmor_Settings::GetServerAddressText());
    EXPECT_EQ(0xABCD1234u, Kelto_LanGameFinder::GetRequestedSessionID());

    // Listing LAN games, the launcher stops a lobby search still running.
    Kelto_Lobby_System::SetInitialised(true);
    Kelto_Lobby_System::AllocateSearchResults();
    Kelto_Lobby_System::SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCHING);
    {
        // The table stands in for the LAN search, which would broadcast: its start reports it.
        Kelto_TestAssertCapture xAsserts;
        Dev::Update();
    }
    EXPECT_EQ(KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING, Kelto_Lobby_System::GetSearchState());
    // The fixture's own TearDown does not touch the lobby system, so the test clears what it set
    // there.
    Kelto_Lobby_System::ResetState();
}

// With a Lobby connection the server row follows the lobby search.
TEST_F(DevelopmentFrontEndTest, TheServerRowOfALobbyConnectionFollowsTheSearch)
{
    Kelto_Lobby_System::ResetState();
    Kelto_Lobby_System::SetInitialised(true);
    Kelto_Lobby_System::AllocateSearchResults();
    StartAndWait();
    EXPECT_EQ("Server: No Results", Row(Dev::ROW_SERVER));
    // The same row changes its text with the search state alone, before a result has been written.
    Kelto_Lobby_System::SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCHING);
    EXPECT_TRUE(IsWaitingLine(Row(Dev::ROW_SERVER), "Server: Refreshing")) << Row(Dev::ROW_SERVER);

    Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(0);
    ASSERT_NE(nullptr, pxResult);
    const char16_t awcName[] = u"Den";
    // Four elements are copied: the three letters and the terminating zero.
    std::copy(awcName, awcName + 4, pxResult->awcName);
    pxResult->usPing = 40;
    pxResult->uNumPlayers = 1;
    pxResult->uMaxPlayers = 2;
    // The count is raised after the record has been filled, and a completed search then lets the
    // row look for the chosen result.
    Kelto_Lobby_System::SetNumSearchResults(1);
    Kelto_Lobby_System::SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE);
    EXPECT_EQ("Server: Invalid Result", Row(Dev::ROW_SERVER)) << "no result chosen";
    // The frame's clamp chooses the last result.
    Dev::Update();
    // Until the update no result was chosen. With one result the clamp picks index 0, and the row
    // shows its name, ping and players from the record.
    EXPECT_EQ("Server: Den\n40ms - 1/2 - TODO:MAP", Row(Dev::ROW_SERVER));
    Kelto_Lobby_System::ResetState();
}

// A LAN host's record comes from another machine: its texts are read within their fields.
TEST_F(DevelopmentFrontEndTest, AServerRowReadsTheRecordsTextsWithinTheirFields)
{
    // The record is filled with 'A' and has no terminating zero in its texts, so a reader that
    // looked for one would run past the field and past the record.
    std::vector<u8> aucRecord(Talmor_Settings_NetworkSession::SIZE, 'A');
    // The first byte states the record's own size, which has to agree with the length passed along
    // with it.
    aucRecord[0] = Talmor_Settings_NetworkSession::SIZE;
    aucRecord[1] = aucRecord[2] = aucRecord[3] = 0;
    char acText[512];
    Dev::GetLANServerText("Host", "10.0.0.1", 12, 1, 2, aucRecord.data(), (u32)aucRecord.size(), acText, sizeof(acText));
    // Each text is cut to its field size less one, the last place being kept for the terminator: a
    // field of 16 would show 15 letters.
    EXPECT_EQ("Host 10.0.0.1 (12 ms) - 1/2 - " + std::string(Talmor_Settings_NetworkSession::TEXT_SIZE - 1, 'A') +
                  " - \"" + std::string(Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE - 1, 'A') + "\"",
              std::string(acText));

    Kelto_TestAssertCapture xAsserts;
    // The record still states its full size but 20 bytes are passed. The launcher reports it and
    // drops the record's texts, keeping the part of the line that comes from the other arguments.
    Dev::GetLANServerText("Host", "10.0.0.1", 12, 1, 2, aucRecord.data(), 20, acText, sizeof(acText));
    EXPECT_TRUE(xAsserts.Has("Invalid session data"));
    EXPECT_STREQ("Host 10.0.0.1 (12 ms) - 1/2", acText);
}
// The developer lobby over the real lobby system with a lobby object of the test's own.
class DevelopmentFrontEndLobbyTest : public FrontEndLobbyTest
{
protected:
    void SetUp() override
    {
        FrontEndLobbyTest::SetUp();
        Dev::ResetState();
    }
    void TearDown() override
    {
        // The launcher's state goes first, while the lobby it refers to still exists, and then the
        // base class clears up the lobby.
        Dev::ResetState();
        FrontEndLobbyTest::TearDown();
    }
    void AddNamedPlayer(const char16_t* pwcName)
    {
        Kelto_Lobby_PlayerData xData;
        // IDs count up from 100 with the players present: the first added gets 100 and the second
        // 101. SetHostClientID(100) therefore makes the first player the host.
        xData.uClientID = 100 + m_pxLobby->GetNumPlayers();
        xData.uGUID = xData.uClientID;
        xData.ucTeam = 0;
        // Copying stops one element short of the array's length, so a long name is cut and the
        // last element stays free for the terminator.
        for (u32 u = 0; pwcName[u] && u + 1 < KELTO_LOBBY_NAME_LENGTH; ++u)
            xData.awcName[u] = pwcName[u];
        ASSERT_NE(nullptr, m_pxLobby->AddPlayer(xData));
    }
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> as;
        for (u32 u = 0; u < Dev::GetNumLobbyLines(); ++u)
        {
            char ac[256];
            Dev::GetLobbyLine(u, ac, sizeof(ac));
            as.push_back(ac);
        }
        return as;
    }
    // Collects the button numbers in rising order, so expected lists must be written in that order
    // too.
    static std::vector<u32> Usable()
    {
        std::vector<u32> au;
        for (u32 u = 0; u < Dev::NUM_LOBBY_BUTTONS; ++u)
            if (Dev::IsLobbyButtonUsable(u))
                au.push_back(u);
        return au;
    }
};

TEST_F(DevelopmentFrontEndLobbyTest, TheDeveloperLobbyListsItsPlayersAndOffersItsButtonsOnlyWhenSettled)
{
    Host(0);
    // A listen host: the start needs a player in every team.
    Kelto_Lobby_System::SetHostingDedicatedServer(false);
    AddNamedPlayer(u"Alice");
    AddNamedPlayer(u"Bob");
    m_pxLobby->SetHostClientID(100);

    // The lobby the lobby system holds becomes the developer lobby, without a second join.
    Dev::Initialise();
    ASSERT_EQ(Dev::SCREEN_LOBBY, Dev::GetScreen());
    EXPECT_TRUE(Dev::IsLobbyCreated());
    ASSERT_EQ(m_pxLobby.get(), Kelto_Lobby_System::GetLobby());
    // A settled state ends in a single space with no dots after it. The number in brackets is the
    // state's value, and the players' names are padded so that the roles line up.
    const std::string sState = "State: (2) " + std::string(Kelto_Lobby_System::GetStateName()) + " ";
    EXPECT_EQ((std::vector<std::string>{"DEVELOPER LOBBY", sState, "0: Alice                Host",
                                        "1: Bob                  Client"}),
              Lines());

    const struct
    {
        const char* szCase;
        u32 uState;
        u8 ucTeams;
        std::vector<u32> auUsable;
    } axCases[] = {
        {"settled, every team has a player", KELTO_LOBBY_STATE_PRE_GAME, 1,
         {Dev::LOBBY_BUTTON_INVITE, Dev::LOBBY_BUTTON_START, Dev::LOBBY_BUTTON_LEAVE}},
        {"settled, an empty team", KELTO_LOBBY_STATE_PRE_GAME, 2, {Dev::LOBBY_BUTTON_INVITE, Dev::LOBBY_BUTTON_LEAVE}},
        {"on its way to a game", KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS, 1, {}},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szCase);
        Kelto_Lobby_System::SetLobbyState(c.uState);
        m_pxLobby->SetNumTeams(c.ucTeams);
        EXPECT_EQ(c.auUsable, Usable());
    }
    // Unsettled: no selection, and the state line carries its progress dots.
    Dev::HandleLobbyInput(0);
    EXPECT_EQ(Dev::LOBBY_BUTTON_NONE, Dev::GetLobbySelection());
    EXPECT_TRUE(IsWaitingLine(Lines()[1], "State: (11) " + std::string(Kelto_Lobby_System::GetStateName()) + " "))
        << Lines()[1];

    // Settled with an empty team: up and down skip Start Game and Toggle Ready, wrapping.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    m_pxLobby->SetNumTeams(2);
    // With buttons usable again, a call without a key moves the selection from none to the first
    // usable one, Invite.
    Dev::HandleLobbyInput(0);
    std::vector<u32> auSelected{Dev::GetLobbySelection()};
    // Two buttons are usable, so Down goes to Leave, Down wraps to Invite and Up wraps back to
    // Leave. Ending on Leave matters, because the next Accept presses it.
    for (u32 uKey : {Dev::KEY_DOWN, Dev::KEY_DOWN, Dev::KEY_UP})
    {
        Dev::HandleLobbyInput(uKey);
        auSelected.push_back(Dev::GetLobbySelection());
    }
    EXPECT_EQ((std::vector<u32>{Dev::LOBBY_BUTTON_INVITE, Dev::LOBBY_BUTTON_LEAVE, Dev::LOBBY_BUTTON_INVITE,
                                Dev::LOBBY_BUTTON_LEAVE}),
              auSelected);

    // Leave: the lobby ends with the client's quit, which the screen shows until it is cleared.
    Dev::HandleLobbyInput(Dev::KEY_ACCEPT);
    EXPECT_EQ(KELTO_NDR_CLIENTQUIT, Kelto_Lobby_System::GetErrorCode());
    EXPECT_EQ("Error: (27) " + std::string(Kelto_Network::GetNDRName(KELTO_NDR_CLIENTQUIT)), Lines()[2]);
    EXPECT_FALSE(Dev::UpdateLobby());
    // The lobby gone, the reason stays on screen until the back key clears it; then the screen ends.
    Kelto_Lobby_System::SetLobby(nullptr);
    (void)m_pxLobby.release();
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_INVALID);
    Dev::Update();
    EXPECT_EQ(Dev::SCREEN_LOBBY, Dev::GetScreen());
    // The title, the state and the error remain: the player lines went with the lobby.
    EXPECT_EQ(3u, Dev::GetNumLobbyLines());
    // Back clears the error code first, and the update after it is what closes the screen.
    Dev::HandleLobbyInput(Dev::KEY_BACK);
    EXPECT_EQ(0, Kelto_Lobby_System::GetErrorCode());
    Dev::Update();
    EXPECT_EQ(Dev::SCREEN_MAIN, Dev::GetScreen());
    EXPECT_EQ(Dev::MODE_SINGLEPLAYER, Dev::GetMode());
    EXPECT_FALSE(Dev::IsLobbyCreated());
    // Leaving the lobby returns to the main list in single player mode. It does not end the
    // launcher.
    EXPECT_FALSE(Dev::IsDone());
}
// Leaving the launcher lets its lobby go, except a lobby whose game is starting: the game runs in it.
TEST_F(DevelopmentFrontEndLobbyTest, ShutdownLeavesTheLobbyUnlessItsGameIsStarting)
{
    const struct
    {
        u32 uState;
        bool bLeft;
    } axCases[] = {
        {KELTO_LOBBY_STATE_PRE_GAME, true},
        {KELTO_LOBBY_STATE_STARTING_GAME, false},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uState);
        Host(2);
        Dev::Initialise();
        ASSERT_TRUE(Dev::IsLobbyCreated());
        Kelto_Lobby_System::SetLobbyState(c.uState);
        Dev::Shutdown();
        // Leaving shows as a state other than the one set above. For a starting game the state
        // must be exactly as it was, which means that Shutdown did not leave.
        EXPECT_EQ(c.bLeft, Kelto_Lobby_System::GetState() != c.uState) << Kelto_Lobby_System::GetState();
        EXPECT_FALSE(Dev::IsLobbyCreated());
        // The next case hosts a lobby of its own.
        Talmor_FrontEnd_Lobby::ResetState();
        // reset() below deletes the lobby if m_pxLobby still owns it. When the lobby system no
        // longer holds this lobby, ownership is given up first so that reset() does not delete it.
        if (Kelto_Lobby_System::GetLobby() == m_pxLobby.get())
            Kelto_Lobby_System::SetLobby(nullptr);
        else
            (void)m_pxLobby.release();
        m_pxLobby.reset();
        Kelto_Lobby_System::ResetState();
        Dev::ResetState();
    }
}
} // namespace
