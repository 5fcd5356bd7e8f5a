/*
 * Carries the transport's datagrams over Steam peer messages. Outgoing datagrams are sent at once
 * to the Steam ID in the address. Incoming ones are packed by the static QueueMessage into one
 * fixed buffer, found through the instance pointer, and wait there until Receive walks the records
 * in order and empties the buffer. Both directions share the same size limit, and each received
 * datagram passes the internet simulation before it is processed.
 */
#include "kelto/pc/network/steamworks/kelto_pc_netsocketsteamworks.h"

#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"

Kelto_PC_NetSocketSteamworks* Kelto_PC_NetSocketSteamworks::s_pxThis = nullptr;

namespace
{
void DeliverHeldDatagram(Kelto_NetSocket* pxSocket, const u8* pcDatagram, u32 uLength,
                         const Kelto_NetAddress& rxAddress, u16 usPort)
{
    pxSocket->ProcessReceivedPacket(pcDatagram, uLength, rxAddress, usPort);
}
} // namespace

Kelto_PC_NetSocketSteamworks::Kelto_PC_NetSocketSteamworks() : Kelto_NetSocket(2, 17)
{
    m_pcBuffer = new u8[uKELTO_PC_NETSOCKET_STEAMWORKS_BUFFER_SIZE];
    m_pcBufferPos = m_pcBuffer;
    KELTO_ASSERT(!s_pxThis, "only one instance supported");
    // A second instance takes over the pointer, so messages queued from then on go to it.
    s_pxThis = this;
}

Kelto_PC_NetSocketSteamworks::~Kelto_PC_NetSocketSteamworks()
{
    delete[] m_pcBuffer;
    m_pcBuffer = m_pcBufferPos = nullptr;
    KELTO_ASSERT(s_pxThis == this, "wrong instance");
    // A replaced first instance must not take the queue away from the second.
    if (s_pxThis == this)
        s_pxThis = nullptr;
}

bool Kelto_PC_NetSocketSteamworks::Open(const Kelto_NetAddress& rxAddress, u16& rusPort)
{
    (void)rxAddress;
    // No system port is bound: the requested address and port are ignored and the default port is
    // reported back.
    rusPort = Kelto_NetUtilities::GetDefaultPort();
    m_usLocalPort = rusPort;
    m_bOpen = true;
    return true;
}

bool Kelto_PC_NetSocketSteamworks::Send(const Kelto_NetSocket_MessageInfo& rxInfo)
{
    if (Kelto_PC_SteamIDIsValid(rxInfo.m_xAddress.m_uSteamID))
    {
        if (rxInfo.m_uLength > uKELTO_PC_NETSOCKET_STEAMWORKS_MAX_MSG_SIZE)
        {
            m_uLastError = KELTO_NETSOCKET_ERROR_MSGSIZE;
            return false;
        }
        const bool bSent = Kelto_PC_SteamworksClient::SendPeerMessage(
            rxInfo.m_xAddress.m_uSteamID, 0, KELTO_PC_PEER_MSG_NETSOCKET, rxInfo.m_pData, rxInfo.m_uLength, false);
        m_uLastError = bSent ? 0 : (u32)kiErrorNotSupported;
        return bSent;
    }
    // Broadcasts have no platform form and are dropped quietly.
    KELTO_ASSERT(rxInfo.m_xAddress.m_uAddress == 0xffffffff, "invalid steam ID");
    // The last error is not touched here, so GetLastError still describes an earlier send.
    return false;
}

bool Kelto_PC_NetSocketSteamworks::QueueMessage(const void* pvData, u32 uSize, u64 uSenderSteamID)
{
    if (uSize > uKELTO_PC_NETSOCKET_STEAMWORKS_MAX_MSG_SIZE)
    {
        // Peers can send up to the peer message's limit: a flood of these is counted, not written.
        KELTO_NET_REPORT("message too big");
        return false;
    }
    Kelto_PC_NetSocketSteamworks* pxThis = s_pxThis;
    if (!pxThis || !pxThis->m_pcBuffer)
        return false;
    const std::size_t uUsed = (std::size_t)(pxThis->m_pcBufferPos - pxThis->m_pcBuffer);
    // The buffer never grows; a datagram that does not fit is dropped. A full-size record takes 12
    // + 1192 = 1204 bytes, so 217 of them fit in the 262144 available.
    if (uUsed + kuRecordHeaderSize + uSize > uKELTO_PC_NETSOCKET_STEAMWORKS_BUFFER_SIZE)
        return false;
    // Copied bytewise because payloads of any length leave the next record unaligned. Receive must
    // read the same layout.
    std::memcpy(pxThis->m_pcBufferPos, &uSize, 4);
    std::memcpy(pxThis->m_pcBufferPos + 4, &uSenderSteamID, 8);
    if (uSize > 0)
        std::memcpy(pxThis->m_pcBufferPos + kuRecordHeaderSize, pvData, uSize);
    pxThis->m_pcBufferPos += kuRecordHeaderSize + uSize;
    ++pxThis->m_uNumQueued;
    return true;
}

bool Kelto_PC_NetSocketSteamworks::Receive()
{
    // Gives the simulation its chance to deliver held datagrams ahead of the newly queued ones.
    Kelto_InternetSimulation::Update(this, DeliverHeldDatagram);
    const u16 usPort = Kelto_NetUtilities::GetDefaultPort();
    const u8* pcRead = m_pcBuffer;
    // The end is fixed here and the queue is emptied after the loop, so packet handling must not
    // queue messages meanwhile: they would be discarded.
    const u8* const pcEnd = m_pcBufferPos;
    for (u32 u = 0; u < m_uNumQueued && pcRead + kuRecordHeaderSize <= pcEnd; ++u)
    {
        u32 uSize = 0;
        u64 uSender = 0;
        std::memcpy(&uSize, pcRead, 4);
        std::memcpy(&uSender, pcRead + 4, 8);
        const u8* pcPayload = pcRead + kuRecordHeaderSize;
        // Compares with the bytes left, so a bad size stops the walk before it reads past the
        // queued data.
        if (uSize > (std::size_t)(pcEnd - pcPayload))
            break;
        pcRead = pcPayload + uSize;
        Kelto_NetAddress xSender;
        xSender.m_uSteamID = uSender;
        xSender.m_uAddress = 0;
        // True means the simulation has taken the datagram, so processing it here as well would
        // deliver it twice. The payload points into the buffer, whose bytes are overwritten by
        // later messages.
        if (!Kelto_InternetSimulation::AddToBuffer(pcPayload, uSize, xSender, usPort))
            ProcessReceivedPacket(pcPayload, uSize, xSender, usPort);
    }
    KELTO_ASSERT(pcRead == pcEnd, "didn't empty buffer");
    m_pcBufferPos = m_pcBuffer;
    m_uNumQueued = 0;
    return true;
}
