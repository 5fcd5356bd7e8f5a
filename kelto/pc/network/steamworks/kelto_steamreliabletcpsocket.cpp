/*
 * Exchanges server and client details over a TCP connection and feeds the outcome to the
 * platform's game client on one end and its game server on the other. Both classes hand static
 * functions to their base, which get the object back as pvUser, keep messages 101 and 102 to
 * themselves and route other messages on. The listener has its own table of entries beside the TCP
 * listener's connections, tied by connection ID: connecting fills an entry, client details give it
 * a user ID, and closing empties it. Update looks for entries that waited too long, and a
 * rejection finds its connection by user ID.
 */
#include "kelto/pc/network/steamworks/kelto_steamreliabletcpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

namespace
{

// Reads the least significant byte first, one byte at a time, so the body needs no alignment. Each
// byte is widened before its shift, or a top byte of 0x80 and above would land in the sign bit of
// an int. Bytes 38 00 00 00 give 56.
u32 ReadU32(const u8* puc)
{
    return (u32)puc[0] | ((u32)puc[1] << 8) | ((u32)puc[2] << 16) | ((u32)puc[3] << 24);
}

u64 ReadU64(const u8* puc)
{
    // The high half is widened before the shift, since moving a 32-bit value by 32 is undefined.
    return (u64)ReadU32(puc) | ((u64)ReadU32(puc + 4) << 32);
}

// A peer can send bad details in a loop: only the first few reach the log.
void ReportBadDetails(Kelto_ReportLimiter& rxLimiter, const char* szWhat, u32 uConnectionID)
{
    u32 uUnwritten = 0;
    if (rxLimiter.Allow(&uUnwritten))
        Kelto_DebugPrintf("[Steam TCP Socket Listener] %s from connection %u (%u more not shown)\n", szWhat,
                          uConnectionID, uUnwritten);
}

} // namespace

Kelto_SteamReliableTCPSocket::Kelto_SteamReliableTCPSocket()
    : Kelto_ReliableSocket_TCP(SOCK_STREAM, IPPROTO_TCP, &HandleMessage, &OnDisconnected)
{
}

Kelto_SteamReliableTCPSocket::~Kelto_SteamReliableTCPSocket()
{
    // Closed here, while this object is whole, so that the game connection ends with it.
    if (m_xConnection.IsActive())
    {
        // The callback is cleared first so that this close is not reported through it from an
        // object being destroyed.
        m_pfnDisconnectCallback = nullptr;
        m_xConnection.Disconnect(true, KELTO_TCP_REASON_CLOSED);
    }
}

void Kelto_SteamReliableTCPSocket::HandleMessage(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pvBody,
                                                 void* pvUser)
{
    if (usMsgID == KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS)
    {
        static_cast<Kelto_SteamReliableTCPSocket*>(pvUser)->HandleServerDetails(usSize, pvBody);
        return;
    }
    // Client details travel towards the server, so a client that receives them drops them here
    // instead of passing them to the owner.
    if (usMsgID == KELTO_STEAM_TCP_MESSAGE_CLIENT_DETAILS)
        return;
    RouteMessage(uConnectionID, usMsgID, usSize, pvBody, pvUser);
}

// Starts the game connection first and answers second, because the authentication blob is asked
// for once ConnectToServer has been called.
void Kelto_SteamReliableTCPSocket::HandleServerDetails(u16 usSize, const void* pvBody)
{
    static Kelto_ReportLimiter s_xMalformed;
    Kelto_DebugPrintf("[Steam TCP Socket Client] Got server details\n");
    // The size must match exactly: bytes 0 to 7 hold the server's user ID, byte 8 the
    // authentication level, and the rest is not read.
    if (usSize != KELTO_STEAM_TCP_SERVER_DETAILS_SIZE || !pvBody)
    {
        ReportBadDetails(s_xMalformed, "Ignored malformed server details", 0);
        return;
    }
    Kelto_NetAddress xPeer;
    u16 usPeerPort = 0;
    // The address and port come from the TCP connection itself, not from the body; without a peer
    // there is nothing to connect to.
    if (!GetPeerAddress(xPeer, usPeerPort))
        return;
    const u8* pucBody = static_cast<const u8*>(pvBody);
    const u8 ucAuthLevel = pucBody[8];
    KELTO_ASSERT(static_cast<KELTO_PC_STEAMWORKS_AUTH_LEVEL>(ucAuthLevel) != KELTO_PC_STEAMWORKS_NO_AUTHENTICATE,
                 "Unauthenticated servers are not supported");
    // Set before the connection is attempted, so that the disconnect below for a missing blob also
    // ends the game connection through OnDisconnected.
    m_bGameConnectionStarted = true;
    Kelto_NetAddress xServer;
    // The platform takes addresses with the first octet in the most significant byte.
    xServer.m_uAddress = ntohl(xPeer.m_uAddress);
    xServer.m_uSteamID = ReadU64(pucBody);
    Kelto_PC_SteamworksClient::ConnectToServer(static_cast<KELTO_PC_STEAMWORKS_AUTH_LEVEL>(ucAuthLevel), xServer,
                                               usPeerPort);
    const void* pvBlob = nullptr;
    u32 uBlobSize = 0;
    if (!Kelto_PC_SteamworksClient::GetAuthBlob(&pvBlob, &uBlobSize))
    {
        Disconnect(true, KELTO_RS_REASON_REFUSED);
        return;
    }
    // Sized without wrapping: a blob near 4 GB must not leave the header's fields outside the buffer.
    std::vector<u8> aucDetails(static_cast<std::size_t>(KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE) + uBlobSize, 0);
    const u64 uOwnID = Kelto_PC_SteamworksClient::GetSteamID64();
    // Both fields are written low byte first to match ReadU64 and ReadU32, and the unused header
    // bytes stay zero. A blob of 234 bytes makes a body of 290, with EA 00 00 00 at offset 48.
    for (u32 u = 0; u < 8; ++u)
        aucDetails[40 + u] = (u8)(uOwnID >> (8 * u));
    for (u32 u = 0; u < 4; ++u)
        aucDetails[48 + u] = (u8)(uBlobSize >> (8 * u));
    std::memcpy(aucDetails.data() + KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE, pvBlob, uBlobSize);
    // A blob too big for one message fails to send like any oversized message.
    const std::size_t uSize = aucDetails.size() > 0xFFFF ? 0xFFFF : aucDetails.size();
    Send(KELTO_STEAM_TCP_MESSAGE_CLIENT_DETAILS, (u16)uSize, aucDetails.data());
    Kelto_DebugPrintf("[Steam TCP Socket Client] Sent client details\n");
}

void Kelto_SteamReliableTCPSocket::OnDisconnected(u32 uConnectionID, u32 uReason, void* pvUser)
{
    Kelto_SteamReliableTCPSocket* pxThis = static_cast<Kelto_SteamReliableTCPSocket*>(pvUser);
    // The game connection ends before the owner hears of the disconnect, so an owner asking
    // HasStartedGameConnection in its callback gets false. Clearing the flag keeps a later close
    // from ending it twice.
    if (pxThis->m_bGameConnectionStarted)
    {
        Kelto_PC_SteamworksClient::DisconnectFromServer();
        pxThis->m_bGameConnectionStarted = false;
    }
    RouteDisconnect(uConnectionID, uReason, pvUser);
}

// ---------------------------------------------------------------------------

Kelto_SteamReliableTCPSocket_Listener::Kelto_SteamReliableTCPSocket_Listener()
    : Kelto_ReliableSocket_TCP_Listener(SOCK_STREAM, IPPROTO_TCP, &HandleMessage, &OnConnected, &RouteConnection,
                                        &OnConnectionClosed)
{
}

Kelto_SteamReliableTCPSocket_Listener::~Kelto_SteamReliableTCPSocket_Listener()
{
    // The base closes the connections; the game server must not call back into a listener that is gone.
    if (IsActive())
    {
        m_pfnCallback_Disconnect = nullptr;
        Close();
    }
    // Done even for an inactive listener, because HandleClientDetails may have registered this
    // pointer earlier.
    Kelto_PC_SteamworksServer::RemoveClientCallbacks(this);
}

void Kelto_SteamReliableTCPSocket_Listener::Update()
{
    // The base goes first, so that entries it changes in this update are judged below in their new
    // state.
    Kelto_ReliableSocket_TCP_Listener::Update();
    const f32 fNow = Kelto_Timers::GetRealTime();
    for (Connection& rxEntry : m_axConnections)
    {
        // Free entries and those already answered are skipped. The limit itself still passes: a
        // connection made at 100.0 is kept at 110.0 and kicked at 110.5.
        if (rxEntry.m_uConnectionID == 0 || !rxEntry.m_bAwaitingDetails ||
            fNow - rxEntry.m_fConnectedTime <= kfClientDetailsTimeout)
            continue;
        // Cleared before the kick so that it is asked for once, even if the connection takes
        // several updates to close.
        rxEntry.m_bAwaitingDetails = false;
        Kelto_TCPSocket_Connection* pxConnection = GetTCPListener().FindConnection(rxEntry.m_uConnectionID);
        if (pxConnection && pxConnection->IsConnected())
            Disconnect(Kelto_ReliableSocket_ConnectionID(rxEntry.m_uConnectionID), KELTO_RS_REASON_REFUSED);
    }
}

bool Kelto_SteamReliableTCPSocket_Listener::ReadClientDetails(const void* pvBody, std::size_t uSize,
                                                               Kelto_SteamReliableTCPSocket_ClientDetails& rxDetails)
{
    // Reset first, so a false return leaves an empty result and not the values of an earlier body.
    rxDetails = Kelto_SteamReliableTCPSocket_ClientDetails();
    if (!pvBody || uSize < KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE)
        return false;
    const u8* pucBody = static_cast<const u8*>(pvBody);
    const u32 uBlobSize = ReadU32(pucBody + 48);
    // The cap is tested before the sum, which therefore cannot wrap. A blob of 2048 needs a body
    // of exactly 2104 bytes; one of 2049 is refused even when it is complete.
    if (uBlobSize > KELTO_STEAM_TCP_MAX_AUTH_BLOB_SIZE || uSize != KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE + uBlobSize)
        return false;
    const u64 uSteamID = ReadU64(pucBody + 40);
    if (!Kelto_NetAddress::IsValidPlatformID(uSteamID))
        return false;
    rxDetails.m_uSteamID = uSteamID;
    rxDetails.m_uBlobSize = uBlobSize;
    // Nothing is copied: the pointer is good only as long as the body is.
    rxDetails.m_pucBlob = pucBody + KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE;
    return true;
}

void Kelto_SteamReliableTCPSocket_Listener::WriteServerDetails(u64 uServerSteamID, u8 ucAuthLevel,
                                                               u8 (&raucOut)[KELTO_STEAM_TCP_SERVER_DETAILS_SIZE])
{
    // The layout is the one HandleServerDetails reads. The tail is zeroed because callers may pass
    // an uninitialised array that goes straight onto the wire.
    for (u32 u = 0; u < 8; ++u)
        raucOut[u] = (u8)(uServerSteamID >> (8 * u));
    raucOut[8] = ucAuthLevel;
    for (u32 u = 9; u < KELTO_STEAM_TCP_SERVER_DETAILS_SIZE; ++u)
        raucOut[u] = 0;
}

// Approval changes nothing in the entry: it stopped waiting when its details were read, so this
// only logs.
void Kelto_SteamReliableTCPSocket_Listener::OnClientApproved(u32, u32, void*)
{
    Kelto_DebugPrintf("[Steam TCP Socket Listener] Accepted client\n");
}

s32 Kelto_SteamReliableTCPSocket_Listener::OnClientRejected(u32 uSteamIDLow, u32 uSteamIDHigh, u32 uReason,
                                                            void* pvListener)
{
    Kelto_DebugPrintf("[Steam TCP Socket Listener] Rejected client (%u)\n", uReason);
    Kelto_SteamReliableTCPSocket_Listener* pxThis = static_cast<Kelto_SteamReliableTCPSocket_Listener*>(pvListener);
    // The ID arrives in two halves: low 5 and high 2 make 0x200000005. A zero or otherwise invalid
    // ID is ignored, since it names no player to look up.
    const u64 uSteamID = (u64)uSteamIDLow | ((u64)uSteamIDHigh << 32);
    if (!pxThis || !Kelto_NetAddress::IsValidPlatformID(uSteamID))
        return 0;
    Kelto_TCPSocket_Connection* pxConnection = pxThis->GetTCPListener().FindConnectionBySteamID(uSteamID);
    // One already on its way out has been told its reason.
    if (pxConnection && pxConnection->IsConnected())
        pxThis->Disconnect(Kelto_ReliableSocket_ConnectionID(pxConnection->GetConnectionID()), uReason);
    return 0;
}

Kelto_SteamReliableTCPSocket_Listener::Connection* Kelto_SteamReliableTCPSocket_Listener::FindEntry(u32 uConnectionID)
{
    // Zero marks a free entry, so a search for ID 0 must find nothing instead of the first free
    // one.
    for (Connection& rxEntry : m_axConnections)
        if (rxEntry.m_uConnectionID == uConnectionID && uConnectionID != 0)
            return &rxEntry;
    return nullptr;
}

void Kelto_SteamReliableTCPSocket_Listener::HandleMessage(u32 uConnectionID, u16 usMsgID, u16 usSize,
                                                          const void* pvBody, void* pvUser)
{
    Kelto_SteamReliableTCPSocket_Listener* pxThis = static_cast<Kelto_SteamReliableTCPSocket_Listener*>(pvUser);
    if (usMsgID == KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS)
        return;
    if (usMsgID == KELTO_STEAM_TCP_MESSAGE_CLIENT_DETAILS)
    {
        pxThis->HandleClientDetails(uConnectionID, usSize, pvBody);
        return;
    }
    RouteMessage(uConnectionID, usMsgID, usSize, pvBody, pvUser);
}

void Kelto_SteamReliableTCPSocket_Listener::HandleClientDetails(u32 uConnectionID, u16 usSize, const void* pvBody)
{
    static Kelto_ReportLimiter s_xMalformed, s_xRepeated;
    Kelto_DebugPrintf("[Steam TCP Socket Listener] Got client details\n");
    // Registered before HandleUserConnection is called below, so that a verdict has somewhere to
    // go.
    Kelto_PC_SteamworksServer::SetClientApprovedCallback(&OnClientApproved, this);
    Kelto_PC_SteamworksServer::SetClientRejectedCallback(&OnClientRejected, this);

    Kelto_TCPSocket_Connection* pxConnection = GetTCPListener().FindConnection(uConnectionID);
    Connection* pxEntry = FindEntry(uConnectionID);
    KELTO_ASSERT(pxConnection && pxEntry, "Failed to find connection");
    if (!pxConnection || !pxEntry)
        return;
    // A second set of details would let a connection speak for another player.
    if (Kelto_NetAddress::IsValidPlatformID(pxEntry->m_uSteamID))
    {
        ReportBadDetails(s_xRepeated, "Ignored repeated client details", uConnectionID);
        return;
    }
    Kelto_SteamReliableTCPSocket_ClientDetails xDetails;
    if (!ReadClientDetails(pvBody, usSize, xDetails))
    {
        ReportBadDetails(s_xMalformed, "Kicked for malformed client details", uConnectionID);
        // The entry stops waiting, or Update could kick the same connection again.
        pxEntry->m_bAwaitingDetails = false;
        Disconnect(Kelto_ReliableSocket_ConnectionID(uConnectionID), KELTO_RS_REASON_REFUSED);
        return;
    }
    // The ID is stored in the entry and on the connection before the game server is told, because
    // OnClientRejected searches by it, possibly while HandleUserConnection is still running. The
    // blob passed on still points into the message body.
    pxEntry->m_uSteamID = xDetails.m_uSteamID;
    pxEntry->m_bAwaitingDetails = false;
    pxConnection->SetSteamID(xDetails.m_uSteamID);
    Kelto_PC_SteamworksServer::HandleUserConnection(xDetails.m_uSteamID, ntohl(pxConnection->GetPeerAddress()),
                                                    pxConnection->GetPeerPort(), xDetails.m_pucBlob,
                                                    xDetails.m_uBlobSize);
}

void Kelto_SteamReliableTCPSocket_Listener::OnConnected(u32 uConnectionID, void* pvUser)
{
    Kelto_SteamReliableTCPSocket_Listener* pxThis = static_cast<Kelto_SteamReliableTCPSocket_Listener*>(pvUser);
    // The TCP listener holds at most as many connections as there are entries.
    Connection* pxEntry = pxThis->FindEntry(uConnectionID);
    // An entry that already has this ID is reused; otherwise the first free one is taken, and the
    // test on pxEntry keeps later ones from replacing it.
    for (Connection& rxEntry : pxThis->m_axConnections)
        if (!pxEntry && rxEntry.m_uConnectionID == 0)
            pxEntry = &rxEntry;
    if (pxEntry)
    {
        *pxEntry = Connection();
        pxEntry->m_uConnectionID = uConnectionID;
        pxEntry->m_fConnectedTime = Kelto_Timers::GetRealTime();
        // With server details switched off nobody asks the client for an answer, so its entry must
        // not time out.
        pxEntry->m_bAwaitingDetails = pxThis->m_bSendServerDetails;
    }
    if (pxThis->m_bSendServerDetails)
    {
        u8 aucDetails[KELTO_STEAM_TCP_SERVER_DETAILS_SIZE];
        WriteServerDetails(Kelto_PC_SteamworksServer::GetSteamID(), (u8)Kelto_PC_SteamworksServer::GetAuthLevel(),
                           aucDetails);
        pxThis->SendTo(Kelto_ReliableSocket_ConnectionID(uConnectionID), KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS,
                       sizeof(aucDetails), aucDetails);
        Kelto_DebugPrintf("[Steam TCP Socket Listener] Sent server details to client\n");
    }
    // The owner is told last, so the server details are sent ahead of whatever it sends on
    // connecting.
    RouteConnected(uConnectionID, pvUser);
}

void Kelto_SteamReliableTCPSocket_Listener::OnConnectionClosed(u32 uConnectionID, u32 uReason, void* pvUser)
{
    Kelto_SteamReliableTCPSocket_Listener* pxThis = static_cast<Kelto_SteamReliableTCPSocket_Listener*>(pvUser);
    // Connections refused before they were confirmed never had an entry.
    if (Connection* pxEntry = pxThis->FindEntry(uConnectionID))
    {
        // Copied before the entry is emptied. A connection that closes without having given valid
        // details was never announced to the game server, so no disconnection is reported for it.
        const u64 uSteamID = pxEntry->m_uSteamID;
        *pxEntry = Connection();
        if (Kelto_NetAddress::IsValidPlatformID(uSteamID))
            Kelto_PC_SteamworksServer::HandleUserDisconnection(uSteamID);
    }
    // Without its user ID the closing connection cannot be found by a late rejection meant for
    // that player's next one.
    if (Kelto_TCPSocket_Connection* pxConnection = pxThis->GetTCPListener().FindConnection(uConnectionID))
        pxConnection->SetSteamID(0);
    RouteDisconnect(uConnectionID, uReason, pvUser);
}
