/*
 * Checks the client's direct connections to other users: reference counts, message framing,
 * keep-alives, voice, connection failures and chat. A test adds a peer, then sends through the
 * client and reads the second user's inbox, or sends as the second user and runs frames so that
 * the client takes the packets in. Each frame moves the injected clock by 0.1 s before the facade
 * updates, which makes time-based traffic countable. The double records the sends of the local
 * client, and the assert capture holds the reports and debug text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kelto_test_chat.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

typedef std::vector<u8> Bytes;
typedef Kelto_PC_SteamworksPeerConnection Peer;

// Builds a packet as it travels: an 8-byte header of magic, type and two zero bytes, lowest byte
// first, then the payload. Magic 0x459D1D37 with type 3 starts 37 1D 9D 45 03 00 00 00, so a
// 5-byte payload makes 13 bytes.
Bytes PeerMessage(u32 uMagic, u16 usType, const Bytes& aucPayload)
{
    Bytes auc = {(u8)uMagic, (u8)(uMagic >> 8), (u8)(uMagic >> 16), (u8)(uMagic >> 24),
                 (u8)usType, (u8)(usType >> 8), 0,                   0};
    for (u8 uc : aucPayload) // an insert here trips a false out-of-bounds warning in g++ 12
        auc.push_back(uc);
    return auc;
}

class SteamworksPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        m_uLocal = m_xStandIn.GetLocalUser();
        m_uPeer = m_xStandIn.CreateUser("peer");
        // Drops the calls made by start-up, so the counts in a test cover its own traffic.
        m_xDouble.ClearCalls();
    }
    void TearDown() override { Kelto_PC_Steamworks::Shutdown(); }
    // Frames of 0.1 s of the injected clock, each with the facade's update.
    void Frames(u32 uCount)
    {
        for (u32 u = 0; u < uCount; ++u)
        {
            // The clock has to move first, because a second update in the same frame would not
            // pump.
            m_xClock.StepFrames(1, 0.1f);
            Kelto_PC_Steamworks::Update();
        }
    }
    // Counts sends to the second user by exact size and send type. The size includes the 8-byte
    // header, so a bare keep-alive is counted as 8.
    std::size_t Sends(u32 uSize, s32 iType)
    {
        return m_xDouble.Count("SendP2PPacket(" + std::to_string(m_uPeer) + "," + std::to_string(uSize) + "," +
                               std::to_string(iType) + ",0)");
    }
    // What the second user has been sent so far.
    std::vector<Bytes> PeerInbox()
    {
        Kelto_PC_SteamNetworkingAPI* pxNet = m_xStandIn.NetworkingOf(m_uPeer);
        // The session is accepted from the second user's side before its packets are read. Reading
        // removes them, which ends the loop and means that a later call returns just what has
        // arrived since.
        pxNet->AcceptP2PSessionWithUser(m_uLocal);
        std::vector<Bytes> axOut;
        u32 uSize = 0;
        while (pxNet->IsP2PPacketAvailable(&uSize, 0))
        {
            Bytes auc(uSize);
            u64 uFrom = 0;
            pxNet->ReadP2PPacket(auc.data(), uSize, &uSize, &uFrom, 0);
            axOut.push_back(auc);
        }
        return axOut;
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    u64 m_uLocal = 0;
    u64 m_uPeer = 0;
};

TEST_F(SteamworksPeerTest, RealAndVirtualReferencesDecideLostAndRemoved)
{
    EXPECT_TRUE(Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false));
    EXPECT_TRUE(Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, true));
    m_xAsserts.Clear();
    // One real and one virtual reference are held. Dropping the real one reports the connection as
    // lost but keeps the entry at 0/1, so the result is false; dropping the virtual one leaves no
    // reference, removes the entry and closes the session.
    EXPECT_FALSE(Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, false));
    EXPECT_EQ(m_xAsserts.DebugOutput(),
              "PeerConnection to peer lost\nRemovePeerConnection() - peer (ref count now (real/all) 0/1)\n");
    m_xAsserts.Clear();
    EXPECT_TRUE(Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, true));
    EXPECT_EQ(m_xAsserts.DebugOutput(), "PeerConnection to peer lost\nRemovePeerConnection() to peer\n");
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer), nullptr);
    EXPECT_EQ(m_xDouble.Count("CloseP2PSessionWithUser"), 1u);

    Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false);
    Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false);
    m_xAsserts.Clear();
    EXPECT_FALSE(Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, false));
    EXPECT_EQ(m_xAsserts.DebugOutput(), "RemovePeerConnection() - peer (ref count now (real/all) 1/1)\n");

    // A virtual release with no virtual reference is reported and the count stays at 0.
    EXPECT_FALSE(Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer + 1, false));
    Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false);
    // The misplaced release still uses up a reference. The add above brought the real count from 1
    // to 2, and after this call it is 1 with the virtual count held at 0, so the single release at
    // the end removes the peer.
    EXPECT_FALSE(Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, true));
    EXPECT_TRUE(m_xAsserts.Has("Virtual reference counter being decremented from zero"));
    const Peer* pxPeer = Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer);
    ASSERT_NE(pxPeer, nullptr);
    EXPECT_EQ(pxPeer->m_uVirtualReferenceCount, 0u);
    EXPECT_EQ(pxPeer->GetRealReferenceCount(), 1u);
    EXPECT_TRUE(Kelto_PC_SteamworksClient::RemovePeerConnection(m_uPeer, false));
}

TEST_F(SteamworksPeerTest, MessagesGoBothWaysAndKeepAlivesFollowThirtyQuietSeconds)
{
    Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false);
    const Bytes aucHello = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(Kelto_PC_SteamworksClient::SendPeerMessage(m_uPeer, 0, KELTO_PC_PEER_MSG_NETSOCKET, aucHello.data(),
                                                           (u32)aucHello.size(), true));
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer)->m_eState, (u32)Peer::STATE_ACTIVE);
    EXPECT_EQ(PeerInbox(), (std::vector<Bytes>{PeerMessage(0x459D1D37u, 3, aucHello)}));
    EXPECT_EQ(Sends(13, 2), 1u);

    // Too big to send whole: refused, not cut.
    const Bytes aucBig(2041, 1);
    EXPECT_FALSE(Kelto_PC_SteamworksClient::SendPeerMessage(m_uPeer, 0, KELTO_PC_PEER_MSG_CHAT, aucBig.data(),
                                                            (u32)aucBig.size(), false));
    EXPECT_EQ(m_xDouble.Count("SendP2PPacket"), 1u);

    // The quiet time runs from the hello: 299 frames are 29.9 s and bring nothing, two more pass
    // 30 s and bring one keep-alive. That send restarts the wait, so another 290 frames, 29 s, add
    // none. The steps straddle the limit because repeated sums of 0.1f need not land exactly on
    // 30.
    Frames(299);
    EXPECT_EQ(Sends(8, 1), 0u);
    Frames(2);
    EXPECT_EQ(Sends(8, 1), 1u);
    Frames(290);
    EXPECT_EQ(Sends(8, 1), 1u);

    // The other way: everything the peer sends is taken, the bad ones dropped, an unknown type reported.
    Kelto_PC_SteamNetworkingAPI* pxPeerNet = m_xStandIn.NetworkingOf(m_uPeer);
    // In order: shorter than a header, wrong magic, unknown type 7, type 2 with no payload, and
    // type 0 with seven payload bytes. Only type 7 may be reported, and a single frame has to
    // empty the whole queue.
    const std::vector<Bytes> axIncoming = {
        Bytes(6, 0x37), PeerMessage(0x459D1D38u, 2, {}), PeerMessage(0x459D1D37u, 7, {1, 2}),
        PeerMessage(0x459D1D37u, 2, {}), PeerMessage(0x459D1D37u, 0, {3, 0, 0, 0, 9, 9, 9})};
    for (const Bytes& rx : axIncoming)
        ASSERT_TRUE(pxPeerNet->SendP2PPacket(m_uLocal, rx.data(), (u32)rx.size(), 2, 0));
    m_xAsserts.Clear();
    Frames(1);
    u32 uSize = 0;
    EXPECT_FALSE(m_xStandIn.NetworkingOf(m_uLocal)->IsP2PPacketAvailable(&uSize, 0));
    EXPECT_TRUE(m_xAsserts.Has("Received unknown message with header type 7"));
    EXPECT_EQ(m_xAsserts.Count(), 1u);
}

TEST_F(SteamworksPeerTest, VoiceGoesToVoicePeersAndFailuresStopTheirTraffic)
{
    // The client keeps the time of its last voice poll across tests and their clocks: poll once, so
    // that the next poll falls due three frames on, as in a process that has not polled yet.
    const std::size_t uPolls = m_xDouble.Count("GetVoice");
    for (int i = 0; i < 4 && m_xDouble.Count("GetVoice") == uPolls; ++i)
        Frames(1);
    ASSERT_GT(m_xDouble.Count("GetVoice"), uPolls);
    Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false);
    const u64 uSilent = m_xStandIn.CreateUser("silent");
    Kelto_PC_SteamworksClient::AddPeerConnection(uSilent, false);
    // The 0 entry is skipped, so a list of two gives one voice peer.
    const u64 auVoice[] = {0, m_uPeer};
    Kelto_PC_SteamworksClient::SetVoicePeers(auVoice, 2);
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetNumVoicePeers(), 1u);

    m_xDouble.m_xScript.m_aucVoice.assign(1024, 0x5A);
    Frames(3);
    EXPECT_TRUE(Kelto_PC_SteamworksClient::HasCapturedVoice());
    // 1036 is the 8-byte header, 4 more bytes and the 1024 captured ones. The silent user is
    // connected too but is not on the voice list, so nothing goes there.
    EXPECT_EQ(Sends(1036, 1), 1u);
    EXPECT_EQ(m_xDouble.Count("SendP2PPacket(" + std::to_string(uSilent)), 0u);

    // A time-out is tried again by the next send; a refusal is final.
    Kelto_PC_SteamP2PSessionConnectFail xTimeOut{m_uPeer, 4};
    Kelto_PC_SteamworksClient::OnP2PSessionConnectFail(&xTimeOut);
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer)->m_eState, (u32)Peer::STATE_SEND_FAILED);
    EXPECT_TRUE(Kelto_PC_SteamworksClient::SendPeerMessage(m_uPeer, 0, KELTO_PC_PEER_MSG_CHAT, "x", 1, false));
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer)->m_eState, (u32)Peer::STATE_ACTIVE);

    Kelto_PC_SteamP2PSessionConnectFail xNoRights{m_uPeer, 2};
    Kelto_PC_SteamworksClient::OnP2PSessionConnectFail(&xNoRights);
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer)->m_eState, (u32)Peer::STATE_FAILED);
    EXPECT_FALSE(Kelto_PC_SteamworksClient::FindPeerConnection(m_uPeer)->m_bVoice);
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetNumVoicePeers(), 0u);
    const std::size_t uSendsBefore = m_xDouble.Count("SendP2PPacket");
    EXPECT_FALSE(Kelto_PC_SteamworksClient::SendPeerMessage(m_uPeer, 0, KELTO_PC_PEER_MSG_CHAT, "x", 1, false));
    // Naming the peer again must not revive it once its state is STATE_FAILED.
    Kelto_PC_SteamworksClient::SetVoicePeers(auVoice, 2);
    m_xDouble.m_xScript.m_aucVoice.assign(16, 1);
    // 40 s is longer than the keep-alive wait, so neither voice nor keep-alives may go to the
    // failed peer. The count covers every user, so it also shows that the silent one, never sent a
    // message, gets no keep-alive.
    Frames(400);
    EXPECT_EQ(m_xDouble.Count("SendP2PPacket"), uSendsBefore);

    Kelto_PC_SteamP2PSessionConnectFail xUnknown{m_uPeer + 100, 2};
    Kelto_PC_SteamworksClient::OnP2PSessionConnectFail(&xUnknown);
    EXPECT_TRUE(m_xAsserts.Has("Peer connection failure for unknown connection"));
}

} // namespace


TEST_F(SteamworksPeerTest, ChatFromAPeerIsCheckedAndNeverSpeaksAsTheServer)
{
    Kelto_TestQuietChat xChat;
    xChat.Initialise();
    Kelto_PC_SteamworksClient::AddPeerConnection(m_uPeer, false);

    Kelto_Chat_TextData xRecord;
    xRecord.Initialise();
    xRecord.SetText(u"hi", 0);
    xRecord.m_bFromServer = 1; // claimed by a user that is not this client's game server
    // Computed after the text and the flag are set, so that the checksum matches the record as it
    // is sent.
    xRecord.m_uChecksum = xRecord.ComputeChecksum();
    Bytes aucRecord(Kelto_Chat_TextData::kuSize);
    xRecord.Write(aucRecord.data());
    // Write gets a buffer of the full kuSize, and the packet is then cut to the length this record
    // really has. The short copy lacks its last byte.
    aucRecord.resize(xRecord.GetSize());
    Bytes aucShort(aucRecord.begin(), aucRecord.end() - 1);

    Kelto_PC_SteamNetworkingAPI* pxPeerNet = m_xStandIn.NetworkingOf(m_uPeer);
    for (const Bytes* pauc : {&aucShort, &aucRecord})
    {
        const Bytes auc = PeerMessage(0x459D1D37u, KELTO_PC_PEER_MSG_CHAT, *pauc);
        ASSERT_TRUE(pxPeerNet->SendP2PPacket(m_uLocal, auc.data(), (u32)auc.size(), 2, 0));
    }
    m_xAsserts.Clear();
    // One frame takes in both packets, the cut one first, so a count of 1 below means that just
    // one of them got as far as the name check.
    Frames(1);

    // The whole record reaches the chat without its from-server flag: with no lobby player
    // behind the sender it has no name and is dropped, where a server line would be kept.
    EXPECT_EQ(Kelto_Chat::GetIncoming(0), nullptr);
    EXPECT_EQ(m_xAsserts.Count("Dropping message from player without name"), 1u) << "the cut record never gets there";
    Kelto_Chat::Shutdown();
}
