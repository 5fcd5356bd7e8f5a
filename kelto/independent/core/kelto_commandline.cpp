/*
 * Cuts the command line into heap-allocated tokens, kept in one static array, and answers
 * questions about them by name. Initialise fills the array and takes out the switches meant for
 * the game platform; Shutdown frees it and allows a new start. The typed getters go through
 * FindOption, which finds the token and the place of its value, and then convert the text found
 * there. FindOption also records the names asked for, so that the log reports a name once and
 * stays quiet on repeats. All this state is static and has no lock.
 */
#include "kelto/independent/core/kelto_commandline.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

// The array and each string in it are owned here. Null with a count of zero means no tokens, which
// is also the state after an empty line.
char** Kelto_CommandLine::ms_pszTokens = nullptr;
s32 Kelto_CommandLine::ms_iNumTokens = 0;

namespace
{
// Once this many different names are recorded, further ones are still answered but not remembered,
// so with logging on they are reported at each query.
const u32 uMAX_ASKED_OPTIONS = 128;
const u32 uCOMMANDLINE_MAX_LENGTH = 2048;
const u32 uLOG_BUFFER_SIZE = 300;
const char* const szCOMMANDLINE_LOG = "logfiles\\cmdline.txt";

Kelto_Hash_ID g_auAskedOptions[uMAX_ASKED_OPTIONS];
u32 g_uNumAskedOptions = 0;
// FindOption sets this for the query in hand and Log reads it, so the messages a getter sends
// after its lookup are silenced on a repeat as well.
bool g_bAlreadyAsked = false;
// PrintTokens alone turns this on; messages sent before its first call are dropped.
bool g_bLogging = false;
bool g_bLogEndedLine = true;

bool IsSwitchChar(char c) { return c == '+' || c == '-' || c == '/'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void Log(const char* szFormat, ...)
{
    if (!g_bLogging || g_bAlreadyAsked)
        return;
    // The time stamp goes only at the start of a line. PrintTokens builds its list from pieces
    // that leave the line open, so the whole list bears one stamp.
    if (g_bLogEndedLine)
    {
        char szTime[64];
        const int iLen = Kelto_PrintfToBfr(szTime, "%S: ", sizeof(szTime), true,
                                           Kelto_Time_System::GetCurrentTimeString(true));
        Kelto_LogFile_Append(szCOMMANDLINE_LOG, szTime, static_cast<u32>(iLen));
    }
    char szText[uLOG_BUFFER_SIZE];
    va_list xArgs;
    va_start(xArgs, szFormat);
    int iLen = Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, uLOG_BUFFER_SIZE, true);
    va_end(xArgs);
    // A length of 299 or more is taken as cut off, so text that just fills the buffer counts too.
    // The last character kept, at index 298, becomes a newline so that the next message starts on
    // a new, stamped line.
    if (iLen >= static_cast<int>(uLOG_BUFFER_SIZE - 1))
    {
        KELTO_ASSERT(false, "Commandline logfile writing buffer is too small.");
        iLen = static_cast<int>(uLOG_BUFFER_SIZE - 1);
        szText[iLen - 1] = '\n';
    }
    g_bLogEndedLine = iLen > 0 && szText[iLen - 1] == '\n';
    Kelto_LogFile_Append(szCOMMANDLINE_LOG, szText, static_cast<u32>(iLen));
}

void RememberAsked(Kelto_Hash_ID uHash)
{
    if (g_bAlreadyAsked)
        return;
    if (g_uNumAskedOptions < uMAX_ASKED_OPTIONS)
        g_auAskedOptions[g_uNumAskedOptions++] = uHash;
}

// Splits the line into tokens (or only counts them when ppszTokens is null).
// Returns the token count; bUnbalanced tells that the line ended inside quotes.
s32 SplitTokens(const char* szLine, char** ppszTokens, bool& bUnbalanced)
{
    // For example, the line -name="a b" "c d" gives two tokens. The first keeps its inner quotes,
    // since it does not begin with one, and GetString strips them later; the second is stored as c
    // d.
    s32 iCount = 0;
    bUnbalanced = false;
    const char* p = szLine;
    while (*p)
    {
        while (*p && IsSpace(*p))
            ++p;
        if (!*p)
            break;
        const char* pStart = p;
        bool bInQuotes = false;
        // White space ends a token only outside quotes, and a quote may open or close anywhere
        // within the token.
        while (*p && (bInQuotes || !IsSpace(*p)))
        {
            if (*p == '"')
                bInQuotes = !bInQuotes;
            ++p;
        }
        if (bInQuotes)
            bUnbalanced = true;
        if (ppszTokens)
        {
            std::size_t uLen = static_cast<std::size_t>(p - pStart);
            const char* pCopy = pStart;
            // A token quoted at both ends is stored without the two quotes.
            if (uLen >= 2 && pStart[0] == '"' && pStart[uLen - 1] == '"')
            {
                ++pCopy;
                uLen -= 2;
            }
            // Each token is an array of its own, to be released with delete[]. A pair of quotes
            // with nothing between them gives an empty token, not a missing one.
            char* szToken = KELTO_NEW char[uLen + 1];
            std::memcpy(szToken, pCopy, uLen);
            szToken[uLen] = 0;
            ppszTokens[iCount] = szToken;
        }
        ++iCount;
    }
    return iCount;
}

// A switch without its value, so that a value written as "+switch=value"
// (a password, say) never reaches a log.
struct SwitchName
{
    explicit SwitchName(const char* szToken)
    {
        u32 i = 0;
        // Stops at the equals sign or after 31 characters, which leaves the last of the 32 bytes
        // for the terminator.
        while (szToken[i] && szToken[i] != '=' && i < sizeof(szName) - 1)
        {
            szName[i] = szToken[i];
            ++i;
        }
        szName[i] = 0;
    }
    char szName[32];
};
} // namespace

bool Kelto_CommandLine::Initialise(const char* szCommandLine, ErrorFunction pfError)
{
    if (ms_pszTokens || ms_iNumTokens)
    {
        KELTO_ASSERT(false, "Attempting to run Kelto_CommandLine::Initialise() when it has already been initialised");
        return true;
    }
    if (!szCommandLine)
        szCommandLine = "";
    // Without this, a line of blanks alone would reach the allocation below with a count of zero.
    while (*szCommandLine && IsSpace(*szCommandLine))
        ++szCommandLine;

    bool bUnbalanced = false;
    if (*szCommandLine)
    {
        // The first pass counts and the second fills an array of exactly that size, so both must
        // split the same text by the same rules.
        const s32 iCount = SplitTokens(szCommandLine, nullptr, bUnbalanced);
        ms_pszTokens = KELTO_NEW char*[static_cast<std::size_t>(iCount)];
        ms_iNumTokens = SplitTokens(szCommandLine, ms_pszTokens, bUnbalanced);

        // Game-platform switches leave the list with their value. A malformed
        // one (no value, or a switch where the value should be) is dropped on
        // its own so that the switches after it are still handled; a value
        // that follows it is never left behind as a token.
        s32 iKept = 0;
        for (s32 i = 0; i < ms_iNumTokens; ++i)
        {
            char* szToken = ms_pszTokens[i];
            // The game-platform switches take the token after them as their value.
            if (!Kelto_PC_Steamworks::IsSteamworksArgument(szToken))
            {
                // iKept never exceeds i, so tokens that stay move down over entries already
                // examined and never over one still to come.
                ms_pszTokens[iKept++] = szToken;
                continue;
            }
            // Just '-' and '+' mark the next token as another switch here, so a value may begin
            // with '/'. In the two failing cases the next token is not consumed; the loop examines
            // it in its own right.
            if (i + 1 >= ms_iNumTokens)
                Log("Expected an argument for %s", SwitchName(szToken).szName);
            else if (ms_pszTokens[i + 1][0] == '-' || ms_pszTokens[i + 1][0] == '+')
                Log("Did not expect a switched parameter after %s", SwitchName(szToken).szName);
            else
            {
                Kelto_PC_Steamworks::ApplySteamworksArgument(szToken, ms_pszTokens[i + 1]);
                // The value is freed straight after the call, so ApplySteamworksArgument must not
                // hold on to the pointer.
                delete[] ms_pszTokens[i + 1];
                ms_pszTokens[i + 1] = nullptr;
                ++i;
            }
            delete[] szToken;
        }
        // Five tokens holding one platform switch with its value leave iKept at 3, and the array
        // is rebuilt with three entries. If nothing is left the pointer becomes null, as for an
        // empty line.
        if (iKept != ms_iNumTokens)
        {
            char** pszKept = iKept ? KELTO_NEW char*[static_cast<std::size_t>(iKept)] : nullptr;
            for (s32 i = 0; i < iKept; ++i)
                pszKept[i] = ms_pszTokens[i];
            delete[] ms_pszTokens;
            ms_pszTokens = pszKept;
            ms_iNumTokens = iKept;
        }
    }

    if (bUnbalanced)
    {
        bool bResult = false;
        if (pfError)
            bResult = pfError();
        else
            Kelto_DebugPrintf("Error parsing commandline, and no error function specified when calling "
                              "Kelto_CommandLine::Initialise()");
        // The callback's answer is also the return value. On true the tokens are dropped first, so
        // later lookups behave as they do for an empty line.
        if (bResult)
            Shutdown();
        return bResult;
    }

    g_uNumAskedOptions = 0;
    std::memset(g_auAskedOptions, 0, sizeof(g_auAskedOptions));
    g_bAlreadyAsked = false;
    return true;
}

bool Kelto_CommandLine::JoinArguments(int iArgc, const char* const* pszArgv, char* szLine, u32 uMaxChars)
{
    u32 uLen = 0;
    for (int i = 0; i < iArgc; ++i)
    {
        const char* szArg = (pszArgv && pszArgv[i]) ? pszArgv[i] : "";
        bool bHasSpace = false;
        for (const char* p = szArg; *p; ++p)
            bHasSpace = bHasSpace || IsSpace(*p);
        const std::size_t uArgLen = std::strlen(szArg);
        // For a second argument a b this is 1 for the separating blank, 3 for the text and 2 for
        // the quotes, 6 in all.
        const std::size_t uNeeded = (i ? 1 : 0) + uArgLen + (bHasSpace ? 2 : 0);
        // uLen never goes above uMaxChars, so the unsigned subtraction cannot wrap. The test comes
        // before any of the argument is written; on failure the line holds the whole arguments
        // that did fit, terminated.
        if (uNeeded > uMaxChars - uLen)
        {
            szLine[uLen] = 0;
            return false;
        }
        if (i)
            szLine[uLen++] = ' ';
        if (bHasSpace)
            szLine[uLen++] = '"';
        std::memcpy(szLine + uLen, szArg, uArgLen);
        uLen += static_cast<u32>(uArgLen);
        if (bHasSpace)
            szLine[uLen++] = '"';
    }
    szLine[uLen] = 0;
    return true;
}

bool Kelto_CommandLine::InitialiseFromArguments(int iArgc, const char* const* pszArgv, ErrorFunction pfError)
{
    if (iArgc <= 0 || !pszArgv)
        return false;
    // This can live on the stack because Initialise copies each token out of it.
    char szLine[uCOMMANDLINE_MAX_LENGTH];
    // A joined line of 2047 characters or more is refused.
    if (!JoinArguments(iArgc, pszArgv, szLine, uCOMMANDLINE_MAX_LENGTH - 2))
    {
        KELTO_ASSERT(false, "command line too long, max length is 2047 chars");
        // The callback is told, but its answer is not used: this path returns false either way.
        if (pfError)
            pfError();
        return false;
    }
    return Initialise(szLine, pfError);
}

void Kelto_CommandLine::Shutdown()
{
    // With no tokens the loop does not run and deleting null does nothing, so a call before
    // Initialise or a second call in a row has no effect.
    for (s32 i = 0; i < ms_iNumTokens; ++i)
        delete[] ms_pszTokens[i];
    delete[] ms_pszTokens;
    ms_pszTokens = nullptr;
    ms_iNumTokens = 0;
}

const char* Kelto_CommandLine::GetToken(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < ms_iNumTokens) ? ms_pszTokens[iIndex] : nullptr;
}

// Takes the first token whose name equals szName, ignoring case. Asked for width with -width=800
// present, it skips the dash, matches the name and sets *puValueOffset to 7, the index of the 8.
// -widths does not match, because a letter is left over. *puValueOffset is written only when a
// value exists, so callers preset it to 0, which can never be a real offset.
bool Kelto_CommandLine::FindOption(const char* szName, s32* piTokenIndex, u32* puValueOffset)
{
    if (!szName)
        return false;
    const Kelto_Hash_ID uHash = Kelto_GetHashID(szName);
    g_bAlreadyAsked = false;
    for (u32 i = 0; i < g_uNumAskedOptions; ++i)
        if (g_auAskedOptions[i] == uHash)
            g_bAlreadyAsked = true;

    // A name given with its switch character must match that character too: -width does not find
    // +width, while width finds both.
    const bool bSkipSwitch = !IsSwitchChar(szName[0]);
    for (s32 iToken = 0; iToken < ms_iNumTokens; ++iToken)
    {
        const char* szToken = ms_pszTokens[iToken];
        const char* p = szToken;
        if (bSkipSwitch && IsSwitchChar(*p))
            ++p;
        const char* q = szName;
        // The casts are needed because std::tolower is undefined for negative values, which
        // characters above 127 have where char is signed.
        while (*q && *p && *p != '=' &&
               std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*q)))
        {
            ++p;
            ++q;
        }
        if (*q || (*p && *p != '='))
            continue;

        if (puValueOffset && *p == '=' && p[1])
            *puValueOffset = static_cast<u32>(p + 1 - szToken);
        if (piTokenIndex)
            *piTokenIndex = iToken;
        Log("Found option '%s'.\n", szName);
        RememberAsked(uHash);
        return true;
    }
    Log("Could not find option '%s'.\n", szName);
    RememberAsked(uHash);
    return false;
}

bool Kelto_CommandLine::HasOption(const char* szName)
{
    if (!ms_pszTokens)
        return false;
    return FindOption(szName, nullptr, nullptr);
}

// With a comma as separator and two values wanted, -res=800,600 stores both and returns 2. A wrong
// number of values is reported but what was read stays: -res=800 returns 1, and so does
// -res=800,600 when one is wanted. Compare the result with uNumWanted to know that the array is
// full.
u32 Kelto_CommandLine::GetInts(const char* szName, char cSeparator, int* piValues, u32 uNumWanted)
{
    if (!ms_pszTokens || !piValues)
        return 0;
    s32 iToken = -1;
    u32 uOffset = 0;
    if (!FindOption(szName, &iToken, &uOffset))
        return 0;

    const char* szToken = ms_pszTokens[iToken];
    const char* p = szToken + uOffset;
    u32 uNumRead = 0;
    for (;;)
    {
        const char* pFieldStart = p;
        while (*p && *p != cSeparator && !IsSpace(*p))
            ++p;
        if (uNumRead < uNumWanted)
        {
            const std::size_t uFieldLen = static_cast<std::size_t>(p - pFieldStart);
            char* szField = KELTO_NEW char[uFieldLen + 1];
            // The field is copied out so that it can be terminated on its own while the stored
            // token stays unchanged for later queries.
            std::memcpy(szField, pFieldStart, uFieldLen);
            szField[uFieldLen] = 0;
            int iValue = 0;
            const bool bConverted = Kelto_StringUtil::GetIntValue(szField, &iValue);
            if (!bConverted)
            {
                Log("Attempted to extract int value from token: '%s' using the string '%s', "
                    "Kelto_StringUtil::GetIntValue returned false\n",
                    szToken, szField);
                delete[] szField;
                KELTO_ASSERT(false, "Failed to extract value from commandline argument, see commandline log for details.");
                return uNumRead;
            }
            delete[] szField;
            piValues[uNumRead++] = iValue;
        }
        if (!*p || IsSpace(*p))
        {
            if (uNumRead < uNumWanted)
            {
                Log("Attempted to extract %u int arguments from token, failed to find %u arguments in token: '%s'\n",
                    uNumWanted, uNumWanted - uNumRead, szToken);
                KELTO_ASSERT(false, "Failed to extract int values from commandline token, not enough arguments, see "
                                    "commandline log for details.");
            }
            return uNumRead;
        }
        if (uNumRead >= uNumWanted)
        {
            Log("Attempted to extract %u int arguments from token, token: '%s' contains more values than that.\n",
                uNumWanted, szToken);
            KELTO_ASSERT(false, "Failed to extract int values from commandline token, array too small, see commandline "
                                "log for details.");
            return uNumRead;
        }
        ++p; // past the separator
    }
}

bool Kelto_CommandLine::GetInt(const char* szName, int& iValue)
{
    // One value read counts as success, so 5,6 gives 5 and true, after GetInts has reported the
    // surplus.
    return GetInts(szName, ',', &iValue, 1) != 0;
}

bool Kelto_CommandLine::GetUInt(const char* szName, u_int& uValue)
{
    int iArg = 0;
    if (!GetInt(szName, iArg))
        return false;
    // The value is read as signed first, so -1 is refused here and does not turn into 4294967295.
    // uValue is left as it was.
    if (iArg < 0)
    {
        Log("Could not extract u_int argument from option, its argument is negative.\n");
        KELTO_ASSERTF(iArg >= 0, "Attempted to get <0 value ( %i ) as unsigned int from the commandline", iArg);
        return false;
    }
    uValue = static_cast<u_int>(iArg);
    return true;
}

bool Kelto_CommandLine::GetWholeNumber(const char* szName, u32* puValue)
{
    // Zeroed because GetString leaves the buffer alone when it returns 0; an absent switch then
    // shows as length 0.
    char szText[16] = {};
    GetString(szName, szText, sizeof(szText));
    const u32 uLength = static_cast<u32>(std::strlen(szText));
    // Ten digits are the most a 32-bit value needs. GetString cuts at 15 characters, which is
    // still over the limit, so a cut text cannot pass as a shorter number.
    if (uLength == 0 || uLength > 10 || !puValue)
        return false;
    u64 uValue = 0;
    for (u32 u = 0; u < uLength; ++u)
    {
        if (szText[u] < '0' || szText[u] > '9')
            return false;
        uValue = uValue * 10 + static_cast<u64>(szText[u] - '0');
    }
    // Ten digits always fit in 64 bits, so the sum is exact: 4294967295 passes and 4294967296 is
    // refused.
    if (uValue > 0xFFFFFFFFull)
        return false;
    *puValue = static_cast<u32>(uValue);
    return true;
}

// The result counts the terminator: abc gives 4 and an empty quoted value gives 1, while 0 means
// that nothing was stored. Longer text is cut to fit, so hello in a buffer of 4 becomes hel and
// returns 4.
u32 Kelto_CommandLine::GetString(const char* szName, char* szBuffer, u32 uBufferSize)
{
    if (!ms_pszTokens || !szBuffer || uBufferSize == 0)
        return 0;
    s32 iToken = -1;
    u32 uOffset = 0;
    if (!FindOption(szName, &iToken, &uOffset))
        return 0;
    const char* szToken = ms_pszTokens[iToken];
    if (uOffset == 0)
    {
        Log("Attempted to get string argument from token: '%s', could not find any arguments.\n", szToken);
        KELTO_ASSERTF(false, "Attempted to get string argument for %s, but could not find an argument (see commandline "
                             "log for details)",
                      szName);
        return 0;
    }
    const char* p = szToken + uOffset;
    const bool bQuoted = *p == '"';
    if (bQuoted)
        ++p;
    u32 uCopied = 0;
    while (*p && uCopied < uBufferSize - 1 && !(bQuoted && *p == '"'))
        szBuffer[uCopied++] = *p++;
    szBuffer[uCopied] = 0;
    return uCopied + 1;
}

const char* Kelto_CommandLine::GetFirstNonSwitch()
{
    // A value that stands as its own token counts: for -map level1 this returns level1. The
    // pointer belongs to the token list and is invalid after Shutdown.
    for (s32 i = 0; i < ms_iNumTokens; ++i)
        if (!IsSwitchChar(ms_pszTokens[i][0]))
            return ms_pszTokens[i];
    return nullptr;
}

void Kelto_CommandLine::PrintTokens()
{
    g_bLogging = true;
    // Clears what the last lookup left behind; after a repeated query Log would otherwise drop the
    // whole listing.
    g_bAlreadyAsked = false;
    Log("Tokens found on the commandline:");
    for (s32 i = 0; i < ms_iNumTokens; ++i)
        Log("\n       %s", ms_pszTokens[i]);
    Log("\n");
}
