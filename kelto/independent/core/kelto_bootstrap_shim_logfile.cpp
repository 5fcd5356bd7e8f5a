// TEMPORARY bootstrap shims so that parallel work links before the real
// assertion, log-file, printf and memory-manager code lands. Each owner deletes
// its section when the real implementation exists; this file must be gone
// before anything is committed.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

// ---- log files (owner: diagnostics) ----
void Kelto_DebugPrintf(const char* fmt, ...) { va_list a; va_start(a, fmt); std::vfprintf(stderr, fmt, a); va_end(a); }
void Kelto_LogFile_Printf(const char*, const char* fmt, ...) { va_list a; va_start(a, fmt); std::vfprintf(stderr, fmt, a); va_end(a); }
void Kelto_LogFile_Append(const char*, const char* t, u32 n) { std::fwrite(t, 1, n, stderr); }
void Kelto_LogFile_Open(const char*) {}

