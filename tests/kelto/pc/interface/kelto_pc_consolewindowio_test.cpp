#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"
#include "support/kelto_test_asserts.h"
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

    Pipe("_more\nprobe c\x01\x7f" "d \xC3\xA9\n" "probe " + std::string(200, 'x') + "\n");
    ASSERT_EQ(ProbeCalls().size(), 4u);
    EXPECT_EQ(ProbeCalls()[1], "partial_more");
    // Control characters are not keys; text arrives as UTF-8.
    EXPECT_EQ(ProbeCalls()[2], "cd \xC3\xA9");
    // The input line holds 127 characters.
    EXPECT_EQ(ProbeCalls()[3], std::string(127 - 6, 'x'));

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
    EXPECT_FALSE(Kelto_PCCLI_IsQuitRequested());
    Kelto_CommandConsole::Update();
    EXPECT_FALSE(Kelto_PCCLI_IsQuitRequested());
}

TEST_F(ConsoleWindowTest, OutputIsMirroredUnderFrameHeaders)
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

    const std::string sLog = m_xLogs.Read("dedicated_console.txt");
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
    EXPECT_TRUE(Kelto_PCCLI_IsQuitRequested());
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

    Type("Pro\t");
    EXPECT_EQ(InputLine(), "Probe |6");
    Type("z\r");
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"z"}));
    Type("\033[A");
    EXPECT_EQ(InputLine(), "Probe z|7");

    EXPECT_FALSE(s_pxWindow->IsQuitRequested());
    Type("\x03");
    EXPECT_TRUE(s_pxWindow->IsQuitRequested());
    EXPECT_TRUE(Kelto_PCCLI_IsQuitRequested());

    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    ASSERT_EQ(tcgetattr(m_iInputRead, &xSettings), 0);
    EXPECT_NE(xSettings.c_lflag & ICANON, 0u);
    EXPECT_NE(xSettings.c_lflag & ECHO, 0u);
}
