/*
 * Checks an object that picks one of several texts by comparing a console variable with each
 * entry's value. Most tests run the same chain: bytes are built for a chosen version, read through
 * the factory into a page, then Update selects an entry and Render prints it, and the recorded
 * prints are compared. Other tests build the object directly to exercise its entry array and its
 * drawing. The console variable, the font list and the current depth-field settings are shared
 * state, so the fixture sets them up before each test. Update has to run before Render, since the
 * selection is made there.
 */
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_texttestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Element_StatusText StatusText;
typedef Kelto_TestGUIPlaced<StatusText> PlacedStatus;

const u32 STATUS_PAGE = 0x5A5A;
const u32 STATUS_TEXT_A = 0xA, STATUS_TEXT_B = 0xB;
// Passed to Render and also given to the alpha modifier, so that the modifier applies to the state
// being drawn.
const u32 STATUS_STATE = 0x2;

// One entry as a test states it; StatusObject adds the page and a white or tinted colour around
// it.
struct EntryBytes
{
    // As the case table shows, 0 matches any value, 1 is equal, 2 greater, 3 greater or equal, 4
    // less and 6 not equal; 5 holds when both sides are equal.
    u32 eComparison;
    // The right-hand side of the comparison: with comparison 2 and 0 here, a status of 3 matches
    // because 3 > 0.
    s32 iValue;
    u32 uTextID;
};

// A status text object of the version: header, blocks, entries, an empty child list, and the
// reveal and depth-field switches of the versions that have them.
Kelto_TestBytes StatusObject(u32 v, const std::vector<EntryBytes>& axEntries, bool bDepthField = false,
                             const char* szFont = KELTO_TEST_GUI_FONT, u32 uCount = 0xFFFFFFFF)
{
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT, v).Get()).Bytes(Kelto_TestGUIElementHead().Get());
    // Up to version 1 the font is stored as its name, from version 2 on as the hash of that name.
    if (v >= 2)
        x.U32(Kelto_GetHashID(szFont));
    else
        x.String(szFont);
    x.F32(1.5f).U32(0x40).Bytes(Kelto_TestGUIVarBlock("GUITest.Status").Get());
    // The default of uCount stands for the true number of entries. Any other value is written as
    // it is, so a test can claim more entries than follow.
    x.U32(uCount == 0xFFFFFFFF ? (u32)axEntries.size() : uCount);
    for (const EntryBytes& e : axEntries)
    {
        x.U32(e.eComparison).S32(e.iValue);
        // Version 0 has no page ID in its entries; the object read from it gets MENU_TEXT_PAGE
        // instead.
        if (v >= 1)
            x.U32(STATUS_PAGE);
        x.U32(e.uTextID).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    }
    x.U32(0);
    if (v >= 3)
        x.U8(1).U32(0).F32(0.5f).U8(1).U32(20).F32(0.0f).U32(0).U8(0).F32(0.0f).F32(0.0f).U8(0).F32(0.0f).F32(0.0f);
    if (v >= 4)
    {
        // With the switch on, a block of 97 bytes follows and ends the object; with it off, this
        // byte is the last.
        x.U8(bDepthField ? 1 : 0);
        if (bDepthField)
        {
            // Version 2: tolerance 0.75, then the rest at their defaults, the drop shadow on.
            x.U32(2).F32(0.75f).U8(1).F32(0.05f).U8(0).F32(0.3f).F32(0.5f);
            x.F32(0).F32(0).F32(0).F32(1).F32(1.0f).U8(0).F32(0.015f).F32(0).F32(0).F32(0).F32(1);
            x.U8(1).F32(2.0f).F32(3.0f).F32(0.3f).F32(0.6f).F32(0).F32(0).F32(0).F32(1).U8(0);
        }
    }
    return x;
}
} // namespace

class GUIMenuStatusTextTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        // The variable is bound to the member by address, so a test changes the status by
        // assigning m_iStatus. The values used, up to 1000, stay within the range given here.
        Kelto_CommandConsole::AddVar_Int(u"GUITest.Status", &m_iStatus, -1000, 1000);
        Kelto_Font_System::DeleteAllFonts();
        Kelto_TestGUIAddFont(KELTO_TEST_GUI_FONT, false);
        Kelto_TestGUIAddFont(KELTO_TEST_GUI_DF_FONT, true);
        m_pxTextSystems = std::make_unique<Kelto_TestGUITextSystems>();
        Kelto_TestGUIAddTextPage(STATUS_PAGE, {{STATUS_TEXT_A, "A"}, {STATUS_TEXT_B, "B"}});
        // The same text ID as on STATUS_PAGE but with other words, so the printed text tells which
        // page an entry was looked up on.
        Kelto_TestGUIAddTextPage(StatusText::MENU_TEXT_PAGE, {{STATUS_TEXT_A, "menu A"}});
        // The current settings are global; resetting them keeps one test's depth-field values out
        // of the next.
        Kelto_Font_DFSettings::GetCurrent() = Kelto_Font_DFSettings();
    }
    void TearDown() override
    {
        // The pages go first, because they hold the objects that were read, and those refer to the
        // fonts and text systems torn down after them.
        m_apxPages.clear();
        m_pxTextSystems.reset();
        Kelto_Font_System::DeleteAllFonts();
        m_pxClock.reset();
        GUIMenuConsoleTest::TearDown();
    }

    // Reads one object into a page of its own; its result, and the object read.
    bool Read(const Kelto_TestBytes& xObject, StatusText*& rpx, u32* puLeft = nullptr)
    {
        // Each read gets a new page that lives until TearDown, so a pointer from an earlier read
        // stays valid. Growing the vector moves only the owning pointers, not the pages.
        m_apxPages.push_back(std::make_unique<Kelto_TestGUIObject>(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page"));
        Kelto_TestGUIObject& rxPage = *m_apxPages.back();
        // The leading 1 is the part count that ReadContainerParts expects ahead of the object.
        const bool b = Kelto_TestGUIRead(Kelto_TestBytes().U32(1).Bytes(xObject.Get()),
                                         [&](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Factory::ReadContainerParts(s, &rxPage); },
                                         puLeft);
        // Set from the page whatever the result was, so a test can inspect an object left by a
        // failed read; null if the page got none. The cast checks nothing, so xObject must
        // describe a status text.
        rpx = rxPage.GetContainerPartCount() ? static_cast<StatusText*>(rxPage.GetContainerPart(0)) : nullptr;
        return b;
    }

    int m_iStatus = 0;
    std::unique_ptr<Kelto_TestClock> m_pxClock;
    std::unique_ptr<Kelto_TestGUITextSystems> m_pxTextSystems;
    std::vector<std::unique_ptr<Kelto_TestGUIObject>> m_apxPages;
    Kelto_TestGUITextPrints m_xPrints;
};

TEST_F(GUIMenuStatusTextTest, TheFirstEntryWhoseComparisonHoldsGivesTheText)
{
    struct Case
    {
        const char* szName;
        std::vector<EntryBytes> axEntries;
        int iValue;
        std::vector<std::string> asPrinted;
    };
    // Order matters as well as the comparison: in the fourth case both entries match 5, and the
    // first wins. In the last, 5 != 5 fails and 5 != 4 holds, which gives B.
    const std::vector<Case> axCases = {
        {"3 is greater than 0", {{1, 0, STATUS_TEXT_A}, {2, 0, STATUS_TEXT_B}}, 3, {"B"}},
        {"0 equals 0", {{1, 0, STATUS_TEXT_A}, {2, 0, STATUS_TEXT_B}}, 0, {"A"}},
        {"-1 matches neither", {{1, 0, STATUS_TEXT_A}, {2, 0, STATUS_TEXT_B}}, -1, {}},
        {"comparison 0 matches every value first", {{0, 99, STATUS_TEXT_A}, {1, 5, STATUS_TEXT_B}}, 5, {"A"}},
        {"greater or equal", {{3, 5, STATUS_TEXT_A}}, 5, {"A"}},
        {"less", {{4, 5, STATUS_TEXT_A}, {5, 5, STATUS_TEXT_B}}, 5, {"B"}},
        {"not equal", {{6, 5, STATUS_TEXT_A}, {6, 4, STATUS_TEXT_B}}, 5, {"B"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        StatusText* px = nullptr;
        ASSERT_TRUE(Read(StatusObject(5, c.axEntries), px));
        ASSERT_TRUE(px);
        m_iStatus = c.iValue;
        px->Update(0.02f);
        EXPECT_EQ(px->GetCurrentValue(), c.iValue);
        px->Render(STATUS_STATE);
        // Taking the texts also empties the record, so the case that expects no print is not
        // handed the text of the case before it.
        EXPECT_EQ(m_xPrints.TakeTexts(), c.asPrinted);
        // The selection is made again each frame: 1000 matches none of the first three cases.
        m_iStatus = 1000;
        px->Update(0.02f);
        // Selects the first three cases, where 1000 fails "equals 0" and passes "greater than 0",
        // leaving B current. The case with a single entry starts with comparison 3, so the test
        // stops before touching a second entry.
        if (c.axEntries[0].eComparison == 1 && c.axEntries[1].eComparison == 2 && c.axEntries[1].iValue == 0)
        {
            EXPECT_EQ(px->GetCurrentTextID(), STATUS_TEXT_B);
        }
    }
}

TEST_F(GUIMenuStatusTextTest, StatusBlocksOfEachVersionAreReadAndCountsTheBytesCannotHoldAreRefused)
{
    StatusText* px = nullptr;
    // Starts at a value the checks do not accept, so a read that never reports its remaining bytes
    // cannot pass as complete.
    u32 uLeft = 99;

    // Version 0: the font by name, entries from the page named "menu".
    ASSERT_TRUE(Read(StatusObject(0, {{1, 0, STATUS_TEXT_A}}), px, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(px->GetFontHash(), Kelto_GetHashID(KELTO_TEST_GUI_FONT));
    EXPECT_EQ(px->GetFontScale(), 1.5f);
    EXPECT_EQ(px->GetTextRenderFlags(), 0x40u);
    ASSERT_EQ(px->GetTextEntryCount(), 1u);
    EXPECT_EQ(px->GetTextEntry(0)->uTextPage, 0x0033155Fu);
    px->Update(0.02f);
    px->Render(STATUS_STATE);
    EXPECT_EQ(m_xPrints.TakeTexts(), (std::vector<std::string>{"menu A"}));
    EXPECT_FALSE(px->HasSpecialEffects());

    // Version 4 on a depth-field font: reveal and depth-field settings read.
    ASSERT_TRUE(Read(StatusObject(4, {{1, 0, STATUS_TEXT_A}}, true, KELTO_TEST_GUI_DF_FONT), px, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_TRUE(px->HasSpecialEffects());
    ASSERT_TRUE(px->GetDFSettings());
    EXPECT_EQ(px->GetDFSettings()->m_fGeneralValue, 0.75f);
    EXPECT_TRUE(px->GetDFSettings()->m_bFourthEffect);

    // The same settings on a font without depth field: reported, and read past.
    {
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(Read(StatusObject(4, {{1, 0, STATUS_TEXT_A}}, true, KELTO_TEST_GUI_FONT), px, &uLeft));
        // Nothing left over means the unusable block was consumed to its end, which keeps whatever
        // follows in a stream aligned.
        EXPECT_EQ(uLeft, 0u);
        EXPECT_FALSE(px->GetDFSettings());
        EXPECT_TRUE(xAsserts.Has("Failed to create depth field font settings for text element 'Object'"));
    }

    // An entry count the bytes left cannot hold is refused before anything is allocated.
    {
        Kelto_TestAssertCapture xAsserts;
        // An entry takes 32 bytes from version 1 on, so 0x40000000 of them need 2^35 bytes. Held
        // in 32 bits that product would be 0 and seem to fit.
        EXPECT_FALSE(Read(StatusObject(5, {{1, 0, STATUS_TEXT_A}}, false, KELTO_TEST_GUI_FONT, 0x40000000), px));
        EXPECT_EQ(px->GetTextEntryCount(), 0u);
        EXPECT_EQ(px->GetTextEntryCapacity(), 0u);
        EXPECT_TRUE(xAsserts.Has("status entries do not fit"));
    }
    // A depth-field block cut short is refused.
    {
        Kelto_TestAssertCapture xAsserts;
        std::vector<u8> au = StatusObject(4, {}, true, KELTO_TEST_GUI_DF_FONT).Get();
        // The depth-field block is the last 97 bytes, so dropping 40 leaves 57 of them and
        // everything ahead of the block whole.
        au.resize(au.size() - 40);
        EXPECT_FALSE(Read(Kelto_TestBytes().Bytes(au), px));
        EXPECT_TRUE(xAsserts.Has("depth-field settings do not fit"));
    }
}

TEST_F(GUIMenuStatusTextTest, EntriesAreRemovedSwappedAndGrownInPlace)
{
    StatusText xStatus;
    xStatus.AllocateStatusTextArraySpace(5);
    for (u32 u = 0; u < 3; ++u)
        ASSERT_TRUE(xStatus.AddTextInfo(STATUS_PAGE, 100 + u, 1, (s32)u, Kelto_RGBA(1, 1, 1, 1)));
    // Later entries move down and keep their order: 100, 101, 102 becomes 101, 102.
    xStatus.RemoveTextInfo(0);
    ASSERT_EQ(xStatus.GetTextEntryCount(), 2u);
    EXPECT_EQ(xStatus.GetTextEntry(0)->uTextID, 101u);
    EXPECT_EQ(xStatus.GetTextEntry(1)->uTextID, 102u);
    // The freed third slot is zeroed.
    const StatusText::Entry* pxThird = xStatus.GetTextEntry(0) + 2;
    // The slot is reached by pointer from entry 0 because GetTextEntry gives null at or past the
    // count. It still lies inside the array of five.
    EXPECT_EQ(pxThird->uTextID, 0u);
    EXPECT_EQ(pxThird->eComparison, 0u);
    EXPECT_EQ(pxThird->xColour.a, 0.0f);

    xStatus.SwapTextEntries(0, 1);
    EXPECT_EQ(xStatus.GetTextEntry(0)->uTextID, 102u);
    {
        Kelto_TestAssertCapture xAsserts;
        xStatus.RemoveTextInfo(2);
        xStatus.SwapTextEntries(0, 2);
        EXPECT_EQ(xStatus.GetTextEntry(2), nullptr);
        xStatus.AllocateStatusTextArraySpace(8);
        // One report for each of the four calls above: two indices equal to the count of 2, one
        // lookup there, and a second allocation. The checks that follow show that none of them
        // changed the array.
        EXPECT_EQ(xAsserts.Count(), 4u);
        EXPECT_EQ(xStatus.GetTextEntryCount(), 2u);
        EXPECT_EQ(xStatus.GetTextEntry(0)->uTextID, 102u);
        EXPECT_EQ(xStatus.GetTextEntryCapacity(), 5u);
    }

    // The sixth entry of an array of five grows it to ten.
    for (u32 u = 0; u < 3; ++u)
        ASSERT_TRUE(xStatus.AddTextInfo(STATUS_PAGE, 200 + u, 1, 0, Kelto_RGBA(1, 1, 1, 1)));
    EXPECT_EQ(xStatus.GetTextEntryCapacity(), 5u);
    ASSERT_TRUE(xStatus.AddTextInfo(STATUS_PAGE, 300, 1, 0, Kelto_RGBA(1, 1, 1, 1)));
    EXPECT_EQ(xStatus.GetTextEntryCapacity(), 10u);
    EXPECT_EQ(xStatus.GetTextEntryCount(), 6u);
    // Growing keeps contents and order; the array now holds 102, 101, 200, 201, 202, 300.
    EXPECT_EQ(xStatus.GetTextEntry(0)->uTextID, 102u);
    EXPECT_EQ(xStatus.GetTextEntry(5)->uTextID, 300u);

    // A copy takes the entries, font, scale, flags and variable.
    StatusText xCopy;
    xStatus.SetFont(KELTO_TEST_GUI_FONT);
    xStatus.SetFontScale(2.0f);
    xCopy.Copy(&xStatus);
    EXPECT_EQ(xCopy.GetTextEntryCount(), 6u);
    EXPECT_EQ(xCopy.GetTextEntry(5)->uTextID, 300u);
    EXPECT_EQ(xCopy.GetFontHash(), xStatus.GetFontHash());
    EXPECT_EQ(xCopy.GetFontScale(), 2.0f);
}

TEST_F(GUIMenuStatusTextTest, TheDrawTakesAlphaScaleLayoutScaleAndTheDepthFieldPasses)
{
    struct Case
    {
        const char* szName;
        f32 fAlphaScale;
        u32 uFlags;
        u32 uAlpha;
        f32 fScale;
        bool bReport;
    };
    const std::vector<Case> axCases = {
        {"alpha scale 0.5 on 255", 0.5f, 0, 128, 1.0f, false},
        {"alpha scale 2 is reported and held at 255", 2.0f, 0, 255, 1.0f, true},
        {"alpha scale -1 is reported and held at 0", -1.0f, 0, 0, 1.0f, true},
        {"flag 0x8000 scales with the layout", 1.0f, 0x8000, 255, 1.5f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PlacedStatus xStatus;
        // Authored 200 x 100, laid out at 400 x 150.
        const Kelto_Rect xScreen(10.7f, 20.2f, 410.7f, 170.2f);
        // The layout stretches the width by 2 and the height by 1.5, and flag 0x8000 takes the
        // smaller, 1.5. The left edge of 10.7 tells cutting off the fraction (10) from rounding to
        // nearest (11).
        xStatus.Place(Kelto_Rect(0, 0, 200, 100), &xScreen);
        xStatus.SetFont(KELTO_TEST_GUI_FONT);
        xStatus.SetTextRenderFlags(c.uFlags);
        xStatus.AllocateStatusTextArraySpace(1);
        // Comparison 0 matches whatever the value is, so this object needs no console variable.
        xStatus.AddTextInfo(STATUS_PAGE, STATUS_TEXT_A, 0, 0, Kelto_RGBA(1, 1, 1, 1));
        xStatus.AllocateModifierArraySpace(1);
        xStatus.AddModifier(STATUS_STATE, KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE, c.fAlphaScale);
        xStatus.Update(0.02f);
        // Opened only around the draw, since the out-of-range alpha is reported by Render.
        Kelto_TestAssertCapture xAsserts;
        xStatus.Render(STATUS_STATE);
        const std::vector<Kelto_TestGUITextPrints::Printed> ax = m_xPrints.Take();
        ASSERT_EQ(ax.size(), 1u);
        // Alpha is the top byte of the colour: 0.5 times 255 is 127.5, which rounds to 128.
        EXPECT_EQ(ax[0].xPrint.uColour >> 24, c.uAlpha);
        EXPECT_FLOAT_EQ(ax[0].xPrint.fScale, c.fScale);
        // Left and top are whole numbers; an x offset of 0 adds 0x180.
        EXPECT_EQ(ax[0].xPrint.xRect.x0, 10.0f);
        EXPECT_EQ(ax[0].xPrint.xRect.y0, 20.0f);
        EXPECT_EQ(ax[0].xPrint.uFlags, c.uFlags | 0x180u);
        EXPECT_EQ(ax[0].iFont, xStatus.GetFontID());
        EXPECT_EQ(xAsserts.Has("alpha out of range"), c.bReport);
    }

    // A depth-field font with the drop shadow prints the shadow first, moved by its offset
    // times the scale, with the glow standing in for it.
    PlacedStatus xStatus;
    // Placed at the origin, so the printed position of the shadow is its offset alone.
    xStatus.Place(Kelto_Rect(0, 0, 200, 100));
    xStatus.SetFont(KELTO_TEST_GUI_DF_FONT);
    xStatus.SetFontScale(2.0f);
    // The font is set first, as settings can only be made for one with a depth field.
    xStatus.CreateDFSettings();
    ASSERT_TRUE(xStatus.GetDFSettings());
    Kelto_Font_DFSettings& rxDF = *xStatus.GetDFSettings();
    rxDF.m_bFourthEffect = true;
    rxDF.m_bFirstEffect = true;
    rxDF.m_afFourthEffectValues[0] = 2.0f, rxDF.m_afFourthEffectValues[1] = 3.0f;
    rxDF.m_fGeneralValue = 0.25f;
    xStatus.AllocateStatusTextArraySpace(1);
    xStatus.AddTextInfo(STATUS_PAGE, STATUS_TEXT_B, 0, 0, Kelto_RGBA(1, 1, 1, 1));
    xStatus.Update(0.02f);
    xStatus.Render(STATUS_STATE);
    const std::vector<Kelto_TestGUITextPrints::Printed> ax = m_xPrints.Take();
    ASSERT_EQ(ax.size(), 2u);
    // Offset 2, 3 times font scale 2 gives 4, 6.
    EXPECT_EQ(ax[0].xPrint.xRect.x0, 4.0f);
    EXPECT_EQ(ax[0].xPrint.xRect.y0, 6.0f);
    // The shadow pass prints with settings of its own: general value 1 in place of 0.25, the first
    // effect off and the third on.
    EXPECT_EQ(ax[0].xCurrentDF.m_fGeneralValue, 1.0f);
    EXPECT_FALSE(ax[0].xCurrentDF.m_bFirstEffect);
    EXPECT_TRUE(ax[0].xCurrentDF.m_bThirdEffect);
    EXPECT_EQ(ax[0].xCurrentDF.m_afThirdEffectValues[1], 0.6f);
    EXPECT_EQ(ax[1].xPrint.xRect.x0, 0.0f);
    // The text itself comes second, unmoved and with the object's own settings current.
    EXPECT_TRUE(ax[1].xCurrentDF == rxDF);
    EXPECT_EQ(ax[1].sText, "B");
}
