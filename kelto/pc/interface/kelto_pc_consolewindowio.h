#ifndef KELTO_PC_CONSOLEWINDOWIO_H
#define KELTO_PC_CONSOLEWINDOWIO_H

// The command console's input and output on the dedicated server: the terminal.
// Every output line is written to the output and appended to
// "logfiles\dedicated_console.txt" under a header per frame.
//
// On a terminal (input and output both TTYs) keys are read raw, one at a time,
// and the input line is drawn after the prompt "> " below the output; Ctrl+C
// typed there runs the console line "quit". Otherwise (a pipe, a file, a
// service) input is read line by line as it arrives, without blocking, and
// the end of the input leaves the server running. SIGINT, SIGTERM and SIGHUP
// run "quit" in either form, each unless it was ignored when the first window
// was made (nohup ignores SIGHUP; a shell's background job, SIGINT); the console's line
// before that "quit" names the signal and the process that sent it ("Quit asked by signal
// SIGTERM (termination) from process 4242 (timeout)."). The terminal's settings and its title are
// restored on every exit. Started in the background, the server leaves the
// terminal alone (no raw mode, no reads, no prompt) until it is brought to the
// foreground.
//
// Output to a terminal, a pipe or a socket (a journal) never waits for its reader: it
// goes through a description of its own opened non-blocking, a send that does not
// wait, or, where the output cannot be opened again (another user's), a thread of its own
// that alone writes to the inherited description (the shell's stays as it was), what
// the reader has not taken yet waits in a bounded buffer that each frame offers
// again, lines that do not fit are dropped and counted (the mirror file keeps
// them), and the title is sent only when it changed and nothing waits before it.
// When standard error is the same terminal or pipe, its lines (the assertion
// reports' first lines) join this output between whole console lines, on the
// same terms (kelto_pc_standarderror.h).
//
// A fatal signal (a crash, SIGQUIT, SIGABRT) writes its name to the mirror file
// and to standard error before it takes its previous course, so that the logs of
// a run that ended that way say so.

#include <cstdarg>

#include "kelto/independent/interface/kelto_commandconsole_io.h"

class Kelto_PC_OutputWriter;

static const u32 KELTO_CONSOLE_WINDOW_LINE_LENGTH = 128;
// The first title (name and build stamp) is cut to this; a title set later may be longer.
static const u32 KELTO_CONSOLE_WINDOW_TITLE_LENGTH = 64;
static const u32 KELTO_CONSOLE_WINDOW_TITLE_CAPACITY = 256;
// Bytes of one line of piped input kept; the console's input line holds 127 characters.
static const u32 KELTO_CONSOLE_WINDOW_PIPE_LINE_BYTES = 512;
// Output the terminal has not read yet that is kept for it: a few hundred lines.
static const u32 KELTO_CONSOLE_WINDOW_PENDING_BYTES = 32768;

// The build's time stamp, the executable's link time (its file's): time of day, a comma and a
// blank, then the date as month abbreviation, day and year.
const char* Kelto_PC_GetBuildTimeStamp();

// The terminal's title-setting sequence (operating system command 0) for the
// text, cut to fit. Control characters become '?': a title may carry names
// typed by players, and a control character would end the sequence early and
// reach the terminal as a command. Returns the bytes written.
u32 Kelto_PC_MakeTitleSequence(const char* szTitle, char* pcSequence, u32 uSize);

// Terminal columns a character takes: 2 for East Asian wide and full-width
// characters, 0 for combining marks, 1 for the rest.
u32 Kelto_PC_CharacterColumns(u32 uCodePoint);

class Kelto_PC_ConsoleWindowIO : public Kelto_CommandConsole_IO
{
public:
    explicit Kelto_PC_ConsoleWindowIO(const char* szName, int iInputHandle = 0, int iOutputHandle = 1);
    ~Kelto_PC_ConsoleWindowIO() override;

    void Reset() override {}
    void Update() override;
    void Render() override;
    bool CanRaise() override { return false; }
    void SetDown(bool, bool) override {}
    void ShowRecentLines(u32, bool) override {}
    bool HasKeyInput() override { return true; }
    void ProcessKeyInput(KeyCallback pfnCallback) override;
    bool HasOwnOutput() override { return true; }
    void OutputLine(const Kelto_UnicodeChar* wszLine) override;
    void Clear() override;
    void Scroll(bool, bool) override {}
    void SetFontScale(float) override {}
    float GetFontScale() override { return 0.0f; }
    void SetBorder(float) override {}
    float GetBorder() override { return 0.0f; }
    void SetBackgroundTexture(int) override {}
    void SetBackgroundColour(u32) override {}
    bool SetFont(int) override { return false; }
    void SetFontByName(const char*) override {}
    const Kelto_UnicodeChar* FitLine(const Kelto_UnicodeChar* wszText) override;
    float GetHeight() override { return 0.0f; }
    u32 GetFirstLineToDisplay() override { return 0; }
    void SetFirstLineToDisplay(u32) override {}

    virtual void PrintfAt(int iX, int iY, const char* szFormat, ...);
    virtual void VPrintfAt(int iX, int iY, const char* szFormat, va_list xArgs);
    virtual void PrintAt(int iX, int iY, const char* szText);
    static void PrintfAtCursor(int iX, int iY, const char* szFormat, ...);

    // The window's title line as last set (also sent to a terminal as its title).
    const char* GetTitle() const { return m_szTitle; }
    void SetTitle(const char* szTitle);
    bool IsTerminal() const { return m_bTerminal; }
    bool IsQuitRequested() const { return m_bQuitRequested; }
    bool HasInputEnded() const { return m_bInputEnded; }

    // Set by a hang-up of the terminal (which also runs "quit").
    static bool IsCloseRequested();
    // Raw key input and the prompt are on: a terminal whose foreground this process is.
    bool IsTerminalActive() const { return m_bRawActive; }
    // Output bytes that wait for the reader, and the lines dropped since it last read them all.
    u32 GetPendingOutputBytes() const { return m_uPendingLength; }
    u32 GetDroppedLines() const { return m_uDroppedLines; }
    // Standard error's lines this output took in its stead, and those it dropped since its reader last read.
    bool SharesStandardError() const { return m_bSharesStandardError; }
    u32 GetDroppedReportLines() const { return m_uDroppedReportLines; }

private:
    void WriteText(const Kelto_UnicodeChar* wszText, bool bNewLine);
    // Appends to what the reader is offered: false, with nothing kept, when it does not fit.
    bool WriteBytes(const char* pcBytes, u32 uLength);
    // Offers the waiting bytes again; true when none are left.
    bool FlushPending();
    // What was put off while the reader did not read: the dropped-lines note, the input line, the title.
    void CatchUp();
    void SendTitle();
    void EraseInputLine();
    void RefreshInputLine(bool bOnlyIfChanged, bool bEraseFirst);
    bool ProcessTerminalBytes(const unsigned char* pcBytes, u32 uLength, KeyCallback pfnCallback);
    void ProcessPipeBytes(const unsigned char* pcBytes, u32 uLength, KeyCallback pfnCallback);
    void RunPipeLine(KeyCallback pfnCallback);
    void MirrorLine(const Kelto_UnicodeChar* wszLine);
    // Standard error's waiting lines into this output, whole or dropped and counted (when
    // it shares it); with bRedraw the input line is drawn again below them.
    void TakeStandardErrorLines(bool bRedraw);
    // Takes the terminal (raw mode, title, prompt) once this process is in its
    // foreground, and lets it go while it is not. False while it must not be read.
    bool FollowForeground();
    u32 GetColumns() const;
    void PlaceCursor(u32 uFromRow, u32 uColumns, u32 uCursor);
    int m_hInput;
    int m_hOutput;
    // The output's own non-blocking description (m_hOutput itself for a file, or when none could be opened).
    int m_hWrite;
    // The output is a socket: written to with a send that never waits.
    bool m_bOutputSocket;
    // The output is the inherited blocking description of a pipe or a terminal: the most one
    // write offers once it has room (0 otherwise).
    u32 m_uPolledPiece;
    // For that description, the thread that writes to it (none when it could not be started).
    Kelto_PC_OutputWriter* m_pxWriter;
    char m_acPending[KELTO_CONSOLE_WINDOW_PENDING_BYTES];
    u32 m_uPendingLength;
    u32 m_uDroppedLines;
    bool m_bSharesStandardError;
    u32 m_uDroppedReportLines;
    // Something was dropped or put off: the input line is drawn again once the reader has caught up.
    bool m_bRedrawOwed;
    // The title last sent to the terminal, and whether a newer one waits.
    char m_szSentTitle[KELTO_CONSOLE_WINDOW_TITLE_CAPACITY];
    bool m_bTitleOwed;
    // The input handle was a terminal when the window was made; a pipe, a file or a
    // null device open there never becomes one, so only a terminal is asked again.
    bool m_bInputTerminal;
    bool m_bTerminal;
    bool m_bOwnsTerminalSettings;
    bool m_bRawActive;
    Kelto_UnicodeChar m_wszShownLine[KELTO_CONSOLE_WINDOW_LINE_LENGTH];
    u32 m_uShownCursor;
    // Terminal width the input line was drawn for, and the row (from the prompt's
    // row) the terminal's cursor stands on: a long line takes several rows.
    u32 m_uShownColumns;
    u32 m_uCursorRow;
    bool m_bQuitRequested;
    bool m_bQuitToRun;
    bool m_bInputEnded;
    char m_szTitle[KELTO_CONSOLE_WINDOW_TITLE_CAPACITY];
    // Bytes of an escape sequence or a UTF-8 character not complete yet.
    unsigned char m_aucPendingKey[8];
    u32 m_uNumPendingKey;
    // The piped line read so far, and whether it grew too long (the rest is dropped).
    char m_acPipeLine[KELTO_CONSOLE_WINDOW_PIPE_LINE_BYTES];
    u32 m_uPipeLineLength;
    bool m_bPipeLineTooLong;
    // The last piped byte ended a line with a carriage return: a line feed right after it ends nothing more.
    bool m_bPipeAfterCarriageReturn;
};

#endif
