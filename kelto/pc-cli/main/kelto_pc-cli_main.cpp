#include "kelto/pc-cli/main/kelto_pc-cli_main.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logfile_directorylock.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_cfgfilereader.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"
#include "kelto/pc/core/kelto_platform_memorymanagement.h"
#include "kelto/pc/fileaccess/kelto_platform_fileaccess.h"
#include "kelto/pc/interface/kelto_pc_standarderror.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"

namespace
{
const u32 PATH_LENGTH = 260;
const u32 COMMAND_LINE_LENGTH = 2048;
const u32 PORT_MAX = 65535;

bool g_bLogDirectoryGiven = false;
u32 g_uPort = 0;
const u32 PORT_TEXT_SIZE = 32;
// A "-steamappid" value that is no whole number, reported once the console is up.
bool g_bAppIDRefused = false;
char g_szRefusedAppID[PORT_TEXT_SIZE] = {};
// The reason of a failed start has been said where the operator looks: the closing
// assertion would only repeat it.
bool g_bExitExplained = false;
// The "-exec=" file left nothing hosted: the start ends as a failed hosting does.
bool g_bStartHostedNothing = false;

// The switches this program reads; any other is named, so that a typo (-prot) is seen.
const char* const KNOWN_SWITCHES[] = {"logdir", "port", "lanonly", "ip", "steamappid", "mute", "noassert", "exec"};
// "-exec=<file>": run as the operator's first line ("Exec <file>"), once the server is up.
const u32 START_CONFIG_SIZE = 100;
char g_szStartConfig[START_CONFIG_SIZE] = {};
char g_szBindAddress[KELTO_PCCLI_BIND_ADDRESS_SIZE] = {};
char* g_pszKeptCommandLine = nullptr;

Kelto_UnicodeChar ToUpperWide(Kelto_UnicodeChar wc)
{
    return (wc >= u'a' && wc <= u'z') ? static_cast<Kelto_UnicodeChar>(wc - u'a' + u'A') : wc;
}

bool StartsWithNoCase(const Kelto_UnicodeChar* wszText, const char* szPrefix)
{
    for (; *szPrefix; ++szPrefix, ++wszText)
    {
        if (!*wszText || ToUpperWide(*wszText) != ToUpperWide(static_cast<Kelto_UnicodeChar>(*szPrefix)))
            return false;
    }
    return true;
}

bool ContainsWord(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszWord)
{
    return Kelto_StringUtil::Contains(wszText, wszWord);
}

// A start that ends early says why where the operator looks: on a terminal
// the console window does not exist yet, and the log may be unreachable.
void ReportEarlyExit(const char* szFormat, ...)
{
    char acLine[1024];
    va_list xArgs;
    va_start(xArgs, szFormat);
    int iLength = Kelto_PrintfToBfr_VaList(acLine, szFormat, xArgs, sizeof(acLine) - 1, true);
    va_end(xArgs);
    if (iLength < 0)
        iLength = 0;
    Kelto_PC_StandardError_WriteLine(acLine, static_cast<u32>(iLength));
}

// A whole decimal number of 1 to 5 digits (nothing else), or -1.
int ParsePort(const char* szText)
{
    int iValue = 0;
    u32 uDigits = 0;
    for (; szText[uDigits]; ++uDigits)
    {
        if (szText[uDigits] < '0' || szText[uDigits] > '9' || uDigits >= 5)
            return -1;
        iValue = iValue * 10 + (szText[uDigits] - '0');
    }
    return uDigits ? iValue : -1;
}

// False for a switch given with no value ("-ip", "-ip="); true for one with a value, or not given.
bool SwitchHasValue(const char* szName)
{
    s32 iToken = -1;
    u32 uOffset = 0;
    if (!Kelto_CommandLine::FindOption(szName, &iToken, &uOffset))
        return true;
    const char* szToken = Kelto_CommandLine::GetToken(iToken);
    return uOffset != 0 && szToken && szToken[uOffset] && !(szToken[uOffset] == '"' && szToken[uOffset + 1] == '"');
}

// Standard input is a named FIFO that another server reads (it holds the FIFO's lock): lines
// written to it would reach either server at random. The lock taken here lasts as long as the
// input is open; a pipe of a shell or a terminal is no console another server could share.
bool IsConsoleFifoReadByAnother(char* szPath, u32 uPathSize)
{
    struct stat xInput;
    if (fstat(STDIN_FILENO, &xInput) != 0 || !S_ISFIFO(xInput.st_mode))
        return false;
    const ssize_t iLength = readlink("/proc/self/fd/0", szPath, uPathSize - 1);
    if (iLength <= 0 || std::strncmp(szPath, "pipe:", 5) == 0)
        return false;
    szPath[iLength] = 0;
    return flock(STDIN_FILENO, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool IsSwitchCharacter(char c)
{
    return c == '-' || c == '+' || c == '/';
}

// The switches that take a value, which only the "-name=value" form gives them.
const char* const VALUE_SWITCHES[] = {"logdir", "port", "ip", "steamappid", "exec"};

// "-h", "-help" or "--help" anywhere on the command line: the usage, and no start.
bool AsksForUsage()
{
    for (s32 iToken = 0; iToken < Kelto_CommandLine::GetNumTokens(); ++iToken)
    {
        const char* szToken = Kelto_CommandLine::GetToken(iToken);
        if (szToken && (std::strcmp(szToken, "-h") == 0 || std::strcmp(szToken, "-help") == 0 ||
                        std::strcmp(szToken, "--help") == 0))
            return true;
    }
    return false;
}

const char USAGE[] =
    "usage: talmor_server [-logdir=<dir>] [-port=<1..65535>] [-ip=<address>] [-exec=<file>] [-steamappid=<number>]\n"
    "                     [-lanonly] [-mute] [-noassert]\n"
    "  -logdir=<dir>         the log directory, made with its missing parents\n"
    "  -port=<1..65535>      the UDP game port, tried alone (no fallback)\n"
    "  -ip=<address>         the address the sockets bind: a dotted IPv4 address of this machine\n"
    "  -exec=<file>          runs \"Exec <file>\" as the first console line (-exec=host.cfg hosts)\n"
    "  -steamappid=<number>  the application ID the server reports\n"
    "  -lanonly, -mute, -noassert  accepted; they change nothing here\n"
    "A value follows its switch's \"=\" with no space. Once started, \"ListCmds operator\" lists the console's\n"
    "operator commands; README.md is the operator's page.\n";

// To standard output, as a program's usage goes; through a description of its own that never
// blocks where there is one (a full pipe then loses the usage, never the exit).
void WriteUsage()
{
    const int hOwn = Kelto_PC_OpenNonBlockingOutput(STDOUT_FILENO);
    const ssize_t iWritten = write(hOwn >= 0 ? hOwn : STDOUT_FILENO, USAGE, sizeof(USAGE) - 1);
    (void)iWritten;
    if (hOwn >= 0)
        close(hOwn);
}

// A value switch written another way than "-name=value" ("--port 27018", "-port 27018",
// "--port=27018") would be dropped or taken for another switch: the start is refused with the
// form it expects. A lone "-port" is left to the switch's own refusal.
bool FindMisspelledValueSwitch(char* szReason, u32 uReasonSize)
{
    for (s32 iToken = 0; iToken < Kelto_CommandLine::GetNumTokens(); ++iToken)
    {
        const char* szToken = Kelto_CommandLine::GetToken(iToken);
        if (!szToken || !IsSwitchCharacter(szToken[0]))
            continue;
        const bool bDoubled = IsSwitchCharacter(szToken[1]);
        const char* szName = szToken + (bDoubled ? 2 : 1);
        u32 uLength = 0;
        while (szName[uLength] && szName[uLength] != '=')
            ++uLength;
        const char* szKnown = nullptr;
        for (const char* szSwitch : VALUE_SWITCHES)
            if (Kelto_StringUtil::Length(szSwitch) == uLength && strncasecmp(szName, szSwitch, uLength) == 0)
                szKnown = szSwitch;
        if (!szKnown)
            continue;
        const char* szNext = iToken + 1 < Kelto_CommandLine::GetNumTokens() ? Kelto_CommandLine::GetToken(iToken + 1)
                                                                             : nullptr;
        const bool bSpaced = !szName[uLength] && szNext && szNext[0] && !IsSwitchCharacter(szNext[0]);
        if (!bDoubled && !bSpaced)
            continue;
        const char* szValue = szName[uLength] == '=' ? szName + uLength + 1 : (bSpaced ? szNext : "<value>");
        Kelto_PrintfToBfr(szReason, "the switch \"%s%s%s\" is written -%s=%s (one \"-\", the value after \"=\" with no space)",
                          uReasonSize, true, szToken, bSpaced ? " " : "", bSpaced ? szNext : "", szKnown, szValue);
        return true;
    }
    return false;
}

// The "-exec=" file is the start's configuration: one that cannot be read (missing, unreadable,
// a folder) leaves a server that hosts nothing, so the start is refused with the reason.
// Why a configuration file cannot be read (missing, unreadable, a folder); null when it can.
const char* WhyConfigUnreadable(const char* szFile)
{
    char szPath[PATH_LENGTH] = {};
    const char* szWhy = nullptr;
    if (!Kelto_FileAccess::Platform_ResolvePath(szFile, szPath, sizeof(szPath)))
        szWhy = "the path is too long";
    else
    {
        // Non-blocking: a FIFO given by mistake must not hold the start.
        const int hFile = open(szPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat xStat;
        if (hFile < 0)
            szWhy = std::strerror(errno);
        else if (fstat(hFile, &xStat) != 0)
            szWhy = std::strerror(errno);
        else if (S_ISDIR(xStat.st_mode))
            szWhy = std::strerror(EISDIR);
        else if (!S_ISREG(xStat.st_mode))
            szWhy = "not a regular file";
        if (hFile >= 0)
            close(hFile);
    }
    return szWhy;
}

bool CanReadStartConfig(const char* szFile, char* szReason, u32 uReasonSize)
{
    const char* szWhy = WhyConfigUnreadable(szFile);
    if (!szWhy)
        return true;
    Kelto_PrintfToBfr(szReason, "cannot read the configuration file \"%s\" given by -exec: %s", uReasonSize, true,
                      szFile, szWhy);
    return false;
}

// Each token that is no switch of this program goes to standard error and the debug output;
// the start goes on, as without it. A switch is found with or without its switch character
// (ip=10.0.0.5 as -ip=10.0.0.5), so a token is known by its name alone, as it is then used.
void ReportUnknownSwitches()
{
    for (s32 iToken = 0; iToken < Kelto_CommandLine::GetNumTokens(); ++iToken)
    {
        const char* szToken = Kelto_CommandLine::GetToken(iToken);
        if (!szToken || !szToken[0])
            continue;
        bool bKnown = false;
        const char* szName = IsSwitchCharacter(szToken[0]) ? szToken + 1 : szToken;
        u32 uLength = 0;
        while (szName[uLength] && szName[uLength] != '=')
            ++uLength;
        for (const char* szKnown : KNOWN_SWITCHES)
            if (Kelto_StringUtil::Length(szKnown) == uLength && strncasecmp(szName, szKnown, uLength) == 0)
                bKnown = true;
        if (bKnown)
            continue;
        ReportEarlyExit("talmor_server: unknown switch \"%s\" ignored (switches: -logdir=<dir>, -port=<port>, "
                        "-ip=<address>, -exec=<file>, -steamappid=<id>, -lanonly, -mute, -noassert).",
                        szToken);
        Kelto_DebugPrintf("Unknown switch \"%s\" on the command line, ignored.\n", szToken);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Entry and main body.

bool Kelto_PCCLI_CommandLineError()
{
    // An operator's typo, said on standard error by the caller: no assertion report.
    return false;
}

int Kelto_PCCLI_Main(const char* szCommandLine)
{
    // Without a debugger nothing may stop the server: assertions are counted and
    // logged. Their banners wait until the log directory is chosen, so that
    // nothing lands in a directory this instance does not own.
    if (!Platform_IsDebuggerPresent())
        Kelto_Assert_IgnoreAllDeferred(true);

    // The parent of the executable's folder becomes the working directory. It comes
    // first because the instance lock and a relative log directory both live in the
    // working directory, also for the report of a malformed command line (never
    // in whatever folder the shell was in).
    Platform_SetWorkingDirectory();

    if (!Kelto_CommandLine::Initialise(szCommandLine, &Kelto_PCCLI_CommandLineError))
    {
        // A malformed command line is a failed start, not a clean one.
        ReportEarlyExit("talmor_server: the command line has an unmatched double quote; not started.");
        g_bExitExplained = true;
        Kelto_CommandLine::Shutdown();
        return -1;
    }

    if (AsksForUsage())
    {
        WriteUsage();
        Kelto_CommandLine::Shutdown();
        return 0;
    }
    char szSwitchReason[256] = {};
    if (!Kelto_PCCLI_ReadSwitches(szSwitchReason, sizeof(szSwitchReason)))
    {
        ReportEarlyExit("talmor_server: %s; not started.", szSwitchReason);
        g_bExitExplained = true;
        Kelto_CommandLine::Shutdown();
        return -1;
    }
    char szFifo[PATH_LENGTH] = {};
    if (IsConsoleFifoReadByAnother(szFifo, sizeof(szFifo)))
    {
        ReportEarlyExit("talmor_server: another server already reads its console from the FIFO %s; not started. "
                        "Give this one a FIFO of its own.", szFifo);
        g_bExitExplained = true;
        Kelto_CommandLine::Shutdown();
        return -1;
    }
    // The banner's "Logging to" must name a directory that is there and takes files.
    char szReason[256] = {};
    const bool bLogDirectoryReady = Kelto_LogFile_PrepareDirectory(szReason, sizeof(szReason));
    if (!bLogDirectoryReady && Kelto_LogFile_IsDirectoryTaken())
    {
        // Sharing it, the two would write into the same files and move each other's logs aside.
        ReportEarlyExit("talmor_server: another running server writes its logs to \"%s\"; not started. Give "
                        "each server a -logdir of its own.",
                        Kelto_LogFile_GetDirectory());
        g_bExitExplained = true;
        Kelto_CommandLine::Shutdown();
        return 1;
    }
    if (!bLogDirectoryReady)
    {
        ReportEarlyExit("talmor_server: cannot create or write the log directory \"%s\": %s; not started.%s",
                        Kelto_LogFile_GetDirectory(), szReason,
                        Kelto_PCCLI_WasLogDirectoryGiven() ? "" : " Choose one with -logdir=<dir>.");
        g_bExitExplained = true;
        Kelto_CommandLine::Shutdown();
        return -1;
    }
    // The banners that say reports go on without a dialog stay owed to the first report: a run
    // that reports nothing leaves no Assert!.txt.

    Kelto_Platform_RecordMainThread(nullptr, nullptr, szCommandLine, 0, 0, 0);

    const char* szKept = szCommandLine;
    if (!Kelto_PCCLI_Startup(&szKept))
    {
        Kelto_CommandLine::Shutdown();
        return -1;
    }

    bool bFirstFrame = true;
    g_bStartHostedNothing = false;
    while (Kelto_PCCLI_ApplicationUpdate())
    {
        Platform_PumpHook();
        // Where a typed or piped first line would run. A start whose configuration hosts nothing
        // would stay up serving nobody, and a service manager would see it running.
        if (bFirstFrame && Kelto_PCCLI_GetStartConfig()[0] &&
            Kelto_PCCLI_StartHostsNothing(Kelto_PCCLI_RunStartConfig()))
        {
            g_bStartHostedNothing = true;
            Kelto_PCCLI_RequestQuit();
        }
        bFirstFrame = false;
        Kelto_CommandConsole::Update();
        Kelto_PCCLI_PostFrame();
    }

    Kelto_PCCLI_Shutdown();
    Kelto_CommandLine::Shutdown();
    // A hosting that did not start has said so on the console; a service manager or a
    // shell's "&&" must not take it for success.
    const int iStatus = g_bStartHostedNothing ? 1 : Project_PCCLI_GetExitStatus();
    g_bExitExplained = iStatus != 0;
    return iStatus;
}

int Kelto_PCCLI_Entry(int iArgc, const char* const* pszArgv)
{
    // First of all, so that the run's blocks live under the server's heap
    // settings (only static initialisation has allocated before).
    Platform_MemoryConfigureHeap();
    Platform_MemoryDropRelocationTable();

    // A server started with a closed standard stream would hand that descriptor
    // to the first file it opens, and read console lines from that file.
    for (int iDescriptor = 0; iDescriptor <= 2; ++iDescriptor)
        if (fcntl(iDescriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);

    // The command-line text as one line, the program path left out.
    char szLine[COMMAND_LINE_LENGTH];
    const bool bTooLong = iArgc > 1 && !Kelto_CommandLine::JoinArguments(iArgc - 1, pszArgv ? pszArgv + 1 : nullptr,
                                                                        szLine, COMMAND_LINE_LENGTH - 1);
    if (iArgc <= 1)
        szLine[0] = 0;

    int iError;
    g_bExitExplained = false;
    if (bTooLong)
    {
        ReportEarlyExit("talmor_server: the command line is longer than %u characters; not started.",
                        COMMAND_LINE_LENGTH - 1);
        g_bExitExplained = true;
        iError = -1;
    }
    else
    {
        iError = Kelto_PCCLI_Main(szLine);
    }
    KELTO_ASSERTF(0 == iError || g_bExitExplained, "Process finishing with Error Value %d", iError);
    // The last lines (a refusal, a report) reach a reader that reads; one that stopped holds the exit briefly.
    Kelto_PC_StandardError_FlushAtExit(KELTO_PC_EXIT_FLUSH_MILLISECONDS);
    return iError;
}

// ---------------------------------------------------------------------------
// Switches.

bool Kelto_PCCLI_IsBindAddress(const char* szText)
{
    in_addr xAddress;
    if (!szText || inet_pton(AF_INET, szText, &xAddress) != 1)
        return false;
    // A multicast or broadcast address is no interface's: no player could reach a server there.
    return xAddress.s_addr != htonl(INADDR_ANY) && xAddress.s_addr != htonl(INADDR_BROADCAST) &&
           !IN_MULTICAST(ntohl(xAddress.s_addr));
}

bool Kelto_PCCLI_IsInterfaceAddress(const char* szText, char* szOwn, u32 uOwnSize)
{
    if (szOwn && uOwnSize)
        szOwn[0] = 0;
    in_addr xWanted;
    if (!szText || inet_pton(AF_INET, szText, &xWanted) != 1)
        return false;
    ifaddrs* pxList = nullptr;
    if (getifaddrs(&pxList) != 0)
        return false;
    bool bFound = false;
    for (const ifaddrs* pxEntry = pxList; pxEntry; pxEntry = pxEntry->ifa_next)
    {
        if (!pxEntry->ifa_addr || pxEntry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr xOwn = reinterpret_cast<const sockaddr_in*>(pxEntry->ifa_addr)->sin_addr;
        bool bMatch = xOwn.s_addr == xWanted.s_addr;
        // The kernel answers a loopback interface's whole subnet (127.0.0.2 as 127.0.0.1).
        if (!bMatch && (pxEntry->ifa_flags & IFF_LOOPBACK) && pxEntry->ifa_netmask &&
            pxEntry->ifa_netmask->sa_family == AF_INET)
        {
            const in_addr_t uMask = reinterpret_cast<const sockaddr_in*>(pxEntry->ifa_netmask)->sin_addr.s_addr;
            bMatch = (xOwn.s_addr & uMask) == (xWanted.s_addr & uMask);
        }
        bFound = bFound || bMatch;
        char szOne[INET_ADDRSTRLEN] = {};
        if (szOwn && inet_ntop(AF_INET, &xOwn, szOne, sizeof(szOne)) &&
            Kelto_StringUtil::Length(szOwn) + Kelto_StringUtil::Length(szOne) + 3 < uOwnSize)
        {
            if (szOwn[0])
                Kelto_StringUtil::Concatenate(szOwn, ", ", uOwnSize);
            Kelto_StringUtil::Concatenate(szOwn, szOne, uOwnSize);
        }
    }
    freeifaddrs(pxList);
    return bFound;
}

bool Kelto_PCCLI_ReadSwitches(char* szReason, u32 uReasonSize)
{
    g_bLogDirectoryGiven = false;
    g_uPort = 0;
    g_bAppIDRefused = false;
    if (FindMisspelledValueSwitch(szReason, uReasonSize))
        return false;
    // Switches whose loss would change where the server writes or listens: a start without
    // them would log to another folder, bind every network or serve on a port nobody asked
    // for, so it does not happen.
    if (!SwitchHasValue("logdir"))
    {
        Kelto_StringUtil::Copy(szReason, "\"-logdir=\" names no directory", uReasonSize);
        return false;
    }
    if (!SwitchHasValue("ip"))
    {
        Kelto_StringUtil::Copy(szReason, "\"-ip=\" names no address (a dotted IPv4 address of this machine)",
                               uReasonSize);
        return false;
    }
    char szIP[64] = {};
    if (Kelto_CommandLine::HasOption("ip"))
    {
        if (Kelto_CommandLine::GetString("ip", szIP, sizeof(szIP)) >= sizeof(szIP) || !Kelto_PCCLI_IsBindAddress(szIP))
        {
            Kelto_PrintfToBfr(szReason, "invalid address \"%s\" for -ip (a dotted IPv4 address of this machine, such "
                                        "as 192.168.1.20)", uReasonSize, true, szIP);
            return false;
        }
        // Checked here, before anything binds: a socket on it would fail only once hosting starts.
        char szOwn[160] = {};
        if (!Kelto_PCCLI_IsInterfaceAddress(szIP, szOwn, sizeof(szOwn)))
        {
            Kelto_PrintfToBfr(szReason, "no interface of this machine has the address %s given by -ip (this "
                                        "machine's: %s)", uReasonSize, true, szIP, szOwn[0] ? szOwn : "none");
            return false;
        }
    }
    g_szStartConfig[0] = 0;
    if (Kelto_CommandLine::HasOption("exec"))
    {
        if (!SwitchHasValue("exec"))
        {
            Kelto_StringUtil::Copy(szReason, "\"-exec=\" names no configuration file", uReasonSize);
            return false;
        }
        if (Kelto_CommandLine::GetString("exec", g_szStartConfig, sizeof(g_szStartConfig)) >= sizeof(g_szStartConfig))
        {
            g_szStartConfig[0] = 0;
            Kelto_PrintfToBfr(szReason, "the file name of -exec is longer than %u characters", uReasonSize, true,
                              START_CONFIG_SIZE - 2);
            return false;
        }
        if (!CanReadStartConfig(g_szStartConfig, szReason, uReasonSize))
        {
            g_szStartConfig[0] = 0;
            return false;
        }
    }
    // A UDP port has 16 bits: a value that is not a whole number from 1 to 65535
    // ("abc", "12345abc", 0, 70000) refuses the start, rather than serving on the
    // default port or on one cut to 16 bits, neither of which the operator asked for.
    char szPort[PORT_TEXT_SIZE] = {};
    u32 uPort = 0;
    if (Kelto_CommandLine::HasOption("port"))
    {
        if (SwitchHasValue("port"))
            Kelto_CommandLine::GetString("port", szPort, sizeof(szPort));
        const int iPort = ParsePort(szPort);
        if (iPort < 1 || static_cast<u32>(iPort) > PORT_MAX)
        {
            Kelto_PrintfToBfr(szReason, "invalid port \"%s\" for -port (a whole number from 1 to %u)", uReasonSize,
                              true, szPort, PORT_MAX);
            return false;
        }
        uPort = static_cast<u32>(iPort);
    }

    char szLogDirectory[PATH_LENGTH] = {};
    if (Kelto_CommandLine::GetString("logdir", szLogDirectory, sizeof(szLogDirectory)) && szLogDirectory[0])
    {
        g_bLogDirectoryGiven = true;
        Kelto_LogFile_ChooseDirectory(szLogDirectory, true);
    }
    else
    {
        // The instance lock decides between "logfiles" and "logfiles_<pid>".
        Kelto_LogFile_ChooseDirectory(nullptr, true);
    }
    if (uPort)
    {
        g_uPort = uPort;
        Kelto_NetTransport_System::SetPort(static_cast<u16>(g_uPort));
    }

    // An application ID is a whole number: "abc" or "-5" is refused with a console line, and
    // the game platform then keeps its default (it changes where nothing listens).
    char szAppID[PORT_TEXT_SIZE] = {};
    if (Kelto_CommandLine::HasOption("steamappid"))
    {
        if (SwitchHasValue("steamappid"))
            Kelto_CommandLine::GetString("steamappid", szAppID, sizeof(szAppID));
        u32 uAppID = 0;
        if (!Kelto_CommandLine::GetWholeNumber("steamappid", &uAppID))
        {
            g_bAppIDRefused = true;
            Kelto_StringUtil::Copy(g_szRefusedAppID, szAppID, sizeof(g_szRefusedAppID));
            Kelto_DebugPrintf("Invalid application ID %s on the command line (a whole number); the default is used.\n",
                              szAppID);
        }
    }

    // Accepted; it changes nothing in this program.
    (void)Kelto_CommandLine::HasOption("lanonly");
    ReportUnknownSwitches();
    return true;
}

const char* Kelto_PCCLI_GetStartConfig()
{
    return g_szStartConfig;
}

bool Kelto_PCCLI_RunStartConfig()
{
    if (!g_szStartConfig[0])
        return false;
    Kelto_UnicodeChar awcLine[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
    u32 uLength = 0;
    for (const char* p = "Exec "; *p; ++p)
        awcLine[uLength++] = static_cast<Kelto_UnicodeChar>(*p);
    for (const char* p = g_szStartConfig; *p && uLength + 1 < KELTO_COMMAND_CONSOLE_LINE_LENGTH; ++p)
        awcLine[uLength++] = static_cast<Kelto_UnicodeChar>(static_cast<unsigned char>(*p));
    awcLine[uLength] = 0;
    // Echoed and run as the operator's typed line is.
    bool bLoaded = false;
    Kelto_CommandConsole::ExecuteLine(awcLine, true, false, &bLoaded, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
    return bLoaded;
}

bool Kelto_PCCLI_StartHostsNothing(bool bLoaded)
{
    const char* szRefusal = nullptr;
    if (Project_PCCLI_IsHosting(&szRefusal))
        return false;
    char szWhy[160] = {};
    struct stat xStat;
    char szPath[PATH_LENGTH] = {};
    if (!bLoaded && Kelto_FileAccess::Platform_ResolvePath(g_szStartConfig, szPath, sizeof(szPath)) &&
        stat(szPath, &xStat) == 0 && static_cast<u64>(xStat.st_size) > KELTO_COMMAND_CONSOLE_MAX_FILE_BYTES)
        Kelto_PrintfToBfr(szWhy, "it is larger than %u bytes, so it was not loaded", sizeof(szWhy), true,
                          KELTO_COMMAND_CONSOLE_MAX_FILE_BYTES);
    else if (!bLoaded)
        Kelto_StringUtil::Copy(szWhy, "it could not be loaded", sizeof(szWhy));
    else if (szRefusal)
        Kelto_PrintfToBfr(szWhy, "\"Dedicated.Host\" refused: %s", sizeof(szWhy), true, szRefusal);
    else
        Kelto_StringUtil::Copy(szWhy, "no line of it ran \"Dedicated.Host\"", sizeof(szWhy));
    Kelto_CommandConsole::Printf("\"%s\" hosts nothing: %s. The start ends.",
                                 g_szStartConfig, szWhy);
    ReportEarlyExit("talmor_server: the configuration file \"%s\" given by -exec hosts nothing: %s; ended.",
                    g_szStartConfig, szWhy);
    return true;
}

bool Kelto_PCCLI_WasLogDirectoryGiven()
{
    return g_bLogDirectoryGiven;
}

u32 Kelto_PCCLI_GetPort()
{
    return g_uPort;
}

void Kelto_PCCLI_ReportSwitchProblems()
{
    if (g_bAppIDRefused)
        Kelto_CommandConsole::Printf("Invalid application ID %s on the command line (a whole number); the default is used.",
                                     g_szRefusedAppID);
}

// ---------------------------------------------------------------------------
// The command-line runner.

bool Kelto_PCCLI_RunCommandLineAsCommands(const char* szText, bool bSwitchTokens)
{
    if (!szText || !szText[0])
    {
        Kelto_CommandConsole::Printf("No command line parameters.");
        return false;
    }
    bool bResult = true;
    const u32 uLength = Kelto_StringUtil::Length(szText);
    Kelto_UnicodeChar* wszLine = KELTO_NEW Kelto_UnicodeChar[uLength + 1];
    for (u32 u = 0; u < uLength; ++u)
        wszLine[u] = ToUpperWide(static_cast<Kelto_UnicodeChar>(static_cast<unsigned char>(szText[u])));
    wszLine[uLength] = 0;

    u32 uStart = 0;
    while (uStart < uLength)
    {
        u32 uEnd = uStart;
        while (uEnd < uLength && wszLine[uEnd] != u'-')
            ++uEnd;
        if (uEnd > uStart)
        {
            wszLine[uEnd] = 0;
            const Kelto_UnicodeChar* wszPiece = wszLine + uStart;
            const bool bSwitchPiece = ContainsWord(wszPiece, u"NOASSERT") || ContainsWord(wszPiece, u"PORT") ||
                                      ContainsWord(wszPiece, u"LANONLY");
            if (bSwitchPiece == bSwitchTokens && !StartsWithNoCase(wszPiece, "logdir") &&
                !StartsWithNoCase(wszPiece, "IP="))
                Kelto_CommandConsole::ExecuteLineAllAccess(wszPiece, &bResult, nullptr);
        }
        uStart = uEnd + 1;
    }
    delete[] wszLine;
    return bResult;
}

void Kelto_PCCLI_RunStartupCommandLine(const char* szText)
{
    Kelto_PCCLI_RunCommandLineAsCommands(szText, false);
    if (Project_PCCLI_ReportMissingDefaultConfig() && !Kelto_PCCLI_RunCommandLineAsCommands("-exec default.cfg", false))
        Kelto_CommandConsole::Printf("%s", "default config file \"default.cfg\" not found.");
}

bool Kelto_PCCLI_RunArguments(int iArgc, const char* const* pszArgv, bool bSwitchTokens)
{
    if (iArgc < 1 || !pszArgv)
        return false;
    u32 uSize = 1;
    for (int i = 1; i < iArgc; ++i)
    {
        const u32 uArgLength = pszArgv[i] ? Kelto_StringUtil::Length(pszArgv[i]) : 0;
        if (uArgLength + 1 > 0xFFFFFFFFu - uSize)
            return false;
        uSize += uArgLength + 1;
    }
    char* szJoined = static_cast<char*>(KELTO_ALLOCATE(uSize));
    szJoined[0] = 0;
    for (int i = 1; i < iArgc; ++i)
    {
        if (i > 1)
            Kelto_StringUtil::Concatenate(szJoined, " ", uSize);
        Kelto_StringUtil::Concatenate(szJoined, pszArgv[i] ? pszArgv[i] : "", uSize);
    }
    const bool bResult = Kelto_PCCLI_RunCommandLineAsCommands(szJoined, bSwitchTokens);
    KELTO_DEALLOCATE(szJoined);
    return bResult;
}

void Kelto_PCCLI_KeepCommandLine(const char* szText)
{
    Kelto_PCCLI_FreeKeptCommandLine();
    if (!szText || !szText[0])
        return;
    const u32 uSize = Kelto_StringUtil::Length(szText) + 1;
    g_pszKeptCommandLine = static_cast<char*>(KELTO_ALLOCATE(uSize));
    std::memcpy(g_pszKeptCommandLine, szText, uSize);
}

void Kelto_PCCLI_FreeKeptCommandLine()
{
    if (g_pszKeptCommandLine)
        KELTO_DEALLOCATE(g_pszKeptCommandLine);
    g_pszKeptCommandLine = nullptr;
}

const char* Kelto_PCCLI_GetKeptCommandLine()
{
    return g_pszKeptCommandLine;
}

void Kelto_PCCLI_RunKeptCommandLine()
{
    if (!g_pszKeptCommandLine)
        return;
    Kelto_PCCLI_RunStartupCommandLine(g_pszKeptCommandLine);
    Kelto_PCCLI_FreeKeptCommandLine();
}

// ---------------------------------------------------------------------------
// "Exec" and "IP".

bool Kelto_PCCLI_GetBindAddress(char* szBuffer, u32 uBufferSize)
{
    if (!g_szBindAddress[0] || !szBuffer || uBufferSize < KELTO_PCCLI_BIND_ADDRESS_SIZE)
        return false;
    Kelto_StringUtil::Copy(szBuffer, g_szBindAddress, uBufferSize);
    return true;
}

void Kelto_PCCLI_ClearBindAddress()
{
    g_szBindAddress[0] = 0;
}

bool Kelto_PCCLI_ExecCommand(const Kelto_UnicodeChar* wszParameter, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || bHelp)
    {
        Kelto_CommandConsole::Printf("Exec a config file.");
        return true;
    }
    if (Kelto_CfgFileReader::ExecFile(wszParameter))
        return true;
    // The file's own refusals (too large, nested too deep) have been said; an unreadable file's
    // reason is the system's.
    char szFile[PATH_LENGTH] = {};
    Kelto_StringUtil::WideToUTF8(wszParameter, szFile, sizeof(szFile));
    if (const char* szWhy = WhyConfigUnreadable(szFile))
        Kelto_CommandConsole_PrintRefusal("Cannot read the configuration file \"%s\": %s.", szFile, szWhy);
    return false;
}

bool Kelto_PCCLI_IPCommand(const Kelto_UnicodeChar* wszParameter, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Sets local IP address to bind to (dotted IP).");
        return true;
    }
    if (bNoParameter)
    {
        // "-ip=" is what the sockets bind, whatever the command set before.
        char szSwitch[KELTO_PCCLI_BIND_ADDRESS_SIZE] = {};
        if (Kelto_CommandLine::GetString("ip", szSwitch, sizeof(szSwitch)) && szSwitch[0])
            Kelto_CommandConsole::Printf("IP: %s", szSwitch);
        else if (g_szBindAddress[0])
            Kelto_CommandConsole::Printf("IP: %s", g_szBindAddress);
        else
            Kelto_CommandConsole::Printf("Using default IP address");
        return true;
    }
    if (Talmor_DedicatedServer::IsHosting())
    {
        Kelto_CommandConsole::Printf("%s", "IP command ignored; already hosting");
        return false;
    }

    char szSwitch[KELTO_PCCLI_BIND_ADDRESS_SIZE] = {};
    if (Kelto_CommandLine::GetString("ip", szSwitch, sizeof(szSwitch)) && szSwitch[0])
    {
        Kelto_CommandConsole::Printf("IP command ignored; already set to %s on command line", szSwitch);
        return false;
    }

    // A text that does not fit the address buffer is refused whole: cut short it
    // could still read as an address, one the operator never typed.
    char szAddress[KELTO_PCCLI_BIND_ADDRESS_SIZE] = {};
    bool bValid = wszParameter != nullptr;
    u32 u = 0;
    for (; bValid && wszParameter[u]; ++u)
    {
        if (u >= KELTO_PCCLI_BIND_ADDRESS_SIZE - 1 || wszParameter[u] < 0x21 || wszParameter[u] > 0x7E)
        {
            bValid = false;
            break;
        }
        szAddress[u] = static_cast<char>(wszParameter[u]);
    }
    if (bValid)
    {
        szAddress[u] = 0;
        bValid = Kelto_PCCLI_IsBindAddress(szAddress);
    }
    if (!bValid)
    {
        Kelto_CommandConsole::Printf("Invalid IP address %S", wszParameter ? wszParameter : u"");
        return false;
    }
    char szOwn[160] = {};
    if (!Kelto_PCCLI_IsInterfaceAddress(szAddress, szOwn, sizeof(szOwn)))
    {
        Kelto_CommandConsole::Printf("No interface of this machine has the address %s (this machine's: %s).", szAddress,
                                     szOwn[0] ? szOwn : "none");
        return false;
    }
    Kelto_StringUtil::Copy(g_szBindAddress, szAddress, sizeof(g_szBindAddress));
    return Kelto_PCCLI_IPCommand(wszParameter, true, false);
}
