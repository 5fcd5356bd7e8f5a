// A server actor's loadout: the record and its blueprint become the inventory's weapons,
// ammunition, rock and items at every (re)start of the actor.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Loadout blueprint parameters by weapon slot: the weapon and its ammunition (the bins slot has
// no ammunition parameter; the hash 0 is looked up and gives the default).
const u32 s_auSLOT_WEAPON[Talmor_Loadout::NUM_WEAPON_SLOTS] = {0x73A104C6, 0x163EC7F5, 0x8C12610E, 0x38E1084A};
const u32 s_auSLOT_AMMO[Talmor_Loadout::NUM_WEAPON_SLOTS] = {0x7398D996, 0x16369CC5, 0x8C0A35DE, 0};
const u32 uBP_ROCK_SLOT = 0xE1232EE3;
const u32 uBP_ITEM_LIST = 0x00317B13;
const u32 uBP_ITEM_COUNT_LIST = 0x8096C9DC;
const u32 uBP_MAX_INITIAL_RIFLE_AMMO = 0xC9FDCC36;
const u32 uBP_MAX_INITIAL_SMG_MAGS = 0x658C6EED;
const u32 uBP_MAGAZINE_SIZE = 0x1DFDA195;
const u32 uLIST_DIGITS = 2;
const u32 uSLOT_RIFLE = 0;
const u32 uSLOT_OTHER = 2;

// A player's loadout record is its peer's word: what it names beyond the loadout is refused.
Kelto_ReportLimiter& LoadoutRefusals()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

// The values of a numbered list parameter, in list order.
class ListReader : public Kelto_Blueprint_HashedParameterEnumerator
{
public:
    explicit ListReader(bool bInts) : m_bInts(bInts) {}
    void Begin() override { m_auValues.clear(); }
    bool Add(u32, Kelto_Hash_ID, const Kelto_Value& xValue) override
    {
        m_auValues.push_back(m_bInts ? static_cast<u32>(xValue.GetInt()) : xValue.GetHash());
        return true;
    }
    void End(bool) override {}
    std::vector<u32> m_auValues;

private:
    bool m_bInts;
};
} // namespace

void Talmor_ServerEntity_Actor::AddWeapon(u32 uWeaponHash, s32 iAmmo)
{
    Talmor_Inventory_Group* pxGroup = m_pxInventory ? m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    if (!pxGroup)
        return;
    // A weapon without a blueprint is not made (nor reported): the slot stays empty.
    if (!Kelto_Blueprint_System::GetBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, uWeaponHash))
        return;
    // A weapon named twice (two slots of one record) is held once: a second copy could join no group.
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxGroup->GetItem(uWeaponHash));
    if (!pxWeapon && !pxGroup->GetItem(uWeaponHash))
        pxWeapon = Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, uWeaponHash);
    if (!pxWeapon)
        return;
    Talmor_AmmoStore* pxStore = m_pxInventory->GetAmmoStore();
    if (!pxStore)
        return;
    if (iAmmo < 0)
        pxStore->SetInfiniteAmmo(pxWeapon->GetAmmoType());
    else
        pxStore->AddAmmo(static_cast<u32>(iAmmo), pxWeapon->GetAmmoType());
}

Talmor_Inventory_Item* Talmor_ServerEntity_Actor::AddItem(u32 uItemHash, s32 iCount)
{
    Talmor_Inventory_Group* pxGroup = m_pxInventory ? m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_ITEM) : nullptr;
    if (!pxGroup)
        return nullptr;
    // An item named twice takes the later count; a second copy could join no group.
    Talmor_Inventory_Item* pxItem = pxGroup->GetItem(uItemHash);
    if (!pxItem)
        pxItem = Talmor_Inventory_Item::CreateItem(uItemHash, pxGroup);
    if (!pxItem)
        return nullptr;
    if (iCount < 0)
        pxItem->SetInfinite(true);
    else
        pxItem->SetQuantity(static_cast<u32>(iCount));
    return pxItem;
}

u32 Talmor_ServerEntity_Actor::GetWeaponHashInSlot(u32 uSlot) const
{
    const Talmor_Inventory_Group* pxGroup =
        m_pxInventory ? m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    return pxGroup ? pxGroup->FindItemHashBySlot(uSlot) : 0;
}

bool Talmor_ServerEntity_Actor::SetupLoadout()
{
    // The checkpoint's saved inventory comes back instead.
    if (Talmor_Game::IsRestartingFromCheckpoint())
        return true;
    if (!m_pxInventory)
    {
        KELTO_ASSERT(false, "Failed to create inventory-system for this server-side actor.");
        return false;
    }
    m_pxInventory->DeleteAllGroups();
    const Kelto_Blueprint* pxLoadout =
        m_xLoadout.GetBlueprintHash() != 0
            ? Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_LOADOUT, m_xLoadout.GetBlueprintHash())
            : nullptr;
    if (Talmor_AmmoStore* pxStore = m_pxInventory->GetAmmoStore())
        pxStore->Clear();
    else
        KELTO_ASSERT(false, "Can't find Ammo Store");

    Talmor_InventoryGroup_Weapons* pxWeapons =
        KELTO_NEW Talmor_InventoryGroup_Weapons(m_pxInventory, Talmor_Inventory_System::uGROUP_WEAPON);
    if (m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) != pxWeapons)
    {
        delete pxWeapons;
        pxWeapons = nullptr;
    }
    if (pxWeapons)
    {
        const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetWeaponDifficultyBlueprint();
        for (u32 uSlot = 0; pxLoadout && uSlot < Talmor_Loadout::NUM_WEAPON_SLOTS; ++uSlot)
        {
            const u32 uOwnWeapon = pxLoadout->GetBlueprintValueHash(s_auSLOT_WEAPON[uSlot], 0);
            u32 uWeapon = m_xLoadout.UsesRecord() ? m_xLoadout.GetWeaponSlot(uSlot) : uOwnWeapon;
            // The ammunition is always the blueprint's, even for a weapon the player chose.
            s32 iAmmo = pxLoadout->GetBlueprintValueInt(s_auSLOT_AMMO[uSlot], -1);
            // An endless store comes only with the weapon the loadout itself puts in that slot: a
            // player's record that names another (a rifle in the binoculars' slot) gets the loadout's.
            if (iAmmo < 0 && uWeapon != 0 && uWeapon != uOwnWeapon)
            {
                KELTO_LIMITED_ASSERTF(LoadoutRefusals(),
                                      "Loadout of actor %u names weapon 0x%08x for slot %u, whose ammunition no loadout of "
                                      "the level makes endless for it; the loadout's 0x%08x is given.",
                                      GetGuid(), uWeapon, uSlot, uOwnWeapon);
                uWeapon = uOwnWeapon;
            }
            if (uWeapon == 0)
                continue;
            if (uSlot == uSLOT_RIFLE)
            {
                const s32 iCap = pxDifficulty ? pxDifficulty->GetBlueprintValueInt(uBP_MAX_INITIAL_RIFLE_AMMO, iAmmo) : iAmmo;
                if (iCap < iAmmo)
                    iAmmo = iCap;
            }
            else if (uSlot == uSLOT_OTHER)
            {
                if (const Kelto_Blueprint* pxWeapon = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_WEAPON, uWeapon))
                {
                    const s64 iMagazine = pxWeapon->GetBlueprintValueInt(uBP_MAGAZINE_SIZE, 10);
                    const s64 iMags = pxDifficulty ? pxDifficulty->GetBlueprintValueInt(uBP_MAX_INITIAL_SMG_MAGS, 1) : 1;
                    const s64 iCap = iMagazine * iMags;
                    if (iCap < iAmmo)
                        iAmmo = static_cast<s32>(iCap);
                }
            }
            AddWeapon(uWeapon, iAmmo);
        }
        pxWeapons->ChooseDefaultWeapon();
        pxWeapons->RequestDefaultItem(true);
    }

    Talmor_Inventory_Group* pxItems =
        KELTO_NEW Talmor_Inventory_Group(m_pxInventory, Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    if (m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_ITEM) != pxItems)
    {
        delete pxItems;
        return false;
    }
    if (m_xLoadout.UsesRecord())
    {
        if (m_xLoadout.GetRockSlot() != 0)
            AddItem(m_xLoadout.GetRockSlot(), -1);
        // A player's counts are its peer's word: none may be infinite or above what the item holds.
        for (u32 u = 0; u < m_xLoadout.GetItemCount(); ++u)
        {
            const s32 iCount = m_xLoadout.GetItemQuantity(u);
            Talmor_Inventory_Item* pxItem = AddItem(m_xLoadout.GetItemHash(u), iCount < 0 ? 0 : iCount);
            if (pxItem && pxItem->GetQuantity() > pxItem->GetMaxQuantity())
                pxItem->SetQuantity(pxItem->GetMaxQuantity());
        }
    }
    else if (pxLoadout)
    {
        const u32 uRock = pxLoadout->GetBlueprintValueHash(uBP_ROCK_SLOT, 0);
        if (uRock != 0)
            AddItem(uRock, -1);
        ListReader xHashes(false), xCounts(true);
        pxLoadout->EnumerateHashedParameters(uBP_ITEM_LIST, uLIST_DIGITS, xHashes);
        pxLoadout->EnumerateHashedParameters(uBP_ITEM_COUNT_LIST, uLIST_DIGITS, xCounts);
        if (xHashes.m_auValues.size() != xCounts.m_auValues.size())
            KELTO_ASSERT(false, "items and item counts don't match up in loadout");
        else
            for (size_t u = 0; u < xHashes.m_auValues.size(); ++u)
                if (xCounts.m_auValues[u] != 0)
                    AddItem(xHashes.m_auValues[u], static_cast<s32>(xCounts.m_auValues[u]));
    }

    const u32 uFirst = pxItems->GetFirstItem();
    if (uFirst == 0)
        return false;
    pxItems->SetDefaultItem(uFirst);
    return pxItems->RequestDefaultItem(true);
}
