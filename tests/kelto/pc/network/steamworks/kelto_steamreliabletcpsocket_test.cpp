/*
 * Runs the Steam-aware TCP listener against a raw loopback client that builds and cuts the wire
 * bytes itself, so the format is checked without the listener's own framing code. The fixture
 * starts an authenticating game server, gives the listener callbacks that record into the shared
 * g_xOwner, and listens on a port picked by the system. A test joins by sending the game ID and
 * waiting for the server details, then sends client details carrying a ticket. Listener and game
 * server are moved on by Pump, so waits are written as pump-until-condition. Outcomes are read
 * from the client's received frames, the owner's record and the call counts of the platform
 * double.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_testsupport.h"
#include "kelto/pc/network/steamworks/kelto_steamreliabletcpsocket.h"

namespace
{

typedef std::vector<u8> Bytes;

struct ReceivedFrame
{
    u16 m_usID;
    Bytes m_aucBody;
};

// Least significant byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
Bytes U32Bytes(u32 u)
{
    return {(u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24)};
}

// The TCP layer's framing: ID, body size, checksum of the body, then the body.
Bytes TCPFrame(u16 usID, const Bytes& aucBody)
{
    const u32 uSum = Kelto_GetHashID_Bytes(aucBody.data(), aucBody.size());
    // The size field holds 16 bits, so a body must stay under 65536 bytes. ID 100 with body
    // {1,2,3} starts 64 00 03 00, then come four checksum bytes and the body, 11 bytes in total.
    Bytes auc = {(u8)usID, (u8)(usID >> 8), (u8)aucBody.size(), (u8)(aucBody.size() >> 8)};
    for (u8 uc : U32Bytes(uSum))
        auc.push_back(uc);
    auc.insert(auc.end(), aucBody.begin(), aucBody.end());
    return auc;
}

// Client details: 40 reserved bytes, the user ID, the blob size as announced, 4 unset bytes, the blob.
Bytes ClientDetails(u64 uSteamID, const Bytes& aucBlob, u32 uAnnouncedSize)
{
    // The fixed part is 40 + 8 + 4 + 4 = 56 bytes, so a 16-byte blob gives 72. The announced size
    // is a parameter of its own so that a test can make it disagree with the blob.
    Bytes auc(40, 0);
    for (u32 u = 0; u < 8; ++u)
        auc.push_back((u8)(uSteamID >> (8 * u)));
    for (u8 uc : U32Bytes(uAnnouncedSize))
        auc.push_back(uc);
    auc.insert(auc.end(), 4, 0xCC);
    auc.insert(auc.end(), aucBlob.begin(), aucBlob.end());
    return auc;
}

// A client written from the wire format alone, speaking raw bytes over loopback.
class RawClient
{
public:
    explicit RawClient(u16 usPort)
    {
        m_iSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in xTarget = {};
        xTarget.sin_family = AF_INET;
        xTarget.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        xTarget.sin_port = htons(usPort);
        // GoogleTest's ASSERT macros cannot be used in a constructor, so the outcome is stored
        // here and checked by Join.
        m_bConnected = connect(m_iSocket, (const sockaddr*)&xTarget, sizeof(xTarget)) == 0;
    }
    ~RawClient() { Close(); }
    // Can be called repeatedly: the descriptor becomes -1, so the destructor does not close a
    // number that the system may have given out again.
    void Close()
    {
        if (m_iSocket >= 0)
            close(m_iSocket);
        m_iSocket = -1;
    }
    void Send(u16 usID, const Bytes& aucBody)
    {
        const Bytes auc = TCPFrame(usID, aucBody);
        // With MSG_NOSIGNAL a write to a connection the peer has closed shows up as a failed
        // assertion instead of a SIGPIPE ending the process. The assertion returns from Send
        // alone; the calling test goes on.
        ASSERT_EQ(send(m_iSocket, auc.data(), auc.size(), MSG_NOSIGNAL), (ssize_t)auc.size());
    }
    // Takes what has arrived and cuts it into frames.
    void Drain()
    {
        u8 aucBuffer[4096];
        for (;;)
        {
            // Must not block: the listener is updated from the test's own pump loop, which would
            // stand still during a waiting read.
            const ssize_t i = recv(m_iSocket, aucBuffer, sizeof(aucBuffer), MSG_DONTWAIT);
            // Nothing to read, a closed peer and an error end the loop alike. Bytes already taken
            // stay pending, so a disconnect message followed at once by the close is still cut
            // into a frame.
            if (i <= 0)
                break;
            m_aucPending.insert(m_aucPending.end(), aucBuffer, aucBuffer + i);
        }
        // TCP keeps no message borders, so one read may hold several frames or part of one. With a
        // size field of 4, 12 pending bytes make a frame and are removed; 10 stay until a later
        // call completes them.
        while (m_aucPending.size() >= 8)
        {
            const u16 usID = (u16)(m_aucPending[0] | (m_aucPending[1] << 8));
            const u16 usSize = (u16)(m_aucPending[2] | (m_aucPending[3] << 8));
            if (m_aucPending.size() < 8u + usSize)
                break;
            m_axFrames.push_back({usID, Bytes(m_aucPending.begin() + 8, m_aucPending.begin() + 8 + usSize)});
            m_aucPending.erase(m_aucPending.begin(), m_aucPending.begin() + 8 + usSize);
        }
    }
    // Returns the earliest frame with the ID, so asking again gives the same one. The pointer goes
    // into m_axFrames, and a later Find may append frames and invalidate it.
    const ReceivedFrame* Find(u16 usID)
    {
        Drain();
        for (const ReceivedFrame& rx : m_axFrames)
            if (rx.m_usID == usID)
                return &rx;
        return nullptr;
    }
    // The reason of the listener's disconnect message, or -1 before it came.
    s64 DisconnectReason()
    {
        const ReceivedFrame* px = Find(KELTO_TCP_MESSAGE_DISCONNECT);
        if (!px || px->m_aucBody.size() != 4)
            return -1;
        const Bytes& a = px->m_aucBody;
        // The top byte is widened to u32 before its shift, since 128 or more would not fit a
        // signed int. The unsigned result then fits s64 without turning negative, which keeps -1
        // distinct from a real reason.
        return (s64)(a[0] | (a[1] << 8) | (a[2] << 16) | ((u32)a[3] << 24));
    }

    int m_iSocket = -1;
    bool m_bConnected = false;
    Bytes m_aucPending;
    std::vector<ReceivedFrame> m_axFrames;
};

// What reached the listener's owner.
struct OwnerSeen
{
    std::vector<u16> m_ausMessages;
    u32 m_uConnected = 0;
    u32 m_uDisconnected = 0;
};
// The callbacks are free functions without a pointer to the fixture, so they record here. SetUp
// replaces the whole record, or counts would carry over between tests.
OwnerSeen g_xOwner;

u32 OwnerAccepts(const Kelto_ReliableSocket_ConnectionID&, u16, const void*)
{
    return 0;
}
void OwnerConnected(const Kelto_ReliableSocket_ConnectionID&)
{
    ++g_xOwner.m_uConnected;
}
void OwnerDisconnected(const Kelto_ReliableSocket_ConnectionID&, u32)
{
    ++g_xOwner.m_uDisconnected;
}
void OwnerMessage(const Kelto_ReliableSocket_ConnectionID&, u16 usID, u16, const void*)
{
    g_xOwner.m_ausMessages.push_back(usID);
}

class SteamTCPListenerTest : public Kelto_SteamGameServerTest
{
protected:
    void SetUp() override
    {
        Kelto_SteamGameServerTest::SetUp();
        g_xOwner = OwnerSeen();
        Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
        m_pxListener = std::make_unique<Kelto_SteamReliableTCPSocket_Listener>();
        m_pxListener->SetConnectionCallback(&OwnerAccepts);
        m_pxListener->SetConnectedCallback(&OwnerConnected);
        m_pxListener->SetDisconnectCallback(&OwnerDisconnected);
        m_pxListener->SetMessageCallback(&OwnerMessage);
        m_pxListener->SetSendServerDetails(true);
        // Port 0 lets the system choose a free port, so the real number is known only after Listen
        // succeeded.
        ASSERT_TRUE(m_pxListener->Listen(Kelto_NetAddress(htonl(INADDR_LOOPBACK)), 0));
        m_usPort = m_pxListener->GetLocalPort();
    }
    void TearDown() override
    {
        // The listener goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        m_pxListener.reset();
        Kelto_SteamGameServerTest::TearDown();
    }
    void Pump()
    {
        m_pxListener->Update();
        Kelto_PC_SteamworksServer::Update();
    }
    bool PumpUntil(const std::function<bool()>& xDone)
    {
        return Kelto_TestPumpUntil([this] { Pump(); }, xDone);
    }
    // Through the TCP layer's request and confirm, up to the server details.
    void Join(RawClient& rxClient)
    {
        ASSERT_TRUE(rxClient.m_bConnected);
        rxClient.Send(KELTO_TCP_MESSAGE_CONNECT_REQUEST, U32Bytes(Kelto_TCPSocket_GetGameID()));
        // Needs a listener that sends server details. With that switched off the frame would not
        // come, which is why the unasked client of the timeout test sends its request by hand.
        ASSERT_TRUE(PumpUntil([&] { return rxClient.Find(KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS) != nullptr; }));
    }
    // Frames of 0.1 s of the injected clock with the listener and the game server updated in each.
    void Advance(f32 fSeconds, const std::function<void()>& xEachFrame)
    {
        // The half-frame margin absorbs rounding from adding 0.1f repeatedly. For 0.5 s the loop
        // runs at f = 0 to 0.4, five frames; at 0.5 the sum 0.55 ends it.
        for (f32 f = 0.0f; f + 0.05f < fSeconds; f += 0.1f)
        {
            m_xClock.StepFrames(1, 0.1f);
            Pump();
            xEachFrame();
        }
    }

    std::unique_ptr<Kelto_SteamReliableTCPSocket_Listener> m_pxListener;
    u16 m_usPort = 0;
};

TEST_F(SteamTCPListenerTest, AnApprovedClientTalksToTheOwnerExceptOnTheLayersOwnIDs)
{
    const u64 uUser = m_xStandIn.CreateUser("player");
    RawClient xClient(m_usPort);
    Join(xClient);
    const ReceivedFrame* pxDetails = xClient.Find(KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS);
    Bytes aucExpected;
    // The expected body is 16 bytes: the server's ID with its lowest byte first, the
    // authentication mode, then seven zeros.
    for (u32 u = 0; u < 8; ++u)
        aucExpected.push_back((u8)(Kelto_PC_SteamStandIn::kuGameServerSteamID >> (8 * u)));
    aucExpected.push_back(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    aucExpected.insert(aucExpected.end(), 7, 0);
    EXPECT_EQ(pxDetails->m_aucBody, aucExpected);
    EXPECT_EQ(g_xOwner.m_uConnected, 1u);

    xClient.Send(KELTO_STEAM_TCP_MESSAGE_CLIENT_DETAILS, ClientDetails(uUser, Ticket(uUser), 16));
    ASSERT_TRUE(PumpUntil([&] { return m_xAsserts.DebugOutput().find("Accepted client") != std::string::npos; }));
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsClientPending(uUser));
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 1u);
    // 2130706433 is 0x7F000001, INADDR_LOOPBACK in host byte order, and 16 is the ticket's size.
    EXPECT_EQ(m_xDouble.Count("SendUserConnectAndAuthenticate(2130706433,16)"), 1u);

    // Another player's details on the same connection are not taken.
    const u64 uOther = m_xStandIn.CreateUser("other");
    for (u16 usID : {100, 101, 102, 103})
        xClient.Send(usID, usID == 102 ? ClientDetails(uOther, Ticket(uOther), 16) : Bytes{1, 2, 3});
    // Message 103 is sent last and TCP keeps the order, so once it has reached the owner, 101 and
    // 102 have been dealt with and their absence below means something.
    ASSERT_TRUE(PumpUntil([&] { return g_xOwner.m_ausMessages.size() == 2; }));
    EXPECT_EQ(g_xOwner.m_ausMessages, (std::vector<u16>{100, 103}));
    EXPECT_EQ(m_xDouble.Count("SendUserConnectAndAuthenticate"), 1u);

    xClient.Close();
    ASSERT_TRUE(PumpUntil([&] { return g_xOwner.m_uDisconnected == 1; }));
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 0u);
    EXPECT_EQ(m_xDouble.Count("SendUserDisconnect(" + std::to_string(uUser) + ")"), 1u);
}

TEST_F(SteamTCPListenerTest, BadBannedOrDeniedClientsAreDisconnectedWithTheirReason)
{
    const u64 uBanned = m_xStandIn.CreateUser("banned");
    const u64 uDenied = m_xStandIn.CreateUser("denied");
    const u64 uPlain = m_xStandIn.CreateUser("plain");
    Kelto_PC_SteamworksServer::AddBan(uBanned, u"banned");
    m_xDouble.Deny(uDenied, 2);
    Bytes aucBrokenTicket = Ticket(uPlain);
    // One flipped byte spoils the ticket while its length still matches the announced 16, so the
    // size checks cannot be what refuses it.
    aucBrokenTicket[12] ^= 0xFF;
    const struct Case
    {
        const char* szName;
        Bytes aucBody;
        s64 iTCPReason; // 6: kicked, 15: blocked
    } axCases[] = {
        {"shorter than the fixed part", Bytes(40, 0), 6},
        {"announces more than it carries", ClientDetails(uPlain, Ticket(uPlain), 32), 6},
        {"announces less than it carries", ClientDetails(uPlain, Ticket(uPlain), 8), 6},
        {"announces over 2048 bytes", ClientDetails(uPlain, {}, 3000), 6},
        {"no user ID", ClientDetails(0, Ticket(uPlain), 16), 6},
        {"malformed ticket", ClientDetails(uPlain, aucBrokenTicket, 16), 6},
        {"banned", ClientDetails(uBanned, Ticket(uBanned), 16), 15},
        {"denied by the platform", ClientDetails(uDenied, Ticket(uDenied), 16), 6},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.szName);
        RawClient xClient(m_usPort);
        Join(xClient);
        xClient.Send(KELTO_STEAM_TCP_MESSAGE_CLIENT_DETAILS, rx.aucBody);
        ASSERT_TRUE(PumpUntil([&] { return xClient.DisconnectReason() >= 0; }));
        EXPECT_EQ(xClient.DisconnectReason(), rx.iTCPReason);
        xClient.Close();
        // The next case starts only after the listener has let this connection go; several cases
        // share one user ID, and a leftover client would blur their results.
        ASSERT_TRUE(PumpUntil([&] { return m_pxListener->GetNumConnections() == 0; }));
        EXPECT_EQ(Kelto_PC_SteamworksServer::GetNumClients(), 0u);
    }
    EXPECT_TRUE(g_xOwner.m_ausMessages.empty());
}

TEST_F(SteamTCPListenerTest, AClientThatNeverSendsItsDetailsIsKickedAfterTenSeconds)
{
    RawClient xSilent(m_usPort);
    Join(xSilent);
    // A connection made while the listener sends no server details is never asked for any.
    m_pxListener->SetSendServerDetails(false);
    RawClient xUnasked(m_usPort);
    xUnasked.Send(KELTO_TCP_MESSAGE_CONNECT_REQUEST, U32Bytes(Kelto_TCPSocket_GetGameID()));
    ASSERT_TRUE(PumpUntil([&] { return xUnasked.Find(KELTO_TCP_MESSAGE_CONNECT_CONFIRM) != nullptr; }));

    // The clock is injected, so 98 frames make 9.8 s without waiting. Five more reach 10.3 s,
    // which brackets the ten-second limit from both sides.
    Advance(9.8f, [] {});
    EXPECT_EQ(xSilent.DisconnectReason(), -1);
    Advance(0.5f, [] {});
    // The kick is decided on the injected clock, but its message still has to cross a real socket,
    // hence the pumping.
    ASSERT_TRUE(PumpUntil([&] { return xSilent.DisconnectReason() >= 0; }));
    EXPECT_EQ(xSilent.DisconnectReason(), 6);
    EXPECT_EQ(xUnasked.DisconnectReason(), -1);
    EXPECT_EQ(xUnasked.Find(KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS), nullptr);
    EXPECT_EQ(m_xDouble.Count("SendUserConnectAndAuthenticate"), 0u);
}

} // namespace
