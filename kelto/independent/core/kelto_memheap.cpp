/*
 * Manages a heap of boundary-tagged chunks inside memory taken from a fixed buffer, a parent heap,
 * a caller's function or the tracked allocator. Public calls bracket their work with Enter and
 * Leave and pass it to MallocInternal and FreeInternal, which expect any lock to be held already.
 * A request tries the fast bins, its small bin, the unsorted list, the larger bins and the top
 * chunk in turn, and then SystemAllocate. Freed chunks go to a fast bin, or are merged with free
 * neighbours and put on the unsorted list or into the top.
 */
#include "kelto/independent/core/kelto_memheap.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

namespace
{
// A chunk: the previous chunk's size (valid while that one is free), this
// chunk's size with bit 0 set while the previous chunk is in use, then the
// user area. A free chunk keeps its forward and backward links in its first
// two user words and repeats its size at the start of the next chunk.
const size_t uSIZE_SZ = sizeof(size_t);
const size_t uALIGNMENT = 16;
const size_t uALIGN_MASK = uALIGNMENT - 1;
// With 8-byte words, room for the two size words and the two links that a free chunk has to hold;
// anything smaller could not be put into a bin.
const size_t uKELTO_MEMHEAP_MINSIZE = 32;
const size_t uPREV_INUSE = 1;
// Chunk sizes are multiples of 16, so the low bits of a size word are free for flags and are
// masked off when the size is read.
const size_t uSIZE_BITS = 7;
const size_t uLARGEST_FAST_CHUNK = 80;
const size_t uMIN_LARGE_SIZE = 256;
const size_t uCONSOLIDATION_THRESHOLD = 0x20000;
// Size word of a fence: a pseudo chunk of one word whose previous chunk counts as in use. Two in a
// row make the first one look in use, so a free chunk before them does not merge forward.
const size_t uFENCE = uSIZE_SZ | uPREV_INUSE;
// Requests above this cannot be padded without wrapping.
const size_t uMAX_REQUEST = static_cast<size_t>(1) << 60;

const size_t uOFFSET_SIZE = uSIZE_SZ;
const size_t uOFFSET_FD = 2 * uSIZE_SZ;
const size_t uOFFSET_BK = 2 * uSIZE_SZ + sizeof(u_char*);

typedef u_char* Chunk;

// Words and links are copied with memcpy because they live in plain byte storage that may also
// have held user data; direct access through a cast pointer would break the aliasing rules.
inline size_t ReadWord(const u_char* p)
{
    size_t u;
    std::memcpy(&u, p, sizeof(u));
    return u;
}
inline void WriteWord(u_char* p, size_t u)
{
    std::memcpy(p, &u, sizeof(u));
}
inline Chunk ReadLink(const u_char* p)
{
    Chunk px;
    std::memcpy(&px, p, sizeof(px));
    return px;
}
inline void WriteLink(u_char* p, Chunk px)
{
    std::memcpy(p, &px, sizeof(px));
}

inline size_t Head(Chunk p) { return ReadWord(p + uOFFSET_SIZE); }
inline size_t ChunkSize(Chunk p) { return Head(p) & ~uSIZE_BITS; }
inline bool PrevChunkInUse(Chunk p) { return (Head(p) & uPREV_INUSE) != 0; }
inline size_t PrevSize(Chunk p) { return ReadWord(p); }
inline void SetHead(Chunk p, size_t u) { WriteWord(p + uOFFSET_SIZE, u); }
// Keeps the bit that describes the previous chunk. Use it when a chunk is resized in place;
// SetHead overwrites that bit as well.
inline void SetHeadSize(Chunk p, size_t u) { WriteWord(p + uOFFSET_SIZE, (Head(p) & uPREV_INUSE) | u); }
// Writes the size into the first word of the following chunk, where PrevSize finds it when that
// neighbour merges backwards. While this chunk is in use the same word belongs to its user area.
inline void SetFoot(Chunk p, size_t u) { WriteWord(p + u, u); }
inline Chunk Fd(Chunk p) { return ReadLink(p + uOFFSET_FD); }
inline Chunk Bk(Chunk p) { return ReadLink(p + uOFFSET_BK); }
inline void SetFd(Chunk p, Chunk px) { WriteLink(p + uOFFSET_FD, px); }
inline void SetBk(Chunk p, Chunk px) { WriteLink(p + uOFFSET_BK, px); }
// Whether a chunk is in use is recorded in the chunk after it: pass the chunk's own size as u.
// With u = 0 the functions of this group act on the bit in p itself, which describes the chunk
// before p.
inline bool InUseBitAtOffset(Chunk p, size_t u) { return (Head(p + u) & uPREV_INUSE) != 0; }
inline void SetInUseBitAtOffset(Chunk p, size_t u) { WriteWord(p + u + uOFFSET_SIZE, Head(p + u) | uPREV_INUSE); }
inline void ClearInUseBitAtOffset(Chunk p, size_t u) { WriteWord(p + u + uOFFSET_SIZE, Head(p + u) & ~uPREV_INUSE); }
inline void* ChunkToMem(Chunk p) { return p + 2 * uSIZE_SZ; }
inline Chunk MemToChunk(const void* p) { return const_cast<u_char*>(static_cast<const u_char*>(p)) - 2 * uSIZE_SZ; }

inline bool InSmallbinRange(size_t u) { return u < uMIN_LARGE_SIZE; }
// Sizes are multiples of 16, so only every second index occurs: 32 gives 2, 48 gives 4 and 80
// gives 8.
inline u32 FastbinIndex(size_t u) { return static_cast<u32>((u >> 3) - 2); }
inline u32 SmallbinIndex(size_t u) { return static_cast<u32>(u >> 3); }
// Four bins for each power of two, chosen by the two bits below the top one: 256 gives 32, 320
// gives 33 and 1024 gives 40. From 14 MiB up everything shares bin 95. The size must be at least
// 256, or uTop - 8 would wrap.
inline u32 LargebinIndex(size_t u)
{
    u32 uTop = 0;
    while ((u >> (uTop + 1)) != 0)
        ++uTop;
    const size_t uIndex = 32 + 4 * (uTop - 8) + ((u >> (uTop - 2)) & 3);
    return uIndex > 95 ? 95u : static_cast<u32>(uIndex);
}
inline u32 BinIndex(size_t u) { return InSmallbinRange(u) ? SmallbinIndex(u) : LargebinIndex(u); }

// Adds one size word and rounds up to 16, with a minimum of 32: 0 and 24 bytes give 32, 25 bytes
// give 48. One word is enough because a chunk in use may also fill the first word of the next
// chunk. Callers check uMAX_REQUEST first, so that the sum cannot wrap.
inline size_t RequestToSize(size_t u)
{
    return (u + uSIZE_SZ + uALIGN_MASK < uKELTO_MEMHEAP_MINSIZE) ? uKELTO_MEMHEAP_MINSIZE : (u + uSIZE_SZ + uALIGN_MASK) & ~uALIGN_MASK;
}

inline u_char* AlignUp(u_char* p)
{
    const std::uintptr_t u = reinterpret_cast<std::uintptr_t>(p);
    return p + ((uALIGNMENT - (u & uALIGN_MASK)) & uALIGN_MASK);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and state

Kelto_Memheap::Kelto_Memheap()
    : m_pcBaseMem(nullptr),
      m_uBaseSize(0),
      m_pxParent(nullptr),
      m_pfGetMemory(nullptr),
      m_pfReleaseMemory(nullptr),
      m_uTrimThreshold(0),
      m_uTopPad(0),
      m_uGranularity(0),
      m_uRegionLimit(0),
      m_bContiguous(true),
      m_pcRegionList(nullptr),
      m_bThreadSafetyEnabled(false),
      m_bThreadSafetyWarningDisabled(false)
{
    ResetState();
    Kelto_MemheapDetails xDetails;
    SetDetails(&xDetails);
}

// With a null buffer m_pcBaseMem stays null, and a region limit of 1 at granularity 0 comes to 0
// bytes, so GetMemory refuses every nonzero request instead of turning to another source.
Kelto_Memheap::Kelto_Memheap(void* pBuffer, size_t uSize) : Kelto_Memheap()
{
    Kelto_MemheapDetails xDetails;
    xDetails.m_uGranularity = 0;
    xDetails.m_uRegionLimit = 1;
    SetDetails(&xDetails);
    m_pcBaseMem = static_cast<u_char*>(pBuffer);
    m_uBaseSize = pBuffer ? uSize : 0;
}

Kelto_Memheap::Kelto_Memheap(const Kelto_MemheapDetails& xDetails) : Kelto_Memheap()
{
    SetDetails(&xDetails);
}

Kelto_Memheap::~Kelto_Memheap()
{
    while (m_pcRegionList)
    {
        u_char* pcRegion = m_pcRegionList;
        // The link sits in the region's own first word, so it has to be read before the region is
        // deleted.
        m_pcRegionList = ReadLink(pcRegion);
        Kelto_DeleteAlign(pcRegion, __FILE__, __LINE__);
    }
}

// Forgets every chunk without touching the memory itself, so all pointers handed out before become
// invalid. The region list and the details are left alone. The calling thread becomes the owner
// that Enter compares against.
void Kelto_Memheap::ResetState()
{
    m_uMaxFast = uLARGEST_FAST_CHUNK;
    for (Chunk& px : m_apxFastBins)
        px = nullptr;
    // Bin 0 is unused; its two words are the size words of the unsorted
    // list's header, which is the initial top of size 0.
    m_apxBins[0] = nullptr;
    m_apxBins[1] = nullptr;
    for (u32 i = 1; i < uNUM_BINS; ++i)
    {
        Chunk pxBin = BinAt(i);
        // An empty bin is a header linked to itself, so Unlink and the insertions need no null
        // checks.
        SetFd(pxBin, pxBin);
        SetBk(pxBin, pxBin);
    }
    for (u32& u : m_auBinMap)
        u = 0;
    m_pxTop = GetUnsortedChunks();
    m_pxLastRemainder = nullptr;
    m_uBytesObtained = 0;
    m_uMaxBytesObtained = 0;
    m_pcCurrentEnd = nullptr;
    std::memset(&m_xStats, 0, sizeof(m_xStats));
    m_pcFirstChunk = nullptr;
    m_bBaseHandedOut = false;
    m_bSeparateRegions = false;
    m_bStatsOutOfDate = true;
    m_xOwnerThread = Kelto_Thread_System::GetCurrentThreadID();
}

void Kelto_Memheap::SetDetails(const Kelto_MemheapDetails* pxDetails)
{
    KELTO_ASSERT(pxDetails, "Cannot set Kelto_Memheap core details, pointer is null");
    if (!pxDetails)
        return;
    // A heap with a parent takes its memory from that parent, so it must not be given sources of
    // its own.
    KELTO_ASSERT(!m_pxParent, "Cannot set Kelto_Memheap core details, we are a subheap");
    m_pfGetMemory = pxDetails->m_pfGetMemory;
    m_pfReleaseMemory = pxDetails->m_pfReleaseMemory;
    m_uGranularity = pxDetails->m_uGranularity;
    m_uRegionLimit = pxDetails->m_uRegionLimit;
    m_uTrimThreshold = pxDetails->m_uTrimThreshold;
    m_uTopPad = pxDetails->m_uTopPad;
    KELTO_ASSERT(pxDetails->m_bContiguous, "Non-contiguous memheaps not supported!");
}

Kelto_Memheap::Chunk Kelto_Memheap::BinAt(u32 uIndex)
{
    // The header of bin i is the pair of links at 2i posing as a chunk's links.
    return reinterpret_cast<u_char*>(&m_apxBins[uIndex * 2]) - uOFFSET_FD;
}

// Works for a chunk in a bin and on the unsorted list alike, since both are circular. It changes
// neither the size words nor the bin map; a bin emptied here stays marked until a search comes
// across it.
void Kelto_Memheap::Unlink(Chunk p)
{
    Chunk pxFd = Fd(p);
    Chunk pxBk = Bk(p);
    SetBk(pxFd, pxBk);
    SetFd(pxBk, pxFd);
}

size_t Kelto_Memheap::GetPaddedSize(size_t uBytes)
{
    return RequestToSize(uBytes);
}

// The size word is the only overhead while a chunk is in use, so a 32-byte chunk offers 24 bytes.
// Null gives 0.
size_t Kelto_Memheap::GetUsableSize(const void* pMem)
{
    return pMem ? ChunkSize(MemToChunk(pMem)) - uSIZE_SZ : 0;
}

// ---------------------------------------------------------------------------
// Locking

bool Kelto_Memheap::Enter()
{
    // The result tells Leave whether the mutex was taken, so the pair stays matched even if the
    // setting changes in between.
    if (m_bThreadSafetyEnabled)
    {
        m_xMutex.Lock();
        return true;
    }
    if (!m_bThreadSafetyWarningDisabled && Kelto_Thread_System::GetCurrentThreadID() != m_xOwnerThread)
        KELTO_ASSERT(m_bThreadSafetyWarningDisabled, "Kelto_Memheap is being used by multiple threads, but thread safety is disabled");
    return false;
}

void Kelto_Memheap::Leave(bool bLocked)
{
    if (bLocked)
        m_xMutex.Unlock();
}

void Kelto_Memheap::Lock()
{
    KELTO_ASSERT(m_bThreadSafetyEnabled, "Thread safety is not enabled on this memheap");
    if (m_bThreadSafetyEnabled)
        m_xMutex.Lock();
}

void Kelto_Memheap::Unlock()
{
    KELTO_ASSERT(m_bThreadSafetyEnabled, "Thread safety is not enabled on this memheap");
    if (m_bThreadSafetyEnabled)
        m_xMutex.Unlock();
}

// ---------------------------------------------------------------------------
// Public operations

void* Kelto_Memheap::Malloc(size_t uBytes)
{
    const bool bLocked = Enter();
    ++m_xStats.m_uNumAllocationCalls;
    m_bStatsOutOfDate = true;
    void* p = MallocInternal(uBytes);
    Leave(bLocked);
    return p;
}

void Kelto_Memheap::Free(void* pMem)
{
    const bool bLocked = Enter();
    m_bStatsOutOfDate = true;
    FreeInternal(pMem);
    Leave(bLocked);
}

void* Kelto_Memheap::Realloc(void* pMem, size_t uBytes)
{
    // Handled before Enter, because Malloc does its own locking and counting.
    if (!pMem)
        return Malloc(uBytes);
    // A failed call returns null and leaves the old block valid and unchanged. A size of 0 does
    // not free the block but shrinks it to the minimum chunk.
    if (uBytes > uMAX_REQUEST)
        return nullptr;
    const bool bLocked = Enter();
    m_bStatsOutOfDate = true;
    const size_t uRequestSize = RequestToSize(uBytes);
    Chunk pxOld = MemToChunk(pMem);
    const size_t uOldSize = ChunkSize(pxOld);
    Chunk pxNew = pxOld;
    size_t uNewSize = uOldSize;
    void* pResult = pMem;

    if (uOldSize < uRequestSize)
    {
        Chunk pxNext = pxOld + uOldSize;
        // Grows into the top chunk in place, as long as at least 32 bytes of top remain. A 48-byte
        // chunk growing to 80 before a top of 4096 leaves a top of 4144 - 80 = 4064.
        if (pxNext == m_pxTop && uOldSize + ChunkSize(pxNext) >= uRequestSize + uKELTO_MEMHEAP_MINSIZE)
        {
            const size_t uTotal = uOldSize + ChunkSize(pxNext);
            SetHeadSize(pxOld, uRequestSize);
            m_pxTop = pxOld + uRequestSize;
            SetHead(m_pxTop, (uTotal - uRequestSize) | uPREV_INUSE);
            Leave(bLocked);
            return pMem;
        }
        // The next chunk is free and large enough: take it over whole, and let the code at the end
        // give back what is left. The top is excluded because no chunk follows it to carry its
        // in-use bit.
        if (pxNext != m_pxTop && !InUseBitAtOffset(pxNext, ChunkSize(pxNext)) && uOldSize + ChunkSize(pxNext) >= uRequestSize)
        {
            uNewSize = uOldSize + ChunkSize(pxNext);
            Unlink(pxNext);
        }
        else
        {
            // Subtracting 15 undoes the padding, so that RequestToSize arrives at the same size
            // again: 48 - 15 = 33, and 33 + 23 = 56 rounds down to 48.
            void* pNewMem = MallocInternal(uRequestSize - uALIGN_MASK);
            if (!pNewMem)
            {
                Leave(bLocked);
                return nullptr;
            }
            Chunk pxAllocated = MemToChunk(pNewMem);
            // The new chunk may turn out to start right behind the old one, for example when it
            // was cut from the top. The two are then joined and nothing needs copying.
            if (pxAllocated == pxNext)
            {
                uNewSize = ChunkSize(pxAllocated) + uOldSize;
            }
            else
            {
                // Copies the whole usable area of the old chunk, including the word it shares with
                // the next one. The new chunk is larger, so this fits.
                std::memcpy(pNewMem, pMem, uOldSize - uSIZE_SZ);
                FreeInternal(pMem);
                Leave(bLocked);
                return pNewMem;
            }
        }
    }

    KELTO_ASSERT(uNewSize >= uRequestSize, "Padded request size should be at least as big as requested memory size");
    const size_t uRemainder = uNewSize - uRequestSize;
    // A rest below 32 bytes cannot stand as a chunk and stays with the block. The following
    // chunk's bit is set again because it was clear if a free neighbour has been absorbed.
    if (uRemainder < uKELTO_MEMHEAP_MINSIZE)
    {
        SetHeadSize(pxNew, uNewSize);
        SetInUseBitAtOffset(pxNew, uNewSize);
    }
    else
    {
        Chunk pxRemainder = pxNew + uRequestSize;
        SetHeadSize(pxNew, uRequestSize);
        // The rest is first dressed up as a chunk in use, with its own head and the bit in the
        // chunk after it, because FreeInternal expects one. It can then merge with whatever
        // follows.
        SetHead(pxRemainder, uRemainder | uPREV_INUSE);
        SetInUseBitAtOffset(pxRemainder, uRemainder);
        FreeInternal(ChunkToMem(pxRemainder));
    }
    Leave(bLocked);
    return pResult;
}

void* Kelto_Memheap::Memalign(size_t uBytes, size_t uAlignment)
{
    const bool bLocked = Enter();
    ++m_xStats.m_uNumAllocationCalls;
    m_bStatsOutOfDate = true;
    if (uAlignment <= uALIGNMENT)
    {
        ++m_xStats.m_uNumAllocationCalls;
        void* p = MallocInternal(uBytes);
        Leave(bLocked);
        return p;
    }
    if (uBytes > uMAX_REQUEST || uAlignment > uMAX_REQUEST)
    {
        Leave(bLocked);
        return nullptr;
    }
    // Rounds the alignment up to a power of two, which the mask below relies on: 48 becomes 64.
    size_t uPowerOfTwo = uKELTO_MEMHEAP_MINSIZE;
    while (uPowerOfTwo < uAlignment)
        uPowerOfTwo <<= 1;
    uAlignment = uPowerOfTwo;

    const size_t uRequestSize = RequestToSize(uBytes);
    // Asks for enough to find an aligned address and still cut off a leading chunk of at least 32
    // bytes. For 100 bytes aligned to 64 that is 112 + 64 + 32 = 208.
    u_char* pcMem = static_cast<u_char*>(MallocInternal(uRequestSize + uAlignment + uKELTO_MEMHEAP_MINSIZE));
    if (!pcMem)
    {
        Leave(bLocked);
        return nullptr;
    }
    Chunk p = MemToChunk(pcMem);
    if (reinterpret_cast<std::uintptr_t>(pcMem) % uAlignment != 0)
    {
        const std::uintptr_t uAligned = (reinterpret_cast<std::uintptr_t>(pcMem) + uAlignment - 1) & ~(uAlignment - 1);
        Chunk pxBreak = MemToChunk(pcMem + (uAligned - reinterpret_cast<std::uintptr_t>(pcMem)));
        // The lead has to be a valid chunk itself. User memory at 0x1030 with alignment 64 would
        // leave a lead of only 16 bytes before 0x1040, so the break moves on to 0x1080 and the
        // lead becomes 80.
        if (static_cast<size_t>(pxBreak - p) < uKELTO_MEMHEAP_MINSIZE)
            pxBreak += uAlignment;
        const size_t uLeadSize = static_cast<size_t>(pxBreak - p);
        const size_t uNewSize = ChunkSize(p) - uLeadSize;
        // The head of the aligned chunk must exist before the lead is freed, because FreeInternal
        // reads the size of the chunk that follows.
        SetHead(pxBreak, uNewSize | uPREV_INUSE);
        SetInUseBitAtOffset(pxBreak, uNewSize);
        SetHeadSize(p, uLeadSize);
        FreeInternal(ChunkToMem(p));
        p = pxBreak;
        KELTO_ASSERT(uNewSize >= uRequestSize && ((reinterpret_cast<uintptr_t>(ChunkToMem(p))) % uAlignment) == 0,
                     "[Kelto_Memheap Internal Checks] Alignment incorrect");
    }
    const size_t uSize = ChunkSize(p);
    if (uSize > uRequestSize + uKELTO_MEMHEAP_MINSIZE)
    {
        Chunk pxRemainder = p + uRequestSize;
        SetHead(pxRemainder, (uSize - uRequestSize) | uPREV_INUSE);
        // Freeing the lead may have cleared the previous-in-use bit of p, so only the size may
        // change here; setting the bit again would hide the free lead.
        SetHeadSize(p, uRequestSize);
        FreeInternal(ChunkToMem(pxRemainder));
    }
    Leave(bLocked);
    return ChunkToMem(p);
}

size_t Kelto_Memheap::GetFreeSpace()
{
    const bool bLocked = Enter();
    size_t uFree;
    // Until the first allocation the buffer has not been turned into chunks, so the statistics
    // would show no free space.
    if (m_pcBaseMem && !m_bBaseHandedOut)
    {
        uFree = m_uBaseSize;
    }
    else
    {
        RefreshStats();
        uFree = m_xStats.m_uFreeBytes;
    }
    Leave(bLocked);
    return uFree;
}

void Kelto_Memheap::GetStats(Kelto_MemheapStats& xStats)
{
    const bool bLocked = Enter();
    RefreshStats();
    xStats = m_xStats;
    Leave(bLocked);
}

void Kelto_Memheap::PrintSnapshot()
{
    const bool bLocked = Enter();
    RefreshStats();
    const Kelto_MemheapStats& x = m_xStats;
    const size_t uPercent = (x.m_uBytesInUse && x.m_uBytesObtained) ? (100 * x.m_uBytesInUse) / x.m_uBytesObtained : 0;
    Kelto_DebugPrintf("Kelto_Memheap snapshot\n");
    Kelto_DebugPrintf("Free chunks: %d\n", static_cast<int>(x.m_uNumFreeChunks));
    Kelto_DebugPrintf("Fastbin blocks: %d\n", static_cast<int>(x.m_uNumFastChunks));
    Kelto_DebugPrintf("Space availible in freed fastbin blocks:%d\n", static_cast<int>(x.m_uFastChunkBytes));
    Kelto_DebugPrintf("Total used space: %d of %d (%d percent)\n", static_cast<int>(x.m_uBytesInUse),
                      static_cast<int>(x.m_uBytesObtained), static_cast<int>(uPercent));
    Kelto_DebugPrintf("available free space: %d\n", static_cast<int>(x.m_uFreeBytes));
    Kelto_DebugPrintf("Topmost, releasable space: %d\n", static_cast<int>(x.m_uReleasableBytes));
    Leave(bLocked);
}

// Allowed only for a heap on a fixed buffer: resetting makes that buffer available to GetMemory
// again, whereas regions from other sources would drop out of the bookkeeping.
void Kelto_Memheap::Wipe()
{
    const bool bLocked = Enter();
    KELTO_ASSERT(m_pcBaseMem, "Cannot wipe a dynamic memory heap");
    if (m_pcBaseMem)
        ResetState();
    Leave(bLocked);
}

// ---------------------------------------------------------------------------
// Allocation

void* Kelto_Memheap::MallocInternal(size_t uBytes)
{
    if (uBytes > uMAX_REQUEST)
        return nullptr;
    const size_t uRequestSize = RequestToSize(uBytes);
    Chunk pxUnsorted = GetUnsortedChunks();

    if (HaveAnyChunks())
    {
        u32 uIndex;
        if (uRequestSize <= MaxFast())
        {
            Chunk& pxFast = m_apxFastBins[FastbinIndex(uRequestSize)];
            if (Chunk pxVictim = pxFast)
            {
                // Takes the most recently freed chunk of exactly this size. No in-use bit has to
                // be set, because freeing into a fast bin did not clear it.
                pxFast = Fd(pxVictim);
                return ChunkToMem(pxVictim);
            }
        }
        if (InSmallbinRange(uRequestSize))
        {
            uIndex = SmallbinIndex(uRequestSize);
            Chunk pxBin = BinAt(uIndex);
            // A small bin holds a single size, so any chunk in it fits exactly. Chunks enter at
            // the front and leave at the back, oldest first.
            Chunk pxVictim = Bk(pxBin);
            if (pxVictim != pxBin)
            {
                Chunk pxBack = Bk(pxVictim);
                SetInUseBitAtOffset(pxVictim, uRequestSize);
                SetBk(pxBin, pxBack);
                SetFd(pxBack, pxBin);
                return ChunkToMem(pxVictim);
            }
        }
        else
        {
            uIndex = LargebinIndex(uRequestSize);
            // Merges the small freed chunks before a large search, so that neighbouring pieces can
            // together serve the request.
            if (HaveFastchunks())
                Consolidate();
        }

        // Sort the unsorted chunks into their bins, taking an exact fit or
        // splitting the last remainder for a small request.
        for (Chunk pxVictim; (pxVictim = Bk(pxUnsorted)) != pxUnsorted;)
        {
            Chunk pxBack = Bk(pxVictim);
            const size_t uSize = ChunkSize(pxVictim);
            // Successive small requests are cut from the same remainder, which keeps them next to
            // each other in memory. This applies only while that remainder is the sole unsorted
            // chunk, so the rest can replace it with four link writes.
            if (InSmallbinRange(uRequestSize) && pxBack == pxUnsorted && pxVictim == m_pxLastRemainder &&
                uSize > uRequestSize + uKELTO_MEMHEAP_MINSIZE)
            {
                const size_t uRemainderSize = uSize - uRequestSize;
                Chunk pxRemainder = pxVictim + uRequestSize;
                SetFd(pxUnsorted, pxRemainder);
                SetBk(pxUnsorted, pxRemainder);
                SetFd(pxRemainder, pxUnsorted);
                SetBk(pxRemainder, pxUnsorted);
                m_pxLastRemainder = pxRemainder;
                // The previous chunk can be marked as in use without a look, because free binned
                // neighbours are merged when they are freed.
                SetHead(pxVictim, uRequestSize | uPREV_INUSE);
                SetHead(pxRemainder, uRemainderSize | uPREV_INUSE);
                SetFoot(pxRemainder, uRemainderSize);
                return ChunkToMem(pxVictim);
            }
            SetBk(pxUnsorted, pxBack);
            SetFd(pxBack, pxUnsorted);
            if (uSize == uRequestSize)
            {
                // The chunk after the victim still records it as free; without this a later free
                // next door would merge with memory in use.
                SetInUseBitAtOffset(pxVictim, uSize);
                return ChunkToMem(pxVictim);
            }
            u32 uVictimIndex;
            Chunk pxBinBack;
            Chunk pxBinForward;
            if (InSmallbinRange(uSize))
            {
                uVictimIndex = SmallbinIndex(uSize);
                pxBinBack = BinAt(uVictimIndex);
                pxBinForward = Fd(pxBinBack);
            }
            else
            {
                uVictimIndex = LargebinIndex(uSize);
                pxBinBack = BinAt(uVictimIndex);
                pxBinForward = Fd(pxBinBack);
                // Large bins stay sorted by decreasing size from the front.
                if (pxBinForward != pxBinBack)
                {
                    // Compares with the smallest chunk at the back first, so a new smallest one is
                    // appended without a walk. Otherwise the back is no larger than uSize, which
                    // guarantees that the loop below stops before it reaches the header.
                    if (uSize < ChunkSize(Bk(pxBinBack)))
                    {
                        pxBinForward = pxBinBack;
                        pxBinBack = Bk(pxBinBack);
                    }
                    else
                    {
                        while (uSize < ChunkSize(pxBinForward))
                            pxBinForward = Fd(pxBinForward);
                        pxBinBack = Bk(pxBinForward);
                    }
                }
            }
            MarkBin(uVictimIndex);
            SetBk(pxVictim, pxBinBack);
            SetFd(pxVictim, pxBinForward);
            SetBk(pxBinForward, pxVictim);
            SetFd(pxBinBack, pxVictim);
        }

        // A large request: the smallest chunk of its own bin that fits.
        if (!InSmallbinRange(uRequestSize))
        {
            Chunk pxBin = BinAt(uIndex);
            // Walks from the back, where the smallest chunks are, so the first one that is big
            // enough is also the tightest fit in this bin.
            for (Chunk pxVictim = Bk(pxBin); pxVictim != pxBin; pxVictim = Bk(pxVictim))
            {
                const size_t uSize = ChunkSize(pxVictim);
                if (uSize < uRequestSize)
                    continue;
                const size_t uRemainderSize = uSize - uRequestSize;
                Unlink(pxVictim);
                if (uRemainderSize < uKELTO_MEMHEAP_MINSIZE)
                {
                    SetInUseBitAtOffset(pxVictim, uSize);
                    return ChunkToMem(pxVictim);
                }
                Chunk pxRemainder = pxVictim + uRequestSize;
                // The loop above has emptied the unsorted list, so the remainder can be linked in
                // as its only member.
                SetFd(pxUnsorted, pxRemainder);
                SetBk(pxUnsorted, pxRemainder);
                SetFd(pxRemainder, pxUnsorted);
                SetBk(pxRemainder, pxUnsorted);
                SetHead(pxVictim, uRequestSize | uPREV_INUSE);
                SetHead(pxRemainder, uRemainderSize | uPREV_INUSE);
                SetFoot(pxRemainder, uRemainderSize);
                return ChunkToMem(pxVictim);
            }
        }

        // The first non-empty bin above, found through the bin map.
        ++uIndex;
        u32 uBlock = uIndex >> 5;
        u32 uMap = uBlock < uBINMAP_WORDS ? m_auBinMap[uBlock] : 0;
        // The index may now lie past the last bin; the zero bit and the zero map then end the
        // search without reading outside the map.
        u32 uBit = uIndex < uNUM_BINS ? 1u << (uIndex & 31) : 0;
        for (;;)
        {
            // uBit > uMap means that no bit at or above uBit is set in this word, so the search
            // goes on at the first bin of the next nonzero word. A zero uBit has been shifted out
            // of the word.
            if (uBit > uMap || uBit == 0)
            {
                bool bFound = false;
                while (++uBlock < uBINMAP_WORDS)
                {
                    if ((uMap = m_auBinMap[uBlock]) != 0)
                    {
                        bFound = true;
                        break;
                    }
                }
                if (!bFound)
                    break;
                // Starting again at bit 0 is right for a later word, since all of its bins lie
                // above the request's.
                uIndex = uBlock << 5;
                uBit = 1;
            }
            while ((uBit & uMap) == 0)
            {
                ++uIndex;
                uBit <<= 1;
                KELTO_ASSERT(uBit != 0, "[Kelto_Memheap Internal Checks] No bins left");
                if (uBit == 0)
                    break;
            }
            if (uBit == 0)
                continue;
            Chunk pxBin = BinAt(uIndex);
            Chunk pxVictim = Bk(pxBin);
            if (pxVictim == pxBin)
            {
                // Marked but empty: clear the bit and look further.
                m_auBinMap[uBlock] = uMap &= ~uBit;
                ++uIndex;
                uBit <<= 1;
                continue;
            }
            const size_t uSelectedSize = ChunkSize(pxVictim);
            KELTO_ASSERT(uSelectedSize >= uRequestSize, "[Kelto_Memheap Internal Checks] Chunk is too small");
            const size_t uRemainderSize = uSelectedSize - uRequestSize;
            Unlink(pxVictim);
            if (uRemainderSize < uKELTO_MEMHEAP_MINSIZE)
            {
                SetInUseBitAtOffset(pxVictim, uSelectedSize);
                return ChunkToMem(pxVictim);
            }
            Chunk pxRemainder = pxVictim + uRequestSize;
            SetFd(pxUnsorted, pxRemainder);
            SetBk(pxUnsorted, pxRemainder);
            SetFd(pxRemainder, pxUnsorted);
            SetBk(pxRemainder, pxUnsorted);
            if (InSmallbinRange(uRequestSize))
                m_pxLastRemainder = pxRemainder;
            SetHead(pxVictim, uRequestSize | uPREV_INUSE);
            SetHead(pxRemainder, uRemainderSize | uPREV_INUSE);
            SetFoot(pxRemainder, uRemainderSize);
            return ChunkToMem(pxVictim);
        }
    }

    // The top chunk.
    const size_t uTopSize = ChunkSize(m_pxTop);
    // At least 32 bytes must remain, so that a real top chunk survives each cut. The initial top
    // has size 0 and therefore falls through to SystemAllocate.
    if (uTopSize >= uRequestSize + uKELTO_MEMHEAP_MINSIZE)
    {
        Chunk pxVictim = m_pxTop;
        m_pxTop = pxVictim + uRequestSize;
        SetHead(pxVictim, uRequestSize | uPREV_INUSE);
        SetHead(m_pxTop, (uTopSize - uRequestSize) | uPREV_INUSE);
        return ChunkToMem(pxVictim);
    }
    return SystemAllocate(uRequestSize);
}

// Fetches memory from exactly one source, chosen in the order fixed buffer, parent heap, caller's
// function, tracked allocator. A size of 0 fetches nothing and reports the end of the last memory
// obtained, which Trim uses. A fixed buffer is handed over once; later calls return null until
// Wipe.
u_char* Kelto_Memheap::GetMemory(size_t uSize)
{
    if (uSize == 0)
        return m_pcCurrentEnd;
    if (!m_pcBaseMem && m_uRegionLimit != 0)
    {
        // The limit is counted in bytes: 4 regions at a granularity of 65536 allow 262144. If the
        // product wraps, it is treated as no limit.
        const size_t uLimit = m_uRegionLimit * m_uGranularity;
        const bool bOverflow = m_uGranularity != 0 && uLimit / m_uGranularity != m_uRegionLimit;
        if (!bOverflow && uLimit < m_uBytesObtained + uSize)
        {
            KELTO_ASSERT(false, "Memheap allocation limit reached");
            return nullptr;
        }
    }
    u_char* pc = nullptr;
    if (m_pcBaseMem)
    {
        if (m_bBaseHandedOut)
            return nullptr;
        m_bBaseHandedOut = true;
        pc = m_pcBaseMem;
    }
    else if (m_pxParent)
    {
        pc = static_cast<u_char*>(m_pxParent->Malloc(uSize));
    }
    else if (m_pfGetMemory)
    {
        pc = static_cast<u_char*>(m_pfGetMemory(uSize));
    }
    else
    {
        // The region's first word links it into the region list.
        u_char* pcRegion = static_cast<u_char*>(Kelto_NewAlign(uSize + uALIGNMENT, __FILE__, __LINE__, 0u));
        if (pcRegion)
        {
            WriteLink(pcRegion, m_pcRegionList);
            m_pcRegionList = pcRegion;
            pc = pcRegion + uALIGNMENT;
        }
    }
    if (pc)
    {
        ++m_xStats.m_uNumRegions;
        m_pcCurrentEnd = pc + uSize;
        m_bStatsOutOfDate = true;
    }
    return pc;
}

void* Kelto_Memheap::SystemAllocate(size_t uBytes)
{
    if (HaveFastchunks())
    {
        KELTO_ASSERT(InSmallbinRange(uBytes), "[Kelto_Memheap Internal Checks] have fastchunks but not in smallbin range");
        Consolidate();
        // The fast bins are empty after merging, so the whole search is repeated once before new
        // memory is fetched. The subtraction undoes the padding, as in Realloc.
        return MallocInternal(uBytes - uALIGN_MASK);
    }
    Chunk pxOldTop = m_pxTop;
    Chunk pOldTopChunk = pxOldTop;
    const size_t uOldTopSize = ChunkSize(pxOldTop);
    u_char* pcOldEnd = pxOldTop + uOldTopSize;
    KELTO_ASSERT((pOldTopChunk == GetUnsortedChunks() && uOldTopSize == 0) ||
                     (uOldTopSize >= uKELTO_MEMHEAP_MINSIZE && PrevChunkInUse(pOldTopChunk)),
                 "[Kelto_Memheap Internal Checks] Unexpected size");
    KELTO_ASSERT(uOldTopSize < uBytes + uKELTO_MEMHEAP_MINSIZE,
                 "[Kelto_Memheap Internal Checks] not enough current space to satisfy request");
    KELTO_ASSERT(!HaveFastchunks(), "[Kelto_Memheap Internal Checks] fastbins not consolidated");

    // Memory from a caller's source continues the previous memory; regions
    // of the tracked allocator stand alone and must each hold the request.
    const bool bSourceContiguous = m_pxParent || m_pfGetMemory;
    size_t uSize;
    if (m_pcBaseMem)
    {
        uSize = m_uBaseSize;
    }
    else
    {
        uSize = uBytes + m_uTopPad + uKELTO_MEMHEAP_MINSIZE;
        // Only the shortfall is needed when new memory extends the old top: a chunk of 48 needs 48
        // + 32 = 80, and an old top of 64 leaves 16 to fetch before rounding to the granularity.
        if (bSourceContiguous && m_bContiguous && uOldTopSize < uSize)
            uSize -= uOldTopSize;
        else if (!bSourceContiguous)
            uSize += uALIGNMENT;
        if (m_uGranularity)
            uSize = (uSize + m_uGranularity - 1) / m_uGranularity * m_uGranularity;
    }

    u_char* pcBreak = GetMemory(uSize);
    if (pcBreak)
    {
        m_uBytesObtained += uSize;
        // The new memory starts where the top ends, so the top just grows. The initial top is the
        // list header inside the heap object and must not be extended this way.
        if (pcBreak == pcOldEnd && pxOldTop != GetUnsortedChunks())
        {
            SetHead(pxOldTop, ((uOldTopSize + uSize) & ~uALIGN_MASK) | uPREV_INUSE);
        }
        else
        {
            if (uOldTopSize != 0)
            {
                KELTO_ASSERT(!(bSourceContiguous && pcBreak < pcOldEnd), "Non-contiguous memheaps not supported!");
                // Chunks no longer form one unbroken run from the first chunk to the top, so
                // CheckConsistency leaves out its walk through memory.
                m_bSeparateRegions = true;
            }
            u_char* pcAligned = AlignUp(pcBreak);
            const size_t uUsable = (pcBreak + uSize) > pcAligned ? static_cast<size_t>(pcBreak + uSize - pcAligned) & ~uALIGN_MASK : 0;
            if (uUsable >= uKELTO_MEMHEAP_MINSIZE)
            {
                m_pxTop = pcAligned;
                SetHead(m_pxTop, uUsable | uPREV_INUSE);
                if (!m_pcFirstChunk)
                    m_pcFirstChunk = pcAligned;
                if (uOldTopSize != 0)
                {
                    // Fence off the old top so that nothing merges across the gap.
                    const size_t uFencedSize = (uOldTopSize - 3 * uSIZE_SZ) & ~uALIGN_MASK;
                    // Three words are set aside for the fences. An old top of 64 gives 64 - 24 =
                    // 40, rounded to 32, which is freed as a normal chunk. An old top of 48 leaves
                    // 16, too little for a free chunk, so it stays marked as in use.
                    SetHead(pxOldTop, uFencedSize | uPREV_INUSE);
                    SetHead(pxOldTop + uFencedSize, uFENCE);
                    SetHead(pxOldTop + uFencedSize + uSIZE_SZ, uFENCE);
                    if (uFencedSize >= uKELTO_MEMHEAP_MINSIZE)
                    {
                        const size_t uTrimThreshold = m_uTrimThreshold;
                        // Freeing a large old top could reach Trim, which would hand back memory
                        // in the middle of this allocation. The highest possible threshold
                        // prevents that, and the real one is restored afterwards.
                        m_uTrimThreshold = static_cast<size_t>(-1);
                        FreeInternal(ChunkToMem(pxOldTop));
                        m_uTrimThreshold = uTrimThreshold;
                    }
                }
            }
        }
        if (m_uBytesObtained > m_uMaxBytesObtained)
            m_uMaxBytesObtained = m_uBytesObtained;

        const size_t uTopSize = ChunkSize(m_pxTop);
        if (uTopSize >= uBytes + uKELTO_MEMHEAP_MINSIZE)
        {
            Chunk pxVictim = m_pxTop;
            m_pxTop = pxVictim + uBytes;
            SetHead(pxVictim, uBytes | uPREV_INUSE);
            SetHead(m_pxTop, (uTopSize - uBytes) | uPREV_INUSE);
            return ChunkToMem(pxVictim);
        }
    }
    KELTO_ASSERT(false, "Cannot allocate more memory for memheap");
    return nullptr;
}

// ---------------------------------------------------------------------------
// Release

void Kelto_Memheap::FreeInternal(void* pMem)
{
    if (!pMem)
        return;
    Chunk p = MemToChunk(pMem);
    size_t uSize = ChunkSize(p);

    if (uSize <= MaxFast())
    {
        // The size limit of 80 leaves the low bits of m_uMaxFast free for flags: bit 1 is cleared
        // again by Consolidate, while bit 0 stays set until ResetState.
        m_uMaxFast |= 3u;
        Chunk& pxFast = m_apxFastBins[FastbinIndex(uSize)];
        // The chunk after p keeps its bit, so neighbours still see p as in use and do not merge
        // with it until Consolidate runs.
        SetFd(p, pxFast);
        pxFast = p;
        return;
    }

    m_uMaxFast |= 1u;
    Chunk pxNext = p + uSize;
    const size_t uNextSize = ChunkSize(pxNext);
    if (!PrevChunkInUse(p))
    {
        // PrevSize must be read while p still points at the freed chunk. It is valid only because
        // the bit says that the previous chunk is free.
        const size_t uPrevSize = PrevSize(p);
        uSize += uPrevSize;
        p -= uPrevSize;
        Unlink(p);
    }
    if (pxNext != m_pxTop)
    {
        // Both facts about the next chunk are read before its head changes or it is absorbed.
        const bool bNextInUse = InUseBitAtOffset(pxNext, uNextSize);
        ClearInUseBitAtOffset(pxNext, 0);
        if (!bNextInUse)
        {
            Unlink(pxNext);
            uSize += uNextSize;
        }
        Chunk pxUnsorted = GetUnsortedChunks();
        Chunk pxForward = Fd(pxUnsorted);
        SetBk(p, pxUnsorted);
        SetFd(p, pxForward);
        SetFd(pxUnsorted, p);
        SetBk(pxForward, p);
        SetHead(p, uSize | uPREV_INUSE);
        SetFoot(p, uSize);
    }
    else
    {
        // Next to the top the chunk becomes part of it and goes into no list, so no footer is
        // needed.
        uSize += uNextSize;
        SetHead(p, uSize | uPREV_INUSE);
        m_pxTop = p;
    }

    // A merged chunk of at least 131072 bytes is taken as the occasion for the more costly work:
    // merging the fast bins, which may also enlarge the top, and then perhaps returning memory.
    if (uSize >= uCONSOLIDATION_THRESHOLD)
    {
        if (HaveFastchunks())
            Consolidate();
        if (m_pfReleaseMemory && ChunkSize(m_pxTop) >= m_uTrimThreshold)
            Trim(m_uTopPad);
    }
}

// Empties the fast bins by freeing each of their chunks properly, merging with free neighbours.
// Two adjacent 32-byte chunks end up as one of 64: handling the first clears the bit in the
// second, which then merges backwards.
void Kelto_Memheap::Consolidate()
{
    m_uMaxFast &= ~static_cast<size_t>(2);
    Chunk pxUnsorted = GetUnsortedChunks();
    const u32 uLastBin = FastbinIndex(MaxFast());
    for (u32 i = 0; i <= uLastBin && i < uNUM_FASTBINS; ++i)
    {
        Chunk p = m_apxFastBins[i];
        m_apxFastBins[i] = nullptr;
        while (p)
        {
            // The link has to be saved first, because putting p on the unsorted list or merging it
            // overwrites it.
            Chunk pxNextInBin = Fd(p);
            size_t uSize = ChunkSize(p);
            Chunk pxNext = p + uSize;
            const size_t uNextSize = ChunkSize(pxNext);
            if (!PrevChunkInUse(p))
            {
                const size_t uPrevSize = PrevSize(p);
                uSize += uPrevSize;
                p -= uPrevSize;
                Unlink(p);
            }
            if (pxNext != m_pxTop)
            {
                const bool bNextInUse = InUseBitAtOffset(pxNext, uNextSize);
                ClearInUseBitAtOffset(pxNext, 0);
                if (!bNextInUse)
                {
                    uSize += uNextSize;
                    Unlink(pxNext);
                }
                Chunk pxFirst = Fd(pxUnsorted);
                SetFd(pxUnsorted, p);
                SetBk(pxFirst, p);
                SetHead(p, uSize | uPREV_INUSE);
                SetBk(p, pxUnsorted);
                SetFd(p, pxFirst);
                SetFoot(p, uSize);
            }
            else
            {
                uSize += uNextSize;
                SetHead(p, uSize | uPREV_INUSE);
                m_pxTop = p;
            }
            p = pxNextInBin;
        }
    }
}

void Kelto_Memheap::Trim(size_t uPad)
{
    if (!m_pfReleaseMemory || m_uGranularity == 0)
        return;
    const size_t uTopSize = ChunkSize(m_pxTop);
    // Below this size it is not worth returning anything; the check also keeps the subtraction in
    // the next step from wrapping.
    if (uTopSize < uPad + 2 * m_uGranularity + uKELTO_MEMHEAP_MINSIZE)
        return;
    // Whole units of the granularity, always keeping the padding and a minimum chunk. With a
    // granularity of 4096, no padding and a top of 20480, this gives 4 units, or 16384 bytes, and
    // leaves 4096.
    const size_t uExtra = ((uTopSize - uPad - uKELTO_MEMHEAP_MINSIZE - 1 + m_uGranularity) / m_uGranularity - 1) * m_uGranularity;
    u_char* pcCurEndOfMem = GetMemory(0);
    // Memory can be returned only from its end, so the top must reach exactly to the end of the
    // last memory obtained.
    if (pcCurEndOfMem != m_pxTop + uTopSize || uExtra == 0)
        return;
    u_char* pcNewEndOfMem = static_cast<u_char*>(m_pfReleaseMemory(uExtra));
    if (!pcNewEndOfMem)
        return;
    KELTO_ASSERT(pcNewEndOfMem <= pcCurEndOfMem, "");
    // The new end is accepted only if it does not lie above the old one and still leaves the top a
    // minimum chunk; otherwise the bookkeeping stays as it was.
    if (pcNewEndOfMem > pcCurEndOfMem || pcNewEndOfMem < m_pxTop + uKELTO_MEMHEAP_MINSIZE)
        return;
    const size_t uReleased = static_cast<size_t>(pcCurEndOfMem - pcNewEndOfMem);
    if (uReleased == 0)
        return;
    m_uBytesObtained -= uReleased;
    m_pcCurrentEnd = pcNewEndOfMem;
    SetHead(m_pxTop, ((uTopSize - uReleased) & ~uALIGN_MASK) | uPREV_INUSE);
    m_bStatsOutOfDate = true;
}

// ---------------------------------------------------------------------------
// Statistics and checks

void Kelto_Memheap::RefreshStats()
{
    // Walking all lists is costly, so the figures are computed only after something has changed.
    if (!m_bStatsOutOfDate || !m_pxTop)
        return;
    size_t uFree = ChunkSize(m_pxTop);
    // The top counts as one free chunk, even while it still has size 0.
    size_t uFreeChunks = 1;
    size_t uFastChunks = 0;
    size_t uFastBytes = 0;
    for (u32 i = 0; i < uNUM_FASTBINS; ++i)
    {
        for (Chunk p = m_apxFastBins[i]; p; p = Fd(p))
        {
            ++uFastChunks;
            uFastBytes += ChunkSize(p);
        }
    }
    uFree += uFastBytes;
    for (u32 i = 1; i < uNUM_BINS; ++i)
    {
        Chunk pxBin = BinAt(i);
        for (Chunk p = Bk(pxBin); p != pxBin; p = Bk(p))
        {
            ++uFreeChunks;
            uFree += ChunkSize(p);
        }
    }
    m_xStats.m_uBytesObtained = m_uBytesObtained;
    m_xStats.m_uNumFreeChunks = uFreeChunks;
    m_xStats.m_uNumFastChunks = uFastChunks;
    m_xStats.m_uMaxBytesObtained = m_uMaxBytesObtained;
    m_xStats.m_uFastChunkBytes = uFastBytes;
    // Derived by subtraction, so size words, fences and bytes lost to alignment count as in use.
    m_xStats.m_uBytesInUse = m_uBytesObtained > uFree ? m_uBytesObtained - uFree : 0;
    m_xStats.m_uFreeBytes = uFree;
    m_xStats.m_uReleasableBytes = ChunkSize(m_pxTop);
    m_bStatsOutOfDate = false;
}

// Checks the lists and then, where possible, walks memory chunk by chunk and compares the two
// views. It changes no chunk and returns false on any mismatch; it follows the links as it finds
// them.
bool Kelto_Memheap::CheckConsistency()
{
    const bool bLocked = Enter();
    bool bOK = true;
    for (u32 i = 0; i < uNUM_FASTBINS; ++i)
    {
        for (Chunk p = m_apxFastBins[i]; p; p = Fd(p))
        {
            const size_t uSize = ChunkSize(p);
            bOK &= uSize <= MaxFast() && FastbinIndex(uSize) == i && ((reinterpret_cast<std::uintptr_t>(ChunkToMem(p)) & uALIGN_MASK) == 0);
        }
    }
    size_t uBinned = 0;
    for (u32 i = 1; i < uNUM_BINS; ++i)
    {
        Chunk pxBin = BinAt(i);
        size_t uPreviousSize = static_cast<size_t>(-1);
        for (Chunk p = Fd(pxBin); p != pxBin; p = Fd(p))
        {
            ++uBinned;
            const size_t uSize = ChunkSize(p);
            bOK &= uSize >= uKELTO_MEMHEAP_MINSIZE && (uSize & uALIGN_MASK) == 0;
            bOK &= Bk(Fd(p)) == p && Fd(Bk(p)) == p;
            bOK &= !InUseBitAtOffset(p, uSize) && PrevSize(p + uSize) == uSize;
            bOK &= PrevChunkInUse(p); // free neighbours would have merged
            // Bin 1 is the unsorted list, which holds any size and has no mark in the map. From
            // bin 32 on, sizes must not rise from front to back.
            if (i >= 2)
            {
                bOK &= BinIndex(uSize) == i;
                bOK &= (m_auBinMap[i >> 5] & (1u << (i & 31))) != 0;
                if (i >= 32)
                {
                    bOK &= uSize <= uPreviousSize;
                    uPreviousSize = uSize;
                }
            }
        }
    }
    if (m_pxTop != GetUnsortedChunks())
        bOK &= ChunkSize(m_pxTop) >= uKELTO_MEMHEAP_MINSIZE && PrevChunkInUse(m_pxTop);

    if (m_pcFirstChunk && !m_bSeparateRegions && m_pxTop != GetUnsortedChunks())
    {
        size_t uWalkedFree = 0;
        bool bPreviousFree = false;
        Chunk p = m_pcFirstChunk;
        while (p != m_pxTop)
        {
            const size_t uSize = ChunkSize(p);
            // A size that is too small or runs past the top would send the walk astray or keep it
            // from ending, so it stops here.
            if (uSize < uKELTO_MEMHEAP_MINSIZE || p + uSize > m_pxTop)
            {
                bOK = false;
                break;
            }
            bOK &= PrevChunkInUse(p) == !bPreviousFree;
            // Chunks in fast bins appear as in use here, which is why uBinned leaves them out as
            // well.
            const bool bFree = !InUseBitAtOffset(p, uSize);
            if (bFree)
            {
                ++uWalkedFree;
                bOK &= !bPreviousFree;
            }
            bPreviousFree = bFree;
            p += uSize;
        }
        // A free chunk just below the top would have been merged into it, and each free chunk met
        // on the walk must be in exactly one list.
        bOK &= !bPreviousFree && uWalkedFree == uBinned;
    }
    Leave(bLocked);
    return bOK;
}
