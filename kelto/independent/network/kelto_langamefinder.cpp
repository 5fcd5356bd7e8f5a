/*
 * Finds games on the local network and answers such searches from other machines.
 * BroadcastEnumHosts() sends one request to several ports and records the time; on a host,
 * HandleEnumHostsRequest() filters it and, if the reply pace allows, SendHostReply() answers. Back
 * on the searching side, HandleHostReply() checks the reply, derives a ping from the recorded time
 * and passes a Kelto_NetTransport_SessionInfo to the transport system. Fields sit at fixed byte
 * offsets, so a change to a message's layout must be made in its sender and its receiver together.
 */
#include "kelto/independent/network/kelto_langamefinder.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

namespace
{
u32 s_uRequestedSessionID = 0;
Kelto_NetAddress s_xEnumHostsAddress(Kelto_NetAddress::BROADCAST);

// Byte offsets within the reply. The host name takes 32 characters of two bytes each from 18, so
// it ends at 82, where the player counts begin.
const u32 REPLY_HOST_NAME = 18;
const u32 REPLY_LOBBY_DATA = 92;
const u32 REPLY_REQUESTER_ADDRESS = 144;
const u32 REPLY_REQUESTER_PORT = 150;

// Whether this machine's lobby system runs; it decides the lobby byte of requests and replies.
bool IsLobbyInitialised()
{
    return Kelto_Lobby_System::IsInitialised();
}

// The serial and the checksum itself lie in the packet header and are left out of the sum. uLength
// must be at least the header size or the subtraction wraps, so callers check the length first.
bool IsChecksumValid(const u8* pcDatagram, u32 uLength)
{
    return Kelto_Net_ReadU16(pcDatagram + 2) ==
           Kelto_NetTransport_System::CalculateChecksum(pcDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE,
                                                        uLength - KELTO_NETTRANSPORT_PACKET_HEADER_SIZE);
}

// Sends a whole datagram as built here (serial and checksum already in place).
bool SendDatagram(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram, u32 uLength)
{
    Kelto_NetSocket* pxSocket = Kelto_NetTransport_System::GetSocket();
    if (!pxSocket)
    {
        KELTO_ASSERT(false, "No socket");
        return false;
    }
    const bool bSent = pxSocket->SendRawMessage(rxAddress, usPort, pcDatagram, uLength, false);
    Kelto_NetTransport_System::CountOutsideBytesOut(uLength + Kelto_NetTransport_System::GetPerPacketOverhead());
    return bSent;
}
} // namespace

// ---------------------------------------------------------------------------
// Found hosts

Kelto_NetTransport_SessionInfo::Kelto_NetTransport_SessionInfo(
    const Kelto_NetAddress& rxAddress, u16 usPort, u32 uPing, u32 uSessionID, const void* pLobbyData,
    u32 uLobbyDataSize, const void* pPlatformData, u32 uPlatformDataSize, const void* pSessionData,
    u32 uSessionDataSize, const Kelto_UnicodeChar* szHostName, u8 ucPlayers, u8 ucMaxPlayers)
    : m_xAddress(rxAddress), m_usPort(usPort), m_usExtra(0), m_fTimeReceived(Kelto_Timers::GetRealTime()),
      m_uPing(uPing), m_uSessionID(uSessionID), m_pcPlatformData(Copy(pPlatformData, uPlatformDataSize)),
      m_uPlatformDataSize(m_pcPlatformData ? uPlatformDataSize : 0), m_pcSessionData(Copy(pSessionData, uSessionDataSize)),
      m_uSessionDataSize(m_pcSessionData ? uSessionDataSize : 0), m_pcLobbyData(Copy(pLobbyData, uLobbyDataSize)),
      m_uLobbyDataSize(m_pcLobbyData ? uLobbyDataSize : 0), m_ucPlayers(ucPlayers), m_ucMaxPlayers(ucMaxPlayers)
{
    SetHostName(szHostName);
}

Kelto_NetTransport_SessionInfo::~Kelto_NetTransport_SessionInfo()
{
    for (u8* pc : {m_pcPlatformData, m_pcSessionData, m_pcLobbyData})
        if (pc)
            KELTO_DEALLOCATE(pc);
}

// Returns a block the record owns, or null for empty input. The constructor derives each stored
// size from the copied pointer, and members initialise in declaration order, so the class must
// declare each pointer ahead of its size.
u8* Kelto_NetTransport_SessionInfo::Copy(const void* pData, u32 uSize)
{
    if (!pData || uSize == 0)
        return nullptr;
    u8* pc = static_cast<u8*>(KELTO_ALLOCATE(uSize));
    std::memcpy(pc, pData, uSize);
    return pc;
}

void Kelto_NetTransport_SessionInfo::SetHostName(const Kelto_UnicodeChar* szHostName)
{
    // A name that fills all 32 characters is cut to 31, so the record always holds a terminated name.
    u32 uLength = 0;
    for (; szHostName && uLength < KELTO_LANGAMEFINDER_HOST_NAME_LENGTH - 1 && szHostName[uLength]; ++uLength)
        m_acHostName[uLength] = szHostName[uLength];
    // Clearing the whole remainder terminates the name and also wipes what a longer earlier name
    // left behind. A null name gives an empty string.
    for (u32 u = uLength; u < KELTO_LANGAMEFINDER_HOST_NAME_LENGTH; ++u)
        m_acHostName[u] = 0;
}

void Kelto_NetTransport_SessionInfo::Update(u32 uPing, const void* pLobbyData, u32 uLobbyDataSize,
                                            u32 uPlatformDataSize, const void* pSessionData, u32 uSessionDataSize,
                                            const Kelto_UnicodeChar* szHostName, u8 ucPlayers, u8 ucMaxPlayers)
{
    // The platform and session blocks keep the size they were constructed with. On a mismatch
    // nothing is updated, the time of receipt included.
    KELTO_ASSERT(uPlatformDataSize == m_uPlatformDataSize, "Platform data size changed!");
    KELTO_ASSERT(uSessionDataSize == m_uSessionDataSize, "Session data size changed!");
    if (uPlatformDataSize != m_uPlatformDataSize || uSessionDataSize != m_uSessionDataSize)
        return;
    m_fTimeReceived = Kelto_Timers::GetRealTime();
    m_uPing = uPing;
    if (m_pcSessionData && pSessionData)
        std::memcpy(m_pcSessionData, pSessionData, m_uSessionDataSize);
    // Lobby data may change in size, so its block is replaced rather than overwritten. The old one
    // is freed before the copy, hence pLobbyData must not point into it.
    if (m_pcLobbyData)
        KELTO_DEALLOCATE(m_pcLobbyData);
    m_pcLobbyData = Copy(pLobbyData, uLobbyDataSize);
    m_uLobbyDataSize = m_pcLobbyData ? uLobbyDataSize : 0;
    SetHostName(szHostName);
    m_ucPlayers = ucPlayers;
    m_ucMaxPlayers = ucMaxPlayers;
}

// ---------------------------------------------------------------------------
// Requests

void Kelto_LanGameFinder::SetRequestedSessionID(u32 uSessionID) { s_uRequestedSessionID = uSessionID; }
void Kelto_LanGameFinder::SetEnumHostsAddress(const Kelto_NetAddress& rxAddress) { s_xEnumHostsAddress = rxAddress; }
u32 Kelto_LanGameFinder::GetRequestedSessionID() { return s_uRequestedSessionID; }

// Takes the default port, then 3658 unless that is the default, then 27015 upwards until the array
// is full. A default of 3658 thus gives 3658, 27015, 27016 and so on.
// KELTO_LANGAMEFINDER_NUM_PORTS must be at least 2, since the second entry is written without a
// look at the count.
void Kelto_LanGameFinder::GetBroadcastPorts(u16 (&rausPorts)[KELTO_LANGAMEFINDER_NUM_PORTS])
{
    const u16 usLanPort = 3658;
    u32 uCount = 0;
    rausPorts[uCount++] = Kelto_NetUtilities::GetDefaultPort();
    if (rausPorts[0] != usLanPort)
        rausPorts[uCount++] = usLanPort;
    for (u16 usPort = 27015; uCount < KELTO_LANGAMEFINDER_NUM_PORTS; ++usPort)
        rausPorts[uCount++] = usPort;
}

bool Kelto_LanGameFinder::BroadcastEnumHosts()
{
    u16 ausPorts[KELTO_LANGAMEFINDER_NUM_PORTS];
    GetBroadcastPorts(ausPorts);
    u8 acRequest[KELTO_LANGAMEFINDER_REQUEST_SIZE] = {};
    Kelto_Net_WriteU16(acRequest, 0);
    Kelto_Net_WriteU16(acRequest + 4, KELTO_NETTRANSPORT_MSG_ENUMHOSTS);
    Kelto_Net_WriteU16(acRequest + 6, Kelto_NetTransport_System::Project_GetGameID());
    acRequest[8] = IsLobbyInitialised() ? 1 : 0;
    Kelto_Net_WriteU32(acRequest + 12, s_uRequestedSessionID);
    Kelto_Net_WriteU32(acRequest + 16, Kelto_NetTransport_System::Project_GetGameValue());
    // Comes last because the sum covers every field from byte 4 on; a field changed later would
    // make the receiver drop the request.
    Kelto_Net_WriteU16(acRequest + 2, Kelto_NetTransport_System::CalculateChecksum(acRequest + 4, sizeof(acRequest) - 4));
    bool bAnySent = false;
    for (u16 usPort : ausPorts)
    {
        if (!Kelto_NetTransport_System::GetSocket())
        {
            KELTO_ASSERT(false, "No socket");
            continue;
        }
        // A failed send is reported only while no port has succeeded; one success is enough for
        // the call to return true.
        if (SendDatagram(s_xEnumHostsAddress, usPort, acRequest, sizeof(acRequest)))
            bAnySent = true;
        else if (!bAnySent)
            KELTO_NET_REPORT("failed to send broadcast message");
    }
    // HandleHostReply() measures pings from this moment, one common start for the replies from all
    // the ports. It is set even when no send succeeded.
    Kelto_NetTransport_System::SetLastEnumHostsBroadcastTime(Kelto_Timers::GetRealTime());
    return bAnySent;
}

bool Kelto_LanGameFinder::IsLocalNetworkAddress(const Kelto_NetAddress& rxAddress)
{
    // The first octet is the lowest byte, as the socket layer stores addresses.
    const u32 uA = rxAddress.m_uAddress & 0xFF;
    // For 192 followed by 168 the two low bytes read 0xA8C0, which gives uA = 192 and uB = 168.
    // The mask used on uB below accepts 16 to 31: 20 & 0xF0 is 16 and passes, 32 & 0xF0 is 32 and
    // fails.
    const u32 uB = (rxAddress.m_uAddress >> 8) & 0xFF;
    return uA == 127 || uA == 10 || (uA == 172 && (uB & 0xF0) == 16) || (uA == 192 && uB == 168) ||
           (uA == 169 && uB == 254);
}

void Kelto_LanGameFinder::HandleEnumHostsRequest(const Kelto_NetAddress& rxAddress, u16 usPort,
                                                 const u8* pcDatagram, u32 uLength)
{
    // A 20-byte request draws a 288-byte reply: never to an address outside the local network,
    // where the sender could be forged.
    if (!pcDatagram || !IsLocalNetworkAddress(rxAddress))
        return;
    // The exact size makes every fixed offset below readable, the last field ending at byte 19, so
    // this check has to precede the reads.
    if (uLength != KELTO_LANGAMEFINDER_REQUEST_SIZE)
    {
        KELTO_NET_NOTE("bad data length in enum hosts (%u bytes) from %s; dropped\n", (unsigned)uLength,
                       Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
        return;
    }
    if (Kelto_Net_ReadU32(pcDatagram + 16) != Kelto_NetTransport_System::Project_GetGameValue() ||
        Kelto_Net_ReadU16(pcDatagram + 6) != Kelto_NetTransport_System::Project_GetGameID())
        return;
    // The lobby byte is 0 or 1 and must be this host's own; any other value is no request of ours.
    if (pcDatagram[8] != (IsLobbyInitialised() ? 1 : 0))
        return;
    const bool bRequesterHasLobby = pcDatagram[8] != 0;
    if (bRequesterHasLobby && Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_TERMINATING)
        return;
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    // A game in progress that takes no newcomers, or that uses ranked lobbies, stays hidden from a
    // general search. Only a requester that names this very session still gets an answer.
    if (bRequesterHasLobby && pxLobby && pxLobby->GetGameState() != KELTO_LOBBY_GAMESTATE_INVALID &&
        (!pxLobby->GetAllowJoinInProgress() || Kelto_Lobby_System::IsUsingRankedLobbies()) &&
        Kelto_Net_ReadU32(pcDatagram + 12) != Kelto_NetTransport_System::GetSessionID())
        return;
    if (!IsChecksumValid(pcDatagram, uLength))
    {
        KELTO_NET_NOTE("bad checksum in enum hosts from %s; dropped\n", Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
        return;
    }
    KELTO_LIMITED_DEBUGPRINTF(GetRequestReportLimiter(), "Received enum hosts request from %s with %i bytes of data.\n",
                              Kelto_NetUtilities::GetAddressString(rxAddress, usPort), (int)uLength);
    // Asked after all the other checks, so a request turned down by one of them uses up none of
    // the reply allowance.
    if (!GetReplyPace().Allow(rxAddress.m_uAddress, Kelto_Timers::GetMSecsSinceStartNow()))
    {
        static Kelto_ReportLimiter s_xUnanswered;
        KELTO_LIMITED_DEBUGPRINTF(s_xUnanswered,
                                  "Enum hosts request from %s not answered: past the pace of replies (%u so far).\n",
                                  Kelto_NetUtilities::GetAddressString(rxAddress, usPort),
                                  (unsigned)GetReplyPace().GetNumberRefused());
        return;
    }
    SendHostReply(rxAddress, usPort);
}

Kelto_ReportLimiter& Kelto_LanGameFinder::GetRequestReportLimiter()
{
    static Kelto_ReportLimiter s_xRequests;
    return s_xRequests;
}

Kelto_LanGameFinder_ReplyPace& Kelto_LanGameFinder::GetReplyPace()
{
    static Kelto_LanGameFinder_ReplyPace s_xPace;
    return s_xPace;
}

// ---------------------------------------------------------------------------
// Reply pace

void Kelto_LanGameFinder_ReplyPace::Reset()
{
    for (Bucket& rxBucket : m_axAddress)
        rxBucket = {fPER_ADDRESS_BURST, 0};
    m_xAll = {fALL_BURST, 0};
    m_uRefused = 0;
}

// Tokens grow with time up to fBurst, and fractions are kept between calls. With a burst of 10 at
// 2 per second, for instance, 4 tokens become 4 + 3 = 7 after 1500 ms, while 5000 ms or more fill
// the bucket. fPerSecond must be above zero.
void Kelto_LanGameFinder_ReplyPace::Refill(Bucket& rxBucket, u32 uNowMs, f32 fBurst, f32 fPerSecond)
{
    const u32 uElapsed = uNowMs - rxBucket.uLastMs;
    rxBucket.uLastMs = uNowMs;
    // A pause longer than a refill from empty fills the bucket, whatever the clock did meanwhile.
    if (uElapsed >= (u32)(1000.0f * fBurst / fPerSecond))
        rxBucket.fTokens = fBurst;
    else
        rxBucket.fTokens = std::fmin(fBurst, rxBucket.fTokens + fPerSecond * (f32)uElapsed / 1000.0f);
}

// A reply costs one token from the address's bucket and one from the bucket common to all
// addresses. The shift leaves an index from 0 to 255, so m_axAddress needs 256 entries; an address
// value of 1 lands in bucket 158. Addresses that fall into the same bucket share its allowance.
bool Kelto_LanGameFinder_ReplyPace::Allow(u32 uAddress, u32 uNowMs)
{
    // The address's four bytes folded into a bucket index (a multiplicative hash).
    Bucket& rxAddress = m_axAddress[(uAddress * 2654435761u) >> 24];
    Refill(rxAddress, uNowMs, fPER_ADDRESS_BURST, fPER_ADDRESS_PER_SECOND);
    Refill(m_xAll, uNowMs, fALL_BURST, fALL_PER_SECOND);
    // Both buckets are tested before either is charged, so a refusal by one costs nothing in the
    // other.
    if (rxAddress.fTokens < 1.0f || m_xAll.fTokens < 1.0f)
    {
        ++m_uRefused;
        return false;
    }
    rxAddress.fTokens -= 1.0f;
    m_xAll.fTokens -= 1.0f;
    return true;
}

bool Kelto_LanGameFinder::SendHostReply(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    u32 uSessionDataSize = 0;
    const u8* pcSessionData = Kelto_NetTransport_System::BuildSessionData(uSessionDataSize);
    const u32 uLength = KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE + uSessionDataSize;
    // The limit equals the size of acReply below, so the session data copied behind the header
    // cannot overrun it.
    if (uLength > KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD)
    {
        KELTO_ASSERT(false, "wrong session data size");
        return false;
    }
    // The zero fill terminates the host name and leaves the lobby data all zeros when there is no
    // lobby.
    u8 acReply[KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD] = {};
    Kelto_Net_WriteU16(acReply + 4, KELTO_NETTRANSPORT_MSG_HOSTREPLY);
    Kelto_Net_WriteU16(acReply + 6, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(acReply + 8, Kelto_NetTransport_System::Project_GetGameValue());
    Kelto_Net_WriteU32(acReply + 12, Kelto_NetTransport_System::GetSessionID());
    // The receiver adds this to the header size and drops the reply unless the sum is the
    // datagram's length.
    Kelto_Net_WriteU16(acReply + 16, (u16)uSessionDataSize);
    const Kelto_UnicodeChar* szHostName = Kelto_Network::GetHostName();
    for (u32 u = 0; szHostName && u < KELTO_LANGAMEFINDER_HOST_NAME_LENGTH - 1 && szHostName[u]; ++u)
        Kelto_Net_WriteU16(acReply + REPLY_HOST_NAME + 2 * u, (u16)szHostName[u]);
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (pxLobby)
    {
        acReply[82] = (u8)pxLobby->GetNumPlayers();
        acReply[83] = pxLobby->GetMaxPlayers();
        pxLobby->GetAttributes().Write(acReply + REPLY_LOBBY_DATA);
    }
    else
    {
        acReply[82] = (u8)Kelto_Network::GetNumberOfPlayers();
        acReply[83] = (u8)Kelto_Network::GetMaxNumberOfPlayers();
    }
    acReply[84] = IsLobbyInitialised() ? 1 : 0;
    Kelto_Net_WriteU16(acReply + 86, Kelto_Lobby_System::GetHostPort());
    Kelto_Net_WriteU16(acReply + 88, 0);
    // Echoes where the request came from. A machine that receives its own reply finds these equal
    // to the reply's source and ignores it.
    Kelto_Net_WriteU32(acReply + REPLY_REQUESTER_ADDRESS, rxAddress.m_uAddress);
    Kelto_Net_WriteU16(acReply + REPLY_REQUESTER_PORT, usPort);
    if (uSessionDataSize)
        std::memcpy(acReply + KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE, pcSessionData, uSessionDataSize);
    Kelto_Net_WriteU16(acReply + 2, Kelto_NetTransport_System::CalculateChecksum(
                                        acReply + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE,
                                        uLength - KELTO_NETTRANSPORT_PACKET_HEADER_SIZE));
    const bool bSent = SendDatagram(rxAddress, usPort, acReply, uLength);
    if (!bSent)
        KELTO_NET_REPORT("failed to send broadcast message");
    return bSent;
}

// ---------------------------------------------------------------------------
// Replies

void Kelto_LanGameFinder::HandleHostReply(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram,
                                          u32 uLength)
{
    // A full header must be present before any fixed offset is read. The exact length can be
    // tested only later, once the session data size has been read from that header.
    if (!pcDatagram || uLength < KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE)
    {
        KELTO_NET_NOTE("wrong data length in enum hosts response (%u bytes); dropped\n", (unsigned)uLength);
        return;
    }
    if (Kelto_Net_ReadU32(pcDatagram + 8) != Kelto_NetTransport_System::Project_GetGameValue() ||
        Kelto_Net_ReadU16(pcDatagram + 6) != Kelto_NetTransport_System::Project_GetGameID())
        return;
    const u32 uSessionDataSize = Kelto_Net_ReadU16(pcDatagram + 16);
    if (uLength != KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE + uSessionDataSize)
    {
        KELTO_NET_NOTE("wrong data length in enum hosts response (%u bytes); dropped\n", (unsigned)uLength);
        return;
    }
    if (!IsChecksumValid(pcDatagram, uLength))
    {
        KELTO_NET_NOTE("bad checksum in enum hosts response; dropped\n");
        return;
    }
    if (Kelto_Net_ReadU32(pcDatagram + REPLY_REQUESTER_ADDRESS) == rxAddress.m_uAddress &&
        Kelto_Net_ReadU16(pcDatagram + REPLY_REQUESTER_PORT) == usPort)
    {
        // Anyone can send one that names its source as the requester.
        static Kelto_ReportLimiter s_xFromOurselves;
        KELTO_LIMITED_DEBUGPRINTF(s_xFromOurselves,
                                  "Ignoring enum hosts response from %s since it seems to be from ourselves.\n",
                                  Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
        return;
    }
    if (pcDatagram[84] != (IsLobbyInitialised() ? 1 : 0) || !Kelto_NetTransport_System::IsSessionSearchRunning())
        return;
    // A reply handled 0.034 s after the broadcast gives 34. The figure covers the whole wait,
    // including the time before either side got round to the message. A difference of zero or less
    // gives 0.
    const f64 dPing =
        ((f64)Kelto_Timers::GetRealTime() - (f64)Kelto_NetTransport_System::GetLastEnumHostsBroadcastTime()) * 1000.0;
    const u32 uPing = dPing > 0.0 ? (u32)std::lround(dPing) : 0;
    const u8* pcLobbyData = nullptr;
    u32 uLobbyDataSize = 0;
    // Without a lobby system the session's port is the one the reply came from. With one, the port
    // the host wrote into the reply is used instead, except while this machine's own lobby state
    // is KELTO_LOBBY_STATE_INITIALISING_GAME.
    u16 usSessionPort = usPort;
    if (IsLobbyInitialised())
    {
        pcLobbyData = pcDatagram + REPLY_LOBBY_DATA;
        uLobbyDataSize = KELTO_LANGAMEFINDER_LOBBY_DATA_SIZE;
        if (Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_INITIALISING_GAME)
            usSessionPort = Kelto_Net_ReadU16(pcDatagram + 86);
    }
    Kelto_UnicodeChar acHostName[KELTO_LANGAMEFINDER_HOST_NAME_LENGTH];
    for (u32 u = 0; u < KELTO_LANGAMEFINDER_HOST_NAME_LENGTH; ++u)
        acHostName[u] = (Kelto_UnicodeChar)Kelto_Net_ReadU16(pcDatagram + REPLY_HOST_NAME + 2 * u);
    // The characters came from the network and need not include a terminator, so one is forced.
    acHostName[KELTO_LANGAMEFINDER_HOST_NAME_LENGTH - 1] = 0;
    // The reply has no platform data, hence null and 0. The constructor copies the lobby and
    // session bytes, so the record does not depend on the receive buffer.
    Kelto_NetTransport_SessionInfo* pxSession = KELTO_NEW Kelto_NetTransport_SessionInfo(
        rxAddress, usSessionPort, uPing, Kelto_Net_ReadU32(pcDatagram + 12), pcLobbyData, uLobbyDataSize, nullptr, 0,
        pcDatagram + KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE, uSessionDataSize, acHostName, pcDatagram[82],
        pcDatagram[83]);
    // Filled in before the hand-over, as the record is not touched here once StoreSession() has
    // it.
    pxSession->m_usExtra = Kelto_Net_ReadU16(pcDatagram + 88);
    Kelto_NetTransport_System::StoreSession(pxSession);
}
