#ifndef KELTO_MEMHEAP_H
#define KELTO_MEMHEAP_H

#include <cstddef>

#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_types.h"

// Source of a heap's memory: returns size bytes or null.
typedef void* (*Kelto_Memheap_GetMemoryCallback)(size_t uSize);
// Gives back bytes at the end of the memory obtained so far: returns the new
// end of that memory, or null when nothing was given back.
typedef void* (*Kelto_Memheap_ReleaseMemoryCallback)(size_t uBytes);

struct Kelto_MemheapDetails
{
    Kelto_Memheap_GetMemoryCallback m_pfGetMemory = nullptr;
    Kelto_Memheap_ReleaseMemoryCallback m_pfReleaseMemory = nullptr;
    bool m_bContiguous = true;
    size_t m_uGranularity = 4096;
    size_t m_uRegionLimit = 0; // in granules; 0: no limit
    size_t m_uTrimThreshold = 0x40000;
    size_t m_uTopPad = 0;
};

struct Kelto_MemheapStats
{
    size_t m_uBytesObtained;
    size_t m_uNumFreeChunks;
    size_t m_uNumFastChunks;
    size_t m_uMaxBytesObtained;
    size_t m_uFastChunkBytes;
    size_t m_uBytesInUse;
    size_t m_uFreeBytes;
    size_t m_uReleasableBytes;
    size_t m_uNumAllocationCalls;
    size_t m_uNumRegions;
};

// A heap of the engine's own over regions handed to it (a caller's buffer,
// callbacks, a parent heap or the tracked allocator), with the binning of
// the 2.7 line of Doug Lea's allocator. Chunk headers are two size words, so
// on x86-64 a chunk is at least 32 bytes and a request of n bytes takes
// (n + 8 + 15) rounded down to 16, at least 32.
class Kelto_Memheap
{
public:
    Kelto_Memheap();
    Kelto_Memheap(void* pBuffer, size_t uSize);
    explicit Kelto_Memheap(const Kelto_MemheapDetails& xDetails);
    ~Kelto_Memheap();
    Kelto_Memheap(const Kelto_Memheap&) = delete;
    Kelto_Memheap& operator=(const Kelto_Memheap&) = delete;

    void SetDetails(const Kelto_MemheapDetails* pxDetails);

    void* Malloc(size_t uBytes);
    void Free(void* pMem);
    void* Realloc(void* pMem, size_t uBytes);
    void* Memalign(size_t uBytes, size_t uAlignment);

    size_t GetFreeSpace();
    void GetStats(Kelto_MemheapStats& xStats);
    void PrintSnapshot();
    void Wipe();

    void EnableThreadSafety() { m_bThreadSafetyEnabled = true; }
    void DisableThreadSafety() { m_bThreadSafetyEnabled = false; }
    void DisableThreadSafetyWarning() { m_bThreadSafetyWarningDisabled = true; }
    void Lock();
    void Unlock();

    // Walks the bins, and every chunk of a heap whose memory is one
    // contiguous stretch: true when sizes, links, in-use bits, footers and
    // counts agree and no two free chunks lie side by side.
    bool CheckConsistency();

    static size_t GetPaddedSize(size_t uBytes);
    // Usable bytes of a block that this heap handed out.
    static size_t GetUsableSize(const void* pMem);

private:
    typedef u_char* Chunk;
    static const u32 uNUM_FASTBINS = 10;
    static const u32 uNUM_BINS = 96;
    static const u32 uBINMAP_WORDS = 3;

    void ResetState();
    bool Enter();
    void Leave(bool bLocked);

    void* MallocInternal(size_t uBytes);
    void FreeInternal(void* pMem);
    void* SystemAllocate(size_t uBytes);
    u_char* GetMemory(size_t uSize);
    void Consolidate();
    void Trim(size_t uPad);
    void RefreshStats();

    Chunk BinAt(u32 uIndex);
    Chunk GetUnsortedChunks() { return BinAt(1); }
    void Unlink(Chunk pxChunk);
    void MarkBin(u32 uIndex) { m_auBinMap[uIndex >> 5] |= 1u << (uIndex & 31); }

    bool HaveAnyChunks() const { return (m_uMaxFast & 1u) != 0; }
    bool HaveFastchunks() const { return (m_uMaxFast & 2u) != 0; }
    size_t MaxFast() const { return m_uMaxFast & ~static_cast<size_t>(3); }

    u_char* m_pcBaseMem;
    size_t m_uBaseSize;
    Kelto_Memheap* m_pxParent;
    Kelto_Memheap_GetMemoryCallback m_pfGetMemory;
    Kelto_Memheap_ReleaseMemoryCallback m_pfReleaseMemory;
    size_t m_uMaxFast;
    Chunk m_apxFastBins[uNUM_FASTBINS];
    Chunk m_pxTop;
    Chunk m_pxLastRemainder;
    Chunk m_apxBins[uNUM_BINS * 2];
    u32 m_auBinMap[uBINMAP_WORDS];
    size_t m_uTrimThreshold;
    size_t m_uTopPad;
    size_t m_uGranularity;
    size_t m_uRegionLimit;
    bool m_bContiguous;
    size_t m_uBytesObtained;
    size_t m_uMaxBytesObtained;
    u_char* m_pcCurrentEnd;
    Kelto_MemheapStats m_xStats;
    u_char* m_pcRegionList;   // regions from the tracked allocator, each linked through its first word
    u_char* m_pcFirstChunk;   // start of the first region's chunks
    bool m_bBaseHandedOut;
    bool m_bSeparateRegions;  // a region did not continue the previous one
    bool m_bThreadSafetyEnabled;
    bool m_bThreadSafetyWarningDisabled;
    Kelto_Mutex m_xMutex;
    bool m_bStatsOutOfDate;
    s32 m_xOwnerThread;
};

#endif
