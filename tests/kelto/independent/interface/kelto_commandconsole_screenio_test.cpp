#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole_screenio.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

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
