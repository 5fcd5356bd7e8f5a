#ifndef KELTO_LOCKFREEPIPE_H
#define KELTO_LOCKFREEPIPE_H

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

// Bounded queue of pointers for any number of pushing and popping threads.
// Semaphores count free and filled slots; each slot carries a sequence number
// so that a slot is read only after its writer has filled it and written only
// after its previous reader has copied it out.
class Kelto_LockFreePipe
{
public:
    explicit Kelto_LockFreePipe(u32 uRequestedCapacity);
    ~Kelto_LockFreePipe();
    Kelto_LockFreePipe(const Kelto_LockFreePipe&) = delete;
    Kelto_LockFreePipe& operator=(const Kelto_LockFreePipe&) = delete;

    void Push(void* p);
    void* Pop();
    u32 GetCapacity() const { return m_uIndexMask + 1; }

private:
    struct Slot
    {
        std::atomic<u32> m_uSequence;
        void* m_p;
    };

    Kelto_Semaphore m_xFreeSpace;
    Kelto_Semaphore m_xDataAvailable;
    u32 m_uIndexMask;
    std::atomic<u32> m_uWriteCounter;
    std::atomic<u32> m_uReadCounter;
    Slot* m_pxSlots;
};

#endif
