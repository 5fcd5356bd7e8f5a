/*
 * Implements the small menu pages as console command handlers, which the RegisterConsoleCommands
 * methods bind to their names. A handler first deals with a help request, then reads the current
 * state of the lobby, the network link or the menu system and acts on it, usually by switching
 * pages. Since nothing is remembered between calls, the update handlers test their conditions
 * afresh on each run and do nothing until these hold. Page events that need no work share two
 * templates that only print help.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend_pages.h"

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "project/talmor/game/independent/network/talmor_stats.h"

namespace
{

// The menu pages run them, and on a server the operator can type them.
constexpr u32 PAGES_ACCESS = KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS | KELTO_CONSOLE_ACCESS_GUIMENU;

// Passes bHelp back so that a handler can print its help and leave in a single if. Callers that
// ignore the result have no further work to skip.
bool PagesHelp(bool bHelp, const char* szText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", szText);
    return bHelp;
}

// A page event with nothing to do beyond its help text.
template <const char* HELP> bool PagesNothing(bool bHelp)
{
    // The console callback receives only the help flag, so the text is a template argument and
    // each text yields a function of its own.
    PagesHelp(bHelp, HELP);
    return true;
}

// These texts are named arrays because a string literal cannot be a template argument of pointer
// type, whereas an array with static storage can.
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

// Takes a string parameter only to fit AddCmd_String; its value is unused. A call without a
// parameter is treated like a help request.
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

// Leaves the error page for one of two pages, chosen by the link's error bits: either the dropped
// or the failed bit is enough for the start page, and other errors lead to the multiplayer page.
bool Command_NetworkErrorOnContinuePressed(bool bHelp)
{
    if (PagesHelp(bHelp, "Closes the network error menu, advances to the appropriate menu"))
        return true;
    // Closing has to come first, because closing all pages after the open would take the new page
    // down as well.
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    // A link that dropped or failed starts over from the start page.
    const bool bLinkLost = (Kelto_NetLinkManager::GetError() &
                            (KELTO_NETLINK_ERROR_DROPPED_GENERIC | KELTO_NETLINK_ERROR_FAILED_GENERIC)) != 0;
    Kelto_GUIMenu_System::OpenMenuPage(bLinkLost ? Talmor_FrontEnd_NetworkError::PAGE_START
                                                 : Talmor_FrontEnd_NetworkError::PAGE_MULTIPLAYER,
                                       true, false);
    return true;
}

// The only SearchingGame event with work to do. When no box can be shown the command still
// succeeds, so the caller cannot tell from the result whether matchmaking began.
bool Command_SearchingGameOnInit(bool bHelp)
{
    if (PagesHelp(bHelp, "SearchingGame menu initialisation"))
        return true;
    // The box starts matchmaking for a player who watches it; the dedicated server has none.
    if (Talmor_GUIMenu_MessageBox_CanShow())
        Talmor_GUIMenu_MessageBox_QuickMatch::Get().Activate(false);
    return true;
}

// The career statistics' and co-op pages' help goes to the console's output as a line.
bool PagesLineHelp(bool bHelp, const char16_t* wszText)
{
    // Wide counterpart of PagesHelp: OutputLine takes the text as it is, without a format string,
    // so a percent sign in it would need no escaping.
    if (bHelp)
        Kelto_CommandConsole::OutputLine(wszText);
    return bHelp;
}

// Same scheme as PagesNothing, but for char16_t texts; the two templates are not interchangeable
// because the type of the argument differs.
template <const char16_t* HELP> bool PagesLineNothing(bool bHelp)
{
    PagesLineHelp(bHelp, HELP);
    return true;
}

// Shared by the name and the value command, so both print this text when asked for help.
constexpr char16_t HELP_STAT_COLUMN[] = u"Print the stat name for the column index";
constexpr char16_t HELP_COOP_INIT[] = u"Coop menu initialisation";
constexpr char16_t HELP_COOP_DEINIT[] = u"Coop menu shutdown";
constexpr char16_t HELP_CREATING_DEINIT[] = u"CreatingGame menu shutdown";
// The value of the local player's statistic.
constexpr u32 LOCAL_PLAYER_STATS = 999;

// Turns a list column into a printable name through COLUMN_STAT_IDS. Unlike the page events, it
// returns false for help and for a missing parameter, as no name was produced.
bool Command_PopulateStatName(unsigned uColumn, bool bNoParameter, bool bHelp)
{
    if (PagesLineHelp(bHelp || bNoParameter, HELP_STAT_COLUMN))
        return false;
    // Valid columns are 0 to 38; 39 is refused here, before it can read past the table.
    if (uColumn >= Talmor_FrontEnd_CareerStats::NUM_COLUMNS)
        return false;
    const u32 uStatID = Talmor_FrontEnd_CareerStats::COLUMN_STAT_IDS[uColumn];
    // A statistic without a name still gets a line. Column 0 maps to statistic 1067, so its
    // fallback reads "Stat 0 (ID: 1067)".
    if (const Kelto_UnicodeChar* wszName = Talmor_Stats::GetStatName(uStatID))
        Kelto_CommandConsole::OutputLine(wszName);
    else
        Kelto_CommandConsole::Printf("Stat %d (ID: %d)", static_cast<int>(uColumn), static_cast<int>(uStatID));
    return true;
}

// Uses the same table and the same checks as Command_PopulateStatName, which keeps the value in a
// column matched to its name.
bool Command_PopulateStatValue(unsigned uColumn, bool bNoParameter, bool bHelp)
{
    if (PagesLineHelp(bHelp || bNoParameter, HELP_STAT_COLUMN))
        return false;
    if (uColumn >= Talmor_FrontEnd_CareerStats::NUM_COLUMNS)
        return false;
    const u32 uStatID = Talmor_FrontEnd_CareerStats::COLUMN_STAT_IDS[uColumn];
    // The cast gives the variadic call the int that %d expects, whatever type the statistic is
    // returned in.
    Kelto_CommandConsole::Printf_Wide(u"%d", static_cast<int>(Talmor_Leaderboards::GetStatValue(uStatID, LOCAL_PLAYER_STATS)));
    return true;
}

// Polls until four conditions hold together, then makes the switch. Requiring focus on the
// multiplayer page also stops a repeat: once the pre-game page has the focus, later runs return
// early.
bool Command_CoopOnUpdate(bool bHelp)
{
    if (PagesLineHelp(bHelp, u"Coop menu update"))
        return true;
    // The lobby page follows once the lobby is in its pre-game state and the multiplayer menu
    // is settled: not under a box, and not while the scene is still moving.
    if (Kelto_GUIMenu_MsgBoxes::IsMessageBoxActive() || Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_PRE_GAME ||
        Kelto_GUIMenu_System::GetFocusedMenuPageID() != Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER ||
        Talmor_FrontEnd_3DMenuHandler::IsTransitionCutscene())
        return true;
    // The pre-game page opens before the multiplayer page closes, and only that one page is
    // closed; other pages stay open, unlike in the commands that call CloseAllMenuPages.
    Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_Coop::PAGE_PREGAME, true, true);
    Kelto_GUIMenu_System::CloseMenuPage(Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER, false);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("multiplayer-pregame", false, false);
    return true;
}

// Moves on to the pre-game page whether or not a lobby was created here, so a failed creation does
// not hold the player on this page.
bool Command_CreatingGameOnInit(bool bHelp)
{
    if (PagesLineHelp(bHelp, u"CreatingGame menu initialisation"))
        return true;
    // A lobby that is there already (the operator's, or one still being made) is not made twice:
    // the lobby system would refuse the second. The dedicated server makes its own when it hosts.
    if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID && Talmor_FrontEnd_Lobby::HasLocalPlayer())
        Talmor_FrontEnd_Lobby::CreateLobbyFromHostSettings();
    // The old pages go first, since this call would also close a pre-game page opened before it.
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_CreatingGame::PAGE_PREGAME, true, true);
    return true;
}

// Waits for the outcome of lobby creation and picks the next page from it.
bool Command_CreatingGameOnUpdate(bool bHelp)
{
    if (PagesLineHelp(bHelp, u"CreatingGame menu update"))
        return true;
    // Zero means no decision yet. A lobby still in the creating state with error code 0 leaves it
    // at zero, and the page simply stays open for the next update.
    u32 uTarget = 0;
    // Success is tested before the error code, so a hosted lobby that is past creation leads to
    // the pre-game page even if an error code is still set.
    if (Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::IsHost() &&
        Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_CREATING)
        uTarget = Talmor_FrontEnd_CreatingGame::PAGE_PREGAME;
    // The lobby's error code is the reason a lobby that could not be made ended.
    else if (Kelto_Lobby_System::GetErrorCode() != 0)
        uTarget = Talmor_FrontEnd_CreatingGame::PAGE_NETWORKERROR;
    if (!uTarget)
        return true;
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    Kelto_GUIMenu_System::OpenMenuPage(uTarget, true, true);
    return true;
}

} // namespace

// The position is the column number: column 2 shows statistic 1056 and column 38 shows 1077.
// Reordering moves names and values together. When removing an entry, lower NUM_COLUMNS too, or
// the last columns silently become statistic 0.
const u32 Talmor_FrontEnd_CareerStats::COLUMN_STAT_IDS[NUM_COLUMNS] = {
    1067, 1033, 1056, 1041, 1042, 1043, 1044, 1036, 1037, 1040, 1057, 1062, 1065, 1045, 1046, 1047, 1048, 1049, 1050, 1051,
    1052, 1053, 1061, 1054, 1055, 1063, 1035, 1034, 1066, 1074, 1038, 1039, 1069, 1076, 1059, 1060, 1058, 1068, 1077};

void Talmor_FrontEnd_CareerStats::RegisterConsoleCommands()
{
    // The scope object is declared ahead of the AddCmd calls and lives to the end of the function,
    // so it covers each registration in it. The other pages follow the same pattern.
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_UInt(u"FrontEnd.CareerStats.PopulateStatName", &Command_PopulateStatName);
    Kelto_CommandConsole::AddCmd_UInt(u"FrontEnd.CareerStats.PopulateStatValue", &Command_PopulateStatValue);
}

// Only OnUpdate does real work; opening and closing the page have no side effects.
void Talmor_FrontEnd_Coop::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Coop.OnInit", &PagesLineNothing<HELP_COOP_INIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Coop.OnUpdate", &Command_CoopOnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Coop.OnDeInit", &PagesLineNothing<HELP_COOP_DEINIT>);
}

// OnInit and OnUpdate both may change pages, while OnDeInit only answers help and does not touch
// the lobby.
void Talmor_FrontEnd_CreatingGame::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.CreatingGame.OnInit", &Command_CreatingGameOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.CreatingGame.OnUpdate", &Command_CreatingGameOnUpdate);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.CreatingGame.OnDeInit", &PagesLineNothing<HELP_CREATING_DEINIT>);
}

// OnInit and OnDeInit are registered as string commands and OnUpdate as a void one; each call must
// match the signature of its handler.
void Talmor_FrontEnd_Start::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.Start.OnInit", &Command_StartOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.Start.OnUpdate", &Command_StartOnUpdate);
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.Start.OnDeInit", &Command_StartOnDeInit);
}

// The page waits for its continue button: the init, update and shutdown events change nothing.
void Talmor_FrontEnd_NetworkError::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnInit", &PagesNothing<HELP_NETWORKERROR_INIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnUpdate", &PagesNothing<HELP_NETWORKERROR_UPDATE>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnDeInit", &PagesNothing<HELP_NETWORKERROR_DEINIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.NetworkError.OnContinuePressed", &Command_NetworkErrorOnContinuePressed);
}

// These events have no effect of their own, but registering them gives the page's event names a
// command to run.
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

// OnBack only prints help, so leaving the page does not cancel a search from here.
void Talmor_FrontEnd_SearchingGame::RegisterConsoleCommands()
{
    Kelto_CommandConsole_AccessScope xScope(PAGES_ACCESS);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnInit", &Command_SearchingGameOnInit);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnUpdate", &PagesNothing<HELP_SEARCHING_UPDATE>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnDeInit", &PagesNothing<HELP_SEARCHING_DEINIT>);
    Kelto_CommandConsole::AddCmd_Void(u"FrontEnd.SearchingGame.OnBack", &PagesNothing<HELP_SEARCHING_BACK>);
}
