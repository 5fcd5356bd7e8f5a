#include "kelto/independent/network/kelto_netconnection.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
u32 Now() { return Kelto_Timers::GetMSecsSinceStartNow(); }

// Serials compare within half the 16-bit space: a is newer than b when it lies
// less than 0x8000 ahead of it.
u16 SerialDistance(u16 usFrom, u16 usTo) { return (u16)(usTo - usFrom); }

bool IsBetweenExclusive(u16 usValue, u16 usLow, u16 usHigh)
{
    const u16 usOffset = SerialDistance(usLow, usValue);
    return usOffset != 0 && usOffset < SerialDistance(usLow, usHigh);
}
} // namespace

// ---------------------------------------------------------------------------
// The transport table

namespace
{
using Sender = Kelto_NetTransport_Sender;
using Serial = Kelto_NetTransport_Serial;
using State = Kelto_NetTransport_State;
// In ID order; docs/server.md shows the same rows (a test holds them together).
const Kelto_NetTransport_Row s_axTransportRows[] = {
    {0x0000, 0xEFFF, "engine or game message", Sender::EITHER, Serial::ANY, State::ANY,
     "its size agrees with its 20-byte header; a reliable one goes on in its order; at a client the server's "
     "first numbered one stands for its accept"},
    {KELTO_NETTRANSPORT_MSG_ENUMHOSTS, KELTO_NETTRANSPORT_MSG_ENUMHOSTS, "KELTO_NETTRANSPORT_MSG_ENUMHOSTS",
     Sender::CLIENT, Serial::NONE, State::NO_CONNECTION,
     "answered with the host reply while the server answers searches"},
    {KELTO_NETTRANSPORT_MSG_HOSTREPLY, KELTO_NETTRANSPORT_MSG_HOSTREPLY, "KELTO_NETTRANSPORT_MSG_HOSTREPLY",
     Sender::SERVER, Serial::NONE, State::NO_CONNECTION, "goes to the search's list of sessions"},
    {KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST, KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST,
     "KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST", Sender::CLIENT, Serial::HANDSHAKE, State::BEFORE_ACCEPT,
     "a valid challenge answer makes the connection; then the game ID, a free place, the password and the lobby "
     "membership, or a rejection; once the peer's engine messages have begun, none at a serial after its first"},
    {KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT, KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT,
     "KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT", Sender::SERVER, Serial::FIRST, State::ANY,
     "the client's connection is accepted"},
    {KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT, KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT,
     "KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT", Sender::SERVER, Serial::REFUSAL, State::BEFORE_ACCEPT,
     "ends the connecting client's attempt with its reason; while its lobby connection to the server is up, the "
     "client starts its handshake again"},
    {KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE, KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE,
     "KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE", Sender::EITHER, Serial::CLOSE, State::ANY,
     "held 2 s, and while the peer's lobby connection is up; taken when the peer's traffic does not go on past "
     "it"},
    {KELTO_NETTRANSPORT_MSG_KEEPALIVE, KELTO_NETTRANSPORT_MSG_KEEPALIVE, "KELTO_NETTRANSPORT_MSG_KEEPALIVE",
     Sender::EITHER, Serial::NONE, State::ANY, "counts as the peer's traffic"},
    {KELTO_NETTRANSPORT_MSG_PING, KELTO_NETTRANSPORT_MSG_PING, "KELTO_NETTRANSPORT_MSG_PING", Sender::EITHER,
     Serial::NONE, State::ANY, "a 4-byte time, answered at most every 500 ms"},
    {KELTO_NETTRANSPORT_MSG_PONG, KELTO_NETTRANSPORT_MSG_PONG, "KELTO_NETTRANSPORT_MSG_PONG", Sender::EITHER,
     Serial::NONE, State::ANY,
     "a 4-byte time: only the echo of one of the last 16 pings this side sent, each taken once, is a latency "
     "sample (within the last 20 s) and shows the peer still runs past a held close"},
    {KELTO_NETTRANSPORT_MSG_ACK, KELTO_NETTRANSPORT_MSG_ACK, "KELTO_NETTRANSPORT_MSG_ACK", Sender::EITHER,
     Serial::NONE, State::ANY, "1 to 32 serials, taken out of the resend store"},
    {KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST, KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST,
     "KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST", Sender::CLIENT, Serial::FIRST, State::BEFORE_ACCEPT,
     "without a connection: answered with the challenge; on one, a repeat after 10 s of silence ends it, but not "
     "while the peer's lobby connection is up"},
    {KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE, KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE,
     "KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE", Sender::SERVER, Serial::NONE, State::BEFORE_ACCEPT,
     "the connecting client sends its connection request, one for each challenge request it sent"},
    {KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS, KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS,
     "KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS", Sender::SERVER, Serial::NONE, State::ANY,
     "taken from no one: the loss simulator is set at each machine"},
    {KELTO_NETTRANSPORT_MSG_TEST_BROADCAST, KELTO_NETTRANSPORT_MSG_TEST_BROADCAST,
     "KELTO_NETTRANSPORT_MSG_TEST_BROADCAST", Sender::EITHER, Serial::NONE, State::ANY,
     "read by the socket before any connection: the message test's broadcast"},
    {KELTO_NETTRANSPORT_MSG_CLIENTLIST, KELTO_NETTRANSPORT_MSG_CLIENTLIST, "KELTO_NETTRANSPORT_MSG_CLIENTLIST",
     Sender::NOBODY, Serial::NONE, State::ANY, "a name only: dropped"},
    {KELTO_NETTRANSPORT_MSG_LAN_CHAT, KELTO_NETTRANSPORT_MSG_LAN_CHAT, "KELTO_NETTRANSPORT_MSG_LAN_CHAT",
     Sender::EITHER, Serial::NONE, State::ANY,
     "handed to the LAN chat, which checks its magic number and its checksum"},
    {KELTO_NETTRANSPORT_MSG_LATENCIES, KELTO_NETTRANSPORT_MSG_LATENCIES, "KELTO_NETTRANSPORT_MSG_LATENCIES",
     Sender::SERVER, Serial::NONE, State::ACCEPTED, "the client's lobby pings from its own server, 8 bytes a player"},
};
} // namespace

const Kelto_NetTransport_Row* Kelto_NetTransport_Table::GetRows(u32& ruCount)
{
    ruCount = (u32)(sizeof(s_axTransportRows) / sizeof(s_axTransportRows[0]));
    return s_axTransportRows;
}

const Kelto_NetTransport_Row* Kelto_NetTransport_Table::Find(u16 usID)
{
    // The engine range first, then the transport's few IDs.
    if (usID < 0xF000)
        return &s_axTransportRows[0];
    for (const Kelto_NetTransport_Row& rxRow : s_axTransportRows)
        if (usID >= rxRow.usFirstID && usID <= rxRow.usLastID)
            return &rxRow;
    return nullptr;
}

const char* Kelto_NetTransport_Table::DescribeSender(Kelto_NetTransport_Sender eSender)
{
    switch (eSender)
    {
    case Sender::SERVER: return "server";
    case Sender::CLIENT: return "client";
    case Sender::EITHER: return "either";
    case Sender::NOBODY: return "nobody";
    }
    return "?";
}

const char* Kelto_NetTransport_Table::DescribeSerial(Kelto_NetTransport_Serial eSerial)
{
    switch (eSerial)
    {
    case Serial::NONE: return "never";
    case Serial::FIRST: return "its first serial";
    case Serial::REFUSAL: return "its first serial, or 0 before numbered traffic";
    case Serial::HANDSHAKE: return "its serials 2 to 15";
    case Serial::CLOSE: return "within 8 past the latest, or 0 before numbered traffic";
    case Serial::ANY: return "0, or any in the window";
    }
    return "?";
}

const char* Kelto_NetTransport_Table::DescribeState(Kelto_NetTransport_State eState)
{
    switch (eState)
    {
    case State::ANY: return "any";
    case State::BEFORE_ACCEPT: return "before the accept";
    case State::ACCEPTED: return "accepted";
    case State::NO_CONNECTION: return "no connection";
    }
    return "?";
}

// ---------------------------------------------------------------------------
// Outgoing buffer

std::atomic<u32> Kelto_NetTransport_OutgoingBuffer::s_uOverflows{0};
Kelto_ReportLimiter Kelto_NetTransport_OutgoingBuffer::s_xOverflowReports;
Kelto_ReportLimiter Kelto_NetTransport_OutgoingBuffer::s_xOverflowLines;

void Kelto_NetTransport_OutgoingBuffer::ResetOverflows()
{
    s_uOverflows.store(0, std::memory_order_relaxed);
    s_xOverflowReports.Reset();
    s_xOverflowLines.Reset();
}

Kelto_NetTransport_OutgoingBuffer::Kelto_NetTransport_OutgoingBuffer()
    : m_sRoot(-1), m_sFreeNode(0), m_uNumberOfMessages(0), m_uTotalMessageSize(0), m_fFillLevel(0.0f),
      m_fPeakFillLevel(0.0f)
{
    std::memset(m_axMessageBuffer, 0, sizeof(m_axMessageBuffer));
    for (u32 u = 0; u < KELTO_NETWORK_BUFFER_MAX_MESSAGES; ++u)
    {
        m_axNodes[u].m_sLeft = (s16)(u + 1 < KELTO_NETWORK_BUFFER_MAX_MESSAGES ? u + 1 : -1);
        m_axNodes[u].m_sRight = -1;
    }
}

Kelto_NetTransport_OutgoingBuffer::~Kelto_NetTransport_OutgoingBuffer() { Clear(); }

s16* Kelto_NetTransport_OutgoingBuffer::FindLink(u16 usSN)
{
    s16* psLink = &m_sRoot;
    while (*psLink >= 0)
    {
        Node& rxNode = m_axNodes[*psLink];
        if (rxNode.m_usSN == usSN)
            return psLink;
        psLink = usSN < rxNode.m_usSN ? &rxNode.m_sLeft : &rxNode.m_sRight;
    }
    return psLink;
}

void Kelto_NetTransport_OutgoingBuffer::UpdateFillLevel()
{
    const f32 fByMessages = (f32)m_uNumberOfMessages / (f32)KELTO_NETWORK_BUFFER_MAX_MESSAGES;
    const f32 fBySize = (f32)m_uTotalMessageSize / (f32)KELTO_NETTRANSPORT_BUFFER_SIZE_LIMIT;
    m_fFillLevel = fByMessages > fBySize ? fByMessages : fBySize;
    if (m_fFillLevel > m_fPeakFillLevel)
        m_fPeakFillLevel = m_fFillLevel;
}

bool Kelto_NetTransport_OutgoingBuffer::AddMessage(u32 uTime, u8* pcDatagram, u32 uLength)
{
    if (!pcDatagram || uLength == 0)
    {
        KELTO_ASSERT(false, "No message.");
        return false;
    }
    if (m_uTotalMessageSize + uLength > KELTO_NETTRANSPORT_BUFFER_SIZE_LIMIT)
    {
        // What a peer's traffic can make happen again and again: the dump (some 190 KB) is
        // written at the first overflow, the later ones are counted.
        const u32 uOverflows = s_uOverflows.fetch_add(1, std::memory_order_relaxed) + 1;
        KELTO_LIMITED_ASSERTF(s_xOverflowReports, "outgoing network buffer overflow");
        KELTO_LIMITED_DEBUGPRINTF(s_xOverflowLines, "outgoing buffer: out of memory ( %u + %u > %u ), overflow %u\n",
                                  m_uTotalMessageSize, uLength, KELTO_NETTRANSPORT_BUFFER_SIZE_LIMIT, uOverflows);
        if (uOverflows == 1)
            DumpContents();
        return false;
    }
    if (uLength > KELTO_NETTRANSPORT_BUFFER_SIZE_LIMIT / 2)
        Kelto_DebugPrintf("outgoing buffer: message is dangerously large ( %d ) could cause client disconnection. "
                          "Consider increasing KELTO_NETTRANSPORT_BUFFER_SIZE_LIMIT.\n",
                          (int)uLength);
    if (m_uNumberOfMessages >= KELTO_NETWORK_BUFFER_MAX_MESSAGES)
    {
        KELTO_ASSERT(false, "Too many messages");
        Kelto_DebugPrintf("outgoing buffer: too many messages\n");
        return false;
    }
    const u16 usSN = Kelto_Net_ReadU16(pcDatagram);
    s16* psLink = FindLink(usSN);
    if (*psLink >= 0)
    {
        KELTO_ASSERT(false, "Message already exists in buffer");
        return false;
    }
    const s16 sNode = m_sFreeNode;
    m_sFreeNode = m_axNodes[sNode].m_sLeft;
    m_axNodes[sNode].m_usSN = usSN;
    m_axNodes[sNode].m_usSlot = (u16)m_uNumberOfMessages;
    m_axNodes[sNode].m_sLeft = -1;
    m_axNodes[sNode].m_sRight = -1;
    *psLink = sNode;

    Message& rxSlot = m_axMessageBuffer[m_uNumberOfMessages];
    rxSlot.m_uSendTime = uTime;
    rxSlot.m_pcBuffer = pcDatagram;
    rxSlot.m_uLength = uLength;
    rxSlot.m_usSN = usSN;
    ++m_uNumberOfMessages;
    m_uTotalMessageSize += uLength;
    UpdateFillLevel();
    return true;
}

void Kelto_NetTransport_OutgoingBuffer::RemoveMessage(u16 usSN)
{
    s16* psLink = FindLink(usSN);
    const s16 sNode = *psLink;
    if (sNode < 0)
        return;
    // Unlink the node: a node with two children takes its in-order successor's place.
    Node& rxNode = m_axNodes[sNode];
    if (rxNode.m_sLeft < 0)
        *psLink = rxNode.m_sRight;
    else if (rxNode.m_sRight < 0)
        *psLink = rxNode.m_sLeft;
    else
    {
        s16* psSuccessorLink = &rxNode.m_sRight;
        while (m_axNodes[*psSuccessorLink].m_sLeft >= 0)
            psSuccessorLink = &m_axNodes[*psSuccessorLink].m_sLeft;
        const s16 sSuccessor = *psSuccessorLink;
        *psSuccessorLink = m_axNodes[sSuccessor].m_sRight;
        m_axNodes[sSuccessor].m_sLeft = rxNode.m_sLeft;
        m_axNodes[sSuccessor].m_sRight = rxNode.m_sRight;
        *psLink = sSuccessor;
    }
    const u32 uSlot = rxNode.m_usSlot;
    rxNode.m_sLeft = m_sFreeNode;
    rxNode.m_sRight = -1;
    m_sFreeNode = sNode;

    Message& rxSlot = m_axMessageBuffer[uSlot];
    --m_uNumberOfMessages;
    m_uTotalMessageSize -= rxSlot.m_uLength;
    KELTO_DEALLOCATE(rxSlot.m_pcBuffer);
    const u32 uLast = m_uNumberOfMessages;
    if (uSlot != uLast)
    {
        rxSlot = m_axMessageBuffer[uLast];
        const s16 sMoved = *FindLink(rxSlot.m_usSN);
        if (sMoved >= 0)
            m_axNodes[sMoved].m_usSlot = (u16)uSlot;
    }
    std::memset(&m_axMessageBuffer[uLast], 0, sizeof(Message));
    UpdateFillLevel();
}

Kelto_NetTransport_OutgoingBuffer::Message* Kelto_NetTransport_OutgoingBuffer::GetMessage(u32 uIndex)
{
    if (uIndex >= m_uNumberOfMessages)
    {
        KELTO_ASSERT(false, "Index out of range.");
        return nullptr;
    }
    Message* pxMessage = &m_axMessageBuffer[uIndex];
    if (!pxMessage->IsValid())
    {
        KELTO_ASSERT(false, "Message is invalid.");
        return nullptr;
    }
    return pxMessage;
}

void Kelto_NetTransport_OutgoingBuffer::Clear()
{
    for (u32 u = 0; u < m_uNumberOfMessages; ++u)
        KELTO_DEALLOCATE(m_axMessageBuffer[u].m_pcBuffer);
    std::memset(m_axMessageBuffer, 0, sizeof(m_axMessageBuffer));
    m_sRoot = -1;
    m_sFreeNode = 0;
    for (u32 u = 0; u < KELTO_NETWORK_BUFFER_MAX_MESSAGES; ++u)
    {
        m_axNodes[u].m_sLeft = (s16)(u + 1 < KELTO_NETWORK_BUFFER_MAX_MESSAGES ? u + 1 : -1);
        m_axNodes[u].m_sRight = -1;
    }
    m_uNumberOfMessages = 0;
    m_uTotalMessageSize = 0;
    UpdateFillLevel();
}

f32 Kelto_NetTransport_OutgoingBuffer::GetPeakFillLevel(bool bReset)
{
    const f32 fPeak = m_fPeakFillLevel;
    if (bReset)
        m_fPeakFillLevel = 0.0f;
    return fPeak;
}

void Kelto_NetTransport_OutgoingBuffer::DumpContents() const
{
    Kelto_DebugPrintf("buffer contents:\n");
    for (u32 u = 0; u < m_uNumberOfMessages; ++u)
    {
        const Message& rxMessage = m_axMessageBuffer[u];
        const char* szName = "?";
        u32 uSize = 0;
        if (rxMessage.m_uLength >= KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 2)
        {
            const u16 usID = Kelto_Net_ReadU16(rxMessage.m_pcBuffer + 4);
            if (usID >= 0xF000)
                Kelto_NetTransport_System::GetMsgIDName(usID, szName);
            else
                Kelto_Network::GetMsgIDDesc(usID, szName);
            if (usID < 0xF000 && rxMessage.m_uLength >= KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 20)
                uSize = KELTO_NETTRANSPORT_RAW_HEADER_SIZE + (Kelto_Net_ReadU32(rxMessage.m_pcBuffer + 20) & 0x7FFFFFFFu);
        }
        Kelto_DebugPrintf("  -%s, size: %u, buffersize: %u\n", szName ? szName : "?", uSize, rxMessage.m_uLength);
        if (uSize != 0 && Kelto_Net_ReadU16(rxMessage.m_pcBuffer + 4) == KELTO_MSG_PACKEDMESSAGES)
            DumpPackedEntries(rxMessage.m_pcBuffer, rxMessage.m_uLength);
    }
}

void Kelto_NetTransport_OutgoingBuffer::DumpPackedEntries(const u8* pucDatagram, u32 uLength)
{
    const u32 uDataStart = KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETTRANSPORT_RAW_HEADER_SIZE;
    const u32 uSizeAndFlags = Kelto_Net_ReadU32(pucDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 16);
    const bool bGuaranteed = (uSizeAndFlags & 0x80000000u) != 0;
    // The entries end with the declared data or with the datagram, whichever comes first.
    u32 uAvailable = uLength - uDataStart;
    if ((uSizeAndFlags & 0x7FFFFFFFu) < uAvailable)
        uAvailable = uSizeAndFlags & 0x7FFFFFFFu;
    const u8* pucData = pucDatagram + uDataStart;
    u32 uOffset = 0;
    while (uOffset < uAvailable)
    {
        Kelto_Message_RawHeader xEntry;
        u32 uCompressed = 0;
        u32 uWireSize = 0;
        const u32 uHeaderBytes = Kelto_Message_PackedHeader::Unpack(pucData + uOffset, uAvailable - uOffset,
                                                                   bGuaranteed, xEntry, uCompressed, uWireSize);
        if (uHeaderBytes == 0 || uWireSize > uAvailable - uOffset - uHeaderBytes)
            break;
        const char* szName = "?";
        Kelto_Network::GetMsgIDDesc(xEntry.m_usID, szName);
        Kelto_DebugPrintf("    -%s, size: %u, from: %u, classfn: %u\n", szName ? szName : "?",
                          KELTO_NETTRANSPORT_RAW_HEADER_SIZE + xEntry.GetDataSize(), xEntry.m_uFromGuid,
                          (u32)xEntry.m_usClassification);
        uOffset += uHeaderBytes + uWireSize;
    }
}

void Kelto_NetTransport_OutgoingBuffer::Validate()
{
    for (u32 u = 0; u < m_uNumberOfMessages; ++u)
    {
        const Message& rxMessage = m_axMessageBuffer[u];
        const s16 sNode = rxMessage.IsValid() ? *FindLink(rxMessage.m_usSN) : -1;
        KELTO_ASSERT(rxMessage.IsValid() && rxMessage.m_usSN == Kelto_Net_ReadU16(rxMessage.m_pcBuffer) &&
                         sNode >= 0 && m_axNodes[sNode].m_usSlot == u,
                     "Message is invalid.");
    }
}

// ---------------------------------------------------------------------------
// Connection

Kelto_NetConnection::Kelto_NetConnection()
    : m_usPort(0), m_pxSocket(nullptr), m_eState(KELTO_CONNECTION_CLOSED), m_uActivationResult(0),
      m_uCloseReason(0), m_pxMachineInfo(nullptr), m_bInitiated(false), m_bActive(false), m_usLastSentSN(1),
      m_uLastReceiveTime(0), m_uLastKeepAliveTime(0), m_uLastPongTime(0), m_uNumberOfPendingAcks(0),
      m_uLastAckTime(0), m_uLastResendTime(0), m_uNumberOfExpectedSNs(0), m_usHighestReceivedSN(1),
      m_bNumberedReceived(false), m_fCloseCountdown(0.0f), m_pcClientRequestData(nullptr), m_bAccepted(false),
      m_bCloseHeld(false), m_usHeldCloseSN(0), m_usHeldCloseReason(0), m_uCloseHeldAt(0),
      m_uLastCloseProbe(0),
      m_uPeerSerialTravel(0), m_uOrderedFrom(0), m_bRequestTaken(false), m_uFirstEnginePosition(0),
      m_uLastNewSerialAt(0), m_uNumberOfHeld(0), m_uHeldBytes(0)
{
    std::memset(m_axFarSerials, 0, sizeof(m_axFarSerials));
    std::memset(m_aucTakenCount, 0, sizeof(m_aucTakenCount));
    std::memset(m_axTrail, 0, sizeof(m_axTrail));
    m_uTrailNext = 0;
    m_uLastTrailAt = 0;
    std::memset(m_axPings, 0, sizeof(m_axPings));
    m_uNextPing = 0;
    std::memset(m_ausNBOReceivedSNs, 0, sizeof(m_ausNBOReceivedSNs));
    std::memset(m_auDropped, 0, sizeof(m_auDropped));
    std::memset(m_ausExpectedSNs, 0, sizeof(m_ausExpectedSNs));
    std::memset(m_axHeld, 0, sizeof(m_axHeld));
}

Kelto_NetConnection::~Kelto_NetConnection()
{
    if (m_pcClientRequestData)
        KELTO_DEALLOCATE(m_pcClientRequestData);
    FreeHeld();
}

void Kelto_NetConnection::FreeHeld()
{
    for (u32 u = 0; u < m_uNumberOfHeld; ++u)
        KELTO_DEALLOCATE(m_axHeld[u].m_pcDatagram);
    std::memset(m_axHeld, 0, sizeof(m_axHeld));
    m_uNumberOfHeld = 0;
    m_uHeldBytes = 0;
}

u32 Kelto_NetConnection::Activate(Kelto_NetSocket* pxSocket, const Kelto_NetAddress& rxAddress, u16 usPort,
                                  bool bInitiated)
{
    KELTO_ASSERT(!m_bActive, "Net connection already active");
    m_xAddress = rxAddress;
    m_usPort = usPort;
    m_pxSocket = pxSocket;
    m_eState = KELTO_CONNECTION_CONNECTING;
    m_uActivationResult = 3;
    m_uCloseReason = 0;
    m_pxMachineInfo = nullptr;
    m_bInitiated = bInitiated;
    m_bActive = true;
    m_usLastSentSN = 1;
    m_uLastReceiveTime = Now();
    m_uLastKeepAliveTime = 0;
    m_uLastPongTime = 0;
    m_uNumberOfPendingAcks = 0;
    m_uLastAckTime = 0;
    m_uLastResendTime = 0;
    m_uNumberOfExpectedSNs = 0;
    std::memset(m_ausExpectedSNs, 0, sizeof(m_ausExpectedSNs));
    // The peer's first serial is 2: starting from the counter's own start value,
    // nothing is expected before it.
    m_usHighestReceivedSN = 1;
    m_bNumberedReceived = false;
    m_uPeerSerialTravel = 0;
    m_uOrderedFrom = 0;
    m_bRequestTaken = false;
    m_uFirstEnginePosition = 0;
    m_uLastNewSerialAt = Now();
    std::memset(m_axFarSerials, 0, sizeof(m_axFarSerials));
    std::memset(m_aucTakenCount, 0, sizeof(m_aucTakenCount));
    std::memset(m_axTrail, 0, sizeof(m_axTrail));
    m_uTrailNext = 0;
    m_uLastTrailAt = Now() - KELTO_NETCONNECTION_TRAIL_SPACING_MSECS;
    std::memset(m_axPings, 0, sizeof(m_axPings));
    m_uNextPing = 0;
    FreeHeld();
    std::memset(m_auDropped, 0, sizeof(m_auDropped));
    m_fCloseCountdown = 0.0f;
    m_pcClientRequestData = nullptr;
    m_bAccepted = false;
    m_bClosedHere = false;
    m_bCloseHeld = false;
    m_bChallengeAwaited = bInitiated;
    m_bRequestSent = false;
    m_bHandshakeRetryDue = false;
    m_uAttemptStartedAt = Now();
    m_ausNBOReceivedSNs[0] = KELTO_NETTRANSPORT_MSG_ACK;
    m_ausNBOReceivedSNs[1] = Kelto_NetTransport_System::Project_GetGameID();

    if (!bInitiated)
    {
        m_uActivationResult = 0;
        return m_uActivationResult;
    }
    u8 acRequest[2 + 2 + 4 + 4];
    Kelto_Net_WriteU16(acRequest, KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST);
    Kelto_Net_WriteU16(acRequest + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(acRequest + 4, 0);
    // The platform data of this platform is empty.
    Kelto_Net_WriteU32(acRequest + 8, 0);
    if (Send(acRequest, sizeof(acRequest), true))
        m_uActivationResult = 0;
    return m_uActivationResult;
}

void Kelto_NetConnection::Deactivate()
{
    KELTO_ASSERT(m_bActive, "Net connection deactivated when not active");
    m_xOutgoingBuffer.Clear();
    FreeHeld();
    m_bActive = false;
    m_pxMachineInfo = nullptr;
    if (m_pcClientRequestData)
        KELTO_DEALLOCATE(m_pcClientRequestData);
    m_pcClientRequestData = nullptr;
}

u32 Kelto_NetConnection::GetTimeSinceLastReceive() const { return Now() - m_uLastReceiveTime; }

bool Kelto_NetConnection::IsTimedOut() const
{
    return Kelto_NetTransport_System::AreTimeoutsActive() &&
           GetTimeSinceLastReceive() > Kelto_NetTransport_System::GetTimeout();
}

bool Kelto_NetConnection::Accept()
{
    KELTO_ASSERT(m_eState == KELTO_CONNECTION_CONNECTING, "Already connected or closed this connection");
    if (m_eState != KELTO_CONNECTION_CONNECTING)
        return false;
    m_eState = KELTO_CONNECTION_CONNECTED;
    m_bAccepted = true;
    return SendSimpleMessage(KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT, true, nullptr, 0);
}

bool Kelto_NetConnection::Close(u32 uReason)
{
    m_uCloseReason = uReason;
    m_bClosedHere = true;
    m_eState = KELTO_CONNECTION_CLOSED;
    Printf("Closing connection. reason[%d].", (int)uReason);
    if (uReason == 0)
        return SendCloseMessage(1);
    return SendClose((u16)uReason);
}

void Kelto_NetConnection::SetClosed(f32 fSeconds)
{
    KELTO_ASSERT(m_eState == KELTO_CONNECTION_CONNECTED, "connection not connected, but SetClosed() called");
    m_eState = KELTO_CONNECTION_CLOSING;
    m_fCloseCountdown = fSeconds;
}

void Kelto_NetConnection::Reject(u32 uReason)
{
    u8 acReject[2 + 2 + 4];
    Kelto_Net_WriteU16(acReject, KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT);
    Kelto_Net_WriteU16(acReject + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(acReject + 4, uReason);
    SendNumberedOnce(acReject, sizeof(acReject));
    Close(0);
}

bool Kelto_NetConnection::SendCloseMessage(u32 uReason)
{
    // The platform's close hook does nothing here.
    Printf("Sending close message. reason [%d]", (int)uReason);
    return SendClose((u16)uReason);
}

bool Kelto_NetConnection::SendClose(u16 usReason)
{
    u8 acClose[2 + 2 + 2];
    Kelto_Net_WriteU16(acClose, KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE);
    Kelto_Net_WriteU16(acClose + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU16(acClose + 4, usReason);
    return SendNumberedOnce(acClose, sizeof(acClose));
}

bool Kelto_NetConnection::SendNumberedOnce(const u8* pcPayload, u32 uLength)
{
    u8 acDatagram[KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETCONNECTION_MAX_SIMPLEMESSAGE_LENGTH];
    if (uLength > KELTO_NETCONNECTION_MAX_SIMPLEMESSAGE_LENGTH)
        return false;
    Kelto_Net_WriteU16(acDatagram, GetNextSerialNumber());
    Kelto_Net_WriteU16(acDatagram + 2, Kelto_NetTransport_System::CalculateChecksum(pcPayload, uLength));
    std::memcpy(acDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE, pcPayload, uLength);
    const u32 uDatagram = uLength + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE;
    // Sent as an unreliable datagram: the peer acknowledges it, and no resend is waited for.
    if (!m_pxSocket || !m_pxSocket->SendRawMessage(m_xAddress, m_usPort, acDatagram, uDatagram, false))
        return false;
    if (m_pxMachineInfo)
        m_pxMachineInfo->m_uBytesOut += uDatagram + Kelto_NetTransport_System::GetPerPacketOverhead();
    return true;
}

void Kelto_NetConnection::Drop(Kelto_NetConnection_Drop eWhy)
{
    static const char* const s_aszWhy[(u32)Kelto_NetConnection_Drop::COUNT] = {
        "its checksum does not match",
        "it is malformed",
        "its serial is beyond the window",
        "it is a close or rejection without a serial",
        "it is a close whose serial is not just past the peer's latest",
        "it is a close after which the peer's traffic went on",
        "it is a handshake message after the connection was accepted",
        "it is a control message that does not belong to the connection's state",
        "its message ID is one the transport does not know",
        "its serial is behind the window",
        "it is a pong that answers no ping of this side's",
        "it is an enum hosts or reply message, which no connection takes",
        "it is a refusal, close or early accept of the handshake while the lobby connection is up: a hint",
    };
    static Kelto_ReportLimiter s_axNotes[(u32)Kelto_NetConnection_Drop::COUNT];
    const u32 uWhy = (u32)eWhy;
    ++m_auDropped[uWhy];
    u32 uUnwritten = 0;
    if (!s_axNotes[uWhy].Allow(&uUnwritten))
        return;
    if (uUnwritten != 0)
        Printf("Dropped a datagram from the peer's address: %s (%u so far; %u more not shown).", s_aszWhy[uWhy],
               (unsigned)m_auDropped[uWhy], (unsigned)uUnwritten);
    else
        Printf("Dropped a datagram from the peer's address: %s (%u so far).", s_aszWhy[uWhy],
               (unsigned)m_auDropped[uWhy]);
}

bool Kelto_NetConnection::SendKeepAlive()
{
    u8 acID[2];
    Kelto_Net_WriteU16(acID, KELTO_NETTRANSPORT_MSG_KEEPALIVE);
    return Send(acID, sizeof(acID), false);
}

bool Kelto_NetConnection::SendPing()
{
    u8 acTime[4];
    const u32 uNow = Now();
    Kelto_Net_WriteU32(acTime, uNow);
    m_axPings[m_uNextPing] = SentPing{uNow, true};
    m_uNextPing = (m_uNextPing + 1) % KELTO_NETCONNECTION_PINGS_KEPT;
    return SendSimpleMessage(KELTO_NETTRANSPORT_MSG_PING, false, acTime, sizeof(acTime));
}

void Kelto_NetConnection::SendAcks()
{
    if (m_uNumberOfPendingAcks == 0)
        return;
    u8 acAck[2 * (2 + KELTO_NETCONNECTION_MAX_ACKS)];
    Kelto_Net_WriteU16(acAck, m_ausNBOReceivedSNs[0]);
    Kelto_Net_WriteU16(acAck + 2, m_ausNBOReceivedSNs[1]);
    for (u32 u = 0; u < m_uNumberOfPendingAcks; ++u)
    {
        KELTO_ASSERT(m_ausNBOReceivedSNs[2 + u] != 0, "Invalid serial number.");
        Kelto_Net_WriteU16(acAck + 4 + 2 * u, m_ausNBOReceivedSNs[2 + u]);
    }
    const u32 uLength = 4 + 2 * m_uNumberOfPendingAcks;
    m_uNumberOfPendingAcks = 0;
    Send(acAck, (s32)uLength, false);
}

bool Kelto_NetConnection::SendSimpleMessage(u16 usID, bool bReliable, const void* pData, u32 uSize)
{
    u8 acBuffer[KELTO_NETCONNECTION_MAX_SIMPLEMESSAGE_LENGTH];
    if (!pData || uSize == 0)
    {
        Kelto_Net_WriteU16(acBuffer, usID);
        return Send(acBuffer, 2, bReliable);
    }
    if (uSize + 4 > KELTO_NETCONNECTION_MAX_SIMPLEMESSAGE_LENGTH)
    {
        KELTO_ASSERT(false, "Simple message buffer overflow.");
        return false;
    }
    Kelto_Net_WriteU16(acBuffer, usID);
    Kelto_Net_WriteU16(acBuffer + 2, Kelto_NetTransport_System::Project_GetGameID());
    std::memcpy(acBuffer + 4, pData, uSize);
    return Send(acBuffer, (s32)(uSize + 4), bReliable);
}

u16 Kelto_NetConnection::GetNextSerialNumber()
{
    do
    {
        if (m_usLastSentSN == 0xFFFF)
            m_usLastSentSN = 0;
        ++m_usLastSentSN;
    } while (!IsSerialNumberUsed(m_usLastSentSN));
    return m_usLastSentSN;
}

bool Kelto_NetConnection::Send(const void* pPayload, s32 iLength, bool bReliable)
{
    if (!pPayload)
    {
        KELTO_ASSERT(false, "No message.");
        return false;
    }
    if (iLength < 0)
    {
        KELTO_ASSERT(false, "Zero or negative size message.");
        return false;
    }
    // A longer payload would carry no checksum, and receivers drop it.
    if ((u32)iLength > KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD)
    {
        KELTO_ASSERT(false, "packet too long");
        return false;
    }
    const u32 uLength = (u32)iLength + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE;
    u8* pcDatagram = static_cast<u8*>(KELTO_ALLOCATE(uLength));
    if (!pcDatagram)
    {
        KELTO_ASSERT(false, "Failed to allocate message buffer");
        if (bReliable)
        {
            Printf("Out of memory for reliable message storage.");
            Close(5);
        }
        return false;
    }
    std::memcpy(pcDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE, pPayload, (u32)iLength);
    Kelto_Net_WriteU16(pcDatagram + 2,
                       Kelto_NetTransport_System::CalculateChecksum(static_cast<const u8*>(pPayload), (u32)iLength));
    if (!bReliable)
    {
        Kelto_Net_WriteU16(pcDatagram, 0);
    }
    else
    {
        Kelto_Net_WriteU16(pcDatagram, GetNextSerialNumber());
        if (!m_xOutgoingBuffer.AddMessage(Now(), pcDatagram, uLength))
        {
            KELTO_DEALLOCATE(pcDatagram);
            Printf("Connection closed due to outgoing buffer overflow");
            Close(5);
            return false;
        }
    }
    const bool bSent = m_pxSocket && m_pxSocket->SendRawMessage(m_xAddress, m_usPort, pcDatagram, uLength, bReliable);
    if (bSent)
    {
        if (m_pxMachineInfo)
            m_pxMachineInfo->m_uBytesOut += uLength + Kelto_NetTransport_System::GetPerPacketOverhead();
        if (!bReliable)
            KELTO_DEALLOCATE(pcDatagram);
        return true;
    }
    // A reliable datagram stays in the store and goes out again with the next resend pass.
    if (!bReliable)
        KELTO_DEALLOCATE(pcDatagram);
    const int iError = m_pxSocket ? m_pxSocket->GetLastError() : 0;
    switch (iError)
    {
    case 0:
        Printf("Unhandled error 0 from send, ignoring.");
        return false;
    case KELTO_NETSOCKET_ERROR_NOBUFS:
        return false;
    case KELTO_NETSOCKET_ERROR_CONNRESET:
        return true;
    case KELTO_NETSOCKET_ERROR_MSGSIZE:
        Printf("Message too large.");
        KELTO_ASSERT(false, "Kelto_NetConection : Message too large.");
        Close(7);
        return false;
    case KELTO_NETSOCKET_ERROR_HOSTUNREACH:
        Printf("Host unreachable");
        Close(6);
        return false;
    default:
        KELTO_NET_REPORT("unhandled error from send (%d)", iError);
        Close(3);
        return false;
    }
}

void Kelto_NetConnection::RemoveExpected(u32 uIndex)
{
    --m_uNumberOfExpectedSNs;
    m_ausExpectedSNs[uIndex] = m_ausExpectedSNs[m_uNumberOfExpectedSNs];
    m_ausExpectedSNs[m_uNumberOfExpectedSNs] = 0;
}

bool Kelto_NetConnection::CheckSerialNumber(u16 usSN, u16 usChecksum)
{
    const u16 usAhead = SerialDistance(m_usHighestReceivedSN, usSN);
    if (usAhead != 0 && usAhead < 0x8000)
    {
        // Newer. Only serials the sender's sequence produces are awaited.
        u32 uMissing = usAhead - 1u;
        const u16 ausUnused[] = {0, 0xFDFC, 0xFEFD};
        for (u16 usUnused : ausUnused)
            if (IsBetweenExclusive(usUnused, m_usHighestReceivedSN, usSN))
                --uMissing;
        // The peer's own sequence never jumps this far ahead of what it has had acknowledged, so
        // the serial is not its traffic: dropped unacknowledged, and the window stays where it was.
        if (m_uNumberOfExpectedSNs + uMissing > KELTO_NETCONNECTION_MAX_EXPECTED_SNS)
            return DropUntaken(usSN, usChecksum, Kelto_NetConnection_Drop::OUTSIDE_WINDOW);
        Acknowledge(usSN);
        AdvanceWindow(usSN, usAhead, usChecksum);
        return false;
    }
    for (u32 u = 0; u < m_uNumberOfExpectedSNs; ++u)
    {
        if (m_ausExpectedSNs[u] == usSN)
        {
            Acknowledge(usSN);
            RemoveExpected(u);
            MarkTaken(usSN, usChecksum);
            return false;
        }
    }
    // A duplicate of what was taken is acknowledged again (its acknowledgement was lost). Another
    // datagram at a taken serial is no duplicate: a forger's may have taken the serial before the
    // peer's own came, and dropping the peer's with an acknowledgement would make it forget it.
    if (WasTaken(usSN))
    {
        Acknowledge(usSN);
        if (WasTakenAs(usSN, usChecksum))
            return true;
        MarkTaken(usSN, usChecksum);
        return false;
    }
    // Anything else behind the window was never taken, and acknowledging it would make the peer forget it.
    return DropUntaken(usSN, usChecksum, Kelto_NetConnection_Drop::BEHIND_WINDOW);
}

bool Kelto_NetConnection::DropUntaken(u16 usSN, u16 usChecksum, Kelto_NetConnection_Drop eWhy)
{
    if (IsWindowQuiet() && NoteFarSerial(usSN))
        return CheckSerialNumber(usSN, usChecksum);
    Drop(eWhy);
    return true;
}

void Kelto_NetConnection::Acknowledge(u16 usSN)
{
    m_ausNBOReceivedSNs[2 + m_uNumberOfPendingAcks++] = usSN;
    if (m_uNumberOfPendingAcks >= KELTO_NETCONNECTION_MAX_ACKS)
        SendAcks();
}

bool Kelto_NetConnection::WasTaken(u16 usSN) const
{
    if (SerialDistance(usSN, m_usHighestReceivedSN) >= KELTO_NETCONNECTION_DUPLICATE_REACH)
        return false;
    return m_aucTakenCount[usSN % KELTO_NETCONNECTION_DUPLICATE_REACH] != 0;
}

bool Kelto_NetConnection::WasTakenAs(u16 usSN, u16 usChecksum) const
{
    if (!WasTaken(usSN))
        return false;
    const u32 uSlot = usSN % KELTO_NETCONNECTION_DUPLICATE_REACH;
    for (u32 u = 0; u < m_aucTakenCount[uSlot]; ++u)
        if (m_ausTakenChecksums[uSlot][u] == usChecksum)
            return true;
    return false;
}

void Kelto_NetConnection::MarkTaken(u16 usSN, u16 usChecksum)
{
    if (SerialDistance(usSN, m_usHighestReceivedSN) >= KELTO_NETCONNECTION_DUPLICATE_REACH)
        return;
    const u32 uSlot = usSN % KELTO_NETCONNECTION_DUPLICATE_REACH;
    u8& rucCount = m_aucTakenCount[uSlot];
    if (rucCount < KELTO_NETCONNECTION_CHECKSUMS_KEPT)
        ++rucCount;
    m_ausTakenChecksums[uSlot][rucCount - 1u] = usChecksum;
}

void Kelto_NetConnection::AdvanceWindow(u16 usSN, u16 usAhead, u16 usChecksum)
{
    const u32 uNow = Now();
    if (uNow - m_uLastTrailAt >= KELTO_NETCONNECTION_TRAIL_SPACING_MSECS)
    {
        m_axTrail[m_uTrailNext] = TrailPlace{m_usHighestReceivedSN, true, uNow};
        m_uTrailNext = (m_uTrailNext + 1) % KELTO_NETCONNECTION_TRAIL_ENTRIES;
        m_uLastTrailAt = uNow;
    }
    if (usAhead >= KELTO_NETCONNECTION_DUPLICATE_REACH)
        std::memset(m_aucTakenCount, 0, sizeof(m_aucTakenCount));
    else
        for (u16 usPassed = (u16)(m_usHighestReceivedSN + 1); usPassed != usSN; ++usPassed)
            m_aucTakenCount[usPassed % KELTO_NETCONNECTION_DUPLICATE_REACH] = 0;
    for (u16 usMissing = (u16)(m_usHighestReceivedSN + 1); usMissing != usSN; ++usMissing)
        if (IsSerialNumberUsed(usMissing))
            m_ausExpectedSNs[m_uNumberOfExpectedSNs++] = usMissing;
    m_usHighestReceivedSN = usSN;
    m_uPeerSerialTravel += usAhead;
    m_uLastNewSerialAt = uNow;
    // The serial's place may still hold what was taken a whole reach behind.
    m_aucTakenCount[usSN % KELTO_NETCONNECTION_DUPLICATE_REACH] = 0;
    MarkTaken(usSN, usChecksum);
    // An entry half the serial space behind can no longer be told from a new
    // serial: it is given up.
    for (u32 u = 0; u < m_uNumberOfExpectedSNs;)
    {
        if (SerialDistance(m_ausExpectedSNs[u], m_usHighestReceivedSN) >= 0x8000)
            RemoveExpected(u);
        else
            ++u;
    }
}

bool Kelto_NetConnection::IsNearFormerWindow(u16 usSN) const
{
    const u32 uNow = Now();
    const auto IsAhead = [this](u16 us) { return SerialDistance(m_usHighestReceivedSN, us) - 1u < 0x7FFFu; };
    for (const TrailPlace& rxPlace : m_axTrail)
    {
        if (!rxPlace.m_bUsed || uNow - rxPlace.m_uAt >= KELTO_NETCONNECTION_TRAIL_MSECS)
            continue;
        // A place the window still stands near is no sign that it was carried off; nor, for a serial
        // ahead of the window, is one behind it, where an honest window that only moves on has been.
        const u16 usGone = std::min(SerialDistance(rxPlace.m_usSN, m_usHighestReceivedSN),
                                    SerialDistance(m_usHighestReceivedSN, rxPlace.m_usSN));
        if (usGone <= KELTO_NETCONNECTION_MAX_EXPECTED_SNS || IsAhead(rxPlace.m_usSN) != IsAhead(usSN))
            continue;
        if (SerialDistance(rxPlace.m_usSN, usSN) <= KELTO_NETCONNECTION_TRAIL_REACH_AHEAD ||
            SerialDistance(usSN, rxPlace.m_usSN) <= KELTO_NETCONNECTION_TRAIL_REACH_BEHIND)
            return true;
    }
    return false;
}

bool Kelto_NetConnection::IsWindowQuiet() const
{
    return Now() - m_uLastNewSerialAt >= KELTO_NETCONNECTION_WINDOW_QUIET_MSECS;
}

bool Kelto_NetConnection::NoteFarSerial(u16 usSN)
{
    // A forger who never saw the peer's serials can send one twice too: only the peer's own
    // sequence lies where the window stood before it was carried off, and nothing else is kept.
    if (!IsNearFormerWindow(usSN))
        return false;
    const u32 uNow = Now();
    for (const FarSerial& rxFar : m_axFarSerials)
    {
        if (!rxFar.m_bUsed || rxFar.m_usSN != usSN)
            continue;
        // The same serial again in the same burst proves nothing; after a resend's gap it is the
        // peer's store sending what it still holds.
        if (uNow - rxFar.m_uSeenAt < KELTO_NETCONNECTION_RESEND_GAP_MSECS)
            return false;
        // The peer's oldest unacknowledged serial near this one is where its sequence stands.
        u16 usLowest = usSN;
        for (const FarSerial& rxOther : m_axFarSerials)
            if (rxOther.m_bUsed && SerialDistance(rxOther.m_usSN, usSN) < KELTO_NETWORK_BUFFER_MAX_MESSAGES &&
                SerialDistance(rxOther.m_usSN, usSN) > SerialDistance(usLowest, usSN))
                usLowest = rxOther.m_usSN;
        while (m_uNumberOfHeld != 0)
            ReleaseHeld(true);
        m_uNumberOfExpectedSNs = 0;
        std::memset(m_ausExpectedSNs, 0, sizeof(m_ausExpectedSNs));
        u16 usBefore = usLowest;
        do
            --usBefore;
        while (!IsSerialNumberUsed(usBefore));
        m_usHighestReceivedSN = usBefore;
        // Nothing behind the new place is known taken: the peer's own serials there are not acknowledged
        // until their messages come.
        std::memset(m_aucTakenCount, 0, sizeof(m_aucTakenCount));
        m_uOrderedFrom = m_uPeerSerialTravel;
        std::memset(m_axFarSerials, 0, sizeof(m_axFarSerials));
        static Kelto_ReportLimiter s_xResyncs;
        u32 uUnwritten = 0;
        if (s_xResyncs.Allow(&uUnwritten))
            Printf("The peer's serials came again far from the window (%u): the window goes back to them "
                   "(%u so far; %u more not shown).",
                   (unsigned)usSN, (unsigned)s_xResyncs.GetCount(), (unsigned)uUnwritten);
        return true;
    }
    // The first far serials are kept a while: a peer's resends come for its oldest ones first, and
    // a flood of others must not push them out before they come again.
    for (FarSerial& rxSlot : m_axFarSerials)
    {
        if (!rxSlot.m_bUsed || uNow - rxSlot.m_uSeenAt >= KELTO_NETCONNECTION_FAR_SERIAL_MEMORY_MSECS)
        {
            rxSlot = FarSerial{usSN, true, uNow};
            break;
        }
    }
    return false;
}

bool Kelto_NetConnection::ReceiveMessage(const u8* pcDatagram, u32 uLength)
{
    if (!pcDatagram || uLength < 6)
    {
        KELTO_NET_REPORT("No data in message");
        return true;
    }
    const u16 usSN = Kelto_Net_ReadU16(pcDatagram);
    const u16 usID = Kelto_Net_ReadU16(pcDatagram + 4);
    // Judged before any row, so that a forged one takes no serial the server's own answer needs.
    if (TakeHandshakeHint(usID))
        return true;
    if (usSN == 0)
    {
        // Serial 0 carries nothing to check, so its row alone says whether the peer sends it now.
        const Kelto_NetConnection_Drop eWhy = JudgeUnnumbered(usID);
        if (eWhy != Kelto_NetConnection_Drop::COUNT)
        {
            Drop(eWhy);
            return true;
        }
    }
    else if (m_bNumberedReceived && usID == KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE)
    {
        return HoldConnectionClose(usSN, pcDatagram + 6, uLength - 6);
    }
    if (usSN != 0)
    {
        // What the peer never sends with this serial is judged before the serial is taken, so that
        // a forger's sweep leaves the window and the reliable stream as they were.
        const Kelto_NetConnection_Drop eWhy = JudgeNumbered(usSN, usID, pcDatagram, uLength);
        if (eWhy != Kelto_NetConnection_Drop::COUNT)
        {
            Drop(eWhy);
            return true;
        }
        const u16 usChecksum = Kelto_Net_ReadU16(pcDatagram + 2);
        // Once the handshake is over (accepted, or the peer's engine messages begun) its messages
        // change nothing, so one at a serial already taken is answered as a duplicate whichever
        // datagram it is: it is not the peer's, or the peer's own is of no more use.
        const bool bHandshakeOver = usID >= 0xF000 && (m_bAccepted || m_uFirstEnginePosition != 0);
        const bool bDuplicate = bHandshakeOver && WasTaken(usSN);
        if (bDuplicate)
            Acknowledge(usSN);
        const u32 uIdle = GetTimeSinceLastReceive();
        if (bDuplicate || CheckSerialNumber(usSN, usChecksum))
        {
            // A restarted machine opens a new lobby connection too: while the peer's is up, a
            // repeated challenge request is no restart, and the silence only a stall.
            if (usID == KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST && uIdle > 10000 &&
                m_eState != KELTO_CONNECTION_CLOSED && !(m_uFirstEnginePosition != 0 && IsPeerPresentElsewhere()))
            {
                Printf("Rejecting connection. Duplicate connection request after 10 seconds inactivity. ");
                Reject(KELTO_NDR_CLIENT_RESET);
            }
            return true;
        }
        m_bNumberedReceived = true;
        // The peer never sends past its own close.
        if (m_bCloseHeld && SerialDistance(m_usHeldCloseSN, usSN) - 1u < 0x7FFFu)
            CancelHeldClose();
        if (usID == KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST)
            m_bRequestTaken = true;
        if (usID < 0xF000 && m_uFirstEnginePosition == 0)
            m_uFirstEnginePosition = GetSerialPosition(usSN);
        // A handshake datagram may be what the held messages waited for.
        if (usID >= 0xF000 && m_uNumberOfHeld != 0)
            ReleaseHeld(false);
    }
    m_uLastReceiveTime = Now();

    // A server sends engine messages (the GUID first, numbered) only on a connection it has accepted:
    // one that comes while the ACCEPT is lost, its resend still to come, stands for it, so
    // that what this side sends at its GUID is not dropped for want of a connection. One with serial 0
    // proves nothing of the server.
    if (usID < 0xF000 && usSN != 0 && m_bInitiated && !m_bAccepted && m_eState == KELTO_CONNECTION_CONNECTING)
        HandleConnectionAccept();
    if (usID < 0xF000)
        return usSN != 0 ? DeliverInOrder(pcDatagram, uLength, usSN) : ReceiveEngineMessage(pcDatagram, uLength, false);

    const u8* pcBody = pcDatagram + 6;
    const u32 uBodyLength = uLength - 6;
    // The rows have judged the datagram: each handler reads only its body.
    switch (usID)
    {
    case KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST:
        return HandleConnectionRequest(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT:
        return HandleConnectionAccept();
    case KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT:
        return HandleConnectionReject(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE:
        return HandleConnectionClose(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_KEEPALIVE:
    case KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST:
        return true;
    case KELTO_NETTRANSPORT_MSG_PING:
        return HandlePing(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_PONG:
        return HandlePong(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_ACK:
        return HandleAck(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE:
        return HandleChallengeResponse(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS:
        return HandleNetSimSettings(pcBody, uBodyLength);
    case KELTO_NETTRANSPORT_MSG_LATENCIES:
        return HandleLatencies(pcDatagram + 4, uLength - 4);
    default:
        break;
    }
    if (!Kelto_NetTransport_System::HandleOtherTransportMessage(m_xAddress, m_usPort, pcDatagram + 4, uLength - 4))
        Drop(Kelto_NetConnection_Drop::MALFORMED);
    return true;
}

Kelto_NetConnection_Drop Kelto_NetConnection::JudgeUnnumbered(u16 usID) const
{
    using Drop = Kelto_NetConnection_Drop;
    const Kelto_NetTransport_Row* pxRow = Kelto_NetTransport_Table::Find(usID);
    if (!pxRow)
        return Drop::UNKNOWN_ID;
    switch (pxRow->eSerial)
    {
    case Kelto_NetTransport_Serial::NONE:
    case Kelto_NetTransport_Serial::ANY:
        break;
    case Kelto_NetTransport_Serial::REFUSAL:
    case Kelto_NetTransport_Serial::CLOSE:
        // Anyone can send one with serial 0: once the peer's numbered traffic has begun, only one
        // whose serial falls in the window is the peer's.
        if (m_bNumberedReceived)
            return Drop::UNNUMBERED_CLOSE;
        break;
    case Kelto_NetTransport_Serial::FIRST:
    case Kelto_NetTransport_Serial::HANDSHAKE:
        return Drop::NOT_ITS_STATE;
    }
    const Kelto_NetTransport_Sender ePeer =
        m_bInitiated ? Kelto_NetTransport_Sender::SERVER : Kelto_NetTransport_Sender::CLIENT;
    if (pxRow->eSender != Kelto_NetTransport_Sender::EITHER && pxRow->eSender != ePeer)
        return Drop::NOT_ITS_STATE;
    switch (pxRow->eState)
    {
    case Kelto_NetTransport_State::ANY:
        return Drop::COUNT;
    case Kelto_NetTransport_State::BEFORE_ACCEPT:
        return m_bAccepted ? Drop::AFTER_ACCEPT : Drop::COUNT;
    case Kelto_NetTransport_State::ACCEPTED:
        return m_bAccepted ? Drop::COUNT : Drop::NOT_ITS_STATE;
    case Kelto_NetTransport_State::NO_CONNECTION:
        return Drop::SEARCH;
    }
    return Drop::NOT_ITS_STATE;
}

Kelto_NetConnection_Drop Kelto_NetConnection::JudgeNumbered(u16 usSN, u16 usID, const u8* pcDatagram,
                                                            u32 uLength) const
{
    using Drop = Kelto_NetConnection_Drop;
    const Kelto_NetTransport_Row* pxRow = Kelto_NetTransport_Table::Find(usID);
    if (!pxRow)
        return Drop::UNKNOWN_ID;
    const Kelto_NetTransport_Sender ePeer =
        m_bInitiated ? Kelto_NetTransport_Sender::SERVER : Kelto_NetTransport_Sender::CLIENT;
    if (pxRow->eSender != Kelto_NetTransport_Sender::EITHER && pxRow->eSender != ePeer)
        return Drop::NOT_ITS_STATE;
    const u32 uPosition = GetSerialPosition(usSN);
    if (pxRow->eState == Kelto_NetTransport_State::BEFORE_ACCEPT && m_bAccepted)
    {
        // An accepted client hears the handshake's answers from no one. At the server, the client's
        // own handshake lies before its first engine message: only its resends come later, and
        // those still get their acknowledgements.
        if (m_bInitiated || (m_uFirstEnginePosition != 0 && uPosition >= m_uFirstEnginePosition))
            return Drop::AFTER_ACCEPT;
    }
    switch (pxRow->eSerial)
    {
    case Kelto_NetTransport_Serial::NONE:
        return Drop::NOT_ITS_STATE;
    case Kelto_NetTransport_Serial::FIRST:
    case Kelto_NetTransport_Serial::REFUSAL:
        return uPosition == 1 ? Drop::COUNT : Drop::NOT_ITS_STATE;
    case Kelto_NetTransport_Serial::HANDSHAKE:
        // One for each challenge response, each resent until acknowledged.
        return uPosition >= 2 && uPosition < KELTO_NETCONNECTION_HANDSHAKE_SERIALS ? Drop::COUNT : Drop::NOT_ITS_STATE;
    case Kelto_NetTransport_Serial::CLOSE:
        return Drop::COUNT;
    case Kelto_NetTransport_Serial::ANY:
        break;
    }
    const u32 uHeaderEnd = KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETTRANSPORT_RAW_HEADER_SIZE;
    if (uLength < uHeaderEnd)
        return Drop::MALFORMED;
    const u32 uDataSize = Kelto_Net_ReadU32(pcDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 16) & 0x7FFFFFFFu;
    return uLength - uHeaderEnd == uDataSize ? Drop::COUNT : Drop::MALFORMED;
}

u32 Kelto_NetConnection::GetSerialPosition(u16 usSN) const
{
    const u16 usAhead = SerialDistance(m_usHighestReceivedSN, usSN);
    if (usAhead < 0x8000)
        return m_uPeerSerialTravel + usAhead;
    const u32 uBehind = SerialDistance(usSN, m_usHighestReceivedSN);
    return uBehind <= m_uPeerSerialTravel ? m_uPeerSerialTravel - uBehind : 0xFFFFFFFFu;
}

bool Kelto_NetConnection::IsOrderBlocked(u32 uPosition) const
{
    // The first serial of a joining side is its challenge request, that of an accepting side its
    // accept: neither carries anything for the message layer.
    const bool bFirstIsHandshake = m_bInitiated || m_bRequestTaken;
    for (u32 u = 0; u < m_uNumberOfExpectedSNs; ++u)
    {
        const u32 uMissing = GetSerialPosition(m_ausExpectedSNs[u]);
        if (uMissing < uPosition && uMissing >= m_uOrderedFrom && (uMissing != 1 || !bFirstIsHandshake))
            return true;
    }
    return false;
}

bool Kelto_NetConnection::DeliverInOrder(const u8* pcDatagram, u32 uLength, u16 usSN)
{
    const u32 uPosition = GetSerialPosition(usSN);
    if (!IsOrderBlocked(uPosition) && (m_uNumberOfHeld == 0 || m_axHeld[0].m_uPosition > uPosition))
    {
        const bool bResult = ReceiveEngineMessage(pcDatagram, uLength, true);
        ReleaseHeld(false);
        return bResult;
    }
    u8* pcCopy = static_cast<u8*>(KELTO_ALLOCATE(uLength));
    if (!pcCopy)
    {
        // Better out of order than lost.
        KELTO_NET_REPORT("no memory to hold a reliable message for its order");
        return ReceiveEngineMessage(pcDatagram, uLength, true);
    }
    std::memcpy(pcCopy, pcDatagram, uLength);
    u32 uAt = m_uNumberOfHeld;
    while (uAt > 0 && m_axHeld[uAt - 1].m_uPosition > uPosition)
    {
        m_axHeld[uAt] = m_axHeld[uAt - 1];
        --uAt;
    }
    m_axHeld[uAt] = HeldMessage{pcCopy, uLength, uPosition, Now()};
    ++m_uNumberOfHeld;
    m_uHeldBytes += uLength;
    while (m_uNumberOfHeld > KELTO_NETCONNECTION_MAX_HELD_MESSAGES || m_uHeldBytes > KELTO_NETCONNECTION_MAX_HELD_BYTES)
        ReleaseHeld(true);
    return true;
}

void Kelto_NetConnection::ReleaseHeld(bool bGiveUp)
{
    if (m_uNumberOfHeld == 0)
        return;
    if (bGiveUp && m_axHeld[0].m_uPosition > m_uOrderedFrom)
    {
        static Kelto_ReportLimiter s_xGivenUp;
        u32 uUnwritten = 0;
        if (s_xGivenUp.Allow(&uUnwritten))
            Printf("Gave up waiting for a missing reliable serial: %u reliable messages go on without it "
                   "(%u so far; %u more not shown).",
                   (unsigned)m_uNumberOfHeld, (unsigned)s_xGivenUp.GetCount(), (unsigned)uUnwritten);
        m_uOrderedFrom = m_axHeld[0].m_uPosition;
    }
    u32 uReleased = 0;
    while (uReleased < m_uNumberOfHeld && !IsOrderBlocked(m_axHeld[uReleased].m_uPosition))
        ++uReleased;
    if (uReleased == 0)
        return;
    // Taken out before they are handed on, so that nothing the message layer does meets them twice.
    static thread_local HeldMessage s_axReleased[KELTO_NETCONNECTION_MAX_HELD_MESSAGES + 1];
    std::memcpy(s_axReleased, m_axHeld, uReleased * sizeof(HeldMessage));
    std::memmove(m_axHeld, m_axHeld + uReleased, (m_uNumberOfHeld - uReleased) * sizeof(HeldMessage));
    m_uNumberOfHeld -= uReleased;
    std::memset(m_axHeld + m_uNumberOfHeld, 0, uReleased * sizeof(HeldMessage));
    for (u32 u = 0; u < uReleased; ++u)
    {
        m_uHeldBytes -= s_axReleased[u].m_uLength;
        ReceiveEngineMessage(s_axReleased[u].m_pcDatagram, s_axReleased[u].m_uLength, true);
        KELTO_DEALLOCATE(s_axReleased[u].m_pcDatagram);
    }
}

bool Kelto_NetConnection::IsPeerPresentElsewhere() const
{
    // A client's lobby connection goes to its server's machine.
    if (m_bInitiated)
        return Kelto_Lobby_System::IsConnectedToHostAt(m_xAddress);
    if (!m_pxMachineInfo || !Kelto_Network::IsNetworkInitialised() || !Kelto_Network::IsServer())
        return false;
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby)
        return false;
    const s32 iMachine = Kelto_NetTransport_System::GetMachineIndex(m_pxMachineInfo);
    if (iMachine <= 0)
        return false;
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
        if (pxPlayer && !pxPlayer->IsLocal() && Kelto_Network::GetMachineOfPlayer(pxPlayer->GetGUID(), false) == iMachine)
            return true;
    }
    return false;
}

bool Kelto_NetConnection::ReceiveEngineMessage(const u8* pcDatagram, u32 uLength, bool bGuaranteed)
{
    const u32 uHeaderEnd = KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETTRANSPORT_RAW_HEADER_SIZE;
    // A datagram whose sizes disagree is dropped, and the socket reads on: a forged one must
    // not hold up the rest of the peer's traffic.
    if (uLength < uHeaderEnd)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    const u8* pcHeader = pcDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE;
    const u32 uDataSize = Kelto_Net_ReadU32(pcHeader + 16) & 0x7FFFFFFFu;
    if (uLength - uHeaderEnd != uDataSize)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    const u16 usID = Kelto_Net_ReadU16(pcHeader);
    if (!Kelto_Network::IsGameStarted() && !bGuaranteed && usID != KELTO_MSG_VALIDCLIENTGUID)
        return true;
    Kelto_Message_RawHeader xHeader;
    xHeader.Read(pcHeader);
    // The sending machine goes with the message, so the server can check who sent it.
    const s32 iSourceMachine =
        m_pxMachineInfo ? Kelto_NetTransport_System::GetMachineIndex(m_pxMachineInfo) : -1;
    Kelto_Network::ReceiveRawMessage(xHeader, uDataSize != 0 ? pcDatagram + uHeaderEnd : nullptr, bGuaranteed,
                                     iSourceMachine);
    return true;
}

bool Kelto_NetConnection::HandleConnectionRequest(const u8* pcBody, u32 uBodyLength)
{
    // Only the accepting side of a connection takes requests.
    if (m_bInitiated || m_eState != KELTO_CONNECTION_CONNECTING)
        return true;
    const u16 usGameID = Kelto_NetTransport_System::Project_GetGameID();
    if (uBodyLength < 2 || Kelto_Net_ReadU16(pcBody) != usGameID)
    {
        Printf("Rejecting connection. Reason [KELTO_NDR_VERSION]");
        Reject(KELTO_NDR_VERSION);
        return true;
    }
    if (Kelto_Network::GetNumberOfMachines() >= Kelto_Network::GetMaxNumberOfMachines())
    {
        Reject(KELTO_NDR_SERVERFULL);
        return true;
    }
    const u8* pcRequest = pcBody + 2;
    const u32 uRequestLength = uBodyLength - 2;
    if (uRequestLength < KELTO_NETTRANSPORT_CONNECTION_REQUEST_SIZE)
    {
        Printf("Rejecting connection. Reason[KELTO_NDR_VERSION]");
        Reject(KELTO_NDR_VERSION);
        return true;
    }
    Printf("Received a connection request from client");
    if (uRequestLength < KELTO_NETTRANSPORT_CONNECTION_REQUEST_SIZE + Kelto_NetTransport_System::Project_GetConnectDataSize() ||
        Kelto_Net_ReadU16(pcRequest) != usGameID)
    {
        Printf("Rejecting connection. Reason [KELTO_NDR_VERSION]");
        Reject(KELTO_NDR_VERSION);
        return true;
    }
    const u32 uPlayers = Kelto_Net_ReadU16(pcRequest + 2);
    if (uPlayers > 1)
    {
        // The joiner chose what it sent: a note, and the connection ends with its rejection.
        Printf("Rejecting connection. Reason [KELTO_NDR_VERSION]: %u players in its connection request, one a "
               "machine taken",
               (unsigned)uPlayers);
        Reject(KELTO_NDR_VERSION);
        return true;
    }
    if (Kelto_Network::GetNumberOfPlayers() + uPlayers > Kelto_Network::GetMaxNumberOfPlayers())
    {
        Printf("Rejecting connection. Reason [KELTO_NDR_SERVERFULL]");
        Reject(KELTO_NDR_SERVERFULL);
        return true;
    }
    const u32 uPasswordHash = Kelto_NetTransport_System::GetPasswordHash();
    if (uPasswordHash != 0 && Kelto_Net_ReadU32(pcRequest + 4) != uPasswordHash)
    {
        Printf("Rejecting connection. Reason [KELTO_NDR_PASSWORD]");
        Reject(KELTO_NDR_PASSWORD);
        return true;
    }
    if (!Kelto_NetTransport_System::IsChallengeAnswerValid(Kelto_Net_ReadU32(pcRequest + 12)))
    {
        Printf("Rejecting connection. Reason [KELTO_NDR_WRONG_CHALLENGE_RESPONSE]");
        Reject(KELTO_NDR_WRONG_CHALLENGE_RESPONSE);
        return true;
    }
    u32 uRefusal = 0;
    if (!Kelto_NetTransport_System::Project_CheckConnectData(pcRequest + KELTO_NETTRANSPORT_CONNECTION_REQUEST_SIZE,
                                                             uRefusal))
    {
        Printf("Rejecting connection. Reason [%d]", (int)uRefusal);
        Reject(uRefusal);
        return true;
    }
    // The platform data is empty on this platform and goes nowhere.
    // With a lobby, only its players come in, each from its lobby connection's address.
    if (Kelto_Lobby_System::GetLobby())
    {
        Kelto_NetPlayerID xID;
        for (u32 u = 0; u < Kelto_NetPlayerID::NUM_WORDS; ++u)
            xID.m_auWords[u] = Kelto_Net_ReadU32(pcRequest + 16 + 4 * u);
        if (!Kelto_Lobby_System::IsPlayerInLobby(xID, m_xAddress.m_uAddress))
        {
            Printf("Rejecting connection. Reason [%d]", (int)KELTO_NDR_NOTINLOBBY);
            Reject(KELTO_NDR_NOTINLOBBY);
            return true;
        }
    }
    const char* szAddress = Kelto_NetSocket_BSD::FormatAddress(m_xAddress.m_uAddress, m_usPort);
    char szPeer[32];
    std::snprintf(szPeer, sizeof(szPeer), "%s", szAddress);
    if (Accept())
    {
        Kelto_NetTransport_System::HandleClientAccepted(this, pcRequest, 1);
        Printf("connection from %s accepted", szPeer);
        Kelto_DebugPrintf("connection from %s accepted.\n", szPeer);
    }
    else
    {
        Printf("connection from %s failed", szPeer);
        Kelto_DebugPrintf("connection from %s failed.\n", szPeer);
    }
    return true;
}

bool Kelto_NetConnection::HandleConnectionAccept()
{
    // Only the side that asked to connect is accepted.
    if (!m_bInitiated)
        return true;
    m_bAccepted = true;
    Kelto_NetTransport_System::HandleConnectResult(this, false, nullptr, 0);
    return true;
}

bool Kelto_NetConnection::HandleConnectionReject(const u8* pcBody, u32 uBodyLength)
{
    if (!m_bInitiated || m_eState != KELTO_CONNECTION_CONNECTING)
        return true;
    m_eState = KELTO_CONNECTION_CLOSED;
    Printf("Closing connection : Received a Reject connection message");
    if (SendCloseMessage(2))
    {
        const u8* pcReason = uBodyLength >= 2 ? pcBody + 2 : nullptr;
        Kelto_NetTransport_System::HandleConnectResult(this, true, pcReason, uBodyLength >= 2 ? uBodyLength - 2 : 0);
    }
    return true;
}

bool Kelto_NetConnection::HandleConnectionClose(const u8* pcBody, u32 uBodyLength)
{
    // The game ID and a 2-byte reason.
    if (uBodyLength != 4)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    m_uCloseReason = Kelto_Net_ReadU16(pcBody + 2);
    m_eState = KELTO_CONNECTION_CLOSED;
    Printf("Received close connection message. reason [%d].", (int)m_uCloseReason);
    return true;
}

bool Kelto_NetConnection::HoldConnectionClose(u16 usSN, const u8* pcBody, u32 uBodyLength)
{
    if (uBodyLength != 4)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    // The peer's close takes the serial after the last one it sent: a forger sweeping the serial
    // space lands within reach only once in every few thousand guesses.
    const u16 usAhead = SerialDistance(m_usHighestReceivedSN, usSN);
    if (usAhead == 0 || usAhead > KELTO_NETCONNECTION_CLOSE_REACH)
    {
        Drop(Kelto_NetConnection_Drop::CLOSE_OUT_OF_REACH);
        return true;
    }
    // The first close held stands for the rest: the peer answers what reaches it after its close
    // with another one, and so can a forger's second sweep.
    if (m_bCloseHeld)
        return true;
    // Its serial is not taken into the window, so the peer's own datagram of that serial still counts.
    m_bCloseHeld = true;
    m_usHeldCloseSN = usSN;
    m_usHeldCloseReason = Kelto_Net_ReadU16(pcBody + 2);
    m_uCloseHeldAt = Now();
    m_uLastCloseProbe = m_uCloseHeldAt;
    SendPing();
    return true;
}

void Kelto_NetConnection::CancelHeldClose()
{
    m_bCloseHeld = false;
    Drop(Kelto_NetConnection_Drop::CLOSE_OVERTAKEN);
}

bool Kelto_NetConnection::UpdateHeldClose()
{
    if (!m_bCloseHeld)
        return false;
    const u32 uNow = Now();
    // While the peer is still present through the lobby, whose connection an honest quit and a
    // server's drop of its player end at once, a quiet peer is only stalled: the close waits for the
    // connection's own time-out. So at a client, whose server drops it from the lobby as well.
    if (uNow - m_uCloseHeldAt < KELTO_NETCONNECTION_CLOSE_HOLD_MSECS || IsPeerPresentElsewhere())
    {
        // A peer that still runs answers one of these, since it answers a ping every half second.
        if (uNow - m_uLastCloseProbe >= KELTO_NETCONNECTION_CLOSE_PROBE_MSECS)
        {
            m_uLastCloseProbe = uNow;
            SendPing();
        }
        return false;
    }
    m_bCloseHeld = false;
    m_uCloseReason = m_usHeldCloseReason;
    m_eState = KELTO_CONNECTION_CLOSED;
    Printf("Received close connection message. reason [%d].", (int)m_uCloseReason);
    return true;
}

bool Kelto_NetConnection::HandlePing(const u8* pcBody, u32 uBodyLength)
{
    if (uBodyLength != 6)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    const u32 uNow = Now();
    if (uNow - m_uLastPongTime < KELTO_NETCONNECTION_PONG_MSECS)
        return true;
    m_uLastPongTime = uNow;
    SendSimpleMessage(KELTO_NETTRANSPORT_MSG_PONG, false, pcBody + 2, 4);
    return true;
}

bool Kelto_NetConnection::HandlePong(const u8* pcBody, u32 uBodyLength)
{
    if (uBodyLength != 6)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    // A pong carries nothing but a time, which anyone can write: only the echo of a ping this side
    // sent, taken once, says anything of the peer.
    const u32 uStamp = Kelto_Net_ReadU32(pcBody + 2);
    SentPing* pxPing = nullptr;
    for (SentPing& rxPing : m_axPings)
        if (rxPing.m_bAwaited && rxPing.m_uAt == uStamp)
            pxPing = &rxPing;
    if (!pxPing)
    {
        Drop(Kelto_NetConnection_Drop::UNASKED_PONG);
        return true;
    }
    pxPing->m_bAwaited = false;
    // An answer to a ping sent after a held close came: the peer still runs.
    if (m_bCloseHeld && (s32)(uStamp - m_uCloseHeldAt) >= 0)
        CancelHeldClose();
    if (!m_pxMachineInfo)
        return true;
    // An answer later than a connection lives unheard is no sample of its latency.
    const u32 uAge = Now() - uStamp;
    const u32 uOldest = std::max(Kelto_NetTransport_System::GetTimeout(), KELTO_NETCONNECTION_LONGEST_PING_MSECS);
    if (uAge > uOldest)
        return true;
    Kelto_NetTransport_System::AddLatencySample(this, uAge);
    return true;
}

bool Kelto_NetConnection::HandleAck(const u8* pcBody, u32 uBodyLength)
{
    // The game ID and at least one serial.
    if (uBodyLength < 4)
    {
        Drop(Kelto_NetConnection_Drop::MALFORMED);
        return true;
    }
    const u32 uCount = (uBodyLength - 2) / 2;
    for (u32 u = 0; u < uCount; ++u)
        m_xOutgoingBuffer.RemoveMessage(Kelto_Net_ReadU16(pcBody + 2 + 2 * u));
    if (m_pxMachineInfo)
        m_pxMachineInfo->m_uAcknowledged += uCount;
    return true;
}

bool Kelto_NetConnection::HandleChallengeResponse(const u8* pcBody, u32 uBodyLength)
{
    // Only a connecting client asked for a challenge.
    if (!m_bInitiated || uBodyLength < 2 + 4 + 4)
        return true;
    // Each response sends a reliable request: once accepted, a flood of forged ones (serial 0)
    // would fill the store of unacknowledged datagrams and close the connection.
    if (m_bAccepted)
    {
        Drop(Kelto_NetConnection_Drop::AFTER_ACCEPT);
        return true;
    }
    // The server answers each challenge request once; what comes beyond that answers nothing this
    // side sent, and each would send another reliable request.
    if (!m_bChallengeAwaited)
    {
        Drop(Kelto_NetConnection_Drop::NOT_ITS_STATE);
        return true;
    }
    m_bChallengeAwaited = false;
    // The platform data after the reserved bytes is empty on this platform.
    Kelto_NetTransport_System::SetCurrentChallenge(Kelto_Net_ReadU32(pcBody + 2));
    const u32 uRequestSize = Kelto_NetTransport_System::GetConnectionRequestSize();
    u8* pcPayload = static_cast<u8*>(KELTO_ALLOCATE(4 + uRequestSize));
    Kelto_Net_WriteU16(pcPayload, KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST);
    Kelto_Net_WriteU16(pcPayload + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_NetTransport_System::FillConnectionRequest(pcPayload + 4);
    const bool bSent = Send(pcPayload, (s32)(4 + uRequestSize), true);
    KELTO_DEALLOCATE(pcPayload);
    KELTO_ASSERT(bSent, "Connection request message failed.");
    m_bRequestSent = true;
    return true;
}

bool Kelto_NetConnection::TakeHandshakeHint(u16 usID)
{
    // Once the server's engine messages come, its connection stands, and the rows judge the rest.
    if (!m_bInitiated || m_uFirstEnginePosition != 0)
        return false;
    const bool bRefusal = usID == KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT || usID == KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE;
    // The server accepts only a request: an accept before this attempt sent one answers nothing.
    const bool bStrayAccept = usID == KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT && !m_bRequestSent;
    if ((!bRefusal && !bStrayAccept) || !IsPeerPresentElsewhere())
        return false;
    Drop(Kelto_NetConnection_Drop::HANDSHAKE_HINT);
    if (bRefusal)
        m_bHandshakeRetryDue = true;
    return true;
}

void Kelto_NetConnection::RestartHandshake()
{
    // Activate makes the attempt new in every part of the sequence; what tells of the connection
    // itself is kept: its machine, its drops, and how long its server has been silent, so that a
    // server that answers nothing still times the connection out.
    Kelto_NetTransport_MachineInfo* pxInfo = m_pxMachineInfo;
    const u32 uLastReceive = m_uLastReceiveTime;
    u32 auDropped[(u32)Kelto_NetConnection_Drop::COUNT];
    std::memcpy(auDropped, m_auDropped, sizeof(auDropped));
    m_xOutgoingBuffer.Clear();
    m_bActive = false;
    const Kelto_NetAddress xAddress = m_xAddress;
    Activate(m_pxSocket, xAddress, m_usPort, true);
    m_pxMachineInfo = pxInfo;
    m_uLastReceiveTime = uLastReceive;
    std::memcpy(m_auDropped, auDropped, sizeof(auDropped));
    static Kelto_ReportLimiter s_xRestarts;
    u32 uUnwritten = 0;
    if (s_xRestarts.Allow(&uUnwritten))
        Printf("A refusal or close came during the handshake while the lobby connection to the server is up: "
               "the handshake starts again (%u so far; %u more not shown).",
               (unsigned)s_xRestarts.GetCount(), (unsigned)uUnwritten);
}

bool Kelto_NetConnection::HandleNetSimSettings(const u8* pcBody, u32 uBodyLength)
{
    (void)pcBody;
    (void)uBodyLength;
    // At the server its row has dropped it already (only a server sends it). The loss simulator is a developer's tool, set at each machine with its console items. These
    // settings come with serial 0 and no secret, so anyone who knows a client's address and its
    // server's could switch a client's simulation on with all its datagrams dropped: a client
    // takes them from no one. The server still sends them (every five seconds), so nothing is noted.
    return true;
}

bool Kelto_NetConnection::HandleLatencies(const u8* pcPayload, u32 uPayloadLength)
{
    // Only a client takes its server's latency list: the id, the game id and 8 bytes per player.
    if (!m_bInitiated || uPayloadLength < 4 || (uPayloadLength - 4) % 8 != 0)
        return true;
    return Kelto_NetTransport_System::HandleOtherTransportMessage(m_xAddress, m_usPort, pcPayload, uPayloadLength);
}

void Kelto_NetConnection::ResendMessages()
{
    const u32 uNow = Now();
    bool bFailed = false;
    for (u32 u = 0; u < m_xOutgoingBuffer.GetNumberOfMessages(); ++u)
    {
        Kelto_NetTransport_OutgoingBuffer::Message* pxMessage = m_xOutgoingBuffer.GetMessage(u);
        if (!pxMessage || uNow - pxMessage->m_uSendTime <= KELTO_NETCONNECTION_RESEND_MSECS)
            continue;
        if (m_bInitiated && pxMessage->m_uLength >= KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + 2 &&
            Kelto_Net_ReadU16(pxMessage->m_pcBuffer + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE) ==
                KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST)
            m_bChallengeAwaited = true;
        const bool bSent =
            m_pxSocket && m_pxSocket->SendRawMessage(m_xAddress, m_usPort, pxMessage->m_pcBuffer, pxMessage->m_uLength, true);
        if (!bSent)
            bFailed = true;
        if (!bFailed && m_pxMachineInfo)
        {
            m_pxMachineInfo->m_uBytesOut += pxMessage->m_uLength + Kelto_NetTransport_System::GetPerPacketOverhead();
            ++m_pxMachineInfo->m_uResends;
        }
    }
}

void Kelto_NetConnection::Update()
{
    KELTO_ASSERT(m_bActive, "Net connection being used when not active");
    const u32 uNow = Now();
    if (IsTimedOut())
    {
        Printf("Connection Timed Out [%d secs / %d secs]", (int)(GetTimeSinceLastReceive() / 1000),
               (int)(Kelto_NetTransport_System::GetTimeout() / 1000));
        if (!m_bInitiated)
        {
            Printf("Closing connection : not initiated");
            m_uCloseReason = 2;
            Kelto_NetTransport_System::HandleClientConnectionClosed(this);
        }
        Close(KELTO_NETCONNECTION_TIMED_OUT_CLOSE_REASON);
        return;
    }
    if (UpdateHeldClose())
        return;
    if (m_bHandshakeRetryDue)
    {
        // A lobby connection that ended meanwhile leaves the attempt to go on, and the next refusal ends it.
        if (m_uFirstEnginePosition != 0 || !IsPeerPresentElsewhere())
            m_bHandshakeRetryDue = false;
        else if (uNow - m_uAttemptStartedAt >= KELTO_NETCONNECTION_HANDSHAKE_RETRY_MSECS)
        {
            RestartHandshake();
            return;
        }
    }
    for (bool bWaited = true; bWaited && m_uNumberOfHeld != 0;)
    {
        bWaited = false;
        for (u32 u = 0; u < m_uNumberOfHeld && !bWaited; ++u)
            bWaited = uNow - m_axHeld[u].m_uHeldAt >= KELTO_NETCONNECTION_ORDER_WAIT_MSECS;
        if (bWaited)
            ReleaseHeld(true);
    }
    if (uNow - m_uLastKeepAliveTime > KELTO_NETCONNECTION_KEEPALIVE_MSECS)
    {
        SendKeepAlive();
        m_uLastKeepAliveTime = uNow;
    }
    if (uNow - m_uLastAckTime > KELTO_NETCONNECTION_ACK_MSECS)
    {
        SendAcks();
        m_uLastAckTime = uNow;
    }
    if (uNow - m_uLastResendTime > KELTO_NETCONNECTION_RESEND_MSECS)
    {
        ResendMessages();
        m_uLastResendTime = uNow;
    }
    if (m_eState == KELTO_CONNECTION_CLOSING)
    {
        m_fCloseCountdown -= Kelto_Timers::GetFrameTime();
        if (m_fCloseCountdown <= 0.0f)
            Close(0);
    }
}

void Kelto_NetConnection::Printf(const char* szFormat, ...)
{
    char szText[256];
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vsnprintf(szText, sizeof(szText), szFormat, xArgs);
    va_end(xArgs);

    const char* szFile = Kelto_Network::IsServer() ? "logfiles\\server.txt" : "logfiles\\client.txt";
    static u32 s_uLastFrame = 0xFFFFFFFFu;
    static char s_szLastDate[64] = "";
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (uFrame != s_uLastFrame)
    {
        s_uLastFrame = uFrame;
        char szDate[64] = "";
        const std::time_t xNow = std::time(nullptr);
        std::tm xTm;
        if (localtime_r(&xNow, &xTm))
            std::strftime(szDate, sizeof(szDate), "%d/%m/%Y %H:%M:%S", &xTm);
        if (std::strcmp(szDate, s_szLastDate) != 0)
        {
            std::snprintf(s_szLastDate, sizeof(s_szLastDate), "%s", szDate);
            Kelto_LogFile_Printf(szFile, "\nframe %u: %s\n", uFrame, szDate);
        }
        else
        {
            Kelto_LogFile_Printf(szFile, "\nframe %u\n", uFrame);
        }
    }
    const s32 iMachine = m_pxMachineInfo ? Kelto_NetTransport_System::GetMachineIndex(m_pxMachineInfo) : -1;
    Kelto_LogFile_Printf(szFile, "Kelto_NetConnection[%d] : %s\n", (int)iMachine, szText);
    Kelto_DebugPrintf("Kelto_NetConnection[%d] : %s\n", (int)iMachine, szText);
}
