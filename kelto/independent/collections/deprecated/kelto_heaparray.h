/*
 * Allocate creates the elements with one array new and records how many there are, and the index
 * operators hand out bounds-checked pointers into that block. Shrink lowers the recorded count
 * without touching the memory, while clear, which the destructor also runs, is where storage is
 * freed. Pointers handed out earlier end with the next clear, Allocate or Shrink to zero.
 */
#ifndef KELTO_HEAPARRAY_H
#define KELTO_HEAPARRAY_H

// An array allocated once with a run-time length; no growth. A second
// Allocate without clear() is reported and replaces the old storage (which is
// freed). The pointer is null exactly when the size is 0.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T>
class Kelto_HeapArray
{
public:
    Kelto_HeapArray() : m_uArraySize(0), m_ptArray(nullptr) {}
    ~Kelto_HeapArray() { clear(); }
    Kelto_HeapArray(const Kelto_HeapArray&) = delete;
    Kelto_HeapArray& operator=(const Kelto_HeapArray&) = delete;

    void Allocate(u32 uCount)
    {
        // Both checks come before clear(), which would wipe the very state they test.
        KELTO_ASSERTF(NULL == this->m_ptArray, "Kelto_HeapArray already has data in it. Please clear() it first.");
        KELTO_ASSERTF(0 == this->m_uArraySize, "Kelto_HeapArray already has data in it. Please clear() it first.");
        clear();
        if (uCount == 0)
            return;
        // The product is taken in 64 bits so that it cannot wrap: 0x20000000 items of 8 bytes give
        // 0x100000000, which the limit below refuses, where a u32 product would be 0.
        const u64 uBytes = static_cast<u64>(uCount) * sizeof(T);
        if (uBytes <= 0xFFFFFFFFull)
            m_ptArray = new (__FILE__, __LINE__, 0u) T[uCount];
        // Null here means either that the byte limit was passed or that new gave no memory; the
        // size is still 0 in both cases.
        if (m_ptArray == nullptr)
        {
            KELTO_ASSERTF(NULL != this->m_ptArray, "Kelto_HeapArray failed to allocate array of size %d items. (%d bytes)",
                          static_cast<int>(uCount), static_cast<int>(uBytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uBytes));
            return;
        }
        m_uArraySize = uCount;
    }

    // A refused access gives null; callers must not use it.
    T* operator[](u32 uIndex)
    {
        if (m_ptArray == nullptr)
        {
            KELTO_ASSERT(NULL != this->m_ptArray, "Array has not be allocated.");
            return nullptr;
        }
        if (uIndex >= m_uArraySize)
        {
            KELTO_ASSERTF(uIndex < this->m_uArraySize, "Trying to access array item %d. The Array only has %d items.",
                          static_cast<int>(uIndex), static_cast<int>(m_uArraySize));
            return nullptr;
        }
        return m_ptArray + uIndex;
    }
    const T* operator[](u32 uIndex) const { return const_cast<Kelto_HeapArray*>(this)->operator[](uIndex); }

    // After Shrink(4) on 10 items, indices 4 to 9 are refused, yet those elements live on until
    // clear() destroys all 10.
    void Shrink(u32 uSize)
    {
        if (m_ptArray == nullptr || m_uArraySize == 0)
        {
            KELTO_ASSERT(NULL != this->m_ptArray, "Kelto_HeapArray does not have any data in it!");
            KELTO_ASSERT(0 < this->m_uArraySize, "Kelto_HeapArray does not have any data in it!");
            return;
        }
        if (uSize > m_uArraySize)
        {
            KELTO_ASSERT(uSize <= this->m_uArraySize,
                         "Kelto_HeapArray does not have enought data in it to shink it by this amount!");
            return;
        }
        if (uSize < m_uArraySize)
        {
            m_uArraySize = uSize;
            // A size of 0 has to go with a null pointer, so the block is released here.
            if (uSize == 0)
                clear();
        }
    }

    void clear()
    {
        delete[] m_ptArray;
        m_ptArray = nullptr;
        m_uArraySize = 0;
    }

    u32 GetSize() const
    {
        KELTO_ASSERT(NULL != this->m_ptArray || 0 == this->m_uArraySize,
                     "Kelto_HeapArray Mismatch in the data pointer and the size.");
        return m_uArraySize;
    }

private:
    u32 m_uArraySize;
    T* m_ptArray;
};

#endif
