#ifndef KELTO_WINDOWS_H
#define KELTO_WINDOWS_H

// Small shell services of the console server: the server's own folder under the user's
// application data, the login name, the console title, and launching other programs (which
// the console server refuses).

#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_USER_APPDATA_PATH_LENGTH = 260;
// The server's folder under the per-user application data ($XDG_DATA_HOME, else ~/.local/share).
extern const char* const KELTO_USER_APPDATA_FOLDER;

// szBuffer holds KELTO_USER_APPDATA_PATH_LENGTH characters. True with "<folder>/<file name>"
// in it; false with an empty buffer. Without bCreate a folder that does not exist yet is a
// quiet false; with bCreate it is made.
// A folder this user may not make leaves errno EACCES, without a report: the caller says so.
bool Platform_GetUserAppDataPath(char* szBuffer, const char* szFileName, bool bCreate);
// The folder itself, made or not: what a message about it names. False (empty) when none is known.
bool Platform_GetUserAppDataFolder(char* szBuffer, u32 uBufferSize);
// The length of the login name with its terminating zero, or 0 (empty buffer) when it does not
// fit or cannot be had; 0 for a null buffer.
u32 Platform_GetUserName(char* szBuffer, u32 uBufferSize);
void Platform_SetConsoleTitle(const char* szTitle);
const char* Platform_GetConsoleTitle();
bool Platform_LaunchProcess(const char* szProgram, const char* szArguments, bool bWait = false, u32 uFlags = 0);

#endif
