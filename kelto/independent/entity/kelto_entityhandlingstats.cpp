#include "kelto/independent/entity/kelto_entityhandlingstats.h"

#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/core/kelto_printf.h"

namespace
{
float TicksToMs(u64 uStart) { return Kelto_Timers::PerformanceTicksToSeconds(Kelto_Timers::GetPerformanceTicksSince(uStart)) * 1000.0f; }

int CompareGuidRecords(const void* pvA, const void* pvB)
{
    return Kelto_GuidRecord::Compare(*static_cast<const Kelto_GuidRecord*>(pvA),
                                     *static_cast<const Kelto_GuidRecord*>(pvB));
}
} // namespace

void Kelto_PhysicsResultGuids::Add(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return;
    if (m_uNumResults > 0 && m_axResults[m_uNumResults - 1].m_uGuid == uGuid)
        return;
    if (m_uNumResults >= uMAX_NUM_PHYSICS_RESULTS)
    {
        KELTO_ASSERT(false, "Too many physics results returned by query. Ignoring the rest.");
        return;
    }
    m_axResults[m_uNumResults++] = Kelto_GuidRecord(uGuid);
}

void Kelto_PhysicsResultGuids::SortAndRemoveDuplicates()
{
    if (m_uNumResults < 2)
        return;
    static_assert(sizeof(Kelto_GuidRecord) == 4, "GUID records sort as 4-byte words");
    Kelto_CollectionHelper_Algorithms::Sort(m_axResults, m_uNumResults, &CompareGuidRecords);
    for (u32 i = 1; i < m_uNumResults; ++i)
        if (m_axResults[i] == m_axResults[i - 1])
            m_axResults[i - 1].Reset();
}

Kelto_EntityHandlingTimer* Kelto_EntityClassificationStats::FindTiming(u32 uGuid)
{
    for (Kelto_Collection_LinkedList<Kelto_EntityHandlingTimer>::Iterator xIt = m_xTimings.Begin(); xIt.IsValid(); ++xIt)
    {
        if (xIt.GetData()->m_uGuid == uGuid)
            return xIt.GetData();
    }
    return nullptr;
}

void Kelto_EntityHandlingTimer::Stop()
{
    m_fTimeTaken += TicksToMs(m_uTimerStart);
    m_uTimerStart = 0;
}

Kelto_EntityClassificationStats::Kelto_EntityClassificationStats(u16 usClassification,
                                                                 Kelto_CollectionAllocator* pxTimingAllocator)
    : m_usClassification(usClassification), m_uNumEntities(0), m_uNumHandled(0), m_uTimerStart(0),
      m_fTimeTaken(0.0f), m_xTimings(pxTimingAllocator)
{
}

Kelto_EntityClassificationStats::Kelto_EntityClassificationStats(const Kelto_EntityClassificationStats& xOther)
    : m_usClassification(xOther.m_usClassification), m_uNumEntities(xOther.m_uNumEntities),
      m_uNumHandled(xOther.m_uNumHandled), m_uTimerStart(xOther.m_uTimerStart), m_fTimeTaken(xOther.m_fTimeTaken),
      m_xTimings()
{
}

void Kelto_EntityClassificationStats::Stop()
{
    m_fTimeTaken += TicksToMs(m_uTimerStart);
    m_uTimerStart = 0;
}

Kelto_EntityHandlingStats::Kelto_EntityHandlingStats(const char* szName)
    : m_uNumEntities(0), m_uNumHandled(0), m_uTimerStart(0), m_fTimeTaken(0.0f), m_szName(szName)
{
    Kelto_PrintfToBfr(m_aszVarNames[0], "Entity.%s_NumEntities", NAME_LENGTH, true, szName);
    Kelto_PrintfToBfr(m_aszVarNames[1], "Entity.%s_NumHandled", NAME_LENGTH, true, szName);
    Kelto_PrintfToBfr(m_aszVarNames[2], "Entity.%s_TimeTaken", NAME_LENGTH, true, szName);
}

void Kelto_EntityHandlingStats::Stop() { m_fTimeTaken = TicksToMs(m_uTimerStart); }

Kelto_EntityClassificationStats* Kelto_EntityHandlingStats::Find(u16 usClassification)
{
    ClassificationTree::Iterator xIt = m_xClassifications.Find(usClassification);
    return xIt.IsValid() ? &xIt.GetValue() : nullptr;
}

Kelto_EntityClassificationStats* Kelto_EntityHandlingStats::FindOrCreate(u16 usClassification)
{
    Kelto_EntityClassificationStats* pxRecord = Find(usClassification);
    if (pxRecord)
        return pxRecord;
    ClassificationTree::Node* pxNode =
        m_xClassifications.Insert(usClassification, Kelto_EntityClassificationStats(usClassification));
    return pxNode ? &pxNode->m_xValue : nullptr;
}
