/*
 * Gives the default answers for owners that do not override them: a local-player test by GUID, and
 * no registered turret occupier.
 */
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"

bool Talmor_Inventory_Owner::IsInventoryOwnerLocalPlayer() const
{
    return Talmor_Game_Core::IsLocalPlayerGuid(GetInventoryOwnerGuid());
}

u32 Talmor_Inventory_Owner::GetInventoryTurretOccupierGuid() const { return KELTO_GUID_UNREGISTERED; }
