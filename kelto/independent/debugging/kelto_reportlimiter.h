#ifndef KELTO_REPORTLIMITER_H
#define KELTO_REPORTLIMITER_H

// Counts the reports of one site that outside data can repeat at will (a damaged file read
// over and over, a malformed message sent in a loop). The first few are written in full;
// after that only every power of two is, with the number of reports left unwritten since the
// one before, so a flood costs a handful of lines. Safe to share between threads.
//
//   static Kelto_ReportLimiter s_xLimiter;
//   u32 uUnwritten = 0;
//   if (s_xLimiter.Allow(&uUnwritten)) ...write the report, and uUnwritten if not zero...

#include <atomic>

#include "kelto/independent/core/kelto_types.h"

class Kelto_ReportLimiter
{
public:
    static constexpr u32 uWRITTEN_IN_FULL = 4;

    // Counts one report; true when it is to be written. *puUnwritten gets the number of
    // reports that were only counted since the last one written.
    bool Allow(u32* puUnwritten = nullptr)
    {
        const u32 uCount = m_uCount.fetch_add(1, std::memory_order_relaxed) + 1;
        const bool bWrite = uCount <= uWRITTEN_IN_FULL || (uCount & (uCount - 1)) == 0;
        if (puUnwritten)
            *puUnwritten = 0;
        if (!bWrite)
            return false;
        const u32 uLast = m_uLastWritten.exchange(uCount, std::memory_order_relaxed);
        if (puUnwritten && uCount > uLast + 1)
            *puUnwritten = uCount - uLast - 1;
        return true;
    }
    u32 GetCount() const { return m_uCount.load(std::memory_order_relaxed); }
    void Reset()
    {
        m_uCount.store(0, std::memory_order_relaxed);
        m_uLastWritten.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<u32> m_uCount{0};
    std::atomic<u32> m_uLastWritten{0};
};

#endif
