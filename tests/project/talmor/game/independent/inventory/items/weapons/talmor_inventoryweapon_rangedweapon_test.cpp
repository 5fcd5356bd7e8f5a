/*
 * Builds ranged weapons from small in-memory blueprints and checks what the weapon holds
 * afterwards: converted units, fallback values, slot, markers, shared settings and the client
 * effects handler. Each test registers its blueprints first and then calls Make, because a weapon
 * reads its blueprint while it is being created. The shared settings and effects are static state
 * of the weapon class, so the fixture resets them around every test. Two kinds of absence are kept
 * apart: a blueprint that lacks a key and a blueprint that does not exist give different values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"

using namespace talmor_inventory_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon W;
const u32 INVENTORYWEAPON_RANGEDWEAPON_OWNER = 4400;
const u32 INVENTORYWEAPON_RANGEDWEAPON_RIFLE = 0x5151AAAA;

// A blueprint value is found by its numeric key alone. A key that differs from the one the weapon
// looks up raises no error here; the value just reads as missing and takes its default.
const u32 INVENTORYWEAPON_RANGEDWEAPON_KEY_ITEM_TYPE = 0x51DDE356;
const u32 INVENTORYWEAPON_RANGEDWEAPON_KEY_SPREAD_MIN = 0x42091245;
const u32 INVENTORYWEAPON_RANGEDWEAPON_KEY_SPREAD_BASE = 0x05A4D784;
const u32 INVENTORYWEAPON_RANGEDWEAPON_KEY_RATE = 0xAAB7656D;
const u32 INVENTORYWEAPON_RANGEDWEAPON_KEY_PELLETS = 0xBDF7C4B3;
const u32 INVENTORYWEAPON_RANGEDWEAPON_KEY_CLIP = 0x1DFDA195;
const u32 KEY_RECOIL = 0xE9CB929E;
const u32 KEY_MULTIKILL = 0x3B4A62E9;
const u32 KEY_SCORE_UNIT = 0x5E67CC59;

// Builds an integer parameter by filling the aggregate directly: the 'i' tag selects the fourth
// field as the value, and the zeros fill the fields of other kinds. The order must match the
// declaration of Param.
Param IntInventoryweaponRangedweapon(u32 uKey, s32 i) { return Param{uKey, 'i', 0, i, 0.0f}; }

class TalmorRangedWeaponTest : public ::testing::Test
{
protected:
    // Settings and effects outlive a single weapon, so values read by an earlier test would
    // otherwise still count as read here and the new blueprint would be ignored.
    void SetUp() override
    {
        W::ResetSharedSettings();
        W::ClearEffects();
    }
    void TearDown() override
    {
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
    }
    // A weapon of the group; a second weapon of one hash is not taken by the group and is kept here.
    W* Make(u32 uHash)
    {
        // The group is asked which weapon it holds under the hash. If it is another one, nobody
        // else owns the new weapon, so it goes into m_apxLoose; storing a weapon the group did
        // take would give it two owners.
        W* pxWeapon = W::Create(m_pxGroup, uHash);
        if (m_pxGroup->GetItem(uHash) != pxWeapon)
            m_apxLoose.emplace_back(pxWeapon);
        return pxWeapon;
    }

    std::vector<std::unique_ptr<W>> m_apxLoose;

    // The system takes the owner's address and the group takes the system's, so this declaration
    // order matters: each object must exist before the one that points at it.
    TestOwner m_xOwner{INVENTORYWEAPON_RANGEDWEAPON_OWNER, ClientSide(), nullptr};
    Talmor_Inventory_System m_xSystem{&m_xOwner};
    Talmor_Inventory_Group* m_pxGroup =
        new Talmor_Inventory_Group(&m_xSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
};
} // namespace

TEST_F(TalmorRangedWeaponTest, BlueprintValuesAndTheDefaultsOfMissingOnes)
{
    // The maximum spread, pellet count and rate of fire are left out on purpose, so one weapon
    // shows both values that were read and values that were defaulted.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE,
                 {Param::FloatKey(INVENTORYWEAPON_RANGEDWEAPON_KEY_SPREAD_MIN, 1.0f), Param::FloatKey(INVENTORYWEAPON_RANGEDWEAPON_KEY_SPREAD_BASE, 2.0f), IntInventoryweaponRangedweapon(INVENTORYWEAPON_RANGEDWEAPON_KEY_CLIP, 30),
                  IntInventoryweaponRangedweapon(INVENTORYWEAPON_RANGEDWEAPON_KEY_ITEM_TYPE, 1)});
    W* pxRifle = Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    // Degrees in data, radians in the weapon.
    EXPECT_NEAR(pxRifle->GetSpreadMin(), 0.01745f, 1e-5f);
    // The base of 2 degrees is 2 x 0.01745 = 0.0349 and stays above the defaulted maximum of 1
    // degree, so loading does not clamp the base to the maximum.
    EXPECT_NEAR(pxRifle->GetSpreadBaseValue(), 0.0349f, 1e-4f);
    EXPECT_NEAR(pxRifle->GetSpreadMax(), 0.01745f, 1e-5f) << "a missing maximum reads 1 degree";
    // No pellet count: shots that use ammunition and fire nothing.
    EXPECT_EQ(pxRifle->GetPelletsPerShot(), 0u);
    // No rate of fire: after one shot the next never comes.
    EXPECT_EQ(pxRifle->GetRateOfFire(), 0.0f);
    EXPECT_TRUE(std::isinf(pxRifle->GetTimeBetweenShots()));
    EXPECT_EQ(pxRifle->GetClipSize(), 30u);
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 30u) << "a new weapon starts full";
    EXPECT_EQ(pxRifle->GetSyncQuantity(), 30u) << "item messages carry the magazine";
    EXPECT_EQ(pxRifle->GetMuzzleSpeed(), 300.0f);
    EXPECT_EQ(pxRifle->GetProjectileHash(), 3u);
    EXPECT_EQ(pxRifle->GetSlot(), 0u);
    EXPECT_FALSE(pxRifle->IsEmpty());
    EXPECT_TRUE(pxRifle->IsFull());
    // Taking 40 from 30 must stop at 0; the count is unsigned, and a plain subtraction would wrap
    // to a huge number. Adding 50 then stops at the clip size of 30.
    pxRifle->RemoveSyncAmmo(40);
    EXPECT_TRUE(pxRifle->IsEmpty());
    EXPECT_EQ(pxRifle->AddSyncAmmo(50), 30u) << "a magazine holds what it holds";
}

TEST_F(TalmorRangedWeaponTest, TheSlotComesFromTheItemType)
{
    // Types 1, 2 and 11 have slots of their own. Type 7 and an explicit 0 both land in slot 2, the
    // fallback for types without one.
    const struct
    {
        s32 iType;
        u32 uSlot;
    } axCases[] = {{1, 0}, {2, 1}, {11, 3}, {7, 2}, {0, 2}};
    u32 uHash = INVENTORYWEAPON_RANGEDWEAPON_RIFLE;
    for (const auto& x : axCases)
    {
        // The hash is raised before use, so each case gets its own blueprint and its own weapon in
        // the group.
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, ++uHash, {IntInventoryweaponRangedweapon(INVENTORYWEAPON_RANGEDWEAPON_KEY_ITEM_TYPE, x.iType)});
        EXPECT_EQ(Make(uHash)->GetSlot(), x.uSlot) << "item type " << x.iType;
    }
}

TEST_F(TalmorRangedWeaponTest, AMissingBlueprintKeepsTheConstructorValues)
{
    // The capture collects the asserts so the test can read them. Two are expected, as the ranged
    // weapon and its base class each look for the blueprint and report its absence. The hash is
    // printed in decimal: 0x0BADBEEF is 195935983.
    Kelto_TestAssertCapture xCapture;
    W* pxWeapon = Make(0x0BADBEEF);
    EXPECT_TRUE(xCapture.Has("Talmor_InventoryWeapon_RangedWeapon::InitialiseFromBlueprint - cannot find blueprint "
                             "195935983 to initialise from."))
        << xCapture.Text();
    EXPECT_TRUE(xCapture.Has("Talmor_InventoryItem_Weapon::InitialiseFromBlueprint - cannot find blueprint 195935983 "
                             "to initialise from."));
    EXPECT_EQ(pxWeapon->GetClipSize(), 10u);
    EXPECT_EQ(pxWeapon->GetRoundsInClip(), 10u);
    EXPECT_EQ(pxWeapon->GetMuzzleSpeed(), 300.0f);
    // Compare the first test: a blueprint without these keys gives 0 pellets and a rate of 0,
    // while no blueprint at all leaves the constructor's 1 and 1.
    EXPECT_EQ(pxWeapon->GetPelletsPerShot(), 1u);
    EXPECT_EQ(pxWeapon->GetRateOfFire(), 1.0f);
    EXPECT_EQ(pxWeapon->GetDamage(), 50.0f);
    EXPECT_EQ(pxWeapon->GetNearRadius(), 3.0f);
    EXPECT_EQ(pxWeapon->GetHolsterMarker(), Talmor_InventoryItem_Weapon::uDEFAULT_HOLSTER_MARKER);
}

TEST_F(TalmorRangedWeaponTest, MarkersComeFromTheAttachmentBlueprintWhereItHasThem)
{
    const u32 ATTACHMENT = 0xA1A1;
    AddBlueprint(Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE, ATTACHMENT,
                 {Param::HashKey(0x0E875596, 0x1111), Param::HashKey(0x4ACBC97F, 0x3333)});
    // The weapon blueprint only names the attachment blueprint; the markers are read from that
    // second one. It gives two of the three markers, so the hand marker shows the fallback.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE, {Param::HashKey(0x8AF75923, ATTACHMENT), Param::FloatKey(0x480EB34E, 30.0f)});
    W* pxWeapon = Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    EXPECT_EQ(pxWeapon->GetHolsterMarker(), 0x1111u);
    EXPECT_EQ(pxWeapon->GetHandMarker(), Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER) << "absent: kept";
    EXPECT_EQ(pxWeapon->GetAlternativeHandMarker(), 0x3333u);
    EXPECT_NEAR(pxWeapon->GetAimAssistCone(), 0.5f, 1e-6f) << "the sine of 30 degrees";
    // Weapon-item values a blueprint does not give read their blueprint defaults.
    EXPECT_EQ(pxWeapon->GetValueA(), 0.0f);
    EXPECT_EQ(pxWeapon->GetValueF(), 30.0f);
    EXPECT_FALSE(pxWeapon->UsesAttachPoints());
    EXPECT_TRUE(pxWeapon->IsPrimary());
    EXPECT_TRUE(pxWeapon->HasSelectionLock());

    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE + 1, {});
    EXPECT_NEAR(Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE + 1)->GetAimAssistCone(), 0.7f, 1e-6f) << "the default angle keeps 0.7";
}

TEST_F(TalmorRangedWeaponTest, RecoilKickIsKeptWhenTheBlueprintLacksIt)
{
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE, {});
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE + 1, {Param::FloatKey(KEY_RECOIL, 0.25f)});
    W* pxWeapon = Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    EXPECT_EQ(pxWeapon->GetRecoilKick(), 1.0f);
    // The value is changed by hand to tell "kept" from "reset to the initial 1.0" when the same
    // blueprint is read again.
    pxWeapon->SetRecoilKick(2.5f);
    pxWeapon->InitialiseFromBlueprint();
    EXPECT_EQ(pxWeapon->GetRecoilKick(), 2.5f);
    EXPECT_EQ(Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE + 1)->GetRecoilKick(), 0.25f);
}

TEST_F(TalmorRangedWeaponTest, SharedSettingsAreReadOncePerGame)
{
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE, {});
    // Without the settings blueprint every weapon tries again.
    Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    // A failed lookup must not set the read flag, otherwise settings registered later in the game
    // would never be picked up.
    EXPECT_FALSE(W::AreSharedSettingsRead());
    EXPECT_EQ(Talmor_ShotScoreTracker::GetMultiKillFactor(), 0.5f);
    EXPECT_EQ(Talmor_ShotScoreTracker::GetScoreStep(), 5.0f);

    Kelto_Blueprint* pxSettings = AddBlueprint(W::uSETTINGS_BLUEPRINT_TYPE, W::uSETTINGS_BLUEPRINT,
                                               {Param::FloatKey(KEY_MULTIKILL, 0.75f), Param::FloatKey(KEY_SCORE_UNIT, 10.0f)});
    // This is the second weapon of one hash, so Make keeps it outside the group. Creating it is
    // what triggers the read.
    Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    EXPECT_TRUE(W::AreSharedSettingsRead());
    EXPECT_EQ(Talmor_ShotScoreTracker::GetMultiKillFactor(), 0.75f);
    EXPECT_EQ(Talmor_ShotScoreTracker::GetScoreStep(), 10.0f);
    EXPECT_EQ(W::GetSharedSettings().fLungBonus, 1.5f) << "missing: the initial value";

    // An edit within the game is not read; the next game reads it.
    Kelto_Blueprint_Parameter* pxRecord =
        const_cast<Kelto_Blueprint_Parameter*>(pxSettings->GetParameterTable().Find(KEY_MULTIKILL));
    ASSERT_NE(pxRecord, nullptr);
    // The stored record is changed in place, so 0.25 is there to be read from now on. The weapon
    // made next still sees 0.75, because the flag stops a second read until ClearEffects drops it.
    pxRecord->m_xValue.SetFloat(0.25f);
    Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    EXPECT_EQ(W::GetSharedSettings().fMultiKillStep, 0.75f);
    W::ClearEffects();
    EXPECT_FALSE(W::AreSharedSettingsRead());
    Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    EXPECT_EQ(W::GetSharedSettings().fMultiKillStep, 0.25f);
    EXPECT_EQ(W::GetSharedSettings().fGameCoreSetting, 10.0f);
}

TEST_F(TalmorRangedWeaponTest, TheClientEffectsHandlerIsMadeForTheWeaponsBlueprint)
{
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORYWEAPON_RANGEDWEAPON_RIFLE, {Param::HashKey(0x9D24F895, 0x7070)});
    W* pxWeapon = Make(INVENTORYWEAPON_RANGEDWEAPON_RIFLE);
    // Creating the weapon does not create the handler; that is a separate call, and callers before
    // it must expect null.
    EXPECT_EQ(pxWeapon->GetClientEffectsHandler(), nullptr);
    pxWeapon->CreateClientEffectsHandler();
    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = pxWeapon->GetClientEffectsHandler();
    ASSERT_NE(pxHandler, nullptr);
    EXPECT_EQ(pxHandler->GetOwnerGuid(), INVENTORYWEAPON_RANGEDWEAPON_OWNER);
    ASSERT_NE(pxHandler->GetEffectSet(), nullptr);
    EXPECT_EQ(pxHandler->GetEffectSet()->m_uMuzzleMarker, 0x7070u);
    // 19 is the first type that PlayEffect rejects as unhandled, so a new handler reports no
    // playable type.
    EXPECT_EQ(pxHandler->GetLastActorAnimationType(), 19u);
}
