/*
 * Reads and writes one file at a time through POSIX descriptors, and gives the base stream class
 * its fallback for positioning. Opening by path stores a copy of the name, then opens it with
 * backslashes turned into slashes; the mode chosen there decides whether reading or writing is
 * allowed until the file is closed. A writer takes an exclusive flock before it empties the file,
 * and closing the descriptor gives the lock up. Nothing is buffered here: transfers go straight to
 * the system and repeat until all bytes have moved, the file ends or an error stops them.
 */
#include "kelto/pc/fileaccess/kelto_debugfilestream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const int INVALID_HANDLE = -1;

// Copies at most uOutSize - 1 characters and ends the copy with a null, so a longer path is cut
// short; uOutSize must be at least 1.
void ToPlatformPath(const char* szPath, char* szOut, std::size_t uOutSize)
{
    std::size_t i = 0;
    for (; szPath[i] && i + 1 < uOutSize; ++i)
        szOut[i] = szPath[i] == '\\' ? '/' : szPath[i];
    szOut[i] = 0;
}
} // namespace

// Reached by stream types that do not override it: the assertion reports the call, and false tells
// the caller that the position did not move.
bool Kelto_Stream::SetCurrentPosition(u32)
{
    KELTO_ASSERT(false, "SetCurrentPosition not implemented for this stream type.");
    return false;
}

Kelto_DebugFileStream::Kelto_DebugFileStream()
    : m_uOpenType(KELTO_DEBUGFILESTREAM_READ), m_szFileName(nullptr), m_iHandle(INVALID_HANDLE)
{
}

Kelto_DebugFileStream::~Kelto_DebugFileStream()
{
    if (m_bIsOpen)
        Close();
    delete[] m_szFileName;
}

void Kelto_DebugFileStream::SetFileName(const char* szPath)
{
    // The old name goes first, so szPath must not point into it. If the new allocation gives null,
    // the name stays null and GetFileName answers with an empty string.
    delete[] m_szFileName;
    m_szFileName = nullptr;
    if (!szPath)
        return;
    std::size_t uLength = std::strlen(szPath);
    m_szFileName = KELTO_NEW char[uLength + 1];
    if (m_szFileName)
        std::memcpy(m_szFileName, szPath, uLength + 1);
}

bool Kelto_DebugFileStream::OpenFile(const char* szPath, Kelto_DebugFileStream_OpenType eOpenType)
{
    if (m_bIsOpen)
    {
        KELTO_ASSERTF(!m_bIsOpen, "Cannot open \"%s\" - \"%s\" is already open.", szPath, GetFileName());
        return false;
    }
    SetFileName(szPath);
    return Open(eOpenType);
}

bool Kelto_DebugFileStream::Open(u32 uOpenType)
{
    if (m_bIsOpen)
    {
        KELTO_ASSERTF(!m_bIsOpen, "\"%s\" has already been opened.", GetFileName());
        return false;
    }
    char szPath[4096];
    ToPlatformPath(GetFileName(), szPath, sizeof(szPath));
    int iHandle = INVALID_HANDLE;
    if (uOpenType == KELTO_DEBUGFILESTREAM_READ)
    {
        iHandle = open(szPath, O_RDONLY | O_CLOEXEC);
        if (iHandle >= 0)
            posix_fadvise(iHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    else if (uOpenType == KELTO_DEBUGFILESTREAM_WRITE)
    {
        iHandle = open(szPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // No sharing while written: a second writer through this class is
        // refused before it can empty the file.
        if (iHandle >= 0 && (flock(iHandle, LOCK_EX | LOCK_NB) != 0 || ftruncate(iHandle, 0) != 0))
        {
            close(iHandle);
            iHandle = INVALID_HANDLE;
        }
    }
    else
    {
        KELTO_ASSERTF(false, "Unexpected \"Kelto_DebugFileStream\" open type specified for \"%s\".", GetFileName());
    }
    m_uOpenType = uOpenType;
    m_iHandle = iHandle;
    m_bIsOpen = iHandle != INVALID_HANDLE;
    return m_bIsOpen;
}

u32 Kelto_DebugFileStream::Read(u32 uBytes, void* pBuffer)
{
    if (!m_bIsOpen || m_uOpenType != KELTO_DEBUGFILESTREAM_READ || !pBuffer)
        return 0;
    u32 uTotal = 0;
    // read may deliver fewer bytes than asked, so the loop continues where it stopped. A call for
    // 100 bytes with 30 left in the file returns 30.
    while (uTotal < uBytes)
    {
        ssize_t iRead = read(m_iHandle, static_cast<char*>(pBuffer) + uTotal, uBytes - uTotal);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            break;
        uTotal += static_cast<u32>(iRead);
    }
    return uTotal;
}

u32 Kelto_DebugFileStream::Write(u32 uBytes, const void* pBuffer)
{
    if (!m_bIsOpen || m_uOpenType != KELTO_DEBUGFILESTREAM_WRITE || !pBuffer)
        return 0;
    u32 uTotal = 0;
    while (uTotal < uBytes)
    {
        ssize_t iWritten = write(m_iHandle, static_cast<const char*>(pBuffer) + uTotal, uBytes - uTotal);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            break;
        uTotal += static_cast<u32>(iWritten);
    }
    return uTotal;
}

s32 Kelto_DebugFileStream::Skip(s32 iBytes)
{
    if (!m_bIsOpen)
        return 0;
    if (lseek(m_iHandle, iBytes, SEEK_CUR) < 0)
        return 0;
    return iBytes;
}

u32 Kelto_DebugFileStream::GetCurrentPosition()
{
    if (!m_bIsOpen)
    {
        KELTO_ASSERT(m_bIsOpen, "Cannot get the current position of a file which is not open.");
        return 0;
    }
    off_t iPosition = lseek(m_iHandle, 0, SEEK_CUR);
    return iPosition < 0 ? 0u : static_cast<u32>(iPosition);
}

u32 Kelto_DebugFileStream::GetSize()
{
    if (!m_bIsOpen)
    {
        KELTO_ASSERT(m_bIsOpen, "Cannot get the size of a file which is not open.");
        return 0;
    }
    off_t iPosition = lseek(m_iHandle, 0, SEEK_CUR);
    // The size is found by seeking to the end, so the old offset is put back afterwards, or the
    // next Read would start at the end.
    off_t iSize = lseek(m_iHandle, 0, SEEK_END);
    if (iPosition >= 0)
        lseek(m_iHandle, iPosition, SEEK_SET);
    return iSize < 0 ? 0u : static_cast<u32>(iSize);
}

bool Kelto_DebugFileStream::SetCurrentPosition(u32 uPosition)
{
    if (!m_bIsOpen)
        return false;
    return lseek(m_iHandle, static_cast<off_t>(uPosition), SEEK_SET) >= 0;
}

bool Kelto_DebugFileStream::Close()
{
    if (!m_bIsOpen)
        return false;
    close(m_iHandle);
    m_iHandle = INVALID_HANDLE;
    m_bIsOpen = false;
    return true;
}
