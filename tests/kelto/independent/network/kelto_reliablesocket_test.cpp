#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_ringbuffer.h"
#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_reliablesocket_tcp.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"
#include "tests/support/kelto_test_pump.h"

namespace
{
const u32 RELIABLE_LOOPBACK = htonl(INADDR_LOOPBACK);

// The LAN flavour of the network utilities as far as the reliable sockets need it.
class LoopbackUtilities : public Kelto_NetUtilities
{
public:
    u32 GetClassHashID() const override { return 0x7C9D0001u; }
    Kelto_NetAddress* GetLoopbackAddress() override
    {
        static Kelto_NetAddress s_xLoopback;
        s_xLoopback = Kelto_NetAddress(RELIABLE_LOOPBACK);
        return &s_xLoopback;
    }
    void InitialisePlayerID(Kelto_NetPlayerID* pxID) override { *pxID = Kelto_NetPlayerID(); }
    bool FillLocalPlayerID(Kelto_NetPlayerID*) override { return false; }
    bool ComparePlayerIDs(const Kelto_NetPlayerID*, const Kelto_NetPlayerID*) override { return false; }
    Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool) override
    {
        return Kelto_ReliableSocket_TCP_CreateListener();
    }
    Kelto_ReliableSocket* NewReliableSocket(bool) override { return Kelto_ReliableSocket_TCP_CreateSocket(); }
    Kelto_NetSocket* NewNetSocket() override { return nullptr; }
    u16 DefaultPort() override { return 3658; }
    u32 PacketOverhead() override { return 40; }
    const char* AddressToString(Kelto_NetAddress xAddress, u16 usPort) override
    {
        static char s_szText[32];
        in_addr xIn;
        xIn.s_addr = xAddress.m_uAddress;
        char szIP[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &xIn, szIP, sizeof(szIP));
        std::snprintf(s_szText, sizeof(s_szText), "%s:%u", szIP, (unsigned)usPort);
        return s_szText;
    }
    void StringToAddress(const char*, Kelto_NetAddress*, u16*) override {}
};

std::vector<u8> Frame(u16 usID, const std::vector<u8>& aucBody)
{
    const u32 uCheckSum = Kelto_GetHashID_Bytes(aucBody.data(), aucBody.size());
    const u8 aucHeader[8] = {(u8)usID,     (u8)(usID >> 8),         (u8)aucBody.size(),      (u8)(aucBody.size() >> 8),
                             (u8)uCheckSum, (u8)(uCheckSum >> 8), (u8)(uCheckSum >> 16), (u8)(uCheckSum >> 24)};
    std::vector<u8> aucOut(sizeof(aucHeader) + aucBody.size());
    std::copy(aucHeader, aucHeader + sizeof(aucHeader), aucOut.begin());
    std::copy(aucBody.begin(), aucBody.end(), aucOut.begin() + sizeof(aucHeader));
    return aucOut;
}

std::vector<u8> Word(u32 uValue) { return {(u8)uValue, (u8)(uValue >> 8), (u8)(uValue >> 16), (u8)(uValue >> 24)}; }

std::vector<u8> Request(u32 uGameID = 54) { return Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, Word(uGameID)); }

const std::vector<u8> CONFIRM = Frame(KELTO_TCP_MESSAGE_CONNECT_CONFIRM, {});
const std::vector<u8> KEEPALIVE = {0x03, 0xF0, 0x00, 0x00, 0xB9, 0x79, 0x37, 0x9E};

bool PumpUntil(const std::function<void()>& xPump, const std::function<bool()>& xDone)
{
    return Kelto_TestPumpUntil(xPump, xDone);
}

// A plain TCP peer speaking raw bytes.
class RawPeerReliablesocket
{
public:
    // uSource (network order) binds the peer to another loopback address, 0 leaves it to the system.
    explicit RawPeerReliablesocket(u16 usPort, u32 uSource = 0)
    {
        m_iSocket = socket(AF_INET, SOCK_STREAM, 0);
        if (uSource)
        {
            sockaddr_in xSource = {};
            xSource.sin_family = AF_INET;
            xSource.sin_addr.s_addr = uSource;
            bind(m_iSocket, (const sockaddr*)&xSource, sizeof(xSource));
        }
        sockaddr_in xTarget = {};
        xTarget.sin_family = AF_INET;
        xTarget.sin_addr.s_addr = RELIABLE_LOOPBACK;
        xTarget.sin_port = htons(usPort);
        m_bConnected = connect(m_iSocket, (const sockaddr*)&xTarget, sizeof(xTarget)) == 0;
    }
    ~RawPeerReliablesocket() { Close(); }
    void Close()
    {
        if (m_iSocket >= 0)
            close(m_iSocket);
        m_iSocket = -1;
    }
    void Send(const std::vector<u8>& aucBytes) { send(m_iSocket, aucBytes.data(), aucBytes.size(), MSG_NOSIGNAL); }
    // Takes what has arrived; false once the other end has closed.
    bool Drain()
    {
        u8 aucBuffer[4096];
        for (;;)
        {
            const ssize_t i = recv(m_iSocket, aucBuffer, sizeof(aucBuffer), MSG_DONTWAIT);
            if (i > 0)
                m_aucReceived.insert(m_aucReceived.end(), aucBuffer, aucBuffer + i);
            else
                return i < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    bool WaitFor(size_t uBytes, const std::function<void()>& xPump)
    {
        return PumpUntil(xPump, [&] {
            Drain();
            return m_aucReceived.size() >= uBytes;
        });
    }
    bool WaitForClose(const std::function<void()>& xPump)
    {
        return PumpUntil(xPump, [&] { return !Drain(); });
    }
    int m_iSocket = -1;
    bool m_bConnected = false;
    std::vector<u8> m_aucReceived;
};

// What the TCP layer hands its user.
struct Seen
{
    std::vector<u32> auDisconnects;
    std::vector<u32> auMessageSizes;
    u32 uConnected = 0;
    u32 uAnswer = 0;
    // Told, as the lobby tells its other players, of every connection that closes.
    Kelto_TCPSocket_Listener* pxAnnounceTo = nullptr;
};
Seen g_xSeen;

void OnMessage(u32, u16, u16 usSize, const void*, void*) { g_xSeen.auMessageSizes.push_back(usSize); }
void OnConnected(u32, void*) { ++g_xSeen.uConnected; }
u32 OnConnection(u32, u16, const void*, void*) { return g_xSeen.uAnswer; }
void OnDisconnect(u32 uID, u32 uReason, void*)
{
    g_xSeen.auDisconnects.push_back(uReason);
    const u8 aucLeft[4] = {1, 2, 3, 4};
    if (g_xSeen.pxAnnounceTo)
        g_xSeen.pxAnnounceTo->SendToAllExcept(uID, 0x0201, sizeof(aucLeft), aucLeft);
}

class TCPSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_xSeen = Seen();
        Kelto_ReliableSocket::ResetRegistry();
        m_pxListener = std::make_unique<Kelto_TCPSocket_Listener>(&OnMessage, &OnConnected, &OnConnection,
                                                                  &OnDisconnect, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_TRUE(m_pxListener->Listen(RELIABLE_LOOPBACK, 0));
        m_usPort = m_pxListener->GetLocalPort();
    }
    void TearDown() override
    {
        if (m_pxListener->IsActive())
            m_pxListener->Close();
    }
    std::function<void()> Pump()
    {
        return [this] { m_pxListener->Update(); };
    }
    // A raw peer through the connect request and the confirm.
    void Connect(RawPeerReliablesocket& rxPeer)
    {
        ASSERT_TRUE(rxPeer.m_bConnected);
        rxPeer.Send(Request());
        ASSERT_TRUE(rxPeer.WaitFor(CONFIRM.size(), Pump()));
        ASSERT_EQ(rxPeer.m_aucReceived, CONFIRM);
        rxPeer.m_aucReceived.clear();
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    std::unique_ptr<Kelto_TCPSocket_Listener> m_pxListener;
    u16 m_usPort = 0;
};

// Bytes a connected peer sends, and how its connection must end.
// A peer's bytes end its connection with a note, never an assertion report.
TEST_F(TCPSocketTest, ConnectedStreamsEndWithTheirReasonAndStrikesCount)
{
    std::vector<u8> aucBadBody = Frame(0x0100, std::vector<u8>(10, 7));
    aucBadBody.back() ^= 1;
    std::vector<u8> aucEmptyWrongSum = Frame(0x0101, {});
    aucEmptyWrongSum[4] = 0;
    std::vector<u8> aucOversize = {0x00, 0x01, 0x01, 0x04, 0, 0, 0, 0}; // 1025 bytes announced
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBytes;
        u32 uReason;         // 0: still connected
        bool bStrike;
        std::vector<u32> auDelivered;
    } axCases[] = {
        {"1024-byte body", Frame(0x0100, std::vector<u8>(1024, 3)), 0, false, {1024}},
        {"empty body, checksum not looked at", aucEmptyWrongSum, 0, false, {0}},
        {"keep-alive ignored", KEEPALIVE, 0, false, {}},
        {"1025 bytes announced", aucOversize, KELTO_TCP_REASON_SOCKET_ERROR, true, {}},
        {"altered body", aucBadBody, KELTO_TCP_REASON_CHECKSUM, true, {}},
        {"confirm when connected", CONFIRM, KELTO_TCP_REASON_INVALID_MESSAGE, true, {}},
        {"second request", Request(), KELTO_TCP_REASON_INVALID_MESSAGE, true, {}},
        {"disconnect with a 2-byte body", Frame(KELTO_TCP_MESSAGE_DISCONNECT, {9, 0}), KELTO_TCP_REASON_BAD_DISCONNECT,
         false, {}},
        {"disconnect carrying 12", Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(12)), 12, false, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // A fresh listener each time, so that strikes of one case do not ban the next.
        TearDown();
        SetUp();
        g_xSeen = Seen();
        RawPeerReliablesocket xPeer(m_usPort);
        Connect(xPeer);
        Kelto_TestAssertCapture xCapture;
        xPeer.Send(c.aucBytes);
        if (c.uReason)
        {
            ASSERT_TRUE(PumpUntil(Pump(), [] { return !g_xSeen.auDisconnects.empty(); }));
            EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{c.uReason});
            EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
        }
        else
        {
            PumpUntil(Pump(), [&] { return g_xSeen.auMessageSizes.size() >= c.auDelivered.size(); });
            for (int i = 0; i < 50; ++i)
                m_pxListener->Update();
            EXPECT_TRUE(g_xSeen.auDisconnects.empty());
            EXPECT_EQ(m_pxListener->GetNumConnections(), 1u);
        }
        EXPECT_EQ(g_xSeen.auMessageSizes, c.auDelivered);
        // Two more strikes ban the address exactly when this case gave one.
        m_pxListener->AddSuspiciousConnectionStrike(RELIABLE_LOOPBACK);
        m_pxListener->AddSuspiciousConnectionStrike(RELIABLE_LOOPBACK);
        EXPECT_EQ(m_pxListener->IsBanned(RELIABLE_LOOPBACK), c.bStrike);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
}

TEST_F(TCPSocketTest, BadConnectRequestsAreAnsweredWithReasonTen)
{
    const std::vector<u8> aucRefusal = Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(KELTO_TCP_REASON_WRONG_GAME));
    const std::vector<u8> axRequests[] = {
        Request(55),
        Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, {54, 0, 0}),
        Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, {}),
        Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, std::vector<u8>(1020, 0)),
        Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, std::vector<u8>(1024, 55)),
    };
    for (const std::vector<u8>& aucRequest : axRequests)
    {
        // The peer stays open and even sends more: the refusal still reaches it whole, and the
        // listener lets the connection go at once instead of waiting for the peer to close.
        RawPeerReliablesocket xPeer(m_usPort);
        std::vector<u8> aucSent = aucRequest;
        aucSent.insert(aucSent.end(), 300, 0x5A);
        xPeer.Send(aucSent);
        ASSERT_TRUE(xPeer.WaitForClose(Pump()));
        EXPECT_EQ(xPeer.m_aucReceived, aucRefusal);
        EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
    }
    EXPECT_EQ(g_xSeen.uConnected, 0u);
}

// Peers that take their refusal and keep their connections open hold no place: 40 of them from
// ten addresses each get the refusal and the close, nothing waits, and then a request of 1,020
// bytes from one of those addresses and a player from another both get their answers.
TEST_F(TCPSocketTest, RefusedPeersThatStayOpenHoldNoPlace)
{
    const std::vector<u8> aucRefusal = Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(KELTO_TCP_REASON_WRONG_GAME));
    std::vector<std::unique_ptr<RawPeerReliablesocket>> axKeepers;
    // An address's four at a time: the listener's queue holds 32 that it has not taken yet.
    for (u32 uAddress = 0; uAddress < 10; ++uAddress)
    {
        for (u32 u = 0; u < 4; ++u)
        {
            axKeepers.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, htonl(INADDR_LOOPBACK + 1 + uAddress)));
            axKeepers.back()->Send(Request(55));
        }
        for (size_t u = axKeepers.size() - 4; u < axKeepers.size(); ++u)
        {
            ASSERT_TRUE(axKeepers[u]->WaitForClose(Pump()));
            EXPECT_EQ(axKeepers[u]->m_aucReceived, aucRefusal);
        }
    }
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
    EXPECT_EQ(m_pxListener->CountWaitingConnections(), 0u);

    RawPeerReliablesocket xLarge(m_usPort, htonl(INADDR_LOOPBACK + 1));
    xLarge.Send(Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, std::vector<u8>(1020, 0)));
    ASSERT_TRUE(xLarge.WaitForClose(Pump()));
    EXPECT_EQ(xLarge.m_aucReceived, aucRefusal);
    RawPeerReliablesocket xPlayer(m_usPort);
    Connect(xPlayer);
    EXPECT_EQ(g_xSeen.uConnected, 1u);
}

// An address that opens connections faster than its pace (16 at once, then 8 a second) has the
// rest held unread: their peers are neither served nor closed, so they do not come back at once,
// and they hold no waiting place. Another address is served meanwhile; the address's next
// connection once its pace allows is served; the held ones are closed 5 s on.
TEST_F(TCPSocketTest, ConnectionsBeyondTheirAddresssPaceAreHeldUnread)
{
    const u32 KEEPERS = htonl(INADDR_LOOPBACK + 1);
    const std::vector<u8> aucRefusal = Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(KELTO_TCP_REASON_WRONG_GAME));
    std::vector<std::unique_ptr<RawPeerReliablesocket>> axKeepers;
    for (u32 u = 0; u < uKELTO_TCP_SOCKET_PACE_BURST + 4; ++u)
    {
        axKeepers.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, KEEPERS));
        axKeepers.back()->Send(Request(55));
    }
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumHeld() == 4; }));
    // Of those within the pace, four wait and are refused; the rest, come in the same pass,
    // find their address's places taken and are closed at once.
    u32 uClosed = 0, uRefused = 0;
    for (auto& rxKeeper : axKeepers)
        if (!rxKeeper->Drain())
        {
            ++uClosed;
            uRefused += rxKeeper->m_aucReceived == aucRefusal ? 1 : 0;
        }
        else
            EXPECT_TRUE(rxKeeper->m_aucReceived.empty()) << "a held connection is not read";
    EXPECT_EQ(uClosed, uKELTO_TCP_SOCKET_PACE_BURST);
    EXPECT_EQ(uRefused, uKELTO_TCP_SOCKET_MAX_WAITING_PER_ADDRESS);
    EXPECT_EQ(m_pxListener->CountWaitingConnections(), 0u);

    RawPeerReliablesocket xPlayer(m_usPort);
    Connect(xPlayer);
    RawPeerReliablesocket xTooSoon(m_usPort, KEEPERS);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumHeld() == 5; }));
    m_xClock.StepFrames(1, uKELTO_TCP_SOCKET_PACE_REFILL_MS / 1000.0f + 0.01f);
    RawPeerReliablesocket xPaced(m_usPort, KEEPERS);
    xPaced.Send(Request(55));
    ASSERT_TRUE(xPaced.WaitForClose(Pump()));
    EXPECT_EQ(xPaced.m_aucReceived, aucRefusal);
    EXPECT_EQ(m_pxListener->GetNumHeld(), 5u);

    m_xClock.StepFrames(1, uKELTO_TCP_SOCKET_HOLD_MS / 1000.0f + 0.01f);
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumHeld(), 0u);
    for (auto& rxKeeper : axKeepers)
        EXPECT_FALSE(rxKeeper->Drain());
    EXPECT_TRUE(xTooSoon.WaitForClose(Pump()));
    EXPECT_EQ(g_xSeen.uConnected, 1u);
}

TEST_F(TCPSocketTest, KeepAliveGoesOutOnlyFromConnectedConnections)
{
    RawPeerReliablesocket xConnected(m_usPort);
    Connect(xConnected);
    RawPeerReliablesocket xAwaitingRequest(m_usPort);
    RawPeerReliablesocket xDisconnecting(m_usPort);
    Connect(xDisconnecting);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 3; }));
    // The last accepted connection is the disconnecting one.
    m_pxListener->Disconnect(Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1, 1);
    ASSERT_TRUE(xDisconnecting.WaitFor(12, Pump()));
    xDisconnecting.m_aucReceived.clear();

    // A client connection in state 2: a raw listener accepts but never confirms.
    int iRawListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in xAddress = {};
    xAddress.sin_family = AF_INET;
    xAddress.sin_addr.s_addr = RELIABLE_LOOPBACK;
    ASSERT_EQ(bind(iRawListener, (sockaddr*)&xAddress, sizeof(xAddress)), 0);
    ASSERT_EQ(listen(iRawListener, 1), 0);
    socklen_t uLength = sizeof(xAddress);
    getsockname(iRawListener, (sockaddr*)&xAddress, &uLength);
    Kelto_TCPSocket_Connection xClient(&OnMessage, nullptr, nullptr, &OnDisconnect, SOCK_STREAM, IPPROTO_TCP, nullptr,
                                       nullptr);
    ASSERT_TRUE(xClient.Connect(RELIABLE_LOOPBACK, ntohs(xAddress.sin_port), 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { xClient.Update(); },
                          [&] { return xClient.GetState() == Kelto_TCPSocket_Connection::STATE_AWAITING_CONFIRM; }));
    const int iServerSide = accept(iRawListener, nullptr, nullptr);
    ASSERT_GE(iServerSide, 0);
    RawPeerReliablesocket xClientPeer(0);
    xClientPeer.Close();
    xClientPeer.m_iSocket = iServerSide;
    ASSERT_TRUE(xClientPeer.WaitFor(12, [&] { xClient.Update(); }));
    xClientPeer.m_aucReceived.clear();

    const auto xPumpAll = [&] {
        m_pxListener->Update();
        xClient.Update();
    };
    m_xClock.StepFrames(1, 5.0f);
    xPumpAll();
    m_xClock.StepFrames(1, 0.01f);
    xPumpAll();
    ASSERT_TRUE(xConnected.WaitFor(KEEPALIVE.size(), xPumpAll));
    EXPECT_EQ(xConnected.m_aucReceived, KEEPALIVE);
    for (RawPeerReliablesocket* pxQuiet : {&xAwaitingRequest, &xDisconnecting, &xClientPeer})
    {
        pxQuiet->Drain();
        EXPECT_TRUE(pxQuiet->m_aucReceived.empty());
    }
    xClient.Disconnect(true, 1);
    close(iRawListener);
}

TEST_F(TCPSocketTest, ASilentPeerIsClosedAfterTheTransportTimeout)
{
    // The transport's timeouts are off by default; the wait for a request ends anyway.
    ASSERT_FALSE(Kelto_TCPSocket_AreTimeoutsActive());
    RawPeerReliablesocket xSilent(m_usPort);
    RawPeerReliablesocket xConnected(m_usPort);
    Connect(xConnected);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 2; }));
    m_xClock.StepFrames(200, 19.9f / 200.0f);
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumConnections(), 2u);
    m_xClock.StepFrames(1, 0.2f);
    m_pxListener->Update();
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_TIMED_OUT});
    EXPECT_EQ(m_pxListener->GetNumConnections(), 1u);
    EXPECT_TRUE(xSilent.WaitForClose(Pump()));
}

// A peer that spreads its request over many seconds gains nothing by it: the wait for the
// request is counted from the accept, not from its last byte.
TEST_F(TCPSocketTest, ATricklingPeerIsClosedTheTimeoutAfterItsAccept)
{
    RawPeerReliablesocket xTrickler(m_usPort);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 1; }));
    // A request with 200 bytes of connect data, sent a byte a second.
    std::vector<u8> aucBody = Word(54);
    aucBody.resize(204, 7);
    const std::vector<u8> aucRequest = Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, aucBody);
    for (u32 u = 0; u < 19; ++u)
    {
        xTrickler.Send({aucRequest[u]});
        m_xClock.StepFrames(10, 0.1f);
        m_pxListener->Update();
    }
    m_xClock.StepFrames(9, 0.1f);
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumConnections(), 1u) << "19.9 s after the accept";
    xTrickler.Send({aucRequest[19]});
    m_xClock.StepFrames(2, 0.1f);
    m_pxListener->Update();
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_TIMED_OUT});
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
}

// Four connections from one address may wait for their requests at once; a fifth is closed
// at its accept, while other addresses and peers that have sent their request are not held up.
TEST_F(TCPSocketTest, OneAddressKeepsAtMostFourConnectionsWaiting)
{
    const u32 CROWD = htonl(INADDR_LOOPBACK + 1);
    std::vector<std::unique_ptr<RawPeerReliablesocket>> axCrowd;
    for (int i = 0; i < 32; ++i)
        axCrowd.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, CROWD));
    // Past the address's pace of 16 the rest are held unread, then closed 5 s on.
    const auto Closed = [&] {
        u32 uClosed = 0;
        for (auto& rxPeer : axCrowd)
            uClosed += rxPeer->Drain() ? 0 : 1;
        return uClosed;
    };
    ASSERT_TRUE(PumpUntil(Pump(), [&] { return m_pxListener->GetNumHeld() == 16 && Closed() == 12; }));
    m_xClock.StepFrames(1, uKELTO_TCP_SOCKET_HOLD_MS / 1000.0f + 0.01f);
    ASSERT_TRUE(PumpUntil(Pump(), [&] { return Closed() == 28; }));
    EXPECT_EQ(m_pxListener->GetNumConnections(), 4u);
    EXPECT_EQ(m_pxListener->CountWaitingConnections(CROWD), 4u);

    // Another address joins while the crowd waits.
    RawPeerReliablesocket xPlayer(m_usPort);
    Connect(xPlayer);
    EXPECT_EQ(m_pxListener->GetNumConnections(), 5u);

    // One of the crowd sends its request: the address may start another connection.
    RawPeerReliablesocket* pxWaiting = nullptr;
    for (auto& rxPeer : axCrowd)
        if (rxPeer->Drain())
            pxWaiting = rxPeer.get();
    ASSERT_NE(pxWaiting, nullptr);
    Connect(*pxWaiting);
    EXPECT_EQ(m_pxListener->CountWaitingConnections(CROWD), 3u);
    RawPeerReliablesocket xAnother(m_usPort, CROWD);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 6; }));
    Connect(xAnother);
    EXPECT_EQ(g_xSeen.uConnected, 3u);
}

// Once the waiting places are taken, a newcomer closes the connection that has waited
// longest (once that one has had a read): from its own address when that address has its
// four, else from any. A crowd of any size thus never keeps a prompt client out, from another
// address or from the crowd's own.
TEST_F(TCPSocketTest, ANewcomerClosesTheConnectionThatWaitedLongest)
{
    struct Case
    {
        const char* szName;
        u32 uAddresses;  // the crowd comes from 127.0.0.2 on, four from each
        u32 uPlayerFrom; // 0: 127.0.0.1, else the crowd's n-th address
        u32 uWaiting;    // waiting once the crowd is in
    } axCases[] = {
        {"eight addresses trickling", 8, 0, 16},
        {"eight addresses, a player from the first", 8, 1, 16},
        {"one address, a player from it", 1, 1, 4},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        TearDown();
        SetUp();
        g_xSeen = Seen();
        std::vector<std::unique_ptr<RawPeerReliablesocket>> axCrowd;
        for (u32 uAddress = 0; uAddress < c.uAddresses; ++uAddress)
            for (u32 u = 0; u < 4; ++u)
            {
                axCrowd.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, htonl(INADDR_LOOPBACK + 1 + uAddress)));
                axCrowd.back()->Send({Request()[0]});
                // Each one is taken and read before the next comes.
                ASSERT_TRUE(PumpUntil(Pump(), [&] { return m_pxListener->CountWaitingConnections() ==
                                                           std::min<u32>((u32)axCrowd.size(), c.uWaiting); }));
                m_pxListener->Update();
            }
        EXPECT_EQ(m_pxListener->GetNumConnections(), c.uWaiting);
        // The first ones to come were the ones to go.
        for (size_t u = 0; u < axCrowd.size(); ++u)
        {
            axCrowd[u]->Drain();
            EXPECT_EQ(axCrowd[u]->Drain(), u + c.uWaiting >= axCrowd.size()) << "crowd member " << u;
        }
        RawPeerReliablesocket xPlayer(m_usPort, c.uPlayerFrom ? htonl(INADDR_LOOPBACK + c.uPlayerFrom) : RELIABLE_LOOPBACK);
        Connect(xPlayer);
        EXPECT_EQ(g_xSeen.uConnected, 1u);
        EXPECT_EQ(m_pxListener->CountWaitingConnections(), c.uWaiting - 1);
        EXPECT_EQ(m_pxListener->GetNumConnections(), c.uWaiting);
    }
}

// A fifth connection from an address whose four waiting places were all taken in the same pass
// (none read yet, so none can make room) is refused with its DISCONNECT before it is closed,
// whatever it sent: here the 1,020-byte request the bad-request test refuses with reason 10. The
// four keep their places, and the refused one is never announced.
TEST_F(TCPSocketTest, AConnectionNoWaitingPlaceCanTakeIsRefusedWithItsDisconnect)
{
    // The refusal goes out before the connection takes a place, so no machine counts its bytes.
    Kelto_TestAssertCapture xReports;
    const u32 CROWD = htonl(INADDR_LOOPBACK + 1);
    std::vector<std::unique_ptr<RawPeerReliablesocket>> axWaiting;
    for (u32 u = 0; u < uKELTO_TCP_SOCKET_MAX_WAITING_PER_ADDRESS; ++u)
        axWaiting.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, CROWD));
    RawPeerReliablesocket xLarge(m_usPort, CROWD);
    ASSERT_TRUE(xLarge.m_bConnected);
    xLarge.Send(Frame(KELTO_TCP_MESSAGE_CONNECT_REQUEST, std::vector<u8>(1020, 0)));
    m_pxListener->Update();
    ASSERT_TRUE(xLarge.WaitForClose(Pump()));
    EXPECT_EQ(xLarge.m_aucReceived, Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(KELTO_TCP_REASON_TIMED_OUT)));
    EXPECT_EQ(m_pxListener->CountWaitingConnections(CROWD), uKELTO_TCP_SOCKET_MAX_WAITING_PER_ADDRESS);
    for (auto& rxPeer : axWaiting)
        EXPECT_TRUE(rxPeer->Drain()) << "a waiting connection was closed";
    EXPECT_TRUE(g_xSeen.auDisconnects.empty());
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

// A newcomer that finds every waiting place taken by connections come in the same pass, none
// read yet, is not closed for them: it waits in the queue for the next pass, and then gets in.
TEST_F(TCPSocketTest, ANewcomerBehindAPassFullOfUnreadConnectionsWaitsForTheNextPass)
{
    std::vector<std::unique_ptr<RawPeerReliablesocket>> axCrowd;
    for (u32 uAddress = 0; uAddress < 4; ++uAddress)
        for (u32 u = 0; u < 4; ++u)
            axCrowd.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, htonl(INADDR_LOOPBACK + 1 + uAddress)));
    RawPeerReliablesocket xPlayer(m_usPort);
    ASSERT_TRUE(xPlayer.m_bConnected);
    xPlayer.Send(Request());
    // One pass takes the crowd and leaves the player queued.
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->CountWaitingConnections(), uKELTO_TCP_SOCKET_MAX_WAITING);
    EXPECT_TRUE(xPlayer.Drain()) << "the player is not closed";
    ASSERT_TRUE(xPlayer.WaitFor(CONFIRM.size(), Pump()));
    EXPECT_EQ(xPlayer.m_aucReceived, CONFIRM);
    EXPECT_EQ(g_xSeen.uConnected, 1u);
}

// With the transport's time-outs on, a connected peer that goes quiet is closed too, once
// the time-out has passed since its next keep-alive was due and an interval more; with them off
// (above) it stays.
TEST_F(TCPSocketTest, TransportTimeoutsCloseAQuietConnectedPeer)
{
    Kelto_NetTransport_System::SetTimeout(5000);
    Kelto_NetTransport_System::SetTimeoutsEnabled(true);
    ASSERT_TRUE(Kelto_TCPSocket_AreTimeoutsActive());
    RawPeerReliablesocket xConnected(m_usPort);
    Connect(xConnected);
    m_xClock.StepFrames(200, 14.9f / 200.0f);
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumConnections(), 1u);
    m_xClock.StepFrames(1, 0.2f);
    m_pxListener->Update();
    Kelto_NetTransport_System::SetTimeoutsEnabled(false);
    Kelto_NetTransport_System::SetTimeout(20000);
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_TIMED_OUT});
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
}

TEST_F(TCPSocketTest, ADisconnectingConnectionGivesUpAfterFifteenQuietSeconds)
{
    RawPeerReliablesocket xStubborn(m_usPort);
    Connect(xStubborn);
    m_pxListener->Disconnect(Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1, 11);
    ASSERT_TRUE(xStubborn.WaitFor(12, Pump()));
    EXPECT_EQ(xStubborn.m_aucReceived, Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(11)));
    m_xClock.StepFrames(101, 14.9f / 101.0f);
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumConnections(), 1u);
    m_xClock.StepFrames(1, 0.2f);
    m_pxListener->Update();
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_CLOSED});
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
}

TEST_F(TCPSocketTest, ListenWithoutAnAddressTakesTheIPSwitchElseAny)
{
    struct Case
    {
        const char* szCommandLine;
        const char* szBound;
    } axCases[] = {{"-ip=127.0.0.2", "127.0.0.2"}, {"-port=1", "0.0.0.0"}};
    for (const Case& c : axCases)
    {
        ASSERT_TRUE(Kelto_CommandLine::Initialise(c.szCommandLine, nullptr));
        Kelto_TCPSocket_Listener xListener(&OnMessage, &OnConnected, &OnConnection, &OnDisconnect, SOCK_STREAM,
                                           IPPROTO_TCP);
        ASSERT_TRUE(xListener.Listen(0));
        sockaddr_in xBound = {};
        socklen_t uLength = sizeof(xBound);
        getsockname(xListener.GetSocketHandle(), (sockaddr*)&xBound, &uLength);
        char szBound[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &xBound.sin_addr, szBound, sizeof(szBound));
        EXPECT_STREQ(szBound, c.szBound);
        xListener.Close();
        Kelto_CommandLine::Shutdown();
    }
}

TEST_F(TCPSocketTest, The33rdConnectionIsClosedAtOnceAndTakesNoID)
{
    // From eight addresses, each through its request (only 16 may wait at once).
    std::vector<std::unique_ptr<RawPeerReliablesocket>> axPeers;
    for (int i = 0; i < 32; ++i)
    {
        axPeers.push_back(std::make_unique<RawPeerReliablesocket>(m_usPort, htonl(INADDR_LOOPBACK + 16 + i / 4)));
        Connect(*axPeers.back());
    }
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 32; }));
    const u32 uNextID = Kelto_TCPSocket_Listener::PeekNextConnectionID();
    RawPeerReliablesocket xExtra(m_usPort);
    EXPECT_TRUE(xExtra.WaitForClose(Pump()));
    EXPECT_EQ(m_pxListener->GetNumConnections(), 32u);
    EXPECT_EQ(Kelto_TCPSocket_Listener::PeekNextConnectionID(), uNextID);
    // One leaves; the next newcomer gets the next ID.
    axPeers[5]->Close();
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 31; }));
    RawPeerReliablesocket xLate(m_usPort);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 32; }));
    EXPECT_NE(m_pxListener->FindConnection(uNextID), nullptr);
}

TEST_F(TCPSocketTest, ThreeStrikesBanTheAddressUntilTenMinutesAfterTheLast)
{
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Kelto_TestAssertCapture xReports;
    const auto StrikeThrice = [this]
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE(m_pxListener->IsBanned(RELIABLE_LOOPBACK));
            RawPeerReliablesocket xPeer(m_usPort);
            xPeer.Send({0x00, 0x01, 0xFF, 0xFF, 0, 0, 0, 0});
            ASSERT_TRUE(xPeer.WaitForClose(Pump()));
        }
    };
    // The console tells the ban once, when it begins, with the time it ends.
    const auto BanLines = []
    {
        std::vector<std::string> asBans;
        for (const std::string& rsLine : Kelto_TestConsoleIO::Current()->TakeLines())
            if (rsLine.find("banned") != std::string::npos)
                asBans.push_back(rsLine);
        return asBans;
    };
    StrikeThrice();
    EXPECT_TRUE(m_pxListener->IsBanned(RELIABLE_LOOPBACK));
    const std::vector<std::string> asBans = BanLines();
    ASSERT_EQ(asBans.size(), 1u) << xReports.Text();
    EXPECT_NE(asBans[0].find("address 127.0.0.1 is banned for 10 minutes, until "), std::string::npos) << asBans[0];
    {
        const u32 uNextID = Kelto_TCPSocket_Listener::PeekNextConnectionID();
        RawPeerReliablesocket xBanned(m_usPort);
        ASSERT_TRUE(xBanned.WaitForClose(Pump()));
        // Its joiner hears the lobby's "user blocked", not a close that reads as a server gone.
        EXPECT_EQ(xBanned.m_aucReceived, Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(uKELTO_TCP_SOCKET_BANNED_REASON)));
        EXPECT_EQ(Kelto_ReliableSocket_TCP_FromTCPReason(uKELTO_TCP_SOCKET_BANNED_REASON), (u32)KELTO_RS_REASON_USER_12);
        EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
        EXPECT_EQ(Kelto_TCPSocket_Listener::PeekNextConnectionID(), uNextID + 1);
    }
    EXPECT_TRUE(BanLines().empty()) << "a banned joiner tells the ban again";
    // Lifted when the console said, more than 600 s after the last strike, though no pass has
    // forgotten the strikes yet.
    const auto WaitForTheLift = [this]
    {
        u32 uSeconds = 0;
        while (m_pxListener->IsBanned(RELIABLE_LOOPBACK) && uSeconds < 1000)
        {
            m_xClock.StepFrames(1, 1.0f);
            ++uSeconds;
        }
        return uSeconds;
    };
    u32 uSeconds = WaitForTheLift();
    EXPECT_GT(uSeconds, 600u);
    EXPECT_LE(uSeconds, 601u);
    // Strikes after a ban ran out count from one: it takes three again, and the next ban is told too.
    StrikeThrice();
    EXPECT_TRUE(m_pxListener->IsBanned(RELIABLE_LOOPBACK));
    EXPECT_EQ(BanLines().size(), 1u);
    uSeconds = WaitForTheLift();
    EXPECT_GT(uSeconds, 600u);
    EXPECT_LE(uSeconds, 601u);
    {
        RawPeerReliablesocket xBack(m_usPort);
        Connect(xBack);
    }
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

// A banned address's joiner is refused as its connection is taken, before it has said anything,
// and sends its request once its connection is up and more after it, as the lobby's client does.
// The refusal still reaches it and none of its sends meets a reset, which its lobby would read as
// a server that quit; one that stays silent and open is closed when the hold's time ends.
TEST_F(TCPSocketTest, ARefusalAtTheAcceptReachesAPeerThatSpeaksAfterIt)
{
    // A request refused for its content goes the same way: the peer may send again before it reads.
    {
        const std::vector<u8> aucWrongGame = Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(KELTO_TCP_REASON_WRONG_GAME));
        RawPeerReliablesocket xOther(m_usPort);
        xOther.Send(Request(55));
        ASSERT_TRUE(xOther.WaitFor(aucWrongGame.size(), Pump()));
        for (int iSend = 0; iSend < 2; ++iSend)
        {
            for (int i = 0; i < 5; ++i)
                m_pxListener->Update();
            const std::vector<u8> aucAgain = Request(55);
            EXPECT_EQ(send(xOther.m_iSocket, aucAgain.data(), aucAgain.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(aucAgain.size()))
                << "its stream was reset: " << std::strerror(errno);
        }
        ASSERT_TRUE(xOther.WaitForClose(Pump()));
        EXPECT_EQ(xOther.m_aucReceived, aucWrongGame);
    }
    for (int i = 0; i < 3; ++i)
    {
        RawPeerReliablesocket xPeer(m_usPort);
        xPeer.Send({0x00, 0x01, 0xFF, 0xFF, 0, 0, 0, 0});
        ASSERT_TRUE(xPeer.WaitForClose(Pump()));
    }
    ASSERT_TRUE(m_pxListener->IsBanned(RELIABLE_LOOPBACK));
    const std::vector<u8> aucRefusal = Frame(KELTO_TCP_MESSAGE_DISCONNECT, Word(uKELTO_TCP_SOCKET_BANNED_REASON));
    RawPeerReliablesocket xBanned(m_usPort);
    ASSERT_TRUE(xBanned.WaitFor(aucRefusal.size(), Pump()));
    const auto SendsWhole = [&xBanned](const std::vector<u8>& auc)
    { return send(xBanned.m_iSocket, auc.data(), auc.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(auc.size()); };
    EXPECT_TRUE(SendsWhole(Request()));
    for (int i = 0; i < 5; ++i)
        m_pxListener->Update();
    EXPECT_TRUE(SendsWhole(Request())) << "its stream was reset: " << std::strerror(errno);
    ASSERT_TRUE(xBanned.WaitForClose(Pump()));
    EXPECT_EQ(xBanned.m_aucReceived, aucRefusal);
    xBanned.Close();
    EXPECT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumClosing() == 0; }));

    RawPeerReliablesocket xSilent(m_usPort);
    ASSERT_TRUE(xSilent.WaitFor(aucRefusal.size(), Pump()));
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumClosing(), 1u);
    m_xClock.StepFrames(1, 5.1f);
    m_pxListener->Update();
    EXPECT_EQ(m_pxListener->GetNumClosing(), 0u);
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
}

TEST_F(TCPSocketTest, ClientConnectionFailuresAndSendsToAClosedPeer)
{
    // A port nobody listens on.
    int iProbe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in xAddress = {};
    xAddress.sin_family = AF_INET;
    xAddress.sin_addr.s_addr = RELIABLE_LOOPBACK;
    bind(iProbe, (sockaddr*)&xAddress, sizeof(xAddress));
    socklen_t uLength = sizeof(xAddress);
    getsockname(iProbe, (sockaddr*)&xAddress, &uLength);
    close(iProbe);

    Kelto_TCPSocket_Connection xClient(&OnMessage, nullptr, nullptr, &OnDisconnect, SOCK_STREAM, IPPROTO_TCP, nullptr,
                                       nullptr);
    ASSERT_TRUE(xClient.Connect(RELIABLE_LOOPBACK, ntohs(xAddress.sin_port), 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { xClient.Update(); }, [&] { return !xClient.IsActive(); }));
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_TIMED_OUT});
    EXPECT_EQ(Kelto_ReliableSocket::GetNumMachines(), 0u);

    // The peer goes away; sending to it must close with 4, without a signal ending the process.
    g_xSeen.auDisconnects.clear();
    {
        RawPeerReliablesocket xPeer(m_usPort);
        Connect(xPeer);
    }
    const u32 uID = Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1;
    const std::vector<u8> aucBody(1000, 1);
    bool bSent = true;
    for (int i = 0; i < 1000 && bSent; ++i)
    {
        bSent = m_pxListener->SendTo(uID, 0x0200, (u16)aucBody.size(), aucBody.data());
        std::this_thread::yield();
    }
    EXPECT_FALSE(bSent);
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_CLOSED});
}

// A player who quit leaves its connection with a closed peer: sending to everyone then closes
// it with a line in the log, and reports nothing (the operator would read a report as a fault).
TEST_F(TCPSocketTest, SendingToAPeerThatHasGoneClosesItsConnectionWithALogLineAndNoReport)
{
    {
        RawPeerReliablesocket xPeer(m_usPort);
        Connect(xPeer);
    }
    const u32 uID = Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1;
    const std::vector<u8> aucBody(1000, 1);
    bool bSent = true;
    for (int i = 0; i < 1000 && bSent; ++i)
    {
        bSent = m_pxListener->SendToAll(0x0200, (u16)aucBody.size(), aucBody.data());
        std::this_thread::yield();
    }
    EXPECT_FALSE(bSent);
    // The same close as a read of the peer's end gives, which the lobby tells as a quit.
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_CLOSED});
    EXPECT_FALSE(m_xAsserts.Has("Failed to send data")) << m_xAsserts.Text();
    std::ifstream xFile(std::string(Kelto_LogFile_GetDirectory()) + "/tcp.txt");
    std::stringstream xText;
    xText << xFile.rdbuf();
    char szLine[96];
    std::snprintf(szLine, sizeof(szLine), "connection %u: the peer has gone", uID);
    const std::string sText = xText.str();
    const size_t uAt = sText.find(szLine);
    EXPECT_NE(uAt, std::string::npos) << szLine;
    EXPECT_EQ(sText.find(szLine, uAt + 1), std::string::npos) << "noted once";
}

// The others are told of a closed connection from inside the send that found its peer gone: their
// sends, which succeed, must not turn the gone peer's ordinary leave into a report.
TEST_F(TCPSocketTest, APeerGoneWhileTheOthersAreToldOfItIsNoReport)
{
    RawPeerReliablesocket xStays(m_usPort);
    Connect(xStays);
    const u32 uStays = Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1;
    {
        RawPeerReliablesocket xLeaves(m_usPort);
        Connect(xLeaves);
    }
    g_xSeen.pxAnnounceTo = m_pxListener.get();
    const u8 aucBody[8] = {};
    bool bSent = true;
    for (int i = 0; i < 1000 && bSent; ++i)
    {
        bSent = m_pxListener->SendToAll(0x0200, sizeof(aucBody), aucBody);
        std::this_thread::yield();
    }
    g_xSeen.pxAnnounceTo = nullptr;
    EXPECT_FALSE(bSent);
    EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{KELTO_TCP_REASON_CLOSED});
    EXPECT_FALSE(m_xAsserts.Has("Failed to send data")) << m_xAsserts.Text();
    ASSERT_NE(m_pxListener->FindConnection(uStays), nullptr);
    EXPECT_TRUE(m_pxListener->FindConnection(uStays)->IsConnected()) << "the other player was told";
}

TEST_F(TCPSocketTest, SendsRefusedBeforeTheConfirmOrWhenTooBig)
{
    struct Case
    {
        bool bConnect;
        u16 usSize;
        u32 uReason;
    } axCases[] = {{false, 4, KELTO_TCP_REASON_SOCKET_ERROR}, {true, 1025, KELTO_TCP_REASON_MESSAGE_TOO_BIG}};
    for (const Case& c : axCases)
    {
        g_xSeen = Seen();
        RawPeerReliablesocket xPeer(m_usPort);
        if (c.bConnect)
            Connect(xPeer);
        else
            ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 1; }));
        const std::vector<u8> aucBody(c.usSize, 0);
        EXPECT_FALSE(m_pxListener->SendTo(Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1, 0x0300, c.usSize,
                                        aucBody.data()));
        EXPECT_EQ(g_xSeen.auDisconnects, std::vector<u32>{c.uReason});
        m_pxListener->Update();
        EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
    }
}

TEST_F(TCPSocketTest, TheLogHoldsListeningAndAcceptedLines)
{
    m_xClock.StepFrames(1, 61.0f); // a new minute for the limited lines
    RawPeerReliablesocket xPeer(m_usPort);
    ASSERT_TRUE(PumpUntil(Pump(), [this] { return m_pxListener->GetNumConnections() == 1; }));
    sockaddr_in xLocal = {};
    socklen_t uLength = sizeof(xLocal);
    getsockname(xPeer.m_iSocket, (sockaddr*)&xLocal, &uLength);
    std::ifstream xFile(std::string(Kelto_LogFile_GetDirectory()) + "/tcp.txt");
    std::stringstream xText;
    xText << xFile.rdbuf();
    EXPECT_NE(xText.str().find("Socket listening."), std::string::npos);
    char szLine[128];
    std::snprintf(szLine, sizeof(szLine), "accepted new connection (%u) from 127.0.0.1:%u",
                  Kelto_TCPSocket_Listener::PeekNextConnectionID() - 1, (unsigned)ntohs(xLocal.sin_port));
    EXPECT_NE(xText.str().find(szLine), std::string::npos) << szLine;
}

// ---------------------------------------------------------------------------
// The reliable sockets over TCP

u32 g_uClientReason = 0;
u32 g_uAnswer = 0;
void ClientDisconnect(u32 uReason) { g_uClientReason = uReason; }
u32 ListenerConnection(const Kelto_ReliableSocket_ConnectionID&, u16, const void*) { return g_uAnswer; }
void ListenerMessage(const Kelto_ReliableSocket_ConnectionID&, u16, u16, const void*) {}

class ReliableSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_ReliableSocket::ResetRegistry();
        // Each test sees its notes from the first, whatever ran before it in this process.
        Kelto_NetNotes::ResetAll();
    }
    LoopbackUtilities m_xUtilities;
    Kelto_TestAssertCapture m_xAsserts;
};

TEST_F(ReliableSocketTest, SelfTestPassesWithoutReports)
{
    EXPECT_TRUE(Kelto_ReliableSocket::RunUnitTest());
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.DebugOutput();
    // It neither registered machines nor counted bytes.
    EXPECT_EQ(Kelto_ReliableSocket::GetNumMachines(), 0u);
    EXPECT_EQ(Kelto_ReliableSocket::GetTotal(Kelto_ReliableSocket::DIRECTION_RECEIVED).m_uBytes, 0u);
}

TEST_F(ReliableSocketTest, ReasonsMapBetweenTheLayers)
{
    for (u32 r = 0; r <= 12; ++r)
        EXPECT_EQ(Kelto_ReliableSocket_TCP_FromTCPReason(Kelto_ReliableSocket_TCP_ToTCPReason(r)), r) << r;
    EXPECT_EQ(Kelto_ReliableSocket_TCP_ToTCPReason(6), 3u);
    EXPECT_EQ(Kelto_ReliableSocket_TCP_FromTCPReason(KELTO_TCP_REASON_CHECKSUM), 3u);
    EXPECT_FALSE(m_xAsserts.Has("unexpected disconnect reason"));
    for (u32 uTCP : {2u, 8u, 16u})
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Kelto_ReliableSocket_TCP_FromTCPReason(uTCP), 1u);
        EXPECT_TRUE(xAsserts.Has("unexpected disconnect reason"));
    }
}

TEST_F(ReliableSocketTest, ARefusalReachesTheClientWithItsReason)
{
    Kelto_TestClock xClock;
    for (u32 uAnswer : {3u, 6u, 12u})
    {
        Kelto_ReliableSocket_TCP_Listener xListener(SOCK_STREAM, IPPROTO_TCP);
        xListener.SetConnectionCallback(&ListenerConnection);
        xListener.SetMessageCallback(&ListenerMessage);
        ASSERT_TRUE(xListener.Listen(Kelto_NetAddress(RELIABLE_LOOPBACK), 0));
        Kelto_ReliableSocket_TCP xClient(SOCK_STREAM, IPPROTO_TCP);
        xClient.SetDisconnectCallback(&ClientDisconnect);
        g_uAnswer = uAnswer;
        g_uClientReason = 0;
        ASSERT_TRUE(xClient.Connect(Kelto_NetAddress(RELIABLE_LOOPBACK), xListener.GetLocalPort(), "x", 1));
        EXPECT_EQ(xClient.GetState(), (u32)Kelto_ReliableSocket::STATE_ACTIVE);
        ASSERT_TRUE(PumpUntil(
            [&] {
                xListener.Update();
                if (xClient.IsActive())
                    xClient.Update();
            },
            [&] { return !xClient.IsActive() && xListener.GetNumConnections() == 0; }));
        EXPECT_EQ(g_uClientReason, uAnswer);
        Kelto_NetAddress xPeer;
        u16 usPort = 0;
        EXPECT_TRUE(xClient.GetPeerAddress(xPeer, usPort));
        EXPECT_EQ(xPeer.m_uAddress, RELIABLE_LOOPBACK);
        EXPECT_EQ(usPort, xListener.GetLocalPort());
        xListener.Close();
    }
    EXPECT_EQ(Kelto_ReliableSocket::GetNumMachines(), 0u);
}

// What a lobby member reads to tell a stopped host from a quiet one: the silence counts from the
// host's last bytes, a host that runs keeps it within its keep-alive interval, and one that has
// stopped lets it grow without bound.
TEST_F(ReliableSocketTest, ASilenceCountsFromThePeersLastBytesAndKeepAlivesEndIt)
{
    Kelto_TestClock xClock;
    Kelto_ReliableSocket_TCP_Listener xListener(SOCK_STREAM, IPPROTO_TCP);
    xListener.SetConnectionCallback(&ListenerConnection);
    xListener.SetMessageCallback(&ListenerMessage);
    ASSERT_TRUE(xListener.Listen(Kelto_NetAddress(RELIABLE_LOOPBACK), 0));
    Kelto_ReliableSocket_TCP xClient(SOCK_STREAM, IPPROTO_TCP);
    xClient.SetDisconnectCallback(&ClientDisconnect);
    u32 uSilence = 12345;
    EXPECT_FALSE(xClient.GetSilence(uSilence));
    EXPECT_EQ(uSilence, 12345u);
    g_uAnswer = 0;
    ASSERT_TRUE(xClient.Connect(Kelto_NetAddress(RELIABLE_LOOPBACK), xListener.GetLocalPort(), "x", 1));
    const auto xPumpBoth = [&] {
        xListener.Update();
        xClient.Update();
    };
    ASSERT_TRUE(PumpUntil(xPumpBoth, [&] { return xClient.IsConnected(); }));
    ASSERT_TRUE(xClient.GetSilence(uSilence));
    EXPECT_EQ(uSilence, 0u);

    // The host stops: only this side runs its frames.
    xClock.StepFrames(310, 0.1f);
    xClient.Update();
    ASSERT_TRUE(xClient.GetSilence(uSilence));
    EXPECT_GE(uSilence, 31000u);

    // The host runs again: its keep-alive ends the silence at once, and with nothing else to
    // send it sends the next one as each interval runs out. This side's own keep-alives, sent
    // meanwhile, end nothing.
    ASSERT_TRUE(PumpUntil(xPumpBoth, [&] { return xClient.GetSilence(uSilence) && uSilence == 0; }));
    for (int iInterval = 0; iInterval < 3; ++iInterval)
    {
        for (int iFrame = 0; iFrame < 49; ++iFrame)
        {
            xClock.StepFrames(1, 0.1f);
            xPumpBoth();
        }
        ASSERT_TRUE(xClient.GetSilence(uSilence));
        EXPECT_GE(uSilence, 4800u) << iInterval;
        xClock.StepFrames(1, 0.3f);
        EXPECT_TRUE(PumpUntil(xPumpBoth, [&] { return xClient.GetSilence(uSilence) && uSilence == 0; })) << iInterval;
    }

    xClient.Disconnect(true, KELTO_RS_REASON_CLOSED);
    EXPECT_FALSE(xClient.GetSilence(uSilence));
    xListener.Close();
}

TEST_F(ReliableSocketTest, MachinesAreCountedPerConnection)
{
    Kelto_TestClock xClock;
    Kelto_ReliableSocket::ResetRegistry();
    const Kelto_NetAddress xA(0x0100000Au);
    Kelto_ReliableSocket::RegisterMachine(xA);
    Kelto_ReliableSocket::RegisterMachine(xA);
    ASSERT_NE(Kelto_ReliableSocket::FindMachine(xA), nullptr);
    EXPECT_EQ(Kelto_ReliableSocket::FindMachine(xA)->m_cReferenceCount, 2);

    Kelto_ReliableSocket::AddMachineBytes(xA, 3000, Kelto_ReliableSocket::DIRECTION_RECEIVED);
    xClock.StepFrames(1, 1.5f);
    Kelto_ReliableSocket::UpdateStats();
    const Kelto_ReliableSocket::ByteCounter& rxIn =
        Kelto_ReliableSocket::FindMachine(xA)->m_axCounters[Kelto_ReliableSocket::DIRECTION_RECEIVED];
    EXPECT_EQ(rxIn.m_uRate, 2000u);
    EXPECT_GE(rxIn.m_uPeak, 2000u);
    EXPECT_EQ(rxIn.m_uBytes, 0u);
    EXPECT_EQ(Kelto_ReliableSocket::GetTotal(Kelto_ReliableSocket::DIRECTION_RECEIVED).m_uRate, 2000u);

    Kelto_ReliableSocket::AddMachineBytes(xA, 10, 2);
    EXPECT_TRUE(m_xAsserts.Has("Invalid Direction 2"));
    Kelto_ReliableSocket::SetStatsInterval(0);
    EXPECT_EQ(Kelto_ReliableSocket::GetStatsInterval(), 1000u);

    Kelto_ReliableSocket::UnregisterMachine(xA);
    EXPECT_EQ(Kelto_ReliableSocket::FindMachine(xA)->m_cReferenceCount, 1);
    Kelto_ReliableSocket::UnregisterMachine(xA);
    EXPECT_EQ(Kelto_ReliableSocket::FindMachine(xA), nullptr);
    Kelto_ReliableSocket::UnregisterMachine(xA);
    EXPECT_TRUE(m_xAsserts.Has("Trying to unregister machine which is not registered"));

    // Room for 32; the 33rd is refused and its bytes reported.
    for (u32 u = 1; u <= 33; ++u)
        Kelto_ReliableSocket::RegisterMachine(Kelto_NetAddress(u));
    EXPECT_EQ(Kelto_ReliableSocket::GetNumMachines(), 32u);
    EXPECT_TRUE(m_xAsserts.Has("Array size has reached capacity"));
    Kelto_ReliableSocket::AddMachineBytes(Kelto_NetAddress(33), 5, Kelto_ReliableSocket::DIRECTION_SENT);
    EXPECT_TRUE(m_xAsserts.Has("Machine receiving data without being registered"));
    for (u32 u = 1; u + 1 < Kelto_ReliableSocket::GetNumMachines(); ++u)
        EXPECT_TRUE(Kelto_ReliableSocket::GetMachineAddress(u - 1) < Kelto_ReliableSocket::GetMachineAddress(u));
    Kelto_ReliableSocket::ResetRegistry();
}

TEST_F(ReliableSocketTest, TrafficStatisticsReadTheRegistryUnderTCP)
{
    const bool bWasTCP = Kelto_NetDebug::GetTransportType() == KELTO_NETDEBUG_TRANSPORT_TCP;
    if (!bWasTCP)
        Kelto_NetDebug::ToggleTransportType();
    Kelto_NetDebug::SetMachineReader(nullptr);
    Kelto_ReliableSocket::RegisterMachine(Kelto_NetAddress(RELIABLE_LOOPBACK));
    Kelto_ReliableSocket::RegisterMachine(Kelto_NetAddress(0x0200000Au));
    Kelto_NetDebug_MachineTable xTable;
    EXPECT_TRUE(Kelto_NetDebug::ReadMachineTable(xTable));
    EXPECT_EQ(xTable.uNumMachines, 2u);
    Kelto_NetDebug::SetExternalMonitorPeriod(2.5f);
    EXPECT_EQ(Kelto_ReliableSocket::GetStatsInterval(), 2500u);
    EXPECT_FLOAT_EQ(Kelto_NetDebug::GetExternalMonitorPeriod(), 2.5f);
    if (!bWasTCP)
        Kelto_NetDebug::ToggleTransportType();
    Kelto_ReliableSocket::ResetRegistry();
}

TEST(RingBufferTest, WriteWrapsIntoTheFreeGapAndRefusesWhatDoesNotFit)
{
    Kelto_RingBuffer xRing;
    ASSERT_TRUE(xRing.Create(8, 8));
    const u8 aucFive[5] = {0, 0, 0, 0, 0};
    u8 aucOut[8] = {};
    xRing.Write(aucFive, 5, true);
    xRing.Read(aucOut, 5);
    const u8 aucSix[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(xRing.Write(aucSix, 6, true), 6u);
    ASSERT_EQ(xRing.GetReadOffset(), 5u);
    const u8 aucThree[3] = {7, 8, 9};
    EXPECT_EQ(xRing.Write(aucThree, 3, true), 0u);
    EXPECT_EQ(xRing.GetWriteOffset(), 3u);
    EXPECT_EQ(xRing.Write(aucThree, 2, true), 2u);
    EXPECT_TRUE(xRing.IsFull());
    EXPECT_EQ(xRing.Read(aucOut, 8), 8u);
    const u8 aucExpected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(aucOut, aucExpected, 8), 0);
}
} // namespace
