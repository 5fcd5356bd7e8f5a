/*
 * Feeds the versioned reader small in-memory streams that begin with a version word and checks
 * which later fields it reads, skips or fills with a default. Each case calls ReadVersion first,
 * because the field rules compare against the version it took. The stream position shows what was
 * consumed: 4 bytes for the version, then 4 for a field or the length of a skip. The last test
 * covers the stream wrappers for enumerations and for arrays without elements.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"

namespace
{

// A stream holding the version word and then enough u32 fields of value 0x42.
struct VersionedData
{
    explicit VersionedData(u32 uVersion) : auWords(8, 0x42u), xStream(32 + 4, (const void*)auWords.data())
    {
        // Set after the stream got its pointer, so the cases rely on the stream reading this
        // storage in place.
        auWords[0] = uVersion;
    }
    // Must stay declared before xStream: members are initialised in this order, and the stream
    // takes auWords.data().
    std::vector<u32> auWords;
    Kelto_Chunk_Memory_Stream xStream;
};

} // namespace

TEST(VersionedReader, VersionChecks)
{
    {
        VersionedData xData(4);
        Kelto_Chunk_VersionedReader<> xReader(xData.xStream);
        EXPECT_TRUE(xReader.ReadVersion(4, 0xFFFFFFFF));
    }
    {
        VersionedData xData(5);
        Kelto_Chunk_VersionedReader<> xReader(xData.xStream);
        ChunkTestReports xReports;
        // One version above the maximum makes the call fail, yet the version is still kept for
        // GetVersion.
        EXPECT_FALSE(xReader.ReadVersion(4, 0xFFFFFFFF));
        EXPECT_EQ(xReader.GetVersion(), 5u);
        EXPECT_TRUE(xReports.Has("Unknown chunk version (5), max version recognised is 4"));
    }
    {
        VersionedData xData(0);
        Kelto_Chunk_VersionedReader<1> xReader(xData.xStream);
        ChunkTestReports xReports;
        EXPECT_FALSE(xReader.ReadVersion(4, 0xFFFFFFFF));
        EXPECT_TRUE(xReports.Has("This chunk version (0) is no longer supported outside tools"));
    }
    {
        VersionedData xData(0);
        Kelto_Chunk_VersionedReader<> xReader(xData.xStream);
        // With the default template argument version 0 is accepted, and a field that starts at
        // version 0 counts as present.
        EXPECT_TRUE(xReader.ReadVersion(0, 0xFFFFFFFF));
        u32 u = 0;
        EXPECT_TRUE(xReader.ReadU32IfVersion(0, u));
        EXPECT_EQ(u, 0x42u);
    }
}

TEST(VersionedReader, FieldAndRangeRules)
{
    struct Case
    {
        u32 uVersion, uFirst, uEnd;  // uEnd 0: plain field rule
        bool bRead;
    } axCases[] = {
        {5, 3, 0, true}, {5, 6, 0, false}, {5, 5, 0, true},
        {5, 2, 5, false}, {2, 2, 4, true}, {3, 2, 4, true}, {1, 2, 4, false}, {4, 2, 4, false},
    };
    // The end of a range is exclusive: for 2 to 4, versions 2 and 3 read the field, while 1 and 4
    // do not.
    for (const Case& xCase : axCases)
    {
        VersionedData xData(xCase.uVersion);
        Kelto_Chunk_VersionedReader<> xReader(xData.xStream);
        ASSERT_TRUE(xReader.ReadVersion(10, 0xFFFFFFFF));
        // 7 differs from the stream's 0x42, so an output that was left untouched can be told from
        // one that was read.
        u32 u = 7;
        const bool bRead = xCase.uEnd ? xReader.ReadU32IfVersionInRange(xCase.uFirst, xCase.uEnd, u)
                                      : xReader.ReadU32IfVersion(xCase.uFirst, u);
        EXPECT_EQ(bRead, xCase.bRead) << xCase.uVersion << " " << xCase.uFirst << " " << xCase.uEnd;
        EXPECT_EQ(u, xCase.bRead ? 0x42u : 7u);
        EXPECT_EQ(xData.xStream.GetPosition(), xCase.bRead ? 8u : 4u);
    }
}

TEST(VersionedReader, DefaultsSkipsAndObsoleteFields)
{
    {
        VersionedData xData(2);
        Kelto_Chunk_VersionedReader<> xReader(xData.xStream);
        ASSERT_TRUE(xReader.ReadVersion(5, 0xFFFFFFFF));
        bool b = false;
        float f = 0.0f;
        EXPECT_FALSE(xReader.ReadBoolIfVersionOrDefault(3, b, true));
        EXPECT_FALSE(xReader.ReadFloatIfVersionOrDefault(3, f, 1.0f));
        EXPECT_TRUE(b);
        EXPECT_EQ(f, 1.0f);
        // Defaults fill the outputs without moving the stream, so the skip below starts at 4 and
        // ends at 4 + 12 = 16.
        EXPECT_EQ(xData.xStream.GetPosition(), 4u);
        EXPECT_TRUE(xReader.SkipIfVersion(1, 12));
        EXPECT_EQ(xData.xStream.GetPosition(), 16u);
        EXPECT_FALSE(xReader.SkipIfVersionInRange(3, 7, 12));
    }
    {
        VersionedData xData(5);
        Kelto_Chunk_VersionedReader<> xReader(xData.xStream);
        ASSERT_TRUE(xReader.ReadVersion(5, 0xFFFFFFFF));
        EXPECT_TRUE(xReader.SkipIfVersionInRange(4, 7, 12));
        EXPECT_EQ(xData.xStream.GetPosition(), 16u);
    }
    {
        // With an oldest supported version of 8, a field retired at 5 is never present and a
        // field that arrived at 1 is always present, whatever the mask leaves of the version.
        VersionedData xData(9);
        Kelto_Chunk_VersionedReader<8> xReader(xData.xStream);
        // The mask 0 removes every bit of version 9, so the results below depend on the template
        // argument 8.
        ASSERT_TRUE(xReader.ReadVersion(10, 0x0));
        EXPECT_FALSE(xReader.SkipIfVersionInRange(0, 5, 4));
        float f = 0.0f;
        EXPECT_TRUE(xReader.ReadFloatIfVersion(1, f));
        EXPECT_EQ(xData.xStream.GetPosition(), 8u);
    }
}

TEST(StreamWrappers, EnumerationsAndEmptyArrays)
{
    enum Flags : s32
    {
        FLAGS_THREE = 3
    };
    Flags eFlags = FLAGS_THREE;
    Kelto_Chunk_Memory_Stream xOut(4, true);
    xOut << Kelto_Chunk_EnumWriter(eFlags);
    ASSERT_EQ(xOut.GetPosition(), 4u);
    EXPECT_EQ(std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + 4), (std::vector<u8>{3, 0, 0, 0}));
    // C++ has no arrays of length zero, so one element exists while the count passed is 0; neither
    // direction may move the position.
    float afNone[1] = {5.0f};
    xOut << Kelto_Chunk_ArrayRef(0, afNone);
    xOut >> Kelto_Chunk_ArrayRef(0, afNone);
    EXPECT_EQ(xOut.GetPosition(), 4u);
}
