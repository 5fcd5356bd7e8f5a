#include <gtest/gtest.h>

#include <netinet/in.h>

#include <memory>
#include <string>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto_nettransport_test_support.h"

using namespace kelto_network_test;
using namespace kelto_transport_test;

namespace
{
const u32 LOOPBACK = 0x0100007Fu;
const u32 TAG = 513500075u;

// A host's reply as the format lays it out, addressed back to the requester.
Bytes HostReply(const std::u16string& sName, u8 ucPlayers, u8 ucMax, u16 usRequesterPort, u32 uSessionID = 77,
                u16 usSessionDataSize = 136)
{
    Bytes auc;
    PutU16(auc, 0xF001);
    PutU16(auc, 54);
    PutU32(auc, TAG);
    PutU32(auc, uSessionID);
    PutU16(auc, usSessionDataSize);
    for (u32 u = 0; u < 32; ++u)
        PutU16(auc, u < sName.size() ? (u16)sName[u] : 0);
    auc.push_back(ucPlayers);
    auc.push_back(ucMax);
    auc.resize(144 - 4, 0);
    PutU32(auc, LOOPBACK);
    PutU16(auc, 0);
    PutU16(auc, usRequesterPort);
    for (u32 u = 0; u < usSessionDataSize; ++u)
        auc.push_back((u8)(u + ucPlayers));
    return Datagram(0, auc);
}

std::u16string Utf16At(const Bytes& rauc, size_t uAt, size_t uCharacters)
{
    std::u16string s;
    for (size_t u = 0; u < uCharacters; ++u)
        s.push_back((char16_t)GetU16(rauc, uAt + 2 * u));
    return s;
}
} // namespace

class LanGameFinder : public TransportFixture
{
protected:
    // Requests go to loopback: no test datagram leaves this machine.
    void SetUp() override
    {
        Kelto_LanGameFinder::SetEnumHostsAddress(Kelto_NetAddress(htonl(INADDR_LOOPBACK)));
        TransportFixture::SetUp();
        // Each test sees its notes from the first, whatever ran before it in this process.
        Kelto_NetNotes::ResetAll();
        // A LAN lobby of an earlier test names the host after its user; replies carry the name a process starts with.
        Kelto_Network::SetHostName(u"host");
        Kelto_LanGameFinder::GetReplyPace().Reset();
    }
    void TearDown() override
    {
        Kelto_LanGameFinder::SetEnumHostsAddress(Kelto_NetAddress(Kelto_NetAddress::BROADCAST));
        Kelto_NetTransport_System::StopSessionSearch();
        if (Kelto_Network_Session_System::IsInitialised())
            Kelto_Network_Session_System::Shutdown();
        TransportFixture::TearDown();
    }
    // This server also searches; its requests go to the usual ports on loopback.
    void StartSearch()
    {
        Kelto_Network_Session_System::Initialise(false);
        Kelto_TestAssertCapture xCapture;
        Kelto_NetTransport_System::StartSessionSearch(false);
    }
};

// A 20-byte request of this game draws the 288-byte reply; anything else draws nothing.
TEST_F(LanGameFinder, HostAnswersEnumerationRequests)
{
    ASSERT_TRUE(StartServer(true));
    // The report is limited for the whole process: from its first, this test's requests are all written.
    Kelto_LanGameFinder::GetRequestReportLimiter().Reset();
    ASSERT_TRUE(Kelto_NetTransport_System::IsAnsweringEnumHosts());
    RawPeer xPeer;
    xPeer.SendTo(m_usPort, EnumRequest());
    Pump();
    const std::vector<Bytes> ax = xPeer.Take();
    ASSERT_EQ(ax.size(), 1u);
    const Bytes& rx = ax[0];
    ASSERT_EQ(rx.size(), 288u);
    EXPECT_EQ(GetU16(rx, 0), 0);
    EXPECT_TRUE(HasValidChecksum(rx));
    EXPECT_EQ(GetU16(rx, 4), 0xF001);
    EXPECT_EQ(GetU16(rx, 6), 54);
    EXPECT_EQ(GetU32(rx, 8), TAG);
    EXPECT_EQ(GetU32(rx, 12), Kelto_NetTransport_System::GetSessionID());
    EXPECT_NE(GetU32(rx, 12), 0u);
    EXPECT_EQ(GetU16(rx, 16), 136);
    EXPECT_EQ(Utf16At(rx, 18, 32), std::u16string(u"host") + std::u16string(28, u'\0'));
    EXPECT_EQ(rx[82], 0) << "a dedicated server has no players";
    EXPECT_EQ(rx[83], 16);
    EXPECT_EQ(rx[84], 0);
    EXPECT_EQ(GetU16(rx, 86), 0);
    EXPECT_EQ(GetU32(rx, 144), LOOPBACK);
    EXPECT_EQ(GetU16(rx, 150), xPeer.Port());
    EXPECT_EQ(rx[152], 136) << "the session block starts with its size";

    Bytes aucBadChecksum = EnumRequest();
    aucBadChecksum[2] ^= 0x5A;
    const Bytes aucRequest = EnumRequest();
    Bytes aucLong = aucRequest;
    aucLong.push_back(0);
    const struct
    {
        const char* szName;
        Bytes auc;
    } axIgnored[] = {
        {"19 bytes", Bytes(aucRequest.begin(), aucRequest.end() - 1)},
        {"21 bytes", aucLong},
        {"wrong tag", EnumRequest(54, TAG + 1)},
        {"wrong game id", EnumRequest(55)},
        {"wrong checksum", aucBadChecksum},
        {"requester has a lobby", EnumRequest(54, TAG, 1)},
    };
    for (const auto& rxCase : axIgnored)
    {
        SCOPED_TRACE(rxCase.szName);
        xPeer.SendTo(m_usPort, rxCase.auc);
        Pump();
        EXPECT_TRUE(xPeer.Take().empty());
    }

    // A request that claims a source outside the local network draws no reply; one from loopback does.
    {
        Kelto_TestAssertCapture xCapture;
        Bytes auc = EnumRequest();
        Kelto_NetSocket* pxSocket = Kelto_NetTransport_System::GetSocket();
        pxSocket->ProcessReceivedPacket(auc.data(), (u32)auc.size(), Kelto_NetAddress(0x08080808u), 4000);
        EXPECT_FALSE(xCapture.Has("Received enum hosts request"));
        pxSocket->ProcessReceivedPacket(auc.data(), (u32)auc.size(), Kelto_NetAddress(LOOPBACK), xPeer.Port());
        EXPECT_TRUE(xCapture.Has("Received enum hosts request from 127.0.0.1:" + std::to_string(xPeer.Port()) +
                                 " with 20 bytes of data."));
        EXPECT_EQ(xPeer.Take().size(), 1u);
    }

    Kelto_NetTransport_System::SetAnswerEnumHosts(false);
    xPeer.SendTo(m_usPort, EnumRequest());
    Pump();
    EXPECT_TRUE(xPeer.Take().empty()) << "a host that does not answer enumerations";
}

// A flood of requests from one address draws that address's burst and then its rate, and no
// more; the pace of another address is its own.
TEST_F(LanGameFinder, RepliesArePacedPerAddress)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    const Bytes aucRequest = EnumRequest();
    Kelto_NetSocket* pxSocket = Kelto_NetTransport_System::GetSocket();
    const auto Flood = [&](u32 uAddress, u32 uCount) {
        Kelto_TestAssertCapture xCapture;
        for (u32 u = 0; u < uCount; ++u)
            pxSocket->ProcessReceivedPacket(aucRequest.data(), (u32)aucRequest.size(), Kelto_NetAddress(uAddress),
                                            xPeer.Port());
    };
    Flood(LOOPBACK, 1000);
    EXPECT_EQ(xPeer.Take().size(), 10u) << "the burst of one address";
    // 192.168.1.5, whose replies the test cannot read, leaves loopback's pace as it was.
    Flood(0x0501A8C0u, 1000);
    Flood(LOOPBACK, 1000);
    EXPECT_TRUE(xPeer.Take().empty()) << "the address's pace is spent";
    EXPECT_EQ(Kelto_LanGameFinder::GetReplyPace().GetNumberRefused(), 3000u - 20u);
    Pump(1.0);
    Flood(LOOPBACK, 1000);
    EXPECT_EQ(xPeer.Take().size(), 5u) << "a second later, the address's rate";
}

// The pace itself: per address its burst, then its rate; in all, across many addresses, the
// common burst and rate; a long pause fills the buckets again.
TEST(LanGameFinderReplyPace, EachAddressAndAllTakeTheirBurstThenTheirRate)
{
    struct Case
    {
        const char* szName;
        u32 uAddresses; // requests go round this many addresses
        u32 uRequests;  // in each of the steps
        u32 uStepMs;    // between steps
        u32 uSteps;
        u32 uAllowed;
    };
    const Case axCases[] = {
        {"one address at once", 1, 1000, 0, 1, 10},
        {"one address for ten seconds", 1, 100, 100, 101, 10 + 5 * 10},
        {"a thousand addresses at once", 1000, 5000, 0, 1, 200},
        {"a thousand addresses for five seconds", 1000, 1000, 100, 51, 200 + 200 * 5},
        {"two addresses, 3 a second each", 2, 1, 167, 120, 120},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_LanGameFinder_ReplyPace xPace;
        u32 uAllowed = 0, uAt = 0, uNow = 50000;
        for (u32 uStep = 0; uStep < rxCase.uSteps; ++uStep, uNow += rxCase.uStepMs)
            for (u32 u = 0; u < rxCase.uRequests; ++u, ++uAt)
                uAllowed += xPace.Allow(0x0000000Au + ((uAt % rxCase.uAddresses) << 8), uNow) ? 1 : 0;
        // The hash may put two of the thousand addresses in one bucket, which only slows them.
        EXPECT_EQ(uAllowed, rxCase.uAllowed);
        EXPECT_EQ(xPace.GetNumberRefused(), rxCase.uRequests * rxCase.uSteps - uAllowed);
        EXPECT_TRUE(xPace.Allow(0x0000000Au, uNow + 60000)) << "after a long pause";
    }
}

// Only requests from the local network are answered: a reply is 14 times the request.
TEST(LanGameFinderAddresses, OnlyLocalNetworkSourcesAreAnswered)
{
    const struct
    {
        u8 aucOctets[4];
        bool bLocal;
    } axCases[] = {
        {{127, 0, 0, 1}, true},     {{127, 255, 1, 2}, true},   {{10, 0, 0, 1}, true},
        {{10, 255, 255, 255}, true}, {{172, 16, 0, 1}, true},   {{172, 31, 255, 254}, true},
        {{172, 15, 0, 1}, false},   {{172, 32, 0, 1}, false},   {{192, 168, 0, 1}, true},
        {{192, 169, 0, 1}, false},  {{169, 254, 3, 4}, true},   {{169, 253, 3, 4}, false},
        {{8, 8, 8, 8}, false},      {{11, 0, 0, 1}, false},     {{255, 255, 255, 255}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const auto& rxCase : axCases)
    {
        const u8* puc = rxCase.aucOctets;
        SCOPED_TRACE(std::to_string(puc[0]) + "." + std::to_string(puc[1]) + "." + std::to_string(puc[2]) + "." +
                     std::to_string(puc[3]));
        const Kelto_NetAddress xAddress((u32)puc[0] | ((u32)puc[1] << 8) | ((u32)puc[2] << 16) | ((u32)puc[3] << 24));
        EXPECT_EQ(Kelto_LanGameFinder::IsLocalNetworkAddress(xAddress), rxCase.bLocal);
    }
}

// With the usual default port one round goes to 3658 and 27015 to 27021.
TEST_F(LanGameFinder, BroadcastPorts)
{
    u16 ausPorts[KELTO_LANGAMEFINDER_NUM_PORTS];
    Kelto_LanGameFinder::GetBroadcastPorts(ausPorts);
    const u16 ausExpected[] = {3658, 27015, 27016, 27017, 27018, 27019, 27020, 27021};
    for (u32 u = 0; u < KELTO_LANGAMEFINDER_NUM_PORTS; ++u)
        EXPECT_EQ(ausPorts[u], ausExpected[u]);
}

// The searcher keeps one record per host with its ping, ignores its own reply, keeps at most 16
// hosts and drops a host silent for more than 2 seconds from the session table.
TEST_F(LanGameFinder, SearcherListsHosts)
{
    ASSERT_TRUE(StartServer(true));
    StartSearch();
    ASSERT_TRUE(Kelto_NetTransport_System::IsSessionSearchRunning());

    // The ping is the time from the broadcast to the frame that reads the reply.
    RawPeer xHost;
    xHost.SendTo(m_usPort, HostReply(u"Alpha", 2, 4, m_usPort));
    Pump(0.05);
    Kelto_NetTransport_System::UpdateSessionSearch();
    ASSERT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 1u);
    {
        const Kelto_Network_Session* pxSession = Kelto_Network_Session_System::GetSession(0);
        ASSERT_NE(pxSession, nullptr);
        EXPECT_EQ(pxSession->m_uHostAddress, LOOPBACK);
        EXPECT_EQ(pxSession->m_usPort, xHost.Port());
        EXPECT_EQ(pxSession->m_uPing, 50u);
        EXPECT_EQ(pxSession->m_uHostSessionValue, 77u);
        EXPECT_EQ(std::u16string(pxSession->m_acName), u"Alpha");
        EXPECT_EQ(pxSession->m_ucPlayers, 2);
        EXPECT_EQ(pxSession->m_ucMaxPlayers, 4);
        ASSERT_EQ(pxSession->m_auBlockSizes[1], 136u);
        EXPECT_EQ(pxSession->m_apucBlocks[1][5], 7);
        EXPECT_EQ(pxSession->m_auBlockSizes[0], 0u);
        EXPECT_EQ(pxSession->m_auBlockSizes[2], 0u);
    }

    // A second reply of the same host replaces its record.
    xHost.SendTo(m_usPort, HostReply(u"Alpha2", 3, 4, m_usPort));
    Pump(0.02);
    Kelto_NetTransport_System::UpdateSessionSearch();
    ASSERT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 1u);
    EXPECT_EQ(std::u16string(Kelto_Network_Session_System::GetSession(0)->m_acName), u"Alpha2");
    EXPECT_EQ(Kelto_Network_Session_System::GetSession(0)->m_ucPlayers, 3);

    // This server answers its own request; the reply that comes back to it is ignored.
    const Bytes aucRequest = EnumRequest();
    ASSERT_TRUE(Kelto_NetTransport_System::SendRawMessage(aucRequest.data() + 4, 16, Kelto_NetAddress(LOOPBACK),
                                                          m_usPort, false));
    Pump(0.0);
    Pump(0.0);
    Kelto_NetTransport_System::UpdateSessionSearch();
    EXPECT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 1u);

    // Sixteen hosts at most: the seventeenth is not listed.
    std::vector<std::unique_ptr<RawPeer>> axHosts;
    for (u32 u = 0; u < 16; ++u)
    {
        axHosts.push_back(std::make_unique<RawPeer>());
        axHosts.back()->SendTo(m_usPort, HostReply(u"H" + std::u16string(1, (char16_t)(u'a' + u)), 1, 4, m_usPort));
    }
    Pump(0.0);
    Kelto_NetTransport_System::UpdateSessionSearch();
    ASSERT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 16u);
    for (u32 u = 0; u < 16; ++u)
        EXPECT_NE(Kelto_Network_Session_System::GetSession(u)->m_usPort, axHosts.back()->Port());

    // Only the first host speaks again, 1.9 s on; another 0.2 s on every other host has gone.
    // (The real-time clock takes at most 0.2 s from one frame.)
    for (u32 u = 0; u < 19; ++u)
        Pump(0.1);
    xHost.SendTo(m_usPort, HostReply(u"Alpha3", 3, 4, m_usPort));
    Pump(0.0);
    Kelto_NetTransport_System::UpdateSessionSearch();
    EXPECT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 16u);
    Pump(0.1);
    Pump(0.1);
    Kelto_NetTransport_System::UpdateSessionSearch();
    ASSERT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 1u);
    EXPECT_EQ(Kelto_Network_Session_System::GetSession(0)->m_usPort, xHost.Port());
    EXPECT_EQ(std::u16string(Kelto_Network_Session_System::GetSession(0)->m_acName), u"Alpha3");
}

// Replies that fail a test are dropped; a 32-character name is kept terminated.
TEST_F(LanGameFinder, SearcherChecksReplies)
{
    ASSERT_TRUE(StartServer(true));
    StartSearch();
    RawPeer xHost;
    Bytes aucBadChecksum = HostReply(u"x", 1, 4, m_usPort);
    aucBadChecksum[2] ^= 0x5A;
    Bytes aucWrongTag = HostReply(u"x", 1, 4, m_usPort);
    aucWrongTag[8] ^= 1;
    aucWrongTag = Datagram(0, Bytes(aucWrongTag.begin() + 4, aucWrongTag.end()));
    const Bytes aucGood = HostReply(u"x", 1, 4, m_usPort);
    const Bytes aucClaimsMore = HostReply(u"x", 1, 4, m_usPort, 77, 137);
    const struct
    {
        const char* szName;
        Bytes auc;
    } axIgnored[] = {
        {"header cut short", Datagram(0, Bytes(aucGood.begin() + 4, aucGood.begin() + 20))},
        {"one byte short", Datagram(0, Bytes(aucGood.begin() + 4, aucGood.end() - 1))},
        {"session data claims more", Datagram(0, Bytes(aucClaimsMore.begin() + 4, aucClaimsMore.end() - 1))},
        {"wrong tag", aucWrongTag},
        {"wrong checksum", aucBadChecksum},
        {"from itself", HostReply(u"x", 1, 4, 0)},
    };
    for (const auto& rxCase : axIgnored)
    {
        SCOPED_TRACE(rxCase.szName);
        Bytes auc = rxCase.auc;
        if (std::string(rxCase.szName) == "from itself")
        {
            // The echoed requester is the sender itself.
            Bytes aucPayload(auc.begin() + 4, auc.end());
            aucPayload[146] = (u8)xHost.Port();
            aucPayload[147] = (u8)(xHost.Port() >> 8);
            auc = Datagram(0, aucPayload);
        }
        xHost.SendTo(m_usPort, auc);
        Pump(0.0);
        EXPECT_EQ(Kelto_NetTransport_System::GetNumSessionInfos(), 0u);
    }

    std::u16string sLong(32, u'n');
    xHost.SendTo(m_usPort, HostReply(sLong, 1, 4, m_usPort));
    Pump(0.0);
    ASSERT_EQ(Kelto_NetTransport_System::GetNumSessionInfos(), 1u);
    const Kelto_NetTransport_SessionInfo* pxInfo = Kelto_NetTransport_System::GetSessionInfo(0);
    EXPECT_EQ(std::u16string(pxInfo->m_acHostName), std::u16string(31, u'n'));

    // Outside a search, replies are not kept.
    Kelto_NetTransport_System::StopSessionSearch();
    xHost.SendTo(m_usPort, HostReply(u"late", 1, 4, m_usPort));
    Pump(0.0);
    EXPECT_FALSE(Kelto_NetTransport_System::IsSessionSearchRunning());
    EXPECT_EQ(Kelto_NetTransport_System::GetNumSessionInfos(), 0u);
}

// A machine without a game looks for hosts through the session table alone: its search takes a
// transport of its own and gives it back.
namespace
{
std::string g_sFinderOutput;
void CollectFinderOutput(const char* szText) { g_sFinderOutput += szText; }
} // namespace

// Anyone can send a reply that names its own source as the requester: 200 of them cost a few
// lines of the debug output, not one each.
TEST_F(LanGameFinder, RepliesFromItselfAreNotedThroughALimiter)
{
    ASSERT_TRUE(StartServer(true));
    StartSearch();
    RawPeer xHost;
    Bytes aucPayload = HostReply(u"x", 1, 4, 0);
    aucPayload.erase(aucPayload.begin(), aucPayload.begin() + 4);
    aucPayload[146] = (u8)xHost.Port();
    aucPayload[147] = (u8)(xHost.Port() >> 8);
    const Bytes aucFromItself = Datagram(0, aucPayload);
    g_sFinderOutput.clear();
    Kelto_DebugOutput_SetObserver(&CollectFinderOutput);
    for (u32 u = 0; u < 200; ++u)
    {
        xHost.SendTo(m_usPort, aucFromItself);
        if (u % 20 == 19)
            Pump(0.0);
    }
    Pump(0.0);
    Kelto_DebugOutput_SetObserver(nullptr);
    size_t uLines = 0;
    for (size_t u = g_sFinderOutput.find("since it seems to be from ourselves"); u != std::string::npos;
         u = g_sFinderOutput.find("since it seems to be from ourselves", u + 1))
        ++uLines;
    EXPECT_GE(uLines, 4u) << g_sFinderOutput;
    EXPECT_LE(uLines, 12u) << g_sFinderOutput;
    EXPECT_EQ(Kelto_NetTransport_System::GetNumSessionInfos(), 0u);
}

TEST_F(LanGameFinder, SessionTableSearchesOnItsOwn)
{
    ASSERT_FALSE(Kelto_NetTransport_System::IsInitialised());
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Network_Session_System::Initialise(true);
    }
    ASSERT_TRUE(Kelto_NetTransport_System::IsInitialised());
    ASSERT_TRUE(Kelto_NetTransport_System::IsSessionSearchRunning());
    RawPeer xHost;
    xHost.SendTo(m_usPort, HostReply(u"Lone", 0, 8, m_usPort, 4242));
    Frame(0.05);
    Kelto_Network_Session_System::Update();
    ASSERT_EQ(Kelto_Network_Session_System::GetNumberOfSessions(), 1u);
    const Kelto_Network_Session* pxSession = Kelto_Network_Session_System::GetSession(0);
    EXPECT_EQ(pxSession->m_usPort, xHost.Port());
    EXPECT_EQ(pxSession->m_uHostSessionValue, 4242u);
    EXPECT_EQ(pxSession->m_uPing, 50u);
    EXPECT_EQ(std::u16string(pxSession->m_acName), u"Lone");

    Kelto_Network_Session_System::Shutdown();
    EXPECT_FALSE(Kelto_NetTransport_System::IsSessionSearchRunning());
    EXPECT_FALSE(Kelto_NetTransport_System::IsInitialised());
}
