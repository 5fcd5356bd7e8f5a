/*
 * Checks how a server actor turns a loadout blueprint, and optionally a player's record, into
 * weapons, ammunition and items. The fixture registers small blueprints and caps; a test then
 * fills a Talmor_Loadout, hands it over with SetLoadout, runs SetupLoadout and reads the result
 * back from the actor's inventory. SetLoadout has to come first, because the set-up works from the
 * record last handed over. One test without the fixture reads the record's byte format, and the
 * last one passes a leaving actor's state on to the next actor of its seat.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"

using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_ServerEntity_Actor A;
typedef Talmor_InventoryWeapon_RangedWeapon W;
// Loops over cases count up from this GUID, so that every case gets an actor of its own and
// inherits no inventory from the case before.
const u32 SERVERENTITY_ACTOR_LOADOUT_ACTOR = 30101;
// Tests also use the hashes that follow this one. LOADOUT + 1 is the same number as DIFFICULTY,
// but the two are registered under different blueprint types.
const u32 LOADOUT = 0x6300A001;
const u32 DIFFICULTY = 0x6300A002;
const u32 WEAPON_DIFFICULTY_TYPE = 0x7699AF20;

const u32 KEY_ITEM_TYPE = 0x51DDE356;
const u32 KEY_AMMO_TYPE = 0xA2AC3708;
// The maximum is registered as a float parameter even though it bounds whole counts; the item type
// and the magazine are integers.
const u32 KEY_MAX = 0x28B065EF;
const u32 KEY_MAGAZINE = 0x1DFDA195;
const u32 RIFLE_SLOT = 0x73A104C6, PISTOL_SLOT = 0x163EC7F5, OTHER_SLOT = 0x8C12610E, BINS_SLOT = 0x38E1084A;
// Only the rifle and the "other" slot are given an ammunition count in these tests. The pistol's
// and binoculars' slots get none, and a weapon the loadout puts there without a count is expected
// to be endless.
const u32 RIFLE_AMMO = 0x7398D996, OTHER_AMMO = 0x8C0A35DE, ROCK_SLOT = 0xE1232EE3;
// The two caps have different units: the first counts rounds, the second magazines, which are
// multiplied by the weapon's magazine size.
const u32 MAX_RIFLE_AMMO = 0xC9FDCC36, MAX_SMG_MAGS = 0x658C6EED;

const u32 AMMO_RIFLE = 0x6300B001, AMMO_SMG = 0x6300B002, AMMO_BINS = 0x6300B003, AMMO_PISTOL = 0x6300B004;
// RIFLE and RIFLE_B share AMMO_RIFLE, so a record that swaps one for the other still draws on the
// rounds the loadout gives.
const u32 RIFLE = 0x6300C001, RIFLE_B = 0x6300C002, PISTOL = 0x6300C003, SMG = 0x6300C004, BINS = 0x6300C005;
const u32 ROCK = 0x6300D001, MEDKIT = 0x6300D002, FLARE = 0x6300D003;

Param Int(u32 uKey, s32 i) { return Param{uKey, 'i', 0, i, 0.0f}; }
// The n-th entry (from 1) of a numbered list parameter.
u32 ListKey(u32 uPrefix, u32 n)
{
    // Always two digits: 1 gives "01" and 12 gives "12". That holds up to 99; 100 would put a
    // character past '9' in the first place. The casts are needed because narrowing an int to char
    // inside braces does not compile.
    char ac[3] = {char('0' + n / 10), char('0' + n % 10), 0};
    // The prefix hash is the seed, so the digits are hashed on from it and each entry gets its own
    // key.
    return Kelto_GetHashID_FromSeed(uPrefix, ac);
}
// Create function for item type 0, the type that ROCK, MEDKIT and FLARE are registered with.
// Nothing here keeps or deletes the new item.
Talmor_Inventory_Item* MakeItem(Talmor_Inventory_Group* pxGroup, u32 uHash)
{
    return new talmor_inventory_test::TestItem(pxGroup, uHash);
}

// Owns the process-wide state the set-up reads: blueprints, the weapon difficulty, the shared
// weapon settings and the item create function. Whatever SetUp or a test changes there has to be
// undone in TearDown, or it reaches the next test.
class TalmorActorLoadoutTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A failure here leaves SetUp at once and the test body is not run, but TearDown still is,
        // so TearDown must cope with a half-finished set-up.
        ASSERT_TRUE(StartServer(false));
        W::ResetSharedSettings();
        W::ClearEffects();
        Talmor_Inventory_Item::SetCreateFunction(0, &MakeItem);
        // The stores' maximum of 500 lies above every count used below, so a smaller result can
        // only come from a cap.
        for (u32 uAmmo : {AMMO_RIFLE, AMMO_SMG, AMMO_BINS, AMMO_PISTOL})
            AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uAmmo, {Param::FloatKey(KEY_MAX, 500.0f)});
        // Every weapon gets a magazine of 30 rounds, the figure the sub-machine gun cases
        // multiply.
        const struct
        {
            u32 uHash;
            s32 iType;
            u32 uAmmo;
        } axWeapons[] = {{RIFLE, 1, AMMO_RIFLE}, {RIFLE_B, 1, AMMO_RIFLE}, {PISTOL, 2, AMMO_PISTOL}, {SMG, 7, AMMO_SMG}, {BINS, 11, AMMO_BINS}};
        for (const auto& x : axWeapons)
            AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, x.uHash,
                         {Int(KEY_ITEM_TYPE, x.iType), Param::HashKey(KEY_AMMO_TYPE, x.uAmmo), Int(KEY_MAGAZINE, 30)});
        // The maximum of 5 is what a record's count of 1000 is later brought down to.
        for (u32 uItem : {ROCK, MEDKIT, FLARE})
            AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uItem, {Int(KEY_ITEM_TYPE, 0), Param::FloatKey(KEY_MAX, 5.0f)});
        // Registering the caps does not apply them; they count only once a test selects DIFFICULTY
        // through Talmor_Settings.
        AddBlueprint(WEAPON_DIFFICULTY_TYPE, DIFFICULTY, {Int(MAX_RIFLE_AMMO, 120), Int(MAX_SMG_MAGS, 2)});
    }
    void TearDown() override
    {
        {
            Kelto_TestAssertCapture xQuiet;
            // The difficulty outlives the test, so a cap left selected would cut the rounds in the
            // next one.
            Talmor_Settings::SetWeaponDifficulty(0);
        }
        // Also ends a restart that a test requested, since a pending restart makes SetupLoadout
        // leave the inventory alone.
        Talmor_Game::ResetState();
        Talmor_Inventory_Item::SetCreateFunction(0, nullptr);
        // The base is torn down while the weapon effects, shared settings and blueprints still
        // exist; those go afterwards.
        NetworkFixture::TearDown();
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
    }
    // The actor is looked up again by its GUID after creation, so a caller must pass one that no
    // living actor has.
    A* Make(u32 uGuid = SERVERENTITY_ACTOR_LOADOUT_ACTOR)
    {
        A::Create(uGuid);
        return A::FindByGUID(uGuid);
    }
    // Null until a set-up has built the group, so a test checks it or runs a set-up before using
    // the result.
    static Talmor_Inventory_Group* Weapons(A* pxActor) { return pxActor->GetInventory()->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON); }
    static Talmor_Inventory_Group* Items(A* pxActor) { return pxActor->GetInventory()->GetGroup(Talmor_Inventory_System::uGROUP_ITEM); }
    // Asking creates the type when the store lacks it. For ammunition the loadout never gave, the
    // caller sees a fresh entry, which is not infinite.
    static Talmor_AmmoType* Ammo(A* pxActor, u32 uAmmo) { return pxActor->GetInventory()->GetAmmoStore()->GetOrCreateAmmoType(uAmmo); }
};
} // namespace

// What the weapon slots, their ammunition and the two caps give, slot by slot.
TEST_F(TalmorActorLoadoutTest, WeaponsAndAmmunitionFollowTheBlueprintAndTheCaps)
{
    struct Case
    {
        const char* szName;
        std::vector<Param> axLoadout;
        bool bDifficulty;
        u32 uWeapon;
        u32 uAmmo;
        s32 iExpected; // -1: infinite
        // 0 means that the group is left without a default weapon.
        u32 uDefault;
    };
    // The rifle gets the smaller of count and cap: 200 against 120 gives 120, 80 stays 80. The
    // sub-machine gun's count of 100 lies above both of its limits, 30 x 2 = 60 with the
    // difficulty and 30 x 1 = 30 without, so the limit shows in the result.
    const Case axCases[] = {
        {"rifle capped by the difficulty", {Param::HashKey(RIFLE_SLOT, RIFLE), Int(RIFLE_AMMO, 200)}, true, RIFLE, AMMO_RIFLE, 120, RIFLE},
        {"rifle below the cap", {Param::HashKey(RIFLE_SLOT, RIFLE), Int(RIFLE_AMMO, 80)}, true, RIFLE, AMMO_RIFLE, 80, RIFLE},
        {"rifle without a difficulty", {Param::HashKey(RIFLE_SLOT, RIFLE), Int(RIFLE_AMMO, 200)}, false, RIFLE, AMMO_RIFLE, 200, RIFLE},
        {"rifle without ammunition is infinite", {Param::HashKey(RIFLE_SLOT, RIFLE)}, true, RIFLE, AMMO_RIFLE, -1, RIFLE},
        {"sub-machine gun: 30 rounds by 2 magazines", {Param::HashKey(OTHER_SLOT, SMG), Int(OTHER_AMMO, 100)}, true, SMG, AMMO_SMG, 60, SMG},
        {"sub-machine gun: one magazine without a difficulty", {Param::HashKey(OTHER_SLOT, SMG), Int(OTHER_AMMO, 100)}, false, SMG, AMMO_SMG, 30, SMG},
        {"bins alone: infinite and never the default", {Param::HashKey(BINS_SLOT, BINS)}, true, BINS, AMMO_BINS, -1, 0},
        {"pistol is the default without rifle or other", {Param::HashKey(PISTOL_SLOT, PISTOL), Param::HashKey(BINS_SLOT, BINS)}, true, PISTOL, AMMO_PISTOL, -1, PISTOL},
    };
    u32 uGuid = SERVERENTITY_ACTOR_LOADOUT_ACTOR;
    u32 uLoadout = LOADOUT;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<Param> axParams = c.axLoadout;
        axParams.push_back(Param::HashKey(ROCK_SLOT, ROCK)); // a first item, so that the set-up succeeds
        // The hash is raised before use, so each case registers a new loadout instead of adding to
        // the one before.
        AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, ++uLoadout, axParams);
        {
            Kelto_TestAssertCapture xQuiet;
            // Set in every case, as the choice would otherwise carry over from the case before,
            // and ahead of SetupLoadout, which applies the caps.
            Talmor_Settings::SetWeaponDifficulty(c.bDifficulty ? DIFFICULTY : 0);
        }
        A* pxActor = Make(uGuid++);
        Talmor_Loadout xRecord;
        // Only the blueprint is named and uConfirmed is not set, so the weapons come from the
        // loadout and not from the record's selections.
        xRecord.SetBlueprintHash(uLoadout);
        pxActor->SetLoadout(xRecord);
        // Opened after the difficulty and the record are in place, so that it counts only what the
        // set-up itself reports.
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(pxActor->SetupLoadout());
        EXPECT_EQ(xCapture.Count(), 0u);
        // Guards the calls through the group below; a failure ends the whole test, not just this
        // case.
        ASSERT_NE(Weapons(pxActor), nullptr);
        EXPECT_NE(Weapons(pxActor)->GetItem(c.uWeapon), nullptr);
        if (c.iExpected < 0)
        {
            EXPECT_TRUE(Ammo(pxActor, c.uAmmo)->IsInfinite());
        }
        else
        {
            EXPECT_EQ(Ammo(pxActor, c.uAmmo)->GetQuantity(), (u32)c.iExpected);
        }
        // The rifle or the "other" weapon comes before the pistol as default, and the binoculars
        // are never chosen.
        EXPECT_EQ(Weapons(pxActor)->GetDefaultItemHash(), c.uDefault);
        // Slot 0 answers for the rifle alone: with a sub-machine gun, pistol or binoculars it
        // stays 0.
        EXPECT_EQ(pxActor->GetWeaponHashInSlot(0), c.uWeapon == RIFLE ? RIFLE : 0u);
    }
}

// A record may choose the weapon of a slot, but an endless store comes only with the weapon the
// loadout itself puts there: another weapon named for such a slot (a rifle in the binoculars'
// slot, a weapon where the loadout has none) is refused, reported, and the loadout's given.
TEST_F(TalmorActorLoadoutTest, ARecordGetsNoEndlessStoreTheLoadoutDoesNotGiveItsWeapon)
{
    // There is deliberately no weapon in the "other" slot, for the last case. The pistol and the
    // binoculars have no count and so are the endless ones.
    AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, LOADOUT,
                 {Param::HashKey(RIFLE_SLOT, RIFLE), Int(RIFLE_AMMO, 90), Param::HashKey(PISTOL_SLOT, PISTOL),
                  Param::HashKey(BINS_SLOT, BINS), Param::HashKey(ROCK_SLOT, ROCK)});
    struct Case
    {
        const char* szName;
        u32 uWord;
        u32 uWeapon;
        u32 uHeld;     // the weapon the slot holds
        u32 uAmmo;
        s32 iExpected; // -1: endless
        bool bReported;
    } axCases[] = {
        {"another rifle: the loadout's 90 rounds", Talmor_Loadout::WORD_RIFLE, RIFLE_B, RIFLE_B, AMMO_RIFLE, 90, false},
        {"the loadout's own pistol: endless", Talmor_Loadout::WORD_PISTOL, PISTOL, PISTOL, AMMO_PISTOL, -1, false},
        {"a rifle in the binoculars' slot", Talmor_Loadout::WORD_BINS, RIFLE_B, BINS, AMMO_BINS, -1, true},
        {"a sub-machine gun where the loadout has none", Talmor_Loadout::WORD_OTHER, SMG, 0, AMMO_SMG, 0, true},
    };
    u32 uGuid = SERVERENTITY_ACTOR_LOADOUT_ACTOR;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        A* pxActor = Make(uGuid++);
        Talmor_Loadout xRecord;
        xRecord.SetBlueprintHash(LOADOUT);
        // Makes the set-up follow the record's selections instead of the blueprint alone.
        xRecord.uConfirmed = 1;
        // One word per case departs from the loadout, so a report or a missing weapon can be
        // traced to that slot.
        xRecord.auSelections[c.uWord] = c.uWeapon;
        xRecord.auSelections[Talmor_Loadout::WORD_ROCK] = ROCK;
        pxActor->SetLoadout(xRecord);
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(pxActor->SetupLoadout());
        EXPECT_EQ(xCapture.Has("no loadout of the level makes endless"), c.bReported) << xCapture.Text();
        // A refused weapon must not turn up in any slot, so the whole group is searched for it.
        if (c.uHeld != c.uWeapon)
        {
            EXPECT_EQ(Weapons(pxActor)->GetItem(c.uWeapon), nullptr);
        }
        // With nothing held there is no weapon to look up, so it is enough that the refused one
        // brought no endless store.
        if (c.uHeld == 0)
        {
            EXPECT_FALSE(Ammo(pxActor, c.uAmmo)->IsInfinite());
            continue;
        }
        ASSERT_NE(Weapons(pxActor)->GetItem(c.uHeld), nullptr);
        if (c.iExpected < 0)
            EXPECT_TRUE(Ammo(pxActor, c.uAmmo)->IsInfinite());
        else
        {
            EXPECT_FALSE(Ammo(pxActor, c.uAmmo)->IsInfinite());
            EXPECT_EQ(Ammo(pxActor, c.uAmmo)->GetQuantity(), (u32)c.iExpected);
        }
    }
}

// A player's record chooses the weapons (the blueprint still gives their ammunition) and its
// items, whose counts are the peer's word: never infinite, never above the item's maximum.
TEST_F(TalmorActorLoadoutTest, APlayersRecordGivesItsWeaponsAndBoundedItems)
{
    // The blueprint's rock slot names FLARE while the record names ROCK, so an endless ROCK can
    // only have come from the record.
    AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, LOADOUT,
                 {Param::HashKey(RIFLE_SLOT, RIFLE), Int(RIFLE_AMMO, 90), Param::HashKey(ROCK_SLOT, FLARE)});
    A* pxActor = Make();
    Talmor_Loadout xRecord;
    xRecord.SetBlueprintHash(LOADOUT);
    xRecord.uConfirmed = 1;
    xRecord.auSelections[Talmor_Loadout::WORD_RIFLE] = RIFLE_B;
    xRecord.auSelections[Talmor_Loadout::WORD_ROCK] = ROCK;
    // The count has to be set before the items: it fixes how many AppendItem accepts.
    xRecord.SetItemCount(3);
    xRecord.AppendItem(MEDKIT, -1);
    xRecord.AppendItem(FLARE, 0);
    xRecord.AppendItem(0x6300DFFF, 2); // no such item: skipped
    pxActor->SetLoadout(xRecord);
    EXPECT_TRUE(pxActor->SetupLoadout());
    EXPECT_EQ(Weapons(pxActor)->GetItem(RIFLE), nullptr);
    EXPECT_NE(Weapons(pxActor)->GetItem(RIFLE_B), nullptr);
    // The record chose RIFLE_B, yet the 90 rounds are the blueprint's, reached through the shared
    // ammunition type.
    EXPECT_EQ(Ammo(pxActor, AMMO_RIFLE)->GetQuantity(), 90u);
    ASSERT_NE(Items(pxActor)->GetItem(ROCK), nullptr);
    EXPECT_TRUE(Items(pxActor)->GetItem(ROCK)->IsInfinite()) << "the rock comes from the record";
    ASSERT_NE(Items(pxActor)->GetItem(MEDKIT), nullptr);
    EXPECT_FALSE(Items(pxActor)->GetItem(MEDKIT)->IsInfinite()) << "a negative count gives no infinite item";
    EXPECT_EQ(Items(pxActor)->GetItem(MEDKIT)->GetQuantity(), 0u);
    ASSERT_NE(Items(pxActor)->GetItem(FLARE), nullptr) << "a record's zero count still makes the item";
    EXPECT_EQ(Items(pxActor)->GetItem(FLARE)->GetQuantity(), 0u);
    // Rock, medkit and flare; the unknown hash leaves no entry behind.
    EXPECT_EQ(Items(pxActor)->GetItemCount(), 3u);

    // A weapon in two slots and an item named twice are held once each.
    Talmor_Loadout xTwice = xRecord;
    xTwice.auSelections[Talmor_Loadout::WORD_PISTOL] = RIFLE_B;
    // Setting the count again starts the copied list afresh, so the three items of xRecord are
    // gone.
    xTwice.SetItemCount(2);
    xTwice.AppendItem(MEDKIT, 1);
    xTwice.AppendItem(MEDKIT, 2);
    pxActor->SetLoadout(xTwice);
    EXPECT_TRUE(pxActor->SetupLoadout());
    EXPECT_EQ(Weapons(pxActor)->GetItemCount(), 1u);
    // The later entry wins: 1 and then 2 gives 2, not the sum of 3.
    EXPECT_EQ(Items(pxActor)->GetItem(MEDKIT)->GetQuantity(), 2u);

    // A count above the item's maximum is brought down to it.
    Talmor_Loadout xGreedy = xRecord;
    xGreedy.SetItemCount(1);
    xGreedy.AppendItem(MEDKIT, 1000);
    pxActor->SetLoadout(xGreedy);
    // Each set-up rebuilds the groups, so item pointers from before it must not be reused; the
    // checks fetch theirs anew.
    EXPECT_TRUE(pxActor->SetupLoadout());
    EXPECT_EQ(Items(pxActor)->GetItem(MEDKIT)->GetQuantity(), 5u);
}

// Items and counts are two numbered lists paired by position. Lists of unequal length are dropped
// whole with one report, while the rock, which has its own slot, is still given.
TEST_F(TalmorActorLoadoutTest, BlueprintItemListsMustMatchAndZeroCountsAreSkipped)
{
    const u32 ITEM = 0x00317B13, COUNT = 0x8096C9DC;
    AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, LOADOUT,
                 {Param::HashKey(ROCK_SLOT, ROCK), Param::HashKey(ListKey(ITEM, 1), MEDKIT), Param::HashKey(ListKey(ITEM, 2), FLARE),
                  Int(ListKey(COUNT, 1), 3), Int(ListKey(COUNT, 2), 0)});
    // Three items against two counts: no pairing is attempted, so even the medkit, whose count of
    // 3 is present, is not given.
    AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, LOADOUT + 1,
                 {Param::HashKey(ROCK_SLOT, ROCK), Param::HashKey(ListKey(ITEM, 1), MEDKIT), Param::HashKey(ListKey(ITEM, 2), FLARE),
                  Param::HashKey(ListKey(ITEM, 3), FLARE), Int(ListKey(COUNT, 1), 3), Int(ListKey(COUNT, 2), 1)});
    struct Case
    {
        const char* szName;
        u32 uLoadout;
        const char* szReport;
        std::vector<u32> auItems;
    };
    const Case axCases[] = {
        {"matching lists, a zero count skipped", LOADOUT, nullptr, {ROCK, MEDKIT}},
        {"three items and two counts: only the rock", LOADOUT + 1, "items and item counts don't match up in loadout", {ROCK}},
    };
    u32 uGuid = SERVERENTITY_ACTOR_LOADOUT_ACTOR;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        A* pxActor = Make(uGuid++);
        Talmor_Loadout xRecord;
        xRecord.SetBlueprintHash(c.uLoadout);
        pxActor->SetLoadout(xRecord);
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(pxActor->SetupLoadout());
        EXPECT_EQ(c.szReport ? 1u : 0u, xCapture.Count());
        if (c.szReport)
        {
            EXPECT_TRUE(xCapture.Has(c.szReport));
        }
        std::vector<u32> auHeld;
        // The comma expression makes the lambda return true for each item, which keeps the walk
        // going to the end.
        Items(pxActor)->ForEachItem([&](Talmor_Inventory_Item* pxItem) { return auHeld.push_back(pxItem->GetBlueprint()), true; });
        std::vector<u32> auExpected = c.auItems;
        std::sort(auExpected.begin(), auExpected.end());
        // Only the expected list is sorted, so this also requires the group to visit its items in
        // ascending hash order.
        EXPECT_EQ(auHeld, auExpected);
        ASSERT_NE(Items(pxActor)->GetItem(ROCK), nullptr);
        EXPECT_TRUE(Items(pxActor)->GetItem(ROCK)->IsInfinite());
        // The mismatched loadout gives no medkit, so its count is checked only where there is one.
        if (Talmor_Inventory_Item* pxMedkit = Items(pxActor)->GetItem(MEDKIT))
        {
            EXPECT_EQ(pxMedkit->GetQuantity(), 3u);
        }
    }
}

// One actor goes through three set-ups in turn, each starting from the inventory the last one
// left, so the order of the blocks matters.
TEST_F(TalmorActorLoadoutTest, WhatIsLeftAloneOrMissing)
{
    AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, LOADOUT, {Param::HashKey(RIFLE_SLOT, RIFLE)});
    A* pxActor = Make();
    Talmor_Loadout xRecord;
    xRecord.SetBlueprintHash(LOADOUT);
    pxActor->SetLoadout(xRecord);

    // While restarting from a checkpoint the restored inventory stays as it is.
    Talmor_Inventory_Group* pxOld = new Talmor_Inventory_Group(pxActor->GetInventory(), 0x6300E001, Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_Game::RequestRestart(true);
    EXPECT_TRUE(pxActor->SetupLoadout());
    EXPECT_EQ(pxActor->GetInventory()->GetGroup(0x6300E001), pxOld);
    // No weapon group at all shows that the set-up returned before building anything, although it
    // reports success.
    EXPECT_EQ(Weapons(pxActor), nullptr);
    // Without this the restart would still be pending and the next set-up would leave the
    // inventory alone as well.
    Talmor_Game::ResetState();

    // Without any item the general group has no default: the set-up fails, the weapons are given.
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(pxActor->SetupLoadout());
    }
    // From here pxOld points to a deleted group, so the check goes by hash and not by pointer.
    EXPECT_EQ(pxActor->GetInventory()->GetGroup(0x6300E001), nullptr) << "the old groups are deleted";
    EXPECT_NE(Weapons(pxActor)->GetItem(RIFLE), nullptr);

    // A missing loadout blueprint gives no weapons, even with a player's record.
    xRecord.SetBlueprintHash(0x6300AFFF);
    xRecord.uConfirmed = 1;
    xRecord.auSelections[Talmor_Loadout::WORD_RIFLE] = RIFLE;
    xRecord.auSelections[Talmor_Loadout::WORD_ROCK] = ROCK;
    pxActor->SetLoadout(xRecord);
    EXPECT_TRUE(pxActor->SetupLoadout());
    // The weapon group is built but empty: the record's rifle needs a loadout behind it, while its
    // rock does not, which is why this set-up succeeds.
    EXPECT_EQ(Weapons(pxActor)->GetItemCount(), 0u);
    EXPECT_NE(Items(pxActor)->GetItem(ROCK), nullptr);
}

// The record's own format, through the versions the readers still meet.
TEST(TalmorLoadoutRecordTest, RecordsOfEveryVersionReadTheirPairs)
{
    Talmor_Loadout xWritten;
    // Every word gets a different value, 0x100 to 0x105, so two words swapped in writing or
    // reading would show.
    for (u32 u = 0; u < Talmor_Loadout::NUM_WORDS; ++u)
        xWritten.auSelections[u] = 0x100 + u;
    xWritten.uConfirmed = 1;
    xWritten.SetItemCount(2);
    xWritten.AppendItem(0x1A, 3);
    xWritten.AppendItem(0x2B, -1);
    const std::vector<u8> auV4 = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xWritten.WriteToChunkStream(s); });

    struct Case
    {
        const char* szName;
        std::vector<u8> auData;
        bool bRead;
        std::vector<u32> auWords;
        std::vector<std::pair<u32, s32>> axPairs;
    };
    // The older layouts lack words, which must read as 0 in their own place: version 1 stores 7,
    // 8, 9 and they land in words 0, 1 and 3. Among the refused records, a count of 3 needs 24
    // bytes of pairs but only 8 follow, and the huge count has none at all.
    const Case axCases[] = {
        {"v4 round trip", auV4, true, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105}, {{0x1A, 3}, {0x2B, -1}}},
        {"v1: no pistol, bins, rock or obsolete byte",
         Kelto_TestBytes().U32(1).U32(7).U32(8).U32(9).U32(2).U8(1).U32(0x1A).S32(4).U32(0x2B).S32(-1).Get(), true,
         {7, 8, 0, 9, 0, 0}, {{0x1A, 4}, {0x2B, -1}}},
        {"v2: the obsolete byte after the use flag",
         Kelto_TestBytes().U32(2).U32(7).U32(8).U32(6).U32(9).U32(1).U8(1).U8(0xEE).U32(0x1A).S32(5).Get(), true,
         {7, 8, 6, 9, 0, 0}, {{0x1A, 5}}},
        {"a count the bytes cannot hold", Kelto_TestBytes().U32(4).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(3).U8(1)
                                              .U32(0x1A).S32(4).Get(), false, {}, {}},
        {"a huge count", Kelto_TestBytes().U32(4).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(0xFFFFFFFF).U8(1).Get(), false, {}, {}},
        {"a newer version", Kelto_TestBytes().U32(5).U32(1).Get(), false, {}, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Talmor_Loadout xRead;
        xRead.auSelections[0] = 0xAAAA; // kept when the record is refused
        // The stream is given the case's own bytes, which outlive it.
        Kelto_Chunk_Memory_Stream xStream((u32)c.auData.size(), (const void*)c.auData.data());
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(xRead.ReadFromChunkStream(xStream), c.bRead);
        if (!c.bRead)
        {
            // A refusal is reported exactly once and leaves the record as it was before the read.
            EXPECT_EQ(xCapture.Count(), 1u);
            EXPECT_EQ(xRead.auSelections[0], 0xAAAAu);
            EXPECT_EQ(xRead.GetItemCount(), 0u);
            continue;
        }
        EXPECT_EQ(xCapture.Count(), 0u);
        // The reader must stop exactly at the record's end; in version 2 this also shows that the
        // obsolete byte was stepped over.
        EXPECT_EQ(xStream.GetPosition(), (u32)c.auData.size());
        EXPECT_EQ(std::vector<u32>(xRead.auSelections, xRead.auSelections + 6), c.auWords);
        EXPECT_TRUE(xRead.UsesRecord());
        // Has to hold before the loop, which indexes the expected pairs and the record together.
        ASSERT_EQ(xRead.GetItemCount(), (u32)c.axPairs.size());
        for (u32 u = 0; u < c.axPairs.size(); ++u)
        {
            EXPECT_EQ(xRead.GetItemHash(u), c.axPairs[u].first);
            EXPECT_EQ(xRead.GetItemQuantity(u), c.axPairs[u].second);
        }
        // An index past the list gives 0 instead of reading beyond it.
        EXPECT_EQ(xRead.GetItemHash(9), 0u);
    }
    // A copy carries the lists; the lists never grow past their count.
    Talmor_Loadout xCopy = xWritten;
    // The list was sized for two and holds two, so a third is refused, and the last pair stays as
    // it was.
    EXPECT_FALSE(xCopy.AppendItem(0x3C, 1));
    EXPECT_EQ(xCopy.GetItemQuantity(1), -1);
}

// A player's match belongs to its seat: the actor that comes in the seat a player left takes back
// what the leaving actor had, not what its own loadout gives: its spent rounds and items, its
// health, and its down with the bleed-out it had left, less the play its seat stood empty. A dead
// actor leaves nothing to take.
TEST_F(TalmorActorLoadoutTest, AnActorInALeftSeatTakesBackWhatTheLeavingActorHad)
{
    AddBlueprint(A::uBLUEPRINT_TYPE_LOADOUT, LOADOUT, {Param::HashKey(RIFLE_SLOT, RIFLE), Int(RIFLE_AMMO, 90)});
    Talmor_Loadout xRecord;
    xRecord.SetBlueprintHash(LOADOUT);
    xRecord.uConfirmed = 1;
    xRecord.auSelections[Talmor_Loadout::WORD_RIFLE] = RIFLE;
    xRecord.auSelections[Talmor_Loadout::WORD_ROCK] = ROCK;
    xRecord.SetItemCount(1);
    xRecord.AppendItem(MEDKIT, 3);
    A* pxLeaving = Make(SERVERENTITY_ACTOR_LOADOUT_ACTOR);
    pxLeaving->SetLoadout(xRecord);
    ASSERT_TRUE(pxLeaving->SetupLoadout());
    pxLeaving->SetDestructible(true);
    // It fired 65 rounds, used two kits, was hurt and went down.
    Ammo(pxLeaving, AMMO_RIFLE)->SetQuantity(25);
    Items(pxLeaving)->GetItem(MEDKIT)->SetQuantity(1);
    pxLeaving->SetHealth(1.0f);
    pxLeaving->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
    pxLeaving->StartBleedOut();
    // Read before any time passes, as the baseline for the bleed-out check at the end.
    const f32 fBleedOutLeft = pxLeaving->GetBleedOutLeft();
    A::SeatKeep xKeep;
    // The keep is taken before the empty seconds run, so the time that follows has to be
    // subtracted when it is handed on.
    ASSERT_TRUE(pxLeaving->KeepForSeat(xKeep));
    EXPECT_TRUE(xKeep.bDown);
    // Its seat stands empty for 3 s of play.
    for (u32 u = 0; u < 60; ++u)
        Frame(0.05);

    // The next actor of the seat is made with the whole loadout, then takes the seat's.
    A* pxNext = Make(SERVERENTITY_ACTOR_LOADOUT_ACTOR + 1);
    pxNext->SetLoadout(xRecord);
    ASSERT_TRUE(pxNext->SetupLoadout());
    // Shows that the new actor really starts with the full 90 rounds; otherwise the 25 found later
    // would not prove that the seat's state replaced them.
    ASSERT_EQ(Ammo(pxNext, AMMO_RIFLE)->GetQuantity(), 90u);
    Kelto_TestAssertCapture xCapture;
    pxNext->TakeItemsFromSeat(xKeep);
    pxNext->TakeDownFromSeat(xKeep);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    EXPECT_EQ(Ammo(pxNext, AMMO_RIFLE)->GetQuantity(), 25u);
    ASSERT_NE(Items(pxNext)->GetItem(MEDKIT), nullptr);
    EXPECT_EQ(Items(pxNext)->GetItem(MEDKIT)->GetQuantity(), 1u);
    EXPECT_NE(Weapons(pxNext)->GetItem(RIFLE), nullptr);
    EXPECT_EQ(pxNext->GetHealth(), 1.0f);
    EXPECT_TRUE(pxNext->IsIncapacitated());
    // 60 frames of 0.05 s make the 3 s taken off; the tolerance absorbs the rounding of the summed
    // steps.
    EXPECT_NEAR(pxNext->GetBleedOutLeft(), fBleedOutLeft - 3.0f, 0.01f) << "it bled while its seat was empty";

    // A dead actor keeps nothing for its seat.
    pxLeaving->SetHealth(0.0f);
    EXPECT_FALSE(pxLeaving->KeepForSeat(xKeep));
}
