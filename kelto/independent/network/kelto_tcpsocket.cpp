/*
 * Runs the TCP streams of the lobby for both sides, without blocking and from one Update per
 * frame. A joiner connects, sends a request that starts with the game ID and waits for a confirm,
 * while the listener accepts into a fixed pool of connections and lets the game judge each valid
 * request. Messages are an eight byte header and a checked body, which Receive buffers and Parse
 * takes apart. Disconnect is where established connections end. The listener adds bans, pacing and
 * waiting limits, and looks after sockets that outlive their connection.
 */
#include "kelto/independent/network/kelto_tcpsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"

namespace
{
const char* const szTCP_LOG = "logfiles\\tcp.txt";
// Together with the window this allows 16 lines a minute from one site.
const u32 uLOG_LINES_PER_WINDOW = 16;
const u32 uLOG_WINDOW_MS = 60000;

// Shared by all listeners in the program. Zero is kept out, because joining connections carry it
// and SendToAllExcept reads it as nobody excluded.
u32 s_uNextConnectionID = 1;

void TCPLog(const char* szFormat, ...)
{
    // Longer lines are cut to 511 characters. The finished text is passed on through %s so that a
    // percent sign in it is not read as a format again.
    char szLine[512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vsnprintf(szLine, sizeof(szLine), szFormat, xArgs);
    va_end(xArgs);
    Kelto_LogFile_Printf(szTCP_LOG, "%s", szLine);
}

// A site whose lines a peer can cause by the thousand writes the first few of
// every minute and then how many it left out.
struct LogLimit
{
    // One of these lives as a static at every limited site, so a busy site does not use up the
    // lines of another.
    u32 uWindowStart = 0;
    u32 uCount = 0;
    u32 uLeftOut = 0;
};

// Returns whether the caller may write its line. Of 20 calls in one window 16 return true and 4
// are counted, and the first call after the window writes that 4 lines were left out. If the site
// stays quiet, that note waits for its next call.
bool TCPLogRepeat(LogLimit& rxLimit)
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStartNow();
    // A time before the window's start means the counter has begun again, and the window begins
    // again with it.
    if (uNow < rxLimit.uWindowStart || uNow - rxLimit.uWindowStart >= uLOG_WINDOW_MS)
    {
        if (rxLimit.uLeftOut)
            TCPLog("(%u similar lines not written)\n", rxLimit.uLeftOut);
        rxLimit = LogLimit();
        rxLimit.uWindowStart = uNow;
    }
    if (rxLimit.uCount < uLOG_LINES_PER_WINDOW)
    {
        ++rxLimit.uCount;
        return true;
    }
    ++rxLimit.uLeftOut;
    return false;
}

// Writes into the caller's buffer and returns it, so the text lives as long as that buffer. The
// address is in network byte order, as in in_addr, while the port is in host order.
const char* AddressText(u32 uAddress, u16 usPort, char* szBuffer, u32 uSize)
{
    Kelto_NetAddress xAddress(uAddress);
    const char* szText = Kelto_NetUtilities::HasInstance() ? Kelto_NetUtilities::GetAddressString(xAddress, usPort) : "";
    if (szText && szText[0])
        std::snprintf(szBuffer, uSize, "%s", szText);
    else
    {
        in_addr xIn;
        xIn.s_addr = uAddress;
        char szIP[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &xIn, szIP, sizeof(szIP));
        std::snprintf(szBuffer, uSize, "%s:%u", szIP, (unsigned)usPort);
    }
    return szBuffer;
}

// Asks with a wait of zero, so it does not hold the frame. An error or hang-up counts as readable,
// because the recv or accept that follows is what fetches the cause.
bool IsReadable(int iSocket, const char* szWho)
{
    pollfd xPoll = {iSocket, POLLIN, 0};
    const int iResult = poll(&xPoll, 1, 0);
    KELTO_ASSERTF(iResult >= 0 || errno == EINTR, "%s: Error %d calling select", szWho, errno);
    return iResult > 0 && (xPoll.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

// Time comparisons that stay right when the millisecond counter wraps and
// when a stored time lies after the current frame's sample.
bool MoreThanPassed(u32 uNow, u32 uThen, u32 uSpan) { return uNow >= uThen && uNow - uThen > uSpan; }
// Connections an address's pace has given back since then.
u32 Earned(u32 uNow, u32 uThen) { return uNow >= uThen ? (uNow - uThen) / uKELTO_TCP_SOCKET_PACE_REFILL_MS : 0; }
} // namespace

bool Kelto_TCPSocket_AreTimeoutsActive()
{
    return Kelto_NetTransport_System::AreTimeoutsActive();
}

u32 Kelto_TCPSocket_GetTimeout()
{
    // A time-out of 0 switches the transport's own time-outs off; a connection that
    // never sends its request is still closed, after the default.
    const u32 uTimeout = Kelto_NetTransport_System::GetTimeout();
    return uTimeout != 0 ? uTimeout : 20000;
}

u16 Kelto_TCPSocket_GetGameID()
{
    return Kelto_NetTransport_System::Project_GetGameID();
}

// Puts the low byte first, whatever the machine's own order. ID 0x0102 with size 5 begins with the
// bytes 02 01 05 00, and the checksum fills the last four.
void Kelto_TCPSocket_MessageHeader::Write(u8* pucOut) const
{
    pucOut[0] = (u8)(m_usMsgID & 0xFF);
    pucOut[1] = (u8)(m_usMsgID >> 8);
    pucOut[2] = (u8)(m_usSize & 0xFF);
    pucOut[3] = (u8)(m_usSize >> 8);
    for (u32 u = 0; u < 4; ++u)
        pucOut[4 + u] = (u8)(m_uCheckSum >> (8 * u));
}

// The exact reverse of Write. It checks nothing, so Parse has to test the size before it relies on
// it.
void Kelto_TCPSocket_MessageHeader::Read(const u8* pucIn)
{
    m_usMsgID = (u16)(pucIn[0] | (pucIn[1] << 8));
    m_usSize = (u16)(pucIn[2] | (pucIn[3] << 8));
    // The bytes are widened first, since shifting a byte above 127 by 24 would overflow a signed
    // int.
    m_uCheckSum = (u32)pucIn[4] | ((u32)pucIn[5] << 8) | ((u32)pucIn[6] << 16) | ((u32)pucIn[7] << 24);
}

// ---------------------------------------------------------------------------

Kelto_TCPSocket::Kelto_TCPSocket(s32 iType, s32 iProtocol) : m_iType(iType), m_iProtocol(iProtocol) {}

// The owner is expected to have closed the socket by now. The close here keeps the descriptor from
// leaking if it has not.
Kelto_TCPSocket::~Kelto_TCPSocket()
{
    KELTO_ASSERT(m_xSocketHandle < 0, "Socket is still bound");
    if (m_xSocketHandle >= 0)
        ::close(m_xSocketHandle);
}

// Leaves either a non-blocking socket or none at all. Everything after it relies on calls that
// return at once, because it runs inside the frame.
bool Kelto_TCPSocket::Create()
{
    m_xSocketHandle = ::socket(AF_INET, m_iType | SOCK_CLOEXEC, m_iProtocol);
    if (m_xSocketHandle < 0)
    {
        KELTO_ASSERT(false, "Failed to create socket");
        return false;
    }
    // The present flags are read first so that adding one does not clear the others.
    const int iFlags = fcntl(m_xSocketHandle, F_GETFL, 0);
    if (iFlags < 0 || fcntl(m_xSocketHandle, F_SETFL, iFlags | O_NONBLOCK) < 0)
    {
        KELTO_ASSERTF(false, "Error setting socket to non blocking (0x%x)", errno);
        Close();
        return false;
    }
    return true;
}

bool Kelto_TCPSocket::Close()
{
    if (m_xSocketHandle < 0)
    {
        KELTO_ASSERT(false, "Invalid socket");
        return false;
    }
    const int iResult = ::close(m_xSocketHandle);
    KELTO_ASSERTF(iResult == 0, "closesocket() returned an error: %i", errno);
    // Cleared even when close reported an error. The number can be given out again by the system,
    // and a second close would then hit someone else's socket.
    m_xSocketHandle = -1;
    static LogLimit s_xClosedLines;
    if (TCPLogRepeat(s_xClosedLines))
        TCPLog("Socket closed\n");
    return iResult == 0;
}

// Asks the system, so it also gives the real port after binding to port 0. Zero means there is no
// socket or the question failed.
u16 Kelto_TCPSocket::GetLocalPort() const
{
    if (m_xSocketHandle < 0)
        return 0;
    sockaddr_in xAddress = {};
    socklen_t uLength = sizeof(xAddress);
    if (getsockname(m_xSocketHandle, (sockaddr*)&xAddress, &uLength) != 0)
    {
        KELTO_ASSERTF(false, "getsockname() failed (0x%x)", errno);
        return 0;
    }
    return ntohs(xAddress.sin_port);
}

const char* Kelto_TCPSocket::GetMessageIDName(u16 usMsgID)
{
    switch (usMsgID)
    {
    case KELTO_TCP_MESSAGE_CONNECT_REQUEST: return "KELTO_TCP_MESSAGE_CONNECT_REQUEST";
    case KELTO_TCP_MESSAGE_CONNECT_CONFIRM: return "KELTO_TCP_MESSAGE_CONNECT_CONFIRM";
    case KELTO_TCP_MESSAGE_DISCONNECT: return "KELTO_TCP_MESSAGE_DISCONNECT";
    default: break;
    }
    // Unknown IDs share this one buffer, so the text holds until the next unknown ID and two of
    // them cannot go into the same print.
    static char s_szMisc[32];
    std::snprintf(s_szMisc, sizeof(s_szMisc), "[misc (%d)]", (int)usMsgID);
    return s_szMisc;
}

// ---------------------------------------------------------------------------

Kelto_TCPSocket_Connection::Kelto_TCPSocket_Connection(MessageCallback pfnMessage, ConnectedCallback pfnConnected,
                                                       ConnectionCallback pfnConnection,
                                                       DisconnectCallback pfnDisconnect, s32 iType, s32 iProtocol,
                                                       void* pUserData, Kelto_TCPSocket_Listener* pxListener)
    : Kelto_TCPSocket(iType, iProtocol), m_pfnMessageCallback(pfnMessage), m_pfnConnectedCallback(pfnConnected),
      m_pfnConnectionCallback(pfnConnection), m_pfnDisconnectCallback(pfnDisconnect), m_pUserData(pUserData),
      m_pxListener(pxListener)
{
    // The buffer is made once for the life of the object and is emptied, not freed, between
    // connections.
    m_xIncomingDataBuffer.Create(uKELTO_TCP_SOCKET_BUFFER_SIZE, 8);
}

Kelto_TCPSocket_Connection::~Kelto_TCPSocket_Connection()
{
    m_xIncomingDataBuffer.Destroy();
    FreeConnectionData();
}

// Can be called repeatedly, since the pointer is null after the first time.
void Kelto_TCPSocket_Connection::FreeConnectionData()
{
    delete[] m_pConnectionData;
    m_pConnectionData = nullptr;
    m_usConnectionDataSize = 0;
}

void Kelto_TCPSocket_Connection::CountMachine()
{
    const Kelto_NetAddress xMachine(m_uPeerAddress);
    Kelto_ReliableSocket::RegisterMachine(xMachine);
    // The table may not have taken the machine, so the flag records whether it is really there.
    // Without it, UncountMachine could take away a registration this connection does not hold.
    m_bMachineCounted = Kelto_ReliableSocket::FindMachine(xMachine) != nullptr;
}

// Needs the peer address, so it has to run before that is cleared. A second call does nothing.
void Kelto_TCPSocket_Connection::UncountMachine()
{
    if (m_bMachineCounted)
        Kelto_ReliableSocket::UnregisterMachine(Kelto_NetAddress(m_uPeerAddress));
    m_bMachineCounted = false;
}

// Reads the peer address, which an immediate disconnect zeroes, so a strike has to be given before
// the connection is closed. A joining connection has no listener and gives none.
void Kelto_TCPSocket_Connection::AddStrike()
{
    if (m_pxListener)
        m_pxListener->AddSuspiciousConnectionStrike(m_uPeerAddress);
}

// Starts the attempt and stores the request, which Update sends once the stream is open. True
// means started, not connected. When connect() itself fails, the disconnect callback runs before
// false is returned.
bool Kelto_TCPSocket_Connection::Connect(u32 uAddress, u16 usPort, u16 usSize, const void* pData)
{
    // A second connect would lose the open socket and its registration.
    KELTO_ASSERT(!IsActive(), "Connect called on an active connection");
    if (IsActive())
        return false;
    if (!Create())
        return false;
    // Has to be set before CountMachine, which registers this address.
    m_uPeerAddress = uAddress;
    m_usPeerPort = usPort;
    CountMachine();

    sockaddr_in xTarget = {};
    xTarget.sin_family = AF_INET;
    xTarget.sin_addr.s_addr = uAddress;
    xTarget.sin_port = htons(usPort);
    const int iConnectResult = ::connect(m_xSocketHandle, (const sockaddr*)&xTarget, sizeof(xTarget));
    const int iLastError = iConnectResult < 0 ? errno : 0;
    // These errors mean that a non-blocking connect is under way. Its outcome is picked up in
    // Update.
    if (iConnectResult < 0 && iLastError != EINPROGRESS && iLastError != EWOULDBLOCK && iLastError != EINTR)
    {
        KELTO_ASSERTF(false, "connect() returned an error: %i", iLastError);
        TCPLog("connect() failed: 0x%08x\n", (unsigned)iLastError);
        // The state has not left disconnected yet, so Disconnect would do nothing here and its
        // steps are made by hand, with the machine uncounted while the address is still known.
        Close();
        UncountMachine();
        m_uPeerAddress = 0;
        m_usPeerPort = 0;
        if (m_pfnDisconnectCallback)
            m_pfnDisconnectCallback(m_uConnectionID, KELTO_TCP_REASON_SOCKET_ERROR, m_pUserData);
        return false;
    }

    m_uConnectionID = 0;
    m_eState = STATE_CONNECTING;
    FreeConnectionData();
    // Four bytes of game ID go in front, so 10 bytes of data make a request of 14.
    m_usConnectionDataSize = (u16)(usSize + 4);
    m_pConnectionData = new u8[m_usConnectionDataSize];
    // The game ID has 16 bits but travels as four bytes, low byte first, so the last two are zero.
    const u32 uGameID = Kelto_TCPSocket_GetGameID();
    for (u32 u = 0; u < 4; ++u)
        m_pConnectionData[u] = (u8)(uGameID >> (8 * u));
    if (usSize && pData)
        std::memcpy(m_pConnectionData + 4, pData, usSize);
    m_xIncomingDataBuffer.Reset();
    m_bAwaitingBody = false;
    // Starting the clocks here keeps times left by an earlier connection from counting as silence.
    m_uLastSendTime = m_uLastReceiveTime = Kelto_Timers::GetMSecsSinceStart();
    m_uLastReceiveFrame = Kelto_Timers::GetFrameNumber();
    return true;
}

// Takes one connection from the listener's queue into this slot. True means it is now waiting for
// its request. False means either that accept failed, which DidAcceptFail tells, or that the
// newcomer was refused or held, and the listener reads these differently. The order of tests
// matters: a banned address uses no credit, and a held one pushes nobody out.
bool Kelto_TCPSocket_Connection::Accept(Kelto_TCPSocket_Listener* pxListener, u32 uConnectionID)
{
    static LogLimit s_xRejectedLines, s_xBannedLines, s_xCrowdingLines, s_xAcceptedLines, s_xPacedLines;
    char szPeer[64];
    m_pxListener = pxListener;
    m_uConnectionID = uConnectionID;
    sockaddr_in xPeer = {};
    socklen_t uLength = sizeof(xPeer);
    // The flags come with the accept, so no moment passes in which the socket could block or be
    // inherited by a started program.
    m_xSocketHandle = ::accept4(pxListener->GetSocketHandle(), (sockaddr*)&xPeer, &uLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    m_bAcceptFailed = m_xSocketHandle < 0;
    if (m_xSocketHandle < 0)
    {
        // A queued connection reset by its peer before we took it is not a fault of ours.
        KELTO_ASSERT(errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR,
                     "Invalid socket");
        m_xSocketHandle = -1;
        if (TCPLogRepeat(s_xRejectedLines))
            TCPLog("rejected connection from %s: accept failed\n", AddressText(0, 0, szPeer, sizeof(szPeer)));
        return false;
    }
    // From here the slot counts as active, and each way out below that gives the newcomer up has
    // to set it back.
    m_eState = STATE_AWAITING_REQUEST;
    const u32 uAddress = xPeer.sin_addr.s_addr;
    const u16 usPort = ntohs(xPeer.sin_port);
    if (pxListener->IsBanned(uAddress))
    {
        if (TCPLogRepeat(s_xBannedLines))
            TCPLog("rejected connection from %s: address is banned\n",
                   AddressText(uAddress, usPort, szPeer, sizeof(szPeer)));
        // Told with its DISCONNECT, as a refused request is, so that its joiner hears of a ban
        // and not of a server that quit.
        RefuseUnplaced(uKELTO_TCP_SOCKET_BANNED_REASON);
        return false;
    }
    // An address that opens connections faster than its pace (one that re-opens at once what
    // is closed) gets this one held unread: it waits instead of coming back again at once.
    if (!pxListener->TakeConnectCredit(uAddress))
    {
        if (TCPLogRepeat(s_xPacedLines))
            TCPLog("holding connection from %s unread: its address opens connections faster than allowed\n",
                   AddressText(uAddress, usPort, szPeer, sizeof(szPeer)));
        pxListener->Hold(m_xSocketHandle, uAddress);
        // The listener owns the descriptor now. Left here, it would be closed a second time or
        // make the slot look open.
        m_xSocketHandle = -1;
        m_eState = STATE_DISCONNECTED;
        return false;
    }
    // When the waiting places are taken, the one that has waited longest makes room: a real
    // client sends its request within milliseconds of its accept and is through before
    // enough newer connections could come, while a crowd that trickles or never speaks
    // only pushes itself out.
    const bool bAddressFull =
        pxListener->CountWaitingConnections(uAddress) >= uKELTO_TCP_SOCKET_MAX_WAITING_PER_ADDRESS;
    // When the address has used up its own places, the one pushed out comes from that address too,
    // so a crowd from one address does not cost others their places.
    if (bAddressFull || pxListener->CountWaitingConnections() >= uKELTO_TCP_SOCKET_MAX_WAITING)
    {
        Kelto_TCPSocket_Connection* pxOldest = pxListener->FindLongestWaiting(bAddressFull, uAddress);
        if (!pxOldest)
        {
            // All came in this same pass: none has had a chance to speak yet. The newcomer is
            // refused as a waiting connection pushed out is, with its DISCONNECT: a refusal takes
            // no waiting place, and the peer learns why instead of finding its stream cut.
            if (TCPLogRepeat(s_xCrowdingLines))
                TCPLog("rejected connection from %s: too many connections wait for their request\n",
                       AddressText(uAddress, usPort, szPeer, sizeof(szPeer)));
            RefuseUnplaced(KELTO_TCP_REASON_TIMED_OUT);
            return false;
        }
        if (TCPLogRepeat(s_xCrowdingLines))
            TCPLog("closing connection %u, which waited longest, for one from %s\n", pxOldest->GetConnectionID(),
                   AddressText(uAddress, usPort, szPeer, sizeof(szPeer)));
        // This closes another slot while the listener is still accepting. The entry stays in the
        // active part of the pool until the listener's next sweep.
        pxOldest->Disconnect(true, KELTO_TCP_REASON_TIMED_OUT);
    }
    // Set after the refusals, so a connection that was turned away has no address stored and no
    // machine to uncount.
    m_uPeerAddress = uAddress;
    m_usPeerPort = usPort;
    // The slot may have served another player, who must not be found through this connection.
    m_uSteamID = 0;
    m_xIncomingDataBuffer.Reset();
    m_bAwaitingBody = false;
    FreeConnectionData();
    // The request must come within the transport's timeout of this moment, however the
    // peer spreads its bytes.
    m_uLastSendTime = m_uLastReceiveTime = m_uAcceptTime = Kelto_Timers::GetMSecsSinceStart();
    m_uLastReceiveFrame = m_uAcceptFrame = Kelto_Timers::GetFrameNumber();
    // Connections accepted in the same frame share one time, and this number still tells which
    // came first.
    m_uAcceptOrder = pxListener->TakeAcceptOrder();
    m_bHadARead = false;
    if (TCPLogRepeat(s_xAcceptedLines))
        TCPLog("accepted new connection (%u) from %s\n", uConnectionID,
               AddressText(uAddress, usPort, szPeer, sizeof(szPeer)));
    CountMachine();
    return true;
}

// Moves one connection on by a frame: finish connecting, check the time-outs, send a keep-alive,
// then read. It can close the connection at several points, so the caller has to test IsActive
// afterwards.
void Kelto_TCPSocket_Connection::Update()
{
    KELTO_ASSERT(IsActive(), "Should not be updating connection if not connected");
    if (m_xSocketHandle < 0)
    {
        KELTO_ASSERT(false, "Invalid socket");
        return;
    }

    if (m_eState == STATE_CONNECTING)
    {
        pollfd xPoll = {m_xSocketHandle, POLLOUT, 0};
        const int iResult = poll(&xPoll, 1, 0);
        KELTO_ASSERTF(iResult >= 0 || errno == EINTR, "TCP Connection: Error %d calling select", errno);
        // Still connecting, or interrupted. Nothing here limits this wait, so the system's own
        // connect time-out ends it.
        if (iResult <= 0)
            return;
        // A refused or failed connect shows as writable (or an error) with the cause in SO_ERROR.
        int iError = 0;
        socklen_t uLength = sizeof(iError);
        if (getsockopt(m_xSocketHandle, SOL_SOCKET, SO_ERROR, &iError, &uLength) != 0)
            iError = errno;
        if (iError != 0 || (xPoll.revents & (POLLERR | POLLHUP)) != 0)
        {
            FreeConnectionData();
            // Whatever made the connect fail, the game is told that it timed out.
            Disconnect(true, KELTO_TCP_REASON_TIMED_OUT);
            return;
        }
        if (xPoll.revents & POLLOUT)
        {
            // Changed before the request is sent. A failing Send disconnects, and setting the
            // state afterwards would bring the closed connection back.
            m_eState = STATE_AWAITING_CONFIRM;
            KELTO_ASSERT(m_usConnectionDataSize && m_pConnectionData, "no connection data?");
            u8* pData = m_pConnectionData;
            const u16 usSize = m_usConnectionDataSize;
            // Taken out of the member first, because a failing Send disconnects and that frees the
            // member. The buffer would otherwise be deleted twice.
            m_pConnectionData = nullptr;
            m_usConnectionDataSize = 0;
            Send(KELTO_TCP_MESSAGE_CONNECT_REQUEST, usSize, pData);
            delete[] pData;
        }
        return;
    }

    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Time-outs need frames as well as milliseconds. After one long frame the clock has jumped,
    // but the peer's bytes may be waiting unread, so that alone does not count as silence.
    const bool bFramesPassed = uFrame >= m_uLastReceiveFrame && uFrame - m_uLastReceiveFrame > uKELTO_TCP_SOCKET_TIMEOUT_FRAMES;
    if (m_eState == STATE_DISCONNECTING && bFramesPassed &&
        MoreThanPassed(uNow, m_uLastReceiveTime, uKELTO_TCP_SOCKET_DISCONNECTING_TIMEOUT_MS))
    {
        // The peer was sent its DISCONNECT and has not closed in time, so this side closes without
        // it.
        Disconnect(true, KELTO_TCP_REASON_CLOSED);
        return;
    }
    if (m_eState == STATE_CONNECTED)
    {
        // The clock runs from the last send of whatever kind, so a busy connection sends no
        // keep-alives. Sending can close the connection, which is why the checks after it ask
        // IsActive again.
        if (MoreThanPassed(uNow, m_uLastSendTime, uKELTO_TCP_SOCKET_KEEPALIVE_MS))
            Send(KELTO_TCP_MESSAGE_KEEPALIVE, 0, nullptr);
        // A quiet peer sends only a keep-alive every interval, so its last byte can lie an
        // interval before it fell silent: the time-out counts from when its next keep-alive was
        // due, with an interval to spare, so that a game connection's own time-out (the same
        // figure, counted from traffic that never pauses) is what drops a silent player.
        if (IsActive() && Kelto_TCPSocket_AreTimeoutsActive() && bFramesPassed &&
            MoreThanPassed(uNow, m_uLastReceiveTime, Kelto_TCPSocket_GetTimeout() + 2 * uKELTO_TCP_SOCKET_KEEPALIVE_MS))
        {
            Disconnect(true, KELTO_TCP_REASON_TIMED_OUT);
            return;
        }
    }
    // A peer that never completes its request (silent, or a byte now and then) would hold
    // a place among the listener's few connections for ever; the switch does not protect it.
    const bool bFramesSinceAccept =
        uFrame >= m_uAcceptFrame && uFrame - m_uAcceptFrame > uKELTO_TCP_SOCKET_TIMEOUT_FRAMES;
    if (m_eState == STATE_AWAITING_REQUEST && bFramesSinceAccept &&
        MoreThanPassed(uNow, m_uAcceptTime, Kelto_TCPSocket_GetTimeout()))
    {
        Disconnect(true, KELTO_TCP_REASON_TIMED_OUT);
        return;
    }
    // The keep-alive above may have found the peer gone.
    if (!IsActive())
        return;
    Receive();
    Parse();
    // Set after the first read, and from then on the connection can be pushed out to make room.
    // Before that it has had no chance to show its request.
    m_bHadARead = true;
}

// Moves what has arrived into the buffer and parses after every read, so that the next read knows
// whether a header or a body is due. Callbacks run from inside this loop and can close the
// connection, hence the test on every turn.
void Kelto_TCPSocket_Connection::Receive()
{
    u8 aucBuffer[uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE];
    // A peer that sends without pause must not hold the frame: the rest waits for the next one.
    const u32 uMaxReadsPerPass = 64;
    for (u32 uRead = 0;
         uRead < uMaxReadsPerPass && IsActive() && m_xSocketHandle >= 0 && IsReadable(m_xSocketHandle, "TCP Connection");
         ++uRead)
    {
        m_uLastReceiveTime = Kelto_Timers::GetMSecsSinceStart();
        m_uLastReceiveFrame = Kelto_Timers::GetFrameNumber();
        // Waiting for a header, it reads a header's length at most. Waiting for a body, it may
        // read on into the next messages, and the buffer keeps those for Parse.
        const u32 uWanted = m_bAwaitingBody ? uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE : uKELTO_TCP_SOCKET_HEADER_SIZE;
        const ssize_t iBytesReceived = ::recv(m_xSocketHandle, aucBuffer, uWanted, 0);
        if (iBytesReceived > 0 && m_bMachineCounted)
            Kelto_ReliableSocket::AddMachineBytes(Kelto_NetAddress(m_uPeerAddress), (u32)iBytesReceived,
                                                  Kelto_ReliableSocket::DIRECTION_RECEIVED);
        // Zero bytes on a readable stream mean that the peer closed its end in an orderly way.
        if (iBytesReceived == 0)
        {
            Disconnect(true, KELTO_TCP_REASON_CLOSED);
            return;
        }
        if (iBytesReceived < 0)
        {
            const int iError = errno;
            // Nothing was there after all. The turn still counts towards the limit, so this cannot
            // spin without end.
            if (iError == EAGAIN || iError == EWOULDBLOCK || iError == EINTR)
                continue;
            u32 uReason = KELTO_TCP_REASON_SOCKET_ERROR;
            // A reset is told as a plain close and a time-out as a time-out. Other errors are
            // noted with their number and told as a socket error.
            if (iError == ECONNRESET)
                uReason = KELTO_TCP_REASON_CLOSED;
            else if (iError == ETIMEDOUT)
                uReason = KELTO_TCP_REASON_TIMED_OUT;
            else
                KELTO_NET_NOTE("TCP connection %u closed with error: %i\n", m_uConnectionID, iError);
            Disconnect(true, uReason);
            return;
        }
        if ((u32)iBytesReceived > m_xIncomingDataBuffer.GetFree())
        {
            // Complete messages may still be in the buffer, so they are handled first to make
            // room. Only if that is not enough is it an overflow.
            Parse();
            if (!IsActive())
                return;
            if ((u32)iBytesReceived > m_xIncomingDataBuffer.GetFree())
            {
                KELTO_ASSERT(false, "Disconnecting due to buffer overflow");
                // The peer is told the reason and given time to close. If that is under way
                // already, what was read is dropped.
                if (m_eState != STATE_DISCONNECTING)
                    Disconnect(false, KELTO_TCP_REASON_BUFFER_OVERFLOW);
                continue;
            }
        }
        const u32 uBytesWritten = m_xIncomingDataBuffer.Write(aucBuffer, (u32)iBytesReceived, true);
        KELTO_ASSERT(static_cast<int>(uBytesWritten) == iBytesReceived, "Did not write expected number of bytes");
        Parse();
    }
}

// Gives the full number of bytes or false, so a caller does not work with half a header.
bool Kelto_TCPSocket_Connection::ReadIncomingData(void* pDestination, u32 uNumBytes)
{
    KELTO_ASSERT(uNumBytes <= m_xIncomingDataBuffer.GetCount(), "Requested more data than we have available");
    if (uNumBytes > m_xIncomingDataBuffer.GetCount())
        return false;
    return m_xIncomingDataBuffer.Read(pDestination, uNumBytes) == uNumBytes;
}

// Takes messages out of the buffer in two steps, header then body, and keeps the header in a
// member between calls so that a message may arrive in any number of pieces. A handler can close
// the connection, and the loop condition notices that.
void Kelto_TCPSocket_Connection::Parse()
{
    while (m_eState != STATE_DISCONNECTED)
    {
        // This cannot hide a waiting message, since one without a body is handled as soon as its
        // header is read.
        if (m_xIncomingDataBuffer.GetCount() == 0)
            return;
        if (m_bAwaitingBody)
        {
            const u16 usSize = m_xCurrentMessageHeader.m_usSize;
            // With a header announcing 100 bytes and 60 in the buffer, nothing is taken out and
            // the next read tries again.
            if (m_xIncomingDataBuffer.GetCount() < usSize)
                return;
            // Large enough for the body, because a header announcing more is turned away before
            // the wait for a body begins.
            u8 aucBody[uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE];
            ReadIncomingData(aucBody, usSize);
            // Whatever comes next in the stream is a header, so the flag goes back before the
            // message is handled.
            m_bAwaitingBody = false;
            // The checksum covers the body alone. Messages without a body do not come through here
            // and are not checked.
            const u32 uCheckSum = Kelto_GetHashID_Bytes(aucBody, usSize);
            if (uCheckSum != m_xCurrentMessageHeader.m_uCheckSum)
            {
                static Kelto_ReportLimiter s_xBadChecksums;
                KELTO_LIMITED_DEBUGPRINTF(s_xBadChecksums,
                                          "Lobby connection %u: Checksum does not match (message %u, %u bytes); "
                                          "the connection is closed.\n",
                                          m_uConnectionID, (unsigned)m_xCurrentMessageHeader.m_usMsgID, (unsigned)usSize);
                // The strike comes first because the disconnect clears the address it is given to.
                AddStrike();
                Disconnect(true, KELTO_TCP_REASON_CHECKSUM);
                return;
            }
            HandleMessage(m_xCurrentMessageHeader.m_usMsgID, usSize, aucBody);
            continue;
        }
        if (m_xIncomingDataBuffer.GetCount() < uKELTO_TCP_SOCKET_HEADER_SIZE)
            return;
        u8 aucHeader[uKELTO_TCP_SOCKET_HEADER_SIZE];
        ReadIncomingData(aucHeader, sizeof(aucHeader));
        m_xCurrentMessageHeader.Read(aucHeader);
        if (m_xCurrentMessageHeader.m_usSize == 0)
            HandleMessage(m_xCurrentMessageHeader.m_usMsgID, 0, nullptr);
        else if (m_xCurrentMessageHeader.m_usSize > uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE)
        {
            // A size that cannot be right leaves no way to find the next header in the stream, so
            // the connection ends.
            AddStrike();
            Disconnect(true, KELTO_TCP_REASON_SOCKET_ERROR);
            return;
        }
        else
            m_bAwaitingBody = true;
    }
}

// The common end for a message at the wrong moment, such as a second join request or a game
// message before the confirm. It costs the address a strike on the listener's side.
void Kelto_TCPSocket_Connection::HandleInvalidState()
{
    static Kelto_ReportLimiter s_xMisplaced;
    KELTO_LIMITED_DEBUGPRINTF(s_xMisplaced,
                              "Lobby connection %u: Got a message that is not valid for this reliable socket state "
                              "(%d); the connection is closed.\n",
                              m_uConnectionID, (int)m_eState);
    AddStrike();
    Disconnect(true, KELTO_TCP_REASON_INVALID_MESSAGE);
}

// IDs below the first reserved one belong to the game and are handed up, and the rest drive the
// handshake. The body pointer is null for an empty message and otherwise points into Parse's local
// buffer.
void Kelto_TCPSocket_Connection::HandleMessage(u16 usMsgID, u16 usSize, const u8* pucBody)
{
    if (usMsgID < KELTO_TCP_MESSAGE_FIRST_RESERVED_ID)
    {
        // Counted before the state is looked at, so a message that is then dropped shows in the
        // figures too.
        Kelto_ReliableSocket::RecordMessage(usMsgID, usSize, Kelto_ReliableSocket::DIRECTION_RECEIVED);
        // While disconnecting, game messages are dropped without blame, since the peer may have
        // sent them before it read the DISCONNECT.
        if (m_eState == STATE_CONNECTED)
        {
            KELTO_ASSERT(m_pfnMessageCallback, "No message callback");
            if (m_pfnMessageCallback)
                m_pfnMessageCallback(m_uConnectionID, usMsgID, usSize, pucBody, m_pUserData);
        }
        else if (m_eState != STATE_DISCONNECTING)
            HandleInvalidState();
        return;
    }
    switch (usMsgID)
    {
    case KELTO_TCP_MESSAGE_CONNECT_REQUEST:
    {
        if (m_eState != STATE_AWAITING_REQUEST)
        {
            HandleInvalidState();
            return;
        }
        KELTO_ASSERT(m_pfnConnectionCallback, "No connection callback");
        // Stands as the answer when the body is too short to hold a game ID, so a request of 3
        // bytes is refused as a wrong game and the game's callback is not asked.
        u32 uResult = KELTO_TCP_REASON_WRONG_GAME;
        if (pucBody && usSize >= 4)
        {
            const u32 uGameID = (u32)pucBody[0] | ((u32)pucBody[1] << 8) | ((u32)pucBody[2] << 16) |
                                ((u32)pucBody[3] << 24);
            if (uGameID == Kelto_TCPSocket_GetGameID())
                uResult = m_pfnConnectionCallback
                              ? m_pfnConnectionCallback(m_uConnectionID, (u16)(usSize - 4), pucBody + 4, m_pUserData)
                              : (u32)KELTO_TCP_REASON_SOCKET_ERROR;
        }
        if (uResult != 0)
        {
            Refuse(uResult);
            return;
        }
        // The confirm goes out before the state changes, and it may because reserved IDs skip the
        // connected test in Send. If it fails, the connection has been closed already and the game
        // is not told of a new player.
        if (Send(KELTO_TCP_MESSAGE_CONNECT_CONFIRM, 0, nullptr))
        {
            m_eState = STATE_CONNECTED;
            if (m_pfnConnectedCallback)
                m_pfnConnectedCallback(m_uConnectionID, m_pUserData);
        }
        return;
    }
    case KELTO_TCP_MESSAGE_CONNECT_CONFIRM:
        // The joining side has no callback for this moment. Its owner sees the change through the
        // state.
        if (m_eState == STATE_AWAITING_CONFIRM)
            m_eState = STATE_CONNECTED;
        else
            HandleInvalidState();
        return;
    case KELTO_TCP_MESSAGE_DISCONNECT:
    {
        const u8* pucReason =
            static_cast<const u8*>(Kelto_ReliableSocket::CheckPayloadSize(usSize, 4, pucBody));
        // A payload that fails the size check still ends the connection, with a reason that says
        // the DISCONNECT itself was bad.
        const u32 uReason = pucReason ? ((u32)pucReason[0] | ((u32)pucReason[1] << 8) |
                                         ((u32)pucReason[2] << 16) | ((u32)pucReason[3] << 24))
                                      : (u32)KELTO_TCP_REASON_BAD_DISCONNECT;
        // Closing at once is the answer the other side waits for: its next read finds the stream
        // ended and it closes too.
        Disconnect(true, uReason);
        return;
    }
    // A keep-alive ends here. Its arrival has already renewed the receive time, and that was its
    // purpose.
    default:
        return;
    }
}

// Sends the whole block or ends the connection. A part of a message cannot be left in the stream,
// because the peer would read the next header from the wrong place, and nothing here queues the
// rest for later.
bool Kelto_TCPSocket_Connection::RawSend(const void* pData, u32 uSize)
{
    // Without this flag, writing to a stream the peer has closed would raise SIGPIPE, which ends
    // the process by default.
    const ssize_t iBytesSent = ::send(m_xSocketHandle, pData, uSize, MSG_NOSIGNAL);
    // Saved at once, since the calls below may change errno.
    const int iError = errno;
    if (iBytesSent > 0 && m_bMachineCounted)
        Kelto_ReliableSocket::AddMachineBytes(Kelto_NetAddress(m_uPeerAddress), (u32)iBytesSent,
                                              Kelto_ReliableSocket::DIRECTION_SENT);
    m_uLastSendTime = Kelto_Timers::GetMSecsSinceStart();
    if (iBytesSent < 0 && (iError == EPIPE || iError == ECONNRESET))
    {
        // The peer closed its end (a player who quit, a server that shut down): an ordinary
        // leave, not a fault, and told as the same close a read of the peer's end gives. A
        // client whose send meets a server that has just quit is told the server quit, not
        // that its connection failed.
        m_bLastSendFoundPeerGone = true;
        TCPLog("connection %u: the peer has gone (error %i), closing\n", m_uConnectionID, iError);
        Disconnect(true, KELTO_TCP_REASON_CLOSED);
        return false;
    }
    KELTO_ASSERTF(iBytesSent > 0, "Failed to send data. Error code: %i", iError);
    if (iBytesSent != (ssize_t)uSize)
    {
        Disconnect(true, KELTO_TCP_REASON_SOCKET_ERROR);
        return false;
    }
    return true;
}

// Checks the message, then writes header and body as two blocks. Apart from the case without a
// socket, false means the connection was closed on the way and its disconnect callback has run, so
// the caller must not go on using it.
bool Kelto_TCPSocket_Connection::Send(u16 usMsgID, u16 usSize, const void* pBody)
{
    // Cleared first, so that DidLastSendFindPeerGone speaks of this call and not of an earlier
    // one.
    m_bLastSendFoundPeerGone = false;
    if (usSize > uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE)
    {
        KELTO_ASSERT(usSize <= uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE, "message too big, closing connection");
        if (IsActive())
            Disconnect(true, KELTO_TCP_REASON_MESSAGE_TOO_BIG);
        return false;
    }
    if (usMsgID < KELTO_TCP_MESSAGE_FIRST_RESERVED_ID)
    {
        Kelto_ReliableSocket::RecordMessage(usMsgID, usSize, Kelto_ReliableSocket::DIRECTION_SENT);
        // Only game messages need a finished handshake. The request, the confirm and the
        // DISCONNECT have to pass before or after it.
        if (!IsConnected())
        {
            KELTO_ASSERT(IsConnected() || (usMsgID >= KELTO_TCP_MESSAGE_FIRST_RESERVED_ID),
                         "Trying to send data when not connected");
            if (IsActive())
                Disconnect(true, KELTO_TCP_REASON_SOCKET_ERROR);
            return false;
        }
    }
    if (m_xSocketHandle < 0)
        return false;
    Kelto_TCPSocket_MessageHeader xHeader;
    xHeader.m_usMsgID = usMsgID;
    xHeader.m_usSize = usSize;
    xHeader.m_uCheckSum = Kelto_GetHashID_Bytes(pBody, usSize);
    u8 aucHeader[uKELTO_TCP_SOCKET_HEADER_SIZE];
    xHeader.Write(aucHeader);
    // After a failed header the socket is closed, and the body must not be tried.
    if (!RawSend(aucHeader, sizeof(aucHeader)))
        return false;
    return usSize == 0 || RawSend(pBody, usSize);
}

// Has two ways to end. The immediate one closes, frees the slot and calls back. The other sends
// the reason and waits, and the callback comes later, when the peer closes or the wait runs out.
// After a disconnect with reason 7 the peer is told 7, while the callback here reports a plain
// close once the peer has gone.
void Kelto_TCPSocket_Connection::Disconnect(bool bImmediate, u32 uReason)
{
    KELTO_ASSERT(m_eState != STATE_DISCONNECTED, "Trying to disconnect or start disconnecting when already disconnected");
    if (m_eState == STATE_DISCONNECTED)
        return;
    if (bImmediate)
    {
        m_xIncomingDataBuffer.Reset();
        m_bAwaitingBody = false;
        // Comes before the address is cleared, because the machine is looked up by it.
        UncountMachine();
        if (m_xSocketHandle >= 0)
            Close();
        FreeConnectionData();
        // Set before the callback, so a disconnect made from inside the callback finds the work
        // done and does not run it twice.
        m_eState = STATE_DISCONNECTED;
        m_uPeerAddress = 0;
        m_usPeerPort = 0;
        if (m_pfnDisconnectCallback)
            m_pfnDisconnectCallback(m_uConnectionID, uReason, m_pUserData);
        return;
    }
    KELTO_ASSERT(m_eState != STATE_DISCONNECTING, "Trying to start disconnecting while already disconnecting");
    // A second polite disconnect would send the peer another reason and start the wait again. An
    // immediate one is still possible.
    if (m_eState == STATE_DISCONNECTING)
        return;
    u8 aucReason[4];
    for (u32 u = 0; u < 4; ++u)
        aucReason[u] = (u8)(uReason >> (8 * u));
    // If sending fails, the connection has been closed and reported by the send itself, so no
    // waiting state is entered.
    if (Send(KELTO_TCP_MESSAGE_DISCONNECT, 4, aucReason))
    {
        m_eState = STATE_DISCONNECTING;
        // The peer has 15 s from now to close.
        m_uLastReceiveTime = Kelto_Timers::GetMSecsSinceStart();
        m_uLastReceiveFrame = Kelto_Timers::GetFrameNumber();
    }
}

// Refuses a connection that has not been given a place. When the DISCONNECT goes out, the game's
// disconnect callback is not called, since the game never heard of this peer.
void Kelto_TCPSocket_Connection::RefuseUnplaced(u32 uReason)
{
    u8 aucReason[4];
    for (u32 u = 0; u < 4; ++u)
        aucReason[u] = (u8)(uReason >> (8 * u));
    if (Send(KELTO_TCP_MESSAGE_DISCONNECT, 4, aucReason) && m_xSocketHandle >= 0)
    {
        ::shutdown(m_xSocketHandle, SHUT_WR);
        // Refused as it was accepted, before its peer could send its request: the listener reads
        // and drops that request, which would otherwise meet a closed socket and reset the stream
        // before the peer has read its DISCONNECT.
        if (m_pxListener)
        {
            m_pxListener->CloseWhenPeerHasRead(m_xSocketHandle);
            // The listener owns the socket from here, so the close below is skipped.
            m_xSocketHandle = -1;
        }
    }
    if (m_xSocketHandle >= 0)
        Close();
    m_eState = STATE_DISCONNECTED;
}

void Kelto_TCPSocket_Connection::Refuse(u32 uReason)
{
    // A refused peer that kept its connection open would hold a waiting place for the 15 s a
    // disconnect waits, and a few dozen such peers would shut everyone out.
    Disconnect(false, uReason);
    // The DISCONNECT could not be sent and the connection is closed already, so there is nothing
    // to hand over.
    if (m_eState != STATE_DISCONNECTING || m_xSocketHandle < 0)
        return;
    ::shutdown(m_xSocketHandle, SHUT_WR);
    // What the peer sent after its request, and sends until it has read the refusal, is read and
    // dropped by the listener: closing over it would reset the stream, and the peer could lose the
    // refusal.
    if (m_pxListener)
    {
        m_pxListener->CloseWhenPeerHasRead(m_xSocketHandle);
        m_xSocketHandle = -1;
    }
    // Frees the slot at once and runs the disconnect callback. The socket itself lives on with the
    // listener, so there is none to close here.
    Disconnect(true, KELTO_TCP_REASON_CLOSED);
}

// ---------------------------------------------------------------------------

Kelto_TCPSocket_Listener::Kelto_TCPSocket_Listener(Kelto_TCPSocket_Connection::MessageCallback pfnMessage,
                                                   Kelto_TCPSocket_Connection::ConnectedCallback pfnConnected,
                                                   Kelto_TCPSocket_Connection::ConnectionCallback pfnConnection,
                                                   Kelto_TCPSocket_Connection::DisconnectCallback pfnDisconnect,
                                                   s32 iType, s32 iProtocol)
    : Kelto_TCPSocket(iType, iProtocol)
{
    // The pool is allocated once and its slots are reused. The active connections fill the front,
    // up to m_uActiveCount, and pointers are moved to keep it so.
    for (u32 u = 0; u < uKELTO_TCP_SOCKET_MAX_CONNECTIONS; ++u)
        m_apxConnections[u] = new Kelto_TCPSocket_Connection(pfnMessage, pfnConnected, pfnConnection, pfnDisconnect,
                                                             iType, iProtocol, nullptr, this);
}

// Expects Close to have run, since a connection asserts if it is deleted with its socket open.
// Sockets in the two queues belong to no connection and are closed here.
Kelto_TCPSocket_Listener::~Kelto_TCPSocket_Listener()
{
    for (u32 u = 0; u < uKELTO_TCP_SOCKET_MAX_CONNECTIONS; ++u)
        delete m_apxConnections[u];
    m_xStrikes.clear();
    ReleaseHeld(true);
    ReleaseClosing(true);
}

// Gives every address a stock of connections that refills with time, and takes one from it. False
// means the stock is empty and the newcomer should be held. A new address starts with a full
// stock.
bool Kelto_TCPSocket_Listener::TakeConnectCredit(u32 uAddress)
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    // Addresses back at their full credit are forgotten now and then: the table cannot grow
    // without bound.
    if (m_xPaces.size() >= 4096)
        for (auto it = m_xPaces.begin(); it != m_xPaces.end();)
        {
            const u32 uEarned = Earned(uNow, it->second.m_uSince);
            // Forgetting an address with a full stock changes nothing for it, because it would
            // start with the same stock again.
            if (it->second.m_uCredit + uEarned >= uKELTO_TCP_SOCKET_PACE_BURST)
                it = m_xPaces.erase(it);
            else
                ++it;
        }
    auto it = m_xPaces.find(uAddress);
    if (it == m_xPaces.end())
        it = m_xPaces.emplace(uAddress, Pace{uKELTO_TCP_SOCKET_PACE_BURST, uNow}).first;
    Pace& rxPace = it->second;
    const u32 uEarned = Earned(uNow, rxPace.m_uSince);
    if (uEarned > 0)
    {
        // The stock does not grow past the full amount, however long the address stayed away.
        if (rxPace.m_uCredit + uEarned >= uKELTO_TCP_SOCKET_PACE_BURST)
        {
            rxPace.m_uCredit = uKELTO_TCP_SOCKET_PACE_BURST;
            rxPace.m_uSince = uNow;
        }
        else
        {
            rxPace.m_uCredit += uEarned;
            // Moves on by the time that was paid out and not to now, so the remainder counts next
            // time. If the refill were 1000 ms, 2500 ms would earn 2 and leave 500 ms running.
            rxPace.m_uSince += uEarned * uKELTO_TCP_SOCKET_PACE_REFILL_MS;
        }
    }
    if (rxPace.m_uCredit == 0)
        return false;
    --rxPace.m_uCredit;
    return true;
}

// Takes over the socket. When the queue is full the newcomer is closed, which keeps the number of
// idle descriptors bounded.
void Kelto_TCPSocket_Listener::Hold(int iSocket, u32 uAddress)
{
    if (m_xHeld.size() >= uKELTO_TCP_SOCKET_MAX_HELD)
    {
        ::close(iSocket);
        return;
    }
    m_xHeld.push_back(Held{iSocket, uAddress, Kelto_Timers::GetMSecsSinceStart()});
}

// Takes over a socket whose sending side is already shut. When the queue is full, the one that has
// waited longest is closed to make room.
void Kelto_TCPSocket_Listener::CloseWhenPeerHasRead(int iSocket)
{
    if (m_xClosing.size() >= uKELTO_TCP_SOCKET_MAX_HELD)
    {
        ::close(m_xClosing.front().m_iSocket);
        m_xClosing.pop_front();
    }
    // The address is not used in this queue, so it is 0.
    m_xClosing.push_back(Held{iSocket, 0, Kelto_Timers::GetMSecsSinceStart()});
    ReleaseClosing(false);
}

// Reads and throws away what each peer still sends, and closes its socket once the peer has
// closed, the stream has failed or the hold time is over. With bAll set it closes them without
// reading.
void Kelto_TCPSocket_Listener::ReleaseClosing(bool bAll)
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    for (auto it = m_xClosing.begin(); it != m_xClosing.end();)
    {
        bool bEnded = bAll || MoreThanPassed(uNow, it->m_uSince, uKELTO_TCP_SOCKET_HOLD_MS);
        u8 aucDropped[uKELTO_TCP_SOCKET_MAX_MESSAGE_SIZE];
        // A peer that sends without pause gets at most 64 reads a pass, so it cannot hold the
        // frame.
        for (u32 u = 0; !bEnded && u < 64; ++u)
        {
            // These sockets have no connection around them, so the call itself asks not to wait.
            const ssize_t iRead = ::recv(it->m_iSocket, aucDropped, sizeof(aucDropped), MSG_DONTWAIT);
            if (iRead > 0)
                continue;
            // Its peer closed (or the stream failed): nothing is left that a close could reset.
            bEnded = iRead == 0 || !(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
            break;
        }
        if (!bEnded)
        {
            ++it;
            continue;
        }
        ::close(it->m_iSocket);
        it = m_xClosing.erase(it);
    }
}

void Kelto_TCPSocket_Listener::ReleaseHeld(bool bAll)
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    // Held in the order they came, so the first still held ends the pass.
    while (!m_xHeld.empty() && (bAll || MoreThanPassed(uNow, m_xHeld.front().m_uSince, uKELTO_TCP_SOCKET_HOLD_MS)))
    {
        ::close(m_xHeld.front().m_iSocket);
        m_xHeld.pop_front();
    }
}

void Kelto_TCPSocket_Listener::SetUserData(void* pUserData)
{
    for (u32 u = 0; u < uKELTO_TCP_SOCKET_MAX_CONNECTIONS; ++u)
        m_apxConnections[u]->SetUserData(pUserData);
}

// Tells the ID the next accept will use without reserving it, so it holds until a listener takes
// that one.
u32 Kelto_TCPSocket_Listener::PeekNextConnectionID() { return s_uNextConnectionID; }

// Both address and result follow the socket calls: the address is in network byte order, the port
// in host order. A failure closes the new socket, so Listen can be tried again.
bool Kelto_TCPSocket_Listener::Listen(u32 uAddress, u16 usPort)
{
    KELTO_ASSERT(!IsActive(), "already listening");
    if (IsActive() || !Create())
        return false;
    // A restarted server must be able to listen again while its old
    // connections still linger in TIME_WAIT.
    const int iReuse = 1;
    setsockopt(m_xSocketHandle, SOL_SOCKET, SO_REUSEADDR, &iReuse, sizeof(iReuse));
    sockaddr_in xAddress = {};
    xAddress.sin_family = AF_INET;
    xAddress.sin_addr.s_addr = uAddress;
    xAddress.sin_port = htons(usPort);
    if (::bind(m_xSocketHandle, (const sockaddr*)&xAddress, sizeof(xAddress)) != 0)
    {
        // Kept before the log and the assert, which may change errno.
        const int iError = errno;
        TCPLog("Listen failed: bind error 0x%08x\n", (unsigned)iError);
        KELTO_ASSERTF(false, "Failed to bind socket: %i", iError);
        Close();
        return false;
    }
    if (::listen(m_xSocketHandle, (int)uKELTO_TCP_SOCKET_MAX_CONNECTIONS) != 0)
    {
        const int iError = errno;
        TCPLog("Listen failed: 0x%08x\n", (unsigned)iError);
        KELTO_ASSERTF(false, "Failed to listen on socket: %i", iError);
        Close();
        return false;
    }
    TCPLog("Socket listening.\n");
    m_bListening = true;
    m_uLastStrikePass = Kelto_Timers::GetMSecsSinceStartNow();
    return true;
}

// An address on the command line comes first, then the configured bind address, and without either
// the server listens on all interfaces.
bool Kelto_TCPSocket_Listener::Listen(u16 usPort)
{
    char szAddress[33] = {};
    u32 uAddress = INADDR_ANY;
    if (Kelto_CommandLine::GetString("ip", szAddress, sizeof(szAddress)) && szAddress[0])
        uAddress = inet_addr(szAddress);
    else if (Kelto_PCCLI_GetBindAddress(szAddress, sizeof(szAddress)) && szAddress[0])
        uAddress = inet_addr(szAddress);
    return Listen(uAddress, usPort);
}

// Ends the players' connections before the listening socket, then the two queues. The peers get no
// DISCONNECT message and see their stream end.
void Kelto_TCPSocket_Listener::Close()
{
    KELTO_ASSERT(IsActive(), "Close() called on inactive socket");
    while (m_uActiveCount > 0)
    {
        // Lowered before the disconnect, so that a callback which searches or sends to all no
        // longer meets the connection being closed.
        --m_uActiveCount;
        Kelto_TCPSocket_Connection* pxConnection = m_apxConnections[m_uActiveCount];
        // One closed earlier in the frame can still be in the list, and disconnecting it again
        // would assert.
        if (pxConnection->IsActive())
            pxConnection->Disconnect(true, KELTO_TCP_REASON_CLOSED);
    }
    if (m_xSocketHandle >= 0)
        Kelto_TCPSocket::Close();
    ReleaseHeld(true);
    ReleaseClosing(true);
    m_bListening = false;
}

// Works in a fixed order: old sockets, new connections, the connections themselves, then ended
// bans. A connection accepted here is read in the same pass.
void Kelto_TCPSocket_Listener::Update()
{
    static LogLimit s_xMaxedLines;
    if (m_xSocketHandle < 0)
    {
        KELTO_ASSERT(false, "Invalid socket");
        return;
    }
    ReleaseHeld(false);
    ReleaseClosing(false);
    // The limit keeps a flood of newcomers from taking the whole frame. The others wait in the
    // system's queue.
    for (u32 uTaken = 0; uTaken < uKELTO_TCP_SOCKET_MAX_ACCEPTS_PER_UPDATE && IsReadable(m_xSocketHandle, "TCP Listener");
         ++uTaken)
    {
        // A connection closed to make room for the last one gives its place up at once.
        for (u32 u = m_uActiveCount; u-- > 0;)
            if (!m_apxConnections[u]->IsActive())
            {
                // The last active entry takes the free place. The walk goes downwards, so the
                // entry moved in has been looked at already.
                --m_uActiveCount;
                std::swap(m_apxConnections[u], m_apxConnections[m_uActiveCount]);
            }
        if (m_uActiveCount >= uKELTO_TCP_SOCKET_MAX_CONNECTIONS)
        {
            sockaddr_in xPeer = {};
            socklen_t uLength = sizeof(xPeer);
            // Accepted just to be closed, so the peer learns at once that there is no room and the
            // queue does not fill with connections nobody can take.
            const int iSocket = ::accept4(m_xSocketHandle, (sockaddr*)&xPeer, &uLength, SOCK_CLOEXEC);
            if (iSocket < 0)
                break;
            ::close(iSocket);
            char szPeer[64];
            if (TCPLogRepeat(s_xMaxedLines))
                TCPLog("rejected new connection from %s: already maxed out\n",
                       AddressText(xPeer.sin_addr.s_addr, ntohs(xPeer.sin_port), szPeer, sizeof(szPeer)));
            continue;
        }
        // Every waiting place is taken by connections not read yet (all came in this pass): the
        // queue waits for the next pass, once those have had their chance to speak and go,
        // rather than a newcomer being closed for them.
        if (CountWaitingConnections() >= uKELTO_TCP_SOCKET_MAX_WAITING && !FindLongestWaiting(false, 0))
            break;
        // Used up even if the accept fails or the newcomer is refused, so IDs can have gaps. After
        // the highest number the count goes on at 1.
        const u32 uID = s_uNextConnectionID++;
        if (s_uNextConnectionID == 0)
            s_uNextConnectionID = 1;
        Kelto_TCPSocket_Connection* pxConnection = m_apxConnections[m_uActiveCount];
        // The slot just behind the active ones is used, and it joins them only when Accept kept
        // the connection. After a refusal the same slot serves the next newcomer.
        if (pxConnection->Accept(this, uID))
            ++m_uActiveCount;
        else if (pxConnection->DidAcceptFail())
            break; // what stays queued is taken next frame; a lasting failure must not hold the frame

    }

    for (u32 u = m_uActiveCount; u-- > 0;)
    {
        Kelto_TCPSocket_Connection* pxConnection = m_apxConnections[u];
        // A callback run for another connection may have closed this one, and updating it would
        // assert.
        if (pxConnection->IsActive())
            pxConnection->Update();
        if (!pxConnection->IsActive())
        {
            static LogLimit s_xClosingLines;
            if (TCPLogRepeat(s_xClosingLines))
                TCPLog("closing connection %u (no longer active)\n", pxConnection->GetConnectionID());
            // With three active and the one at 0 closed, the count drops to 2, the entry from 2
            // moves to 0 and the closed one goes to 2, where it waits to be used again.
            --m_uActiveCount;
            m_apxConnections[u] = m_apxConnections[m_uActiveCount];
            m_apxConnections[m_uActiveCount] = pxConnection;
        }
    }

    const u32 uNow = Kelto_Timers::GetMSecsSinceStartNow();
    if (MoreThanPassed(uNow, m_uLastStrikePass, uKELTO_TCP_SOCKET_STRIKE_PASS_MS))
    {
        m_uLastStrikePass = uNow;
        for (auto it = m_xStrikes.begin(); it != m_xStrikes.end();)
        {
            // Strikes too few for a ban are kept, so they add up however far apart they come.
            if (IsBanOver(*it, uNow))
                it = m_xStrikes.erase(it);
            else
                ++it;
        }
    }
}

// Searches the active part of the pool. Slots are reused for other peers, so the pointer should
// not be kept past an Update, while the ID can be.
Kelto_TCPSocket_Connection* Kelto_TCPSocket_Listener::FindConnection(u32 uConnectionID)
{
    for (u32 u = 0; u < m_uActiveCount; ++u)
        if (m_apxConnections[u]->GetConnectionID() == uConnectionID)
            return m_apxConnections[u];
    return nullptr;
}

Kelto_TCPSocket_Connection* Kelto_TCPSocket_Listener::FindConnectionBySteamID(u64 uSteamID)
{
    KELTO_ASSERT(Kelto_NetAddress::IsValidPlatformID(uSteamID), "Not a valid steam ID to search with");
    for (u32 u = 0; u < m_uActiveCount; ++u)
        if (m_apxConnections[u]->GetSteamID() == uSteamID)
            return m_apxConnections[u];
    return nullptr;
}

void Kelto_TCPSocket_Listener::Disconnect(u32 uConnectionID, u32 uReason)
{
    Kelto_TCPSocket_Connection* pxConnection = FindConnection(uConnectionID);
    KELTO_ASSERT(pxConnection, "No connection with that ID");
    if (!pxConnection)
        return;
    TCPLog("Disconnect connection %u, reason %u\n", uConnectionID, uReason);
    // Not immediate, so the peer is told the reason. The connection stays in the list and can be
    // found until it has closed.
    pxConnection->Disconnect(false, uReason);
}

bool Kelto_TCPSocket_Listener::SendTo(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pBody)
{
    Kelto_TCPSocket_Connection* pxConnection = FindConnection(uConnectionID);
    KELTO_ASSERT(pxConnection, "No connection for given address");
    return pxConnection && pxConnection->Send(usMsgID, usSize, pBody);
}

bool Kelto_TCPSocket_Listener::SendToAll(u16 usMsgID, u16 usSize, const void* pBody)
{
    // No connection of a listener has the ID 0, so nobody is left out.
    return SendToAllExcept(0, usMsgID, usSize, pBody);
}

// Goes on after a failure, so one lost player does not cost the others the message. A failing Send
// closes its connection, but the list is rearranged in Update alone, so the loop does not skip
// anyone.
bool Kelto_TCPSocket_Listener::SendToAllExcept(u32 uExcludedID, u16 usMsgID, u16 usSize, const void* pBody)
{
    bool bAll = true;
    for (u32 u = 0; u < m_uActiveCount; ++u)
    {
        Kelto_TCPSocket_Connection* pxConnection = m_apxConnections[u];
        if (!pxConnection->IsConnected() || (uExcludedID != 0 && pxConnection->GetConnectionID() == uExcludedID))
            continue;
        const u32 uID = pxConnection->GetConnectionID();
        if (!pxConnection->Send(usMsgID, usSize, pBody))
        {
            // A peer that has just left is an ordinary case. The assert is for other failures.
            KELTO_ASSERTF(pxConnection->DidLastSendFindPeerGone(), "Failed to send data on connection ID %i", (int)uID);
            bAll = false;
        }
    }
    return bAll;
}

// Counts malformed behaviour per address, with one entry for each. An address that reaches the
// limit is refused by Accept until its time has run out.
void Kelto_TCPSocket_Listener::AddSuspiciousConnectionStrike(u32 uAddress)
{
    char szPeer[64];
    Kelto_DebugPrintf("Added a suspicious connection strike for %s\n", AddressText(uAddress, 0, szPeer, sizeof(szPeer)));
    const u32 uNow = Kelto_Timers::GetMSecsSinceStartNow();
    Kelto_TCPSocket_Strike* pxStrike = nullptr;
    for (Kelto_TCPSocket_Strike& rxStrike : m_xStrikes)
        if (rxStrike.m_uAddress == uAddress)
            pxStrike = &rxStrike;
    if (pxStrike && IsBanOver(*pxStrike, uNow))
    {
        // A ban that has run out starts the count again, so that the next ban is told as well.
        pxStrike->m_uCount = 0;
    }
    if (!pxStrike)
    {
        Kelto_TCPSocket_Strike xStrike;
        xStrike.m_uAddress = uAddress;
        xStrike.m_uCount = 0;
        // Starts at zero because the line below counts the present strike for old and new entries
        // alike.
        m_xStrikes.push_front(xStrike);
        pxStrike = &m_xStrikes.front();
    }
    ++pxStrike->m_uCount;
    // The time to expiry runs from the latest strike, so one that comes during a ban makes it
    // longer.
    pxStrike->m_uTime = uNow;
    // Tests for the exact number, so later strikes in the same ban do not print the notice again.
    if (pxStrike->m_uCount != uKELTO_TCP_SOCKET_BAN_STRIKES)
        return;
    // Told once, when the ban begins: an operator whose players cannot join learns why.
    const std::time_t xUntil = std::time(nullptr) + uKELTO_TCP_SOCKET_STRIKE_EXPIRY_MS / 1000;
    std::tm xTm;
    char szUntil[32] = "";
    if (localtime_r(&xUntil, &xTm))
        std::strftime(szUntil, sizeof(szUntil), "%H:%M:%S", &xTm);
    in_addr xIn;
    xIn.s_addr = uAddress;
    char szIP[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &xIn, szIP, sizeof(szIP));
    char szLine[200];
    std::snprintf(szLine, sizeof(szLine), "Lobby: address %s is banned for %u minutes, until %s: %u malformed lobby openings.",
                  szIP, uKELTO_TCP_SOCKET_STRIKE_EXPIRY_MS / 60000, szUntil, uKELTO_TCP_SOCKET_BAN_STRIKES);
    // The console may not exist yet or any more, and then the notice goes to the debug output.
    if (Kelto_CommandConsole::IsInitialised())
        Kelto_CommandConsole::Printf("%s", szLine);
    else
        Kelto_DebugPrintf("%s\n", szLine);
}

// Counts those that still owe their request. A closed entry not yet swept out is not active and
// does not belong to this address any more, since closing zeroed it.
u32 Kelto_TCPSocket_Listener::CountWaitingConnections(u32 uAddress) const
{
    u32 uCount = 0;
    for (u32 u = 0; u < m_uActiveCount; ++u)
        if (m_apxConnections[u]->IsWaiting() && m_apxConnections[u]->GetPeerAddress() == uAddress)
            ++uCount;
    return uCount;
}

u32 Kelto_TCPSocket_Listener::CountWaitingConnections() const
{
    u32 uCount = 0;
    for (u32 u = 0; u < m_uActiveCount; ++u)
        if (m_apxConnections[u]->IsWaiting())
            ++uCount;
    return uCount;
}

// Looks for the connection to give up when places are short, within one address if asked. Null
// means that none of the candidates has been read yet, and the callers then refuse the newcomer or
// leave the queue for later.
Kelto_TCPSocket_Connection* Kelto_TCPSocket_Listener::FindLongestWaiting(bool bFromAddress, u32 uAddress)
{
    Kelto_TCPSocket_Connection* pxOldest = nullptr;
    for (u32 u = 0; u < m_uActiveCount; ++u)
    {
        Kelto_TCPSocket_Connection* pxConnection = m_apxConnections[u];
        if (!pxConnection->IsWaiting() || !pxConnection->HasHadARead() ||
            (bFromAddress && pxConnection->GetPeerAddress() != uAddress))
            continue;
        // The lower number was accepted earlier.
        if (!pxOldest || pxConnection->GetAcceptOrder() < pxOldest->GetAcceptOrder())
            pxOldest = pxConnection;
    }
    return pxOldest;
}

// False for a running ban and also for an address with too few strikes to be banned, so it does
// not mean banned by itself.
bool Kelto_TCPSocket_Listener::IsBanOver(const Kelto_TCPSocket_Strike& rxStrike, u32 uNow)
{
    return rxStrike.m_uCount >= uKELTO_TCP_SOCKET_BAN_STRIKES &&
           MoreThanPassed(uNow, rxStrike.m_uTime, uKELTO_TCP_SOCKET_STRIKE_EXPIRY_MS);
}

bool Kelto_TCPSocket_Listener::IsBanned(u32 uAddress) const
{
    // The ban ends at the time the console named, not at the next pass that forgets it.
    const u32 uNow = Kelto_Timers::GetMSecsSinceStartNow();
    for (const Kelto_TCPSocket_Strike& rxStrike : m_xStrikes)
        if (rxStrike.m_uAddress == uAddress)
            return rxStrike.m_uCount >= uKELTO_TCP_SOCKET_BAN_STRIKES && !IsBanOver(rxStrike, uNow);
    return false;
}
