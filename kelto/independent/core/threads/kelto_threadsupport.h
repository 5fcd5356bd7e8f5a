#ifndef KELTO_THREADSUPPORT_H
#define KELTO_THREADSUPPORT_H

// Stand-in for the platform thread and semaphore services until they are in
// this branch. It keeps the same operations (thread ID, hardware thread count,
// thread creation with a stack-size enumeration, counting semaphore with
// Wait/TryWait/Release) so that switching to Kelto_Thread_System and
// Kelto_Semaphore is a rename. Semaphores are process-private; their names
// only label diagnostics.

#include <condition_variable>
#include <mutex>

#include "kelto/independent/core/kelto_types.h"

enum Kelto_LocalThreadStackSize
{
    KELTO_LOCALTHREAD_STACK_SMALL = 0,   // 32768 bytes
    KELTO_LOCALTHREAD_STACK_MEDIUM = 1,  // 131072 bytes
    KELTO_LOCALTHREAD_STACK_DEFAULT = 2, // the platform default
    KELTO_LOCALTHREAD_STACK_NUM_SIZES = 3,
};

typedef s64 Kelto_LocalThreadID;

class Kelto_LocalThreads
{
public:
    typedef void (*ThreadFunction)(void* pArg);

    static Kelto_LocalThreadID GetCurrentThreadID();
    static Kelto_LocalThreadID GetInvalidThreadID() { return -1; }
    static u_int GetNumHardwareThreads();
    // The thread runs detached; the caller learns of its end through its own
    // semaphore. The full name is kept even where the kernel cuts it.
    static bool CreateThread(const char* szName, ThreadFunction pfFunction, void* pArg, Kelto_LocalThreadStackSize eStackSize);
    // Full name given at creation; "" for threads not created here.
    static const char* GetCurrentThreadName();
};

class Kelto_LocalSemaphore
{
public:
    Kelto_LocalSemaphore(const char* szName, u32 uInitialCount, u32 uMaxCount);
    ~Kelto_LocalSemaphore() = default;
    Kelto_LocalSemaphore(const Kelto_LocalSemaphore&) = delete;
    Kelto_LocalSemaphore& operator=(const Kelto_LocalSemaphore&) = delete;

    void Wait();
    bool TryWait();
    bool Release();
    const char* GetName() const { return m_szName; }

private:
    std::mutex m_xLock;
    std::condition_variable m_xAvailable;
    const char* m_szName;
    u32 m_uCount;
    u32 m_uMaxCount;
};

#endif
