#ifndef KELTO_SORTANDSEARCH_H
#define KELTO_SORTANDSEARCH_H

// Typed front end to the C library's quicksort with ready comparison
// functions, and the prime-stride search that visits every index of a range
// exactly once in a pseudo-random order without storing a permutation.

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

#endif
