#ifndef TALMOR_INVENTORY_OWNER_H
#define TALMOR_INVENTORY_OWNER_H

// What an inventory needs to know of the entity that carries it. Actors,
// vehicles and turrets, on the server side and the client side, each answer
// these for their own inventory; nothing else of the owner is reached.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Entity_Client;
class Kelto_Entity_Server;
class Kelto_PhysicalObject_AttachmentManager;

class Talmor_Inventory_Owner
{
public:
    virtual ~Talmor_Inventory_Owner() {}

    virtual u32 GetInventoryOwnerGuid() const = 0;
    // Exactly one of the two is set: the side of the machine this copy of the owner lives on.
    virtual Kelto_Entity_Client* GetInventoryClientEntity() { return nullptr; }
    virtual Kelto_Entity_Server* GetInventoryServerEntity() { return nullptr; }
    // Actors (player or AI bodies) as opposed to vehicles and turrets.
    virtual bool IsInventoryOwnerActor() const { return false; }
    virtual bool IsInventoryOwnerPlayerControlled() const { return false; }
    virtual bool IsInventoryOwnerAIControlled() const { return false; }
    // The owner is this machine's own player.
    virtual bool IsInventoryOwnerLocalPlayer() const;
    // Turrets hand control questions on to the actor sitting in them.
    virtual bool IsInventoryOwnerTurret() const { return false; }
    virtual u32 GetInventoryTurretOccupierGuid() const;
    // False while the owner plays a move during which items may not be used.
    virtual bool PermitsItemUse() const { return true; }
    virtual Kelto_PhysicalObject_AttachmentManager* GetInventoryAttachmentManager() { return nullptr; }
};

#endif
