#include "kelto/pc/core/kelto_platform_memorymanagement.h"
#include "kelto/pc-cli/core/kelto_windows.h"

#include <sched.h>
#include <time.h>

#include <atomic>

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"

std::atomic<const void*> g_pKeltoMemoryLockOwner{nullptr};
u32 g_uKeltoMemoryLockDepth = 0;
constinit thread_local char g_cKeltoMemoryLockTag = 0;

void Platform_MemoryLockSlow(const void* pSelf)
{
    // Waits are short (one allocation) except while a report walks the
    // records; back off from spinning to yielding to sleeping.
    for (u32 uAttempt = 0;; ++uAttempt)
    {
        const void* pExpected = nullptr;
        if (g_pKeltoMemoryLockOwner.load(std::memory_order_relaxed) == nullptr &&
            g_pKeltoMemoryLockOwner.compare_exchange_weak(pExpected, pSelf, std::memory_order_acquire,
                                                          std::memory_order_relaxed))
            return;
        if (uAttempt < 64)
            __builtin_ia32_pause();
        else if (uAttempt < 1024)
            sched_yield();
        else
        {
            const timespec xPause = {0, 50000};
            nanosleep(&xPause, nullptr);
        }
    }
}

void Platform_MemoryInitialiseLock()
{
    // Nothing to do: the lock is ready from process start (see the header).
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
