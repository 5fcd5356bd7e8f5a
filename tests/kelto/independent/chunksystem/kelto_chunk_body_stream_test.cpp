#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

class BodyStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override
    {
        if (m_iHandle != KELTO_INVALID_HANDLE)
            Kelto_FileAccess::Close(m_iHandle, false);
        Kelto_FileAccess::Shutdown();
    }
    // A file of the bytes, opened and past its magic.
    void Open(const Kelto_TestBytes& x)
    {
        ChunkFileBuilder xFile;
        std::vector<u8> auc = xFile.Bytes();
        auc.insert(auc.end(), x.Get().begin(), x.Get().end());
        m_iHandle = Kelto_FileAccess::Open(m_xFolder.Write("body.klt", auc).c_str(), false);
        ASSERT_NE(m_iHandle, KELTO_INVALID_HANDLE);
        ASSERT_TRUE(Kelto_FileAccess::CheckFileHeader(m_iHandle, false));
    }

    ScratchFolder m_xFolder;
    s32 m_iHandle = KELTO_INVALID_HANDLE;
};

} // namespace

// The file goes on past the body: nothing of it is read, skipped or peeked through the view.
TEST_F(BodyStreamTest, NothingPassesTheChunksEnd)
{
    Kelto_TestBytes x;
    x.U32(7).String("abcdefghijk").U32(0xFFFFFFFFu).U32(0xFFFFFFFFu);
    Open(x);
    Kelto_Chunk_Body_Stream xBody(m_iHandle, 12);
    EXPECT_EQ(xBody.GetBytesLeft(), 12u);
    u32 uWord = 0;
    xBody >> uWord;
    EXPECT_EQ(uWord, 7u);
    EXPECT_EQ(xBody.GetBytesLeft(), 8u);
    // The string runs on past the body: it stops at the body's end, terminated.
    char acText[64];
    xBody.ReadString(acText, sizeof(acText));
    EXPECT_STREQ(acText, "abcdefgh");
    EXPECT_EQ(xBody.GetBytesLeft(), 0u);
    EXPECT_TRUE(xBody.HasOverrun());
    EXPECT_EQ(xBody.PeekInt(), 0u);
    EXPECT_EQ(xBody.Skip(4), 0u);
    uWord = 5;
    xBody >> uWord;
    EXPECT_EQ(uWord, 0u);
    // The file itself stayed at the body's end.
    EXPECT_EQ(Kelto_FileAccess::GetPosition(m_iHandle), 8u + 12u);

    // The body size comes from the header record: the chunk's size less the record, none
    // for a size inside the record.
    const u32 auHeader[5] = {0, 64, 0, 0, 0};
    EXPECT_EQ(Kelto_Chunk_Body_Stream::GetBodyBytes(auHeader, 20), 44u);
    const u32 auSmall[5] = {0, 12, 0, 0, 0};
    EXPECT_EQ(Kelto_Chunk_Body_Stream::GetBodyBytes(auSmall, 20), 0u);
}
