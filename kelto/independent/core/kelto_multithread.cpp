#include "kelto/independent/core/kelto_multithread.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Mutex::Kelto_Mutex() : m_xLockOwnerThreadID(Kelto_Thread_System::GetInvalidThreadID()), m_uLockCount(0)
{
}

Kelto_Mutex::~Kelto_Mutex() = default;

bool Kelto_Mutex::IsLockedByCurrentThread() const
{
    return m_xLockOwnerThreadID.load(std::memory_order_relaxed) == Kelto_Thread_System::GetCurrentThreadID();
}

void Kelto_Mutex::Lock()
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

void Kelto_Mutex::Unlock()
{
    const s32 xThread = Kelto_Thread_System::GetCurrentThreadID();
    const s32 xOwner = m_xLockOwnerThreadID.load(std::memory_order_relaxed);
    if (xOwner == Kelto_Thread_System::GetInvalidThreadID())
    {
        // Nobody holds it, so the count is 0.
        KELTO_ASSERT(m_uLockCount, "mutex not locked, mismatched lock/unlock calls?");
        return;
    }
    if (xOwner != xThread)
    {
        KELTO_ASSERT(m_xLockOwnerThreadID == Kelto_Thread_System::GetCurrentThreadID(),
                     "mutex unlock called by different thread to locking thread");
        // Leaving the lock from a thread that does not hold it would corrupt it.
        return;
    }
    if (--m_uLockCount == 0)
    {
        m_xLockOwnerThreadID.store(Kelto_Thread_System::GetInvalidThreadID(), std::memory_order_relaxed);
        Platform_LeaveCriticalSection(&m_xCriticalSection);
    }
}
