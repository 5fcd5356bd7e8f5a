/*
 * Keeps a set of items it owns, at most one of them current, and moves the selection between them
 * with a small state machine. Callers normally enter through RequestItem, which either switches
 * through SetCurrentItem or sends the request as a message. A normal switch records a pending
 * hash, which Update carries through deactivating, switching and activating while OnStateChange
 * does the work on entering a state; an instant one swaps the items at once. These methods share
 * the current, pending and previous hashes, and SetState only asks for a change that Update makes
 * later. The master announces its switches and collections, and HandleMessage applies them on the
 * other copies.
 */
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// One limiter for each group of messages, so that a run of short messages of one sort does not use
// up the reports of another.
Kelto_ReportLimiter s_xShortChangePayload;
Kelto_ReportLimiter s_xShortCollectPayload;
Kelto_ReportLimiter s_xShortItemRoutePayload;

void ReportShortPayload(Kelto_ReportLimiter& rxLimiter, const Kelto_Message& xMessage, u32 uNeeded)
{
    u32 uUnwritten = 0;
    if (rxLimiter.Allow(&uUnwritten))
        KELTO_ASSERTF(false, "Inventory message 0x%04x has %u bytes of data, not %u (%u more not reported)",
                      (u32)xMessage.GetID(), xMessage.GetDataSize(), uNeeded, uUnwritten);
}

// Items walk in (slot, hash) order.
bool Before(const Talmor_Inventory_Item* pxA, const Talmor_Inventory_Item* pxB)
{
    // The hash breaks ties between items in the same slot, which lets Neighbour step from one to
    // the other instead of skipping it. As (slot, hash) pairs, (2, 7) comes before (2, 9), which
    // comes before (3, 1).
    if (pxA->GetSlot() != pxB->GetSlot())
        return pxA->GetSlot() < pxB->GetSlot();
    return pxA->GetBlueprint() < pxB->GetBlueprint();
}
} // namespace

// A pending hash of KELTO_HASH_ID_UNSET means that no switch is under way. The lookups below use 0
// for "no item".
Talmor_Inventory_Group::Talmor_Inventory_Group(Talmor_Inventory_System* pxSystem, u32 uGroupHash, u32 uGroupKind)
    : m_pxInventorySystem(pxSystem), m_uGroupHash(uGroupHash), m_fSwitchDelay(0.0f), m_uPreviousItemHash(0),
      m_uCurrentItemHash(0), m_uPendingItemHash(KELTO_HASH_ID_UNSET), m_uDefaultItemHash(0), m_eState(GROUP_NONE),
      m_eNextState(GROUP_NONE), m_eGroupKind(uGroupKind), m_uFlags(0), m_bClientCreateWritten(false),
      m_fTimeInState(0.0f)
{
    // The group registers itself, so creating one is enough to add it. Without a system it stays
    // unregistered.
    if (m_pxInventorySystem)
        m_pxInventorySystem->AddGroup(uGroupHash, this);
}

// The group owns its items and they go with it.
Talmor_Inventory_Group::~Talmor_Inventory_Group() { DeleteAllItems(); }

// ---------------------------------------------------------------------------
// Items

bool Talmor_Inventory_Group::AddItem(u32 uHash, Talmor_Inventory_Item* pxItem)
{
    // On a duplicate the group does not take the new item, and it stays the caller's to delete.
    // Once Add succeeds, RemoveItem or the destructor deletes it.
    if (m_xItems.Find(uHash, false))
    {
        KELTO_ASSERT(false, "Cannot add item to inventory group - its already there.");
        return false;
    }
    return m_xItems.Add(uHash, pxItem) != nullptr;
}

// Leaves the selection hashes alone. If the current item is removed, Update finds no current item
// and takes an active group back to GROUP_NONE.
bool Talmor_Inventory_Group::RemoveItem(u32 uHash)
{
    Talmor_Inventory_Item** ppxItem = m_xItems.Find(uHash, false);
    if (!ppxItem)
        return false;
    Talmor_Inventory_Item* pxItem = *ppxItem;
    // A walk in progress must not reach the deleted item; its entry goes when the walk ends.
    *ppxItem = nullptr;
    // The entry may already be null if the same hash is removed again before its entry has gone;
    // deleting null does nothing.
    if (pxItem)
        pxItem->RemoveFromOwner();
    delete pxItem;
    return m_xItems.Remove(uHash);
}

void Talmor_Inventory_Group::DeleteAllItems()
{
    // Looks up the first key afresh on each round, because removing an item changes the container
    // that is being walked. The visitor returns false to stop after one key.
    while (m_xItems.GetNumberOfNodes() > 0)
    {
        u32 uFirst = 0;
        m_xItems.VisitInOrder([&](u32 uKey, Talmor_Inventory_Item*) {
            uFirst = uKey;
            return false;
        });
        // If an entry cannot be removed the count would never reach zero, so the loop gives up
        // instead of running forever.
        if (!RemoveItem(uFirst))
            break;
    }
}

// Finds the nearest item on one side of pxFrom in a single pass, whatever order ForEachItem visits
// them in. With slots 1, 3 and 5 and a start at 1, both 3 and 5 are candidates and 3 wins. It
// returns 0 when nothing lies on that side.
u32 Talmor_Inventory_Group::Neighbour(const Talmor_Inventory_Item* pxFrom, bool bAfter) const
{
    const Talmor_Inventory_Item* pxBest = nullptr;
    ForEachItem([&](const Talmor_Inventory_Item* pxItem) {
        // With no start every item is a candidate, so the search yields the first item going
        // forward and the last going backward. Before is strict, so pxFrom is never its own
        // neighbour.
        const bool bCandidate = !pxFrom || (bAfter ? Before(pxFrom, pxItem) : Before(pxItem, pxFrom));
        if (bCandidate && (!pxBest || (bAfter ? Before(pxItem, pxBest) : Before(pxBest, pxItem))))
            pxBest = pxItem;
        return true;
    });
    return pxBest ? pxBest->GetBlueprint() : 0;
}

u32 Talmor_Inventory_Group::GetFirstItem() const { return Neighbour(nullptr, true); }
u32 Talmor_Inventory_Group::GetLastItem() const { return Neighbour(nullptr, false); }

u32 Talmor_Inventory_Group::GetNextItem(u32 uHash) const
{
    const Talmor_Inventory_Item* pxItem = GetItem(uHash);
    // The 0 given for an unknown hash is the same value that marks the end of the order, so only
    // the assert tells the two apart.
    if (!pxItem)
    {
        KELTO_ASSERT(false, "Cannot find specified item.");
        return 0;
    }
    return Neighbour(pxItem, true);
}

u32 Talmor_Inventory_Group::GetPreviousItem(u32 uHash) const
{
    const Talmor_Inventory_Item* pxItem = GetItem(uHash);
    if (!pxItem)
    {
        KELTO_ASSERT(false, "Cannot find specified item.");
        return 0;
    }
    return Neighbour(pxItem, false);
}

u32 Talmor_Inventory_Group::FindItemHashBySlot(u32 uSlot) const
{
    u32 uFound = 0;
    ForEachItem([&](const Talmor_Inventory_Item* pxItem) {
        if (pxItem->GetSlot() == uSlot)
            uFound = pxItem->GetBlueprint();
        // Returning false ends the walk, so when several items share a slot the first one visited
        // is given.
        return uFound == 0;
    });
    return uFound;
}

// Tries the items after the start, then with bWrap the ones from the first up to the start. For A,
// B, C and a start at B it tries C, then A. The start itself is not offered, and 0 means nothing
// qualified.
u32 Talmor_Inventory_Group::FindNextSelectableItem(u32 uStart, bool bWrap, bool bIgnoreSelectable, bool bFlag)
{
    auto Qualifies = [&](u32 uHash) { return bIgnoreSelectable || CanSelectItem(uHash, bFlag); };
    const Talmor_Inventory_Item* pxStart = GetItem(uStart);
    if (pxStart)
    {
        // CanSelectItem must not remove items while this runs: if uHash no longer named one,
        // Neighbour would be given null and start over from the first item.
        for (u32 uHash = Neighbour(pxStart, true); uHash != 0; uHash = Neighbour(GetItem(uHash), true))
            if (Qualifies(uHash))
                return uHash;
    }
    else
        KELTO_ASSERT(false, "Cannot find specified item.");
    // An unknown start asserts but does not end the search; with bWrap the loop below still tries
    // the whole group.
    if (!bWrap)
        return 0;
    // Once round from the first item, stopping at the start (or at the end when the start names no item).
    for (u32 uHash = GetFirstItem(); uHash != 0 && uHash != uStart; uHash = Neighbour(GetItem(uHash), true))
        if (Qualifies(uHash))
            return uHash;
    return 0;
}

u32 Talmor_Inventory_Group::FindPreviousSelectableItem(u32 uStart, bool bWrap, bool bFlag)
{
    const Talmor_Inventory_Item* pxStart = GetItem(uStart);
    if (pxStart)
    {
        for (u32 uHash = Neighbour(pxStart, false); uHash != 0; uHash = Neighbour(GetItem(uHash), false))
            if (CanSelectItem(uHash, bFlag))
                return uHash;
    }
    else
        KELTO_ASSERT(false, "Cannot find specified item.");
    if (!bWrap)
        return 0;
    // The mirror of the forward search: from the last item down to the start, so for A, B, C and a
    // start at B it has tried A and now tries C.
    for (u32 uHash = GetLastItem(); uHash != 0 && uHash != uStart; uHash = Neighbour(GetItem(uHash), false))
        if (CanSelectItem(uHash, bFlag))
            return uHash;
    return 0;
}

u32 Talmor_Inventory_Group::CountAvailableItems() const
{
    u32 uCount = 0;
    // The comma operator drops the sum and returns true, which keeps the walk going to the last
    // item.
    ForEachItem([&](const Talmor_Inventory_Item* pxItem) { return uCount += pxItem->IsAvailable() ? 1 : 0, true; });
    return uCount;
}

u32 Talmor_Inventory_Group::CountInactiveItems() const
{
    u32 uCount = 0;
    ForEachItem([&](const Talmor_Inventory_Item* pxItem) {
        return uCount += pxItem->GetCurrentState() == Talmor_Inventory_Item::INACTIVE ? 1 : 0, true;
    });
    return uCount;
}

Talmor_Inventory_Item* Talmor_Inventory_Group::FindItemByClass(s32 iItemClass) const
{
    Talmor_Inventory_Item* pxFound = nullptr;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        if (pxItem->GetItemClass() == iItemClass)
            pxFound = pxItem;
        return pxFound == nullptr;
    });
    return pxFound;
}

u32 Talmor_Inventory_Group::FindFirstItemOfWeaponKind(s32 iWeaponKind) const
{
    u32 uFound = 0;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        if (pxItem->GetWeaponKind() == iWeaponKind)
            uFound = pxItem->GetBlueprint();
        return uFound == 0;
    });
    return uFound;
}

Talmor_Inventory_Item* Talmor_Inventory_Group::FindItemByAttachment(u32 uAttachmentHash) const
{
    Talmor_Inventory_Item* pxFound = nullptr;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        if (pxItem->GetAttachmentHash() == uAttachmentHash)
            pxFound = pxItem;
        return pxFound == nullptr;
    });
    return pxFound;
}

Talmor_Inventory_Item* Talmor_Inventory_Group::FindMatchingItem(u32 uKey) const
{
    Talmor_Inventory_Item* pxFound = nullptr;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        if (pxItem->MatchesKey(uKey))
            pxFound = pxItem;
        return pxFound == nullptr;
    });
    return pxFound;
}

// ---------------------------------------------------------------------------
// Virtual operations

void Talmor_Inventory_Group::SetupItems()
{
    ForEachItem([](Talmor_Inventory_Item* pxItem) { return pxItem->Setup(), true; });
}

// The item stays in the group; the selection hashes and the group's state are not changed here.
void Talmor_Inventory_Group::DetachCurrentItem()
{
    if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
        pxItem->RemoveFromOwner();
}

// Repeated calls swap between two items: after a switch from 5 to 9 the previous hash is 5, and
// switching back makes it 9.
bool Talmor_Inventory_Group::RequestLastUsedItem() { return RequestItem(m_uPreviousItemHash, false); }

bool Talmor_Inventory_Group::RequestNextItem(bool bWrap, bool bFlag)
{
    return RequestItem(FindNextSelectableItem(m_uCurrentItemHash, bWrap, false, bFlag), false);
}

bool Talmor_Inventory_Group::RequestPreviousItem(bool bWrap, bool bFlag)
{
    return RequestItem(FindPreviousSelectableItem(m_uCurrentItemHash, bWrap, bFlag), false);
}

// Acts on the item alone and at once. The group's state is not changed, so this is no substitute
// for RequestItem.
bool Talmor_Inventory_Group::ActivateCurrentItem()
{
    Talmor_Inventory_Item* pxItem = GetCurrentItem();
    return pxItem && pxItem->Activate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
}

bool Talmor_Inventory_Group::DeactivateCurrentItem()
{
    Talmor_Inventory_Item* pxItem = GetCurrentItem();
    return pxItem && pxItem->Deactivate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
}

bool Talmor_Inventory_Group::CanSelectItem(u32 uHash, bool /*bFlag*/)
{
    const Talmor_Inventory_Item* pxItem = GetItem(uHash);
    if (!pxItem)
        return false;
    // The flag waives the availability test only; a hash the group does not hold has already been
    // refused.
    if (m_uFlags & FLAG_EMPTY_ITEMS_SELECTABLE)
        return true;
    return pxItem->IsAvailable();
}

Talmor_Inventory_Item* Talmor_Inventory_Group::CreateItemFromType(s32 iType, u32 uHash)
{
    // iType only decides whether this group may make the item, as CreateItem gets just the hash.
    // The test is a range, so a class value added between the two ends is accepted too.
    if (iType >= Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE && iType <= Talmor_Inventory_Item::CLASS_TRAP)
        return Talmor_Inventory_Item::CreateItem(uHash, this);
    KELTO_ASSERTF(false, "Talmor_Inventory_Group::CreateItemFromType - unable to create item of type %d", iType);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Switching

bool Talmor_Inventory_Group::IsSettled() const
{
    // A requested change counts as unsettled even before Update has acted on it.
    return (m_eState == GROUP_NONE || m_eState == GROUP_ACTIVE) && !(m_uFlags & FLAG_STATE_CHANGE_PENDING);
}

void Talmor_Inventory_Group::SetState(u32 uState)
{
    // Only notes the request. A second call before Update has taken up the first replaces it.
    m_eNextState = uState;
    m_uFlags |= FLAG_STATE_CHANGE_PENDING;
}

void Talmor_Inventory_Group::CompletePendingActivation()
{
    // Enters GROUP_ACTIVE without OnStateChange, which would call Activate on the item again after
    // an instant switch has already done so. Other pending changes are left for Update.
    if (m_eState == GROUP_NONE && m_eNextState == GROUP_ACTIVE)
    {
        m_eState = GROUP_ACTIVE;
        m_uFlags &= ~u32(FLAG_STATE_CHANGE_PENDING);
    }
}

bool Talmor_Inventory_Group::SendGroupMessage(u16 usID, u32 uItemHash, u32 uQuantity, bool bDropReplaced,
                                              bool bFlag) const
{
    const bool bCollect = usID == TALMOR_MSGID_INVENTORY_COLLECT_ITEM;
    // The group hash is at byte 0 and the item hash at 4. A collect message adds the quantity at 8
    // and the two flags at 12. HandleMessage reads the same offsets, so both must change together.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, bCollect ? 16 : 8, 0);
    if (!pxMessage)
        return false;
    pxMessage->WriteU32(0, m_uGroupHash);
    pxMessage->WriteU32(4, uItemHash);
    if (bCollect)
    {
        pxMessage->WriteU32(8, uQuantity);
        // Each flag has a byte of its own: both set gives 0x101, and the receiver tests the bytes
        // with 0xFF and 0xFF00.
        pxMessage->WriteU32(12, (bDropReplaced ? 1u : 0u) | (bFlag ? 0x100u : 0u));
    }
    const u32 uOwner = m_pxInventorySystem ? m_pxInventorySystem->GetOwnerGuid() : KELTO_GUID_UNREGISTERED;
    pxMessage->SetToGuid(uOwner);
    pxMessage->SetFromGuid(uOwner);
    // A change or collection is sent once and nothing here repeats it, so a lost message would
    // leave the copies out of step.
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}

bool Talmor_Inventory_Group::RequestItem(u32 uHash, bool bInstant)
{
    if (m_pxInventorySystem && m_pxInventorySystem->IsMaster())
        return SetCurrentItem(uHash, bInstant, true, false);
    // Until the client-create block is written, a server-side copy switches by itself, and
    // instantly whatever bInstant says. That block then carries the selection to the clients.
    if (m_pxInventorySystem && m_pxInventorySystem->IsServerSide() && !m_bClientCreateWritten)
        return SetCurrentItem(uHash, true, true, false);
    // A request that never left must not look as if the master had been asked.
    return SendGroupMessage(bInstant ? TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT : TALMOR_MSGID_INVENTORY_REQUEST_ITEM,
                            uHash);
}

bool Talmor_Inventory_Group::SetCurrentItem(u32 uHash, bool bInstant, bool bSendChange, bool bRestartIfActive)
{
    // Asking for the item already being switched to, or already current with no switch under way,
    // succeeds without doing anything. With 5 current and 9 pending, a request for 9 returns true,
    // while one for 5 is refused by the next test.
    if (uHash == m_uPendingItemHash || (m_uPendingItemHash == KELTO_HASH_ID_UNSET && uHash == m_uCurrentItemHash))
        return true;
    if (m_uPendingItemHash != KELTO_HASH_ID_UNSET)
        return false;
    if (m_eState != GROUP_NONE && m_eState != GROUP_ACTIVE)
        return true;
    if (!CanChangeItem(bInstant))
        return false;
    Talmor_Inventory_Item* pxOld = GetCurrentItem();
    Talmor_Inventory_Item* pxNew = GetItem(uHash);
    u16 usChange = TALMOR_MSGID_INVENTORY_CHANGE_ITEM;
    if (!bInstant)
    {
        // m_uCurrentItemHash still names the old item, because the states that follow need it to
        // put that item away.
        m_uPendingItemHash = uHash;
        if (pxOld && pxOld->GetCurrentState() != Talmor_Inventory_Item::INACTIVE)
            SetState(GROUP_DEACTIVATING);
        else if (!pxNew)
            KELTO_ASSERT(uHash == KELTO_HASH_ID_UNSET, "Cannot find specified item to set as current.");
        else if (bRestartIfActive && pxNew->GetCurrentState() != Talmor_Inventory_Item::INACTIVE)
        {
            // The item is already running although no current item has to be put away. Making it
            // both current and pending sends it through deactivation and then activation, which
            // restarts it.
            m_uCurrentItemHash = uHash;
            SetState(GROUP_DEACTIVATING);
        }
        else
            SetState(GROUP_ACTIVATING);
    }
    else
    {
        if (pxOld && !pxOld->Deactivate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY))
        {
            KELTO_ASSERT(false, "Failed to deactivate current item");
            return false;
        }
        if (!pxNew)
            return false;
        if (!pxNew->Activate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY))
        {
            KELTO_ASSERT(false, "Failed to activate new item.");
            return false;
        }
        // The hashes move only after both items have obeyed, so a failed Deactivate or Activate
        // leaves them as they were. Previous must be set before current is overwritten: from 5 to
        // 9 they end as 5 and 9.
        m_uPreviousItemHash = m_uCurrentItemHash;
        m_uPendingItemHash = KELTO_HASH_ID_UNSET;
        m_uCurrentItemHash = uHash;
        SetState(GROUP_ACTIVE);
        usChange = TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT;
    }
    // Only the master announces a change. A copy that applies a received change passes true as
    // well, and this test keeps it from sending the message on.
    if (bSendChange && m_pxInventorySystem && m_pxInventorySystem->IsMaster())
        SendGroupMessage(usChange, uHash);
    return true;
}

void Talmor_Inventory_Group::Update()
{
    if (m_uFlags & FLAG_STATE_CHANGE_PENDING)
    {
        while (m_uFlags & FLAG_STATE_CHANGE_PENDING)
        {
            // Cleared before OnStateChange so that a SetState made inside it can be seen
            // afterwards. In that case uTo is not entered: m_eState keeps the old state and the
            // loop takes up the newer request.
            m_uFlags &= ~u32(FLAG_STATE_CHANGE_PENDING);
            m_fTimeInState = 0.0f;
            const u32 uTo = m_eNextState;
            OnStateChange(m_eState, uTo);
            if (!(m_uFlags & FLAG_STATE_CHANGE_PENDING))
                m_eState = uTo;
        }
    }
    else
        m_fTimeInState += Kelto_Timers::GetGameFrameTime();

    // Fetched after the changes above, since they can move the current hash.
    Talmor_Inventory_Item* pxItem = GetCurrentItem();
    // A state asked for here is entered in the next Update, so the stages of a normal switch take
    // separate frames. From active item 5 to 9: deactivating until 5 is inactive, switching, where
    // the hashes move, activating until 9 has finished, then active.
    switch (m_eState)
    {
    case GROUP_NONE:
        if (pxItem)
            SetState(GROUP_ACTIVATING);
        break;
    case GROUP_DEACTIVATING:
        if (!pxItem)
        {
            KELTO_ASSERT(false, "Current-item is NULL, we should be able to deactivate it.");
            SetState(GROUP_SWITCHING);
        }
        else if (pxItem->GetCurrentState() == Talmor_Inventory_Item::DEACTIVATING)
        {
        }
        else if (pxItem->GetCurrentState() == Talmor_Inventory_Item::INACTIVE)
            SetState(GetItem(m_uPendingItemHash) ? GROUP_SWITCHING : GROUP_NONE);
        else
        {
            // A player's weapon is put away by the weapons group as its animation allows.
            const Talmor_Inventory_Owner* pxClientActor =
                m_pxInventorySystem ? m_pxInventorySystem->GetClientActor() : nullptr;
            // The group puts the item away itself if it is not a weapon, if there is no client
            // actor, or if that actor is AI controlled.
            const bool bPlayersWeapon = pxItem->GetItemClass() < 2 && pxClientActor &&
                                        !pxClientActor->IsInventoryOwnerAIControlled();
            // OnStateChange already asked once on entry. This asks again each frame for as long as
            // the item is neither deactivating nor inactive.
            if (!bPlayersWeapon)
                pxItem->Deactivate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
        }
        break;
    case GROUP_SWITCHING:
        // The time was set to 0 on entry, so a delay of 0 is met in the same Update. With a delay
        // of 0.5 and frames of 0.2 seconds it takes three more, at 0.2, 0.4 and 0.6.
        if (m_fTimeInState >= m_fSwitchDelay)
            SetState(GROUP_ACTIVATING);
        break;
    case GROUP_ACTIVATING:
        if (!pxItem)
        {
            KELTO_ASSERT(false, "Current-item is NULL, we should not be able to deactivate it.");
            SetState(GROUP_NONE);
        }
        else if (pxItem->GetCurrentState() != Talmor_Inventory_Item::ACTIVATING)
            SetState(GROUP_ACTIVE);
        break;
    case GROUP_ACTIVE:
        if (!pxItem)
            SetState(GROUP_NONE);
        break;
    default:
        KELTO_ASSERT(false, "Unexpected state when updating inventory-group.");
        break;
    }

    // Items run after the group's own step, so an Activate or Deactivate made above is seen by the
    // item's Update in the same frame.
    ForEachItem([](Talmor_Inventory_Item* pxEach) { return pxEach->Update(), true; });
}

// Runs while m_eState still holds the state being left. The hashes move here, not in Update.
void Talmor_Inventory_Group::OnStateChange(u32 uFrom, u32 uTo)
{
    Talmor_Inventory_Item* pxItem = GetCurrentItem();
    switch (uTo)
    {
    case GROUP_NONE:
        // An active item is switched off at once, and then the hashes move as they do for
        // switching. With nothing pending, the current hash becomes KELTO_HASH_ID_UNSET.
        if (uFrom == GROUP_ACTIVE && pxItem)
            pxItem->Deactivate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
        [[fallthrough]];
    case GROUP_SWITCHING:
        // The order matters: with 5 current and 9 pending this ends with 5 as previous, 9 as
        // current and nothing pending. Clearing the pending hash first would lose the 9.
        m_uPreviousItemHash = m_uCurrentItemHash;
        m_uCurrentItemHash = m_uPendingItemHash;
        m_uPendingItemHash = KELTO_HASH_ID_UNSET;
        break;
    case GROUP_DEACTIVATING:
        if (pxItem)
            pxItem->Deactivate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
        break;
    case GROUP_ACTIVATING:
        // When no item was current the switching state is skipped, so the pending hash becomes
        // current here instead.
        if (!pxItem)
        {
            m_uCurrentItemHash = m_uPendingItemHash;
            m_uPendingItemHash = KELTO_HASH_ID_UNSET;
            pxItem = GetCurrentItem();
        }
        if (pxItem)
            pxItem->Activate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
        break;
    case GROUP_ACTIVE:
        // Coming from GROUP_NONE, no activating state has started the item, so it is activated at
        // once.
        if (uFrom == GROUP_NONE && pxItem)
            pxItem->Activate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
        KELTO_ASSERT(m_uPendingItemHash == KELTO_HASH_ID_UNSET, "Item becoming active with a pending item still set, cancelling.");
        m_uPendingItemHash = KELTO_HASH_ID_UNSET;
        break;
    default:
        KELTO_ASSERT(false, "Unexpected state to change inventory-group to.");
        break;
    }
}

// ---------------------------------------------------------------------------
// Messages

bool Talmor_Inventory_Group::HandleMessage(Kelto_Message* pxMessage)
{
    const u16 usID = pxMessage->GetID();
    const bool bMaster = m_pxInventorySystem && m_pxInventorySystem->IsMaster();
    u32 uItemHash = 0;
    switch (usID)
    {
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT:
        // Byte 0 holds the group hash, so the item hash is read from byte 4. A message too short
        // for it is reported and counts as handled.
        if (!pxMessage->ReadU32(4, uItemHash))
        {
            ReportShortPayload(s_xShortChangePayload, *pxMessage, 8);
            return true;
        }
        if (usID == TALMOR_MSGID_INVENTORY_CHANGE_ITEM || usID == TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT)
        {
            // The master has already made the change it announces, so only the other copies apply
            // it. Requests go the other way and are answered by the master alone.
            if (!bMaster)
                SetCurrentItem(uItemHash, usID == TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT, true, false);
        }
        else if (bMaster)
            RequestItem(uItemHash, usID == TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT);
        return true;
    case TALMOR_MSGID_INVENTORY_COLLECT_ITEM:
    {
        u32 uQuantity = 0, uFlags = 0;
        if (!pxMessage->ReadU32(4, uItemHash) || !pxMessage->ReadU32(8, uQuantity) || !pxMessage->ReadU32(12, uFlags))
        {
            ReportShortPayload(s_xShortCollectPayload, *pxMessage, 16);
            return true;
        }
        // Calls ApplyCollectedItem because CollectItem refuses to run off the master and would
        // send the message again. The quantity is the one the master ended up with, not the one
        // first offered.
        if (!bMaster)
            ApplyCollectedItem(uItemHash, uQuantity, (uFlags & 0xFFu) != 0, (uFlags & 0xFF00u) != 0);
        return true;
    }
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE:
    case TALMOR_MSGID_ITEM_REQUEST_END_USAGE:
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
    case TALMOR_MSGID_INVENTORY_REMOVE_ITEM:
    {
        if (!pxMessage->ReadU32(4, uItemHash))
        {
            ReportShortPayload(s_xShortItemRoutePayload, *pxMessage, 8);
            return false;
        }
        // These messages go to the one item they name; if the group does not hold it, the message
        // counts as not handled.
        Talmor_Inventory_Item* pxItem = GetItem(uItemHash);
        return pxItem && pxItem->HandleMessage(pxMessage);
    }
    default:
    {
        bool bHandled = false;
        ForEachItem([&](Talmor_Inventory_Item* pxItem) {
            // The call stands to the left of || so that it always runs. The other way round, the
            // first item to handle the message would keep it from the rest.
            bHandled = pxItem->HandleMessage(pxMessage) || bHandled;
            return true;
        });
        return bHandled;
    }
    }
}

// ---------------------------------------------------------------------------
// Collection

bool Talmor_Inventory_Group::CanCollectItem(u32 uHash, bool bFlag)
{
    if (!m_pxInventorySystem || !m_pxInventorySystem->IsMaster())
    {
        KELTO_ASSERT(0, "collect items only supported on master inventory at present");
        return false;
    }
    const Talmor_Inventory_Item* pxItem = GetItem(uHash);
    // An item not yet held is accepted here without further tests; one already held decides for
    // itself.
    return !pxItem || pxItem->CanCollect(bFlag);
}

bool Talmor_Inventory_Group::CollectItem(u32 uHash, u32& ruQuantity, bool bDropReplaced, bool bFlag)
{
    if (!m_pxInventorySystem || !m_pxInventorySystem->IsMaster())
    {
        KELTO_ASSERT(0, "collect items only supported on master inventory at present");
        return false;
    }
    if (!ApplyCollectedItem(uHash, ruQuantity, bDropReplaced, bFlag))
        return false;
    // Sent only after the collection succeeded, with ruQuantity as ApplyCollectedItem left it, so
    // the copies add what the master added.
    SendGroupMessage(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, uHash, ruQuantity, bDropReplaced, bFlag);
    return true;
}

bool Talmor_Inventory_Group::ApplyCollectedItem(u32 uHash, u32& ruQuantity, bool bDropReplaced, bool bFlag)
{
    if (Talmor_Inventory_Item* pxItem = GetItem(uHash))
    {
        // ruQuantity goes in as the amount offered and comes out as what CollectQuantity returned.
        // If 30 are offered and it returns 10, the caller sees 10; a result of 0 counts as not
        // collected.
        ruQuantity = pxItem->CollectQuantity(ruQuantity, bFlag);
        return ruQuantity != 0;
    }
    return CreateCollectedItem(uHash, ruQuantity, bDropReplaced);
}

bool Talmor_Inventory_Group::CreateCollectedItem(u32 uHash, u32& ruQuantity, bool /*bDropReplaced*/)
{
    Talmor_Inventory_Item* pxItem = Talmor_Inventory_Item::CreateItem(uHash, this);
    if (!pxItem)
        return false;
    pxItem->SetQuantity(ruQuantity);
    // Read back so that the caller, and the message CollectItem sends, carry what the item holds,
    // which need not be the amount offered.
    ruQuantity = pxItem->GetQuantity();
    return true;
}
