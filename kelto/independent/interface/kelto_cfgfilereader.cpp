/*
 * Reads a config file into a linked list of lines, then runs them as console commands or looks
 * them up by name. Parse cleans each line and splits it into name and value, but also keeps its
 * raw text, and it is the raw text that Execute runs. Lines that cannot be run stay in the list
 * with a state saying why, so that refusals are printed in file order among the commands. A lookup
 * marks its line as used, and a later Execute skips it. ExecFile does the whole sequence for one
 * file: open, parse, close, execute.
 */
#include "kelto/independent/interface/kelto_cfgfilereader.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"

namespace
{
// Larger than a full raw line, so the working copy in Parse cuts nothing off.
const u32 WORK_LENGTH = Kelto_CfgFileReader::RAW_LINE_LENGTH + 4;

bool IsWhite(Kelto_UnicodeChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Trims both ends in place and removes one pair of enclosing double quotes.
Kelto_UnicodeChar* TrimAndUnquote(Kelto_UnicodeChar* wszText)
{
    // Trimmed first, because the quotes must be the outermost characters to be removed. Blanks
    // inside the quotes of a value survive.
    wszText = Kelto_StringUtil::Trim(wszText, Kelto_StringUtil::TRIM_LEADING | Kelto_StringUtil::TRIM_TRAILING);
    return Kelto_StringUtil::StripQuotes(wszText);
}
} // namespace

// Each line owns copies of its three strings, since Parse reuses its buffers. Append in Parse
// checks the copies for null.
Kelto_CfgFileReader::Line::Line(const Kelto_UnicodeChar* wszRawLine, const Kelto_UnicodeChar* wszName,
                                const Kelto_UnicodeChar* wszValue, u32 uLineNumber, LineState eState)
    : m_wszRawLine(Kelto_StringUtil::Duplicate_Wide(wszRawLine)), m_wszName(Kelto_StringUtil::Duplicate_Wide(wszName)),
      m_wszValue(Kelto_StringUtil::Duplicate_Wide(wszValue)), m_uLineNumber(uLineNumber), m_bUsed(false),
      m_eState(eState), m_pxNext(nullptr)
{
}

Kelto_CfgFileReader::Line::~Line()
{
    // Iteratively, so that a long file does not nest one destructor per line.
    Line* pxNext = m_pxNext;
    // Each line is cut off from its successor before it is deleted, so its own destructor finds an
    // empty chain and frees just its strings.
    while (pxNext)
    {
        Line* pxAfter = pxNext->m_pxNext;
        pxNext->m_pxNext = nullptr;
        delete pxNext;
        pxNext = pxAfter;
    }
    delete[] m_wszRawLine;
    delete[] m_wszName;
    delete[] m_wszValue;
}

Kelto_CfgFileReader::Kelto_CfgFileReader()
    : m_pxLines(nullptr), m_pxCurrent(nullptr), m_eOpenRefusal(OPEN_REFUSED_NOT_FOUND)
{
}

Kelto_CfgFileReader::~Kelto_CfgFileReader()
{
    FreeLines();
}

// Deleting the first line takes the whole chain with it. The current pointer led into that chain
// and has to go too.
void Kelto_CfgFileReader::FreeLines()
{
    delete m_pxLines;
    m_pxLines = nullptr;
    m_pxCurrent = nullptr;
}

bool Kelto_CfgFileReader::Parse()
{
    Kelto_UnicodeChar awcRaw[RAW_LINE_LENGTH];
    Kelto_UnicodeChar awcWork[WORK_LENGTH];
    // Points at the link to fill next, either the list head or the last line's m_pxNext. Lines
    // from an earlier Parse are kept and the new ones follow them.
    Line** ppxTail = &m_pxLines;
    while (*ppxTail)
        ppxTail = &(*ppxTail)->m_pxNext;
    bool bFailed = false;
    u32 uLineNumber = 1;
    // Takes ownership of the line: it is either linked into the list or deleted here, along with
    // whichever strings it did get.
    auto Append = [&](Line* pxLine) {
        if (!pxLine || !pxLine->m_wszRawLine || !pxLine->m_wszName || !pxLine->m_wszValue)
        {
            delete pxLine;
            return false;
        }
        *ppxTail = pxLine;
        ppxTail = &pxLine->m_pxNext;
        return true;
    };
    // Counting in the loop header keeps the numbers true to the file, as blank and refused lines
    // that leave through continue are counted as well.
    for (;; ++uLineNumber)
    {
        const int iRead = ReadLine(awcRaw, RAW_LINE_LENGTH);
        if (iRead == READ_ZERO_BYTE)
        {
            // The lines before it run; the report comes after them.
            bFailed = !Append(KELTO_NEW Line(u"", u"", u"", uLineNumber, LINE_ZERO_BYTE));
            break;
        }
        // Any other result ends the file. Only READ_ERROR makes that a failure; the rest is a
        // normal end.
        if (iRead != READ_LINE && iRead != READ_LINE_TOO_LONG && iRead != READ_LINE_NOT_UTF8)
        {
            bFailed = iRead == READ_ERROR;
            break;
        }
        // The string functions below need a terminator, so one is forced into the last place.
        awcRaw[RAW_LINE_LENGTH - 1] = 0;
        // Outside text: no escape sequence reaches the console or a log.
        Kelto_StringUtil::ReplaceControlCharacters_Wide(awcRaw);
        if (iRead != READ_LINE)
        {
            // Refused whole: run, even in part, it would be a command nobody wrote.
            Kelto_StringUtil::Trim(awcRaw, Kelto_StringUtil::TRIM_TRAILING);
            // The text is kept so that Execute can show which command it refused.
            const LineState eState = iRead == READ_LINE_TOO_LONG ? LINE_TOO_LONG : LINE_NOT_UTF8;
            if (!Append(KELTO_NEW Line(awcRaw, u"", u"", uLineNumber, eState)))
            {
                bFailed = true;
                break;
            }
            continue;
        }
        if (!awcRaw[0])
            continue;
        // Comments: quotes do not protect a "//".
        for (u32 u = 0; awcRaw[u]; ++u)
        {
            // A quoted "//" also cuts the line: say "a//b" becomes say "a, whose odd quote count
            // then gets it refused below. Looking one character ahead stays inside the buffer, as
            // at worst it reads the terminator.
            if (awcRaw[u] == u'/' && awcRaw[u + 1] == u'/')
            {
                awcRaw[u] = 0;
                break;
            }
        }
        // Removes the blanks that stood before a comment, so "name 5 // note" ends as "name 5".
        Kelto_StringUtil::Trim(awcRaw, Kelto_StringUtil::TRIM_TRAILING);
        const Kelto_UnicodeChar* pwcText = awcRaw;
        while (IsWhite(*pwcText))
            ++pwcText;
        u32 uQuotes = 0;
        for (const Kelto_UnicodeChar* pwc = pwcText; *pwc; ++pwc)
            uQuotes += *pwc == u'"' ? 1 : 0;
        if (uQuotes % 2 != 0)
        {
            // Run, its value would run to the line's end or take the next word: not what was meant.
            if (!Append(KELTO_NEW Line(pwcText, u"", u"", uLineNumber, LINE_UNMATCHED_QUOTE)))
            {
                bFailed = true;
                break;
            }
            continue;
        }
        // The split writes zeros into the text, so it works on a copy and leaves awcRaw whole for
        // Execute.
        Kelto_StringUtil::Copy_Wide(awcWork, pwcText, WORK_LENGTH);

        Kelto_UnicodeChar* pwcName = awcWork;
        Kelto_UnicodeChar* pwcValue = nullptr;
        if (awcWork[0] == u'"')
        {
            u32 uClose = 1;
            while (awcWork[uClose] && awcWork[uClose] != u'"')
                ++uClose;
            if (!awcWork[uClose])
                continue; // an unclosed quote: the line is dropped
            // In "my var" 5 the closing quote is at 7 and the blank at 8, so the value starts at
            // 9. The closing quote stays for StripQuotes. Without a blank after it there is no
            // value and the whole text is the name.
            if (awcWork[uClose + 1] && IsWhite(awcWork[uClose + 1]))
            {
                awcWork[uClose + 1] = 0;
                pwcValue = &awcWork[uClose + 2];
            }
        }
        else
        {
            // A space wins over a tab even if the tab comes first: in "a<tab>b c" the name is
            // "a<tab>b" and the value "c".
            u32 uSeparator = 0;
            while (awcWork[uSeparator] && awcWork[uSeparator] != u' ')
                ++uSeparator;
            if (!awcWork[uSeparator])
            {
                // Only a text without any blank ends its name at a tab.
                uSeparator = 0;
                while (awcWork[uSeparator] && awcWork[uSeparator] != u'\t')
                    ++uSeparator;
            }
            if (awcWork[uSeparator])
            {
                awcWork[uSeparator] = 0;
                pwcValue = &awcWork[uSeparator + 1];
            }
        }
        if (pwcValue)
            pwcValue = TrimAndUnquote(pwcValue);
        // A quoted name loses its quotes first, then the blanks they held.
        if (pwcName[0] == u'"')
            pwcName = Kelto_StringUtil::Trim(Kelto_StringUtil::StripQuotes(pwcName),
                                             Kelto_StringUtil::TRIM_LEADING | Kelto_StringUtil::TRIM_TRAILING);

        if (!Append(KELTO_NEW Line(awcRaw, pwcName, pwcValue ? pwcValue : u"", uLineNumber)))
        {
            bFailed = true;
            break;
        }
    }
    // A failed parse keeps nothing, not even lines from an earlier Parse, so half a file can never
    // be run.
    if (bFailed)
        FreeLines();
    return !bFailed;
}

bool Kelto_CfgFileReader::Execute()
{
    return Execute(nullptr);
}

bool Kelto_CfgFileReader::Execute(const Kelto_UnicodeChar* wszFileName)
{
    // Walks the list through the member m_pxCurrent. A refused line prints its reason and the walk
    // goes on to the next.
    for (m_pxCurrent = m_pxLines; m_pxCurrent; m_pxCurrent = m_pxCurrent->m_pxNext)
    {
        // Already consumed by a lookup such as GetInt, so it is not run as a command too.
        if (m_pxCurrent->m_bUsed)
            continue;
        const Kelto_UnicodeChar* wszFile = wszFileName ? wszFileName : u"";
        const u32 uLine = m_pxCurrent->m_uLineNumber;
        // The final else takes lines the reader found too long as well as runnable ones that reach
        // MAX_RUN_LINE_LENGTH.
        if (m_pxCurrent->m_eState == LINE_NOT_UTF8)
            Kelto_CommandConsole_PrintFileLineRefusal_Wide(wszFile, uLine, u"Not valid UTF-8. Ignoring command %s.",
                                                           m_pxCurrent->m_wszRawLine);
        else if (m_pxCurrent->m_eState == LINE_ZERO_BYTE)
            Kelto_CommandConsole_PrintFileLineRefusal_Wide(wszFile, uLine, u"%s",
                                                           u"Holds a 0 byte. Ignoring the rest of the file.");
        else if (m_pxCurrent->m_eState == LINE_UNMATCHED_QUOTE)
            Kelto_CommandConsole_PrintFileLineRefusal_Wide(wszFile, uLine,
                                                           u"Unmatched double quote. Ignoring command %s.",
                                                           m_pxCurrent->m_wszRawLine);
        else if (m_pxCurrent->m_eState == LINE_RUN &&
                 Kelto_StringUtil::Length_Wide(m_pxCurrent->m_wszRawLine) < MAX_RUN_LINE_LENGTH)
        {
            // Set for each line: a file this line runs sets its own lines' source.
            Kelto_CommandConsole::SetLineSource(wszFile, uLine);
            Kelto_CommandConsole::ExecuteLineAllAccess(m_pxCurrent->m_wszRawLine, nullptr,
                                                       Kelto_CommandConsole::DefaultOutput);
            // Cleared after the command, so that messages printed later are not put down to this
            // line.
            Kelto_CommandConsole::SetLineSource(nullptr, 0);
        }
        else
            // The reason before the command, which may run to 511 characters.
            Kelto_CommandConsole_PrintFileLineRefusal_Wide(wszFile, uLine, u"Too long, max length %d. Ignoring command %s.",
                                                           static_cast<int>(MAX_RUN_LINE_LENGTH - 1),
                                                           m_pxCurrent->m_wszRawLine);
    }
    // Refused lines do not change the result; they are only reported.
    return true;
}

// The result tells whether the file was opened and parsed, not how its commands went. Past a
// successful EnterFile, each path runs down to LeaveFile, and a return added in between would
// leave the file marked as entered.
bool Kelto_CfgFileReader::ExecFile(const Kelto_UnicodeChar* wszFileName)
{
    if (!wszFileName)
        wszFileName = u"";
    // A file that runs itself, directly or through others, stops here.
    if (!Kelto_CommandConsole::EnterFile(wszFileName))
        return false;
    Kelto_CfgFileReader* pxReader = Platform_CreateCfgFileReader();
    bool bResult = false;
    // A missing reader and a failed open share the general message; a file over the size limit
    // gets its specific reason first.
    if (!pxReader || !pxReader->Open(wszFileName))
    {
        // Run from a file's line, the refusal is that line's.
        if (pxReader && pxReader->GetOpenRefusal() == OPEN_REFUSED_TOO_LARGE)
            Kelto_CommandConsole_PrintRefusal_Wide(u"Config file '%s' is larger than %u bytes.", wszFileName,
                                                   MAX_FILE_BYTES);
        Kelto_CommandConsole_PrintRefusal_Wide(u"Failed to load config '%s'", wszFileName);
    }
    else
    {
        bResult = pxReader->Parse();
        // Closed before the commands run, since the lines are in memory by now and a command may
        // run further files.
        pxReader->Close();
        if (!bResult)
            Kelto_CommandConsole::Printf_Wide(u"Failed to parse config '%s'", wszFileName);
    }
    if (bResult)
    {
        Kelto_CommandConsole::Printf_Wide(u"Loaded and parsed config '%s'", wszFileName);
        pxReader->Execute(wszFileName);
    }
    delete pxReader;
    // Comes after Execute, so that the file still counts as entered while its own lines run; that
    // is how running itself is noticed.
    Kelto_CommandConsole::LeaveFile();
    return bResult;
}

// The first match wins. Later lines of the same name stay unused, so Execute still runs them.
Kelto_CfgFileReader::Line* Kelto_CfgFileReader::FindLine(const Kelto_UnicodeChar* wszName, u32* puLineNumber)
{
    for (Line* pxLine = m_pxLines; pxLine; pxLine = pxLine->m_pxNext)
    {
        if (Kelto_StringUtil::Compare(pxLine->m_wszName, wszName, true) == 0)
        {
            pxLine->m_bUsed = true;
            if (puLineNumber)
                *puLineNumber = pxLine->m_uLineNumber;
            return pxLine;
        }
    }
    return nullptr;
}

// The line counts as used, and its number is filled in, even when the value does not convert, so
// the caller can report where the bad value stands. The float and int lookups do the same.
u32 Kelto_CfgFileReader::GetBool(const Kelto_UnicodeChar* wszName, bool* pbValue, u32* puLineNumber)
{
    const Line* pxLine = FindLine(wszName, puLineNumber);
    if (!pxLine)
        return LOOKUP_NOT_FOUND;
    return Kelto_StringUtil::GetBoolValue(pxLine->m_wszValue, pbValue) ? LOOKUP_FOUND : LOOKUP_NOT_CONVERTED;
}

u32 Kelto_CfgFileReader::GetFloat(const Kelto_UnicodeChar* wszName, float* pfValue, u32* puLineNumber)
{
    const Line* pxLine = FindLine(wszName, puLineNumber);
    if (!pxLine)
        return LOOKUP_NOT_FOUND;
    return Kelto_StringUtil::GetFloatValue(pxLine->m_wszValue, pfValue) ? LOOKUP_FOUND : LOOKUP_NOT_CONVERTED;
}

u32 Kelto_CfgFileReader::GetInt(const Kelto_UnicodeChar* wszName, int* piValue, u32* puLineNumber)
{
    const Line* pxLine = FindLine(wszName, puLineNumber);
    if (!pxLine)
        return LOOKUP_NOT_FOUND;
    return Kelto_StringUtil::GetIntValue(pxLine->m_wszValue, piValue, false) ? LOOKUP_FOUND : LOOKUP_NOT_CONVERTED;
}

u32 Kelto_CfgFileReader::GetString(const Kelto_UnicodeChar* wszName, const Kelto_UnicodeChar** pwszValue,
                                   u32* puLineNumber)
{
    const Line* pxLine = FindLine(wszName, puLineNumber);
    if (!pxLine)
        return LOOKUP_NOT_FOUND;
    // Points into the line's own copy: the caller must not free it, and it is valid only until the
    // reader frees its lines.
    if (pwszValue)
        *pwszValue = pxLine->m_wszValue;
    return LOOKUP_FOUND;
}
