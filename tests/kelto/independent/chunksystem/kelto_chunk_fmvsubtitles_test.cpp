/*
 * Checks how subtitle chunks are read by writing chunk files, loading them and looking at the
 * table the cutscene system double is left with. A lambda given to the fixture's Load writes the
 * chunks, and LoadWrittenChunkFile turns them into a file and loads it. The double lives as long
 * as the test, so its table and replacement count carry over from one load to the next. Chunks
 * with false counts are written by hand, the others by the level data writer.
 */
#include "kelto/independent/chunksystem/kelto_chunk_fmvsubtitles.h"

#include <gtest/gtest.h>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/kelto/independent/chunksystem/cutscene_system_double.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"

namespace
{

class SubtitleChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }

    ScratchFolder m_xFolder;
    CutsceneSystemDouble m_xSystem;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(SubtitleChunkTest, EachChunkReplacesTheTableAndARepeatedVideoKeepsItsFirstLines)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // Each entry is video hash, number of lines and video version, so {1, 2, 1} is video 1
        // with two lines at version 1.
        Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{1, 2, 1}, {2, 1, 1}});
        Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{3, 3, 1}, {3, 1, 0}, {4, 0, 1}});
    }));
    const Kelto_FMVSubtitle_Table& rx = m_xSystem.m_xSubtitles;
    EXPECT_EQ(m_xSystem.m_iSubtitleReplacements, 2);
    EXPECT_FALSE(rx.FindVideo(1));
    EXPECT_FALSE(rx.FindVideo(2));
    ASSERT_TRUE(rx.FindVideo(3));
    // Three lines, not one or four: the second entry for video 3 neither replaces nor extends the
    // first.
    ASSERT_EQ(rx.FindVideo(3)->m_axLines.size(), 3u);
    // In file order.
    EXPECT_EQ(rx.FindVideo(3)->m_axLines[2].m_uTextHash, 0x102u);
    EXPECT_FLOAT_EQ(rx.FindVideo(3)->m_axLines[2].m_fStartTime, 2.0f);
    EXPECT_FLOAT_EQ(rx.FindVideo(3)->m_axLines[2].m_fEndTime, 2.5f);
    ASSERT_TRUE(rx.FindVideo(4));
    // A video stored with no lines still gets an entry of its own.
    EXPECT_TRUE(rx.FindVideo(4)->m_axLines.empty());
    // The repeated video's version 0 is no fault.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SubtitleChunkTest, AnEmptyChunkEmptiesTheTableAndVersionsAreReportedAndReadOn)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{1, 1, 1}});
        Talmor_LevelData_WriteSubtitlesChunk(s, 1, {});
    }));
    EXPECT_TRUE(m_xSystem.m_xSubtitles.m_apxVideos.empty());
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteSubtitlesChunk(s, 0, {{5, 1, 1}});
        Talmor_LevelData_WriteSubtitlesChunk(s, 2, {{6, 1, 2}});
    }));
    EXPECT_TRUE(m_xAsserts.Has("FMV subtitle chunks are too old, re-export"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version for subtitles"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown subtitle FMV version"));
    ASSERT_TRUE(m_xSystem.m_xSubtitles.FindVideo(6));
    // Two replacements from the first load and two from this one: the empty chunk and both
    // off-version chunks count too.
    EXPECT_EQ(m_xSystem.m_iSubtitleReplacements, 4);
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
}

TEST_F(SubtitleChunkTest, CountsBeyondTheChunkLeaveTheTableAsItWas)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteSubtitlesChunk(s, 1, {{1, 1, 1}});
        s.BeginChunk(KELTO_CHUNK_ID('S', 'U', 'B', 'T'), 1, 0);
        // 0x40000000 times any multiple of 4 is 0 in 32 bits, so a size check that multiplied in
        // 32 bits would let this count through.
        s << 0x40000000u;
        s.EndChunk();
        s.BeginChunk(KELTO_CHUNK_ID('S', 'U', 'B', 'T'), 1, 0);
        s << 1u << (s32)1 << 7u << 0x10000000u;
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xAsserts.Has("Subtitles: 1073741824 videos do not fit"));
    EXPECT_TRUE(m_xAsserts.Has("Subtitles: 268435456 lines of video 7 do not fit"));
    EXPECT_TRUE(m_xSystem.m_xSubtitles.FindVideo(1));
    // Only the first chunk reached the table; a refused chunk must not hand over a partly read
    // one.
    EXPECT_EQ(m_xSystem.m_iSubtitleReplacements, 1);
}
