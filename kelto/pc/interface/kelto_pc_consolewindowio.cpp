#include "kelto/pc/interface/kelto_pc_consolewindowio.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/interface/kelto_pc_standarderror.h"

namespace
{
const char BUILD_TIMESTAMP[] = __TIME__ ", " __DATE__;
const char MIRROR_PATH[] = "logfiles\\dedicated_console.txt";
const char PROMPT[] = "> ";
const u32 PROMPT_LENGTH = 2;
// Reads of input per frame at most, so a flood of input cannot stall a frame.
const u32 MAX_READS_PER_FRAME = 16;
const u32 READ_SIZE = 4096;
const u32 DEFAULT_COLUMNS = 80;
const Kelto_UnicodeChar REPLACEMENT_CHARACTER = 0xFFFD;
// The terminal's title stack: the operator's title is pushed before ours is set
// and popped when the terminal is given back.
const char TITLE_PUSH[] = "\033[22;0t";
const char TITLE_POP[] = "\033[23;0t";

// Mirror file state, one set for the process.
u32 s_uLastMirroredFrame = 0;
Kelto_UnicodeChar s_wszLastMirroredDateTime[128] = {};
// Each mirrored line's time of day, worked out once a second.
time_t s_xLastMirroredSecond = 0;
char s_szLastMirroredTime[16] = {};
// The mirror file opened once more, for the fatal-signal handler's note (-1: not yet).
volatile sig_atomic_t s_iFatalNoteHandle = -1;

// Terminal settings to put back, and the descriptor they belong to (-1: none changed).
termios s_xSavedTermios;
volatile sig_atomic_t s_iTermiosHandle = -1;
// The output the operator's title was pushed on (-1: none pushed).
volatile sig_atomic_t s_iTitleHandle = -1;
// The title's handle is the inherited blocking one: the title is put back only as far as it fits.
volatile sig_atomic_t s_iTitlePiece = 0;
bool s_bAtExitRegistered = false;

volatile sig_atomic_t s_iQuitSignal = 0;
volatile sig_atomic_t s_iCloseRequested = 0;
// The last quit signal and who sent it, for the console's line before its "quit": a quit
// nobody typed is otherwise untraceable once the sender is gone. The sender is known only
// for a signal a process sent (si_code SI_USER, SI_QUEUE, SI_TKILL); the kernel's own (a
// terminal's hang-up) has none.
volatile sig_atomic_t s_iQuitSignalNumber = 0;
volatile sig_atomic_t s_iQuitSenderKnown = 0;
volatile sig_atomic_t s_iQuitSenderPid = 0;

// A hang-up (the terminal closed) ends the server as cleanly as a termination.
const int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
const int FATAL_SIGNALS[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction s_axPreviousQuit[KELTO_ARRAY_SIZE(QUIT_SIGNALS)];
// Which quit signals have our handler: one ignored at the start (nohup's hang-up, a
// background job's interrupt) stays ignored, as the operator's tools asked.
bool s_abQuitInstalled[KELTO_ARRAY_SIZE(QUIT_SIGNALS)] = {};
struct sigaction s_axPreviousFatal[KELTO_ARRAY_SIZE(FATAL_SIGNALS)];
struct sigaction s_xPreviousPipe;
bool s_bHandlersInstalled = false;
// Windows alive; the signal handling stays until the last one goes.
u32 s_uNumWindows = 0;
bool s_bFatalHandlersInstalled = false;

// A descriptor of the terminal that controls this process, while another
// process group has its foreground: reading it would stop the process
// (SIGTTIN), changing its settings too (SIGTTOU). A terminal that controls no
// process of ours (tcgetpgrp fails) never stops us.
bool IsBackground(int iHandle)
{
    const pid_t iForeground = tcgetpgrp(iHandle);
    return iForeground >= 0 && iForeground != getpgrp();
}

// Signal-safe: also called from the fatal-signal handler.
void RestoreTerminal()
{
    const int iHandle = s_iTermiosHandle;
    if (iHandle >= 0)
    {
        // In the background the shell has put its own settings back already.
        if (!IsBackground(iHandle))
            tcsetattr(iHandle, TCSANOW, &s_xSavedTermios);
        s_iTermiosHandle = -1;
    }
    const int iTitle = s_iTitleHandle;
    if (iTitle >= 0)
    {
        s_iTitleHandle = -1;
        if (s_iTitlePiece)
            Kelto_PC_WriteWhatFits(iTitle, static_cast<u32>(s_iTitlePiece), TITLE_POP, sizeof(TITLE_POP) - 1);
        else
        {
            ssize_t iIgnored = write(iTitle, TITLE_POP, sizeof(TITLE_POP) - 1);
            (void)iIgnored;
        }
    }
}

void RestoreTerminalAtExit()
{
    RestoreTerminal();
}

void OnQuitSignal(int iSignal, siginfo_t* pxInfo, void*)
{
    s_iQuitSignalNumber = iSignal;
    s_iQuitSenderKnown = pxInfo && (pxInfo->si_code == SI_USER || pxInfo->si_code == SI_QUEUE || pxInfo->si_code == SI_TKILL);
    s_iQuitSenderPid = pxInfo ? pxInfo->si_pid : 0;
    s_iQuitSignal = 1;
    if (iSignal == SIGHUP)
        s_iCloseRequested = 1;
}

const char* QuitSignalName(int iSignal)
{
    switch (iSignal)
    {
        case SIGINT:
            return "SIGINT (interrupt)";
        case SIGTERM:
            return "SIGTERM (termination)";
        case SIGHUP:
            return "SIGHUP (hang-up)";
        default:
            return "(not named)";
    }
}

// The command name of a running process ("" once it is gone or unreadable).
void ReadProcessName(int iProcess, char* szName, u32 uSize)
{
    szName[0] = 0;
    char szPath[64];
    Kelto_PrintfToBfr(szPath, "/proc/%d/comm", sizeof(szPath), true, iProcess);
    const int iHandle = open(szPath, O_RDONLY | O_CLOEXEC);
    if (iHandle < 0)
        return;
    const ssize_t iBytes = read(iHandle, szName, uSize - 1);
    close(iHandle);
    u32 uLength = iBytes > 0 ? static_cast<u32>(iBytes) : 0;
    while (uLength && (szName[uLength - 1] == '\n' || szName[uLength - 1] == '\r'))
        --uLength;
    for (u32 u = 0; u < uLength; ++u)
        if (static_cast<unsigned char>(szName[u]) < 0x20 || szName[u] == 0x7F)
            szName[u] = '?';
    szName[uLength] = 0;
}

// The console's line for the quit a signal asked: the signal, and its sender where a process sent it.
void ReportQuitSignal()
{
    const int iSignal = s_iQuitSignalNumber;
    const char* szSignal = QuitSignalName(iSignal);
    if (!s_iQuitSenderKnown)
    {
        Kelto_CommandConsole::Printf("Quit asked by signal %s from the kernel, not from a process.", szSignal);
        return;
    }
    const int iSender = s_iQuitSenderPid;
    char szName[32];
    ReadProcessName(iSender, szName, sizeof(szName));
    if (szName[0])
        Kelto_CommandConsole::Printf("Quit asked by signal %s from process %d (%s).", szSignal, iSender, szName);
    else
        Kelto_CommandConsole::Printf("Quit asked by signal %s from process %d (gone).", szSignal, iSender);
}

struct FatalSignalName
{
    int iSignal;
    const char* szName;
};
const FatalSignalName FATAL_SIGNAL_NAMES[] = {
    {SIGQUIT, "SIGQUIT (quit)"},
    {SIGABRT, "SIGABRT (abort)"},
    {SIGSEGV, "SIGSEGV (segmentation fault)"},
    {SIGBUS, "SIGBUS (bus error)"},
    {SIGFPE, "SIGFPE (arithmetic error)"},
    {SIGILL, "SIGILL (illegal instruction)"},
};

// Signal-safe: the signal's name into the pre-opened mirror and to standard error, with
// write(2) only. The mirror's lines end as the log files' do.
void WriteFatalNote(int iSignal)
{
    const char* szName = "(not named)";
    for (const FatalSignalName& rxName : FATAL_SIGNAL_NAMES)
        if (rxName.iSignal == iSignal)
            szName = rxName.szName;
    static const char s_acBefore[] = "\r\n*** The server ends on signal ";
    static const char s_acAfter[] = ". ***\r\n";
    char acNote[128];
    u32 uLength = 0;
    for (const char* pc : {s_acBefore, szName, s_acAfter})
        for (; *pc && uLength < sizeof(acNote); ++pc)
            acNote[uLength++] = *pc;
    const int iMirror = s_iFatalNoteHandle;
    if (iMirror >= 0)
    {
        ssize_t iIgnored = write(iMirror, acNote, uLength);
        (void)iIgnored;
    }
    // Standard error gets it without the carriage returns, on a line of its own.
    char acLine[sizeof(acNote)];
    u32 uLine = 0;
    for (u32 u = 0; u < uLength; ++u)
        if (acNote[u] != '\r')
            acLine[uLine++] = acNote[u];
    Kelto_PC_StandardError_WriteFromSignalHandler(acLine, uLine);
}

// The note is written and the terminal put back before the signal takes its previous
// course (a core dump, the sanitiser's report, the default end of the process). A fault
// of the program (not a signal sent to it) is left to happen again on return, so that the
// previous course sees where it happened.
void OnFatalSignal(int iSignal, siginfo_t* pxInfo, void*)
{
    WriteFatalNote(iSignal);
    RestoreTerminal();
    for (u32 u = 0; u < KELTO_ARRAY_SIZE(FATAL_SIGNALS); ++u)
    {
        if (FATAL_SIGNALS[u] == iSignal)
        {
            sigaction(iSignal, &s_axPreviousFatal[u], nullptr);
            break;
        }
    }
    const bool bFault = pxInfo && pxInfo->si_code > 0 && iSignal != SIGQUIT && iSignal != SIGABRT;
    if (!bFault)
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

void InstallHandlers()
{
    if (!s_bHandlersInstalled)
    {
        s_iQuitSignal = 0;
        s_iQuitSignalNumber = 0;
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(QUIT_SIGNALS); ++u)
        {
            s_abQuitInstalled[u] = sigaction(QUIT_SIGNALS[u], nullptr, &s_axPreviousQuit[u]) == 0 &&
                                   s_axPreviousQuit[u].sa_handler != SIG_IGN;
            if (s_abQuitInstalled[u])
            {
                struct sigaction xAction;
                std::memset(&xAction, 0, sizeof(xAction));
                xAction.sa_sigaction = &OnQuitSignal;
                sigemptyset(&xAction.sa_mask);
                xAction.sa_flags = SA_SIGINFO | SA_RESTART;
                sigaction(QUIT_SIGNALS[u], &xAction, nullptr);
            }
        }
        // A reader of the output that goes away must not end the server: the
        // write fails and the line is still in the mirror file.
        Install(SIGPIPE, SIG_IGN, &s_xPreviousPipe);
        s_bHandlersInstalled = true;
    }
    if (!s_bFatalHandlersInstalled)
    {
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(FATAL_SIGNALS); ++u)
        {
            struct sigaction xAction;
            std::memset(&xAction, 0, sizeof(xAction));
            xAction.sa_sigaction = &OnFatalSignal;
            sigemptyset(&xAction.sa_mask);
            // On the alternate stack where there is one (a sanitiser's): a stack overflow leaves no other.
            xAction.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
            sigaction(FATAL_SIGNALS[u], &xAction, &s_axPreviousFatal[u]);
        }
        s_bFatalHandlersInstalled = true;
    }
}

void RemoveHandlers()
{
    if (s_bHandlersInstalled)
    {
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(QUIT_SIGNALS); ++u)
        {
            if (s_abQuitInstalled[u])
                sigaction(QUIT_SIGNALS[u], &s_axPreviousQuit[u], nullptr);
            s_abQuitInstalled[u] = false;
        }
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

// Typed or piped text is never an editing key: the console takes U+E001 to
// U+E017 as Page Up, Up, Enter and the others, so such a character of the
// text goes in as the replacement character.
u16 TextCharacter(u32 uCode)
{
    return (uCode >= 0xE000 && uCode <= 0xE0FF) ? REPLACEMENT_CHARACTER : static_cast<u16>(uCode);
}

bool IsHighSurrogate(u32 uUnit)
{
    return uUnit >= 0xD800 && uUnit <= 0xDBFF;
}

bool IsLowSurrogate(u32 uUnit)
{
    return uUnit >= 0xDC00 && uUnit <= 0xDFFF;
}

// Columns of the 16-bit unit at u: a pair counts on its first unit.
u32 UnitColumns(const Kelto_UnicodeChar* wszText, u32 u)
{
    const u32 uUnit = wszText[u];
    if (IsLowSurrogate(uUnit))
        return 0;
    if (IsHighSurrogate(uUnit) && IsLowSurrogate(wszText[u + 1]))
        return Kelto_PC_CharacterColumns(0x10000u + (((uUnit & 0x3FFu) << 10) | (wszText[u + 1] & 0x3FFu)));
    return Kelto_PC_CharacterColumns(uUnit);
}

// Where the unit at uIndex starts on a terminal uColumns wide, the prompt
// before the text: a character that would not fit the rest of a row starts
// the next one, as terminals place it. With bEnd the position after the text,
// which may be a full row (uColumns) before the terminal wraps.
void LayOut(const Kelto_UnicodeChar* wszText, u32 uIndex, u32 uColumns, bool bEnd, u32* puRow, u32* puColumn)
{
    u32 uRow = 0;
    u32 uColumn = PROMPT_LENGTH;
    for (u32 u = 0; u <= uIndex && wszText[u]; ++u)
    {
        const u32 uWidth = UnitColumns(wszText, u);
        if (uWidth == 0)
            continue;
        if (uColumn + uWidth > uColumns)
        {
            ++uRow;
            uColumn = 0;
        }
        if (u == uIndex)
            break;
        uColumn += uWidth;
    }
    if (!bEnd && uColumn >= uColumns)
    {
        ++uRow;
        uColumn = 0;
    }
    *puRow = uRow;
    *puColumn = uColumn;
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
    // The executable's own time is its link's, new with every build; this file's compile time
    // stays that of the cached object it came from.
    static char s_acLinked[48] = {};
    static const char* const s_szStamp = [] {
        struct stat xExecutable;
        struct tm xTime;
        const char* const aszMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        if (stat("/proc/self/exe", &xExecutable) != 0 || !localtime_r(&xExecutable.st_mtime, &xTime) ||
            xTime.tm_mon < 0 || xTime.tm_mon > 11 || xTime.tm_year + 1900 > 99999)
            return BUILD_TIMESTAMP;
        std::snprintf(s_acLinked, sizeof(s_acLinked), "%02d:%02d:%02d, %s %2d %d", xTime.tm_hour, xTime.tm_min,
                      xTime.tm_sec, aszMonths[xTime.tm_mon], xTime.tm_mday, xTime.tm_year + 1900);
        return static_cast<const char*>(s_acLinked);
    }();
    return s_szStamp;
}

u32 Kelto_PC_CharacterColumns(u32 uCode)
{
    // Combining marks and zero-width characters.
    static const u32 s_auZero[][2] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                                      {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
                                      {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};
    // East Asian wide and full-width blocks.
    static const u32 s_auWide[][2] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                      {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                      {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
                                      {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
                                      {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
                                      {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    for (const auto& rauRange : s_auZero)
        if (uCode >= rauRange[0] && uCode <= rauRange[1])
            return 0;
    for (const auto& rauRange : s_auWide)
        if (uCode >= rauRange[0] && uCode <= rauRange[1])
            return 2;
    return 1;
}

Kelto_PC_ConsoleWindowIO::Kelto_PC_ConsoleWindowIO(const char* szName, int iInputHandle, int iOutputHandle)
    : m_hInput(iInputHandle),
      m_hOutput(iOutputHandle),
      m_hWrite(iOutputHandle),
      m_bOutputSocket(false),
      m_uPolledPiece(0),
      m_pxWriter(nullptr),
      m_uPendingLength(0),
      m_uDroppedLines(0),
      m_bSharesStandardError(false),
      m_uDroppedReportLines(0),
      m_bRedrawOwed(false),
      m_bTitleOwed(false),
      m_bInputTerminal(false),
      m_bTerminal(false),
      m_bOwnsTerminalSettings(false),
      m_bRawActive(false),
      m_uShownCursor(0),
      m_uShownColumns(0),
      m_uCursorRow(0),
      m_bQuitRequested(false),
      m_bQuitToRun(false),
      m_bInputEnded(false),
      m_uNumPendingKey(0),
      m_uPipeLineLength(0),
      m_bPipeLineTooLong(false),
      m_bPipeAfterCarriageReturn(false)
{
    m_wszShownLine[0] = 0;
    m_szTitle[0] = 0;
    m_szSentTitle[0] = 0;
    m_acPipeLine[0] = 0;
    const int hOwnOutput = Kelto_PC_OpenNonBlockingOutput(m_hOutput);
    struct stat xOutput;
    if (hOwnOutput >= 0)
        m_hWrite = hOwnOutput;
    else
    {
        m_bOutputSocket = m_hOutput >= 0 && fstat(m_hOutput, &xOutput) == 0 && S_ISSOCK(xOutput.st_mode);
        m_uPolledPiece = m_bOutputSocket ? 0 : Kelto_PC_PolledOutputPiece(m_hOutput);
        if (m_uPolledPiece)
        {
            m_pxWriter = new Kelto_PC_OutputWriter(m_hOutput);
            if (!m_pxWriter->IsRunning())
            {
                delete m_pxWriter;
                m_pxWriter = nullptr;
            }
        }
    }

    const bool bInputValid = m_hInput >= 0;
    const bool bOutputValid = m_hOutput >= 0;
    m_bInputTerminal = bInputValid && isatty(m_hInput);
    m_bTerminal = m_bInputTerminal && bOutputValid && isatty(m_hOutput);
    // Only the window that changed the terminal's settings keeps (and puts back) the
    // ones from before; a second window on a terminal already raw leaves them alone.
    // A terminal whose foreground is another process group (started with "&") is
    // taken only once the server is brought to the foreground.
    if (m_bTerminal && s_iTermiosHandle < 0)
    {
        m_bOwnsTerminalSettings = true;
        if (!IsBackground(m_hInput))
        {
            m_bOwnsTerminalSettings = EnterRawMode(m_hInput);
            m_bRawActive = m_bOwnsTerminalSettings;
        }
        m_bTerminal = m_bOwnsTerminalSettings;
    }
    else
    {
        m_bTerminal = false;
    }
    if (m_bRawActive && s_iTitleHandle < 0)
    {
        WriteBytes(TITLE_PUSH, sizeof(TITLE_PUSH) - 1);
        s_iTitlePiece = static_cast<sig_atomic_t>(m_uPolledPiece);
        s_iTitleHandle = m_hWrite;
    }
    ++s_uNumWindows;
    // Every window notes a fatal signal in its mirror; only a terminal's has settings to put back.
    InstallHandlers();
    m_bSharesStandardError = Kelto_PC_StandardError_ShareWith(this, m_hOutput);

    if (!bInputValid && !bOutputValid)
    {
        KELTO_ASSERT(false, "");
        return;
    }
    char szTitle[KELTO_CONSOLE_WINDOW_TITLE_LENGTH];
    Kelto_PrintfToBfr(szTitle, "%s : %s", sizeof(szTitle), true, szName ? szName : "",
                      Kelto_PC_GetBuildTimeStamp());
    SetTitle(szTitle);
    // The screen stays as it was, the build's or the shell's lines above the prompt: the
    // operator's "Clear" blanks it.
    if (m_bRawActive)
    {
        m_uCursorRow = 0;
        RefreshInputLine(false, false);
    }
}

Kelto_PC_ConsoleWindowIO::~Kelto_PC_ConsoleWindowIO()
{
    TakeStandardErrorLines(false);
    if (m_bRawActive)
        EraseInputLine();
    // The writer thread puts the title back after the last lines: nothing else writes there.
    if (m_pxWriter && m_bOwnsTerminalSettings && s_iTitleHandle == m_hWrite)
    {
        s_iTitleHandle = -1;
        WriteBytes(TITLE_POP, sizeof(TITLE_POP) - 1);
    }
    // The last lines ("Bye!") for a reader that reads, a short while at most for one that does not.
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(KELTO_PC_EXIT_FLUSH_MILLISECONDS);
    while (!FlushPending() && std::chrono::steady_clock::now() < xEnd)
    {
        pollfd xPoll = {m_hWrite, POLLOUT, 0};
        if (m_pxWriter)
            m_pxWriter->WaitUntilIdle(10);
        else
            poll(&xPoll, 1, 10);
    }
    delete m_pxWriter;
    m_pxWriter = nullptr;
    if (m_bOwnsTerminalSettings)
        RestoreTerminal();
    if (m_hWrite != m_hOutput && m_hWrite >= 0)
    {
        if (s_iTitleHandle == m_hWrite)
            s_iTitleHandle = -1;
        close(m_hWrite);
    }
    if (m_bSharesStandardError)
        Kelto_PC_StandardError_Unshare(this);
    if (s_uNumWindows && --s_uNumWindows == 0)
    {
        RemoveHandlers();
        const int iFatalNote = s_iFatalNoteHandle;
        s_iFatalNoteHandle = -1;
        // (-2 was a failed open: nothing to close.)
        if (iFatalNote >= 0)
            close(iFatalNote);
    }
}

void Kelto_PC_ConsoleWindowIO::SetTitle(const char* szTitle)
{
    Kelto_StringUtil::Copy(m_szTitle, szTitle ? szTitle : "", sizeof(m_szTitle));
    if (!m_bRawActive || Kelto_StringUtil::Compare(m_szTitle, m_szSentTitle, false) == 0)
        return;
    // Only the newest title matters: one that cannot go now is sent once the reader caught up.
    m_bTitleOwed = true;
    if (m_uPendingLength == 0)
        SendTitle();
}

void Kelto_PC_ConsoleWindowIO::SendTitle()
{
    char acSequence[KELTO_CONSOLE_WINDOW_TITLE_CAPACITY + 8];
    if (WriteBytes(acSequence, Kelto_PC_MakeTitleSequence(m_szTitle, acSequence, sizeof(acSequence))))
    {
        Kelto_StringUtil::Copy(m_szSentTitle, m_szTitle, sizeof(m_szSentTitle));
        m_bTitleOwed = false;
    }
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
    CatchUp();
    // Each request runs "quit" once: the console updates more than once in some frames, and
    // the application keeps the quit it asked for until the frame loop ends.
    if (s_iQuitSignal)
    {
        s_iQuitSignal = 0;
        ReportQuitSignal();
        m_bQuitRequested = true;
        m_bQuitToRun = true;
    }
    if (m_bQuitToRun)
    {
        m_bQuitToRun = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(u"quit", nullptr, nullptr);
    }
}

void Kelto_PC_ConsoleWindowIO::Render()
{
    CatchUp();
    RefreshInputLine(true, true);
}

void Kelto_PC_ConsoleWindowIO::CatchUp()
{
    TakeStandardErrorLines(true);
    if (!FlushPending())
        return;
    if (m_uDroppedLines)
    {
        char acNote[128];
        // On a terminal the prompt's line goes first; a pipe gets the plain line.
        const int iLength = Kelto_PrintfToBfr(
            acNote, "%s(%u console lines not shown: the output was not read; see dedicated_console.txt)\n",
            sizeof(acNote), true, m_bRawActive ? "\r\033[J" : "", m_uDroppedLines);
        if (iLength > 0 && WriteBytes(acNote, static_cast<u32>(iLength)))
        {
            m_uDroppedLines = 0;
            m_bRedrawOwed = true;
        }
    }
    if (m_uDroppedReportLines)
    {
        char acNote[128];
        const int iLength = Kelto_PrintfToBfr(
            acNote, "%s(%u report lines not shown: the output was not read; see Assert!.txt)\n", sizeof(acNote),
            true, m_bRawActive ? "\r\033[J" : "", m_uDroppedReportLines);
        if (iLength > 0 && WriteBytes(acNote, static_cast<u32>(iLength)))
        {
            m_uDroppedReportLines = 0;
            m_bRedrawOwed = true;
        }
    }
    if (m_bRedrawOwed && m_bRawActive && m_uPendingLength == 0)
    {
        m_bRedrawOwed = false;
        m_uCursorRow = 0;
        RefreshInputLine(false, false);
    }
    if (m_bTitleOwed && m_bRawActive && m_uPendingLength == 0)
        SendTitle();
}

bool Kelto_PC_ConsoleWindowIO::FollowForeground()
{
    const bool bBackground = m_bInputTerminal && isatty(m_hInput) && IsBackground(m_hInput);
    if (!m_bTerminal)
        return !bBackground;
    if (bBackground)
    {
        // Sent to the background: the shell has the terminal and its own settings
        // back; nothing of ours is drawn until the server is in front again.
        if (m_bRawActive)
        {
            m_bRawActive = false;
            s_iTermiosHandle = -1;
            m_uNumPendingKey = 0;
            // The shell may set a title of its own meanwhile: ours goes again in front.
            m_szSentTitle[0] = 0;
        }
        return false;
    }
    if (!m_bRawActive)
    {
        if (!EnterRawMode(m_hInput))
            return false;
        m_bRawActive = true;
        if (s_iTitleHandle < 0)
        {
            WriteBytes(TITLE_PUSH, sizeof(TITLE_PUSH) - 1);
            s_iTitlePiece = static_cast<sig_atomic_t>(m_uPolledPiece);
            s_iTitleHandle = m_hWrite;
        }
        SetTitle(m_szTitle);
        m_uCursorRow = 0;
        RefreshInputLine(false, false);
    }
    return true;
}

void Kelto_PC_ConsoleWindowIO::ProcessKeyInput(KeyCallback pfnCallback)
{
    if (m_hInput < 0 || m_bInputEnded || !pfnCallback)
        return;
    if (!FollowForeground())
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

        const u32 uPending = m_bRawActive ? m_uNumPendingKey : 0;
        std::memcpy(aucBuffer, m_aucPendingKey, uPending);
        const ssize_t iBytes = read(m_hInput, aucBuffer + uPending, READ_SIZE);
        if (iBytes < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (iBytes <= 0)
        {
            // The end of piped input leaves the server running; a last line without
            // its line feed still counts.
            m_bInputEnded = true;
            if (!m_bTerminal && (m_uPipeLineLength || m_bPipeLineTooLong))
                RunPipeLine(pfnCallback);
            break;
        }
        m_uNumPendingKey = 0;
        if (m_bRawActive)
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
            m_bQuitToRun = true;
            ++i;
        }
        else if (uc == 0x15)
        {
            // Ctrl+U, a terminal's "kill line": the console's Escape empties the input line.
            uKey = KELTO_CONSOLE_KEY_ESCAPE;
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
                uKey = TextCharacter(uCode);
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
        // A line ends at a line feed, a carriage return, or both together.
        const bool bLineFeedOfPair = m_bPipeAfterCarriageReturn && uc == '\n';
        m_bPipeAfterCarriageReturn = uc == '\r';
        if (bLineFeedOfPair)
            continue;
        if (uc == '\n' || uc == '\r')
        {
            RunPipeLine(pfnCallback);
            continue;
        }
        if (m_uPipeLineLength + 1 < sizeof(m_acPipeLine))
            m_acPipeLine[m_uPipeLineLength++] = uc == '\t' ? ' ' : static_cast<char>(uc);
        else
            m_bPipeLineTooLong = true;
    }
}

void Kelto_PC_ConsoleWindowIO::RunPipeLine(KeyCallback pfnCallback)
{
    m_acPipeLine[m_uPipeLineLength] = 0;
    m_uPipeLineLength = 0;
    bool bTooLong = m_bPipeLineTooLong;
    m_bPipeLineTooLong = false;
    // The characters of the line as text: controls pass nothing, as from the keyboard.
    Kelto_UnicodeChar awcLine[KELTO_CONSOLE_WINDOW_PIPE_LINE_BYTES];
    Kelto_StringUtil::UTF8ToWide(m_acPipeLine, awcLine, KELTO_ARRAY_SIZE(awcLine));
    awcLine[KELTO_ARRAY_SIZE(awcLine) - 1] = 0;
    u32 uTyped = 0;
    for (const Kelto_UnicodeChar* pwc = awcLine; *pwc; ++pwc)
    {
        if (IsKeyCharacter(*pwc))
            awcLine[uTyped++] = TextCharacter(*pwc);
    }
    awcLine[uTyped] = 0;
    // A line that does not fit the console's input line is refused whole: cut
    // short, it would run a command the operator never wrote.
    if (bTooLong || uTyped >= KELTO_CONSOLE_WINDOW_LINE_LENGTH)
    {
        Kelto_CommandConsole::Printf_Wide(u"Input line too long. Max length %d. Ignoring command %s.",
                                          static_cast<int>(KELTO_CONSOLE_WINDOW_LINE_LENGTH - 1), awcLine);
        return;
    }
    // A piped line is typed as it stands and entered: the same road as the keys of a terminal.
    for (u32 u = 0; u < uTyped; ++u)
        pfnCallback(awcLine[u]);
    pfnCallback(KELTO_CONSOLE_KEY_ENTER);
}

bool Kelto_PC_ConsoleWindowIO::FlushPending()
{
    while (m_uPendingLength)
    {
        // A socket (a service manager's journal) is sent to without waiting, its description left as it is.
        // The inherited description of a pipe or terminal this user could not open again blocks:
        // only the writer thread writes there (or, without one, only what fits is offered).
        const ssize_t iWritten =
            m_bOutputSocket ? send(m_hWrite, m_acPending, m_uPendingLength, MSG_DONTWAIT | MSG_NOSIGNAL)
            : m_pxWriter    ? m_pxWriter->Offer(m_acPending, m_uPendingLength)
            : m_uPolledPiece ? Kelto_PC_WriteWhatFits(m_hWrite, m_uPolledPiece, m_acPending, m_uPendingLength)
                             : write(m_hWrite, m_acPending, m_uPendingLength);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (iWritten <= 0)
        {
            // A reader that went away (a closed pipe) takes nothing more: the mirror has it all.
            m_uPendingLength = 0;
            break;
        }
        std::memmove(m_acPending, m_acPending + iWritten, m_uPendingLength - static_cast<u32>(iWritten));
        m_uPendingLength -= static_cast<u32>(iWritten);
    }
    // What the writer thread holds has not reached the reader yet either.
    return !m_pxWriter || m_pxWriter->IsIdle();
}

bool Kelto_PC_ConsoleWindowIO::WriteBytes(const char* pcBytes, u32 uLength)
{
    if (m_hOutput < 0 || m_hWrite < 0)
        return false;
    // A piece goes whole or not at all, behind what waits: the terminal never gets half
    // an escape sequence, and the bytes keep their order.
    if (uLength > sizeof(m_acPending) - m_uPendingLength)
    {
        FlushPending();
        if (uLength > sizeof(m_acPending) - m_uPendingLength)
        {
            m_bRedrawOwed = true;
            return false;
        }
    }
    std::memcpy(m_acPending + m_uPendingLength, pcBytes, uLength);
    m_uPendingLength += uLength;
    FlushPending();
    return true;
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
    if (!WriteBytes(acBytes, uLength) && bNewLine)
        ++m_uDroppedLines;
}

u32 Kelto_PC_ConsoleWindowIO::GetColumns() const
{
    winsize xSize;
    if (ioctl(m_hOutput, TIOCGWINSZ, &xSize) != 0 || xSize.ws_col == 0)
        return DEFAULT_COLUMNS;
    // Room for the prompt and one wide character.
    return xSize.ws_col < PROMPT_LENGTH + 2 ? PROMPT_LENGTH + 2 : xSize.ws_col;
}

void Kelto_PC_ConsoleWindowIO::EraseInputLine()
{
    if (!m_bRawActive || m_hInput < 0 || m_hOutput < 0)
        return;
    // Up to the prompt's row, to its start, and everything from there on blank:
    // a line longer than the terminal is wide takes more than one row.
    char acErase[32];
    u32 uLength = 0;
    if (m_uCursorRow > 0)
        uLength = static_cast<u32>(Kelto_PrintfToBfr(acErase, "\033[%uA", sizeof(acErase), true, m_uCursorRow));
    acErase[uLength++] = '\r';
    acErase[uLength++] = '\033';
    acErase[uLength++] = '[';
    acErase[uLength++] = 'J';
    WriteBytes(acErase, uLength);
    m_uCursorRow = 0;
}

void Kelto_PC_ConsoleWindowIO::PlaceCursor(u32 uFromRow, u32 uColumns, u32 uCursor)
{
    u32 uRow = 0;
    u32 uColumn = 0;
    LayOut(m_wszShownLine, uCursor, uColumns, false, &uRow, &uColumn);
    char acMove[48];
    u32 uLength = 0;
    if (uRow < uFromRow)
        uLength = static_cast<u32>(Kelto_PrintfToBfr(acMove, "\033[%uA", sizeof(acMove), true, uFromRow - uRow));
    else if (uRow > uFromRow)
        uLength = static_cast<u32>(Kelto_PrintfToBfr(acMove, "\033[%uB", sizeof(acMove), true, uRow - uFromRow));
    acMove[uLength++] = '\r';
    // A move right by 0 moves by 1 on most terminals.
    if (uColumn > 0)
        uLength += static_cast<u32>(
            Kelto_PrintfToBfr(acMove + uLength, "\033[%uC", sizeof(acMove) - uLength, true, uColumn));
    WriteBytes(acMove, uLength);
    m_uCursorRow = uRow;
}

void Kelto_PC_ConsoleWindowIO::RefreshInputLine(bool bOnlyIfChanged, bool bEraseFirst)
{
    if (!m_bRawActive)
        return;
    const Kelto_UnicodeChar* wszLine = nullptr;
    u32 uCursor = 0;
    Kelto_CommandConsole::GetInputLine(&wszLine, &uCursor);
    if (!wszLine)
        wszLine = u"";
    const u32 uColumns = GetColumns();
    bool bRedrawn = false;
    if (!bOnlyIfChanged || uColumns != m_uShownColumns || Kelto_StringUtil::Compare(wszLine, m_wszShownLine, false) != 0)
    {
        if (bEraseFirst)
            EraseInputLine();
        Kelto_StringUtil::Copy_Wide(m_wszShownLine, wszLine, KELTO_ARRAY_SIZE(m_wszShownLine));
        m_uShownColumns = uColumns;
        WriteBytes(PROMPT, PROMPT_LENGTH);
        WriteText(m_wszShownLine, false);
        // Where the text left the terminal's cursor. A text that ends exactly at
        // the right edge leaves it there until the next character: a line break
        // makes the position certain.
        u32 uEndRow = 0;
        u32 uEndColumn = 0;
        LayOut(m_wszShownLine, Kelto_StringUtil::Length_Wide(m_wszShownLine), uColumns, true, &uEndRow, &uEndColumn);
        if (uEndColumn >= uColumns)
        {
            WriteBytes("\r\n", 2);
            ++uEndRow;
        }
        m_uCursorRow = uEndRow;
        bRedrawn = true;
    }
    if (bOnlyIfChanged && !bRedrawn && uCursor == m_uShownCursor)
        return;
    m_uShownCursor = uCursor;
    PlaceCursor(m_uCursorRow, uColumns, uCursor);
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
    // Each line with its time of day, so that a line found alone can be placed.
    const time_t xNow = time(nullptr);
    struct tm xLocal;
    if (xNow != s_xLastMirroredSecond && localtime_r(&xNow, &xLocal))
    {
        s_xLastMirroredSecond = xNow;
        strftime(s_szLastMirroredTime, sizeof(s_szLastMirroredTime), "%H:%M:%S", &xLocal);
    }
    // In UTF-8, as the terminal shows it.
    char acLine[KELTO_CONSOLE_WINDOW_LINE_LENGTH * 3 + 1];
    Kelto_StringUtil::WideToUTF8(wszLine ? wszLine : u"", acLine, sizeof(acLine));
    Kelto_LogFile_Printf(MIRROR_PATH, "  %s %s\n", s_szLastMirroredTime, acLine);
    if (s_iFatalNoteHandle == -1)
    {
        // Opened once the log file manager has made the file, for the fatal-signal note
        // (-2: it could not be, and is not tried again).
        char acPath[KELTO_LOGFILE_MAX_PATH];
        const int iHandle = open(Kelto_LogFile_RedirectPath(MIRROR_PATH, acPath, sizeof(acPath)),
                                 O_WRONLY | O_APPEND | O_CLOEXEC);
        s_iFatalNoteHandle = iHandle >= 0 ? iHandle : -2;
    }
}

void Kelto_PC_ConsoleWindowIO::TakeStandardErrorLines(bool bRedraw)
{
    if (!m_bSharesStandardError)
    {
        Kelto_PC_StandardError_Flush();
        return;
    }
    m_uDroppedReportLines += Kelto_PC_StandardError_TakeDroppedLines();
    char acLines[KELTO_PC_STANDARD_ERROR_QUEUE_BYTES];
    const u32 uLength = Kelto_PC_StandardError_TakeLines(acLines, sizeof(acLines));
    if (uLength == 0)
        return;
    if (bRedraw)
        EraseInputLine();
    for (u32 uStart = 0; uStart < uLength;)
    {
        u32 uEnd = uStart;
        while (acLines[uEnd] != '\n')
            ++uEnd;
        if (!WriteBytes(acLines + uStart, uEnd + 1 - uStart))
            ++m_uDroppedReportLines;
        uStart = uEnd + 1;
    }
    if (bRedraw)
        RefreshInputLine(false, false);
}

void Kelto_PC_ConsoleWindowIO::OutputLine(const Kelto_UnicodeChar* wszLine)
{
    // Lines carry outside text (file lines, names): no escape sequence of theirs
    // may reach the terminal or the mirror.
    Kelto_UnicodeChar awcLine[KELTO_CONSOLE_WINDOW_LINE_LENGTH];
    Kelto_StringUtil::Copy_Wide(awcLine, wszLine ? wszLine : u"", KELTO_ARRAY_SIZE(awcLine));
    Kelto_StringUtil::ReplaceControlCharacters_Wide(awcLine);
    EraseInputLine();
    TakeStandardErrorLines(false);
    WriteText(awcLine, true);
    MirrorLine(awcLine);
    RefreshInputLine(false, false);
}

void Kelto_PC_ConsoleWindowIO::Clear()
{
    if (!m_bRawActive)
        return;
    // The whole screen blank, the prompt at the top left.
    static const char s_acClear[] = "\033[H\033[2J";
    WriteBytes(s_acClear, sizeof(s_acClear) - 1);
    m_uCursorRow = 0;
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
