#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/rendering/kelto_skininstance.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/core/talmor_maths.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
typedef Talmor_Actor_HUDHandler HUD;

constexpr u32 uTARGET_A = 30001;
constexpr u32 uTARGET_B = 30002;

// A 1000 x 1000 screen on which a world point (x, y, z) lands at pixel (x, y) with depth z; the
// camera at the screen's centre, the elements of each page as doubles with a 0-1000 frame.
class HUDIndicatorTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        LoadHudBlueprintWith({});
        for (std::pair<u32, u32> xKey : {std::pair<u32, u32>{9, 2}, {25, 8}, {29, 8}, {31, 8}, {67, 8}, {68, 8}, {73, 7},
                                         {74, 7}, {44, 8}, {46, 8}})
            m_axElements[xKey];
        for (auto& x : m_axElements)
            w.axElements[x.first] = &x.second;
        for (auto uFrame : {std::pair<u32, u32>{25, 8}, {46, 8}, {74, 7}})
            m_axElements[uFrame].xRectMax = Kelto_Vector_2(1000.0f, 1000.0f);
    }
    void TearDown() override
    {
        m_pxHUD.reset();
        m_pxHeartRate.reset();
        HudFixture::TearDown();
    }
    HUD& Make()
    {
        m_pxHeartRate = std::make_unique<Talmor_Actor_HeartRate>(LOCAL_ACTOR);
        m_pxHUD = std::make_unique<HUD>(LOCAL_ACTOR, m_pxHeartRate.get());
        return *m_pxHUD;
    }
    HudElementDouble& Element(u32 uSlot, u32 uPage) { return m_axElements[{uSlot, uPage}]; }
    const Talmor_HUD_AimHelper* Helper(u32 uGuid)
    {
        for (const Talmor_HUD_AimHelper& rx : HUD::GetAimHelpers())
            if (rx.uTargetGuid == uGuid)
                return &rx;
        return nullptr;
    }
    // A tagged target at a screen distance of d screen heights right of the centre, 100 m ahead.
    void PlaceTarget(u32 uGuid, f32 d)
    {
        w.Actor(uGuid).xPosition = Kelto_Vector_3(500.0f + d * 1000.0f, 500.0f, 100.0f);
        w.auTagged.insert(uGuid);
    }

    std::map<std::pair<u32, u32>, HudElementDouble> m_axElements;
    std::unique_ptr<Talmor_Actor_HeartRate> m_pxHeartRate;
    std::unique_ptr<HUD> m_pxHUD;
};

// Aim helpers while scoped with the breath held and standing still: a target inside the
// include radius gets a marker that fades in; one between the radii keeps its marker but gets
// no new one; beyond the exclude radius, or with the line of sight blocked, the marker goes;
// the nearest marker is the closest; letting the breath go removes them all.
TEST_F(HUDIndicatorTest, AimHelpersFollowTheRadiiAndTheLineOfSight)
{
    w.fGameDt = 0.5f;
    HUD& x = Make();
    w.Actor(LOCAL_ACTOR).uAimingType = 3;
    m_pxHeartRate->SetBreathHold(true);
    ASSERT_TRUE(m_pxHeartRate->IsBreathHoldActive());
    PlaceTarget(uTARGET_A, 0.30f);
    PlaceTarget(uTARGET_B, 0.40f);
    x.Update();
    ASSERT_NE(Helper(uTARGET_A), nullptr);
    EXPECT_EQ(Helper(uTARGET_B), nullptr) << "between the radii: no new marker";
    EXPECT_FLOAT_EQ(Helper(uTARGET_A)->fFade, 0.25f);
    EXPECT_TRUE(Helper(uTARGET_A)->bClosest);
    EXPECT_FLOAT_EQ(Helper(uTARGET_A)->xScreenPosition.x, 800.0f);

    PlaceTarget(uTARGET_A, 0.44f);
    PlaceTarget(uTARGET_B, 0.10f);
    x.Update();
    ASSERT_NE(Helper(uTARGET_A), nullptr) << "between the radii: the marker stays";
    ASSERT_NE(Helper(uTARGET_B), nullptr);
    EXPECT_FALSE(Helper(uTARGET_A)->bClosest);
    EXPECT_TRUE(Helper(uTARGET_B)->bClosest);
    EXPECT_FLOAT_EQ(Helper(uTARGET_A)->fFade, 0.5f);

    PlaceTarget(uTARGET_A, 0.46f);
    w.axLineOfSightHits[uTARGET_B] = 50.0f;
    x.Update();
    EXPECT_EQ(Helper(uTARGET_A), nullptr) << "beyond the exclude radius";
    EXPECT_EQ(Helper(uTARGET_B), nullptr) << "blocked inside the include radius";

    w.axLineOfSightHits.clear();
    w.auTagged.erase(uTARGET_A);
    PlaceTarget(uTARGET_B, 0.10f);
    w.auTagged.erase(uTARGET_A);
    w.Actor(uTARGET_A).xPosition = Kelto_Vector_3(600.0f, 500.0f, 100.0f);
    x.Update();
    EXPECT_EQ(Helper(uTARGET_A), nullptr) << "untagged";
    EXPECT_NE(Helper(uTARGET_B), nullptr);
    w.Actor(LOCAL_ACTOR).iMoveSpeed = 1;
    x.Update();
    EXPECT_TRUE(HUD::GetAimHelpers().empty()) << "moving";
}

// Pickup markers fade out inside the fade distance toward 2 m, below it the alpha goes on
// negative; beyond the range only a special pickup is shown.
TEST_F(HUDIndicatorTest, PickupMarkersFadeWithDistance)
{
    Make();
    struct Case
    {
        f32 fDistance;
        u32 uKind;
        u32 uSlot;
        bool bDrawn;
        f32 fAlpha;
    };
    const Case axCases[] = {
        {3.5f, 0, 67, true, 0.5f},  {2.0f, 0, 67, true, 0.0f},   {1.0f, 0, 67, true, -1.0f / 3.0f},
        {10.0f, 0, 67, true, 1.0f}, {25.0f, 0, 67, false, 0.0f}, {25.0f, 5, 68, true, 1.0f},
    };
    for (const Case& c : axCases)
    {
        Element(67, 8) = HudElementDouble();
        Element(68, 8) = HudElementDouble();
        Talmor_HUD_PickupFacts xPickup;
        xPickup.xBoxCentre = Kelto_Vector_3(c.fDistance, 0.0f, 0.0f);
        xPickup.uPickupKind = c.uKind;
        w.axPickups = {xPickup};
        HUD::DrawCoopAmmoMarkers();
        HudElementDouble& rx = Element(c.uSlot, 8);
        EXPECT_EQ(rx.uDraws, c.bDrawn ? 1u : 0u) << c.fDistance;
        if (c.bDrawn)
        {
            EXPECT_NEAR(rx.fAlpha, c.fAlpha, 1e-5f) << c.fDistance;
        }
    }
    w.axPickups[0].bHiddenOrTaken = true;
    Element(68, 8) = HudElementDouble();
    HUD::DrawCoopAmmoMarkers();
    EXPECT_EQ(Element(68, 8).uDraws, 0u);
}

// In a multiplayer game of type 2 an objective marker fades over the second half of its range
// and is not drawn beyond it.
TEST_F(HUDIndicatorTest, ObjectiveMarkersFadeOverTheSecondHalfOfTheirRange)
{
    Make();
    w.bMultiplayer = true;
    w.uGameType = 2;
    w.Objective(50001).bReady = true;
    w.axObjectiveMarkers[50001] = {60001};
    w.axMarkers[60001] = {1, false};
    struct Case
    {
        f32 fDistance;
        bool bDrawn;
        f32 fAlpha;
    };
    for (const Case& c : {Case{80.0f, true, 0.4f * 0.5f}, Case{40.0f, true, 0.5f}, Case{101.0f, false, 0.0f}})
    {
        Element(31, 8) = HudElementDouble();
        w.axMarkerPositions[60001] = Kelto_Vector_3(c.fDistance, 0.0f, 0.0f);
        HUD::DrawObjectiveMarkers();
        EXPECT_EQ(Element(31, 8).uDraws, c.bDrawn ? 1u : 0u) << c.fDistance;
        if (c.bDrawn)
        {
            EXPECT_NEAR(Element(31, 8).fAlpha, c.fAlpha, 1e-5f) << c.fDistance;
        }
    }
    w.uGameType = 1;
    Element(31, 8) = HudElementDouble();
    HUD::DrawObjectiveMarkers();
    EXPECT_EQ(Element(31, 8).uDraws, 1u) << "other game types have no range";
}

// A dangerous grenade out of view gets an arrow whose alpha falls from the inner to the outer
// danger radius; one in view, one unarmed, one of another kind or one out of range gets none.
TEST_F(HUDIndicatorTest, GrenadeIndicatorsPointOnlyAtDangerOutOfView)
{
    Make();
    Talmor_HUD_ProjectileFacts xGrenade;
    xGrenade.xPosition = Kelto_Vector_3(0.0f, 6.0f, -1.0f);
    xGrenade.bArmed = true;
    xGrenade.uKindHash = 0x064ADE63u;
    xGrenade.fInnerRadius = 2.0f;
    xGrenade.fOuterRadius = 10.0f;
    struct Case
    {
        const char* szWhat;
        void (*pfnChange)(Talmor_HUD_ProjectileFacts&);
        bool bDrawn;
    };
    const Case axCases[] = {
        {"out of view", [](Talmor_HUD_ProjectileFacts&) {}, true},
        {"in view", [](Talmor_HUD_ProjectileFacts& rx) { rx.bBoxInViewFrustum = true; }, false},
        {"unarmed", [](Talmor_HUD_ProjectileFacts& rx) { rx.bArmed = false; }, false},
        {"other kind", [](Talmor_HUD_ProjectileFacts& rx) { rx.uKindHash = 0x1234u; }, false},
        {"second kind", [](Talmor_HUD_ProjectileFacts& rx) { rx.uKindHash = 0xC7E71F2Bu; }, true},
        {"out of range", [](Talmor_HUD_ProjectileFacts& rx) { rx.xPosition.y = 11.0f; }, false},
    };
    for (const Case& c : axCases)
    {
        Element(73, 7) = HudElementDouble();
        Talmor_HUD_ProjectileFacts x = xGrenade;
        c.pfnChange(x);
        w.axProjectiles = {x};
        HUD::DrawGrenadeIndicators();
        EXPECT_EQ(Element(73, 7).uDraws, c.bDrawn ? 1u : 0u) << c.szWhat;
    }
    w.axProjectiles = {xGrenade};
    Element(73, 7) = HudElementDouble();
    HUD::DrawGrenadeIndicators();
    EXPECT_NEAR(Element(73, 7).fAlpha, 1.0f - (std::sqrt(37.0f) - 2.0f) / 8.0f, 1e-5f);
}

// The 3D meter tilts to its 10 degrees within 1 s looking 20 degrees down, holds at 13 and
// tilts back at 12; with the tactical difficulty's meter off it is switched off.
TEST_F(HUDIndicatorTest, TheAwarenessMeterTiltsWithALookDown)
{
    w.fGameDt = 0.25f;
    Make();
    auto Look = [this](f32 fDegrees) {
        const f32 f = fDegrees / 57.2957795f;
        w.xView = Kelto_Vector_3(0.0f, -std::sin(f), std::cos(f));
    };
    Look(20.0f);
    HUD::DrawAwarenessMeterModel();
    EXPECT_FLOAT_EQ(HUD::GetAwarenessMeterTilt(), 2.5f);
    for (u32 u = 0; u < 5; ++u)
        HUD::DrawAwarenessMeterModel();
    EXPECT_FLOAT_EQ(HUD::GetAwarenessMeterTilt(), 10.0f);
    Look(13.0f);
    HUD::DrawAwarenessMeterModel();
    EXPECT_FLOAT_EQ(HUD::GetAwarenessMeterTilt(), 10.0f) << "between the angles it holds";
    Look(12.0f);
    HUD::DrawAwarenessMeterModel();
    EXPECT_FLOAT_EQ(HUD::GetAwarenessMeterTilt(), 7.5f);
    for (u32 u = 0; u < 5; ++u)
        HUD::DrawAwarenessMeterModel();
    EXPECT_FLOAT_EQ(HUD::GetAwarenessMeterTilt(), 0.0f);

    w.axTacticalFlags[0x58178130u] = false;
    HUD::DrawAwarenessMeterModel();
    EXPECT_FALSE(HUD::Vars().bDisplayAwarenessMeter);
}

// The HUD owns the meter's model, which has no animation until its model is loaded; once it has one, the meter is
// placed at the player's meter point, tilted about the camera's side.
TEST_F(HUDIndicatorTest, TheAwarenessMeterModelStandsAtTheMeterPointTiltedAboutTheCameraSide)
{
    w.fGameDt = 0.25f;
    HUD& rxHUD = Make();
    Kelto_Skin_Instance* pxModel = rxHUD.GetAwarenessModel();
    ASSERT_NE(pxModel, nullptr);
    EXPECT_EQ(pxModel->GetAnimation(), nullptr) << "the meter's model is not loaded here";
    HUD::DrawAwarenessMeterModel();
    pxModel->SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel80Meter")));
    const f32 f = 20.0f / 57.2957795f;
    w.xView = Kelto_Vector_3(0.0f, -std::sin(f), std::cos(f));
    w.xCameraSide = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    HUD::DrawAwarenessMeterModel();
    const Kelto_Animation* pxAnimation = pxModel->GetAnimation();
    EXPECT_EQ(pxAnimation->GetPosition(), Talmor_HUD_S().xMeterPosition);
    // A tilt of 2.5 degrees about x turns the forward axis down by as much.
    const Kelto_Vector_3 xForward = pxAnimation->GetOrientation().GetColumn2();
    EXPECT_NEAR(std::fabs(xForward.y), std::sin(2.5f / 57.2957795f), 1e-4f);
}

// The edge arrow lands inside the frame on the side of its point, half its height in from the
// edge, and turns as the point's direction from the centre.
TEST_F(HUDIndicatorTest, TheEdgeArrowSitsOnTheEdgeTowardItsPoint)
{
    HudElementDouble xArrow;
    xArrow.xRectMax = Kelto_Vector_2(20.0f, 20.0f);
    const Kelto_Vector_2 xMin(0.0f, 0.0f), xMax(1000.0f, 500.0f);
    struct Case
    {
        const char* szEdge;
        Kelto_Vector_2 xPoint;
        Kelto_Vector_2 xClamped;
    };
    const Case axCases[] = {
        {"right", {2000.0f, 250.0f}, {490.0f, 0.0f}},
        {"left", {-2000.0f, 250.0f}, {-490.0f, 0.0f}},
        {"top", {500.0f, -1000.0f}, {0.0f, -240.0f}},
        {"bottom", {500.0f, 2000.0f}, {0.0f, 240.0f}},
    };
    for (const Case& c : axCases)
    {
        HUD::DrawEdgeArrow(&xArrow, xMin, xMax, c.xPoint, 2);
        EXPECT_NEAR(xArrow.xPosition.x, 500.0f + c.xClamped.x - 10.0f, 1e-3f) << c.szEdge;
        EXPECT_NEAR(xArrow.xPosition.y, 250.0f + c.xClamped.y - 10.0f, 1e-3f) << c.szEdge;
        EXPECT_NEAR(xArrow.fRotation, -Talmor_Maths::GetAngle2D(Kelto_Vector_2(-250.0f, -1.0f), c.xClamped), 1e-5f)
            << c.szEdge;
        EXPECT_EQ(xArrow.uLastDrawMode, 2u);
    }
    EXPECT_EQ(xArrow.uDraws, 4u);
}

// Without a HUD nothing is drawn, and the aim helpers need the weapon difficulty's switch.
TEST_F(HUDIndicatorTest, WithoutAHUDNoIndicatorIsDrawn)
{
    w.axPickups = {Talmor_HUD_PickupFacts()};
    w.Objective(50001).bReady = true;
    w.axObjectiveMarkers[50001] = {60001};
    w.axMarkers[60001] = {1, false};
    w.axMarkerPositions[60001] = Kelto_Vector_3(10.0f, 10.0f, 10.0f);
    HUD::DrawCoopAmmoMarkers();
    HUD::DrawObjectiveMarkers();
    HUD::DrawGrenadeIndicators();
    HUD::DrawBuddyMarker();
    HUD::DrawAimHelpers();
    HUD::DrawDamageIndicators();
    HUD::DrawAwarenessMeterModel();
    for (auto& x : m_axElements)
        EXPECT_EQ(x.second.uDraws, 0u) << x.first.first;
    EXPECT_EQ(HUD::GetAwarenessMeterTilt(), 0.0f);

    HUD& x = Make();
    w.Actor(LOCAL_ACTOR).uAimingType = 3;
    m_pxHeartRate->SetBreathHold(true);
    PlaceTarget(uTARGET_A, 0.1f);
    w.axWeaponFlags[0x0FFA2A28u] = false;
    x.Update();
    EXPECT_TRUE(HUD::GetAimHelpers().empty());
}
} // namespace
