#ifndef KELTO_COLLECTIONHELPER_ALLOCATION_H
#define KELTO_COLLECTIONHELPER_ALLOCATION_H

// Allocators that a collection's memory policy may point to instead of the
// engine heap. Node-based collections (linked list, hash table) can run on a
// fixed pool of node-sized elements through Kelto_CollectionAllocator_MemPool.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

class Kelto_FixedMemPool;

class Kelto_CollectionAllocator
{
public:
    virtual ~Kelto_CollectionAllocator() {}
    // Memory for one object of uSize bytes, or null.
    virtual void* Allocate(u32 uSize) = 0;
    virtual void Deallocate(void* pvMemory) = 0;
    // Memory for uCount elements of uElementSize bytes, or null.
    virtual void* AllocateArray(u32 uElementSize, u32 uCount) = 0;
    virtual void DeallocateArray(void* pvMemory) = 0;
};

// Hands out the elements of a fixed pool. The pool type needs GetElementSize(),
// Allocate() (null when exhausted) and Deallocate(pointer); the engine's pool is
// Kelto_FixedMemPool. Arrays never come from a pool.
template <class TPool>
class Kelto_CollectionAllocator_MemPoolT : public Kelto_CollectionAllocator
{
public:
    explicit Kelto_CollectionAllocator_MemPoolT(TPool* pxPool)
        : m_pxPool(pxPool), m_uElementSize(pxPool ? static_cast<u32>(pxPool->GetElementSize()) : 0u)
    {
    }

    void* Allocate(u32 uSize) override
    {
        if (uSize != m_uElementSize || m_pxPool == nullptr)
        {
            KELTO_ASSERTF(false, "Cannot allocate %d bytes on this mempool, size expected is %d bytes.",
                          static_cast<int>(uSize), static_cast<int>(m_uElementSize));
            return nullptr;
        }
        return m_pxPool->Allocate();
    }

    void Deallocate(void* pvMemory) override
    {
        if (pvMemory != nullptr && m_pxPool != nullptr)
            m_pxPool->Deallocate(pvMemory);
    }

    void* AllocateArray(u32, u32) override
    {
        KELTO_ASSERT(false, "Cannot allocate arrays using a mempool.");
        return nullptr;
    }

    void DeallocateArray(void*) override { KELTO_ASSERT(false, "Cannot deallocate arrays using a mempool."); }

    u32 GetElementSize() const { return m_uElementSize; }

private:
    TPool* m_pxPool;
    u32 m_uElementSize;
};

typedef Kelto_CollectionAllocator_MemPoolT<Kelto_FixedMemPool> Kelto_CollectionAllocator_MemPool;

#endif
