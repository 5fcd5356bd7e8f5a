/*
 * Answers the main menu's console commands: a button press either opens a page at once or asks
 * Kelto_NetLinkManager for a link, and the page's update command then polls that link and opens
 * the page when it is up. s_bLeaderboardsPending is the state the handlers share; it decides
 * whether a finished connection leads to the leaderboards or to the multiplayer menu. The handlers
 * are reached through the three Register methods, which tie them to the names that the menu files
 * run.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_leaderboards.h"

#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"

namespace
{

// Set by a Leaderboards press that has to wait for the link. The update clears it when the page
// opens or the link is lost; entering or leaving the main menu, a Coop press and ResetState clear
// it too.
bool s_bLeaderboardsPending = false;

// Returns bHelp itself, so a handler can write "if (MainMenuHelp(...)) return true;" and a help
// request prints its text without running the command. Null text prints nothing but still counts
// as help.
bool MainMenuHelp(bool bHelp, const char16_t* wszText)
{
    if (bHelp && wszText)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    return bHelp;
}

// A query command gives its answer as printed text; the handler's own return value is true
// whichever answer was printed.
void PrintAnswer(bool bAnswer) { Kelto_CommandConsole::Printf_Wide(u"%s", bAnswer ? u"1" : u"0"); }

// Over a cleared page stack, with the 3D scene moving to go with it.
void ShowPageAlone(u32 uPage, const char* szCutscene)
{
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(uPage, true, true);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(szCutscene, false, false);
}

void ShowMultiplayerMenu()
{
    ShowPageAlone(Talmor_FrontEnd_MainMenu::PAGE_MULTIPLAYER, "mainmenu-multiplayer");
}

// Clears a wait left from an earlier visit, which would otherwise let the first update open the
// leaderboards unasked.
bool Command_MainOnInit(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Main menu initialisation"))
        return true;
    s_bLeaderboardsPending = false;
    return true;
}

// The order matters: a lost link first ends the wait, then a live wait is served, and only without
// one does a full link open the multiplayer menu. That last step does not ask who started the
// connection.
bool Command_MainOnUpdate(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Main menu update"))
        return true;
    // A link that dropped, failed or went idle ends a wait for the leaderboards: the player
    // presses again.
    const u32 uError = Kelto_NetLinkManager::GetError();
    // Either error bit is enough, and other error bits do not end the wait. After a Leaderboards
    // press the link must have left KELTO_NETLINK_DISCONNECTED by the next update, or this test
    // drops the wait.
    if ((uError & (KELTO_NETLINK_ERROR_DROPPED_GENERIC | KELTO_NETLINK_ERROR_FAILED_GENERIC)) ||
        Kelto_NetLinkManager::GetStatus() == KELTO_NETLINK_DISCONNECTED)
        s_bLeaderboardsPending = false;
    if (s_bLeaderboardsPending)
    {
        if (Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC))
        {
            // Cleared before the page opens, so that a later update does not open it a second
            // time.
            s_bLeaderboardsPending = false;
            Kelto_GUIMenu_System::CloseAllMenuPages(false);
            Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS, true, true);
            if (Kelto_GUIMenu_Menu_Page* pxPage =
                    Kelto_GUIMenu_System::GetMenuPageByID(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS))
                pxPage->SetBackLink(Talmor_FrontEnd_MainMenu::PAGE_MAINMENU, 0);
            Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("mainmenu-leaderboards", false, false);
        }
        // Returns even while still connecting: a link that comes up full during the wait must not
        // send the player to the multiplayer menu below.
        return true;
    }
    if (Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
        ShowMultiplayerMenu();
    return true;
}

bool Command_MainOnDeInit(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Main menu shutdown"))
        return true;
    s_bLeaderboardsPending = false;
    return true;
}

// A press without the full link opens nothing itself; Command_MainOnUpdate shows the multiplayer
// menu when KELTO_NETLINK_FULL is reached.
bool Command_MainOnCoopPressed(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Responds to a Coop menu button press"))
        return true;
    // Without the full link the update moves on to the multiplayer menu once it is up. The
    // dedicated server's link is its hosting's: a press before it would leave hosting connected.
    if (Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
        ShowMultiplayerMenu();
    else if (Talmor_FrontEnd_Lobby::HasLocalPlayer())
        Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET);
    // The last press wins. With the flag still set, the update would serve the leaderboards and
    // return before its full-link check.
    s_bLeaderboardsPending = false;
    return true;
}

// Three cases: an attempt already under way is only waited for, a disconnected link is started and
// waited for, and in any other status the page opens at once.
bool Command_MainOnLeaderboardsPressed(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Responds to a Leaderboard menu button press"))
        return true;
    if (Kelto_NetLinkManager::IsConnecting())
    {
        s_bLeaderboardsPending = true;
        return true;
    }
    if (Kelto_NetLinkManager::GetStatus() == KELTO_NETLINK_DISCONNECTED)
    {
        if (!Talmor_FrontEnd_Lobby::HasLocalPlayer())
            return true;
        // The basic link is enough here, since the update opens the page on KELTO_NETLINK_BASIC;
        // Coop asks for KELTO_NETLINK_INTERNET and needs the full one.
        Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET_BASIC);
        s_bLeaderboardsPending = true;
        return true;
    }
    s_bLeaderboardsPending = false;
    ShowPageAlone(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS, "mainmenu-leaderboards");
    return true;
}

// Does nothing and reports success, so the command name stays valid for whoever runs it.
bool Command_SplashScreenExit(bool) { return true; }

bool Command_IsInvitationPending(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Returns true if a party or lobby invitation is pending."))
        return true;
    PrintAnswer(Talmor_FrontEnd_Lobby::IsInvitationPending());
    return true;
}

bool Command_MultiplayerOnInit(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Resets any flags required for multiplayer menus."))
        return true;
    // A later lobby join opens the pre-game page again.
    Talmor_FrontEnd::ClearPregamePageOpened();
    return true;
}

// A missing parameter is treated like a help request: it prints the usage and succeeds. Only a
// type outside the known range returns false.
bool Command_NetLinkConnect(int iType, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Initiate network startup with type (0 = Internet, 1 = LAN)");
        return true;
    }
    if (iType < KELTO_NETLINK_INTERNET || iType >= KELTO_NETLINK_NUM_TYPES)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Invalid NetLink type");
        return false;
    }
    // The type is only checked: the menus always go online.
    if (!Talmor_FrontEnd_Lobby::HasLocalPlayer())
        return true;
    // Set before connecting, and also when the full link is already up; in that case only the
    // Connect call is skipped.
    Talmor_Core::SetExternalNetwork(true);
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
        Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET);
    return true;
}

bool Command_NetLinkIsConnected(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Check if we have at least a basic connection to the back end"))
        return true;
    PrintAnswer(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC));
    return true;
}

bool Command_NetLinkIsConnectedFull(bool bHelp)
{
    if (MainMenuHelp(bHelp, u"Check if we have a full connection to the back end"))
        return true;
    PrintAnswer(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    return true;
}

// The menu pages run them, and on a server the operator can type them.
constexpr u32 MAINMENU_ACCESS = KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS | KELTO_CONSOLE_ACCESS_GUIMENU;

} // namespace

void Talmor_FrontEnd_MainMenu::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(MAINMENU_ACCESS);
    // The menu files run the commands by these strings, so a changed name must change there too.
    // The prefix is spelled "FrontEnd" in this group and "Frontend" in the next.
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Main.OnInit", &Command_MainOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Main.OnUpdate", &Command_MainOnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Main.OnDeInit", &Command_MainOnDeInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Main.OnCoopPressed", &Command_MainOnCoopPressed);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Main.OnLeaderboardsPressed", &Command_MainOnLeaderboardsPressed);
}

void Talmor_FrontEnd_MainMenu::RegisterMultiplayerCommands()
{
    Kelto_CommandConsole_AccessScope xScope(MAINMENU_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.SplashScreenExit", &Command_SplashScreenExit);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.IsInvitationPending", &Command_IsInvitationPending);
    Kelto_CommandConsole::AddCmd_Void(u"Frontend.MainMenu.MultiplayerOnInit", &Command_MultiplayerOnInit);
}

void Talmor_FrontEnd_MainMenu::RegisterNetLinkCommands()
{
    Kelto_CommandConsole_AccessScope xScope(MAINMENU_ACCESS);
    Kelto_CommandConsole::AddCmd_Int(u"Talmor.NetLink.Connect", &Command_NetLinkConnect);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.NetLink.IsConnected", &Command_NetLinkIsConnected);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.NetLink.IsConnectedFull", &Command_NetLinkIsConnectedFull);
}

bool Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards()
{
    // Waiting to open the page, or the page has the leaderboards service up.
    return s_bLeaderboardsPending || Talmor_FrontEnd_Leaderboards::IsActive();
}

// Only reads its two sources and clears neither, so repeated calls keep returning true while the
// request stands. The variable is looked up first, so its value is read only when it is
// registered.
bool Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin()
{
    // The lobby system keeps the flag only as its console variable.
    if (Kelto_CommandConsole::FindVar(u"Network.Lobby.InvitedToGame") &&
        Kelto_CommandConsole::GetVar_Bool("Network.Lobby.InvitedToGame"))
        return true;
    // A join request from the command line or the platform's overlay that names a lobby.
    return Kelto_PC_SteamworksConfig::WasConfigured() && Kelto_PC_SteamworksConfig::IsConnectLobby();
}

void Talmor_FrontEnd_MainMenu::ResetState() { s_bLeaderboardsPending = false; }
