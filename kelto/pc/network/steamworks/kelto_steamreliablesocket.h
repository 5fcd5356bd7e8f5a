#ifndef KELTO_STEAMRELIABLESOCKET_H
#define KELTO_STEAMRELIABLESOCKET_H

// The lobby's reliable sockets carried over game-platform peer messages
// instead of TCP. Every socket message is one reliable peer message tagged
// with the socket's port: kind 4 towards a listener, kind 10 towards a client
// socket. A connection shakes hands (challenge, optional mutual ticket
// validation, connect data), then carries data both ways with a keep-alive
// after 30 quiet seconds, and ends with a notice and its acknowledgement.
// Received messages wait in a 256 KiB buffer until the owner's Update. At most
// two client sockets and two listeners exist; main thread only.

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_reliablesocket.h"

static const u32 uKELTO_PC_STEAMWORKS_MAX_RELIABLE_CONNECTIONS = 2;
static const u32 uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_MESSAGE_SIZE = 3072;
// Listener connection records at once; messages from further senders are dropped.
static const u32 uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_LISTENER_CONNECTIONS = 32;

enum Kelto_SteamReliableSocket_MsgType : u16
{
    KLTSC_MSG_CHALLENGE = 1,
    KLTSC_MSG_CHALLENGE_RESPONSE = 2,
    KLTSC_MSG_AUTH_DATA = 3,
    KLTSC_MSG_AUTH_RESPONSE = 6,
    KLTSC_MSG_CONNECT_DATA = 7,
    KLTSC_MSG_CONNECT_RESPONSE = 8,
    KLTSC_MSG_DATA = 9,
    KLTSC_MSG_DISCONNECTING = 10,
    KLTSC_MSG_DISCONNECT_ACK = 11,
    KLTSC_MSG_KEEPALIVE = 12,
};

enum Kelto_SteamReliableSocket_State : u32
{
    KLTSC_STATE_INACTIVE = 0,
    KLTSC_STATE_AWAITING_CALLBACK = 1,
    KLTSC_STATE_AWAITING_CHALLENGE = 2,
    KLTSC_STATE_AWAITING_AUTH = 3,
    KLTSC_STATE_AWAITING_CONNECT = 4,
    KLTSC_STATE_CONNECTED = 5,
    KLTSC_STATE_DISCONNECTING = 6,
};

// One socket message: little-endian header, then the body.
struct Kelto_SteamP2PReliableSocketMsg
{
    u16 usType = 0;
    u16 usValue = 0;
    u16 usBodySize = 0;
    u16 usChecksum = 0;
    u8 aucBody[uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_MESSAGE_SIZE];

    static constexpr u32 GetHeaderSize() { return 8; }
};
static_assert(sizeof(Kelto_SteamP2PReliableSocketMsg) == 3080,
              "a socket message is 8 bytes of header and 3072 of body");

// The body of a challenge response and of authentication data.
struct Kelto_SteamP2PReliableSocketAuthData
{
    static constexpr u32 kuMaxTicketSize = 1024;
    static constexpr u32 kuFixedSize = 12;

    u64 uSteamID = 0;
    u8 bAuthRequested = 0;
    u8 ucReserved = 0;
    u16 usTicketSize = 0;
    u8 aucTicket[kuMaxTicketSize] = {};

    u32 GetUsedSize() const { return kuFixedSize + usTicketSize; }
};

// Received messages in arrival order, each with the length it arrived with.
class Kelto_SteamReliableSocket_Buffer
{
public:
    static constexpr u32 kuSize = 0x40000;
    typedef void (*Handler)(void* pvOwner, const Kelto_SteamP2PReliableSocketMsg& rxMsg);

    Kelto_SteamReliableSocket_Buffer();
    ~Kelto_SteamReliableSocket_Buffer();
    Kelto_SteamReliableSocket_Buffer(const Kelto_SteamReliableSocket_Buffer&) = delete;
    Kelto_SteamReliableSocket_Buffer& operator=(const Kelto_SteamReliableSocket_Buffer&) = delete;

    // Reports and drops a message shorter than a header or longer than the largest
    // message; drops one that does not fit without a report.
    bool Queue(const void* pvData, u32 uSize);
    // Hands every message whose header announces exactly the bytes that arrived to the
    // handler until *pbStop turns true (when given), then empties the buffer.
    void HandleAll(void* pvOwner, Handler pfHandler, const bool* pbStop);
    u32 GetNumMessages() const { return m_uNumMessages; }

private:
    u8* m_pcBuffer = nullptr;
    u8* m_pcBufferPos = nullptr;
    u32 m_uNumMessages = 0;
};

class Kelto_SteamReliableSocket final : public Kelto_ReliableSocket
{
public:
    Kelto_SteamReliableSocket();
    ~Kelto_SteamReliableSocket() override;

    bool Connect(const Kelto_NetAddress& xAddress, u16 usPort, const void* pConnectData,
                 u16 usConnectDataSize) override;
    void Disconnect(bool bImmediate, u32 uReason) override;
    void Update() override;
    bool Send(u16 usMsgID, u16 usSize, const void* pBody) override;
    u32 GetState() const override;

    u32 GetInternalState() const { return m_eState; }
    bool IsRegistered() const;

    static void DispatchIncoming(const void* pvData, u32 uSize, u64 uSenderSteamID, u16 usPort);
    static void OnPeerRemoved(u64 uSteamID);

private:
    friend struct Kelto_SteamReliableSocket_Internal;

    bool SendMsg(u16 usType, u16 usValue, const void* pvBody, u32 uBodySize);
    void SendChallenge();
    void SendPeerAuthData();
    void SendConnectData();
    void SendDisconnecting(u32 uReason);
    void HandleMessage(const Kelto_SteamP2PReliableSocketMsg& rxMsg);
    void FreeConnectData();

    Kelto_SteamReliableSocket_Buffer m_xBuffer;
    f32 m_fHandshakeTimer = 0.0f;
    u8* m_pucConnectData = nullptr;
    u16 m_usConnectDataSize = 0;
    bool m_bAuthenticating = false;
    Kelto_NetAddress m_xAddress;
    u16 m_usPort = 0;
    u32 m_eState = KLTSC_STATE_INACTIVE;
    u32 m_uDisconnectReason = 0;
    f32 m_fKeepAliveTimer = 30.0f;
    bool m_bStopHandling = false;
};

// One peer of a listener.
struct Kelto_SteamReliableSocket_Connection
{
    bool m_bFlaggedForDeletion = false;
    Kelto_SteamReliableSocket_Buffer m_xBuffer;
    Kelto_ReliableSocket_ConnectionID m_xID;
    Kelto_NetAddress m_xAddress;
    u16 m_usPort = 0;
    f32 m_fHandshakeTimer = 0.0f;
    f32 m_fKeepAliveTimer = 30.0f;
    u32 m_eState = KLTSC_STATE_INACTIVE;
    u32 m_uDisconnectReason = 0;

    bool IsFlaggedForDeletion() const { return m_bFlaggedForDeletion; }
};

class Kelto_SteamReliableSocket_Listener final : public Kelto_ReliableSocket_Listener
{
public:
    Kelto_SteamReliableSocket_Listener();
    ~Kelto_SteamReliableSocket_Listener() override;

    bool Listen(const Kelto_NetAddress& xAddress, u16 usPort) override;
    bool Listen(u16 usPort) override;
    void Close() override;
    void Disconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason) override;
    void Update() override;
    bool SendTo(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize, const void* pBody) override;
    bool SendToAll(u16 usMsgID, u16 usSize, const void* pBody) override;
    bool SendToAllExcept(u16 usMsgID, u16 usSize, const void* pBody,
                         const Kelto_ReliableSocket_ConnectionID& xExcluded) override;
    u16 GetLocalPort() override { return m_usPort; }
    u32 GetNumConnections() const override { return m_xConnections.GetCount(); }
    bool IsActive() const override { return m_bListening; }
    bool GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID, Kelto_NetAddress& rxAddress,
                           u16& rusPort) const override;
    // The connection's address as text ("0.0.0.0:port" for a platform peer); false for an unknown ID.
    bool GetConnectionAddressText(const Kelto_ReliableSocket_ConnectionID& xID, Kelto_UnicodeChar* wszBuffer,
                                  u32 uSize) const;

    void SetAuthorisationRequired(bool bRequired);
    bool IsRegistered() const;
    Kelto_SteamReliableSocket_Connection* FindConnection(u64 uSteamID) const;

    static void DispatchIncoming(const void* pvData, u32 uSize, u64 uSenderSteamID, u16 usPort);
    static void OnPeerRemoved(u64 uSteamID);

private:
    friend struct Kelto_SteamReliableSocket_Internal;
    typedef Kelto_SteamReliableSocket_Connection Connection;

    Connection* FindConnection(const Kelto_ReliableSocket_ConnectionID& xID) const;
    Connection* AddConnection(u64 uSteamID, u16 usPort);
    bool SendMsg(Connection& rxConnection, u16 usType, u16 usValue, const void* pvBody, u32 uBodySize);
    bool SendData(Connection* pxConnection, u16 usMsgID, u16 usSize, const void* pBody);
    void SendChallengeResponse(Connection& rxConnection);
    void SendAuthDataResponse(Connection& rxConnection, bool bAccept, s32 iReason);
    void SendConnectDataResponse(Connection& rxConnection, u32 uResult);
    void SendDisconnection(Connection& rxConnection, u32 uReason);
    void CloseConnection(Connection& rxConnection, u32 uReason);
    void EndPeerSession(Connection& rxConnection);
    void HandleMessage(Connection& rxConnection, const Kelto_SteamP2PReliableSocketMsg& rxMsg);
    bool IsLocalConnection(const Connection& rxConnection) const;

    Kelto_NetAddress m_xOwnAddress;
    u16 m_usPort = 0;
    bool m_bAuthorisationRequired = false;
    bool m_bListening = false;
    Kelto_List<Connection*> m_xConnections;
};

#endif
