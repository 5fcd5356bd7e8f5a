// The console items of the lobby, game-create filter and browse pages, typed as the
// operator types them: population rows, the score-limit text, the filter, the browse
// list with its ping bars, and every item with and without a value.

#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"

#include <string>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

namespace
{
typedef std::vector<std::string> Lines;

struct Row
{
    unsigned uRow;
    Lines asLines;
    bool bResult;
};

class FrontEndLobbyCommandsTest : public FrontEndLobbyTest
{
protected:
    void SetUp() override
    {
        FrontEndLobbyTest::SetUp();
        Talmor_FrontEnd_Lobby::RegisterConsoleItems();
        Talmor_MapRotation::RegisterConsoleCommands();
    }
    // Runs "<command> <row>" for every row of the table.
    void CheckRows(const std::string& sCommand, const std::vector<Row>& axRows)
    {
        for (const Row& x : axRows)
        {
            SCOPED_TRACE(sCommand + " " + std::to_string(x.uRow));
            bool bResult = !x.bResult;
            EXPECT_EQ(x.asLines, Type(sCommand + " " + std::to_string(x.uRow), &bResult));
            EXPECT_EQ(x.bResult, bResult);
        }
    }
    // A line as the operator types it: the lines shown after the echo, and the result.
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, pbResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
    // Search results the browse page lists (the lobby left, the search complete).
    Kelto_Lobby_SearchResult& Result(u32 uIndex)
    {
        Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(uIndex);
        EXPECT_NE(nullptr, pxResult);
        if (uIndex + 1 > Kelto_Lobby_System::GetNumSearchResults())
            Kelto_Lobby_System::SetNumSearchResults(uIndex + 1);
        return *pxResult;
    }
    // The platform's lobby service gone with the link: a search state set by the test starts
    // nothing that would leave the machine.
    static void TakeTheLinkDown()
    {
        Kelto_NetLinkManager::Disconnect();
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsDisconnected(); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_TRUE(Kelto_NetLinkManager::IsDisconnected());
    }
    void Browse()
    {
        TakeTheLinkDown();
        Kelto_Lobby_System::SetInitialised(true);
        Kelto_Lobby_System::AllocateSearchResults();
        Talmor_FrontEnd_Lobby::Initialise();
        Kelto_Lobby_System::SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE);
    }
};
} // namespace

TEST_F(FrontEndLobbyCommandsTest, GameTypeRowsAndSingleRowValues)
{
    CheckRows("Frontend.Lobby.PopulateGameTypeList", {{0, {"CAMPAIGN COOP"}, true},
                                                      {1, {"KILL TALLY"}, true},
                                                      {2, {"BOMBING RUN"}, true},
                                                      {3, {"OVERWATCH"}, true},
                                                      {4, {"NAME MISSING"}, false},
                                                      {1000, {"NAME MISSING"}, false}});
    CheckRows("Frontend.Filter.PopulateGameTypeFilterName", {{0, {"ANY"}, true},
                                                             {1, {"CAMPAIGN COOP"}, true},
                                                             {4, {"OVERWATCH"}, true},
                                                             {5, {"NAME MISSING"}, false}});
    Talmor_FrontEnd_Lobby::SetTimeLimit(600);
    Talmor_FrontEnd_Lobby::SetScoreLimit(50);
    CheckRows("Frontend.Lobby.ListScoreLimit", {{0, {"50"}, true}, {1, {}, false}});
    CheckRows("Frontend.Lobby.ListTimeLimitMinutes", {{0, {"600"}, true}, {1, {}, false}});
    CheckRows("Frontend.Lobby.ListRespawnTimeSeconds", {{0, {"5"}, true}, {1, {}, false}});
    CheckRows("Frontend.Lobby.PopulateMapGametype", {{0, {"CAMPAIGN COOP"}, true}, {1, {}, false}});
    CheckRows("Frontend.Lobby.PopulateMapName", {{0, {"NAME MISSING"}, true}});
    Host(0);
    CheckRows("Frontend.Lobby.PopulateMapName", {{0, {"Alpha Name"}, true}, {1, {}, false}});
    // Without a value a population command shows its help and nothing else.
    EXPECT_EQ(Lines{"Display score limit set for lobby"}, Type("Frontend.Lobby.ListScoreLimit"));
}

TEST_F(FrontEndLobbyCommandsTest, CountdownRowFollowsTheStartTime)
{
    CheckRows("Frontend.Lobby.PopulateCountdownTime", {{0, {"05"}, true}, {1, {}, false}});
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    const struct
    {
        f32 fStart;
        const char* szShown;
    } axCases[] = {{fNow + 3.2f, "04"}, {fNow + 0.5f, "01"}, {fNow - 2.0f, "00"}, {1e30f, "999999"}};
    for (const auto& c : axCases)
    {
        Type("Frontend.Lobby.MatchStartTime " + std::to_string(c.fStart));
        EXPECT_EQ(Lines{c.szShown}, Type("Frontend.Lobby.PopulateCountdownTime 0")) << c.fStart;
    }
    EXPECT_EQ(Lines{"1"}, Type("Frontend.Lobby.IsMatchLaunching"));
}

// The map list ends at the first map no lobby player has reached, unless levels are unlocked.
TEST_F(FrontEndLobbyCommandsTest, MapListStopsAtTheFirstLockedMap)
{
    Clean();
    LoadLevels({TestLevel("MapA", 0), TestLevel("MapB", 0), TestLevel("MapC", 0), TestLevel("MapD", 0),
                TestLevel("Roles", 3)});
    const Lines asAll = {"MapA Name", "MapB Name", "MapC Name", "MapD Name"};
    auto List = [&] {
        Lines asLines;
        bool bResult = true;
        for (unsigned u = 0; bResult; ++u)
        {
            Lines asRow = Type("Frontend.Lobby.PopulateMapList " + std::to_string(u), &bResult);
            if (bResult)
                asLines.push_back(asRow.at(0));
        }
        return asLines;
    };
    EXPECT_EQ(Lines(asAll.begin(), asAll.begin() + 2), List()) << "without a lobby the progress is 1";
    Host(2);
    u8 aucData[16] = {};
    aucData[Talmor_FrontEnd_Lobby::CLIENTDATA_CAMPAIGN] = 2;
    m_pxLobby->GetPlayer(1)->SetProjectClientData(aucData);
    EXPECT_EQ(Lines(asAll.begin(), asAll.begin() + 3), List()) << "the furthest player counts";

    bool bUnlocked = true;
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Cheat.UnlockLevels", &bUnlocked);
    EXPECT_EQ(asAll, List());
    Type("Frontend.Lobby.GameTypeIndex 3");
    EXPECT_EQ(Lines{"Roles Name"}, List());
    Type("Frontend.Lobby.GameTypeIndex 50");
    EXPECT_EQ(Lines{}, List());
}

// The text typed into the filter page is parsed, held within its range and never used as
// a format; the value is written back.
TEST_F(FrontEndLobbyCommandsTest, ScoreLimitTextIsParsedAndBounded)
{
    const struct
    {
        const char* szTyped;
        const char* szScore;
    } axCases[] = {
        {"2000000", "1000000"}, {"abc", "0"},       {"-5", "0"},         {"1000000", "1000000"}, {"42", "42"},
        {"12abc", "12"},        {"+7", "7"},        {"99999999999", "1000000"}, {"%s%s%n%S", "0"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szTyped);
        Type(std::string("Frontend.Filter.ScoreLimitText ") + c.szTyped);
        Type("Frontend.Filter.ConsumeScoreLimitText");
        EXPECT_EQ(Lines{c.szScore}, Type("Frontend.Lobby.ListScoreLimit 0"));
        EXPECT_EQ(Lines{c.szScore}, Type("Frontend.Filter.PopulateScoreLimitText 0"));
    }
    Type("Frontend.Filter.ScoreLimitText %s%n");
    EXPECT_EQ(Lines{"%s%n"}, Type("Frontend.Filter.PopulateScoreLimitText 0")) << "shown as it was typed";
}

// Filter indices become search criteria: 0 is "any"; n is the (n-1)-th map of the
// filter's game type.
TEST_F(FrontEndLobbyCommandsTest, FilterIndicesBecomeCriteria)
{
    Host(0);
    Type("Frontend.Filter.Init");
    Kelto_Lobby_SearchCriterion axCriteria[TALMOR_LOBBY_NUM_ATTRIBUTES + 1];
    EXPECT_EQ(1u, Talmor_FrontEnd_Lobby::BuildSearchCriteria(axCriteria, TALMOR_LOBBY_NUM_ATTRIBUTES + 1))
        << "only the game's own attribute";

    Type("Frontend.Filter.GameTypeIndex 4");
    Type("Frontend.Filter.MapIndex 1");
    Type("Frontend.Filter.Update");
    ASSERT_EQ(3u, Talmor_FrontEnd_Lobby::BuildSearchCriteria(axCriteria, TALMOR_LOBBY_NUM_ATTRIBUTES + 1));
    EXPECT_EQ(1u, axCriteria[1].uKey);
    EXPECT_EQ(3, axCriteria[1].iValue);
    EXPECT_EQ(4u, axCriteria[2].uKey);
    EXPECT_EQ((s32)ROLES_MAP, axCriteria[2].iValue);
    EXPECT_EQ(ROLES_MAP, Talmor_FrontEnd_Lobby::GetHostSettings().uMap);
    CheckRows("Frontend.Filter.PopulateMapFilterName",
              {{0, {"ANY"}, true}, {1, {"Roles Name"}, true}, {2, {}, false}});

    Type("Frontend.Filter.MapIndex 0");
    Type("Frontend.Filter.GameTypeIndex 0");
    Type("Frontend.Filter.Update");
    EXPECT_EQ(1u, Talmor_FrontEnd_Lobby::BuildSearchCriteria(axCriteria, TALMOR_LOBBY_NUM_ATTRIBUTES + 1));
    CheckRows("Frontend.Filter.PopulateMapFilterName",
              {{0, {"ANY"}, true}, {1, {"Alpha Name"}, true}, {2, {"Roles Name"}, true}, {3, {}, false}});

    // The display-name list has an "any" row first only while the browse filter is open.
    CheckRows("Frontend.Filter.PopulateMapDisplayName", {{0, {"Alpha Name"}, true}, {2, {}, false}});
    Type("Frontend.Browse.Init");
    CheckRows("Frontend.Filter.PopulateMapDisplayName", {{0, {""}, true}, {1, {"Alpha Name"}, true}, {3, {}, false}});
    EXPECT_EQ(Lines{"NAME MISSING"}, Type("Frontend.Lobby.PopulateMapGametype 0")) << "no game type";
    Type("Frontend.Browse.DeInit");
    CheckRows("Frontend.Filter.PopulateMapDisplayName", {{0, {"Alpha Name"}, true}});
}

TEST_F(FrontEndLobbyCommandsTest, MapRotationFromTheFilterPage)
{
    Host(0);
    Talmor_FrontEnd_Lobby::SetTimeLimit(600);
    Type("Frontend.Filter.AddMapToRotation");
    Type("Frontend.Filter.AddMapToRotation");
    ASSERT_EQ(2u, Talmor_MapRotation::GetNumMapsInRotation());
    EXPECT_EQ(COOP_MAP, Talmor_MapRotation::GetMapLevelID(0));
    EXPECT_EQ(600, Talmor_MapRotation::GetMapTimeLimit(0));
    Type("Frontend.Filter.RemoveMapFromRotation 7");
    EXPECT_EQ(2u, Talmor_MapRotation::GetNumMapsInRotation());
    Type("Frontend.Filter.RemoveMapFromRotation 1");
    EXPECT_EQ(1u, Talmor_MapRotation::GetNumMapsInRotation());
    Type("Frontend.Filter.ClearMapRotation");
    EXPECT_EQ(0u, Talmor_MapRotation::GetNumMapsInRotation());
}

// The operator's console, not a list box, runs these: with no entry to fill and no map chosen,
// each answers and reports nothing.
TEST_F(FrontEndLobbyCommandsTest, ItemsTypedWithNoListToFillOrNoMapChosenAreAnsweredNotReported)
{
    Kelto_TestAssertCapture xAsserts;
    bool bResult = true;
    EXPECT_EQ(Lines{"No map selected to add to the rotation."}, Type("Frontend.Filter.AddMapToRotation", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(0u, Talmor_MapRotation::GetNumMapsInRotation());
    for (const char* szLine : {"Frontend.Lobby.PopulateMapPreviewImage 0", "Frontend.Filter.PopulateMapPreviewImage 0",
                               "Frontend.Filter.PopulateMapPreviewImage 1"})
        EXPECT_EQ(Lines{}, Type(szLine)) << szLine;
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
}

TEST_F(FrontEndLobbyCommandsTest, PlayerRowsAndRoles)
{
    Host(2);
    Kelto_Lobby_System::SetLocalProjectClientData(std::vector<u8>(16, 0).data());
    u8 aucData[16] = {Talmor_FrontEnd_Lobby::ROLE_NONE};
    Kelto_Lobby_System::SetLocalProjectClientData(aucData);
    Type("Frontend.Lobby.ToggleLocalPlayerSlot");
    EXPECT_EQ(1, Kelto_Lobby_System::GetLocalProjectClientData()[0]);
    Type("Frontend.Lobby.ToggleLocalPlayerSlot");
    EXPECT_EQ(0, Kelto_Lobby_System::GetLocalProjectClientData()[0]);

    Talmor_FrontEnd_Lobby::SetMap(ROLES_MAP);
    SetRoles(1, 0);
    CheckRows("Frontend.Lobby.GetPlayerRole", {{0, {"1"}, true}, {1, {"0"}, true}, {2, {}, false}});
    EXPECT_EQ(Lines{"0"}, Type("Frontend.Lobby.InvalidRoleSelection"));
    SetRoles(1, 1);
    EXPECT_EQ(Lines{"1"}, Type("Frontend.Lobby.InvalidRoleSelection"));
    Talmor_FrontEnd_Lobby::SetMap(COOP_MAP);
    CheckRows("Frontend.Lobby.GetPlayerRole", {{0, {"0"}, true}});
    CheckRows("Frontend.Lobby.GetPlayerSlot", {{0, {""}, true}, {5, {}, true}});
    CheckRows("Frontend.Lobby.GetPlayerName", {{0, {""}, true}, {9, {""}, true}});

    // Team rows: latency 0 keeps the list going with an empty line.
    m_pxLobby->GetPlayer(0)->SetPing(35);
    m_pxLobby->GetPlayer(1)->SetPing(0);
    m_pxLobby->GetPlayer(0)->SetReady(1);
    CheckRows("Frontend.Lobby.Team1.GetPlayerLatency", {{0, {"35 ms"}, true}, {1, {""}, true}, {2, {""}, false}});
    CheckRows("Frontend.Lobby.Team1.IsPlayerReady", {{0, {"1"}, true}, {1, {"0"}, true}, {2, {}, false}});
    CheckRows("Frontend.Lobby.Team1.IsPlayerHost", {{0, {"0"}, true}, {2, {}, false}});
    CheckRows("Frontend.Lobby.Team2.GetPlayerName", {{0, {}, false}});
    CheckRows("Frontend.Lobby.Team1.GetTeamName", {{0, {""}, true}, {1, {}, false}});
    EXPECT_EQ(Lines{"0"}, Type("Frontend.Lobby.GetLocalPlayerIndex"));
}

TEST_F(FrontEndLobbyCommandsTest, BrowseListColumns)
{
    Browse();
    Kelto_Lobby_SearchResult& rxOpen = Result(0);
    Kelto_StringUtil::Copy_Wide(rxOpen.awcName, u"Ann's game (10.1.2.3:27010)", KELTO_LOBBY_SEARCH_NAME_LENGTH);
    rxOpen.uNumPlayers = 1;
    rxOpen.uMaxPlayers = 2;
    rxOpen.xAttributes.auValues[1] = 0;
    rxOpen.xAttributes.auValues[4] = COOP_MAP;
    Kelto_Lobby_SearchResult& rxLocked = Result(1);
    Kelto_StringUtil::Copy_Wide(rxLocked.awcName, u"Locked", KELTO_LOBBY_SEARCH_NAME_LENGTH);
    rxLocked.xAttributes.aucBlock[1] = 1;
    Kelto_Lobby_SearchResult& rxOdd = Result(2);
    Kelto_StringUtil::Copy_Wide(rxOdd.awcName, u"(bracket first", KELTO_LOBBY_SEARCH_NAME_LENGTH);
    rxOdd.xAttributes.auValues[1] = 77;
    rxOdd.xAttributes.auValues[4] = 0xDEADBEEF;
    rxOdd.uInProgress = 1;

    CheckRows("Frontend.Browse.ListDesc",
              {{0, {"Ann's game"}, true}, {1, {"Challenge Game - Locked"}, true}, {2, {""}, true}, {3, {""}, false}});
    CheckRows("Frontend.Browse.ListMapName", {{0, {"Alpha Name"}, true}, {1, {""}, true}, {2, {""}, true}, {3, {""}, false}});
    CheckRows("Frontend.Browse.ListGameType", {{0, {"COOP"}, true}, {1, {""}, true}, {2, {""}, true}});
    CheckRows("Frontend.Browse.ListNumPlayers", {{0, {"1/2"}, true}, {1, {""}, true}, {3, {""}, false}});
    CheckRows("Frontend.Browse.InLobby", {{0, {"1"}, true}, {1, {"0"}, false}, {2, {"0"}, true}, {3, {"0"}, false}});
    CheckRows("Frontend.Browse.InProgress", {{0, {"0"}, true}, {2, {"1"}, true}});
    EXPECT_EQ(Lines{"0"}, Type("Frontend.Browse.NoResults"));
    EXPECT_EQ(Lines{"1"}, Type("Frontend.Browse.CanRefresh"));

    // A locked game is not joined; after joining, the server type is back to 0.
    Type("Frontend.Browse.ServerType 2");
    Type("Frontend.Browse.ListJoinGame 1");
    EXPECT_EQ(Lines{"Frontend.Browse.ServerType: 2"}, Type("Frontend.Browse.ServerType"));
    EXPECT_EQ(KELTO_LOBBY_STATE_INVALID, Kelto_Lobby_System::GetState());

    // While a search runs nothing is listed and a refresh starts nothing.
    Kelto_Lobby_System::SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCHING);
    EXPECT_EQ(Lines{"0"}, Type("Frontend.Browse.CanRefresh"));
    EXPECT_EQ(Lines{"1"}, Type("Frontend.Browse.IsRefreshing"));
    Type("Frontend.Browse.SelectedGame 5");
    Type("Frontend.Browse.Refresh");
    EXPECT_EQ(Lines{"Frontend.Browse.SelectedGame: 5"}, Type("Frontend.Browse.SelectedGame"));
    CheckRows("Frontend.Browse.ListDesc", {{0, {""}, false}});
    Type("Frontend.Browse.ExitBrowse");
    EXPECT_EQ(KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING, Kelto_Lobby_System::GetSearchState());
    EXPECT_EQ(Lines{"Frontend.Browse.ServerType: 0"}, Type("Frontend.Browse.ServerType"));
}

// The five bars: a ping of 39 ms lights all, 40 four, 149 three, 399 two, 400 and more
// one; a failed or excluded result none; an unmeasured one a light that runs across.
TEST_F(FrontEndLobbyCommandsTest, PingBars)
{
    Kelto_TestClock xClock;
    Browse();
    const struct
    {
        s16 sPing;
        bool bExcluded;
        u32 uLit;
    } axCases[] = {{39, false, 5}, {40, false, 4}, {79, false, 4}, {80, false, 3}, {149, false, 3},
                   {150, false, 2}, {399, false, 2}, {400, false, 1}, {5000, false, 1}, {-2, false, 0},
                   {39, true, 0}};
    const u32 uNumCases = std::size(axCases);
    for (u32 u = 0; u < uNumCases; ++u)
    {
        Result(u).usPing = static_cast<u16>(axCases[u].sPing);
        Result(u).bBlacklisted = axCases[u].bExcluded;
    }
    Result(uNumCases).usPing = 0xFFFF; // not measured
    auto LitBars = [&](u32 uResult) {
        u32 uLit = 0;
        for (char c : std::string("ABCDE"))
        {
            const Lines asLine = Type(std::string("Frontend.Browse.ListPing") + c + " " + std::to_string(uResult));
            EXPECT_EQ(1u, asLine.size());
            uLit += !asLine.empty() && asLine[0] == "1";
        }
        return uLit;
    };
    // Until the stamp is set (on a 250 ms boundary after the start) nothing measured is lit;
    // the unmeasured one shows at most one bar, a light running across them.
    u32 uRunningLit = 0;
    for (u32 uStep = 0; uStep < 6; ++uStep)
    {
        for (u32 u = 0; u < uNumCases; ++u)
            EXPECT_EQ(0u, LitBars(u)) << "step " << uStep << " case " << u;
        const u32 uLit = LitBars(uNumCases);
        EXPECT_GE(1u, uLit);
        uRunningLit += uLit;
        xClock.StepFrames(1, 0.05f);
    }
    EXPECT_LE(3u, uRunningLit);
    // Stamped at 250 ms: the bars come on one after another, 50 ms apart.
    EXPECT_EQ(1u, LitBars(0)) << "at 300 ms";
    xClock.StepFrames(1, 0.01f);
    EXPECT_EQ(2u, LitBars(0)) << "at 310 ms";
    xClock.StepFrames(1, 0.25f);
    for (u32 u = 0; u < uNumCases; ++u)
        EXPECT_EQ(axCases[u].uLit, LitBars(u)) << "ping " << axCases[u].sPing << (axCases[u].bExcluded ? " excluded" : "");
    EXPECT_EQ(1u, LitBars(uNumCases));
    CheckRows("Frontend.Browse.ListPingA", {{uNumCases + 1, {}, false}});
}

// Every item of the three pages, typed with no value, with values and with an outside
// text, before hosting (no lobby, no link) and in a lobby: nothing faults.
TEST_F(FrontEndLobbyCommandsTest, EveryItemRunsBeforeHostingAndInALobby)
{
    std::vector<std::string> asCommands, asVars;
    for (Kelto_CommandConsole_Cmd* px = Kelto_CommandConsole::GetFirstCmd(); px; px = px->m_pxNext)
    {
        const std::string sName = Kelto_ToUTF8(px->GetName());
        if (sName.rfind("Frontend.", 0) == 0)
            asCommands.push_back(sName);
    }
    for (Kelto_CommandConsole::Var* px = Kelto_CommandConsole::GetFirstVar(); px; px = px->m_pxNext)
    {
        const std::string sName = Kelto_ToUTF8(px->GetName());
        if (sName.rfind("Frontend.", 0) == 0)
            asVars.push_back(sName);
    }
    EXPECT_EQ(85u, asCommands.size());
    EXPECT_EQ(16u, asVars.size());
    const char* const aszValues[] = {"", " 0", " 1", " 4", " 4294967295", " -1", " %s%n%s", " ?"};
    auto RunAll = [&] {
        for (const std::string& sName : asCommands)
            for (const char* szValue : aszValues)
                Type(sName + szValue);
        for (const std::string& sName : asVars)
            for (const char* szValue : aszValues)
                Type(sName + szValue);
    };
    // Before hosting: no link, so nothing can reach the network.
    TakeTheLinkDown();
    RunAll();
    if (Kelto_Matchmaking_System::IsInitialised())
        Kelto_Matchmaking_System::Shutdown();
    Talmor_FrontEnd_Lobby::ResetState();

    // In a lobby (still without the link's services, so a refresh sends nothing out).
    Host(2);
    RunAll();
}

// Entering the lobby page talks on chat channel 0 only and tells the lobby how far the
// profile's campaign got (the further of its single-player and co-op levels).
TEST_F(FrontEndLobbyCommandsTest, EnterLobbySetsChatAndCampaignProgress)
{
    Clean();
    LoadLevels({TestLevel("MapA", 0), TestLevel("MapB", 0), TestLevel("MapC", 0)});
    Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    const u32 uLastCoop = rxGeneral.m_uLastCoopLevel;
    rxGeneral.m_uLastCoopLevel = Kelto_GetHashID("MapB");
    Host(0);
    Kelto_Chat::AddChannel(KELTO_CHAT_BOTH_TYPES, 6);
    Type("Frontend.Lobby.EnterLobby");
    EXPECT_EQ(1, Kelto_Lobby_System::GetLocalProjectClientData()[Talmor_FrontEnd_Lobby::CLIENTDATA_CAMPAIGN]);
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
    {
        EXPECT_EQ(1, Kelto_Chat::GetChannels(uType)) << uType;
        EXPECT_EQ(0, Kelto_Chat::GetActiveChannel(uType)) << uType;
    }
    Type("Frontend.Lobby.LeaveLobby");
    EXPECT_EQ(0, Kelto_Chat::GetChannels(0));
    rxGeneral.m_uLastCoopLevel = uLastCoop;
    Kelto_Chat::ResetLocalStatus();
}

// On the host, a map chosen on the lobby page by index within its game type becomes the
// hosted map with the map's game type.
TEST_F(FrontEndLobbyCommandsTest, LobbyPageIndicesChooseTheHostedMap)
{
    Host(0);
    Talmor_FrontEnd_Lobby::SetMap(COOP_MAP);
    Type("Frontend.Lobby.GameTypeIndex 3");
    Type("Frontend.Lobby.MapIndex 0");
    Frame(0.1f);
    EXPECT_EQ(ROLES_MAP, Talmor_FrontEnd_Lobby::GetHostSettings().uMap);
    EXPECT_EQ(3u, Talmor_FrontEnd_Lobby::GetHostSettings().ucGameType);
    // An index past the type's maps changes nothing.
    Type("Frontend.Lobby.MapIndex 9");
    Frame(0.1f);
    EXPECT_EQ(ROLES_MAP, Talmor_FrontEnd_Lobby::GetHostSettings().uMap);
}

namespace
{
// A text box that reads its root and widget blocks: the filter page's score-limit text.
class LobbyCommandsTestTextBox : public Kelto_GUIMenu_Widget_Base
{
public:
    LobbyCommandsTestTextBox() { SetType(KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX); }
    void Render(u32) override {}
    void WidgetHook() override {}
    static Kelto_GUIMenu_Root* Make() { return KELTO_NEW LobbyCommandsTestTextBox; }
};

// Loads a menu page of that ID as the menu data stores it, with a text box of the given ID
// when that is not 0.
void LobbyCommandsTestLoadPage(const char* szName, u32 uPageID, u32 uTextBoxID)
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    Talmor_LevelData_WriteMenuRootBlock(s, szName, uPageID);
    s << (uTextBoxID ? 1u : 0u);
    if (uTextBoxID)
    {
        s << 0u << (u32)KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX;
        Talmor_LevelData_WriteMenuRootBlock(s, "Text", uTextBoxID);
        Talmor_LevelData_WriteMenuWidgetBlock(s);
    }
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, "");
    for (int i = 0; i < 4; ++i)
        Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << 0x107u << 0.0f << 0.0f << (u8)0 << (s32)500 << 0u << (u8)0 << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
    Kelto_TestReadChunk(std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition()),
                        [](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                            Kelto_Chunk_GUIMenu xRecord;
                            std::memcpy(&xRecord, puHeader, sizeof(xRecord));
                            EXPECT_TRUE(xRecord.Process(rxStream));
                        });
}
} // namespace

// The filter page's score-limit text is being edited while its text box is in the editing
// state; leaving the lobby closes the page of the game settings' team count.
TEST_F(FrontEndLobbyCommandsTest, TheLobbyAsksItsMenuPages)
{
    Kelto_TestClock xClock;
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX, &LobbyCommandsTestTextBox::Make);

    EXPECT_EQ(Lines{"0"}, Type("Frontend.Filter.IsEditingScoreLimitText"));
    LobbyCommandsTestLoadPage("Filter", Kelto_GetHashID("Filter"), 0x8CD9811Fu);
    auto* pxText = dynamic_cast<Kelto_GUIMenu_Widget_Base*>(Kelto_GUIMenu_System::FindWidgetByID(0x8CD9811Fu));
    ASSERT_NE(pxText, nullptr);
    EXPECT_EQ(Lines{"0"}, Type("Frontend.Filter.IsEditingScoreLimitText"));
    pxText->SetState(KELTO_GUIMENU_WIDGET_STATE_EDITING);
    EXPECT_EQ(Lines{"1"}, Type("Frontend.Filter.IsEditingScoreLimitText"));

    const u32 auTeamPages[] = {0x2C356652u, 0x2C356653u, 0x2C356654u, 0x2C356655u};
    for (u32 u = 0; u < 4; ++u)
    {
        LobbyCommandsTestLoadPage(("Teams" + std::to_string(u + 1)).c_str(), auTeamPages[u], 0);
        ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(auTeamPages[u], true, false));
    }
    // The list initialises the pages in one frame; they are open in the next.
    for (int i = 0; i < 2; ++i)
    {
        Kelto_GUIMenu_System::Update(0.0f);
        xClock.StepFrames(1);
    }
    for (u32 u = 0; u < 4; ++u)
        ASSERT_TRUE(Kelto_GUIMenu_System::IsMenuPageActive(auTeamPages[u])) << u;
    Talmor_Settings::SetNumOfTeams(2);
    Type("Frontend.Lobby.LeaveLobby");
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(u == 1, Kelto_GUIMenu_System::IsMenuPageClosing(auTeamPages[u])) << u;

    Kelto_GUIMenu_System::Shutdown();
    Kelto_GUIMenu_Allocators::ClearTestRows();
}
