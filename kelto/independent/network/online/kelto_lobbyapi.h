/*
 * Defines the abstract interface between the lobby system and one kind of network, plus the
 * function that packs an address and port into a comparable key. Long operations are split into
 * calls that start them and return nothing, and bool queries through which the caller learns how
 * they stand, so an implementation is meant to be polled.
 */
#ifndef KELTO_LOBBYAPI_H
#define KELTO_LOBBYAPI_H

// The platform lobby: everything about how lobbies are advertised, found and
// joined on one kind of network. The lobby system reaches it through the one
// instance that the API manager creates for the link.

#include "kelto/independent/network/kelto_netaddress.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/online/api/kelto_onlineapi.h"

// Declarations are enough here because these types appear only as pointers and references; code
// that uses their members must include their own headers.
class Kelto_Lobby;
class Kelto_Lobby_HostScoreItem;
struct Kelto_Lobby_Attributes;
struct Kelto_Lobby_ConnectData;
struct Kelto_Lobby_SearchResult;

// GetInstance can yield null, and callers such as Kelto_Lobby_System::GetServerID test for it
// before each use.
class Kelto_LobbyAPI : public Kelto_OnlineAPI<Kelto_LobbyAPI>
{
public:
    virtual void Initialise() = 0;
    virtual void Shutdown() = 0;
    virtual void DestroyLobby() = 0;
    virtual void Update() = 0;
    virtual Kelto_Lobby* CreateLobbyObject(u32 uMaxPlayers, u32 uPrivateSlots, const Kelto_Lobby_Attributes* pxAttributes,
                                           Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems,
                                           u8 ucAllowJoinInProgress) = 0;
    virtual void StartLobby(bool bHost) = 0;
    virtual bool IsLobbyReady() = 0;
    virtual bool UpdateRegistration() = 0;
    virtual bool IsGameStarted() = 0;
    virtual bool IsGameEnded() = 0;
    virtual bool IsLobbyDestroyed() = 0;
    virtual void EndGame() = 0;
    virtual void StartSearch(u32 uLobbyType) = 0;
    virtual void CancelSearch() = 0;
    virtual bool UpdateSearch() = 0;
    virtual bool IsSearchComplete() = 0;
    virtual void GetLocalPlayerName(char16_t* pwcBuffer, u32 uLength) = 0;
    virtual bool IsInternetSession() = 0;
    virtual bool GetHostAddress(u32 uResultIndex, Kelto_NetAddress& rxAddress, u16& rusPort, s32& riFailureReason) = 0;
    virtual void DoSearchResultAction(const Kelto_Lobby_SearchResult& xResult) = 0;
    virtual void DoPlayerListAction(u32 uPlayerIndex) = 0;
    virtual bool ShowInviteUI() = 0;
    virtual bool IsGameAddressReady() = 0;
    virtual bool GetNewHostAddress(Kelto_NetAddress& rxAddress, u16& rusPort) = 0;
    virtual void SetMigrationHost(bool bNewHost) = 0;
    virtual bool IsHostMigrationComplete() = 0;
    virtual bool IsClientMigrationComplete() = 0;
    virtual void PrintDebug(s32 iX, s32& riLine) = 0;
    virtual bool HandleClientMessage(u16 usMsgID, u16 usSize, const void* pData) = 0;
    // Unlike the client version, this one also receives the connection ID, since a host has to
    // tell its senders apart.
    virtual bool HandleHostMessage(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                   const void* pData) = 0;
    virtual bool QueryPlatformValue(s32& riValue) = 0;
    virtual void SetAllowJoinInProgress(bool bAllow) = 0;
    virtual u64 GetOwnServerID() = 0;
    virtual bool IsReturnedToLobby() = 0;
    virtual bool JoinLobbyByName(const char16_t* pwcText) = 0;
    virtual const char* GetMessageName(u32 uMsgID) = 0;
    virtual void FillConnectData(Kelto_Lobby_ConnectData& xData) = 0;
    // Kelto_Lobby_System::GetServerID returns 0 when there is no instance, so a result of 0 from
    // here looks the same to its callers.
    virtual u64 GetServerID(const Kelto_Lobby_SearchResult& xResult) = 0;
};

// The key the server blacklist and matchmaking compare lobbies by.
inline u64 Kelto_Lobby_MakeServerID(u32 uIPv4, u16 usPort)
{
    // The address fills the low 32 bits and the port bits 32 to 47, so the sum never carries
    // between them: address 2 with port 3 gives 0x0000000300000002. The port is widened first
    // because shifting a 32-bit value by 32 is undefined.
    return static_cast<u64>(uIPv4) + (static_cast<u64>(usPort) << 32);
}

#endif
