#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"

#include <cstdlib>
#include <cstring>

bool Kelto_CollectionHelper_Algorithms::ShiftElementBytes(void* pvData, u32 uElementSize, u32 uCapacity, u32 uStart,
                                                          u32 uEnd, s32 iShift)
{
    if (uEnd < uStart)
    {
        KELTO_ASSERT(false, "Invalid range specified");
        return false;
    }
    if (iShift == 0)
        return true;
    if (iShift < 0 && static_cast<s64>(uStart) + iShift < 0)
    {
        KELTO_ASSERT(false, "Shift value outside of array-bounds.");
        return false;
    }
    if (iShift > 0 && static_cast<s64>(uEnd) + iShift > static_cast<s64>(uCapacity))
    {
        KELTO_ASSERT(false, "Shift value outside of array-bounds.");
        return false;
    }
    if (uEnd == uStart || pvData == nullptr)
        return true;
    u8* const pucData = static_cast<u8*>(pvData);
    const std::size_t uSource = static_cast<std::size_t>(uStart) * uElementSize;
    const std::size_t uDestination = static_cast<std::size_t>(static_cast<s64>(uStart) + iShift) * uElementSize;
    // Not Kelto_Mem::Move: its out-of-line argument check made an insert and
    // erase at the front of a small vector about a third slower
    // (bench_kelto_collection_bench, BM_VectorInsertEraseFront), and the
    // checks above already refuse a null array and an out-of-bounds shift.
    std::memmove(pucData + uDestination, pucData + uSource, static_cast<std::size_t>(uEnd - uStart) * uElementSize);
    return true;
}

void Kelto_CollectionHelper_Algorithms::SortWords(void* pvArray, u32 uCount, int (*pfnCompare)(const void*, const void*))
{
    if (pvArray == nullptr || uCount < 2)
        return;
    std::qsort(pvArray, uCount, 4, pfnCompare);
}
