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
#include "kelto/pc/network/steamworks/kelto_pc_steamworkssearch.h"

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
    // Empties the client's pending list (the audio systems' level reset).
    static void ResetClientList();
    static u32 GetNumPendingClients();

    // The platform socket type the transport's next socket takes (0 the UDP socket, 1 the
    // platform's peer-to-peer socket); refused while the transport has a socket.
    static void SetSocketType(u32 uType);

    // Each call overwrites the text the previous call gave.
    static const char* GetAddressString(const Kelto_NetAddress& rxAddress, u16 usPort);
    static bool ParseAddress(const char* szText, Kelto_NetAddress& rxAddress, u16* pusPort);

    static void SteamWarningHook(int iSeverity, const char* szText);

    // Start-up switches of the platform: whether the token is one, and its value
    // handed to the configuration.
    static bool IsSteamworksArgument(const char* szToken);
    static void ApplySteamworksArgument(const char* szToken, const char* szValue);

    // --- Searches, invites, overlay and console commands (client mode) --------
    // Kind 0 the local network, 1 the internet (at most 16 filters, plus the game's own).
    static void SearchForServers(s32 iKind, const Kelto_PC_SteamworksLobbyData* pxFilters, u32 uNumFilters);
    static void SearchForLobbies(const Kelto_PC_SteamworksLobbyFilter* pxFilters, u32 uNumFilters,
                                 const char* const* pszDataKeys, u32 uNumDataKeys, s32 iSlotsWanted);
    static bool IsSearchComplete();
    static u32 GetNumSearchResults();
    static const Kelto_PC_SteamworksServerInfo* GetServerSearchResult(u32 uIndex);
    static const Kelto_PC_SteamworksLobbyInfo* GetLobbySearchResult(u32 uIndex);
    static KELTO_PC_STEAMWORKS_SEARCH_TYPE GetSearchType();
    static void ClearSearch();
    // Ends a search older than 20 seconds of real time.
    static void UpdateSearchTimeout();
    static bool IsInvited(u64 uLobbySteamID);
    static Kelto_PC_SteamworksInviteList& GetInviteList();
    static void ActivateOverlay(s32 iKind);
    static void ActivateOverlayToUser(u64 uSteamID, bool bChat);
    static void ActivateOverlayToWebPage(const char* szAddress);
    static void RegisterConsoleCommands();
    // Whether the platform's client program runs on this machine; always false once switched off.
    static bool IsSteamProcessRunning();
    static void SetSteamProcessCheck(bool bOn);

    // Notification handlers.
    static void OnLobbyMatchList(Kelto_PC_SteamLobbyMatchList* pxNotice);
    static void OnLobbyDataUpdate(Kelto_PC_SteamLobbyDataUpdate* pxNotice);
    static void OnLobbyInvite(Kelto_PC_SteamLobbyInvite* pxNotice);
    static void OnGameLobbyJoinRequested(Kelto_PC_SteamGameLobbyJoinRequested* pxNotice);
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
