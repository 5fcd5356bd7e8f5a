// The "Frontend.MP." items as a menu line or the operator types them: the match time, the
// return-to-lobby countdown, the team answers of a game without teams and the match position;
// and the map and objectives page's objective list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mapandobjectives.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"

namespace
{
typedef std::vector<std::string> Lines;

class FrontEndMPTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Talmor_Game_Core::ResetState();
        Talmor_Settings::ResetState();
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);
        Talmor_FrontEnd_MP::RegisterConsoleCommands();
        Talmor_FrontEnd_MapAndObjectives::RegisterConsoleCommands();
        Kelto_Timers::UpdateSyncedTime(1000.0f, 0.0f, true);
    }
    void TearDown() override
    {
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);
        Talmor_Game_Core::ResetState();
        Talmor_Settings::ResetState();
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
    static void At(f32 fSeconds) { Kelto_Timers::UpdateSyncedTime(fSeconds, 0.0f, true); }
};
} // namespace

TEST_F(FrontEndMPTest, TheTimeRemainingIsMinutesAndSecondsOfTheLimit)
{
    bool bResult = false;
    EXPECT_EQ(Lines{""}, Type("Frontend.MP.GameTimeRemaining 0", &bResult));
    EXPECT_TRUE(bResult);
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(600);
    Talmor_Game_Core::SetMatchStartTime(1000.0f);
    At(1075.5f);
    EXPECT_EQ(Lines{"08:44"}, Type("Frontend.MP.GameTimeRemaining 0", &bResult));
    EXPECT_TRUE(bResult);
    At(1600.0f);
    EXPECT_EQ(Lines{"00:00"}, Type("Frontend.MP.GameTimeRemaining 0"));
    At(1700.0f);
    EXPECT_EQ(Lines{"00:00"}, Type("Frontend.MP.GameTimeRemaining 0"));
    // A value other than 0 fails silently; none asks for the help.
    EXPECT_EQ(Lines{}, Type("Frontend.MP.GameTimeRemaining 1", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Lines{"List time remaining in match"}, Type("Frontend.MP.GameTimeRemaining"));
}

// 15 s from the match's end until the return to the lobby, rounded up, negative once over.
TEST_F(FrontEndMPTest, TheEndTimerCountsTheFifteenSecondsAfterTheEnd)
{
    struct Case
    {
        f32 fSinceEnd;
        const char* szTimer;
        const char* szZero;
    };
    EXPECT_EQ(Lines{"15"}, Type("Frontend.MP.PopulateMatchEndTimer 0"));
    EXPECT_EQ(Lines{"0"}, Type("Frontend.MP.EndMatchCountdownZero"));
    Talmor_Game_Core::SetMatchEndTime(2000.0f);
    const Case axCases[] = {{0.5f, "15", "0"}, {1.5f, "14", "0"}, {14.5f, "1", "0"}, {15.0f, "0", "1"}, {16.0f, "-1", "1"}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fSinceEnd);
        At(2000.0f + x.fSinceEnd);
        EXPECT_EQ(Lines{x.szTimer}, Type("Frontend.MP.PopulateMatchEndTimer 0"));
        EXPECT_EQ(Lines{x.szZero}, Type("Frontend.MP.EndMatchCountdownZero"));
    }
    bool bResult = true;
    EXPECT_EQ(Lines{}, Type("Frontend.MP.PopulateMatchEndTimer 3", &bResult));
    EXPECT_FALSE(bResult);
}

// Without teams the team answers fail without a line; the position is the place in the ranking.
TEST_F(FrontEndMPTest, AGameWithoutTeamsAnswersOnlyThePosition)
{
    Talmor_Multiplayer_Game::Initialise();
    bool bResult = true;
    for (const char* sz : {"Frontend.MP.IsTeamVictorious", "Frontend.MP.IsTeamMatchADraw", "Frontend.MP.MatchEndPosition"})
    {
        SCOPED_TRACE(sz);
        EXPECT_EQ(Lines{}, Type(sz, &bResult));
        EXPECT_FALSE(bResult);
    }
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, 77);
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, Talmor_Game_Core::GetPlayerGuid());
    EXPECT_EQ(Lines{"2"}, Type("Frontend.MP.MatchEndPosition", &bResult));
    EXPECT_TRUE(bResult);
    // Lobby counts without a lobby: the remote count fails, an index prints nothing and succeeds.
    EXPECT_EQ(Lines{}, Type("Frontend.MP.RemotePlayerKills 0", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Lines{}, Type("Frontend.MP.PlayerKills 4", &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Lines{"0"}, Type("Frontend.MP.LocalPlayerKills 0"));
    Talmor_Multiplayer_Game::Shutdown();
}

// No objectives: the list's tests say "0" for every position, also a negative one, and the
// objective text is empty.
TEST_F(FrontEndMPTest, TheObjectiveListAnswersForPositionsBeyondIt)
{
    for (const char* sz : {"0", "3", "-1", ""})
        for (const char* szCmd : {"Frontend.MapAndObjectives.CanRenderReadyObjective",
                                  "Frontend.MapAndObjectives.CanRenderPendingObjective",
                                  "Frontend.MapAndObjectives.CanRenderCompleteObjective"})
        {
            SCOPED_TRACE(std::string(szCmd) + " " + sz);
            EXPECT_EQ(Lines{"0"}, Type(std::string(szCmd) + " " + sz));
        }
    EXPECT_EQ(Lines{""}, Type("Frontend.MapAndObjectives.RenderObjective 3"));
    EXPECT_EQ(Lines{}, Type("Frontend.MapAndObjectives.RenderObjective"));
}
