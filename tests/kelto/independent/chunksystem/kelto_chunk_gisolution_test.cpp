/*
 * Checks the GI solution chunk reader by writing small chunk files to a scratch folder, loading
 * them and looking at the samples and reports that result. The samples are static state of
 * Kelto_Chunk_GI_Solution, so the fixture frees them before and after a test, while inside a test
 * one load sees what the previous one left. A refused chunk does not fail the file load, so a
 * refusal shows in the reports and the sample count.
 */
#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

const u32 GISN = KELTO_CHUNK_ID('G', 'I', 'S', 'N');

// uCount samples of 60 bytes, byte i of sample n being n + i.
void WriteSolution(Kelto_Chunk_Stream& s, u32 v, u32 uFlags, u32 uCount, u32 uWritten)
{
    s.BeginChunk(GISN, v, uFlags);
    // uCount is what the chunk claims and uWritten what it holds, so a test can make the two
    // disagree.
    s << uCount;
    // Version 3 has one more word between the count and the samples. A reader that did not step
    // over it would find 0xEE in place of the first sample's 0.
    if (v == 3)
        s << 0xEEEEEEEEu;
    for (u32 n = 0; n < uWritten; ++n)
        for (u32 i = 0; i < Kelto_Chunk_GI_Solution::SAMPLE_BYTES; ++i)
            s << (u8)(n + i);
    s.EndChunk();
}

class GISolutionChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Chunk_GI_Solution::FreeSamples();
    }
    void TearDown() override
    {
        Kelto_Chunk_GI_Solution::FreeSamples();
        Kelto_FileAccess::Shutdown();
    }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }

    ScratchFolder m_xFolder;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(GISolutionChunkTest, SamplesOfEveryVersionAreKeptAndASecondChunkReplacesThem)
{
    for (const u32 v : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(v);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSolution(s, v, 0x2u, 3, 3); }));
        // A later chunk of one file finds the first chunk's samples.
        EXPECT_EQ(xAsserts.Has("Samples already loaded?"), v > 0);
        EXPECT_EQ(xAsserts.Has("INFO: Loading chunk v" + std::to_string(v) + " (current version is v3.)\n"), v < 2);
        ASSERT_EQ(Kelto_Chunk_GI_Solution::GetNumberOfSamples(), 3u);
        EXPECT_EQ(Kelto_Chunk_GI_Solution::GetSamples()[0], 0);
        // The last of the 180 bytes: byte 59 of sample 2 is 2 + 59 = 61.
        EXPECT_EQ(Kelto_Chunk_GI_Solution::GetSamples()[2 * 60 + 59], 61);
    }
}

TEST_F(GISolutionChunkTest, DamagedChunksAreRefusedAndTheSamplesKept)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteSolution(s, 3, 0x2u, 1, 1); }));
    struct Case
    {
        u32 uVersion;
        u32 uFlags;
        u32 uCount;
        u32 uWritten;
        const char* szReport; // null: refused silently
    };
    // The size in the reports is taken right after the count is read: 4 samples of 60 bytes and
    // the version 3 word make 244, short of the 300 that 5 samples need.
    const Case axCases[] = {
        {3, 0x1u, 2, 2, "Mixing current-gen and next-gen GI solution chunks. Recalc and resave."},
        {4, 0x2u, 2, 2, "Chunk version is too new. You need a new executable."},
        {3, 0x2u, 0, 1, nullptr},
        {3, 0x2u, 5, 4, "GI solution chunk: 5 samples do not fit the 244 bytes left"},
        {2, 0x2u, 0x10000000u, 1, "GI solution chunk: 268435456 samples do not fit the 60 bytes left"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSolution(s, c.uVersion, c.uFlags, c.uCount, c.uWritten); }));
        // One report and no more: a refused chunk must not also give the "Samples already loaded?"
        // report, although a sample is loaded.
        EXPECT_EQ(xAsserts.Count(), c.szReport ? 1u : 0u) << xAsserts.Text();
        if (c.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        }
        EXPECT_EQ(Kelto_Chunk_GI_Solution::GetNumberOfSamples(), 1u);
    }
}
