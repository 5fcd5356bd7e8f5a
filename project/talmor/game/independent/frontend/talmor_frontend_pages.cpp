#include "project/talmor/game/independent/frontend/talmor_frontend_pages.h"

#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"

namespace
{

// The menu pages run them, and on a server the operator can type them.
constexpr u32 PAGES_ACCESS = KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS | KELTO_CONSOLE_ACCESS_GUIMENU;

bool PagesHelp(bool bHelp, const char* szText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", szText);
    return bHelp;
}

// A page event with nothing to do beyond its help text.
template <const char* HELP> bool PagesNothing(bool bHelp)
{
    PagesHelp(bHelp, HELP);
    return true;
}

constexpr char HELP_NETWORKERROR_INIT[] = "NetworkError menu initialisation";
constexpr char HELP_NETWORKERROR_UPDATE[] = "NetworkError menu update";
constexpr char HELP_NETWORKERROR_DEINIT[] = "NetworkError menu shutdown";
constexpr char HELP_PREFERENCES_INIT[] = "Preferences menu initialisation";
constexpr char HELP_PREFERENCES_UPDATE[] = "Preferences menu update";
constexpr char HELP_PREFERENCES_DEINIT[] = "Preferences menu shutdown";
constexpr char HELP_RESULTS_INIT[] = "Results menu initialisation";
constexpr char HELP_RESULTS_UPDATE[] = "Results menu update";
constexpr char HELP_RESULTS_DEINIT[] = "Results menu shutdown";
constexpr char HELP_SEARCHING_UPDATE[] = "SearchingGame menu update";
constexpr char HELP_SEARCHING_DEINIT[] = "SearchingGame menu shutdown";
constexpr char HELP_SEARCHING_BACK[] = "SearchingGame menu transition back";

bool Command_StartOnInit(const char*, bool bNoParameter, bool bHelp)
{
    PagesHelp(bHelp || bNoParameter, "Start menu init");
    return true;
}

bool Command_StartOnUpdate(bool bHelp)
{
    if (PagesHelp(bHelp, "Start menu update"))
        return true;
    // This platform's start-pressed hook: a press of start makes the player's profile ready,
    // and the frontend leaves its start page.
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(true);
    return true;
}

bool Command_StartOnDeInit(const char*, bool bNoParameter, bool bHelp)
{
    PagesHelp(bHelp || bNoParameter, "Start menu shutdown");
    return true;
}

bool Command_NetworkErrorOnContinuePressed(bool bHelp)
{
    if (PagesHelp(bHelp, "Closes the network error menu, advances to the appropriate menu"))
        return true;
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    // A link that dropped or failed starts over from the start page.
    const bool bLinkLost = (Kelto_NetLinkManager::GetError() &
                            (KELTO_NETLINK_ERROR_DROPPED_GENERIC | KELTO_NETLINK_ERROR_FAILED_GENERIC)) != 0;
    Kelto_GUIMenu_System::OpenMenuPage(bLinkLost ? Talmor_FrontEnd_NetworkError::PAGE_START
                                                 : Talmor_FrontEnd_NetworkError::PAGE_MULTIPLAYER,
                                       true, false);
    return true;
}

bool Command_SearchingGameOnInit(bool bHelp)
{
    if (PagesHelp(bHelp, "SearchingGame menu initialisation"))
        return true;
    // Waiting for the game message boxes: Talmor_GUIMenu_MessageBox_QuickMatch's
    // Kelto_GUIMenu_MessageBox::Activate(0).
    return true;
}

} // namespace

void Talmor_FrontEnd_Start::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.Start.OnInit", &Command_StartOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Start.OnUpdate", &Command_StartOnUpdate);
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.Start.OnDeInit", &Command_StartOnDeInit);
}

void Talmor_FrontEnd_NetworkError::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnInit", &PagesNothing<HELP_NETWORKERROR_INIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnUpdate", &PagesNothing<HELP_NETWORKERROR_UPDATE>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnDeInit", &PagesNothing<HELP_NETWORKERROR_DEINIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnContinuePressed", &Command_NetworkErrorOnContinuePressed);
}

void Talmor_FrontEnd_Preferences::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Preferences.OnInit", &PagesNothing<HELP_PREFERENCES_INIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Preferences.OnUpdate", &PagesNothing<HELP_PREFERENCES_UPDATE>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Preferences.OnDeInit", &PagesNothing<HELP_PREFERENCES_DEINIT>);
}

void Talmor_FrontEnd_Results::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Results.OnInit", &PagesNothing<HELP_RESULTS_INIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Results.OnUpdate", &PagesNothing<HELP_RESULTS_UPDATE>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Results.OnDeInit", &PagesNothing<HELP_RESULTS_DEINIT>);
}

void Talmor_FrontEnd_SearchingGame::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnInit", &Command_SearchingGameOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnUpdate", &PagesNothing<HELP_SEARCHING_UPDATE>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnDeInit", &PagesNothing<HELP_SEARCHING_DEINIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnBack", &PagesNothing<HELP_SEARCHING_BACK>);
}
