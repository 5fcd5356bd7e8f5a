/*
 * Puts each server entity on the server lists, turns its activations into events and client
 * messages, and stores and reloads its state as a versioned chunk. The constructor settles the
 * GUID and joins the entity, periodic client-update and updatable lists; Deactivate records the
 * last two memberships as flags, and Activate restores them from those flags. The event table read
 * from the chunk is what FireEvent walks, and a fired event then passes to the one proxy trigger
 * that may be watching. An entity belongs to either the periodic or the constant client-update
 * list, never both, and the front ends assert this.
 */
#include "kelto/independent/entity/kelto_entity_server.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entity_periodicclientupdatelist.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_netmsg_system.h"

namespace
{
// One stored entry is a u16 event ID followed by a u16 block index, matching what
// WriteToChunkStream puts out for each event.
const u32 EVENT_ENTRY_BYTES = 4;

// Sends a message without data from the entity to its own client entities.
void SendToOwnClientEntities(Kelto_Entity_Server* pxEntity, u16 usID)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, pxEntity->GetClassification());
    // When no message can be allocated nothing is sent, and the caller is not told.
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    pxMessage->SetFromGuid(pxEntity->GetGuid());
    pxEntity->SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// The fields ahead of the event table, by version; false for a version this
// reader does not know (reported, nothing further read).
struct ChunkHead
{
    u32 uBlueprintHashID = 0;
    u32 uBlueprintTypeHashID = 0;
    Kelto_Entity_StateFlags ucState = KELTO_ENTITY_STATE_ACTIVE;
    Kelto_Entity_StateFlags ucTemplateState = KELTO_ENTITY_STATE_ACTIVE;
    // The two bHas flags tell the caller which fields the chunk really carried, so that a default
    // here does not overwrite a value the entity already has. A version 2 chunk, for example, sets
    // neither.
    bool bHasTemplateState = false;
    bool bHasFreezable = false;
    bool bFreezable = true;
    s32 iVersion = 0;
};

bool ReadChunkHead(Kelto_Chunk_Stream& xStream, ChunkHead& rxHead)
{
    xStream >> rxHead.iVersion;
    switch (rxHead.iVersion)
    {
    case 5:
    case 6:
    {
        xStream >> rxHead.uBlueprintHashID >> rxHead.uBlueprintTypeHashID;
        // The two state bytes came with version 5.
        Kelto_Chunk_VersionedReader<> xReader(xStream);
        xReader.SetVersion(static_cast<u32>(rxHead.iVersion), Kelto_Entity_Server::CHUNK_VERSION, 0xFFFFFFFFu);
        // Both state bytes must be read in this order, directly after the two hashes, because
        // WriteToChunkStream writes the active value first and the template value second.
        xReader.ReadStateFlagsIfVersion(5, rxHead.ucState);
        xReader.ReadStateFlagsIfVersion(5, rxHead.ucTemplateState);
        // Only the two defined bits of a stored state byte mean anything.
        rxHead.ucState &= KELTO_ENTITY_STATE_ACTIVE | KELTO_ENTITY_STATE_FROZEN;
        rxHead.ucTemplateState &= KELTO_ENTITY_STATE_ACTIVE | KELTO_ENTITY_STATE_FROZEN;
        rxHead.bHasTemplateState = true;
        rxHead.bHasFreezable = true;
        // Only version 6 stores the freezable byte. A version 5 chunk leaves bFreezable at true,
        // and since bHasFreezable is set the entity is then made freezable explicitly.
        if (rxHead.iVersion == 6)
            xStream >> rxHead.bFreezable;
        return true;
    }
    case 3:
    case 4:
    {
        bool bActive = false;
        bool bTemplateActive = false;
        bool bIgnored = false;
        // These versions store four bools. The last two are read only to move the stream on to the
        // event count, and their values are dropped.
        xStream >> rxHead.uBlueprintHashID >> rxHead.uBlueprintTypeHashID >> bActive >> bTemplateActive >> bIgnored >>
            bIgnored;
        // The old formats hold a plain yes or no, so the frozen bit cannot come from a chunk of
        // version 2, 3 or 4.
        rxHead.ucState = bActive ? KELTO_ENTITY_STATE_ACTIVE : 0;
        rxHead.ucTemplateState = bTemplateActive ? KELTO_ENTITY_STATE_ACTIVE : 0;
        rxHead.bHasTemplateState = true;
        return true;
    }
    case 2:
    {
        // Version 2 stores the active state as a whole s32 and has no template state, so
        // bHasTemplateState stays false and the template value is left alone.
        s32 iActive = 0;
        xStream >> rxHead.uBlueprintHashID >> rxHead.uBlueprintTypeHashID >> iActive;
        rxHead.ucState = iActive ? KELTO_ENTITY_STATE_ACTIVE : 0;
        return true;
    }
    default:
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Entity_Server", rxHead.iVersion);
        return false;
    }
}

// Reads the count and the entries; a count that is negative or larger than the
// bytes left in the chunk reads no entries. Versions before 4 carry block
// indices that no longer mean anything.
s32 ReadEventTable(Kelto_Chunk_Stream& xStream, s32 iVersion, Kelto_EntityEventEntry*& rpxEvents)
{
    rpxEvents = nullptr;
    s32 iCount = 0;
    xStream >> iCount;
    // Taken after the count has been read, so the figure covers only the bytes available for
    // entries.
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // The product is formed in 64 bits because a corrupt count could wrap in 32: 0x40000000
    // entries times 4 would give 0 and pass the test. With 10 bytes left, a count of 2 needs 8 and
    // is accepted, while 3 needs 12 and is refused.
    if (iCount < 0 || (u64)iCount * EVENT_ENTRY_BYTES > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Kelto_Entity_Server event table of %d entries does not fit the %u bytes left in its chunk",
                      iCount, uBytesLeft);
        return 0;
    }
    if (iCount == 0)
        return 0;
    // The array passes to the caller, who must release it with delete[]. On a return of 0 the
    // pointer is null.
    rpxEvents = KELTO_NEW Kelto_EntityEventEntry[iCount];
    if (!rpxEvents)
        return 0;
    for (s32 i = 0; i < iCount; ++i)
    {
        u16 usEventID = 0;
        u16 usBlock = 0;
        // Both values are read whatever the version, to keep the stream in step. Before version 4
        // the index is then discarded and m_xBlock stays as it was constructed.
        xStream >> usEventID >> usBlock;
        rpxEvents[i].m_usEventID = usEventID;
        if (iVersion >= 4)
            rpxEvents[i].m_xBlock.m_usIndex = usBlock;
    }
    return iCount;
}
} // namespace

// The count is cleared along with the pointer, so a second call does nothing and a loop over the
// table finds no entries.
void Kelto_EntityEventTable::Free()
{
    delete[] m_pxEvents;
    m_pxEvents = nullptr;
    m_iNumEvents = 0;
}

Kelto_Entity_Server::Kelto_Entity_Server(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), m_iNumEvents(0), m_pxEvents(nullptr),
      m_uProxyTriggerGuid(KELTO_GUID_UNREGISTERED), m_uServerFlags(0)
{
    // The GUID has to be settled before the list calls below, since the client-update lists are
    // searched by GUID.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        Kelto_Entity_System::AssignGameCreatedGuid(this);
    GetEntityList()->AddToList(this, true);
    AddToPeriodicClientUpdateList(true);
    // The flags start at 0, so the entity counts as not yet updatable and this call really adds
    // it.
    SetUpdatesDisabled(false);
}

Kelto_Entity_Server::~Kelto_Entity_Server()
{
    Kelto_NetMsg_System::RemoveEntity(GetGuid());
    // Straight to the lists: the front end would report a constant entity as misplaced.
    if (!GetPeriodicClientUpdateList()->RemoveEntry(this) && GetConstantClientUpdateList()->FindEntity(GetGuid(), false))
        GetConstantClientUpdateList()->RemoveFromList(this);
    // The events are deleted without being fired; destruction as such sends nothing from here.
    // Destroy is what tells the client entities.
    FreeEvents();
    SetUpdatesDisabled(true);
    GetEntityList()->RemoveFromList(this);
    Kelto_Entity_System::RemoveServerDebugRender(this);
}

void Kelto_Entity_Server::FreeEvents()
{
    delete[] m_pxEvents;
    m_pxEvents = nullptr;
    m_iNumEvents = 0;
}

Kelto_Classified_List<Kelto_Entity_Server>* Kelto_Entity_Server::GetEntityList()
{
    // Being a static inside the function, the list is built on first use, so entities constructed
    // during static initialisation still find it ready.
    static Kelto_Classified_List<Kelto_Entity_Server> s_xList(10);
    return &s_xList;
}

Kelto_Classified_List<Kelto_Entity_Server>* Kelto_Entity_Server::GetUpdateableList()
{
    static Kelto_Classified_List<Kelto_Entity_Server> s_xList(8);
    return &s_xList;
}

// One stream is shared by all callers and rewound on every call. A caller must finish with it
// before anything else asks for it, or the second user writes over the first one's data.
Kelto_Chunk_Memory_Stream& Kelto_Entity_Server::GetScratchStream()
{
    static Kelto_Chunk_Memory_Stream s_xStream(SCRATCH_STREAM_SIZE, false);
    s_xStream.SetPosition(0);
    return s_xStream;
}

void Kelto_Entity_Server::DestroyAllEntities()
{
    GetEntityList()->DestroyAllObjects();
    // The destructor takes an entity off the updatable list, so anything left at this point was
    // not reached through the main list. Clearing drops those entries so that they are not updated
    // later.
    if (GetUpdateableList()->GetNumEntries() != 0)
    {
        KELTO_ASSERT(false, "Kelto_Entity_Server::DestroyAllEntities(): Still have updatable classified-list entities "
                            "following destruction of the main list - may be due to mis-classification of entities "
                            "during construction.");
        GetUpdateableList()->Clear();
    }
}

void Kelto_Entity_Server::SetUpdatesDisabled(bool bDisabled)
{
    // Returns when the request matches the present membership, so repeated calls neither add twice
    // nor remove an absent entry. The flag must change together with the list, or this test gives
    // the wrong answer.
    if (bDisabled == !IsInUpdatableList())
        return;
    if (bDisabled)
    {
        GetUpdateableList()->RemoveFromList(this);
        m_uServerFlags &= ~u32(SERVER_FLAG_IN_UPDATABLE_LIST);
    }
    else
    {
        GetUpdateableList()->AddToList(this, true);
        m_uServerFlags |= SERVER_FLAG_IN_UPDATABLE_LIST;
    }
}

void Kelto_Entity_Server::PostLoadInitialise()
{
    Kelto_Entity::PostLoadInitialise();
    // Loading only stores the state bits; here the active bit alone is passed on to SetActive. A
    // stored state with both the active and frozen bits gives true, one with just the frozen bit
    // gives false.
    SetActive((GetActiveValue() & KELTO_ENTITY_STATE_ACTIVE) != 0);
}

bool Kelto_Entity_Server::HandleMessage(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(pxMessage, "pxMessage");
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        Destroy();
        return true;
    case KELTO_MSG_EXPRESSION:
    {
        // An expression message without data, or one that cannot be read below, still counts as
        // handled and does not go on to the base class.
        if (pxMessage->GetDataSize() == 0 || !pxMessage->GetConstData())
            return true;
        Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
        Kelto_Any_Expression xExpression;
        if (!xExpression.ReadFromChunkStream(xStream))
            return true;
        Kelto_Any_ExpressionContext xContext;
        xContext.SetOwnerGUID(GetGuid());
        Kelto_Any_Type xBlackboard;
        Kelto_Any_BlackboardFetcher xFetcher;
        // The blackboard is optional: without that property, or with a value of another type, the
        // expression is evaluated with only the owner GUID in its context.
        if (GetProperty(PROPERTY_BLACKBOARD, xBlackboard, Kelto_Any_Type()) && xBlackboard.GetValue(xFetcher))
            xContext.SetBlackboardFetcher(xFetcher.GetFetcher());
        Kelto_Any_Type xResult;
        const bool bEvaluatedOk = xExpression.Evaluate(xResult, &xContext);
        KELTO_ASSERTF(bEvaluatedOk, "HandleMessage - entity %u failed to evaluated expression in message from %u",
                      GetGuid(), pxMessage->GetFromGuid());
        return true;
    }
    case KELTO_MSG_CLIENT_REQUESTCREATEMSG:
        if (HasClientCreateMessage())
        {
            // The reply goes to the sender of the request. The second argument is true when the
            // entity is not in the periodic list.
            SendCreateMessage(pxMessage->GetFromGuid(), GetPeriodicState() < 0);
            return true;
        }
        // Without a create message the request is left to the base class.
        break;
    default:
        break;
    }
    return Kelto_Entity::HandleMessage(pxMessage);
}

// Any other message ID gives false, including KELTO_MSG_DESTRUCT and KELTO_MSG_EXPRESSION, which
// HandleMessage does act on.
bool Kelto_Entity_Server::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // A client without this entity's client half asks for its create message; a class with
    // no create message has nothing to answer with.
    return rxMessage.GetID() == KELTO_MSG_CLIENT_REQUESTCREATEMSG && HasClientCreateMessage();
}

void Kelto_Entity_Server::Destroy()
{
    // The object is only marked here, not deleted, so it can still be used as the sender of the
    // message on the next line.
    MarkForDestruction();
    SendToOwnClientEntities(this, KELTO_MSG_DESTRUCT);
}

bool Kelto_Entity_Server::HasClientCreateMessage()
{
    // The answer belongs to the classification, not the instance: it is true when the registered
    // client class has a function for creating from a create message.
    const Kelto_EntityClass_Client* pxClass = Kelto_EntityClass_Registry::GetClientClass(GetClassification());
    return pxClass && pxClass->m_pfnCreateFromCreateMsg;
}

// A class whose client class is registered with a create function must override this, because
// OnActivated and HandleMessage then call it; this body only reports.
void Kelto_Entity_Server::SendCreateMessage(u32, bool)
{
    KELTO_ASSERTF(false, "Entity %d (classification %d) doesn't have a create message.", (int)GetGuid(),
                  (int)GetClassification());
}

void Kelto_Entity_Server::SendClientUpdate()
{
    KELTO_ASSERT(false, "shouldn't get here");
}

namespace
{
// The entities whose FireEvent is running, innermost first: a watcher chain that comes back
// to one of them (a proxy watching itself, two proxies watching each other) would never end.
struct FireEventLink
{
    u32 uGuid;
    const FireEventLink* pxOuter;
};
// Head of the chain of running FireEvent calls, null when none is running. The links live on the
// callers' stacks.
const FireEventLink* s_pxFiring = nullptr;
Kelto_ReportLimiter s_xWatchLoop;

bool IsFiring(u32 uGuid)
{
    for (const FireEventLink* px = s_pxFiring; px; px = px->pxOuter)
        if (px->uGuid == uGuid)
            return true;
    return false;
}
} // namespace

void Kelto_Entity_Server::FireEvent(u16 usEventID)
{
    // The link is a local that stays valid for as long as this call runs. Restore puts the outer
    // link back on every return path, so the chain never points at a finished call.
    const FireEventLink xLink = {GetGuid(), s_pxFiring};
    struct Restore
    {
        const FireEventLink* pxOuter;
        ~Restore() { s_pxFiring = pxOuter; }
    } xRestore = {s_pxFiring};
    s_pxFiring = &xLink;
    for (s32 i = 0; i < m_iNumEvents; ++i)
    {
        if (m_pxEvents[i].m_usEventID != usEventID)
            continue;
        // ExpectsBaseEventMessage clears this flag, so finding it set afterwards shows that a
        // matching activation or deactivation entry was reached.
        if (usEventID == Kelto_EntityEventEntry::EVENT_ACTIVATED || usEventID == Kelto_EntityEventEntry::EVENT_DEACTIVATED)
            m_uServerFlags |= SERVER_FLAG_SENT_BASE_EVENT;
        m_pxEvents[i].m_xBlock.Send(GetGuid(), 0.0f);
    }
    if (m_uProxyTriggerGuid == KELTO_GUID_UNREGISTERED)
        return;
    Kelto_Entity_Server* pxProxy = Kelto_Entity_System::FindServerEntity(m_uProxyTriggerGuid, true);
    // An inactive or missing proxy ends the forwarding quietly, but the entity's own entries have
    // already been sent.
    if (!pxProxy || !pxProxy->IsActive())
        return;
    KELTO_ASSERT(pxProxy->GetClassification() == KeltoEntityClass_ProxyTrigger,
                 "Expecting to get a proxy trigger from m_uProxyTriggerGuid");
    // Example: proxy A is watched by B and B by A. A fires and forwards to B, B fires and finds A
    // still in the chain, so the event stops there after each has sent its entries once.
    if (IsFiring(pxProxy->GetGuid()))
    {
        KELTO_LIMITED_ASSERTF(s_xWatchLoop, "Proxy trigger %u watches a chain that comes back to it: event %u from %u stops here",
                              pxProxy->GetGuid(), (unsigned)usEventID, GetGuid());
        return;
    }
    pxProxy->FireEvent(usEventID);
}

void Kelto_Entity_Server::WatchForEvents(u32 uProxyGuid)
{
    if (m_uProxyTriggerGuid == uProxyGuid)
        return;
    // The first watcher keeps its place: a second one is reported and ignored until
    // StopWatchingForEvents frees the slot.
    KELTO_ASSERTF(m_uProxyTriggerGuid == KELTO_GUID_UNREGISTERED,
                  "Second proxy trigger attempting to watch entity %d for events.\nFirst %d.\nSecond %d", (int)GetGuid(),
                  (int)m_uProxyTriggerGuid, (int)uProxyGuid);
    if (m_uProxyTriggerGuid == KELTO_GUID_UNREGISTERED)
        m_uProxyTriggerGuid = uProxyGuid;
}

void Kelto_Entity_Server::StopWatchingForEvents(u32 uProxyGuid)
{
    // Only the current watcher can clear the slot, so a proxy that was refused earlier does not
    // cut off the one in place.
    if (m_uProxyTriggerGuid == uProxyGuid)
        m_uProxyTriggerGuid = KELTO_GUID_UNREGISTERED;
}

bool Kelto_Entity_Server::ExpectsBaseEventMessage(u16 usMessageID)
{
    // Answers true only for a message that would change the state: activating an inactive entity
    // or deactivating an active one. A frozen entity, or one whose template is inactive, gives
    // false.
    if (!(GetTemplateValue() & KELTO_ENTITY_STATE_ACTIVE) || IsFrozen())
        return false;
    u16 usEvent = 0;
    if (usMessageID == KELTO_MSG_ACTIVATE && !IsActive())
        usEvent = Kelto_EntityEventEntry::EVENT_ACTIVATED;
    else if (usMessageID == KELTO_MSG_DEACTIVATE && IsActive())
        usEvent = Kelto_EntityEventEntry::EVENT_DEACTIVATED;
    else
        return false;
    bool bExpects = false;
    for (s32 i = 0; i < m_iNumEvents && !bExpects; ++i)
    {
        // A matching entry counts only if its block is set, can be found and holds at least one
        // message; an empty block would send nothing to wait for.
        if (m_pxEvents[i].m_usEventID != usEvent || !m_pxEvents[i].m_xBlock.IsSet())
            continue;
        const Kelto_StaticMessageBlock* pxBlock = m_pxEvents[i].m_xBlock.GetBlock();
        bExpects = pxBlock && pxBlock->GetNumMessages() > 0;
    }
    // Cleared only when a message is expected, so that a set flag later refers to the coming state
    // change and not to an earlier one.
    if (bExpects)
        m_uServerFlags &= ~u32(SERVER_FLAG_SENT_BASE_EVENT);
    return bExpects;
}

void Kelto_Entity_Server::Activate()
{
    Kelto_Entity::Activate();
    // Restores only what Deactivate recorded. An entity that had its updates disabled before
    // deactivation stays off the updatable list.
    if (m_uServerFlags & SERVER_FLAG_WAS_UPDATABLE)
        SetUpdatesDisabled(false);
    if (m_uServerFlags & SERVER_FLAG_WAS_PERIODIC)
        AddToPeriodicClientUpdateList((m_uServerFlags & SERVER_FLAG_WAS_CONTINUOUS) != 0);
}

void Kelto_Entity_Server::Deactivate()
{
    Kelto_Entity::Deactivate();
    // Membership must be recorded before SetUpdatesDisabled removes the entity, or the flag would
    // always come out clear.
    if (IsInUpdatableList())
        m_uServerFlags |= SERVER_FLAG_WAS_UPDATABLE;
    else
        m_uServerFlags &= ~u32(SERVER_FLAG_WAS_UPDATABLE);
    SetUpdatesDisabled(true);
    const s32 iPeriodicState = GetPeriodicState();
    // A negative state means the entity is not in the periodic list, and 0 means it is updated
    // continuously. For a state of 2, say, WAS_PERIODIC is set and WAS_CONTINUOUS cleared, so
    // Activate adds it back as not continuous.
    if (iPeriodicState >= 0)
    {
        m_uServerFlags |= SERVER_FLAG_WAS_PERIODIC;
        if (iPeriodicState == 0)
            m_uServerFlags |= SERVER_FLAG_WAS_CONTINUOUS;
        else
            m_uServerFlags &= ~u32(SERVER_FLAG_WAS_CONTINUOUS);
        RemoveFromPeriodicClientUpdateList();
    }
    else
    {
        // An entity in the constant list would lose its updates for good: it is not restored on activation.
        KELTO_ASSERT(!GetConstantClientUpdateList()->FindEntity(GetGuid()), "code path not supported yet");
        m_uServerFlags &= ~u32(SERVER_FLAG_WAS_PERIODIC);
    }
}

void Kelto_Entity_Server::OnActivated()
{
    Kelto_Entity::OnActivated();
    // The event goes out before the clients are told, and it is fired even for an entity that
    // sends no activation to clients.
    FireEvent(Kelto_EntityEventEntry::EVENT_ACTIVATED);
    if (!SendsActivationToClients())
        return;
    // Must pair with OnDeactivated: a class with a create message had its client entity destroyed
    // there, so a plain activate message would find nothing to act on.
    if (HasClientCreateMessage())
        SendCreateMessage(KELTO_GUID_UNREGISTERED, GetPeriodicState() < 0);
    else
        SendToOwnClientEntities(this, KELTO_MSG_ACTIVATE);
}

void Kelto_Entity_Server::OnDeactivated()
{
    Kelto_Entity::OnDeactivated();
    FireEvent(Kelto_EntityEventEntry::EVENT_DEACTIVATED);
    if (!SendsActivationToClients())
        return;
    // A client entity with a create message is destroyed and later created afresh.
    SendToOwnClientEntities(this, HasClientCreateMessage() ? KELTO_MSG_DESTRUCT : KELTO_MSG_DEACTIVATE);
}

// ---------------------------------------------------------------------------
// Client-update list front ends

void Kelto_Entity_Server::AddToPeriodicClientUpdateList(bool bContinuous)
{
    KELTO_ASSERT(!GetConstantClientUpdateList()->FindEntity(GetGuid()), "!GetConstantClientUpdateList()->FindEntity(GetGuid())");
    GetPeriodicClientUpdateList()->AddToList(this, bContinuous);
}

bool Kelto_Entity_Server::RemoveFromPeriodicClientUpdateList()
{
    KELTO_ASSERT(!GetConstantClientUpdateList()->FindEntity(GetGuid()), "!GetConstantClientUpdateList()->FindEntity(GetGuid())");
    return GetPeriodicClientUpdateList()->RemoveEntry(this);
}

void Kelto_Entity_Server::RequestClientUpdate()
{
    KELTO_ASSERT(!GetConstantClientUpdateList()->FindEntity(GetGuid()), "!GetConstantClientUpdateList()->FindEntity(GetGuid())");
    GetPeriodicClientUpdateList()->RequestUpdate(this);
}

bool Kelto_Entity_Server::IsInClientUpdateLists()
{
    return GetPeriodicClientUpdateList()->IsInList(GetGuid()) || GetConstantClientUpdateList()->FindEntity(GetGuid());
}

s32 Kelto_Entity_Server::GetPeriodicState() { return GetPeriodicClientUpdateList()->GetState(GetGuid()); }

void Kelto_Entity_Server::SetConstantClientUpdate(bool bConstant)
{
    Kelto_Entity_PeriodicClientUpdateList* pxPeriodicList = GetPeriodicClientUpdateList();
    Kelto_HashedList<Kelto_Entity_Server>* pxConstantList = GetConstantClientUpdateList();
    KELTO_ASSERT(!(pxPeriodicList->IsInList(GetGuid()) && pxConstantList->FindEntity(GetGuid())),
                 "!(pxPeriodicList->IsInList(GetGuid()) && pxConstantList->FindEntity(GetGuid()))");
    if (bConstant)
    {
        if (pxConstantList->FindEntity(GetGuid(), false))
            return;
        // The result is ignored because the entity may be in neither list, as after a
        // deactivation. Removal comes before the add so that it is never in both.
        pxPeriodicList->RemoveEntry(this);
        pxConstantList->AddToList(this, false);
    }
    else
    {
        if (pxPeriodicList->IsInList(GetGuid()))
            return;
        if (pxConstantList->FindEntity(GetGuid(), false))
            pxConstantList->RemoveFromList(this);
        // The entity always comes back as continuous; whether it was continuous before it joined
        // the constant list is not remembered.
        pxPeriodicList->AddToList(this, true);
    }
}

// ---------------------------------------------------------------------------
// Chunk

void Kelto_Entity_Server::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Entity::WriteToChunkStream(xStream);
    // The order must match the version 6 branch of ReadChunkHead, followed by the count and
    // entries of ReadEventTable. A change of layout needs a new version number and its own case
    // there, so that older chunks still load.
    xStream << (s32)CHUNK_VERSION << GetBlueprintHash() << GetBlueprintTypeHash() << (u8)GetActiveValue()
            << (u8)GetTemplateValue() << IsFreezable() << m_iNumEvents;
    for (s32 i = 0; i < m_iNumEvents; ++i)
        xStream << m_pxEvents[i].m_usEventID << m_pxEvents[i].m_xBlock.m_usIndex;
}

void Kelto_Entity_Server::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Entity::ReadFromChunkStream(xStream);
    ChunkHead xHead;
    // With an unknown version the entity keeps its present hashes, state and events, and the rest
    // of the chunk is left unread.
    if (!ReadChunkHead(xStream, xHead))
        return;
    SetBlueprintHash(xHead.uBlueprintHashID);
    SetBlueprintTypeHash(xHead.uBlueprintTypeHashID);
    SetActiveValue(xHead.ucState);
    if (xHead.bHasTemplateState)
        SetTemplateValue(xHead.ucTemplateState);
    if (xHead.bHasFreezable)
        SetFreezable(xHead.bFreezable);
    // Runs once the hashes and state from the chunk are in place, and before the stored event
    // table replaces the entity's entries.
    if (Kelto_LoadAndSave::IsLoadingSave())
        ApplyOwnBlueprint();
    FreeEvents();
    m_iNumEvents = ReadEventTable(xStream, xHead.iVersion, m_pxEvents);
}

// Reads the same data without an entity. The stream must stand at this class's own version number,
// past the part that Kelto_Entity::ReadFromChunkStream takes. With a null table the data is only
// stepped over.
void Kelto_Entity_Server::SkipChunkData(Kelto_Chunk_Stream& xStream, Kelto_EntityEventTable* pxTable)
{
    ChunkHead xHead;
    if (!ReadChunkHead(xStream, xHead))
        return;
    Kelto_EntityEventEntry* pxEvents = nullptr;
    const s32 iCount = ReadEventTable(xStream, xHead.iVersion, pxEvents);
    if (!pxTable)
    {
        delete[] pxEvents;
        return;
    }
    pxTable->m_uBlueprintHashID = xHead.uBlueprintHashID;
    pxTable->m_uBlueprintTypeHashID = xHead.uBlueprintTypeHashID;
    pxTable->m_ucState = xHead.ucState;
    // A field the chunk did not carry leaves the caller's value in the table, so the caller should
    // fill in defaults beforehand.
    if (xHead.bHasTemplateState)
        pxTable->m_ucTemplateState = xHead.ucTemplateState;
    if (xHead.bHasFreezable)
        pxTable->m_bFreezable = xHead.bFreezable;
    // The number of entries is reported even when the entries themselves are not kept.
    pxTable->m_iNumEvents = iCount;
    if (pxTable->m_bKeepEvents)
    {
        // Free releases any earlier entries and also sets the count to 0, which is why the count
        // is assigned again after it. The table then owns the new array.
        pxTable->Free();
        pxTable->m_pxEvents = pxEvents;
        pxTable->m_iNumEvents = iCount;
    }
    else
    {
        delete[] pxEvents;
    }
}
