// The operating system's side of Kelto_FileAccess: a table of 12 open-file records indexed
// by the portable handle, read with plain POSIX calls through a small read-ahead buffer per
// file. Paths written with "\" and in another letter case than on disk are resolved here.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

const u32 PLATFORM_READ_AHEAD = 16384;
const u32 PLATFORM_PATH_LENGTH = 4096;

struct PlatformOpenFile
{
    int iDescriptor;
    bool bAsynchronous;
    u64 uPosition;  // wide: a skip past the end must not wrap back into the file
    u32 uFileSize;
    // Bytes of the file from uBufferStart held in aucBuffer.
    u32 uBufferStart;
    u32 uBufferLength;
    u8 aucBuffer[PLATFORM_READ_AHEAD];
};

PlatformOpenFile s_axOpenFiles[KELTO_FILEACCESS_MAX_FILES];
bool s_bTableReady = false;

void EnsureTable()
{
    if (s_bTableReady)
        return;
    for (PlatformOpenFile& xFile : s_axOpenFiles)
        xFile.iDescriptor = -1;
    s_bTableReady = true;
}

PlatformOpenFile* GetOpenFile(s32 iHandle)
{
    EnsureTable();
    if (iHandle < 0 || iHandle >= (s32)KELTO_FILEACCESS_MAX_FILES || s_axOpenFiles[iHandle].iDescriptor < 0)
    {
        KELTO_ASSERT(false, "No file open with specified handle.");
        return nullptr;
    }
    return &s_axOpenFiles[iHandle];
}

// Reads exactly uLength bytes at uOffset; false on error or a short file.
bool ReadAt(int iDescriptor, void* pDestination, u32 uLength, u32 uOffset)
{
    u8* puc = static_cast<u8*>(pDestination);
    while (uLength > 0)
    {
        const ssize_t iRead = pread(iDescriptor, puc, uLength, (off_t)uOffset);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            return false;
        puc += iRead;
        uOffset += (u32)iRead;
        uLength -= (u32)iRead;
    }
    return true;
}

bool Exists(const char* szPath)
{
    struct stat xInfo;
    return stat(szPath, &xInfo) == 0;
}

bool OpenRecord(s32 iHandle, const char* szPath, bool bAsynchronous)
{
    EnsureTable();
    if (iHandle < 0 || iHandle >= (s32)KELTO_FILEACCESS_MAX_FILES)
        return false;
    char acPath[PLATFORM_PATH_LENGTH];
    if (!szPath || !Kelto_FileAccess::Platform_ResolvePath(szPath, acPath, sizeof(acPath)))
        return false;
    const int iDescriptor = open(acPath, O_RDONLY | O_CLOEXEC);
    if (iDescriptor < 0)
        return false;
    struct stat xInfo;
    // Only regular files of 1 byte to 2 GB - 1 are read; an empty file has nothing to map.
    if (fstat(iDescriptor, &xInfo) != 0 || !S_ISREG(xInfo.st_mode) || xInfo.st_size <= 0 ||
        xInfo.st_size > 0x7FFFFFFF)
    {
        close(iDescriptor);
        return false;
    }
    posix_fadvise(iDescriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    PlatformOpenFile& xFile = s_axOpenFiles[iHandle];
    if (xFile.iDescriptor >= 0)
        close(xFile.iDescriptor);
    xFile.iDescriptor = iDescriptor;
    xFile.bAsynchronous = bAsynchronous;
    xFile.uPosition = 0;
    xFile.uFileSize = (u32)xInfo.st_size;
    xFile.uBufferStart = 0;
    xFile.uBufferLength = 0;
    return true;
}

} // namespace

bool Kelto_FileAccess::Platform_ResolvePath(const char* szPath, char* pcBuffer, u32 uBufferSize)
{
    const size_t uLength = std::strlen(szPath);
    if (uLength + 1 > uBufferSize)
        return false;
    for (size_t u = 0; u <= uLength; ++u)
        pcBuffer[u] = szPath[u] == '\\' ? '/' : szPath[u];
    if (uLength == 0 || Exists(pcBuffer))
        return true;

    // Walk the components, replacing each one missing as written by an entry of its
    // directory that matches it without regard to case.
    char acResolved[PLATFORM_PATH_LENGTH];
    size_t uResolved = 0;
    const char* pcNext = pcBuffer;
    if (*pcNext == '/')
    {
        acResolved[uResolved++] = '/';
        while (*pcNext == '/')
            ++pcNext;
    }
    acResolved[uResolved] = 0;
    while (*pcNext)
    {
        const char* pcEnd = std::strchr(pcNext, '/');
        const size_t uComponent = pcEnd ? (size_t)(pcEnd - pcNext) : std::strlen(pcNext);
        if (uResolved + uComponent + 2 > sizeof(acResolved))
            return false;
        const size_t uDirectoryLength = uResolved;
        std::memcpy(acResolved + uResolved, pcNext, uComponent);
        acResolved[uResolved + uComponent] = 0;
        if (uComponent > 0 && !Exists(acResolved))
        {
            acResolved[uDirectoryLength] = 0;
            DIR* pxDirectory = opendir(uDirectoryLength ? acResolved : ".");
            bool bFound = false;
            if (pxDirectory)
            {
                while (const dirent* pxEntry = readdir(pxDirectory))
                {
                    if (std::strlen(pxEntry->d_name) == uComponent &&
                        strncasecmp(pxEntry->d_name, pcNext, uComponent) == 0)
                    {
                        std::memcpy(acResolved + uDirectoryLength, pxEntry->d_name, uComponent);
                        bFound = true;
                        break;
                    }
                }
                closedir(pxDirectory);
            }
            if (!bFound)
                std::memcpy(acResolved + uDirectoryLength, pcNext, uComponent);
            acResolved[uDirectoryLength + uComponent] = 0;
            if (!bFound)
            {
                // Nothing matches: the rest stays as written and the open fails on it.
                const size_t uRest = std::strlen(pcNext);
                if (uDirectoryLength + uRest + 1 > sizeof(acResolved))
                    return false;
                std::memcpy(acResolved + uDirectoryLength, pcNext, uRest + 1);
                uResolved = uDirectoryLength + uRest;
                break;
            }
        }
        uResolved += uComponent;
        if (!pcEnd)
            break;
        acResolved[uResolved++] = '/';
        acResolved[uResolved] = 0;
        pcNext = pcEnd + 1;
    }
    if (uResolved + 1 > uBufferSize)
        return false;
    std::memcpy(pcBuffer, acResolved, uResolved + 1);
    return true;
}

void Kelto_FileAccess::Platform_Initialise()
{
    EnsureTable();
    for (PlatformOpenFile& xFile : s_axOpenFiles)
    {
        if (xFile.iDescriptor >= 0)
            close(xFile.iDescriptor);
        xFile.iDescriptor = -1;
    }
}

void Kelto_FileAccess::Platform_CheckAllClosed()
{
    EnsureTable();
    for (u32 u = 0; u < KELTO_FILEACCESS_MAX_FILES; ++u)
    {
        KELTO_ASSERTF(s_axOpenFiles[u].iDescriptor < 0, "File with handle %u ('%s') wasn't closed.", u,
                      GetFileName((s32)u));
    }
}

bool Kelto_FileAccess::Platform_OpenFile(s32 iHandle, const char* szPath)
{
    return OpenRecord(iHandle, szPath, false);
}

bool Kelto_FileAccess::Platform_OpenFileAsynchronous(s32 iHandle, const char* szPath)
{
    // Read synchronously here: the file is complete as soon as it is open.
    return OpenRecord(iHandle, szPath, true);
}

bool Kelto_FileAccess::Platform_OpenFromMemory(s32, const void*, u32)
{
    return false;
}

Kelto_AsyncReadState Kelto_FileAccess::Platform_GetAsyncReadState(s32 iHandle)
{
    PlatformOpenFile* pxFile = GetOpenFile(iHandle);
    if (!pxFile)
        return KELTO_ASYNC_READ_FAILED;
    KELTO_ASSERT(pxFile->bAsynchronous, "This file isn't being loadad asyncronously");
    return KELTO_ASYNC_READ_COMPLETE;
}

bool Kelto_FileAccess::Platform_ReadData(s32 iHandle, void* pDestination, u32 uLength)
{
    PlatformOpenFile* pxFile = GetOpenFile(iHandle);
    if (!pxFile)
        return false;
    if (pxFile->uPosition + uLength > pxFile->uFileSize)
    {
        Kelto_DebugPrintf("WARNING: Reading beyond end of file %s. Position %u; file size %u; attempting to read %u.\n",
                          GetFileName(iHandle), (u32)pxFile->uPosition, pxFile->uFileSize, uLength);
        return false;
    }
    const u32 uPosition = (u32)pxFile->uPosition;
    if (uLength >= PLATFORM_READ_AHEAD)
    {
        if (!ReadAt(pxFile->iDescriptor, pDestination, uLength, uPosition))
            return false;
    }
    else
    {
        if (uPosition < pxFile->uBufferStart ||
            (u64)uPosition + uLength > (u64)pxFile->uBufferStart + pxFile->uBufferLength)
        {
            u32 uFill = pxFile->uFileSize - uPosition;
            if (uFill > PLATFORM_READ_AHEAD)
                uFill = PLATFORM_READ_AHEAD;
            pxFile->uBufferLength = 0;
            if (!ReadAt(pxFile->iDescriptor, pxFile->aucBuffer, uFill, uPosition))
                return false;
            pxFile->uBufferStart = uPosition;
            pxFile->uBufferLength = uFill;
        }
        std::memcpy(pDestination, pxFile->aucBuffer + (uPosition - pxFile->uBufferStart), uLength);
    }
    pxFile->uPosition += uLength;
    return true;
}

bool Kelto_FileAccess::Platform_SetPosition(s32 iHandle, u32 uPosition)
{
    PlatformOpenFile* pxFile = GetOpenFile(iHandle);
    if (!pxFile || uPosition >= pxFile->uFileSize)
        return false;
    pxFile->uPosition = uPosition;
    return true;
}

bool Kelto_FileAccess::Platform_Skip(s32 iHandle, u32 uBytes)
{
    PlatformOpenFile* pxFile = GetOpenFile(iHandle);
    if (!pxFile)
        return false;
    pxFile->uPosition += uBytes;
    if (pxFile->uPosition > pxFile->uFileSize)
    {
        KELTO_ASSERTF(false, "Can't skip past end of file uPos 0x%X bytes uFileSize 0x%X\n", (u32)pxFile->uPosition,
                      pxFile->uFileSize);
        return false;
    }
    return true;
}

u32 Kelto_FileAccess::Platform_GetFileSize(s32 iHandle)
{
    if (iHandle < 0 || iHandle >= (s32)KELTO_FILEACCESS_MAX_FILES)
    {
        KELTO_ASSERTF(false, "Invalid handle (%d) passed to Kelto_FileAccess::Platform_GetFileSize().", iHandle);
        return 0;
    }
    PlatformOpenFile* pxFile = GetOpenFile(iHandle);
    return pxFile ? pxFile->uFileSize : 0;
}

bool Kelto_FileAccess::Platform_CloseFile(s32 iHandle)
{
    EnsureTable();
    if (iHandle < 0 || iHandle >= (s32)KELTO_FILEACCESS_MAX_FILES || s_axOpenFiles[iHandle].iDescriptor < 0)
    {
        KELTO_ASSERTF(false, "No file open with specified handle %d. Last file name associated with that handle was %s",
                      iHandle, (iHandle >= 0 && iHandle < (s32)KELTO_FILEACCESS_MAX_FILES) ? GetFileName(iHandle) : "");
        return false;
    }
    close(s_axOpenFiles[iHandle].iDescriptor);
    s_axOpenFiles[iHandle].iDescriptor = -1;
    return true;
}
