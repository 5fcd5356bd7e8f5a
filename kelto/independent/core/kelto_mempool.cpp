#include "kelto/independent/core/kelto_mempool.h"

#include <cstring>

namespace
{
// The free lists are intrusive: a free element's first pointer-sized word
// holds the next free element. Elements need not be pointer-aligned.
inline u_char* ReadLink(const u_char* pucElement)
{
    u_char* pucNext;
    std::memcpy(&pucNext, pucElement, sizeof(pucNext));
    return pucNext;
}

inline void WriteLink(u_char* pucElement, u_char* pucNext)
{
    std::memcpy(pucElement, &pucNext, sizeof(pucNext));
}

u_char* LinkElements(u_char* pucStorage, u32 uElementSize, u32 uNumElements)
{
    for (u32 i = 0; i + 1 < uNumElements; ++i)
        WriteLink(pucStorage + static_cast<size_t>(i) * uElementSize, pucStorage + static_cast<size_t>(i + 1) * uElementSize);
    WriteLink(pucStorage + static_cast<size_t>(uNumElements - 1) * uElementSize, nullptr);
    return pucStorage;
}

// Element counts and sizes are 32-bit; their product must fit a size_t and
// stay within what one tracked block can hold.
bool StorageSize(u32 uElementSize, u32 uNumElements, size_t& uBytes)
{
    const u64 uProduct = static_cast<u64>(uElementSize) * uNumElements;
    if (uProduct == 0 || uProduct > 0x7FFFFFFFull)
        return false;
    uBytes = static_cast<size_t>(uProduct);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Kelto_FixedMemPool

Kelto_FixedMemPool::Kelto_FixedMemPool(u32 uElementSize, u32 uNumElements, void* pBuffer)
    : m_pucPool(nullptr),
      m_pucFreeListHead(nullptr),
      m_bOwnsStorage(false),
      m_uElementSize(uElementSize),
      m_uNumElements(uNumElements),
      m_uNumAllocated(0),
      m_pbAllocatedElement(nullptr)
{
    m_xElementDivider.Init(uElementSize);
    KELTO_ASSERT(uElementSize > 0, "Invalid element size.");
    KELTO_ASSERT(uNumElements > 0, "Invalid element count.");
    KELTO_ASSERT(uElementSize >= sizeof(u_char*), "Elements are too small.");
    size_t uBytes = 0;
    if (uElementSize < sizeof(u_char*) || !StorageSize(uElementSize, uNumElements, uBytes))
    {
        m_uNumElements = 0;
        return;
    }
    if (pBuffer)
    {
        m_pucPool = static_cast<u_char*>(pBuffer);
    }
    else
    {
        m_pucPool = KELTO_NEW u_char[uBytes];
        m_pbAllocatedElement = KELTO_NEW bool[uNumElements];
        if (!m_pucPool || !m_pbAllocatedElement)
        {
            delete[] m_pucPool;
            delete[] m_pbAllocatedElement;
            m_pucPool = nullptr;
            m_pbAllocatedElement = nullptr;
            m_uNumElements = 0;
            return;
        }
        m_bOwnsStorage = true;
        for (u32 i = 0; i < uNumElements; ++i)
            m_pbAllocatedElement[i] = false;
    }
    m_pucFreeListHead = LinkElements(m_pucPool, uElementSize, uNumElements);
}

Kelto_FixedMemPool::~Kelto_FixedMemPool()
{
    delete[] m_pbAllocatedElement;
    if (m_bOwnsStorage)
        delete[] m_pucPool;
}

void* Kelto_FixedMemPool::Allocate()
{
    u_char* pucElement = m_pucFreeListHead;
    if (!pucElement)
        return nullptr;
    if (m_pbAllocatedElement)
        m_pbAllocatedElement[m_xElementDivider.DivideMultiple(static_cast<u32>(pucElement - m_pucPool))] = true;
    ++m_uNumAllocated;
    m_pucFreeListHead = ReadLink(pucElement);
    return pucElement;
}

void Kelto_FixedMemPool::Deallocate(void* pMem)
{
    u_char* pucMem = static_cast<u_char*>(pMem);
    const std::uintptr_t uMem = reinterpret_cast<std::uintptr_t>(pucMem);
    const std::uintptr_t uStart = reinterpret_cast<std::uintptr_t>(m_pucPool);
    const std::uintptr_t uEnd = uStart + static_cast<std::uintptr_t>(m_uElementSize) * m_uNumElements;
    KELTO_ASSERT(uStart <= uMem, "Pointer is off the front of the Mempool");
    KELTO_ASSERT(uMem < uEnd, "Pointer is off the end of the Mempool");
    // A pointer outside the storage or between elements must never reach the free list.
    // The storage is below 2 GiB (checked when it is made): offsets fit 32 bits.
    if (!m_pucPool || uMem < uStart || uMem >= uEnd || !m_xElementDivider.IsMultiple(static_cast<u32>(uMem - uStart)))
        return;
    const u32 uElementIndex = m_xElementDivider.DivideMultiple(static_cast<u32>(uMem - uStart));
    if (m_pbAllocatedElement)
    {
        KELTO_ASSERT(m_pbAllocatedElement[uElementIndex], "Deallocate called on element not allocated");
        if (!m_pbAllocatedElement[uElementIndex])
            return;
        m_pbAllocatedElement[uElementIndex] = false;
    }
    --m_uNumAllocated;
    WriteLink(pucMem, m_pucFreeListHead);
    m_pucFreeListHead = pucMem;
}

// ---------------------------------------------------------------------------
// Kelto_MemPool

Kelto_MemPool::Kelto_MemPool(u32 uElementsPerBlock, u32 uElementSize, const char* szFile, int iLine, u32 uOptions)
    : m_xHeld{nullptr, 0, 0, 0},
      m_bLocked((uOptions & OPTION_SINGLE_THREAD) == 0),
      m_bKeepSpareBlock((uOptions & OPTION_KEEP_SPARE_BLOCK) != 0),
      m_pxFreeBlock(nullptr),
      m_uBlockBytes(static_cast<std::uintptr_t>(uElementsPerBlock) * uElementSize),
      m_pxHeadOfPoolList(nullptr),
      m_axByAddress(nullptr),
      m_uNumBlocks(0),
      m_uByAddressCapacity(0),
      m_uElementsPerBlock(uElementsPerBlock),
      m_uElementSize(uElementSize),
      m_szFile(szFile),
      m_iLine(iLine),
      m_uFreeBlockSerial(0),
      m_uLastSerial(0),
      m_pxSpareBlock(nullptr),
      m_xLockedHeld{nullptr, 0, 0, 0}
{
    m_xElementDivider.Init(uElementSize);
    KELTO_ASSERT(uElementSize >= sizeof(u_char*), "Elements are too small.");
    KELTO_ASSERT(szFile, "debug info for mempool missing - add __FILE__ and __LINE__ to constructor params");
    if (!m_szFile)
        m_szFile = __FILE__;
    if (m_iLine == 0)
        m_iLine = 369;
}

Kelto_MemPool::~Kelto_MemPool()
{
    while (m_pxHeadOfPoolList)
    {
        Kelto_MemPoolBlock* pxBlock = m_pxHeadOfPoolList;
        m_pxHeadOfPoolList = pxBlock->m_pxNext;
        ReleaseBlock(pxBlock);
    }
    ReleaseAddressOrder();
}

u32 Kelto_MemPool::UpperBound(std::uintptr_t uAddress) const
{
    u32 uLow = 0;
    u32 uCount = m_uNumBlocks;
    while (uCount > 0)
    {
        const u32 uHalf = uCount / 2;
        if (m_axByAddress[uLow + uHalf].m_uStart <= uAddress)
        {
            uLow += uHalf + 1;
            uCount -= uHalf + 1;
        }
        else
        {
            uCount = uHalf;
        }
    }
    return uLow;
}

bool Kelto_MemPool::AddToAddressOrder(Kelto_MemPoolBlock* pxBlock)
{
    if (m_uNumBlocks == m_uByAddressCapacity)
    {
        const u32 uCapacity = m_uByAddressCapacity ? m_uByAddressCapacity * 2 : 8;
        AddressEntry* axEntries = new (m_szFile, m_iLine, 0u) AddressEntry[uCapacity];
        if (!axEntries)
            return false;
        for (u32 i = 0; i < m_uNumBlocks; ++i)
            axEntries[i] = m_axByAddress[i];
        delete[] m_axByAddress;
        m_axByAddress = axEntries;
        m_uByAddressCapacity = uCapacity;
    }
    const u32 uIndex = UpperBound(reinterpret_cast<std::uintptr_t>(pxBlock->m_pucStorage));
    for (u32 i = m_uNumBlocks; i > uIndex; --i)
        m_axByAddress[i] = m_axByAddress[i - 1];
    m_axByAddress[uIndex] = {reinterpret_cast<std::uintptr_t>(pxBlock->m_pucStorage), pxBlock};
    ++m_uNumBlocks;
    return true;
}

void Kelto_MemPool::RemoveFromAddressOrder(u32 uIndex)
{
    for (u32 i = uIndex + 1; i < m_uNumBlocks; ++i)
        m_axByAddress[i - 1] = m_axByAddress[i];
    if (--m_uNumBlocks == 0)
        ReleaseAddressOrder();
}

void Kelto_MemPool::ReleaseAddressOrder()
{
    // An empty pool holds nothing, as before it had an address order: pools
    // that are never destroyed leave no block behind at exit.
    delete[] m_axByAddress;
    m_axByAddress = nullptr;
    m_uByAddressCapacity = 0;
    m_uNumBlocks = 0;
}

void Kelto_MemPool::ReleaseBlock(Kelto_MemPoolBlock* pxBlock)
{
    delete[] pxBlock->m_pucStorage;
    delete pxBlock;
}

void Kelto_MemPool::UnlinkAndReleaseBlock(Kelto_MemPoolBlock* pxBlock)
{
    Kelto_MemPoolBlock** ppxLink = &m_pxHeadOfPoolList;
    while (*ppxLink != pxBlock)
        ppxLink = &(*ppxLink)->m_pxNext;
    *ppxLink = pxBlock->m_pxNext;
    RemoveFromAddressOrder(UpperBound(reinterpret_cast<std::uintptr_t>(pxBlock->m_pucStorage)) - 1);
    if (pxBlock == m_pxFreeBlock)
        SetFreeBlockFrom(pxBlock->m_pxNext); // the blocks before it are full
    ReleaseBlock(pxBlock);
}

void Kelto_MemPool::MakeFreeBlock(Kelto_MemPoolBlock* pxBlock)
{
    StoreFreeHead();
    m_pxFreeBlock = pxBlock;
    m_uFreeBlockSerial = pxBlock->m_uSerial;
    Held() = {pxBlock->m_pucFreeListHead, reinterpret_cast<std::uintptr_t>(pxBlock->m_pucStorage), m_uElementsPerBlock,
              pxBlock->m_uNumAllocatedBlocks};
}

void Kelto_MemPool::SetFreeBlockFrom(Kelto_MemPoolBlock* pxFrom)
{
    StoreFreeHead();
    while (pxFrom && !pxFrom->m_pucFreeListHead)
        pxFrom = pxFrom->m_pxNext;
    if (pxFrom)
    {
        m_pxFreeBlock = nullptr; // its head and count are stored: none to store again
        MakeFreeBlock(pxFrom);
        return;
    }
    m_pxFreeBlock = nullptr;
    m_uFreeBlockSerial = 0;
    Held() = {nullptr, 0, 0, 0};
}

u32 Kelto_MemPool::GetNumBlocks() const
{
    return m_uNumBlocks;
}

bool Kelto_MemPool::Owns(const void* pMem) const
{
    Guard xLock(*this);
    const std::uintptr_t uMem = reinterpret_cast<std::uintptr_t>(pMem);
    const u32 uAbove = UpperBound(uMem);
    return uAbove > 0 && uMem - m_axByAddress[uAbove - 1].m_uStart < m_uBlockBytes;
}

void Kelto_MemPool::ForEachAllocated(void (*pfnVisit)(void* pElement, void* pContext), void* pContext)
{
    Guard xLock(*this);
    StoreFreeHead();
    bool* pbFree = m_uElementsPerBlock ? new (m_szFile, m_iLine, 0u) bool[m_uElementsPerBlock] : nullptr;
    if (!pbFree)
        return;
    for (Kelto_MemPoolBlock* pxBlock = m_pxHeadOfPoolList; pxBlock; pxBlock = pxBlock->m_pxNext)
    {
        for (u32 i = 0; i < m_uElementsPerBlock; ++i)
            pbFree[i] = false;
        for (u_char* pucFree = pxBlock->m_pucFreeListHead; pucFree; pucFree = ReadLink(pucFree))
            pbFree[static_cast<size_t>(pucFree - pxBlock->m_pucStorage) / m_uElementSize] = true;
        for (u32 i = 0; i < m_uElementsPerBlock; ++i)
            if (!pbFree[i])
                pfnVisit(pxBlock->m_pucStorage + static_cast<size_t>(i) * m_uElementSize, pContext);
    }
    delete[] pbFree;
}

void* Kelto_MemPool::AllocateElsewhere()
{
    // Both are calls in tail position: the way of a pool for one thread sets up no lock.
    return m_bLocked ? AllocateLocked() : AllocateUnlocked();
}

void* Kelto_MemPool::AllocateLocked()
{
    Guard xLock(*this);
    // The common case of a pool with a lock: the block allocation takes from has room.
    HeldBlock& rxHeld = m_xLockedHeld;
    u_char* pucElement = rxHeld.m_pucHead;
    if (!pucElement)
        return AllocateUnlocked();
    rxHeld.m_pucHead = ReadLink(pucElement);
    ++rxHeld.m_uCount;
    return pucElement;
}

void Kelto_MemPool::DeallocateElsewhere(void* pMem)
{
    if (m_bLocked)
        DeallocateLocked(pMem);
    else
        DeallocateUnlocked(pMem);
}

void Kelto_MemPool::DeallocateLocked(void* pMem)
{
    Guard xLock(*this);
    // The common case of a pool with a lock: an element of the block allocation
    // takes from, which needs no search.
    HeldBlock& rxHeld = m_xLockedHeld;
    if (m_xElementDivider.QuotientOrAbove(reinterpret_cast<std::uintptr_t>(pMem) - rxHeld.m_uStart) >= rxHeld.m_uEnd)
    {
        DeallocateUnlocked(pMem);
        return;
    }
    u_char* pucMem = static_cast<u_char*>(pMem);
    WriteLink(pucMem, rxHeld.m_pucHead);
    rxHeld.m_pucHead = pucMem;
    if (--rxHeld.m_uCount == 0)
        OnBlockEmptied(m_pxFreeBlock);
}

void Kelto_MemPool::DeallocateUnlocked(void* pMem)
{
    const std::uintptr_t uMem = reinterpret_cast<std::uintptr_t>(pMem);
    std::uintptr_t uOffset = uMem - Held().m_uStart;
    if (m_pxFreeBlock && uOffset < m_uBlockBytes)
    {
        // In the block allocation takes from, but between elements: the
        // test before this took every element of it.
        ReportBadRelease(m_pxFreeBlock);
        return;
    }
    // The last block in address order whose storage starts at or below the
    // element, found in steps that depend on the block count alone.
    Kelto_MemPoolBlock* pxBlock = nullptr;
    if (m_uNumBlocks != 0)
    {
        const AddressEntry* pxBase = m_axByAddress;
        for (u32 uCount = m_uNumBlocks; uCount > 1;)
        {
            const u32 uHalf = uCount / 2;
            pxBase = pxBase[uHalf].m_uStart <= uMem ? pxBase + uHalf : pxBase;
            uCount -= uHalf;
        }
        pxBlock = pxBase->m_pxBlock;
        uOffset = uMem - pxBase->m_uStart;
    }
    if (!pxBlock || m_xElementDivider.QuotientOrAbove(uOffset) >= m_uElementsPerBlock)
    {
        ReportBadRelease(pxBlock && uOffset < m_uBlockBytes ? pxBlock : nullptr);
        return;
    }
    u_char* pucMem = static_cast<u_char*>(pMem);
    WriteLink(pucMem, pxBlock->m_pucFreeListHead);
    pxBlock->m_pucFreeListHead = pucMem;
    // Counted before the block may become the one allocation takes from,
    // whose count the pool then holds.
    const u32 uLeft = --pxBlock->m_uNumAllocatedBlocks;
    // Rarely true: allocation fills the newest blocks first.
    if (pxBlock->m_uSerial > m_uFreeBlockSerial)
        MakeFreeBlock(pxBlock);
    if (uLeft == 0)
        OnBlockEmptied(pxBlock);
}

void* Kelto_MemPool::AllocateUnlocked()
{
    // Here only when the block allocation takes from is full, or there is none.
    if (m_pxFreeBlock)
        SetFreeBlockFrom(m_pxFreeBlock->m_pxNext);
    if (!m_pxFreeBlock && !AddBlock())
        return nullptr;
    HeldBlock& rxHeld = Held();
    u_char* pucElement = rxHeld.m_pucHead;
    rxHeld.m_pucHead = ReadLink(pucElement);
    ++rxHeld.m_uCount;
    return pucElement;
}

bool Kelto_MemPool::AddBlock()
{
    // Every block is full: a new one goes to the head of the list.
    size_t uBytes = 0;
    if (m_uElementSize < sizeof(u_char*) || !StorageSize(m_uElementSize, m_uElementsPerBlock, uBytes))
    {
        KELTO_ASSERT(false, "Out of memory!");
        return false;
    }
    Kelto_MemPoolBlock* pxBlock = new (m_szFile, m_iLine, 0u) Kelto_MemPoolBlock;
    u_char* pucStorage = pxBlock ? new (m_szFile, m_iLine, 0u) u_char[uBytes] : nullptr;
    if (pxBlock)
        pxBlock->m_pucStorage = pucStorage;
    if (!pxBlock || !pucStorage || !AddToAddressOrder(pxBlock))
    {
        KELTO_ASSERT(false, "Out of memory!");
        delete[] pucStorage;
        delete pxBlock;
        return false;
    }
    pxBlock->m_pucFreeListHead = LinkElements(pucStorage, m_uElementSize, m_uElementsPerBlock);
    pxBlock->m_uNumAllocatedBlocks = 0;
    pxBlock->m_pxNext = m_pxHeadOfPoolList;
    pxBlock->m_uSerial = ++m_uLastSerial;
    pxBlock->m_uRoundsUnused = 0;
    m_pxHeadOfPoolList = pxBlock;
    MakeFreeBlock(pxBlock); // every other block is full: there is no head to store
    return true;
}

void Kelto_MemPool::ReportBadRelease(const Kelto_MemPoolBlock* pxBlock)
{
    // A pointer inside a block but between elements must not be linked: it
    // would corrupt two elements later.
    if (pxBlock)
    {
        KELTO_ASSERT(false, "Pointer not on element boundary!");
    }
    else
    {
        KELTO_ASSERT(false, "Element not found in memory pool!");
    }
}

void Kelto_MemPool::OnBlockEmptied(Kelto_MemPoolBlock* pxBlock)
{
    // The blocks in the list with no element out are this one and the spare,
    // if one is kept: elements are still out exactly when other blocks remain.
    Kelto_MemPoolBlock* pxSpare = SpareOtherThan(pxBlock);
    const bool bOthersInUse = m_uNumBlocks > 1u + (pxSpare ? 1u : 0u);
    if (m_bKeepSpareBlock && bOthersInUse && !pxSpare)
    {
        m_pxSpareBlock = pxBlock;
        return;
    }
    if (m_pxSpareBlock == pxBlock)
        m_pxSpareBlock = nullptr;
    // The last element of the pool: the spare goes too.
    if (pxSpare && !bOthersInUse)
    {
        m_pxSpareBlock = nullptr;
        UnlinkAndReleaseBlock(pxSpare);
    }
    UnlinkAndReleaseBlock(pxBlock);
}

u32 Kelto_MemPool::GetNumAllocated() const
{
    Guard xLock(*this);
    u32 uCount = 0;
    for (const Kelto_MemPoolBlock* pxBlock = m_pxHeadOfPoolList; pxBlock; pxBlock = pxBlock->m_pxNext)
        uCount += CountOf(pxBlock);
    return uCount;
}

void Kelto_MemPool::Reset()
{
    if (!m_pxHeadOfPoolList)
        return;
    // Counted over every block: a kept spare at the head must not hide elements still out.
    const u32 uNumAllocated = GetNumAllocated();
    KELTO_ASSERTF(!uNumAllocated,
                  "Resetting a non-empty pool! Must clear up allocations before reset! NumberOfAllocatedBlocks: %u",
                  uNumAllocated);
    if (uNumAllocated)
        return;
    ReleaseAll();
}

void Kelto_MemPool::ForgetFreeBlocks()
{
    m_pxSpareBlock = nullptr;
    m_pxFreeBlock = nullptr;
    Held() = {nullptr, 0, 0, 0};
    m_uFreeBlockSerial = 0;
}

void Kelto_MemPool::ReleaseAll()
{
    Guard xLock(*this);
    while (m_pxHeadOfPoolList)
    {
        Kelto_MemPoolBlock* pxBlock = m_pxHeadOfPoolList;
        m_pxHeadOfPoolList = pxBlock->m_pxNext;
        ReleaseBlock(pxBlock);
    }
    ReleaseAddressOrder();
    ForgetFreeBlocks();
}

void Kelto_MemPool::ReturnAll(u32 uRoundsKept)
{
    Guard xLock(*this);
    StoreFreeHead();
    Kelto_MemPoolBlock** ppxLink = &m_pxHeadOfPoolList;
    while (Kelto_MemPoolBlock* pxBlock = *ppxLink)
    {
        pxBlock->m_uRoundsUnused = pxBlock->m_uNumAllocatedBlocks ? 0 : pxBlock->m_uRoundsUnused + 1;
        if (pxBlock->m_uRoundsUnused > uRoundsKept)
        {
            *ppxLink = pxBlock->m_pxNext;
            RemoveFromAddressOrder(UpperBound(reinterpret_cast<std::uintptr_t>(pxBlock->m_pucStorage)) - 1);
            ReleaseBlock(pxBlock);
            continue;
        }
        pxBlock->m_pucFreeListHead = LinkElements(pxBlock->m_pucStorage, m_uElementSize, m_uElementsPerBlock);
        pxBlock->m_uNumAllocatedBlocks = 0;
        ppxLink = &pxBlock->m_pxNext;
    }
    // Every block is empty now: allocation starts at the newest, as in a pool that grew afresh.
    ForgetFreeBlocks();
    if (m_pxHeadOfPoolList)
        MakeFreeBlock(m_pxHeadOfPoolList);
}
