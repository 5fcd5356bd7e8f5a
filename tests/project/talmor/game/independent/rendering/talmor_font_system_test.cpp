// The game font system's loading over a recording file layer, and its resolution of special
// characters with the console platform's answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/rendering/talmor_font_system.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/rendering/font_fixture.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// A name whose font the game looks up by hash: a prefix and seven characters solving the hash.
std::string NameWithHash(u32 uTarget)
{
    // The arithmetic relies on the hash being a base-31 polynomial: appending a character
    // multiplies the hash by 31 and adds the character. With seven characters appended, the target
    // equals Hash(path) * 31^7 plus the characters weighted by 31^6 down to 31^0, all modulo 2^32.
    // The code solves that equation for the characters.
    const std::string sPrefix = "GameFont";
    // The hash covers the folder as well as the name, so the folder takes part in the sum. The
    // function returns the name alone, without it.
    const std::string sPath = "\\fonts\\" + sPrefix;
    // Seven digits are enough for any 32-bit remainder: 31^6 is 887503681, below 2^32, while 31^7
    // is above it. With six digits some targets would have no solution.
    const u32 uDigits = 7;
    u32 uPower = 1;
    u32 uBaseSum = 0;
    for (u32 i = 0; i < uDigits; ++i)
    {
        // After the loop uBaseSum is 31^0 + ... + 31^6 and uPower is 31^7. The sum is what seven
        // letters 'a' add to the hash, so it can be taken off before the digits are worked out.
        uBaseSum += uPower;
        uPower *= 31u;
    }
    const u32 uBase = 'a';
    // The subtraction is meant to wrap, and the cast keeps the remainder modulo 2^32, the ring the
    // hash works in. A wider result here would give digits for another hash.
    u64 uRest = static_cast<u32>(uTarget - Kelto_GetHashID(sPath.c_str()) * uPower - uBase * uBaseSum);
    std::string sSuffix(uDigits, 'a');
    for (u32 i = uDigits; i-- > 0;)
    {
        // The last character has weight 1, so digits are filled from the end. Each is 0 to 30,
        // giving character codes 97 to 127, so a name can hold characters past 'z'.
        sSuffix[i] = static_cast<char>(uBase + uRest % 31u);
        uRest /= 31u;
    }
    return sPrefix + sSuffix;
}

// What the file layer saw and how it should answer. The loader is a plain function without a
// context argument, so the tests and LoadRecorded share this record through LoaderLog().
struct LoaderRecord
{
    // asPaths and aiGroups grow together, so the same index in both belongs to the same call.
    std::vector<std::string> asPaths;
    std::vector<s32> aiGroups;
    bool bFilesPresent = true;
    // Borrowed from the running test's fixture object; TearDown resets the record so that the
    // pointer does not outlive it. While it is null, the fonts file loads successfully but brings
    // no fonts.
    FontSystemFixture* pxFonts = nullptr;
};
// The static is built on the first call and lives for the whole run, so a test has to reset it
// instead of relying on a new one.
LoaderRecord& LoaderLog()
{
    static LoaderRecord s_xRecord;
    return s_xRecord;
}

// The file layer: the fonts file holds the game font and another one.
bool LoadRecorded(const char* szPath, s32 iGroup)
{
    LoaderRecord& r = LoaderLog();
    // Recorded before the presence check, so a load that fails still counts as tried.
    r.asPaths.push_back(szPath);
    r.aiGroups.push_back(iGroup);
    if (!r.bFilesPresent)
        return false;
    // The path is compared exactly, case and backslash included. Another path, such as that of the
    // buttons file, succeeds without loading anything.
    if (std::string(szPath) == "Fonts\\fonts.klt" && r.pxFonts)
    {
        // xGame starts as a copy of xOther and then gets its own name, so the two fonts have the
        // same pages and differ in name alone. Selecting the right one therefore depends on the
        // hash.
        FixtureFont xOther;
        xOther.sName = "Other";
        xOther.axPages.push_back(DensePage('A', 'Z'));
        FixtureFont xGame = xOther;
        xGame.sName = NameWithHash(Talmor_Font_System::uGAME_FONT_HASH);
        return r.pxFonts->Load({xGame, xOther});
    }
    return true;
}

// The menu controls source is a function pointer without arguments, so the map it returns has to
// be reachable through a global. Tests point it at a local map, and TearDown clears it.
Kelto_ControlMap* g_pxMenuControls = nullptr;
const Kelto_ControlMap* TestMenuControls() { return g_pxMenuControls; }

// Connects the static font system to a console with test I/O and to the recording loader. The font
// system's state is static too, so whatever a test installs has to be taken out again for the next
// one.
class FontSystemGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory goes in before Initialise, so that the console is started with the test I/O
        // already chosen.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        LoaderLog() = LoaderRecord();
        LoaderLog().pxFonts = &m_xFonts;
        Talmor_Font_System::SetFileLoader(&LoadRecorded);
    }
    // Takes out every hook and pointer the tests may have set, even when an ASSERT ended a test
    // before its own clean-up. A player or control map on a test's stack is gone by now, so the
    // statics must not keep its address.
    void TearDown() override
    {
        Talmor_Game_Core::SetPlayer(nullptr);
        Talmor_Font_System::SetFileLoader(nullptr);
        Talmor_Font_System::SetMenuControlsSource(nullptr);
        g_pxMenuControls = nullptr;
        LoaderLog() = LoaderRecord();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    // Drops the controller and device kind the lookup writes, for tests that need just the
    // resolved control. Warnings are on unless the caller passes false.
    static u16 Resolve(u16 usCharacter, bool bWarn = true)
    {
        u32 uController = 0;
        u32 uDeviceKind = 0;
        return Talmor_Font_System::GetControlIDForCharMap(usCharacter, &uController, &uDeviceKind, bWarn);
    }

    FontSystemFixture m_xFonts;
};

TEST_F(FontSystemGameTest, InitialiseLoadsFontsThenButtonsSelectsTheGameFontAndTurnsWarningsOn)
{
    {
        // Silent while the start-up load has not finished, whatever the caller asks.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Resolve(TALMOR_FONTSYSTEM_FIRST_ACTION), TALMOR_FONTSYSTEM_NO_MAPPING);
        // Initialise turns warnings on and TearDown does not ask for silence again, so an earlier
        // test of the same run may have left them on. Silence is therefore checked only while they
        // are still suppressed.
        if (Talmor_Font_System::AreWarningsSuppressed())
        {
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        }
    }
    Kelto_TestAssertCapture xAsserts;
    Talmor_Font_System::Initialise();
    // The first action has no tile on this platform: the button icons are loaded too.
    EXPECT_EQ(LoaderLog().asPaths, (std::vector<std::string>{"Fonts\\fonts.klt", "Fonts\\buttons.klt"}));
    EXPECT_EQ(LoaderLog().aiGroups, (std::vector<s32>{1, 1}));
    // The literal pins the value of the game font's hash. LoadRecorded builds the name from the
    // constant, so changing the constant alone makes this lookup fail.
    const s32 iGame = Kelto_Font_System::FindFontInternalByHash(0xC9966885u);
    ASSERT_NE(iGame, -1);
    EXPECT_EQ(Talmor_Font_System::GetFontHandle(), iGame);
    EXPECT_EQ(Kelto_Font_System::GetCurrentFontHandle(), iGame);
    EXPECT_FLOAT_EQ(Kelto_CommandConsole::GetFontScale(), 0.6f);
    EXPECT_FALSE(Talmor_Font_System::AreWarningsSuppressed());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // Now a character without a mapping is reported, unless the caller asks for silence.
    Kelto_TestAssertCapture xLoud;
    // The same character is tried silently first and then aloud, so the argument is the one
    // difference between the two results. The other order would leave the warning in the capture
    // and spoil the zero count.
    EXPECT_EQ(Resolve(0xE81B, false), TALMOR_FONTSYSTEM_NO_MAPPING);
    EXPECT_EQ(xLoud.Count(), 0u) << xLoud.Text();
    EXPECT_EQ(Resolve(0xE81B), TALMOR_FONTSYSTEM_NO_MAPPING);
    EXPECT_TRUE(xLoud.Has("Char Map '0xe81b' recognise as control ID but no valid mapping was found.")) << xLoud.Text();
}

TEST_F(FontSystemGameTest, MissingFilesAreReportedAndTheRestStillRuns)
{
    LoaderLog().bFilesPresent = false;
    Kelto_TestAssertCapture xAsserts;
    Talmor_Font_System::Initialise();
    EXPECT_TRUE(xAsserts.Has("failed to load fonts file"));
    EXPECT_TRUE(xAsserts.Has("failed to load button icons file"));
    // A missing fonts file does not stop the buttons file from being tried, hence two paths.
    EXPECT_EQ(LoaderLog().asPaths.size(), 2u);
    // With no font loaded the game font's hash finds nothing, and the handle is -1. The console
    // scale and the warnings below are set all the same.
    EXPECT_EQ(Talmor_Font_System::GetFontHandle(), -1);
    EXPECT_FLOAT_EQ(Kelto_CommandConsole::GetFontScale(), 0.6f);
    EXPECT_FALSE(Talmor_Font_System::AreWarningsSuppressed());
}

TEST_F(FontSystemGameTest, SpecialCharactersResolveToNothingOnTheConsolePlatform)
{
    struct Case
    {
        u16 usCharacter;
        u16 usExpected;
    };
    // The rows take both sides of the special range, 0xE7FF just below and 0xE85B just above, and
    // an ordinary letter. 0xE810 to 0xE812 resolve to 0, 1 and 2, their distance from 0xE810.
    std::vector<Case> axCases = {
        {0xE7FF, TALMOR_FONTSYSTEM_NO_MAPPING}, {0xE85A, TALMOR_FONTSYSTEM_NO_MAPPING},
        {0xE85B, TALMOR_FONTSYSTEM_NO_MAPPING}, {u'A', TALMOR_FONTSYSTEM_NO_MAPPING},
        {0xE80F, TALMOR_FONTSYSTEM_NO_MAPPING}, {0xE810, 0}, {0xE811, 1}, {0xE812, 2},
    };
    for (u16 us = 0xE800; us <= 0xE80E; ++us)
        axCases.push_back({us, TALMOR_FONTSYSTEM_NO_MAPPING});
    // These are the 64 action characters, 0xE81A to 0xE859; the one after them, 0xE85A, has its
    // own row above.
    for (u16 us = 0xE81A; us < 0xE85A; ++us)
        axCases.push_back({us, TALMOR_FONTSYSTEM_NO_MAPPING});
    // The last control is static and may hold a value from an earlier test, so it is compared with
    // what it was before the loop and not with a fixed number.
    const u32 uLastControl = Talmor_Font_System::GetLastControl();
    for (const Case& rxCase : axCases)
        EXPECT_EQ(Resolve(rxCase.usCharacter, false), rxCase.usExpected) << std::hex << rxCase.usCharacter;
    // Nothing resolved, so nothing was remembered.
    EXPECT_EQ(Talmor_Font_System::GetLastControl(), uLastControl);

    // The fixed icons' tiles on the icon device; a character without a mapping has no tile.
    const u32 auTiles[] = {0xC30D9FDAu, 0x58E484C2u, 0x54CC5F54u};
    for (u16 i = 0; i < 3; ++i)
        EXPECT_EQ(Talmor_Font_System::GetTileForCharMap(0xE810 + i, i, 0, 3), auTiles[i]) << i;
    // The character is one that had a tile just above; passing NO_MAPPING as the control is enough
    // to get 0.
    EXPECT_EQ(Talmor_Font_System::GetTileForCharMap(0xE810, TALMOR_FONTSYSTEM_NO_MAPPING, 0, 3), 0u);
}

TEST_F(FontSystemGameTest, WithoutAnInstalledSourceTheMenuControlsAreTheGUIMenuSystemsMap)
{
    // With neither a source nor a started menu input there is no map, and the answer is null.
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), nullptr);
    Platform_GUIMenuInputInitialiseHook();
    const Kelto_ControlMap* pxMenuMap = Platform_GetGUIMenuControlMap();
    ASSERT_NE(pxMenuMap, nullptr);
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), pxMenuMap);
    // An installed source replaces it; null puts it back.
    Kelto_ControlMap xControls(2);
    g_pxMenuControls = &xControls;
    Talmor_Font_System::SetMenuControlsSource(&TestMenuControls);
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), &xControls);
    Talmor_Font_System::SetMenuControlsSource(nullptr);
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), pxMenuMap);
    // The map belongs to the menu input, so shutting that down makes the answer null again. The
    // font system asks for the map on each call, and pxMenuMap is not to be used past this line.
    Platform_GUIMenuInputShutdownHook();
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), nullptr);
}

TEST_F(FontSystemGameTest, ControlIDsOfMenuControlsActionsAndCharactersOutsideTheRange)
{
    // Six slots, so control 5 below is the last valid index.
    Kelto_ControlMap xControls(6);
    // Control 2 carries menu key 0 (the third menu character), control 5 the fallback key 4.
    xControls.AddKeyMapping(2, 0, 0);
    xControls.AddKeyMapping(5, 4, 0);
    // A control ID is a key index, and the number of keys lies one past the last of them. That
    // makes it the answer for "no control", distinct from 0, which the platform returns for
    // actions it does not know.
    const u32 uNone = Kelto_Input::GetNumKeys(0);

    // With no menu map at all, even a valid menu character gives uNone.
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), nullptr);
    EXPECT_EQ(Talmor_Font_System::GetInputIDForCharMap(0xE802, nullptr, nullptr, nullptr), uNone);

    g_pxMenuControls = &xControls;
    Talmor_Font_System::SetMenuControlsSource(&TestMenuControls);
    EXPECT_EQ(Talmor_Font_System::GetMenuControls(), &xControls);
    struct Case
    {
        u16 usCharacter;
        u32 uControl;
        const char* szReport;
    };
    // Each row names the control and the report it expects, null meaning silence. The reports
    // print the character in decimal: 59391 is 0xE7FF and 59483 is 0xE85B, the neighbours of the
    // range 0xE800 to 0xE85A.
    const Case axCases[] = {
        {0xE802, 2, nullptr},
        {0xE800, 5, nullptr},
        // Key 14 is not in the set: reported, and key 4's control is taken.
        {0xE801, 5, "The current char map relates to a menu control yet the correct keyid cannot be located"},
        // Without a local player actions go to the platform, which knows none.
        {0xE81A, 0, nullptr},
        {0xE85A, 0, nullptr},
        {0xE7FF, uNone, "Special char '59391' is not within the special character range."},
        {0xE85B, uNone, "Special char '59483' is not within the special character range."},
    };
    // Each row gets its own capture, so a report from one row can neither satisfy nor spoil
    // another.
    for (const Case& rxCase : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        u32 uController = 0;
        u32 uDeviceKind = 0;
        bool bFlag = false;
        EXPECT_EQ(Talmor_Font_System::GetInputIDForCharMap(rxCase.usCharacter, &uController, &uDeviceKind, &bFlag),
                  rxCase.uControl)
            << std::hex << rxCase.usCharacter;
        if (rxCase.szReport)
            EXPECT_TRUE(xAsserts.Has(rxCase.szReport)) << std::hex << rxCase.usCharacter << xAsserts.Text();
        else
            EXPECT_EQ(xAsserts.Count(), 0u) << std::hex << rxCase.usCharacter << xAsserts.Text();
    }
    // A menu control found is still nothing the console platform can show.
    EXPECT_EQ(Resolve(0xE802, false), TALMOR_FONTSYSTEM_NO_MAPPING);
}

TEST_F(FontSystemGameTest, AnActionIsTheKeyTheLocalPlayersInputHandlerBindsToItsSlot)
{
    Talmor_Player xPlayer;
    Talmor_Actor_InputHandler* pxInput = xPlayer.GetInputHandler();
    ASSERT_NE(pxInput, nullptr);
    // Held by reference, so the mappings added below go into the player's own map and not into a
    // copy.
    Kelto_ControlMap& rxMap = pxInput->GetFirstPersonMap();
    // Actions are looked up in the current map. Were another map current, the bindings added here
    // would not be seen.
    ASSERT_EQ(pxInput->GetCurrentControlMap(), &rxMap);
    const u32 uNone = Kelto_Input::GetNumKeys(rxMap.GetPort());
    // Slot 5 on a plain key; slot 36 on a combination, whose first key is the one shown.
    rxMap.AddKeyMapping(5, 17, 0);
    rxMap.AddCombinationMapping(36, 29, 42);
    Talmor_Game_Core::SetPlayer(&xPlayer);
    struct Case
    {
        const char* szCase;
        u16 usCharacter;
        u32 uControl;
    };
    // The slot is the character's distance from the first action: FIRST_ACTION + 5 reads slot 5
    // and gives key 17. The last character would be slot 64, beyond 0 to 63, and gives uNone
    // without a report.
    const Case axCases[] = {
        {"an action on a key", TALMOR_FONTSYSTEM_FIRST_ACTION + 5, 17},
        {"an action on a combination", TALMOR_FONTSYSTEM_FIRST_ACTION + 36, 29},
        {"an action without a binding", TALMOR_FONTSYSTEM_FIRST_ACTION, uNone},
        {"the last character, past the 64 slots", TALMOR_FONTSYSTEM_END_OF_CHAR_TO_INPUT_MAPPINGS, uNone},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szCase);
        Kelto_TestAssertCapture xAsserts;
        // Starting at 99 shows that the controller is really written. It must be the map's port in
        // every row, even when no key is bound.
        u32 uController = 99;
        u32 uDeviceKind = 99;
        bool bFlag = true;
        EXPECT_EQ(Talmor_Font_System::GetInputIDForCharMap(rxCase.usCharacter, &uController, &uDeviceKind, &bFlag),
                  rxCase.uControl);
        EXPECT_EQ(uController, rxMap.GetPort());
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    // The game core keeps the address of xPlayer, a local, so it is cleared before the player goes
    // out of scope.
    Talmor_Game_Core::SetPlayer(nullptr);
    // Without the player the platform answers again.
    EXPECT_EQ(Talmor_Font_System::GetInputIDForCharMap(TALMOR_FONTSYSTEM_FIRST_ACTION + 5, nullptr, nullptr, nullptr),
              0u);
}

TEST_F(FontSystemGameTest, FontsWithoutSpecialCharactersAreReportedOnceAndMapToNothing)
{
    // The tables are empty in this program: no tile, and the platform hook gets no map.
    Kelto_TestAssertCapture xFirst;
    EXPECT_EQ(Talmor_Font_System::GetTileForCharMap(0xE800, u'A', 0, 0), 0u);
    EXPECT_EQ(Talmor_Font_System::GetTileForCharMap(0xE81A, u'B', 0, 1), 0u);
    EXPECT_EQ(Talmor_Font_System::GetTileForCharMap(0xE80F, u'C', 0, 3), 0u);
    const std::string sOutput = xFirst.DebugOutput();
    const std::string sLine = "No special chars set for font '";
    const size_t uAt = sOutput.find(sLine);
    // Once per run: an earlier test of the same run may have had it printed already.
    if (uAt != std::string::npos)
    {
        EXPECT_EQ(sOutput.find(sLine, uAt + 1), std::string::npos) << sOutput;
        EXPECT_NE(sOutput.find("No special chars set for font 'UNKNOWN'"), std::string::npos) << sOutput;
    }
    // A new capture holds later output alone, so finding the line here would mean that it was
    // printed a second time.
    Kelto_TestAssertCapture xLater;
    EXPECT_EQ(Talmor_Font_System::GetTileForCharMap(0xE801, u'A', 0, 0), 0u);
    EXPECT_EQ(xLater.DebugOutput().find(sLine), std::string::npos);

    // The count starts at 99 so that a written 0 can be told from a count left alone, a difference
    // the checks below depend on.
    u32 uCount = 99;
    EXPECT_EQ(Talmor_Font_System::GetSpecialCharacterMap(true, &uCount), nullptr);
    EXPECT_EQ(uCount, 0u);
    // Without a font the platform's count is left alone; a font without a table has none.
    uCount = 99;
    EXPECT_EQ(Project_GetFontCharacterMap(0, &uCount), nullptr);
    EXPECT_EQ(uCount, 99u);
    FixtureFont xFont;
    xFont.sName = "Plain";
    xFont.axPages.push_back(DensePage('A', 'Z'));
    // The checks above need no font to be current and those below need one, so the load has to
    // stay between them.
    ASSERT_TRUE(m_xFonts.Load({xFont}));
    ASSERT_NE(Kelto_Font_System::GetCurrentFont(), nullptr);
    for (bool bText : {false, true})
    {
        uCount = 99;
        EXPECT_EQ(Talmor_Font_System::GetSpecialCharacterMap(bText, &uCount), nullptr);
        EXPECT_EQ(uCount, 0u);
    }
    for (u32 uIndex : {0u, 5u})
    {
        uCount = 99;
        EXPECT_EQ(Project_GetFontCharacterMap(uIndex, &uCount), nullptr);
        EXPECT_EQ(uCount, 0u);
    }
}
} // namespace
