#ifndef KELTO_CFGFILEREADER_H
#define KELTO_CFGFILEREADER_H

// Configuration files: plain text files of console lines. ExecFile loads one,
// splits every line into a name and a value, reports on the console and runs
// each line through the console executor as if it had been typed, with every
// access right. Reading the file is the platform's part (Open, ReadLine, Close).
//
// A file is outside input: a line that is too long, not UTF-8 or holds a 0
// byte is refused whole with a console line (nothing of it runs), control
// characters become U+FFFD, and a file over MAX_FILE_BYTES is not loaded.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

class Kelto_CfgFileReader
{
public:
    // One line read: the raw text with the comment and trailing white space
    // removed (leading white space kept), its name (first field) and value (the
    // rest, empty when none).
    // What Execute does with a line: run it, or report why it does not.
    enum LineState : u8
    {
        LINE_RUN = 0,
        LINE_TOO_LONG = 1,
        LINE_NOT_UTF8 = 2,
        // A 0 byte: the file ends here, the lines before it run.
        LINE_ZERO_BYTE = 3,
        // An odd number of double quotes before any comment: an operator's typo, not run.
        LINE_UNMATCHED_QUOTE = 4,
    };

    struct Line
    {
        Line(const Kelto_UnicodeChar* wszRawLine, const Kelto_UnicodeChar* wszName, const Kelto_UnicodeChar* wszValue,
             u32 uLineNumber, LineState eState = LINE_RUN);
        ~Line();

        Kelto_UnicodeChar* m_wszRawLine;
        Kelto_UnicodeChar* m_wszName;
        Kelto_UnicodeChar* m_wszValue;
        u32 m_uLineNumber;
        // A lookup found this line; used lines are not run.
        bool m_bUsed;
        LineState m_eState;
        Line* m_pxNext;

    private:
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
    };

    enum ReadResult
    {
        READ_LINE = 0,
        READ_END_OF_FILE = 1,
        READ_ERROR = 2,
        // The buffer holds the start of a line longer than it; the rest was read past.
        READ_LINE_TOO_LONG = 3,
        // The buffer holds the line's bytes to be shown, not run: printable ASCII as it is, every
        // other byte as \xNN.
        READ_LINE_NOT_UTF8 = 4,
        // A 0 character: the file ends there and the partial line is dropped.
        READ_ZERO_BYTE = 5,
    };

    // Why Open refused a file.
    enum OpenRefusal
    {
        OPEN_REFUSED_NOT_FOUND = 0,
        OPEN_REFUSED_TOO_LARGE = 1,
    };

    enum LookupResult : u32
    {
        LOOKUP_FOUND = 0,
        LOOKUP_NOT_FOUND = 1,
        LOOKUP_NOT_CONVERTED = 2,
    };

    // Raw lines are read into this many characters, terminator included.
    static const u32 RAW_LINE_LENGTH = 512;
    // Lines of this many characters or more are reported and not run.
    static const u32 MAX_RUN_LINE_LENGTH = 128;
    // Larger files are not loaded: every line is kept until the file has run,
    // so the size bounds the memory and the time one "Exec" can take.
    static const u32 MAX_FILE_BYTES = KELTO_COMMAND_CONSOLE_MAX_FILE_BYTES;

    Kelto_CfgFileReader();
    virtual ~Kelto_CfgFileReader();

    virtual bool Open(const Kelto_UnicodeChar* wszFileName) = 0;
    virtual int ReadLine(Kelto_UnicodeChar* wszBuffer, u32 uBufferSize) = 0;
    virtual void Close() = 0;
    virtual bool Parse();
    // Runs every line not used by a lookup; always true. A line whose name is unknown is
    // reported with the file's name (wszFileName, or "" when null) and its line number.
    virtual bool Execute();
    bool Execute(const Kelto_UnicodeChar* wszFileName);

    // Load, parse and run one file.
    static bool ExecFile(const Kelto_UnicodeChar* wszFileName);

    // Typed lookups by name (case-insensitive, first match in file order).
    u32 GetBool(const Kelto_UnicodeChar* wszName, bool* pbValue, u32* puLineNumber = nullptr);
    u32 GetFloat(const Kelto_UnicodeChar* wszName, float* pfValue, u32* puLineNumber = nullptr);
    u32 GetInt(const Kelto_UnicodeChar* wszName, int* piValue, u32* puLineNumber = nullptr);
    u32 GetString(const Kelto_UnicodeChar* wszName, const Kelto_UnicodeChar** pwszValue, u32* puLineNumber = nullptr);

    const Line* GetFirstLine() const { return m_pxLines; }
    OpenRefusal GetOpenRefusal() const { return m_eOpenRefusal; }

protected:
    void FreeLines();

    Line* m_pxLines;
    Line* m_pxCurrent;
    // Set by Open when it returns false.
    OpenRefusal m_eOpenRefusal;

private:
    Kelto_CfgFileReader(const Kelto_CfgFileReader&) = delete;
    Kelto_CfgFileReader& operator=(const Kelto_CfgFileReader&) = delete;

    Line* FindLine(const Kelto_UnicodeChar* wszName, u32* puLineNumber);
};

// The platform's reader, or null.
Kelto_CfgFileReader* Platform_CreateCfgFileReader();

// Platform hooks of downloadable content.
void Platform_DLC_Initialise();
void Platform_DLC_Shutdown();
void Platform_DLC_LoadFileLists();
void Platform_DLC_OpenStore();
void Platform_DLC_Reset();

#endif
