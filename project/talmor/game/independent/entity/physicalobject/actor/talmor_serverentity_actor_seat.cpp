// What a player's actor leaves to its seat: a player who leaves a match and joins it again while the
// server holds its seat for it gets back the body as it was, down, hurt and spent, not a fresh one
// from the start point.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <algorithm>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

bool Talmor_ServerEntity_Actor::KeepForSeat(SeatKeep& rxKeep) const
{
    rxKeep = SeatKeep();
    if (IsDead())
        return false;
    // A body that rode something was placed by it; a new one is placed as at a start.
    rxKeep.bPlaced = GetParentGuid() == KELTO_GUID_UNREGISTERED && !IsMounted() && m_uVehicleGuid == KELTO_GUID_UNREGISTERED &&
                     m_uCarrierGuid == KELTO_GUID_UNREGISTERED;
    rxKeep.xPosition = GetPosition();
    rxKeep.xOrientation = GetOrientation();
    rxKeep.fHealth = GetHealth();
    rxKeep.bDown = IsIncapacitated();
    rxKeep.fBleedOutLeft = m_fBleedOutLeft;
    rxKeep.fKeptAt = Kelto_Timers::GetGameTime();
    if (m_pxInventory)
    {
        Kelto_Chunk_Memory_Stream xStream(256, true);
        m_pxInventory->WriteToChunkStream(xStream);
        const u8* pucBlock = xStream.GetBuffer();
        rxKeep.aucInventory.assign(pucBlock, pucBlock + xStream.GetPosition());
    }
    return true;
}

void Talmor_ServerEntity_Actor::TakeItemsFromSeat(const SeatKeep& rxKeep)
{
    if (rxKeep.fHealth > 0.0f)
    {
        SetHealth(std::min(rxKeep.fHealth, GetMaxHealth()));
        m_fLastHealth = GetHealth();
    }
    if (!m_pxInventory || rxKeep.aucInventory.empty())
        return;
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(rxKeep.aucInventory.size()), rxKeep.aucInventory.data());
    // The block is this server's own, written from an actor of the same level a moment before.
    if (!m_pxInventory->ReadFromChunkStream(xStream))
        KELTO_ASSERTF(false, "Actor %u could not take back its seat's inventory.", GetGuid());
    m_pxInventory->SetupItems();
}

void Talmor_ServerEntity_Actor::TakeDownFromSeat(const SeatKeep& rxKeep)
{
    if (!rxKeep.bDown || IsDead())
        return;
    ChangeStance(STANCE_INCAPACITATED, nullptr, true);
    // It bleeds on from what it had left, less the play its seat stood empty: leaving stops no bleeding.
    m_fBleedOutLeft = rxKeep.fBleedOutLeft - std::max(Kelto_Timers::GetGameTime() - rxKeep.fKeptAt, 0.0f);
    SetIncapacitatedCollision();
    m_fLastForcedStateTime = Kelto_Timers::GetSyncedTime();
}
