#ifndef KELTO_PC_STEAMWORKSSERVER_H
#define KELTO_PC_STEAMWORKSSERVER_H

// The game-platform game server of the dedicated server: started once hosting
// begins, it publishes the server to the master-server list, keeps the published
// player counts, names and password flag current, authenticates each client that
// the authenticating listener hands in, turns away players on the ban list and
// drops a client whose authentication has not finished within 10 seconds.
// Process-wide, main thread only; the platform's notifications run inside Update.
//
// The ban list lives in "bans_<game port>.dat" in the server's application-data
// folder. It is read again at every Start (and before a change made while the
// server is stopped), so what one run added is never lost by the next; the file
// is replaced whole through a temporary file, so a crash or a full disk leaves
// the old list or the new one, never a mix.

#include <cstddef>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"

enum KELTO_PC_STEAMWORKS_AUTH_LEVEL : s32
{
    KELTO_PC_STEAMWORKS_NO_AUTHENTICATE = 0,
    KELTO_PC_STEAMWORKS_AUTHENTICATE = 1,
    KELTO_PC_STEAMWORKS_AUTHENTICATE_SECURE = 2,
};

struct Kelto_PC_SteamworksServerConfig
{
    u16 usMaxPlayers = 0;
    u16 usNumPlayers = 0;
    u16 usNumBots = 0;
    KELTO_PC_STEAMWORKS_AUTH_LEVEL eAuthLevel = KELTO_PC_STEAMWORKS_NO_AUTHENTICATE;
    bool bPasswordProtected = false;
};

struct Kelto_PC_SteamworksServerPlayerData
{
    u64 uSteamID = 0;
    u32 uScore = 0;
    char szPlayerName[64] = {};
};

struct Kelto_PC_SteamworksServerBan
{
    static constexpr u32 kuNameLength = 64;
    // The stored record: user ID low and high words, then the name as UTF-16LE code units.
    static constexpr u32 kuRecordSize = 8 + kuNameLength * 2;

    u64 m_uSteamID = 0;
    // Always zero-terminated.
    Kelto_UnicodeChar m_wszName[kuNameLength] = {};
};
static_assert(Kelto_PC_SteamworksServerBan::kuRecordSize == 136, "ban records are 136 bytes on disk");

class Kelto_PC_SteamworksServer
{
public:
    typedef void (*ClientApprovedCallback)(u32 uSteamIDLow, u32 uSteamIDHigh, void* pvUser);
    // The reason is a reliable-socket disconnect reason.
    typedef s32 (*ClientRejectedCallback)(u32 uSteamIDLow, u32 uSteamIDHigh, u32 uReason, void* pvUser);

    static constexpr u16 kusDefaultGamePort = 27015;
    static constexpr u16 kusDefaultSteamPort = 8766;
    static constexpr u16 kusDefaultQueryPort = 27016;
    static constexpr f32 kfAuthenticationTimeout = 10.0f;

    static void RegisterCallbacks();
    static void Start(const Kelto_PC_SteamworksServerConfig* pxConfig);
    static void Stop();
    static void Shutdown();
    static void Update();

    static bool IsServerRunning();
    static KELTO_PC_STEAMWORKS_AUTH_LEVEL GetAuthLevel();

    static void HandleUserConnection(u64 uSteamID, u32 uIPv4, u16 usPort, const void* pvTicket, u32 uTicketSize);
    static void HandleUserDisconnection(u64 uSteamID);
    static void SetClientApprovedCallback(ClientApprovedCallback pfCallback, void* pvUser);
    static void SetClientRejectedCallback(ClientRejectedCallback pfCallback, void* pvUser);
    // Removes the approved and rejected callbacks installed with this user pointer
    // (an owner going away must not be called later).
    static void RemoveClientCallbacks(void* pvUser);

    static void SetGamePort(u16 usPort);
    static void SetSteamPort(u16 usPort);
    static void SetQueryPort(u16 usPort);
    static u16 GetGamePort();
    static u16 GetSteamPort();
    static u16 GetQueryPort();

    static void SetNumPlayers(u16 usNumPlayers);
    static void SetPasswordProtected(bool bPasswordProtected);
    static void SetMapName(const char* szMapName);
    static const char* GetMapName();
    static void SetServerName(const char* szServerName);
    static const char* GetServerName();
    static void SetGameTitle(const char* szGameTitle);
    static const char* GetGameTitle();
    static void SetGameType(const char* szGameType);
    static void SetKeyValue(const char* szKey, const char* szValue);
    static u32 UpdateUserData(u32 uCount, const Kelto_PC_SteamworksServerPlayerData* pxPlayers);
    static u32 GetPublicIP();
    static u64 GetSteamID();
    static void UpdateServerStatus();
    static void SendBasicServerData();
    // The properties as published (the start configuration as changed by the setters).
    static const Kelto_PC_SteamworksServerConfig& GetProperties();
    // The number of clients handed in and not yet removed.
    static u32 GetNumClients();
    static bool IsClientPending(u64 uSteamID);

    // --- The ban list --------------------------------------------------------
    // Adds what the file holds to the list (the list is emptied first, so a
    // second read never doubles it).
    static void ReadBanList();
    static void WriteBanList();
    static void AddBan(u64 uSteamID, const Kelto_UnicodeChar* wszName);
    static void RemoveBan(u64 uSteamID);
    static bool IsBanned(u64 uSteamID);
    // Counts every ban put on the list (read from the file or added): whoever holds
    // players need look at them again only when it has moved.
    static u32 GetBansAdded();
    static Kelto_List<Kelto_PC_SteamworksServerBan*>& GetBanList();
    static const char* GetBanListFileName();

    // What a ban file's bytes hold. Records are handed out in file order, each with
    // a terminated name; the result says how the reading ended.
    enum BanFileResult
    {
        BANFILE_OK,          // every record the count announced
        BANFILE_EMPTY,       // version 1, count 0
        BANFILE_BAD_HEADER,  // too short for the version, or another version
        BANFILE_SHORT_COUNT, // the count is cut short
        BANFILE_SHORT_RECORD // fewer records than the count; those before it were handed out
    };
    typedef void (*BanRecordHandler)(const Kelto_PC_SteamworksServerBan& rxBan, void* pvUser);
    static BanFileResult ParseBanFile(const u8* pucData, std::size_t uSize, BanRecordHandler pfHandler,
                                      void* pvUser);

    // Notification handlers.
    static void OnSteamServersConnected(Kelto_PC_SteamServersConnected* pxNotice);
    static void OnSteamServersDisconnected(Kelto_PC_SteamServersDisconnected* pxNotice);
    static void OnSteamServerConnectFailure(Kelto_PC_SteamServerConnectFailure* pxNotice);
    static void OnClientApprove(Kelto_PC_SteamClientApprove* pxNotice);
    static void OnClientDeny(Kelto_PC_SteamClientDeny* pxNotice);
    static void OnPolicyResponse(Kelto_PC_SteamPolicyResponse* pxNotice);
    static void OnWarningMessage(int iSeverity, const char* szText);

    // The reliable-socket reason a platform deny reason is reported with.
    static u32 DenyReasonToDisconnectReason(s32 iDenyReason);
};

#endif
