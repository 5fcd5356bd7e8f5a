/*
 * Turns the occupancy of a volume group into triggered and untriggered states on the client.
 * HandleMessage wraps the create message's body in a stream and ReadCreateData takes the event
 * table, the settings and the volumes from it in that order. The base Update then calls
 * ShouldTrigger and ShouldUntrigger, which share the triggered bit and the untrigger time. That
 * bit is a latch: the tests themselves set and clear it, so asking them has side effects.
 */
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// Stands for no time limit: a synced time far beyond any that a session reaches.
const f32 fNEVER = 1e30f;
const u32 uCOLOUR_OCCUPIED = 0xFF0000FF;
const u32 uCOLOUR_EMPTY = 0xFF00FF00;
// Create messages come from the network.
Kelto_ReportLimiter s_xUnreadCreateData;
} // namespace

// The volume group is allocated here and lives as long as the trigger, so it can be used before
// any create data arrives. The negative delay means no time limit.
Kelto_ClientEntity_VolumeTrigger::Kelto_ClientEntity_VolumeTrigger(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity(usClassification, uGuid), Kelto_ClientEntity_Trigger(usClassification, uGuid, bMostDerived),
      m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup), m_uTriggeringEntity(KELTO_GUID_UNREGISTERED), m_uFlags(0),
      m_fUntriggerDelay(-1.0f), m_fUntriggerTime(fNEVER)
{
}

Kelto_ClientEntity_VolumeTrigger::~Kelto_ClientEntity_VolumeTrigger() { delete m_pxVolumeGroup; }

Kelto_Entity_Client* Kelto_ClientEntity_VolumeTrigger::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "No message to create from!");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "can only create from create message");
        return nullptr;
    }
    Kelto_ClientEntity_VolumeTrigger* pxTrigger =
        KELTO_NEW Kelto_ClientEntity_VolumeTrigger(KeltoEntityClass_VolumeTrigger, pxMessage->GetFromGuid(), true);
    pxTrigger->HandleMessage(pxMessage);
    return pxTrigger;
}

bool Kelto_ClientEntity_VolumeTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return Kelto_ClientEntity_Trigger::HandleMessage(pxMessage);
    Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
    ReadCreateData(xStream);
    // The result of the read is not looked at; a read that stopped early shows up here as unread
    // bytes. The message counts as handled either way.
    if (xStream.GetPosition() != pxMessage->GetDataSize())
        KELTO_LIMITED_ASSERTF(s_xUnreadCreateData,
                              "Failed to read all data in client creation chunk for entity %d, %d bytes unread, this is "
                              "bad, call a coder",
                              static_cast<int>(GetGuid()),
                              static_cast<int>(pxMessage->GetDataSize()) - static_cast<int>(xStream.GetPosition()));
    return true;
}

bool Kelto_ClientEntity_VolumeTrigger::ReadCreateData(Kelto_Chunk_Stream& xStream)
{
    // When the event table is refused, the stream does not stand at the flags, so nothing further
    // may be read from it.
    if (!Kelto_ClientEntity_Trigger::ReadCreateData(xStream))
        return false;
    xStream >> m_uFlags >> m_uTriggeringEntity >> m_fUntriggerDelay;
    return m_pxVolumeGroup->Read(xStream);
}

bool Kelto_ClientEntity_VolumeTrigger::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    return m_pxVolumeGroup->ContainsPoint(xPoint);
}

bool Kelto_ClientEntity_VolumeTrigger::ShouldTrigger()
{
    if (m_uFlags & FLAG_TRIGGERED)
        return false;
    const bool bInverted = (m_uFlags & FLAG_INVERTED) != 0;
    // Occupied and inverted must differ: a normal trigger fires when the region is occupied, an
    // inverted one when it is empty.
    if (IsOccupied() == bInverted)
        return false;
    m_uFlags |= FLAG_TRIGGERED;
    // With a delay of 5 at synced time 100 the limit is 105. A delay of 0 is a real limit that
    // ends at the first later time; a negative one sets none.
    m_fUntriggerTime = m_fUntriggerDelay >= 0.0f ? Kelto_Timers::GetSyncedTime() + m_fUntriggerDelay : fNEVER;
    return true;
}

bool Kelto_ClientEntity_VolumeTrigger::ShouldUntrigger()
{
    if (!(m_uFlags & FLAG_TRIGGERED))
        return false;
    const bool bInverted = (m_uFlags & FLAG_INVERTED) != 0;
    // Ends when the condition no longer holds or the limit has passed. After a timeout in a region
    // that is still occupied, the cleared bit lets ShouldTrigger fire again on the next update, if
    // the trigger is still active.
    if (IsOccupied() == bInverted || Kelto_Timers::GetSyncedTime() > m_fUntriggerTime)
    {
        m_uFlags &= ~u32(FLAG_TRIGGERED);
        return true;
    }
    return false;
}

void Kelto_ClientEntity_VolumeTrigger::OnUntrigger()
{
    Kelto_ClientEntity_Trigger::OnUntrigger();
    // Deactivation comes after the untrigger handling, so the untriggered event is sent before the
    // deactivated one.
    if (m_uFlags & FLAG_DEACTIVATE_ON_UNTRIGGER)
        OnDeactivate();
}

void Kelto_ClientEntity_VolumeTrigger::Update()
{
    if (!(m_uFlags & FLAG_TRIGGERS_ON_CLIENT))
    {
        KELTO_ASSERT(m_uFlags & FLAG_TRIGGERS_ON_CLIENT, "Why does this exist if it doesnt trigger on client?");
        return;
    }
    Kelto_ClientEntity_Trigger::Update();
    // The base Update does nothing for an inactive trigger, so one switched off while triggered
    // would keep its bit. It is released here, and clearing the bit first means OnUntrigger runs
    // once for it.
    if ((m_uFlags & FLAG_TRIGGERED) && !IsActive())
    {
        m_uFlags &= ~u32(FLAG_TRIGGERED);
        OnUntrigger();
    }
}

void Kelto_ClientEntity_VolumeTrigger::RenderDebugInfo()
{
    Kelto_ClientEntity_Trigger::RenderDebugInfo();
    // The colour follows occupancy, not the triggered bit.
    const u32 uColour = IsOccupied() ? uCOLOUR_OCCUPIED : uCOLOUR_EMPTY;
    for (u32 u = 0; u < m_pxVolumeGroup->GetNumberOfVolumes(); ++u)
        if (const Kelto_Volume* pxVolume = m_pxVolumeGroup->GetVolume(u))
            pxVolume->RenderDebugPrimitive(uColour);
}
