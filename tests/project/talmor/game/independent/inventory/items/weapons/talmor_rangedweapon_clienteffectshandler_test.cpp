/*
 * Exercises the client side of a ranged weapon: which sound or animation an event type gives,
 * scope glint, bullet trails, spent shells, ammunition overrides, and where sounds are heard. A
 * handler takes the effect set shared by all weapons of one blueprint, and looks at the weapon,
 * its owner and the weapon model when asked. Trails and shells reach the engine through static
 * service pointers, which the doubles here set in their constructors and clear in their
 * destructors. Blueprints must be registered before the weapon and handler are made. The last
 * tests run against real skins and sound events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"
#include "tests/project/talmor/game/independent/vehicle/talmor_vehicleanimation_test_support.h"

using namespace talmor_inventory_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon W;
typedef Talmor_RangedWeapon_ClientEffectsHandler H;
const u32 RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER = 4500;
const u32 RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE = 0x6161AAAA;
// Angles are given to the code in radians; this factor lets the cases be written in degrees.
const f32 DEG = 3.14159265358979f / 180.0f;

// Effect sets and shared settings are static, so they are cleared before a test and freed after
// it; otherwise a set built from one test's blueprint would serve the next test under the same
// hash.
class TalmorClientEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override { W::ClearEffects(); }
    void TearDown() override
    {
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
    }
};

// Sound keys of the rifle's blueprint: ordinary sounds of 9 and 10, local-player sounds of 9, 10, 13, 14.
void AddRifle()
{
    // The values spell out their type: the leading digit of a sound is the event type in hex and a
    // final 1 marks the local-player variant, so 0xD01 is type 13, local. 0x50, 0x51 and 0x54 are
    // the weapon model's animations for types 0, 1 and 4.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE,
                 {Param::HashKey(0x4826103F, 0x900), Param::HashKey(0xAA486B55, 0xA00), Param::HashKey(0x36523C78, 0x901),
                  Param::HashKey(0x823D5CA2, 0xA01), Param::HashKey(0xB50B0A07, 0xD01), Param::HashKey(0xEC564EAC, 0xE01),
                  Param::HashKey(0xD09D9165, 0x50), Param::HashKey(0x2A510B08, 0x51), Param::HashKey(0x367F40E4, 0x54)});
}
} // namespace

TEST_F(TalmorClientEffectsTest, SoundsByEventTypeAndWhoseWeaponItIs)
{
    AddRifle();
    for (bool bLocal : {false, true})
    {
        TestOwner xOwner(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, ClientSide(), nullptr);
        // Set before any sound is asked for. The same blueprint serves both passes, so a
        // difference in the answers can only come from whose weapon it is.
        xOwner.m_bLocal = bLocal;
        Talmor_Inventory_System xSystem(&xOwner);
        Talmor_Inventory_Group* pxGroup =
            new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
        W* pxWeapon = W::Create(pxGroup, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE);
        H xHandler(pxWeapon, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE, nullptr);
        ASSERT_NE(xHandler.GetEffectSet(), nullptr);
        // Type 10 sounds as type 9: its own keys are read but never played.
        EXPECT_EQ(xHandler.GetSoundForType(10), bLocal ? 0x901u : 0x900u);
        EXPECT_EQ(xHandler.GetSoundForType(9), bLocal ? 0x901u : 0x900u);
        EXPECT_EQ(xHandler.GetEffectSet()->m_auSounds[10], 0xA00u);
        // 13 and 14 exist only for the local player: another player's weapon is silent.
        EXPECT_EQ(xHandler.GetSoundForType(13), bLocal ? 0xD01u : 0u);
        EXPECT_EQ(xHandler.GetSoundForType(14), bLocal ? 0xE01u : 0u);
        EXPECT_EQ(xHandler.GetSoundForType(3), 0u) << "types below 7 have no sound";
        Kelto_TestAssertCapture xCapture;
        // 18 is the highest type that is accepted. It has nothing to play here and must stay
        // quiet, while 19 is out of range and asserts.
        xHandler.PlayEffect(18);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        xHandler.PlayEffect(19);
        EXPECT_TRUE(xCapture.Has("Unhandled case"));
    }
    // Both passes made a handler and both handlers are gone by now, yet one set remains: sets
    // belong to the blueprint and not to a handler, and last until ClearEffects.
    EXPECT_EQ(Talmor_RangedWeapon_EffectSet::GetNumSets(), 1u) << "one set per blueprint, shared";
    W::ClearEffects();
    EXPECT_EQ(Talmor_RangedWeapon_EffectSet::GetNumSets(), 0u);
    // An unknown blueprint gives null rather than an empty set, so callers have to check.
    EXPECT_EQ(Talmor_RangedWeapon_EffectSet::Get(0x0BADBEEF), nullptr);
}

TEST_F(TalmorClientEffectsTest, WeaponModelAnimationsFallBackByType)
{
    AddRifle();
    TestOwner xOwner(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    W* pxWeapon = W::Create(pxGroup, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE);
    H xHandler(pxWeapon, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE, nullptr);
    EXPECT_EQ(xHandler.GetWeaponAnimationForType(1), 0x51u);
    EXPECT_EQ(xHandler.GetWeaponAnimationForType(2), 0x50u) << "not empty: type 0's";
    // Removing more than the magazine holds just empties it. The handler reads the weapon's
    // ammunition at the time of the call, so the same handler now answers differently for type 2.
    pxWeapon->RemoveSyncAmmo(100);
    EXPECT_EQ(xHandler.GetWeaponAnimationForType(2), 0x51u) << "empty: type 1's";
    EXPECT_EQ(xHandler.GetWeaponAnimationForType(6), 0x54u) << "type 4's";
    EXPECT_EQ(xHandler.GetWeaponAnimationForType(7), 0u);
}

TEST_F(TalmorClientEffectsTest, ActorAnimationsTakeTheirBlendsFromTheNeighbouringTypes)
{
    AddRifle();
    const u32 SET = 0x5E7;
    AddBlueprint(Talmor_InventoryItem_Weapon::uANIMATION_SET_BLUEPRINT_TYPE, SET, {});
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE + 1, {Param::HashKey(Talmor_InventoryItem_Weapon::uKEY_ANIMATION_SET, SET)});
    // The double answers animation lookups from m_axAnimations and records each play in
    // m_axPlayed. Changing the list between calls changes what the owner can play without
    // rebuilding the handler.
    talmor_weapon_test::AnimationViewDouble xView;
    TestOwner xOwner(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    W* pxWeapon = W::Create(pxGroup, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE + 1);
    H xHandler(pxWeapon, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE + 1, nullptr);

    // Nothing resolved: nothing played and nothing reported, as on a machine without animations.
    Kelto_TestAssertCapture xCapture;
    xHandler.PlayEffect(4);
    EXPECT_EQ(xCapture.Count(), 0u);
    // An animation but no handler: reported.
    xView.m_axAnimations = {{0x5C8D4F2D, 0x4444}};
    xHandler.PlayEffect(4);
    EXPECT_TRUE(xCapture.Has("No anim handler"));
    // The hash is stored although nothing could be played, so it tells which animation was
    // resolved and not that one is running.
    EXPECT_EQ(xHandler.GetActorAnimationHash(), 0x4444u);

    // Type 4 with a begin (3) and no end (5) animation: no blend in, blend out, not one-shot.
    xView.m_bHandler = true;
    // 0x5C8D4F2D is looked up for type 4 and 0x5BA71648 for type 3. Type 3 leads into type 4, so
    // type 4 starts without a blend; with no type 5 to follow, it has to blend out itself over
    // 0.2.
    xView.m_axAnimations = {{0x5C8D4F2D, 0x4444}, {0x5BA71648, 0x3333}};
    xHandler.PlayEffect(4);
    ASSERT_EQ(xView.m_axPlayed.size(), 1u);
    EXPECT_EQ(xView.m_axPlayed[0].fBlendIn, 0.0f);
    EXPECT_EQ(xView.m_axPlayed[0].fBlendOut, 0.2f);
    EXPECT_FALSE(xView.m_axPlayed[0].bOneShot);
    EXPECT_NE(xHandler.GetActorAnimationID(), 0u);
    EXPECT_TRUE(xHandler.IsEffectPlaying(4));
    // Type 6 without its own animation plays type 4's, and counts as type 4 playing.
    xHandler.PlayEffect(6);
    ASSERT_EQ(xView.m_axPlayed.size(), 2u);
    EXPECT_EQ(xView.m_axPlayed[1].uAnimation, 0x4444u);
    EXPECT_TRUE(xView.m_axPlayed[1].bPreviousCut) << "a new type cuts the one still playing";
    EXPECT_TRUE(xHandler.IsEffectPlaying(4));
    // Fire events are one-shots marked firing.
    xView.m_axAnimations.push_back({0xA0ACD2C5, 0x9999});
    xHandler.PlayEffect(10);
    ASSERT_EQ(xView.m_axPlayed.size(), 3u);
    EXPECT_TRUE(xView.m_axPlayed[2].bFiring);
    EXPECT_TRUE(xView.m_axPlayed[2].bOneShot);
    EXPECT_EQ(xView.m_axPlayed[2].fBlendIn, 0.05f);
    xHandler.StopEffects(true);
    EXPECT_EQ(xHandler.GetActorAnimationID(), 0u);
    EXPECT_FALSE(xHandler.IsEffectPlaying(10));
}

TEST_F(TalmorClientEffectsTest, ScopeGlintBrightnessAcrossTheCones)
{
    // The defaults: inner cone 5 degrees at 0.6, outer cone 20 degrees at 0.25.
    const struct
    {
        const char* szName;
        f32 fAngle;
        bool bGlint;
        f32 fBrightness;
    } axCases[] = {
        {"straight down the barrel: 1, capped", 0.0f, true, 0.83f},
        {"the inner edge", 5.0f * DEG, true, 0.6f},
        {"half way from the inner edge", 2.5f * DEG, true, 0.8f},
        {"between the cones", 12.5f * DEG, true, 0.425f},
        {"the outer edge", 20.0f * DEG, true, 0.25f},
        {"beyond the outer cone", 20.5f * DEG, false, 0.0f},
        {"either side of the aim", -12.5f * DEG, true, 0.425f},
    };
    for (const auto& x : axCases)
    {
        f32 fBrightness = -1.0f;
        EXPECT_EQ(H::ComputeGlintBrightness(x.fAngle, fBrightness), x.bGlint) << x.szName;
        // Brightness has a meaning only when there is a glint, so it is not compared for the case
        // outside the cones.
        if (x.bGlint)
        {
            EXPECT_NEAR(fBrightness, x.fBrightness, 1e-5f) << x.szName;
        }
    }
    Kelto_TestAssertCapture xCapture;
    // A weight outside 0 to 1 is reported and then clamped: 1.5 gives the second value and not 5,
    // and -1 gives the first value and not 0.
    EXPECT_EQ(H::Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_TRUE(xCapture.Has("Invalid weight specified for Lerp."));
    EXPECT_EQ(H::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
}

namespace
{
// Stands in for the particle system. It hands out effect ids, remembers which are live with their
// template, and records releases, so a test can end an effect by erasing its id from m_xLive.
class TrailEffectsDouble : public Talmor_RangedWeapon_TrailEffects
{
public:
    TrailEffectsDouble() { Talmor_RangedWeapon_TrailPool::SetEffects(this); }
    // The pool keeps a plain pointer to this object, so it has to be cleared before the object
    // goes; later trail calls would otherwise use a dead double.
    ~TrailEffectsDouble() override { Talmor_RangedWeapon_TrailPool::SetEffects(nullptr); }
    u32 CreateWithDirection(u32 uTemplate, const Kelto_Vector_3&, const Kelto_Vector_3&, u32 uFlags, u32 uCreator,
                            const Kelto_Spline& xSpline) override
    {
        EXPECT_EQ(uFlags, 15u);
        EXPECT_EQ(uCreator, 999u);
        // Ids are incremented before use and so start at 1, because the pool shows an empty slot
        // as 0.
        m_xLive[++m_uNext] = uTemplate;
        // The spline holds two points more than the part of the trail it draws; taking them off
        // leaves the number of path points.
        m_auPoints.push_back(xSpline.GetNumberOfPoints() - 2);
        return m_uNext;
    }
    bool IsValid(u32 uEffect) override { return m_xLive.count(uEffect) != 0; }
    void Release(u32 uEffect) override
    {
        m_auReleased.push_back(uEffect);
        m_xLive.erase(uEffect);
    }
    u32 m_uNext = 0;
    std::map<u32, u32> m_xLive;
    std::vector<u32> m_auReleased;
    std::vector<u32> m_auPoints;
};
} // namespace

TEST_F(TalmorClientEffectsTest, TrailPoolReusesTheOldestSlotWhenAllAreBusy)
{
    typedef Talmor_RangedWeapon_TrailPool P;
    const Kelto_Vector_3 axPoints[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 2, 0}};
    const Kelto_Vector_3 xDirection(1.0f, 0.0f, 0.0f);
    {
        // The particle system makes no effect of a template it does not hold.
        P::CreateTrail(xDirection, axPoints, 5, 5, 0x77, 0);
        EXPECT_EQ(P::GetSlotEffect(0), 0u);
    }
    TrailEffectsDouble xEffects;
    // Split at the first ricochet: the rest takes the second template, or the first when none.
    P::CreateTrail(xDirection, axPoints, 5, 3, 0x77, 0x88);
    // Indexing the map gives 0 for an id that is not live, which matches no template used here. It
    // also inserts that id, so after a failure here the id would look live to the pool.
    EXPECT_EQ(xEffects.m_xLive[P::GetSlotEffect(0)], 0x77u);
    EXPECT_EQ(xEffects.m_xLive[P::GetSlotEffect(1)], 0x88u);
    // Five points split at 3 give a first part of 3 points and a second of the remaining 2.
    EXPECT_EQ(xEffects.m_auPoints, (std::vector<u32>{3, 2}));
    P::CreateTrail(xDirection, axPoints, 5, 3, 0x77, 0);
    // The second trail took slots 2 and 3. Slot 3 is its later part, drawn with the first template
    // because the second is 0.
    EXPECT_EQ(xEffects.m_xLive[P::GetSlotEffect(3)], 0x77u);

    // An ended effect frees its slot; then all 100 fill, each older than the next.
    xEffects.m_xLive.erase(P::GetSlotEffect(1));
    for (u32 u = 0; u < P::NUM_SLOTS; ++u)
    {
        if (P::GetSlotEffect(u) == 0)
            P::CreateTrail(xDirection, axPoints, 1, 1, 0x77, 0);
        Kelto_Timers::SetGameTimeScale(1.0f);
        P::Update();
    }
    for (u32 u = 0; u < P::NUM_SLOTS; ++u)
        ASSERT_NE(P::GetSlotEffect(u), 0u) << u;
    // Read before the next trail is made, because that trail overwrites the slot. Slots 0, 2 and 3
    // were all filled before the loop and have seen the same updates, so slot 0 is taken as the
    // first of the oldest.
    const u32 uOldest = P::GetSlotEffect(0);
    EXPECT_GT(P::GetSlotAge(0), P::GetSlotAge(1));
    P::CreateTrail(xDirection, axPoints, 1, 1, 0x99, 0);
    // Exactly one release: the busy effect is given back before its slot is reused, while the one
    // that ended by itself earlier was never released.
    EXPECT_EQ(xEffects.m_auReleased, (std::vector<u32>{uOldest}));
    EXPECT_EQ(xEffects.m_xLive[P::GetSlotEffect(0)], 0x99u);
    // Reuse restarts the age; if the old age stayed, the very next trail would take this slot
    // again.
    EXPECT_EQ(P::GetSlotAge(0), 0.0f);
}

namespace
{
// Stands in for camera, physics and sound. The camera sits at the origin and the owner on the x
// axis, so m_fOwnerDistance is directly the distance that gets tested. Tests steer it through the
// public fields and read back sizes, body counts and volumes.
class ShellServicesDouble : public Talmor_RangedWeapon_ShellServices
{
public:
    ShellServicesDouble() { Talmor_RangedWeapon_ShellEjector::SetServices(this); }
    ~ShellServicesDouble() override { Talmor_RangedWeapon_ShellEjector::SetServices(nullptr); }
    bool GetLocalPlayerCamera(Kelto_Vector_3& rxPosition, f32& rfFieldOfView) override
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rfFieldOfView = m_fFieldOfView;
        return m_bCamera;
    }
    bool GetOwnerPosition(u32, Kelto_Vector_3& rxPosition) override
    {
        rxPosition = Kelto_Vector_3(m_fOwnerDistance, 0.0f, 0.0f);
        return true;
    }
    bool GetSkinBox(u32, Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax) override
    {
        // A box of 0.02 x 0.02 x 0.04, smaller than the minimum on every axis, so each ejection
        // has to widen it.
        rxMin = Kelto_Vector_3(-0.01f, -0.01f, -0.02f);
        rxMax = Kelto_Vector_3(0.01f, 0.01f, 0.02f);
        return true;
    }
    u32 CreateBody(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, bool) override
    {
        m_xLastSize = xMax - xMin;
        ++m_uBodiesAlive;
        return ++m_uNextBody;
    }
    void DestroyBody(u32) override { --m_uBodiesAlive; }
    void PlaceBody(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    void ApplyImpulse(u32, const Kelto_Vector_3&, const Kelto_Vector_3&) override {}
    void GetBodyTransform(u32, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rxOrientation.SetIdentity();
    }
    // Always touching, so every Update counts as a contact and only the speed decides whether a
    // sound is due.
    bool IsTouching(u32) override { return true; }
    f32 GetSpeedSquared(u32) override { return m_fSpeedSquared; }
    void PlaySound(u32 uSound, const Kelto_Vector_3&, f32 fVolume) override
    {
        EXPECT_EQ(uSound, 0xB0B0u);
        m_afVolumes.push_back(fVolume);
    }
    bool m_bCamera = true;
    f32 m_fFieldOfView = 46.7f * DEG;
    f32 m_fOwnerDistance = 10.0f;
    f32 m_fSpeedSquared = 1.0f;
    u32 m_uNextBody = 0;
    s32 m_uBodiesAlive = 0;
    Kelto_Vector_3 m_xLastSize;
    std::vector<f32> m_afVolumes;
};
} // namespace

TEST_F(TalmorClientEffectsTest, ShellsEjectOnlyForANearLocalCamera)
{
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    {
        Talmor_RangedWeapon_ShellEjector xEjector(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, 0x5C, 2, 0xB0B0, false);
        EXPECT_FALSE(xEjector.Eject(xZero, xOrientation, xZero)) << "no camera services: this server";
    }
    // Declared before the ejector so that it is destroyed after it, and the ejector can still
    // reach the services while it is torn down.
    ShellServicesDouble xServices;
    Talmor_RangedWeapon_ShellEjector xEjector(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, 0x5C, 2, 0xB0B0, false);
    xServices.m_bCamera = false;
    EXPECT_FALSE(xEjector.Eject(xZero, xOrientation, xZero));
    xServices.m_bCamera = true;
    xServices.m_fOwnerDistance = 30.5f;
    EXPECT_FALSE(xEjector.Eject(xZero, xOrientation, xZero)) << "farther than 30 at the default view";
    // The owner has not moved from 30.5; only the view narrowed from 46.7 to 20 degrees. The limit
    // of 30 therefore applies to a distance scaled by the view, not to the raw one.
    xServices.m_fFieldOfView = 20.0f * DEG;
    EXPECT_TRUE(xEjector.Eject(xZero, xOrientation, xZero)) << "zoomed in, it counts as nearer";
    // A too-thin skin box is widened to 0.05 x 0.05 x 0.1, the added height halved into the lift.
    EXPECT_NEAR(xServices.m_xLastSize.x, 0.05f, 1e-6f);
    EXPECT_NEAR(xServices.m_xLastSize.z, 0.1f, 1e-6f);
    // The height grows from 0.04 to 0.1, and half of the added 0.06 is 0.03.
    EXPECT_NEAR(xEjector.GetVerticalLift(), 0.03f, 1e-6f);
    // The ejector was made with two shells, so the index moves from 0 to 1 and does not wrap yet.
    EXPECT_EQ(xEjector.GetNextShell(), 1u);
    EXPECT_TRUE(xEjector.IsAnyAlive());
    EXPECT_EQ(xEjector.GetShellLifetime(0), 10.0f);
}

TEST_F(TalmorClientEffectsTest, ShellBounceSoundsFadeAndStopAtThree)
{
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    ShellServicesDouble xServices;
    Talmor_RangedWeapon_ShellEjector xEjector(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, 0x5C, 1, 0xB0B0, false);
    ASSERT_TRUE(xEjector.Eject(xZero, xOrientation, xZero));
    // The speed is compared strictly: 0.25 is the square of 0.5 and still silent, while 0.3 is a
    // speed of about 0.55 and is heard.
    xServices.m_fSpeedSquared = 0.25f;
    xEjector.Update();
    EXPECT_TRUE(xServices.m_afVolumes.empty()) << "a speed of 0.5 or less makes no sound";
    xServices.m_fSpeedSquared = 0.3f;
    for (int i = 0; i < 5; ++i)
        xEjector.Update();
    ASSERT_EQ(xServices.m_afVolumes.size(), 3u) << "no fourth bounce sound";
    // Each sound is 0.16 quieter than the one before. The first is still at full volume, so the
    // silent contact above did not use up one of the three.
    EXPECT_NEAR(xServices.m_afVolumes[0], 1.0f, 1e-6f);
    EXPECT_NEAR(xServices.m_afVolumes[1], 0.84f, 1e-6f);
    EXPECT_NEAR(xServices.m_afVolumes[2], 0.68f, 1e-6f);

    // The ring has one slot: the next shell takes it over, body and all, and starts again at 1.
    ASSERT_TRUE(xEjector.Eject(xZero, xOrientation, xZero));
    // Still one body created in total: the second shell reuses the first one's body, and only its
    // bounce count starts over.
    EXPECT_EQ(xServices.m_uNextBody, 1u);
    EXPECT_EQ(xEjector.GetShellBounceSounds(0), 0u);
    xEjector.Update();
    ASSERT_EQ(xServices.m_afVolumes.size(), 4u);
    EXPECT_NEAR(xServices.m_afVolumes[3], 1.0f, 1e-6f);
}

TEST_F(TalmorClientEffectsTest, AmmunitionOverridesTheSetsFirstEntryAndMuzzleFlash)
{
    // The weapon gives both values, and the ammunition may replace either. The muzzle flash has
    // the same key in weapon and item blueprints, while the near-miss entry has a different key in
    // each.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE, {Param::HashKey(0x41633360, 0x1E), Param::HashKey(0xBBD6D0B3, 0xF1)});
    const u32 PLAIN = 0xA0A0, SPECIAL = 0xA0A1;
    AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, PLAIN, {});
    AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, SPECIAL,
                 {Param::HashKey(0x06426847, 0x2E), Param::HashKey(0xBBD6D0B3, 0xF2)});
    TestOwner xOwner(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    H xHandler(W::Create(pxGroup, RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE), RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE, nullptr);

    Talmor_AmmoType xPlain(PLAIN), xSpecial(SPECIAL);
    ASSERT_TRUE(xPlain.InitialiseFromBlueprint());
    ASSERT_TRUE(xSpecial.InitialiseFromBlueprint());
    // Ammunition without the keys must leave the set's values in force, not replace them with 0.
    xPlain.ApplyEffectsOverrides(xHandler);
    EXPECT_EQ(xHandler.GetNearMissEntry(), 0x1Eu);
    EXPECT_EQ(xHandler.GetMuzzleFlashTemplate(), 0xF1u);
    xSpecial.ApplyEffectsOverrides(xHandler);
    EXPECT_EQ(xHandler.GetNearMissEntry(), 0x2Eu);
    EXPECT_EQ(xHandler.GetMuzzleFlashTemplate(), 0xF2u);
    // Overrides are kept in the handler. Writing them to the set would change the muzzle flash of
    // every other weapon of this blueprint.
    EXPECT_EQ(xHandler.GetEffectSet()->m_uMuzzleFlashTemplate, 0xF1u) << "the shared set keeps its own";
}

TEST_F(TalmorClientEffectsTest, TheWeaponsUsageNamesItsLastActorAnimationTypeAndReplaysItFromAPosition)
{
    AddRifle();
    const u32 SET = 0x5E8;
    AddBlueprint(Talmor_InventoryItem_Weapon::uANIMATION_SET_BLUEPRINT_TYPE, SET, {});
    const u32 RIFLE = RANGEDWEAPON_CLIENTEFFECTSHANDLER_RIFLE + 2;
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RIFLE, {Param::HashKey(Talmor_InventoryItem_Weapon::uKEY_ANIMATION_SET, SET)});
    talmor_weapon_test::AnimationViewDouble xView;
    xView.m_bHandler = true;
    xView.m_axAnimations = {{0x5C8D4F2D, 0x4444}};
    TestOwner xOwner(RANGEDWEAPON_CLIENTEFFECTSHANDLER_OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    W* pxWeapon = W::Create(pxGroup, RIFLE);
    // Without a handler there is nobody to ask, so the kind is none and a replay does nothing,
    // even though the view could play type 4.
    EXPECT_EQ(pxWeapon->GetUsageAnimationKind(), Talmor_Inventory_Item::uUSAGE_ANIMATION_NONE) << "no effects yet";
    pxWeapon->ReplayUsageAnimation(4, 0.5f);
    EXPECT_TRUE(xView.m_axPlayed.empty());
    pxWeapon->CreateClientEffectsHandler();
    H* pxHandler = pxWeapon->GetClientEffectsHandler();
    ASSERT_NE(pxHandler, nullptr);

    // Played before the weapon is in use. The handler remembers the type, but the weapon reports
    // it only while a usage is running.
    pxHandler->PlayActorAnimation(4, 0.0f);
    ASSERT_EQ(xView.m_axPlayed.size(), 1u);
    EXPECT_EQ(pxWeapon->GetUsageAnimationKind(), Talmor_Inventory_Item::uUSAGE_ANIMATION_NONE)
        << "an animation played outside a usage is nothing to replay";
    // A usage needs the weapon to be current and idle. The switch takes several updates, and three
    // are enough here; the assert on the state stops the test if that changes.
    pxGroup->SetCurrentItem(RIFLE, true, false, false);
    for (int i = 0; i < 3; ++i)
        pxGroup->Update();
    ASSERT_EQ(pxWeapon->GetCurrentState(), Talmor_Inventory_Item::IDLING);
    ASSERT_TRUE(pxWeapon->BeginUsing(2, 0));
    ASSERT_NE(pxWeapon->GetCurrentUsageType(), 0u);
    // The same call as before, now inside a usage, so the weapon names type 4.
    pxHandler->PlayActorAnimation(4, 0.0f);
    EXPECT_EQ(pxWeapon->GetUsageAnimationKind(), 4u);

    // The animation of the kind is the owner's answer now, and the replay starts where it is asked to.
    xView.m_axAnimations = {{0x5C8D4F2D, 0x4545}};
    // The new hash comes back although the earlier one was played, so the animation is looked up
    // at each request and not remembered. Kind 9 has no entry in the list and gives 0.
    EXPECT_EQ(pxWeapon->GetUsageAnimation(4, 0, 1), 0x4545u);
    EXPECT_EQ(pxWeapon->GetUsageAnimation(9, 0, 1), 0u);
    // The check uses a difference, so it does not depend on how many plays were recorded while the
    // weapon was equipped and used.
    const size_t uBefore = xView.m_axPlayed.size();
    pxWeapon->ReplayUsageAnimation(4, 0.4f);
    ASSERT_EQ(xView.m_axPlayed.size(), uBefore + 1);
    EXPECT_EQ(xView.m_axPlayed.back().uAnimation, 0x4545u);
    EXPECT_FLOAT_EQ(xView.m_axPlayed.back().fStartTime, 0.4f);
    // A replay goes through the same path as a first play, so the kind stays 4 and can be replayed
    // again.
    EXPECT_EQ(pxWeapon->GetUsageAnimationKind(), 4u);
    // A kind past the table plays nothing.
    pxWeapon->ReplayUsageAnimation(Talmor_Inventory_Item::uUSAGE_ANIMATION_NONE, 0.4f);
    EXPECT_EQ(xView.m_axPlayed.size(), uBefore + 1);
}

namespace
{
const u32 MUZZLESOUND_OWNER = 13050;
const u32 MUZZLESOUND_RIFLE = 0x51A7B280u;
const u32 MUZZLESOUND_MARKER = 0x51A7B281u;

// Where each play was heard.
std::vector<Kelto_Vector_3>& MuzzleSoundsHeard()
{
    // The report callback below captures nothing, so it needs a place with static lifetime to
    // write to. SetUp clears it, as it keeps its content between tests.
    static std::vector<Kelto_Vector_3> s_ax;
    return s_ax;
}

// Adds the weapon's static state and the systems a client entity needs to the sound event fixture.
// The base is set up first and torn down last, so sound events exist for as long as weapons and
// blueprints do.
class MuzzleSoundTest : public kelto_soundevent_test::SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        // The owner's client object joins the entity lists and registers console items.
        Kelto_CommandConsole::Initialise();
        // The lists may already be up from an earlier test, and TearDown here does not shut them
        // down, hence the check.
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        W::ClearEffects();
        MuzzleSoundsHeard().clear();
        kelto_soundevent_test::SoundEvents::SetSoundReportCallback(
            [](s32, const Kelto_Vector_3* px, u32, f32) { MuzzleSoundsHeard().push_back(px ? *px : Kelto_Vector_3(-1, -1, -1)); },
            true);
    }
    void TearDown() override
    {
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        SoundEventTest::TearDown();
    }
    // A one-bone skin whose muzzle marker stands 2 units up its bone.
    static u32 MarkedSkin(const char* szName)
    {
        Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szName, 1);
        Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
        // Each test runs once per platform with the same skin name, so the skin may already have
        // its marker. The check keeps a second run from adding a duplicate.
        if (xSkeleton.m_axMarkerPoints.empty())
        {
            Kelto_Hierarchy_MarkerPoint xPoint;
            xPoint.m_uNameHash = MUZZLESOUND_MARKER;
            xPoint.m_iBoneIndex = 0;
            // Elements 0, 4 and 8 are the diagonal of the 3 x 3 orientation, which makes it the
            // identity.
            xPoint.m_afOrientation[0] = xPoint.m_afOrientation[4] = xPoint.m_afOrientation[8] = 1.0f;
            xPoint.m_afPosition[2] = 2.0f;
            xSkeleton.m_axMarkerPoints.push_back(xPoint);
            // The skeleton carries this flag beside the list, so both have to be set together.
            xSkeleton.m_bHasMarkerPoints = true;
        }
        return Kelto_GetHashID(szName);
    }
};

// The shot's sound is heard at the muzzle marker of the weapon model, else at the one the
// owner's own model carries; without either nothing plays.
TEST_P(MuzzleSoundTest, FireSoundsPlayAtTheMuzzleMarker)
{
    Kelto_SoundEvent* pxShot = Simple("TestLevel80Shot");
    // The first key is the ordinary sound of type 9, the type played below; the second names the
    // marker that counts as the muzzle.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, MUZZLESOUND_RIFLE,
                 {Param::HashKey(0x4826103F, pxShot->GetHashID()), Param::HashKey(0x9D24F895, MUZZLESOUND_MARKER)});
    const u32 uMarked = MarkedSkin("TestLevel80RifleModel");
    const u32 uPlain = talmor_vehicleanimation_test::VehicleTestSkin("TestLevel80PlainModel", 1);
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();

    TestOwner xOwner(MUZZLESOUND_OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    W* pxWeapon = W::Create(pxGroup, MUZZLESOUND_RIFLE);

    talmor_vehicleanimation_test::PartSkin xModelSkin(uMarked);
    xModelSkin.m_xAnimation.SetPositionAndOrientation(Kelto_Vector_3(10.0f, 0.0f, 0.0f), xIdentity);
    talmor_vehicleanimation_test::PartCarrier xModel(&xModelSkin);
    Kelto_Vector_3 xMarker;
    // The expected place is asked from the animation itself rather than worked out by hand, so the
    // test holds whatever pose the bone is in.
    ASSERT_TRUE(xModelSkin.m_xAnimation.GetMarkerPointTransform(MUZZLESOUND_MARKER, &xMarker, nullptr, true));
    {
        H xHandler(pxWeapon, MUZZLESOUND_RIFLE, &xModel);
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        ASSERT_TRUE(xHandler.GetMuzzleTransform(xPosition, xOrientation));
        xHandler.PlaySound(9, 1.0f);
        ASSERT_EQ(1u, MuzzleSoundsHeard().size());
        // The limit is a squared distance: 1e-8 allows an error of 0.0001 units.
        EXPECT_TRUE(MuzzleSoundsHeard()[0].IsWithinDistanceSquared(xMarker, 1e-8f));
        // A position left in the model's own space would have x near 0, and the model stands at
        // 10, so this tells the two apart.
        EXPECT_NEAR(10.0f, MuzzleSoundsHeard()[0].x, 1.0f) << "in the world, where the model stands";
    }

    // A model without the marker, and no owner model: silent.
    MuzzleSoundsHeard().clear();
    // Two silent cases follow, a model without the marker and no model at all. No client object
    // with the owner's GUID exists yet, so there is no second place to look.
    talmor_vehicleanimation_test::PartSkin xPlainSkin(uPlain);
    talmor_vehicleanimation_test::PartCarrier xPlainModel(&xPlainSkin);
    {
        H xHandler(pxWeapon, MUZZLESOUND_RIFLE, &xPlainModel);
        xHandler.PlaySound(9, 1.0f);
        H xNoModel(pxWeapon, MUZZLESOUND_RIFLE, nullptr);
        xNoModel.PlaySound(9, 1.0f);
    }
    EXPECT_TRUE(MuzzleSoundsHeard().empty());

    // The owner's own model (its animation, as an actor's handler gives it) carries the marker.
    struct ModelledOwner : talmor_weapon_test::ClientOwner
    {
        // The entity bases are virtual, so this most derived class has to construct them itself;
        // the calls made by ClientOwner's constructor are skipped for them.
        ModelledOwner(u32 uGuid, u32 uSkin)
            : Kelto_Entity(CLASS, uGuid), Kelto_ClientEntity_PhysicalObject(CLASS),
              ClientOwner(uGuid), m_xModel(uSkin)
        {
        }
        Kelto_Animation* GetAnimation() override { return &m_xModel; }
        Kelto_Animation m_xModel;
    };
    ModelledOwner* pxOwnerObject = new ModelledOwner(MUZZLESOUND_OWNER, uMarked);
    pxOwnerObject->m_xModel.SetSkin(uMarked, 0);
    pxOwnerObject->m_xModel.SetPositionAndOrientation(Kelto_Vector_3(-4.0f, 0.0f, 0.0f), xIdentity);
    // Creating the object is enough to make it findable by GUID. The handler is never given a
    // pointer to it, so this lookup has to work before the fallback can be tested.
    ASSERT_EQ(pxOwnerObject, Kelto_ClientEntity_PhysicalObject::FindByGUID(MUZZLESOUND_OWNER));
    ASSERT_TRUE(pxOwnerObject->m_xModel.GetMarkerPointTransform(MUZZLESOUND_MARKER, &xMarker, nullptr, true));
    {
        // The plain model is used again, so a sound can only come from the owner's marker.
        H xHandler(pxWeapon, MUZZLESOUND_RIFLE, &xPlainModel);
        xHandler.PlaySound(9, 1.0f);
    }
    // Done before the assertions, so that a failing one cannot leave the owner alive for the next
    // test. The heard positions are copies and outlive it.
    Kelto_Entity_System::DestroyAllEntities();
    ASSERT_EQ(1u, MuzzleSoundsHeard().size());
    EXPECT_TRUE(MuzzleSoundsHeard()[0].IsWithinDistanceSquared(xMarker, 1e-8f));
    EXPECT_NEAR(-4.0f, MuzzleSoundsHeard()[0].x, 1.0f);
}

// The weapon model plays its own animations: a held one of type 3 and above keeps its controller for the stop, the
// first three types play once and keep none; the model's marker places the weapon's effects and the spent cases.
TEST_P(MuzzleSoundTest, TheWeaponModelPlaysItsAnimationsAndPlacesAtItsMarkers)
{
    const u32 uReload = talmor_vehicleanimation_test::VehicleTestAnim("TestLevel80RifleReload", 1.5f);
    const u32 uIdle = talmor_vehicleanimation_test::VehicleTestAnim("TestLevel80RifleIdle", 1.0f);
    // The first key is the weapon model's animation for type 3, the second its animation for type
    // 0: one type that is held and one that plays once.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, MUZZLESOUND_RIFLE,
                 {Param::HashKey(0x359907FF, uReload), Param::HashKey(0xD09D9165, uIdle),
                  Param::HashKey(0x9D24F895, MUZZLESOUND_MARKER)});
    const u32 uMarked = MarkedSkin("TestLevel80AnimatedRifleModel");
    TestOwner xOwner(MUZZLESOUND_OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    W* pxWeapon = W::Create(pxGroup, MUZZLESOUND_RIFLE);
    talmor_vehicleanimation_test::PartSkin xModelSkin(uMarked);
    talmor_vehicleanimation_test::PartCarrier xModel(&xModelSkin);
    Kelto_Animation& rxModel = xModelSkin.m_xAnimation;
    H xHandler(pxWeapon, MUZZLESOUND_RIFLE, &xModel);

    xHandler.PlayWeaponAnimation(3);
    // Kept because the handler sets its own id back to 0 on a stop, and the id is still needed to
    // show that the controller is gone.
    const u32 uHeld = xHandler.GetWeaponAnimationID();
    ASSERT_NE(uHeld, 0u);
    Kelto_AnimationController* pxHeld = rxModel.GetControllerAnimation(uHeld);
    ASSERT_NE(pxHeld, nullptr);
    // The mask limits the check to the expected bits, so other flags on the controller do not
    // matter.
    EXPECT_EQ(pxHeld->GetFlags() & (13u | 0x80002u), 13u | 0x80002u) << "it holds its last frame";
    EXPECT_EQ(pxHeld->GetPriority(), 10u);
    EXPECT_TRUE(xHandler.IsWeaponAnimationPlaying(3));
    EXPECT_EQ(xHandler.GetWeaponAnimationFlags(), rxModel.GetCombinedControllerFlags());
    // The length comes from the animation of the type, 1.5 as created above; a type without one
    // gives 0 and not an error.
    EXPECT_EQ(xHandler.GetWeaponAnimationLength(3), 1.5f);
    EXPECT_EQ(xHandler.GetWeaponAnimationLength(7), 0.0f) << "no animation of that type";
    xHandler.StopWeaponAnimation(true);
    EXPECT_EQ(xHandler.GetWeaponAnimationID(), 0u);
    // Looked up by id again, since pxHeld points at a destroyed controller after an instant stop
    // and must not be used.
    EXPECT_EQ(rxModel.GetControllerAnimation(uHeld), nullptr) << "an instant stop destroys it";

    xHandler.PlayWeaponAnimation(0);
    EXPECT_EQ(xHandler.GetWeaponAnimationID(), 0u) << "the first types keep no controller";
    // Although no id is kept, the hash is recorded and the model has a running controller, so an
    // id of 0 does not mean that nothing is playing.
    EXPECT_EQ(xHandler.GetWeaponAnimationHash(), uIdle);
    EXPECT_FALSE((rxModel.GetRootControllerGroup()->GetChildCount() == 0));
    // A stop by id could not reach this animation; clearing empties the model's whole controller
    // group instead.
    xHandler.ClearWeaponAnimations();
    EXPECT_TRUE((rxModel.GetRootControllerGroup()->GetChildCount() == 0));

    Kelto_Vector_3 xMarker, xPosition;
    Kelto_Matrix_3x3 xOrientation;
    ASSERT_TRUE(rxModel.GetMarkerPointTransform(MUZZLESOUND_MARKER, &xMarker, nullptr, true));
    ASSERT_TRUE(xHandler.GetWeaponMarkerTransform(MUZZLESOUND_MARKER, xPosition, xOrientation));
    EXPECT_TRUE(xPosition.IsWithinDistanceSquared(xMarker, 1e-8f));
    // A failed lookup is told by the return value, so callers must check it before they use the
    // position and orientation.
    EXPECT_FALSE(xHandler.GetWeaponMarkerTransform(0x51A7B2FFu, xPosition, xOrientation)) << "no such marker";
    // Without a model, playing does nothing and the marker lookup fails, the same outcome as for a
    // missing marker.
    H xNoModel(pxWeapon, MUZZLESOUND_RIFLE, nullptr);
    xNoModel.PlayWeaponAnimation(3);
    EXPECT_EQ(xNoModel.GetWeaponAnimationID(), 0u);
    EXPECT_FALSE(xNoModel.GetWeaponMarkerTransform(MUZZLESOUND_MARKER, xPosition, xOrientation));
}

// Bool gives false and true, so both tests of this fixture run twice, once per platform, and each
// run is named by PlatformName.
INSTANTIATE_TEST_SUITE_P(Platforms, MuzzleSoundTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
} // namespace
