#ifndef KELTO_REFUSALNOTE_H
#define KELTO_REFUSALNOTE_H

// A refusal of what a peer sent (a claim the server cannot back, a message not its sender's to
// send, a record of the wrong size) is a counted note, not an assertion report: a line of the
// debug output, written through the site's limiter (the first few, then every power of two,
// each with " (N more not shown)"). An assertion report stays for a fault of this program or
// its data. The note's line end is added here.
//
//   static Kelto_ReportLimiter s_xRefused;
//   KELTO_LIMITED_NOTEF(s_xRefused, "Dropped %s from machine %d", szName, iMachine);

#include <cstdarg>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

inline void Kelto_NoteLimited(u32 uUnwritten, const char* szFormat, ...)
{
    char acLine[2048];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(acLine, szFormat, xArgs, sizeof(acLine), true);
    va_end(xArgs);
    Kelto_DebugPrintLimited(uUnwritten, "%s\n", acLine);
}

#define KELTO_LIMITED_NOTEF(rxLimiter, ...)                                                          \
    do                                                                                               \
    {                                                                                                \
        u32 uKeltoUnwritten = 0;                                                                     \
        if ((rxLimiter).Allow(&uKeltoUnwritten))                                                     \
            Kelto_NoteLimited(uKeltoUnwritten, __VA_ARGS__);                                         \
    } while (0)

#endif
