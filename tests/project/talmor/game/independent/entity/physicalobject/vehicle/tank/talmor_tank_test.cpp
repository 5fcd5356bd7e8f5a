/*
 * Runs the server tank and its client half against the shared vehicle fixture, with blueprints
 * built in memory instead of level data. A test usually makes a server tank, changes it by damage,
 * orders or setters, and then mirrors it, so that the client tank starts from the create data of
 * that moment. Later changes reach the client half as messages or update records. Time moves only
 * when a test advances the fixture's frames, so results that depend on cooldowns or blending need
 * a Frame call followed by the client's Update.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/vehicle/talmor_vehicle_test_support.h"

using namespace talmor_vehicle_test;

namespace
{
typedef Talmor_ServerVehicle_Tank Tank;
typedef Talmor_ClientVehicle_Tank ClientTank;

// Tanks: german with guns, a commander's animations and fuel caps; russian; one of no side; one without fuel caps.
const u32 GERMAN = 0x74A0A, RUSSIAN = 0x74A0B, NEUTRAL = 0x74A0C, NO_CAPS = 0x74A0D;
// A tank whose two guns are one kind of weapon, as a level's tank may have them.
const u32 ONE_KIND_OF_GUN = 0x74A0E;
const u32 MAIN_GUN = 0x74A20, MACHINE_GUN = 0x74A21, SHELL = 0x74A30, BULLET = 0x74A31;
// These type ids group the weapon and ammunition blueprints in Blueprints(), and the two keys
// below name the parameters that those blueprints carry.
const u32 WEAPON_BLUEPRINT_TYPE = 0x9372777F, ITEM_BLUEPRINT_TYPE = 0x2D6282F8;
const u32 KEY_AMMO_TYPE = 0xA2AC3708, KEY_MAX_QUANTITY = 0x28B065EF;
const u32 HATCH = 0x74A40, FUEL_CAP_PART_0 = 0x74A50, FUEL_CAP_PART_1 = 0x74A51, CAP_CAM_0 = 0x74A52, CAP_CAM_1 = 0x74A53;
const u32 PART_BLUEPRINT = 0x74A60;

// Builds the parameters of one tank blueprint. The main gun is fixed, so passing MAIN_GUN as
// uMachineGun gives a tank whose two groups hold the same kind of weapon. The fuel cap parts and
// their cameras are listed even when bFuelCaps is false, which leaves that flag alone to decide
// whether the tank has caps.
std::vector<TestParam> TankParams(u32 uAllegiance, bool bFuelCaps, u32 uMachineGun = MACHINE_GUN)
{
    std::vector<TestParam> ax = {F(Vehicle::uMAX_HEALTH, 1000.0f),
                                 B(Vehicle::uDESTRUCTIBLE, true),
                                 H(Tank::uMAIN_GUN, MAIN_GUN),
                                 H(Tank::uMACHINE_GUN, uMachineGun),
                                 H(Tank::uHATCH_MARKER, HATCH),
                                 H(Tank::uCOMMANDER_ANIM_0, 0xC0),
                                 H(Tank::uCOMMANDER_ANIM_1, 0xC1),
                                 H(Tank::uCOMMANDER_ANIM_2, 0xC2),
                                 H(Tank::uCOMMANDER_ANIM_3, 0xC3),
                                 H(Tank::uDESTROYED_STATE, 0xD0),
                                 H(Tank::uDESTROYED_STATE_FUELCAP_0, 0xD1),
                                 H(Tank::uDESTROYED_STATE_FUELCAP_1, 0xD2),
                                 B(ClientTank::uHAS_FUEL_CAPS, bFuelCaps),
                                 H(ClientTank::uFUEL_CAP_0, FUEL_CAP_PART_0),
                                 H(ClientTank::uFUEL_CAP_1, FUEL_CAP_PART_1),
                                 H(ClientTank::uFUEL_CAP_0_BULLETCAM, CAP_CAM_0),
                                 H(ClientTank::uFUEL_CAP_1_BULLETCAM, CAP_CAM_1)};
    // A zero allegiance leaves the key out altogether instead of storing zero, so the neutral tank
    // has no such parameter.
    if (uAllegiance)
        ax.push_back(H(Tank::uALLEGIANCE_KEY, uAllegiance));
    // All parts share one blueprint, so a test can tell a part that is present from one that is
    // absent (0), but not one part from another.
    for (u32 u = 0; u < ClientTank::uNUM_PARTS; ++u)
        ax.push_back(H(ClientTank::s_auPartKeys[u], PART_BLUEPRINT));
    return ax;
}

// Adds tank, gun and ammunition blueprints to the vehicle fixture, with helpers that make a server
// tank, its client half and a client actor.
class TankTest : public VehicleFixture
{
protected:
    void TearDown() override
    {
        // The base fixture is torn down first. The weapon effects are freed through a static call
        // because they belong to no single gun, and so they would otherwise carry over into the
        // next test.
        VehicleFixture::TearDown();
        Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
    }
    std::vector<TestType> Blueprints() override
    {
        // PART_BLUEPRINT is listed without parameters so that the part keys set in TankParams name
        // a blueprint that can be found.
        const TestType xVehicles = VehicleBlueprints({
            {GERMAN, GERMAN, 0, TankParams(Kelto_GetHashID("german"), true)},
            {RUSSIAN, RUSSIAN, 0, TankParams(Kelto_GetHashID("russian"), true)},
            {NEUTRAL, NEUTRAL, 0, TankParams(0, true)},
            {NO_CAPS, NO_CAPS, 0, TankParams(Kelto_GetHashID("german"), false)},
            {ONE_KIND_OF_GUN, ONE_KIND_OF_GUN, 0, TankParams(Kelto_GetHashID("german"), true, MAIN_GUN)},
            {PART_BLUEPRINT, PART_BLUEPRINT, 0, {}},
        });
        // Each gun names its ammunition, and that name leads to the item blueprint with its cap:
        // main gun to SHELL to 20, machine gun to BULLET to 500. Both guns of ONE_KIND_OF_GUN
        // therefore draw on SHELL.
        const TestType xWeapons = {WEAPON_BLUEPRINT_TYPE,
                                   {{MAIN_GUN, MAIN_GUN, 0, {H(KEY_AMMO_TYPE, SHELL)}},
                                    {MACHINE_GUN, MACHINE_GUN, 0, {H(KEY_AMMO_TYPE, BULLET)}}}};
        const TestType xAmmo = {ITEM_BLUEPRINT_TYPE,
                                {{SHELL, SHELL, 0, {F(KEY_MAX_QUANTITY, 20.0f)}},
                                 {BULLET, BULLET, 0, {F(KEY_MAX_QUANTITY, 500.0f)}}}};
        return {xVehicles, xWeapons, xAmmo};
    }
    // Makes a tank as if its loading were finished. Tests that feed a saved record to a tank call
    // MakeVehicle directly instead, so that no PostLoadInitialise comes before the read.
    Tank* MakeTank(u32 uGuid, u32 uBlueprint, bool bBrain = true)
    {
        Tank* pxTank = MakeVehicle<Tank>(TALMOR_ENTITYCLASS_TANK, uGuid, uBlueprint, bBrain);
        pxTank->PostLoadInitialise();
        return pxTank;
    }
    // Makes the client half from the server tank's present state. Whatever the create data should
    // carry has to be set on the server tank before this call.
    ClientTank* MirrorTank(Tank& rxTank) { return Mirror<ClientTank>(rxTank, &ClientTank::Create); }
    static Talmor_ClientEntity_Actor* ClientActor(u32 uGuid)
    {
        // The constructor takes only a class id, so the guid is handed over through this static
        // setting. It has to be set before the new and put back afterwards, or the next entity
        // made could take the same guid.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        return pxActor;
    }
    static std::vector<u8> RecordBytes(const Talmor_Msg_Tank_ClientUpdate& xRecord)
    {
        // Serialise gets a bare pointer and no length, so the buffer must already have the
        // record's full size.
        std::vector<u8> auc(Talmor_Msg_Tank_ClientUpdate::uSIZE);
        xRecord.Serialise(auc.data());
        return auc;
    }
};

// Builds a hit on one part. Part keys are unsigned hashes while the field is signed, hence the
// casts at the calls; -1 stands for a hit on no particular part. The attacker's guid is fixed, as
// no test here depends on it.
Talmor_PhysicalObject_DamageRequest HitTank(f32 fAmount, s32 iPart)
{
    Talmor_PhysicalObject_DamageRequest x;
    x.m_uAttackerGuid = 7499;
    x.m_fAmount = fAmount;
    x.m_iHitPart = iPart;
    return x;
}
} // namespace

// The count depends on the allegiance and on whether the commander lives: a german tank with a
// live commander counts 5, a russian one 4, and the same russian tank with a dead commander 3.
// Without an allegiance the count is 0.
TEST_F(TankTest, TheCrewComesFromTheAllegianceAndOnlyTheCommanderIsAPassenger)
{
    struct Case
    {
        const char* szWhat;
        u32 uBlueprint;
        bool bDeadCommander;
        u32 uCount;
    };
    const Case axCases[] = {{"german", GERMAN, false, 5},
                            {"russian with a dead commander", RUSSIAN, true, 3},
                            {"russian", RUSSIAN, false, 4},
                            {"no allegiance", NEUTRAL, true, 0}};
    // Tanks take 7450 to 7453 and their commanders 7470 to 7473, so the two ranges never meet.
    u32 uGuid = 7450;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        Tank* pxTank = MakeTank(uGuid, c.uBlueprint);
        Talmor_ServerEntity_Actor* pxCommander = MakeActor(uGuid + 20, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        pxCommander->SetHealth(c.bDeadCommander ? 0.0f : 100.0f);
        // The commander is linked by guid only, and the count is read without any Update in
        // between, so it has to follow from the commander's present health.
        pxTank->SetCommanderGuid(uGuid + 20);
        EXPECT_EQ(pxTank->GetPassengerCount(), c.uCount);
        ++uGuid;
    }
    // Commander 7470 is the actor made for the first case above. Seat 1 gets another actor, so
    // that a guid found in a seat can be told from the commander's guid.
    Tank* pxTank = MakeTank(7460, GERMAN);
    pxTank->SetCommanderGuid(7470);
    Seat(*pxTank, 1, 7480);
    EXPECT_EQ(pxTank->GetPassengerGuid(1), 7480u);
    EXPECT_FALSE(pxTank->IsPassenger(7480)) << "a seated actor is no passenger of a tank";
    EXPECT_TRUE(pxTank->IsPassenger(7470));
    // The unregistered guid must not match, or a lookup with no actor behind it would count as a
    // passenger.
    EXPECT_FALSE(pxTank->IsPassenger(KELTO_GUID_UNREGISTERED));
    EXPECT_EQ(pxTank->GetNumWheels(), 0u);
}

TEST_F(TankTest, ADriverPartHitStopsTheTankWithoutDestroyingIt)
{
    // The hit costs 10 of 1000 health, so it is the part and not the damage that kills the driver.
    // The comparison with the whole list also shows that the brain gets exactly one message, the
    // order to stop.
    Tank* pxTank = MakeTank(7450, GERMAN);
    pxTank->ApplyDamage(HitTank(10.0f, (s32)Tank::uDRIVER_PART), false, false);
    EXPECT_TRUE(pxTank->IsDriverKilled());
    EXPECT_FALSE(pxTank->IsDestroyed());
    EXPECT_FLOAT_EQ(pxTank->GetHealth(), 990.0f);
    EXPECT_EQ(m_xBrain.m_ausPosted, std::vector<u16>{TALMOR_MSGID_STOP_VEHICLE});
    Talmor_Msg_Tank_ClientUpdate xRecord;
    // The driver's death must also reach the client update record, since that is how existing
    // client halves hear of it.
    xRecord.Fill(*pxTank, 0.0f, false, pxTank->GetMGAimDir(), pxTank->GetTurretAimDir(), pxTank->IsDriverKilled());
    EXPECT_EQ(xRecord.m_uDriverKilled, 1u);
    // Another part leaves the driver as he was.
    Tank* pxOther = MakeTank(7451, GERMAN);
    pxOther->ApplyDamage(HitTank(10.0f, 0x1234), false, false);
    EXPECT_FALSE(pxOther->IsDriverKilled());
}

TEST_F(TankTest, BothGunsNeverRunOutAndGoWithTheTank)
{
    Tank* pxTank = MakeTank(7450, GERMAN);
    ASSERT_NE(pxTank->GetInventorySystem(), nullptr);
    Talmor_Inventory_Item* pxMain = pxTank->GetMainGun();
    Talmor_Inventory_Item* pxMachineGun = pxTank->GetMachineGun();
    ASSERT_NE(pxMain, nullptr);
    ASSERT_NE(pxMachineGun, nullptr);
    EXPECT_EQ(pxMain->GetBlueprint(), MAIN_GUN);
    EXPECT_EQ(pxMachineGun->GetBlueprint(), MACHINE_GUN);
    Talmor_AmmoStore* pxStore = pxTank->GetInventorySystem()->GetAmmoStore();
    for (u32 uAmmo : {SHELL, BULLET})
    {
        Talmor_AmmoType* pxType = pxStore->GetOrCreateAmmoType(uAmmo);
        ASSERT_NE(pxType, nullptr);
        // The starting quantity must be above zero, or the comparison after the removals would
        // hold for an empty store too.
        const u32 uFull = pxType->GetQuantity();
        EXPECT_GT(uFull, 0u);
        // Fifty removals of 7 ask for 350 rounds, far more than the 20 shells allowed. If removal
        // counted, the shells would run out and the bullets would drop well below their start.
        for (int i = 0; i < 50; ++i)
            pxType->RemoveAmmo(7);
        EXPECT_EQ(pxType->GetQuantity(), uFull) << "ammunition " << uAmmo;
    }
    // 5000 damage against 1000 health destroys the tank, and its inventory goes with it. The item
    // and store pointers taken above are not used after this line.
    pxTank->ApplyDamage(HitTank(5000.0f, -1), false, false);
    EXPECT_TRUE(pxTank->IsDestroyed());
    EXPECT_EQ(pxTank->GetInventorySystem(), nullptr);
    EXPECT_EQ(pxTank->GetMainGun(), nullptr);
}

// A tank whose model names no gun marker shoots from above its hull, where its turret is, along
// the aim its turret or machine-gun behaviour gave it: start and direction of the shot agree.
TEST_F(TankTest, ASkinlessTanksGunsShootFromAboveTheHullAlongTheirAims)
{
    Tank* pxTank = MakeTank(7450, GERMAN);
    pxTank->SetPosition(Kelto_Vector_3(20.0f, 0.0f, 20.0f));
    // Makes the marker lookup fail for this name, which forces the guns onto their fallback start
    // point.
    m_xWorld.m_xMissingMarkers.insert(Tank::uGUN_MARKER);
    Talmor_RangedWeapon_ShotWorld::Set(nullptr);
    auto* pxMain = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxTank->GetMainGun());
    auto* pxMachineGun = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxTank->GetMachineGun());
    ASSERT_TRUE(pxMain && pxMachineGun);
    // Up is negative Y here: the tank stands at height 0 and the shot starts 1.5 above it, at
    // -1.5.
    const Kelto_Vector_3 xAbove(20.0f, -1.5f, 20.0f);
    // The aims are given with lengths 4 and 3 while the expected directions have length 1, so the
    // gun has to normalise them. A zero aim has no direction, and the tank's facing, +Z here,
    // takes its place.
    const struct Case
    {
        const char* szName;
        Kelto_Vector_3 xTurretAim;
        Kelto_Vector_3 xMGAim;
        Talmor_InventoryWeapon_RangedWeapon* pxGun;
        Kelto_Vector_3 xDirection;
    } axCases[] = {
        {"the main gun along the turret", Kelto_Vector_3(0.0f, 0.0f, -4.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), pxMain,
         Kelto_Vector_3(0.0f, 0.0f, -1.0f)},
        {"the machine gun along its own aim", Kelto_Vector_3(0.0f, 0.0f, -4.0f), Kelto_Vector_3(3.0f, 0.0f, 0.0f),
         pxMachineGun, Kelto_Vector_3(1.0f, 0.0f, 0.0f)},
        {"an unaimed gun where the tank faces", Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), pxMain,
         Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : axCases)
    {
        // Both aims are set for each case, and they differ in the first two, so a gun that read
        // the other gun's aim would fail.
        pxTank->SetTurretAimDir(c.xTurretAim);
        pxTank->SetMGAimDir(c.xMGAim);
        Kelto_TestAssertCapture xReports;
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 0;
        c.pxGun->ComputeAim(xStart, xDirection, fDistance, uTarget);
        EXPECT_LT((xStart - xAbove).Magnitude(), 1e-4f) << c.szName;
        EXPECT_LT((xDirection - c.xDirection).Magnitude(), 1e-4f) << c.szName;
    }
}

// The order to fire reaches the tank's guns' master copies (its client half on the server) as a
// request of the gun's group: only that gun fires, and it is ready for the next order, for guns
// of two kinds and for two guns of one kind.
TEST_F(TankTest, EachOrderFiresTheOrderedGunOnceAndLeavesItReady)
{
    u32 uGuid = 7450;
    for (const u32 uBlueprint : {GERMAN, ONE_KIND_OF_GUN})
    {
        SCOPED_TRACE(uBlueprint == GERMAN ? "guns of two kinds" : "two guns of one kind");
        Tank* pxTank = MakeTank(uGuid++, uBlueprint);
        ClientTank* pxClient = MirrorTank(*pxTank);
        ASSERT_NE(pxClient, nullptr);
        Talmor_Inventory_System* pxMaster = pxClient->GetInventorySystem();
        ASSERT_NE(pxMaster, nullptr);
        // The guns are looked up by group, not by blueprint, because in ONE_KIND_OF_GUN both items
        // have the blueprint MAIN_GUN. Only the group in the request tells them apart there.
        Talmor_Inventory_Item* pxMain = pxMaster->GetGroup(Tank::uMAIN_GUN_GROUP)->GetCurrentItem();
        Talmor_Inventory_Item* pxMachineGun = pxMaster->GetGroup(Tank::uMACHINE_GUN_GROUP)->GetCurrentItem();
        ASSERT_TRUE(pxMain && pxMachineGun);
        // The client half is activated and updated once before the first order, as the loop starts
        // by requiring a gun that is ready.
        pxClient->Activate();
        pxClient->Update();
        for (u32 uOrder = 0; uOrder < 3; ++uOrder)
        {
            SCOPED_TRACE(uOrder);
            ASSERT_TRUE(pxMain->IsReadyToUse());
            const u32 uRounds = pxMain->GetRoundsInMagazine();
            // The words are the group, the weapon's blueprint and the usage type in the second
            // byte: 3u << 8 is read back below as usage type 3.
            EXPECT_TRUE(Hand(*pxClient, TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE,
                             Words({Tank::uMAIN_GUN_GROUP, MAIN_GUN, 3u << 8}), pxTank->GetGuid(), (f32)uOrder));
            EXPECT_TRUE(pxMain->IsUsing(false));
            EXPECT_FALSE(pxMachineGun->IsUsing(false)) << "the machine gun was not ordered";
            // Waits at most 60 frames of 1/30 second, which is two seconds of game time. The loop
            // also ends when that time is used up, so the check after it is what reports a gun
            // that never became ready.
            for (int i = 0; i < 60 && !pxMain->IsReadyToUse(); ++i)
            {
                Frame(1.0 / 30.0);
                pxClient->Update();
            }
            EXPECT_TRUE(pxMain->IsReadyToUse());
            EXPECT_EQ(pxMain->GetLastUsageType(), 3u);
            EXPECT_EQ(pxMain->GetRoundsInMagazine(), uRounds) << "a tank's guns never run out";
        }
    }
}

// Attaching needs three things: a commander on the server, the client tank and the commander's
// client actor. They are added one by one with an Update after each, because Update is where the
// tank tries again.
TEST_F(TankTest, TheCommanderGoesIntoTheHatchOnceBothClientHalvesExist)
{
    Tank* pxTank = MakeTank(7450, GERMAN);
    Talmor_ServerEntity_Actor* pxCommander = MakeActor(7460, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxCommander->SetHealth(100.0f);
    pxTank->SetCommanderGuid(7460);
    pxTank->Update();
    EXPECT_FALSE(pxTank->IsCommanderAttached());
    ClientTank* pxClient = MirrorTank(*pxTank);
    ASSERT_NE(pxClient, nullptr);
    pxTank->Update();
    EXPECT_FALSE(pxTank->IsCommanderAttached()) << "the commander's client actor is still missing";
    ClientActor(7460);
    pxTank->Update();
    EXPECT_TRUE(pxTank->IsCommanderAttached());
    // Attaching also changes the commander himself: he gets the tank's guid and the tank
    // commander's control flag.
    EXPECT_EQ(pxCommander->GetVehicleGuid(), 7450u);
    EXPECT_TRUE(pxCommander->GetControlModeFlags() & Tank::uTANK_COMMANDER_FLAG);

    // Emerge orders go on to the commander and the client tank only while the commander is there.
    EXPECT_TRUE(Hand(*pxTank, TALMOR_MSGID_COMMANDER_EMERGE, {}));
    // No actor with guid 7461 is made in this test, so the order has nobody to go to, yet it must
    // still count as handled.
    pxTank->SetCommanderGuid(7461);
    EXPECT_TRUE(Hand(*pxTank, TALMOR_MSGID_COMMANDER_UNEMERGE, {}));
}

// The server tank holds no cap keys of its own and answers 0 until its client half exists. An
// index beyond the two caps gives 0 as well.
TEST_F(TankTest, TheFuelCapKeysComeFromTheClientTankAndPickTheWreckState)
{
    Tank* pxTank = MakeTank(7450, GERMAN);
    EXPECT_EQ(pxTank->GetFuelCapPartKey(0), 0u) << "no client tank yet";
    ASSERT_NE(MirrorTank(*pxTank), nullptr);
    EXPECT_EQ(pxTank->GetFuelCapPartKey(0), 0x15183612u);
    EXPECT_EQ(pxTank->GetFuelCapPartKey(1), 0x8E44ED71u);
    EXPECT_EQ(pxTank->GetFuelCapPartKey(2), 0u);
    // The bool says whether a fuel cap caused the wreck, and the index counts only then: false
    // gives the plain state 0xD0, true with cap 0 gives 0xD1 and with cap 1 gives 0xD2.
    EXPECT_EQ(pxTank->GetDestroyedContainerState(false, 0), 0xD0u);
    EXPECT_EQ(pxTank->GetDestroyedContainerState(true, 0), 0xD1u);
    EXPECT_EQ(pxTank->GetDestroyedContainerState(true, 1), 0xD2u);
    // Drops the messages sent so far, so that those collected below come from the fatal hit.
    TakeSent();
    // The part is the key of cap 0, and the hit alone is enough to destroy the tank. The message
    // therefore carries cap index 0 in its first word.
    pxTank->ApplyDamage(HitTank(5000.0f, (s32)0x15183612), false, false);
    const std::vector<SentMessage> axFuelCap = OfID(TakeSent(), TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP);
    ASSERT_EQ(axFuelCap.size(), 1u);
    EXPECT_EQ(Word(axFuelCap[0], 0), 0u);
}

// Builds older records out of a freshly written one: the shared vehicle part stays as it is, and
// the version number and the tank's own tail are replaced.
TEST_F(TankTest, RecordsOfEveryVersionAndBothLayoutsOfVersionFive)
{
    Tank* pxSaved = MakeTank(7450, GERMAN);
    pxSaved->SetCommanderGuid(7466);
    pxSaved->ApplyDamage(HitTank(1.0f, (s32)Tank::uDRIVER_PART), false, false);
    const std::vector<u8> aucWritten = Chunk(*pxSaved);
    // The writer's tail: flag 1, the commander, the dropped bool (false), the driver flag, flag 2.
    const size_t uTail = aucWritten.size() - 8;
    ASSERT_EQ(aucWritten[uTail], 1u);
    ASSERT_EQ(aucWritten[uTail + 5], 0u);
    ASSERT_EQ(aucWritten[uTail + 6], 1u);
    ASSERT_EQ(aucWritten[uTail + 7], 0u);
    // Leaves out the four version bytes at the front and the tail at the end; Record() supplies
    // both anew.
    const std::vector<u8> aucHead(aucWritten.begin() + 4, aucWritten.begin() + uTail);
    // Joins a version number, the shared head and a given tail into one record.
    auto Record = [&](u32 uVersion, std::vector<u8> aucTail) {
        std::vector<u8> auc(4);
        std::memcpy(auc.data(), &uVersion, 4);
        auc.insert(auc.end(), aucHead.begin(), aucHead.end());
        auc.insert(auc.end(), aucTail.begin(), aucTail.end());
        return auc;
    };
    // The bytes of commander 7538 (0x1D72), lowest first. It differs from the 7466 in the written
    // record, so a value left over from there would show.
    const u8 G0 = 0x72, G1 = 0x1D, G2 = 0, G3 = 0;
    struct Case
    {
        const char* szWhat;
        std::vector<u8> aucRecord;
        bool bFlag1;
        u32 uCommander;
        bool bDriverKilled;
        bool bFlag2;
    };
    // The two layouts of version 5 have tails of 8 and 7 bytes and must load alike. Version 4 has
    // no flag 2, version 3 has one bool that is read and thrown away, version 2 ends after the
    // commander, and version 1 holds flag 1 alone and leaves the commander at 999.
    const Case axCases[] = {
        {"as written", aucWritten, true, 7466, true, false},
        {"v5 with the dropped bool", Record(5, {0, G0, G1, G2, G3, 1, 1, 1}), false, 7538, true, true},
        {"v5 without it", Record(5, {0, G0, G1, G2, G3, 1, 1}), false, 7538, true, true},
        {"v4", Record(4, {1, G0, G1, G2, G3, 0, 1}), true, 7538, true, false},
        {"v3 drops its last bool", Record(3, {1, G0, G1, G2, G3, 1}), true, 7538, false, false},
        {"v2", Record(2, {0, G0, G1, G2, G3}), false, 7538, false, false},
        {"v1", Record(1, {0}), false, 999, false, false},
    };
    u32 uGuid = 7451;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Each record goes into a new tank, so nothing read in an earlier case can make a later
        // one pass.
        Tank* pxLoaded = MakeVehicle<Tank>(TALMOR_ENTITYCLASS_TANK, uGuid++, GERMAN);
        Read(*pxLoaded, c.aucRecord);
        EXPECT_EQ(pxLoaded->GetSavedFlag1(), c.bFlag1);
        EXPECT_EQ(pxLoaded->GetCommanderGuid(), c.uCommander);
        EXPECT_EQ(pxLoaded->IsDriverKilled(), c.bDriverKilled);
        EXPECT_EQ(pxLoaded->GetSavedFlag2(), c.bFlag2);
        EXPECT_EQ(pxLoaded->GetBlueprintHash(), GERMAN);
    }
}

TEST_F(TankTest, ATankSavedWithItsDriverKilledLoadsSoFromItsPaddedEntityChunk)
{
    // The entity chunk pads the tank's record to four bytes, as level data and save blocks hold it;
    // the reader gets the padded body, as the loader hands it over.
    struct Case
    {
        u32 uCommander;
        bool bDriverKilled;
    };
    // The two layouts of version 5 differ by a single byte, and padding can add up to three, so
    // the body's length alone does not tell them apart. Both driver states are tried, and a tank
    // without a real commander as well.
    const Case axCases[] = {{7466, true}, {7466, false}, {999, true}};
    // Each case uses two guids, one for the saved tank and one for the loaded tank. Three cases
    // take 7460 to 7465, just short of commander 7466.
    u32 uGuid = 7460;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.bDriverKilled ? "driver killed" : "driver alive");
        Tank* pxSaved = MakeTank(uGuid++, GERMAN);
        pxSaved->SetCommanderGuid(c.uCommander);
        if (c.bDriverKilled)
            pxSaved->ApplyDamage(HitTank(1.0f, (s32)Tank::uDRIVER_PART), false, false);
        ASSERT_EQ(pxSaved->IsDriverKilled(), c.bDriverKilled);
        Kelto_Chunk_Memory_Stream xChunk(512, true);
        ASSERT_TRUE(Kelto_Chunk_Entity::WriteToChunkStream(pxSaved, xChunk));
        ASSERT_EQ(xChunk.GetPosition() % 4, 0u);
        // The body starts after the chunk's own record and runs to the write position, so it
        // includes the padding.
        const std::vector<u8> aucBody(xChunk.GetBuffer() + Kelto_Chunk_Entity::RECORD_SIZE,
                                      xChunk.GetBuffer() + xChunk.GetPosition());
        Tank* pxLoaded = MakeVehicle<Tank>(TALMOR_ENTITYCLASS_TANK, uGuid++, GERMAN);
        Read(*pxLoaded, aucBody);
        EXPECT_EQ(pxLoaded->IsDriverKilled(), c.bDriverKilled);
        EXPECT_EQ(pxLoaded->GetCommanderGuid(), c.uCommander);
        EXPECT_TRUE(pxLoaded->GetSavedFlag1());
        EXPECT_FALSE(pxLoaded->GetSavedFlag2());
    }
}

// Follows the create data from server to client for three tanks: one with fuel caps, one without
// and a wreck.
TEST_F(TankTest, TheClientTankReadsTheCreateDataAndBuildsItsParts)
{
    Tank* pxTank = MakeTank(7450, GERMAN);
    // The animation time and the driver's death are set before the mirroring, since the client
    // tank is checked without any further update.
    pxTank->SetTimeToPlayTurretAnimUntil(0.75f);
    pxTank->ApplyDamage(HitTank(1.0f, (s32)Tank::uDRIVER_PART), false, false);
    ClientTank* pxClient = MirrorTank(*pxTank);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(ClientTank::FindByGUID(7450), pxClient);
    EXPECT_EQ(ClientVehicle::FindByGUID(7450), pxClient);
    EXPECT_FLOAT_EQ(pxClient->GetTimeToPlayTurretAnimUntil(), 0.75f);
    EXPECT_TRUE(pxClient->IsDriverKilled());
    EXPECT_FALSE(pxClient->IsDestroyed());
    ASSERT_NE(pxClient->GetInventorySystem(), nullptr);
    EXPECT_NE(pxClient->GetInventorySystem()->GetCurrentItem(ClientTank::uMAIN_GUN_GROUP), nullptr);
    for (u32 u = 0; u < ClientTank::uNUM_PARTS; ++u)
        EXPECT_EQ(pxClient->GetPartBlueprint(u), PART_BLUEPRINT) << u;
    EXPECT_TRUE(pxClient->IsFuelCapPart(FUEL_CAP_PART_1));
    EXPECT_EQ(pxClient->GetBulletCamBlueprintForPart(FUEL_CAP_PART_0), CAP_CAM_0);
    EXPECT_EQ(pxClient->GetBulletCamBlueprintForPart(FUEL_CAP_PART_1), CAP_CAM_1);
    // A part that is no fuel cap has no bullet camera and gives 0.
    EXPECT_EQ(pxClient->GetBulletCamBlueprintForPart(0x1234), 0u);

    Tank* pxPlain = MakeTank(7451, NO_CAPS);
    ClientTank* pxPlainClient = MirrorTank(*pxPlain);
    ASSERT_NE(pxPlainClient, nullptr);
    // Only parts 0, 1 and 6 remain on a tank without fuel caps. The blueprint names a part for
    // every key, so the others are left out because of the flag and not for want of data.
    for (u32 u = 0; u < ClientTank::uNUM_PARTS; ++u)
        EXPECT_EQ(pxPlainClient->GetPartBlueprint(u), (u == 0 || u == 1 || u == 6) ? PART_BLUEPRINT : 0u) << u;
    // The cap hashes are still in this tank's blueprint, so the flag has to be tested before the
    // hashes. Zero is tried too, so that an unset hash cannot pass for a cap.
    for (u32 uHash : {FUEL_CAP_PART_0, FUEL_CAP_PART_1, 0u})
    {
        EXPECT_FALSE(pxPlainClient->IsFuelCapPart(uHash));
        EXPECT_EQ(pxPlainClient->GetBulletCamBlueprintForPart(uHash), 0u);
    }

    // A destroyed tank's data carries no inventory and makes none.
    Tank* pxWreck = MakeTank(7452, GERMAN);
    pxWreck->ApplyDamage(HitTank(5000.0f, -1), false, false);
    ClientTank* pxWreckClient = MirrorTank(*pxWreck);
    ASSERT_NE(pxWreckClient, nullptr);
    EXPECT_TRUE(pxWreckClient->IsDestroyed());
    EXPECT_EQ(pxWreckClient->GetInventorySystem(), nullptr);
    EXPECT_EQ(pxWreckClient->GetPartBlueprint(0), 0u);
}

// Each record carries both a velocity of 4 and a turn rate of 0.5. In modes 1 and 2 the tracks run
// against each other at equal speed, so the velocity has no part in it. In modes 0 and 4 both
// tracks run at the velocity and the turn rate does not show.
TEST_F(TankTest, TrackSpeedsTurnOnTheSpotInTheTurningModes)
{
    ClientTank* pxClient = MirrorTank(*MakeTank(7450, GERMAN));
    ASSERT_NE(pxClient, nullptr);
    struct Case
    {
        u32 uMode;
        f32 fLeft;
        f32 fRight;
    };
    for (const Case& c : {Case{2, 0.3183f, -0.3183f}, Case{1, 0.3183f, -0.3183f}, Case{0, 4.0f, 4.0f}, Case{4, 4.0f, 4.0f}})
    {
        Talmor_Msg_Tank_ClientUpdate xRecord;
        xRecord.m_xVehicle.m_eMovementMode = c.uMode;
        xRecord.m_xVehicle.m_fVelocity = 4.0f;
        xRecord.m_xVehicle.m_fAngVelocity = 0.5f;
        pxClient->ApplyTankUpdate(xRecord, Kelto_Timers::GetSyncedTime(), false);
        EXPECT_NEAR(pxClient->GetLeftSideSpeed(), c.fLeft, 1e-3f) << c.uMode;
        EXPECT_NEAR(pxClient->GetRightSideSpeed(), c.fRight, 1e-3f) << c.uMode;
    }
}

// A request is kept only if it would change the commander's place: going in needs him out, and
// coming out needs him in. Reaching the place clears the request, and a request without effect
// still counts as handled.
TEST_F(TankTest, EmergeRequestsFollowTheCommandersPlace)
{
    ClientTank* pxClient = MirrorTank(*MakeTank(7450, GERMAN));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(Hand(*pxClient, TALMOR_MSGID_COMMANDER_UNEMERGE, {}));
    EXPECT_FALSE(pxClient->IsCommanderUnemergeRequested()) << "not out: nothing to go back in from";
    EXPECT_TRUE(Hand(*pxClient, TALMOR_MSGID_COMMANDER_EMERGE, {}));
    EXPECT_TRUE(pxClient->IsCommanderEmergeRequested());
    pxClient->SetCommanderEmerged(true);
    EXPECT_FALSE(pxClient->IsCommanderEmergeRequested());
    EXPECT_TRUE(Hand(*pxClient, TALMOR_MSGID_COMMANDER_EMERGE, {}));
    EXPECT_FALSE(pxClient->IsCommanderEmergeRequested()) << "already out: changes nothing";
    EXPECT_TRUE(pxClient->IsCommanderEmerged());
    EXPECT_TRUE(Hand(*pxClient, TALMOR_MSGID_COMMANDER_UNEMERGE, {}));
    EXPECT_TRUE(pxClient->IsCommanderUnemergeRequested());
}

TEST_F(TankTest, ARecordWithoutKnowledgeRaisesTheVisionTimerAtOnceWhileALowerOneIsBlended)
{
    // The synced clock is running when the tank is made.
    Frame(1.0);
    ClientTank* pxClient = MirrorTank(*MakeTank(7450, GERMAN));
    ASSERT_NE(pxClient, nullptr);
    // Records hold vision timers by player slot while GetVisionTimer takes a player's guid. This
    // links PLAYER_A to slot 0, which Send fills.
    Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER_A)->SetPlayerSlot(0);
    EXPECT_EQ(pxClient->GetVisionTimer(PLAYER_A), ClientVehicle::fNO_VISION) << "a new tank sees nobody";
    EXPECT_EQ(pxClient->GetVisionTimer(5), ClientVehicle::fNO_VISION);

    // Sends an update record with the given timer in slot 0 and 100 in slot 1, stamped with the
    // synced time of the moment. A sent 100 reads back as fNO_VISION.
    auto Send = [&](f32 fTimer) {
        Talmor_Msg_Tank_ClientUpdate xRecord;
        xRecord.SetVisionTimer(fTimer, 0);
        xRecord.SetVisionTimer(100.0f, 1);
        Hand(*pxClient, KELTO_MSG_CLIENTUPDATE, RecordBytes(xRecord), 7450, Kelto_Timers::GetSyncedTime());
    };
    Frame(1.0);
    Send(20.0f);
    // Half a second is too short for the blend to end, so the timer must lie strictly between 20
    // and fNO_VISION.
    Frame(0.5);
    pxClient->Update();
    const f32 fBlending = pxClient->GetVisionTimer(PLAYER_A);
    EXPECT_LT(fBlending, ClientVehicle::fNO_VISION);
    EXPECT_GT(fBlending, 20.0f) << "glides from the old value";
    Frame(1.0);
    Send(20.0f);
    // Three seconds leave the blend time to finish, so the timer settles on the sent value.
    Frame(3.0);
    pxClient->Update();
    EXPECT_NEAR(pxClient->GetVisionTimer(PLAYER_A), 20.0f, 1e-3f);
    Send(100.0f);
    // Only a hundredth of a second passes, far too little for a blend, so the rise back to
    // fNO_VISION must skip blending.
    Frame(0.01);
    pxClient->Update();
    EXPECT_EQ(pxClient->GetVisionTimer(PLAYER_A), ClientVehicle::fNO_VISION) << "losing sight shows at once";
    // This getter takes a slot, not a guid. Slot 1 was sent 100 in each record and so never left
    // fNO_VISION.
    EXPECT_EQ(pxClient->GetInterpolatedVisionTimer(1), ClientVehicle::fNO_VISION);
}
