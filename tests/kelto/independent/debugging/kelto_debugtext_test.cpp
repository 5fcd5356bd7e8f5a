/*
 * Exercises the debug text queue by printing blocks, reading them back by index and calling Render
 * to end a frame. Blocks share a fixed table and one character buffer, and their flags word
 * carries alignment, an identifier and a lifetime. The fixture resets the queue before each test,
 * then renders and shuts it down afterwards, so indices and row numbers start afresh.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "support/kelto_test_asserts.h"

namespace
{

const u32 WHITE = 0xFFFFFFFFu;

class DebugTextTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_DebugText_Reset(); }
    void TearDown() override
    {
        Kelto_DebugText_Render();
        Kelto_DebugText_Shutdown();
    }
    // Returns a std::string so that comparisons look at the characters and not at pointers.
    static std::string Text(u32 uIndex) { return Kelto_DebugText_GetBlock(uIndex)->szText; }
};

TEST_F(DebugTextTest, TheTableHoldsTwoHundredAndFiftySixBlocksAFrame)
{
    Kelto_TestAssertCapture xAsserts;
    // One print more than fits. The last, i = 256, is dropped without an assertion, so index 255
    // still holds "block 255".
    for (int i = 0; i < 257; ++i)
        Kelto_DebugText_Printf(0, i, WHITE, 0, "block %d", i);
    EXPECT_EQ(Kelto_DebugText_GetNumBlocks(), 256u);
    EXPECT_EQ(Text(255), "block 255");
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_DebugText_Render();
    Kelto_DebugText_Printf(0, 0, WHITE, 0, "next frame");
    EXPECT_EQ(Kelto_DebugText_GetNumBlocks(), 1u);
}

TEST_F(DebugTextTest, AnIdentifierReplacesTheEarlierBlockOfThatIdentifier)
{
    // The first and third prints carry the same identifier bits, 0x20000, so the third takes over
    // slot 0 with its text and position. The two prints with no identifier are both kept, which
    // leaves three blocks from four prints.
    Kelto_DebugText_Printf(1, 1, WHITE, 0x20000, "first");
    Kelto_DebugText_Printf(2, 2, WHITE, 0, "plain");
    Kelto_DebugText_Printf(3, 3, WHITE, 0x20000, "second");
    Kelto_DebugText_Printf(4, 4, WHITE, 0, "plain again");
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 3u);
    EXPECT_EQ(Text(0), "second");
    EXPECT_EQ(Kelto_DebugText_GetBlock(0)->iColumn, 3);
    EXPECT_EQ(Text(1), "plain");
    EXPECT_EQ(Text(2), "plain again");
}

TEST_F(DebugTextTest, ABlockLivesForItsLifetimeInFramesWithItsOwnText)
{
    // The top byte of the flags is the lifetime in frames: 3u << 24 is present in frames 0, 1 and
    // 2 of the loop below and gone in 3 and 4. A lifetime of 0 still gives one frame.
    Kelto_DebugText_Printf(5, 6, WHITE, 3u << 24, "lasting %d%%", 3);
    Kelto_DebugText_Printf(7, 8, WHITE, 0, "one frame");
    Kelto_DebugText_Printf(9, 9, WHITE, 2u << 24, "two frames");
    int iFramesDrawn = 0;
    for (int iFrame = 0; iFrame < 5; ++iFrame)
    {
        for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
            iFramesDrawn += Text(u) == "lasting 3%";
        Kelto_DebugText_Render();
    }
    EXPECT_EQ(iFramesDrawn, 3);

    // The survivors are queued again in their order, each with its own text, though the
    // rebuilt buffer reuses the space their texts stood in.
    Kelto_DebugText_Printf(0, 0, WHITE, 0, "ab");
    // "ab" expires at the next Render, so this text moves only three characters towards the front
    // of the buffer. Its old and new places overlap, and a careless copy would spoil it.
    Kelto_DebugText_Printf(1, 2, 0x80FF0000u, 2u << 24, "overlapping its old place");
    Kelto_DebugText_Printf(3, 4, WHITE, 3u << 24, "kept");
    Kelto_DebugText_Render();
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 2u);
    EXPECT_EQ(Text(0), "overlapping its old place");
    EXPECT_EQ(Kelto_DebugText_GetBlock(0)->uARGB, 0x80FF0000u);
    // Render has used up one of the two frames, and the stored flags show the one that is left.
    EXPECT_EQ(Kelto_DebugText_GetBlock(0)->uFlags, 1u << 24);
    EXPECT_EQ(Text(1), "kept");
    // The terminating zero counts too: 25 + 1 characters for the first text and 4 + 1 for "kept".
    EXPECT_EQ(Kelto_DebugText_GetNumCharsUsed(), 26u + 5u);
    Kelto_DebugText_Render();
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 1u);
    EXPECT_EQ(Text(0), "kept");
}

TEST_F(DebugTextTest, AlignmentMovesTheFirstGlyph)
{
    struct Case
    {
        u32 uFlags;
        const char* szText;
        int iX;
        int iY;
    };
    // Column 10, row 10 starts at (100, 140). Right alignment moves "abc" left by three glyphs of
    // 10, to 70; centring moves "abcd" by half of 40, to 80. With both flags, right alignment
    // wins. Multiline centring leaves x alone and lifts four rows of 14 by half their height, 140
    // - 28 = 112.
    const Case CASES[] = {
        {0, "abc", 100, 140},
        {KELTO_DEBUGTEXT_RIGHT_ALIGN, "abc", 70, 140},
        {KELTO_DEBUGTEXT_CENTRE, "abcd", 80, 140},
        {KELTO_DEBUGTEXT_RIGHT_ALIGN | KELTO_DEBUGTEXT_CENTRE, "abc", 70, 140},
        {KELTO_DEBUGTEXT_MULTILINE_CENTRED, "a\nb\nc\nd", 100, 112},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.uFlags);
        // Empties the queue so that block 0 is the one printed for this case.
        Kelto_DebugText_Reset();
        Kelto_DebugText_Printf(10, 10, WHITE, c.uFlags, "%s", c.szText);
        int iX = 0, iY = 0;
        Kelto_DebugText_GetBlockOrigin(*Kelto_DebugText_GetBlock(0), &iX, &iY);
        EXPECT_EQ(iX, c.iX);
        EXPECT_EQ(iY, c.iY);
    }
}

TEST_F(DebugTextTest, PrintLineFillsRowsFromFourEachFrame)
{
    // The second round expects the same rows as the first, which shows that Render sets the line
    // counter back to 4.
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        Kelto_DebugText_PrintLine(WHITE, 0, "one");
        Kelto_DebugText_PrintLine(WHITE, 0, "two");
        Kelto_DebugText_PrintLine(WHITE, 0, "three");
        ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 3u);
        for (u32 u = 0; u < 3; ++u)
        {
            EXPECT_EQ(Kelto_DebugText_GetBlock(u)->iColumn, 4);
            EXPECT_EQ(Kelto_DebugText_GetBlock(u)->iRow, 4 + (int)u);
        }
        Kelto_DebugText_Render();
    }
    // Skipping two lines moves the next row from 4 to 6.
    Kelto_DebugText_SkipLines(2);
    Kelto_DebugText_PrintLine(WHITE, 0, "after a gap");
    EXPECT_EQ(Kelto_DebugText_GetBlock(0)->iRow, 6);
}

TEST_F(DebugTextTest, AFullBufferDropsBlocksUntilTheNextFrameAndTransparentTextIsReported)
{
    Kelto_TestAssertCapture xAsserts;
    // With its terminator each text takes 1024 characters, so eight fill the buffer exactly. The
    // table has plenty of room at that point, so the ninth print is dropped for want of
    // characters, not blocks.
    const std::string sLong(1023, 'x');
    for (int i = 0; i < 8; ++i)
        Kelto_DebugText_Printf(0, i, WHITE, 0, "%s", sLong.c_str());
    EXPECT_EQ(Kelto_DebugText_GetNumCharsUsed(), KELTO_DEBUGTEXT_BUFFER_CHARS);
    Kelto_DebugText_Printf(0, 9, WHITE, 0, "dropped");
    EXPECT_EQ(Kelto_DebugText_GetNumBlocks(), 8u);
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_DebugText_Render();

    // The alpha byte is 0, which raises the assertion, yet the block is queued all the same.
    Kelto_DebugText_Printf(0, 0, 0x00FFFFFFu, 0, "clear");
    EXPECT_TRUE(xAsserts.Has("Did you intend to make a fully alpha'd debug text block?"));
    EXPECT_EQ(Kelto_DebugText_GetNumBlocks(), 1u);
}
} // namespace
