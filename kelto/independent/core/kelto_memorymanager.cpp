/*
 * Tracks heap blocks: the global operators new and delete and the explicit functions here share
 * one allocate core and one release core, which keep a record per block. An allocation enters its
 * record in a hash index, for lookup by address, and in a bucket chain, for walks over all
 * records; a release takes it out of both and then frees the block. One platform lock guards the
 * records, and problems noted under it are reported after unlocking. The first allocation creates
 * the manager and the exit handler destroys it for good; outside that life the operators use the C
 * runtime directly.
 */
#include "kelto/independent/core/kelto_memorymanager.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kelto/independent/core/kelto_memorymanager_internal.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/core/kelto_platform_memorymanagement.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer through a predefined macro and Clang through __has_feature,
// so both roads lead to one macro, which guards the sanitizer header and the unpoisoning in
// FinishRelease.
#define KELTO_MEMORY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELTO_MEMORY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(KELTO_MEMORY_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Compared by address and not by text, here and in MarkStartupBlocks. A record without a source
// location must therefore carry this very pointer, not another string with the same characters.
const char* const kszUnknownFile = "<unknown>";
const char* const kszMemoryLog = "Logfiles\\Memory.txt";

// The manager pointer is read before the lock is taken and checked again under
// it; Destroy clears it under the lock before the object is freed.
std::atomic<Kelto_MemoryManager*> s_pxMemoryManager{nullptr};
// The state moves one way only. CreateManagerLocked builds a manager only from
// MANAGER_NEVER_CREATED, so an allocation made after the destruction cannot bring up a second
// manager that would know nothing of the blocks of the first.
enum ManagerState
{
    MANAGER_NEVER_CREATED = 0,
    MANAGER_LIVE = 1,
    MANAGER_DESTROYED = 2,
};
std::atomic<int> s_iManagerState{MANAGER_NEVER_CREATED};
// Read and written under the memory lock in Kelto_MemoryManager_Create, so that the exit and fork
// handlers are registered once however often that function is called.
bool s_bExitHandlerRegistered = false;

// In bytes, with 0 for no ceiling. It is set without the lock and read twice on the common path:
// once to decide whether a block may be taken before locking, and again under the lock for the
// check itself.
std::atomic<std::size_t> s_uMaxMemToAllocate{0};
std::atomic<bool> s_bTypeChecksDisabled{false};
std::atomic<bool> s_bLeakReport{true};
// Set by Kelto_MemoryManager_Destroy, and only if the leak report was switched on at that time. It
// outlives the manager, so it can still be asked for afterwards.
std::atomic<bool> s_bLeaksFound{false};
// Only the thread that holds the lock (for the whole allocation) can be inside
// an allocation, so the mark is that thread's own; kept per thread, it does not
// move a shared cache line between processors on every allocation.
constinit thread_local bool t_bAllocationInProgress = false;

// Plain zero-initialised thread-locals: no constructor, usable on any thread
// from its first instruction to its last.
// Set while this thread writes a report: its blocks (the log-file service's)
// are recorded as usual but not tracked by checkpoint, so that writing a
// checkpoint's files never changes the totals it compares. Other threads are
// unaffected; they wait on the lock while the report walks the records.
thread_local bool t_bReportScope = false;
// Above zero while this thread is inside Kelto_MemoryReport_Emit. The count and the last text
// below are per thread too, so a test sees only the reports raised on its own thread.
thread_local int t_iReportDepth = 0;
thread_local u32 t_uReportCount = 0;
thread_local char t_szLastReport[1024];

// Chooses the alignment given to posix_memalign. For example 64 gives 64, while 8 is raised to 16
// and 48, which is not a power of two, falls back to 16; posix_memalign would refuse 48 outright.
std::size_t RawAlignmentFor(std::size_t uAlignment)
{
    // Blocks with a larger power-of-two alignment are taken at that alignment,
    // so the reported address equals the raw one and the C runtime can free it
    // even after the manager has gone.
    if (uAlignment > 16 && (uAlignment & (uAlignment - 1)) == 0)
        return uAlignment;
    return 16;
}

// Takes a block that std::free can give back whichever branch served it; the release paths rely on
// this, since they do not remember how a block was obtained. A size of 0 is raised to 1, because
// the C runtime may answer a request for no bytes with null, which callers here would take for
// running out of memory.
void* CRuntimeAlignedAlloc(std::size_t uSize, std::size_t uAlignment)
{
#if !defined(__SANITIZE_ADDRESS__)
    // glibc's malloc already aligns every block to 16 bytes on this platform.
    static_assert(alignof(std::max_align_t) >= 16, "malloc alignment below 16");
    if (uAlignment <= 16)
        return std::malloc(uSize ? uSize : 1);
#endif
    void* p = nullptr;
    // posix_memalign returns an error code and does not set errno, so the code is what has to be
    // tested. The pointer is used only when the code is 0.
    if (posix_memalign(&p, RawAlignmentFor(uAlignment), uSize ? uSize : 1) != 0)
        return nullptr;
    return p;
}

// Untracked path: before the manager exists, after its shutdown and for the
// thread that is writing a report.
void* FallbackAllocate(std::size_t uSize, std::size_t uAlignment)
{
    // No record is made for this block. Its release is given straight to std::free as long as no
    // enabled manager is there to look for a record.
    void* pMemory = CRuntimeAlignedAlloc(uSize, uAlignment);
    if (!pMemory)
    {
        KELTO_ASSERTF(NULL != pMemory, "Cannot allocate %d bytes of memory", static_cast<int>(uSize));
    }
    return pMemory;
}

// The position of the highest set bit: 64 has 57 leading zeros, so 63 - 57 = 6, and 48 has 58, so
// the result is 5. The value must not be 0, for which the builtin is undefined; both callers test
// for that first.
u32 Log2Floor(std::size_t uValue)
{
    return static_cast<u32>(63 - __builtin_clzll(static_cast<unsigned long long>(uValue)));
}

// Names allocation and release kinds from one table, because a node's kind and a release kind are
// numbered in the same range. ReportMismatch uses it for both halves of its message.
const char* AllocationKindName(int iType)
{
    switch (iType)
    {
    case KELTO_ALLOC_NEW: return "new";
    case KELTO_ALLOC_NEW_ALIGN: return "new align";
    case KELTO_ALLOC_NEW_ARRAY: return "new []";
    case KELTO_ALLOC_ALLOCATE: return "Allocate";
    case KELTO_ALLOC_EXTERNAL: return "external";
    case KELTO_RELEASE_DELETE: return "delete";
    case KELTO_RELEASE_DELETE_ALIGN: return "delete align";
    case KELTO_RELEASE_DELETE_ARRAY: return "delete []";
    case KELTO_RELEASE_DEALLOCATE: return "Deallocate";
    case KELTO_RELEASE_EXTERNAL: return "external release";
    default: return "?";
    }
}

// Where a release came from: its source location, or for the location-less
// operator delete forms the code address that called it.
void DescribeReleaseSite(const Kelto_MemoryReport& xReport, char* szOut, u32 uSize)
{
    // The sources of a location are tried from the most to the least exact: file and line, then
    // symbol and offset, then module and offset, then a fixed text. Each branch returns, so szOut
    // is written once.
    if (xReport.m_szFile && xReport.m_szFile != kszUnknownFile)
    {
        Kelto_PrintfToBfr(szOut, "%s, line %d", uSize, true, xReport.m_szFile, xReport.m_iLine);
        return;
    }
    Dl_info xInfo;
    if (xReport.m_pCaller && dladdr(xReport.m_pCaller, &xInfo) && xInfo.dli_sname)
    {
        // The return address lies somewhere inside the calling function, so the distance from the
        // symbol's start is printed with its name. A caller at 0x4012a0 in a function that starts
        // at 0x401280 is shown as the name followed by +0x20.
        const std::size_t uOffset = static_cast<const char*>(xReport.m_pCaller) -
                                    static_cast<const char*>(xInfo.dli_saddr);
        Kelto_PrintfToBfr(szOut, "%s+0x%x (no source location)", uSize, true, xInfo.dli_sname,
                          static_cast<unsigned>(uOffset));
        return;
    }
    if (xReport.m_pCaller)
    {
        // Without a symbol (internal linkage) the module and offset still let
        // addr2line find the line.
        const bool bModule = dladdr(xReport.m_pCaller, &xInfo) && xInfo.dli_fname;
        // When dladdr finds no module the base is null, so the number printed is the whole
        // address, under the name "code".
        const std::size_t uOffset = static_cast<const char*>(xReport.m_pCaller) -
                                    (bModule ? static_cast<const char*>(xInfo.dli_fbase) : nullptr);
        Kelto_PrintfToBfr(szOut, "%s+0x%llx (no source location)", uSize, true, bModule ? xInfo.dli_fname : "code",
                          static_cast<unsigned long long>(uOffset));
        return;
    }
    Kelto_PrintfToBfr(szOut, "%s", uSize, true, "no information on location of delete");
}

// Keeps the text for the ForTest getters before the assertion is raised. The callers note first
// and assert second, so the count and the text are already in place if the assertion does not
// return.
void NoteReport(const char* szText)
{
    ++t_uReportCount;
    Kelto_PrintfToBfr(t_szLastReport, "%s", sizeof(t_szLastReport), true, szText);
}

// Reports a block released by another kind of call than the one that allocated it. It works only
// from values copied into the report under the lock, because by now the node has normally gone
// back to the pool and may already describe another block.
void ReportMismatch(const Kelto_MemoryReport& xReport)
{
    const char* szMessage = "";
    const char* szLogLine = "";
    switch (xReport.m_iType)
    {
    case KELTO_RELEASE_DELETE:
        szMessage = "delete called for memory not alloced with new";
        szLogLine = "delete called for memory not alloced with new\n";
        break;
    case KELTO_RELEASE_DELETE_ARRAY:
        szMessage = "delete [] called for memory not alloced with new []";
        szLogLine = "delete [] called for memory not alloced with new []\n";
        break;
    case KELTO_RELEASE_DELETE_ALIGN:
        szMessage = "delete align called for memory not alloced with new align";
        szLogLine = "delete align called for memory not alloced with new align\n";
        break;
    case KELTO_RELEASE_DEALLOCATE:
        szMessage = "Deallocate called for memory not alloced by Allocate";
        szLogLine = "Deallocate called for memory not alloced my Allocate\n";
        break;
    // A kind without a text of its own produces no output. DeallocateCore excludes external
    // releases from its comparison, so these do not arrive here as mismatches.
    default:
        return;
    }
    char szReleaseSite[512];
    DescribeReleaseSite(xReport, szReleaseSite, sizeof(szReleaseSite));
    char szText[1024];
    Kelto_PrintfToBfr(szText, "%s\nallocated with %s at %s, line %u\nreleased with %s at %s", sizeof(szText), true,
                      szMessage, AllocationKindName(xReport.m_iNodeType), xReport.m_szNodeFile, xReport.m_uNodeLine,
                      AllocationKindName(xReport.m_iType), szReleaseSite);
    NoteReport(szText);
    // The assertion comes before the log lines. The text is passed as an argument and not as the
    // format, since symbol or file names in it could contain a percent sign.
    KELTO_ASSERTF(0, "%s", szText);

    Kelto_LogFile_Printf(kszMemoryLog, "%s", szLogLine);
    if (xReport.m_szFile && xReport.m_szFile != kszUnknownFile)
        Kelto_LogFile_Printf(kszMemoryLog, "called from %s, line %d\n", xReport.m_szFile, xReport.m_iLine);
    else
        Kelto_LogFile_Printf(kszMemoryLog, "no information on location of delete\n");
    Kelto_LogFile_Printf(kszMemoryLog, "allocated from %s, line %u (released at %s)\n", xReport.m_szNodeFile,
                         xReport.m_uNodeLine, szReleaseSite);
}
} // namespace

// ---------------------------------------------------------------------------
// Reports

void Kelto_MemoryReport_Emit(const Kelto_MemoryReport& xReport)
{
    // An allocation or release notes its problems as bits while it holds the lock, and the texts
    // are produced here once it has let go. Asserting and logging can allocate, and the log-file
    // service has locks of its own, so doing this under the memory lock could come back for the
    // same lock or wait in a circle. Several bits may be set by one call, and each then gets its
    // own message.
    if (!xReport.m_uPending)
        return;
    // A report whose own output allocates and fails again must not recurse.
    if (t_iReportDepth > 0)
    {
        // A nested report is counted but its text is dropped, so the text kept stays that of the
        // outer problem.
        ++t_uReportCount;
        return;
    }
    ++t_iReportDepth;
    const u32 uPending = xReport.m_uPending;
    char szText[1024];

    if (uPending & Kelto_MemoryReport::RECURSIVE)
    {
        NoteReport("recursive call to allocate");
        KELTO_ASSERT(false, "recursive call to allocate");
    }
    // The values are copied into locals whose names appear in the asserted conditions. The bit is
    // set only for a nonzero alignment, so the condition is false here and the assertion fires.
    if (uPending & Kelto_MemoryReport::CANNOT_BE_ALIGNED)
    {
        const std::size_t uAlignment = xReport.m_uAlignment;
        NoteReport("cannot be aligned");
        KELTO_ASSERT(!uAlignment, "cannot be aligned");
    }
    if (uPending & Kelto_MemoryReport::UNEXPECTED_CASE)
    {
        NoteReport("Unexpected case");
        KELTO_ASSERT(0, "Unexpected case");
    }
    if (uPending & Kelto_MemoryReport::SIZE_WRAP)
    {
        Kelto_PrintfToBfr(szText, "Out of memory! (%u + %u bytes is not representable)", sizeof(szText), true,
                          static_cast<unsigned>(xReport.m_uSize), static_cast<unsigned>(xReport.m_uAlignment));
        NoteReport(szText);
        KELTO_ASSERTF(false, "%s", szText);
    }
    if (uPending & Kelto_MemoryReport::CEILING)
    {
        NoteReport("Out of memory (based on limit set by SetMaxMemToAllocate)");
        KELTO_ASSERT(false, "Out of memory (based on limit set by SetMaxMemToAllocate)");
    }
    // Both sizes were copied when the C runtime refused the block. The current total in the
    // manager may have changed since then, because the lock is no longer held.
    if (uPending & Kelto_MemoryReport::OUT_OF_MEMORY)
    {
        NoteReport("Out of memory!");
        KELTO_ASSERT(false, "Out of memory!");
        Kelto_DebugPrintf("out of memory (tried to alloc %u bytes, %u bytes allocated\n",
                          static_cast<unsigned>(xReport.m_uActualSize), static_cast<unsigned>(xReport.m_uCurrentBytes));
    }
    if (uPending & Kelto_MemoryReport::POOL_OUT_OF_MEMORY)
    {
        NoteReport("Out of memory!");
        KELTO_ASSERT(false, "Out of memory!");
    }
    if (uPending & Kelto_MemoryReport::NO_NODE)
    {
        NoteReport("Couldn't acquire memory node.");
        KELTO_ASSERT(false, "Couldn't acquire memory node.");
    }
    // Repeats the test that set the bit. With an alignment of 48 the shift is 5, and 1 << 5 is 32,
    // not 48, so the assertion fires. The allocation itself was not refused for this.
    if (uPending & Kelto_MemoryReport::UNSUPPORTED_ALIGNMENT)
    {
        const std::size_t uAlignment = xReport.m_uAlignment;
        const std::size_t uAlignmentShift = xReport.m_uAlignmentShift;
        NoteReport("unsupported alignment");
        KELTO_ASSERT(uAlignment == 0 || ((static_cast<size_t>(1) << uAlignmentShift) == uAlignment),
                     "unsupported alignment");
    }
    // The report holds the shift as it was computed, before AllocateCore lowered it to 31 for the
    // record, so a shift of 32 or more shows up here.
    if (uPending & Kelto_MemoryReport::SHIFT_BITS)
    {
        const std::size_t uAlignmmentShift = xReport.m_uAlignmentShift;
        NoteReport("Not enough bits in bit field to store alignment shift");
        KELTO_ASSERT(uAlignmmentShift < ( 1 << 5 ), "Not enough bits in bit field to store alignment shift");
    }
    if (uPending & Kelto_MemoryReport::TYPE_BITS)
    {
        const int eType = xReport.m_iType;
        NoteReport("Not enough bits in bit field to store allocation type");
        KELTO_ASSERT(static_cast< u_int >( eType ) < ( 1 << 3 ), "Not enough bits in bit field to store allocation type");
    }
    if (uPending & Kelto_MemoryReport::POOL_BOUNDARY)
    {
        NoteReport("Pointer not on element boundary!");
        KELTO_ASSERT(false, "Pointer not on element boundary!");
    }
    if (uPending & Kelto_MemoryReport::POOL_NOT_FOUND)
    {
        NoteReport("Element not found in memory pool!");
        KELTO_ASSERT(false, "Element not found in memory pool!");
    }
    // Raised by releases and by the unregistering of external memory. No record was found, so
    // there is no allocation site to print and the text can name only the place of the release.
    if (uPending & Kelto_MemoryReport::UNKNOWN_ADDRESS)
    {
        char szReleaseSite[512];
        DescribeReleaseSite(xReport, szReleaseSite, sizeof(szReleaseSite));
        Kelto_PrintfToBfr(szText, "No matching address found for deallocate\ncalled from %s", sizeof(szText), true,
                          szReleaseSite);
        NoteReport(szText);
        const Kelto_MemoryNode* node = nullptr;
        KELTO_ASSERTF(node!=0, "%s", szText);
        Kelto_LogFile_Printf(kszMemoryLog, "No matching address found for deallocate\n");
        Kelto_LogFile_Printf(kszMemoryLog, "called from %s, line %d\n",
                             xReport.m_szFile ? xReport.m_szFile : kszUnknownFile, xReport.m_iLine);
    }
    if (uPending & Kelto_MemoryReport::MISMATCH)
        ReportMismatch(xReport);
    --t_iReportDepth;
}

// Points into this thread's buffer: the next report on the same thread overwrites the text, and
// another thread calling this gets its own buffer.
const char* Kelto_MemoryManagement_GetLastReportForTest()
{
    return t_szLastReport;
}

u32 Kelto_MemoryManagement_GetReportCountForTest()
{
    return t_uReportCount;
}

// ---------------------------------------------------------------------------
// Raw heap and node pool

void* Kelto_RawAlloc(std::size_t uBytes)
{
    // The platform may supply the block itself, and malloc is asked only when it declines. What
    // the caller gets is the pointer returned by the allocated hook, so such blocks have to go
    // back through Kelto_RawFree, which runs the matching hooks, and not through std::free.
    void* p = Platform_MemoryAllocHook(uBytes);
    if (!p)
        p = std::malloc(uBytes);
    return p ? Platform_MemoryAllocatedHook(p) : nullptr;
}

void Kelto_RawFree(void* pAddress)
{
    // Null is filtered out before the hooks see it, so cleanup code can pass a table or block that
    // was never allocated.
    if (!pAddress)
        return;
    // A true result means that the platform has taken the block back. Calling std::free as well
    // would then release it twice.
    if (!Platform_MemoryFreeHook(pAddress))
        std::free(pAddress);
    // The freed hook is told where the block was and never reads it; with the calls inlined the
    // compiler cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    Platform_MemoryFreedHook(pAddress);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// The free-list links are plain copies: the pool only ever copies one pointer
// between its own elements, so the checked copy's tests cannot fail here and
// would cost two calls on every allocation of the process.
void Kelto_MemoryNodePool::Create(u32 uElementsPerBlock, u32 uElementSize)
{
    // A free element stores the pointer to the next free one in its own first bytes, so an element
    // smaller than a pointer could not be linked. Where assertions do not stop the program, the
    // size is raised below: 4 becomes 8 on a 64-bit platform.
    KELTO_ASSERT(uElementSize >= sizeof(u_char*), "Elements are too small.");
    // Create takes no memory. The first block is made when an element is first asked for, so a
    // pool that is never used costs nothing more than its own fields.
    m_pxFreeBlocks = nullptr;
    m_apxBlocks = nullptr;
    m_uNumBlocks = 0;
    m_uBlockCapacity = 0;
    m_uElementsPerBlock = uElementsPerBlock ? uElementsPerBlock : 1;
    m_uElementSize = uElementSize >= sizeof(u_char*) ? uElementSize : static_cast<u32>(sizeof(u_char*));
    if (__builtin_mul_overflow(m_uElementsPerBlock, m_uElementSize, &m_uArrayBytes))
        m_uArrayBytes = 0; // every acquire then reports running out
    // Must use the adjusted element size and not the one passed in. The boundary test on release
    // rests on this divider and would otherwise disagree with the spacing that AcquireSlow gives
    // the elements.
    m_xElementDivider.Init(m_uElementSize);
}

// Frees every block, whether or not elements of it are still in use, so all pointers handed out by
// the pool are dead afterwards. The element geometry is kept; only the block bookkeeping is reset.
void Kelto_MemoryNodePool::Destroy()
{
    for (u32 i = 0; i < m_uNumBlocks; ++i)
    {
        Kelto_RawFree(m_apxBlocks[i]->m_pcElements);
        Kelto_RawFree(m_apxBlocks[i]);
    }
    Kelto_RawFree(m_apxBlocks);
    m_apxBlocks = nullptr;
    m_uNumBlocks = 0;
    m_uBlockCapacity = 0;
    m_pxFreeBlocks = nullptr;
}

// The free list holds the blocks that have at least one free element. The block passed in must be
// on it: one with no previous link is taken for the head, and the head would be replaced by its
// next link, which for an unlisted block is null and would lose the whole list.
void Kelto_MemoryNodePool::UnlinkFree(Block* pxBlock)
{
    if (pxBlock->m_pxPreviousFree)
        pxBlock->m_pxPreviousFree->m_pxNextFree = pxBlock->m_pxNextFree;
    else
        m_pxFreeBlocks = pxBlock->m_pxNextFree;
    if (pxBlock->m_pxNextFree)
        pxBlock->m_pxNextFree->m_pxPreviousFree = pxBlock->m_pxPreviousFree;
    pxBlock->m_pxNextFree = pxBlock->m_pxPreviousFree = nullptr;
}

// New entries go to the front. The block must not be on the list already, since its old links are
// overwritten without repairing its neighbours.
void Kelto_MemoryNodePool::LinkFree(Block* pxBlock)
{
    pxBlock->m_pxPreviousFree = nullptr;
    pxBlock->m_pxNextFree = m_pxFreeBlocks;
    if (m_pxFreeBlocks)
        m_pxFreeBlocks->m_pxPreviousFree = pxBlock;
    m_pxFreeBlocks = pxBlock;
}

// Counts the blocks whose element array starts at or below the address, by binary search over a
// table kept sorted by that start. With arrays at 100, 200 and 300, address 250 gives 2, so index
// 1 is the only block that can contain it. Address 50 gives 0: no block can.
u32 Kelto_MemoryNodePool::UpperBound(std::uintptr_t uAddress) const
{
    u32 uLow = 0;
    u32 uHigh = m_uNumBlocks;
    while (uLow < uHigh)
    {
        const u32 uMiddle = uLow + (uHigh - uLow) / 2;
        if (reinterpret_cast<std::uintptr_t>(m_apxBlocks[uMiddle]->m_pcElements) <= uAddress)
            uLow = uMiddle + 1;
        else
            uHigh = uMiddle;
    }
    return uLow;
}

void* Kelto_MemoryNodePool::AcquireSlow(Kelto_MemoryReport& xReport)
{
    // No block has a free element: make one.
    const u32 uArrayBytes = m_uArrayBytes;
    if (!uArrayBytes)
    {
        xReport.m_uPending |= Kelto_MemoryReport::POOL_OUT_OF_MEMORY;
        return nullptr;
    }
    // The table of block pointers starts with 16 entries and doubles when full. The new table is
    // obtained and filled before the old one is freed, so a refusal here leaves the pool as it
    // was.
    if (m_uNumBlocks == m_uBlockCapacity)
    {
        const u32 uCapacity = m_uBlockCapacity ? m_uBlockCapacity * 2 : 16;
        Block** apxBlocks = static_cast<Block**>(Kelto_RawAlloc(sizeof(Block*) * uCapacity));
        if (!apxBlocks)
        {
            xReport.m_uPending |= Kelto_MemoryReport::POOL_OUT_OF_MEMORY;
            return nullptr;
        }
        if (m_uNumBlocks)
            std::memcpy(apxBlocks, m_apxBlocks, sizeof(Block*) * m_uNumBlocks);
        Kelto_RawFree(m_apxBlocks);
        m_apxBlocks = apxBlocks;
        m_uBlockCapacity = uCapacity;
    }
    Block* pxBlock = static_cast<Block*>(Kelto_RawAlloc(sizeof(Block)));
    if (!pxBlock)
    {
        xReport.m_uPending |= Kelto_MemoryReport::POOL_OUT_OF_MEMORY;
        return nullptr;
    }
    // The header and the element array are separate allocations. When the second one fails the
    // header must be given back here, as nothing else points at it yet.
    pxBlock->m_pcElements = static_cast<u8*>(Kelto_RawAlloc(uArrayBytes));
    if (!pxBlock->m_pcElements)
    {
        Kelto_RawFree(pxBlock);
        xReport.m_uPending |= Kelto_MemoryReport::POOL_OUT_OF_MEMORY;
        return nullptr;
    }
    // Threads all elements into one list in address order, each holding the address of the next
    // and the last holding null. With 3 elements of 64 bytes, offset 0 points to 64, 64 points to
    // 128 and 128 ends the list. The link is copied with memcpy because the storage is raw bytes.
    for (u32 i = 0; i < m_uElementsPerBlock; ++i)
    {
        u8* pcElement = pxBlock->m_pcElements + static_cast<std::size_t>(i) * m_uElementSize;
        void* pNext = (i + 1 < m_uElementsPerBlock) ? pcElement + m_uElementSize : nullptr;
        std::memcpy(pcElement, &pNext, sizeof(pNext));
    }
    pxBlock->m_pFreeHead = pxBlock->m_pcElements;
    pxBlock->m_uNumAllocated = 0;
    // The block goes in at its sorted place, since the search in UpperBound depends on the order.
    // The growth step above left room for one more pointer, so moving the tail up by one stays
    // inside the table.
    const u32 uIndex = UpperBound(reinterpret_cast<std::uintptr_t>(pxBlock->m_pcElements));
    std::memmove(m_apxBlocks + uIndex + 1, m_apxBlocks + uIndex, sizeof(Block*) * (m_uNumBlocks - uIndex));
    m_apxBlocks[uIndex] = pxBlock;
    ++m_uNumBlocks;
    // The block is linked only when its free list and its table entry are complete. The call to
    // Acquire then finds an element free and does not need to come back here.
    LinkFree(pxBlock);
    return Acquire(xReport);
}

void Kelto_MemoryNodePool::ReleaseSlow(void* pElement, Kelto_MemoryReport& xReport)
{
    const std::uintptr_t uElement = reinterpret_cast<std::uintptr_t>(pElement);
    // The candidate is the last block that starts at or below the element. It still has to be
    // checked against the end of its array, because the address may lie in a gap between two
    // blocks or behind the last one.
    const u32 uIndex = UpperBound(uElement);
    Block* pxBlock = uIndex ? m_apxBlocks[uIndex - 1] : nullptr;
    // Since the start is not above the address, the difference cannot wrap, and one comparison
    // covers the upper end. An address exactly at the start plus m_uArrayBytes is already outside.
    if (!pxBlock || uElement - reinterpret_cast<std::uintptr_t>(pxBlock->m_pcElements) >= m_uArrayBytes)
    {
        xReport.m_uPending |= Kelto_MemoryReport::POOL_NOT_FOUND;
        return;
    }
    // A block's array is below 4 GiB (its size is checked at Create), so the
    // offset fits 32 bits.
    const u32 uOffset = static_cast<u32>(uElement - reinterpret_cast<std::uintptr_t>(pxBlock->m_pcElements));
    if (!IsOnElementBoundary(uOffset))
    {
        xReport.m_uPending |= Kelto_MemoryReport::POOL_BOUNDARY;
        return; // pushing a misaligned element would corrupt the free list
    }
    // Has to be read before the push below, which makes the free head non-null. It tells whether
    // the block was off the free list and so must be linked, or must not be unlinked.
    const bool bWasFull = pxBlock->m_pFreeHead == nullptr;
    std::memcpy(pElement, &pxBlock->m_pFreeHead, sizeof(void*));
    pxBlock->m_pFreeHead = pElement;
    // A block whose last element comes back is freed at once, so a released node's memory may be
    // gone when this returns; callers must copy what they need from the node first. A block that
    // was full until now, which with this count means one element per block, is not on the free
    // list and must not be unlinked from it.
    if (--pxBlock->m_uNumAllocated == 0)
    {
        if (!bWasFull)
            UnlinkFree(pxBlock);
        // uIndex is one past the block, so the pointers behind it move down by one. With 4 blocks
        // and uIndex 2, entries 2 and 3 move to 1 and 2. The table keeps its capacity.
        std::memmove(m_apxBlocks + uIndex - 1, m_apxBlocks + uIndex, sizeof(Block*) * (m_uNumBlocks - uIndex));
        --m_uNumBlocks;
        Kelto_RawFree(pxBlock->m_pcElements);
        Kelto_RawFree(pxBlock);
        return;
    }
    if (bWasFull)
        LinkFree(pxBlock);
}

// ---------------------------------------------------------------------------
// Node index

void Kelto_MemoryNodeIndex::Create()
{
    // An empty index has no table at all; the first insertion that needs room gets one through
    // Grow. A null m_puSlots, not the mask, marks this state, since the mask of 0 would otherwise
    // read as a table of one slot.
    m_puSlots = nullptr;
    m_uMask = 0;
    m_uShift = 64;
    m_uCount = 0;
}

namespace
{
// The table comes from the kernel and not from a heap, so growing the index cannot re-enter the
// allocator that it serves. Fresh anonymous pages read as zero, and a zero entry means an empty
// slot, so no clearing pass is needed.
u64* MapIndexSlots(u32 uSlots)
{
    void* pMemory = mmap(nullptr, sizeof(u64) * uSlots, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pMemory == MAP_FAILED ? nullptr : static_cast<u64*>(pMemory); // zero-filled
}

void UnmapIndexSlots(u64* puSlots, u32 uSlots)
{
    if (puSlots)
        munmap(puSlots, sizeof(u64) * uSlots);
}
} // namespace

void Kelto_MemoryNodeIndex::Destroy()
{
    // Without a table the mask is 0 and the pointer null, and UnmapIndexSlots then does nothing.
    // Create puts the index back into its empty state, so that it does not keep the address of
    // unmapped memory.
    UnmapIndexSlots(m_puSlots, m_uMask + 1);
    Create();
}

// Tells how far an entry sits behind the slot its hash prefers. The low bits of the entry store
// this, but the highest value they can hold only means "this far or more", and then the home slot
// is worked out again from the node's address. The mask handles wrapping: with 16 slots, home 14
// and slot 1, (1 - 14) & 15 is 3.
u32 Kelto_MemoryNodeIndex::DistanceAt(u32 uSlot) const
{
    const u64 uEntry = m_puSlots[uSlot];
    const u32 uDistance = static_cast<u32>(uEntry & DISTANCE_MASK);
    if (uDistance < DISTANCE_MASK)
        return uDistance;
    const u32 uHome = static_cast<u32>(Hash(Kelto_MemoryNode_GetReportedAddress(*NodeOf(uEntry))) >> m_uShift);
    return (uSlot - uHome) & m_uMask;
}

void Kelto_MemoryNodeIndex::RemoveAndClose(u32 uHole)
{
    // Close the gap: each later entry of the run whose first choice lies at or
    // before the hole moves back into it, and its slot becomes the hole.
    for (u32 uSlot = (uHole + 1) & m_uMask; m_puSlots[uSlot]; uSlot = (uSlot + 1) & m_uMask)
    {
        // The gap is the distance from the hole to this entry. An entry at slot 7 with distance 1
        // prefers slot 6; with the hole at 5 the gap is 2, so it stays, because a search for it
        // starts behind the hole. With distance 3 it prefers slot 4, so it moves to 5 and its
        // distance becomes 1.
        const u32 uGap = (uSlot - uHole) & m_uMask;
        const u32 uDistance = DistanceAt(uSlot);
        if (uDistance < uGap)
            continue;
        const u64 uNewDistance = uDistance - uGap < DISTANCE_MASK ? uDistance - uGap : DISTANCE_MASK;
        m_puSlots[uHole] = (m_puSlots[uSlot] & ~DISTANCE_MASK) | uNewDistance;
        uHole = uSlot;
    }
    // The slot vacated last is cleared, not the one that was first asked for. The searches stop at
    // an empty slot, so a gap left in the middle of a run would hide the entries behind it.
    m_puSlots[uHole] = 0;
    --m_uCount;
    // A refused smaller table leaves this one as it is.
    if (ShouldShrinkBelow(m_uCount))
        Resize((m_uMask + 1) / 2);
}

// Moves all entries to a table of uSlots slots, which must be a power of two since the mask and
// the shift are derived from it. The new table is mapped first, so a failure returns with the old
// one intact.
bool Kelto_MemoryNodeIndex::Resize(u32 uSlots)
{
    u64* puSlots = MapIndexSlots(uSlots);
    if (!puSlots)
        return false;
    u64* puOld = m_puSlots;
    // The old size has to be worked out before m_uMask is overwritten below.
    const u32 uOldSlots = puOld ? m_uMask + 1 : 0;
    m_puSlots = puSlots;
    m_uMask = uSlots - 1;
    // The home slot is taken from the top bits of the 64-bit hash. A table of 16 slots needs 4
    // bits, so the shift is 60 and the result runs from 0 to 15.
    m_uShift = 64 - static_cast<u32>(__builtin_ctz(uSlots));
    for (u32 i = 0; i < uOldSlots; ++i)
    {
        if (puOld[i])
        {
            // Entries cannot be copied across as they are: their slot and stored distance both
            // depend on the table size, so each node is hashed again and placed anew.
            Kelto_MemoryNode* pxNode = NodeOf(puOld[i]);
            Place(pxNode, Kelto_MemoryNode_GetReportedAddress(*pxNode));
        }
    }
    UnmapIndexSlots(puOld, uOldSlots);
    return true;
}

bool Kelto_MemoryNodeIndex::Grow()
{
    if (!m_puSlots)
        return Resize(MIN_SLOTS);
    // The largest table that is doubled has 0x40000000 slots, which gives 0x80000000. Doubling
    // once more would wrap a 32-bit count to 0, so from there on the table can only be filled
    // further. The return value then asks whether one slot stays empty after the next insertion:
    // with 16 slots, 14 entries pass and 15 do not.
    if ((m_uMask + 1) <= 0x40000000u && Resize((m_uMask + 1) * 2))
        return true;
    // Refused: fill this one further while it keeps an empty slot (every
    // probe ends at one).
    return m_uCount + 2 <= m_uMask + 1;
}

// ---------------------------------------------------------------------------
// Nodes

std::size_t Kelto_MemoryNode_GetReportedSize(const Kelto_MemoryNode& xNode)
{
    const std::size_t uAlignment = Kelto_MemoryNode_GetAlignment(xNode);
    return uAlignment >= 2 ? xNode.m_uActualSize - uAlignment : xNode.m_uActualSize;
}

// Labels for blocks without a source location that are to be left out of the leak count.
// AllocateCore recognises the run-time label by its address, so code must use these variables and
// not equal strings.
const char* const g_szKeltoMemoryStartupFile = "<start-up>";
const char* const g_szKeltoMemoryRuntimeFile = "<runtime>";

// ---------------------------------------------------------------------------
// Manager

Kelto_MemoryManager* Kelto_MemoryManager::Construct()
{
    // The object comes from the C runtime and not from operator new, which is defined further down
    // and would need the manager that is being built. No constructor runs over the raw memory, so
    // each field has to be given its value here by hand, and a field added to the class needs a
    // line here too.
    void* pMemory = CRuntimeAlignedAlloc(sizeof(Kelto_MemoryManager), 16);
    if (!pMemory)
    {
        KELTO_ASSERTF(NULL != pMemory, "Cannot allocate %d bytes of memory",
                      static_cast<int>(sizeof(Kelto_MemoryManager)));
        return nullptr;
    }
    Kelto_MemoryManager* pxManager = static_cast<Kelto_MemoryManager*>(pMemory);
    std::memset(pxManager->m_apxBuckets, 0, sizeof(pxManager->m_apxBuckets));
    pxManager->m_uLiveCount = 0;
    pxManager->m_uLiveBytes = 0;
    pxManager->m_uTrackedCount = 0;
    pxManager->m_uTrackedBytes = 0;
    pxManager->m_uStartupCount = 0;
    pxManager->m_uStartupBytes = 0;
    for (u64& uCounter : pxManager->m_auCounters)
        uCounter = 0;
    pxManager->m_uBytesSinceStart = 0;
    // The atomics are made with placement new, since raw bytes do not hold a living atomic object.
    // The other counters are plain numbers that change only under the lock, so an assignment is
    // enough.
    new (&pxManager->m_uCurrentBytes) std::atomic<u64>(0);
    pxManager->m_uPeakBytes = 0;
    new (&pxManager->m_uAllocationsSinceStart) std::atomic<u64>(0);
    new (&pxManager->m_uReleasesSinceStart) std::atomic<u64>(0);
    pxManager->m_uCurrentAllocations = 0;
    pxManager->m_uPeakAllocations = 0;
    for (int i = 0; i < KELTO_MM_STATE_NUM_TYPES; ++i)
    {
        pxManager->m_axCheckpoints[i].m_iCount = -1;
        pxManager->m_axCheckpoints[i].m_iBytes = -1;
        pxManager->m_auCheckpointParity[i] = 0;
    }
    // Platform construction hook: nothing to do on this platform.
    pxManager->m_pxMemoryNodePool = static_cast<Kelto_MemoryNodePool*>(Kelto_RawAlloc(sizeof(Kelto_MemoryNodePool)));
    if (!pxManager->m_pxMemoryNodePool)
    {
        // The index has not been created and the pool does not exist yet, so the object itself is
        // all there is to undo.
        std::free(pMemory);
        KELTO_ASSERT(false, "Out of memory!");
        return nullptr;
    }
    new (pxManager->m_pxMemoryNodePool) Kelto_MemoryNodePool();
    pxManager->m_xNodeIndex.Create();
    pxManager->m_pxMemoryNodePool->Create(KELTO_MEMORYMANAGER_NODES_PER_BLOCK,
                                          static_cast<u32>(sizeof(Kelto_MemoryNode)));
    // Set last: the entry points test this flag under the lock before they touch the pool or the
    // index.
    pxManager->m_bEnabled = true;
    return pxManager;
}

// The counterpart of Construct, and free for the same reason. It runs no destructor and does not
// look at the pool or the index, so Shutdown has to have released both before.
void Kelto_MemoryManager::FreeObject(Kelto_MemoryManager* pxManager)
{
    std::free(pxManager);
}

namespace
{
// The cores of allocation and release. They are inlined into entry points that
// pass the kind (and for the common forms an alignment of 0) as constants, so
// the per-kind counters, the alignment checks and the fill's kind tests fold
// away there; the general out-of-line forms serve every other caller.
// Nodes sit at the head of their bucket's chain, newest first.
inline void LinkIntoBucket(Kelto_MemoryManager& xManager, Kelto_MemoryNode* pxNode, const void* pReportedAddress)
{
    Kelto_MemoryNode*& rpxHead = xManager.m_apxBuckets[Kelto_MemoryManager::BucketOf(pReportedAddress)];
    pxNode->m_pxNext = rpxHead;
    pxNode->m_ppxPrevious = &rpxHead;
    if (rpxHead)
        rpxHead->m_ppxPrevious = &pxNode->m_pxNext;
    rpxHead = pxNode;
}

// Each node stores the address of the link that points at it, either a bucket head or the m_pxNext
// of its neighbour. Removal therefore takes constant time and needs neither the bucket number nor
// a case for the first node.
inline void UnlinkFromBucket(Kelto_MemoryNode* pxNode)
{
    *pxNode->m_ppxPrevious = pxNode->m_pxNext;
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_ppxPrevious = pxNode->m_ppxPrevious;
}

// rpPreparedRaw: a block of uSize (at least 1) bytes that the caller took from
// the C runtime and filled before taking the lock, or null. It is set to null
// once the record owns it; a block left there was refused (the caller frees it).
inline __attribute__((always_inline)) void* AllocateCore(Kelto_MemoryManager& xManager, std::size_t uSize,
                                                         Kelto_AllocationType eType, std::size_t uAlignment,
                                                         const char* szFile, int iLine, u32 uPlatformFlags,
                                                         Kelto_MemoryReport& xReport, bool bRuntimeCaller,
                                                         void*& rpPreparedRaw)
{
    // A block counts as tracked only if its caller gave a source file and this thread is not
    // writing a report. The flag is kept in the record, so that the release lowers the same totals
    // that were raised here.
    const bool bTracked = szFile != nullptr && !t_bReportScope;
    if (!szFile)
        szFile = bRuntimeCaller ? g_szKeltoMemoryRuntimeFile : kszUnknownFile;
    // An empty request is counted as one byte, which matches the size that the C runtime is asked
    // for, so every block has a real address of its own to be found by.
    if (!uSize)
        uSize = 1;

    // A nested allocation on the same thread is reported but still served. The outer value is
    // saved, so that the end of the inner call does not clear the mark while the outer one is
    // still running; the destructor of the small struct restores it on each of the returns below.
    const bool bOuterInProgress = t_bAllocationInProgress;
    if (__builtin_expect(bOuterInProgress, 0))
        xReport.m_uPending |= Kelto_MemoryReport::RECURSIVE;
    t_bAllocationInProgress = true;
    struct InProgressMark
    {
        bool m_bRestore;
        ~InProgressMark() { t_bAllocationInProgress = m_bRestore; }
    } xMark{bOuterInProgress};

    // The counters per kind go up before anything can be refused, so they count attempts. The
    // totals further down change only for blocks that were really handed out.
    switch (eType)
    {
    case KELTO_ALLOC_NEW:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_NEW];
        break;
    case KELTO_ALLOC_NEW_ARRAY:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_NEW_ARRAY];
        break;
    case KELTO_ALLOC_NEW_ALIGN:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_NEW_ALIGN];
        break;
    case KELTO_ALLOC_ALLOCATE:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_ALLOCATE];
        break;
    case KELTO_ALLOC_EXTERNAL:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_EXTERNAL];
        break;
    default:
        xReport.m_uPending |= Kelto_MemoryReport::UNEXPECTED_CASE;
        return nullptr;
    }
    // These kinds have no alignment of their own. The call is reported, yet it goes on and honours
    // the alignment that was passed.
    if (__builtin_expect(
            (eType == KELTO_ALLOC_NEW || eType == KELTO_ALLOC_NEW_ARRAY || eType == KELTO_ALLOC_ALLOCATE) && uAlignment,
            0))
    {
        xReport.m_uPending |= Kelto_MemoryReport::CANNOT_BE_ALIGNED;
        xReport.m_uAlignment = uAlignment;
    }

    // The alignment is added to the size, and this sum is what the record, the totals and the
    // ceiling use. A size close to the top of the range would wrap to a small number and give a
    // block far too short, so the overflow ends the call.
    std::size_t uActualSize = 0;
    if (__builtin_expect(__builtin_add_overflow(uSize, uAlignment, &uActualSize), 0))
    {
        xReport.m_uPending |= Kelto_MemoryReport::SIZE_WRAP;
        xReport.m_uSize = uSize;
        xReport.m_uAlignment = uAlignment;
        return nullptr;
    }

    const u64 uCurrentBytes = xManager.m_uCurrentBytes.load(std::memory_order_relaxed);
    const std::size_t uCeiling = s_uMaxMemToAllocate.load(std::memory_order_relaxed);
    // The ceiling is the highest total allowed, so reaching it exactly is accepted. With a ceiling
    // of 1000 and 950 bytes in use, a request for 50 passes, while 40 bytes at alignment 16 count
    // as 56 and are refused.
    if (__builtin_expect(uCeiling != 0, 0))
    {
        u64 uWouldBe = 0;
        if (__builtin_add_overflow(uCurrentBytes, static_cast<u64>(uActualSize), &uWouldBe) || uCeiling < uWouldBe)
        {
            xReport.m_uPending |= Kelto_MemoryReport::CEILING;
            return nullptr;
        }
    }

    // A prepared block was taken with alignment 0, so uActualSize equals the size it was allocated
    // with. A caller that prepares a block with an alignment would break this.
    const bool bPrepared = rpPreparedRaw != nullptr;
    void* pRaw = bPrepared ? rpPreparedRaw : CRuntimeAlignedAlloc(uActualSize, uAlignment);
    if (__builtin_expect(!pRaw, 0))
    {
        xReport.m_uPending |= Kelto_MemoryReport::OUT_OF_MEMORY;
        xReport.m_uActualSize = uActualSize;
        xReport.m_uCurrentBytes = static_cast<std::size_t>(uCurrentBytes);
        return nullptr;
    }

    // From here on a failure has to give back what was taken. A block taken in this call is freed
    // here; a prepared one still belongs to the caller, who sees that from the pointer being left
    // as it is.
    Kelto_MemoryNode* pxNode = static_cast<Kelto_MemoryNode*>(xManager.m_pxMemoryNodePool->Acquire(xReport));
    if (__builtin_expect(!pxNode, 0))
    {
        xReport.m_uPending |= Kelto_MemoryReport::NO_NODE;
        if (!bPrepared)
            std::free(pRaw);
        return nullptr;
    }

    u32 uAlignmentShift = 0;
    if (uAlignment)
    {
        // Only the shift is stored, in five bits, so 64 is kept as 6. An alignment that is not a
        // power of two is rounded down in this form, and that is why it is reported.
        uAlignmentShift = Log2Floor(uAlignment);
        if ((static_cast<std::size_t>(1) << uAlignmentShift) != uAlignment)
        {
            xReport.m_uPending |= Kelto_MemoryReport::UNSUPPORTED_ALIGNMENT;
            xReport.m_uAlignment = uAlignment;
            xReport.m_uAlignmentShift = uAlignmentShift;
        }
        if (uAlignmentShift >= (1u << 5))
        {
            xReport.m_uPending |= Kelto_MemoryReport::SHIFT_BITS;
            xReport.m_uAlignmentShift = uAlignmentShift;
            uAlignmentShift = 31;
        }
    }
    if (__builtin_expect(static_cast<u32>(eType) >= (1u << 3), 0))
    {
        xReport.m_uPending |= Kelto_MemoryReport::TYPE_BITS;
        xReport.m_iType = eType;
    }

    pxNode->m_pRawAddress = pRaw;
    pxNode->m_uActualSize = uActualSize;
    pxNode->m_szFile = szFile;
    pxNode->m_uPlatformFlags = uPlatformFlags;
    // The reported address is derived from the node, so the raw address and the packed shift must
    // be in place before GetReportedAddress is called. A negative line is stored as 0.
    pxNode->m_uInfo = Kelto_MemoryNode_PackInfo(uAlignmentShift, static_cast<u32>(eType),
                                                iLine < 0 ? 0u : static_cast<u32>(iLine),
                                                Kelto_MemoryManager_GetFrameNumber(), bTracked);
    void* pReported = Kelto_MemoryNode_GetReportedAddress(*pxNode);
    // Fails when the index is full and cannot grow. The node is in no chain yet and no total has
    // changed, so releasing the node, and the block if it was taken here, undoes everything.
    if (__builtin_expect(!xManager.m_xNodeIndex.Insert(pxNode, pReported), 0))
    {
        xManager.m_pxMemoryNodePool->Release(pxNode, xReport);
        xReport.m_uPending |= Kelto_MemoryReport::NO_NODE;
        if (!bPrepared)
            std::free(pRaw);
        return nullptr;
    }
    LinkIntoBucket(xManager, pxNode, pReported);

    rpPreparedRaw = nullptr;
    ++xManager.m_uLiveCount;
    xManager.m_uLiveBytes += uActualSize;
    // The three groups are told apart here: tracked blocks, blocks of the runtime, which go into
    // the start-up totals, and the rest, which are only live. HasLiveBlocks subtracts the start-up
    // group, so a block that a shared library keeps to the end is not called a leak.
    if (bTracked)
    {
        ++xManager.m_uTrackedCount;
        xManager.m_uTrackedBytes += uActualSize;
    }
    else if (szFile == g_szKeltoMemoryRuntimeFile)
    {
        ++xManager.m_uStartupCount;
        xManager.m_uStartupBytes += uActualSize;
    }

    if (!bPrepared)
        Platform_MemoryFillEvent(pRaw, uActualSize, eType, uAlignment, pReported, uSize);

    xManager.m_uBytesSinceStart += uActualSize;
    // Uses the value loaded before the ceiling check. That is exact because only holders of the
    // lock write this total; the atomic type is there for Kelto_MemoryManagement_GetCurrentBytes,
    // which reads without the lock, and so a plain load and store replace a dearer atomic
    // addition.
    const u64 uNowBytes = uCurrentBytes + uActualSize;
    xManager.m_uCurrentBytes.store(uNowBytes, std::memory_order_relaxed);
    if (uNowBytes > xManager.m_uPeakBytes)
        xManager.m_uPeakBytes = uNowBytes;
    xManager.m_uAllocationsSinceStart.store(xManager.m_uAllocationsSinceStart.load(std::memory_order_relaxed) + 1,
                                            std::memory_order_relaxed);
    // Peak values are raised with the current ones and are not lowered on release, so they keep
    // the highest level reached.
    if (++xManager.m_uCurrentAllocations > xManager.m_uPeakAllocations)
        xManager.m_uPeakAllocations = xManager.m_uCurrentAllocations;
    return pReported;
}

// A block whose record is gone, still to be filled and given back to the C
// runtime. That needs none of the manager's records, so the entry points do it
// after leaving the lock: the address cannot be handed out again before the
// free, and a second release of it finds no record.
struct ReleasedBlock
{
    void* m_pRaw = nullptr;
    std::size_t m_uActualSize = 0;
    Kelto_AllocationType m_eReleaseType = KELTO_RELEASE_DELETE;
};

inline __attribute__((always_inline)) void FinishRelease(const ReleasedBlock& xBlock)
{
    // Null means there is nothing to free: the address was null or unknown, the block stays
    // registered as external, or the release only dropped an external record.
    if (!xBlock.m_pRaw)
        return;
#if defined(KELTO_MEMORY_ADDRESS_SANITIZER)
    // Under the address sanitizer the compiler's array new marks the element count it keeps at
    // the start of the block as readable by its delete alone; the fill below covers the whole
    // block, which is the manager's again once its record is gone.
    ASAN_UNPOISON_MEMORY_REGION(xBlock.m_pRaw, xBlock.m_uActualSize);
#endif
    Platform_MemoryFillEvent(xBlock.m_pRaw, xBlock.m_uActualSize, xBlock.m_eReleaseType, 0, nullptr, 0);
    // The compiler knows that free ends the block's life and would drop
    // the fill as dead stores; the pattern is there for whoever still
    // reads the block through a stale pointer, so it must be written.
    __asm__ __volatile__("" : : "r"(xBlock.m_pRaw) : "memory");
    // Comes after the fill and the barrier, since from here on another thread may be given the
    // same address.
    std::free(xBlock.m_pRaw);
    Platform_MemoryReleasedHook();
}

inline __attribute__((always_inline)) void DeallocateCore(Kelto_MemoryManager& xManager, void* p,
                                                          Kelto_AllocationType eReleaseType, const char* szFile,
                                                          int iLine, Kelto_MemoryReport& xReport,
                                                          ReleasedBlock& rxReleased)
{
    if (!p)
        return;
    // Counted before the lookup, so a release of an unknown address is included. An unexpected
    // kind is reported but does not stop the release.
    switch (eReleaseType)
    {
    case KELTO_RELEASE_DELETE:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_DELETE];
        break;
    case KELTO_RELEASE_DELETE_ARRAY:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_DELETE_ARRAY];
        break;
    case KELTO_RELEASE_DELETE_ALIGN:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_DELETE_ALIGN];
        break;
    case KELTO_RELEASE_DEALLOCATE:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_DEALLOCATE];
        break;
    case KELTO_RELEASE_EXTERNAL:
        ++xManager.m_auCounters[KELTO_MEMCOUNT_EXTERNAL_RELEASE];
        break;
    default:
        xReport.m_uPending |= Kelto_MemoryReport::UNEXPECTED_CASE;
        break;
    }

    // A slot number holds only as long as the index is unchanged: removals shift entries and
    // growth moves them all. Nothing between here and RemoveAt may insert or remove.
    const u32 uSlot = xManager.m_xNodeIndex.FindSlot(p);
    if (__builtin_expect(uSlot == Kelto_MemoryNodeIndex::NOT_FOUND, 0))
    {
        // The block is left alone. Without a record there is no size to fill and no proof that the
        // address came from the C runtime, so freeing it could damage the heap.
        xReport.m_uPending |= Kelto_MemoryReport::UNKNOWN_ADDRESS;
        xReport.m_iType = eReleaseType;
        xReport.m_szFile = szFile ? szFile : kszUnknownFile;
        xReport.m_iLine = iLine;
        return;
    }
    Kelto_MemoryNode* pxNode = xManager.m_xNodeIndex.NodeAt(uSlot);

    // Each release kind is numbered 5 above the allocation kind it belongs to, so one addition
    // replaces a table of pairs. The order of the enumerators must keep this distance, or every
    // correct release would be reported.
    const int iNodeType = static_cast<int>(Kelto_MemoryNode_GetType(*pxNode));
    if (__builtin_expect(eReleaseType != KELTO_RELEASE_EXTERNAL && iNodeType + 5 != static_cast<int>(eReleaseType),
                         0))
    {
        // Switching the type checks off silences mismatches among the manager's own kinds, while
        // external memory is reported regardless. Apart from external memory, a mismatched block
        // is still released below.
        const bool bExternal = iNodeType == KELTO_ALLOC_EXTERNAL;
        if (bExternal || !s_bTypeChecksDisabled.load(std::memory_order_relaxed))
        {
            xReport.m_uPending |= Kelto_MemoryReport::MISMATCH;
            xReport.m_iType = eReleaseType;
            xReport.m_szFile = szFile ? szFile : kszUnknownFile;
            xReport.m_iLine = iLine;
            // The allocation site is copied now, because the node goes back to the pool before the
            // report is written.
            xReport.m_szNodeFile = pxNode->m_szFile;
            xReport.m_uNodeLine = Kelto_MemoryNode_GetLine(*pxNode);
            xReport.m_iNodeType = iNodeType;
        }
        // Memory registered from elsewhere was not obtained here: freeing it
        // would hand a foreign block to the C runtime. It stays registered.
        if (bExternal)
            return;
    }

    xManager.m_xNodeIndex.RemoveAt(uSlot);
    UnlinkFromBucket(pxNode);
    // Read before the node is released: the pool writes its link over the first bytes of a free
    // element, and may free the whole block of nodes.
    void* pRaw = pxNode->m_pRawAddress;
    const std::size_t uActualSize = pxNode->m_uActualSize;
    --xManager.m_uLiveCount;
    xManager.m_uLiveBytes -= uActualSize;
    // Lowers the same group that the allocation raised. The record's own flag decides, not the
    // scope this thread is in now, so a tracked block released during a report still leaves the
    // tracked totals.
    if (Kelto_MemoryNode_IsTracked(*pxNode))
    {
        --xManager.m_uTrackedCount;
        xManager.m_uTrackedBytes -= uActualSize;
    }
    else if (Kelto_MemoryNode_IsStartupBlock(*pxNode))
    {
        --xManager.m_uStartupCount;
        xManager.m_uStartupBytes -= uActualSize;
    }
    xManager.m_pxMemoryNodePool->Release(pxNode, xReport);

    xManager.m_uCurrentBytes.store(xManager.m_uCurrentBytes.load(std::memory_order_relaxed) - uActualSize,
                                   std::memory_order_relaxed);
    --xManager.m_uCurrentAllocations;
    xManager.m_uReleasesSinceStart.store(xManager.m_uReleasesSinceStart.load(std::memory_order_relaxed) + 1,
                                         std::memory_order_relaxed);

    // For an external release only the record disappears. rxReleased keeps its null address, and
    // FinishRelease then leaves the memory to its owner.
    if (eReleaseType != KELTO_RELEASE_EXTERNAL)
    {
        rxReleased.m_pRaw = pRaw;
        rxReleased.m_uActualSize = uActualSize;
        rxReleased.m_eReleaseType = eReleaseType;
    }
}
} // namespace

// The index finds the node without walking the chain, and the node before it is worked out from
// the link address. The caller holds the lock. When nothing is found, *ppxPrevious is left
// unwritten.
Kelto_MemoryNode* Kelto_MemoryManager::FindNode(const void* pReportedAddress, Kelto_MemoryNode** ppxPrevious) const
{
    Kelto_MemoryNode* pxNode = m_xNodeIndex.Find(pReportedAddress);
    if (pxNode && ppxPrevious)
    {
        // The link that points at the node is a bucket head or the m_pxNext
        // of the node before it.
        const std::uintptr_t uLink = reinterpret_cast<std::uintptr_t>(pxNode->m_ppxPrevious);
        // One unsigned comparison tells whether the link lies inside the bucket array: an address
        // below the array wraps to a huge number and fails as well. Inside means that the node is
        // first in its chain and has none before it. Otherwise the link is the m_pxNext of another
        // node, whose start is found by subtracting the offset of that field.
        const std::uintptr_t uBuckets = reinterpret_cast<std::uintptr_t>(m_apxBuckets);
        *ppxPrevious = uLink - uBuckets < sizeof(m_apxBuckets)
                           ? nullptr
                           : reinterpret_cast<Kelto_MemoryNode*>(uLink - offsetof(Kelto_MemoryNode, m_pxNext));
    }
    return pxNode;
}

// For callers that already hold the lock and will emit xReport after releasing it. With no
// prepared block passed, the core takes and fills the block itself, so both happen under the lock.
void* Kelto_MemoryManager::AllocateLocked(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment,
                                          const char* szFile, int iLine, u32 uPlatformFlags,
                                          Kelto_MemoryReport& xReport, bool bRuntimeCaller)
{
    void* pNoPreparedRaw = nullptr;
    return AllocateCore(*this, uSize, eType, uAlignment, szFile, iLine, uPlatformFlags, xReport, bRuntimeCaller,
                        pNoPreparedRaw);
}

// Here the fill and the free run under the caller's lock, unlike in the process-wide path, which
// finishes the release after unlocking.
void Kelto_MemoryManager::DeallocateLocked(void* p, Kelto_AllocationType eReleaseType, const char* szFile,
                                           int iLine, Kelto_MemoryReport& xReport)
{
    ReleasedBlock xReleased;
    DeallocateCore(*this, p, eReleaseType, szFile, iLine, xReport, xReleased);
    FinishRelease(xReleased);
}

void* Kelto_MemoryManager::Allocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment,
                                    const char* szFile, int iLine, u32 uPlatformFlags, bool bRuntimeCaller)
{
    Kelto_MemoryReport xReport;
    Platform_MemoryLock();
    // Tested under the lock, because Shutdown clears the flag under it; a call that was waiting
    // meanwhile then turns to the C runtime and does not touch records that are about to go.
    if (!m_bEnabled)
    {
        Platform_MemoryUnlock();
        return FallbackAllocate(uSize, uAlignment);
    }
    void* p = AllocateLocked(uSize, eType, uAlignment, szFile, iLine, uPlatformFlags, xReport, bRuntimeCaller);
    Platform_MemoryUnlock();
    Kelto_MemoryReport_Emit(xReport);
    return p;
}

void Kelto_MemoryManager::Deallocate(void* p, Kelto_AllocationType eReleaseType, const char* szFile, int iLine,
                                     const void* pCaller)
{
    Kelto_MemoryReport xReport;
    xReport.m_pCaller = pCaller;
    Platform_MemoryLock();
    if (!m_bEnabled)
    {
        Platform_MemoryUnlock();
        // The block may or may not have had a record once. Either way its reported address is the
        // one that the C runtime gave out, so it can be freed directly.
        std::free(p);
        return;
    }
    DeallocateLocked(p, eReleaseType, szFile, iLine, xReport);
    Platform_MemoryUnlock();
    Kelto_MemoryReport_Emit(xReport);
}

// Copies the record's data out. The caller must hold the lock, since the node could otherwise be
// released during the read. Each output may be null, and none is written when the address is
// unknown. A block without an alignment reports 1, that is 1 << 0.
bool Kelto_MemoryManager::GetAllocationInfo(const void* pReportedAddress, Kelto_AllocationType* peType,
                                            std::size_t* puReportedSize, std::size_t* puAlignment) const
{
    const Kelto_MemoryNode* pxNode = FindNode(pReportedAddress);
    if (!pxNode)
        return false;
    if (peType)
        *peType = static_cast<Kelto_AllocationType>(Kelto_MemoryNode_GetType(*pxNode));
    if (puReportedSize)
        *puReportedSize = Kelto_MemoryNode_GetReportedSize(*pxNode);
    if (puAlignment)
        *puAlignment = static_cast<std::size_t>(1) << Kelto_MemoryNode_GetAlignmentShift(*pxNode);
    return true;
}

// Records memory obtained elsewhere without taking it over. This form does not test whether the
// manager is enabled, so it is for callers who know that it is live; the process-wide function
// makes that test.
bool Kelto_MemoryManager::RegisterExternalAllocation(void* pRawAddress, std::size_t uReportedSize,
                                                     std::size_t uActualSize, std::size_t uAlignment,
                                                     const char* szFile, int iLine, u32 uPlatformFlags,
                                                     bool bTracked)
{
    (void)uReportedSize;
    Kelto_MemoryReport xReport;
    Platform_MemoryLock();
    const bool bDone = RegisterExternalAllocationLocked(pRawAddress, uActualSize, uAlignment, szFile, iLine,
                                                        uPlatformFlags, bTracked, xReport);
    Platform_MemoryUnlock();
    Kelto_MemoryReport_Emit(xReport);
    return bDone;
}

bool Kelto_MemoryManager::UnregisterExternalAllocation(void* pReportedAddress, const char* szFile, int iLine,
                                                       void** ppRawAddress, std::size_t* puActualSize,
                                                       bool bTracked)
{
    Kelto_MemoryReport xReport;
    Platform_MemoryLock();
    const bool bDone =
        UnregisterExternalAllocationLocked(pReportedAddress, szFile, iLine, ppRawAddress, puActualSize, bTracked,
                                           xReport);
    Platform_MemoryUnlock();
    Kelto_MemoryReport_Emit(xReport);
    return bDone;
}

bool Kelto_MemoryManager::RegisterExternalAllocationLocked(void* pRawAddress, std::size_t uActualSize,
                                                           std::size_t uAlignment, const char* szFile, int iLine,
                                                           u32 uPlatformFlags, bool bTracked,
                                                           Kelto_MemoryReport& xReport)
{
    Kelto_MemoryNode* pxNode = static_cast<Kelto_MemoryNode*>(m_pxMemoryNodePool->Acquire(xReport));
    if (pxNode)
    {
        // Elements come from the pool with old contents, at least the free-list link in the first
        // bytes, so the node is cleared before its fields are set.
        std::memset(pxNode, 0, sizeof(*pxNode));
        // Log2Floor is not defined for 0, so a missing alignment becomes shift 0 here. Larger
        // shifts are held at 31, the highest value that fits five bits, without a report.
        u32 uAlignmentShift = uAlignment ? Log2Floor(uAlignment) : 0;
        if (uAlignmentShift > 31)
            uAlignmentShift = 31;
        pxNode->m_pRawAddress = pRawAddress;
        pxNode->m_uActualSize = uActualSize;
        pxNode->m_szFile = szFile ? szFile : kszUnknownFile;
        pxNode->m_uPlatformFlags = uPlatformFlags;
        pxNode->m_uInfo = Kelto_MemoryNode_PackInfo(uAlignmentShift, KELTO_ALLOC_EXTERNAL,
                                                    iLine < 0 ? 0u : static_cast<u32>(iLine),
                                                    Kelto_MemoryManager_GetFrameNumber(), bTracked);
        void* pReported = Kelto_MemoryNode_GetReportedAddress(*pxNode);
        if (!m_xNodeIndex.Insert(pxNode, pReported))
        {
            m_pxMemoryNodePool->Release(pxNode, xReport);
            xReport.m_uPending |= Kelto_MemoryReport::NO_NODE;
            return false;
        }
        LinkIntoBucket(*this, pxNode, pReported);
        // External blocks enter the live totals but not m_uCurrentBytes, so they do not use up any
        // of the ceiling set by SetMaxMemToAllocate.
        ++m_uLiveCount;
        m_uLiveBytes += uActualSize;
        if (bTracked)
        {
            ++m_uTrackedCount;
            m_uTrackedBytes += uActualSize;
        }
    }
    return pxNode != nullptr;
}

// Forgets an external block and hands its raw address and size back, so that the owner can free
// it; nothing is freed here. bTracked must have the value given at registration, as the tracked
// totals are lowered by the argument and not by the record's flag.
bool Kelto_MemoryManager::UnregisterExternalAllocationLocked(void* pReportedAddress, const char* szFile, int iLine,
                                                             void** ppRawAddress, std::size_t* puActualSize,
                                                             bool bTracked, Kelto_MemoryReport& xReport)
{
    // Filled in before the lookup, so that a report of an unknown address can name the caller.
    xReport.m_szFile = szFile ? szFile : kszUnknownFile;
    xReport.m_iLine = iLine;
    const u32 uSlot = m_xNodeIndex.FindSlot(pReportedAddress);
    if (uSlot == Kelto_MemoryNodeIndex::NOT_FOUND)
    {
        xReport.m_uPending |= Kelto_MemoryReport::UNKNOWN_ADDRESS;
        return false;
    }
    Kelto_MemoryNode* pxNode = m_xNodeIndex.NodeAt(uSlot);
    m_xNodeIndex.RemoveAt(uSlot);
    UnlinkFromBucket(pxNode);
    if (ppRawAddress)
        *ppRawAddress = pxNode->m_pRawAddress;
    if (puActualSize)
        *puActualSize = pxNode->m_uActualSize;
    --m_uLiveCount;
    m_uLiveBytes -= pxNode->m_uActualSize;
    if (bTracked)
    {
        --m_uTrackedCount;
        m_uTrackedBytes -= pxNode->m_uActualSize;
    }
    // Must stay behind the last use of pxNode above, because the pool may free the node's memory.
    m_pxMemoryNodePool->Release(pxNode, xReport);
    return true;
}

// Start-up blocks are part of the live count, so equality means that only they remain. With 12
// live and 12 start-up blocks there is no leak; with 13 live there is one. External blocks still
// registered count as leaks.
bool Kelto_MemoryManager::HasLiveBlocks() const
{
    return m_uLiveCount > m_uStartupCount;
}

// Moves the blocks without a location that exist now into the start-up group. Blocks of the
// runtime carry a label of their own and were counted when they were allocated, so the comparison
// with kszUnknownFile keeps them from being counted twice. A relabelled block fails it too, which
// makes a second call harmless.
void Kelto_MemoryManager::MarkStartupBlocks()
{
    for (Kelto_MemoryNode* pxHead : m_apxBuckets)
    {
        for (Kelto_MemoryNode* pxNode = pxHead; pxNode; pxNode = pxNode->m_pxNext)
        {
            if (Kelto_MemoryNode_IsTracked(*pxNode) || pxNode->m_szFile != kszUnknownFile)
                continue;
            pxNode->m_szFile = g_szKeltoMemoryStartupFile;
            ++m_uStartupCount;
            m_uStartupBytes += pxNode->m_uActualSize;
        }
    }
}

void Kelto_MemoryManager::ReleaseRecords()
{
    Kelto_MemoryReport xReport;
    for (Kelto_MemoryNode*& rpxHead : m_apxBuckets)
    {
        while (rpxHead)
        {
            // The link must be read before the release, for the same reason that a released node
            // may not be touched again.
            Kelto_MemoryNode* pxNext = rpxHead->m_pxNext;
            m_pxMemoryNodePool->Release(rpxHead, xReport);
            rpxHead = pxNext;
        }
    }
    // Only the records go. The blocks themselves stay allocated, and a later delete of one of them
    // is passed to std::free. The index is emptied before the pool, since its entries refer to
    // nodes inside the pool.
    m_xNodeIndex.Destroy();
    m_pxMemoryNodePool->Destroy();
    Kelto_RawFree(m_pxMemoryNodePool);
    m_pxMemoryNodePool = nullptr;
    m_uLiveCount = m_uLiveBytes = m_uTrackedCount = m_uTrackedBytes = m_uStartupCount = m_uStartupBytes = 0;
    // Platform destruction hook: nothing to do on this platform.
}

// Turns the manager off, writes the leak file and drops the records, in that order. The result
// tells whether blocks were left even when no report was wanted. The object itself stays, as
// Kelto_MemoryManager_Destroy still has to clear the global pointer before freeing it.
bool Kelto_MemoryManager::Shutdown(bool bLeakReport)
{
    Platform_MemoryLock();
    m_bEnabled = false;
    const bool bLeaks = HasLiveBlocks();
    Platform_MemoryUnlock();
    // Written outside the lock: the log-file service takes locks of its own
    // and allocates under them. The manager is off, so nothing changes the
    // records meanwhile.
    if (bLeaks && bLeakReport)
    {
        Platform_MemoryLeakReportHook();
        DumpMallocInfo(Kelto_MemoryManagement_GetLeakFileName(), Kelto_MemoryManagement_GetLogDirectory(),
                       KELTO_MALLOCDUMP_LEAK_COLUMNS | KELTO_MALLOCDUMP_SKIP_STARTUP_BLOCKS);
    }
    Platform_MemoryLock();
    ReleaseRecords();
    Platform_MemoryUnlock();
    return bLeaks;
}

// ---------------------------------------------------------------------------
// The process-wide manager

namespace
{
// Returns the existing manager, or null once it has been destroyed. If Construct fails the state
// stays at MANAGER_NEVER_CREATED, so a later call tries again. The caller must hold the lock, or
// two threads could each build one.
Kelto_MemoryManager* CreateManagerLocked()
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_relaxed);
    if (pxManager || s_iManagerState.load(std::memory_order_relaxed) != MANAGER_NEVER_CREATED)
        return pxManager;
    pxManager = Kelto_MemoryManager::Construct();
    if (pxManager)
    {
        s_pxMemoryManager.store(pxManager, std::memory_order_release);
        s_iManagerState.store(MANAGER_LIVE, std::memory_order_release);
    }
    return pxManager;
}

// First use from an allocation: the manager must exist before the first block
// of the process, so that no block it later sees released is unknown to it.
__attribute__((noinline)) Kelto_MemoryManager* CreateManagerOnFirstUse()
{
    // After the destruction each allocation comes this way, since the pointer is null again. The
    // state lets it leave without touching the lock, which Platform_MemoryShutdown has been told
    // to put away.
    if (s_iManagerState.load(std::memory_order_acquire) != MANAGER_NEVER_CREATED)
        return nullptr;
    // The lock has to be ready before it is taken. This can run ahead of every static initialiser
    // of the program, so nothing else can be relied on to have prepared it.
    Platform_MemoryInitialiseLock();
    Platform_MemoryLock();
    Kelto_MemoryManager* pxManager = CreateManagerLocked();
    Platform_MemoryUnlock();
    return pxManager;
}

// The acquire load pairs with the release store in CreateManagerLocked: a thread that sees the
// pointer also sees the fields written by Construct.
inline Kelto_MemoryManager* GetOrCreateManager()
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    if (__builtin_expect(pxManager != nullptr, 1))
        return pxManager;
    return CreateManagerOnFirstUse();
}

// Kept out of line, so that the cold reporting code is not copied into each of the inlined
// allocation paths.
__attribute__((noinline)) void EmitReport(const Kelto_MemoryReport& xReport)
{
    Kelto_MemoryReport_Emit(xReport);
}

// Process-wide entry: the tracked path when the manager is there, enabled and
// this thread is not writing a report; the C runtime otherwise.
inline __attribute__((always_inline)) void* GlobalAllocateInline(std::size_t uSize, Kelto_AllocationType eType,
                                                                 std::size_t uAlignment, const char* szFile,
                                                                 int iLine, u32 uPlatformFlags, bool bRuntimeCaller)
{
    Kelto_MemoryManager* pxManager = GetOrCreateManager();
    if (__builtin_expect(!pxManager, 0))
        return FallbackAllocate(uSize, uAlignment);
    // The lock is held only over the manager's records: the common kinds take
    // and fill their block before it. Under a ceiling the block is taken under
    // the lock, after the check, as is every block the C runtime refused here
    // (so that the ceiling and out-of-memory reports come as they always do).
    void* pPreparedRaw = nullptr;
    // Blocks with an alignment and kinds outside these three are taken under the lock by
    // AllocateCore. A prepared block is filled here with its own address as the reported one,
    // because without an alignment the two are the same.
    if ((eType == KELTO_ALLOC_NEW || eType == KELTO_ALLOC_NEW_ARRAY || eType == KELTO_ALLOC_ALLOCATE) &&
        uAlignment == 0 && s_uMaxMemToAllocate.load(std::memory_order_relaxed) == 0)
    {
        const std::size_t uRawSize = uSize ? uSize : 1;
        pPreparedRaw = CRuntimeAlignedAlloc(uRawSize, 0);
        if (__builtin_expect(pPreparedRaw != nullptr, 1))
            Platform_MemoryFillEvent(pPreparedRaw, uRawSize, eType, 0, pPreparedRaw, uRawSize);
    }
    Kelto_MemoryReport xReport;
    Platform_MemoryLock();
    // The pointer is compared before m_bEnabled is read. If Destroy ran while this thread waited
    // for the lock, the old object may be freed, and the short circuit keeps it from being read.
    // The prepared block is then given up and a plain one is taken in its place.
    if (__builtin_expect(pxManager != s_pxMemoryManager.load(std::memory_order_relaxed) || !pxManager->m_bEnabled,
                         0))
    {
        Platform_MemoryUnlock();
        std::free(pPreparedRaw);
        return FallbackAllocate(uSize, uAlignment);
    }
    void* p = AllocateCore(*pxManager, uSize, eType, uAlignment, szFile, iLine, uPlatformFlags, xReport,
                           bRuntimeCaller, pPreparedRaw);
    Platform_MemoryUnlock();
    // AllocateCore sets the pointer to null when a record takes the block over. A value that is
    // still there means a refusal, such as a ceiling set in the meantime or no memory for a node,
    // and the block would be lost without this.
    if (__builtin_expect(pPreparedRaw != nullptr, 0))
        std::free(pPreparedRaw);
    if (__builtin_expect(xReport.m_uPending != 0, 0))
        EmitReport(xReport);
    return p;
}

inline __attribute__((always_inline)) void GlobalDeallocateInline(void* p, Kelto_AllocationType eReleaseType,
                                                                  const char* szFile, int iLine,
                                                                  const void* pCaller)
{
    // Deleting null is legal and common, so it leaves before the lock and is not counted.
    if (!p)
        return;
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    if (__builtin_expect(!pxManager, 0))
    {
        std::free(p);
        return;
    }
    Kelto_MemoryReport xReport;
    xReport.m_pCaller = pCaller;
    Platform_MemoryLock();
    if (__builtin_expect(pxManager != s_pxMemoryManager.load(std::memory_order_relaxed) || !pxManager->m_bEnabled,
                         0))
    {
        Platform_MemoryUnlock();
        std::free(p);
        return;
    }
    // The record is dropped under the lock, while the fill and the free, whose cost grows with the
    // block, run after it.
    ReleasedBlock xReleased;
    DeallocateCore(*pxManager, p, eReleaseType, szFile, iLine, xReport, xReleased);
    Platform_MemoryUnlock();
    FinishRelease(xReleased);
    if (__builtin_expect(xReport.m_uPending != 0, 0))
        EmitReport(xReport);
}

// One copy of the path per kind that the operators use without an alignment,
// with the kind folded in; every other form shares the general copy. All are
// noexcept, so that the (noexcept) operators reach them by a jump.
template <Kelto_AllocationType eType>
__attribute__((noinline)) void* GlobalAllocateOf(std::size_t uSize, const char* szFile, int iLine,
                                                 bool bRuntimeCaller) noexcept
{
    return GlobalAllocateInline(uSize, eType, 0, szFile, iLine, 0, bRuntimeCaller);
}

__attribute__((noinline)) void* GlobalAllocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment,
                                               const char* szFile, int iLine, u32 uPlatformFlags,
                                               bool bRuntimeCaller = false) noexcept
{
    return GlobalAllocateInline(uSize, eType, uAlignment, szFile, iLine, uPlatformFlags, bRuntimeCaller);
}

// The template argument becomes a constant in the inlined body, so the choice of counter and the
// kind tests are settled at compile time. The general form below passes the kind at run time.
template <Kelto_AllocationType eReleaseType>
__attribute__((noinline)) void GlobalDeallocateOf(void* p, const char* szFile, int iLine,
                                                  const void* pCaller) noexcept
{
    GlobalDeallocateInline(p, eReleaseType, szFile, iLine, pCaller);
}

__attribute__((noinline)) void GlobalDeallocate(void* p, Kelto_AllocationType eReleaseType, const char* szFile,
                                                int iLine, const void* pCaller) noexcept
{
    GlobalDeallocateInline(p, eReleaseType, szFile, iLine, pCaller);
}

// atexit wants a function without arguments and result. It can run after an explicit
// Kelto_MemoryManager_Destroy, which then finds no manager and returns.
void ExitHandler()
{
    Kelto_MemoryManager_Destroy();
}

// A fork while another thread holds the lock would leave the child's copy held
// by a thread that does not exist there: take it around the fork, as the C
// runtime does for its own heap.
void ForkPrepare()
{
    Platform_MemoryLock();
}

// Serves as both the parent and the child handler: after the fork each process has its own copy of
// the held lock, and each has to release it.
void ForkRelease()
{
    Platform_MemoryUnlock();
}

// Start-up order. The log-file manager is made by the earliest group of static
// initialisers (priority 101); this one runs next, before every initialiser of
// default priority. Registering the exit handler here, rather than on first
// allocation, matters: exit handlers and static destructors run in reverse
// order of registration, so the leak report runs after every object built
// after this point is gone and before the log-file manager (registered
// earlier) is destroyed. The manager itself may already exist by then, made by
// the first allocation of the process (a shared library's initialiser, or the
// log-file manager's own constructor), so that it knows every block.
struct StaticInit
{
    StaticInit() { Kelto_MemoryManager_Create(); }
};
__attribute__((init_priority(102))) StaticInit s_xStaticInit;
} // namespace

namespace
{
// Holds -1 until SetState is called for the first time.
std::atomic<int> s_iApplicationState{-1};
std::atomic<Kelto_MemoryManager::StateCallback> s_pfnStateCallback{nullptr};
} // namespace

void Kelto_MemoryManager::SetState(int iState)
{
    // Stored before the callback runs, so a callback that asks GetState gets the new value. The
    // callback pointer is read once, so clearing it at the same time on another thread cannot turn
    // the call into one through null.
    s_iApplicationState.store(iState, std::memory_order_relaxed);
    if (StateCallback pfnCallback = s_pfnStateCallback.load(std::memory_order_acquire))
        pfnCallback(iState);
}

int Kelto_MemoryManager::GetState()
{
    return s_iApplicationState.load(std::memory_order_relaxed);
}

void Kelto_MemoryManager::SetStateCallback(StateCallback pfnCallback)
{
    s_pfnStateCallback.store(pfnCallback, std::memory_order_release);
}

Kelto_MemoryManager* Kelto_MemoryManager_Get()
{
    return s_pxMemoryManager.load(std::memory_order_acquire);
}

// Returns the old value, so that scopes can be nested: an inner scope gets true and hands it back
// to EndReportScope, and only the outermost one switches tracking on again. The mark belongs to
// the thread, so both calls must be made on the same one.
bool Kelto_MemoryManager_BeginReportScope()
{
    const bool bPrevious = t_bReportScope;
    t_bReportScope = true;
    return bPrevious;
}

void Kelto_MemoryManager_EndReportScope(bool bPrevious)
{
    t_bReportScope = bPrevious;
}

void Kelto_MemoryManager_Create()
{
    Platform_MemoryInitialiseLock();
    Platform_MemoryLock();
    Kelto_MemoryManager* pxManager = CreateManagerLocked();
    // Decided under the lock, so that of several callers one registers. Without a manager the flag
    // stays clear and a later call can still do it. The start-up blocks are marked in the same
    // step, which draws the line at the first successful call.
    const bool bRegister = !s_bExitHandlerRegistered && pxManager;
    if (bRegister)
        pxManager->MarkStartupBlocks();
    s_bExitHandlerRegistered = s_bExitHandlerRegistered || bRegister;
    Platform_MemoryUnlock();
    if (bRegister)
    {
        // The first fork handler runs before the fork, the second in the parent and the third in
        // the child.
        std::atexit(ExitHandler);
        pthread_atfork(ForkPrepare, ForkRelease, ForkRelease);
    }
}

void Kelto_MemoryManager_Destroy()
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    if (!pxManager)
        return;
    const bool bLeakReport = s_bLeakReport.load(std::memory_order_relaxed);
    // Shutdown comes first, while the pointer is still set: the manager is then merely disabled,
    // and other threads fall back to the C runtime when they test the flag. The pointer is cleared
    // afterwards under the lock, so a thread still waiting for the lock sees the change before the
    // object is freed.
    const bool bLeaks = pxManager->Shutdown(bLeakReport);
    Platform_MemoryLock();
    s_pxMemoryManager.store(nullptr, std::memory_order_release);
    s_iManagerState.store(MANAGER_DESTROYED, std::memory_order_release);
    Platform_MemoryUnlock();

    if (bLeaks && bLeakReport)
    {
        s_bLeaksFound.store(true, std::memory_order_relaxed);
        KELTO_ASSERT(0, "KELTO MEMORY MANAGER DETECTED MEMORY LEAKS - PLEASE SEE LOGFILE");
        Kelto_DebugPrintf("\n***************************************************************\n"
                          "KELTO MEMORY MANAGER DETECTED MEMORY LEAKS - PLEASE SEE LOGFILE\n"
                          "***************************************************************\n\n");
    }
    else
    {
        Kelto_DebugPrintf("Kelto MemoryManagement Shutdown - no leaks detected\n");
    }
    // The lock's shutdown follows the release of the object and is the last step, since the steps
    // above still take the lock.
    Kelto_MemoryManager::FreeObject(pxManager);
    Platform_MemoryShutdown();
}

// ---------------------------------------------------------------------------
// Global entry points

void* Kelto_MemoryManagement_Allocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment,
                                      const char* szFile, int iLine, u32 uPlatformFlags, u32 uFlags)
{
    (void)uFlags;
    return GlobalAllocate(uSize, eType, uAlignment, szFile, iLine, uPlatformFlags);
}

void Kelto_MemoryManagement_Deallocate(void* p, Kelto_AllocationType eReleaseType, const char* szFile, int iLine)
{
    // The return address has to be taken in this function: it names the code that called it.
    // Inside GlobalDeallocate the same builtin would give an address in this function. It serves
    // the report when there is no file name.
    GlobalDeallocate(p, eReleaseType, szFile, iLine, __builtin_return_address(0));
}

// Blocks are recorded as aligned new whatever the alignment, including 0, and so belong to
// Kelto_Mem_Deallocate or to an aligned delete. An ordinary delete on one of them is reported as a
// mismatch.
void* Kelto_Mem_Allocate(std::size_t uSize, std::size_t uAlignment, const char* szFile, int iLine, u32 uFlags)
{
    (void)uFlags;
    return GlobalAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, uAlignment, szFile, iLine, 0);
}

void Kelto_Mem_Deallocate(void* p, const char* szFile, int iLine)
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, szFile, iLine, __builtin_return_address(0));
}

// Takes no alignment and records the block as an Allocate, so it gets the ordinary 16-byte
// alignment. Its counterpart is Kelto_DeleteAlign; an aligned operator delete would be reported as
// a mismatch.
void* Kelto_NewAlign(std::size_t uSize, const char* szFile, int iLine, u32 uFlags)
{
    (void)uFlags;
    return GlobalAllocateOf<KELTO_ALLOC_ALLOCATE>(uSize, szFile, iLine, false);
}

void Kelto_DeleteAlign(void* p, const char* szFile, int iLine)
{
    GlobalDeallocateOf<KELTO_RELEASE_DEALLOCATE>(p, szFile, iLine, __builtin_return_address(0));
}

bool Kelto_MemoryManagement_GetAllocationInfo(const void* pReportedAddress, Kelto_AllocationType* peType,
                                              std::size_t* puReportedSize, std::size_t* puAlignment)
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    if (!pxManager)
        return false;
    // The pointer loaded above is only a first look. It is compared again under the lock, which
    // keeps the manager from being destroyed while its records are read. The register and
    // unregister functions below follow the same pattern.
    Platform_MemoryLock();
    bool bFound = false;
    if (pxManager == s_pxMemoryManager.load(std::memory_order_relaxed) && pxManager->m_bEnabled)
        bFound = pxManager->GetAllocationInfo(pReportedAddress, peType, puReportedSize, puAlignment);
    Platform_MemoryUnlock();
    return bFound;
}

bool Kelto_MemoryManagement_RegisterExternalAllocation(void* pRawAddress, std::size_t uReportedSize,
                                                       std::size_t uActualSize, std::size_t uAlignment,
                                                       const char* szFile, int iLine, u32 uPlatformFlags,
                                                       u32 uUnused, bool bTracked)
{
    (void)uUnused;
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    if (!pxManager)
        return false;
    (void)uReportedSize;
    Kelto_MemoryReport xReport;
    Platform_MemoryLock();
    bool bDone = false;
    if (pxManager == s_pxMemoryManager.load(std::memory_order_relaxed) && pxManager->m_bEnabled)
        bDone = pxManager->RegisterExternalAllocationLocked(pRawAddress, uActualSize, uAlignment, szFile, iLine,
                                                            uPlatformFlags, bTracked, xReport);
    Platform_MemoryUnlock();
    Kelto_MemoryReport_Emit(xReport);
    return bDone;
}

bool Kelto_MemoryManagement_UnregisterExternalAllocation(void* pReportedAddress, const char* szFile, int iLine,
                                                         u32 uUnused, void** ppRawAddress,
                                                         std::size_t* puActualSize, bool bTracked)
{
    (void)uUnused;
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    if (!pxManager)
        return false;
    Kelto_MemoryReport xReport;
    Platform_MemoryLock();
    bool bDone = false;
    if (pxManager == s_pxMemoryManager.load(std::memory_order_relaxed) && pxManager->m_bEnabled)
        bDone = pxManager->UnregisterExternalAllocationLocked(pReportedAddress, szFile, iLine, ppRawAddress,
                                                              puActualSize, bTracked, xReport);
    Platform_MemoryUnlock();
    Kelto_MemoryReport_Emit(xReport);
    return bDone;
}

// Takes effect for later requests; 0 removes the ceiling. Setting it below the total in use frees
// nothing, but further allocations are refused until enough has been released.
void Kelto_MemoryManagement_SetMaxMemToAllocate(std::size_t uBytes)
{
    s_uMaxMemToAllocate.store(uBytes, std::memory_order_relaxed);
}

std::size_t Kelto_MemoryManagement_GetMaxMemToAllocate()
{
    return s_uMaxMemToAllocate.load(std::memory_order_relaxed);
}

void Kelto_MemoryManagement_DisableTypeChecks(bool bDisable)
{
    s_bTypeChecksDisabled.store(bDisable, std::memory_order_relaxed);
}

// Reads the total without the lock, so on a busy process the figure may be out of date when the
// caller sees it. It includes the alignment added to each aligned request and gives 0 without an
// enabled manager.
std::size_t Kelto_MemoryManagement_GetCurrentBytes()
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    return pxManager && pxManager->m_bEnabled
               ? static_cast<std::size_t>(pxManager->m_uCurrentBytes.load(std::memory_order_relaxed))
               : 0;
}

// Counts successful allocations only, unlike the counters per kind. The difference from the number
// of deallocations gives the blocks in use, though the two calls are not one atomic reading.
u64 Kelto_MemoryManagement_GetNumAllocations()
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    return pxManager && pxManager->m_bEnabled ? pxManager->m_uAllocationsSinceStart.load(std::memory_order_relaxed)
                                              : 0;
}

u64 Kelto_MemoryManagement_GetNumDeallocations()
{
    Kelto_MemoryManager* pxManager = s_pxMemoryManager.load(std::memory_order_acquire);
    return pxManager && pxManager->m_bEnabled ? pxManager->m_uReleasesSinceStart.load(std::memory_order_relaxed) : 0;
}

// Looked at once, when the manager is destroyed, so it has to be set before then.
void Kelto_MemoryManagement_SetLeakReport(bool bEnable)
{
    s_bLeakReport.store(bEnable, std::memory_order_relaxed);
}

bool Kelto_MemoryManagement_LeaksFound()
{
    return s_bLeaksFound.load(std::memory_order_relaxed);
}

const char* Kelto_MemoryManagement_GetLogDirectory()
{
    return "Logfiles\\";
}

const char* Kelto_MemoryManagement_GetLeakFileName()
{
    return "Memleaks.txt";
}

// ---------------------------------------------------------------------------
// Operators. Every form of the process's global operator new and delete comes
// here, so the standard library and test frameworks are tracked as well (their
// blocks carry no source location and are "not tracked by checkpoint").

void* operator new(std::size_t uSize, const char* szFile, int iLine, u32 uFlags) noexcept
{
    (void)uFlags;
    return GlobalAllocateOf<KELTO_ALLOC_NEW>(uSize, szFile, iLine, false);
}

void* operator new[](std::size_t uSize, const char* szFile, int iLine, u32 uFlags) noexcept
{
    (void)uFlags;
    return GlobalAllocateOf<KELTO_ALLOC_NEW_ARRAY>(uSize, szFile, iLine, false);
}

void operator delete(void* p, const char* szFile, int iLine, u32 uFlags) noexcept
{
    (void)uFlags;
    GlobalDeallocateOf<KELTO_RELEASE_DELETE>(p, szFile, iLine, __builtin_return_address(0));
}

void operator delete[](void* p, const char* szFile, int iLine, u32 uFlags) noexcept
{
    (void)uFlags;
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ARRAY>(p, szFile, iLine, __builtin_return_address(0));
}

// The single and the array form share one kind when an alignment is given, so the aligned deletes
// below can release either without a mismatch.
void* operator new(std::size_t uSize, std::align_val_t eAlign, const char* szFile, int iLine, u32 uFlags) noexcept
{
    (void)uFlags;
    return GlobalAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, static_cast<std::size_t>(eAlign), szFile, iLine, 0);
}

void* operator new[](std::size_t uSize, std::align_val_t eAlign, const char* szFile, int iLine, u32 uFlags) noexcept
{
    (void)uFlags;
    return GlobalAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, static_cast<std::size_t>(eAlign), szFile, iLine, 0);
}

void operator delete(void* p, std::align_val_t, const char* szFile, int iLine, u32) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, szFile, iLine, __builtin_return_address(0));
}

void operator delete[](void* p, std::align_val_t, const char* szFile, int iLine, u32) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, szFile, iLine, __builtin_return_address(0));
}

// Symbols set by the linker at the start of the program and the end of its code. Only their
// addresses mean something, and declaring them as arrays makes the name itself yield the address.
extern "C" char __executable_start[];
extern "C" char etext[];

namespace
{
// Whether a location-less operator was called from outside the program's own
// code (the standard library's or another shared library's), whose objects
// may outlive the manager. Two compares against the linker's text bounds.
inline bool IsRuntimeCaller(const void* pCaller)
{
    return static_cast<const char*>(pCaller) < __executable_start || static_cast<const char*>(pCaller) >= etext;
}

} // namespace

bool Kelto_MemoryManager_IsRuntimeCaller(const void* pCaller)
{
    return IsRuntimeCaller(pCaller);
}

namespace
{
// The throwing forms keep the language's contract (new-handler, then
// std::bad_alloc); the engine's own call sites use the noexcept forms above.
__attribute__((noinline)) void* ThrowingAllocateRetry(std::size_t uSize, Kelto_AllocationType eType,
                                                      std::size_t uAlignment, bool bRuntimeCaller)
{
    // Runs until an allocation succeeds, the handler throws or no handler is left. The handler is
    // fetched anew in each round, because it may install another one or remove itself to end the
    // loop. Every failed round raises its own report.
    for (;;)
    {
        std::new_handler pfnHandler = std::get_new_handler();
        if (!pfnHandler)
            throw std::bad_alloc();
        pfnHandler();
        void* p = GlobalAllocate(uSize, eType, uAlignment, nullptr, 0, 0, bRuntimeCaller);
        if (p)
            return p;
    }
}

// The caller's address is a parameter because it must be taken in the operator itself. Taken here,
// it would lie in the program's own code and a shared library would not be recognised.
void* ThrowingAllocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment, const void* pCaller)
{
    const bool bRuntimeCaller = IsRuntimeCaller(pCaller);
    void* p = GlobalAllocate(uSize, eType, uAlignment, nullptr, 0, 0, bRuntimeCaller);
    return __builtin_expect(p != nullptr, 1) ? p : ThrowingAllocateRetry(uSize, eType, uAlignment, bRuntimeCaller);
}

template <Kelto_AllocationType eType>
inline void* ThrowingAllocateOf(std::size_t uSize, const void* pCaller)
{
    const bool bRuntimeCaller = IsRuntimeCaller(pCaller);
    void* p = GlobalAllocateOf<eType>(uSize, nullptr, 0, bRuntimeCaller);
    return __builtin_expect(p != nullptr, 1) ? p : ThrowingAllocateRetry(uSize, eType, 0, bRuntimeCaller);
}
} // namespace

// Defining this form replaces the standard library's operator for the whole process, so a block
// can reach it from code that knows nothing of the manager. It must not return null, hence the
// throwing path.
void* operator new(std::size_t uSize)
{
    return ThrowingAllocateOf<KELTO_ALLOC_NEW>(uSize, __builtin_return_address(0));
}

void* operator new[](std::size_t uSize)
{
    return ThrowingAllocateOf<KELTO_ALLOC_NEW_ARRAY>(uSize, __builtin_return_address(0));
}

void* operator new(std::size_t uSize, std::align_val_t eAlign)
{
    return ThrowingAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, static_cast<std::size_t>(eAlign),
                            __builtin_return_address(0));
}

void* operator new[](std::size_t uSize, std::align_val_t eAlign)
{
    return ThrowingAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, static_cast<std::size_t>(eAlign),
                            __builtin_return_address(0));
}

// Returns null on failure without calling the new-handler, because it goes straight to the
// noexcept path and not through ThrowingAllocateRetry.
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept
{
    return GlobalAllocateOf<KELTO_ALLOC_NEW>(uSize, nullptr, 0,
                          IsRuntimeCaller(__builtin_return_address(0)));
}

void* operator new[](std::size_t uSize, const std::nothrow_t&) noexcept
{
    return GlobalAllocateOf<KELTO_ALLOC_NEW_ARRAY>(uSize, nullptr, 0,
                          IsRuntimeCaller(__builtin_return_address(0)));
}

void* operator new(std::size_t uSize, std::align_val_t eAlign, const std::nothrow_t&) noexcept
{
    return GlobalAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, static_cast<std::size_t>(eAlign), nullptr, 0, 0,
                          IsRuntimeCaller(__builtin_return_address(0)));
}

void* operator new[](std::size_t uSize, std::align_val_t eAlign, const std::nothrow_t&) noexcept
{
    return GlobalAllocate(uSize, KELTO_ALLOC_NEW_ALIGN, static_cast<std::size_t>(eAlign), nullptr, 0, 0,
                          IsRuntimeCaller(__builtin_return_address(0)));
}

void operator delete(void* p) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete[](void* p) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ARRAY>(p, nullptr, 0, __builtin_return_address(0));
}

// The size that the compiler supplies is not needed, as the record knows the real one. The sized
// forms must exist beside the plain ones, since the compiler may choose either for the same
// delete-expression.
void operator delete(void* p, std::size_t) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete[](void* p, std::size_t) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ARRAY>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ARRAY>(p, nullptr, 0, __builtin_return_address(0));
}

// The alignment passed is not compared with the record. What is checked is the kind: the block
// must have been recorded as aligned new, by whichever entry point.
void operator delete(void* p, std::align_val_t) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, nullptr, 0, __builtin_return_address(0));
}

// This form and the array form after it are called by the language when a constructor throws in an
// aligned nothrow new, so they release with the kind that those operators recorded.
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, nullptr, 0, __builtin_return_address(0));
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    GlobalDeallocateOf<KELTO_RELEASE_DELETE_ALIGN>(p, nullptr, 0, __builtin_return_address(0));
}
