#include "kelto/independent/core/kelto_multithread.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Mutex::Kelto_Mutex() : m_xLockOwnerThreadID(Kelto_LocalThreads::GetInvalidThreadID()), m_uLockCount(0)
{
}

Kelto_Mutex::~Kelto_Mutex() = default;

bool Kelto_Mutex::IsLockedByCurrentThread() const
{
    return m_xLockOwnerThreadID.load(std::memory_order_relaxed) == Kelto_LocalThreads::GetCurrentThreadID();
}

void Kelto_Mutex::Lock()
{
    const Kelto_LocalThreadID xThread = Kelto_LocalThreads::GetCurrentThreadID();
    // Only this thread can have stored its own ID, so a relaxed read suffices.
    if (m_xLockOwnerThreadID.load(std::memory_order_relaxed) != xThread)
    {
        m_xCriticalSection.lock();
        m_xLockOwnerThreadID.store(xThread, std::memory_order_relaxed);
    }
    ++m_uLockCount;
}

void Kelto_Mutex::Unlock()
{
    const Kelto_LocalThreadID xThread = Kelto_LocalThreads::GetCurrentThreadID();
    const Kelto_LocalThreadID xOwner = m_xLockOwnerThreadID.load(std::memory_order_relaxed);
    if (xOwner == Kelto_LocalThreads::GetInvalidThreadID())
    {
        // Nobody holds it, so the count is 0.
        KELTO_ASSERT(m_uLockCount, "mutex not locked, mismatched lock/unlock calls?");
        return;
    }
    if (xOwner != xThread)
    {
        KELTO_ASSERT(m_xLockOwnerThreadID == Kelto_LocalThreads::GetCurrentThreadID(),
                     "mutex unlock called by different thread to locking thread");
        // Leaving the lock from a thread that does not hold it would corrupt it.
        return;
    }
    if (--m_uLockCount == 0)
    {
        m_xLockOwnerThreadID.store(Kelto_LocalThreads::GetInvalidThreadID(), std::memory_order_relaxed);
        m_xCriticalSection.unlock();
    }
}
