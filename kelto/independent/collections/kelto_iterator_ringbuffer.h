/*
 * Walks a ring buffer from the front by counting a position up, and leaves finding the actual slot
 * to the buffer's operator[]. The walk is done when the position reaches the buffer's size, which
 * is asked for anew at each test.
 */
#ifndef KELTO_ITERATOR_RINGBUFFER_H
#define KELTO_ITERATOR_RINGBUFFER_H

// Forward iterator over a ring buffer by logical position (0 = front); over a
// const buffer it gives const elements.

#include <type_traits>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class TCollection>
class Kelto_Iterator_RingBuffer
{
public:
    // A const collection has the same ValueType as a mutable one, so the const must be added here.
    typedef std::conditional_t<std::is_const_v<TCollection>, const typename TCollection::ValueType,
                               typename TCollection::ValueType>
        ValueType;

    Kelto_Iterator_RingBuffer(TCollection& xCollection, u32 uPosition)
        : m_pxCollection(&xCollection), m_uPosition(uPosition)
    {
    }

    Kelto_Iterator_RingBuffer& operator++()
    {
        ++m_uPosition;
        return *this;
    }

    bool IsValid() const { return m_uPosition < m_pxCollection->GetSize(); }
    bool IsDone() const { return !IsValid(); }
    ValueType* GetData() const { return IsValid() ? &(*m_pxCollection)[m_uPosition] : nullptr; }
    u32 GetPosition() const { return m_uPosition; }

    bool operator==(const Kelto_Iterator_RingBuffer& xOther) const
    {
        KELTO_ASSERT(xOther.m_pxCollection == m_pxCollection, "Comparing two iterators of different containers");
        // Only the positions decide the result; sharing a buffer is the caller's duty.
        return m_uPosition == xOther.m_uPosition;
    }
    bool operator!=(const Kelto_Iterator_RingBuffer& xOther) const { return !(*this == xOther); }

private:
    TCollection* m_pxCollection;
    // Relative to the front, so it denotes another element once the front moves.
    u32 m_uPosition;
};

#endif
