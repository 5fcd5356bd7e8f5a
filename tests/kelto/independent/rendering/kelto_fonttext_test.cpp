#include "kelto/independent/rendering/kelto_fonttext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kelto/independent/camera/kelto_camera.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/rendering/font_fixture.h"

namespace
{

// ASCII and a few Japanese characters, all 10 pixels wide and 10 high.
FixtureFont LayoutFont()
{
    FixtureFont x = AsciiFont("Layout");
    x.axPages.push_back({0x3001, 0x3063, {0x3001, 0x300C, 0x300D, 0x3042, 0x3063}});
    return x;
}

class FontTextTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_xFonts.Load({LayoutFont()})); }

    // The quads of one drawing.
    std::vector<RecordedQuad> Draw(const std::u16string& sText, const Kelto_Rect* pxRect, float fX, float fY,
                                   float fSpacing, u32 uFlags, const s32* piCursor = nullptr)
    {
        RecordedQuads().clear();
        Kelto_Font_System::DrawText(sText.c_str(), pxRect, fX, fY, fSpacing, 1.0f, 0xFFFFFFFF, uFlags, piCursor);
        return RecordedQuads();
    }

    Kelto_TestClock m_xClock;
    FontSystemFixture m_xFonts;
    Kelto_TestAssertCapture m_xAsserts;
};

const RecordedQuad* FindQuad(const std::vector<RecordedQuad>& axQuads, u32 c, u32 uNth = 0)
{
    for (const RecordedQuad& q : axQuads)
        if (QuadCharacter(q) == c && uNth-- == 0)
            return &q;
    return nullptr;
}

} // namespace

TEST_F(FontTextTest, BreakLineCases)
{
    struct Case
    {
        const char16_t* wszText;
        float fWidth;
        bool bJapanese;
        u32 uNext;
        float fLineWidth;
        s32 iWords;
        bool bHyphenated;
    } axCases[] = {
        {u"HELLO WORLD", 80, false, 6, 50, 1, false},
        // An overlong first word is cut where a '-' still fits.
        {u"ABCDEFGHIJ", 45, false, 3, 40, 1, true},
        {u"ABCDEFGHIJ", 45, true, 1, 10, 1, false},
        // One character wider than the line still makes a line of its own.
        {u"AB", 5, false, 1, 10, 1, false},
        {u" ", 5, false, 1, 0, 0, false},
        // A line feed ends the line; spaces at the start of the next are skipped.
        {u"AB\n  CD", 1e30f, false, 5, 20, 1, false},
        {u"AB-CDEF", 45, false, 3, 30, 1, false},
        {u"A B", 1e30f, false, 3, 30, 2, false},
        // Japanese, lines of at most 3.5 characters: the break after the second character
        // moves forward when the third may not start a line or the second may not end one.
        {u"\u3042\u3042\u3042\u3042", 35, true, 2, 20, 2, false},
        {u"\u3042\u3042\u3063\u3042", 35, true, 1, 10, 1, false},
        {u"\u3042\u3042\u300D\u3042", 35, true, 1, 10, 1, false},
        {u"\u3042\u300C\u3042\u3042", 35, true, 1, 10, 1, false},
        {u"\u3042AB\u3042", 35, true, 1, 10, 1, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "case " << (&x - axCases));
        Kelto_LocalisedText::SetCurrentLanguage(x.bJapanese ? 7 : 0);
        float fLineWidth = -1.0f;
        s32 iWords = -1;
        bool bHyphenated = !x.bHyphenated;
        const Kelto_UnicodeChar* pcNext =
            Kelto_Font_System::BreakLine(x.wszText, x.fWidth, 1.0f, &fLineWidth, &iWords, &bHyphenated);
        EXPECT_EQ((u32)(pcNext - x.wszText), x.uNext);
        EXPECT_EQ(fLineWidth, x.fLineWidth);
        EXPECT_EQ(iWords, x.iWords);
        EXPECT_EQ(bHyphenated, x.bHyphenated);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u);
}

TEST_F(FontTextTest, JustificationSpreadsTheFreeWidthOverTheGapsOfFullLinesOnly)
{
    const Kelto_Rect xRect(0, 0, 90, 600);
    const u32 uFlags = 0x80 | 0x100 | 0x800;
    // "AA BB CC " is 80 wide with 3 words: 10 spare pixels, 5 at each gap.
    std::vector<RecordedQuad> axQuads = Draw(u"AA BB CC DD", &xRect, 0, 0, 1, uFlags);
    ASSERT_TRUE(FindQuad(axQuads, 'B') && FindQuad(axQuads, 'C') && FindQuad(axQuads, 'D', 1));
    EXPECT_EQ(FindQuad(axQuads, 'B')->fX0, 35.0f);
    EXPECT_EQ(FindQuad(axQuads, 'C')->fX0, 70.0f);
    EXPECT_EQ(FindQuad(axQuads, 'C', 1)->fX0, 80.0f);
    // The last line is not justified.
    EXPECT_EQ(FindQuad(axQuads, 'D')->fX0, 0.0f);
    EXPECT_EQ(FindQuad(axQuads, 'D')->fY0, 10.0f);
    EXPECT_EQ(FindQuad(axQuads, 'D', 1)->fX0, 10.0f);

    // A line ended by a line feed, and the only line, stay as they are.
    for (const std::u16string sText : {u"AA BB CC\nDD", u"AA BB"})
    {
        axQuads = Draw(sText, &xRect, 0, 0, 1, uFlags);
        ASSERT_TRUE(FindQuad(axQuads, 'B'));
        EXPECT_EQ(FindQuad(axQuads, 'B')->fX0, 30.0f);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u);

    // 10.5 spare pixels: 5 and 5 at the two word gaps leave half a pixel for the trailing space,
    // a gap with no word left after it. It is reported and the rest of the line drawn unjustified.
    const Kelto_Rect xWider(0, 0, 90.5f, 600);
    axQuads = Draw(u"AA BB CC DD", &xWider, 0, 0, 1, uFlags);
    ASSERT_TRUE(FindQuad(axQuads, 'C', 1) && FindQuad(axQuads, ' ', 2));
    EXPECT_EQ(FindQuad(axQuads, 'C', 1)->fX0, 80.0f);
    EXPECT_EQ(FindQuad(axQuads, ' ', 2)->fX0, 90.0f);
    EXPECT_EQ(FindQuad(axQuads, 'D')->fX0, 0.0f);
    EXPECT_EQ(m_xAsserts.Count("iNumWordsRemaining"), 1u);
}

TEST_F(FontTextTest, AlignmentWithAndWithoutTheRectangle)
{
    const Kelto_Rect xRect(0, 100, 800, 200);
    struct Case
    {
        const char16_t* wszText;
        u32 uFlags;
        bool bRect;
        float fX, fY;
        float fFirstX, fFirstY;
    } axCases[] = {
        {u"AB", 0x20, false, 0, 300, 0, 290},
        {u"AB\nCD", 0x20, false, 0, 300, 0, 280},
        {u"AB", 0x20 | 0x100, true, 0, 0, 0, 190},
        {u"AB", 0x40, false, 0, 300, 0, 295},
        {u"AB", 0x40 | 0x100, true, 0, 0, 0, 145},
        {u"AB", 0x100, true, 7, 3, 7, 103},
        {u"AB", 0x4, false, 400, 0, 390, 0},
        {u"AB", 0x4 | 0x100, true, 0, 0, 390, 100},
        {u"AB", 0x8, false, 400, 0, 380, 0},
        {u"AB", 0x8 | 0x100, true, 0, 0, 780, 100},
        // Normalised coordinates are fractions of the 800 x 600 screen.
        {u"AB", 0x1, false, 0.5f, 0.5f, 400, 300},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "case " << (&x - axCases));
        const std::vector<RecordedQuad> axQuads = Draw(x.wszText, x.bRect ? &xRect : nullptr, x.fX, x.fY, 1, x.uFlags);
        ASSERT_FALSE(axQuads.empty());
        EXPECT_EQ(axQuads[0].fX0, x.fFirstX);
        EXPECT_EQ(axQuads[0].fY0, x.fFirstY);
    }
}

TEST_F(FontTextTest, TheSizePrefixScalesTheWholeTextAndIsDrawn)
{
    const std::u16string sText = u"\uE0002\uE000AB";
    EXPECT_EQ(Kelto_Font_System::ParseSizePrefix(sText.c_str()), 2.0f);
    const std::vector<RecordedQuad> axQuads = Draw(sText, nullptr, 100, 0, 1, 0);
    ASSERT_EQ(axQuads.size(), 5u);
    EXPECT_EQ(QuadCharacter(axQuads[0]), 0xE000u);
    EXPECT_EQ(QuadCharacter(axQuads[1]), (u32)'2');
    const RecordedQuad* pxA = FindQuad(axQuads, 'A');
    ASSERT_TRUE(pxA);
    EXPECT_EQ(pxA->fX0, 120.0f);
    EXPECT_EQ(pxA->fX1 - pxA->fX0, 20.0f);
    EXPECT_EQ(pxA->fY1 - pxA->fY0, 20.0f);
    EXPECT_EQ(Kelto_Font_System::GetTextWidth(sText.c_str(), nullptr, 1.0f, 0), 60.0f);
    EXPECT_EQ(Kelto_Font_System::GetTextHeight(sText.c_str(), nullptr, 1.0f, 1.0f, 0), 20.0f);

    // An unclosed prefix is reported and uses what it read.
    EXPECT_EQ(Kelto_Font_System::ParseSizePrefix(u"\uE0003"), 3.0f);
    EXPECT_EQ(Kelto_Font_System::ParseSizePrefix(u"\uE0001234567890\uE000"), 123456789.0f);
    EXPECT_TRUE(m_xAsserts.Has("Expected KELTO_FONT_SIZE_SPECIAL_CHAR"));
    EXPECT_EQ(Kelto_Font_System::ParseSizePrefix(u"\uE0001.5\uE000"), 1.5f);
}

TEST_F(FontTextTest, TheCursorShowsAsAnUnderscoreAndBlinksEvery512Milliseconds)
{
    const s32 iAtStart = 0;
    const s32 iAtB = 1;
    ASSERT_TRUE(Kelto_Font_System::IsCursorBlinkOn());
    std::vector<RecordedQuad> axQuads = Draw(u"", nullptr, 50, 60, 1, 0, &iAtStart);
    ASSERT_EQ(axQuads.size(), 1u);
    EXPECT_EQ(QuadCharacter(axQuads[0]), (u32)'_');
    EXPECT_EQ(axQuads[0].fX0, 50.0f);
    axQuads = Draw(u"AB", nullptr, 50, 60, 1, 0, &iAtB);
    ASSERT_EQ(axQuads.size(), 3u);
    EXPECT_EQ(QuadCharacter(axQuads[2]), (u32)'_');
    EXPECT_EQ(axQuads[2].fX0, 60.0f);
    RecordedQuads().clear();
    EXPECT_TRUE(Kelto_Font_System::DrawText(nullptr, nullptr, 5, 5, 1, 1, 0xFFFFFFFF, 0, &iAtStart));
    EXPECT_EQ(RecordedQuads().size(), 1u);

    m_xClock.StepFrames(4, 0.128f);
    EXPECT_FALSE(Kelto_Font_System::IsCursorBlinkOn());
    EXPECT_TRUE(Draw(u"", nullptr, 50, 60, 1, 0, &iAtStart).empty());
    EXPECT_EQ(Draw(u"AB", nullptr, 50, 60, 1, 0, &iAtB).size(), 2u);
    m_xClock.StepFrames(4, 0.128f);
    EXPECT_TRUE(Kelto_Font_System::IsCursorBlinkOn());
    EXPECT_EQ(Draw(u"", nullptr, 50, 60, 1, 0, &iAtStart).size(), 1u);
    EXPECT_FALSE(Kelto_Font_System::DrawText(nullptr, nullptr, 5, 5, 1, 1, 0xFFFFFFFF, 0, nullptr));
}

TEST_F(FontTextTest, MeasuredBlocksMatchTheDrawnOnesAndLayoutOnlyDrawsNothing)
{
    const Kelto_Rect xNarrow(0, 0, 25, 600);
    struct Case
    {
        const char16_t* wszText;
        const Kelto_Rect* pxRect;
        float fSpacing;
        u32 uFlags;
        float fWidth, fHeight;
    } axCases[] = {
        {u"AB\nCDEF\nG", nullptr, 1.5f, 0, 40, 40},
        // Wrapped at 25 pixels: "A-", "B-", "CD", "EF".
        {u"ABCD EF", &xNarrow, 1.0f, 0x80 | 0x100, 20, 40},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "case " << (&x - axCases));
        EXPECT_EQ(Kelto_Font_System::GetTextWidth(x.wszText, x.pxRect, 1.0f, x.uFlags), x.fWidth);
        EXPECT_EQ(Kelto_Font_System::GetTextHeight(x.wszText, x.pxRect, x.fSpacing, 1.0f, x.uFlags), x.fHeight);
        const std::vector<RecordedQuad> axQuads = Draw(x.wszText, x.pxRect, 0, 0, x.fSpacing, x.uFlags);
        ASSERT_FALSE(axQuads.empty());
        float fX0 = 1e9f, fY0 = 1e9f, fX1 = -1e9f, fY1 = -1e9f;
        // Spaces at a break are drawn too, but show nothing.
        for (const RecordedQuad& q : axQuads)
        {
            if (QuadCharacter(q) == ' ')
                continue;
            fX0 = std::min(fX0, q.fX0);
            fY0 = std::min(fY0, q.fY0);
            fX1 = std::max(fX1, q.fX1);
            fY1 = std::max(fY1, q.fY1);
        }
        EXPECT_EQ(fX1 - fX0, x.fWidth);
        EXPECT_EQ(fY1 - fY0, x.fHeight);
        RecordedQuads().clear();
        EXPECT_FALSE(Kelto_Font_System::DrawText(x.wszText, x.pxRect, 0, 0, x.fSpacing, 1.0f, 0xFFFFFFFF,
                                                 x.uFlags | 0x400));
        EXPECT_TRUE(RecordedQuads().empty());
    }
    const Kelto_Rect xEmpty(10, 10, 10, 50);
    EXPECT_EQ(Kelto_Font_System::GetTextWidth(u"AB", &xEmpty, 1.0f, 0), 0.0f);
    EXPECT_TRUE(m_xAsserts.Has("Invalid clip-rectangle"));
    const Kelto_Rect xNegative(10, 10, 0, 50);
    EXPECT_EQ(Kelto_Font_System::GetTextHeight(u"AB", &xNegative, 1.0f, 1.0f, 0), 0.0f);
    EXPECT_TRUE(m_xAsserts.Has("Invalid Rectangle"));
}

TEST_F(FontTextTest, FormattedPrintsCutAt255CharactersAndOutsideTextIsNotAFormat)
{
    RecordedQuads().clear();
    EXPECT_TRUE(Kelto_Font_System::Printf(0, 0, 1.0f, 0xFFFFFFFF, 0x1000, "%s=%d", "AB", 7));
    EXPECT_EQ(RecordedQuads().size(), 4u);
    // Without the format flag the text is drawn as it stands.
    RecordedQuads().clear();
    EXPECT_TRUE(Kelto_Font_System::Printf(0, 0, 1.0f, 0xFFFFFFFF, 0, "%s%n%d"));
    EXPECT_EQ(RecordedQuads().size(), 6u);
    // A narrow text in a rectangle is formatted once, never again as a wide format.
    RecordedQuads().clear();
    const Kelto_Rect xRect(0, 0, 800, 600);
    EXPECT_TRUE(Kelto_Font_System::PrintfInRect(&xRect, 0, 0, 1.0f, 1.0f, 0xFFFFFFFF, 0x1000, "%s", "%s%s%n"));
    EXPECT_EQ(RecordedQuads().size(), 6u);
    RecordedQuads().clear();
    const std::string sLong(300, 'A');
    EXPECT_TRUE(Kelto_Font_System::Printf(0, 0, 1.0f, 0xFFFFFFFF, 0x1000, "%s", sLong.c_str()));
    // Only what fits on the 800-pixel screen is drawn of the 255 characters.
    EXPECT_EQ(RecordedQuads().size(), 80u);
    EXPECT_EQ(Kelto_Font_System::GetTextWidth(std::u16string(255, u'A').c_str(), nullptr, 1.0f, 0), 2550.0f);
}

TEST_F(FontTextTest, AClipInScreenFractionsCutsTheGlyphsInPixels)
{
    // The right half of the 800 x 600 screen, in fractions.
    const Kelto_Rect xHalf(0.5f, 0.0f, 1.0f, 1.0f);
    struct
    {
        float fX;
        size_t uGlyphs;
        float fFirstLeft;
    } const axCases[] = {
        {0.6f, 3, 480.0f},  // wholly inside
        {0.49f, 3, 400.0f}, // the first glyph is cut at the clip's left edge
        {0.3f, 0, 0.0f},    // wholly left of it
    };
    for (const auto& r : axCases)
    {
        const std::vector<RecordedQuad> axQuads = Draw(u"abc", &xHalf, r.fX, 0.5f, 1.0f, KELTO_FONT_NORMALISED);
        ASSERT_EQ(r.uGlyphs, axQuads.size()) << r.fX;
        if (r.uGlyphs)
        {
            EXPECT_FLOAT_EQ(r.fFirstLeft, axQuads[0].fX0) << r.fX;
        }
    }
}

// Viewport coordinates reach the screen through the current camera's rectangle; plain normalised
// ones by the screen's size alone, and pixels stay as they are.
TEST_F(FontTextTest, ViewportCoordinatesMapThroughTheCurrentCamerasRectangle)
{
    Kelto_Rect xScreen;
    Kelto_Font_System::ToScreenCoordinates(&xScreen, nullptr, nullptr, nullptr, 0);
    const float fW = xScreen.x1 - xScreen.x0, fH = xScreen.y1 - xScreen.y0;
    ASSERT_GT(fW, 0.0f);
    const Kelto_Camera_Viewport xWas = Kelto_Camera::GetViewport();
    Kelto_Camera::SetViewport(0.5f, 0.25f, 0.5f, 0.75f);
    struct Case
    {
        const char* szName;
        u32 uFlags;
        float fX, fY;
    };
    const Case axCases[] = {
        {"pixels", 0, 0.5f, 0.5f},
        {"normalised", KELTO_FONT_NORMALISED, 0.5f * fW, 0.5f * fH},
        {"viewport", KELTO_FONT_CAMERA_VIEWPORT, fW * (0.5f * 0.5f + 0.5f), fH * (0.25f * 0.5f + 0.75f)},
        {"viewport and normalised", KELTO_FONT_CAMERA_VIEWPORT | KELTO_FONT_NORMALISED, fW * (0.5f * 0.5f + 0.5f),
         fH * (0.25f * 0.5f + 0.75f)},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        const Kelto_Rect xIn = {0.0f, 0.0f, 1.0f, 1.0f};
        Kelto_Rect xOut;
        float fX = 0.5f, fY = 0.5f;
        Kelto_Font_System::ToScreenCoordinates(&xOut, &fX, &fY, &xIn, c.uFlags);
        EXPECT_FLOAT_EQ(fX, c.fX);
        EXPECT_FLOAT_EQ(fY, c.fY);
        if (c.uFlags & KELTO_FONT_CAMERA_VIEWPORT)
        {
            EXPECT_FLOAT_EQ(xOut.x0, 0.5f * fW);
            EXPECT_FLOAT_EQ(xOut.x1, fW);
            EXPECT_FLOAT_EQ(xOut.y0, 0.75f * fH);
            EXPECT_FLOAT_EQ(xOut.y1, fH);
        }
    }
    Kelto_Camera::SetViewport(xWas);
}
