/*
 * Holds the challenge page's choice as two indices that the menu edits through console variables,
 * and turns them into a level hash when the page closes. Opening the page sets the mission index
 * to -1, which tells the difficulty page's StartGame to use that hash instead of a campaign
 * mission. So OnDeInit has to run before the game is started. The populate commands print one list
 * row per call.
 */
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_challenge.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"

namespace
{
// The indices can hold values that match no level, so code that uses them checks them first.
// uLevel is 0 until a page close finds a valid choice.
struct ChallengePageState
{
    u32 uLevel = 0;
    int iMapIndex = 0;
    int iGameTypeIndex = 0;
};
// The console variables point into this object, which is why ResetState assigns over it in place.
ChallengePageState s_xChallenge;

bool ChallengeShowHelp(bool bHelp, const Kelto_UnicodeChar* wszText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return bHelp;
}

// The levels of the selected game type; none for an index past the two types.
u32 ChallengeNumLevels()
{
    // The console variable lets the index go up to 100 while GAMETYPES has two entries, so this
    // check keeps the table read below within bounds.
    if (s_xChallenge.iGameTypeIndex < 0 || s_xChallenge.iGameTypeIndex >= (int)Talmor_FrontEnd_Challenge::NUM_GAMETYPES)
        return 0;
    return Talmor_LevelList::GetNumLevels(Talmor_FrontEnd_Challenge::GAMETYPES[s_xChallenge.iGameTypeIndex]);
}

bool ChallengeCmd_OnInit(bool bHelp)
{
    if (ChallengeShowHelp(bHelp, u"Challenge menu initialisation"))
        return true;
    // A negative index means no campaign mission, and StartGame then asks GetChallengeLevel for
    // the level.
    Talmor_FrontEnd_MissionSelect::SetMissionIndex(-1);
    return true;
}

bool ChallengeCmd_OnUpdate(bool bHelp)
{
    ChallengeShowHelp(bHelp, u"Challenge menu update");
    return true;
}

bool ChallengeCmd_OnDeInit(bool bHelp)
{
    if (ChallengeShowHelp(bHelp, u"Challenge menu shutdown"))
        return true;
    // The count check covers the game type too: for type 5 ChallengeNumLevels gives 0, map 0 is
    // not below 0, and the table is not read.
    if (s_xChallenge.iMapIndex >= 0 && (u32)s_xChallenge.iMapIndex < ChallengeNumLevels())
        s_xChallenge.uLevel = Talmor_LevelList::GetLevelHash(
            (u32)s_xChallenge.iMapIndex, Talmor_FrontEnd_Challenge::GAMETYPES[s_xChallenge.iGameTypeIndex]);
    else
        // "Frontend.SinglePlayer.Challenge.MapIndex" takes up to 100, more than a game type has levels.
        Kelto_CommandConsole_PrintRefusal("No challenge map %d in this game type (%u maps); none chosen.",
                                          s_xChallenge.iMapIndex, ChallengeNumLevels());
    return true;
}

// Prints the name for one row; false means there is no such row.
bool ChallengeCmd_PopulateMapList(unsigned uRow, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
    {
        ChallengeShowHelp(true, u"Populates a list box with a list of available maps to play");
        return false;
    }
    // Only an index that is too high asserts here. A negative one gets past, but
    // ChallengeNumLevels then gives 0 and the next check turns every row away.
    if (s_xChallenge.iGameTypeIndex >= (int)Talmor_FrontEnd_Challenge::NUM_GAMETYPES)
    {
        KELTO_ASSERT(false, "Invalid game type index");
        return false;
    }
    if (uRow >= ChallengeNumLevels())
        return false;
    const u32 uLevel =
        Talmor_LevelList::GetLevelHash(uRow, Talmor_FrontEnd_Challenge::GAMETYPES[s_xChallenge.iGameTypeIndex]);
    const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(uLevel);
    const Kelto_UnicodeChar* wszName = pxLevel ? pxLevel->GetPrintableName() : nullptr;
    // A level without metadata or with an empty name still takes up its row, so row numbers keep
    // matching iMapIndex.
    Kelto_CommandConsole::Printf_Wide(u"%s", wszName && wszName[0] ? wszName : u"NAME MISSING");
    return true;
}

bool ChallengeCmd_PopulateGameTypeList(unsigned uRow, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
    {
        ChallengeShowHelp(true, u"Prints the name of the currently selected game type lobby index");
        return false;
    }
    // Unlike the map list, a row past the end prints the placeholder before returning false.
    if (uRow >= Talmor_FrontEnd_Challenge::NUM_GAMETYPES)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"NAME MISSING");
        return false;
    }
    Kelto_CommandConsole::Printf_Wide(
        u"%s", Talmor_Multiplayer_GameRules::GetGameTypeName(Talmor_FrontEnd_Challenge::GAMETYPES[uRow]));
    return true;
}
} // namespace

void Talmor_FrontEnd_Challenge::RegisterConsoleVariables()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    // The limit of 100 is not tied to the number of levels; ChallengeCmd_OnDeInit does the real
    // range check.
    Kelto_CommandConsole::AddVar_Int(u"Frontend.SinglePlayer.Challenge.MapIndex", &s_xChallenge.iMapIndex, 0, 100);
    Kelto_CommandConsole::AddVar_Int(u"Frontend.SinglePlayer.Challenge.GameTypeIndex", &s_xChallenge.iGameTypeIndex,
                                     0, 100);
}

void Talmor_FrontEnd_Challenge::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Challenge.OnInit", &ChallengeCmd_OnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Challenge.OnUpdate", &ChallengeCmd_OnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Challenge.OnDeInit", &ChallengeCmd_OnDeInit);
    Kelto_CommandConsole::AddCmd_UInt(u"Frontend.SinglePlayer.Challenge.PopulateMapList",
                                      &ChallengeCmd_PopulateMapList);
    Kelto_CommandConsole::AddCmd_UInt(u"Frontend.SinglePlayer.Challenge.PopulateGameTypeList",
                                      &ChallengeCmd_PopulateGameTypeList);
}

u32 Talmor_FrontEnd_Challenge::GetChallengeLevel() { return s_xChallenge.uLevel; }
// Called when the campaign page opens, so an earlier challenge choice doesn't carry over.
void Talmor_FrontEnd_Challenge::ClearChallengeLevel() { s_xChallenge.uLevel = 0; }
void Talmor_FrontEnd_Challenge::ResetState() { s_xChallenge = ChallengePageState(); }
