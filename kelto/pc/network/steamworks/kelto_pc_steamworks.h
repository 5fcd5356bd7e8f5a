#ifndef KELTO_PC_STEAMWORKS_H
#define KELTO_PC_STEAMWORKS_H

// The process-wide entry to the game-platform library. Server mode is entered
// by the dedicated server's start-up and runs only the game-server side; client
// mode uses the user, friends, matchmaking and statistics side. The facade pumps
// notifications once a frame, leaves a mode in a fixed order, answers the mode
// queries and prints and parses platform addresses.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_netaddress.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"

class Kelto_PC_Steamworks
{
public:
    // Enters server mode; the argument is not looked at.
    static void Initialise(s32 iMode = 0);
    // Enters client mode: binds the local user and registers the facade's client notifications.
    static bool InitialiseClient();
    static void Update();
    static void Shutdown();

    static bool IsInitialised();
    static bool IsClientInitialised();
    static bool IsOverlayActive();
    static void ResetForLevel();

    // Each call overwrites the text the previous call gave.
    static const char* GetAddressString(const Kelto_NetAddress& rxAddress, u16 usPort);
    static bool ParseAddress(const char* szText, Kelto_NetAddress& rxAddress, u16* pusPort);

    static void SteamWarningHook(int iSeverity, const char* szText);

    // Start-up switches of the platform: whether the token is one, and its value
    // handed to the configuration.
    static bool IsSteamworksArgument(const char* szToken);
    static void ApplySteamworksArgument(const char* szToken, const char* szValue);

    // Notification handlers.
    static void OnSteamShutdown(Kelto_PC_SteamShutdownNotice* pxNotice);
    static void OnGameOverlayActivated(Kelto_PC_SteamGameOverlayActivated* pxNotice);

    // The facade's client-side notifications, in registration order.
    static Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyDataUpdate> s_xLobbyDataUpdate;
    static Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyInvite> s_xLobbyInvite;
    static Kelto_PC_SteamworksCallback<Kelto_PC_SteamGameLobbyJoinRequested> s_xGameLobbyJoinRequested;
    static Kelto_PC_SteamworksCallback<Kelto_PC_SteamGameOverlayActivated> s_xGameOverlayActivated;
    static Kelto_PC_SteamworksCallback<Kelto_PC_SteamShutdownNotice> s_xSteamShutdown;
};

#endif
