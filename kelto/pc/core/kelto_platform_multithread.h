#ifndef KELTO_PLATFORM_MULTITHREAD_H
#define KELTO_PLATFORM_MULTITHREAD_H

// Threads, critical sections and counting semaphores of the platform.
//
// Threads are never joined: each ends by returning from its function or
// through Platform_ExitThread. Every thread carries the full name it was
// started with (the kernel keeps only 15 characters of it).

#include <pthread.h>

#include "kelto/independent/core/kelto_types.h"

enum Kelto_MultiThread_StackSize
{
    KELTO_MULTITHREAD_STACK_SMALL = 0,   // 32 KiB
    KELTO_MULTITHREAD_STACK_LARGE = 1,   // 128 KiB
    KELTO_MULTITHREAD_STACK_DEFAULT = 2, // the process default
    KELTO_MULTITHREAD_STACK_NUM_SIZES = 3,
};

typedef void (*Kelto_ThreadFunction)(void* pArgument);

// Sanitizer builds use several times the stack of a plain build (redzones
// around locals, glibc's own frames on top), which the table's small sizes
// do not hold; there every thread with a fixed size gets at least this many
// bytes. Plain builds keep the table's sizes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELTO_MULTITHREAD_SANITIZED_STACKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KELTO_MULTITHREAD_SANITIZED_STACKS 1
#endif
#endif
#if defined(KELTO_MULTITHREAD_SANITIZED_STACKS)
const u32 KELTO_MULTITHREAD_MINIMUM_STACK_SIZE = 0x40000u;
#else
const u32 KELTO_MULTITHREAD_MINIMUM_STACK_SIZE = 0u;
#endif

// A recursive lock. Constant-initialised, so a static one may be used during
// static initialisation of any other object.
class Kelto_CriticalSection
{
public:
    constexpr Kelto_CriticalSection() : m_xMutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
    ~Kelto_CriticalSection() { pthread_mutex_destroy(&m_xMutex); }
    Kelto_CriticalSection(const Kelto_CriticalSection&) = delete;
    Kelto_CriticalSection& operator=(const Kelto_CriticalSection&) = delete;

    pthread_mutex_t m_xMutex;
};

// Inline: every Kelto_Mutex lock and unlock comes through here.
inline void Platform_EnterCriticalSection(Kelto_CriticalSection* pxSection)
{
    pthread_mutex_lock(&pxSection->m_xMutex);
}

inline void Platform_LeaveCriticalSection(Kelto_CriticalSection* pxSection)
{
    pthread_mutex_unlock(&pxSection->m_xMutex);
}

// Stack size in bytes that a stack-size enumeration stands for (0: default).
// Thread creation raises a non-zero size to KELTO_MULTITHREAD_MINIMUM_STACK_SIZE.
u32 Platform_GetThreadStackSize(Kelto_MultiThread_StackSize eStackSize);

bool Platform_CreateThread(const char* szName, Kelto_ThreadFunction pfnFunction, void* pArgument,
                           Kelto_MultiThread_StackSize eStackSize);
void Platform_SetThreadName(const char* szName);
const char* Platform_GetThreadName();
void Platform_FreeThreadName();
[[noreturn]] void Platform_ExitThread();
// The processors this process may use (its CPU affinity and control-group quota), at least 1.
u32 Platform_GetNumHardwareThreads();
// For tests that need several task workers on whatever CPUs they are given: the count
// Platform_GetNumHardwareThreads reports from now on (0: the process's own again).
void Platform_SetNumHardwareThreadsForTest(u32 uCount);
s32 Platform_GetInvalidThreadID();

// Each thread's kernel thread ID once asked for; 0 (never a thread ID) until then.
extern constinit thread_local s32 t_iKeltoThreadID;

class Kelto_Thread_System
{
public:
    static bool CreateThread(const char* szName, Kelto_ThreadFunction pfnFunction, void* pArgument,
                             Kelto_MultiThread_StackSize eStackSize);
    static u32 GetNumHardwareThreads();
    // Asked on every Kelto_Mutex lock and unlock: inline, and the kernel is
    // asked once per thread.
    static s32 GetCurrentThreadID()
    {
        const s32 iThreadID = t_iKeltoThreadID;
        return __builtin_expect(iThreadID != 0, 1) ? iThreadID : FetchCurrentThreadID();
    }
    // Inline: compared with on every Kelto_Mutex unlock.
    static s32 GetInvalidThreadID() { return -1; }
    static void Yield();
    static void Sleep(float fSeconds, bool bUnused);
    // True on the thread the program entry recorded as the main thread.
    static bool IsMainThread();

private:
    static s32 FetchCurrentThreadID();
};

// Counting semaphore private to the process. The name is borrowed (the caller
// keeps it alive) and only appears in reports.
class Kelto_Semaphore
{
public:
    Kelto_Semaphore(const char* szName, u32 uInitialCount, u32 uMaximumCount);
    virtual ~Kelto_Semaphore();
    Kelto_Semaphore(const Kelto_Semaphore&) = delete;
    Kelto_Semaphore& operator=(const Kelto_Semaphore&) = delete;

    void Wait();
    bool TryWait();
    bool Release();

    const char* GetName() const { return m_szName; }

private:
    pthread_mutex_t m_xMutex;
    pthread_cond_t m_xCondition;
    u32 m_uCount;
    u32 m_uMaximumCount;
    const char* m_szName;
};

#endif
