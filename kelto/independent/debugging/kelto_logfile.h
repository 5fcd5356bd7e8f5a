#ifndef KELTO_LOGFILE_H
#define KELTO_LOGFILE_H

// Named log files under the one log directory chosen at start-up, and the
// debug output ("debugger_output.txt"). Paths may be written with "\" and any
// leading "logfiles\" component; they always land in the log directory.
// Every file is emptied the first time it is opened in a run; a line feed not
// preceded by a carriage return is written as carriage return and line feed.

#include "kelto/independent/core/kelto_types.h"

enum Kelto_LogFile_Type
{
    LOGFILE_TYPE_PLAIN_TEXT = 0,
    LOGFILE_TYPE_XML = 1,        // "<?xml version="1.0"?><kelto>" then appended text, never closed
    LOGFILE_TYPE_XML_CLOSED = 2, // a complete document after every append
};

const u32 KELTO_LOGFILE_MAX_PATH = 260;

bool Kelto_DebugPrintf(const char* szFormat, ...);
// Sees every text written to the debug output (for tests and tools); null removes it.
typedef void (*Kelto_DebugOutputObserver)(const char* szText);
void Kelto_DebugOutput_SetObserver(Kelto_DebugOutputObserver pfObserver);
bool Kelto_LogFile_Printf(const char* szLogfilePath, const char* szFormat, ...);
bool Kelto_LogFile_Write(const char* szLogfilePath, const char* szText, u32 uLength);
bool Kelto_LogFile_Append(const char* szLogfilePath, const char* szText, u32 uLength);
bool Kelto_LogFile_Open(const char* szLogfilePath);
void Kelto_LogFile_CloseAll();

// The log directory. Set it before the first log write; until then (and when
// never set) it is "logfiles" in the current directory. With bBackupExisting the
// directory of an earlier run is first moved to "logfile_backups/<name>_<its time>"
// beside it, replacing the generation kept there before, so that one run's logs
// outlive the next start. Only a directory that holds nothing but files and at least
// one log of this program is moved: a folder of the operator's named by mistake stays.
bool Kelto_LogFile_SetDirectory(const char* szDirectory, bool bBackupExisting);
const char* Kelto_LogFile_GetDirectory();
// Rewrites a path that begins with "logfiles\" or "logfiles/" (any case) into
// the log directory, with "/" separators, in szBuffer; returns szPath otherwise.
const char* Kelto_LogFile_RedirectPath(const char* szPath, char* szBuffer, u32 uBufferSize);

// Start-up choice of the log directory: the -logdir value when one was given
// (then no instance lock is taken); otherwise the instance lock decides: the
// first running server keeps "logfiles", any other uses "logfiles_<pid>". The
// lock is an flock on a file in the current directory, so it dies with its
// process. Returns the chosen directory.
// bBackupExisting: the chosen directory's earlier run is kept as SetDirectory describes.
const char* Kelto_LogFile_ChooseDirectory(const char* szLogDirSwitchValue, bool bBackupExisting = false);
const char* Kelto_LogFile_ChooseDirectoryWithLockFile(const char* szLogDirSwitchValue, const char* szLockFilePath,
                                                      bool bBackupExisting = false);
extern const char* const KELTO_LOGFILE_INSTANCE_LOCK_FILE;
// Makes the chosen log directory real: creates it with its missing parents and
// checks that files can be made in it. False, with the reason in szReason,
// when it cannot be used (the "Logging to" line must not name such a place).
bool Kelto_LogFile_PrepareDirectory(char* szReason, u32 uReasonSize);

bool Kelto_Platform_WantsMemoryLog();

#endif
