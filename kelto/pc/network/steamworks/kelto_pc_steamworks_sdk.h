/*
 * Sets the contract between the PC network code and the platform library: plain notification
 * records, abstract interfaces and one library object that hands out those interfaces. A caller
 * gets the library from Kelto_PC_SteamAPI(), starts a side with Init or GameServer_Init, then asks
 * an accessor for an interface and makes its calls there. Slow answers come back as records: a
 * callback object is registered against a record's ID or against the handle a request returned,
 * and a later pump passes the record to its Run. The records are copied as raw bytes, so their
 * layout is part of the contract and is checked at compile time.
 */
#ifndef KELTO_PC_STEAMWORKS_SDK_H
#define KELTO_PC_STEAMWORKS_SDK_H

// The game-platform library as the PC network layer sees it: the library calls,
// one interface per accessor holding only the methods this layer makes, and the
// notification records with their IDs and sizes. The product implementation is
// the in-process stand-in (kelto_pc_steamworks_standin.h); tests install doubles.
//
// Rules every caller keeps:
// - an accessor may answer null: test first, then skip the call;
// - notifications and call results arrive only inside RunCallbacks and
//   GameServer_RunCallbacks, on the calling thread;
// - a call result carries an IO-failure flag and the call handle it answers;
// - user IDs are 64-bit values and 0 is invalid.

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"

// These three handles are plain integer typedefs, so the compiler does not stop a call handle
// being passed where a server-list request is wanted: both are u64. Zero means none for each, so a
// zero-initialised member holds no handle.
typedef u64 Kelto_PC_SteamAPICall; // 0 is no call
typedef u32 Kelto_PC_SteamAuthTicket; // 0 is no ticket
typedef u64 Kelto_PC_SteamServerListRequest; // 0 is no request

// Tests for non-zero and nothing else. A lobby ID also passes, so the caller must know which kind
// of ID it holds.
inline bool Kelto_PC_SteamIDIsValid(u64 uSteamID)
{
    return uSteamID != 0;
}

// ---------------------------------------------------------------------------
// Notification records. Each has its callback ID and the size the library
// delivers; fields are this layer's own.

#define KELTO_PC_STEAM_CALLBACK(NAME, ID, SIZE)                                                    \
    static_assert(sizeof(NAME) == (SIZE), #NAME " has the wrong size");                             \
    static_assert(NAME::kiCallbackID == (ID), #NAME " has the wrong ID")

// The notice has no content; the one byte gives the record a named field and the size of 1
// asserted below.
struct Kelto_PC_SteamServersConnected
{
    static constexpr s32 kiCallbackID = 101;
    u8 m_ucUnused;
};
struct Kelto_PC_SteamServerConnectFailure
{
    static constexpr s32 kiCallbackID = 102;
    s32 m_iResult;
};
struct Kelto_PC_SteamServersDisconnected
{
    static constexpr s32 kiCallbackID = 103;
    s32 m_iResult;
};
struct Kelto_PC_SteamPolicyResponse
{
    static constexpr s32 kiCallbackID = 115;
    u8 m_ucSecure;
};
#pragma pack(push, 4)
// With 4-byte packing the record is 8 + 4 = 12 bytes. Natural 8-byte alignment would pad the tail
// to 16 and the size assertion would fail, so the record must stay inside the pack region.
struct Kelto_PC_SteamValidateAuthTicketResponse
{
    static constexpr s32 kiCallbackID = 143;
    u64 m_uSteamID;
    s32 m_iAuthSessionResponse;
};
struct Kelto_PC_SteamClientApprove
{
    static constexpr s32 kiCallbackID = 201;
    u64 m_uSteamID;
};
// 8 + 4 + 128 = 140 bytes, which again needs the 4-byte packing: 140 is no multiple of 8.
struct Kelto_PC_SteamClientDeny
{
    static constexpr s32 kiCallbackID = 202;
    u64 m_uSteamID;
    s32 m_iDenyReason;
    char m_szOptionalText[128];
};
#pragma pack(pop)
// Outside the packed region the u64 sets the alignment, so 8 + 4 bytes of fields take 4 bytes of
// tail padding and make 16.
struct Kelto_PC_SteamPersonaStateChange
{
    static constexpr s32 kiCallbackID = 304;
    u64 m_uSteamID;
    s32 m_iChangeFlags;
};
struct Kelto_PC_SteamGameOverlayActivated
{
    static constexpr s32 kiCallbackID = 331;
    u8 m_ucActive;
};
struct Kelto_PC_SteamGameLobbyJoinRequested
{
    static constexpr s32 kiCallbackID = 333;
    u64 m_uLobbySteamID;
    u64 m_uFriendSteamID;
};
struct Kelto_PC_SteamLobbyInvite
{
    static constexpr s32 kiCallbackID = 503;
    u64 m_uInviterSteamID;
    u64 m_uLobbySteamID;
    u64 m_uGameID;
};
// The bool sits at offset 12 and is followed by 3 bytes of padding, so the response lies at 16 and
// the record ends, padded, at 24. Reordering the fields would move the response without always
// changing the size, which the assertion would not notice.
struct Kelto_PC_SteamLobbyEnter
{
    static constexpr s32 kiCallbackID = 504;
    u64 m_uLobbySteamID;
    u32 m_uPermissions;
    bool m_bLocked;
    u32 m_uEnterResponse; // 1 is success
};
struct Kelto_PC_SteamLobbyDataUpdate
{
    static constexpr s32 kiCallbackID = 505;
    u64 m_uLobbySteamID;
    u64 m_uMemberSteamID;
    u8 m_ucSuccess;
};
// Sent to the members of a lobby when somebody enters or goes. Three IDs and a u32 take 28 bytes,
// padded to 32.
struct Kelto_PC_SteamLobbyChatUpdate
{
    static constexpr s32 kiCallbackID = 506;
    u64 m_uLobbySteamID;
    u64 m_uUserChanged;
    u64 m_uMakingChange;
    u32 m_uChatMemberStateChange; // 1 entered, 2 left, 4 disconnected, 8 kicked, 16 banned
};
struct Kelto_PC_SteamLobbyMatchList
{
    static constexpr s32 kiCallbackID = 510;
    u32 m_uLobbiesMatching;
};
// The result comes first, so 4 bytes of padding follow it and the lobby ID starts at offset 8.
struct Kelto_PC_SteamLobbyCreated
{
    static constexpr s32 kiCallbackID = 513;
    s32 m_iResult; // 1 is success
    u64 m_uLobbySteamID;
};
struct Kelto_PC_SteamShutdownNotice
{
    static constexpr s32 kiCallbackID = 704;
    u8 m_ucUnused;
};
struct Kelto_PC_SteamDlcInstalled
{
    static constexpr s32 kiCallbackID = 1005;
    u32 m_uAppID;
};
// The result is followed by 4 bytes of padding so that the user ID is aligned: 8 + 4 + 4 + 8 = 24.
struct Kelto_PC_SteamUserStatsReceived
{
    static constexpr s32 kiCallbackID = 1101;
    u64 m_uGameID;
    s32 m_iResult;
    u64 m_uSteamID;
};
struct Kelto_PC_SteamUserStatsStored
{
    static constexpr s32 kiCallbackID = 1102;
    u64 m_uGameID;
    s32 m_iResult;
};
// Tells a user that a peer without an open session has sent something. The packets wait until
// AcceptP2PSessionWithUser is called, or until the user sends to that peer.
struct Kelto_PC_SteamP2PSessionRequest
{
    static constexpr s32 kiCallbackID = 1202;
    u64 m_uRemoteSteamID;
};
#pragma pack(push, 1)
// Byte packing makes this 8 + 1 = 9 bytes; under the 4-byte packing used above it would be 12.
struct Kelto_PC_SteamP2PSessionConnectFail
{
    static constexpr s32 kiCallbackID = 1203;
    u64 m_uRemoteSteamID;
    u8 m_ucP2PSessionError;
};
#pragma pack(pop)

// These checks repeat the ID and size of each record on purpose: changing a field or an ID in one
// place only stops the build. A new record needs its line here.
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamServersConnected, 101, 1);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamServerConnectFailure, 102, 4);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamServersDisconnected, 103, 4);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamPolicyResponse, 115, 1);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamValidateAuthTicketResponse, 143, 12);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamClientApprove, 201, 8);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamClientDeny, 202, 140);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamPersonaStateChange, 304, 16);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamGameOverlayActivated, 331, 1);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamGameLobbyJoinRequested, 333, 16);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamLobbyInvite, 503, 24);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamLobbyEnter, 504, 24);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamLobbyDataUpdate, 505, 24);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamLobbyChatUpdate, 506, 32);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamLobbyMatchList, 510, 4);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamLobbyCreated, 513, 16);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamShutdownNotice, 704, 1);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamDlcInstalled, 1005, 4);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamUserStatsReceived, 1101, 24);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamUserStatsStored, 1102, 16);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamP2PSessionRequest, 1202, 8);
KELTO_PC_STEAM_CALLBACK(Kelto_PC_SteamP2PSessionConnectFail, 1203, 9);

// Game-server deny reasons and auth-session answers this layer names.
enum : s32
{
    KELTO_PC_STEAM_DENY_INVALID = 0,
    KELTO_PC_STEAM_DENY_NOT_LOGGED_ON = 2,
    KELTO_PC_STEAM_DENY_NO_LICENSE = 3,
    KELTO_PC_STEAM_DENY_CHEATER = 4,
    KELTO_PC_STEAM_DENY_TIMED_OUT = 8,
};
enum : s32
{
    KELTO_PC_STEAM_BEGINAUTH_OK = 0,
    KELTO_PC_STEAM_BEGINAUTH_INVALID_TICKET = 1,
    // A session with that user is already open. EndAuthSession must close it before the user can
    // be begun again.
    KELTO_PC_STEAM_BEGINAUTH_DUPLICATE_REQUEST = 2,
};
// Peer-to-peer send types.
enum : s32
{
    KELTO_PC_STEAM_P2P_UNRELIABLE = 0,
    KELTO_PC_STEAM_P2P_UNRELIABLE_NO_DELAY = 1,
    KELTO_PC_STEAM_P2P_RELIABLE = 2,
};

// What the library calls when a notification or call result is delivered.
// Flags: bit 0 set by the library while registered, bit 1 a game-server callback.
class Kelto_PC_SteamCallbackBase
{
public:
    // A u8 enum, so the values match the type of the flag byte they are combined into.
    enum : u8
    {
        FLAG_REGISTERED = 0x01,
        FLAG_GAMESERVER = 0x02,
    };
    virtual ~Kelto_PC_SteamCallbackBase() = default;
    virtual void Run(void* pvParam, bool bIOFailure, Kelto_PC_SteamAPICall xAPICall) = 0;
    // Delivers a plain notification: no call handle and no failure flag. The same lifetime rule
    // holds for the record.
    virtual void Run(void* pvParam) = 0;
    virtual int GetCallbackSizeBytes() = 0;

    u8 m_nCallbackFlags = 0;
    s32 m_iCallback = 0;
};

// ---------------------------------------------------------------------------
// Interfaces, one per accessor.

class Kelto_PC_SteamGameServerAPI
{
public:
    virtual ~Kelto_PC_SteamGameServerAPI() = default;
    virtual void LogOff() = 0;
    virtual u64 GetSteamID() = 0;
    // False when the ticket cannot be submitted; else the ticket's user and, later, 201 or 202.
    virtual bool SendUserConnectAndAuthenticate(u32 uIPv4, const void* pvTicket, u32 uTicketSize, u64* puSteamID) = 0;
    virtual void SendUserDisconnect(u64 uSteamID) = 0;
    virtual bool BUpdateUserData(u64 uSteamID, const char* szPlayerName, u32 uScore) = 0;
    virtual void UpdateServerStatus(s32 iPlayers, s32 iMaxPlayers, s32 iBots, const char* szServerName,
                                    const char* szSpectatorServerName, const char* szMapName) = 0;
    virtual void SetGameType(const char* szGameType) = 0;
    virtual u32 GetPublicIP() = 0;
};

// A bare function pointer without a context argument, so a hook can reach only static state.
// Kelto_PC_Steamworks::SteamWarningHook has this signature.
typedef void (*Kelto_PC_SteamWarningHook)(int iSeverity, const char* szText);

class Kelto_PC_SteamGameServerUtilsAPI
{
public:
    virtual ~Kelto_PC_SteamGameServerUtilsAPI() = default;
    virtual void SetWarningMessageHook(Kelto_PC_SteamWarningHook pfHook) = 0;
    virtual s32 GetConnectedUniverse() = 0;
    virtual const char* GetIPCountry() = 0;
    virtual u32 GetAppID() = 0;
};

class Kelto_PC_SteamMasterServerUpdaterAPI
{
public:
    virtual ~Kelto_PC_SteamMasterServerUpdaterAPI() = default;
    virtual void SetActive(bool bActive) = 0;
    virtual void SetBasicServerData(u16 usProtocolVersion, bool bDedicated, const char* szRegion, const char* szProduct,
                                    u16 usMaxPlayers, bool bPasswordProtected, const char* szGameDescription) = 0;
    virtual void SetKeyValue(const char* szKey, const char* szValue) = 0;
    virtual s32 GetNumMasterServers() = 0;
    // Writes a zero-terminated address text; answers its length.
    virtual s32 GetMasterServerAddress(s32 iServer, char* szOut, s32 iOutSize) = 0;
};

class Kelto_PC_SteamUserAPI
{
public:
    virtual ~Kelto_PC_SteamUserAPI() = default;
    virtual bool BLoggedOn() = 0;
    virtual u64 GetSteamID() = 0;
    // Answers the length of the blob written (0 on failure).
    virtual s32 InitiateGameConnection(void* pvBlob, s32 iMaxBlob, u64 uServerSteamID, u32 uServerIPv4,
                                       u16 usServerPort, bool bSecure) = 0;
    // The connection is named by the server's address and port, not by the blob, so the caller
    // must keep the pair it gave to InitiateGameConnection.
    virtual void TerminateGameConnection(u32 uServerIPv4, u16 usServerPort) = 0;
    virtual void StartVoiceRecording() = 0;
    virtual void StopVoiceRecording() = 0;
    // 0 is success; 2 no data.
    virtual s32 GetVoice(bool bWantCompressed, void* pvDest, u32 uDestSize, u32* puBytesWritten,
                         bool bWantUncompressed, void* pvUncompressedDest, u32 uUncompressedDestSize,
                         u32* puUncompressedBytesWritten, u32 uSampleRate) = 0;
    // The handle (0 on failure) and the ticket's length.
    virtual Kelto_PC_SteamAuthTicket GetAuthSessionTicket(void* pvTicket, s32 iMaxTicket, u32* puTicketSize) = 0;
    // 0 means accepted for validation.
    virtual s32 BeginAuthSession(const void* pvTicket, s32 iTicketSize, u64 uSteamID) = 0;
    // Closes what BeginAuthSession opened; each accepted Begin needs one, or the next Begin for
    // that user is a duplicate.
    virtual void EndAuthSession(u64 uSteamID) = 0;
    // Takes the handle GetAuthSessionTicket returned, not the ticket's bytes.
    virtual void CancelAuthTicket(Kelto_PC_SteamAuthTicket xTicket) = 0;
};

class Kelto_PC_SteamFriendsAPI
{
public:
    virtual ~Kelto_PC_SteamFriendsAPI() = default;
    virtual const char* GetPersonaName() = 0; // UTF-8
    virtual const char* GetFriendPersonaName(u64 uSteamID) = 0;
    // 0 none, 3 friend.
    virtual s32 GetFriendRelationship(u64 uSteamID) = 0;
    virtual void SetInGameVoiceSpeaking(u64 uSteamID, bool bSpeaking) = 0;
    virtual void ActivateGameOverlay(const char* szDialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* szDialog, u64 uSteamID) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* szURL) = 0;
    virtual void ActivateGameOverlayToStore(u32 uAppID) = 0;
};

class Kelto_PC_SteamUtilsAPI
{
public:
    virtual ~Kelto_PC_SteamUtilsAPI() = default;
    virtual u32 GetAppID() = 0;
};

class Kelto_PC_SteamUserStatsAPI
{
public:
    virtual ~Kelto_PC_SteamUserStatsAPI() = default;
    // Answered by notification 1101, and StoreStats by 1102. Both are plain notifications without
    // a handle, so they are received through RegisterCallback.
    virtual bool RequestCurrentStats() = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool bAchievementsToo) = 0;
    virtual bool UpdateAvgRateStat(const char* szName, f32 fCountThisSession, f64 dSessionLength) = 0;
    virtual bool GetStat(const char* szName, s32* piValue) = 0;
    virtual bool GetStat(const char* szName, f32* pfValue) = 0;
    virtual bool SetStat(const char* szName, s32 iValue) = 0;
    virtual bool SetStat(const char* szName, f32 fValue) = 0;
};

struct Kelto_PC_SteamP2PSessionState
{
    u8 m_bConnectionActive;
    u8 m_bConnecting;
    u8 m_eP2PSessionError;
    u8 m_bUsingRelay;
    s32 m_nBytesQueuedForSend;
    s32 m_nPacketsQueuedForSend;
    u32 m_nRemoteIP;
    u16 m_nRemotePort;
};

class Kelto_PC_SteamNetworkingAPI
{
public:
    virtual ~Kelto_PC_SteamNetworkingAPI() = default;
    virtual bool SendP2PPacket(u64 uRemoteSteamID, const void* pvData, u32 uSize, s32 iSendType, s32 iChannel) = 0;
    // A look without removal, so that a reader can size its buffer before ReadP2PPacket takes the
    // packet away.
    virtual bool IsP2PPacketAvailable(u32* puSize, s32 iChannel) = 0;
    virtual bool ReadP2PPacket(void* pvDest, u32 uDestSize, u32* puSize, u64* puRemoteSteamID, s32 iChannel) = 0;
    virtual bool AcceptP2PSessionWithUser(u64 uRemoteSteamID) = 0;
    virtual bool CloseP2PSessionWithUser(u64 uRemoteSteamID) = 0;
    virtual bool GetP2PSessionState(u64 uRemoteSteamID, Kelto_PC_SteamP2PSessionState* pxState) = 0;
};

// Lobby comparison for numerical filters.
enum : s32
{
    // The lobby's own value stands on the left of the comparison: EQUAL_OR_GREATER with 5 keeps a
    // lobby whose data reads 7 and drops one that reads 3.
    KELTO_PC_STEAM_LOBBY_CMP_EQUAL_OR_LESS = -1,
    KELTO_PC_STEAM_LOBBY_CMP_EQUAL = 0,
    KELTO_PC_STEAM_LOBBY_CMP_EQUAL_OR_GREATER = 1,
    KELTO_PC_STEAM_LOBBY_CMP_NOT_EQUAL = 3,
};
// Lobby types.
enum : s32
{
    KELTO_PC_STEAM_LOBBY_FRIENDS_ONLY = 1,
    KELTO_PC_STEAM_LOBBY_PUBLIC = 2,
};

class Kelto_PC_SteamMatchmakingAPI
{
public:
    virtual ~Kelto_PC_SteamMatchmakingAPI() = default;
    virtual void AddRequestLobbyListNumericalFilter(const char* szKey, s32 iValue, s32 iComparison) = 0;
    virtual void AddRequestLobbyListFilterSlotsAvailable(s32 iSlots) = 0;
    virtual Kelto_PC_SteamAPICall RequestLobbyList() = 0; // answered by 510
    virtual u64 GetLobbyByIndex(s32 iLobby) = 0;
    virtual bool RequestLobbyData(u64 uLobby) = 0; // answered by 505
    virtual const char* GetLobbyData(u64 uLobby, const char* szKey) = 0; // "" when unset
    virtual Kelto_PC_SteamAPICall CreateLobby(s32 iLobbyType, s32 iMaxMembers) = 0; // answered by 513
    virtual Kelto_PC_SteamAPICall JoinLobby(u64 uLobby) = 0; // answered by 504
    virtual void LeaveLobby(u64 uLobby) = 0;
    virtual s32 GetNumLobbyMembers(u64 uLobby) = 0;
    virtual u64 GetLobbyMemberByIndex(u64 uLobby, s32 iMember) = 0;
    virtual bool SetLobbyData(u64 uLobby, const char* szKey, const char* szValue) = 0;
    virtual void SetLobbyGameServer(u64 uLobby, u32 uServerIPv4, u16 usServerPort, u64 uServerSteamID) = 0;
    virtual bool SetLobbyMemberLimit(u64 uLobby, s32 iMaxMembers) = 0;
    virtual s32 GetLobbyMemberLimit(u64 uLobby) = 0;
    virtual bool SetLobbyJoinable(u64 uLobby, bool bJoinable) = 0;
    virtual u64 GetLobbyOwner(u64 uLobby) = 0;
    virtual bool SetLobbyOwner(u64 uLobby, u64 uNewOwner) = 0;
};

// One game server as the server browser describes it.
struct Kelto_PC_SteamServerDetails
{
    u64 m_uSteamID;
    u32 m_uIPv4; // first octet in the most significant byte
    u16 m_usConnectionPort;
    u16 m_usQueryPort;
    s32 m_iPlayers;
    s32 m_iMaxPlayers;
    s32 m_iBots;
    s32 m_iPing;
    bool m_bPassword;
    char m_szServerName[64];
    char m_szMap[32];
    char m_szGameDir[32];
    char m_szTags[128];
};

struct Kelto_PC_SteamKeyValuePair
{
    char m_szKey[256];
    char m_szValue[256];
};

// The caller's object that a server-list request reports to.
class Kelto_PC_SteamServerListResponse
{
public:
    virtual ~Kelto_PC_SteamServerListResponse() = default;
    // The index is what GetServerDetails takes, together with the request. A response may release
    // the request from inside this call.
    virtual void ServerResponded(Kelto_PC_SteamServerListRequest xRequest, s32 iServer) = 0;
    virtual void ServerFailedToRespond(Kelto_PC_SteamServerListRequest xRequest, s32 iServer) = 0;
    virtual void RefreshComplete(Kelto_PC_SteamServerListRequest xRequest, s32 iResponse) = 0;
};

class Kelto_PC_SteamMatchmakingServersAPI
{
public:
    virtual ~Kelto_PC_SteamMatchmakingServersAPI() = default;
    // The request keeps the response pointer without owning it, so the object must live until
    // ReleaseRequest or until its reports are over.
    virtual Kelto_PC_SteamServerListRequest RequestLANServerList(u32 uAppID,
                                                                 Kelto_PC_SteamServerListResponse* pxResponse) = 0;
    virtual Kelto_PC_SteamServerListRequest RequestInternetServerList(u32 uAppID,
                                                                      const Kelto_PC_SteamKeyValuePair* pxFilters,
                                                                      u32 uNumFilters,
                                                                      Kelto_PC_SteamServerListResponse* pxResponse) = 0;
    // Null for an unknown request or an index out of range. The pointer reaches into the request's
    // own list, so copy the details before releasing the request.
    virtual const Kelto_PC_SteamServerDetails* GetServerDetails(Kelto_PC_SteamServerListRequest xRequest,
                                                                s32 iServer) = 0;
    virtual void ReleaseRequest(Kelto_PC_SteamServerListRequest xRequest) = 0;
};

class Kelto_PC_SteamRemoteStorageAPI
{
public:
    virtual ~Kelto_PC_SteamRemoteStorageAPI() = default;
    virtual bool FileWrite(const char* szFile, const void* pvData, s32 iSize) = 0;
    // Never more than iSize bytes. A result of 0 does not tell a missing file from an empty one;
    // FileExists does.
    virtual s32 FileRead(const char* szFile, void* pvData, s32 iSize) = 0; // bytes read
    virtual bool FileExists(const char* szFile) = 0;
    virtual s32 GetFileSize(const char* szFile) = 0;
};

// ---------------------------------------------------------------------------
// The library object: start-up, the pumps, shutdown, registrations and accessors.

class Kelto_PC_SteamLibrary
{
public:
    virtual ~Kelto_PC_SteamLibrary() = default;

    // Client side: binds the local user.
    virtual bool Init() = 0;
    // Pumps the client side only. A process that runs just the game server needs
    // GameServer_RunCallbacks instead, as the two have separate queues.
    virtual void RunCallbacks() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsSteamRunning() = 0;

    // The library keeps the pointer, so the object must be unregistered before it is destroyed.
    virtual void RegisterCallback(Kelto_PC_SteamCallbackBase* pxCallback, s32 iCallback) = 0;
    virtual void UnregisterCallback(Kelto_PC_SteamCallbackBase* pxCallback) = 0;
    virtual void RegisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall) = 0;
    virtual void UnregisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall) = 0;

    // Server side. The address is host order, 0 for any; the mode is 1 to 3.
    virtual bool GameServer_Init(u32 uIPv4, u16 usSteamPort, u16 usGamePort, u16 usSpectatorPort, u16 usQueryPort,
                                 s32 iServerMode, const char* szGameDir, const char* szVersion) = 0;
    virtual void GameServer_RunCallbacks() = 0;
    virtual void GameServer_Shutdown() = 0;

    virtual Kelto_PC_SteamGameServerAPI* SteamGameServer() = 0;
    virtual Kelto_PC_SteamGameServerUtilsAPI* SteamGameServerUtils() = 0;
    virtual Kelto_PC_SteamMasterServerUpdaterAPI* SteamMasterServerUpdater() = 0;
    virtual Kelto_PC_SteamUserAPI* SteamUser() = 0;
    virtual Kelto_PC_SteamFriendsAPI* SteamFriends() = 0;
    virtual Kelto_PC_SteamUtilsAPI* SteamUtils() = 0;
    virtual Kelto_PC_SteamUserStatsAPI* SteamUserStats() = 0;
    virtual Kelto_PC_SteamNetworkingAPI* SteamNetworking() = 0;
    virtual Kelto_PC_SteamMatchmakingAPI* SteamMatchmaking() = 0;
    virtual Kelto_PC_SteamMatchmakingServersAPI* SteamMatchmakingServers() = 0;
    virtual Kelto_PC_SteamRemoteStorageAPI* SteamRemoteStorage() = 0;
};

// The library the process uses: the stand-in unless a test installed another.
Kelto_PC_SteamLibrary& Kelto_PC_SteamAPI();
// Null restores the stand-in.
void Kelto_PC_SteamAPI_Install(Kelto_PC_SteamLibrary* pxLibrary);

#endif
