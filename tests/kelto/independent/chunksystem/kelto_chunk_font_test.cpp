/*
 * Checks that font and kerning chunks become fonts with pages, glyphs and kerning values, and that
 * bad versions and counts are refused. The Write helpers lay out the chunks field by field, Load
 * passes them through the loader, and FontTargetDouble takes the place of the font system. The
 * reader asks that double for texture indices and gives it finished fonts. A kerning chunk goes to
 * the font added last, so the order of chunks in a file matters.
 */
#include "kelto/independent/chunksystem/kelto_chunk_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

// The font system with its six slots; "known.tga" is in the texture table as 12, other
// textures load as 50 upward.
class FontTargetDouble : public Kelto_Chunk_FontTarget
{
public:
    // The reader finds its target through this installed pointer, so the double must exist before
    // a load, and its destructor must clear the pointer again.
    FontTargetDouble() { Install(this); }
    ~FontTargetDouble() override { Install(nullptr); }
    s32 GetTextureIndex(u32 uHash) override { return uHash == Kelto_GetHashID_NoExtension("known.tga") ? 12 : -1; }
    s32 LoadTexture(const char* szName) override
    {
        m_asLoaded.push_back(szName);
        // The name is already in the list here, so the first loaded texture gets 50, the second
        // 51. The list is not emptied between loads, so the numbers go on rising within a test.
        return 50 + (s32)m_asLoaded.size() - 1;
    }
    bool AddFont(std::unique_ptr<Kelto_Font>& rpxFont) override
    {
        // A refused font is not moved from, so it stays with the caller, which is how the reader's
        // report for a seventh font is provoked.
        if (m_apxFonts.size() == 6)
            return false;
        m_apxFonts.push_back(std::move(rpxFont));
        return true;
    }
    Kelto_Font* GetCurrentFont() override { return m_apxFonts.empty() ? nullptr : m_apxFonts.back().get(); }

    std::vector<std::unique_ptr<Kelto_Font>> m_apxFonts;
    std::vector<std::string> m_asLoaded;
};

// What WriteFont stores for one page. The glyph count is taken from the vector, so it matches the
// glyphs written.
struct Page
{
    const char* szTexture;
    u32 uWidth;
    u32 uHeight;
    std::vector<Kelto_FontGlyph> axGlyphs;
};

// Names have a fixed size in the chunk: shorter ones are filled up with zeros, and longer ones are
// cut. A name of exactly KELTO_FONT_NAME_BYTES is therefore stored without a closing zero.
void WriteName(Kelto_Chunk_Stream& s, const std::string& sName)
{
    std::string sBytes = sName;
    sBytes.resize(KELTO_FONT_NAME_BYTES, '\0');
    s.Write(KELTO_FONT_NAME_BYTES, sBytes.data());
}

// Writes a whole font chunk. The default uPageCount means the true number of pages; another value
// is stored as it is, which lets a test claim more pages than follow.
void WriteFont(Kelto_Chunk_Stream& s, u32 v, const std::string& sName, const std::vector<Page>& axPages,
               u32 uPageCount = 0xFFFFFFFFu)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'O', 'N', 'T'), v, 0);
    WriteName(s, sName);
    s << 14.0f << (uPageCount == 0xFFFFFFFFu ? (u32)axPages.size() : uPageCount);
    // Version 4 has a flag here that version 3 lacks, and two more floats in each glyph below,
    // making a glyph 24 bytes instead of 16.
    if (v == 4)
        s << true;
    for (const Page& p : axPages)
    {
        WriteName(s, p.szTexture);
        // 99 is not a texture index any test expects back: the index comes from looking up or
        // loading the texture's name.
        s << (s32)99 << (s32)-7 << (u16)'A' << (u16)'Z' << p.uWidth << p.uHeight << (u32)p.axGlyphs.size();
        for (const Kelto_FontGlyph& g : p.axGlyphs)
        {
            s << g.m_fU << g.m_fV << g.m_fWidth;
            if (v == 4)
                s << g.m_afUnused[0] << g.m_afUnused[1];
            s << g.m_uCharacter << g.m_uKerningIndex;
        }
    }
    s.EndChunk();
}

void WriteKerning(Kelto_Chunk_Stream& s, u32 v, const std::vector<u16>& auValues)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'T', 'K'), v, 0);
    s << (u32)auValues.size();
    for (u16 u : auValues)
        s << u;
    s.EndChunk();
}

Kelto_FontGlyph Glyph(float fU, float fV)
{
    Kelto_FontGlyph g;
    g.m_fU = fU;
    g.m_fV = fV;
    g.m_fWidth = 3.0f;
    g.m_afUnused[0] = 4.0f;
    g.m_afUnused[1] = 5.0f;
    // Stored as 65534, which shows that the top bit of a character code survives the round trip.
    g.m_uCharacter = (u16)-2;
    g.m_uKerningIndex = 9;
    return g;
}

class FontChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }

    ScratchFolder m_xFolder;
    FontTargetDouble m_xFonts;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(FontChunkTest, BothVersionsReadNamePagesAndGlyphsWithTheHalfTexelShift)
{
    // Both passes share one font double, so page2.tga is loaded once per version: it gets 50 in
    // the version 3 pass and 51 in the version 4 pass.
    for (const u32 v : {3u, 4u})
    {
        SCOPED_TRACE(v);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            WriteFont(s, v, "Body.large.fnt",
                      {{"known.tga", 256, 128, {Glyph(0.5f, 0.25f), Glyph(1.0f, 1.0f)}}, {"page2.tga", 0, 0, {Glyph(0.5f, 0.25f)}}});
        }));
        // The loader reports a body read short or long.
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        const Kelto_Font& f = *m_xFonts.GetCurrentFont();
        // The stored name is cut at its first dot, so ".large" goes as well as ".fnt", and the
        // folder is put in front.
        EXPECT_STREQ(f.m_szFileName, "\\fonts\\Body");
        EXPECT_EQ(f.m_fHeight, 14.0f);
        EXPECT_EQ(f.m_fScale, 1.0f);
        EXPECT_EQ(f.m_bFlag, v == 4);
        ASSERT_EQ(f.m_axPages.size(), 2u);
        const Kelto_FontPage& p = f.m_axPages[0];
        EXPECT_STREQ(p.m_szTextureName, "known.tga");
        EXPECT_EQ(p.m_iTextureID, 12);
        EXPECT_EQ(p.m_cFirst, u'A');
        EXPECT_EQ(p.m_cLast, u'Z');
        ASSERT_EQ(p.m_axGlyphs.size(), 2u);
        const Kelto_FontGlyph& g = p.m_axGlyphs[0];
        // Half a texel is taken off each coordinate: 0.5 - 0.5 / 256 = 0.498046875 across, and
        // 0.25 - 0.5 / 128 = 0.24609375 down. Both are exact in binary, so plain equality holds.
        EXPECT_EQ(g.m_fU, 0.498046875f);
        EXPECT_EQ(g.m_fV, 0.24609375f);
        EXPECT_EQ(g.m_fWidth, 3.0f);
        // A version-3 glyph is 16 bytes: the second and third further floats are not stored.
        EXPECT_EQ(g.m_afUnused[0], v == 4 ? 4.0f : 0.0f);
        EXPECT_EQ(g.m_afUnused[1], v == 4 ? 5.0f : 0.0f);
        EXPECT_EQ(g.m_uCharacter, (u16)-2);
        EXPECT_EQ(g.m_uKerningIndex, 9);
        // A texture not in the table is loaded; a page of size 0 is not shifted.
        EXPECT_EQ(f.m_axPages[1].m_iTextureID, 50 + (s32)v - 3);
        EXPECT_EQ(f.m_axPages[1].m_axGlyphs[0].m_fU, 0.5f);
        EXPECT_EQ(f.m_axPages[1].m_axGlyphs[0].m_fV, 0.25f);
    }
}

TEST_F(FontChunkTest, NamesWithoutTheirZeroAreCutAndASeventhFontIsReported)
{
    // Fills the whole field, leaving no room for a zero.
    const std::string sLong(KELTO_FONT_NAME_BYTES, 'n');
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        for (u32 u = 0; u < 7; ++u)
            WriteFont(s, 4, u == 0 ? sLong : "Font" + std::to_string(u), {{sLong.c_str(), 16, 16, {}}});
    }));
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("ERROR - Could not process new font"));
    ASSERT_EQ(m_xFonts.m_apxFonts.size(), 6u);
    const Kelto_Font& f = *m_xFonts.m_apxFonts[0];
    EXPECT_EQ(std::string(f.m_axPages[0].m_szTextureName), std::string(KELTO_FONT_NAME_BYTES - 1, 'n'));
    // The folder prefix takes 7 characters and the closing zero one more, so KELTO_FONT_NAME_BYTES
    // - 8 characters of the name are left.
    EXPECT_EQ(std::string(f.m_szFileName), "\\fonts\\" + std::string(KELTO_FONT_NAME_BYTES - 8, 'n'));
    EXPECT_STREQ(m_xFonts.m_apxFonts[5]->m_szFileName, "\\fonts\\Font5");
}

TEST_F(FontChunkTest, KerningGoesToTheLastFontAndOtherVersionsAreReportedAndRead)
{
    // The version 1 kerning chunk is reported yet still read into A. B then gets two kerning
    // chunks: the second is reported because B already has values, and it replaces them, so {4}
    // becomes {5, 6}.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteFont(s, 4, "A", {});
        WriteKerning(s, 1, {1, 2, 3});
        WriteFont(s, 4, "B", {});
        WriteKerning(s, 0, {4});
        WriteKerning(s, 0, {5, 6});
    }));
    EXPECT_EQ(m_xAsserts.Count(), 2u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Unsupported version number"));
    EXPECT_TRUE(m_xAsserts.Has("!pxFont->m_pxKerningData"));
    EXPECT_EQ(m_xFonts.m_apxFonts[0]->m_auKerning, (std::vector<u16>{1, 2, 3}));
    EXPECT_EQ(m_xFonts.m_apxFonts[1]->m_auKerning, (std::vector<u16>{5, 6}));
}

TEST_F(FontChunkTest, OtherVersionsAndCountsBeyondTheChunkAreRefused)
{
    struct Case
    {
        const char* szReport;
        std::function<void(Kelto_Chunk_Stream&)> fnWrite;
    };
    // A version 3 page without glyphs is its name plus 24 bytes. The 124 bytes left are thus a
    // single page, while the header claims three.
    const Case axCases[] = {
        {"Unsupported version number", [](Kelto_Chunk_Stream& s) { WriteFont(s, 2, "A", {}); }},
        {"Font chunk: 3 pages do not fit the 124 bytes left",
         [](Kelto_Chunk_Stream& s) { WriteFont(s, 3, "A", {{"t.tga", 8, 8, {}}}, 3); }},
        {"Font chunk: 2 glyphs do not fit the 16 bytes left",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(KELTO_CHUNK_ID('F', 'O', 'N', 'T'), 3, 0);
             WriteName(s, "A");
             s << 14.0f << 1u;
             WriteName(s, "t.tga");
             // The last value claims two glyphs, but only one follows: three floats and two 16-bit
             // values, 16 bytes.
             s << 0 << 0 << (u16)0 << (u16)0 << 8u << 8u << 2u;
             s << 0.0f << 0.0f << 0.0f << (s16)0 << (s16)0;
             s.EndChunk();
         }},
        {"Font kerning chunk: 1000 values do not fit the 2 bytes left",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'T', 'K'), 0, 0);
             // 1000 values would take 2000 bytes, and one 2-byte value is there.
             s << 1000u << (u16)1;
             s.EndChunk();
         }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szReport);
        Kelto_TestAssertCapture xAsserts;
        m_xFonts.m_apxFonts.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            c.fnWrite(s);
            // A good font after the bad chunk shows that the loader goes on at the next chunk,
            // wherever the reader stopped in this one.
            WriteFont(s, 4, "After", {});
        }));
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        ASSERT_EQ(m_xFonts.m_apxFonts.size(), 1u);
        EXPECT_STREQ(m_xFonts.m_apxFonts[0]->m_szFileName, "\\fonts\\After");
    }
}
