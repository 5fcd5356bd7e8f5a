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

// ---- assertion (owner: diagnostics) ----
unsigned char g_ucAssertGeneration = 1;
static bool s_bIgnoreAll = false;
static const char* s_szPendingFile = nullptr;
static int s_iPendingLine = 0;
static const char* s_szPendingExpr = nullptr;
static unsigned char* s_pucPending = nullptr;
void Kelto_Assert_InitOnce() {}
bool Kelto_Assert_Report(const char* f, int l, const char* e, const char* m, unsigned char* p)
{
    std::fprintf(stderr, "Assertion failed: %s\n%s\n%s(%d)\n", e, m, f, l);
    *p = g_ucAssertGeneration;
    return false;
}
bool Kelto_Assert_SetLocation(const char* f, int l, const char* e, unsigned char* p)
{
    if (s_pucPending) return false;
    s_szPendingFile = f; s_iPendingLine = l; s_szPendingExpr = e; s_pucPending = p;
    return true;
}
bool Kelto_Assert_ReportFormatted(const char* fmt, ...)
{
    char buf[2048];
    va_list a; va_start(a, fmt); std::vsnprintf(buf, sizeof buf, fmt, a); va_end(a);
    unsigned char* p = s_pucPending; unsigned char dummy = 0;
    bool r = Kelto_Assert_Report(s_szPendingFile, s_iPendingLine, s_szPendingExpr, buf, p ? p : &dummy);
    s_pucPending = nullptr;
    return r;
}
void Kelto_Assert_IgnoreAll(bool b) { s_bIgnoreAll = b; }
bool Kelto_Assert_IsIgnoringAll() { return s_bIgnoreAll; }
void Kelto_Assert_NewIgnoreGeneration() { do { ++g_ucAssertGeneration; } while (!g_ucAssertGeneration); }
bool Kelto_Assert_EnableCommand(bool) { return true; }
const char* Kelto_Assert_GetLogfilePath() { return "logfiles\\Assert!.txt"; }
void Kelto_Debug_Break() {}

