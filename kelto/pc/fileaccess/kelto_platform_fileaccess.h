#ifndef KELTO_PLATFORM_FILEACCESS_H
#define KELTO_PLATFORM_FILEACCESS_H

// Platform-only parts of file access that the portable layer does not see: the sizes of the
// open-file records and the start-up choice of the working directory.

#include "kelto/independent/core/kelto_types.h"

// Views of a memory-mapped file start at multiples of this size and cover at most this many
// bytes, so any file that fits in 32 bits is read through a bounded window.
static const u32 KELTO_FILE_VIEW_SIZE = 0x2000000;
// Bytes per read call of an asynchronous file's reader thread: small enough that a close is
// seen quickly.
static const u32 KELTO_FILE_ASYNC_READ_CHUNK = 4096;
static const u32 KELTO_FILES_DIR_LENGTH = 260;

// Makes the parent of the executable's folder the current directory, so that relative paths
// ("logfiles\", data files) mean the same wherever the server is started from.
bool Platform_SetWorkingDirectory();
// The same from a command line whose first token is the executable's path: quoted when the
// line begins with a double quote, else up to the first white space. False without a change
// when the token holds no separator after its first character; true without a change when the
// token is empty or its closing quote is missing.
bool Platform_SetWorkingDirectoryFromCommandLine(const char* szCommandLine);

#endif
