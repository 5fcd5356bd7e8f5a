#ifndef KELTO_ASSERT_H
#define KELTO_ASSERT_H

// Check sites. A failing check is reported once per ignore generation (to
// "Assert!.txt" in the log directory and the debug output) and the site then
// goes on with its own safe fallback; nothing stops the program.
//
//   KELTO_ASSERT(expr, "literal message");
//   KELTO_ASSERTF(expr, "format %d", value);   // engine printf conventions
//
// The condition is not evaluated while the site is ignored.

extern unsigned int g_uAssertGeneration;
extern bool g_bIgnoreAllAsserts;
extern unsigned int g_uNumAssertsWhilstIgnoreAll;

enum Kelto_AssertDialogResult
{
    KELTO_ASSERT_RESULT_BREAK = 1001,
    KELTO_ASSERT_RESULT_IGNORE_ONCE = 1002,
    KELTO_ASSERT_RESULT_DISABLE_ASSERTS = 1004,
    KELTO_ASSERT_RESULT_IGNORE_ALWAYS = 1009,
};

// The assertion lock needs no set-up here (it is constant-initialised), so the
// first step of every check site costs nothing.
inline void Kelto_Assert_InitOnce() {}
bool Kelto_Assert_Report(const char* szFile, int iLine, const char* szExpression, const char* szMessage,
                         unsigned int* puSiteIgnore);
bool Kelto_Assert_SetLocation(const char* szFile, int iLine, const char* szExpression, unsigned int* puSiteIgnore);
bool Kelto_Assert_ReportFormatted(const char* szFormat, ...);
void Kelto_Assert_IgnoreAll(bool bIgnore);
bool Kelto_Assert_IsIgnoringAll();
void Kelto_Assert_NewIgnoreGeneration();
bool Kelto_Assert_EnableCommand(bool bFlag);
const char* Kelto_Assert_GetLogfilePath();

// Start-up form of Kelto_Assert_IgnoreAll: switches the mode at once but owes
// its banners, which Kelto_Assert_WriteDeferredBanners writes once the log
// directory is chosen (and any report or later switch writes them first), so
// nothing reaches a log file before the directory is fixed.
void Kelto_Assert_IgnoreAllDeferred(bool bIgnore);
void Kelto_Assert_WriteDeferredBanners();

// Platform half: the console server has no dialog window.
int Kelto_Assert_ShowDialog(const char* szReport);
void Kelto_Assert_CopyToClipboard(const char* szText);
bool Platform_IsDebuggerPresent();

// Sees every report as it is made, after the "0" expression has become empty;
// for tests and tools. Null removes it.
typedef void (*Kelto_AssertObserver)(const char* szFile, int iLine, const char* szExpression, const char* szMessage);
void Kelto_Assert_SetObserver(Kelto_AssertObserver pfObserver);

// Breaks into an attached debugger; does nothing in a plain run.
void Kelto_Debug_Break();

#define KELTO_ASSERT(expr, msg)                                                                      \
    do                                                                                               \
    {                                                                                                \
        Kelto_Assert_InitOnce();                                                                     \
        static unsigned int s_uKeltoAssertIgnore = 0;                                              \
        if (s_uKeltoAssertIgnore != g_uAssertGeneration && !(expr))                                \
        {                                                                                            \
            if (Kelto_Assert_Report(__FILE__, __LINE__, #expr, msg, &s_uKeltoAssertIgnore))         \
                Kelto_Debug_Break();                                                                 \
        }                                                                                            \
    } while (0)

#define KELTO_ASSERTF(expr, ...)                                                                     \
    do                                                                                               \
    {                                                                                                \
        Kelto_Assert_InitOnce();                                                                     \
        static unsigned int s_uKeltoAssertIgnore = 0;                                              \
        if (s_uKeltoAssertIgnore != g_uAssertGeneration && !(expr))                                \
        {                                                                                            \
            if (Kelto_Assert_SetLocation(__FILE__, __LINE__, #expr, &s_uKeltoAssertIgnore) &&       \
                Kelto_Assert_ReportFormatted(__VA_ARGS__))                                           \
                Kelto_Debug_Break();                                                                 \
        }                                                                                            \
    } while (0)

#endif
