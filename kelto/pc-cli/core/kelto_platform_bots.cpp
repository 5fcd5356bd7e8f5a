// Bot client processes. Each one is started with posix_spawn and an argument vector, never
// through a shell; its standard input is /dev/null so that it does not compete with the
// server's console, and it inherits no other descriptor of the server. Ended children are reaped every frame, and the server's shutdown ends
// the rest.

#include "kelto/pc-cli/core/kelto_platform_bots.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"

#include "kelto/independent/interface/kelto_commandconsole.h"

extern char** environ;

namespace
{

const u32 PROGRAM_PATH_LENGTH = 4096;
// Bounds the argument text alone. The vector in the spawn function has two more slots, one for the
// program path in front and one for the closing null, 66 in all.
const u32 MAX_BOT_ARGUMENTS = 64;
// How long ended bots get to leave on their own before they are killed.
const long BOT_TERMINATE_GRACE_NSECS = 2000000000L;

bool IsNetworkServerRunning()
{
    // The order matters: the server role is asked for only once the network layer is known to be
    // up.
    return Kelto_Network::IsNetworkInitialised() && Kelto_Network::IsServer();
}

// All state of this unit, touched from the main thread without locks. The first uNumProcesses
// entries of aiProcesses are the children not yet reaped, in no particular order; entries beyond
// that are stale. pfnNetworkQuery is never null, so it is called without a check.
struct BotState
{
    s32 iRegularPending = 0;
    s32 iAutomatchPending = 0;
    u32 uNextSpawnTime = 0;
    u32 uNextRegularID = 1;
    u32 uNextAutomatchID = 1;
    pid_t aiProcesses[KELTO_BOT_MAX_PROCESSES] = {};
    u32 uNumProcesses = 0;
    char acExecutable[PROGRAM_PATH_LENGTH] = {};  // empty: the server's own executable
    Kelto_BotNetworkQuery pfnNetworkQuery = IsNetworkServerRunning;
};

BotState s_xBots;

// The finished line goes to the console as an argument of "%s", so a percent sign in a program
// path is not read as a format a second time.
void BotPrintf(const char* szFormat, ...)
{
    char acLine[128];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(acLine, szFormat, xArgs, sizeof(acLine), true);
    va_end(xArgs);
    Kelto_CommandConsole::Printf("%s", acLine);
}

// Shared by both bot commands. The count replaces what was pending and is not added to it: 5
// followed by 3 leaves 3 to start. 100 is accepted; 101 is refused and leaves the earlier count as
// it was. A call for help, or without a number, only prints the text and counts as handled.
bool SetPending(s32* piPending, int iCount, bool bNoParameter, bool bHelp, const char* szHelp)
{
    if (bHelp || bNoParameter)
    {
        BotPrintf("%s", szHelp);
        return true;
    }
    if (iCount > KELTO_BOT_MAX_COUNT)
    {
        BotPrintf("can't spawn that many bots.");
        return false;
    }
    // A negative count asks for none: the pending count never goes below zero.
    *piPending = iCount > 0 ? iCount : 0;
    return true;
}

bool GetProgramPath(char* pcBuffer, u32 uBufferSize)
{
    if (s_xBots.acExecutable[0])
        return Kelto_StringUtil::Copy(pcBuffer, s_xBots.acExecutable, uBufferSize) > 0;
    // readlink writes no terminating zero, so one byte is held back for it: at most 4095
    // characters are read into a 4096-byte buffer, and the zero is put at index iLength.
    const ssize_t iLength = readlink("/proc/self/exe", pcBuffer, uBufferSize - 1);
    if (iLength <= 0)
        return false;
    pcBuffer[iLength] = 0;
    return true;
}

// Fills the gap with the last entry, so removal costs the same at each index but changes the
// order. The index must be below uNumProcesses, and a loop that removes must look at the same
// index again. With processes A, B, C, forgetting index 0 leaves C, B.
void ForgetProcess(u32 uIndex)
{
    s_xBots.aiProcesses[uIndex] = s_xBots.aiProcesses[--s_xBots.uNumProcesses];
}

// Takes the error number as a parameter because posix_spawn returns it and need not set errno; the
// argument limit is reported through here as well, with E2BIG.
void ReportSpawnFailure(int iError, const char* szProgram)
{
    switch (iError)
    {
    case ENOENT:
        BotPrintf("Spawn failed : path to %s not found.", szProgram);
        break;
    case E2BIG:
        BotPrintf("Spawn failed : argument list greater than 128 bytes.");
        break;
    case ENOEXEC:
        BotPrintf("Spawn failed : %s is an invalid executable.", szProgram);
        break;
    case ENOMEM:
        BotPrintf("Spawn failed : Not enough memory is available to execute new process");
        break;
    case EINVAL:
        BotPrintf("Spawn failed : mode argument is invalid.");
        break;
    default:
        BotPrintf("Spawn Failed : Unhandled errno = %d", iError);
        break;
    }
}

} // namespace

void Kelto_Platform_RegisterBotCommands()
{
    Kelto_CommandConsole::AddCmd_Int(u"AddBot", Kelto_Platform_Cmd_AddBot);
    Kelto_CommandConsole::AddCmd_Int(u"AddAutomatchingBot", Kelto_Platform_Cmd_AddAutomatchingBot);
    Kelto_CommandConsole::AddCmd_UInt(u"BotStartID", Kelto_Platform_Cmd_BotStartID);
}

void Kelto_Platform_RemoveBotCommands()
{
    Kelto_CommandConsole::RemoveCmd(u"AddBot");
    Kelto_CommandConsole::RemoveCmd(u"AddAutomatchingBot");
    Kelto_CommandConsole::RemoveCmd(u"BotStartID");
}

bool Kelto_Platform_Cmd_AddBot(int iCount, bool bNoParameter, bool bHelp)
{
    return SetPending(&s_xBots.iRegularPending, iCount, bNoParameter, bHelp, "Spawn fake client applications.");
}

bool Kelto_Platform_Cmd_AddAutomatchingBot(int iCount, bool bNoParameter, bool bHelp)
{
    return SetPending(&s_xBots.iAutomatchPending, iCount, bNoParameter, bHelp,
                      "Spawn automatch testing client applications.");
}

// Sets both counters at once; from then on each advances separately, by one for each client of its
// kind that starts.
bool Kelto_Platform_Cmd_BotStartID(unsigned uID, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        BotPrintf("Sets start ID for spawned bots.");
        return true;
    }
    if (bNoParameter)
    {
        BotPrintf("Current Regular Bot ID: %u", s_xBots.uNextRegularID);
        BotPrintf("Current Automatch Bot ID: %u", s_xBots.uNextAutomatchID);
        return true;
    }
    s_xBots.uNextRegularID = uID;
    s_xBots.uNextAutomatchID = uID;
    return true;
}

void Kelto_Platform_SpawnPendingBots()
{
    Kelto_Platform_SpawnPendingBotsAt(Kelto_Timers::GetMSecsSinceStart());
}

void Kelto_Platform_SpawnPendingBotsAt(u32 uNowMSecs)
{
    // Comes first so that slots of ended clients are free before a new one is tried.
    Kelto_Platform_ReapBots();
    if (s_xBots.iRegularPending > 0 && s_xBots.pfnNetworkQuery() && uNowMSecs > s_xBots.uNextSpawnTime)
    {
        // The interval is set before the attempt, and the request is used up whether or not the
        // start succeeds, so a failing program is not retried every frame. At time 5000 this
        // becomes 7000: the automatch test below then fails in the same call, and the next start
        // of either kind comes at 7001 at the earliest.
        s_xBots.uNextSpawnTime = uNowMSecs + KELTO_BOT_SPAWN_INTERVAL_MS;
        Kelto_Platform_SpawnBot(false);
        --s_xBots.iRegularPending;
    }
    // Automatch bots do not wait for the network query. While regular bots are held back by it,
    // these can still start.
    if (s_xBots.iAutomatchPending > 0 && uNowMSecs > s_xBots.uNextSpawnTime)
    {
        s_xBots.uNextSpawnTime = uNowMSecs + KELTO_BOT_SPAWN_INTERVAL_MS;
        Kelto_Platform_SpawnBot(true);
        --s_xBots.iAutomatchPending;
    }
}

bool Kelto_Platform_SpawnBot(bool bAutomatch)
{
    Kelto_Platform_ReapBots();
    // A reference, so that the increment at the end reaches the counter of the chosen kind. Every
    // failure returns before it, and the ID is then offered again to the next attempt.
    u32& ruNextID = bAutomatch ? s_xBots.uNextAutomatchID : s_xBots.uNextRegularID;
    char acProgram[PROGRAM_PATH_LENGTH];
    if (!GetProgramPath(acProgram, sizeof(acProgram)))
    {
        BotPrintf("Spawn Failed : Unhandled errno = %d", errno);
        return false;
    }
    char acArguments[KELTO_BOT_COMMAND_LINE_SIZE] = {};
    Project_BuildBotCommandLine(acArguments, KELTO_BOT_COMMAND_LINE_SIZE, ruNextID, bAutomatch);
    // Whatever the hook wrote, the text handed on ends inside the buffer.
    acArguments[KELTO_BOT_COMMAND_LINE_SIZE - 1] = 0;
    if (s_xBots.uNumProcesses == KELTO_BOT_MAX_PROCESSES)
    {
        BotPrintf("Spawn failed : %u bot clients are running already.", s_xBots.uNumProcesses);
        return false;
    }

    // The argument text becomes separate arguments at blanks; nothing interprets it further.
    char* apcArguments[MAX_BOT_ARGUMENTS + 2];
    u32 uNumArguments = 0;
    apcArguments[uNumArguments++] = acProgram;
    char* pcSave = nullptr;
    // strtok_r cuts acArguments in place and the vector points into it, so the buffer has to stay
    // untouched until posix_spawn has returned. Runs of blanks count as one separator, so no empty
    // argument arises.
    for (char* pc = strtok_r(acArguments, " \t", &pcSave); pc; pc = strtok_r(nullptr, " \t", &pcSave))
    {
        // At 65 entries the program and 64 arguments are in, and the last slot is kept for the
        // null. A 65th argument refuses the whole start; the list is not cut short.
        if (uNumArguments == MAX_BOT_ARGUMENTS + 1)
        {
            ReportSpawnFailure(E2BIG, acProgram);
            return false;
        }
        apcArguments[uNumArguments++] = pc;
    }
    apcArguments[uNumArguments] = nullptr;

    posix_spawn_file_actions_t xActions;
    posix_spawnattr_t xAttributes;
    posix_spawn_file_actions_init(&xActions);
    posix_spawnattr_init(&xAttributes);
    posix_spawn_file_actions_addopen(&xActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The server's sockets and log files stay with the server: a client holding its bound port
    // would keep it after the server has gone.
    posix_spawn_file_actions_addclosefrom_np(&xActions, STDERR_FILENO + 1);
#endif
    // The client starts with the signal state of a fresh program, whatever the server changed.
    sigset_t xSignals;
    sigemptyset(&xSignals);
    posix_spawnattr_setsigmask(&xAttributes, &xSignals);
    sigemptyset(&xSignals);
    // A signal that the server ignores would stay ignored across exec; handlers fall back to the
    // default by themselves. SIGTERM has to work in the client, since shutdown asks with it first.
    for (int iSignal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT})
        sigaddset(&xSignals, iSignal);
    posix_spawnattr_setsigdefault(&xAttributes, &xSignals);
    // Without these flags posix_spawn disregards the mask and the default set stored above.
    posix_spawnattr_setflags(&xAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t iProcess = 0;
    const int iError = posix_spawn(&iProcess, acProgram, &xActions, &xAttributes, apcArguments, environ);
    posix_spawnattr_destroy(&xAttributes);
    posix_spawn_file_actions_destroy(&xActions);
    if (iError != 0)
    {
        ReportSpawnFailure(iError, acProgram);
        return false;
    }
    // The check for a full table above guarantees a free slot here.
    s_xBots.aiProcesses[s_xBots.uNumProcesses++] = iProcess;
    ++ruNextID;
    return true;
}

// Asks for each tracked process by its own ID, so other children of the server keep their exit
// status. A result of 0 means still running. ECHILD means there is no such child left to wait for,
// and the entry is dropped too. The index moves on only when nothing was removed, because removal
// puts another process in its place.
void Kelto_Platform_ReapBots()
{
    for (u32 u = 0; u < s_xBots.uNumProcesses;)
    {
        const pid_t iResult = waitpid(s_xBots.aiProcesses[u], nullptr, WNOHANG);
        if (iResult == s_xBots.aiProcesses[u] || (iResult < 0 && errno == ECHILD))
            ForgetProcess(u);
        else
            ++u;
    }
}

void Kelto_Platform_EndBots()
{
    s_xBots.iRegularPending = 0;
    s_xBots.iAutomatchPending = 0;
    s_xBots.uNextSpawnTime = 0;
    // All are asked before any is waited for, so the grace period is shared: 256 clients get two
    // seconds together, not each.
    for (u32 u = 0; u < s_xBots.uNumProcesses; ++u)
        kill(s_xBots.aiProcesses[u], SIGTERM);
    timespec xStart;
    clock_gettime(CLOCK_MONOTONIC, &xStart);
    for (;;)
    {
        Kelto_Platform_ReapBots();
        if (s_xBots.uNumProcesses == 0)
            return;
        timespec xNow;
        clock_gettime(CLOCK_MONOTONIC, &xNow);
        // The nanosecond difference may be negative and still add up: from 10.9 s to 13.0 s gives
        // 3000000000 - 900000000 = 2100000000, which is past the limit.
        const long iElapsed = (xNow.tv_sec - xStart.tv_sec) * 1000000000L + (xNow.tv_nsec - xStart.tv_nsec);
        if (iElapsed >= BOT_TERMINATE_GRACE_NSECS)
            break;
        const timespec xPause = {0, 5000000L};
        nanosleep(&xPause, nullptr);
    }
    // Those that ignored the request are ended for good.
    while (s_xBots.uNumProcesses > 0)
    {
        const pid_t iProcess = s_xBots.aiProcesses[0];
        kill(iProcess, SIGKILL);
        // A signal handler may interrupt the wait; it is repeated so that the child is really
        // collected before its entry goes.
        while (waitpid(iProcess, nullptr, 0) < 0 && errno == EINTR)
        {
        }
        ForgetProcess(0);
    }
}

int Kelto_Platform_GetPendingBots(bool bAutomatch)
{
    return bAutomatch ? s_xBots.iAutomatchPending : s_xBots.iRegularPending;
}

u32 Kelto_Platform_GetNextBotID(bool bAutomatch)
{
    return bAutomatch ? s_xBots.uNextAutomatchID : s_xBots.uNextRegularID;
}

u32 Kelto_Platform_GetNumBotProcesses()
{
    return s_xBots.uNumProcesses;
}

void Kelto_Platform_SetBotExecutable(const char* szPath)
{
    Kelto_StringUtil::Copy(s_xBots.acExecutable, szPath ? szPath : "", PROGRAM_PATH_LENGTH);
}

void Kelto_Platform_SetBotNetworkQuery(Kelto_BotNetworkQuery pfnQuery)
{
    // Null brings back the built-in query, which keeps the pointer callable.
    s_xBots.pfnNetworkQuery = pfnQuery ? pfnQuery : IsNetworkServerRunning;
}
