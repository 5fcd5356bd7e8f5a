#ifndef KELTO_SCRATCHBUFFER_H
#define KELTO_SCRATCHBUFFER_H

// Text buffers of the diagnostics path. Reports and log prints need tens of
// kilobytes, more than a thread started with a 32 KiB stack can give, so the
// first user takes a static buffer and a concurrent or nested user (a report
// raised while a report is written) falls back to a small one of its own.

#include <atomic>

#include "kelto/independent/core/kelto_types.h"

class Kelto_ScratchBuffer
{
public:
    Kelto_ScratchBuffer(std::atomic_flag& rxInUse, char* pxStatic, u32 uStaticSize, char* pxFallback,
                        u32 uFallbackSize)
        : m_prxInUse(&rxInUse), m_bOwner(!rxInUse.test_and_set(std::memory_order_acquire))
    {
        m_pxBuffer = m_bOwner ? pxStatic : pxFallback;
        m_uSize = m_bOwner ? uStaticSize : uFallbackSize;
        m_pxBuffer[0] = 0;
    }
    ~Kelto_ScratchBuffer()
    {
        if (m_bOwner)
            m_prxInUse->clear(std::memory_order_release);
    }
    Kelto_ScratchBuffer(const Kelto_ScratchBuffer&) = delete;
    Kelto_ScratchBuffer& operator=(const Kelto_ScratchBuffer&) = delete;

    char* Get() const { return m_pxBuffer; }
    u32 GetSize() const { return m_uSize; }

private:
    std::atomic_flag* m_prxInUse;
    bool m_bOwner;
    char* m_pxBuffer;
    u32 m_uSize;
};

#endif
