// The loading screen's objectives and markers as the level's "oinf" chunk gives them through
// the chunk loader, what they set in the game, the page's objective rows and its bounded
// commands.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"
#include "support/kelto_test_asserts.h"
#include "tools/leveldata/talmor_leveldata_objectiveinfo.h"

namespace
{
// Builds an "oinf" chunk word by word, runs it through the level loader and checks three places:
// the loading screen's own lists, the counters and placements in Talmor_Game, and what the console
// commands print. Objectives and markers reach the page straight from the chunk, while a continued
// game's counters and placements reach it from Talmor_Game, on an update that follows
// OnCheckpointRestored. All of this state is static, so the fixture resets it around each test,
// and settings such as single player or continuing must be in place before the load that depends
// on them.
typedef Talmor_FrontEnd_LoadingScreen Loading;
typedef std::vector<std::string> Lines;

// Writes each word low byte first, whatever the host's byte order: 0x11 becomes 11 00 00 00.
std::vector<u8> LoadingTestWords(std::initializer_list<u32> auWords)
{
    std::vector<u8> au;
    for (u32 u : auWords)
        for (u32 b = 0; b < 4; ++b)
            au.push_back((u8)(u >> (8 * b)));
    return au;
}

// Gives the float's bit pattern, so that a float can stand in a list of words: 1.0f becomes
// 0x3F800000. A cast would convert the value to 1 instead.
u32 LoadingTestFloat(f32 f)
{
    u32 u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Version 2: keys 5, 2, 9 (the second with a target of 4 and nine positions, of which the
// ninth is read past), 3 revealed; markers of players 1 and 0 and one of player 7.
std::vector<u8> LoadingTestChunkBody()
{
    // The number of objectives, then the number revealed.
    std::vector<u8> a = LoadingTestWords({3, 3});
    auto Add = [&](std::initializer_list<u32> au) {
        const std::vector<u8> w = LoadingTestWords(au);
        a.insert(a.end(), w.begin(), w.end());
    };
    // Five words an objective: sort key, a word these tests do not check, text hash, target count
    // and number of positions. The keys are out of order so that the sort shows.
    Add({5, 0x11, 0x51, 0, 0});
    // Nine positions are announced and all nine follow, with x running from 0 to 8. The loader
    // must consume the ninth although it keeps eight, or the objective of key 9 would be read from
    // the wrong offset.
    Add({2, 0x11, 0x21, 4, 9});
    for (u32 u = 0; u < 9; ++u)
        Add({LoadingTestFloat((f32)u), LoadingTestFloat(0.0f), LoadingTestFloat(1.0f)});
    Add({9, 0x11, 0x91, 0, 0});
    // The number of markers, each seven words: position, direction and player. The x is 10 plus
    // the player, so a test can tell from x alone whose marker it sees.
    Add({3});
    for (u32 uPlayer : {1u, 0u, 7u})
        Add({LoadingTestFloat(10.0f + (f32)uPlayer), 0, 0, 0, 0, LoadingTestFloat(1.0f), uPlayer});
    return a;
}

// Feeds chunks through the level loader and types console lines at the loading screen.
class FrontEndLoadingScreenTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        LevelDataTest::SetUp();
        Talmor_Game::ResetState();
        Loading::ResetState();
        Talmor_FrontEnd_InGame::ResetState();
        Talmor_Settings::ResetState();
        Talmor_Actor_PlayerLoadoutSelector::Reset();
        Loading::RegisterConsoleCommands();
        Loading::RegisterConsoleVariables();
    }
    void TearDown() override
    {
        Loading::ResetState();
        Talmor_Game::ResetState();
        Talmor_Settings::ResetState();
        LevelDataTest::TearDown();
    }
    // Wraps the body as a whole level file of magic, one chunk and end, so the version and the
    // body pass through the same path as a level's. The version is a parameter because the layout
    // depends on it.
    static void LoadObjectives(u32 uVersion, const std::vector<u8>& aucBody)
    {
        Kelto_Chunk_Memory_Stream x(64, true);
        Talmor_LevelData_WriteMagic(x);
        x.BeginChunk(TALMOR_CHUNK_OINF, uVersion, 0);
        x.Write((u32)aucBody.size(), aucBody.data());
        x.EndChunk();
        Talmor_LevelData_WriteEnd(x);
        LoadFile(Talmor_LevelData_Bytes(x));
    }
    // The keys in stored order, so one comparison checks both the sort and the count.
    static std::vector<u32> Keys()
    {
        std::vector<u32> au;
        for (u32 u = 0; u < Loading::GetNumObjectives(); ++u)
            au.push_back(Loading::GetObjective(u).uSortKey);
        return au;
    }
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        // Discards lines left by earlier commands, so the result holds only what this line prints.
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, pbResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
};
} // namespace

// Sorted by key, positions bounded to 8; a new game takes the counters and placements.
TEST_F(FrontEndLoadingScreenTest, AChunkFillsTheSortedObjectivesAndANewGamesCountersAndPlacements)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    // Values the chunk does not hold: finding 3 and 0 afterwards proves that the load overwrote
    // both.
    Talmor_Game::SetObjectives(7, 7);
    Kelto_TestAssertCapture xAsserts;
    LoadObjectives(2, LoadingTestChunkBody());
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
    EXPECT_EQ((std::vector<u32>{2, 5, 9}), Keys());
    EXPECT_EQ(8u, Loading::GetObjective(0).uNumPositions);
    // Position u has x = u, so index 7 holding 7 shows that the first eight were kept in order.
    EXPECT_EQ(7.0f, Loading::GetObjective(0).axPositions[7].x);
    EXPECT_EQ(4u, Loading::GetObjective(0).uTargetCount);
    EXPECT_EQ(0x91u, Loading::GetObjective(2).uTextHash);
    EXPECT_EQ(3u, Loading::GetRevealedObjectives());
    EXPECT_EQ(3, Talmor_Game::GetTotalObjectives());
    EXPECT_EQ(0, Talmor_Game::GetCompletedObjectives());
    // Three markers in a multiplayer game: players 0 and 1 placed, player 7's dropped.
    ASSERT_EQ(3u, Loading::GetMarkers().size());
    // The file gives player 1's marker first. Finding x = 10 at index 0 shows that markers are
    // placed by player and not by file order.
    EXPECT_EQ(10.0f, Loading::GetMarkers()[0].xPosition.x);
    EXPECT_EQ(11.0f, Loading::GetMarkers()[1].xPosition.x);
    ASSERT_EQ(3u, Talmor_Game::GetNumCheckpointRecords());
    EXPECT_EQ(11.0f, Talmor_Game::GetCheckpointRecord(1).xPosition.x);
    EXPECT_EQ(1, Talmor_Game::GetCheckpointRecord(1).iPlayerValue);

    // Version 3 is not read: everything stays.
    LoadObjectives(3, LoadingTestWords({1, 1, 4, 0, 0, 0}));
    EXPECT_EQ((std::vector<u32>{2, 5, 9}), Keys());
    EXPECT_EQ(3, Talmor_Game::GetTotalObjectives());
}

// Keys 4, 4, 1 with texts A, B, C must come out as C, A, B, which needs a stable sort.
TEST_F(FrontEndLoadingScreenTest, EqualKeysKeepFileOrderAndASinglePlayerGameKeepsOnlyPlayerZero)
{
    Talmor_Settings::SetIsSinglePlayer(true);
    // Version 0 has four words an objective instead of five, and the body ends without a marker
    // list.
    LoadObjectives(0, LoadingTestWords({3, 1, 4, 0, 0xA, 0, 4, 0, 0xB, 0, 1, 0, 0xC, 0}));
    ASSERT_EQ(3u, Loading::GetNumObjectives());
    EXPECT_EQ(0xCu, Loading::GetObjective(0).uTextHash);
    EXPECT_EQ(0xAu, Loading::GetObjective(1).uTextHash);
    EXPECT_EQ(0xBu, Loading::GetObjective(2).uTextHash);

    // The second load replaces the first one's lists. Of the markers of players 1, 0 and 7 only x
    // = 10 remains, so the one kept is chosen by player, not by being first.
    LoadObjectives(2, LoadingTestChunkBody());
    ASSERT_EQ(1u, Loading::GetMarkers().size());
    EXPECT_EQ(10.0f, Loading::GetMarkers()[0].xPosition.x);
    EXPECT_EQ(1u, Talmor_Game::GetNumCheckpointRecords());
}

// Continuing from a checkpoint keeps the game's counters and placements; the restored
// checkpoint's are taken by the page once.
TEST_F(FrontEndLoadingScreenTest, AContinuedGameKeepsItsCountersAndThePageTakesThemOnce)
{
    Talmor_Settings::SetIsSinglePlayer(true);
    // Has to come before the load, which would otherwise set the counters to 3 and 0 and replace
    // the record.
    Talmor_Game::SetContinuingFromCheckpoint();
    Talmor_Game::SetObjectives(2, 1);
    Talmor_CheckpointPlayerRecord xRecord{Kelto_Vector_3(4.0f, 5.0f, 6.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0};
    Talmor_Game::ReserveCheckpointRecords(1);
    Talmor_Game::PushCheckpointRecord(xRecord);
    LoadObjectives(2, LoadingTestChunkBody());
    EXPECT_EQ(2, Talmor_Game::GetTotalObjectives());
    EXPECT_EQ(1, Talmor_Game::GetCompletedObjectives());
    ASSERT_EQ(1u, Talmor_Game::GetNumCheckpointRecords());
    EXPECT_EQ(4.0f, Talmor_Game::GetCheckpointRecord(0).xPosition.x);
    // The page's own count still comes from the chunk, so for now it differs from the game's total
    // of 2.
    EXPECT_EQ(3u, Loading::GetRevealedObjectives());

    // An update alone takes nothing from the game; OnCheckpointRestored has to come first.
    Type("Frontend.LoadingScreen.OnUpdate 0");
    EXPECT_EQ(3u, Loading::GetRevealedObjectives());
    Loading::OnCheckpointRestored();
    Type("Frontend.LoadingScreen.OnUpdate 0");
    EXPECT_EQ(2u, Loading::GetRevealedObjectives());
    EXPECT_EQ(1u, Loading::GetCompletedObjectives());
    ASSERT_EQ(1u, Loading::GetMarkers().size());
    // x = 4 is the pushed record's, so the chunk's marker at x = 10 has been replaced.
    EXPECT_EQ(4.0f, Loading::GetMarkers()[0].xPosition.x);
    // Changed after the values were taken: the next update must leave the page at 1 completed, not
    // 3.
    Talmor_Game::SetObjectives(3, 3);
    Type("Frontend.LoadingScreen.OnUpdate 0");
    EXPECT_EQ(1u, Loading::GetCompletedObjectives());
}

// With 3 revealed and 1 completed, rows 0, 1, 2 are objectives 2, 1, 0 (keys 9, 5, 2), the
// last complete; rows outside the list, and negative ones, show nothing.
TEST_F(FrontEndLoadingScreenTest, ObjectiveRowsListTheNewestFirst)
{
    LoadObjectives(2, LoadingTestChunkBody());
    Talmor_Game::SetContinuingFromCheckpoint();
    Talmor_Game::SetObjectives(3, 1);
    Loading::OnCheckpointRestored();
    Type("Frontend.LoadingScreen.OnUpdate 0");
    struct Row
    {
        const char* szRow;
        Lines asNumber;
        const char* szComplete;
    };
    // With 3 revealed, a row shows objective 3 - 1 - row: row 0 is index 2 (key 9) and row 2 is
    // index 0 (key 2). Only index 0 lies below the completed count of 1. Row 3 would be index -1.
    const Row axRows[] = {
        {"0", {"9"}, "0"}, {"1", {"5"}, "0"}, {"2", {"2"}, "1"}, {"3", {""}, "0"}, {"-1", {""}, "0"},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szRow);
        EXPECT_EQ(x.asNumber, Type(std::string("Frontend.LoadingScreen.Map.DisplayObjectiveNumber ") + x.szRow));
        EXPECT_EQ(Lines{x.szComplete}, Type(std::string("Frontend.LoadingScreen.Map.IsObjectiveComplete ") + x.szRow));
        // Ready is the plain opposite of complete, so rows outside the list answer "1" here
        // although they have no number.
        EXPECT_EQ(Lines{std::string(x.szComplete) == "1" ? "0" : "1"},
                  Type(std::string("Frontend.LoadingScreen.Map.IsObjectiveReady ") + x.szRow));
    }
    EXPECT_EQ(Lines{""}, Type("Frontend.LoadingScreen.Map.DisplayObjectiveText 5"));
    // The game's clean-up empties the lists.
    Loading::ClearLists();
    EXPECT_EQ(0u, Loading::GetNumObjectives());
    EXPECT_TRUE(Loading::GetMarkers().empty());
}

// Item counts exist for items 1 to 6 only; without a local player nothing is confirmed.
TEST_F(FrontEndLoadingScreenTest, ItemCountsAreBoundedAndConfirmingNeedsALocalPlayer)
{
    // Items are numbered from 1 and the array from 0, so index 5 is item 6.
    Talmor_Actor_PlayerLoadoutSelector::GetItemCounts()[5] = 4;
    bool bResult = true;
    // One below the range, one above it and the largest s32; each must fail without printing a
    // line.
    for (const char* sz : {"0", "7", "2147483647"})
    {
        SCOPED_TRACE(sz);
        EXPECT_EQ(Lines{}, Type(std::string("Frontend.LoadingScreen.Loadout.PopulateItemCount ") + sz, &bResult));
        EXPECT_FALSE(bResult);
    }
    EXPECT_EQ(Lines{"4"}, Type("Frontend.LoadingScreen.Loadout.PopulateItemCount 6", &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(4, Kelto_CommandConsole::GetVar_Int("Frontend.LoadingScreen.Loadout.ItemCount_6"));

    // With no local player neither the game's flag nor the page's may change.
    Type("Frontend.LoadingScreen.Loadout.ConfirmLoadout");
    EXPECT_FALSE(Talmor_Game::IsLoadoutConfirmed());
    EXPECT_FALSE(Loading::IsLoadoutConfirmed());
    EXPECT_EQ(Lines{"0"}, Type("Frontend.LoadingScreen.Loadout.ConfirmedLoadout"));

    // Every loadout is confirmed once this machine's is and the match has its start time (the
    // server's sign that every awaited player was served); a single-player game always is.
    struct Case
    {
        bool bSinglePlayer;
        bool bConfirmed;
        f32 fStartTime;
        const char* szAll;
    };
    // In a multiplayer game neither the confirmation nor the start time is enough alone; only the
    // row with both answers "1".
    const Case axCases[] = {
        {false, false, 0.0f, "0"}, {false, true, 0.0f, "0"}, {false, false, 12.5f, "0"},
        {false, true, 12.5f, "1"}, {true, false, 0.0f, "1"},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::string(x.bSinglePlayer ? "single " : "multi ") + (x.bConfirmed ? "confirmed " : "") +
                     std::to_string(x.fStartTime));
        Talmor_Settings::SetIsSinglePlayer(x.bSinglePlayer);
        // Set directly, because the console command does nothing without a local player.
        Talmor_Game::SetLoadoutConfirmed(x.bConfirmed);
        Talmor_Game_Core::SetMatchStartTime(x.fStartTime);
        EXPECT_EQ(Lines{x.szAll}, Type("Frontend.LoadingScreen.Loadout.AllConfirmedLoadout"));
    }
    // The fixture's own TearDown does not reset Talmor_Game_Core, so the start time is put back
    // here.
    Talmor_Game_Core::SetMatchStartTime(0.0f);
}

// The generated level's chunk: read without a report, sorted, bounded to 8 positions, both
// markers of a multiplayer game placed.
TEST_F(FrontEndLoadingScreenTest, TheGeneratedLevelsChunkLoadsWithoutAReport)
{
    // A single-player game would keep only player 0's marker, and the two expected below would not
    // be there.
    Talmor_Settings::SetIsSinglePlayer(false);
    Kelto_Chunk_Memory_Stream x(64, true);
    Talmor_LevelData_WriteMagic(x);
    Talmor_LevelData_WriteObjectiveInfoChunk(x);
    Talmor_LevelData_WriteEnd(x);
    Kelto_TestAssertCapture xAsserts;
    LoadFile(Talmor_LevelData_Bytes(x));
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
    EXPECT_EQ((std::vector<u32>{2, 5, 9}), Keys());
    EXPECT_EQ(Talmor_FrontEnd_LoadingScreen_Objective::MAX_POSITIONS, Loading::GetObjective(0).uNumPositions);
    EXPECT_EQ(TALMOR_LEVELDATA_OBJECTIVES_REVEALED, Loading::GetRevealedObjectives());
    ASSERT_EQ(2u, Loading::GetMarkers().size());
    EXPECT_EQ(1u, Loading::GetMarkers()[1].uPlayer);
    EXPECT_EQ(2u, Talmor_Game::GetNumCheckpointRecords());
}
