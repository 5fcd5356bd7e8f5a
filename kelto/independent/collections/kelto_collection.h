#ifndef KELTO_COLLECTION_H
#define KELTO_COLLECTION_H

// The memory policy shared by every dynamic collection: one allocator pointer,
// null meaning the engine heap. Heap blocks carry the source file and line of
// the collection header that asked for them.

#include "kelto/independent/collections/kelto_collectionhelper_allocation.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Collection_MemoryPolicy
{
public:
    explicit Kelto_Collection_MemoryPolicy(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : m_pxAllocator(pxAllocator)
    {
    }
    ~Kelto_Collection_MemoryPolicy() {}
    Kelto_Collection_MemoryPolicy(const Kelto_Collection_MemoryPolicy& xOther) = default;
    Kelto_Collection_MemoryPolicy& operator=(const Kelto_Collection_MemoryPolicy& xOther) = default;

    // A second non-null allocator is refused; null always clears.
    void SetAllocator(Kelto_CollectionAllocator* pxAllocator);
    Kelto_CollectionAllocator* GetAllocator() const { return m_pxAllocator; }

protected:
    // uElementSize x uCount bytes, or null (also when the byte count does not fit 32 bits).
    void* AllocateArrayBytes(u32 uElementSize, u32 uCount, const char* szFile, int iLine);
    void FreeArrayBytes(void* pvArray);
    void* AllocateNodeBytes(u32 uSize, const char* szFile, int iLine);
    void FreeNodeBytes(void* pvNode);

    template <class T>
    void FreeArray(T*& ptArray)
    {
        if (ptArray != nullptr)
            FreeArrayBytes(static_cast<void*>(ptArray));
        ptArray = nullptr;
    }

    Kelto_CollectionAllocator* m_pxAllocator;
};

#endif
