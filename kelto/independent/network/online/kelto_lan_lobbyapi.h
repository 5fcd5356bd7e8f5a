#ifndef KELTO_LAN_LOBBYAPI_H
#define KELTO_LAN_LOBBYAPI_H

// The local-network platform lobby. There is no lobby service behind it: a
// hosted lobby is advertised by the network transport's answers to host
// enumeration under a fresh session ID, lobbies are found by a two-second
// session search, and the lobby's own sockets carry everything else.

#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"

class Kelto_Network_Session;
struct Kelto_Lobby_SearchCriterion;

class Kelto_LAN_Lobby : public Kelto_Lobby
{
public:
    using Kelto_Lobby::Kelto_Lobby;
    Kelto_Lobby_Player* CreatePlayer() override;
    bool AcceptPlayer(Kelto_Lobby_Player* pxPlayer) override;
    void OnPlayerRemoved(Kelto_Lobby_Player*, u32) override {}
    void OnLobbyCreated() override;
    void PushAttributes() override {}
};

class Kelto_LAN_LobbyPlayer : public Kelto_Lobby_Player
{
public:
    Kelto_LAN_LobbyPlayer();
    void OnDataUpdated() override;
};

// Free slots of a kind (0 private, 1 public) in a lobby.
u32 Kelto_LAN_Lobby_GetFreeSlots(const Kelto_Lobby* pxLobby, s32 iKind);

class Kelto_LAN_LobbyAPI : public Kelto_LobbyAPI
{
public:
    u32 GetClassHash() const override;
    void Initialise() override;
    void Shutdown() override {}
    void DestroyLobby() override;
    void Update() override;
    Kelto_Lobby* CreateLobbyObject(u32 uMaxPlayers, u32 uPrivateSlots, const Kelto_Lobby_Attributes* pxAttributes,
                                   Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems, u8 ucAllowJoinInProgress) override;
    void StartLobby(bool bHost) override;
    bool IsLobbyReady() override;
    // A LAN has no platform to register with: registered at once.
    bool UpdateRegistration() override;
    bool IsGameStarted() override { return true; }
    bool IsGameEnded() override;
    bool IsLobbyDestroyed() override { return true; }
    void EndGame() override;
    void StartSearch(u32 uLobbyType) override;
    void CancelSearch() override;
    bool UpdateSearch() override;
    bool IsSearchComplete() override;
    void GetLocalPlayerName(char16_t* pwcBuffer, u32 uLength) override;
    bool IsInternetSession() override { return false; }
    bool GetHostAddress(u32 uResultIndex, Kelto_NetAddress& rxAddress, u16& rusPort, s32& riFailureReason) override;
    void DoSearchResultAction(const Kelto_Lobby_SearchResult&) override {}
    void DoPlayerListAction(u32 uPlayerIndex) override;
    bool ShowInviteUI() override { return true; }
    bool IsGameAddressReady() override;
    bool GetNewHostAddress(Kelto_NetAddress& rxAddress, u16& rusPort) override;
    void SetMigrationHost(bool bNewHost) override;
    bool IsHostMigrationComplete() override { return true; }
    bool IsClientMigrationComplete() override;
    void PrintDebug(s32 iX, s32& riLine) override;
    bool HandleClientMessage(u16 usMsgID, u16 usSize, const void* pData) override;
    bool HandleHostMessage(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                           const void* pData) override;
    bool QueryPlatformValue(s32& riValue) override;
    void SetAllowJoinInProgress(bool) override {}
    u64 GetOwnServerID() override;
    bool IsReturnedToLobby() override;
    bool JoinLobbyByName(const char16_t* pwcText) override;
    const char* GetMessageName(u32) override { return nullptr; }
    void FillConnectData(Kelto_Lobby_ConnectData& xData) override;
    u64 GetServerID(const Kelto_Lobby_SearchResult& xResult) override;

    // Whether the lobby holds its reference on the network transport.
    static bool IsTransportHeldByLobby();
    static u32 GetEndGameState();
    // The search's scan: every session whose lobby data passes the criteria becomes the next
    // result (at most 100); answers the number of results.
    static u32 CollectResults(const Kelto_Network_Session* const* apxSessions, u32 uNumSessions,
                              const Kelto_Lobby_SearchCriterion* pxCriteria, u32 uNumCriteria);
};

#endif
