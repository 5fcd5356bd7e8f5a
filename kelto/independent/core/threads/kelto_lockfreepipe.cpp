/*
 * Passes pointers between threads through a ring of slots. Push and Pop each wait on a semaphore,
 * then take a ticket from an atomic counter whose low bits pick the slot. The slot's sequence
 * number tells the ticket holder when it may touch the pointer.
 */
#include "kelto/independent/core/threads/kelto_lockfreepipe.h"

#include <thread>

#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
// Doubles from 16, so 100 gives 128. The mask and the wrapping of the 32-bit counters both depend
// on a power of two.
u32 PipeCapacity(u32 uRequested)
{
    u32 uCapacity = 16;
    while (uCapacity < uRequested && uCapacity < 0x40000000u)
        uCapacity <<= 1;
    return uCapacity;
}
} // namespace

Kelto_LockFreePipe::Kelto_LockFreePipe(u32 uRequestedCapacity)
    : m_xFreeSpace("KLFP_FreeSpace", PipeCapacity(uRequestedCapacity), PipeCapacity(uRequestedCapacity)),
      m_xDataAvailable("KLFP_DataAvailable", 0, 0x7FFFFFFF),
      m_uIndexMask(PipeCapacity(uRequestedCapacity) - 1),
      m_uWriteCounter(0),
      m_uReadCounter(0),
      m_pxSlots(KELTO_NEW Slot[PipeCapacity(uRequestedCapacity)])
{
    for (u32 i = 0; i <= m_uIndexMask; ++i)
    {
        m_pxSlots[i].m_uSequence.store(i, std::memory_order_relaxed);
        m_pxSlots[i].m_p = nullptr;
    }
}

Kelto_LockFreePipe::~Kelto_LockFreePipe()
{
    delete[] m_pxSlots;
}

void Kelto_LockFreePipe::Push(void* p)
{
    m_xFreeSpace.Wait();
    const u32 uTicket = m_uWriteCounter.fetch_add(1);
    Slot& xSlot = m_pxSlots[uTicket & m_uIndexMask];
    // Free space was counted, but the reader of this slot's previous round may
    // still be copying it out; that takes moments.
    while (xSlot.m_uSequence.load(std::memory_order_acquire) != uTicket)
        std::this_thread::yield();
    xSlot.m_p = p;
    xSlot.m_uSequence.store(uTicket + 1, std::memory_order_release);
    m_xDataAvailable.Release();
}

void* Kelto_LockFreePipe::Pop()
{
    m_xDataAvailable.Wait();
    const u32 uTicket = m_uReadCounter.fetch_add(1);
    Slot& xSlot = m_pxSlots[uTicket & m_uIndexMask];
    // Another pusher's slot may have been announced first; ours is being filled.
    while (xSlot.m_uSequence.load(std::memory_order_acquire) != uTicket + 1)
        std::this_thread::yield();
    void* p = xSlot.m_p;
    // Opens the slot for the pusher one round later: with 16 slots, popping ticket 3 stores 19,
    // and 19 & 15 is slot 3 again.
    xSlot.m_uSequence.store(uTicket + m_uIndexMask + 1, std::memory_order_release);
    m_xFreeSpace.Release();
    return p;
}
