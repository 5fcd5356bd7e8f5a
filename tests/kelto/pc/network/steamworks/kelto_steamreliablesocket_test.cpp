#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_steamreliablesocket.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

typedef std::vector<u8> Bytes;

const u16 kusPort = 7;
const u32 kuPeerMagic = 0x459D1D37u;

// The Put functions write the low byte first and Get16 reads it the same way, so the packets do
// not depend on the host's byte order.
void Put16(Bytes& rauc, u16 us)
{
    rauc.push_back((u8)us);
    rauc.push_back((u8)(us >> 8));
}
void Put64(Bytes& rauc, u64 u)
{
    for (u32 i = 0; i < 8; ++i)
        rauc.push_back((u8)(u >> (8 * i)));
}
u16 Get16(const Bytes& rauc, u32 uAt)
{
    // Does no bounds check: the caller must know that uAt + 1 lies inside the buffer.
    return (u16)(rauc[uAt] | (rauc[uAt + 1] << 8));
}

// One socket message as the other side sees it.
struct Msg
{
    // Kind and port come from the peer layer's header, type and value from the socket's own header
    // behind it.
    u16 usKind = 0;
    u16 usPort = 0;
    u16 usType = 0;
    u16 usValue = 0;
    Bytes aucBody;
};

// A socket message: header, then the body; a body size of -1 announces the real one.
Bytes SocketMessage(u16 usType, u16 usValue, const Bytes& aucBody, s32 iAnnounced = -1)
{
    Bytes auc;
    Put16(auc, usType);
    Put16(auc, usValue);
    // The announced size can differ from the real one, to build malformed messages: 10 body bytes
    // with iAnnounced 100 claim 90 that are not there.
    Put16(auc, (u16)(iAnnounced < 0 ? aucBody.size() : (u32)iAnnounced));
    // Fills the header up to its 8 bytes: type, value, body size and this zero, two bytes each.
    Put16(auc, 0);
    auc.insert(auc.end(), aucBody.begin(), aucBody.end());
    return auc;
}

// Layout: 8 bytes of ID, the authentication flag, a zero byte, 2 bytes of ticket size, then the
// ticket. Without authentication the ticket size is 0 and the body is exactly 12 bytes, which is
// where the 12 in the size checks comes from.
Bytes AuthData(u64 uSteamID, bool bAuth)
{
    Bytes auc;
    Put64(auc, uSteamID);
    auc.push_back(bAuth ? 1 : 0);
    auc.push_back(0);
    u8 aucTicket[Kelto_PC_SteamStandIn::kuTicketSize];
    const u32 uTicket = bAuth ? Kelto_PC_SteamStandIn::MakeTicket(uSteamID, aucTicket, sizeof(aucTicket)) : 0;
    Put16(auc, (u16)uTicket);
    auc.insert(auc.end(), aucTicket, aucTicket + uTicket);
    return auc;
}

Bytes U32Body(u32 u)
{
    return {(u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24)};
}

// The other user, speaking the socket protocol through the stand-in.
class TestPeer
{
public:
    TestPeer(Kelto_PC_SteamStandIn& rxStandIn, u64 uMe, u64 uLocal)
        : m_rxStandIn(rxStandIn), m_uMe(uMe), m_uLocal(uLocal)
    {
    }
    void Send(u16 usKind, u16 usType, u16 usValue, const Bytes& aucBody, s32 iAnnounced = -1)
    {
        Bytes auc;
        // The peer header takes 8 bytes: the magic number as two halves, low half first, then kind
        // and port. The socket message follows directly.
        Put16(auc, (u16)kuPeerMagic);
        Put16(auc, (u16)(kuPeerMagic >> 16));
        Put16(auc, usKind);
        Put16(auc, kusPort);
        const Bytes aucMsg = SocketMessage(usType, usValue, aucBody, iAnnounced);
        auc.insert(auc.end(), aucMsg.begin(), aucMsg.end());
        // A failed ASSERT leaves this method but not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(m_rxStandIn.NetworkingOf(m_uMe)->SendP2PPacket(m_uLocal, auc.data(), (u32)auc.size(), 2, 0));
    }
    std::vector<Msg> Inbox()
    {
        Kelto_PC_SteamNetworkingAPI* pxNet = m_rxStandIn.NetworkingOf(m_uMe);
        // The platform holds back packets from a user whose session has not been accepted, so this
        // comes before the read.
        pxNet->AcceptP2PSessionWithUser(m_uLocal);
        std::vector<Msg> axOut;
        u32 uSize = 0;
        // Reads until the queue is empty, so a call whose result is ignored serves to throw away
        // old messages.
        while (pxNet->IsP2PPacketAvailable(&uSize, 0))
        {
            Bytes auc(uSize);
            u64 uFrom = 0;
            pxNet->ReadP2PPacket(auc.data(), uSize, &uSize, &uFrom, 0);
            // 16 bytes are the two headers of 8, and anything shorter could not be indexed below.
            // The peer layer's own keep-alives are skipped as well, since they depend on its
            // timing; the socket's KLTSC_MSG_KEEPALIVE is another message and is kept.
            if (auc.size() < 16 || Get16(auc, 4) == KELTO_PC_PEER_MSG_KEEPALIVE)
                continue;
            Msg xMsg;
            xMsg.usKind = Get16(auc, 4);
            xMsg.usPort = Get16(auc, 6);
            xMsg.usType = Get16(auc, 8);
            xMsg.usValue = Get16(auc, 10);
            // The size field at offset 12 counts the body alone, so a packet with 3 bytes of data
            // is 19 bytes long.
            EXPECT_EQ(Get16(auc, 12) + 16u, auc.size());
            xMsg.aucBody.assign(auc.begin() + 16, auc.end());
            axOut.push_back(xMsg);
        }
        return axOut;
    }
    // The one message waiting, of the type given.
    Msg Expect(u16 usType)
    {
        const std::vector<Msg> axInbox = Inbox();
        EXPECT_EQ(axInbox.size(), 1u);
        // EXPECT does not end the method, so an empty inbox needs its own way out; the empty Msg
        // then fails the caller's checks without reading past the vector.
        if (axInbox.empty())
            return Msg();
        EXPECT_EQ(axInbox[0].usType, usType);
        EXPECT_EQ(axInbox[0].usPort, kusPort);
        return axInbox[0];
    }
    u64 GetID() const { return m_uMe; }

private:
    Kelto_PC_SteamStandIn& m_rxStandIn;
    u64 m_uMe;
    u64 m_uLocal;
};

// What the owner's callbacks were told.
struct Heard
{
    std::vector<u32> auDisconnects;
    std::vector<std::pair<u16, Bytes>> axMessages;
    Bytes aucConnectData;
    // What OnListenerConnect answers to a connecting peer. 0 lets it in, and that is the value
    // after each reset.
    u32 uConnectAnswer = 0;
    u32 uConnected = 0;
    u32 uLastID = 0;
};
// Global because the callbacks are plain functions with no context argument. Client and listener
// callbacks share its lists, so it has to be reset before a scenario that compares a whole list.
Heard g_xHeard;

void OnClientDisconnect(u32 uReason)
{
    g_xHeard.auDisconnects.push_back(uReason);
}
void OnClientMessage(u16 usMsgID, u16 usSize, const void* pBody)
{
    // Copies the body during the call, so the record does not depend on how long the socket keeps
    // its buffer.
    g_xHeard.axMessages.push_back({usMsgID, Bytes((const u8*)pBody, (const u8*)pBody + usSize)});
}
u32 OnListenerConnect(const Kelto_ReliableSocket_ConnectionID& xID, u16 usSize, const void* pData)
{
    g_xHeard.uLastID = xID.m_uID;
    g_xHeard.aucConnectData.assign((const u8*)pData, (const u8*)pData + usSize);
    return g_xHeard.uConnectAnswer;
}
void OnListenerConnected(const Kelto_ReliableSocket_ConnectionID&)
{
    ++g_xHeard.uConnected;
}
void OnListenerDisconnect(const Kelto_ReliableSocket_ConnectionID&, u32 uReason)
{
    g_xHeard.auDisconnects.push_back(uReason);
}
void OnListenerMessage(const Kelto_ReliableSocket_ConnectionID&, u16 usMsgID, u16 usSize, const void* pBody)
{
    OnClientMessage(usMsgID, usSize, pBody);
}

class SteamReliableSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_xHeard = Heard();
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        m_uLocal = m_xStandIn.GetLocalUser();
        m_pxPeer = std::make_unique<TestPeer>(m_xStandIn, m_xStandIn.CreateUser("peer"), m_uLocal);
        // Both sides talk over this peer connection, so it is made before a socket or the peer
        // sends anything.
        ASSERT_TRUE(Kelto_PC_SteamworksClient::AddPeerConnection(m_pxPeer->GetID(), false));
        m_usGameID = Kelto_NetTransport_System::Project_GetGameID();
    }
    void TearDown() override
    {
        // Sockets go first: closing a listener still sends a notice to a connected peer, which
        // needs the peer connection and the platform layer.
        m_pxClient.reset();
        m_pxListener.reset();
        Kelto_PC_SteamworksClient::RemovePeerConnection(m_pxPeer->GetID(), false);
        Kelto_PC_Steamworks::Shutdown();
    }
    // Frames of the platform layer, then of the sockets.
    void Frames(u32 uCount, f32 fSeconds = 0.1f)
    {
        for (u32 u = 0; u < uCount; ++u)
        {
            // The platform layer runs before the sockets, so a packet sent before the call is
            // delivered and handled within one frame, and the answer is ready for Expect after
            // Frames(1).
            m_xClock.StepFrames(1, fSeconds);
            Kelto_PC_Steamworks::Update();
            if (m_pxClient)
                m_pxClient->Update();
            if (m_pxListener)
                m_pxListener->Update();
        }
    }
    void MakeListener(bool bAuth, bool bConnectCallback = true)
    {
        m_pxListener = std::make_unique<Kelto_SteamReliableSocket_Listener>();
        m_pxListener->SetAuthorisationRequired(bAuth);
        // Left out on request, to test a listener that has nobody to ask about a connection.
        if (bConnectCallback)
            m_pxListener->SetConnectionCallback(&OnListenerConnect);
        m_pxListener->SetConnectedCallback(&OnListenerConnected);
        m_pxListener->SetDisconnectCallback(&OnListenerDisconnect);
        m_pxListener->SetMessageCallback(&OnListenerMessage);
        ASSERT_TRUE(m_pxListener->Listen(kusPort));
    }
    // The peer connects to the local listener; answers the connect response's reason.
    u32 PeerConnects(bool bAuth, u16 usGameID)
    {
        // Plays the client's part by hand. Each send is followed by the frames that the listener
        // needs to answer, and ~0u is returned if an answer is too short to hold a reason.
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_CHALLENGE, 0, {});
        Frames(1);
        const Msg xResponse = m_pxPeer->Expect(KLTSC_MSG_CHALLENGE_RESPONSE);
        EXPECT_EQ(xResponse.usKind, KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT);
        EXPECT_EQ(xResponse.aucBody.size(), bAuth ? 12u + Kelto_PC_SteamStandIn::kuTicketSize : 12u);
        // Guards the reads at offsets 8 and 12 below.
        if (xResponse.aucBody.size() < 12)
            return ~0u;
        EXPECT_EQ(xResponse.aucBody[8], bAuth ? 1 : 0);
        if (bAuth)
        {
            // The listener identifies itself too: its ticket must name the local user.
            EXPECT_EQ(Kelto_PC_SteamStandIn::ReadTicket(xResponse.aucBody.data() + 12, 16), m_uLocal);
            m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_AUTH_DATA, 0,
                           AuthData(m_pxPeer->GetID(), true));
            Frames(2); // the ticket, then the platform's verdict
            EXPECT_EQ(m_pxPeer->Expect(KLTSC_MSG_AUTH_RESPONSE).aucBody, Bytes{1});
        }
        // The connect data carries the game ID in the header's value field, which leaves the body
        // to the owner's own bytes.
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_CONNECT_DATA, usGameID, {'h', 'i'});
        Frames(1);
        const Msg xAnswer = m_pxPeer->Expect(KLTSC_MSG_CONNECT_RESPONSE);
        u32 uReason = ~0u;
        if (xAnswer.aucBody.size() == 4)
            std::memcpy(&uReason, xAnswer.aucBody.data(), 4);
        return uReason;
    }
    void MakeClient()
    {
        m_pxClient = std::make_unique<Kelto_SteamReliableSocket>();
        m_pxClient->SetDisconnectCallback(&OnClientDisconnect);
        m_pxClient->SetMessageCallback(&OnClientMessage);
    }
    // The local client connects to the peer's listener, up to the connect data.
    void ClientReachesConnectData(bool bAuth)
    {
        // Leaves the client waiting for the connect response, so a test can choose to accept,
        // refuse or abandon it.
        MakeClient();
        Kelto_NetAddress xPeer;
        xPeer.m_uSteamID = m_pxPeer->GetID();
        ASSERT_TRUE(m_pxClient->Connect(xPeer, kusPort, "hi", 2));
        // Connect sends the challenge itself, with no frame in between.
        EXPECT_EQ(m_pxPeer->Expect(KLTSC_MSG_CHALLENGE).usKind, KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER);
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_CHALLENGE_RESPONSE, 0,
                       AuthData(m_pxPeer->GetID(), bAuth));
        if (bAuth)
        {
            // Two frames as on the listener's side: one takes in the peer's ticket, the next
            // brings the platform's verdict. Then the client sends its own.
            Frames(2);
            const Msg xAuth = m_pxPeer->Expect(KLTSC_MSG_AUTH_DATA);
            ASSERT_EQ(xAuth.aucBody.size(), 12u + Kelto_PC_SteamStandIn::kuTicketSize);
            EXPECT_EQ(Kelto_PC_SteamStandIn::ReadTicket(xAuth.aucBody.data() + 12, 16), m_uLocal);
            EXPECT_EQ(m_pxClient->GetInternalState(), (u32)KLTSC_STATE_AWAITING_AUTH);
            m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_AUTH_RESPONSE, 0, {1});
        }
        Frames(1);
        const Msg xConnect = m_pxPeer->Expect(KLTSC_MSG_CONNECT_DATA);
        EXPECT_EQ(xConnect.usValue, m_usGameID);
        EXPECT_EQ(xConnect.aucBody, (Bytes{'h', 'i'}));
        // Sending the connect data does not make the socket connected; it stays ACTIVE until the
        // response arrives.
        EXPECT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_ACTIVE);
    }
    void ClientConnects(bool bAuth)
    {
        ClientReachesConnectData(bAuth);
        // Reason 0 in the connect response means accepted.
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_CONNECT_RESPONSE, 0, U32Body(0));
        Frames(1);
        ASSERT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_CONNECTED);
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    u64 m_uLocal = 0;
    u16 m_usGameID = 0;
    std::unique_ptr<TestPeer> m_pxPeer;
    std::unique_ptr<Kelto_SteamReliableSocket> m_pxClient;
    std::unique_ptr<Kelto_SteamReliableSocket_Listener> m_pxListener;
};

TEST_F(SteamReliableSocketTest, APeerConnectsToTheListenerAndDataFlowsBothWays)
{
    for (bool bAuth : {false, true})
    {
        SCOPED_TRACE(bAuth);
        g_xHeard = Heard();
        MakeListener(bAuth);
        ASSERT_EQ(PeerConnects(bAuth, m_usGameID), 0u);
        EXPECT_EQ(g_xHeard.aucConnectData, (Bytes{'h', 'i'}));
        EXPECT_EQ(g_xHeard.uConnected, 1u);
        ASSERT_EQ(m_pxListener->GetNumConnections(), 1u);

        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_DATA, 42, {'a', 'b', 'c'});
        Frames(1);
        ASSERT_EQ(g_xHeard.axMessages.size(), 1u);
        EXPECT_EQ(g_xHeard.axMessages[0].first, 42u);
        EXPECT_EQ(g_xHeard.axMessages[0].second, (Bytes{'a', 'b', 'c'}));
        // The ID that the connect callback received is what the owner uses to address this peer.
        const Kelto_ReliableSocket_ConnectionID xID(g_xHeard.uLastID);
        EXPECT_TRUE(m_pxListener->SendTo(xID, 43, 3, "xyz"));
        const Msg xData = m_pxPeer->Expect(KLTSC_MSG_DATA);
        EXPECT_EQ(xData.usValue, 43u);
        EXPECT_EQ(xData.aucBody, (Bytes{'x', 'y', 'z'}));

        // Thirty quiet seconds bring a keep-alive.
        Frames(299);
        EXPECT_TRUE(m_pxPeer->Inbox().empty());
        // 299 frames of 0.1 s make 29.9 s without a message. Two more pass 30 s with a frame to
        // spare, because 0.1 has no exact binary form.
        Frames(2);
        EXPECT_EQ(m_pxPeer->Expect(KLTSC_MSG_KEEPALIVE).aucBody.size(), 0u);

        // The peer leaves: acknowledged, reported with its reason, and the record goes.
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_DISCONNECTING, 0, {2, 0});
        Frames(1);
        m_pxPeer->Expect(KLTSC_MSG_DISCONNECT_ACK);
        // The reason travels as two bytes, low byte first, so {2, 0} is reported as 2.
        EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{2});
        EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
        // Released here because make_unique builds the next listener before the assignment drops
        // the old one, and both would use the same port.
        m_pxListener.reset();
    }
}

TEST_F(SteamReliableSocketTest, TheClientConnectsToAPeerAndDataFlowsBothWays)
{
    for (bool bAuth : {false, true})
    {
        SCOPED_TRACE(bAuth);
        g_xHeard = Heard();
        ClientConnects(bAuth);
        EXPECT_TRUE(m_pxClient->Send(5, 3, "abc"));
        const Msg xData = m_pxPeer->Expect(KLTSC_MSG_DATA);
        EXPECT_EQ(xData.usValue, 5u);
        EXPECT_EQ(xData.aucBody, (Bytes{'a', 'b', 'c'}));
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_DATA, 6, {'d'});
        Frames(1);
        ASSERT_EQ(g_xHeard.axMessages.size(), 1u);
        EXPECT_EQ(g_xHeard.axMessages[0].first, 6u);

        Frames(301);
        m_pxPeer->Expect(KLTSC_MSG_KEEPALIVE);

        m_pxClient->Disconnect(false, 2);
        EXPECT_EQ(m_pxPeer->Expect(KLTSC_MSG_DISCONNECTING).aucBody, (Bytes{2, 0}));
        // Disconnect only starts the farewell; the owner hears of it when the acknowledgement
        // arrives.
        EXPECT_TRUE(g_xHeard.auDisconnects.empty());
        m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_DISCONNECT_ACK, 0, {});
        Frames(1);
        EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{2});
        EXPECT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_INACTIVE);
        m_pxClient.reset();
    }
}

TEST_F(SteamReliableSocketTest, RefusalsEndTheHandshakeAndARefusedPeerMayStartAgain)
{
    // Another game: refused with 7, and the client ends with 7.
    MakeListener(false);
    // The cast keeps the ID in 16 bits: 65535 + 1 becomes 0, which still differs from the real
    // one.
    EXPECT_EQ(PeerConnects(false, (u16)(m_usGameID + 1)), (u32)KELTO_RSDR_VERSION);
    EXPECT_EQ(g_xHeard.uConnected, 0u);
    EXPECT_TRUE(g_xHeard.auDisconnects.empty());
    ASSERT_EQ(m_pxListener->GetNumConnections(), 1u);
    // The record stays: a new challenge starts over on it.
    EXPECT_EQ(PeerConnects(false, m_usGameID), 0u);
    EXPECT_EQ(m_pxListener->GetNumConnections(), 1u);
    m_pxListener.reset();
    // Closing told the connected peer.
    EXPECT_EQ(m_pxPeer->Expect(KLTSC_MSG_DISCONNECTING).aucBody, (Bytes{KELTO_RSDR_SERVERQUIT, 0}));

    // No connect callback refuses everyone with 5.
    MakeListener(false, false);
    EXPECT_EQ(PeerConnects(false, m_usGameID), (u32)KELTO_RSDR_SOCKET_ERROR);
    m_pxListener.reset();
    // A peer that was refused gets no notice when the listener closes, unlike the connected one
    // above.
    EXPECT_TRUE(m_pxPeer->Inbox().empty());

    ClientReachesConnectData(false);
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_CONNECT_RESPONSE, 0, U32Body(KELTO_RSDR_VERSION));
    Frames(1);
    // The list has not been cleared since the test began, so the exact match also shows that
    // neither the refusals nor the closing of the two listeners reported a disconnection.
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_VERSION});
    EXPECT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_INACTIVE);

    // A listener refusing this client's ticket: kicked.
    g_xHeard = Heard();
    // The new client is built while the old one still exists. Two instances are allowed at once,
    // so this replacement stays within the limit.
    MakeClient();
    Kelto_NetAddress xPeer;
    xPeer.m_uSteamID = m_pxPeer->GetID();
    ASSERT_TRUE(m_pxClient->Connect(xPeer, kusPort, nullptr, 0));
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_CHALLENGE_RESPONSE, 0,
                   AuthData(m_pxPeer->GetID(), true));
    Frames(2);
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_AUTH_RESPONSE, 0, {0});
    Frames(1);
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_KICKED});
    // Empties the inbox of the client's messages from this handshake, or the next Expect would
    // find more than one.
    m_pxPeer->Inbox();

    // A socket destroyed in the middle of a handshake tells its owner once.
    g_xHeard = Heard();
    ClientReachesConnectData(false);
    m_pxClient.reset();
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_UNKNOWN});
}

TEST_F(SteamReliableSocketTest, HandshakesAndDisconnectionsTimeOut)
{
    // Frames of 1/8 s add up exactly.
    const f32 fFrame = 0.125f;
    // 20 s without an answer to the challenge.
    MakeClient();
    Kelto_NetAddress xPeer;
    xPeer.m_uSteamID = m_pxPeer->GetID();
    ASSERT_TRUE(m_pxClient->Connect(xPeer, kusPort, nullptr, 0));
    // 159 * 0.125 = 19.875 s, so nothing has expired yet; the next frame reaches 20 s exactly.
    Frames(159, fFrame);
    EXPECT_TRUE(g_xHeard.auDisconnects.empty());
    Frames(1, fFrame);
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_TIMEOUT});
    m_pxPeer->Inbox();

    // 5 s disconnecting without the acknowledgement.
    g_xHeard = Heard();
    ClientConnects(false);
    m_pxClient->Disconnect(false, 2);
    // 39 * 0.125 = 4.875 s; the fortieth frame makes it 5 s.
    Frames(39, fFrame);
    EXPECT_TRUE(g_xHeard.auDisconnects.empty());
    Frames(1, fFrame);
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_TIMEOUT});
    m_pxClient.reset();
    m_pxPeer->Inbox();

    // A listener connection that never sends its connect data; its timer starts with the answer.
    g_xHeard = Heard();
    MakeListener(false);
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_CHALLENGE, 0, {});
    Frames(1, fFrame);
    // The frame that answers the challenge counts towards the limit: 1 + 158 frames are 19.875 s,
    // and one more makes 20 s.
    Frames(158, fFrame);
    EXPECT_TRUE(g_xHeard.auDisconnects.empty());
    Frames(1, fFrame);
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_TIMEOUT});
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
}

TEST_F(SteamReliableSocketTest, MalformedAndMisplacedMessagesAreDropped)
{
    ClientConnects(false);
    const u64 uPeer = m_pxPeer->GetID();
    struct Case
    {
        const char* szName;
        Bytes aucMessage;
        const char* szReport;
    };
    // 7 bytes are one short of the socket header, and this is reported with the same text as a
    // message that is too long.
    const Case axCases[] = {
        {"short", Bytes(7, 0), "message too big"},
        {"too long", SocketMessage(KLTSC_MSG_DATA, 1, Bytes(3073, 0)), "message too big"},
        {"ack while connected", SocketMessage(KLTSC_MSG_DISCONNECT_ACK, 0, {}), "Got disconnection ack in wrong state"},
        {"notice of 3 bytes", SocketMessage(KLTSC_MSG_DISCONNECTING, 0, {1, 0, 0}),
         "Invalid message payload. Size of data (3) does not match type (2)"},
        {"unused type", SocketMessage(4, 0, {}), "Unrecognised message type sent to steam reliable socket 4"},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        m_xAsserts.Clear();
        // Handed to the socket directly, without the peer header, so even sizes that the peer
        // layer would not carry reach its checks.
        Kelto_SteamReliableSocket::DispatchIncoming(rxCase.aucMessage.data(), (u32)rxCase.aucMessage.size(), uPeer,
                                                    kusPort);
        Frames(1);
        EXPECT_TRUE(m_xAsserts.Has(rxCase.szReport)) << m_xAsserts.Text();
        // One connection serves all the cases, so each bad message must leave it connected for the
        // next.
        EXPECT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_CONNECTED);
    }
    EXPECT_TRUE(g_xHeard.axMessages.empty());

    // A message announcing more body than it carries is not read past its end; the next one still arrives.
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_DATA, 1, Bytes(10, 'x'), 100);
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_DATA, 2, {'o', 'k'});
    // The opposite mismatch: 10 bytes carried and 4 announced. It is dropped too, so message 2 is
    // the one that gets through.
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_CLIENT, KLTSC_MSG_DATA, 3, Bytes(10, 'y'), 4);
    Frames(1);
    ASSERT_EQ(g_xHeard.axMessages.size(), 1u);
    EXPECT_EQ(g_xHeard.axMessages[0].first, 2u);
    EXPECT_FALSE(m_xAsserts.Has("didn't empty buffer"));

    // A message that the peer layer cannot carry ends the connection.
    const Bytes aucBig(2100, 0);
    // The failure is reported inside Send: the callback has run and the state has changed before a
    // frame passes.
    EXPECT_FALSE(m_pxClient->Send(9, (u16)aucBig.size(), aucBig.data()));
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_SOCKET_ERROR});
    EXPECT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_INACTIVE);
}

TEST_F(SteamReliableSocketTest, InstanceAndConnectionLimits)
{
    MakeClient();
    // Takes the second and last place, after the fixture's client.
    Kelto_SteamReliableSocket xSecond;
    {
        // Lives in its own block so that its destructor runs before the check below; having never
        // been registered, it is not found in the list.
        Kelto_SteamReliableSocket xThird;
        EXPECT_TRUE(m_xAsserts.Has("too many steam reliable socket instances"));
        EXPECT_FALSE(xThird.IsRegistered());
    }
    EXPECT_TRUE(m_xAsserts.Has("reliable socket not found in list"));
    Kelto_NetAddress xNobody;
    EXPECT_FALSE(m_pxClient->Connect(xNobody, kusPort, nullptr, 0));
    EXPECT_TRUE(m_xAsserts.Has("invalid address to connect to"));
    EXPECT_EQ(m_pxClient->GetState(), (u32)Kelto_ReliableSocket::STATE_INACTIVE);

    // Every sender costs the listener a record with its own buffer: at most 32, and a record that
    // starts no handshake goes after 20 s, so idle senders do not keep the others out.
    MakeListener(false);
    const Bytes aucChallenge = SocketMessage(KLTSC_MSG_CHALLENGE, 0, {});
    const Bytes aucIdle = SocketMessage(KLTSC_MSG_KEEPALIVE, 0, {});
    // 33 different senders for 32 places: the last gets no record, which FindConnection shows as
    // null.
    for (u64 u = 1; u <= 33; ++u)
        Kelto_SteamReliableSocket_Listener::DispatchIncoming(aucIdle.data(), (u32)aucIdle.size(),
                                                             0x0110000100100000ull + u, kusPort);
    EXPECT_EQ(m_pxListener->GetNumConnections(), uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_LISTENER_CONNECTIONS);
    EXPECT_EQ(m_pxListener->FindConnection(0x0110000100100000ull + 33), nullptr);
    Frames(159, 0.125f);
    EXPECT_EQ(m_pxListener->GetNumConnections(), uKELTO_PC_RELIABLESOCKET_STEAMWORKS_MAX_LISTENER_CONNECTIONS);
    Frames(1, 0.125f);
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
    // These records never began a handshake, so the owner is not told when they expire.
    EXPECT_TRUE(g_xHeard.auDisconnects.empty());
    // The sender turned away before gets a record now that the idle ones have gone.
    Kelto_SteamReliableSocket_Listener::DispatchIncoming(aucChallenge.data(), (u32)aucChallenge.size(),
                                                         0x0110000100100000ull + 33, kusPort);
    EXPECT_NE(m_pxListener->FindConnection(0x0110000100100000ull + 33), nullptr);
    // Another port finds no listener.
    Kelto_SteamReliableSocket_Listener::DispatchIncoming(aucChallenge.data(), (u32)aucChallenge.size(),
                                                         0x0110000100200000ull, kusPort + 1);
    EXPECT_TRUE(m_xAsserts.Has("ignore message, no client socket for given port"));
    m_pxListener->Close();
    EXPECT_EQ(m_pxListener->GetNumConnections(), 0u);
    EXPECT_FALSE(m_pxListener->IsActive());
}

TEST_F(SteamReliableSocketTest, TheLocalUserIsNeverAskedToAuthenticate)
{
    MakeListener(true);
    // The listener answers over a peer connection even when the sender is the local user, so one
    // is added for it.
    ASSERT_TRUE(Kelto_PC_SteamworksClient::AddPeerConnection(m_uLocal, false));
    const Bytes aucChallenge = SocketMessage(KLTSC_MSG_CHALLENGE, 0, {});
    Kelto_SteamReliableSocket_Listener::DispatchIncoming(aucChallenge.data(), (u32)aucChallenge.size(), m_uLocal,
                                                         kusPort);
    m_xDouble.ClearCalls();
    // Updates the listener alone, so the calls counted below are its own and not the platform
    // layer's.
    m_pxListener->Update();
    // The answer carries no ticket: 8 bytes of peer header, 8 of socket header, 12 of data.
    EXPECT_EQ(m_xDouble.Count("SendP2PPacket(" + std::to_string(m_uLocal) + ",28,2,0)"), 1u);
    EXPECT_EQ(m_xDouble.Count("GetAuthSessionTicket"), 0u);
    Kelto_PC_SteamworksClient::RemovePeerConnection(m_uLocal, false);
    g_xHeard = Heard();

    // A ticket that is not the sender's own ends the connection with "kicked".
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_CHALLENGE, 0, {});
    Frames(1);
    m_pxPeer->Expect(KLTSC_MSG_CHALLENGE_RESPONSE);
    // The ticket is genuine but belongs to another user than the one sending it, so the listener
    // must compare it with the packet's sender.
    Bytes aucForged = AuthData(m_xStandIn.CreateUser("someone else"), true);
    m_pxPeer->Send(KELTO_PC_PEER_MSG_RELIABLE_TO_LISTENER, KLTSC_MSG_AUTH_DATA, 0, aucForged);
    // One frame is enough for this refusal, where an accepted ticket is given a second one for the
    // platform's verdict.
    Frames(1);
    EXPECT_EQ(g_xHeard.auDisconnects, std::vector<u32>{KELTO_RSDR_KICKED});
}

} // namespace
