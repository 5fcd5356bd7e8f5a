#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole_screenio.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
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
