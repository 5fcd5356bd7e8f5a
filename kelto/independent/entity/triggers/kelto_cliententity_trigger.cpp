/*
 * Runs the trigger and untrigger tests of a client trigger and sends the static messages its event
 * table holds for what happened. The table is filled from a chunk stream or from a create message,
 * and this class owns the array. Update asks the subclass's tests and calls OnTrigger or
 * OnUntrigger; these and the other handlers pass through FireClientEvent, which sends nothing
 * unless the subclass allows client events.
 */
#include "kelto/independent/entity/triggers/kelto_cliententity_trigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

namespace
{
// Create messages come from the network.
Kelto_ReportLimiter s_xBadEventCount;
} // namespace

Kelto_ClientEntity_Trigger::Kelto_ClientEntity_Trigger(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity(usClassification, uGuid), Kelto_ClientEntity_Activatable(usClassification, uGuid, bMostDerived),
      m_iNumEvents(0), m_pxEvents(nullptr)
{
    AddToUpdatableList();
}

Kelto_ClientEntity_Trigger::~Kelto_ClientEntity_Trigger()
{
    RemoveFromUpdatableList();
    FreeEvents();
}

// The array must come from new[]. Clearing the pointer and the count makes a second call harmless
// and keeps loops off the freed entries.
void Kelto_ClientEntity_Trigger::FreeEvents()
{
    delete[] m_pxEvents;
    m_pxEvents = nullptr;
    m_iNumEvents = 0;
}

void Kelto_ClientEntity_Trigger::Update()
{
    if (IsMarkedForDestruction() || !IsActive())
        return;
    // The untrigger test is asked just when the trigger test says no, so one update never does
    // both. Subclasses may change state inside these tests, so they should be called once per
    // update.
    if (ShouldTrigger())
        OnTrigger();
    else if (ShouldUntrigger())
        OnUntrigger();
}

void Kelto_ClientEntity_Trigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_EntityEventTable xTable;
    xTable.m_bKeepEvents = true;
    Kelto_Entity_StateFlags ucState = 0;
    Kelto_ServerEntity_Activatable::SkipChunkData(xStream, ucState, nullptr, &xTable);
    SetActiveValue(ucState);
    FreeEvents();
    m_iNumEvents = xTable.m_iNumEvents;
    m_pxEvents = xTable.m_pxEvents;
    // The array now belongs to this trigger; the table is emptied first so that its Free does not
    // release the same entries.
    xTable.m_iNumEvents = 0;
    xTable.m_pxEvents = nullptr;
    xTable.Free();
    // The server's trigger part: the client stops at the same byte as the server's reader.
    Kelto_ServerEntity_Trigger::ReadTriggerPart(xStream, true);
}

bool Kelto_ClientEntity_Trigger::ReadCreateData(Kelto_Chunk_Stream& xStream)
{
    s32 iCount = 0;
    xStream >> iCount;
    // Bounds the count before it sizes an allocation, at no less than 4 bytes per event: with 40
    // bytes left, 10 events pass and 11 are refused. The sign is tested first because the cast
    // would turn -1 into a huge number.
    if (iCount < 0 || static_cast<u32>(iCount) > xStream.GetBytesLeft() / 4)
    {
        KELTO_LIMITED_ASSERTF(s_xBadEventCount, "Trigger %u: create message holds %d events in %u bytes", GetGuid(),
                              static_cast<int>(iCount), xStream.GetBytesLeft());
        return false;
    }
    if (iCount == 0)
        return true;
    FreeEvents();
    m_pxEvents = KELTO_NEW Kelto_EntityEventEntry[iCount];
    m_iNumEvents = iCount;
    for (s32 i = 0; i < iCount; ++i)
    {
        xStream >> m_pxEvents[i].m_usEventID;
        m_pxEvents[i].m_xBlock.ReadFromChunkStream(xStream, false);
    }
    return true;
}

void Kelto_ClientEntity_Trigger::FireClientEvent(u16 usEventID)
{
    if (!FiresEventsOnClient())
        return;
    // There is no early exit: several entries may share an event id, and each match is sent.
    for (s32 i = 0; i < m_iNumEvents; ++i)
        if (m_pxEvents[i].m_usEventID == usEventID)
            m_pxEvents[i].m_xBlock.Send(GetGuid(), 0.0f);
}

void Kelto_ClientEntity_Trigger::OnActivate()
{
    Kelto_ClientEntity_Activatable::OnActivate();
    FireClientEvent(EVENT_ACTIVATED);
    // The hook comes last, so a subclass's PostActivate runs after the base activation and the
    // activated event.
    PostActivate();
}

void Kelto_ClientEntity_Trigger::OnDeactivate()
{
    Kelto_ClientEntity_Activatable::OnDeactivate();
    FireClientEvent(EVENT_DEACTIVATED);
}

void Kelto_ClientEntity_Trigger::OnTrigger()
{
    Kelto_ClientEntity_Activatable::OnTrigger();
    FireClientEvent(EVENT_TRIGGERED);
}

void Kelto_ClientEntity_Trigger::OnUntrigger()
{
    Kelto_ClientEntity_Activatable::OnUntrigger();
    FireClientEvent(EVENT_UNTRIGGERED);
}

void Kelto_ClientEntity_Trigger::OnDestruction()
{
    // Reverses the order of the other handlers: the event goes out before the base class handles
    // the destruction.
    FireClientEvent(EVENT_DESTROYED);
    Kelto_ClientEntity_Activatable::OnDestruction();
}
