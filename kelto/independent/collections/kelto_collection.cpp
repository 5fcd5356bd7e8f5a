/*
 * Routes the raw memory of collections, as arrays or as single nodes, either to the allocator that
 * was set or to the engine heap. Each call picks the route from the current pointer, so a block
 * must be freed under the same setting that allocated it.
 */
#include "kelto/independent/collections/kelto_collection.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

void Kelto_Collection_MemoryPolicy::SetAllocator(Kelto_CollectionAllocator* pxAllocator)
{
    if (m_pxAllocator != nullptr && pxAllocator != nullptr)
    {
        KELTO_ASSERT(false, "Trying to set a collection allocator a second time");
        return;
    }
    m_pxAllocator = pxAllocator;
}

void* Kelto_Collection_MemoryPolicy::AllocateArrayBytes(u32 uElementSize, u32 uCount, const char* szFile, int iLine)
{
    if (m_pxAllocator != nullptr)
        return m_pxAllocator->AllocateArray(uElementSize, uCount);
    // The product is taken in 64 bits so that an oversized heap request is caught: 8 x 0x20000000
    // would wrap to 0 in 32 bits, but here it exceeds the limit and gives null.
    const u64 uBytes = static_cast<u64>(uElementSize) * static_cast<u64>(uCount);
    if (uBytes > 0xFFFFFFFFull)
        return nullptr;
    return new (szFile, iLine, 0u) u8[static_cast<std::size_t>(uBytes)];
}

void Kelto_Collection_MemoryPolicy::FreeArrayBytes(void* pvArray)
{
    if (pvArray == nullptr)
        return;
    if (m_pxAllocator != nullptr)
        m_pxAllocator->DeallocateArray(pvArray);
    else
        delete[] static_cast<u8*>(pvArray);
}

void* Kelto_Collection_MemoryPolicy::AllocateNodeBytes(u32 uSize, const char* szFile, int iLine)
{
    if (m_pxAllocator != nullptr)
        return m_pxAllocator->Allocate(uSize);
    return operator new(uSize, szFile, iLine, 0u);
}

void Kelto_Collection_MemoryPolicy::FreeNodeBytes(void* pvNode)
{
    if (pvNode == nullptr)
        return;
    if (m_pxAllocator != nullptr)
        m_pxAllocator->Deallocate(pvNode);
    else
        operator delete(pvNode);
}
