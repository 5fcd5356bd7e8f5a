#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <deque>
#include <string>
#include <vector>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto_nettransport_test_support.h"

using namespace kelto_network_test;
using namespace kelto_transport_test;

namespace
{
// A socket of a pair in memory: what one sends arrives in the other's inbox,
// except the datagrams that a seeded generator drops.
class LinkedSocket : public Kelto_NetSocket
{
public:
    LinkedSocket(u32 uAddress, u16 usPort) : Kelto_NetSocket(2, 17), m_xSelf(uAddress), m_usSelfPort(usPort)
    {
        m_bOpen = true;
    }
    int GetLastError() override { return 0; }
    bool Open(const Kelto_NetAddress&, u16&) override { return true; }
    void Close() override { m_bOpen = false; }
    bool Receive() override
    {
        while (!m_axInbox.empty())
        {
            const Bytes auc = m_axInbox.front();
            m_axInbox.pop_front();
            if (!ProcessReceivedPacket(auc.data(), (u32)auc.size(), m_pxPeer->m_xSelf, m_pxPeer->m_usSelfPort))
                return false;
        }
        return true;
    }
    bool Send(const Kelto_NetSocket_MessageInfo& rxInfo) override
    {
        ++m_uSent;
        if (m_pxLoss && m_pxLoss->GetIntU() % 100 < m_uLossPercent)
            return true;
        const u8* puc = static_cast<const u8*>(rxInfo.m_pData);
        m_pxPeer->m_axInbox.emplace_back(puc, puc + rxInfo.m_uLength);
        return true;
    }
    void SetBroadcast(bool) override {}

    Kelto_NetAddress m_xSelf;
    u16 m_usSelfPort;
    LinkedSocket* m_pxPeer = nullptr;
    std::deque<Bytes> m_axInbox;
    Kelto_RandomGenerator* m_pxLoss = nullptr;
    u32 m_uLossPercent = 0;
    u32 m_uSent = 0;
};

class NetConnection : public NetworkFixture
{
};

u32 SerialDistance16(u16 usFrom, u16 usTo) { return (u16)(usTo - usFrom); }

u8* NewDatagram(u16 usSerial, u32 uLength)
{
    u8* puc = static_cast<u8*>(KELTO_ALLOCATE(uLength));
    std::memset(puc, 0, uLength);
    Kelto_Net_WriteU16(puc, usSerial);
    return puc;
}
} // namespace

// Serials: duplicates are dropped, gaps are awaited (never serials the sender skips), the wrap from
// 0xFFFF to 1 is newer, and a serial beyond 64 awaited serials is dropped with the window kept.
TEST_F(NetConnection, CheckSerialNumber)
{
    struct Step
    {
        u16 usSerial;
        bool bDropped;
        u32 uExpectedAfter;
    };
    struct Case
    {
        const char* szName;
        u16 usStartHighest; // 0: a fresh connection
        std::vector<Step> axSteps;
        bool bClosed;
    };
    const Case axCases[] = {
        {"first serial is 2, nothing awaited", 0, {{2, false, 0}, {2, true, 0}, {1, true, 0}}, false},
        {"a gap is awaited and filled once", 0, {{2, false, 0}, {5, false, 2}, {4, false, 1}, {4, true, 1}, {3, false, 0}}, false},
        {"wrap skips 0", 0xFFFE, {{0xFFFF, false, 0}, {1, false, 0}, {0, true, 0}}, false},
        {"wrap with a loss", 0xFFFE, {{2, false, 2}, {0xFFFF, false, 1}, {1, false, 0}}, false},
        {"FDFB to FDFE awaits only FDFD", 0xFDFA, {{0xFDFB, false, 0}, {0xFDFE, false, 1}, {0xFDFD, false, 0}}, false},
        {"64 awaited is the limit", 0, {{2, false, 0}, {67, false, 64}}, false},
        {"65 awaited is dropped and the window stays", 0, {{2, false, 0}, {68, true, 0}, {67, false, 64}}, false},
        {"older than half the space is a duplicate", 0, {{2, false, 0}, {0x9000, true, 0}}, false},
    };
    LinkedSocket xSocket(0x0100007F, 1000);
    // Its acknowledgements go nowhere.
    xSocket.m_pxPeer = &xSocket;
    xSocket.AllocateConnections(1);
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_NetConnection* pxConnection = xSocket.CreateConnection(Kelto_NetAddress(0x0100007F), 2000, false);
        ASSERT_NE(pxConnection, nullptr);
        // Reach the start through every serial the sender would have used before it.
        for (u32 u = 2; rxCase.usStartHighest != 0 && u <= rxCase.usStartHighest; ++u)
        {
            if (Kelto_NetConnection::IsSerialNumberUsed((u16)u))
            {
                ASSERT_FALSE(pxConnection->CheckSerialNumber((u16)u)) << u;
            }
        }
        ASSERT_EQ(pxConnection->GetNumberOfExpectedSNs(), 0u);
        xSocket.m_axInbox.clear();
        for (const Step& rxStep : rxCase.axSteps)
        {
            EXPECT_EQ(pxConnection->CheckSerialNumber(rxStep.usSerial), rxStep.bDropped) << rxStep.usSerial;
            if (pxConnection->GetState() != KELTO_CONNECTION_CLOSED)
            {
                EXPECT_EQ(pxConnection->GetNumberOfExpectedSNs(), rxStep.uExpectedAfter) << rxStep.usSerial;
            }
        }
        EXPECT_EQ(pxConnection->GetState() == KELTO_CONNECTION_CLOSED, rxCase.bClosed);
        pxConnection->Close(0);
        xSocket.UpdateConnections();
    }
    xSocket.FreeConnections();
}

// The sender's sequence starts at 2, wraps from 0xFFFF to 1 and never uses 0, 0xFDFC or 0xFEFD.
TEST_F(NetConnection, SerialSequence)
{
    Kelto_NetConnection xConnection;
    xConnection.Activate(nullptr, Kelto_NetAddress(0x0100007F), 1, false);
    EXPECT_EQ(xConnection.GetNextSerialNumber(), 2);
    u32 uCount = 1;
    u16 usLast = 2;
    for (;;)
    {
        const u16 us = xConnection.GetNextSerialNumber();
        ++uCount;
        EXPECT_TRUE(us != 0 && us != 0xFDFC && us != 0xFEFD);
        if (usLast == 0xFFFF)
        {
            EXPECT_EQ(us, 1);
            break;
        }
        usLast = us;
    }
    EXPECT_EQ(uCount, 65536u - 1 - 3 + 1);
    xConnection.Deactivate();
}

// The store of unacknowledged datagrams: 128 messages, 16384 bytes, lookups after removals.
TEST_F(NetConnection, OutgoingBufferLimits)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_NetTransport_OutgoingBuffer xBuffer;
    for (u16 us = 1; us <= 128; ++us)
        ASSERT_TRUE(xBuffer.AddMessage(0, NewDatagram((u16)(us * 7 % 200 + 1), 10), 10)) << us;
    EXPECT_FLOAT_EQ(xBuffer.GetFillLevel(), 1.0f);
    u8* pucExtra = NewDatagram(999, 10);
    EXPECT_FALSE(xBuffer.AddMessage(0, pucExtra, 10));
    EXPECT_TRUE(xCapture.Has("Too many messages"));
    // Removal moves the last slot: every remaining serial is still found and removed once.
    for (u16 us = 1; us <= 128; us += 2)
        xBuffer.RemoveMessage((u16)(us * 7 % 200 + 1));
    EXPECT_EQ(xBuffer.GetNumberOfMessages(), 64u);
    xBuffer.Validate();
    for (u16 us = 2; us <= 128; us += 2)
        xBuffer.RemoveMessage((u16)(us * 7 % 200 + 1));
    EXPECT_EQ(xBuffer.GetNumberOfMessages(), 0u);
    EXPECT_EQ(xBuffer.GetTotalMessageSize(), 0u);
    EXPECT_EQ(xBuffer.GetMessage(0), nullptr);

    ASSERT_TRUE(xBuffer.AddMessage(0, pucExtra, 10));
    u8* pucSame = NewDatagram(999, 10);
    EXPECT_FALSE(xBuffer.AddMessage(0, pucSame, 10));
    KELTO_DEALLOCATE(pucSame);
    EXPECT_TRUE(xCapture.Has("Message already exists in buffer"));
    xBuffer.Clear();
    for (u16 us = 1; us <= 8; ++us)
        ASSERT_TRUE(xBuffer.AddMessage(0, NewDatagram(us, 2048), 2048));
    EXPECT_EQ(xBuffer.GetTotalMessageSize(), 16384u);
    EXPECT_FLOAT_EQ(xBuffer.GetFillLevel(), 1.0f);
    Kelto_NetTransport_OutgoingBuffer::ResetOverflows();
    u8* pucOver = NewDatagram(9, 4);
    EXPECT_FALSE(xBuffer.AddMessage(0, pucOver, 4));
    KELTO_DEALLOCATE(pucOver);
    EXPECT_TRUE(xCapture.Has("outgoing network buffer overflow"));
    EXPECT_EQ(xBuffer.GetMessage(8), nullptr);
    EXPECT_NE(xBuffer.GetMessage(7), nullptr);
}

namespace
{
std::string g_sDebugOutput;
void CollectDebugOutput(const char* szText) { g_sDebugOutput += szText; }
} // namespace

// The dump of the unacknowledged datagrams names the messages packed in each, as far as its bytes hold them.
TEST_F(NetConnection, TheBufferDumpListsPackedMessages)
{
    ASSERT_TRUE(StartServer(false, 0));
    std::vector<u8> aucEntries(256, 0);
    u32 uUsed = 0;
    u32 uFirstEntry = 0;
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_LOCK, 3 + u, (u16)(7 + u));
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(20000);
        pxMessage->SetFromGuid(1001 + u);
        uUsed += Kelto_Message_PackedHeader::Pack(aucEntries.data() + uUsed, 256 - uUsed, *pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        if (u == 0)
            uFirstEntry = uUsed;
    }
    // The second datagram ends inside its second entry.
    const u32 auLengths[2] = {4 + 20 + uUsed, 4 + 20 + uFirstEntry + 2};
    Kelto_NetTransport_OutgoingBuffer xBuffer;
    for (u16 us = 1; us <= 2; ++us)
    {
        const u32 uLength = auLengths[us - 1];
        u8* puc = NewDatagram(us, uLength);
        Kelto_Net_WriteU16(puc + 4, KELTO_MSG_PACKEDMESSAGES);
        Kelto_Net_WriteU32(puc + 8, 20000);
        Kelto_Net_WriteU32(puc + 12, 1000);
        Kelto_Net_WriteU32(puc + 20, uUsed | 0x80000000u);
        std::memcpy(puc + 24, aucEntries.data(), uLength - 24);
        ASSERT_TRUE(xBuffer.AddMessage(0, puc, uLength));
    }
    const char* szName = nullptr;
    Kelto_Network::GetMsgIDDesc(KELTO_MSG_LOCK, szName);
    const std::string sFirst = std::string("    -") + szName + ", size: 23, from: 1001, classfn: 7\n";
    const std::string sSecond = std::string("    -") + szName + ", size: 24, from: 1002, classfn: 8\n";
    g_sDebugOutput.clear();
    Kelto_DebugOutput_SetObserver(&CollectDebugOutput);
    xBuffer.DumpContents();
    Kelto_DebugOutput_SetObserver(nullptr);
    const size_t uSecondDatagram = g_sDebugOutput.find("buffersize: " + std::to_string(auLengths[1]));
    ASSERT_NE(uSecondDatagram, std::string::npos) << g_sDebugOutput;
    const std::string sWhole = g_sDebugOutput.substr(0, uSecondDatagram);
    const std::string sCut = g_sDebugOutput.substr(uSecondDatagram);
    EXPECT_NE(sWhole.find(sFirst + sSecond), std::string::npos) << g_sDebugOutput;
    EXPECT_NE(sCut.find(sFirst), std::string::npos) << g_sDebugOutput;
    EXPECT_EQ(sCut.find(sSecond), std::string::npos) << g_sDebugOutput;
}

// A peer's traffic can overflow a buffer again and again: the contents are written at the first
// overflow only, every overflow is counted, and the reports of it are rate-limited.
TEST_F(NetConnection, TheBufferIsDumpedAtTheFirstOverflowOnlyAndEveryOverflowIsCounted)
{
    Kelto_NetTransport_OutgoingBuffer::ResetOverflows();
    Kelto_NetTransport_OutgoingBuffer xBuffer;
    for (u16 us = 1; us <= 8; ++us)
        ASSERT_TRUE(xBuffer.AddMessage(0, NewDatagram(us, 2048), 2048));
    Kelto_TestAssertCapture xCapture;
    g_sDebugOutput.clear();
    Kelto_DebugOutput_SetObserver(&CollectDebugOutput);
    for (u16 us = 0; us < 40; ++us)
    {
        u8* pucOver = NewDatagram((u16)(100 + us), 1131);
        EXPECT_FALSE(xBuffer.AddMessage(0, pucOver, 1131));
        KELTO_DEALLOCATE(pucOver);
    }
    Kelto_DebugOutput_SetObserver(nullptr);
    EXPECT_EQ(Kelto_NetTransport_OutgoingBuffer::GetNumOverflows(), 40u);
    size_t uDumps = 0;
    for (size_t u = g_sDebugOutput.find("buffer contents:"); u != std::string::npos;
         u = g_sDebugOutput.find("buffer contents:", u + 1))
        ++uDumps;
    EXPECT_EQ(uDumps, 1u) << g_sDebugOutput;
    EXPECT_NE(g_sDebugOutput.find("outgoing buffer: out of memory ( 16384 + 1131 > 16384 ), overflow 1"), std::string::npos);
    EXPECT_NE(g_sDebugOutput.find("overflow 32"), std::string::npos) << "every power of two is still written";
    EXPECT_EQ(g_sDebugOutput.find("overflow 6"), std::string::npos) << "repeats in between are only counted";
    EXPECT_LT(xCapture.Count("outgoing network buffer overflow"), 10u);
    EXPECT_GE(xCapture.Count("outgoing network buffer overflow"), 1u);
    Kelto_NetTransport_OutgoingBuffer::ResetOverflows();
}

// Reliable engine messages over a link that loses datagrams either way (the acknowledgements too):
// every one arrives exactly once, at 1 % loss in spite of the serial wrapping three times with the
// sender as fast as its store lets it (it outruns what a receiver holds for the order, which then
// gives way). At a game's pace (50 a second) every one also arrives in the order it was sent, at 1 %
// and at 20 % loss, where many ride past a lost one and wait for its resends.
TEST_F(NetConnection, ReliableDeliveryUnderLoss)
{
    ASSERT_TRUE(StartServer(false));
    struct Case
    {
        u32 uLossPercent;
        u32 uMessages;
        u32 uPerStep;   // sent at most in a 10 ms step that sends
        u32 uEveryStep; // one step in this many sends
        bool bOrdered;
    };
    const Case axCases[] = {{1, 200000, 64, 1, false}, {1, 20000, 1, 2, true}, {20, 20000, 1, 2, true}};
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << rxCase.uLossPercent << " % loss, " << rxCase.uPerStep << " every "
                                          << rxCase.uEveryStep << " steps");
        const u32 uMessages = rxCase.uMessages;
        LinkedSocket xSender(0x0100007F, 1000), xReceiver(0x0100007F, 2000);
        xSender.m_pxPeer = &xReceiver;
        xReceiver.m_pxPeer = &xSender;
        Kelto_RandomGenerator xLoss(12345);
        xSender.m_pxLoss = xReceiver.m_pxLoss = &xLoss;
        xSender.m_uLossPercent = xReceiver.m_uLossPercent = rxCase.uLossPercent;
        xSender.AllocateConnections(1);
        xReceiver.AllocateConnections(1);
        Kelto_NetConnection* pxOut = xSender.CreateConnection(xReceiver.m_xSelf, xReceiver.m_usSelfPort, false);
        xReceiver.CreateConnection(xSender.m_xSelf, xSender.m_usSelfPort, false);

        std::vector<u8> aucSeen(uMessages, 0);
        u32 uNext = 0, uArrived = 0, uDoubled = 0, uOutOfOrder = 0, uAwaited = 0;
        ServerHandlerSeen().clear();
        for (u32 uStep = 0; uStep < 400000 && uArrived < uMessages; ++uStep)
        {
            // Sent as fast as the transport lets a sender go: while its resend store is under half full.
            for (u32 u = 0; uStep % rxCase.uEveryStep == 0 && u < rxCase.uPerStep && uNext < uMessages &&
                            pxOut->GetOutgoingBuffer().GetFillLevel() < 0.5f;
                 ++u)
            {
                u8 auc[24] = {};
                Kelto_Net_WriteU16(auc, 0x8001);
                Kelto_Net_WriteU32(auc + 16, 4u | 0x80000000u);
                Kelto_Net_WriteU32(auc + 20, uNext++);
                ASSERT_TRUE(pxOut->Send(auc, sizeof(auc), true));
            }
            xReceiver.Receive();
            Kelto_Network::Update();
            for (const SeenMessage& rx : ServerHandlerSeen())
            {
                ASSERT_EQ(rx.auWords.size(), 1u);
                ASSERT_LT(rx.auWords[0], uMessages);
                if (aucSeen[rx.auWords[0]]++)
                    ++uDoubled;
                if (rx.auWords[0] != uAwaited)
                    ++uOutOfOrder;
                uAwaited = rx.auWords[0] + 1;
                ++uArrived;
            }
            ServerHandlerSeen().clear();
            xSender.Receive();
            Frame(0.01);
            xSender.UpdateConnections();
            xReceiver.UpdateConnections();
            ASSERT_EQ(xSender.GetNumConnections(), 1u) << "the link broke at step " << uStep;
            ASSERT_EQ(xReceiver.GetNumConnections(), 1u) << "the link broke at step " << uStep;
        }
        EXPECT_EQ(uArrived, uMessages);
        EXPECT_EQ(uDoubled, 0u);
        if (rxCase.bOrdered)
        {
            EXPECT_EQ(uOutOfOrder, 0u);
        }
        EXPECT_EQ(std::count(aucSeen.begin(), aucSeen.end(), 1), (long)uMessages);
        xSender.CloseAllConnections(0);
        xReceiver.CloseAllConnections(0);
        xSender.FreeConnections();
        xReceiver.FreeConnections();
    }
}

// A machine stalled past its time-out reads, when it runs again, only the start of what its server
// sent meanwhile, and acknowledges that. The server's notice of the drop takes the serial after the
// highest it acknowledged (read after the acknowledgement's message ID and game ID), one the machine
// takes: here all of them lie below the game ID.
TEST_F(NetConnection, ADroppedMachineIsToldWithASerialItTakes)
{
    ASSERT_TRUE(StartServer(false));
    ASSERT_LT(20u, Kelto_NetTransport_System::Project_GetGameID()) << "the serials below must lie below the game ID";
    Kelto_NetTransport_System::SetTimeoutsEnabled(true);
    Kelto_NetTransport_System::SetTimeout(3000);
    LinkedSocket xServer(0x0100007F, 1000), xMachine(0x0100007F, 2000);
    xServer.m_pxPeer = &xMachine;
    xMachine.m_pxPeer = &xServer;
    xServer.AllocateConnections(1);
    xMachine.AllocateConnections(1);
    Kelto_NetConnection* pxServerSide = xServer.CreateConnection(xMachine.m_xSelf, xMachine.m_usSelfPort, false);
    Kelto_NetConnection* pxMachineSide = xMachine.CreateConnection(xServer.m_xSelf, xServer.m_usSelfPort, false);
    const auto Pass = [&](bool bMachineRuns) {
        xServer.Receive();
        if (bMachineRuns)
            xMachine.Receive();
        Frame(0.1);
        xServer.UpdateConnections();
        if (bMachineRuns)
            xMachine.UpdateConnections();
    };
    const auto SendReliable = [&](u32 uWord) {
        u8 auc[24] = {};
        Kelto_Net_WriteU16(auc, 0x8001);
        Kelto_Net_WriteU32(auc + 16, 4u | 0x80000000u);
        Kelto_Net_WriteU32(auc + 20, uWord);
        ASSERT_TRUE(pxServerSide->Send(auc, sizeof(auc), true));
    };
    for (u32 u = 0; u < 8; ++u)
        SendReliable(u);
    Pass(true);
    Pass(true);
    const u16 usRead = pxMachineSide->GetHighestReceivedSN();
    ASSERT_EQ(usRead, 9);
    // The machine stops; its server goes on sending until it times out.
    for (u32 u = 0; u < 12; ++u)
        SendReliable(100 + u);
    for (u32 u = 0; u < 40 && xServer.GetNumConnections() == 1; ++u)
        Pass(false);
    ASSERT_EQ(xServer.GetNumConnections(), 0u) << "the server kept the silent machine";
    // Its socket kept only the first four datagrams of the backlog.
    std::deque<Bytes> axKept;
    for (const Bytes& auc : xMachine.m_axInbox)
        if (Kelto_Net_ReadU16(auc.data()) != 0 && axKept.size() < 4)
            axKept.push_back(auc);
    xMachine.m_axInbox = axKept;
    // The machine's own time-out is not what ends it here.
    Kelto_NetTransport_System::SetTimeout(20000);
    for (u32 u = 0; u < 60 && xMachine.GetNumConnections() == 1; ++u)
        Pass(true);
    EXPECT_EQ(xMachine.GetNumConnections(), 0u) << "the machine never took the notice of its drop";
    EXPECT_EQ(pxMachineSide->GetNumberOfDropped(Kelto_NetConnection_Drop::CLOSE_OUT_OF_REACH), 1u)
        << "only the first notice, sent before its acknowledgements came, is out of its reach";
    EXPECT_EQ(pxMachineSide->GetCloseReason(), KELTO_NETCONNECTION_TIMED_OUT_CLOSE_REASON);
    Kelto_NetTransport_System::SetTimeoutsEnabled(false);
    xServer.FreeConnections();
    xMachine.FreeConnections();
}

namespace
{
// Two transports in memory with numbered traffic begun both ways, as a connected pair has it:
// the receiver is the side a forger attacks, through datagrams that come from the sender's address.
class ForgedDatagrams : public NetConnection
{
public:
    void SetUp() override
    {
        NetConnection::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartNetwork());
        m_xSender.m_pxPeer = &m_xReceiver;
        m_xReceiver.m_pxPeer = &m_xSender;
        m_xSender.AllocateConnections(1);
        m_xReceiver.AllocateConnections(1);
        m_pxOut = m_xSender.CreateConnection(m_xReceiver.m_xSelf, m_xReceiver.m_usSelfPort, false);
        m_pxIn = m_xReceiver.CreateConnection(m_xSender.m_xSelf, m_xSender.m_usSelfPort, false);
        ASSERT_NO_FATAL_FAILURE(BeginNumberedTraffic());
    }
    virtual void BeginNumberedTraffic()
    {
        ASSERT_TRUE(SendsAndArrives(1));
        ASSERT_TRUE(SendsAndArrives(2));
    }
    void TearDown() override
    {
        m_xSender.CloseAllConnections(0);
        m_xReceiver.CloseAllConnections(0);
        m_xSender.FreeConnections();
        m_xReceiver.FreeConnections();
        NetConnection::TearDown();
    }
    virtual void StartNetwork() { ASSERT_TRUE(StartServer(false)); }
    // One reliable engine message from the sender, passed on over a frame: whether it reached
    // the receiver's message layer.
    bool SendsAndArrives(u32 uWord)
    {
        ServerHandlerSeen().clear();
        u8 auc[24] = {};
        Kelto_Net_WriteU16(auc, 0x8001);
        Kelto_Net_WriteU32(auc + 16, 4u | 0x80000000u);
        Kelto_Net_WriteU32(auc + 20, uWord);
        if (!m_pxOut->Send(auc, sizeof(auc), true))
            return false;
        Pass();
        for (const SeenMessage& rx : ServerHandlerSeen())
            if (rx.auWords.size() == 1 && rx.auWords[0] == uWord)
                return true;
        return false;
    }
    void Pass(f64 dSeconds = 0.01)
    {
        m_xReceiver.Receive();
        Kelto_Network::Update();
        m_xSender.Receive();
        Frame(dSeconds);
        m_xSender.UpdateConnections();
        m_xReceiver.UpdateConnections();
    }
    // A datagram as the receiver gets it from the sender's address: the serial, the checksum of the
    // payload (spoilt on request), the payload.
    static Bytes Datagram(u16 usSerial, const Bytes& aucPayload, bool bGoodChecksum = true)
    {
        Bytes auc(4);
        Kelto_Net_WriteU16(auc.data(), usSerial);
        u16 usChecksum = Kelto_NetTransport_System::CalculateChecksum(aucPayload.data(), (u32)aucPayload.size());
        Kelto_Net_WriteU16(auc.data() + 2, bGoodChecksum ? usChecksum : (u16)(usChecksum ^ 0x5A5A));
        auc.insert(auc.end(), aucPayload.begin(), aucPayload.end());
        return auc;
    }
    static Bytes Close(u16 usReason)
    {
        Bytes auc(6);
        Kelto_Net_WriteU16(auc.data(), KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE);
        Kelto_Net_WriteU16(auc.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
        Kelto_Net_WriteU16(auc.data() + 4, usReason);
        return auc;
    }
    static Bytes KeepAlive()
    {
        Bytes auc(2);
        Kelto_Net_WriteU16(auc.data(), KELTO_NETTRANSPORT_MSG_KEEPALIVE);
        return auc;
    }
    static Bytes Engine(u32 uWord)
    {
        Bytes auc(24, 0);
        Kelto_Net_WriteU16(auc.data(), 0x8001);
        Kelto_Net_WriteU32(auc.data() + 16, 4u | 0x80000000u);
        Kelto_Net_WriteU32(auc.data() + 20, uWord);
        return auc;
    }
    // A transport message with the game ID and then this many zero bytes.
    static Bytes Control(u16 usID, u32 uBodyBytes)
    {
        Bytes auc(4 + uBodyBytes, 0);
        Kelto_Net_WriteU16(auc.data(), usID);
        Kelto_Net_WriteU16(auc.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
        return auc;
    }
    // Both ends' connections closed and gone, and their inboxes empty.
    void DropBothEnds()
    {
        m_xSender.CloseAllConnections(0);
        m_xReceiver.CloseAllConnections(0);
        m_xSender.UpdateConnections();
        m_xReceiver.UpdateConnections();
        m_xSender.m_axInbox.clear();
        m_xReceiver.m_axInbox.clear();
    }
    // A fresh pair of connections with numbered traffic begun, as SetUp leaves it.
    void Reconnect()
    {
        DropBothEnds();
        m_pxOut = m_xSender.CreateConnection(m_xReceiver.m_xSelf, m_xReceiver.m_usSelfPort, false);
        m_pxIn = m_xReceiver.CreateConnection(m_xSender.m_xSelf, m_xSender.m_usSelfPort, false);
        ASSERT_NO_FATAL_FAILURE(BeginNumberedTraffic());
    }
    // One reliable engine message from the sender that the link loses: its serial.
    u16 SendLost(u32 uWord)
    {
        Kelto_RandomGenerator xLoss(1);
        m_xSender.m_pxLoss = &xLoss;
        m_xSender.m_uLossPercent = 100;
        u8 auc[24] = {};
        Kelto_Net_WriteU16(auc, 0x8001);
        Kelto_Net_WriteU32(auc + 16, 4u | 0x80000000u);
        Kelto_Net_WriteU32(auc + 20, uWord);
        EXPECT_TRUE(m_pxOut->Send(auc, sizeof(auc), true));
        m_xSender.m_pxLoss = nullptr;
        m_xSender.m_uLossPercent = 0;
        return m_pxOut->GetLastSentSerialNumber();
    }
    // Every serial from 1 to 0xFFFF of one payload from the sender's address, read in one pass.
    void SweepEverySerial(const Bytes& aucPayload)
    {
        for (u32 u = 1; u <= 0xFFFF; ++u)
            m_xReceiver.m_axInbox.push_back(Datagram((u16)u, aucPayload));
        m_xReceiver.Receive();
    }
    // The words of the engine messages the receiver's message layer got in the passes so far.
    std::vector<u32> PassUntilSeen(u32 uWord, u32 uPasses)
    {
        std::vector<u32> auSeen;
        ServerHandlerSeen().clear();
        for (u32 u = 0; u < uPasses && std::find(auSeen.begin(), auSeen.end(), uWord) == auSeen.end(); ++u)
        {
            Pass(0.1);
            for (const SeenMessage& rx : ServerHandlerSeen())
                if (rx.auWords.size() == 1)
                    auSeen.push_back(rx.auWords[0]);
            ServerHandlerSeen().clear();
        }
        return auSeen;
    }

    LinkedSocket m_xSender{0x0100007F, 1000};
    LinkedSocket m_xReceiver{0x0100007F, 2000};
    Kelto_NetConnection* m_pxOut = nullptr;
    Kelto_NetConnection* m_pxIn = nullptr;
};
} // namespace

// What a forger sends from a connected peer's address without seeing its traffic: each is
// dropped and counted under its reason, the connection stays and the peer's next message arrives.
TEST_F(ForgedDatagrams, AreDroppedAndCountedAndThePeerPlaysOn)
{
    using Drop = Kelto_NetConnection_Drop;
    Bytes aucReject(8);
    Kelto_Net_WriteU16(aucReject.data(), KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT);
    Kelto_Net_WriteU16(aucReject.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(aucReject.data() + 4, 10);
    Bytes aucShortEngine(24);
    Kelto_Net_WriteU16(aucShortEngine.data(), 0x8001);
    Kelto_Net_WriteU32(aucShortEngine.data() + 16, 8);
    Bytes aucGarbage(40);
    for (u32 u = 0; u < 40; ++u)
        aucGarbage[u] = (u8)u;
    struct Case
    {
        const char* szName;
        Bytes aucDatagram;
        Drop eWhy;
    };
    const Case axCases[] = {
        {"a close with serial 0", Datagram(0, Close(1)), Drop::UNNUMBERED_CLOSE},
        {"a rejection with serial 0", Datagram(0, aucReject), Drop::UNNUMBERED_CLOSE},
        {"a keep-alive with a bad checksum", Datagram(0, KeepAlive(), false), Drop::BAD_CHECKSUM},
        {"40 bytes of garbage", aucGarbage, Drop::BAD_CHECKSUM},
        {"an engine message with a serial far ahead", Datagram(0x4000, Engine(1)), Drop::OUTSIDE_WINDOW},
        {"a numbered keep-alive", Datagram(3, KeepAlive()), Drop::NOT_ITS_STATE},
        {"a close with a serial far ahead", Datagram(0x4000, Close(1)), Drop::CLOSE_OUT_OF_REACH},
        {"an engine message shorter than its header says", Datagram(0, aucShortEngine), Drop::MALFORMED},
        {"a datagram of 5 bytes", Bytes{0, 0, 0, 0, 6}, Drop::MALFORMED},
    };
    u32 uWord = 100;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        const u32 uBefore = m_pxIn->GetNumberOfDropped(rxCase.eWhy);
        m_xReceiver.m_axInbox.push_back(rxCase.aucDatagram);
        Pass();
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
        EXPECT_NE(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
        EXPECT_EQ(m_pxIn->GetNumberOfDropped(rxCase.eWhy), uBefore + 1);
        EXPECT_TRUE(SendsAndArrives(++uWord));
    }
}

// What a peer sends in the wrong shape, or a server's message from a player, is remote input: each is
// dropped and counted as a note in the connection's log, never an assertion report of this program,
// and the player's next message arrives.
TEST_F(ForgedDatagrams, WrongShapesFromThePeersAddressAreNotesNotReports)
{
    using Drop = Kelto_NetConnection_Drop;
    struct Case
    {
        const char* szName;
        u16 usAhead; // 0: serial 0, else this far past the highest received
        Bytes aucPayload;
        Drop eWhy;
    };
    const Case axCases[] = {
        {"a numbered close with 8 bytes after the game ID", 1, Control(KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE, 8),
         Drop::MALFORMED},
        {"a numbered close with no reason", 1, Control(KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE, 0), Drop::MALFORMED},
        {"a pong with no time", 0, Control(KELTO_NETTRANSPORT_MSG_PONG, 0), Drop::MALFORMED},
        {"a pong with 8 bytes", 0, Control(KELTO_NETTRANSPORT_MSG_PONG, 8), Drop::MALFORMED},
        {"a ping with 2 bytes", 0, Control(KELTO_NETTRANSPORT_MSG_PING, 2), Drop::MALFORMED},
        {"an acknowledgement of no serial", 0, Control(KELTO_NETTRANSPORT_MSG_ACK, 0), Drop::MALFORMED},
        {"network-simulation settings at the server", 0, Control(KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS, 12),
         Drop::NOT_ITS_STATE},
        {"a latency list at the server", 0, Control(KELTO_NETTRANSPORT_MSG_LATENCIES, 8), Drop::NOT_ITS_STATE},
        {"a challenge response at the server", 0, Control(KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE, 8),
         Drop::NOT_ITS_STATE},
    };
    u32 uWord = 600;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_TestAssertCapture xCapture;
        const u32 uBefore = m_pxIn->GetNumberOfDropped(rxCase.eWhy);
        const u16 usSerial = rxCase.usAhead == 0 ? 0 : (u16)(m_pxIn->GetHighestReceivedSN() + rxCase.usAhead);
        for (u32 u = 0; u < 3; ++u)
            m_xReceiver.m_axInbox.push_back(Datagram(usSerial, rxCase.aucPayload));
        Pass();
        EXPECT_EQ(m_pxIn->GetNumberOfDropped(rxCase.eWhy), uBefore + 3);
        u32 uTransportReports = 0;
        for (const Kelto_TestAssertCapture::Report& rxReport : xCapture.Reports())
            if (rxReport.sFile.find("independent/network/kelto_net") != std::string::npos)
                ++uTransportReports;
        EXPECT_EQ(uTransportReports, 0u) << xCapture.Text();
        EXPECT_FALSE(m_pxIn->IsCloseHeld());
        EXPECT_TRUE(SendsAndArrives(++uWord));
    }
}

// A close carries no secret, so it is taken only from where the peer's own close comes: within
// a few serials past the highest received, and only when, held for a while, nothing shows the
// peer going on after it (numbered traffic past it, or an answer to a ping sent since). A peer
// that goes quiet after its close is closed; a close before numbered traffic is taken at once
// (all a refused joiner ever hears).
TEST_F(ForgedDatagrams, ACloseIsTakenOnlyNearTheLatestSerialAndWhenThePeerGoesQuiet)
{
    enum class Sent
    {
        PEERS_OWN,      // the peer's own Close(0)
        FRESH_SERIAL_0, // a close with serial 0 before any numbered datagram
        FORGED,         // a close this far past the highest serial received
    };
    enum class Peer
    {
        QUIET,     // sends nothing more (what reaches it from the receiver is lost)
        ANSWERS,   // runs on and answers pings, sending nothing of its own
        NUMBERED,  // sends reliable messages; its answers to pings are lost
    };
    struct Case
    {
        const char* szName;
        Sent eSent;
        u16 usAhead;
        Peer ePeer;
        bool bClosed;
        u32 uReason;
        Kelto_NetConnection_Drop eWhy; // counted once when the close is not taken
    };
    using Drop = Kelto_NetConnection_Drop;
    const Case axCases[] = {
        {"the peer's own close", Sent::PEERS_OWN, 0, Peer::QUIET, true, 1, Drop::COUNT},
        {"a close with serial 0 before numbered traffic", Sent::FRESH_SERIAL_0, 0, Peer::QUIET, true, 2, Drop::COUNT},
        {"a close at the next serial from a quiet peer", Sent::FORGED, 1, Peer::QUIET, true, 1, Drop::COUNT},
        {"a close eight serials ahead from a quiet peer", Sent::FORGED, 8, Peer::QUIET, true, 1, Drop::COUNT},
        {"a close nine serials ahead", Sent::FORGED, 9, Peer::QUIET, false, 0, Drop::CLOSE_OUT_OF_REACH},
        {"a close 60 serials ahead", Sent::FORGED, 60, Peer::QUIET, false, 0, Drop::CLOSE_OUT_OF_REACH},
        {"a close at the highest serial", Sent::FORGED, 0, Peer::QUIET, false, 0, Drop::CLOSE_OUT_OF_REACH},
        {"a close at the next serial while the peer answers pings", Sent::FORGED, 1, Peer::ANSWERS, false, 0,
         Drop::CLOSE_OVERTAKEN},
        {"a close three ahead while the peer's numbered traffic goes on", Sent::FORGED, 3, Peer::NUMBERED, false, 0,
         Drop::CLOSE_OVERTAKEN},
    };
    Kelto_RandomGenerator xLoss(777);
    u32 uWord = 100;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        DropBothEnds();
        m_xReceiver.m_pxLoss = nullptr;
        m_pxOut = m_xSender.CreateConnection(m_xReceiver.m_xSelf, m_xReceiver.m_usSelfPort, false);
        m_pxIn = m_xReceiver.CreateConnection(m_xSender.m_xSelf, m_xSender.m_usSelfPort, false);
        if (rxCase.eSent != Sent::FRESH_SERIAL_0)
        {
            ASSERT_TRUE(SendsAndArrives(1));
            ASSERT_TRUE(SendsAndArrives(2));
        }
        if (rxCase.ePeer != Peer::ANSWERS)
        {
            m_xReceiver.m_pxLoss = &xLoss;
            m_xReceiver.m_uLossPercent = 100;
        }
        const u32 uDroppedBefore = rxCase.eWhy == Drop::COUNT ? 0 : m_pxIn->GetNumberOfDropped(rxCase.eWhy);
        if (rxCase.eSent == Sent::FRESH_SERIAL_0)
            m_xReceiver.m_axInbox.push_back(Datagram(0, Close(2)));
        else if (rxCase.eSent == Sent::PEERS_OWN)
            m_pxOut->Close(0);
        else
            m_xReceiver.m_axInbox.push_back(
                Datagram((u16)(m_pxIn->GetHighestReceivedSN() + rxCase.usAhead), Close(1)));
        m_xReceiver.Receive();
        if (rxCase.eSent == Sent::FRESH_SERIAL_0)
        {
            EXPECT_EQ(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
        }
        else
        {
            EXPECT_NE(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED) << "taken before its hold";
        }
        // Past the hold, frame by frame, with the peer doing what the case says.
        for (u32 uStep = 0; uStep < 30 && m_xReceiver.GetNumConnections() == 1; ++uStep)
        {
            if (rxCase.ePeer == Peer::NUMBERED)
            {
                u8 auc[24] = {};
                Kelto_Net_WriteU16(auc, 0x8001);
                Kelto_Net_WriteU32(auc + 16, 4u | 0x80000000u);
                Kelto_Net_WriteU32(auc + 20, ++uWord);
                ASSERT_TRUE(m_pxOut->Send(auc, sizeof(auc), true));
            }
            Pass(0.1);
        }
        EXPECT_EQ(m_xReceiver.GetNumConnections() == 0, rxCase.bClosed);
        if (rxCase.bClosed)
        {
            EXPECT_EQ(m_pxIn->GetCloseReason(), rxCase.uReason);
            continue;
        }
        EXPECT_FALSE(m_pxIn->IsCloseHeld());
        EXPECT_EQ(m_pxIn->GetNumberOfDropped(rxCase.eWhy), uDroppedBefore + 1);
        m_xReceiver.m_pxLoss = nullptr;
        EXPECT_TRUE(SendsAndArrives(++uWord));
    }
}

// A pong carries only a time, which a forger can write: only the echo of a ping this side sent
// shows the peer still runs. Forged pongs with times to come, or near the hold's start, do not cancel
// a held close, and a quiet peer's close is taken after its hold.
TEST_F(ForgedDatagrams, AForgedPongCancelsNoHeldClose)
{
    Kelto_RandomGenerator xLoss(5);
    m_xReceiver.m_pxLoss = &xLoss;
    m_xReceiver.m_uLossPercent = 100;
    m_xReceiver.m_axInbox.push_back(Datagram((u16)(m_pxIn->GetHighestReceivedSN() + 1), Close(1)));
    m_xReceiver.Receive();
    ASSERT_TRUE(m_pxIn->IsCloseHeld());
    const u32 uHeldAt = Kelto_Timers::GetMSecsSinceStartNow();
    for (u32 uStamp : {uHeldAt + 1u, uHeldAt + 5000u, uHeldAt + 60000u, uHeldAt + 0x7FFFFFFFu})
    {
        Bytes aucPong = Control(KELTO_NETTRANSPORT_MSG_PONG, 4);
        Kelto_Net_WriteU32(aucPong.data() + 4, uStamp);
        m_xReceiver.m_axInbox.push_back(Datagram(0, aucPong));
    }
    Pass();
    EXPECT_TRUE(m_pxIn->IsCloseHeld()) << "a forged pong cancelled the held close";
    EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::UNASKED_PONG), 4u);
    for (u32 uStep = 0; uStep < 30 && m_xReceiver.GetNumConnections() == 1; ++uStep)
        Pass(0.1);
    EXPECT_EQ(m_xReceiver.GetNumConnections(), 0u) << "the quiet peer's close was not taken";
}

// The sweep a forger who knows only a player's address can make: a close in every block of 64
// serials, 1,024 in one pass. The live peer's connection stays and its next message arrives.
TEST_F(ForgedDatagrams, ASweepOfClosesDoesNotEndALiveConnection)
{
    // Laid out so that one of them falls just past the highest serial.
    const u16 usFirst = (u16)(m_pxIn->GetHighestReceivedSN() + 1);
    for (u32 u = 0; u < 1024; ++u)
        m_xReceiver.m_axInbox.push_back(Datagram((u16)(usFirst + 64 * u), Close(1)));
    for (u32 uStep = 0; uStep < 40; ++uStep)
        Pass(0.1);
    ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
    EXPECT_NE(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
    EXPECT_FALSE(m_pxIn->IsCloseHeld());
    EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::CLOSE_OUT_OF_REACH), 1023u);
    EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::CLOSE_OVERTAKEN), 1u);
    EXPECT_TRUE(SendsAndArrives(500));
}

// Every serial of a numbered message the peer never sends with it, swept from the peer's address
// while one of the peer's reliable messages is lost on the way: each is dropped before its serial
// is taken, the window stays where it was, and the lost message arrives with its resend, ahead
// of the next one.
TEST_F(ForgedDatagrams, ASweepOfEverySerialLeavesTheWindowAndTheReliableStreamAsTheyWere)
{
    using Drop = Kelto_NetConnection_Drop;
    Bytes aucShortEngine(24);
    Kelto_Net_WriteU16(aucShortEngine.data(), 0x8001);
    Kelto_Net_WriteU32(aucShortEngine.data() + 16, 8);
    struct Case
    {
        const char* szName;
        Bytes aucPayload;
        Drop eWhy;
        u32 uTaken; // serials the window takes as duplicates (the peer's own serial)
    };
    const Case axCases[] = {
        {"keep-alives", KeepAlive(), Drop::NOT_ITS_STATE, 0},
        {"challenge requests", Control(KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST, 8), Drop::NOT_ITS_STATE, 1},
        {"challenge responses", Control(KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE, 8), Drop::NOT_ITS_STATE, 0},
        {"connection requests", Control(KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST, 64), Drop::NOT_ITS_STATE, 14},
        {"accepts", Control(KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT, 0), Drop::NOT_ITS_STATE, 0},
        {"pings", Control(KELTO_NETTRANSPORT_MSG_PING, 4), Drop::NOT_ITS_STATE, 0},
        {"acknowledgements", Control(KELTO_NETTRANSPORT_MSG_ACK, 2), Drop::NOT_ITS_STATE, 0},
        {"engine messages shorter than their header says", aucShortEngine, Drop::MALFORMED, 0},
    };
    // Past the handshake's serials, where a connection request is no longer the peer's.
    u32 uWord = 100;
    while (m_pxIn->GetHighestReceivedSN() <= KELTO_NETCONNECTION_HANDSHAKE_SERIALS)
        ASSERT_TRUE(SendsAndArrives(++uWord));
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        const u32 uLost = ++uWord;
        SendLost(uLost);
        const u16 usHighest = m_pxIn->GetHighestReceivedSN();
        const u32 uExpected = m_pxIn->GetNumberOfExpectedSNs();
        const u32 uDropped = m_pxIn->GetNumberOfDropped(rxCase.eWhy);
        SweepEverySerial(rxCase.aucPayload);
        EXPECT_EQ(m_pxIn->GetHighestReceivedSN(), usHighest);
        EXPECT_EQ(m_pxIn->GetNumberOfExpectedSNs(), uExpected);
        EXPECT_EQ(m_pxIn->GetNumberOfDropped(rxCase.eWhy), uDropped + 0xFFFF - rxCase.uTaken);
        const std::vector<u32> auSeen = PassUntilSeen(uLost, 20);
        EXPECT_EQ(auSeen, std::vector<u32>{uLost}) << "the lost message came with its resend";
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
        EXPECT_TRUE(SendsAndArrives(++uWord));
    }
}

// What was sent after a lost reliable message waits for it; when its sender no longer has it (an
// acknowledgement forged in the receiver's name took it from the store), the waiting messages go on
// after a few seconds, in their order, and the stream keeps its order after them.
TEST_F(ForgedDatagrams, MessagesPastALostOneWaitForItAndGoOnWhenItIsGivenUp)
{
    const u16 usLost = SendLost(200);
    ServerHandlerSeen().clear();
    for (u32 uWord = 201; uWord <= 203; ++uWord)
        EXPECT_FALSE(SendsAndArrives(uWord)) << uWord << " overtook the lost message";
    EXPECT_EQ(m_pxIn->GetNumberOfHeldMessages(), 3u);
    // With its resend the lost one arrives first, then the three.
    std::vector<u32> auSeen = PassUntilSeen(203, 20);
    EXPECT_EQ(auSeen, (std::vector<u32>{200, 201, 202, 203}));
    (void)usLost;

    const u16 usGone = SendLost(300);
    m_pxOut->GetOutgoingBuffer().RemoveMessage(usGone);
    for (u32 uWord = 301; uWord <= 302; ++uWord)
        EXPECT_FALSE(SendsAndArrives(uWord));
    auSeen = PassUntilSeen(302, (KELTO_NETCONNECTION_ORDER_WAIT_MSECS - 500) / 100);
    EXPECT_TRUE(auSeen.empty()) << "the wait was cut short";
    auSeen = PassUntilSeen(302, 20);
    EXPECT_EQ(auSeen, (std::vector<u32>{301, 302}));
    EXPECT_EQ(m_pxIn->GetNumberOfHeldMessages(), 0u);
    EXPECT_TRUE(SendsAndArrives(303));
}

namespace
{
// A server and a machine in memory with reliable traffic begun, then the machine stalled while the
// server sent on, until the server timed its connection out and remembered it. The machine's socket
// kept only the start of what the server sent meanwhile, as a full queue does: its backlog, unread.
class ADroppedMachine : public NetConnection
{
public:
    void SetUp() override
    {
        NetConnection::SetUp();
        ASSERT_TRUE(StartServer(false));
        m_xServer.AllocateConnections(1);
    }
    void TearDown() override
    {
        Kelto_NetTransport_System::SetTimeoutsEnabled(false);
        FreeMachine();
        m_xServer.CloseAllConnections(0);
        m_xServer.FreeConnections();
        NetConnection::TearDown();
    }
    void FreeMachine()
    {
        if (!m_pxMachine)
            return;
        m_pxMachine->CloseAllConnections(0);
        m_pxMachine->FreeConnections();
    }
    // Each machine its own port: the server remembers every dropped one. uSent: the reliable messages
    // sent during the stall, of which the machine's queue kept the first uKept.
    void StallAndDrop(u16 usPort, u32 uSent, u32 uKept)
    {
        FreeMachine();
        // The close the earlier machine sent as it went (serial 0, before any numbered traffic of its
        // own) would end the next connection from its port at once.
        m_xServer.m_axInbox.clear();
        m_pxMachine = std::make_unique<LinkedSocket>(0x0100007F, usPort);
        m_xServer.m_pxPeer = m_pxMachine.get();
        m_pxMachine->m_pxPeer = &m_xServer;
        m_pxMachine->AllocateConnections(1);
        Kelto_NetTransport_System::SetTimeoutsEnabled(true);
        Kelto_NetTransport_System::SetTimeout(3000);
        Kelto_NetConnection* pxServerSide = m_xServer.CreateConnection(m_pxMachine->m_xSelf, usPort, false);
        m_pxMachineSide = m_pxMachine->CreateConnection(m_xServer.m_xSelf, m_xServer.m_usSelfPort, false);
        for (u32 u = 0; u < 4; ++u)
            ASSERT_TRUE(pxServerSide->Send(ForgedDatagrams::Engine(u).data(), 24, true));
        Pass(true);
        Pass(true);
        for (u32 u = 0; u < uSent; ++u)
            ASSERT_TRUE(pxServerSide->Send(ForgedDatagrams::Engine(100 + u).data(), 24, true));
        for (u32 u = 0; u < 40 && m_xServer.GetNumConnections() == 1; ++u)
            Pass(false);
        ASSERT_EQ(m_xServer.GetNumConnections(), 0u) << "the server kept the silent machine";
        std::deque<Bytes> axKept;
        for (const Bytes& auc : m_pxMachine->m_axInbox)
        {
            const u16 usSN = Kelto_Net_ReadU16(auc.data());
            if (usSN != 0)
                m_usLastSent = usSN;
            if (usSN != 0 && axKept.size() < uKept)
                axKept.push_back(auc);
        }
        m_pxMachine->m_axInbox = axKept;
        // The machine's own time-out is not what ends it here.
        Kelto_NetTransport_System::SetTimeout(20000);
    }
    void Pass(bool bMachineRuns)
    {
        m_xServer.Receive();
        if (bMachineRuns)
            m_pxMachine->Receive();
        Frame(0.1);
        m_xServer.UpdateConnections();
        if (bMachineRuns)
            m_pxMachine->UpdateConnections();
    }
    // A datagram from the machine's address.
    void MachineSends(const Bytes& aucDatagram) { m_xServer.m_axInbox.push_back(aucDatagram); }
    // An acknowledgement of uCount serials up to usLast: a full one (the most a machine sends in one)
    // goes out in the middle of a read.
    static Bytes Ack(u16 usLast, u32 uCount = 1)
    {
        Bytes auc = ForgedDatagrams::Control(KELTO_NETTRANSPORT_MSG_ACK, 2 * uCount);
        for (u32 u = 0; u < uCount; ++u)
            Kelto_Net_WriteU16(auc.data() + 4 + 2 * u, (u16)(usLast - (uCount - 1) + u));
        return ForgedDatagrams::Datagram(0, auc);
    }
    static Bytes FullAck(u16 usLast) { return Ack(usLast, KELTO_NETCONNECTION_MAX_ACKS); }
    static Bytes Ping() { return ForgedDatagrams::Datagram(0, ForgedDatagrams::Control(KELTO_NETTRANSPORT_MSG_PING, 4)); }
    // The serials of the closes waiting in the machine's inbox, in their order.
    std::vector<u16> ClosesWaiting() const
    {
        std::vector<u16> aus;
        for (const Bytes& auc : m_pxMachine->m_axInbox)
            if (Kelto_Net_ReadU16(auc.data() + 4) == KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE)
                aus.push_back(Kelto_Net_ReadU16(auc.data()));
        return aus;
    }

    LinkedSocket m_xServer{0x0100007F, 1000};
    std::unique_ptr<LinkedSocket> m_pxMachine;
    Kelto_NetConnection* m_pxMachineSide = nullptr;
    u16 m_usLastSent = 0; // the serial of the server's last datagram to the machine
};
} // namespace

// Whatever the woken machine sends before its acknowledgements is answered past the server's last
// serial, out of its reach. Reading its backlog it acknowledges in full batches, then the rest; the
// close that answers the last is the next it can take, and it goes at once: the machine holds it and
// closes at the end of its hold, not a second later, with no other answer spent out of its reach.
TEST_F(ADroppedMachine, IsToldAtOnceWhereItsLastAcknowledgementShowsItsWindowAndTakesIt)
{
    struct Case
    {
        const char* szName;
        Bytes aucFirst;
    };
    const Case axCases[] = {
        {"a ping", Ping()},
        {"a keep-alive", ForgedDatagrams::Datagram(0, ForgedDatagrams::KeepAlive())},
        {"its own reliable message", ForgedDatagrams::Datagram(1, ForgedDatagrams::Engine(7))},
    };
    u16 usPort = 2000;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // More than three full acknowledgements' worth.
        ASSERT_NO_FATAL_FAILURE(StallAndDrop(++usPort, 3 * KELTO_NETCONNECTION_MAX_ACKS + 20,
                                             3 * KELTO_NETCONNECTION_MAX_ACKS + 10));
        MachineSends(rxCase.aucFirst);
        const u32 uWoke = Kelto_Timers::GetMSecsSinceStartNow();
        bool bHeld = false;
        for (u32 u = 0; u < 60 && m_pxMachine->GetNumConnections() == 1; ++u)
        {
            Pass(true);
            bHeld = bHeld || m_pxMachineSide->IsCloseHeld();
        }
        EXPECT_TRUE(bHeld);
        EXPECT_GT(SerialDistance16(m_pxMachineSide->GetHighestReceivedSN(), m_usLastSent + 1),
                  KELTO_NETCONNECTION_CLOSE_REACH)
            << "the server's last serial lies within the machine's reach";
        EXPECT_EQ(m_pxMachine->GetNumConnections(), 0u) << "the machine never took the notice of its drop";
        EXPECT_EQ(m_pxMachineSide->GetCloseReason(), KELTO_NETCONNECTION_TIMED_OUT_CLOSE_REASON);
        EXPECT_EQ(m_pxMachineSide->GetNumberOfDropped(Kelto_NetConnection_Drop::CLOSE_OUT_OF_REACH), 1u)
            << "answers were spent out of its reach";
        EXPECT_LE(Kelto_Timers::GetMSecsSinceStartNow() - uWoke, KELTO_NETCONNECTION_CLOSE_HOLD_MSECS + 300u)
            << "the close it takes came late";
    }
}

// The gap spaces out repeats of one close; an answer at a serial the machine's acknowledgements moved
// goes at once, but neither a full acknowledgement, after which the machine reads on, nor what it sends
// before the read's last one is answered within a gap; and no more than five answers go, whatever
// the machine sends.
TEST_F(ADroppedMachine, RepeatsWaitTheGapAndFiveAnswersAtMostGo)
{
    ASSERT_NO_FATAL_FAILURE(StallAndDrop(3000, KELTO_NETCONNECTION_MAX_ACKS + 20, KELTO_NETCONNECTION_MAX_ACKS + 10));
    m_pxMachine->Receive();
    m_xServer.m_axInbox.clear();
    const u16 usFirst = (u16)(m_usLastSent + 1), usRead = m_pxMachineSide->GetHighestReceivedSN();
    ASSERT_GT(SerialDistance16(usRead, usFirst), KELTO_NETCONNECTION_CLOSE_REACH)
        << "the server's last serial lies within the machine's reach";
    struct Step
    {
        const char* szWhat;
        u32 uAfterMs; // since the step before
        Bytes aucSent;
        u16 usAnswered; // the close's serial, 0 for none
    };
    const Step axSteps[] = {
        {"a ping on waking", 0, Ping(), usFirst},
        {"another ping at once", 0, Ping(), 0},
        {"a full acknowledgement", 0, FullAck((u16)(usRead - 8)), 0},
        {"a keep-alive before the last acknowledgement", 0, ForgedDatagrams::Datagram(0, ForgedDatagrams::KeepAlive()),
         0},
        {"the last acknowledgement of the read", 0, Ack(usRead), (u16)(usRead + 1)},
        {"a ping at once", 0, Ping(), 0},
        {"the acknowledgement again within the gap", 900, Ack(usRead), 0},
        {"a ping a gap after the last answer", 100, Ping(), (u16)(usRead + 1)},
        {"an acknowledgement further on", 100, Ack((u16)(usRead + 2)), (u16)(usRead + 3)},
        {"an acknowledgement behind it", 0, Ack(usRead), 0},
        {"a full acknowledgement further on", 0, FullAck((u16)(usRead + 40)), 0},
        {"a ping within the gap after it", 900, Ping(), 0},
        {"a ping a gap after it", 100, Ping(), (u16)(usRead + 41)},
        {"a ping a gap after five answers", 1000, Ping(), 0},
        {"an acknowledgement further on after five answers", 0, Ack((u16)(usRead + 50)), 0},
    };
    for (const Step& rxStep : axSteps)
    {
        SCOPED_TRACE(rxStep.szWhat);
        if (rxStep.uAfterMs != 0)
            Frame(rxStep.uAfterMs / 1000.0);
        m_pxMachine->m_axInbox.clear();
        MachineSends(rxStep.aucSent);
        m_xServer.Receive();
        EXPECT_EQ(ClosesWaiting(), rxStep.usAnswered == 0 ? std::vector<u16>{} : std::vector<u16>{rxStep.usAnswered});
    }
}

// A machine dropped twice from one address and port is answered for its newer connection: the close
// takes the serial after that connection's last, then after what the machine acknowledges of it.
TEST_F(ADroppedMachine, DroppedTwiceFromOnePortIsToldOfItsNewerConnection)
{
    ASSERT_NO_FATAL_FAILURE(StallAndDrop(3000, KELTO_NETCONNECTION_MAX_ACKS + 20, KELTO_NETCONNECTION_MAX_ACKS + 10));
    const u16 usOlderFirst = (u16)(m_usLastSent + 1);
    ASSERT_NO_FATAL_FAILURE(
        StallAndDrop(3000, 3 * KELTO_NETCONNECTION_MAX_ACKS + 20, 3 * KELTO_NETCONNECTION_MAX_ACKS + 10));
    const u16 usFirst = (u16)(m_usLastSent + 1);
    ASSERT_NE(usFirst, usOlderFirst) << "the two connections' serials do not tell them apart";
    m_pxMachine->Receive();
    m_xServer.m_axInbox.clear();
    const u16 usRead = m_pxMachineSide->GetHighestReceivedSN();
    m_pxMachine->m_axInbox.clear();
    MachineSends(Ping());
    m_xServer.Receive();
    EXPECT_EQ(ClosesWaiting(), std::vector<u16>{usFirst}) << "the older connection's close is " << usOlderFirst;
    m_pxMachine->m_axInbox.clear();
    MachineSends(Ack(usRead));
    m_xServer.Receive();
    EXPECT_EQ(ClosesWaiting(), std::vector<u16>{(u16)(usRead + 1)});
}

// A new join is a new connection. What the dropped connection's machine sends is told of the drop; what
// cannot be that connection's traffic is not: an acknowledgement of serials the old connection never
// sent, or a numbered datagram far from the serials the machine sent on it.
TEST_F(ADroppedMachine, OnlyTheOldConnectionsTrafficIsToldOfTheDrop)
{
    struct Case
    {
        const char* szName;
        bool bAnswered;
        std::function<Bytes(u16 usLastSent, u16 usRead)> fnDatagram;
    };
    const Case axCases[] = {
        {"a ping", true, [](u16, u16) { return Ping(); }},
        {"a keep-alive", true, [](u16, u16) { return ForgedDatagrams::Datagram(0, ForgedDatagrams::KeepAlive()); }},
        {"an acknowledgement of what it read", true, [](u16, u16 usRead) { return Ack(usRead); }},
        {"its own next reliable message", true, [](u16, u16) { return ForgedDatagrams::Datagram(2, ForgedDatagrams::Engine(7)); }},
        {"an acknowledgement of serials never sent", false, [](u16 usLast, u16) { return Ack((u16)(usLast + 0x8000)); }},
        {"a numbered message far from its serials", false,
         [](u16, u16) { return ForgedDatagrams::Datagram(0x8000, ForgedDatagrams::Engine(7)); }},
    };
    u16 usPort = 5000;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        ASSERT_NO_FATAL_FAILURE(StallAndDrop(++usPort, 20, 20));
        m_pxMachine->Receive();
        const u16 usRead = m_pxMachineSide->GetHighestReceivedSN();
        m_pxMachine->m_axInbox.clear();
        MachineSends(rxCase.fnDatagram(m_usLastSent, usRead));
        m_xServer.Receive();
        EXPECT_EQ(ClosesWaiting().size(), rxCase.bAnswered ? 1u : 0u);
    }
}

namespace
{
// The same pair with the receiver a client: the side a server's settings would reach.
class ForgedDatagramsAtAClient : public ForgedDatagrams
{
public:
    void StartNetwork() override { StartClient(1001); }
    // A client hands engine messages to its own handlers: only its window shows them taken.
    void BeginNumberedTraffic() override
    {
        for (u32 u = 0; u < 2; ++u)
            ASSERT_TRUE(m_pxOut->Send(Engine(u).data(), (s32)Engine(u).size(), true));
        Pass();
        ASSERT_EQ(m_pxIn->GetHighestReceivedSN(), 3);
    }
    // The receiver asks to connect and the sender accepts it, as a client and its server.
    void Connect()
    {
        DropBothEnds();
        m_pxIn = m_xReceiver.CreateConnection(m_xSender.m_xSelf, m_xSender.m_usSelfPort, true);
        m_pxOut = m_xSender.CreateConnection(m_xReceiver.m_xSelf, m_xReceiver.m_usSelfPort, false);
        ASSERT_TRUE(m_pxOut->Accept());
        Pass();
        Pass();
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
    }
    void TearDown() override
    {
        Kelto_InternetSimulation::SetEnabled(false);
        Kelto_InternetSimulation::SetSettings(Kelto_InternetSimulation_Settings());
        ForgedDatagrams::TearDown();
    }
};
} // namespace

// Network-simulation settings come with serial 0 and no secret: one forged from the server's
// address (a latency of 4 s and every datagram dropped) would freeze a client for good. A client
// takes them from no one, and the connection goes on.
TEST_F(ForgedDatagramsAtAClient, NetworkSimulationSettingsFromTheWireChangeNothing)
{
    Kelto_InternetSimulation::SetEnabled(false);
    const Kelto_InternetSimulation_Settings xBefore = Kelto_InternetSimulation::GetSettings();
    Bytes aucSettings(4 + 12);
    Kelto_Net_WriteU16(aucSettings.data(), KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS);
    Kelto_Net_WriteU16(aucSettings.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(aucSettings.data() + 4, 4000);
    Kelto_Net_WriteU32(aucSettings.data() + 8, 0);
    const f32 fDropAll = 100.0f;
    std::memcpy(aucSettings.data() + 12, &fDropAll, 4);
    const Bytes aucDatagram = Datagram(0, aucSettings);
    ASSERT_EQ(aucDatagram.size(), 20u);
    m_xReceiver.m_axInbox.push_back(aucDatagram);
    Pass();
    EXPECT_FALSE(Kelto_InternetSimulation::IsEnabled());
    EXPECT_EQ(Kelto_InternetSimulation::GetMeanLatency(), xBefore.m_uMeanLatency);
    EXPECT_EQ(Kelto_InternetSimulation::GetDropPercent(), xBefore.m_fDropPercent);
    ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
    EXPECT_NE(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
    // What the peer sends still arrives: its next reliable message is taken into the window.
    const u16 usNext = (u16)(m_pxIn->GetHighestReceivedSN() + 1);
    m_xReceiver.m_axInbox.push_back(Datagram(usNext, Engine(7)));
    Pass();
    EXPECT_EQ(m_pxIn->GetHighestReceivedSN(), usNext);
}

// A server rejects or challenges only a connection it has not accepted yet. Once it has, a
// rejection with a serial swept into the window (its serial left to the peer's own datagram), or a
// flood of challenge responses (serial 0, each of which would send another reliable request), is
// dropped and counted, and the connection goes on.
TEST_F(ForgedDatagramsAtAClient, AnAcceptedClientTakesNoRejectionOrChallengeResponse)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const u16 usHighest = m_pxIn->GetHighestReceivedSN();
    ASSERT_GE(usHighest, 2);

    Bytes aucReject(8);
    Kelto_Net_WriteU16(aucReject.data(), KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT);
    Kelto_Net_WriteU16(aucReject.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(aucReject.data() + 4, 10);
    Bytes aucResponse(4 + 8);
    Kelto_Net_WriteU16(aucResponse.data(), KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE);
    Kelto_Net_WriteU16(aucResponse.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
    Kelto_Net_WriteU32(aucResponse.data() + 4, 0x12345678);
    struct Case
    {
        const char* szName;
        Bytes aucDatagram;
        u32 uCopies;
    };
    const Case axCases[] = {
        {"a rejection at the next serial", Datagram((u16)(usHighest + 1), aucReject), 1},
        {"200 challenge responses", Datagram(0, aucResponse), 200},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        const u32 uBefore = m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::AFTER_ACCEPT);
        const u32 uStoredBefore = m_pxIn->GetOutgoingBuffer().GetNumberOfMessages();
        for (u32 u = 0; u < rxCase.uCopies; ++u)
            m_xReceiver.m_axInbox.push_back(rxCase.aucDatagram);
        m_xReceiver.Receive();
        EXPECT_EQ(m_pxIn->GetOutgoingBuffer().GetNumberOfMessages(), uStoredBefore) << "no request went out";
        Pass();
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
        EXPECT_NE(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
        EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::AFTER_ACCEPT), uBefore + rxCase.uCopies);
        EXPECT_EQ(m_pxIn->GetHighestReceivedSN(), usHighest) << "the serial is left to the peer's own datagram";
    }
}

// A joining client judges its server's datagrams by their rows before any handler: an accept with
// serial 0 is none of its server's (the accept is numbered, the server's first serial), nor does an
// engine message with serial 0 stand for it. Each is dropped and counted, the client still waits for
// its answer, and the server's rejection that follows ends the attempt with its reason.
TEST_F(ForgedDatagramsAtAClient, AnUnnumberedAcceptAtAJoiningClientIsDroppedAndTheRejectionReachesIt)
{
    Bytes aucAccept(2);
    Kelto_Net_WriteU16(aucAccept.data(), KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT);
    struct Case
    {
        const char* szName;
        Bytes aucDatagram;
        Kelto_NetConnection_Drop eWhy; // COUNT: taken, but it must not stand for the accept
    };
    const Case axCases[] = {
        {"an accept with serial 0", Datagram(0, aucAccept), Kelto_NetConnection_Drop::NOT_ITS_STATE},
        {"an engine message with serial 0", Datagram(0, Engine(5)), Kelto_NetConnection_Drop::COUNT},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        DropBothEnds();
        m_pxIn = m_xReceiver.CreateConnection(m_xSender.m_xSelf, m_xSender.m_usSelfPort, true);
        m_pxOut = m_xSender.CreateConnection(m_xReceiver.m_xSelf, m_xReceiver.m_usSelfPort, false);
        Pass();
        Kelto_Network::SetDisconnectReason(KELTO_NDR_NOTDISCONNECTED);
        const u32 uDropped = rxCase.eWhy == Kelto_NetConnection_Drop::COUNT ? 0 : m_pxIn->GetNumberOfDropped(rxCase.eWhy);
        m_xReceiver.m_axInbox.push_back(rxCase.aucDatagram);
        Pass();
        if (rxCase.eWhy != Kelto_NetConnection_Drop::COUNT)
        {
            EXPECT_EQ(m_pxIn->GetNumberOfDropped(rxCase.eWhy), uDropped + 1);
        }
        EXPECT_EQ(m_pxIn->GetState(), KELTO_CONNECTION_CONNECTING);
        m_pxOut->Reject(KELTO_NDR_SERVERFULL);
        Pass();
        Pass();
        EXPECT_EQ(Kelto_Network::GetLastDisconnectReason(), (u32)KELTO_NDR_SERVERFULL) << "the rejection was dropped";
    }
}

// The same sweeps from the server's address at an accepted client, the lost message being the
// server's: each numbered message is dropped before its serial is taken, and the lost one is taken
// with its resend.
TEST_F(ForgedDatagramsAtAClient, ASweepOfEverySerialLeavesTheWindowAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (u32 u = 0; u < 3; ++u)
        ASSERT_TRUE(m_pxOut->Send(Engine(u).data(), (s32)Engine(u).size(), true));
    Pass();
    using Drop = Kelto_NetConnection_Drop;
    struct Case
    {
        const char* szName;
        Bytes aucPayload;
        Drop eWhy;
        u32 uTaken;
    };
    const Case axCases[] = {
        {"keep-alives", KeepAlive(), Drop::NOT_ITS_STATE, 0},
        {"challenge requests", Control(KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST, 8), Drop::NOT_ITS_STATE, 0},
        {"challenge responses", Control(KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE, 8), Drop::AFTER_ACCEPT, 0},
        // The accept's own serial is the first: taken again as a duplicate.
        {"accepts", Control(KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT, 0), Drop::NOT_ITS_STATE, 1},
        {"latency lists", Control(KELTO_NETTRANSPORT_MSG_LATENCIES, 8), Drop::NOT_ITS_STATE, 0},
    };
    u32 uWord = 10;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        const u16 usLost = SendLost(++uWord);
        const u16 usHighest = m_pxIn->GetHighestReceivedSN();
        const u32 uDropped = m_pxIn->GetNumberOfDropped(rxCase.eWhy);
        SweepEverySerial(rxCase.aucPayload);
        EXPECT_EQ(m_pxIn->GetHighestReceivedSN(), usHighest);
        EXPECT_EQ(m_pxIn->GetNumberOfDropped(rxCase.eWhy), uDropped + 0xFFFF - rxCase.uTaken);
        for (u32 u = 0; u < 20 && m_pxIn->GetHighestReceivedSN() != usLost; ++u)
            Pass(0.1);
        EXPECT_EQ(m_pxIn->GetHighestReceivedSN(), usLost) << "the lost message was taken with its resend";
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
        EXPECT_NE(m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
    }
}

namespace
{
// Every ID the transport table lists (but the engine range's) and a spread of those it does not.
std::vector<u16> SweptTransportIDs()
{
    std::vector<u16> ausIDs;
    u32 uCount = 0;
    const Kelto_NetTransport_Row* pxRows = Kelto_NetTransport_Table::GetRows(uCount);
    // A test broadcast goes to its own check before any connection is looked up (whose report count
    // is the process's: its own test reads it).
    for (u32 u = 0; u < uCount; ++u)
        if (pxRows[u].usFirstID >= 0xF000 && pxRows[u].usFirstID != KELTO_NETTRANSPORT_MSG_TEST_BROADCAST)
            ausIDs.push_back(pxRows[u].usFirstID);
    for (u16 usID : {0xF00D, 0xF012, 0xF0FF, 0xFFFF})
        ausIDs.push_back(usID);
    return ausIDs;
}

// One datagram of each ID: the ID, the game ID, then 64 zero bytes (enough for any row's body).
Bytes TransportPayload(u16 usID)
{
    Bytes auc(4 + 64, 0);
    Kelto_Net_WriteU16(auc.data(), usID);
    Kelto_Net_WriteU16(auc.data() + 2, Kelto_NetTransport_System::Project_GetGameID());
    return auc;
}
} // namespace

// The rows the table gives: IDs in order and without overlap, the engine range first, and the IDs
// without a row (0xF00D, 0xF012 and up) have none.
TEST(TransportTable, ListsEachKnownIDOnceInOrder)
{
    u32 uCount = 0;
    const Kelto_NetTransport_Row* pxRows = Kelto_NetTransport_Table::GetRows(uCount);
    ASSERT_GT(uCount, 2u);
    EXPECT_EQ(pxRows[0].usFirstID, 0x0000);
    EXPECT_EQ(pxRows[0].usLastID, 0xEFFF);
    for (u32 u = 1; u < uCount; ++u)
    {
        EXPECT_GT(pxRows[u].usFirstID, pxRows[u - 1].usLastID) << pxRows[u].szName;
        EXPECT_LE(pxRows[u].usFirstID, pxRows[u].usLastID) << pxRows[u].szName;
        EXPECT_EQ(Kelto_NetTransport_Table::Find(pxRows[u].usFirstID), &pxRows[u]);
    }
    for (u16 usID : {0xF00D, 0xF012, 0xF100, 0xFFFF})
        EXPECT_EQ(Kelto_NetTransport_Table::Find(usID), nullptr) << std::hex << usID;
    EXPECT_EQ(Kelto_NetTransport_Table::Find(0x8001), &pxRows[0]);
}

namespace
{
// The table's sweep at one side: every listed ID and a spread of unlisted ones at every serial (0
// included), each with one of the peer's reliable messages lost on the way; then every unlisted ID
// from 0xF000 to 0xFFFF at the serials around the window. Nothing ends the read pass, the window and
// the awaited serials stay as they were, the lost message comes with its resend and the next one
// arrives.
template <class Fixture> void SweepTheTable(Fixture& rxTest, u32& ruWord)
{
    for (u16 usID : SweptTransportIDs())
    {
        SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << usID);
        const u32 uLost = ++ruWord;
        const u16 usLostSN = rxTest.SendLost(uLost);
        const u16 usHighest = rxTest.m_pxIn->GetHighestReceivedSN();
        const u32 uExpected = rxTest.m_pxIn->GetNumberOfExpectedSNs();
        const Bytes aucPayload = TransportPayload(usID);
        for (u32 u = 0; u <= 0xFFFF; ++u)
            rxTest.m_xReceiver.m_axInbox.push_back(rxTest.Datagram((u16)u, aucPayload));
        EXPECT_TRUE(rxTest.m_xReceiver.Receive()) << "a datagram was refused and would end the read pass";
        EXPECT_EQ(rxTest.m_pxIn->GetHighestReceivedSN(), usHighest);
        EXPECT_EQ(rxTest.m_pxIn->GetNumberOfExpectedSNs(), uExpected);
        ASSERT_EQ(rxTest.m_xReceiver.GetNumConnections(), 1u);
        for (u32 u = 0; u < 40 && rxTest.m_pxIn->GetHighestReceivedSN() != usLostSN; ++u)
            rxTest.Pass(0.1);
        EXPECT_EQ(rxTest.m_pxIn->GetHighestReceivedSN(), usLostSN) << "the lost message was not taken with its resend";
        ASSERT_EQ(rxTest.m_xReceiver.GetNumConnections(), 1u);
        EXPECT_NE(rxTest.m_pxIn->GetState(), KELTO_CONNECTION_CLOSED);
    }
    const u16 usHighest = rxTest.m_pxIn->GetHighestReceivedSN();
    for (u32 uID = 0xF000; uID <= 0xFFFF; ++uID)
    {
        if (Kelto_NetTransport_Table::Find((u16)uID))
            continue;
        const Bytes aucPayload = TransportPayload((u16)uID);
        for (u32 uAhead = 0; uAhead <= 70; ++uAhead)
            rxTest.m_xReceiver.m_axInbox.push_back(rxTest.Datagram((u16)(usHighest - 4 + uAhead), aucPayload));
    }
    EXPECT_TRUE(rxTest.m_xReceiver.Receive());
    EXPECT_EQ(rxTest.m_pxIn->GetHighestReceivedSN(), usHighest);
    EXPECT_GE(rxTest.m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::UNKNOWN_ID), (0x1000u - 17u) * 71u);
}
} // namespace

// At a server, from a player's address, once the player is accepted and its engine messages have begun.
TEST_F(ForgedDatagrams, EveryTransportIDAtEverySerialLeavesTheWindowAndTheStreamAsTheyWere)
{
    ASSERT_TRUE(m_pxIn->Accept());
    u32 uWord = 1000;
    SweepTheTable(*this, uWord);
    EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::BAD_CHECKSUM), 0u);
    EXPECT_TRUE(SendsAndArrives(++uWord));
}

// At a client, from its server's address.
TEST_F(ForgedDatagramsAtAClient, EveryTransportIDAtEverySerialLeavesTheWindowAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (u32 u = 0; u < 3; ++u)
        ASSERT_TRUE(m_pxOut->Send(Engine(u).data(), (s32)Engine(u).size(), true));
    Pass();
    u32 uWord = 1000;
    SweepTheTable(*this, uWord);
}

// Once a player is accepted and its engine messages have begun, connection requests at every serial
// take none: its next reliable messages arrive (before, the handshake's serials 2 to 15 were anyone's).
TEST_F(ForgedDatagrams, ConnectionRequestsAfterThePlayersFirstEngineMessageTakeNoSerial)
{
    ASSERT_TRUE(m_pxIn->Accept());
    const u16 usHighest = m_pxIn->GetHighestReceivedSN();
    ASSERT_LT(usHighest, KELTO_NETCONNECTION_HANDSHAKE_SERIALS);
    SweepEverySerial(Control(KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST, 64));
    EXPECT_EQ(m_pxIn->GetHighestReceivedSN(), usHighest);
    EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::AFTER_ACCEPT), 0xFFFFu - 1u)
        << "all but the challenge request's serial";
    for (u32 uWord = 50; uWord < 50 + KELTO_NETCONNECTION_HANDSHAKE_SERIALS; ++uWord)
        EXPECT_TRUE(SendsAndArrives(uWord)) << uWord;
}

// A sweep of well-formed engine messages carries the window half the serial space away from the
// peer's own serials. Those are not taken for duplicates once the window is quiet: dropped
// unacknowledged, they come again with the peer's resend, the window goes back to them, and the
// peer's reliable stream goes on; the connection is not ended.
TEST_F(ForgedDatagrams, AnEngineMessageSweepHalfTheSpaceAwayGivesThePeerItsWindowBack)
{
    for (u32 u = 0x8000; u <= 0xFFFF; ++u)
        m_xReceiver.m_axInbox.push_back(Datagram((u16)u, Engine(0xDEAD)));
    for (u32 u = 1; u < 0x8000; ++u)
        m_xReceiver.m_axInbox.push_back(Datagram((u16)u, Engine(0xDEAD)));
    EXPECT_TRUE(m_xReceiver.Receive());
    ASSERT_GT(SerialDistance16(m_pxOut->GetLastSentSerialNumber(), m_pxIn->GetHighestReceivedSN()), 0x7000u)
        << "the sweep did not carry the window off";
    // The peer is quiet a while after the sweep, then sends.
    for (u32 u = 0; u < 7; ++u)
        Pass(0.1);
    ServerHandlerSeen().clear();
    std::vector<u32> auSeen = PassUntilSeen(0, 0);
    u8 auc[24] = {};
    Kelto_Net_WriteU16(auc, 0x8001);
    Kelto_Net_WriteU32(auc + 16, 4u | 0x80000000u);
    Kelto_Net_WriteU32(auc + 20, 77);
    ASSERT_TRUE(m_pxOut->Send(auc, sizeof(auc), true));
    auSeen = PassUntilSeen(77, 30);
    EXPECT_EQ(auSeen, std::vector<u32>{77});
    EXPECT_GE(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::BEHIND_WINDOW), 1u);
    ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
    for (u32 uWord = 78; uWord < 82; ++uWord)
        EXPECT_TRUE(SendsAndArrives(uWord)) << uWord;
}

namespace
{
enum class Forgery
{
    PAIR,  // one engine message at a far serial, and the same again 0.3 s later
    RUN,   // 16 engine messages at consecutive far serials, and the same again 0.3 s later
    SWEEP, // an engine message at every serial, from half the space ahead of the window round to it
};
} // namespace

// An acknowledgement is a delivery. Whatever a blind forger sends from a player's address while the
// player is quiet (far serials in pairs or runs, at every offset, or a sweep of every serial), the
// player's next 20 reliable messages all arrive, once each and in order, and its store of
// unacknowledged messages is empty after them: nothing was acknowledged that did not arrive.
TEST_F(ForgedDatagrams, AForgersFarSerialsLoseNoneOfThePeersNextReliableMessages)
{
    struct Case
    {
        std::string sName;
        Forgery eForgery;
        u16 usOffset; // from the window's highest serial
        f64 dQuiet;   // how long the peer sent nothing before the forgery
    };
    std::vector<Case> axCases;
    const f64 adQuiet[] = {0.5, 1.0, 3.0, 8.0};
    u32 uNext = 0;
    auto Add = [&](const char* szKind, Forgery eForgery, u32 uOffset)
    {
        const f64 dQuiet = adQuiet[uNext++ % 4];
        char szName[96];
        std::snprintf(szName, sizeof(szName), "%s at the window + 0x%04x, the peer quiet %.1f s", szKind,
                      (unsigned)uOffset, dQuiet);
        axCases.push_back({szName, eForgery, (u16)uOffset, dQuiet});
    };
    for (u32 uOffset = 0x400; uOffset < 0x10000; uOffset += 0x400)
        Add("a pair", Forgery::PAIR, uOffset);
    for (u32 uOffset : {0x41u, 0x100u, 0x3FFu, 0x401u, 0x7FFFu, 0x8000u, 0x8001u, 0xFBFFu, 0xFF00u})
        Add("a pair", Forgery::PAIR, uOffset);
    for (u32 uOffset : {0x4000u, 0x8000u, 0xC000u, 0xFC00u})
        Add("a run", Forgery::RUN, uOffset);
    for (u32 u = 0; u < 4; ++u)
        Add("a sweep", Forgery::SWEEP, 0x8000);
    u32 uWord = 0x10000;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.sName);
        ASSERT_NO_FATAL_FAILURE(Reconnect());
        for (f64 d = 0.0; d < rxCase.dQuiet - 1e-6; d += 0.1)
            Pass(0.1);
        const u16 usFar = (u16)(m_pxIn->GetHighestReceivedSN() + rxCase.usOffset);
        const u32 uCopies = rxCase.eForgery == Forgery::PAIR ? 1 : rxCase.eForgery == Forgery::RUN ? 16 : 0xFFFF;
        for (u32 uTime = 0; uTime < (rxCase.eForgery == Forgery::SWEEP ? 1u : 2u); ++uTime)
        {
            if (uTime != 0)
                for (u32 u = 0; u < 3; ++u)
                    Pass(0.1);
            for (u32 u = 0; u < uCopies; ++u)
                if ((u16)(usFar + u) != 0)
                    m_xReceiver.m_axInbox.push_back(Datagram((u16)(usFar + u), Engine(0xBAD)));
            Pass(0.01);
        }
        std::vector<u32> auSent;
        for (u32 u = 0; u < 20; ++u)
        {
            auSent.push_back(++uWord);
            ASSERT_TRUE(m_pxOut->Send(Engine(uWord).data(), (s32)Engine(uWord).size(), true));
        }
        std::vector<u32> auSeen;
        ServerHandlerSeen().clear();
        for (u32 uPass = 0; uPass < 150 && (auSeen.size() < auSent.size() ||
                                            m_pxOut->GetOutgoingBuffer().GetNumberOfMessages() != 0);
             ++uPass)
        {
            Pass(0.1);
            for (const SeenMessage& rx : ServerHandlerSeen())
                if (rx.auWords.size() == 1 && rx.auWords[0] >= auSent.front() && rx.auWords[0] <= auSent.back())
                    auSeen.push_back(rx.auWords[0]);
            ServerHandlerSeen().clear();
        }
        EXPECT_EQ(auSeen, auSent) << "the peer's next reliable messages, as they arrived";
        EXPECT_EQ(m_pxOut->GetOutgoingBuffer().GetNumberOfMessages(), 0u) << "some were never acknowledged";
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
    }
}

namespace
{
// A fresh pair whose sender has used every serial up to usLast, each message delivered, then quiet a
// second: where a blind forger knows the window stands, since every connection starts at serial 2.
void ReachSerial(ForgedDatagrams& rxTest, u16 usLast, u32& ruWord)
{
    rxTest.DropBothEnds();
    rxTest.m_pxOut = rxTest.m_xSender.CreateConnection(rxTest.m_xReceiver.m_xSelf, rxTest.m_xReceiver.m_usSelfPort, false);
    rxTest.m_pxIn = rxTest.m_xReceiver.CreateConnection(rxTest.m_xSender.m_xSelf, rxTest.m_xSender.m_usSelfPort, false);
    ASSERT_NE(rxTest.m_pxIn, nullptr);
    while (rxTest.m_pxOut->GetLastSentSerialNumber() != usLast)
    {
        for (u32 u = 0; u < 100 && rxTest.m_pxOut->GetLastSentSerialNumber() != usLast; ++u)
        {
            const Bytes auc = ForgedDatagrams::Engine(++ruWord);
            ASSERT_TRUE(rxTest.m_pxOut->Send(auc.data(), (s32)auc.size(), true));
        }
        rxTest.Pass(0.3);
    }
    for (u32 u = 0; u < 10; ++u)
        rxTest.Pass(0.1);
    ASSERT_EQ(rxTest.m_pxOut->GetOutgoingBuffer().GetNumberOfMessages(), 0u);
    ASSERT_EQ(rxTest.m_pxIn->GetHighestReceivedSN(), usLast);
}

// The sender's next reliable messages, passed on until the receiver has them all and the sender's
// store is empty: how many times each arrived, in the order they came.
std::vector<u32> SendAndCollect(ForgedDatagrams& rxTest, const std::vector<u32>& auSent, u32 uPasses = 150)
{
    for (u32 uSentWord : auSent)
    {
        const Bytes auc = ForgedDatagrams::Engine(uSentWord);
        EXPECT_TRUE(rxTest.m_pxOut->Send(auc.data(), (s32)auc.size(), true));
    }
    std::vector<u32> auSeen;
    ServerHandlerSeen().clear();
    for (u32 uPass = 0; uPass < uPasses && (auSeen.size() < auSent.size() ||
                                             rxTest.m_pxOut->GetOutgoingBuffer().GetNumberOfMessages() != 0);
         ++uPass)
    {
        rxTest.Pass(0.1);
        for (const SeenMessage& rx : ServerHandlerSeen())
            if (rx.auWords.size() == 1 && std::find(auSent.begin(), auSent.end(), rx.auWords[0]) != auSent.end())
                auSeen.push_back(rx.auWords[0]);
        ServerHandlerSeen().clear();
    }
    return auSeen;
}
} // namespace

// A duplicate is the same datagram. A forger who knows only a peer's address knows where its window
// stands (every connection starts at serial 2, and a quiet peer sends nothing numbered): an ascending
// run of its own messages from there, or from serial 2, takes the serials the peer uses next. The
// peer's own messages at them are other datagrams, not duplicates: the next 20 all arrive once each,
// in order, and none is acknowledged without arriving (the sender's store empties).
TEST_F(ForgedDatagrams, AForgedRunTakesNoneOfThePeersNextSerials)
{
    struct Case
    {
        u16 usPeerAt;
        u16 usRunFrom; // 0: one past where the peer stands
        u16 usPast;    // the run ends this many serials past the peer
    };
    std::vector<Case> axCases;
    for (u16 usPeerAt : {2, 300, 5000})
    {
        for (u16 usPast : {1, 64, 1000, 16000})
            axCases.push_back({usPeerAt, 0, usPast});
        axCases.push_back({usPeerAt, 2, 64});
    }
    u32 uWord = 0x20000;
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "the peer at serial " << rxCase.usPeerAt << ", a run from "
                                        << (rxCase.usRunFrom != 0 ? rxCase.usRunFrom : rxCase.usPeerAt + 1)
                                        << " to " << rxCase.usPeerAt + rxCase.usPast);
        ASSERT_NO_FATAL_FAILURE(ReachSerial(*this, rxCase.usPeerAt, uWord));
        const u16 usFrom = rxCase.usRunFrom != 0 ? rxCase.usRunFrom : (u16)(rxCase.usPeerAt + 1);
        for (u16 us = usFrom; us != (u16)(rxCase.usPeerAt + rxCase.usPast + 1); ++us)
            m_xReceiver.m_axInbox.push_back(Datagram(us, Engine(0xBAD)));
        Pass(0.01);
        ASSERT_EQ(m_pxIn->GetHighestReceivedSN(), (u16)(rxCase.usPeerAt + rxCase.usPast)) << "the run was not taken";
        std::vector<u32> auSent;
        for (u32 u = 0; u < 20; ++u)
            auSent.push_back(++uWord);
        EXPECT_EQ(SendAndCollect(*this, auSent), auSent) << "the peer's next reliable messages, as they arrived";
        EXPECT_EQ(m_pxOut->GetOutgoingBuffer().GetNumberOfMessages(), 0u) << "some were never acknowledged";
        ASSERT_EQ(m_xReceiver.GetNumConnections(), 1u);
    }
}

// Other datagrams at the serials the peer's messages use, before them and after them, while the
// receiver's acknowledgements are lost so that the peer sends each again and again: each forged one is
// a message of its own, each of the peer's arrives exactly once, and its resends are duplicates.
TEST_F(ForgedDatagrams, ForgedVariantsAtThePeersSerialsNeitherLoseNorRepeatItsMessages)
{
    u32 uWord = 0x30000;
    ASSERT_NO_FATAL_FAILURE(ReachSerial(*this, 300, uWord));
    const u16 usFirst = 301;
    auto Forge = [&](u32 uVariantBase)
    {
        for (u32 uVariant = 0; uVariant < 3; ++uVariant)
            for (u16 us = usFirst; us != usFirst + 20; ++us)
                m_xReceiver.m_axInbox.push_back(Datagram(us, Engine(uVariantBase + uVariant)));
        Pass(0.01);
    };
    Forge(0xBAD0);
    std::vector<u32> auSent;
    const u32 uSentBefore = m_xSender.m_uSent;
    for (u32 u = 0; u < 20; ++u)
    {
        auSent.push_back(++uWord);
        const Bytes auc = Engine(uWord);
        ASSERT_TRUE(m_pxOut->Send(auc.data(), (s32)auc.size(), true));
    }
    Kelto_RandomGenerator xLoss(5);
    m_xReceiver.m_pxLoss = &xLoss;
    m_xReceiver.m_uLossPercent = 100;
    std::vector<u32> auSeen;
    auto Collect = [&](u32 uPasses)
    {
        ServerHandlerSeen().clear();
        for (u32 uPass = 0; uPass < uPasses; ++uPass)
        {
            Pass(0.1);
            for (const SeenMessage& rx : ServerHandlerSeen())
                if (rx.auWords.size() == 1 && std::find(auSent.begin(), auSent.end(), rx.auWords[0]) != auSent.end())
                    auSeen.push_back(rx.auWords[0]);
            ServerHandlerSeen().clear();
        }
    };
    // Long enough for several resends of each.
    Collect(20);
    Forge(0xBAE0);
    Collect(20);
    m_xReceiver.m_pxLoss = nullptr;
    m_xReceiver.m_uLossPercent = 0;
    Forge(0xBAF0);
    Collect(30);
    EXPECT_EQ(auSeen, auSent) << "the peer's messages, as they arrived";
    EXPECT_EQ(m_pxOut->GetOutgoingBuffer().GetNumberOfMessages(), 0u);
    EXPECT_GE(m_xSender.m_uSent - uSentBefore, 20u * 4u) << "the peer's messages were not sent again";
    std::vector<u32> auNext{++uWord};
    EXPECT_EQ(SendAndCollect(*this, auNext), auNext);
}

// An honest peer's outage: it talks a while (its window moves on past the places it stood at), then
// more of its reliable messages than the window awaits are lost in a row, and with the route back a new
// one arrives before the resends of the lost. All are delivered once each and in order: the window
// waits for them where it stands, and goes to no place it stood before.
TEST_F(ForgedDatagrams, AnOutageLongerThanTheWindowLosesNothingAndKeepsTheOrder)
{
    u32 uWord = 3000;
    std::vector<u32> auSent;
    for (u32 u = 0; u < 100; ++u)
    {
        ASSERT_TRUE(SendsAndArrives(++uWord));
        Pass(0.05);
    }
    Kelto_RandomGenerator xLoss(3);
    m_xSender.m_pxLoss = &xLoss;
    m_xSender.m_uLossPercent = 100;
    for (u32 u = 0; u < 100; ++u)
    {
        auSent.push_back(++uWord);
        ASSERT_TRUE(m_pxOut->Send(Engine(uWord).data(), (s32)Engine(uWord).size(), true));
        Pass(0.05);
    }
    m_xSender.m_pxLoss = nullptr;
    m_xSender.m_uLossPercent = 0;
    auSent.push_back(++uWord);
    ASSERT_TRUE(m_pxOut->Send(Engine(uWord).data(), (s32)Engine(uWord).size(), true));
    std::vector<u32> auSeen;
    ServerHandlerSeen().clear();
    for (u32 uPass = 0; uPass < 100 && auSeen.size() < auSent.size(); ++uPass)
    {
        Pass(0.1);
        for (const SeenMessage& rx : ServerHandlerSeen())
            if (rx.auWords.size() == 1)
                auSeen.push_back(rx.auWords[0]);
        ServerHandlerSeen().clear();
    }
    EXPECT_EQ(auSeen, auSent);
    EXPECT_EQ(m_pxIn->GetNumberOfDropped(Kelto_NetConnection_Drop::BEHIND_WINDOW), 0u);
    EXPECT_TRUE(SendsAndArrives(++uWord));
}

namespace
{
std::string TransportTableLine(const Kelto_NetTransport_Row& rxRow)
{
    char szID[32];
    if (rxRow.usFirstID == rxRow.usLastID)
        std::snprintf(szID, sizeof(szID), "0x%04X", (unsigned)rxRow.usFirstID);
    else
        std::snprintf(szID, sizeof(szID), "0x%04X-0x%04X", (unsigned)rxRow.usFirstID, (unsigned)rxRow.usLastID);
    return std::string("| ") + szID + " | " + rxRow.szName + " | " +
           Kelto_NetTransport_Table::DescribeSender(rxRow.eSender) + " | " +
           Kelto_NetTransport_Table::DescribeSerial(rxRow.eSerial) + " | " +
           Kelto_NetTransport_Table::DescribeState(rxRow.eState) + " | " + rxRow.szJudge + " |";
}
} // namespace

// docs/server.md's "Every transport message" shows exactly the code's rows, in its order.
TEST(TransportTable, TheDocumentShowsTheCodesRows)
{
    std::filesystem::path xRoot;
    if (const char* szRoot = std::getenv("KELTO_SOURCE_DIR"))
        xRoot = szRoot;
    else
    {
        // tests/kelto/independent/network/<this file>
        xRoot = std::filesystem::path(__FILE__).parent_path();
        for (int i = 0; i < 4; ++i)
            xRoot = xRoot.parent_path();
    }
    std::ifstream xFile(xRoot / "docs" / "server.md", std::ios::binary);
    ASSERT_TRUE(xFile.good()) << "no docs/server.md under " << xRoot;
    std::vector<std::string> asDocumented;
    std::string sLine;
    bool bInSection = false;
    while (std::getline(xFile, sLine))
    {
        if (sLine.rfind("## ", 0) == 0)
            bInSection = sLine == "## Every transport message";
        else if (bInSection && sLine.rfind("| 0x", 0) == 0)
            asDocumented.push_back(sLine);
    }
    u32 uCount = 0;
    const Kelto_NetTransport_Row* pxRows = Kelto_NetTransport_Table::GetRows(uCount);
    std::string sExpected;
    for (u32 u = 0; u < uCount; ++u)
        sExpected += TransportTableLine(pxRows[u]) + "\n";
    std::string sSeen;
    for (const std::string& s : asDocumented)
        sSeen += s + "\n";
    EXPECT_EQ(sSeen, sExpected) << "docs/server.md's transport table differs from the code's; the code's rows:\n"
                                << sExpected;
}
