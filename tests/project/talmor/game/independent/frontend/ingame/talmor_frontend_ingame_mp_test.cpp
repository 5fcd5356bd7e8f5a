// The "Frontend.MP." items as a menu line or the operator types them: the match time, the
// return-to-lobby countdown, the team answers of a game without teams and the match position;
// and the map and objectives page's objective list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mapandobjectives.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

namespace
{
// Types menu commands at a private console and compares the printed lines and the success flag,
// which are separate answers: a command may print an empty line and succeed, or print nothing and
// fail. The first fixture drives the match items by moving the synced clock against the match's
// start and end times and by adding players to a team. The second creates client objectives with
// texts of their own and reads them back through the objectives page. Both work on static game
// state, which their SetUp and TearDown put in order around each test.
typedef std::vector<std::string> Lines;

// Console tests of the match items, with the clock, rules and teams under the test's control.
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
        // The game's statistics outlive the tests: the local player's kills count from none.
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_FrontEnd_MP::RegisterConsoleCommands();
        Talmor_FrontEnd_MapAndObjectives::RegisterConsoleCommands();
        // Starts each test at second 1000, so that times set by an earlier test do not carry over.
        Kelto_Timers::UpdateSyncedTime(1000.0f, 0.0f, true);
    }
    void TearDown() override
    {
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_Game_Core::ResetState();
        Talmor_Settings::ResetState();
        ConsoleTest::TearDown();
    }
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        // Drops output left from earlier commands, so the returned lines belong to this one alone.
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(sLine);
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, &bResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        if (pbResult)
            *pbResult = bResult;
        return IO().TakeLines();
    }
    // Jumps to an absolute second of the synced clock, so no test has to wait for time to pass.
    static void At(f32 fSeconds) { Kelto_Timers::UpdateSyncedTime(fSeconds, 0.0f, true); }
};
} // namespace

// The time left is the limit less the time since the match's start, cut to whole seconds and never
// below zero.
TEST_F(FrontEndMPTest, TheTimeRemainingIsMinutesAndSecondsOfTheLimit)
{
    bool bResult = false;
    // No time limit is set yet: the item prints an empty line and still succeeds.
    EXPECT_EQ(Lines{""}, Type("Frontend.MP.GameTimeRemaining 0", &bResult));
    EXPECT_TRUE(bResult);
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(600);
    Talmor_Game_Core::SetMatchStartTime(1000.0f);
    // 75.5 s into 600 leaves 524.5 s, which is 8 minutes and 44.5 seconds; the half second is
    // dropped, giving "08:44".
    At(1075.5f);
    EXPECT_EQ(Lines{"08:44"}, Type("Frontend.MP.GameTimeRemaining 0", &bResult));
    EXPECT_TRUE(bResult);
    At(1600.0f);
    EXPECT_EQ(Lines{"00:00"}, Type("Frontend.MP.GameTimeRemaining 0"));
    // 100 s past the limit, the time stays at zero and does not turn negative.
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
    // No end time is set yet, so the countdown stands at its full 15 and has not reached zero.
    EXPECT_EQ(Lines{"15"}, Type("Frontend.MP.PopulateMatchEndTimer 0"));
    EXPECT_EQ(Lines{"0"}, Type("Frontend.MP.EndMatchCountdownZero"));
    Talmor_Game_Core::SetMatchEndTime(2000.0f);
    // The timer is 15 less the time since the end, rounded up: 0.5 s leaves 14.5 and shows "15",
    // 14.5 s leaves 0.5 and shows "1". From 15.0 s on the zero test answers "1", and it keeps
    // doing so when the timer shows "-1".
    const Case axCases[] = {{0.5f, "15", "0"}, {1.5f, "14", "0"}, {14.5f, "1", "0"}, {15.0f, "0", "1"}, {16.0f, "-1", "1"}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fSinceEnd);
        At(2000.0f + x.fSinceEnd);
        EXPECT_EQ(Lines{x.szTimer}, Type("Frontend.MP.PopulateMatchEndTimer 0"));
        EXPECT_EQ(Lines{x.szZero}, Type("Frontend.MP.EndMatchCountdownZero"));
    }
    bool bResult = true;
    // As with the time remaining, a value other than 0 prints nothing and fails.
    EXPECT_EQ(Lines{}, Type("Frontend.MP.PopulateMatchEndTimer 3", &bResult));
    EXPECT_FALSE(bResult);
}

// Without teams the team answers fail without a line; the position is the place in the ranking.
TEST_F(FrontEndMPTest, AGameWithoutTeamsAnswersOnlyThePosition)
{
    Talmor_Multiplayer_Game::Initialise();
    bool bResult = true;
    // The position fails here too, because no player has been added yet; it answers further down
    // once the local player has a place.
    for (const char* sz : {"Frontend.MP.IsTeamVictorious", "Frontend.MP.IsTeamMatchADraw", "Frontend.MP.MatchEndPosition"})
    {
        SCOPED_TRACE(sz);
        EXPECT_EQ(Lines{}, Type(sz, &bResult));
        EXPECT_FALSE(bResult);
    }
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, 77);
    // Player 77 was added first and the local player second, and places count from 1, hence "2".
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, Talmor_Game_Core::GetPlayerGuid());
    EXPECT_EQ(Lines{"2"}, Type("Frontend.MP.MatchEndPosition", &bResult));
    EXPECT_TRUE(bResult);
    // Lobby counts without a lobby: the remote count fails, an index prints nothing and succeeds.
    EXPECT_EQ(Lines{}, Type("Frontend.MP.RemotePlayerKills 0", &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Lines{}, Type("Frontend.MP.PlayerKills 4", &bResult));
    EXPECT_TRUE(bResult);
    // Zero because SetUp cleared the game's statistics, which this count is read from.
    EXPECT_EQ(Lines{"0"}, Type("Frontend.MP.LocalPlayerKills 0"));
    Talmor_Multiplayer_Game::Shutdown();
}

// No objectives: the list's tests say "0" for every position, also a negative one, and the
// objective text is empty.
TEST_F(FrontEndMPTest, TheObjectiveListAnswersForPositionsBeyondIt)
{
    // The empty string leaves the command without a position, and the list's tests still answer
    // "0".
    for (const char* sz : {"0", "3", "-1", ""})
        for (const char* szCmd : {"Frontend.MapAndObjectives.CanRenderReadyObjective",
                                  "Frontend.MapAndObjectives.CanRenderPendingObjective",
                                  "Frontend.MapAndObjectives.CanRenderCompleteObjective"})
        {
            SCOPED_TRACE(std::string(szCmd) + " " + sz);
            EXPECT_EQ(Lines{"0"}, Type(std::string(szCmd) + " " + sz));
        }
    EXPECT_EQ(Lines{""}, Type("Frontend.MapAndObjectives.RenderObjective 3"));
    // Without a position no line is printed at all, unlike position 3 above, which prints an empty
    // one.
    EXPECT_EQ(Lines{}, Type("Frontend.MapAndObjectives.RenderObjective"));
}

namespace
{
// Client objectives A, B and C of sort keys 1, 2 and 3, their texts on the objectives' page.
class FrontEndMapObjectivesTest : public kelto_objective_test::ObjectiveFixture
{
protected:
    // ObjectiveFixture is not a console test, so the console is brought up here. The factory has
    // to be set before Initialise for the console to write to the test's IO.
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Talmor_FrontEnd_MapAndObjectives::RegisterConsoleCommands();
        Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(uKELTO_OBJECTIVE_TEXT_PAGE, 3, 32);
        ASSERT_NE(pxPage, nullptr);
        // Three strings in one array, each a letter and its terminator; the literal adds the last
        // terminator itself.
        const char16_t awcTexts[] = u"A\0B\0C";
        std::memcpy(pxPage->GetStringBuffer(), awcTexts, sizeof(awcTexts));
        // The strings are added by pointers into the page's own buffer, so the copy comes first.
        // Each takes two characters, so text u starts at 2 * u: A at 0, B at 2, C at 4.
        const auto* pwc = reinterpret_cast<const Kelto_UnicodeChar*>(pxPage->GetStringBuffer());
        for (u32 u = 0; u < 3; ++u)
            pxPage->AddString(0x0B1EC700u + u, pwc + 2 * u);
    }
    void TearDown() override
    {
        ObjectiveFixture::TearDown();
        // The console goes down before its factory is taken away, and the text page added in SetUp
        // is released last.
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_HashedLocalisedText::ReleaseAll();
    }
    Lines Type(const std::string& sLine)
    {
        // Clears earlier output through the current test IO, since this fixture has no IO() of its
        // own from ConsoleTest.
        Kelto_TestConsoleIO::Current()->TakeLines();
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLine(Kelto_ToWide(sLine).c_str(), false, false, &bResult, nullptr,
                                          KELTO_CONSOLE_ACCESS_CONSOLE);
        return Kelto_TestConsoleIO::Current()->TakeLines();
    }
};
} // namespace

// Position 0 is the highest key; a target shows the progress.
TEST_F(FrontEndMapObjectivesTest, ObjectivesCountFromTheHighestKey)
{
    // Creates A complete, B ready with 2 of 5 done, and C ready. Sort key and text rise together,
    // so a printed letter tells which key was found.
    for (u32 u = 0; u < 3; ++u)
    {
        kelto_objective_test::ClientDesc d;
        d.uNumber = u + 1;
        d.uText = 0x0B1EC700u + u;
        d.ucState = u == 0 ? KELTO_OBJECTIVE_COMPLETE : KELTO_OBJECTIVE_READY;
        d.uCurrent = u == 1 ? 2 : 0;
        d.uTarget = u == 1 ? 5 : 0;
        ASSERT_NE(CreateClient<Kelto_ClientEntity_Objective>(7100 + u, KeltoEntityClass_Objective,
                                                             kelto_objective_test::ObjectiveCreateBody(d)),
                  nullptr);
    }
    // Position 0 is key 3 (C), position 1 is key 2 (B) and position 2 is key 1 (A).
    EXPECT_EQ(Lines{"C"}, Type("Frontend.MapAndObjectives.RenderObjective 0"));
    // Only B has a target, so only its text gets the progress added; C, with a target of 0, prints
    // the bare text.
    EXPECT_EQ(Lines{"B (2 / 5)"}, Type("Frontend.MapAndObjectives.RenderObjective 1"));
    EXPECT_EQ(Lines{""}, Type("Frontend.MapAndObjectives.RenderObjective 3"));
    EXPECT_EQ(Lines{"1"}, Type("Frontend.MapAndObjectives.CanRenderReadyObjective 0"));
    EXPECT_EQ(Lines{"1"}, Type("Frontend.MapAndObjectives.CanRenderCompleteObjective 2"));
    // Position 2 is A, which is complete, so the ready test must refuse what the complete test has
    // just accepted.
    EXPECT_EQ(Lines{"0"}, Type("Frontend.MapAndObjectives.CanRenderReadyObjective 2"));
    // A negative position answers "0" with objectives present too, not only with an empty list.
    EXPECT_EQ(Lines{"0"}, Type("Frontend.MapAndObjectives.CanRenderReadyObjective -1"));
}
