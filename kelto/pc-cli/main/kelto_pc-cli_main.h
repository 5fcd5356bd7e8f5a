#ifndef KELTO_PC_CLI_MAIN_H
#define KELTO_PC_CLI_MAIN_H

// The server process: its entry, the switches it reads once at start, the
// process's own console commands "Exec" and "IP" with the bind address, and the
// runner that turns the command line into console lines.

#include "kelto/independent/core/kelto_types.h"

// Size of a dotted IPv4 address text with its terminating zero.
static const u32 KELTO_PCCLI_BIND_ADDRESS_SIZE = 16;

// The process entry: runs the main body on the arguments after the program
// path and returns the exit code (0, or -1 when start-up fails).
int Kelto_PCCLI_Entry(int iArgc, const char* const* pszArgv);
// The main body on the command-line text (the arguments after the program path).
int Kelto_PCCLI_Main(const char* szCommandLine);
// The command-line parser's error callback: reports the malformed line and fails the parse.
bool Kelto_PCCLI_CommandLineError();

// Called once after the command line is parsed: log directory (and the
// instance lock), UDP port, LAN switch, bind address. False when a switch the
// start cannot go on without is unusable (an empty "-logdir=", a "-ip" that is no
// address of this machine, a "-port" that is no port): the reason is in the buffer,
// no log directory has been chosen, and the server must not start.
bool Kelto_PCCLI_ReadSwitches(char* szReason, u32 uReasonSize);
// The form of an interface's address: a dotted IPv4 address (four numbers 0 to 255, nothing
// else), neither the "any" address nor a broadcast or multicast one.
bool Kelto_PCCLI_IsBindAddress(const char* szText);
// True when an interface of this machine has the dotted address (a loopback interface has
// its whole subnet). The machine's own addresses go into szOwn (null: not wanted), ", " between.
bool Kelto_PCCLI_IsInterfaceAddress(const char* szText, char* szOwn, u32 uOwnSize);
bool Kelto_PCCLI_WasLogDirectoryGiven();
// The "-exec" switch's file ("" when not given), and its run: "Exec <file>" as the operator's
// first line, echoed (scripts/run-server.sh hosts with "-exec=host.cfg").
const char* Kelto_PCCLI_GetStartConfig();
// False when the file could not be loaded (or none was given).
bool Kelto_PCCLI_RunStartConfig();
// After the start file ran (bLoaded: what Kelto_PCCLI_RunStartConfig answered): true when it
// left the server hosting nothing, said on standard error and the console with the reason.
bool Kelto_PCCLI_StartHostsNothing(bool bLoaded);
// The UDP port handed to the lobby, 0 when none was given (or a given one was refused).
u32 Kelto_PCCLI_GetPort();
// Prints the console line about a refused "-steamappid" value, once the console is up.
void Kelto_PCCLI_ReportSwitchProblems();

bool Kelto_PCCLI_RunCommandLineAsCommands(const char* szText, bool bSwitchTokens);
void Kelto_PCCLI_RunStartupCommandLine(const char* szText);
bool Kelto_PCCLI_RunArguments(int iArgc, const char* const* pszArgv, bool bSwitchTokens);
void Kelto_PCCLI_RunKeptCommandLine();
// The command line kept at start-up (null when none is kept); the manager owns it.
void Kelto_PCCLI_KeepCommandLine(const char* szText);
void Kelto_PCCLI_FreeKeptCommandLine();
const char* Kelto_PCCLI_GetKeptCommandLine();

bool Kelto_PCCLI_GetBindAddress(char* szBuffer, u32 uBufferSize);
// Forgets the bind address (a new server run; tests).
void Kelto_PCCLI_ClearBindAddress();

// Handlers of "Exec" and "IP".
bool Kelto_PCCLI_ExecCommand(const Kelto_UnicodeChar* wszParameter, bool bNoParameter, bool bHelp);
bool Kelto_PCCLI_IPCommand(const Kelto_UnicodeChar* wszParameter, bool bNoParameter, bool bHelp);

#endif
