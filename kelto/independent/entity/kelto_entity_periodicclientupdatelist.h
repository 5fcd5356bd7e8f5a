#ifndef KELTO_ENTITY_PERIODICCLIENTUPDATELIST_H
#define KELTO_ENTITY_PERIODICCLIENTUPDATELIST_H

// When server entities send their state to the clients. The periodic list
// spreads the updates of many entities over the frames between two send ticks:
// a continuous entry sends every time it is processed, a burst entry sends a
// few times after a change, and a periodic entry refreshes every 5000 ms while
// the game runs over the network. Entities of the constant list send at the end
// of every frame. An entity is in at most one of the two. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Entity_Server;

struct Kelto_Entity_PeriodicClientUpdateEntry
{
    Kelto_Entity_Server* m_pxEntity;
    // Frames left in a burst; the due time in ms of a periodic entry.
    u32 m_uCounter;
    u32 m_uState;
    Kelto_Entity_PeriodicClientUpdateEntry* m_pxNext;
};

class Kelto_Entity_PeriodicClientUpdateList
{
public:
    enum State : u32
    {
        STATE_CONTINUOUS = 0,
        STATE_BURST = 1,
        STATE_PERIODIC = 2,
    };
    static const u32 NUM_BUCKETS = 32;
    static const u32 BURST_FRAMES_NETWORK = 5;
    static const u32 PERIODIC_INTERVAL_MSECS = 5000;
    static const u32 PERIODIC_FIRST_MIN_MSECS = 100;

    Kelto_Entity_PeriodicClientUpdateList();
    Kelto_Entity_PeriodicClientUpdateList(const Kelto_Entity_PeriodicClientUpdateList&) = delete;
    Kelto_Entity_PeriodicClientUpdateList& operator=(const Kelto_Entity_PeriodicClientUpdateList&) = delete;

    // Forgets every entry without freeing it: the entities, and their entries, are gone
    // by the time the entity system resets.
    void Reset();
    Kelto_Entity_PeriodicClientUpdateEntry* AddEntry(Kelto_Entity_Server* pxEntity);
    Kelto_Entity_PeriodicClientUpdateEntry* FindEntry(u32 uGuid) const;
    bool IsInList(u32 uGuid) const { return FindEntry(uGuid) != nullptr; }
    Kelto_Entity_Server* GetEntity(u32 uGuid, bool bSkipMarked) const;
    // -1 when the entity has no entry.
    s32 GetState(u32 uGuid) const;
    bool RemoveEntry(Kelto_Entity_Server* pxEntity);
    void AddToList(Kelto_Entity_Server* pxEntity, bool bContinuous);
    void RequestUpdate(Kelto_Entity_Server* pxEntity);
    void ProcessSome();
    void ProcessAll();

    u32 GetNumEntries() const { return m_uNumEntries; }
    u32 GetBudget() const { return m_uBudget; }
    u32 GetResumeIndex() const { return m_uResumeIndex; }

private:
    void ComputeBudget();
    void Process();
    void MakeBurst(Kelto_Entity_PeriodicClientUpdateEntry* pxEntry);
    // True when the entry is to be removed after this update.
    bool Act(Kelto_Entity_PeriodicClientUpdateEntry* pxEntry, u32 uNow);

    Kelto_Entity_PeriodicClientUpdateEntry* m_apxBuckets[NUM_BUCKETS];
    u32 m_uResumeIndex;
    Kelto_Entity_PeriodicClientUpdateEntry* m_pxResumeEntry;
    u32 m_uBudget;
    u32 m_uNumEntries;
};

Kelto_Entity_PeriodicClientUpdateList* GetPeriodicClientUpdateList();
Kelto_HashedList<Kelto_Entity_Server>* GetConstantClientUpdateList();

#endif
