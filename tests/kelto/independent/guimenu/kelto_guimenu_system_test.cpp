/*
 * Drives the static GUI menu system through its public calls and checks the state, reports and
 * drawing that result. The tests share one fixture, whose helpers load pages, run frames and hand
 * over the reports and log lines gathered since they were last taken. Most follow one path: a page
 * is loaded into the table, opened into the render/update list, carried forward by frames, then
 * closed or unloaded. Drawing is observed by hooking the platform layer and recording what it is
 * told as text. Much of the state touched is static, so tests put back what they change, and many
 * clear earlier records before the step they check.
 */
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

#include <gtest/gtest.h>

#include "kelto/independent/interface/kelto_debugvariablesystem.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenurender.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;

// True when one of the lines contains s anywhere, so the checks hold whatever the console prints
// around the text.
bool Contains(const Lines& as, const std::string& s)
{
    for (const std::string& r : as)
        if (r.find(s) != std::string::npos)
            return true;
    return false;
}
} // namespace

// -------------------------------------------------------------------------------------------
// Console items

TEST_F(GUIMenuSystemTest, TheConsoleItemsExistWithTheirKindsDefaultsAndAccess)
{
    typedef Kelto_CommandConsole::Var Var;
    struct Item
    {
        const char* szName;
        int eType; // -1: a command
        int iDefault;
        bool bReadOnly;
    };
    const Item axItems[] = {
        {"GUIMenu.ActiveWidget", Var::TYPE_INT, 0, false},
        {"GUIMenu.LastActiveWidget", Var::TYPE_INT, 0, false},
        {"GUIMenu.FocusedPage", Var::TYPE_INT, 0, false},
        {"GUIMenu.SuppressingInput", Var::TYPE_BOOLEAN, 0, false},
        {"GUIMenu.OpenPage", -1, 0, false},
        {"GUIMenu.ChangePage", -1, 0, false},
        {"GUIMenu.PlayMusicTrack", -1, 0, false},
        {"GUIMenu.StopMusic", -1, 0, false},
        {"GUIMenu.Lang", Var::TYPE_INT, 0, true},
        {"GUIMenu.AllowBack", Var::TYPE_BOOLEAN, 0, true},
        {"GUIMenu.RenderDebugInfo", Var::TYPE_BOOLEAN, 0, false},
        {"GUIMenu.RenderDebugBounds", Var::TYPE_BOOLEAN, 0, false},
        {"GUIMenu.RenderFunctionalInfo", Var::TYPE_BOOLEAN, 0, false},
        {"GUIMenu.RenderAnimatorInfo", Var::TYPE_BOOLEAN, 0, false},
        {"GUIMenu.RenderAnimatorInfo.ShowPlayingOnly", Var::TYPE_BOOLEAN, 1, false},
        {"GUIMenu.RenderSafetyBorder", Var::TYPE_BOOLEAN, 0, false},
    };
    for (const Item& r : axItems)
    {
        const std::u16string wsName = Kelto_ToWide(r.szName);
        // A command has no type, default or access to compare, so its existence is all that is
        // checked.
        if (r.eType < 0)
        {
            EXPECT_TRUE(Kelto_CommandConsole::CmdExists(wsName.c_str())) << r.szName;
            continue;
        }
        Var* pxVar = Kelto_CommandConsole::FindVar(wsName.c_str());
        // An ASSERT, because the pointer is used on the next lines.
        ASSERT_NE(pxVar, nullptr) << r.szName;
        EXPECT_EQ(r.eType, pxVar->GetType()) << r.szName;
        EXPECT_EQ(r.bReadOnly, pxVar->IsReadOnly()) << r.szName;
        // A boolean is turned into 0 or 1 to share the iDefault column; ShowPlayingOnly is the one
        // item here that starts at 1.
        EXPECT_EQ(r.iDefault, r.eType == Var::TYPE_INT ? Kelto_CommandConsole::GetVar_Int(r.szName)
                                                       : (int)Kelto_CommandConsole::GetVar_Bool(r.szName))
            << r.szName;
    }
    // The language takes 0 to 31 only.
    EXPECT_FALSE(Kelto_CommandConsole::SetVar_Int("GUIMenu.Lang", 3));
    // The 3 lies within 0 to 31, so the refusal above comes from the read-only mark and not from
    // the range.
    EXPECT_EQ(0, Kelto_CommandConsole::GetVar_Int("GUIMenu.Lang"));
    EXPECT_TRUE(Contains(Type("GUIMenu.Lang 3"), "Variable 'GUIMenu.Lang' is read-only."));
    EXPECT_TRUE(Contains(Type("GUIMenu.AllowBack 1"), "Variable 'GUIMenu.AllowBack' is read-only."));
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("GUIMenu.AllowBack"));
}

TEST_F(GUIMenuSystemTest, CommandsPrintTheirHelpInsteadOfActing)
{
    Page* pxPage = LoadPage("Target");
    struct Case
    {
        const char* szLine;
        const char* szHelp;
    };
    // Help appears in two ways: when OpenPage or ChangePage gets no page name, and when "?" or
    // "help" stands before a command. No case may open a page or leave a report.
    const Case axCases[] = {
        {"GUIMenu.OpenPage", "Opens a menu page with the given name. Never sets back link"},
        {"? GUIMenu.OpenPage", "Opens a menu page with the given name. Never sets back link"},
        {"GUIMenu.ChangePage", "Opens menu page with the given name and closes current one. Never sets back link"},
        {"help GUIMenu.PlayMusicTrack", "Plays a music name with the specified name."},
        {"? GUIMenu.StopMusic", "Stops the current music from playing."},
    };
    for (const Case& c : axCases)
    {
        const Lines asShown = Run(c.szLine);
        EXPECT_TRUE(Contains(asShown, c.szHelp)) << c.szLine << "\n" << ::testing::PrintToString(asShown);
        EXPECT_TRUE(ListedPages().empty()) << c.szLine;
        EXPECT_FALSE(System::IsMenuPageOpen(pxPage->GetID())) << c.szLine;
    }
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuSystemTest, PlayingAMusicTrackOnlyReportsThatItIsDeprecated)
{
    Run("GUIMenu.PlayMusicTrack x");
    EXPECT_NE(std::string::npos, TakeReports().find("Kelto_Dynamic_Music_System::PlayTrack is depracated"));
}

TEST_F(GUIMenuSystemTest, OpenPageOpensTheNamedPageFocusableWithoutABackLink)
{
    Page* pxFocused = LoadPage("Focused");
    Page* pxPage = LoadPage("Target");
    // Both settings are made to differ from what might be expected by chance. The command must
    // turn focusable on, while the back link 77/88 has to survive even though another page holds
    // the focus.
    pxPage->SetFocusable(false);
    pxPage->SetBackLink(77, 88);
    System::SetFocusedMenuPage(pxFocused->GetID());
    Run("GUIMenu.OpenPage Target");
    EXPECT_EQ((Lines{"Target"}), ListedPages());
    EXPECT_TRUE(pxPage->IsFocusable());
    EXPECT_EQ(77u, pxPage->GetBackMenu());
    EXPECT_EQ(88u, pxPage->GetBackWidget());
    // A name nobody loaded opens nothing.
    Run("GUIMenu.OpenPage Nobody");
    EXPECT_EQ((Lines{"Target"}), ListedPages());
}

// -------------------------------------------------------------------------------------------
// Screen and layout

TEST_F(GUIMenuSystemTest, TheScreenSizeMarksAChangeOnlyWhenItChanges)
{
    System::SetScreenSize(1280, 720);
    // The mark is cleared after a known size is set, so the change seen below comes from the 800
    // by 600 call alone.
    System::ClearScreenChanged();
    EXPECT_EQ(1280, System::GetScreenWidth());
    EXPECT_EQ(720, System::GetScreenHeight());
    System::SetScreenSize(800, 600);
    EXPECT_EQ(800, System::GetScreenWidth());
    EXPECT_EQ(600, System::GetScreenHeight());
    EXPECT_TRUE(System::HasScreenChanged());
    System::ClearScreenChanged();
    // The same size again: the mark just cleared must stay clear.
    System::SetScreenSize(800, 600);
    EXPECT_FALSE(System::HasScreenChanged());
}

TEST_F(GUIMenuSystemTest, APageOffsetOutsideTheScreenIsReportedAndNotApplied)
{
    System::SetScreenSize(1280, 720);
    // A 640 by 360 page on a 1280 by 720 screen leaves 1280 - 640 = 640 and 720 - 360 = 360 as the
    // largest offsets. So 641 and 361 are refused, while exactly 640 and 360 pass further down.
    System::SetPageSize(640.0f, 360.0f);
    // A valid offset that each refused call must leave as it is.
    System::SetPageOffset(10.0f, 20.0f);
    TakeReports();
    struct Case
    {
        f32 fX, fY;
        const char* szReport;
    };
    const Case axCases[] = {
        {-1.0f, 0.0f, "ON THE LEFT"},
        {641.0f, 0.0f, "ON THE RIGHT"},
        {0.0f, -1.0f, "ON THE TOP"},
        {0.0f, 361.0f, "ON THE BOTTOM"},
    };
    for (const Case& c : axCases)
    {
        System::SetPageOffset(c.fX, c.fY);
        EXPECT_NE(std::string::npos, TakeReports().find(c.szReport)) << c.szReport;
        EXPECT_EQ(10.0f, System::GetPageOffset().x) << c.szReport;
        EXPECT_EQ(20.0f, System::GetPageOffset().y) << c.szReport;
    }
    System::SetPageOffset(640.0f, 360.0f);
    EXPECT_EQ(std::string(), TakeReports());
    EXPECT_EQ(640.0f, System::GetPageOffset().x);
    // Sizes that are not above 0 are refused.
    System::SetPageSize(0.0f, 100.0f);
    EXPECT_NE(std::string::npos, TakeReports().find("Specified width is invalid."));
    // The refused call leaves the earlier width of 640 in place.
    EXPECT_EQ(640.0f, System::GetPageSize().x);
}

TEST_F(GUIMenuSystemTest, TheVirtualResolutionFollowsTheAspectRatio)
{
    struct Case
    {
        f32 fWidth, fHeight, fVirtualWidth, fVirtualHeight;
    };
    // At 2.37 to 1 the height stays 720 and the width grows to 720 * 2.3704 = 1706.67. At 4:3 the
    // width stays 1280 and the height grows to 960. At 7.11 to 1 the width is 3840, three times
    // 1280, and the height is 3840 / 7.111 = 540. At 16:9 it is the plain 1280 by 720.
    const Case axCases[] = {
        {2560.0f, 1080.0f, 1706.6667f, 720.0f},
        {1024.0f, 768.0f, 1280.0f, 960.0f},
        {7680.0f, 1080.0f, 3840.0f, 540.0f},
        {1920.0f, 1080.0f, 1280.0f, 720.0f},
    };
    System::SetScreenSize(1280, 720);
    for (const Case& c : axCases)
    {
        System::SetAspectRatio(c.fWidth, c.fHeight);
        EXPECT_NEAR(c.fVirtualWidth, System::GetVirtualResolution().x, 0.001f) << c.fWidth << "x" << c.fHeight;
        EXPECT_NEAR(c.fVirtualHeight, System::GetVirtualResolution().y, 0.001f) << c.fWidth << "x" << c.fHeight;
        EXPECT_TRUE(System::HasVirtualResolution());
        // The scale is recomputed after each change.
        EXPECT_NEAR(1280.0f / c.fVirtualWidth, System::GetVirtualScale().x, 0.0001f);
        // Scale is screen size over virtual size: a virtual height of 960 gives 720 / 960 = 0.75.
        EXPECT_NEAR(720.0f / c.fVirtualHeight, System::GetVirtualScale().y, 0.0001f);
    }
}

// -------------------------------------------------------------------------------------------
// Input and the frame

TEST_F(GUIMenuSystemTest, TheStickGivesTheSmallValueWhenItCrossesAndTheLargeOneWhileHeld)
{
    struct Frame
    {
        f32 fX, fY;
        u32 uButton; // 0: none, else the control number + 1
        u32 uMask;
    };
    // The rows are one sequence, as each result depends on the stick in the row before. Pushing
    // right gives 8 on the first read and 0x40000 on the next; the held value is the small one
    // shifted left by 15. In the row 1, -1 the y axis was already at -1, so it gives 0x8000, the
    // held form of 1, and x is ignored.
    const Frame axFrames[] = {
        {1.0f, 0.0f, 0, 8u},       {1.0f, 0.0f, 0, 0x40000u}, {0.0f, 0.0f, 0, 0u},      {-1.0f, 0.0f, 0, 4u},
        {-1.0f, 0.0f, 0, 0x20000u}, {0.0f, 1.0f, 0, 2u},      {0.0f, 1.0f, 0, 0x10000u}, {0.0f, -1.0f, 0, 1u},
        // y wins over x.
        {1.0f, -1.0f, 0, 0x8000u}, {0.0f, 0.0f, 0, 0u},
        // The first button pressed, and the stick over it.
        {0.0f, 0.0f, 6, 0x20u},     {0.2f, 0.0f, 30, 0x20000000u}, {0.6f, 0.0f, 6, 8u},
    };
    for (const Frame& f : axFrames)
    {
        f32 afValues[System::NUM_INPUT_CONTROLS] = {};
        // Controls 33 and 34 are the stick's x and y axes.
        afValues[33] = f.fX;
        afValues[34] = f.fY;
        // A pressed control gives the bit of its own number: 6 in the table is control 5 and gives
        // 0x20. A stick at 0.2 is too weak to count beside a button, while at 0.6 it replaces the
        // button's bit.
        if (f.uButton)
            afValues[f.uButton - 1] = 1.0f;
        EXPECT_EQ(f.uMask, System::ReadInputMask(afValues, System::NUM_INPUT_CONTROLS))
            << f.fX << "," << f.fY << " button " << f.uButton;
    }
}

// Control 30 opens the debug-variable browser once; it is no bit of the mask.
TEST_F(GUIMenuSystemTest, ControlThirtyOpensTheDebugVariableBrowserWhenItIsClosed)
{
    // Starts from a closed browser, whatever ran before.
    Kelto_DebugVariableSystem::Deactivate();
    f32 afValues[System::NUM_INPUT_CONTROLS] = {};
    EXPECT_EQ(0u, System::ReadInputMask(afValues, System::NUM_INPUT_CONTROLS));
    EXPECT_FALSE(Kelto_DebugVariableSystem::IsActive());
    afValues[30] = 1.0f;
    EXPECT_EQ(0u, System::ReadInputMask(afValues, System::NUM_INPUT_CONTROLS));
    EXPECT_TRUE(Kelto_DebugVariableSystem::IsActive());
    // The control is still down on this read; the browser has to stay open, not toggle shut.
    EXPECT_EQ(0u, System::ReadInputMask(afValues, System::NUM_INPUT_CONTROLS));
    EXPECT_TRUE(Kelto_DebugVariableSystem::IsActive());
    Kelto_DebugVariableSystem::Deactivate();
    EXPECT_FALSE(Kelto_DebugVariableSystem::IsActive());
}

TEST_F(GUIMenuSystemTest, TheConsolePlatformsMaskIsAlwaysZero)
{
    Page* pxPage = LoadPage("Focused");
    // The focus is what pushes the GUI control map, and input counts as invalid right after that
    // push.
    System::SetFocusedMenuPage(pxPage->GetID());
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_EQ(0u, System::GetInputMask());
    // Input is valid again one frame after the map was pushed.
    EXPECT_TRUE(System::IsInputValid());
}

TEST_F(GUIMenuSystemTest, RenderReturnsAtOnceAndTheGlobalClockStays)
{
    // A frame time of 0.5 would show up in the clock if one of the render calls advanced it, which
    // is why the clock is compared for exact equality.
    System::SetRenderFrameTimeForTest(0.5f);
    const f32 fClock = Kelto_GUIMenu_Animator_Sequence::GetGlobalClock();
    System::Render();
    System::Render(true);
    System::RenderToTarget();
    EXPECT_EQ(fClock, Kelto_GUIMenu_Animator_Sequence::GetGlobalClock());
    System::SetRenderFrameTimeForTest(-1.0f);
}

namespace
{
// The quads drawn, as "x y w h colour texture mode".
std::vector<std::string>& DrawnQuads()
{
    static std::vector<std::string> s_as;
    return s_as;
}
void RecordQuad(const void* pxData)
{
    // Corners 0 and 2 are opposite, so their difference is the width and height. One decimal is
    // kept, which turns 1280 / 3 into 426.7.
    const Kelto_Primitive_Render_Quad& x = *static_cast<const Kelto_Primitive_Render_Quad*>(pxData);
    char ac[128];
    std::snprintf(ac, sizeof(ac), "%.1f %.1f %.1f %.1f %08x %d %d", x.m_afX[0], x.m_afY[0], x.m_afX[2] - x.m_afX[0],
                  x.m_afY[2] - x.m_afY[0], x.m_auColours[0], x.m_iTexture, x.m_iDrawMode);
    DrawnQuads().push_back(ac);
}
} // namespace

TEST_F(GUIMenuSystemTest, ALetterboxPageGetsBlackBarsAroundTheWidePictureByTheScreensAspect)
{
    // With this flag off, Render returns at once and draws nothing. Its old value is kept, as the
    // storage is shared with other tests.
    bool* pbDraws = Kelto_Render::GetStaticFlagStorage(18);
    const bool bDraws = *pbDraws;
    const f32 fAspect = Kelto_Camera::GetAspectRatio();
    System::SetScreenSize(1280, 720);
    Page* pxWide = LoadPage("Wide", Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_LETTERBOX);
    Page* pxPlain = LoadPage("Plain");
    for (Page* pxPage : {pxWide, pxPlain})
    {
        pxPage->SetRenderPriority(100);
        ASSERT_TRUE(System::OpenMenuPage(pxPage->GetID(), false, false));
    }
    Frame(0.0f);
    Frame(0.0f);
    ASSERT_TRUE(System::IsMenuPageOpen(pxWide->GetID()));
    struct Case
    {
        const char* szName;
        f32 fAspect;
        bool bVirtual;
        bool bWidePageOpen;
        std::vector<std::string> asQuads;
    };
    // (The first case runs before any virtual resolution is set.)
    const std::vector<Case> axCases = {
        {"no virtual resolution", 4.0f / 3.0f, false, true, {}},
        {"wider: side bars", 2560.0f / 1080.0f, true, true,
         {"0.0 0.0 160.0 720.0 ff000000 -1 1", "1120.0 0.0 160.0 720.0 ff000000 -1 1"}},
        {"narrower: top and bottom bars", 4.0f / 3.0f, true, true,
         {"0.0 0.0 1280.0 90.0 ff000000 -1 1", "0.0 630.0 1280.0 90.0 ff000000 -1 1"}},
        {"beyond 3.6: thirds at the sides, then top and bottom", 4.0f, true, true,
         {"0.0 0.0 426.7 720.0 ff000000 -1 1", "853.3 0.0 426.7 720.0 ff000000 -1 1",
          "0.0 0.0 1280.0 90.0 ff000000 -1 1", "0.0 630.0 1280.0 90.0 ff000000 -1 1"}},
        {"16:9 within a thousandth", 1.7785f, true, true, {}},
        {"no page asks", 4.0f / 3.0f, true, false, {}},
    };
    Platform_SetDrawQuadObserver(&RecordQuad);
    *pbDraws = true;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Camera::SetAspectRatio(c.fAspect);
        // Once set, a virtual resolution stays for the later cases, so the case without one has to
        // come first.
        if (c.bVirtual)
            System::SetAspectRatio(1280.0f, 720.0f);
        ASSERT_EQ(c.bVirtual, System::HasVirtualResolution());
        // Hides the page for good, as nothing shows it again, so the case that needs this must
        // stay last.
        if (!c.bWidePageOpen)
            pxWide->SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
        DrawnQuads().clear();
        System::Render();
        EXPECT_EQ(c.asQuads, DrawnQuads());
    }
    *pbDraws = bDraws;
    // Flag, observer and camera aspect are global, so they go back to how the test found them.
    Platform_SetDrawQuadObserver(nullptr);
    Kelto_Camera::SetAspectRatio(fAspect);
    DrawnQuads().clear();
}

TEST_F(GUIMenuSystemTest, TheUpdateAndTheDrawingAreProfiledUnderTheirNames)
{
    bool* pbDraws = Kelto_Render::GetStaticFlagStorage(18);
    const bool bDraws = *pbDraws;
    // The update names timer 73 as it runs; timer 74 gets its name from the drawing, which needs
    // flag 18 on.
    Frame(0.0f);
    EXPECT_STREQ("GUIMenu Update", Kelto_CPUProfile::GetTimerName(73));
    *pbDraws = true;
    System::Render();
    *pbDraws = bDraws;
    EXPECT_STREQ("GUIMenu Render", Kelto_CPUProfile::GetTimerName(74));
    // A depth of 0 means that each timer started has also been stopped.
    EXPECT_EQ(0u, Kelto_CPUProfile::GetDepth());
}

// -------------------------------------------------------------------------------------------
// Drawing hooks and the render target

namespace
{
std::vector<std::string>& HeardDrawing()
{
    static std::vector<std::string> s_as;
    return s_as;
}
// What the GUI's state is while a drawing hook or a target operation runs.
std::string DrawingState()
{
    const Kelto_Vector_2 xVirtual = System::GetVirtualResolution();
    char ac[128];
    std::snprintf(ac, sizeof(ac), "font %d gui %d screen %dx%d aspect %.3f virtual %.0fx%.0f",
                  (int)Kelto_Font_System::IsRenderingToTarget(), (int)System::IsRendering(), System::GetScreenWidth(),
                  System::GetScreenHeight(), Kelto_Camera::GetAspectRatio(), xVirtual.x, xVirtual.y);
    return ac;
}
// The state is added to "begin" alone. Other hooks are recorded by their bare name, which keeps
// the expected lists short.
void HearDrawingHook(const char* szHook)
{
    HeardDrawing().push_back(std::string(szHook) + (std::string(szHook) == "begin" ? ": " + DrawingState() : ""));
}

class RecordingRenderTarget : public Kelto_GUIMenu_RenderTarget
{
public:
    RecordingRenderTarget() : Kelto_GUIMenu_RenderTarget(7) {}
    // Recorded so that a test can see the target being released before it is deleted.
    ~RecordingRenderTarget() override { HeardDrawing().push_back("target deleted"); }
    void Begin() override { HeardDrawing().push_back("target begin: " + DrawingState()); }
    void Release() override { HeardDrawing().push_back("target released"); }
    void Clear(const Kelto_RGBA& rxColour) override
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "target clear %.2f %.2f %.2f %.2f", rxColour.r, rxColour.g, rxColour.b,
                      rxColour.a);
        HeardDrawing().push_back(ac);
    }
    void End() override { HeardDrawing().push_back("target end: " + DrawingState()); }
};

// Whether the creator below hands out a target or refuses; off unless a test turns it on.
bool s_bGrantRenderTarget = false;
Kelto_GUIMenu_RenderTarget* AnswerRenderTarget(const char* szTextureName, u32 uWidth, u32 uHeight)
{
    char ac[128];
    std::snprintf(ac, sizeof(ac), "asked %s %ux%u", szTextureName, uWidth, uHeight);
    HeardDrawing().push_back(ac);
    // A granted target passes to the menu system, which deletes it on Reset.
    return s_bGrantRenderTarget ? KELTO_NEW RecordingRenderTarget : nullptr;
}

// Flag 18 on and the platform's drawing heard, for one test.
struct DrawingHooksHeard
{
    // Reads the flag's old value before the body turns it on, and clears lines left by earlier
    // tests before the hooks start to hear anything.
    DrawingHooksHeard() : m_pbDraws(Kelto_Render::GetStaticFlagStorage(18)), m_bDraws(*m_pbDraws)
    {
        *m_pbDraws = true;
        HeardDrawing().clear();
        Platform_SetGUIRenderObserverForTest(&HearDrawingHook);
        Platform_SetGUIRenderTargetCreatorForTest(&AnswerRenderTarget);
    }
    // Runs even when a failed ASSERT leaves the test early, so flag 18 and the hooks never stay
    // changed for the next test.
    ~DrawingHooksHeard()
    {
        *m_pbDraws = m_bDraws;
        Platform_SetGUIRenderObserverForTest(nullptr);
        Platform_SetGUIRenderTargetCreatorForTest(nullptr);
        s_bGrantRenderTarget = false;
        HeardDrawing().clear();
    }
    // Must stay declared before m_bDraws: members are initialised in the order of declaration, and
    // m_bDraws is read through this pointer.
    bool* m_pbDraws;
    bool m_bDraws;
};
} // namespace

TEST_F(GUIMenuSystemTest, TheGUIPassIsBracketedAndDrawsTextInputAndTheSafetyBorderOnlyWhenAsked)
{
    DrawingHooksHeard xHeard;
    const u32 uTypingPage = LoadPage("Typing")->GetID();
    struct Case
    {
        const char* szName;
        bool bDraws;
        bool bToTarget;
        bool bBorder;
        bool bTextInput;
        std::vector<std::string> asHeard;
    };
    // The first and the last case turn on both the border and text input and still expect silence:
    // with flag 18 off, or without a target to draw to, the pass ends before its first hook. The
    // third and fourth show that each extra falls between "begin" and "end".
    const std::vector<Case> axCases = {
        {"flag 18 off", false, false, true, true, {}},
        {"plain pass", true, false, false, false, {"begin", "end"}},
        {"safety border", true, false, true, false, {"begin", "safety border", "end"}},
        {"text input runs", true, false, false, true, {"begin", "text input", "end"}},
        {"to a target without one", true, true, true, true, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        *xHeard.m_pbDraws = c.bDraws;
        Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderSafetyBorder", c.bBorder);
        if (c.bTextInput)
            System::StartTextInput(uTypingPage);
        // Cleared after text input starts, so the list holds what the render call causes and
        // nothing else.
        HeardDrawing().clear();
        System::Render(c.bToTarget);
        std::vector<std::string> asHeard;
        // Cuts the state off "begin: ...". A line without a colon stays whole, because find then
        // gives npos.
        for (const std::string& r : HeardDrawing())
            asHeard.push_back(r.substr(0, r.find(':')));
        EXPECT_EQ(c.asHeard, asHeard);
        // Ends the input again, or it would still be drawn in the following case.
        if (c.bTextInput)
            System::FinishTextInput(false);
    }
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderSafetyBorder", false);
}

// Other drawing flushes the GUI's render state: the platform hears it once after each pass that
// used it, and on every flush while more than one camera is drawn.
TEST_F(GUIMenuSystemTest, TheRenderStateIsFlushedOnceAfterAPassAndAlwaysWithSeveralCameras)
{
    DrawingHooksHeard xHeard;
    // Counts the flushes heard since the list was last cleared.
    auto fnFlushes = [] {
        u32 u = 0;
        for (const std::string& r : HeardDrawing())
            u += r == "flush" ? 1u : 0u;
        return u;
    };
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    // With a single camera a flush reaches the platform only if a pass has used the state since
    // the last one.
    Kelto_Camera::SetNumberOfCameras(1);
    // What earlier drawing left is flushed first.
    System::FlushRenderState();
    HeardDrawing().clear();
    System::FlushRenderState();
    EXPECT_EQ(fnFlushes(), 0u) << "nothing drew since";
    System::Render(false);
    // Two calls after one pass: the first is passed on, the second has nothing left to flush.
    System::FlushRenderState();
    System::FlushRenderState();
    EXPECT_EQ(fnFlushes(), 1u) << "the pass's state is flushed once";
    HeardDrawing().clear();
    *xHeard.m_pbDraws = false;
    System::Render(false);
    System::FlushRenderState();
    EXPECT_EQ(fnFlushes(), 0u) << "a pass that returns at once uses no state";
    // Nothing has been drawn here since the last flush, yet with two cameras both calls are passed
    // on.
    Kelto_Camera::SetNumberOfCameras(2);
    System::FlushRenderState();
    System::FlushRenderState();
    EXPECT_EQ(fnFlushes(), 2u) << "two cameras";
    Kelto_Camera::SetNumberOfCameras(iCameras);
}

TEST_F(GUIMenuSystemTest, ARefusedRenderTargetDropsTheRequestAndAGrantedOneIsKeptUntilReset)
{
    DrawingHooksHeard xHeard;
    // The console server's own answer.
    Platform_SetGUIRenderTargetCreatorForTest(nullptr);
    System::RequestRenderToTarget();
    Frame(0.0f);
    EXPECT_FALSE(System::IsRenderToTargetRequested());
    EXPECT_FALSE(System::HasRenderTarget());

    Platform_SetGUIRenderTargetCreatorForTest(&AnswerRenderTarget);
    System::RequestRenderToTarget();
    Frame(0.0f);
    // The request is answered during the frame, with one question for a 1280 by 720 texture, and a
    // refusal ends it.
    EXPECT_EQ(std::vector<std::string>{"asked /GUIMenu_Output.bmp 1280x720"}, HeardDrawing());
    EXPECT_FALSE(System::IsRenderToTargetRequested());
    EXPECT_FALSE(System::HasRenderTarget());
    HeardDrawing().clear();
    Frame(0.0f);
    System::RenderToTarget();
    EXPECT_EQ(std::vector<std::string>{}, HeardDrawing()) << "a dropped request asks no more and draws nothing";

    s_bGrantRenderTarget = true;
    System::RequestRenderToTarget();
    Frame(0.0f);
    // The second frame shows that a granted target is kept and not asked for again.
    Frame(0.0f);
    EXPECT_EQ(std::vector<std::string>{"asked /GUIMenu_Output.bmp 1280x720"}, HeardDrawing());
    EXPECT_TRUE(System::HasRenderTarget());
    HeardDrawing().clear();
    // Reset releases the target first and deletes it after that, and clears the request too.
    System::Reset();
    EXPECT_EQ((std::vector<std::string>{"target released", "target deleted"}), HeardDrawing());
    EXPECT_FALSE(System::HasRenderTarget());
    EXPECT_FALSE(System::IsRenderToTargetRequested());
}

// A page that notes each draw by name.
class DrawnPage : public Page
{
public:
    void Render(u32 uState) override
    {
        HeardDrawing().push_back(std::string("draw ") + GetName().GetString());
        Page::Render(uState);
    }
};

// The screen pass draws every page while no render target exists; once one does, the pages meant
// for it are drawn only by the target's own pass.
TEST_F(GUIMenuSystemTest, TheScreenPassLeavesTheTargetsPagesOutOnlyOnceATargetExists)
{
    DrawingHooksHeard xHeard;
    std::vector<Page*> apxPages;
    for (const char* szName : {"Screen", "Texture"})
    {
        DrawnPage* pxPage = KELTO_NEW DrawnPage;
        pxPage->SetName(szName);
        pxPage->UpdatePathHashID();
        pxPage->SetPageFlags(Page::PAGE_FLAG_DEFAULT);
        ASSERT_TRUE(System::AddToMenuList(pxPage));
        apxPages.push_back(pxPage);
    }
    // Marks the second page for the target. The mark has no effect on the screen pass until a
    // target exists.
    apxPages[1]->SetRenderToTarget(true);
    for (Page* pxPage : apxPages)
        ASSERT_TRUE(System::OpenMenuPage(pxPage->GetID(), false, false));
    Frame(0.0f);
    Frame(0.0f);
    // Keeps the lines that start with "draw "; rfind from position 0 can match only there. The
    // "asked" line and the hooks' own lines fall away.
    const auto Drawn = [] {
        std::vector<std::string> as;
        for (const std::string& s : HeardDrawing())
            if (s.rfind("draw ", 0) == 0)
                as.push_back(s);
        return as;
    };
    ASSERT_FALSE(System::HasRenderTarget());
    HeardDrawing().clear();
    // The pages have the same priority, so the newer one is listed first, and drawing in reverse
    // gives the order of opening.
    System::RenderPageList(false);
    EXPECT_EQ((std::vector<std::string>{"draw Screen", "draw Texture"}), Drawn()) << "no target: every page";

    s_bGrantRenderTarget = true;
    System::RequestRenderToTarget();
    Frame(0.0f);
    ASSERT_TRUE(System::HasRenderTarget());
    HeardDrawing().clear();
    System::RenderPageList(false);
    EXPECT_EQ((std::vector<std::string>{"draw Screen"}), Drawn()) << "with a target: the screen's pages";
    HeardDrawing().clear();
    // The same list with the choice turned round: the page meant for the target is drawn and the
    // screen's page left out.
    System::RenderPageList(true);
    EXPECT_EQ((std::vector<std::string>{"draw Texture"}), Drawn()) << "the target's pass: its own page";
}

// A page that asks for text input from its first update and notes how the request ended.
class TypingPage : public Page
{
public:
    // Asks after the base update and once only; without m_bAsked the page would start a new
    // request in each update.
    void Update(f32 fDeltaTime) override
    {
        Page::Update(fDeltaTime);
        if (!m_bAsked)
            System::StartTextInput(GetID());
        m_bAsked = true;
    }
    // Called by the system when the request ends; the lines show both how and how often.
    void OnTextInputComplete(bool bAccepted) override { m_as.push_back(bAccepted ? "accepted" : "cancelled"); }
    bool m_bAsked = false;
    std::vector<std::string> m_as;
};

// The console server's text input answers a request made in one frame's update in the next frame.
TEST_F(GUIMenuSystemTest, TextInputAskedForInAnUpdateFinishesInTheNextFrame)
{
    TypingPage* pxPage = KELTO_NEW TypingPage;
    pxPage->SetName("Typing");
    pxPage->UpdatePathHashID();
    pxPage->SetPageFlags(Page::PAGE_FLAG_DEFAULT);
    ASSERT_TRUE(System::AddToMenuList(pxPage));
    ASSERT_TRUE(System::OpenMenuPage(pxPage->GetID(), true, false));
    // The first frames go to initialising the page. The loop waits for its first update but gives
    // up after four frames.
    for (u32 u = 0; u < 4 && !pxPage->m_bAsked; ++u)
        Frame(0.1f);
    ASSERT_TRUE(pxPage->m_bAsked);
    // Still pending at the end of the frame that asked: the answer must not arrive within the same
    // update.
    EXPECT_TRUE(System::IsDoingTextInput());
    EXPECT_TRUE(pxPage->m_as.empty());
    Frame(0.1f);
    EXPECT_FALSE(System::IsDoingTextInput());
    EXPECT_EQ((std::vector<std::string>{"accepted"}), pxPage->m_as);
}

TEST_F(GUIMenuSystemTest, ATargetPassDrawsAtTheTexturesSizeWithTheFontFlagSetAndPutsTheScreenBack)
{
    DrawingHooksHeard xHeard;
    const f32 fAspect = Kelto_Camera::GetAspectRatio();
    System::SetScreenSize(800, 600);
    // Cleared here so that the check after the pass means something: switching to the texture's
    // size and back must not count as a screen change.
    System::ClearScreenChanged();
    System::SetAspectRatio(800.0f, 600.0f);
    Kelto_Camera::SetAspectRatio(4.0f / 3.0f);
    // On for the whole test, yet no expected list has a "safety border" line, since a target pass
    // leaves it out.
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderSafetyBorder", true);
    s_bGrantRenderTarget = true;
    System::RequestRenderToTarget();
    Frame(0.0f);
    ASSERT_TRUE(System::HasRenderTarget());
    Page* pxTargetPage = LoadPage("Texture");
    pxTargetPage->SetRenderToTarget(true);
    pxTargetPage->SetBackgroundColour(Kelto_RGBA(0.25f, 0.5f, 0.75f, 0.5f));
    // The two states the pass switches between. The screen is 4:3 and gets a virtual height of
    // 960; the texture is 16:9 and gets 720.
    const std::string sScreen = "screen 800x600 aspect 1.333 virtual 1280x960";
    const std::string sTexture = "screen 1280x720 aspect 1.778 virtual 1280x720";
    struct Case
    {
        const char* szName;
        bool bPageOpen;
        bool bFontFlagBefore;
        std::vector<std::string> asHeard;
    };
    // The screen state is already the texture's when the target begins and still is when it ends.
    // The font flag and the GUI's rendering mark are set between those two points, and the font
    // flag then returns to its earlier value, 0 in one case and 1 in the other.
    const std::vector<Case> axCases = {
        {"no target page: cleared to black",
         false,
         false,
         {"target begin: font 0 gui 0 " + sTexture, "target clear 0.00 0.00 0.00 1.00", "begin: font 1 gui 1 " + sTexture,
          "end", "target end: font 0 gui 0 " + sTexture}},
        {"the target page's colour; the font flag comes back as it was",
         true,
         true,
         {"target begin: font 1 gui 0 " + sTexture, "target clear 0.25 0.50 0.75 0.50",
          "begin: font 1 gui 1 " + sTexture, "end", "target end: font 1 gui 0 " + sTexture}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Opened from the second case on, so the first finds no page for the target and clears to
        // opaque black instead of a page's colour.
        if (c.bPageOpen)
        {
            ASSERT_TRUE(System::OpenMenuPage(pxTargetPage->GetID(), false, false));
            Frame(0.0f);
            Frame(0.0f);
            ASSERT_EQ(pxTargetPage, System::FindRenderTargetPage());
        }
        Kelto_Font_System::SetRenderingToTarget(c.bFontFlagBefore);
        HeardDrawing().clear();
        System::RenderToTarget();
        EXPECT_EQ(c.asHeard, HeardDrawing());
        // After the pass, size, aspect, virtual resolution and font flag must match what was set
        // before it.
        EXPECT_EQ("font " + std::to_string((int)c.bFontFlagBefore) + " gui 0 " + sScreen, DrawingState());
        EXPECT_FALSE(System::HasScreenChanged());
        EXPECT_EQ(800.0f, System::GetPageSize().x);
        EXPECT_EQ(600.0f, System::GetPageSize().y);
    }
    Kelto_Font_System::SetRenderingToTarget(false);
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderSafetyBorder", false);
    Kelto_Camera::SetAspectRatio(fAspect);
}

TEST_F(GUIMenuSystemTest, PagesCompareByPriorityHigherFirstAndAMissingPageLast)
{
    Page* pxHigh = LoadPage("High");
    Page* pxLow = LoadPage("Low");
    Page* pxEqual = LoadPage("Equal");
    pxHigh->SetRenderPriority(90);
    pxLow->SetRenderPriority(60);
    pxEqual->SetRenderPriority(90);
    struct Case
    {
        const Page* pxA;
        const Page* pxB;
        s32 iSign;
    };
    // A negative result puts the first page ahead. A null page goes behind any real one, and two
    // nulls compare as equal.
    const std::vector<Case> axCases = {
        {pxHigh, pxLow, -1}, {pxLow, pxHigh, 1}, {pxHigh, pxEqual, 0},
        {nullptr, pxLow, 1}, {pxLow, nullptr, -1}, {nullptr, nullptr, 0},
    };
    for (const Case& c : axCases)
    {
        const s32 i = System::ComparePagePriority(c.pxA, c.pxB);
        // Reduces the result to -1, 0 or 1, so the test fixes the sign and not the size of the
        // number.
        EXPECT_EQ(c.iSign, (i > 0) - (i < 0)) << (c.pxA ? c.pxA->GetName().GetString() : "none") << " against "
                                               << (c.pxB ? c.pxB->GetName().GetString() : "none");
    }
}

TEST_F(GUIMenuSystemTest, ControlEntriesJoinTheMenuMapOfTheirControllerAndItsControlsAreRead)
{
    Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap();
    ASSERT_NE(nullptr, pxMap);
    EXPECT_EQ(pxMap, System::GetMenuControlMap());
    // The map may already hold mappings for control 12, so the checks compare against this count
    // and not against 1.
    const u32 uBefore = pxMap->GetNumMappings(12);
    System::RegisterControlEntry(0, 12, 3, 0);
    EXPECT_EQ(uBefore + 1, pxMap->GetNumMappings(12));
    EXPECT_EQ(3, pxMap->GetKeyIDForControl(12, false));
    EXPECT_EQ(std::string(), TakeReports());
    // Controller 1 is refused with a report, and the number of mappings must not move.
    System::RegisterControlEntry(1, 12, 4, 0);
    EXPECT_NE(std::string::npos,
              TakeReports().find("Attempting to add a mapping for a controller index thats not supported."));
    EXPECT_EQ(uBefore + 1, pxMap->GetNumMappings(12));
    // No key is down: the control is not active; nor is one past the map.
    Frame(0.0f);
    EXPECT_FALSE(System::IsControlActive(12));
    // The first index past the map answers false instead of reading beyond it.
    EXPECT_FALSE(System::IsControlActive(KELTO_GUIMENU_CONTROL_MAP_SLOTS));
    // Without the map, nothing is added and nothing is active.
    System::Shutdown();
    EXPECT_EQ(nullptr, System::GetMenuControlMap());
    System::RegisterControlEntry(0, 12, 3, 0);
    EXPECT_FALSE(System::IsControlActive(12));
    EXPECT_EQ(std::string(), TakeReports());
    // Brings the system back up before the fixture tears down.
    System::Initialise();
}

TEST_F(GUIMenuSystemTest, ATextPageNameTooLongForItsFileIsReportedAndLoadsNothing)
{
    const std::string sName(60, 'M');
    EXPECT_FALSE(System::LoadTextPage(sName.c_str(), 1, 0, false));
    EXPECT_NE(std::string::npos, TakeReports().find("is too long for its file name"));
}

// -------------------------------------------------------------------------------------------
// Page table

TEST_F(GUIMenuSystemTest, ASecondPageOfALoadedNameRaisesTheCountAndMustBeUnloadedTwice)
{
    Page* pxFirst = LoadPage("Shared");
    Page* pxSecond = NewPage("Shared");
    // The new page is refused, but the loaded one gains a reference, 1 to 2. Each add therefore
    // needs an unload of its own.
    EXPECT_FALSE(System::AddToMenuList(pxSecond));
    const std::string sReports = TakeReports();
    EXPECT_NE(std::string::npos, sReports.find("Trying to add a menu page that already exists"));
    EXPECT_NE(std::string::npos, sReports.find("This menu page has already been loaded."));
    EXPECT_EQ(1u, System::GetNumberOfPages());
    EXPECT_EQ(pxFirst, System::GetMenuPageByID(Hash("Shared")));
    EXPECT_EQ(2u, pxFirst->GetReferenceCount());
    // A refused page never passes to the table, so the test has to delete it.
    delete pxSecond;

    // The first unload merely lowers the count from 2 to 1 and answers false; the second removes
    // the page and answers true.
    EXPECT_FALSE(System::UnloadMenuPage(Hash("Shared"), false));
    EXPECT_TRUE(System::DoesMenuPageExist(Hash("Shared")));
    EXPECT_TRUE(System::UnloadMenuPage(Hash("Shared"), false));
    EXPECT_FALSE(System::DoesMenuPageExist(Hash("Shared")));

    // Forced, one call is enough.
    Page* pxThird = LoadPage("Forced");
    Page* pxFourth = NewPage("Forced");
    System::AddToMenuList(pxFourth);
    delete pxFourth;
    EXPECT_EQ(2u, pxThird->GetReferenceCount());
    // Forced, the page goes although its count is 2.
    EXPECT_TRUE(System::UnloadMenuPage(Hash("Forced"), true));
    EXPECT_EQ(0u, System::GetNumberOfPages());
}

TEST_F(GUIMenuSystemTest, TheTableHolds160PagesAndRefusesThe161st)
{
    char acName[32];
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_MENU_PAGES; ++u)
    {
        snprintf(acName, sizeof(acName), "Page%u", u);
        LoadPage(acName);
    }
    Page* pxExtra = NewPage("Extra");
    EXPECT_FALSE(System::AddToMenuList(pxExtra));
    EXPECT_NE(std::string::npos, TakeReports().find("too many menus"));
    EXPECT_EQ(KELTO_GUIMENU_MAX_MENU_PAGES, System::GetNumberOfPages());
    // No reference was taken for the refused page, so it is the test's to delete.
    EXPECT_EQ(0u, pxExtra->GetReferenceCount());
    delete pxExtra;
    // Unloading one keeps the order of the rest and the focus on the page it was on.
    System::SetFocusedMenuPage(Hash("Page100"));
    // Page3 stood at index 3, and the pages after it move down by one. Page100 therefore slides
    // from 100 to 99, and the focus has to follow it, not stay on the old index.
    EXPECT_TRUE(System::UnloadMenuPage(Hash("Page3"), false));
    EXPECT_EQ(Hash("Page4"), System::GetContainerItem(3)->GetID());
    EXPECT_EQ(Hash("Page100"), System::GetFocusedMenuPageID());
}

TEST_F(GUIMenuSystemTest, OpeningAPageReportsWhatItDid)
{
    Page* pxPage = LoadPage("Menu");
    LoadPage("Coded", Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_CODE_DRIVEN);
    // Index 1 is the second page loaded, "Coded".
    EXPECT_TRUE(System::IsMenuPageCodeDrivenAt(1));

    // An unknown page fails before anything is logged.
    EXPECT_FALSE(System::OpenMenuPage(Hash("Unloaded"), true, false));
    EXPECT_TRUE(TakeLog().empty());

    EXPECT_TRUE(System::OpenMenuPage(Hash("Menu"), false, false));
    EXPECT_EQ((Lines{"Open Menu Page (Menu)", "AddMenuPageToRenderUpdateList (Menu)"}), TakeLog());
    Frame(0.0f);
    EXPECT_TRUE(System::IsMenuPageOpen(pxPage->GetID()));
    EXPECT_TRUE(System::IsMenuPageOpenAt(0));

    // Opening an open page still answers true, but it adds no second entry to the list.
    EXPECT_TRUE(System::OpenMenuPage(Hash("Menu"), true, false));
    EXPECT_EQ((Lines{"Menu Page already open (Menu)"}), TakeLog());
    EXPECT_EQ((Lines{"Menu"}), ListedPages());

    EXPECT_FALSE(System::OpenMenuPage(Hash("Coded"), true, false));
    EXPECT_NE(std::string::npos, TakeReports().find("The code driven flag is set on this menu."));
    EXPECT_EQ((Lines{"Menu"}), ListedPages());
    // The two ways in exclude each other: a code-driven page is refused by OpenMenuPage and taken
    // here, and for an ordinary page it is the reverse.
    EXPECT_TRUE(System::InitMenuPageData(Hash("Coded"), true));
    EXPECT_FALSE(System::InitMenuPageData(Hash("Menu"), true));
    EXPECT_NE(std::string::npos, TakeReports().find("Use OpenMenuPage() instead."));
}

TEST_F(GUIMenuSystemTest, ClosingAPageThatIsClosingAnswersTrueAndSendsNothing)
{
    Page* pxPage = LoadPage("Menu");
    System::OpenMenuPage(pxPage->GetID(), true, false);
    // The page needs both frames to be open; the ASSERT makes sure that the close below starts
    // from there.
    Frame(0.0f);
    Frame(0.0f);
    ASSERT_EQ(Page::STATE_OPEN, pxPage->GetPageState());
    TakeLog();

    // A close that takes time: the page stays closing until its next update.
    EXPECT_TRUE(System::CloseMenuPage(pxPage->GetID(), false));
    EXPECT_TRUE(System::IsMenuPageClosing(pxPage->GetID()));
    EXPECT_EQ(Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_FORWARDS, pxPage->GetPageState());
    // Drops the lines of the first close, so the empty log below speaks for the second one.
    TakeLog();
    EXPECT_TRUE(System::CloseMenuPage(pxPage->GetID(), false));
    EXPECT_TRUE(TakeLog().empty());

    // The pending close completes in this update, which also takes the page out of the list.
    Frame(0.0f);
    EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
    EXPECT_FALSE(System::IsMenuPageOpen(pxPage->GetID()));
    EXPECT_TRUE(ListedPages().empty());
    // A page that is not open is not closed.
    EXPECT_FALSE(System::CloseMenuPage(pxPage->GetID(), false));
    EXPECT_FALSE(System::CloseMenuPage(Hash("Unloaded"), false));
}

TEST_F(GUIMenuSystemTest, AnImmediateCloseCompletesAtOnce)
{
    Page* pxPage = LoadPage("Menu");
    System::OpenMenuPage(pxPage->GetID(), true, false);
    Frame(0.0f);
    // No frame follows: state, open mark and list must all be settled when the call returns.
    EXPECT_TRUE(System::CloseMenuPage(pxPage->GetID(), true));
    EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
    EXPECT_FALSE(System::IsMenuPageOpen(pxPage->GetID()));
    EXPECT_TRUE(ListedPages().empty());
}

// The GUI map is an override while a page has the focus: the game's own maps go quiet, and the
// map is off the override stack again when the focus goes or the system shuts down.
TEST_F(GUIMenuSystemTest, FocusPushesTheGUIMapOnceAndZeroPopsIt)
{
    Page* pxA = LoadPage("A");
    Page* pxB = LoadPage("B");
    Kelto_ControlMap* pxGUIMap = Platform_GetGUIMenuControlMap();
    ASSERT_NE(nullptr, pxGUIMap);
    // An ID that is not loaded gives no focus, so the map must not be pushed for it either.
    System::SetFocusedMenuPage(Hash("Unloaded"));
    EXPECT_FALSE(System::IsAnyMenuPageFocused());
    EXPECT_FALSE(System::IsControlMapPushed());
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());
    EXPECT_EQ(0, Kelto_CommandConsole::GetVar_Int("GUIMenu.FocusedPage"));

    System::SetFocusedMenuPage(pxA->GetID());
    EXPECT_EQ(pxA, System::GetFocusedMenuPage());
    EXPECT_TRUE(System::IsControlMapPushed());
    EXPECT_EQ(pxGUIMap, Kelto_ControlManager::GetTopOverride());
    // Input is held invalid straight after the push and becomes valid a frame later.
    EXPECT_FALSE(System::IsInputValid());
    EXPECT_EQ((int)pxA->GetID(), Kelto_CommandConsole::GetVar_Int("GUIMenu.FocusedPage"));
    // Moving the focus from one page to another keeps the map that is already there.
    System::SetFocusedMenuPage(pxB->GetID());
    EXPECT_EQ(pxB, System::GetFocusedMenuPage());
    EXPECT_TRUE(System::IsControlMapPushed());
    // Taking it off once has to empty the stack; a second push on the change of focus would leave
    // one behind.
    Kelto_ControlManager::RemoveOverride(pxGUIMap);
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides()) << "pushed once only";
    // Put back by hand, so that the system finds its own map when it pops it below.
    Kelto_ControlManager::PushOverride(pxGUIMap);

    System::SetFocusedMenuPage(0);
    EXPECT_FALSE(System::IsAnyMenuPageFocused());
    EXPECT_FALSE(System::IsControlMapPushed());
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());
    EXPECT_EQ(nullptr, System::GetFocusedMenuPage());
    EXPECT_EQ(std::string(), TakeReports());

    // A shutdown with a page focused leaves no freed map on the override stack.
    System::SetFocusedMenuPage(pxA->GetID());
    EXPECT_TRUE(Kelto_ControlManager::HasOverrides());
    // The map must leave the override stack during shutdown, or the control manager would keep a
    // pointer to it.
    System::Shutdown();
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());
    EXPECT_EQ(std::string(), TakeReports());
    System::Initialise();
}

TEST_F(GUIMenuSystemTest, TheActiveWidgetKeepsThePreviousOne)
{
    System::SetActiveWidget(5);
    System::SetActiveWidget(5);
    // The 9 replaces 5, so 5 moves into the last active widget.
    System::SetActiveWidget(9);
    EXPECT_EQ(9, Kelto_CommandConsole::GetVar_Int("GUIMenu.ActiveWidget"));
    EXPECT_EQ(5, Kelto_CommandConsole::GetVar_Int("GUIMenu.LastActiveWidget"));
}

namespace
{
// A page that counts the notifications it is offered and handles every one.
class CountingPage : public Kelto_GUIMenu_Menu_Page
{
public:
    bool Whisper(Kelto_Message_GUIMenu_Notify*) override
    {
        ++m_uOffered;
        // Claims the notification as handled, which ends the search when a page hash is the
        // target.
        return true;
    }
    u32 m_uOffered = 0;
};
// Static, as the external callback is a plain function pointer without context; the loop below
// clears it for each case.
std::vector<u32> s_auExternal;
void External(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    s_auExternal.push_back(pxNotify->uType);
}
} // namespace

TEST_F(GUIMenuSystemTest, NotificationsReachEveryPageForZeroAndTheCallbackForMinusOne)
{
    CountingPage* apx[3];
    const char* aszNames[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
        apx[i] = KELTO_NEW CountingPage;
        apx[i]->SetName(aszNames[i]);
        apx[i]->UpdatePathHashID();
        ASSERT_TRUE(System::AddToMenuList(apx[i]));
    }
    struct Case
    {
        u32 uTarget;
        u32 auOffered[3];
        u32 uExternal;
    };
    // Target 0 goes to all three pages, although each claims it. For the hash of "B" the search
    // starts at A, which claims the message, so B is never offered it. The value 0xFFFFFFFF skips
    // the pages and calls the external callback.
    const Case axCases[] = {
        {0, {1, 1, 1}, 0},
        // A page hash stops at the first page that handles it.
        {Kelto_GetHashID("B"), {1, 0, 0}, 0},
        {0xFFFFFFFFu, {0, 0, 0}, 1},
    };
    System::RegisterExternalMessageCallback(&External);
    for (const Case& c : axCases)
    {
        s_auExternal.clear();
        for (CountingPage* px : apx)
            px->m_uOffered = 0;
        Kelto_Message_GUIMenu_Notify xNotify;
        xNotify.uType = 3;
        xNotify.uTargetID = c.uTarget;
        System::DispatchNotify(&xNotify);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.auOffered[i], apx[i]->m_uOffered) << c.uTarget << " page " << i;
        EXPECT_EQ(c.uExternal, (u32)s_auExternal.size()) << c.uTarget;
    }
    // Without a callback the -1 notification goes nowhere.
    System::RegisterExternalMessageCallback(nullptr);
    EXPECT_NE(std::string::npos, TakeReports().find("pointer passed is NULL"));
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uTargetID = 0xFFFFFFFFu;
    // No check follows; the call just has to return with no callback set.
    System::DispatchNotify(&xNotify);
}

TEST_F(GUIMenuSystemTest, ObjectsAreFoundByIDAndByNameThroughTheirPages)
{
    Page* pxPage = LoadPage("Menu");
    Kelto_TestGUIObject* pxGroup = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Picture");
    pxPage->AddToThisContainer(pxGroup);
    Kelto_TestGUIObject* pxButton = pxGroup->AddChild("Button");
    // Runs after the objects are attached, so that the lookups below work with IDs that match
    // their final place under the page.
    pxPage->UpdatePathHashID();
    EXPECT_EQ(pxPage, System::FindRootObjectByID(pxPage->GetID()));
    EXPECT_EQ(pxButton, System::FindRootObjectByID(pxButton->GetID()));
    EXPECT_EQ(pxButton, System::FindWidgetByID(pxButton->GetID()));
    // The picture is an object on the page but no widget, so this lookup gives null where the
    // button's succeeds.
    EXPECT_EQ(nullptr, System::FindWidgetByID(pxGroup->GetID()));
    EXPECT_EQ(pxPage, System::FindMenuPageOfObject(pxButton->GetID()));
    EXPECT_EQ(pxButton, System::FindMenuPageObject(pxPage->GetID(), Hash("Button")));
    EXPECT_TRUE(System::IsMenuPageOnSamePage(pxPage->GetID(), pxButton->GetID()));
    // An ID of 0 stands for "unset": it is reported and finds nothing.
    EXPECT_EQ(nullptr, System::FindRootObjectByID(0));
    EXPECT_NE(std::string::npos, TakeReports().find("requested hash == KELTO_HASH_ID_UNSET"));
    // The pausing flag counts only while the page is open.
    pxPage->SetPageFlags(Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_PAUSES_GAME);
    EXPECT_FALSE(System::IsAnyOpenPageFlagged());
    // Marks the page as open directly, without opening it through frames; the flag set above
    // starts to count from here.
    System::SetMenuPageOpen(pxPage->GetID(), true);
    EXPECT_TRUE(System::IsAnyOpenPageFlagged());
}
