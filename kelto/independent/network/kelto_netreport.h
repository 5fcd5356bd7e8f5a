#ifndef KELTO_NETREPORT_H
#define KELTO_NETREPORT_H

// Lines a peer can cause at will: each site writes its first few, then only every power of
// two with the count left out, so a flood costs a handful of lines and stays visible.
// KELTO_NET_NOTE is for what a peer or a file sent that is refused (a malformed opening, a bad
// checksum, a message no state takes): a line of the debug output, not an assertion report.
// KELTO_NET_REPORT stays for a fault of this program or its machine (a send the system refused,
// memory run out). A note's format ends with its own line end.

#include <mutex>
#include <vector>

#include "kelto/independent/debugging/kelto_reportlimiter.h"

#define KELTO_NET_REPORT(...)                                                                        \
    do                                                                                               \
    {                                                                                                \
        static Kelto_ReportLimiter s_xKeltoNetReports;                                               \
        KELTO_LIMITED_ASSERTF(s_xKeltoNetReports, __VA_ARGS__);                                      \
    } while (0)

// Every note site's limiter, so that a test can start each count again (Kelto_NetNotes::ResetAll).
class Kelto_NetNotes
{
public:
    // Takes a site's limiter for ResetAll; the limiter is a static that outlives the list's use.
    static Kelto_ReportLimiter& Enlist(Kelto_ReportLimiter& rxLimiter)
    {
        std::lock_guard<std::mutex> xLock(Lock());
        Sites().push_back(&rxLimiter);
        return rxLimiter;
    }
    static void ResetAll()
    {
        std::lock_guard<std::mutex> xLock(Lock());
        for (Kelto_ReportLimiter* pxLimiter : Sites())
            pxLimiter->Reset();
    }

private:
    static std::vector<Kelto_ReportLimiter*>& Sites()
    {
        static std::vector<Kelto_ReportLimiter*> s_apx;
        return s_apx;
    }
    static std::mutex& Lock()
    {
        static std::mutex s_x;
        return s_x;
    }
};

#define KELTO_NET_NOTE(...)                                                                          \
    do                                                                                               \
    {                                                                                                \
        static Kelto_ReportLimiter s_xKeltoNetNotes;                                                 \
        static Kelto_ReportLimiter& s_rxKeltoNetNotes = Kelto_NetNotes::Enlist(s_xKeltoNetNotes);    \
        KELTO_LIMITED_DEBUGPRINTF(s_rxKeltoNetNotes, __VA_ARGS__);                                   \
    } while (0)

#endif
