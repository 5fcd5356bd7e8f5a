#include "kelto/pc/core/kelto_platform_memorymanagement.h"
#include "kelto/pc-cli/core/kelto_windows.h"

#include <link.h>
#include <linux/futex.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own call (the compiler ships no header for it).
extern "C" void __sanitizer_purge_allocator();
#endif

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"

alignas(64) std::atomic<u32> g_uKeltoMemoryLockWord{0};
constinit thread_local u32 t_uKeltoMemoryLockId = 0;
constinit thread_local u32 t_uKeltoMemoryLockDepth = 0;

static_assert(sizeof(std::atomic<u32>) == sizeof(u32) && std::atomic<u32>::is_always_lock_free,
              "the lock word is waited on by the kernel as a plain 32-bit word");

namespace
{
std::atomic<u32> s_uNextLockId{0};
} // namespace

u32 Platform_MemoryLockAssignId()
{
    // Numbers are never reused; 0 (free) is skipped should they ever wrap,
    // and they keep to 31 bits (bit 0 of the word marks sleepers).
    u32 uId;
    do
        uId = (s_uNextLockId.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7FFFFFFFu;
    while (uId == 0);
    t_uKeltoMemoryLockId = uId;
    return uId;
}

void Platform_MemoryLockSlow(u32 uHeld)
{
    // Spin on reads first: the holder is usually about to leave.
    for (u32 uAttempt = 0; uAttempt < 100; ++uAttempt)
    {
        __builtin_ia32_pause();
        u32 uWord = g_uKeltoMemoryLockWord.load(std::memory_order_relaxed);
        if (uWord == 0 && g_uKeltoMemoryLockWord.compare_exchange_weak(uWord, uHeld, std::memory_order_acquire,
                                                                       std::memory_order_relaxed))
            return;
    }
    for (;;)
    {
        u32 uWord = g_uKeltoMemoryLockWord.load(std::memory_order_relaxed);
        if (uWord == 0)
        {
            // Taken with the mark kept: others may still sleep, and this
            // holder's release must wake one of them.
            if (g_uKeltoMemoryLockWord.compare_exchange_weak(uWord, uHeld | 1u, std::memory_order_acquire,
                                                             std::memory_order_relaxed))
                return;
            continue;
        }
        if (!(uWord & 1u))
        {
            if (!g_uKeltoMemoryLockWord.compare_exchange_weak(uWord, uWord | 1u, std::memory_order_relaxed,
                                                              std::memory_order_relaxed))
                continue;
            uWord |= 1u;
        }
        // The kernel sleeps only while the word still holds this value: a
        // release in between returns at once. A release that read the word
        // just before this thread marked it wakes nobody, so the sleep ends by
        // itself after a while.
        static const timespec s_xLongestSleep = {0, 100000};
        syscall(SYS_futex, reinterpret_cast<u32*>(&g_uKeltoMemoryLockWord), FUTEX_WAIT_PRIVATE, uWord,
                &s_xLongestSleep, nullptr, 0);
    }
}

void Platform_MemoryWakeOne()
{
    syscall(SYS_futex, reinterpret_cast<u32*>(&g_uKeltoMemoryLockWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Platform_MemoryInitialiseLock()
{
    // Nothing to do: the lock is ready from process start (see the header).
}

bool Platform_MemoryConfigureHeap()
{
    // A fixed-tick server frees and takes again the same blocks frame after
    // frame (pool blocks, messages, per-frame lists). glibc's defaults hand the
    // top of the heap back to the system as soon as 128 KiB of it are free, so
    // the next frame pays a system call and a page fault for every page it
    // takes back. Freed memory stays with the process instead, up to a bound.
    // Setting the trim threshold also fixes the size above which blocks are
    // mapped on their own (glibc stops raising it by itself): it is set to the
    // ceiling glibc's own raising would reach, so large blocks that come and
    // go stay in the heap, as that raising would have them once they had been
    // freed, rather than being mapped and unmapped each time.
    static const int iTRIM_THRESHOLD = 64 * 1024 * 1024;
    static const int iTOP_PAD = 16 * 1024 * 1024;
    static const int iMMAP_THRESHOLD = 32 * 1024 * 1024;
    bool bTaken = mallopt(M_MMAP_THRESHOLD, iMMAP_THRESHOLD) == 1;
    bTaken = mallopt(M_TRIM_THRESHOLD, iTRIM_THRESHOLD) == 1 && bTaken;
    bTaken = mallopt(M_TOP_PAD, iTOP_PAD) == 1 && bTaken;
    return bTaken;
}

namespace
{
// The program's own object comes first in the loader's list.
int FindRelocationTable(dl_phdr_info* pxInfo, std::size_t, void* pData)
{
    std::pair<uintptr_t, std::size_t>& rxTable = *static_cast<std::pair<uintptr_t, std::size_t>*>(pData);
    for (u32 u = 0; u < pxInfo->dlpi_phnum; ++u)
    {
        if (pxInfo->dlpi_phdr[u].p_type != PT_DYNAMIC)
            continue;
        uintptr_t uAddress = 0;
        std::size_t uBytes = 0;
        for (const ElfW(Dyn)* pxEntry = reinterpret_cast<const ElfW(Dyn)*>(pxInfo->dlpi_addr + pxInfo->dlpi_phdr[u].p_vaddr);
             pxEntry->d_tag != DT_NULL; ++pxEntry)
        {
            if (pxEntry->d_tag == DT_RELA)
                uAddress = pxEntry->d_un.d_ptr;
            else if (pxEntry->d_tag == DT_RELASZ)
                uBytes = pxEntry->d_un.d_val;
        }
        // The loader may already have moved the address by the load offset.
        if (uAddress && uAddress < pxInfo->dlpi_addr)
            uAddress += pxInfo->dlpi_addr;
        rxTable = {uAddress, uAddress ? uBytes : 0};
    }
    return 1;
}
} // namespace

std::size_t Platform_MemoryDropRelocationTable(uintptr_t* puStart)
{
    std::pair<uintptr_t, std::size_t> xTable(0, 0);
    dl_iterate_phdr(&FindRelocationTable, &xTable);
    const uintptr_t uPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Whole pages inside the table only: the pages at its ends hold other sections too.
    const uintptr_t uStart = (xTable.first + uPage - 1) & ~(uPage - 1);
    const uintptr_t uEnd = (xTable.first + xTable.second) & ~(uPage - 1);
    if (!xTable.first || uEnd <= uStart)
        return 0;
    if (puStart)
        *puStart = uStart;
    return madvise(reinterpret_cast<void*>(uStart), uEnd - uStart, MADV_DONTNEED) == 0 ? uEnd - uStart : 0;
}

bool Platform_MemoryReturnFreePages()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for the C runtime's: its quarantine and free chunks go.
    __sanitizer_purge_allocator();
    return true;
#else
    // Every arena, and whole free pages inside the heap as well as its top.
    return malloc_trim(0) == 1;
#endif
}

// The rare cases of a fill event (a bad kind, a missing reported address):
// report, then fill as usual where the kind allows.
void Platform_MemoryFillEventChecks(void* pMemory, std::size_t uBytes, int iEvent, std::size_t uAlignment,
                                    const void* pReportedAddr, std::size_t uReportedSize)
{
    if (uAlignment)
    {
        KELTO_ASSERT(pReportedAddr != NULL, "pReportedAddr != NULL");
        KELTO_ASSERT(uReportedSize > 0, "uReportedSize > 0");
    }
    switch (iEvent)
    {
    case KELTO_ALLOC_NEW:
    case KELTO_ALLOC_NEW_ALIGN:
    case KELTO_ALLOC_NEW_ARRAY:
    case KELTO_ALLOC_ALLOCATE:
        std::memset(pMemory, 0xCD, uBytes);
        break;
    case KELTO_RELEASE_DELETE:
    case KELTO_RELEASE_DELETE_ALIGN:
    case KELTO_RELEASE_DELETE_ARRAY:
    case KELTO_RELEASE_DEALLOCATE:
        std::memset(pMemory, 0xDD, uBytes);
        break;
    default:
        KELTO_ASSERT(false, "Invalid memory manager event ID.");
        break;
    }
}

void* Platform_MemoryAllocHook(std::size_t uBytes)
{
    (void)uBytes;
    return nullptr;
}

void* Platform_MemoryAllocatedHook(void* pAddress)
{
    return pAddress;
}

bool Platform_MemoryFreeHook(void* pAddress)
{
    (void)pAddress;
    return false;
}

void Platform_MemoryFreedHook(void* pAddress)
{
    (void)pAddress;
}

void Platform_MemoryDumpHook()
{
}

void Platform_MemoryLeakReportHook()
{
}

void Platform_MemoryShutdown()
{
    // The lock is deliberately kept alive: threads that outlive static
    // destruction may still pass through the allocation entry points, which
    // only test the (now cleared) manager pointer after taking it.

    if (!Kelto_MemoryManagement_LeaksFound() || Kelto_Assert_IsIgnoringAll())
        return;

    char szArgument[1024];
    Kelto_PrintfToBfr(szArgument, "\"%s%s\"", sizeof(szArgument), true, Kelto_MemoryManagement_GetLogDirectory(),
                      Kelto_MemoryManagement_GetLeakFileName());
    // On this server both launches are refused (and report it themselves).
    Platform_LaunchProcess("notepad.exe", szArgument);
    Platform_LaunchProcess("msg.exe", " * \"KELTO MEMORY MANAGER DETECTED MEMORY LEAKS - PLEASE SEE LOGFILE\"");
}
