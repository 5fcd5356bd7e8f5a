#ifndef KELTO_PLATFORM_MEMORYMANAGEMENT_H
#define KELTO_PLATFORM_MEMORYMANAGEMENT_H

// Platform side of the tracking memory manager: its process-wide lock, the
// byte patterns written over blocks when they are handed out and taken back,
// the hooks through which a platform could supply the manager's own storage,
// and the shutdown notice when leaks were found.

#include <sys/single_threaded.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "kelto/independent/core/kelto_types.h"

// The lock sits on every allocation and release of the process, so it is a
// small owner-tagged lock rather than a recursive pthread mutex, inline here:
// taking it costs one atomic exchange (a plain store while the process has a
// single thread) and leaving it a plain release store. It is constant-
// initialised, so it works for the very first allocation of the process,
// before any static constructor has run, and stays usable for threads that
// outlive static destruction. Re-entrant for its owner: the manager's reports
// and hooks may allocate while it is held.
extern std::atomic<const void*> g_pKeltoMemoryLockOwner;
extern u32 g_uKeltoMemoryLockDepth; // touched only by the owner
extern constinit thread_local char g_cKeltoMemoryLockTag; // its address names the thread
void Platform_MemoryLockSlow(const void* pSelf);

void Platform_MemoryInitialiseLock();

inline void Platform_MemoryLock()
{
    const void* pSelf = &g_cKeltoMemoryLockTag;
    const void* pOwner = g_pKeltoMemoryLockOwner.load(std::memory_order_relaxed);
    if (pOwner == pSelf)
    {
        ++g_uKeltoMemoryLockDepth;
        return;
    }
    // While the process has only this thread nobody can contend: a plain store
    // takes the lock. A thread created later (thread creation is a full
    // barrier) sees the owner and waits like any other.
    if (__libc_single_threaded && pOwner == nullptr)
        g_pKeltoMemoryLockOwner.store(pSelf, std::memory_order_relaxed);
    else
    {
        const void* pExpected = nullptr;
        if (!g_pKeltoMemoryLockOwner.compare_exchange_strong(pExpected, pSelf, std::memory_order_acquire,
                                                             std::memory_order_relaxed))
            Platform_MemoryLockSlow(pSelf);
    }
    g_uKeltoMemoryLockDepth = 1;
}

inline int Platform_MemoryUnlock()
{
    if (--g_uKeltoMemoryLockDepth == 0)
        g_pKeltoMemoryLockOwner.store(nullptr, std::memory_order_release);
    return 0;
}

// Most blocks of the process are small: up to 64 bytes are filled with a few
// overlapping stores instead of a call, larger ones by the C runtime.
inline void Platform_MemoryFillBytes(void* pMemory, u8 ucByte, std::size_t uBytes)
{
    u8* pcMemory = static_cast<u8*>(pMemory);
    const u64 uPattern = 0x0101010101010101ull * ucByte;
    if (uBytes >= 16)
    {
        if (uBytes > 64)
        {
            std::memset(pMemory, ucByte, uBytes);
            return;
        }
        const u64 auPattern[2] = {uPattern, uPattern};
        std::memcpy(pcMemory, auPattern, 16);
        std::memcpy(pcMemory + uBytes - 16, auPattern, 16);
        if (uBytes > 32)
        {
            std::memcpy(pcMemory + 16, auPattern, 16);
            std::memcpy(pcMemory + uBytes - 32, auPattern, 16);
        }
    }
    else if (uBytes >= 8)
    {
        std::memcpy(pcMemory, &uPattern, 8);
        std::memcpy(pcMemory + uBytes - 8, &uPattern, 8);
    }
    else if (uBytes >= 4)
    {
        const u32 uPattern32 = static_cast<u32>(uPattern);
        std::memcpy(pcMemory, &uPattern32, 4);
        std::memcpy(pcMemory + uBytes - 4, &uPattern32, 4);
    }
    else if (uBytes)
    {
        pcMemory[0] = ucByte;
        pcMemory[uBytes / 2] = ucByte;
        pcMemory[uBytes - 1] = ucByte;
    }
}

// Kinds 0 to 3 fill the block with 0xCD, release kinds 5 to 8 with 0xDD.
// Inline: it runs on every allocation and release.
void Platform_MemoryFillEventChecks(void* pMemory, std::size_t uBytes, int iEvent, std::size_t uAlignment,
                                    const void* pReportedAddr, std::size_t uReportedSize);
inline void Platform_MemoryFillEvent(void* pMemory, std::size_t uBytes, int iEvent, std::size_t uAlignment,
                                     const void* pReportedAddr, std::size_t uReportedSize)
{
    if (__builtin_expect(!uAlignment || (pReportedAddr && uReportedSize), 1))
    {
        if (static_cast<unsigned>(iEvent) <= 3u)
        {
            Platform_MemoryFillBytes(pMemory, 0xCD, uBytes);
            return;
        }
        if (static_cast<unsigned>(iEvent - 5) <= 3u)
        {
            Platform_MemoryFillBytes(pMemory, 0xDD, uBytes);
            return;
        }
    }
    Platform_MemoryFillEventChecks(pMemory, uBytes, iEvent, uAlignment, pReportedAddr, uReportedSize);
}

void* Platform_MemoryAllocHook(std::size_t uBytes);
void* Platform_MemoryAllocatedHook(void* pAddress);
bool Platform_MemoryFreeHook(void* pAddress);
void Platform_MemoryFreedHook(void* pAddress);
// Called after every tracked release; empty on this platform, and inline so
// that it costs nothing there.
inline void Platform_MemoryReleasedHook()
{
}
void Platform_MemoryDumpHook();
void Platform_MemoryLeakReportHook();
void Platform_MemoryShutdown();

#endif
