/*
 * Builds one debug line in fixed stack buffers, so a message longer than 511 characters is cut
 * short before it is printed.
 */
#include "kelto/independent/network/online/kelto_onlinelog.h"

#include <cstdio>

#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_logfile.h"

void Kelto_Online_LogV(const char* szSystem, const char* szFormat, va_list xArgs)
{
    char szTime[32] = {};
    const char16_t* pwcTime = Kelto_Time_System::GetCurrentTimeString(true);
    // Stops one short of the buffer so the zero terminator survives; a null time string leaves the
    // prefix empty.
    for (u32 u = 0; pwcTime && pwcTime[u] && u + 1 < sizeof(szTime); ++u)
        szTime[u] = static_cast<char>(pwcTime[u]);
    char szLine[512];
    std::vsnprintf(szLine, sizeof(szLine), szFormat, xArgs);
    Kelto_DebugPrintf("%s %s: %s", szTime, szSystem, szLine);
}
