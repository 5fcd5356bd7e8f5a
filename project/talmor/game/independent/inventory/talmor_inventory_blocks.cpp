// An inventory's two stored forms: the save block, read back when a level or a save loads, and
// the client-create block, from which every client copy starts with the same groups, items and
// selection. Neither carries lengths, so a reader that meets something it cannot make (a group
// kind, an item class) stops there: whatever follows could only be read from the wrong place.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Client-create blocks come from another machine.
Kelto_ReportLimiter& Reports()
{
    // Built on the first call and shared by the limited reports of the block readers below, so
    // they draw on one allowance.
    static Kelto_ReportLimiter s_xReports;
    return s_xReports;
}

// The fewest bytes one group entry and one item entry take.
const u32 uMIN_GROUP_ENTRY_BYTES = 1;
// A left-out group stores nothing but its flag, which gives the 1 above. An item stores at least
// its class and its blueprint hash, four bytes apiece, before any data of its own.
const u32 uMIN_ITEM_ENTRY_BYTES = 8;

// Bounds a count from the stream before a loop runs on it. It is a lower bound only: a count that
// passes can still run out of data if the entries are longer than the minimum.
bool CountFits(Kelto_Chunk_Stream& xStream, u32 uCount, u32 uMinBytes, const char* szWhat)
{
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // Dividing the bytes left cannot overflow, whereas uCount * uMinBytes could wrap to a small
    // number and pass. With 20 bytes left and 8 per item, 20 / 8 is 2, so a count of 2 passes and
    // 3 is refused.
    if (uCount <= uBytesLeft / uMinBytes)
        return true;
    KELTO_LIMITED_ASSERTF(Reports(), "Inventory %s count %u is more than the %u bytes left hold; the rest is not read.",
                          szWhat, uCount, uBytesLeft);
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// The system

void Talmor_Inventory_System::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The order here is the order ReadFromChunkStream expects: version, ammo, kill streak, groups.
    // A new field needs a higher uSAVE_VERSION and a matching test in the reader, or older saves
    // are read out of step.
    xStream << uSAVE_VERSION;
    m_pxAmmoStore->WriteToChunkStream(xStream);
    xStream << m_uKillStreak;
    WriteGroups(xStream, false);
}

bool Talmor_Inventory_System::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    DecideMasterForRead();
    u32 uVersion = 0;
    xStream >> uVersion;
    // Older versions are accepted and simply hold less: 0 has nothing after the version, 1 has the
    // ammo only, 2 adds the groups and 3 puts the kill streak in front of them. Only a newer
    // version is refused, as its layout is not known here.
    if (uVersion > uSAVE_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Inventory_System::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (uVersion == 0)
        return true;
    if (!m_pxAmmoStore->ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 1)
        return true;
    // In a version 2 block the group count comes next, so reading a kill streak there would
    // swallow it. The member then keeps the value it had.
    if (uVersion >= 3)
        xStream >> m_uKillStreak;
    return ReadGroups(xStream, false);
}

void Talmor_Inventory_System::WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const
{
    // This block carries neither a version nor the kill streak, so writer and reader must agree on
    // the layout exactly.
    m_pxAmmoStore->WriteToClientCreateStream(xStream);
    WriteGroups(xStream, true);
}

bool Talmor_Inventory_System::ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    DecideMasterForRead();
    if (!m_pxAmmoStore->ReadFromClientCreateStream(xStream))
        return false;
    return ReadGroups(xStream, true);
}

void Talmor_Inventory_System::WriteGroups(Kelto_Chunk_Stream& xStream, bool bClientCreate) const
{
    // One left-out flag per group, so the count is every group's.
    xStream << static_cast<s32>(GetNumGroups());
    ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
        // FLAG_NOT_SAVED keeps a group out of the client-create block as well as out of the save.
        const bool bLeftOut = (pxGroup->GetFlags() & Talmor_Inventory_Group::FLAG_NOT_SAVED) != 0;
        xStream << bLeftOut;
        if (bLeftOut)
            return true;
        // The kind travels with the hash so that a reader without this group knows which class to
        // build.
        xStream << pxGroup->GetGroupHash() << static_cast<s32>(pxGroup->GetGroupKind());
        if (bClientCreate)
            pxGroup->WriteToClientCreateStream(xStream);
        else
            pxGroup->WriteToChunkStream(xStream);
        return true;
    });
}

bool Talmor_Inventory_System::ReadGroups(Kelto_Chunk_Stream& xStream, bool bClientCreate)
{
    s32 iCount = 0;
    xStream >> iCount;
    // The sign is tested before the cast, because -1 would turn into 4294967295 as a u32. A
    // negative count fails without a report, one that is too large is reported by CountFits.
    if (iCount < 0 || !CountFits(xStream, static_cast<u32>(iCount), uMIN_GROUP_ENTRY_BYTES, "group"))
        return iCount == 0;
    for (s32 i = 0; i < iCount; ++i)
    {
        bool bLeftOut = false;
        xStream >> bLeftOut;
        if (bLeftOut)
            continue;
        u32 uHash = 0;
        s32 iKind = 0;
        xStream >> uHash >> iKind;
        Talmor_Inventory_Group* pxGroup = GetGroup(uHash);
        if (pxGroup)
        {
            // The stored items replace the ones held instead of mixing with them. The group object
            // itself stays, so pointers to it remain valid.
            pxGroup->DeleteAllItems();
        }
        else if (iKind == Talmor_Inventory_Group::KIND_WEAPONS)
        {
            // The group constructor adds the new group to the system, which is why no AddGroup
            // call follows.
            pxGroup = KELTO_NEW Talmor_InventoryGroup_Weapons(this, uHash);
        }
        else if (iKind == Talmor_Inventory_Group::KIND_GENERAL)
        {
            // A general group always comes back as the "Item" group, whatever hash it was stored under.
            pxGroup = KELTO_NEW Talmor_Inventory_Group(this, uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
        }
        if (!pxGroup)
        {
            if (bClientCreate)
                KELTO_LIMITED_ASSERTF(Reports(),
                                      "Talmor_Inventory_System::ReadFromClientCreateStream(): Group was not found and unable to "
                                      "be created. Should it have been ignored for chunking?");
            else
                KELTO_ASSERT(false, "Talmor_Inventory_System::ReadFromChunkStream(): Group was not found and unable to be "
                                    "created. Should it have been ignored for chunking?");
            return false;
        }
        // A group that could not register (its hash was taken) is read, then dropped with its items.
        const bool bRegistered = GetGroup(pxGroup->GetGroupHash()) == pxGroup;
        // Even a group about to be dropped has to be read to its end, since the next group's entry
        // starts right after its last byte. This happens when a general group with an unknown hash
        // is built as uGROUP_ITEM while a group of that hash already exists.
        const bool bRead = bClientCreate ? pxGroup->ReadFromClientCreateStream(xStream) : pxGroup->ReadFromChunkStream(xStream);
        if (!bRegistered)
            delete pxGroup;
        // Groups read before the failure stay as they are; nothing is rolled back.
        if (!bRead)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The groups

void Talmor_Inventory_Group::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // A switch under way is stored as if it had finished: with item 5 current and 9 pending, 9 is
    // written.
    const u32 uSelected = m_uPendingItemHash != KELTO_HASH_ID_UNSET ? m_uPendingItemHash : m_uCurrentItemHash;
    // The reader loops exactly as often as the count says, so GetItemCount() has to match the
    // number of items ForEachItem visits.
    xStream << uSAVE_VERSION << GetItemCount() << uSelected << m_uDefaultItemHash;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        xStream << pxItem->GetItemClass() << pxItem->GetBlueprint();
        pxItem->WriteToChunkStream(xStream);
        return true;
    });
}

bool Talmor_Inventory_Group::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Unlike the system's block, a group's block must match the version exactly; older ones are
    // refused too.
    if (uVersion != uSAVE_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Inventory_Group::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    u32 uCount = 0, uSelected = 0;
    xStream >> uCount >> uSelected >> m_uDefaultItemHash;
    if (!CountFits(xStream, uCount, uMIN_ITEM_ENTRY_BYTES, "item"))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        s32 iClass = 0;
        u32 uHash = 0;
        xStream >> iClass >> uHash;
        // Class 1 in a save is taken as CLASS_WEAPON. The client-create reader has no such step.
        if (iClass == 1)
            iClass = Talmor_Inventory_Item::CLASS_WEAPON;
        // A hash that occurs twice is read into the item made the first time, so no duplicate is
        // created.
        Talmor_Inventory_Item* pxItem = GetItem(uHash);
        if (!pxItem)
            pxItem = CreateItemFromType(iClass, uHash);
        if (!pxItem)
        {
            KELTO_ASSERT(false, "Talmor_Inventory_Item::ReadFromChunkStream - unable to create item");
            return false;
        }
        if (!pxItem->ReadFromChunkStream(xStream))
            return false;
    }
    // Selecting comes last because the switch looks the item up by its hash and activates it. The
    // result is not passed on: a refused selection does not fail the read.
    RequestItem(uSelected, true);
    return true;
}

void Talmor_Inventory_Group::WriteToClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    // From now on a server-side copy asks instead of switching by itself.
    m_bClientCreateWritten = true;
    // A client created in the middle of a switch starts on the item being switched to, not on the
    // one being put away.
    const u32 uSelected = m_uPendingItemHash != KELTO_HASH_ID_UNSET ? m_uPendingItemHash : m_uCurrentItemHash;
    xStream << GetItemCount() << uSelected << m_uDefaultItemHash;
    ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        xStream << pxItem->GetItemClass() << pxItem->GetBlueprint();
        pxItem->WriteToClientCreateStream(xStream);
        return true;
    });
}

bool Talmor_Inventory_Group::ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    u32 uCount = 0, uSelected = 0;
    xStream >> uCount >> uSelected >> m_uDefaultItemHash;
    if (!CountFits(xStream, uCount, uMIN_ITEM_ENTRY_BYTES, "item"))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        s32 iClass = 0;
        u32 uHash = 0;
        xStream >> iClass >> uHash;
        Talmor_Inventory_Item* pxItem = GetItem(uHash);
        if (!pxItem)
            pxItem = CreateItemFromType(iClass, uHash);
        if (!pxItem)
        {
            KELTO_LIMITED_ASSERTF(Reports(), "Talmor_Inventory_Item::ReadFromClientCreateStream - unable to create item");
            return false;
        }
        pxItem->ReadFromClientCreateStream(xStream);
    }
    // Calls SetCurrentItem directly, since RequestItem on a client copy would send the master a
    // request instead of switching. The switch is instant, so the copy does not play through the
    // states of a normal change.
    SetCurrentItem(uSelected, true, true, false);
    return true;
}
