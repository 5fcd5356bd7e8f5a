// The navigation system's functor pool and factory, and the per-frame driver of registered
// searches and refinements.

#include <algorithm>
#include <cstddef>
#include <new>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

using namespace Kelto_Navigation;

// While this is null, FrameClock reads the engine's frame timer.
f32 (*Kelto_AI_Navigation_System::s_pfnFrameClock)() = nullptr;

namespace
{
const u32 uSEARCH_POOL_BLOCK = 32;
// Every kind the base factory builds fits one slot; slots follow each other, so the size
// keeps the strictest alignment.
constexpr std::size_t uSLOT_ALIGNMENT = alignof(std::max_align_t);
// A functor kind missing from this list still compiles if it fits the largest one listed; a bigger
// one trips the assertion in BuildFunctor.
constexpr std::size_t uLARGEST_FUNCTOR =
    std::max({sizeof(PathFindFunctor), sizeof(TacticalPathFindFunctor), sizeof(ProximityPathFindFunctor),
              sizeof(FleeFunctor), sizeof(TacticalFleeFunctor), sizeof(DirectionalFleeFunctor),
              sizeof(BoundedFleeFunctor), sizeof(FloodFunctor), sizeof(DirectionalSearchFunctor),
              sizeof(RangedSearchFunctor), sizeof(AnnotateRefineFunctor), sizeof(ShortcutRefineFunctor)});
// Rounded up to a multiple of the alignment: with an alignment of 16, a size of 100 becomes 112.
constexpr u32 uSEARCH_FUNCTOR_SIZE =
    static_cast<u32>((uLARGEST_FUNCTOR + uSLOT_ALIGNMENT - 1) / uSLOT_ALIGNMENT * uSLOT_ALIGNMENT);

// Constructs in place, so the functor must end through DestroySearchFunctor and not delete. That
// function hands the NavigationFunctor pointer back to the pool as the slot's address, so this
// base has to sit at the very start of each kind.
template <class T> NavigationFunctor* BuildFunctor(void* pMemory)
{
    static_assert(sizeof(T) <= uSEARCH_FUNCTOR_SIZE, "every functor kind fits a slot of the search pool");
    static_assert(alignof(T) <= uSLOT_ALIGNMENT, "a slot is aligned for every functor kind");
    return new (pMemory) T();
}

// The step count of a share: what is left of it over the time an iteration takes, at least
// one iteration (a share already used up must not become an unbounded step).
u32 IterationsForShare(f32 fShareLeft, u32 uIterations, f32 fTime)
{
    // Without a usable measurement the assumed time stands in, which also avoids dividing by zero.
    // If 100 iterations took 1 unit of time, a share of 2 allows 200 more.
    const f32 fPerIteration = uIterations > 0 && fTime > 0.0f
                                  ? fTime / static_cast<f32>(uIterations)
                                  : Kelto_AI_Navigation_System::ASSUMED_ITERATION_TIME;
    const f32 fCount = fShareLeft / fPerIteration;
    // The negation also catches NaN, besides shares that are negative or too small for one
    // iteration.
    if (!(fCount >= 1.0f))
        return 1;
    // Converting a float beyond the integer's range is undefined, so large counts are capped
    // first.
    return fCount < 2147483647.0f ? static_cast<u32>(fCount) : 0x7FFFFFFFu;
}

// Saturates. A total that wrapped to a small number would make each iteration look very slow and
// shrink the following steps.
u32 AddIterations(u32 uTotal, u32 uMore)
{
    return uTotal > 0xFFFFFFFFu - uMore ? 0xFFFFFFFFu : uTotal + uMore;
}

// Compares through the common base pointer, so one function serves both lists although their
// entries hold different functor types. A null functor finds nothing, because registration refuses
// null.
template <class Entry> typename Kelto_LinkList<Entry>::Node* FindEntry(const Kelto_LinkList<Entry>& rxList,
                                                                      const NavigationFunctor* pxFunctor)
{
    for (typename Kelto_LinkList<Entry>::Node* pxNode = rxList.GetHead(); pxNode; pxNode = pxNode->GetNext())
        if (static_cast<const NavigationFunctor*>(pxNode->GetValue().m_pxFunctor) == pxFunctor)
            return pxNode;
    return nullptr;
}

// One list's pass: the budget is shared evenly among the entries, each given as many
// iterations as its measured speed allows, what one leaves going to those after it. An
// entry that stops working leaves the list.
template <class Entry, class Restart>
void DriveList(Kelto_LinkList<Entry>& rxList, f32 fBudget, f32 (*pfnClock)(), Restart fnRestart)
{
    // Taken once, before entries leave the list, so that it can be compared with uHandled below.
    const u32 uCount = rxList.GetCount();
    if (uCount == 0)
        return;
    f32 fShare = uCount > 1 ? fBudget / static_cast<f32>(uCount) : fBudget;
    u32 uHandled = 0;
    typename Kelto_LinkList<Entry>::Node* pxNode = rxList.GetHead();
    // When the budget is used up, the entries further down get no step in this pass.
    while (pxNode && fBudget > 0.0f)
    {
        // Fetched before the node can be removed. It is held across fnRestart and Step, so neither
        // may take nodes out of this list.
        typename Kelto_LinkList<Entry>::Node* pxNext = pxNode->GetNext();
        Entry& rxEntry = pxNode->GetValue();
        const f32 t0 = pfnClock();
        u32 uStatus = fnRestart(rxEntry);
        if (uStatus == STATUS_WORKING)
        {
            const f32 t1 = pfnClock();
            // Time spent on a restart comes out of the entry's own share.
            const u32 uIterations = IterationsForShare(fShare - (t1 - t0), rxEntry.m_uIterations, rxEntry.m_fTime);
            uStatus = rxEntry.m_pxFunctor->Step(uIterations);
            if (uStatus == STATUS_WORKING)
            {
                // Only steps are measured, from t1 on, so a slow restart does not distort the
                // speed. A finished entry needs no update, as it is about to go.
                rxEntry.m_uIterations = AddIterations(rxEntry.m_uIterations, uIterations);
                rxEntry.m_fTime += pfnClock() - t1;
            }
        }
        // Drops the entry only: the functor keeps its slot until DestroySearchFunctor is called.
        if (uStatus != STATUS_WORKING)
            rxList.RemoveNode(pxNode);
        // The whole visit is charged, restart included.
        fBudget -= pfnClock() - t0;
        ++uHandled;
        const u32 uLeft = uCount > uHandled ? uCount - uHandled : 0;
        // With a budget of 4 and four entries each share is 1. If the first uses only 0.4, the
        // other three get 3.6 / 3 = 1.2 each. The last one may use all that is left.
        fShare = uLeft >= 2 ? fBudget / static_cast<f32>(uLeft) : fBudget;
        pxNode = pxNext;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Parameter objects

Kelto_Navigation::FunctorParams* Kelto_AI_Navigation_System::CreateFunctorParams(u32 uTypeID)
{
    return CreateBaseFunctorParams(uTypeID);
}

void Kelto_AI_Navigation_System::DestroyFunctorParams(Kelto_Navigation::FunctorParams* pxParams)
{
    // Parameter objects are deleted singly and have nothing to do with the search pool.
    delete pxParams;
}

// ---------------------------------------------------------------------------
// The pool and the factory

void Kelto_AI_Navigation_System::InitialiseSearchPool()
{
    // A second call keeps the existing pool and the functors in it. The slot size is fixed here,
    // so GetSearchFunctorSize must already cover every kind that CreateSearchFunctor can build.
    if (!m_pxSearchPool)
        m_pxSearchPool = KELTO_NEW Kelto_MemPool(uSEARCH_POOL_BLOCK, GetSearchFunctorSize(), __FILE__, __LINE__);
}

void Kelto_AI_Navigation_System::ResetSearchPool()
{
    // Resets the pool alone; m_xSearches and m_xRefines are not touched here, and their entries
    // hold pointers to functors.
    if (m_pxSearchPool)
        m_pxSearchPool->Reset();
}

u32 Kelto_AI_Navigation_System::GetSearchFunctorSize() const
{
    return uSEARCH_FUNCTOR_SIZE;
}

u32 Kelto_AI_Navigation_System::GetNumSearchFunctors() const
{
    return m_pxSearchPool ? m_pxSearchPool->GetNumAllocated() : 0;
}

Kelto_Navigation::NavigationFunctor* Kelto_AI_Navigation_System::CreateSearchFunctor(u32 uTypeID, void* pMemory)
{
    // Constructs in memory the caller supplies and does not allocate. The one-argument overload
    // obtains the slot and calls this one.
    switch (uTypeID)
    {
    case FUNCTOR_TYPE_PATH_FIND: return BuildFunctor<PathFindFunctor>(pMemory);
    case FUNCTOR_TYPE_TACTICAL_PATH_FIND: return BuildFunctor<TacticalPathFindFunctor>(pMemory);
    case FUNCTOR_TYPE_PROXIMITY_PATH_FIND: return BuildFunctor<ProximityPathFindFunctor>(pMemory);
    case FUNCTOR_TYPE_FLEE: return BuildFunctor<FleeFunctor>(pMemory);
    case FUNCTOR_TYPE_TACTICAL_FLEE: return BuildFunctor<TacticalFleeFunctor>(pMemory);
    case FUNCTOR_TYPE_DIRECTIONAL_FLEE: return BuildFunctor<DirectionalFleeFunctor>(pMemory);
    case FUNCTOR_TYPE_BOUNDED_FLEE: return BuildFunctor<BoundedFleeFunctor>(pMemory);
    case FUNCTOR_TYPE_FLOOD: return BuildFunctor<FloodFunctor>(pMemory);
    case FUNCTOR_TYPE_DIRECTIONAL_SEARCH: return BuildFunctor<DirectionalSearchFunctor>(pMemory);
    case FUNCTOR_TYPE_RANGED_SEARCH: return BuildFunctor<RangedSearchFunctor>(pMemory);
    case FUNCTOR_TYPE_ANNOTATE_REFINE: return BuildFunctor<AnnotateRefineFunctor>(pMemory);
    case FUNCTOR_TYPE_SHORTCUT_REFINE: return BuildFunctor<ShortcutRefineFunctor>(pMemory);
    default:
        // The game's subclass builds its own kinds before it asks here.
        KELTO_ASSERTF(false, "Unknown search functor type %d\n", static_cast<int>(uTypeID));
        // Null tells the one-argument overload to give the slot back.
        return nullptr;
    }
}

Kelto_Navigation::NavigationFunctor* Kelto_AI_Navigation_System::CreateSearchFunctor(u32 uTypeID)
{
    // Null is the answer both before the pool exists and when it has no slot to give.
    if (!m_pxSearchPool)
        return nullptr;
    void* pMemory = m_pxSearchPool->Allocate();
    if (!pMemory)
        return nullptr;
    NavigationFunctor* pxFunctor = CreateSearchFunctor(uTypeID, pMemory);
    // Nothing was constructed, so the slot goes back without a destructor call.
    if (!pxFunctor)
        m_pxSearchPool->Deallocate(pMemory);
    return pxFunctor;
}

void Kelto_AI_Navigation_System::DestroySearchFunctor(Kelto_Navigation::NavigationFunctor* pxFunctor)
{
    if (!pxFunctor)
        return;
    // A pointer from elsewhere is reported and left alone, since neither the destructor call nor
    // the deallocation below would be right for it.
    if (!m_pxSearchPool || !m_pxSearchPool->Owns(pxFunctor))
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::DestroySearchFunctor - functor not from the search pool");
        return;
    }
    // A registered functor is reported but still destroyed. Its entry has to go first, or the next
    // DriveSearches would step a functor that no longer exists.
    if (Kelto_LinkList<SearchEntry>::Node* pxNode = FindEntry(m_xSearches, pxFunctor))
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::DestroySearchFunctor - search still registered");
        m_xSearches.RemoveNode(pxNode);
    }
    if (Kelto_LinkList<RefineEntry>::Node* pxNode = FindEntry(m_xRefines, pxFunctor))
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::DestroySearchFunctor - refine still registered");
        m_xRefines.RemoveNode(pxNode);
    }
    // The functor was built by placement new, so its destructor is called by hand and the memory
    // returned separately, in that order.
    pxFunctor->~NavigationFunctor();
    m_pxSearchPool->Deallocate(pxFunctor);
}

// ---------------------------------------------------------------------------
// Registration

void Kelto_AI_Navigation_System::SetFrameClock(f32 (*pfnClock)())
{
    // Passing null goes back to the engine's timer.
    s_pfnFrameClock = pfnClock;
}

f32 Kelto_AI_Navigation_System::FrameClock()
{
    return s_pfnFrameClock ? s_pfnFrameClock() : Kelto_Timers::GetTimeSinceFrameStartUnclamped();
}

bool Kelto_AI_Navigation_System::IsSearchRegistered(const Kelto_Navigation::NavigationFunctor* pxFunctor) const
{
    return pxFunctor && FindEntry(m_xSearches, pxFunctor);
}

bool Kelto_AI_Navigation_System::IsRefineRegistered(const Kelto_Navigation::NavigationFunctor* pxFunctor) const
{
    return pxFunctor && FindEntry(m_xRefines, pxFunctor);
}

// Runs the first step at once, so a short search can finish inside this call. Only STATUS_WORKING
// means that the search was registered and DriveSearches will carry it on; any other result is
// final and leaves no entry behind.
u32 Kelto_AI_Navigation_System::AsynchSearchWaypoints(Kelto_Navigation::WaypointSearchFunctor* pxFunctor)
{
    if (!pxFunctor)
        return STATUS_FAILED;
    // Twice in the list, a search would be stepped twice per pass. The failure returned here
    // concerns the second request: the first registration stays and keeps running.
    if (FindEntry(m_xSearches, pxFunctor))
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::AsynchSearchWaypoints - search already registered");
        return STATUS_FAILED;
    }
    u32 uStatus = pxFunctor->Start();
    if (uStatus != STATUS_WORKING)
        return uStatus;
    // Timed so that the new entry starts with a measured speed, from which IterationsForShare
    // sizes its first step in the driver.
    const f32 t0 = FrameClock();
    uStatus = pxFunctor->Step(FIRST_STEP_ITERATIONS);
    const f32 fTime = FrameClock() - t0;
    if (uStatus != STATUS_WORKING)
        return uStatus;
    // The leading 0 is the restart count.
    if (!m_xSearches.AddTail(SearchEntry{0, FIRST_STEP_ITERATIONS, fTime, pxFunctor}))
    {
        // Not registered, it would never advance: the owner is told it failed.
        pxFunctor->Stop();
        return STATUS_FAILED;
    }
    return STATUS_WORKING;
}

// Takes the search out of the driver but neither stops nor destroys the functor. Call it before
// DestroySearchFunctor while the search is still registered; a search that finished in the driver
// has already left the list and would be reported here.
void Kelto_AI_Navigation_System::AsynchStopSearchingWaypoints(Kelto_Navigation::WaypointSearchFunctor* pxFunctor)
{
    Kelto_LinkList<SearchEntry>::Node* pxNode = FindEntry(m_xSearches, pxFunctor);
    KELTO_ASSERT(pxNode, "Kelto_AI_Navigation_System::AsynchStopSearchingWaypoints - search not registered");
    if (pxNode)
        m_xSearches.RemoveNode(pxNode);
}

// Follows the same course as AsynchSearchWaypoints, with its own list and no restart count,
// because refinements are not restarted.
u32 Kelto_AI_Navigation_System::AsynchRefineRoute(Kelto_Navigation::PathRefineFunctor* pxFunctor)
{
    if (!pxFunctor)
        return STATUS_FAILED;
    if (FindEntry(m_xRefines, pxFunctor))
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::AsynchRefineRoute - refine already registered");
        return STATUS_FAILED;
    }
    u32 uStatus = pxFunctor->Start();
    if (uStatus != STATUS_WORKING)
        return uStatus;
    const f32 t0 = FrameClock();
    uStatus = pxFunctor->Step(FIRST_STEP_ITERATIONS);
    const f32 fTime = FrameClock() - t0;
    if (uStatus != STATUS_WORKING)
        return uStatus;
    if (!m_xRefines.AddTail(RefineEntry{FIRST_STEP_ITERATIONS, fTime, pxFunctor}))
    {
        // Without an entry nothing would step the refinement again, so it is stopped and reported
        // as failed.
        pxFunctor->Stop();
        return STATUS_FAILED;
    }
    return STATUS_WORKING;
}

// As for searches, only the entry goes; stopping or destroying the functor is left to the caller.
void Kelto_AI_Navigation_System::AsynchStopRefiningRoute(Kelto_Navigation::PathRefineFunctor* pxFunctor)
{
    Kelto_LinkList<RefineEntry>::Node* pxNode = FindEntry(m_xRefines, pxFunctor);
    KELTO_ASSERT(pxNode, "Kelto_AI_Navigation_System::AsynchStopRefiningRoute - refine not registered");
    if (pxNode)
        m_xRefines.RemoveNode(pxNode);
}

// ---------------------------------------------------------------------------
// The driver

u32 Kelto_AI_Navigation_System::RestartFunctorIfNecessary(SearchEntry& rxEntry)
{
    // STATUS_WORKING tells DriveList to go on and step the functor, here because the changed
    // waypoints do not concern it.
    if (!rxEntry.m_pxFunctor->NeedsRestart(GetChangedWaypoints()))
        return STATUS_WORKING;
    ++rxEntry.m_uRestartCount;
    // Only a warning, repeated at each further restart; the search goes on.
    if (rxEntry.m_uRestartCount > RESTART_WARNING_COUNT)
        Kelto_DebugPrintf(
            "Kelto_AI_Navigation_System::RestartFunctorIfNecessary - functor has been restarted many times\n");
    const u32 uStatus = rxEntry.m_pxFunctor->Stop();
    // A functor that does not stop cleanly is not started again. DriveList receives its status and
    // drops the entry unless that is STATUS_WORKING.
    if (uStatus != STATUS_COMPLETE)
        return uStatus;
    // The search begins afresh, but the entry keeps its measured iterations and time, so the next
    // step is still sized by known speed. Start may also finish or fail at once, which removes the
    // entry.
    return rxEntry.m_pxFunctor->Start();
}

void Kelto_AI_Navigation_System::DriveSearches()
{
    // Read once per pass; when no waypoint has changed, the restart check is skipped for every
    // search.
    const bool bChanged = GetNumberOfChangedWaypoints() > 0;
    DriveList(m_xSearches, SEARCH_TIME_BUDGET, FrameClock, [this, bChanged](SearchEntry& rxEntry) {
        return bChanged ? RestartFunctorIfNecessary(rxEntry) : static_cast<u32>(STATUS_WORKING);
    });
}

void Kelto_AI_Navigation_System::DriveRefines()
{
    // Refinements have a budget of their own, so searches cannot use it up. Their restart callback
    // does nothing but report STATUS_WORKING, so changed waypoints do not restart them.
    DriveList(m_xRefines, REFINE_TIME_BUDGET, FrameClock, [](RefineEntry&) { return static_cast<u32>(STATUS_WORKING); });
}
