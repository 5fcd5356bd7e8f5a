#ifndef KELTO_NETCONNECTION_H
#define KELTO_NETCONNECTION_H

// One UDP peer of the transport. Every datagram starts with a u16 serial
// number (0: unreliable) and a u16 checksum of everything after it; then the
// u16 message ID: an engine message with its 20-byte raw header below 0xF000,
// a transport message from 0xF000 on. Reliable datagrams are numbered, stored
// until acknowledged, resent every 500 ms and de-duplicated by the receiver.
// Little-endian throughout; main thread only.

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_netaddress.h"

class Kelto_NetSocket;
struct Kelto_NetTransport_MachineInfo;

enum : u16
{
    KELTO_NETTRANSPORT_MSG_ENUMHOSTS = 0xF000,
    KELTO_NETTRANSPORT_MSG_HOSTREPLY = 0xF001,
    KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST = 0xF002,
    KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT = 0xF003,
    KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT = 0xF004,
    KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE = 0xF005,
    KELTO_NETTRANSPORT_MSG_KEEPALIVE = 0xF006,
    KELTO_NETTRANSPORT_MSG_PING = 0xF007,
    KELTO_NETTRANSPORT_MSG_PONG = 0xF008,
    KELTO_NETTRANSPORT_MSG_ACK = 0xF009,
    KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST = 0xF00A,
    KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE = 0xF00B,
    KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS = 0xF00C,
    KELTO_NETTRANSPORT_MSG_TEST_BROADCAST = 0xF00E,
    KELTO_NETTRANSPORT_MSG_CLIENTLIST = 0xF00F,
    // The LAN chat's datagrams start with its magic number.
    KELTO_NETTRANSPORT_MSG_LAN_CHAT = 0xF010,
    KELTO_NETTRANSPORT_MSG_LATENCIES = 0xF011,
};

const u32 KELTO_NETTRANSPORT_PACKET_HEADER_SIZE = 4;
const u32 KELTO_NETTRANSPORT_RAW_HEADER_SIZE = 20;
// Longest payload (everything after the serial and checksum) that carries a checksum.
const u32 KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD = 2048;
const u32 KELTO_NETWORK_BUFFER_MAX_MESSAGES = 128;
const u32 KELTO_NETTRANSPORT_BUFFER_SIZE_LIMIT = 16384;
const u32 KELTO_NETCONNECTION_MAX_EXPECTED_SNS = 64;
const u32 KELTO_NETCONNECTION_MAX_ACKS = 32;
const u32 KELTO_NETCONNECTION_MAX_SIMPLEMESSAGE_LENGTH = 256;
const u32 KELTO_NETCONNECTION_KEEPALIVE_MSECS = 1000;
// The close reason of a connection its peer let time out.
const u32 KELTO_NETCONNECTION_TIMED_OUT_CLOSE_REASON = 2;
const u32 KELTO_NETCONNECTION_ACK_MSECS = 250;
const u32 KELTO_NETCONNECTION_RESEND_MSECS = 500;
const u32 KELTO_NETCONNECTION_PONG_MSECS = 500;
// The oldest ping whose answer is a latency sample, unless the connection time-out is longer.
const u32 KELTO_NETCONNECTION_LONGEST_PING_MSECS = 20000;
// A pong is the echo of a ping this side sent: the times of the last this many are kept, each echo
// taken once (a ping every 2 s, and every 250 ms while a close is held).
const u32 KELTO_NETCONNECTION_PINGS_KEPT = 16;
// A close carries no secret, so a forger who knows a peer's address can send one with any serial.
// A close is taken only within this many serials past the highest received, and only once it has
// been held this long without the peer's traffic going on past it: its numbered traffic newer
// than the close, or an answer to a ping sent after the close came (one every PROBE_MSECS).
const u32 KELTO_NETCONNECTION_CLOSE_REACH = 8;
const u32 KELTO_NETCONNECTION_CLOSE_HOLD_MSECS = 2000;
const u32 KELTO_NETCONNECTION_CLOSE_PROBE_MSECS = 250;
// The handshake's numbered messages ride the first serials of a connection: the challenge request
// (from the joining side) and the accept (from the accepting side) the first, the connection
// requests the ones after it. Anywhere else in the serial sequence such a message is not the peer's.
const u32 KELTO_NETCONNECTION_HANDSHAKE_SERIALS = 16;
// Nothing in a rejection, a close or an accept proves it is the server's. While a joining client's
// lobby connection to its server is up (which the server's refusal of the player ends as well), one
// of those before the server's first engine message is only a hint: the client starts its handshake
// again, an attempt at most this often, until the join goes through or the lobby connection ends.
const u32 KELTO_NETCONNECTION_HANDSHAKE_RETRY_MSECS = 1000;
// Reliable engine messages are handed on in the order they were sent: one that arrives past a
// missing serial waits for it, at most this many of them, this many bytes and this long (several
// resends lost in a row at a game's pace stay within them, and what is handed on at once stays well
// within the message layer's pool). A serial that is still missing then (its sender no longer has
// it, or the peer outruns the hold) is given up, and what waited goes on in its order.
const u32 KELTO_NETCONNECTION_MAX_HELD_MESSAGES = 256;
const u32 KELTO_NETCONNECTION_MAX_HELD_BYTES = 512 * 1024;
const u32 KELTO_NETCONNECTION_ORDER_WAIT_MSECS = 5000;

// An acknowledgement is a delivery: a serial is acknowledged only when its message is taken now, or
// was taken within this many serials behind the highest received (a true duplicate, whose
// acknowledgement was lost: a sender at full speed runs a few thousand serials on before its resend).
// Whatever else comes is dropped unacknowledged, so the peer keeps it and sends it again.
const u32 KELTO_NETCONNECTION_DUPLICATE_REACH = 0x4000;
// A duplicate is the same datagram: the checksums of the datagrams taken at each serial within reach
// are kept, and one at a taken serial with another checksum is a message of its own (a forger can
// take any serial ahead of a quiet peer before the peer gets there). The first ones taken at a serial
// are kept for good, the last place goes to the newest.
const u32 KELTO_NETCONNECTION_CHECKSUMS_KEPT = 8;
// A dropped serial that comes again after a resend's gap, near where the window stood within the last
// TRAIL_MSECS but no longer stands, is the peer's own sequence (a forger's sweep carried the window
// off): the window goes back to where the peer stands. A blind forger never saw where the window
// stood, so its far serials, sent twice, move nothing.
const u32 KELTO_NETCONNECTION_FAR_SERIALS = 8;
const u32 KELTO_NETCONNECTION_FAR_SERIAL_MEMORY_MSECS = 2000;
const u32 KELTO_NETCONNECTION_RESEND_GAP_MSECS = 250;
const u32 KELTO_NETCONNECTION_TRAIL_ENTRIES = 64;
const u32 KELTO_NETCONNECTION_TRAIL_SPACING_MSECS = 500;
const u32 KELTO_NETCONNECTION_TRAIL_MSECS = 32000;
// How far from a former place of the window the peer's resends lie: behind it what it still awaited,
// ahead of it what the peer's store holds.
const u32 KELTO_NETCONNECTION_TRAIL_REACH_BEHIND = 64;
const u32 KELTO_NETCONNECTION_TRAIL_REACH_AHEAD = 192;
// Only while the window has taken no new serial for this long: a peer that sends fast has old
// duplicates far behind, and its window moves all the while.
const u32 KELTO_NETCONNECTION_WINDOW_QUIET_MSECS = 500;

// Size of the fixed part of a connection request (after the id and game id).
const u32 KELTO_NETTRANSPORT_CONNECTION_REQUEST_SIZE = 64;

// Why a datagram that came from a connection's peer address was dropped. A source address
// proves nothing (any machine on the network can forge it), so none of these closes the
// connection: each is counted and noted, and the connection ends on its own close or its time-out.
enum class Kelto_NetConnection_Drop : u32
{
    BAD_CHECKSUM = 0, // the checksum does not match, or the payload is too long to carry one
    MALFORMED,        // too short for its header, or an engine message whose size disagrees with it
    OUTSIDE_WINDOW,   // a serial further ahead than the awaited serials reach
    UNNUMBERED_CLOSE, // a close or rejection with serial 0 once the peer's numbered traffic has begun
    CLOSE_OUT_OF_REACH, // a numbered close not within a few serials past the highest received
    CLOSE_OVERTAKEN,  // a held close after which the peer's traffic went on
    AFTER_ACCEPT,     // a handshake message once accepted (at a server: past the peer's first engine message)
    NOT_ITS_STATE,    // a control message the peer never sends with that serial, in this state or to this side
    UNKNOWN_ID,       // a transport ID no row of the transport table lists
    BEHIND_WINDOW,    // a serial further behind the highest received than the awaited serials reach
    UNASKED_PONG,     // a pong that echoes none of the last pings this side sent, or one already echoed
    SEARCH,           // a search or its reply, which only the socket answers, for a sender without a connection
    HANDSHAKE_HINT,   // at a joining client whose lobby connection is up: a refusal, a close, or an accept before its request
    COUNT
};

// The transport table: one row for every message ID the transport knows, saying who sends it over a
// connection, which serials it may carry and in which state of the connection. Every datagram on a
// connection, numbered or not, is judged by its row before any handler reads it: a numbered one whose
// row does not allow it (or whose ID has no row) is dropped before its serial is taken.
enum class Kelto_NetTransport_Sender : u8
{
    SERVER, // the side that accepts connections
    CLIENT, // the side that asks to connect
    EITHER,
    NOBODY, // a name only: never sent
};
enum class Kelto_NetTransport_Serial : u8
{
    NONE,      // serial 0 only
    FIRST,     // the sender's first serial only
    REFUSAL,   // the sender's first serial, or serial 0 before the peer's numbered traffic
    HANDSHAKE, // the sender's serials after its first, within the connection's first 16
    CLOSE,     // a few serials past the highest received, held until the peer is seen gone; or serial 0
               // before the peer's numbered traffic
    ANY,       // 0, or any serial within the window
};
enum class Kelto_NetTransport_State : u8
{
    ANY,           // whatever the connection's state
    BEFORE_ACCEPT, // until the connection is accepted (once it is, only the sender's duplicates are acknowledged)
    ACCEPTED,      // once the connection is accepted
    NO_CONNECTION, // answered by the socket for a sender without a connection; dropped on a connection
};
struct Kelto_NetTransport_Row
{
    u16 usFirstID;
    u16 usLastID;
    const char* szName;
    Kelto_NetTransport_Sender eSender;
    Kelto_NetTransport_Serial eSerial;
    Kelto_NetTransport_State eState;
    // What the row's datagram must hold and where it goes, once its row allows it.
    const char* szJudge;
};
class Kelto_NetTransport_Table
{
public:
    static const Kelto_NetTransport_Row* GetRows(u32& ruCount);
    // Null for an ID no row lists.
    static const Kelto_NetTransport_Row* Find(u16 usID);
    // The texts docs/server.md shows for a row's columns.
    static const char* DescribeSender(Kelto_NetTransport_Sender eSender);
    static const char* DescribeSerial(Kelto_NetTransport_Serial eSerial);
    static const char* DescribeState(Kelto_NetTransport_State eState);
};

enum Kelto_NetConnection_State
{
    KELTO_CONNECTION_CONNECTING = 0,
    KELTO_CONNECTION_CONNECTED = 1,
    KELTO_CONNECTION_CLOSING = 2,
    KELTO_CONNECTION_CLOSED = 3,
};

// Little-endian field access on datagram bytes.
inline u16 Kelto_Net_ReadU16(const u8* pc) { return (u16)(pc[0] | (pc[1] << 8)); }
inline u32 Kelto_Net_ReadU32(const u8* pc)
{
    return (u32)pc[0] | ((u32)pc[1] << 8) | ((u32)pc[2] << 16) | ((u32)pc[3] << 24);
}
inline void Kelto_Net_WriteU16(u8* pc, u16 us)
{
    pc[0] = (u8)us;
    pc[1] = (u8)(us >> 8);
}
inline void Kelto_Net_WriteU32(u8* pc, u32 u)
{
    pc[0] = (u8)u;
    pc[1] = (u8)(u >> 8);
    pc[2] = (u8)(u >> 16);
    pc[3] = (u8)(u >> 24);
}

// The store of a connection's unacknowledged reliable datagrams: at most 128
// of them and 16384 bytes, found by serial through an unbalanced search tree.
class Kelto_NetTransport_OutgoingBuffer
{
public:
    struct Message
    {
        u32 m_uSendTime;
        u8* m_pcBuffer;
        u32 m_uLength;
        u16 m_usSN;
        bool IsValid() const { return m_uLength != 0 && m_pcBuffer && Kelto_Net_ReadU16(m_pcBuffer) != 0; }
    };

    Kelto_NetTransport_OutgoingBuffer();
    ~Kelto_NetTransport_OutgoingBuffer();
    Kelto_NetTransport_OutgoingBuffer(const Kelto_NetTransport_OutgoingBuffer&) = delete;
    Kelto_NetTransport_OutgoingBuffer& operator=(const Kelto_NetTransport_OutgoingBuffer&) = delete;

    // Takes the datagram (allocated with KELTO_ALLOCATE) when it answers true.
    bool AddMessage(u32 uTime, u8* pcDatagram, u32 uLength);
    void RemoveMessage(u16 usSN);
    // Null for an index out of range or an invalid slot.
    Message* GetMessage(u32 uIndex);
    u32 GetNumberOfMessages() const { return m_uNumberOfMessages; }
    u32 GetTotalMessageSize() const { return m_uTotalMessageSize; }
    void Clear();
    f32 GetFillLevel() const { return m_fFillLevel; }
    f32 GetPeakFillLevel(bool bReset);
    void DumpContents() const;
    // Checks every slot and the tree; reports "Message is invalid." for a bad one.
    void Validate();
    // Overflows of any connection's buffer since the start (or the last reset); only the first
    // writes the buffer's contents.
    static u32 GetNumOverflows() { return s_uOverflows.load(std::memory_order_relaxed); }
    static void ResetOverflows();

private:
    struct Node
    {
        u16 m_usSN;
        u16 m_usSlot;
        s16 m_sLeft;
        s16 m_sRight;
    };
    s16* FindLink(u16 usSN);
    void UpdateFillLevel();
    // Lists the messages packed in one stored datagram of at least the two headers.
    static void DumpPackedEntries(const u8* pucDatagram, u32 uLength);

    static std::atomic<u32> s_uOverflows;
    static Kelto_ReportLimiter s_xOverflowReports;
    static Kelto_ReportLimiter s_xOverflowLines;

    Message m_axMessageBuffer[KELTO_NETWORK_BUFFER_MAX_MESSAGES];
    Node m_axNodes[KELTO_NETWORK_BUFFER_MAX_MESSAGES];
    s16 m_sRoot;
    s16 m_sFreeNode;
    u32 m_uNumberOfMessages;
    u32 m_uTotalMessageSize;
    f32 m_fFillLevel;
    f32 m_fPeakFillLevel;
};

class Kelto_NetConnection
{
public:
    Kelto_NetConnection();
    ~Kelto_NetConnection();
    Kelto_NetConnection(const Kelto_NetConnection&) = delete;
    Kelto_NetConnection& operator=(const Kelto_NetConnection&) = delete;

    u32 Activate(Kelto_NetSocket* pxSocket, const Kelto_NetAddress& rxAddress, u16 usPort, bool bInitiated);
    void Deactivate();
    bool IsActive() const { return m_bActive; }
    Kelto_NetConnection_State GetState() const { return m_eState; }
    u32 GetActivationResult() const { return m_uActivationResult; }
    u32 GetTimeSinceLastReceive() const;
    bool IsTimedOut() const;
    bool IsInitiated() const { return m_bInitiated; }
    const Kelto_NetAddress& GetAddress() const { return m_xAddress; }
    u16 GetPort() const { return m_usPort; }
    u32 GetCloseReason() const { return m_uCloseReason; }
    void SetCloseReason(u32 uReason) { m_uCloseReason = uReason; }
    // Whether this side ended the connection (a time-out, a removal, a reject), after a handshake
    // this side accepted.
    bool WasDroppedHere() const { return m_bClosedHere && m_bAccepted && !m_bInitiated; }
    Kelto_NetTransport_MachineInfo* GetMachineInfo() const { return m_pxMachineInfo; }
    void SetMachineInfo(Kelto_NetTransport_MachineInfo* pxInfo) { m_pxMachineInfo = pxInfo; }
    Kelto_NetTransport_OutgoingBuffer& GetOutgoingBuffer() { return m_xOutgoingBuffer; }

    bool Accept();
    bool Close(u32 uReason);
    void SetClosed(f32 fSeconds);
    void Reject(u32 uReason);
    bool SendCloseMessage(u32 uReason);
    bool SendKeepAlive();
    bool SendPing();
    void SendAcks();
    bool SendSimpleMessage(u16 usID, bool bReliable, const void* pData, u32 uSize);
    bool Send(const void* pPayload, s32 iLength, bool bReliable);
    bool ReceiveMessage(const u8* pcDatagram, u32 uLength);
    // Counts a datagram from the peer's address that is not the peer's traffic, with a
    // rate-limited line in the connection's log; the connection goes on.
    void Drop(Kelto_NetConnection_Drop eWhy);
    u32 GetNumberOfDropped(Kelto_NetConnection_Drop eWhy) const { return m_auDropped[(u32)eWhy]; }
    void Update();
    void Printf(const char* szFormat, ...);
    // Whether a numbered close is held, waiting to see whether the peer's traffic goes on.
    bool IsCloseHeld() const { return m_bCloseHeld; }

    // True when the serial is to be dropped: a duplicate (the serial taken with this checksum), or
    // beyond the window (counted as dropped).
    bool CheckSerialNumber(u16 usSN, u16 usChecksum = 0);
    u16 GetNextSerialNumber();
    u16 GetLastSentSerialNumber() const { return m_usLastSentSN; }
    u32 GetNumberOfExpectedSNs() const { return m_uNumberOfExpectedSNs; }
    u16 GetHighestReceivedSN() const { return m_usHighestReceivedSN; }
    u32 GetNumberOfPendingAcks() const { return m_uNumberOfPendingAcks; }
    // Reliable engine messages that arrived past a missing serial and wait for it.
    u32 GetNumberOfHeldMessages() const { return m_uNumberOfHeld; }

    // Whether the serial sequence ever produces this value after the first one.
    static bool IsSerialNumberUsed(u16 usSN) { return usSN != 0 && usSN != 0xFEFD && usSN != 0xFDFC; }

private:
    void ResendMessages();
    bool HandleConnectionRequest(const u8* pcBody, u32 uBodyLength);
    bool HandleConnectionAccept();
    bool HandleConnectionReject(const u8* pcBody, u32 uBodyLength);
    bool HandleConnectionClose(const u8* pcBody, u32 uBodyLength);
    // A numbered close once the peer's numbered traffic has begun: held, or dropped when its
    // serial is out of reach.
    bool HoldConnectionClose(u16 usSN, const u8* pcBody, u32 uBodyLength);
    // Ends a held close when the peer's traffic has gone on past it (counted as dropped).
    void CancelHeldClose();
    // Takes a held close once it has waited out its hold: true when the connection closed.
    bool UpdateHeldClose();
    bool HandlePing(const u8* pcBody, u32 uBodyLength);
    bool HandlePong(const u8* pcBody, u32 uBodyLength);
    bool HandleAck(const u8* pcBody, u32 uBodyLength);
    bool HandleChallengeResponse(const u8* pcBody, u32 uBodyLength);
    // At a joining client whose lobby connection is up, before the server's first engine message: a
    // rejection or close marks the handshake to start again, an accept before this attempt's
    // request is stray. True when the datagram was taken as such a hint (counted as dropped).
    bool TakeHandshakeHint(u16 usID);
    // The joining side's handshake from its start, as a new connection to the same peer: what the
    // attempt before it sent and took is forgotten; the connection's place and counts stay.
    void RestartHandshake();
    bool HandleNetSimSettings(const u8* pcBody, u32 uBodyLength);
    bool HandleLatencies(const u8* pcPayload, u32 uPayloadLength);
    bool ReceiveEngineMessage(const u8* pcDatagram, u32 uLength, bool bGuaranteed);
    // Why a numbered datagram is not the peer's, judged before its serial is taken (COUNT: it may be).
    Kelto_NetConnection_Drop JudgeNumbered(u16 usSN, u16 usID, const u8* pcDatagram, u32 uLength) const;
    // Why a datagram with serial 0 is not the peer's, judged by its row before any handler (COUNT: it may be).
    Kelto_NetConnection_Drop JudgeUnnumbered(u16 usID) const;
    // Where a serial lies in the peer's whole sequence: 0 is the start (nothing received), its first
    // serial is 1. A serial further behind than the sequence has come gives 0xFFFFFFFF.
    u32 GetSerialPosition(u16 usSN) const;
    // Whether a missing serial sent before this one is still awaited for the order's sake.
    bool IsOrderBlocked(u32 uPosition) const;
    // Hands on a reliable engine message just taken, or keeps it until what was sent before it came.
    bool DeliverInOrder(const u8* pcDatagram, u32 uLength, u16 usSN);
    // Hands on the held messages nothing awaited precedes; with bGiveUp, the oldest goes on anyway.
    void ReleaseHeld(bool bGiveUp);
    void FreeHeld();
    // Whether a held close may be taken yet: not while the peer is still present through the lobby's
    // own connection (its player at the server, its server at a client), which ends at once on an
    // honest quit and with a server's drop of the player.
    bool IsPeerPresentElsewhere() const;
    // Sends a close or rejection once, unstored, with the next serial: a serial in the peer's
    // window is what tells it from a forged one.
    bool SendNumberedOnce(const u8* pcPayload, u32 uLength);
    bool SendClose(u16 usReason);
    void RemoveExpected(u32 uIndex);
    // A serial the window does not take: true when it is the peer's resend and the window went back to it.
    bool NoteFarSerial(u16 usSN);
    bool IsWindowQuiet() const;
    // Drops a serial the window does not take, unacknowledged, unless it brings the window back:
    // CheckSerialNumber's answer for it.
    bool DropUntaken(u16 usSN, u16 usChecksum, Kelto_NetConnection_Drop eWhy);
    void Acknowledge(u16 usSN);
    // Whether a message was taken at the serial: known within DUPLICATE_REACH behind the highest.
    bool WasTaken(u16 usSN) const;
    // Whether the datagram with this checksum is one taken at the serial.
    bool WasTakenAs(u16 usSN, u16 usChecksum) const;
    void MarkTaken(u16 usSN, u16 usChecksum);
    // Moves the highest received serial on, forgetting what was taken at the serials it passes.
    void AdvanceWindow(u16 usSN, u16 usAhead, u16 usChecksum);
    // Whether the serial lies where the peer's sequence stood lately, with the window since gone elsewhere.
    bool IsNearFormerWindow(u16 usSN) const;

    Kelto_NetAddress m_xAddress;
    u16 m_usPort;
    Kelto_NetSocket* m_pxSocket;
    Kelto_NetConnection_State m_eState;
    u32 m_uActivationResult;
    u32 m_uCloseReason;
    Kelto_NetTransport_MachineInfo* m_pxMachineInfo;
    Kelto_NetTransport_OutgoingBuffer m_xOutgoingBuffer;
    bool m_bInitiated;
    bool m_bActive;
    u16 m_usLastSentSN;
    u32 m_uLastReceiveTime;
    u32 m_uLastKeepAliveTime;
    u32 m_uLastPongTime;
    // The times of the last pings sent that no pong has echoed yet.
    struct SentPing
    {
        u32 m_uAt;
        bool m_bAwaited;
    };
    SentPing m_axPings[KELTO_NETCONNECTION_PINGS_KEPT];
    u32 m_uNextPing;
    u16 m_ausNBOReceivedSNs[2 + KELTO_NETCONNECTION_MAX_ACKS];
    u32 m_uNumberOfPendingAcks;
    u32 m_uLastAckTime;
    u32 m_uLastResendTime;
    u32 m_uNumberOfExpectedSNs;
    u16 m_ausExpectedSNs[KELTO_NETCONNECTION_MAX_EXPECTED_SNS];
    u16 m_usHighestReceivedSN;
    // Whether a numbered datagram of the peer has been taken: from then on only a numbered close counts.
    bool m_bNumberedReceived;
    u32 m_auDropped[(u32)Kelto_NetConnection_Drop::COUNT];
    f32 m_fCloseCountdown;
    u8* m_pcClientRequestData;
    // Whether the handshake is over: this side accepted the peer, or the peer accepted it.
    bool m_bAccepted;
    bool m_bClosedHere = false;
    bool m_bCloseHeld;
    u16 m_usHeldCloseSN;
    u16 m_usHeldCloseReason;
    u32 m_uCloseHeldAt;
    u32 m_uLastCloseProbe;
    // How far the peer's highest serial has moved since the start, wraps included.
    u32 m_uPeerSerialTravel;
    // Missing serials before this position no longer hold up the order (given up).
    u32 m_uOrderedFrom;
    // Whether the peer's connection request came: its first serial was then its challenge request.
    bool m_bRequestTaken;
    // A joining side's attempt: whether a challenge request went out since the last challenge
    // response was taken (each answers one), whether its connection request went, whether a hint
    // asks for the handshake again, and when the attempt began.
    bool m_bChallengeAwaited = false;
    bool m_bRequestSent = false;
    bool m_bHandshakeRetryDue = false;
    u32 m_uAttemptStartedAt = 0;
    // Where the peer's first numbered engine message lies (0: none yet); its handshake lies before it.
    u32 m_uFirstEnginePosition;
    // Far serials dropped unacknowledged lately, to tell the peer's resends from a forger's sweep.
    struct FarSerial
    {
        u16 m_usSN;
        bool m_bUsed;
        u32 m_uSeenAt;
    };
    FarSerial m_axFarSerials[KELTO_NETCONNECTION_FAR_SERIALS];
    // When the window last took a serial newer than its highest.
    u32 m_uLastNewSerialAt;
    // By a serial's low bits: how many datagrams were taken at it (0: none) and their checksums.
    u8 m_aucTakenCount[KELTO_NETCONNECTION_DUPLICATE_REACH];
    u16 m_ausTakenChecksums[KELTO_NETCONNECTION_DUPLICATE_REACH][KELTO_NETCONNECTION_CHECKSUMS_KEPT];
    // Where the highest received serial stood lately, one place every TRAIL_SPACING_MSECS it moved.
    struct TrailPlace
    {
        u16 m_usSN;
        bool m_bUsed;
        u32 m_uAt;
    };
    TrailPlace m_axTrail[KELTO_NETCONNECTION_TRAIL_ENTRIES];
    u32 m_uTrailNext;
    u32 m_uLastTrailAt;
    struct HeldMessage
    {
        u8* m_pcDatagram;
        u32 m_uLength;
        u32 m_uPosition;
        u32 m_uHeldAt;
    };
    // Kept in send order.
    HeldMessage m_axHeld[KELTO_NETCONNECTION_MAX_HELD_MESSAGES + 1];
    u32 m_uNumberOfHeld;
    u32 m_uHeldBytes;
};

#endif
