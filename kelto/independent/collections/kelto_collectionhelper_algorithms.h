#ifndef KELTO_COLLECTIONHELPER_ALGORITHMS_H
#define KELTO_COLLECTIONHELPER_ALGORITHMS_H

// Generic algorithms over the collections' own iterators (half-open ranges),
// the binary searches behind the sorted vector, and the element shift used by
// insertion and erasure. Iterators need IsValid, GetData (element address),
// operator++, operator+ (n), operator- (iterator) and ==/!=; output collections
// need PushBack.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace Kelto_CollectionHelper_Algorithms
{
// The default ordering: operator <.
struct Less
{
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return a < b;
    }
};

struct EqualTo
{
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return a == b;
    }
};

// Moves the bytes of slots [uStart, uEnd) by iShift slots inside a block of
// uCapacity slots of uElementSize bytes. Ranges may overlap.
bool ShiftElementBytes(void* pvData, u32 uElementSize, u32 uCapacity, u32 uStart, u32 uEnd, s32 iShift);

template <class T>
bool ShiftElements(T*& ptData, u32 uCapacity, u32 uStart, u32 uEnd, s32 iShift)
{
    return ShiftElementBytes(static_cast<void*>(ptData), static_cast<u32>(sizeof(T)), uCapacity, uStart, uEnd,
                             iShift);
}

// Sorts uCount 4-byte elements in place with the C library's quicksort.
void SortWords(void* pvArray, u32 uCount, int (*pfnCompare)(const void*, const void*));

template <class T>
void Sort(T* ptArray, u32 uCount, int (*pfnCompare)(const void*, const void*))
{
    static_assert(sizeof(T) == 4, "Sort works on arrays of 4-byte elements");
    SortWords(static_cast<void*>(ptArray), uCount, pfnCompare);
}

// One step forward through a sorted range; reports an element below its predecessor.
template <class TIterator, class TLess>
void AdvanceSorted(TIterator& xIterator, const TIterator& xLast, const TLess& xLess)
{
    const TIterator xOldIterator = xIterator;
    ++xIterator;
    if (xIterator != xLast && xIterator.IsValid())
    {
        auto xIteratorCmp = [&xLess](const TIterator& a, const TIterator& b) {
            return xLess(*a.GetData(), *b.GetData());
        };
        KELTO_ASSERT(!xIteratorCmp(xIterator, xOldIterator), "Iterator is not from a sorted-collection.");
    }
}

// The first position whose element is not less than the key, or last.
template <class TIterator, class TKey, class TLess = Less>
TIterator LowerBound_Sorted(const TIterator& xFirst, const TIterator& xLast, const TKey& xKey,
                            const TLess& xLess = TLess())
{
    if (!xFirst.IsValid() || xFirst == xLast)
        return xFirst;
    TIterator xLow = xFirst;
    TIterator xHigh = xLast;
    u32 uCount = static_cast<u32>(xHigh - xLow);
    do
    {
        const TIterator xMiddle = xLow + static_cast<s32>(uCount / 2);
        if (xLess(*xMiddle.GetData(), xKey))
            xLow = xMiddle;
        else
            xHigh = xMiddle;
        uCount = static_cast<u32>(xHigh - xLow);
    } while (uCount > 1);
    return xLess(*xLow.GetData(), xKey) ? xHigh : xLow;
}

template <class TIterator, class TKey, class TLess = Less>
TIterator Find_Sorted(const TIterator& xFirst, const TIterator& xLast, const TKey& xKey, const TLess& xLess = TLess())
{
    const TIterator xPosition = LowerBound_Sorted(xFirst, xLast, xKey, xLess);
    if (xPosition != xLast && xPosition.IsValid() && !xLess(xKey, *xPosition.GetData()))
        return xPosition;
    return xLast;
}

template <class TIterator1, class TIterator2, class TOutput, class TLess = Less>
void Union_Sorted(TIterator1 xFirst1, const TIterator1& xLast1, TIterator2 xFirst2, const TIterator2& xLast2,
                  TOutput& xOutput, const TLess& xLess = TLess())
{
    while (xFirst1 != xLast1 && xFirst2 != xLast2)
    {
        if (xLess(*xFirst1.GetData(), *xFirst2.GetData()))
        {
            xOutput.PushBack(*xFirst1.GetData());
            AdvanceSorted(xFirst1, xLast1, xLess);
        }
        else if (xLess(*xFirst2.GetData(), *xFirst1.GetData()))
        {
            xOutput.PushBack(*xFirst2.GetData());
            AdvanceSorted(xFirst2, xLast2, xLess);
        }
        else
        {
            xOutput.PushBack(*xFirst1.GetData());
            AdvanceSorted(xFirst1, xLast1, xLess);
            AdvanceSorted(xFirst2, xLast2, xLess);
        }
    }
    for (; xFirst1 != xLast1; AdvanceSorted(xFirst1, xLast1, xLess))
        xOutput.PushBack(*xFirst1.GetData());
    for (; xFirst2 != xLast2; AdvanceSorted(xFirst2, xLast2, xLess))
        xOutput.PushBack(*xFirst2.GetData());
}

// Whether every element of the second range occurs in the first, counting repeats.
template <class TIterator1, class TIterator2, class TLess = Less>
bool Includes_Sorted(TIterator1 xFirst1, const TIterator1& xLast1, TIterator2 xFirst2, const TIterator2& xLast2,
                     const TLess& xLess = TLess())
{
    while (xFirst1 != xLast1 && xFirst2 != xLast2)
    {
        if (xLess(*xFirst2.GetData(), *xFirst1.GetData()))
            return false;
        if (xLess(*xFirst1.GetData(), *xFirst2.GetData()))
        {
            AdvanceSorted(xFirst1, xLast1, xLess);
        }
        else
        {
            AdvanceSorted(xFirst1, xLast1, xLess);
            AdvanceSorted(xFirst2, xLast2, xLess);
        }
    }
    return xFirst2 == xLast2;
}

// Extra elements of the second range do not matter; callers compare sizes first.
template <class TIterator1, class TIterator2, class TPredicate = EqualTo>
bool Equal(TIterator1 xFirst1, const TIterator1& xLast1, TIterator2 xFirst2, const TPredicate& xPredicate = TPredicate())
{
    for (; xFirst1 != xLast1; ++xFirst1, ++xFirst2)
    {
        if (!xFirst2.IsValid())
            return false;
        if (!xPredicate(*xFirst1.GetData(), *xFirst2.GetData()))
            return false;
    }
    return true;
}

template <class TIterator, class TOutput, class TFunction>
TFunction Transform(TIterator xFirst, const TIterator& xLast, TOutput& xOutput, TFunction xFunction)
{
    for (; xFirst != xLast; ++xFirst)
        xOutput.PushBack(xFunction(*xFirst.GetData()));
    return xFunction;
}

template <class TIterator, class TOutput>
void Copy(TIterator xFirst, const TIterator& xLast, TOutput& xOutput)
{
    for (; xFirst != xLast; ++xFirst)
        xOutput.PushBack(*xFirst.GetData());
}
} // namespace Kelto_CollectionHelper_Algorithms

#endif
