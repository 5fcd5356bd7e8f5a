#ifndef KELTO_ONLINELOG_H
#define KELTO_ONLINELOG_H

// The debug-log lines of the online services: "<time of day> <SYSTEM>: " and
// the formatted line.

#include <cstdarg>

void Kelto_Online_LogV(const char* szSystem, const char* szFormat, va_list xArgs);

#endif
