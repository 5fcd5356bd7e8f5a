/*
 * Runs a connection protocol over Steam peer messages, with a client socket at one end and a
 * listener holding a record per sender at the other. DispatchIncoming stores arriving bytes in the
 * connection's buffer, and Update drains it into HandleMessage, so messages are handled there and
 * not on arrival. The handshake goes challenge, challenge response, optional ticket exchange,
 * connect data, connect response, and the state on each side decides which handshake message it
 * takes next. Static tables of sockets and listeners route messages and let authentication
 * callbacks check that their target is still listed.
 */
#include "kelto/pc/network/steamworks/kelto_steamreliablesocket.h"

#include <cstring>
#include <new>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

namespace
{
// Allowed for one handshake step, not for the whole handshake, because sending a step refills the
// timer. A client that sends challenge, auth data and connect data can therefore take close to 60
// in total.
constexpr f32 kfHandshakeTime = 20.0f;
constexpr f32 kfDisconnectTime = 5.0f;
// Restarted by ordinary traffic too, so a keep-alive goes out only after this end has sent nothing
// on the connection for the whole period.
constexpr f32 kfKeepAliveTime = 30.0f;
constexpr u32 kuHeaderSize = Kelto_SteamP2PReliableSocketMsg::GetHeaderSize();
// Sizes the outgoing stack buffer and also caps what Queue accepts, so both ends have to agree on
// this struct.
constexpr u32 kuMaxMessage = sizeof(Kelto_SteamP2PReliableSocketMsg);
// Each buffered message is preceded by the length it arrived with.
constexpr u32 kuLengthSize = 4;
constexpr s32 kiAuthResponseOK = 0;
constexpr s32 kiAuthResponseTicketCanceled = 6;
// The transport checksums at most this many bytes.
constexpr u32 kuMaxChecksummed = 2048;

// Live entries are packed at 0 to count - 1, in no lasting order since removal moves the last one.
// The tables do not own the objects; constructors add them and destructors remove them.
Kelto_SteamReliableSocket* s_apxSockets[uKELTO_PC_STEAMWORKS_MAX_RELIABLE_CONNECTIONS] = {};
u32 s_uNumSockets = 0;
Kelto_SteamReliableSocket_Listener* s_apxListeners[uKELTO_PC_STEAMWORKS_MAX_RELIABLE_CONNECTIONS] = {};
u32 s_uNumListeners = 0;
// Shared by the listeners, so two of them do not hand out the same number side by side. It is
// raised before use, which makes the first ID 1.
u32 s_uLastConnectionID = 0;

u16 ReadU16(const u8* puc)
{
    // Built byte by byte, low byte first, so neither alignment nor the host's byte order matters:
    // the bytes 34 12 read as 0x1234.
    return (u16)(puc[0] | (puc[1] << 8));
}
void WriteU16(u8* puc, u16 us)
{
    puc[0] = (u8)us;
    puc[1] = (u8)(us >> 8);
}

// A full table refuses the instance, which then receives no dispatched messages and fails
// IsRegistered.
template <class T> bool AddInstance(T** ppxTable, u32& ruCount, T* pxInstance)
{
    if (ruCount >= uKELTO_PC_STEAMWORKS_MAX_RELIABLE_CONNECTIONS)
    {
        KELTO_ASSERT(false, "too many steam reliable socket instances");
        return false;
    }
    ppxTable[ruCount++] = pxInstance;
    return true;
}

template <class T> void RemoveInstance(T** ppxTable, u32& ruCount, T* pxInstance)
{
    for (u32 u = 0; u < ruCount; ++u)
    {
        if (ppxTable[u] == pxInstance)
        {
            // The last entry fills the gap instead of the rest being shifted: removing A from A B
            // C leaves C B. When the removed entry is itself the last, it is copied onto itself
            // and then cleared. Code that walks a table must not rely on its order across a
            // removal.
            ppxTable[u] = ppxTable[--ruCount];
            ppxTable[ruCount] = nullptr;
            return;
        }
    }
    KELTO_ASSERT(false, "reliable socket not found in list");
}

template <class T> bool IsInTable(T* const* ppxTable, u32 uCount, const T* pxInstance)
{
    for (u32 u = 0; u < uCount; ++u)
        if (ppxTable[u] == pxInstance)
            return true;
    return false;
}

bool HasNetworking()
{
    if (Kelto_PC_SteamAPI().SteamNetworking())
        return true;
    KELTO_ASSERT(false, "Steam networking API not available");
    return false;
}

// Builds and sends one socket message as a reliable peer message; false when it
// could not be built or sent.
bool SendSocketMessage(u64 uSteamID, u16 usPort, u16 usKind, const Kelto_NetAddress& rxAddress, u16 usType,
                       u16 usValue, const void* pvBody, u32 uBodySize)
{
    // Checked before anything is written, because the body is copied into a fixed buffer on the
    // stack.
    if (uBodySize > uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_MESSAGE_SIZE)
    {
        KELTO_ASSERT(false, "message too big");
        return false;
    }
    u8 aucMessage[kuMaxMessage];
    // The header is type at byte 0, value at 2, body size at 4 and checksum at 6, each low byte
    // first, with the body after it. HandleAll reads the same offsets, so the two have to change
    // together.
    WriteU16(aucMessage, usType);
    WriteU16(aucMessage + 2, usValue);
    WriteU16(aucMessage + 4, (u16)uBodySize);
    const u8* pucBody = static_cast<const u8*>(pvBody);
    // An empty body, or one over the limit, carries a checksum of 0: 2048 bytes are summed, 2049
    // are not.
    WriteU16(aucMessage + 6, (uBodySize > 0 && uBodySize <= kuMaxChecksummed && pucBody)
                                 ? Kelto_NetTransport_System::CalculateChecksum(pucBody, uBodySize)
                                 : 0);
    if (uBodySize > 0 && pucBody)
        std::memcpy(aucMessage + kuHeaderSize, pucBody, uBodySize);
    // Counted before the send, so the machine's totals include messages that then fail to go out.
    Kelto_ReliableSocket::AddMachineBytes(rxAddress, kuHeaderSize + uBodySize, Kelto_ReliableSocket::DIRECTION_SENT);
    return Kelto_PC_SteamworksClient::SendPeerMessage(uSteamID, usPort, usKind, aucMessage, kuHeaderSize + uBodySize,
                                                      true);
}

// The authentication data of a message, or null (reported) when the body is not exactly its used size.
bool ReadAuthData(const Kelto_SteamP2PReliableSocketMsg& rxMsg, Kelto_SteamP2PReliableSocketAuthData& rxOut)
{
    // Checked in two stages. The fixed part must be present before its fields are read, and then
    // the ticket size must fit the array and account for the rest of the body exactly. The ticket
    // is copied only after both; on false rxOut may be partly filled and must not be used.
    bool bValid = rxMsg.usBodySize >= Kelto_SteamP2PReliableSocketAuthData::kuFixedSize;
    if (bValid)
    {
        std::memcpy(&rxOut.uSteamID, rxMsg.aucBody, 8);
        rxOut.bAuthRequested = rxMsg.aucBody[8];
        rxOut.usTicketSize = ReadU16(rxMsg.aucBody + 10);
        bValid = rxOut.usTicketSize <= Kelto_SteamP2PReliableSocketAuthData::kuMaxTicketSize &&
                 rxMsg.usBodySize == rxOut.GetUsedSize();
    }
    if (!bValid)
    {
        KELTO_NET_REPORT("unexpected auth data size");
        return false;
    }
    std::memcpy(rxOut.aucTicket, rxMsg.aucBody + Kelto_SteamP2PReliableSocketAuthData::kuFixedSize,
                rxOut.usTicketSize);
    return true;
}

u32 WriteAuthData(u8* pucOut, u64 uSteamID, bool bAuthRequested, const void* pvTicket, u32 uTicketSize)
{
    // The ID is copied in host byte order, unlike the 16-bit fields, and ReadAuthData copies it
    // back the same way.
    std::memcpy(pucOut, &uSteamID, 8);
    pucOut[8] = bAuthRequested ? 1 : 0;
    // Byte 9 is an unused gap between the flag and the size. It is zeroed so that no leftover
    // stack content is sent.
    pucOut[9] = 0;
    WriteU16(pucOut + 10, (u16)uTicketSize);
    // When no ticket is wanted the listener passes an array it never filled, with size 0, so the
    // array must not be read then.
    if (uTicketSize > 0)
        std::memcpy(pucOut + Kelto_SteamP2PReliableSocketAuthData::kuFixedSize, pvTicket, uTicketSize);
    return Kelto_SteamP2PReliableSocketAuthData::kuFixedSize + uTicketSize;
}

// A ticket made for the peer, copied out; false when none could be made.
bool MakeTicket(u64 uPeer, u8* pucOut, u32* puSize)
{
    const void* pvTicket = nullptr;
    u32 uSize = 0;
    // The size test matters because both callers pass an array of exactly the largest ticket size.
    // The outputs are written only when the whole chain succeeds.
    if (!Kelto_PC_SteamworksClient::CreateAuthTicket(uPeer) ||
        !Kelto_PC_SteamworksClient::GetAuthTicket(uPeer, &pvTicket, &uSize) || !pvTicket ||
        uSize > Kelto_SteamP2PReliableSocketAuthData::kuMaxTicketSize)
        return false;
    std::memcpy(pucOut, pvTicket, uSize);
    *puSize = uSize;
    return true;
}

bool CheckBodySize(const Kelto_SteamP2PReliableSocketMsg& rxMsg, u32 uExpected)
{
    // The match is exact, so a body that is too long is refused as well as one that is too short.
    // After it, callers can read their fixed number of bytes without another check.
    if (rxMsg.usBodySize == uExpected)
        return true;
    KELTO_NET_REPORT("Invalid message payload. Size of data (%d) does not match type (%d)", (s32)rxMsg.usBodySize,
                     (s32)uExpected);
    return false;
}

u64 SteamIDOf(u32 uLow, u32 uHigh)
{
    // Authentication callbacks deliver the ID in two halves: low 5 and high 2 give
    // 0x0000000200000005. The high half is widened before the shift, as shifting a 32-bit value by
    // 32 is undefined.
    return (u64)uLow | ((u64)uHigh << 32);
}
} // namespace

// ---------------------------------------------------------------------------
// Receive buffer

Kelto_SteamReliableSocket_Buffer::Kelto_SteamReliableSocket_Buffer()
{
    m_pcBuffer = new u8[kuSize];
    // Marks the end of the used bytes, so the buffer is empty when it equals m_pcBuffer. The
    // allocation is made once and does not grow.
    m_pcBufferPos = m_pcBuffer;
}

Kelto_SteamReliableSocket_Buffer::~Kelto_SteamReliableSocket_Buffer()
{
    delete[] m_pcBuffer;
}

bool Kelto_SteamReliableSocket_Buffer::Queue(const void* pvData, u32 uSize)
{
    // HandleAll depends on both limits: the lower one lets it read the header fields, the upper
    // one keeps the body within its local message.
    if (uSize < kuHeaderSize || uSize > kuMaxMessage)
    {
        KELTO_NET_REPORT("message too big");
        return false;
    }
    const std::size_t uUsed = (std::size_t)(m_pcBufferPos - m_pcBuffer);
    // A message that does not fit whole is not stored and the buffer stays as it was. With 100
    // bytes used, a 50-byte message moves the position to 154, its 4-byte length included.
    if (uUsed + kuLengthSize + uSize > kuSize)
        return false;
    std::memcpy(m_pcBufferPos, &uSize, kuLengthSize);
    std::memcpy(m_pcBufferPos + kuLengthSize, pvData, uSize);
    m_pcBufferPos += kuLengthSize + uSize;
    ++m_uNumMessages;
    return true;
}

// Walks the length-prefixed messages in arrival order, then empties the buffer. Messages left
// unread because the stop flag was raised are thrown away with the rest.
void Kelto_SteamReliableSocket_Buffer::HandleAll(void* pvOwner, Handler pfHandler, const bool* pbStop)
{
    const u8* pcRead = m_pcBuffer;
    const u8* const pcEnd = m_pcBufferPos;
    Kelto_SteamP2PReliableSocketMsg xMsg;
    // The flag is read again before each message, so a handler that ends the connection keeps the
    // following messages from being handled.
    for (u32 u = 0; u < m_uNumMessages && !(pbStop && *pbStop) && pcRead + kuLengthSize <= pcEnd; ++u)
    {
        u32 uLength = 0;
        std::memcpy(&uLength, pcRead, kuLengthSize);
        const u8* pcMessage = pcRead + kuLengthSize;
        // Compares with the bytes left instead of adding to the pointer first, so an oversized
        // length does not form a pointer past the buffer.
        if (uLength > (std::size_t)(pcEnd - pcMessage))
            break;
        // Moved on before the header is checked, so that a mismatched message is skipped and the
        // walk goes on with the next one.
        pcRead = pcMessage + uLength;
        // The header's body size must account for exactly the bytes that arrived: a message
        // announcing more would be read past its end.
        const u16 usBodySize = ReadU16(pcMessage + 4);
        if (kuHeaderSize + usBodySize != uLength)
            continue;
        xMsg.usType = ReadU16(pcMessage);
        xMsg.usValue = ReadU16(pcMessage + 2);
        xMsg.usBodySize = usBodySize;
        xMsg.usChecksum = ReadU16(pcMessage + 6);
        std::memcpy(xMsg.aucBody, pcMessage + kuHeaderSize, usBodySize);
        // xMsg is reused for the next message, so a handler must copy what it wants to keep. Bytes
        // of aucBody past usBodySize may be left from an earlier, longer message.
        pfHandler(pvOwner, xMsg);
    }
    KELTO_ASSERT(pcRead == pcEnd || (pbStop && *pbStop), "didn't empty buffer");
    m_pcBufferPos = m_pcBuffer;
    m_uNumMessages = 0;
}

// ---------------------------------------------------------------------------
// Client socket

struct Kelto_SteamReliableSocket_Internal
{
    // Bridges the client code's callback to the socket that was passed as pvUser. One outcome ends
    // the wait, so both registrations are cleared before the socket acts on it.
    static void ClientAuthSucceeded(u32 uLow, u32 uHigh, void* pvUser)
    {
        Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(false, nullptr);
        Kelto_PC_SteamworksClient::ClearAuthFailedCallback(false, nullptr);
        Kelto_SteamReliableSocket* pxSocket = static_cast<Kelto_SteamReliableSocket*>(pvUser);
        // The ID test drops an outcome for a peer this socket has already left, since Disconnect
        // resets the address and a new Connect may have set another.
        if (pxSocket && pxSocket->IsRegistered() && SteamIDOf(uLow, uHigh) == pxSocket->m_xAddress.m_uSteamID)
            pxSocket->SendPeerAuthData();
    }
    // The response code is not used: whatever the cause, a listener that fails validation ends the
    // attempt as KICKED.
    static void ClientAuthFailed(u32 uLow, u32 uHigh, s32 iResponse, void* pvUser)
    {
        (void)iResponse;
        Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(false, nullptr);
        Kelto_PC_SteamworksClient::ClearAuthFailedCallback(false, nullptr);
        Kelto_SteamReliableSocket* pxSocket = static_cast<Kelto_SteamReliableSocket*>(pvUser);
        if (pxSocket && pxSocket->IsRegistered() && SteamIDOf(uLow, uHigh) == pxSocket->m_xAddress.m_uSteamID)
            pxSocket->Disconnect(true, KELTO_RSDR_KICKED);
    }
    // Unlike the client's handlers this leaves the registrations in place, because one listener
    // can have several peers waiting for validation. The ID picks the connection, and an outcome
    // for a peer without a record is ignored.
    static void ListenerAuthSucceeded(u32 uLow, u32 uHigh, void* pvUser)
    {
        Kelto_SteamReliableSocket_Listener* pxListener = static_cast<Kelto_SteamReliableSocket_Listener*>(pvUser);
        if (!pxListener || !pxListener->IsRegistered())
            return;
        if (Kelto_SteamReliableSocket_Connection* pxConnection = pxListener->FindConnection(SteamIDOf(uLow, uHigh)))
            pxListener->SendAuthDataResponse(*pxConnection, true, kiAuthResponseOK);
    }
    static void ListenerAuthFailed(u32 uLow, u32 uHigh, s32 iResponse, void* pvUser)
    {
        Kelto_SteamReliableSocket_Listener* pxListener = static_cast<Kelto_SteamReliableSocket_Listener*>(pvUser);
        if (!pxListener || !pxListener->IsRegistered())
            return;
        Kelto_SteamReliableSocket_Connection* pxConnection = pxListener->FindConnection(SteamIDOf(uLow, uHigh));
        if (!pxConnection)
            return;
        // A cancelled ticket means the peer has left, so it gets no refusal message. The other
        // failures are answered through SendAuthDataResponse.
        if (iResponse == kiAuthResponseTicketCanceled)
        {
            Kelto_DebugPrintf("[Steam reliable socket listener] connection canceled by remote end\n");
            pxListener->CloseConnection(*pxConnection, KELTO_RSDR_SERVERQUIT);
            return;
        }
        pxListener->SendAuthDataResponse(*pxConnection, false, iResponse);
    }
    static void ClientHandle(void* pvOwner, const Kelto_SteamP2PReliableSocketMsg& rxMsg)
    {
        static_cast<Kelto_SteamReliableSocket*>(pvOwner)->HandleMessage(rxMsg);
    }
    // The buffer hands its handler a single owner pointer, but a listener message needs both the
    // listener and the connection. Update builds this on its stack for the length of one HandleAll
    // call.
    struct ListenerTarget
    {
        Kelto_SteamReliableSocket_Listener* pxListener;
        Kelto_SteamReliableSocket_Connection* pxConnection;
    };
    static void ListenerHandle(void* pvOwner, const Kelto_SteamP2PReliableSocketMsg& rxMsg)
    {
        ListenerTarget* pxTarget = static_cast<ListenerTarget*>(pvOwner);
        pxTarget->pxListener->HandleMessage(*pxTarget->pxConnection, rxMsg);
    }

};

typedef Kelto_SteamReliableSocket_Internal Internal;

Kelto_SteamReliableSocket::Kelto_SteamReliableSocket()
{
    KELTO_ASSERT(Kelto_PC_Steamworks::IsClientInitialised(), "Expected steamworks to be initialised here");
    AddInstance(s_apxSockets, s_uNumSockets, this);
}

Kelto_SteamReliableSocket::~Kelto_SteamReliableSocket()
{
    // Runs while the socket is still listed and complete, because it can call the owner's
    // disconnect callback. The owner must still be able to take that call while it destroys the
    // socket.
    if (m_eState != KLTSC_STATE_INACTIVE)
        Disconnect(true, KELTO_RSDR_UNKNOWN);
    FreeConnectData();
    RemoveInstance(s_apxSockets, s_uNumSockets, this);
    // Both registrations carry a pointer to this socket, so they are withdrawn before its memory
    // goes away.
    Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(true, this);
    Kelto_PC_SteamworksClient::ClearAuthFailedCallback(true, this);
}

bool Kelto_SteamReliableSocket::IsRegistered() const
{
    return IsInTable(s_apxSockets, s_uNumSockets, this);
}

void Kelto_SteamReliableSocket::FreeConnectData()
{
    // Deleting null does nothing, so this can run with no connect data held, or several times in a
    // row.
    delete[] m_pucConnectData;
    m_pucConnectData = nullptr;
    m_usConnectDataSize = 0;
}

// Sends to the listener and treats a failure as the end of the connection. On false a caller must
// return at once: Disconnect has already reset the state and address and told the owner.
bool Kelto_SteamReliableSocket::SendMsg(u16 usType, u16 usValue, const void* pvBody, u32 uBodySize)
{
    // An oversized message never leaves, so it does not restart the keep-alive timer. A send that
    // was tried restarts it even when it fails.
    const bool bBuilt = uBodySize <= uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_MESSAGE_SIZE;
    const bool bSent = SendSocketMessage(m_xAddress.m_uSteamID, m_usPort, KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER,
                                         m_xAddress, usType, usValue, pvBody, uBodySize);
    if (bBuilt)
        m_fKeepAliveTimer = kfKeepAliveTime;
    // A socket whose peer is already gone has told its owner once.
    if (!bSent && Kelto_PC_SteamIDIsValid(m_xAddress.m_uSteamID))
        Disconnect(true, KELTO_RSDR_SOCKET_ERROR);
    return bSent;
}

// Starts the handshake and returns without waiting for it. True means that an attempt was made;
// the outcome shows later in GetState or the disconnect callback, which can already run inside
// this call if the challenge cannot be sent.
bool Kelto_SteamReliableSocket::Connect(const Kelto_NetAddress& xAddress, u16 usPort, const void* pConnectData,
                                        u16 usConnectDataSize)
{
    if (!HasNetworking())
        return false;
    KELTO_ASSERT(m_eState == KLTSC_STATE_INACTIVE, "Socket is not inactive");
    if (m_eState == KLTSC_STATE_AWAITING_CALLBACK)
        return false;
    // A valid peer ID marks a connection as still held. It is ended, with its callback, before the
    // new address overwrites the one needed to clean it up.
    if (Kelto_PC_SteamIDIsValid(m_xAddress.m_uSteamID))
    {
        KELTO_ASSERT(false, "Trying to connect an already connected connection");
        Disconnect(true, KELTO_RSDR_UNKNOWN);
    }
    if (!Kelto_PC_SteamIDIsValid(xAddress.m_uSteamID))
    {
        KELTO_ASSERT(false, "invalid address to connect to");
        m_eState = KLTSC_STATE_INACTIVE;
        return false;
    }
    m_xAddress = xAddress;
    m_usPort = usPort;
    RegisterMachine(m_xAddress);
    m_eState = KLTSC_STATE_AWAITING_CALLBACK;
    m_fHandshakeTimer = kfHandshakeTime;
    m_bAuthenticating = false;
    FreeConnectData();
    // A copy is kept because the data goes out only after the challenge and any ticket exchange,
    // when the caller's buffer may be gone.
    if (usConnectDataSize > 0 && pConnectData)
    {
        m_pucConnectData = new u8[usConnectDataSize];
        std::memcpy(m_pucConnectData, pConnectData, usConnectDataSize);
        m_usConnectDataSize = usConnectDataSize;
    }
    SendChallenge();
    return true;
}

void Kelto_SteamReliableSocket::SendChallenge()
{
    KELTO_ASSERT(m_eState == KLTSC_STATE_AWAITING_CALLBACK, "Wrong state in steam reliable socket");
    Kelto_DebugPrintf("[Steam reliable socket client] Sending challenge\n");
    if (!SendMsg(KLTSC_MSG_CHALLENGE, 0, nullptr, 0))
        return;
    // The state moves on only after a successful send. On failure Disconnect has already set
    // INACTIVE, and overwriting that would leave a socket waiting on a peer it no longer has. The
    // other client senders follow the same order.
    m_eState = KLTSC_STATE_AWAITING_CHALLENGE;
    m_fHandshakeTimer = kfHandshakeTime;
}

// Second half of the mutual check: once the listener's ticket has been accepted, this answers with
// a ticket made for that listener. It runs from the authentication callback, not from
// HandleMessage.
void Kelto_SteamReliableSocket::SendPeerAuthData()
{
    KELTO_ASSERT(m_eState == KLTSC_STATE_AWAITING_CHALLENGE, "Wrong state in steam reliable socket");
    KELTO_ASSERT(m_xAddress.m_uSteamID != Kelto_PC_SteamworksClient::GetSteamID(), "Should not be authorising myself!");
    Kelto_DebugPrintf("[Steam reliable socket client] Sending peer auth data\n");
    u8 aucTicket[Kelto_SteamP2PReliableSocketAuthData::kuMaxTicketSize];
    u32 uTicketSize = 0;
    if (!MakeTicket(m_xAddress.m_uSteamID, aucTicket, &uTicketSize))
    {
        Disconnect(true, KELTO_RSDR_UNKNOWN);
        return;
    }
    u8 aucBody[sizeof(Kelto_SteamP2PReliableSocketAuthData)];
    const u32 uBodySize =
        WriteAuthData(aucBody, Kelto_PC_SteamworksClient::GetSteamID(), true, aucTicket, uTicketSize);
    if (!SendMsg(KLTSC_MSG_AUTH_DATA, 0, aucBody, uBodySize))
        return;
    m_eState = KLTSC_STATE_AWAITING_AUTH;
    m_fHandshakeTimer = kfHandshakeTime;
}

// Reached in two ways: after the listener accepts the ticket, or straight from the challenge
// response when it wants no authentication. The game ID travels in the value field so that the
// listener can refuse a different game before looking at the body.
void Kelto_SteamReliableSocket::SendConnectData()
{
    KELTO_ASSERT(m_eState == KLTSC_STATE_AWAITING_AUTH || m_eState == KLTSC_STATE_AWAITING_CHALLENGE,
                 "Wrong state in steam reliable socket");
    Kelto_DebugPrintf("[Steam reliable socket client] Sending connect data\n");
    const bool bSent =
        SendMsg(KLTSC_MSG_CONNECT_DATA, Kelto_NetTransport_System::Project_GetGameID(), m_pucConnectData,
                m_usConnectDataSize);
    // Sent once for each Connect, so it is freed whether or not the send worked. After a failure
    // Disconnect has already freed it and this does nothing.
    FreeConnectData();
    if (!bSent)
        return;
    m_eState = KLTSC_STATE_AWAITING_CONNECT;
    m_fHandshakeTimer = kfHandshakeTime;
}

// The gradual close: it announces the reason and keeps the address until the peer acknowledges.
// The owner is then given the stored reason, or TIMEOUT if no answer comes within
// kfDisconnectTime.
void Kelto_SteamReliableSocket::SendDisconnecting(u32 uReason)
{
    if (m_eState == KLTSC_STATE_DISCONNECTING)
    {
        Kelto_DebugPrintf(
            "[Steam reliable socket client] Ignore SendDisconnecting() reason %d because already disconnecting.\n",
            (s32)uReason);
        return;
    }
    KELTO_ASSERT(m_eState == KLTSC_STATE_CONNECTED, "Wrong state in steam reliable socket");
    Kelto_DebugPrintf("[Steam reliable socket client] Sending Disconnection\n");
    u8 aucBody[2];
    // The reason is cut to 16 bits on the wire, so 0x10005 would arrive as 5.
    WriteU16(aucBody, (u16)uReason);
    if (!SendMsg(KLTSC_MSG_DISCONNECTING, 0, aucBody, sizeof(aucBody)))
        return;
    m_eState = KLTSC_STATE_DISCONNECTING;
    m_fHandshakeTimer = kfDisconnectTime;
    m_uDisconnectReason = uReason;
}

void Kelto_SteamReliableSocket::Disconnect(bool bImmediate, u32 uReason)
{
    // An invalid peer ID means there is no connection, so a second call returns here and the owner
    // is not told twice.
    if (!Kelto_PC_SteamIDIsValid(m_xAddress.m_uSteamID))
        return;
    if (!bImmediate)
    {
        SendDisconnecting(uReason);
        return;
    }
    // Unregistering, ending the session and cancelling the ticket all need the peer's address, so
    // they come before it is reset.
    UnregisterMachine(m_xAddress);
    // Set only when this end began to validate the listener. Without authentication there is
    // neither a session nor a ticket to release.
    if (m_bAuthenticating)
    {
        Kelto_PC_SteamworksClient::EndAuthSession(m_xAddress.m_uSteamID);
        Kelto_PC_SteamworksClient::CancelAuthTicket(m_xAddress.m_uSteamID);
        m_bAuthenticating = false;
    }
    m_xAddress = Kelto_NetAddress();
    m_usPort = 0;
    FreeConnectData();
    m_eState = KLTSC_STATE_INACTIVE;
    // What is still buffered belonged to the connection that just ended.
    m_bStopHandling = true;
    // The owner is called last, with the socket already inactive and without a peer, so GetState
    // gives STATE_INACTIVE inside the callback. The callback must not delete the socket: this can
    // be running below HandleAll, which still reads the stop flag afterwards.
    if (m_pfnDisconnectCallback)
        m_pfnDisconnectCallback(uReason);
}

bool Kelto_SteamReliableSocket::Send(u16 usMsgID, u16 usSize, const void* pBody)
{
    // CONNECTED alone will do. GetState also reports STATE_CONNECTED while the socket is
    // disconnecting, so that answer does not promise that Send will accept a message.
    if (m_eState != KLTSC_STATE_CONNECTED || !Kelto_PC_SteamIDIsValid(m_xAddress.m_uSteamID))
    {
        KELTO_ASSERT(false, "Steam reliable socket is not connected, cannot send data");
        return false;
    }
    RecordMessage(usMsgID, usSize, DIRECTION_SENT);
    // The caller's message ID travels in the header's value field, so the body holds nothing but
    // the caller's bytes.
    return SendMsg(KLTSC_MSG_DATA, usMsgID, pBody, usSize);
}

// Folds seven internal states into the three an owner sees. The handshake steps count as active,
// and a closing socket counts as connected until Disconnect has finished.
u32 Kelto_SteamReliableSocket::GetState() const
{
    switch (m_eState)
    {
    case KLTSC_STATE_INACTIVE: return STATE_INACTIVE;
    case KLTSC_STATE_AWAITING_CALLBACK:
    case KLTSC_STATE_AWAITING_CHALLENGE:
    case KLTSC_STATE_AWAITING_AUTH:
    case KLTSC_STATE_AWAITING_CONNECT: return STATE_ACTIVE;
    case KLTSC_STATE_CONNECTED:
    case KLTSC_STATE_DISCONNECTING: return STATE_CONNECTED;
    default: KELTO_ASSERT(false, "Missing steam reliable socket state in enum"); return STATE_INACTIVE;
    }
}

// Handles one buffered message. A handshake reply that the current state does not await is
// ignored, so a repeated or late one cannot run a step twice.
void Kelto_SteamReliableSocket::HandleMessage(const Kelto_SteamP2PReliableSocketMsg& rxMsg)
{
    AddMachineBytes(m_xAddress, kuHeaderSize + rxMsg.usBodySize, DIRECTION_RECEIVED);
    switch (rxMsg.usType)
    {
    case KLTSC_MSG_CHALLENGE_RESPONSE:
    {
        Kelto_DebugPrintf("[Steam reliable socket client] received peer challenge response\n");
        if (m_eState != KLTSC_STATE_AWAITING_CHALLENGE)
            return;
        Kelto_SteamP2PReliableSocketAuthData xAuth;
        if (!ReadAuthData(rxMsg, xAuth))
            return;
        // The listener then expects connect data next, so the ticket exchange is skipped in both
        // directions.
        if (!xAuth.bAuthRequested)
        {
            SendConnectData();
            return;
        }
        // Only the listener this socket connected to may be validated.
        if (xAuth.uSteamID != m_xAddress.m_uSteamID)
        {
            Disconnect(true, KELTO_RSDR_KICKED);
            return;
        }
        // Set before the session begins, so that Disconnect releases the session and ticket
        // whichever later step fails. The state stays AWAITING_CHALLENGE until the outcome
        // arrives, still under the timer started with the challenge.
        m_bAuthenticating = true;
        // Registered before BeginAuthSession, so an outcome reported during that call would still
        // find its handler.
        Kelto_PC_SteamworksClient::SetAuthSucceededCallback(&Internal::ClientAuthSucceeded, this);
        Kelto_PC_SteamworksClient::SetAuthFailedCallback(&Internal::ClientAuthFailed, this);
        if (!Kelto_PC_SteamworksClient::BeginAuthSession(xAuth.aucTicket, xAuth.usTicketSize, xAuth.uSteamID))
            Disconnect(true, KELTO_RSDR_KICKED);
        return;
    }
    case KLTSC_MSG_AUTH_RESPONSE:
        Kelto_DebugPrintf("[Steam reliable socket client] received auth response\n");
        if (m_eState != KLTSC_STATE_AWAITING_AUTH || !CheckBodySize(rxMsg, 1))
            return;
        // The byte 1 accepts; any other value is taken as a refusal.
        if (rxMsg.aucBody[0] == 1)
            SendConnectData();
        else
            Disconnect(true, KELTO_RSDR_KICKED);
        return;
    case KLTSC_MSG_CONNECT_RESPONSE:
    {
        Kelto_DebugPrintf("[Steam reliable socket client] received connect response\n");
        if (m_eState != KLTSC_STATE_AWAITING_CONNECT || !CheckBodySize(rxMsg, 4))
            return;
        u32 uResult = 0;
        std::memcpy(&uResult, rxMsg.aucBody, 4);
        // Zero is acceptance. Another value is the listener's own refusal reason and is passed to
        // the owner unchanged.
        if (uResult == 0)
            m_eState = KLTSC_STATE_CONNECTED;
        else
            Disconnect(true, uResult);
        return;
    }
    case KLTSC_MSG_DATA:
        if (m_pfnMessageCallback)
        {
            RecordMessage(rxMsg.usValue, rxMsg.usBodySize, DIRECTION_RECEIVED);
            m_pfnMessageCallback(rxMsg.usValue, rxMsg.usBodySize, rxMsg.aucBody);
        }
        return;
    case KLTSC_MSG_DISCONNECTING:
    {
        Kelto_DebugPrintf("[Steam reliable socket client] received disconnecting notification\n");
        if (!CheckBodySize(rxMsg, 2))
            return;
        m_uDisconnectReason = ReadU16(rxMsg.aucBody);
        m_eState = KLTSC_STATE_DISCONNECTING;
        m_fHandshakeTimer = kfDisconnectTime;
        Kelto_DebugPrintf("[Steam reliable socket client] Sending disconnect ack\n");
        // The acknowledgement has to go out before Disconnect clears the address it is sent to. If
        // it fails, SendMsg has already closed the socket and the owner hears SOCKET_ERROR instead
        // of the peer's reason.
        if (!SendMsg(KLTSC_MSG_DISCONNECT_ACK, 0, nullptr, 0))
            return;
        Disconnect(true, m_uDisconnectReason);
        return;
    }
    case KLTSC_MSG_DISCONNECT_ACK:
        Kelto_DebugPrintf("[Steam reliable socket client] received disconnect ack\n");
        if (m_eState == KLTSC_STATE_DISCONNECTING)
            Disconnect(true, m_uDisconnectReason);
        else
            KELTO_NET_REPORT("Got disconnection ack in wrong state");
        return;
    case KLTSC_MSG_KEEPALIVE: return;
    default:
        KELTO_NET_REPORT("Unrecognised message type sent to steam reliable socket %u", (u32)rxMsg.usType);
        return;
    }
}

void Kelto_SteamReliableSocket::Update()
{
    if (m_eState == KLTSC_STATE_INACTIVE)
        return;
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    if (m_eState == KLTSC_STATE_CONNECTED)
    {
        m_fKeepAliveTimer -= fFrameTime;
        // Success needs no more work, since SendMsg has refilled the timer. Failure has already
        // disconnected the socket, so the frame ends here.
        if (m_fKeepAliveTimer <= 0.0f && !SendMsg(KLTSC_MSG_KEEPALIVE, 0, nullptr, 0))
            return;
    }
    // The range test depends on the order of the state enumeration: a state inserted between these
    // two would have its messages handled as well.
    if (m_eState >= KLTSC_STATE_AWAITING_CHALLENGE && m_eState <= KLTSC_STATE_DISCONNECTING)
    {
        // An earlier Disconnect may have left this set, and HandleAll would then discard the new
        // connection's messages unread.
        m_bStopHandling = false;
        m_xBuffer.HandleAll(this, &Internal::ClientHandle, &m_bStopHandling);
    }
    // The timer runs after the messages, so a reply that is already buffered moves the handshake
    // on before its step can expire. At a frame time of 0.05 a step of 20.0 lasts about 400
    // updates.
    if (m_eState != KLTSC_STATE_INACTIVE && m_eState != KLTSC_STATE_CONNECTED)
    {
        m_fHandshakeTimer -= fFrameTime;
        if (m_fHandshakeTimer <= 0.0f)
            Disconnect(true, KELTO_RSDR_TIMEOUT);
    }
}

void Kelto_SteamReliableSocket::DispatchIncoming(const void* pvData, u32 uSize, u64 uSenderSteamID, u16 usPort)
{
    // Matches on sender and port together and stops at the first hit, so two sockets to the same
    // peer need different ports. The bytes are only stored here; Update handles them.
    for (u32 u = 0; u < s_uNumSockets; ++u)
    {
        Kelto_SteamReliableSocket* pxSocket = s_apxSockets[u];
        // The validity test is needed because unconnected sockets hold an invalid ID, which an
        // equally invalid sender could otherwise match.
        if (Kelto_PC_SteamIDIsValid(uSenderSteamID) && pxSocket->m_xAddress.m_uSteamID == uSenderSteamID &&
            pxSocket->m_usPort == usPort)
        {
            pxSocket->m_xBuffer.Queue(pvData, uSize);
            return;
        }
    }
    Kelto_DebugPrintf("ignore message, no client socket for given port\n");
}

void Kelto_SteamReliableSocket::OnPeerRemoved(u64 uSteamID)
{
    for (u32 u = 0; u < s_uNumSockets; ++u)
    {
        Kelto_SteamReliableSocket* pxSocket = s_apxSockets[u];
        if (pxSocket->m_xAddress.m_uSteamID == uSteamID && pxSocket->m_eState == KLTSC_STATE_CONNECTED)
        {
            // Nothing is sent to the lost peer. The closing state leaves Update time to handle
            // what is buffered, and a disconnect notice among it ends the socket with its own
            // reason; otherwise the timer ends it as TIMEOUT. Sockets still in the handshake are
            // left to the timer they already have.
            pxSocket->m_eState = KLTSC_STATE_DISCONNECTING;
            pxSocket->m_fHandshakeTimer = kfDisconnectTime;
        }
    }
}

// ---------------------------------------------------------------------------
// Listener

Kelto_SteamReliableSocket_Listener::Kelto_SteamReliableSocket_Listener()
{
    KELTO_ASSERT(Kelto_PC_Steamworks::IsClientInitialised(), "Expected steamworks to be initialised here");
    // Listed from construction on, but DispatchIncoming passes over the listener until Listen has
    // run.
    AddInstance(s_apxListeners, s_uNumListeners, this);
}

Kelto_SteamReliableSocket_Listener::~Kelto_SteamReliableSocket_Listener()
{
    if (m_bListening)
        Close();
    RemoveInstance(s_apxListeners, s_uNumListeners, this);
    // Close has already emptied the list if it ran. This frees records still held by a listener
    // that was not listening.
    while (m_xConnections.GetCount() > 0)
        delete m_xConnections.RemoveHead();
    Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(true, this);
    Kelto_PC_SteamworksClient::ClearAuthFailedCallback(true, this);
}

bool Kelto_SteamReliableSocket_Listener::IsRegistered() const
{
    return IsInTable(s_apxListeners, s_uNumListeners, this);
}

void Kelto_SteamReliableSocket_Listener::SetAuthorisationRequired(bool bRequired)
{
    // The setting is read both when a peer is challenged and when its session is ended. Changing
    // it in between would leave sessions open, or end ones that were never begun.
    if (m_bListening)
    {
        KELTO_ASSERT(false, "Reliable socket listener is listening. You must enable authorisation before you begin "
                            "listening");
        return;
    }
    m_bAuthorisationRequired = bRequired;
}

bool Kelto_SteamReliableSocket_Listener::Listen(const Kelto_NetAddress& xAddress, u16 usPort)
{
    (void)xAddress;
    if (!HasNetworking())
        return false;
    if (m_bListening)
    {
        KELTO_ASSERT(false, "Cannot create listen socket, inappropriate state in Kelto_SteamReliableSocket_Listener "
                            "(already listening?)");
        return false;
    }
    // No platform socket is opened: the port and the listening flag are what make DispatchIncoming
    // deliver here. The address argument is ignored, and the listener's own address is the local
    // user's Steam ID.
    m_xOwnAddress = Kelto_NetAddress();
    m_xOwnAddress.m_uSteamID = Kelto_PC_SteamworksClient::GetSteamID();
    m_usPort = usPort;
    Kelto_DebugPrintf("[Steam] Created listen socket on port %u\n", (u32)usPort);
    m_bListening = true;
    return true;
}

bool Kelto_SteamReliableSocket_Listener::Listen(u16 usPort)
{
    return Listen(Kelto_NetAddress(), usPort);
}

// A linear search by peer. A record flagged for deletion is still found until Update removes it,
// so callers that care must test the flag.
Kelto_SteamReliableSocket_Connection* Kelto_SteamReliableSocket_Listener::FindConnection(u64 uSteamID) const
{
    for (Kelto_List_Node<Connection*>* pxNode = m_xConnections.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_xAddress.m_uSteamID == uSteamID)
            return pxNode->m_xItem;
    return nullptr;
}

Kelto_SteamReliableSocket_Connection* Kelto_SteamReliableSocket_Listener::FindConnection(
    const Kelto_ReliableSocket_ConnectionID& xID) const
{
    for (Kelto_List_Node<Connection*>* pxNode = m_xConnections.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_xID == xID)
            return pxNode->m_xItem;
    return nullptr;
}

Kelto_SteamReliableSocket_Connection* Kelto_SteamReliableSocket_Listener::AddConnection(u64 uSteamID, u16 usPort)
{
    // Every record holds a 256 KiB buffer: senders beyond the cap are not given one.
    if (m_xConnections.GetCount() >= uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_LISTENER_CONNECTIONS)
        return nullptr;
    Connection* pxConnection = new (std::nothrow) Connection;
    if (!pxConnection)
        return nullptr;
    pxConnection->m_xID = Kelto_ReliableSocket_ConnectionID(++s_uLastConnectionID);
    pxConnection->m_xAddress.m_uAddress = 0;
    pxConnection->m_xAddress.m_uSteamID = uSteamID;
    pxConnection->m_usPort = usPort;
    // The timer starts although no handshake has begun, because Update also uses it to drop
    // records that stay INACTIVE.
    pxConnection->m_fHandshakeTimer = kfHandshakeTime;
    Kelto_ReliableSocket::RegisterMachine(pxConnection->m_xAddress);
    Kelto_DebugPrintf("Added steam socket connection from %s\n",
                      Kelto_NetUtilities::GetAddressString(pxConnection->m_xAddress, usPort));
    m_xConnections.AddToList(pxConnection, true);
    return pxConnection;
}

bool Kelto_SteamReliableSocket_Listener::IsLocalConnection(const Connection& rxConnection) const
{
    return rxConnection.m_xAddress.m_uAddress == 0x0100007Fu ||
           rxConnection.m_xAddress.m_uSteamID == Kelto_PC_SteamworksClient::GetSteamID();
}

// A failure closes this connection only. CloseConnection flags the record without freeing it, so
// the caller's reference still holds after a false result, but the caller must not move the state
// on.
bool Kelto_SteamReliableSocket_Listener::SendMsg(Connection& rxConnection, u16 usType, u16 usValue,
                                                 const void* pvBody, u32 uBodySize)
{
    const bool bBuilt = uBodySize <= uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_MESSAGE_SIZE;
    const bool bSent =
        SendSocketMessage(rxConnection.m_xAddress.m_uSteamID, rxConnection.m_usPort,
                          KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, rxConnection.m_xAddress, usType, usValue, pvBody,
                          uBodySize);
    if (bBuilt)
        rxConnection.m_fKeepAliveTimer = kfKeepAliveTime;
    if (!bSent)
        CloseConnection(rxConnection, KELTO_RSDR_SOCKET_ERROR);
    return bSent;
}

void Kelto_SteamReliableSocket_Listener::SendChallengeResponse(Connection& rxConnection)
{
    KELTO_ASSERT(rxConnection.m_eState == KLTSC_STATE_INACTIVE, "Wrong state in steam reliable socket");
    Kelto_DebugPrintf("[Steam reliable socket listener] Sending challenge response\n");
    // A local connection is let in without tickets even when authorisation is required. The
    // response carries this choice, and the client skips its part of the exchange accordingly.
    const bool bAuth = m_bAuthorisationRequired && !IsLocalConnection(rxConnection);
    u8 aucTicket[Kelto_SteamP2PReliableSocketAuthData::kuMaxTicketSize];
    u32 uTicketSize = 0;
    if (bAuth && !MakeTicket(rxConnection.m_xAddress.m_uSteamID, aucTicket, &uTicketSize))
    {
        CloseConnection(rxConnection, KELTO_RSDR_UNKNOWN);
        return;
    }
    u8 aucBody[sizeof(Kelto_SteamP2PReliableSocketAuthData)];
    const u32 uBodySize =
        WriteAuthData(aucBody, Kelto_PC_SteamworksClient::GetSteamID(), bAuth, aucTicket, uTicketSize);
    if (!SendMsg(rxConnection, KLTSC_MSG_CHALLENGE_RESPONSE, 0, aucBody, uBodySize))
        return;
    // Waits for the message the client was just told to send: a ticket if one was asked for,
    // otherwise its connect data.
    rxConnection.m_eState = bAuth ? KLTSC_STATE_AWAITING_AUTH : KLTSC_STATE_AWAITING_CONNECT;
    rxConnection.m_fHandshakeTimer = kfHandshakeTime;
}

void Kelto_SteamReliableSocket_Listener::SendAuthDataResponse(Connection& rxConnection, bool bAccept, s32 iReason)
{
    // The listener keeps its callbacks registered, so an outcome can come when no ticket is
    // awaiting an answer. There is then no reply to give, and the connection is closed.
    if (rxConnection.m_eState != KLTSC_STATE_AWAITING_AUTH)
    {
        Kelto_DebugPrintf("[Steam reliable socket listener] connection not awaiting auth, assuming shutdown\n");
        CloseConnection(rxConnection, KELTO_RSDR_SERVERQUIT);
        return;
    }
    Kelto_DebugPrintf("[Steam reliable socket listener] Sending auth data response\n");
    KELTO_ASSERT((iReason == kiAuthResponseOK && bAccept) || (iReason != kiAuthResponseOK && !bAccept),
                 "unexpected reason");
    // Only acceptance or refusal goes over the wire; the platform's reason stays on this side.
    const u8 ucAccept = bAccept ? 1 : 0;
    // A refusal is sent before the connection is closed, so the client can end with KICKED at once
    // instead of waiting for its handshake timer.
    if (!SendMsg(rxConnection, KLTSC_MSG_AUTH_RESPONSE, 0, &ucAccept, 1))
        return;
    if (bAccept)
    {
        rxConnection.m_eState = KLTSC_STATE_AWAITING_CONNECT;
        rxConnection.m_fHandshakeTimer = kfHandshakeTime;
    }
    else
        CloseConnection(rxConnection, KELTO_RSDR_KICKED);
}

void Kelto_SteamReliableSocket_Listener::SendConnectDataResponse(Connection& rxConnection, u32 uResult)
{
    KELTO_ASSERT(rxConnection.m_eState == KLTSC_STATE_AWAITING_CONNECT, "Wrong state in steam reliable socket");
    Kelto_DebugPrintf("[Steam reliable socket listener] Sending connect data response\n");
    // Sent as four bytes in host order, which the client copies straight back into a u32.
    if (!SendMsg(rxConnection, KLTSC_MSG_CONNECT_RESPONSE, 0, &uResult, 4))
        return;
    // A refused client keeps its record and may start again with a challenge, for as long as an idle
    // record is kept.
    rxConnection.m_eState = uResult == 0 ? KLTSC_STATE_CONNECTED : KLTSC_STATE_INACTIVE;
    rxConnection.m_fHandshakeTimer = kfHandshakeTime;
}

void Kelto_SteamReliableSocket_Listener::SendDisconnection(Connection& rxConnection, u32 uReason)
{
    // A second request neither repeats the notice nor replaces the reason given first.
    if (rxConnection.m_eState == KLTSC_STATE_DISCONNECTING)
        return;
    KELTO_ASSERT(rxConnection.m_eState == KLTSC_STATE_CONNECTED, "Wrong state in steam reliable socket");
    Kelto_DebugPrintf("[Steam reliable socket listener] Sending Disconnection\n");
    u8 aucBody[2];
    WriteU16(aucBody, (u16)uReason);
    if (!SendMsg(rxConnection, KLTSC_MSG_DISCONNECTING, 0, aucBody, sizeof(aucBody)))
        return;
    // The record stays listed until an acknowledgement, the peer's own notice or this timer closes
    // it.
    rxConnection.m_fHandshakeTimer = kfDisconnectTime;
    rxConnection.m_eState = KLTSC_STATE_DISCONNECTING;
    rxConnection.m_uDisconnectReason = uReason;
}

void Kelto_SteamReliableSocket_Listener::EndPeerSession(Connection& rxConnection)
{
    // Without authorisation no tickets or sessions were exchanged, so there is nothing to release.
    if (!m_bAuthorisationRequired)
        return;
    // A running server is told of the departure, whether or not the peer is local. Otherwise the
    // client interface holds the session and ticket, and a local connection is skipped because it
    // never had them.
    if (Kelto_PC_SteamworksServer::IsServerRunning())
        Kelto_PC_SteamworksServer::HandleUserDisconnection(rxConnection.m_xAddress.m_uSteamID);
    else if (!IsLocalConnection(rxConnection))
    {
        Kelto_PC_SteamworksClient::EndAuthSession(rxConnection.m_xAddress.m_uSteamID);
        Kelto_PC_SteamworksClient::CancelAuthTicket(rxConnection.m_xAddress.m_uSteamID);
    }
}

// Ends the connection but does not free it. Update deletes flagged records after its walk, because
// callers up the stack still hold references and may be stepping through the list. The flag also
// makes a second call return, so the owner hears of a closing once.
void Kelto_SteamReliableSocket_Listener::CloseConnection(Connection& rxConnection, u32 uReason)
{
    if (rxConnection.m_bFlaggedForDeletion)
        return;
    // Flagged first, so that a send failing inside the owner's callback does not close it again.
    rxConnection.m_bFlaggedForDeletion = true;
    // The record is still in the list during this call, so the owner can still ask
    // GetConnectionInfo about the ID.
    if (m_pfnCallback_Disconnect)
        m_pfnCallback_Disconnect(rxConnection.m_xID, uReason);
    EndPeerSession(rxConnection);
    Kelto_ReliableSocket::UnregisterMachine(rxConnection.m_xAddress);
}

// Counterpart of the client's handler, working on one record. Handshake messages have to match the
// record's state, and a handler may flag the record, so it must be tested before more is done with
// it.
void Kelto_SteamReliableSocket_Listener::HandleMessage(Connection& rxConnection,
                                                       const Kelto_SteamP2PReliableSocketMsg& rxMsg)
{
    Kelto_ReliableSocket::AddMachineBytes(rxConnection.m_xAddress, kuHeaderSize + rxMsg.usBodySize,
                                          Kelto_ReliableSocket::DIRECTION_RECEIVED);
    switch (rxMsg.usType)
    {
    case KLTSC_MSG_CHALLENGE:
        Kelto_DebugPrintf("[Steam reliable socket listener] received challenge\n");
        // INACTIVE covers a new sender and one whose connect data was refused, so a refused client
        // can begin again on the same record.
        if (rxConnection.m_eState == KLTSC_STATE_INACTIVE)
            SendChallengeResponse(rxConnection);
        else
            KELTO_NET_REPORT("Got challenge message from client in the wrong state");
        return;
    case KLTSC_MSG_AUTH_DATA:
    {
        Kelto_DebugPrintf("[Steam reliable socket listener] received auth blob\n");
        if (rxConnection.m_eState != KLTSC_STATE_AWAITING_AUTH)
            return;
        Kelto_SteamP2PReliableSocketAuthData xAuth;
        if (!ReadAuthData(rxMsg, xAuth))
            return;
        Kelto_PC_SteamworksClient::SetAuthSucceededCallback(&Internal::ListenerAuthSucceeded, this);
        Kelto_PC_SteamworksClient::SetAuthFailedCallback(&Internal::ListenerAuthFailed, this);
        // The session is for the sender: a ticket naming anyone else is not taken.
        if (xAuth.uSteamID != rxConnection.m_xAddress.m_uSteamID ||
            !Kelto_PC_SteamworksClient::BeginAuthSession(xAuth.aucTicket, xAuth.usTicketSize, xAuth.uSteamID))
            CloseConnection(rxConnection, KELTO_RSDR_KICKED);
        return;
    }
    case KLTSC_MSG_CONNECT_DATA:
    {
        Kelto_DebugPrintf("[Steam reliable socket listener] received connect data\n");
        if (rxConnection.m_eState != KLTSC_STATE_AWAITING_CONNECT)
            return;
        // Stays at this value when the owner has set no connection callback, so a client is not
        // accepted by default.
        u32 uResult = KELTO_RSDR_SOCKET_ERROR;
        // The value field is 16 bits wide, so both sides are compared at that width: 0x12345 is
        // sent and compared as 0x2345. A mismatch is refused without showing the owner the body.
        if (rxMsg.usValue != (u16)Kelto_NetTransport_System::Project_GetGameID())
            uResult = KELTO_RSDR_VERSION;
        else if (m_pfnCallback_Connection)
            uResult = m_pfnCallback_Connection(rxConnection.m_xID, rxMsg.usBodySize, rxMsg.aucBody);
        SendConnectDataResponse(rxConnection, uResult);
        // Comes after the response has gone out and the state is CONNECTED, so the owner can send
        // from inside the callback. The flag test covers a response that failed and closed the
        // connection.
        if (uResult == 0 && !rxConnection.m_bFlaggedForDeletion && m_pfnCallback_Connected)
            m_pfnCallback_Connected(rxConnection.m_xID);
        return;
    }
    case KLTSC_MSG_DATA:
        // Data is still delivered while closing, since the peer may have sent it before it saw the
        // notice.
        if ((rxConnection.m_eState == KLTSC_STATE_CONNECTED || rxConnection.m_eState == KLTSC_STATE_DISCONNECTING) &&
            m_pfnCallback_Message)
        {
            Kelto_ReliableSocket::RecordMessage(rxMsg.usValue, rxMsg.usBodySize,
                                                Kelto_ReliableSocket::DIRECTION_RECEIVED);
            m_pfnCallback_Message(rxConnection.m_xID, rxMsg.usValue, rxMsg.usBodySize, rxMsg.aucBody);
        }
        return;
    case KLTSC_MSG_DISCONNECTING:
        Kelto_DebugPrintf("[Steam reliable socket listener] received disconnecting notification\n");
        if (!CheckBodySize(rxMsg, 2))
            return;
        rxConnection.m_uDisconnectReason = ReadU16(rxMsg.aucBody);
        rxConnection.m_eState = KLTSC_STATE_DISCONNECTING;
        rxConnection.m_fHandshakeTimer = kfDisconnectTime;
        Kelto_DebugPrintf("[Steam reliable socket listener] Sending disconnect ack\n");
        // A failed acknowledgement has already closed the connection as SOCKET_ERROR, so the
        // peer's reason is reported only when the send works.
        if (!SendMsg(rxConnection, KLTSC_MSG_DISCONNECT_ACK, 0, nullptr, 0))
            return;
        CloseConnection(rxConnection, rxConnection.m_uDisconnectReason);
        return;
    case KLTSC_MSG_DISCONNECT_ACK:
        Kelto_DebugPrintf("[Steam reliable socket listener] received disconnect ack\n");
        if (rxConnection.m_eState == KLTSC_STATE_DISCONNECTING)
            CloseConnection(rxConnection, rxConnection.m_uDisconnectReason);
        else
            KELTO_NET_REPORT("Got disconnection ack in wrong state");
        return;
    case KLTSC_MSG_KEEPALIVE: return;
    default:
        KELTO_NET_REPORT("Unrecognised message type sent to steam reliable socket %u", (u32)rxMsg.usType);
        return;
    }
}

bool Kelto_SteamReliableSocket_Listener::SendData(Connection* pxConnection, u16 usMsgID, u16 usSize,
                                                  const void* pBody)
{
    if (!pxConnection)
    {
        KELTO_ASSERT(false, "No connection pointer passed to SendMessage");
        return false;
    }
    // Stricter than receiving: a closing connection may still deliver data but takes no more from
    // the owner.
    if (pxConnection->m_eState != KLTSC_STATE_CONNECTED ||
        !Kelto_PC_SteamIDIsValid(pxConnection->m_xAddress.m_uSteamID))
    {
        KELTO_ASSERT(false, "Steam reliable socket is not connected, cannot send data");
        return false;
    }
    Kelto_ReliableSocket::RecordMessage(usMsgID, usSize, Kelto_ReliableSocket::DIRECTION_SENT);
    return SendMsg(*pxConnection, KLTSC_MSG_DATA, usMsgID, pBody, usSize);
}

bool Kelto_SteamReliableSocket_Listener::SendTo(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                                const void* pBody)
{
    Connection* pxConnection = FindConnection(xID);
    if (!pxConnection)
    {
        KELTO_ASSERTF(false, "Failed to find connection with ID %i", (s32)xID.m_uID);
        return false;
    }
    return SendData(pxConnection, usMsgID, usSize, pBody);
}

bool Kelto_SteamReliableSocket_Listener::SendToAll(u16 usMsgID, u16 usSize, const void* pBody)
{
    // Relies on a default-built ID being invalid, so that the exclusion test matches nobody.
    return SendToAllExcept(usMsgID, usSize, pBody, Kelto_ReliableSocket_ConnectionID());
}

bool Kelto_SteamReliableSocket_Listener::SendToAllExcept(u16 usMsgID, u16 usSize, const void* pBody,
                                                         const Kelto_ReliableSocket_ConnectionID& xExcluded)
{
    // Starts as true, so having no connected peers counts as success.
    bool bAll = true;
    for (Kelto_List_Node<Connection*>* pxNode = m_xConnections.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        Connection* pxConnection = pxNode->m_xItem;
        const bool bExcluded = xExcluded.IsValid() && pxConnection->m_xID == xExcluded;
        if (pxConnection->m_eState != KLTSC_STATE_CONNECTED || bExcluded)
            continue;
        // SendData stands to the left of && so that it still runs once bAll is false. With three
        // peers and the second failing, all three are tried and the result is false. The walk can
        // go on because a failed send only flags its record.
        bAll = SendData(pxConnection, usMsgID, usSize, pBody) && bAll;
    }
    return bAll;
}

void Kelto_SteamReliableSocket_Listener::Disconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason)
{
    Connection* pxConnection = FindConnection(xID);
    if (!pxConnection)
    {
        KELTO_ASSERTF(false, "Failed to find connection for connection ID %i", (s32)xID.m_uID);
        return;
    }
    SendDisconnection(*pxConnection, uReason);
}

// Works in two passes. The first handles messages and timers, where handlers, callbacks and failed
// sends may flag records; the second frees them, when no reference from the first is in use.
void Kelto_SteamReliableSocket_Listener::Update()
{
    if (!m_bListening)
        return;
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    for (Kelto_List_Node<Connection*>* pxNode = m_xConnections.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        Connection& rxConnection = *pxNode->m_xItem;
        if (!rxConnection.m_bFlaggedForDeletion)
        {
            Internal::ListenerTarget xTarget = {this, &rxConnection};
            // The deletion flag doubles as the stop flag, so a connection closed by one message
            // gets none of those behind it.
            rxConnection.m_xBuffer.HandleAll(&xTarget, &Internal::ListenerHandle, &rxConnection.m_bFlaggedForDeletion);
        }
        // Tested again because the messages just handled may have closed the connection.
        if (rxConnection.m_bFlaggedForDeletion)
            continue;
        if (rxConnection.m_eState == KLTSC_STATE_CONNECTED)
        {
            rxConnection.m_fKeepAliveTimer -= fFrameTime;
            // The result needs no check: SendMsg refills the timer on success and flags the record
            // on failure.
            if (rxConnection.m_fKeepAliveTimer <= 0.0f)
                SendMsg(rxConnection, KLTSC_MSG_KEEPALIVE, 0, nullptr, 0);
        }
        else if (rxConnection.m_eState == KLTSC_STATE_AWAITING_AUTH ||
                 rxConnection.m_eState == KLTSC_STATE_AWAITING_CONNECT ||
                 rxConnection.m_eState == KLTSC_STATE_DISCONNECTING)
        {
            rxConnection.m_fHandshakeTimer -= fFrameTime;
            if (rxConnection.m_fHandshakeTimer <= 0.0f)
                CloseConnection(rxConnection, KELTO_RSDR_TIMEOUT);
        }
        else if (rxConnection.m_eState == KLTSC_STATE_INACTIVE)
        {
            // Records are capped: one that never started a handshake, or was refused and did not start
            // again, goes after the handshake time so that idle senders cannot shut everyone else out.
            // Its owner never had it as a connection and is not told.
            rxConnection.m_fHandshakeTimer -= fFrameTime;
            if (rxConnection.m_fHandshakeTimer <= 0.0f)
            {
                // Does the work of CloseConnection without its callback to the owner.
                rxConnection.m_bFlaggedForDeletion = true;
                EndPeerSession(rxConnection);
                Kelto_ReliableSocket::UnregisterMachine(rxConnection.m_xAddress);
            }
        }
    }
    Kelto_List_Node<Connection*>* pxNode = m_xConnections.GetHead();
    while (pxNode)
    {
        // Read before RemoveNode, after which pxNode must not be used.
        Kelto_List_Node<Connection*>* pxNext = pxNode->m_pxNext;
        if (pxNode->m_xItem->m_bFlaggedForDeletion)
        {
            delete pxNode->m_xItem;
            m_xConnections.RemoveNode(pxNode);
        }
        pxNode = pxNext;
    }
}

// Ends every connection at once, without waiting for acknowledgements or calling the owner's
// disconnect callback. Connected peers are sent a SERVERQUIT notice; peers still in the handshake
// get none.
void Kelto_SteamReliableSocket_Listener::Close()
{
    if (!m_bListening)
    {
        KELTO_ASSERT(false, "Steam reliable socket is not listening, cannot close");
        return;
    }
    // Withdrawn first, so that no authentication outcome reaches the listener while its records
    // are being freed.
    Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(true, this);
    Kelto_PC_SteamworksClient::ClearAuthFailedCallback(true, this);
    m_xOwnAddress = Kelto_NetAddress();
    while (m_xConnections.GetCount() > 0)
    {
        Connection* pxConnection = m_xConnections.RemoveHead();
        // A flagged record has already had its session ended and its machine unregistered, and
        // neither may be done twice.
        if (!pxConnection->m_bFlaggedForDeletion)
        {
            // Flagged so that a failing notice does not reach the owner as a disconnection.
            if (pxConnection->m_eState == KLTSC_STATE_CONNECTED)
            {
                u8 aucBody[2];
                WriteU16(aucBody, (u16)KELTO_RSDR_SERVERQUIT);
                // Goes past SendMsg, which on failure would call CloseConnection and so the owner.
                SendSocketMessage(pxConnection->m_xAddress.m_uSteamID, pxConnection->m_usPort,
                                  KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, pxConnection->m_xAddress,
                                  KLTSC_MSG_DISCONNECTING, 0, aucBody, sizeof(aucBody));
            }
            EndPeerSession(*pxConnection);
            Kelto_ReliableSocket::UnregisterMachine(pxConnection->m_xAddress);
        }
        delete pxConnection;
    }
    m_bListening = false;
}

bool Kelto_SteamReliableSocket_Listener::GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID,
                                                           Kelto_NetAddress& rxAddress, u16& rusPort) const
{
    const Connection* pxConnection = FindConnection(xID);
    if (!pxConnection)
        return false;
    // The outputs are written only when the ID is found; on false they keep the caller's values.
    rxAddress = pxConnection->m_xAddress;
    rusPort = pxConnection->m_usPort;
    return true;
}

bool Kelto_SteamReliableSocket_Listener::GetConnectionAddressText(const Kelto_ReliableSocket_ConnectionID& xID,
                                                                  Kelto_UnicodeChar* wszBuffer, u32 uSize) const
{
    const Connection* pxConnection = FindConnection(xID);
    if (!pxConnection || !wszBuffer || uSize == 0)
        return false;
    // Works on a copy with the Steam ID cleared, so the text cannot be built from the ID and the
    // record keeps its own.
    Kelto_NetAddress xAddress = pxConnection->m_xAddress;
    xAddress.m_uSteamID = 0;
    Kelto_StringUtil::UTF8ToWide(Kelto_NetUtilities::GetAddressString(xAddress, pxConnection->m_usPort), wszBuffer,
                                 uSize);
    return true;
}

void Kelto_SteamReliableSocket_Listener::DispatchIncoming(const void* pvData, u32 uSize, u64 uSenderSteamID,
                                                          u16 usPort)
{
    for (u32 u = 0; u < s_uNumListeners; ++u)
    {
        Kelto_SteamReliableSocket_Listener* pxListener = s_apxListeners[u];
        if (!pxListener->m_bListening || pxListener->m_usPort != usPort)
            continue;
        // The port has matched, so the search ends, but a sender without a valid ID gets no
        // record.
        if (!Kelto_PC_SteamIDIsValid(uSenderSteamID))
            return;
        Connection* pxConnection = pxListener->FindConnection(uSenderSteamID);
        // An unknown sender is given a record by its first message, whatever that message is,
        // which is why Update expires idle ones. At the cap AddConnection returns null and the
        // message is dropped.
        if (!pxConnection)
            pxConnection = pxListener->AddConnection(uSenderSteamID, usPort);
        if (pxConnection)
            pxConnection->m_xBuffer.Queue(pvData, uSize);
        return;
    }
    Kelto_DebugPrintf("ignore message, no client socket for given port\n");
}

void Kelto_SteamReliableSocket_Listener::OnPeerRemoved(u64 uSteamID)
{
    for (u32 u = 0; u < s_uNumListeners; ++u)
    {
        // Each listener is asked, since one peer can be connected to several on different ports.
        // As with the client socket, the record only moves to the closing state here, and Update
        // does the closing.
        Connection* pxConnection = s_apxListeners[u]->FindConnection(uSteamID);
        if (pxConnection && pxConnection->m_eState == KLTSC_STATE_CONNECTED)
        {
            pxConnection->m_eState = KLTSC_STATE_DISCONNECTING;
            pxConnection->m_fHandshakeTimer = kfDisconnectTime;
        }
    }
}
