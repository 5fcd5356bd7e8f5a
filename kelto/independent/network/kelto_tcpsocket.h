#ifndef KELTO_TCPSOCKET_H
#define KELTO_TCPSOCKET_H

// Non-blocking TCP under the reliable stream sockets: a listener of up to 32
// connections and a connection that frames messages on the byte stream (an
// 8-byte header with a checksum of the body), speaks a small connect / confirm /
// keep-alive / disconnect protocol on reserved IDs and bans peers that keep
// sending malformed data. Polled once per frame; no call blocks.

#include <deque>
#include <list>
#include <unordered_map>

#include "kelto/independent/collections/deprecated/kelto_ringbuffer.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_TCPSocket_Listener;

static const u32 uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE = 1024;
static const u32 uKELTO_TCP_SOCKET_HEADER_SIZE = 8;
static const u32 uKELTO_TCP_SOCKET_MAX_CONNECTIONS = 32;
static const u32 uKELTO_TCP_SOCKET_BUFFER_SIZE = 2048;
static const u32 uKELTO_TCP_SOCKET_KEEPALIVE_MS = 5000;
static const u32 uKELTO_TCP_SOCKET_DISCONNECTING_TIMEOUT_MS = 15000;
static const u32 uKELTO_TCP_SOCKET_TIMEOUT_FRAMES = 100;
static const u32 uKELTO_TCP_SOCKET_STRIKE_PASS_MS = 120000;
static const u32 uKELTO_TCP_SOCKET_STRIKE_EXPIRY_MS = 600000;
static const u32 uKELTO_TCP_SOCKET_BAN_STRIKES = 3;
// Connections from one address that may wait at once for their connect request: enough for
// a LAN party behind one address, too few to crowd out everyone else.
static const u32 uKELTO_TCP_SOCKET_MAX_WAITING_PER_ADDRESS = 4;
// Connections from all addresses that may wait at once: half the listener's, so that a
// lobby's players (at most 12) always find a place however many addresses crowd in.
static const u32 uKELTO_TCP_SOCKET_MAX_WAITING = 16;
// How fast one address may open connections: 16 at once, then one every 125 ms (8 a second).
// A player joins with one, and a LAN party with a few; a peer that re-opens at once what the
// server closes is held to that pace.
static const u32 uKELTO_TCP_SOCKET_PACE_BURST = 16;
static const u32 uKELTO_TCP_SOCKET_PACE_REFILL_MS = 125;
// A connection its address opened beyond that pace is held unread, its peer left waiting rather
// than told to come again at once, for 5 s; at most 64 are held (past that one is closed at
// once).
static const u32 uKELTO_TCP_SOCKET_MAX_HELD = 64;
static const u32 uKELTO_TCP_SOCKET_HOLD_MS = 5000;
// Connections taken from the queue in one update: twice what the queue holds, so that a burst
// is taken whole (a connection taken in a later pass than its burst could be closed to make room
// for those behind it), while a crowd at the door cannot hold the frame.
static const u32 uKELTO_TCP_SOCKET_MAX_ACCEPTS_PER_UPDATE = 2 * uKELTO_TCP_SOCKET_MAX_CONNECTIONS;

enum Kelto_TCPSocket_MessageID : u16
{
    KELTO_TCP_MESSAGE_FIRST_RESERVED_ID = 0xF000,
    KELTO_TCP_MESSAGE_CONNECT_REQUEST = 0xF000,
    KELTO_TCP_MESSAGE_CONNECT_CONFIRM = 0xF001,
    KELTO_TCP_MESSAGE_DISCONNECT = 0xF002,
    KELTO_TCP_MESSAGE_KEEPALIVE = 0xF003,
};

enum Kelto_TCPSocket_DisconnectReason : u32
{
    KELTO_TCP_REASON_NONE = 0,
    KELTO_TCP_REASON_BAD_DISCONNECT = 1,
    KELTO_TCP_REASON_BUFFER_OVERFLOW = 2,
    KELTO_TCP_REASON_PASSED_3 = 3,
    KELTO_TCP_REASON_CLOSED = 4,
    KELTO_TCP_REASON_SOCKET_ERROR = 5,
    KELTO_TCP_REASON_INVALID_MESSAGE = 6,
    KELTO_TCP_REASON_TIMED_OUT = 7,
    KELTO_TCP_REASON_MESSAGE_TOO_BIG = 8,
    KELTO_TCP_REASON_CHECKSUM = 9,
    KELTO_TCP_REASON_WRONG_GAME = 10,
    KELTO_TCP_REASON_PASSED_11 = 11,
    KELTO_TCP_REASON_PASSED_15 = 15,
};
// What an address banned for its strikes is refused with: the value the lobby's "user blocked"
// refusal travels as, so that its joiner is told it is banned.
static const u32 uKELTO_TCP_SOCKET_BANNED_REASON = KELTO_TCP_REASON_PASSED_15;

// The frame header as it travels: u16 ID, u16 body size, u32 checksum, little-endian.
struct Kelto_TCPSocket_MessageHeader
{
    u16 m_usMsgID = 0;
    u16 m_usSize = 0;
    u32 m_uCheckSum = 0;

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
};

struct Kelto_TCPSocket_Strike
{
    u32 m_uTime = 0;
    u32 m_uAddress = 0;
    u32 m_uCount = 0;
};

// The transport's settings this layer reads.
bool Kelto_TCPSocket_AreTimeoutsActive();
u32 Kelto_TCPSocket_GetTimeout();
u16 Kelto_TCPSocket_GetGameID();

class Kelto_TCPSocket
{
public:
    Kelto_TCPSocket(s32 iType, s32 iProtocol);
    virtual ~Kelto_TCPSocket();
    Kelto_TCPSocket(const Kelto_TCPSocket&) = delete;
    Kelto_TCPSocket& operator=(const Kelto_TCPSocket&) = delete;

    bool Create();
    bool Close();
    bool HasSocket() const { return m_xSocketHandle >= 0; }
    // Port of the bound socket in host order; 0 without one.
    u16 GetLocalPort() const;

    static const char* GetMessageIDName(u16 usMsgID);

protected:
    int m_xSocketHandle = -1;
    s32 m_iType;
    s32 m_iProtocol;
};

class Kelto_TCPSocket_Connection : public Kelto_TCPSocket
{
public:
    typedef void (*MessageCallback)(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pBody, void* pUserData);
    typedef void (*ConnectedCallback)(u32 uConnectionID, void* pUserData);
    typedef u32 (*ConnectionCallback)(u32 uConnectionID, u16 usSize, const void* pData, void* pUserData);
    typedef void (*DisconnectCallback)(u32 uConnectionID, u32 uReason, void* pUserData);

    enum State
    {
        STATE_DISCONNECTED = 0,
        STATE_CONNECTING = 1,
        STATE_AWAITING_CONFIRM = 2,
        STATE_AWAITING_REQUEST = 3,
        STATE_CONNECTED = 4,
        STATE_DISCONNECTING = 5,
    };

    Kelto_TCPSocket_Connection(MessageCallback pfnMessage, ConnectedCallback pfnConnected,
                               ConnectionCallback pfnConnection, DisconnectCallback pfnDisconnect, s32 iType,
                               s32 iProtocol, void* pUserData, Kelto_TCPSocket_Listener* pxListener);
    ~Kelto_TCPSocket_Connection() override;

    // uAddress in network byte order, usPort in host order.
    bool Connect(u32 uAddress, u16 usPort, u16 usSize, const void* pData);
    bool Accept(Kelto_TCPSocket_Listener* pxListener, u32 uConnectionID);
    void Update();
    bool Send(u16 usMsgID, u16 usSize, const void* pBody);
    void Disconnect(bool bImmediate, u32 uReason);
    // Refuses the connect request: the refusal goes out, the end of the stream follows it and
    // the connection goes at once, whether or not the peer closes.
    void Refuse(u32 uReason);
    // Refuses a connection just accepted that no waiting place can take: its DISCONNECT goes
    // out, then the end of the stream, and it closes without being registered or announced.
    void RefuseUnplaced(u32 uReason);

    bool IsActive() const { return m_eState != STATE_DISCONNECTED; }
    bool IsConnected() const { return m_eState == STATE_CONNECTED; }
    u32 GetState() const { return m_eState; }
    void SetUserData(void* pUserData) { m_pUserData = pUserData; }
    u32 GetConnectionID() const { return m_uConnectionID; }
    u32 GetPeerAddress() const { return m_uPeerAddress; }
    u16 GetPeerPort() const { return m_usPeerPort; }
    // When the peer's last bytes came (Kelto_Timers::GetMSecsSinceStart).
    u32 GetLastReceiveTime() const { return m_uLastReceiveTime; }
    u64 GetSteamID() const { return m_uSteamID; }
    // The game-platform user the peer proved to be (0: none yet); cleared by Accept.
    void SetSteamID(u64 uSteamID) { m_uSteamID = uSteamID; }
    bool ReadIncomingData(void* pDestination, u32 uNumBytes);
    // Whether the last Accept found nothing to take (as opposed to refusing a peer).
    bool DidAcceptFail() const { return m_bAcceptFailed; }
    // Whether a listener's connection still awaits its connect request, or its peer's close
    // after a disconnect.
    bool IsWaiting() const { return m_eState == STATE_AWAITING_REQUEST || m_eState == STATE_DISCONNECTING; }
    // Whether its bytes have been read at least once since its accept: only such a
    // connection may make room for a newer one.
    bool HasHadARead() const { return m_bHadARead; }
    u64 GetAcceptOrder() const { return m_uAcceptOrder; }
    // Whether this connection's last send found its peer gone (and so closed it): an ordinary
    // leave, which a caller sending to many does not report. Kept per connection, as the close
    // it makes can itself send to the others.
    bool DidLastSendFindPeerGone() const { return m_bLastSendFoundPeerGone; }

private:
    void Receive();
    void Parse();
    void HandleMessage(u16 usMsgID, u16 usSize, const u8* pucBody);
    void HandleInvalidState();
    void AddStrike();
    void CountMachine();
    void UncountMachine();
    bool RawSend(const void* pData, u32 uSize);
    void FreeConnectionData();

    MessageCallback m_pfnMessageCallback;
    ConnectedCallback m_pfnConnectedCallback;
    ConnectionCallback m_pfnConnectionCallback;
    DisconnectCallback m_pfnDisconnectCallback;
    u32 m_uPeerAddress = 0;
    u16 m_usPeerPort = 0;
    u32 m_uConnectionID = 0;
    u32 m_eState = STATE_DISCONNECTED;
    u32 m_uLastSendTime = 0;
    u32 m_uLastReceiveTime = 0;
    u32 m_uLastReceiveFrame = 0;
    // When an accepted connection began to wait for its connect request.
    u32 m_uAcceptTime = 0;
    u32 m_uAcceptFrame = 0;
    Kelto_RingBuffer m_xIncomingDataBuffer;
    Kelto_TCPSocket_MessageHeader m_xCurrentMessageHeader;
    bool m_bAwaitingBody = false;
    u16 m_usConnectionDataSize = 0;
    u8* m_pConnectionData = nullptr;
    void* m_pUserData;
    u64 m_uSteamID = 0;
    Kelto_TCPSocket_Listener* m_pxListener;
    bool m_bAcceptFailed = false;
    bool m_bHadARead = false;
    // Whether the registry counts this connection's machine: a connection refused before it took
    // a place, or one past the registry's room, has no entry to count bytes on or to give back.
    bool m_bMachineCounted = false;
    u64 m_uAcceptOrder = 0;
    bool m_bLastSendFoundPeerGone = false;
};

class Kelto_TCPSocket_Listener : public Kelto_TCPSocket
{
public:
    Kelto_TCPSocket_Listener(Kelto_TCPSocket_Connection::MessageCallback pfnMessage,
                             Kelto_TCPSocket_Connection::ConnectedCallback pfnConnected,
                             Kelto_TCPSocket_Connection::ConnectionCallback pfnConnection,
                             Kelto_TCPSocket_Connection::DisconnectCallback pfnDisconnect, s32 iType, s32 iProtocol);
    ~Kelto_TCPSocket_Listener() override;

    // uAddress in network byte order (0: any), usPort in host order (0: any free port).
    bool Listen(u32 uAddress, u16 usPort);
    // On the "ip" switch's address, else the console's "IP", else any.
    bool Listen(u16 usPort);
    void Close();
    void Update();
    void Disconnect(u32 uConnectionID, u32 uReason);
    bool SendTo(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pBody);
    bool SendToAll(u16 usMsgID, u16 usSize, const void* pBody);
    bool SendToAllExcept(u32 uExcludedID, u16 usMsgID, u16 usSize, const void* pBody);
    u32 GetNumConnections() const { return m_uActiveCount; }
    bool IsActive() const { return m_bListening; }
    void SetUserData(void* pUserData);

    Kelto_TCPSocket_Connection* FindConnection(u32 uConnectionID);
    Kelto_TCPSocket_Connection* FindConnectionBySteamID(u64 uSteamID);
    void AddSuspiciousConnectionStrike(u32 uAddress);
    bool IsBanned(u32 uAddress) const;
    // True when the strikes banned their address and the ban has run its time.
    static bool IsBanOver(const Kelto_TCPSocket_Strike& rxStrike, u32 uNow);
    // Live connections from the address that wait (see IsWaiting).
    u32 CountWaitingConnections(u32 uAddress) const;
    // Live connections from every address that wait.
    u32 CountWaitingConnections() const;
    // The waiting connection (from the address, or from any) accepted first among those
    // that have had a read; null when there is none.
    Kelto_TCPSocket_Connection* FindLongestWaiting(bool bFromAddress, u32 uAddress);
    // Accept order of the next connection.
    u64 TakeAcceptOrder() { return m_uNextAcceptOrder++; }
    // Whether the address may open another connection now (see the pace above); takes one.
    bool TakeConnectCredit(u32 uAddress);
    // Keeps an accepted socket open, unread, until its hold ends (or closes it at once when the
    // listener holds its most already); the socket is the listener's from then on.
    void Hold(int iSocket, u32 uAddress);
    u32 GetNumHeld() const { return (u32)m_xHeld.size(); }
    // Takes a refused socket whose DISCONNECT is sent and whose sending side is shut, and reads
    // and drops what its peer still sends until the peer closes or the hold's time ends (64 at
    // most, past that one is closed at once): closed at once, a request the peer sends after the
    // refusal would be answered with a reset, and a peer whose send meets it is told the server
    // quit, never reading the refusal.
    void CloseWhenPeerHasRead(int iSocket);
    u32 GetNumClosing() const { return (u32)m_xClosing.size(); }
    int GetSocketHandle() const { return m_xSocketHandle; }

    // The next connection ID (process-wide; tests).
    static u32 PeekNextConnectionID();

private:
    Kelto_TCPSocket_Connection* m_apxConnections[uKELTO_TCP_SOCKET_MAX_CONNECTIONS];
    u32 m_uActiveCount = 0;
    bool m_bListening = false;
    std::list<Kelto_TCPSocket_Strike> m_xStrikes;
    u32 m_uLastStrikePass = 0;
    u64 m_uNextAcceptOrder = 0;
    struct Pace
    {
        u32 m_uCredit;
        u32 m_uSince;
    };
    std::unordered_map<u32, Pace> m_xPaces;
    struct Held
    {
        int m_iSocket;
        u32 m_uAddress;
        u32 m_uSince;
    };
    std::deque<Held> m_xHeld;
    void ReleaseHeld(bool bAll);
    std::deque<Held> m_xClosing;
    void ReleaseClosing(bool bAll);
};

#endif
