// The single-player pages (campaign, challenge, difficulty, mission select) typed as the menu
// data and the operator type them, over real level data, the real profile and the real core
// walked into the frontend state.

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_campaign.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_challenge.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_difficulty.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "support/kelto_test_asserts.h"

namespace
{
// One string for each console line, so a test can compare a command's whole output, including none
// at all.
typedef std::vector<std::string> Lines;

// The menu pages, the core and the profile live in globals and statics. The fixture therefore
// copies the profile, resets the pages before registering their console names, and undoes it all
// after the test. Tests drive the pages mostly through Type and Value. Those that need the core in
// the frontend state call EnterFrontEnd first and fill in the profile afterwards.
class FrontEndSinglePlayerTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        LevelDataTest::SetUp();
        // A full copy, taken before a test changes the profile. TearDown puts it back, and the
        // difficulty test also uses it as a fresh start for its two cases.
        m_xSavedProfile = g_xPlayerProfile;
        // The order counts: SoloA becomes mission 0 and SoloB mission 1, and later tests select
        // them by index. Mission 2 has no level here, which one case relies on. Tally and Bomb are
        // the single maps of the two challenge game types.
        LoadLevels({TestLevel("SoloA", 4), TestLevel("SoloB", 4), TestLevel("Tally", 1), TestLevel("Bomb", 2)});
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        Talmor_FrontEnd_Campaign::ResetState();
        Talmor_FrontEnd_Challenge::ResetState();
        Talmor_FrontEnd_MissionSelect::ResetState();
        Talmor_FrontEnd::RegisterConsoleVariables();
        Talmor_FrontEnd_Campaign::RegisterConsoleVariables();
        Talmor_FrontEnd_Campaign::RegisterConsoleCommands();
        Talmor_FrontEnd_Challenge::RegisterConsoleVariables();
        Talmor_FrontEnd_Challenge::RegisterConsoleCommands();
        Talmor_FrontEnd_Difficulty::RegisterConsoleCommands();
        Talmor_FrontEnd_MissionSelect::RegisterConsoleVariables();
        Talmor_FrontEnd_MissionSelect::RegisterConsoleCommands();
    }
    void TearDown() override
    {
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        Talmor_FrontEnd_3DMenuHandler::Reset();
        // Tests that never enter the frontend skip the exit, since there is nothing to leave.
        if (Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
            Talmor_FrontEnd::Exit();
        // The loader is shut down only where EnterFrontEnd started it; the other tests run without
        // one.
        if (m_bLoader)
        {
            Kelto_AsyncLoader::ResetQueue();
            Kelto_AsyncLoader::Shutdown();
            // The core's start-up step built the damage types' table.
            Talmor_MessageCompression::ShutdownDamageTypes();
        }
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        // Some tests switch to multiplayer, and the setting is global, so the next test would
        // otherwise start in the wrong mode.
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_PlayerProfileLoadAndSave::SetProfileReady(false);
        // Restored after the frontend's exit and the resets, so whatever those steps write into
        // the profile does not outlive the test.
        g_xPlayerProfile = m_xSavedProfile;
        LevelDataTest::TearDown();
    }
    // The core from start-up into the frontend state, as a client's menus run.
    void EnterFrontEnd()
    {
        Kelto_AsyncLoader::Initialise(true);
        // Set straight after the start, so that TearDown still stops the loader when the check
        // below fails.
        m_bLoader = true;
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        // One update has to carry the core from start-up all the way into the frontend state.
        Talmor_Core::Update();
        ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
        // The core's start-up step reset the profile; the test's figures go in afterwards.
    }
    // Runs one line as if typed at the console and returns what it printed. The command's success
    // goes to pbResult, which may be null when a test does not care.
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        // Throws away lines left by earlier commands, so the result holds this command's output
        // alone.
        IO().TakeLines();
        // Kept in a named variable because ExecuteLine gets a bare pointer into it, which must
        // stay valid for the whole call.
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, pbResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
    // A variable's value as the console shows it ("<name>: <value>").
    std::string Value(const std::string& sName)
    {
        const Lines asLines = Type(sName);
        const std::string sPrefix = sName + ": ";
        // An answer of another shape comes back in angle brackets, so a failed comparison shows
        // what the console really said. "<name>: 5" gives "5", a refusal gives "<its first line>",
        // and silence gives "<nothing>".
        if (asLines.size() != 1 || asLines[0].compare(0, sPrefix.size(), sPrefix) != 0)
            return "<" + (asLines.empty() ? std::string("nothing") : asLines[0]) + ">";
        return asLines[0].substr(sPrefix.size());
    }
    // A reference into the global profile, so writing through it changes what the pages read.
    static Talmor_GeneralGameSettings& General() { return g_xPlayerProfile.GetGeneralGameSettings(); }
    static std::string LevelPathOf(const char* szMission)
    {
        // The expected path is looked up by the mission's hash in the same level list the game
        // uses, so the tests do not depend on how paths are built.
        Kelto_String xPath("");
        Talmor_LevelList::GetLevelFilePath(Kelto_GetHashID(szMission), xPath, nullptr);
        return xPath.GetString();
    }

    // The 3D menu took the request: it moved there, or waits for a page to show it with.
    static bool CutsceneRequested(const std::string& sName)
    {
        return sName == Talmor_FrontEnd_3DMenuHandler::GetCurrentLocation() ||
               sName == Talmor_FrontEnd_3DMenuHandler::GetPendingRequest();
    }

    Talmor_PlayerProfile m_xSavedProfile;
    // True once EnterFrontEnd has started the loader; tells TearDown to stop it.
    bool m_bLoader = false;
};

// Checks that choosing a mission counts the finds inside that mission's own range, and that a
// refused index leaves the previous figures standing.
TEST_F(FrontEndSinglePlayerTest, MissionIndexFillsTheMissionsFiguresAndAnIndexPastTheMissionsChangesNothingButTheIndex)
{
    // Mission 2 holds bottles 3 to 7 and gold 10 to 19; bottle 8 and gold 20 are mission 3's.
    General().FindBottle(3);
    General().FindBottle(7);
    General().FindBottle(8);
    // Gold 19 is the last of mission 2's ten and 20 the first of mission 3's, so just one of the
    // two counts. Likewise bottles 3 and 7 are the ends of a range of five, which gives 2 found of
    // 5.
    General().FindGold(19);
    General().FindGold(20);
    General().SetLevelHighestScore(2, 4321);
    General().SetLevelCompletedOnHard(2);
    const struct
    {
        int iIndex;
        const char *szBottles, *szFoundBottles, *szGold, *szFoundGold, *szScore, *szHard;
    } axCases[] = {
        {2, "5", "2", "10", "1", "4321", "true"},
        {0, "1", "0", "0", "0", "0", "false"},
    };
    // Mission 0 comes second and has other figures throughout, so a value left over from mission 2
    // would show.
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.iIndex);
        bool bResult = false;
        Type("Frontend.SinglePlayer.MissionSelect.SetMissionIndex " + std::to_string(c.iIndex), &bResult);
        EXPECT_TRUE(bResult);
        EXPECT_EQ(c.szBottles, Value("Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel"));
        EXPECT_EQ(c.szFoundBottles, Value("Frontend.SinglePlayer.MissionSelect.CollectedBottlesInLevel"));
        EXPECT_EQ(c.szGold, Value("Frontend.SinglePlayer.MissionSelect.NumGoldInLevel"));
        EXPECT_EQ(c.szFoundGold, Value("Frontend.SinglePlayer.MissionSelect.CollectedGoldInLevel"));
        EXPECT_EQ(c.szScore, Value("Frontend.SinglePlayer.MissionSelect.HighestScoreLevel"));
        EXPECT_EQ(c.szHard, Value("Frontend.SinglePlayer.MissionSelect.CompletedOnHard"));
    }
    // Back to mission 2, whose 5 and 10 differ from mission 0's 1 and 0. The checks below can then
    // tell kept figures from ones that were cleared or filled anew.
    Type("Frontend.SinglePlayer.MissionSelect.SetMissionIndex 2");
    // The nearest values outside 0 to 10 on either side.
    for (int iIndex : {11, -1})
    {
        // A file's mistake: one refusal line, no assertion report.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Lines({"No mission " + std::to_string(iIndex) + ": the missions are 0 to 10."}),
                  Type("Frontend.SinglePlayer.MissionSelect.SetMissionIndex " + std::to_string(iIndex)))
            << iIndex;
        EXPECT_EQ(xAsserts.Count(), 0u) << iIndex;
        // The index is stored even though it is refused, so it can be out of range while the
        // figures still belong to the last valid mission.
        EXPECT_EQ(iIndex, Talmor_FrontEnd_MissionSelect::GetMissionIndex());
        EXPECT_EQ("5", Value("Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel"));
        EXPECT_EQ("10", Value("Frontend.SinglePlayer.MissionSelect.NumGoldInLevel"));
    }
    // The figures are the page's to set: typed values are refused.
    Type("Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel 7");
    EXPECT_EQ("5", Value("Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel"));
}

// The rows run in order and share the page's state. The same "PopulateMapList 0" lists Tally's map
// at first and Bomb's once the game type index is 1. An unknown game type prints a placeholder
// name and fails, while a map index past the end prints nothing and fails.
TEST_F(FrontEndSinglePlayerTest, ChallengeListsTheTwoGameTypesAndTheirMapsAndKeepsTheChosenLevel)
{
    const struct
    {
        std::string sLine;
        Lines asLines;
        bool bResult;
    } axRows[] = {
        {"Frontend.SinglePlayer.Challenge.PopulateGameTypeList 0", {"KILL TALLY"}, true},
        {"Frontend.SinglePlayer.Challenge.PopulateGameTypeList 1", {"BOMBING RUN"}, true},
        {"Frontend.SinglePlayer.Challenge.PopulateGameTypeList 2", {"NAME MISSING"}, false},
        {"Frontend.SinglePlayer.Challenge.PopulateMapList 0", {"Tally Name"}, true},
        {"Frontend.SinglePlayer.Challenge.PopulateMapList 1", {}, false},
        {"Frontend.SinglePlayer.Challenge.GameTypeIndex 1", {}, true},
        {"Frontend.SinglePlayer.Challenge.PopulateMapList 0", {"Bomb Name"}, true},
    };
    for (const auto& c : axRows)
    {
        SCOPED_TRACE(c.sLine);
        // Starts as the opposite of the expected result, so a command that never reports one fails
        // the row.
        bool bResult = !c.bResult;
        EXPECT_EQ(c.asLines, Type(c.sLine, &bResult));
        EXPECT_EQ(c.bResult, bResult);
    }
    // Leaving the page is what stores the choice: game type 1 and map 0 give Bomb.
    Type("Frontend.SinglePlayer.Challenge.OnDeInit");
    EXPECT_EQ(Kelto_GetHashID("Bomb"), Talmor_FrontEnd_Challenge::GetChallengeLevel());
    {
        Kelto_TestAssertCapture xAsserts;
        // The game type has one map, so index 5 is past the end. Leaving the page then prints a
        // refusal and keeps Bomb from before.
        Type("Frontend.SinglePlayer.Challenge.MapIndex 5");
        EXPECT_EQ(Lines({"No challenge map 5 in this game type (1 maps); none chosen."}),
                  Type("Frontend.SinglePlayer.Challenge.OnDeInit"));
        EXPECT_EQ(xAsserts.Count(), 0u);
        EXPECT_EQ(Kelto_GetHashID("Bomb"), Talmor_FrontEnd_Challenge::GetChallengeLevel());
    }
    {
        Kelto_TestAssertCapture xAsserts;
        bool bResult = true;
        // The valid types are 0 and 1. Unlike a bad map index, a bad type raises an assertion and
        // prints no line, so the capture is checked for its text.
        Type("Frontend.SinglePlayer.Challenge.GameTypeIndex 2");
        EXPECT_EQ(Lines{}, Type("Frontend.SinglePlayer.Challenge.PopulateMapList 0", &bResult));
        EXPECT_FALSE(bResult);
        EXPECT_TRUE(xAsserts.Has("Invalid game type index"));
    }
    Type("Frontend.SinglePlayer.Challenge.OnInit");
    // Opening the challenge page deselects the mission. With index -1 the difficulty page starts
    // the stored challenge level instead.
    EXPECT_EQ(-1, Talmor_FrontEnd_MissionSelect::GetMissionIndex());
    // The campaign page forgets it.
    Type("Frontend.SinglePlayer.Campaign.OnInit");
    // 0 stands for no challenge level.
    EXPECT_EQ(0u, Talmor_FrontEnd_Challenge::GetChallengeLevel());
}

// The profile holds two sets of four difficulty slots: 0 to 3 for single player and 4 to 7 for
// multiplayer. A change has to fill the current set and leave the other alone.
TEST_F(FrontEndSinglePlayerTest, DifficultyGoesIntoAllFourSlotsOfTheCurrentSetAndACustomOneIsMarkedCustom)
{
    Kelto_TestAssertCapture xAsserts; // No difficulty blueprints are loaded.
    const u32 uMedium = Talmor_FrontEnd_Difficulty::MEDIUM;
    const struct
    {
        bool bSinglePlayer;
        // The first slot of the set that should change, and of the set that should not.
        u32 uFirst, uOther;
    } axCases[] = {{true, 0, 4}, {false, 4, 0}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.bSinglePlayer);
        g_xPlayerProfile = m_xSavedProfile;
        // Medium is neither the preset typed below nor what the custom press stores, so untouched
        // slots can be told from written ones.
        for (u32& ru : General().m_auDifficulties)
            ru = uMedium;
        Talmor_Settings::SetIsSinglePlayer(c.bSinglePlayer);
        bool bResult = false;
        Type("Frontend.SinglePlayer.Difficulty.SetDifficulty hard", &bResult);
        EXPECT_TRUE(bResult);
        for (u32 u = 0; u < 4; ++u)
        {
            EXPECT_EQ(0x0030C0EBu, General().m_auDifficulties[c.uFirst + u]) << u;
            EXPECT_EQ(uMedium, General().m_auDifficulties[c.uOther + u]) << u;
        }
        // The overall difficulty agrees with the first slot of the current set, here and after the
        // custom press below.
        EXPECT_EQ(0x0030C0EBu, Talmor_Settings::GetDifficulty());
        // No sliders on the page: each reads position 0.
        Type("Frontend.SinglePlayer.Difficulty.OnCustomDiffPressed");
        // A custom difficulty puts 0 in the first slot as its mark. The other three slots take the
        // sliders' presets, and position 0 is easy.
        const u32 auCustom[4] = {0, Talmor_FrontEnd_Difficulty::EASY, Talmor_FrontEnd_Difficulty::EASY,
                                 Talmor_FrontEnd_Difficulty::EASY};
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(auCustom[u], General().m_auDifficulties[c.uFirst + u]) << u;
        EXPECT_EQ(0u, Talmor_Settings::GetDifficulty());
    }
    // Starts true, so the failure has to come from the command, which needs an argument.
    bool bResult = true;
    Type("Frontend.SinglePlayer.Difficulty.SetDifficulty", &bResult);
    EXPECT_FALSE(bResult);
    // Names of the three presets come from the menu text page, with a fixed text without it.
    EXPECT_EQ(Lines{"Error, can't get diff from BP"}, Type("Frontend.SinglePlayer.Difficulty.PopulateDiffList 2", &bResult));
    EXPECT_TRUE(bResult);
    // The presets sit at positions 0 to 2, so 3 is the first one past the end.
    Type("Frontend.SinglePlayer.Difficulty.PopulateDiffList 3", &bResult);
    EXPECT_FALSE(bResult);
    // An unknown hash falls back to position 0, which is easy, and is not reported as an error.
    EXPECT_EQ(0u, Talmor_FrontEnd_Difficulty::HashToPosition(0x12345678u));
    EXPECT_EQ(2u, Talmor_FrontEnd_Difficulty::HashToPosition(Kelto_GetHashID("hard")));
    EXPECT_EQ(Kelto_GetHashID("medium"), Talmor_FrontEnd_Difficulty::PositionToHash(1));
    // The constant has to equal the hash of the word, or a typed "easy" would not match the
    // preset.
    EXPECT_EQ(Kelto_GetHashID("easy"), Talmor_FrontEnd_Difficulty::EASY);
}

TEST_F(FrontEndSinglePlayerTest, CampaignFiguresAndItsProgressQuestions)
{
    General().FindBottle(0);
    // Bottles 0 and 36 are the first and last of 37, so both ends of the range are counted.
    General().FindBottle(36);
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, shown as "01 : 02 : 05".
    g_xPlayerProfile.GetLifetimeStats().SetStat(Talmor_FrontEnd_Campaign::STAT_PLAYED_TIME, 3725);
    EXPECT_EQ(Lines{"2 / 37"}, Type("Frontend.SinglePlayer.Campaign.PopulateBottlesFound 0"));
    EXPECT_EQ(Lines{"01 : 02 : 05"}, Type("Frontend.SinglePlayer.Campaign.PopulatePlayedTime 0"));
    bool bResult = true;
    // Without a row index the command prints nothing and fails.
    EXPECT_EQ(Lines{}, Type("Frontend.SinglePlayer.Campaign.PopulatePlayedTime", &bResult));
    EXPECT_FALSE(bResult);
    // This profile does not open mission select by itself; the cheat below does.
    EXPECT_EQ(Lines{"0"}, Type("Frontend.SinglePlayer.Campaign.AllowMissionSelect"));
    Type("Frontend.Cheat.UnlockLevels 1");
    EXPECT_EQ(Lines{"1"}, Type("Frontend.SinglePlayer.Campaign.AllowMissionSelect"));

    // This server always has saved progress: the page may continue, and New Game asks first
    // rather than opening the difficulty page.
    EXPECT_EQ("false", Value("FrontEnd.SinglePlayer.Campaign.CanContinue"));
    Type("Frontend.SinglePlayer.Campaign.OnInit");
    EXPECT_EQ("true", Value("FrontEnd.SinglePlayer.Campaign.CanContinue"));
    // Any index but 0 would do: it shows that the New Game press itself goes back to the first
    // mission.
    Talmor_FrontEnd_MissionSelect::SetMissionIndex(5);
    Type("FrontEnd.SinglePlayer.Campaign.OnNewGamePressed");
    EXPECT_EQ(0, Talmor_FrontEnd_MissionSelect::GetMissionIndex());
    // The press only asks, so no game is requested and the core still waits in start-up.
    EXPECT_EQ(TALMOR_CORESTATE_STARTUP, Talmor_Core::GetPendingState());
}

// Typed on a server outside the frontend (its hosting state), the game starts stay put.
TEST_F(FrontEndSinglePlayerTest, GameStartsActOnlyInTheFrontEnd)
{
    // Gives Continue a level to play, so it is the core's state that holds it back and not a
    // missing level.
    General().m_uLastSinglePlayerLevel = Kelto_GetHashID("SoloB");
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEDICATEDLOBBY);
    Type("FrontEnd.SinglePlayer.Campaign.OnContinuePressed");
    Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    Talmor_FrontEnd_Difficulty::OnTutorialQuestionYes();
    // None of the three ways to start a game may touch the pending state or the chosen level.
    EXPECT_EQ(TALMOR_CORESTATE_DEDICATEDLOBBY, Talmor_Core::GetPendingState());
    EXPECT_STREQ("", Talmor_Settings::GetLevel());
}

TEST_F(FrontEndSinglePlayerTest, ContinuePlaysTheProfilesCurrentLevelFromItsCheckpoint)
{
    // Has to come before the profile is filled in, because start-up resets it. That reset also
    // leaves no current level for the first press.
    EnterFrontEnd();
    Type("FrontEnd.SinglePlayer.Campaign.OnContinuePressed");
    EXPECT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetPendingState()) << "no current level";

    General().m_uLastSinglePlayerLevel = Kelto_GetHashID("SoloB");
    // Switched on so that the check at the end can see Continue switch it off: a single-player
    // game runs on its own local server.
    Talmor_Core::SetExternalNetwork(true);
    Type("FrontEnd.SinglePlayer.Campaign.OnContinuePressed");
    EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
    EXPECT_EQ(LevelPathOf("SoloB"), Talmor_Settings::GetLevel());
    EXPECT_TRUE(Talmor_Game::IsContinuingFromCheckpoint());
    EXPECT_TRUE(Talmor_Settings::IsServer());
    EXPECT_FALSE(Talmor_Core::IsExternalNetwork());
}

TEST_F(FrontEndSinglePlayerTest, DifficultyPressStartsTheSelectedLevelOrAsksTheTutorialQuestionOnce)
{
    EnterFrontEnd();
    // In a multiplayer game the press leads to the pre-game page, not into a game.
    Talmor_Settings::SetIsSinglePlayer(false);
    Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    EXPECT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetPendingState());
    Talmor_Settings::SetIsSinglePlayer(true);

    // A valid mission index picks that mission's level, and -1 picks the stored challenge level.
    // Mission 2 has no level: the game is still requested, with an empty path and a level hash of
    // 0.
    const struct
    {
        int iMission;
        u32 uChallenge;
        const char* szLevel;
    } axCases[] = {{1, 0, "SoloB"}, {-1, Kelto_GetHashID("Tally"), "Tally"}, {2, 0, nullptr}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.iMission);
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        // A stand-out old value, so the empty path expected for mission 2 must have been written
        // by the press.
        Talmor_Settings::SetLevel("previous");
        Talmor_FrontEnd_MissionSelect::ResetState();
        Talmor_FrontEnd_Challenge::ResetState();
        Type("Frontend.SinglePlayer.Challenge.GameTypeIndex 0");
        // Only the challenge row leaves the challenge page, as that is the step that stores
        // Tally's level.
        if (c.uChallenge)
            Type("Frontend.SinglePlayer.Challenge.OnDeInit");
        Talmor_FrontEnd_MissionSelect::SetMissionIndex(c.iMission);
        Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
        EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
        EXPECT_EQ(c.szLevel ? LevelPathOf(c.szLevel) : std::string(), Talmor_Settings::GetLevel());
        // The started level becomes the profile's current one, which Continue plays later, and a
        // save is requested to keep it.
        EXPECT_EQ(c.szLevel ? Kelto_GetHashID(c.szLevel) : 0u, General().m_uLastSinglePlayerLevel);
        EXPECT_EQ(TALMOR_PROFILEREQUEST_SAVE, Talmor_PlayerProfileLoadAndSave::GetPendingRequest());
    }

    // Tutorials on after a completed last mission: the first press asks, the second plays.
    Talmor_FrontEnd_MissionSelect::SetMissionIndex(0);
    General().m_bTutorials = true;
    // With tutorials on, the press asks while flag A is false and flag B is true. Asking sets flag
    // A, so the second press goes straight into the game.
    g_xPlayerProfile.m_bSavedFlagA = false;
    g_xPlayerProfile.m_bSavedFlagB = true;
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    EXPECT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetPendingState());
    EXPECT_TRUE(g_xPlayerProfile.m_bSavedFlagA);
    Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
    const struct
    {
        void (*pfnAnswer)();
        bool bTutorials;
    } axAnswers[] = {{&Talmor_FrontEnd_Difficulty::OnTutorialQuestionYes, false},
                     {&Talmor_FrontEnd_Difficulty::OnTutorialQuestionNo, true}};
    for (const auto& c : axAnswers)
    {
        // Starts as the opposite of the expected value, so the answer must write the setting: Yes
        // turns the tutorials off, No turns them on. Both then start mission 0, which is SoloA.
        General().m_bTutorials = !c.bTutorials;
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        c.pfnAnswer();
        EXPECT_EQ(c.bTutorials, General().m_bTutorials);
        EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
        EXPECT_EQ(LevelPathOf("SoloA"), Talmor_Settings::GetLevel());
    }
}
// With saved progress both ways into a new campaign ask first; Yes leads on, and the difficulty
// page brings the 3D menu's camera along. The tutorial question is asked in the same box.
TEST_F(FrontEndSinglePlayerTest, ProgressAndTutorialQuestionsGoThroughTheConfirmBoxAndPagesMoveTheCamera)
{
    EnterFrontEnd();
    typedef Talmor_GUIMenu_MessageBox_Confirm Confirm;
    // One shared box serves all the questions, so each part of the test closes it before the next
    // one looks at it.
    Confirm& rxBox = Confirm::Get();

    Type("FrontEnd.SinglePlayer.Campaign.OnNewGamePressed");
    // Stops the test if no box is open, since the answers below need one.
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ(Talmor_FrontEnd_Campaign::TEXT_OVERWRITE_PROGRESS, rxBox.GetConfirmTextID());
    // New Game names no target page: its Yes runs an action that leads to the difficulty page.
    // Mission select further down does the reverse, with a target page and no function.
    EXPECT_EQ(0u, rxBox.GetTargetPageID());
    // The camera must not move before the question is answered.
    EXPECT_FALSE(CutsceneRequested("singleplayer-difficulty"));
    rxBox.OnYes();
    EXPECT_TRUE(CutsceneRequested("singleplayer-difficulty"));
    rxBox.Deactivate();

    General().m_uLastSinglePlayerLevel = Kelto_GetHashID("SoloB");
    Type("FrontEnd.SinglePlayer.Campaign.OnMissionSelectPressed");
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ(Talmor_FrontEnd_Campaign::PAGE_MISSIONSELECT, rxBox.GetTargetPageID());
    EXPECT_EQ(Talmor_FrontEnd_Campaign::TEXT_OVERWRITE_PROGRESS, rxBox.GetConfirmTextID());
    EXPECT_EQ(nullptr, rxBox.GetYesFunction());
    rxBox.Deactivate();

    Talmor_Settings::SetIsSinglePlayer(false);
    Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    EXPECT_TRUE(CutsceneRequested("multimodes-pregame"));
    // In multiplayer the press goes on to the pre-game page without asking.
    EXPECT_FALSE(rxBox.IsOpen());
    Talmor_Settings::SetIsSinglePlayer(true);

    // The same conditions as in the test above make the press ask, but here the answer goes
    // through the box and not by a direct call.
    Talmor_FrontEnd_MissionSelect::SetMissionIndex(0);
    General().m_bTutorials = true;
    g_xPlayerProfile.m_bSavedFlagA = false;
    g_xPlayerProfile.m_bSavedFlagB = true;
    Type("Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ(Talmor_FrontEnd_Difficulty::TEXT_TUTORIAL_QUESTION, rxBox.GetConfirmTextID());
    EXPECT_EQ(&Talmor_FrontEnd_Difficulty::OnTutorialQuestionYes, rxBox.GetYesFunction());
    // No keeps the tutorials and plays.
    rxBox.OnNo();
    EXPECT_TRUE(General().m_bTutorials);
    EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
}
} // namespace
