/*
 * Drives the debug variable tree by simulated key presses, with a clock and a controller that the
 * test owns. Each frame moves the clock, sets the keys, updates the control maps and then steps
 * the console, which in turn runs the tree. The registered variables point at fixture members, so
 * a test sees the effect of a key by reading the member. Selection, step sizes and repeat delays
 * belong to the tree and outlive a test, so tests that change steps or delays put them back by
 * hand, and navigation begins by climbing to the root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
typedef Kelto_DebugVariableSystem DVS;

// The commands are plain functions without access to the fixture, so their effects are kept in
// globals that SetUp() clears.
int g_iResets = 0;
std::vector<bool> g_abToggles;
bool ResetCommand(bool bHelp)
{
    // A help request must not count as a run, or the totals checked later would depend on who
    // asked for help.
    if (!bHelp)
        ++g_iResets;
    return true;
}
bool ToggleCommand(bool bValue, bool, bool bHelp)
{
    if (!bHelp)
        g_abToggles.push_back(bValue);
    return true;
}

// The console up (hidden, so the tree may take the keys), the tree's ten
// mappings bound to keys 0 to 9 of a test controller, and a frame clock.
class DVSTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The clock is put in place before the timers start, so they run on the test's time from
        // the beginning.
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        // The base SetUp() is not called, because it would start the console with default
        // settings, and those describe a display that cannot be raised out of sight.
        Kelto_TestConsoleIO::NextSettings() = Settings();
        Kelto_TestConsoleIO::NextSettings().bCanRaise = true;
        Start();
        Kelto_CommandConsole::RegisterEngineItems();
        // The tree below is built from this test's own items; the engine's other groups stay out.
        Kelto_CommandConsole::RemoveVar(u"Network.", true);
        // Mapping u is bound to key u, which is what lets Frame() and Press() take the mapping
        // constants directly as key numbers.
        Kelto_ControlMap& rxMap = DVS::GetControlMap();
        for (u32 u = 0; u < DVS::KEYMAP_NUMMAPPINGS; ++u)
            rxMap.AddKeyMapping(u, static_cast<s32>(u), 0);
        g_iResets = 0;
        g_abToggles.clear();

        Kelto_CommandConsole::AddVar_Float(u"Game.Speed", &m_fSpeed, -100.0f, 100.0f);
        // Starts at 4 with an upper limit of 5, so a single increase reaches the limit.
        Kelto_CommandConsole::AddVar_Int(u"Game.Lives", &m_iLives, 0, 5);
        Kelto_CommandConsole::AddVar_Bool(u"Game.God", &m_bGod);
        Kelto_CommandConsole::AddCmd_Void(u"Game.Reset", ResetCommand);
        Kelto_CommandConsole::AddCmd_Bool(u"Game.Toggle", ToggleCommand);
        Kelto_CommandConsole::AddVar_Float(u"Render.Fog.Density", &m_fFog, 0.0f, 1.0f);
        Kelto_CommandConsole::AddVar_Bool(u"Render.Fog.Enable", &m_bFog);
        Kelto_CommandConsole::AddVar_Int(u"Render.Sky", &m_iSky, 0, 1000);
        // A name without a dot is filed in the tree under "Unclassified", here as
        // "Unclassified.Zoom".
        Kelto_CommandConsole::AddVar_Int(u"Zoom", &m_iZoom, 0, 9);
        {
            // The scope object restricts what is registered while it lives. The braces end it
            // before the next item is added.
            Kelto_CommandConsole_AccessScope xConsoleOnly(KELTO_CONSOLE_ACCESS_CONSOLE);
            Kelto_CommandConsole::AddVar_Int(u"Game.Secret", &m_iSecret, 0, 9);
        }
        {
            Kelto_CommandConsole_AccessScope xMenuOnly(KELTO_CONSOLE_ACCESS_GUIMENU);
            Kelto_CommandConsole::AddVar_Int(u"Menu.Thing", &m_iMenu, 0, 9);
        }
        Kelto_CommandConsole::Raise(false, true);
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs with the
        // console covering the tree.
        ASSERT_FALSE(Kelto_CommandConsole::IsDown());
    }
    void TearDown() override
    {
        // The console is shut down while the timers still run; the timers follow.
        ConsoleTest::TearDown();
        Kelto_Timers::Shutdown();
        // The clock is a fixture member, so the timers must let go of it before the fixture is
        // destroyed.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }

    // One frame: input, control maps, then the console's frame step (which runs the tree).
    void Frame(std::initializer_list<u32> auHeld = {})
    {
        // Seconds are turned into nanoseconds, with 0.5 added to round to the nearest: 0.125 s
        // becomes 125000000.
        m_xClock.m_iNow += static_cast<s64>(static_cast<double>(m_fFrameTime) * 1.0e9 + 0.5);
        Platform_Update();
        Kelto_Input::Update();
        // All ten keys are released first, so a key is down only in frames that name it.
        for (u32 u = 0; u < 10; ++u)
            m_xController.SetKeyValue(u, 0.0f);
        for (u32 u : auHeld)
            m_xController.SetKeyValue(u, 1.0f);
        // The maps must be updated after the keys are set and before the console steps, so that
        // the tree acts on a key in the same frame.
        Kelto_ControlManager::Update();
        Kelto_CommandConsole::Update();
    }
    // One frame down and one frame up. The release makes two presses in a row count as two, not as
    // one held key that waits for the repeat delay.
    void Press(u32 uMapping)
    {
        Frame({uMapping});
        Frame();
    }
    std::string Selected() const { return Kelto_ToUTF8(DVS::GetSelectedPath()); }
    void Select(const char* szPath, u32 uLevel)
    {
        // The level says how much of the item's path is selected, counted from 0: "Game.Speed" at
        // level 0 selects the group "Game", at level 1 the item itself.
        const std::u16string s = Kelto_ToWide(szPath);
        DVS::Item* pxItem = DVS::FindItem(s.c_str());
        // This failure leaves only the helper, not the calling test, so checks after a failed
        // Select() still run with the old selection.
        ASSERT_NE(pxItem, nullptr) << szPath;
        DVS::SelectItem(*pxItem, uLevel);
    }
    void Enter()
    {
        DVS::Activate();
        Frame(); // mappings settle with no key held
    }

    InputTestClock m_xClock;
    TestController m_xController;
    // An eighth of a second is exact in binary, so frames add up without rounding: four make
    // exactly 0.5 s.
    float m_fFrameTime = 0.125f;
    float m_fSpeed = 1.0f;
    int m_iLives = 4;
    bool m_bGod = false;
    float m_fFog = 0.5f;
    bool m_bFog = false;
    int m_iSky = 0;
    int m_iZoom = 0;
    int m_iSecret = 0;
    int m_iMenu = 0;
};
} // namespace

TEST_F(DVSTest, ItemsFollowTheRegistrySortedAndGrouped)
{
    std::vector<std::string> asPaths;
    for (const DVS::Item* pxItem = DVS::GetFirstItem(); pxItem; pxItem = pxItem->m_pxNext)
        asPaths.push_back(Kelto_ToUTF8(pxItem->GetPath()));
    // The whole list is compared, so an engine item added or renamed has to be changed here too.
    // Restricted items such as "Game.Secret" and "Menu.Thing" are listed as well; the restriction
    // acts on selecting and moving, not on the list.
    const std::vector<std::string> asExpected = {
        "Animation.IK.DefaultAngleSmoothingSpeed", "Animation.IK.DefaultMoveLimit",
        "Animation.IK.DefaultPosSmoothingSpeed", "Animation.IK.Enable", "Animation.IK.NumItr",
        "Animation.IK.RenderChainDebugInfo", "Animation.IK.RenderLOSDebugInfo", "Animation.IK.RenderMPDebugInfo",
        "Animation.IK.RootBoneOffsetSmoothing", "Camera.ShowPosAndOri", "DVS.AllowFromConsole", "DVS.AllowGUIMenuCmdsAndVars",
        "DVS.CollapseEnabled", "DVS.RepeatFirstDelay", "DVS.RepeatLoopedDelay", "Entity.DebugWaypointTriggers.Enable", "Entity.DebugWaypointTriggers.RenderMessages",
        "Entity.DebugWaypointTriggers.RenderShapes", "Game.God", "Game.Lives", "Game.Reset", "Game.Secret", "Game.Speed", "Game.Toggle",
        "Menu.Thing", "Network.NetSim.Enable", "Network.Stats.ShowSummmaryInConsole", "Render.Fog.Density",
        "Render.Fog.Enable", "Render.Sky",
        "Unclassified.Clear", "Unclassified.ListPlayers", "Unclassified.Quit", "Unclassified.Zoom"};
    EXPECT_EQ(asPaths, asExpected);
    // "DVS" itself, and commands of other kinds, are not items.
    EXPECT_EQ(DVS::FindItem(u"Unclassified.DVS"), nullptr);
    EXPECT_EQ(DVS::FindItem(u"DVS.Border"), nullptr);
    // The lookup ignores case, as the item is registered with a capital letter.
    EXPECT_NE(DVS::FindItem(u"unclassified.zoom"), nullptr);
    // These defaults hold in whatever order the tests run only because the test that changes the
    // delays sets them back.
    EXPECT_FLOAT_EQ(Kelto_CommandConsole::GetVar_Float("DVS.RepeatFirstDelay"), 0.4f);
    EXPECT_FLOAT_EQ(Kelto_CommandConsole::GetVar_Float("DVS.RepeatLoopedDelay"), 0.05f);

    // Removal follows the registry.
    Kelto_CommandConsole::RemoveVar(u"Zoom", false);
    Kelto_CommandConsole::RemoveCmd(u"Game.Reset");
    EXPECT_EQ(DVS::FindItem(u"Unclassified.Zoom"), nullptr);
    EXPECT_EQ(DVS::FindItem(u"Game.Reset"), nullptr);

    // A command X and a variable Unclassified.X share a path: the second is not listed.
    Kelto_TestAssertCapture xAsserts;
    Kelto_CommandConsole::AddCmd_Void(u"Fly", ResetCommand);
    // The registry is given the address of this local, so the variable has to be removed before
    // the test ends.
    int iFly = 0;
    Kelto_CommandConsole::AddVar_Int(u"Unclassified.Fly", &iFly, 0, 1);
    EXPECT_TRUE(xAsserts.Has("DVS variable (Unclassified.Fly) clashes with a DVS command"));
    EXPECT_TRUE(xAsserts.Has("pxExisting->m_pxVariable"));
    ASSERT_NE(DVS::FindItem(u"Unclassified.Fly"), nullptr);
    // The item still belongs to the command, which was registered first.
    EXPECT_NE(DVS::FindItem(u"Unclassified.Fly")->m_pxCommand, nullptr);
    // Removing the variable leaves the command's item.
    Kelto_CommandConsole::RemoveVar(u"Unclassified.Fly", false);
    EXPECT_NE(DVS::FindItem(u"Unclassified.Fly"), nullptr);
}

TEST_F(DVSTest, NavigationOverTheTree)
{
    Enter();
    // The selection outlives the tree's sessions: start from the root.
    for (int i = 0; i < 4; ++i)
        Press(DVS::KEYMAP_SELECT_PARENT);
    // Four steps up are enough, as the listed paths have at most three parts, and going up from
    // the root stays there.
    ASSERT_EQ(Selected(), "");
    const u32 CHILD = DVS::KEYMAP_SELECT_CHILD, PARENT = DVS::KEYMAP_SELECT_PARENT,
              PREVIOUS = DVS::KEYMAP_SELECT_PREVIOUS, NEXT = DVS::KEYMAP_SELECT_NEXT;
    struct Step
    {
        u32 uMapping;
        const char* szSelected;
    };
    // The table is one continuous walk: each row starts where the one before ended, so inserting
    // or removing a row changes what the following rows should expect.
    const Step axSteps[] = {
        {CHILD, "Animation"},      // the first top-level group of the first allowed item
        {NEXT, "Camera"},
        {NEXT, "DVS"},
        {NEXT, "Entity"},
        {NEXT, "Game"},
        {NEXT, "Network"},         // "Menu" holds only an item of the GUI menu
        {NEXT, "Render"},
        {NEXT, "Unclassified"},
        {NEXT, "Animation"},       // wraps to the first sibling
        {PREVIOUS, "Unclassified"}, // wraps to the last
        {PREVIOUS, "Render"},
        {CHILD, "Render.Fog"},
        {CHILD, "Render.Fog.Density"},
        {NEXT, "Render.Fog.Enable"},
        {NEXT, "Render.Fog.Density"},
        {PREVIOUS, "Render.Fog.Enable"},
        {CHILD, "Render.Fog.Enable"}, // a leaf has no children
        {PARENT, "Render.Fog"},
        {NEXT, "Render.Sky"},
        {NEXT, "Render.Fog"},
        {PARENT, "Render"},
        {PARENT, ""},
        {PARENT, ""},
        {PREVIOUS, "Unclassified"},
        {CHILD, "Unclassified.ListPlayers"}, // "Clear" is the console's own
        {PREVIOUS, "Unclassified.Zoom"},
    };
    int iStep = 0;
    for (const Step& x : axSteps)
    {
        Press(x.uMapping);
        // The steps go on after a mismatch, so one wrong move can fail many rows. The lowest step
        // number, counted from 0, is the one to look at.
        EXPECT_EQ(Selected(), x.szSelected) << "step " << iStep;
        ++iStep;
    }

    // Siblings skip items the tree may not show.
    Select("Game.Lives", 1);
    // In sorted order "Game.God" comes first in its group, so a second step back wraps to
    // "Game.Toggle", the last.
    Press(PREVIOUS);
    EXPECT_EQ(Selected(), "Game.God");
    Press(PREVIOUS);
    EXPECT_EQ(Selected(), "Game.Toggle");
    Select("Game.Reset", 1);
    // "Game.Secret" sorts between these two but is open to the console only, so the step passes
    // over it.
    Press(NEXT);
    EXPECT_EQ(Selected(), "Game.Speed");

    // With the GUI menu's items opened to the tree, "Menu" becomes a sibling.
    Kelto_CommandConsole::SetGUIMenuAccess(true);
    // Level 0 puts the selection on the group "Game", so the move is among top-level groups.
    Select("Game.Speed", 0);
    Press(NEXT);
    EXPECT_EQ(Selected(), "Menu");
    Kelto_CommandConsole::SetGUIMenuAccess(false);

    Kelto_TestAssertCapture xAsserts;
    Select("Game.Secret", 1);
    EXPECT_TRUE(xAsserts.Has("Trying to set a DVS item that has restrictions associated with it, process aborted."));
    // A refused selection leaves the old one standing, here "Menu", although access to the menu's
    // items was withdrawn just before.
    EXPECT_EQ(Selected(), "Menu");
}

TEST_F(DVSTest, ValuesCommandsAndSteps)
{
    Enter();
    const u32 UP = DVS::KEYMAP_INCREASE, DOWN = DVS::KEYMAP_DECREASE, STEP_UP = DVS::KEYMAP_INCREASE_STEP,
              STEP_DOWN = DVS::KEYMAP_DECREASE_STEP;
    bool bModified = false;
    Kelto_CommandConsole::FindVar(u"Game.Lives")->SetModifiedFlag(&bModified);
    Select("Game.Lives", 1);
    Press(UP);
    EXPECT_EQ(m_iLives, 5);
    EXPECT_TRUE(bModified);
    bModified = false;
    Press(UP); // at the upper limit: no change, no modified flag
    EXPECT_EQ(m_iLives, 5);
    EXPECT_FALSE(bModified);
    Press(STEP_UP);
    EXPECT_EQ(DVS::GetIntegerStep(), 2);
    // With a step of 2 the value goes from 5 to 3 and then 1. The next press would give -1 and is
    // held at the lower limit, 0.
    Press(DOWN);
    Press(DOWN);
    EXPECT_EQ(m_iLives, 1);
    Press(DOWN);
    EXPECT_EQ(m_iLives, 0);
    // The step goes from 2 to 1 to 0, and the third press leaves it at 0 instead of making it
    // negative. With a step of 0 an increase changes nothing.
    Press(STEP_DOWN);
    Press(STEP_DOWN);
    Press(STEP_DOWN);
    EXPECT_EQ(DVS::GetIntegerStep(), 0);
    Press(UP);
    EXPECT_EQ(m_iLives, 0);
    // The steps are shared and survive leaving the tree: back to 1 for the tests after.
    Press(STEP_UP);
    EXPECT_EQ(DVS::GetIntegerStep(), 1);

    Select("Game.God", 1);
    Press(UP);
    EXPECT_TRUE(m_bGod);
    Press(DOWN);
    EXPECT_FALSE(m_bGod);

    Select("Game.Reset", 1);
    // A command without an argument runs for either direction, hence two resets.
    Press(UP);
    Press(DOWN);
    EXPECT_EQ(g_iResets, 2);
    Select("Game.Toggle", 1);
    // A bool command receives the direction as its argument: true for increase, false for
    // decrease.
    Press(UP);
    Press(DOWN);
    EXPECT_EQ(g_abToggles, std::vector<bool>({true, false}));

    // The value has room to grow, from 0 up to 1000, so only the read-only flag can hold it back.
    Kelto_CommandConsole::FindVar(u"Render.Sky")->SetReadOnly();
    Select("Render.Sky", 1);
    Press(UP);
    EXPECT_EQ(m_iSky, 0);

    // Float steps run 0.1, 0.2 ... 0.9, 1, 2 up and 2, 1, 0.9 ... 0.1, 0.09 down.
    Select("Game.Speed", 1);
    std::vector<float> afSteps;
    // Nine presses lead from 0.1 to 1 in tenths, and the tenth adds a whole 1.
    for (int i = 0; i < 10; ++i)
    {
        Press(STEP_UP);
        afSteps.push_back(DVS::GetFloatStep());
    }
    // Ten presses undo the climb and two more go below the start. From 1 downwards the change is
    // already a tenth, and from 0.1 downwards a hundredth.
    for (int i = 0; i < 12; ++i)
    {
        Press(STEP_DOWN);
        afSteps.push_back(DVS::GetFloatStep());
    }
    const float afExpected[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 2.0f, 1.0f,
                                0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.09f, 0.08f};
    // Fatal, because the loop below uses the same index in both lists.
    ASSERT_EQ(afSteps.size(), KELTO_ARRAY_SIZE(afExpected));
    for (u32 u = 0; u < afSteps.size(); ++u)
        EXPECT_NEAR(afSteps[u], afExpected[u], 1e-6f) << u;
    // Written straight to the member the variable points at. With the step left at 0.08, one
    // increase gives 1.08.
    m_fSpeed = 1.0f;
    Press(UP);
    EXPECT_NEAR(m_fSpeed, 1.08f, 1e-6f);
    Press(DOWN);
    EXPECT_NEAR(m_fSpeed, 1.0f, 1e-6f);
    // Two presses take the shared float step from 0.08 through 0.09 back to 0.1, where this test
    // found it.
    Press(STEP_UP);
    Press(STEP_UP);
    EXPECT_NEAR(DVS::GetFloatStep(), 0.1f, 1e-6f);

    Kelto_UnicodeChar awcText[32];
    DVS::FormatValue(Kelto_CommandConsole::FindVar(u"Game.God"), awcText, 32);
    // These are the values left by the steps above: the flag switched off and the lives at 0,
    // while the fog density still has its starting 0.5.
    EXPECT_EQ(Kelto_ToUTF8(awcText), " : false");
    DVS::FormatValue(Kelto_CommandConsole::FindVar(u"Game.Lives"), awcText, 32);
    EXPECT_EQ(Kelto_ToUTF8(awcText), " : 0");
    DVS::FormatValue(Kelto_CommandConsole::FindVar(u"Render.Fog.Density"), awcText, 32);
    EXPECT_EQ(Kelto_ToUTF8(awcText), " : 0.500000");
    DVS::FormatValue(nullptr, awcText, 32);
    EXPECT_EQ(Kelto_ToUTF8(awcText), " : Invalid");
}

TEST_F(DVSTest, HeldKeysRepeatAfterTheFirstDelayThenAtTheLoopedDelay)
{
    // Both delays are whole numbers of 0.125 s frames, four and two, so each repeat falls on a
    // known frame.
    Kelto_CommandConsole::SetVar_Float("DVS.RepeatFirstDelay", 0.5f);
    Kelto_CommandConsole::SetVar_Float("DVS.RepeatLoopedDelay", 0.25f);
    Enter();
    Select("Render.Sky", 1);
    std::vector<int> aiValues;
    // Counting frames from 0, the value rises on frame 0, then on 4, 6 and 8.
    for (int i = 0; i < 10; ++i)
    {
        Frame({DVS::KEYMAP_INCREASE});
        aiValues.push_back(m_iSky);
    }
    // At once, after 0.5 s (four 0.125 s frames), then every 0.25 s.
    EXPECT_EQ(aiValues, std::vector<int>({1, 1, 1, 1, 2, 2, 3, 3, 4, 4}));

    // Two keys at once do nothing; the one left alone acts and then repeats.
    Frame();
    aiValues.clear();
    // The value stays at 4 while both keys are down. Once only decrease is held it drops to 3 at
    // once, and to 2 four frames later, so the first delay starts anew for the remaining key.
    Frame({DVS::KEYMAP_INCREASE, DVS::KEYMAP_DECREASE});
    aiValues.push_back(m_iSky);
    for (int i = 0; i < 5; ++i)
    {
        Frame({DVS::KEYMAP_DECREASE});
        aiValues.push_back(m_iSky);
    }
    EXPECT_EQ(aiValues, std::vector<int>({4, 3, 3, 3, 3, 2}));
    // The delays live with the tree, not the console: back to their defaults.
    Kelto_CommandConsole::SetVar_Float("DVS.RepeatFirstDelay", 0.4f);
    Kelto_CommandConsole::SetVar_Float("DVS.RepeatLoopedDelay", 0.05f);
}

TEST_F(DVSTest, EnteringAndLeaving)
{
    EXPECT_FALSE(DVS::IsActive());
    EXPECT_FALSE(Kelto_CommandConsole::IsActive());
    Run("DVS");
    EXPECT_TRUE(DVS::IsActive());
    EXPECT_TRUE(Kelto_CommandConsole::IsActive());
    // The tree takes the keys by placing its control map on top of the override stack; leaving has
    // to take it off again.
    EXPECT_EQ(Kelto_ControlManager::GetTopOverride(), &DVS::GetControlMap());

    // The exit mapping leaves it.
    Frame();
    Frame({DVS::KEYMAP_EXIT});
    EXPECT_FALSE(DVS::IsActive());
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());

    // Another override above its map silences it: it leaves.
    Enter();
    // The tree's map stays in the stack but is no longer on top, and the next console step notices
    // that.
    Kelto_ControlMap xMenu(1);
    Kelto_ControlManager::PushOverride(&xMenu);
    Frame();
    EXPECT_FALSE(DVS::IsActive());
    // The stack holds the address of a local, and left in place it would also silence the tree at
    // the next Enter().
    Kelto_ControlManager::RemoveOverride(&xMenu);

    // So does the console coming down, and "Quit".
    Enter();
    Kelto_CommandConsole::Lower();
    Frame();
    EXPECT_FALSE(DVS::IsActive());
    // The console is hidden again, as the tree would otherwise leave on the next frame.
    Kelto_CommandConsole::Raise(false, true);
    Enter();
    // "Quit" takes effect within the command itself: no frame runs before the check.
    Run("Quit");
    EXPECT_FALSE(DVS::IsActive());
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());

    // On a console that cannot be hidden the tree is entered but cannot stay.
    Settings xFixed;
    // Default settings give a display that cannot be raised, so the console comes up visible and
    // stays so.
    Restart(xFixed);
    // Start() does not register the engine items, so they are added again after the restart.
    Kelto_CommandConsole::RegisterEngineItems();
    EXPECT_TRUE(Kelto_CommandConsole::IsDown());
    Run("DVS");
    // Entering succeeds because the visible console is examined only in the frame step that
    // follows.
    EXPECT_TRUE(DVS::IsActive());
    Kelto_CommandConsole::Update();
    EXPECT_FALSE(DVS::IsActive());
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());
}

TEST_F(DVSTest, PointerRequestsApplyOnlyWithThePointerMapping)
{
    Enter();
    Select("Render.Sky", 1);
    // Were this request kept instead of dropped, the step would fall to 0 and the later increase
    // would leave the value at 0.
    DVS::RaisePointerRequest(DVS::POINTER_DECREASE_STEP);
    DVS::RaisePointerRequest(DVS::POINTER_INCREASE);
    Kelto_CommandConsole::Render();
    EXPECT_EQ(m_iSky, 0); // no pointer action this frame: requests dropped
    DVS::RaisePointerRequest(DVS::POINTER_INCREASE);
    DVS::RaisePointerRequest(DVS::POINTER_NEXT);
    // Requests raised before the frame wait for Render(), which applies them because the pointer
    // mapping was this frame's action.
    Frame({DVS::KEYMAP_POINTER});
    EXPECT_EQ(DVS::GetLastAction(), static_cast<u32>(DVS::KEYMAP_POINTER));
    Kelto_CommandConsole::Render();
    EXPECT_EQ(m_iSky, 1); // the first request in order only
    // The "next" request would have moved the selection to "Render.Fog", so the unchanged path
    // shows that it was not carried out.
    EXPECT_EQ(Selected(), "Render.Sky");
    // Rendering again repeats nothing: the requests were used up or dropped the first time.
    Kelto_CommandConsole::Render();
    EXPECT_EQ(m_iSky, 1);
}

TEST_F(DVSTest, InputRegistersItsOverlayVariableOnce)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Input::Initialise();
    // The second call must neither add the variable again nor raise an assertion report, which is
    // why the capture begins before both.
    Kelto_Input::Initialise();
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Input.DebugOverlay.UseText"));
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Input.DebugOverlay.UseText"));
    EXPECT_NE(DVS::FindItem(u"Input.DebugOverlay.UseText"), nullptr);
    Kelto_Input::Shutdown();
}
