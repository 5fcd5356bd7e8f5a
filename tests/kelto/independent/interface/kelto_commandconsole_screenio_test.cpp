#include <cmath>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole_screenio.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/rendering/font_fixture.h"

namespace
{
Kelto_CommandConsole_ScreenIO* g_pxScreen = nullptr;
Kelto_CommandConsole_IO* CreateScreen()
{
    g_pxScreen = new Kelto_CommandConsole_ScreenIO();
    return g_pxScreen;
}

class ScreenIOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::SetIOFactory(CreateScreen);
        Kelto_CommandConsole::Initialise();
    }
    void TearDown() override
    {
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_Assert_NewIgnoreGeneration();
    }
    // Frames until the condition holds (at most 1000).
    template <class F> int FramesUntil(F fnCondition)
    {
        int iFrames = 0;
        while (!fnCondition() && iFrames < 1000)
        {
            g_pxScreen->Update();
            ++iFrames;
        }
        return iFrames;
    }
    Kelto_TempLogDirectory m_xLogs;
};
TEST_F(ScreenIOTest, DebugVariableTreeDumpListsEveryItemPath)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("DVSTree.txt");
    std::string sExpected;
    for (const Kelto_DebugVariableSystem::Item* pxItem = Kelto_DebugVariableSystem::GetFirstItem(); pxItem;
         pxItem = pxItem->m_pxNext)
        sExpected += Kelto_ToUTF8(pxItem->GetPath()) + "\r\n"; // log files end lines as the data files do
    ASSERT_NE(sExpected.find("DVS.AllowFromConsole\r\n"), std::string::npos);
    Kelto_CommandConsole_ScreenIO::DumpDebugVariableTree();
    EXPECT_EQ(xLogs.Read("DVSTree.txt"), sExpected);
    // A second dump starts the file afresh.
    Kelto_CommandConsole_ScreenIO::DumpDebugVariableTree();
    EXPECT_EQ(xLogs.Read("DVSTree.txt"), sExpected);
}

} // namespace

TEST_F(ScreenIOTest, ScreenDisplayStartsRaisedAndKeepsTheRing)
{
    EXPECT_FALSE(Kelto_CommandConsole::IsDown());
    EXPECT_EQ(0.0f, g_pxScreen->GetHeight());
    Kelto_CommandConsole::Printf("one");
    const Kelto_UnicodeChar* const* ppwszLines = nullptr;
    u32 uUsed = 0;
    Kelto_CommandConsole::GetOutputLines(&ppwszLines, nullptr, &uUsed, nullptr);
    ASSERT_EQ(1u, uUsed);
    EXPECT_EQ("one", Kelto_ToUTF8(ppwszLines[0]));
}

TEST_F(ScreenIOTest, ScrollStepsTenLinesUpToTheLastFullView)
{
    for (int i = 0; i < 10; ++i)
        Kelto_CommandConsole::Printf("line %d", i);
    g_pxScreen->SetFirstLineToDisplay(0);
    g_pxScreen->Scroll(true, true);
    EXPECT_EQ(0u, g_pxScreen->GetFirstLineToDisplay());

    for (int i = 10; i < 30; ++i)
        Kelto_CommandConsole::Printf("line %d", i);
    g_pxScreen->SetFirstLineToDisplay(0);
    std::vector<u32> auTops;
    for (int i = 0; i < 3; ++i)
    {
        g_pxScreen->Scroll(true, false);
        auTops.push_back(g_pxScreen->GetFirstLineToDisplay());
    }
    EXPECT_EQ(std::vector<u32>({10, 16, 16}), auTops);
    g_pxScreen->Scroll(false, false);
    EXPECT_EQ(6u, g_pxScreen->GetFirstLineToDisplay());
    g_pxScreen->Scroll(false, false);
    EXPECT_EQ(0u, g_pxScreen->GetFirstLineToDisplay());
}

TEST_F(ScreenIOTest, CursorFirstShows065SecondsAfterTheDropFor02Seconds)
{
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    ASSERT_GT(fFrameTime, 0.0f);
    g_pxScreen->SetDown(true, true);
    EXPECT_FLOAT_EQ(400.0f, g_pxScreen->GetHeight());
    const int iHidden = FramesUntil([] { return g_pxScreen->GetCursorShowTime() > 0.0f; });
    EXPECT_NEAR(0.65f, iHidden * fFrameTime, 1.5f * fFrameTime);
    const int iShown = FramesUntil([] { return g_pxScreen->GetCursorShowTime() == 0.0f; });
    EXPECT_NEAR(0.2f, iShown * fFrameTime, 1.5f * fFrameTime);
}

TEST_F(ScreenIOTest, PanelDrops400PixelsInHalfASecond)
{
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    ASSERT_GT(fFrameTime, 0.0f);
    Kelto_CommandConsole::Lower();
    EXPECT_TRUE(g_pxScreen->IsShowingInputLine());
    EXPECT_FLOAT_EQ(400.0f, g_pxScreen->GetTargetHeight());
    const int iDropFrames = FramesUntil([] { return g_pxScreen->GetHeight() >= 400.0f; });
    EXPECT_NEAR(0.5f, iDropFrames * fFrameTime, 1.5f * fFrameTime);
    EXPECT_FLOAT_EQ(400.0f, g_pxScreen->GetHeight());

    // Raising slides it back up; a reset raises it at once.
    Kelto_CommandConsole::Raise(false, false);
    FramesUntil([] { return g_pxScreen->GetHeight() <= 0.0f; });
    EXPECT_EQ(0.0f, g_pxScreen->GetHeight());
    g_pxScreen->SetDown(true, true);
    g_pxScreen->Reset();
    EXPECT_EQ(0.0f, g_pxScreen->GetHeight());
    EXPECT_EQ(0.0f, g_pxScreen->GetTargetHeight());
}

TEST_F(ScreenIOTest, SettingsAndInvalidFonts)
{
    Kelto_CommandConsole::ExecuteLineAllAccess(u"FontScale 1.5", nullptr, nullptr);
    EXPECT_FLOAT_EQ(1.5f, g_pxScreen->GetFontScale());
    Kelto_CommandConsole::ExecuteLineAllAccess(u"TextBorder 2", nullptr, nullptr);
    EXPECT_FLOAT_EQ(2.0f, g_pxScreen->GetBorder());
    bool bResult = true;
    Kelto_CommandConsole::ExecuteLineAllAccess(u"SetFont 3", &bResult, nullptr);
    EXPECT_FALSE(bResult);
    EXPECT_NE(std::string::npos, m_xLogs.Read("Assert!.txt").find("invalid font handle"));
}

TEST_F(ScreenIOTest, TheConsoleFontMeasuresItsLinesAndFitsThemToTheScreen)
{
    // A font of 10-pixel letters, 16 pixels high, at half scale.
    Kelto_Font* pxFont = new Kelto_Font;
    std::snprintf(pxFont->m_szFileName, sizeof(pxFont->m_szFileName), "\\fonts\\Console");
    pxFont->m_fHeight = 16.0f;
    pxFont->m_fScale = 0.5f;
    pxFont->m_axPages.resize(1);
    Kelto_Font_GlyphPage& rxPage = pxFont->m_axPages[0];
    rxPage.m_cFirst = 0x20;
    rxPage.m_cLast = 0x7E;
    for (u16 c = 0x20; c <= 0x7E; ++c)
    {
        Kelto_Font_CharData xGlyph;
        xGlyph.m_fWidth = 20.0f;
        xGlyph.m_uCharacter = c;
        rxPage.m_axGlyphs.push_back(xGlyph);
    }
    ASSERT_TRUE(Kelto_Font_System::AddFont(pxFont));
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLineAllAccess(u"SetFont 0", &bResult, nullptr);
    EXPECT_TRUE(bResult);
    Kelto_CommandConsole::ExecuteLineAllAccess(u"FontScale 1", nullptr, nullptr);
    // Three lines of the font's 8 pixels, and 2 more.
    g_pxScreen->ShowRecentLines(3, true);
    EXPECT_FLOAT_EQ(26.0f, g_pxScreen->GetTargetHeight());
    // 800 pixels less a quarter blank each side: 78 letters and a hyphen fit.
    const std::u16string sLong(100, u'A');
    EXPECT_EQ(78, g_pxScreen->FitLine(sLong.c_str()) - sLong.c_str());
    const std::u16string sShort = u"ABC DEF";
    EXPECT_EQ(7, g_pxScreen->FitLine(sShort.c_str()) - sShort.c_str());
    Kelto_Font_System::DeleteAllFonts();
    g_pxScreen->ShowRecentLines(3, true);
    EXPECT_FLOAT_EQ(26.0f, g_pxScreen->GetTargetHeight());
}

namespace
{
struct DrawnText
{
    float fX;
    float fY;
    u32 uColour;
    std::string sText;
};

// The glyph quads in draw order, joined into texts: a text goes on while its glyphs keep their
// line and colour and follow each other.
std::vector<DrawnText> DrawnTexts()
{
    std::vector<DrawnText> axTexts;
    float fLastRight = 0.0f;
    for (const RecordedQuad& q : RecordedQuads())
    {
        if (q.fU0 == 0.0f && q.fU1 == 0.0f)
            continue;
        const char c = static_cast<char>(QuadCharacter(q));
        const bool bJoins = !axTexts.empty() && axTexts.back().fY == q.fY0 && axTexts.back().uColour == q.uColour &&
                            std::fabs(q.fX0 - fLastRight) < 0.5f;
        if (!bJoins)
            axTexts.push_back({q.fX0, q.fY0, q.uColour, ""});
        axTexts.back().sText += c;
        fLastRight = q.fX1;
    }
    return axTexts;
}

// The first text drawn as given; with fY at or above 0, the first on that line.
const DrawnText* FindText(const std::vector<DrawnText>& axTexts, const std::string& sText, float fY = -1.0f)
{
    for (const DrawnText& x : axTexts)
        if (x.sText == sText && (fY < 0.0f || x.fY == fY))
            return &x;
    return nullptr;
}

// Untextured quads: column backgrounds, highlights and the step text's box.
std::vector<RecordedQuad> Boxes(u32 uColour)
{
    std::vector<RecordedQuad> ax;
    for (const RecordedQuad& q : RecordedQuads())
        if (q.fU0 == 0.0f && q.fU1 == 0.0f && q.uColour == uColour)
            ax.push_back(q);
    return ax;
}

typedef Kelto_CommandConsole_ScreenIO ScreenIO;

bool ColumnsRunCommand(bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("runs the test");
    return true;
}

// A font of 10-pixel letters 10 high at scale 1, the tree active and a group "Zz" of our own
// after the engine's groups.
class DVSColumnsTest : public ScreenIOTest
{
protected:
    void SetUp() override
    {
        ScreenIOTest::SetUp();
        m_pxFonts = std::make_unique<FontSystemFixture>();
        ASSERT_TRUE(m_pxFonts->Load({AsciiFont("Console")}));
        Kelto_CommandConsole::ExecuteLineAllAccess(u"FontScale 1", nullptr, nullptr);
        Kelto_Font_System::SelectDefaultFont();
        m_fRow = Kelto_Font_System::GetFontHeight();
        ASSERT_GT(m_fRow, 0.0f);
        Kelto_CommandConsole::AddVar_Int(u"Zz.Alpha", &m_iAlpha, 0, 9)->SetHelpText("first\nletter");
        Kelto_CommandConsole::AddVar_Float(u"Zz.Beta", &m_fBeta, 0.0f, 1.0f);
        Kelto_CommandConsole::AddVar_Bool(u"Zz.Gamma", &m_bGamma)->SetReadOnly();
        Kelto_CommandConsole::AddCmd_Void(u"Zz.Run", ColumnsRunCommand);
        Kelto_CommandConsole::AddVar_Int(u"Zz.Sub.Deep", &m_iDeep, 0, 9);
        Kelto_DebugVariableSystem::Activate();
    }
    void TearDown() override
    {
        // The selection outlives the console: leave it one level deep, as the tree's own tests expect.
        if (const Kelto_DebugVariableSystem::Item* pxItem = Kelto_DebugVariableSystem::FindItem(u"Zz.Alpha"))
            Kelto_DebugVariableSystem::SelectItem(*pxItem, 0);
        Kelto_DebugVariableSystem::Deactivate();
        m_pxFonts.reset();
        ScreenIOTest::TearDown();
    }
    void Select(const char16_t* wszPath, u32 uLevel)
    {
        const Kelto_DebugVariableSystem::Item* pxItem = Kelto_DebugVariableSystem::FindItem(wszPath);
        ASSERT_NE(nullptr, pxItem);
        Kelto_DebugVariableSystem::SelectItem(*pxItem, uLevel);
    }
    void Render()
    {
        RecordedQuads().clear();
        g_pxScreen->Render();
    }
    // Up after the console, which takes the font system's console items.
    std::unique_ptr<FontSystemFixture> m_pxFonts;
    float m_fRow = 0.0f;
    int m_iAlpha = 3;
    float m_fBeta = 0.5f;
    bool m_bGamma = true;
    int m_iDeep = 0;
    const float m_fMarginX = 800.0f * 0.015f;
    const float m_fMarginY = 600.0f * 0.015f;
};
} // namespace

TEST_F(DVSColumnsTest, OneColumnPerLevelListsTheRowsWithValuesAndHighlightsTheSelectedOne)
{
    Select(u"Zz.Alpha", 1);
    Render();
    const std::vector<DrawnText> axTexts = DrawnTexts();
    // Column 1: the group's rows one line apart, names in white.
    const DrawnText* pxAlpha = FindText(axTexts, "Alpha");
    ASSERT_NE(nullptr, pxAlpha);
    const float x = pxAlpha->fX;
    const char* const aszRows[] = {"Alpha", "Beta", "Gamma", "Run", "Sub"};
    for (u32 u = 0; u < 5; ++u)
    {
        const DrawnText* px = FindText(axTexts, aszRows[u]);
        ASSERT_NE(nullptr, px) << aszRows[u];
        EXPECT_FLOAT_EQ(x, px->fX) << aszRows[u];
        EXPECT_FLOAT_EQ(pxAlpha->fY + u * m_fRow, px->fY) << aszRows[u];
        EXPECT_EQ(ScreenIO::DVS_TEXT_COLOUR, px->uColour) << aszRows[u];
    }
    // Values start after the widest name ("Alpha", "Gamma"); a read-only one in its own colour,
    // a command as "...", a group as " > ".
    struct
    {
        const char* szText;
        u32 uRow;
        u32 uColour;
    } const axValues[] = {
        {" : 3", 0, ScreenIO::DVS_VALUE_COLOUR},
        {" : 0.500000", 1, ScreenIO::DVS_VALUE_COLOUR},
        {" : true", 2, ScreenIO::DVS_READONLY_VALUE_COLOUR},
        {"...", 3, ScreenIO::DVS_VALUE_COLOUR},
        {" > ", 4, ScreenIO::DVS_TEXT_COLOUR},
    };
    for (const auto& r : axValues)
    {
        const DrawnText* px = FindText(axTexts, r.szText, pxAlpha->fY + r.uRow * m_fRow);
        ASSERT_NE(nullptr, px) << r.szText;
        EXPECT_EQ(r.uColour, px->uColour) << r.szText;
        EXPECT_FLOAT_EQ(x + 50.0f, px->fX) << r.szText;
    }
    // No column for the leaf's children: nothing of "Zz.Sub" is listed.
    EXPECT_EQ(nullptr, FindText(axTexts, "Deep"));

    // The column's background spans name and widest value (" : 0.500000") over its five rows;
    // the highlight covers the selected row of each level, "Zz" in column 0 and "Alpha" here.
    const float fWidth = 50.0f + 11.0f * 10.0f;
    bool bBackground = false;
    for (const RecordedQuad& q : Boxes(ScreenIO::DVS_COLUMN_COLOUR))
        bBackground = bBackground || (q.fX0 == x && q.fX1 == x + fWidth && q.fY1 - q.fY0 == 5.0f * m_fRow);
    EXPECT_TRUE(bBackground);
    const std::vector<RecordedQuad> axHighlights = Boxes(ScreenIO::DVS_HIGHLIGHT_COLOUR);
    ASSERT_EQ(2u, axHighlights.size());
    const DrawnText* pxZz = FindText(axTexts, "Zz");
    ASSERT_NE(nullptr, pxZz);
    EXPECT_FLOAT_EQ(pxZz->fX, axHighlights[0].fX0);
    EXPECT_LE(axHighlights[0].fX1, x);
    EXPECT_FLOAT_EQ(x, axHighlights[1].fX0);
    EXPECT_FLOAT_EQ(x + fWidth, axHighlights[1].fX1);
    EXPECT_FLOAT_EQ(m_fRow, axHighlights[1].fY1 - axHighlights[1].fY0);
    // Column 1 starts at the height of the selected row of column 0.
    EXPECT_FLOAT_EQ(pxZz->fY, pxAlpha->fY);

    // Inactive, the tree draws nothing.
    Kelto_DebugVariableSystem::Deactivate();
    Render();
    EXPECT_TRUE(RecordedQuads().empty());
}

TEST_F(DVSColumnsTest, TheSelectedItemShowsItsStepOrUsageAtTheTopAndItsHelpAsTheDescription)
{
    struct
    {
        const char16_t* wszPath;
        const char* szStep; // null: none
        const char* szDescription;
    } const axCases[] = {
        {u"Zz.Alpha", "+/- 1", "first letter"},
        {u"Zz.Beta", "+/- 0.100000", ""},
        {u"Zz.Gamma", nullptr, ""}, // read-only
        {u"Zz.Run", "+/- To Execute", "runs the test"},
        {u"Zz.Sub.Deep", nullptr, ""}, // cut to its group "Zz.Sub"
    };
    for (const auto& r : axCases)
    {
        const std::string sPath = Kelto_ToUTF8(r.wszPath);
        Select(r.wszPath, 1);
        Render();
        const std::vector<DrawnText> axTexts = DrawnTexts();
        const DrawnText* pxStep = nullptr;
        for (const DrawnText& x : axTexts)
            if (x.fY == m_fMarginY && (x.sText.rfind("+/-", 0) == 0))
                pxStep = &x;
        if (!r.szStep)
        {
            EXPECT_EQ(nullptr, pxStep) << sPath;
            continue;
        }
        ASSERT_NE(nullptr, pxStep) << sPath;
        EXPECT_EQ(r.szStep, pxStep->sText) << sPath;
        // It ends one row's indent per level short of the right margin, on a box of its own.
        const float fRight = 800.0f - (m_fMarginX + m_fRow);
        EXPECT_FLOAT_EQ(fRight - 10.0f * std::strlen(r.szStep), pxStep->fX) << sPath;
        bool bBox = false;
        for (const RecordedQuad& q : Boxes(ScreenIO::DVS_COLUMN_COLOUR))
            bBox = bBox || (q.fY0 == m_fMarginY && q.fX1 == fRight && q.fY1 - q.fY0 == m_fRow);
        EXPECT_TRUE(bBox) << sPath;
        EXPECT_EQ(r.szDescription, Kelto_ToUTF8(g_pxScreen->GetDVSDescription())) << sPath;
        // The description line sits above the bottom margin.
        const DrawnText* pxDescription = r.szDescription[0] ? FindText(axTexts, r.szDescription) : nullptr;
        if (r.szDescription[0])
        {
            ASSERT_NE(nullptr, pxDescription) << sPath;
            EXPECT_FLOAT_EQ(m_fMarginX, pxDescription->fX);
            EXPECT_FLOAT_EQ((1.0f - 0.015f) * 600.0f - m_fRow, pxDescription->fY);
        }
    }
    // The selected command's row shows no "..." (its output went to the description).
    Select(u"Zz.Run", 1);
    Render();
    EXPECT_EQ(nullptr, FindText(DrawnTexts(), "..."));
}

TEST_F(DVSColumnsTest, AColumnThatWouldPassTheRightEdgeMovesLeftOnAnOpaqueBackground)
{
    Select(u"Zz.Alpha", 1);
    Render();
    EXPECT_TRUE(Boxes(ScreenIO::DVS_MOVED_COLUMN_COLOUR).empty());

    // A 60-letter value makes column 1 wider than what is left of the screen.
    std::u16string sLong(60, u'W');
    sLong.resize(64, 0);
    Kelto_CommandConsole::AddVar_String(u"Zz.Long", sLong.data(), 64);
    Render();
    const std::vector<RecordedQuad> axMoved = Boxes(ScreenIO::DVS_MOVED_COLUMN_COLOUR);
    ASSERT_EQ(1u, axMoved.size());
    const float fRightLimit = 800.0f - (m_fMarginX + m_fRow) - Kelto_Font_System::GetStringWidth(u" + ", 2.0f);
    EXPECT_FLOAT_EQ(fRightLimit, axMoved[0].fX1);
    const std::vector<DrawnText> axTexts = DrawnTexts();
    const DrawnText* pxAlpha = FindText(axTexts, "Alpha");
    ASSERT_NE(nullptr, pxAlpha);
    EXPECT_FLOAT_EQ(axMoved[0].fX0, pxAlpha->fX);
}

TEST_F(DVSColumnsTest, ALongGroupScrollsToKeepTheSelectedRowAboveTheBottomMargin)
{
    std::vector<int> aiRows(80, 0);
    for (int i = 0; i < 80; ++i)
    {
        char16_t awcName[32];
        Kelto_PrintfToBfr_Wide(awcName, u"Zz.Many.R%02i", 32, true, i);
        Kelto_CommandConsole::AddVar_Int(awcName, &aiRows[i], 0, 9);
    }
    const float fBottom = 600.0f - (m_fMarginY + m_fRow);
    struct
    {
        const char16_t* wszPath;
        const char* szRow;
    } const axCases[] = {{u"Zz.Many.R75", "R75"}, {u"Zz.Many.R03", "R03"}, {u"Zz.Many.R40", "R40"}};
    for (const auto& r : axCases)
    {
        Select(r.wszPath, 2);
        Render();
        const std::vector<DrawnText> axTexts = DrawnTexts();
        const DrawnText* pxRow = FindText(axTexts, r.szRow);
        ASSERT_NE(nullptr, pxRow) << r.szRow;
        EXPECT_LE(pxRow->fY + m_fRow, fBottom) << r.szRow;
        for (const DrawnText& x : axTexts)
            EXPECT_LE(x.fY + m_fRow, 600.0f - m_fMarginY) << x.sText;
        // The column moved up to the top margin and shows whole rows only.
        const std::vector<RecordedQuad> axHighlights = Boxes(ScreenIO::DVS_HIGHLIGHT_COLOUR);
        ASSERT_EQ(3u, axHighlights.size());
        EXPECT_FLOAT_EQ(pxRow->fY, axHighlights[2].fY0);
    }
    // Having scrolled down to R75, the column kept its first row until R03 was above it, and
    // R40 was then in view without moving it.
    EXPECT_EQ(3u, g_pxScreen->GetDVSFirstRow(2));
}

TEST_F(DVSColumnsTest, ThePathShowsAtMostFifteenLevelsAndTheirChildren)
{
    std::u16string sName = u"Zz";
    for (int i = 1; i <= 17; ++i)
        for (char c : ".A" + std::to_string(i))
            sName += static_cast<char16_t>(c);
    Kelto_CommandConsole::AddVar_Int(sName.c_str(), &m_iDeep, 0, 9);
    Select(sName.c_str(), 16);
    Render();
    EXPECT_NE(std::string::npos, m_xLogs.Read("Assert!.txt").find("too many DVS levels"));
    // Levels 0 to 15 and the children of level 15: "A16" (a group, so " > "), never "A17".
    std::string sAll;
    for (const DrawnText& x : DrawnTexts())
        sAll += x.sText + "|";
    EXPECT_NE(std::string::npos, sAll.find("A15 > ")) << sAll;
    EXPECT_NE(std::string::npos, sAll.find("A16 > ")) << sAll;
    EXPECT_EQ(std::string::npos, sAll.find("A17")) << sAll;
}
