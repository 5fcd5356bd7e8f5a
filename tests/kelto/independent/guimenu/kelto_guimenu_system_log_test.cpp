// The GUI log and the debug listing's text.

#include <gtest/gtest.h>

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef std::vector<std::string> Lines;

// The queued debug text, emptied.
Lines TakeDebugText()
{
    // Each text is copied into a std::string before the queue is shut down, so the returned lines
    // stay valid and the next call starts from an empty queue.
    Lines as;
    for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
        as.push_back(Kelto_DebugText_GetBlock(u)->szText);
    Kelto_DebugText_Shutdown();
    return as;
}

// Static because the observer is a plain function pointer and carries no context. It outlives a
// test, so the test that uses it clears it first.
Lines s_asDebugOutput;
void RecordDebugOutput(const char* szText)
{
    s_asDebugOutput.push_back(szText);
}
} // namespace

TEST_F(GUIMenuSystemTest, TheLogKeepsItsLastTwentyLinesOldestFirst)
{
    for (int i = 1; i <= 21; ++i)
        System::Log("line %d", i);
    ASSERT_EQ(20u, System::GetLogLineCount());
    EXPECT_STREQ("line 2", System::GetLogLine(0));
    EXPECT_STREQ("line 21", System::GetLogLine(19));
    EXPECT_EQ(nullptr, System::GetLogLine(20));
    // A name from data is printed, not taken as a format.
    System::Log("Open Menu Page (%s)", "%s%n");
    EXPECT_STREQ("Open Menu Page (%s%n)", System::GetLogLine(19));
}

TEST_F(GUIMenuSystemTest, AnOldLineIsDrawnOnceMoreAndThenNoLonger)
{
    // Empties what was queued earlier, since the comparisons below are exact.
    Kelto_DebugText_Shutdown();
    m_xFrames.m_uFrame = 7;
    System::Log("old");
    // Ages "old" by 25000 ticks while "new" is logged at the present tick. The render draws an
    // expired line before dropping it, so the first call shows both lines and the second only
    // "new". The frame number 7 is padded to six characters.
    m_xFrames.m_uTicks += 25000;
    System::Log("new");
    System::RenderGUILog(70, 9);
    EXPECT_EQ((Lines{"Log:", "     7: old", "     7: new"}), TakeDebugText());
    System::RenderGUILog(70, 9);
    EXPECT_EQ((Lines{"Log:", "     7: new"}), TakeDebugText());
    // An empty log draws nothing.
    m_xFrames.m_uTicks += 25000;
    // This call still draws "new" for the last time, and its text is thrown away. The next call
    // finds the log empty and leaves out even the "Log:" heading.
    System::RenderGUILog(70, 9);
    TakeDebugText();
    System::RenderGUILog(70, 9);
    EXPECT_TRUE(TakeDebugText().empty());
}

TEST_F(GUIMenuSystemTest, TheLogReachesTheDebugOutputWhileFunctionalInfoIsOn)
{
    s_asDebugOutput.clear();
    Kelto_DebugOutput_SetObserver(&RecordDebugOutput);
    m_xFrames.m_uFrame = 12;
    // Logged while the variable is off, so it must be missing from the single line expected at the
    // end. The 12 in that line is the frame number set above.
    System::Log("quiet");
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderFunctionalInfo", true);
    System::Log("loud");
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderFunctionalInfo", false);
    Kelto_DebugOutput_SetObserver(nullptr);
    EXPECT_EQ((Lines{"GUIMenu Log : 12 loud\n"}), s_asDebugOutput);
}

TEST_F(GUIMenuSystemTest, TheListingCutsLongPageNames)
{
    struct Case
    {
        const char* szName;
        const char* szShown;
    };
    // A name of 30 characters keeps its first 24 and gains "..", 26 in all. One of exactly 24
    // stays whole.
    const Case axCases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWX.."},
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"Menu", "Menu"},
    };
    for (const Case& c : axCases)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = NewPage(c.szName);
        char acShown[32];
        System::GetListingName(pxPage, acShown, sizeof(acShown));
        EXPECT_STREQ(c.szShown, acShown);
        // The page never joined the menu table, so the test still owns it.
        delete pxPage;
    }
}

TEST_F(GUIMenuSystemTest, TheDebugListingShowsEachEntryOnceItIsOn)
{
    Kelto_DebugText_Shutdown();
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    System::OpenMenuPage(pxPage->GetID(), true, false);
    Frame(0.0f);
    // The page is listed by now, yet the panel queues nothing while its variable is off.
    System::RenderDebugInfoPanel();
    EXPECT_TRUE(TakeDebugText().empty());
    // The video registry's table heads the panel, one row per registered video.
    s32 iVideo = Kelto_GUIMenu_FMVManager::Register("Intro.bik", 7, 0, true, false, false);
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderDebugInfo", true);
    System::RenderDebugInfoPanel();
    // The variable and the video registration are undone before the checks, because a failing
    // ASSERT_GE leaves the test at once.
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderDebugInfo", false);
    Kelto_GUIMenu_FMVManager::Release(iVideo);
    const Lines asText = TakeDebugText();
    ASSERT_GE(asText.size(), 5u);
    EXPECT_EQ("FMV", asText[0]);
    // A find result of 0 means the row starts with this text; the columns after it are left open.
    EXPECT_EQ(0u, asText[3].find("Intro.bik                      7       1 "));
    EXPECT_EQ("Menu page count: 1", asText[4]);
    EXPECT_EQ(0u, asText.back().find("ABCDEFGHIJKLMNOPQRSTUVWX.. "));
    EXPECT_NE(std::string::npos, asText.back().find(" Yes  Yes  No    No    500  1 "));
}

TEST_F(GUIMenuSystemTest, TheListingMarksWhereThePagesThatRenderBeginOnce)
{
    struct Case
    {
        const char* szName;
        std::vector<s32> aiPriorities;
        bool bSeparator;
    };
    // The listing runs from the lowest priority up. With a minimum of 50, {10, 100} gets the line
    // between its two pages, {10, 20} never reaches the minimum, and {100, 200} has nothing below
    // it to mark off.
    const Case axCases[] = {
        {"a low page below a high one", {10, 100}, true},
        {"no page reaches the minimum", {10, 20}, false},
        {"the first listed page already reaches it", {100, 200}, false},
    };
    const s32 iMinimum = System::GetMinRenderPriority();
    System::SetMinRenderPriority(50);
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderDebugInfo", true);
    for (const Case& c : axCases)
    {
        std::vector<Kelto_GUIMenu_Menu_Page*> apxPages;
        for (size_t u = 0; u < c.aiPriorities.size(); ++u)
        {
            Kelto_GUIMenu_Menu_Page* pxPage = LoadPage(("Page" + std::to_string(u)).c_str());
            pxPage->SetRenderPriority(c.aiPriorities[u]);
            System::OpenMenuPage(pxPage->GetID(), true, false);
            apxPages.push_back(pxPage);
        }
        Kelto_DebugText_Shutdown();
        System::RenderDebugInfoPanel();
        u32 uSeparators = 0;
        for (const std::string& s : TakeDebugText())
            uSeparators += s.find("Pages above will not render - Min Render Priority is 50") != std::string::npos ? 1u : 0u;
        EXPECT_EQ(c.bSeparator ? 1u : 0u, uSeparators) << c.szName;
        // The next case loads "Page0" and "Page1" again, and a name still in the table would be
        // refused.
        for (Kelto_GUIMenu_Menu_Page* pxPage : apxPages)
            System::UnloadMenuPage(pxPage->GetID(), true);
    }
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderDebugInfo", false);
    System::SetMinRenderPriority(iMinimum);
}
