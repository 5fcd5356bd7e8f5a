#include <atomic>
#include <climits>
#include <new>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_scratchbuffer.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc/core/kelto_platform_callstack.h"
#include "kelto/pc/debugging/kelto_platform_assert.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/pc/interface/kelto_pc_standarderror.h"

namespace
{
const unsigned int REPORT_CHARS = 8192;
const unsigned int STACK_TEXT_CHARS = 8192;
// A report raised while another is being written gets these smaller buffers.
const unsigned int NESTED_REPORT_CHARS = 1024;
const unsigned int TIMESTAMP_CHARS = 99;
const unsigned int FRAMES_TO_SKIP = 2;

const char DASHES_80[] = "--------------------------------------------------------------------------------";
const char DASHES_96[] =
    "------------------------------------------------------------------------------------------------";
const char BUILD_TIMESTAMP[] = __TIME__ ", " __DATE__;

// Never destroyed: the memory manager's leak report at exit raises reports after the
// static destructors of this file have run.
Kelto_CriticalSection& AssertLock()
{
    alignas(Kelto_CriticalSection) static unsigned char s_aucStorage[sizeof(Kelto_CriticalSection)];
    static Kelto_CriticalSection* const s_pxLock = new (s_aucStorage) Kelto_CriticalSection;
    return *s_pxLock;
}

std::atomic<Kelto_AssertObserver> s_pfObserver{nullptr};

std::atomic_flag s_xReportInUse = ATOMIC_FLAG_INIT;
char s_acReport[REPORT_CHARS];
std::atomic_flag s_xStackTextInUse = ATOMIC_FLAG_INIT;
char s_acStackText[STACK_TEXT_CHARS + 1];

// At most this many report lines on standard error per minute; the count of
// those left out is written with the next one.
const unsigned int STANDARD_ERROR_LINES_PER_MINUTE = 10;
time_t s_xStandardErrorWindow = 0;
unsigned int s_uStandardErrorLines = 0;
unsigned int s_uStandardErrorSkipped = 0;

// The operator's counterpart of the assertion dialog: the report's first line
// on standard error, rate-limited (each site reports once per generation, and
// a burst of sites is cut to a few lines a minute). Called under the
// assertion lock: the line goes the road that never waits for its reader.
void WriteToStandardError(const char* szExpression, const char* szMessage)
{
    const time_t xNow = time(nullptr);
    if (xNow - s_xStandardErrorWindow >= 60)
    {
        s_xStandardErrorWindow = xNow;
        s_uStandardErrorLines = 0;
    }
    if (s_uStandardErrorLines >= STANDARD_ERROR_LINES_PER_MINUTE)
    {
        ++s_uStandardErrorSkipped;
        return;
    }
    ++s_uStandardErrorLines;
    char acSkipped[PATH_MAX + 64] = {};
    if (s_uStandardErrorSkipped)
        Kelto_Assert_FormatLeftOutNote(s_uStandardErrorSkipped, acSkipped, sizeof(acSkipped));
    s_uStandardErrorSkipped = 0;
    char acLine[PATH_MAX + 512];
    if (szMessage && szMessage[0])
        Kelto_PrintfToBfr(acLine, "Assertion failed%s: %s%s%s", sizeof(acLine), true, acSkipped, szExpression,
                          szExpression && szExpression[0] ? ": " : "", szMessage);
    else
        Kelto_PrintfToBfr(acLine, "Assertion failed%s: %s", sizeof(acLine), true, acSkipped, szExpression);
    // One line: it ends at the message's first line end; no control character
    // of the message reaches the terminal.
    unsigned int uLength = 0;
    for (; acLine[uLength] && acLine[uLength] != '\n' && acLine[uLength] != '\r'; ++uLength)
        if (static_cast<unsigned char>(acLine[uLength]) < 0x20 || acLine[uLength] == 0x7F)
            acLine[uLength] = '?';
    Kelto_PC_StandardError_WriteLine(acLine, uLength);
}

// Appends within the space left; returns the new length.
unsigned int AppendFormatted(char* pxBuffer, unsigned int uLength, unsigned int uSize, const char* szFormat, ...)
{
    if (uLength + 1 >= uSize)
        return uLength;
    va_list xArgs;
    va_start(xArgs, szFormat);
    int iWritten = Kelto_PrintfToBfr_VaList(pxBuffer + uLength, szFormat, xArgs, uSize - uLength, true);
    va_end(xArgs);
    return uLength + (iWritten > 0 ? static_cast<unsigned int>(iWritten) : 0u);
}
} // namespace

unsigned int Kelto_Assert_FormatLeftOutNote(unsigned int uLeftOut, char* pcOut, unsigned int uSize)
{
    if (!pcOut || uSize == 0)
        return 0;
    // The operator needs the file where it really is, in the chosen log directory.
    char acPath[PATH_MAX];
    const int iLength = Kelto_PrintfToBfr(pcOut, " (%u more only in \"%s\")", uSize, true, uLeftOut,
                                          Kelto_LogFile_RedirectPath(Kelto_Assert_GetLogfilePath(), acPath,
                                                                     sizeof(acPath)));
    return iLength > 0 ? static_cast<unsigned int>(iLength) : 0u;
}

bool Kelto_Assert_Report(const char* szFile, int iLine, const char* szExpression, const char* szMessage,
                         unsigned int* puSiteIgnore)
{
    Platform_EnterCriticalSection(&AssertLock());
    Kelto_Assert_WriteDeferredBanners();

    char szDate[TIMESTAMP_CHARS];
    char szTime[TIMESTAMP_CHARS];
    szDate[0] = 0;
    szTime[0] = 0;
    time_t xNow = time(nullptr);
    struct tm xLocal;
    if (localtime_r(&xNow, &xLocal))
    {
        strftime(szDate, sizeof(szDate), "%A, %B %d, %Y", &xLocal);
        strftime(szTime, sizeof(szTime), "%X", &xLocal);
    }

    if (szExpression && std::strcmp(szExpression, "0") == 0)
        szExpression = "";

    char acNestedStack[NESTED_REPORT_CHARS];
    Kelto_ScratchBuffer xStackText(s_xStackTextInUse, s_acStackText, STACK_TEXT_CHARS + 1, acNestedStack,
                                   NESTED_REPORT_CHARS);
    Kelto_CallStack* pxCallStack = Platform_CaptureCallStack(FRAMES_TO_SKIP);
    if (pxCallStack)
    {
        Platform_FormatCallStack(pxCallStack, xStackText.Get(), xStackText.GetSize(), true);
        Platform_FreeCallStack(pxCallStack);
    }

    char acNestedReport[NESTED_REPORT_CHARS];
    Kelto_ScratchBuffer xReport(s_xReportInUse, s_acReport, REPORT_CHARS, acNestedReport, NESTED_REPORT_CHARS);
    char* pxReport = xReport.Get();
    unsigned int uSize = xReport.GetSize();
    unsigned int uLength = AppendFormatted(pxReport, 0, uSize,
                                           "Assertion failed: %s\r\n\r\n%s\r\n\r\nSource file:\r\n%s @ %d\r\n",
                                           szExpression, szMessage, szFile, iLine);
    if (xStackText.Get()[0])
        uLength = AppendFormatted(pxReport, uLength, uSize, "\r\nStack:\r\n%s\r\n", xStackText.Get());
    AppendFormatted(pxReport, uLength, uSize, "Build timestamp: %s\r\nError timestamp: %s, %s.\r\n", BUILD_TIMESTAMP,
                    szTime, szDate);

    if (Kelto_AssertObserver pfObserver = s_pfObserver.load())
        pfObserver(szFile, iLine, szExpression, szMessage);
    WriteToStandardError(szExpression, szMessage);

    const char* szLogPath = Kelto_Assert_GetLogfilePath();
    Kelto_LogFile_Printf(szLogPath, "%s\n\n", DASHES_80);
    Kelto_LogFile_Printf(szLogPath, "%s", pxReport);
    Kelto_LogFile_Printf(szLogPath, "\n%s\n\n\n", DASHES_80);

    Kelto_DebugPrintf("%s\n", DASHES_96);
    Kelto_DebugPrintf("Assertion failed: %s\n\n%s\n\n%s(%d)\n", szExpression, szMessage, szFile, iLine);
    Kelto_DebugPrintf("%s\n\n", DASHES_96);

    int iResult;
    if (g_bIgnoreAllAsserts)
    {
        ++g_uNumAssertsWhilstIgnoreAll;
        iResult = KELTO_ASSERT_RESULT_IGNORE_ALWAYS;
    }
    else
    {
        Platform_AssertDialogBeginHook();
        iResult = Kelto_Assert_ShowDialog(pxReport);
        Platform_AssertDialogEndHook(iResult);
    }

    bool bBreak = false;
    switch (iResult)
    {
    case KELTO_ASSERT_RESULT_IGNORE_ONCE:
        break;
    case KELTO_ASSERT_RESULT_DISABLE_ASSERTS:
        Kelto_Assert_IgnoreAll(true);
        *puSiteIgnore = g_uAssertGeneration;
        break;
    case KELTO_ASSERT_RESULT_IGNORE_ALWAYS:
        *puSiteIgnore = g_uAssertGeneration;
        break;
    default:
        Kelto_Assert_CopyToClipboard(pxReport);
        bBreak = true;
        break;
    }
    Platform_LeaveCriticalSection(&AssertLock());
    return bBreak;
}

void Kelto_Assert_SetObserver(Kelto_AssertObserver pfObserver)
{
    s_pfObserver.store(pfObserver);
}

int Kelto_Assert_ShowDialog(const char*)
{
    // No window to show a dialog in. Under a debugger the report stops there
    // as Break would; otherwise the site is silenced as Ignore Always would.
    return Platform_IsDebuggerPresent() ? KELTO_ASSERT_RESULT_BREAK : KELTO_ASSERT_RESULT_IGNORE_ALWAYS;
}

void Kelto_Assert_CopyToClipboard(const char*)
{
    // A console server has no clipboard.
}

bool Platform_IsDebuggerPresent()
{
    FILE* pxStatus = std::fopen("/proc/self/status", "r");
    if (!pxStatus)
        return false;
    char szLine[256];
    bool bTraced = false;
    while (std::fgets(szLine, sizeof(szLine), pxStatus))
    {
        if (std::strncmp(szLine, "TracerPid:", 10) == 0)
        {
            long iTracer = 0;
            std::sscanf(szLine + 10, "%ld", &iTracer);
            bTraced = iTracer != 0;
            break;
        }
    }
    std::fclose(pxStatus);
    return bTraced;
}

void Kelto_Debug_Break()
{
    // SIGTRAP without a debugger would end the process.
    if (Platform_IsDebuggerPresent())
        std::raise(SIGTRAP);
}
