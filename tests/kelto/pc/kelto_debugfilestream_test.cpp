/*
 * Writes a small file through one debug stream and reads it back through another, then tries calls
 * that do not fit a stream's state. The files live in a Kelto_TempLogDirectory, whose Read shows
 * their content without going through the stream object under test. Misuse must show only in the
 * answer, 0 or false, while the open file's position, name and bytes stay as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/debugging/kelto_logtest_support.h"
#include "kelto/pc/fileaccess/kelto_debugfilestream.h"

TEST(DebugFileStreamTest, WritesExactBytesAndReadsThemBack)
{
    Kelto_TempLogDirectory xFolder;
    std::string sPath = xFolder.PathOf("dump.bin");
    {
        Kelto_DebugFileStream xStream;
        ASSERT_TRUE(xStream.OpenForWrite(sPath.c_str()));
        // A newline turned into two characters on the way would make this file four bytes long
        // instead of three.
        EXPECT_EQ(xStream.Write(3, "a\nb"), 3u);
        // Wrong direction reads nothing.
        char acByte[4];
        EXPECT_EQ(xStream.Read(1, acByte), 0u);
        EXPECT_EQ(xStream.GetCurrentPosition(), 3u);
        EXPECT_EQ(xStream.GetSize(), 3u);
        EXPECT_TRUE(xStream.Close());
        EXPECT_FALSE(xStream.Close());
    }
    EXPECT_EQ(xFolder.Read("dump.bin"), "a\nb");

    Kelto_DebugFileStream xReader;
    ASSERT_TRUE(xReader.OpenForRead(sPath.c_str()));
    EXPECT_EQ(xReader.Write(1, "z"), 0u);
    EXPECT_EQ(xReader.Skip(1), 1);
    char acText[8] = {};
    // Two of the three bytes remain after the skip, so asking for 8 gives 2, and the zeros in
    // acText end the string.
    EXPECT_EQ(xReader.Read(8, acText), 2u);
    EXPECT_STREQ(acText, "\nb");
    EXPECT_TRUE(xReader.SetCurrentPosition(0));
    EXPECT_EQ(xReader.Read(1, acText), 1u);
    EXPECT_EQ(acText[0], 'a');
}

TEST(DebugFileStreamTest, MisuseAnswersZeroOrFalse)
{
    Kelto_TempLogDirectory xFolder;
    std::string sFirst = xFolder.PathOf("first.bin");
    std::string sSecond = xFolder.PathOf("second.bin");

    Kelto_DebugFileStream xStream;
    EXPECT_FALSE(xStream.OpenForRead(xFolder.PathOf("missing.bin").c_str()));
    EXPECT_FALSE(xStream.IsOpen());
    EXPECT_EQ(xStream.GetSize(), 0u);
    EXPECT_EQ(xStream.GetCurrentPosition(), 0u);
    EXPECT_EQ(xStream.Skip(4), 0);
    EXPECT_FALSE(xStream.SetCurrentPosition(0));

    ASSERT_TRUE(xStream.OpenForWrite(sFirst.c_str()));
    EXPECT_FALSE(xStream.OpenForWrite(sSecond.c_str()));
    EXPECT_STREQ(xStream.GetFileName(), sFirst.c_str());
    EXPECT_FALSE(xStream.Open(KELTO_DEBUGFILESTREAM_WRITE));

    // A file being written is not shared with a second writer, which must
    // not empty it either.
    EXPECT_EQ(xStream.Write(2, "ok"), 2u);
    Kelto_DebugFileStream xOther;
    EXPECT_FALSE(xOther.OpenForWrite(sFirst.c_str()));
    // xStream is still open, so its two bytes must reach the file without waiting for Close.
    EXPECT_EQ(xFolder.Read("first.bin"), "ok");

    Kelto_DebugFileStream xBadType;
    EXPECT_FALSE(xBadType.OpenFile(sSecond.c_str(), static_cast<Kelto_DebugFileStream_OpenType>(7)));
    EXPECT_FALSE(xBadType.IsOpen());
}
