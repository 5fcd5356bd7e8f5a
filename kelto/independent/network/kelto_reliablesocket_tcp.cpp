/*
 * Forwards the engine's socket interface to a TCP connection on the joining side and to a TCP
 * listener on the hosting side. Calls go down with their reasons turned into TCP numbers, and
 * events come up through static routes that find their object again by the user data pointer
 * handed over at construction. Update has to run regularly, because connecting, accepting,
 * receiving and time-outs happen inside it and their callbacks fire from there. A failing Send or
 * an immediate Disconnect can also call back before it returns.
 */
#include "kelto/independent/network/kelto_reliablesocket_tcp.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/kelto_netreport.h"

namespace
{
// Index: interface reason; value: the TCP reason it travels as.
const u32 s_auToTCP[KELTO_RS_REASON_COUNT] = {0, 1, 4, 6, 7, 5, 3, 10, 11, 12, 13, 14, 15};
} // namespace

// Looks the reason up by index, so interface reason 2 travels as 4 and 7 travels as 10. A number
// outside the table is a mistake of the local caller and asserts, but the peer is still given a
// reason it can read.
u32 Kelto_ReliableSocket_TCP_ToTCPReason(u32 uReason)
{
    if (uReason < KELTO_RS_REASON_COUNT)
        return s_auToTCP[uReason];
    KELTO_ASSERT(false, "unexpected disconnect reason");
    return KELTO_TCP_REASON_BAD_DISCONNECT;
}

// Searches the same table backwards, so a new entry there works in both directions. TCP reason 10
// is found at index 7 and comes back as 7. The values have to stay distinct, since the first match
// wins.
u32 Kelto_ReliableSocket_TCP_FromTCPReason(u32 uTCPReason)
{
    // Tested before the table, so a checksum failure reaches the game as a refusal whatever the
    // table holds.
    if (uTCPReason == KELTO_TCP_REASON_CHECKSUM)
        return KELTO_RS_REASON_REFUSED;
    for (u32 u = 0; u < KELTO_RS_REASON_COUNT; ++u)
        if (s_auToTCP[u] == uTCPReason)
            return u;
    // The value came from the peer's DISCONNECT.
    KELTO_NET_NOTE("unexpected disconnect reason %u from the peer\n", (unsigned)uTCPReason);
    // A peer can put whatever number it likes in its DISCONNECT, so an unknown one is noted and
    // still gives the game a valid reason.
    return KELTO_RS_REASON_UNSPECIFIED;
}

// The caller owns the new socket and deletes it through the interface pointer.
Kelto_ReliableSocket* Kelto_ReliableSocket_TCP_CreateSocket()
{
    return new Kelto_ReliableSocket_TCP(SOCK_STREAM, IPPROTO_TCP);
}

Kelto_ReliableSocket_Listener* Kelto_ReliableSocket_TCP_CreateListener()
{
    return new Kelto_ReliableSocket_TCP_Listener(SOCK_STREAM, IPPROTO_TCP);
}

// ---------------------------------------------------------------------------

Kelto_ReliableSocket_TCP::Kelto_ReliableSocket_TCP(s32 iType, s32 iProtocol)
    : Kelto_ReliableSocket_TCP(iType, iProtocol, &RouteMessage, &RouteDisconnect)
{
}

// The two null callbacks are the ones for accepting, which a joining socket has no use for. The
// last null is the listener, so this side gives no strikes. Whatever callbacks are passed receive
// this object as their user data.
Kelto_ReliableSocket_TCP::Kelto_ReliableSocket_TCP(s32 iType, s32 iProtocol,
                                                   Kelto_TCPSocket_Connection::MessageCallback pfnMessage,
                                                   Kelto_TCPSocket_Connection::DisconnectCallback pfnDisconnect)
    : m_xConnection(pfnMessage, nullptr, nullptr, pfnDisconnect, iType, iProtocol, this, nullptr)
{
}

Kelto_ReliableSocket_TCP::~Kelto_ReliableSocket_TCP()
{
    // A socket dropped while still open must not leave its machine registered.
    if (m_xConnection.IsActive())
    {
        // An immediate disconnect calls back before it returns. Clearing the callback first keeps
        // the owner from being called by an object that is being destroyed.
        m_pfnDisconnectCallback = nullptr;
        m_xConnection.Disconnect(true, KELTO_TCP_REASON_CLOSED);
    }
}

// Returns true once the attempt has started. Whether it succeeded shows later through GetState or
// the disconnect callback.
bool Kelto_ReliableSocket_TCP::Connect(const Kelto_NetAddress& xAddress, u16 usPort, const void* pConnectData,
                                       u16 usConnectDataSize)
{
    // Kept here because the connection zeroes its own copy of the address when it closes.
    m_xAddress = xAddress;
    m_usPort = usPort;
    return m_xConnection.Connect(xAddress.m_uAddress, usPort, usConnectDataSize, pConnectData);
}

// A disconnect that is not immediate sends the reason and waits for the peer to close. Update has
// to go on being called until then.
void Kelto_ReliableSocket_TCP::Disconnect(bool bImmediate, u32 uReason)
{
    m_xConnection.Disconnect(bImmediate, Kelto_ReliableSocket_TCP_ToTCPReason(uReason));
}

void Kelto_ReliableSocket_TCP::Update() { m_xConnection.Update(); }

bool Kelto_ReliableSocket_TCP::Send(u16 usMsgID, u16 usSize, const void* pBody)
{
    return m_xConnection.Send(usMsgID, usSize, pBody);
}

// The active state covers whatever lies between closed and connected: the connect attempt, the
// wait for the confirm and the wait for the peer to close.
u32 Kelto_ReliableSocket_TCP::GetState() const
{
    if (m_xConnection.IsConnected())
        return STATE_CONNECTED;
    return m_xConnection.IsActive() ? STATE_ACTIVE : STATE_INACTIVE;
}

// Answers with what Connect was last given, so it works after a disconnect too and succeeds before
// the first Connect with the initial values.
bool Kelto_ReliableSocket_TCP::GetPeerAddress(Kelto_NetAddress& rxAddress, u16& rusPort) const
{
    rxAddress = m_xAddress;
    rusPort = m_usPort;
    return true;
}

// Gives the milliseconds since the last bytes arrived, and fails without touching the output when
// the socket is closed.
bool Kelto_ReliableSocket_TCP::GetSilence(u32& ruMSecs) const
{
    if (!m_xConnection.IsActive())
        return false;
    // The frame's time can lie before a receive made during the frame.
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    const u32 uLast = m_xConnection.GetLastReceiveTime();
    // With now 5000 and last 4200 the silence is 800. With last 5016 the unsigned difference would
    // wrap to a huge number, so 0 is given instead.
    ruMSecs = uNow >= uLast ? uNow - uLast : 0;
    return true;
}

// The connection ID is dropped because this socket has a single peer. The body belongs to the TCP
// layer's parse buffer and is gone after the call, so a receiver copies what it keeps.
void Kelto_ReliableSocket_TCP::RouteMessage(u32, u16 usMsgID, u16 usSize, const void* pBody, void* pUserData)
{
    Kelto_ReliableSocket_TCP* pxThis = static_cast<Kelto_ReliableSocket_TCP*>(pUserData);
    if (pxThis->m_pfnMessageCallback)
        pxThis->m_pfnMessageCallback(usMsgID, usSize, pBody);
}

void Kelto_ReliableSocket_TCP::RouteDisconnect(u32, u32 uReason, void* pUserData)
{
    Kelto_ReliableSocket_TCP* pxThis = static_cast<Kelto_ReliableSocket_TCP*>(pUserData);
    if (pxThis->m_pfnDisconnectCallback)
        pxThis->m_pfnDisconnectCallback(Kelto_ReliableSocket_TCP_FromTCPReason(uReason));
}

// ---------------------------------------------------------------------------

Kelto_ReliableSocket_TCP_Listener::Kelto_ReliableSocket_TCP_Listener(s32 iType, s32 iProtocol)
    : Kelto_ReliableSocket_TCP_Listener(iType, iProtocol, &RouteMessage, &RouteConnected, &RouteConnection,
                                        &RouteDisconnect)
{
}

// The listener builds its connections without user data, so the body has to set it before the
// first Listen. The routes cast that pointer back to this class and would otherwise work on null.
Kelto_ReliableSocket_TCP_Listener::Kelto_ReliableSocket_TCP_Listener(
    s32 iType, s32 iProtocol, Kelto_TCPSocket_Connection::MessageCallback pfnMessage,
    Kelto_TCPSocket_Connection::ConnectedCallback pfnConnected,
    Kelto_TCPSocket_Connection::ConnectionCallback pfnConnection,
    Kelto_TCPSocket_Connection::DisconnectCallback pfnDisconnect)
    : m_xListener(pfnMessage, pfnConnected, pfnConnection, pfnDisconnect, iType, iProtocol)
{
    m_xListener.SetUserData(this);
}

Kelto_ReliableSocket_TCP_Listener::~Kelto_ReliableSocket_TCP_Listener()
{
    // A listener dropped while listening must not leave sockets open or machines registered.
    if (m_xListener.IsActive())
    {
        // Close disconnects the open connections one by one and reports them, so the callback goes
        // first here too.
        m_pfnCallback_Disconnect = nullptr;
        m_xListener.Close();
    }
}

bool Kelto_ReliableSocket_TCP_Listener::Listen(const Kelto_NetAddress& xAddress, u16 usPort)
{
    return m_xListener.Listen(xAddress.m_uAddress, usPort);
}

bool Kelto_ReliableSocket_TCP_Listener::Listen(u16 usPort) { return m_xListener.Listen(usPort); }
void Kelto_ReliableSocket_TCP_Listener::Close() { m_xListener.Close(); }

// The peer is sent the reason and the connection stays in the list until the peer closes or the
// wait runs out.
void Kelto_ReliableSocket_TCP_Listener::Disconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason)
{
    m_xListener.Disconnect(xID.m_uID, Kelto_ReliableSocket_TCP_ToTCPReason(uReason));
}

void Kelto_ReliableSocket_TCP_Listener::Update() { m_xListener.Update(); }

bool Kelto_ReliableSocket_TCP_Listener::SendTo(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                               const void* pBody)
{
    return m_xListener.SendTo(xID.m_uID, usMsgID, usSize, pBody);
}

bool Kelto_ReliableSocket_TCP_Listener::SendToAll(u16 usMsgID, u16 usSize, const void* pBody)
{
    return m_xListener.SendToAll(usMsgID, usSize, pBody);
}

// The excluded ID moves to the front for the TCP layer, where an ID of 0 excludes nobody.
bool Kelto_ReliableSocket_TCP_Listener::SendToAllExcept(u16 usMsgID, u16 usSize, const void* pBody,
                                                        const Kelto_ReliableSocket_ConnectionID& xExcluded)
{
    return m_xListener.SendToAllExcept(xExcluded.m_uID, usMsgID, usSize, pBody);
}

u16 Kelto_ReliableSocket_TCP_Listener::GetLocalPort() { return m_xListener.GetLocalPort(); }
u32 Kelto_ReliableSocket_TCP_Listener::GetNumConnections() const { return m_xListener.GetNumConnections(); }
bool Kelto_ReliableSocket_TCP_Listener::IsActive() const { return m_xListener.IsActive(); }

void Kelto_ReliableSocket_TCP_Listener::RouteMessage(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pBody,
                                                     void* pUserData)
{
    Kelto_ReliableSocket_TCP_Listener* pxThis = static_cast<Kelto_ReliableSocket_TCP_Listener*>(pUserData);
    KELTO_ASSERT(pxThis->m_pfnCallback_Message, "listener socket must have message callback");
    if (pxThis->m_pfnCallback_Message)
        pxThis->m_pfnCallback_Message(Kelto_ReliableSocket_ConnectionID(uConnectionID), usMsgID, usSize, pBody);
}

void Kelto_ReliableSocket_TCP_Listener::RouteConnected(u32 uConnectionID, void* pUserData)
{
    Kelto_ReliableSocket_TCP_Listener* pxThis = static_cast<Kelto_ReliableSocket_TCP_Listener*>(pUserData);
    if (pxThis->m_pfnCallback_Connected)
        pxThis->m_pfnCallback_Connected(Kelto_ReliableSocket_ConnectionID(uConnectionID));
}

// Answers the TCP layer while it handles a join request. The data handed on starts after the four
// bytes of game ID, which have been compared by then.
u32 Kelto_ReliableSocket_TCP_Listener::RouteConnection(u32 uConnectionID, u16 usSize, const void* pData,
                                                       void* pUserData)
{
    Kelto_ReliableSocket_TCP_Listener* pxThis = static_cast<Kelto_ReliableSocket_TCP_Listener*>(pUserData);
    KELTO_ASSERT(pxThis->m_pfnCallback_Connection, "listener socket must have connect callback");
    // Without anyone to decide, nobody is let in.
    if (!pxThis->m_pfnCallback_Connection)
        return KELTO_TCP_REASON_SOCKET_ERROR;
    const u32 uReason = pxThis->m_pfnCallback_Connection(Kelto_ReliableSocket_ConnectionID(uConnectionID), usSize, pData);
    // Zero lets the peer in and another value is sent to it as the reason of its refusal, so the
    // accepting answer is kept apart from the table.
    return uReason == KELTO_RS_REASON_NONE ? 0 : Kelto_ReliableSocket_TCP_ToTCPReason(uReason);
}

void Kelto_ReliableSocket_TCP_Listener::RouteDisconnect(u32 uConnectionID, u32 uReason, void* pUserData)
{
    Kelto_ReliableSocket_TCP_Listener* pxThis = static_cast<Kelto_ReliableSocket_TCP_Listener*>(pUserData);
    if (pxThis->m_pfnCallback_Disconnect)
        pxThis->m_pfnCallback_Disconnect(Kelto_ReliableSocket_ConnectionID(uConnectionID),
                                         Kelto_ReliableSocket_TCP_FromTCPReason(uReason));
}

// FindConnection is not const, hence the cast, but it does nothing except search. The connection
// clears its address as it closes, so this is for use while the connection is up.
bool Kelto_ReliableSocket_TCP_Listener::GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID,
                                                          Kelto_NetAddress& rxAddress, u16& rusPort) const
{
    const Kelto_TCPSocket_Connection* pxConnection =
        const_cast<Kelto_TCPSocket_Listener&>(m_xListener).FindConnection(xID.m_uID);
    if (!pxConnection)
        return false;
    rxAddress = Kelto_NetAddress(pxConnection->GetPeerAddress());
    rusPort = pxConnection->GetPeerPort();
    return true;
}

// Fails for an ID that is not in the listener's active list, and otherwise measures as the joining
// socket does.
bool Kelto_ReliableSocket_TCP_Listener::GetConnectionSilence(const Kelto_ReliableSocket_ConnectionID& xID,
                                                             u32& ruMSecs) const
{
    const Kelto_TCPSocket_Connection* pxConnection =
        const_cast<Kelto_TCPSocket_Listener&>(m_xListener).FindConnection(xID.m_uID);
    if (!pxConnection)
        return false;
    // The frame's time can lie before a receive made during the frame.
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    const u32 uLast = pxConnection->GetLastReceiveTime();
    ruMSecs = uNow >= uLast ? uNow - uLast : 0;
    return true;
}
