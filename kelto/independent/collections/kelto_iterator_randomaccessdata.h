/*
 * Steps through contiguous storage by changing an index, and asks the collection for its size and
 * storage again at each access. The index therefore survives a move of the storage, but it names a
 * position, not an element: after an insertion or removal before it, it denotes something else.
 * Stepping is unchecked, and validity is decided only when asked for, against the size at that
 * moment.
 */
#ifndef KELTO_ITERATOR_RANDOMACCESSDATA_H
#define KELTO_ITERATOR_RANDOMACCESSDATA_H

// Index-based iterator of the contiguous collections: a (collection, index)
// pair. The index runs from 0 to the collection's size (past the end); moving
// below 0 wraps to a large index that is no longer valid. The collection needs
// GetSize(), GetArray() (the storage) and operator[].

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class TCollection>
class Kelto_Iterator_RandomAccessData
{
public:
    typedef typename TCollection::ValueType ValueType;

    Kelto_Iterator_RandomAccessData() : m_pxCollection(nullptr), m_uIndex(0) {}

    // The end is the size at construction and does not follow later growth.
    Kelto_Iterator_RandomAccessData(TCollection& xCollection, bool bAtBegin)
        : m_pxCollection(&xCollection), m_uIndex(bAtBegin ? 0u : xCollection.GetSize())
    {
    }

    // From an element's address; null gives the end.
    Kelto_Iterator_RandomAccessData(TCollection& xCollection, const ValueType* ptElement)
        : m_pxCollection(&xCollection), m_uIndex(xCollection.GetSize())
    {
        if (ptElement == nullptr || xCollection.GetArray() == nullptr)
            return;
        // The difference counts elements, not bytes. It is meaningful only for an address in, or
        // just past, this collection's storage.
        const std::ptrdiff_t iOffset = ptElement - xCollection.GetArray();
        // An address before the storage counts as far past the end.
        const size_t uOffset = iOffset < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(iOffset);
        KELTO_ASSERT(uOffset <= static_cast< size_t >( xCollection.GetSize() ), "Iterator position out of bounds");
        // Anything from the size upwards becomes the end. With 4 elements, offset 2 gives index 2,
        // while offset 4 or a negative one gives 4.
        m_uIndex = uOffset < xCollection.GetSize() ? static_cast<u32>(uOffset) : xCollection.GetSize();
    }

    Kelto_Iterator_RandomAccessData(const Kelto_Iterator_RandomAccessData&) = default;
    Kelto_Iterator_RandomAccessData& operator=(const Kelto_Iterator_RandomAccessData&) = default;

    void Next() { ++m_uIndex; }
    void Previous() { --m_uIndex; }
    Kelto_Iterator_RandomAccessData& operator++()
    {
        ++m_uIndex;
        return *this;
    }
    Kelto_Iterator_RandomAccessData operator++(int)
    {
        Kelto_Iterator_RandomAccessData xBefore(*this);
        ++m_uIndex;
        return xBefore;
    }
    Kelto_Iterator_RandomAccessData& operator--()
    {
        --m_uIndex;
        return *this;
    }
    Kelto_Iterator_RandomAccessData operator--(int)
    {
        Kelto_Iterator_RandomAccessData xBefore(*this);
        --m_uIndex;
        return xBefore;
    }
    Kelto_Iterator_RandomAccessData& operator+=(s32 iCount)
    {
        // A negative count works through unsigned wrap-around: from index 5, adding -2 adds
        // 4294967294 and gives 3.
        m_uIndex += static_cast<u32>(iCount);
        return *this;
    }
    Kelto_Iterator_RandomAccessData& operator-=(s32 iCount)
    {
        m_uIndex -= static_cast<u32>(iCount);
        return *this;
    }
    Kelto_Iterator_RandomAccessData operator+(s32 iCount) const
    {
        Kelto_Iterator_RandomAccessData xResult(*this);
        xResult += iCount;
        return xResult;
    }
    Kelto_Iterator_RandomAccessData operator-(s32 iCount) const
    {
        Kelto_Iterator_RandomAccessData xResult(*this);
        xResult -= iCount;
        return xResult;
    }
    s32 operator-(const Kelto_Iterator_RandomAccessData& xOther) const
    {
        // The wrapped difference is read as signed, so 2 - 5 gives -3. Both iterators should
        // belong to one collection, which is not checked here.
        return static_cast<s32>(m_uIndex - xOther.m_uIndex);
    }

    bool IsValid() const { return m_pxCollection != nullptr && m_uIndex < m_pxCollection->GetSize(); }
    bool IsIterating() const { return IsValid(); }
    bool IsDone() const { return !IsValid(); }

    // The element, through the collection's checked access; null past the end.
    ValueType* GetData() const
    {
        if (m_pxCollection == nullptr)
            return nullptr;
        // The lookup comes before the range test, so operator[] is also called with an index past
        // the end and has to cope with it. Its result is then dropped in favour of null.
        ValueType* ptElement = &(*m_pxCollection)[m_uIndex];
        return IsValid() ? ptElement : nullptr;
    }
    // Unlike GetData, this checks nothing: it needs a collection, and at the end it gives the
    // address just past the last element.
    ValueType* GetCurrent() const { return m_pxCollection->GetArray() + m_uIndex; }

    u32 GetIndex() const { return m_uIndex; }
    TCollection* GetCollection() const { return m_pxCollection; }

    bool operator==(const Kelto_Iterator_RandomAccessData& xOther) const
    {
        // The size plays no part, so two iterators past the end are equal only if their indices
        // match.
        return m_pxCollection == xOther.m_pxCollection && m_uIndex == xOther.m_uIndex;
    }
    bool operator!=(const Kelto_Iterator_RandomAccessData& xOther) const { return !(*this == xOther); }

private:
    TCollection* m_pxCollection;
    u32 m_uIndex;
};

#endif
