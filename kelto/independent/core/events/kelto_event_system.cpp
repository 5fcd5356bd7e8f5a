/*
 * Keeps a time-ordered list of action caches waiting to execute, each entry tied by a pool handle
 * to its own copy of the contexts. AddDelayedAction clones the contexts and inserts an entry by
 * due time; Update takes due entries from the front and calls Execute on their caches. The list,
 * the pool and the update flag are static state shared by these functions. An execution may
 * schedule, remove or reset, so Update detaches an entry and its copy before running it.
 */
#include "kelto/independent/core/events/kelto_event_system.h"

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
struct PendingAction
{
    f32 m_fDueTime;
    // Not owned: whoever destroys the cache must call RemoveDelayedActions first, or Update would
    // call through a dangling pointer.
    Kelto_EventActionCache* m_pxCache;
    // Names the pool slot holding the pointer to this entry's context copy; the entry is
    // responsible for freeing both.
    s32 m_iContextHandle;
    // Scheduled while Update runs: it waits for a later update even when a
    // tiny delay rounds its due time down to the present.
    bool m_bAddedDuringUpdate;
};

typedef Kelto_Collection_Vector<PendingAction> PendingList;
typedef Kelto_HandleMemPool<Kelto_EventContextCollection*> ContextPool;

// Ascending due time; equal due times run newest first.
PendingList s_xPending;
ContextPool s_xContextPool(Kelto_Event_System::CONTEXT_POOL_BLOCK_SIZE, 0);
bool s_bUpdating = false;
// Number of listed entries with the flag set; at zero, Update skips the pass that clears the
// flags.
u32 s_uAddedDuringUpdate = 0;

bool EnsurePendingList()
{
    return s_xPending.GetCapacity() >= Kelto_Event_System::MAX_PENDING_ACTIONS ||
           s_xPending.Reserve(Kelto_Event_System::MAX_PENDING_ACTIONS);
}

// Takes the copy out of its slot and releases the handle.
Kelto_EventContextCollection* TakeContextCopy(s32 iHandle)
{
    // A handle that no longer has a slot yields null, which a caller may pass straight to delete.
    Kelto_EventContextCollection** ppxContext = s_xContextPool.GetElementFromHandle(iHandle);
    if (ppxContext == nullptr)
        return nullptr;
    Kelto_EventContextCollection* pxCopy = *ppxContext;
    *ppxContext = nullptr;
    s_xContextPool.FreeHandle(iHandle);
    return pxCopy;
}

// The pool stores plain pointers, so clearing it alone would leak the copies; each is deleted
// first. A copy that Update is executing has already left the pool and is not touched.
void DropEverything()
{
    s_xPending.Clear();
    Kelto_HandleMemPool_Iterator<Kelto_EventContextCollection*> xIt;
    s_xContextPool.GetIterator(xIt);
    for (xIt.First(); !xIt.IsFinished(); xIt.Next())
    {
        Kelto_EventContextCollection** ppxContext = xIt.GetCurrent();
        if (ppxContext != nullptr)
        {
            delete *ppxContext;
            *ppxContext = nullptr;
        }
    }
    s_xContextPool.Clear();
    s_uAddedDuringUpdate = 0;
}
} // namespace

void Kelto_Event_System::Initialise()
{
    EnsurePendingList();
}

void Kelto_Event_System::Reset()
{
    DropEverything();
}

void Kelto_Event_System::Shutdown()
{
    DropEverything();
    s_xPending.Destroy();
}

bool Kelto_Event_System::AddDelayedAction(f32 fDelay, Kelto_EventActionCache* pxCache,
                                          const Kelto_EventContextCollection& xContexts)
{
    // Room is made here as well, so scheduling does not depend on Initialise having run since the
    // last Shutdown.
    EnsurePendingList();
    // A NaN due time would sort first and never fall due, holding up every other entry.
    if (fDelay != fDelay)
        fDelay = 0.0f;
    const f32 fDueTime = Kelto_Timers::GetGameTime() + fDelay;

    const s32 iHandle = s_xContextPool.AllocateHandle();
    Kelto_EventContextCollection** ppxContext =
        iHandle != KELTO_INVALID_HANDLE ? s_xContextPool.GetElementFromHandle(iHandle) : nullptr;
    if (ppxContext == nullptr)
    {
        KELTO_ASSERT(0, "Failed to allocate new event context pointer in mempool.");
        return false;
    }
    *ppxContext = xContexts.Clone();

    // Finds the first entry not earlier than the new one. With due times 1, 2, 2, 3 and a new 2,
    // the bounds shrink from 0..4 to 0..2, 0..1 and 1..1, so it goes in at index 1, ahead of both
    // equal entries.
    u32 uLow = 0;
    u32 uHigh = s_xPending.GetSize();
    while (uLow < uHigh)
    {
        const u32 uMiddle = uLow + (uHigh - uLow) / 2;
        if (s_xPending[uMiddle].m_fDueTime < fDueTime)
            uLow = uMiddle + 1;
        else
            uHigh = uMiddle;
    }
    const PendingAction xEntry = {fDueTime, pxCache, iHandle, s_bUpdating};
    if (s_xPending.Insert(uLow, xEntry) == nullptr)
    {
        // Without a list entry nothing would ever free the copy, so the allocation is undone here.
        delete TakeContextCopy(iHandle);
        return false;
    }
    if (s_bUpdating)
        ++s_uAddedDuringUpdate;
    return true;
}

bool Kelto_Event_System::RemoveDelayedActions(const Kelto_EventActionCache* pxCache)
{
    bool bRemoved = false;
    u32 uIndex = 0;
    while (uIndex < s_xPending.GetSize())
    {
        const PendingAction xEntry = s_xPending[uIndex];
        if (xEntry.m_pxCache != pxCache)
        {
            ++uIndex;
            continue;
        }
        delete TakeContextCopy(xEntry.m_iContextHandle);
        // The next entry moves into this index, so the index is not advanced.
        s_xPending.Erase(uIndex);
        // Keeps the count in step with the flagged entries still listed.
        if (xEntry.m_bAddedDuringUpdate && s_uAddedDuringUpdate)
            --s_uAddedDuringUpdate;
        bRemoved = true;
    }
    return bRemoved;
}

void Kelto_Event_System::Update()
{
    const f32 fNow = Kelto_Timers::GetGameTime();
    s_bUpdating = true;
    // An execution may add and remove entries anywhere: the walk starts again
    // from the front after each one.
    u32 uIndex = 0;
    // The list is sorted, so the first entry later than now ends the walk.
    while (uIndex < s_xPending.GetSize() && s_xPending[uIndex].m_fDueTime <= fNow)
    {
        if (s_xPending[uIndex].m_bAddedDuringUpdate)
        {
            ++uIndex;
            continue;
        }
        const PendingAction xEntry = s_xPending[uIndex];
        s_xPending.Erase(uIndex);

        Kelto_EventActionCache* pxCache = xEntry.m_pxCache;
        Kelto_EventContextCollection** ppxContext = s_xContextPool.GetElementFromHandle(xEntry.m_iContextHandle);
        KELTO_ASSERT(pxCache && ppxContext && *ppxContext, "Couldn't find cache or context!");
        // The copy leaves the pool before the execution, which may reset the system.
        Kelto_EventContextCollection* pxCopy = TakeContextCopy(xEntry.m_iContextHandle);
        if (pxCache != nullptr && pxCopy != nullptr)
            pxCache->Execute(*pxCopy);
        delete pxCopy;
        uIndex = 0;
    }
    s_bUpdating = false;
    // The flag matters within one update only; clearing it lets these entries run from the next
    // one.
    if (s_uAddedDuringUpdate)
    {
        for (u32 u = 0; u < s_xPending.GetSize(); ++u)
            s_xPending[u].m_bAddedDuringUpdate = false;
        s_uAddedDuringUpdate = 0;
    }
}

u32 Kelto_Event_System::GetNumPendingActions()
{
    return s_xPending.GetSize();
}

u32 Kelto_Event_System::GetNumContextCopies()
{
    u32 uCount = 0;
    Kelto_HandleMemPool_Iterator<Kelto_EventContextCollection*> xIt;
    s_xContextPool.GetIterator(xIt);
    for (xIt.First(); !xIt.IsFinished(); xIt.Next())
        ++uCount;
    return uCount;
}
