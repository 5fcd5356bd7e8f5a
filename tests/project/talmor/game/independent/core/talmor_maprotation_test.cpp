/*
 * Drives the map rotation mostly through the console commands a host types, then checks both the
 * printed answers and the state they leave in Talmor_MapRotation. A test loads a small set of
 * levels first, since commands look maps up there, and then adds entries by command or directly by
 * level hash. Later tests bracket commands between BeginMatch and EndMatch to show that a running
 * match keeps its entry while the choice of the next one changes. The last test runs configuration
 * files, whose lines are matched to the entries they added before. The rotation and the game rules
 * are static state, so what one step leaves is what the next one sees.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "kelto/independent/interface/kelto_cfgfilereader.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Ends each line with a newline, so a search in the result cannot match text that runs from one
// printed line into the next.
std::string Joined(const std::vector<std::string>& asLines)
{
    std::string s;
    for (const std::string& sLine : asLines)
        s += sLine + "\n";
    return s;
}

// GoogleTest builds a new fixture object for each test, so SetUp registers the commands again
// before every test body.
class MapRotationTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the registrations. The tests reach the rotation and
        // the settings by the names registered here, so a test body can type them at once.
        LevelDataTest::SetUp();
        Talmor_MapRotation::RegisterConsoleCommands();
        Talmor_Settings::RegisterConsoleItems();
    }
    // The lines a call printed.
    template <class Call>
    static std::vector<std::string> Capture(Call fnCall)
    {
        // Drops the lines still waiting from earlier calls. Without this, a test that expects
        // fnCall to print nothing would see older output and fail.
        IO().TakeLines();
        fnCall();
        return IO().TakeLines();
    }
};
} // namespace

TEST_F(MapRotationTest, DefaultDataListsAddsAndRefuses)
{
    LoadLevels(Talmor_LevelData_DefaultLevels());

    // The padding between name and player count is part of the text searched for below, so
    // changing the column widths of the list breaks this test.
    const std::string sList = Joined(Run("MapRotation.ListMaps"));
    EXPECT_NE(std::string::npos, sList.find("Available maps:")) << sList;
    EXPECT_NE(std::string::npos, sList.find(" Quarry               (2  players) COOP")) << sList;

    bool bResult = false;
    // The first entry of an empty rotation also becomes the next map, which is why one command
    // answers with two lines.
    std::vector<std::string> asLines = Run("MapRotation.AddMap Quarry COOP TL=600 SL=50", &bResult);
    ASSERT_EQ(2u, asLines.size()) << Joined(asLines);
    EXPECT_EQ("Map added to rotation (slot 0)", asLines[0]);
    EXPECT_EQ("Next map will be Quarry (COOP)", asLines[1]);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(600, Talmor_MapRotation::GetMapTimeLimit(0));
    EXPECT_EQ(50, Talmor_MapRotation::GetMapScoreLimit(0));

    // The line gives no TL, and the entry stores -1 for that. This differs from 0, which is a
    // limit that can be typed.
    asLines = Run("MapRotation.AddMap TestLevel1 COOP", &bResult);
    EXPECT_EQ("Map added to rotation (slot 1)", asLines.at(0));
    EXPECT_EQ(-1, Talmor_MapRotation::GetMapTimeLimit(1));

    // The refusal is the whole answer, and the rotation still holds two entries. The removals
    // below depend on that count.
    asLines = Run("MapRotation.AddMap Nowhere COOP", &bResult);
    EXPECT_EQ(std::vector<std::string>{"Unknown map Nowhere"}, asLines);
    EXPECT_FALSE(bResult);

    // Takes out TestLevel1 and leaves Quarry alone in slot 0, so the next removal would empty the
    // rotation and is refused. Clearing has its own command, which may empty it.
    Run("MapRotation.RemoveMap 1");
    asLines = Run("MapRotation.RemoveMap 0", &bResult);
    EXPECT_EQ(std::vector<std::string>{"Cannot remove the last map from rotation"}, asLines);
    EXPECT_FALSE(bResult);

    EXPECT_EQ(std::vector<std::string>{"1"}, Run("Talmor.Settings.IsCampaign"));
}

// The names come from the level data's text chunk: the display name is printed and finds the level.
TEST_F(MapRotationTest, LevelsAreAnnouncedAndFoundByTheirDisplayNames)
{
    LoadLevels(Talmor_LevelData_DefaultLevels());
    // The mission name is typed but the display name is announced.
    EXPECT_EQ((std::vector<std::string>{"Map added to rotation (slot 0)", "Next map will be Test Level One (COOP)"}),
              Run("MapRotation.AddMap TestLevel1 COOP"));
    // Quotes keep a name with spaces together as one argument. Slot 0 stays the next map, so a
    // second add announces nothing further.
    EXPECT_EQ(std::vector<std::string>{"Map added to rotation (slot 1)"}, Run("MapRotation.AddMap \"Test Level Two\" COOP"));
    // The entry holds the hash of the mission name even though the display name was typed, so code
    // comparing level IDs must hash the mission name.
    EXPECT_EQ(Kelto_GetHashID("TestLevel2"), Talmor_MapRotation::GetMapLevelID(1));
}

// Calls the parser directly with the text that follows the command name. No levels are loaded, so
// a map name is taken as written and not looked up here.
TEST_F(MapRotationTest, AddMapParsing)
{
    struct Case
    {
        const char* szText;
        const char* szMap;
        // 0 is co-op, and 4 is what the parser leaves when it recognises no game type.
        u32 uGameType;
        s32 iTimeLimit;
        s32 iScoreLimit;
        // Tells a refused TL from one that was not given, since both leave iTimeLimit at -1.
        bool bTimeInvalid;
    };
    // Numbers may carry a plus sign or be hexadecimal: 0x1F gives 31. A leading zero (012) or
    // trailing letters (12x) make the limit invalid. Keys are case sensitive, so tl=12 is passed
    // over without being flagged, while the game type is accepted in lower case. An unclosed quote
    // takes the rest of the line as the map name, which leaves no game type and gives 4.
    const Case axCases[] = {
        {"Quarry COOP", "Quarry", 0, -1, -1, false},
        {"\"Test Level One\" cooperative SL=5 TL=30", "Test Level One", 0, 30, 5, false},
        {"\"Open quote coop", "Open quote coop", 4, -1, -1, false},
        {"Quarry coop TL=+12", "Quarry", 0, 12, -1, false},
        {"Quarry COOP TL=-12", "Quarry", 0, -1, -1, true},
        {"Quarry COOP TL=0x1F", "Quarry", 0, 31, -1, false},
        {"Quarry COOP TL=0", "Quarry", 0, 0, -1, false},
        {"Quarry COOP TL=012", "Quarry", 0, -1, -1, true},
        {"Quarry COOP TL=12x", "Quarry", 0, -1, -1, true},
        {"Quarry COOP tl=12", "Quarry", 0, -1, -1, false},
        {"Quarry KILLTALLY", "Quarry", 4, -1, -1, false},
        {"Quarry", "Quarry", 4, -1, -1, false},
        {"Quarry CO", "Quarry", 4, -1, -1, false},
    };
    for (const Case& c : axCases)
    {
        // A new request for each row, so a limit or flag from the row before cannot make this one
        // pass.
        Talmor_MapRotation::AddMapRequest x;
        const bool bParsed = Talmor_MapRotation::ParseAddMap(c.szText, x);
        // Parsing fails exactly for the rows without a known game type. A bad time limit still
        // returns true and is reported through its flag, so a caller has to check both.
        EXPECT_EQ(c.uGameType != 4, bParsed) << c.szText;
        // The name is filled in even when parsing fails, as the rows with game type 4 show.
        EXPECT_STREQ(c.szMap, x.acMapName) << c.szText;
        EXPECT_EQ(c.uGameType, x.uGameType) << c.szText;
        EXPECT_EQ(c.iTimeLimit, x.iTimeLimit) << c.szText;
        EXPECT_EQ(c.iScoreLimit, x.iScoreLimit) << c.szText;
        EXPECT_EQ(c.bTimeInvalid, x.bTimeLimitInvalid) << c.szText;
    }
}

TEST_F(MapRotationTest, DisplayNameOverwatchAndGameTypeRefusals)
{
    // The second argument is the level's game type. TestLevel makes the display name from the
    // mission name plus " Name", which the next command and later tests rely on.
    LoadLevels({TestLevel("Coop", 0), TestLevel("Watch", 3)});
    bool bResult = true;
    // Names are matched without regard to case: "coop name" finds the level displayed as "Coop
    // Name".
    EXPECT_EQ("Map added to rotation (slot 0)", Run("MapRotation.AddMap \"coop name\" COOP", &bResult).at(0));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(std::vector<std::string>{"Map Watch cannot be used with gametype COOP"},
              Run("MapRotation.AddMap Watch COOP", &bResult));
    EXPECT_EQ(std::vector<std::string>{"Must specify a valid gametype."}, Run("MapRotation.AddMap Coop", &bResult));
    EXPECT_FALSE(bResult);
    // Still the one entry from the first command, so neither refusal left anything behind.
    EXPECT_EQ(1u, Talmor_MapRotation::GetNumMapsInRotation());
    // A level that cannot be played as co-op is left out of the list as well as refused by AddMap.
    const std::string sList = Joined(Run("MapRotation.ListMaps"));
    EXPECT_EQ(std::string::npos, sList.find("Watch")) << sList;
}

// The shipped data has one campaign level and many more test levels; the campaign list of 15
// must not overflow, and every level must still be hostable as co-op.
TEST_F(MapRotationTest, TheShippedLevelsOutsideTheCampaignFitTheCampaignListAndAreHostedAsCoop)
{
    // Has to exist before LoadLevels, because an overflowing list reports itself through an assert
    // raised during loading.
    Kelto_TestAssertCapture xAsserts;
    const std::vector<Talmor_LevelData_Level> axLevels = Talmor_LevelData_DefaultLevels();
    // Guards the test itself: with no more levels than the list can hold, the overflow check below
    // would pass without proving anything.
    ASSERT_GT(axLevels.size(), (size_t)Talmor_LevelList::COOP_CAMPAIGN_CAPACITY);
    LoadLevels(axLevels);
    EXPECT_FALSE(xAsserts.Has("Array size has reached capacity")) << xAsserts.Text();
    ASSERT_EQ(1u, Talmor_LevelList::GetNumCampaignLevels(true));
    EXPECT_EQ(Kelto_GetHashID("Quarry"), Talmor_LevelList::GetCampaignLevelHash(0, true));
    // With -1 the count takes in levels of every game type.
    EXPECT_EQ(axLevels.size(), (size_t)Talmor_LevelList::GetNumLevels(-1));

    const std::string sList = Joined(Run("MapRotation.ListMaps"));
    bool bResult = false;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        EXPECT_NE(std::string::npos, sList.find(" " + rxLevel.sDisplayName)) << rxLevel.sMission;
        // Clearing on each pass puts the level under test in slot 0, where its game type is read
        // below, and keeps the loop from running into the rotation's size limit.
        Run("MapRotation.ClearMapRotation");
        const std::vector<std::string> asLines = Run("MapRotation.AddMap " + rxLevel.sMission + " COOP", &bResult);
        EXPECT_TRUE(bResult) << rxLevel.sMission << ": " << Joined(asLines);
        EXPECT_EQ(0u, Talmor_MapRotation::GetMapGameType(0)) << rxLevel.sMission;
    }
    // Hosting one keeps the match co-op.
    Talmor_Settings::SetLevel("envs\\TestGrounds\\TestLevel7.pc");
    EXPECT_EQ(0u, Talmor_Settings::GetGameType());
    // A level of another game type is still refused.
    LoadLevels({TestLevel("Watch", 3), TestLevel("Aside", Talmor_Asset_Metadata_Level::GAMEMODE_OUTSIDE_CAMPAIGN)});
    EXPECT_EQ(std::vector<std::string>{"Map Watch cannot be used with gametype COOP"},
              Run("MapRotation.AddMap Watch COOP", &bResult));
    // A level outside the campaign has no index in the campaign list, and -1 says so.
    EXPECT_EQ(-1, Talmor_LevelList::GetCampaignLevelIndex(Kelto_GetHashID("Aside"), true));
}

TEST_F(MapRotationTest, SixtyFifthEntryIsRefused)
{
    LoadLevels({TestLevel("Coop", 0)});
    // The same map may fill every slot, as duplicates are separate entries. ASSERT_TRUE stops at
    // the first add that fails, so the refusal below is known to come from a full queue.
    for (u32 u = 0; u < Talmor_MapRotation::MAX_MAPS; ++u)
        ASSERT_TRUE(Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("Coop"), 0, -1, -1, 2));
    bool bResult = true;
    EXPECT_EQ(std::vector<std::string>{"Map rotation queue is full, cannot add Coop"},
              Run("MapRotation.AddMap Coop COOP", &bResult));
    EXPECT_FALSE(bResult);
    // Written as a number rather than as MAX_MAPS, so changing the constant fails here and has to
    // be a deliberate step.
    EXPECT_EQ(64u, Talmor_MapRotation::GetNumMapsInRotation());
}

TEST_F(MapRotationTest, RemovingTheCurrentSlotKeepsPointingAtTheNextMap)
{
    LoadLevels({TestLevel("A", 0), TestLevel("B", 0), TestLevel("C", 0)});
    for (const char* sz : {"A", "B", "C"})
        Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID(sz), 0, -1, -1, 2);
    // Makes B the next map. Removing slot 1 then moves C from slot 2 into slot 1, so the index
    // keeps its value but names another map, and that change is announced.
    Talmor_MapRotation::SetRotationIndex(1);
    const std::vector<std::string> asLines = Run("MapRotation.RemoveMap 1");
    EXPECT_EQ(std::vector<std::string>{"Next map will be C Name (COOP)"}, asLines);
    EXPECT_EQ(2u, Talmor_MapRotation::GetNumMapsInRotation());
    EXPECT_EQ(1u, Talmor_MapRotation::GetRotationIndex());
    EXPECT_EQ(Kelto_GetHashID("C"), Talmor_MapRotation::GetMapLevelID(1));

    // Clearing keeps the index; the next entry makes slot 0 current anyway.
    Run("MapRotation.ClearMapRotation");
    // The index now points past the end of an empty rotation, so code that reads it must check the
    // number of maps first.
    EXPECT_EQ(1u, Talmor_MapRotation::GetRotationIndex());
    Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("B"), 0, -1, -1, 2);
    EXPECT_EQ(0u, Talmor_MapRotation::GetRotationIndex());
}

TEST_F(MapRotationTest, ListShowsCarriedLimitsInBrackets)
{
    LoadLevels({TestLevel("A", 0), TestLevel("B", 0)});
    // The game rules are static and outlive this test, so their values are saved here and put back
    // at the end.
    const u32 uOldTime = Talmor_Multiplayer_GameRules::GetTimeLimitSecs();
    const u32 uOldScore = Talmor_Multiplayer_GameRules::GetScoreLimit();
    // Limits in force before any entry sets its own. A brings its own time limit, so 900 shows
    // nowhere in the list, while its missing score limit shows as the 7 set here.
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(900);
    Talmor_Multiplayer_GameRules::SetScoreLimit(7);
    Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("A"), 0, 600, -1, 2);
    Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("B"), 0, -1, 20, 2);
    const std::vector<std::string> asLines = Run("MapRotation.ListMapRotation");
    ASSERT_EQ(5u, asLines.size()) << Joined(asLines);
    EXPECT_EQ("2 maps in rotation:", asLines[0]);
    EXPECT_EQ(" 0: A Name               COOP    TL=600  (SL=  7)", asLines[1]);
    // B has no time limit of its own and shows A's 600 in brackets. Limits carry from entry to
    // entry, not from the rules that were set at the start.
    EXPECT_EQ(" 1: B Name               COOP   (TL=600)  SL= 20", asLines[2]);
    EXPECT_EQ("(Limits in brackets are using the settings from the previous map)", asLines[3]);
    EXPECT_EQ("Current rotation index = 0.", asLines[4]);
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(uOldTime);
    Talmor_Multiplayer_GameRules::SetScoreLimit(uOldScore);
}

// A limit typed wrong would otherwise become no limit (or another one): the map is not added.
TEST_F(MapRotationTest, AMapWithABadLimitIsNotAdded)
{
    LoadLevels({TestLevel("A", 0)});
    struct Case
    {
        const char* szLimits;
        std::vector<std::string> asLines;
    };
    // 2147483648 is one more than a signed 32-bit value can hold. A typed -1 is refused although
    // the entry uses -1 inside for "not given". When both limits are bad, both are reported before
    // the map is refused.
    const Case axCases[] = {
        {"TL=-5", {"Invalid timelimit.", "Map A not added."}},
        {"TL=99999999999999", {"Invalid timelimit.", "Map A not added."}},
        {"TL=2147483648", {"Invalid timelimit.", "Map A not added."}},
        {"TL=0600", {"Invalid timelimit.", "Map A not added."}},
        {"TL=", {"Invalid timelimit.", "Map A not added."}},
        {"TL=60s", {"Invalid timelimit.", "Map A not added."}},
        {"SL=-1", {"Invalid scorelimit.", "Map A not added."}},
        {"TL=60 SL=x", {"Invalid scorelimit.", "Map A not added."}},
        {"TL=-1 SL=-1", {"Invalid timelimit.", "Invalid scorelimit.", "Map A not added."}},
    };
    for (const Case& c : axCases)
    {
        // Starts as true, so the false checked below must have been written by the command.
        bool bResult = true;
        EXPECT_EQ(c.asLines, Run(std::string("MapRotation.AddMap A COOP ") + c.szLimits, &bResult)) << c.szLimits;
        EXPECT_FALSE(bResult) << c.szLimits;
        EXPECT_EQ(0u, Talmor_MapRotation::GetNumMapsInRotation()) << c.szLimits;
    }
    bool bResult = false;
    // The largest signed 32-bit value and zero are the ends of the accepted range, and both are
    // stored unchanged.
    EXPECT_EQ((std::vector<std::string>{"Map added to rotation (slot 0)", "Next map will be A Name (COOP)"}),
              Run("MapRotation.AddMap A COOP TL=2147483647 SL=0", &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(2147483647, Talmor_MapRotation::GetMapTimeLimit(0));
    EXPECT_EQ(0, Talmor_MapRotation::GetMapScoreLimit(0));
}

// During a match the rotation's commands choose what follows it: the running match keeps its
// map and its rules, and the announced next map is the one its end applies.
TEST_F(MapRotationTest, CommandsDuringAMatchChangeOnlyWhatFollowsIt)
{
    LoadLevels({TestLevel("A", 0), TestLevel("B", 0), TestLevel("C", 0)});
    // One match per row: it starts on slot uPlaying, the commands are typed while it runs, and
    // szNext names the map that must follow.
    struct Case
    {
        const char* szName;
        u32 uPlaying;                      // the slot whose match runs
        std::vector<std::string> asTyped;  // during the match
        std::vector<std::string> asSaid;   // their answers, together
        const char* szNext;                // the mission the match's end applies
        u32 uMaps;                         // left in the rotation
    };
    // Removals shift later slots down, and the choice follows its map. With B running in slot 1,
    // removing slot 0 moves B to 0 and C to 1; C still comes next, so nothing is said. Removing a
    // running or chosen slot hands the turn to the entry that slides into its place, or to slot 0
    // if it was the last. Choosing the running slot plays the same map again.
    const Case axCases[] = {
        {"nothing typed", 0, {}, {}, "B", 3},
        {"a slot chosen", 0, {"MapRotation.RotateMapIndex 2"}, {"Next map will be C Name (COOP)"}, "C", 3},
        {"the running slot chosen", 1, {"MapRotation.RotateMapIndex 1"}, {"Next map will be B Name (COOP)"}, "B", 3},
        {"a chosen slot then another", 0, {"MapRotation.RotateMapIndex 2", "MapRotation.RotateMapIndex 1"},
         {"Next map will be C Name (COOP)", "Next map will be B Name (COOP)"}, "B", 3},
        {"the running slot removed", 0, {"MapRotation.RemoveMap 0"}, {"Next map will be B Name (COOP)"}, "B", 2},
        {"the last slot, running, removed", 2, {"MapRotation.RemoveMap 2"}, {"Next map will be A Name (COOP)"}, "A", 2},
        {"a slot before the running one removed", 1, {"MapRotation.RemoveMap 0"}, {}, "C", 2},
        {"a slot after the chosen one removed", 0, {"MapRotation.RotateMapIndex 1", "MapRotation.RemoveMap 2"},
         {"Next map will be B Name (COOP)"}, "B", 2},
        {"a slot before the chosen one removed", 1, {"MapRotation.RotateMapIndex 2", "MapRotation.RemoveMap 0"},
         {"Next map will be C Name (COOP)"}, "C", 2},
        {"the chosen slot removed", 0, {"MapRotation.RotateMapIndex 1", "MapRotation.RemoveMap 1"},
         {"Next map will be B Name (COOP)", "Next map will be C Name (COOP)"}, "C", 2},
        {"a slot out of range", 0, {"MapRotation.RotateMapIndex 3"}, {"Invalid value, max is 2."}, "B", 3},
    };
    for (const Case& c : axCases)
    {
        // Each row starts from an empty rotation with no match running, as the row before left its
        // own entries and index.
        Talmor_MapRotation::ResetState();
        // Each map has a different time limit, so the limit found in the game rules tells which
        // entry was applied last.
        const s32 aiLimits[] = {600, 300, 15};
        for (u32 u = 0; u < 3; ++u)
            Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID(std::string(1, (char)('A' + u)).c_str()), 0,
                                                 aiLimits[u], -1, 2);
        // The index must be set before BeginMatch, as the match takes its entry from it. From then
        // on commands affect what comes next.
        Talmor_MapRotation::SetRotationIndex(c.uPlaying);
        Talmor_MapRotation::BeginMatch();
        std::vector<std::string> asSaid;
        for (const std::string& sLine : c.asTyped)
            for (const std::string& sAnswer : Run(sLine))
                asSaid.push_back(sAnswer);
        EXPECT_EQ(c.asSaid, asSaid) << c.szName;
        // While a match runs this gives the entry being played, even in the rows where its slot
        // has been removed. The entry therefore has to outlive the slot.
        const Talmor_MapRotation_Entry* pxPlaying = Talmor_MapRotation::GetCurrentEntry();
        ASSERT_NE(nullptr, pxPlaying) << c.szName;
        EXPECT_EQ(Kelto_GetHashID(std::string(1, (char)('A' + c.uPlaying)).c_str()), pxPlaying->uLevelID) << c.szName;
        EXPECT_EQ(aiLimits[c.uPlaying], pxPlaying->iTimeLimit) << c.szName;
        // The running match keeps its own time limit in the rules, so a command that picks another
        // map must not apply that map's limits early.
        EXPECT_EQ((u32)aiLimits[c.uPlaying], Talmor_Multiplayer_GameRules::GetTimeLimitSecs()) << c.szName;
        EXPECT_EQ(c.uMaps, Talmor_MapRotation::GetNumMapsInRotation()) << c.szName;

        const std::string sNextName = std::string(c.szNext) + " Name";
        // The end of a match names the next map even when a command already announced it, and even
        // when nothing was typed.
        EXPECT_EQ(std::vector<std::string>{"Next map will be " + sNextName + " (COOP)"},
                  Capture([] { Talmor_MapRotation::EndMatch(true); }))
            << c.szName;
        EXPECT_FALSE(Talmor_MapRotation::IsMatchRunning());
        const u32 uIndex = Talmor_MapRotation::GetRotationIndex();
        EXPECT_EQ(Kelto_GetHashID(c.szNext), Talmor_MapRotation::GetMapLevelID(uIndex)) << c.szName;
        // The next entry's limits are applied as the match ends. For C the index is 'C' - 'A' = 2,
        // so the rules must now hold 15.
        EXPECT_EQ((u32)aiLimits[c.szNext[0] - 'A'], Talmor_Multiplayer_GameRules::GetTimeLimitSecs()) << c.szName;
    }
}

// A match whose lobby was lost ends without a step of the rotation, unless a map was chosen.
TEST_F(MapRotationTest, AMatchEndedWithoutAStepKeepsItsMapUnlessAnotherWasChosen)
{
    LoadLevels({TestLevel("A", 0), TestLevel("B", 0)});
    Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("A"), 0, -1, -1, 2);
    Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("B"), 0, -1, -1, 2);
    Talmor_MapRotation::BeginMatch();
    // Without a step the match ends silently on slot 0, and true says that a next match can start.
    EXPECT_TRUE(Capture([] { EXPECT_TRUE(Talmor_MapRotation::EndMatch(false)); }).empty());
    EXPECT_EQ(0u, Talmor_MapRotation::GetRotationIndex());

    Talmor_MapRotation::BeginMatch();
    Run("MapRotation.RotateMapIndex 1");
    // The map chosen during the match is applied although no step was asked for, so passing false
    // does not discard a host's choice.
    EXPECT_EQ(std::vector<std::string>{"Next map will be B Name (COOP)"},
              Capture([] { Talmor_MapRotation::EndMatch(false); }));
    EXPECT_EQ(1u, Talmor_MapRotation::GetRotationIndex());

    // A rotation emptied during the match, and filled again, has its first entry next.
    Talmor_MapRotation::BeginMatch();
    Run("MapRotation.ClearMapRotation");
    // Clearing the rotation does not take the entry from the running match: B is still being
    // played.
    ASSERT_NE(nullptr, Talmor_MapRotation::GetCurrentEntry());
    EXPECT_EQ(Kelto_GetHashID("B"), Talmor_MapRotation::GetCurrentEntry()->uLevelID);
    EXPECT_EQ((std::vector<std::string>{"Map added to rotation (slot 0)", "Next map will be A Name (COOP)"}),
              Run("MapRotation.AddMap A COOP"));
    EXPECT_EQ(std::vector<std::string>{"Next map will be A Name (COOP)"},
              Capture([] { Talmor_MapRotation::EndMatch(true); }));
    // The end must land on the new first entry. A step counted from the old slot would go past the
    // one map there is.
    EXPECT_EQ(0u, Talmor_MapRotation::GetRotationIndex());
}

// A rotation emptied during the match and left so: its end says the lobby waits for a map, and no
// match can start until one is added (the played map is not started again unnamed).
TEST_F(MapRotationTest, AMatchEndingOnAnEmptiedRotationSaysNoMatchStarts)
{
    LoadLevels({TestLevel("A", 0)});
    EXPECT_FALSE(Talmor_MapRotation::IsLeftEmpty()) << "a rotation that never had a map";
    Talmor_MapRotation::AddMapToRotation(Kelto_GetHashID("A"), 0, -1, -1, 2);
    Talmor_MapRotation::BeginMatch();
    Run("MapRotation.ClearMapRotation");
    // True already while the last match is still running, so the lobby can be told before the
    // match ends.
    EXPECT_TRUE(Talmor_MapRotation::IsLeftEmpty());
    EXPECT_EQ(std::vector<std::string>{"The map rotation is empty: no match starts until MapRotation.AddMap adds a map."},
              Capture([] { EXPECT_FALSE(Talmor_MapRotation::EndMatch(true)); }));
    // With the match over and no entries left there is no current entry, so callers must handle a
    // null pointer here.
    EXPECT_EQ(nullptr, Talmor_MapRotation::GetCurrentEntry());
    // Said once, at the match's end.
    EXPECT_TRUE(Capture([] { Talmor_MapRotation::EndMatch(true); }).empty());
    // One added map is enough to leave the empty state, and it becomes the current entry.
    Run("MapRotation.AddMap A COOP");
    EXPECT_FALSE(Talmor_MapRotation::IsLeftEmpty());
    ASSERT_NE(nullptr, Talmor_MapRotation::GetCurrentEntry());
    EXPECT_EQ(Kelto_GetHashID("A"), Talmor_MapRotation::GetCurrentEntry()->uLevelID);
}

// A configuration file run again (an edited host.cfg) keeps the rotation it built: each of its lines
// takes the entry its earlier run added (the limits the line's), a new line adds; a typed line
// and another file always add.
TEST_F(MapRotationTest, AFileRunAgainKeepsTheEntriesItAddedAndAddsOnlyItsNewLines)
{
    LoadLevels({TestLevel("A", 0), TestLevel("B", 0), TestLevel("C", 0)});
    auto Write = [this](const char* szName, const std::string& rsText)
    {
        const std::string sPath = m_xLogs.PathOf(szName);
        // The stream is a temporary, destroyed at the end of this statement. The file is therefore
        // written and closed before its path is returned and run.
        std::ofstream(sPath, std::ios::binary) << rsText;
        return sPath;
    };
    auto Exec = [](const std::string& rsPath)
    {
        // The capture by reference below is sound because Capture runs the lambda before this
        // string goes out of scope.
        const std::u16string sPath = Kelto_ToWide(rsPath);
        return Capture([&] { Kelto_CfgFileReader::ExecFile(sPath.c_str()); });
    };
    // Writes the rotation as one string in slot order, such as "A600 B60 ", so a comparison covers
    // maps, limits and order at once. A level that is neither A nor B shows as C.
    auto Rotation = []
    {
        std::string sRotation;
        for (u32 u = 0; u < Talmor_MapRotation::GetNumMapsInRotation(); ++u)
            sRotation += (Talmor_MapRotation::GetMapLevelID(u) == Kelto_GetHashID("A")   ? "A"
                          : Talmor_MapRotation::GetMapLevelID(u) == Kelto_GetHashID("B") ? "B"
                                                                                          : "C") +
                         std::to_string(Talmor_MapRotation::GetMapTimeLimit(u)) + " ";
        return sRotation;
    };
    // A map twice in one file is two entries.
    const std::string sHost = Write("host.cfg", "MapRotation.AddMap A COOP TL=600\nMapRotation.AddMap B COOP TL=60\n"
                                                "MapRotation.AddMap A COOP TL=30\n");
    Exec(sHost);
    EXPECT_EQ("A600 B60 A30 ", Rotation());
    // Each line claims a different entry. If both A lines took slot 0, its limit would end as 30
    // and the result would read "A30 B60 A30 ".
    std::vector<std::string> asLines = Exec(sHost);
    EXPECT_EQ("A600 B60 A30 ", Rotation()) << Joined(asLines);
    EXPECT_NE(std::string::npos, Joined(asLines).find("Map A is in the rotation from this file already (slot 0): kept, "
                                                      "with this line's limits"))
        << Joined(asLines);
    EXPECT_EQ(std::string::npos, Joined(asLines).find("Map added to rotation")) << Joined(asLines);

    // Edited: a limit changed, a line above the others, a map added at the end.
    Write("host.cfg", "// edited\nMapRotation.AddMap A COOP TL=300\nMapRotation.AddMap B COOP TL=60\n"
                      "MapRotation.AddMap A COOP TL=30\nMapRotation.AddMap C COOP TL=90\n");
    // The path is unchanged, so this counts as the same file. The comment line pushes every
    // command down by one, yet the entries are still found, so the match does not rest on line
    // numbers. The first A line now sets 300 in slot 0, and C finds no earlier entry and is added.
    asLines = Exec(sHost);
    EXPECT_EQ("A300 B60 A30 C90 ", Rotation()) << Joined(asLines);
    EXPECT_NE(std::string::npos, Joined(asLines).find("Map added to rotation (slot 3)")) << Joined(asLines);

    // Typed, and from another file, a map is added again.
    Run("MapRotation.AddMap A COOP TL=10");
    Exec(Write("other.cfg", "MapRotation.AddMap B COOP TL=20\n"));
    EXPECT_EQ("A300 B60 A30 C90 A10 B20 ", Rotation());
    // Running the first file again must not claim A10 or B20, which came from the console and from
    // the other file.
    Exec(sHost);
    EXPECT_EQ("A300 B60 A30 C90 A10 B20 ", Rotation());

    // Cleared, the file builds its rotation anew.
    Run("MapRotation.ClearMapRotation");
    // Clearing also ends the file's hold on its old entries. Otherwise its lines would count as
    // present already and the rotation would stay empty.
    Exec(sHost);
    EXPECT_EQ("A300 B60 A30 C90 ", Rotation());
}
