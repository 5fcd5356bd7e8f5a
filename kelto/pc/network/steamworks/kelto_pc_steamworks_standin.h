#ifndef KELTO_PC_STEAMWORKS_STANDIN_H
#define KELTO_PC_STEAMWORKS_STANDIN_H

// The in-process game-platform library. No online back end exists here, so it
// keeps a small universe in the process: users (ID, persona name, friends,
// remote-storage files), game servers, lobbies, peer-to-peer queues and stats.
// The client side binds one local user; tests create more users and drive them
// through the per-user interfaces, so two users can talk in one process.
//
// Tickets cannot prove who a player is here: a ticket is the user's 8-byte ID
// followed by a fixed 8-byte tag, and any well-formed ticket is accepted.

#include <memory>

#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"

class Kelto_PC_SteamStandIn final : public Kelto_PC_SteamLibrary
{
public:
    static constexpr u32 kuTicketSize = 16;
    // What the stand-in's game server reports.
    static constexpr s32 kiUniverse = 1;
    static constexpr const char* kszIPCountry = "ZZ";
    static constexpr u64 kuGameServerSteamID = 0x0184000000000001ull;
    // Lobby enter responses.
    enum : u32
    {
        ENTER_SUCCESS = 1,
        ENTER_DOESNT_EXIST = 2,
        ENTER_NOT_ALLOWED = 3,
        ENTER_FULL = 4,
    };

    Kelto_PC_SteamStandIn();
    ~Kelto_PC_SteamStandIn() override;
    Kelto_PC_SteamStandIn(const Kelto_PC_SteamStandIn&) = delete;
    Kelto_PC_SteamStandIn& operator=(const Kelto_PC_SteamStandIn&) = delete;

    // The process's stand-in.
    static Kelto_PC_SteamStandIn& Get();

    // Writes a ticket for the user; answers its size (kuTicketSize) or 0 when it does not fit.
    static u32 MakeTicket(u64 uSteamID, void* pvOut, u32 uOutSize);
    // The ticket's user, or 0 when the ticket is malformed.
    static u64 ReadTicket(const void* pvTicket, u32 uSize);

    // --- The universe (tests and start-up) -----------------------------------
    // Empties the universe: every user, server, lobby, queue and registration.
    // Callback objects it still holds are dropped, not told.
    void Reset();
    u64 CreateUser(const char* szPersonaName);
    // The user the client side binds at Init; the first user made is the default.
    void SetLocalUser(u64 uSteamID);
    u64 GetLocalUser() const;
    void SetFriends(u64 uUserA, u64 uUserB);
    void SetAppID(u32 uAppID);
    // Per-user interfaces; null for an unknown user.
    Kelto_PC_SteamUserAPI* UserOf(u64 uSteamID);
    Kelto_PC_SteamFriendsAPI* FriendsOf(u64 uSteamID);
    Kelto_PC_SteamNetworkingAPI* NetworkingOf(u64 uSteamID);
    Kelto_PC_SteamMatchmakingAPI* MatchmakingOf(u64 uSteamID);
    Kelto_PC_SteamUserStatsAPI* UserStatsOf(u64 uSteamID);
    Kelto_PC_SteamRemoteStorageAPI* RemoteStorageOf(u64 uSteamID);
    // Notifications queued for a user that is not bound (oldest first), taken out.
    struct Notice
    {
        s32 m_iCallback;
        Kelto_PC_SteamAPICall m_xAPICall; // 0 for a plain callback
        bool m_bIOFailure;
        alignas(8) u8 m_aucData[256];
        u32 m_uSize;
    };
    u32 TakeNotices(u64 uSteamID, Notice* pxOut, u32 uMax);
    // A server the server-list requests report besides the running game server.
    void AddListedServer(const Kelto_PC_SteamServerDetails& rxServer);
    f32 GetAvgRateStat(u64 uSteamID, const char* szName) const;

    // --- Scripting used by test doubles --------------------------------------
    // Queues any notification for the bound client (or the game server).
    void PostCallback(bool bGameServer, s32 iCallback, const void* pvData, u32 uSize);
    // The result for this handle arrives with the IO-failure flag set.
    void MarkCallResultIOFailure(Kelto_PC_SteamAPICall xAPICall);
    // The game server denies this user with the reason (0 approves again).
    void SetDenyReason(u64 uSteamID, s32 iReason);
    bool IsGameServerRunning() const;
    bool IsClientBound() const;

    // --- The library ----------------------------------------------------------
    bool Init() override;
    void RunCallbacks() override;
    void Shutdown() override;
    bool IsSteamRunning() override;
    void RegisterCallback(Kelto_PC_SteamCallbackBase* pxCallback, s32 iCallback) override;
    void UnregisterCallback(Kelto_PC_SteamCallbackBase* pxCallback) override;
    void RegisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall) override;
    void UnregisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall) override;
    bool GameServer_Init(u32 uIPv4, u16 usSteamPort, u16 usGamePort, u16 usSpectatorPort, u16 usQueryPort,
                         s32 iServerMode, const char* szGameDir, const char* szVersion) override;
    void GameServer_RunCallbacks() override;
    void GameServer_Shutdown() override;
    Kelto_PC_SteamGameServerAPI* SteamGameServer() override;
    Kelto_PC_SteamGameServerUtilsAPI* SteamGameServerUtils() override;
    Kelto_PC_SteamMasterServerUpdaterAPI* SteamMasterServerUpdater() override;
    Kelto_PC_SteamUserAPI* SteamUser() override;
    Kelto_PC_SteamFriendsAPI* SteamFriends() override;
    Kelto_PC_SteamUtilsAPI* SteamUtils() override;
    Kelto_PC_SteamUserStatsAPI* SteamUserStats() override;
    Kelto_PC_SteamNetworkingAPI* SteamNetworking() override;
    Kelto_PC_SteamMatchmakingAPI* SteamMatchmaking() override;
    Kelto_PC_SteamMatchmakingServersAPI* SteamMatchmakingServers() override;
    Kelto_PC_SteamRemoteStorageAPI* SteamRemoteStorage() override;

    struct Universe;

private:
    std::unique_ptr<Universe> m_pxUniverse;
};

#endif
