/*
 * Hashes server entities by GUID into buckets and walks them in instalments. A send cycle starts
 * at bucket 0; ProcessSome() advances it by a budget of entries per call, and ProcessAll()
 * finishes what is left and rewinds. Act() decides per entry whether to send, and moves a finished
 * burst on to the periodic state or out of the list. Lookups read the GUID through the entry's
 * entity pointer, so an entity has to be removed before it is freed.
 */
#include "kelto/independent/entity/kelto_entity_periodicclientupdatelist.h"

#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// The mask works only while NUM_BUCKETS is a power of two: GUID 1000 & 31 gives bucket 8.
u32 Bucket(u32 uGuid) { return uGuid & (Kelto_Entity_PeriodicClientUpdateList::NUM_BUCKETS - 1); }
} // namespace

Kelto_Entity_PeriodicClientUpdateList* GetPeriodicClientUpdateList()
{
    static Kelto_Entity_PeriodicClientUpdateList s_xList;
    return &s_xList;
}

Kelto_HashedList<Kelto_Entity_Server>* GetConstantClientUpdateList()
{
    static Kelto_HashedList<Kelto_Entity_Server> s_xList(6);
    return &s_xList;
}

Kelto_Entity_PeriodicClientUpdateList::Kelto_Entity_PeriodicClientUpdateList() { Reset(); }

void Kelto_Entity_PeriodicClientUpdateList::Reset()
{
    for (Kelto_Entity_PeriodicClientUpdateEntry*& rpxHead : m_apxBuckets)
        rpxHead = nullptr;
    m_uResumeIndex = 0;
    m_pxResumeEntry = nullptr;
    m_uBudget = 0;
    m_uNumEntries = 0;
}

Kelto_Entity_PeriodicClientUpdateEntry* Kelto_Entity_PeriodicClientUpdateList::AddEntry(Kelto_Entity_Server* pxEntity)
{
    KELTO_ASSERT(!FindEntry(pxEntity->GetGuid()), "adding to list twice");
    Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = KELTO_NEW Kelto_Entity_PeriodicClientUpdateEntry;
    if (!pxEntry)
        return nullptr;
    Kelto_Entity_PeriodicClientUpdateEntry*& rpxHead = m_apxBuckets[Bucket(pxEntity->GetGuid())];
    pxEntry->m_pxEntity = pxEntity;
    pxEntry->m_uCounter = 0;
    pxEntry->m_uState = STATE_CONTINUOUS;
    pxEntry->m_pxNext = rpxHead;
    rpxHead = pxEntry;
    ++m_uNumEntries;
    return pxEntry;
}

Kelto_Entity_PeriodicClientUpdateEntry* Kelto_Entity_PeriodicClientUpdateList::FindEntry(u32 uGuid) const
{
    for (Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = m_apxBuckets[Bucket(uGuid)]; pxEntry;
         pxEntry = pxEntry->m_pxNext)
        if (pxEntry->m_pxEntity->GetGuid() == uGuid)
            return pxEntry;
    return nullptr;
}

Kelto_Entity_Server* Kelto_Entity_PeriodicClientUpdateList::GetEntity(u32 uGuid, bool bSkipMarked) const
{
    const Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = FindEntry(uGuid);
    if (!pxEntry || (bSkipMarked && pxEntry->m_pxEntity->IsMarkedForDestruction()))
        return nullptr;
    return pxEntry->m_pxEntity;
}

s32 Kelto_Entity_PeriodicClientUpdateList::GetState(u32 uGuid) const
{
    const Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = FindEntry(uGuid);
    return pxEntry ? (s32)pxEntry->m_uState : -1;
}

// Walks the links rather than the entries, so a head and a middle entry unlink the same way. An
// entity without an entry gives false, which lets Process() call this even if the update has
// already removed it.
bool Kelto_Entity_PeriodicClientUpdateList::RemoveEntry(Kelto_Entity_Server* pxEntity)
{
    Kelto_Entity_PeriodicClientUpdateEntry** ppxLink = &m_apxBuckets[Bucket(pxEntity->GetGuid())];
    while (*ppxLink && (*ppxLink)->m_pxEntity != pxEntity)
        ppxLink = &(*ppxLink)->m_pxNext;
    Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = *ppxLink;
    if (!pxEntry)
        return false;
    // The cycle goes on from the entry after the one that leaves.
    if (m_pxResumeEntry == pxEntry)
        m_pxResumeEntry = pxEntry->m_pxNext;
    *ppxLink = pxEntry->m_pxNext;
    delete pxEntry;
    --m_uNumEntries;
    return true;
}

// Over the network the counter of 5 gives five sends, one per pass; otherwise there is a single
// send and the entry goes.
void Kelto_Entity_PeriodicClientUpdateList::MakeBurst(Kelto_Entity_PeriodicClientUpdateEntry* pxEntry)
{
    pxEntry->m_uState = STATE_BURST;
    pxEntry->m_uCounter = Kelto_Network::IsExternalNetworkActive() ? BURST_FRAMES_NETWORK : 1;
}

// Sets the state whatever it was, so this can also end continuous sending; RequestUpdate() cannot.
void Kelto_Entity_PeriodicClientUpdateList::AddToList(Kelto_Entity_Server* pxEntity, bool bContinuous)
{
    Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = FindEntry(pxEntity->GetGuid());
    if (!pxEntry)
        pxEntry = AddEntry(pxEntity);
    KELTO_ASSERT(pxEntry, "AddToList failed");
    if (!pxEntry)
        return;
    if (bContinuous)
    {
        pxEntry->m_uState = STATE_CONTINUOUS;
        pxEntry->m_uCounter = 0;
    }
    else
    {
        MakeBurst(pxEntry);
    }
}

// Starts or restarts a burst, also from the periodic state. A continuous entry sends on every pass
// anyway and is left alone.
void Kelto_Entity_PeriodicClientUpdateList::RequestUpdate(Kelto_Entity_Server* pxEntity)
{
    Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = FindEntry(pxEntity->GetGuid());
    if (!pxEntry)
    {
        pxEntry = AddEntry(pxEntity);
        if (!pxEntry)
            return;
    }
    else if (pxEntry->m_uState == STATE_CONTINUOUS)
    {
        return;
    }
    MakeBurst(pxEntry);
}

// Spreads the entries over the frames of a tenth of a second. At 60 frames per second that is 6
// frames, so 100 entries give 16.7, rounded to 17 per call; 2 entries give 0.33, rounded to 0, and
// wait for ProcessAll().
void Kelto_Entity_PeriodicClientUpdateList::ComputeBudget()
{
    const f32 fPerCycle = Kelto_Timers::GetFrameRate() * 0.1f;
    const f32 fBudget = fPerCycle > 0.0f ? (f32)m_uNumEntries / fPerCycle : (f32)m_uNumEntries;
    m_uBudget = (u32)std::lrintf(fBudget);
}

void Kelto_Entity_PeriodicClientUpdateList::ProcessSome()
{
    // A non-zero budget is held until ProcessAll() zeroes it, so entries added meanwhile do not
    // change the pace.
    if (m_uBudget == 0)
        ComputeBudget();
    Process();
}

void Kelto_Entity_PeriodicClientUpdateList::ProcessAll()
{
    // Process() starts at the resume point, so this completes the current cycle rather than
    // beginning a new one.
    m_uBudget = m_uNumEntries;
    Process();
    m_uBudget = 0;
    m_uResumeIndex = 0;
    m_pxResumeEntry = nullptr;
}

bool Kelto_Entity_PeriodicClientUpdateList::Act(Kelto_Entity_PeriodicClientUpdateEntry* pxEntry, u32 uNow)
{
    Kelto_Entity_Server* pxEntity = pxEntry->m_pxEntity;
    switch (pxEntry->m_uState)
    {
    case STATE_CONTINUOUS:
        pxEntity->SendClientUpdate();
        return false;
    case STATE_BURST:
    {
        if (pxEntry->m_uCounter != 0)
            --pxEntry->m_uCounter;
        const bool bLast = pxEntry->m_uCounter == 0;
        bool bRemove = false;
        if (bLast)
        {
            if (Kelto_Network::IsExternalNetworkActive())
            {
                // Entities that changed together must not all refresh in one frame.
                pxEntry->m_uState = STATE_PERIODIC;
                pxEntry->m_uCounter =
                    uNow + (u32)Kelto_Random::GetInt((int)PERIODIC_FIRST_MIN_MSECS, (int)PERIODIC_INTERVAL_MSECS);
            }
            else
            {
                bRemove = true;
            }
        }
        // Sent last: the update may remove and free this entry, so nothing reads it afterwards.
        pxEntity->SendClientUpdate();
        return bRemove;
    }
    case STATE_PERIODIC:
        if (uNow >= pxEntry->m_uCounter)
        {
            // Steps from the due time, not from now, so a late pass does not shift the rhythm: due
            // at 12000 and sent at 12040, it is next due at 17000.
            pxEntry->m_uCounter += PERIODIC_INTERVAL_MSECS;
            pxEntity->SendClientUpdate();
        }
        return false;
    default:
        return false;
    }
}

void Kelto_Entity_PeriodicClientUpdateList::Process()
{
    u32 n = m_uBudget;
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    u32 i = m_uResumeIndex;
    for (; i < NUM_BUCKETS; ++i)
    {
        Kelto_Entity_PeriodicClientUpdateEntry* pxEntry = m_pxResumeEntry ? m_pxResumeEntry : m_apxBuckets[i];
        m_pxResumeEntry = nullptr;
        while (pxEntry && n > 0)
        {
            // Inactive entities use up budget too, but their burst does not count down and is
            // still there when they become active.
            --n;
            // Kept in the member so that removals made by the update move it on.
            m_pxResumeEntry = pxEntry->m_pxNext;
            Kelto_Entity_Server* pxEntity = pxEntry->m_pxEntity;
            if (!pxEntity->IsMarkedForDestruction() && pxEntity->IsActive() && Act(pxEntry, uNow))
                RemoveEntry(pxEntity);
            pxEntry = m_pxResumeEntry;
        }
        m_pxResumeEntry = nullptr;
        if (n == 0 && pxEntry)
        {
            m_pxResumeEntry = pxEntry;
            break;
        }
    }
    // Past the last bucket this is 32, and further ProcessSome() calls send nothing until
    // ProcessAll() rewinds to 0.
    m_uResumeIndex = i;
}
