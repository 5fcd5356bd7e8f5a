#ifndef TALMOR_INVENTORYGROUP_WEAPONS_H
#define TALMOR_INVENTORYGROUP_WEAPONS_H

// The group that holds an owner's weapons. Unlike other groups, an empty weapon
// stays selectable, a weapon can be locked against selection, a pickup replaces
// the weapon of its slot (its surplus ammunition going to the store), a
// player's weapon is put away and drawn through the client actor's animations,
// and block readers get ranged weapons from it.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"

class Talmor_InventoryItem_Weapon;
class Talmor_InventoryWeapon_RangedWeapon;

class Talmor_InventoryGroup_Weapons : public Talmor_Inventory_Group
{
public:
    // The level action fired every update while a player on the server holds a weapon of this type.
    static const s32 iACTION_WEAPON_TYPE = 11;
    static const u32 uACTION_HASH = 0x9DDECD73;

    Talmor_InventoryGroup_Weapons(Talmor_Inventory_System* pxSystem, u32 uGroupHash);
    ~Talmor_InventoryGroup_Weapons() override;

    // Talmor_Inventory_Group
    void Update() override;
    bool CanSelectItem(u32 uHash, bool bFlag) override;
    bool CreateCollectedItem(u32 uHash, u32& ruQuantity, bool bDropReplaced) override;
    void OnStateChange(u32 uFrom, u32 uTo) override;
    Talmor_Inventory_Item* CreateItemFromType(s32 iType, u32 uHash) override;

    // The default becomes the first weapon of slot 0, else of slot 2, else of slot 1.
    void ChooseDefaultWeapon();
    Talmor_InventoryItem_Weapon* FindItemBySlot(u32 uSlot) const;
    Talmor_InventoryItem_Weapon* FindItemByAmmoType(u32 uAmmoType) const;
    Talmor_InventoryItem_Weapon* FindItemByWeaponType(s32 iType) const;
    bool IsPrimaryWeapon(u32 uHash) const;

private:
    Talmor_InventoryItem_Weapon* GetWeapon(u32 uHash) const;
    // A new ranged weapon of this group; null when the group could not take it.
    Talmor_InventoryWeapon_RangedWeapon* CreateRangedWeapon(u32 uHash);
    // The first weapon (ascending hash) that the test accepts, or null.
    template <class F> Talmor_InventoryItem_Weapon* FindWeapon(F&& fnAccept) const;
};

#endif
