#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
typedef Talmor_Actor_HUDHandler ObjectiveHUD;
constexpr u32 uOBJ_SHOWN = 0x5101u;
constexpr u32 uOBJ_COMPLETED = 0x5102u;
constexpr u32 uOBJ_REMOVED = 0x5103u;
constexpr u32 uOBJ_MENU = Talmor_Actor_HUDHandler::TEXT_PAGE_MENU;

class HUDObjectiveListTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        LoadHudBlueprintWith({HudHash(0x4E6C076Bu, uOBJ_SHOWN), HudHash(0x0D34BA4Eu, uOBJ_COMPLETED),
                              HudHash(0xFF8F5E92u, uOBJ_REMOVED), HudFloat(0xBD04B588u, 2.0f)});
        w.axStrings[{uOBJ_MENU, 0x7D99AF7Eu}] = u"New: ";
        w.axStrings[{uOBJ_MENU, 0x364CC799u}] = u"Updated: ";
        w.axStrings[{uOBJ_MENU, 0x20BC261Bu}] = u"Done: ";
    }
    void TearDown() override
    {
        m_pxHUD.reset();
        HudFixture::TearDown();
    }
    // A ready objective shown on the HUD, with a name.
    Talmor_HUD_ObjectiveFacts& Shown(u32 uGuid, u32 uNumber)
    {
        Talmor_HUD_ObjectiveFacts& rx = w.Objective(uGuid);
        rx.uNumber = uNumber;
        rx.uState = 1;
        rx.bActive = true;
        rx.bSecondDisplay = true;
        rx.wszName = u"Reach the farm";
        return rx;
    }
    void Ready(u32 uGuid) { ObjectiveHUD::ObjectiveStateChanged(uGuid, false, 1, 0, 0, 0); }
    std::vector<u32> Listed()
    {
        std::vector<u32> au;
        for (u32 u = 0; u < ObjectiveHUD::GetRenderListSize(); ++u)
            au.push_back(ObjectiveHUD::GetEntry(static_cast<s32>(u))->ObjectiveNumber);
        return au;
    }

    std::unique_ptr<Talmor_Actor_HUDHandler> m_pxHUD;
};

// Objectives are listed by number whatever order they arrive in, and the same hook for an
// unchanged objective lists it once.
TEST_F(HUDObjectiveListTest, ObjectivesAreListedInNumberOrderAndOnce)
{
    Shown(50003, 3);
    Shown(50001, 1);
    Shown(50002, 2);
    Ready(50003);
    Ready(50001);
    Ready(50002);
    Ready(50002);
    EXPECT_EQ(Listed(), (std::vector<u32>{1, 2, 3}));
    EXPECT_EQ(w.CountSounds(uOBJ_SHOWN), 4u) << "every hook plays its sound";
    EXPECT_TRUE(ObjectiveHUD::IsObjectiveListShown());
    EXPECT_TRUE(ObjectiveHUD::GetEntry(0)->BecameReady);
    // A changed count lists the objective again, as a count change.
    w.axObjectives[50002].uCurrentValue = 4;
    ObjectiveHUD::ObjectiveStateChanged(50002, false, 1, 1, 4, 3);
    EXPECT_EQ(Listed(), (std::vector<u32>{1, 2, 2, 3}));
    // Completion plays the completion sound.
    w.axObjectives[50001].uState = 2;
    ObjectiveHUD::ObjectiveStateChanged(50001, false, 2, 1, 0, 0);
    EXPECT_EQ(w.CountSounds(uOBJ_COMPLETED), 1u);
}

// The list holds the blueprint's capacity (8 by default); a ninth objective is refused.
TEST_F(HUDObjectiveListTest, TheNinthObjectiveFindsNoRoom)
{
    Kelto_TestAssertCapture xAsserts;
    for (u32 u = 1; u <= 9; ++u)
    {
        Shown(50000 + u, u);
        Ready(50000 + u);
    }
    EXPECT_EQ(ObjectiveHUD::GetRenderListCapacity(), 8u);
    EXPECT_EQ(ObjectiveHUD::GetRenderListSize(), 8u);
    EXPECT_TRUE(xAsserts.Has("Not enough room in the list for a new objective"));
    // Nor does one that would go in the middle.
    Shown(50020, 0);
    Ready(50020);
    EXPECT_EQ(ObjectiveHUD::GetRenderListSize(), 8u);
    EXPECT_TRUE(xAsserts.Has("Array size has reached capacity"));
}

// Entries age one at a time while a HUD page is open; one whose first display flag is set
// starts at -1 s and so stays a second longer. With no page open nothing ages.
TEST_F(HUDObjectiveListTest, EntriesAgeInTurnAndAFirstDisplayStaysASecondLonger)
{
    w.fGameDt = 0.5f;
    // The HUD reads the display time (2 s here) from its blueprint; its own page is closed again.
    m_pxHUD = std::make_unique<Talmor_Actor_HUDHandler>(LOCAL_ACTOR);
    w.auOpenPages.clear();
    Shown(50001, 1).bFirstDisplay = true;
    Shown(50002, 2);
    Ready(50001);
    Ready(50002);
    EXPECT_EQ(ObjectiveHUD::GetEntry(0)->ShownTime, -1.0f);
    EXPECT_EQ(ObjectiveHUD::GetEntry(1)->ShownTime, 0.0f);
    for (int i = 0; i < 10; ++i)
        ObjectiveHUD::ExpireEntries();
    EXPECT_EQ(ObjectiveHUD::GetEntry(0)->ShownTime, -1.0f) << "no page open";

    w.auOpenPages.insert(Talmor_Actor_HUDHandler::PAGE_SCOPE);
    int iFirstUpdates = 0;
    while (!ObjectiveHUD::GetEntry(0)->Expired && iFirstUpdates < 20)
    {
        ObjectiveHUD::ExpireEntries();
        ++iFirstUpdates;
    }
    EXPECT_EQ(iFirstUpdates, 7) << "6 half seconds to 2.0 s, then the expiry";
    EXPECT_EQ(ObjectiveHUD::GetEntry(1)->ShownTime, 0.0f) << "the second waits its turn";
    int iSecondUpdates = 0;
    while (!ObjectiveHUD::GetEntry(1)->Expired && iSecondUpdates < 20)
    {
        ObjectiveHUD::ExpireEntries();
        ++iSecondUpdates;
    }
    EXPECT_EQ(iSecondUpdates, 5);
    EXPECT_EQ(ObjectiveHUD::Vars().fObjectiveOffset, -2.0f);
}

// A timed objective's state changes list nothing; a timed flag set lists it and the flag cleared
// removes it with the removal sound.
TEST_F(HUDObjectiveListTest, ATimedObjectiveIsListedByItsTimedFlagOnly)
{
    Shown(50001, 1).bTimed = true;
    Ready(50001);
    EXPECT_EQ(ObjectiveHUD::GetRenderListSize(), 0u);
    ObjectiveHUD::ObjectiveTimedChanged(50001, true);
    EXPECT_EQ(ObjectiveHUD::GetRenderListSize(), 1u);
    w.axObjectives[50001].bTimed = false;
    ObjectiveHUD::ObjectiveTimedChanged(50001, false);
    EXPECT_EQ(ObjectiveHUD::GetRenderListSize(), 0u);
    EXPECT_EQ(w.CountSounds(uOBJ_REMOVED), 1u);
    // Without a name nothing is listed, but the sound still plays.
    Shown(50002, 2).wszName = nullptr;
    Ready(50002);
    EXPECT_EQ(ObjectiveHUD::GetRenderListSize(), 0u);
    EXPECT_EQ(w.CountSounds(uOBJ_SHOWN), 2u);
}

// The line of an entry: nothing for a gone objective, an empty line for an expired entry, the
// prefix, the name and "(count / target)" while the objective is not done, and only the prefix
// for an entry listed as complete.
TEST_F(HUDObjectiveListTest, ObjectiveLinesFollowTheEntryAndItsObjective)
{
    Shown(50001, 1).uTargetValue = 5;
    w.axObjectives[50001].uCurrentValue = 2;
    ObjectiveHUD::ObjectiveStateChanged(50001, false, 1, 1, 2, 1);
    const Talmor_HUD_ObjectiveEntry xEntry = *ObjectiveHUD::GetEntry(0);
    EXPECT_TRUE(ObjectiveHUD::RenderObjectiveLine(&xEntry));
    ASSERT_EQ(w.asLines.size(), 1u);
    EXPECT_EQ(w.asLines[0], u"Updated: Reach the farm (2 / 5)");

    w.axObjectives[50001].uState = 2;
    w.axObjectives[50001].uCurrentValue = 5;
    ObjectiveHUD::ObjectiveStateChanged(50001, false, 2, 1, 5, 2);
    const Talmor_HUD_ObjectiveEntry* pxComplete = ObjectiveHUD::FindEntry(50001);
    ASSERT_NE(pxComplete, nullptr);
    Talmor_HUD_ObjectiveEntry xListedComplete;
    for (u32 u = 0; u < ObjectiveHUD::GetRenderListSize(); ++u)
        if (ObjectiveHUD::GetEntry(static_cast<s32>(u))->ObjectiveState == 2)
            xListedComplete = *ObjectiveHUD::GetEntry(static_cast<s32>(u));
    w.asLines.clear();
    ObjectiveHUD::RenderObjectiveLine(&xListedComplete);
    ObjectiveHUD::RenderObjectiveLine(&xEntry);
    ASSERT_EQ(w.asLines.size(), 2u);
    EXPECT_EQ(w.asLines[0], u"Done: ") << "listed as complete: the prefix alone";
    EXPECT_EQ(w.asLines[1], u"Updated: Reach the farm") << "listed before: no counts once done";

    Talmor_HUD_ObjectiveEntry xExpired = xEntry;
    xExpired.Expired = true;
    w.asLines.clear();
    EXPECT_TRUE(ObjectiveHUD::RenderObjectiveLine(&xExpired));
    EXPECT_EQ(w.asLines, std::vector<std::u16string>{u""});

    w.RemoveObjectiveFacts(50001);
    w.asLines.clear();
    EXPECT_FALSE(ObjectiveHUD::RenderObjectiveLine(&xEntry));
    EXPECT_TRUE(w.asLines.empty());
}

// An index outside the list's size is no entry, even where the storage behind it has room:
// nothing is printed for it.
TEST_F(HUDObjectiveListTest, AnIndexOutsideTheListIsNoEntry)
{
    Kelto_TestAssertCapture xAsserts;
    Shown(50001, 1);
    Shown(50002, 2);
    Ready(50001);
    Ready(50002);
    ObjectiveHUD::RemoveObjective(50002);
    ASSERT_EQ(ObjectiveHUD::GetRenderListSize(), 1u);
    for (s32 i : {1, 2, 7, 8, -1})
        EXPECT_EQ(ObjectiveHUD::GetEntry(i), nullptr) << i;
    EXPECT_TRUE(xAsserts.Has("Index 1 is greater than the number of objectives 1"));
    EXPECT_FALSE(ObjectiveHUD::RenderObjectiveLine(ObjectiveHUD::GetEntry(5)));
    EXPECT_TRUE(w.asLines.empty());
}

// Objective marker elements: types 1 to 11 are 31 to 41, larger types none (75), and a
// breadcrumb (type 0) by its objective's flags, the HUD's objective display and the toggle.
TEST_F(HUDObjectiveListTest, MarkersChooseTheirHUDElement)
{
    Shown(50001, 1);
    for (u32 uType = 1; uType <= 12; ++uType)
    {
        w.axMarkers[60000 + uType] = {uType, false};
        EXPECT_EQ(ObjectiveHUD::GetObjectiveMarkerElement(60000 + uType, 50001), uType <= 11 ? 30 + uType : 75u)
            << "type " << uType;
    }
    struct Case
    {
        bool bToggle;
        bool bMarkerFlag;
        bool bVolume;
        u32 uActiveMarker;
        bool bDisplay;
        u32 uElement;
    };
    const u32 uMe = 60100;
    const u32 uOther = 60101;
    const Case axCases[] = {
        {true, false, false, 999, true, 26},  {true, false, false, 999, false, 27},
        {true, true, true, uMe, true, 28},    {true, true, true, uMe, false, 75},
        {true, true, true, uOther, true, 75}, {true, true, false, uMe, false, 27},
        {false, false, true, uMe, true, 26},  {false, false, true, uMe, false, 27},
        {false, true, true, uMe, false, 28},  {false, true, true, uOther, true, 75},
        {false, true, false, 999, false, 27}, {false, true, false, uOther, true, 26},
        {false, true, false, uOther, false, 75},
    };
    int iRow = 0;
    for (const Case& c : axCases)
    {
        // The objective display is on from a listing until the HUD's time runs out.
        ObjectiveHUD::ResetStatics();
        if (c.bDisplay)
            ObjectiveHUD::ShowObjectiveList(false);
        ObjectiveHUD::Vars().bPlaceBreadcrumbsOnAToggle = c.bToggle;
        w.axObjectives[50001].bMarkerFlag = c.bMarkerFlag;
        w.axObjectives[50001].uActiveMarkerGuid = c.uActiveMarker;
        w.axMarkers[uMe] = {0, c.bVolume};
        EXPECT_EQ(ObjectiveHUD::GetObjectiveMarkerElement(uMe, 50001), c.uElement) << "row " << iRow;
        ++iRow;
    }
}

class HUDShotScoreTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        w.axStrings[{uOBJ_MENU, 0xE1E2FAFAu}] = u"%u hits";
        w.axStrings[{uOBJ_MENU, 0xE6BD2F5Fu}] = u"Long";
        w.axStrings[{uOBJ_MENU, 0x845C47D9u}] = u"Moving";
        w.axStrings[{uOBJ_MENU, 0x7BF00814u}] = u"Headshot";
        w.axStrings[{uOBJ_MENU, 0x6D023434u}] = u"Good shot";
    }
    std::u16string Text(const Talmor_HUDShotScore& rx)
    {
        Kelto_UnicodeChar awc[Talmor_Actor_HUDHandler::SHOT_SCORE_TEXT_SIZE];
        ObjectiveHUD::FormatShotScoreText(awc, rx);
        return awc;
    }
};

// The readout of a scoring shot, by its distance, second measure, kind and count.
TEST_F(HUDShotScoreTest, TheReadoutFollowsTheShot)
{
    struct Case
    {
        const char* szName;
        Talmor_HUDShotScore x;
        std::u16string sText;
    };
    const Case axCases[] = {
        {"far shot of kind 1", {0.0f, 250.0f, 0.5f, 1, 0}, u"250.0m Headshot"},
        {"near shot of no kind", {0.0f, 50.0f, 1.0f, 0, 0}, u" Good shot"},
        {"kind 1 past the second threshold", {0.0f, 50.0f, 2.0f, 1, 0}, u" Long Headshot"},
        {"no kind past the second threshold", {0.0f, 100.0f, 3.0f, 0, 0}, u"100.0m Moving"},
        {"kind without a label", {0.0f, 50.0f, 0.0f, 2, 0}, u""},
        {"count of 3", {0.0f, 250.0f, 5.0f, 1, 3}, u"3 hits"},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(Text(c.x), c.sText) << c.szName;
}

// A score of 0 shows nothing; a score shows the pending record until the popup time runs out.
TEST_F(HUDShotScoreTest, ThePopupShowsAScoringShotForItsTime)
{
    w.fGameDt = 0.5f;
    ObjectiveHUD::ShowShotScore(0.0f);
    EXPECT_FALSE(ObjectiveHUD::Vars().bDisplayShotScore);
    Talmor_HUDShotScore& rxPending = ObjectiveHUD::ResetPendingShotScore();
    rxPending.fDistance = 120.0f;
    rxPending.uShotKind = 1;
    ObjectiveHUD::Vars().fRewardPopupTime = 1.0f;
    ObjectiveHUD::ShowShotScore(35.0f);
    EXPECT_TRUE(ObjectiveHUD::Vars().bDisplayShotScore);
    EXPECT_EQ(ObjectiveHUD::GetShownShotScore().fScore, 35.0f);
    EXPECT_EQ(ObjectiveHUD::GetShownShotScore().fDistance, 120.0f);
    ObjectiveHUD::UpdateShotScorePopup();
    EXPECT_TRUE(ObjectiveHUD::Vars().bDisplayShotScore);
    ObjectiveHUD::UpdateShotScorePopup();
    EXPECT_FALSE(ObjectiveHUD::Vars().bDisplayShotScore);
    EXPECT_EQ(ObjectiveHUD::ResetPendingShotScore().fDistance, 0.0f);
}
} // namespace
