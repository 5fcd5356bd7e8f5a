#ifndef TALMOR_INVENTORYITEM_HEALTH_H
#define TALMOR_INVENTORYITEM_HEALTH_H

// A health pack. One use costs a unit on every copy and makes the owner's
// server actor restore health over time with the pack's three values; only
// the master announces the restore, once per use.

#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

class Kelto_Animation;

class Talmor_InventoryItem_Health : public Talmor_Inventory_Item
{
public:
    static constexpr u32 uRESTORE_SIZE = 12;
    static constexpr u32 uUSE_SOUND = 0x97A1D36E;

    static Talmor_Inventory_Item* Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash);

    Talmor_InventoryItem_Health(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    ~Talmor_InventoryItem_Health() override;

    bool InitialiseFromBlueprint() override;
    bool CanUse() const override;
    bool IsConsumable() const override { return true; }
    bool CanBeginUsing(u32 uUsageType, u32 uTransition) override;
    void OnStateChange(u32 uFrom, u32 uTo) override;
    void UpdateClientState() override;
    void UpdateServerState() override;

    // The pack's own animation, client side only; made from the skin of the animation hash
    // (nothing sets the hash yet, and no instance is made while that skin is not loaded).
    virtual void CreateAnimation();
    virtual void DestroyAnimation();
    virtual bool HasAnimation() const;
    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }

    s32 GetRestoreMode() const { return m_iRestoreMode; }
    f32 GetRestoreAmount() const { return m_fRestoreAmount; }
    f32 GetRestoreDuration() const { return m_fRestoreDuration; }
    u32 RemoveQuantity(u32 uCount) override;
    // The owner's client tells its use's count: on the server's copy a lower count is units
    // spent, and a higher one is refused (units come only from a pickup the server gave).
    void SetSyncQuantity(u32 uQuantity) override;
    // One restore of the pack: a unit this copy spent (its own use, or one its client told of)
    // that no restore has been given for yet, else one spent now. False when none is left.
    bool SpendOnRestore();
    // Whether a restore could be given now, spending nothing.
    bool CanBackRestore() const { return m_uUnitsSpent > m_uRestoresGiven || GetQuantity() > 0; }

private:
    void SendRestore() const;

    u32 m_uAnimationHash;
    Kelto_Animation* m_pxAnimation;
    u32 m_uWord;
    s32 m_iRestoreMode;
    f32 m_fRestoreAmount;
    f32 m_fRestoreDuration;
    u32 m_uUnitsSpent = 0;
    u32 m_uRestoresGiven = 0;
    // Server copy: the use under way has had its unit spent, by its own step or by its restore.
    bool m_bUseUnitSpent = false;
};

#endif
