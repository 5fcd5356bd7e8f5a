/*
 * Formats assert and debug messages, and switches all asserts off and on with a banner for the
 * change. A formatted report takes two calls: Kelto_Assert_SetLocation stores the site in
 * file-level statics, then Kelto_Assert_ReportFormatted sends it on with the text and clears it.
 * Limited reports carry their own location and leave that pending state alone. A switch writes its
 * banner at once or, when deferred, owes it until Kelto_Assert_WriteDeferredBanners or the next
 * Kelto_Assert_IgnoreAll.
 */
#include "kelto/independent/debugging/kelto_assert.h"

#include <cstdarg>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

unsigned int g_uAssertGeneration = 1;
bool g_bIgnoreAllAsserts = false;
unsigned int g_uNumAssertsWhilstIgnoreAll = 0;

namespace
{
const unsigned int FORMATTED_MESSAGE_CHARS = 2048;

const char* s_szPendingFile = nullptr;
int s_iPendingLine = 0;
const char* s_szPendingExpression = nullptr;
unsigned int* s_puPendingSiteIgnore = nullptr;
char s_acFormattedMessage[FORMATTED_MESSAGE_CHARS];

// Banners of a switch made before the log directory was chosen.
bool s_bBannerOwed = false;

const char STARS_64[] = "****************************************************************";
const char PREVENT_LINE[] = "*** About to prevent all subsequent asserts from appearing...***";
// What the banner above means to someone reading the log: no report waits for an answer.
const char PREVENT_MEANING_LINE[] = "*** Dialogs off: each report is logged here; the run goes on.***";
const char REENABLE_LINE[] = "*** ...re-enabling asserts.                                  ***";
const char ARROWS_1[] = "* \\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\ ";
const char ARROWS_2_OFF[] = "*  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\";
const char ARROWS_2_ON[] = "*   \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\";

// The arrow rows go to the debug output only, below the "off" banner and above the "on" one, so
// they bracket whatever is printed in between.
void WriteBanners(bool bIgnore)
{
    const char* szPath = Kelto_Assert_GetLogfilePath();
    const char* szLine = bIgnore ? PREVENT_LINE : REENABLE_LINE;
    Kelto_LogFile_Printf(szPath, "%s\n", STARS_64);
    Kelto_LogFile_Printf(szPath, "%s\n", szLine);
    if (bIgnore)
        Kelto_LogFile_Printf(szPath, "%s\n", PREVENT_MEANING_LINE);
    Kelto_LogFile_Printf(szPath, "%s\n", STARS_64);
    Kelto_LogFile_Printf(szPath, "%s", "\n\n");
    if (bIgnore)
        Kelto_DebugPrintf("\n\n%s\n%s\n%s\n%s\n%s\n%s\n\n", STARS_64, PREVENT_LINE, PREVENT_MEANING_LINE, STARS_64, ARROWS_1,
                          ARROWS_2_OFF);
    else
        Kelto_DebugPrintf("%s\n%s\n%s\n%s\n%s\n\n", ARROWS_1, ARROWS_2_ON, STARS_64, REENABLE_LINE, STARS_64);
}
} // namespace

bool Kelto_Assert_SetLocation(const char* szFile, int iLine, const char* szExpression, unsigned int* puSiteIgnore)
{
    // The ignore pointer doubles as the mark that a location is pending. While it is set, a second
    // assert is refused and the first location survives intact.
    if (s_puPendingSiteIgnore)
        return false;
    s_szPendingFile = szFile;
    s_iPendingLine = iLine;
    s_szPendingExpression = szExpression;
    s_puPendingSiteIgnore = puSiteIgnore;
    return true;
}

bool Kelto_Assert_ReportFormatted(const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(s_acFormattedMessage, szFormat, xArgs, FORMATTED_MESSAGE_CHARS, true);
    va_end(xArgs);
    // Without a pending location nothing marks a site ignored.
    unsigned int uNoSite = 0;
    unsigned int* puSiteIgnore = s_puPendingSiteIgnore ? s_puPendingSiteIgnore : &uNoSite;
    bool bBreak = Kelto_Assert_Report(s_szPendingFile, s_iPendingLine, s_szPendingExpression, s_acFormattedMessage,
                                      puSiteIgnore);
    // Cleared only after the report returns, so an assert raised during the report is still
    // refused by Kelto_Assert_SetLocation. Without this reset every later location would be
    // refused too.
    s_szPendingFile = nullptr;
    s_iPendingLine = 0;
    s_szPendingExpression = nullptr;
    s_puPendingSiteIgnore = nullptr;
    return bBreak;
}

namespace
{
// Appends " (N more not shown)" before the text's line end, within the buffer.
void AppendUnwritten(char* pcText, unsigned int uSize, u32 uUnwritten)
{
    if (uUnwritten == 0)
        return;
    unsigned int uLength = 0;
    // The scan stops at uSize, so text without a terminator is not read past its buffer.
    while (uLength < uSize && pcText[uLength])
        ++uLength;
    bool bLineEnd = false;
    if (uLength > 0 && pcText[uLength - 1] == '\n')
    {
        // The line end is taken off here and put back behind the note: "Low\n" with 3 unwritten
        // becomes "Low (3 more not shown)\n".
        bLineEnd = true;
        pcText[--uLength] = 0;
    }
    // The size passed is the room left from the end of the text, not the whole buffer: 3
    // characters in 2048 leave 2045.
    Kelto_PrintfToBfr(pcText + uLength, " (%u more not shown)%s", uSize - uLength, true, uUnwritten,
                      bLineEnd ? "\n" : "");
}
} // namespace

bool Kelto_Assert_ReportLimited(const char* szFile, int iLine, u32 uUnwritten, const char* szFormat, ...)
{
    // A local buffer, so a limited report does not overwrite the message of a formatted report in
    // progress.
    char acMessage[FORMATTED_MESSAGE_CHARS];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(acMessage, szFormat, xArgs, FORMATTED_MESSAGE_CHARS, true);
    va_end(xArgs);
    AppendUnwritten(acMessage, FORMATTED_MESSAGE_CHARS, uUnwritten);
    // A site of its own each time: the limiter, not the ignore mark, decides what is written.
    unsigned int uAssertSite = 0;
    return Kelto_Assert_Report(szFile, iLine, "0", acMessage, &uAssertSite);
}

void Kelto_DebugPrintLimited(u32 uUnwritten, const char* szFormat, ...)
{
    char acLine[FORMATTED_MESSAGE_CHARS];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(acLine, szFormat, xArgs, FORMATTED_MESSAGE_CHARS, true);
    va_end(xArgs);
    AppendUnwritten(acLine, FORMATTED_MESSAGE_CHARS, uUnwritten);
    // Printed through "%s" because the text is already formatted; a percent sign in it must not be
    // read as a new conversion.
    Kelto_DebugPrintf("%s", acLine);
}

void Kelto_Assert_IgnoreAll(bool bIgnore)
{
    // An owed banner is written first, even if this call changes nothing, so the log shows the
    // switches in the order they happened.
    Kelto_Assert_WriteDeferredBanners();
    if (bIgnore == g_bIgnoreAllAsserts)
        return;
    WriteBanners(bIgnore);
    // The flag changes before the assert below, so on re-enabling that assert is no longer covered
    // by the ignore-all state. It passes when switching off or when the count is 0; after 3
    // ignored asserts it reports 3. The count is reset only after the message has used it.
    g_bIgnoreAllAsserts = bIgnore;
    KELTO_ASSERTF((bIgnore || (g_uNumAssertsWhilstIgnoreAll == 0)),
                  "%d asserts fired whilst disabled - see log-file for further details.",
                  g_uNumAssertsWhilstIgnoreAll);
    g_uNumAssertsWhilstIgnoreAll = 0;
}

void Kelto_Assert_IgnoreAllDeferred(bool bIgnore)
{
    if (bIgnore == g_bIgnoreAllAsserts)
        return;
    // At most one switch can be owed: the state has two values, so a second change always returns
    // to what the log last showed.
    if (s_bBannerOwed)
    {
        // Switched back before anything was written: the two cancel out.
        s_bBannerOwed = false;
        g_bIgnoreAllAsserts = bIgnore;
        g_uNumAssertsWhilstIgnoreAll = 0;
        return;
    }
    g_bIgnoreAllAsserts = bIgnore;
    // Starts a fresh count without reporting the old one, unlike Kelto_Assert_IgnoreAll.
    g_uNumAssertsWhilstIgnoreAll = 0;
    s_bBannerOwed = true;
}

void Kelto_Assert_WriteDeferredBanners()
{
    if (!s_bBannerOwed)
        return;
    // Cleared before writing, so a call back into this function from the writing finds nothing
    // owed.
    s_bBannerOwed = false;
    WriteBanners(g_bIgnoreAllAsserts);
}

bool Kelto_Assert_IsIgnoringAll()
{
    return g_bIgnoreAllAsserts;
}

void Kelto_Assert_NewIgnoreGeneration()
{
    // Skips 0 when the counter wraps: 0xFFFFFFFF goes to 0 and then on to 1. Zero is what the
    // fresh site marks in this code start from, so no generation may equal it.
    do
    {
        ++g_uAssertGeneration;
    } while (g_uAssertGeneration == 0);
}

bool Kelto_Assert_EnableCommand(bool bFlag)
{
    // Only false acts, turning asserts back on and starting a new generation; true changes
    // nothing, and the result is true either way.
    if (!bFlag)
    {
        Kelto_Assert_IgnoreAll(false);
        Kelto_Assert_NewIgnoreGeneration();
    }
    return true;
}

const char* Kelto_Assert_GetLogfilePath()
{
    return "logfiles\\Assert!.txt";
}
