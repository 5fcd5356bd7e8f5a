// The Kelto_String forms of the chunk stream.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"

TEST(ChunkStreamString, NullEmptyAndTextRoundTrip)
{
    const Kelto_String xNull;
    const Kelto_String xEmpty("");
    const Kelto_String xText("abcd");
    Kelto_Chunk_Memory_Stream xOut(4, true);
    xOut << xNull << xEmpty << xText;
    // Null and empty stay distinct: null is the marker 00 FF FF 00, empty is four zeros. "abcd"
    // fills its group, so a whole group of zeros follows to end it.
    const u8 aucExpected[] = {0x00, 0xFF, 0xFF, 0x00, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0};
    ASSERT_EQ(xOut.GetPosition(), sizeof(aucExpected));
    EXPECT_EQ(std::memcmp(xOut.GetBuffer(), aucExpected, sizeof(aucExpected)), 0);

    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    // Starts with text, so that a null result shows the old contents were replaced.
    Kelto_String xReadNull("was here"), xReadEmpty, xReadText;
    xIn >> xReadNull >> xReadEmpty >> xReadText;
    EXPECT_EQ(xReadNull.GetString(), nullptr);
    ASSERT_NE(xReadEmpty.GetString(), nullptr);
    EXPECT_EQ(xReadEmpty.GetLength(), 0u);
    EXPECT_STREQ(xReadText.GetString(), "abcd");
}

TEST(ChunkStreamString, LongStoredStringKeeps2047Characters)
{
    const std::string sLong(3000, 'q');
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xOut << Kelto_String(sLong.c_str()) << 0xCAFEF00Du;
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    Kelto_String xRead;
    ChunkTestReports xReports;
    xIn.ReadStringObject(&xRead);
    // The read buffer takes 2048 bytes, one of them for the terminator.
    EXPECT_EQ(xRead.GetLength(), 2047u);
    EXPECT_EQ(xReports.Count("String was too long to read into buffer"), 1u);
    // The value behind the string proves that the cut characters were consumed too.
    u32 uAfter = 0;
    xIn >> uAfter;
    EXPECT_EQ(uAfter, 0xCAFEF00Du);
    xIn.SetPosition(0);
    xIn.SkipStringObject();
    // 3000 characters fill 750 groups exactly, and a closing group of zeros makes 3004.
    EXPECT_EQ(xIn.GetPosition(), 3004u);
}

TEST(ChunkStreamString, ResourceChunkTakesTheLowerCasedName)
{
    Kelto_Chunk_Memory_Stream xOut(16, true);
    // The 28-byte resource header and "abc" with its terminator make 32 bytes.
    xOut.BeginResourceChunk(1, 2, 0, 0, Kelto_String("ABC"));
    xOut.EndResourceChunk();
    EXPECT_EQ(xOut.GetPosition(), 32u);
    EXPECT_EQ(std::memcmp(xOut.GetBuffer() + 28, "abc", 4), 0);
}


