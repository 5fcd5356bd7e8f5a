/*
 * Checks glyph lookup, font slots, kerning and the drawing of single glyphs through the static
 * interface of Kelto_Font_System. Each test loads fixture fonts with m_xFonts, which leaves the
 * last accepted font current, and then compares return values, the quads in RecordedQuads and the
 * reports caught by an assert capture. The current font, colour and style are shared static state,
 * so a call that names no font acts on the current one. RecordedQuads has to be cleared before
 * each draw whose quads are counted.
 */
#include "kelto/independent/rendering/kelto_font.h"

#include <gtest/gtest.h>

#include "tests/kelto/independent/rendering/font_fixture.h"

namespace
{

// m_xAsserts is declared after m_xFonts, so it is constructed later and destroyed first. Reports
// from a Load in a test body are therefore captured too.
class FontSystemTest : public ::testing::Test
{
protected:
    FontSystemFixture m_xFonts;
    Kelto_TestAssertCapture m_xAsserts;
};

// Page 0 dense 'A'..'Z'; page 1 sparse over 0x3001..0x30A2; page 2 the one code 0x3046 that
// page 1's range covers but lacks; '?' on page 3.
FixtureFont LookupFont(bool bWithFallback)
{
    FixtureFont x;
    // The two fonts need different names, because loading a name twice is itself reported.
    x.sName = bWithFallback ? "Lookup" : "NoFallback";
    x.axPages.push_back(DensePage('A', 'Z'));
    // The range spans 162 codes but holds only seven, and both of its ends are among them, so the
    // table below can test first, last and inner entries of the search.
    x.axPages.push_back({0x3001, 0x30A2, {0x3001, 0x300C, 0x300D, 0x3042, 0x3044, 0x3063, 0x30A2}});
    x.axPages.push_back({0x3046, 0x3046, {0x3046}});
    // Added last, so pages 0 to 2 have the same index with and without the fallback.
    if (bWithFallback)
        x.axPages.push_back({'?', '?', {'?'}});
    return x;
}

} // namespace

TEST_F(FontSystemTest, GlyphLookupByDensePageSparseSearchNextPageAndFallback)
{
    // Handles follow the load order: NoFallback gets 0 and Lookup gets 1.
    ASSERT_TRUE(m_xFonts.Load({LookupFont(false), LookupFont(true)}));
    const Kelto_Font* pxNoFallback = Kelto_Font_System::GetFont(0);
    const Kelto_Font* pxFont = Kelto_Font_System::GetFont(1);
    ASSERT_TRUE(pxFont && pxNoFallback);
    EXPECT_STREQ(pxFont->m_szFileName, "\\fonts\\Lookup");
    EXPECT_EQ(Kelto_Font_System::GetCurrentFontHandle(), 1);

    struct Case
    {
        Kelto_UnicodeChar c;
        // Flag 0x200 turns the character into upper case before the lookup: 'a' lies outside
        // 'A'..'Z' and gives '?' without it, but finds 'A' on page 0 with it. Codes 13 and 0 give
        // no glyph, no fallback and no report.
        u32 uFlags;
        const Kelto_Font* pxFont;
        int iPage;       // -1: no glyph
        u16 uShown;      // the glyph's character
        bool bReported;  // "Undefined character"
    } axCases[] = {
        {u'A', 0, pxFont, 0, u'A', false},
        {u'M', 0, pxFont, 0, u'M', false},
        {u'Z', 0, pxFont, 0, u'Z', false},
        {0x300D, 0, pxFont, 1, 0x300D, false},
        {0x3063, 0, pxFont, 1, 0x3063, false},
        {0x3001, 0, pxFont, 1, 0x3001, false},
        {0x30A2, 0, pxFont, 1, 0x30A2, false},
        // Inside page 1's range but not on it: the next page has it.
        {0x3046, 0, pxFont, 2, 0x3046, false},
        // Inside page 1's range and on no page: the fallback '?'.
        {0x3050, 0, pxFont, 3, u'?', true},
        {0x3050, 0, pxNoFallback, -1, 0, true},
        {u'a', 0, pxFont, 3, u'?', true},
        {u'a', 0x200, pxFont, 0, u'A', false},
        {13, 0, pxFont, -1, 0, false},
        {0, 0, pxFont, -1, 0, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << (u32)x.c << " flags " << x.uFlags);
        // A new capture for each row keeps a report of one row from counting for the next.
        Kelto_TestAssertCapture xAsserts;
        const Kelto_Font_GlyphPage* pxPage = nullptr;
        const Kelto_Font_CharData* pxGlyph = Kelto_Font_System::GetCharData(x.pxFont, x.c, x.uFlags, &pxPage, true, true);
        if (x.iPage < 0)
            EXPECT_EQ(pxGlyph, nullptr);
        else
        {
            ASSERT_NE(pxGlyph, nullptr);
            EXPECT_EQ(pxGlyph->m_uCharacter, x.uShown);
            // Comparing addresses proves which page was chosen; the glyph's character alone would
            // not.
            EXPECT_EQ(pxPage, &x.pxFont->m_axPages[x.iPage]);
        }
        EXPECT_EQ(xAsserts.Has("Undefined character"), x.bReported);
    }
    // Control codes 10 and 13 count as defined, although code 13 has no glyph above.
    for (const Kelto_UnicodeChar c : {(Kelto_UnicodeChar)10, (Kelto_UnicodeChar)13, (Kelto_UnicodeChar)'Q'})
        EXPECT_TRUE(Kelto_Font_System::IsCharDefined(pxFont, c)) << (u32)c;
    // The fallback does not make a code defined: 0x3050 is drawn as '?' and still answers false.
    EXPECT_FALSE(Kelto_Font_System::IsCharDefined(pxFont, 0x3050));
    EXPECT_FALSE(Kelto_Font_System::IsCharDefined(pxNoFallback, u'?'));
}

TEST_F(FontSystemTest, SeventhFontIsRefusedAndTheSixthStaysCurrent)
{
    std::vector<FixtureFont> axFonts;
    // Slots 0 to 5 take the first six fonts; Slot6 finds no room.
    for (int i = 0; i < 7; ++i)
        axFonts.push_back(AsciiFont("Slot" + std::to_string(i) + ".fnt"));
    // Load still succeeds when a font is refused, so the refusal shows only in the reports and the
    // handles.
    ASSERT_TRUE(m_xFonts.Load(axFonts));
    EXPECT_TRUE(m_xAsserts.Has("Too many fonts loaded. May need to increase KELTO_MAX_FONTS."));
    EXPECT_TRUE(m_xAsserts.Has("ERROR - Could not process new font"));
    EXPECT_EQ(Kelto_Font_System::GetCurrentFontHandle(), 5);
    EXPECT_STREQ(Kelto_Font_System::GetCurrentFont()->m_szFileName, "\\fonts\\Slot5");
    EXPECT_EQ(Kelto_Font_System::FindFontInternal("\\fonts\\Slot6"), KELTO_INVALID_HANDLE);
    // Names are compared without regard to case, and the stored name has lost its ".fnt".
    EXPECT_EQ(Kelto_Font_System::FindFontInternal("\\FONTS\\slot2"), 2);
    EXPECT_EQ(Kelto_Font_System::FindFontByHash(Kelto_GetHashID("\\fonts\\Slot3")), 3);

    // Selection falls back to the default; the default only takes loaded slots.
    Kelto_Font_System::SelectFont(4);
    EXPECT_EQ(Kelto_Font_System::GetCurrentFontHandle(), 4);
    // An invalid handle selects the default font, slot 0, instead of keeping slot 4.
    Kelto_Font_System::SelectFont(KELTO_INVALID_HANDLE);
    EXPECT_EQ(Kelto_Font_System::GetCurrentFontHandle(), 0);
    EXPECT_TRUE(m_xAsserts.Has("Trying to revert to default font."));
    Kelto_Font_System::SetDefaultFont(7);
    EXPECT_TRUE(m_xAsserts.Has("No font available for selection with that handle! Ignoring."));
    EXPECT_EQ(Kelto_Font_System::GetDefaultFontHandle(), 0);

    Kelto_Font_System::DeleteAllFonts();
    EXPECT_FALSE(Kelto_Font_System::AreFontsAvailable());
    // With no font left the height is 0.
    EXPECT_EQ(Kelto_Font_System::GetFontHeight(), 0.0f);
}

TEST_F(FontSystemTest, AFontOfALoadedNameIsReportedAndStillAdded)
{
    // The extension is dropped from the stored name, so these two files collide as
    // "\\fonts\\Twice".
    ASSERT_TRUE(m_xFonts.Load({AsciiFont("Twice.fnt"), AsciiFont("Twice.tga")}));
    EXPECT_TRUE(m_xAsserts.Has("Font '\\fonts\\Twice' already exists."));
    EXPECT_EQ(Kelto_Font_System::GetCurrentFontHandle(), 1);
}

TEST_F(FontSystemTest, KerningPairsAndTablesThatRunPastTheArray)
{
    // A kerning index points at a count in auKerning, followed by that many pairs of next
    // character and offset. Offsets are signed values kept in u16, hence the casts: -3 is stored
    // as 65533.
    FixtureFont x = AsciiFont("Kerned");
    // Kerning indices of 'A', 'B', 'C' ('A' - 0x20 = 33 on the dense page).
    x.axPages[0].auKerningIndices.assign(95, KELTO_FONT_NO_KERNING);
    x.axPages[0].auKerningIndices['A' - 0x20] = 0;
    // Index 40 lies beyond the 7 values, so not even the count can be read.
    x.axPages[0].auKerningIndices['B' - 0x20] = 40;
    // Nine pairs would need 18 values after index 5, and only one is there.
    x.axPages[0].auKerningIndices['C' - 0x20] = 5;
    // At 0: two pairs for 'A'; at 5: a count of 9 pairs that runs past the 7 values.
    x.auKerning = {2, 'V', (u16)-3, 'W', (u16)-2, 9, 'A'};
    ASSERT_TRUE(m_xFonts.Load({x}));

    EXPECT_EQ(Kelto_Font_System::GetKerning(u'A', u'V', 1.0f), -3.0f);
    // The offset grows with the scale: -2 x 2 = -4.
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'A', u'W', 2.0f), -4.0f);
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'A', u'X', 1.0f), 0.0f);
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'D', u'V', 1.0f), 0.0f);
    // A missing pair ('A','X') and a character without an index ('D') are normal cases and stay
    // silent.
    EXPECT_EQ(m_xAsserts.Count(), 0u);
    // Index 40 and the 9 pairs at 5 reach past the array: no kerning, reported once for the font.
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'B', u'A', 1.0f), 0.0f);
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'C', u'A', 1.0f), 0.0f);
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'B', u'A', 1.0f), 0.0f);
    EXPECT_EQ(m_xAsserts.Count(), 1u);
    EXPECT_TRUE(m_xAsserts.Has("kerning values"));

    // "AV" is 10 + 10 - 3 wide; a line feed starts a line without kerning across it.
    EXPECT_EQ(Kelto_Font_System::GetStringWidth(u"AV", 1.0f), 17.0f);
    // The width is that of the widest line: four glyphs of 10 less 3 for each of the two "AV"
    // pairs is 34, and "VA" has no pair.
    EXPECT_EQ(Kelto_Font_System::GetStringWidth("AVAV\nA", 1.0f), 34.0f);
    // The limit of 3 characters covers 'A', the line feed and one 'V', so both lines are 10 wide;
    // the whole text would give 30.
    EXPECT_EQ(Kelto_Font_System::GetStringWidth(u"A\nVVV", 1.0f, 3), 10.0f);
}

TEST_F(FontSystemTest, ASecondKerningTableReplacesTheFirst)
{
    FixtureFont x = AsciiFont("Rekerned");
    x.axPages[0].auKerningIndices.assign(95, KELTO_FONT_NO_KERNING);
    x.axPages[0].auKerningIndices['A' - 0x20] = 0;
    x.auKerning = {1, 'V', (u16)-3};
    ASSERT_TRUE(m_xFonts.Load({x}));
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'A', u'V', 1.0f), -3.0f);
    std::vector<u16> auSecond = {1, 'V', (u16)-6};
    // A second table is reported by an assert, yet the call succeeds and the new offsets apply.
    EXPECT_TRUE(Kelto_Font_System::SetKerningData(std::move(auSecond)));
    EXPECT_TRUE(m_xAsserts.Has("!pxFont->m_pxKerningData"));
    EXPECT_EQ(Kelto_Font_System::GetKerning(u'A', u'V', 1.0f), -6.0f);
    // A size of 3 shows that the table was replaced; appending would give 6.
    EXPECT_EQ(Kelto_Font_System::GetCurrentFont()->m_auKerning.size(), 3u);
}

TEST_F(FontSystemTest, DrawGlyphClipsTextureCoordinatesInProportionAndDrawsShadows)
{
    ASSERT_TRUE(m_xFonts.Load({AsciiFont("Clip")}));
    const Kelto_Font* pxFont = Kelto_Font_System::GetCurrentFont();
    EXPECT_EQ(Kelto_Font_System::GetFontHeight(), 10.0f);
    const Kelto_Font_GlyphPage* pxPage = nullptr;
    const Kelto_Font_CharData* pxGlyph = Kelto_Font_System::GetCharData(pxFont, u'M', 0, &pxPage, true, true);
    ASSERT_TRUE(pxGlyph);
    const float fU0 = pxGlyph->m_fU;
    // The glyph is 10 x 10 pixels, so it spans 10/65536 of the texture across and 10/16 = 0.625 of
    // it down.
    const float fUW = 10.0f / 65536.0f;
    const float fVH = 10.0f / 16.0f;
    const Kelto_Rect xClip(100.0f, 100.0f, 200.0f, 200.0f);

    struct Case
    {
        float fX, fY;
        bool bDrawn;
        // The defaults let the rows that draw nothing leave out the expected rectangle. In the row
        // at 195, 196 the clip ends at 200, so 5 of 10 pixels remain across and 4 of 10 down,
        // which gives the factors 1/2 and 0.4.
        float fX0 = 0, fX1 = 0, fY0 = 0, fY1 = 0, fU0 = 0, fU1 = 0, fV0 = 0, fV1 = 0;
    } axCases[] = {
        {150, 150, true, 150, 160, 150, 160, fU0, fU0 + fUW, pxGlyph->m_fV, pxGlyph->m_fV + fVH},
        // Half outside on the left and on the top: the texture rectangle loses its half.
        {95, 150, true, 100, 105, 150, 160, fU0 + fUW / 2, fU0 + fUW, pxGlyph->m_fV, pxGlyph->m_fV + fVH},
        {150, 95, true, 150, 160, 100, 105, fU0, fU0 + fUW, pxGlyph->m_fV + fVH / 2, pxGlyph->m_fV + fVH},
        {195, 196, true, 195, 200, 196, 200, fU0, fU0 + fUW / 2, pxGlyph->m_fV, pxGlyph->m_fV + fVH * 0.4f},
        // Wholly outside, also when only touching an edge.
        {90, 150, false},
        {200, 150, false},
        {150, 300, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << x.fX << ", " << x.fY);
        RecordedQuads().clear();
        EXPECT_EQ(Kelto_Font_System::DrawGlyph(&xClip, x.fX, x.fY, 1.0f, 0, pxGlyph, pxPage), x.bDrawn);
        // Fatal on a mismatch, since the code below indexes the first quad.
        ASSERT_EQ(RecordedQuads().size(), x.bDrawn ? 1u : 0u);
        if (!x.bDrawn)
            continue;
        const RecordedQuad& q = RecordedQuads()[0];
        EXPECT_FLOAT_EQ(q.fX0, x.fX0);
        EXPECT_FLOAT_EQ(q.fX1, x.fX1);
        EXPECT_FLOAT_EQ(q.fY0, x.fY0);
        EXPECT_FLOAT_EQ(q.fY1, x.fY1);
        EXPECT_FLOAT_EQ(q.fU0, x.fU0);
        EXPECT_FLOAT_EQ(q.fU1, x.fU1);
        EXPECT_FLOAT_EQ(q.fV0, x.fV0);
        EXPECT_FLOAT_EQ(q.fV1, x.fV1);
        EXPECT_EQ(q.iTexture, pxPage->m_iTextureID);
    }
    // A null glyph is refused even with a valid page.
    EXPECT_FALSE(Kelto_Font_System::DrawGlyph(nullptr, 10, 10, 1.0f, 0, nullptr, pxPage));

    // Shadows: black at 160 or 64 of the text's alpha, 1.5 pixels right and down, drawn first.
    struct Shadow
    {
        // When both shadow bits are set (0x6000), the fainter shadow of 0x4000 wins.
        u32 uStyle;
        u32 uColour;
        // The shadow follows the text's own alpha: at 0x80, about half, 160 becomes 80.
        u32 uShadowAlpha;
    } axShadows[] = {{0x2000, 0xFF336699, 160}, {0x4000, 0xFF336699, 64}, {0x6000, 0xFF336699, 64},
                     {0x2000, 0x80336699, 80}};
    for (const Shadow& x : axShadows)
    {
        RecordedQuads().clear();
        // DrawGlyph takes no colour or style argument; it uses the current ones, so both must be
        // set before the call.
        Kelto_Font_System::SetCurrentColour(x.uColour);
        Kelto_Font_System::SetCurrentStyle(x.uStyle);
        EXPECT_TRUE(Kelto_Font_System::DrawGlyph(nullptr, 10, 20, 1.0f, 0, pxGlyph, pxPage));
        ASSERT_EQ(RecordedQuads().size(), 2u);
        // Only the top byte is set, which is black with the shadow's alpha: 160 gives 0xA0000000.
        EXPECT_EQ(RecordedQuads()[0].uColour, x.uShadowAlpha << 24) << std::hex << x.uStyle;
        EXPECT_EQ(RecordedQuads()[0].fX0, 11.5f);
        EXPECT_EQ(RecordedQuads()[0].fY0, 21.5f);
        EXPECT_EQ(RecordedQuads()[1].uColour, x.uColour);
        EXPECT_EQ(RecordedQuads()[1].fX0, 10.0f);
    }
}
