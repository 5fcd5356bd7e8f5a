#include "kelto/independent/network/kelto_netsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"

Kelto_NetSocket::Kelto_NetSocket(int iType, int iProtocol)
    : m_usLocalPort(0), m_iHandle(-1), m_bOpen(false), m_bAcceptingConnections(false), m_bFailed(false),
      m_uMaxNumConnections(0), m_uNumConnections(0), m_ppxConnections(nullptr), m_iType(iType),
      m_iProtocol(iProtocol)
{
}

Kelto_NetSocket::~Kelto_NetSocket()
{
    if (!m_ppxConnections)
        return;
    for (u32 u = 0; u < m_uMaxNumConnections; ++u)
        delete m_ppxConnections[u];
    delete[] m_ppxConnections;
    m_ppxConnections = nullptr;
}

void Kelto_NetSocket::AllocateConnections(u32 uCount)
{
    KELTO_ASSERT(!m_ppxConnections, "already allocated");
    KELTO_ASSERT(uCount > 0, "uMaxNumConnections > 0");
    if (m_ppxConnections || uCount == 0)
        return;
    m_uMaxNumConnections = uCount;
    m_uNumConnections = 0;
    m_ppxConnections = KELTO_NEW Kelto_NetConnection*[uCount];
    for (u32 u = 0; u < uCount; ++u)
        m_ppxConnections[u] = KELTO_NEW Kelto_NetConnection;
}

void Kelto_NetSocket::FreeConnections()
{
    KELTO_ASSERT(m_uNumConnections == 0, "connections still active when deleting array");
    KELTO_ASSERT(m_ppxConnections, "not allocated");
    if (!m_ppxConnections)
        return;
    for (u32 u = 0; u < m_uMaxNumConnections; ++u)
    {
        if (m_ppxConnections[u]->IsActive())
            m_ppxConnections[u]->Deactivate();
        delete m_ppxConnections[u];
    }
    delete[] m_ppxConnections;
    m_ppxConnections = nullptr;
    m_uMaxNumConnections = 0;
    m_uNumConnections = 0;
}

void Kelto_NetSocket::Update()
{
    Receive();
    UpdateConnections();
    // The platform's per-socket hook does nothing here.
}

void Kelto_NetSocket::UpdateConnections()
{
    for (u32 u = 0; u < m_uNumConnections;)
    {
        Kelto_NetConnection* pxConnection = m_ppxConnections[u];
        if (pxConnection->GetState() != KELTO_CONNECTION_CLOSED)
            pxConnection->Update();
        if (pxConnection->GetState() != KELTO_CONNECTION_CLOSED)
        {
            ++u;
            continue;
        }
        // A machine this server dropped (its time-out, a removal, its lobby's drop) is told so when
        // it sends again: one that stalled may have lost the close while it slept.
        if (!m_bClosingAll && (pxConnection->GetCloseReason() == KELTO_NETCONNECTION_TIMED_OUT_CLOSE_REASON ||
                               pxConnection->WasDroppedHere()))
            RememberDroppedPeer(*pxConnection);
        if (pxConnection->IsInitiated())
            Kelto_NetTransport_System::HandleServerConnectionClosed(pxConnection);
        else
            Kelto_NetTransport_System::HandleClientConnectionClosed(pxConnection);
        pxConnection->Deactivate();
        --m_uNumConnections;
        m_ppxConnections[u] = m_ppxConnections[m_uNumConnections];
        m_ppxConnections[m_uNumConnections] = pxConnection;
    }
}

Kelto_NetConnection* Kelto_NetSocket::CreateConnection(const Kelto_NetAddress& rxAddress, u16 usPort, bool bInitiated)
{
    Kelto_NetConnection* pxExisting = FindConnection(rxAddress, usPort);
    if (pxExisting)
    {
        KELTO_ASSERT(false, "Already a connection on this address and port");
        return pxExisting;
    }
    if (!m_ppxConnections || m_uNumConnections >= m_uMaxNumConnections)
    {
        // A joiner's request can come when every connection is taken: a note, not a fault of this program.
        static Kelto_ReportLimiter s_xFull;
        KELTO_LIMITED_DEBUGPRINTF(s_xFull, "Cannot create any more connections! ( %u < %u )\n", m_uNumConnections,
                                  m_uMaxNumConnections);
        return nullptr;
    }
    Kelto_NetConnection* pxConnection = m_ppxConnections[m_uNumConnections++];
    pxConnection->Activate(this, rxAddress, usPort, bInitiated);
    return pxConnection;
}

Kelto_NetConnection* Kelto_NetSocket::FindConnection(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    for (u32 u = 0; u < m_uNumConnections; ++u)
        if (m_ppxConnections[u]->GetPort() == usPort && m_ppxConnections[u]->GetAddress() == rxAddress)
            return m_ppxConnections[u];
    return nullptr;
}

void Kelto_NetSocket::CloseAllConnections(u32 uReason)
{
    for (u32 u = 0; u < m_uNumConnections; ++u)
        m_ppxConnections[u]->Close(uReason);
    // The network's end drops nobody: a machine that sends again on this socket (the next match's
    // join from the same port) is not told it was dropped.
    m_bClosingAll = true;
    UpdateConnections();
    m_bClosingAll = false;
}

void Kelto_NetSocket::Destroy()
{
    CloseAllConnections(0);
    Close();
    delete this;
}

void Kelto_NetSocket::HandleFatalError()
{
    if (m_bFailed)
        return;
    m_bFailed = true;
    CloseAllConnections(3);
    Kelto_NetTransport_System::HandleSocketError(this);
    Close();
}

void Kelto_NetSocket::HandleConnectionReset(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    // A refused datagram says nothing the time-outs do not.
    FindConnection(rxAddress, usPort);
}

bool Kelto_NetSocket::IsChecksumValid(const u8* pcDatagram, u32 uLength)
{
    if (uLength < KELTO_NETTRANSPORT_PACKET_HEADER_SIZE)
        return false;
    const u32 uPayload = uLength - KELTO_NETTRANSPORT_PACKET_HEADER_SIZE;
    if (uPayload > KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD)
        return false;
    return Kelto_Net_ReadU16(pcDatagram + 2) ==
           Kelto_NetTransport_System::CalculateChecksum(pcDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE, uPayload);
}

bool Kelto_NetSocket::ProcessReceivedPacket(const u8* pcDatagram, u32 uLength, const Kelto_NetAddress& rxAddress,
                                            u16 usPort)
{
    if (!pcDatagram)
    {
        KELTO_ASSERT(false, "No message");
        return false;
    }
    if (!Platform_NetSocket_RetrieveMessageData(this, pcDatagram, uLength))
    {
        KELTO_ASSERT(false, "Failed to retrieve message data.");
        return false;
    }
    Kelto_NetConnection* pxConnection = FindConnection(rxAddress, usPort);
    const u32 uCounted = uLength + Kelto_NetTransport_System::GetPerPacketOverhead();
    if (pxConnection && pxConnection->GetMachineInfo())
        pxConnection->GetMachineInfo()->m_uBytesIn += uCounted;
    else
        Kelto_NetTransport_System::CountOutsideBytesIn(uCounted);

    // Nothing is read that the datagram does not hold, and a payload too long to
    // carry a checksum is never trusted.
    if (uLength < KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 2)
    {
        if (pxConnection)
            pxConnection->Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    if (uLength - KELTO_NETTRANSPORT_PACKET_HEADER_SIZE > KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD)
    {
        if (pxConnection)
            pxConnection->Drop(Kelto_NetConnection_Drop::BAD_CHECKSUM);
        return true;
    }
    const u16 usID = Kelto_Net_ReadU16(pcDatagram + 4);
    if (usID == KELTO_NETTRANSPORT_MSG_TEST_BROADCAST)
    {
        Kelto_NetTransport_System::HandleTestNetMsgBroadcast(rxAddress, usPort, pcDatagram, uLength);
        return true;
    }

    if (!pxConnection)
    {
        const bool bJoinOrSearch = usID == KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST ||
                                   usID == KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST ||
                                   usID == KELTO_NETTRANSPORT_MSG_ENUMHOSTS || usID == KELTO_NETTRANSPORT_MSG_HOSTREPLY;
        if (!bJoinOrSearch && usID != KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE && AnswerDroppedPeer(rxAddress, usPort, pcDatagram, uLength))
            return true;
        // A machine that joins again from the port it left from (a killed or crashed game, or one whose
        // close was lost) is no stalled machine of the old connection.
        if ((usID == KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST || usID == KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST) &&
            IsChecksumValid(pcDatagram, uLength))
            ForgetDroppedPeer(rxAddress, usPort);
        switch (usID)
        {
        case KELTO_NETTRANSPORT_MSG_ENUMHOSTS:
            // Unanswered requests are dropped; the pass reads on.
            if (Kelto_NetTransport_System::IsAnsweringEnumHosts())
                Kelto_NetTransport_System::HandleEnumHostsRequest(rxAddress, usPort, pcDatagram, uLength);
            return true;
        case KELTO_NETTRANSPORT_MSG_HOSTREPLY:
            Kelto_NetTransport_System::HandleHostReply(rxAddress, usPort, pcDatagram, uLength);
            return true;
        case KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST:
            break;
        case KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE:
        case KELTO_NETTRANSPORT_MSG_KEEPALIVE:
            return true;
        case KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST:
        {
            if (uLength < 16)
                return true;
            const u16 usGameID = Kelto_NetTransport_System::Project_GetGameID();
            if (Kelto_Net_ReadU16(pcDatagram + 6) != usGameID)
            {
                SendRawClose(rxAddress, usPort, 8);
                return true;
            }
            u8 acResponse[16];
            Kelto_Net_WriteU16(acResponse, 0);
            Kelto_Net_WriteU16(acResponse + 4, KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE);
            Kelto_Net_WriteU16(acResponse + 6, usGameID);
            Kelto_Net_WriteU32(acResponse + 8, Kelto_NetTransport_System::GetCurrentChallenge());
            Kelto_Net_WriteU32(acResponse + 12, 0);
            Kelto_Net_WriteU16(acResponse + 2, Kelto_NetTransport_System::CalculateChecksum(acResponse + 4, 12));
            if (SendRawMessage(rxAddress, usPort, acResponse, sizeof(acResponse), false))
                Kelto_NetTransport_System::CountOutsideBytesOut(sizeof(acResponse) +
                                                                Kelto_NetTransport_System::GetPerPacketOverhead());
            return true;
        }
        case KELTO_NETTRANSPORT_MSG_LATENCIES:
            // Only a client takes latency lists, and only from its server.
            return true;
        default:
            Kelto_NetTransport_System::HandleOtherTransportMessage(rxAddress, usPort, pcDatagram + 4, uLength - 4);
            return true;
        }

        if (!m_bAcceptingConnections)
            return true;
        if (!IsChecksumValid(pcDatagram, uLength))
        {
            // Anyone can send one: a note, counted, through its limiter.
            static Kelto_ReportLimiter s_xBadChecksums;
            KELTO_LIMITED_DEBUGPRINTF(s_xBadChecksums, "Dropped a connection request from %s: its checksum does not match.\n",
                                      Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
            return true;
        }
        if (uLength < 24)
            return true;
        if (!Kelto_NetTransport_System::IsChallengeAnswerValid(Kelto_Net_ReadU32(pcDatagram + 20)))
        {
            SendRawReject(rxAddress, usPort, KELTO_NDR_WRONG_CHALLENGE_RESPONSE);
            return true;
        }
        pxConnection = CreateConnection(rxAddress, usPort, false);
        if (!pxConnection)
        {
            static Kelto_ReportLimiter s_xOutOfConnections;
            KELTO_LIMITED_DEBUGPRINTF(s_xOutOfConnections, "rejecting connection - out of connection objects\n");
            SendRawReject(rxAddress, usPort, KELTO_NDR_SERVERFULL);
            return true;
        }
    }

    // The peer's address proves nothing: a datagram that fails its checksum is dropped, not a
    // reason to end the peer's connection.
    if (!IsChecksumValid(pcDatagram, uLength))
    {
        pxConnection->Drop(Kelto_NetConnection_Drop::BAD_CHECKSUM);
        return true;
    }
    if (pxConnection->GetState() == KELTO_CONNECTION_CLOSED)
    {
        if (usID != KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE)
            pxConnection->SendCloseMessage(2);
        return true;
    }
    return pxConnection->ReceiveMessage(pcDatagram, uLength);
}

bool Kelto_NetSocket::SendRawMessage(const Kelto_NetAddress& rxAddress, u16 usPort, const void* pDatagram, u32 uLength,
                                     bool bReliable)
{
    if (!pDatagram)
    {
        KELTO_ASSERT(false, "No message.");
        return true;
    }
    if (uLength <= 2)
    {
        KELTO_ASSERT(false, "Message appears to only consist of sequence number or less.");
        return true;
    }
    Kelto_NetSocket_MessageInfo xInfo;
    xInfo.m_xAddress = rxAddress;
    xInfo.m_usPort = usPort;
    xInfo.m_pData = pDatagram;
    xInfo.m_uLength = uLength;
    xInfo.m_bReliable = bReliable;
    return Send(xInfo);
}

namespace
{
// A transport message with serial 0: the id, the game id, then a reason of 2 or 4 bytes.
u32 BuildRawReason(u8* pcDatagram, u16 usID, u32 uReason, u32 uReasonBytes)
{
    Kelto_Net_WriteU16(pcDatagram, 0);
    Kelto_Net_WriteU16(pcDatagram + 4, usID);
    Kelto_Net_WriteU16(pcDatagram + 6, Kelto_NetTransport_System::Project_GetGameID());
    if (uReasonBytes == 2)
        Kelto_Net_WriteU16(pcDatagram + 8, (u16)uReason);
    else
        Kelto_Net_WriteU32(pcDatagram + 8, uReason);
    const u32 uLength = 8 + uReasonBytes;
    Kelto_Net_WriteU16(pcDatagram + 2, Kelto_NetTransport_System::CalculateChecksum(pcDatagram + 4, uLength - 4));
    Kelto_NetTransport_System::CountOutsideBytesOut(uLength + Kelto_NetTransport_System::GetPerPacketOverhead());
    return uLength;
}
} // namespace

void Kelto_NetSocket::RememberDroppedPeer(const Kelto_NetConnection& rxConnection)
{
    // A machine dropped again from the same address and port is answered for its newest connection:
    // the older one's serials are not where its window stands now.
    DroppedPeer* pxPeer = nullptr;
    for (DroppedPeer& rxOlder : m_axDroppedPeers)
        if (rxOlder.bUsed && rxOlder.usPort == rxConnection.GetPort() && rxOlder.xAddress == rxConnection.GetAddress())
            pxPeer = &rxOlder;
    if (!pxPeer)
    {
        pxPeer = &m_axDroppedPeers[m_uNextDroppedPeer];
        m_uNextDroppedPeer = (m_uNextDroppedPeer + 1) % MAX_DROPPED_PEERS;
    }
    DroppedPeer& rxPeer = *pxPeer;
    rxPeer = DroppedPeer();
    rxPeer.xAddress = rxConnection.GetAddress();
    rxPeer.usPort = rxConnection.GetPort();
    rxPeer.usLastSN = rxConnection.GetLastSentSerialNumber();
    rxPeer.usPeerHighestSN = rxConnection.GetHighestReceivedSN();
    // A close of reason 0 goes out as reason 1 (Close).
    rxPeer.usReason = static_cast<u16>(rxConnection.GetCloseReason() != 0 ? rxConnection.GetCloseReason() : 1);
    rxPeer.uDroppedMs = Kelto_Timers::GetMSecsSinceStartNow();
    rxPeer.bUsed = true;
}

void Kelto_NetSocket::ForgetDroppedPeer(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    for (DroppedPeer& rxPeer : m_axDroppedPeers)
        if (rxPeer.bUsed && rxPeer.usPort == usPort && rxPeer.xAddress == rxAddress)
            rxPeer.bUsed = false;
}

namespace
{
// Whether the serial lies where a sequence that stood at usHighest goes on: behind it as far as a
// receiver knows what it took, ahead of it as far as a sender's store of unacknowledged messages holds.
bool IsNearSequence(u16 usSN, u16 usHighest)
{
    return static_cast<u16>(usHighest - usSN) < KELTO_NETCONNECTION_DUPLICATE_REACH ||
           static_cast<u16>(usSN - usHighest) <= KELTO_NETWORK_BUFFER_MAX_MESSAGES;
}
} // namespace

bool Kelto_NetSocket::AnswerDroppedPeer(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram,
                                        u32 uLength)
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStartNow();
    for (DroppedPeer& rxPeer : m_axDroppedPeers)
    {
        if (!rxPeer.bUsed || rxPeer.usPort != usPort || !(rxPeer.xAddress == rxAddress))
            continue;
        // Only what can be the old connection's own traffic is answered as such: its numbered datagrams
        // go on from the serials it sent, and its acknowledgements name serials the old connection sent.
        const u16 usSN = Kelto_Net_ReadU16(pcDatagram);
        if (usSN != 0 && !IsNearSequence(usSN, rxPeer.usPeerHighestSN))
            return false;
        if (usSN == 0 && Kelto_Net_ReadU16(pcDatagram + 4) == KELTO_NETTRANSPORT_MSG_ACK)
        {
            bool bOurs = false;
            for (u32 uAt = KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 4; uAt + 2 <= uLength && !bOurs; uAt += 2)
                bOurs = static_cast<u16>(rxPeer.usLastSN - Kelto_Net_ReadU16(pcDatagram + uAt)) <
                        KELTO_NETCONNECTION_DUPLICATE_REACH;
            if (!bOurs)
                return false;
        }
        // A stalled machine's queue overflowed while it slept: it read only what the queue held, and
        // takes a close only just past the latest serial it read, which its acknowledgements say
        // (after the message ID and the game ID).
        u32 uAcks = 0;
        if (Kelto_Net_ReadU16(pcDatagram + 4) == KELTO_NETTRANSPORT_MSG_ACK && IsChecksumValid(pcDatagram, uLength))
            for (u32 uAt = KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 4; uAt + 2 <= uLength; uAt += 2, ++uAcks)
            {
                const u16 usAcked = Kelto_Net_ReadU16(pcDatagram + uAt);
                if (!rxPeer.bAcked || static_cast<u16>(usAcked - rxPeer.usHighestAcked) - 1u < 0x7FFFu)
                    rxPeer.usHighestAcked = usAcked;
                rxPeer.bAcked = true;
            }
        if (uNow - rxPeer.uDroppedMs > DROPPED_PEER_MEMORY_MS || rxPeer.ucAnswers >= DROPPED_PEER_ANSWERS)
        {
            rxPeer.bUsed = false;
            return false;
        }
        // A full acknowledgement goes out in the middle of a read: the peer reads on through its
        // backlog, and a close sent now would reach it behind the rest, past its reach, spending an
        // answer. So would one to what it sends before its last acknowledgement of the read (the
        // keep-alive its next update sends first): that waits for the acknowledgement, or a gap.
        if (uAcks == KELTO_NETCONNECTION_MAX_ACKS)
        {
            rxPeer.bReading = true;
            rxPeer.uReadingMs = uNow;
            return true;
        }
        if (rxPeer.bReading && uAcks == 0 && uNow - rxPeer.uReadingMs < DROPPED_PEER_ANSWER_GAP_MS)
            return true;
        rxPeer.bReading = false;
        u16 usCloseSN = rxPeer.bAcked ? rxPeer.usHighestAcked : rxPeer.usLastSN;
        do
            ++usCloseSN;
        while (!Kelto_NetConnection::IsSerialNumberUsed(usCloseSN));
        // The gap spaces out repeats. An answer at another serial is what the peer takes now that
        // its acknowledgements show where its window stands (the one before was likely out of its
        // reach), and a second's wait could outlast a machine that ends soon after it wakes.
        if (rxPeer.ucAnswers > 0 && usCloseSN == rxPeer.usAnsweredSN &&
            uNow - rxPeer.uAnsweredMs < DROPPED_PEER_ANSWER_GAP_MS)
            return true;
        u8 acClose[KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 6];
        u8* pcPayload = acClose + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE;
        Kelto_Net_WriteU16(pcPayload, KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE);
        Kelto_Net_WriteU16(pcPayload + 2, Kelto_NetTransport_System::Project_GetGameID());
        Kelto_Net_WriteU16(pcPayload + 4, rxPeer.usReason);
        Kelto_Net_WriteU16(acClose, usCloseSN);
        Kelto_Net_WriteU16(acClose + 2, Kelto_NetTransport_System::CalculateChecksum(pcPayload, 6));
        if (SendRawMessage(rxAddress, usPort, acClose, sizeof(acClose), false))
            Kelto_NetTransport_System::CountOutsideBytesOut(sizeof(acClose) +
                                                            Kelto_NetTransport_System::GetPerPacketOverhead());
        ++rxPeer.ucAnswers;
        rxPeer.uAnsweredMs = uNow;
        rxPeer.usAnsweredSN = usCloseSN;
        Kelto_DebugPrintf("Told %s, which sent again after its connection timed out, that it was dropped.\n",
                          Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
        return true;
    }
    return false;
}

bool Kelto_NetSocket::SendRawClose(const Kelto_NetAddress& rxAddress, u16 usPort, u16 usReason)
{
    u8 acClose[10];
    const u32 uLength = BuildRawReason(acClose, KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE, usReason, 2);
    return SendRawMessage(rxAddress, usPort, acClose, uLength, false);
}

bool Kelto_NetSocket::SendRawReject(const Kelto_NetAddress& rxAddress, u16 usPort, u32 uReason)
{
    u8 acReject[12];
    const u32 uLength = BuildRawReason(acReject, KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT, uReason, 4);
    return SendRawMessage(rxAddress, usPort, acReject, uLength, false);
}

// ---------------------------------------------------------------------------
// BSD sockets

Kelto_NetSocket_BSD::~Kelto_NetSocket_BSD() { Close(); }

int Kelto_NetSocket_BSD::TranslateError(int iErrno)
{
    switch (iErrno)
    {
    case 0:
        return 0;
    case EMSGSIZE:
        return KELTO_NETSOCKET_ERROR_MSGSIZE;
    case ECONNRESET:
    case ECONNREFUSED:
        return KELTO_NETSOCKET_ERROR_CONNRESET;
    case EAGAIN:
    case ENOBUFS:
        return KELTO_NETSOCKET_ERROR_NOBUFS;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return KELTO_NETSOCKET_ERROR_HOSTUNREACH;
    case EADDRINUSE:
        return KELTO_NETSOCKET_ERROR_ADDRINUSE;
    case EPROTONOSUPPORT:
        return 10043;
    case EAFNOSUPPORT:
        return 10047;
    case ENETDOWN:
        return 10050;
    default:
        return 10000 + iErrno;
    }
}

namespace
{
void ReportSocketError(int iError)
{
    switch (iError)
    {
    case 10043:
        KELTO_ASSERT(false, "Failed to create socket: WSAEPROTONOSUPPORT");
        break;
    case 10047:
        KELTO_ASSERT(false, "Failed to create socket: WSAEAFNOSUPPORT");
        break;
    case 10050:
        KELTO_ASSERT(false, "Failed to create socket: WSAENETDOWN");
        break;
    case KELTO_NETSOCKET_ERROR_NOBUFS:
        KELTO_ASSERT(false, "Failed to create socket: WSAENOBUFS");
        break;
    default:
        KELTO_ASSERT(false, "Failed to create socket: Unknown error");
        break;
    }
}

// The operator's bind address: the "ip" switch, else the "IP" command's; 0 for any.
u32 GetOperatorBindAddress()
{
    char szAddress[KELTO_PCCLI_BIND_ADDRESS_SIZE] = {};
    if (!(Kelto_CommandLine::GetString("ip", szAddress, sizeof(szAddress)) && szAddress[0]) &&
        !Kelto_PCCLI_GetBindAddress(szAddress, sizeof(szAddress)))
        return 0;
    const in_addr_t uAddress = inet_addr(szAddress);
    return uAddress == INADDR_NONE ? 0 : (u32)uAddress;
}
} // namespace

bool Kelto_NetSocket_BSD::Open(const Kelto_NetAddress& rxAddress, u16& rusPort)
{
    bool bFallback = false;
    if (rusPort == 0)
    {
        rusPort = Kelto_NetUtilities::GetDefaultPort();
        KELTO_ASSERT(rusPort < KELTO_NETSOCKET_FIRST_DYNAMIC_PORT, "first dynamic port must be higher than default port");
        bFallback = true;
    }
    const u16 usLastPort = KELTO_NETSOCKET_FIRST_DYNAMIC_PORT + KELTO_NETSOCKET_MAX_DYNAMIC_PORTS - 1;
    const u16 usDefaultPort = rusPort;
    for (;;)
    {
        m_xLocalAddress = rxAddress;
        m_usLocalPort = rusPort;
        m_iHandle = -1;
        m_bOpen = false;
        const int iType = m_iType == 2 ? SOCK_DGRAM : m_iType == 1 ? SOCK_STREAM : m_iType;
        m_iHandle = ::socket(AF_INET, iType | SOCK_CLOEXEC, m_iProtocol);
        if (m_iHandle < 0)
        {
            m_iLastError = TranslateError(errno);
            m_iHandle = -1;
            ReportSocketError(m_iLastError);
            return false;
        }
        sockaddr_in xBind;
        std::memset(&xBind, 0, sizeof(xBind));
        xBind.sin_family = AF_INET;
        xBind.sin_addr.s_addr = rxAddress.m_uAddress ? rxAddress.m_uAddress : GetOperatorBindAddress();
        xBind.sin_port = htons(rusPort);
        if (::bind(m_iHandle, reinterpret_cast<const sockaddr*>(&xBind), sizeof(xBind)) != 0)
        {
            m_iLastError = TranslateError(errno);
            const bool bInUse = m_iLastError == KELTO_NETSOCKET_ERROR_ADDRINUSE;
            if (!bInUse)
            {
                ReportSocketError(m_iLastError);
                KELTO_ASSERT(false, "Failed to bind socket.");
            }
            ::close(m_iHandle);
            m_iHandle = -1;
            if (bFallback && bInUse && rusPort < usLastPort)
            {
                rusPort = rusPort == usDefaultPort ? KELTO_NETSOCKET_FIRST_DYNAMIC_PORT : (u16)(rusPort + 1);
                continue;
            }
            if (bFallback && bInUse)
                KELTO_ASSERTF(false,
                              "Ran out of dynamic ports to bind the NetSocket to, consider increasing "
                              "KELTO_NETSOCKET_MAX_DYNAMIC_PORTS (current value %d)",
                              (int)KELTO_NETSOCKET_MAX_DYNAMIC_PORTS);
            return false;
        }
        break;
    }
    sockaddr_in xBound;
    socklen_t uBoundLength = sizeof(xBound);
    std::memset(&xBound, 0, sizeof(xBound));
    if (::getsockname(m_iHandle, reinterpret_cast<sockaddr*>(&xBound), &uBoundLength) == 0)
    {
        m_xLocalAddress = Kelto_NetAddress(xBound.sin_addr.s_addr);
        m_usLocalPort = ntohs(xBound.sin_port);
    }
    rusPort = m_usLocalPort;
    m_bOpen = true;
    m_bAcceptingConnections = false;
    m_bFailed = false;
    KELTO_ASSERT(m_uNumConnections == 0, "connections active on a new socket");
    Platform_NetSocket_SetNonBlocking(this);
    return true;
}

void Kelto_NetSocket_BSD::Close()
{
    if (m_iHandle >= 0)
        ::close(m_iHandle);
    m_iHandle = -1;
    m_bOpen = false;
}

namespace
{
void DeliverHeldDatagram(Kelto_NetSocket* pxSocket, const u8* pcDatagram, u32 uLength, const Kelto_NetAddress& rxAddress,
                         u16 usPort)
{
    pxSocket->ProcessReceivedPacket(pcDatagram, uLength, rxAddress, usPort);
}
} // namespace

bool Kelto_NetSocket_BSD::Receive()
{
    Kelto_InternetSimulation::Update(this, DeliverHeldDatagram);
    if (m_iHandle < 0)
        return true;
    pollfd xPoll;
    xPoll.fd = m_iHandle;
    xPoll.events = POLLIN;
    xPoll.revents = 0;
    const int iReady = ::poll(&xPoll, 1, 0);
    if (iReady < 0)
    {
        if (errno != EINTR)
            KELTO_ASSERT(false, "Error selecting socket.");
        return true;
    }
    if (iReady == 0 || !(xPoll.revents & (POLLIN | POLLERR)))
        return true;
    // The socket is non-blocking: reading on until it has nothing left drains the pass
    // without asking again before every datagram. A pass stops at its budget, so a flood
    // cannot hold the frame; what is left waits in the socket for the next pass.
    for (u32 uRead = 0; uRead < KELTO_NETSOCKET_MAX_DATAGRAMS_PER_PASS; ++uRead)
    {
        sockaddr_in xFrom;
        socklen_t uFromLength = sizeof(xFrom);
        std::memset(&xFrom, 0, sizeof(xFrom));
        // MSG_TRUNC gives the datagram's real length, so one too long for the buffer is known and skipped.
        const ssize_t iReceived = ::recvfrom(m_iHandle, m_acReceiveBuffer, sizeof(m_acReceiveBuffer),
                                             MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&xFrom), &uFromLength);
        const Kelto_NetAddress xSender(xFrom.sin_addr.s_addr);
        const u16 usSenderPort = ntohs(xFrom.sin_port);
        if (iReceived < 0)
        {
            const int iErrno = errno;
            if (iErrno == EAGAIN || iErrno == EWOULDBLOCK || iErrno == EINTR)
                return true;
            m_iLastError = TranslateError(iErrno);
            if (m_iLastError == KELTO_NETSOCKET_ERROR_CONNRESET)
            {
                HandleConnectionReset(xSender, usSenderPort);
                continue;
            }
            if (m_iLastError == KELTO_NETSOCKET_ERROR_MSGSIZE)
                continue;
            HandleFatalError();
            return false;
        }
        if ((size_t)iReceived > sizeof(m_acReceiveBuffer))
            continue;
        if (Kelto_InternetSimulation::AddToBuffer(m_acReceiveBuffer, (u32)iReceived, xSender, usSenderPort))
            continue;
        // A refused datagram costs only itself: the pass reads on to what came behind it.
        if (!ProcessReceivedPacket(m_acReceiveBuffer, (u32)iReceived, xSender, usSenderPort))
        {
            ++m_uRefused;
            static Kelto_ReportLimiter s_xRefused;
            KELTO_LIMITED_DEBUGPRINTF(s_xRefused, "Dropped a refused datagram from %s; the receive pass reads on.\n",
                                      Kelto_NetUtilities::GetAddressString(xSender, usSenderPort));
        }
        if (m_iHandle < 0)
            return true;
    }
    return true;
}

bool Kelto_NetSocket_BSD::Send(const Kelto_NetSocket_MessageInfo& rxInfo)
{
    if (m_iHandle < 0)
    {
        m_iLastError = KELTO_NETSOCKET_ERROR_NOBUFS;
        return false;
    }
    // A send that would block fails at once with EAGAIN (no buffer space), which is what a
    // socket that is not writable gives.
    if (!Platform_NetSocket_Send(this, rxInfo))
    {
        m_iLastError = TranslateError(Platform_NetSocket_GetLastErrno());
        return false;
    }
    m_iLastError = 0;
    return true;
}

void Kelto_NetSocket_BSD::SetBroadcast(bool bOn)
{
    const int iOn = bOn ? 1 : 0;
    if (m_iHandle < 0 || ::setsockopt(m_iHandle, SOL_SOCKET, SO_BROADCAST, &iOn, sizeof(iOn)) != 0)
        KELTO_ASSERT(false, "setsockopt error");
}

void Kelto_NetSocket_BSD::ParseAddress(const char* szText, u32& ruAddress, u16& rusPort)
{
    ruAddress = 0;
    rusPort = 0;
    if (!szText || !szText[0])
        return;
    char szCopy[256];
    std::snprintf(szCopy, sizeof(szCopy), "%s", szText);
    char* pcColon = std::strchr(szCopy, ':');
    if (pcColon)
    {
        *pcColon = 0;
        // Leading digits, as a decimal number; anything outside the port range gives 0.
        const long lPort = std::strtol(pcColon + 1, nullptr, 10);
        rusPort = lPort >= 0 && lPort <= 65535 ? (u16)lPort : 0;
    }
    const in_addr_t uAddress = inet_addr(szCopy);
    ruAddress = uAddress == INADDR_NONE ? 0 : (u32)uAddress;
}

const char* Kelto_NetSocket_BSD::FormatAddress(u32 uAddress, u16 usPort)
{
    static char s_szText[22];
    const u8* pc = reinterpret_cast<const u8*>(&uAddress);
    std::snprintf(s_szText, sizeof(s_szText), "%u.%u.%u.%u:%u", pc[0], pc[1], pc[2], pc[3], (unsigned)usPort);
    return s_szText;
}
