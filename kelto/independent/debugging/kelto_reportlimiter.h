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
#include "kelto/independent/debugging/kelto_assert.h"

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

// A limiter that starts again each window of time, for console lines that outside data can
// repeat but that an operator also reads in honest use (a joiner refused, a player's pause): the
// first lines of every window (uInFull, 30 unless given) are written in full, then only every
// power of two, so a flood within one costs a handful more. The lines only counted are told with
// the next line written, in this window or a later one. One thread only.
//
//   static Kelto_WindowedReportLimiter s_xLimiter;
//   u32 uUnwritten = 0;
//   if (s_xLimiter.Allow(Kelto_Timers::GetMSecsSinceStart(), &uUnwritten)) ...
class Kelto_WindowedReportLimiter
{
public:
    static constexpr u32 uWINDOW_MSECS = 60000;
    static constexpr u32 uDEFAULT_IN_FULL = 30;

    explicit Kelto_WindowedReportLimiter(u32 uInFull = uDEFAULT_IN_FULL) : m_uInFull(uInFull) {}

    bool Allow(u32 uNowMSecs, u32* puUnwritten)
    {
        if (!m_bStarted || uNowMSecs - m_uWindowStart >= uWINDOW_MSECS)
        {
            m_uInWindow = 0;
            m_uWindowStart = uNowMSecs;
            m_bStarted = true;
        }
        const u32 uCount = ++m_uInWindow;
        if (uCount > m_uInFull && (uCount & (uCount - 1)) != 0)
        {
            ++m_uCounted;
            return false;
        }
        if (puUnwritten)
            *puUnwritten = m_uCounted;
        m_uCounted = 0;
        return true;
    }
    void Reset()
    {
        m_uWindowStart = m_uInWindow = m_uCounted = 0;
        m_bStarted = false;
    }

private:
    u32 m_uInFull;
    u32 m_uWindowStart = 0;
    u32 m_uInWindow = 0;
    // Lines only counted since the last one written, in this window or earlier ones.
    u32 m_uCounted = 0;
    bool m_bStarted = false;
};

// An assertion report at a site outside data can repeat: the limiter picks which are written,
// each with " (N more not shown)" when reports were only counted since the one before. Unlike
// KELTO_ASSERTF the site is never left ignored, so a flood stays visible at every power of two.
//
//   static Kelto_ReportLimiter s_xLimiter;
//   KELTO_LIMITED_ASSERTF(s_xLimiter, "Dropped %s from machine %d", szName, iMachine);
#define KELTO_LIMITED_ASSERTF(rxLimiter, ...)                                                        \
    do                                                                                               \
    {                                                                                                \
        u32 uKeltoUnwritten = 0;                                                                     \
        if ((rxLimiter).Allow(&uKeltoUnwritten) &&                                                   \
            Kelto_Assert_ReportLimited(__FILE__, __LINE__, uKeltoUnwritten, __VA_ARGS__))            \
            Kelto_Debug_Break();                                                                     \
    } while (0)

// The same for a line of the debug output.
#define KELTO_LIMITED_DEBUGPRINTF(rxLimiter, ...)                                                    \
    do                                                                                               \
    {                                                                                                \
        u32 uKeltoUnwritten = 0;                                                                     \
        if ((rxLimiter).Allow(&uKeltoUnwritten))                                                     \
            Kelto_DebugPrintLimited(uKeltoUnwritten, __VA_ARGS__);                                   \
    } while (0)

// Writes one limited report; true when a debugger is to break. The message is formatted with
// the engine's printf conventions.
bool Kelto_Assert_ReportLimited(const char* szFile, int iLine, u32 uUnwritten, const char* szFormat, ...);
// Writes one line of the debug output; the count goes before its line end.
void Kelto_DebugPrintLimited(u32 uUnwritten, const char* szFormat, ...);

#endif
