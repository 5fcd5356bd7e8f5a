// The platform client's peer connections: reference-counted records of the remote
// users it exchanges peer messages with, the framing of those messages, the
// receive loop that hands them on, keep-alives, and the captured voice sent out.

#include <cstdio>
#include <cstring>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/pc/network/steamworks/kelto_pc_netsocketsteamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient_internal.h"
#include "kelto/pc/network/steamworks/kelto_steamreliablesocket.h"

namespace
{

// Keeps a list of remote users, at most one reference-counted record for a Steam ID, and moves
// framed messages to and from them over Steam's peer-to-peer packets. A record must be added
// before anything can be sent to its user. Outgoing messages pass through SendToPeer, which
// settles the record's state and moves its keep-alive deadline. Incoming ones are drained by the
// update function, checked for the magic word and handed on by type. Captured voice is framed once
// and sent to the records flagged for voice, whose number is kept beside the list. Nothing here
// takes a lock, so all of it must run on one thread.
typedef Kelto_PC_SteamworksPeerConnection Peer;

const u32 kuVoiceHeaderSize = 4; // byte count and checksum before the voice bytes
// 2040 less 4 leaves 2036, so the largest voice message, 8 + 4 + 2036, fills the 2048-byte buffer
// exactly.
const u32 kuMaxVoiceBytes = uKELTO_PC_CLIENT_PEER_MSG_MAX_PAYLOAD - kuVoiceHeaderSize;
// These three go straight to SendP2PPacket as its send type, so the values must stay those Steam
// uses.
const s32 kiSendUnreliable = 0;
const s32 kiSendUnreliableNoDelay = 1;
const s32 kiSendReliable = 2;

Kelto_List<Peer*> s_xPeers;
// Equals the number of listed records with m_bVoice set. Change the flag through SetVoice, or the
// count drifts and captured voice is framed for nobody or held back from somebody.
u32 s_uNumVoicePeers = 0;

// Low byte first whatever the machine's own order, which is how HandMessageOn puts the values
// together again.
void WriteU16(u8* puc, u16 us)
{
    puc[0] = (u8)us;
    puc[1] = (u8)(us >> 8);
}

// Bytes 0 to 3 are the magic word, low byte first (37 1D 9D 45), 4 and 5 the type, 6 and 7 the
// sub-id. The type comes before the sub-id here, the reverse of SendPeerMessage; both are u16, so
// a swap would compile.
void WriteHeader(u8* puc, u16 usType, u16 usSubID)
{
    const u32 uMagic = uKELTO_PC_CLIENT_PEER_MSG_MAGIC;
    for (u32 u = 0; u < 4; ++u)
        puc[u] = (u8)(uMagic >> (8 * u));
    WriteU16(puc + 4, usType);
    WriteU16(puc + 6, usSubID);
}

// Gives an empty string in place of null, because the result goes straight into %s.
const char* NameOf(u64 uSteamID)
{
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    const char* szName = pxFriends ? pxFriends->GetFriendPersonaName(uSteamID) : nullptr;
    return szName ? szName : "";
}

// Returns the node and not the record, so that RemovePeerConnection can unlink it without a second
// search. Null when the user has no record.
Kelto_List_Node<Peer*>* FindNode(u64 uSteamID)
{
    for (Kelto_List_Node<Peer*>* pxNode = s_xPeers.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_xSteamID == uSteamID)
            return pxNode;
    return nullptr;
}

void SetVoice(Peer& rxPeer, bool bVoice)
{
    // Setting the same value twice must not move the count: two calls with true for one peer would
    // otherwise count it as two. A failed peer can't be flagged again until an accepted session
    // request makes it active.
    if (rxPeer.m_bVoice == bVoice || rxPeer.m_eState == Peer::STATE_FAILED)
        return;
    rxPeer.m_bVoice = bVoice;
    if (bVoice)
        ++s_uNumVoicePeers;
    else
        --s_uNumVoicePeers;
}

// Doesn't touch the list: the caller unlinks the record first, or the list would be left holding a
// deleted pointer.
void DestroyPeer(Peer* pxPeer)
{
    if (Kelto_PC_SteamNetworkingAPI* pxNet = Kelto_PC_SteamAPI().SteamNetworking())
        pxNet->CloseP2PSessionWithUser(pxPeer->m_xSteamID);
    // Takes a flagged peer out of the voice count before the record goes. For a failed peer this
    // does nothing, its flag having been cleared when it failed.
    SetVoice(*pxPeer, false);
    delete pxPeer;
}

bool SendToPeer(Peer& rxPeer, const void* pvData, u32 uSize, s32 iSendType)
{
    if (rxPeer.m_eState == Peer::STATE_FAILED)
        return false;
    // Set before the attempt, so a peer whose last send failed becomes active again as soon as one
    // succeeds, and a new peer becomes active with its first message.
    rxPeer.m_eState = Peer::STATE_ACTIVE;
    // Each attempt puts the keep-alive off by 30 seconds, so keep-alives go out only on a link
    // that has been idle that long.
    rxPeer.m_uKeepAliveDeadline = Kelto_Timers::GetMSecsSinceStart() + Kelto_PC_SteamworksClient::kuKeepAliveMs;
    Kelto_PC_SteamNetworkingAPI* pxNet = Kelto_PC_SteamAPI().SteamNetworking();
    const bool bSent = pxNet && pxNet->SendP2PPacket(rxPeer.m_xSteamID, pvData, uSize, iSendType, 0);
    if (!bSent)
        rxPeer.m_eState = Peer::STATE_SEND_FAILED;
    return bSent;
}

// Deadlines wrap with the millisecond count: compare by the signed difference.
bool IsPast(u32 uDeadline, u32 uNow)
{
    // With a deadline of 0xFFFFFF00 and a time of 0x00000100 the difference is 512, so it is past,
    // though the time is the smaller number. Equal values are not past. This holds while the two
    // lie less than 2^31 ms, about 24 days, apart.
    return (s32)(uNow - uDeadline) > 0;
}

void HandMessageOn(const u8* pucMessage, u32 uSize, u64 uSender)
{
    // Also keeps the payload size below from wrapping: 8 bytes give an empty payload, but 7 would
    // give 4294967295.
    if (uSize < uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE)
        return;
    const u32 uMagic = (u32)pucMessage[0] | ((u32)pucMessage[1] << 8) | ((u32)pucMessage[2] << 16) |
                       ((u32)pucMessage[3] << 24);
    if (uMagic != uKELTO_PC_CLIENT_PEER_MSG_MAGIC)
        return;
    const u16 usType = (u16)(pucMessage[4] | (pucMessage[5] << 8));
    const u16 usSubID = (u16)(pucMessage[6] | (pucMessage[7] << 8));
    // Points into the caller's receive buffer, which the next packet overwrites; whatever must
    // outlast this call has to be copied.
    const u8* pucPayload = pucMessage + uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE;
    const u32 uPayloadSize = uSize - uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE;
    switch (usType)
    {
    case KELTO_PC_PEER_MSG_VOICE:
    case KELTO_PC_PEER_MSG_KEEPALIVE:
        // Voice is not played back here.
        return;
    case KELTO_PC_PEER_MSG_CHAT:
    {
        // Chat from the server is believed only from the game server this client is connected to.
        const bool bFromServer = Kelto_PC_SteamworksClient::IsConnectedToServer() &&
                                 uSender == Kelto_PC_SteamworksClient::GetServerAddress().m_uSteamID;
        // The record's size and checksum are checked there; its from-server flag is kept only when bFromServer.
        Kelto_Chat::ReceiveData(pucPayload, uPayloadSize, bFromServer, nullptr);
        return;
    }
    case KELTO_PC_PEER_MSG_NETSOCKET:
        Kelto_PC_NetSocketSteamworks::QueueMessage(pucPayload, uPayloadSize, uSender);
        return;
    // The two reliable types are the ones that pass the sub-id on; for the others it is dropped.
    case KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER:
        Kelto_SteamReliableSocket_Listener::DispatchIncoming(pucPayload, uPayloadSize, uSender, usSubID);
        return;
    case KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT:
        Kelto_SteamReliableSocket::DispatchIncoming(pucPayload, uPayloadSize, uSender, usSubID);
        return;
    default:
        KELTO_ASSERTF(false, "Received unknown message with header type %d", (s32)usType);
        return;
    }
}

} // namespace

// Each successful call needs a RemovePeerConnection with the same bVirtual. A virtual reference
// raises both counts and so leaves the real one alone: one plain and one virtual add give whole 2,
// virtual 1, real 1.
bool Kelto_PC_SteamworksClient::AddPeerConnection(u64 uSteamID, bool bVirtual)
{
    Peer* pxPeer = FindPeerConnection(uSteamID);
    const bool bNew = pxPeer == nullptr;
    if (bNew)
    {
        KELTO_ASSERT(Kelto_PC_SteamIDIsValid(uSteamID), "Invalid Steam ID");
        pxPeer = new Peer;
        if (!pxPeer)
            return false;
        pxPeer->m_xSteamID = uSteamID;
    }
    else
        Kelto_DebugPrintf("AddPeerConnection() - already connected to %s (%d/%d)\n", NameOf(uSteamID),
                          (s32)pxPeer->GetRealReferenceCount(), (s32)pxPeer->m_uReferenceCount);
    ++pxPeer->m_uReferenceCount;
    if (bVirtual)
        ++pxPeer->m_uVirtualReferenceCount;
    if (bNew)
    {
        Kelto_DebugPrintf("AddPeerConnection() - new connection to %s (ref count now (real/all) %d/%d)\n",
                          NameOf(uSteamID), (s32)pxPeer->GetRealReferenceCount(), (s32)pxPeer->m_uReferenceCount);
        s_xPeers.AddToList(pxPeer, true);
    }
    return true;
}

// Starting from whole 2 and virtual 1, a plain release leaves 1 and 1: the real count is 0, so the
// sockets are told, but the record stays and the result is false. The virtual release then takes
// both to 0, the record is deleted and the result is true.
bool Kelto_PC_SteamworksClient::RemovePeerConnection(u64 uSteamID, bool bVirtual)
{
    Kelto_List_Node<Peer*>* pxNode = FindNode(uSteamID);
    if (!pxNode)
        return false;
    Peer* pxPeer = pxNode->m_xItem;
    // A count released once too often stays at 0: wrapped, it would keep the record for ever.
    KELTO_ASSERT(pxPeer->m_uReferenceCount > 0, "Reference counter being decremented from zero");
    if (pxPeer->m_uReferenceCount > 0)
        --pxPeer->m_uReferenceCount;
    if (bVirtual)
    {
        KELTO_ASSERT(pxPeer->m_uVirtualReferenceCount > 0, "Virtual reference counter being decremented from zero");
        if (pxPeer->m_uVirtualReferenceCount > 0)
            --pxPeer->m_uVirtualReferenceCount;
    }
    // Keeps the real count from wrapping. If the last reference was virtual but is released as
    // plain, whole is 0 and virtual 1; unclamped, the real count would read 4294967295 and the
    // loss would go unannounced.
    if (pxPeer->m_uVirtualReferenceCount > pxPeer->m_uReferenceCount)
        pxPeer->m_uVirtualReferenceCount = pxPeer->m_uReferenceCount;
    if (pxPeer->GetRealReferenceCount() == 0)
    {
        // Told while the record is still listed, so the sockets can still look it up.
        Kelto_SteamReliableSocket_Listener::OnPeerRemoved(uSteamID);
        Kelto_SteamReliableSocket::OnPeerRemoved(uSteamID);
        Kelto_DebugPrintf("PeerConnection to %s lost\n", NameOf(uSteamID));
    }
    if (pxPeer->m_uReferenceCount == 0)
    {
        // The record's pointer was read from the node earlier, so the node isn't needed once
        // unlinked. After DestroyPeer only the ID may be used, as in the log line below.
        s_xPeers.RemoveNode(pxNode);
        DestroyPeer(pxPeer);
        Kelto_DebugPrintf("RemovePeerConnection() to %s\n", NameOf(uSteamID));
        return true;
    }
    Kelto_DebugPrintf("RemovePeerConnection() - %s (ref count now (real/all) %d/%d)\n", NameOf(uSteamID),
                      (s32)pxPeer->GetRealReferenceCount(), (s32)pxPeer->m_uReferenceCount);
    return false;
}

// The list keeps ownership. The pointer is good until the last reference is released or all peers
// are destroyed, so look it up again rather than store it.
Kelto_PC_SteamworksPeerConnection* Kelto_PC_SteamworksClient::FindPeerConnection(u64 uSteamID)
{
    Kelto_List_Node<Peer*>* pxNode = FindNode(uSteamID);
    return pxNode ? pxNode->m_xItem : nullptr;
}

u32 Kelto_PC_SteamworksClient::GetNumPeerConnections()
{
    return s_xPeers.GetCount();
}

u32 Kelto_PC_SteamworksClient::GetNumVoicePeers()
{
    return s_uNumVoicePeers;
}

// False for a user without a record, a payload that is too big or missing, a failed peer, or a
// send Steam refuses. Null data with size 0 is valid and sends the bare 8-byte header. True means
// that Steam took the message, not that it arrived.
bool Kelto_PC_SteamworksClient::SendPeerMessage(u64 uSteamID, u16 usSubID, u16 usType, const void* pvData, u32 uSize,
                                                bool bReliable)
{
    Peer* pxPeer = FindPeerConnection(uSteamID);
    if (!pxPeer)
    {
        KELTO_ASSERTF(false, "Could not find peer 0x%016llx", (unsigned long long)uSteamID);
        return false;
    }
    // Cut short, the message would arrive as another, shorter one.
    if (uSize > uKELTO_PC_CLIENT_PEER_MSG_MAX_PAYLOAD || (uSize > 0 && !pvData))
    {
        KELTO_ASSERTF(false, "Peer message of %u bytes is too big to send", uSize);
        return false;
    }
    u8 aucMessage[uKELTO_PC_CLIENT_PEER_MSG_BUFFER_SIZE];
    WriteHeader(aucMessage, usType, usSubID);
    if (uSize > 0)
        std::memcpy(aucMessage + uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE, pvData, uSize);
    return SendToPeer(*pxPeer, aucMessage, uSize + uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE,
                      bReliable ? kiSendReliable : kiSendUnreliable);
}

// Replaces the whole selection: a peer not in the array loses its flag, and a null array or a
// count of 0 clears them all. IDs without a record are passed over and not remembered, so a peer
// added later needs another call.
void Kelto_PC_SteamworksClient::SetVoicePeers(const u64* puSteamIDs, u32 uCount)
{
    for (Kelto_List_Node<Peer*>* pxNode = s_xPeers.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        bool bVoice = false;
        for (u32 u = 0; u < uCount && puSteamIDs && !bVoice; ++u)
            bVoice = Kelto_PC_SteamIDIsValid(puSteamIDs[u]) && puSteamIDs[u] == pxNode->m_xItem->m_xSteamID;
        SetVoice(*pxNode->m_xItem, bVoice);
    }
}

void Kelto_PC_SteamworksClient::DrawDebug()
{
    const u32 uWhite = 0xFFFFFFFFu;
    int iLine = 6;
    Kelto_PC_SteamNetworkingAPI* pxNet = Kelto_PC_SteamAPI().SteamNetworking();
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    for (Kelto_List_Node<Peer*>* pxNode = s_xPeers.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        const Peer& rxPeer = *pxNode->m_xItem;
        const char* szName = pxFriends ? pxFriends->GetFriendPersonaName(rxPeer.m_xSteamID) : nullptr;
        Kelto_DebugText_Printf(5, iLine++, uWhite, 0, "Peer Con. to 0x%016llx: State %d, Refs (Real/All) %d/%d, %s (%s)",
                               (unsigned long long)rxPeer.m_xSteamID, (s32)rxPeer.m_eState,
                               (s32)rxPeer.GetRealReferenceCount(), (s32)rxPeer.m_uReferenceCount,
                               rxPeer.m_bVoice ? "Voice" : "NoVoice", (szName && szName[0]) ? szName : "NotFriend");
        Kelto_PC_SteamP2PSessionState xState{};
        if (!pxNet || !pxNet->GetP2PSessionState(rxPeer.m_xSteamID, &xState))
            continue;
        Kelto_NetAddress xRemote;
        xRemote.m_uAddress = xState.m_nRemoteIP;
        char szLine[256];
        int iLength = std::snprintf(szLine, sizeof(szLine), "%s%s%s%s Queued %dB/%dpkts, Remote IP: %s",
                                    xState.m_bConnecting ? "[Connecting] " : "",
                                    xState.m_bConnectionActive ? "[Active] " : "", xState.m_bUsingRelay ? "[Relay] " : "",
                                    xState.m_eP2PSessionError ? "[InError] " : "", xState.m_nBytesQueuedForSend,
                                    xState.m_nPacketsQueuedForSend,
                                    Kelto_PC_Steamworks::GetAddressString(xRemote, xState.m_nRemotePort));
        // snprintf returns the length the full text would have had. Appending only when that fits
        // keeps the remaining size from wrapping after a cut-off line.
        if (xState.m_eP2PSessionError && iLength > 0 && iLength < (int)sizeof(szLine))
            std::snprintf(szLine + iLength, sizeof(szLine) - (std::size_t)iLength, " [Error %d]",
                          (s32)xState.m_eP2PSessionError);
        Kelto_DebugText_Printf(5, iLine++, uWhite, 0, "%s", szLine);
    }
    Kelto_DebugText_Printf(5, iLine, uWhite, 0, "Connections flagged for Voice: %d", (s32)s_uNumVoicePeers);
}

// Only users with a record are accepted, so AddPeerConnection decides who may open a session.
// Acceptance also revives a failed peer, though its voice flag stays off until SetVoicePeers is
// called again.
void Kelto_PC_SteamworksClient::OnP2PSessionRequest(Kelto_PC_SteamP2PSessionRequest* pxNotice)
{
    Peer* pxPeer = pxNotice ? FindPeerConnection(pxNotice->m_uRemoteSteamID) : nullptr;
    Kelto_PC_SteamNetworkingAPI* pxNet = Kelto_PC_SteamAPI().SteamNetworking();
    if (!pxPeer || !pxNet || !pxNet->AcceptP2PSessionWithUser(pxPeer->m_xSteamID))
        return;
    pxPeer->m_eState = Peer::STATE_ACTIVE;
    // Goes with the state: a new record's deadline is 0, which would normally count as past at the
    // next update.
    pxPeer->m_uKeepAliveDeadline = Kelto_Timers::GetMSecsSinceStart() + kuKeepAliveMs;
}

void Kelto_PC_SteamworksClient::OnP2PSessionConnectFail(Kelto_PC_SteamP2PSessionConnectFail* pxNotice)
{
    Peer* pxPeer = pxNotice ? FindPeerConnection(pxNotice->m_uRemoteSteamID) : nullptr;
    if (!pxPeer)
    {
        KELTO_ASSERT(false, "Peer connection failure for unknown connection");
        return;
    }
    const s32 iError = pxNotice->m_ucP2PSessionError;
    Kelto_DebugPrintf("Peer connection to %s failed, reason %d\n", NameOf(pxPeer->m_xSteamID), iError);
    // Not final: the voice flag stays and the next send tries again. Until one succeeds no
    // keep-alives go out, since those need the active state.
    if (iError == 4)
    {
        pxPeer->m_eState = Peer::STATE_SEND_FAILED;
        return;
    }
    KELTO_ASSERTF(iError >= 1 && iError <= 3, "Unknown P2PSessionConnectFail_t error %d - treating as fatal", iError);
    // Must come before the state changes, because SetVoice ignores a failed peer and the voice
    // count would stay one too high.
    SetVoice(*pxPeer, false);
    pxPeer->m_eState = Peer::STATE_FAILED;
}

void Kelto_PC_SteamworksClient_UpdatePeers()
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    // Built on the first call and reused, as a keep-alive is the same 8 header bytes for every
    // peer.
    static const u8* const s_pucKeepAlive = [] {
        static u8 s_aucMessage[uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE];
        WriteHeader(s_aucMessage, KELTO_PC_PEER_MSG_KEEPALIVE, 0);
        return s_aucMessage;
    }();
    for (Kelto_List_Node<Peer*>* pxNode = s_xPeers.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        Peer& rxPeer = *pxNode->m_xItem;
        // After a send at 10000 the deadline is 40000, and the first update later than that sends
        // one. SendToPeer then moves the deadline on, or, if the send fails, leaves a state that
        // this test skips.
        if (rxPeer.m_eState == Peer::STATE_ACTIVE && IsPast(rxPeer.m_uKeepAliveDeadline, uNow))
            SendToPeer(rxPeer, s_pucKeepAlive, uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE, kiSendUnreliableNoDelay);
    }

    Kelto_PC_SteamNetworkingAPI* pxNet = Kelto_PC_SteamAPI().SteamNetworking();
    // With no records, waiting packets are left unread.
    if (!pxNet || s_xPeers.GetCount() == 0)
        return;
    u8 aucMessage[uKELTO_PC_CLIENT_PEER_MSG_BUFFER_SIZE];
    u32 uAnnounced = 0;
    // Channel 0 must match the one SendToPeer uses. The loop empties the queue, and holds no list
    // node while it does, so a handler may add or remove peers.
    while (pxNet->IsP2PPacketAvailable(&uAnnounced, 0))
    {
        KELTO_ASSERT(uAnnounced < uKELTO_PC_CLIENT_PEER_MSG_BUFFER_SIZE, "Message is too big and will be truncated");
        u32 uRead = 0;
        u64 uSender = 0;
        // Leaves instead of going round again: a packet that stays announced but can't be read
        // would keep the loop turning for ever.
        if (!pxNet->ReadP2PPacket(aucMessage, sizeof(aucMessage), &uRead, &uSender, 0))
        {
            KELTO_ASSERT(false, "No data to read, aborting read for this update.");
            return;
        }
        KELTO_ASSERT(uRead == uAnnounced, "Not all of the message was read");
        if (uRead > sizeof(aucMessage))
            uRead = sizeof(aucMessage);
        HandMessageOn(aucMessage, uRead, uSender);
    }
}

// The byte count is left in ruCaptured for the caller, and rbEverCaptured is set here but not
// cleared. Without a Steam user or a buffer both stay as they were.
void Kelto_PC_SteamworksClient_CaptureVoice(u8* pucCapture, u32 uCaptureSize, u32& ruCaptured, bool& rbEverCaptured)
{
    Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser();
    if (!pxUser || !pucCapture)
        return;
    u32 uUncompressed = 0;
    const s32 iResult =
        pxUser->GetVoice(true, pucCapture, uCaptureSize, &ruCaptured, false, nullptr, 0, &uUncompressed, 0);
    KELTO_ASSERT(iResult != 1, "Steam: Voice not initialised");
    KELTO_ASSERT(iResult != 4, "Steam: voice data buffer too small");
    KELTO_ASSERT(iResult != 5, "Steam: Voice data corrupt");
    if (ruCaptured > uCaptureSize)
        ruCaptured = uCaptureSize;
    if (ruCaptured == 0)
        return;
    rbEverCaptured = true;
    // Tested after the capture, so the caller's count and flag are brought up to date even when
    // there is nobody to send to.
    if (s_xPeers.GetCount() == 0 || s_uNumVoicePeers == 0)
        return;
    u32 uBytes = ruCaptured;
    KELTO_ASSERT(uBytes <= kuMaxVoiceBytes, "Steam peer data buffer too small, outgoing voice data will be truncated");
    // Must precede the count and checksum below, which have to describe the bytes sent and not all
    // those captured.
    if (uBytes > kuMaxVoiceBytes)
        uBytes = kuMaxVoiceBytes;
    u8 aucMessage[uKELTO_PC_CLIENT_PEER_MSG_BUFFER_SIZE];
    WriteHeader(aucMessage, KELTO_PC_PEER_MSG_VOICE, 0);
    // The count sits at bytes 8 and 9, the checksum at 10 and 11, the voice from 12 on; 500
    // captured bytes make a 512-byte message.
    WriteU16(aucMessage + 8, (u16)uBytes);
    WriteU16(aucMessage + 10, Kelto_NetTransport_System::CalculateChecksum(pucCapture, uBytes));
    std::memcpy(aucMessage + 12, pucCapture, uBytes);
    for (Kelto_List_Node<Peer*>* pxNode = s_xPeers.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_bVoice && pxNode->m_xItem->m_eState != Peer::STATE_FAILED)
            SendToPeer(*pxNode->m_xItem, aucMessage, uBytes + uKELTO_PC_CLIENT_PEER_MSG_HEADER_SIZE + kuVoiceHeaderSize,
                       kiSendUnreliableNoDelay);
}

// Ignores the reference counts. A holder that releases its reference afterwards finds no record
// and gets false from RemovePeerConnection.
void Kelto_PC_SteamworksClient_DestroyPeers()
{
    while (Peer* pxPeer = s_xPeers.RemoveHead())
        DestroyPeer(pxPeer);
}
