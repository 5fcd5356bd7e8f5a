#ifndef KELTO_MEMPOOL_H
#define KELTO_MEMPOOL_H

// Pools of equal-sized elements. Elements come from blocks that are taken
// from the tracked allocator as a whole, so handing out and returning an
// element never reaches the allocator.

#include <cstdint>
#include <cstring>

#include "kelto/independent/core/kelto_exactdivider.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

// One block of a fixed number of elements; never grows. Takes no lock.
class Kelto_FixedMemPool
{
public:
    Kelto_FixedMemPool(u32 uElementSize, u32 uNumElements, void* pBuffer = nullptr);
    ~Kelto_FixedMemPool();
    Kelto_FixedMemPool(const Kelto_FixedMemPool&) = delete;
    Kelto_FixedMemPool& operator=(const Kelto_FixedMemPool&) = delete;

    void* Allocate();
    void Deallocate(void* pMem);

    u32 GetNumAllocated() const { return m_uNumAllocated; }
    u32 GetElementSize() const { return m_uElementSize; }
    u32 GetNumElements() const { return m_uNumElements; }

private:
    u_char* m_pucPool;
    u_char* m_pucFreeListHead;
    bool m_bOwnsStorage;
    u32 m_uElementSize;
    u32 m_uNumElements;
    u32 m_uNumAllocated;
    bool* m_pbAllocatedElement;
    Kelto_ExactDivider m_xElementDivider; // element offset to index, checked on release
};

struct Kelto_MemPoolBlock
{
    u_char* m_pucStorage;
    u_char* m_pucFreeListHead;
    u32 m_uNumAllocatedBlocks;
    Kelto_MemPoolBlock* m_pxNext;
    // Blocks made later have higher serials: the list runs from the highest down.
    u64 m_uSerial;
    // Rounds of ReturnAll in a row that found no element of this block out.
    u32 m_uRoundsUnused;
};

// Growable, thread-safe pool: a list of blocks, the newest first. A block is
// added when all are full and released as soon as its last element returns.
// Two options serve pools that hand out and take back many elements a frame
// from one thread: SINGLE_THREAD takes no lock, and KEEP_SPARE_BLOCK keeps one
// emptied block while other elements are out, so that a count going to and
// fro across a block boundary does not add and release a block each time.
// Either way an emptied pool holds no memory, but for the blocks ReturnAll keeps.
class Kelto_MemPool
{
public:
    enum Options
    {
        OPTION_SINGLE_THREAD = 1,
        OPTION_KEEP_SPARE_BLOCK = 2,
    };
    Kelto_MemPool(u32 uElementsPerBlock, u32 uElementSize, const char* szFile, int iLine, u32 uOptions = 0);
    ~Kelto_MemPool();
    Kelto_MemPool(const Kelto_MemPool&) = delete;
    Kelto_MemPool& operator=(const Kelto_MemPool&) = delete;

    // Inline for a pool of one thread; a pool with a lock never passes the
    // inline test (the state it reads stays empty) and takes the lock out of
    // line.
    inline void* Allocate();
    inline void Deallocate(void* pMem);
    void Reset();
    // Releases every block whether or not elements are still out, for users that drop every
    // element they hold at once: one release per block instead of one per element. What was
    // handed out must not be touched after.
    void ReleaseAll();
    // Takes every element back at once, as ReleaseAll does, but keeps the blocks for users that
    // fill the pool again each round (a frame): a round allocates nothing while it needs no more
    // than an earlier one. A block goes once uRoundsKept rounds in a row found nothing of it out.
    void ReturnAll(u32 uRoundsKept);

    bool IsEmpty() const { return m_pxHeadOfPoolList == nullptr; }
    // Elements handed out and not yet returned, counted over the blocks.
    u32 GetNumAllocated() const;
    u32 GetElementSize() const { return m_uElementSize; }
    u32 GetElementsPerBlock() const { return m_uElementsPerBlock; }
    u32 GetNumBlocks() const;
    // Whether the address lies inside one of the pool's blocks, handed out or not; whether
    // it starts an element is not asked.
    bool Owns(const void* pMem) const;
    // Calls pfnVisit for every element handed out and not yet returned, block
    // by block. The visitor must not allocate from or release to this pool.
    void ForEachAllocated(void (*pfnVisit)(void* pElement, void* pContext), void* pContext);

private:
    // Takes the pool's lock unless the pool is for one thread only.
    class Guard
    {
    public:
        explicit Guard(const Kelto_MemPool& rxPool) : m_pxMutex(rxPool.m_bLocked ? &rxPool.m_xMutex : nullptr)
        {
            if (m_pxMutex)
                m_pxMutex->Lock();
        }
        ~Guard()
        {
            if (m_pxMutex)
                m_pxMutex->Unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Kelto_Mutex* m_pxMutex;
    };
    // No block is the free, spare or held one any more: after every block went or was emptied.
    void ForgetFreeBlocks();

    // Allocations and releases the inline test does not take: every one of
    // a pool with a lock, else those that need another block (or a bad one).
    void* AllocateElsewhere();
    void DeallocateElsewhere(void* pMem);
    void* AllocateLocked();
    void DeallocateLocked(void* pMem);
    // The same under the caller's lock, or with none.
    void* AllocateUnlocked();
    void DeallocateUnlocked(void* pMem);
    // Every block is full, or there is none: a new one becomes the block
    // allocation takes from.
    bool AddBlock();
    // The first block from pxFrom on whose free list is not empty.
    void SetFreeBlockFrom(Kelto_MemPoolBlock* pxFrom);
    void MakeFreeBlock(Kelto_MemPoolBlock* pxBlock);
    // The state of the block allocation takes from, held in the pool while
    // it is that block: its free-list head (null when it is full or there is
    // none), where its storage starts, the end of its element indices (0 for
    // none, so that no release is taken as one to it) and its elements out.
    struct HeldBlock
    {
        u_char* m_pucHead;
        std::uintptr_t m_uStart;
        u32 m_uEnd;
        u32 m_uCount;
    };
    // A pool with a lock holds it apart from what the inline paths read.
    HeldBlock& Held() { return m_bLocked ? m_xLockedHeld : m_xHeld; }
    const HeldBlock& Held() const { return m_bLocked ? m_xLockedHeld : m_xHeld; }
    // Brings the free block's own free-list head and count up to date.
    void StoreFreeHead()
    {
        if (m_pxFreeBlock)
        {
            m_pxFreeBlock->m_pucFreeListHead = Held().m_pucHead;
            m_pxFreeBlock->m_uNumAllocatedBlocks = Held().m_uCount;
        }
    }
    // Elements out of a block, whether or not allocation takes from it.
    u32 CountOf(const Kelto_MemPoolBlock* pxBlock) const
    {
        return pxBlock == m_pxFreeBlock ? Held().m_uCount : pxBlock->m_uNumAllocatedBlocks;
    }
    void OnBlockEmptied(Kelto_MemPoolBlock* pxBlock);
    // The kept spare other than pxBlock, null when there is none.
    Kelto_MemPoolBlock* SpareOtherThan(const Kelto_MemPoolBlock* pxBlock) const
    {
        return m_pxSpareBlock && m_pxSpareBlock != pxBlock && CountOf(m_pxSpareBlock) == 0
                   ? m_pxSpareBlock
                   : nullptr;
    }
    void ReportBadRelease(const Kelto_MemPoolBlock* pxBlock);
    static u_char* ReadLink(const u_char* pucElement)
    {
        u_char* pucNext;
        std::memcpy(&pucNext, pucElement, sizeof(pucNext));
        return pucNext;
    }
    static void WriteLink(u_char* pucElement, u_char* pucNext) { std::memcpy(pucElement, &pucNext, sizeof(pucNext)); }

    void ReleaseBlock(Kelto_MemPoolBlock* pxBlock);
    void UnlinkAndReleaseBlock(Kelto_MemPoolBlock* pxBlock);
    // Index of the first block, in address order, whose storage starts above
    // the address.
    u32 UpperBound(std::uintptr_t uAddress) const;
    bool AddToAddressOrder(Kelto_MemPoolBlock* pxBlock);
    void RemoveFromAddressOrder(u32 uIndex);
    void ReleaseAddressOrder();

    // A block by the address its storage starts at; the start is kept beside
    // the block so that a search reads no block header.
    struct AddressEntry
    {
        std::uintptr_t m_uStart;
        Kelto_MemPoolBlock* m_pxBlock;
    };

    // What every allocation and release reads comes first, within one cache
    // line of a pool that starts on one.
    //
    // The block allocation takes from, held here while it is that block (the
    // block's own head and count are brought up to date when another block
    // takes its place, or before a walk): handing out and taking back an
    // element then touches no block header, as a single free list would.
    // Always empty in a pool with a lock, which holds it in m_xLockedHeld:
    // the inline paths, which take no lock, then read nothing that another
    // thread writes.
    HeldBlock m_xHeld;
    // An element offset from a block's start to its index; anything but an
    // element's offset gives an index no block has.
    Kelto_ExactDivider m_xElementDivider;
    bool m_bLocked;
    bool m_bKeepSpareBlock;
    // The block allocation takes from: every block before it in the list is
    // full, and so may it be (the allocation after the one that filled it
    // looks further). Null when every block is full. The list is ordered by
    // serial, so a release makes its block this one exactly when that
    // block's serial is higher.
    Kelto_MemPoolBlock* m_pxFreeBlock;
    std::uintptr_t m_uBlockBytes;

    Kelto_MemPoolBlock* m_pxHeadOfPoolList;
    // Every block again, ordered by storage address: a released element finds
    // its block by a binary search rather than a walk of the list.
    AddressEntry* m_axByAddress;
    u32 m_uNumBlocks;
    u32 m_uByAddressCapacity;
    u32 m_uElementsPerBlock;
    u32 m_uElementSize;
    const char* m_szFile;
    int m_iLine;
    u64 m_uFreeBlockSerial; // the free block's serial, 0 for none
    u64 m_uLastSerial;
    // The emptied block kept (KEEP_SPARE_BLOCK), null when none. Allocation
    // leaves it set when it takes from that block: it is the spare only
    // while its count is 0, which is asked when another block empties.
    Kelto_MemPoolBlock* m_pxSpareBlock;
    HeldBlock m_xLockedHeld;
    mutable Kelto_Mutex m_xMutex; // also taken by the walks that only read
};

inline void* Kelto_MemPool::Allocate()
{
    u_char* pucElement = m_xHeld.m_pucHead;
    if (__builtin_expect(!pucElement, 0))
        return AllocateElsewhere();
    m_xHeld.m_pucHead = ReadLink(pucElement);
    ++m_xHeld.m_uCount;
    return pucElement;
}

inline void Kelto_MemPool::Deallocate(void* pMem)
{
    // Inline only for the block allocation takes from: no search, and the
    // element goes on the free list held here. One compare asks both that
    // the address is in that block and that it starts an element.
    const u64 uIndex = m_xElementDivider.QuotientOrAbove(reinterpret_cast<std::uintptr_t>(pMem) - m_xHeld.m_uStart);
    if (__builtin_expect(uIndex >= m_xHeld.m_uEnd, 0))
    {
        DeallocateElsewhere(pMem);
        return;
    }
    u_char* pucMem = static_cast<u_char*>(pMem);
    WriteLink(pucMem, m_xHeld.m_pucHead);
    m_xHeld.m_pucHead = pucMem;
    if (__builtin_expect(--m_xHeld.m_uCount == 0, 0))
        OnBlockEmptied(m_pxFreeBlock);
}

template <typename T> class Kelto_HandleMemPool;
template <typename T> class Kelto_HandleMemPool_Iterator;

template <typename T> struct Kelto_HandleMemPoolBlock
{
    T* m_pxElements;
    Kelto_TrackingHandleList* m_pxHandleList;
    int m_iBaseHandle;
    Kelto_HandleMemPoolBlock* m_pxNext;
};

// Hands out integer handles instead of pointers. Blocks are only released by
// Clear, so a handle keeps its number for the pool's life. Takes no lock.
template <typename T> class Kelto_HandleMemPool
{
public:
    typedef Kelto_HandleMemPoolBlock<T> Block;

    Kelto_HandleMemPool(int iElementsPerBlock, int iBaseHandle)
        : m_pxHead(nullptr), m_iElementsPerBlock(iElementsPerBlock > 0 ? iElementsPerBlock : 1), m_iBaseHandle(iBaseHandle)
    {
    }
    ~Kelto_HandleMemPool() { Clear(); }
    Kelto_HandleMemPool(const Kelto_HandleMemPool&) = delete;
    Kelto_HandleMemPool& operator=(const Kelto_HandleMemPool&) = delete;

    int AllocateHandle()
    {
        for (Block* pxBlock = m_pxHead; pxBlock; pxBlock = pxBlock->m_pxNext)
        {
            int iLocal;
            if (pxBlock->m_pxHandleList->AllocateHandle(iLocal))
                return pxBlock->m_iBaseHandle + iLocal;
        }
        // The lowest base that no block uses yet.
        int iBase = m_iBaseHandle;
        for (Block* pxBlock = m_pxHead; pxBlock;)
        {
            if (pxBlock->m_iBaseHandle == iBase)
            {
                iBase += m_iElementsPerBlock;
                pxBlock = m_pxHead;
            }
            else
            {
                pxBlock = pxBlock->m_pxNext;
            }
        }
        Block* pxBlock = KELTO_NEW Block;
        if (pxBlock)
        {
            pxBlock->m_pxElements = KELTO_NEW T[m_iElementsPerBlock];
            pxBlock->m_pxHandleList = KELTO_NEW Kelto_TrackingHandleList(m_iElementsPerBlock);
        }
        if (!pxBlock || !pxBlock->m_pxElements || !pxBlock->m_pxHandleList ||
            pxBlock->m_pxHandleList->GetCapacity() != m_iElementsPerBlock)
        {
            KELTO_ASSERT(false, "Out of memory!");
            if (pxBlock)
            {
                delete[] pxBlock->m_pxElements;
                delete pxBlock->m_pxHandleList;
                delete pxBlock;
            }
            return KELTO_INVALID_HANDLE;
        }
        pxBlock->m_iBaseHandle = iBase;
        pxBlock->m_pxNext = m_pxHead;
        m_pxHead = pxBlock;
        int iLocal;
        pxBlock->m_pxHandleList->AllocateHandle(iLocal);
        return iBase + iLocal;
    }

    void FreeHandle(int iHandle)
    {
        if (iHandle == KELTO_INVALID_HANDLE)
        {
            KELTO_ASSERT(false, "Invalid handle");
            return;
        }
        Block* pxBlock = FindBlock(iHandle);
        if (!pxBlock)
        {
            KELTO_ASSERT(false, "Handle does not correspond to any in list");
            return;
        }
        pxBlock->m_pxHandleList->FreeHandle(iHandle - pxBlock->m_iBaseHandle);
    }

    T* GetElementFromHandle(int iHandle) const
    {
        if (iHandle == KELTO_INVALID_HANDLE)
        {
            KELTO_ASSERT(false, "Invalid handle");
            return nullptr;
        }
        Block* pxBlock = FindBlock(iHandle);
        if (!pxBlock)
        {
            KELTO_ASSERT(false, "Handle does not correspond to any in list");
            return nullptr;
        }
        const int iLocal = iHandle - pxBlock->m_iBaseHandle;
        KELTO_ASSERT(pxBlock->m_pxHandleList->IsValidHandle(iLocal), "Bad handle in tracking handle pool!");
        if (!pxBlock->m_pxHandleList->IsValidHandle(iLocal) || !pxBlock->m_pxHandleList->IsActiveHandle(iLocal))
            return nullptr;
        return &pxBlock->m_pxElements[iLocal];
    }

    void Clear()
    {
        while (m_pxHead)
        {
            Block* pxBlock = m_pxHead;
            m_pxHead = pxBlock->m_pxNext;
            delete[] pxBlock->m_pxElements;
            delete pxBlock->m_pxHandleList;
            delete pxBlock;
        }
    }

    void GetIterator(Kelto_HandleMemPool_Iterator<T>& xIterator) { xIterator.Attach(this); }

private:
    friend class Kelto_HandleMemPool_Iterator<T>;

    Block* FindBlock(int iHandle) const
    {
        for (Block* pxBlock = m_pxHead; pxBlock; pxBlock = pxBlock->m_pxNext)
        {
            // Compared as a difference: a base near the top of the int range must not overflow.
            if (iHandle >= pxBlock->m_iBaseHandle &&
                static_cast<s64>(iHandle) - pxBlock->m_iBaseHandle < m_iElementsPerBlock)
                return pxBlock;
        }
        return nullptr;
    }

    Block* m_pxHead;
    int m_iElementsPerBlock;
    int m_iBaseHandle;
};

// Blocks from the newest to the oldest; within a block the allocated handles
// from the last list position to the first. Freeing the current handle moves
// an already visited one into its place, so nothing is skipped.
template <typename T> class Kelto_HandleMemPool_Iterator
{
public:
    typedef Kelto_HandleMemPoolBlock<T> Block;

    Kelto_HandleMemPool_Iterator() : m_pxPool(nullptr), m_pxBlock(nullptr), m_iCurrentHandle(-1), m_pxCurrent(nullptr) {}

    void First()
    {
        m_pxBlock = m_pxPool ? m_pxPool->m_pxHead : nullptr;
        SettleOnBlock(true);
    }
    bool IsFinished() const { return !m_pxBlock || m_xHandleIterator.IsFinished(); }
    T* GetCurrent() const { return m_pxCurrent; }
    int GetCurrentHandle() const { return m_pxBlock ? m_pxBlock->m_iBaseHandle + m_iCurrentHandle : KELTO_INVALID_HANDLE; }
    void Next()
    {
        if (!m_pxBlock)
            return;
        m_xHandleIterator.Previous();
        if (m_xHandleIterator.IsFinished())
        {
            m_pxBlock = m_pxBlock->m_pxNext;
            SettleOnBlock(true);
        }
        else
        {
            SettleOnBlock(false);
        }
    }

private:
    friend class Kelto_HandleMemPool<T>;
    void Attach(Kelto_HandleMemPool<T>* pxPool)
    {
        m_pxPool = pxPool;
        m_pxBlock = pxPool->m_pxHead;
        m_iCurrentHandle = -1;
        m_pxCurrent = nullptr;
    }
    void SettleOnBlock(bool bRestart)
    {
        for (;;)
        {
            if (!m_pxBlock)
            {
                m_iCurrentHandle = -1;
                m_pxCurrent = nullptr;
                return;
            }
            if (bRestart)
            {
                m_pxBlock->m_pxHandleList->GetIterator(m_xHandleIterator);
                m_xHandleIterator.StartAtEnd();
            }
            if (!m_xHandleIterator.IsFinished())
            {
                m_iCurrentHandle = m_xHandleIterator.GetCurrent();
                m_pxCurrent = &m_pxBlock->m_pxElements[m_iCurrentHandle];
                return;
            }
            m_pxBlock = m_pxBlock->m_pxNext;
            bRestart = true;
        }
    }

    Kelto_HandleMemPool<T>* m_pxPool;
    Block* m_pxBlock;
    Kelto_HandleList_Iterator m_xHandleIterator;
    int m_iCurrentHandle;
    T* m_pxCurrent;
};

#endif
