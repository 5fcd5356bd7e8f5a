/*
 * Manages the weapon items of an inventory: finds them by hash, slot, ammunition or type, creates
 * them, and swaps them on pickup. Lookups go through GetWeapon or FindWeapon, which pass over
 * items that are not weapons. CreateCollectedItem carries the main flow: it makes or finds the
 * weapon, drops and removes the one it replaces, shares the rounds between clip and ammo store,
 * then makes the weapon current. OnStateChange adds the client-side holster and draw animation to
 * the base group's switching, and Update fires a server-side action for one weapon type.
 */
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Slot 0 first, then 2, then 1.
const u32 auDEFAULT_SLOT_ORDER[] = {0, 2, 1};
} // namespace

Talmor_InventoryGroup_Weapons::Talmor_InventoryGroup_Weapons(Talmor_Inventory_System* pxSystem, u32 uGroupHash)
    : Talmor_Inventory_Group(pxSystem, uGroupHash, KIND_WEAPONS)
{
    m_uFlags |= FLAG_EMPTY_ITEMS_SELECTABLE;
}

Talmor_InventoryGroup_Weapons::~Talmor_InventoryGroup_Weapons() {}

Talmor_InventoryItem_Weapon* Talmor_InventoryGroup_Weapons::GetWeapon(u32 uHash) const
{
    // Null means either no item under this hash or an item that is not a weapon. Where the
    // difference matters, as in CreateCollectedItem, GetItem has to be asked as well.
    return dynamic_cast<Talmor_InventoryItem_Weapon*>(GetItem(uHash));
}

template <class F> Talmor_InventoryItem_Weapon* Talmor_InventoryGroup_Weapons::FindWeapon(F&& fnAccept) const
{
    Talmor_InventoryItem_Weapon* pxFound = nullptr;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<Talmor_InventoryItem_Weapon*>(pxItem);
        if (pxWeapon && fnAccept(*pxWeapon))
            pxFound = pxWeapon;
        // True asks for the next item, so the walk ends at the first match.
        return pxFound == nullptr;
    });
    return pxFound;
}

// ---------------------------------------------------------------------------
// Queries

void Talmor_InventoryGroup_Weapons::ChooseDefaultWeapon()
{
    // With weapons in slots 1 and 2, slot 2 wins. If none of the three slots holds a weapon, the
    // default hash keeps its earlier value.
    for (u32 uSlot : auDEFAULT_SLOT_ORDER)
        if (Talmor_InventoryItem_Weapon* pxWeapon = FindItemBySlot(uSlot))
        {
            m_uDefaultItemHash = pxWeapon->GetBlueprint();
            return;
        }
}

Talmor_InventoryItem_Weapon* Talmor_InventoryGroup_Weapons::FindItemBySlot(u32 uSlot) const
{
    return GetWeapon(FindItemHashBySlot(uSlot));
}

Talmor_InventoryItem_Weapon* Talmor_InventoryGroup_Weapons::FindItemByAmmoType(u32 uAmmoType) const
{
    return FindWeapon([&](const Talmor_InventoryItem_Weapon& rxWeapon) { return rxWeapon.GetAmmoType() == uAmmoType; });
}

Talmor_InventoryItem_Weapon* Talmor_InventoryGroup_Weapons::FindItemByWeaponType(s32 iType) const
{
    return FindWeapon([&](const Talmor_InventoryItem_Weapon& rxWeapon) { return rxWeapon.GetItemType() == iType; });
}

bool Talmor_InventoryGroup_Weapons::IsPrimaryWeapon(u32 uHash) const
{
    const Talmor_InventoryItem_Weapon* pxWeapon = GetWeapon(uHash);
    KELTO_ASSERT(pxWeapon, "Invalid Weapon pointer in Talmor_InventoryGroup_Weapons::IsPrimaryWeapon()");
    // A hash without a weapon counts as not primary where execution goes on after the assert.
    return pxWeapon && pxWeapon->IsPrimary();
}

bool Talmor_InventoryGroup_Weapons::CanSelectItem(u32 uHash, bool bFlag)
{
    const Talmor_InventoryItem_Weapon* pxWeapon = GetWeapon(uHash);
    KELTO_ASSERT(pxWeapon, "Invalid Weapon pointer in Talmor_InventoryGroup_Weapons::IsPrimaryWeapon()");
    if (!pxWeapon)
        return false;
    // For a locked weapon the lock alone decides: bFlag and the override are both needed, and the
    // base group is not asked. Without a lock bFlag has no effect.
    if (pxWeapon->HasSelectionLock())
        return bFlag && pxWeapon->HasLockOverride();
    // Empty weapons are selectable: the ammunition does not matter.
    return Talmor_Inventory_Group::CanSelectItem(uHash, false);
}

Talmor_InventoryWeapon_RangedWeapon* Talmor_InventoryGroup_Weapons::CreateRangedWeapon(u32 uHash)
{
    // Create enters the weapon in the group itself, so a non-null result belongs to the group and
    // callers must not delete it. A hash already held gives null, not the existing weapon.
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon = Talmor_InventoryWeapon_RangedWeapon::Create(this, uHash);
    // A weapon the group did not take (hash 0, or one already held) would belong to nobody.
    if (pxWeapon && GetItem(uHash) != pxWeapon)
    {
        delete pxWeapon;
        return nullptr;
    }
    return pxWeapon;
}

Talmor_Inventory_Item* Talmor_InventoryGroup_Weapons::CreateItemFromType(s32 iType, u32 uHash)
{
    // Both types become a ranged weapon, and the type asked for is not passed on.
    if (iType == 0 || iType == 5)
        return CreateRangedWeapon(uHash);
    return Talmor_Inventory_Group::CreateItemFromType(iType, uHash);
}

// ---------------------------------------------------------------------------
// Per-frame update and switching

void Talmor_InventoryGroup_Weapons::Update()
{
    Talmor_Inventory_Group::Update();
    Talmor_Inventory_System* pxSystem = GetSystem();
    if (!pxSystem || !pxSystem->IsServerSide() || !pxSystem->IsPlayerControlled())
        return;
    // Read after the base update, so it is the item that update leaves current. The action fires
    // on every update while such a weapon is held, not just when it is selected.
    const Talmor_Inventory_Item* pxCurrent = GetCurrentItem();
    if (pxCurrent && pxCurrent->GetItemType() == iACTION_WEAPON_TYPE)
        Kelto_ServerEntity_ActionTrigger::TriggerAction(uACTION_HASH);
}

void Talmor_InventoryGroup_Weapons::OnStateChange(u32 uFrom, u32 uTo)
{
    Talmor_Inventory_System* pxSystem = GetSystem();
    const bool bClientOwner = pxSystem && pxSystem->GetParentClient();
    switch (uTo)
    {
    case GROUP_DEACTIVATING:
    {
        const Talmor_Inventory_Owner* pxOwner = bClientOwner ? pxSystem->GetOwner() : nullptr;
        if (pxOwner && pxOwner->IsInventoryOwnerPlayerControlled())
        {
            // A player's weapon goes to its holster at once, without the put-away cycle.
            if (Talmor_ClientEntity_Actor* pxActor = dynamic_cast<Talmor_ClientEntity_Actor*>(pxSystem->GetClientActor()))
                pxActor->HolsterCurrentWeapon();
            // The base group is skipped on this path, even when the owner's actor is not of the
            // expected class.
            return;
        }
        Talmor_Inventory_Group::OnStateChange(uFrom, uTo);
        return;
    }
    case GROUP_ACTIVATING:
    {
        // The base group goes first, so the hash read next is the one it leaves current.
        Talmor_Inventory_Group::OnStateChange(uFrom, uTo);
        const Talmor_InventoryItem_Weapon* pxWeapon = GetWeapon(m_uCurrentItemHash);
        if (pxWeapon && bClientOwner)
        {
            // Other client owners than actors have no draw animation to play. The delta layer is
            // not the actor's to blend: it plays the draw as a reaction, as its own unstow does.
            u32 uDelta = 0;
            const u32 uDraw = pxWeapon->GetDrawAnimation(uDelta);
            if (Talmor_ClientEntity_Actor* pxActor = dynamic_cast<Talmor_ClientEntity_Actor*>(pxSystem->GetClientActor()))
                pxActor->PlayWeaponAnimation(false, uDraw, 0.0f);
        }
        return;
    }
    default:
        Talmor_Inventory_Group::OnStateChange(uFrom, uTo);
        return;
    }
}

// ---------------------------------------------------------------------------
// Pickups

bool Talmor_InventoryGroup_Weapons::CreateCollectedItem(u32 uHash, u32& ruQuantity, bool bDropReplaced)
{
    // On entry ruQuantity is the number of rounds offered, on success the number taken. A false
    // return leaves it unchanged.
    Talmor_InventoryItem_Weapon* pxWeapon = GetWeapon(uHash);
    const bool bExisting = pxWeapon != nullptr;
    if (!bExisting)
    {
        // The hash belongs to an item that is not a weapon, so it cannot be collected here.
        if (GetItem(uHash))
            return false;
        pxWeapon = CreateRangedWeapon(uHash);
        if (!pxWeapon)
            return false;
    }

    // Picking up a weapon already held treats it as its own replacement: it may be dropped and is
    // refilled, but the object stays. A new weapon is already in the group at this point, so the
    // search for the slot's old holder has to exclude it.
    Talmor_InventoryItem_Weapon* pxReplaced = bExisting ? pxWeapon : FindWeapon([&](const Talmor_InventoryItem_Weapon& rx) {
        return &rx != pxWeapon && rx.GetSlot() == pxWeapon->GetSlot();
    });
    Talmor_Inventory_System* pxSystem = GetSystem();
    Talmor_AmmoStore* pxStore = pxSystem ? pxSystem->GetAmmoStore() : nullptr;
    if (pxReplaced)
    {
        // These are read now because the steps below clear the current hash and remove the old
        // weapon.
        const u32 uReplacedHash = pxReplaced->GetBlueprint();
        const bool bAmmoDiffers = pxReplaced->GetAmmoType() != pxWeapon->GetAmmoType();
        const bool bCurrent = uReplacedHash == m_uCurrentItemHash;
        if (pxSystem && pxSystem->IsServerSide() && bDropReplaced && pxSystem->GetServerActor())
        {
            // The drop comes while the old weapon is still in the group and its reserve still
            // untouched.
            if (Talmor_ServerEntity_Actor* pxActor = dynamic_cast<Talmor_ServerEntity_Actor*>(pxSystem->GetServerActor()))
                pxActor->DropWeapon(uReplacedHash, bAmmoDiffers, bCurrent ? 1u : 0u);
        }
        // With the same ammunition type the reserve stays, as the new weapon goes on using it.
        if (bAmmoDiffers && pxStore)
            if (Talmor_AmmoType* pxType = pxStore->GetOrCreateAmmoType(pxReplaced->GetAmmoType()))
                pxType->SetQuantity(0);
        // Cleared before the removal so that the group does not name a weapon it no longer holds;
        // SetCurrentItem below fills it again.
        if (bCurrent)
            m_uCurrentItemHash = 0;
        if (pxReplaced != pxWeapon)
        {
            pxReplaced->RemoveFromOwner();
            RemoveItem(uReplacedHash);
        }
    }

    const Talmor_InventoryWeapon_RangedWeapon* pxRanged = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxWeapon);
    // A weapon that is not ranged has clip size 0, so its whole quantity goes to the store.
    const u32 uClipSize = pxRanged ? pxRanged->GetClipSize() : 0;
    u32 uTaken = 0;
    if (ruQuantity < uClipSize)
    {
        // With a clip of 30 and 20 rounds offered, all 20 go in the clip and the store is left
        // alone.
        pxWeapon->SetSyncAmmo(ruQuantity);
        uTaken = ruQuantity;
    }
    else
    {
        pxWeapon->SetSyncAmmo(uClipSize);
        uTaken = uClipSize;
        if (pxStore)
            if (Talmor_AmmoType* pxType = pxStore->GetOrCreateAmmoType(pxWeapon->GetAmmoType()))
            {
                const u32 uBefore = pxType->GetQuantity();
                // The subtraction cannot wrap, as this branch has at least a full clip on offer.
                // The store's gain is measured, not assumed: of 100 rounds with a clip of 30, 70
                // are offered to the store, and if it rises from 150 to 200 the total taken is 30
                // + 50 = 80.
                pxStore->AddAmmo(ruQuantity - uClipSize, pxWeapon->GetAmmoType());
                const u32 uAfter = pxType->GetQuantity();
                const u32 uGain = uAfter > uBefore ? uAfter - uBefore : 0;
                // Saturates at the largest u32 instead of wrapping to a small count.
                uTaken = uGain > 0xFFFFFFFFu - uTaken ? 0xFFFFFFFFu : uTaken + uGain;
            }
    }
    ruQuantity = uTaken;

    // A weapon already held was set up when it was first collected. A new one is set up after its
    // rounds are in place and before it becomes current.
    if (!bExisting)
        pxWeapon->Setup();
    SetCurrentItem(uHash, false, false, bExisting);
    return true;
}
