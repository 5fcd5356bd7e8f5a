// The game-over, mission-complete and pause pages' items as the menu data runs them: the
// rotating random statistics over frame time, the time statistic's clock form, the columns of a
// game type, the players' values without a lobby and the pause page's back request.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_gameover.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_missioncomplete.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_pause.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "support/kelto_test_clock.h"
#include "tests/project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_test_support.h"

namespace
{
typedef std::vector<std::string> Lines;
typedef Talmor_FrontEnd_MissionComplete Complete;

// The permutation's draws, fixed: always the lowest of the range.
int EndPagesLowestDraw(int iMinimum, int) { return iMinimum; }

class FrontEndEndPagesTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_PrimeSearch::SetRandomFunction(&EndPagesLowestDraw);
        Talmor_Settings::ResetState();
        Talmor_FrontEnd_InGame::ResetState();
        Complete::ResetState();
        Talmor_FrontEnd_Pause::ResetState();
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_FrontEnd_GameOver::RegisterConsoleCommands();
        Complete::RegisterConsoleCommands();
        Talmor_FrontEnd_Pause::RegisterConsoleCommands();
        Talmor_FrontEnd_Pause::RegisterConsoleVariables();
    }
    void TearDown() override
    {
        Kelto_PrimeSearch::SetRandomFunction(nullptr);
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_Settings::ResetState();
        Talmor_FrontEnd_InGame::ResetState();
        Complete::ResetState();
        ConsoleTest::TearDown();
    }
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(sLine);
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, &bResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        if (pbResult)
            *pbResult = bResult;
        return IO().TakeLines();
    }
    static std::vector<u32> Slots()
    {
        std::vector<u32> au;
        for (u32 u = 0; u < Complete::NUM_RANDOM_STATS; ++u)
            au.push_back(Complete::GetRandomStat(u));
        return au;
    }
    // Page updates over frames of 0.1 s until the statistics turn.
    void UpdateUntilTurn(Kelto_TestClock& rxClock)
    {
        for (u32 u = 0; u < 1000 && Complete::GetRandomStatTimer() > 0.0f; ++u)
        {
            rxClock.StepFrames(1, 0.1f);
            Type("Frontend.InGame.MissionComplete.OnUpdate");
        }
        Type("Frontend.InGame.MissionComplete.OnUpdate");
    }
};
} // namespace

// Every statistic once; a blank on the frame of the refill; after a turn slot 0 holds what was
// slot 3.
TEST_F(FrontEndEndPagesTest, TheRandomStatisticsShowBlankThenTurnByThree)
{
    Kelto_TestClock xClock;
    Type("Frontend.InGame.MissionComplete.OnInit");
    std::vector<u32> auBefore = Slots();
    std::vector<u32> auSorted = auBefore;
    std::sort(auSorted.begin(), auSorted.end());
    EXPECT_EQ((std::vector<u32>{1011, 1015, 1016, 1018, 1019, 1022, 1032}), auSorted);
    // The console's line drops the blank's trailing space: one empty line, whatever the row.
    for (const char* sz : {"0", "2", "9"})
        EXPECT_EQ(Lines{""}, Type(std::string("FrontEnd.InGame.MissionComplete.PopulateRandomStatValue ") + sz)) << sz;

    xClock.StepFrames(1, 0.1f);
    Type("Frontend.InGame.MissionComplete.OnUpdate");
    bool bResult = true;
    EXPECT_EQ(Lines{}, Type("FrontEnd.InGame.MissionComplete.PopulateRandomStatValue 3", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(1u, Type("FrontEnd.InGame.MissionComplete.PopulateRandomStatValue 0").size());

    UpdateUntilTurn(xClock);
    EXPECT_EQ(auBefore[3], Complete::GetRandomStat(0));
    EXPECT_EQ(auBefore[0], Complete::GetRandomStat(4));
    EXPECT_EQ(Complete::ROTATE_SECONDS, Complete::GetRandomStatTimer());
}

// Statistic 1022 (game statistic 34) is seconds, shown as hours, minutes and seconds.
TEST_F(FrontEndEndPagesTest, TheTimeStatisticPrintsAsAClock)
{
    Kelto_TestClock xClock;
    Talmor_PlayerStats::GetGameStats().SetStat(34, 3725);
    Type("Frontend.InGame.MissionComplete.OnInit");
    for (u32 uTurn = 0; uTurn < 3; ++uTurn)
    {
        const std::vector<u32> au = Slots();
        const auto it = std::find(au.begin(), au.begin() + 3, Complete::STAT_TIME);
        if (it != au.begin() + 3)
        {
            xClock.StepFrames(1, 0.1f);
            Type("Frontend.InGame.MissionComplete.OnUpdate");
            EXPECT_EQ(Lines{"01:02:05"}, Type("FrontEnd.InGame.MissionComplete.PopulateRandomStatValue " +
                                              std::to_string(it - au.begin())));
            return;
        }
        UpdateUntilTurn(xClock);
    }
    FAIL() << "the time statistic never showed";
}

// Without a lobby, index 0 is the local player's value of the type's first column; a type's
// missing column prints the empty text; columns above 2 fail.
TEST_F(FrontEndEndPagesTest, PlayerColumnsFollowTheGameType)
{
    Talmor_PlayerStats::GetGameStats().SetStat(41, 17);
    Talmor_Settings::SetGameType(2);
    EXPECT_EQ(Lines{"17"}, Type("Frontend.InGame.MissionComplete.PopulateStat1 0"));
    EXPECT_EQ(Lines{""}, Type("Frontend.InGame.MissionComplete.PopulateStat3 0"));
    EXPECT_EQ(Lines{""}, Type("FrontEnd.InGame.MissionComplete.PopulateStatHeaders 2"));
    EXPECT_EQ(Lines{"0"}, Type("Frontend.InGame.MissionComplete.PopulateCombinedStat1 0"));
    bool bResult = true;
    EXPECT_EQ(Lines{}, Type("FrontEnd.InGame.MissionComplete.PopulateStatHeaders 3", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Lines{}, Type("Frontend.InGame.MissionComplete.PopulatePlayerName 0", &bResult));
    EXPECT_FALSE(bResult);
}

// The game-over title always fails; its subtitle fails until the mission end gave one.
TEST_F(FrontEndEndPagesTest, TheGameOverTitleFailsAndItsSubtitleNeedsAText)
{
    bool bResult = true;
    for (const char* sz : {"FrontEnd.InGame.GameOver.PopulateTitleText 0", "FrontEnd.InGame.GameOver.PopulateSubtitleText 0"})
    {
        SCOPED_TRACE(sz);
        EXPECT_EQ(Lines{}, Type(sz, &bResult));
        EXPECT_FALSE(bResult);
    }
    Talmor_FrontEnd_InGame::SetGameOverText(0x1234u);
    EXPECT_EQ(Lines{""}, Type("FrontEnd.InGame.GameOver.PopulateSubtitleText 0", &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Lines{"Mission Success / Failed"}, Type("FrontEnd.InGame.MissionComplete.PopulateTitleText 0"));
}

// The pause page's items do nothing without a local player and succeed; the variable is the page's.
TEST_F(FrontEndEndPagesTest, ThePauseItemsRunWithoutALocalPlayer)
{
    bool bResult = false;
    for (const char* sz : {"Frontend.InGame.Pause.OnBack", "Frontend.InGame.Pause.OnBackRequest"})
    {
        SCOPED_TRACE(sz);
        EXPECT_EQ(Lines{}, Type(sz, &bResult));
        EXPECT_TRUE(bResult);
    }
    Type("FrontEnd.InGame.Pause.OtherPlayerPaused 1");
    EXPECT_TRUE(Talmor_FrontEnd_Pause::IsOtherPlayerPaused());
}

namespace
{
// The pause page's items over the real message boxes.
class FrontEndPauseBoxTest : public TalmorMessageBoxTest
{
protected:
    void SetUp() override
    {
        TalmorMessageBoxTest::SetUp();
        Talmor_FrontEnd_Pause::ResetState();
        Talmor_FrontEnd_Pause::RegisterConsoleCommands();
    }
};
} // namespace

// In a multiplayer game the back request asks whether to go back with the generic box (its text,
// priority 2, flags 0x50); while nobody is paused the page's update closes the box, which goes.
// A single-player game asks nothing.
TEST_F(FrontEndPauseBoxTest, TheMultiplayerBackRequestAsksItsQuestionAndThePauseUpdateClosesItFirst)
{
    Talmor_Settings::SetIsSinglePlayer(true);
    Run(u"Frontend.InGame.Pause.OnBackRequest");
    EXPECT_FALSE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());

    const u32 uBoxes = Kelto_GUIMenu_MsgBoxes::GetBoxCount();
    Talmor_Settings::SetIsSinglePlayer(false);
    Run(u"Frontend.InGame.Pause.OnBackRequest");
    ASSERT_TRUE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());
    const Kelto_GUIMenu_MessageBox* pxBox = Kelto_GUIMenu_MsgBoxes::GetFrontBox();
    ASSERT_NE(nullptr, pxBox);
    EXPECT_EQ(0xA3560DB8u, pxBox->GetTextID());
    EXPECT_EQ(2, pxBox->GetPriority());
    EXPECT_EQ(0x50u, pxBox->GetFlags());

    Run(u"Frontend.InGame.Pause.OnUpdate");
    EXPECT_EQ(nullptr, Kelto_GUIMenu_MsgBoxes::GetFrontBox());
    // The closed question went with it (it would otherwise hold one of the boxes' places).
    EXPECT_EQ(uBoxes, Kelto_GUIMenu_MsgBoxes::GetBoxCount());
}
