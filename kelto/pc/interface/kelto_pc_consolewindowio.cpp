#include "kelto/pc/interface/kelto_pc_consolewindowio.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
const char BUILD_TIMESTAMP[] = __TIME__ ", " __DATE__;
const char MIRROR_PATH[] = "logfiles\\dedicated_console.txt";
const char PROMPT[] = "> ";
const u32 PROMPT_LENGTH = 2;
// Reads of input per frame at most, so a flood of input cannot stall a frame.
const u32 MAX_READS_PER_FRAME = 16;
const u32 READ_SIZE = 4096;

// Mirror file state, one set for the process.
u32 s_uLastMirroredFrame = 0;
Kelto_UnicodeChar s_wszLastMirroredDateTime[128] = {};

// Terminal settings to put back, and the descriptor they belong to (-1: none changed).
termios s_xSavedTermios;
volatile sig_atomic_t s_iTermiosHandle = -1;
bool s_bAtExitRegistered = false;

volatile sig_atomic_t s_iQuitSignal = 0;
volatile sig_atomic_t s_iCloseRequested = 0;

const int QUIT_SIGNALS[] = {SIGINT, SIGTERM};
const int FATAL_SIGNALS[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction s_axPreviousQuit[KELTO_ARRAY_SIZE(QUIT_SIGNALS)];
struct sigaction s_axPreviousFatal[KELTO_ARRAY_SIZE(FATAL_SIGNALS)];
struct sigaction s_xPreviousHangup;
struct sigaction s_xPreviousPipe;
bool s_bHandlersInstalled = false;
// Windows alive; the signal handling stays until the last one goes.
u32 s_uNumWindows = 0;
bool s_bFatalHandlersInstalled = false;

void RestoreTerminal()
{
    const int iHandle = s_iTermiosHandle;
    if (iHandle >= 0)
    {
        tcsetattr(iHandle, TCSANOW, &s_xSavedTermios);
        s_iTermiosHandle = -1;
    }
}

void RestoreTerminalAtExit()
{
    RestoreTerminal();
}

void OnQuitSignal(int)
{
    s_iQuitSignal = 1;
}

void OnHangup(int)
{
    s_iCloseRequested = 1;
}

// The terminal is put back before the signal takes its previous course (a core
// dump, the sanitiser's report, the default end of the process).
void OnFatalSignal(int iSignal)
{
    RestoreTerminal();
    for (u32 u = 0; u < KELTO_ARRAY_SIZE(FATAL_SIGNALS); ++u)
    {
        if (FATAL_SIGNALS[u] == iSignal)
        {
            sigaction(iSignal, &s_axPreviousFatal[u], nullptr);
            break;
        }
    }
    raise(iSignal);
}

void Install(int iSignal, void (*pfnHandler)(int), struct sigaction* pxPrevious)
{
    struct sigaction xAction;
    std::memset(&xAction, 0, sizeof(xAction));
    xAction.sa_handler = pfnHandler;
    sigemptyset(&xAction.sa_mask);
    xAction.sa_flags = SA_RESTART;
    sigaction(iSignal, &xAction, pxPrevious);
}

void InstallHandlers(bool bFatalToo)
{
    if (!s_bHandlersInstalled)
    {
        s_iQuitSignal = 0;
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(QUIT_SIGNALS); ++u)
            Install(QUIT_SIGNALS[u], &OnQuitSignal, &s_axPreviousQuit[u]);
        Install(SIGHUP, &OnHangup, &s_xPreviousHangup);
        // A reader of the output that goes away must not end the server: the
        // write fails and the line is still in the mirror file.
        Install(SIGPIPE, SIG_IGN, &s_xPreviousPipe);
        s_bHandlersInstalled = true;
    }
    if (bFatalToo && !s_bFatalHandlersInstalled)
    {
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(FATAL_SIGNALS); ++u)
            Install(FATAL_SIGNALS[u], &OnFatalSignal, &s_axPreviousFatal[u]);
        s_bFatalHandlersInstalled = true;
    }
}

void RemoveHandlers()
{
    if (s_bHandlersInstalled)
    {
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(QUIT_SIGNALS); ++u)
            sigaction(QUIT_SIGNALS[u], &s_axPreviousQuit[u], nullptr);
        sigaction(SIGHUP, &s_xPreviousHangup, nullptr);
        sigaction(SIGPIPE, &s_xPreviousPipe, nullptr);
        s_bHandlersInstalled = false;
    }
    if (s_bFatalHandlersInstalled)
    {
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(FATAL_SIGNALS); ++u)
            sigaction(FATAL_SIGNALS[u], &s_axPreviousFatal[u], nullptr);
        s_bFatalHandlersInstalled = false;
    }
}

// Raw key input: no line buffering, no echo, Ctrl+C as a character, Enter as CR.
bool EnterRawMode(int iHandle)
{
    termios xSettings;
    if (tcgetattr(iHandle, &xSettings) != 0)
        return false;
    s_xSavedTermios = xSettings;
    xSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    xSettings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    xSettings.c_cc[VMIN] = 1;
    xSettings.c_cc[VTIME] = 0;
    if (!s_bAtExitRegistered)
    {
        atexit(&RestoreTerminalAtExit);
        s_bAtExitRegistered = true;
    }
    s_iTermiosHandle = iHandle;
    if (tcsetattr(iHandle, TCSANOW, &xSettings) != 0)
    {
        s_iTermiosHandle = -1;
        return false;
    }
    return true;
}

bool IsKeyCharacter(u32 uCode)
{
    // Graphic characters and the blank; no C0 or C1 controls, no surrogates.
    return (uCode >= 0x20 && uCode < 0x7F) || (uCode >= 0xA0 && uCode < 0xD800) || (uCode >= 0xE000 && uCode < 0x10000);
}

// The length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot lead one.
u32 UTF8SequenceLength(unsigned char ucLead)
{
    if (ucLead < 0x80)
        return 1;
    if ((ucLead & 0xE0) == 0xC0)
        return 2;
    if ((ucLead & 0xF0) == 0xE0)
        return 3;
    if ((ucLead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// The code point of a complete sequence, or 0xFFFFFFFF when it is malformed.
u32 DecodeUTF8(const unsigned char* pcBytes, u32 uLength)
{
    static const u32 s_auMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    u32 uCode = uLength == 1 ? pcBytes[0] : (pcBytes[0] & (0x7Fu >> uLength));
    for (u32 u = 1; u < uLength; ++u)
    {
        if ((pcBytes[u] & 0xC0) != 0x80)
            return 0xFFFFFFFFu;
        uCode = (uCode << 6) | (pcBytes[u] & 0x3Fu);
    }
    return uCode < s_auMinimum[uLength] ? 0xFFFFFFFFu : uCode;
}

// Key code of the final byte of a cursor-key sequence (ESC [ x or ESC O x), or 0.
u16 KeyOfSequence(const unsigned char* pcParameters, u32 uNumParameters, unsigned char ucFinal)
{
    switch (ucFinal)
    {
    case 'A': return KELTO_CONSOLE_KEY_UP;
    case 'B': return KELTO_CONSOLE_KEY_DOWN;
    case 'C': return KELTO_CONSOLE_KEY_RIGHT;
    case 'D': return KELTO_CONSOLE_KEY_LEFT;
    case 'H': return KELTO_CONSOLE_KEY_HOME;
    case 'F': return KELTO_CONSOLE_KEY_END;
    case '~':
        if (uNumParameters == 1)
        {
            switch (pcParameters[0])
            {
            case '1':
            case '7': return KELTO_CONSOLE_KEY_HOME;
            case '3': return KELTO_CONSOLE_KEY_DELETE;
            case '4':
            case '8': return KELTO_CONSOLE_KEY_END;
            default: break;
            }
        }
        return 0;
    default: return 0;
    }
}
} // namespace

const char* Kelto_PC_GetBuildTimeStamp()
{
    return BUILD_TIMESTAMP;
}

bool Kelto_PC_ConsoleWindowIO::IsCloseRequested()
{
    return s_iCloseRequested != 0;
}

Kelto_PC_ConsoleWindowIO::Kelto_PC_ConsoleWindowIO(const char* szName, int iInputHandle, int iOutputHandle)
    : m_hInput(iInputHandle),
      m_hOutput(iOutputHandle),
      m_bTerminal(false),
      m_bOwnsTerminalSettings(false),
      m_uShownCursor(0),
      m_bQuitRequested(false),
      m_bInputEnded(false),
      m_uNumPendingKey(0),
      m_uPipeLineLength(0)
{
    m_wszShownLine[0] = 0;
    m_szTitle[0] = 0;
    m_acPipeLine[0] = 0;

    const bool bInputValid = m_hInput >= 0;
    const bool bOutputValid = m_hOutput >= 0;
    m_bTerminal = bInputValid && bOutputValid && isatty(m_hInput) && isatty(m_hOutput);
    // Only the window that changed the terminal's settings keeps (and puts back) the
    // ones from before; a second window on a terminal already raw leaves them alone.
    if (m_bTerminal && s_iTermiosHandle < 0)
    {
        m_bOwnsTerminalSettings = EnterRawMode(m_hInput);
        m_bTerminal = m_bOwnsTerminalSettings;
    }
    ++s_uNumWindows;
    InstallHandlers(m_bTerminal);

    if (!bInputValid && !bOutputValid)
    {
        KELTO_ASSERT(false, "");
        return;
    }
    char szTitle[KELTO_CONSOLE_WINDOW_TITLE_LENGTH];
    Kelto_PrintfToBfr(szTitle, "%s : %s", sizeof(szTitle), true, szName ? szName : "", BUILD_TIMESTAMP);
    SetTitle(szTitle);
    Clear();
}

Kelto_PC_ConsoleWindowIO::~Kelto_PC_ConsoleWindowIO()
{
    if (m_bTerminal)
        EraseInputLine();
    if (m_bOwnsTerminalSettings)
        RestoreTerminal();
    if (s_uNumWindows && --s_uNumWindows == 0)
        RemoveHandlers();
}

void Kelto_PC_ConsoleWindowIO::SetTitle(const char* szTitle)
{
    Kelto_StringUtil::Copy(m_szTitle, szTitle ? szTitle : "", sizeof(m_szTitle));
    if (!m_bTerminal)
        return;
    char acSequence[KELTO_CONSOLE_WINDOW_TITLE_LENGTH + 8];
    WriteBytes(acSequence, Kelto_PC_MakeTitleSequence(m_szTitle, acSequence, sizeof(acSequence)));
}

u32 Kelto_PC_MakeTitleSequence(const char* szTitle, char* pcSequence, u32 uSize)
{
    static const char s_acIntroducer[] = "\033]0;";
    const u32 uIntroducer = sizeof(s_acIntroducer) - 1;
    if (uSize < uIntroducer + 1)
        return 0;
    u32 uLength = 0;
    for (; uLength < uIntroducer; ++uLength)
        pcSequence[uLength] = s_acIntroducer[uLength];
    for (const char* pc = szTitle ? szTitle : ""; *pc && uLength < uSize - 1; ++pc)
        pcSequence[uLength++] = (static_cast<unsigned char>(*pc) < 0x20 || *pc == 0x7F) ? '?' : *pc;
    pcSequence[uLength++] = '\007';
    return uLength;
}

void Kelto_PC_ConsoleWindowIO::Update()
{
    if (s_iQuitSignal)
        m_bQuitRequested = true;
    if (m_bQuitRequested)
        Kelto_CommandConsole::ExecuteLineAllAccess(u"quit", nullptr, nullptr);
}

void Kelto_PC_ConsoleWindowIO::Render()
{
    RefreshInputLine(true, true);
}

void Kelto_PC_ConsoleWindowIO::ProcessKeyInput(KeyCallback pfnCallback)
{
    if (m_hInput < 0 || m_bInputEnded || !pfnCallback)
        return;
    bool bInputArrived = false;
    unsigned char aucBuffer[sizeof(m_aucPendingKey) + READ_SIZE];
    for (u32 uRead = 0; uRead < MAX_READS_PER_FRAME; ++uRead)
    {
        pollfd xPoll;
        xPoll.fd = m_hInput;
        xPoll.events = POLLIN;
        xPoll.revents = 0;
        const int iReady = poll(&xPoll, 1, 0);
        if (iReady < 0 && errno == EINTR)
            continue;
        if (iReady <= 0)
            break;
        if (!(xPoll.revents & (POLLIN | POLLHUP | POLLERR)))
            break;

        const u32 uPending = m_bTerminal ? m_uNumPendingKey : 0;
        std::memcpy(aucBuffer, m_aucPendingKey, uPending);
        const ssize_t iBytes = read(m_hInput, aucBuffer + uPending, READ_SIZE);
        if (iBytes < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (iBytes <= 0)
        {
            // The end of piped input leaves the server running; a last line without
            // its line feed still counts.
            m_bInputEnded = true;
            if (!m_bTerminal && m_uPipeLineLength)
                RunPipeLine(pfnCallback);
            break;
        }
        m_uNumPendingKey = 0;
        if (m_bTerminal)
            bInputArrived = ProcessTerminalBytes(aucBuffer, uPending + static_cast<u32>(iBytes), pfnCallback) ||
                            bInputArrived;
        else
            ProcessPipeBytes(aucBuffer, static_cast<u32>(iBytes), pfnCallback);
    }
    if (bInputArrived)
        RefreshInputLine(true, true);
}

bool Kelto_PC_ConsoleWindowIO::ProcessTerminalBytes(const unsigned char* pcBytes, u32 uLength, KeyCallback pfnCallback)
{
    bool bArrived = false;
    u32 i = 0;
    auto Keep = [&](u32 uFrom) {
        const u32 uKeep = uLength - uFrom;
        if (uKeep <= sizeof(m_aucPendingKey))
        {
            std::memcpy(m_aucPendingKey, pcBytes + uFrom, uKeep);
            m_uNumPendingKey = uKeep;
        }
    };
    while (i < uLength)
    {
        const unsigned char uc = pcBytes[i];
        u16 uKey = 0;
        if (uc == 0x1B)
        {
            if (i + 1 < uLength && (pcBytes[i + 1] == '[' || pcBytes[i + 1] == 'O'))
            {
                u32 j = i + 2;
                while (j < uLength && pcBytes[j] >= 0x30 && pcBytes[j] <= 0x3F)
                    ++j;
                if (j >= uLength)
                {
                    Keep(i);
                    break;
                }
                uKey = KeyOfSequence(pcBytes + i + 2, j - (i + 2), pcBytes[j]);
                i = j + 1;
            }
            else
            {
                uKey = KELTO_CONSOLE_KEY_ESCAPE;
                ++i;
            }
        }
        else if (uc == 3)
        {
            // Ctrl+C typed at the prompt: the next update runs "quit".
            m_bQuitRequested = true;
            ++i;
        }
        else if (uc == 0x7F || uc == 8)
        {
            uKey = KELTO_CONSOLE_KEY_BACKSPACE;
            ++i;
        }
        else if (uc == '\r' || uc == '\n')
        {
            uKey = KELTO_CONSOLE_KEY_ENTER;
            ++i;
        }
        else if (uc == '\t')
        {
            uKey = KELTO_CONSOLE_KEY_TAB;
            ++i;
        }
        else if (uc < 0x80)
        {
            if (IsKeyCharacter(uc))
                uKey = uc;
            ++i;
        }
        else
        {
            const u32 uSequence = UTF8SequenceLength(uc);
            if (uSequence == 0)
            {
                ++i;
                continue;
            }
            if (i + uSequence > uLength)
            {
                Keep(i);
                break;
            }
            const u32 uCode = DecodeUTF8(pcBytes + i, uSequence);
            if (uCode != 0xFFFFFFFFu && IsKeyCharacter(uCode))
                uKey = static_cast<u16>(uCode);
            i += uSequence;
        }
        if (uKey)
        {
            pfnCallback(uKey);
            bArrived = true;
        }
    }
    return bArrived;
}

void Kelto_PC_ConsoleWindowIO::ProcessPipeBytes(const unsigned char* pcBytes, u32 uLength, KeyCallback pfnCallback)
{
    for (u32 u = 0; u < uLength; ++u)
    {
        const unsigned char uc = pcBytes[u];
        if (uc == '\n')
        {
            RunPipeLine(pfnCallback);
            continue;
        }
        if (uc == '\r')
            continue;
        if (m_uPipeLineLength + 1 < sizeof(m_acPipeLine))
            m_acPipeLine[m_uPipeLineLength++] = uc == '\t' ? ' ' : static_cast<char>(uc);
    }
}

void Kelto_PC_ConsoleWindowIO::RunPipeLine(KeyCallback pfnCallback)
{
    m_acPipeLine[m_uPipeLineLength] = 0;
    m_uPipeLineLength = 0;
    // A piped line is typed as it stands and entered: the same road as the keys of a terminal.
    Kelto_UnicodeChar awcLine[KELTO_CONSOLE_WINDOW_PIPE_LINE_BYTES];
    Kelto_StringUtil::UTF8ToWide(m_acPipeLine, awcLine, KELTO_ARRAY_SIZE(awcLine));
    awcLine[KELTO_ARRAY_SIZE(awcLine) - 1] = 0;
    u32 uTyped = 0;
    for (const Kelto_UnicodeChar* pwc = awcLine; *pwc && uTyped < KELTO_CONSOLE_WINDOW_LINE_LENGTH - 1; ++pwc)
    {
        if (!IsKeyCharacter(*pwc))
            continue;
        pfnCallback(*pwc);
        ++uTyped;
    }
    pfnCallback(KELTO_CONSOLE_KEY_ENTER);
}

void Kelto_PC_ConsoleWindowIO::WriteBytes(const char* pcBytes, u32 uLength)
{
    if (m_hOutput < 0)
        return;
    while (uLength)
    {
        const ssize_t iWritten = write(m_hOutput, pcBytes, uLength);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
        {
            if (iWritten < 0 && errno == EAGAIN)
            {
                pollfd xPoll = {m_hOutput, POLLOUT, 0};
                if (poll(&xPoll, 1, 1000) > 0)
                    continue;
            }
            return;
        }
        pcBytes += iWritten;
        uLength -= static_cast<u32>(iWritten);
    }
}

void Kelto_PC_ConsoleWindowIO::WriteText(const Kelto_UnicodeChar* wszText, bool bNewLine)
{
    if (m_hOutput < 0 || !wszText || !wszText[0])
        return;
    char acBytes[KELTO_CONSOLE_WINDOW_LINE_LENGTH * 3 + 2];
    u32 uLength = Kelto_StringUtil::WideToUTF8(wszText, acBytes, sizeof(acBytes) - 1);
    if (uLength > sizeof(acBytes) - 2)
        uLength = static_cast<u32>(std::strlen(acBytes));
    if (bNewLine)
        acBytes[uLength++] = '\n';
    WriteBytes(acBytes, uLength);
}

void Kelto_PC_ConsoleWindowIO::EraseInputLine()
{
    if (!m_bTerminal || m_hInput < 0 || m_hOutput < 0)
        return;
    // Back to the start of the prompt's row, which is left empty.
    static const char s_acErase[] = "\r\033[K";
    WriteBytes(s_acErase, sizeof(s_acErase) - 1);
}

void Kelto_PC_ConsoleWindowIO::RefreshInputLine(bool bOnlyIfChanged, bool bEraseFirst)
{
    if (!m_bTerminal)
        return;
    const Kelto_UnicodeChar* wszLine = nullptr;
    u32 uCursor = 0;
    Kelto_CommandConsole::GetInputLine(&wszLine, &uCursor);
    if (!wszLine)
        wszLine = u"";
    bool bRedrawn = false;
    if (!bOnlyIfChanged || Kelto_StringUtil::Compare(wszLine, m_wszShownLine, false) != 0)
    {
        if (bEraseFirst)
            EraseInputLine();
        Kelto_StringUtil::Copy_Wide(m_wszShownLine, wszLine, KELTO_ARRAY_SIZE(m_wszShownLine));
        WriteBytes(PROMPT, PROMPT_LENGTH);
        WriteText(m_wszShownLine, false);
        bRedrawn = true;
    }
    if (bOnlyIfChanged && !bRedrawn && uCursor == m_uShownCursor)
        return;
    m_uShownCursor = uCursor;
    // To the cursor's column: the start of the row, then right past the prompt and the
    // characters before the cursor.
    char acMove[32];
    const int iLength = Kelto_PrintfToBfr(acMove, "\r\033[%uC", sizeof(acMove), true, PROMPT_LENGTH + uCursor);
    WriteBytes(acMove, static_cast<u32>(iLength));
}

void Kelto_PC_ConsoleWindowIO::MirrorLine(const Kelto_UnicodeChar* wszLine)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (uFrame != s_uLastMirroredFrame)
    {
        s_uLastMirroredFrame = uFrame;
        const Kelto_UnicodeChar* wszDateTime = Kelto_Time_System::GetCurrentDateTimeString(0);
        if (Kelto_StringUtil::Compare(wszDateTime, s_wszLastMirroredDateTime, false) != 0)
        {
            Kelto_StringUtil::Copy_Wide(s_wszLastMirroredDateTime, wszDateTime, KELTO_ARRAY_SIZE(s_wszLastMirroredDateTime));
            Kelto_LogFile_Printf(MIRROR_PATH, "\nframe %u: %S\n", uFrame, wszDateTime);
        }
        else
        {
            Kelto_LogFile_Printf(MIRROR_PATH, "\nframe %u\n", uFrame);
        }
    }
    Kelto_LogFile_Printf(MIRROR_PATH, "  %S\n", wszLine ? wszLine : u"");
}

void Kelto_PC_ConsoleWindowIO::OutputLine(const Kelto_UnicodeChar* wszLine)
{
    EraseInputLine();
    WriteText(wszLine, true);
    MirrorLine(wszLine);
    RefreshInputLine(false, false);
}

void Kelto_PC_ConsoleWindowIO::Clear()
{
    if (!m_bTerminal)
        return;
    // The whole screen blank, the prompt at the top left.
    static const char s_acClear[] = "\033[H\033[2J";
    WriteBytes(s_acClear, sizeof(s_acClear) - 1);
    RefreshInputLine(false, false);
}

const Kelto_UnicodeChar* Kelto_PC_ConsoleWindowIO::FitLine(const Kelto_UnicodeChar* wszText)
{
    return wszText ? wszText + Kelto_StringUtil::Length_Wide(wszText) : wszText;
}

void Kelto_PC_ConsoleWindowIO::PrintfAt(int iX, int iY, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    VPrintfAt(iX, iY, szFormat, xArgs);
    va_end(xArgs);
}

void Kelto_PC_ConsoleWindowIO::VPrintfAt(int iX, int iY, const char* szFormat, va_list xArgs)
{
    char szText[128];
    Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, sizeof(szText), true);
    PrintAt(iX, iY, szText);
}

void Kelto_PC_ConsoleWindowIO::PrintAt(int, int, const char*)
{
    KELTO_ASSERT(false, "TO DO : Implement me.");
}

void Kelto_PC_ConsoleWindowIO::PrintfAtCursor(int iX, int iY, const char* szFormat, ...)
{
    char szText[256];
    va_list xArgs;
    va_start(xArgs, szFormat);
    const int iLength = Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, sizeof(szText), true);
    va_end(xArgs);
    // Rows and columns of the escape sequence count from 1.
    char szMove[32];
    const int iMove = Kelto_PrintfToBfr(szMove, "\033[%d;%dH", sizeof(szMove), true, iY + 1, iX + 1);
    if (isatty(STDOUT_FILENO))
    {
        ssize_t iIgnored = write(STDOUT_FILENO, szMove, static_cast<size_t>(iMove));
        iIgnored = write(STDOUT_FILENO, szText, static_cast<size_t>(iLength));
        (void)iIgnored;
    }
}
