// What every caller of the game-platform library relies on, run on the
// stand-in itself and on the double that forwards to it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"

namespace
{

std::vector<u64> s_auRequests;
std::vector<u64> s_auApproved;
int s_iConnected = 0;

void OnSessionRequest(Kelto_PC_SteamP2PSessionRequest* px)
{
    s_auRequests.push_back(px->m_uRemoteSteamID);
}
void OnApprove(Kelto_PC_SteamClientApprove* px)
{
    s_auApproved.push_back(px->m_uSteamID);
}
void OnConnected(Kelto_PC_SteamServersConnected*)
{
    ++s_iConnected;
}

class SteamworksContractTest : public ::testing::TestWithParam<bool>
{
protected:
    SteamworksContractTest()
    {
        s_auRequests.clear();
        s_auApproved.clear();
        s_iConnected = 0;
        m_uLocal = m_xStandIn.CreateUser("local");
        m_uOther = m_xStandIn.CreateUser("other");
        if (GetParam())
            m_pxDouble = std::make_unique<Kelto_PC_SteamDouble>(m_xStandIn);
        else
            Kelto_PC_SteamAPI_Install(&m_xStandIn);
        EXPECT_TRUE(Library().Init());
        m_xSessionRequest.Register(false);
        m_xApprove.Register(true);
        m_xConnected.Register(true);
    }
    ~SteamworksContractTest() override
    {
        for (Kelto_PC_SteamworksCallbackCore* px :
             std::initializer_list<Kelto_PC_SteamworksCallbackCore*>{&m_xSessionRequest, &m_xApprove, &m_xConnected})
            px->Unregister();
        m_pxDouble.reset();
        Kelto_PC_SteamAPI_Install(nullptr);
    }
    Kelto_PC_SteamLibrary& Library() { return Kelto_PC_SteamAPI(); }

    Kelto_PC_SteamStandIn m_xStandIn;
    std::unique_ptr<Kelto_PC_SteamDouble> m_pxDouble;
    u64 m_uLocal = 0;
    u64 m_uOther = 0;
    Kelto_PC_SteamworksCallback<Kelto_PC_SteamP2PSessionRequest> m_xSessionRequest{&OnSessionRequest};
    Kelto_PC_SteamworksCallback<Kelto_PC_SteamClientApprove> m_xApprove{&OnApprove};
    Kelto_PC_SteamworksCallback<Kelto_PC_SteamServersConnected> m_xConnected{&OnConnected};
};

TEST_P(SteamworksContractTest, NotificationsArriveOnlyInsideTheirPump)
{
    ASSERT_NE(Library().SteamUser(), nullptr);
    EXPECT_EQ(Library().SteamUser()->GetSteamID(), m_uLocal);

    const u8 aucHello[] = {1, 2, 3};
    ASSERT_TRUE(m_xStandIn.NetworkingOf(m_uOther)->SendP2PPacket(m_uLocal, aucHello, 3, 2, 0));
    ASSERT_TRUE(Library().GameServer_Init(0x7F000001u, 8766, 27015, 0, 27016, 2, "talmor", "1.0.0.0"));
    // Other calls deliver nothing, and neither pump delivers the other side's notifications.
    u32 uSize = 0;
    Library().SteamNetworking()->IsP2PPacketAvailable(&uSize, 0);
    Library().GameServer_RunCallbacks();
    EXPECT_TRUE(s_auRequests.empty());
    EXPECT_EQ(s_iConnected, 1);
    Library().RunCallbacks();
    EXPECT_EQ(s_auRequests, std::vector<u64>{m_uOther});
    EXPECT_EQ(s_iConnected, 1);
    Library().RunCallbacks();
    Library().GameServer_RunCallbacks();
    EXPECT_EQ(s_auRequests.size(), 1u);
    EXPECT_EQ(s_iConnected, 1);
    Library().GameServer_Shutdown();
}

TEST_P(SteamworksContractTest, TicketsAreCheckedForForm)
{
    ASSERT_TRUE(Library().GameServer_Init(0, 8766, 27015, 0, 27016, 2, "talmor", "1.0.0.0"));
    Kelto_PC_SteamGameServerAPI* pxServer = Library().SteamGameServer();
    ASSERT_NE(pxServer, nullptr);

    u8 aucTicket[64] = {};
    u32 uTicketSize = 0;
    ASSERT_NE(m_xStandIn.UserOf(m_uOther)->GetAuthSessionTicket(aucTicket, sizeof(aucTicket), &uTicketSize), 0u);
    ASSERT_EQ(uTicketSize, Kelto_PC_SteamStandIn::kuTicketSize);

    // Malformed: cut short, one byte too long, a wrong tag, a zero user.
    struct Bad
    {
        const char* szWhat;
        std::vector<u8> aucTicket;
    };
    std::vector<Bad> axBad;
    axBad.push_back({"short", std::vector<u8>(aucTicket, aucTicket + uTicketSize - 1)});
    axBad.push_back({"long", std::vector<u8>(aucTicket, aucTicket + uTicketSize + 1)});
    axBad.push_back({"tag", std::vector<u8>(aucTicket, aucTicket + uTicketSize)});
    axBad.back().aucTicket[12] ^= 0x20;
    axBad.push_back({"zero user", std::vector<u8>(aucTicket, aucTicket + uTicketSize)});
    std::memset(axBad.back().aucTicket.data(), 0, 8);
    for (const Bad& rx : axBad)
    {
        SCOPED_TRACE(rx.szWhat);
        u64 uUser = 12345;
        EXPECT_FALSE(pxServer->SendUserConnectAndAuthenticate(0x7F000001u, rx.aucTicket.data(),
                                                              (u32)rx.aucTicket.size(), &uUser));
        EXPECT_NE(Library().SteamUser()->BeginAuthSession(rx.aucTicket.data(), (s32)rx.aucTicket.size(), m_uOther),
                  KELTO_PC_STEAM_BEGINAUTH_OK);
    }
    Library().GameServer_RunCallbacks();
    EXPECT_TRUE(s_auApproved.empty());

    u64 uUser = 0;
    EXPECT_TRUE(pxServer->SendUserConnectAndAuthenticate(0x7F000001u, aucTicket, uTicketSize, &uUser));
    EXPECT_EQ(uUser, m_uOther);
    EXPECT_TRUE(s_auApproved.empty());
    Library().GameServer_RunCallbacks();
    EXPECT_EQ(s_auApproved, std::vector<u64>{m_uOther});
    EXPECT_EQ(Library().SteamUser()->BeginAuthSession(aucTicket, (s32)uTicketSize, m_uOther),
              KELTO_PC_STEAM_BEGINAUTH_OK);
    // A ticket names its user: it is no ticket of another.
    EXPECT_NE(Library().SteamUser()->BeginAuthSession(aucTicket, (s32)uTicketSize, m_uLocal),
              KELTO_PC_STEAM_BEGINAUTH_OK);
    Library().GameServer_Shutdown();
}

TEST_P(SteamworksContractTest, PeerPacketsArriveInOrderBetweenTwoUsers)
{
    Kelto_PC_SteamNetworkingAPI* pxMine = Library().SteamNetworking();
    Kelto_PC_SteamNetworkingAPI* pxTheirs = m_xStandIn.NetworkingOf(m_uOther);
    ASSERT_NE(pxMine, nullptr);
    for (u8 i = 0; i < 5; ++i)
    {
        const u8 aucPacket[] = {i, (u8)(i * 3), 0xAB};
        ASSERT_TRUE(pxMine->SendP2PPacket(m_uOther, aucPacket, 1u + i % 3, KELTO_PC_STEAM_P2P_RELIABLE, 0));
    }

    // A stranger's first packet asks the receiver for a session once; its packets wait for it.
    Kelto_PC_SteamStandIn::Notice axNotices[8];
    ASSERT_EQ(m_xStandIn.TakeNotices(m_uOther, axNotices, 8), 1u);
    EXPECT_EQ(axNotices[0].m_iCallback, Kelto_PC_SteamP2PSessionRequest::kiCallbackID);
    u64 uAsker = 0;
    std::memcpy(&uAsker, axNotices[0].m_aucData, sizeof(uAsker));
    EXPECT_EQ(uAsker, m_uLocal);
    u32 uSize = 0;
    EXPECT_FALSE(pxTheirs->IsP2PPacketAvailable(&uSize, 0));
    ASSERT_TRUE(pxTheirs->AcceptP2PSessionWithUser(m_uLocal));

    for (u8 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pxTheirs->IsP2PPacketAvailable(&uSize, 0));
        EXPECT_EQ(uSize, 1u + i % 3);
        u8 aucIn[16] = {};
        u64 uFrom = 0;
        ASSERT_TRUE(pxTheirs->ReadP2PPacket(aucIn, sizeof(aucIn), &uSize, &uFrom, 0));
        EXPECT_EQ(uFrom, m_uLocal);
        EXPECT_EQ(aucIn[0], i);
    }
    EXPECT_FALSE(pxTheirs->IsP2PPacketAvailable(&uSize, 0));

    // The answer needs no request: the local user opened the session by sending.
    for (u8 i = 0; i < 3; ++i)
        ASSERT_TRUE(pxTheirs->SendP2PPacket(m_uLocal, &i, 1, KELTO_PC_STEAM_P2P_UNRELIABLE, 0));
    for (u8 i = 0; i < 3; ++i)
    {
        u8 uc = 0xFF;
        u64 uFrom = 0;
        ASSERT_TRUE(pxMine->ReadP2PPacket(&uc, 1, &uSize, &uFrom, 0));
        EXPECT_EQ(uc, i);
        EXPECT_EQ(uFrom, m_uOther);
    }
    Library().RunCallbacks();
    EXPECT_TRUE(s_auRequests.empty());
    EXPECT_FALSE(pxMine->SendP2PPacket(0x0110000199999999ull, &uSize, 1, 0, 0)); // nobody
    EXPECT_FALSE(pxMine->SendP2PPacket(m_uOther, &uSize, 1, 0, 1));              // channel 0 only
}

INSTANTIATE_TEST_SUITE_P(StandInAndDouble, SteamworksContractTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& rx) { return rx.param ? "Double" : "StandIn"; });

} // namespace
