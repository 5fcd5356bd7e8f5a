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
// small lock of our own rather than a recursive pthread mutex, inline here.
// One 32-bit word holds it: 0 when free, else the holder's thread number
// shifted left by one, with bit 0 set while threads may be asleep on it.
// Taking it free costs one atomic compare-exchange (a plain store while the
// process has a single thread), which is also what tells a holder that takes
// it again (the lock is re-entrant for its holder, with the depth the
// thread's own: the manager's reports and hooks may allocate while it is
// held). A waiter spins a while on reads (most holds last one allocation's
// bookkeeping), then sets bit 0 and sleeps in the kernel until a release
// wakes it or a short time has passed; a release wakes one sleeper only when
// it finds bit 0, so an uncontended release makes no system call. A released word may be taken by whichever thread comes first,
// which keeps a lock that is taken millions of times a second from handing
// over in turn. The word is constant-initialised, so the lock works for the
// very first allocation of the process, before any static constructor has
// run, and stays usable for threads that outlive static destruction.
extern std::atomic<u32> g_uKeltoMemoryLockWord;
extern constinit thread_local u32 t_uKeltoMemoryLockId;    // 0 until the thread first locks
extern constinit thread_local u32 t_uKeltoMemoryLockDepth;
u32 Platform_MemoryLockAssignId();
void Platform_MemoryLockSlow(u32 uHeld);
void Platform_MemoryWakeOne();

void Platform_MemoryInitialiseLock();

// Sets up the C runtime's heap for a long-running fixed-tick process; called
// once at process start, before the first frame. True when every setting took.
bool Platform_MemoryConfigureHeap();

// Hands the pages of freed blocks back to the system. The heap settings above keep freed memory
// with the process, which suits blocks taken again frame after frame; memory a one-off job freed
// (the built-in tests at start) would otherwise stay resident for the whole run. True when any
// memory went back.
bool Platform_MemoryReturnFreePages();

// The program's relocation table is read once, by the dynamic linker before the program starts
// (1.4 MB for the server), and never again: its pages are dropped from the process (they are the
// file's, and would be read from it again if anything looked). Returns the bytes dropped, whole
// pages from the address given back (when asked for).
std::size_t Platform_MemoryDropRelocationTable(uintptr_t* puStart = nullptr);

inline void Platform_MemoryLock()
{
    u32 uId = t_uKeltoMemoryLockId;
    if (__builtin_expect(uId == 0, 0))
        uId = Platform_MemoryLockAssignId();
    const u32 uHeld = uId << 1;
    // While the process has only this thread nobody can contend: a plain store
    // takes the lock. A thread created later (thread creation is a full
    // barrier) sees the word and waits like any other.
    u32 uWord = 0;
    if (__libc_single_threaded)
    {
        uWord = g_uKeltoMemoryLockWord.load(std::memory_order_relaxed);
        if (uWord == 0)
            g_uKeltoMemoryLockWord.store(uHeld, std::memory_order_relaxed);
    }
    else
        g_uKeltoMemoryLockWord.compare_exchange_strong(uWord, uHeld, std::memory_order_acquire,
                                                       std::memory_order_relaxed);
    if (__builtin_expect(uWord != 0, 0))
    {
        // Only this thread ever stores its own number, so a stale read cannot
        // match it.
        if ((uWord >> 1) == uId)
        {
            ++t_uKeltoMemoryLockDepth;
            return;
        }
        Platform_MemoryLockSlow(uHeld);
    }
    t_uKeltoMemoryLockDepth = 1;
}

inline int Platform_MemoryUnlock()
{
    if (--t_uKeltoMemoryLockDepth == 0)
    {
        // A plain store unless sleepers are marked: no second atomic operation
        // on the path every allocation takes. A waiter that marks the word
        // between the read and the store may sleep through this release; its
        // sleep is bounded (see Platform_MemoryLockSlow).
        if (__builtin_expect(g_uKeltoMemoryLockWord.load(std::memory_order_relaxed) & 1u, 0))
        {
            g_uKeltoMemoryLockWord.store(0, std::memory_order_release);
            Platform_MemoryWakeOne();
        }
        else
            g_uKeltoMemoryLockWord.store(0, std::memory_order_release);
    }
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
