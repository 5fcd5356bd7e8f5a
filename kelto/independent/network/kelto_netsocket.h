#ifndef KELTO_NETSOCKET_H
#define KELTO_NETSOCKET_H

// The transport's datagram socket. It owns the pool of connection objects,
// finds the connection of each received datagram by sender address and port,
// answers senders without a connection (enumeration, challenge, the first
// connection request), verifies checksums and hands the rest to the
// connection. Kelto_NetSocket_BSD is the BSD-socket form: non-blocking, polled
// with zero time-outs, bound with a fallback range of ports.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_netaddress.h"

class Kelto_NetConnection;

// Socket error codes as the transport reads them.
enum : int
{
    KELTO_NETSOCKET_ERROR_MSGSIZE = 10040,
    KELTO_NETSOCKET_ERROR_ADDRINUSE = 10048,
    KELTO_NETSOCKET_ERROR_CONNRESET = 10054,
    KELTO_NETSOCKET_ERROR_NOBUFS = 10055,
    KELTO_NETSOCKET_ERROR_HOSTUNREACH = 10065,
};

const u16 KELTO_NETSOCKET_FIRST_DYNAMIC_PORT = 27015;
const u16 KELTO_NETSOCKET_MAX_DYNAMIC_PORTS = 8;
const u32 KELTO_RECEIVE_BUFFER_SIZE = 8192;
// Datagrams one receive pass reads at most (the socket is read twice a frame): far above what
// the players of a match send, low enough that a flood leaves the frame its time.
const u32 KELTO_NETSOCKET_MAX_DATAGRAMS_PER_PASS = 256;

struct Kelto_NetSocket_MessageInfo
{
    Kelto_NetAddress m_xAddress;
    u16 m_usPort;
    const void* m_pData;
    u32 m_uLength;
    bool m_bReliable;
};

class Kelto_NetSocket
{
public:
    Kelto_NetSocket(int iType, int iProtocol);
    virtual ~Kelto_NetSocket();
    Kelto_NetSocket(const Kelto_NetSocket&) = delete;
    Kelto_NetSocket& operator=(const Kelto_NetSocket&) = delete;

    virtual void AllocateConnections(u32 uCount);
    virtual void FreeConnections();
    virtual int GetLastError() = 0;
    // Port 0 means: the default port, then the fallback range. The port bound is written back.
    virtual bool Open(const Kelto_NetAddress& rxAddress, u16& rusPort) = 0;
    virtual void Close() = 0;
    virtual bool Receive() = 0;
    virtual bool Send(const Kelto_NetSocket_MessageInfo& rxInfo) = 0;
    virtual void SetBroadcast(bool bOn) = 0;

    void Update();
    void UpdateConnections();
    Kelto_NetConnection* CreateConnection(const Kelto_NetAddress& rxAddress, u16 usPort, bool bInitiated);
    Kelto_NetConnection* FindConnection(const Kelto_NetAddress& rxAddress, u16 usPort);
    void CloseAllConnections(u32 uReason);
    void Destroy();
    void HandleFatalError();
    void HandleConnectionReset(const Kelto_NetAddress& rxAddress, u16 usPort);
    bool ProcessReceivedPacket(const u8* pcDatagram, u32 uLength, const Kelto_NetAddress& rxAddress, u16 usPort);
    bool SendRawMessage(const Kelto_NetAddress& rxAddress, u16 usPort, const void* pDatagram, u32 uLength,
                        bool bReliable);
    bool SendRawClose(const Kelto_NetAddress& rxAddress, u16 usPort, u16 usReason);
    bool SendRawReject(const Kelto_NetAddress& rxAddress, u16 usPort, u32 uReason);

    void SetAcceptingConnections(bool bOn) { m_bAcceptingConnections = bOn; }
    bool IsAcceptingConnections() const { return m_bAcceptingConnections; }
    bool IsConnected() const { return m_bOpen; }
    u16 GetPort() const { return m_usLocalPort; }
    const Kelto_NetAddress& GetLocalAddress() const { return m_xLocalAddress; }
    u32 GetNumConnections() const { return m_uNumConnections; }
    u32 GetMaxNumConnections() const { return m_uMaxNumConnections; }
    Kelto_NetConnection* GetConnection(u32 uIndex) const
    {
        return uIndex < m_uNumConnections ? m_ppxConnections[uIndex] : nullptr;
    }
    int GetHandle() const { return m_iHandle; }
    // Datagrams the receive passes refused since the socket was made (each read past).
    u32 GetNumberOfRefused() const { return m_uRefused; }

    // A peer whose connection timed out here lately and that sends again (a machine that was
    // stalled and runs again) is told so with its connection's close, numbered as its traffic
    // was: the close the time-out sent was likely lost in the stalled machine's full queue. One
    // address and port is remembered once, for the latest connection dropped from it. A new join is
    // a new connection: a game machine binds the same port every time it starts, so a challenge or
    // connection request from there ends what is remembered of the old one, and only what can be
    // the old connection's traffic is answered.
    static constexpr u32 MAX_DROPPED_PEERS = 8;
    static constexpr u32 DROPPED_PEER_MEMORY_MS = 120000;
    static constexpr u32 DROPPED_PEER_ANSWER_GAP_MS = 1000;
    static constexpr u8 DROPPED_PEER_ANSWERS = 5;

protected:
    // Whether the datagram may reach the connection: the checksum holds and the
    // payload is short enough to carry one.
    static bool IsChecksumValid(const u8* pcDatagram, u32 uLength);
    void RememberDroppedPeer(const Kelto_NetConnection& rxConnection);
    // True when the sender is a dropped peer (answered a few times at most, a repeat of the same close
    // at most once a gap).
    // pcDatagram and uLength: what the peer sent, whose acknowledgements tell how far it read.
    bool AnswerDroppedPeer(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram, u32 uLength);
    void ForgetDroppedPeer(const Kelto_NetAddress& rxAddress, u16 usPort);

    struct DroppedPeer
    {
        Kelto_NetAddress xAddress;
        u16 usPort = 0;
        u16 usLastSN = 0;
        // The highest serial the old connection took from the peer: where its own sequence stood.
        u16 usPeerHighestSN = 0;
        // The latest serial the peer acknowledged since its drop: where its window stands.
        u16 usHighestAcked = 0;
        bool bAcked = false;
        u16 usReason = 0;
        u8 ucAnswers = 0;
        bool bUsed = false;
        u32 uDroppedMs = 0;
        u32 uAnsweredMs = 0;
        // The serial of the latest answer: a repeat of it waits the gap.
        u16 usAnsweredSN = 0;
        // Since a full acknowledgement, until its last one: the peer reads through its backlog.
        bool bReading = false;
        u32 uReadingMs = 0;
    };
    DroppedPeer m_axDroppedPeers[MAX_DROPPED_PEERS];
    bool m_bClosingAll = false;
    u32 m_uNextDroppedPeer = 0;
    u32 m_uRefused = 0;

    Kelto_NetAddress m_xLocalAddress;
    u16 m_usLocalPort;
    int m_iHandle;
    bool m_bOpen;
    bool m_bAcceptingConnections;
    bool m_bFailed;
    u32 m_uMaxNumConnections;
    u32 m_uNumConnections;
    Kelto_NetConnection** m_ppxConnections;
    int m_iType;
    int m_iProtocol;
};

class Kelto_NetSocket_BSD : public Kelto_NetSocket
{
public:
    Kelto_NetSocket_BSD() : Kelto_NetSocket(2, 17) {}
    ~Kelto_NetSocket_BSD() override;

    int GetLastError() override { return m_iLastError; }
    bool Open(const Kelto_NetAddress& rxAddress, u16& rusPort) override;
    void Close() override;
    bool Receive() override;
    bool Send(const Kelto_NetSocket_MessageInfo& rxInfo) override;
    void SetBroadcast(bool bOn) override;

    // "a.b.c.d:port" into an IPv4 (0 when not dotted) and a port (0 when absent or out of range).
    static void ParseAddress(const char* szText, u32& ruAddress, u16& rusPort);
    // "a.b.c.d:port" in one static buffer that the next call overwrites.
    static const char* FormatAddress(u32 uAddress, u16 usPort);
    // The socket layer's error codes for an errno value.
    static int TranslateError(int iErrno);
    void SetLastError(int iError) { m_iLastError = iError; }

private:
    int m_iLastError = 0;
    u8 m_acReceiveBuffer[KELTO_RECEIVE_BUFFER_SIZE];
};


#endif
