#include "kelto/pc/core/kelto_platform_memorymanagement.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Statically initialised so that it works for the very first allocation of the
// process, before any static constructor has run. Re-entrant for its owner:
// the manager's reports and hooks may allocate while it is held.
pthread_mutex_t s_xMemoryLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
} // namespace

void Platform_MemoryInitialiseLock()
{
    // Nothing to do: the lock is ready from process start (see above).
}

void Platform_MemoryLock()
{
    pthread_mutex_lock(&s_xMemoryLock);
}

int Platform_MemoryUnlock()
{
    pthread_mutex_unlock(&s_xMemoryLock);
    return 0;
}

void Platform_MemoryFillEvent(void* pMemory, std::size_t uBytes, int iEvent, std::size_t uAlignment,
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

void Platform_MemoryReleasedHook()
{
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
    (void)szArgument;
    // Waiting for the shell services: Platform_LaunchProcess("notepad.exe", szArgument), and when
    // that fails Platform_LaunchProcess("msg.exe", " * \"KELTO MEMORY MANAGER DETECTED MEMORY LEAKS -
    // PLEASE SEE LOGFILE\""). On this server both launches are refused (and report it themselves).
}
