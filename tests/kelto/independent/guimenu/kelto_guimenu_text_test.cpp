/*
 * Checks how menu texts are read, stored, measured, scrolled and printed. TextObject writes a text
 * block for a given version, and the fixture's Read passes it through the factory into a page that
 * the fixture keeps. The other tests build elements directly, mostly placed in a fixed rectangle
 * by Setup. All glyphs of the usual test font are 10 pixels wide, so the expected positions follow
 * from character counts. Rendering is observed through the print recorder, which accumulates
 * prints until Take empties it, and time moves when a test steps the clock.
 */
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_texttestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Element_Text Text;
typedef Kelto_TestGUIPlaced<Text> PlacedText;

// The page that SetUp fills. Blocks from version 6 on store this ID, while a version 4 block
// stores none and is still expected to find its localised text here.
const u32 TEXT_PAGE = Text::DEFAULT_TEXT_PAGE;
const u32 TEXT_ID = 0x7E57;
const u32 TEXT_STATE = 0x2;
// Registered with glyphs 0 wide, so a text in it measures nothing whatever its length.
const char* const ZERO_WIDTH_FONT = "GUITestZeroFont";

// Narrows by a plain cast, so it suits the ASCII texts used here. A null pointer gives an empty
// string, the same result as an empty text.
std::string Narrow(const Kelto_UnicodeChar* wsz)
{
    std::string s;
    for (; wsz && *wsz; ++wsz)
        s += (char)*wsz;
    return s;
}

// A text object of the version with the fields each version carries.
struct TextFields
{
    u32 uVersion = 12;
    const char* szText = "Hello";
    u32 uTextID = 0;
    // 0xFFFFFFFF means the real length of szText. Another value is written as it stands, which
    // lets a test store a count that disagrees with the characters behind it.
    u32 uCharacterCount = 0xFFFFFFFF;
    bool bDepthField = false;
    const char* szFont = KELTO_TEST_GUI_FONT;
};

Kelto_TestBytes TextObject(const TextFields& f)
{
    const u32 v = f.uVersion;
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, v).Get()).Bytes(Kelto_TestGUIElementHead().Get());
    // The element's own text has three forms: a string before version 4, a count with 16-bit
    // characters in versions 4 and 5, and nothing from version 6, where the text ID is the only
    // source.
    if (v < 4)
        x.String(f.szText);
    else if (v < 6)
    {
        const u32 n = (u32)std::strlen(f.szText);
        x.U32(f.uCharacterCount == 0xFFFFFFFF ? n : f.uCharacterCount);
        // Writes the real n characters without a terminator, whatever count went before them.
        for (u32 u = 0; u < n; ++u)
            x.U16((u16)f.szText[u]);
    }
    if (v >= 6)
        x.U32(TEXT_PAGE);
    if (v >= 2)
        x.U32(f.uTextID);
    // Older blocks name the font and newer ones carry the hash of that name, so both must end in
    // the same font hash.
    if (v < 8)
        x.String(f.szFont);
    else
        x.U32(Kelto_GetHashID(f.szFont));
    if (v >= 1)
        x.F32(1.25f);
    if (v >= 3)
        x.U32(0x4);
    if (v >= 5)
        x.F32(50.0f);
    if (v >= 7)
        x.F32(1.5f);
    if (v >= 10)
        x.F32(3.0f).F32(4.0f);
    x.U32(0);
    if (v >= 11)
        x.U8(1).U32(0).F32(0.0f).U8(1).U32(20).F32(0.0f).U32(0).U8(0).F32(0.0f).F32(0.0f).U8(0).F32(0.0f).F32(0.0f);
    if (v >= 12)
    {
        // This byte says whether depth-field settings follow. The 0.75 behind it is the value the
        // test later expects in m_fGeneralValue.
        x.U8(f.bDepthField ? 1 : 0);
        if (f.bDepthField)
            x.U32(0).F32(0.75f).U8(1).F32(0.05f).U8(0).F32(0.3f).F32(0.5f).F32(0).F32(0).F32(0).F32(1).F32(1.0f).U8(0)
                .F32(0.015f).F32(0).F32(0).F32(0).F32(1);
    }
    return x;
}
} // namespace

class GUIMenuTextTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        Kelto_GUIMenu_System::SetScreenSize(800, 600);
        // Starts from an empty font system, so the three fonts added next are the ones the tests
        // find by name.
        Kelto_Font_System::DeleteAllFonts();
        Kelto_TestGUIAddFont(KELTO_TEST_GUI_FONT, false);
        Kelto_TestGUIAddFont(KELTO_TEST_GUI_DF_FONT, true);
        Kelto_TestGUIAddFont(ZERO_WIDTH_FONT, false, 0.0f);
        // Must exist before the text page is added, since its constructor brings up the file
        // access and resource systems the pages live in.
        m_pxTextSystems = std::make_unique<Kelto_TestGUITextSystems>();
        Kelto_TestGUIAddTextPage(TEXT_PAGE, {{TEXT_ID, "Localised"}});
    }
    void TearDown() override
    {
        // Releases in the reverse order of need: the pages with the elements read into them go
        // first, while the text systems, fonts and clock they may use are still up.
        m_apxPages.clear();
        m_pxTextSystems.reset();
        Kelto_Font_System::DeleteAllFonts();
        m_pxClock.reset();
        GUIMenuConsoleTest::TearDown();
    }

    // Reads one object as the part list of a fresh page. The page stays in m_apxPages, so rpx
    // remains usable until TearDown, even after further reads. rpx is set whether or not the read
    // succeeds, and is null when the page received no part.
    bool Read(const Kelto_TestBytes& xObject, Text*& rpx, u32* puLeft = nullptr)
    {
        m_apxPages.push_back(std::make_unique<Kelto_TestGUIObject>(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page"));
        Kelto_TestGUIObject& rxPage = *m_apxPages.back();
        const bool b = Kelto_TestGUIRead(Kelto_TestBytes().U32(1).Bytes(xObject.Get()),
                                         [&](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Factory::ReadContainerParts(s, &rxPage); },
                                         puLeft);
        rpx = rxPage.GetContainerPartCount() ? static_cast<Text*>(rxPage.GetContainerPart(0)) : nullptr;
        return b;
    }

    // A text of the test font in a 200 x 30 rectangle at (100, 50).
    static void Setup(PlacedText& rx, const char* szText, u32 uFlags = 0)
    {
        rx.Place(Kelto_Rect(100, 50, 300, 80));
        rx.SetFont(KELTO_TEST_GUI_FONT);
        rx.SetTextRenderFlags(uFlags);
        rx.SetText(Kelto_String(szText));
    }

    std::unique_ptr<Kelto_TestClock> m_pxClock;
    std::unique_ptr<Kelto_TestGUITextSystems> m_pxTextSystems;
    std::vector<std::unique_ptr<Kelto_TestGUIObject>> m_apxPages;
    // A direct member, so its hook is installed before SetUp and removed after TearDown. Prints
    // pile up across renders, so a test must call Take before counting those of a later one.
    Kelto_TestGUITextPrints m_xPrints;
};

TEST_F(GUIMenuTextTest, TextBlocksOfEachVersionAreReadThroughTheFactory)
{
    struct Case
    {
        TextFields xFields;
        std::string sText;
        f32 fScale;
        u32 uFlags;
        f32 fScrollRate;
        f32 fLineSpacing;
        f32 fXOffset;
        bool bEffects;
    };
    auto F = [](u32 v, u32 uTextID = 0) {
        TextFields f;
        f.uVersion = v;
        f.uTextID = uTextID;
        return f;
    };
    // Expected values show what each version falls back to. Versions 0, 3 and 4 come out with flag
    // 0x80 added, so a stored 0x4 reads as 0x84, while version 5 gives plain 0x4. Version 4 with
    // an ID stores "Hello" too, yet the localised text wins. Version 10 without an ID has no text
    // at all.
    const std::vector<Case> axCases = {
        {F(0), "Hello", 1.0f, 0x8080, 0.0f, 1.0f, 0.0f, false},
        {F(3), "Hello", 1.25f, 0x84, 0.0f, 1.0f, 0.0f, false},
        {F(4, TEXT_ID), "Localised", 1.25f, 0x84, 0.0f, 1.0f, 0.0f, false},
        {F(5), "Hello", 1.25f, 0x4, 50.0f, 1.0f, 0.0f, false},
        {F(10), "", 1.25f, 0x4, 50.0f, 1.5f, 3.0f, false},
        {F(12, TEXT_ID), "Localised", 1.25f, 0x4, 50.0f, 1.5f, 3.0f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xFields.uVersion);
        Text* px = nullptr;
        // Starts at a value other than the expected 0, so the check below proves that the count
        // was written and the whole block consumed.
        u32 uLeft = 99;
        ASSERT_TRUE(Read(TextObject(c.xFields), px, &uLeft));
        EXPECT_EQ(uLeft, 0u);
        ASSERT_TRUE(px);
        EXPECT_EQ(Narrow(px->GetText()), c.sText);
        EXPECT_EQ(px->GetFontHash(), Kelto_GetHashID(KELTO_TEST_GUI_FONT));
        EXPECT_EQ(px->GetFontScale(), c.fScale);
        EXPECT_EQ(px->GetTextRenderFlags(), c.uFlags);
        EXPECT_EQ(px->GetScrollRate(), c.fScrollRate);
        EXPECT_EQ(px->GetLineSpacing(), c.fLineSpacing);
        EXPECT_EQ(px->GetTextXOffset(), c.fXOffset);
        EXPECT_EQ(px->HasSpecialEffects(), c.bEffects);
    }

    // Depth-field settings on a depth-field font are read; on another font they are reported
    // and read past.
    TextFields xDF = F(12);
    xDF.bDepthField = true;
    xDF.szFont = KELTO_TEST_GUI_DF_FONT;
    Text* px = nullptr;
    u32 uLeft = 99;
    ASSERT_TRUE(Read(TextObject(xDF), px, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    ASSERT_TRUE(px->GetDFSettings());
    EXPECT_EQ(px->GetDFSettings()->m_fGeneralValue, 0.75f);
    {
        Kelto_TestAssertCapture xAsserts;
        xDF.szFont = KELTO_TEST_GUI_FONT;
        // The read still succeeds with nothing left over, so the settings' bytes are consumed
        // although no settings are kept.
        ASSERT_TRUE(Read(TextObject(xDF), px, &uLeft));
        EXPECT_EQ(uLeft, 0u);
        EXPECT_FALSE(px->GetDFSettings());
        EXPECT_TRUE(xAsserts.Has("Failed to create depth field font settings for text element 'Object'"));
    }

    // A character count the bytes left cannot hold is refused.
    Kelto_TestAssertCapture xAsserts;
    TextFields xHuge = F(4);
    // Only the five characters of "Hello" and a few fields follow this count, far fewer than it
    // promises.
    xHuge.uCharacterCount = 0x7FFFFFFF;
    EXPECT_FALSE(Read(TextObject(xHuge), px));
    // The refused element is still in its page, so px is valid here, but it holds no text of its
    // own.
    EXPECT_EQ(px->GetOwnText(), nullptr);
    EXPECT_TRUE(xAsserts.Has("characters do not fit"));
}

TEST_F(GUIMenuTextTest, SetTextReusesABufferThatHoldsTheText)
{
    Text xText;
    xText.SetText(u"Hello");
    const Kelto_UnicodeChar* pwcFirst = xText.GetOwnText();
    // Capacity counts the terminator: "Hello" needs 5 + 1 = 6. "Hi" needs 3 and fits, so the
    // pointer and the 6 stay, while the 13 characters further down need 14 and force a larger
    // buffer.
    EXPECT_EQ(xText.GetTextCapacity(), 6u);
    xText.SetText(u"Hi");
    EXPECT_EQ(xText.GetOwnText(), pwcFirst);
    EXPECT_EQ(xText.GetTextCapacity(), 6u);
    EXPECT_EQ(Narrow(xText.GetText()), "Hi");
    xText.SetText(u"A longer text");
    EXPECT_EQ(xText.GetTextCapacity(), 14u);
    EXPECT_EQ(Narrow(xText.GetText()), "A longer text");
    {
        Kelto_TestAssertCapture xAsserts;
        // The cast picks the overload taking a character pointer, as a bare nullptr does not say
        // which one is meant. The null is reported and the earlier text is kept.
        xText.SetText(static_cast<const Kelto_UnicodeChar*>(nullptr));
        EXPECT_TRUE(xAsserts.Has("Kelto_GUIMenu_Element_Text::SetText - wszTextString == NULL."));
        EXPECT_EQ(Narrow(xText.GetText()), "A longer text");
    }
    // A text ID frees the own text; an element without either is empty.
    xText.SetTextID(TEXT_ID);
    EXPECT_EQ(xText.GetOwnText(), nullptr);
    EXPECT_EQ(Narrow(xText.GetText()), "Localised");
    EXPECT_FALSE(xText.IsEmpty());
    Text xEmpty;
    xEmpty.SetText(u"");
    EXPECT_TRUE(xEmpty.IsEmpty());

    // A copy takes the source's own text when it has one, else its text ID.
    Text xOwn, xFromOwn, xFromID;
    xOwn.SetText(u"Own");
    xOwn.SetFontScale(2.0f);
    xOwn.SetScrollRate(7.0f);
    xFromOwn.Copy(&xOwn);
    EXPECT_EQ(Narrow(xFromOwn.GetOwnText()), "Own");
    // The copy must have a buffer of its own, so that changing or destroying one element leaves
    // the other's text alone.
    EXPECT_NE(xFromOwn.GetOwnText(), xOwn.GetOwnText());
    EXPECT_EQ(xFromOwn.GetFontScale(), 2.0f);
    EXPECT_EQ(xFromOwn.GetScrollRate(), 7.0f);
    xFromID.SetText(u"Replaced");
    // By now xText has only a text ID, so copying it must also drop the "Replaced" text, which
    // would otherwise remain as own text.
    xFromID.Copy(&xText);
    EXPECT_EQ(xFromID.GetOwnText(), nullptr);
    EXPECT_EQ(xFromID.GetTextID(), TEXT_ID);
}

// Say prints its argument to the console and succeeds, and that output becomes the own text, shown
// ahead of the text ID. The ID is kept underneath, so when Fail returns false the own text is
// freed and "Localised" reappears.
TEST_F(GUIMenuTextTest, TheUpdateCommandsOutputBecomesTheTextAndAFailureShowsTheTextIDAgain)
{
    Text xText;
    xText.SetTextID(TEXT_ID);
    xText.SetUpdateCommand("GUITest.Say", "Live value");
    xText.Update(0.02f);
    EXPECT_EQ(Narrow(xText.GetOwnText()), "Live value");
    EXPECT_EQ(Narrow(xText.GetText()), "Live value");

    xText.SetUpdateCommand("GUITest.Fail", "");
    xText.Update(0.02f);
    EXPECT_EQ(xText.GetOwnText(), nullptr);
    EXPECT_EQ(Narrow(xText.GetText()), "Localised");
}

TEST_F(GUIMenuTextTest, BoundsAndHitsFollowTheAlignmentOfTheText)
{
    struct Case
    {
        const char* szName;
        u32 uFlags;
        f32 fBoundsLeft;
        f32 fHitX;
        bool bInside;
    };
    // "12345678" is 80 wide in the 200-wide rectangle from x = 100.
    const std::vector<Case> axCases = {
        {"centred: 60 right, 10 inside the left edge is outside", 0x4, 160.0f, 110.0f, false},
        {"centred: on the text", 0x4, 160.0f, 170.0f, true},
        {"right-aligned", 0x8, 220.0f, 215.0f, false},
        {"left", 0x0, 100.0f, 110.0f, true},
        {"left: past the text", 0x0, 100.0f, 185.0f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PlacedText xText;
        Setup(xText, "12345678", c.uFlags);
        // Setting up the text only marks the layout as changed. Asking for the bounds lays it out
        // and clears the mark.
        EXPECT_TRUE(xText.IsLayoutChanged());
        const Kelto_Rect xBounds = xText.GetBoundingRect();
        EXPECT_FALSE(xText.IsLayoutChanged());
        EXPECT_FLOAT_EQ(xBounds.x0, c.fBoundsLeft);
        EXPECT_FLOAT_EQ(xBounds.x1 - xBounds.x0, 80.0f);
        EXPECT_EQ(xText.IsInside(Kelto_Vector_2(c.fHitX, 60.0f)), c.bInside);
        xText.SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
        // One pixel inside the text's left edge, a point that would hit if the element were
        // visible, so the miss comes from the hidden flag.
        EXPECT_FALSE(xText.IsInside(Kelto_Vector_2(c.fBoundsLeft + 1.0f, 60.0f)));
    }
}

TEST_F(GUIMenuTextTest, AWideTextScrollsInALoopAndANarrowOneNeverDoes)
{
    // 80 wide in 200: no scroll whatever the rate.
    PlacedText xNarrow;
    Setup(xNarrow, "12345678");
    xNarrow.SetScrollRate(50.0f);
    for (u32 u = 0; u < 3; ++u)
    {
        m_pxClock->StepFrames(1, 0.1f);
        xNarrow.Render(TEXT_STATE);
        EXPECT_FALSE(xNarrow.IsScrollingThisFrame());
        EXPECT_EQ(xNarrow.GetScrollPosition(), 0.0f);
    }
    EXPECT_EQ(m_xPrints.Take().size(), 3u);

    // 300 wide in 200 at 50 pixels a second, x offset 10: it starts at -10 and wraps at 300
    // + 70 (the separator's seven characters).
    PlacedText xWide;
    Setup(xWide, "123456789012345678901234567890");
    xWide.SetScrollRate(50.0f);
    xWide.SetTextXOffset(10.0f);
    m_pxClock->StepFrames(1, 0.1f);
    xWide.Render(TEXT_STATE);
    EXPECT_EQ(xWide.GetScrollPosition(), -10.0f);
    EXPECT_FALSE(xWide.IsScrollingThisFrame());
    // Discards the first frame's print, so the next Take holds the second frame alone.
    m_xPrints.Take();
    m_pxClock->StepFrames(1, 0.1f);
    xWide.Render(TEXT_STATE);
    EXPECT_TRUE(xWide.IsScrollingThisFrame());
    EXPECT_NEAR(xWide.GetScrollPosition(), -5.0f, 1e-3);
    const std::vector<Kelto_TestGUITextPrints::Printed> ax = m_xPrints.Take();
    // A scrolling frame prints the text, the separator and the text again, so the loop has no gap.
    // At position -5 they start at 5, 5 + 300 = 305 and 305 + 70 = 375.
    ASSERT_EQ(ax.size(), 3u);
    EXPECT_EQ(ax[1].sText, "  ---  ");
    EXPECT_NEAR(ax[0].xPrint.fX, 5.0f, 1e-3);
    EXPECT_NEAR(ax[1].xPrint.fX, 305.0f, 1e-3);
    EXPECT_NEAR(ax[2].xPrint.fX, 375.0f, 1e-3);
    // Of these two bits, 0x100 must be set and 0x4, the centring flag, must be clear.
    EXPECT_EQ(ax[0].xPrint.uFlags & 0x104u, 0x100u);
    // 75 more frames of 5 pixels: -5 + 375 = 370 wraps to 0.
    for (u32 u = 0; u < 76; ++u)
    {
        m_pxClock->StepFrames(1, 0.1f);
        xWide.Render(TEXT_STATE);
    }
    // The 76th frame adds 5 after the wrap. The tolerance is wider than before because rounding
    // adds up over the many steps.
    EXPECT_NEAR(xWide.GetScrollPosition(), 5.0f, 1e-2);
    m_xPrints.Take();

    // The page's initialisation starts the scroll again.
    Kelto_Message_GUIMenu_Notify xInit;
    xInit.uType = 7;
    xWide.Whisper(&xInit);
    // The restart goes to 0, not to the -10 that the first render gave.
    EXPECT_EQ(xWide.GetScrollPosition(), 0.0f);

    // A font without widths makes a loop without length: reported, and the text stands still.
    PlacedText xFlat;
    Setup(xFlat, "1234");
    xFlat.SetFont(ZERO_WIDTH_FONT);
    xFlat.SetScrollRate(50.0f);
    // The text and separator both measure 0, so the loop length is 0 + 0, while the offset of 300
    // lies beyond the 200-wide rectangle.
    xFlat.SetTextXOffset(300.0f);
    Kelto_TestAssertCapture xAsserts;
    for (u32 u = 0; u < 3; ++u)
    {
        m_pxClock->StepFrames(1, 0.1f);
        xFlat.Render(TEXT_STATE);
        EXPECT_FALSE(xFlat.IsScrollingThisFrame());
    }
    EXPECT_EQ(xFlat.GetScrollPosition(), 0.0f);
    EXPECT_TRUE(xAsserts.Has("tiny or zero (invalid) argument to fmodf"));
}

TEST_F(GUIMenuTextTest, TheDrawPrintsWithItsColourModeAndClipUnlessTransparent)
{
    struct Case
    {
        const char* szName;
        u32 eMode;
        f32 fAlpha;
        bool bDrawn;
    };
    // Alpha 0 suppresses the print in modes 5 and 1 but not in mode 2, so transparency is judged
    // together with the mode.
    const std::vector<Case> axCases = {
        {"mode 5 with alpha 0", 5, 0.0f, false},
        {"mode 1 with alpha 0", 1, 0.0f, false},
        {"mode 2 with alpha 0", 2, 0.0f, true},
        {"mode 5 opaque", 5, 1.0f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PlacedText xText;
        Setup(xText, "Text");
        xText.SetTranslucencyMode(c.eMode);
        const Kelto_RGBA xColour(1.0f, 0.5f, 0.0f, c.fAlpha);
        xText.SetColour(&xColour);
        xText.Render(TEXT_STATE);
        const std::vector<Kelto_TestGUITextPrints::Printed> ax = m_xPrints.Take();
        ASSERT_EQ(ax.size(), c.bDrawn ? 1u : 0u);
        if (!c.bDrawn)
            continue;
        EXPECT_EQ(ax[0].iDrawMode, (s32)c.eMode);
        // The mask removes the top byte and leaves red, green and blue: 1.0 becomes FF, 0.5
        // becomes 80 and 0 stays 00.
        EXPECT_EQ(ax[0].xPrint.uColour & 0x00FFFFFFu, 0x00FF8000u);
        EXPECT_EQ(ax[0].xPrint.uFlags, 0x100u);
    }

    // Clipped by the parent: the clip rectangle is printed into, cut to the element's.
    Kelto_TestGUIClippingParent xParent(Kelto_Rect(0, 60, 800, 600));
    PlacedText* pxText = new PlacedText;
    xParent.AddToThisContainer(pxText);
    Setup(*pxText, "Clipped");
    pxText->SetClipToParent(true);
    pxText->SetTextXOffset(4.0f);
    // Has to come after Setup, which overwrites all the render flags.
    pxText->SetTextRenderFlag(0x80, true);
    pxText->Render(TEXT_STATE);
    const std::vector<Kelto_TestGUITextPrints::Printed> ax = m_xPrints.Take();
    ASSERT_EQ(ax.size(), 1u);
    // The element spans y 50 to 80 and the parent begins at 60. The print rectangle takes the
    // parent's 60, and the clip rectangle the element's 50.
    EXPECT_EQ(ax[0].xPrint.xRect.y0, 60.0f);
    EXPECT_TRUE(ax[0].xPrint.bClip);
    EXPECT_EQ(ax[0].xPrint.xClip.y0, 50.0f);
    // An x offset drops the wrap flag.
    EXPECT_EQ(ax[0].xPrint.uFlags, 0x100u);
    EXPECT_EQ(ax[0].xPrint.fX, 4.0f);
}
