/*
 * Keeps the selected mission and the figures shown for it in one static state, which the console
 * reads through read-only variables. A console command or a caller hands in an index; selecting a
 * valid mission looks up its row in a fixed table, counts the found flags in the player profile
 * and copies the score and the hard-completion flag. The figures are a snapshot: a later change in
 * the profile shows once the mission is selected again.
 */
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"

namespace
{
// Each row holds a number of bottles, the first bottle's flag, a number of gold and the first
// gold's flag. The ranges follow on from each other without a gap: row 2 has 5 bottles from flag
// 3, so row 3 starts at 8. Changing one count means moving the first flag of the later rows.
const Talmor_FrontEnd_MissionSelect::Collectibles MISSION_COLLECTIBLES[Talmor_FrontEnd_MissionSelect::NUM_MISSIONS] = {
    {1, 0, 0, 0},   {2, 1, 10, 0},  {5, 3, 10, 10},  {4, 8, 10, 20},  {3, 12, 10, 30}, {4, 15, 10, 40},
    {3, 19, 10, 50}, {5, 22, 10, 60}, {4, 27, 10, 70}, {3, 31, 10, 80}, {3, 34, 10, 90},
};

struct MissionSelectState
{
    s32 iMissionIndex = 0;
    int iLatestMissionIndex = 0;
    unsigned uNumBottles = 0;
    unsigned uCollectedBottles = 0;
    unsigned uNumGold = 0;
    unsigned uCollectedGold = 0;
    int iHighestScore = 0;
    bool bCompletedOnHard = false;
};
MissionSelectState s_xMissionSelect;

bool MissionSelectCmd_OnInit(bool bHelp)
{
    if (bHelp)
        return true;
    // The cheat's 100 is also the upper limit given to the LatestMissionIndex variable.
    s_xMissionSelect.iLatestMissionIndex = Kelto_CommandConsole::GetVar_Bool("Frontend.Cheat.UnlockLevels")
                                               ? 100
                                               : g_xPlayerProfile.GetGeneralGameSettings().GetFurthestLevelIndex();
    return true;
}

// OnUpdate and OnDeInit share this handler, so both names answer on the console but change
// nothing.
bool MissionSelectCmd_Nothing(bool) { return true; }

bool MissionSelectCmd_SetMissionIndex(int iIndex, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Sets Mission index");
        return false;
    }
    // A line of a file names the mission: an index past the list is its writer's mistake, which
    // changes the index alone, as the page's own selection does.
    const u32 uMissions = Talmor_FrontEnd_MissionSelect::NUM_MISSIONS;
    if (iIndex < 0 || static_cast<u32>(iIndex) >= uMissions)
    {
        // Only the index is stored here, because SelectMission would raise its assert for the same
        // value. The figures stay those of the mission selected before.
        Talmor_FrontEnd_MissionSelect::SetMissionIndex(iIndex);
        Kelto_CommandConsole_PrintRefusal("No mission %d: the missions are 0 to %d.", iIndex, (int)uMissions - 1);
        return false;
    }
    Talmor_FrontEnd_MissionSelect::SelectMission(iIndex);
    return true;
}
} // namespace

void Talmor_FrontEnd_MissionSelect::RegisterConsoleVariables()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    MissionSelectState& s = s_xMissionSelect;
    Kelto_CommandConsole::Var* const apxVars[] = {
        Kelto_CommandConsole::AddVar_Int(u"Frontend.SinglePlayer.MissionSelect.LatestMissionIndex",
                                         &s.iLatestMissionIndex, 11, 100),
        Kelto_CommandConsole::AddVar_UInt(u"Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel", &s.uNumBottles, 0,
                                          Talmor_GeneralGameSettings::NUM_BOTTLES),
        Kelto_CommandConsole::AddVar_UInt(u"Frontend.SinglePlayer.MissionSelect.CollectedBottlesInLevel",
                                          &s.uCollectedBottles, 0, Talmor_GeneralGameSettings::NUM_BOTTLES),
        Kelto_CommandConsole::AddVar_UInt(u"Frontend.SinglePlayer.MissionSelect.NumGoldInLevel", &s.uNumGold, 0,
                                          Talmor_GeneralGameSettings::NUM_GOLD),
        Kelto_CommandConsole::AddVar_UInt(u"Frontend.SinglePlayer.MissionSelect.CollectedGoldInLevel",
                                          &s.uCollectedGold, 0, Talmor_GeneralGameSettings::NUM_GOLD),
        Kelto_CommandConsole::AddVar_Int(u"Frontend.SinglePlayer.MissionSelect.HighestScoreLevel", &s.iHighestScore, 0,
                                         2147483647),
        Kelto_CommandConsole::AddVar_Bool(u"Frontend.SinglePlayer.MissionSelect.CompletedOnHard", &s.bCompletedOnHard),
    };
    for (Kelto_CommandConsole::Var* pxVar : apxVars)
        if (pxVar)
            pxVar->SetReadOnly();
}

void Talmor_FrontEnd_MissionSelect::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.MissionSelect.OnInit", &MissionSelectCmd_OnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.MissionSelect.OnUpdate", &MissionSelectCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.MissionSelect.OnDeInit", &MissionSelectCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Int(u"Frontend.SinglePlayer.MissionSelect.SetMissionIndex",
                                     &MissionSelectCmd_SetMissionIndex);
}

s32 Talmor_FrontEnd_MissionSelect::GetMissionIndex() { return s_xMissionSelect.iMissionIndex; }
void Talmor_FrontEnd_MissionSelect::SetMissionIndex(s32 iIndex) { s_xMissionSelect.iMissionIndex = iIndex; }

void Talmor_FrontEnd_MissionSelect::SelectMission(s32 iIndex)
{
    MissionSelectState& s = s_xMissionSelect;
    s.iMissionIndex = iIndex;
    // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is refused just as
    // 11 is. The index is already stored by then, so a refused value still comes back from
    // GetMissionIndex.
    if ((u32)iIndex >= NUM_MISSIONS)
    {
        KELTO_ASSERTF(false, "Invalid mission index, there are only %d missions", (int)NUM_MISSIONS);
        return;
    }
    const Collectibles& rxMission = MISSION_COLLECTIBLES[iIndex];
    const Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    s.uNumBottles = rxMission.uNumBottles;
    s.uCollectedBottles = 0;
    // The flags are numbered through the whole campaign, so the mission's first flag is added:
    // mission 2 asks for bottles 3 to 7. The counter was zeroed above, or a second selection would
    // add to the first.
    for (u32 u = 0; u < rxMission.uNumBottles; ++u)
        s.uCollectedBottles += rxGeneral.GetBottleFound(rxMission.uFirstBottle + u) ? 1 : 0;
    s.uNumGold = rxMission.uNumGold;
    s.uCollectedGold = 0;
    for (u32 u = 0; u < rxMission.uNumGold; ++u)
        s.uCollectedGold += rxGeneral.GetGoldFound(rxMission.uFirstGold + u) ? 1 : 0;
    s.iHighestScore = (int)rxGeneral.GetLevelHighestScore((u32)iIndex);
    s.bCompletedOnHard = rxGeneral.GetLevelCompletedOnHard((u32)iIndex);
}

const Talmor_FrontEnd_MissionSelect::Collectibles& Talmor_FrontEnd_MissionSelect::GetCollectibles(u32 uMission)
{
    // An index past the table gives the row of mission 0, so the reference returned is valid for
    // whatever is passed in.
    return MISSION_COLLECTIBLES[uMission < NUM_MISSIONS ? uMission : 0];
}

void Talmor_FrontEnd_MissionSelect::SetLatestMissionIndex(int iIndex) { s_xMissionSelect.iLatestMissionIndex = iIndex; }

// The values are assigned over the same object, so the addresses given to the console variables
// stay good.
void Talmor_FrontEnd_MissionSelect::ResetState() { s_xMissionSelect = MissionSelectState(); }
