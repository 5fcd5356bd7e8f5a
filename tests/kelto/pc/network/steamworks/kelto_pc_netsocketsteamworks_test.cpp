#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/pc/network/steamworks/kelto_pc_netsocketsteamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

typedef Kelto_PC_NetSocketSteamworks Socket;

// Network utilities that only know their default port.
class PortUtilities : public Kelto_NetUtilities
{
public:
    u32 GetClassHashID() const override { return 0x5EA75EA7u; }
    Kelto_NetAddress* GetLoopbackAddress() override { return nullptr; }
    void InitialisePlayerID(Kelto_NetPlayerID* pxID) override { *pxID = Kelto_NetPlayerID(); }
    bool FillLocalPlayerID(Kelto_NetPlayerID* pxID) override
    {
        InitialisePlayerID(pxID);
        return true;
    }
    bool ComparePlayerIDs(const Kelto_NetPlayerID*, const Kelto_NetPlayerID*) override { return false; }
    Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool) override { return nullptr; }
    Kelto_ReliableSocket* NewReliableSocket(bool) override { return nullptr; }
    Kelto_NetSocket* NewNetSocket() override { return nullptr; }
    // The port that Open() must answer, whatever the caller asked for.
    u16 DefaultPort() override { return 3658; }
    u32 PacketOverhead() override { return 0; }
    const char* AddressToString(Kelto_NetAddress, u16) override { return ""; }
    void StringToAddress(const char*, Kelto_NetAddress*, u16*) override {}
};

class SteamDatagramSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The double was installed when the fixture was constructed, so the client starts up
        // against it.
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        m_uLocal = m_xStandIn.GetLocalUser();
        m_uPeer = m_xStandIn.CreateUser("peer");
        // Drops the calls made during start-up, so that counts begin with the test's own.
        m_xDouble.ClearCalls();
    }
    void TearDown() override { Kelto_PC_Steamworks::Shutdown(); }
    // Sends uSize filler bytes as an unreliable message. The buffer lives until Send() has
    // returned, and the socket's error then tells why a send failed.
    bool SendTo(Socket& rxSocket, u64 uSteamID, u32 uAddress, u32 uSize)
    {
        std::vector<u8> auc(uSize, 0x5A);
        Kelto_NetSocket_MessageInfo xInfo;
        xInfo.m_xAddress.m_uSteamID = uSteamID;
        xInfo.m_xAddress.m_uAddress = uAddress;
        xInfo.m_usPort = 3658;
        xInfo.m_pData = auc.data();
        xInfo.m_uLength = uSize;
        xInfo.m_bReliable = false;
        return rxSocket.Send(xInfo);
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    PortUtilities m_xUtilities;
    u64 m_uLocal = 0;
    u64 m_uPeer = 0;
};

TEST_F(SteamDatagramSocketTest, OpenAnswersTheDefaultPortAndSendsUpToTheLimit)
{
    Socket xSocket;
    // Differs from the default port, so the check below proves that Open() wrote the answer back.
    u16 usPort = 5000;
    EXPECT_TRUE(xSocket.Open(Kelto_NetAddress(), usPort));
    EXPECT_EQ(usPort, 3658u);
    EXPECT_EQ(xSocket.GetPort(), 3658u);
    EXPECT_TRUE(xSocket.IsConnected());

    ASSERT_TRUE(Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false));
    m_xDouble.ClearCalls();
    // The largest payload: 1192 bytes and the 8 in front make a packet of 1200.
    EXPECT_TRUE(SendTo(xSocket, m_uPeer, 0, 1192));
    EXPECT_EQ(xSocket.GetLastError(), 0);
    // Unreliable, on channel 0, with the peer message's 8 bytes in front.
    EXPECT_EQ(m_xDouble.Count("SendP2PPacket(" + std::to_string(m_uPeer) + ",1200,0,0)"), 1u);
    // One byte too many is refused by size before Steam is called, so the count below is still 1.
    EXPECT_FALSE(SendTo(xSocket, m_uPeer, 0, 1193));
    EXPECT_EQ(xSocket.GetLastError(), KELTO_NETSOCKET_ERROR_MSGSIZE);
    EXPECT_EQ(m_xDouble.Count("SendP2PPacket"), 1u);

    // No peer connection for the user: the peer layer refuses.
    const u64 uStranger = m_xStandIn.CreateUser("stranger");
    EXPECT_FALSE(SendTo(xSocket, uStranger, 0, 10));
    EXPECT_EQ(xSocket.GetLastError(), Socket::kiErrorNotSupported);

    // A broadcast has no platform form: dropped without a report or a new error.
    const std::size_t uReports = m_xAsserts.Count();
    EXPECT_FALSE(SendTo(xSocket, 0, Kelto_NetAddress::BROADCAST, 10));
    EXPECT_EQ(m_xAsserts.Count(), uReports);
    // Still the error left by the stranger's send, not one set by the broadcast.
    EXPECT_EQ(xSocket.GetLastError(), Socket::kiErrorNotSupported);
    // An ordinary address without a Steam ID is reported, unlike the broadcast.
    EXPECT_FALSE(SendTo(xSocket, 0, 0x0100007Fu, 10));
    EXPECT_TRUE(m_xAsserts.Has("invalid steam ID"));
    Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, false);
}

TEST_F(SteamDatagramSocketTest, TheQueueTakesWhatFitsAndDeliveryEmptiesIt)
{
    // Without an instance there is no queue to put the message in.
    EXPECT_FALSE(Socket::QueueMessage("x", 1, m_uPeer)); // no socket
    Socket xSocket;
    const std::vector<u8> aucFull(1192, 1);
    EXPECT_TRUE(Socket::QueueMessage(aucFull.data(), 1192, m_uPeer));
    const std::vector<u8> aucOver(1193, 1);
    EXPECT_FALSE(Socket::QueueMessage(aucOver.data(), 1193, m_uPeer));
    EXPECT_TRUE(m_xAsserts.Has("message too big"));
    EXPECT_EQ(xSocket.GetNumQueued(), 1u);
    EXPECT_TRUE(xSocket.Receive());
    EXPECT_EQ(xSocket.GetNumQueued(), 0u);

    struct Case
    {
        u32 uSize;
        u32 uFits;
    };
    // 262,144 bytes of buffer, 12 bytes of record header each.
    for (const Case& rxCase : {Case{0, 21845}, Case{1192, 217}})
    {
        SCOPED_TRACE(rxCase.uSize);
        for (u32 u = 0; u < rxCase.uFits; ++u)
            ASSERT_TRUE(Socket::QueueMessage(aucFull.data(), rxCase.uSize, m_uPeer));
        EXPECT_FALSE(Socket::QueueMessage(aucFull.data(), rxCase.uSize, m_uPeer));
        EXPECT_EQ(xSocket.GetNumQueued(), rxCase.uFits);
        xSocket.Receive();
        // Fits again only because Receive() gave back the whole buffer; the second Receive()
        // leaves it empty for the next case.
        EXPECT_TRUE(Socket::QueueMessage(aucFull.data(), rxCase.uSize, m_uPeer));
        xSocket.Receive();
    }
    EXPECT_FALSE(m_xAsserts.Has("didn't empty buffer"));
}

TEST_F(SteamDatagramSocketTest, DatagramsFromAPeerArriveThroughTheReceiveLoop)
{
    Socket xSocket;
    ASSERT_TRUE(Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false));
    // Eight bytes of header, with the message type at offset 4, and then three bytes of payload.
    std::vector<u8> aucMessage = {0x37, 0x1D, 0x9D, 0x45, KELTO_PC_PEER_MSG_NETSOCKET, 0, 0, 0, 1, 2, 3};
    Kelto_PC_SteamNetworkingAPI* pxPeerNet = m_xStandIn.NetworkingOf(m_uPeer);
    ASSERT_TRUE(pxPeerNet->SendP2PPacket(m_uLocal, aucMessage.data(), (u32)aucMessage.size(), 0, 0));
    m_xClock.StepFrames(1, 0.1f);
    // Lets the peer layer read the waiting packet and hand it to the socket's queue; without this
    // step nothing would have arrived.
    Kelto_PC_Steamworks::Update();
    EXPECT_EQ(xSocket.GetNumQueued(), 1u);
    xSocket.Receive();
    EXPECT_EQ(xSocket.GetNumQueued(), 0u);
    Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, false);
}

TEST_F(SteamDatagramSocketTest, ASecondInstanceIsReportedAndTakesOver)
{
    // On the heap, so that it can be destroyed while the second one is still alive.
    Socket* pxFirst = new Socket;
    {
        Socket xSecond;
        EXPECT_TRUE(m_xAsserts.Has("only one instance supported"));
        EXPECT_EQ(Socket::GetInstance(), &xSecond);
        // The first socket is no longer the current one, so its destructor reports that and must
        // leave the second in place.
        delete pxFirst;
        EXPECT_TRUE(m_xAsserts.Has("wrong instance"));
        EXPECT_EQ(Socket::GetInstance(), &xSecond);
    }
    // The current instance clears the pointer when it goes, so no dangling address stays behind.
    EXPECT_EQ(Socket::GetInstance(), nullptr);
}

} // namespace
