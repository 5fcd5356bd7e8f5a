/*
 * Implements an action that owns a list of sub-actions and the cache that runs them. CreateCache
 * builds one sub-cache for each sub-action that applies to the owner; Trigger then either runs
 * them in order at once or hands the cache to Kelto_Event_System, which calls Execute later.
 * Sub-caches are themselves triggered, not executed, so a nested collection applies its own delay
 * on top. The action's list is saved and loaded through the action class factory.
 */
#include "kelto/independent/core/events/kelto_eventaction_subactioncollection.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/events/kelto_event_system.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Version 2 added the delay; version 1 data is still read and gets a delay of 0.
const u32 COLLECTION_VERSION = 2;
const u32 LIST_VERSION = 1;
// The smallest class-factory record: version and a class hash of 0.
const u32 MIN_RECORD_BYTES = 8;

typedef Kelto_ClassFactory<Kelto_EventAction> ActionFactory;
typedef Kelto_ClassFactory<Kelto_EventActionCache> ActionCacheFactory;

// The factory creates objects by class hash, so a collection can be read from level data only
// while it is registered here.
const Kelto_ClassFactory_Registrar<Kelto_EventAction, Kelto_EventAction_SubActionCollection>
    s_xCollectionRegistrar(Kelto_EventAction_SubActionCollection::uCLASS_HASH, &Kelto_EventAction::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventActionCache, Kelto_EventActionCache_SubActionCollection>
    s_xCollectionCacheRegistrar(Kelto_EventActionCache_SubActionCollection::uCLASS_HASH,
                                &Kelto_EventActionCache::GetClassFactory);

// Room for one more entry; the vector only grows when asked.
template <class T> bool MakeRoom(Kelto_Collection_Vector<T>& rxVector)
{
    // Capacity goes 0, 4, 8, 16 and so on, so adding entries one at a time seldom reallocates.
    if (!rxVector.IsFull())
        return true;
    const u32 uCapacity = rxVector.GetCapacity();
    return rxVector.Reserve(uCapacity < 4 ? 4 : uCapacity * 2);
}
} // namespace

// ---- the action ----

Kelto_EventAction_SubActionCollection::Kelto_EventAction_SubActionCollection() : m_fDelay(0.0f) {}

// Clones every sub-action, since each collection destroys the ones it holds. Null entries are
// copied as null, which keeps the indices equal in both lists.
Kelto_EventAction_SubActionCollection::Kelto_EventAction_SubActionCollection(
    const Kelto_EventAction_SubActionCollection& xOther)
    : Kelto_EventAction(xOther), m_fDelay(xOther.m_fDelay)
{
    m_xSubActions.Reserve(xOther.m_xSubActions.GetCapacity());
    for (u32 u = 0; u < xOther.m_xSubActions.GetSize(); ++u)
    {
        const Kelto_EventAction* pxAction = xOther.m_xSubActions[u];
        m_xSubActions.PushBack(pxAction ? pxAction->Clone() : nullptr);
    }
}

Kelto_EventAction_SubActionCollection::~Kelto_EventAction_SubActionCollection()
{
    for (u32 u = 0; u < m_xSubActions.GetSize(); ++u)
        ActionFactory::DestroyClass(m_xSubActions[u]);
    m_xSubActions.Destroy();
}

bool Kelto_EventAction_SubActionCollection::AddSubAction(Kelto_EventAction* pxAction)
{
    // On failure the action is neither stored nor destroyed, so it still belongs to the caller;
    // AddSubCache differs and destroys what it cannot store.
    if (!MakeRoom(m_xSubActions))
        return false;
    return m_xSubActions.PushBack(pxAction);
}

// One applicable sub-action is enough. An empty collection, or one with only null entries, never
// applies.
bool Kelto_EventAction_SubActionCollection::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    for (u32 u = 0; u < m_xSubActions.GetSize(); ++u)
    {
        const Kelto_EventAction* pxAction = m_xSubActions[u];
        if (pxAction != nullptr && pxAction->CanCreateCache(xContexts))
            return true;
    }
    return false;
}

Kelto_EventActionCache*
Kelto_EventAction_SubActionCollection::CreateCache(const Kelto_EventContextCollection& xContexts) const
{
    Kelto_EventActionCache_SubActionCollection* pxCache =
        KELTO_NEW Kelto_EventActionCache_SubActionCollection(this, m_xSubActions.GetCapacity());
    if (pxCache == nullptr)
        return nullptr;
    // Sub-actions that do not apply are left out, so cache indices need not match action indices:
    // if the second of three does not apply, the third action's cache sits at index 1.
    for (u32 u = 0; u < m_xSubActions.GetSize(); ++u)
    {
        const Kelto_EventAction* pxAction = m_xSubActions[u];
        if (pxAction != nullptr && pxAction->CanCreateCache(xContexts))
            pxCache->AddSubCache(pxAction->CreateCache(xContexts));
    }
    return pxCache;
}

bool Kelto_EventAction_SubActionCollection::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // Layout: collection version, delay, list version, count, then one factory record per entry.
    // Null entries go through WriteObject too, so the number of records agrees with the count.
    rxStream << COLLECTION_VERSION << m_fDelay << LIST_VERSION << m_xSubActions.GetSize();
    for (u32 u = 0; u < m_xSubActions.GetSize(); ++u)
    {
        if (!GetClassFactory().WriteObject(rxStream, m_xSubActions[u]))
            return false;
    }
    return true;
}

bool Kelto_EventAction_SubActionCollection::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion == 1)
    {
        m_fDelay = 0.0f;
    }
    else if (uVersion == COLLECTION_VERSION)
    {
        rxStream >> m_fDelay;
    }
    else
    {
        KELTO_ASSERTF(false,
                      "Unexpected chunk version found when reading \"Kelto_EventAction_SubActionCollection\" (found "
                      "%d, current %d).",
                      static_cast<int>(uVersion), static_cast<int>(COLLECTION_VERSION));
        return false;
    }
    u32 uListVersion = 0;
    rxStream >> uListVersion;
    if (uListVersion != LIST_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
        return false;
    }
    u32 uCount = 0;
    rxStream >> uCount;
    // Every record takes at least 8 bytes: a count the data cannot hold is refused before any room is made.
    const u64 uNeeded = static_cast<u64>(uCount) * MIN_RECORD_BYTES;
    // Loaded entries are appended to those already present, so room is needed for both. The sums
    // use 64 bits because a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass the
    // check.
    const u64 uTotal = static_cast<u64>(m_xSubActions.GetSize()) + uCount;
    KELTO_ASSERTF(uNeeded <= rxStream.GetBytesLeft() && uTotal <= 0xFFFFFFFFull,
                  "Sub-action count %u does not fit the data left", uCount);
    if (uNeeded > rxStream.GetBytesLeft() || uTotal > 0xFFFFFFFFull)
        return false;
    if (!m_xSubActions.Reserve(static_cast<u32>(uTotal)))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_EventAction* pxAction = nullptr;
        // Entries read before a failure stay in the list and are freed by the destructor; only the
        // one not yet stored is destroyed here.
        if (!GetClassFactory().ReadObject(rxStream, pxAction, true))
        {
            ActionFactory::DestroyClass(pxAction);
            return false;
        }
        m_xSubActions.PushBack(pxAction);
    }
    return true;
}

// ---- the cache ----

Kelto_EventActionCache_SubActionCollection::Kelto_EventActionCache_SubActionCollection(
    const Kelto_EventAction_SubActionCollection* pxOwner, u32 uCapacity)
    : Kelto_EventActionCache(pxOwner)
{
    if (uCapacity)
        m_xSubCaches.Reserve(uCapacity);
}

// The copy has its own sub-caches but the same owning action. Executions pending for the original
// are tied to its address and are not carried over.
Kelto_EventActionCache_SubActionCollection::Kelto_EventActionCache_SubActionCollection(
    const Kelto_EventActionCache_SubActionCollection& xOther)
    : Kelto_EventActionCache(xOther)
{
    m_xSubCaches.Reserve(xOther.m_xSubCaches.GetCapacity());
    for (u32 u = 0; u < xOther.m_xSubCaches.GetSize(); ++u)
    {
        const Kelto_EventActionCache* pxCache = xOther.m_xSubCaches[u];
        m_xSubCaches.PushBack(pxCache ? pxCache->Clone() : nullptr);
    }
}

Kelto_EventActionCache_SubActionCollection::~Kelto_EventActionCache_SubActionCollection()
{
    for (u32 u = 0; u < m_xSubCaches.GetSize(); ++u)
        ActionCacheFactory::DestroyClass(m_xSubCaches[u]);
    // The event system holds a plain pointer to this cache, so its entries must go before the
    // object does. Nested collections remove their own entries in their destructors.
    Kelto_Event_System::RemoveDelayedActions(this);
    m_xSubCaches.Destroy();
}

bool Kelto_EventActionCache_SubActionCollection::AddSubCache(Kelto_EventActionCache* pxCache)
{
    if (!MakeRoom(m_xSubCaches) || !m_xSubCaches.PushBack(pxCache))
    {
        ActionCacheFactory::DestroyClass(pxCache);
        return false;
    }
    return true;
}

// A zero, negative or NaN delay fails the comparison and runs at once with the caller's contexts.
// A positive one runs later with a copy, so the sub-actions then work on that copy. Triggering
// again while an execution is pending adds a second one.
void Kelto_EventActionCache_SubActionCollection::Trigger(Kelto_EventContextCollection& rxContexts)
{
    const Kelto_EventAction_SubActionCollection* pxOwner =
        static_cast<const Kelto_EventAction_SubActionCollection*>(m_pxOwner);
    const f32 fDelay = pxOwner ? pxOwner->GetDelay() : 0.0f;
    if (fDelay > 0.0f)
        Kelto_Event_System::AddDelayedAction(fDelay, this, rxContexts);
    else
        Execute(rxContexts);
}

// Also called directly by Trigger when there is no delay. With an outer delay of 2 and a nested
// one of 3, the nested collection is triggered at about 2 and its own sub-caches at about 5
// seconds.
void Kelto_EventActionCache_SubActionCollection::Execute(Kelto_EventContextCollection& rxContexts)
{
    for (u32 u = 0; u < m_xSubCaches.GetSize(); ++u)
    {
        Kelto_EventActionCache* pxCache = m_xSubCaches[u];
        if (pxCache != nullptr)
            pxCache->Trigger(rxContexts);
    }
}
