/*
 * Pins the byte format of the chunk stream and how its reader behaves on good, damaged and misused
 * input. Most tests write into a growing memory stream, compare the bytes or read them back
 * through a second stream, and check position, state and captured reports. A chunk is written
 * between BeginChunk and EndChunk, and read by GetNewChunkID, then GetNewChunkHeader, the data,
 * and EndChunkRead. A zero word in place of an ID ends a sequence, and this alone leads to
 * STREAM_FINISHED; data that stops without it ends in STREAM_ERROR. Strings and alignment work in
 * groups of four bytes, with two-byte forms for alignment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_counting_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"

namespace
{

// The fixed underlying type makes the enumeration four bytes wide in the stream.
enum TestEnum : u32
{
    TEST_ENUM_THREE = 3,
};

std::vector<u8> BytesChunkStream(const Kelto_Chunk_Memory_Stream& xStream)
{
    // Takes the bytes up to the write position, not the buffer's whole capacity.
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// Equal byte arrays, or the first offset at which they differ.
testing::AssertionResult SameBytes(const std::vector<u8>& aucActual, const std::vector<u8>& aucExpected)
{
    // The common part is compared first, so a wrong byte is named even when the lengths differ as
    // well.
    for (size_t u = 0; u < aucActual.size() && u < aucExpected.size(); ++u)
        if (aucActual[u] != aucExpected[u])
            return testing::AssertionFailure() << "offset " << u << ": " << (int)aucActual[u] << " instead of "
                                               << (int)aucExpected[u];
    if (aucActual.size() != aucExpected.size())
        return testing::AssertionFailure() << aucActual.size() << " bytes instead of " << aucExpected.size();
    return testing::AssertionSuccess();
}

// One chunk holding one value of every scalar type, a string, a null string, an enumeration,
// an array and alignment padding, then the end marker.
void WriteSmallStream(Kelto_Chunk_Stream& xStream)
{
    u32 auArray[2] = {0x11223344u, 0x55667788u};
    TestEnum eEnum = TEST_ENUM_THREE;
    // The size is not known yet; EndChunk fills it in.
    xStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 2, 1);
    xStream << true << 'A' << (signed char)-2 << (unsigned char)0xFE;
    // Scalars are written back to back without alignment: the float below starts at offset 34 of
    // the chunk.
    xStream << (short)-3 << (unsigned short)0xBEEF << (char16_t)0x263A;
    xStream << (int)-4 << 0xDEADBEEFu << 1.5f;
    xStream << (s64)-5 << (u64)0x0102030405060708ull;
    xStream << Kelto_Chunk_EnumWriter(eEnum) << Kelto_Chunk_ArrayRef(2, auArray);
    xStream.WriteChunkString("abc", 3);
    xStream.WriteChunkString(nullptr, 0);
    xStream << (u8)7;
    // Header and data make 75 bytes here, so one byte of padding brings the chunk to 76.
    xStream.WriteAlignmentPadding();
    xStream.EndChunk();
    // The end marker lies outside the chunk and is not counted in its size.
    xStream << 0u;
}

// Written out by hand, least significant byte first, so that a change in the writer cannot go
// unnoticed because the reader changed along with it.
const u8 s_aucSmallStream[] = {
    'B', 'L', 'U', 'E', 76, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,   // header: size 76, version 2, flags 1
    0x01, 'A', 0xFE, 0xFE,                                     // bool, char, signed char, unsigned char
    0xFD, 0xFF, 0xEF, 0xBE, 0x3A, 0x26,                        // short -3, u16 0xBEEF, UTF-16 unit
    0xFC, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,            // int -4, u32
    0x00, 0x00, 0xC0, 0x3F,                                    // float 1.5
    0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,            // s64 -5
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,            // u64
    0x03, 0x00, 0x00, 0x00,                                    // enumeration
    0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,            // array of two u32
    'a', 'b', 'c', 0x00,                                       // "abc"
    0x00, 0xFF, 0xFF, 0x00,                                    // null string
    0x07, 0x00,                                                // one byte and 1 byte of padding to 76
    0x00, 0x00, 0x00, 0x00,                                    // end of the sequence
};

} // namespace

TEST(ChunkStream, SmallStreamHasExactBytesAndReadsBack)
{
    // Starts with 16 bytes and has to grow to take all 80.
    Kelto_Chunk_Memory_Stream xOut(16, true);
    WriteSmallStream(xOut);
    ASSERT_TRUE(SameBytes(BytesChunkStream(xOut), std::vector<u8>(s_aucSmallStream, s_aucSmallStream + sizeof(s_aucSmallStream))));

    Kelto_Chunk_Memory_Stream xIn((u32)sizeof(s_aucSmallStream), (const void*)s_aucSmallStream);
    alignas(4) u32 auHeader[4];
    // The ID has to be read first; the header call then completes the same 16-byte array.
    ASSERT_TRUE(xIn.GetNewChunkID(auHeader));
    ASSERT_TRUE(xIn.GetNewChunkHeader(auHeader, 16));
    // 'B' is the lowest byte of the ID: 0x42, then 0x4C, 0x55 and 0x45.
    EXPECT_EQ(auHeader[0], 0x45554C42u);
    EXPECT_EQ(auHeader[1], 76u);
    EXPECT_EQ(auHeader[2], 2u);
    EXPECT_EQ(auHeader[3], 1u);

    bool b = false;
    char c = 0;
    signed char sc = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    char16_t wc = 0;
    int i = 0;
    unsigned int u = 0;
    float f = 0;
    s64 i64 = 0;
    u64 u64v = 0;
    TestEnum eEnum = (TestEnum)0;
    u32 auArray[2] = {};
    xIn >> b >> c >> sc >> uc >> s >> us >> wc >> i >> u >> f >> i64 >> u64v >> Kelto_Chunk_EnumReader(eEnum)
        >> Kelto_Chunk_ArrayRef(2, auArray);
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(sc, -2);
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(us, 0xBEEF);
    EXPECT_EQ(wc, u'\x263A');
    EXPECT_EQ(i, -4);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(i64, -5);
    EXPECT_EQ(u64v, 0x0102030405060708ull);
    EXPECT_EQ(eEnum, TEST_ENUM_THREE);
    EXPECT_EQ(auArray[0], 0x11223344u);
    EXPECT_EQ(auArray[1], 0x55667788u);

    char acText[16];
    // The return value counts the bytes consumed, including terminator and padding, not the
    // characters.
    EXPECT_EQ(xIn.ReadString(acText, sizeof(acText)), 4u);
    EXPECT_STREQ(acText, "abc");
    EXPECT_EQ(xIn.ReadString(acText, sizeof(acText)), 4u);
    // A null string arrives as the marker bytes in the buffer. Its first byte is zero, so as text
    // it looks empty; the four bytes have to be compared to tell the two apart.
    u32 uMarker;
    std::memcpy(&uMarker, acText, 4);
    EXPECT_EQ(uMarker, KELTO_CHUNK_NULL_STRING);
    xIn >> uc;
    EXPECT_EQ(uc, 7);
    xIn.SkipToAlignment();
    // Warnings are asked for below, so the empty capture shows that all 76 bytes were consumed.
    ChunkTestReports xReports;
    EXPECT_TRUE(xIn.EndChunkRead(true));
    // GetNewChunkID returns false at the end marker as well as on an error; the state tells which
    // it was.
    EXPECT_FALSE(xIn.GetNewChunkID(auHeader));
    EXPECT_EQ(xIn.GetState(), STREAM_FINISHED);
    EXPECT_EQ(xReports.Stop(), "");
}

TEST(ChunkStream, BoolReadsAnyNonZeroByteAsTrue)
{
    const u8 aucData[] = {0x02, 0x00};
    Kelto_Chunk_Memory_Stream xIn(2, (const void*)aucData);
    // Each variable starts with the opposite of the expected result, so a read that does nothing
    // would fail.
    bool b1 = false, b2 = true;
    xIn >> b1 >> b2;
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
}

TEST(ChunkStream, StringsArePaddedToWholeGroups)
{
    struct Case
    {
        const char* szText;
        std::vector<u8> aucExpected;
    } axCases[] = {
        {"abc", {'a', 'b', 'c', 0}},
        {"abcd", {'a', 'b', 'c', 'd', 0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {nullptr, {0x00, 0xFF, 0xFF, 0x00}},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(4, true);
        // std::strlen must not be given a null pointer; the writer takes null with length 0.
        const u32 uLength = xCase.szText ? (u32)std::strlen(xCase.szText) : 0;
        EXPECT_EQ(xOut.WriteChunkString(xCase.szText, uLength), xCase.aucExpected.size());
        EXPECT_EQ(BytesChunkStream(xOut), xCase.aucExpected) << (xCase.szText ? xCase.szText : "(null)");

        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        char acText[64];
        EXPECT_EQ(xIn.ReadString(acText, sizeof(acText)), xCase.aucExpected.size());
        // A null string is checked by its byte count alone, since the buffer then holds the
        // marker.
        if (xCase.szText)
        {
            EXPECT_STREQ(acText, xCase.szText);
        }
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    }
}

TEST(ChunkStream, TooLongStringIsCutAndConsumedWhole)
{
    std::string sLong(3000, 'x');
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xOut.WriteChunkString(sLong.c_str(), (u32)sLong.size());
    xOut << 0x12345678u;

    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    char acText[KELTO_CHUNK_STRING_OBJECT_BUFFER];
    ChunkTestReports xReports;
    // The string is cut to fit the buffer, but the stream still moves past all 3000 characters and
    // the closing group of zeros.
    EXPECT_EQ(xIn.ReadString(acText, sizeof(acText)), 3004u);
    EXPECT_EQ(std::strlen(acText), 2047u);
    EXPECT_EQ(xReports.Count("String was too long to read into buffer"), 1u);
    u32 uAfter = 0;
    xIn >> uAfter;
    EXPECT_EQ(uAfter, 0x12345678u);
}

TEST(ChunkStream, StringRunningOffTheEndOfTheDataEnds)
{
    // Ten bytes without a terminator: two whole groups can be read, the third would need twelve
    // bytes. Hence 8 bytes consumed for either capacity.
    const char acData[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    for (u32 uCapacity : {4u, 64u})
    {
        Kelto_Chunk_Memory_Stream xIn(sizeof(acData), (const void*)acData);
        char acText[64];
        ChunkTestReports xReports;
        EXPECT_EQ(xIn.ReadString(acText, uCapacity), 8u);
        // The text must be terminated within the given capacity even though the data has no zero
        // byte.
        EXPECT_LT(std::strlen(acText), (size_t)uCapacity);
        EXPECT_TRUE(xReports.Has("Not enough data to be read."));
    }
}

TEST(ChunkStream, ChunkWriteAndHeaderPatch)
{
    Kelto_Chunk_Memory_Stream xOut(8, true);
    xOut.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 2, 1);
    const u8 aucData[5] = {1, 2, 3, 4, 5};
    xOut.Write(5, aucData);
    xOut.EndChunk();
    // The size is 16 + 5 = 21: EndChunk fills it in but does not pad. Padding is a separate call.
    const std::vector<u8> aucExpected = {'B', 'L', 'U', 'E', 21, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 5};
    EXPECT_TRUE(SameBytes(BytesChunkStream(xOut), aucExpected));

    // Padding after 5 data bytes is 3 bytes; after 8 none.
    for (u32 uData : {5u, 8u})
    {
        Kelto_Chunk_Memory_Stream xPad(8, true);
        xPad.BeginChunk(1, 0, 0);
        for (u32 u = 0; u < uData; ++u)
            xPad << (u8)0xAA;
        xPad.WriteAlignmentPadding();
        xPad.EndChunk();
        // 5 data bytes give (5 + 3) / 4 * 4 = 8, and 8 give 11 / 4 * 4 = 8, so both chunks end at
        // 24.
        EXPECT_EQ(xPad.GetPosition(), 16u + (uData + 3) / 4 * 4);
    }
}

TEST(ChunkStream, ResourceChunkHeaderAndLowerCasedName)
{
    Kelto_Chunk_Memory_Stream xOut(8, true);
    // The length 12 leaves out the terminator. As 12 is a multiple of four, the name takes 16
    // bytes in the stream.
    xOut.BeginResourceChunk(0x11u, 0x22u, 3, 0, "Dir\\File.TGA", 12);
    xOut << 0xAABBCCDDu << (u8)1;
    xOut.EndResourceChunk();
    const std::vector<u8> aucExpected = {
        'R', 'S', 'C', 'F', 49, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,  // size 28 + 16 (name) + 5 data bytes
        0x11, 0, 0, 0, 0x22, 0, 0, 0, 5, 0, 0, 0,                 // type, subtype, data size 5
        'd', 'i', 'r', '\\', 'f', 'i', 'l', 'e', '.', 't', 'g', 'a', 0, 0, 0, 0,
        0xDD, 0xCC, 0xBB, 0xAA, 1,
    };
    EXPECT_TRUE(SameBytes(BytesChunkStream(xOut), aucExpected));

    Kelto_Chunk_Memory_Stream xNull(8, true);
    // With no name the null marker takes its place, so the chunk is 28 + 4 = 32 bytes long.
    xNull.BeginResourceChunk(1, 2, 0, 0, nullptr, 0);
    xNull.EndResourceChunk();
    EXPECT_EQ(xNull.GetPosition(), 32u);
    EXPECT_EQ(xNull.GetBuffer()[28], 0x00);
    EXPECT_EQ(xNull.GetBuffer()[29], 0xFF);
    EXPECT_EQ(xNull.GetBuffer()[24], 0);  // no resource data
}

namespace
{

// Two chunks: the first holds 8 data bytes, the second 4; then the end marker.
std::vector<u8> TwoChunks()
{
    // Yields 48 bytes: a chunk of 24, one of 20 and the marker of 4. The damaged cases below rely
    // on these offsets.
    Kelto_Chunk_Memory_Stream xOut(8, true);
    xOut.BeginChunk(KELTO_CHUNK_ID('O', 'N', 'E', ' '), 1, 0);
    xOut << 1u << 2u;
    xOut.EndChunk();
    xOut.BeginChunk(KELTO_CHUNK_ID('T', 'W', 'O', ' '), 1, 0);
    xOut << 3u;
    xOut.EndChunk();
    xOut << 0u;
    return BytesChunkStream(xOut);
}

} // namespace

TEST(ChunkStream, UnreadDataIsSkippedWithOrWithoutWarning)
{
    const std::vector<u8> aucData = TwoChunks();
    for (bool bWarn : {true, false})
    {
        Kelto_Chunk_Memory_Stream xIn((u32)aucData.size(), (const void*)aucData.data());
        alignas(4) u32 auHeader[4];
        ChunkTestReports xReports;
        ASSERT_TRUE(xIn.GetNewChunkID(auHeader));
        ASSERT_TRUE(xIn.GetNewChunkHeader(auHeader, 16));
        // None of the 8 data bytes were read. They are skipped whatever bWarn says; the flag
        // decides about the report only.
        EXPECT_TRUE(xIn.EndChunkRead(bWarn));
        ASSERT_TRUE(xIn.GetNewChunkID(auHeader));
        ASSERT_TRUE(xIn.GetNewChunkHeader(auHeader, 16));
        u32 uValue = 0;
        xIn >> uValue;
        // Reading 3 proves that the skip landed on the start of the second chunk.
        EXPECT_EQ(uValue, 3u);
        EXPECT_TRUE(xIn.EndChunkRead(true));
        EXPECT_FALSE(xIn.GetNewChunkID(auHeader));
        EXPECT_EQ(xIn.GetState(), STREAM_FINISHED);
        EXPECT_EQ(xReports.Has("Unexpected end position for chunk ONE : didn't read 8 bytes of chunk - skipping "
                               "extra data"),
                  bWarn);
    }
}

TEST(ChunkStream, OverrunEndsTheStream)
{
    const std::vector<u8> aucData = TwoChunks();
    Kelto_Chunk_Memory_Stream xIn((u32)aucData.size(), (const void*)aucData.data());
    alignas(4) u32 auHeader[4];
    ASSERT_TRUE(xIn.GetNewChunkID(auHeader));
    ASSERT_TRUE(xIn.GetNewChunkHeader(auHeader, 16));
    u8 aucRead[11];
    // Reads 3 bytes more than the chunk's 8 and so runs into the header of the next one.
    // EndChunkRead is where this is reported.
    xIn.Read(11, aucRead);
    ChunkTestReports xReports;
    EXPECT_FALSE(xIn.EndChunkRead(true));
    EXPECT_EQ(xIn.GetState(), STREAM_ERROR);
    EXPECT_TRUE(xReports.Has("Unexpected end position for chunk ONE : went 3 bytes past end of chunk.\n"
                             "Subsequent chunks in file unrecoverable"));
    // The error is lasting: the later calls fail too instead of reading on from a wrong position.
    EXPECT_FALSE(xIn.GetNewChunkID(auHeader));
    EXPECT_FALSE(xIn.GetNewChunkHeader(auHeader, 16));
    EXPECT_FALSE(xIn.EndChunkRead(true));
}

TEST(ChunkStream, DamagedSequencesFailCleanly)
{
    const std::vector<u8> aucGood = TwoChunks();
    struct Case
    {
        const char* szName;
        std::vector<u8> aucData;
        // Null where no particular report is required.
        const char* szReport;
    };
    std::vector<Case> axCases;
    // Cut inside the first header, inside the first chunk's data and before the end marker.
    axCases.push_back({"cut in header", std::vector<u8>(aucGood.begin(), aucGood.begin() + 10), nullptr});
    // A size that runs past the data is cut to it before the reader sees it.
    axCases.push_back({"cut in data", std::vector<u8>(aucGood.begin(), aucGood.begin() + 20), "it is cut to them"});
    // Both chunks are complete here; the error comes from finding no data where the next ID or the
    // marker should be.
    axCases.push_back({"no end marker", std::vector<u8>(aucGood.begin(), aucGood.end() - 4), nullptr});
    // A size that runs past the data, one below the header size and one that is negative.
    std::vector<u8> aucHuge = aucGood;
    // Bytes 4 to 7 are the size, lowest byte first. They become 0x7FFFFFF0, close to the largest
    // positive signed value, where adding it to a position could overflow.
    aucHuge[4] = 0xF0;
    aucHuge[5] = 0xFF;
    aucHuge[6] = 0xFF;
    aucHuge[7] = 0x7F;
    axCases.push_back({"size past the end", aucHuge, "it is cut to them"});
    std::vector<u8> aucSmall = aucGood;
    // A size counts its own header, so anything under 16 is impossible.
    aucSmall[4] = 8;
    axCases.push_back({"size below header", aucSmall, "Chunk smaller than header size"});
    std::vector<u8> aucNegative = aucGood;
    // Sets the top bit: 24 becomes 0x80000018, which is negative as a signed number.
    aucNegative[7] = 0x80;
    axCases.push_back({"negative size", aucNegative, "Chunk smaller than header size"});

    for (const Case& xCase : axCases)
    {
        Kelto_Chunk_Memory_Stream xIn((u32)xCase.aucData.size(), (const void*)xCase.aucData.data());
        alignas(4) u32 auHeader[4];
        ChunkTestReports xReports;
        int iChunks = 0;
        // The limit of ten ends the loop should a damaged size keep the stream from moving on.
        while (xIn.GetNewChunkID(auHeader) && iChunks < 10)
        {
            if (!xIn.GetNewChunkHeader(auHeader, 16))
                break;
            u32 uValue;
            xIn >> uValue;
            if (!xIn.EndChunkRead(false))
                break;
            ++iChunks;
        }
        EXPECT_EQ(xIn.GetState(), STREAM_ERROR) << xCase.szName;
        if (xCase.szReport)
        {
            EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName << "\n" << xReports.Stop();
        }
    }
}

TEST(ChunkStream, NestedChunksReadThroughTheirParent)
{
    // Children are written into their own stream and become the parent's data.
    Kelto_Chunk_Memory_Stream xChildren(8, true);
    xChildren.BeginChunk(KELTO_CHUNK_ID('K', 'I', 'D', '1'), 1, 0);
    xChildren << 10u;
    xChildren.EndChunk();
    xChildren.BeginChunk(KELTO_CHUNK_ID('K', 'I', 'D', '2'), 1, 0);
    xChildren << 20u << 30u;
    xChildren.EndChunk();
    // The children form a sequence of their own and need their own end marker inside the parent's
    // data.
    xChildren << 0u;

    Kelto_Chunk_Memory_Stream xOut(8, true);
    xOut.BeginChunk(KELTO_CHUNK_ID('P', 'A', 'R', 'T'), 1, 0);
    xOut.Write(xChildren.GetPosition(), xChildren.GetBuffer());
    xOut.EndChunk();
    xOut << 0u;

    auto ReadAll = [](const std::vector<u8>& aucData, std::vector<u32>& auValues) -> bool {
        Kelto_Chunk_Memory_Stream xIn((u32)aucData.size(), (const void*)aucData.data());
        alignas(4) u32 auHeader[4];
        if (!xIn.GetNewChunkID(auHeader) || !xIn.GetNewChunkHeader(auHeader, 16))
            return false;
        // Taken now, because auHeader is used again for the children.
        const u32 uDataSize = (u32)auHeader[1] - 16;
        // Checked before the vector is allocated, so a false size cannot ask for more memory than
        // there is data.
        if (uDataSize > aucData.size() - xIn.GetPosition())
            return false;
        std::vector<u8> aucParent(uDataSize);
        xIn.Read(uDataSize, aucParent.data());
        // The children get a stream that ends where the parent's data ends, which is what stops a
        // child from reading beyond its parent.
        Kelto_Chunk_Memory_Stream xParent(uDataSize, (const void*)aucParent.data());
        bool bChildrenOk = true;
        while (xParent.GetNewChunkID(auHeader))
        {
            if (!xParent.GetNewChunkHeader(auHeader, 16))
                break;
            // Uses the size as the stream hands it out, after any cut.
            const u32 uCount = ((u32)auHeader[1] - 16) / 4;
            for (u32 u = 0; u < uCount; ++u)
            {
                u32 uValue = 0;
                xParent >> uValue;
                auValues.push_back(uValue);
            }
            if (!xParent.EndChunkRead(true))
                break;
        }
        // Leaving the loop is not proof of success; STREAM_FINISHED means that the children's end
        // marker was found.
        bChildrenOk = xParent.GetState() == STREAM_FINISHED;
        return xIn.EndChunkRead(true) && bChildrenOk;
    };

    const std::vector<u8> aucGood = BytesChunkStream(xOut);
    std::vector<u32> auValues;
    EXPECT_TRUE(ReadAll(aucGood, auValues));
    EXPECT_EQ(auValues, (std::vector<u32>{10, 20, 30}));

    // A child whose size runs past its parent is cut at the parent's end.
    std::vector<u8> aucBad = aucGood;
    // The offset passes the parent's header (16), the first child (20) and the second child's ID
    // (4), which leads to the low byte of its size.
    aucBad[16 + 20 + 4] = 40;  // second child claims 40 bytes, its parent holds 24 + 4 more
    std::vector<u32> auBadValues;
    ChunkTestReports xReports;
    // Cut to 28, the second child covers the end marker as data. It yields 20, 30 and 0, and then
    // no marker is left, so the children end in an error although the parent itself was read
    // whole.
    EXPECT_FALSE(ReadAll(aucBad, auBadValues));
    EXPECT_TRUE(xReports.Has("Chunk KID2 claims 40 bytes but only 28 remain")) << xReports.Stop();
}

TEST(ChunkStream, ProtocolMisuseIsReported)
{
    // A header with size 16 and no data; the bytes not listed are zero.
    const u8 aucData[20] = {'A', 'B', 'C', 'D', 16, 0, 0, 0};
    {
        // Lives outside the inner block, because the report on an unfinished chunk is raised when
        // the stream is destroyed at the end of that block.
        ChunkTestReports xReports;
        {
            Kelto_Chunk_Memory_Stream xIn(sizeof(aucData), (const void*)aucData);
            alignas(4) u32 auHeader[4];
            xIn.GetNewChunkHeader(auHeader, 16);
            xIn.EndChunkRead(false);
            // Needs a stream of its own, as xIn has already been misused. It stops after the ID
            // and is destroyed with the chunk open.
            Kelto_Chunk_Memory_Stream xUnfinished(sizeof(aucData), (const void*)aucData);
            xUnfinished.GetNewChunkID(auHeader);
        }
        EXPECT_TRUE(xReports.Has("Must call GetNewChunkID before GetNewChunkHeader"));
        EXPECT_TRUE(xReports.Has("Didn't finish reading current chunk (ABCD)?"));
    }
    {
        ChunkTestReports xReports;
        {
            Kelto_Chunk_Memory_Stream xOut(8, true);
            // Ends a chunk that was never begun; the next line begins one that is never ended.
            xOut.EndChunk();
            xOut.BeginChunk(KELTO_CHUNK_ID('W', 'X', 'Y', 'Z'), 0, 0);
        }
        EXPECT_TRUE(xReports.Has("Unexpected stream state"));
        EXPECT_TRUE(xReports.Has("Didn't finish writing current chunk (WXYZ)?"));
    }
}

TEST(ChunkStream, CountingStreamMeasuresAChunk)
{
    Kelto_Chunk_Counting_Stream xCount;
    xCount.BeginChunk(1, 2, 3);
    xCount << 1u << 2.0f;
    xCount.EndChunk();
    // 16 bytes of header and two values of four bytes.
    EXPECT_EQ(xCount.GetPosition(), 24u);
    // There is nothing to look at in a stream that counts, so peeking gives 0, and the count must
    // not change.
    EXPECT_EQ(xCount.PeekInt(), 0u);
    EXPECT_EQ(xCount.GetPosition(), 24u);

    // The copy idiom: measure, write again into a buffer of that size, read back.
    Kelto_Chunk_Memory_Stream xCopy(xCount.GetPosition(), false);
    xCopy.BeginChunk(1, 2, 3);
    xCopy << 1u << 2.0f;
    xCopy.EndChunk();
    EXPECT_EQ(xCopy.GetPosition(), 24u);
    EXPECT_EQ(xCopy.GetMemorySize(), 24u);
}

// Padding and skipping to 2- and 4-byte boundaries count from the bytes this
// stream has moved, with the stream's zero pad byte or a given fill byte.
TEST(ChunkStreamAlignment, TwoAndFourByteFormsPadAndSkipFromTheByteCount)
{
    struct Case
    {
        u32 uBefore;
        int iForm; // 0: pad to 4, 1: pad to 2, 2: pad to 4 with 'x', 3: pad to 2 with 'z'
        u32 uPadBytes;
        u8 ucFill;
    };
    // For example 13 needs 3 bytes to reach 16, but 11 needs just 1 to reach 12 in the two-byte
    // form. Positions already on the boundary get none.
    const Case axCases[] = {
        {13, 0, 3, 0}, {18, 0, 2, 0}, {16, 0, 0, 0}, {11, 1, 1, 0},
        {12, 1, 0, 0}, {18, 2, 2, 'x'}, {17, 3, 1, 'z'}, {16, 3, 0, 'z'},
    };
    for (const Case& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xWriter(64, true);
        // The bytes before the padding are not zero, so they cannot be mistaken for it.
        EXPECT_EQ(xWriter.WriteRepeatedByte(x.uBefore, 0xAB), x.uBefore);
        switch (x.iForm)
        {
        case 0: xWriter.WriteAlignmentPadding(); break;
        case 1: xWriter.WriteAlignmentPadding2(); break;
        case 2: xWriter.WriteAlignmentPadding('x'); break;
        default: xWriter.WriteAlignmentPadding2('z'); break;
        }
        ASSERT_EQ(xWriter.GetPosition(), x.uBefore + x.uPadBytes) << x.uBefore << " form " << x.iForm;
        for (u32 u = 0; u < x.uPadBytes; ++u)
            EXPECT_EQ(xWriter.GetBuffer()[x.uBefore + u], x.ucFill);

        // The reader skips the same bytes.
        Kelto_Chunk_Memory_Stream xReader(64, static_cast<const void*>(xWriter.GetBuffer()));
        // Skipped bytes count towards the alignment just as read ones do.
        xReader.SkipBytes(x.uBefore);
        // The fill byte makes no difference to the reader: forms 0 and 2 skip alike.
        if (x.iForm == 0 || x.iForm == 2)
            xReader.SkipToAlignment();
        else
            xReader.SkipToAlignment2();
        EXPECT_EQ(xReader.GetPosition(), x.uBefore + x.uPadBytes);
    }

    // Peeking either way leaves the position alone.
    const u32 uValue = 0xABCDEF25u;
    Kelto_Chunk_Memory_Stream xStream(sizeof(uValue), static_cast<const void*>(&uValue));
    EXPECT_EQ(xStream.PeekU32(), uValue);
    EXPECT_EQ(static_cast<s32>(xStream.PeekInt()), static_cast<s32>(uValue));
    EXPECT_EQ(xStream.GetPosition(), 0u);
}
