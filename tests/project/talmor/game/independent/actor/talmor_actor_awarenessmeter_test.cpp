#include <gtest/gtest.h>

#include <cmath>

#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
constexpr u32 uAM_NOTICE = 0x1111u;
constexpr u32 uAM_ALERT = 0x2222u;
constexpr u32 uAM_AI_BLUEPRINT = 0xA1A1u;
constexpr u32 uAM_SOLDIER = 30001;

typedef Talmor_Actor_AwarenessMeter Meter;
typedef Talmor_Actor_AwarenessMeterEntry Entry;

class AwarenessMeterTest : public HudFixture
{
protected:
    // A HUD blueprint with both sounds and a 50 m range, an AI blueprint whose limit is 2 s,
    // and one soldier 5 m from the local player.
    void SetUp() override
    {
        HudFixture::SetUp();
        LoadHudBlueprintWith({HudHash(0xA5D59B81u, uAM_NOTICE), HudHash(0xF908C329u, uAM_ALERT),
                              HudFloat(0x4BDEFEB6u, 50.0f)});
        LoadHudBlueprint(0x00000C28u, uAM_AI_BLUEPRINT, {HudFloat(0x2666301Au, 2.0f)});
        HudActorFacts& rxSoldier = w.Actor(uAM_SOLDIER);
        rxSoldier.bAI = true;
        rxSoldier.uAIBlueprint = uAM_AI_BLUEPRINT;
        rxSoldier.xPosition = Kelto_Vector_3(3.0f, 0.0f, 4.0f);
        w.fGameDt = 0.25f;
        Meter::Create(LOCAL_ACTOR);
    }
    HudActorFacts& Soldier() { return w.axActors[uAM_SOLDIER]; }
    Entry* SoldierEntry() { return Meter::FindEntry(uAM_SOLDIER); }
};

// An AI that sees the player at once plays the notice sound and asks for the unseen state in the
// same update, then stays unseen while nothing changes.
TEST_F(AwarenessMeterTest, ASoldierWhoseTimerIsZeroNoticesThenStaysUnseen)
{
    Soldier().fVisionTimer = 0.0f;
    Meter::Update();
    ASSERT_NE(SoldierEntry(), nullptr);
    EXPECT_EQ(SoldierEntry()->GetState(), Entry::STATE_NOTICING);
    EXPECT_EQ(SoldierEntry()->GetPendingState(), Entry::STATE_UNSEEN);
    EXPECT_EQ(w.CountSounds(uAM_NOTICE), 1u);
    for (int i = 0; i < 8; ++i)
    {
        Meter::Update();
        ASSERT_NE(SoldierEntry(), nullptr);
        EXPECT_EQ(SoldierEntry()->GetState(), Entry::STATE_UNSEEN) << "update " << i;
    }
    EXPECT_EQ(w.CountSounds(uAM_NOTICE), 1u);
    EXPECT_EQ(w.CountSounds(uAM_ALERT), 0u);
    EXPECT_FLOAT_EQ(SoldierEntry()->GetVisionValue(), 0.8f);
}

// A timer past its limit alerts only once the entry has faded in (a second of game time), and
// the alerted entry finishes a second later: one alert sound, then the entry is gone.
TEST_F(AwarenessMeterTest, AnAlertWaitsForTheFadeInAndTheEntryGoesASecondLater)
{
    Soldier().fVisionTimer = 1.0f;
    Meter::Update(); // made, noticing: fade in 0.25
    Soldier().fVisionTimer = 3.0f;
    Meter::Update(); // 0.5
    Meter::Update(); // 0.75
    EXPECT_EQ(SoldierEntry()->GetPendingState(), Entry::STATE_NOTICING) << "fade in below 1.0";
    Meter::Update(); // 1.0: alert asked for
    EXPECT_EQ(SoldierEntry()->GetPendingState(), Entry::STATE_ALERTED);
    EXPECT_EQ(w.CountSounds(uAM_ALERT), 0u);
    Meter::Update(); // alerted: fade out 0.25
    EXPECT_EQ(SoldierEntry()->GetState(), Entry::STATE_ALERTED);
    EXPECT_EQ(w.CountSounds(uAM_ALERT), 1u);
    EXPECT_FLOAT_EQ(SoldierEntry()->GetVisionValue(), 1.0f);
    Meter::Update(); // 0.5
    Meter::Update(); // 0.75
    Meter::Update(); // 1.0: finish asked for
    ASSERT_NE(SoldierEntry(), nullptr);
    EXPECT_EQ(SoldierEntry()->GetPendingState(), Entry::STATE_FINISHED);
    Meter::Update(); // finished
    Meter::Update(); // removed
    EXPECT_FALSE(Meter::HasEntry(uAM_SOLDIER));
    EXPECT_EQ(w.CountSounds(uAM_ALERT), 1u);
    EXPECT_EQ(w.CountSounds(uAM_NOTICE), 1u);
}

// A soldier who dies or is downed while watched finishes at once, silently.
TEST_F(AwarenessMeterTest, ADeadOrIncapacitatedSoldierFinishesWithoutASound)
{
    struct Case
    {
        const char* szName;
        bool bDead;
        bool bIncapacitated;
    };
    for (const Case& c : {Case{"dead", true, false}, Case{"incapacitated", false, true}})
    {
        SCOPED_TRACE(c.szName);
        Meter::RemoveEntry(uAM_SOLDIER);
        Soldier() = HudActorFacts();
        Soldier().bAI = true;
        Soldier().uAIBlueprint = uAM_AI_BLUEPRINT;
        Soldier().fVisionTimer = 0.0f;
        Meter::Update();
        Meter::Update();
        ASSERT_EQ(SoldierEntry()->GetState(), Entry::STATE_UNSEEN);
        const size_t uSounds = w.axSounds.size();
        Soldier().bDead = c.bDead;
        Soldier().bIncapacitated = c.bIncapacitated;
        Soldier().fVisionTimer = 5.0f;
        Meter::Update();
        ASSERT_NE(SoldierEntry(), nullptr);
        EXPECT_EQ(SoldierEntry()->GetState(), Entry::STATE_FINISHED);
        Meter::Update();
        EXPECT_FALSE(Meter::HasEntry(uAM_SOLDIER));
        EXPECT_EQ(w.axSounds.size(), uSounds);
    }
}

// Tanks and armoured cars are watched; no other vehicle ever is.
TEST_F(AwarenessMeterTest, OnlyTanksAndArmouredCarsAreWatchedAmongVehicles)
{
    struct Case
    {
        u32 uClass;
        bool bWatched;
    };
    u32 uGuid = 40001;
    for (const Case& c : {Case{0x8017, true}, Case{0x801E, true}, Case{0x8018, false}, Case{0x0000, false}})
    {
        HudVehicleFacts& rx = w.axVehicles[uGuid];
        rx.uClass = c.uClass;
        rx.fVisionTimer = 0.0f;
        Meter::Update();
        EXPECT_EQ(Meter::HasEntry(uGuid), c.bWatched) << std::hex << c.uClass;
        ++uGuid;
    }
}

// The entry's angle and distance factor, against values worked by hand; without a HUD blueprint
// the range is 0 and the factor is 0, not a division by zero.
TEST_F(AwarenessMeterTest, AngleAndDistanceFactorFollowThePlayersOffset)
{
    // Squared distance: 25 of 50.
    w.fDistanceExponent = 2.0f;
    Soldier().fVisionTimer = 0.5f;
    Meter::Update();
    Meter::Update();
    Entry* pxEntry = SoldierEntry();
    ASSERT_NE(pxEntry, nullptr);
    EXPECT_FLOAT_EQ(pxEntry->GetDistanceFactor(), 0.5f);
    EXPECT_FLOAT_EQ(pxEntry->GetAngle(), std::atan2(-4.0f, 3.0f));
    EXPECT_FLOAT_EQ(pxEntry->GetVisionValue(), 0.6f) << "0.8 x (1 - 0.5 / 2)";
    // Past the range the factor is not clamped below; the height counts in the distance.
    Soldier().xPosition = Kelto_Vector_3(0.0f, 7.0f, -10.0f);
    Meter::Update();
    EXPECT_FLOAT_EQ(pxEntry->GetDistanceFactor(), 1.0f - 149.0f / 50.0f);
    EXPECT_FLOAT_EQ(pxEntry->GetAngle(), std::atan2(10.0f, 0.0f)) << "the height plays no part";

    Meter::Destroy();
    Kelto_Blueprint_System::Reset();
    LoadHudBlueprint(0x00000C28u, uAM_AI_BLUEPRINT, {HudFloat(0x2666301Au, 2.0f)});
    Meter::Create(LOCAL_ACTOR);
    EXPECT_EQ(Meter::GetNoticeSound(), 999u);
    EXPECT_EQ(Meter::GetMaximumDistance(), 0.0f);
    Meter::Update();
    Meter::Update();
    ASSERT_NE(SoldierEntry(), nullptr);
    EXPECT_EQ(SoldierEntry()->GetDistanceFactor(), 0.0f);
}

// The meter's image on the HUD page turns to the entry's angle, the overlay's to the soldier's
// direction in the frame of the player's aim, and the page reads the drawn entry's values; a
// missing page, element or an element that is not an image draws nothing.
TEST_F(AwarenessMeterTest, TheImagesTurnToTheSoldierAndShowItsValues)
{
    HudElementDouble xFrame, xImage, xOverlay, xText(Talmor_Actor_GUIElement::TYPEID_CUSTOM);
    Soldier().fVisionTimer = 0.5f;
    Meter::Update();
    Meter::Update();
    Meter::Render();
    Meter::RenderOverlay();
    EXPECT_EQ(xImage.uRenders + xOverlay.uRenders, 0u) << "no page, no elements";

    w.auOpenPages.insert(1);
    w.axElements[{18, 1}] = &xFrame;
    w.axElements[{19, 1}] = &xText;
    w.axElements[{20, 2}] = &xOverlay;
    Meter::Render();
    EXPECT_EQ(xText.uRenders, 0u) << "not an image";
    w.axElements[{19, 1}] = &xImage;
    Meter::Render();
    ASSERT_EQ(xImage.uRenders, 1u);
    EXPECT_FLOAT_EQ(xImage.fRotation, std::atan2(-4.0f, 3.0f));
    EXPECT_FLOAT_EQ(xImage.xValuesAtRender.fVisionTimer, 0.6f);
    EXPECT_FLOAT_EQ(xImage.xValuesAtRender.fFadeIn, 0.5f);

    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xAim;
        f32 fAngle;
    };
    for (const Case& c : {Case{"aiming along +z", Kelto_Vector_3(0.0f, 0.0f, 1.0f), std::atan2(-0.8f, 0.6f)},
                          Case{"aiming along +x", Kelto_Vector_3(1.0f, 0.0f, 0.0f), std::atan2(-0.6f, -0.8f)}})
    {
        w.axActors[LOCAL_ACTOR].xAim = c.xAim;
        Meter::RenderOverlay();
        EXPECT_NEAR(xOverlay.fRotation, c.fAngle, 1e-5f) << c.szName;
    }
    EXPECT_EQ(xOverlay.uRenders, 2u);
    // Past its limit the soldier is not drawn on the overlay.
    Soldier().fVisionTimer = 3.0f;
    Meter::RenderOverlay();
    EXPECT_EQ(xOverlay.uRenders, 2u);
}

// Without a meter nothing is watched and the range reads 0.
TEST_F(AwarenessMeterTest, WithoutAMeterEveryOperationDoesNothing)
{
    Meter::Destroy();
    Soldier().fVisionTimer = 0.0f;
    Meter::Update();
    Meter::AddEntry(uAM_SOLDIER, Entry::STATE_NOTICING, false);
    EXPECT_FALSE(Meter::HasEntry(uAM_SOLDIER));
    EXPECT_EQ(Meter::GetMaximumDistance(), 0.0f);
    EXPECT_TRUE(w.axSounds.empty());
}
} // namespace
