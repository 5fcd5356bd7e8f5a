// Shell services on Linux: the per-user application data is $XDG_DATA_HOME (else
// ~/.local/share, else "userdata" of the working directory for a user without a home), the login name comes from the user database, and the console title is the
// terminal's title.

#include "kelto/pc-cli/core/kelto_windows.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"

const char* const KELTO_USER_APPDATA_FOLDER = "TLMR dedicated server";

namespace
{

const u32 PATH_LENGTH = 4096;
const u32 CONSOLE_TITLE_LENGTH = 256;

char s_acConsoleTitle[CONSOLE_TITLE_LENGTH] = {};

bool HasSlash(const char* szText)
{
    return szText && std::strpbrk(szText, "\\/") != nullptr;
}

// The login entry of the effective user; false when the user database has none.
bool GetPasswordEntry(passwd* pxEntry, char* pcStorage, size_t uStorage)
{
    passwd* pxResult = nullptr;
    return getpwuid_r(geteuid(), pxEntry, pcStorage, uStorage, &pxResult) == 0 && pxResult;
}

// The per-user data directory: $XDG_DATA_HOME when it is an absolute path, else the home
// directory's ".local/share". A user with no home folder (a system user made without one,
// whose home is "/nonexistent") keeps its data in "userdata" of the working directory, the
// server's own folder, rather than nowhere.
bool GetDataHome(char* pcBuffer, u32 uBufferSize)
{
    const char* szDataHome = std::getenv("XDG_DATA_HOME");
    if (szDataHome && szDataHome[0] == '/')
        return std::snprintf(pcBuffer, uBufferSize, "%s", szDataHome) < (int)uBufferSize;
    const char* szHome = std::getenv("HOME");
    char acStorage[1024];
    passwd xEntry;
    if ((!szHome || szHome[0] != '/') && GetPasswordEntry(&xEntry, acStorage, sizeof(acStorage)))
        szHome = xEntry.pw_dir;
    struct stat xInfo;
    if (szHome && szHome[0] == '/' && stat(szHome, &xInfo) == 0 && S_ISDIR(xInfo.st_mode))
        return std::snprintf(pcBuffer, uBufferSize, "%s/.local/share", szHome) < (int)uBufferSize;
    char acWorking[PATH_LENGTH];
    if (!getcwd(acWorking, sizeof(acWorking)))
        return false;
    return std::snprintf(pcBuffer, uBufferSize, "%s/userdata", acWorking) < (int)uBufferSize;
}

// Makes every missing directory of the path.
bool MakeDirectories(char* szPath)
{
    for (char* pc = szPath + 1;; ++pc)
    {
        if (*pc != '/' && *pc != 0)
            continue;
        const char cSaved = *pc;
        *pc = 0;
        const bool bMade = mkdir(szPath, 0700) == 0 || errno == EEXIST;
        struct stat xInfo;
        const bool bDirectory = bMade && stat(szPath, &xInfo) == 0 && S_ISDIR(xInfo.st_mode);
        *pc = cSaved;
        if (!bDirectory)
            return false;
        if (!cSaved)
            return true;
    }
}

} // namespace

bool Platform_GetUserAppDataPath(char* szBuffer, const char* szFileName, bool bCreate)
{
    KELTO_ASSERT(!HasSlash(KELTO_USER_APPDATA_FOLDER), "should not include slashes");
    KELTO_ASSERT(!HasSlash(szFileName), "should not include slashes");
    if (!szBuffer)
        return false;
    szBuffer[0] = 0;

    char acFolder[PATH_LENGTH];
    bool bPathNotFound = false;
    bool bFound = GetDataHome(acFolder, sizeof(acFolder));
    if (bFound)
    {
        const size_t uLength = std::strlen(acFolder);
        bFound = std::snprintf(acFolder + uLength, sizeof(acFolder) - uLength, "/%s", KELTO_USER_APPDATA_FOLDER) <
                 (int)(sizeof(acFolder) - uLength);
    }
    // A folder this user may not make (a user without a home in a checkout another user owns)
    // is the operator's setup, not a fault: the caller says where the data would go.
    bool bRefusedToUser = false;
    if (bFound && bCreate)
    {
        bFound = MakeDirectories(acFolder);
        bRefusedToUser = !bFound && (errno == EACCES || errno == EPERM || errno == EROFS);
    }
    else if (bFound)
    {
        struct stat xInfo;
        bFound = stat(acFolder, &xInfo) == 0 && S_ISDIR(xInfo.st_mode);
        bPathNotFound = !bFound && (errno == ENOENT || errno == ENOTDIR);
    }
    if (!bFound)
    {
        // A folder not made yet is the expected answer when nobody asked for it to be made.
        KELTO_ASSERT((bPathNotFound && !bCreate) || bRefusedToUser, "failed to get user local appdata folder");
        if (bRefusedToUser)
            errno = EACCES;
        return false;
    }
    // Cut short, the path would name another file: refuse it instead.
    const char* szFile = szFileName ? szFileName : "";
    const bool bFits = std::strlen(acFolder) + 1 + std::strlen(szFile) < KELTO_USER_APPDATA_PATH_LENGTH;
    KELTO_ASSERT(bFits, "failed to get user local appdata folder");
    if (!bFits)
        return false;
    Kelto_PrintfToBfr(szBuffer, "%s/%s", KELTO_USER_APPDATA_PATH_LENGTH, true, acFolder, szFile);
    return true;
}

bool Platform_GetUserAppDataFolder(char* szBuffer, u32 uBufferSize)
{
    if (!szBuffer || uBufferSize == 0)
        return false;
    szBuffer[0] = 0;
    char acHome[PATH_LENGTH];
    if (!GetDataHome(acHome, sizeof(acHome)) ||
        std::snprintf(szBuffer, uBufferSize, "%s/%s", acHome, KELTO_USER_APPDATA_FOLDER) >= (int)uBufferSize)
    {
        szBuffer[0] = 0;
        return false;
    }
    return true;
}

u32 Platform_GetUserName(char* szBuffer, u32 uBufferSize)
{
    if (!szBuffer)
        return 0;
    const char* szName = nullptr;
    char acStorage[1024];
    passwd xEntry;
    if (GetPasswordEntry(&xEntry, acStorage, sizeof(acStorage)) && xEntry.pw_name && xEntry.pw_name[0])
        szName = xEntry.pw_name;
    else
        szName = std::getenv("USER");
    const size_t uLength = szName ? std::strlen(szName) : 0;
    if (uLength == 0 || uLength + 1 > uBufferSize)
    {
        if (uBufferSize > 0)
            szBuffer[0] = 0;
        return 0;
    }
    std::memcpy(szBuffer, szName, uLength + 1);
    return (u32)(uLength + 1);
}

void Platform_SetConsoleTitle(const char* szTitle)
{
    Kelto_StringUtil::Copy(s_acConsoleTitle, szTitle ? szTitle : "", CONSOLE_TITLE_LENGTH);
    if (!isatty(STDOUT_FILENO))
        return;
    char acSequence[CONSOLE_TITLE_LENGTH + 8];
    const u32 uLength = Kelto_PC_MakeTitleSequence(s_acConsoleTitle, acSequence, sizeof(acSequence));
    const bool bWorked = write(STDOUT_FILENO, acSequence, uLength) == (ssize_t)uLength;
    KELTO_ASSERT(bWorked, "Failed to set console title");
}

const char* Platform_GetConsoleTitle()
{
    return s_acConsoleTitle;
}

bool Platform_LaunchProcess(const char*, const char*, bool, u32)
{
    KELTO_ASSERT(false, "Launch Process not supported in CLI builds.");
    return false;
}
