#include "kelto/independent/chunksystem/kelto_chunk_hashedlocalisedtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

const u32 uMARKER_PAGE = 0x4D41524Bu;
const u32 uPAGE = 0x50414745u;

// One stored string: hash, length in 16-bit characters, the characters. The zero is stored
// unless bTerminated is false.
void AddString(Kelto_TestBytes& rxBody, u32 uHash, const std::u16string& sText, bool bTerminated = true)
{
    rxBody.U32(uHash).U32((u32)sText.size() + (bTerminated ? 1 : 0));
    for (char16_t c : sText)
        rxBody.U16((u16)c);
    if (bTerminated)
        rxBody.U16(0);
}

// A version-1 chunk of one string in the marker page: read only if the chunk before it left
// the file in order.
std::vector<u8> MarkerBody()
{
    Kelto_TestBytes x;
    x.U32(uMARKER_PAGE).U32(6);
    AddString(x, 1, u"ok");
    x.U32(0);
    return x.Get();
}

std::vector<u8> Count(u32 uStrings)
{
    return Kelto_TestBytes().U32(uStrings).Get();
}

std::string Narrow(const Kelto_UnicodeChar* wsz)
{
    std::string s;
    for (; wsz && *wsz; ++wsz)
        s += (char)*wsz;
    return s;
}

class HashedLocalisedTextChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Resource_System::Initialise();
    }
    void TearDown() override
    {
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_Resource_System::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // Loads the file from disk through the loader, as the server loads its data files.
    bool Load(const ChunkFileBuilder& rxFile)
    {
        return Kelto_Chunk_LoadFile(m_xFolder.Write("text.klt", rxFile.Bytes()).c_str());
    }
    static std::string Text(u32 uPage, u32 uHash)
    {
        return Kelto_HashedLocalisedText::HasString(uPage, uHash) ? Narrow(Kelto_HashedLocalisedText::GetString(uPage, uHash))
                                                                  : "<none>";
    }

    ScratchFolder m_xFolder;
};

} // namespace

// Each case: one "HTXT" chunk, then a marker chunk that must still be read.
TEST_F(HashedLocalisedTextChunkTest, ChunkCasesThroughTheLoader)
{
    struct Case
    {
        const char* szName;
        u32 uVersion;
        u32 uStrings;
        std::vector<u8> aucBody;
        u32 uPage;                 // page expected afterwards, 0 for none
        u32 uBufferSize;           // its string buffer
        std::vector<std::pair<u32, std::string>> axTexts; // what the page holds afterwards
        const char* szReport;      // expected report, null for none
    };
    Kelto_TestBytes xVersion0;
    AddString(xVersion0, 0xA1, u"Exit");    // 10 bytes
    AddString(xVersion0, 0xA2, u"Resume");  // 14 bytes
    Kelto_TestBytes xOverrun;
    xOverrun.U32(uPAGE).U32(8);
    AddString(xOverrun, 0xB1, u"ab");       // 6 bytes: fits
    AddString(xOverrun, 0xB2, u"cdef");     // 10 bytes: 2 left
    AddString(xOverrun, 0xB3, u"g");        // would fit the 2 bytes, but the page is refused from B2 on
    xOverrun.U32(0);
    Kelto_TestBytes xHugeBuffer;
    xHugeBuffer.U32(uPAGE).U32(0xFFFFFFF0u);
    AddString(xHugeBuffer, 0xC1, u"x");
    xHugeBuffer.U32(0);
    Kelto_TestBytes xLongLength;
    xLongLength.U32(uPAGE).U32(4).U32(0xC2).U32(0x80000001u).U16('x').U16(0).U32(0);
    Kelto_TestBytes xNewer;
    xNewer.U32(uPAGE).U32(4);
    AddString(xNewer, 0xD1, u"n");
    xNewer.String("source.txt").U32(4).U32(0xFFFFFFFFu);
    Kelto_TestBytes xUnterminated;
    xUnterminated.U32(uPAGE).U32(10);
    AddString(xUnterminated, 0xE1, u"abc", false);
    AddString(xUnterminated, 0xE2, u"", false);
    AddString(xUnterminated, 0xE3, u"d");
    xUnterminated.U32(0);
    Kelto_TestBytes xShortFill;
    xShortFill.U32(uPAGE).U32(8);
    AddString(xShortFill, 0xF1, u"z");
    xShortFill.U32(0);
    Kelto_TestBytes xCutTail;
    xCutTail.U32(uPAGE).U32(4);
    AddString(xCutTail, 0xF2, u"q");
    xCutTail.U32(100).U32(0);

    const Case axCases[] = {
        {"version 0: the default page, a buffer of what the strings leave", 0, 2, xVersion0.Get(),
         uKELTO_HASHEDLOCALISEDTEXT_DEFAULT_PAGE_ID, 24, {{0xA1, "Exit"}, {0xA2, "Resume"}}, nullptr},
        {"no strings: skipped without a message", 1, 0, CountingBytes(12, 1), 0, 0, {}, nullptr},
        {"strings past the stated buffer are refused", 1, 3, xOverrun.Get(), uPAGE, 8,
         {{0xB1, "ab"}, {0xB2, "<none>"}, {0xB3, "<none>"}}, "the page's remaining strings are refused"},
        {"a buffer bigger than the chunk is never made", 1, 1, xHugeBuffer.Get(), 0, 0, {}, "do not fit"},
        {"version 0 with more strings than its body holds", 0, 6, xVersion0.Get(), 0, 0, {}, "do not fit"},
        {"version 0 with a count of 2^29 strings", 0, 0x20000000u, xVersion0.Get(), 0, 0, {}, "do not fit"},
        {"a length past the buffer", 1, 1, xLongLength.Get(), uPAGE, 4, {}, "the page's remaining strings are refused"},
        {"a newer version reads as version 2", 3, 1, xNewer.Get(), uPAGE, 4, {{0xD1, "n"}}, "Unknown chunk version"},
        {"a string without its zero loses its last character", 1, 3, xUnterminated.Get(), uPAGE, 10,
         {{0xE1, "ab"}, {0xE2, "<none>"}, {0xE3, "d"}}, "has no terminating zero"},
        {"strings that leave part of the buffer", 1, 1, xShortFill.Get(), uPAGE, 8, {{0xF1, "z"}},
         "alloc error in hashed strings"},
        {"a trailing block past the chunk", 1, 1, xCutTail.Get(), uPAGE, 4, {{0xF2, "q"}}, "trailing block"},
    };
    for (const Case& c : axCases)
    {
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_TestAssertCapture xReports;
        ChunkFileBuilder xFile;
        xFile.Chunk("HTXT", Count(c.uStrings), c.aucBody, c.uVersion).Chunk("HTXT", Count(1), MarkerBody(), 1).End();
        EXPECT_TRUE(Load(xFile)) << c.szName;

        EXPECT_EQ("ok", Text(uMARKER_PAGE, 1)) << c.szName << "\n" << xReports.Text();
        EXPECT_EQ(c.uPage ? 2u : 1u, Kelto_HashedLocalisedText::GetNumPages()) << c.szName;
        if (c.uPage)
        {
            const Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::GetPage(c.uPage);
            ASSERT_NE(nullptr, pxPage) << c.szName;
            EXPECT_EQ(c.uBufferSize, pxPage->GetStringBufferSize()) << c.szName;
        }
        for (const auto& xText : c.axTexts)
            EXPECT_EQ(xText.second, Text(c.uPage, xText.first)) << c.szName;
        if (c.szReport)
        {
            ASSERT_EQ(1u, xReports.Count()) << c.szName << "\n" << xReports.Text();
            EXPECT_TRUE(xReports.Has(c.szReport)) << c.szName << "\n" << xReports.Text();
        }
        else
        {
            EXPECT_EQ(0u, xReports.Count()) << c.szName << "\n" << xReports.Text();
        }
    }
}

// Version 2 as the level-data files carry it, with a source name and a trailing block, from
// a file on disk; a second chunk of the same page keeps the first one's texts.
TEST_F(HashedLocalisedTextChunkTest, Version2RoundTripAndTheFirstPageStays)
{
    Kelto_TestBytes xBody;
    xBody.U32(uPAGE).U32(30);
    AddString(xBody, 0x11, u"Level One");     // 20 bytes
    AddString(xBody, 0x22, {u'\u00C9', u't', u'\u00E9', u'!'}); // 10 bytes
    xBody.String("levels\\names.txt").U32(6).Bytes(CountingBytes(6, 1));
    Kelto_TestBytes xSecond;
    xSecond.U32(uPAGE).U32(12);
    AddString(xSecond, 0x11, u"Re-do");
    xSecond.String("").U32(0);

    Kelto_TestAssertCapture xReports;
    ChunkFileBuilder xFile;
    xFile.Chunk("HTXT", Count(2), xBody.Get(), 2).Chunk("HTXT", Count(1), xSecond.Get(), 2)
        .Chunk("HTXT", Count(1), MarkerBody(), 1)
        .End();
    ASSERT_TRUE(Load(xFile));

    // The page's second load, within the same bank, is the resource set's one report.
    EXPECT_EQ(1u, xReports.Count()) << xReports.Text();
    EXPECT_TRUE(xReports.Has("Resource already present in this Resource Bank")) << xReports.Text();
    EXPECT_EQ("Level One", Text(uPAGE, 0x11));
    const Kelto_UnicodeChar* wszSecond = Kelto_HashedLocalisedText::GetString(uPAGE, 0x22);
    EXPECT_EQ(std::u16string(u"\u00C9t\u00E9!"), std::u16string(wszSecond ? wszSecond : u""));
    EXPECT_EQ(2, Kelto_HashedLocalisedText::GetNumStrings(uPAGE));
    EXPECT_EQ("ok", Text(uMARKER_PAGE, 1));
}
