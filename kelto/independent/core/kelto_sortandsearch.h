#ifndef KELTO_SORTANDSEARCH_H
#define KELTO_SORTANDSEARCH_H

// Typed front end to the C library's quicksort with ready comparison
// functions, and the prime-stride search that visits every index of a range
// exactly once in a pseudo-random order without storing a permutation.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"

namespace Kelto_SortAndSearch
{
typedef int (*CompareFunction)(const void*, const void*);

// Sorts uCount elements of uElementSize bytes in place; equal elements may be reordered.
void Quicksort(void* pvItems, u32 uCount, u32 uElementSize, CompareFunction pfnCompare);

template <class T>
void Quicksort(T* ptItems, u32 uCount, CompareFunction pfnCompare)
{
    Quicksort(static_cast<void*>(ptItems), uCount, static_cast<u32>(sizeof(T)), pfnCompare);
}

// A hash-ID record: one u32 with get and set.
class HashIDRecord
{
public:
    explicit HashIDRecord(u32 uHashID = 0) : m_uHashID(uHashID) {}
    u32 GetHashID() const { return m_uHashID; }
    void SetHashID(u32 uHashID) { m_uHashID = uHashID; }

private:
    u32 m_uHashID;
};

// Elements are pointers to zero-terminated texts.
int CompareStrings_CaseInsensitive(const void* pvA, const void* pvB);
int CompareStrings(const void* pvA, const void* pvB);
// The numeric ones give -1, 0 or 1.
int CompareInt_Ascending(const void* pvA, const void* pvB);
int CompareInt_Descending(const void* pvA, const void* pvB);
int CompareFloat_Ascending(const void* pvA, const void* pvB);
int CompareFloat_Descending(const void* pvA, const void* pvB);
int CompareUnsigned_Ascending(const void* pvA, const void* pvB);
int CompareUnsigned_Descending(const void* pvA, const void* pvB);
// Elements are pointers to HashIDRecord, ordered by their values.
int CompareHashIDPointers(const void* pvA, const void* pvB);
} // namespace Kelto_SortAndSearch

class Kelto_PrimeSearch
{
public:
    // Draws a random integer in [iMinimum, iMaximum].
    typedef int (*RandomFunction)(int iMinimum, int iMaximum);

    // Counts from 1 to the largest prime of the table are accepted; any other
    // count is reported and the search then returns no index.
    explicit Kelto_PrimeSearch(int iNumElements);

    // A new step, prime and start; the visit begins anew.
    void Reset();
    // The next index in [0, n), or -1 once every index has been returned.
    int GetNext();
    bool IsDone() const;

    int GetPrime() const { return m_piPrime ? *m_piPrime : 0; }
    int GetStep() const { return m_iStep; }

    // The draws come from the engine's global random generator; tests replace it.
    static void SetRandomFunction(RandomFunction pfnRandom);
    static int GetLargestCount();

private:
    int m_iStep;
    int m_iCurrent;
    int m_iMaxElements;
    const int* m_piPrime;
    int m_iNumSteps;
};

// ---------------------------------------------------------------------------
// Best-first graph search

class Kelto_MemPool;

// One node reached by a graph search; records of every search come from one pool.
struct Kelto_GraphSearchRecord
{
    void* m_pNode;
    f32 m_fCost;
    f32 m_fEstimate;
    f32 m_fTotal;
    bool m_bOpen;
    Kelto_GraphSearchRecord* m_pxParent;
    // The open list, ascending by total.
    Kelto_GraphSearchRecord* m_pxPrevOpen;
    Kelto_GraphSearchRecord* m_pxNextOpen;
    // Every record of the search, for handing them back.
    Kelto_GraphSearchRecord* m_pxNextMade;
    // The record table: the node's key and the next record of its bucket.
    u32 m_uKey;
    Kelto_GraphSearchRecord* m_pxNextInBucket;
};

namespace Kelto_GraphSearchPool
{
static const u32 uRECORDS_PER_BLOCK = 341;
Kelto_MemPool& Get();
} // namespace Kelto_GraphSearchPool

// A best-first search over a graph of NODEs: with an estimate of 0 it is Dijkstra's search,
// costs of 0 allowed. There is no closed set: a record reached more cheaply enters the open
// list again. The derived search says what the graph is.
template <class NODE>
class Kelto_GraphSearch
{
public:
    static const u32 uTABLE_BUCKETS = 256;

    Kelto_GraphSearch() : m_apxBuckets(), m_uNumRecords(0), m_pxOpenHead(nullptr), m_pxMade(nullptr) {}
    virtual ~Kelto_GraphSearch() { ReleaseRecords(); }
    Kelto_GraphSearch(const Kelto_GraphSearch&) = delete;
    Kelto_GraphSearch& operator=(const Kelto_GraphSearch&) = delete;

    virtual bool CanStart() { return true; }
    // Empties the open list and hands every record back to the pool.
    virtual void Finish() { ReleaseRecords(); }
    virtual u32 GetNumLinks(NODE* pxNode) = 0;
    virtual bool IsLinkUsable(NODE*, u32) { return true; }
    // Null when the link leads nowhere.
    virtual NODE* GetLinkedNode(NODE* pxNode, u32 uIndex) = 0;
    virtual f32 GetEstimate(NODE*) { return 0.0f; }
    virtual f32 GetLinkCost(NODE* pxNode, u32 uIndex, NODE* pxLinked) = 0;
    virtual bool IsGoal(NODE* pxNode) = 0;
    // The key of the record table; its low byte picks the bucket.
    virtual u32 GetNodeKey(NODE* pxNode) = 0;

    // Fills the path from the first node to the goal; false when no path was found.
    bool Run(NODE* pxFirst, Kelto_Collection_Vector<NODE*>& rxPath)
    {
        rxPath.Clear();
        if (!pxFirst || !CanStart())
            return false;
        Kelto_GraphSearchRecord* pxFirstRecord = TakeRecord(pxFirst);
        if (!pxFirstRecord)
            return false;
        pxFirstRecord->m_fCost = 0.0f;
        pxFirstRecord->m_fEstimate = GetEstimate(pxFirst);
        pxFirstRecord->m_fTotal = pxFirstRecord->m_fCost + pxFirstRecord->m_fEstimate;
        InsertOpen(pxFirstRecord);
        while (m_pxOpenHead)
        {
            Kelto_GraphSearchRecord* pxCurrent = m_pxOpenHead;
            UnlinkOpen(pxCurrent);
            NODE* pxNode = static_cast<NODE*>(pxCurrent->m_pNode);
            if (IsGoal(pxNode))
                return MakePath(pxCurrent, rxPath);
            const u32 uNumLinks = GetNumLinks(pxNode);
            for (u32 u = 0; u < uNumLinks; ++u)
            {
                if (!IsLinkUsable(pxNode, u))
                    continue;
                NODE* pxLinked = GetLinkedNode(pxNode, u);
                if (!pxLinked)
                    continue;
                Kelto_GraphSearchRecord* pxLinkedRecord = TakeRecord(pxLinked);
                if (!pxLinkedRecord)
                    continue;
                const f32 fCost = GetLinkCost(pxNode, u, pxLinked) + pxCurrent->m_fCost;
                if (fCost < pxLinkedRecord->m_fCost)
                {
                    pxLinkedRecord->m_fCost = fCost;
                    pxLinkedRecord->m_fEstimate = GetEstimate(pxLinked);
                    pxLinkedRecord->m_fTotal = fCost + pxLinkedRecord->m_fEstimate;
                    pxLinkedRecord->m_pxParent = pxCurrent;
                    if (pxLinkedRecord->m_bOpen)
                        UnlinkOpen(pxLinkedRecord);
                    InsertOpen(pxLinkedRecord);
                }
            }
        }
        return false;
    }

    // The record of a node this search has reached, or null.
    Kelto_GraphSearchRecord* FindRecord(NODE* pxNode) const { return FindKey(GetNodeKeyConst(pxNode)); }
    u32 GetNumRecords() const { return m_uNumRecords; }

protected:
    // The node of the record this search made for the key, or null: a derived search may
    // resolve a node it has reached already without asking its graph again.
    NODE* FindReachedNode(u32 uKey) const
    {
        const Kelto_GraphSearchRecord* pxRecord = FindKey(uKey);
        return pxRecord ? static_cast<NODE*>(pxRecord->m_pNode) : nullptr;
    }

private:
    u32 GetNodeKeyConst(NODE* pxNode) const { return const_cast<Kelto_GraphSearch*>(this)->GetNodeKey(pxNode); }

    // The key's low byte picks the bucket.
    Kelto_GraphSearchRecord* FindKey(u32 uKey) const
    {
        for (Kelto_GraphSearchRecord* px = m_apxBuckets[uKey & (uTABLE_BUCKETS - 1)]; px; px = px->m_pxNextInBucket)
            if (px->m_uKey == uKey)
                return px;
        return nullptr;
    }

    Kelto_GraphSearchRecord* TakeRecord(NODE* pxNode)
    {
        const u32 uKey = GetNodeKey(pxNode);
        if (Kelto_GraphSearchRecord* pxFound = FindKey(uKey))
            return pxFound;
        void* pMemory = Kelto_GraphSearchPool_Allocate();
        if (!pMemory)
            return nullptr;
        Kelto_GraphSearchRecord* pxRecord = static_cast<Kelto_GraphSearchRecord*>(pMemory);
        pxRecord->m_pNode = pxNode;
        pxRecord->m_fCost = 1e30f;
        pxRecord->m_fEstimate = 0.0f;
        pxRecord->m_fTotal = 0.0f;
        pxRecord->m_bOpen = false;
        pxRecord->m_pxParent = nullptr;
        pxRecord->m_pxPrevOpen = nullptr;
        pxRecord->m_pxNextOpen = nullptr;
        // The records link their own buckets: the table takes every record the pool gives.
        pxRecord->m_uKey = uKey;
        Kelto_GraphSearchRecord*& rpxBucket = m_apxBuckets[uKey & (uTABLE_BUCKETS - 1)];
        pxRecord->m_pxNextInBucket = rpxBucket;
        rpxBucket = pxRecord;
        ++m_uNumRecords;
        pxRecord->m_pxNextMade = m_pxMade;
        m_pxMade = pxRecord;
        return pxRecord;
    }

    // Before the first record of an equal or greater total: of equal totals the newest comes first.
    void InsertOpen(Kelto_GraphSearchRecord* pxRecord)
    {
        Kelto_GraphSearchRecord* pxPrevious = nullptr;
        Kelto_GraphSearchRecord* pxCursor = m_pxOpenHead;
        while (pxCursor && pxCursor->m_fTotal < pxRecord->m_fTotal)
        {
            pxPrevious = pxCursor;
            pxCursor = pxCursor->m_pxNextOpen;
        }
        pxRecord->m_pxPrevOpen = pxPrevious;
        pxRecord->m_pxNextOpen = pxCursor;
        if (pxPrevious)
            pxPrevious->m_pxNextOpen = pxRecord;
        else
            m_pxOpenHead = pxRecord;
        if (pxCursor)
            pxCursor->m_pxPrevOpen = pxRecord;
        pxRecord->m_bOpen = true;
    }

    void UnlinkOpen(Kelto_GraphSearchRecord* pxRecord)
    {
        if (pxRecord->m_pxPrevOpen)
            pxRecord->m_pxPrevOpen->m_pxNextOpen = pxRecord->m_pxNextOpen;
        else
            m_pxOpenHead = pxRecord->m_pxNextOpen;
        if (pxRecord->m_pxNextOpen)
            pxRecord->m_pxNextOpen->m_pxPrevOpen = pxRecord->m_pxPrevOpen;
        pxRecord->m_pxPrevOpen = nullptr;
        pxRecord->m_pxNextOpen = nullptr;
        pxRecord->m_bOpen = false;
    }

    bool MakePath(Kelto_GraphSearchRecord* pxGoal, Kelto_Collection_Vector<NODE*>& rxPath)
    {
        // Parents always cost less than their children, so the walk ends; the table bounds it anyway.
        u32 uCount = 0;
        for (Kelto_GraphSearchRecord* px = pxGoal; px && uCount <= m_uNumRecords; px = px->m_pxParent)
            ++uCount;
        if (!rxPath.Reserve(uCount))
            return false;
        for (u32 u = 0; u < uCount; ++u)
            rxPath.PushBack(nullptr);
        u32 uIndex = uCount;
        for (Kelto_GraphSearchRecord* px = pxGoal; px && uIndex > 0; px = px->m_pxParent)
            rxPath[--uIndex] = static_cast<NODE*>(px->m_pNode);
        return true;
    }

    void ReleaseRecords()
    {
        m_pxOpenHead = nullptr;
        while (m_pxMade)
        {
            Kelto_GraphSearchRecord* pxRecord = m_pxMade;
            m_pxMade = pxRecord->m_pxNextMade;
            Kelto_GraphSearchPool_Deallocate(pxRecord);
        }
        for (u32 u = 0; u < uTABLE_BUCKETS; ++u)
            m_apxBuckets[u] = nullptr;
        m_uNumRecords = 0;
    }

    static void* Kelto_GraphSearchPool_Allocate();
    static void Kelto_GraphSearchPool_Deallocate(void* pRecord);

    Kelto_GraphSearchRecord* m_apxBuckets[uTABLE_BUCKETS];
    u32 m_uNumRecords;
    Kelto_GraphSearchRecord* m_pxOpenHead;
    Kelto_GraphSearchRecord* m_pxMade;
};

namespace Kelto_GraphSearchPool
{
void* Allocate();
void Deallocate(void* pRecord);
u32 GetNumAllocated();
} // namespace Kelto_GraphSearchPool

template <class NODE>
void* Kelto_GraphSearch<NODE>::Kelto_GraphSearchPool_Allocate()
{
    return Kelto_GraphSearchPool::Allocate();
}

template <class NODE>
void Kelto_GraphSearch<NODE>::Kelto_GraphSearchPool_Deallocate(void* pRecord)
{
    Kelto_GraphSearchPool::Deallocate(pRecord);
}

#endif
