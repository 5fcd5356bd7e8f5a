/*
 * Exercises messages stored in level data, from their bytes to their delivery to an entity. Blocks
 * and payloads are written by hand into memory streams and read back, so each layout is checked by
 * its content and by the number of bytes consumed. Sending a block applies the probability, then
 * the filter, then the total delay, which decides between immediate delivery and a queue of 100
 * slots that the update pass drains. The fixture's entity notes what arrives in static lists,
 * which SetUp clears. The handler, the random generator, the time scale and the message catalogue
 * are shared state too, so tests set or restore what they rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/nodegraph/kelto_fg_nodes.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_payloads.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::function<void(Kelto_Chunk_Stream&)> Writer;
typedef std::vector<std::string> Strings;

// Written behind the data under test: a reader that takes too few or too many bytes does not find
// it next.
const u32 SENTINEL = 0x5E471E1u;
const u32 TARGET = 20001;
const u32 STATIC_SENDER = 20500;

// Copies only up to the write position, so unused buffer space never counts as data in the length
// checks.
std::vector<u8> BytesStaticmessage(const Writer& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// The six fixed fields of a record.
void RecordStaticmessage(Kelto_Chunk_Stream& s, u16 usID, u16 usSize, f32 fDelay = 0.0f, f32 fProbability = 1.0f, u32 uTo = TARGET)
{
    // ID and size take 2 bytes each and the other four fields 4 bytes each, so a record without
    // payload or layout bytes is 20 bytes long. The size field may disagree with what the caller
    // writes next; several cases rely on that.
    s << usID << usSize << uTo << fDelay << fProbability << 0xA0A0u;
}

// Reads a block from the bytes; the sentinel written after it must come next.
void ReadBlock(Kelto_StaticMessageBlock& rxBlock, const std::vector<u8>& aucBytes, bool bExpectSentinel = true)
{
    Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
    rxBlock.ReadFromChunkStream(xStream);
    // Used for damaged blocks, where the position after the read carries no meaning.
    if (!bExpectSentinel)
        return;
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, SENTINEL) << "the block was read to the wrong length";
}

// A message of the given ID, delay and probability for a test entity, no payload.
Kelto_StaticMessage Message(u16 usID, f32 fDelay = 0.0f, f32 fProbability = 1.0f)
{
    // The default probability of exactly 1 fires without a random draw, so tests about delay or
    // order do not depend on the generator.
    Kelto_StaticMessage x;
    x.m_usID = usID;
    x.m_uTargetGuid = TARGET;
    x.m_fDelay = fDelay;
    x.m_fProbability = fProbability;
    return x;
}

// IDs that reached the test entity, in order.
std::vector<u16>& Delivered()
{
    // Static because the message handlers are lambdas without captures and have no other way to
    // reach it.
    static std::vector<u16> s_aus;
    return s_aus;
}

class StaticMessageTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_StaticMessage_System::Initialise();
        // A fixed seed makes the draws the same on each run.
        Kelto_Random::Seed(1234);
        Delivered().clear();
        // Carries the GUID that Message() and the hand-written records aim at, so their deliveries
        // end in the handler below.
        m_pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, TARGET);
        m_pxEntity->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            Delivered().push_back(pxMessage->GetID());
            ServerHandlerSeen().push_back(See(pxMessage));
        };
        ServerHandlerSeen().clear();
    }
    void TearDown() override
    {
        // A filter left installed would go on deciding about the messages of later tests, so it is
        // removed before the shutdown.
        Kelto_StaticMessage_System::SetFilterCallback(nullptr);
        Kelto_StaticMessage_System::Shutdown();
        Kelto_Timers::SetGameTimeScale(1.0f);
        NetworkFixture::TearDown();
    }
    Kelto_StaticMessage_Handler& Handler() { return Kelto_StaticMessage_System::GetCurrentHandler(); }

    // A level table of blocks, each a list of messages (ID, delay).
    void LoadTable(const std::vector<std::vector<std::pair<u16, f32>>>& aaxBlocks)
    {
        // A block's place in the outer list is its index in the table, the number a
        // Kelto_StaticMessageBlockRef takes.
        Handler().AllocateMessageBlockStorage((u32)aaxBlocks.size());
        for (u32 u = 0; u < aaxBlocks.size(); ++u)
            for (const auto& x : aaxBlocks[u])
                Handler().GetMessageBlock((u16)u)->AddMessage(Message(x.first, x.second));
    }

    // One frame of game time (at most 0.2 s; eighths stay exact), then the delivery pass.
    void Pass(f64 dSeconds)
    {
        // The frame has to come first: the delivery pass counts the queue down by the time that
        // the frame added.
        Frame(dSeconds);
        Kelto_StaticMessage_System::Update();
    }

    TestServerEntity* m_pxEntity = nullptr;
};

// ---------------------------------------------------------------------------
// Block layouts

struct LayoutCase
{
    const char* szName;
    s32 iBlockVersion;
    s32 iMessageVersion;
    // Bit 0 says that layout bytes follow each record and, from block version 1 on, that a trailer
    // word ends the block.
    u32 uFlags;
    // Writes the records alone; the loop in the test adds the header, the trailer and the
    // sentinel.
    Writer fnRecords;
    u32 uCount;
    // The last message is the one compared, since a wrong length in an earlier record shifts
    // everything after it.
    u16 usLastID;
    u16 usLastSize;
};

TEST_F(StaticMessageTest, BlockLayoutsAreReadToTheirExactLength)
{
    // Size 6 shows the rounding: the payload occupies 8 bytes, here a version word 0 and the value
    // 77. Format 10 leaves the reader to round the size itself, while format 11 stores the 8 in
    // front of the payload, and does so only when the size is not 0. Without that exception the
    // record with ID 3 would lose the first word of its successor. The layout bytes per record
    // grow from 4 in format 9 to 8 in format 10.
    const LayoutCase axCases[] = {
        {"version 0, flag: no trailer", 0, 9, 1, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 3, 0); s << 0u; }, 1, 3, 0},
        {"version 1, flag: trailer", 1, 9, 1, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 3, 0); s << 0u; }, 1, 3, 0},
        {"version 1, no flag: no trailer", 1, 9, 0, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 3, 0); }, 1, 3, 0},
        {"version 0, no flag", 0, 9, 0, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 3, 0); }, 1, 3, 0},
        {"format 9, flag: 4 layout bytes", 0, 9, 1,
         [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 4, 0); s << 0xFFFFFFFFu; RecordStaticmessage(s, 5, 0); s << 0xFFFFFFFFu; }, 2, 5, 0},
        {"format 10, flag: 8 layout bytes", 0, 10, 1,
         [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 4, 0); s << 1u << 2u; RecordStaticmessage(s, 5, 0); s << 3u << 4u; }, 2, 5, 0},
        {"format 10, data size 6 occupies 8", 0, 10, 0,
         [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, KELTO_MSG_LIFTCALL, 6); s << 0u << 77u; RecordStaticmessage(s, 3, 0); }, 2, 3, 0},
        {"format 11 stores its size word", 0, 11, 0,
         [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, KELTO_MSG_LIFTCALL, 6); s << 8u << 0u << 77u; RecordStaticmessage(s, 3, 0); }, 2, 3, 0},
        {"format 11, size 0: no size word", 0, 11, 0,
         [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 3, 0); RecordStaticmessage(s, KELTO_MSG_LIFTCALL, 4); s << 8u << 0u << 5u; }, 2,
         KELTO_MSG_LIFTCALL, 4},
        {"empty block", 1, 11, 1, [](Kelto_Chunk_Stream&) {}, 0, 0, 0},
    };
    for (const LayoutCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        const std::vector<u8> auc = BytesStaticmessage([&](Kelto_Chunk_Stream& s) {
            s << x.iBlockVersion << x.iMessageVersion << x.uFlags << x.uCount;
            x.fnRecords(s);
            // Repeats the reader's rule for the trailer: both the flag and version 1 are needed.
            // For version 0 the sentinel follows the records directly, so a reader that expected a
            // trailer would swallow it.
            if ((x.uFlags & 1) && x.iBlockVersion >= 1)
                s << 0xEEEEEEEEu;
            s << SENTINEL;
        });
        Kelto_StaticMessageBlock xBlock;
        ReadBlock(xBlock, auc);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        ASSERT_EQ(xBlock.GetNumMessages(), x.uCount);
        // With no messages, uCount - 1 would wrap round to the largest u32.
        if (!x.uCount)
            continue;
        const Kelto_StaticMessage* pxLast = xBlock.GetMessage(x.uCount - 1);
        EXPECT_EQ(pxLast->m_usID, x.usLastID);
        EXPECT_EQ(pxLast->m_usDataSize, x.usLastSize);
        EXPECT_EQ(pxLast->m_uTargetGuid, TARGET);
        EXPECT_EQ(pxLast->m_uAuxiliary, 0xA0A0u);
        if (x.usLastID == KELTO_MSG_LIFTCALL)
        {
            // The stored payload is a version word 0 and then 5. Only the value is kept, which is
            // why a data size of 4 goes with 8 stored bytes.
            EXPECT_EQ(reinterpret_cast<const Kelto_Message_LiftCall*>(pxLast->GetData())->m_uValue, 5u);
        }
    }
}

TEST_F(StaticMessageTest, APayloadReaderSeesOnlyItsRecordsBytes)
{
    // The size word says 4 bytes, less than the payload's 8: the reader runs out
    // (reported) and the next record is still read from its own place.
    const std::vector<u8> auc = BytesStaticmessage([](Kelto_Chunk_Stream& s) {
        // The header is block version 1, format 11, no flags and two messages.
        s << (s32)1 << (s32)11 << 0u << 2u;
        RecordStaticmessage(s, KELTO_MSG_LIFTCALL, 4);
        // The size word 4 covers just the version word 0. The value should come next, but those
        // bytes already belong to the second record.
        s << 4u << 0u;
        RecordStaticmessage(s, KELTO_MSG_TRIGGER, 0);
        s << SENTINEL;
    });
    Kelto_TestAssertCapture xCapture;
    Kelto_StaticMessageBlock xBlock;
    ReadBlock(xBlock, auc);
    EXPECT_TRUE(xCapture.Has("Not enough data to be read.")) << xCapture.Text();
    ASSERT_EQ(xBlock.GetNumMessages(), 2u);
    // The value could not be read and stays 0; taking it from the next record would have put part
    // of that record's header here.
    EXPECT_EQ(reinterpret_cast<const Kelto_Message_LiftCall*>(xBlock.GetMessage(0)->GetData())->m_uValue, 0u);
    EXPECT_EQ(xBlock.GetMessage(1)->m_usID, KELTO_MSG_TRIGGER);

    // A size word past the end of the data is reported, not followed.
    const std::vector<u8> aucLong = BytesStaticmessage([](Kelto_Chunk_Stream& s) {
        s << (s32)1 << (s32)11 << 0u << 1u;
        RecordStaticmessage(s, KELTO_MSG_LIFTCALL, 4);
        // 0x7FFFFFF0 is 2147483632, while only the version word and the value 9 follow it, which
        // are the 8 bytes named in the report.
        s << 0x7FFFFFF0u << 0u << 9u;
    });
    xCapture.Clear();
    Kelto_StaticMessageBlock xLong;
    ReadBlock(xLong, aucLong, false);
    EXPECT_TRUE(xCapture.Has("claims 2147483632 payload bytes, but only 8 are left")) << xCapture.Text();
    // Despite the report the payload is read from the bytes that are there.
    EXPECT_EQ(reinterpret_cast<const Kelto_Message_LiftCall*>(xLong.GetMessage(0)->GetData())->m_uValue, 9u);
}

TEST_F(StaticMessageTest, ACountTheBytesCannotHoldIsRefusedAndIndicesAreChecked)
{
    // Three records need at least 60 bytes, but two records and two spare words give 48. The count
    // is refused as a whole: the two complete records are not kept either.
    const std::vector<u8> auc = BytesStaticmessage([](Kelto_Chunk_Stream& s) {
        s << (s32)1 << (s32)11 << 0u << 3u;
        RecordStaticmessage(s, 3, 0);
        RecordStaticmessage(s, 4, 0);
        s << 0u << 0u;
    });
    Kelto_TestAssertCapture xCapture;
    Kelto_StaticMessageBlock xBlock;
    ReadBlock(xBlock, auc, false);
    EXPECT_TRUE(xCapture.Has("claims 3 messages")) << xCapture.Text();
    EXPECT_EQ(xBlock.GetNumMessages(), 0u);

    // The added payload belongs to the block from now on.
    xBlock.AddMessage(Message(3));
    Kelto_StaticMessage xWithData = Message(4);
    xWithData.AllocateData(4, true);
    xBlock.AddMessage(xWithData);
    xCapture.Clear();
    // Two messages have the indices 0 and 1, so 2 is the first one outside; it is reported and
    // gives null.
    EXPECT_EQ(xBlock.GetMessage(2), nullptr);
    EXPECT_TRUE(xCapture.Has("Invalid index for static message block: 2 (maximum 2)."));
    // A removal outside the range is reported and leaves both messages in place.
    xBlock.RemoveMessage(5);
    EXPECT_TRUE(xCapture.Has("uIndex < m_uNumMessages"));
    EXPECT_EQ(xBlock.GetNumMessages(), 2u);
    // The later message moves down to index 0 with its payload pointer unchanged. The block took
    // over the buffer of xWithData without copying it, so this function must not free that buffer.
    xBlock.RemoveMessage(0);
    ASSERT_EQ(xBlock.GetNumMessages(), 1u);
    EXPECT_EQ(xBlock.GetMessage(0)->m_usID, 4);
    EXPECT_EQ(xBlock.GetMessage(0)->m_pData, xWithData.m_pData);
}

// ---------------------------------------------------------------------------
// Firing

struct FireCase
{
    const char* szName;
    f32 fProbability;
    bool bZeroDraw; // the next draw is exactly 0
    bool bFires;
    // Whether the send is expected to move the random generator on.
    bool bDraws;
};

TEST_F(StaticMessageTest, ProbabilityDecidesWhetherAMessageFires)
{
    // A probability of exactly 1 skips the draw; otherwise the message fires when the draw is not
    // above the probability. So 0.0 fires on a draw of 0 alone, 1.5 fires on the draw made here,
    // and -0.5 lies below even a draw of 0.
    const FireCase axCases[] = {
        {"1.0 draws nothing", 1.0f, false, true, false},
        {"0.0 with a draw of 0", 0.0f, true, true, true},
        {"0.0 with another draw", 0.0f, false, false, true},
        {"above 1 draws and fires", 1.5f, false, true, true},
        {"negative never fires", -0.5f, false, false, true},
        {"negative, not even on a draw of 0", -0.5f, true, false, true},
    };
    LoadTable({{}});
    for (const FireCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        if (x.bZeroDraw)
            Kelto_Random::SetState(0, 0);
        else
            Kelto_Random::Seed(1234);
        int iLowBefore = 0, iHighBefore = 0, iLow = 0, iHigh = 0;
        // The state is taken after seeding and again after the send, so a difference can only come
        // from a draw made in between.
        Kelto_Random::GetState(iLowBefore, iHighBefore);
        Delivered().clear();
        Kelto_StaticMessageBlock xBlock;
        xBlock.AddMessage(Message(KELTO_MSG_TRIGGER, 0.0f, x.fProbability));
        // Neither the message nor the call adds a delay, so a message that fires has arrived by
        // the time Send returns.
        xBlock.Send(STATIC_SENDER, 0.0f);
        Kelto_Random::GetState(iLow, iHigh);
        EXPECT_EQ(Delivered().size(), x.bFires ? 1u : 0u);
        // A draw from the all-zero state leaves it as it was.
        if (!x.bZeroDraw)
        {
            EXPECT_EQ(iLow != iLowBefore || iHigh != iHighBefore, x.bDraws);
        }
    }
    // The filter is asked only about messages the probability let through.
    static int s_iAsked = 0;
    // Returning false holds the message back. The first message below passes its probability and
    // is asked about; the second, at -1, is dropped earlier, so the counter stops at 1 and nothing
    // arrives.
    Kelto_StaticMessage_System::SetFilterCallback([](const Kelto_StaticMessage&) { ++s_iAsked; return false; });
    Delivered().clear();
    Kelto_StaticMessageBlock xBlock;
    xBlock.AddMessage(Message(KELTO_MSG_TRIGGER, 0.0f, 1.0f));
    xBlock.AddMessage(Message(KELTO_MSG_TRIGGER, 0.0f, -1.0f));
    xBlock.Send(STATIC_SENDER, 0.0f);
    EXPECT_EQ(s_iAsked, 1);
    EXPECT_TRUE(Delivered().empty());
}

struct DelayCase
{
    const char* szName;
    f32 fDelay;
    // Given to Send and added to the message's own delay; the sign of the sum decides.
    f32 fExtraDelay;
    bool bQueued;
};

TEST_F(StaticMessageTest, TheTotalDelayDecidesBetweenSendingAndQueueing)
{
    // Only a sum above 0 is queued. A delay of 1.0 with an extra of -1.0 gives exactly 0 and goes
    // at once, and even 0.001 is enough to wait.
    const DelayCase axCases[] = {
        {"0.0 sends at once", 0.0f, 0.0f, false},
        {"negative sends at once", -1.0f, 0.0f, false},
        {"0.001 queues", 0.001f, 0.0f, true},
        {"extra delay 2.0 queues a delay-0 message", 0.0f, 2.0f, true},
        {"extra delay -1.0 cancels a delay of 1.0", 1.0f, -1.0f, false},
    };
    for (const DelayCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // A message queued by the case before would still sit in slot 0 and falsify the count and
        // the time left.
        Handler().ClearDelayedMessages();
        Delivered().clear();
        ServerHandlerSeen().clear();
        Kelto_StaticMessageBlock xBlock;
        xBlock.AddMessage(Message(KELTO_MSG_TRIGGER, x.fDelay));
        xBlock.Send(STATIC_SENDER, x.fExtraDelay);
        EXPECT_EQ(Handler().GetNumDelayedMessages(), x.bQueued ? 1 : 0);
        // Stops the test when nothing arrived, because the next check reads element 0 of the seen
        // list.
        ASSERT_EQ(Delivered().size(), x.bQueued ? 0u : 1u);
        // An immediate message must carry the sender given to Send. A queued one is looked up in
        // its slot, whose time left is the sum of both delays, such as 0.0 + 2.0.
        if (!x.bQueued)
            EXPECT_EQ(ServerHandlerSeen()[0].uFrom, STATIC_SENDER);
        else
            EXPECT_FLOAT_EQ(Handler().GetSlot(0).m_fTimeLeft, x.fDelay + x.fExtraDelay);
    }
}

TEST_F(StaticMessageTest, APayloadTravelsWithTheQueuedCopy)
{
    Kelto_StaticMessageBlock xBlock;
    Kelto_StaticMessage x = Message(KELTO_MSG_LIFTCALL, 0.125f);
    // The buffer passes to the block with AddMessage below, so it is not freed here.
    x.AllocateData(4, true);
    const u32 uValue = 0xC0DE;
    std::memcpy(x.m_pData, &uValue, 4);
    xBlock.AddMessage(x);
    // Two sends of one block: if the queue shared the block's buffer, the first delivery could
    // spoil the second.
    xBlock.Send(STATIC_SENDER, 0.0f);
    xBlock.Send(STATIC_SENDER, 0.0f);
    // The block keeps its own payload; each firing queued its own copy.
    EXPECT_NE(Handler().GetSlot(0).m_pxStaticMessage->m_pData, xBlock.GetMessage(0)->m_pData);
    // The delay is an exact eighth, so the time left reaches 0 without rounding and both copies
    // fall due in this pass.
    Pass(0.125);
    ASSERT_EQ(ServerHandlerSeen().size(), 2u);
    // The second delivery is the one checked, since it would suffer if the first had released a
    // shared payload.
    EXPECT_EQ(ServerHandlerSeen()[1].auWords, std::vector<u32>{uValue});
    EXPECT_EQ(ServerHandlerSeen()[1].uFrom, STATIC_SENDER);
}

// ---------------------------------------------------------------------------
// The queue

TEST_F(StaticMessageTest, AFullQueueSendsWhicheverIsDueSoonest)
{
    Kelto_TestAssertCapture xCapture;
    // Fills all 100 slots. Entry 42 is the only one with 5 s to go, the others have 10 s, so the
    // soonest is known and does not sit at either end.
    for (u32 u = 0; u < 100; ++u)
        Handler().AddDelayedMessage(Message(KELTO_MSG_TRIGGER, u == 42 ? 5.0f : 10.0f), STATIC_SENDER, u, 0.0f);
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 100);
    EXPECT_EQ(xCapture.Count(), 0u);

    // Due sooner than every queued one: the new message itself goes at once.
    Handler().AddDelayedMessage(Message(KELTO_MSG_UNLOCK, 1.0f), STATIC_SENDER, 7, 0.0f);
    EXPECT_TRUE(xCapture.Has("Too many delayed messages already stored up."));
    EXPECT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_UNLOCK});
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 100);

    // Due later: the soonest queued one (slot 42) goes early and the new one takes its slot.
    Delivered().clear();
    // 20 s is later than the 5 s in slot 42. That message is delivered ahead of its time, and its
    // slot is reused, so the count stays at 100 and nothing is lost.
    Handler().AddDelayedMessage(Message(KELTO_MSG_LOCK, 20.0f), STATIC_SENDER, 3, 0.0f);
    EXPECT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_TRIGGER});
    EXPECT_EQ(Handler().GetSlot(42).m_pxStaticMessage->m_usID, KELTO_MSG_LOCK);
    EXPECT_FLOAT_EQ(Handler().GetSlot(42).m_fTimeLeft, 20.0f);
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 100);
}

TEST_F(StaticMessageTest, DueMessagesGoByTimeLeftThenBlockIndexAndNotWhilePaused)
{
    // After 0.125 s the times left are -0.0625, -0.09375, -0.0625 and 0.125. The second message is
    // the most overdue and goes first; LOCK and RESET tie and go by their places 0 and 2 in the
    // block; HIDE waits.
    LoadTable({{{KELTO_MSG_LOCK, 0.0625f}, {KELTO_MSG_UNLOCK, 0.03125f}, {KELTO_MSG_RESET, 0.0625f}, {KELTO_MSG_HIDE, 0.25f}}});
    Kelto_StaticMessageBlockRef(0).Send(STATIC_SENDER, 0.0f);
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 4);

    // At scale 0 frames still pass but game time stands still, so two passes must leave the four
    // messages and their times alone.
    Kelto_Timers::SetGameTimeScale(0.0f);
    Pass(0.125);
    Pass(0.125);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 4);

    Kelto_Timers::SetGameTimeScale(1.0f);
    Pass(0.125);
    EXPECT_EQ(Delivered(), (std::vector<u16>{KELTO_MSG_UNLOCK, KELTO_MSG_LOCK, KELTO_MSG_RESET}));
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 1);
    // No message may stay set aside as due once the pass is over.
    EXPECT_EQ(Handler().GetNumParkedMessages(), 0);
    // Exactly reaching zero counts as due.
    Delivered().clear();
    Pass(0.125);
    EXPECT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_HIDE});
}

// A save taken while due messages are being delivered keeps those still to go: the waiting
// ones from the bottom slot up, then the due ones from the top slot down; all come back waiting.
TEST_F(StaticMessageTest, ASaveDuringDeliveryKeepsWaitingThenDueMessages)
{
    // Static for the handler, which has no captures; emptied first because the handler saves only
    // while it is empty.
    static std::vector<u8> s_aucSaved;
    s_aucSaved.clear();
    m_pxEntity->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        Delivered().push_back(pxMessage->GetID());
        // Saves once, at the first delivery. UNLOCK is the most overdue, so at this moment LOCK
        // and RESET are due but not yet sent and HIDE is still waiting. The message being
        // delivered is not part of the save.
        if (pxMessage->GetID() != KELTO_MSG_UNLOCK || !s_aucSaved.empty())
            return;
        Kelto_Chunk_Memory_Stream xOut(64, true);
        Kelto_Chunk_StaticMessages_InGame::Write(xOut);
        s_aucSaved.assign(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    };
    LoadTable({{{KELTO_MSG_LOCK, 0.0625f}, {KELTO_MSG_UNLOCK, 0.03125f}, {KELTO_MSG_RESET, 0.0625f}, {KELTO_MSG_HIDE, 0.25f}}});
    Kelto_StaticMessageBlockRef(0).Send(STATIC_SENDER, 0.0f);
    Pass(0.125);
    EXPECT_EQ(Delivered(), (std::vector<u16>{KELTO_MSG_UNLOCK, KELTO_MSG_LOCK, KELTO_MSG_RESET}));
    // A chunk header of 16 bytes and a count of 4 bytes are the least that a written chunk can
    // hold.
    ASSERT_GE(s_aucSaved.size(), 20u);

    // HIDE is still queued in the running game. Without this the count after loading would not
    // show what came from the chunk alone.
    Handler().ClearDelayedMessages();
    Kelto_Chunk_Memory_Stream xIn((u32)s_aucSaved.size(), (const void*)s_aucSaved.data());
    alignas(16) u32 auHeader[4] = {};
    ASSERT_TRUE(xIn.GetNewChunkID(auHeader) && xIn.GetNewChunkHeader(auHeader, 16));
    EXPECT_EQ(auHeader[0], KELTO_CHUNK_ID('S', 'M', 'G', 'M'));
    ASSERT_TRUE(Kelto_Chunk_StaticMessages_InGame::Process(auHeader, xIn));
    xIn.EndChunkRead(true);
    ASSERT_EQ(Handler().GetNumDelayedMessages(), 3);
    EXPECT_EQ(Handler().GetNumParkedMessages(), 0);
    // HIDE is the one still waiting and comes first. The due ones were delivered as LOCK, then
    // RESET, and saving takes them in the opposite order.
    const u16 ausOrder[3] = {KELTO_MSG_HIDE, KELTO_MSG_RESET, KELTO_MSG_LOCK};
    for (s32 i = 0; i < 3; ++i)
        EXPECT_EQ(Handler().GetSlot(i).m_pxStaticMessage->m_usID, ausOrder[i]) << i;
}

TEST_F(StaticMessageTest, AMessageFiredDuringDeliveryWaitsForTheNextPass)
{
    // The reply in block 1 has a delay of 0.001, which is above 0, so it is queued and not sent
    // from inside the handler.
    LoadTable({{{KELTO_MSG_LOCK, 0.0625f}}, {{KELTO_MSG_UNLOCK, 0.001f}}});
    m_pxEntity->m_pfnOnMessage = [](TestServerEntity* pxEntity, Kelto_Message* pxMessage) {
        Delivered().push_back(pxMessage->GetID());
        // Only LOCK sends the reply. Without this test the arrival of UNLOCK would queue another
        // UNLOCK, and so on with each pass.
        if (pxMessage->GetID() == KELTO_MSG_LOCK)
            Kelto_StaticMessageBlockRef(1).Send(pxEntity->GetGuid(), 0.0f);
    };
    Kelto_StaticMessageBlockRef(0).Send(STATIC_SENDER, 0.0f);
    Pass(0.125);
    // The new message did not take part in the running pass, although that pass covers 0.125 s and
    // the delay is far shorter. The second pass delivers it.
    EXPECT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_LOCK});
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 1);
    Pass(0.125);
    EXPECT_EQ(Delivered(), (std::vector<u16>{KELTO_MSG_LOCK, KELTO_MSG_UNLOCK}));
}

TEST_F(StaticMessageTest, TheEntityUpdateDeliversAndEntityEventsFireTheirBlocks)
{
    LoadTable({{{KELTO_MSG_LOCK, 0.0f}, {KELTO_MSG_UNLOCK, 0.125f}}, {}});
    // An event table entry for event 0 naming block 0, another naming the empty block 1.
    const std::vector<u8> auc = BytesStaticmessage([](Kelto_Chunk_Stream& x) {
        // The tail is the event table: a count of 2 and then pairs of event and block index, 0
        // with 0 and 1 with 1. ReadFromChunkStream takes the fields in this order, so the types
        // and widths here must match it.
        x << (s32)6 << 0xB1u << 0xB2u << (u8)1 << (u8)1 << true << (s32)2 << (u16)0 << (u16)0 << (u16)1 << (u16)1;
    });
    TestServerEntity* pxSender = new TestServerEntity(KeltoEntityClass_TimeTrigger, STATIC_SENDER);
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    pxSender->ReadFromChunkStream(xStream);
    ServerHandlerSeen().clear();
    // Block 0 holds one message without delay, which arrives inside this call, and one that is
    // queued for 0.125 s.
    pxSender->FireEvent(0);
    ASSERT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_LOCK});
    EXPECT_EQ(ServerHandlerSeen()[0].uFrom, STATIC_SENDER);
    // Frame is used without Pass here: the entity system's own update has to run the delivery,
    // with no direct call to the message system.
    Frame(0.125);
    Kelto_Entity_System::Update();
    EXPECT_EQ(Delivered(), (std::vector<u16>{KELTO_MSG_LOCK, KELTO_MSG_UNLOCK}));

    // Only an event whose block holds messages is expected to send anything:
    // deactivation names the empty block 1, activation block 0.
    EXPECT_FALSE(pxSender->ExpectsBaseEventMessage(KELTO_MSG_DEACTIVATE));
    pxSender->SetActive(false);
    EXPECT_TRUE(pxSender->ExpectsBaseEventMessage(KELTO_MSG_ACTIVATE));
}

TEST_F(StaticMessageTest, BlockIndicesOutsideTheTable)
{
    LoadTable({{{KELTO_MSG_LOCK, 0.0f}}});
    Kelto_TestAssertCapture xCapture;
    // A reference that was never set means no block, so sending it does nothing and reports
    // nothing. Index 1 in a table of one block is an error and is reported.
    Kelto_StaticMessageBlockRef().Send(STATIC_SENDER, 0.0f);
    EXPECT_EQ(xCapture.Count(), 0u);
    Kelto_StaticMessageBlockRef(1).Send(STATIC_SENDER, 0.0f);
    EXPECT_TRUE(xCapture.Has("Invalid message block index"));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(Kelto_StaticMessageBlockRef(0).GetNumMessages(), 1u);
    EXPECT_EQ(Kelto_StaticMessageBlockRef(1).GetMessage(0), nullptr);

    // An obsolete stored reference is read past and names nothing.
    const std::vector<u8> auc = BytesStaticmessage([](Kelto_Chunk_Stream& s) { s << (u16)0 << (u16)0 << SENTINEL; });
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    Kelto_StaticMessageBlockRef xOld, xNew;
    // Both reads take the 2 bytes of an index, but the obsolete one does not keep its value. If it
    // left the bytes unread, the sentinel would not come third.
    xOld.ReadFromChunkStream(xStream, true);
    xNew.ReadFromChunkStream(xStream, false);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_FALSE(xOld.IsSet());
    EXPECT_EQ(xNew.m_usIndex, 0);
    EXPECT_EQ(uNext, SENTINEL);
}

TEST_F(StaticMessageTest, AFlowGraphNodeSendsItsBlockWithoutInstalledServices)
{
    // States the precondition: with services installed, the test would not show that the node
    // works without them.
    ASSERT_EQ(Kelto_Any_ExpressionServices::Get(), nullptr);
    LoadTable({{{KELTO_MSG_LOCK, 0.0f}}});
    Kelto_TestAssertCapture xCapture; // a node outside a graph has nowhere to pass control
    Kelto_FG_SendMessageNode xNode;
    xNode.m_usMessageBlock = 0;
    xNode.SetActivated(true);
    xNode.OnEnterNode();
    ASSERT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_LOCK});
    // The node belongs to no graph that could name a sender, so the message goes out under the
    // unregistered GUID.
    EXPECT_EQ(ServerHandlerSeen()[0].uFrom, (u32)KELTO_GUID_UNREGISTERED);
}

// ---------------------------------------------------------------------------
// The saved queue

TEST_F(StaticMessageTest, TheQueueIsSavedAndLoadedFieldByField)
{
    Kelto_StaticMessage x = Message(KELTO_MSG_LIFTCALL, 3.0f, 0.75f);
    x.m_uAuxiliary = 0xABCD;
    // 6 is not a multiple of 4, so a size that was rounded up on its way through the stream would
    // show.
    x.AllocateData(6, true);
    for (u8 u = 0; u < 6; ++u)
        x.m_pData[u] = (u8)(0x10 + u);
    // The time left becomes 3.0 + 1.5 = 4.5, while the message keeps its own delay of 3.0. The two
    // are saved as separate fields and compared separately below.
    Handler().AddDelayedMessage(x, STATIC_SENDER, 4, 1.5f);
    Handler().AddDelayedMessage(Message(KELTO_MSG_LOCK, 0.5f), STATIC_SENDER + 1, 0, 0.0f);
    // The queue holds a copy of the payload, so the caller still owns this buffer and releases it.
    x.FreeData();

    Kelto_Chunk_Memory_Stream xOut(64, true);
    Handler().WriteQueueToChunkStream(xOut);
    Handler().ClearDelayedMessages();
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    ASSERT_TRUE(Handler().ReadQueueFromChunkStream(xIn));
    // The reader must end exactly where the writer did; a field missed on one side would show here
    // even if the values happened to agree.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    ASSERT_EQ(Handler().GetNumDelayedMessages(), 2);

    const Kelto_StaticMessage_DelayedMessage& xSlot = Handler().GetSlot(0);
    const Kelto_StaticMessage& xRead = *xSlot.m_pxStaticMessage;
    EXPECT_EQ(xRead.m_usID, KELTO_MSG_LIFTCALL);
    EXPECT_EQ(xRead.m_usDataSize, 6);
    EXPECT_EQ(xRead.m_uTargetGuid, TARGET);
    EXPECT_FLOAT_EQ(xRead.m_fDelay, 3.0f);
    EXPECT_FLOAT_EQ(xRead.m_fProbability, 0.75f);
    EXPECT_EQ(xRead.m_uAuxiliary, 0xABCDu);
    EXPECT_EQ(std::vector<u8>(xRead.m_pData, xRead.m_pData + 6), (std::vector<u8>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));
    EXPECT_FLOAT_EQ(xSlot.m_fTimeLeft, 4.5f);
    EXPECT_EQ(xSlot.m_uSenderGuid, STATIC_SENDER);
    EXPECT_EQ(Handler().GetSlot(1).m_pxStaticMessage->m_usID, KELTO_MSG_LOCK);
    EXPECT_EQ(Handler().GetSlot(1).m_uSenderGuid, STATIC_SENDER + 1);
}

// A checkpoint restores the messages that were on their way when it was taken, and only those.
TEST_F(StaticMessageTest, ACheckpointKeepsTheQueuedMessages)
{
    Kelto_StaticMessage x = Message(KELTO_MSG_LIFTCALL, 3.0f);
    x.AllocateData(6, true);
    x.m_pData[5] = 0x55;
    Handler().AddDelayedMessage(x, STATIC_SENDER, 4, 1.0f);
    Handler().AddDelayedMessage(Message(KELTO_MSG_LOCK, 0.5f), STATIC_SENDER + 1, 0, 0.0f);
    x.FreeData();
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));

    // Sent after the checkpoint: loading it must not leave this one queued as well.
    Handler().ClearDelayedMessages();
    // The load has to replace the queue and not add to it: the expected count is 2, the two
    // messages that were queued when the save was made.
    Handler().AddDelayedMessage(Message(KELTO_MSG_UNLOCK, 0.25f), STATIC_SENDER, 0, 0.0f);
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    ASSERT_EQ(Handler().GetNumDelayedMessages(), 2);
    const Kelto_StaticMessage& xRead = *Handler().GetSlot(0).m_pxStaticMessage;
    EXPECT_EQ(xRead.m_usID, KELTO_MSG_LIFTCALL);
    ASSERT_EQ(xRead.m_usDataSize, 6);
    EXPECT_EQ(xRead.m_pData[5], 0x55);
    EXPECT_FLOAT_EQ(Handler().GetSlot(0).m_fTimeLeft, 4.0f);
    EXPECT_EQ(Handler().GetSlot(0).m_uSenderGuid, STATIC_SENDER);
    // Four eighths make 0.5 s, which brings LOCK to exactly 0. LIFTCALL started again at 3.0 + 1.0
    // = 4 s and has 3.5 s left, so it must not appear.
    for (int i = 0; i < 4; ++i)
        Pass(0.125);
    EXPECT_EQ(Delivered(), std::vector<u16>{KELTO_MSG_LOCK});
    EXPECT_EQ(ServerHandlerSeen().back().uFrom, STATIC_SENDER + 1);

    // An empty queue writes no chunk, and loading that save empties the queue.
    Handler().ClearDelayedMessages();
    // The save has no queue data to read, so emptying the queue cannot be left to the code that
    // reads the chunk.
    Kelto_SaveBlock xEmpty;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xEmpty));
    Handler().AddDelayedMessage(Message(KELTO_MSG_UNLOCK, 0.25f), STATIC_SENDER, 0, 0.0f);
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xEmpty, false));
    EXPECT_EQ(Handler().GetNumDelayedMessages(), 0);
}

TEST_F(StaticMessageTest, TheSavedQueueChunkRefusesOtherVersions)
{
    for (u32 uVersion : {1u, 3u})
    {
        SCOPED_TRACE(uVersion);
        // The size of 20 is the header's 16 bytes and the 4-byte count that follows. The content
        // is well formed, so the version alone is the reason for the refusal.
        const u32 auHeader[4] = {KELTO_CHUNK_ID('S', 'M', 'G', 'M'), 20, uVersion, 0};
        const std::vector<u8> auc = BytesStaticmessage([](Kelto_Chunk_Stream& s) { s << (s32)0; });
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        Kelto_TestAssertCapture xCapture;
        // The version is checked first and the call returns false, with a different report for an
        // older and for a newer version.
        EXPECT_FALSE(Kelto_Chunk_StaticMessages_InGame::Process(auHeader, xStream));
        EXPECT_TRUE(xCapture.Has(uVersion == 1 ? "Old version of in game static message chunk not supported"
                                               : "Unknown chunk version 3 for in game static message system"))
            << xCapture.Text();
    }
}

// A second level table without a reset in between replaces the first (whose blocks are released).
TEST_F(StaticMessageTest, ASecondTableReplacesTheFirst)
{
    LoadTable({{{KELTO_MSG_LOCK, 0.0f}}});
    Kelto_TestAssertCapture xCapture;
    // The second allocation is reported but still carried out. Block 0 is then a new, empty block
    // and no longer holds LOCK.
    Handler().AllocateMessageBlockStorage(3);
    EXPECT_TRUE(xCapture.Has("Storage already alocated.")) << xCapture.Text();
    EXPECT_EQ(Handler().GetNumberOfMessageBlocks(), 3u);
    ASSERT_NE(Handler().GetMessageBlock(2), nullptr);
    EXPECT_EQ(Kelto_StaticMessageBlockRef(0).GetNumMessages(), 0u);
}

struct SavedCountCase
{
    const char* szName;
    // What the count field claims; iEntries is how many entries are really written, and the two
    // differ in two of the cases.
    s32 iStoredCount;
    s32 iEntries;
    s32 iKept;
    bool bReported;
};

TEST_F(StaticMessageTest, ASavedCountOutsideTheQueueIsBounded)
{
    const SavedCountCase axCases[] = {
        {"102 entries keep 100", 102, 102, 100, true},
        {"negative count reads nothing", -3, 1, 0, false},
        {"count beyond the entries stops at the end", 5, 2, 2, false},
    };
    for (const SavedCountCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Handler().ClearDelayedMessages();
        const std::vector<u8> auc = BytesStaticmessage([&](Kelto_Chunk_Stream& s) {
            s << x.iStoredCount;
            // Each entry takes 30 bytes, and its time left equals its position, which later shows
            // which entries were kept.
            for (s32 i = 0; i < x.iEntries; ++i)
                s << (u16)KELTO_MSG_TRIGGER << (u16)2 << TARGET << 0.0f << 1.0f << 0u << (u16)i << (f32)i << STATIC_SENDER;
        });
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
        Handler().ReadQueueFromChunkStream(xIn);
        EXPECT_EQ(Handler().GetNumDelayedMessages(), x.iKept);
        EXPECT_EQ(xCapture.Has("Too many messages in save block"), x.bReported);
        // A negative count reads no entries, so the one that was written stays unread. In the
        // other cases the stream must end at its last byte: 102 entries are all consumed although
        // 100 are kept, or whatever follows the queue would be read from the wrong place.
        if (x.iStoredCount > 0)
        {
            EXPECT_EQ(xIn.GetPosition(), (u32)auc.size()) << "the surplus entries are read past";
        }
        if (x.iKept)
        {
            // With 102 entries the last slot holds 99, so the first 100 are kept and the last two
            // are dropped.
            EXPECT_FLOAT_EQ(Handler().GetSlot(x.iKept - 1).m_fTimeLeft, (f32)(x.iKept - 1));
        }
    }
}

// ---------------------------------------------------------------------------
// Catalogue and payloads

// Reads one record of the format through the record reader; what it consumed.
u32 ReadRecord(Kelto_StaticMessage& rxMessage, s32 iVersion, const Writer& fnRecord)
{
    // Takes the record as stored, header included, so a result of 28 means 20 header bytes and 8
    // of payload.
    const std::vector<u8> auc = BytesStaticmessage(fnRecord);
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    Kelto_Chunk_StaticMessages::ReadMessage(iVersion, xStream, rxMessage, false);
    return xStream.GetPosition();
}

// Runs a payload reader on bytes directly; what it consumed.
u32 ReadPayload(Kelto_StaticMessage& rxMessage, u16 usID, u16 usStoredSize, s32 iVersion, const Writer& fnPayload)
{
    Kelto_StaticMessage_ClassBase* pxClass = Kelto_StaticMessage_Catalogue::FindClass(usID);
    EXPECT_NE(pxClass, nullptr);
    rxMessage.m_usID = usID;
    rxMessage.m_usDataSize = usStoredSize;
    // The class works out the buffer size from the stored size, so that size has to be in the
    // message before the question. It is set back to 0 afterwards, because AllocateData sets it
    // for the new buffer.
    const u32 uSize = pxClass->GetDataSize(rxMessage);
    rxMessage.m_usDataSize = 0;
    rxMessage.AllocateData((u16)uSize, true);
    // Builds the default payload first. A layout that lacks a field then leaves the default in it,
    // such as the 999 that the tests expect for GUIDs.
    pxClass->InitialiseData(rxMessage);
    const std::vector<u8> auc = BytesStaticmessage([&](Kelto_Chunk_Stream& s) {
        // Two sentinels follow, so a reader that goes a little too far gets bytes and a wrong
        // count, and does not simply run out.
        fnPayload(s);
        s << SENTINEL << SENTINEL;
    });
    // The format is static state that payload readers look up for themselves, so it must be set
    // before the read.
    Kelto_Chunk_StaticMessages::SetCurrentVersion(iVersion);
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    pxClass->ReadFromChunkStream(xStream, rxMessage);
    return xStream.GetPosition();
}

// Views the raw payload as T without a check. The message must hold a payload of that type, and
// the reference ends with FreeData.
template <class T> const T& As(const Kelto_StaticMessage& x)
{
    return *reinterpret_cast<const T*>(x.m_pData);
}

TEST_F(StaticMessageTest, TheCatalogueSizesEachRecord)
{
    // 31 and 151 have no class; the unknown records further down use the same two IDs.
    EXPECT_EQ(Kelto_StaticMessage_Catalogue::FindClass(31), nullptr);
    EXPECT_EQ(Kelto_StaticMessage_Catalogue::FindClass(151), nullptr);
    EXPECT_EQ(Kelto_StaticMessage_Catalogue::GetNumClasses(), 172u);
    {
        Kelto_TestAssertCapture xCapture;
        // Registering twice is reported and adds nothing, so the count stays the same.
        Kelto_StaticMessage_Catalogue::RegisterClasses();
        EXPECT_TRUE(xCapture.Has("Static messages already registered"));
        EXPECT_EQ(Kelto_StaticMessage_Catalogue::GetNumClasses(), 172u);
    }

    // A named message stored with size 6 has no payload; its 8 bytes are skipped.
    Kelto_TestAssertCapture xCapture;
    Kelto_StaticMessage xNamed;
    // 20 bytes of header and a size of 6 rounded up to 8 give 28. The class has no payload, so its
    // reader takes nothing and the record reader skips the 8 bytes and reports the difference.
    EXPECT_EQ(ReadRecord(xNamed, 10, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, KELTO_MSG_TRIGGER, 6); s << 1u << 2u; }),
              28u);
    EXPECT_EQ(xNamed.m_usDataSize, 0);
    EXPECT_EQ(xNamed.m_pData, nullptr);
    EXPECT_TRUE(xCapture.Has("Was expecting to read 8 bytes , but instead read 0 bytes.")) << xCapture.Text();

    // An expression stored with size 10 gets 10 bytes.
    Kelto_StaticMessage xExpression;
    ReadRecord(xExpression, 11, [](Kelto_Chunk_Stream& s) {
        RecordStaticmessage(s, KELTO_MSG_EXPRESSION, 10);
        // 14 is the version word's 4 bytes and the 10 bytes of the expression; 1 is the version.
        s << 14u << 1u;
        for (u8 u = 1; u <= 10; ++u)
            s << u;
    });
    ASSERT_EQ(xExpression.m_usDataSize, 10);
    EXPECT_EQ(xExpression.m_pData[0], 1);
    EXPECT_EQ(xExpression.m_pData[9], 10);

    // Unknown IDs: with data the record becomes invalid, without it keeps its ID.
    xCapture.Clear();
    Kelto_StaticMessage xUnknown, xUnknownEmpty;
    // The size 2 is rounded up to 4, so 24 bytes are consumed and the next record would still
    // start in the right place. The ID becomes 0, since data of an unknown kind cannot be
    // interpreted.
    EXPECT_EQ(ReadRecord(xUnknown, 9, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 31, 2); s << 0u; }), 24u);
    EXPECT_EQ(xUnknown.m_usID, 0);
    EXPECT_TRUE(xCapture.Has("This message will be skipped and replaced by an invalid message."));
    ReadRecord(xUnknownEmpty, 9, [](Kelto_Chunk_Stream& s) { RecordStaticmessage(s, 151, 0); });
    EXPECT_EQ(xUnknownEmpty.m_usID, 151);
    xNamed.FreeData();
    xExpression.FreeData();
}

// A game descriptor for 121 in place of the engine's.
struct GameSpawn : Kelto_Message_Spawn
{
    // The default of 4242 differs from the engine's 999, so the payload shows which descriptor
    // built it.
    explicit GameSpawn(Kelto_StaticMessage* px = nullptr) : Kelto_Message_Spawn(px) { m_uGuid = 4242; }
};

TEST_F(StaticMessageTest, TheGamesRegistrationReplacesAnEngineDescriptor)
{
    Kelto_StaticMessage_ClassBase* pxGame = new Kelto_StaticMessage_Class<GameSpawn>(KELTO_MSG_SPAWN);
    // Inserting over a present ID does nothing; the game removes the engine's first.
    EXPECT_FALSE(Kelto_StaticMessage_Catalogue::Insert(pxGame));
    Kelto_StaticMessage_ClassBase* pxEngine = Kelto_StaticMessage_Catalogue::FindClass(KELTO_MSG_SPAWN);
    // Remove takes the entry out and is not left to free the descriptor, so the pointer is fetched
    // and deleted by hand. Until Remove has run, the catalogue still names the deleted object, so
    // nothing may look the ID up in between.
    delete pxEngine;
    EXPECT_TRUE(Kelto_StaticMessage_Catalogue::Remove(KELTO_MSG_SPAWN));
    EXPECT_TRUE(Kelto_StaticMessage_Catalogue::Insert(pxGame));
    EXPECT_EQ(Kelto_StaticMessage_Catalogue::FindClass(KELTO_MSG_SPAWN), pxGame);

    Kelto_StaticMessage x;
    // This layout is a version word and three words, without a GUID, so the value set by the
    // constructor survives the read.
    ReadPayload(x, KELTO_MSG_SPAWN, 20, 11, [](Kelto_Chunk_Stream& s) { s << 1u << 1u << 2u << 3u; });
    EXPECT_EQ(As<GameSpawn>(x).m_uGuid, 4242u);
    x.FreeData();
}

struct ConsumeCase
{
    const char* szName;
    u16 usID;
    u16 usStoredSize;
    s32 iFormat;
    Writer fnPayload;
    // The bytes the reader itself takes, without the sentinels that ReadPayload adds.
    u32 uConsumed;
};

// The game replaces the spawn descriptor with its wider record; these tests read the engine's own.
void UseEngineSpawnDescriptor()
{
    delete Kelto_StaticMessage_Catalogue::FindClass(KELTO_MSG_SPAWN);
    Kelto_StaticMessage_Catalogue::Remove(KELTO_MSG_SPAWN);
    Kelto_StaticMessage_Catalogue::Insert(new Kelto_StaticMessage_Class<Kelto_Message_Spawn>(KELTO_MSG_SPAWN));
}

TEST_F(StaticMessageTest, PayloadReadersConsumeTheirVersionsLayouts)
{
    UseEngineSpawnDescriptor();
    // The exit-game-scene versions differ in the flag: 1000 stores it padded to 4 bytes (8 in
    // all), 1001 stores one byte (5), and 999 stops after the version word (4). For link weights,
    // version 0 has an extra word before the count and packed entries of 4 + 1 + 4 = 9 bytes, 30
    // in all; version 1 pads each entry to 12 bytes, 32 in all.
    const ConsumeCase axCases[] = {
        {"exit-game-scene 1000", KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, 1, 11,
         [](Kelto_Chunk_Stream& s) { s << 1000u << true << (u8)0 << (u8)0 << (u8)0; }, 8},
        {"exit-game-scene 1001", KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, 1, 11,
         [](Kelto_Chunk_Stream& s) { s << 1001u << true; }, 5},
        {"exit-game-scene 999", KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, 1, 11, [](Kelto_Chunk_Stream& s) { s << 999u; }, 4},
        {"set-link-weight version 0, two entries", KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, 28, 11,
         [](Kelto_Chunk_Stream& s) { s << 0u << 99u << 2u << 5u << true << 0.5f << 6u << false << 0.25f; },
         4 + 4 + 4 + 2 * 9},
        {"set-link-weight version 1, two entries", KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, 28, 11,
         [](Kelto_Chunk_Stream& s) {
             s << 1u << 2u << 5u << true << (u8)0 << (u16)0 << 0.5f << 6u << false << (u8)0 << (u16)0 << 0.25f;
         },
         4 + 4 + 2 * 12},
        {"set-link-weight, five entries for room of two", KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, 28, 11,
         [](Kelto_Chunk_Stream& s) {
             // The 28-byte payload has room for (28 - 4) / 12 = 2 entries. All five are consumed,
             // 4 + 4 + 60 = 68 bytes, but only the first two are stored.
             s << 1u << 5u;
             for (u32 u = 0; u < 5; ++u)
                 s << (5u + u) << true << (u8)0 << (u16)0 << 0.5f;
         },
         4 + 4 + 5 * 12},
        {"spawn version 1", KELTO_MSG_SPAWN, 20, 11, [](Kelto_Chunk_Stream& s) { s << 1u << 1u << 2u << 3u; }, 16},
        {"set-destructible version 0", KELTO_MSG_SET_DESTRUCTIBLE, 1, 11,
         [](Kelto_Chunk_Stream& s) { s << 0u << true << (u8)0 << (u16)0; }, 8},
    };
    for (const ConsumeCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_StaticMessage xMessage;
        EXPECT_EQ(ReadPayload(xMessage, x.usID, x.usStoredSize, x.iFormat, x.fnPayload), x.uConsumed);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        if (x.usID == KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT)
        {
            const Vesk_Msg_GS2_SetLinkWeight& xWeights = As<Vesk_Msg_GS2_SetLinkWeight>(xMessage);
            // All three link-weight cases end with the same two entries, whatever their stored
            // layout, so one set of checks serves them. It must stop here if the count is wrong,
            // since entry 1 is read next.
            ASSERT_EQ(xWeights.m_uCount, 2u);
            EXPECT_EQ(xWeights.GetEntry(1).m_uLink, 6u);
            EXPECT_TRUE(xWeights.GetEntry(0).m_bFlag);
            EXPECT_FLOAT_EQ(xWeights.GetEntry(0).m_fWeight, 0.5f);
        }
        if (x.usID == KELTO_MSG_SPAWN)
        {
            EXPECT_EQ(As<Kelto_Message_Spawn>(xMessage).m_auWords[2], 3u);
            // Version 1 stores neither the GUID nor the flags, so these are the defaults that
            // InitialiseData put there.
            EXPECT_EQ(As<Kelto_Message_Spawn>(xMessage).m_uGuid, 999u);
            EXPECT_FALSE(As<Kelto_Message_Spawn>(xMessage).m_bFirst);
        }
        xMessage.FreeData();
    }
}

TEST_F(StaticMessageTest, OldPayloadsAreConverted)
{
    // Set-FSFX becomes set-FSFX-new.
    Kelto_StaticMessage xFSFX;
    // The reader changes the message itself: its ID becomes the newer one and its buffer grows to
    // 12 bytes. The old record has a value only, so the other two fields get 1.0 and 0.0.
    ReadPayload(xFSFX, KELTO_MSG_SET_FSFX, 1, 10, [](Kelto_Chunk_Stream& s) { s << 0u << 7u; });
    EXPECT_EQ(xFSFX.m_usID, KELTO_MSG_SET_FSFX_NEW);
    ASSERT_EQ(xFSFX.m_usDataSize, 12);
    EXPECT_EQ(As<Kelto_Message_SetFSFXNew>(xFSFX).m_uValue, 7u);
    EXPECT_EQ(As<Kelto_Message_SetFSFXNew>(xFSFX).m_fSecond, 1.0f);
    EXPECT_EQ(As<Kelto_Message_SetFSFXNew>(xFSFX).m_fThird, 0.0f);

    // Change-animation version 0: the old flag word's bits.
    Kelto_StaticMessage xAnimation;
    // After the version word come two plain words, the old flag word with bits 0, 2, 10 and 30
    // set, and three floats.
    ReadPayload(xAnimation, KELTO_MSG_CHANGE_ANIMATION, 32, 10, [](Kelto_Chunk_Stream& s) {
        s << 0u << 0xAAu << 0xBBu << (s32)((1u << 0) | (1u << 2) | (1u << 10) | (1u << 30)) << 0.5f << 2.0f << 3.0f;
    });
    const Kelto_Message_PhysicalObject_ChangeAnimation& xAnim =
        As<Kelto_Message_PhysicalObject_ChangeAnimation>(xAnimation);
    // The expected sum is 0x70009. Old bits do not keep their places: they are spread over the
    // play flags and the separate option fields checked below.
    EXPECT_EQ(xAnim.m_iPlayFlags, 9 + 0x10000 + 0x20000 + 0x40000);
    EXPECT_EQ(xAnim.m_uFirstOptionFlag, 1u);
    EXPECT_EQ(xAnim.m_uSecondOptionFlag, 0u);
    EXPECT_EQ(xAnim.m_fBlendTime, 0.5f);
    EXPECT_EQ(xAnim.m_fSecondOptionValue, 3.0f);

    // Use-node version 0 is only valid in old formats.
    Kelto_TestAssertCapture xCapture;
    Kelto_StaticMessage xUseNode;
    // Version 0 is refused in format 9, so the GUID keeps its default of 999 and the stored 55 is
    // not used.
    ReadPayload(xUseNode, KELTO_MSG_VESK_GS2_USE_NODE, 8, 9, [](Kelto_Chunk_Stream& s) { s << 0u << 55u; });
    EXPECT_TRUE(xCapture.Has("Chunk error, invalid version 0 for reading"));
    EXPECT_EQ(As<Vesk_Msg_GS2_UseNode>(xUseNode).m_uNodeGuid, 999u);

    // Expression version 0: the stored size counted the version word.
    Kelto_StaticMessage xExpr, xEmptyExpr;
    // The stored 10 covers 4 bytes of version and 6 of data, so the size is corrected to 6. The
    // data is padded to 8, and the 2 padding bytes come from the sentinel, which makes 12
    // consumed.
    EXPECT_EQ(ReadPayload(xExpr, KELTO_MSG_EXPRESSION, 10, 10,
                          [](Kelto_Chunk_Stream& s) { s << 0u << (u8)1 << (u8)2 << (u8)3 << (u8)4 << (u8)5 << (u8)6; }),
              4u + 6u + 2u);
    EXPECT_EQ(xExpr.m_usDataSize, 6);
    EXPECT_EQ(xExpr.m_pData[5], 6);
    // A stored size of 4 is the version word alone. Nothing remains, so the message ends with
    // neither a buffer nor a size.
    ReadPayload(xEmptyExpr, KELTO_MSG_EXPRESSION, 4, 10, [](Kelto_Chunk_Stream& s) { s << 0u; });
    EXPECT_EQ(xEmptyExpr.m_pData, nullptr);
    EXPECT_EQ(xEmptyExpr.m_usDataSize, 0);

    // A set-link-weight stored shorter than its count word still gets room for it.
    Kelto_StaticMessage xShort;
    // The stored size 2 could not even hold the count, so 4 bytes are allocated. That leaves room
    // for no entries, and the claimed 3 becomes 0.
    ReadPayload(xShort, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, 2, 11, [](Kelto_Chunk_Stream& s) { s << 1u << 3u; });
    EXPECT_EQ(xShort.m_usDataSize, 4);
    EXPECT_EQ(As<Vesk_Msg_GS2_SetLinkWeight>(xShort).m_uCount, 0u);

    for (Kelto_StaticMessage* px : {&xFSFX, &xAnimation, &xUseNode, &xExpr, &xEmptyExpr, &xShort})
        px->FreeData();
}

TEST_F(StaticMessageTest, MessageDataOwnership)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_StaticMessage x;
    // x still owns these 8 bytes when the second call comes; that call is reported and replaces
    // them.
    x.AllocateData(8, true);
    // The first buffer is released (the leak checker would see it otherwise).
    x.AllocateData(4, false);
    EXPECT_TRUE(xCapture.Has("Message data already allocated"));
    EXPECT_EQ(x.m_usDataSize, 4);

    Kelto_StaticMessage xCopy;
    // Assignment copies the bytes into a buffer of its own, so both messages must be freed.
    xCopy = x;
    EXPECT_NE(xCopy.m_pData, x.m_pData);
    EXPECT_EQ(xCopy.m_usDataSize, 4);
    const auto& rxSame = xCopy;
    // Assigning a message to itself: releasing the target's buffer before copying would destroy
    // the source as well.
    xCopy = rxSame;
    EXPECT_EQ(xCopy.m_usDataSize, 4);
    xCopy.FreeData();
    x.FreeData();
    // FreeData also clears the pointer and the size, so the message does not go on pointing at
    // released memory.
    EXPECT_EQ(x.m_pData, nullptr);
    EXPECT_EQ(x.m_usDataSize, 0);
}
} // namespace

namespace
{
// Fills a payload, writes it with its writer and reads it back through the catalogue.
template <class T>
std::vector<u8> RoundTrip(u16 usID, u16 usSize, const std::function<void(T&)>& fnFill, std::vector<u8>& rauRead)
{
    Kelto_StaticMessage xOut;
    xOut.m_usID = usID;
    xOut.AllocateData(usSize, true);
    // The payload is built inside the message's own buffer, so there is no separate object to
    // delete and FreeData releases the memory. usSize must be large enough for T.
    T* pxPayload = new (xOut.m_pData) T(&xOut);
    fnFill(*pxPayload);
    Kelto_Chunk_Memory_Stream xStream(64, true);
    pxPayload->WriteToChunkStream(xStream, xOut);
    const u32 uWritten = xStream.GetPosition();

    Kelto_StaticMessage xIn;
    const u32 uRead = ReadPayload(xIn, usID, usSize, 11, [&](Kelto_Chunk_Stream& s) {
        // Replays exactly the written bytes; ReadPayload puts its sentinels behind them, so
        // reading past the end shows as a difference from uWritten.
        s.Write(uWritten, xStream.GetBuffer());
    });
    EXPECT_EQ(uRead, uWritten);
    // The bytes are copied out before FreeData releases them, since callers compare the results
    // afterwards.
    rauRead.assign(xIn.m_pData, xIn.m_pData + xIn.m_usDataSize);
    std::vector<u8> aucOut(xOut.m_pData, xOut.m_pData + xOut.m_usDataSize);
    xOut.FreeData();
    xIn.FreeData();
    return aucOut;
}

TEST_F(StaticMessageTest, WrittenPayloadsReadBackTheSame)
{
    // The game's descriptor expects a wider record than the 20 bytes used here, so the engine's
    // own has to be in the catalogue first.
    UseEngineSpawnDescriptor();
    std::vector<u8> aucRead;
    // The second operand is filled by the call in the first. This works because the comparison
    // takes aucRead by reference and looks at it only after RoundTrip has returned.
    EXPECT_EQ(RoundTrip<Kelto_Message_Spawn>(KELTO_MSG_SPAWN, 20,
                                             [](Kelto_Message_Spawn& x) {
                                                 x.m_auWords[1] = 7;
                                                 x.m_uGuid = 30001;
                                                 x.m_bSecond = true;
                                             },
                                             aucRead),
              aucRead);
    EXPECT_EQ(RoundTrip<Vesk_Msg_GS2_UseNode>(KELTO_MSG_VESK_GS2_USE_NODE, 8,
                                              [](Vesk_Msg_GS2_UseNode& x) {
                                                  x.m_uNodeGuid = 30002;
                                                  x.m_bSecond = true;
                                              },
                                              aucRead),
              aucRead);
    EXPECT_EQ(RoundTrip<Vesk_Msg_GS2_ExitGameScene>(KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, 1,
                                                    [](Vesk_Msg_GS2_ExitGameScene& x) { x.m_bExit = true; }, aucRead),
              aucRead);
    EXPECT_EQ(RoundTrip<Kelto_Message_Spawner_SetMaxInPlay>(KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY, 8,
                                                            [](Kelto_Message_Spawner_SetMaxInPlay& x) {
                                                                // A negative value shows that the sign survives the
                                                                // stream.
                                                                x.m_iValue = -2;
                                                                x.m_iMaximum = 12;
                                                            },
                                                            aucRead),
              aucRead);
    EXPECT_EQ(RoundTrip<Vesk_Msg_GS2_PathfindToNode>(KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE, 4,
                                                     [](Vesk_Msg_GS2_PathfindToNode& x) { x.m_uNodeGuid = 30003; },
                                                     aucRead),
              aucRead);
    EXPECT_EQ(RoundTrip<Vesk_Msg_GS2_SetLinkWeight>(KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, 28,
                                                    [](Vesk_Msg_GS2_SetLinkWeight& x) {
                                                        // 28 bytes hold the count and two entries of 12
                                                        // bytes each.
                                                        x.m_uCount = 2;
                                                        const Vesk_Msg_GS2_SetLinkWeight::Entry axEntries[2] = {
                                                            {5, true, 0.5f}, {6, false, 0.25f}};
                                                        for (u32 u = 0; u < 2; ++u)
                                                        {
                                                            // Each entry is put together in a zeroed buffer: the
                                                            // link at 0, the flag at 4, the weight at 8. Bytes 5
                                                            // to 7 stay 0, because the comparison covers padding
                                                            // too.
                                                            u8 aucEntry[12] = {};
                                                            std::memcpy(aucEntry, &axEntries[u].m_uLink, 4);
                                                            aucEntry[4] = axEntries[u].m_bFlag;
                                                            std::memcpy(aucEntry + 8, &axEntries[u].m_fWeight, 4);
                                                            // Entries lie directly behind the 4-byte count, so
                                                            // entry 1 starts at 4 + 12 = 16 and ends at the 28
                                                            // bytes allocated.
                                                            std::memcpy(reinterpret_cast<u8*>(&x) + 4 + 12 * u, aucEntry, 12);
                                                        }
                                                    },
                                                    aucRead),
              aucRead);
    // aucRead still holds the last round trip. This shows that real entries came back, since two
    // equally empty payloads would also have compared equal.
    EXPECT_EQ(reinterpret_cast<const Vesk_Msg_GS2_SetLinkWeight*>(aucRead.data())->GetEntry(1).m_uLink, 6u);
}
} // namespace
