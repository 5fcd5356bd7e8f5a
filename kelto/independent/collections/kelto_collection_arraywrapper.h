/*
 * Wraps a plain array whose length is part of the type, so wrappers of different lengths are
 * different types. Copies between them end in CopyFrom, which copies every source element or, when
 * the source is longer, none.
 */
#ifndef KELTO_COLLECTION_ARRAYWRAPPER_H
#define KELTO_COLLECTION_ARRAYWRAPPER_H

// In-place array of N elements that is always full, with forgiving index
// access (an index out of range gives element 0) and the collection stored form.

#include "kelto/independent/collections/kelto_iterator_randomaccessdata.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T, u32 N>
class Kelto_Collection_ArrayWrapper
{
    static_assert(N > 0, "an array wrapper holds at least one element");

public:
    typedef T ValueType;
    typedef Kelto_Iterator_RandomAccessData<Kelto_Collection_ArrayWrapper<T, N>> Iterator;
    static constexpr u32 uNUM_ELEMENTS = N;

    // Value-initialises the elements, so plain numbers and pointers start at zero.
    Kelto_Collection_ArrayWrapper() : m_atElements() {}
    Kelto_Collection_ArrayWrapper(const Kelto_Collection_ArrayWrapper& xOther) : m_atElements() { CopyFrom(xOther); }

    template <u32 M>
    Kelto_Collection_ArrayWrapper(const Kelto_Collection_ArrayWrapper<T, M>& xOther) : m_atElements()
    {
        CopyFrom(xOther);
    }

    // The template below never counts as the copy assignment, so copies of the same length need
    // this one.
    Kelto_Collection_ArrayWrapper& operator=(const Kelto_Collection_ArrayWrapper& xOther)
    {
        if (this != &xOther)
            CopyFrom(xOther);
        return *this;
    }

    template <u32 M>
    Kelto_Collection_ArrayWrapper& operator=(const Kelto_Collection_ArrayWrapper<T, M>& xOther)
    {
        CopyFrom(xOther);
        return *this;
    }

    T& operator[](u32 uIndex)
    {
        if (uIndex >= N)
        {
            KELTO_ASSERT(false, "ArrayWrapper index out of range, returning first element");
            // The result is a live reference: with N = 4, a write through index 7 changes element
            // 0.
            return m_atElements[0];
        }
        return m_atElements[uIndex];
    }
    const T& operator[](u32 uIndex) const
    {
        if (uIndex >= N)
        {
            KELTO_ASSERT(false, "ArrayWrapper index out of range, returning first element");
            return m_atElements[0];
        }
        return m_atElements[uIndex];
    }

    u32 GetSize() const { return N; }
    u32 GetCapacity() const { return N; }
    bool IsEmpty() const { return false; }
    bool IsFull() const { return true; }
    bool IsIndexValid(u32 uIndex) const { return uIndex < N; }
    Iterator GetBegin() { return Iterator(*this, true); }
    Iterator GetEnd() { return Iterator(*this, false); }
    T* GetArray() { return m_atElements; }
    const T* GetArray() const { return m_atElements; }

private:
    // Elements from M onwards keep what they held: assigning a wrapper of 2 to one of 4 leaves the
    // last two as they were.
    template <u32 M>
    void CopyFrom(const Kelto_Collection_ArrayWrapper<T, M>& xOther)
    {
        if (M > N)
        {
            KELTO_ASSERT(false, "Cant copy this array wrapper over, its too large.");
            return;
        }
        // Reads go through the public operator[], because a wrapper of another length keeps its
        // array private from this one.
        for (u32 u = 0; u < M; ++u)
            m_atElements[u] = xOther[u];
    }

    T m_atElements[N];
};

#endif
