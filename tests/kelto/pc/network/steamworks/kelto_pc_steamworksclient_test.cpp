#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_testsupport.h"
#include "kelto/pc/network/steamworks/kelto_steamreliabletcpsocket.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

typedef std::vector<u8> Bytes;

class SteamworksClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        m_uLocal = m_xStandIn.GetLocalUser();
        // Start-up makes platform calls of its own; dropping them here lets the tests compare
        // exact counts.
        m_xDouble.ClearCalls();
    }
    void TearDown() override
    {
        // The connection ends while the layer is still up. A test may already have done either
        // step itself, so both calls have to bear being repeated.
        Kelto_PC_SteamworksClient::DisconnectFromServer();
        Kelto_PC_Steamworks::Shutdown();
    }
    void Frame()
    {
        // Time moves before the pump, so the update runs in a new frame and hands out the answers
        // the platform has queued.
        m_xClock.StepFrames(1);
        Kelto_PC_Steamworks::Update();
    }
    Bytes StoredFile(const char* szName)
    {
        Kelto_PC_SteamRemoteStorageAPI* pxStorage = m_xStandIn.RemoteStorageOf(m_uLocal);
        Bytes auc((std::size_t)pxStorage->GetFileSize(szName));
        pxStorage->FileRead(szName, auc.data(), (s32)auc.size());
        return auc;
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    u64 m_uLocal = 0;
};

TEST_F(SteamworksClientTest, RemoteFilesAreChecksummedPaddedAndEnciphered)
{
    // The sizes fit two bytes of overhead and then padding up to the next multiple of 8, with at
    // least one byte of padding: 5 + 2 = 7 gives 8, but 6 + 2 = 8 gives 16. At 2046 the file
    // passes 2048 bytes, which is reported, yet the write succeeds and the data still reads back.
    const struct
    {
        u32 uSize;
        u32 uFileSize;
        bool bTooLong;
    } axCases[] = {{6, 16, false}, {5, 8, false}, {0, 8, false}, {13, 16, false}, {2045, 2048, false}, {2046, 2056, true}};
    // Whatever key the caller had stays in place.
    const u8 aucOwnKey[16] = {'o', 'w', 'n', '-', 'k', 'e', 'y', '-', 'o', 'f', '-', 't', 'e', 's', 't', '!'};
    Kelto_TEA_SetKey(aucOwnKey, sizeof(aucOwnKey));
    for (const auto& rx : axCases)
    {
        SCOPED_TRACE(rx.uSize);
        // Cleared for each size, because the check below also demands that the report is absent
        // where it does not belong.
        m_xAsserts.Clear();
        Bytes aucPayload(rx.uSize);
        for (u32 u = 0; u < rx.uSize; ++u)
            aucPayload[u] = (u8)(u * 7 + 1);
        ASSERT_TRUE(Kelto_PC_SteamworksClient::WriteRemoteFile(aucPayload.data(), rx.uSize, "save.dat"));
        EXPECT_EQ(StoredFile("save.dat").size(), rx.uFileSize);
        EXPECT_EQ(Kelto_PC_SteamworksClient::GetRemoteFileSize("save.dat"), rx.uFileSize);
        // One byte more than is asked for, filled with a marker, shows whether the read runs past
        // the requested size.
        Bytes aucBack(rx.uSize + 1, 0xEE);
        EXPECT_TRUE(Kelto_PC_SteamworksClient::ReadRemoteFile(aucBack.data(), rx.uSize, "save.dat"));
        EXPECT_TRUE(std::equal(aucPayload.begin(), aucPayload.end(), aucBack.begin()));
        EXPECT_EQ(aucBack[rx.uSize], 0xEE);
        EXPECT_EQ(m_xAsserts.Has("packet too long"), rx.bTooLong);
        u8 aucKey[16];
        Kelto_TEA_GetKey(aucKey);
        EXPECT_EQ(std::memcmp(aucKey, aucOwnKey, sizeof(aucKey)), 0);
    }
    // The key belongs to the whole process, so it must not leak into later tests.
    Kelto_TEA_ResetKey();

    // Asking for more than the payload but not more than the file holds gives the zero padding.
    const u8 aucSix[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(Kelto_PC_SteamworksClient::WriteRemoteFile(aucSix, 6, "six.dat"));
    u8 aucFourteen[14];
    std::memset(aucFourteen, 0xEE, sizeof(aucFourteen));
    // The file holds 16 bytes, of which 14 can be read, so two are overhead. Asking for 15 is one
    // too many and fails.
    EXPECT_TRUE(Kelto_PC_SteamworksClient::ReadRemoteFile(aucFourteen, 14, "six.dat"));
    EXPECT_EQ(aucFourteen[5], 6);
    EXPECT_EQ(aucFourteen[13], 0);
    u8 aucFifteen[15];
    EXPECT_FALSE(Kelto_PC_SteamworksClient::ReadRemoteFile(aucFifteen, 15, "six.dat"));
    EXPECT_TRUE(m_xAsserts.Has("Steam remote storage file is smaller than the data size required"));

    // A damaged file, a file of a bad size and a missing one never reach the destination.
    Kelto_PC_SteamRemoteStorageAPI* pxStorage = m_xStandIn.RemoteStorageOf(m_uLocal);
    Bytes aucDamaged = StoredFile("six.dat");
    // The flipped bit lies in the second 8-byte cipher block. The length stays 16, so the size
    // check passes and the checksum has to catch it.
    aucDamaged[9] ^= 0x10;
    pxStorage->FileWrite("damaged.dat", aucDamaged.data(), (s32)aucDamaged.size());
    // Twelve bytes are not a whole number of 8-byte blocks, so this file is refused for its size
    // before its contents matter.
    pxStorage->FileWrite("odd.dat", aucDamaged.data(), 12);
    const struct
    {
        const char* szName;
        const char* szReport;
    } axBad[] = {{"damaged.dat", "Steam remote storage file checksum is wrong"},
                 {"odd.dat", "Steam remote storage file has bad size/alignment"},
                 {"missing.dat", nullptr}};
    for (const auto& rx : axBad)
    {
        SCOPED_TRACE(rx.szName);
        m_xAsserts.Clear();
        u8 aucDest[6] = {};
        EXPECT_FALSE(Kelto_PC_SteamworksClient::ReadRemoteFile(aucDest, 6, rx.szName));
        // The stored payload starts with 1, so a zero here means that no deciphered data was
        // copied out.
        EXPECT_EQ(aucDest[0], 0);
        // A missing file is an ordinary result, as on a first run, so it returns false without a
        // report.
        if (rx.szReport)
            EXPECT_TRUE(m_xAsserts.Has(rx.szReport));
        else
            EXPECT_EQ(m_xAsserts.Count(), 0u);
    }
}

TEST_F(SteamworksClientTest, TicketsSessionsAndTheirCallbacks)
{
    const u64 uPeer = m_xStandIn.CreateUser("peer");
    ASSERT_TRUE(Kelto_PC_SteamworksClient::CreateAuthTicket(uPeer));
    // One ticket is held for each peer; a second request is refused and the first ticket stays
    // valid, as the read below shows.
    EXPECT_FALSE(Kelto_PC_SteamworksClient::CreateAuthTicket(uPeer));
    EXPECT_TRUE(m_xAsserts.Has("Trying to establish a connection to a client we already have a ticket for"));
    const void* pvTicket = nullptr;
    u32 uSize = 0;
    ASSERT_TRUE(Kelto_PC_SteamworksClient::GetAuthTicket(uPeer, &pvTicket, &uSize));
    EXPECT_EQ(Kelto_PC_SteamStandIn::ReadTicket(pvTicket, uSize), m_uLocal);

    // The peer's side: its ticket for us is validated, and the verdict comes back through the pump.
    static std::vector<std::string> s_asSeen;
    // The callbacks are plain function pointers and cannot capture, hence the static list. It is
    // emptied first because it would survive a repeated run in the same process.
    s_asSeen.clear();
    // Only the addresses of these two matter: they serve as owner tokens for the callbacks.
    int iOwner = 0, iOther = 0;
    Kelto_PC_SteamworksClient::SetAuthSucceededCallback(
        [](u32 uLow, u32 uHigh, void*) { s_asSeen.push_back("ok " + std::to_string((u64)uLow | ((u64)uHigh << 32))); },
        &iOwner);
    Kelto_PC_SteamworksClient::SetAuthFailedCallback(
        [](u32, u32, s32 iResponse, void*) { s_asSeen.push_back("failed " + std::to_string(iResponse)); }, &iOwner);
    u8 aucPeerTicket[Kelto_PC_SteamStandIn::kuTicketSize];
    Kelto_PC_SteamStandIn::MakeTicket(uPeer, aucPeerTicket, sizeof(aucPeerTicket));
    // Starting the session just submits the ticket. The verdict follows in the next frame, which
    // is why nothing is checked until then.
    EXPECT_TRUE(Kelto_PC_SteamworksClient::BeginAuthSession(aucPeerTicket, sizeof(aucPeerTicket), uPeer));
    Frame();
    Kelto_PC_SteamValidateAuthTicketResponse xRefused{uPeer, 5};
    Kelto_PC_SteamworksClient::OnValidateAuthTicketResponse(&xRefused);
    EXPECT_EQ(s_asSeen, (std::vector<std::string>{"ok " + std::to_string(uPeer), "failed 5"}));

    // Only the owner takes its callback away when it asks to.
    Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(true, &iOther);
    Kelto_PC_SteamValidateAuthTicketResponse xAccepted{uPeer, 0};
    Kelto_PC_SteamworksClient::OnValidateAuthTicketResponse(&xAccepted);
    EXPECT_EQ(s_asSeen.size(), 3u);
    // With false the owner is not compared, so even a stranger's token removes the callback.
    Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(false, &iOther);
    Kelto_PC_SteamworksClient::ClearAuthFailedCallback(true, &iOwner);
    Kelto_PC_SteamworksClient::OnValidateAuthTicketResponse(&xAccepted);
    Kelto_PC_SteamworksClient::OnValidateAuthTicketResponse(&xRefused);
    EXPECT_EQ(s_asSeen.size(), 3u);

    Kelto_PC_SteamworksClient::CancelAuthTicket(uPeer);
    EXPECT_FALSE(Kelto_PC_SteamworksClient::GetAuthTicket(uPeer, &pvTicket, &uSize));
    EXPECT_EQ(m_xDouble.Count("CancelAuthTicket"), 1u);
}

TEST_F(SteamworksClientTest, GameConnectionsCarryABlobOnlyWhenAuthenticated)
{
    Kelto_NetAddress xServer;
    xServer.m_uAddress = 0x7F000001u;
    xServer.m_uSteamID = Kelto_PC_SteamStandIn::kuGameServerSteamID;
    ASSERT_TRUE(Kelto_PC_SteamworksClient::ConnectToServer(KELTO_PC_STEAMWORKS_NO_AUTHENTICATE, xServer, 27015));
    EXPECT_TRUE(Kelto_PC_SteamworksClient::IsConnectedToServer());
    const void* pvBlob = nullptr;
    u32 uSize = 0;
    // Without authentication there is a connection but no blob to hand to the server.
    EXPECT_FALSE(Kelto_PC_SteamworksClient::GetAuthBlob(&pvBlob, &uSize));

    // Connects again without a disconnect in between; the new mode takes effect and the blob
    // appears.
    ASSERT_TRUE(Kelto_PC_SteamworksClient::ConnectToServer(KELTO_PC_STEAMWORKS_AUTHENTICATE, xServer, 27015));
    ASSERT_TRUE(Kelto_PC_SteamworksClient::GetAuthBlob(&pvBlob, &uSize));
    EXPECT_EQ(Kelto_PC_SteamStandIn::ReadTicket(pvBlob, uSize), m_uLocal);
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetServerPort(), 27015);

    Kelto_PC_SteamworksClient::DisconnectFromServer();
    EXPECT_FALSE(Kelto_PC_SteamworksClient::IsConnectedToServer());
    EXPECT_FALSE(Kelto_PC_SteamworksClient::GetAuthBlob(&pvBlob, &uSize));
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetServerPort(), 0);
    EXPECT_TRUE(m_xAsserts.Has("Steamworks client is not connected to a server, cannot return server address"));
    // Two connects and one disconnect leave exactly one termination for this address and port.
    EXPECT_EQ(m_xDouble.Count("TerminateGameConnection(2130706433,27015)"), 1u);

    // The persona name is read again only for a change of the local user's name alone.
    m_xDouble.ClearCalls();
    // The value 3 contains bit 1, the name change, so the handler has to compare the whole value
    // and not test the bit.
    Kelto_PC_SteamPersonaStateChange xNameAndStatus{m_uLocal, 3};
    Kelto_PC_SteamworksClient::OnPersonaStateChange(&xNameAndStatus);
    Kelto_PC_SteamPersonaStateChange xOtherUser{m_uLocal + 1, 1};
    Kelto_PC_SteamworksClient::OnPersonaStateChange(&xOtherUser);
    EXPECT_EQ(m_xDouble.Count("GetPersonaName"), 0u);
    Kelto_PC_SteamPersonaStateChange xName{m_uLocal, 1};
    Kelto_PC_SteamworksClient::OnPersonaStateChange(&xName);
    EXPECT_EQ(m_xDouble.Count("GetPersonaName"), 1u);
    EXPECT_EQ(std::u16string(Kelto_PC_SteamworksClient::GetPersonaName()), u"Player");
}

TEST_F(SteamworksClientTest, OutsideClientModeNothingReachesThePlatform)
{
    Kelto_PC_Steamworks::Shutdown();
    // Shutting down may itself call the platform, and the final check needs a log that holds
    // nothing but the calls made below.
    m_xDouble.ClearCalls();
    Kelto_NetAddress xServer;
    EXPECT_FALSE(Kelto_PC_SteamworksClient::ConnectToServer(KELTO_PC_STEAMWORKS_AUTHENTICATE, xServer, 1));
    EXPECT_FALSE(Kelto_PC_SteamworksClient::CreateAuthTicket(5));
    EXPECT_FALSE(Kelto_PC_SteamworksClient::WriteRemoteFile("x", 1, "x.dat"));
    // Starting the voice returns nothing, so the refusal is seen through the enabled state.
    Kelto_PC_SteamworksClient::StartVoice();
    EXPECT_FALSE(Kelto_PC_SteamworksClient::IsVoiceEnabled());
    EXPECT_TRUE(m_xAsserts.Has("Steamworks not initialised"));
    EXPECT_TRUE(m_xDouble.Calls().empty());
}

// One process: a game server started in client mode, its authenticating listener,
// and this user's authenticating socket connecting over loopback with a real ticket.
class SteamworksClientLoopbackTest : public Kelto_SteamGameServerTest
{
protected:
    void SetUp() override
    {
        Kelto_SteamGameServerTest::SetUp();
        // The layer is taken down and brought up again as a client before the server starts, since
        // the socket's ticket comes from the client side.
        Kelto_PC_Steamworks::Shutdown();
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        Kelto_PC_SteamworksServer::RegisterCallbacks();
        Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    }
    void TearDown() override
    {
        // The sockets are released by hand because members outlive TearDown: left alone, they
        // would be destroyed after the server and the layer had gone.
        m_pxSocket.reset();
        m_pxListener.reset();
        Kelto_PC_SteamworksServer::Stop();
        Kelto_SteamGameServerTest::TearDown();
    }
    // Each turn moves the listener, the socket and the platform once, as the handshake needs all
    // three. Both pointers must be set before the first call.
    bool PumpUntil(const std::function<bool()>& xDone)
    {
        return Kelto_TestPumpUntil(
            [this] {
                m_pxListener->Update();
                m_pxSocket->Update();
                Frame();
            },
            xDone);
    }

    std::unique_ptr<Kelto_SteamReliableTCPSocket_Listener> m_pxListener;
    std::unique_ptr<Kelto_SteamReliableTCPSocket> m_pxSocket;
};

// Returning 0 lets the connection through, so the ticket check alone decides the outcome.
u32 AcceptAll(const Kelto_ReliableSocket_ConnectionID&, u16, const void*)
{
    return 0;
}
u32 g_uClientDisconnects = 0;

TEST_F(SteamworksClientLoopbackTest, TheClientSocketIsApprovedWithARealTicket)
{
    m_pxListener = std::make_unique<Kelto_SteamReliableTCPSocket_Listener>();
    m_pxListener->SetConnectionCallback(&AcceptAll);
    m_pxListener->SetMessageCallback([](const Kelto_ReliableSocket_ConnectionID&, u16, u16, const void*) {});
    m_pxListener->SetSendServerDetails(true);
    // Port 0 lets the system pick a free port; the client asks the listener for the number
    // afterwards.
    ASSERT_TRUE(m_pxListener->Listen(Kelto_NetAddress(htonl(INADDR_LOOPBACK)), 0));

    g_uClientDisconnects = 0;
    m_pxSocket = std::make_unique<Kelto_SteamReliableTCPSocket>();
    m_pxSocket->SetDisconnectCallback([](u32) { ++g_uClientDisconnects; });
    const u8 aucConnectData[4] = {1, 2, 3, 4};
    ASSERT_TRUE(m_pxSocket->Connect(Kelto_NetAddress(htonl(INADDR_LOOPBACK)), m_pxListener->GetLocalPort(),
                                    aucConnectData, sizeof(aucConnectData)));
    const u64 uLocal = Kelto_PC_SteamworksClient::GetSteamID64();
    // Being counted is not enough: a client can be listed while its ticket is still being checked,
    // so the wait also needs the pending state to end.
    ASSERT_TRUE(PumpUntil([&] {
        return Kelto_PC_SteamworksServer::GetNumClients() == 1 && !Kelto_PC_SteamworksServer::IsClientPending(uLocal);
    }));
    EXPECT_TRUE(m_xAsserts.Has("[Steam TCP Socket Listener] Accepted client"));
    EXPECT_TRUE(m_pxSocket->HasStartedGameConnection());
    EXPECT_TRUE(Kelto_PC_SteamworksClient::IsConnectedToServer());
    // Connect was given an address and a port but no Steam ID; by now the client's record holds
    // it.
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetServerAddress().m_uSteamID, Kelto_PC_SteamStandIn::kuGameServerSteamID);
    // The address went into the sockets in network order, while the client's record reads in host
    // order.
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetServerAddress().m_uAddress, 0x7F000001u);

    // Closing the socket ends the game connection; the server forgets the client.
    m_pxSocket->Disconnect(true, KELTO_RS_REASON_CLOSED);
    EXPECT_FALSE(Kelto_PC_SteamworksClient::IsConnectedToServer());
    EXPECT_EQ(g_uClientDisconnects, 1u);
    // The client side has ended at once, but the server learns of it through the connection and
    // needs further turns.
    ASSERT_TRUE(PumpUntil([&] { return Kelto_PC_SteamworksServer::GetNumClients() == 0; }));
}

} // namespace
