/*
 * Drives a leaderboards menu page through console items: menu data raises a command for each stage
 * of the page's life, and each command either answers a help request or does its work. OnInit
 * brings the engine's leaderboard service up, OnUpdate pumps the current board, and OnDeInit takes
 * the service down again. The service, not this code, holds the index of the current board. The
 * toggle commands move that index and the Populate commands read it when raised, so titles and
 * column names follow a toggle with nothing to refresh here.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend_leaderboards.h"

#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/network/talmor_stats.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"

namespace
{
struct LeaderboardsPageState
{
    bool bActive = false;
    // Written by the console through the pointer given to RegisterConsoleVariables, so the record
    // has to stay at one address. The registered range ends at 2147483647, the largest value a
    // signed 32-bit row index can hold.
    unsigned uRow = 0;
};
LeaderboardsPageState s_xLeaderboardsPage;

// Hands bHelp back so that a command can print its help and leave in a single if.
bool LeaderboardsShowHelp(bool bHelp, const Kelto_UnicodeChar* wszText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return bHelp;
}

bool LeaderboardsLinkUp() { return Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC); }

void LeaderboardsActivateCutscene(const char* szName)
{
    // A page opened without a transition leaves the camera where it is (and the handler's help unprinted).
    if (szName && szName[0] != '\0')
        Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(szName, false, false);
}

// Wraps any index into the table, so callers may step past the end: with 31 boards, 30 + 1 gives
// 31 and selects board 0. Before the service is initialised the request is dropped.
void LeaderboardsSelect(u32 uIndex)
{
    if (Kelto_Leaderboards::IsInitialised())
        Kelto_Leaderboards::SetCurrent(uIndex % TALMOR_NUM_LEADERBOARDS);
}

bool LeaderboardsCmd_OnInit(const char* szTransition, bool, bool bHelp)
{
    if (LeaderboardsShowHelp(bHelp, u"Leaderboards menu initialisation"))
        return true;
    // Without a link the service stays down and the page is not marked active, but the camera
    // still moves and the command still answers true.
    if (LeaderboardsLinkUp())
    {
        Kelto_Leaderboards::Initialise();
        s_xLeaderboardsPage.bActive = true;
    }
    LeaderboardsActivateCutscene(szTransition);
    return true;
}

bool LeaderboardsCmd_OnUpdate(bool bHelp)
{
    if (LeaderboardsShowHelp(bHelp, u"Leaderboards menu update"))
        return true;
    if (LeaderboardsLinkUp())
    {
        // There may be no current board, in which case the update passes without work.
        if (Kelto_Leaderboard* pxCurrent = Kelto_Leaderboards::GetCurrentLeaderboard())
            pxCurrent->Update();
        return true;
    }
    // The link went: the page goes back and every page closes.
    if (Kelto_GUIMenu_Menu_Page* pxPage =
            Kelto_GUIMenu_System::GetMenuPageByID(Talmor_FrontEnd_Leaderboards::PAGE_LEADERBOARDS))
        pxPage->GoBack();
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    return true;
}

bool LeaderboardsCmd_OnDeInit(bool bHelp)
{
    if (LeaderboardsShowHelp(bHelp, u"Leaderboards menu shutdown"))
        return true;
    if (LeaderboardsLinkUp())
        Kelto_Leaderboards::Shutdown();
    s_xLeaderboardsPage.bActive = false;
    return true;
}

bool LeaderboardsCmd_OnBack(const char*, bool, bool bHelp)
{
    if (LeaderboardsShowHelp(bHelp, u"Leaderboards menu transition back"))
        return true;
    // The page can be entered from two places, so the way back is chosen by mode. Both names
    // follow the "from-to" form that the menu scene's transitions use.
    LeaderboardsActivateCutscene(Talmor_Settings::IsSinglePlayer() ? "leaderboards-mainmenu"
                                                                   : "leaderboards-multiplayer");
    return true;
}

bool LeaderboardsCmd_Toggle(bool bHelp)
{
    if (LeaderboardsShowHelp(bHelp, u"Swap to the next leaderboard"))
        return true;
    LeaderboardsSelect(Kelto_Leaderboards::GetCurrentIndex() + 1);
    return true;
}

bool LeaderboardsCmd_ToggleBack(bool bHelp)
{
    if (LeaderboardsShowHelp(bHelp, u"Swap to the previous leaderboard"))
        return true;
    // Adds the count less one instead of subtracting one, which would wrap at zero: from board 0
    // this gives 0 + 31 - 1 = 30, the last board, whereas minus one as a u32 is 4294967295 and
    // would land on board 3.
    LeaderboardsSelect(Kelto_Leaderboards::GetCurrentIndex() + TALMOR_NUM_LEADERBOARDS - 1);
    return true;
}

bool LeaderboardsCmd_PopulateStatName(unsigned uColumn, bool bNoValue, bool bHelp)
{
    // A missing column number is treated as a request for help. Unlike the page's life commands,
    // this one answers false after printing it, as it does for a column the current board lacks.
    if (bHelp || bNoValue)
    {
        LeaderboardsShowHelp(true, u"Print the stat name for the column index");
        return false;
    }
    const u32 uLeaderboard = Kelto_Leaderboards::GetCurrentIndex();
    if (uColumn >= Talmor_Leaderboards::GetNumLeaderboardColumns(uLeaderboard))
        return false;
    const u32 uStatID = Talmor_Leaderboards::GetColumnStatID(uLeaderboard, uColumn);
    // A stat without a name still prints something recognisable: column 2 with stat 57 gives "Stat
    // 2 (ID: 57)".
    const Kelto_UnicodeChar* wszName = Talmor_Stats::GetStatName(uStatID);
    if (wszName)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszName);
    else
        Kelto_CommandConsole::Printf("Stat %d (ID: %d)", (int)uColumn, (int)uStatID);
    return true;
}

bool LeaderboardsCmd_PopulateTitle(unsigned, bool, bool bHelp)
{
    // Help gets false and no text, and the number passed in is ignored because the title depends
    // on the current board alone.
    if (bHelp)
        return false;
    const Kelto_UnicodeChar* wszTitle = Talmor_Leaderboards::GetLeaderboardName(Kelto_Leaderboards::GetCurrentIndex());
    if (wszTitle)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszTitle);
    return true;
}
} // namespace

void Talmor_FrontEnd_Leaderboards::RegisterConsoleVariables()
{
    // A named local, so that it is still alive while the registration below runs.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddVar_UInt(u"FrontEnd.Leaderboards.Row", &s_xLeaderboardsPage.uRow, 0, 2147483647u);
}

void Talmor_FrontEnd_Leaderboards::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.Leaderboards.OnInit", &LeaderboardsCmd_OnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Leaderboards.OnUpdate", &LeaderboardsCmd_OnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Leaderboards.OnDeInit", &LeaderboardsCmd_OnDeInit);
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.Leaderboards.OnBack", &LeaderboardsCmd_OnBack);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Leaderboards.ToggleLeaderboards", &LeaderboardsCmd_Toggle);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Leaderboards.ToggleLeaderboardsBack", &LeaderboardsCmd_ToggleBack);
    Kelto_CommandConsole::AddCmd_UInt(u"FrontEnd.Leaderboards.PopulateStatName", &LeaderboardsCmd_PopulateStatName);
    Kelto_CommandConsole::AddCmd_UInt(u"FrontEnd.Leaderboards.PopulateLeaderboardTitle", &LeaderboardsCmd_PopulateTitle);
}

bool Talmor_FrontEnd_Leaderboards::IsActive() { return s_xLeaderboardsPage.bActive; }
// Puts back only the page's own record; the leaderboard service is left as it is.
void Talmor_FrontEnd_Leaderboards::ResetState() { s_xLeaderboardsPage = LeaderboardsPageState(); }
