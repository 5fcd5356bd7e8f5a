#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "project/talmor/game/independent/core/talmor_core.h"
#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// Parameters of the test command "Probe", in the order it was called.
std::vector<std::string>& ProbeCalls()
{
    static std::vector<std::string> s_asCalls;
    return s_asCalls;
}
bool ProbeCommand(const Kelto_UnicodeChar* wszParameter, bool bNoParameter, bool bHelp)
{
    if (!bHelp)
        ProbeCalls().push_back(bNoParameter ? std::string("<none>") : Kelto_ToUTF8(wszParameter));
    return !bNoParameter;
}

// The console with a display double and the process's commands, and the
// command line of the test.
class PCCLITest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        {
            Kelto_CommandConsole_AccessScope xScope(1);
            Kelto_CommandConsole::AddCmd_WString(u"Exec", &Kelto_PCCLI_ExecCommand);
            Kelto_CommandConsole::AddCmd_WString(u"IP", &Kelto_PCCLI_IPCommand);
            Kelto_CommandConsole::AddCmd_WString(u"Probe", &ProbeCommand);
            Kelto_CommandConsole::AddCmd_WString(u"LanOnly", &ProbeCommand);
        }
        ProbeCalls().clear();
        Kelto_PCCLI_ClearBindAddress();
        CommandLine("");
    }
    void TearDown() override
    {
        Kelto_CommandLine::Shutdown();
        Kelto_PCCLI_ClearBindAddress();
        ConsoleTest::TearDown();
    }
    void CommandLine(const char* szLine)
    {
        Kelto_CommandLine::Shutdown();
        ASSERT_TRUE(Kelto_CommandLine::Initialise(szLine, nullptr)) << szLine;
    }
};
} // namespace

TEST_F(PCCLITest, SwitchesChooseLogDirectoryAndPort)
{
    struct Case
    {
        const char* szCommandLine;
        bool bLogDirectoryGiven;
        u32 uPort;
        const char* szConsoleLine;
    };
    const Case axCases[] = {
        {"", false, 0, nullptr},
        {"-port=27015 -lanonly", false, 27015, nullptr},
        {"-port=1", false, 1, nullptr},
        {"-port=65535", false, 65535, nullptr},
        {"-logdir=given_logs -port=4000", true, 4000, nullptr},
        {"-ip=127.0.0.1 -port=4001", false, 4001, nullptr},
        // An application ID changes where nothing listens: the default is used, and said.
        {"-steamappid=-5 -port=4002", false, 4002,
         "Invalid application ID -5 on the command line (a whole number); the default is used."},
    };
    const std::string sBefore = Kelto_LogFile_GetDirectory();
    for (const Case& rxCase : axCases)
    {
        CommandLine(rxCase.szCommandLine);
        char szReason[256] = {};
        EXPECT_TRUE(Kelto_PCCLI_ReadSwitches(szReason, sizeof(szReason))) << rxCase.szCommandLine << ": " << szReason;
        EXPECT_EQ(Kelto_PCCLI_WasLogDirectoryGiven(), rxCase.bLogDirectoryGiven) << rxCase.szCommandLine;
        EXPECT_EQ(Kelto_PCCLI_GetPort(), rxCase.uPort) << rxCase.szCommandLine;
        if (rxCase.bLogDirectoryGiven)
            EXPECT_STREQ(Kelto_LogFile_GetDirectory(), "given_logs");
        else
            // The first server (the instance lock is free) keeps its directory.
            EXPECT_EQ(Kelto_LogFile_GetDirectory(), sBefore) << rxCase.szCommandLine;
        Kelto_LogFile_SetDirectory(sBefore.c_str(), false);

        IO().TakeLines();
        Kelto_PCCLI_ReportSwitchProblems();
        const Lines asLines = IO().TakeLines();
        if (rxCase.szConsoleLine)
            EXPECT_EQ(asLines, Lines({rxCase.szConsoleLine})) << rxCase.szCommandLine;
        else
            EXPECT_TRUE(asLines.empty()) << rxCase.szCommandLine;
    }
}

TEST_F(PCCLITest, AnEmptyLogDirectoryOrAnAddressOrPortThatIsNoneRefusesTheStart)
{
    struct Case
    {
        const char* szCommandLine;
        const char* szRefusal; // null: the start goes on
    };
    const char* const szNoAddress = "(a dotted IPv4 address of this machine, such as 192.168.1.20)";
    const char* const szNoPort = "(a whole number from 1 to 65535)";
    const Case axCases[] = {
        {"-ip=127.0.0.1", nullptr},
        // A loopback interface answers its whole subnet.
        {"-ip=127.0.0.2 -port=4000", nullptr},
        {"-ip=abc", "invalid address \"abc\" for -ip "},
        {"-ip=999.1.1.1", "invalid address \"999.1.1.1\" for -ip "},
        {"-ip=127.0.0.1x", "invalid address \"127.0.0.1x\" for -ip "},
        // Short forms an older parser took for 10.0.0.1, and the "any" address that binds every network.
        {"-ip=10.1", "invalid address \"10.1\" for -ip "},
        {"-ip=0.0.0.0", "invalid address \"0.0.0.0\" for -ip "},
        // Addresses no player could reach a server at.
        {"-ip=224.0.0.1", "invalid address \"224.0.0.1\" for -ip "},
        {"-ip=239.255.255.250", "invalid address \"239.255.255.250\" for -ip "},
        {"-ip=255.255.255.255", "invalid address \"255.255.255.255\" for -ip "},
        // Well formed, but not this machine's: nothing would bind it.
        {"-ip=10.9.9.9", "no interface of this machine has the address 10.9.9.9 given by -ip (this machine's: "},
        {"-ip=", "\"-ip=\" names no address"},
        {"-ip", "\"-ip=\" names no address"},
        {"-logdir=", "\"-logdir=\" names no directory"},
        {"-port=4000 -logdir", "\"-logdir=\" names no directory"},
        {"-port=0", "invalid port \"0\" for -port "},
        {"-port=abc", "invalid port \"abc\" for -port "},
        {"-port=12345abc", "invalid port \"12345abc\" for -port "},
        {"-port=655350", "invalid port \"655350\" for -port "},
        // 70000 cut to 16 bits would bind 4464, a port nobody asked for.
        {"-port=70000", "invalid port \"70000\" for -port "},
        {"-port=-5", "invalid port \"-5\" for -port "},
        {"-port=", "invalid port \"\" for -port "},
        {"-port", "invalid port \"\" for -port "},
        {"-exec=", "\"-exec=\" names no configuration file"},
        {"-exec", "\"-exec=\" names no configuration file"},
        // A start file that cannot be read would leave a server that hosts nothing.
        {"-exec=no_such_start.cfg",
         "cannot read the configuration file \"no_such_start.cfg\" given by -exec: No such file or directory"},
        {"-exec=.", "cannot read the configuration file \".\" given by -exec: Is a directory"},
        // A value written with a space or a doubled "-" would be dropped, the default served.
        {"--port 4000", "the switch \"--port 4000\" is written -port=4000 "},
        {"-port 4000", "the switch \"-port 4000\" is written -port=4000 "},
        {"--port=4000", "the switch \"--port=4000\" is written -port=4000 "},
        {"-lanonly --ip 127.0.0.1", "the switch \"--ip 127.0.0.1\" is written -ip=127.0.0.1 "},
    };
    const std::string sBefore = Kelto_LogFile_GetDirectory();
    for (const Case& rxCase : axCases)
    {
        CommandLine(rxCase.szCommandLine);
        char szReason[256] = {};
        Kelto_TestAssertCapture xAsserts;
        const bool bStarts = Kelto_PCCLI_ReadSwitches(szReason, sizeof(szReason));
        EXPECT_EQ(bStarts, rxCase.szRefusal == nullptr) << rxCase.szCommandLine << ": " << szReason;
        // A refusal is its one line: no report beside it.
        EXPECT_EQ(xAsserts.Count(), 0u) << rxCase.szCommandLine;
        if (rxCase.szRefusal)
        {
            const std::string sReason = szReason;
            const std::string sLine = rxCase.szCommandLine;
            EXPECT_EQ(sReason.rfind(rxCase.szRefusal, 0), 0u) << sLine << ": " << sReason;
            if (sLine.rfind("-ip=", 0) == 0 && sLine != "-ip=" && sLine != "-ip=10.9.9.9")
            {
                EXPECT_NE(sReason.find(szNoAddress), std::string::npos) << sReason;
            }
            if (sLine.rfind("-port", 0) == 0 && sLine.find("logdir") == std::string::npos &&
                sLine.find(' ') == std::string::npos)
            {
                EXPECT_NE(sReason.find(szNoPort), std::string::npos) << sReason;
            }
            if (sLine == "-ip=10.9.9.9")
            {
                // The refusal names the machine's own addresses.
                EXPECT_NE(sReason.find("127.0.0.1"), std::string::npos) << sReason;
            }
            // A refused start has chosen no log directory of its own, and no port.
            EXPECT_EQ(Kelto_LogFile_GetDirectory(), sBefore) << sLine;
            EXPECT_EQ(Kelto_PCCLI_GetPort(), 0u) << sLine;
        }
        Kelto_LogFile_SetDirectory(sBefore.c_str(), false);
    }
}

TEST(PCCLIAddress, AnInterfaceAddressIsOneThisMachineHas)
{
    char szOwn[160] = "untouched";
    EXPECT_TRUE(Kelto_PCCLI_IsInterfaceAddress("127.0.0.1", szOwn, sizeof(szOwn)));
    EXPECT_NE(std::string(szOwn).find("127.0.0.1"), std::string::npos) << szOwn;
    // Every address the machine lists is its own.
    std::string sOwn = szOwn;
    for (size_t uStart = 0; uStart < sOwn.size();)
    {
        const size_t uEnd = std::min(sOwn.find(", ", uStart), sOwn.size());
        const std::string sOne = sOwn.substr(uStart, uEnd - uStart);
        EXPECT_TRUE(Kelto_PCCLI_IsInterfaceAddress(sOne.c_str(), nullptr, 0)) << sOne;
        uStart = uEnd + 2;
    }
    struct Case
    {
        const char* szAddress;
        bool bOwn;
    };
    const Case axCases[] = {
        {"127.0.0.2", true},   {"127.255.255.254", true}, {"10.9.9.9", false}, {"0.0.0.0", false},
        {"224.0.0.1", false}, {"255.255.255.255", false}, {"abc", false},     {"", false},
    };
    for (const Case& rxCase : axCases)
    {
        szOwn[0] = 'x';
        EXPECT_EQ(Kelto_PCCLI_IsInterfaceAddress(rxCase.szAddress, szOwn, sizeof(szOwn)), rxCase.bOwn)
            << rxCase.szAddress;
    }
    EXPECT_FALSE(Kelto_PCCLI_IsInterfaceAddress(nullptr, nullptr, 0));
    // A list cut short keeps whole addresses only.
    char szShort[12] = {};
    Kelto_PCCLI_IsInterfaceAddress("127.0.0.1", szShort, sizeof(szShort));
    EXPECT_TRUE(std::string(szShort).empty() || std::string(szShort).find(',') == std::string::npos) << szShort;
}

TEST_F(PCCLITest, IPCommandSetsAndRefusesBindAddresses)
{
    char szAddress[KELTO_PCCLI_BIND_ADDRESS_SIZE] = "untouched";
    EXPECT_EQ(Type("IP"), Lines({"> IP", "Using default IP address"}));
    EXPECT_FALSE(Kelto_PCCLI_GetBindAddress(szAddress, sizeof(szAddress)));
    EXPECT_STREQ(szAddress, "untouched");

    EXPECT_EQ(Type("IP 127.0.0.1"), Lines({"> IP 127.0.0.1", "IP: 127.0.0.1"}));
    EXPECT_EQ(Type("IP"), Lines({"> IP", "IP: 127.0.0.1"}));
    ASSERT_TRUE(Kelto_PCCLI_GetBindAddress(szAddress, sizeof(szAddress)));
    EXPECT_STREQ(szAddress, "127.0.0.1");
    char szShort[KELTO_PCCLI_BIND_ADDRESS_SIZE - 1] = "short";
    EXPECT_FALSE(Kelto_PCCLI_GetBindAddress(szShort, sizeof(szShort)));
    EXPECT_STREQ(szShort, "short");

    // Refusals keep the previous address. "192.168.100.2000" cut to 15 characters
    // would read as 192.168.100.200; a blank would let trailing text through.
    for (const char* szBad : {"abc", "0.0.0.0", "192.168.100.2000", "10.0.0.7 junk", "255.255.255.255", "10.1", "127.0.0.1x",
                              "224.0.0.1"})
    {
        bool bResult = true;
        const Lines asLines = Run(std::string("IP ") + szBad, &bResult);
        EXPECT_EQ(asLines, Lines({std::string("Invalid IP address ") + szBad})) << szBad;
        EXPECT_FALSE(bResult) << szBad;
    }
    // Well formed, but no interface of this machine has it.
    bool bForeign = true;
    const Lines asForeign = Run("IP 10.9.9.9", &bForeign);
    ASSERT_EQ(asForeign.size(), 1u);
    EXPECT_EQ(asForeign[0].rfind("No interface of this machine has the address 10.9.9.9 (this machine's: ", 0), 0u)
        << asForeign[0];
    EXPECT_FALSE(bForeign);
    ASSERT_TRUE(Kelto_PCCLI_GetBindAddress(szAddress, sizeof(szAddress)));
    EXPECT_STREQ(szAddress, "127.0.0.1");

    EXPECT_EQ(Run("? IP"), Lines({"Sets local IP address to bind to (dotted IP)."}));

    // An address on the command line wins over every setting command.
    CommandLine("ip=10.0.0.9");
    bool bResult = true;
    EXPECT_EQ(Run("IP 10.0.0.6", &bResult), Lines({"IP command ignored; already set to 10.0.0.9 on command line"}));
    EXPECT_FALSE(bResult);
    // Asked, it names the address the sockets bind: the switch's.
    EXPECT_EQ(Run("IP"), Lines({"IP: 10.0.0.9"}));
    ASSERT_TRUE(Kelto_PCCLI_GetBindAddress(szAddress, sizeof(szAddress)));
    EXPECT_STREQ(szAddress, "127.0.0.1");
}

TEST_F(PCCLITest, ExecRunsAConfigFile)
{
    const std::string sFile = m_xLogs.PathOf("exec_test.cfg");
    {
        std::ofstream xFile(sFile);
        xFile << "Probe from_file\n";
    }
    EXPECT_EQ(Run("? Exec"), Lines({"Exec a config file."}));
    EXPECT_EQ(Run("Exec"), Lines({"Exec a config file."}));
    bool bResult = false;
    Run("Exec " + sFile, &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"from_file"}));
    // A file that cannot be read is named with the system's reason.
    EXPECT_EQ(Run("Exec " + sFile + ".missing", &bResult),
              Lines({"Failed to load config '" + sFile + ".missing'",
                     "Cannot read the configuration file \"" + sFile + ".missing\": No such file or directory."}));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Run("Exec " + m_xLogs.PathOf("")),
              Lines({"Failed to load config '" + m_xLogs.PathOf("") + "'",
                     "Cannot read the configuration file \"" + m_xLogs.PathOf("") + "\": Is a directory."}));

    // "-exec=<file>" is the operator's first line, echoed as typed; without it nothing runs.
    ProbeCalls().clear();
    char szReason[256] = {};
    CommandLine("");
    ASSERT_TRUE(Kelto_PCCLI_ReadSwitches(szReason, sizeof(szReason))) << szReason;
    IO().TakeLines();
    Kelto_PCCLI_RunStartConfig();
    EXPECT_TRUE(IO().TakeLines().empty());
    CommandLine(("-exec=" + sFile).c_str());
    ASSERT_TRUE(Kelto_PCCLI_ReadSwitches(szReason, sizeof(szReason))) << szReason;
    EXPECT_EQ(std::string(Kelto_PCCLI_GetStartConfig()), sFile);
    Kelto_PCCLI_RunStartConfig();
    const Lines asLines = IO().TakeLines();
    ASSERT_FALSE(asLines.empty());
    EXPECT_EQ(asLines[0], "> Exec " + sFile);
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"from_file"}));
}

TEST_F(PCCLITest, RunnerSplitsAtDashesAndPicksPieces)
{
    EXPECT_FALSE(Kelto_PCCLI_RunCommandLineAsCommands("", false));
    EXPECT_EQ(IO().TakeLines(), Lines({"No command line parameters."}));
    EXPECT_FALSE(Kelto_PCCLI_RunCommandLineAsCommands(nullptr, false));

    struct Case
    {
        const char* szLine;
        bool bSwitchTokens;
        std::vector<std::string> asCalls;
    };
    const Case axCases[] = {
        // Upper-cased (the executor trims the parameter); LANONLY is a switch piece.
        {"-Probe a.cfg -lanonly", false, {"A.CFG"}},
        {"-Probe a.cfg -lanonly", true, {"<none>"}},
        {"-logdir=x -ip=1.2.3.4 -Probe b", false, {"B"}},
        {"-port=27015 -probe c", false, {"C"}},
        // A dash inside a value splits it as well.
        {"-probe my-file", false, {"MY"}},
    };
    for (const Case& rxCase : axCases)
    {
        ProbeCalls().clear();
        Kelto_PCCLI_RunCommandLineAsCommands(rxCase.szLine, rxCase.bSwitchTokens);
        EXPECT_EQ(ProbeCalls(), rxCase.asCalls) << rxCase.szLine << " " << rxCase.bSwitchTokens;
    }

    // The result is the last piece's.
    EXPECT_TRUE(Kelto_PCCLI_RunCommandLineAsCommands("-probe x", false));
    EXPECT_FALSE(Kelto_PCCLI_RunCommandLineAsCommands("-probe x -probe", false));
    EXPECT_TRUE(Kelto_PCCLI_RunCommandLineAsCommands("-port=1", false));

    ProbeCalls().clear();
    const char* const aszArgs[] = {"/path/server", "-probe", "joined"};
    EXPECT_TRUE(Kelto_PCCLI_RunArguments(3, aszArgs, false));
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"JOINED"}));
    EXPECT_FALSE(Kelto_PCCLI_RunArguments(0, aszArgs, false));

    ProbeCalls().clear();
    Kelto_PCCLI_KeepCommandLine("-probe kept");
    ASSERT_STREQ(Kelto_PCCLI_GetKeptCommandLine(), "-probe kept");
    Kelto_PCCLI_RunKeptCommandLine();
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>({"KEPT"}));
    EXPECT_EQ(Kelto_PCCLI_GetKeptCommandLine(), nullptr);
    Kelto_PCCLI_KeepCommandLine("");
    EXPECT_EQ(Kelto_PCCLI_GetKeptCommandLine(), nullptr);
}

TEST_F(PCCLITest, FrameTailCapsTheFrameRateWhileNoNetworkRuns)
{
    Kelto_Timers::Initialise();
    Type("MaxFrameRate 45");
    EXPECT_FLOAT_EQ(Kelto_CommandConsole::GetVar_Float("MaxFrameRate"), 45.0f);
    Kelto_PCCLI_PostFrame();
    EXPECT_FLOAT_EQ(Kelto_CommandConsole::GetVar_Float("MaxFrameRate"), 20.0f);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetMaxFrameRate(), 20.0f);
    Kelto_Timers::Shutdown();
}

TEST_F(PCCLITest, QuitCommandEndsTheApplication)
{
    Kelto_PCCLI_ClearQuitRequest();
    Talmor_Core::ResetState();
    EXPECT_EQ(Type("quit"), Lines({"> quit", "Bye!"}));
    EXPECT_TRUE((Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT));
    EXPECT_FALSE(Kelto_PCCLI_ApplicationUpdate());
    Kelto_PCCLI_ClearQuitRequest();
    Talmor_Core::ResetState();
}

// The whole process body, without the console fixture: the program brings the console up itself.
namespace
{
int g_aiInput[2] = {-1, -1};
int g_aiOutput[2] = {-1, -1};

Kelto_CommandConsole_IO* CreatePipedWindow()
{
    return new Kelto_PC_ConsoleWindowIO("Talmor PC-CLI", g_aiInput[0], g_aiOutput[1]);
}

std::string ReadAll(int iHandle)
{
    std::string sText;
    char acBuffer[4096];
    ssize_t iBytes;
    while ((iBytes = read(iHandle, acBuffer, sizeof(acBuffer))) > 0)
        sText.append(acBuffer, static_cast<size_t>(iBytes));
    return sText;
}
} // namespace

// An operator's typo on the command line fails the start with its reason on standard error and
// no assertion report: it is no fault of the program.
TEST(PCCLIMain, MalformedCommandLineFailsAtOnce)
{
    const bool bWasIgnoring = Kelto_Assert_IsIgnoringAll();
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_NE(Kelto_PCCLI_Main("-logdir=\"unbalanced"), 0);
        EXPECT_FALSE(Kelto_CommandConsole::IsInitialised());
        EXPECT_EQ(Kelto_CommandLine::GetNumTokens(), 0);

        const char* const aszArgs[] = {"server", "\""};
        EXPECT_NE(Kelto_PCCLI_Entry(2, aszArgs), 0);

        // A command line longer than the parser takes is refused whole.
        const std::string sLong(3000, 'x');
        const char* const aszLong[] = {"server", sLong.c_str()};
        EXPECT_NE(Kelto_PCCLI_Entry(2, aszLong), 0);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Reports()[0].sMessage;
    }
    Kelto_Assert_IgnoreAll(bWasIgnoring);
}

TEST(PCCLIMain, StartsRunsPipedLinesAndQuitsWithZero)
{
    const bool bWasIgnoring = Kelto_Assert_IsIgnoringAll();
    Kelto_TempLogDirectory xLogs;
    ASSERT_EQ(pipe(g_aiInput), 0);
    ASSERT_EQ(pipe(g_aiOutput), 0);
    const std::string sInput = "IP 127.0.0.1\nMaxFrameRate 200\nquit\nIP 127.0.0.2\n";
    ASSERT_EQ(write(g_aiInput[1], sInput.data(), sInput.size()), static_cast<ssize_t>(sInput.size()));
    close(g_aiInput[1]);

    Kelto_PCCLI_ClearQuitRequest();
    Talmor_Core::ResetState();
    Kelto_CommandConsole::SetIOFactory(&CreatePipedWindow);
    EXPECT_EQ(Kelto_PCCLI_Main("-port=27016 -lanonly"), 0);
    Kelto_CommandConsole::SetIOFactory(nullptr);
    Kelto_PCCLI_ClearQuitRequest();
    Talmor_Core::ResetState();
    close(g_aiOutput[1]);
    const std::string sOutput = ReadAll(g_aiOutput[0]);
    close(g_aiOutput[0]);
    close(g_aiInput[0]);

    EXPECT_NE(sOutput.find("-----------------------------------------------\n      Talmor Dedicated Server\n"), std::string::npos)
        << sOutput;
    EXPECT_NE(sOutput.find(" Logging to \"" + xLogs.GetDirectory() + "/\"\n The logfiles directory can be set using\n"
                           "  \"-logdir=<dir>\" on the command line.\n-----------------------------------------------\n"),
              std::string::npos)
        << sOutput;
    EXPECT_NE(sOutput.find("> IP 127.0.0.1\nIP: 127.0.0.1\n"), std::string::npos) << sOutput;
    // Typed lines reach only the operator's items after start-up.
    EXPECT_EQ(sOutput.find("MaxFrameRate = 200"), std::string::npos) << sOutput;
    EXPECT_NE(sOutput.find("> quit\nBye!\n"), std::string::npos) << sOutput;
    EXPECT_EQ(Kelto_PCCLI_GetPort(), 27016u);
    EXPECT_FALSE(Kelto_CommandConsole::IsInitialised());
    EXPECT_EQ(Kelto_PCCLI_GetKeptCommandLine(), nullptr);
    EXPECT_NE(xLogs.Read("dedicated_console.txt").find(" > quit\r\n"), std::string::npos);
    EXPECT_NE(xLogs.Read("debugger_output.txt").find("return 0"), std::string::npos);
    Kelto_PCCLI_ClearBindAddress();
    Kelto_Assert_IgnoreAll(bWasIgnoring);
}
