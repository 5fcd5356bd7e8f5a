/*
 * Keeps an owner's item groups under their hashes and passes whole-inventory work, messages and
 * queries on to them. The constructor fixes which side the inventory lives on from the owner's
 * client or server entity, and DecideMasterForRead settles whether this copy is master or slave.
 * Messages that name a group go to that group alone, weapon messages go to the weapon group, and
 * the rest are offered to all groups. Questions about who controls the inventory go through
 * GetControllingOwner, which looks past a turret to its occupier.
 */
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Optional replacement for the actor classes' own GUID search, shared by all inventories. While it
// is null, FindActor finds nothing, but GetControllingOwner falls back to the actor classes.
Talmor_Inventory_System::ActorLookup s_pfnFindActor = nullptr;
Kelto_ReportLimiter s_xShortGroupPayload;
} // namespace

// Calls the owner's virtual methods, so the owner must already be able to answer them. The GUID
// and entity pointers are stored as they are at this moment. The ammo store is created even
// without an owner and belongs to this object.
Talmor_Inventory_System::Talmor_Inventory_System(Talmor_Inventory_Owner* pxOwner)
    : m_uOwnerGuid(pxOwner ? pxOwner->GetInventoryOwnerGuid() : KELTO_GUID_UNREGISTERED), m_pxOwner(pxOwner),
      m_pxParentClient(nullptr), m_pxParentServer(nullptr), m_pxClientActor(nullptr), m_pxServerActor(nullptr),
      m_pxAmmoStore(KELTO_NEW Talmor_AmmoStore), m_uKillStreak(0), m_uFlags(0)
{
    if (!pxOwner)
        return;
    m_pxParentClient = pxOwner->GetInventoryClientEntity();
    // The client entity takes precedence; the server entity is asked for only when there is none,
    // so at most one parent pointer is set.
    if (!m_pxParentClient)
        m_pxParentServer = pxOwner->GetInventoryServerEntity();
    // The conditional picks the pointer to assign to: the client actor when a client parent
    // exists, otherwise the server actor. For vehicles and turrets both stay null.
    if (pxOwner->IsInventoryOwnerActor())
        (m_pxParentClient ? m_pxClientActor : m_pxServerActor) = pxOwner;
}

Talmor_Inventory_System::~Talmor_Inventory_System()
{
    delete m_pxAmmoStore;
    m_pxAmmoStore = nullptr;
    DeleteAllGroups();
}

void Talmor_Inventory_System::SetActorLookup(ActorLookup pfnLookup) { s_pfnFindActor = pfnLookup; }

Talmor_Inventory_Owner* Talmor_Inventory_System::FindActor(u32 uGuid, bool bClientSide)
{
    return s_pfnFindActor ? s_pfnFindActor(uGuid, bClientSide) : nullptr;
}

bool Talmor_Inventory_System::IsOwnerLocalPlayer() const { return m_pxOwner && m_pxOwner->IsInventoryOwnerLocalPlayer(); }

// The order of the tests matters. A server-side copy is a slave whoever owns it. On the client
// side the local player's copy is master, and another player's is a slave even on the hosting
// machine. What remains, such as an AI's inventory, is master only where the network is the
// server, so a client copy of an AI soldier is master on the host and slave on a joined machine.
void Talmor_Inventory_System::DecideMasterForRead()
{
    if (IsServerSide())
        SetSlave();
    else if (IsOwnerLocalPlayer())
        SetMaster();
    else if (m_pxOwner && m_pxOwner->IsInventoryOwnerPlayerControlled())
        SetSlave();
    else if (Kelto_Network::IsServer())
        SetMaster();
    else
        SetSlave();
}

// ---------------------------------------------------------------------------
// Groups

Talmor_Inventory_Group* Talmor_Inventory_System::GetGroup(u32 uGroupHash) const
{
    Talmor_Inventory_Group* const* ppxGroup = m_xGroups.Find(uGroupHash, false);
    return ppxGroup ? *ppxGroup : nullptr;
}

// A hash can be held once: a duplicate is reported and refused, and the group already there stays.
// After a successful add the system owns the group, since RemoveGroup deletes it.
bool Talmor_Inventory_System::AddGroup(u32 uGroupHash, Talmor_Inventory_Group* pxGroup)
{
    if (m_xGroups.Find(uGroupHash, false))
    {
        KELTO_ASSERT(false, "Cannot add group to inventory-system - its already there.");
        return false;
    }
    return m_xGroups.Add(uGroupHash, pxGroup) != nullptr;
}

bool Talmor_Inventory_System::RemoveGroup(u32 uGroupHash)
{
    Talmor_Inventory_Group** ppxGroup = m_xGroups.Find(uGroupHash, false);
    if (!ppxGroup)
        return false;
    Talmor_Inventory_Group* pxGroup = *ppxGroup;
    // A walk in progress must not reach the deleted group; its entry goes when the walk ends.
    *ppxGroup = nullptr;
    delete pxGroup;
    return m_xGroups.Remove(uGroupHash);
}

// Removes the first group by key until none is left. The first key is looked up afresh each round
// because the removal changes the map.
void Talmor_Inventory_System::DeleteAllGroups()
{
    while (m_xGroups.GetNumberOfNodes() > 0)
    {
        u32 uFirst = 0;
        m_xGroups.VisitInOrder([&](u32 uKey, Talmor_Inventory_Group*) {
            uFirst = uKey;
            // Returning false ends the visit after one key, so RemoveGroup below runs outside this
            // walk.
            return false;
        });
        // A failed removal would leave the same first key in place, and the loop would never end
        // without this exit.
        if (!RemoveGroup(uFirst))
            break;
    }
}

// ---------------------------------------------------------------------------
// Whole-inventory operations

void Talmor_Inventory_System::ActivateCurrentItems()
{
    // The comma expression makes the callback return true whatever the group call returns, so the
    // walk goes on to the next group. The other whole-inventory operations use the same form.
    ForEachGroup([](Talmor_Inventory_Group* pxGroup) { return pxGroup->ActivateCurrentItem(), true; });
}

void Talmor_Inventory_System::DeactivateCurrentItems()
{
    ForEachGroup([](Talmor_Inventory_Group* pxGroup) { return pxGroup->DeactivateCurrentItem(), true; });
}

void Talmor_Inventory_System::SetupItems()
{
    ForEachGroup([](Talmor_Inventory_Group* pxGroup) { return pxGroup->SetupItems(), true; });
}

void Talmor_Inventory_System::PostCreateInitialise() { SetupItems(); }

void Talmor_Inventory_System::DetachCurrentItems()
{
    ForEachGroup([](Talmor_Inventory_Group* pxGroup) { return pxGroup->DetachCurrentItem(), true; });
}

void Talmor_Inventory_System::Update()
{
    // A master must have a client parent, which agrees with DecideMasterForRead making server-side
    // copies slaves.
    KELTO_ASSERT(IsSlave() || GetParentClient(), "can't have master inventory on server entity");
    ForEachGroup([](Talmor_Inventory_Group* pxGroup) { return pxGroup->Update(), true; });
}

// Returns whether a group handled the message; false also covers a payload too short to name a
// group and a hash with no group here.
bool Talmor_Inventory_System::HandleMessage(Kelto_Message* pxMessage)
{
    bool bHandled = false;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_COLLECT_ITEM:
    case TALMOR_MSGID_INVENTORY_REMOVE_ITEM:
    {
        u32 uGroupHash = 0;
        // The group hash is the first word of the payload, at offset 0, as in
        // Talmor_ItemMessage_Payload.
        if (!pxMessage->ReadU32(0, uGroupHash))
        {
            u32 uUnwritten = 0;
            // The limiter keeps a stream of short messages from flooding the report, and hands
            // back how many were held back since.
            if (s_xShortGroupPayload.Allow(&uUnwritten))
                KELTO_ASSERTF(false, "Inventory message 0x%04x names no group (%u more not reported)",
                              (u32)pxMessage->GetID(), uUnwritten);
            return false;
        }
        if (Talmor_Inventory_Group* pxGroup = GetGroup(uGroupHash))
            bHandled = pxGroup->HandleMessage(pxMessage);
        return bHandled;
    }
    case TALMOR_MSGID_ATTACH_WEAPON:
    case TALMOR_MSGID_DETACH_WEAPON:
    case TALMOR_MSGID_PLAY_GLINT_EFFECT:
        // These messages are routed by their ID alone; no group hash is read from the payload
        // here.
        if (Talmor_Inventory_Group* pxGroup = GetGroup(uGROUP_WEAPON))
            bHandled = pxGroup->HandleMessage(pxMessage);
        return bHandled;
    default:
        ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            // The group call stands on the left of the || on purpose: with bHandled first, groups
            // after the first one to handle the message would be skipped.
            bHandled = pxGroup->HandleMessage(pxMessage) || bHandled;
            return true;
        });
        return bHandled;
    }
}

// ---------------------------------------------------------------------------
// Queries

Talmor_Inventory_Item* Talmor_Inventory_System::FindMatchingItem(u32 uKey) const
{
    Talmor_Inventory_Item* pxFound = nullptr;
    ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
        pxFound = pxGroup->FindMatchingItem(uKey);
        // Goes on only while nothing is found, so the first match in walk order wins and later
        // groups are not asked. With no match the result is null.
        return pxFound == nullptr;
    });
    return pxFound;
}

Talmor_Inventory_Item* Talmor_Inventory_System::GetCurrentItem(u32 uGroupHash) const
{
    const Talmor_Inventory_Group* pxGroup = GetGroup(uGroupHash);
    return pxGroup ? pxGroup->GetCurrentItem() : nullptr;
}

// Gives 0 when the group does not exist, so a caller cannot tell that case from a group that
// itself answers 0.
u32 Talmor_Inventory_System::GetCurrentItemHash(u32 uGroupHash) const
{
    const Talmor_Inventory_Group* pxGroup = GetGroup(uGroupHash);
    return pxGroup ? pxGroup->GetCurrentItemHash() : 0;
}

u32 Talmor_Inventory_System::GetPendingItemHash(u32 uGroupHash) const
{
    const Talmor_Inventory_Group* pxGroup = GetGroup(uGroupHash);
    return pxGroup ? pxGroup->GetPendingItemHash() : 0;
}

u32 Talmor_Inventory_System::CountAvailableItems(u32 uGroupHash) const
{
    const Talmor_Inventory_Group* pxGroup = GetGroup(uGroupHash);
    return pxGroup ? pxGroup->CountAvailableItems() : 0;
}

Talmor_Inventory_Item* Talmor_Inventory_System::FindItemByClass(u32 uGroupHash, s32 iItemClass) const
{
    const Talmor_Inventory_Group* pxGroup = GetGroup(uGroupHash);
    return pxGroup ? pxGroup->FindItemByClass(iItemClass) : nullptr;
}

// Finds who answers the control questions: the owner itself, or for a turret the actor sitting in
// it. Null when there is no owner or no parent entity, and also when the occupier cannot be found,
// so callers must check.
const Talmor_Inventory_Owner* Talmor_Inventory_System::GetControllingOwner() const
{
    if (!m_pxOwner || (!m_pxParentClient && !m_pxParentServer))
        return nullptr;
    if (!m_pxOwner->IsInventoryOwnerTurret())
        return m_pxOwner;
    // A turret owner answers its occupier's GUID itself.
    const u32 uOccupier = m_pxOwner->GetInventoryTurretOccupierGuid();
    // An installed lookup replaces the actor classes entirely; its null answer is final. Either
    // way the occupier is sought on the same side as this inventory.
    if (s_pfnFindActor)
        return s_pfnFindActor(uOccupier, IsClientSide());
    if (!IsClientSide())
        return Talmor_ServerEntity_Actor::FindByGUID(uOccupier);
    return Talmor_ClientEntity_Actor::FindByGUID(uOccupier);
}

// A turret counts as player controlled while a player sits in it; with no occupier found, both
// this and IsAIControlled are false.
bool Talmor_Inventory_System::IsPlayerControlled() const
{
    const Talmor_Inventory_Owner* pxOwner = GetControllingOwner();
    return pxOwner && pxOwner->IsInventoryOwnerPlayerControlled();
}

bool Talmor_Inventory_System::IsAIControlled() const
{
    const Talmor_Inventory_Owner* pxOwner = GetControllingOwner();
    return pxOwner && pxOwner->IsInventoryOwnerAIControlled();
}

// The cheat reaches only inventories under player control, including a turret manned by a player;
// AI inventories get false before the cheat is looked at.
bool Talmor_Inventory_System::HasInfiniteAmmo() const
{
    if (!IsPlayerControlled())
        return false;
    return Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO) != 0;
}
