#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
typedef Talmor_Actor_HUDPromptHandler Prompts;

constexpr u32 uPAGE = 0x7E570001u;
constexpr u32 uNAMES_PAGE_STRING_KEY = 0xA7193E5Du;
constexpr u32 uNAMES_HASH_KEY = 0x07D3E1FDu;
constexpr u32 uRIFLE = 0x7E5700A1u;
constexpr u32 uMEDKIT = 0x7E5700B1u;
constexpr u32 uTRIGGER = 40001;

// The prompt blueprints' hashes by ID, as the HUD data names them (0 for the custom prompts).
const u32 s_auPromptTestBlueprints[64] = {
    0xACE432A5u, 0x24AF86CAu, 0x8F3063F9u, 0x11D7B5A9u, 0x039E4849u, 0x4C4D2029u, 0xAAFD5DBFu, 0x1FC2B30Au,
    0x2D16FD5Fu, 0xD783777Cu, 0x96E95D82u, 0xD4A3CC2Au, 0x66A58A3Cu, 0xCD98D852u, 0xA20B2811u, 0x13645DD0u,
    0x48AD8A2Eu, 0xD826AF04u, 0x0BA35D92u, 0x4B05B6ECu, 0xBD456B99u, 0x5E62EC1Au, 0x7C971BEBu, 0x7A869234u,
    0xFD05149Du, 0xBA30BB2Eu, 0x17F9EAC0u, 0x266D4BD4u, 0x86C5BC27u, 0xF2F23464u, 0x2A225C53u, 0,
    0,           0,           0,           0,           0,           0,           0,           0,
    0,           0,           0,           0,           0,           0,           0xDBA3B156u, 0xF61DD282u,
    0x3104A329u, 0x3EF4CD24u, 0x572ADCA9u, 0x2E60FD6Au, 0x8230C13Du, 0xAF0DA928u, 0xBDEC685Du, 0x5708C3F9u,
    0xAA5B200Au, 0x5094C2A0u, 0x3A4AA014u, 0x3A4AA014u, 0x3A4AA014u, 0x3A4AA014u, 0x3A4AA014u, 0xE216845Au,
};

std::u16string PromptTestText(u32 uID) { return u"prompt " + Kelto_ToWide(std::to_string(uID)); }

std::vector<u8> PromptTestRequest(u32 uID, bool bTimed, bool bPriority, u32 uPage, u32 uString, bool bHasText)
{
    std::vector<u8> au(16, 0);
    for (u32 u = 0; u < 4; ++u)
    {
        au[u] = static_cast<u8>(uID >> (8 * u));
        au[8 + u] = static_cast<u8>(uPage >> (8 * u));
        au[12 + u] = static_cast<u8>(uString >> (8 * u));
    }
    au[4] = bHasText ? 1 : 0;
    au[5] = bTimed ? 1 : 0;
    au[6] = bPriority ? 1 : 0;
    return au;
}

// The HUD blueprint, every prompt blueprint with a text "prompt <ID>" on a test page (the
// item prompts share one text), a rifle and a medkit with display names.
class HUDPromptTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        LoadBlueprints({});
        Kelto_TestConsoleIO::NextSettings() = Kelto_TestConsoleIO::Settings();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
    }
    void TearDown() override
    {
        m_pxHUD.reset();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        HudFixture::TearDown();
    }
    void LoadBlueprints(const std::vector<TestParam>& axHUDParams)
    {
        Kelto_Blueprint_System::Reset();
        std::vector<TestBlueprint> axPrompts;
        for (u32 uID = 0; uID < 64; ++uID)
        {
            if (!s_auPromptTestBlueprints[uID] || (uID > 58 && uID <= 62))
                continue;
            axPrompts.push_back({s_auPromptTestBlueprints[uID], s_auPromptTestBlueprints[uID], 0,
                                 {HudHash(0xC2260A61u, uPAGE), HudHash(0xCAD56011u, 0x5000u + uID)}});
            w.axStrings[{uPAGE, 0x5000u + uID}] = PromptTestText(uID);
        }
        axPrompts.push_back({Prompts::HUD_BLUEPRINT, Prompts::HUD_BLUEPRINT, 0, axHUDParams});
        const u32 uNamesPage = Kelto_GetHashID("WeaponNames");
        LoadTestBody(
            WriteTestBody(1, false,
                          {{Prompts::PROMPT_BLUEPRINT_TYPE, axPrompts},
                           {Prompts::WEAPON_BLUEPRINT_TYPE,
                            {{uRIFLE, uRIFLE, 0, {{uNAMES_PAGE_STRING_KEY, 0, 4, 0, "WeaponNames"}, HudHash(uNAMES_HASH_KEY, 0x6001u)}}}},
                           {Prompts::ITEM_BLUEPRINT_TYPE,
                            {{uMEDKIT, uMEDKIT, 0, {{uNAMES_PAGE_STRING_KEY, 0, 4, 0, "WeaponNames"}, HudHash(uNAMES_HASH_KEY, 0x6002u)}}}}}),
            false);
        w.axStrings[{uNamesPage, 0x6001u}] = u"Rifle";
        w.axStrings[{uNamesPage, 0x6002u}] = u"Medkit";
    }
    Prompts& Make()
    {
        m_pxHUD = std::make_unique<Talmor_Actor_HUDHandler>(LOCAL_ACTOR);
        return *Prompts::Get();
    }
    // A command line run as a menu element runs it: its result and the lines it printed.
    struct Ran
    {
        bool bResult;
        std::vector<std::u16string> asLines;
    };
    Ran Run(const std::u16string& sLine)
    {
        w.asLines.clear();
        bool bResult = false;
        EXPECT_TRUE(Kelto_CommandConsole::ExecuteLineAllAccess(sLine.c_str(), &bResult, nullptr)) << Kelto_ToUTF8(sLine.c_str());
        return {bResult, w.asLines};
    }
    void EndFrame()
    {
        Prompts::ClearPromptsOfKind(Prompts::HP_TYPE_INFO);
        Prompts::ClearPromptsOfKind(Prompts::HP_TYPE_ACTION);
    }

    std::unique_ptr<Talmor_Actor_HUDHandler> m_pxHUD;
};

// A dedicated server has no local player and so no prompt handler: every adder adds and
// allocates nothing, every query is false, the action command prints nothing and the others
// an empty line, all false; no blueprint is even looked for.
TEST_F(HUDPromptTest, WithoutAnInstanceNothingIsAddedAndEveryAnswerIsFalse)
{
    Prompts::RegisterConsoleCommands();
    Kelto_TestAssertCapture xAsserts;
    Kelto_Blueprint_System::Reset();
    ASSERT_EQ(Prompts::Get(), nullptr);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 10, u"x", 999);
    Prompts::AddMovePrompt(1, nullptr, 999);
    EXPECT_FALSE(Prompts::ShowTutorialPrompt(4, 999));
    EXPECT_FALSE(Prompts::AddTutorialPrompt(5, true, true, u"x", 999));
    Prompts::AddMessagePrompt(31, true, false, u"x", 999);
    Prompts::AddWeaponActionPrompt(uRIFLE);
    Prompts::AddWeaponPickupPrompt(uRIFLE, nullptr);
    Prompts::AddWeaponInfoPrompt(3, uRIFLE, 55, nullptr);
    Prompts::AddPickupInfoPrompt(uPAGE, 0x5039u, nullptr);
    Prompts::AddItemPickupInfoPrompt(2, uMEDKIT, nullptr);
    Prompts::AddSearchEmptyInfoPrompt(nullptr);
    Prompts::AddCutsceneSkipPrompt();
    const std::vector<u8> au = PromptTestRequest(5, true, true, 0, 0, false);
    Prompts::HandleRequestTutorialPrompt(au.data(), 16);
    Prompts::Update();
    Prompts::ClearPromptsOfKind(Prompts::HP_TYPE_INFO);
    Prompts::RemovePrompt(10, 999);
    EXPECT_EQ(Prompts::Get(), nullptr);
    EXPECT_FALSE(Talmor_Actor_HUDPromptHandler::DisplayPriorityTutorialPrompt());
    for (u32 uID : {0u, 5u, 10u, 31u, 63u})
    {
        EXPECT_FALSE(Prompts::IsPromptActive(uID));
        EXPECT_FALSE(Prompts::ShouldShowTutorial(uID));
        EXPECT_FALSE(Prompts::IsTutorialUnseen(uID));
    }
    EXPECT_FALSE(Prompts::IsTutorialSlotFree(false));

    const Ran xAction = Run(u"Talmor.HUDPrompt.RenderActionPrompt 0");
    EXPECT_FALSE(xAction.bResult);
    EXPECT_TRUE(xAction.asLines.empty());
    for (const char16_t* wsz : {u"Talmor.HUDPrompt.RenderInfoPrompt", u"Talmor.HUDPrompt.RenderTutorialPrompt 0",
                                u"Talmor.HUDPrompt.RenderPriorityTutorialPrompt 0"})
    {
        const Ran x = Run(wsz);
        EXPECT_FALSE(x.bResult) << Kelto_ToUTF8(wsz);
        EXPECT_EQ(x.asLines, std::vector<std::u16string>{u""}) << Kelto_ToUTF8(wsz);
    }
    EXPECT_EQ(xAsserts.Count(), 0u);
}

// The HUD blueprint's four values, their defaults, and the instance's lifetime with the HUD.
TEST_F(HUDPromptTest, TheHUDMakesTheHandlerWithItsBlueprintValuesAndDeletesIt)
{
    Prompts& x = Make();
    EXPECT_EQ(x.GetMaxActionPrompts(), 3u);
    EXPECT_EQ(x.GetInfoPromptTime(), 3.0f);
    EXPECT_EQ(Prompts::Create(), &x) << "a second Create returns the one there is";
    m_pxHUD.reset();
    EXPECT_EQ(Prompts::Get(), nullptr);

    LoadBlueprints({HudInt(0xF19A8EBFu, 2), HudFloat(0x44D38D30u, 1.5f), HudFloat(0x071CB239u, 4.0f),
                    HudFloat(0xC59536A0u, 6.0f)});
    Prompts& y = Make();
    EXPECT_EQ(y.GetMaxActionPrompts(), 2u);
    EXPECT_EQ(y.GetInfoPromptTime(), 1.5f);
    EXPECT_EQ(y.GetCutsceneSkipPromptTime(), 4.0f);
    EXPECT_EQ(y.GetTutorialPromptTime(), 6.0f);
}

// Every prompt ID with a blueprint takes its text from it; a custom ID has none, and an ID
// whose blueprint is missing is still added, with the report and no text.
TEST_F(HUDPromptTest, EachPromptIDTakesTheTextOfItsOwnBlueprint)
{
    Prompts& x = Make();
    Prompts::RegisterConsoleCommands();
    x.SetMaxActionPrompts(0);
    for (u32 uID = 0; uID < 64; ++uID)
    {
        Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, uID, nullptr, 999);
        const Ran xRan = Run(u"Talmor.HUDPrompt.RenderActionPrompt " + Kelto_ToWide(std::to_string(uID)));
        if (uID == 22 || uID == 25)
        {
            EXPECT_FALSE(xRan.bResult) << "a weapon prompt raised without a weapon has no name to show";
            EXPECT_TRUE(xRan.asLines.empty());
            continue;
        }
        ASSERT_TRUE(xRan.bResult) << uID;
        const std::u16string sExpected = uID >= 31 && uID <= 45 ? u""
                                         : uID >= 58 && uID <= 62 ? PromptTestText(58)
                                                                  : PromptTestText(uID);
        EXPECT_EQ(xRan.asLines, std::vector<std::u16string>{sExpected}) << uID;
    }
    EXPECT_EQ(x.GetActionIDs().size(), 64u);

    Kelto_TestAssertCapture xAsserts;
    Kelto_Blueprint_System::Reset();
    Prompts::Reset();
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 12, nullptr, 999);
    EXPECT_TRUE(xAsserts.Has("Cannot locate HUD prompt BP for prompt id '12'."));
    EXPECT_EQ(x.GetActionIDs(), std::vector<u32>{12});
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderActionPrompt 0").asLines, std::vector<std::u16string>{u""});
}

// Each ID is up at most once: raising it again, in any list or slot, changes nothing.
TEST_F(HUDPromptTest, AnIDAlreadyUpAnywhereIsNotRaisedAgain)
{
    Prompts& x = Make();
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 10, u"first", 999);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 10, u"second", uTRIGGER);
    Prompts::AddItemInfoPrompt(1, 10, uMEDKIT, nullptr);
    EXPECT_TRUE(Prompts::AddTutorialPrompt(10, false, true, nullptr, 999)) << "already active";
    Prompts::AddMessagePrompt(32, false, false, u"custom", 999);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 32, nullptr, 999);
    Prompts::AddWeaponInfoPrompt(1, uRIFLE, 55, nullptr);
    Prompts::AddWeaponInfoPrompt(2, uRIFLE, 55, nullptr);
    EXPECT_EQ(x.GetActionIDs(), std::vector<u32>{10});
    EXPECT_EQ(x.GetActionCount(), 1u);
    EXPECT_EQ(x.GetInfoIDs(), std::vector<u32>{55});
    EXPECT_EQ(x.GetInfoPrompt(55)->uCountOrPriority, 1u);
    ASSERT_NE(x.GetTutorialSlot(false), nullptr);
    EXPECT_EQ(x.GetTutorialSlot(false)->uID, 32u);
    Prompts::RegisterConsoleCommands();
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderActionPrompt 0").asLines, std::vector<std::u16string>{u"first"});
}

// The action list keeps at most its limit: a new prompt replaces the newest, so the oldest
// stay; a limit of 0 sets none. Removed prompts are freed first and do not count.
TEST_F(HUDPromptTest, AFullActionListGivesUpItsNewestPrompt)
{
    struct Case
    {
        s32 iLimit;
        std::vector<u32> auRaised;
        std::vector<u32> auKept;
    };
    const Case axCases[] = {
        {3, {10, 13, 14, 15}, {10, 13, 15}},
        {1, {10, 13}, {13}},
        {0, {10, 13, 14, 15, 16}, {10, 13, 14, 15, 16}},
    };
    for (const Case& c : axCases)
    {
        m_pxHUD.reset();
        LoadBlueprints({HudInt(0xF19A8EBFu, c.iLimit)});
        Prompts& x = Make();
        for (u32 uID : c.auRaised)
            Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, uID, nullptr, 999);
        EXPECT_EQ(x.GetActionIDs(), c.auKept) << "limit " << c.iLimit;
        EXPECT_EQ(x.GetActionCount(), c.auKept.size()) << "limit " << c.iLimit;
    }
    Prompts& x = *Prompts::Get();
    Prompts::Reset();
    x.SetMaxActionPrompts(2);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 10, nullptr, 999);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 13, nullptr, uTRIGGER);
    Prompts::RemovePrompt(10, 999);
    EXPECT_EQ(x.GetActionCount(), 2u) << "a removed prompt is freed at the next insertion";
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 14, nullptr, 999);
    EXPECT_EQ(x.GetActionIDs(), (std::vector<u32>{13, 14}));
    EXPECT_EQ(x.GetActionCount(), 2u);
}

// The action command: oldest first, removed prompts not counted, nothing past the last.
TEST_F(HUDPromptTest, TheActionCommandPrintsTheNthLivePrompt)
{
    Make();
    Prompts::RegisterConsoleCommands();
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 13, u"first", uTRIGGER);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 10, u"removed", 999);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 14, u"second", uTRIGGER);
    Prompts::RemovePrompt(10, 999);
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderActionPrompt 0").asLines, std::vector<std::u16string>{u"first"});
    const Ran xSecond = Run(u"Talmor.HUDPrompt.RenderActionPrompt 1");
    EXPECT_TRUE(xSecond.bResult);
    EXPECT_EQ(xSecond.asLines, std::vector<std::u16string>{u"second"});
    const Ran xPast = Run(u"Talmor.HUDPrompt.RenderActionPrompt 2");
    EXPECT_FALSE(xPast.bResult);
    EXPECT_TRUE(xPast.asLines.empty());
    const Ran xNoParameter = Run(u"Talmor.HUDPrompt.RenderActionPrompt");
    EXPECT_TRUE(xNoParameter.bResult);
    EXPECT_TRUE(xNoParameter.asLines.empty());
}

// Weapon prompts 22 and 25 format the weapon's display name into their text, but a text that
// is not exactly a one-name format is printed as it stands; a missing name prints nothing.
TEST_F(HUDPromptTest, WeaponPromptsUseTheirTextAsAFormatOnlyForOneName)
{
    Make();
    Prompts::RegisterConsoleCommands();
    struct Case
    {
        const char16_t* wszText;
        const char16_t* wszShown;
    };
    const Case axCases[] = {
        {u"Pick up %s", u"Pick up Rifle"},     {u"Pick up %S now", u"Pick up Rifle now"},
        {u"100%% %-8s|", u"100% Rifle   |"},  {u"Swap %s for %s", u"Swap %s for %s"},
        {u"Swap %d", u"Swap %d"},              {u"Take %n%s", u"Take %n%s"},
        {u"Take %*s", u"Take %*s"},            {u"No name", u"No name"},
    };
    for (const Case& c : axCases)
    {
        Prompts::Reset();
        Prompts::AddWeaponPickupPrompt(uRIFLE, c.wszText);
        const Ran x = Run(u"Talmor.HUDPrompt.RenderActionPrompt 0");
        EXPECT_TRUE(x.bResult) << Kelto_ToUTF8(c.wszText);
        EXPECT_EQ(x.asLines, std::vector<std::u16string>{c.wszShown}) << Kelto_ToUTF8(c.wszText);
    }
    Prompts::Reset();
    Prompts::AddWeaponActionPrompt(uRIFLE);
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderActionPrompt 0").asLines, std::vector<std::u16string>{u"prompt 22"});

    Kelto_TestAssertCapture xAsserts;
    Prompts::Reset();
    Prompts::AddWeaponPickupPrompt(0xBADu, u"Pick up %s");
    const Ran xMissing = Run(u"Talmor.HUDPrompt.RenderActionPrompt 0");
    EXPECT_FALSE(xMissing.bResult);
    EXPECT_TRUE(xMissing.asLines.empty());
    EXPECT_TRUE(xAsserts.Has("Failed to located weapon blueprint for weapon prompt"));

    w.auControlsDisabled.insert(50);
    Prompts::Reset();
    Prompts::AddWeaponPickupPrompt(uRIFLE, nullptr);
    Prompts::AddWeaponActionPrompt(uRIFLE);
    EXPECT_TRUE(Prompts::Get()->GetActionIDs().empty()) << "control 50 disabled";
}

TEST(HUDPromptFormatTest, ADataTextIsAFormatOnlyForExactlyTheArgumentsGiven)
{
    struct Case
    {
        const char16_t* wszFormat;
        const char* szKinds;
        bool bFormat;
    };
    const Case axCases[] = {
        {u"%s", "s", true},           {u"%S", "s", true},          {u"%u x %s", "us", true},
        {u"%d enemies", "u", true},   {u"%05.1f", "f", true},      {u"%g%%", "f", true},
        {u"plain", "", true},         {u"plain", "s", false},      {u"%s %s", "s", false},
        {u"%s", "u", false},          {u"%u", "f", false},         {u"%ld", "u", false},
        {u"%x", "u", false},          {u"%n", "u", false},         {u"%*d", "u", false},
        {u"%s %u", "us", false},      {u"%", "u", false},          {u"%p", "s", false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(Talmor_HUD_IsFormatFor(c.wszFormat, c.szKinds), c.bFormat) << Kelto_ToUTF8(c.wszFormat) << " " << c.szKinds;
    EXPECT_FALSE(Talmor_HUD_IsFormatFor(nullptr, "s"));
}

// Item pickups number their info prompts 58 upward; none is added while 62 is the last item
// prompt queued, and numbering restarts at 58 once no item prompt is queued.
TEST_F(HUDPromptTest, ItemPickupsTakeConsecutiveIDsFrom58To62)
{
    Prompts& x = Make();
    for (u32 u = 0; u < 3; ++u)
        Prompts::AddItemPickupInfoPrompt(u + 1, uMEDKIT, nullptr);
    EXPECT_EQ(x.GetInfoIDs(), (std::vector<u32>{58, 59, 60}));
    Prompts::AddItemPickupInfoPrompt(4, uMEDKIT, nullptr);
    Prompts::AddItemPickupInfoPrompt(5, uMEDKIT, nullptr);
    Prompts::AddItemPickupInfoPrompt(6, uMEDKIT, nullptr);
    EXPECT_EQ(x.GetInfoIDs(), (std::vector<u32>{58, 59, 60, 61, 62}));
    EXPECT_EQ(x.GetInfoPrompt(62)->uCountOrPriority, 5u);
    EXPECT_EQ(x.GetInfoPrompt(62)->uObjectBlueprintHash, uMEDKIT);
    EXPECT_EQ(x.GetInfoPrompt(62)->fTimer, 3.0f);

    for (u32 uID = 58; uID <= 62; ++uID)
        Prompts::RemovePrompt(uID, 999);
    Prompts::AddSearchEmptyInfoPrompt(nullptr);
    EXPECT_EQ(x.GetInfoIDs(), std::vector<u32>{47}) << "the removed ones are freed at the insertion";
    Prompts::AddItemPickupInfoPrompt(1, uMEDKIT, nullptr);
    EXPECT_EQ(x.GetInfoIDs(), (std::vector<u32>{47, 58}));
}

// Only the front info prompt's time runs; when a new item prompt reaches the front the info
// command prints one empty line, then the count and name; the HUD's weapons display is asked for.
TEST_F(HUDPromptTest, TheFrontInfoPromptRunsItsTimeAndAnItemChangeShowsOnceEmpty)
{
    w.fGameDt = 1.0f;
    Prompts& x = Make();
    Prompts::RegisterConsoleCommands();
    w.axStrings[{uPAGE, 0x5000u + 58}] = u"%u x %s";
    Prompts::AddItemPickupInfoPrompt(2, uMEDKIT, nullptr);
    Prompts::AddItemPickupInfoPrompt(3, uMEDKIT, u"%s and %s");
    Prompts::Update();
    Prompts::Update();
    EXPECT_EQ(x.GetInfoPrompt(58)->fTimer, 1.0f);
    EXPECT_EQ(x.GetInfoPrompt(59)->fTimer, 3.0f) << "behind the front: its full time";

    const Ran xFirst = Run(u"Talmor.HUDPrompt.RenderInfoPrompt");
    EXPECT_TRUE(xFirst.bResult);
    EXPECT_EQ(xFirst.asLines, std::vector<std::u16string>{u""});
    EXPECT_EQ(w.uWeaponsAndAmmoShown, 1u);
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderInfoPrompt").asLines, std::vector<std::u16string>{u"2 x Medkit"});
    EXPECT_EQ(w.uWeaponsAndAmmoShown, 1u) << "the display is on already";

    Prompts::Update();
    Prompts::Update();
    EndFrame();
    EXPECT_EQ(x.GetInfoIDs(), std::vector<u32>{59}) << "58's time is up";
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderInfoPrompt").asLines, std::vector<std::u16string>{u""});
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderInfoPrompt").asLines, std::vector<std::u16string>{u"%s and %s"})
        << "not a count-and-name format: plain text";
    EndFrame();
    EXPECT_EQ(x.GetInfoPrompt(59)->fTimer, 3.0f);
}

// The per-frame clearing: an ownerless action prompt not raised again is gone after the next
// early update, an owned one stays; RemovePrompt with an owner leaves an ownerless one.
TEST_F(HUDPromptTest, OwnerlessActionPromptsLiveOneFrameAndOwnersRemoveOnlyTheirOwn)
{
    Prompts& x = Make();
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 54, u"Open", 999);
    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 53, nullptr, uTRIGGER);
    Prompts::RemovePrompt(54, uTRIGGER);
    EXPECT_TRUE(Prompts::IsPromptActive(54)) << "raised by nobody, not by the trigger";
    Prompts::RemovePrompt(54, 999);
    EXPECT_FALSE(Prompts::IsPromptActive(54));

    Prompts::AddPrompt(Prompts::HP_TYPE_ACTION, 54, u"Open", 999);
    EndFrame();
    EXPECT_EQ(x.GetActionIDs(), std::vector<u32>{53});
    Prompts::RemovePrompt(53, uTRIGGER);
    EXPECT_TRUE(x.GetActionIDs().empty());

    Kelto_TestAssertCapture xAsserts;
    Prompts::ClearPromptsOfKind(7);
    EXPECT_TRUE(xAsserts.Has("Trying to remove an invalid action prompt type."));
    Prompts::AddPrompt(7, 10, nullptr, 999);
    EXPECT_TRUE(xAsserts.Has("Trying to add a prompt with an invalid type."));
    EXPECT_FALSE(Prompts::IsPromptActive(10));
}

// The cutscene-skip prompt stays through the clearing while its time runs in a camera
// cutscene with the overlay page closed; it is raised only while no info prompt is up.
TEST_F(HUDPromptTest, TheCutsceneSkipPromptStaysWhileTheCutscenePlays)
{
    Prompts& x = Make();
    Prompts::AddCutsceneSkipPrompt();
    w.bCutscene = true;
    EndFrame();
    EXPECT_EQ(x.GetInfoIDs(), std::vector<u32>{63});
    Prompts::AddSearchEmptyInfoPrompt(nullptr);
    w.auOverlayPagesOpen.insert(3);
    EndFrame();
    EXPECT_EQ(x.GetInfoIDs(), std::vector<u32>{47}) << "the overlay page open";
    Prompts::AddCutsceneSkipPrompt();
    EXPECT_EQ(x.GetInfoIDs(), std::vector<u32>{47}) << "another info prompt is up";
}

// Tutorials: a timed one goes in the update its timer falls below 0, one with -1 stays; a
// removed prompt in the slot does not block the next; the priority slot drives its variable.
TEST_F(HUDPromptTest, TimedTutorialsGoWhenTheirTimeIsUp)
{
    w.fGameDt = 1.0f;
    Prompts& x = Make();
    EXPECT_TRUE(Prompts::ShowTutorialPrompt(2, 999) == false) << "not priority";
    EXPECT_EQ(w.auTutorialsSeen, std::set<u32>{2});
    Prompts::Update();
    Prompts::Update();
    Prompts::Update();
    EXPECT_TRUE(Prompts::IsPromptActive(2)) << "timer at 0.0";
    Prompts::Update();
    EXPECT_FALSE(Prompts::IsPromptActive(2));
    EXPECT_TRUE(Prompts::IsTutorialSlotFree(false));
    EXPECT_FALSE(Prompts::ShowTutorialPrompt(2, 999));
    EXPECT_FALSE(Prompts::IsPromptActive(2)) << "seen once";
    EXPECT_TRUE(Prompts::ShouldShowTutorial(3)) << "a removed prompt in the slot does not count";

    EXPECT_TRUE(Prompts::AddTutorialPrompt(40, true, false, u"hold", 999));
    EXPECT_TRUE(Prompts::DisplayPriorityTutorialPrompt());
    for (u32 u = 0; u < 10; ++u)
        Prompts::Update();
    EXPECT_TRUE(Prompts::IsPromptActive(40));
    EXPECT_EQ(x.GetTutorialSlot(true)->fTimer, -1.0f);
    Prompts::RemoveTutorialPrompt(40);
    EXPECT_FALSE(Prompts::DisplayPriorityTutorialPrompt());
    Prompts::AddTutorialPrompt(41, true, true, u"timed", 999);
    for (u32 u = 0; u < 4; ++u)
        Prompts::Update();
    EXPECT_FALSE(Prompts::IsPromptActive(41));
    EXPECT_FALSE(Prompts::DisplayPriorityTutorialPrompt()) << "the time-out clears it too";
}

// Message prompts: a custom ID needs a text; one taking a slot that shows tutorial 4 clears
// tutorial 4's seen flag; nothing while tutorials are off in the profile.
TEST_F(HUDPromptTest, AMessagePromptTakesItsSlotAndGivesTheTutorialBack)
{
    Prompts& x = Make();
    Prompts::RegisterConsoleCommands();
    ASSERT_FALSE(Prompts::ShowTutorialPrompt(4, 999));
    ASSERT_TRUE(Prompts::IsPromptActive(4));
    ASSERT_TRUE(w.auTutorialsSeen.count(4));
    {
        Kelto_TestAssertCapture xAsserts;
        Prompts::AddMessagePrompt(33, false, true, nullptr, 999);
        EXPECT_TRUE(xAsserts.Has("Trying to add a custom prompt 'Custom_3' from a message without any text override."));
        EXPECT_TRUE(Prompts::IsPromptActive(4));
    }
    Prompts::AddMessagePrompt(33, false, true, u"Climb the ladder", 999);
    EXPECT_FALSE(Prompts::IsPromptActive(4));
    EXPECT_FALSE(w.auTutorialsSeen.count(4)) << "tutorial 4 can be shown again";
    const Ran xTutorial = Run(u"Talmor.HUDPrompt.RenderTutorialPrompt 0");
    EXPECT_TRUE(xTutorial.bResult);
    EXPECT_EQ(xTutorial.asLines, std::vector<std::u16string>{u"Climb the ladder"});
    EXPECT_EQ(x.GetTutorialSlot(false)->fTimer, 3.0f);

    Prompts::AddMessagePrompt(10, true, false, nullptr, 999);
    EXPECT_EQ(Run(u"Talmor.HUDPrompt.RenderPriorityTutorialPrompt 0").asLines, std::vector<std::u16string>{u"prompt 10"});
    w.bTutorialsEnabled = false;
    Prompts::AddMessagePrompt(11, true, false, nullptr, 999);
    EXPECT_FALSE(Prompts::IsPromptActive(11));
}

// The tutorial mission shows no profile tutorial, but message prompts still show.
TEST_F(HUDPromptTest, TheTutorialMissionShowsMessagePromptsOnly)
{
    Make();
    w.bTutorialMission = true;
    EXPECT_FALSE(Prompts::ShowTutorialPrompt(1, 999));
    EXPECT_FALSE(Prompts::IsPromptActive(1));
    EXPECT_TRUE(w.auTutorialsSeen.empty());
    Prompts::AddMessagePrompt(5, false, false, nullptr, 999);
    EXPECT_TRUE(Prompts::IsPromptActive(5));
}

// The two server messages: the record is size-checked and the ID bounded before any table is
// read; a good request raises the prompt with its text, a removal takes it away.
TEST_F(HUDPromptTest, TutorialMessagesAreCheckedBeforeUse)
{
    Prompts& x = Make();
    w.axStrings[{0x7E57AAAAu, 0x0B0Bu}] = u"From the server";
    Kelto_TestAssertCapture xAsserts;
    std::vector<u8> au = PromptTestRequest(34, true, true, 0x7E57AAAAu, 0x0B0Bu, true);
    Prompts::HandleRequestTutorialPrompt(au.data(), 15);
    EXPECT_FALSE(Prompts::IsPromptActive(34));
    for (u32 uID : {64u, 65u, 0xFFFFFFFFu})
    {
        std::vector<u8> auBad = PromptTestRequest(uID, true, true, 0x7E57AAAAu, 0x0B0Bu, true);
        Prompts::HandleRequestTutorialPrompt(auBad.data(), 16);
        Prompts::HandleRemoveTutorialPrompt(auBad.data(), 4);
    }
    EXPECT_TRUE(xAsserts.Has("shorter than its 16-byte record"));
    EXPECT_TRUE(xAsserts.Has("for prompt id 64, which is not a prompt id"));
    EXPECT_EQ(x.GetTutorialSlot(true), nullptr);
    EXPECT_EQ(x.GetTutorialSlot(false), nullptr);

    Prompts::HandleRequestTutorialPrompt(au.data(), 16);
    ASSERT_NE(x.GetTutorialSlot(true), nullptr);
    EXPECT_EQ(x.GetTutorialSlot(true)->uID, 34u);
    EXPECT_EQ(x.GetTutorialSlot(true)->wszText, std::u16string(u"From the server"));
    EXPECT_EQ(x.GetTutorialSlot(true)->fTimer, 3.0f);
    Prompts::HandleRemoveTutorialPrompt(au.data(), 3);
    EXPECT_TRUE(Prompts::IsPromptActive(34));
    Prompts::HandleRemoveTutorialPrompt(au.data(), 4);
    EXPECT_FALSE(Prompts::IsPromptActive(34));
    EXPECT_FALSE(Prompts::DisplayPriorityTutorialPrompt());

    // A request for a custom prompt without a text is refused, as from any other caller.
    au = PromptTestRequest(35, false, false, 0, 0, false);
    Prompts::HandleRequestTutorialPrompt(au.data(), 16);
    EXPECT_FALSE(Prompts::IsPromptActive(35));
}

// The context-move table: each type's prompt and control; every other type has none and is
// never allowed; a move's prompt shows only while its control is enabled.
TEST_F(HUDPromptTest, ContextMovesMapToTheirPromptsAndControls)
{
    struct Row
    {
        u32 uPrompt;
        u32 uControl;
    };
    std::map<u32, Row> axTable = {
        {1, {14, 37}},  {2, {15, 37}},  {3, {16, 37}},  {7, {16, 37}},  {4, {19, 46}},
        {5, {7, 46}},   {13, {8, 13}},  {19, {6, 45}},  {20, {21, 37}}, {21, {53, 37}},
        {22, {0, 49}},  {26, {13, 49}}, {28, {10, 37}},
    };
    Make();
    for (u32 uType = 0; uType <= 30; ++uType)
    {
        const auto it = axTable.find(uType);
        const bool bListed = it != axTable.end();
        EXPECT_EQ(Prompts::GetPromptIDForMoveType(uType), bListed ? it->second.uPrompt : 64u) << uType;
        EXPECT_EQ(Prompts::IsMovePromptAllowed(uType), bListed) << uType;
        if (!bListed)
            continue;
        w.auControlsDisabled = {it->second.uControl};
        EXPECT_FALSE(Prompts::IsMovePromptAllowed(uType)) << uType;
        w.auControlsDisabled.clear();
    }
    for (u32 uControl = 0; uControl < 70; ++uControl)
    {
        const bool bPromptControl = uControl == 12 || uControl == 13 || uControl == 33 || uControl == 34 ||
                                    uControl == 37 || uControl == 45 || uControl == 50 || uControl == 62;
        EXPECT_EQ(Prompts::IsPromptControlEnabled(uControl), bPromptControl) << uControl;
        EXPECT_EQ(Prompts::IsControlEnabled(uControl), uControl < 64) << uControl;
    }

    // A move below 9 shows its tutorial once and its action prompt; 7 is a tutorial only.
    Talmor_Actor_HUDHandler::ShowContextMovePrompts(22, 5);
    EXPECT_EQ(Talmor_Actor_HUDHandler::GetLastContextPrompt(), 0u);
    EXPECT_EQ(Prompts::Get()->GetTutorialSlot(false)->uID, 0u);
    EXPECT_TRUE(Prompts::Get()->GetActionIDs().empty()) << "0 is up as a tutorial already";
    EndFrame();
    Prompts::RemovePrompt(0, 999);
    Talmor_Actor_HUDHandler::ShowContextMovePrompts(22, 1);
    EXPECT_EQ(Prompts::Get()->GetActionIDs(), (std::vector<u32>{0, 14}));
    EXPECT_FALSE(Prompts::IsPromptActive(7));
    Kelto_TestAssertCapture xAsserts;
    Prompts::AddMovePrompt(9, nullptr, 999);
    EXPECT_EQ(xAsserts.Count(), 0u) << "an unlisted move is not allowed, so it is not reported";
}

// The HUD's mask-sound switch shows the profile's tutorial 4.
TEST_F(HUDPromptTest, MaskingTheSoundShowsTutorialFour)
{
    Make();
    Talmor_Actor_HUDHandler::SetMaskSound(false);
    EXPECT_FALSE(Prompts::IsPromptActive(4));
    Talmor_Actor_HUDHandler::SetMaskSound(true);
    EXPECT_TRUE(Prompts::IsPromptActive(4));
}
} // namespace

namespace
{
// The tagging system raises its prompt 3 as a tutorial while one is due, else as an action
// prompt, and takes the tutorial away with the tag.
TEST_F(HUDPromptTest, TheTaggingSystemsPromptIsATutorialOnceThenAnAction)
{
    Prompts& x = Make();
    Talmor_Actor_Tagging_World xTagging;
    ASSERT_TRUE(xTagging.CanShowPrompt(3));
    xTagging.ShowPrompt(3, 999);
    EXPECT_EQ(x.GetTutorialSlot(false)->uID, 3u);
    xTagging.RemovePrompt(3);
    EXPECT_FALSE(Prompts::IsPromptActive(3));
    EXPECT_FALSE(xTagging.CanShowPrompt(3)) << "seen";
    xTagging.QueuePrompt(0, 3, 999);
    EXPECT_EQ(x.GetActionIDs(), std::vector<u32>{3});
}
} // namespace
