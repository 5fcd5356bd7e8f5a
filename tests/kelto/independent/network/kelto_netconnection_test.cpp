#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_logfile.h"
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

u8* NewDatagram(u16 usSerial, u32 uLength)
{
    u8* puc = static_cast<u8*>(KELTO_ALLOCATE(uLength));
    std::memset(puc, 0, uLength);
    Kelto_Net_WriteU16(puc, usSerial);
    return puc;
}
} // namespace

// Serials: duplicates are dropped, gaps are awaited (never serials the sender skips), the wrap from
// 0xFFFF to 1 is newer, and a gap beyond 64 awaited serials closes the connection.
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
        {"65 awaited closes", 0, {{2, false, 0}, {68, true, 0}}, true},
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

// 200 000 reliable engine messages over a link that loses 1 % of datagrams either way (the
// acknowledgements too): every one arrives exactly once, in spite of the serial wrapping three times.
TEST_F(NetConnection, ReliableDeliveryUnderLoss)
{
    ASSERT_TRUE(StartServer(false));
    const u32 uMessages = 200000;
    LinkedSocket xSender(0x0100007F, 1000), xReceiver(0x0100007F, 2000);
    xSender.m_pxPeer = &xReceiver;
    xReceiver.m_pxPeer = &xSender;
    Kelto_RandomGenerator xLoss(12345);
    xSender.m_pxLoss = xReceiver.m_pxLoss = &xLoss;
    xSender.m_uLossPercent = xReceiver.m_uLossPercent = 1;
    xSender.AllocateConnections(1);
    xReceiver.AllocateConnections(1);
    Kelto_NetConnection* pxOut = xSender.CreateConnection(xReceiver.m_xSelf, xReceiver.m_usSelfPort, false);
    xReceiver.CreateConnection(xSender.m_xSelf, xSender.m_usSelfPort, false);

    std::vector<u8> aucSeen(uMessages, 0);
    u32 uNext = 0, uArrived = 0, uDoubled = 0;
    for (u32 uStep = 0; uStep < 200000 && uArrived < uMessages; ++uStep)
    {
        // Sent as fast as the transport lets a sender go: while its resend store is under half full.
        while (uNext < uMessages && pxOut->GetOutgoingBuffer().GetFillLevel() < 0.5f)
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
    EXPECT_EQ(std::count(aucSeen.begin(), aucSeen.end(), 1), (long)uMessages);
    xSender.CloseAllConnections(0);
    xReceiver.CloseAllConnections(0);
    xSender.FreeConnections();
    xReceiver.FreeConnections();
}
