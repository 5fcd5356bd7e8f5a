/*
 * Manages the growing word storage behind dynamic bit sets. Both the public growth call and
 * AssignFrom go through the three-argument Resize, which replaces the array only when more words
 * are needed and leaves the set untouched if allocation fails.
 */
#include "kelto/independent/collections/kelto_collection_bitset.h"

bool Kelto_BitSet_DynamicMemoryPolicy::Resize(u32 uBits, bool bKeep, bool bClear)
{
    // Rounds up, so 33 bits need 2 words; the 64-bit sum keeps sizes near the 32-bit limit from
    // wrapping.
    const u32 uNeeded = static_cast<u32>((static_cast<u64>(uBits) + 31) / 32);
    if (uNeeded > m_uNumWords)
    {
        Word* pxNewStorageArray = static_cast<Word*>(AllocateArrayBytes(4, uNeeded, __FILE__, __LINE__));
        if (pxNewStorageArray == nullptr)
        {
            KELTO_ASSERT(pxNewStorageArray, "Kelto_BitSet_DynamicMemoryPolicy failed to allcoate bit map sotrage");
            return false;
        }
        // Without bKeep the new words are uninitialised, so the caller must clear or overwrite
        // them.
        if (bKeep)
        {
            for (u32 u = 0; u < m_uNumWords; ++u)
                pxNewStorageArray[u] = m_puStorage[u];
            for (u32 u = m_uNumWords; u < uNeeded; ++u)
                pxNewStorageArray[u] = 0;
        }
        // FreeStorage zeroes the size, which must survive for the comparison below.
        const u32 uOldSize = m_uSize;
        FreeStorage();
        m_uSize = uOldSize;
        m_puStorage = pxNewStorageArray;
        m_uNumWords = uNeeded;
    }
    if (uBits > m_uSize)
        m_uSize = uBits;
    if (bClear)
    {
        for (u32 u = 0; u < m_uNumWords; ++u)
            m_puStorage[u] = 0;
    }
    return true;
}

bool Kelto_BitSet_DynamicMemoryPolicy::Resize(u32 uBits)
{
    // Growing from 10 to 40 bits clears bits 10 to 31 here; the second word already arrives
    // zeroed.
    const u32 uOldSize = m_uSize;
    if (!Resize(uBits, true, false))
        return false;
    // The last word the set had may hold stray bits above its old size
    // (a left shift moves bits there): the added bits start clear.
    for (u32 uBit = uOldSize; uBit < m_uSize && uBit % 32 != 0; ++uBit)
        m_puStorage[uBit / 32] &= ~(1u << (uBit % 32));
    return true;
}

void Kelto_BitSet_DynamicMemoryPolicy::AssignFrom(const Kelto_BitSet_DynamicMemoryPolicy& xOther)
{
    if (!Resize(xOther.m_uSize, false, false))
    {
        KELTO_ASSERT(false, "Kelto_BitSet_DynamicMemoryPolicy failed to allocate memory");
        return;
    }
    for (u32 u = 0; u < m_uNumWords; ++u)
        m_puStorage[u] = u < xOther.m_uNumWords ? xOther.m_puStorage[u] : 0u;
}

void Kelto_BitSet_DynamicMemoryPolicy::FreeStorage()
{
    FreeArray(m_puStorage);
    m_uSize = 0;
    m_uNumWords = 0;
}
