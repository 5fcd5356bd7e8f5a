#include "kelto/pc-cli/core/kelto_platform_bots.h"
#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"

#include <atomic>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"

namespace
{
const char SEPARATOR[] = "-----------------------------------------------";
const float NETWORK_SERVER_FRAME_RATE = 60.0f;
const float IDLE_FRAME_RATE = 20.0f;

std::atomic<bool> g_bQuitRequested{false};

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
    return KELTO_NEW Kelto_PC_ConsoleWindowIO("Talmor PC-CLI");
}

void Platform_PumpHook() {}
void Platform_StartupCompleteHook() {}
void Platform_ShutdownHook() {}

bool Kelto_PCCLI_Startup(const char** pszCommandLine)
{
    // The working directory was set before the switches were read (Kelto_PCCLI_Main).

    // Waiting for the dedicated-server project hooks: Talmor_Dedicated_HoldHosting()
    // keeps the game out of its hosting state until "Dedicated.Host".
    Kelto_Core::SetRequestQuitFunction(&Kelto_PCCLI_RequestQuit);

    Kelto_Core::PreInitialise();
    // Waiting for the game core: Talmor_Core::PreInitialise().
    // Waiting for the GUI menu system: Kelto_GUIMenu_System::SetScreenSize(800, 600).
    Kelto_Core::Initialise();
    // Waiting for the game core: Talmor_Core::Initialise().
    // Until the game core runs them early in its initialisation, the built-in
    // tests run here, before the banner; their lines go only to the debug output.
    Kelto_RunAllUnitTests();

    // From here on the operator's lines reach only the items meant for the console.
    Kelto_CommandConsole::SetExtendedAccess(false);

    // Waiting for the dedicated-server project hooks: Talmor_Dedicated_PrintBanner()
    // prints the project's banner; the engine's own applies while it answers false.
    PrintEngineBanner();

    Kelto_CommandConsole::Printf(" Logging to \"%s\\\"", Kelto_LogFile_GetDirectory());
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
        // Waiting for the dedicated-server project hooks: Talmor_Dedicated_RegisterCommands().

        // Waiting for the dedicated-server project hooks: when
        // Talmor_Dedicated_RunCommandLineAtStartup() answers true, the startup
        // command-line runner runs the command line as console lines at once;
        // until then it is kept, as when the project answers false.
        Kelto_PCCLI_KeepCommandLine(pszCommandLine ? *pszCommandLine : nullptr);

        Platform_StartupCompleteHook();
        // Waiting for the dedicated-server project hooks: Talmor_Dedicated_InitialiseLobbyFrontend().
    }
    return true;
}

void Kelto_PCCLI_PostFrame()
{
    const bool bNetworkServer = Kelto_Network::IsNetworkInitialised() && Kelto_Network::IsServer();
    // The variable is the timers' own storage: set it there, without a lookup by name each frame.
    Kelto_Timers::SetMaxFrameRate(bNetworkServer ? NETWORK_SERVER_FRAME_RATE : IDLE_FRAME_RATE);
    // Waiting for the dedicated-server project hooks: Talmor_Dedicated_UpdateConsoleTitle().
    Kelto_Platform_SpawnPendingBots();
}

void Kelto_PCCLI_Shutdown()
{
    Kelto_PCCLI_FreeKeptCommandLine();
    // Waiting for the game core: Talmor_Core::Shutdown().
    Kelto_Core::Shutdown();
    Platform_ShutdownHook();
    Kelto_DebugPrintf("return 0\n");
}

// ---------------------------------------------------------------------------
// Stand-in for the game's application frame.

bool Kelto_PCCLI_ApplicationUpdate()
{
    // Waiting for the game core: Talmor_Core::Update() runs the application states and
    // their engine frame; until it exists the frame is only paced, and the quit state
    // is the quit request.
    if (g_bQuitRequested.load())
        return false;
    // The game core's frame starts with the net link, before its own state update.
    Kelto_NetLinkManager::Update();
    Platform_Update();
    return true;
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
    // Waiting for the frontend and the game core: the game's quit hook calls
    // Talmor_Core::RequestQuit(); the stand-in application takes the request meanwhile.
    Kelto_PCCLI_RequestQuit();
    return true;
}
