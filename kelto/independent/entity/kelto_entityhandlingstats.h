#ifndef KELTO_ENTITYHANDLINGSTATS_H
#define KELTO_ENTITYHANDLINGSTATS_H

// Timing of the entity passes while the statistics are on: one record per
// handled list ("ServerEntityUpdate", "ClientEntityUpdate",
// "ClientEntityRender"), one per classification met in it this frame and one
// timing entry per entity handled. Also the GUID records of the entity system
// and the array in which a physics query's owners are made unique.

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/network/kelto_message.h"

class Kelto_GuidRecord
{
public:
    Kelto_GuidRecord() : m_uGuid(KELTO_GUID_UNREGISTERED) {}
    explicit Kelto_GuidRecord(u32 uGuid) : m_uGuid(uGuid) {}
    u32 GetGuid() const { return m_uGuid; }
    bool IsMarkedForDestruction() const { return false; }
    void Reset() { m_uGuid = KELTO_GUID_UNREGISTERED; }
    bool operator==(const Kelto_GuidRecord& o) const { return m_uGuid == o.m_uGuid; }
    static int Compare(const Kelto_GuidRecord& a, const Kelto_GuidRecord& b)
    {
        return static_cast<int>(static_cast<s32>(a.m_uGuid) - static_cast<s32>(b.m_uGuid));
    }

    u32 m_uGuid;
};

class Kelto_PhysicsResultGuids
{
public:
    static constexpr u32 uMAX_NUM_PHYSICS_RESULTS = 128;

    Kelto_PhysicsResultGuids() : m_uNumResults(0) {}
    // Skips 999 and a repeat of the last GUID; reports and drops once full.
    void Add(u32 uGuid);
    // Sorts the entries in use and blanks every one equal to its successor, so
    // the last of each run of equal GUIDs keeps it.
    void SortAndRemoveDuplicates();

    Kelto_GuidRecord m_axResults[uMAX_NUM_PHYSICS_RESULTS];
    u32 m_uNumResults;
};

struct Kelto_ServerEntityUpdater
{
    bool CanHandle(Kelto_Entity_Server* pxEntity) const
    {
        return !pxEntity->IsMarkedForDestruction() && pxEntity->IsActive();
    }
    void Handle(Kelto_Entity_Server* pxEntity) const { pxEntity->Update(); }
};

struct Kelto_ClientEntityUpdater
{
    bool CanHandle(Kelto_Entity_Client* pxEntity) const
    {
        Kelto_Entity* pxBase = pxEntity;
        return !pxBase->IsMarkedForDestruction() && pxBase->IsActive();
    }
    void Handle(Kelto_Entity_Client* pxEntity) const { static_cast<Kelto_Entity*>(pxEntity)->Update(); }
};

struct Kelto_RenderableRenderer
{
    bool CanHandle(Kelto_Entity_Renderable* pxEntity) const
    {
        return !static_cast<Kelto_Entity*>(pxEntity)->IsMarkedForDestruction() && !pxEntity->IsHidden();
    }
    void Handle(Kelto_Entity_Renderable* pxEntity) const { pxEntity->Render(); }
};

class Kelto_EntityHandlingTimer
{
public:
    Kelto_EntityHandlingTimer() : m_uGuid(KELTO_GUID_UNREGISTERED), m_uTimerStart(0), m_fTimeTaken(0.0f) {}
    explicit Kelto_EntityHandlingTimer(u32 uGuid) : m_uGuid(uGuid), m_uTimerStart(0), m_fTimeTaken(0.0f) {}

    void Start() { m_uTimerStart = Kelto_Timers::GetPerformanceTicks(); }
    void Stop();
    template <class TEntity, class TFunctor> static bool Run(TEntity* pxEntity, const TFunctor& xFunctor)
    {
        if (!xFunctor.CanHandle(pxEntity))
            return false;
        xFunctor.Handle(pxEntity);
        return true;
    }

    u32 m_uGuid;
    u64 m_uTimerStart;
    float m_fTimeTaken;
};

class Kelto_EntityClassificationStats
{
public:
    explicit Kelto_EntityClassificationStats(u16 usClassification = 0,
                                             Kelto_CollectionAllocator* pxTimingAllocator = nullptr);
    Kelto_EntityClassificationStats(const Kelto_EntityClassificationStats& xOther);
    Kelto_EntityClassificationStats& operator=(const Kelto_EntityClassificationStats&) = delete;

    void Start() { m_uTimerStart = Kelto_Timers::GetPerformanceTicks(); }
    void Stop();
    // Times the functor's handling of one entity under its GUID's timing entry, made on its first handling;
    // the entries add up over frames until the statistics are cleared.
    template <class TEntity, class TFunctor> bool HandleEntity(TEntity* pxEntity, const TFunctor& xFunctor)
    {
        const u32 uGuid = static_cast<Kelto_Entity*>(pxEntity)->GetGuid();
        Kelto_EntityHandlingTimer xTimer(uGuid);
        Kelto_EntityHandlingTimer* pxTimer = FindTiming(uGuid);
        if (!pxTimer)
            pxTimer = m_xTimings.PushBack(xTimer) ? m_xTimings.GetBack() : &xTimer;
        pxTimer->Start();
        const bool bHandled = Kelto_EntityHandlingTimer::Run(pxEntity, xFunctor);
        if (bHandled)
            ++m_uNumHandled;
        pxTimer->Stop();
        return bHandled;
    }

    Kelto_EntityHandlingTimer* FindTiming(u32 uGuid);

    u16 m_usClassification;
    u32 m_uNumEntities;
    u32 m_uNumHandled;
    u64 m_uTimerStart;
    float m_fTimeTaken;
    Kelto_Collection_LinkedList<Kelto_EntityHandlingTimer> m_xTimings;
};

class Kelto_EntityHandlingStats
{
public:
    static const u32 NAME_LENGTH = 256;
    typedef Kelto_Collection_BinaryTree<u16, Kelto_EntityClassificationStats> ClassificationTree;

    explicit Kelto_EntityHandlingStats(const char* szName);

    void Start() { m_uTimerStart = Kelto_Timers::GetPerformanceTicks(); }
    // Sets the time taken to the time since Start.
    void Stop();
    void Clear() { m_xClassifications.Clear(); }
    Kelto_EntityClassificationStats* Find(u16 usClassification);
    Kelto_EntityClassificationStats* FindOrCreate(u16 usClassification);

    // Counts every entity of the list (marked ones skipped) per classification.
    template <class T> void Recount(Kelto_Classified_List<T>* pxList);
    // The timed pass over a list: every entity under its classification's record.
    template <class T, class TFunctor> void HandleList(Kelto_Classified_List<T>* pxList, const TFunctor& xFunctor);
    // One entity of the timed render walk; false when its classification has no record.
    template <class TEntity, class TFunctor> bool HandleEntity(TEntity* pxEntity, const TFunctor& xFunctor);

    const char* GetName() const { return m_szName; }
    const char* GetVarName(u32 uKind) const { return m_aszVarNames[uKind]; }

    u32 m_uNumEntities;
    u32 m_uNumHandled;
    u64 m_uTimerStart;
    float m_fTimeTaken;
    ClassificationTree m_xClassifications;
    char m_aszVarNames[3][NAME_LENGTH];

private:
    const char* m_szName;
};

// The entity system's per-list profiling statistics are these records.
using Kelto_Entity_ProfileStats = Kelto_EntityHandlingStats;

// The visitor of the timed render walk.
class Kelto_EntityStatsVisitor
{
public:
    Kelto_EntityStatsVisitor(Kelto_EntityHandlingStats* pxStats, const Kelto_RenderableRenderer* pxFunctor)
        : m_pxStats(pxStats), m_pxFunctor(pxFunctor)
    {
    }
    bool Visit(Kelto_Entity_Renderable* pxRenderable)
    {
        if (!m_pxFunctor->CanHandle(pxRenderable))
            return false;
        return m_pxStats->HandleEntity(pxRenderable, *m_pxFunctor);
    }

private:
    Kelto_EntityHandlingStats* m_pxStats;
    const Kelto_RenderableRenderer* m_pxFunctor;
};

template <class T> void Kelto_EntityHandlingStats::Recount(Kelto_Classified_List<T>* pxList)
{
    m_uNumEntities = 0;
    m_uNumHandled = 0;
    // The counts describe this frame; only the times add up over frames.
    for (ClassificationTree::Iterator xRecords = m_xClassifications.Begin(); xRecords.IsValid(); xRecords.Next())
    {
        xRecords.GetValue().m_uNumEntities = 0;
        xRecords.GetValue().m_uNumHandled = 0;
    }
    Kelto_EntityClassificationStats* pxRecord = nullptr;
    u32 uPrevious = 0x10000u;
    Kelto_Classified_List_It<T> xIt(pxList, true);
    for (; !xIt.Done(); xIt.Next())
    {
        const u16 usClassification = static_cast<Kelto_Entity*>(xIt.GetCurrent())->GetClassification();
        ++m_uNumEntities;
        if (usClassification != uPrevious)
        {
            pxRecord = FindOrCreate(usClassification);
            uPrevious = usClassification;
        }
        if (pxRecord)
            ++pxRecord->m_uNumEntities;
    }
}

template <class T, class TFunctor>
void Kelto_EntityHandlingStats::HandleList(Kelto_Classified_List<T>* pxList, const TFunctor& xFunctor)
{
    Start();
    Kelto_EntityClassificationStats* pxRecord = nullptr;
    u32 uPrevious = 0x10000u;
    Kelto_Classified_List_It<T> xIt(pxList, true);
    for (; !xIt.Done(); xIt.Next())
    {
        T* pxEntity = xIt.GetCurrent();
        const u16 usClassification = static_cast<Kelto_Entity*>(pxEntity)->GetClassification();
        if (usClassification != uPrevious)
        {
            if (pxRecord)
                pxRecord->Stop();
            pxRecord = Find(usClassification);
            uPrevious = usClassification;
            if (pxRecord)
                pxRecord->Start();
        }
        if (pxRecord && pxRecord->HandleEntity(pxEntity, xFunctor))
            ++m_uNumHandled;
    }
    if (pxRecord)
        pxRecord->Stop();
    Stop();
}

template <class TEntity, class TFunctor>
bool Kelto_EntityHandlingStats::HandleEntity(TEntity* pxEntity, const TFunctor& xFunctor)
{
    Kelto_Entity* pxBase = pxEntity;
    Kelto_EntityClassificationStats* pxRecord = Find(pxBase->GetClassification());
    if (!pxRecord)
    {
        KELTO_ASSERTF(false, "Failed to find classification %d when handling entity %d",
                      static_cast<int>(pxBase->GetClassification()), static_cast<int>(pxBase->GetGuid()));
        return false;
    }
    pxRecord->Start();
    const bool bHandled = pxRecord->HandleEntity(pxEntity, xFunctor);
    pxRecord->Stop();
    if (bHandled)
        ++m_uNumHandled;
    return bHandled;
}

#endif
