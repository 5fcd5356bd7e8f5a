/*
 * Checks how messages become bytes and travel between machines: header packing, the per-machine
 * buffers that collect messages until a flush, the walk through a received packed message, the
 * checks on what a client claims, and remote routing. Make builds a message with a known byte
 * pattern and Pack turns a list into the entry stream a buffer would hold, so expected and actual
 * bytes can be compared directly. Outgoing tests send, flush and inspect m_xPlatform.m_axSent;
 * incoming ones call ReceiveRawMessage, then Update to deliver, and read the handler records or
 * events. Many tests use the layout of StartThreeMachineServer, and the machine and player numbers
 * in their tables refer to it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_msgbuff.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/unittest/kelto_unittest_netmsg.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::vector<std::string> Strings;

// The note of a message in the name of a player the sending machine does not hold.
const char* const szNOT_ON_THE_MACHINE = "a player that is not on the sending machine";

// Builds a message that owns its data, and hands it to the caller, who must free it or pass it to
// something that does, such as Pack. Byte u holds the low eight bits of u * 7 + 3, so neighbouring
// bytes differ and a shifted or cut copy is noticed.
Kelto_Message* Make(u16 usID, u32 uTo, u32 uFrom, u32 uDataSize, u16 usClassification = 0, f32 fTime = 1.0f)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uDataSize, usClassification);
    EXPECT_NE(pxMessage, nullptr);
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    for (u32 u = 0; u < uDataSize; ++u)
        pucData[u] = (u8)(u * 7 + 3);
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    pxMessage->SetTime(fTime);
    return pxMessage;
}

// Entries packed one after another, as a buffer holds them.
std::vector<u8> Pack(const std::vector<Kelto_Message*>& apxMessages)
{
    // 4096 bytes is room for the largest list built here; the vector is cut to the bytes used at
    // the end, so its size can stand for the size of the received message.
    std::vector<u8> aucOut(4096, 0);
    u32 uUsed = 0;
    for (Kelto_Message* pxMessage : apxMessages)
    {
        // Pack returns the bytes it wrote, or 0 when the entry does not fit in the space passed.
        // The next entry starts right after this one on a whole byte, with no separator.
        const u32 uWritten =
            Kelto_Message_PackedHeader::Pack(aucOut.data() + uUsed, (u32)aucOut.size() - uUsed, *pxMessage);
        EXPECT_NE(uWritten, 0u);
        uUsed += uWritten;
        // The list is consumed: a caller that needs the same messages again has to build them
        // again.
        Kelto_Network::FreeMessage(pxMessage);
    }
    aucOut.resize(uUsed);
    return aucOut;
}

// Adds the common machine layout and a way to inject received bytes. Tests that need another
// layout call StartServer themselves.
class MsgBuffTest : public NetworkFixture
{
protected:
    // A server with three client machines: 1 holds player 1001, 2 holds 1002 and 1003,
    // 3 holds 1004.
    void StartThreeMachineServer()
    {
        // The limit of 4 counts the server as machine 0, which leaves indices 1 to 3 for clients.
        // The returned indices are asserted because the players below are attached by number.
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(2), 2);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 3);
        Kelto_Network::AddPlayerToMachine(1001, 1);
        Kelto_Network::AddPlayerToMachine(1002, 2);
        Kelto_Network::AddPlayerToMachine(1003, 2);
        Kelto_Network::AddPlayerToMachine(1004, 3);
        (new TestServerEntity(KeltoEntityClass_TimeTrigger, 5000))->m_bHasClientCreateMessage = true;
        // Starting the server and adding machines may log events; dropping them lets a test
        // compare the log with just what its own messages caused.
        Events().clear();
    }
    // A packed message as the transport would hand it over from a machine.
    void Receive(const std::vector<u8>& aucData, bool bGuaranteed, s32 iMachine)
    {
        // The outer header only marks the bytes as a packed message and gives their size; the
        // entries inside carry their own IDs and GUIDs. An empty vector gives size 0, which the
        // table of faults relies on.
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_PACKEDMESSAGES;
        xHeader.m_uFromGuid = KELTO_GUID_CLIENT;
        xHeader.SetDataSize((u32)aucData.size());
        Kelto_Network::ReceiveRawMessage(xHeader, aucData.data(), bGuaranteed, iMachine);
        // Received messages are handled by Update and not by the receiving call. The flush then
        // sends on whatever the handling put into the buffers.
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
    }
};

// ---------------------------------------------------------------------------
// Headers

// Each row: the header's size in bits, the entry's bytes, and that the entry reads
// back to the same fields and data.
TEST_F(MsgBuffTest, PackedHeaderFieldsTakeTheirBitsAndReadBack)
{
    ASSERT_TRUE(StartServer(false));
    struct Case
    {
        const char* szName;
        u16 usID;
        u16 usClassification;
        u32 uTo;
        u32 uFrom;
        u32 uDataSize;
        u32 uHeaderBits;
        u32 uEntryBytes;
    };
    // The fixed 46 bits are a 9-bit ID, five presence bits (classification, To, From, time, data)
    // and a 32-bit time. A classification adds 8 bits, data adds 12 (a compressed flag and an
    // 11-bit count), and a GUID adds a 2-bit range plus 2, 12, 18 or 24 bits. GUID 999 counts as
    // absent and adds nothing. The row with classification 5 gives 46 + 8 + 4 + 26 + 12 = 96 bits,
    // so 12 bytes before its 100 of data.
    const Case axCases[] = {
        {"no classification, GUIDs or data", KELTO_MSG_TRIGGER, 0, 999, 999, 0, 46, 6},
        {"GUID 3: 1 + 2 + 2 bits", KELTO_MSG_TRIGGER, 0, 3, 999, 0, 46 + 4, 7},
        {"GUID 2047: range 1, 12 bits", KELTO_MSG_TRIGGER, 0, 2047, 999, 0, 46 + 14, 8},
        {"GUID 2048: range 2, 18 bits", KELTO_MSG_TRIGGER, 0, 2048, 999, 0, 46 + 20, 9},
        {"GUID 10,000,000: range 3, 24 bits", KELTO_MSG_TRIGGER, 0, 999, 10000000, 0, 46 + 26, 9},
        {"classification 5, To 0, From 12,000,000, 100 bytes", KELTO_MSG_TRIGGER, 5, 0, 12000000, 100, 96, 12 + 100},
        {"game ID and game classification", 0x8001, 0x8003, 1001, 0, 8, 46 + 8 + 14 + 4 + 12, 11 + 8},
        {"the largest engine ID, the largest header", 214, 97, 10000000, 16777215, 1100, 118, 15 + 1100},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Message* pxMessage = Make(x.usID, x.uTo, x.uFrom, x.uDataSize, x.usClassification, 2.5f);
        const Kelto_Message_RawHeader xRaw = Kelto_Message_RawHeader::FromMessage(*pxMessage);
        EXPECT_EQ(Kelto_Message_PackedHeader::GetPackedHeaderBits(xRaw), x.uHeaderBits);
        EXPECT_EQ(Kelto_Message_PackedHeader::GetPackedSize(xRaw), x.uEntryBytes);

        // Eight spare bytes of filler: an untouched first byte after the refused call shows that
        // Pack checks the whole size before it writes anything.
        std::vector<u8> aucEntry(x.uEntryBytes + 8, 0xEE);
        // One byte short: nothing is written.
        EXPECT_EQ(Kelto_Message_PackedHeader::Pack(aucEntry.data(), x.uEntryBytes - 1, *pxMessage), 0u);
        EXPECT_EQ(aucEntry[0], 0xEE);
        ASSERT_EQ(Kelto_Message_PackedHeader::Pack(aucEntry.data(), x.uEntryBytes, *pxMessage), x.uEntryBytes);

        Kelto_Message_RawHeader xRead;
        // Starts at 1 so that the 0 expected below has to come from Unpack.
        u32 uCompressed = 1;
        u32 uWire = 0;
        const u32 uHeaderBytes =
            Kelto_Message_PackedHeader::Unpack(aucEntry.data(), x.uEntryBytes, false, xRead, uCompressed, uWire);
        // The header is padded to a whole byte, so 50 bits take 7 bytes and the data after it can
        // be compared and copied bytewise.
        EXPECT_EQ(uHeaderBytes, (x.uHeaderBits + 7) / 8);
        EXPECT_TRUE(xRead == xRaw);
        EXPECT_EQ(uCompressed, 0u);
        EXPECT_EQ(uWire, x.uDataSize);
        // A message of size 0 may have null data, which memcmp must not be given even for a length
        // of zero.
        if (x.uDataSize)
        {
                EXPECT_EQ(std::memcmp(aucEntry.data() + uHeaderBytes, pxMessage->GetConstData(), x.uDataSize), 0);
        }
        Kelto_Network::FreeMessage(pxMessage);
    }
}

TEST_F(MsgBuffTest, PackedHeaderBytesAsWritten)
{
    ASSERT_TRUE(StartServer(false));
    // Game message 0x8001 is packed ID 216: 0 1101 1000; no classification, To or From;
    // time 1.0f (0x3F800000) after the present bit; no data.
    Kelto_Message* pxMessage = Make(0x8001, 999, 999, 0, 0, 1.0f);
    // Fields follow each other highest bit first with no padding, so the 9-bit ID fills the first
    // byte and the top bit of the second. Game IDs continue after the largest engine ID, 214:
    // 0x8000 would be 215, and 0x8001 is 216.
    u8 aucEntry[16] = {};
    ASSERT_EQ(Kelto_Message_PackedHeader::Pack(aucEntry, sizeof(aucEntry), *pxMessage), 6u);
    const u8 aucExpected[6] = {0x6C, 0x09, 0xFC, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(aucEntry, aucExpected, 6), 0);
    Kelto_Network::FreeMessage(pxMessage);

    // Classification 0x8003 is packed 101, after ID 214 and the present bit.
    pxMessage = Make(214, 999, 999, 0, 0x8003);
    ASSERT_NE(Kelto_Message_PackedHeader::Pack(aucEntry, sizeof(aucEntry), *pxMessage), 0u);
    // Read field by field instead of through Unpack, so that an error made the same way in both
    // directions cannot cancel out. Game classifications continue after 97, the largest engine
    // one: 98 + 3 = 101.
    Kelto_BitUnpacker xBits(aucEntry, sizeof(aucEntry));
    EXPECT_EQ(xBits.Unpack(9), 214u);
    EXPECT_EQ(xBits.Unpack(1), 1u);
    EXPECT_EQ(xBits.Unpack(8), 101u);
    Kelto_Network::FreeMessage(pxMessage);
}

TEST(RawHeader, WritesLittleEndianAndKeepsTheGuaranteedBitOnAnOversizedSize)
{
    Kelto_Message_RawHeader xHeader;
    xHeader.m_usID = 0x0102;
    xHeader.m_usClassification = 0x8003;
    xHeader.m_uToGuid = 0x0A0B0C0D;
    xHeader.m_uFromGuid = 1001;
    xHeader.m_fTime = 1.0f;
    // Size and guaranteed flag share the last four bytes, with the flag in the top bit: 300 is
    // 0x12C and is stored as 0x8000012C.
    xHeader.SetDataSize(300);
    xHeader.SetGuaranteed(true);
    u8 aucBytes[20] = {};
    xHeader.Write(aucBytes);
    const u8 aucExpected[20] = {0x02, 0x01, 0x03, 0x80, 0x0D, 0x0C, 0x0B, 0x0A, 0xE9, 0x03,
                                0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x2C, 0x01, 0x00, 0x80};
    EXPECT_EQ(std::memcmp(aucBytes, aucExpected, 20), 0);
    Kelto_Message_RawHeader xRead;
    xRead.Read(aucBytes);
    EXPECT_TRUE(xRead == xHeader);

    Kelto_TestAssertCapture xCapture;
    // 0x80000000 is the first size that would need the flag's bit. It is reported and refused
    // whole, so the earlier 300 stays and the flag is not disturbed.
    xHeader.SetDataSize(0x80000000u);
    EXPECT_TRUE(xCapture.Has("That's a rather large message... 2147483648 bytes"));
    EXPECT_EQ(xHeader.GetDataSize(), 300u);
    EXPECT_TRUE(xHeader.IsGuaranteed());
}

// ---------------------------------------------------------------------------
// Buffers

TEST_F(MsgBuffTest, LargeMessagesBypassTheBufferAndLoneMessagesLeaveRaw)
{
    StartThreeMachineServer();
    // 1148 + 20 fills the buffer exactly: it waits for the send tick.
    Kelto_Message* pxMessage = Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 1001, 1148);
    // SendMessage takes the message over: the test frees none of them, yet the allocation count at
    // its end is zero.
    Kelto_Network::SendMessage(pxMessage, true, false);
    EXPECT_TRUE(m_xPlatform.m_axSent.empty());
    // One more byte goes at once.
    pxMessage = Make(KELTO_MSG_RESET, KELTO_GUID_PLAYERS_CLIENTMACHINE, 1001, 1149);
    Kelto_Network::SendMessage(pxMessage, true, false);
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
    EXPECT_EQ(m_xPlatform.m_axSent[0].usID, KELTO_MSG_RESET);
    // The larger message overtakes the one sent before it, so order between the two is not kept
    // across the size limit.
    EXPECT_EQ(m_xPlatform.m_axSent[0].aucData.size(), 1149u);

    // The buffered one leaves alone, as itself with its raw header.
    Kelto_Network::FlushMessageBuffers();
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 2u);
    const SentMessage& xSent = m_xPlatform.m_axSent[1];
    // The From GUID picks the machine: 1001 plays on machine 1. The destination has been rewritten
    // from the player's client machine to plain client, since the receiver is that machine.
    EXPECT_EQ(xSent.iMachine, 1);
    EXPECT_EQ(xSent.usID, KELTO_MSG_TRIGGER);
    EXPECT_EQ(xSent.uTo, (u32)KELTO_GUID_CLIENT);
    EXPECT_EQ(xSent.uFrom, 1001u);
    ASSERT_EQ(xSent.aucData.size(), 1148u);
    // Checks the last byte of the pattern: 1147 * 7 + 3 is 8032, whose low eight bits are 96. A
    // body cut short or shifted by a byte would differ here.
    EXPECT_EQ(xSent.aucData[1147], (u8)(1147 * 7 + 3));
    EXPECT_FALSE(xSent.bGuaranteed);
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(MsgBuffTest, TwoMessagesLeaveAsOnePackedMessageOfTheirBuffer)
{
    StartThreeMachineServer();
    // Guaranteed and unguaranteed messages collect in separate buffers for each machine; the loop
    // runs the same exchange through both.
    for (bool bGuaranteed : {false, true})
    {
        SCOPED_TRACE(bGuaranteed ? "guaranteed" : "unguaranteed");
        m_xPlatform.m_axSent.clear();
        for (u32 u = 0; u < 2; ++u)
        {
            // The first message has no data and the second has 4 bytes, which is what makes the
            // offsets below simple to work out.
            Kelto_Message* pxMessage = Make(KELTO_MSG_TRIGGER + u, KELTO_GUID_PLAYERS_CLIENTMACHINE, 1004, 4 * u);
            pxMessage->SetGuaranteedDelivery(bGuaranteed);
            Kelto_Network::SendMessage(pxMessage, true, false);
        }
        Kelto_Network::FlushMessageBuffers();
        ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
        const SentMessage& xSent = m_xPlatform.m_axSent[0];
        EXPECT_EQ(xSent.iMachine, 3);
        EXPECT_EQ(xSent.usID, KELTO_MSG_PACKEDMESSAGES);
        EXPECT_EQ(xSent.uTo, 999u);
        // The packed message is the server's own and has no destination GUID; the player the
        // entries came from is found only inside them.
        EXPECT_EQ(xSent.uFrom, (u32)KELTO_GUID_SERVER);
        EXPECT_EQ(xSent.bGuaranteed, bGuaranteed);
        // Both entries are there, back to back.
        Kelto_Message_RawHeader xFirst;
        Kelto_Message_RawHeader xSecond;
        u32 uCompressed = 0;
        u32 uWire = 0;
        const u32 uSize = (u32)xSent.aucData.size();
        // Guarantee is not stored in an entry. The reader passes in that of the packed message,
        // and it applies to all of its entries.
        const u32 uFirst =
            Kelto_Message_PackedHeader::Unpack(xSent.aucData.data(), uSize, bGuaranteed, xFirst, uCompressed, uWire);
        ASSERT_NE(uFirst, 0u);
        // Unpack returns the size of the header only. Starting at uFirst is right because the
        // first entry has no data to skip.
        const u32 uSecond = Kelto_Message_PackedHeader::Unpack(xSent.aucData.data() + uFirst, uSize - uFirst,
                                                               bGuaranteed, xSecond, uCompressed, uWire);
        EXPECT_EQ(xFirst.m_usID, KELTO_MSG_TRIGGER);
        EXPECT_EQ(xSecond.m_usID, KELTO_MSG_TRIGGER + 1);
        // Two headers and the 4 bytes of the second message account for everything: there is no
        // count, padding or trailer around the entries.
        EXPECT_EQ(uFirst + uSecond + 4, uSize);
    }
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

TEST_F(MsgBuffTest, AMessageThatDoesNotFitFlushesTheBufferFirst)
{
    StartThreeMachineServer();
    Kelto_Message* pxMessage = Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 1001, 100);
    Kelto_Network::SendMessage(pxMessage, true, false);
    // The first entry takes 10 + 100 bytes. The limit is 1168, going by the 1148 + 20 that still
    // waits in a buffer, so another 1148 cannot join it, though it fits an empty buffer.
    pxMessage = Make(KELTO_MSG_RESET, KELTO_GUID_PLAYERS_CLIENTMACHINE, 1001, 1148);
    Kelto_Network::SendMessage(pxMessage, true, false);
    // The first left alone to make room; the large one waits in the emptied buffer.
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
    EXPECT_EQ(m_xPlatform.m_axSent[0].usID, KELTO_MSG_TRIGGER);
    const Kelto_MsgBuff* pxBuffer = Kelto_Network::GetMsgBuffManager()->GetBuffer(1, false);
    EXPECT_EQ(pxBuffer->GetMsgCount(), 1u);
    // 46 bits plus 4 for the client destination, 14 for From 1001 and 12 for the data size make
    // 76, so 10 bytes. That is less than the 20 of a raw header.
    EXPECT_EQ(pxBuffer->GetPosition(), 10u + 1148u);
    Kelto_Network::FlushMessageBuffers();
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 2u);
    EXPECT_EQ(m_xPlatform.m_axSent[1].usID, KELTO_MSG_RESET);
}

TEST_F(MsgBuffTest, GuaranteedMessagesWaitWhenTheFlushHasNoMessageToSendThem)
{
    StartThreeMachineServer();
    // Two of each kind, so each of machine 1's buffers has to build a packed message and needs a
    // pool message to carry it.
    for (bool bGuaranteed : {true, true, false, false})
    {
        Kelto_Message* pxMessage = Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 1001, 4);
        pxMessage->SetGuaranteedDelivery(bGuaranteed);
        Kelto_Network::SendMessage(pxMessage, true, false);
    }
    std::vector<Kelto_Message*> apxHeld;
    {
        Kelto_TestAssertCapture xCapture;
        // Takes messages until the pool returns null. That last request reports too, which is why
        // the capture is already open.
        while (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0))
            apxHeld.push_back(pxMessage);
        // All slots were available although four messages are waiting: a buffer keeps bytes, not
        // pool messages.
        EXPECT_EQ(apxHeld.size(), (size_t)Kelto_Network::MESSAGE_POOL_SIZE);
        Kelto_Network::FlushMessageBuffers();
        EXPECT_TRUE(xCapture.Has("No message free to flush 2 guaranteed messages to machine 1; kept for the next flush."));
        EXPECT_TRUE(xCapture.Has("No message free to flush 2 messages to machine 1; they are lost."));
    }
    EXPECT_TRUE(m_xPlatform.m_axSent.empty());
    for (Kelto_Message* pxMessage : apxHeld)
        Kelto_Network::FreeMessage(pxMessage);
    Kelto_Network::FlushMessageBuffers();
    // The guaranteed pair leaves once, and the unguaranteed pair is gone for good, as its report
    // said.
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
    EXPECT_EQ(m_xPlatform.m_axSent[0].usID, KELTO_MSG_PACKEDMESSAGES);
    EXPECT_TRUE(m_xPlatform.m_axSent[0].bGuaranteed);
}

// While a machine's connection holds half its store unacknowledged, its guaranteed messages wait,
// in order, and leave once the store has room; an item's use and idling (the game's state messages)
// wait only as the latest for that item; unguaranteed messages go as ever. Messages for another
// machine are not held back.
TEST_F(MsgBuffTest, AStalledMachinesGuaranteedMessagesWaitAndOnlyTheLatestStateOfAThing)
{
    StartThreeMachineServer();
    // The game's item use and idling: group hash, item hash, packed word.
    const u16 ITEM_USE = 0x8043, ITEM_IDLE = 0x8044;
    // The second word identifies the item. Group hash and packed word are the same in every
    // message, so only ID, item and time tell them apart.
    const auto Item = [](u16 usID, u32 uItem, f32 fTime) {
        Kelto_Message* pxMessage = Make(usID, KELTO_GUID_PLAYERS_CLIENTMACHINE, 14000, 12, 0, fTime);
        pxMessage->WriteU32(0, 0xABCD0001u);
        pxMessage->WriteU32(4, uItem);
        pxMessage->WriteU32(8, 7u);
        return pxMessage;
    };
    // Item 1 is used at 1.0, idles at 2.0 and is used again at 3.0, with an event and item 2 in
    // between. Use and idling count as one state of an item, so only the use at 3.0 should remain
    // for it. Each call builds fresh messages, as Pack frees those it is given.
    const auto Five = [&] {
        std::vector<Kelto_Message*> apx = {Item(ITEM_USE, 1, 1.0f),
                                           Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 14000, 8),
                                           Item(ITEM_IDLE, 1, 2.0f), Item(ITEM_USE, 2, 2.5f), Item(ITEM_USE, 1, 3.0f)};
        for (Kelto_Message* pxMessage : apx)
            pxMessage->SetGuaranteedDelivery(true);
        return apx;
    };
    const std::vector<Kelto_Message*> apxSent = Five();
    // Room is looked up by player, and 1001 is the player on machine 1. With 0 its guaranteed
    // messages are held back; the -1 set further down lets them go.
    m_xPlatform.m_xBacklogRoom[1001] = 0;
    for (Kelto_Message* pxMessage : apxSent)
    {
        // AddMessage stores a copy and leaves the message with the caller, so one message can be
        // queued for two machines and is freed at the end of the test.
        Kelto_Network::GetMsgBuffManager()->AddMessage(pxMessage, 1);
        Kelto_Network::GetMsgBuffManager()->AddMessage(pxMessage, 3);
    }
    Kelto_Message* pxUpdate = Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 14000, 4);
    Kelto_Network::GetMsgBuffManager()->AddMessage(pxUpdate, 1);
    // Several flushes in a row show that what waits survives each of them, and that the
    // unguaranteed message is sent once and not repeated.
    for (u32 uTick = 0; uTick < 3; ++uTick)
        Kelto_Network::FlushMessageBuffers();
    const Kelto_MsgBuff* pxWaiting = Kelto_Network::GetMsgBuffManager()->GetBuffer(1, true);
    EXPECT_EQ(pxWaiting->GetNumWaiting(), 3u) << "the event, item 2's use and item 1's latest use";
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 2u);
    EXPECT_EQ(m_xPlatform.m_axSent[0].iMachine, 1);
    EXPECT_FALSE(m_xPlatform.m_axSent[0].bGuaranteed);
    EXPECT_EQ(m_xPlatform.m_axSent[1].iMachine, 3);
    // Without a stall nothing is merged: even the two uses of item 1 both arrive, in full and in
    // order.
    EXPECT_EQ(m_xPlatform.m_axSent[1].aucData, Pack(Five())) << "machine 3 got all five";

    m_xPlatform.m_axSent.clear();
    m_xPlatform.m_xBacklogRoom[1001] = -1;
    Kelto_Network::FlushMessageBuffers();
    EXPECT_EQ(pxWaiting->GetNumWaiting(), 0u);
    EXPECT_EQ(pxWaiting->GetWaitingBytes(), 0u);
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
    EXPECT_TRUE(m_xPlatform.m_axSent[0].bGuaranteed);
    // A newer state takes its place at the end of the queue and not where the older one stood, so
    // the use at 3.0 follows item 2's at 2.5.
    std::vector<Kelto_Message*> apxExpected = {Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 14000, 8),
                                               Item(ITEM_USE, 2, 2.5f), Item(ITEM_USE, 1, 3.0f)};
    for (Kelto_Message* pxMessage : apxExpected)
        pxMessage->SetGuaranteedDelivery(true);
    EXPECT_EQ(m_xPlatform.m_axSent[0].aucData, Pack(apxExpected)) << "in the order they came";
    for (Kelto_Message* pxMessage : apxSent)
        Kelto_Network::FreeMessage(pxMessage);
    Kelto_Network::FreeMessage(pxUpdate);
}

// What waits for a stalled machine is bounded: past 64 KB the machine is disconnected, as its
// store's overflow would have done, and nothing waits any more.
TEST_F(MsgBuffTest, AMachineThatWouldNeedMoreThanTheBoundToWaitIsDisconnected)
{
    StartThreeMachineServer();
    m_xPlatform.m_xBacklogRoom[1001] = 0;
    // An event and not an item's state: repeats of it are not merged, so the waiting bytes grow
    // with each call.
    Kelto_Message* pxMessage = Make(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 14000, 1000);
    pxMessage->SetGuaranteedDelivery(true);
    const Kelto_MsgBuff* pxWaiting = Kelto_Network::GetMsgBuffManager()->GetBuffer(1, true);
    Kelto_TestAssertCapture xCapture;
    u32 uAdded = 0;
    // The disconnect event ends the loop; the cap of 100 only keeps a missing bound from looping
    // forever.
    while (Events().empty() && uAdded < 100)
    {
        Kelto_Network::GetMsgBuffManager()->AddMessage(pxMessage, 1);
        ++uAdded;
    }
    // Each message counts as its 1000 bytes plus 20. 64 KB is 65536, and 65536 / 1020 is 64, so 64
    // of them may wait (65280 bytes) and the 65th goes over.
    EXPECT_EQ(uAdded, KELTO_NETWORK_MAX_WAITING_BYTES / (1000 + 20) + 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"disconnect-machine 1 after 0.000000"});
    EXPECT_EQ(pxWaiting->GetNumWaiting(), 0u);
    EXPECT_TRUE(xCapture.Has("Machine 1 has not acknowledged its messages for so long")) << xCapture.Text();
    Kelto_Network::FreeMessage(pxMessage);
}

TEST_F(MsgBuffTest, AnInvalidDestinationIsReportedAndRefused)
{
    StartThreeMachineServer();
    Kelto_Message* pxMessage = Make(KELTO_MSG_TRIGGER, KELTO_GUID_CLIENT, 0, 4);
    Kelto_TestAssertCapture xCapture;
    // The three values lie below the first machine, one past the last valid index, and far
    // outside.
    for (s32 iMachine : {-1, 4, 50})
        Kelto_Network::GetMsgBuffManager()->AddMessage(pxMessage, iMachine);
    EXPECT_TRUE(xCapture.Has("invalid destination"));
    Kelto_Network::FreeMessage(pxMessage);
    Kelto_Network::FlushMessageBuffers();
    EXPECT_TRUE(m_xPlatform.m_axSent.empty());
}

TEST_F(MsgBuffTest, UpdatesAreHeldBackFromPlayersThatIgnoreThem)
{
    StartThreeMachineServer();
    // Player 1002 shares machine 2 with 1003, so ignoring updates there is not enough to stop
    // them. 1004 is alone on machine 3, which therefore gets none.
    Kelto_Network::IgnoreNetMsgUpdates(1002);
    // Machine 2 still has a player that wants them.
    Kelto_Network::IgnoreNetMsgUpdates(1004);
    for (s32 iMachine : {2, 3})
    {
        Kelto_Message* pxMessage = Make(KELTO_MSG_NETMSGUPDATE, KELTO_GUID_CLIENT, 0, 4);
        // Unlike the SendMessage calls in the tests above, this leaves the message with the
        // caller, who frees it.
        Kelto_Network::SendToMachine(pxMessage, iMachine);
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_Network::FlushMessageBuffers();
    ASSERT_EQ(m_xPlatform.m_axSent.size(), 1u);
    EXPECT_EQ(m_xPlatform.m_axSent[0].iMachine, 2);
}

// ---------------------------------------------------------------------------
// Receiving

TEST_F(MsgBuffTest, TheDatagramDecidesWhetherAReceivedMessageIsGuaranteed)
{
    StartThreeMachineServer();
    for (bool bDatagram : {false, true})
    {
        ServerHandlerSeen().clear();
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_TRIGGER;
        xHeader.m_uToGuid = KELTO_GUID_SERVER;
        xHeader.m_uFromGuid = 1001;
        xHeader.SetDataSize(4);
        // The header claims the opposite of how the message arrived, so the check can pass only if
        // the header's flag is disregarded.
        xHeader.SetGuaranteed(!bDatagram);
        const u8 aucData[4] = {1, 2, 3, 4};
        Kelto_Network::ReceiveRawMessage(xHeader, aucData, bDatagram, 1);
        Kelto_Network::Update();
        ASSERT_EQ(ServerHandlerSeen().size(), 1u);
        EXPECT_EQ(ServerHandlerSeen()[0].bGuaranteed, bDatagram);
        // The bytes 1, 2, 3, 4 read as one little-endian word.
        EXPECT_EQ(ServerHandlerSeen()[0].auWords, (std::vector<u32>{0x04030201u}));
    }
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

// Each row: the received bytes, the entries delivered before the walk stopped, and the
// note that names the fault. Another machine wrote the bytes: a fault in them is noted in the
// debug output, never an assertion report.
TEST_F(MsgBuffTest, PackedMessagesAreCheckedAgainstTheBytesLeft)
{
    StartThreeMachineServer();
    auto Entries = [&]() {
        return Pack({Make(KELTO_MSG_TRIGGER, KELTO_GUID_SERVER, 1001, 8), Make(KELTO_MSG_RESET, KELTO_GUID_SERVER, 1001, 100)});
    };
    const std::vector<u8> aucGood = Entries();
    // The first entry takes 10 + 8 bytes (To 0, From 1001 and the data size cost 4 + 14 + 12
    // bits beyond the 46).
    const u32 uFirst = 18;
    // 46 + 4 + 14 + 12 is 76 bits, so each of the two headers takes 10 bytes, and the whole is 18
    // + 110 = 128. The offsets in the table below rest on this.
    ASSERT_EQ(aucGood.size(), uFirst + 10 + 100);

    // A compressed entry: its 11-bit count still says how far to skip.
    std::vector<u8> aucCompressed = aucGood;
    // In this header 64 bits come before the compressed flag: ID 9, classification bit 1, To 5,
    // From 15, time 33 and the data bit 1. The flag is therefore the top bit of the header's byte
    // 8.
    aucCompressed[uFirst + 8] |= 0x80;

    // A nested packed message of the two entries, then one more.
    Kelto_Message* pxNested =
        Kelto_Network::AllocateMessage(KELTO_MSG_PACKEDMESSAGES, (u32)aucGood.size(), 0, aucGood.data());
    // The nested message borrows aucGood's bytes, so aucGood must stay alive until Pack has copied
    // them.
    pxNested->SetToGuid(999);
    pxNested->SetFromGuid(KELTO_GUID_CLIENT);
    std::vector<u8> aucNested = Pack({pxNested, Make(KELTO_MSG_LOCK, KELTO_GUID_SERVER, 1001, 0)});
    // Game message 0x8001 without classification, To or From, its time-present bit (bit 12) cleared.
    const std::vector<u8> aucNoTime = {0x6C, 0x09 & ~0x08, 0xFC, 0x00, 0x00, 0x00};

    struct Case
    {
        const char* szName;
        std::vector<u8> aucData;
        std::vector<u16> ausDelivered;
        const char* szReport;
    };
    // The fault's offset counts from the start of the received bytes. Cutting 5 bytes into the
    // second header leaves 18 + 5 = 23 and stops at byte 18, where that header begins; losing the
    // last byte leaves 127 and stops at 28, where its data begins. Entries read before the fault
    // are still delivered. A null report means that no note is looked for.
    const Case axCases[] = {
        {"whole", aucGood, {KELTO_MSG_TRIGGER, KELTO_MSG_RESET}, nullptr},
        {"cut inside the second header", std::vector<u8>(aucGood.begin(), aucGood.begin() + uFirst + 5),
         {KELTO_MSG_TRIGGER},
         "Packed message from machine 1 (23 bytes): a header runs past the end at byte 18; the rest is dropped."},
        {"cut inside the second body", std::vector<u8>(aucGood.begin(), aucGood.end() - 1),
         {KELTO_MSG_TRIGGER},
         "Packed message from machine 1 (127 bytes): an entry's data runs past the end at byte 28; the rest is "
         "dropped."},
        {"a compressed entry without its description",
         aucCompressed,
         {KELTO_MSG_TRIGGER},
         "failed to find netmsg for decompression of a packed entry"},
        {"nested", aucNested, {KELTO_MSG_TRIGGER, KELTO_MSG_RESET, KELTO_MSG_LOCK}, nullptr},
        {"empty", {}, {}, "no data in packed message!"},
        {"an entry without its sent time", aucNoTime, {}, "omits its sent time, which no sender does; dropped."},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        ServerHandlerSeen().clear();
        Kelto_TestAssertCapture xCapture;
        Receive(x.aucData, true, 1);
        std::vector<u16> ausSeen;
        for (const SeenMessage& xSeen : ServerHandlerSeen())
        {
            ausSeen.push_back(xSeen.usID);
            // Receive passes the datagram as guaranteed, and that carries through to each entry,
            // including those of the nested message.
            EXPECT_TRUE(xSeen.bGuaranteed);
        }
        EXPECT_EQ(ausSeen, x.ausDelivered);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        if (x.szReport)
        {
            EXPECT_NE(xCapture.DebugOutput().find(x.szReport), std::string::npos) << xCapture.Text();
        }
        // Entries that were dropped have to return their messages to the pool just as delivered
        // ones do.
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}

// A compressed entry comes only from another machine (nothing is compressed on the sending
// side): its fields are read from its own bytes, and an entry too short for them is dropped
// and reported, not read past its end.
TEST_F(MsgBuffTest, ACompressedEntryIsReadFromItsOwnBytesOnly)
{
    StartThreeMachineServer();
    // Registers the description for the length of the test. The destructor removes it even when an
    // ASSERT returns early; left behind, it would let the row of the test above that needs it
    // missing decompress its entry.
    struct Description
    {
        Description() { Kelto_UnitTest_NetMsg_RegisterExactDescription(KELTO_MSG_RESET, 0); }
        ~Description() { Kelto_NetMsg::DestroyOne(KELTO_MSG_RESET, 0); }
    } xDescription;
    std::vector<u8> aucTest(1100, 0);
    const u32 uTestSize = Kelto_UnitTest_NetMsg_BuildTestData(3u, 4u, aucTest.data(), (u32)aucTest.size());
    ASSERT_GT(uTestSize, 8u);
    // The first 8 bytes of the built test data come before the packed fields and are not part of
    // an entry's data.
    const u32 uPacked = uTestSize - 8;
    std::vector<u8> aucExpected(uKELTO_UNITTEST_NETMSG_EXACT_DATA_SIZE);
    Kelto_UnitTest_NetMsg_DrawExactData(3u, 4u, aucExpected.data());
    // A trigger, then the test struct's packed fields (or the first uBytes of them) marked as
    // compressed: the second entry's header sets that bit as in the table above.
    auto Entries = [&](u32 uBytes) {
        // Make's pattern serves only to size the data here; it is overwritten with the first
        // uBytes of the packed fields.
        Kelto_Message* pxSecond = Make(KELTO_MSG_RESET, KELTO_GUID_SERVER, 1001, uBytes);
        std::memcpy(pxSecond->GetData(), aucTest.data() + 8, uBytes);
        std::vector<u8> auc = Pack({Make(KELTO_MSG_TRIGGER, KELTO_GUID_SERVER, 1001, 8), pxSecond});
        // The second entry has the same ID size and GUIDs as in the table above, so its compressed
        // flag sits at the same place: byte 8 of the header that starts at 18.
        auc[18 + 8] |= 0x80;
        return auc;
    };
    struct Case
    {
        const char* szName;
        u32 uBytes;
        bool bDelivered;
    };
    // Cutting one byte is the closest miss, where a reader that ran on would take its last bits
    // from beyond the entry.
    const Case axCases[] = {
        {"whole", uPacked, true},
        {"the last byte cut", uPacked - 1, false},
        {"one byte", 1, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        ServerHandlerSeen().clear();
        Kelto_TestAssertCapture xCapture;
        Receive(Entries(x.uBytes), true, 1);
        // The trigger in front is delivered in each row: a bad second entry does not take the
        // first one with it.
        ASSERT_EQ(ServerHandlerSeen().size(), x.bDelivered ? 2u : 1u) << xCapture.Text();
        EXPECT_EQ(ServerHandlerSeen()[0].usID, KELTO_MSG_TRIGGER);
        EXPECT_FALSE(xCapture.Has("invalid unpack amount requested")) << xCapture.Text();
        if (x.bDelivered)
        {
            const SeenMessage& xSeen = ServerHandlerSeen()[1];
            EXPECT_EQ(xSeen.usID, KELTO_MSG_RESET);
            // The handler sees the data at its full, unpacked size, so it cannot tell that the
            // entry was compressed.
            ASSERT_EQ(xSeen.auWords.size() * 4, aucExpected.size());
            EXPECT_EQ(std::memcmp(xSeen.auWords.data(), aucExpected.data(), aucExpected.size()), 0);
        }
        else
            EXPECT_TRUE(xCapture.Has("Compressed message 14 from machine 1: its " + std::to_string(x.uBytes) +
                                     " bytes hold too few bits for its fields; it is dropped."))
                << xCapture.Text();
        // The entry is another machine's: what it lacks is noted, never an assertion report.
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}

// ---------------------------------------------------------------------------
// Sender checks

// Each row: a message from a client machine claiming (From, To, ID), and whether it
// arrives where it is addressed or is dropped and reported.
TEST_F(MsgBuffTest, TheServerChecksWhatAClientClaims)
{
    StartThreeMachineServer();
    struct Case
    {
        const char* szName;
        u32 uFrom;
        u32 uTo;
        u16 usID;
        s32 iMachine;
        Strings asEvents;
        const char* szReport;
    };
    const std::string sT = std::to_string(KELTO_MSG_TRIGGER);
    const std::string sR = std::to_string(KELTO_MSG_CLIENT_REQUESTCREATEMSG);
    // The sender's GUID has to fit the sending machine, the destination must be one that clients
    // use, and the ID must be allowed towards it. A trigger may go to the server but not to entity
    // 5000, while the create request may go to the entity. Rows that fail differ from a passing
    // one mostly in a single value, so the note tells which check stopped them. Rows with events
    // expect arrival and no note.
    const Case axCases[] = {
        {"a player to the server", 1001, 0, KELTO_MSG_TRIGGER, 1, {"server-handler " + sT + " to 0"}, nullptr},
        {"the second player of a machine", 1003, 0, KELTO_MSG_TRIGGER, 2, {"server-handler " + sT + " to 0"}, nullptr},
        {"a player to itself through the server", 1001, 3, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"a player to an entity", 1001, 5000, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1, {"server-entity-5000 " + sR + " to 5000"}, nullptr},
        {"an entity GUID as sender", 2000000, 5000, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 3, {"server-entity-5000 " + sR + " to 5000"}, nullptr},
        {"a trigger to an entity", 1001, 5000, KELTO_MSG_TRIGGER, 1, {}, "not a message its clients send"},
        {"another machine's player", 1002, 0, KELTO_MSG_TRIGGER, 1, {}, "a player that is not on the sending machine"},
        {"the server's own player", 1000, 0, KELTO_MSG_TRIGGER, 1, {}, "a player that is not on the sending machine"},
        {"an unknown machine", 1001, 0, KELTO_MSG_TRIGGER, -1, {}, "a player that is not on the sending machine"},
        // A level numbers its entities in the players' range too: such a sender is no player,
        // and what it may send is its row's to judge.
        {"a level entity in the players' range to the server", 13430, 0, KELTO_MSG_TRIGGER, 1, {"server-handler " + sT + " to 0"}, nullptr},
        {"a level entity in the players' range to an entity", 13430, 5000, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1, {"server-entity-5000 " + sR + " to 5000"}, nullptr},
        {"a level entity in the players' range judged by its row", 4242, 5000, KELTO_MSG_TRIGGER, 1, {}, "not a message its clients send"},
        {"the server's client handler", 1001, 1, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"client entities", 1001, 2, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"a player on this machine", 1001, 4, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"all players", 1001, 5, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"the server and every machine", 1001, 7, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"machines of other players", 1001, 10, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"a player's machine", 1001, 11, KELTO_MSG_TRIGGER, 1, {}, "a destination clients do not send to"},
        {"destruct", 1001, 5000, KELTO_MSG_DESTRUCT, 1, {}, "a message only the server sends"},
        {"an expression", 1001, 5000, KELTO_MSG_EXPRESSION, 1, {}, "a message only the server sends"},
        {"a console variable", 1001, 0, KELTO_MSG_CHANGE_CONSOLEVAR, 1, {}, "a message only the server sends"},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // A fresh server each time: reports of peer faults are counted over its life.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Network::Shutdown();
        // This creates entity 5000 again, so the previous one had to be destroyed before the
        // restart.
        StartThreeMachineServer();
        Kelto_TestAssertCapture xCapture;
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = x.usID;
        xHeader.m_uToGuid = x.uTo;
        xHeader.m_uFromGuid = x.uFrom;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, false, x.iMachine);
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        EXPECT_EQ(TakeEvents(), x.asEvents);
        if (x.szReport)
        {
                EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        }
        // The note about the sender must appear in exactly the rows that expect it, so a message
        // refused for its destination or ID is not blamed on its player. Testing szReport first
        // keeps a null from reaching std::string.
        EXPECT_EQ(xCapture.Has(szNOT_ON_THE_MACHINE), x.szReport && std::string(x.szReport) == szNOT_ON_THE_MACHINE)
            << xCapture.Text();
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}

// A machine that left in a slow frame can still have messages of its players waiting: those are
// dropped without a report, while another player's on that machine still is reported.
TEST_F(MsgBuffTest, TheLastMessagesOfAMachineThatLeftAreDroppedWithoutAReport)
{
    StartThreeMachineServer();
    ASSERT_TRUE(Kelto_Network::RemoveMachine(1));
    // Update lets the server finish with the departed machine; the events this causes are then
    // dropped, as they are not what the rows check.
    Kelto_Network::Update();
    TakeEvents();
    struct Case
    {
        const char* szName;
        u32 uFrom;
        s32 iMachine;
        bool bReported;
    };
    // The exception is for one pairing only, 1001 from machine 1. The same player from machine 3,
    // or another player from machine 1, is reported as usual.
    const Case axCases[] = {
        {"its own player", 1001, 1, false},
        {"another machine's player", 1002, 1, true},
        {"its player on another machine", 1001, 3, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_TRIGGER;
        xHeader.m_uToGuid = KELTO_GUID_SERVER;
        xHeader.m_uFromGuid = x.uFrom;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, false, x.iMachine);
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        // Nothing is delivered in any row; only the report differs.
        EXPECT_TRUE(TakeEvents().empty());
        EXPECT_EQ(xCapture.Has(szNOT_ON_THE_MACHINE), x.bReported) << xCapture.Text();
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}

// The server's own player and a player whose machine left long ago, more machines than the server
// remembers lately having left after it, are still nobody another machine speaks for.
TEST_F(MsgBuffTest, NoMachineSpeaksForTheServersOwnPlayerOrOneThatLeftLongAgo)
{
    // This server has a player of its own, which the three-machine layout lacks, so the test sets
    // up its machines itself.
    ASSERT_TRUE(StartServer(true, 1, 4));
    ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
    const u32 uSender = Kelto_Network::AllocatePlayerGuid(true);
    Kelto_Network::AddPlayerToMachine(uSender, 1);
    u32 uLongGone = KELTO_GUID_UNREGISTERED;
    // Twenty machines join and leave one after another, each gone before the next arrives. The
    // first one's player ends up with 19 departures after it, enough to be forgotten.
    for (u32 u = 0; u < 20; ++u)
    {
        const s32 iMachine = Kelto_Network::AddMachine(1);
        ASSERT_GT(iMachine, 1);
        const u32 uGuid = Kelto_Network::AllocatePlayerGuid(true);
        if (u == 0)
            uLongGone = uGuid;
        Kelto_Network::AddPlayerToMachine(uGuid, iMachine);
        ASSERT_TRUE(Kelto_Network::RemoveMachine(iMachine));
        Kelto_Network::Update();
    }
    TakeEvents();
    // Without a real GUID here the second row would send an unregistered sender and say nothing
    // about the server's own player.
    ASSERT_NE(Kelto_Network::GetPlayerOnMachine(0, 0), (u32)KELTO_GUID_UNREGISTERED);
    const std::string sT = std::to_string(KELTO_MSG_TRIGGER);
    struct Case
    {
        const char* szName;
        u32 uFrom;
        Strings asEvents;
        bool bReported;
    };
    // All three messages come from machine 1, which is still connected. The first row shows that
    // its own player gets through, so the other two are refused for their sender and not for the
    // machine.
    const Case axCases[] = {
        {"its own player", uSender, {"server-handler " + sT + " to 0"}, false},
        {"the server's own player", Kelto_Network::GetPlayerOnMachine(0, 0), {}, true},
        {"a player that left long ago", uLongGone, {}, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_TRIGGER;
        xHeader.m_uToGuid = KELTO_GUID_SERVER;
        xHeader.m_uFromGuid = x.uFrom;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, false, 1);
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        EXPECT_EQ(TakeEvents(), x.asEvents);
        EXPECT_EQ(xCapture.Has(szNOT_ON_THE_MACHINE), x.bReported) << xCapture.Text();
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
}

// The first four, then every power of two with the count left out since: a long run of forgeries
// stays visible in a few lines of notes, even after the site's first, and none is an assertion report.
TEST_F(MsgBuffTest, RefusedSendersAreNotedAtPowersOfTwo)
{
    StartThreeMachineServer();
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < 16; ++u)
    {
        Kelto_Message_RawHeader xHeader;
        xHeader.m_usID = KELTO_MSG_TRIGGER;
        xHeader.m_uToGuid = KELTO_GUID_CLIENT;
        // The claimed sender changes with every message, yet the notes below are thinned as one
        // run: changing the GUID does not start the count again.
        xHeader.m_uFromGuid = 1000 + u;
        Kelto_Network::ReceiveRawMessage(xHeader, nullptr, false, 1);
        Kelto_Network::Update();
    }
    EXPECT_EQ(xCapture.Count(), (size_t)0) << xCapture.Text();
    const std::string sNotes = xCapture.DebugOutput();
    size_t uNotes = 0;
    // Each search starts one character after the last match, so every note is counted once.
    for (size_t uAt = sNotes.find("Dropped "); uAt != std::string::npos; uAt = sNotes.find("Dropped ", uAt + 1))
        ++uNotes;
    // Messages 1 to 4, 8 and 16 are noted, which makes 6. The note for 8 stands for 5 to 7 as well
    // (3 left out) and the note for 16 for 9 to 15 (7 left out).
    EXPECT_EQ(uNotes, (size_t)6) << sNotes;
    EXPECT_TRUE(xCapture.Has("(3 more not shown)"));
    EXPECT_TRUE(xCapture.Has("(7 more not shown)"));
    EXPECT_TRUE(TakeEvents().empty());
}

// ---------------------------------------------------------------------------
// Remote routing

TEST_F(MsgBuffTest, RemoteRoutesOfAServerWithThreeClientMachines)
{
    StartThreeMachineServer();
    const std::string sT = std::to_string(KELTO_MSG_TRIGGER);
    // Player 1002 is on machine 2. The message leaves with destination 4, the player on the
    // receiving machine, so that machine need not work out where its player is.
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYER, 1002);
    EXPECT_EQ(TakeEvents(), (Strings{"machine-2 " + sT + " to 4"}));
    // Machine 2 is left out as the one holding 1002, so 1003 on it gets nothing either. The
    // server's own client handler counts as one of the other machines and is called directly.
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES, 1002);
    EXPECT_EQ(TakeEvents(), (Strings{"client-handler " + sT + " to 1", "machine-1 " + sT + " to 1",
                                     "machine-3 " + sT + " to 1"}));

    // A machine that does not exist: reported each time, the console block once per 5 minutes.
    // The console opens its own description of standard output: the capture comes first, and
    // the console's shutdown hands over what waits for the reader.
    ::testing::internal::CaptureStdout();
    Kelto_CommandConsole::Initialise();
    // The steps add up to 301, 311, 411 and 602 seconds. The last comes 301 seconds after the
    // first, just past the 300 for which the console stays quiet, while the report itself is
    // expected all four times.
    for (double dSeconds : {301.0, 10.0, 100.0, 191.0})
    {
        Frame(dSeconds);
        Kelto_TestAssertCapture xCapture;
        Send(KELTO_MSG_TRIGGER, KELTO_GUID_PLAYERS_CLIENTMACHINE, 4242);
        EXPECT_TRUE(xCapture.Has("no machine found to send message to client machine with Guid 4242"));
    }
    Kelto_CommandConsole::Shutdown();
    const std::string sOutput = ::testing::internal::GetCapturedStdout();
    u32 uBlocks = 0;
    for (size_t u = sOutput.find("This message will not be displayed again for at least 5 minutes");
         u != std::string::npos; u = sOutput.find("This message will not be displayed again", u + 1))
        ++uBlocks;
    // At 301 s and at 602 s, not at 311 s or 411 s.
    EXPECT_EQ(uBlocks, 2u);
    EXPECT_TRUE(TakeEvents().empty());
}

} // namespace

namespace
{
// A function-local static, because the observer is a plain function that can carry no state of its
// own. It outlives a single test, so whoever uses it clears it first.
std::vector<std::string>& Observed()
{
    static std::vector<std::string> s_as;
    return s_as;
}
// Notes ID, sender and size as text and leaves the message alone, since it still has to be routed
// afterwards.
void Observe(Kelto_Message* pxMessage)
{
    Observed().push_back(std::to_string(pxMessage->GetID()) + " from " + std::to_string(pxMessage->GetFromGuid()) +
                         " size " + std::to_string(pxMessage->GetDataSize()));
}
} // namespace

// The observer sees each entry of what arrived, before it is routed, and nothing sent here.
TEST_F(MsgBuffTest, TheReceivedMessageObserverSeesEveryArrivedEntryAndNothingLocal)
{
    StartThreeMachineServer();
    Observed().clear();
    Kelto_Network::SetReceivedMessageObserver(&Observe);
    // The trigger is refused on its way to entity 5000, as the table of client claims shows, and
    // yet it is observed: the observer runs before those checks. Both entries are seen one by one,
    // not as a single packed message.
    Receive(Pack({Make(KELTO_MSG_TRIGGER, 5000, 1001, 0), Make(KELTO_MSG_ACTIVATE, 5000, 1001, 12)}), true, 1);
    Kelto_Message* pxLocal = Make(KELTO_MSG_DEACTIVATE, 5000, KELTO_GUID_SERVER, 0);
    Kelto_Network::SendMessage(pxLocal, true, false);
    // Null removes the observer. The message received after this is there to show that nothing is
    // recorded any more.
    Kelto_Network::SetReceivedMessageObserver(nullptr);
    Receive(Pack({Make(KELTO_MSG_TRIGGER, 5000, 1001, 0)}), true, 1);
    EXPECT_EQ(Observed(), (Strings{"5 from 1001 size 0", "3 from 1001 size 12"}));
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}
