#ifndef TALMOR_INVENTORY_SYSTEM_H
#define TALMOR_INVENTORY_SYSTEM_H

// The inventory of one entity copy: its ammo store and its groups, keyed by
// group hash. Every copy of an owner has one; exactly one copy (always on a
// client side) is the master that decides, the others are slaves that follow
// its messages. The system holds no item logic: it makes and finds groups,
// routes the inventory messages and runs the groups each frame.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"

class Kelto_Chunk_Stream;
class Kelto_Entity_Client;
class Kelto_Entity_Server;
class Kelto_Message;
class Talmor_AmmoStore;
class Talmor_Inventory_Group;
class Talmor_Inventory_Item;
class Talmor_Inventory_Owner;

class Talmor_Inventory_System
{
public:
    static const u32 uGROUP_ITEM = 0x00317B13;   // "Item"
    static const u32 uGROUP_WEAPON = 0xD0CDC21C; // "Weapon"
    static const u32 uGROUP_VEHICLE_WEAPON = 0xA4EE0986;
    typedef Kelto_TemplateTree<u32, Talmor_Inventory_Group*> GroupTree;

    // A new system is a slave: only its owner, or a block read into it, makes it master.
    explicit Talmor_Inventory_System(Talmor_Inventory_Owner* pxOwner);
    ~Talmor_Inventory_System();
    Talmor_Inventory_System(const Talmor_Inventory_System&) = delete;
    Talmor_Inventory_System& operator=(const Talmor_Inventory_System&) = delete;

    bool IsMaster() const { return (m_uFlags & 1u) != 0; }
    bool IsSlave() const { return !IsMaster(); }
    void SetMaster() { m_uFlags |= 1u; }
    void SetSlave() { m_uFlags &= ~1u; }
    bool IsClientSide() const { return m_pxParentClient != nullptr; }
    bool IsServerSide() const { return m_pxParentServer != nullptr; }
    Kelto_Entity_Client* GetParentClient() const { return m_pxParentClient; }
    Kelto_Entity_Server* GetParentServer() const { return m_pxParentServer; }
    // The owner, when it is a client (or server) actor.
    Talmor_Inventory_Owner* GetClientActor() const { return m_pxClientActor; }
    Talmor_Inventory_Owner* GetServerActor() const { return m_pxServerActor; }
    Talmor_Inventory_Owner* GetOwner() const { return m_pxOwner; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    Talmor_AmmoStore* GetAmmoStore() const { return m_pxAmmoStore; }
    bool IsOwnerLocalPlayer() const;
    // The rule a save or client-create block applies before anything is read into the system.
    void DecideMasterForRead();

    u32 GetKillStreak() const { return m_uKillStreak; }
    void IncrementKillStreak() { ++m_uKillStreak; }
    void ResetKillStreak() { m_uKillStreak = 0; }

    Talmor_Inventory_Group* GetGroup(u32 uGroupHash) const;
    bool AddGroup(u32 uGroupHash, Talmor_Inventory_Group* pxGroup);
    bool RemoveGroup(u32 uGroupHash);
    void DeleteAllGroups();
    u32 GetNumGroups() const { return static_cast<u32>(m_xGroups.GetNumberOfNodes()); }

    void ActivateCurrentItems();
    void DeactivateCurrentItems();
    void SetupItems();
    // Once the owner's client object is complete: the items its creation data brought are set up
    // on it (their models, and a gun's effects, which drive its reload), as later items are when added.
    void PostCreateInitialise();
    void DetachCurrentItems();
    void Update();
    bool HandleMessage(Kelto_Message* pxMessage);

    // The save block and the client-create block. A reader returns false when it stopped before
    // the block's end (an unknown version, group or item, or a count the bytes left cannot hold):
    // nothing after that place can be read.
    static const u32 uSAVE_VERSION = 3;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream);

    Talmor_Inventory_Item* FindItem(u32 uItemHash) const
    {
        // Asked many times a frame, so inlined into the callers; the lookups
        // change nothing, so the walk need not guard the tree against removals.
        Talmor_Inventory_Item* pxFound = nullptr;
        m_xGroups.VisitInOrderConst([&](u32, Talmor_Inventory_Group* pxGroup) {
            pxFound = pxGroup ? pxGroup->GetItem(uItemHash) : nullptr;
            return pxFound == nullptr;
        });
        return pxFound;
    }
    Talmor_Inventory_Item* FindMatchingItem(u32 uKey) const;
    Talmor_Inventory_Item* GetCurrentItem(u32 uGroupHash) const;
    u32 GetCurrentItemHash(u32 uGroupHash) const;
    u32 GetPendingItemHash(u32 uGroupHash) const;
    u32 CountAvailableItems(u32 uGroupHash) const;
    Talmor_Inventory_Item* FindItemByClass(u32 uGroupHash, s32 iItemClass) const;
    bool IsPlayerControlled() const;
    bool IsAIControlled() const;
    bool HasInfiniteAmmo() const;

    // How a turret's inventory reaches the actor sitting in it: the actor of that GUID on
    // this side (client or server), or null.
    typedef Talmor_Inventory_Owner* (*ActorLookup)(u32 uGuid, bool bClientSide);
    static void SetActorLookup(ActorLookup pfnLookup);
    // The actor of that GUID on the given side through the installed lookup; null without one.
    static Talmor_Inventory_Owner* FindActor(u32 uGuid, bool bClientSide);

    // Visits the groups in ascending hash order while fnVisit returns true.
    template <class F> void ForEachGroup(F&& fnVisit) const
    {
        m_xGroups.VisitInOrder([&](u32, Talmor_Inventory_Group* pxGroup) { return !pxGroup || fnVisit(pxGroup); });
    }

private:
    // The groups after the ammo store, alike in both blocks.
    bool ReadGroups(Kelto_Chunk_Stream& xStream, bool bClientCreate);
    void WriteGroups(Kelto_Chunk_Stream& xStream, bool bClientCreate) const;

    // The owner whose control decides for this inventory: a turret's occupier, else the owner.
    const Talmor_Inventory_Owner* GetControllingOwner() const;

    u32 m_uOwnerGuid;
    Talmor_Inventory_Owner* m_pxOwner;
    Kelto_Entity_Client* m_pxParentClient;
    Kelto_Entity_Server* m_pxParentServer;
    Talmor_Inventory_Owner* m_pxClientActor;
    Talmor_Inventory_Owner* m_pxServerActor;
    Talmor_AmmoStore* m_pxAmmoStore;
    // Walked from const queries too; a walk only defers removals.
    mutable GroupTree m_xGroups;
    u32 m_uKillStreak;
    u32 m_uFlags;
};

#endif
