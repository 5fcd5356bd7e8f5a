// A dedicated LAN lobby hosted on 127.0.0.1 through the real link, transport
// and lobby sockets, with test peers that speak the wire formats byte by byte.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../kelto_nettransport_test_support.h"
#include "kelto_lobby_test_peers.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/kelto_tcpsocket.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_lan_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_internal.h"
#include "support/kelto_test_pump.h"
#include "support/kelto_test_asserts.h"

using namespace kelto_transport_test;
using namespace kelto_lobby_test;

namespace
{
const u32 LOBBYSYSTEM_HOST_LOOPBACK = 0x0100007Fu;

// Waits for loopback delivery only (never for a time-out of the code under test).
bool PumpUntilLobbysystemHost(const std::function<void()>& xPump, const std::function<bool()>& xDone)
{
    return Kelto_TestPumpUntil(xPump, xDone);
}
} // namespace

// Brings up the LAN link for each test and gives it a hosted lobby and joiners. Host creates a
// dedicated lobby, Join sends a peer's connect request and collects the answer, and Pump moves the
// transport and the lobby on by one frame. The lobby system is static, so TearDown has to undo
// what a test set.
class LobbyHostTest : public TransportFixture
{
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        // Each test sees its notes from the first, whatever ran before it in this process.
        Kelto_NetNotes::ResetAll();
        // The link makes its own network utilities.
        delete m_pxUtilities;
        // Cleared together with the deletion above, so that the fixture keeps no pointer to a
        // deleted object.
        m_pxUtilities = nullptr;
        Kelto_Lobby_System::RegisterConsoleCommands();
        ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_LAN));
        // Connecting only starts the link, and its remaining steps run in later frames. The loop
        // ends after ten frames, so a link that never comes up fails the assertion below instead
        // of hanging the test.
        for (int i = 0; i < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++i)
            Pump();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
        ASSERT_TRUE(Kelto_Lobby_System::IsInitialised());
    }
    void TearDown() override
    {
        // The welcome text, the dedicated flag, the password and the join-in-progress setting are
        // static and outlive the link. Without these resets the next test in the process would
        // start with them.
        Kelto_Lobby_System::SetWelcomeText(u"", 0);
        Kelto_NetLinkManager::ResetForTest();
        Kelto_Lobby_System::SetHostingDedicatedServer(false);
        Kelto_Lobby_System::SetPassword(u"");
        Kelto_Lobby_System::SetAllowJoinInProgress(false);
        TransportFixture::TearDown();
    }
    // One frame of 20 ms for the transport, then the link's update, which runs the lobby. Nothing
    // sleeps here: the lobby's time-outs count frame time, so 50 calls are one second to them
    // however fast they run.
    void Pump()
    {
        Frame(0.02);
        Kelto_NetLinkManager::Update();
    }
    void Host(u32 uMaxPlayers)
    {
        // The flag has to be set before the lobby is created. A dedicated host has no player of
        // its own to connect, so a single frame takes it to Pre Game; a player host stays in
        // Creating until its own client has joined.
        Kelto_Lobby_System::SetHostingDedicatedServer(true);
        Kelto_Lobby_Attributes xAttributes;
        // A value that the enumeration test finds again in the reply sent to a searcher.
        xAttributes.auValues[0] = 7;
        Kelto_Lobby_System::CreateLobby(uMaxPlayers, 0, 2, &xAttributes);
        Pump();
        ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_PRE_GAME);
    }
    // Sends the request and waits for the host's answer to it: the confirm or a disconnect.
    std::vector<Message> Join(TcpPeer& rxPeer, const Bytes& aucData, size_t uMessages)
    {
        rxPeer.Send(ConnectRequest(aucData));
        PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
            // A host that refuses sends one disconnect and closes the connection. Ending on the
            // close lets a refused joiner return with that one message instead of waiting for the
            // rest.
            const bool bOpen = rxPeer.Drain();
            // The count covers what arrived since the peer connected, not since this call, because
            // the peer keeps its whole stream.
            return !bOpen || rxPeer.Messages().size() >= uMessages;
        });
        return rxPeer.Messages();
    }
    std::vector<std::string> ConsoleLines(const char16_t* pwcLine)
    {
        // Throws away what earlier commands printed, so that the lines returned belong to this
        // command alone. The first of them is the echo of the command itself.
        Kelto_TestConsoleIO::Current()->TakeLines();
        Kelto_CommandConsole::ExecuteLine(pwcLine, true, false, nullptr, nullptr, KELTO_CONSOLE_CALLER_ALL);
        return Kelto_TestConsoleIO::Current()->TakeLines();
    }
};

TEST_F(LobbyHostTest, AnswersAnEnumerationAndAdmitsAJoinerInOrder)
{
    // Set before anyone joins, because the text is sent as part of the answer to a joiner: it is
    // the fifth message checked below.
    Kelto_Lobby_System::SetWelcomeText(u"Welcome", 0);
    Host(4);
    RawPeer xSearcher;
    xSearcher.SendTo(Kelto_NetTransport_System::GetPort(), LobbyEnumRequest());
    std::vector<Bytes> aaxReplies;
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
        for (Bytes& rauc : xSearcher.Take())
            aaxReplies.push_back(rauc);
        return !aaxReplies.empty();
    }));
    // The test reads the reply at fixed offsets: the session ID at 12, the player count at 82, the
    // most players at 83, the lobby's TCP port at 86 and the attributes from 92.
    const Bytes& rauc = aaxReplies[0];
    ASSERT_EQ(rauc.size(), 288u);
    EXPECT_EQ(IdOf(rauc), 0xF001);
    EXPECT_NE(GetU32(rauc, 12), 0u);
    EXPECT_EQ(GetU32(rauc, 12), Kelto_NetTransport_System::GetSessionID());
    EXPECT_EQ(rauc[82], 0u);
    EXPECT_EQ(rauc[83], 4u);
    EXPECT_EQ(GetU32(rauc, 92), 7u) << "the lobby's attributes";
    // The joiner connects to the port the reply advertises, as a real searcher would, so a wrong
    // port in the reply also breaks the join.
    const u16 usLobbyPort = GetU16(rauc, 86);
    ASSERT_NE(usLobbyPort, 0u);
    EXPECT_EQ(usLobbyPort, Kelto_Lobby_System::GetHostPort());

    TcpPeer xJoiner(usLobbyPort);
    ASSERT_TRUE(xJoiner.m_bConnected);
    // The answer has a fixed order: the confirm, the timer, the joiner's own player record, the
    // lobby's data and the welcome text.
    const std::vector<Message> axSeen = Join(xJoiner, ConnectData(u"Joiner", u""), 5);
    ASSERT_EQ(axSeen.size(), 5u);
    EXPECT_EQ(axSeen[0].usID, 0xF001);
    EXPECT_EQ(axSeen[1].usID, KELTO_MSG_LOBBY_TIMER_UPDATE);
    ASSERT_EQ(axSeen[2].usID, KELTO_MSG_LOBBY_PLAYER_DATA);
    const Bytes& raucPlayer = axSeen[2].aucBody;
    ASSERT_EQ(raucPlayer.size(), 152u);
    EXPECT_EQ(GetU32(raucPlayer, 24), 999u) << "GUID";
    EXPECT_EQ(GetU32(raucPlayer, 144), 1u) << "slot type";
    // The connect data left bytes 8 to 23 of the identity at 0, so the 1 at offset 8 and the
    // address at 12 were both filled in by the host.
    EXPECT_EQ(GetU32(raucPlayer, 8), 1u) << "assigned public slot";
    EXPECT_EQ(GetU32(raucPlayer, 12), LOBBYSYSTEM_HOST_LOOPBACK) << "the lobby connection's peer, not what the joiner declared";
    EXPECT_EQ(GetU16(raucPlayer, 28), (u16)u'J');
    EXPECT_EQ(axSeen[3].usID, KELTO_MSG_LOBBY_UPDATE);
    EXPECT_EQ(axSeen[3].aucBody.size(), 72u);
    ASSERT_EQ(axSeen[4].usID, KELTO_MSG_LOBBY_CHAT_TEXT);
    // A chat record is a 32-byte head followed by two bytes per character without a terminator: 32
    // + 2 * 7 = 46 for "Welcome".
    EXPECT_EQ(axSeen[4].aucBody.size(), 32u + 2 * 7);
    EXPECT_EQ(GetU32(axSeen[4].aucBody, 0), 0xF010u);
    EXPECT_EQ(axSeen[4].aucBody[25], 1u) << "from the server";
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u);

    // The searcher now sees one player.
    xSearcher.SendTo(Kelto_NetTransport_System::GetPort(), LobbyEnumRequest());
    // Emptied so that index 0 below is the reply to the second request and not the first one
    // again.
    aaxReplies.clear();
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
        for (Bytes& rx : xSearcher.Take())
            aaxReplies.push_back(rx);
        return !aaxReplies.empty();
    }));
    EXPECT_EQ(aaxReplies[0][82], 1u);
}

// The lobby byte of a request is this host's own state (1: it has a lobby) or the request
// is not answered; 0 is another kind of searcher, anything else no searcher of ours.
TEST_F(LobbyHostTest, OnlyRequestsWithItsOwnLobbyByteAreAnswered)
{
    Host(4);
    RawPeer xSearcher;
    // The three requests that must stay unanswered go out before the good one. When the good one's
    // reply arrives, the host has already dealt with them.
    for (const u8 ucLobby : {0, 2, 255})
        xSearcher.SendTo(Kelto_NetTransport_System::GetPort(), EnumRequest(54, 513500075u, ucLobby));
    xSearcher.SendTo(Kelto_NetTransport_System::GetPort(), LobbyEnumRequest());
    std::vector<Bytes> aaxReplies;
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
        for (Bytes& rauc : xSearcher.Take())
            aaxReplies.push_back(rauc);
        return !aaxReplies.empty();
    }));
    // Five more frames give a wrong reply that is still on its way the time to arrive and be
    // counted.
    for (int i = 0; i < 5; ++i)
        Pump();
    for (Bytes& rauc : xSearcher.Take())
        aaxReplies.push_back(rauc);
    EXPECT_EQ(aaxReplies.size(), 1u) << "the requests are handled in order, the answered one last";
}

// The link's frame turns the lobby sockets' byte counts into rates once a second.
TEST_F(LobbyHostTest, LobbyTrafficShowsInTheTcpStatistics)
{
    // Clears the byte counts of earlier tests, so that the peaks below can only come from this
    // lobby.
    Kelto_ReliableSocket::ResetRegistry();
    Host(4);
    TcpPeer xPeer(Kelto_Lobby_System::GetHostPort());
    // A complete join moves bytes both ways: the connect request comes in and five messages go
    // out.
    ASSERT_GE(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
    // 60 frames of 20 ms are 1.2 s, enough to pass the one-second mark at which byte counts become
    // rates.
    for (u32 u = 0; u < 60; ++u)
        Pump();
    for (s32 eDirection : {Kelto_ReliableSocket::DIRECTION_SENT, Kelto_ReliableSocket::DIRECTION_RECEIVED})
    {
        const Kelto_ReliableSocket::ByteCounter& rxTotal = Kelto_ReliableSocket::GetTotal(eDirection);
        // The peak is compared because it outlasts the second it was measured in; by now the
        // traffic of the join may be over.
        EXPECT_GT(rxTotal.m_uPeak, 0u) << eDirection;
    }
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
}

// A shutdown that finds the lobby terminating still ends the platform's lobby: the lobby
// object is gone already, but the session is still advertised.
TEST_F(LobbyHostTest, ShutdownWhileTerminatingDestroysThePlatformLobby)
{
    Host(4);
    ASSERT_NE(Kelto_NetTransport_System::GetSessionID(), 0u);
    // Leaving removes the lobby object at once, while the platform's part is still to be ended.
    // The checks that follow pin down exactly that halfway state.
    ASSERT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_TERMINATING);
    ASSERT_EQ(Kelto_Lobby_System::GetLobby(), nullptr);
    // Called with no frame in between, so the Terminating state has had no chance to finish the
    // work itself.
    Kelto_Lobby_System::Shutdown();
    EXPECT_EQ(Kelto_NetTransport_System::GetSessionID(), 0u);
    EXPECT_FALSE(Kelto_LAN_LobbyAPI::IsTransportHeldByLobby());
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID);
}

TEST_F(LobbyHostTest, RefusalsTravelAsTheTransportsReasons)
{
    struct Case
    {
        const char* szName;
        std::function<void()> xPrepare;
        Bytes aucData;
        u32 uTCPReason;
    };
    // The password comes before hosting, since it cannot be changed from the console afterwards.
    // The single slot of the lobby is for the check at the end that a second joiner finds it full.
    Kelto_Lobby_System::SetPassword(u"opensesame");
    Host(1);
    // Each case is wrong in one way. 48 bytes is the size of the reconnect record, which is
    // accepted only during a migration, and 100 and 201 match neither record. The wrong password
    // differs in its last letter, and the last case carries the right one, so that only the
    // running game can refuse it.
    const Case axCases[] = {
        {"48 bytes while not migrating", [] {}, Bytes(48, 1), 6},
        {"100 bytes", [] {}, Bytes(100, 1), 10},
        {"201 bytes", [] {}, Bytes(201, 1), 10},
        {"wrong password", [] {}, ConnectData(u"A", u"opensesamf"), 14},
        {"game running without join in progress",
         [] { Kelto_Lobby_System::GetLobby()->SetGameState(KELTO_LOBBY_GAMESTATE_PLAYING); }, ConnectData(u"A", u"opensesame"),
         12},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // Runs before the peer connects, because the host judges the request by the state it is in
        // when the data arrives.
        rxCase.xPrepare();
        TcpPeer xPeer(Kelto_Lobby_System::GetHostPort());
        // One message is enough: a refusal is a single disconnect with a four-byte reason.
        const std::vector<Message> axSeen = Join(xPeer, rxCase.aucData, 1);
        ASSERT_EQ(axSeen.size(), 1u);
        EXPECT_EQ(axSeen[0].usID, 0xF002);
        ASSERT_EQ(axSeen[0].aucBody.size(), 4u);
        EXPECT_EQ(GetU32(axSeen[0].aucBody, 0), rxCase.uTCPReason);
        // Undoes the running game of the last case. Otherwise the joiners after the loop would be
        // refused for that reason and not get as far as the slots.
        Kelto_Lobby_System::GetLobby()->SetGameState(KELTO_LOBBY_GAMESTATE_INVALID);
    }
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 0u);

    // The right password takes the only slot; the next joiner finds the lobby full, and a
    // dedicated server does not let a joiner reserve slots by declaring more players.
    TcpPeer xFirst(Kelto_Lobby_System::GetHostPort());
    // The 5 declares five additional players. The joiner is still admitted to a lobby with one
    // slot, and the host records no reserved slots for it.
    EXPECT_EQ(Join(xFirst, ConnectData(u"First", u"opensesame", 5), 5).size(), 5u);
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u);
    EXPECT_EQ(Kelto_Lobby_System::GetPlayer(0)->GetData().ucReservedSlots, 0u);
    TcpPeer xSecond(Kelto_Lobby_System::GetHostPort());
    const std::vector<Message> axFull = Join(xSecond, ConnectData(u"Second", u"opensesame"), 1);
    ASSERT_EQ(axFull.size(), 1u);
    EXPECT_EQ(axFull[0].usID, 0xF002);
    // 3 is the wire reason for a full lobby, here because the first joiner holds its only slot.
    EXPECT_EQ(GetU32(axFull[0].aucBody, 0), 3u);
}

TEST_F(LobbyHostTest, PasswordCommandsAndTheMaskedEcho)
{
    // The first line is the console's echo and the second the command's answer.
    EXPECT_EQ(ConsoleLines(u"Password"), (std::vector<std::string>{"> Password", "No password is set"}));
    EXPECT_EQ(ConsoleLines(u"ClearPassword"), (std::vector<std::string>{"> ClearPassword", "no password to clear"}));
    // The echo shows eight stars for this seven-letter password and again for the five-letter one
    // below, so it does not give away the length.
    EXPECT_EQ(ConsoleLines(u"Password hunter2"), (std::vector<std::string>{"> Password ********", "Password set"}));
    Host(4);
    // Typed in small letters, the command is still found, and the echo shows its registered
    // spelling. The text after it is masked although the command is refused.
    EXPECT_EQ(ConsoleLines(u"password other"),
              (std::vector<std::string>{"> Password ********", "You cannot set a password after hosting"}));
    const std::vector<std::string> asShown = ConsoleLines(u"Password");
    for (const std::string& s : asShown)
        EXPECT_EQ(s.find("hunter2"), std::string::npos) << s;
    // The refused command left the first password in place.
    EXPECT_EQ(std::u16string(Kelto_Lobby_System::GetPassword()), u"hunter2");
}

// A dedicated server keeps its operator's password for every lobby system it starts (the
// link can go down and up again); any other machine starts each with none.
TEST_F(LobbyHostTest, OnlyADedicatedServerKeepsItsPasswordAcrossInitialisations)
{
    for (const bool bDedicated : {true, false})
    {
        SCOPED_TRACE(bDedicated ? "dedicated" : "player host");
        Kelto_Lobby_System::SetHostingDedicatedServer(bDedicated);
        ASSERT_TRUE(Kelto_Lobby_System::SetPassword(u"hunter2"));
        // Shutting down and starting again is what the lobby system goes through when the link
        // drops and returns. The password is tested across that pair of calls.
        Kelto_Lobby_System::Shutdown();
        Kelto_Lobby_System::Initialise();
        EXPECT_EQ(Kelto_Lobby_System::HasPassword(), bDedicated);
    }
}

// Two machines cannot be one player: a joiner whose player ID is in the lobby already is
// refused (as the lobby refusing a player: full), and the first keeps its place.
TEST_F(LobbyHostTest, ASecondJoinerWithAPresentPlayerIDIsRefused)
{
    Host(4);
    TcpPeer xFirst(Kelto_Lobby_System::GetHostPort());
    ASSERT_EQ(Join(xFirst, ConnectData(u"First", u""), 5).size(), 5u);
    // The test's connect data gives the same eight player ID bytes, 0x40 to 0x47, to whoever uses
    // it unchanged. The twin therefore differs from the first joiner only in its name.
    TcpPeer xTwin(Kelto_Lobby_System::GetHostPort());
    const std::vector<Message> axTwin = Join(xTwin, ConnectData(u"Twin", u""), 1);
    ASSERT_EQ(axTwin.size(), 1u);
    EXPECT_EQ(axTwin[0].usID, 0xF002);
    EXPECT_EQ(GetU32(axTwin[0].aucBody, 0), 3u) << "the lobby's full refusal on the wire";
    Bytes aucOther = ConnectData(u"Other", u"");
    // One changed bit within the first eight bytes makes a different player ID, and the same host
    // admits it. This shows that the refusal above came from the ID and not from the shared
    // address.
    aucOther[4] ^= 0x01; // the host-name hash of another machine
    TcpPeer xOther(Kelto_Lobby_System::GetHostPort());
    EXPECT_EQ(Join(xOther, aucOther, 5).size(), 5u);
    ASSERT_EQ(Kelto_Lobby_System::GetNumPlayers(), 2u);
    // Index 0 is still the first joiner, so the refused twin neither replaced nor renamed it.
    EXPECT_EQ(std::u16string(Kelto_Lobby_System::GetPlayer(0)->GetName()), u"First");
}

namespace
{
// The game server's application-data folder in a fresh temporary directory, with the ban
// file the test writes; the ban list is let go at the end.
class BanFolder
{
public:
    // Creates the folder and points XDG_DATA_HOME at it. The object has to exist before the ban
    // list is read, because the variable decides where the server looks for the file.
    BanFolder()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char szTemplate[] = "/tmp/kelto_lobbybans_XXXXXX";
        m_sHome = mkdtemp(szTemplate) ? szTemplate : "";
        const char* szOld = std::getenv("XDG_DATA_HOME");
        // Remembers whether the variable was set at all, since an empty value and a missing one
        // have to be restored differently.
        m_bHadOld = szOld != nullptr;
        m_sOld = szOld ? szOld : "";
        setenv("XDG_DATA_HOME", m_sHome.c_str(), 1);
        ::mkdir((m_sHome + "/TLMR dedicated server").c_str(), 0700);
    }
    ~BanFolder()
    {
        // The ban list belongs to the process, so it is freed here; later tests would otherwise
        // refuse players banned by this one.
        Kelto_PC_SteamworksServer_FreeBans();
        if (m_bHadOld)
            setenv("XDG_DATA_HOME", m_sOld.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        (void)std::system(("rm -rf '" + m_sHome + "'").c_str());
    }
    std::string Path() const
    {
        return m_sHome + "/TLMR dedicated server/" + Kelto_PC_SteamworksServer::GetBanListFileName();
    }
    // Version 1 and one record per user ID, named "banned".
    void Write(const std::vector<u64>& auIDs) const
    {
        // The file starts with the version and the number of records. A record is an eight-byte
        // ID, low half first, and a name of 64 two-byte units, 136 bytes together, so a file with
        // one ban has 8 + 136 = 144 bytes.
        Bytes auc;
        PutU32(auc, 1);
        PutU32(auc, (u32)auIDs.size());
        for (u64 uID : auIDs)
        {
            PutU32(auc, (u32)uID);
            PutU32(auc, (u32)(uID >> 32));
            const std::u16string sName = u"banned";
            // The name always takes its full 64 units, padded with zeros, so records have a fixed
            // size.
            for (u32 u = 0; u < 64; ++u)
                PutU16(auc, u < sName.size() ? (u16)sName[u] : 0);
        }
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file when the function returns.
        std::ofstream(Path(), std::ios::binary).write((const char*)auc.data(), (std::streamsize)auc.size());
    }
    std::string Read() const
    {
        std::ifstream xFile(Path(), std::ios::binary);
        // These iterators take the bytes as they are, without skipping white space, which a
        // comparison of binary content needs. A file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(xFile), std::istreambuf_iterator<char>());
    }

private:
    std::string m_sHome;
    std::string m_sOld;
    bool m_bHadOld = false;
};

// The user ID a connect data's first 8 bytes give.
u64 PlayerIDOf(const Bytes& aucData)
{
    // Puts the bytes together with the lowest first. The test's default connect data gives
    // 0x4746454443424140.
    u64 uID = 0;
    for (u32 b = 0; b < 8; ++b)
        uID |= (u64)aucData[b] << (8 * b);
    return uID;
}
} // namespace

// The game server's ban list holds on the lobby: a banned player ID is refused with the
// lobby's "banned" refusal (the file stays as it was), and a ban added while its player is
// in the lobby or in the match removes that player with the same reason.
TEST_F(LobbyHostTest, TheGameServersBansHoldForLobbyJoiners)
{
    // Declared first so that it is destroyed after the peers, and needed before the list is read
    // because it redirects the data folder.
    BanFolder xFolder;
    const Bytes aucBanned = ConnectData(u"Banned", u"");
    xFolder.Write({PlayerIDOf(aucBanned)});
    Kelto_PC_SteamworksServer::ReadBanList();
    const std::string sFile = xFolder.Read();
    // The file's state before the refusal. The content alone would not show a rewrite with the
    // same bytes; the modification time would, and a file swapped in under the same name would
    // have another inode.
    struct stat xBefore = {};
    ASSERT_EQ(::stat(xFolder.Path().c_str(), &xBefore), 0);
    Host(4);
    TcpPeer xBanned(Kelto_Lobby_System::GetHostPort());
    const std::vector<Message> axRefusal = Join(xBanned, aucBanned, 1);
    ASSERT_EQ(axRefusal.size(), 1u);
    EXPECT_EQ(axRefusal[0].usID, 0xF002);
    EXPECT_EQ(GetU32(axRefusal[0].aucBody, 0), 15u) << "KELTO_RSDR_USER_BLOCKED on the wire";
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 0u);
    struct stat xAfter = {};
    ASSERT_EQ(::stat(xFolder.Path().c_str(), &xAfter), 0);
    EXPECT_EQ(xFolder.Read(), sFile);
    EXPECT_EQ(xAfter.st_mtim.tv_nsec, xBefore.st_mtim.tv_nsec);
    EXPECT_EQ(xAfter.st_ino, xBefore.st_ino) << "not replaced";

    const struct
    {
        const char* szWhere;
        u32 eState;
    } axCases[] = {{"in the lobby", KELTO_LOBBY_STATE_PRE_GAME}, {"in the match", KELTO_LOBBY_STATE_PLAYING_GAME}};
    // Runs on across both cases, giving first bytes 0x10 and 0x11, then 0x12 and 0x13. The second
    // case needs new IDs because the first one leaves 0x11 on the ban list.
    u8 ucMachine = 0;
    for (const auto& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szWhere);
        Bytes aucStaying = ConnectData(u"Staying", u"");
        Bytes aucLater = ConnectData(u"Later", u"");
        aucStaying[0] = (u8)(0x10 + ucMachine++);
        aucLater[0] = (u8)(0x10 + ucMachine++);
        TcpPeer xStaying(Kelto_Lobby_System::GetHostPort());
        ASSERT_EQ(Join(xStaying, aucStaying, 5).size(), 5u);
        TcpPeer xLater(Kelto_Lobby_System::GetHostPort());
        ASSERT_GE(Join(xLater, aucLater, 5).size(), 5u);
        ASSERT_EQ(Kelto_Lobby_System::GetNumPlayers(), 2u);
        for (u32 u = 0; u < 2; ++u)
            Kelto_Lobby_System::GetPlayer(u)->SetGUIDAssigned(1); // both made it into the game
        Kelto_Lobby_System::SetLobbyState(rxCase.eState);
        // The ban must produce something new, so the wait below compares with the number of
        // messages seen before it.
        const size_t uSeen = xLater.Messages().size();
        // No joiner is involved: adding the ban alone has to find the player who is already in the
        // lobby and remove it.
        Kelto_PC_SteamworksServer::AddBan(PlayerIDOf(aucLater), u"Later");
        ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
            xLater.Drain();
            return xLater.Messages().size() > uSeen;
        }));
        const std::vector<Message> axLater = xLater.Messages();
        // The disconnect has to be the last message the removed player receives, with the same
        // reason as a refused joiner.
        EXPECT_EQ(axLater.back().usID, 0xF002);
        EXPECT_EQ(GetU32(axLater.back().aucBody, 0), 15u);
        ASSERT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u);
        EXPECT_EQ(std::u16string(Kelto_Lobby_System::GetPlayer(0)->GetName()), u"Staying");
        // The one who stays hears that the other left.
        ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
            xStaying.Drain();
            const std::vector<Message> ax = xStaying.Messages();
            return std::any_of(ax.begin(), ax.end(),
                               [](const Message& rx) { return rx.usID == KELTO_MSG_LOBBY_REMOVE_PLAYER; });
        }));
        // Back to Pre Game and without the remaining player, so that the second case starts from
        // an empty lobby like the first.
        Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
        Kelto_Lobby_System::KickPlayer(0, KELTO_NDR_SERVERKICK);
        PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetNumPlayers() == 0; });
    }
}

TEST_F(LobbyHostTest, ChatGoesToEachPlayerInTheActiveTextChannelAsOneDatagram)
{
    Host(4);
    RawPeer axPeers[3];
    // A bit per text channel: the first peer listens to channel 0, the second to channels 0 and 1,
    // and the third to channel 1 alone. The dedicated host speaks in channel 0, so the third must
    // hear nothing.
    const u8 aucTextChannels[3] = {0x01, 0x03, 0x02};
    for (u32 u = 0; u < 3; ++u)
    {
        // The players are put into the lobby directly, without a TCP join, since chat needs only
        // their address and channels. The identity holds the address at 12 and the UDP port at 16,
        // both with the low byte first.
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = 50 + u;
        xData.iSlotType = 1;
        xData.aucConnectIdentity[0] = (u8)(0x60 + u);
        for (u32 b = 0; b < 4; ++b)
            xData.aucConnectIdentity[12 + b] = (u8)(LOBBYSYSTEM_HOST_LOOPBACK >> (8 * b));
        xData.aucConnectIdentity[16] = (u8)axPeers[u].Port();
        xData.aucConnectIdentity[17] = (u8)(axPeers[u].Port() >> 8);
        xData.xChatStatus.ucTextChannelMask = aucTextChannels[u];
        ASSERT_NE(Kelto_Lobby_System::GetLobby()->AddPlayer(xData), nullptr);
    }
    f32 fWait = 0.0f;
    ASSERT_TRUE(Kelto_Chat::SendText(u"0123456789", fWait));
    std::vector<Bytes> aaxSeen[3];
    PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
        for (u32 u = 0; u < 3; ++u)
            for (Bytes& rx : axPeers[u].Take())
                aaxSeen[u].push_back(rx);
        // Waits for the two peers that should hear the text. The third is left out of the
        // condition, as nothing is expected there.
        return !aaxSeen[0].empty() && !aaxSeen[1].empty();
    });
    EXPECT_TRUE(aaxSeen[2].empty()) << "not in text channel 0";
    for (u32 u = 0; u < 2; ++u)
    {
        ASSERT_EQ(aaxSeen[u].size(), 1u);
        const Bytes& rx = aaxSeen[u][0];
        // A four-byte datagram header, the 32-byte chat head and ten characters of two bytes: 4 +
        // 32 + 20 = 56.
        ASSERT_EQ(rx.size(), 56u) << "header and a 52-byte record";
        EXPECT_TRUE(HasValidChecksum(rx));
        EXPECT_EQ(GetU32(rx, 4), 0xF010u);
        // Offsets inside the record are shifted by the four-byte header. The value at 12 is the
        // number of characters, 10, and not the number of bytes.
        EXPECT_EQ(GetU32(rx, 4 + 12), 10u);
        EXPECT_EQ(rx[4 + 25], 1u) << "from the dedicated server";
    }
    EXPECT_FALSE(Kelto_Chat::IsSending());
    ASSERT_NE(Kelto_Chat::GetIncoming(0), nullptr) << "echoed locally";
    EXPECT_EQ(std::u16string(Kelto_Chat::GetIncoming(0)->m_wszSenderName), u"SERVER");
}

TEST_F(LobbyHostTest, APlayerHostJoinsItsOwnLobbyThroughItsClientSocket)
{
    Kelto_Lobby_Attributes xAttributes;
    // The dedicated flag is left off, so this host is also a player. It stays in Creating until
    // its own client socket has connected to its own lobby and been admitted.
    Kelto_Lobby_System::CreateLobby(4, 0, 2, &xAttributes);
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_CREATING);
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); },
                          [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }));
    ASSERT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u);
    const Kelto_Lobby_Player* pxLocal = Kelto_Lobby_System::GetLocalPlayer();
    ASSERT_NE(pxLocal, nullptr);
    // The lobby knows its host by client ID, and that has to be the ID of the local player's own
    // connection.
    EXPECT_EQ(pxLocal->GetClientID(), Kelto_Lobby_System::GetLobby()->GetHostClientID());
    // A joiner from outside gets slot type 1 in the enumeration test, the host's own player 0.
    EXPECT_EQ(pxLocal->GetData().iSlotType, 0) << "the host's own player";
    EXPECT_LT(pxLocal->GetTeam(), 2u);
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    // Leaving first enters Terminating. The lobby is gone only when the state is Invalid, which
    // takes further frames.
    EXPECT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); },
                          [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; }));
}

// The lobby system is one per process: the host runs in a child process forked
// with the link already up, and this process joins it as a client. Each side's
// frames of 20 ms take 20 real ms, so that the lobby's time-outs, counted in
// frame time, do not run out while the other process waits for a core.
TEST_F(LobbyHostTest, AClientJoinsAHostInAnotherProcess)
{
    const auto PacedPump = [&] {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    // The pipe carries one value from the child to this process: the port it hosts on, which only
    // the child knows.
    int aiPipe[2];
    ASSERT_EQ(::pipe(aiPipe), 0);
    const pid_t iChild = ::fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        ::close(aiPipe[0]);
        // The child's copy of the lobby system becomes the host. What it sets here does not reach
        // the parent, since a fork shares no ordinary memory.
        Kelto_Lobby_System::SetHostingDedicatedServer(true);
        Kelto_Lobby_System::CreateLobby(4, 0, 0, nullptr);
        Pump();
        const u16 usPort = Kelto_Lobby_System::GetHostPort();
        const bool bHosting = Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME;
        // 0 stands for a lobby that did not start, so the parent fails at once instead of trying
        // to join.
        const u16 usAnswer = bHosting ? usPort : 0;
        // The child leaves through _exit, which skips the exit handlers and the test framework
        // state copied from the parent. The status says what happened: 2 for a failed pipe, 3 when
        // nobody joined, 0 for a client that came and left.
        if (::write(aiPipe[1], &usAnswer, sizeof(usAnswer)) != (ssize_t)sizeof(usAnswer))
            ::_exit(2);
        // Serves until the client leaves (its player is removed) or 30 real seconds pass.
        bool bJoined = false;
        const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < xEnd)
        {
            PacedPump();
            // An empty lobby means that the client has left only after it was there. Without the
            // flag the child would stop in its first frame.
            if (Kelto_Lobby_System::GetNumPlayers() > 0)
                bJoined = true;
            else if (bJoined)
                ::_exit(0);
        }
        ::_exit(bJoined ? 0 : 3);
    }
    ::close(aiPipe[1]);
    u16 usPort = 0;
    // Blocks until the child has answered. This process closed its writing end before, so a child
    // that dies early makes the read return 0 and fail the check instead of blocking for good.
    ASSERT_EQ(::read(aiPipe[0], &usPort, sizeof(usPort)), (ssize_t)sizeof(usPort));
    ::close(aiPipe[0]);
    ASSERT_NE(usPort, 0u);

    // One search result is filled in by hand in place of a LAN search, with the port from the
    // pipe.
    Kelto_Lobby_System::SetNumSearchResults(1);
    Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(0);
    *pxResult = Kelto_Lobby_SearchResult();
    pxResult->xAddress = Kelto_NetAddress(LOBBYSYSTEM_HOST_LOOPBACK);
    pxResult->usPort = usPort;
    pxResult->uMaxPlayers = 4;
    Kelto_NetTransport_System::SetLocalPort(0); // a client whose transport has no port yet
    ASSERT_TRUE(Kelto_Lobby_System::JoinLobby(0, false));
    EXPECT_TRUE(PumpUntilLobbysystemHost(PacedPump,
                          [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }));
    EXPECT_FALSE(Kelto_Lobby_System::IsHost());
    ASSERT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u);
    EXPECT_NE(Kelto_Lobby_System::GetLocalPlayer(), nullptr) << "its own record, as the host sent it";
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->GetMaxPlayers(), 4u);
    // A second program on this machine holding the default game port (another client, as when
    // players or tests run several) must not keep this one out of the game: the joiner's
    // transport takes a free port, as only a host's advertised port is pinned.
    const int iHolder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in xDefault{};
    xDefault.sin_family = AF_INET;
    xDefault.sin_port = htons(Kelto_NetUtilities::GetDefaultPort());
    // Either this socket now holds the default port or another program already does. Both give the
    // situation the test needs, so both count as held.
    const bool bHeld =
        ::bind(iHolder, reinterpret_cast<const sockaddr*>(&xDefault), sizeof(xDefault)) == 0 || errno == EADDRINUSE;
    EXPECT_EQ(Kelto_NetTransport_System::GetPort(), 0u) << "the joiner's transport port was pinned";
    EXPECT_TRUE(bHeld);
    {
        // Starts the transport while the port is taken and expects no note about a failed socket.
        // It is shut down again so that leaving the lobby finds the transport as it was.
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Kelto_NetTransport_System::Initialise());
        EXPECT_FALSE(xCapture.Has("failed to create local socket"));
        Kelto_NetTransport_System::Shutdown();
    }
    ::close(iHolder);
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    // Leaving also ends the child: it sees its player removed and exits with 0. The wait lets the
    // closing of the connection go out before this process blocks in waitpid.
    PumpUntilLobbysystemHost(PacedPump, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; });
    int iStatus = -1;
    ASSERT_EQ(::waitpid(iChild, &iStatus, 0), iChild);
    // A child ended by a signal has no exit status, so both conditions are needed.
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
}

// ---------------------------------------------------------------------------
// The state machine's time-outs, with a platform lobby the test steers.

namespace
{
// The key under which the steered lobby class is registered, and to which the LAN's own key is
// redirected.
const u32 SCRIPTED_HASH = 0x7E570010u;

// The answers of the steered platform lobby. The defaults let creating, playing and ending go
// through at once, so a test changes only the step it wants to hold up. The host's address is the
// exception: it is withheld by default, which keeps a joiner waiting.
struct Script
{
    bool bReady = true;
    bool bDestroyed = true;
    bool bHostAddress = false;
    bool bGameEnded = true;
    bool bGameAddressReady = true;
    bool bGameStarted = true;
    u16 usNewHostPort = 0; // where a lost host's successor is announced, 0 for nowhere yet
};
// Global because the lobby system makes its platform object through the factory, and the tests
// never hold that object. They steer it through this.
Script g_xScript;

// A LAN lobby whose progress the test decides. Most answers come straight from the script. Two of
// them, the host's address and the game's address, are also passed to the LAN implementation, so
// the script can hold them back but cannot grant them alone.
class ScriptedLobbyAPI : public Kelto_LAN_LobbyAPI
{
public:
    u32 GetClassHash() const override { return SCRIPTED_HASH; }
    bool IsLobbyReady() override { return g_xScript.bReady; }
    bool IsLobbyDestroyed() override { return g_xScript.bDestroyed; }
    bool GetHostAddress(u32 uIndex, Kelto_NetAddress& rxAddress, u16& rusPort, s32& riReason) override
    {
        return g_xScript.bHostAddress && Kelto_LAN_LobbyAPI::GetHostAddress(uIndex, rxAddress, rusPort, riReason);
    }
    bool IsGameEnded() override { return g_xScript.bGameEnded; }
    bool IsGameStarted() override { return g_xScript.bGameStarted; }
    bool GetNewHostAddress(Kelto_NetAddress& rxAddress, u16& rusPort) override
    {
        // The address is filled in whether or not a successor is announced. The return value says
        // if it counts, and a port of 0 means that there is none yet.
        rxAddress = Kelto_NetAddress(LOBBYSYSTEM_HOST_LOOPBACK);
        rusPort = g_xScript.usNewHostPort;
        return rusPort != 0;
    }
    bool IsGameAddressReady() override { return g_xScript.bGameAddressReady && Kelto_LAN_LobbyAPI::IsGameAddressReady(); }
};
// Registers the class during static initialisation, so it is known before a fixture redirects the
// LAN's key to it.
const Kelto_OnlineAPI_Registrar<Kelto_LobbyAPI, ScriptedLobbyAPI> s_xScripted(SCRIPTED_HASH);
} // namespace

// The host fixture with the steered platform lobby in place of the LAN one. Steps drives the
// count-downs and OfferResult prepares something to join.
class LobbyStateTest : public LobbyHostTest
{
protected:
    void SetUp() override
    {
        g_xScript = Script();
        // Comes before the base set-up, because that connects the link, and the platform object
        // made for the LAN has to be the steered one already.
        Kelto_LobbyAPI::GetClassFactory().RegisterRedirect(KELTO_NETAPI_HASH_LAN, SCRIPTED_HASH);
        LobbyHostTest::SetUp();
    }
    void TearDown() override
    {
        // The script goes back to its defaults before the link is taken down, so an answer that a
        // test held back does not carry over into the tear-down. The redirect goes last, when the
        // link no longer needs it.
        g_xScript = Script();
        LobbyHostTest::TearDown();
        Kelto_LobbyAPI::GetClassFactory().RemoveRedirect(KELTO_NETAPI_HASH_LAN);
    }
    // Frames of an eighth of a second: the count-downs reach 0 exactly.
    void Steps(u32 uCount)
    {
        // 0.125 is a power of two, so subtracting it leaves no rounding error: 80 steps are
        // exactly 10 s and 240 exactly 30 s. The tests that check the frame just before and just
        // at a limit depend on this.
        for (u32 u = 0; u < uCount; ++u)
        {
            Frame(0.125);
            Kelto_NetLinkManager::Update();
        }
    }
    void OfferResult(bool bPassword)
    {
        // JoinLobby(0, ...) picks this single result. Whether it asks for a password decides which
        // state the joiner waits in first.
        Kelto_Lobby_System::SetNumSearchResults(1);
        Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(0);
        *pxResult = Kelto_Lobby_SearchResult();
        pxResult->xAddress = Kelto_NetAddress(LOBBYSYSTEM_HOST_LOOPBACK);
        pxResult->usPort = 1;
        pxResult->uMaxPlayers = 4;
        pxResult->bPasswordRequired = bPassword;
    }
};

TEST_F(LobbyStateTest, CreatingTimesOutOnlyBelowZero)
{
    // The platform lobby never reports ready, so only the time-out can end the Creating state.
    g_xScript.bReady = false;
    Kelto_Lobby_System::SetHostingDedicatedServer(true);
    Kelto_Lobby_System::CreateLobby(4, 0, 0, nullptr);
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_CREATING);
    // 80 steps use up the 10 s and bring the count-down to exactly 0, which is not yet a time-out
    // in this state. The next step takes it to -0.125.
    Steps(80);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_CREATING) << "at 0";
    Kelto_TestAssertCapture xCapture;
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_TIMEOUT);
    EXPECT_TRUE(xCapture.Has("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT"));
    EXPECT_EQ(xCapture.Count(), 0u) << "a time-out is the network's, noted and not reported: " << xCapture.Text();
    // The error is set in one frame, and the lobby reaches Invalid by the next.
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID);
}

TEST_F(LobbyStateTest, TerminatingWaitsTenSecondsAndIgnoresTheSameReasonTwice)
{
    Host(4);
    // The platform never confirms that its lobby is gone, so Terminating has to run out its own
    // time.
    g_xScript.bDestroyed = false;
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_TERMINATING);
    EXPECT_FALSE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT)) << "already leaving";
    // The same reason again is noted and dropped. It neither restarts the count-down nor changes
    // the state, so the 10 s still count from the first call.
    Kelto_Lobby_System::Terminate(KELTO_NDR_CLIENTQUIT);
    EXPECT_TRUE(xCapture.Has("Ignoring duplicate call to Terminate()"));
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_TERMINATING);
    // 79 steps are 9.875 s. The next one reaches 0, and here that is enough, whereas Creating ends
    // only below 0.
    Steps(79);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_TERMINATING);
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID);
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), 0) << "leaving clears a client's own quit";
    EXPECT_FALSE(Kelto_LAN_LobbyAPI::IsTransportHeldByLobby());

    // Another reason runs the sequence again: the lobby object is gone, so straight to Invalid.
    Host(4);
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    // The platform still does not confirm here, so the step to Invalid comes from the second call
    // itself. The new reason also replaces the first one as the error.
    Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERQUIT);
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_SERVERQUIT);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID);
}

TEST_F(LobbyStateTest, TerminateWhilePlayingOnlyRecordsTheReason)
{
    Host(4);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PLAYING_GAME);
    // In a running game the call leaves both the state and the lobby object alone and only stores
    // the error.
    Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERKICK);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_PLAYING_GAME);
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_SERVERKICK);
    EXPECT_NE(Kelto_Lobby_System::GetLobby(), nullptr);
    // Back to Pre Game before the tear-down, so that it does not find the lobby in a game.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
}

TEST_F(LobbyStateTest, JoiningStatesTimeOutAtZero)
{
    struct Case
    {
        const char* szName;
        bool bPassword;
        u32 eState;
        s32 iReason;
    };
    // The first case waits for a password that never comes, the second for a host address that the
    // script withholds. The same 30 s end both, but with different errors.
    const Case axCases[] = {
        {"waiting for a password", true, KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD, KELTO_NDR_PASSWORD},
        {"finding the host", false, KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT, KELTO_NDR_TIMEOUT},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        OfferResult(rxCase.bPassword);
        ASSERT_TRUE(Kelto_Lobby_System::JoinLobby(0, false));
        ASSERT_EQ(Kelto_Lobby_System::GetState(), rxCase.eState);
        // 239 steps are 29.875 s, the last frame before the limit. The next step brings the
        // count-down to 0 and ends the state.
        Steps(239);
        EXPECT_EQ(Kelto_Lobby_System::GetState(), rxCase.eState);
        Steps(1);
        EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), rxCase.iReason);
        EXPECT_NE(Kelto_Lobby_System::GetState(), rxCase.eState);
        // Two more frames finish the termination, because the next case can join only from
        // Invalid.
        Steps(2);
        EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID);
    }
}

// ---------------------------------------------------------------------------
// The game network admits only the lobby's players, each from its lobby address.

class LobbyGameJoinTest : public TransportFixture
{
protected:
    void TearDown() override
    {
        // The system's pointer is taken away before the lobby is destroyed, since this fixture
        // owns the lobby and the system would otherwise keep a dangling pointer. PreDestruction
        // has to run while the object still exists.
        Kelto_Lobby_System::SetLobby(nullptr);
        if (m_pxLobby)
            m_pxLobby->PreDestruction();
        m_pxLobby.reset();
        Kelto_Lobby_System::ResetState();
        TransportFixture::TearDown();
    }
    // A hosted lobby with one player: the test peer's network player ID, lobby address uIPv4.
    void LobbyWithPlayer(u32 uIPv4)
    {
        Kelto_Lobby_System::SetHost(true);
        // The lobby is built by hand, without link or sockets, because these tests need only its
        // list of players for the game server to look in.
        m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(4, 0, Kelto_Lobby_Attributes(), 0);
        m_pxLobby->InitialisePlayers();
        Kelto_Lobby_System::SetLobby(m_pxLobby.get());
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = 7;
        xData.iSlotType = 1;
        const u32 auWords[2] = {4242, 77}; // the test peer's request carries these
        // Spreads the two words over eight bytes with the low byte first: 4242 is 0x1092 and gives
        // 92 10 00 00, and 77 gives 4D 00 00 00.
        for (u32 b = 0; b < 8; ++b)
            xData.aucConnectIdentity[b] = (u8)(auWords[b / 4] >> (8 * (b % 4)));
        // Bytes 12 to 15 are the address the player's lobby connection came from. This is the
        // value that the game server compares with the sender's address.
        for (u32 b = 0; b < 4; ++b)
            xData.aucConnectIdentity[12 + b] = (u8)(uIPv4 >> (8 * b));
        ASSERT_NE(m_pxLobby->AddPlayer(xData), nullptr);
    }
    std::unique_ptr<Kelto_LAN_Lobby> m_pxLobby;
};

TEST_F(LobbyGameJoinTest, APlayerJoinsFromItsLobbyAddressAndTakesItsGUID)
{
    ASSERT_TRUE(StartServer(true));
    LobbyWithPlayer(LOBBYSYSTEM_HOST_LOOPBACK);
    RawPeer xPeer;
    const std::vector<Bytes> ax = Join(xPeer);
    ASSERT_GE(ax.size(), 2u);
    // The message ID follows the four-byte datagram header.
    EXPECT_EQ(GetU16(ax[1], 4), KELTO_MSG_VALIDCLIENTGUID);
    // Joining the game writes the assigned GUID back into the lobby's player, which is how the
    // host learns that this member has arrived.
    EXPECT_EQ(m_pxLobby->GetPlayer(0)->GetGUID(), 1001u);
    EXPECT_EQ(m_pxLobby->GetPlayer(0)->GetData().ucGUIDAssigned, 1u);
}

TEST_F(LobbyGameJoinTest, TheSamePlayerIDFromAnotherAddressIsRefused)
{
    ASSERT_TRUE(StartServer(true));
    LobbyWithPlayer(0x0100000Au); // its lobby connection came from 10.0.0.1
    RawPeer xPeer;
    // The handshake is done step by step because the refusal comes as the answer to its second
    // half. The challenge itself is still answered.
    xPeer.SendTo(m_usPort, ChallengeRequest(54));
    Pump();
    const std::vector<Bytes> axResponse = xPeer.Take();
    ASSERT_EQ(axResponse.size(), 1u);
    // The challenge to be answered stands at offset 8 of the response.
    xPeer.SendTo(m_usPort, ConnectionRequest(3, ChallengeAnswer(GetU32(axResponse[0], 8))));
    Pump();
    const std::vector<Bytes> ax = xPeer.Take();
    ASSERT_GE(ax.size(), 1u);
    Bytes aucReject = {0x04, 0xF0, 0x36, 0x00};
    // Appends the reason to the four bytes above, so the expected body is eight bytes long.
    PutU32(aucReject, KELTO_NDR_NOTINLOBBY);
    EXPECT_EQ(ax[0], Datagram(2, aucReject));
    // The lobby's player is untouched by the refused attempt and can still join from its own
    // address.
    EXPECT_EQ(m_pxLobby->GetPlayer(0)->GetGUID(), KELTO_GUID_UNREGISTERED);
}

// ---------------------------------------------------------------------------
// The game cycle: a dedicated host on 127.0.0.1 runs games for a test peer.

namespace
{
// Global because the callback is a plain function without a context of the test's own. It has to
// be cleared for each test.
std::vector<u32> g_auStatesEntered;
void RecordLobbyState(int iEvent, const void*)
{
    // Takes the state from the system and not from the event, so it relies on the new state being
    // set before the event is sent.
    if (iEvent == KELTO_LOBBY_EVENT_LOBBY_STATE)
        g_auStatesEntered.push_back(Kelto_Lobby_System::GetState());
}
} // namespace

// Runs whole games on the steered platform lobby and records each state as it is entered. The
// system is told to return to the lobby after a game, which the cycle tests build on. ClientLobby
// sets up the other side: a client's view of a lobby, without a host behind it.
class LobbyCycleTest : public LobbyStateTest
{
protected:
    void SetUp() override
    {
        LobbyStateTest::SetUp();
        // Cleared after the base set-up, so that the record starts with what the test itself does.
        g_auStatesEntered.clear();
        Kelto_Lobby_System::SetProjectEventCallback(&RecordLobbyState);
        Kelto_Lobby_System::SetReturnToLobbyAfterGame(true);
    }
    void TearDown() override
    {
        // The callback goes first, so the states passed while the link comes down are not
        // recorded.
        Kelto_Lobby_System::SetProjectEventCallback(nullptr);
        Kelto_Lobby_System::SetReturnToLobbyAfterGame(false);
        LobbyStateTest::TearDown();
    }
    // Steps until the lobby reaches the state, at most uLimit frames.
    bool StepTo(u32 eState, u32 uLimit = 16)
    {
        // The state is tested before each frame, so nothing runs if it is already there. The
        // default of 16 frames is 2 s. A state that is entered and left within one frame goes
        // unnoticed here, and for that the recorded list is the better witness.
        for (u32 u = 0; u < uLimit && Kelto_Lobby_System::GetState() != eState; ++u)
            Steps(1);
        return Kelto_Lobby_System::GetState() == eState;
    }
    // Every player connects to the game as soon as it initialises.
    void StartAndPlay()
    {
        Kelto_Lobby_System::RequestStartGame();
        ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INITIALISING_GAME));
        // The host waits in Initialising until its players have GUIDs. No game connection exists
        // in these tests, so the flag is set by hand.
        for (u32 u = 0; u < Kelto_Lobby_System::GetNumPlayers(); ++u)
            Kelto_Lobby_System::GetPlayer(u)->SetGUIDAssigned(1);
        ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PLAYING_GAME));
        // One more frame lets the Playing state run once before a test ends the game.
        Steps(1);
    }
    struct PlayerSpec
    {
        u32 uClientID;
        // Goes into the player's host score. The higher value is preferred when a new host is
        // chosen, as the migration tests show.
        s8 cBand;
        bool bLocal;
    };
    // A client's lobby, handed to the system with an unconnected client socket and
    // these players, all on team 0; the local one carries this machine's player ID.
    static Kelto_LAN_Lobby* ClientLobby(std::initializer_list<PlayerSpec> axPlayers)
    {
        // Not deleted here: SetLobby hands the object to the lobby system, and the returned
        // pointer is for changing it while the lobby lasts.
        auto* pxLobby = new Kelto_LAN_Lobby(4, 0, Kelto_Lobby_Attributes(), 0);
        pxLobby->InitialisePlayers();
        pxLobby->SetNumTeams(2);
        Kelto_Lobby_System::SetLobby(pxLobby);
        // No host socket and one client socket make this process a client of the lobby, although
        // nothing is connected.
        Kelto_Lobby_System::SetSockets(nullptr, Kelto_NetUtilities::CreateReliableSocket(false));
        Kelto_NetPlayerID xLocal;
        EXPECT_TRUE(Kelto_NetUtilities::GetLocalPlayerID(&xLocal));
        for (const PlayerSpec& rx : axPlayers)
        {
            Kelto_Lobby_PlayerData xData;
            xData.uClientID = rx.uClientID;
            xData.cHostScore = rx.cBand;
            xData.ucTeam = 0;
            // A different first byte per player keeps the IDs apart. For the local player the
            // eight bytes copied next replace it, and the system recognises its own player by
            // them.
            xData.aucConnectIdentity[0] = (u8)rx.uClientID;
            if (rx.bLocal)
                std::memcpy(xData.aucConnectIdentity, &xLocal.m_auWords[0], 8);
            EXPECT_NE(pxLobby->AddPlayer(xData), nullptr);
        }
        return pxLobby;
    }
    // The game state of every lobby UPDATE the peer has received so far.
    static std::vector<u8> GameStatesSeen(TcpPeer& rxPeer)
    {
        // Collects what has arrived and then goes through the whole stream from the start, so each
        // call returns the full history. The size check makes sure that byte 8, the game state,
        // exists.
        rxPeer.Drain();
        std::vector<u8> auc;
        for (const Message& rx : rxPeer.Messages())
            if (rx.usID == KELTO_MSG_LOBBY_UPDATE && rx.aucBody.size() == 72)
                auc.push_back(rx.aucBody[8]);
        return auc;
    }
};

TEST_F(LobbyCycleTest, AHostRunsAGameFromPreGameBackToPreGameAndItsPeerSeesEveryStep)
{
    Host(4);
    TcpPeer xPeer(Kelto_Lobby_System::GetHostPort());
    ASSERT_EQ(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
    EXPECT_TRUE(Kelto_Lobby_System::CanStartGame()) << "a dedicated host starts with an empty team";
    // Leaves out the states passed while hosting, so the list compared at the end begins with the
    // request to start.
    g_auStatesEntered.clear();

    Kelto_Lobby_System::RequestStartGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INITIALISING_GAME));
    // A full second changes nothing: without the peer's GUID the host stays where it is, far below
    // its 30 s limit.
    Steps(8);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INITIALISING_GAME) << "waits for the peer's GUID";
    EXPECT_FALSE(Kelto_Lobby_System::IsGameRunning());
    Kelto_Lobby_System::GetPlayer(0)->SetGUIDAssigned(1);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PLAYING_GAME));
    EXPECT_TRUE(Kelto_Lobby_System::IsGameRunning());
    EXPECT_TRUE(Kelto_Lobby_System::IsLocalPlayerInGame());
    Steps(1);

    // Read before the end of the game, because ending it moves the round on. The cast in the
    // comparison lets 255 be followed by 0, as in the byte that is sent.
    const u8 ucRound = Kelto_Lobby_System::GetLobby()->GetRound();
    // The outcome is stated before the game is ended. By the post-game it has been used up and is
    // unset again.
    Kelto_Lobby_System::CompletedGame(true);
    Kelto_Lobby_System::EndGame();
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->GetRound(), (u8)(ucRound + 1));
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_POST_GAME));
    EXPECT_EQ(Kelto_Lobby_System::GetGameCompletionStatus(), KELTO_LOBBY_GAME_COMPLETION_UNSET);
    // The post-game does not end by itself. This call releases it, and false means that no further
    // game follows at once.
    Kelto_Lobby_System::LeavePostGameState(false);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PRE_GAME));
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), 0);
    EXPECT_FALSE(Kelto_Lobby_System::IsGameInProgress());
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u) << "the peer stays for the next game";

    // The order in which the states were entered, including those that last a single frame.
    EXPECT_EQ(g_auStatesEntered,
              (std::vector<u32>{KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS, KELTO_LOBBY_STATE_INITIALISING_GAME,
                                KELTO_LOBBY_STATE_STARTING_GAME, KELTO_LOBBY_STATE_PLAYING_GAME,
                                KELTO_LOBBY_STATE_ENDING_GAME, KELTO_LOBBY_STATE_POST_GAME,
                                KELTO_LOBBY_STATE_RETURNING_TO_LOBBY, KELTO_LOBBY_STATE_PRE_GAME}));
    std::vector<u8> aucSeen;
    PumpUntilLobbysystemHost([&] { Pump(); }, [&] {
        aucSeen = GameStatesSeen(xPeer);
        // Six updates are expected: the one sent at the join and one for each change of the game
        // state. Waiting for players, the post-game and the return to the lobby add none, as the
        // expected list shows.
        return aucSeen.size() >= 6;
    });
    EXPECT_EQ(aucSeen, (std::vector<u8>{KELTO_LOBBY_GAMESTATE_INVALID, KELTO_LOBBY_GAMESTATE_INITIALISING,
                                        KELTO_LOBBY_GAMESTATE_STARTING, KELTO_LOBBY_GAMESTATE_PLAYING,
                                        KELTO_LOBBY_GAMESTATE_ENDING, KELTO_LOBBY_GAMESTATE_INVALID}));
}

// GUIDs start again at the first each match: a new match forgets the last one's, so that a
// member that does not join this match holds nobody's GUID (another player may have it now).
TEST_F(LobbyCycleTest, ANewMatchForgetsTheGUIDsOfTheMatchBefore)
{
    Host(4);
    TcpPeer xPeer(Kelto_Lobby_System::GetHostPort());
    ASSERT_EQ(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
    StartAndPlay();
    Kelto_Lobby_Player* pxPeer = Kelto_Lobby_System::GetPlayer(0);
    // Gives the member a GUID as a real join to the game would, so that there is something to
    // forget.
    pxPeer->SetGUID(1001);
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->FindPlayerHoldingGUID(1001), pxPeer);
    Kelto_Lobby_System::CompletedGame(true);
    Kelto_Lobby_System::EndGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_POST_GAME));
    Kelto_Lobby_System::LeavePostGameState(false);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PRE_GAME));
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->FindPlayerHoldingGUID(1001), pxPeer) << "its match's GUID until the next";

    Kelto_Lobby_System::RequestStartGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INITIALISING_GAME));
    // The reset happens at the start of the new match and not at the end of the old one: the
    // look-up still worked in Pre Game just above.
    EXPECT_EQ(pxPeer->GetGUID(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxPeer->HoldsGUID(1001));
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->FindPlayerHoldingGUID(1001), nullptr);
    EXPECT_EQ(Kelto_Lobby_System::GetLobby()->FindPlayerByGUID(1001), nullptr);
}

TEST_F(LobbyCycleTest, EndingTimesOutIntoPostGameWhichThenEndsTheLobby)
{
    Host(4);
    // The platform never reports the game as ended, so Ending Game has to run into its own limit.
    g_xScript.bGameEnded = false;
    StartAndPlay();
    Kelto_Lobby_System::CompletedGame(false);
    Kelto_Lobby_System::EndGame();
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_ENDING_GAME);
    // 479 steps are 59.875 s, and one more makes the full 60 s.
    Steps(479);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_ENDING_GAME);
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_POST_GAME) << "60 s: on to the post-game anyway";
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_TIMEOUT);
    // The error does not hurry the post-game along: it still waits to be released by the project.
    Steps(8);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_POST_GAME) << "waits for the project";
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_System::LeavePostGameState(false);
    // The fixture asked for a return to the lobby after the game, but the stored time-out takes
    // precedence and the lobby is terminated with that same error.
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_TERMINATING) << "the error forbids returning";
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_TIMEOUT);
    EXPECT_TRUE(xCapture.Has("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT"));
}

TEST_F(LobbyCycleTest, PostGameWaitsForTheProjectThenFifteenSecondsForPlayersStillInTheGame)
{
    Host(4);
    TcpPeer xPeer(Kelto_Lobby_System::GetHostPort());
    ASSERT_EQ(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
    StartAndPlay();
    // The player counts as still in the game and never reports back, so the host has somebody to
    // wait for.
    Kelto_Lobby_System::GetPlayer(0)->SetInGame(1);
    Kelto_Lobby_System::CompletedGame(true);
    Kelto_Lobby_System::EndGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_POST_GAME));
    // 800 steps are 100 s, far more than the 15 s wait for players. That wait therefore has not
    // started before the release.
    Steps(800);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_POST_GAME) << "100 s, never released";
    EXPECT_FALSE(Kelto_Lobby_System::IsPostGameFinished());

    // Released with the next game to follow: the 15 s for the player still in the game count from here.
    Kelto_Lobby_System::LeavePostGameState(true);
    // 119 steps are 14.875 s, and the next one completes the 15 s. The host then goes on without
    // the player.
    Steps(119);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_POST_GAME);
    Kelto_TestAssertCapture xCapture;
    Steps(1);
    EXPECT_TRUE(xCapture.Has("Post Game: Host timed out waiting for Client(s)"));
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_RETURNING_TO_LOBBY);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PRE_GAME));
    // Releasing with true asked for another game, so Pre Game lasts no longer than a frame.
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS)
        << "the host starts the next game at once";
}

TEST_F(LobbyCycleTest, InitialisingRemovesPlayersWithoutAGUIDOnlyWhenTheAddressIsReady)
{
    struct Case
    {
        const char* szName;
        bool bAddressReady;
        u32 eAfter;
        s32 iError;
    };
    const Case axCases[] = {
        {"address ready: the player goes, the game starts", true, KELTO_LOBBY_STATE_STARTING_GAME, 0},
        {"no address: the lobby ends", false, KELTO_LOBBY_STATE_TERMINATING, KELTO_NDR_TIMEOUT},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        g_xScript.bGameAddressReady = rxCase.bAddressReady;
        // Holds the lobby in Starting Game if it gets there. Otherwise it could move on within the
        // same frame and the expected state would be missed.
        g_xScript.bGameStarted = false;
        Host(4);
        // Held by pointer so that the first case can close its connection before the lobby is
        // left.
        auto pxPeer = std::make_unique<TcpPeer>(Kelto_Lobby_System::GetHostPort());
        TcpPeer& xPeer = *pxPeer;
        ASSERT_EQ(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
        Kelto_Lobby_System::RequestStartGame();
        ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INITIALISING_GAME));
        // The member's lobby connection is alive (a keep-alive every 2 s): it is late, not stalled.
        for (u32 u = 0; u < 239; ++u)
        {
            // Every 16th frame is one keep-alive in 2 s, well inside the 10 s after which a silent
            // member is no longer waited for.
            if (u % 16 == 0)
                xPeer.Send(TcpFrame(KELTO_TCP_MESSAGE_KEEPALIVE, {}));
            Steps(1);
        }
        EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INITIALISING_GAME);
        EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u);
        Kelto_TestAssertCapture xCapture;
        // The 240th frame completes the 30 s. With an address ready the missing player is at fault
        // and is removed, and without one the host cannot run a game at all.
        Steps(1);
        EXPECT_EQ(Kelto_Lobby_System::GetState(), rxCase.eAfter) << "30 s";
        EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), rxCase.iError);
        if (rxCase.bAddressReady)
        {
            EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 0u);
            // Drain returns false once the host has closed the connection, so this waits for the
            // close itself and not for a message.
            EXPECT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] { return !xPeer.Drain(); })) << "its connection is closed";
            pxPeer.reset();
            EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
        }
        PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; });
        // The next case hosts again, which needs the lobby to be fully gone.
        ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID) << Kelto_Lobby_System::GetErrorCode();
    }
}

// A member whose lobby connection falls silent (a machine that stalled as the match starts) holds
// the start no longer than a stalled game connection holds a running match: once it has been
// silent 10 s the start goes on, and the member stays in the lobby with the join time of a member
// who joins the running game. One that still sends is waited for (the test before).
TEST_F(LobbyCycleTest, InitialisingGoesOnWithoutAMemberWhoseLobbyConnectionIsSilent)
{
    g_xScript.bGameAddressReady = true;
    g_xScript.bGameStarted = false;
    Host(4);
    auto pxPeer = std::make_unique<TcpPeer>(Kelto_Lobby_System::GetHostPort());
    TcpPeer& xPeer = *pxPeer;
    ASSERT_EQ(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
    Kelto_Lobby_System::RequestStartGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INITIALISING_GAME));
    // The member's last bytes: a keep-alive as the start begins; 10 s on from it are 80 frames.
    xPeer.Send(TcpFrame(KELTO_TCP_MESSAGE_KEEPALIVE, {}));
    u32 uSteps = 0;
    // Stops after 240 frames, the 30 s limit for a member that still sends, so a start that never
    // goes on fails the checks below instead of looping for ever.
    while (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INITIALISING_GAME && uSteps < 240)
    {
        Steps(1);
        ++uSteps;
    }
    // 10 s are 80 frames. The two frames of room above allow for the moment at which the host
    // reads the last keep-alive.
    EXPECT_LE(uSteps, 82u) << "the start waited for the silent member";
    EXPECT_GE(uSteps, 80u) << "the start went on before the member was silent 10 s";
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_STARTING_GAME);
    ASSERT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u) << "the stalled member was removed";
    const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetLobby()->GetPlayer(0);
    ASSERT_NE(pxMember, nullptr);
    // The member keeps its place and gets a long join time, so the lobby does not remove it soon
    // after the start for not being in the game.
    EXPECT_GT(pxMember->GetJoinTimer(), 80.0f) << "the member has no time to join the running game";
    // True here means that the connection is still open, whether or not anything arrived.
    EXPECT_TRUE(xPeer.Drain()) << "its lobby connection was closed";
    pxPeer.reset();
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; });
}

TEST_F(LobbyCycleTest, RegisteringRemovesUnregisteredPlayersWithTenSecondsLeftThenTheLanHostMovesOn)
{
    // Ranked lobbies put the Registering state between waiting for players and initialising. The
    // setting is static, so the test switches it off again at its end.
    Kelto_Lobby_System::SetUseRankedLobbies(true);
    Host(4);
    TcpPeer xPeer(Kelto_Lobby_System::GetHostPort());
    ASSERT_EQ(Join(xPeer, ConnectData(u"Peer", u""), 5).size(), 5u);
    Kelto_Lobby_System::RequestStartGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_REGISTERING));
    EXPECT_EQ(Kelto_Lobby_System::GetGameState(), (u8)KELTO_LOBBY_GAMESTATE_REGISTERING);
    // The state starts with 20 s: 79 steps leave 20 - 9.875 = 10.125 s, and one more reaches the
    // 10 s at which unregistered players are removed.
    Steps(79);
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u) << "10.125 s left";
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 0u) << "10 s left";
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_REGISTERING) << "the frame that removed them";
    // A LAN has nothing to register with: the host counts as registered on the next frame.
    Steps(1);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INITIALISING_GAME);
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; }));
    Kelto_Lobby_System::SetUseRankedLobbies(false);
}

// A player host whose own band is the best keeps hosting: the pre-game
// migration ends on the next frame with every socket still open.
TEST_F(LobbyCycleTest, AHostWithTheBestBandLeavesAPreGameMigrationAtOnce)
{
    Kelto_Lobby_Attributes xAttributes;
    Kelto_Lobby_System::CreateLobby(4, 0, 2, &xAttributes);
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }));
    const u32 uHostID = Kelto_Lobby_System::GetLobby()->GetHostClientID();
    // Forces the migration without a lost host. This process is the only player and so has the
    // best band, and neither side of the migration needs to start.
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_MIGRATING_PREGAME);
    EXPECT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE);
    EXPECT_EQ(Kelto_Lobby_System::GetClientMigrationState(), (u32)KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE);
    Steps(1);
    // Once over, a pre-game migration leads into the start of the game and not back to Pre Game.
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INITIALISING_GAME);
    EXPECT_EQ(Kelto_Lobby_System::GetPreMigrationState(), (u32)KELTO_LOBBY_STATE_INVALID);
    EXPECT_TRUE(Kelto_Lobby_System::IsHost());
    ASSERT_NE(Kelto_Lobby_System::GetLocalPlayer(), nullptr);
    // The unchanged client ID shows that the host did not reconnect to itself. A reconnection
    // would have given it a new one.
    EXPECT_EQ(Kelto_Lobby_System::GetLocalPlayer()->GetClientID(), uHostID) << "its own connection is untouched";
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; });
}

// A client of a player-hosted lobby loses its host; having the best band left, it
// hosts on 127.0.0.1, reconnects its own client to itself, drops the player
// that never comes back after 20 s and carries on in Pre Game as the host.
TEST_F(LobbyCycleTest, AClientWithTheBestBandTakesOverALostHost)
{
    // Uses port 0 in place of the default while this process becomes a host; the default is put
    // back at the end, since the setting is static.
    Kelto_Lobby_System::SetHostPort(0);
    // Player 5 is the host about to be lost. Of the two that remain, the local player 7 with band
    // 3 beats player 9 with band 2, so this process has to take over.
    Kelto_LAN_Lobby* pxLobby = ClientLobby({{5, 6, false}, {7, 3, true}, {9, 2, false}});
    pxLobby->SetHostClientID(5);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    ASSERT_TRUE(Kelto_Lobby_System::CanMigrate());

    Kelto_Lobby_System::OnHostDisconnected(KELTO_RSDR_TIMEOUT);
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_MIGRATING_DEADHOST);
    ASSERT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING);
    ASSERT_TRUE(Kelto_Lobby_System::IsHost());
    const Kelto_Lobby_Player* pxMe = Kelto_Lobby_System::GetLocalPlayer();
    ASSERT_NE(pxMe, nullptr);
    // The local player's client ID is 0 until its own client has connected to the new host socket.
    // The player object stays the same throughout, so the pointer taken before can be watched.
    ASSERT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [&] { return pxMe->GetClientID() != 0; })) << "its own reconnection";
    EXPECT_EQ(pxLobby->GetHostClientID(), pxMe->GetClientID());
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 2u) << "player 9 may still come back";

    // 200 steps are 25 s, enough for the 20 s given to missing players and a few frames more.
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PRE_GAME, 200));
    EXPECT_EQ(Kelto_Lobby_System::GetNumPlayers(), 1u) << "player 9 never came back";
    EXPECT_EQ(Kelto_Lobby_System::GetLocalPlayer(), pxMe);
    EXPECT_TRUE(Kelto_Lobby_System::IsHost());
    // Besides the state, the migration's own records have to be back at none, or a later loss of a
    // host would start from old values.
    EXPECT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE);
    EXPECT_EQ(Kelto_Lobby_System::GetClientMigrationState(), (u32)KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE);
    EXPECT_EQ(Kelto_Lobby_System::GetPreMigrationState(), (u32)KELTO_LOBBY_STATE_INVALID);
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), 0);
    EXPECT_TRUE(Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT));
    PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID; });
    Kelto_Lobby_System::SetHostPort(KELTO_LOBBY_DEFAULT_PORT);
}

// A client follows its host into the game and waits for it there as long as
// it takes; only a client that joined a running game, and has no host step to
// follow, gives up after 30 s.
TEST_F(LobbyCycleTest, OnlyAClientJoiningAGameInProgressTimesOutWhileInitialising)
{
    struct Case
    {
        const char* szName;
        bool bJoiningInProgress;
        u32 eAfter;
    };
    const Case axCases[] = {
        {"following the host", false, KELTO_LOBBY_STATE_INITIALISING_GAME},
        {"joining a running game", true, KELTO_LOBBY_STATE_TERMINATING},
    };
    // The game's address never becomes ready, so neither client can get beyond Initialising, and
    // only the time-out can make a difference between them.
    g_xScript.bGameAddressReady = false;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_LAN_Lobby* pxLobby = ClientLobby({});
        if (rxCase.bJoiningInProgress)
        {
            // The round seen at the join is the running game's.
            pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_PLAYING);
            // Passing from the late initialisation into Pre Game with the game already Playing is
            // what marks this client as one that joined a running game.
            Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PLATFORM_LATE_INIT);
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
            ASSERT_TRUE(Kelto_Lobby_System::CanStartGame());
            Kelto_Lobby_System::RequestStartGame();
        }
        else
        {
            Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
            // The host's game state changes after this client is in Pre Game, and that change
            // alone makes it follow.
            pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_INITIALISING);
        }
        ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INITIALISING_GAME));
        // 239 steps are 29.875 s, so both clients are still waiting. The next frame reaches 30 s
        // and separates them.
        Steps(239);
        EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INITIALISING_GAME);
        Kelto_TestAssertCapture xCapture;
        Steps(1);
        EXPECT_EQ(Kelto_Lobby_System::GetState(), rxCase.eAfter) << "30 s";
        if (rxCase.bJoiningInProgress)
            EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_TIMEOUT);
        else
        {
            // Another 10 s for the client that follows its host, to show that its limit is not
            // merely a later one of 40 s.
            Steps(80);
            EXPECT_EQ(Kelto_Lobby_System::GetState(), rxCase.eAfter) << "40 s";
            Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
        }
        // 100 steps are 12.5 s, more than the 10 s that Terminating may take. The next case needs
        // the system to be Invalid again.
        ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INVALID, 100));
    }
}

// After a game a client stays in the post-game until the project releases it
// and its host has left the game (the host's lobby data no longer shows the
// ended round), then returns to the lobby with it.
TEST_F(LobbyCycleTest, AClientLeavesThePostGameOnlyOnceReleasedAndItsHostIsBack)
{
    Kelto_LAN_Lobby* pxLobby = ClientLobby({});
    // Leaving the lobby for a running game remembers its round.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_PLAYING);
    // ChangeState is used here because the step out of Pre Game is what stores the round. The
    // later comparison with the host's round depends on it.
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);
    // The host ended the game: a new round, game state Ending.
    pxLobby->IncrementRound();
    pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_ENDING);
    Kelto_Lobby_System::CompletedGame(false);
    Kelto_Lobby_System::EndGame();
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_POST_GAME));
    // 50 s without a release: for a client, too, the post-game has no limit of its own.
    Steps(400);
    EXPECT_FALSE(Kelto_Lobby_System::IsLocalPlayerInGame());
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_POST_GAME) << "not released";
    Kelto_Lobby_System::LeavePostGameState(true);
    // Released now, the client waits another 5 s because the game state it last saw from its host
    // is still Ending.
    Steps(40);
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_POST_GAME) << "the host is not back";
    // Stands in for the host's next lobby update. It is the second of the two conditions, and the
    // client leaves within a few frames.
    pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_INVALID);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_PRE_GAME));
    EXPECT_EQ(g_auStatesEntered.back(), (u32)KELTO_LOBBY_STATE_PRE_GAME);
    EXPECT_EQ(g_auStatesEntered[g_auStatesEntered.size() - 2], (u32)KELTO_LOBBY_STATE_RETURNING_TO_LOBBY);
    Steps(2);
    // The release with true would make a host start again at once. A client stays in Pre Game and
    // waits for its host's step.
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_PRE_GAME) << "a client never starts the next game";
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), 0);
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INVALID, 100));
}

// A port on 127.0.0.1 that nothing listens on.
static u16 UnusedLoopbackPort()
{
    // Binding to port 0 makes the system choose a free port, and getsockname tells which one. The
    // socket never listens and is closed again, so a connection to that port is refused. The
    // result is 0 if either call fails.
    const int iSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in x = RawPeer::Loopback(0);
    socklen_t uLength = sizeof(x);
    u16 usPort = 0;
    if (::bind(iSocket, reinterpret_cast<sockaddr*>(&x), sizeof(x)) == 0 &&
        ::getsockname(iSocket, reinterpret_cast<sockaddr*>(&x), &uLength) == 0)
        usPort = ntohs(x.sin_port);
    ::close(iSocket);
    return usPort;
}

// With migration in game allowed, a client that loses its host during a game
// and cannot reach the announced successor ends the game normally: Ending Game
// with the host's loss recorded, not a dropped lobby.
TEST_F(LobbyCycleTest, AFailedDeadHostMigrationEndsTheRunningGame)
{
    // The successor is announced at once but cannot be reached, so the client's attempt to
    // reconnect is bound to fail.
    g_xScript.usNewHostPort = UnusedLoopbackPort();
    ASSERT_NE(g_xScript.usNewHostPort, 0u);
    Kelto_Lobby_System::SetHostMigrationSettings(true, true, false, false);
    // The local player has the lowest band, so it does not become the host itself. With player 5
    // lost, player 9 is the one to take over, and this client has to reach it.
    Kelto_LAN_Lobby* pxLobby = ClientLobby({{5, 4, false}, {9, 4, false}, {7, 1, true}});
    pxLobby->SetHostClientID(5);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_STARTING_GAME);
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);

    // The reason given here is the one the game should end with, not the later failure to connect.
    Kelto_Lobby_System::OnHostDisconnected(KELTO_RSDR_SERVERQUIT);
    ASSERT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_MIGRATING_DEADHOST);
    EXPECT_EQ(Kelto_Lobby_System::GetHostMigrationState(), (u32)KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE)
        << "player 9 takes over";
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(PumpUntilLobbysystemHost([&] { Pump(); }, [] { return Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_MIGRATING_DEADHOST; }));
    EXPECT_EQ(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_ENDING_GAME);
    EXPECT_EQ(Kelto_Lobby_System::GetErrorCode(), KELTO_NDR_SERVERQUIT);
    // The game counts as completed although the host was lost, so the normal end of a game
    // follows.
    EXPECT_EQ(Kelto_Lobby_System::GetGameCompletionStatus(), KELTO_LOBBY_GAME_COMPLETION_COMPLETED);
    // Losing a host and failing to reach the next one are the network's doing, so they may be
    // noted but must not raise an assertion report.
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    ASSERT_TRUE(StepTo(KELTO_LOBBY_STATE_INVALID, 100));
}
