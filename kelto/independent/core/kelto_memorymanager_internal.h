#ifndef KELTO_MEMORYMANAGER_INTERNAL_H
#define KELTO_MEMORYMANAGER_INTERNAL_H

// The tracking allocator's records, shared by the manager, its reports and the
// tests that construct a manager of their own to inspect it. Engine code uses
// only kelto_memorymanager.h.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelto/independent/core/kelto_exactdivider.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"

// One per live block. Sized by the platform's pointer width: on x86-64 the
// addresses, sizes and the chain links are 8 bytes each.
struct Kelto_MemoryNode
{
    void* m_pRawAddress;
    std::size_t m_uActualSize; // requested size plus the alignment
    const char* m_szFile;      // the caller's text, kept by pointer
    u32 m_uInfo;               // packed: see Kelto_MemoryNode_PackInfo
    u32 m_uPlatformFlags;
    Kelto_MemoryNode* m_pxNext;
    // The link that points at this node (its bucket head or the m_pxNext of
    // the node before it): a release unlinks its node without walking the
    // chain.
    Kelto_MemoryNode** m_ppxPrevious;
};

// Packed word: alignment shift in bits 0-4, kind in 5-7, line in 8-20 (clamped
// to 8191), frame in 21-30 (clamped to 1023), tracked flag in bit 31.
enum
{
    KELTO_MEMNODE_MAX_LINE = 8191,
    KELTO_MEMNODE_MAX_FRAME = 1023,
};
inline u32 Kelto_MemoryNode_PackInfo(u32 uAlignmentShift, u32 uType, u32 uLine, u32 uFrame, bool bTracked)
{
    if (uLine > KELTO_MEMNODE_MAX_LINE)
        uLine = KELTO_MEMNODE_MAX_LINE;
    if (uFrame > KELTO_MEMNODE_MAX_FRAME)
        uFrame = KELTO_MEMNODE_MAX_FRAME;
    return (uAlignmentShift & 31u) | ((uType & 7u) << 5) | (uLine << 8) | (uFrame << 21) | (bTracked ? 0x80000000u : 0u);
}
inline u32 Kelto_MemoryNode_GetAlignmentShift(const Kelto_MemoryNode& xNode) { return xNode.m_uInfo & 31u; }
inline u32 Kelto_MemoryNode_GetType(const Kelto_MemoryNode& xNode) { return (xNode.m_uInfo >> 5) & 7u; }
inline u32 Kelto_MemoryNode_GetLine(const Kelto_MemoryNode& xNode) { return (xNode.m_uInfo >> 8) & 8191u; }
inline u32 Kelto_MemoryNode_GetFrame(const Kelto_MemoryNode& xNode) { return (xNode.m_uInfo >> 21) & 1023u; }
inline bool Kelto_MemoryNode_IsTracked(const Kelto_MemoryNode& xNode) { return (xNode.m_uInfo & 0x80000000u) != 0; }
inline std::size_t Kelto_MemoryNode_GetAlignment(const Kelto_MemoryNode& xNode)
{
    const u32 uShift = Kelto_MemoryNode_GetAlignmentShift(xNode);
    return uShift ? (static_cast<std::size_t>(1) << uShift) : 0;
}
std::size_t Kelto_MemoryNode_GetReportedSize(const Kelto_MemoryNode& xNode);
// Source-file text of blocks that were live, without a location, when the
// program's own static initialisation began (see MarkStartupBlocks).
extern const char* const g_szKeltoMemoryStartupFile;
// Source-file text of blocks that the runtime's own code (the standard
// library, shared libraries) asked for through the location-less operators.
extern const char* const g_szKeltoMemoryRuntimeFile;
// Neither kind is a leak of the program: their owners may be objects of
// shared libraries, which are destroyed after the manager.
inline bool Kelto_MemoryNode_IsStartupBlock(const Kelto_MemoryNode& xNode)
{
    return xNode.m_szFile == g_szKeltoMemoryStartupFile || xNode.m_szFile == g_szKeltoMemoryRuntimeFile;
}
// The raw address rounded up to the alignment (unchanged for a shift of 0):
// without a branch, as every release compares it along one bucket's chain.
inline void* Kelto_MemoryNode_GetReportedAddress(const Kelto_MemoryNode& xNode)
{
    const std::uintptr_t uMask = (static_cast<std::uintptr_t>(1) << Kelto_MemoryNode_GetAlignmentShift(xNode)) - 1;
    return reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(xNode.m_pRawAddress) + uMask) & ~uMask);
}

// Reports found while the manager's lock is held are collected here and made
// after it is released, so that the assertion and log-file services (which
// may allocate, and take locks of their own) never run inside it.
struct Kelto_MemoryReport
{
    enum : u32
    {
        RECURSIVE = 1u << 0,
        CANNOT_BE_ALIGNED = 1u << 1,
        UNEXPECTED_CASE = 1u << 2,
        SIZE_WRAP = 1u << 3,
        CEILING = 1u << 4,
        OUT_OF_MEMORY = 1u << 5,
        NO_NODE = 1u << 6,
        UNSUPPORTED_ALIGNMENT = 1u << 7,
        SHIFT_BITS = 1u << 8,
        TYPE_BITS = 1u << 9,
        UNKNOWN_ADDRESS = 1u << 10,
        MISMATCH = 1u << 11,
        POOL_OUT_OF_MEMORY = 1u << 12,
        POOL_BOUNDARY = 1u << 13,
        POOL_NOT_FOUND = 1u << 14,
    };
    // Only these two are set up front: the allocator fills the other fields
    // before it raises the report that reads them, so the common path (no
    // report) stores nothing else.
    u32 m_uPending = 0;
    const void* m_pCaller = nullptr; // return address when the caller gave no location
    std::size_t m_uSize;
    std::size_t m_uActualSize;
    std::size_t m_uCurrentBytes;
    std::size_t m_uAlignment;
    std::size_t m_uAlignmentShift;
    int m_iType;
    const char* m_szFile; // caller's location
    int m_iLine;
    const char* m_szNodeFile; // allocation site of a mismatched block
    u32 m_uNodeLine;
    int m_iNodeType;
};
void Kelto_MemoryReport_Emit(const Kelto_MemoryReport& xReport);

// For tests: the text of the last report made on the calling thread and the
// number of reports made on it.
const char* Kelto_MemoryManagement_GetLastReportForTest();
u32 Kelto_MemoryManagement_GetReportCountForTest();

// Growable pool of equal-sized elements for the nodes. Its blocks come from the
// raw heap, never through the tracked entry points.
//
// A process may hold millions of records in hundreds of blocks, so neither
// operation walks the blocks: the blocks with a free element form a list of
// their own whose head serves every acquire, and a released element finds its
// block by a binary search of the blocks ordered by address.
class Kelto_MemoryNodePool
{
public:
    void Create(u32 uElementsPerBlock, u32 uElementSize);
    void Destroy();
    // Both sit on every allocation and release of the process: the common
    // case (the head of the free list serves) is inline, the rest out of line.
    void* Acquire(Kelto_MemoryReport& xReport)
    {
        Block* pxBlock = m_pxFreeBlocks;
        if (__builtin_expect(pxBlock != nullptr, 1))
        {
            void* pElement = pxBlock->m_pFreeHead;
            std::memcpy(&pxBlock->m_pFreeHead, pElement, sizeof(void*));
            ++pxBlock->m_uNumAllocated;
            if (__builtin_expect(!pxBlock->m_pFreeHead, 0))
                UnlinkFree(pxBlock);
            return pElement;
        }
        return AcquireSlow(xReport);
    }
    void Release(void* pElement, Kelto_MemoryReport& xReport)
    {
        Block* pxBlock = m_pxFreeBlocks;
        if (__builtin_expect(pxBlock && pxBlock->m_uNumAllocated > 1, 1))
        {
            const std::uintptr_t uOffset =
                reinterpret_cast<std::uintptr_t>(pElement) - reinterpret_cast<std::uintptr_t>(pxBlock->m_pcElements);
            if (uOffset < m_uArrayBytes && IsOnElementBoundary(static_cast<u32>(uOffset)))
            {
                std::memcpy(pElement, &pxBlock->m_pFreeHead, sizeof(void*));
                pxBlock->m_pFreeHead = pElement;
                --pxBlock->m_uNumAllocated;
                return;
            }
        }
        ReleaseSlow(pElement, xReport);
    }
    u32 GetNumBlocks() const { return m_uNumBlocks; }

private:
    bool IsOnElementBoundary(u32 uOffset) const { return m_xElementDivider.IsMultiple(uOffset); }
    struct Block
    {
        u8* m_pcElements;
        void* m_pFreeHead;
        u32 m_uNumAllocated;
        Block* m_pxNextFree; // list of the blocks with a free element
        Block* m_pxPreviousFree;
    };
    void* AcquireSlow(Kelto_MemoryReport& xReport);
    void ReleaseSlow(void* pElement, Kelto_MemoryReport& xReport);
    void UnlinkFree(Block* pxBlock);
    void LinkFree(Block* pxBlock);
    // Index of the first block whose elements start above the address.
    u32 UpperBound(std::uintptr_t uAddress) const;

    Block* m_pxFreeBlocks = nullptr;
    Block** m_apxBlocks = nullptr; // every block, ordered by element address
    u32 m_uNumBlocks = 0;
    u32 m_uBlockCapacity = 0;
    u32 m_uElementsPerBlock = 0;
    u32 m_uElementSize = 0;
    u32 m_uArrayBytes = 0; // elements per block times element size, checked at Create
    Kelto_ExactDivider m_xElementDivider;
};

// Live nodes by reported address, beside the buckets: a release, a kind check
// and a query reach the block's node at once instead of walking its bucket's
// chain, which holds 32 nodes on average once a million blocks are live. The
// buckets still hold every node (the reports and the shutdown walk them).
//
// Open addressing with linear probing, kept at most three quarters full (8
// bytes a slot: 11 to 21 bytes a live block as blocks are added); a slot is one
// word: the node's address in bits 3-47 (nodes are 8-byte aligned and below
// 2^48 on this platform), 16 more bits of the address's hash in bits 48-63,
// so that a probe of another block rarely reads its node, and in bits 0-2 the
// distance from its first choice (7 for 7 or more), so that a removal closes
// the gap without reading nodes. Empty slots are 0. The table is mapped from
// the system directly: its growing and shrinking tables are large blocks whose
// release would make the C runtime sweep its lists of small free blocks.
class Kelto_MemoryNodeIndex
{
public:
    enum : u32
    {
        NOT_FOUND = 0xFFFFFFFFu,
        MIN_SLOTS = 4096,
    };
    void Create();
    void Destroy();
    u32 FindSlot(const void* pReportedAddress) const
    {
        if (__builtin_expect(!m_puSlots, 0))
            return NOT_FOUND;
        const u64 uHash = Hash(pReportedAddress);
        const u64 uTag = uHash & TAG_MASK;
        for (u32 uSlot = static_cast<u32>(uHash >> m_uShift);; uSlot = (uSlot + 1) & m_uMask)
        {
            const u64 uEntry = m_puSlots[uSlot];
            if (!uEntry)
                return NOT_FOUND;
            if ((uEntry & TAG_MASK) == uTag && Kelto_MemoryNode_GetReportedAddress(*NodeOf(uEntry)) == pReportedAddress)
                return uSlot;
        }
    }
    Kelto_MemoryNode* NodeAt(u32 uSlot) const { return NodeOf(m_puSlots[uSlot]); }
    Kelto_MemoryNode* Find(const void* pReportedAddress) const
    {
        const u32 uSlot = FindSlot(pReportedAddress);
        return uSlot == NOT_FOUND ? nullptr : NodeAt(uSlot);
    }
    // False when the index is full and cannot grow (the raw heap refused).
    bool Insert(Kelto_MemoryNode* pxNode, const void* pReportedAddress)
    {
        const bool bFull = static_cast<u64>(m_uCount + 1) * 4 > static_cast<u64>(m_uMask + 1) * 3;
        if (__builtin_expect(bFull || !m_puSlots, 0) && !Grow())
            return false;
        Place(pxNode, pReportedAddress);
        ++m_uCount;
        return true;
    }
    void RemoveAt(u32 uSlot)
    {
        // Mostly the run ends here: nothing to move back.
        if (__builtin_expect(!m_puSlots[(uSlot + 1) & m_uMask] && !ShouldShrinkBelow(m_uCount - 1), 1))
        {
            m_puSlots[uSlot] = 0;
            --m_uCount;
            return;
        }
        RemoveAndClose(uSlot);
    }
    u32 GetCount() const { return m_uCount; }
    u32 GetNumSlots() const { return m_puSlots ? m_uMask + 1 : 0; }

private:
    static constexpr u64 TAG_MASK = 0xFFFF000000000000ull;
    static constexpr u64 NODE_MASK = 0x0000FFFFFFFFFFF8ull;
    static constexpr u64 DISTANCE_MASK = 7;
    static u64 Hash(const void* pAddress)
    {
        return (static_cast<u64>(reinterpret_cast<std::uintptr_t>(pAddress)) >> 4) * 0x9E3779B97F4A7C15ull;
    }
    static Kelto_MemoryNode* NodeOf(u64 uEntry)
    {
        return reinterpret_cast<Kelto_MemoryNode*>(static_cast<std::uintptr_t>(uEntry & NODE_MASK));
    }
    void Place(Kelto_MemoryNode* pxNode, const void* pReportedAddress)
    {
        const u64 uHash = Hash(pReportedAddress);
        u32 uSlot = static_cast<u32>(uHash >> m_uShift);
        u64 uDistance = 0;
        while (m_puSlots[uSlot])
        {
            uSlot = (uSlot + 1) & m_uMask;
            uDistance += uDistance < DISTANCE_MASK;
        }
        m_puSlots[uSlot] = (uHash & TAG_MASK) | (reinterpret_cast<std::uintptr_t>(pxNode) & NODE_MASK) | uDistance;
    }
    // Distance of the entry in this slot from its first choice.
    u32 DistanceAt(u32 uSlot) const;
    // Most of the room is given back once the blocks are mostly gone.
    bool ShouldShrinkBelow(u32 uCount) const { return m_uMask + 1 > MIN_SLOTS && uCount * 16 < m_uMask + 1; }
    void RemoveAndClose(u32 uSlot);
    bool Resize(u32 uSlots);
    bool Grow();

    u64* m_puSlots;
    u32 m_uMask;
    u32 m_uShift; // 64 minus log2 of the slot count
    u32 m_uCount;
};

void* Kelto_RawAlloc(std::size_t uBytes);
void Kelto_RawFree(void* pAddress);

enum
{
    KELTO_MEMORYMANAGER_NUM_BUCKETS = 32768,
    KELTO_MEMORYMANAGER_NODES_PER_BLOCK = 8192,
};

// Index of the per-kind counters, in pairs of (allocation, release).
enum Kelto_MemoryCounter
{
    KELTO_MEMCOUNT_NEW = 0,
    KELTO_MEMCOUNT_DELETE,
    KELTO_MEMCOUNT_NEW_ARRAY,
    KELTO_MEMCOUNT_DELETE_ARRAY,
    KELTO_MEMCOUNT_NEW_ALIGN,
    KELTO_MEMCOUNT_DELETE_ALIGN,
    KELTO_MEMCOUNT_ALLOCATE,
    KELTO_MEMCOUNT_DEALLOCATE,
    KELTO_MEMCOUNT_EXTERNAL,
    KELTO_MEMCOUNT_EXTERNAL_RELEASE,
    KELTO_MEMCOUNT_NUM
};

class Kelto_MemoryManager
{
public:
    // Made and freed with the C runtime, never through the tracked entry points.
    static Kelto_MemoryManager* Construct();
    static void FreeObject(Kelto_MemoryManager* pxManager);

    // Entry points on this manager: take the lock, make the reports after it.
    void* Allocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment, const char* szFile,
                   int iLine, u32 uPlatformFlags, bool bRuntimeCaller = false);
    void Deallocate(void* p, Kelto_AllocationType eReleaseType, const char* szFile, int iLine,
                    const void* pCaller = nullptr);

    // Cores, called with the lock held.
    // A block without a source file is recorded as "<unknown>", or as the
    // runtime's when bRuntimeCaller.
    void* AllocateLocked(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment, const char* szFile,
                         int iLine, u32 uPlatformFlags, Kelto_MemoryReport& xReport, bool bRuntimeCaller = false);
    void DeallocateLocked(void* p, Kelto_AllocationType eReleaseType, const char* szFile, int iLine,
                          Kelto_MemoryReport& xReport);
    // The live block's node, and when asked the node before it in its bucket's
    // chain (null when it is the first).
    Kelto_MemoryNode* FindNode(const void* pReportedAddress, Kelto_MemoryNode** ppxPrevious = nullptr) const;

    bool GetAllocationInfo(const void* pReportedAddress, Kelto_AllocationType* peType, std::size_t* puReportedSize,
                           std::size_t* puAlignment) const;
    // External registrations: these take the lock and report after it; the
    // Locked forms leave both to the caller.
    bool RegisterExternalAllocation(void* pRawAddress, std::size_t uReportedSize, std::size_t uActualSize,
                                    std::size_t uAlignment, const char* szFile, int iLine, u32 uPlatformFlags,
                                    bool bTracked);
    bool UnregisterExternalAllocation(void* pReportedAddress, const char* szFile, int iLine, void** ppRawAddress,
                                      std::size_t* puActualSize, bool bTracked);
    bool RegisterExternalAllocationLocked(void* pRawAddress, std::size_t uActualSize, std::size_t uAlignment,
                                          const char* szFile, int iLine, u32 uPlatformFlags, bool bTracked,
                                          Kelto_MemoryReport& xReport);
    bool UnregisterExternalAllocationLocked(void* pReportedAddress, const char* szFile, int iLine,
                                            void** ppRawAddress, std::size_t* puActualSize, bool bTracked,
                                            Kelto_MemoryReport& xReport);

    // Shutdown steps: disables, writes the leak dump when asked, returns the
    // nodes to the pool and destroys it. Returns whether leaks existed.
    bool Shutdown(bool bLeakReport);
    bool HasLiveBlocks() const;
    // Blocks live now without a source location were made by initialisers
    // that ran before the program's own (shared libraries, the runtime).
    // Their owners are destroyed after the manager, so they are not leaks.
    void MarkStartupBlocks();
    void ReleaseRecords();

    // The application state the game is in (0 in game, 2 development frontend, 3 frontend), and
    // whom to tell when it changes. Kept apart from the manager object: the state outlives a
    // manager's shutdown and may be set before one exists.
    using StateCallback = void (*)(int iState);
    static void SetState(int iState);
    static int GetState();
    static void SetStateCallback(StateCallback pfnCallback);

    // Reports (kelto_memoryreports.cpp).
    void DumpMallocInfo(const char* szFileName, const char* szDirectory, u32 uFlags);
    void DumpMallocSummary(const char* szFileName, const char* szDirectory);
    bool Checkpoint(int iState);

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }

    Kelto_MemoryNode* m_apxBuckets[KELTO_MEMORYMANAGER_NUM_BUCKETS];
    Kelto_MemoryNodePool* m_pxMemoryNodePool;
    Kelto_MemoryNodeIndex m_xNodeIndex;
    u64 m_uLiveCount;
    u64 m_uLiveBytes;
    u64 m_uTrackedCount;
    u64 m_uTrackedBytes;
    u64 m_uStartupCount; // start-up and runtime blocks
    u64 m_uStartupBytes;
    u64 m_auCounters[KELTO_MEMCOUNT_NUM];
    u64 m_uBytesSinceStart;
    std::atomic<u64> m_uCurrentBytes; // also read without the lock
    u64 m_uPeakBytes;
    std::atomic<u64> m_uAllocationsSinceStart;
    std::atomic<u64> m_uReleasesSinceStart;
    u64 m_uCurrentAllocations;
    u64 m_uPeakAllocations;
    struct CheckpointRecord
    {
        s64 m_iCount;
        s64 m_iBytes;
    } m_axCheckpoints[KELTO_MM_STATE_NUM_TYPES];
    u8 m_auCheckpointParity[KELTO_MM_STATE_NUM_TYPES];
    bool m_bEnabled;

    // Blocks are 16-byte aligned, but the C runtime spaces small ones 32 or
    // more bytes apart, so the low bits of the block number alone would leave
    // most buckets empty. They still choose the bucket, so that blocks made
    // one after another land in neighbouring buckets (a batch of allocations
    // touches few lines of the bucket array); each 512 KiB window of the
    // address space shifts them by a mixed offset of its own, which spreads
    // blocks of any spacing over every bucket. The reports walk the buckets in
    // order, so their rows come in this order too.
    static u32 BucketOf(const void* pReportedAddress)
    {
        static_assert(KELTO_MEMORYMANAGER_NUM_BUCKETS == 1u << 15, "15 bits of bucket index");
        const u64 uBlock = static_cast<u64>(reinterpret_cast<std::uintptr_t>(pReportedAddress)) >> 4;
        const u64 uWindowOffset = ((uBlock >> 15) * 0x9E3779B97F4A7C15ull) >> (64 - 15);
        return static_cast<u32>((uBlock + uWindowOffset) & (KELTO_MEMORYMANAGER_NUM_BUCKETS - 1));
    }
};

// The process-wide manager, or null before it exists and after shutdown.
Kelto_MemoryManager* Kelto_MemoryManager_Get();

// While a thread writes a report, the blocks it allocates (the log-file
// service's) are recorded but not tracked by checkpoint. The reports' own
// temporary storage comes from the raw heap and is never recorded.
bool Kelto_MemoryManager_BeginReportScope();
void Kelto_MemoryManager_EndReportScope(bool bPrevious);

// Whether code at this address lies outside the program's own text (the
// standard library's or another shared library's). Code that the program
// instantiates itself (inline templates) counts as the program's.
bool Kelto_MemoryManager_IsRuntimeCaller(const void* pCaller);

// Frame number stored in new nodes and printed by the dumps.
inline u32 Kelto_MemoryManager_GetFrameNumber()
{
    return Kelto_Timers::GetFrameNumber();
}

#endif
