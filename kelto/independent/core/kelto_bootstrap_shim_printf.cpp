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

// ---- printf (owner: text) ----
int Kelto_PrintfToBfr_VaList(char* b, const char* f, va_list a, u32 n, bool)
{
    int r = std::vsnprintf(b, n, f, a);
    return r < 0 ? 0 : (u32)r >= n ? (int)n - 1 : r;
}
int Kelto_PrintfToBfr(char* b, const char* f, u32 n, bool t, ...)
{
    va_list a; va_start(a, t); int r = Kelto_PrintfToBfr_VaList(b, f, a, n, t); va_end(a); return r;
}

