/*
 * Checks how a weapons group replaces, selects and finds weapons, first on a light owner with one
 * group and then on a full server actor that can drop pickups. SetUp registers blueprints for the
 * weapons and their ammunition, because the group builds a weapon from nothing more than its hash.
 * The tests drive the group directly or send its system a collect message. Rounds are counted in
 * two places that must agree: the magazine of one weapon and the store, which weapons of the same
 * ammunition type share. A collected weapon is first pending and becomes current through later
 * updates, so tests settle the group before they look at the current weapon.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"

using namespace talmor_inventory_test;
using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon W;
typedef Talmor_InventoryGroup_Weapons WG;
const u32 OWNER = 4500;
// Blueprint parameters are found by hash, so a key here has to equal the one the item code looks
// up.
const u32 KEY_ITEM_TYPE = 0x51DDE356;
const u32 KEY_CLIP = 0x1DFDA195;
const u32 KEY_AMMO_TYPE = 0xA2AC3708;
const u32 KEY_SELECTION_LOCK = 0x36EFB1EF;
const u32 KEY_LOCK_OVERRIDE = 0x9E1658F0;
const u32 KEY_AMMO_MAX = 0x28B065EF;

const u32 AMMO_RIFLE = 0x5A000001;
const u32 AMMO_SHOTGUN = 0x5A000002;
// The order of these hash values matters as well as the slots: where several held weapons match,
// the lowest hash wins, so RIFLE_A comes before RIFLE_B whatever the order they were added in.
const u32 RIFLE_A = 0x5B000001;   // slot 0, rifle ammunition, magazine 10
const u32 RIFLE_B = 0x5B000002;   // slot 0, rifle ammunition, magazine 10
const u32 SHOTGUN = 0x5B000003;   // slot 0, shotgun ammunition, magazine 5
const u32 PISTOL = 0x5B000004;    // slot 1
const u32 SIDEARM = 0x5B000005;   // slot 2
const u32 LOCKED = 0x5B000006;    // slot 2, locked, no override
const u32 OVERRIDE = 0x5B000007;  // slot 2, locked, override
const u32 SPECIAL = 0x5B000008;   // item type 11 (slot 3)

// The 'i' tag marks the integer field as the one that carries the value; the fields for other
// kinds stay zero.
Param IntInventorygroupWeapons(u32 uKey, s32 i) { return Param{uKey, 'i', 0, i, 0.0f}; }

void AddWeaponBlueprints()
{
    // The maximum bounds the store, not the magazine: with 30 rifle rounds in reserve, 70 more
    // fit.
    AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, AMMO_RIFLE, {Param::FloatKey(KEY_AMMO_MAX, 100.0f)});
    AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, AMMO_SHOTGUN, {Param::FloatKey(KEY_AMMO_MAX, 40.0f)});
    const struct
    {
        u32 uHash;
        // The item type decides the slot: 1 goes to slot 0, 2 to slot 1, 7 to slot 2 and 11 to
        // slot 3.
        s32 iType;
        // Seven of the eight weapons name AMMO_RIFLE and so draw on one common reserve; the
        // shotgun has its own.
        u32 uAmmo;
        s32 iClip;
        // The two flags work as a pair: a lock bars selection, and the override lifts it only for
        // a caller that asks for that.
        bool bLock;
        bool bOverride;
    } axWeapons[] = {
        {RIFLE_A, 1, AMMO_RIFLE, 10, false, false},   {RIFLE_B, 1, AMMO_RIFLE, 10, false, false},
        {SHOTGUN, 1, AMMO_SHOTGUN, 5, false, false},  {PISTOL, 2, AMMO_RIFLE, 8, false, false},
        {SIDEARM, 7, AMMO_RIFLE, 8, false, false},    {LOCKED, 7, AMMO_RIFLE, 8, true, false},
        {OVERRIDE, 7, AMMO_RIFLE, 8, true, true},     {SPECIAL, 11, AMMO_RIFLE, 8, false, false},
    };
    for (const auto& x : axWeapons)
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, x.uHash,
                     {IntInventorygroupWeapons(KEY_ITEM_TYPE, x.iType), Param::HashKey(KEY_AMMO_TYPE, x.uAmmo), IntInventorygroupWeapons(KEY_CLIP, x.iClip),
                      Param::BoolKey(KEY_SELECTION_LOCK, x.bLock), Param::BoolKey(KEY_LOCK_OVERRIDE, x.bOverride)});
}

// Gives each test a running server and a clean set of the settings and effects that weapons share,
// so that nothing set by one test reaches the next.
class TalmorWeaponsGroupTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure here leaves SetUp and gtest skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(StartServer(false, 0));
        W::ResetSharedSettings();
        W::ClearEffects();
        AddWeaponBlueprints();
    }
    void TearDown() override
    {
        // Weapon state goes first, then the blueprints, and the base fixture last, as it was the
        // first to be set up.
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
        NetworkFixture::TearDown();
    }
};

// A master client copy of an AI owner with a weapons group, as the loadout makes it.
struct Inventory
{
    // Exactly one of the two side pointers given to the owner is non-null. A client copy is made
    // master and decides for itself; a server copy stays a follower that applies the messages it
    // is handed.
    explicit Inventory(bool bClientSide = true)
        : xOwner(OWNER, bClientSide ? ClientSide() : nullptr, bClientSide ? nullptr : ServerSide()), xSystem(&xOwner),
          pxGroup(new WG(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON))
    {
        if (bClientSide)
            xSystem.SetMaster();
    }
    // Create also registers the weapon in the group, which is why tests can later find it, or miss
    // it, through GetItem.
    W* Add(u32 uHash) { return W::Create(pxGroup, uHash); }
    // A missing ammunition type gives 0xFFFFFFFF, so that it can't pass for an empty store, which
    // gives 0.
    u32 Store(u32 uAmmo) const
    {
        Talmor_AmmoType* pxType = xSystem.GetAmmoStore()->GetOrCreateAmmoType(uAmmo);
        return pxType ? pxType->GetQuantity() : 0xFFFFFFFF;
    }
    // Twenty updates are enough for a pending weapon to become current. Game time isn't moved
    // here, so the change may not depend on it.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            pxGroup->Update();
    }
    // Members are built in the order they are declared: the system takes the owner's address and
    // the group takes the system's. Moving one of these lines would hand out the address of an
    // object that isn't built yet.
    TestOwner xOwner;
    Talmor_Inventory_System xSystem;
    WG* pxGroup;
};

// A player's server actor, whose inventory is the server copy that applies the master's collects.
class TalmorWeaponsGroupDropTest : public serveractor_test::ServerActorFixture
{
protected:
    void SetUp() override
    {
        ServerActorFixture::SetUp();
        W::ResetSharedSettings();
        W::ClearEffects();
        AddWeaponBlueprints();
    }
    void TearDown() override
    {
        W::FreeEffects();
        W::ResetSharedSettings();
        ServerActorFixture::TearDown();
    }
};
} // namespace

// Each case starts with a fresh inventory, so stores and magazines don't carry over. CollectItem
// takes the quantity by reference and writes back how many rounds it used, which is how a caller
// learns what is left of the pickup.
TEST_F(TalmorWeaponsGroupTest, APickupReplacesTheWeaponOfItsSlot)
{
    // A held rifle with 30 rounds in reserve; the pickup comes with 25 rounds.
    const struct
    {
        const char* szName;
        u32 uPickup;
        u32 uQuantity;
        // Rounds fill the magazine first and the rest goes to the store, so uTaken is the sum of
        // both. With 25 rounds for RIFLE_B, 10 load and 15 raise the store from 30 to 45. With
        // 200, 10 load and 70 bring the store to its maximum of 100, so 80 count as taken.
        u32 uTaken, uMagazine, uRifleStore, uPickupStore;
    } axCases[] = {
        // Another ammunition type: the rifle's reserve is lost, 5 in the magazine, 20 to the store.
        {"other ammunition", SHOTGUN, 25, 25, 5, 0, 20},
        // The same type: the reserve stays and grows by the surplus.
        {"same ammunition", RIFLE_B, 25, 25, 10, 45, 45},
        // Exactly a magazine: it fills, the store gets nothing.
        {"exactly a magazine", RIFLE_B, 10, 10, 10, 30, 30},
        // Less than a magazine: all of it loads.
        {"part of a magazine", SHOTGUN, 3, 3, 3, 0, 0},
        // More than the store takes: only what fits counts as taken.
        {"store full", RIFLE_B, 200, 80, 10, 100, 100},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Inventory xInventory;
        xInventory.Add(RIFLE_A);
        xInventory.xSystem.GetAmmoStore()->AddAmmo(30, AMMO_RIFLE);
        // This call makes the rifle current without an update, as the next assert requires. The
        // pickup below is treated differently: it is pending until the group has settled.
        xInventory.pxGroup->SetCurrentItem(RIFLE_A, true, false, false);
        ASSERT_EQ(xInventory.pxGroup->GetCurrentItemHash(), RIFLE_A);

        u32 uQuantity = x.uQuantity;
        ASSERT_TRUE(xInventory.pxGroup->CollectItem(x.uPickup, uQuantity, false, false));
        EXPECT_EQ(uQuantity, x.uTaken);
        EXPECT_EQ(xInventory.pxGroup->GetItem(RIFLE_A), nullptr) << "the held weapon of the slot is deleted";
        W* pxNew = static_cast<W*>(xInventory.pxGroup->GetItem(x.uPickup));
        ASSERT_NE(pxNew, nullptr);
        EXPECT_EQ(pxNew->GetRoundsInClip(), x.uMagazine);
        EXPECT_EQ(xInventory.Store(AMMO_RIFLE), x.uRifleStore);
        // For RIFLE_B the pickup's store is the rifle store, which the line above has already
        // checked.
        if (x.uPickup == SHOTGUN)
        {
            EXPECT_EQ(xInventory.Store(AMMO_SHOTGUN), x.uPickupStore);
        }
        EXPECT_EQ(xInventory.pxGroup->GetPendingItemHash(), x.uPickup) << "the new weapon is selected";
        xInventory.Settle();
        EXPECT_EQ(xInventory.pxGroup->GetCurrentItemHash(), x.uPickup);
    }
}

// Both copies start from the same state, and the message alone has to bring the follower to the
// result a master's own collect gives.
TEST_F(TalmorWeaponsGroupTest, ACollectReplicatedToASlaveCopyReplacesTheSameWay)
{
    Inventory xMaster;
    Inventory xServerCopy(false);
    for (Inventory* px : {&xMaster, &xServerCopy})
    {
        px->Add(RIFLE_A);
        px->Add(PISTOL);
        px->xSystem.GetAmmoStore()->AddAmmo(30, AMMO_RIFLE);
    }
    // The slave applies the master's collect message with the quantity the master took.
    Kelto_Message* pxMessage =
        MakeMessage(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, {Talmor_Inventory_System::uGROUP_WEAPON, SHOTGUN, 7, 1});
    // The words are the group, the weapon, the quantity and the flags. Of the 7 rounds, 5 fill the
    // shotgun's magazine and 2 reach its store.
    xServerCopy.xSystem.HandleMessage(pxMessage);
    // The message still belongs to the caller after it has been handled, so it is freed here.
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(xServerCopy.pxGroup->GetItem(RIFLE_A), nullptr);
    EXPECT_NE(xServerCopy.pxGroup->GetItem(PISTOL), nullptr) << "another slot is untouched";
    ASSERT_NE(xServerCopy.pxGroup->GetItem(SHOTGUN), nullptr);
    EXPECT_EQ(static_cast<W*>(xServerCopy.pxGroup->GetItem(SHOTGUN))->GetRoundsInClip(), 5u);
    EXPECT_EQ(xServerCopy.Store(AMMO_SHOTGUN), 2u);
    // The rifle reserve is lost with the rifle, even though the pistol that stays uses the same
    // ammunition.
    EXPECT_EQ(xServerCopy.Store(AMMO_RIFLE), 0u);
}

// A hash that is already held must not produce a second object, since pointers to the weapon are
// still in use.
TEST_F(TalmorWeaponsGroupTest, ACollectedWeaponAlreadyHeldOnlyLoadsAndRestarts)
{
    Inventory xInventory;
    W* pxRifle = xInventory.Add(RIFLE_A);
    pxRifle->SetSyncAmmo(2);
    xInventory.pxGroup->SetCurrentItem(RIFLE_A, true, false, false);
    u32 uQuantity = 4;
    ASSERT_TRUE(xInventory.pxGroup->CreateCollectedItem(RIFLE_A, uQuantity, false));
    EXPECT_EQ(xInventory.pxGroup->GetItem(RIFLE_A), pxRifle) << "the held weapon is kept";
    // The collected rounds replace the loaded ones: the magazine goes from 2 to 4, not to 2 + 4 =
    // 6.
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 4u);
    EXPECT_EQ(uQuantity, 4u);
    xInventory.Settle();
    EXPECT_EQ(xInventory.pxGroup->GetCurrentItemHash(), RIFLE_A);

    // A hash held by a non-weapon item is refused.
    Talmor_Inventory_Item* pxOther = new TestItem(xInventory.pxGroup, 0x5C000001);
    u32 uNone = 3;
    EXPECT_FALSE(xInventory.pxGroup->CreateCollectedItem(0x5C000001, uNone, false));
    EXPECT_EQ(xInventory.pxGroup->GetItem(0x5C000001), pxOther);
    // A remote collect of hash 0 makes a weapon no group would hold: refused, and nothing is left over.
    u32 uZero = 3;
    // Catches the asserts that the refused calls may raise, as a refusal is the expected outcome
    // here.
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(xInventory.pxGroup->CreateCollectedItem(0, uZero, false));
    EXPECT_EQ(xInventory.pxGroup->CreateItemFromType(0, 0), nullptr);
    // The two are the rifle and the TestItem; neither refused call has added to them.
    EXPECT_EQ(xInventory.pxGroup->GetItemCount(), 2u);
}

// An empty magazine never bars selection, with or without the flag. A lock does, unless the
// blueprint allows the override and the caller passes true: the flag alone doesn't open LOCKED,
// and the override alone doesn't open OVERRIDE.
TEST_F(TalmorWeaponsGroupTest, SelectionIgnoresAmmunitionButHonoursTheLock)
{
    Inventory xInventory;
    W* pxEmpty = xInventory.Add(SIDEARM);
    pxEmpty->SetSyncAmmo(0);
    xInventory.Add(LOCKED);
    xInventory.Add(OVERRIDE);
    const struct
    {
        u32 uHash;
        bool bFlag, bSelectable;
    } axCases[] = {
        {SIDEARM, false, true}, {SIDEARM, true, true},   {LOCKED, false, false},
        {LOCKED, true, false},  {OVERRIDE, false, false}, {OVERRIDE, true, true},
    };
    for (const auto& x : axCases)
        EXPECT_EQ(xInventory.pxGroup->CanSelectItem(x.uHash, x.bFlag), x.bSelectable)
            << std::hex << x.uHash << " flag " << x.bFlag;

    // For a hash that isn't held both queries answer false. IsPrimaryWeapon also raises an assert,
    // and it must return before it uses the missing weapon.
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(xInventory.pxGroup->CanSelectItem(0x5CCCCCCC, true));
    EXPECT_FALSE(xInventory.pxGroup->IsPrimaryWeapon(0x5CCCCCCC));
    EXPECT_TRUE(xCapture.Has("Invalid Weapon pointer in Talmor_InventoryGroup_Weapons::IsPrimaryWeapon()"));
    EXPECT_TRUE(xCapture.Has("pxWeapon"));
    EXPECT_TRUE(xInventory.pxGroup->IsPrimaryWeapon(SIDEARM)) << "primary unless the blueprint says otherwise";
}

// Slot 3 isn't among the slots searched, so a group that holds only SPECIAL keeps the default it
// had. Within slot 0 the lower hash wins, although RIFLE_B is added first.
TEST_F(TalmorWeaponsGroupTest, TheDefaultWeaponPrefersSlotZeroThenTwoThenOne)
{
    const struct
    {
        std::vector<u32> auWeapons;
        u32 uDefault;
    } axCases[] = {
        {{PISTOL, SIDEARM}, SIDEARM},
        {{PISTOL, SIDEARM, RIFLE_B, RIFLE_A}, RIFLE_A},
        {{PISTOL}, PISTOL},
        {{SPECIAL}, 0x77777777},
    };
    for (const auto& x : axCases)
    {
        Inventory xInventory;
        // This hash belongs to no weapon, which makes a default that was left alone easy to tell
        // from one that was chosen.
        xInventory.pxGroup->SetDefaultItem(0x77777777);
        for (u32 uHash : x.auWeapons)
            xInventory.Add(uHash);
        xInventory.pxGroup->ChooseDefaultWeapon();
        EXPECT_EQ(xInventory.pxGroup->GetDefaultItemHash(), x.uDefault) << std::hex << x.auWeapons[0];
    }

    Inventory xInventory;
    for (u32 uHash : {PISTOL, SHOTGUN, SPECIAL})
        xInventory.Add(uHash);
    EXPECT_EQ(xInventory.pxGroup->FindItemBySlot(1), xInventory.pxGroup->GetItem(PISTOL));
    EXPECT_EQ(xInventory.pxGroup->FindItemBySlot(2), nullptr);
    EXPECT_EQ(xInventory.pxGroup->FindItemByAmmoType(AMMO_SHOTGUN), xInventory.pxGroup->GetItem(SHOTGUN));
    // The pistol and the special weapon both use rifle ammunition; 0x5B000004 sorts before
    // 0x5B000008.
    EXPECT_EQ(xInventory.pxGroup->FindItemByAmmoType(AMMO_RIFLE), xInventory.pxGroup->GetItem(PISTOL))
        << "the first by ascending hash";
    EXPECT_EQ(xInventory.pxGroup->FindItemByWeaponType(11), xInventory.pxGroup->GetItem(SPECIAL));
    EXPECT_EQ(xInventory.pxGroup->FindItemByWeaponType(4), nullptr);
}

// The group fires the trigger when three things hold: the copy is on the server, the owner is a
// player and the current weapon has item type 11. Each of the other cases breaks just one of them.
TEST_F(TalmorWeaponsGroupTest, APlayersSpecialWeaponOnTheServerFiresTheLevelActionEveryUpdate)
{
    Kelto_ServerEntity_ActionTrigger* pxTrigger = static_cast<Kelto_ServerEntity_ActionTrigger*>(
        Kelto_ServerEntity_ActionTrigger::Create(5650));
    pxTrigger->SetActionHash(WG::uACTION_HASH);
    // The trigger has to stay active after it fires, or the second and third update could not set
    // it off again.
    pxTrigger->SetDeactivateWhenTriggered(false);
    pxTrigger->SetActive(true);

    const struct
    {
        const char* szName;
        bool bServerSide, bPlayer;
        u32 uHeld;
        bool bFires;
    } axCases[] = {
        {"player on the server", true, true, SPECIAL, true},
        {"AI on the server", true, false, SPECIAL, false},
        {"player's client copy", false, true, SPECIAL, false},
        {"player with another weapon", true, true, PISTOL, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The constructor asks for the client side, hence the negation.
        Inventory xInventory(!x.bServerSide);
        xInventory.xOwner.m_bPlayer = x.bPlayer;
        xInventory.xOwner.m_bAI = !x.bPlayer;
        xInventory.Add(x.uHeld);
        xInventory.pxGroup->SetCurrentItem(x.uHeld, true, false, false);
        for (int i = 0; i < 3; ++i)
        {
            // Handles what the last update left pending, so that IsPending below speaks for this
            // update alone.
            pxTrigger->OnTrigger();
            xInventory.pxGroup->Update();
            EXPECT_EQ(pxTrigger->IsPending(), x.bFires) << "update " << i;
        }
        // The cases share one trigger, so the last pending action is used up before the next case.
        pxTrigger->OnTrigger();
    }
}

// A block reader knows an item by its type number and hash, and the item it gets must already be
// registered in the group.
TEST_F(TalmorWeaponsGroupTest, BlockReadersGetRangedWeaponsForTypesZeroAndFive)
{
    Inventory xInventory;
    EXPECT_EQ(xInventory.pxGroup->GetGroupKind(), (u32)Talmor_Inventory_Group::KIND_WEAPONS);
    EXPECT_NE(xInventory.pxGroup->GetFlags() & Talmor_Inventory_Group::FLAG_EMPTY_ITEMS_SELECTABLE, 0u);
    for (s32 iType : {0, 5})
    {
        const u32 uHash = iType == 0 ? RIFLE_A : SHOTGUN;
        Talmor_Inventory_Item* pxItem = xInventory.pxGroup->CreateItemFromType(iType, uHash);
        EXPECT_NE(dynamic_cast<W*>(pxItem), nullptr) << iType;
        EXPECT_EQ(xInventory.pxGroup->GetItem(uHash), pxItem) << "registered in the group";
    }
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(xInventory.pxGroup->CreateItemFromType(1, 0x5C000002), nullptr) << "other types go to the group's rule";
}

TEST_F(TalmorWeaponsGroupDropTest, TheServerCopyDropsTheReplacedWeaponWithWhatItHeld)
{
    const u32 PICKUP = 0x5C0000A1;
    // The held rifle has 6 rounds loaded and 30 in reserve. A pickup of another ammunition type
    // drops the rifle with its reserve, which then leaves the store; one of the same type drops
    // the loaded rounds only and keeps the reserve.
    const struct
    {
        const char* szName;
        u32 uPickup;
        // The message's last word: 1 asks the server copy to drop the replaced weapon, 0 makes the
        // weapon vanish without a pickup.
        u32 uFlags;
        size_t uDropped;
        // A change of ammunition drops 6 + 30 = 36 rounds; with the same ammunition only the 6
        // loaded rounds go.
        s32 iRounds;
        u32 uRifleStore;
    } axCases[] = {
        {"other ammunition", SHOTGUN, 1, 1, 36, 0},
        {"same ammunition", RIFLE_B, 1, 1, 6, 30},
        {"no drop asked", SHOTGUN, 0, 0, 0, 0},
    };
    // Incremented before use, so each case works on a new actor with a GUID of its own.
    u32 uActor = serveractor_test::ACTOR;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The world outlives a case; without this the count and the entry at index 0 could belong
        // to an earlier drop.
        m_xWorld.m_axPickups.clear();
        Talmor_ServerEntity_Actor* pxActor = Make(++uActor, serveractor_test::PLAYER_INFO);
        ASSERT_NE(pxActor, nullptr);
        Talmor_Inventory_System* pxSystem = pxActor->GetInventory();
        ASSERT_NE(pxSystem, nullptr);
        ASSERT_TRUE(pxSystem->IsServerSide());
        WG* pxGroup = new WG(pxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
        W* pxRifle = W::Create(pxGroup, RIFLE_A);
        // The weapon carries the blueprint hash that its dropped pickup must have.
        pxRifle->SetHashParameter(PICKUP);
        pxRifle->SetSyncAmmo(6);
        pxSystem->GetAmmoStore()->AddAmmo(30, AMMO_RIFLE);
        pxGroup->SetCurrentItem(RIFLE_A, true, false, false);

        Kelto_Message* pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_COLLECT_ITEM,
                                               {Talmor_Inventory_System::uGROUP_WEAPON, x.uPickup, 7, x.uFlags});
        pxSystem->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxGroup->GetItem(RIFLE_A), nullptr) << "the replaced weapon is deleted either way";
        EXPECT_NE(pxGroup->GetItem(x.uPickup), nullptr);
        ASSERT_EQ(m_xWorld.m_axPickups.size(), x.uDropped);
        // Entry 0 may be read only where a drop is expected, as the list is empty otherwise.
        if (x.uDropped)
        {
            EXPECT_EQ(m_xWorld.m_axPickups[0].m_uBlueprintHash, PICKUP);
            EXPECT_EQ(m_xWorld.m_axPickups[0].m_iRounds, x.iRounds);
        }
        const Talmor_AmmoType* pxRifleAmmo = pxSystem->GetAmmoStore()->GetOrCreateAmmoType(AMMO_RIFLE);
        ASSERT_NE(pxRifleAmmo, nullptr);
        // The reserve depends on the change of ammunition and not on the drop: without a drop the
        // 30 rounds are lost all the same.
        EXPECT_EQ(pxRifleAmmo->GetQuantity(), x.uRifleStore);
    }
}
