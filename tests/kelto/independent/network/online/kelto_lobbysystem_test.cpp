// The lobby system's players, GUIDs, teams and search scan, the LAN lobby's
// slots, the chat and the completion history, on lobby objects with sockets
// that record every send.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/kelto_test_chat.h"
#include "../../interface/kelto_console_testsupport.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/independent/network/kelto_reliablesocket_tcp.h"
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/independent/network/online/kelto_lan_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lan_netutilities.h"
#include "kelto/independent/network/online/kelto_lobby_hostscore.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// One send as a socket double saw it. The body is copied into its own vector because the caller's
// buffer need not outlive the call, so a test can look at it after several exchanges.
struct Sent
{
    u32 uTo; // connection ID; 0 for the client socket's host
    u16 usID;
    std::vector<u8> aucBody;
};

// A listening socket that records what it sends, to the connections the test names.
class RecordingListener : public Kelto_ReliableSocket_Listener
{
public:
    // Opening touches no real port: either overload just turns m_bActive on. A listener that
    // started closed, as a client's does, therefore reads as open once the lobby system calls
    // Listen when taking over as host.
    bool Listen(const Kelto_NetAddress&, u16) override { return m_bActive = true; }
    bool Listen(u16) override { return m_bActive = true; }
    void Close() override {}
    // Notes the ID and reason and leaves m_xPeers alone, so a kicked connection would still be
    // reached by SendToAll. A test that finds nothing sent to a kicked player therefore proves
    // that the lobby itself left it out.
    void Disconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason) override
    {
        m_axDisconnects.push_back({xID.m_uID, uReason});
    }
    void Update() override {}
    bool SendTo(const Kelto_ReliableSocket_ConnectionID& xID, u16 usID, u16 usSize, const void* pBody) override
    {
        // A send to a connection whose peer has gone closes it, and the closing connection's
        // disconnect runs inside the send, as the TCP listener's does; a later send to it is a
        // send on a closed connection.
        if (m_xGone.count(xID.m_uID))
        {
            m_axSentWhenClosed.push_back({xID.m_uID, usID});
            return false;
        }
        // A peer in m_xPeersGone looks connected until the first send to it. That send moves it to
        // m_xGone, so the disconnect runs once and any later send is noted in m_axSentWhenClosed
        // instead.
        if (m_xPeersGone.count(xID.m_uID))
        {
            // The connection must be marked closed and dropped from the peers before the
            // disconnect handler runs, since the handler may send again from inside this call.
            // Left unmarked, a send back to the same ID would come through here again and start a
            // second disconnect.
            m_xGone.insert(xID.m_uID);
            m_xPeers.erase(xID.m_uID);
            Kelto_Lobby_System::OnClientDisconnected(xID, 0);
            return false;
        }
        // The copy is made before returning, for the same reason that Sent holds a vector: pBody
        // belongs to the caller and may be a stack buffer that is gone afterwards.
        const u8* puc = static_cast<const u8*>(pBody);
        m_axSent.push_back({xID.m_uID, usID, std::vector<u8>(puc, puc + usSize)});
        return true;
    }
    bool SendToAll(u16 usID, u16 usSize, const void* pBody) override
    {
        // Relies on a default-constructed connection ID matching no peer a test registers. A peer
        // with that ID would silently miss every broadcast.
        return SendToAllExcept(usID, usSize, pBody, Kelto_ReliableSocket_ConnectionID());
    }
    bool SendToAllExcept(u16 usID, u16 usSize, const void* pBody, const Kelto_ReliableSocket_ConnectionID& xExcluded) override
    {
        // The IDs are copied first because SendTo can erase from m_xPeers, directly or through the
        // disconnect it triggers, and erasing the element being visited would invalidate the
        // loop's iterator.
        std::vector<u32> auPeers;
        for (const auto& rxPeer : m_xPeers)
            auPeers.push_back(rxPeer.first);
        // The second lookup skips a peer that an earlier send in this same loop has dropped.
        // Without it the double itself would send on a closed connection and fill
        // m_axSentWhenClosed, blaming the lobby for it.
        for (u32 uPeer : auPeers)
            if (uPeer != xExcluded.m_uID && m_xPeers.count(uPeer))
                SendTo(Kelto_ReliableSocket_ConnectionID(uPeer), usID, usSize, pBody);
        // The result is true even when a single SendTo failed, so a caller learns of a lost peer
        // through the disconnect and not through this value.
        return true;
    }
    u16 GetLocalPort() override { return 4242; }
    u32 GetNumConnections() const override { return static_cast<u32>(m_xPeers.size()); }
    bool IsActive() const override { return m_bActive; }
    bool GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID, Kelto_NetAddress& rxAddress,
                           u16& rusPort) const override
    {
        // The address comes from what the test put in m_xPeers, so a connection must be registered
        // there before the lobby asks about it. An unknown or dropped ID fails and leaves both
        // outputs untouched.
        const auto it = m_xPeers.find(xID.m_uID);
        if (it == m_xPeers.end())
            return false;
        rxAddress = Kelto_NetAddress(it->second);
        rusPort = 5000;
        return true;
    }
    std::vector<u16> IDsSentTo(u32 uTo) const
    {
        // Keeps the order of sending, so a test comparing the result with a list checks the
        // sequence as well as the set of messages.
        std::vector<u16> aus;
        for (const Sent& rx : m_axSent)
            if (rx.uTo == uTo)
                aus.push_back(rx.usID);
        return aus;
    }
    bool m_bActive = true; // a client's listener starts closed and opens when it takes over as host
    // Being a map, it hands SendToAllExcept its peers in ascending connection ID, which makes the
    // order of a broadcast the same on every run.
    std::map<u32, u32> m_xPeers; // connection ID to its IPv4Lobbysystem
    std::vector<Sent> m_axSent;
    std::vector<std::pair<u32, u32>> m_axDisconnects;
    std::set<u32> m_xPeersGone; // peers that have closed their end: the next send finds them gone
    std::set<u32> m_xGone;      // connections closed by such a send
    std::vector<std::pair<u32, u16>> m_axSentWhenClosed;
};

// The client's end of the lobby connection. It reports itself connected at all times and delivers
// nothing by itself, so tests play the host by passing messages straight to HandleClientMessage
// and read the client's answers from m_axSent.
class RecordingClient : public Kelto_ReliableSocket
{
public:
    bool Connect(const Kelto_NetAddress&, u16, const void*, u16) override { return true; }
    void Disconnect(bool, u32) override {}
    void Update() override {}
    bool Send(u16 usID, u16 usSize, const void* pBody) override
    {
        const u8* puc = static_cast<const u8*>(pBody);
        m_axSent.push_back({0, usID, std::vector<u8>(puc, puc + usSize)});
        return true;
    }
    u32 GetState() const override { return STATE_CONNECTED; }
    std::vector<Sent> m_axSent;
};

typedef Kelto_TestQuietChat QuietChat;

u32 IPv4Lobbysystem(u8 a, u8 b, u8 c, u8 d) { return a | (b << 8) | (c << 16) | (static_cast<u32>(d) << 24); }

// Builds the bytes a joining client presents. The identity's first byte is what tells test players
// apart, and PlayerID with the same byte names the same player. The name must be zero-terminated
// and fit awcName, since the loop checks no bound.
std::vector<u8> ConnectData(u8 ucIdentity, const char16_t* pwcName)
{
    Kelto_Lobby_ConnectData xData;
    xData.aucConnectIdentity[0] = ucIdentity;
    for (u32 u = 0; pwcName[u]; ++u)
        xData.awcName[u] = pwcName[u];
    Kelto_Lobby_EncipherPassword(u"", xData.aucEncipheredPassword);
    // Sized by the record's own constant because OnConnectionRequest judges connect data by its
    // exact length first; one byte more or less is refused as another version.
    std::vector<u8> auc(Kelto_Lobby_ConnectData::kuSize);
    xData.Write(auc.data());
    return auc;
}

// Player ID counterpart of ConnectData: PlayerID(0x55) finds the player who joined with identity
// byte 0x55. The pairing holds while the other identity bytes stay at their defaults, as
// ConnectData leaves them.
Kelto_NetPlayerID PlayerID(u8 ucIdentity)
{
    Kelto_NetPlayerID xID;
    xID.m_auWords[0] = ucIdentity;
    return xID;
}
} // namespace

// Base fixture. The lobby system and the chat are static, so their state would leak from one test
// into the next without the resets at both ends. Here the test owns the lobby through m_pxLobby
// and the system gets a plain pointer; LobbyDecisionTest does it the other way round.
class LobbySystemTest : public ::testing::Test
{
protected:
    // The lobby system is cleared before the utilities and the chat are made, so neither is set up
    // against a lobby or sockets left by an earlier test.
    void SetUp() override
    {
        Kelto_Lobby_System::ResetState();
        // Each test sees its notes from the first, whatever ran before it in this process.
        Kelto_NetNotes::ResetAll();
        m_pxUtilities = std::make_unique<Kelto_LAN_NetUtilities>();
        m_pxChat = std::make_unique<QuietChat>();
        m_pxChat->Initialise();
    }
    void TearDown() override
    {
        // Tests that never made a lobby skip this. Otherwise PreDestruction has to come before the
        // delete, the same two steps LobbyDecisionTest::Reset takes for a lobby held by the
        // system.
        if (m_pxLobby)
        {
            m_pxLobby->PreDestruction();
            m_pxLobby.reset();
        }
        Kelto_Chat::Shutdown();
        Kelto_Lobby_System::ResetState();
    }
    // A dedicated host's lobby with a recording listener.
    RecordingListener& Host(u32 uMaxPlayers, u8 ucTeams)
    {
        // The dedicated flag and the sockets are in place before the lobby is built and handed
        // over, so the lobby starts under the role it will play. No local player is added: the
        // lobby is empty until Join is called.
        Kelto_Lobby_System::SetHostingDedicatedServer(true);
        // Handed to the lobby system as a raw pointer, and the fixture does not delete it. The
        // returned reference is good while the system keeps these sockets; after another
        // SetSockets or a ResetState it should not be touched.
        auto* pxListener = new RecordingListener;
        Kelto_Lobby_System::SetSockets(pxListener, nullptr);
        m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(uMaxPlayers, 0, Kelto_Lobby_Attributes(), 0);
        m_pxLobby->InitialisePlayers();
        m_pxLobby->SetNumTeams(ucTeams);
        Kelto_Lobby_System::SetLobby(m_pxLobby.get());
        Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
        return *pxListener;
    }
    u32 Join(RecordingListener& rxListener, u32 uID, u32 uIPv4, u8 ucIdentity, const char16_t* pwcName)
    {
        // The address is registered before the request because the lobby takes a joiner's address
        // from the listener, not from the connect data. The result is the refusal reason, with
        // KELTO_RSDR_NONE meaning that the player was let in.
        rxListener.m_xPeers[uID] = uIPv4;
        const std::vector<u8> auc = ConnectData(ucIdentity, pwcName);
        return Kelto_Lobby_System::OnConnectionRequest(Kelto_ReliableSocket_ConnectionID(uID), (u16)auc.size(), auc.data());
    }

    Kelto_TestClock m_xClock;
    std::unique_ptr<Kelto_LAN_NetUtilities> m_pxUtilities;
    std::unique_ptr<QuietChat> m_pxChat;
    std::unique_ptr<Kelto_LAN_Lobby> m_pxLobby;
};

TEST_F(LobbySystemTest, AJoinerIsIntroducedInOrderAndTheOthersSeeOnlyItsData)
{
    RecordingListener& rxListener = Host(4, 2);
    Kelto_Lobby_System::SetWelcomeText(u"Hello", 3);
    ASSERT_EQ(Join(rxListener, 4, IPv4Lobbysystem(10, 0, 0, 4), 0x44, u"Four"), (u32)KELTO_RSDR_NONE);
    // Completes the first player's introduction, and the clear after it drops that traffic, so the
    // lists checked below hold just what the second join caused.
    Kelto_Lobby_System::RunLobbyExchange();
    rxListener.m_axSent.clear();
    ASSERT_EQ(Join(rxListener, 5, IPv4Lobbysystem(10, 0, 0, 5), 0x55, u"Five"), (u32)KELTO_RSDR_NONE);
    Kelto_Lobby_System::RunLobbyExchange();

    EXPECT_EQ(rxListener.IDsSentTo(4), (std::vector<u16>{KELTO_MSG_LOBBY_PLAYER_DATA}));
    // Players come first, then the lobby record, then the welcome text, so the newcomer knows who
    // is present before it gets anything else. Four, already introduced, gets one PLAYER_DATA and
    // no second welcome.
    EXPECT_EQ(rxListener.IDsSentTo(5),
              (std::vector<u16>{KELTO_MSG_LOBBY_PLAYER_DATA, KELTO_MSG_LOBBY_PLAYER_DATA, KELTO_MSG_LOBBY_UPDATE,
                                KELTO_MSG_LOBBY_CHAT_TEXT}));
    // These pointers lead into m_axSent itself, so they are valid only until the next send or
    // clear. All the checks through them come before the clear further down.
    std::vector<const Sent*> apxToFive;
    for (const Sent& rx : rxListener.m_axSent)
        if (rx.uTo == 5)
            apxToFive.push_back(&rx);
    ASSERT_EQ(apxToFive.size(), 4u);
    EXPECT_EQ(apxToFive[0]->aucBody[0], 0x44) << "the player already present first";
    EXPECT_EQ(apxToFive[1]->aucBody[0], 0x55) << "then its own";
    // A chat record is a 32-byte head plus two bytes for each UTF-16 unit, so the five units of
    // "Hello" make 42 bytes.
    EXPECT_EQ(apxToFive[3]->aucBody.size(), 32u + 2 * 5);
    EXPECT_EQ(apxToFive[3]->aucBody[24], 3u) << "the welcome text's channel";

    // Nothing new: the next exchange sends nothing but what changed.
    rxListener.m_axSent.clear();
    // Shows that the first exchange cleared its marks for new and changed data. If one stayed set,
    // the lobby would repeat that message on every exchange.
    Kelto_Lobby_System::RunLobbyExchange();
    EXPECT_TRUE(rxListener.m_axSent.empty());
}

// Players who quit are found gone by the exchange's own sends, whose disconnects remove them from
// the lobby inside the send: the exchange sends a gone player nothing more (a send on its closed
// connection is a report), and the players still there hear of it and go on being served.
TEST_F(LobbySystemTest, APlayerFoundGoneByTheExchangesOwnSendIsSentNothingMore)
{
    RecordingListener& rxListener = Host(4, 2);
    Kelto_Lobby_System::SetWelcomeText(u"Hello", 3);
    ASSERT_EQ(Join(rxListener, 4, IPv4Lobbysystem(10, 0, 0, 4), 0x44, u"Four"), (u32)KELTO_RSDR_NONE);
    ASSERT_EQ(Join(rxListener, 5, IPv4Lobbysystem(10, 0, 0, 5), 0x55, u"Five"), (u32)KELTO_RSDR_NONE);
    Kelto_Lobby_System::RunLobbyExchange();
    // Four and Five are fully introduced by now, so whatever Five gets after this clear comes from
    // the new join and the two departures.
    rxListener.m_axSent.clear();
    // A new joiner, and both it and a player already present have quit before the exchange.
    ASSERT_EQ(Join(rxListener, 6, IPv4Lobbysystem(10, 0, 0, 6), 0x66, u"Six"), (u32)KELTO_RSDR_NONE);
    // Marks both as gone without telling the lobby, which still counts them as members. One of
    // them has yet to be introduced and the other is merely a receiver, so both paths of the
    // exchange meet a dead peer.
    rxListener.m_xPeersGone = {4, 6};
    Kelto_Lobby_System::RunLobbyExchange();

    EXPECT_TRUE(rxListener.m_axSentWhenClosed.empty())
        << rxListener.m_axSentWhenClosed.size() << " sends on closed connections, the first to "
        << (rxListener.m_axSentWhenClosed.empty() ? 0u : rxListener.m_axSentWhenClosed[0].first);
    // Both players left the lobby through the disconnect that ran inside a send, while the
    // exchange was still going through its players. That is why a loop in the exchange cannot
    // count on the player list staying the same across a send.
    EXPECT_EQ(m_pxLobby->FindPlayerByClientID(4), nullptr);
    EXPECT_EQ(m_pxLobby->FindPlayerByClientID(6), nullptr);
    ASSERT_NE(m_pxLobby->FindPlayerByClientID(5), nullptr);
    // One removal for each departed player and nothing more. The missing PLAYER_DATA shows that
    // Six was found gone before Five was told about it.
    EXPECT_EQ(rxListener.IDsSentTo(5), (std::vector<u16>{KELTO_MSG_LOBBY_REMOVE_PLAYER, KELTO_MSG_LOBBY_REMOVE_PLAYER}));
}

// Connect data of any size but the two the lobby knows is refused as another version,
// which travels as the graceful refusal with reason 10; nobody is added.
TEST_F(LobbySystemTest, ConnectDataOfAnUnknownSizeIsRefusedAsAnotherVersion)
{
    Host(2, 0);
    const std::vector<u8> aucConnect = ConnectData(0x44, u"Four");
    // The sizes next to the real one catch a comparison that accepts a shorter or longer record,
    // and zero comes with a null pointer, so the length has to be checked before the data is read.
    const size_t auSizes[] = {0, 1, 3, aucConnect.size() - 1, aucConnect.size() + 1, 1016, 1020};
    for (size_t uSize : auSizes)
    {
        // Starts from a valid record and cuts or pads it, so the length is the one thing wrong
        // with it and a refusal cannot be put down to a bad field.
        std::vector<u8> auc = aucConnect;
        auc.resize(uSize, 0x44);
        EXPECT_EQ(Kelto_Lobby_System::OnConnectionRequest(Kelto_ReliableSocket_ConnectionID(4), (u16)uSize,
                                                          uSize ? auc.data() : nullptr),
                  (u32)KELTO_RSDR_VERSION)
            << uSize << " bytes";
        // The reason given inside the game has to survive translation to the TCP listener's own
        // codes, because that code is what the refused client is sent.
        EXPECT_EQ(Kelto_ReliableSocket_TCP_ToTCPReason(KELTO_RSDR_VERSION), (u32)KELTO_TCP_REASON_WRONG_GAME);
    }
    EXPECT_EQ(m_pxLobby->GetNumPlayers(), 0u);
}

TEST_F(LobbySystemTest, GUIDCallsNeedTheLobbyConnectionsPeerAddress)
{
    // A player ID is no secret between members, so the GUID calls take the caller's address too
    // and match it with the one seen on the lobby connection. Both have to belong to the same
    // player.
    RecordingListener& rxListener = Host(4, 0);
    ASSERT_EQ(Join(rxListener, 4, IPv4Lobbysystem(10, 0, 0, 4), 0x44, u"Four"), (u32)KELTO_RSDR_NONE);
    ASSERT_EQ(Join(rxListener, 5, IPv4Lobbysystem(10, 0, 0, 5), 0x55, u"Five"), (u32)KELTO_RSDR_NONE);
    Kelto_TestAssertCapture xCapture;
    // Player four knows five's network player ID from PLAYER_DATA; it cannot take five's GUID from its own address.
    EXPECT_FALSE(Kelto_Lobby_System::IsPlayerInLobby(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 4)));
    // The refused call must also leave no trace: the read from the right address below has to
    // return the 1001 set from there, and the highest GUID has to agree.
    EXPECT_FALSE(Kelto_Lobby_System::SetPlayerGUIDFromConnectData(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 4), 1001));
    EXPECT_EQ(Kelto_Lobby_System::GetPlayerGUIDFromConnectData(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 4)), KELTO_GUID_UNREGISTERED);
    EXPECT_TRUE(xCapture.Has("Couldn't find player from GameConnectData"));

    EXPECT_TRUE(Kelto_Lobby_System::IsPlayerInLobby(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 5)));
    EXPECT_TRUE(Kelto_Lobby_System::SetPlayerGUIDFromConnectData(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 5), 1001));
    EXPECT_EQ(Kelto_Lobby_System::GetPlayerGUIDFromConnectData(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 5)), 1001u);
    EXPECT_EQ(Kelto_Lobby_System::GetHighestPlayerGUID(), 1001u);
    // Index 1 is Five, the second to join. The flag in its player data is what marks the GUID as
    // assigned, separately from the GUID's value.
    EXPECT_EQ(Kelto_Lobby_System::GetPlayer(1)->GetData().ucGUIDAssigned, 1u);

    // A client answers unregistered.
    Kelto_Lobby_System::SetSockets(nullptr, nullptr);
    // The very arguments that returned 1001 a moment ago now give nothing, because without a
    // listener this machine is no longer the host and does not answer from the lobby's data.
    EXPECT_EQ(Kelto_Lobby_System::GetPlayerGUIDFromConnectData(PlayerID(0x55), IPv4Lobbysystem(10, 0, 0, 5)), KELTO_GUID_UNREGISTERED);
}

TEST_F(LobbySystemTest, FewerTeamsMoveTheOthersRoundRobinAndKickTellsTheRest)
{
    // Six players on connections 10 to 15 sit at lobby indices 0 to 5, so index and connection ID
    // differ by ten in the checks below.
    RecordingListener& rxListener = Host(8, 4);
    for (u32 u = 0; u < 6; ++u)
        ASSERT_EQ(Join(rxListener, 10 + u, IPv4Lobbysystem(10, 0, 0, (u8)(10 + u)), (u8)(0x10 + u), u"P"), (u32)KELTO_RSDR_NONE);
    const u8 aucTeams[6] = {0, 1, 2, 3, 2, 3};
    for (u32 u = 0; u < 6; ++u)
        m_pxLobby->GetPlayer(u)->SetTeam(aucTeams[u]);
    // Setting the teams by hand marks the players as changed. This exchange sends that out, and
    // the clear that follows keeps it from being counted against SetNumTeams.
    Kelto_Lobby_System::RunLobbyExchange();
    rxListener.m_axSent.clear();

    // Players already on team 0 or 1 stay. The four on teams 2 and 3 are dealt out in lobby order
    // starting from team 0, so 0,1,2,3,2,3 becomes 0,1,0,1,0,1.
    EXPECT_TRUE(Kelto_Lobby_System::SetNumTeams(2));
    std::vector<u8> aucNow;
    for (u32 u = 0; u < 6; ++u)
        aucNow.push_back(m_pxLobby->GetPlayer(u)->GetTeam());
    EXPECT_EQ(aucNow, (std::vector<u8>{0, 1, 0, 1, 0, 1}));
    // The clients are told of the new count in one message each, sent at once by SetNumTeams and
    // not held for the next exchange; the four moved players cause no messages of their own.
    ASSERT_EQ(rxListener.m_axSent.size(), 6u) << "one TEAMS_CHANGED per client and nothing else";
    EXPECT_EQ(rxListener.m_axSent[0].usID, KELTO_MSG_LOBBY_TEAMS_CHANGED);
    EXPECT_FALSE(Kelto_Lobby_System::SetNumTeams(2)) << "unchanged";
    EXPECT_FALSE(Kelto_Lobby_System::SetNumTeams(5)) << "only four team lists exist";

    rxListener.m_axSent.clear();
    // KickPlayer takes a lobby index, not a connection ID: index 1 is the player on connection 11.
    EXPECT_TRUE(Kelto_Lobby_System::KickPlayer(1, KELTO_NDR_SERVERKICK));
    EXPECT_EQ(m_pxLobby->GetNumPlayers(), 5u);
    // Connection 11 is still in the listener's peers, as Disconnect does not remove it, so the
    // empty list means that the removal notice deliberately passed over the kicked player.
    EXPECT_EQ(rxListener.IDsSentTo(11), std::vector<u16>{});
    EXPECT_EQ(rxListener.IDsSentTo(10), (std::vector<u16>{KELTO_MSG_LOBBY_REMOVE_PLAYER}));
    ASSERT_EQ(rxListener.m_axDisconnects.size(), 1u);
    // The caller's lobby error code has become the socket's disconnect reason, which is the form
    // the kicked client receives and later turns back into an error.
    EXPECT_EQ(rxListener.m_axDisconnects[0], (std::pair<u32, u32>{11, KELTO_RSDR_KICKED}));
    // Five players are left, so index 9 names nobody. The call is refused before any disconnect is
    // made.
    EXPECT_FALSE(Kelto_Lobby_System::KickPlayer(9, KELTO_NDR_SERVERKICK));
}

TEST_F(LobbySystemTest, AChangedClientStatusLeavesAtMostOnceASecond)
{
    // With a client socket and no listener the lobby system acts as a client, so the exchange
    // sends this machine's own status to the host and not the lobby's data to players.
    auto* pxClient = new RecordingClient;
    Kelto_Lobby_System::SetSockets(nullptr, pxClient);
    m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(4, 0, Kelto_Lobby_Attributes(), 0);
    m_pxLobby->InitialisePlayers();
    Kelto_Lobby_System::SetLobby(m_pxLobby.get());
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    u8 aucUpdate[Kelto_Lobby_Data::kuSize];
    Kelto_Lobby_Data xData;
    xData.m_ucMaxPlayers = 4;
    xData.Write(aucUpdate);
    // Plays the host's first lobby record, so the client starts from an agreed state and the
    // status below is the one thing it has to report.
    Kelto_Lobby_System::HandleClientMessage(KELTO_MSG_LOBBY_UPDATE, sizeof(aucUpdate), aucUpdate);

    // Each frame is an eighth of a second, which a float holds exactly, so eight of them add up to
    // exactly one second. With a step such as 0.1 the checks at 0.875 s and 1 s could tip either
    // way through rounding.
    auto Frames = [&](u32 uCount) {
        for (u32 u = 0; u < uCount; ++u)
        {
            m_xClock.StepFrames(1, 0.125f);
            Kelto_Lobby_System::RunLobbyExchange();
        }
    };
    Frames(8); // a second with nothing to send
    EXPECT_TRUE(pxClient->m_axSent.empty());
    Kelto_Lobby_System::SetLocalReady(true);
    // The change goes out on the very next frame because a quiet second has already passed. The
    // limit delays a change that follows a recent send, not the first one.
    Frames(1);
    ASSERT_EQ(pxClient->m_axSent.size(), 1u);
    EXPECT_EQ(pxClient->m_axSent[0].usID, KELTO_MSG_LOBBY_CLIENTSTATUS);
    EXPECT_EQ(pxClient->m_axSent[0].aucBody.size(), 36u);
    EXPECT_EQ(pxClient->m_axSent[0].aucBody[0], 1u);
    Frames(2);
    Kelto_Lobby_System::SetLocalReady(false); // 0.25 s after the send
    Frames(5);
    EXPECT_EQ(pxClient->m_axSent.size(), 1u) << "0.875 s after the send";
    // Worked through from the first send: two frames to 0.25 s, where ready is switched off, five
    // more to 0.875 s with nothing sent, and this one to 1.0 s, where the held change leaves.
    Frames(1);
    ASSERT_EQ(pxClient->m_axSent.size(), 2u) << "a full second after the send";
    EXPECT_EQ(pxClient->m_axSent[1].aucBody[0], 0u);
}

// A client takes the host's lobby record as its own (nothing left to send on) and drops
// one that claims more players than a lobby holds.
TEST_F(LobbySystemTest, AClientAppliesTheHostsLobbyRecordAndDropsABadOne)
{
    // The lobby is built with four places and the host's record says three, so the checks can tell
    // a value taken from the record from one that was there before.
    Kelto_Lobby_System::SetSockets(nullptr, new RecordingClient);
    m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(4, 0, Kelto_Lobby_Attributes(), 0);
    m_pxLobby->InitialisePlayers();
    Kelto_Lobby_System::SetLobby(m_pxLobby.get());
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    const auto Send = [](u8 ucMaxPlayers, u8 ucRound) {
        Kelto_Lobby_Data xData;
        xData.m_ucMaxPlayers = ucMaxPlayers;
        xData.ucRound = ucRound;
        u8 aucUpdate[Kelto_Lobby_Data::kuSize];
        xData.Write(aucUpdate);
        Kelto_Lobby_System::HandleClientMessage(KELTO_MSG_LOBBY_UPDATE, sizeof(aucUpdate), aucUpdate);
    };
    Kelto_TestAssertCapture xCapture;
    // Makes the lobby's data dirty on purpose. Without this the later check that nothing is left
    // to pass on would hold even if applying the record did not clear the mark.
    m_pxLobby->IncrementRound();
    ASSERT_TRUE(m_pxLobby->IsDataChanged());
    Send(3, 7);
    EXPECT_EQ(m_pxLobby->GetMaxPlayers(), 3u);
    EXPECT_EQ(m_pxLobby->GetRound(), 7u);
    EXPECT_FALSE(m_pxLobby->IsDataChanged()) << "the host's record is nothing to pass on";
    EXPECT_EQ(xCapture.Count(), 0u);

    // The record is refused as a whole: its round of 9 is as valid as the 7 before it, yet it is
    // not taken, so no field may be applied before the player limit has been checked.
    Send(13, 9);
    EXPECT_TRUE(xCapture.Has("invalid max players, ignoring bad data"));
    EXPECT_EQ(m_pxLobby->GetMaxPlayers(), 3u);
    EXPECT_EQ(m_pxLobby->GetRound(), 7u);
}

// The current lobby's attribute and automatch accessors, and what they say without a
// lobby or off the host.
TEST_F(LobbySystemTest, AttributeAndAutomatchAccessorsOfTheCurrentLobby)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_Attributes xAttributes;
    xAttributes.auValues[1] = 3;
    // No lobby exists yet, so each setter reports and changes nothing, and each getter falls back
    // to false or zero. The same calls are repeated below with a host's lobby, where they take
    // effect.
    Kelto_Lobby_System::SetAttributes(xAttributes);
    EXPECT_TRUE(xCapture.Has("Should be host with a lobby"));
    Kelto_Lobby_System::SetAutomatch(true);
    EXPECT_TRUE(xCapture.Has("must have a lobby object"));
    Kelto_Lobby_System::SetAutomatchOpenSlots(2);
    EXPECT_TRUE(xCapture.Has("only valid on host"));
    EXPECT_FALSE(Kelto_Lobby_System::IsAutomatch());
    EXPECT_EQ(Kelto_Lobby_System::GetAutomatchOpenSlots(), 0u);
    EXPECT_FALSE(Kelto_Lobby_System::IsAttributesPushDue());

    Host(4, 1);
    // Host gives the system a listener and a lobby; the host role itself is set apart from those,
    // and the setters below need it.
    Kelto_Lobby_System::SetHost(true);
    EXPECT_FALSE(Kelto_Lobby_System::IsAttributesPushDue()) << "nothing changed";
    // The earlier call with these attributes was refused, so for the lobby this is a real change,
    // and it is what makes a push become due.
    Kelto_Lobby_System::SetAttributes(xAttributes);
    EXPECT_EQ(m_pxLobby->GetAttributes().auValues[1], 3u);
    // A changed attribute is not pushed on the spot but becomes due after a delay, so that several
    // edits can go out together. A step of 2.5 seconds takes the clock past that delay.
    m_xClock.StepFrames(1, 2.5f);
    EXPECT_TRUE(Kelto_Lobby_System::IsAttributesPushDue());
    Kelto_Lobby_System::SetAutomatch(true);
    Kelto_Lobby_System::SetAutomatchOpenSlots(2);
    EXPECT_TRUE(Kelto_Lobby_System::IsAutomatch());
    EXPECT_EQ(Kelto_Lobby_System::GetAutomatchOpenSlots(), 2u);
}

TEST_F(LobbySystemTest, TheSearchScanFiltersSignedAndKeepsAHundred)
{
    // CollectResults writes into the result table owned by the lobby system, and
    // GetWritableSearchResult reads from it, so the table has to exist before the first scan.
    Kelto_Lobby_System::AllocateSearchResults();
    // The attribute is signed here although it travels as u32, so a case can write -1 for the
    // stored value 0xFFFFFFFF.
    struct Session
    {
        s32 iAttribute;
        u32 uPing;
    };
    auto Scan = [](const std::vector<Session>& axSessions, const std::vector<Kelto_Lobby_SearchCriterion>& axCriteria) {
        // Owns the sessions for the length of one scan, while apx holds the plain pointers that
        // CollectResults takes. The results read after Scan returns are therefore the table's own
        // copies and not views of these sessions.
        std::vector<std::unique_ptr<Kelto_Network_Session>> apxOwned;
        std::vector<const Kelto_Network_Session*> apx;
        u8 aucAttributes[Kelto_Lobby_Attributes::kuSize];
        for (const Session& rx : axSessions)
        {
            auto pxSession = std::make_unique<Kelto_Network_Session>();
            Kelto_Lobby_Attributes xAttributes;
            xAttributes.auValues[2] = static_cast<u32>(rx.iAttribute);
            xAttributes.Write(aucAttributes);
            Kelto_Network_SessionSource xSource;
            xSource.m_uHostAddress = IPv4Lobbysystem(10, 0, 0, 1);
            xSource.m_usPort = 27010;
            xSource.m_uPing = rx.uPing;
            xSource.m_szName = u"Host";
            xSource.m_apBlocks[2] = aucAttributes;
            xSource.m_auBlockSizes[2] = sizeof(aucAttributes);
            apxOwned.push_back(std::move(pxSession));
            // The session table's own store copies the blocks.
            Kelto_Network_Session& rxSession = *apxOwned.back();
            rxSession.m_bValid = true;
            rxSession.m_uHostAddress = xSource.m_uHostAddress;
            rxSession.m_usPort = xSource.m_usPort;
            rxSession.m_uPing = xSource.m_uPing;
            std::memcpy(rxSession.m_acName, u"Host", sizeof(u"Host"));
            // Each session needs its own block because aucAttributes is written again for the next
            // one. Pointing every session at the shared buffer would give them all the last
            // session's attribute.
            rxSession.m_apucBlocks[2] = new u8[sizeof(aucAttributes)];
            std::memcpy(rxSession.m_apucBlocks[2], aucAttributes, sizeof(aucAttributes));
            rxSession.m_auBlockSizes[2] = sizeof(aucAttributes);
            apx.push_back(&rxSession);
        }
        const u32 uFound = Kelto_LAN_LobbyAPI::CollectResults(apx.data(), (u32)apx.size(), axCriteria.data(),
                                                               (u32)axCriteria.size());
        return uFound;
    };
    struct Case
    {
        const char* szName;
        std::vector<Session> axSessions;
        std::vector<Kelto_Lobby_SearchCriterion> axCriteria;
        u32 uExpected;
    };
    // A criterion is an attribute index, a comparison and a value, with comparison 0 for equal, 1
    // for at least and 2 for at most. The two 0xFFFFFFFF cases pin the signed comparison: as -1 it
    // fails "at least 0" and passes "at most 0", where an unsigned one would answer the other way
    // round on both.
    const Case axCases[] = {
        {"no criteria", {{1, 5}, {2, 5}}, {}, 2},
        {"at least 5", {{5, 5}, {4, 5}}, {{2, 1, 5}}, 1},
        {"at most 5", {{5, 5}, {6, 5}}, {{2, 2, 5}}, 1},
        {"equal", {{5, 5}, {6, 5}}, {{2, 0, 6}}, 1},
        {"0xFFFFFFFF is below 0", {{-1, 5}}, {{2, 1, 0}}, 0},
        {"0xFFFFFFFF is at most 0", {{-1, 5}}, {{2, 2, 0}}, 1},
        {"every criterion must pass", {{5, 5}}, {{2, 1, 5}, {2, 2, 4}}, 0},
    };
    for (const Case& rxCase : axCases)
        EXPECT_EQ(Scan(rxCase.axSessions, rxCase.axCriteria), rxCase.uExpected) << rxCase.szName;

    Kelto_TestAssertCapture xCapture;
    // A ping of 40000 does not fit a signed 16-bit field. The session is kept and its ping held at
    // 32767; a plain cast would have made it negative and sorted the slowest host first.
    EXPECT_EQ(Scan({{1, 40000}}, {}), 1u);
    EXPECT_EQ(Kelto_Lobby_System::GetWritableSearchResult(0)->usPing, 0x7FFF);
    EXPECT_TRUE(xCapture.Has("Ping out of range"));
    EXPECT_EQ(Kelto_Lobby_System::GetServerID(*Kelto_Lobby_System::GetWritableSearchResult(0)), 0u)
        << "no platform lobby: no server ID";
    Kelto_LAN_LobbyAPI xAPI;
    EXPECT_EQ(xAPI.GetServerID(*Kelto_Lobby_System::GetWritableSearchResult(0)), 0x000069820100000Aull);
    // The address and port are added to the host's name, so two hosts with the same name can be
    // told apart in a list.
    EXPECT_EQ(std::u16string(Kelto_Lobby_System::GetWritableSearchResult(0)->awcName), u"Host (10.0.0.1:27010)");

    // One session more than the table holds. The scan stops at a hundred and reports it, and the
    // returned count agrees with the stored one, so callers can use it as a bound for reading
    // results.
    EXPECT_EQ(Scan(std::vector<Session>(101, {1, 5}), {}), 100u);
    EXPECT_TRUE(xCapture.Has("too many search results"));
    EXPECT_EQ(Kelto_Lobby_System::GetNumSearchResults(), 100u);
}

TEST_F(LobbySystemTest, TheLANLobbysSlotsAndEndOfGame)
{
    Kelto_LAN_LobbyAPI xAPI;
    // The end of a game is not reported as done at once: the first two polls answer false and the
    // third true. Each poll counts, so asking twice in one frame would bring the end forward.
    xAPI.EndGame();
    EXPECT_FALSE(xAPI.IsGameEnded());
    EXPECT_FALSE(xAPI.IsGameEnded());
    EXPECT_TRUE(xAPI.IsGameEnded());

    Kelto_Lobby_System::SetSockets(new RecordingListener, nullptr);
    // Eight places in all, two of them private, which leaves six public ones. In GetFreeSlots and
    // in the slot type, 1 stands for public and 0 for private.
    m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(8, 2, Kelto_Lobby_Attributes(), 0);
    m_pxLobby->InitialisePlayers();
    Kelto_Lobby_System::SetLobby(m_pxLobby.get());
    EXPECT_EQ(Kelto_LAN_Lobby_GetFreeSlots(m_pxLobby.get(), 1), 6u);
    EXPECT_EQ(Kelto_LAN_Lobby_GetFreeSlots(m_pxLobby.get(), 0), 2u);
    // Adds a player asking for one kind of slot and returns the kind it was given, or -2, which
    // matches neither kind, if the lobby refused it.
    auto Add = [&](u32 uClientID, s32 iRequested) {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = uClientID;
        xData.iSlotType = iRequested;
        const Kelto_Lobby_Player* pxPlayer = m_pxLobby->AddPlayer(xData);
        if (!pxPlayer)
            return -2;
        // The granted slot is read back from the connect identity, where the lobby writes it, and
        // not from iSlotType, which is the request. Taking the lowest and the highest byte would
        // show a value written in the wrong byte order.
        return (s32)(pxPlayer->GetData().aucConnectIdentity[8] | (pxPlayer->GetData().aucConnectIdentity[11] << 24));
    };
    EXPECT_EQ(Add(1, 0), 0);
    EXPECT_EQ(Add(2, 0), 0);
    EXPECT_EQ(Add(3, 0), 1) << "private slots taken: public";
    // Player 3 already holds a public slot, so these five, with client IDs 4 to 8, take the
    // remaining five of six and fill the lobby to its limit.
    for (u32 u = 4; u < 9; ++u)
        EXPECT_EQ(Add(u, 1), 1);
    EXPECT_EQ(Kelto_LAN_Lobby_GetFreeSlots(m_pxLobby.get(), 1), 0u);
    EXPECT_EQ(m_pxLobby->GetNumPlayers(), 8u);
}

TEST_F(LobbySystemTest, TeamCommandsAnswerOnlyForMembersAndNamedTeams)
{
    // The factory has to be set before Initialise, so that the console comes up on the recording
    // IO whose lines are compared below.
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    // Commands are registered for all four possible teams while the lobby below has three. A
    // command for team 3 therefore exists and runs, and it is the lobby that has to say the team
    // is not there.
    for (u32 u = 0; u < 4; ++u)
        Kelto_Lobby_System::RegisterTeamCommands(u);
    RecordingListener& rxListener = Host(8, 3);
    ASSERT_EQ(Join(rxListener, 4, IPv4Lobbysystem(10, 0, 0, 4), 0x44, u"Four"), (u32)KELTO_RSDR_NONE);
    m_pxLobby->GetPlayer(0)->SetTeam(2);
    m_pxLobby->SetTeamName(1, u"Blue");
    struct Case
    {
        const char16_t* pwcLine;
        bool bResult;
        std::vector<std::string> asOutput;
    };
    const Case axCases[] = {
        {u"Network.Lobby.GetPlayerNameTeam2 0", true, {"Four"}},
        {u"Network.Lobby.IsPlayerNotReadyTeam2 0", true, {"1"}},
        {u"Network.Lobby.GetPlayerNameTeam2 1", false, {}},
        {u"Network.Lobby.IsPlayerReadyTeam3 0", false, {}},
        {u"Network.Lobby.GetPlayerNameTeam2", false, {}},
        {u"Network.Lobby.GetTeamName1 0", true, {"Blue"}},
        {u"Network.Lobby.GetTeamName1 1", false, {}},
        {u"Network.Lobby.GetTeamName3 0", false, {}}, // a team the lobby lacks has no name
    };
    for (const Case& rxCase : axCases)
    {
        // Throws away whatever was printed before, so the lines taken after the command are its
        // own.
        Kelto_TestConsoleIO::Current()->TakeLines();
        // Starts as the opposite of what is expected. If the command never wrote its result, the
        // comparison would fail instead of passing by luck.
        bool bResult = !rxCase.bResult;
        // The return value says that the line was found and run, which is true in every case here.
        // Whether the command had an answer comes back separately in bResult.
        EXPECT_TRUE(Kelto_CommandConsole::ExecuteLine(rxCase.pwcLine, false, false, &bResult, nullptr,
                                                      KELTO_CONSOLE_CALLER_ALL));
        EXPECT_EQ(bResult, rxCase.bResult) << Kelto_ToUTF8(rxCase.pwcLine);
        EXPECT_EQ(Kelto_TestConsoleIO::Current()->TakeLines(), rxCase.asOutput) << Kelto_ToUTF8(rxCase.pwcLine);
    }
    // The console is closed while its factory is still set, and the factory is taken away
    // afterwards, so later tests start with neither.
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

TEST_F(LobbySystemTest, CompletionRatioOfTheCurrentRecord)
{
    Kelto_LAN_GameCompletionHistory xHistory;
    // With no games played the ratio is a neutral one half, not zero and not a division by zero.
    // This value and the next one both fit (completed + 0.5) / (started + 1): 0.5 / 1 here, and
    // 9.5 / 10 after nine games.
    EXPECT_FLOAT_EQ(xHistory.GetCompletionRatio(), 0.5f);
    for (int i = 0; i < 9; ++i)
    {
        xHistory.IncrementGamesStarted();
        xHistory.IncrementGamesCompleted();
    }
    EXPECT_FLOAT_EQ(xHistory.GetCompletionRatio(), 0.95f);
    // From here on the counters belong to the ranked record. The nine games above stay in the
    // unranked one, which is why each record is asked for its hosted games separately.
    Kelto_Lobby_System::SetUsingRankedLobbies(true);
    xHistory.IncrementGamesHosted();
    EXPECT_EQ(xHistory.GetRecord(true).m_uNumGamesHosted, 1u);
    EXPECT_EQ(xHistory.GetRecord(false).m_uNumGamesHosted, 0u);
    // Five completed out of four started cannot happen in honest data. The ratio then falls back
    // to the neutral half and a report is made, so damaged figures give neither a bonus nor a
    // penalty.
    for (int i = 0; i < 5; ++i)
        xHistory.IncrementGamesCompleted();
    for (int i = 0; i < 4; ++i)
        xHistory.IncrementGamesStarted();
    Kelto_TestAssertCapture xCapture;
    EXPECT_FLOAT_EQ(xHistory.GetCompletionRatio(), 0.5f);
    EXPECT_TRUE(xCapture.Has("Invalid game completion data"));

    // A write with nothing changed completes without writing.
    xHistory.StartWrite();
    EXPECT_TRUE(xHistory.IsWriteComplete());
    xHistory.StartWrite();
    EXPECT_FALSE(xHistory.IsChanged());
}

// ---------------------------------------------------------------------------
// Chat

class ChatTest : public LobbySystemTest
{
protected:

    // The server flag can be set after SetText because the checksum covers the text alone.
    // Anything that changes m_wszText afterwards has to compute the checksum again.
    Kelto_Chat_TextData Record(const char16_t* pwcText, bool bFromServer)
    {
        Kelto_Chat_TextData x;
        x.Initialise();
        x.SetText(pwcText, 0);
        x.m_bFromServer = bFromServer ? 1 : 0;
        return x;
    }
    std::vector<u8> Bytes(const Kelto_Chat_TextData& x)
    {
        // Write needs room for the largest record, so the buffer starts at full size and is then
        // cut to what is actually used: "hi" gives 32 + 2 * 2 = 36 bytes. The cut matters, since a
        // receiver compares the size with the text length.
        std::vector<u8> auc(Kelto_Chat_TextData::kuSize);
        x.Write(auc.data());
        auc.resize(x.GetSize());
        return auc;
    }
};

TEST_F(ChatTest, SendingIsThrottledToOneMessageASecond)
{
    f32 fWait = 0.0f;
    EXPECT_TRUE(Kelto_Chat::SendText(u"one", fWait));
    // Two steps of 0.2 s leave 0.6 s of the second to wait. The check allows a small error because
    // 0.2 has no exact float form.
    m_xClock.StepFrames(2, 0.2f);
    EXPECT_FALSE(Kelto_Chat::SendText(u"two", fWait));
    EXPECT_NEAR(fWait, 0.6f, 1e-6f);
    m_xClock.StepFrames(5, 0.2f);
    // At 1.4 s the throttle is over, but the outgoing record is still in use. A wait of -1
    // separates this case, where no time can be named, from the throttled one.
    EXPECT_FALSE(Kelto_Chat::SendText(u"two", fWait)) << "the first is still being sent";
    EXPECT_EQ(fWait, -1.0f);
    // Releases the outgoing record, which is what the next SendText was waiting for. The clock
    // does not move in between.
    Kelto_Chat::FinishSending(false);
    EXPECT_TRUE(Kelto_Chat::SendText(u"two", fWait));
}

TEST_F(ChatTest, TheRingKeepsTheFiveNewestAndNinetyNineUnits)
{
    // Six messages go into a ring of five. Index 0 is the newest, so "f" is first, "b" is last,
    // "a" has been overwritten, and the count of new messages stops at five.
    for (int i = 0; i < 6; ++i)
    {
        char16_t awc[2] = {(char16_t)(u'a' + i), 0};
        const Kelto_Chat_TextData x = Record(awc, true);
        const std::vector<u8> auc = Bytes(x);
        EXPECT_TRUE(Kelto_Chat::ReceiveData(auc.data(), (u32)auc.size(), true, nullptr));
    }
    EXPECT_EQ(Kelto_Chat::GetIncoming(0)->m_wszText[0], u'f');
    EXPECT_EQ(Kelto_Chat::GetIncoming(4)->m_wszText[0], u'b');
    EXPECT_EQ(std::u16string(Kelto_Chat::GetIncoming(0)->m_wszSenderName), u"SERVER");
    EXPECT_EQ(Kelto_Chat::GetNumNewMessages(), 5u);

    // Filled by hand to all 100 units, which leaves no room for a terminator. The lengths and the
    // checksum are set to match, so the record is valid and reaches the step that stores it; there
    // the last unit gives way to the terminator and 99 remain.
    Kelto_Chat_TextData xLong = Record(u"", true);
    for (u32 u = 0; u < 100; ++u)
        xLong.m_wszText[u] = u'x';
    xLong.m_uUsedTextLength = 100;
    xLong.m_uChecksum = xLong.ComputeChecksum();
    EXPECT_EQ(xLong.GetSize(), 232u);
    const std::vector<u8> auc = Bytes(xLong);
    EXPECT_TRUE(Kelto_Chat::ReceiveData(auc.data(), (u32)auc.size(), true, nullptr));
    EXPECT_EQ(std::u16string(Kelto_Chat::GetIncoming(0)->m_wszText).size(), 99u);

    // Sent text is cut to 99 units.
    f32 fWait = 0.0f;
    ASSERT_TRUE(Kelto_Chat::SendText(std::u16string(150, u'y').c_str(), fWait));
    // 99 units make 32 + 198 bytes. The text is cut before sending, so this side never produces
    // the 232-byte record that it still accepts from others.
    EXPECT_EQ(Kelto_Chat::GetOutgoing().GetSize(), 230u);
}

TEST_F(ChatTest, ARecordIsCheckedBeforeItsTextIsRead)
{
    const Kelto_Chat_TextData xGood = Record(u"hello", false);
    struct Case
    {
        const char* szName;
        u32 uAvailable;
        u32 uUsed;
        s32 iSize;
        bool bValid;
    };
    // Each bad case has one fault as far as possible. With 101 units used the size is 32 + 202 =
    // 234, which agrees with the claim, so it is the limit of 100 available that rejects it. The
    // case of 100000 shows that the sender's own figure for available text is not enough: the real
    // buffer is the bound.
    const Case axCases[] = {
        {"as sent", 100, 5, 42, true},
        {"used beyond the buffer", 100000, 100000, 232, false},
        {"used above available", 100, 101, 234, false},
        {"nothing used", 100, 0, 32, false},
        {"size differs", 100, 5, 41, false},
    };
    for (const Case& rxCase : axCases)
    {
        // A fresh copy for each case, so a length changed for one does not carry over into the
        // next.
        Kelto_Chat_TextData x = xGood;
        x.m_uAvailableTextLength = rxCase.uAvailable;
        x.m_uUsedTextLength = rxCase.uUsed;
        EXPECT_EQ(x.IsValid(rxCase.iSize), rxCase.bValid) << rxCase.szName;
    }
}

TEST_F(ChatTest, OnlyTheDedicatedHostSpeaksAsTheServerAndDatagramsNeedAMembersAddress)
{
    RecordingListener& rxListener = Host(4, 0);
    ASSERT_EQ(Join(rxListener, 4, IPv4Lobbysystem(10, 0, 0, 4), 0x44, u"Four"), (u32)KELTO_RSDR_NONE);
    const Kelto_Lobby_Player* pxFour = m_pxLobby->GetPlayer(0);

    // A player claims to be the server: it speaks as itself.
    const std::vector<u8> aucClaim = Bytes(Record(u"I am the server", true));
    // The third argument says whether the message came from the host. It is false here, so the
    // sender is the lobby player passed in, and the name and flag written in the record are
    // replaced by what the lobby knows.
    EXPECT_TRUE(Kelto_Chat::ReceiveData(aucClaim.data(), (u32)aucClaim.size(), false, pxFour));
    EXPECT_EQ(std::u16string(Kelto_Chat::GetIncoming(0)->m_wszSenderName), u"Four");
    EXPECT_EQ(Kelto_Chat::GetIncoming(0)->m_bFromServer, 0u);

    // A datagram counts only from a member's identity address and port (the host wrote the
    // lobby connection's peer address there; the port is the joiner's transport port, 0 here).
    Kelto_TestAssertCapture xCapture;
    // Empties the ring so that the null check below speaks about the datagram alone and not about
    // the message just received.
    Kelto_Chat::ClearIncoming();
    const std::vector<u8> aucText = Bytes(Record(u"hi", false));
    // True means that the datagram was recognised as chat, not that it was shown. One from a
    // stranger's address is taken off the queue and dropped without a word.
    EXPECT_TRUE(Kelto_LAN_Chat::ReceiveDatagram(Kelto_NetAddress(IPv4Lobbysystem(10, 0, 0, 9)), 0, aucText.data(), (u32)aucText.size()));
    EXPECT_EQ(Kelto_Chat::GetIncoming(0), nullptr);
    EXPECT_TRUE(Kelto_LAN_Chat::ReceiveDatagram(Kelto_NetAddress(IPv4Lobbysystem(10, 0, 0, 4)), 0, aucText.data(), (u32)aucText.size()));
    ASSERT_NE(Kelto_Chat::GetIncoming(0), nullptr);
    EXPECT_EQ(std::u16string(Kelto_Chat::GetIncoming(0)->m_wszSenderName), u"Four");
    // Three bytes are less than the 32-byte head, so the record is turned away before any field of
    // it is read, even though the address is a member's.
    EXPECT_FALSE(Kelto_LAN_Chat::ReceiveDatagram(Kelto_NetAddress(IPv4Lobbysystem(10, 0, 0, 4)), 0, aucText.data(), 3));
}

TEST_F(ChatTest, MutePositionsFollowSignedClientIDs)
{
    Kelto_Lobby_System::SetSockets(nullptr, new RecordingClient);
    m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(4, 0, Kelto_Lobby_Attributes(), 0);
    m_pxLobby->InitialisePlayers();
    Kelto_Lobby_System::SetLobby(m_pxLobby.get());
    Kelto_NetPlayerID xLocal;
    ASSERT_TRUE(Kelto_NetUtilities::GetLocalPlayerID(&xLocal));
    // Mute bits are numbered by position in the list of client IDs sorted as signed values, so
    // every machine numbers the players alike whatever order they were added in. 0x80000001 is
    // negative and comes first, then 3, then 5. An unsigned sort would put the local player at 0
    // instead of 1.
    const u32 auIDs[3] = {5, 0x80000001u, 3};
    for (u32 uID : auIDs)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = uID;
        xData.aucConnectIdentity[0] = (u8)uID;
        // Gives the player with ID 3 this machine's own identity, which is how the lobby
        // recognises the local player.
        if (uID == 3)
            std::memcpy(xData.aucConnectIdentity, &xLocal.m_auWords[0], 8);
        ASSERT_NE(m_pxLobby->AddPlayer(xData), nullptr);
    }
    m_pxLobby->GetPlayer(0)->SetMuted(true); // client ID 5
    Kelto_Chat::UpdateMuteFlags();
    EXPECT_EQ(Kelto_Chat::GetLocalMuteIndex(), 1) << "order: 0x80000001 (negative), 3, 5";
    // The player with client ID 5 has lobby index 0 but position 2 in the sorted order, so bit 2
    // is set and not bit 0.
    EXPECT_EQ(Kelto_Chat::GetLocalChatStatus().uMuteFlags, 1u << 2);
}

// The flags are recomputed every frame: with nothing changed that must not reach the allocator.
TEST_F(ChatTest, MuteFlagsAreRecomputedEveryFrameWithoutTheAllocator)
{
    Kelto_Lobby_System::SetSockets(nullptr, new RecordingClient);
    m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(6, 0, Kelto_Lobby_Attributes(), 0);
    m_pxLobby->InitialisePlayers();
    Kelto_Lobby_System::SetLobby(m_pxLobby.get());
    Kelto_NetPlayerID xLocal;
    ASSERT_TRUE(Kelto_NetUtilities::GetLocalPlayerID(&xLocal));
    // Signed order: 0x80000001, 0x80000002, 3 (local), 4, 7, 9.
    const u32 auIDs[6] = {9, 0x80000002u, 4, 7, 0x80000001u, 3};
    for (u32 uID : auIDs)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = uID;
        xData.aucConnectIdentity[0] = (u8)uID;
        xData.aucConnectIdentity[1] = (u8)(uID >> 24);
        if (uID == 3)
            std::memcpy(xData.aucConnectIdentity, &xLocal.m_auWords[0], 8);
        ASSERT_NE(m_pxLobby->AddPlayer(xData), nullptr);
    }
    struct Case
    {
        std::vector<u32> auMutedIndices; // lobby indices
        u32 uFlags;
    };
    // Worked for the second case: lobby index 3 is client ID 7 at sorted position 4, and index 1
    // is 0x80000002 at position 1, giving bits 4 and 1.
    const Case axCases[] = {
        {{}, 0u},
        {{3, 1}, (1u << 4) | (1u << 1)}, // client IDs 7 and 0x80000002
        {{0, 4, 5}, (1u << 5) | (1u << 0) | (1u << 2)},
        {{2}, 1u << 3},
    };
    for (const Case& rxCase : axCases)
    {
        // The players stay in the lobby from case to case, so the mutes of the case before have to
        // be lifted first.
        for (u32 u = 0; u < m_pxLobby->GetNumPlayers(); ++u)
            m_pxLobby->GetPlayer(u)->SetMuted(false);
        for (u32 uIndex : rxCase.auMutedIndices)
            m_pxLobby->GetPlayer(uIndex)->SetMuted(true);
        // This first call may do extra work because the mutes have just changed. The allocation
        // count is read after it, so the loop below measures the steady state alone.
        Kelto_Chat::UpdateMuteFlags();
        EXPECT_EQ(Kelto_Chat::GetLocalChatStatus().uMuteFlags, rxCase.uFlags);
        // Muting changes the flags but not the order, so the local player, ID 3, stays behind the
        // two negative IDs in every case.
        EXPECT_EQ(Kelto_Chat::GetLocalMuteIndex(), 2);
        const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
        // Nothing but the call under test may stand between the two readings of the counter. A
        // string or vector made here would be counted as an allocation by the chat.
        for (u32 uFrame = 0; uFrame < 10; ++uFrame)
            Kelto_Chat::UpdateMuteFlags();
        EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uBefore) << "flags 0x" << std::hex << rxCase.uFlags;
        EXPECT_EQ(Kelto_Chat::GetLocalChatStatus().uMuteFlags, rxCase.uFlags);
    }
}

TEST_F(ChatTest, TheChatRecordMatchesItsGoldenBytes)
{
    Kelto_Chat_TextData x = Record(u"hi", true);
    x.m_aucSender[0] = 0xAB;
    x.m_aucSender[7] = 0xCD;
    const std::vector<u8> auc = Bytes(x);
    ASSERT_EQ(auc.size(), 36u);
    // Taken from the record itself, so the golden comparison checks where the checksum is stored
    // and in which byte order. Its value is checked on its own at the end of the test.
    const u16 usChecksum = (u16)x.ComputeChecksum();
    const std::vector<u8> auGolden = {0x10, 0xF0, 0, 0, (u8)usChecksum, (u8)(usChecksum >> 8), 0, 0, 100, 0, 0, 0,
                                      2, 0, 0, 0, 0xAB, 0, 0, 0, 0, 0, 0, 0xCD, 0, 1, 'h', 0, 'i', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(auc, auGolden);
    // The checksum covers as many bytes of the text as it has units: "h" and its high byte.
    const u8 aucCovered[2] = {'h', 0};
    // The text has two units, so two bytes are hashed: the "h" and its zero high byte. The "i" is
    // not covered at all. Both ends have to keep to this length, or each would reject the other's
    // records.
    const u32 uHash = Kelto_GetHashID_Bytes(aucCovered, 2);
    // The 32-bit hash is folded to 16 bits by combining its halves with exclusive or: a hash of
    // 0x12345678 would give 0x1234 ^ 0x5678 = 0x444C.
    EXPECT_EQ(usChecksum, (u16)((uHash >> 16) ^ (uHash & 0xFFFF)));
}

// ---------------------------------------------------------------------------
// Game start and end, and who takes over a lost host.

namespace
{
// One player of a decision table. cBand becomes the host score that decides who takes over, and
// bLocal gives the player this machine's identity.
struct PlayerSpec
{
    u32 uClientID;
    s8 cBand;
    bool bLocal;
    u8 ucTeam;
};
} // namespace

// For tests in which the lobby may be terminated. The lobby system holds the one pointer to the
// lobby, so m_pxLobby stays empty and tests fetch the lobby through GetLobby each time. A pointer
// kept across a termination would be left dangling.
class LobbyDecisionTest : public LobbySystemTest
{
protected:
    void TearDown() override
    {
        // Has to run before the base class, which destroys only m_pxLobby and would leave the
        // lobby made by Lobby() behind.
        Reset();
        LobbySystemTest::TearDown();
    }
    // Back to no lobby between the cases of a table. Terminating deletes the
    // lobby itself; otherwise it is the test's.
    void Reset()
    {
        // After a termination GetLobby gives null and there is nothing left to delete; in the
        // other cases the delete falls to the test. The pointer is cleared before ResetState so
        // that the reset does not meet a destroyed lobby.
        if (Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby())
        {
            pxLobby->PreDestruction();
            delete pxLobby;
        }
        Kelto_Lobby_System::SetLobby(nullptr);
        Kelto_Lobby_System::ResetState();
    }
    // A member and not a local of EnableMigration, because the lobby system is given its address
    // and may use it long after that function has returned.
    Kelto_Lobby_HostScoreItem_NAT m_xItem;
    // A lobby handed to the system, as a host (recording listener) or a client
    // (recording client socket and a closed listener), with the players given.
    RecordingListener& Lobby(bool bHost, u8 ucTeams, const std::vector<PlayerSpec>& axPlayers)
    {
        auto* pxListener = new RecordingListener;
        // An inactive listener next to a client socket is a client that could become host. The
        // listener has to exist from the start, since migration opens it with Listen.
        pxListener->m_bActive = bHost;
        Kelto_Lobby_System::SetSockets(pxListener, bHost ? nullptr : new RecordingClient);
        auto* pxLobby = new Kelto_LAN_Lobby(8, 0, Kelto_Lobby_Attributes(), 0);
        pxLobby->InitialisePlayers();
        pxLobby->SetNumTeams(ucTeams);
        Kelto_Lobby_System::SetLobby(pxLobby);
        Kelto_NetPlayerID xLocal;
        Kelto_NetUtilities::GetLocalPlayerID(&xLocal);
        // Players are added in the order given, so their lobby indices follow the list, while the
        // decisions depend on their bands and client IDs.
        for (const PlayerSpec& rx : axPlayers)
        {
            Kelto_Lobby_PlayerData xData;
            xData.uClientID = rx.uClientID;
            xData.cHostScore = rx.cBand;
            xData.ucTeam = rx.ucTeam;
            xData.iSlotType = 1;
            xData.aucConnectIdentity[0] = static_cast<u8>(0x40 + rx.uClientID);
            xData.aucConnectIdentity[12] = 10; // its lobby address: 10.0.0.<client ID>
            xData.aucConnectIdentity[15] = static_cast<u8>(rx.uClientID);
            // Replaces the first eight identity bytes only, so the local player keeps the lobby
            // address written in the later bytes just above.
            if (rx.bLocal)
                std::memcpy(xData.aucConnectIdentity, &xLocal.m_auWords[0], 8);
            EXPECT_NE(pxLobby->AddPlayer(xData), nullptr);
        }
        // Set last, when sockets, lobby and players are all in place. A case that needs another
        // state sets it after this call.
        Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
        return *pxListener;
    }
    // Migration as the lobby system sets it up: on a dead host only.
    void EnableMigration()
    {
        // The item list has to come before the settings, which are refused with a report when
        // migration has not been initialised; MigrationNeedsAnItemList shows that. ResetState
        // undoes all of this, so a table test calls it again for every case.
        Kelto_Lobby_System::SetInitialised(true);
        // The list is ended by a null pointer and carries no count, so leaving out the last
        // element would send the reader past the array.
        Kelto_Lobby_HostScoreItem* const apxItems[2] = {&m_xItem, nullptr};
        Kelto_Lobby_System::InitialiseHostMigration(apxItems);
        Kelto_Lobby_System::SetHostMigrationSettings(true, false, false, false);
    }
    // A host's lobby record for HandleClientMessage. A host client ID of 0 tells the client that a
    // dedicated server runs the lobby, which rules out migration. The eight places match those of
    // the lobby made by Lobby().
    static std::vector<u8> LobbyUpdate(u32 uHostClientID)
    {
        Kelto_Lobby_Data xData;
        xData.uHostClientID = uHostClientID;
        xData.m_ucMaxPlayers = 8;
        std::vector<u8> auc(Kelto_Lobby_Data::kuSize);
        xData.Write(auc.data());
        return auc;
    }
};

TEST_F(LobbyDecisionTest, CanStartGame)
{
    struct Case
    {
        const char* szName;
        bool bHost;
        bool bDedicated;
        u8 ucTeams;
        std::vector<PlayerSpec> axPlayers;
        u32 eState;
        bool bExpected;
    };
    const std::vector<PlayerSpec> axBothTeams = {{1, 0, true, 0}, {2, 0, false, 1}};
    const std::vector<PlayerSpec> axOneTeam = {{1, 0, true, 0}, {2, 0, false, 0}};
    // A player host needs somebody on each team, while a dedicated host may start with a team
    // empty but not with no teams at all. Both need Pre Game. A client outside a join gets false
    // even with both teams filled.
    const Case axCases[] = {
        {"player host, both teams filled", true, false, 2, axBothTeams, KELTO_LOBBY_STATE_PRE_GAME, true},
        {"player host, a team empty", true, false, 2, axOneTeam, KELTO_LOBBY_STATE_PRE_GAME, false},
        {"dedicated host, a team empty", true, true, 2, axOneTeam, KELTO_LOBBY_STATE_PRE_GAME, true},
        {"dedicated host, no team", true, true, 0, axOneTeam, KELTO_LOBBY_STATE_PRE_GAME, false},
        {"host outside Pre Game", true, true, 2, axBothTeams, KELTO_LOBBY_STATE_PLAYING_GAME, false},
        {"client not joining a game", false, false, 2, axBothTeams, KELTO_LOBBY_STATE_PRE_GAME, false},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // Set again for every case, because Reset clears the lobby system between them.
        Kelto_Lobby_System::SetHostingDedicatedServer(rxCase.bDedicated);
        Lobby(rxCase.bHost, rxCase.ucTeams, rxCase.axPlayers);
        Kelto_Lobby_System::SetLobbyState(rxCase.eState);
        EXPECT_EQ(Kelto_Lobby_System::CanStartGame(), rxCase.bExpected);
        Reset();
    }
    EXPECT_FALSE(Kelto_Lobby_System::CanStartGame()) << "no lobby";

    // A request with an empty team is reported but still goes ahead.
    Lobby(true, 2, axOneTeam);
    // CanStartGame is advice for the caller and not a lock: the request reports the empty team and
    // still moves on to waiting for the players.
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_System::RequestStartGame();
    EXPECT_TRUE(xCapture.Has("starting team game with an empty team"));
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS);
}

TEST_F(LobbyDecisionTest, EndGameActsOnlyWhilePlaying)
{
    struct Case
    {
        const char* szName;
        u32 eState;
        u32 eAfter;
        const char* szText; // in a report or the debug output
        std::size_t uReports;
    };
    // Two of the expected texts contain the number of the state, so moving entries in the state
    // enumeration breaks them even if the behaviour is the same.
    const Case axCases[] = {
        {"playing", KELTO_LOBBY_STATE_PLAYING_GAME, KELTO_LOBBY_STATE_ENDING_GAME, "EndGame Called", 0},
        {"pre-game", KELTO_LOBBY_STATE_PRE_GAME, KELTO_LOBBY_STATE_PRE_GAME, "unexpected state 2", 1},
        {"migrating a dead host", KELTO_LOBBY_STATE_MIGRATING_DEADHOST, KELTO_LOBBY_STATE_MIGRATING_DEADHOST,
         "Already Migrating - Ignoring EndGame call (EndGame state should occur after migration)", 0},
        {"post-game", KELTO_LOBBY_STATE_POST_GAME, KELTO_LOBBY_STATE_POST_GAME, "unexpected state 17", 1},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_Lobby_System::SetInitialised(true);
        Lobby(true, 2, {{1, 0, true, 0}});
        Kelto_Lobby_System::SetLobbyState(rxCase.eState);
        Kelto_Lobby_System::CompletedGame(true);
        // Read right before the call, so the later comparison shows what EndGame alone added.
        const u8 ucRound = Kelto_Lobby_System::GetLobby()->GetRound();
        Kelto_TestAssertCapture xCapture;
        Kelto_Lobby_System::EndGame();
        EXPECT_EQ(Kelto_Lobby_System::GetState(), rxCase.eAfter);
        // Has looks at reports and debug output alike, while Count counts reports only. That is
        // how the playing and migrating cases can expect a text and no report.
        EXPECT_TRUE(xCapture.Has(rxCase.szText));
        EXPECT_EQ(xCapture.Count(), rxCase.uReports);
        const bool bEnded = rxCase.eAfter == KELTO_LOBBY_STATE_ENDING_GAME;
        // The round goes up only when the game really ends. The sum is cast back to u8, so a round
        // of 255 would be followed by 0 here as it is in the lobby.
        EXPECT_EQ(Kelto_Lobby_System::GetLobby()->GetRound(), (u8)(ucRound + (bEnded ? 1 : 0)));
        EXPECT_EQ(Kelto_Lobby_System::GetGameState(), bEnded ? KELTO_LOBBY_GAMESTATE_ENDING : KELTO_LOBBY_GAMESTATE_INVALID);
        Reset();
    }
    // Without a lobby only the state is checked.
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_System::EndGame();
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(LobbyDecisionTest, TheNewHostHasTheBestBandAndTiesGoToTheLowerClientID)
{
    struct Case
    {
        const char* szName;
        std::vector<PlayerSpec> axPlayers;
        u32 uExpected;
    };
    // In the tie, 9 is listed before 4 and still loses, so the order of joining does not decide.
    // The negative bands show that the search starts from a real player and not from a band of
    // zero, which would leave such lobbies without a host.
    const Case axCases[] = {
        {"highest band", {{4, 1, false, 0}, {9, 3, false, 0}, {2, 2, false, 0}}, 9},
        {"tie to the lower ID", {{9, 3, false, 0}, {4, 3, false, 0}, {2, 1, false, 0}}, 4},
        {"first player alone", {{6, -2, false, 0}}, 6},
        {"negative bands", {{3, -5, false, 0}, {8, -1, false, 0}}, 8},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Lobby(false, 2, rxCase.axPlayers);
        const Kelto_Lobby_Player* pxBest = Kelto_Lobby_System::GetLobby()->GetBestHostCandidate();
        ASSERT_NE(pxBest, nullptr);
        EXPECT_EQ(pxBest->GetClientID(), rxCase.uExpected);
        Reset();
    }
}

TEST_F(LobbyDecisionTest, ALostHostMigratesOnlyForMigratableReasonsInAPlayerHostedLobby)
{
    struct Case
    {
        const char* szName;
        u32 uReason;
        u32 eState;
        u32 uHostClientIDInUpdate; // 0: the lobby of a dedicated server
        bool bJoiningInProgress;
        u32 eAfter;
        s32 iError;
    };
    // Migration needs all of these: a reason that means the host was lost and not that this player
    // was thrown out, a host that was a player, a client that is not joining a running game, and a
    // state for which migration was enabled. Failing one of them ends in termination with the
    // matching error code.
    const Case axCases[] = {
        {"server quit", KELTO_RSDR_SERVERQUIT, KELTO_LOBBY_STATE_PRE_GAME, 5, false, KELTO_LOBBY_STATE_MIGRATING_DEADHOST, 0},
        {"time-out", KELTO_RSDR_TIMEOUT, KELTO_LOBBY_STATE_PRE_GAME, 5, false, KELTO_LOBBY_STATE_MIGRATING_DEADHOST, 0},
        {"socket error", KELTO_RSDR_SOCKET_ERROR, KELTO_LOBBY_STATE_PRE_GAME, 5, false,
         KELTO_LOBBY_STATE_MIGRATING_DEADHOST, 0},
        {"kicked", KELTO_RSDR_KICKED, KELTO_LOBBY_STATE_PRE_GAME, 5, false, KELTO_LOBBY_STATE_TERMINATING,
         KELTO_NDR_SERVERKICK},
        {"dedicated server", KELTO_RSDR_SERVERQUIT, KELTO_LOBBY_STATE_PRE_GAME, 0, false, KELTO_LOBBY_STATE_TERMINATING,
         KELTO_NDR_SERVERQUIT},
        {"joining a game in progress", KELTO_RSDR_SERVERQUIT, KELTO_LOBBY_STATE_PRE_GAME, 5, true,
         KELTO_LOBBY_STATE_TERMINATING, KELTO_NDR_SERVERQUIT},
        {"in game, not by default", KELTO_RSDR_SERVERQUIT, KELTO_LOBBY_STATE_PLAYING_GAME, 5, false,
         KELTO_LOBBY_STATE_TERMINATING, KELTO_NDR_SERVERQUIT},
        {"ending: only recorded", KELTO_RSDR_TIMEOUT, KELTO_LOBBY_STATE_ENDING_GAME, 5, false,
         KELTO_LOBBY_STATE_ENDING_GAME, KELTO_NDR_TIMEOUT},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        EnableMigration();
        // The old host has the best band; after it the local player, tied with 9 but with the lower ID.
        Lobby(false, 2, {{5, 6, false, 0}, {9, 3, false, 1}, {7, 3, true, 0}});
        const std::vector<u8> aucUpdate = LobbyUpdate(rxCase.uHostClientIDInUpdate);
        // The client learns who hosts from this record, so it has to arrive before the host is
        // lost.
        Kelto_Lobby_System::HandleClientMessage(KELTO_MSG_LOBBY_UPDATE, (u16)aucUpdate.size(), aucUpdate.data());
        EXPECT_EQ(Kelto_Lobby_System::IsConnectedToDedicatedServer(), rxCase.uHostClientIDInUpdate == 0);
        if (rxCase.bJoiningInProgress)
        {
            // The round seen at the join is the lobby's: this client came into a running game.
            Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PLATFORM_LATE_INIT);
            // Entering Pre Game through ChangeState, and from this earlier state, is what makes
            // the system notice that it came into a running game. SetLobbyState sets the value
            // without that step.
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
            ASSERT_TRUE(Kelto_Lobby_System::IsJoiningGameInProgress());
        }
        Kelto_Lobby_System::SetLobbyState(rxCase.eState);
        Kelto_TestAssertCapture xCapture;
        Kelto_Lobby_System::OnHostDisconnected(rxCase.uReason);
        EXPECT_EQ(Kelto_Lobby_System::GetState(), rxCase.eAfter);
        // A lost host that is being replaced is not an error, so the code stays 0. While a game is
        // ending the code is stored but the state is left alone, so the ending can finish first.
        EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), rxCase.iError);
        if (rxCase.eAfter == KELTO_LOBBY_STATE_MIGRATING_DEADHOST)
        {
            Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
            // Three players less the lost host. It has to be removed before the new host is
            // chosen, since its band of 6 would otherwise win.
            EXPECT_EQ(pxLobby->GetNumPlayers(), 2u) << "the lost host is gone";
            EXPECT_EQ(pxLobby->GetHostClientID(), 0u);
            EXPECT_EQ(Kelto_Lobby_System::GetPreMigrationState(), (u32)KELTO_LOBBY_STATE_PRE_GAME);
            EXPECT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING)
                << "this machine has the best band left and the lower ID";
            EXPECT_TRUE(Kelto_Lobby_System::IsHost());
            EXPECT_EQ(Kelto_Lobby_System::GetClientMigrationState(), (u32)KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING);
            for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
                EXPECT_EQ(pxLobby->GetPlayer(u)->GetClientID(), 0u) << "everyone reconnects";
        }
        Reset();
    }
}

TEST_F(LobbyDecisionTest, AClientThatIsNotTheBestWaitsForTheOthersToHost)
{
    EnableMigration();
    // With the host gone, 2 and 7 are tied at band 3 and the lower ID wins, so this machine, as 7,
    // does not host. It still leaves its old connection in the same way as a machine that does.
    Lobby(false, 2, {{5, 6, false, 0}, {2, 3, false, 1}, {7, 3, true, 0}});
    Kelto_Lobby_System::OnHostDisconnected(KELTO_RSDR_TIMEOUT);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_MIGRATING_DEADHOST);
    EXPECT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE);
    EXPECT_FALSE(Kelto_Lobby_System::IsHost());
    EXPECT_EQ(Kelto_Lobby_System::GetClientMigrationState(), (u32)KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING);
}

TEST_F(LobbyDecisionTest, MigrationNeedsAnItemList)
{
    // An empty list is just the closing null. Initialising with it is reported and leaves
    // migration off, so the settings call after it is refused as well.
    Kelto_Lobby_HostScoreItem* const apxNone[1] = {nullptr};
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_System::InitialiseHostMigration(apxNone);
    EXPECT_TRUE(xCapture.Has("Host migration initialised with no host calculator items"));
    Kelto_Lobby_System::SetHostMigrationSettings(true, false, false, false);
    EXPECT_TRUE(xCapture.Has("Trying to setup host migration when host migration hasnt been initialised."));
    Lobby(false, 2, {{5, 6, false, 0}, {7, 3, true, 0}});
    EXPECT_FALSE(Kelto_Lobby_System::CanMigrate());
}

TEST_F(LobbyDecisionTest, TheRankedChoiceIsMadeBeforeALobbyExists)
{
    Kelto_Lobby_System::SetUseRankedLobbies(true);
    EXPECT_TRUE(Kelto_Lobby_System::IsUsingRankedLobbies());
    Lobby(true, 2, {{1, 0, true, 0}});
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_System::SetUseRankedLobbies(false);
    EXPECT_TRUE(xCapture.Has("must choose ranked/unranked before doing anything else"));
    EXPECT_TRUE(Kelto_Lobby_System::IsUsingRankedLobbies()) << "refused in Pre Game";
    // The choice is open again once the lobby is being terminated, as it was before one existed.
    // The refusal above left the old choice in place.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_TERMINATING);
    Kelto_Lobby_System::SetUseRankedLobbies(false);
    EXPECT_FALSE(Kelto_Lobby_System::IsUsingRankedLobbies());
}

// The test migration hands the host role away: the clients get the new bands
// before the lobby data that tells them to migrate, and this host stops hosting.
TEST_F(LobbyDecisionTest, ATestMigrationSendsTheBandsBeforeTheGameState)
{
    EnableMigration();
    RecordingListener& rxListener = Lobby(true, 2, {{1, 4, true, 0}, {2, 0, false, 1}, {3, 0, false, 0}});
    Kelto_Lobby_System::GetLobby()->SetHostClientID(1);
    // The hosting player is in the list too, over the loopback address, because it is connected to
    // its own lobby like everybody else.
    rxListener.m_xPeers = {{1, IPv4Lobbysystem(127, 0, 0, 1)}, {2, IPv4Lobbysystem(10, 0, 0, 2)}, {3, IPv4Lobbysystem(10, 0, 0, 3)}};
    // Adding the players marked their status as changed. Clearing the marks leaves the bands set
    // by the migration as the only reason for a status message.
    for (u32 u = 0; u < 3; ++u)
        Kelto_Lobby_System::GetPlayer(u)->ClearStatusChanged();
    rxListener.m_axSent.clear();

    ASSERT_TRUE(Kelto_Lobby_System::StartTestMigration());
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_MIGRATING_TEST);
    EXPECT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING);
    EXPECT_EQ(Kelto_Lobby_System::GetGameState(), (u8)KELTO_LOBBY_GAMESTATE_MIGRATION_TEST);
    std::vector<u16> ausToTwo;
    s8 cBandOfTwo = 0;
    u8 ucGameState = 0;
    for (const Sent& rx : rxListener.m_axSent)
    {
        if (rx.uTo != 2)
            continue;
        ausToTwo.push_back(rx.usID);
        // Reads the game state straight from its place in the lobby record, byte 8, so a change to
        // the layout of that record has to be followed here.
        if (rx.usID == KELTO_MSG_LOBBY_UPDATE)
            ucGameState = rx.aucBody[8];
        if (rx.usID == KELTO_MSG_LOBBY_PLAYER_STATUS)
        {
            Kelto_Lobby_PlayerStatus xStatus;
            xStatus.Read(rx.aucBody.data());
            if (xStatus.uClientID == 2)
                cBandOfTwo = xStatus.cHostScore;
        }
    }
    // The order matters to the clients: the lobby update tells them to choose a new host, and they
    // choose by the bands they hold at that moment. With the update first, they would still see
    // this host's band of 4 and pick it again.
    EXPECT_EQ(ausToTwo, (std::vector<u16>{KELTO_MSG_LOBBY_PLAYER_STATUS, KELTO_MSG_LOBBY_PLAYER_STATUS,
                                           KELTO_MSG_LOBBY_UPDATE}));
    EXPECT_EQ(cBandOfTwo, 1);
    EXPECT_EQ(ucGameState, (u8)KELTO_LOBBY_GAMESTATE_MIGRATION_TEST);

    // Every client picks the same new host from those bands: the lower client ID of the two.
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->GetBestHostCandidate()->GetClientID(), 2u);
}

// On the new host a reconnecting player takes its place back only with its
// player ID, from its lobby address, and only once.
TEST_F(LobbyDecisionTest, AReconnectionClaimsOnlyAMissingPlayerFromItsOwnAddress)
{
    EnableMigration();
    // The local player's band of 3 beats the 2 of player 9, so once host 5 is lost this machine
    // takes over and is the one to answer the reconnection.
    RecordingListener& rxListener = Lobby(false, 2, {{5, 6, false, 0}, {9, 2, false, 1}, {7, 3, true, 0}});
    Kelto_Lobby_System::GetLobby()->SetHostClientID(5);
    Kelto_Lobby_System::OnHostDisconnected(KELTO_RSDR_TIMEOUT);
    ASSERT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING);
    // Player 9 by its whole lobby address: the local player's identity is this machine's,
    // whose first byte may be anything.
    const Kelto_Lobby_Player* pxNine = nullptr;
    // Client IDs cannot be used for the search, as the migration has set them all to 0.
    for (u32 u = 0; u < Kelto_Lobby_System::GetNumPlayers(); ++u)
    {
        const u8* pucIdentity = Kelto_Lobby_System::GetPlayer(u)->GetData().aucConnectIdentity;
        if (!Kelto_Lobby_System::GetPlayer(u)->IsLocal() && pucIdentity[0] == 0x40 + 9 && pucIdentity[15] == 9)
            pxNine = Kelto_Lobby_System::GetPlayer(u);
    }
    ASSERT_NE(pxNine, nullptr);
    Kelto_Lobby_ReconnectData xReconnect;
    // The same first byte that Lobby() gave to player 9, so every request below carries the right
    // player ID and the outcome rests on the address and on whether the place is still free.
    xReconnect.aucPlayerID[0] = 0x40 + 9;
    xReconnect.ucInGame = 1;
    u8 aucData[Kelto_Lobby_ReconnectData::kuSize];
    xReconnect.Write(aucData);
    struct Case
    {
        const char* szName;
        u32 uConnection;
        u32 uIPv4;
        u32 uAnswer;
        u32 uClientIDOfNine;
    };
    // The cases build on each other and have to run in this order. The first leaves player 9
    // missing with ID 0, the second gives it the new connection's ID 21, and the third finds the
    // place taken and leaves the 21 alone.
    const Case axCases[] = {
        {"from another address", 20, IPv4Lobbysystem(10, 0, 0, 8), KELTO_RSDR_KICKED, 0},
        {"from its own address", 21, IPv4Lobbysystem(10, 0, 0, 9), KELTO_RSDR_NONE, 21},
        {"a second time", 22, IPv4Lobbysystem(10, 0, 0, 9), KELTO_RSDR_KICKED, 21},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        rxListener.m_xPeers[rxCase.uConnection] = rxCase.uIPv4;
        Kelto_TestAssertCapture xCapture;
        // The same entry point as for a first join. The length of the data tells the two apart,
        // which is why the size passed is exactly that of the reconnect record.
        EXPECT_EQ(Kelto_Lobby_System::OnConnectionRequest(Kelto_ReliableSocket_ConnectionID(rxCase.uConnection),
                                                          sizeof(aucData), aucData),
                  rxCase.uAnswer);
        EXPECT_EQ(pxNine->GetClientID(), rxCase.uClientIDOfNine);
    }
    EXPECT_EQ(pxNine->GetData().ucInGame, 1u) << "its in-game flag from the record";
}
