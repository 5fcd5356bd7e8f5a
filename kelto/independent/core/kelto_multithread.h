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

    void Lock();
    void Unlock();

    bool IsLockedByCurrentThread() const;
    u32 GetLockCount() const { return m_uLockCount; }

private:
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
