#ifndef TALMOR_INVENTORY_GROUP_H
#define TALMOR_INVENTORY_GROUP_H

// The items of one kind an inventory carries, keyed by item hash, with at most
// one of them current (in hand). A switch puts the old item away and brings the
// new one out through a small state machine; the master copy decides every
// switch and tells the slaves, a slave asks the master.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Message;
class Talmor_Inventory_Item;
class Talmor_Inventory_System;

class Talmor_Inventory_Group
{
public:
    enum GroupState
    {
        GROUP_NONE = 0,
        GROUP_DEACTIVATING = 1,
        GROUP_SWITCHING = 2,
        GROUP_ACTIVATING = 3,
        GROUP_ACTIVE = 4,
    };
    enum GroupKind
    {
        KIND_WEAPONS = 0,
        KIND_GENERAL = 1,
    };
    enum Flags
    {
        FLAG_STATE_CHANGE_PENDING = 1,
        FLAG_EMPTY_ITEMS_SELECTABLE = 2,
        FLAG_NOT_SAVED = 4,
    };
    typedef Kelto_TemplateTree<u32, Talmor_Inventory_Item*> ItemTree;

    Talmor_Inventory_Group(Talmor_Inventory_System* pxSystem, u32 uGroupHash, u32 uGroupKind);
    virtual ~Talmor_Inventory_Group();
    Talmor_Inventory_Group(const Talmor_Inventory_Group&) = delete;
    Talmor_Inventory_Group& operator=(const Talmor_Inventory_Group&) = delete;

    virtual void SetupItems();
    virtual void DetachCurrentItem();
    virtual bool RequestLastUsedItem();
    virtual bool RequestNextItem(bool bWrap, bool bFlag);
    virtual bool RequestPreviousItem(bool bWrap, bool bFlag);
    virtual bool ActivateCurrentItem();
    virtual bool DeactivateCurrentItem();
    virtual bool HandleMessage(Kelto_Message* pxMessage);
    virtual void Update();
    virtual bool CanSelectItem(u32 uHash, bool bFlag);
    virtual bool CreateCollectedItem(u32 uHash, u32& ruQuantity, bool bDropReplaced);
    virtual void OnStateChange(u32 uFrom, u32 uTo);
    virtual Talmor_Inventory_Item* CreateItemFromType(s32 iType, u32 uHash);
    virtual bool CanChangeItem(bool /*bInstant*/) { return true; }
    // The group's save and client-create blocks; a reader returns false when it stopped before the
    // block's end. Writing the client-create block marks the group as written to clients.
    static const u32 uSAVE_VERSION = 8;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream);
    void WriteToClientCreateStream(Kelto_Chunk_Stream& xStream);

    Talmor_Inventory_System* GetSystem() const { return m_pxInventorySystem; }
    u32 GetGroupHash() const { return m_uGroupHash; }
    u32 GetGroupKind() const { return m_eGroupKind; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    bool IsClientCreateWritten() const { return m_bClientCreateWritten; }
    void SetClientCreateWritten() { m_bClientCreateWritten = true; }

    // Items.
    Talmor_Inventory_Item* GetItem(u32 uHash) const
    {
        Talmor_Inventory_Item** ppxItem = m_xItems.Find(uHash, false);
        return ppxItem ? *ppxItem : nullptr;
    }
    Talmor_Inventory_Item* GetCurrentItem() const { return GetItem(m_uCurrentItemHash); }
    bool AddItem(u32 uHash, Talmor_Inventory_Item* pxItem);
    bool RemoveItem(u32 uHash);
    void DeleteAllItems();
    u32 GetItemCount() const { return static_cast<u32>(m_xItems.GetNumberOfNodes()); }
    u32 GetFirstItem() const;
    u32 GetLastItem() const;
    u32 GetNextItem(u32 uHash) const;
    u32 GetPreviousItem(u32 uHash) const;
    u32 FindItemHashBySlot(u32 uSlot) const;
    u32 FindNextSelectableItem(u32 uStart, bool bWrap, bool bIgnoreSelectable, bool bFlag);
    u32 FindPreviousSelectableItem(u32 uStart, bool bWrap, bool bFlag);
    u32 CountAvailableItems() const;
    u32 CountInactiveItems() const;
    Talmor_Inventory_Item* FindItemByClass(s32 iItemClass) const;
    // The key of the first item of that weapon kind; 0 when the group holds none.
    u32 FindFirstItemOfWeaponKind(s32 iWeaponKind) const;
    Talmor_Inventory_Item* FindItemByAttachment(u32 uAttachmentHash) const;
    Talmor_Inventory_Item* FindMatchingItem(u32 uKey) const;
    // Visits the items in ascending hash order while fnVisit returns true. No item may be added
    // meanwhile; one removed meanwhile is deleted at once and not visited after.
    template <class F> void ForEachItem(F&& fnVisit) const
    {
        m_xItems.VisitInOrder([&](u32, Talmor_Inventory_Item* pxItem) { return !pxItem || fnVisit(pxItem); });
    }

    // Selection and switching.
    bool RequestItem(u32 uHash, bool bInstant);
    bool SetCurrentItem(u32 uHash, bool bInstant, bool bSendChange, bool bRestartIfActive);
    bool RequestDefaultItem(bool bInstant) { return RequestItem(m_uDefaultItemHash, bInstant); }
    void SetDefaultItem(u32 uHash) { m_uDefaultItemHash = uHash; }
    u32 GetDefaultItemHash() const { return m_uDefaultItemHash; }
    u32 GetState() const { return m_eState; }
    u32 GetNextState() const { return m_eNextState; }
    u32 GetCurrentItemHash() const { return m_uCurrentItemHash; }
    u32 GetPendingItemHash() const { return m_uPendingItemHash; }
    u32 GetPreviousItemHash() const { return m_uPreviousItemHash; }
    f32 GetTimeInState() const { return m_fTimeInState; }
    bool IsActive() const { return m_eState == GROUP_ACTIVE; }
    bool IsSettled() const;
    void SetState(u32 uState);
    void CompletePendingActivation();

    // Collection (master only).
    bool CanCollectItem(u32 uHash, bool bFlag);
    bool CollectItem(u32 uHash, u32& ruQuantity, bool bDropReplaced, bool bFlag);
    bool ApplyCollectedItem(u32 uHash, u32& ruQuantity, bool bDropReplaced, bool bFlag);

protected:
    // Sends a change, request or collect message to the owner; false when none could be made.
    bool SendGroupMessage(u16 usID, u32 uItemHash, u32 uQuantity = 0, bool bDropReplaced = false,
                          bool bFlag = false) const;
    // The item after (or before) the given (slot, hash) place, 0 when none.
    u32 Neighbour(const Talmor_Inventory_Item* pxFrom, bool bAfter) const;

    Talmor_Inventory_System* m_pxInventorySystem;
    u32 m_uGroupHash;
    f32 m_fSwitchDelay;
    u32 m_uPreviousItemHash;
    u32 m_uCurrentItemHash;
    u32 m_uPendingItemHash;
    u32 m_uDefaultItemHash;
    // Walked from const queries too; a walk only defers removals.
    mutable ItemTree m_xItems;
    u32 m_eState;
    u32 m_eNextState;
    u32 m_eGroupKind;
    u32 m_uFlags;
    bool m_bClientCreateWritten;
    f32 m_fTimeInState;
};

#endif
