#ifndef KELTO_NETREPORT_H
#define KELTO_NETREPORT_H

// Reports a peer can cause at will (a malformed datagram, a bad checksum):
// each site writes its first few, then only counts.

#include "kelto/independent/debugging/kelto_assert.h"

const unsigned KELTO_NET_MAX_REPORTS_PER_SITE = 8;

#define KELTO_NET_REPORT(...)                                                                        \
    do                                                                                               \
    {                                                                                                \
        static unsigned s_uKeltoNetReports = 0;                                                      \
        if (s_uKeltoNetReports < KELTO_NET_MAX_REPORTS_PER_SITE)                                     \
        {                                                                                            \
            ++s_uKeltoNetReports;                                                                    \
            KELTO_ASSERTF(false, __VA_ARGS__);                                                       \
        }                                                                                            \
    } while (0)

#endif
