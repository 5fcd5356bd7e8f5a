#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kelto_nettransport_test_support.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

extern char** environ;

using namespace kelto_network_test;
using namespace kelto_transport_test;

namespace
{
Bytes Hex(std::initializer_list<int> ai)
{
    Bytes auc;
    for (int i : ai)
        auc.push_back((u8)i);
    return auc;
}

const Bytes* FindId(const std::vector<Bytes>& ax, u16 usID)
{
    for (const Bytes& x : ax)
        if (IdOf(x) == usID)
            return &x;
    return nullptr;
}

std::string ReadFileNettransport(const std::string& sPath)
{
    std::ifstream x(sPath);
    std::stringstream ss;
    ss << x.rdbuf();
    return ss.str();
}
} // namespace

TEST(NetTransportFormat, ChallengeAnswerAndChecksum)
{
    EXPECT_EQ(ChallengeAnswer(0x12345678u), 0x5E39CAF5u);
    const u8 aucPayload[] = {0x06, 0xF0};
    EXPECT_EQ(Kelto_NetTransport_System::CalculateChecksum(aucPayload, 2), Checksum(aucPayload, 2));
    EXPECT_EQ(Kelto_NetTransport_System::CalculateChecksum(aucPayload, 2), 0x1F1C);
}

class NetTransport : public TransportFixture
{
};

// Unknown senders: the challenge request must be 16 bytes and name this game.
TEST_F(NetTransport, ChallengeRequestsFromUnknownSenders)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    const Bytes aucRequest = ChallengeRequest(54);
    xPeer.SendTo(m_usPort, Bytes(aucRequest.begin(), aucRequest.begin() + 15));
    Pump();
    EXPECT_TRUE(xPeer.Take().empty());

    xPeer.SendTo(m_usPort, aucRequest);
    Pump();
    std::vector<Bytes> ax = xPeer.Take();
    ASSERT_EQ(ax.size(), 1u);
    ASSERT_EQ(ax[0].size(), 16u);
    EXPECT_EQ(GetU16(ax[0], 0), 0);
    EXPECT_TRUE(HasValidChecksum(ax[0]));
    EXPECT_EQ(GetU16(ax[0], 4), 0xF00B);
    EXPECT_EQ(GetU16(ax[0], 6), 54);
    EXPECT_EQ(GetU32(ax[0], 8), Kelto_NetTransport_System::GetCurrentChallenge());
    EXPECT_EQ(GetU32(ax[0], 12), 0u);

    xPeer.SendTo(m_usPort, ChallengeRequest(55));
    Pump();
    ax = xPeer.Take();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0], Hex({0x00, 0x00, 0x36, 0xA7, 0x05, 0xF0, 0x36, 0x00, 0x08, 0x00}));
}

// Connection requests: accepted with the client's GUID, or rejected with the reason and then closed.
TEST_F(NetTransport, ConnectionRequests)
{
    ASSERT_TRUE(StartServer(true));
    {
        RawPeer xPeer;
        const std::vector<Bytes> ax = Join(xPeer);
        ASSERT_GE(ax.size(), 2u);
        EXPECT_EQ(ax[0], Datagram(2, Hex({0x03, 0xF0})));
        const Bytes& rx = ax[1];
        ASSERT_EQ(rx.size(), 4u + 20u + 4u);
        EXPECT_EQ(GetU16(rx, 0), 3);
        EXPECT_TRUE(HasValidChecksum(rx));
        EXPECT_EQ(GetU16(rx, 4), KELTO_MSG_VALIDCLIENTGUID);
        EXPECT_EQ(GetU32(rx, 8), (u32)KELTO_GUID_CLIENT);
        EXPECT_EQ(GetU32(rx, 12), 1001u);
        EXPECT_EQ(GetU32(rx, 20), 0x80000004u);
        EXPECT_EQ(GetU32(rx, 24), 1001u);
        EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 2u);
    }

    struct Case
    {
        const char* szName;
        const char* szServerPassword;
        u32 uClientHash;
        u16 usPlayers;
        u32 uReason;
    };
    const Case axCases[] = {
        {"wrong password", "swordfish", Kelto_GetHashID("trout"), 1, KELTO_NDR_PASSWORD},
        {"no password given", "swordfish", 0, 1, KELTO_NDR_PASSWORD},
        {"two players", "", 0, 2, KELTO_NDR_VERSION},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_NetTransport_System::SetPassword(rxCase.szServerPassword);
        RawPeer xPeer;
        xPeer.SendTo(m_usPort, ChallengeRequest(54));
        Pump();
        const std::vector<Bytes> axResponse = xPeer.Take();
        ASSERT_EQ(axResponse.size(), 1u);
        const u32 uAnswer = ChallengeAnswer(GetU32(axResponse[0], 8));
        xPeer.SendTo(m_usPort, ConnectionRequest(3, uAnswer, rxCase.uClientHash, rxCase.usPlayers));
        Pump();
        const std::vector<Bytes> ax = xPeer.Take();
        ASSERT_GE(ax.size(), 2u);
        Bytes aucReject = {0x04, 0xF0, 0x36, 0x00};
        PutU32(aucReject, rxCase.uReason);
        // Numbered from the refused connection's own sequence, so that the joiner can tell them from forgeries.
        EXPECT_EQ(ax[0], Datagram(2, aucReject));
        EXPECT_EQ(ax[1], Datagram(3, Hex({0x05, 0xF0, 0x36, 0x00, 0x01, 0x00})));
        EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 2u);
    }
    Kelto_NetTransport_System::SetPassword("");

    RawPeer xWrong;
    xWrong.SendTo(m_usPort, ConnectionRequest(3, 0xDEADBEEF));
    Pump();
    EXPECT_EQ(xWrong.Take(), std::vector<Bytes>{Hex({0x00, 0x00, 0x4B, 0x77, 0x04, 0xF0, 0x36, 0x00, 0x0E, 0x00, 0x00, 0x00})});
}

// An answer to the previous challenge still passes right after a renewal; one two renewals old does not.
TEST_F(NetTransport, ChallengeRenewal)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xAsker;
    xAsker.SendTo(m_usPort, ChallengeRequest(54));
    Pump();
    const std::vector<Bytes> ax = xAsker.Take();
    ASSERT_EQ(ax.size(), 1u);
    const u32 uOld = GetU32(ax[0], 8);

    Pump(5.1);
    EXPECT_NE(Kelto_NetTransport_System::GetCurrentChallenge(), uOld);
    RawPeer xOneOld;
    xOneOld.SendTo(m_usPort, ConnectionRequest(3, ChallengeAnswer(uOld)));
    Pump();
    const std::vector<Bytes> axAccepted = xOneOld.Take();
    ASSERT_FALSE(axAccepted.empty());
    EXPECT_EQ(IdOf(axAccepted[0]), 0xF003);

    Pump(5.1);
    RawPeer xTwoOld;
    xTwoOld.SendTo(m_usPort, ConnectionRequest(3, ChallengeAnswer(uOld)));
    Pump();
    const std::vector<Bytes> axRejected = xTwoOld.Take();
    ASSERT_EQ(axRejected.size(), 1u);
    EXPECT_EQ(IdOf(axRejected[0]), 0xF004);
    EXPECT_EQ(GetU32(axRejected[0], 8), (u32)KELTO_NDR_WRONG_CHALLENGE_RESPONSE);
}

// Keep-alives, pings and resends of an idle joined peer; no time-out until it is switched on.
// The traffic statistics read the transport's machine table: the joined peer is a live
// machine; without game networking there is no table.
TEST_F(NetTransport, TrafficStatisticsReadTheMachineTable)
{
    Kelto_NetDebug_MachineTable xTable;
    EXPECT_FALSE(Kelto_NetDebug::ReadMachineTable(xTable));
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    ASSERT_GE(Join(xPeer).size(), 2u);
    ASSERT_TRUE(Kelto_NetDebug::ReadMachineTable(xTable));
    EXPECT_TRUE(xTable.bExists);
    ASSERT_GE(xTable.uNumMachines, 2u);
    u32 uLive = 0;
    u32 uLiveIndex = 0;
    for (u32 u = 0; u < xTable.uNumMachines; ++u)
        if (xTable.axMachines[u].bLive)
        {
            ++uLive;
            uLiveIndex = u;
        }
    EXPECT_EQ(uLive, 1u);

    // A datagram waiting in the peer's outgoing buffer raises its fill and peak. The display reads
    // both without restarting the peak, which only the machine log files' read does.
    Kelto_NetTransport_MachineInfo* pxInfo = Kelto_NetTransport_System::GetMachineInfo(uLiveIndex);
    ASSERT_TRUE(pxInfo && pxInfo->IsValid());
    u8* pucDatagram = static_cast<u8*>(KELTO_ALLOCATE(10));
    std::memset(pucDatagram, 0, 10);
    Kelto_Net_WriteU16(pucDatagram, 60000);
    ASSERT_TRUE(pxInfo->m_pxConnection->GetOutgoingBuffer().AddMessage(0, pucDatagram, 10));
    for (bool bRestart : {false, false, true})
    {
        ASSERT_TRUE(Kelto_NetDebug::ReadMachineTable(xTable, bRestart));
        EXPECT_GT(xTable.axMachines[uLiveIndex].fFillLevel, 0.0f) << bRestart;
        EXPECT_EQ(xTable.axMachines[uLiveIndex].fPeakFillLevel, xTable.axMachines[uLiveIndex].fFillLevel) << bRestart;
    }
    ASSERT_TRUE(Kelto_NetDebug::ReadMachineTable(xTable));
    EXPECT_EQ(xTable.axMachines[uLiveIndex].fPeakFillLevel, 0.0f) << "restarted by the read before";
}

// The statistics and their logging each make the transport measure, and it stops when both are off.
TEST_F(NetTransport, TrafficStatisticsSwitchTheTransportsMeasurement)
{
    ASSERT_TRUE(StartServer(true));
    struct Step
    {
        const char* szName;
        bool bEnabled;
        bool bLogging;
    };
    const Step axSteps[] = {
        {"statistics on", true, false}, {"both on", true, true},   {"logging only", false, true},
        {"both off", false, false},     {"logging on", false, true}, {"logging off", false, false},
    };
    EXPECT_FALSE(Kelto_NetTransport_System::IsGatheringStatistics());
    for (const Step& rxStep : axSteps)
    {
        SCOPED_TRACE(rxStep.szName);
        Kelto_NetDebug::SetEnabled(rxStep.bEnabled);
        Kelto_NetDebug::SetLoggingEnabled(rxStep.bLogging);
        EXPECT_EQ(Kelto_NetTransport_System::IsGatheringStatistics(), rxStep.bEnabled || rxStep.bLogging);
    }
}

namespace
{
// The rows a machine file of the statistics gained since a mark, each split at its commas (the
// file's trailing comma leaves no empty last cell).
struct MachineFile
{
    explicit MachineFile(const char* szName) : sPath(std::string(Kelto_LogFile_GetDirectory()) + "/" + szName)
    {
        // The log service empties a file at its first opening in a run: that happens before the mark.
        Kelto_LogFile_Open(("logfiles\\" + std::string(szName)).c_str());
        uMark = Read().size();
    }
    std::string Read() const
    {
        std::ifstream xFile(sPath, std::ios::binary);
        std::stringstream xText;
        xText << xFile.rdbuf();
        return xText.str();
    }
    std::string Header() const
    {
        std::istringstream xLines(Read().substr(uMark));
        std::string sLine;
        while (std::getline(xLines, sLine))
            if (sLine.rfind("ServerTime,", 0) == 0)
                return sLine.substr(0, sLine.find_last_not_of("\r") + 1);
        return std::string();
    }
    std::vector<std::vector<std::string>> Rows() const
    {
        std::vector<std::vector<std::string>> axRows;
        std::istringstream xLines(Read().substr(uMark));
        std::string sLine;
        while (std::getline(xLines, sLine))
        {
            if (!sLine.empty() && sLine.back() == '\r')
                sLine.pop_back();
            if (sLine.empty() || !(std::isdigit((unsigned char)sLine[0]) || sLine[0] == '-'))
                continue;
            std::vector<std::string> asCells;
            std::string sCell;
            for (char c : sLine)
            {
                if (c == ',')
                {
                    asCells.push_back(sCell);
                    sCell.clear();
                }
                else
                {
                    sCell += c;
                }
            }
            axRows.push_back(asCells);
        }
        return axRows;
    }
    std::string sPath;
    std::size_t uMark = 0;
};
} // namespace

// The per-machine files over the real transport, with logging on for 17 s of a server's frames:
// a row as logging starts and one at each of the transport's measurements (every 5 s). While no
// client is there every machine cell is empty; once a peer has joined (at 6 s), its column holds
// the rates the transport measured, and every other machine's cell stays empty.
TEST_F(NetTransport, TheMachineFilesGetTheTransportsMeasurements)
{
    ASSERT_TRUE(StartServer(true));
    MachineFile xBandwidth("NetworkStats_BandwidthPerMachine.csv"), xLatency("NetworkStats_LatencyPerMachine.csv"),
        xLoss("NetworkStats_PacketlossPerMachine.csv"), xBuffer("NetworkStats_BufferUsagePerMachine.csv");
    Kelto_NetDebug::SetLoggingEnabled(true);
    RawPeer xPeer;
    s32 iLive = -1;
    const Bytes aucKeepAlive = Hex({0x00, 0x00, 0x1C, 0x1F, 0x06, 0xF0});
    std::vector<f32> afPeerKilobits;
    f32 fLastMeasurement = Kelto_NetTransport_System::GetLastMeasurementTime();
    for (u32 uFrame = 0; uFrame < 170; ++uFrame)
    {
        if (uFrame == 60)
        {
            ASSERT_GE(Join(xPeer).size(), 2u);
            for (u32 u = 0; u < Kelto_NetTransport_System::GetMaxNumberOfMachines(); ++u)
                if (Kelto_NetTransport_System::GetMachineInfo(u)->IsValid())
                    iLive = (s32)u;
            ASSERT_GE(iLive, 0);
        }
        if (iLive >= 0)
            xPeer.SendTo(m_usPort, aucKeepAlive);
        Pump(0.1);
        Kelto_NetDebug::Update();
        xPeer.Take();
        if (Kelto_NetTransport_System::GetLastMeasurementTime() != fLastMeasurement)
        {
            fLastMeasurement = Kelto_NetTransport_System::GetLastMeasurementTime();
            const Kelto_NetTransport_MachineInfo* pxInfo =
                iLive >= 0 ? Kelto_NetTransport_System::GetMachineInfo((u32)iLive) : nullptr;
            afPeerKilobits.push_back(
                pxInfo ? Kelto_NetDebug::GetKilobits((f32)pxInfo->m_uRateOut, (f32)pxInfo->m_uRateIn) : -1.0f);
        }
    }
    Kelto_NetDebug::SetLoggingEnabled(false);

    const u32 uMachines = Kelto_NetTransport_System::GetMaxNumberOfMachines();
    std::string sMachines;
    for (u32 u = 0; u < uMachines; ++u)
        sMachines += "Machine " + std::to_string(u) + ",";
    EXPECT_EQ(xBandwidth.Header(), "ServerTime,Frame,Total," + sMachines);
    EXPECT_EQ(xLatency.Header(), "ServerTime,Frame," + sMachines);
    ASSERT_EQ(afPeerKilobits.size(), 3u) << "measurements at 5, 10 and 15 s";
    for (const MachineFile* pxFile : {&xBandwidth, &xLatency, &xLoss, &xBuffer})
    {
        SCOPED_TRACE(pxFile->sPath);
        const auto axRows = pxFile->Rows();
        ASSERT_EQ(axRows.size(), 4u) << "one as logging starts, then one a measurement";
        const u32 uFirst = pxFile == &xBandwidth ? 3 : 2;
        for (u32 uRow = 0; uRow < axRows.size(); ++uRow)
        {
            ASSERT_EQ(axRows[uRow].size(), uFirst + uMachines);
            for (u32 u = 0; u < uMachines; ++u)
                EXPECT_EQ(axRows[uRow][uFirst + u].empty(), uRow < 2 || (s32)u != iLive) << "row " << uRow << " machine " << u;
        }
    }
    // The peer's rows carry what the transport measured, and its traffic is real.
    const auto axRows = xBandwidth.Rows();
    for (u32 uRow = 2; uRow < 4; ++uRow)
    {
        EXPECT_GT(afPeerKilobits[uRow - 1], 0.0f);
        EXPECT_FLOAT_EQ(std::stof(axRows[uRow][3 + iLive]), afPeerKilobits[uRow - 1]);
        EXPECT_GT(std::stof(axRows[uRow][2]), 0.0f) << "the total";
    }
    EXPECT_GT(std::stof(axRows[3][0]), std::stof(axRows[2][0]) + 4.5f) << "rows five seconds apart";
}

// The machine files' header has a column for each of the UDP transport's machines while its
// table exists, else 18, under either transport type (labelled 0, 1, ... or A, B, ...).
TEST_F(NetTransport, TheMachineFilesHeaderHasTheUDPTransportsMachinesUnderEitherType)
{
    struct Case
    {
        const char* szName;
        bool bTransport;
        bool bTCP;
    };
    const Case axCases[] = {
        {"UDP, no transport", false, false},
        {"TCP, no transport", false, true},
        {"UDP, transport running", true, false},
        {"TCP, transport running", true, true},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        if (rxCase.bTransport && !Kelto_NetTransport_System::IsInitialised())
        {
            ASSERT_TRUE(StartServer(true));
        }
        if ((Kelto_NetDebug::GetTransportType() == KELTO_NETDEBUG_TRANSPORT_TCP) != rxCase.bTCP)
            Kelto_NetDebug::ToggleTransportType();
        MachineFile xLatency("NetworkStats_LatencyPerMachine.csv");
        Kelto_NetDebug::SetLoggingEnabled(true);
        Kelto_NetDebug::SetLoggingEnabled(false);
        const u32 uColumns = rxCase.bTransport ? Kelto_NetTransport_System::GetMaxNumberOfMachines() : 18;
        std::string sHeader = "ServerTime,Frame,";
        for (u32 u = 0; u < uColumns; ++u)
            sHeader += "Machine " + (rxCase.bTCP ? std::string(1, (char)('A' + u)) : std::to_string(u)) + ",";
        EXPECT_EQ(xLatency.Header(), sHeader);
    }
    if (Kelto_NetDebug::GetTransportType() != KELTO_NETDEBUG_TRANSPORT_UDP)
        Kelto_NetDebug::ToggleTransportType();
}

// The operator's on-screen summary of the traffic, a line below whatever was written before it.
TEST_F(NetTransport, TheTrafficSummaryGoesOnScreenWhenAsked)
{
    ASSERT_TRUE(StartServer(true));
    Kelto_DebugText_Reset();
    Kelto_NetTransport_System::EndOfFrameUpdate();
    EXPECT_EQ(Kelto_DebugText_GetNumBlocks(), 0u);
    const u32 uUpBefore = Kelto_NetLinkManager::GetUploadSpeed();
    const u32 uDownBefore = Kelto_NetLinkManager::GetDownloadSpeed();
    Kelto_NetLinkManager::SetUploadSpeed(256000);
    Kelto_NetLinkManager::SetDownloadSpeed(1024000);
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Network.Stats.ShowSummmaryOnScreen", true));
    Kelto_DebugText_PrintLine(0xFFFFFFFFu, 0, "above");
    Kelto_NetTransport_System::EndOfFrameUpdate();
    Kelto_CommandConsole::SetVar_Bool("Network.Stats.ShowSummmaryOnScreen", false);
    // The server has no server to measure a latency to; the link's measured speeds close the summary.
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 4u);
    EXPECT_STREQ(Kelto_DebugText_GetBlock(1)->szText, "BPS In:  0 (Max: 0)");
    EXPECT_STREQ(Kelto_DebugText_GetBlock(2)->szText, "BPS Out: 0 (Max: 0)");
    EXPECT_STREQ(Kelto_DebugText_GetBlock(3)->szText, "Bandwidth up/down: 256000/1024000");
    EXPECT_EQ(Kelto_DebugText_GetBlock(1)->iRow, Kelto_DebugText_GetBlock(0)->iRow + 2);
    EXPECT_EQ(Kelto_DebugText_GetBlock(2)->iRow, Kelto_DebugText_GetBlock(0)->iRow + 3);
    EXPECT_EQ(Kelto_DebugText_GetBlock(3)->iRow, Kelto_DebugText_GetBlock(0)->iRow + 4);
    Kelto_NetLinkManager::SetUploadSpeed(uUpBefore);
    Kelto_NetLinkManager::SetDownloadSpeed(uDownBefore);
    Kelto_DebugText_Reset();
}

TEST_F(NetTransport, UpkeepOfAnIdlePeer)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    const std::vector<Bytes> axJoin = Join(xPeer);
    ASSERT_GE(axJoin.size(), 2u);
    const Bytes aucAccept = axJoin[0];

    const Bytes aucKeepAlive = Hex({0x00, 0x00, 0x1C, 0x1F, 0x06, 0xF0});
    std::vector<u32> auKeepAlives, auPings, auResends;
    const u32 uStart = Kelto_Timers::GetMSecsSinceStart();
    bool bClosed = false;
    for (u32 uFrame = 0; uFrame < 250; ++uFrame)
    {
        Pump(0.1);
        const u32 uAt = Kelto_Timers::GetMSecsSinceStart() - uStart;
        for (const Bytes& rx : xPeer.Take())
        {
            if (rx == aucKeepAlive)
                auKeepAlives.push_back(uAt);
            else if (IdOf(rx) == 0xF007)
                auPings.push_back(uAt);
            else if (rx == aucAccept)
                auResends.push_back(uAt);
            else if (IdOf(rx) == 0xF005)
                bClosed = true;
        }
    }
    EXPECT_FALSE(bClosed) << "time-outs are off by default";
    ASSERT_GE(auKeepAlives.size(), 20u);
    ASSERT_GE(auPings.size(), 10u);
    ASSERT_GE(auResends.size(), 40u);
    for (size_t u = 1; u < auKeepAlives.size(); ++u)
        EXPECT_NEAR((double)(auKeepAlives[u] - auKeepAlives[u - 1]), 1050.0, 60.0);
    for (size_t u = 1; u < auPings.size(); ++u)
        EXPECT_NEAR((double)(auPings[u] - auPings[u - 1]), 2050.0, 60.0);
    for (size_t u = 1; u < auResends.size(); ++u)
        EXPECT_NEAR((double)(auResends[u] - auResends[u - 1]), 550.0, 60.0);

    // The peer speaks once, then stays silent with time-outs on.
    xPeer.SendTo(m_usPort, aucKeepAlive);
    Pump(0.1);
    const u32 uSpoke = Kelto_Timers::GetMSecsSinceStart();
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Network.DoTimeouts 1", &bResult, nullptr);
    EXPECT_TRUE(Kelto_NetTransport_System::AreTimeoutsActive());
    u32 uClosedAfter = 0;
    for (u32 uFrame = 0; uFrame < 300 && !uClosedAfter; ++uFrame)
    {
        Pump(0.1);
        for (const Bytes& rx : xPeer.Take())
            if (IdOf(rx) == 0xF005)
            {
                EXPECT_NE(GetU16(rx, 0), 0) << "a close carries the connection's next serial";
                EXPECT_EQ(rx, Datagram(GetU16(rx, 0), Hex({0x05, 0xF0, 0x36, 0x00, 0x02, 0x00})));
                uClosedAfter = Kelto_Timers::GetMSecsSinceStart() - uSpoke;
            }
    }
    EXPECT_GT(uClosedAfter, 20000u);
    EXPECT_LE(uClosedAfter, 20200u);
    EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 1u);

    const std::string sLog = ReadFileNettransport(std::string(Kelto_LogFile_GetDirectory()) + "/server.txt");
    EXPECT_NE(sLog.find("connection from 127.0.0.1:" + std::to_string(xPeer.Port()) + " accepted"), std::string::npos);
}

// A pong is the peer's echo of the server's ping time, and anyone can write a time: it is a latency
// sample only as the echo of a ping the server sent, taken once. Any other time, a second and a half
// before the ping or one still to come, would set the machine's ping (and the time its player's
// reports are drawn at on every machine) as the forger likes.
TEST_F(NetTransport, APongIsALatencySampleOnlyAsTheEchoOfAPingTheServerSent)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    ASSERT_GE(Join(xPeer).size(), 2u);
    u32 uPinged = 0;
    bool bPinged = false;
    for (u32 uFrame = 0; uFrame < 40 && !bPinged; ++uFrame)
    {
        Pump(0.1);
        for (const Bytes& rx : xPeer.Take())
            if (IdOf(rx) == 0xF007 && rx.size() >= 12)
            {
                uPinged = GetU32(rx, 8);
                bPinged = true;
            }
    }
    ASSERT_TRUE(bPinged);
    auto Pong = [&](u32 uStamp) {
        Bytes auc = {0x08, 0xF0, 0x36, 0x00};
        PutU32(auc, uStamp);
        xPeer.SendTo(m_usPort, Datagram(0, auc));
        Pump();
    };
    const u32 uBefore = Kelto_NetTransport_System::GetMachineLatency(1);
    const struct
    {
        const char* szName;
        u32 uStamp;
    } axForged[] = {
        {"a time a minute to come", uPinged + 60000u},
        {"a time 5 s to come", uPinged + 5000u},
        {"a time before the last 20 s", uPinged - 25000u},
        {"the oldest time there is", uPinged + 0x80000000u},
        {"a time a second and a half before the ping", uPinged - 1500u},
        {"a time a millisecond after the ping", uPinged + 1u},
    };
    for (const auto& x : axForged)
    {
        Pong(x.uStamp);
        EXPECT_EQ(Kelto_NetTransport_System::GetMachineLatency(1), uBefore) << x.szName;
    }
    EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 2u) << "a forged pong costs only itself";
    // The echo, a second after the ping, is a sample of a second: the mean rises, by no more than that.
    for (u32 u = 0; u < 10; ++u)
        Pump(0.1);
    Pong(uPinged);
    const u32 uSampled = Kelto_NetTransport_System::GetMachineLatency(1);
    EXPECT_GT(uSampled, uBefore);
    EXPECT_LE(uSampled, uBefore + 1200u);
    // The same echo again, later still, is no second sample.
    for (u32 u = 0; u < 10; ++u)
        Pump(0.1);
    Pong(uPinged);
    EXPECT_EQ(Kelto_NetTransport_System::GetMachineLatency(1), uSampled) << "an echo was taken twice";
}

// A game machine binds the same port every time it starts. One killed while the server kept its
// connection is timed out and remembered; what it still sends for that connection (an acknowledgement of
// the server's last serial) is told of the drop. Started again, it joins from the same port: its challenge
// request ends what the server remembered, so its keep-alive and ping, sent before its connection request
// arrives, get no close of the old connection, and the new join is accepted.
TEST_F(NetTransport, AGameThatJoinsAgainFromItsPortIsANewConnection)
{
    ASSERT_TRUE(StartServer(true));
    Kelto_NetTransport_System::SetTimeoutsEnabled(true);
    Kelto_NetTransport_System::SetTimeout(3000);
    RawPeer xGame;
    const std::vector<Bytes> axJoin = Join(xGame);
    ASSERT_GE(axJoin.size(), 2u);
    ASSERT_EQ(Kelto_Network::GetNumberOfMachines(), 2u);
    u16 usLastSent = 0;
    for (u32 u = 0; u < 60 && Kelto_Network::GetNumberOfMachines() == 2; ++u)
    {
        Pump(0.1);
        for (const Bytes& rx : xGame.Take())
            if (GetU16(rx, 0) != 0 && IdOf(rx) != 0xF005)
                usLastSent = GetU16(rx, 0);
    }
    for (const Bytes& rx : axJoin)
        if (GetU16(rx, 0) != 0 && usLastSent == 0)
            usLastSent = GetU16(rx, 0);
    ASSERT_EQ(Kelto_Network::GetNumberOfMachines(), 1u) << "the server kept the silent machine";
    ASSERT_NE(usLastSent, 0u);
    xGame.Take();
    auto Closes = [&xGame]()
    {
        u32 uCloses = 0;
        for (const Bytes& rx : xGame.Take())
            uCloses += IdOf(rx) == 0xF005 ? 1u : 0u;
        return uCloses;
    };
    Bytes aucAck;
    PutU16(aucAck, 0xF009);
    PutU16(aucAck, 54);
    PutU16(aucAck, usLastSent);
    xGame.SendTo(m_usPort, Datagram(0, aucAck));
    Pump();
    EXPECT_EQ(Closes(), 1u) << "the old connection's machine was not told of its drop";

    // Started again, on the same port.
    Pump(1.1);
    xGame.SendTo(m_usPort, ChallengeRequest(54));
    Pump();
    const std::vector<Bytes> axResponse = xGame.Take();
    ASSERT_EQ(axResponse.size(), 1u);
    ASSERT_EQ(IdOf(axResponse[0]), 0xF00B);
    xGame.SendTo(m_usPort, Datagram(0, Hex({0x06, 0xF0})));
    Bytes aucPing;
    PutU16(aucPing, 0xF007);
    PutU16(aucPing, 54);
    PutU32(aucPing, 1234);
    xGame.SendTo(m_usPort, Datagram(0, aucPing));
    Pump();
    EXPECT_EQ(Closes(), 0u) << "the new join was told the old connection was dropped";
    xGame.SendTo(m_usPort, ConnectionRequest(3, ChallengeAnswer(GetU32(axResponse[0], 8))));
    Pump(0.1);
    bool bAccepted = false;
    for (const Bytes& rx : xGame.Take())
    {
        EXPECT_NE(IdOf(rx), 0xF005) << "the new join was closed";
        bAccepted = bAccepted || IdOf(rx) == 0xF003;
    }
    EXPECT_TRUE(bAccepted);
    EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 2u);
}

// Faults of the datagram format: nothing is read beyond a datagram, an over-long payload is never
// trusted, and an unanswered enumeration does not hold up the datagrams behind it.
TEST_F(NetTransport, MalformedDatagramsAreDropped)
{
    ASSERT_TRUE(StartServer(true));
    Kelto_TestAssertCapture xCapture;
    RawPeer xPeer;
    ASSERT_GE(Join(xPeer).size(), 2u);
    ASSERT_EQ(Kelto_Network::GetNumberOfMachines(), 2u);

    Bytes aucLong = {0x06, 0xF0};
    aucLong.resize(2049, 0);
    Bytes aucLongDatagram = {0, 0, 0, 0};
    aucLongDatagram.insert(aucLongDatagram.end(), aucLong.begin(), aucLong.end());
    const std::vector<Bytes> axMalformed = {
        Hex({0x00, 0x00, 0x00}),                                   // no id
        Datagram(0, Hex({0x05, 0xF0, 0x36})),                      // close without its reason
        Datagram(0, Hex({0x08, 0xF0, 0x36, 0x00, 0x01})),          // pong without its time
        Datagram(0, Hex({0x09, 0xF0})),                            // acknowledgement without serials
        Datagram(4, Hex({0x01, 0x80, 0x00, 0x00, 0x00, 0x00})),    // engine message without its header
        Datagram(0, Hex({0x0B, 0xF0, 0x36, 0x00, 0x01})),          // challenge response to a server
        Datagram(0, Hex({0x11, 0xF0, 0x36, 0x00, 1, 2, 3})),       // latency list to a server
        aucLongDatagram,                                           // 2049 bytes with checksum 0
    };
    for (const Bytes& rx : axMalformed)
        xPeer.SendTo(m_usPort, rx);
    Pump();
    EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 2u) << "the peer stays connected";
    for (const Bytes& rx : xPeer.Take())
        EXPECT_NE(IdOf(rx), 0xF005);

    // An enumeration request nobody answers, then a challenge request: both read in one pass.
    Kelto_NetTransport_System::SetAnswerEnumHosts(false);
    RawPeer xStranger;
    xStranger.SendTo(m_usPort, Datagram(0, Hex({0x00, 0xF0, 0x36, 0x00})));
    xStranger.SendTo(m_usPort, ChallengeRequest(54));
    Kelto_Network::Update();
    const std::vector<Bytes> ax = xStranger.Take();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(IdOf(ax[0]), 0xF00B);

    // A connection request too short to hold its answer gets nothing.
    const Bytes aucRequest = ConnectionRequest(3, 0);
    xStranger.SendTo(m_usPort, Datagram(3, Bytes(aucRequest.begin() + 4, aucRequest.begin() + 18)));
    Pump();
    EXPECT_TRUE(xStranger.Take().empty());
}

// A flood cannot hold the frame: one receive pass reads at most its budget of datagrams and
// leaves the rest in the socket for the next pass.
TEST_F(NetTransport, ReceivePassStopsAtItsBudget)
{
    ASSERT_TRUE(StartServer(true));
    Kelto_NetSocket* pxSocket = Kelto_NetTransport_System::GetSocket();
    ASSERT_NE(pxSocket, nullptr);
    // Room for every datagram on both sides, whatever the machine's default buffers hold.
    const int iBuffer = 1 << 20;
    ::setsockopt(pxSocket->GetHandle(), SOL_SOCKET, SO_RCVBUF, &iBuffer, sizeof(iBuffer));
    RawPeer xStranger;
    xStranger.SetReceiveBuffer(iBuffer);
    const u32 uSent = KELTO_NETSOCKET_MAX_DATAGRAMS_PER_PASS + 40;
    for (u32 u = 0; u < uSent; ++u)
        xStranger.SendTo(m_usPort, ChallengeRequest(54));
    EXPECT_TRUE(pxSocket->Receive());
    EXPECT_EQ(xStranger.Take().size(), (size_t)KELTO_NETSOCKET_MAX_DATAGRAMS_PER_PASS);
    EXPECT_TRUE(pxSocket->Receive());
    EXPECT_EQ(xStranger.Take().size(), 40u) << "the rest is read by the next pass";
}

// Test broadcasts carry no checksum: only the local network's are looked at, and a flood of
// them writes its lines at the first four and then every power of two.
TEST_F(NetTransport, TestBroadcastsComeFromTheLocalNetworkOnlyAndAreReportedAtPowersOfTwo)
{
    const u32 uGameValue = Kelto_NetTransport_System::Project_GetGameValue();
    Bytes aucBroadcast = {0, 0, (u8)uGameValue, (u8)(uGameValue >> 8), 0x0E, 0xF0, 54, 0};
    aucBroadcast.resize(aucBroadcast.size() + 48, 0x5A);
    struct Case
    {
        u32 uAddress;  // first octet in the lowest byte, as the socket layer stores it
        bool bLooked;
    };
    const Case axCases[] = {
        {0x0100007Fu, true},   // 127.0.0.1
        {0x0501A8C0u, true},   // 192.168.1.5
        {0x0203FEA9u, true},   // 169.254.3.2
        {0x076433C6u, false},  // 198.51.100.7
        {0x0A00200Bu, false},  // 11.32.0.10
    };
    for (const Case& rxCase : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_NetTransport_System::HandleTestNetMsgBroadcast(Kelto_NetAddress(rxCase.uAddress), 5000,
                                                             aucBroadcast.data(), (u32)aucBroadcast.size());
        EXPECT_EQ(xCapture.Has("Received a test net msg broadcast"), rxCase.bLooked) << std::hex << rxCase.uAddress;
        EXPECT_EQ(xCapture.Has("netmsg data sent over network doesn't match"), rxCase.bLooked);
    }

    // Three taken above; 61 more from the local network, in a loop.
    Kelto_TestAssertCapture xCapture;
    aucBroadcast[0] = 1;
    for (u32 u = 0; u < 61; ++u)
        Kelto_NetTransport_System::HandleTestNetMsgBroadcast(Kelto_NetAddress(0x0100007Fu), 5000, aucBroadcast.data(),
                                                             (u32)aucBroadcast.size());
    const std::string sOutput = xCapture.DebugOutput();
    size_t uLines = 0;
    for (size_t u = sOutput.find("Received a test net msg broadcast"); u != std::string::npos;
         u = sOutput.find("Received a test net msg broadcast", u + 1))
        ++uLines;
    EXPECT_EQ(uLines, 5u) << "the 4th, 8th, 16th, 32nd and 64th:\n" << sOutput;
    EXPECT_NE(sOutput.find("from 127.0.0.1:5000. (15 more not shown)"), std::string::npos) << sOutput;
    EXPECT_NE(sOutput.find("ignoring test net msg broadcast - bad sequence number."), std::string::npos);
}

// A bad checksum from a connected peer's address, which anyone can send, is dropped and counted:
// the peer is not told to close and keeps its machine.
TEST_F(NetTransport, ABadChecksumFromAConnectedPeerIsDroppedAndItStays)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    ASSERT_GE(Join(xPeer).size(), 2u);
    Bytes aucBad = Datagram(0, Hex({0x06, 0xF0}));
    aucBad[2] ^= 0xFF;
    xPeer.SendTo(m_usPort, aucBad);
    Pump();
    EXPECT_EQ(FindId(xPeer.Take(), 0xF005), nullptr);
    EXPECT_EQ(Kelto_Network::GetNumberOfMachines(), 2u);
    const Kelto_NetTransport_MachineInfo* pxMachine = Kelto_NetTransport_System::GetMachineInfo(1u);
    ASSERT_TRUE(pxMachine && pxMachine->m_pxConnection);
    EXPECT_EQ(pxMachine->m_pxConnection->GetNumberOfDropped(Kelto_NetConnection_Drop::BAD_CHECKSUM), 1u);
}

// Ports 3658 and 27015 to 27021 held: the server takes 27022; with that one held too it cannot start.
TEST_F(NetTransport, PortFallback)
{
    struct Held
    {
        ~Held()
        {
            for (int i : ai)
                ::close(i);
        }
        std::vector<int> ai;
    } xHeld;
    std::vector<int>& m_aiHeld = xHeld.ai;
    auto Hold = [&](u16 usPort) {
        const int iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in x = RawPeer::Loopback(usPort);
        const bool bBound = ::bind(iSocket, reinterpret_cast<const sockaddr*>(&x), sizeof(x)) == 0;
        const int iError = errno;
        if (bBound)
            m_aiHeld.push_back(iSocket);
        else
            ::close(iSocket);
        errno = iError;
        return bBound;
    };
    ASSERT_TRUE(Hold(3658) || errno == EADDRINUSE);
    for (u16 usPort = 27015; usPort <= 27021; ++usPort)
        ASSERT_TRUE(Hold(usPort) || errno == EADDRINUSE);
    if (!Hold(27022))
        GTEST_SKIP() << "port 27022 is taken by another program";
    ::close(m_aiHeld.back());
    m_aiHeld.pop_back();

    Kelto_NetTransport_System::SetLocalPort(0);
    ASSERT_TRUE(StartServer(true));
    EXPECT_EQ(Kelto_NetTransport_System::GetPort(), 27022);
    EXPECT_EQ(Kelto_NetTransport_System::GetFallbackFromPort(), 3658) << "hosting names the port it found taken";
    Kelto_Network::Shutdown();

    ASSERT_TRUE(Hold(27022));
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(StartServer(true));
    EXPECT_FALSE(Kelto_Network::IsNetworkInitialised());
    EXPECT_TRUE(xCapture.Has("Ran out of dynamic ports"));
    EXPECT_FALSE(Kelto_NetTransport_System::IsInitialised());
}

// The other side of NetTransportTwoNetworks: a client network in a process of its own.
TEST_F(NetTransport, DISABLED_ClientSide)
{
    const char* szPort = std::getenv("KELTO_TEST_UDP_SERVER_PORT");
    if (!szPort)
        GTEST_SKIP();
    static bool s_bReplied = false;
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.pfnProjectClientMessageHandler = [](Kelto_Message* pxMessage) {
        u32 uValue = 0;
        if (pxMessage->GetID() == 0x8002 && pxMessage->ReadU32(0, uValue) && uValue == 42)
            s_bReplied = true;
    };
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 1;
    const std::string sAddress = std::string("127.0.0.1:") + szPort;
    xParams.szIPAddressToConnectTo = sAddress.c_str();
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    bool bSent = false;
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s_bReplied && std::chrono::steady_clock::now() < xEnd)
    {
        Pump();
        if (!bSent && !Kelto_Network::IsWaitingForClientGuid())
        {
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(0x8001, 4, 0);
            ASSERT_NE(pxMessage, nullptr);
            pxMessage->WriteU32(0, 41);
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
            pxMessage->SetFromGuid(Kelto_Network::GetInitialClientGuid());
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Network::SendMessage(pxMessage, true, true);
            bSent = true;
        }
        pollfd x{Kelto_NetTransport_System::GetSocket()->GetHandle(), POLLIN, 0};
        ::poll(&x, 1, 5);
    }
    EXPECT_TRUE(Kelto_Network::IsConnected());
    EXPECT_TRUE(s_bReplied);
}

// Two project networks, a dedicated server here and a client in another process, join and talk.
TEST_F(NetTransport, TwoNetworksJoinAndExchangeMessages)
{
    static std::vector<u32> s_auReceived;
    s_auReceived.clear();
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = [](Kelto_Message* pxMessage) {
        u32 uValue = 0;
        if (pxMessage->GetID() != 0x8001 || !pxMessage->ReadU32(0, uValue))
            return;
        s_auReceived.push_back(uValue);
        Kelto_Message* pxReply = Kelto_Network::AllocateMessage(0x8002, 4, 0);
        pxReply->WriteU32(0, uValue + 1);
        pxReply->SetToGuid(KELTO_GUID_PLAYERS_CLIENTMACHINE);
        pxReply->SetFromGuid(pxMessage->GetFromGuid());
        pxReply->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxReply, true, true);
    };
    xParams.pfnProjectClientMessageHandler = &GameClientHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));

    const std::string sPortVariable = "KELTO_TEST_UDP_SERVER_PORT=" + std::to_string(m_usPort);
    std::vector<char*> apcEnvironment;
    for (char** ppc = environ; *ppc; ++ppc)
        apcEnvironment.push_back(*ppc);
    apcEnvironment.push_back(const_cast<char*>(sPortVariable.c_str()));
    apcEnvironment.push_back(nullptr);
    const char* apcArguments[] = {"client", "--gtest_filter=NetTransport.DISABLED_ClientSide",
                                  "--gtest_also_run_disabled_tests", nullptr};
    pid_t iChild = 0;
    ASSERT_EQ(posix_spawn(&iChild, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(apcArguments),
                          apcEnvironment.data()),
              0);
    int iStatus = -1;
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < xEnd)
    {
        Pump();
        if (::waitpid(iChild, &iStatus, WNOHANG) == iChild)
            break;
        pollfd x{Kelto_NetTransport_System::GetSocket()->GetHandle(), POLLIN, 0};
        ::poll(&x, 1, 5);
    }
    if (!WIFEXITED(iStatus))
    {
        ::kill(iChild, SIGKILL);
        ::waitpid(iChild, &iStatus, 0);
        FAIL() << "the client did not finish";
    }
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
    EXPECT_EQ(s_auReceived, std::vector<u32>{41});
}

namespace
{
// A datagram of one engine message from the server to this client (To KELTO_GUID_CLIENT).
Bytes ServerEngineDatagram(u16 usSerial, u16 usID, u32 uFrom, const Bytes& aucData)
{
    Bytes auc;
    PutU16(auc, usID);
    PutU16(auc, 0);
    PutU32(auc, KELTO_GUID_CLIENT);
    PutU32(auc, uFrom);
    PutU32(auc, 0);
    PutU32(auc, 0x80000000u | (u32)aucData.size());
    auc.insert(auc.end(), aucData.begin(), aucData.end());
    return Datagram(usSerial, auc);
}

bool HasEngineDatagram(const std::vector<Bytes>& ax)
{
    for (const Bytes& x : ax)
        if (x.size() >= 24 && GetU16(x, 0) != 0 && IdOf(x) < 0xF000)
            return true;
    return false;
}

bool Acknowledges(const std::vector<Bytes>& ax, u16 usSerial)
{
    for (const Bytes& x : ax)
        if (IdOf(x) == 0xF009)
            for (size_t u = 8; u + 1 < x.size(); u += 2)
                if (GetU16(x, u) == usSerial)
                    return true;
    return false;
}
} // namespace

// The server's ACCEPT is lost and its GUID arrives first: the client takes the GUID as the
// acceptance it implies, so that what it sends at once (its loadout) goes out, and the
// resent ACCEPT that comes later changes nothing.
TEST_F(NetTransport, AClientWhoseAcceptIsLostTakesItsGuidAsTheAcceptance)
{
    RawPeer xServer;
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.pfnProjectClientMessageHandler = [](Kelto_Message*) {};
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 1;
    const std::string sAddress = "127.0.0.1:" + std::to_string(xServer.Port());
    xParams.szIPAddressToConnectTo = sAddress.c_str();
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    // What the client sent, once it has sent a datagram of the given ID.
    auto TakeUntil = [&](u16 usID) {
        std::vector<Bytes> axAll;
        for (int i = 0; i < 50; ++i)
        {
            Pump(0.05);
            for (Bytes& x : xServer.Take())
                axAll.push_back(std::move(x));
            for (const Bytes& x : axAll)
                if (IdOf(x) == usID)
                    return axAll;
        }
        return axAll;
    };
    const std::vector<Bytes> axChallenge = TakeUntil(0xF00A);
    ASSERT_FALSE(axChallenge.empty());
    Bytes aucResponse;
    PutU16(aucResponse, 0xF00B);
    PutU16(aucResponse, 54);
    PutU32(aucResponse, 0x12345678u);
    PutU32(aucResponse, 0);
    xServer.SendTo(Kelto_NetTransport_System::GetPort(), Datagram(0, aucResponse));
    std::vector<Bytes> ax = TakeUntil(0xF002);
    ASSERT_TRUE(!ax.empty() && IdOf(ax.back()) == 0xF002);
    EXPECT_FALSE(Kelto_Network::IsConnected());

    // The ACCEPT (serial 2) is lost; the GUID (serial 3) comes.
    Bytes aucGuid;
    PutU32(aucGuid, 1001);
    xServer.SendTo(Kelto_NetTransport_System::GetPort(), ServerEngineDatagram(3, KELTO_MSG_VALIDCLIENTGUID, 1001, aucGuid));
    for (int i = 0; i < 5 && Kelto_Network::IsWaitingForClientGuid(); ++i)
        Pump(0.05);
    ASSERT_FALSE(Kelto_Network::IsWaitingForClientGuid());
    EXPECT_TRUE(Kelto_Network::IsConnected());
    xServer.Take();
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(0x806D, 4, 0, aucGuid.data());
    ASSERT_NE(pxMessage, nullptr);
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    pxMessage->SetFromGuid(1001);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
    std::vector<Bytes> axSent;
    for (int i = 0; i < 10 && !HasEngineDatagram(axSent); ++i)
    {
        Pump(0.1);
        for (Bytes& x : xServer.Take())
            axSent.push_back(std::move(x));
    }
    EXPECT_TRUE(HasEngineDatagram(axSent)) << "the message sent at the GUID went out";

    // The server's resend of the ACCEPT arrives: acknowledged, the client stays connected.
    xServer.SendTo(Kelto_NetTransport_System::GetPort(), Datagram(2, Hex({0x03, 0xF0})));
    std::vector<Bytes> axAcks;
    for (int i = 0; i < 10 && !Acknowledges(axAcks, 2); ++i)
    {
        Pump(0.1);
        for (Bytes& x : xServer.Take())
            axAcks.push_back(std::move(x));
    }
    EXPECT_TRUE(Acknowledges(axAcks, 2));
    EXPECT_TRUE(Kelto_Network::IsConnected());
    EXPECT_EQ(Kelto_NetTransport_System::GetConnectState(), 4u);
}

namespace
{
// The client's lobby connection to its server's machine (127.0.0.1), up or ended: all the join
// reads of the lobby.
class LobbyLink : public Kelto_ReliableSocket
{
public:
    explicit LobbyLink(bool bUp) : m_bUp(bUp) {}
    bool Connect(const Kelto_NetAddress&, u16, const void*, u16) override { return true; }
    void Disconnect(bool, u32) override {}
    void Update() override {}
    bool Send(u16, u16, const void*) override { return true; }
    u32 GetState() const override { return m_bUp ? STATE_CONNECTED : STATE_INACTIVE; }
    bool GetPeerAddress(Kelto_NetAddress& rxAddress, u16& rusPort) const override
    {
        rxAddress = Kelto_NetAddress(htonl(INADDR_LOOPBACK));
        rusPort = 3658;
        return true;
    }

private:
    bool m_bUp;
};

Bytes Reject(u16 usSerial, u32 uReason)
{
    Bytes auc;
    PutU16(auc, 0xF004);
    PutU16(auc, 54);
    PutU32(auc, uReason);
    return Datagram(usSerial, auc);
}
} // namespace

// A forger who knows a joining client's game port sends it, from its server's address, what ends
// or derails a join (the datagrams of a trial: one every 20 ms for 8 s as the match starts). The
// server answers as it does: a challenge response to each challenge request, the accept and the
// GUID to a request that answers its challenge, and a rejection to one that does not. While the
// client's lobby connection to that server is up each is a hint and the join goes through; with the
// lobby connection ended a rejection or close ends the attempt with its reason, as before.
TEST_F(NetTransport, AJoinWhoseLobbyConnectionIsUpGoesThroughForgedRefusalsClosesAndAccepts)
{
    const u32 uChallenge = 0x5EC0DE01u;
    Bytes aucForgedResponse;
    PutU16(aucForgedResponse, 0xF00B);
    PutU16(aucForgedResponse, 54);
    PutU32(aucForgedResponse, 0x12345678u);
    PutU32(aucForgedResponse, 0);
    Bytes aucClose;
    PutU16(aucClose, 0xF005);
    PutU16(aucClose, 54);
    PutU16(aucClose, 1);
    struct Case
    {
        const char* szName;
        std::vector<Bytes> axForged; // each sent every 20 ms
        bool bLobbyUp;
        bool bJoins;
        u32 uReason; // why the attempt ended, when it does not join
    };
    const Case axCases[] = {
        {"rejections at serial 0", {Reject(0, KELTO_NDR_SERVERFULL)}, true, true, 0},
        {"rejections at serial 2", {Reject(2, KELTO_NDR_SERVERFULL)}, true, true, 0},
        {"closes at serials 0, 2 and 3", {Datagram(0, aucClose), Datagram(2, aucClose), Datagram(3, aucClose)}, true,
         true, 0},
        {"accepts at serials 2 and 0 and challenge responses", {Datagram(2, Hex({0x03, 0xF0})), Datagram(0, Hex({0x03, 0xF0})),
          Datagram(0, aucForgedResponse)}, true, true, 0},
        {"rejections at serial 0, the lobby connection ended", {Reject(0, KELTO_NDR_SERVERFULL)}, false, false,
         KELTO_NDR_SERVERFULL},
        {"rejections at serial 2, the lobby connection ended", {Reject(2, KELTO_NDR_SERVERFULL)}, false, false,
         KELTO_NDR_SERVERFULL},
        {"closes at serial 0, the lobby connection ended", {Datagram(0, aucClose)}, false, false, KELTO_NDR_SERVERQUIT},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        RawPeer xServer;
        Kelto_Lobby_System::SetSockets(nullptr, new LobbyLink(rxCase.bLobbyUp));
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = true;
        xParams.pfnProjectClientMessageHandler = [](Kelto_Message*) {};
        xParams.uNumberOfLocalPlayers = 1;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 1;
        const std::string sAddress = "127.0.0.1:" + std::to_string(xServer.Port());
        xParams.szIPAddressToConnectTo = sAddress.c_str();
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        bool bAccepted = false;
        bool bEnded = false;
        // 8 s of forgery, then up to 10 s more of the server alone.
        for (u32 uStep = 0; uStep < 900 && !bEnded; ++uStep)
        {
            const u16 usClientPort = Kelto_NetTransport_System::GetPort();
            if (uStep < 400)
                for (const Bytes& rxForged : rxCase.axForged)
                    xServer.SendTo(usClientPort, rxForged);
            for (const Bytes& rxSent : xServer.Take())
            {
                if (IdOf(rxSent) == 0xF00A && !bAccepted)
                {
                    Bytes aucResponse;
                    PutU16(aucResponse, 0xF00B);
                    PutU16(aucResponse, 54);
                    PutU32(aucResponse, uChallenge);
                    PutU32(aucResponse, 0);
                    xServer.SendTo(usClientPort, Datagram(0, aucResponse));
                }
                else if (IdOf(rxSent) == 0xF002 && rxSent.size() >= 24 && !bAccepted)
                {
                    if (GetU32(rxSent, 20) != ChallengeAnswer(uChallenge))
                    {
                        xServer.SendTo(usClientPort, Reject(0, KELTO_NDR_WRONG_CHALLENGE_RESPONSE));
                        continue;
                    }
                    bAccepted = true;
                    xServer.SendTo(usClientPort, Datagram(2, Hex({0x03, 0xF0})));
                    Bytes aucGuid;
                    PutU32(aucGuid, 1001);
                    xServer.SendTo(usClientPort, ServerEngineDatagram(3, KELTO_MSG_VALIDCLIENTGUID, 1001, aucGuid));
                }
            }
            Pump(0.02);
            bEnded = !Kelto_Network::IsConnected() && !Kelto_Network::IsConnecting();
            if (rxCase.bJoins && !Kelto_Network::IsWaitingForClientGuid())
                break;
        }
        if (rxCase.bJoins)
        {
            EXPECT_FALSE(bEnded) << "the join ended with reason " << Kelto_Network::GetLastDisconnectReason();
            EXPECT_FALSE(Kelto_Network::IsWaitingForClientGuid()) << "the join did not go through";
            EXPECT_TRUE(Kelto_Network::IsConnected());
        }
        else
        {
            EXPECT_TRUE(bEnded) << "the attempt did not end";
            EXPECT_EQ(Kelto_Network::GetLastDisconnectReason(), rxCase.uReason);
        }
        Kelto_Network::Shutdown();
        Kelto_Lobby_System::SetSockets(nullptr, nullptr);
    }
}

// The game client of AMachineBackOnItsPortJoinsThroughTheOldConnectionsClose, in a process of its
// own: it binds the given port, its lobby connection to its server's machine up or ended as asked,
// and joins; it passes when the join went through with the lobby up, and ended with it ended.
TEST_F(NetTransport, DISABLED_ClientBackOnItsPort)
{
    const char* szServer = std::getenv("KELTO_TEST_UDP_SERVER_PORT");
    const char* szOwn = std::getenv("KELTO_TEST_UDP_CLIENT_PORT");
    const char* szLobby = std::getenv("KELTO_TEST_LOBBY_UP");
    if (!szServer || !szOwn || !szLobby)
        GTEST_SKIP();
    const bool bLobbyUp = szLobby[0] == '1';
    Kelto_NetTransport_System::SetLocalPort(static_cast<u16>(std::atoi(szOwn)));
    Kelto_Lobby_System::SetSockets(nullptr, new LobbyLink(bLobbyUp));
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.pfnProjectClientMessageHandler = [](Kelto_Message*) {};
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 1;
    const std::string sAddress = std::string("127.0.0.1:") + szServer;
    xParams.szIPAddressToConnectTo = sAddress.c_str();
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    ASSERT_EQ(Kelto_NetTransport_System::GetPort(), static_cast<u16>(std::atoi(szOwn)));
    bool bJoined = false;
    bool bEnded = false;
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bJoined && !bEnded && std::chrono::steady_clock::now() < xEnd)
    {
        Pump(0.02);
        bJoined = Kelto_Network::IsConnected() && !Kelto_Network::IsWaitingForClientGuid();
        bEnded = !Kelto_Network::IsConnected() && !Kelto_Network::IsConnecting();
        pollfd x{Kelto_NetTransport_System::GetSocket()->GetHandle(), POLLIN, 0};
        ::poll(&x, 1, 5);
    }
    EXPECT_EQ(bJoined, bLobbyUp) << "the attempt ended with reason " << Kelto_Network::GetLastDisconnectReason();
    EXPECT_EQ(bEnded, !bLobbyUp);
    Kelto_Network::Shutdown();
    Kelto_Lobby_System::SetSockets(nullptr, nullptr);
}

// A game comes back from the address and port of a connection this server timed out, and the
// first of its datagrams to arrive is a keep-alive (its challenge request lost on the way). The
// server cannot tell that keep-alive from the stalled machine's and answers it with the old
// connection's close. With its lobby connection to the server up, the game's own client takes that
// close as a hint and its join goes through (the challenge it sends again ends the server's memory);
// with the lobby connection ended the close ends the attempt, as a stalled machine needs.
TEST_F(NetTransport, AMachineBackOnItsPortJoinsThroughTheOldConnectionsClose)
{
    ASSERT_TRUE(StartServer(true));
    Kelto_NetTransport_System::SetTimeoutsEnabled(true);
    Kelto_NetTransport_System::SetTimeout(3000);
    // The machine's address and port as the server sees them, and the relay's side towards the game.
    RawPeer xMachine;
    RawPeer xRelay;
    struct Case
    {
        const char* szName;
        bool bLobbyUp;
    };
    const Case axCases[] = {{"the lobby connection up: joins", true}, {"the lobby connection ended: ends", false}};
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        ASSERT_FALSE(Join(xMachine).empty());
        for (u32 u = 0; u < 60 && Kelto_Network::GetNumberOfMachines() == 2; ++u)
            Pump(0.1);
        ASSERT_EQ(Kelto_Network::GetNumberOfMachines(), 1u) << "the server kept the silent machine";
        xMachine.Take();

        const u16 usClientPort = FreeUdpPort();
        const std::string asVariables[] = {"KELTO_TEST_UDP_SERVER_PORT=" + std::to_string(xRelay.Port()),
                                           "KELTO_TEST_UDP_CLIENT_PORT=" + std::to_string(usClientPort),
                                           std::string("KELTO_TEST_LOBBY_UP=") + (rxCase.bLobbyUp ? "1" : "0")};
        std::vector<char*> apcEnvironment;
        for (char** ppc = environ; *ppc; ++ppc)
            apcEnvironment.push_back(*ppc);
        for (const std::string& rsVariable : asVariables)
            apcEnvironment.push_back(const_cast<char*>(rsVariable.c_str()));
        apcEnvironment.push_back(nullptr);
        const char* apcArguments[] = {"client", "--gtest_filter=NetTransport.DISABLED_ClientBackOnItsPort",
                                      "--gtest_also_run_disabled_tests", nullptr};
        pid_t iChild = 0;
        ASSERT_EQ(posix_spawn(&iChild, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(apcArguments),
                              apcEnvironment.data()),
                  0);
        bool bChallengeLost = false;
        bool bAccepted = false;
        u32 uOldCloses = 0;
        int iStatus = -1;
        bool bExited = false;
        const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!bExited && std::chrono::steady_clock::now() < xEnd)
        {
            Pump();
            for (const Bytes& rx : xRelay.Take())
            {
                if (!bChallengeLost && IdOf(rx) == 0xF00A)
                {
                    bChallengeLost = true;
                    continue;
                }
                xMachine.SendTo(m_usPort, rx);
            }
            for (const Bytes& rx : xMachine.Take())
            {
                uOldCloses += IdOf(rx) == 0xF005 && !bAccepted ? 1u : 0u;
                bAccepted = bAccepted || IdOf(rx) == 0xF003;
                xRelay.SendTo(usClientPort, rx);
            }
            bExited = ::waitpid(iChild, &iStatus, WNOHANG) == iChild;
            pollfd x{xRelay.Handle(), POLLIN, 0};
            ::poll(&x, 1, 5);
        }
        if (!bExited)
        {
            ::kill(iChild, SIGKILL);
            ::waitpid(iChild, &iStatus, 0);
            FAIL() << "the client did not finish";
        }
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "the client's own checks failed";
        EXPECT_TRUE(bChallengeLost);
        EXPECT_GE(uOldCloses, 1u) << "the server did not answer the keep-alive with the old close: nothing was shown";
        EXPECT_EQ(bAccepted, rxCase.bLobbyUp);
        // The client's connection, which nothing relays now, times out: the server is as it was.
        for (u32 u = 0; u < 60 && Kelto_Network::GetNumberOfMachines() != 1; ++u)
            Pump(0.1);
        xMachine.Take();
        xRelay.Take();
    }
}
