#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "project/talmor/game/independent/core/talmor_core.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_cfgfilereader.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"
#include "kelto/pc/interface/kelto_pc_standarderror.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_other_user_terminal.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
std::vector<std::string>& ProbeCalls()
{
    static std::vector<std::string> s_asCalls;
    return s_asCalls;
}
bool ProbeCommand(const Kelto_UnicodeChar* wszParameter, bool bNoParameter, bool bHelp)
{
    if (!bHelp)
        ProbeCalls().push_back(bNoParameter ? std::string("<none>") : Kelto_ToUTF8(wszParameter));
    return true;
}

// The mirror's lines with their time of day ("  12:34:56 ") taken out; a line without one stays as it is.
std::string WithoutLineTimes(const std::string& rsLog)
{
    return std::regex_replace(rsLog, std::regex("(^|\r\n)  [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "), "$1  ");
}

std::string ReadAvailable(int iHandle)
{
    std::string sText;
    char acBuffer[4096];
    for (;;)
    {
        pollfd xPoll = {iHandle, POLLIN, 0};
        if (poll(&xPoll, 1, 0) <= 0 || !(xPoll.revents & POLLIN))
            break;
        const ssize_t iBytes = read(iHandle, acBuffer, sizeof(acBuffer));
        if (iBytes <= 0)
            break;
        sText.append(acBuffer, static_cast<size_t>(iBytes));
    }
    return sText;
}

// What the console writes as it runs its updates, read until szUntil has come (200 updates at
// most, uPauseMicroseconds apart).
std::string ReadWhileUpdating(int iHandle, const char* szUntil, u32 uPauseMicroseconds = 0)
{
    std::string sShown;
    for (u32 uRound = 0; uRound < 200 && sShown.find(szUntil) == std::string::npos; ++uRound)
    {
        sShown += ReadAvailable(iHandle);
        Kelto_CommandConsole::Update();
        if (uPauseMicroseconds)
            usleep(uPauseMicroseconds);
    }
    return sShown;
}

// Just enough of a terminal to see what the operator sees: printable UTF-8
// (by display width, wrapping as terminals do, with the pending wrap at the
// right edge), CR, LF, cursor up/down/right, erase to the end of the screen
// and of the row. Other sequences (title, title stack) are skipped.
class ScreenModel
{
public:
    ScreenModel(u32 uColumns, u32 uRows) : m_uColumns(uColumns), m_asRows(uRows, std::u32string(uColumns, U' ')) {}

    void Feed(const std::string& rsBytes)
    {
        for (size_t i = 0; i < rsBytes.size();)
        {
            const unsigned char uc = static_cast<unsigned char>(rsBytes[i]);
            if (uc == 0x1B && i + 1 < rsBytes.size() && rsBytes[i + 1] == ']')
            {
                i = rsBytes.find('\a', i);
                i = i == std::string::npos ? rsBytes.size() : i + 1;
                continue;
            }
            if (uc == 0x1B && i + 1 < rsBytes.size() && rsBytes[i + 1] == '[')
            {
                size_t j = i + 2;
                while (j < rsBytes.size() && ((rsBytes[j] >= '0' && rsBytes[j] <= '9') || rsBytes[j] == ';'))
                    ++j;
                const u32 uCount = j > i + 2 ? static_cast<u32>(std::atoi(rsBytes.c_str() + i + 2)) : 1u;
                Control(rsBytes[j], uCount);
                i = j + 1;
                continue;
            }
            if (uc == '\r' || uc == '\n')
            {
                m_bPendingWrap = false;
                if (uc == '\r')
                    m_uColumn = 0;
                else
                    ++m_uRow;
                ++i;
                continue;
            }
            u32 uCode = uc;
            u32 uLength = 1;
            if (uc >= 0xF0) { uCode = uc & 7; uLength = 4; }
            else if (uc >= 0xE0) { uCode = uc & 15; uLength = 3; }
            else if (uc >= 0xC0) { uCode = uc & 31; uLength = 2; }
            for (u32 k = 1; k < uLength; ++k)
                uCode = (uCode << 6) | (static_cast<unsigned char>(rsBytes[i + k]) & 0x3F);
            i += uLength;
            Put(uCode);
        }
    }
    // A row as text, trailing blanks cut.
    std::string Row(u32 uRow)
    {
        Grow(uRow);
        std::u32string s = m_asRows[uRow];
        s.erase(std::remove(s.begin(), s.end(), U'\0'), s.end());
        while (!s.empty() && s.back() == U' ')
            s.pop_back();
        std::string sOut;
        for (char32_t c : s)
        {
            char acBytes[8];
            const Kelto_UnicodeChar awc[2] = {static_cast<Kelto_UnicodeChar>(c), 0};
            Kelto_StringUtil::WideToUTF8(awc, acBytes, sizeof(acBytes));
            sOut += acBytes;
        }
        return sOut;
    }
    u32 m_uRow = 0;
    u32 m_uColumn = 0;

private:
    // Rows as far down as the cursor went; this terminal never scrolls.
    void Grow(u32 uRow)
    {
        while (m_asRows.size() <= uRow)
            m_asRows.push_back(std::u32string(m_uColumns, U' '));
    }
    void Control(char cFinal, u32 uCount)
    {
        m_bPendingWrap = false;
        switch (cFinal)
        {
        case 'A': m_uRow = m_uRow >= uCount ? m_uRow - uCount : 0; break;
        case 'B': m_uRow += uCount; break;
        case 'C': m_uColumn = std::min(m_uColumn + uCount, m_uColumns - 1); break;
        case 'J':
            Grow(m_uRow);
            for (u32 c = m_uColumn; c < m_uColumns; ++c)
                m_asRows[m_uRow][c] = U' ';
            for (u32 r = m_uRow + 1; r < m_asRows.size(); ++r)
                m_asRows[r] = std::u32string(m_uColumns, U' ');
            break;
        case 'K':
            Grow(m_uRow);
            for (u32 c = m_uColumn; c < m_uColumns; ++c)
                m_asRows[m_uRow][c] = U' ';
            break;
        default: break;
        }
    }
    void Put(u32 uCode)
    {
        const u32 uWidth = Kelto_PC_CharacterColumns(uCode);
        if (uWidth == 0)
            return;
        if (m_bPendingWrap || m_uColumn + uWidth > m_uColumns)
        {
            m_bPendingWrap = false;
            m_uColumn = 0;
            ++m_uRow;
        }
        Grow(m_uRow);
        m_asRows[m_uRow][m_uColumn] = uCode;
        if (uWidth == 2)
            m_asRows[m_uRow][m_uColumn + 1] = U'\0';
        m_uColumn += uWidth;
        if (m_uColumn == m_uColumns)
        {
            m_uColumn = m_uColumns - 1;
            m_bPendingWrap = true;
        }
    }
    u32 m_uColumns;
    std::vector<std::u32string> m_asRows;
    bool m_bPendingWrap = false;
};

// The console with the window as its display, over a pair of descriptors the
// test owns: pipes (the piped form) or a pseudo-terminal (the terminal form).
class ConsoleWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (Kelto_CommandConsole::IsInitialised())
        {
            Kelto_Timers::Shutdown();
            Kelto_CommandConsole::Shutdown();
        }
        Kelto_CommandConsole::SetIOFactory(nullptr);
        for (int* piHandle : {&m_iInputRead, &m_iInputWrite, &m_iOutputRead, &m_iOutputWrite, &m_iMaster})
        {
            if (*piHandle >= 0)
                close(*piHandle);
            *piHandle = -1;
        }
        Kelto_PCCLI_ClearQuitRequest();
        Talmor_Core::ResetState();
    }

    void StartPiped()
    {
        int aiInput[2], aiOutput[2];
        ASSERT_EQ(pipe(aiInput), 0);
        ASSERT_EQ(pipe(aiOutput), 0);
        m_iInputRead = aiInput[0];
        m_iInputWrite = aiInput[1];
        m_iOutputRead = aiOutput[0];
        m_iOutputWrite = aiOutput[1];
        Start(m_iInputRead, m_iOutputWrite);
    }

    void StartTerminal()
    {
        m_iMaster = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_iMaster, 0);
        ASSERT_EQ(grantpt(m_iMaster), 0);
        ASSERT_EQ(unlockpt(m_iMaster), 0);
        m_iInputRead = open(ptsname(m_iMaster), O_RDWR | O_NOCTTY);
        ASSERT_GE(m_iInputRead, 0);
        Start(m_iInputRead, m_iInputRead);
    }

    void Start(int iInput, int iOutput)
    {
        s_iInput = iInput;
        s_iOutput = iOutput;
        Kelto_CommandConsole::SetIOFactory(&Create);
        Kelto_CommandConsole::Initialise();
        Kelto_Timers::Initialise();
        {
            Kelto_CommandConsole_AccessScope xScope(1);
            Kelto_CommandConsole::AddCmd_WString(u"Probe", &ProbeCommand);
        }
        ProbeCalls().clear();
    }

    static Kelto_CommandConsole_IO* Create()
    {
        s_pxWindow = new Kelto_PC_ConsoleWindowIO("Talmor PC-CLI", s_iInput, s_iOutput);
        return s_pxWindow;
    }

    // Piped input, then one console update.
    void Pipe(const std::string& rsBytes)
    {
        ASSERT_EQ(write(m_iInputWrite, rsBytes.data(), rsBytes.size()), static_cast<ssize_t>(rsBytes.size()));
        Kelto_CommandConsole::Update();
    }
    // Keys typed into the terminal, then one console update once they have arrived.
    void Type(const std::string& rsBytes)
    {
        ASSERT_EQ(write(m_iMaster, rsBytes.data(), rsBytes.size()), static_cast<ssize_t>(rsBytes.size()));
        pollfd xPoll = {m_iInputRead, POLLIN, 0};
        ASSERT_EQ(poll(&xPoll, 1, 5000), 1);
        Kelto_CommandConsole::Update();
    }
    static std::string InputLine()
    {
        const Kelto_UnicodeChar* wszLine = nullptr;
        u32 uCursor = 0;
        Kelto_CommandConsole::GetInputLine(&wszLine, &uCursor);
        return Kelto_ToUTF8(wszLine) + "|" + std::to_string(uCursor);
    }

    Kelto_TempLogDirectory m_xLogs;
    int m_iInputRead = -1;
    int m_iInputWrite = -1;
    int m_iOutputRead = -1;
    int m_iOutputWrite = -1;
    int m_iMaster = -1;
    static int s_iInput;
    static int s_iOutput;
    static Kelto_PC_ConsoleWindowIO* s_pxWindow;
};
int ConsoleWindowTest::s_iInput = -1;
int ConsoleWindowTest::s_iOutput = -1;
Kelto_PC_ConsoleWindowIO* ConsoleWindowTest::s_pxWindow = nullptr;
} // namespace

TEST_F(ConsoleWindowTest, TitleAndFixedAnswers)
{
    StartPiped();
    Kelto_PC_ConsoleWindowIO& rxWindow = *s_pxWindow;
    EXPECT_EQ(std::string(rxWindow.GetTitle()), std::string("Talmor PC-CLI : ") + Kelto_PC_GetBuildTimeStamp());
    EXPECT_FALSE(rxWindow.IsTerminal());
    EXPECT_FALSE(rxWindow.CanRaise());
    EXPECT_TRUE(rxWindow.HasKeyInput());
    EXPECT_TRUE(rxWindow.HasOwnOutput());
    EXPECT_TRUE(Kelto_CommandConsole::IsDown());
    const Kelto_UnicodeChar* wszText = u"a whole line fits";
    EXPECT_EQ(rxWindow.FitLine(wszText), wszText + 17);

    // The title holds 63 characters.
    const std::string sLongName(100, 'n');
    Kelto_PC_ConsoleWindowIO xLong(sLongName.c_str(), m_iInputRead, m_iOutputWrite);
    EXPECT_EQ(std::string(xLong.GetTitle()), std::string(63, 'n'));
    // A title set later is kept whole up to 255 characters (the server's title line is longer than 63).
    xLong.SetTitle(std::string(300, 't').c_str());
    EXPECT_EQ(std::string(xLong.GetTitle()), std::string(255, 't'));

    Kelto_TestAssertCapture xCapture;
    Kelto_PC_ConsoleWindowIO xNoHandles("Talmor PC-CLI", -1, -1);
    EXPECT_EQ(xCapture.Count(), 1u);
    EXPECT_STREQ(xNoHandles.GetTitle(), "");
}

TEST_F(ConsoleWindowTest, PipedLinesRunAsTypedAndTheEndOfInputLeavesItRunning)
{
    StartPiped();
    Pipe("probe a\tb\r\nprobe partial");
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"a b"}));
    // Echoed as a typed line; the piped form draws no prompt of its own.
    EXPECT_EQ(ReadAvailable(m_iOutputRead), "> probe a b\n");

    Pipe("_more\nprobe c\x01\x7f" "d \xC3\xA9\n");
    ASSERT_EQ(ProbeCalls().size(), 3u);
    EXPECT_EQ(ProbeCalls()[1], "partial_more");
    // Control characters are not keys; text arrives as UTF-8.
    EXPECT_EQ(ProbeCalls()[2], "cd \xC3\xA9");

    // Outside text is never a format.
    ReadAvailable(m_iOutputRead);
    Pipe("probe %s%n%d\n");
    EXPECT_EQ(ProbeCalls().back(), "%s%n%d");
    EXPECT_EQ(ReadAvailable(m_iOutputRead), "> probe %s%n%d\n");

    Pipe("probe last");
    EXPECT_FALSE(s_pxWindow->HasInputEnded());
    close(m_iInputWrite);
    m_iInputWrite = -1;
    Kelto_CommandConsole::Update();
    EXPECT_TRUE(s_pxWindow->HasInputEnded());
    EXPECT_EQ(ProbeCalls().back(), "last");
    EXPECT_FALSE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));
    Kelto_CommandConsole::Update();
    EXPECT_FALSE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));
}

TEST_F(ConsoleWindowTest, EveryPipedLineRunsOnItsOwnOrIsRefusedWhole)
{
    StartPiped();
    // Lines that run nothing (a "\\" comment, blanks) leave no text behind for
    // the next line; a line over the input line's 127 characters (or over the
    // bytes kept of one line) is refused with a console line, and nothing of it
    // runs, not even the command at its start or the "quit" at its end.
    const std::string sLong = "probe " + std::string(122, 'x');
    Pipe("\\\\ a comment\n   \nprobe one\n" + sLong + "\n" + sLong.substr(0, 127) + "\n" + "probe " +
         std::string(600, 'y') + " quit\n" + "probe \xE2\x82\xAC" + std::string(119, 'z') + "\n");
    ASSERT_EQ(ProbeCalls().size(), 3u);
    EXPECT_EQ(ProbeCalls()[0], "one");
    EXPECT_EQ(ProbeCalls()[1], std::string(121, 'x'));
    // 127 characters in 129 bytes fit.
    EXPECT_EQ(ProbeCalls()[2], "\xE2\x82\xAC" + std::string(119, 'z'));
    const std::string sShown = ReadAvailable(m_iOutputRead);
    EXPECT_NE(sShown.find("Input line too long. Max length 127. Ignoring command probe xxx"), std::string::npos)
        << sShown;
    EXPECT_NE(sShown.find("Input line too long. Max length 127. Ignoring command probe yyy"), std::string::npos)
        << sShown;
    EXPECT_FALSE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));

    // Piped text is never an editing key: U+E017 (Enter), U+E006 (Up), U+E005
    // (Left) and U+E00A (Delete) go in as U+FFFD and run nothing of their own.
    Pipe("probe a\xEE\x80\x97probe b\xEE\x80\x86\xEE\x80\x85\xEE\x80\x8A\n");
    ASSERT_EQ(ProbeCalls().size(), 4u);
    EXPECT_EQ(ProbeCalls()[3], "a\xEF\xBF\xBDprobe b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // A line ends at a line feed, a carriage return or both together, also when the pair is
    // split between two reads.
    Pipe("probe cr\rprobe crlf\r\nprobe lf\nprobe split\r");
    Pipe("\nprobe last\n");
    ASSERT_EQ(ProbeCalls().size(), 9u);
    EXPECT_EQ(std::vector<std::string>(ProbeCalls().begin() + 4, ProbeCalls().end()),
              (std::vector<std::string>{"cr", "crlf", "lf", "split", "last"}));
    Pipe("quit\n");
    EXPECT_TRUE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));
}

TEST_F(ConsoleWindowTest, OutsideControlCharactersNeverReachTheTerminalOrTheMirror)
{
    StartPiped();
    m_xLogs.Track("dedicated_console.txt");
    Kelto_CommandConsole::Printf_Wide(u"name %s!", u"\x1b]0;owned\x07\x1b[2J\x9b" u"1m\r\u6f22");
    const std::string sShown = ReadAvailable(m_iOutputRead);
    const std::string sExpected = "name \xEF\xBF\xBD]0;owned\xEF\xBF\xBD\xEF\xBF\xBD[2J\xEF\xBF\xBD"
                                  "1m\xEF\xBF\xBD\xE6\xBC\xA2!";
    EXPECT_EQ(sShown, sExpected + "\n");
    // The mirror is UTF-8 as well.
    const std::string sMirror = m_xLogs.Read("dedicated_console.txt");
    EXPECT_NE(WithoutLineTimes(sMirror).find("  " + sExpected + "\r\n"), std::string::npos) << sMirror;
}

// A file in a deep folder: its refusal reaches the output and the mirror whole, its file and line
// first, over lines that each fit the console's 127 characters.
TEST_F(ConsoleWindowTest, AFilesRefusalReachesTheOutputAndTheMirrorWholeHoweverLongItsPath)
{
    StartPiped();
    m_xLogs.Track("dedicated_console.txt");
    std::string sPath = m_xLogs.GetDirectory();
    for (int i = 0; i < 3; ++i)
    {
        sPath += "/" + std::string(90, 'd');
        mkdir(sPath.c_str(), 0700);
    }
    sPath += "/host.cfg";
    std::ofstream(sPath) << "// the operator's settings\nNo.Such.Setting 1\n";
    EXPECT_TRUE(Kelto_CfgFileReader::ExecFile(Kelto_ToWide(sPath).c_str()));
    const std::string sWhole = sPath + ":2: Invalid command or variable 'No.Such.Setting'.";

    // The lines after "Loaded and parsed config", each within 127 characters, joined.
    const auto Refusal = [](const std::string& rsText, const std::string& rsLineStart, const char* szLineEnd) {
        const size_t uLoaded = rsText.find(rsLineStart + "Loaded and parsed config '");
        if (uLoaded == std::string::npos)
            return std::string("(no \"Loaded and parsed config\" line)");
        std::string sJoined;
        size_t uAt = rsText.find(szLineEnd, uLoaded) + std::strlen(szLineEnd);
        const size_t uEndLength = std::strlen(szLineEnd);
        for (size_t uEnd; (uEnd = rsText.find(szLineEnd, uAt)) != std::string::npos; uAt = uEnd + uEndLength)
        {
            if (rsText.compare(uAt, rsLineStart.size(), rsLineStart) != 0)
                break;
            const std::string sLine = rsText.substr(uAt + rsLineStart.size(), uEnd - uAt - rsLineStart.size());
            if (sLine.size() > 127)
                return "(a line over 127 characters) " + sLine;
            sJoined += sLine;
        }
        return sJoined;
    };
    EXPECT_EQ(sWhole, Refusal(ReadAvailable(m_iOutputRead), "", "\n"));
    EXPECT_EQ(sWhole, Refusal(WithoutLineTimes(m_xLogs.Read("dedicated_console.txt")), "  ", "\r\n"));
}

TEST_F(ConsoleWindowTest, OutputIsMirroredUnderFrameHeadersEachLineWithItsTime)
{
    StartPiped();
    m_xLogs.Track("dedicated_console.txt");
    Platform_Update();
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    ASSERT_NE(uFrame, 0u);
    Kelto_CommandConsole::Printf("one");
    Kelto_CommandConsole::Printf("two %s", "%d");
    Platform_Update();
    Kelto_CommandConsole::Printf("");
    EXPECT_EQ(ReadAvailable(m_iOutputRead), "one\ntwo %d\n");

    const std::string sTimed = m_xLogs.Read("dedicated_console.txt");
    // Every line (the empty one too) carries the time of day it was written.
    EXPECT_TRUE(std::regex_search(sTimed, std::regex("\r\n  [0-2][0-9]:[0-5][0-9]:[0-6][0-9] one\r\n"))) << sTimed;
    EXPECT_TRUE(std::regex_search(sTimed, std::regex("\r\n  [0-2][0-9]:[0-5][0-9]:[0-6][0-9] \r\n"))) << sTimed;
    const std::string sLog = WithoutLineTimes(sTimed);
    const std::regex xTimedLine("\r\n  [0-2][0-9]:[0-5][0-9]:[0-6][0-9] ");
    size_t uLinesInLog = 0;
    for (size_t uAt = sLog.find("\r\n  "); uAt != std::string::npos; uAt = sLog.find("\r\n  ", uAt + 1))
        ++uLinesInLog;
    EXPECT_EQ(static_cast<size_t>(std::distance(std::sregex_iterator(sTimed.begin(), sTimed.end(), xTimedLine),
                                                std::sregex_iterator())),
              uLinesInLog)
        << sTimed;
    const std::string sFirst = "\r\nframe " + std::to_string(uFrame) + ": ";
    const size_t uFirst = sLog.find(sFirst);
    ASSERT_NE(uFirst, std::string::npos) << sLog;
    const size_t uLines = sLog.find("\r\n  one\r\n  two %d\r\n\r\nframe " + std::to_string(uFrame + 1), uFirst);
    ASSERT_NE(uLines, std::string::npos) << sLog;
    // The empty line is mirrored though nothing is shown; the second header of the
    // same minute carries no date.
    const std::string sTail = sLog.substr(uLines);
    EXPECT_TRUE(sTail.find("frame " + std::to_string(uFrame + 1) + "\r\n  \r\n") != std::string::npos ||
                sTail.find("frame " + std::to_string(uFrame + 1) + ": ") != std::string::npos)
        << sLog;
    EXPECT_EQ(sLog.find("frame", sLog.find("two")), sTail.find("frame") + uLines) << "one header per frame";
}

TEST_F(ConsoleWindowTest, TerminationSignalRunsQuit)
{
    StartPiped();
    {
        // Another window coming and going leaves the signal handling in place.
        Kelto_PC_ConsoleWindowIO xOther("other", -1, m_iOutputWrite);
    }
    ASSERT_EQ(raise(SIGTERM), 0);
    Kelto_CommandConsole::Update();
    EXPECT_TRUE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));
    EXPECT_TRUE(Kelto_PCCLI_IsQuitRequested()) << "the frame loop keeps the quit until it ends";
    // The console updates twice in some frames: one signal, one "quit".
    Kelto_CommandConsole::Update();
    char szOwnName[32] = {};
    {
        FILE* pxComm = fopen("/proc/self/comm", "r");
        ASSERT_NE(pxComm, nullptr);
        ASSERT_NE(fgets(szOwnName, sizeof(szOwnName), pxComm), nullptr);
        fclose(pxComm);
        szOwnName[strcspn(szOwnName, "\n")] = 0;
    }
    EXPECT_EQ(ReadAvailable(m_iOutputRead), "Quit asked by signal SIGTERM (termination) from process " +
                                                std::to_string(getpid()) + " (" + szOwnName + ").\nBye!\n");

    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    // The process's own handling is back once the window is gone.
    struct sigaction xAction;
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &xAction), 0);
    EXPECT_EQ(xAction.sa_handler, SIG_DFL);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &xAction), 0);
    EXPECT_EQ(xAction.sa_handler, SIG_DFL);
}

// A quit nobody typed says which signal asked it and who sent it: a process that has ended
// since, and the kernel's hang-up of a closed terminal, which no process sends.
TEST_F(ConsoleWindowTest, AQuitSignalsLineNamesTheSignalAndItsSender)
{
    StartPiped();
    // A child sends the interrupt and ends before the console reads it.
    const pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        kill(getppid(), SIGINT);
        _exit(0);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    Kelto_CommandConsole::Update();
    EXPECT_EQ(ReadAvailable(m_iOutputRead),
              "Quit asked by signal SIGINT (interrupt) from process " + std::to_string(iChild) + " (gone).\nBye!\n");
    // A hang-up as the kernel sends it (si_code SI_KERNEL), queued to this process.
    siginfo_t xInfo;
    std::memset(&xInfo, 0, sizeof(xInfo));
    xInfo.si_signo = SIGHUP;
    xInfo.si_code = SI_KERNEL;
    ASSERT_EQ(syscall(SYS_rt_sigqueueinfo, getpid(), SIGHUP, &xInfo), 0) << strerror(errno);
    Kelto_CommandConsole::Update();
    EXPECT_EQ(ReadAvailable(m_iOutputRead),
              "Quit asked by signal SIGHUP (hang-up) from the kernel, not from a process.\nBye!\n");
    // A typed quit is its own line: no signal line comes with it.
    EXPECT_TRUE(Kelto_CommandConsole::ExecuteLineAllAccess(u"quit", nullptr, nullptr));
    Kelto_CommandConsole::Update();
    EXPECT_EQ(ReadAvailable(m_iOutputRead), "Bye!\n");

    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    // The process's own handling is back once the window is gone.
    struct sigaction xAction;
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &xAction), 0);
    EXPECT_EQ(xAction.sa_handler, SIG_DFL);
    ASSERT_EQ(sigaction(SIGINT, nullptr, &xAction), 0);
    EXPECT_EQ(xAction.sa_handler, SIG_DFL);
}

// nohup's ignored hang-up stays ignored while the server runs and after it; the
// signals left to us still quit.
TEST_F(ConsoleWindowTest, AQuitSignalIgnoredAtTheStartStaysIgnored)
{
    struct sigaction xIgnore;
    std::memset(&xIgnore, 0, sizeof(xIgnore));
    xIgnore.sa_handler = SIG_IGN;
    struct sigaction xBefore;
    ASSERT_EQ(sigaction(SIGHUP, &xIgnore, &xBefore), 0);
    StartPiped();
    struct sigaction xAction;
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &xAction), 0);
    EXPECT_EQ(xAction.sa_handler, SIG_IGN);
    ASSERT_EQ(raise(SIGHUP), 0);
    Kelto_CommandConsole::Update();
    EXPECT_FALSE(s_pxWindow->IsQuitRequested());
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &xAction), 0);
    EXPECT_TRUE(xAction.sa_handler != SIG_IGN && xAction.sa_handler != SIG_DFL);
    ASSERT_EQ(raise(SIGTERM), 0);
    Kelto_CommandConsole::Update();
    EXPECT_TRUE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));

    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &xAction), 0);
    EXPECT_EQ(xAction.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &xBefore, nullptr);
}

// A terminal as input with the output elsewhere is read line by line, and only
// while this process group is the terminal's foreground. The terminal has to be
// the controlling one of a session, so a child process runs the window and
// answers by its exit status: 1 read in the background, 2 not read in front.
TEST_F(ConsoleWindowTest, ATerminalInputWithPipedOutputIsReadOnlyInTheForeground)
{
    m_iMaster = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_iMaster, 0);
    ASSERT_EQ(grantpt(m_iMaster), 0);
    ASSERT_EQ(unlockpt(m_iMaster), 0);
    int aiOutput[2];
    ASSERT_EQ(pipe(aiOutput), 0);
    m_iOutputRead = aiOutput[0];
    m_iOutputWrite = aiOutput[1];
    const pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        setsid();
        // Opened by a session leader without O_NOCTTY: the session's controlling terminal.
        const int iTerminal = open(ptsname(m_iMaster), O_RDWR);
        const pid_t iOther = fork();
        if (iOther == 0)
        {
            setpgid(0, 0);
            pause();
            _exit(0);
        }
        setpgid(iOther, iOther);
        signal(SIGTTOU, SIG_IGN);
        if (iTerminal < 0 || tcsetpgrp(iTerminal, iOther) != 0)
            _exit(3);
        Start(iTerminal, m_iOutputWrite);
        auto TypeLine = [&](const char* szLine) {
            if (write(m_iMaster, szLine, strlen(szLine)) < 0)
                _exit(3);
            pollfd xPoll = {iTerminal, POLLIN, 0};
            poll(&xPoll, 1, 5000);
            Kelto_CommandConsole::Update();
        };
        TypeLine("probe behind\n");
        int iStatus = ProbeCalls().empty() ? 0 : 1;
        if (iStatus == 0 && tcsetpgrp(iTerminal, getpgrp()) == 0)
        {
            Kelto_CommandConsole::Update();
            TypeLine("probe front\n");
            if (ProbeCalls() != std::vector<std::string>({"behind", "front"}))
                iStatus = 2;
        }
        kill(iOther, SIGKILL);
        _exit(iStatus);
    }
    int iStatus = -1;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "1: read in the background; 2: not read in the foreground; 3: no terminal";
}

TEST_F(ConsoleWindowTest, TerminalKeysEditTheLineAndSettingsComeBack)
{
    StartTerminal();
    ASSERT_TRUE(s_pxWindow->IsTerminal());
    termios xSettings;
    ASSERT_EQ(tcgetattr(m_iInputRead, &xSettings), 0);
    EXPECT_EQ(xSettings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // The title goes to the terminal as its title escape.
    const std::string sShown = ReadAvailable(m_iMaster);
    EXPECT_NE(sShown.find(std::string("\033]0;Talmor PC-CLI : ") + Kelto_PC_GetBuildTimeStamp() + "\007"),
              std::string::npos);
    // The start draws its prompt below what the terminal showed (a build's lines): it clears nothing.
    EXPECT_NE(sShown.find("> "), std::string::npos) << sShown;
    EXPECT_EQ(sShown.find("\033[2J"), std::string::npos) << sShown;

    Type("helo\033[Dl");
    EXPECT_EQ(InputLine(), "hello|4");
    Type("\033[H\033[3~\033[F\x7f");
    EXPECT_EQ(InputLine(), "ell|3");
    // A character split between two reads.
    Type("\xC3");
    Type("\xA9");
    EXPECT_EQ(InputLine(), "ell\xC3\xA9|4");
    Type("\033");
    EXPECT_EQ(InputLine(), "|0");
    // The prompt and the line are drawn again after each key.
    EXPECT_NE(ReadAvailable(m_iMaster).find("> ell\xC3\xA9"), std::string::npos);

    // Ctrl+U empties the line, as in a shell: nothing of it runs with the next.
    Type("Dedicated\x15");
    EXPECT_EQ(InputLine(), "|0");
    Type("Pro\t");
    EXPECT_EQ(InputLine(), "Probe |6");
    Type("z\r");
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"z"}));
    Type("\033[A");
    EXPECT_EQ(InputLine(), "Probe z|7");

    EXPECT_FALSE(s_pxWindow->IsQuitRequested());
    Type("\x03");
    EXPECT_TRUE(s_pxWindow->IsQuitRequested());
    EXPECT_TRUE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));

    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    ASSERT_EQ(tcgetattr(m_iInputRead, &xSettings), 0);
    EXPECT_NE(xSettings.c_lflag & ICANON, 0u);
    EXPECT_NE(xSettings.c_lflag & ECHO, 0u);
}

// A terminal that stops reading holds nothing up: lines and titles go without waiting,
// what does not fit is dropped and counted, and once it reads again it is told how many
// lines it missed (the mirror has them all) and gets the newest title.
TEST_F(ConsoleWindowTest, ATerminalThatDoesNotReadNeverBlocksTheOutput)
{
    StartTerminal();
    ASSERT_TRUE(s_pxWindow->IsTerminal());
    ReadAvailable(m_iMaster);
    const std::string sLine(100, 'x');
    const auto xStart = std::chrono::steady_clock::now();
    for (u32 u = 0; u < 2000; ++u)
    {
        Kelto_CommandConsole::Printf("line %u %s", u, sLine.c_str());
        s_pxWindow->SetTitle(("title " + std::to_string(u)).c_str());
        Kelto_CommandConsole::Update();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - xStart, std::chrono::seconds(10)) << "the output waited for its reader";
    EXPECT_GT(s_pxWindow->GetDroppedLines(), 0u);
    EXPECT_LE(s_pxWindow->GetPendingOutputBytes(), KELTO_CONSOLE_WINDOW_PENDING_BYTES);

    // The reader comes back: what waited arrives, then the note, then the newest title.
    std::string sShown = ReadWhileUpdating(m_iMaster, "title 1999", 1000);
    EXPECT_NE(sShown.find("console lines not shown: the output was not read; see dedicated_console.txt)"),
              std::string::npos);
    EXPECT_NE(sShown.find("\033]0;title 1999\007"), std::string::npos);
    EXPECT_EQ(s_pxWindow->GetDroppedLines(), 0u);
    EXPECT_NE(m_xLogs.Read("dedicated_console.txt").find("line 1999 "), std::string::npos);
    // An unchanged title is not sent again.
    ReadAvailable(m_iMaster);
    s_pxWindow->SetTitle("title 1999");
    Kelto_CommandConsole::Update();
    EXPECT_EQ(ReadAvailable(m_iMaster).find("\033]0;"), std::string::npos);
}

// Under a service manager the output is a socket (the journal): one that is not read holds
// nothing up either, and is told what it missed once it reads.
TEST_F(ConsoleWindowTest, AJournalSocketThatDoesNotReadNeverBlocksTheOutput)
{
    int aiInput[2], aiSocket[2];
    ASSERT_EQ(pipe(aiInput), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, aiSocket), 0);
    m_iInputRead = aiInput[0];
    m_iInputWrite = aiInput[1];
    m_iOutputRead = aiSocket[0];
    m_iOutputWrite = aiSocket[1];
    Start(m_iInputRead, m_iOutputWrite);
    const auto xStart = std::chrono::steady_clock::now();
    for (u32 u = 0; u < 5000; ++u)
    {
        Kelto_CommandConsole::Printf("line %u %s", u, std::string(100, 'x').c_str());
        Kelto_CommandConsole::Update();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - xStart, std::chrono::seconds(10)) << "the output waited for its reader";
    EXPECT_GT(s_pxWindow->GetDroppedLines(), 0u);
    std::string sShown = ReadWhileUpdating(m_iOutputRead, "console lines not shown");
    EXPECT_NE(sShown.find("console lines not shown: the output was not read; see dedicated_console.txt)\n"),
              std::string::npos);
}

// A server run as another user on a terminal root made (setpriv or sudo -u in root's terminal):
// it cannot open the terminal again for writes that never wait, and it is not its controlling
// terminal. A reader that stops still holds up no frame: the lines that do not fit are dropped
// and counted, and those the reader later reads are whole and in order. Checked in a child that
// gives up root's rights; the parent is the watchdog that finds a child held up in a write.
TEST_F(ConsoleWindowTest, AnotherUsersTerminalThatStopsReadingNeverHoldsUpTheFrame)
{
    int aiInput[2];
    ASSERT_EQ(pipe(aiInput), 0);
    m_iInputRead = aiInput[0];
    m_iInputWrite = aiInput[1];
    const u32 uNumLines = 4000;
    const std::string sFill(100, 'x');
    Kelto_TestOtherUserTerminal xTerminal;
    u32 uDropped = 0;
    if (!xTerminal.Run(Kelto_TestOtherUserTerminal::Use::Handle, "a write to the terminal that was not read held up the frame",
                       [&]
                       {
                           Kelto_PC_ConsoleWindowIO xWindow("Other user", m_iInputRead, xTerminal.Terminal());
                           for (u32 u = 0; u < uNumLines; ++u)
                           {
                               xWindow.OutputLine(Kelto_ToWide("line " + std::to_string(u) + " " + sFill).c_str());
                               xWindow.Update();
                           }
                           xTerminal.Report(xWindow.GetDroppedLines());
                           // Frames go on while the reader catches up, until the parent has read it all.
                           while (!xTerminal.StopAsked())
                               xWindow.Update();
                       },
                       uDropped))
        return;
    EXPECT_GT(uDropped, 0u);

    // The reader is back: what waited arrives whole, then the note of what it missed.
    const std::string sNote = "(" + std::to_string(uDropped) + " console lines not shown";
    std::string sShown;
    while (sShown.find(sNote) == std::string::npos && xTerminal.ReadMore(sShown))
    {
    }
    ASSERT_NO_FATAL_FAILURE(xTerminal.Stop());
    EXPECT_NE(sShown.find(sNote), std::string::npos) << sShown.substr(sShown.size() > 300 ? sShown.size() - 300 : 0);

    u32 uNumWhole = 0;
    long iLast = -1;
    const std::regex xLine("line ([0-9]+) " + sFill + "\r?");
    std::smatch xMatch;
    for (std::string sLine; Kelto_TestOtherUserTerminal::TakeWholeLine(sShown, sLine);)
    {
        if (sLine.rfind(sNote, 0) == 0)
            continue;
        ASSERT_TRUE(std::regex_match(sLine, xMatch, xLine)) << "not a whole line: " << sLine;
        const long iNumber = std::stol(xMatch[1]);
        EXPECT_GT(iNumber, iLast);
        iLast = iNumber;
        ++uNumWhole;
    }
    EXPECT_EQ(uNumWhole + uDropped, uNumLines);
}

// Standard error on the same pipe as the console (as "2>&1" or a terminal gives it): its lines
// come between whole console lines, in order, and a reader that stopped holds up neither; a
// report line it could not take is counted and said once it reads again.
TEST_F(ConsoleWindowTest, StandardErrorOnTheSameOutputGoesBetweenWholeLinesAndIsCountedWhenNotRead)
{
    int aiInput[2], aiOutput[2];
    ASSERT_EQ(pipe(aiInput), 0);
    ASSERT_EQ(pipe(aiOutput), 0);
    m_iInputRead = aiInput[0];
    m_iInputWrite = aiInput[1];
    m_iOutputRead = aiOutput[0];
    m_iOutputWrite = aiOutput[1];
    const int iSavedError = dup(STDERR_FILENO);
    ASSERT_GE(iSavedError, 0);
    dup2(m_iOutputWrite, STDERR_FILENO);
    Start(m_iInputRead, m_iOutputWrite);
    ASSERT_TRUE(s_pxWindow->SharesStandardError());

    Kelto_CommandConsole::Printf("one");
    const std::string sReport = "Assertion failed: false: a report";
    Kelto_PC_StandardError_WriteLine(sReport.data(), static_cast<u32>(sReport.size()));
    Kelto_CommandConsole::Printf("two");
    Kelto_CommandConsole::Update();
    EXPECT_EQ(ReadAvailable(m_iOutputRead), "one\n" + sReport + "\ntwo\n");

    // The reader stops: the console's lines fill what waits for it, then a report comes.
    for (u32 u = 0; u < 2000; ++u)
        Kelto_CommandConsole::Printf("line %u %s", u, std::string(100, 'x').c_str());
    // Short lines after them leave no room for anything but a byte or two.
    for (u32 u = 0; u < 100; ++u)
        Kelto_CommandConsole::Printf(".");
    ASSERT_GT(s_pxWindow->GetDroppedLines(), 0u);
    const auto xStart = std::chrono::steady_clock::now();
    Kelto_PC_StandardError_WriteLine(sReport.data(), static_cast<u32>(sReport.size()));
    Kelto_CommandConsole::Update();
    EXPECT_LT(std::chrono::steady_clock::now() - xStart, std::chrono::seconds(5)) << "the report waited for its reader";
    EXPECT_EQ(s_pxWindow->GetDroppedReportLines(), 1u);

    std::string sShown = ReadWhileUpdating(m_iOutputRead, "report lines not shown");
    sShown += ReadAvailable(m_iOutputRead);
    EXPECT_NE(sShown.find("\n(1 report lines not shown: the output was not read; see Assert!.txt)\n"),
              std::string::npos);
    EXPECT_EQ(s_pxWindow->GetDroppedReportLines(), 0u);
    dup2(iSavedError, STDERR_FILENO);
    close(iSavedError);
}

TEST_F(ConsoleWindowTest, LinesWiderThanTheTerminalAndWideCharactersKeepTheCursorRight)
{
    m_iMaster = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_iMaster, 0);
    winsize xSize = {};
    xSize.ws_col = 10;
    xSize.ws_row = 8;
    ASSERT_EQ(ioctl(m_iMaster, TIOCSWINSZ, &xSize), 0);
    ASSERT_EQ(grantpt(m_iMaster), 0);
    ASSERT_EQ(unlockpt(m_iMaster), 0);
    m_iInputRead = open(ptsname(m_iMaster), O_RDWR | O_NOCTTY);
    ASSERT_GE(m_iInputRead, 0);
    Start(m_iInputRead, m_iInputRead);
    ScreenModel xScreen(10, 8);
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.Row(0), ">");
    EXPECT_EQ(xScreen.m_uColumn, 2u);

    // "> " and 8 characters end at the right edge; the cursor goes below, not
    // back over the line.
    Type("abcdefgh");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.Row(0), "> abcdefgh");
    EXPECT_EQ(xScreen.m_uRow, 1u);
    EXPECT_EQ(xScreen.m_uColumn, 0u);

    // Three rows; Left and Home move over them; an edit redraws from the prompt.
    Type("ijklmnopqrst\033[D\033[D");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.Row(0), "> abcdefgh");
    EXPECT_EQ(xScreen.Row(1), "ijklmnopqr");
    EXPECT_EQ(xScreen.Row(2), "st");
    EXPECT_EQ(xScreen.m_uRow, 2u);
    EXPECT_EQ(xScreen.m_uColumn, 0u);
    Type("\033[H");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.m_uRow, 0u);
    EXPECT_EQ(xScreen.m_uColumn, 2u);
    Type("\x7f\033[3~");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(InputLine(), "bcdefghijklmnopqrst|0");
    EXPECT_EQ(xScreen.Row(0), "> bcdefghi");
    EXPECT_EQ(xScreen.Row(1), "jklmnopqrs");
    EXPECT_EQ(xScreen.Row(2), "t");
    EXPECT_EQ(xScreen.m_uRow, 0u);

    // Output arrives: the whole input line moves below it.
    Kelto_CommandConsole::Printf("out");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.Row(0), "out");
    EXPECT_EQ(xScreen.Row(1), "> bcdefghi");
    EXPECT_EQ(xScreen.Row(3), "t");
    EXPECT_EQ(xScreen.m_uRow, 1u);
    EXPECT_EQ(xScreen.m_uColumn, 2u);

    // Wide characters: echoed as themselves, two columns each; one that does
    // not fit the rest of a row starts the next, and the cursor follows.
    Type("\033");
    Type("\xE6\xBC\xA2\xE5\xAD\x97\xE5\x90\x8D\xE5\x89\x8D\xE7\x8E\x8B");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.Row(1), "> \xE6\xBC\xA2\xE5\xAD\x97\xE5\x90\x8D\xE5\x89\x8D");
    EXPECT_EQ(xScreen.Row(2), "\xE7\x8E\x8B");
    EXPECT_EQ(xScreen.m_uRow, 2u);
    EXPECT_EQ(xScreen.m_uColumn, 2u);
    Type("\033[D\033[D");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_EQ(xScreen.m_uRow, 1u);
    EXPECT_EQ(xScreen.m_uColumn, 8u);
    Type("\r");
    xScreen.Feed(ReadAvailable(m_iMaster));
    EXPECT_NE(xScreen.Row(2).find("\xE7\x8E\x8B"), std::string::npos) << "echo of the entered line";
}

TEST_F(ConsoleWindowTest, TheOperatorsTitleIsSavedAndComesBack)
{
    StartTerminal();
    const std::string sStart = ReadAvailable(m_iMaster);
    const size_t uPush = sStart.find("\033[22;0t");
    ASSERT_NE(uPush, std::string::npos);
    EXPECT_LT(uPush, sStart.find("\033]0;Talmor PC-CLI"));
    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    const std::string sEnd = ReadAvailable(m_iMaster);
    EXPECT_NE(sEnd.find("\033[23;0t"), std::string::npos);
    // Once only: a second pop would take a title that is not ours.
    EXPECT_EQ(sEnd.find("\033[23;0t"), sEnd.rfind("\033[23;0t"));
}
