#ifndef KELTO_COLLECTIONHELPER_ALGORITHMS_H
#define KELTO_COLLECTIONHELPER_ALGORITHMS_H

// Generic algorithms over the collections' own iterators (half-open ranges),
// the binary searches behind the sorted vector, and the element shift used by
// insertion and erasure. Iterators need IsValid, GetData (element address),
// operator++, operator+ (n), operator- (iterator) and ==/!=; output collections
// need PushBack.

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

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

// Relocates live elements: the vacated slots are left unconstructed. Elements
// that are not trivially copyable (texts, anything that knows its own address)
// are copy-constructed into place and destroyed one by one, in the order that
// keeps overlapping ranges intact.
template <class T>
bool ShiftElements(T*& ptData, u32 uCapacity, u32 uStart, u32 uEnd, s32 iShift)
{
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        return ShiftElementBytes(static_cast<void*>(ptData), static_cast<u32>(sizeof(T)), uCapacity, uStart, uEnd,
                                 iShift);
    }
    else
    {
        // Range checks only: no data given, nothing is moved.
        if (!ShiftElementBytes(nullptr, static_cast<u32>(sizeof(T)), uCapacity, uStart, uEnd, iShift))
            return false;
        if (ptData == nullptr || iShift == 0 || uStart == uEnd)
            return true;
        auto Relocate = [ptData, iShift](u32 uIndex) {
            T* ptSource = ptData + uIndex;
            ::new (static_cast<void*>(ptSource + iShift)) T(*ptSource);
            ptSource->~T();
        };
        if (iShift > 0)
        {
            for (u32 uIndex = uEnd; uIndex-- > uStart;)
                Relocate(uIndex);
        }
        else
        {
            for (u32 uIndex = uStart; uIndex < uEnd; ++uIndex)
                Relocate(uIndex);
        }
        return true;
    }
}

// Sorts uCount 4-byte elements in place with the C library's quicksort.
void SortWords(void* pvArray, u32 uCount, int (*pfnCompare)(const void*, const void*));

template <class T>
void Sort(T* ptArray, u32 uCount, int (*pfnCompare)(const void*, const void*))
{
    static_assert(sizeof(T) == 4, "Sort works on arrays of 4-byte elements");
    SortWords(static_cast<void*>(ptArray), uCount, pfnCompare);
}

namespace Detail
{
template <class T, class TLess>
void MedianOfThree(T* ptA, T* ptB, T* ptC, const TLess& xLess)
{
    using std::swap;
    if (xLess(*ptB, *ptA))
        swap(*ptA, *ptB);
    if (xLess(*ptC, *ptB))
        swap(*ptB, *ptC);
    if (xLess(*ptB, *ptA))
        swap(*ptA, *ptB);
}

template <class T, class TLess>
void InsertionSort(T* ptFirst, T* ptLast, const TLess& xLess)
{
    if (ptFirst == ptLast)
        return;
    for (T* ptNext = ptFirst + 1; ptNext != ptLast; ++ptNext)
    {
        T* ptHole = ptNext;
        if (!xLess(*ptHole, *(ptHole - 1)))
            continue;
        T tSaved(*ptHole);
        while (ptHole != ptFirst && xLess(tSaved, *(ptHole - 1)))
        {
            *ptHole = *(ptHole - 1);
            --ptHole;
        }
        *ptHole = tSaved;
    }
}

// Quicksort with a median pivot while the budget lasts, heap sort when it runs
// out (so no input costs more than n log n), insertion sort for short ranges.
template <class T, class TLess>
void IntroSort(T* ptFirst, T* ptLast, u32 uBudget, const TLess& xLess)
{
    using std::swap;
    u32 uCount = static_cast<u32>(ptLast - ptFirst);
    while (uCount > 32 && uBudget > 0)
    {
        T* ptMiddle = ptFirst + uCount / 2;
        if (static_cast<u32>((ptLast - 1) - ptFirst) > 40)
        {
            const u32 uStep = uCount / 8;
            MedianOfThree(ptFirst, ptFirst + uStep, ptFirst + 2 * uStep, xLess);
            MedianOfThree(ptMiddle - uStep, ptMiddle, ptMiddle + uStep, xLess);
            MedianOfThree(ptLast - 1 - 2 * uStep, ptLast - 1 - uStep, ptLast - 1, xLess);
            MedianOfThree(ptFirst + uStep, ptMiddle, ptLast - 1 - uStep, xLess);
        }
        else
        {
            MedianOfThree(ptFirst, ptMiddle, ptLast - 1, xLess);
        }

        // Three-way partition: [first, ptLess) below the pivot, [ptLess, ptGreater)
        // equal to it, [ptGreater, last) above it.
        const T tPivot(*ptMiddle);
        T* ptLess = ptFirst;
        T* ptScan = ptFirst;
        T* ptGreater = ptLast;
        while (ptScan != ptGreater)
        {
            if (xLess(*ptScan, tPivot))
            {
                // Until the first equal element turns up both ends are the same place.
                if (ptLess != ptScan)
                    swap(*ptLess, *ptScan);
                ++ptLess;
                ++ptScan;
            }
            else if (xLess(tPivot, *ptScan))
            {
                // Greater elements already at the back stay where they are.
                --ptGreater;
                while (ptGreater != ptScan && xLess(tPivot, *ptGreater))
                    --ptGreater;
                if (ptGreater != ptScan)
                    swap(*ptScan, *ptGreater);
            }
            else
                ++ptScan;
        }

        uBudget = uBudget / 2 + (uBudget / 2) / 2;
        if (ptLess - ptFirst > ptLast - ptGreater)
        {
            IntroSort(ptGreater, ptLast, uBudget, xLess);
            ptLast = ptLess;
        }
        else
        {
            IntroSort(ptFirst, ptLess, uBudget, xLess);
            ptFirst = ptGreater;
        }
        uCount = static_cast<u32>(ptLast - ptFirst);
    }
    if (uCount > 32)
    {
        std::make_heap(ptFirst, ptLast, xLess);
        std::sort_heap(ptFirst, ptLast, xLess);
    }
    else if (uCount > 1)
    {
        InsertionSort(ptFirst, ptLast, xLess);
    }
}

// Insertion sort over iterators that step one element at a time both ways
// (the linked list's): elements are assigned, never relinked.
template <class TIterator, class TLess>
void InsertionSortSteps(const TIterator& xFirst, const TIterator& xLast, const TLess& xLess)
{
    typedef std::remove_cv_t<std::remove_pointer_t<decltype(xFirst.GetData())>> T;
    if (!xFirst.IsValid() || xFirst == xLast)
        return;
    TIterator xNext = xFirst;
    ++xNext;
    for (; xNext != xLast && xNext.IsValid(); ++xNext)
    {
        TIterator xHole = xNext;
        TIterator xBefore = xNext;
        --xBefore;
        if (!xLess(*xHole.GetData(), *xBefore.GetData()))
            continue;
        const T tSaved(*xHole.GetData());
        while (xHole != xFirst && xLess(tSaved, *xBefore.GetData()))
        {
            *xHole.GetData() = *xBefore.GetData();
            --xHole;
            --xBefore;
        }
        *xHole.GetData() = tSaved;
    }
}
} // namespace Detail

// Sorts a range in place; not stable. Contiguous collections (vector
// iterators) get the range sort, linked lists an insertion sort.
template <class TIterator, class TLess = Less>
void Sort(const TIterator& xFirst, const TIterator& xLast, const TLess& xLess = TLess())
{
    if constexpr (!requires { xLast - xFirst; })
    {
        Detail::InsertionSortSteps(xFirst, xLast, xLess);
    }
    else
    {
        if (!xFirst.IsValid() || xFirst == xLast)
            return;
        typedef typename TIterator::ValueType T;
        T* ptFirst = const_cast<T*>(xFirst.GetData());
        const u32 uCount = static_cast<u32>(xLast - xFirst);
        Detail::IntroSort(ptFirst, ptFirst + uCount, uCount, xLess);
    }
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

// Exchanges two values through a temporary copy.
template <class T>
void Kelto_Swap(T& tA, T& tB)
{
    T tSaved(tA);
    tA = tB;
    tB = tSaved;
}

// Exchanges the elements the two iterators stand on; the iterators stay.
template <class TIterator>
void Kelto_IterSwap(TIterator xA, TIterator xB)
{
    Kelto_Swap(*xA.GetData(), *xB.GetData());
}

#endif
