#ifndef KELTO_LOGFILE_H
#define KELTO_LOGFILE_H

// Named log files under the one log directory chosen at start-up, and the
// debug output ("debugger_output.txt"). Paths may be written with "\" and any
// leading "logfiles\" component; they always land in the log directory.

#include "kelto/independent/core/kelto_types.h"

void Kelto_DebugPrintf(const char* szFormat, ...);
void Kelto_LogFile_Printf(const char* szLogfilePath, const char* szFormat, ...);
void Kelto_LogFile_Append(const char* szLogfilePath, const char* szText, u32 uLength);
void Kelto_LogFile_Open(const char* szLogfilePath);

#endif
