/*
 * Sorts arrays through the C library's qsort, walks an index range in scattered order and holds
 * the pool behind the graph search records. The comparison functions take pointers to elements, as
 * qsort passes them. For the walk, Reset picks step, prime and start, and GetNext advances until
 * IsDone. All walks share one random source, so replacing it affects an existing walk at its next
 * Reset.
 */
#include "kelto/independent/core/kelto_sortandsearch.h"

#include "kelto/independent/core/kelto_mempool.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/core/kelto_platformmaths.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_SORTANDSEARCH

// Fewer than two elements are in order already, and qsort is never handed a null array or
// comparison function; such calls change nothing.
void Kelto_SortAndSearch::Quicksort(void* pvItems, u32 uCount, u32 uElementSize, CompareFunction pfnCompare)
{
    if (pvItems == nullptr || uCount < 2 || uElementSize == 0 || pfnCompare == nullptr)
        return;
    std::qsort(pvItems, uCount, uElementSize, pfnCompare);
}

namespace
{
// Compares instead of subtracting, because a difference can overflow: -2147483648 minus 1 leaves
// the int range, while the comparison gives -1.
template <class T>
int Sign(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
const T& Element(const void* pv)
{
    return *static_cast<const T*>(pv);
}
} // namespace

int Kelto_SortAndSearch::CompareStrings_CaseInsensitive(const void* pvA, const void* pvB)
{
    return strcasecmp(Element<const char*>(pvA), Element<const char*>(pvB));
}

int Kelto_SortAndSearch::CompareStrings(const void* pvA, const void* pvB)
{
    return std::strcmp(Element<const char*>(pvA), Element<const char*>(pvB));
}

int Kelto_SortAndSearch::CompareInt_Ascending(const void* pvA, const void* pvB)
{
    return Sign(Element<int>(pvA), Element<int>(pvB));
}

int Kelto_SortAndSearch::CompareInt_Descending(const void* pvA, const void* pvB)
{
    return Sign(Element<int>(pvB), Element<int>(pvA));
}

int Kelto_SortAndSearch::CompareFloat_Ascending(const void* pvA, const void* pvB)
{
    return Sign(Element<float>(pvA), Element<float>(pvB));
}

int Kelto_SortAndSearch::CompareFloat_Descending(const void* pvA, const void* pvB)
{
    return Sign(Element<float>(pvB), Element<float>(pvA));
}

int Kelto_SortAndSearch::CompareUnsigned_Ascending(const void* pvA, const void* pvB)
{
    return Sign(Element<unsigned int>(pvA), Element<unsigned int>(pvB));
}

int Kelto_SortAndSearch::CompareUnsigned_Descending(const void* pvA, const void* pvB)
{
    return Sign(Element<unsigned int>(pvB), Element<unsigned int>(pvA));
}

int Kelto_SortAndSearch::CompareHashIDPointers(const void* pvA, const void* pvB)
{
    return Sign(Element<const HashIDRecord*>(pvA)->GetHashID(), Element<const HashIDRecord*>(pvB)->GetHashID());
}

// The program's first two built-in tests.
#include "kelto/independent/core/kelto_sortandsearch_unittest.inl"
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Quicksort_SortAndSearch);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_QuicksortStrings_SortAndSearch);

namespace
{
// Every prime from 2 to 251, then seven larger ones: a range above 251 is
// padded to the next of them.
const int s_aiPrimeArray[] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,   53,   59,   61,   67,   71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149,  151,  157,  163,  167,  173,
    179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 509,  1009, 2099, 5003, 7411, 9901,
    13001};
// The table must stay ascending: Reset takes the first entry that is large enough, and the last
// entry is the limit on counts.
const int iNumEntries = static_cast<int>(KELTO_ARRAY_SIZE(s_aiPrimeArray));

int DrawFromGlobalGenerator(int iMinimum, int iMaximum)
{
    return Kelto_Random::GetInt(iMinimum, iMaximum);
}

Kelto_PrimeSearch::RandomFunction s_pfnRandom = &DrawFromGlobalGenerator;
} // namespace

void Kelto_PrimeSearch::SetRandomFunction(RandomFunction pfnRandom)
{
    s_pfnRandom = pfnRandom ? pfnRandom : &DrawFromGlobalGenerator;
}

int Kelto_PrimeSearch::GetLargestCount() { return s_aiPrimeArray[iNumEntries - 1]; }

Kelto_PrimeSearch::Kelto_PrimeSearch(int iNumElements)
    : m_iStep(1), m_iCurrent(0), m_iMaxElements(0), m_piPrime(nullptr), m_iNumSteps(0)
{
    KELTO_ASSERT(iNumElements > 0, "No elements in list");
    // The step arithmetic is 64-bit, so the only limit is the prime table.
    KELTO_ASSERT(s_aiPrimeArray[iNumEntries - 1] >= iNumElements,
                 "Number of elements too large for prime search. Add more entries to the s_aiPrimeArray table");
    // A refused count leaves 0 here, so Reset sets no prime, IsDone is true at once and GetNext
    // gives -1.
    if (iNumElements > 0 && iNumElements <= s_aiPrimeArray[iNumEntries - 1])
        m_iMaxElements = iNumElements;
    Reset();
}

void Kelto_PrimeSearch::Reset()
{
    m_iNumSteps = 0;
    m_iCurrent = 0;
    if (m_iMaxElements <= 0)
    {
        m_piPrime = nullptr;
        return;
    }
    const s64 iA = s_pfnRandom(1, 13);
    const s64 iB = s_pfnRandom(1, 7);
    const s64 iC = s_pfnRandom(1, 5);
    const s64 iN = m_iMaxElements;
    // With the largest count, 13001, and a first draw of 13 the sum passes 2.1 billion, too much
    // for a 32-bit int. The mask keeps the step non-negative and leaves room for the increment
    // below.
    m_iStep = static_cast<int>((((iA * iN) + iB) * iN + iC) & 0x3FFFFFFF);
    m_iCurrent = s_pfnRandom(0, m_iMaxElements - 1);
    if (m_iCurrent < 0 || m_iCurrent >= m_iMaxElements)
        m_iCurrent = 0;

    m_piPrime = &s_aiPrimeArray[iNumEntries - 1];
    for (int i = 0; i < iNumEntries; ++i)
    {
        if (s_aiPrimeArray[i] >= m_iMaxElements)
        {
            m_piPrime = &s_aiPrimeArray[i];
            break;
        }
    }
    // A multiple of the prime would stay on one position for ever. Any other step shares no factor
    // with the prime and so reaches every position below it once.
    if (m_iStep % *m_piPrime == 0)
        ++m_iStep;
}

bool Kelto_PrimeSearch::IsDone() const { return m_piPrime == nullptr || m_iNumSteps >= *m_piPrime; }

// For 4 elements the prime is 5, and draws of 1, 1 and 1 give step 21, which moves by 1. From
// start 2 the positions are 3, 4, 0, 1, 2; 4 is passed over, so the calls return 3, 0, 1, 2. The
// start comes last and lies in the range, so IsDone turns true together with the last index.
int Kelto_PrimeSearch::GetNext()
{
    while (!IsDone())
    {
        ++m_iNumSteps;
        const s64 iPosition = (static_cast<s64>(m_iCurrent) + m_iStep) % *m_piPrime;
        // Positions past the range advance the walk without being returned.
        m_iCurrent = static_cast<int>(iPosition);
        if (iPosition < m_iMaxElements)
            return m_iCurrent;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Graph search records

Kelto_MemPool& Kelto_GraphSearchPool::Get()
{
    // Searches run on the AI's thread, as the brains whose pools take no lock either; a search
    // takes and returns a record for every node it reaches.
    static Kelto_MemPool s_xPool(uRECORDS_PER_BLOCK, static_cast<u32>(sizeof(Kelto_GraphSearchRecord)), __FILE__, __LINE__,
                                 Kelto_MemPool::OPTION_SINGLE_THREAD);
    return s_xPool;
}

// The search template reaches the pool through these functions, so its header needs only a
// declaration of the pool class.
void* Kelto_GraphSearchPool::Allocate() { return Get().Allocate(); }

void Kelto_GraphSearchPool::Deallocate(void* pRecord) { Get().Deallocate(pRecord); }

u32 Kelto_GraphSearchPool::GetNumAllocated() { return Get().GetNumAllocated(); }
