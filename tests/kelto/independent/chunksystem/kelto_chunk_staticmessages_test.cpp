/*
 * Feeds hand-built static message chunks through the chunk loader and checks the resulting table
 * of message blocks and the reports raised. Block and Chunk lay out the bytes field by field, so
 * the tests pin the stored format rather than a writer's idea of it. Load adds a following chunk
 * and an end marker and requires the stream to arrive exactly at the end, whether the message
 * chunk was accepted or refused. The message system is global: it is started and shut down around
 * each test, and has to be reset before a second table can be loaded.
 */
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{

// No message class has these IDs: their payloads are skipped by their stored sizes.
const u16 UNKNOWN_ID = 0x7FF0;

// One block of one message with no class, in the given message version.
void Block(Kelto_TestBytes& x, s32 iMessageVersion, bool bToolsData, u16 usSize, u16 usID = UNKNOWN_ID)
{
    // Four words of block header, then 20 bytes of message. A block without payload and tools data
    // is thus 36 bytes long, the number the refusal report further down quotes.
    x.S32(1).S32(iMessageVersion).U32(bToolsData ? 1 : 0).U32(1);
    x.U16(usID).U16(usSize).U32(20001).F32(0.0f).F32(1.0f).U32(0xA0A0);
    // Tools data takes one word per message up to message version 9 and two from version 10.
    if (bToolsData)
        for (u32 u = 0; u < (iMessageVersion >= 10 ? 2u : 1u); ++u)
            x.U32(0x7007);
    // The payload is rounded up to whole words: 5 gives (5 + 3) & ~3 = 8, and 0 stays 0.
    u32 uPayload = (usSize + 3u) & ~3u;
    // Message version 11 stores the byte count before the payload and does not round it: 6 bytes
    // are written as a count of 6 and 6 bytes. An empty payload has no count at all.
    if (iMessageVersion == 11 && usSize)
    {
        uPayload = usSize;
        x.U32(uPayload);
    }
    for (u32 u = 0; u < uPayload; ++u)
        x.U8(0xEE);
    // One more tools word closes the block, after its messages.
    if (bToolsData)
        x.U32(0x7017);
}

void Chunk(Kelto_TestBytes& xFile, u32 uVersion, u32 uBlocks, const Kelto_TestBytes& xBody)
{
    // The size counts the 16-byte header and the block count as well as the body: one plain block
    // gives 20 + 36 = 56. uBlocks is written as given, so a test can claim more blocks than the
    // body holds.
    xFile.U32(KELTO_CHUNK_ID('S', 'M', 'S', 'G')).U32(20 + xBody.Size()).U32(uVersion).U32(0).U32(uBlocks);
    xFile.Bytes(xBody.Get());
}

class StaticMessagesChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_StaticMessage_System::Initialise(); }
    void TearDown() override { Kelto_StaticMessage_System::Shutdown(); }
    static Kelto_StaticMessage_Handler& Handler() { return Kelto_StaticMessage_System::GetCurrentHandler(); }

    // Every chunk through the loader's dispatch, then an "ENTT" chunk that must be reached in step.
    static void Load(Kelto_TestBytes xFile)
    {
        // The first eight words are the "ENTT" chunk, 32 bytes as its size says; the ninth is the
        // zero that ends the sequence. xFile is taken by value, so the caller's bytes stay as they
        // were.
        xFile.U32(KELTO_CHUNK_ID('E', 'N', 'T', 'T')).U32(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
        const std::vector<u8> auc = xFile.Get();
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        while (Kelto_Chunk_ProcessNextChunk(xStream))
        {
        }
        // The loop also stops on an error, so the state and the final position are both needed to
        // show that the end marker was reached.
        EXPECT_NE(xStream.GetState(), STREAM_ERROR);
        EXPECT_EQ(xStream.GetPosition(), (u32)auc.size());
    }
};

} // namespace

TEST_F(StaticMessagesChunkTest, VersionsAndMessageLayouts)
{
    struct Case
    {
        const char* szName;
        // The chunk version and the message version inside the block are separate numbers: chunk
        // version 12 is combined with message version 10 below.
        u32 uVersion;
        s32 iMessageVersion;
        bool bToolsData;
        u16 usSize;
        u32 uBlocks; // in the table afterwards
        std::vector<const char*> aszReports;
    };
    const Case axCases[] = {
        {"version 8 is refused", 8, 10, false, 0, 0, {"Static message chunk is too old. You'll need to do a new export."}},
        {"version 12 is reported and read", 12, 10, false, 0, 1,
         {"Unknown chunk version", "Failed to get static message node for message type 32752"}},
        {"message version 9 with tools data: 4 bytes", 9, 9, true, 0, 1,
         {"Failed to get static message node for message type 32752"}},
        {"message version 10 with tools data: 8 bytes, 5 payload bytes stored as 8", 10, 10, true, 5, 1,
         {"Failed to get static message node for message type 32752 , which has some message data associated"}},
        {"message version 11 stores its payload count", 11, 11, false, 6, 1,
         {"Failed to get static message node for message type 32752 , which has some message data associated"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // A table left from the previous case would make the loader refuse this one.
        Kelto_StaticMessage_System::Reset();
        Kelto_TestBytes xBody;
        Block(xBody, c.iMessageVersion, c.bToolsData, c.usSize);
        Kelto_TestBytes xFile;
        Chunk(xFile, c.uVersion, 1, xBody);
        Kelto_TestAssertCapture xCapture;
        Load(xFile);
        // The exact count catches additional reports, which the search for the expected texts
        // alone would let through.
        EXPECT_EQ(xCapture.Count(), c.aszReports.size()) << xCapture.Text();
        for (const char* sz : c.aszReports)
            EXPECT_TRUE(xCapture.Has(sz)) << sz << "\n" << xCapture.Text();
        ASSERT_EQ(Handler().GetNumberOfMessageBlocks(), c.uBlocks);
        if (!c.uBlocks)
        {
            EXPECT_EQ(Handler().m_pxMessageBlocks, nullptr);
            continue;
        }
        // A message with data but no class stays as an invalid message.
        const Kelto_StaticMessage* pxMessage = Handler().GetMessageBlock(0)->GetMessage(0);
        ASSERT_NE(pxMessage, nullptr);
        // With a payload the ID is reset to 0; without one the unknown ID, 32752 in the reports,
        // is kept.
        EXPECT_EQ(pxMessage->m_usID, c.usSize ? 0 : UNKNOWN_ID);
        EXPECT_EQ(pxMessage->m_uTargetGuid, 20001u);
    }
}

TEST_F(StaticMessagesChunkTest, ASecondTableOrACountTheChunkCannotHoldIsRefused)
{
    // Different IDs tell afterwards which chunk the blocks in the table came from.
    Kelto_TestBytes xTwoBlocks;
    Block(xTwoBlocks, 10, false, 0, 0x7FF1);
    Block(xTwoBlocks, 10, false, 0, 0x7FF2);
    Kelto_TestBytes xOneBlock;
    Block(xOneBlock, 10, false, 0, 0x7FF3);
    {
        Kelto_TestBytes xFile;
        Chunk(xFile, 11, 1000, xOneBlock);
        Kelto_TestAssertCapture xCapture;
        Load(xFile);
        EXPECT_TRUE(xCapture.Has("Static message chunk claims 1000 blocks, more than the 36 bytes left can hold."))
            << xCapture.Text();
        // The claim is turned down as a whole; the one block that is really there is not taken
        // either.
        EXPECT_EQ(Handler().GetNumberOfMessageBlocks(), 0u);
    }
    Kelto_TestBytes xFile;
    Chunk(xFile, 11, 2, xTwoBlocks);
    Chunk(xFile, 11, 1, xOneBlock);
    Kelto_TestAssertCapture xCapture;
    // The second chunk is refused for its table but still passed over, as Load insists on reaching
    // the end of the data.
    Load(xFile);
    EXPECT_TRUE(xCapture.Has("Storage already alocated.")) << xCapture.Text();
    ASSERT_EQ(Handler().GetNumberOfMessageBlocks(), 2u);
    EXPECT_EQ(Handler().GetMessageBlock(0)->GetMessage(0)->m_usID, 0x7FF1);
    EXPECT_EQ(Handler().GetMessageBlock(1)->GetMessage(0)->m_usID, 0x7FF2);
}
