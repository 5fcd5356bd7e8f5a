#ifndef KELTO_REFUSALNOTE_H
#define KELTO_REFUSALNOTE_H

// A refusal of what a peer sent (a claim the server cannot back, a message not its sender's to
// send, a record of the wrong size) is a counted note, not an assertion report: a line of the
// debug output, written through the site's limiter (the first few, then every power of two,
// each with " (N more not shown)"). An assertion report stays for a fault of this program or
// its data. The note's line end is added here, so its format must be a literal.
//
//   static Kelto_ReportLimiter s_xRefused;
//   KELTO_LIMITED_NOTEF(s_xRefused, "Dropped %s from machine %d", szName, iMachine);

#include "kelto/independent/debugging/kelto_reportlimiter.h"

#define KELTO_LIMITED_NOTEF(rxLimiter, szFormat, ...)                                                \
    KELTO_LIMITED_DEBUGPRINTF(rxLimiter, szFormat "\n" __VA_OPT__(, ) __VA_ARGS__)

#endif
