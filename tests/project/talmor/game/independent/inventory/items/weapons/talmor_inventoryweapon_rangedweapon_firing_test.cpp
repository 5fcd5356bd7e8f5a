/*
 * Fires a ranged weapon in a made-up world and checks flight, fire rate, penetration, aim, spread,
 * scoring and saving. The fixture installs a shot world that answers the weapon's questions from
 * fields and logs its lines of sight, damage requests, sounds and notices. A test sets the owner
 * and walls, makes a weapon from blueprint values and drives it through FireBullet, FireShots,
 * ComputeAim or whole frame updates, then reads the logs and the last path. The world and its logs
 * last for a whole test, so loops over cases clear what they count and take a new weapon hash
 * where the values differ.
 */
#include <gtest/gtest.h>

#include "kelto/independent/debugging/kelto_debuglinerender.h"

#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangefinder.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_shotscore.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"
#include "tests/project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld_double.h"

using namespace talmor_inventory_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon W;
const u32 OWNER = 5600;
const u32 VICTIM = 5601;
const u32 RIFLE = 0x51A70090;
const u32 AMMO = 0x51A70091;
const u32 BANG_TYPE = 0x51A70092;

const u32 KEY_ITEM_TYPE = 0x51DDE356;
const u32 KEY_RATE = 0xAAB7656D;
const u32 KEY_AUTOMATIC = 0x1C3963E8;
const u32 KEY_PELLETS = 0xBDF7C4B3;
const u32 KEY_CLIP = 0x1DFDA195;
const u32 KEY_AMMO_TYPE = 0xA2AC3708;
const u32 KEY_MUZZLE_SPEED = 0xDA28923E;
const u32 KEY_SPREAD_MIN = 0x42091245;
const u32 KEY_SPREAD_MAX = 0x13FDFBD7;
const u32 KEY_SPREAD_BASE = 0x05A4D784;
const u32 KEY_SPREAD_PER_SHOT = 0xCEF714D6;
const u32 KEY_PENETRATION = 0x0FB40045;
const u32 KEY_DAMAGE = 0xB02E8B6F;
const u32 KEY_NEAR_RADIUS = 0x8A470DB2;
const u32 KEY_FAR_RADIUS = 0x951AD31A;
const u32 KEY_SINGLE_ROUND_RELOAD = 0xC1447763;
const u32 AMMO_BLUEPRINT_TYPE = 0x2D6282F8;
const u32 KEY_AMMO_DAMAGE_TYPE = 0xFF85A8EF;
const u32 KEY_AMMO_MAX = 0x28B065EF;
const u32 KEY_AMMO_DRIFT = 0xE089C9DF;
const u32 KEY_AMMO_GRAVITY = 0x5390C70C;
const u32 KEY_EXPLOSIVE = 0xE2AF55FB;

// Builds an integer parameter: the tag 'i' marks which of the value members counts, and the others
// stay zero.
Param IntInventoryweaponRangedweaponFiring(u32 uKey, s32 i) { return Param{uKey, 'i', 0, i, 0.0f}; }

// The shot's world: walls across z, the victims and owners a test sets, and every record the shot sends.
using talmor_shotworld_test::Wall;
using WorldDouble = talmor_shotworld_test::ShotWorldDouble;

void SetVariable(const char* szName, f32 fValue)
{
    // The setter is chosen by name: a variable with MinBulletVel in its name is set as a float,
    // any other as a bool that is true for a nonzero value. Another float variable needs its own
    // case here. The assertion below leaves only this helper when it fails; the calling test runs
    // on.
    const bool bSet = std::strstr(szName, "MinBulletVel") ? Kelto_CommandConsole::SetVar_Float(szName, fValue)
                                                           : Kelto_CommandConsole::SetVar_Bool(szName, fValue != 0.0f);
    ASSERT_TRUE(bSet) << szName;
}

class RangedWeaponFiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Platform_RecordMainThread();
        Kelto_CommandConsole::Initialise();
        // The console must be running before the weapon registers its variables, because
        // SetVariable later finds them by name.
        W::RegisterConsoleItems();
        W::ResetSharedSettings();
        W::ClearEffects();
        Talmor_RangedWeapon_ShotWorld::Set(&m_xWorld);
        // Two random streams are in use, and both start from fixed seeds, so a test sees the same
        // spread and pellet pattern on each run.
        Kelto_Random::Seed(1234);
        Talmor_RangedWeapon_ShotWorld::GetEffectsRandom().Seed(77);
        m_xWorld.xOwner.bClientActor = true;
        m_xWorld.xOwner.uStance = 2;
        m_xSystem.SetMaster();
        // The standard ammunition has neither drift nor gravity. Bullets then fly straight along
        // z, which is why so many tests can compare a hit's z with the wall's own value.
        AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO,
                     {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_DRIFT, 0.0f), Param::FloatKey(KEY_AMMO_GRAVITY, 0.0f)});
    }
    void TearDown() override
    {
        // The variables go back to their defaults while the console still exists; after its
        // shutdown there would be nothing to set.
        SetVariable("Talmor.Weapon.NoSpread", 0.0f);
        SetVariable("Talmor.Weapon.RubberBullets", 0.0f);
        SetVariable("Talmor.Weapon.MinBulletVel", 25.0f);
        Kelto_CommandConsole::Shutdown();
        Talmor_RangedWeapon_ShotWorld::Set(nullptr);
        // The weapons the fixture owns are destroyed before the effects and blueprints they were
        // made from are released.
        m_apxWeapons.clear();
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
    }
    // A weapon with the rifle's defaults and the given blueprint values on top.
    W* Make(std::vector<Param> axParams, u32 uHash = RIFLE, u32 uAmmo = AMMO)
    {
        // The numbers are chosen for easy sums: ten rounds a second are 0.1 s apart, 100 units a
        // second cover a 50-unit step in half a second, and with 100 energy at 100 speed a
        // penetration cost of 20 leaves a speed of 80.
        std::vector<Param> axDefaults = {IntInventoryweaponRangedweaponFiring(KEY_ITEM_TYPE, 1),
                                    Param::FloatKey(KEY_RATE, 10.0f),
                                    Param::BoolKey(KEY_AUTOMATIC, true),
                                    IntInventoryweaponRangedweaponFiring(KEY_PELLETS, 1),
                                    IntInventoryweaponRangedweaponFiring(KEY_CLIP, 30),
                                    Param::HashKey(KEY_AMMO_TYPE, uAmmo),
                                    Param::FloatKey(KEY_MUZZLE_SPEED, 100.0f),
                                    Param::FloatKey(KEY_SPREAD_MIN, 0.0f),
                                    Param::FloatKey(KEY_SPREAD_MAX, 10.0f),
                                    Param::FloatKey(KEY_SPREAD_BASE, 2.0f),
                                    Param::FloatKey(KEY_SPREAD_PER_SHOT, 1.0f),
                                    Param::FloatKey(KEY_PENETRATION, 100.0f),
                                    Param::FloatKey(KEY_DAMAGE, 40.0f),
                                    Param::FloatKey(KEY_NEAR_RADIUS, 3.0f),
                                    Param::FloatKey(KEY_FAR_RADIUS, 3.0f)};
        // The test's values replace the defaults of the same keys.
        std::vector<Param> axAll = axParams;
        // A default is added only when the test did not give its key, so no default competes with
        // a test's value for the same key.
        for (const Param& xDefault : axDefaults)
        {
            bool bGiven = false;
            for (const Param& xGiven : axParams)
                bGiven = bGiven || xGiven.uKey == xDefault.uKey;
            if (!bGiven)
                axAll.push_back(xDefault);
        }
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, uHash, axAll);
        W* pxWeapon = W::Create(m_pxGroup, uHash);
        // A weapon the group took in belongs to the group. One it does not hold would have no
        // owner, so the fixture keeps it; keeping both kinds here would delete the group's weapons
        // twice.
        if (m_pxGroup->GetItem(uHash) != pxWeapon)
            m_apxWeapons.emplace_back(pxWeapon);
        return pxWeapon;
    }
    // A player owner is described in two places, the inventory's owner and the shot world's view
    // of it. Both must agree, since different parts of the weapon's behaviour depend on each.
    void MakePlayer()
    {
        m_xOwner.m_bPlayer = true;
        m_xOwner.m_bAI = false;
        m_xWorld.xOwner.bPlayerControlled = true;
        m_xWorld.xOwner.bLocalPlayer = true;
    }
    static std::vector<Kelto_Vector_3> Positions(const W* pxWeapon)
    {
        // GetLastPath gives a pointer and a count for the most recent bullet, so the points are
        // copied out at once.
        u32 uCount = 0;
        const Talmor_BulletPathEntry* ax = pxWeapon->GetLastPath(uCount);
        std::vector<Kelto_Vector_3> axOut;
        for (u32 u = 0; u < uCount; ++u)
            axOut.push_back(ax[u].m_xPosition);
        return axOut;
    }

    WorldDouble m_xWorld;
    TestOwner m_xOwner{OWNER, ClientSide(), nullptr};
    Talmor_Inventory_System m_xSystem{&m_xOwner};
    // Members are built in the order they are declared: the owner, then the system that takes its
    // address, then this group that takes the system's. Changing the order would pass on addresses
    // of objects not yet built.
    Talmor_Inventory_Group* m_pxGroup =
        new Talmor_Inventory_Group(&m_xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    std::vector<std::unique_ptr<W>> m_apxWeapons;
};

const Kelto_Vector_3 FORWARD(0.0f, 0.0f, 1.0f);
} // namespace

// ---------------------------------------------------------------------------
// Flight

TEST_F(RangedWeaponFiringTest, StepBendsOnlyBySidewaysWindAndSignedGravity)
{
    // Expected values are signs, not distances. A step of 50 at 100 a second lasts 0.5 s, so
    // gravity 10 adds 5 to the upward speed; the path follows the mean velocity (0, 2.5, 100) and
    // ends about 1.25 up. Wind along the path must change nothing at all.
    const struct
    {
        const char* szCase;
        f32 fGravity;
        Kelto_Vector_3 xWind;
        f32 fExpectX;
        f32 fExpectY;
    } axCases[] = {
        {"still air", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f},
        {"wind along the path", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 30.0f), 0.0f, 0.0f},
        {"gravity is added as data gives it", 10.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f},
        {"a negative value drops", -10.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f, -1.0f},
        {"sideways wind", 0.0f, Kelto_Vector_3(8.0f, 0.0f, 0.0f), 1.0f, 0.0f},
    };
    u32 uHash = 0x5A770010;
    for (const auto& x : axCases)
    {
        // A hash of its own for each case, used for the ammunition and the weapon alike, keeps one
        // case from reading the gravity of the one before.
        ++uHash;
        AddBlueprint(AMMO_BLUEPRINT_TYPE, uHash,
                     {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_DRIFT, 1.0f), Param::FloatKey(KEY_AMMO_GRAVITY, x.fGravity)});
        W* pxWeapon = Make({}, uHash, uHash);
        m_xWorld.xWind = x.xWind;
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xDirection = FORWARD;
        f32 fSpeed = 100.0f;
        Kelto_LOS_Result xResult;
        // The step moves the position, direction and speed it is given and returns the distance
        // flown. That distance is measured along the bent path, so the end still lies 50 from the
        // start.
        const f32 fDistance = pxWeapon->StepBullet(xPosition, xDirection, 50.0f, &fSpeed, &xResult, true);
        EXPECT_EQ(fDistance, 50.0f) << x.szCase;
        EXPECT_NEAR(xPosition.Magnitude(), 50.0f, 1e-3f) << x.szCase;
        // Sign of the bend in x and y, against no bend at all.
        const auto Sign = [](f32 f) { return f > 1e-4f ? 1.0f : (f < -1e-4f ? -1.0f : 0.0f); };
        EXPECT_EQ(Sign(xPosition.x), x.fExpectX) << x.szCase;
        EXPECT_EQ(Sign(xPosition.y), x.fExpectY) << x.szCase;
        EXPECT_EQ(Sign(xDirection.y), x.fExpectY) << x.szCase;
        EXPECT_NEAR(xDirection.Magnitude(), 1.0f, 1e-5f) << x.szCase;
        // The speed is compared exactly here: with no bend the step must leave it untouched,
        // without even a rounding error.
        if (x.fExpectX == 0.0f && x.fExpectY == 0.0f)
        {
            EXPECT_EQ(fSpeed, 100.0f) << x.szCase;
        }
    }
}

TEST_F(RangedWeaponFiringTest, StepThatHitsLeavesVelocityAtTheHitFraction)
{
    // Leaves out the drift key, as there is no wind in this test and only gravity bends the path.
    AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO + 100, {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_GRAVITY, 40.0f)});
    W* pxWeapon = Make({}, RIFLE, AMMO + 100);
    // Over the whole step the end velocity gains 40 × 0.5 s = 20 upwards.
    const Kelto_Vector_3 xStart(0.0f, 0.0f, 100.0f);
    const Kelto_Vector_3 xEnd(0.0f, 20.0f, 100.0f);
    // At 0.25 the expected velocity is (0, 5, 100), at 0.5 it is (0, 10, 100) with a magnitude
    // near 100.5, and at 1.0 no wall is set, so the full gain of 20 shows.
    for (f32 fFraction : {0.25f, 0.5f, 1.0f})
    {
        m_xWorld.axWalls.clear();
        if (fFraction < 1.0f)
            m_xWorld.axWalls.push_back({0.0f, 0});
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xDirection = FORWARD;
        f32 fSpeed = 100.0f;
        // Put the wall where the bent path crosses it at the fraction.
        Kelto_Vector_3 xPath = (xStart + xEnd) * 0.5f;
        xPath.Normalise();
        // The wall is given by its z, but the fraction is measured along the slanted path, so the
        // z part of the path's direction has to go in. At 0.5 the wall stands at about 0.995 × 25
        // = 24.88, not at 25.
        if (fFraction < 1.0f)
            m_xWorld.axWalls[0].fZ = xPath.z * 50.0f * fFraction;
        Kelto_LOS_Result xResult;
        const f32 fDistance = pxWeapon->StepBullet(xPosition, xDirection, 50.0f, &fSpeed, &xResult, true);
        EXPECT_NEAR(fDistance, 50.0f * fFraction, 1e-3f);
        // Mixes the start and end velocities by the part of the step flown. The position, in
        // contrast, stays on the one straight line of the mean velocity, as the check of y below
        // shows.
        Kelto_Vector_3 xExpected = xEnd * fFraction + xStart * (1.0f - fFraction);
        EXPECT_NEAR(fSpeed, xExpected.Magnitude(), 1e-3f) << fFraction;
        xExpected.Normalise();
        EXPECT_NEAR(xDirection.y, xExpected.y, 1e-5f) << fFraction;
        EXPECT_NEAR(xPosition.y, xPath.y * fDistance, 1e-4f) << fFraction;
    }
}

TEST_F(RangedWeaponFiringTest, StepWithoutSpeedFliesStraightAndStaysFinite)
{
    AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO + 101, {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_GRAVITY, 10.0f)});
    W* pxWeapon = Make({Param::FloatKey(KEY_MUZZLE_SPEED, 0.0f)}, RIFLE, AMMO + 101);
    for (f32 fStart : {0.0f, -5.0f})
    {
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xDirection = FORWARD;
        f32 fSpeed = fStart;
        // Fifty units at a speed of 0 take no finite time, so gravity must not be applied over it:
        // the step goes straight ahead and leaves the speed, zero or negative, as it was. The
        // result pointer may be null when no hit is wanted.
        EXPECT_EQ(pxWeapon->StepBullet(xPosition, xDirection, 50.0f, &fSpeed, nullptr, false), 50.0f);
        EXPECT_EQ(xPosition.z, 50.0f);
        EXPECT_EQ(xPosition.y, 0.0f);
        EXPECT_EQ(fSpeed, fStart);
    }
    // A player's shot of a weapon whose data gives no muzzle speed: every point is finite.
    MakePlayer();
    pxWeapon->FireBullet(FORWARD);
    for (const Kelto_Vector_3& x : Positions(pxWeapon))
        EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z));
    // Points alone could look finite while a ray was not, so the lines of sight the bullet asked
    // for are checked too.
    ASSERT_FALSE(m_xWorld.axQueries.empty());
    for (const Kelto_LOS_InputData& x : m_xWorld.axQueries)
        EXPECT_TRUE(std::isfinite(x.m_xStart.z) && std::isfinite(x.m_xDirection.y));
}

TEST_F(RangedWeaponFiringTest, MaximumPathAndTheTwentyEntriesOfAShot)
{
    MakePlayer();
    W* pxRifle = Make({});
    W* pxPistol = Make({IntInventoryweaponRangedweaponFiring(KEY_ITEM_TYPE, 2)}, RIFLE + 1);
    // The item type sets the length: type 1 gives 1000 units and type 2 gives 500.
    EXPECT_EQ(pxRifle->GetMaxPathLength(), 1000.0f);
    EXPECT_EQ(pxPistol->GetMaxPathLength(), 500.0f);

    pxRifle->FireBullet(FORWARD);
    const std::vector<Kelto_Vector_3> ax = Positions(pxRifle);
    // The path ends at its entry limit and not at its length: the muzzle is entry 0 and each step
    // adds 50 units, so entry 19 lies at 950 of the possible 1000. Twenty points need nineteen
    // lines of sight.
    ASSERT_EQ(ax.size(), W::uMAX_PATH_ENTRIES);
    for (u32 u = 1; u < ax.size(); ++u)
    {
        EXPECT_NEAR(ax[u].z - ax[u - 1].z, 50.0f, 1e-3f) << u;
        EXPECT_EQ(ax[u].x, 0.0f);
        EXPECT_EQ(ax[u].y, 0.0f);
    }
    EXPECT_EQ(m_xWorld.axQueries.size(), W::uMAX_PATH_ENTRIES - 1);

    // An AI's bullet is one ray to the end of the path.
    m_xOwner.m_bPlayer = false;
    m_xOwner.m_bAI = true;
    // Clears the player's queries, so the AI's single ray is the only one counted.
    m_xWorld.axQueries.clear();
    pxPistol->FireBullet(FORWARD);
    ASSERT_EQ(m_xWorld.axQueries.size(), 1u);
    EXPECT_EQ(m_xWorld.axQueries[0].m_fInitialMaximumRange, 500.0f);
    // The ray ignores the shooter itself, which it would otherwise meet at the muzzle.
    EXPECT_EQ(m_xWorld.axQueries[0].m_uEntityToIgnore, OWNER);
}

TEST_F(RangedWeaponFiringTest, NearMissNoticesSkipTheHitActorAndShiftBesideAnAI)
{
    W* pxWeapon = Make({});
    // Two segments of 10 units at height 1, so a fraction t of the first is z = 10t and of the
    // second z = 10 + 10t. The fixture's weapon has a notice radius of 3.
    Talmor_BulletPathEntry axPath[3];
    axPath[0].m_xPosition = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    axPath[1].m_xPosition = Kelto_Vector_3(0.0f, 1.0f, 10.0f);
    axPath[2].m_xPosition = Kelto_Vector_3(0.0f, 1.0f, 20.0f);

    // An AI 0.4 beside the first segment, closest at t = 0.2: the notice moves to t = 0.53, at its height.
    Talmor_RangedWeapon_NearMissActor xAI{VICTIM, Kelto_Vector_3(0.4f, 1.7f, 2.0f), true};
    // Both AI cases move by 0.33 of a segment towards and past its middle: 0.2 + 0.33 gives z =
    // 5.3 here, and 0.8 - 0.33 below gives 14.7. The height 1.7 is the actor's, not the bullet's.
    ASSERT_TRUE(pxWeapon->SendNearMissNotice(xAI, axPath, 3));
    // Past the middle the shift goes back: closest at t = 0.8 of the second segment gives 0.47.
    Talmor_RangedWeapon_NearMissActor xLate{VICTIM + 1, Kelto_Vector_3(0.4f, 1.7f, 18.0f), true};
    ASSERT_TRUE(pxWeapon->SendNearMissNotice(xLate, axPath, 3));
    // A player keeps the closest point itself.
    Talmor_RangedWeapon_NearMissActor xPlayer{VICTIM + 2, Kelto_Vector_3(2.0f, 1.0f, 5.0f), false};
    ASSERT_TRUE(pxWeapon->SendNearMissNotice(xPlayer, axPath, 3));
    // Beyond the radius nothing goes.
    Talmor_RangedWeapon_NearMissActor xFar{VICTIM + 3, Kelto_Vector_3(3.5f, 1.0f, 5.0f), false};
    EXPECT_FALSE(pxWeapon->SendNearMissNotice(xFar, axPath, 3));
    // The actor the shot hit hears nothing, even of the segment that passed it first.
    axPath[2].SetKind(TALMOR_BULLETPATH_ENTITY_HIT);
    axPath[2].m_uEntityGuid = VICTIM;
    EXPECT_FALSE(pxWeapon->SendNearMissNotice(xAI, axPath, 3));

    // Five calls, three notices: the one out of range and the one for the actor that was hit leave
    // no record.
    ASSERT_EQ(m_xWorld.axNearMiss.size(), 3u);
    const struct
    {
        u32 uTo;
        Kelto_Vector_3 xPoint;
    } axExpected[] = {{VICTIM, Kelto_Vector_3(0.0f, 1.7f, 5.3f)},
                      {VICTIM + 1, Kelto_Vector_3(0.0f, 1.7f, 14.7f)},
                      {VICTIM + 2, Kelto_Vector_3(0.0f, 1.0f, 5.0f)}};
    for (u32 u = 0; u < 3; ++u)
    {
        // The payload is 28 bytes: a word, a byte of 1 with three zero bytes after it, the point
        // and a fourth float of 1 from byte 8, and the shooter's GUID at byte 24.
        const std::vector<u8>& auc = m_xWorld.axNearMiss[u].aucPayload;
        ASSERT_EQ(auc.size(), 28u);
        EXPECT_EQ(m_xWorld.axNearMiss[u].uTo, axExpected[u].uTo);
        f32 af[4];
        u32 auWords[2];
        std::memcpy(&auWords[0], auc.data(), 4);
        std::memcpy(af, auc.data() + 8, 16);
        std::memcpy(&auWords[1], auc.data() + 24, 4);
        EXPECT_EQ(auc[4], 1u);
        EXPECT_EQ(auc[5] | auc[6] | auc[7], 0);
        EXPECT_NEAR(af[0], axExpected[u].xPoint.x, 1e-5f) << u;
        EXPECT_NEAR(af[1], axExpected[u].xPoint.y, 1e-5f) << u;
        EXPECT_NEAR(af[2], axExpected[u].xPoint.z, 1e-4f) << u;
        EXPECT_EQ(af[3], 1.0f);
        EXPECT_EQ(auWords[1], OWNER);
    }
}

// ---------------------------------------------------------------------------
// Fire cycle

TEST_F(RangedWeaponFiringTest, RateOfTenInAQuarterSecondFiresTwoOrThreeByTheTimerLeft)
{
    // Rounds are 0.1 s apart and the frame is 0.25 s long. With no wait left they go at 0, 0.1 and
    // 0.2, and the next is due 0.05 into the following frame. With 0.06 left they go at 0.06 and
    // 0.16, leaving 0.01. With 0.3 left none goes and 0.05 remains.
    const struct
    {
        f32 fTimerLeft;
        u32 uShots;
        f32 fTimerAfter;
    } axCases[] = {{0.0f, 3, 0.05f}, {0.06f, 2, 0.01f}, {0.3f, 0, 0.05f}};
    u32 uHash = RIFLE + 10;
    for (const auto& x : axCases)
    {
        W* pxWeapon = Make({}, ++uHash);
        pxWeapon->SetFireTimer(x.fTimerLeft);
        // The first argument is the usage type: 2 is continuous fire and 3 a burst, as the tests
        // of the frame update also show.
        pxWeapon->FireShots(2, 0.25f);
        EXPECT_EQ(30u - pxWeapon->GetRoundsInClip(), x.uShots) << x.fTimerLeft;
        EXPECT_NEAR(pxWeapon->GetFireTimer(), x.fTimerAfter, 1e-5f) << x.fTimerLeft;
        EXPECT_EQ(pxWeapon->FiredThisFrame(), x.uShots > 0);
    }
    // A semi-automatic weapon fires one shot of its burst per frame unless burst shots are left.
    W* pxSemi = Make({Param::BoolKey(KEY_AUTOMATIC, false)}, RIFLE + 7);
    // The frame has room for three rounds at 0, 0.1 and 0.2, so it is the two burst shots left,
    // not the timer, that end the firing.
    pxSemi->SetBurstShotsLeft(2);
    pxSemi->FireShots(3, 0.25f);
    EXPECT_EQ(30u - pxSemi->GetRoundsInClip(), 2u);
    EXPECT_EQ(pxSemi->GetBurstShotsLeft(), 0u);
    // An automatic weapon's burst ends at its last shot however long the frame (a loaded server's
    // frame of a second holds ten shots at ten a second).
    W* pxBurst = Make({}, ++uHash);
    pxBurst->SetBurstShotsLeft(3);
    // A second at this rate would hold ten rounds; the burst count stops it after three.
    pxBurst->FireShots(3, 1.0f);
    EXPECT_EQ(30u - pxBurst->GetRoundsInClip(), 3u);
    EXPECT_EQ(pxBurst->GetBurstShotsLeft(), 0u);
}

TEST_F(RangedWeaponFiringTest, EmptyMagazineClicksOncePerCycleAndTheMasterEndsTheUsage)
{
    Kelto_TestClock xClock;
    const u32 KEY_DRY_FIRE_SOUND = 0x8AE88296;
    const u32 KEY_DRY_FIRE_SOUND_LOCAL = 0x48D1CA41;
    W* pxWeapon = Make({Param::HashKey(KEY_DRY_FIRE_SOUND, 0xD1), Param::HashKey(KEY_DRY_FIRE_SOUND_LOCAL, 0xD2)});
    // Empties the clip of 30 before the usage begins, so no round can leave and each shot attempt
    // is a click.
    pxWeapon->RemoveSyncAmmo(30);
    pxWeapon->ChangeState(Talmor_Inventory_Item::USING);
    pxWeapon->Update();
    ASSERT_EQ(pxWeapon->GetCurrentState(), Talmor_Inventory_Item::USING);
    // The default click cycle is 0.3 s.
    pxWeapon->FireShots(2, 0.25f);
    // The click sets the wait to the full 0.3 without taking off the rest of the frame. The next
    // 0.25 s leaves 0.05, too early to click; the one after runs past zero, clicks and sets 0.3
    // again.
    EXPECT_NEAR(pxWeapon->GetFireTimer(), 0.3f, 1e-6f);
    // Either outcome is accepted, a change still waiting or one already made, because the state
    // may move only at the next update.
    EXPECT_TRUE(pxWeapon->IsChangePending() || pxWeapon->GetCurrentState() != Talmor_Inventory_Item::USING)
        << "the first click ends the usage";
    EXPECT_FALSE(pxWeapon->FiredThisFrame());
    pxWeapon->FireShots(2, 0.25f);
    EXPECT_NEAR(pxWeapon->GetFireTimer(), 0.05f, 1e-6f) << "no click within the cycle";
    pxWeapon->FireShots(2, 0.25f);
    EXPECT_NEAR(pxWeapon->GetFireTimer(), 0.3f, 1e-6f) << "the next cycle clicks again";
    EXPECT_EQ(m_xWorld.axQueries.size(), 0u);
    // Each click sounds at the owner's marker; the local player hears its own click.
    const std::vector<u32> xClick = {0xD1, OWNER, 0x0001A7D2};
    // Three calls gave two clicks. Each entry lists the sound, the owner and the marker.
    EXPECT_EQ(m_xWorld.axSounds, (std::vector<std::vector<u32>>{xClick, xClick}));
    MakePlayer();
    // Half a second outlasts the 0.3 left, so exactly one more click follows, now with the local
    // player's own sound.
    pxWeapon->FireShots(2, 0.5f);
    ASSERT_EQ(m_xWorld.axSounds.size(), 3u);
    EXPECT_EQ(m_xWorld.axSounds[2][0], 0xD2u);
}

TEST_F(RangedWeaponFiringTest, TimerlessShotsEndTheFrameInsteadOfEmptyingTheMagazine)
{
    // No rate of fire and no fire animation: 1 / 0 is an endless wait, and a turret takes no rounds.
    W* pxWeapon = Make({Param::FloatKey(KEY_RATE, 1e30f)});
    // At this rate the wait is 1e-30 s, so a quarter of a second would hold more rounds than could
    // be traced. On a turret the clip does not run down either, so it cannot stop them. The firing
    // has to end the frame by itself, after one round.
    m_xWorld.xOwner.bOnTurret = true;
    pxWeapon->FireShots(2, 0.25f);
    EXPECT_EQ(pxWeapon->GetRoundsInClip(), 30u);
    EXPECT_EQ(m_xWorld.axQueries.size(), 1u);
}

TEST_F(RangedWeaponFiringTest, PelletsFireOneBulletEachWithOneSpreadIncrease)
{
    W* pxShotgun = Make({IntInventoryweaponRangedweaponFiring(KEY_PELLETS, 8), Param::FloatKey(KEY_RATE, 1.0f)});
    const f32 fBefore = pxShotgun->GetSpread();
    // At one round a second the short frame holds a single shot, so all eight lines of sight are
    // pellets of that shot. The spread grows once for the round, not eight times.
    pxShotgun->FireShots(2, 0.02f);
    ASSERT_EQ(m_xWorld.axQueries.size(), 8u);
    EXPECT_NEAR(pxShotgun->GetSpread() - fBefore, pxShotgun->GetSpreadPerShot(), 1e-6f);
    // Pellet points are spread over the disc: no two directions agree.
    for (u32 a = 0; a < 8; ++a)
        for (u32 b = a + 1; b < 8; ++b)
            EXPECT_LT(m_xWorld.axQueries[a].m_xDirection.Dot(m_xWorld.axQueries[b].m_xDirection), 1.0f - 1e-9f);

    // The pattern keeps its points apart by at least the separation it reached.
    Kelto_Vector_2 axPoints[8];
    Talmor_RangedWeapon_ShotWorld::GetEffectsRandom().Seed(5);
    W::MakePelletPattern(axPoints, 8);
    // Points lie in the unit disc, which the weapon scales by its spread, and no two may coincide.
    for (u32 a = 0; a < 8; ++a)
    {
        EXPECT_LE(axPoints[a].Dot(axPoints[a]), 1.0f);
        for (u32 b = a + 1; b < 8; ++b)
            EXPECT_GT((axPoints[a] - axPoints[b]).Magnitude(), 0.0f);
    }
}

TEST_F(RangedWeaponFiringTest, EveryBulletHoldsItsMessagesInAGroupOfItsOwn)
{
    // A bullet camera lets a shot's messages out by the entries of one bullet's path, so the
    // pellets of one round do not share a group either.
    W* pxShotgun = Make({IntInventoryweaponRangedweaponFiring(KEY_PELLETS, 3), Param::FloatKey(KEY_RATE, 1.0f)});
    // Takes a group just to learn the counter's value. Each bullet then uses one number: three
    // pellets end at 3 above it, the player's bullet at 4, and the next caller gets 5.
    const u32 uBefore = Talmor_MessageBuffer::NewGroup();
    pxShotgun->FireShots(2, 0.02f);
    ASSERT_EQ(m_xWorld.axQueries.size(), 3u);
    EXPECT_EQ(pxShotgun->GetLastMessageGroup(), uBefore + 3);
    MakePlayer();
    pxShotgun->FireBullet(FORWARD);
    EXPECT_EQ(pxShotgun->GetLastMessageGroup(), uBefore + 4);
    EXPECT_EQ(Talmor_MessageBuffer::NewGroup(), uBefore + 5) << "what follows the shot is not in its group";
}

TEST_F(RangedWeaponFiringTest, NoSpreadOnlyForAPlayerOwnerWithACamera)
{
    // The variable stays on for all four cases; the owner alone decides whether it takes effect.
    // TearDown switches it off again.
    SetVariable("Talmor.Weapon.NoSpread", 1.0f);
    const struct
    {
        bool bPlayer;
        bool bCamera;
        bool bTrue;
    } axCases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    u32 uHash = RIFLE + 20;
    for (const auto& x : axCases)
    {
        m_xOwner.m_bPlayer = x.bPlayer;
        m_xOwner.m_bAI = !x.bPlayer;
        m_xWorld.xOwner.bPlayerControlled = x.bPlayer;
        m_xWorld.xOwner.bLocalPlayer = x.bPlayer;
        m_xWorld.xOwner.bHasCamera = x.bCamera;
        m_xWorld.axQueries.clear();
        // A least spread of 2 keeps a normal shot off the axis, so a direction exactly along it
        // can come only from the variable.
        W* pxWeapon = Make({Param::FloatKey(KEY_SPREAD_MIN, 2.0f)}, ++uHash);
        pxWeapon->FireShots(2, 0.01f);
        ASSERT_FALSE(m_xWorld.axQueries.empty());
        const f32 fCos = m_xWorld.axQueries[0].m_xDirection.Dot(FORWARD);
        if (x.bTrue)
            EXPECT_EQ(fCos, 1.0f) << x.bPlayer << x.bCamera;
        else
            EXPECT_LT(fCos, 1.0f - 1e-7f) << x.bPlayer << x.bCamera;
    }
}

// Every shot kicks the aim of the shooter's actor by the weapon's recoil kick; a negative kick
// gives none.
TEST_F(RangedWeaponFiringTest, EachShotKicksTheShootersAimUnlessItsKickIsNegative)
{
    // A kick of 0 is still passed on, as a kick of 0; only a negative value suppresses the call.
    const struct
    {
        f32 fKick;
        u32 uKicks;
    } axCases[] = {{2.5f, 1}, {0.0f, 1}, {-1.0f, 0}};
    u32 uHash = RIFLE + 50;
    for (const auto& x : axCases)
    {
        m_xWorld.axRecoils.clear();
        W* pxWeapon = Make({}, ++uHash);
        pxWeapon->SetRecoilKick(x.fKick);
        pxWeapon->FireShots(2, 0.01f);
        ASSERT_EQ(m_xWorld.axRecoils.size(), x.uKicks) << x.fKick;
        for (const auto& xRecoil : m_xWorld.axRecoils)
        {
            EXPECT_EQ(xRecoil.first, OWNER);
            EXPECT_EQ(xRecoil.second, x.fKick);
        }
    }
}

// An AI soldier the AI ignores fires its first weapon true; its other weapons, and every
// weapon of a soldier the AI does not ignore, keep their spread.
TEST_F(RangedWeaponFiringTest, AnActorTheAIIgnoresFiresItsFirstWeaponWithoutSpread)
{
    // Slot 0 is the first weapon. Both conditions must hold together, so the cases drop one at a
    // time: an ignored actor with slot 1, and slot 0 on an actor that is not ignored. The owner is
    // left as an AI, the fixture's default.
    const struct
    {
        bool bIgnored;
        u32 uSlot;
        bool bTrue;
    } axCases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    u32 uHash = RIFLE + 40;
    for (const auto& x : axCases)
    {
        m_xWorld.xOwner.bIgnoredByAI = x.bIgnored;
        m_xWorld.axQueries.clear();
        W* pxWeapon = Make({Param::FloatKey(KEY_SPREAD_MIN, 2.0f)}, ++uHash);
        pxWeapon->SetSlot(x.uSlot);
        pxWeapon->FireShots(2, 0.01f);
        ASSERT_FALSE(m_xWorld.axQueries.empty());
        const f32 fCos = m_xWorld.axQueries[0].m_xDirection.Dot(FORWARD);
        if (x.bTrue)
            EXPECT_EQ(fCos, 1.0f) << x.bIgnored << x.uSlot;
        else
            EXPECT_LT(fCos, 1.0f - 1e-7f) << x.bIgnored << x.uSlot;
    }
}

// ---------------------------------------------------------------------------
// Tracing

TEST_F(RangedWeaponFiringTest, AnAIBulletStopsAtItsFirstHit)
{
    W* pxWeapon = Make({});
    // A thin wall the bullet could pass and a victim behind it.
    m_xWorld.axWalls = {{10.0f, 0, 1}, {20.0f, VICTIM}};
    pxWeapon->FireBullet(FORWARD);
    u32 uCount = 0;
    const Talmor_BulletPathEntry* axPath = pxWeapon->GetLastPath(uCount);
    // The path is the muzzle and the first hit. Had the bullet gone on, the victim at 20 would
    // have added an entry and a damage request.
    ASSERT_EQ(uCount, 2u);
    EXPECT_EQ(axPath[1].GetType(), TALMOR_BULLETPATH_WORLD_HIT);
    EXPECT_EQ(axPath[1].m_xPosition.z, 10.0f);
    EXPECT_EQ(m_xWorld.axEnvironment.size(), 1u);
    EXPECT_TRUE(m_xWorld.axVictimDamage.empty());
    EXPECT_EQ(m_xWorld.axQueries.size(), 1u) << "no exit search, no second step";
}

TEST_F(RangedWeaponFiringTest, RubberBulletsRicochetTheFirstFreeHitAtNoCost)
{
    SetVariable("Talmor.Weapon.RubberBullets", 1.0f);
    MakePlayer();
    W* pxWeapon = Make({});
    // Head on against the world, then a second wall the ricochet flies back into.
    m_xWorld.axWalls = {{10.0f, 0}, {-30.0f, 0, 0, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}};
    // The bullet meets the wall at 10 head on, turns back and flies towards the wall at -30, whose
    // normal faces it. A hit head on would normally not ricochet, so entry 1 shows the variable at
    // work, and entry 2 shows that it applies to the first hit alone.
    pxWeapon->FireBullet(FORWARD);
    u32 uCount = 0;
    const Talmor_BulletPathEntry* axPath = pxWeapon->GetLastPath(uCount);
    ASSERT_GE(uCount, 3u);
    EXPECT_EQ(axPath[1].GetType(), TALMOR_BULLETPATH_RICOCHET);
    EXPECT_NEAR(axPath[1].m_xPosition.z, 10.0f, 1e-4f);
    // At no cost the bullet keeps its full speed and energy: straight back, no scatter.
    ASSERT_GE(m_xWorld.axQueries.size(), 2u);
    EXPECT_NEAR(m_xWorld.axQueries[1].m_xDirection.z, -1.0f, 1e-6f);
    EXPECT_EQ(axPath[2].GetType(), TALMOR_BULLETPATH_WORLD_HIT) << "later hits follow the usual rules";
}

TEST_F(RangedWeaponFiringTest, AVictimHitTwiceByOneBulletIsDamagedOnce)
{
    MakePlayer();
    m_xWorld.axVictims[VICTIM].bPhysicalObject = true;
    m_xWorld.axVictims[VICTIM].bActor = true;
    W* pxWeapon = Make({});
    // Two hit zones of one body: thin surfaces the bullet passes.
    m_xWorld.axWalls = {{10.0f, VICTIM, 1}, {10.5f, VICTIM, 1}};
    pxWeapon->FireBullet(FORWARD);
    // The second hit zone still sends its request, but with no damage, so a count of requests does
    // not tell how often a victim was hurt.
    ASSERT_EQ(m_xWorld.axVictimDamage.size(), 2u);
    EXPECT_GT(m_xWorld.axVictimDamage[0].m_fDamage, 0.0f);
    EXPECT_EQ(m_xWorld.axVictimDamage[1].m_fDamage, 0.0f);
    EXPECT_EQ(m_xWorld.axVictimDamage[0].m_uAttackerGuid, OWNER);
}

TEST_F(RangedWeaponFiringTest, PenetrationKeepsTheMinimumSpeed)
{
    MakePlayer();
    const struct
    {
        f32 fMinimum;
        f32 fMuzzle;
        f32 fSpeed;
    } axCases[] = {{25.0f, 30.0f, 25.0f}, {25.0f, 100.0f, 80.0f}, {0.0f, 30.0f, 24.0f}};
    u32 uHash = RIFLE + 40;
    for (const auto& x : axCases)
    {
        SetVariable("Talmor.Weapon.MinBulletVel", x.fMinimum);
        // One thin wall: entry cost 20 of 100 energy, a fifth of the speed; no scatter changes speed.
        m_xWorld.axWalls = {{10.0f, 0, 1}};
        W* pxWeapon = Make({Param::FloatKey(KEY_MUZZLE_SPEED, x.fMuzzle)}, ++uHash);
        pxWeapon->FireBullet(FORWARD);
        EXPECT_NEAR(pxWeapon->GetLastBulletSpeed(), x.fSpeed, 1e-4f) << x.fMuzzle;
        for (const Kelto_Vector_3& xPoint : Positions(pxWeapon))
            EXPECT_TRUE(std::isfinite(xPoint.z));
    }
}

TEST_F(RangedWeaponFiringTest, TheStruckMaterialsLinkNamesItsPenetrationBlueprint)
{
    const u32 MATERIAL = 0x51A79DEBu;
    const u32 LINK = 0x51A79DECu;
    const u32 MATERIAL_TYPE = 0xAC705D67u;
    const u32 KEY_ENTRY_COST = 0xD47D6827u;
    // The link's blueprint makes the wall cost half the energy; a blueprint under the
    // material's own hash is not the one read.
    AddBlueprint(MATERIAL_TYPE, LINK, {Param::FloatKey(KEY_ENTRY_COST, 50.0f)});
    // A decoy: if the material's own hash were used to find the blueprint, the bullet would keep
    // 10 of its 100 speed in both cases.
    AddBlueprint(MATERIAL_TYPE, MATERIAL, {Param::FloatKey(KEY_ENTRY_COST, 90.0f)});
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::CreateMaterialResponse(MATERIAL, &pxExisting);
    ASSERT_NE(pxResponse, nullptr);
    MakePlayer();
    // No minimum speed, so the speed after the wall shows the cost alone.
    SetVariable("Talmor.Weapon.MinBulletVel", 0.0f);
    const struct
    {
        u32 uLink;
        f32 fSpeed;
    } axCases[] = {{LINK, 50.0f}, {0, 80.0f}};
    u32 uHash = RIFLE + 60;
    for (const auto& x : axCases)
    {
        // The one response is changed between the cases, so the weapon must follow the link as it
        // stands when the bullet hits.
        pxResponse->m_uBlueprintHash = x.uLink;
        m_xWorld.axWalls = {{10.0f, 0, 1}};
        m_xWorld.axWalls[0].uMaterialHash = MATERIAL;
        W* pxWeapon = Make({Param::FloatKey(KEY_MUZZLE_SPEED, 100.0f)}, ++uHash);
        pxWeapon->FireBullet(FORWARD);
        EXPECT_NEAR(pxWeapon->GetLastBulletSpeed(), x.fSpeed, 1e-4f) << x.uLink;
    }
    // The fixture does not start this system, so the test that does must also end it.
    Kelto_MaterialResponse_System::Shutdown();
}

TEST_F(RangedWeaponFiringTest, AnExplosiveRoundEndsAtItsFirstHitWithOneRadialRequest)
{
    AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, BANG_TYPE, {Param::BoolKey(KEY_EXPLOSIVE, true)});
    AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO + 102, {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::HashKey(KEY_AMMO_DAMAGE_TYPE, BANG_TYPE)});
    MakePlayer();
    W* pxWeapon = Make({}, RIFLE, AMMO + 102);
    // Once against a victim and once against the bare world: the explosive round must act the same
    // for both.
    for (u32 uTarget : {VICTIM, 0u})
    {
        m_xWorld.axRadial.clear();
        m_xWorld.axEnvironment.clear();
        m_xWorld.axVictimDamage.clear();
        // Both surfaces are thin enough to pass, so a second radial request or a third path entry
        // would mean that the bullet went on to the one at 20.
        m_xWorld.axWalls = {{10.0f, uTarget, 1}, {20.0f, uTarget, 1}};
        pxWeapon->FireBullet(FORWARD);
        ASSERT_EQ(m_xWorld.axRadial.size(), 1u) << uTarget;
        EXPECT_EQ(m_xWorld.axRadial[0].m_xCentre.z, 10.0f);
        EXPECT_EQ(m_xWorld.axRadial[0].m_uDamageTypeHash, BANG_TYPE);
        EXPECT_EQ(m_xWorld.axEnvironment.size(), 1u);
        // The victim gets no request for the bullet itself; its damage comes by way of the radial
        // request.
        EXPECT_TRUE(m_xWorld.axVictimDamage.empty());
        u32 uCount = 0;
        pxWeapon->GetLastPath(uCount);
        EXPECT_EQ(uCount, 2u);
    }
}

// ---------------------------------------------------------------------------
// Support operations

TEST_F(RangedWeaponFiringTest, CollectingFillsTheMagazineWithWhatTheStoreCannotTake)
{
    W* pxWeapon = Make({});
    // The store holds 30 of at most 40, and the clip is brought down to 5 below. Of 30 collected
    // rounds the store takes 10 and the clip the other 20, which makes 40 and 25 and counts all 30
    // as collected.
    m_xSystem.GetAmmoStore()->AddAmmo(30, AMMO);
    pxWeapon->RemoveSyncAmmo(25);
    EXPECT_EQ(pxWeapon->CollectQuantity(30, true), 30u);
    EXPECT_EQ(pxWeapon->GetRoundsInClip(), 25u);
    EXPECT_EQ(m_xSystem.GetAmmoStore()->GetOrCreateAmmoType(AMMO)->GetQuantity(), 40u);
    // Without filling the magazine only what the store took counts.
    EXPECT_EQ(pxWeapon->CollectQuantity(30, false), 0u);
    EXPECT_FALSE(pxWeapon->CanCollect(false));
    // The clip still has room for 5, so collecting is possible when the clip may be filled as
    // well.
    EXPECT_TRUE(pxWeapon->CanCollect(true));
}

TEST_F(RangedWeaponFiringTest, ControlsBeginFireAndCutARoundByRoundReloadShort)
{
    Kelto_TestClock xClock;
    W* pxSemi = Make({Param::BoolKey(KEY_AUTOMATIC, false), Param::BoolKey(KEY_SINGLE_ROUND_RELOAD, true)});
    m_xSystem.GetAmmoStore()->AddAmmo(30, AMMO);
    // Six frames of 0.05 s give a state change 0.3 s to finish. The clock is stepped before each
    // update, because the weapon reads the time from it.
    const auto Settle = [&] {
        for (int i = 0; i < 6; ++i)
        {
            xClock.StepFrames(1, 0.05f);
            pxSemi->Update();
        }
    };
    pxSemi->ChangeState(Talmor_Inventory_Item::IDLING);
    Settle();
    ASSERT_EQ(pxSemi->GetCurrentState(), Talmor_Inventory_Item::IDLING);

    W::Controls xHeld;
    // Held without a fresh press. The later control sets are copies of this one with a single flag
    // changed, so each step tests one condition.
    xHeld.bFireHeld = true;
    pxSemi->HandleControls(xHeld);
    Settle();
    EXPECT_EQ(pxSemi->GetCurrentState(), Talmor_Inventory_Item::IDLING) << "holding alone never fires a single shot";

    W::Controls xPressed = xHeld;
    xPressed.bFirePressed = true;
    xPressed.bFiringBlocked = true;
    pxSemi->HandleControls(xPressed);
    Settle();
    EXPECT_EQ(pxSemi->GetCurrentState(), Talmor_Inventory_Item::IDLING) << "a blocked handler's press counts not";
    xPressed.bFiringBlocked = false;
    pxSemi->HandleControls(xPressed);
    // Checked without waiting for frames: the usage counts as begun as soon as the controls are
    // handled. Type 3 is the burst usage a semi-automatic weapon takes.
    EXPECT_TRUE(pxSemi->IsUsing(false));
    EXPECT_EQ(pxSemi->GetCurrentUsageType(), 3u);


    // A second weapon with rounds spent: a reload that fire cuts short.
    W* pxReloading = Make({Param::BoolKey(KEY_AUTOMATIC, false), Param::BoolKey(KEY_SINGLE_ROUND_RELOAD, true)},
                          RIFLE + 3);
    pxReloading->ChangeState(Talmor_Inventory_Item::IDLING);
    for (int i = 0; i < 6; ++i)
    {
        xClock.StepFrames(1, 0.05f);
        pxReloading->Update();
    }
    ASSERT_EQ(pxReloading->GetCurrentState(), Talmor_Inventory_Item::IDLING);
    // Ten rounds stay in the clip. That matters for the end of the test, where holding fire ends
    // the reload only because a round is ready.
    pxReloading->RemoveSyncAmmo(20);
    W::Controls xReload;
    xReload.bReload = true;
    pxReloading->HandleControls(xReload);
    EXPECT_TRUE(pxReloading->IsReloadStarted());
    const auto Frames = [&](int iFrames) {
        for (int i = 0; i < iFrames; ++i)
        {
            xClock.StepFrames(1, 0.05f);
            pxReloading->Update();
        }
    };
    // Three frames of 0.05 s are enough for the reload to start and, at one round at a time, not
    // enough to finish it.
    Frames(3);
    ASSERT_TRUE(pxReloading->IsReloading());
    pxReloading->HandleControls(W::Controls());
    Frames(3);
    EXPECT_TRUE(pxReloading->IsReloading()) << "nothing held, the reload goes on";
    // Holding fire suffices here, although above it could not start a shot: ending a reload does
    // not need a fresh press.
    pxReloading->HandleControls(xHeld);
    Frames(3);
    EXPECT_FALSE(pxReloading->IsReloading()) << "fire held with a round loaded ends it";
    // No usage is left over, so ending the reload has not fired a round.
    EXPECT_EQ(pxReloading->GetLastUsageType(), 0u);
}

TEST_F(RangedWeaponFiringTest, TheFrameUpdateFiresTheUsageUntilTheOwnerIsBlocked)
{
    Kelto_TestClock xClock;
    W* pxAuto = Make({});
    // Bursts of exactly three (the burst length's least and most).
    W* pxSemi = Make({Param::BoolKey(KEY_AUTOMATIC, false), IntInventoryweaponRangedweaponFiring(0x38928185, 3), IntInventoryweaponRangedweaponFiring(0x0A876B17, 3)}, RIFLE + 4);
    // Updates only the weapon it is given, while the clock is shared. The automatic weapon
    // therefore stands still while the burst below is played out, and starts firing when its own
    // frames come.
    const auto Frames = [&](W* pxWeapon, int iFrames) {
        for (int i = 0; i < iFrames; ++i)
        {
            xClock.StepFrames(1, 0.05f);
            pxWeapon->Update();
        }
    };
    W::Controls xPressed;
    xPressed.bFireHeld = true;
    xPressed.bFirePressed = true;
    for (W* pxWeapon : {pxAuto, pxSemi})
    {
        // Setup gives the weapon its effects handler, which the next line requires. The test after
        // this one leaves Setup out to run without a handler.
        pxWeapon->Setup();
        ASSERT_NE(pxWeapon->GetClientEffectsHandler(), nullptr);
        pxWeapon->ChangeState(Talmor_Inventory_Item::IDLING);
        Frames(pxWeapon, 6);
        ASSERT_EQ(pxWeapon->GetCurrentState(), Talmor_Inventory_Item::IDLING);
        pxWeapon->HandleControls(xPressed);
    }

    // A burst of three fires over the frames at its rate and no more.
    Frames(pxSemi, 20);
    EXPECT_EQ(pxSemi->GetBurstLength(), 3u);
    EXPECT_EQ(30u - pxSemi->GetRoundsInClip(), 3u);
    EXPECT_EQ(pxSemi->GetBurstShotsLeft(), 0u);
    EXPECT_EQ(pxSemi->GetCurrentState(), Talmor_Inventory_Item::IDLING);

    // Continuous fire at ten a second spends rounds every frame it is allowed to go on.
    Frames(pxAuto, 4);
    ASSERT_EQ(pxAuto->GetCurrentState(), Talmor_Inventory_Item::USING);
    ASSERT_EQ(pxAuto->GetCurrentUsageType(), 2u);
    const u32 uFired = 30u - pxAuto->GetRoundsInClip();
    // Only a least count is asked for, since how much of the 0.2 s goes into starting the usage is
    // not part of the rule tested.
    EXPECT_GE(uFired, 1u);
    Frames(pxAuto, 4);
    EXPECT_GT(30u - pxAuto->GetRoundsInClip(), uFired);

    // The owner sprints: the master stops firing and goes back to idling.
    W::Controls xBlocked = xPressed;
    // The fire controls stay held, so it is the owner's block alone that ends the firing.
    xBlocked.bOwnerBlocked = true;
    pxAuto->HandleControls(xBlocked);
    ASSERT_FALSE(pxAuto->CanContinueFiring());
    // Read before the frames that follow, in which not one more round may leave.
    const u32 uRounds = pxAuto->GetRoundsInClip();
    Frames(pxAuto, 10);
    EXPECT_EQ(pxAuto->GetRoundsInClip(), uRounds);
    EXPECT_EQ(pxAuto->GetCurrentState(), Talmor_Inventory_Item::IDLING);
}

// The AI's master copy on the server, which has no effects handler: nothing plays at the end
// of a burst, so the burst ends once the last shot's wait is over and the next may begin.
// A gun without a rate of fire (a vehicle's, on a weapon blueprint that gives none) waits for
// nothing between its shots: its burst ends like any other, not after an endless wait.
TEST_F(RangedWeaponFiringTest, AMasterWithoutEffectsEndsItsBurstAndTakesTheNext)
{
    const struct Case
    {
        const char* szName;
        std::vector<Param> axParams;
        u32 uBurst;
    } axCases[] = {
        {"bursts of three",
         {Param::BoolKey(KEY_AUTOMATIC, false), IntInventoryweaponRangedweaponFiring(0x38928185, 3),
          IntInventoryweaponRangedweaponFiring(0x0A876B17, 3)},
         3},
        {"single rounds without a rate of fire",
         {Param::BoolKey(KEY_AUTOMATIC, false), Param::FloatKey(KEY_RATE, 0.0f),
          IntInventoryweaponRangedweaponFiring(0x38928185, 1), IntInventoryweaponRangedweaponFiring(0x0A876B17, 1)},
         1},
    };
    u32 uHash = RIFLE;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestClock xClock;
        W* pxSemi = Make(c.axParams, uHash++);
        ASSERT_EQ(pxSemi->GetClientEffectsHandler(), nullptr);
        pxSemi->ChangeState(Talmor_Inventory_Item::IDLING);
        // The second round of the loop is the real test: the request is accepted only if the first
        // burst has ended completely. The counts add up over both, to 3 and 6 rounds or to 1 and
        // 2.
        for (u32 uBurst = 1; uBurst <= 2; ++uBurst)
        {
            ASSERT_TRUE(pxSemi->RequestBeginUsage(3, 0)) << uBurst;
            // One second of frames is more than the 0.2 s between the first and last of three
            // rounds plus the wait after it.
            for (int i = 0; i < 20; ++i)
            {
                xClock.StepFrames(1, 0.05f);
                pxSemi->Update();
            }
            EXPECT_EQ(30u - pxSemi->GetRoundsInClip(), c.uBurst * uBurst) << uBurst;
            EXPECT_EQ(pxSemi->GetCurrentState(), Talmor_Inventory_Item::IDLING) << uBurst;
            EXPECT_EQ(pxSemi->GetCurrentUsageType(), 0u) << uBurst;
        }
    }
}

// A soldier's burst begun in play and still going when the level ends fires no round after the
// end: no bullet meets a wall or a victim, and the burst is over.
TEST_F(RangedWeaponFiringTest, ABurstGoingAtTheLevelsEndFiresNoRoundAfterIt)
{
    const struct Case
    {
        const char* szName;
        std::vector<Wall> axWalls;
    } axCases[] = {
        {"rounds into a wall", {{10.0f, 0, 1}}},
        {"rounds into a victim", {{10.0f, VICTIM}}},
    };
    u32 uHash = RIFLE;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestClock xClock;
        // Puts the match into its starting state, so that an end set earlier cannot block the
        // burst.
        Talmor_Multiplayer_Game::Initialise();
        m_xWorld.axWalls = c.axWalls;
        m_xWorld.axEnvironment.clear();
        m_xWorld.axVictimDamage.clear();
        // Bursts of exactly six at ten a second: six tenths of a second of fire.
        W* pxSemi = Make({Param::BoolKey(KEY_AUTOMATIC, false), IntInventoryweaponRangedweaponFiring(0x38928185, 6),
                          IntInventoryweaponRangedweaponFiring(0x0A876B17, 6)},
                         uHash++);
        pxSemi->ChangeState(Talmor_Inventory_Item::IDLING);
        ASSERT_TRUE(pxSemi->RequestBeginUsage(3, 0));
        // Stops at the first frame that spends a round. With frames of 0.05 s and rounds 0.1 s
        // apart the burst of six is then still far from over, which the assertions after the loop
        // confirm.
        for (int i = 0; i < 20 && pxSemi->GetRoundsInClip() == 30u; ++i)
        {
            xClock.StepFrames(1, 0.05f);
            pxSemi->Update();
        }
        const u32 uSpent = 30u - pxSemi->GetRoundsInClip();
        ASSERT_GE(uSpent, 1u);
        ASSERT_LT(uSpent, 6u) << "the burst is still going";
        const size_t uRecords = m_xWorld.axEnvironment.size() + m_xWorld.axVictimDamage.size();
        // Each round leaves one record, in the environment list for a wall or in the damage list
        // for a victim, so the sum of the two works for both cases.
        ASSERT_EQ(uRecords, uSpent);

        Talmor_Multiplayer_Game::SetMatchEnding();
        // A second of frames, longer than the 0.6 s the whole burst would take, so rounds still to
        // come would have time to show.
        for (int i = 0; i < 20; ++i)
        {
            xClock.StepFrames(1, 0.05f);
            pxSemi->Update();
        }
        const u32 uSpentAfter = 30u - pxSemi->GetRoundsInClip();
        const size_t uRecordsAfter = m_xWorld.axEnvironment.size() + m_xWorld.axVictimDamage.size();
        const u32 uState = pxSemi->GetCurrentState();
        // The match is put back before the comparisons. The results were read into locals first,
        // so the reset cannot change them.
        Talmor_Multiplayer_Game::Initialise();
        EXPECT_EQ(uSpentAfter, uSpent);
        EXPECT_EQ(uRecordsAfter, uRecords);
        EXPECT_EQ(uState, Talmor_Inventory_Item::IDLING);
    }
}

TEST_F(RangedWeaponFiringTest, RangefinderIgnoresADistanceNearAnyHeldOne)
{
    Talmor_Rangefinder xFinder;
    EXPECT_FALSE(xFinder.AddRange(10.0f, 1.0f)) << "a record of no entries stores nothing";
    // Room for three entries, so the fourth stored distance overwrites the oldest.
    xFinder.Initialise(3, 0.5f);
    const struct
    {
        f32 fDistance;
        bool bStored;
    } axSteps[] = {{10.0f, true}, {10.3f, false}, {20.0f, true}, {30.0f, true}, {10.45f, false}, {40.0f, true},
                   {10.2f, true}, {29.7f, false}};
    f32 fTime = 1.0f;
    for (const auto& x : axSteps)
    {
        fTime += 1.0f;
        EXPECT_EQ(xFinder.AddRange(x.fDistance, fTime), x.bStored) << x.fDistance;
    }
    EXPECT_EQ(xFinder.GetRange(0), 40.0f);
    EXPECT_EQ(xFinder.GetRange(1), 10.2f);
    // Slots 0 and 1 have been written a second time, so the next to go is slot 2, which holds 30.
    EXPECT_EQ(xFinder.GetNext(), 2u);
    EXPECT_FALSE(xFinder.IsDue(xFinder.GetLastTime() + 0.25f));
    EXPECT_TRUE(xFinder.IsDue(xFinder.GetLastTime() + 0.5f));
    xFinder.ToggleMode();
    EXPECT_TRUE(xFinder.IsStraightMode());
}

TEST_F(RangedWeaponFiringTest, SavesOfVersionsFourToSixReadAndOthersFail)
{
    W* pxSource = Make({});
    const struct
    {
        u32 uVersion;
        bool bRead;
        u32 uAmmoType;
        u32 uRounds;
    } axCases[] = {{4, true, 0, 30}, {5, true, 0xABCD, 30}, {6, true, 0xABCD, 7}, {3, false, AMMO, 30}, {7, false, AMMO, 30}};
    // Each version adds one field. Version 4 reads the burst length only, so the ammunition type
    // becomes 0 and the clip stays full; 5 adds the type; 6 adds the rounds, here 7. Versions 3
    // and 7 are refused and leave the weapon with its blueprint values.
    u32 uHash = RIFLE + 60;
    for (const auto& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(256, true);
        xOut << x.uVersion;
        // The qualified call writes the base item's part only. The weapon's own fields are then
        // put down by hand, so the version number can be set to any value.
        pxSource->Talmor_Inventory_Item::WriteToChunkStream(xOut);
        // Burst length, ammunition type and rounds, in the order they are read. Older versions
        // stop before the end and leave the rest unread.
        xOut << 4u << 0xABCDu << 7u;
        const u32 uSize = xOut.GetPosition();
        W* pxTarget = Make({}, ++uHash);
        // The input stream is given a pointer into this vector, which must outlive it.
        std::vector<u8> aucBytes(static_cast<const u8*>(xOut.GetBuffer()), static_cast<const u8*>(xOut.GetBuffer()) + uSize);
        Kelto_Chunk_Memory_Stream xIn(uSize, static_cast<const void*>(aucBytes.data()));
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxTarget->ReadFromChunkStream(xIn), x.bRead) << x.uVersion;
        // A refused version must also be reported, and an accepted one must not be.
        EXPECT_EQ(xCapture.Count() != 0, !x.bRead) << x.uVersion;
        EXPECT_EQ(pxTarget->GetAmmoType(), x.uAmmoType) << x.uVersion;
        EXPECT_EQ(pxTarget->GetRoundsInClip(), x.uRounds) << x.uVersion;
        EXPECT_EQ(pxTarget->GetBurstLength(), x.bRead ? 4u : 1u) << x.uVersion;
    }
    // What the weapon writes it reads back.
    Kelto_Chunk_Memory_Stream xOut(256, true);
    // Thirty less five: a clip that is not full shows that the rounds come from the stream and not
    // from the blueprint.
    pxSource->RemoveSyncAmmo(5);
    pxSource->WriteToChunkStream(xOut);
    std::vector<u8> aucBytes(static_cast<const u8*>(xOut.GetBuffer()),
                             static_cast<const u8*>(xOut.GetBuffer()) + xOut.GetPosition());
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBytes.size()), static_cast<const void*>(aucBytes.data()));
    W* pxTarget = Make({}, RIFLE + 90);
    ASSERT_TRUE(pxTarget->ReadFromChunkStream(xIn));
    EXPECT_EQ(pxTarget->GetRoundsInClip(), 25u);
    EXPECT_EQ(pxTarget->GetAmmoType(), AMMO);
}

TEST_F(RangedWeaponFiringTest, AnAIsOwnAimReplacesTheMuzzlesOnlyWhenTheyNearlyAgree)
{
    W* pxWeapon = Make({});
    const struct
    {
        f32 fDegrees;
        bool bTaken;
    } axCases[] = {{3.0f, true}, {6.0f, false}, {90.0f, false}};
    for (const auto& x : axCases)
    {
        const f32 fRadians = x.fDegrees * 3.14159265f / 180.0f;
        m_xWorld.xOwner.bHasAimDirection = true;
        // Not of unit length: the aim is normalised first.
        m_xWorld.xOwner.xAimDirection = Kelto_Vector_3(std::sin(fRadians), 0.0f, std::cos(fRadians)) * 2.0f;
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 0;
        pxWeapon->ComputeAim(xStart, xDirection, fDistance, uTarget);
        EXPECT_EQ(uTarget, 999u);
        EXPECT_EQ(fDistance, 1000.0f);
        // The muzzle points along z, so its x is 0. At 3 degrees the aim taken has an x of about
        // 0.052, and the doubled length must not show in it.
        EXPECT_NEAR(xDirection.x, x.bTaken ? std::sin(fRadians) : 0.0f, 1e-6f) << x.fDegrees;
    }
}

// A soldier the AI ignores takes its own aim for its first weapon when the headings agree
// within 10 degrees, however far it looks up or down; otherwise the aim must agree within 5.
TEST_F(RangedWeaponFiringTest, AnIgnoredActorsFirstWeaponTakesItsAimByTheHeadingWithinTenDegrees)
{
    W* pxWeapon = Make({});
    const struct
    {
        bool bIgnored;
        u32 uSlot;
        f32 fYawDegrees;
        f32 fPitchDegrees;
        bool bTaken;
    } axCases[] = {
        {true, 0, 8.0f, 0.0f, true},   {true, 0, 8.0f, 30.0f, true}, {true, 0, 12.0f, 0.0f, false},
        {true, 1, 8.0f, 0.0f, false},  {false, 0, 8.0f, 0.0f, false}, {false, 0, 3.0f, 0.0f, true},
        {true, 1, 3.0f, 0.0f, true},
    };
    for (const auto& x : axCases)
    {
        const f32 fYaw = x.fYawDegrees * 3.14159265f / 180.0f;
        const f32 fPitch = x.fPitchDegrees * 3.14159265f / 180.0f;
        m_xWorld.xOwner.bIgnoredByAI = x.bIgnored;
        m_xWorld.xOwner.bHasAimDirection = true;
        const Kelto_Vector_3 xAim(std::sin(fYaw) * std::cos(fPitch), std::sin(fPitch), std::cos(fYaw) * std::cos(fPitch));
        m_xWorld.xOwner.xAimDirection = xAim;
        pxWeapon->SetSlot(x.uSlot);
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 0;
        pxWeapon->ComputeAim(xStart, xDirection, fDistance, uTarget);
        // Height and side are both compared: a refused aim must leave the muzzle's direction in
        // both.
        EXPECT_NEAR(xDirection.y, x.bTaken ? xAim.y : 0.0f, 1e-6f)
            << x.bIgnored << " slot " << x.uSlot << " " << x.fYawDegrees << "/" << x.fPitchDegrees;
        EXPECT_NEAR(xDirection.x, x.bTaken ? xAim.x : 0.0f, 1e-6f)
            << x.bIgnored << " slot " << x.uSlot << " " << x.fYawDegrees << "/" << x.fPitchDegrees;
    }
}

// The local player aims at what its camera's ray meets; a ray that meets something behind the
// muzzle is cast again from the muzzle along the camera's axis.
TEST_F(RangedWeaponFiringTest, TheLocalPlayerAimsAtWhatItsCameraSees)
{
    W* pxWeapon = Make({});
    m_xWorld.xOwner.bClientActor = true;
    m_xWorld.xOwner.bPlayerControlled = true;
    m_xWorld.xOwner.bLocalPlayer = true;
    m_xWorld.xOwner.bHasCamera = true;
    m_xWorld.xOwner.xCameraPosition = Kelto_Vector_3(0.5f, -2.0f, -3.0f);
    // Twice unit length on purpose, so the distances below hold only if the axis is normalised.
    m_xWorld.xOwner.xCameraForward = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    const struct
    {
        const char* szCase;
        std::vector<f32> afWalls;
        Kelto_Vector_3 xAimed;
    } axCases[] = {
        {"a wall ahead", {20.0f}, {0.5f, -2.0f, 20.0f}},
        {"a wall between the camera and the muzzle", {-1.0f, 20.0f}, {0.0f, 0.0f, 20.0f}},
    };
    for (const auto& c : axCases)
    {
        m_xWorld.axWalls.clear();
        for (f32 fZ : c.afWalls)
            m_xWorld.axWalls.push_back(Wall{fZ, 0});
        Kelto_Vector_3 xStart, xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 0;
        pxWeapon->ComputeAim(xStart, xDirection, fDistance, uTarget);
        EXPECT_NEAR(xStart.x, 0.5f, 1e-5f) << c.szCase << ": the shot leaves from the camera's axis";
        EXPECT_NEAR(xStart.y, -2.0f, 1e-5f) << c.szCase;
        // The wanted direction is worked out from the start the weapon returned, so the test
        // checks that start, distance and direction fit together.
        Kelto_Vector_3 xWanted = c.xAimed - xStart;
        EXPECT_NEAR(fDistance, xWanted.Magnitude(), 1e-3f) << c.szCase;
        xWanted.Normalise();
        EXPECT_NEAR(xDirection.Dot(xWanted), 1.0f, 1e-5f) << c.szCase;
    }
}

// Near a target the camera's ray passes close to, the shot turns to the target's aim point while that
// lies inside the weapon's aim-assist cone; not when the ray already passes by the target's head, nor
// through a scope.
TEST_F(RangedWeaponFiringTest, TheAimAssistTurnsTheShotToATargetNearTheCameraRay)
{
    W* pxWeapon = Make({});
    m_xWorld.xOwner.bClientActor = true;
    m_xWorld.xOwner.bPlayerControlled = true;
    m_xWorld.xOwner.bLocalPlayer = true;
    m_xWorld.xOwner.bHasCamera = true;
    m_xWorld.xOwner.xCameraPosition = Kelto_Vector_3(0.5f, -2.0f, -3.0f);
    m_xWorld.xOwner.xCameraForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    m_xWorld.axWalls.push_back(Wall{20.0f, 0});
    const Kelto_Vector_3 xWall(0.5f, -2.0f, 20.0f);
    // The target lies one unit beside the camera's ray at a depth of 8, close enough for the
    // assist, while the wall straight ahead is at 20.
    const Kelto_Vector_3 xTarget(1.5f, -2.0f, 8.0f);
    const struct
    {
        const char* szCase;
        bool bTarget, bHead;
        Kelto_Vector_3 xHead, xAimPoint;
        bool bScoped;
        Kelto_Vector_3 xAimed;
    } axCases[] = {
        {"no target", false, false, {}, xTarget, false, xWall},
        {"a target beside the ray", true, false, {}, xTarget, false, xTarget},
        {"a head far from the ray", true, true, {1.5f, -2.5f, 8.0f}, xTarget, false, xTarget},
        {"the ray by the head", true, true, {0.55f, -2.0f, 8.0f}, xTarget, false, xWall},
        {"outside the cone", true, false, {}, {10.0f, -2.0f, 1.0f}, false, xWall},
        {"through the scope", true, false, {}, xTarget, true, xWall},
    };
    for (const auto& c : axCases)
    {
        m_xWorld.bAssistTarget = c.bTarget;
        m_xWorld.bAssistHead = c.bHead;
        m_xWorld.xAssistHead = c.xHead;
        m_xWorld.xAssistAimPoint = c.xAimPoint;
        // Aiming mode 3: scoped.
        m_xWorld.xOwner.uAimingMode = c.bScoped ? 3u : 0u;
        Kelto_Vector_3 xStart, xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 0;
        pxWeapon->ComputeAim(xStart, xDirection, fDistance, uTarget);
        Kelto_Vector_3 xWanted = c.xAimed - xStart;
        EXPECT_NEAR(fDistance, xWanted.Magnitude(), 1e-3f) << c.szCase;
        xWanted.Normalise();
        EXPECT_NEAR(xDirection.Dot(xWanted), 1.0f, 1e-5f) << c.szCase;
        // The question put to the world is checked even where the shot does not turn, as with the
        // head close by, because the head and the cone are judged after a target is found.
        if (c.bTarget && !c.bScoped)
        {
            EXPECT_EQ(m_xWorld.xAssistOrigin, m_xWorld.xOwner.xCameraPosition) << c.szCase;
            EXPECT_EQ(m_xWorld.fAssistDistance, 5.0f) << c.szCase << ": the item's aim-assist value";
            EXPECT_EQ(m_xWorld.uAssistIgnored, OWNER) << c.szCase;
        }
    }
}

TEST_F(RangedWeaponFiringTest, AShotStartsAtTheMuzzleMarkerOrElseAtTheEyesItIsAimedFrom)
{
    const u32 KEY_MUZZLE_MARKER = 0x3A2380F6;
    const u32 uSKIN_MUZZLE = 0x0001A7D2;
    const u32 uDEFAULT_MUZZLE = 0xF650EB61;
    const Kelto_Vector_3 xMarker(0.3f, -1.4f, 0.5f);
    const Kelto_Vector_3 xEyes(0.0f, -1.6f, 0.0f);
    // The owner's position differs from both the marker and the eyes, so each of the three
    // possible starts can be told apart.
    m_xWorld.xOwner.xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xWorld.uOwnerSkin = 0x5C1E0001;
    m_xWorld.axOwnerMarkers[uSKIN_MUZZLE] = xMarker;
    m_xWorld.xOwnerEyes = xEyes;
    m_xWorld.xOwnerMarkerForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    const struct Case
    {
        const char* szName;
        u32 uBlueprintMarker;
        bool bHasMarkers;
        bool bHasEyes;
        u32 uAsked;
        Kelto_Vector_3 xStart;
        u32 uReports;
    } axCases[] = {
        {"the weapon names the skin's muzzle", uSKIN_MUZZLE, true, true, uSKIN_MUZZLE, xMarker, 0},
        {"no marker on the skin: the eyes", uSKIN_MUZZLE, false, true, uSKIN_MUZZLE, xEyes, 1},
        {"no skin and no actor: the owner", uSKIN_MUZZLE, false, false, uSKIN_MUZZLE, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1},
        {"the default marker", 0, true, true, uDEFAULT_MUZZLE, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0},
    };
    for (const Case& c : axCases)
    {
        // Effects are freed between cases, so each one begins without anything kept by the weapon
        // before it.
        W::FreeEffects();
        // The hash is worked out from the case: 4 with markers and eyes, 2 with eyes only, 1 with
        // neither, and 10 for the default marker. No two cases share a blueprint.
        W* pxWeapon = c.uBlueprintMarker != 0 ? Make({Param::HashKey(KEY_MUZZLE_MARKER, c.uBlueprintMarker)}, RIFLE + 1 + c.bHasEyes + 2 * c.bHasMarkers)
                                              : Make({}, RIFLE + 10);
        m_xWorld.bOwnerHasMarkers = c.bHasMarkers;
        m_xWorld.bOwnerHasEyes = c.bHasEyes;
        m_xWorld.axMarkersAsked.clear();
        m_xWorld.axQueries.clear();
        Kelto_TestAssertCapture xReports;
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 0;
        pxWeapon->ComputeAim(xStart, xDirection, fDistance, uTarget);
        EXPECT_LT((xStart - c.xStart).Magnitude(), 1e-6f) << c.szName;
        ASSERT_FALSE(m_xWorld.axMarkersAsked.empty()) << c.szName;
        // The first marker asked for must be the blueprint's, or the default when the blueprint
        // names none.
        EXPECT_EQ(m_xWorld.axMarkersAsked[0], c.uAsked) << c.szName;
        // The traced bullet leaves from the same start.
        pxWeapon->FireBullet(xDirection);
        ASSERT_FALSE(m_xWorld.axQueries.empty()) << c.szName;
        // The aim and the trace must agree on the start; otherwise the bullet would fly parallel
        // to the line it was aimed along.
        EXPECT_LT((m_xWorld.axQueries[0].m_xStart - c.xStart).Magnitude(), 1e-6f) << c.szName;
        // The number of reports is reduced to none or some, since the aim and the shot each look
        // up the marker and may both report.
        EXPECT_EQ(xReports.Count("Unable to get marker point 0x0001A7D2 in skin 0x5C1E0001 for damage request") > 0 ? 1u : 0u,
                  c.uReports)
            << c.szName;
    }
}

TEST_F(RangedWeaponFiringTest, SpreadRecoversAfterItsDelayAndGrowsBackToTheStanceBase)
{
    // Base 2 degrees standing, 0.5 of it crouching, 4 times running; recovery and growth 1 per second;
    // a recovery delay of 1 s.
    W* pxWeapon = Make({Param::FloatKey(0xCC3922DE, 0.5f), Param::FloatKey(0x1A02BFE7, 4.0f)});
    const f32 fDegree = 3.14159265f / 180.0f;
    // Angles come from the blueprint in degrees but are kept in radians, so the base of 2 is about
    // 0.035.
    EXPECT_NEAR(pxWeapon->GetSpreadBase(), 2.0f * fDegree, 1e-6f);
    m_xWorld.xOwner.uStance = 0;
    EXPECT_NEAR(pxWeapon->GetSpreadBase(), 1.0f * fDegree, 1e-6f);
    // Stance 2 is standing and 0 crouching; movement state 2 is running. The factors apply to the
    // base: 2 × 0.5 = 1 and 2 × 4 = 8 degrees.
    m_xWorld.xOwner.uStance = 2;
    m_xWorld.xOwner.uMovementState = 2;
    EXPECT_NEAR(pxWeapon->GetSpreadBase(), 8.0f * fDegree, 1e-6f);
    m_xWorld.xOwner.uMovementState = 0;

    pxWeapon->SetSpread(2.0f * fDegree);
    pxWeapon->FireShots(2, 0.01f);
    const f32 fAfterShot = pxWeapon->GetSpread();
    // The shot adds the weapon's 1 degree to the 2 it started from.
    EXPECT_NEAR(fAfterShot, 3.0f * fDegree, 1e-6f);
    // Two halves use up the one-second delay exactly, and the spread is compared for equality: no
    // part of the second half may already count as recovery.
    pxWeapon->UpdateSpread(0.5f);
    pxWeapon->UpdateSpread(0.5f);
    EXPECT_EQ(pxWeapon->GetSpread(), fAfterShot) << "within the recovery delay";
    pxWeapon->UpdateSpread(0.01f);
    EXPECT_NEAR(pxWeapon->GetSpread(), fAfterShot - 0.01f, 1e-6f) << "recovers by the rate";
    // At 1 radian a second, ten seconds would carry the spread far below zero; it must stop at the
    // base. The same long step tests the upper end further down.
    pxWeapon->UpdateSpread(10.0f);
    EXPECT_NEAR(pxWeapon->GetSpread(), 2.0f * fDegree, 1e-6f) << "to the base, not below";
    pxWeapon->SetSpread(0.0f);
    pxWeapon->UpdateSpread(0.01f);
    EXPECT_NEAR(pxWeapon->GetSpread(), 0.01f, 1e-6f) << "grows by the rate";
    pxWeapon->UpdateSpread(10.0f);
    EXPECT_NEAR(pxWeapon->GetSpread(), 2.0f * fDegree, 1e-6f) << "not above the base";
}

TEST_F(RangedWeaponFiringTest, TheSpreadFollowsTheOwnersStanceWithoutTheWholeOwnerView)
{
    // Every gun of every client actor updates its spread every frame: the full view's lookups
    // (server actor, camera, position, side) are not wanted there.
    W* pxWeapon = Make({Param::FloatKey(0x1A02BFE7, 3.0f)});
    m_xWorld.xOwner.uStance = 2;
    const f32 fStandingBase = pxWeapon->GetSpreadBase();
    m_xWorld.xOwner.uMovementState = 2;
    const f32 fMovingBase = pxWeapon->GetSpreadBase();
    ASSERT_NEAR(fMovingBase, 3.0f * fStandingBase, 1e-6f) << "running triples the base";
    // Starts from 0, so the spread reached can come only from growing towards the moving base.
    pxWeapon->SetSpread(0.0f);
    // Reset after the calls above, so only the views built by the update itself are counted.
    m_xWorld.uOwnerViewsBuilt = 0;
    pxWeapon->UpdateSpread(10.0f);
    EXPECT_NEAR(pxWeapon->GetSpread(), fMovingBase, 1e-6f) << "grows to the base of the owner's movement";
    EXPECT_EQ(m_xWorld.uOwnerViewsBuilt, 0u);
    // The movement state is put back for whatever follows in this fixture.
    m_xWorld.xOwner.uMovementState = 0;
}

TEST_F(RangedWeaponFiringTest, WalkingAndRunningRaiseTheSpreadAtTheGrowRateNotAtOnce)
{
    // Base 2 degrees standing; walking doubles it and running triples it; growth and recovery 1
    // per second. A spread between the unscaled base and the moving one grows towards the latter.
    W* pxWeapon = Make({Param::FloatKey(0x265737ED, 2.0f), Param::FloatKey(0x1A02BFE7, 3.0f)});
    const f32 fDegree = 3.14159265f / 180.0f;
    const struct
    {
        const char* szName;
        u32 uMovementState;
        f32 fMovingBase;
    } axCases[] = {{"walking", 1, 4.0f * fDegree}, {"running", 2, 6.0f * fDegree}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xWorld.xOwner.uMovementState = x.uMovementState;
        ASSERT_NEAR(pxWeapon->GetSpreadBase(), x.fMovingBase, 1e-6f);
        // Three degrees lies above the standing base of 2 and below both moving bases, 4 and 6. An
        // update that judged by the standing base would shrink the spread here instead of growing
        // it.
        const f32 fStart = 3.0f * fDegree;
        pxWeapon->SetSpread(fStart);
        pxWeapon->UpdateSpread(0.01f);
        EXPECT_NEAR(pxWeapon->GetSpread(), fStart + 0.01f, 1e-6f) << "grows by the rate";
        pxWeapon->UpdateSpread(10.0f);
        EXPECT_NEAR(pxWeapon->GetSpread(), x.fMovingBase, 1e-6f) << "up to the moving base";
        // Stopping: the spread recovers to the standing base at the recovery rate.
        m_xWorld.xOwner.uMovementState = 0;
        pxWeapon->UpdateSpread(0.01f);
        EXPECT_NEAR(pxWeapon->GetSpread(), x.fMovingBase - 0.01f, 1e-6f) << "recovers by the rate";
        pxWeapon->UpdateSpread(10.0f);
        EXPECT_NEAR(pxWeapon->GetSpread(), 2.0f * fDegree, 1e-6f) << "to the standing base";
    }
    m_xWorld.xOwner.uMovementState = 0;
}

TEST_F(RangedWeaponFiringTest, DropCompensationLeadsAMovingTargetAndAimsAgainstGravity)
{
    m_xWorld.xOwner.xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // No gravity in the fixture's ammunition: only the lead of 100 units at 100 per second.
    W* pxStill = Make({});
    Kelto_Vector_3 xAim(0.0f, 0.0f, 100.0f);
    // The flight takes 100 / 100 = 1 s, in which a target moving at 2 a second goes 2 units to the
    // side. The aim point is changed in place.
    pxStill->CompensateBulletDrop(xAim, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(xAim.x, 2.0f, 1e-4f);
    EXPECT_NEAR(xAim.y, 0.0f, 1e-4f);
    EXPECT_NEAR(xAim.z, 100.0f, 1e-4f);

    // Gravity of -10 drops the bullet: the aim point rises by about the drop over the second of flight.
    AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO + 103, {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_GRAVITY, -10.0f)});
    W* pxDropping = Make({}, RIFLE + 5, AMMO + 103);
    xAim = Kelto_Vector_3(0.0f, 0.0f, 100.0f);
    pxDropping->CompensateBulletDrop(xAim, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // In one second a gravity of 10 drops the bullet by about 0.5 × 10 = 5. The result comes from
    // simulated steps, so a range from 3 to 6 is checked and not the exact value.
    EXPECT_GT(xAim.y, 3.0f);
    EXPECT_LT(xAim.y, 6.0f);
    EXPECT_TRUE(m_xWorld.axQueries.empty()) << "a simulation, without lines of sight";

    // Without a client actor nothing moves.
    m_xWorld.xOwner.bClientActor = false;
    xAim = Kelto_Vector_3(0.0f, 0.0f, 100.0f);
    pxDropping->CompensateBulletDrop(xAim, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(xAim.x, 0.0f);
    EXPECT_EQ(xAim.y, 0.0f);
}

TEST_F(RangedWeaponFiringTest, ScopedPredictionFindsTheImpactAndFeedsTheRangefinderInTurns)
{
    MakePlayer();
    W* pxWeapon = Make({});
    Talmor_Rangefinder xFinder;
    xFinder.Initialise(4, 0.0f);
    m_xWorld.xOwner.bHasInputHandler = true;
    m_xWorld.xOwner.uAimingMode = 3;
    m_xWorld.xOwner.pxRangefinder = &xFinder;
    // The time stays at 5 for both predictions. With an interval of 0 the finder must accept the
    // second distance all the same.
    m_xWorld.xOwner.fSyncedTime = 5.0f;
    m_xWorld.axWalls = {{120.0f, 0}};

    pxWeapon->PredictScopeImpact();
    EXPECT_NEAR(pxWeapon->GetPredictedImpact().z, 120.0f, 1e-3f);
    // The steps end at 50, 100 and the wall at 120. This turn needs no straight line.
    EXPECT_EQ(m_xWorld.axQueries.size(), 3u) << "steps of 50 up to the wall";
    EXPECT_NEAR(xFinder.GetRange(0), 120.0f, 1e-3f) << "the stepped distance first";
    EXPECT_TRUE(xFinder.IsStraightMode());

    m_xWorld.axWalls = {{290.0f, 0}};
    m_xWorld.axQueries.clear();
    pxWeapon->PredictScopeImpact();
    // Five full steps reach 250 and the sixth meets the wall at 290. The seventh query is the
    // straight ray over the whole 1000, whose distance is the one stored this time.
    ASSERT_EQ(m_xWorld.axQueries.size(), 7u) << "six steps and one straight line";
    EXPECT_EQ(m_xWorld.axQueries.back().m_fInitialMaximumRange, 1000.0f);
    EXPECT_NEAR(xFinder.GetRange(1), 290.0f, 1e-3f);
    EXPECT_FALSE(xFinder.IsStraightMode());

    // Unscoped, no prediction; without an input handler nothing at all.
    m_xWorld.xOwner.uAimingMode = 0;
    m_xWorld.axQueries.clear();
    pxWeapon->PredictScopeImpact();
    EXPECT_TRUE(m_xWorld.axQueries.empty());
}

TEST_F(RangedWeaponFiringTest, ALauncherSendsItsRoundAsAProjectileInsteadOfTracing)
{
    const u32 KEY_PROJECTILE = 0x3E123CA3;
    // Item type 5 is the launcher. It needs a projectile hash, which is what goes out in place of
    // a traced bullet.
    W* pxLauncher = Make({IntInventoryweaponRangedweaponFiring(KEY_ITEM_TYPE, 5), Param::HashKey(KEY_PROJECTILE, 0x51A70094)});
    m_xWorld.xOwner.xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    pxLauncher->FireBullet(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(m_xWorld.axQueries.empty());
    ASSERT_EQ(m_xWorld.axProjectiles.size(), 1u);
    const std::vector<u8>& auc = m_xWorld.axProjectiles[0];
    f32 af[11];
    u32 au[4];
    // Eleven floats fill the first 44 bytes: position, three zeros, a rotation of four and a
    // factor of 1. Four words follow, the first of them the projectile's hash.
    std::memcpy(af, auc.data(), sizeof(af));
    std::memcpy(au, auc.data() + 44, sizeof(au));
    EXPECT_EQ(af[0], 1.0f);
    EXPECT_EQ(af[2], 3.0f);
    EXPECT_EQ(af[3] + af[4] + af[5], 0.0f);
    // Only the unit length of the rotation is checked, so the test does not depend on the roll
    // about the direction of fire.
    EXPECT_NEAR(af[6] * af[6] + af[7] * af[7] + af[8] * af[8] + af[9] * af[9], 1.0f, 1e-5f);
    EXPECT_EQ(af[10], 1.0f);
    EXPECT_EQ(au[0], 0x51A70094u);
    EXPECT_EQ(au[1], 1u);
    EXPECT_EQ(au[2], 999u);
    EXPECT_EQ(au[3], 0u);
}

// ---------------------------------------------------------------------------
// Kills, critical zones and the score of a traced bullet

namespace
{
const u32 KEY_CRITICAL_RANGE = 0x475035BF;
const u32 WEAK_POINT_DAMAGE_TYPE = 0x3B20F7B1;

// A victim actor of another team whose hit record the bullet wrote this frame, passed clean through.
Talmor_RangedWeapon_VictimView HitRecordVictim(f32 fHealth, f32 fExitZ, std::initializer_list<u32> axZones)
{
    // A victim made to be hit: in another team, under AI control and with a record from this
    // frame, without which its zones would not count. The exit point is given by the caller,
    // usually half a unit behind the wall, and the zones are appended in order with their count.
    Talmor_RangedWeapon_VictimView x;
    x.bPhysicalObject = true;
    x.bActor = true;
    x.bAIControlled = true;
    x.uTeam = 2;
    x.fHealth = fHealth;
    x.fScore = 10.0f;
    x.bHitRecordThisFrame = true;
    x.bHasSurfaceData = true;
    x.xRecordExitPoint = Kelto_Vector_3(0.0f, 0.0f, fExitZ);
    for (u32 uZone : axZones)
        x.auZoneClasses[x.uNumZones++] = uZone;
    return x;
}
} // namespace

TEST_F(RangedWeaponFiringTest, APlayersKillIsScoredByItsFactorsAndMovesTheStreak)
{
    const struct
    {
        const char* szCase;
        f32 fHealth;
        u32 uTeam;
        bool bCounts;
        bool bDead;
        bool bKill;
    } axCases[] = {
        {"a lethal hit", 30.0f, 2, true, false, true},
        {"a hit that leaves health", 100.0f, 2, true, false, false},
        {"a victim of the shooter's own team", 30.0f, 0, true, false, false},
        {"a victim that does not count for the score", 30.0f, 2, false, false, false},
        {"a victim already dead", 30.0f, 2, true, true, false},
    };
    MakePlayer();
    W* pxWeapon = Make({Param::FloatKey(KEY_CRITICAL_RANGE, -1.0f)});
    u32 uLastShotID = 0;
    for (const auto& x : axCases)
    {
        // Standing still, struck 75 units away in a zone of class 4 to 7, and the bullet passes through.
        Talmor_RangedWeapon_VictimView xVictim = HitRecordVictim(x.fHealth, 75.5f, {5});
        xVictim.uTeam = x.uTeam;
        xVictim.bCountsForScore = x.bCounts;
        xVictim.bDead = x.bDead;
        m_xWorld.axVictims[VICTIM] = xVictim;
        m_xWorld.axWalls = {{75.0f, VICTIM}};
        m_xWorld.axVictimDamage.clear();
        // The streak is set to 2 before each shot, so a kill shows as 3, a hit without a kill as
        // 2, and a reset would show as 0.
        m_xSystem.ResetKillStreak();
        m_xSystem.IncrementKillStreak();
        m_xSystem.IncrementKillStreak();

        pxWeapon->FireBullet(FORWARD);
        const Talmor_ShotScore& r = W::GetShotScore();
        EXPECT_NE(r.uShotID, 0u) << x.szCase;
        EXPECT_NE(r.uShotID, uLastShotID) << x.szCase << ": every player shot has a new ID";
        uLastShotID = r.uShotID;
        ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u) << x.szCase;
        EXPECT_EQ(m_xWorld.axVictimDamage[0].m_uSequenceId, r.uShotID) << x.szCase;
        EXPECT_EQ(m_xWorld.axVictimDamage[0].m_fDamage, 40.0f) << x.szCase << ": no zone multiplier without responses";
        u32 uCount = 0;
        const Talmor_BulletPathEntry* axPath = pxWeapon->GetLastPath(uCount);
        // One step of 50 units, then the hit.
        ASSERT_GE(uCount, 3u);
        ASSERT_EQ(axPath[2].GetType(), TALMOR_BULLETPATH_ENTITY_HIT);
        EXPECT_EQ((axPath[2].m_uTypeAndFlags & Talmor_BulletPathEntry::FLAG_KILLED) != 0, x.bKill) << x.szCase;
        if (x.bKill)
        {
            ASSERT_EQ(r.uScoredVictims, 1u) << x.szCase;
            // Halfway between the range factor's 1 at 50 units and 20 at 100.
            EXPECT_NEAR(r.axVictims[0].fScored, 10.0f * 10.5f, 1e-3f) << x.szCase;
            EXPECT_EQ(r.axVictims[0].fMove, 1.0f) << x.szCase;
            EXPECT_NEAR(r.fTotal, 105.0f, 1e-3f) << x.szCase;
            EXPECT_EQ(m_xSystem.GetKillStreak(), 3u) << x.szCase;
        }
        else
        {
            EXPECT_EQ(r.uScoredVictims, 0u) << x.szCase;
            EXPECT_EQ(r.fTotal, 0.0f) << x.szCase;
            EXPECT_EQ(m_xSystem.GetKillStreak(), 2u) << x.szCase << ": a hit without a kill keeps the streak";
        }
    }

    // A shot into the walls alone ends the streak.
    m_xWorld.axWalls = {{30.0f, 0}};
    // No living thing is hit, so the streak of 2 left by the last case falls to 0.
    pxWeapon->FireBullet(FORWARD);
    EXPECT_EQ(m_xSystem.GetKillStreak(), 0u);
}

TEST_F(RangedWeaponFiringTest, CriticalZonesAndSpheresKillOutrightOnlyForAPlayersRecordedHit)
{
    const struct
    {
        const char* szCase;
        bool bPlayer;
        f32 fCriticalRange;
        u32 uZone;
        bool bMarkers;
        f32 fDamage;
        bool bZoneKill;
        bool bSphereB;
    } axCases[] = {
        {"head within the critical range", true, 100.0f, 10, false, 1023.0f, true, false},
        {"head beyond the critical range", true, 20.0f, 10, false, 40.0f, false, false},
        {"second critical zone, no range limit", true, -1.0f, 9, false, 1023.0f, true, false},
        {"sphere A about its marker", true, -1.0f, 3, true, 1023.0f, false, false},
        {"sphere A's zone without the marker", true, -1.0f, 4, false, 40.0f, false, false},
        {"sphere B about its marker", true, -1.0f, 1, true, 1023.0f, false, true},
        {"an AI's bullet has no critical zones", false, -1.0f, 10, false, 40.0f, false, false},
    };
    u32 uHash = RIFLE + 0x100;
    for (const auto& x : axCases)
    {
        m_xOwner.m_bPlayer = x.bPlayer;
        m_xOwner.m_bAI = !x.bPlayer;
        m_xWorld.xOwner.bPlayerControlled = x.bPlayer;
        W* pxWeapon = Make({Param::FloatKey(KEY_CRITICAL_RANGE, x.fCriticalRange)}, ++uHash);
        m_xWorld.axVictims[VICTIM] = HitRecordVictim(100.0f, 30.5f, {x.uZone});
        m_xWorld.axWalls = {{30.0f, VICTIM}};
        m_xWorld.axMarkers.clear();
        if (x.bMarkers)
        {
            // Both critical spheres lie on the bullet's way through the body.
            m_xWorld.axMarkers[0x888689A5] = Kelto_Vector_3(0.0f, 0.0f, 30.2f);
            m_xWorld.axMarkers[0x888689A4] = Kelto_Vector_3(0.0f, 0.0f, 30.2f);
        }
        m_xWorld.axVictimDamage.clear();
        pxWeapon->FireBullet(FORWARD);
        ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u) << x.szCase;
        const Talmor_EntityDamage_RequestVictim& r = m_xWorld.axVictimDamage[0];
        EXPECT_EQ(r.m_fDamage, x.fDamage) << x.szCase;
        // Flag 3 marks a kill by zone and flag 4 one by sphere B. A kill by sphere A sets neither
        // and shows only in the damage.
        EXPECT_EQ(r.m_abHitFlags[3], x.bZoneKill) << x.szCase;
        EXPECT_EQ(r.m_abHitFlags[4], x.bSphereB) << x.szCase;
    }
}

// The weapon difficulty's damage responses by zone class multiply a player's hit that does not kill outright; the
// largest of the hit's zones wins. A hit record that names no zone (a vehicle's bones are no actor's zones) keeps
// the bullet's damage, as does an AI's bullet.
TEST_F(RangedWeaponFiringTest, APlayersHitThatDoesNotKillTakesItsZonesDamageMultiplier)
{
    const u32 BULLET_TYPE = 0x51A700B1, HEAD_RESPONSE = 0x51A700B2, LIMB_RESPONSE = 0x51A700B3, DIFFICULTY = 0x51A700B4;
    // The responses are keyed by this damage type, so the ammunition must name it; the fixture's
    // standard ammunition names none.
    AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, BULLET_TYPE, {});
    AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO + 103,
                 {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_DRIFT, 0.0f),
                  Param::FloatKey(KEY_AMMO_GRAVITY, 0.0f), Param::HashKey(KEY_AMMO_DAMAGE_TYPE, BULLET_TYPE)});
    AddBlueprint(Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE, HEAD_RESPONSE, {Param::FloatKey(BULLET_TYPE, 1.5f)});
    AddBlueprint(Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE, LIMB_RESPONSE, {Param::FloatKey(BULLET_TYPE, 0.75f)});
    // The zone class groups' keys: up to 3, 4 to 7, 8, 9 (the body's, any other class, names none).
    AddBlueprint(0x7699AF20, DIFFICULTY,
                 {Param::HashKey(0xBFC56AF6, LIMB_RESPONSE), Param::HashKey(0xC8D6E744, LIMB_RESPONSE),
                  Param::HashKey(0x3596B2C8, HEAD_RESPONSE), Param::HashKey(0xF19D69E9, HEAD_RESPONSE)});
    // The difficulty is a global setting. It is put back at the end of the test, so that later
    // tests fire without multipliers.
    Talmor_Settings::SetWeaponDifficulty(DIFFICULTY);
    const struct
    {
        const char* szCase;
        bool bPlayer;
        bool bActor;
        std::vector<u32> auZones;
        f32 fDamage;
    } axCases[] = {
        {"the head's critical zone beyond the critical range", true, true, {10}, 40.0f},
        {"the second critical zone within it kills", true, true, {9}, 1023.0f},
        {"round the head", true, true, {8}, 60.0f},
        {"an arm", true, true, {6}, 30.0f},
        {"the body", true, true, {12}, 40.0f},
        {"an arm and round the head", true, true, {6, 8}, 60.0f},
        {"a record naming no zone", true, false, {}, 40.0f},
        {"an AI's bullet round the head", false, true, {8}, 40.0f},
    };
    u32 uHash = RIFLE + 0x200;
    for (const auto& x : axCases)
    {
        m_xOwner.m_bPlayer = x.bPlayer;
        m_xOwner.m_bAI = !x.bPlayer;
        m_xWorld.xOwner.bPlayerControlled = x.bPlayer;
        // Heads kill within 20 units; the body is 30 away.
        W* pxWeapon = Make({Param::FloatKey(KEY_CRITICAL_RANGE, x.auZones == std::vector<u32>{9} ? -1.0f : 20.0f)}, ++uHash,
                           AMMO + 103);
        Talmor_RangedWeapon_VictimView xVictim = HitRecordVictim(100.0f, 30.5f, {});
        xVictim.bActor = x.bActor;
        // Zones are added here and not by the helper, because a case holds them in a vector; a
        // vehicle's record stays without any.
        for (u32 uZone : x.auZones)
            xVictim.auZoneClasses[xVictim.uNumZones++] = uZone;
        m_xWorld.axVictims[VICTIM] = xVictim;
        m_xWorld.axWalls = {{30.0f, VICTIM}};
        m_xWorld.axMarkers.clear();
        m_xWorld.axVictimDamage.clear();
        pxWeapon->FireBullet(FORWARD);
        ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u) << x.szCase;
        EXPECT_FLOAT_EQ(m_xWorld.axVictimDamage[0].m_fDamage, x.fDamage) << x.szCase;
    }
    Talmor_Settings::ResetState();
}

// "Talmor.Weapon.ShowBulletPath" draws each shot's path, a line between entries and a small sphere at each, through
// the debug lines (which draw nothing on this server); off, a shot draws nothing.
TEST_F(RangedWeaponFiringTest, ShowingTheBulletPathDrawsEachShotsEntries)
{
    MakePlayer();
    W* pxWeapon = Make({});
    m_xWorld.axWalls = {{30.0f, 0}};
    // Drops a drawing left from before, so the null check below tells about this shot and not an
    // older one.
    W::ReleaseBulletPathDrawing();
    pxWeapon->FireBullet(FORWARD);
    EXPECT_EQ(W::GetBulletPathDrawing(), nullptr) << "off by default";
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Int("Talmor.Weapon.ShowBulletPath", 1));
    pxWeapon->FireBullet(FORWARD);
    const Kelto_DebugLineRender* pxDrawing = W::GetBulletPathDrawing();
    ASSERT_NE(pxDrawing, nullptr);
    u32 uCount = 0;
    pxWeapon->GetLastPath(uCount);
    ASSERT_GE(uCount, 2u);
    // A sphere of 8 by 4 segments is 8 x 4 + 8 x 3 lines; the owner's marker adds its axes, three arrows of 5.
    EXPECT_EQ(pxDrawing->GetNumLines(), (uCount - 1) + uCount * (8 * 4 + 8 * 3) + 3 * 5) << uCount << " entries";
    // The variable and the drawing are shared by all weapons, so both are cleared before the test
    // ends.
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Int("Talmor.Weapon.ShowBulletPath", 0));
    W::ReleaseBulletPathDrawing();
}

// Every hit of the local player's bullet starts its HUD kill record afresh and names the kind of kill; another
// shooter's bullets leave the record alone.
TEST_F(RangedWeaponFiringTest, TheLocalPlayersHitsRestartItsHUDKillRecordWithTheKindOfKill)
{
    const struct
    {
        const char* szCase;
        bool bLocal;
        u32 uZone;
        bool bMarkers;
        u32 uKind;
        f32 fDistanceAfter;
    } axCases[] = {
        {"a zone kill", true, 10, false, 1, 0.0f},
        {"sphere A", true, 3, true, 2, 0.0f},
        {"a hit of no kind", true, 5, false, 0, 0.0f},
        {"another player's bullet", false, 10, false, 7, 9.0f},
    };
    MakePlayer();
    u32 uHash = RIFLE + 0x200;
    for (const auto& x : axCases)
    {
        m_xWorld.xOwner.bLocalPlayer = x.bLocal;
        W* pxWeapon = Make({Param::FloatKey(KEY_CRITICAL_RANGE, 100.0f)}, ++uHash);
        m_xWorld.axVictims[VICTIM] = HitRecordVictim(100.0f, 30.5f, {x.uZone});
        m_xWorld.axWalls = {{30.0f, VICTIM}};
        m_xWorld.axMarkers.clear();
        if (x.bMarkers)
            m_xWorld.axMarkers[0x888689A5] = Kelto_Vector_3(0.0f, 0.0f, 30.2f);
        Talmor_HUDShotScore& rxRecord = Talmor_Actor_HUDHandler::ResetPendingShotScore();
        // Values a shot would not write: a restarted record loses the 9, and its kind is named
        // anew, even if only as 0.
        rxRecord.fDistance = 9.0f;
        rxRecord.uShotKind = 7;
        pxWeapon->FireBullet(FORWARD);
        EXPECT_EQ(Talmor_HUD_S().xPendingShotScore.uShotKind, x.uKind) << x.szCase;
        EXPECT_EQ(Talmor_HUD_S().xPendingShotScore.fDistance, x.fDistanceAfter) << x.szCase;
    }
    // The record is shared by the whole HUD, so the marks must not remain in it.
    Talmor_Actor_HUDHandler::ResetPendingShotScore();
}

// A recorded hit with an entry surface takes that surface's penetration costs: its material's link names the
// blueprint; without surface data the defaults apply.
TEST_F(RangedWeaponFiringTest, ARecordedHitPaysTheEntrySurfacesPenetrationCost)
{
    const u32 MATERIAL = 0x51A79DF1u;
    const u32 LINK = 0x51A79DF2u;
    const u32 MATERIAL_TYPE = 0xAC705D67u;
    const u32 KEY_ENTRY_COST = 0xD47D6827u;
    AddBlueprint(MATERIAL_TYPE, LINK, {Param::FloatKey(KEY_ENTRY_COST, 50.0f)});
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::CreateMaterialResponse(MATERIAL, &pxExisting);
    ASSERT_NE(pxResponse, nullptr);
    pxResponse->m_uBlueprintHash = LINK;
    MakePlayer();
    SetVariable("Talmor.Weapon.MinBulletVel", 0.0f);
    f32 afSpeeds[2] = {};
    u32 uHash = RIFLE + 0x300;
    for (bool bSurface : {false, true})
    {
        // A thousand health keeps the victim alive, and the exit point lies at the entry, so no
        // depth of body adds a cost of its own.
        Talmor_RangedWeapon_VictimView xVictim = HitRecordVictim(1000.0f, 10.0f, {5});
        xVictim.bHasSurfaceData = bSurface;
        xVictim.uRecordEntryMaterial = MATERIAL;
        m_xWorld.axVictims[VICTIM] = xVictim;
        m_xWorld.axWalls = {{10.0f, VICTIM}};
        W* pxWeapon = Make({Param::FloatKey(KEY_CRITICAL_RANGE, -1.0f), Param::FloatKey(KEY_MUZZLE_SPEED, 100.0f)},
                           ++uHash);
        pxWeapon->FireBullet(FORWARD);
        afSpeeds[bSurface ? 1 : 0] = pxWeapon->GetLastBulletSpeed();
    }
    // The entry alone costs 20 of 100 by default and 50 through the link: thirty more of the speed.
    EXPECT_NEAR(afSpeeds[0] - afSpeeds[1], 30.0f, 1e-3f);
    Kelto_MaterialResponse_System::Shutdown();
}

TEST_F(RangedWeaponFiringTest, AWeakPointGivesWayAndACarriedExplosiveGoesOffWhereTheBulletMetIt)
{
    MakePlayer();
    W* pxWeapon = Make({Param::FloatKey(KEY_CRITICAL_RANGE, -1.0f)});
    // A weak point: the kill damage of its own type, and the bullet ends in it.
    Talmor_RangedWeapon_VictimView xVictim;
    xVictim.bPhysicalObject = true;
    xVictim.uTeam = 2;
    xVictim.fHealth = 500.0f;
    m_xWorld.axVictims[VICTIM] = xVictim;
    m_xWorld.iWeakPart = 7;
    // A thin surface the bullet would pass at the cost of its entry alone.
    m_xWorld.axWalls = {{30.0f, VICTIM, 1, Kelto_Vector_3(0.0f, 0.0f, -1.0f), 7}};
    // The same shot twice: with -2 no part of the victim is weak, and with 7 the struck part is.
    // Only then does the damage rise to 1023 and change its type.
    for (s32 iWeakPart : {-2, 7})
    {
        m_xWorld.iWeakPart = iWeakPart;
        m_xWorld.axVictimDamage.clear();
        m_xWorld.axQueries.clear();
        pxWeapon->FireBullet(FORWARD);
        ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u);
        const bool bWeak = iWeakPart == 7;
        EXPECT_EQ(m_xWorld.axVictimDamage[0].m_fDamage, bWeak ? 1023.0f : 40.0f);
        EXPECT_EQ(m_xWorld.axVictimDamage[0].m_uDamageTypeHash == WEAK_POINT_DAMAGE_TYPE, bWeak);
        // One query means the bullet ended at the hit. On the other run it passes the thin surface
        // and has to ask again.
        EXPECT_EQ(m_xWorld.axQueries.size() == 1u, bWeak) << "a weak point takes all the bullet's energy";
    }

    // A vehicle's fuel cap: killed whatever its health, scored by its own value, and the bullet stays in it.
    m_xWorld.iWeakPart = -2;
    m_xWorld.uIntactVehicle = VICTIM;
    // The two scores differ, so the base of 7 found below must be the fuel cap's own and not the
    // victim's 99.
    m_xWorld.axVictims[VICTIM].fFuelCapScore = 7.0f;
    m_xWorld.axVictims[VICTIM].fScore = 99.0f;
    m_xWorld.axWalls = {{30.0f, VICTIM, 1, Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0x5841BB6B}};
    m_xWorld.axQueries.clear();
    m_xWorld.uEntityRecords = 0;
    pxWeapon->FireBullet(FORWARD);
    EXPECT_EQ(m_xWorld.axQueries.size(), 1u);
    EXPECT_EQ(m_xWorld.uEntityRecords, 0u) << "no exit record: the bullet did not pass";
    ASSERT_EQ(W::GetShotScore().uScoredVictims, 1u);
    EXPECT_EQ(W::GetShotScore().axVictims[0].fBase, 7.0f);
    // The vehicle is cleared, or the next shot at the same GUID would be taken for a hit on a fuel
    // cap.
    m_xWorld.uIntactVehicle = 0;

    // A scoped shot into the explosive an actor carries.
    m_xWorld.xOwner.bHasInputHandler = true;
    m_xWorld.xOwner.uAimingMode = 3;
    m_xWorld.iWeakPart = -2;
    // With 500 health the bullet's 40 could not kill, so the kill counted below comes from the
    // explosive.
    m_xWorld.axVictims[VICTIM] = HitRecordVictim(500.0f, 30.5f, {5});
    m_xWorld.axVictims[VICTIM].iRecordPartId = 4;
    // The ray struck another part than the record's: the explosive lies the part's depth along the way.
    m_xWorld.axVictims[VICTIM].fRecordPartDepth = 30.2f;
    m_xWorld.uExplosiveCarrier = VICTIM;
    m_xWorld.iExplosivePart = 4;
    m_xWorld.xExplosive.uGroupHash = 0x11;
    m_xWorld.xExplosive.uItemHash = 0x22;
    m_xWorld.xExplosive.fDamage = 250.0f;
    m_xWorld.xExplosive.fOuterRadius = 6.0f;
    m_xWorld.axWalls = {{30.0f, VICTIM}};
    m_xWorld.axVictimDamage.clear();
    // Kept as a starting value, because the shots above have already moved the streak.
    const u32 uStreak = m_xSystem.GetKillStreak();
    pxWeapon->FireBullet(FORWARD);
    ASSERT_EQ(m_xWorld.axRadial.size(), 1u);
    EXPECT_EQ(m_xWorld.axRadial[0].m_fDamage, 250.0f);
    EXPECT_EQ(m_xWorld.axRadial[0].m_fRadiusFor0PercentDamage, 6.0f);
    // The blast is centred at the depth of the recorded part, 30.2, and not at the surface the ray
    // met at 30. The path ends at the same point.
    EXPECT_NEAR(m_xWorld.axRadial[0].m_xCentre.z, 30.2f, 1e-4f);
    ASSERT_EQ(m_xWorld.axRemoved.size(), 1u);
    // The request to remove the explosive names the shooter, the carrier, the item's group and the
    // item.
    EXPECT_EQ(m_xWorld.axRemoved[0], (std::vector<u32>{OWNER, VICTIM, 0x11, 0x22}));
    ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u);
    EXPECT_EQ(m_xWorld.axVictimDamage[0].m_fDamage, 0.0f) << "the explosion does the damage, not the bullet";
    EXPECT_EQ(m_xSystem.GetKillStreak(), uStreak + 1);
    const Talmor_ShotScore& r = W::GetShotScore();
    ASSERT_EQ(r.uScoredVictims, 1u);
    EXPECT_EQ(r.axVictims[0].fBase, W::GetSharedSettings().fCarriedExplosiveScore);
    u32 uCount = 0;
    const Talmor_BulletPathEntry* axPath = pxWeapon->GetLastPath(uCount);
    ASSERT_EQ(uCount, 2u) << "the bullet ends in the explosive";
    EXPECT_NEAR(axPath[1].m_xPosition.z, 30.2f, 1e-4f);
}

TEST_F(RangedWeaponFiringTest, AnAIsShotHasNoShotIDAndScoresNothing)
{
    W* pxWeapon = Make({});
    // Ten health against 40 damage: this would be a kill worth points for a player, so the zeros
    // below are due to the shooter being an AI.
    m_xWorld.axVictims[VICTIM] = HitRecordVictim(10.0f, 30.5f, {5});
    m_xWorld.axWalls = {{30.0f, VICTIM}};
    pxWeapon->FireBullet(FORWARD);
    ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u);
    EXPECT_EQ(m_xWorld.axVictimDamage[0].m_uSequenceId, 0u);
    EXPECT_EQ(W::GetShotScore().uShotID, 0u);
    EXPECT_EQ(W::GetShotScore().fTotal, 0.0f);
}

TEST_F(RangedWeaponFiringTest, ATargetInCoverIsHarderToHitUnlessItIsEmerging)
{
    const u32 KEY_ACCURACY_SCALE = 0xC2CF3763;
    W* pxWeapon = Make({Param::FloatKey(KEY_ACCURACY_SCALE, 0.4f)});
    const struct
    {
        const char* szCase;
        bool bActor;
        u32 uMovementState;
        f32 fFactor;
    } axCases[] = {
        {"no client actor", false, 1, 1.0f},
        {"in the open", true, 0, 1.0f},
        {"in cover", true, 1, 0.4f},
        {"at a cover side", true, 12, 0.4f},
        {"emerging from cover", true, 4, 1.0f},
        {"still emerging", true, 6, 1.0f},
    };
    for (const auto& x : axCases)
    {
        Talmor_RangedWeapon_OwnerView xTarget;
        xTarget.bClientActor = x.bActor;
        xTarget.uMovementState = x.uMovementState;
        m_xWorld.axOtherActors[VICTIM] = xTarget;
        EXPECT_EQ(pxWeapon->GetTargetCoverFactor(VICTIM), x.fFactor) << x.szCase;
    }
    // A target without a position is at no distance the curve could judge.
    EXPECT_EQ(pxWeapon->GetTargetDistanceFactor(VICTIM, Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 1.0f);
}

TEST_F(RangedWeaponFiringTest, AScopedKillBeyondTheCamerasDistanceBecomesTheBulletCamerasVictim)
{
    const u32 CAMERA = 0x5C000001;
    // The camera's blueprint asks for a distance of 20, so the walls at 30 and 15 lie on either
    // side of it.
    AddBlueprint(0x4B4DE38D, CAMERA, {Param::FloatKey(0x6512250D, 20.0f)});
    const struct
    {
        const char* szCase;
        f32 fWallZ;
        bool bScoped;
        f32 fHealth;
        f32 fPredictedOffset;
        bool bProxyFits;
        bool bRecord;
        bool bCandidate;
        bool bFilmed;
    } axCases[] = {
        {"a scoped kill where the bullet meets the victim", 30.0f, true, 10.0f, 0.0f, false, true, true, true},
        {"a kill within the camera's distance", 15.0f, true, 10.0f, 0.0f, false, false, false, false},
        {"an unscoped kill", 30.0f, false, 10.0f, 0.0f, false, false, false, false},
        {"a hit that does not kill", 30.0f, true, 500.0f, 0.0f, false, true, false, false},
        {"a moving victim whose proxy fits ahead", 30.0f, true, 10.0f, 2.0f, true, true, true, true},
        {"a moving victim that cannot stand ahead", 30.0f, true, 10.0f, 2.0f, false, true, true, false},
    };
    u32 uHash = RIFLE + 0x200;
    for (const auto& x : axCases)
    {
        MakePlayer();
        m_xWorld.xOwner.bHasInputHandler = x.bScoped;
        m_xWorld.xOwner.uAimingMode = 3;
        m_xWorld.bProxyFits = x.bProxyFits;
        W* pxWeapon = Make({Param::FloatKey(0x475035BF, -1.0f)}, ++uHash);
        Talmor_RangedWeapon_VictimView xVictim = HitRecordVictim(x.fHealth, x.fWallZ + 0.5f, {5});
        xVictim.uCameraHash = CAMERA;
        xVictim.xPosition = Kelto_Vector_3(0.0f, 0.0f, x.fWallZ);
        xVictim.xPredictedPosition = Kelto_Vector_3(x.fPredictedOffset, 0.0f, x.fWallZ);
        m_xWorld.axVictims[VICTIM] = xVictim;
        m_xWorld.axWalls = {{x.fWallZ, VICTIM}};
        m_xWorld.axVictimDamage.clear();
        // The statistics are global and keep counting from one case to the next, so the difference
        // is compared and not the total.
        const s32 iScopedShots = Talmor_PlayerStats::GetGameStats().GetStat(3);
        pxWeapon->FireBullet(FORWARD);
        EXPECT_EQ(Talmor_PlayerStats::GetGameStats().GetStat(3) - iScopedShots, x.bScoped ? 1 : 0)
            << x.szCase << ": a scoped shot counts in the player's statistics";

        u32 uCount = 0;
        const Talmor_BulletPathEntry* axPath = pxWeapon->GetLastPath(uCount);
        // The hit is entry 1, since both walls lie within the first step of 50.
        const Talmor_BulletPathEntry& rxHit = axPath[1];
        ASSERT_EQ(rxHit.GetType(), TALMOR_BULLETPATH_ENTITY_HIT) << x.szCase;
        const Talmor_BulletCamVictimRecord* pxRecord = rxHit.GetCameraRecord();
        EXPECT_EQ(pxRecord != nullptr, x.bRecord) << x.szCase;
        EXPECT_EQ((rxHit.m_uTypeAndFlags & Talmor_BulletPathEntry::FLAG_BULLETCAM_CANDIDATE) != 0, x.bCandidate)
            << x.szCase;
        ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u) << x.szCase;
        // Flag 0 of the damage request tells the receiver that the kill is being filmed.
        EXPECT_EQ(m_xWorld.axVictimDamage[0].m_abHitFlags[0], x.bFilmed) << x.szCase;
        if (pxRecord)
        {
            // The record holds the focus when filmed, else where the victim stood.
            EXPECT_EQ(pxRecord->m_xPosition.x, x.bFilmed ? x.fPredictedOffset : 0.0f) << x.szCase;
            EXPECT_EQ(pxRecord->m_iPartId, -1) << x.szCase;
        }
    }
}

// The players' machines draw a shot's tracer from its trail record, except when the shot's bullet
// camera is synchronised: then the camera's own playback shows the bullet.
TEST_F(RangedWeaponFiringTest, TheTrailRecordIsSentUnlessTheChosenBulletCameraIsSynchronised)
{
    const u32 CAMERA = 0x5C000011;
    const u32 SYNCED_CAMERA = 0x5C000012;
    const u32 TRAILED_AMMO = AMMO + 103;
    AddBlueprint(0x4B4DE38D, CAMERA, {Param::FloatKey(0x6512250D, 20.0f)});
    AddBlueprint(0x4B4DE38D, SYNCED_CAMERA, {Param::FloatKey(0x6512250D, 20.0f), Param::BoolKey(0xB93A8DA4, true)});
    AddBlueprint(AMMO_BLUEPRINT_TYPE, TRAILED_AMMO,
                 {Param::FloatKey(KEY_AMMO_MAX, 40.0f), Param::FloatKey(KEY_AMMO_DRIFT, 0.0f),
                  Param::FloatKey(KEY_AMMO_GRAVITY, 0.0f), Param::HashKey(0x4C0F397C, 0x5C0000AA)});
    const struct
    {
        const char* szCase;
        bool bMultiplayer;
        u32 uCamera;
        u32 uTrails;
    } axCases[] = {
        {"a filmed kill alone", false, SYNCED_CAMERA, 1},
        {"a filmed kill in multiplayer, not synchronised", true, CAMERA, 1},
        {"a filmed kill in multiplayer, synchronised", true, SYNCED_CAMERA, 0},
        {"a shot without a camera in multiplayer", true, 0, 1},
    };
    u32 uHash = RIFLE + 0x300;
    for (const auto& x : axCases)
    {
        Talmor_Settings::SetIsSinglePlayer(!x.bMultiplayer);
        MakePlayer();
        m_xWorld.xOwner.bHasInputHandler = true;
        m_xWorld.xOwner.uAimingMode = 3;
        W* pxWeapon = Make({Param::FloatKey(0x475035BF, -1.0f)}, ++uHash, TRAILED_AMMO);
        Talmor_RangedWeapon_VictimView xVictim = HitRecordVictim(10.0f, 30.5f, {5});
        // A camera hash of 0 means that the victim has none. The kill itself is the same in all
        // cases.
        xVictim.uCameraHash = x.uCamera;
        xVictim.xPosition = Kelto_Vector_3(0.0f, 0.0f, 30.0f);
        xVictim.xPredictedPosition = xVictim.xPosition;
        m_xWorld.axVictims[VICTIM] = xVictim;
        m_xWorld.axWalls = {{30.0f, VICTIM}};
        m_xWorld.axVictimDamage.clear();
        m_xWorld.uTrails = 0;
        pxWeapon->FireBullet(FORWARD);
        ASSERT_EQ(m_xWorld.axVictimDamage.size(), 1u) << x.szCase;
        // Makes sure the camera really was chosen, or a trail sent in the second case would prove
        // nothing.
        EXPECT_EQ(m_xWorld.axVictimDamage[0].m_abHitFlags[0], x.uCamera != 0) << x.szCase << ": the camera was chosen";
        EXPECT_EQ(m_xWorld.uTrails, x.uTrails) << x.szCase;
    }
    // Single player is a global setting, put back for the tests that follow.
    Talmor_Settings::SetIsSinglePlayer(true);
}

TEST_F(RangedWeaponFiringTest, APlayersBulletIsTheCurrentShotWhileItIsTraced)
{
    W* pxWeapon = Make({});
    m_xWorld.axWalls = {{120.0f, 0}};
    pxWeapon->FireBullet(FORWARD);
    // The entry carries the name of the call. For an AI nothing is begun, so a shot left from
    // before is only cleared.
    ASSERT_EQ(m_xWorld.axCurrentShot.size(), 1u) << "an AI's bullet only clears it";
    EXPECT_EQ(m_xWorld.axCurrentShot[0].sWhat, "end");

    MakePlayer();
    m_xWorld.xOwner.bHasInputHandler = true;
    m_xWorld.xOwner.uAimingMode = 3;
    m_xWorld.axCurrentShot.clear();
    m_xWorld.axQueries.clear();
    pxWeapon->FireBullet(FORWARD);
    ASSERT_EQ(m_xWorld.axCurrentShot.size(), 2u);
    const auto& xBegin = m_xWorld.axCurrentShot[0];
    EXPECT_EQ(xBegin.sWhat, "begin");
    // The value is the number of lines of sight asked for up to that moment. Zero at the start and
    // the full count at the end show that the shot was current throughout the trace.
    EXPECT_EQ(xBegin.uValue, 0u) << "set before the first step";
    EXPECT_EQ(xBegin.fSpeed, 100.0f);
    EXPECT_TRUE(xBegin.bDetailed) << "a scoped shot of a slot-0 weapon";
    EXPECT_EQ(m_xWorld.axCurrentShot[1].sWhat, "end");
    EXPECT_EQ(m_xWorld.axCurrentShot[1].uValue, m_xWorld.axQueries.size()) << "cleared after the last step";
}
