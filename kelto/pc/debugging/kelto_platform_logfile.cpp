#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logfile_directorylock.h"
#include "kelto/independent/debugging/kelto_logfilemanager.h"
#include "kelto/independent/debugging/kelto_scratchbuffer.h"

const char* const KELTO_LOGFILE_INSTANCE_LOCK_FILE = "TLMR dedicated serverLogfilesMutex.lock";

namespace
{
const char DEFAULT_LOG_DIRECTORY[] = "logfiles";
const char LOG_PREFIX[] = "logfiles";
const u32 LOG_PREFIX_CHARS = 8;
const u32 PRINT_BUFFER_CHARS = 65536;
const u32 FALLBACK_PRINT_BUFFER_CHARS = 4096;
const char DEBUGGER_OUTPUT_PATH[] = "logfiles\\debugger_output.txt";

char s_szLogDirectory[KELTO_LOGFILE_MAX_PATH];
const char* s_pszLogDirectory = nullptr;
int s_iInstanceLockHandle = -1;
// The chosen log directory's own lock (an flock on the folder, so that it goes with the process
// however it ends): a second server given the same folder would move the first one's live logs
// into the backups and write into the same files.
int s_iDirectoryLockHandle = -1;
// Whether the chosen directory is to be locked when it is prepared, and whether another running
// server held it.
bool s_bLockChosenDirectory = false;
bool s_bDirectoryTaken = false;

std::atomic_flag s_xPrintBufferInUse = ATOMIC_FLAG_INIT;
char s_acPrintBuffer[PRINT_BUFFER_CHARS];
std::atomic_flag s_xDebugBufferInUse = ATOMIC_FLAG_INIT;
char s_acDebugBuffer[PRINT_BUFFER_CHARS];

// The platform path of a log path: "\" separators become "/".
void ToPlatformPath(const char* szPath, char* szOut, u32 uOutSize)
{
    u32 i = 0;
    for (; szPath[i] && i + 1 < uOutSize; ++i)
        szOut[i] = szPath[i] == '\\' ? '/' : szPath[i];
    szOut[i] = 0;
}

bool CreateParentDirectory(const char* szPlatformPath)
{
    const char* szSlash = std::strrchr(szPlatformPath, '/');
    if (!szSlash || szSlash == szPlatformPath)
        return false;
    std::size_t uLength = static_cast<std::size_t>(szSlash - szPlatformPath);
    if (uLength >= KELTO_LOGFILE_MAX_PATH)
        return false;
    char szDirectory[KELTO_LOGFILE_MAX_PATH];
    std::memcpy(szDirectory, szPlatformPath, uLength);
    szDirectory[uLength] = 0;
    return mkdir(szDirectory, 0755) == 0 || errno == EEXIST;
}

const char BACKUP_FOLDER[] = "logfile_backups";
// Files only this program writes there: one of them makes a folder a log directory.
const char* const OWN_LOG_FILES[] = {"debugger_output.txt", "dedicated_console.txt", "Assert!.txt"};
// "_YYYYMMDD_HHMMSS" behind a backup's name.
const u32 BACKUP_STAMP_CHARS = 16;

// Whether the folder holds only regular files, one of them a log of this program.
bool IsOwnLogDirectory(const char* szDirectory)
{
    DIR* pxDirectory = opendir(szDirectory);
    if (!pxDirectory)
        return false;
    bool bOwnLog = false;
    bool bOnlyFiles = true;
    while (const dirent* pxEntry = readdir(pxDirectory))
    {
        if (std::strcmp(pxEntry->d_name, ".") == 0 || std::strcmp(pxEntry->d_name, "..") == 0)
            continue;
        char szPath[KELTO_LOGFILE_MAX_PATH * 2];
        Kelto_PrintfToBfr(szPath, "%s/%s", sizeof(szPath), true, szDirectory, pxEntry->d_name);
        struct stat xStat;
        if (lstat(szPath, &xStat) != 0 || !S_ISREG(xStat.st_mode))
            bOnlyFiles = false;
        for (const char* szOwn : OWN_LOG_FILES)
            bOwnLog = bOwnLog || std::strcmp(pxEntry->d_name, szOwn) == 0;
    }
    closedir(pxDirectory);
    return bOnlyFiles && bOwnLog;
}

// Backups of one log directory kept: the runs before this one, newest first, so that a
// restart loop (a service manager's) still keeps the run that failed first.
const u32 KEPT_BACKUPS = 5;
// Backups made within one second of each other: a suffix "_2" to "_9" behind the stamp.
const u32 MAX_SAME_STAMP = 9;

// Whether szEntry names a backup of szName: "<name>_YYYYMMDD_HHMMSS", maybe with "_<2-9>".
bool IsBackupOf(const char* szEntry, const char* szName)
{
    const std::size_t uName = std::strlen(szName);
    if (std::strncmp(szEntry, szName, uName) != 0 || szEntry[uName] != '_')
        return false;
    const std::size_t uLength = std::strlen(szEntry);
    return uLength == uName + BACKUP_STAMP_CHARS ||
           (uLength == uName + BACKUP_STAMP_CHARS + 2 && szEntry[uName + BACKUP_STAMP_CHARS] == '_' &&
            szEntry[uName + BACKUP_STAMP_CHARS + 1] >= '2' && szEntry[uName + BACKUP_STAMP_CHARS + 1] <= '9');
}

// The oldest backup of szName in szBackups (its folder's name, which sorts by its stamp,
// into szOldest), and how many backups there are.
u32 FindOldestBackup(const char* szBackups, const char* szName, char* szOldest, u32 uSize)
{
    DIR* pxBackups = opendir(szBackups);
    if (!pxBackups)
        return 0;
    u32 uCount = 0;
    szOldest[0] = 0;
    while (const dirent* pxEntry = readdir(pxBackups))
    {
        if (!IsBackupOf(pxEntry->d_name, szName))
            continue;
        char szBackup[KELTO_LOGFILE_MAX_PATH * 2];
        Kelto_PrintfToBfr(szBackup, "%s/%s", sizeof(szBackup), true, szBackups, pxEntry->d_name);
        if (!IsOwnLogDirectory(szBackup))
            continue;
        ++uCount;
        if (!szOldest[0] || std::strcmp(pxEntry->d_name, szOldest) < 0)
            Kelto_PrintfToBfr(szOldest, "%s", uSize, true, pxEntry->d_name);
    }
    closedir(pxBackups);
    return uCount;
}

// A backup's files, then its folder.
bool RemoveBackup(const char* szBackup)
{
    if (DIR* pxFiles = opendir(szBackup))
    {
        while (const dirent* pxFile = readdir(pxFiles))
        {
            char szFile[KELTO_LOGFILE_MAX_PATH * 3];
            Kelto_PrintfToBfr(szFile, "%s/%s", sizeof(szFile), true, szBackup, pxFile->d_name);
            struct stat xStat;
            if (lstat(szFile, &xStat) == 0 && S_ISREG(xStat.st_mode))
                unlink(szFile);
        }
        closedir(pxFiles);
    }
    return rmdir(szBackup) == 0;
}

// Makes room for one more backup of szName: the oldest go until fewer than KEPT_BACKUPS are left.
void RemoveOlderBackups(const char* szBackups, const char* szName)
{
    char szOldest[KELTO_LOGFILE_MAX_PATH];
    while (FindOldestBackup(szBackups, szName, szOldest, sizeof(szOldest)) >= KEPT_BACKUPS)
    {
        char szBackup[KELTO_LOGFILE_MAX_PATH * 2];
        Kelto_PrintfToBfr(szBackup, "%s/%s", sizeof(szBackup), true, szBackups, szOldest);
        if (!RemoveBackup(szBackup))
            break;
    }
}

// The previous run's logs, kept with the runs before it (KEPT_BACKUPS in all): the backups go
// beside the directory (its parent, the current directory for a plain name), so a move never
// crosses file systems.
void BackupExistingDirectory(const char* szDirectory)
{
    char szPath[KELTO_LOGFILE_MAX_PATH];
    ToPlatformPath(szDirectory, szPath, sizeof(szPath));
    std::size_t uLength = std::strlen(szPath);
    while (uLength > 1 && szPath[uLength - 1] == '/')
        szPath[--uLength] = 0;
    char* pcSlash = std::strrchr(szPath, '/');
    const char* szName = pcSlash ? pcSlash + 1 : szPath;
    if (!szName[0] || std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0)
        return;
    struct stat xStat;
    if (stat(szPath, &xStat) != 0 || !S_ISDIR(xStat.st_mode) || !IsOwnLogDirectory(szPath))
        return;
    char szBackups[KELTO_LOGFILE_MAX_PATH * 2];
    if (pcSlash)
        Kelto_PrintfToBfr(szBackups, "%.*s/%s", sizeof(szBackups), true, static_cast<int>(pcSlash - szPath), szPath,
                          BACKUP_FOLDER);
    else
        Kelto_PrintfToBfr(szBackups, "%s", sizeof(szBackups), true, BACKUP_FOLDER);
    struct tm xLocal;
    bool bOK = localtime_r(&xStat.st_mtime, &xLocal) != nullptr;
    if (bOK)
        bOK = mkdir(szBackups, 0755) == 0 || errno == EEXIST;
    if (bOK)
    {
        RemoveOlderBackups(szBackups, szName);
        char szTarget[KELTO_LOGFILE_MAX_PATH * 3];
        const int iStamp = Kelto_PrintfToBfr(szTarget, "%s/%s_%04d%02d%02d_%02d%02d%02d", sizeof(szTarget), true,
                                             szBackups, szName, xLocal.tm_year + 1900, xLocal.tm_mon + 1,
                                             xLocal.tm_mday, xLocal.tm_hour, xLocal.tm_min, xLocal.tm_sec);
        // A run that ended in the same second as the one before it gets a suffix, never its place.
        bOK = iStamp > 0 && rename(szPath, szTarget) == 0;
        for (u32 uSuffix = 2; !bOK && iStamp > 0 && uSuffix <= MAX_SAME_STAMP; ++uSuffix)
        {
            Kelto_PrintfToBfr(szTarget + iStamp, "_%u", sizeof(szTarget) - static_cast<u32>(iStamp), true, uSuffix);
            bOK = rename(szPath, szTarget) == 0;
        }
    }
    KELTO_ASSERTF(bOK, "%s", szDirectory);
}

// The folder's lock, or -1: *pbTaken when another open of it (another server) holds the lock;
// a folder that is not there (or cannot be opened) is simply not locked yet.
int LockDirectory(const char* szDirectory, bool* pbTaken)
{
    *pbTaken = false;
    char szPath[KELTO_LOGFILE_MAX_PATH];
    ToPlatformPath(szDirectory, szPath, sizeof(szPath));
    const int iHandle = open(szPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iHandle < 0)
        return -1;
    int iResult;
    do
    {
        iResult = flock(iHandle, LOCK_EX | LOCK_NB);
    } while (iResult != 0 && errno == EINTR);
    if (iResult != 0)
    {
        *pbTaken = errno == EWOULDBLOCK;
        close(iHandle);
        return -1;
    }
    return iHandle;
}

void KeepDirectoryLock(int iHandle)
{
    if (s_iDirectoryLockHandle >= 0 && s_iDirectoryLockHandle != iHandle)
        close(s_iDirectoryLockHandle);
    s_iDirectoryLockHandle = iHandle;
}

// Takes the chosen directory for this server, held before its earlier run is moved aside so
// that no other server moves or shares it meanwhile; false when another running server has it.
bool TakeDirectory(const char* szDirectory, bool bBackupExisting)
{
    bool bTaken = false;
    const int iHandle = LockDirectory(szDirectory, &bTaken);
    if (bTaken)
        return false;
    Kelto_LogFile_SetDirectory(szDirectory, bBackupExisting);
    KeepDirectoryLock(iHandle);
    s_bLockChosenDirectory = true;
    return true;
}

bool TakeCurrentDirectory(bool bBackupExisting)
{
    char szDirectory[KELTO_LOGFILE_MAX_PATH];
    Kelto_PrintfToBfr(szDirectory, "%s", sizeof(szDirectory), true, Kelto_LogFile_GetDirectory());
    return TakeDirectory(szDirectory, bBackupExisting);
}

// The folder now at the chosen path, locked: after a backup moved the earlier run's folder
// (still held) away, a new one stands there. False when another server took it first.
bool LockPreparedDirectory()
{
    struct stat xHeld;
    struct stat xNow;
    char szPath[KELTO_LOGFILE_MAX_PATH];
    ToPlatformPath(Kelto_LogFile_GetDirectory(), szPath, sizeof(szPath));
    if (s_iDirectoryLockHandle >= 0 && fstat(s_iDirectoryLockHandle, &xHeld) == 0 && stat(szPath, &xNow) == 0 &&
        xHeld.st_dev == xNow.st_dev && xHeld.st_ino == xNow.st_ino)
        return true;
    bool bTaken = false;
    const int iHandle = LockDirectory(szPath, &bTaken);
    if (bTaken)
    {
        s_bDirectoryTaken = true;
        return false;
    }
    KeepDirectoryLock(iHandle);
    return true;
}

bool WriteFormatted(const char* szLogfilePath, const char* szFormat, va_list xArgs)
{
    char acFallback[FALLBACK_PRINT_BUFFER_CHARS];
    Kelto_ScratchBuffer xBuffer(s_xPrintBufferInUse, s_acPrintBuffer, PRINT_BUFFER_CHARS, acFallback,
                                FALLBACK_PRINT_BUFFER_CHARS);
    int iLength = Kelto_PrintfToBfr_VaList(xBuffer.Get(), szFormat, xArgs, xBuffer.GetSize(), true);
    if (iLength <= 0)
        return true;
    return Kelto_LogFile_Manager::GetInstance().Write(szLogfilePath, xBuffer.Get(), static_cast<u32>(iLength),
                                                      LOGFILE_TYPE_PLAIN_TEXT);
}
} // namespace

bool Kelto_LogFile_SetDirectory(const char* szDirectory, bool bBackupExisting)
{
    if (!szDirectory)
        return false;
    // A directory set here directly is not held; the start-up choice holds its own after this.
    s_bLockChosenDirectory = false;
    s_bDirectoryTaken = false;
    if (bBackupExisting)
        BackupExistingDirectory(szDirectory);
    std::size_t uLength = std::strlen(szDirectory);
    if (uLength >= KELTO_LOGFILE_MAX_PATH)
        uLength = KELTO_LOGFILE_MAX_PATH - 1;
    std::memcpy(s_szLogDirectory, szDirectory, uLength);
    s_szLogDirectory[uLength] = 0;
    s_pszLogDirectory = s_szLogDirectory;
    return true;
}

const char* Kelto_LogFile_GetDirectory()
{
    return s_pszLogDirectory ? s_pszLogDirectory : DEFAULT_LOG_DIRECTORY;
}

const char* Kelto_LogFile_RedirectPath(const char* szPath, char* szBuffer, u32 uBufferSize)
{
    if (!szPath || !szBuffer || uBufferSize == 0)
        return szPath;
    if (strncasecmp(szPath, LOG_PREFIX, LOG_PREFIX_CHARS) != 0 ||
        (szPath[LOG_PREFIX_CHARS] != '\\' && szPath[LOG_PREFIX_CHARS] != '/'))
        return szPath;
    Kelto_PrintfToBfr(szBuffer, "%s/%s", uBufferSize, true, Kelto_LogFile_GetDirectory(),
                      szPath + LOG_PREFIX_CHARS + 1);
    for (char* p = szBuffer; *p; ++p)
    {
        if (*p == '\\')
            *p = '/';
    }
    return szBuffer;
}

bool Kelto_LogFile_Printf(const char* szLogfilePath, const char* szFormat, ...)
{
    KELTO_ASSERT(szLogfilePath, "");
    if (!szLogfilePath || !szFormat)
        return false;
    va_list xArgs;
    va_start(xArgs, szFormat);
    bool bResult = WriteFormatted(szLogfilePath, szFormat, xArgs);
    va_end(xArgs);
    return bResult;
}

bool Kelto_LogFile_Open(const char* szLogfilePath)
{
    KELTO_ASSERT(szLogfilePath, "");
    if (!szLogfilePath)
        return false;
    return Kelto_LogFile_Manager::GetInstance().Open(szLogfilePath, LOGFILE_TYPE_PLAIN_TEXT);
}

bool Kelto_LogFile_Write(const char* szLogfilePath, const char* szText, u32 uLength)
{
    if (!szLogfilePath)
        return false;
    return Kelto_LogFile_Manager::GetInstance().Write(szLogfilePath, szText, uLength, LOGFILE_TYPE_PLAIN_TEXT);
}

bool Kelto_LogFile_Append(const char* szLogfilePath, const char* szText, u32 uLength)
{
    return Kelto_LogFile_Write(szLogfilePath, szText, uLength);
}

namespace
{
std::atomic<Kelto_DebugOutputObserver> s_pfDebugOutputObserver{nullptr};
}

void Kelto_DebugOutput_SetObserver(Kelto_DebugOutputObserver pfObserver)
{
    s_pfDebugOutputObserver.store(pfObserver);
}

bool Kelto_DebugPrintf(const char* szFormat, ...)
{
    if (!szFormat)
        return false;
    char acFallback[FALLBACK_PRINT_BUFFER_CHARS];
    Kelto_ScratchBuffer xBuffer(s_xDebugBufferInUse, s_acDebugBuffer, PRINT_BUFFER_CHARS, acFallback,
                                FALLBACK_PRINT_BUFFER_CHARS);
    va_list xArgs;
    va_start(xArgs, szFormat);
    int iLength = Kelto_PrintfToBfr_VaList(xBuffer.Get(), szFormat, xArgs, xBuffer.GetSize(), true);
    va_end(xArgs);
    if (iLength <= 0)
        return false;
    if (Kelto_DebugOutputObserver pfObserver = s_pfDebugOutputObserver.load())
        pfObserver(xBuffer.Get());
    // There is no debugger output channel here: the file is the debug output.
    return Kelto_LogFile_Write(DEBUGGER_OUTPUT_PATH, xBuffer.Get(), static_cast<u32>(iLength));
}

void Kelto_LogFile_CloseAll()
{
    Kelto_LogFile_Manager::GetInstance().Shutdown();
}

bool Kelto_Platform_WantsMemoryLog()
{
    return false;
}

const char* Kelto_LogFile_ChooseDirectory(const char* szLogDirSwitchValue, bool bBackupExisting)
{
    return Kelto_LogFile_ChooseDirectoryWithLockFile(szLogDirSwitchValue, KELTO_LOGFILE_INSTANCE_LOCK_FILE,
                                                     bBackupExisting);
}

const char* Kelto_LogFile_ChooseDirectoryWithLockFile(const char* szLogDirSwitchValue, const char* szLockFilePath,
                                                      bool bBackupExisting)
{
    if (szLogDirSwitchValue && szLogDirSwitchValue[0])
    {
        if (!TakeDirectory(szLogDirSwitchValue, bBackupExisting))
        {
            // Named only, so that the refusal can say which: nothing is moved or written there.
            Kelto_LogFile_SetDirectory(szLogDirSwitchValue, false);
            s_bDirectoryTaken = true;
        }
        return Kelto_LogFile_GetDirectory();
    }
    if (s_iInstanceLockHandle < 0)
    {
        // Close-on-exec: spawned bot clients must not inherit the lock and
        // keep it after this server ends.
        int iHandle = open(szLockFilePath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (iHandle < 0)
        {
            // Not a second instance: the folder cannot be written. The default
            // directory stays, and preparing it reports why it cannot be used.
        }
        else if (flock(iHandle, LOCK_EX | LOCK_NB) == 0 && TakeCurrentDirectory(bBackupExisting && !s_pszLogDirectory))
        {
            // The shared directory is this instance's now: no running server writes there
            // (one given "-logdir=logfiles" holds the folder itself). One set before (a
            // test's own) is in use already: it is held, not moved.
            s_iInstanceLockHandle = iHandle;
        }
        else
        {
            // Another server holds the lock or the folder (or it could not be taken at all):
            // this server keeps out of the shared directory.
            close(iHandle);
            char szDirectory[KELTO_LOGFILE_MAX_PATH];
            Kelto_PrintfToBfr(szDirectory, "logfiles_%d", sizeof(szDirectory), true, static_cast<int>(getpid()));
            Kelto_LogFile_SetDirectory(szDirectory, bBackupExisting);
        }
    }
    return Kelto_LogFile_GetDirectory();
}

bool Kelto_LogFile_IsDirectoryTaken()
{
    return s_bDirectoryTaken;
}

bool Kelto_LogFile_PrepareDirectory(char* szReason, u32 uReasonSize)
{
    if (s_bDirectoryTaken)
    {
        if (szReason && uReasonSize)
            Kelto_PrintfToBfr(szReason, "%s", uReasonSize, true, "another running server writes its logs there");
        return false;
    }
    char szPath[KELTO_LOGFILE_MAX_PATH];
    ToPlatformPath(Kelto_LogFile_GetDirectory(), szPath, sizeof(szPath));
    const u32 uLength = static_cast<u32>(std::strlen(szPath));
    int iError = 0;
    // Every missing folder on the way, as "mkdir -p" would.
    for (u32 u = 1; u <= uLength && !iError; ++u)
    {
        if (u < uLength && szPath[u] != '/')
            continue;
        const char cKept = szPath[u];
        szPath[u] = 0;
        if (mkdir(szPath, 0755) != 0 && errno != EEXIST)
            iError = errno;
        szPath[u] = cKept;
    }
    struct stat xStat;
    if (!iError && stat(szPath, &xStat) != 0)
        iError = errno;
    else if (!iError && !S_ISDIR(xStat.st_mode))
        iError = ENOTDIR;
    else if (!iError && access(szPath, W_OK | X_OK) != 0)
        iError = errno;
    if (!iError && s_bLockChosenDirectory && (s_bDirectoryTaken || !LockPreparedDirectory()))
        iError = EBUSY;
    if (iError && szReason && uReasonSize)
        Kelto_PrintfToBfr(szReason, "%s", uReasonSize, true,
                          s_bDirectoryTaken ? "another running server writes its logs there" : std::strerror(iError));
    return iError == 0;
}

int Platform_LogFile_Create(const char* szPath, Kelto_LogFile_Type eLogfileType)
{
    char szPlatformPath[KELTO_LOGFILE_MAX_PATH];
    ToPlatformPath(szPath, szPlatformPath, sizeof(szPlatformPath));
    // Appending files cannot write anywhere but the end; the closed XML form
    // rewrites its closing tag and needs to seek.
    int iFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (eLogfileType != LOGFILE_TYPE_XML_CLOSED)
        iFlags |= O_APPEND;
    int iHandle = open(szPlatformPath, iFlags, 0644);
    if (iHandle < 0 && errno == ENOENT && CreateParentDirectory(szPlatformPath))
        iHandle = open(szPlatformPath, iFlags, 0644);
    return iHandle < 0 ? KELTO_INVALID_LOGFILE_HANDLE : iHandle;
}

bool Platform_LogFile_Write(int xHandle, const void* pData, u32 uBytes, u32* puBytesWritten)
{
    ssize_t iWritten;
    do
    {
        iWritten = write(xHandle, pData, uBytes);
    } while (iWritten < 0 && errno == EINTR);
    if (puBytesWritten)
        *puBytesWritten = iWritten > 0 ? static_cast<u32>(iWritten) : 0u;
    return iWritten >= 0;
}

void Platform_LogFile_Close(int xHandle)
{
    close(xHandle);
}

bool Platform_LogFile_SeekBeforeClosingTag(int xHandle)
{
    return lseek(xHandle, -8, SEEK_END) >= 0;
}
