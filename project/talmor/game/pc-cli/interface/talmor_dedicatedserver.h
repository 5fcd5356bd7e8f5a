#ifndef TALMOR_DEDICATEDSERVER_H
#define TALMOR_DEDICATEDSERVER_H

// The operator's side of the dedicated server: the console window's I/O object,
// the banner, the start-up hold until "Dedicated.Host", the "Dedicated." console
// commands and the title line rewritten every frame.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"

class Kelto_CommandConsole_IO;


// What the dedicated-server commands ask of the lobby frontend and of the co-op
// match; without them the lobby frontend and the co-op match answer. The frontend
// entries must be set; a null match entry leaves the question to the co-op match.
struct Talmor_DedicatedServer_MatchHooks
{
    bool (*pfnCanStartGame)();
    void (*pfnStartGame)();
    bool (*pfnIsMatchInProgress)();
    // The match has an end reason (it is ending or has ended).
    bool (*pfnHasEndReason)();
    bool (*pfnIsEndRequested)();
    void (*pfnRequestEnd)();
};

// What the title line shows, gathered once a frame.
struct Talmor_DedicatedServer_TitleInputs
{
    const char* szServerName = nullptr; // the game server's name; null or empty: none
    const Kelto_UnicodeChar* wszHostName = nullptr;
    bool bHasLobby = false;
    u32 uLobbyState = 0;
    bool bMatchInProgress = false;
    bool bMatchHasEndReason = false;
    u32 uNumPlayers = 0;
    u32 uMaxPlayers = 0;
    f32 fFrameRate = 0.0f;
    u32 uBitsPerSecondIn = 0;
    u32 uBitsPerSecondOut = 0;
};

class Talmor_DedicatedServer
{
public:
    static constexpr u32 TITLE_SIZE = 256;
    static constexpr u32 TITLE_HOST_NAME_LENGTH = 14;

    static bool IsHosting();
    static void SetHosting(bool bHosting);
    static bool CanStartMatch();
    static void StartMatch();

    // The match settings (maximum players, time limit in seconds, score limit).
    static u32 GetMaxPlayers();
    static void SetMaxPlayers(u32 uMaxPlayers);
    static u32 GetTimeLimitSecs();
    static u32 GetScoreLimit();
    static void ResetMatchSettings();

    static void RegisterConsoleCommands();
    static void PrintBanner();
    static bool Cmd_Host(bool bHelp);
    static bool Cmd_StartMatch(bool bHelp);
    static bool Cmd_EndMatch(bool bHelp);
    static bool Cmd_MatchInfo(bool bHelp);
    static bool Cmd_MaxPlayers(unsigned uValue, bool bNoParameter, bool bHelp);

    // The title text from its inputs (always terminated, at most TITLE_SIZE - 1 characters).
    static void BuildTitle(const Talmor_DedicatedServer_TitleInputs& rxInputs, char* pcTitle, u32 uSize);
    static void GatherTitleInputs(Talmor_DedicatedServer_TitleInputs& rxInputs);
    static void UpdateConsoleTitle();
    // A console line for each lobby member not named yet: its name, slot and network player ID.
    static void AnnounceLobbyJoins();
    // The last title set.
    static const char* GetTitle();

    // Stand-ins for the lobby frontend and the co-op match; null: the lobby frontend.
    static void SetMatchHooks(const Talmor_DedicatedServer_MatchHooks* pxHooks);

    // Back to the values of a freshly loaded program (used between test runs).
    static void ResetState();
};

// Hooks of the console-window program entry, in the order start-up reaches them.
void Project_PCCLI_PreInitialise();
Kelto_CommandConsole_IO* Project_CreateCommandConsoleIO();
bool Project_PCCLI_PrintBanner();
void Project_PCCLI_RegisterConsoleCommands();
bool Project_PCCLI_RunCommandLineAtStartup();
bool Project_PCCLI_ReportMissingDefaultConfig();
void Project_PCCLI_PostInitialise();
void Project_PCCLI_UpdateConsoleTitle();
// Whether "Dedicated.Host" has started hosting; when not, *pszRefusal is the reason its last run
// refused (null when it never ran).
bool Project_PCCLI_IsHosting(const char** pszRefusal);
// The status the program ends with after its last frame: 0, or 1 when hosting failed to start.
int Project_PCCLI_GetExitStatus();

#endif
