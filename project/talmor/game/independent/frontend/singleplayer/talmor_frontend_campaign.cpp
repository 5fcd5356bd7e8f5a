/*
 * Turns the campaign page's button presses and text requests, which arrive as console commands,
 * into profile reads, page changes and a request for the in-game state. OnInit works out whether
 * there is progress and keeps the answer for the menu to read. New game selects mission 0 and
 * leads to the difficulty page, either directly or through a confirmation, and the game is started
 * from there. Continue skips that page and starts the recorded level itself.
 */
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_campaign.h"

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_challenge.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// A snapshot taken by CampaignCmd_OnInit: later profile changes don't show until the page is
// initialised again.
bool s_bCampaignCanContinue = false;

// Hands bHelp back so that a command can print its help and leave in a single test.
bool CampaignShowHelp(bool bHelp, const Kelto_UnicodeChar* wszText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return bHelp;
}

// Progress the player would lose by starting again: the platform's saved game, or a campaign
// level past the first.
bool CampaignHasProgress()
{
    const u32 uCurrent = g_xPlayerProfile.GetGeneralGameSettings().m_uLastSinglePlayerLevel;
    return Project_AssumeStoredProgress() || Talmor_LevelList::GetCampaignLevelIndex(uCurrent, false) > 0;
}

// Single player and co-op each have their own last level; 0 means that none is recorded.
u32 CampaignCurrentLevel()
{
    const Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    return Talmor_Settings::IsSinglePlayer() ? rxGeneral.m_uLastSinglePlayerLevel : rxGeneral.m_uLastCoopLevel;
}

bool CampaignCmd_OnInit(bool bHelp)
{
    if (bHelp)
        return true;
    s_bCampaignCanContinue = CampaignHasProgress();
    // A level left from the challenge page is dropped here, because
    // Talmor_FrontEnd_Difficulty::StartGame plays it whenever the mission index is negative.
    Talmor_FrontEnd_Challenge::ClearChallengeLevel();
    return true;
}

// Serves both OnUpdate and OnDeInit, so the menu data finds a command under each name although the
// page has nothing to do then.
bool CampaignCmd_Nothing(bool) { return true; }

bool CampaignCmd_OnContinuePressed(bool bHelp)
{
    if (CampaignShowHelp(bHelp, u"Responds to a continue button press"))
        return true;
    // Typed on a server in its hosting state it would leave the lobby behind: the game starts
    // only from the frontend, as "Core.StartGame" does.
    if (Talmor_Core::GetState() != TALMOR_CORESTATE_FRONTEND)
        return true;
    const u32 uLevel = CampaignCurrentLevel();
    // Leaves before any setting is touched, so a profile without a level changes nothing.
    if (uLevel == 0)
        return true;
    // Only a stored game has a checkpoint to go on from; without one, the level is started with no
    // such mark.
    if (Project_AssumeStoredProgress())
        Talmor_Game::SetContinuingFromCheckpoint();
    Kelto_String xPath("");
    Talmor_LevelList::GetLevelFilePath(uLevel, xPath, nullptr);
    Talmor_Settings::SetLevel(xPath.GetString());
    Talmor_Settings::SetIsServer(true);
    Talmor_Core::SetExternalNetwork(false);
    // Requested last, so the level, the server role and the network choice are already in place
    // when the state changes.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    return true;
}

bool CampaignCmd_OnNewGamePressed(bool bHelp)
{
    if (CampaignShowHelp(bHelp, u"Responds to a New game menu button press"))
        return true;
    // StartGame on the difficulty page reads this index, so 0 makes it pick the first campaign
    // level. It is set before the question and stays set whatever the answer is.
    Talmor_FrontEnd_MissionSelect::SetMissionIndex(0);
    if (CampaignHasProgress())
    {
        Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
        // The command returns while the box is still open. The difficulty page is opened later by
        // the yes callback; the no answer has none.
        rxBox.ActivateWithCallbacks(&Talmor_FrontEnd_Campaign::OpenDifficultyPage, nullptr,
                                    Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
        rxBox.SetTextID(Talmor_FrontEnd_Campaign::TEXT_OVERWRITE_PROGRESS);
        return true;
    }
    Talmor_FrontEnd_Campaign::OpenDifficultyPage();
    return true;
}

bool CampaignCmd_OnMissionSelectPressed(bool bHelp)
{
    if (CampaignShowHelp(bHelp, u"Responds to a mission select button press"))
        return true;
    // A wider test than CampaignHasProgress: any recorded level asks, even the first. With the
    // first level recorded and no stored game, New game goes straight on while mission select
    // still asks.
    if (g_xPlayerProfile.GetGeneralGameSettings().m_uLastSinglePlayerLevel != 0)
    {
        Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
        rxBox.ActivateWithPage(Talmor_FrontEnd_Campaign::PAGE_MISSIONSELECT, Kelto_GUIMenu_MessageBox::FLAG_YES_NO);
        rxBox.SetTextID(Talmor_FrontEnd_Campaign::TEXT_OVERWRITE_PROGRESS);
        return true;
    }
    // Closing has to come first, or the page just opened would be closed with the rest.
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_Campaign::PAGE_MISSIONSELECT, true, true);
    return true;
}

// The answer is the printed "1" or "0", not the return value, which is true either way. Mission
// select opens up once a level past the first has been reached, or through the cheat variable.
bool CampaignCmd_AllowMissionSelect(bool bHelp)
{
    if (CampaignShowHelp(bHelp, u"return is mission select screen should be shown"))
        return true;
    const bool bAllow = Kelto_CommandConsole::GetVar_Bool("Frontend.Cheat.UnlockLevels") ||
                        g_xPlayerProfile.GetGeneralGameSettings().GetFurthestLevelIndex() > 0;
    Kelto_CommandConsole::Printf("%s", bAllow ? "1" : "0");
    return true;
}

// The row number is ignored, so every row gives the same text; false means that nothing was
// printed.
bool CampaignCmd_PopulateBottlesFound(unsigned, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return false;
    Kelto_CommandConsole::Printf("%d / %d", (int)g_xPlayerProfile.GetGeneralGameSettings().GetNumBottlesFound(),
                                 (int)Talmor_GeneralGameSettings::NUM_BOTTLES);
    return true;
}

bool CampaignCmd_PopulatePlayedTime(unsigned, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return false;
    s32 iSeconds = g_xPlayerProfile.GetLifetimeStats().GetStat(Talmor_FrontEnd_Campaign::STAT_PLAYED_TIME);
    // Division and remainder keep the sign in C++, so a negative count would put minus signs in
    // the parts.
    if (iSeconds < 0)
        iSeconds = 0;
    // 3725 seconds print as "01 : 02 : 05". Hours don't wrap at 24 or 100: 360000 seconds print as
    // "100 : 00 : 00".
    Kelto_CommandConsole::Printf("%02d : %02d : %02d", (int)(iSeconds / 3600), (int)(iSeconds / 60 % 60),
                                 (int)(iSeconds % 60));
    return true;
}
} // namespace

void Talmor_FrontEnd_Campaign::RegisterConsoleVariables()
{
    // Lives to the end of the function, so the registration below it happens under these access
    // flags.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddVar_Bool(u"FrontEnd.SinglePlayer.Campaign.CanContinue", &s_bCampaignCanContinue);
}

// Menu data calls these commands by their exact strings, so renaming one means changing the data
// too.
void Talmor_FrontEnd_Campaign::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Campaign.OnInit", &CampaignCmd_OnInit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Campaign.OnUpdate", &CampaignCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Campaign.OnDeInit", &CampaignCmd_Nothing);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SinglePlayer.Campaign.OnContinuePressed",
                                      &CampaignCmd_OnContinuePressed);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SinglePlayer.Campaign.OnNewGamePressed",
                                      &CampaignCmd_OnNewGamePressed);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SinglePlayer.Campaign.OnMissionSelectPressed",
                                      &CampaignCmd_OnMissionSelectPressed);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SinglePlayer.Campaign.AllowMissionSelect",
                                      &CampaignCmd_AllowMissionSelect);
    Kelto_CommandConsole::AddCmd_UInt(u"Frontend.SinglePlayer.Campaign.PopulateBottlesFound",
                                      &CampaignCmd_PopulateBottlesFound);
    Kelto_CommandConsole::AddCmd_UInt(u"Frontend.SinglePlayer.Campaign.PopulatePlayedTime",
                                      &CampaignCmd_PopulatePlayedTime);
}

bool Talmor_FrontEnd_Campaign::CanContinue() { return s_bCampaignCanContinue; }

// Takes no arguments because the confirmation box also calls it through a plain function pointer.
void Talmor_FrontEnd_Campaign::OpenDifficultyPage()
{
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(PAGE_DIFFICULTY, true, true);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("singleplayer-difficulty", false, false);
}

void Talmor_FrontEnd_Campaign::ResetState() { s_bCampaignCanContinue = false; }
