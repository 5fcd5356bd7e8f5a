/*
 * Adds and removes elements at both ends by moving two slot indices, while the elements themselves
 * stay put. Slots outside the live run are raw memory: pushes construct in place, and pops and
 * Clear destroy. An empty buffer keeps front and back on the same slot, and the first push fills
 * that slot without moving either index; the pushes and pops all depend on this. Until Reserve has
 * given it some capacity, the buffer counts as both empty and full, so pushes store nothing.
 */
#ifndef KELTO_COLLECTION_RINGBUFFER_H
#define KELTO_COLLECTION_RINGBUFFER_H

// Double-ended queue in one circular block. Element i (0 = front) lives in slot
// (front + i) mod capacity; with one element front equals back. Only Reserve
// allocates; the Overwrite pushes drop the element at the other end when full.

#include <new>

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_iterator_ringbuffer.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T>
class Kelto_Collection_RingBuffer : public Kelto_Collection_MemoryPolicy
{
public:
    typedef T ValueType;
    typedef Kelto_Iterator_RingBuffer<Kelto_Collection_RingBuffer<T>> Iterator;
    typedef Kelto_Iterator_RingBuffer<const Kelto_Collection_RingBuffer<T>> ConstIterator;

    explicit Kelto_Collection_RingBuffer(u32 uCapacity = 0, Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(pxAllocator), m_ptStorage(nullptr), m_uCapacity(0), m_uSize(0), m_uFront(0),
          m_uBack(0)
    {
        // A capacity of zero returns at once without allocating.
        Reserve(uCapacity);
    }

    Kelto_Collection_RingBuffer(const Kelto_Collection_RingBuffer& xOther)
        : Kelto_Collection_MemoryPolicy(xOther), m_ptStorage(nullptr), m_uCapacity(0), m_uSize(0), m_uFront(0),
          m_uBack(0)
    {
        *this = xOther;
    }

    Kelto_Collection_RingBuffer& operator=(const Kelto_Collection_RingBuffer& xOther)
    {
        if (this != &xOther)
        {
            Clear();
            // Capacity never shrinks here: a larger block already owned is kept and reused.
            Reserve(xOther.m_uCapacity);
            // Copies in logical order, so the sequence matches even where the slots differ from
            // the source's.
            for (u32 u = 0; u < xOther.m_uSize; ++u)
                PushBack(xOther[u]);
        }
        return *this;
    }

    ~Kelto_Collection_RingBuffer() { Destroy(); }

    void Destroy()
    {
        Clear();
        FreeArray(m_ptStorage);
        m_uCapacity = 0;
    }

    bool Reserve(u32 uCount)
    {
        if (uCount <= m_uCapacity)
            return true;
        T* ptNew = static_cast<T*>(AllocateArrayBytes(static_cast<u32>(sizeof(T)), uCount, __FILE__, __LINE__));
        if (ptNew == nullptr)
        {
            KELTO_ASSERTF(ptNew, "Kelto_Collection_RingBuffer::Reserve failed to reserve %d objects of size %d",
                          static_cast<int>(uCount), static_cast<int>(sizeof(T)));
            return false;
        }
        // Unwraps the elements to the start of the new block: with capacity 4, front 3 and size 3,
        // slots 3, 0, 1 become 0, 1, 2. Slot still needs the old front and capacity, so those
        // fields change only after the loop.
        for (u32 u = 0; u < m_uSize; ++u)
        {
            T& tOld = m_ptStorage[Slot(u)];
            ::new (static_cast<void*>(ptNew + u)) T(tOld);
            tOld.~T();
        }
        FreeArray(m_ptStorage);
        m_ptStorage = ptNew;
        m_uCapacity = uCount;
        m_uFront = 0;
        // An empty buffer gets 0, equal to the front, instead of wrapping below zero.
        m_uBack = m_uSize ? m_uSize - 1 : 0;
        return true;
    }

    bool PushBack(const T& tValue)
    {
        if (IsFull())
            return false;
        // When empty, back already names the free slot to fill.
        if (!IsEmpty())
            m_uBack = Advance(m_uBack);
        ::new (static_cast<void*>(m_ptStorage + m_uBack)) T(tValue);
        ++m_uSize;
        return true;
    }

    bool PushFront(const T& tValue)
    {
        if (IsFull())
            return false;
        if (!IsEmpty())
            m_uFront = Retreat(m_uFront);
        ::new (static_cast<void*>(m_ptStorage + m_uFront)) T(tValue);
        ++m_uSize;
        return true;
    }

    void PushBackOverwrite(const T& tValue)
    {
        // Zero capacity also reads as full, and there would be no old element to destroy.
        if (m_uCapacity == 0)
            return;
        const bool bWasFull = IsFull();
        if (!IsEmpty())
            m_uBack = Advance(m_uBack);
        if (bWasFull)
            m_ptStorage[m_uBack].~T(); // the old front lived here
        ::new (static_cast<void*>(m_ptStorage + m_uBack)) T(tValue);
        // With capacity 3 and the elements in slots 1, 2, 0, back moves from 0 to 1, replaces the
        // old front there, and front moves on to 2. The size stays 3.
        if (bWasFull)
            m_uFront = Advance(m_uFront);
        else
            ++m_uSize;
    }

    void PushFrontOverwrite(const T& tValue)
    {
        if (m_uCapacity == 0)
            return;
        const bool bWasFull = IsFull();
        if (!IsEmpty())
            m_uFront = Retreat(m_uFront);
        if (bWasFull)
            m_ptStorage[m_uFront].~T(); // the old back lived here
        ::new (static_cast<void*>(m_ptStorage + m_uFront)) T(tValue);
        // The mirror case: from slots 1, 2, 0, front moves to 0 over the old back, and back
        // retreats to 2.
        if (bWasFull)
            m_uBack = Retreat(m_uBack);
        else
            ++m_uSize;
    }

    bool PopBack()
    {
        if (IsEmpty())
            return false;
        m_ptStorage[m_uBack].~T();
        --m_uSize;
        // Popping the last element leaves back where it is, still equal to front, ready for the
        // next push.
        if (!IsEmpty())
            m_uBack = Retreat(m_uBack);
        return true;
    }

    bool PopFront()
    {
        if (IsEmpty())
            return false;
        m_ptStorage[m_uFront].~T();
        --m_uSize;
        if (!IsEmpty())
            m_uFront = Advance(m_uFront);
        return true;
    }

    T* GetFront() { return IsEmpty() ? nullptr : m_ptStorage + m_uFront; }
    T* GetBack() { return IsEmpty() ? nullptr : m_ptStorage + m_uBack; }

    T& operator[](u32 uIndex)
    {
        if (!IsIndexValid(uIndex))
        {
            KELTO_ASSERT(IsIndexValid(uIndex), "Index out of range");
            // A write through this reference changes no element; it lands in scratch storage
            // shared by the buffers of the same T.
            return Fallback();
        }
        return m_ptStorage[Slot(uIndex)];
    }
    const T& operator[](u32 uIndex) const
    {
        if (!IsIndexValid(uIndex))
        {
            KELTO_ASSERT(IsIndexValid(uIndex), "Index out of range");
            return Fallback();
        }
        return m_ptStorage[Slot(uIndex)];
    }

    void Clear()
    {
        // Front and back may stay at a nonzero slot here, which is harmless because they are
        // equal.
        if (IsEmpty())
            return;
        for (u32 u = 0; u < m_uSize; ++u)
            m_ptStorage[Slot(u)].~T();
        m_uFront = m_uBack = m_uSize = 0;
    }

    bool IsIndexValid(u32 uIndex) const { return uIndex < m_uSize; }
    u32 GetSize() const { return m_uSize; }
    u32 GetCapacity() const { return m_uCapacity; }
    bool IsEmpty() const { return m_uSize == 0; }
    bool IsFull() const { return m_uSize == m_uCapacity; }
    Iterator GetBegin() { return Iterator(*this, 0); }
    Iterator GetEnd() { return Iterator(*this, m_uSize); }
    ConstIterator GetBegin() const { return ConstIterator(*this, 0); }
    ConstIterator GetEnd() const { return ConstIterator(*this, m_uSize); }

    // Storage slot of the front and back elements.
    u32 GetFrontSlot() const { return m_uFront; }
    // When the buffer is empty, both slots name the place the next push will fill, not an element.
    u32 GetBackSlot() const { return m_uBack; }

private:
    friend struct Kelto_Collection_RingBuffer_TestAccess;

    u32 Advance(u32 uSlot) const { return uSlot + 1 == m_uCapacity ? 0 : uSlot + 1; }
    // Zero is tested first because the unsigned subtraction would wrap.
    u32 Retreat(u32 uSlot) const { return uSlot == 0 ? m_uCapacity - 1 : uSlot - 1; }
    // The sum is taken in 64 bits so that it cannot overflow. Front 3 and index 2 with capacity 4
    // give slot 1. Callers reach this only when an element exists, so the capacity is not zero.
    u32 Slot(u32 uIndex) const { return static_cast<u32>((static_cast<u64>(m_uFront) + uIndex) % m_uCapacity); }

    static T& Fallback()
    {
        alignas(T) static unsigned char s_aucScratch[sizeof(T)] = {};
        return *reinterpret_cast<T*>(s_aucScratch);
    }

    T* m_ptStorage;
    u32 m_uCapacity;
    // Tells an empty buffer from one with a single element, since front equals back in both.
    u32 m_uSize;
    u32 m_uFront;
    u32 m_uBack;
};

#endif
