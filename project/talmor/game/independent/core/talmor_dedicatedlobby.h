#ifndef TALMOR_DEDICATEDLOBBY_H
#define TALMOR_DEDICATEDLOBBY_H

// The dedicated server's hosting state of the application core: brings the net
// link up, creates the lobby and starts the game server, keeps the lobby running
// while clients join and hands a started match to the in-game state. After each
// match the core comes back here and the lobby is reused or rebuilt.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/core/talmor_core.h"

enum Talmor_DedicatedLobby_State : s32
{
    TALMOR_DEDICATEDLOBBY_WAITFORLINK = 1,
    TALMOR_DEDICATEDLOBBY_LOBBY = 2,
    TALMOR_DEDICATEDLOBBY_LEAVELOBBY = 3,
    TALMOR_DEDICATEDLOBBY_QUIT = 4,
};

// The lobby module the hosting state drives: the game's lobby frontend, or a
// stand-in. Every entry must be set.
struct Talmor_DedicatedLobby_LobbyModule
{
    bool (*pfnIsInitialised)();
    void (*pfnInitialise)();
    // True when the hosting state must leave the lobby: a match started or the link was lost.
    bool (*pfnUpdate)();
    void (*pfnShutdown)(bool bLeave);
    void (*pfnCreateLobbyFromHostSettings)();
    // The rotation has applied its next map: the start countdown begins afresh.
    void (*pfnResetMatchStart)();
    void (*pfnClearMatchStarted)();
    // The lobby was lost or left (net link down, matchmaking error).
    bool (*pfnHasFailed)();
};

class Talmor_DedicatedLobby
{
public:
    static constexpr f32 LINK_RETRY_SECONDS = 30.0f;
    static constexpr u32 FAILURE_SLEEP_MSECS = 10000;

    // The core's enter, per-frame and exit steps of its dedicated-lobby state. Enter
    // runs while the core still answers the state being left.
    static void Enter(Talmor_Core_State ePrevious);
    static void Update();
    static void Exit();

    static s32 GetSubState();
    static f32 GetLinkRetryTimer();
    static bool IsWaitingForLobbyReinitialise();
    // True once hosting could not start: the server then quits with a failing status.
    static bool HasHostingFailed();

    // The lobby module; null restores the game's lobby frontend.
    static void SetLobbyModule(const Talmor_DedicatedLobby_LobbyModule* pxModule);
    static const Talmor_DedicatedLobby_LobbyModule* GetLobbyModule();

    // The blocking sleep of the failure path (milliseconds); null restores the platform's.
    typedef void (*SleepFunction)(u32 uMilliseconds);
    static void SetSleepFunction(SleepFunction pfnSleep);

    // The level of the match the lobby started has loaded: the console says the match started
    // (map, game type, players). A refused level says nothing of a start.
    static void OnMatchLevelLoaded();
    static void OnMatchLevelRefused();

    // Back to the values of a freshly loaded program (used between test runs).
    static void ResetState();
};

#endif
