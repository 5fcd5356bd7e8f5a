#ifndef KELTO_PC_STEAMWORKSCLIENT_H
#define KELTO_PC_STEAMWORKSCLIENT_H

// The game-platform user side in client mode: the local user (ID, logged-on
// test, persona name, friends), this user's connection to a game server with
// its authentication blob, tickets made for other users and the sessions that
// validate theirs, voice capture on and off, and small files in the platform's
// remote storage (checksummed and enciphered). Process-wide, main thread only;
// every platform-facing call checks client mode first.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_netaddress.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

// Peer messages: a magic word, a type, a sub-id (the reliable socket's port for
// types 4 and 10), then the payload.
static const u32 uKELTO_PC_CLIENT_PEER_MSG_MAGIC = 0x459D1D37u;
static const u32 uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE = 8;
static const u32 uKELTO_PC_CLIENT_PEER_MSG_BUFFER_SIZE = 2048;
static const u32 uKELTO_PC_CLIENT_PEER_MSG_MAX_PAYLOAD = 2040;
enum Kelto_PC_PeerMessageType : u16
{
    KELTO_PC_PEER_MSG_VOICE = 0,
    KELTO_PC_PEER_MSG_CHAT = 1,
    KELTO_PC_PEER_MSG_KEEPALIVE = 2,
    KELTO_PC_PEER_MSG_NETSOCKET = 3,
    KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER = 4,
    KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT = 10,
};

// One remote user this client exchanges peer messages with. The real reference
// count is the whole count less the virtual one: at 0 the peer counts as lost;
// the record lives while the whole count is above 0.
struct Kelto_PC_SteamworksPeerConnection
{
    enum State : u32
    {
        STATE_NEW = 0,
        STATE_ACTIVE = 1,
        STATE_SEND_FAILED = 2,
        STATE_FAILED = 3,
    };

    u64 m_xSteamID = 0;
    u32 m_eState = STATE_NEW;
    bool m_bVoice = false;
    u32 m_uReferenceCount = 0;
    u32 m_uVirtualReferenceCount = 0;
    u32 m_uKeepAliveDeadline = 0;

    u32 GetRealReferenceCount() const { return m_uReferenceCount - m_uVirtualReferenceCount; }
};

class Kelto_PC_SteamworksClient
{
public:
    typedef void (*AuthSucceededCallback)(u32 uSteamIDLow, u32 uSteamIDHigh, void* pvUser);
    typedef void (*AuthFailedCallback)(u32 uSteamIDLow, u32 uSteamIDHigh, s32 iResponse, void* pvUser);
    typedef u32 (*ClientHook)(u32 uA, u32 uB);

    static constexpr u32 kuPersonaNameLength = 128;
    static constexpr u32 kuAuthBlobSize = 2048;
    static constexpr u32 kuTicketSize = 1024;
    static constexpr u32 kuVoiceCaptureSize = 1024;
    static constexpr u32 kuVoicePlaybackSize = 0x40000;

    static void Initialise();
    static void Update();
    static void Shutdown();

    static u64 GetSteamID();
    static u64 GetSteamID64();
    static bool IsLoggedOn();
    static const Kelto_UnicodeChar* GetPersonaName();
    static bool IsFriend(u64 uSteamID);
    static bool IsIgnored(u64 uSteamID);

    static bool ConnectToServer(KELTO_PC_STEAMWORKS_AUTH_LEVEL eAuthLevel, const Kelto_NetAddress& rxServer,
                                u16 usPort);
    static bool GetAuthBlob(const void** ppvData, u32* puSize);
    static void FreeAuthBlob();
    static void DisconnectFromServer();
    static bool IsConnectedToServer();
    static Kelto_NetAddress GetServerAddress();
    static u16 GetServerPort();

    static bool CreateAuthTicket(u64 uSteamID);
    static bool GetAuthTicket(u64 uSteamID, const void** ppvData, u32* puSize);
    static void ReleaseAuthTicketData(u64 uSteamID);
    static void CancelAuthTicket(u64 uSteamID);
    static bool BeginAuthSession(const void* pvTicket, u32 uTicketSize, u64 uSteamID);
    static void EndAuthSession(u64 uSteamID);
    static void SetAuthSucceededCallback(AuthSucceededCallback pfCallback, void* pvUser);
    static void SetAuthFailedCallback(AuthFailedCallback pfCallback, void* pvUser);
    // Always when bOnlyIfOwner is false; otherwise only when pvUser is the one installed.
    static void ClearAuthSucceededCallback(bool bOnlyIfOwner, void* pvUser);
    static void ClearAuthFailedCallback(bool bOnlyIfOwner, void* pvUser);

    static void StartVoice();
    static void StopVoice();
    static bool IsVoiceEnabled();
    static bool HasCapturedVoice();
    static bool IsPlayerTalking(u64 uSteamID);
    static void ClearReceivedVoice();
    static void FreeVoicePlaybackMemory(void* pvBlock);

    // Files are the payload after a 2-byte checksum, zero-padded to the next
    // multiple of 8 above the two, and enciphered whole.
    static u32 GetRemoteFileSize(const char* szName);
    static bool WriteRemoteFile(const void* pvData, u32 uSize, const char* szName);
    static bool ReadRemoteFile(void* pvDest, u32 uSize, const char* szName);
    static bool RemoteFileExists(const char* szName);

    static void SetClientHook(ClientHook pfHook);
    static void ClearClientHook();
    static u32 CallClientHook(u32 uA, u32 uB);
    static void RegisterConsoleVars();

    // --- Peer connections and voice ------------------------------------------
    static constexpr u32 kuKeepAliveMs = 30000;
    static constexpr u32 kuVoicePollMs = 250;

    static bool AddPeerConnection(u64 uSteamID, bool bVirtual);
    // True only when the record was removed.
    static bool RemovePeerConnection(u64 uSteamID, bool bVirtual);
    static Kelto_PC_SteamworksPeerConnection* FindPeerConnection(u64 uSteamID);
    static u32 GetNumPeerConnections();
    static u32 GetNumVoicePeers();
    // Refused (reported, false) for a payload above 2040 bytes.
    static bool SendPeerMessage(u64 uSteamID, u16 usSubID, u16 usType, const void* pvData, u32 uSize, bool bReliable);
    static void SetVoicePeers(const u64* puSteamIDs, u32 uCount);
    static void DrawDebug();
    static void OnP2PSessionRequest(Kelto_PC_SteamP2PSessionRequest* pxNotice);
    static void OnP2PSessionConnectFail(Kelto_PC_SteamP2PSessionConnectFail* pxNotice);

    static void OnValidateAuthTicketResponse(Kelto_PC_SteamValidateAuthTicketResponse* pxNotice);
    static void OnPersonaStateChange(Kelto_PC_SteamPersonaStateChange* pxNotice);
};

#endif
