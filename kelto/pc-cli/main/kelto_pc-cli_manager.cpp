#include "kelto/pc-cli/core/kelto_platform_bots.h"
#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"

#include <atomic>
#include <cstring>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"

namespace
{
const char SEPARATOR[] = "-----------------------------------------------";
const float NETWORK_SERVER_FRAME_RATE = 60.0f;
const float IDLE_FRAME_RATE = 20.0f;

std::atomic<bool> g_bQuitRequested{false};

// The items an operator runs the server with, in the order of a first hour; README's table is this one.
const Kelto_CommandConsole_OperatorItem OPERATOR_ITEMS[] = {
    {u"Exec", "<file>: runs a configuration file (\"Exec host.cfg\" hosts)"},
    {u"Password", "<secret>: the password joiners must give (before Dedicated.Host)"},
    {u"ClearPassword", "no password"},
    {u"MapRotation.AddMap", "\"<map>\" COOP [TL=<seconds>] [SL=<score>]: adds a map to the rotation"},
    {u"MapRotation.ListMaps", "the maps there are"},
    {u"MapRotation.ListMapRotation", "the rotation, slot by slot"},
    {u"MapRotation.RotateMapIndex", "<slot>: the next map"},
    {u"MapRotation.RemoveMap", "<slot>: takes a map out of the rotation"},
    {u"MapRotation.ClearMapRotation", "empties the rotation"},
    {u"Dedicated.MaxPlayers", "<1|2>: players a lobby takes (before Dedicated.Host)"},
    {u"Dedicated.Host", "starts the game server and opens the LAN lobby"},
    {u"Dedicated.StartMatch", "starts the match once two players are in the lobby"},
    {u"Dedicated.EndMatch", "ends the running match"},
    {u"Dedicated.MatchInfo", "the current (or running) map and its limits"},
    {u"Dedicated.PauseLimitSeconds", "[<seconds>]: the longest a player's pause holds the match"},
    {u"Dedicated.PauseBudgetSeconds", "[<seconds>]: how long one player's pauses may hold a match in all"},
    {u"Dedicated.SeatHoldSeconds", "[<seconds>]: how long a seat left in a match is held for its own player"},
    {u"ListPlayers", "the match's players with their GUIDs, and the lobby's members"},
    {u"RemovePlayer", "#<GUID> (or <name>): removes a player from the match, or from the lobby outside a match"},
    {u"IP", "[<address>]: the address to bind (before hosting)"},
    {u"Help", "[<command>]: how to use the console, or one command"},
    {u"ListCmds", "[<prefix>|operator]: every command, those with a prefix, or this list"},
    {u"Quit", "ends a running match and the server"},
};

void PrintEngineBanner()
{
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_CommandConsole::Printf("TLMR dedicated server");
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_CommandConsole::Printf(" Build      %s", Kelto_PC_GetBuildTimeStamp());
    Kelto_CommandConsole::Printf(" Network ID %d", (int)Kelto_NetTransport_System::Project_GetGameID());
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_CommandConsole::Printf(" ");
}
} // namespace

Kelto_CommandConsole_IO* Kelto_PlatformProject_CreateConsoleIO()
{
    return Project_CreateCommandConsoleIO();
}

void Platform_PumpHook() {}
void Platform_StartupCompleteHook() {}
void Platform_ShutdownHook() {}

bool Kelto_PCCLI_Startup(const char** pszCommandLine)
{
    // The working directory was set before the switches were read (Kelto_PCCLI_Main).
    // The server has no platform client program to look for.
    Kelto_PC_Steamworks::SetSteamProcessCheck(false);

    // The game stays out of its hosting state until "Dedicated.Host".
    Project_PCCLI_PreInitialise();
    Kelto_Core::SetRequestQuitFunction(&Kelto_PCCLI_RequestQuit);

    Kelto_Core::PreInitialise();
    Talmor_Core::PreInitialise();
    Kelto_GUIMenu_System::SetScreenSize(800, 600);
    Kelto_Core::Initialise();
    // The game's initialisation runs the built-in tests too, before the banner;
    // their lines go only to the debug output.
    Talmor_Core::Initialise();

    // From here on the operator's lines reach only the items meant for the console.
    Kelto_CommandConsole::SetExtendedAccess(false);

    // The engine's own banner only when the project has none.
    if (!Project_PCCLI_PrintBanner())
        PrintEngineBanner();

    // The directory as this platform writes paths (a "-logdir" given with its closing "/" keeps
    // one), so that it can be pasted into a shell.
    const char* szLogDirectory = Kelto_LogFile_GetDirectory();
    const size_t uLogDirectoryLength = std::strlen(szLogDirectory);
    const bool bClosed = uLogDirectoryLength > 0 && szLogDirectory[uLogDirectoryLength - 1] == '/';
    Kelto_CommandConsole::Printf(" Logging to \"%s%s\"", szLogDirectory, bClosed ? "" : "/");
    if (!Kelto_PCCLI_WasLogDirectoryGiven())
    {
        Kelto_CommandConsole::Printf(" The logfiles directory can be set using ");
        Kelto_CommandConsole::Printf("  \"-logdir=<dir>\" on the command line.");
    }
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_PCCLI_ReportSwitchProblems();

    {
        Kelto_CommandConsole_AccessScope xScope(1);
        Kelto_CommandConsole::AddCmd_WString(u"Exec", &Kelto_PCCLI_ExecCommand);
        Kelto_CommandConsole::AddCmd_WString(u"IP", &Kelto_PCCLI_IPCommand);
        Project_PCCLI_RegisterConsoleCommands();
        Kelto_CommandConsole::SetOperatorItems(OPERATOR_ITEMS, sizeof(OPERATOR_ITEMS) / sizeof(OPERATOR_ITEMS[0]));

        if (Project_PCCLI_RunCommandLineAtStartup())
            Kelto_PCCLI_RunStartupCommandLine(pszCommandLine ? *pszCommandLine : nullptr);
        else
            Kelto_PCCLI_KeepCommandLine(pszCommandLine ? *pszCommandLine : nullptr);

        Platform_StartupCompleteHook();
        Project_PCCLI_PostInitialise();
    }
    return true;
}

void Kelto_PCCLI_PostFrame()
{
    const bool bNetworkServer = Kelto_Network::IsNetworkInitialised() && Kelto_Network::IsServer();
    // The variable is the timers' own storage: set it there, without a lookup by name each frame.
    Kelto_Timers::SetMaxFrameRate(bNetworkServer ? NETWORK_SERVER_FRAME_RATE : IDLE_FRAME_RATE);
    Project_PCCLI_UpdateConsoleTitle();
    Kelto_Platform_SpawnPendingBots();
}

void Kelto_PCCLI_Shutdown()
{
    Kelto_PCCLI_FreeKeptCommandLine();
    Talmor_Core::Shutdown();
    Kelto_Core::Shutdown();
    Platform_ShutdownHook();
    Kelto_DebugPrintf("return 0\n");
}

// ---------------------------------------------------------------------------
// The game's application frame.

bool Kelto_PCCLI_ApplicationUpdate()
{
    // A quit asked for from outside the console (a signal) reaches the game's quit state too.
    if (g_bQuitRequested.load())
        Talmor_Core::RequestQuit();
    return Talmor_Core::Update();
}

void Kelto_PCCLI_RequestQuit()
{
    g_bQuitRequested.store(true);
}

bool Kelto_PCCLI_IsQuitRequested()
{
    return g_bQuitRequested.load();
}

void Kelto_PCCLI_ClearQuitRequest()
{
    g_bQuitRequested.store(false);
}

bool Kelto_CommandConsole::Project_Quit()
{
    // A match cut short by the operator's quit ("Quit", SIGTERM) gets its result line, as
    // "Dedicated.EndMatch" gives it, so that the log of the run does not stop at its start.
    if (Talmor_Multiplayer_Game::IsMatchInProgress())
        Talmor_Multiplayer_Game::AnnounceMatchResult(false, TALMOR_MATCHEND_FORCED, KELTO_GUID_SERVER);
    // Asked again at every frame's start, so that a state change asked for later in this frame
    // (a match starting) cannot take the quit's place.
    Kelto_PCCLI_RequestQuit();
    Talmor_Core::RequestQuit();
    return true;
}
