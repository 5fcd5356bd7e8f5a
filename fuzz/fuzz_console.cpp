// Console lines from outside. The first byte chooses the way in:
// even: the rest is piped into the console window (the server's stdin when it is not a
//       terminal) and the console's frame step reads and runs it; piped text is text, so no
//       more commands may run than it has line ends;
// odd:  the rest is taken as 16-bit characters, split at line feeds, and each line goes to
//       the line executor directly, alternately echoed into the history and run with all
//       access, then recalled and edited through the console's keys.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/interface/kelto_commandconsole_io.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"

namespace
{

int s_iPipeWrite = -1;

void WriteSeeds()
{
    kelto_fuzz::WriteTextSeeds("FzInt 12\nFz.Float 0.25\nhelp FzBool\nFzString \"two words\"\nFz.String abc\n"
                               "FzVoid\nFz.Int\nFzUInt -1\nFzWString \xc3\xa9t\xc3\xa9\n// comment\n",
                               "piped", "lines");
    // A piped line longer than the window's line buffer.
    const std::string sLong = "FzInt " + std::string(700, '7') + "\nFzVoid\n";
    kelto_fuzz::WriteTextSeeds(sLong.c_str(), "long_line", "long_line_wide");
}

void Pipe(const uint8_t* pucData, size_t uSize)
{
    u32 uLineEnds = 1;  // the one added below
    for (size_t u = 0; u < uSize; ++u)
        uLineEnds += (pucData[u] == '\n' || pucData[u] == '\r') ? 1 : 0;
    kelto_fuzz::CommandRuns() = 0;
    // The pipe holds 64 KiB; the console reads it between the writes.
    size_t uAt = 0;
    for (u32 uRound = 0; uRound < 64 && uAt < uSize; ++uRound)
    {
        const size_t uPiece = uSize - uAt < 4096 ? uSize - uAt : 4096;
        const ssize_t iWritten = write(s_iPipeWrite, pucData + uAt, uPiece);
        if (iWritten > 0)
            uAt += (size_t)iWritten;
        Kelto_CommandConsole::Update();
    }
    // A line left unfinished by this input ends here, so that inputs stay apart.
    const char cEnd = '\n';
    if (write(s_iPipeWrite, &cEnd, 1) == 1)
        Kelto_CommandConsole::Update();
    if (kelto_fuzz::CommandRuns() > uLineEnds)
    {
        std::fprintf(stderr, "%u commands ran from %u piped lines\n", kelto_fuzz::CommandRuns(), uLineEnds);
        __builtin_trap();
    }
}

void Execute(const uint8_t* pucData, size_t uSize)
{
    std::vector<Kelto_UnicodeChar> awLine;
    u32 uLines = 0;
    for (size_t u = 0; u + 1 < uSize && uLines < 64; u += 2)
    {
        const Kelto_UnicodeChar w = (Kelto_UnicodeChar)(pucData[u] | (pucData[u + 1] << 8));
        if (w != u'\n' && u + 3 < uSize)
        {
            awLine.push_back(w);
            continue;
        }
        awLine.push_back(0);
        bool bResult = false;
        if (uLines & 1)
            Kelto_CommandConsole::ExecuteLineAllAccess(awLine.data(), &bResult, nullptr);
        else
            Kelto_CommandConsole::ExecuteLine(awLine.data(), true, true, &bResult, nullptr,
                                              KELTO_CONSOLE_CALLER_ALL);
        awLine.clear();
        ++uLines;
    }
    // Recall, edit and complete what the history now holds.
    static const u16 s_auKeys[] = {KELTO_CONSOLE_KEY_UP, KELTO_CONSOLE_KEY_UP, KELTO_CONSOLE_KEY_LEFT, 'x',
                                   KELTO_CONSOLE_KEY_TAB, KELTO_CONSOLE_KEY_DOWN, KELTO_CONSOLE_KEY_BACKSPACE,
                                   KELTO_CONSOLE_KEY_ENTER};
    for (u16 uKey : s_auKeys)
        Kelto_CommandConsole::OnKeyCode(uKey);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
        return 0;
    fcntl(aiPipe[1], F_SETFL, O_NONBLOCK);
    s_iPipeWrite = aiPipe[1];
    kelto_fuzz::StartConsole(aiPipe[0]);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    if (pucData[0] & 1)
        Execute(pucData + 1, uSize - 1);
    else
        Pipe(pucData + 1, uSize - 1);
    return 0;
}
