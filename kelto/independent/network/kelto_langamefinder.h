#ifndef KELTO_LANGAMEFINDER_H
#define KELTO_LANGAMEFINDER_H

// Finds game hosts on the local network. A searcher broadcasts enumeration
// requests (20 bytes) on a fixed list of ports; a host that answers
// enumerations replies with its name, player counts, lobby data and the game's
// session data; the searcher keeps up to 16 replies, which the transport's
// session search publishes to the session table. Both messages travel as raw
// datagrams (serial 0) outside any connection. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_netaddress.h"

const u32 KELTO_LANGAMEFINDER_REQUEST_SIZE = 20;
const u32 KELTO_LANGAMEFINDER_REPLY_HEADER_SIZE = 152;
const u32 KELTO_LANGAMEFINDER_HOST_NAME_LENGTH = 32;
const u32 KELTO_LANGAMEFINDER_LOBBY_DATA_SIZE = 52;
const u32 KELTO_LANGAMEFINDER_NUM_PORTS = 8;

// One host found by the search.
class Kelto_NetTransport_SessionInfo
{
public:
    Kelto_NetTransport_SessionInfo(const Kelto_NetAddress& rxAddress, u16 usPort, u32 uPing, u32 uSessionID,
                                   const void* pLobbyData, u32 uLobbyDataSize, const void* pPlatformData,
                                   u32 uPlatformDataSize, const void* pSessionData, u32 uSessionDataSize,
                                   const Kelto_UnicodeChar* szHostName, u8 ucPlayers, u8 ucMaxPlayers);
    ~Kelto_NetTransport_SessionInfo();
    Kelto_NetTransport_SessionInfo(const Kelto_NetTransport_SessionInfo&) = delete;
    Kelto_NetTransport_SessionInfo& operator=(const Kelto_NetTransport_SessionInfo&) = delete;

    // Refreshes a record of the same host; the platform and session data keep their sizes.
    void Update(u32 uPing, const void* pLobbyData, u32 uLobbyDataSize, u32 uPlatformDataSize,
                const void* pSessionData, u32 uSessionDataSize, const Kelto_UnicodeChar* szHostName, u8 ucPlayers,
                u8 ucMaxPlayers);
    f32 GetTimeReceived() const { return m_fTimeReceived; }
    bool IsSameHost(const Kelto_NetTransport_SessionInfo& rxOther) const
    {
        return m_xAddress == rxOther.m_xAddress && m_usPort == rxOther.m_usPort;
    }

    Kelto_NetAddress m_xAddress;
    u16 m_usPort;
    u16 m_usExtra;
    f32 m_fTimeReceived;
    u32 m_uPing;
    u32 m_uSessionID;
    u8* m_pcPlatformData;
    u32 m_uPlatformDataSize;
    u8* m_pcSessionData;
    u32 m_uSessionDataSize;
    u8* m_pcLobbyData;
    u32 m_uLobbyDataSize;
    u8 m_ucPlayers;
    u8 m_ucMaxPlayers;
    Kelto_UnicodeChar m_acHostName[KELTO_LANGAMEFINDER_HOST_NAME_LENGTH];

private:
    void SetHostName(const Kelto_UnicodeChar* szHostName);
    static u8* Copy(const void* pData, u32 uSize);
};

// Paces the host's replies to enumeration requests, per requesting address and in all. A
// 20-byte request draws a 288-byte reply, and a request's source can be forged, so without a
// pace the host would send any victim on the network fourteen times what the forger sends. A
// searcher asks about once every 1.5 s; the pace leaves a few a second to each address and a
// few hundred in all. Addresses share 256 buckets by hash (two addresses that meet share
// their pace, which only ever slows them). Main thread only.
class Kelto_LanGameFinder_ReplyPace
{
public:
    static constexpr u32 uBUCKETS = 256;
    static constexpr f32 fPER_ADDRESS_BURST = 10.0f;
    static constexpr f32 fPER_ADDRESS_PER_SECOND = 5.0f;
    static constexpr f32 fALL_BURST = 200.0f;
    static constexpr f32 fALL_PER_SECOND = 200.0f;

    Kelto_LanGameFinder_ReplyPace() { Reset(); }
    // Takes one reply from the address's pace and the common one; true when it may be sent.
    // A refused request is counted.
    bool Allow(u32 uAddress, u32 uNowMs);
    u32 GetNumberRefused() const { return m_uRefused; }
    void Reset();

private:
    struct Bucket
    {
        f32 fTokens;
        u32 uLastMs;
    };
    static void Refill(Bucket& rxBucket, u32 uNowMs, f32 fBurst, f32 fPerSecond);

    Bucket m_axAddress[uBUCKETS];
    Bucket m_xAll;
    u32 m_uRefused;
};

class Kelto_LanGameFinder
{
public:
    // Sends the requests; true when at least one send succeeded.
    static bool BroadcastEnumHosts();
    // Where the requests go: the broadcast address, or loopback where searcher and
    // hosts share one machine and nothing may leave it.
    static void SetEnumHostsAddress(const Kelto_NetAddress& rxAddress);
    // Host side: a request as the socket received it (the whole datagram).
    static void HandleEnumHostsRequest(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram,
                                       u32 uLength);
    static bool SendHostReply(const Kelto_NetAddress& rxAddress, u16 usPort);
    // The requests' report: any machine of the network can ask in a loop.
    static Kelto_ReportLimiter& GetRequestReportLimiter();
    // The pace of the host's replies (a test resets it).
    static Kelto_LanGameFinder_ReplyPace& GetReplyPace();
    // Searching side: a reply as the socket received it (the whole datagram).
    static void HandleHostReply(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram, u32 uLength);
    // The session that following requests ask for (0: any).
    static void SetRequestedSessionID(u32 uSessionID);
    static u32 GetRequestedSessionID();
    // The ports one broadcast round goes to.
    static void GetBroadcastPorts(u16 (&rausPorts)[KELTO_LANGAMEFINDER_NUM_PORTS]);
    // Whether a request from this address may draw a reply: loopback, private and link-local only.
    static bool IsLocalNetworkAddress(const Kelto_NetAddress& rxAddress);
};

#endif
