#ifndef KELTO_MULTITHREAD_H
#define KELTO_MULTITHREAD_H

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

// Recursive lock that remembers its owner thread and lock depth. A thread
// that holds it locks again without touching the platform critical section.
class Kelto_Mutex
{
public:
    Kelto_Mutex();
    ~Kelto_Mutex();
    Kelto_Mutex(const Kelto_Mutex&) = delete;
    Kelto_Mutex& operator=(const Kelto_Mutex&) = delete;

    // Both inline: the growable pools lock on every allocation and release.
    void Lock()
    {
        const s32 xThread = Kelto_Thread_System::GetCurrentThreadID();
        // Only this thread can have stored its own ID, so a relaxed read suffices.
        if (m_xLockOwnerThreadID.load(std::memory_order_relaxed) != xThread)
        {
            Platform_EnterCriticalSection(&m_xCriticalSection);
            m_xLockOwnerThreadID.store(xThread, std::memory_order_relaxed);
        }
        ++m_uLockCount;
    }
    void Unlock()
    {
        if (__builtin_expect(m_xLockOwnerThreadID.load(std::memory_order_relaxed) !=
                                 Kelto_Thread_System::GetCurrentThreadID(),
                             0))
        {
            ReportUnlockNotHeld();
            return;
        }
        if (--m_uLockCount == 0)
        {
            m_xLockOwnerThreadID.store(Kelto_Thread_System::GetInvalidThreadID(), std::memory_order_relaxed);
            Platform_LeaveCriticalSection(&m_xCriticalSection);
        }
    }

    bool IsLockedByCurrentThread() const;
    u32 GetLockCount() const { return m_uLockCount; }

private:
    // An unlock by a thread that does not hold the lock (nobody, or another
    // thread) is reported and changes nothing: leaving the critical section
    // from there would corrupt it.
    void ReportUnlockNotHeld();

    Kelto_CriticalSection m_xCriticalSection;
    std::atomic<s32> m_xLockOwnerThreadID;
    u32 m_uLockCount;
};

// Holds a Kelto_Mutex for the life of a scope.
class Kelto_MutexLock
{
public:
    explicit Kelto_MutexLock(Kelto_Mutex& xMutex) : m_xMutex(xMutex) { m_xMutex.Lock(); }
    ~Kelto_MutexLock() { m_xMutex.Unlock(); }
    Kelto_MutexLock(const Kelto_MutexLock&) = delete;
    Kelto_MutexLock& operator=(const Kelto_MutexLock&) = delete;

private:
    Kelto_Mutex& m_xMutex;
};

#endif
