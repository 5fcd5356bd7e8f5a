/*
 * Drives triggers that are polled: on each update an active one is asked whether to fire, then
 * whether to stop, and the answer leads through OnTrigger or OnUntrigger to the matching event.
 * Derived classes supply the answers and may restart their state in Reset, which runs on
 * activation. Each trigger is also in a shared list from construction to destruction. The chunk
 * and client create data have fixed layouts that their readers must follow field by field.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
const u32 PROPERTY_IS_TRIGGERED = 0x6D018FFD;
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
const u32 OBSOLETE_TRIGGER_FIELDS = 5;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_Trigger>& Kelto_ServerEntity_Trigger::GetList()
{
    // Built on first use, so the list exists before the first trigger is added, whatever the order
    // of static initialisation.
    static Kelto_HashedList<Kelto_ServerEntity_Trigger> s_xList(7);
    return s_xList;
}

Kelto_ServerEntity_Trigger::Kelto_ServerEntity_Trigger(u16 usClassification, bool bInitiallyActive)
    : Kelto_ServerEntity_Activatable(usClassification, bInitiallyActive)
{
    GetList().AddToList(this, true);
    RemoveFromPeriodicClientUpdateList();
}

Kelto_ServerEntity_Trigger::Kelto_ServerEntity_Trigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid)
{
    GetList().AddToList(this, true);
    RemoveFromPeriodicClientUpdateList();
}

// Pairs with AddToList in both constructors, so the list keeps no pointer to a dead trigger.
Kelto_ServerEntity_Trigger::~Kelto_ServerEntity_Trigger() { GetList().RemoveFromList(this); }

// Activity is checked once, at the top. ShouldTrigger may therefore deactivate the trigger, as a
// one-shot timer does, and OnTrigger still follows.
void Kelto_ServerEntity_Trigger::Update()
{
    if (IsMarkedForDestruction() || !IsActive())
        return;
    // Firing is asked first: a trigger that could do both only fires this frame.
    if (ShouldTrigger())
        OnTrigger();
    else if (ShouldUntrigger())
        OnUntrigger();
}

bool Kelto_ServerEntity_Trigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_IS_TRIGGERED)
    {
        rxOut = Kelto_Any_Type(IsTriggered());
        return true;
    }
    return Kelto_Entity::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_Trigger::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Activatable::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_IS_TRIGGERED, Kelto_Any_Type(IsTriggered()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Is Triggered", "Whether this object has been triggered or not.");
}

// Versions below 5 carry five one-byte fields, which are skipped. Version 5 has no such bytes but
// is still reported as old on the server, and version 6 goes straight on to the padding. The
// client path skips the same bytes without reporting, and asserts that the version is from 4 to 6.
void Kelto_ServerEntity_Trigger::ReadTriggerPart(Kelto_Chunk_Stream& xStream, bool bClient)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (bClient)
        KELTO_ASSERT(iVersion >= 4 && iVersion <= iCHUNK_VERSION,
                     "FATAL ERROR: unknown version number for Kelto_ClientEntity_Trigger");
    if (iVersion < iCHUNK_VERSION)
    {
        for (u32 u = 0; u < OBSOLETE_TRIGGER_FIELDS; ++u)
        {
            if (bClient)
            {
                if (iVersion < 5)
                    xStream.Skip(1);
                continue;
            }
            // One report per obsolete field, as every old trigger has them all.
            if (Kelto_Assert_ReportLimited(__FILE__, __LINE__, 0, "%s",
                                           "This level contains old trigger entities. They won't work correctly until "
                                           "the level has been re-exported."))
                Kelto_Debug_Break();
            if (iVersion < 5)
                xStream.Skip(1);
        }
    }
    xStream.SkipToAlignment();
}

void Kelto_ServerEntity_Trigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    ReadTriggerPart(xStream);
}

void Kelto_ServerEntity_Trigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << iCHUNK_VERSION;
    // ReadTriggerPart steps over this padding with SkipToAlignment, so the two have to stay paired
    // or the next reader starts at the wrong byte.
    xStream.WriteAlignmentPadding();
}

// Reset comes after the base class's activation work, so a derived class can restart its state
// there without overriding OnActivate.
void Kelto_ServerEntity_Trigger::OnActivate()
{
    Kelto_ServerEntity_Activatable::OnActivate();
    Reset();
}

void Kelto_ServerEntity_Trigger::OnTrigger()
{
    Kelto_ServerEntity_Activatable::OnTrigger();
    FireEvent(EVENT_TRIGGERED);
}

void Kelto_ServerEntity_Trigger::OnUntrigger()
{
    Kelto_ServerEntity_Activatable::OnUntrigger();
    FireEvent(EVENT_UNTRIGGERED);
}

// Here the event goes out before the base class's work, unlike in OnTrigger and OnUntrigger, so it
// is sent before that part of the destruction has begun.
void Kelto_ServerEntity_Trigger::OnDestruction()
{
    FireEvent(EVENT_DESTROYED);
    Kelto_ServerEntity_Activatable::OnDestruction();
}

// Writes the signed event count, then an ID and a message block for each event. With no events
// only the count of 0 goes out and the table is not touched.
void Kelto_ServerEntity_Trigger::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    const s32 iNumEvents = GetNumEvents();
    xStream << iNumEvents;
    const Kelto_EntityEventEntry* pxEvents = GetEvents();
    for (s32 i = 0; i < iNumEvents; ++i)
    {
        xStream << pxEvents[i].m_usEventID;
        pxEvents[i].m_xBlock.WriteToChunkStream(xStream);
    }
}
