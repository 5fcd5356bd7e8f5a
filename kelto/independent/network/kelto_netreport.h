#ifndef KELTO_NETREPORT_H
#define KELTO_NETREPORT_H

// Reports a peer can cause at will (a malformed datagram, a bad checksum): each site writes
// its first few, then only every power of two with the count left out, so a flood costs a
// handful of lines and stays visible.

#include "kelto/independent/debugging/kelto_reportlimiter.h"

#define KELTO_NET_REPORT(...)                                                                        \
    do                                                                                               \
    {                                                                                                \
        static Kelto_ReportLimiter s_xKeltoNetReports;                                               \
        KELTO_LIMITED_ASSERTF(s_xKeltoNetReports, __VA_ARGS__);                                      \
    } while (0)

#endif
