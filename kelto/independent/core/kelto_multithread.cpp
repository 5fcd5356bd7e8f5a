/*
 * Holds the out-of-line parts of the recursive mutex: it starts with no owner and depth 0, and the
 * inline unlock comes here to report a caller that is not the owner.
 */
#include "kelto/independent/core/kelto_multithread.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Mutex::Kelto_Mutex() : m_xLockOwnerThreadID(Kelto_Thread_System::GetInvalidThreadID()), m_uLockCount(0)
{
}

Kelto_Mutex::~Kelto_Mutex() = default;

bool Kelto_Mutex::IsLockedByCurrentThread() const
{
    // No other thread can change this answer, since a thread stores only its own ID or clears it.
    return m_xLockOwnerThreadID.load(std::memory_order_relaxed) == Kelto_Thread_System::GetCurrentThreadID();
}

void Kelto_Mutex::ReportUnlockNotHeld()
{
    const s32 xOwner = m_xLockOwnerThreadID.load(std::memory_order_relaxed);
    if (xOwner == Kelto_Thread_System::GetInvalidThreadID())
    {
        // Nobody holds it, so the count is 0.
        KELTO_ASSERT(m_uLockCount, "mutex not locked, mismatched lock/unlock calls?");
        return;
    }
    KELTO_ASSERT(m_xLockOwnerThreadID == Kelto_Thread_System::GetCurrentThreadID(),
                 "mutex unlock called by different thread to locking thread");
}
