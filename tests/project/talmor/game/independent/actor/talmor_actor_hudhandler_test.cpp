#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
typedef Talmor_Actor_HUDHandler HUD;

class HUDHandlerTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        LoadHudBlueprintWith({HudHash(0x5F6BC6C3u, 0xB0D1u), HudHash(0x3F109080u, 0xB0D2u), HudHash(0x4AEB9736u, 0xB0D3u)});
    }
    void TearDown() override
    {
        m_pxHUD.reset();
        HudFixture::TearDown();
    }
    HUD& Make()
    {
        m_pxHUD = std::make_unique<HUD>(LOCAL_ACTOR);
        return *m_pxHUD;
    }
    HudActorFacts& Player() { return w.axActors[LOCAL_ACTOR]; }
    Talmor_HUD_Vars& V() { return HUD::Vars(); }

    std::unique_ptr<HUD> m_pxHUD;
};

// A refused crouch shows its flag and the icon for 2 s of game time, then the stance's own flag
// comes back; a second refusal meanwhile does not lengthen the icon's time.
TEST_F(HUDHandlerTest, ARefusedStanceShowsItsIconForTwoSecondsOnly)
{
    w.fGameDt = 0.5f;
    HUD& x = Make();
    x.ShowStanceBlocked(0);
    x.Update();
    EXPECT_TRUE(V().abCanNot[0]);
    EXPECT_TRUE(V().bShowNoStanceChangeIcon);
    EXPECT_FALSE(V().abPlayerIs[2]);
    x.Update();
    x.ShowStanceBlocked(0);
    x.Update();
    x.Update();
    EXPECT_TRUE(V().bShowNoStanceChangeIcon) << "through the frame at 2.0 s";
    x.Update();
    EXPECT_FALSE(V().bShowNoStanceChangeIcon);
    EXPECT_FALSE(V().abCanNot[0]);
    EXPECT_TRUE(V().abPlayerIs[2]) << "standing";
    Player().uStance = 1;
    x.Update();
    EXPECT_TRUE(V().abPlayerIs[1]);
    EXPECT_FALSE(V().abPlayerIs[2]);
}

// Each attacker has one indicator, refreshed by his next hit; sixteen is the most, and the
// player's own damage only flags the hit.
TEST_F(HUDHandlerTest, DamageIndicatorsKeepOnePerAttackerUpToSixteen)
{
    w.fGameDt = 0.25f;
    HUD& x = Make();
    x.OnPlayerDamaged(LOCAL_ACTOR);
    EXPECT_TRUE(V().bIsPlayerHit);
    EXPECT_FALSE(V().bIsPlayerHitScope);
    EXPECT_TRUE(x.GetDamageIndicators().empty());

    for (u32 u = 0; u < 17; ++u)
        w.Actor(30001 + u).xPosition = Kelto_Vector_3(0.0f, 0.0f, -5.0f);
    V().bIsPlayerHit = false;
    x.OnPlayerDamaged(30001);
    EXPECT_TRUE(V().bIsPlayerHit);
    EXPECT_TRUE(V().bIsPlayerHitScope);
    ASSERT_EQ(x.GetDamageIndicators().size(), 1u);
    EXPECT_FLOAT_EQ(x.GetDamageIndicators()[0].fAngle, std::atan2(1.0f, 0.0f)) << "behind a player facing +z";
    x.Update();
    V().bIsPlayerHit = false;
    x.OnPlayerDamaged(30001);
    EXPECT_FALSE(V().bIsPlayerHit) << "a refresh flags no new hit";
    ASSERT_EQ(x.GetDamageIndicators().size(), 1u);
    EXPECT_EQ(x.GetDamageIndicators()[0].fTimeLeft, 1.0f);

    for (u32 u = 1; u < 17; ++u)
        x.OnPlayerDamaged(30001 + u);
    EXPECT_EQ(x.GetDamageIndicators().size(), 16u);
    EXPECT_EQ(x.GetDamageIndicators().back().uAttackerGuid, 30016u) << "the 17th is dropped";
    for (int i = 0; i < 4; ++i)
        x.Update();
    EXPECT_TRUE(x.GetDamageIndicators().empty());
    EXPECT_FALSE(V().bIsPlayerHitScope);
}

// A near miss flashes only at full health with no hit showing, and for half a second.
TEST_F(HUDHandlerTest, ANearMissFlashesOnlyAtFullHealth)
{
    w.fGameDt = 0.25f;
    HUD& x = Make();
    Player().fHealth = 99.9f;
    x.Update();
    x.OnNearMiss(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(V().bNearMissIndicatorActive) << "at 0.999";
    Player().fHealth = 100.0f;
    x.Update();
    x.OnNearMiss(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(V().bNearMissIndicatorActive);
    x.Update();
    x.Update();
    EXPECT_TRUE(V().bNearMissIndicatorActive);
    x.Update();
    EXPECT_FALSE(V().bNearMissIndicatorActive);
}

// In a wave game the remaining-enemies display shows from the threshold down and goes at none.
TEST_F(HUDHandlerTest, RemainingEnemiesShowFromTheThresholdDown)
{
    w.bMultiplayer = true;
    w.uGameType = 1;
    HUD& x = Make();
    struct Case
    {
        s32 iRemaining;
        bool bBefore;
        bool bAfter;
    };
    for (const Case& c : {Case{11, false, false}, Case{11, true, true}, Case{10, false, true}, Case{1, false, true},
                          Case{0, true, false}, Case{-1, true, false}})
    {
        V().bDisplayRemainingEnemies = c.bBefore;
        w.iRemainingTargets = c.iRemaining;
        x.Update();
        EXPECT_EQ(V().bDisplayRemainingEnemies, c.bAfter) << c.iRemaining << " remaining";
    }
}

// The wind meter: strength 0.5 and no direction at a maximum of 0; a crosswind from the player's
// right reads above 0.5.
TEST_F(HUDHandlerTest, TheWindMeterReadsAgainstTheWindsMaximum)
{
    w.bUseWind = true;
    w.bWind = true;
    w.xWind = Kelto_Vector_3(5.0f, 0.0f, 0.0f);
    HUD& x = Make();
    w.fWindMax = 0.0f;
    x.Update();
    EXPECT_TRUE(V().bDisplayWindMeter);
    EXPECT_EQ(V().fWindStrength, 0.5f);
    EXPECT_EQ(V().fWindDirection, 0.0f);
    w.fWindMax = 10.0f;
    x.Update();
    EXPECT_FLOAT_EQ(V().fWindStrength, 0.75f);
    EXPECT_EQ(V().fWindDirection, 1.0f);
    w.bWind = false;
    x.Update();
    EXPECT_FALSE(V().bDisplayWindMeter);
}

// The HUD blueprint's crosshair spread of 0 becomes 0.3491 with its report, and a missing HUD
// blueprint is reported and leaves the defaults.
TEST_F(HUDHandlerTest, AZeroCrosshairSpreadFallsBackWithAReport)
{
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Blueprint_System::Reset();
        LoadHudBlueprintWith({HudFloat(0xF3F55DABu, 0.0f)});
        HUD& x = Make();
        EXPECT_FLOAT_EQ(x.GetMaxCrosshairSpread(), 0.3491f);
        EXPECT_TRUE(xAsserts.Has("Max crosshair spread is set to zero in BP, defaulting to 0.3491"));
        Player().xWeapon.bExists = true;
        Player().xWeapon.uItemType = 2;
        Player().xWeapon.fSpread = 0.3491f / 2.0f;
        x.Update();
        EXPECT_FLOAT_EQ(V().fReticuleScalar, 0.5f);
        m_pxHUD.reset();
    }
    Kelto_TestAssertCapture xAsserts;
    Kelto_Blueprint_System::Reset();
    HUD& x = Make();
    EXPECT_TRUE(xAsserts.Has("Cannot access HUD BP when HUDHandler is contructed."));
    EXPECT_FLOAT_EQ(x.GetMaxCrosshairSpread(), 0.3491f);
}

// A camera cutscene takes the HUD down and gives it back when it ends; a HUD that something else
// took down stays down.
TEST_F(HUDHandlerTest, ACameraCutsceneDisablesAndReenablesOnlyWhatItDisabled)
{
    HUD& x = Make();
    ASSERT_TRUE(V().bEnable);
    EXPECT_TRUE(w.IsHUDPageOpen(HUD::PAGE_MAIN));
    w.bCutscene = true;
    x.Update();
    EXPECT_FALSE(V().bEnable);
    EXPECT_FALSE(w.IsHUDPageOpen(HUD::PAGE_MAIN));
    x.Update();
    EXPECT_FALSE(V().bEnable) << "not while it plays";
    w.bCutscene = false;
    x.Update();
    EXPECT_TRUE(V().bEnable);
    EXPECT_TRUE(w.IsHUDPageOpen(HUD::PAGE_MAIN));

    HUD::SetHUDEnabled(false, HUD::PAGE_DISABLED);
    x.Update();
    x.Update();
    EXPECT_FALSE(V().bEnable);
    // The HUD is not allowed back while the bullet camera runs.
    w.bBulletCamera = true;
    EXPECT_FALSE(HUD::SetHUDEnabled(true, HUD::PAGE_MAIN));
    EXPECT_FALSE(V().bEnable);
}

// The buddy's sounds: down plays its sound and starts the loop; revived plays its sound and
// stops the loop; a partner who dies while down stops the loop without the revived sound.
TEST_F(HUDHandlerTest, TheBuddySoundsFollowThePartnerDownRevivedAndDead)
{
    w.bMultiplayer = true;
    w.uPartner = PARTNER_ACTOR;
    HudActorFacts& rxPartner = w.Actor(PARTNER_ACTOR);
    HUD& x = Make();
    x.Update();
    EXPECT_TRUE(w.axSounds.empty());
    rxPartner.uStance = 3;
    rxPartner.fBleedOutTimeLeft = 42.0f;
    x.Update();
    x.Update();
    EXPECT_EQ(w.CountSounds(0xB0D1u), 1u);
    EXPECT_EQ(w.auLoopsStarted, std::vector<u32>{0xB0D2u});
    EXPECT_TRUE(V().bDisplayBleedoutTimer);
    EXPECT_EQ(V().fBleedoutTimeLeft, 42.0f);
    rxPartner.uStance = 3;
    rxPartner.bBeingRevived = true;
    rxPartner.fReviveTime = 4.0f;
    rxPartner.fReviveTimeLeft = 1.0f;
    x.Update();
    EXPECT_TRUE(V().bDisplayResusitationProgress);
    EXPECT_FALSE(V().bDisplayBleedoutTimer);
    EXPECT_FLOAT_EQ(V().fResuscitationProgress, 0.75f);
    rxPartner.uStance = 2;
    rxPartner.bBeingRevived = false;
    x.Update();
    EXPECT_EQ(w.CountSounds(0xB0D3u), 1u);
    EXPECT_EQ(w.uLoopsStopped, 1u);
    EXPECT_FALSE(V().bDisplayResusitationProgress);

    rxPartner.uStance = 3;
    x.Update();
    EXPECT_EQ(w.CountSounds(0xB0D1u), 2u);
    EXPECT_EQ(w.auLoopsStarted.size(), 2u);
    rxPartner.bDead = true;
    x.Update();
    x.Update();
    EXPECT_EQ(w.uLoopsStopped, 2u);
    EXPECT_EQ(w.CountSounds(0xB0D1u), 2u) << "a dead partner is not down again";
    EXPECT_EQ(w.CountSounds(0xB0D3u), 1u) << "dying is not being revived";
    EXPECT_FALSE(V().bDisplayBleedoutTimer);
}

// A wave description keeps at most the records the payload holds and 15, whatever its count
// says, and hands its remaining-enemy count on.
TEST_F(HUDHandlerTest, AWaveDescriptionKeepsOnlyTheRecordsItHolds)
{
    HUD& x = Make();
    struct Case
    {
        const char* szName;
        u32 uCount;
        u32 uRecords;
        u32 uKept;
    };
    for (const Case& c : {Case{"as said", 3, 3, 3}, Case{"count above the records", 5, 2, 2},
                          Case{"count above 15", 40, 20, 15}, Case{"count 0", 0, 4, 0}, Case{"huge count", 0xFFFFFFFFu, 1, 1}})
    {
        SCOPED_TRACE(c.szName);
        std::vector<u8> auc;
        auto Put = [&auc](u32 u) {
            for (int i = 0; i < 4; ++i)
                auc.push_back(static_cast<u8>(u >> (8 * i)));
        };
        Put(c.uCount);
        Put(7);
        for (u32 u = 0; u < c.uRecords; ++u)
        {
            Put(0x100 + u);
            Put(0x200 + u);
            Put(u + 1);
        }
        V().bDisplayWaveDescription = false;
        V().bDisplayRemainingEnemies = true;
        x.SetWaveDescriptions(auc.data(), static_cast<u32>(auc.size()));
        ASSERT_EQ(x.GetWaveDescriptions().size(), c.uKept);
        if (c.uKept)
        {
            EXPECT_EQ(x.GetWaveDescriptions().back().uBlueprintHash, 0x100 + c.uKept - 1);
            EXPECT_EQ(x.GetWaveDescriptions().back().uCount, c.uKept);
        }
        EXPECT_TRUE(V().bDisplayWaveDescription);
        EXPECT_FALSE(V().bDisplayRemainingEnemies);
        EXPECT_EQ(w.iRemainingTargets, 7);
    }
    x.SetWaveDescriptions(nullptr, 3);
    EXPECT_TRUE(x.GetWaveDescriptions().empty());
    EXPECT_EQ(w.iRemainingTargets, -1);
}

// The entry points that need a HUD do nothing without one (as on the dedicated server), and the
// objective hooks list nothing and report nothing on a machine without a local player.
TEST_F(HUDHandlerTest, WithoutAHUDItsEntryPointsDoNothing)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Blueprint_System::Reset();
    ASSERT_EQ(HUD::Get(), nullptr);
    HUD::SetMaskSound(true);
    HUD::SetRiflePressed(true);
    HUD::SetNextWeaponPressed(true);
    HUD::PulseNoise();
    HUD::ShowObjectives();
    HUD::RefreshObjectives(true);
    EXPECT_EQ(V().fMaskSound, 0.0f);
    EXPECT_FALSE(V().bRiflePressedModifier);
    EXPECT_FALSE(V().bNextWeaponPressedModifier);
    EXPECT_FALSE(V().bPulseCurrentNoise);
    EXPECT_FALSE(V().bDisplayWeaponsAndAmmo);
    EXPECT_FALSE(HUD::IsObjectiveDisplayShown());
    EXPECT_EQ(Talmor_Actor_AwarenessMeter::Get(), nullptr);

    w.uLocalPlayer = 999;
    w.Objective(50001).bFirstDisplay = true;
    w.Objective(50001).wszName = u"Hold the bridge";
    HUD::ObjectiveStateChanged(50001, false, 1, 0, 0, 0);
    HUD::ObjectiveTimedChanged(50001, true);
    EXPECT_EQ(HUD::GetRenderListSize(), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u) << "no HUD blueprint is looked for";
    EXPECT_TRUE(w.axSounds.empty());
}

// A breath held through the scope narrows its view by the heart rate's factor (its floor here 0.5); with
// the scope page shut, or without a heart rate, the factor is 1.
TEST_F(HUDHandlerTest, TheScopeNarrowsByTheHeldBreathsFactorOnlyWhileItShows)
{
    LoadHudBlueprint(Talmor_Actor_HeartRate::BLUEPRINT_TYPE, Talmor_Actor_HeartRate::BLUEPRINT,
                     {HudFloat(0x5B2E2340u, 0.5f)});
    Talmor_Actor_HeartRate xHeart(LOCAL_ACTOR);
    w.fGameDt = 0.0f;
    w.fRealDt = 0.1f;
    xHeart.SetHeartRate(40.0f);
    xHeart.SetBreathHold(true);
    ASSERT_TRUE(xHeart.IsBreathHoldActive());
    for (int i = 0; i < 10; ++i)
        xHeart.Update();
    ASSERT_FLOAT_EQ(Talmor_Actor_HeartRate::GetFieldOfViewFactor(), 0.5f);

    HUD& x = Make();
    x.Update();
    EXPECT_FLOAT_EQ(x.GetScopeFOVFactor(), 1.0f) << "no heart rate";
    x.SetHeartRate(&xHeart);
    x.Update();
    EXPECT_FLOAT_EQ(x.GetScopeFOVFactor(), 1.0f) << "scope page shut";
    w.auOpenPages.insert(HUD::PAGE_SCOPE);
    x.Update();
    EXPECT_FLOAT_EQ(x.GetScopeFOVFactor(), 0.5f) << "scope page open";
    w.auOpenPages.erase(HUD::PAGE_SCOPE);
    x.Update();
    EXPECT_FLOAT_EQ(x.GetScopeFOVFactor(), 1.0f) << "scope page shut again";
    x.SetHeartRate(nullptr);
}

// Making the HUD makes the awareness meter and opens the main page; deleting it takes both away.
TEST_F(HUDHandlerTest, TheHUDOwnsTheMeterAndThePagesForItsLifetime)
{
    ASSERT_EQ(Kelto_ClientEntity_ObjectiveMarker::GetPositionHook(), nullptr);
    Make();
    EXPECT_EQ(HUD::Get(), m_pxHUD.get());
    EXPECT_NE(Talmor_Actor_AwarenessMeter::Get(), nullptr);
    EXPECT_TRUE(V().bDisplayAwarenessMeter);
    EXPECT_EQ(Kelto_ClientEntity_ObjectiveMarker::GetPositionHook(), &HUD::GetObjectiveMarkerPosition);
    m_pxHUD.reset();
    EXPECT_EQ(HUD::Get(), nullptr);
    EXPECT_EQ(Talmor_Actor_AwarenessMeter::Get(), nullptr);
    EXPECT_EQ(Kelto_ClientEntity_ObjectiveMarker::GetPositionHook(), nullptr) << "the markers place themselves again";
    EXPECT_FALSE(V().bEnable);
    EXPECT_FALSE(w.IsHUDPageOpen(HUD::PAGE_MAIN));
}
} // namespace
