/*
 * Runs the HUD's menu command lines through a real command console and checks what they print,
 * what they answer and which values they change. A test puts its state into the HUD statics or the
 * world double `w`, sends a line through `Run`, and compares the printed lines and the result. The
 * statics are reachable with or without a HUD instance, so tests that need an instance call `Make`
 * first. The console has to be up before anything is registered into it, and the HUD is destroyed
 * before the console shuts down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
typedef Talmor_Actor_HUDHandler HUD;
typedef std::vector<std::u16string> Lines;

// The HUD's commands and variables registered into a console of the test's own, as the
// frontend's in-game groups register them: the heart rate's variables, then the HUD's.
class HUDMenuTest : public HudFixture
{
protected:
    // The settings and the IO factory are put in place before Initialise, so the console starts on
    // the test IO and not on settings left by an earlier test.
    void SetUp() override
    {
        HudFixture::SetUp();
        LoadHudBlueprintWith({});
        Kelto_TestConsoleIO::NextSettings() = Kelto_TestConsoleIO::Settings();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        // The capture has to exist before the registrations to see their reports, and it ends with
        // this function, so the one finding a test needs is kept in a member.
        Kelto_TestAssertCapture xAsserts;
        HUD::RegisterMenuCommands();
        Talmor_Actor_HeartRate::RegisterHeartRateVariables();
        HUD::RegisterMenuVariables();
        m_bNoiseMeterReport = xAsserts.Has("Cannot access NoiseMeter BP");
    }
    // Undoes SetUp in reverse: the HUD goes while the console still exists, and the factory is
    // cleared once nothing uses it.
    void TearDown() override
    {
        m_pxHUD.reset();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        HudFixture::TearDown();
    }
    // The HUD is built without a heart rate. A second call would construct the new HUD before the
    // old one is destroyed, so each test calls this at most once.
    HUD& Make()
    {
        m_pxHUD = std::make_unique<HUD>(LOCAL_ACTOR);
        return *m_pxHUD;
    }
    struct Ran
    {
        // Whether the console accepted the line, as opposed to bResult, which is the command's own
        // answer. A command can be reached and still answer false.
        bool bReached;
        bool bResult;
        Lines asLines;
    };
    // Only the printed lines are cleared first, so the result holds this command's output alone;
    // other records in `w`, such as the drawn images, add up over several runs.
    Ran Run(const std::u16string& sLine)
    {
        w.asLines.clear();
        bool bResult = false;
        const bool bReached = Kelto_CommandConsole::ExecuteLineAllAccess(sLine.c_str(), &bResult, nullptr);
        return {bReached, bResult, w.asLines};
    }
    Talmor_HUD_Vars& V() { return HUD::Vars(); }

    std::unique_ptr<HUD> m_pxHUD;
    bool m_bNoiseMeterReport = false;
};

// The readouts print their variables in their forms.
TEST_F(HUDMenuTest, TheReadoutsPrintTheirValuesInTheirForms)
{
    Make();
    struct Case
    {
        // A plain function pointer, which a lambda converts to only without captures; hence the
        // variables come in as a parameter.
        void (*pfnSet)(Talmor_HUD_Vars&);
        const char16_t* wszLine;
        const char16_t* wszPrinted;
    };
    // An ammo count of 10000 prints as "inf", while smaller counts are padded with zeros, to three
    // digits for the total and two for the clip. The bleedout time drops its fraction: 75.9 s
    // becomes 75 s, shown as 01:15.
    const Case axCases[] = {
        {[](Talmor_HUD_Vars& v) { v.uRemainingAmmo = 10000; }, u"TLM.HUD.RemainingAmmo 0", u"inf"},
        {[](Talmor_HUD_Vars& v) { v.uRemainingAmmo = 7; }, u"TLM.HUD.RemainingAmmo 0", u"007"},
        {[](Talmor_HUD_Vars& v) { v.uRemainingAmmoInClip = 5; }, u"TLM.HUD.RemainingAmmoInClip 0", u"05"},
        {[](Talmor_HUD_Vars& v) { v.uRemainingItemCount = 12; }, u"TLM.HUD.RemainingItems 0", u"12"},
        {[](Talmor_HUD_Vars& v) { v.fBleedoutTimeLeft = 75.9f; }, u"TLM.HUD.RenderBleedoutTimer 0", u"01:15"},
        {[](Talmor_HUD_Vars& v) { v.iHeartRate = 88; }, u"Talmor.CMD.HeartRate 0", u"88"},
        {[](Talmor_HUD_Vars& v) { v.wszItemName = u"Medkit"; }, u"TLM.HUD.ItemName 0", u"Medkit"},
    };
    for (const Case& c : axCases)
    {
        c.pfnSet(V());
        const Ran x = Run(c.wszLine);
        EXPECT_TRUE(x.bReached) << Kelto_ToUTF8(c.wszLine);
        EXPECT_TRUE(x.bResult) << Kelto_ToUTF8(c.wszLine);
        EXPECT_EQ(x.asLines, Lines{c.wszPrinted}) << Kelto_ToUTF8(c.wszLine);
    }
    const Ran xBare = Run(u"TLM.HUD.RemainingAmmo");
    EXPECT_TRUE(xBare.bResult) << "without its parameter";
    EXPECT_TRUE(xBare.asLines.empty());
}

// The reward popup's name takes the parameter 0 only; the popup state prints 0 or 1.
TEST_F(HUDMenuTest, TheRewardPopupCommandsTakeOnlyTheirZeroParameter)
{
    HUD& x = Make();
    ASSERT_TRUE(x.ShowRewardPopup(u"Marksman", 2u, 5u));
    const Ran xOne = Run(u"TLM.HUD.PopulateRewardPopupName 1");
    EXPECT_FALSE(xOne.bResult);
    EXPECT_TRUE(xOne.asLines.empty());
    EXPECT_EQ(Run(u"TLM.HUD.PopulateRewardPopupName 0").asLines, Lines{u"Marksman"});
    EXPECT_EQ(Run(u"TLM.HUD.RenderRewardPopup").asLines, Lines{u"1"});
}

// Without a HUD the instance commands print nothing and answer true; the objective queries
// answer "0" and false.
TEST_F(HUDMenuTest, WithoutAHUDTheInstanceCommandsDoNothing)
{
    // An active, ready objective exists in the world, so the silence below is not for want of one.
    w.Objective(50001).bActive = true;
    w.Objective(50001).bReady = true;
    for (const char16_t* wsz :
         {u"TLM.HUD.WeaponName 0", u"TLM.HUD.RenderAwarenessMeter", u"TLM.HUD.RenderObjectiveIndicator",
          u"TLM.HUD.PopulateRewardPopupName 0", u"TLM.HUD.PopulateRewardPopupProgress 0", u"TLM.HUD.RenderRewardPopup",
          u"TLM.HUD.RenderBuddyPosition", u"TLM.HUD.RenderCoopAmmoIndicators", u"TLM.HUD.PopulateProgressBarImage",
          u"TLM.HUD.WaveDescription_RenderCount 0", u"TLM.HUD.RenderGrenadeIndicator"})
    {
        const Ran x = Run(wsz);
        EXPECT_TRUE(x.bReached) << Kelto_ToUTF8(wsz);
        EXPECT_TRUE(x.asLines.empty()) << Kelto_ToUTF8(wsz);
        // For the wave count only being reached and printing nothing are checked, not its answer.
        if (std::u16string(wsz) != u"TLM.HUD.WaveDescription_RenderCount 0")
        {
            EXPECT_TRUE(x.bResult) << Kelto_ToUTF8(wsz);
        }
    }
    // The two queries say no in different ways: this one prints "0", the timed one prints nothing
    // and answers false.
    const Ran xCan = Run(u"TLM.HUD.CanRenderObjectiveInfo 0");
    EXPECT_EQ(xCan.asLines, Lines{u"0"});
    const Ran xTimed = Run(u"TLM.HUD.ObjectiveIsTimed 0");
    EXPECT_FALSE(xTimed.bResult);
    EXPECT_TRUE(xTimed.asLines.empty());
    EXPECT_EQ(Talmor_Actor_AwarenessMeter::Get(), nullptr);
}

// Indices from the menu line outside their lists are no entry: nothing printed, false.
TEST_F(HUDMenuTest, IndicesOutsideTheirListsAreNoEntry)
{
    // One listed objective, one wave description and three weapon slots make 1, 1 and 3 the first
    // indices outside their lists.
    HUD& x = Make();
    w.Objective(50001).bFirstDisplay = true;
    w.Objective(50001).wszName = u"Hold the bridge";
    HUD::ObjectiveStateChanged(50001, true, 1, 0, 0, 0);
    HUD::ShowObjectives();
    ASSERT_EQ(HUD::GetRenderListSize(), 1u);
    ASSERT_TRUE(HUD::IsObjectiveListShown());
    const u8 aucWave[] = {1, 0, 0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 3, 0, 0, 0};
    x.SetWaveDescriptions(aucWave, sizeof(aucWave));
    ASSERT_EQ(x.GetWaveDescriptions().size(), 1u);
    V().bDisplayPetalGraph = true;
    w.uWeaponSlots = 3;
    w.axSlotImages[1] = 0xABCDu;

    // Started after the setup so that it counts only the probing. HUD::GetEntry reports an index
    // outside the list, so the commands have to reject a bad index without raising that report.
    Kelto_TestAssertCapture xAsserts;
    // The large values test the conversion as well as the bound: 4000000000 does not fit a signed
    // 32-bit integer and would wrap to -294967296, which a check of the upper bound alone would
    // let through.
    for (const char16_t* wsz : {u"TLM.HUD.RenderObjectiveInfo 1", u"TLM.HUD.RenderObjectiveInfo -1",
                                u"TLM.HUD.RenderObjectiveInfo 2147483647", u"TLM.HUD.WaveDescription_RenderCount 1",
                                u"TLM.HUD.WaveDescription_RenderImage 4000000000", u"TLM.HUD.RenderWeaponInSlot 3"})
    {
        const Ran xRan = Run(wsz);
        EXPECT_FALSE(xRan.bResult) << Kelto_ToUTF8(wsz);
        EXPECT_TRUE(xRan.asLines.empty()) << Kelto_ToUTF8(wsz);
    }
    // The "can" queries print "0" for a bad index, where the render commands print nothing.
    EXPECT_EQ(Run(u"TLM.HUD.CanRenderObjectiveInfo 1").asLines, Lines{u"0"});
    EXPECT_EQ(Run(u"TLM.HUD.CanRenderObjectiveInfo -7").asLines, Lines{u"0"});
    EXPECT_EQ(Run(u"TLM.HUD.WaveDescription_CanDisplayDescription 1").asLines, Lines{u"0"});
    EXPECT_TRUE(w.axImages.empty());
    EXPECT_EQ(xAsserts.Count(), 0u) << "the menu's own probing is not a fault";

    const Ran xLine = Run(u"TLM.HUD.RenderObjectiveInfo 0");
    EXPECT_TRUE(xLine.bResult);
    EXPECT_FALSE(xLine.asLines.empty());
    EXPECT_EQ(Run(u"TLM.HUD.CanRenderObjectiveInfo 0").asLines, Lines{u"1"});
    EXPECT_EQ(Run(u"TLM.HUD.WaveDescription_RenderCount 0").asLines, Lines{u"3"});
    EXPECT_EQ(Run(u"TLM.HUD.WaveDescription_CanDisplayDescription 0").asLines, Lines{u"1"});
    EXPECT_TRUE(Run(u"TLM.HUD.RenderWeaponInSlot 1").bResult);
    EXPECT_TRUE(Run(u"TLM.HUD.RenderWeaponInSlot 2").bResult);
    // Slot 1 draws the image set above; slot 2 has none set and draws a substitute, yet still
    // answers true.
    EXPECT_EQ(w.axImages, (std::vector<std::pair<u32, bool>>{{0xABCDu, true}, {0xF7A4D9DBu, true}}));
}

// Texts from the "menu" page are formats only for exactly the number they are given.
TEST_F(HUDMenuTest, MenuTextsAreFormatsOnlyForTheirOneNumber)
{
    Make();
    w.bMultiplayer = true;
    w.uGameType = 1;
    w.iRemainingTargets = 4;
    V().bDisplayShotScore = true;
    HUD::ShowShotScore(12.5f);
    struct Case
    {
        u32 uString;
        const char16_t* wszText;
        const char16_t* wszLine;
        const char16_t* wszPrinted;
    };
    // A text is used as a format only if it holds a single conversion that suits the number.
    // Otherwise it is printed unchanged, because a number passed to %s or %n would be taken for a
    // pointer, and a second %d would read an argument that was never passed.
    const Case axCases[] = {
        {0xA3B3AFAFu, u"%d enemies left", u"TLM.HUD.RenderRemainingEnemeies 0", u"4 enemies left"},
        {0xA3B3AFAFu, u"%s enemies left", u"TLM.HUD.RenderRemainingEnemeies 0", u"%s enemies left"},
        {0xA3B3AFAFu, u"%d of %d", u"TLM.HUD.RenderRemainingEnemeies 0", u"%d of %d"},
        {0x3E217839u, u"Score %.1f", u"TLM.HUD.RenderShotScore", u"Score 12.5"},
        {0x3E217839u, u"Score %s", u"TLM.HUD.RenderShotScore", u"Score %s"},
        {0x3E217839u, u"Score %n%f", u"TLM.HUD.RenderShotScore", u"Score %n%f"},
    };
    for (const Case& c : axCases)
    {
        // Rows with the same string id overwrite each other's text, so each has to run before the
        // next is stored.
        w.axStrings[{HUD::TEXT_PAGE_MENU, c.uString}] = c.wszText;
        EXPECT_EQ(Run(c.wszLine).asLines, Lines{c.wszPrinted}) << Kelto_ToUTF8(c.wszText);
    }
    // With no targets left, one empty line is printed, not none. The text stored is still "%d of
    // %d" from the third row, so the emptiness comes from the count.
    w.iRemainingTargets = 0;
    EXPECT_EQ(Run(u"TLM.HUD.RenderRemainingEnemeies 0").asLines, Lines{u""});
}

// The variables are bound to the HUD statics with their ranges: a value outside is refused.
TEST_F(HUDMenuTest, TheVariablesAreBoundWithTheirRanges)
{
    EXPECT_TRUE(m_bNoiseMeterReport) << "no noise-meter blueprint";
    Run(u"TLM.HUD.RemainingItemCount 42");
    EXPECT_EQ(V().uRemainingItemCount, 42u);
    // A refused value is dropped, not clamped: the variable stays at 42 and does not become 100.
    Run(u"TLM.HUD.RemainingItemCount 101");
    EXPECT_EQ(V().uRemainingItemCount, 42u) << "above its range of 0 to 100";
    Run(u"TLM.HUD.Helper.IncludeRadius 0.25");
    EXPECT_FLOAT_EQ(V().fHelperIncludeRadius, 0.25f);
    Run(u"Talmor.HUD.ShowGrenadeIndicator 5");
    EXPECT_EQ(V().uShowGrenadeIndicator, 0u);
    // The binding is checked the other way round here: the static is written directly and read
    // back through the console.
    V().bCarryingPart = true;
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.CarryingPart"));
    for (const char* sz : {"Player.InScope", "TLM.HUD.LocalPlayerKillsChanged", "Player.HR.HRSpeedU",
                           "TLM.HUD.MaskSound", "Talmor.HUDPrompt.DisplayPriorityTutorialPrompt"})
        EXPECT_TRUE(Kelto_CommandConsole::VarExists_Narrow(sz)) << sz;
    // Commands are only looked up, not run, so this proves their registration and nothing about
    // their output.
    for (const char* sz : {"Talmor.HUDPrompt.RenderActionPrompt", "Talmor.HUDPrompt.RenderInfoPrompt",
                           "TLM.HUD.RenderGrenadeIndicator", "Talmor.HUD.PopulateExplosiveTimer"})
        EXPECT_TRUE(Kelto_CommandConsole::CmdExists_Narrow(sz)) << sz;
}
} // namespace
