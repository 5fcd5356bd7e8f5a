// The operating system's side of Kelto_FileAccess: a table of 12 open-file records indexed
// by the portable handle. A file is read either through a memory-mapped view of at most
// KELTO_FILE_VIEW_SIZE bytes that slides along it, or by a reader thread that loads the whole
// file into a buffer while the game goes on. Paths written with "\" and in another letter case
// than on disk are resolved here.

#include "kelto/pc/fileaccess/kelto_platform_fileaccess.h"

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksdlc.h"

namespace
{

const u32 PLATFORM_PATH_LENGTH = 4096;

// Bits of a record's flags word, shared between the caller and the reader thread.
const u32 FILE_FLAG_ASYNCHRONOUS = 1u << 0;
// Set by the reader after the last byte is in the buffer, with release order; Platform_ReadData
// loads the flags with acquire order, so seeing this bit also makes the buffer's contents visible.
const u32 FILE_FLAG_LOADED = 1u << 1;
const u32 FILE_FLAG_READ_ERROR = 1u << 2;
// Set by ReleaseRecord and looked at by the reader before each chunk; a pread already under way is
// finished first.
const u32 FILE_FLAG_STOP_REQUESTED = 1u << 3;

// One slot of the table. FILE_FLAG_ASYNCHRONOUS decides what pucData is and so how ReleaseRecord
// gives it back: allocated memory with the flag, a mapping without it. The record owns both the
// descriptor and that memory.
struct PlatformOpenFile
{
    // Atomic because both threads change bits in the same word: fetch_or and fetch_and alter one
    // bit and leave alone what the other thread has just set.
    std::atomic<u32> uFlags{0};
    int iDescriptor = -1;  // -1 while the record is free
    u8* pucData = nullptr;  // base of the current view, or the whole file's buffer; null: unreadable
    u64 uPosition = 0;      // wide: a skip past the end must not wrap back into the file
    u32 uFileSize = 0;
    // File offsets covered by the current view (memory-mapped files only).
    u32 uViewStart = 0;
    // Exclusive: the byte at uViewEnd belongs to the next view, and uViewEnd - uViewStart is the
    // length given to munmap.
    u32 uViewEnd = 0;
    pthread_t xReader{};
    bool bReaderRunning = false;  // started and not yet joined
    // Reads past the end, counted per opening: a damaged file can ask for them in a loop.
    Kelto_ReportLimiter xReadsBeyondEnd;
};

PlatformOpenFile* Table()
{
    // The member initialisers matter here: with a descriptor of 0 instead of -1, an unused record
    // would count as an open file.
    static PlatformOpenFile s_axOpenFiles[KELTO_FILEACCESS_MAX_FILES];
    return s_axOpenFiles;
}

bool InRange(s32 iHandle)
{
    return iHandle >= 0 && iHandle < (s32)KELTO_FILEACCESS_MAX_FILES;
}

// The record of an open file, or null (reported) when the handle holds none.
PlatformOpenFile* OpenRecord(s32 iHandle)
{
    const bool bOpen = InRange(iHandle) && Table()[iHandle].iDescriptor >= 0;
    KELTO_ASSERT(bOpen, "No file open with specified handle.");
    return bOpen ? &Table()[iHandle] : nullptr;
}

// The path to hand to the operating system.
bool ResolvePath(const char* szPath, char* pcBuffer)
{
    // Platform_ResolvePath takes the length with strlen, so null has to be stopped here. pcBuffer
    // must hold PLATFORM_PATH_LENGTH characters, as that size is passed on below.
    if (!szPath)
        return false;
    // While the game platform runs, a path that a content list names is read from its
    // content folder ("DLC/<id>/<path>").
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        char acRedirected[PLATFORM_PATH_LENGTH];
        Kelto_PC_SteamworksDLC::RedirectPath(szPath, acRedirected, sizeof(acRedirected));
        return Kelto_FileAccess::Platform_ResolvePath(acRedirected, pcBuffer, PLATFORM_PATH_LENGTH);
    }
    return Kelto_FileAccess::Platform_ResolvePath(szPath, pcBuffer, PLATFORM_PATH_LENGTH);
}

bool StatPath(const char* szPath, struct stat* pxInfo)
{
    char acPath[PLATFORM_PATH_LENGTH];
    return ResolvePath(szPath, acPath) && stat(acPath, pxInfo) == 0;
}

// Opens a regular file of 1 byte up to 4 GB - 1 for sequential reading.
bool OpenForReading(const char* szPath, int* piDescriptor, u32* puSize)
{
    char acPath[PLATFORM_PATH_LENGTH];
    if (!ResolvePath(szPath, acPath))
        return false;
    // Non-blocking, so that a FIFO (or a device) named by a console line cannot
    // hold the frame loop inside open; anything but a regular file is refused below.
    const int iDescriptor = open(acPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (iDescriptor < 0)
        return false;
    struct stat xInfo;
    // The checks go to the opened descriptor, not the path, so they hold for the very file that
    // will be read. Empty files are refused because mmap rejects a length of 0, and the upper
    // limit keeps the size within a u32.
    if (fstat(iDescriptor, &xInfo) != 0 || !S_ISREG(xInfo.st_mode) || xInfo.st_size <= 0 ||
        (u64)xInfo.st_size > 0xFFFFFFFFull)
    {
        close(iDescriptor);
        return false;
    }
    posix_fadvise(iDescriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    *piDescriptor = iDescriptor;
    *puSize = (u32)xInfo.st_size;
    return true;
}

// Maps uSize bytes read-only from uStart, which mmap requires to be a multiple of the page size.
// MAP_FAILED is not null, so it is turned into null for the callers' simple test.
u8* MapView(int iDescriptor, u32 uStart, u32 uSize)
{
    void* pView = mmap(nullptr, uSize, PROT_READ, MAP_PRIVATE, iDescriptor, (off_t)uStart);
    return pView == MAP_FAILED ? nullptr : static_cast<u8*>(pView);
}

// Loads the whole file in chunks into the buffer that Platform_OpenFileAsynchronous allocated. It
// works on the record itself, so the descriptor and the buffer must stay in place until the thread
// has been joined.
void* ReaderThread(void* pArgument)
{
    PlatformOpenFile* pxFile = static_cast<PlatformOpenFile*>(pArgument);
    u8* pucCursor = pxFile->pucData;
    u32 uRemaining = pxFile->uFileSize;
    u64 uOffset = 0;
    while (uRemaining > 0 && !(pxFile->uFlags.load(std::memory_order_acquire) & FILE_FLAG_STOP_REQUESTED))
    {
        const u32 uWant = uRemaining < KELTO_FILE_ASYNC_READ_CHUNK ? uRemaining : KELTO_FILE_ASYNC_READ_CHUNK;
        ssize_t iRead;
        do
            iRead = pread(pxFile->iDescriptor, pucCursor, uWant, (off_t)uOffset);
        while (iRead < 0 && errno == EINTR);
        // A short read counts as an error too, for example when the file shrank after its size was
        // taken: with 100 bytes wanted and 60 delivered, the rest would stay unfilled.
        if (iRead != (ssize_t)uWant)
        {
            pxFile->uFlags.fetch_or(FILE_FLAG_READ_ERROR, std::memory_order_release);
            break;
        }
        pucCursor += uWant;
        uOffset += uWant;
        uRemaining -= uWant;
    }
    // Complete only when nothing remains: a load stopped early leaves bytes over, so its buffer is
    // not offered as readable.
    if (uRemaining == 0)
        pxFile->uFlags.fetch_or(FILE_FLAG_LOADED, std::memory_order_release);
    else
        pxFile->uFlags.fetch_and(~FILE_FLAG_LOADED, std::memory_order_release);
    pxFile->uFlags.fetch_and(~FILE_FLAG_STOP_REQUESTED, std::memory_order_release);
    return nullptr;
}

// Gives back everything a record holds; true when every release succeeded.
bool ReleaseRecord(PlatformOpenFile& xFile)
{
    bool bOkay = true;
    if (xFile.uFlags.load(std::memory_order_acquire) & FILE_FLAG_ASYNCHRONOUS)
    {
        // Order matters: ask the reader to stop, wait for it, and only then free the buffer and
        // close the descriptor, both of which it uses. The wait can last as long as the chunk
        // being read.
        xFile.uFlags.fetch_or(FILE_FLAG_STOP_REQUESTED, std::memory_order_release);
        if (xFile.bReaderRunning)
            pthread_join(xFile.xReader, nullptr);
        xFile.bReaderRunning = false;
        if (xFile.pucData)
            KELTO_DEALLOCATE(xFile.pucData);
    }
    else if (xFile.pucData)
    {
        const int iUnmappedOkay = munmap(xFile.pucData, xFile.uViewEnd - xFile.uViewStart) == 0;
        KELTO_ASSERT(iUnmappedOkay, "Error unmapping file");
        bOkay = iUnmappedOkay != 0;
    }
    if (close(xFile.iDescriptor) != 0)
        bOkay = false;
    xFile.pucData = nullptr;
    xFile.iDescriptor = -1;
    xFile.uFlags.store(0, std::memory_order_release);
    xFile.uPosition = 0;
    xFile.uFileSize = 0;
    xFile.uViewStart = 0;
    xFile.uViewEnd = 0;
    return bOkay;
}

bool IsSlash(char c)
{
    return c == '/' || c == '\\';
}

// Kind of a directory entry without following symbolic links, so that a linked directory
// cannot lead a recursive search round in circles. Linked files still count as files.
bool EntryIsDirectory(const char* szDirectory, const dirent* pxEntry, bool bFollowLinks)
{
    // An entry whose type readdir reports is answered without a further call; links and unknown
    // types need the stat below.
    if (pxEntry->d_type == DT_DIR)
        return true;
    if (pxEntry->d_type != DT_UNKNOWN && pxEntry->d_type != DT_LNK)
        return false;
    char acPath[PLATFORM_PATH_LENGTH];
    if (std::snprintf(acPath, sizeof(acPath), "%s/%s", szDirectory, pxEntry->d_name) >= (int)sizeof(acPath))
        return false;
    struct stat xInfo;
    // stat looks through a link and lstat at the link itself. A link to a directory is thus a
    // directory for Platform_FindFiles, which leaves it out of the files, but not for
    // AddSubdirectories, which would otherwise descend into it.
    const int iResult = bFollowLinks ? stat(acPath, &xInfo) : lstat(acPath, &xInfo);
    return iResult == 0 && S_ISDIR(xInfo.st_mode);
}

// Matches exactly "." and ".."; a hidden name such as ".cache" is an ordinary entry. Without this
// test a recursive search would keep entering its own directory and its parent.
bool IsDotEntry(const char* szName)
{
    return szName[0] == '.' && (szName[1] == 0 || (szName[1] == '.' && szName[2] == 0));
}

// Opens a directory of the search list, written as the caller wrote it.
DIR* OpenSearchDirectory(const char* szDirectory, char* pcResolved)
{
    // An empty name stands for the current directory. pcResolved receives the name as it is on
    // disk, which the callers need for EntryIsDirectory; they also close the returned directory.
    if (!ResolvePath(*szDirectory ? szDirectory : ".", pcResolved))
        return nullptr;
    return opendir(pcResolved);
}

const char* Text(const Kelto_String* pxString)
{
    const char* sz = pxString->GetString();
    return sz ? sz : "";
}

void AddString(Kelto_List<Kelto_String*>* pxList, const char* szText)
{
    // The list holds only the pointer, so whoever owns the list deletes the strings, as
    // Platform_FindFiles does at its end.
    pxList->AddToList(KELTO_NEW Kelto_String(szText), false);
}

// Adds every directory directly inside szDirectory to the list.
void AddSubdirectories(const char* szDirectory, Kelto_List<Kelto_String*>* pxList)
{
    char acResolved[PLATFORM_PATH_LENGTH];
    DIR* pxDirectory = OpenSearchDirectory(szDirectory, acResolved);
    if (!pxDirectory)
        return;
    char acPath[PLATFORM_PATH_LENGTH];
    while (const dirent* pxEntry = readdir(pxDirectory))
    {
        if (IsDotEntry(pxEntry->d_name) || !EntryIsDirectory(acResolved, pxEntry, false))
            continue;
        // The entry is joined to the directory as the caller wrote it, not to the resolved path,
        // so results keep that spelling and the "DLC/" prefix that Platform_FindFiles looks for.
        // An overlong path is left out.
        if (std::snprintf(acPath, sizeof(acPath), "%s/%s", szDirectory, pxEntry->d_name) < (int)sizeof(acPath))
            AddString(pxList, acPath);
    }
    closedir(pxDirectory);
}

// The base directory that Platform_MakeRelativePath takes off paths. bSet tells a directory given
// by a caller from one still to be read with getcwd; bResolved tells that the slashes are unified
// and uLength matches.
struct FilesDirectory
{
    char acPath[KELTO_FILES_DIR_LENGTH] = {};
    u32 uLength = 0;
    bool bSet = false;
    bool bResolved = false;
};

FilesDirectory s_xFilesDirectory;

} // namespace

// Turns "\" into "/" and, when the result does not exist, corrects the letter case one component
// at a time. True does not mean that the file exists: false only reports a path too long for the
// buffers.
bool Kelto_FileAccess::Platform_ResolvePath(const char* szPath, char* pcBuffer, u32 uBufferSize)
{
    const size_t uLength = std::strlen(szPath);
    if (uLength + 1 > uBufferSize)
        return false;
    for (size_t u = 0; u <= uLength; ++u)
        pcBuffer[u] = szPath[u] == '\\' ? '/' : szPath[u];
    struct stat xInfo;
    // A path that exists as written is kept, so an exact match wins over one that differs in case.
    // The walk through the directories runs only when this fails.
    if (uLength == 0 || stat(pcBuffer, &xInfo) == 0)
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
        // Room for the component, a slash and the terminating null.
        if (uResolved + uComponent + 2 > sizeof(acResolved))
            return false;
        const size_t uDirectoryLength = uResolved;
        std::memcpy(acResolved + uResolved, pcNext, uComponent);
        acResolved[uResolved + uComponent] = 0;
        // Components that exist as written are kept. For "Data/Maps" where the disk has
        // "data/Maps", the first is replaced by "data", and the second is then looked up as
        // "data/Maps" and kept. An empty component from a double slash is not looked up.
        if (uComponent > 0 && stat(acResolved, &xInfo) != 0)
        {
            acResolved[uDirectoryLength] = 0;
            // An empty prefix means the first component of a relative path, so the current
            // directory is searched.
            DIR* pxDirectory = opendir(uDirectoryLength ? acResolved : ".");
            bool bFound = false;
            if (pxDirectory)
            {
                while (const dirent* pxEntry = readdir(pxDirectory))
                {
                    // strncasecmp compares only uComponent characters, so without the length test
                    // "map" would match "maps". The replacement therefore has the same length and
                    // fits in the same space.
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
            {
                // Nothing matches: the rest stays as written and the open fails on it.
                const size_t uRest = std::strlen(pcNext);
                if (uDirectoryLength + uRest + 1 > sizeof(acResolved))
                    return false;
                std::memcpy(acResolved + uDirectoryLength, pcNext, uRest + 1);
                uResolved = uDirectoryLength + uRest;
                break;
            }
            acResolved[uDirectoryLength + uComponent] = 0;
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

// Closes whatever is still open, so the table is empty afterwards even on a repeated call; this
// includes waiting for running reader threads.
void Kelto_FileAccess::Platform_Initialise()
{
    PlatformOpenFile* pxTable = Table();
    for (u32 u = 0; u < KELTO_FILEACCESS_MAX_FILES; ++u)
    {
        if (pxTable[u].iDescriptor >= 0)
            ReleaseRecord(pxTable[u]);
    }
}

void Kelto_FileAccess::Platform_CheckAllClosed()
{
    PlatformOpenFile* pxTable = Table();
    for (u32 u = 0; u < KELTO_FILEACCESS_MAX_FILES; ++u)
    {
        // Only reports: a file left open stays open.
        const bool bClosed = pxTable[u].iDescriptor < 0;
        KELTO_ASSERTF(bClosed, "File with handle %u ('%s') wasn't closed.", u, bClosed ? "" : GetFileName((s32)u));
    }
}

bool Kelto_FileAccess::Platform_OpenFile(s32 iHandle, const char* szPath)
{
    if (!InRange(iHandle))
        return false;
    int iDescriptor;
    u32 uFileSize;
    if (!OpenForReading(szPath, &iDescriptor, &uFileSize))
        return false;
    // The first view is the whole file when that is smaller than KELTO_FILE_VIEW_SIZE; larger
    // files are remapped by Platform_ReadData as the position moves on.
    const u32 uMappingSize = uFileSize < KELTO_FILE_VIEW_SIZE ? uFileSize : KELTO_FILE_VIEW_SIZE;
    u8* pucView = MapView(iDescriptor, 0, uMappingSize);
    if (!pucView)
    {
        KELTO_ASSERT(pucView, "MapViewOfFile() failed");
        close(iDescriptor);
        return false;
    }
    PlatformOpenFile& xFile = Table()[iHandle];
    // The handle's former file is released only now that the new one is open and mapped, so a
    // failed open leaves it untouched.
    if (xFile.iDescriptor >= 0)
        ReleaseRecord(xFile);
    xFile.uFlags.store(0, std::memory_order_release);
    xFile.iDescriptor = iDescriptor;
    xFile.pucData = pucView;
    xFile.uPosition = 0;
    xFile.uFileSize = uFileSize;
    xFile.xReadsBeyondEnd.Reset();
    xFile.uViewStart = 0;
    xFile.uViewEnd = uMappingSize;
    return true;
}

bool Kelto_FileAccess::Platform_OpenFileAsynchronous(s32 iHandle, const char* szPath)
{
    if (!InRange(iHandle))
        return false;
    int iDescriptor;
    u32 uFileSize;
    if (!OpenForReading(szPath, &iDescriptor, &uFileSize))
        return false;
    u8* pucBuffer = static_cast<u8*>(KELTO_ALLOCATE(uFileSize));
    if (!pucBuffer)
    {
        close(iDescriptor);
        return false;
    }
    PlatformOpenFile& xFile = Table()[iHandle];
    if (xFile.iDescriptor >= 0)
        ReleaseRecord(xFile);
    // The record must be filled in before the thread starts, as the reader takes the buffer, the
    // size and the descriptor from it at once.
    xFile.uFlags.store(FILE_FLAG_ASYNCHRONOUS, std::memory_order_release);
    xFile.iDescriptor = iDescriptor;
    xFile.pucData = pucBuffer;
    xFile.uPosition = 0;
    xFile.uFileSize = uFileSize;
    xFile.xReadsBeyondEnd.Reset();
    xFile.uViewStart = 0;
    xFile.uViewEnd = 0;
    xFile.bReaderRunning = pthread_create(&xFile.xReader, nullptr, ReaderThread, &xFile) == 0;
    if (!xFile.bReaderRunning)
    {
        // Without a reader there is nothing to join: ReleaseRecord sees the asynchronous flag,
        // frees the buffer and closes the descriptor. The handle is empty afterwards.
        ReleaseRecord(xFile);
        return false;
    }
    return true;
}

bool Kelto_FileAccess::Platform_OpenFromMemory(s32, const void*, u32)
{
    return false;
}

Kelto_AsyncReadState Kelto_FileAccess::Platform_GetAsyncReadState(s32 iHandle)
{
    PlatformOpenFile* pxFile = OpenRecord(iHandle);
    if (!pxFile)
        return KELTO_ASYNC_READ_FAILED;
    const u32 uFlags = pxFile->uFlags.load(std::memory_order_acquire);
    const bool bAsynchronous = (uFlags & FILE_FLAG_ASYNCHRONOUS) != 0;
    KELTO_ASSERT(bAsynchronous, "This file isn't being loadad asyncronously");
    // A file whose reader has neither failed nor finished counts as in progress.
    if (uFlags & FILE_FLAG_READ_ERROR)
        return KELTO_ASYNC_READ_FAILED;
    if (uFlags & FILE_FLAG_LOADED)
        return KELTO_ASYNC_READ_COMPLETE;
    return KELTO_ASYNC_READ_IN_PROGRESS;
}

bool Kelto_FileAccess::Platform_ReadData(s32 iHandle, void* pDestination, u32 uLength)
{
    PlatformOpenFile* pxFile = OpenRecord(iHandle);
    if (!pxFile)
        return false;
    const u32 uFlags = pxFile->uFlags.load(std::memory_order_acquire);
    const bool bAsynchronous = (uFlags & FILE_FLAG_ASYNCHRONOUS) != 0;
    // A failed load does not set FILE_FLAG_LOADED, so it is refused here as well and a half-filled
    // buffer is not handed out.
    if (bAsynchronous && !(uFlags & FILE_FLAG_LOADED))
    {
        KELTO_ASSERT(!bAsynchronous, "Asyncronous loading hasn't finished yet");
        return false;
    }
    // Null after an earlier remap failed; the record stays open but cannot be read until a file is
    // opened on the handle again.
    if (!pxFile->pucData)
        return false;
    // Checked without a sum, which a length from a damaged file could wrap.
    if (pxFile->uPosition > pxFile->uFileSize || uLength > pxFile->uFileSize - pxFile->uPosition)
    {
        // With a size of 100 and a position of 90, a request for 20 ends here because only 10 are
        // left. Nothing is copied and the position stays; the limiter keeps a loop of such reads
        // from flooding the log.
        u32 uUnwritten = 0;
        if (pxFile->xReadsBeyondEnd.Allow(&uUnwritten))
        {
            Kelto_DebugPrintf("WARNING: Reading beyond end of file %s. Position %u; file size %u; attempting to read %u.\n",
                              GetFileName(iHandle), (u32)pxFile->uPosition, pxFile->uFileSize, uLength);
            if (uUnwritten)
                Kelto_DebugPrintf("WARNING: %u more reads beyond the end of a file were not written.\n", uUnwritten);
        }
        return false;
    }
    u8* pucDestination = static_cast<u8*>(pDestination);
    if (bAsynchronous)
    {
        // The whole file is in memory, so one copy is enough; a length of 0 skips memcpy, whose
        // pointers must be valid even then.
        if (uLength)
            std::memcpy(pucDestination, pxFile->pucData + pxFile->uPosition, uLength);
        pxFile->uPosition += uLength;
        return true;
    }
    // Copies piece by piece across view borders: 10 bytes starting 4 before uViewEnd become a copy
    // of 4, a new mapping and a copy of 6. The range check above guarantees that each new view
    // starts inside the file.
    while (uLength > 0)
    {
        const u32 uPosition = (u32)pxFile->uPosition;
        if (uPosition < pxFile->uViewStart || uPosition >= pxFile->uViewEnd)
        {
            const int iUnmappedOkay = munmap(pxFile->pucData, pxFile->uViewEnd - pxFile->uViewStart) == 0;
            KELTO_ASSERT(iUnmappedOkay, "Error unmapping file");
            // Rounds down to a multiple of the view size, which works only while
            // KELTO_FILE_VIEW_SIZE is a power of two. The result must also be a multiple of the
            // page size, as mmap demands of an offset.
            pxFile->uViewStart = uPosition & ~(KELTO_FILE_VIEW_SIZE - 1);
            const u32 uLeft = pxFile->uFileSize - pxFile->uViewStart;
            const u32 uMappingSize = uLeft < KELTO_FILE_VIEW_SIZE ? uLeft : KELTO_FILE_VIEW_SIZE;
            pxFile->pucData = MapView(pxFile->iDescriptor, pxFile->uViewStart, uMappingSize);
            if (!pxFile->pucData)
            {
                // The start is saved for the report before the range is cleared. With pucData
                // null, later reads and ReleaseRecord leave the lost view alone; pieces copied
                // before the failure stay in the destination.
                const u32 uViewStart = pxFile->uViewStart;
                pxFile->uViewStart = 0;
                pxFile->uViewEnd = 0;
                KELTO_ASSERTF(false,
                              "Error mapping view of file. Further attempts to read this file will fail.\nFile %s\n"
                              "File mapping start %u",
                              GetFileName(iHandle), uViewStart);
                return false;
            }
            pxFile->uViewEnd = pxFile->uViewStart + uMappingSize;
        }
        u32 uPiece = pxFile->uViewEnd - uPosition;
        if (uPiece > uLength)
            uPiece = uLength;
        std::memcpy(pucDestination, pxFile->pucData + (uPosition - pxFile->uViewStart), uPiece);
        pxFile->uPosition += uPiece;
        pucDestination += uPiece;
        uLength -= uPiece;
    }
    return true;
}

bool Kelto_FileAccess::Platform_SetPosition(s32 iHandle, u32 uPosition)
{
    PlatformOpenFile* pxFile = OpenRecord(iHandle);
    // The end itself is refused: a file of 100 bytes accepts 0 to 99. Reading or skipping can
    // still bring the position to 100.
    if (!pxFile || uPosition >= pxFile->uFileSize)
        return false;
    pxFile->uPosition = uPosition;
    return true;
}

bool Kelto_FileAccess::Platform_Skip(s32 iHandle, u32 uBytes)
{
    PlatformOpenFile* pxFile = OpenRecord(iHandle);
    if (!pxFile)
        return false;
    // The position moves before it is checked and stays moved on failure, so reads then fail until
    // Platform_SetPosition puts it back. Landing exactly on the end is accepted.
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
    if (!InRange(iHandle))
    {
        KELTO_ASSERTF(false, "Invalid handle (%d) passed to Kelto_FileAccess::Platform_GetFileSize().", iHandle);
        return 0;
    }
    PlatformOpenFile* pxFile = OpenRecord(iHandle);
    if (!pxFile)
        return 0;
    // Asked from the system each time, unlike uFileSize, which was noted at opening and bounds the
    // reads.
    struct stat xInfo;
    if (fstat(pxFile->iDescriptor, &xInfo) != 0)
        return 0;
    return (u32)(u64)xInfo.st_size;
}

bool Kelto_FileAccess::Platform_CloseFile(s32 iHandle)
{
    if (!InRange(iHandle) || Table()[iHandle].iDescriptor < 0)
    {
        KELTO_ASSERTF(false, "No file open with specified handle %d. Last file name associated with that handle was %s",
                      iHandle, InRange(iHandle) ? GetFileName(iHandle) : "UNKNOWN");
        return false;
    }
    // False here means that unmapping or closing failed; the record is free all the same.
    return ReleaseRecord(Table()[iHandle]);
}

bool Kelto_FileAccess::Platform_FileExists(const char* szPath)
{
    struct stat xInfo;
    return StatPath(szPath, &xInfo);
}

u32 Kelto_FileAccess::Platform_GetFileSizeFromPath(const char* szPath)
{
    struct stat xInfo;
    if (!StatPath(szPath, &xInfo))
    {
        KELTO_ASSERTF(false, "Could not get size of file %s", szPath ? szPath : "");
        return 0;
    }
    const u64 uSize = (u64)xInfo.st_size;
    const u32 nFileSizeHigh = (u32)(uSize >> 32);
    KELTO_ASSERT(0 == nFileSizeHigh, "File is larger than 2Gb");
    return (u32)uSize;
}

void Kelto_FileAccess::Platform_CollectSubdirectories(const char* szSearchString, Kelto_List<Kelto_String*>* pxList)
{
    KELTO_ASSERT(szSearchString && *szSearchString, "szSearchString && *szSearchString");
    if (!szSearchString || !*szSearchString || !pxList)
        return;
    // The search string is a directory followed by a pattern for every entry ("/*.*").
    char acDirectory[PLATFORM_PATH_LENGTH];
    const char* pcSlash = std::strrchr(szSearchString, '/');
    const char* pcBackslash = std::strrchr(szSearchString, '\\');
    if (!pcSlash || (pcBackslash && pcBackslash > pcSlash))
        pcSlash = pcBackslash;
    const size_t uLength = pcSlash ? (size_t)(pcSlash - szSearchString) : 0;
    if (uLength >= sizeof(acDirectory))
        return;
    std::memcpy(acDirectory, szSearchString, uLength);
    acDirectory[uLength] = 0;

    // Breadth first: the list grows while it is walked, and the walk covers only what this call added.
    Kelto_List_Node<Kelto_String*>* pxBefore = pxList->GetTail();
    AddSubdirectories(acDirectory, pxList);
    // An empty list had no tail to start behind, so the walk then begins at its head.
    for (Kelto_List_Node<Kelto_String*>* pxNode = pxBefore ? pxBefore->m_pxNext : pxList->GetHead(); pxNode;
         pxNode = pxNode->m_pxNext)
        AddSubdirectories(Text(pxNode->m_xItem), pxList);
}

// Collects directories first and searches them afterwards: the base, then each content package,
// with their subdirectories if asked. The callback gets a pointer into a local buffer that the
// next match overwrites, so it must copy what it wants to keep.
void Kelto_FileAccess::Platform_FindFiles(const char* szDirectory, const char* szExtension,
                                          FindFilesCallback pfnCallback, bool bRecursive, bool bSkipBaseDirectory)
{
    if (!szDirectory || !szExtension || !pfnCallback)
        return;
    const size_t uDirectoryLength = std::strlen(szDirectory);
    const bool bSlash = uDirectoryLength > 0 && IsSlash(szDirectory[uDirectoryLength - 1]);
    KELTO_ASSERTF(bSlash, "\"%s\" must end with a slash.", szDirectory);
    const bool bDot = szExtension[0] == '.';
    KELTO_ASSERTF(bDot, "\"%s\" must start with a dot.", szExtension);

    char acPatternPath[PLATFORM_PATH_LENGTH];
    if (std::snprintf(acPatternPath, sizeof(acPatternPath), "%s*%s", szDirectory, szExtension) >=
        (int)sizeof(acPatternPath))
        return;
    Kelto_StringUtil::ReplaceCharacter(acPatternPath, '\\', '/');
    char* pcLastSlash = std::strrchr(acPatternPath, '/');
    const char* szPattern = pcLastSlash ? pcLastSlash + 1 : acPatternPath;

    Kelto_List<Kelto_String*> xDirectories;
    // Skipping the base leaves out its subdirectories too; the content packages below are still
    // searched.
    if (!bSkipBaseDirectory)
    {
        char acBase[PLATFORM_PATH_LENGTH];
        const size_t uBase = pcLastSlash ? (size_t)(pcLastSlash - acPatternPath) : std::strlen(acPatternPath);
        std::memcpy(acBase, acPatternPath, uBase);
        acBase[uBase] = 0;
        AddString(&xDirectories, acBase);
        if (bRecursive)
        {
            char acSearch[PLATFORM_PATH_LENGTH];
            if (std::snprintf(acSearch, sizeof(acSearch), "%s/*.*", acBase) < (int)sizeof(acSearch))
                Platform_CollectSubdirectories(acSearch, &xDirectories);
        }
    }
    // While the game platform runs, one further pass per content package: its folder
    // "DLC/<id>/" in front of the pattern path.
    for (u32 uContent = 0; Kelto_PC_Steamworks::IsInitialised() && uContent < Kelto_PC_SteamworksDLC::GetNumContentIDs();
         ++uContent)
    {
        char acFolder[32];
        char acPackPattern[PLATFORM_PATH_LENGTH];
        Kelto_PC_SteamworksDLC::GetContentFolder(Kelto_PC_SteamworksDLC::GetContentID(uContent), acFolder,
                                                 sizeof(acFolder));
        if (std::snprintf(acPackPattern, sizeof(acPackPattern), "%s%s", acFolder, acPatternPath) >=
            (int)sizeof(acPackPattern))
            continue;
        char* pcPackSlash = std::strrchr(acPackPattern, '/');
        if (pcPackSlash)
            *pcPackSlash = 0;
        AddString(&xDirectories, acPackPattern);
        if (bRecursive)
        {
            char acSearch[PLATFORM_PATH_LENGTH];
            if (std::snprintf(acSearch, sizeof(acSearch), "%s/*.*", acPackPattern) < (int)sizeof(acSearch))
                Platform_CollectSubdirectories(acSearch, &xDirectories);
        }
    }

    char acResolved[PLATFORM_PATH_LENGTH];
    char acPath[PLATFORM_PATH_LENGTH];
    for (Kelto_List_Node<Kelto_String*>* pxNode = xDirectories.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        const char* szSearch = Text(pxNode->m_xItem);
        DIR* pxDirectory = OpenSearchDirectory(szSearch, acResolved);
        if (!pxDirectory)
            continue;
        while (const dirent* pxEntry = readdir(pxDirectory))
        {
            if (EntryIsDirectory(acResolved, pxEntry, true) ||
                !Kelto_StringUtil::MatchesWildcard(pxEntry->d_name, szPattern, true))
                continue;
            if (std::snprintf(acPath, sizeof(acPath), "%s/%s", szSearch, pxEntry->d_name) >= (int)sizeof(acPath))
                continue;
            if (std::strncmp(acPath, "DLC/", 4) == 0)
            {
                // A package's file is given by its game path ("DLC/<id>/" taken off), and only
                // while the game platform runs and the content lists name it.
                const char* pcGamePath = acPath + 4;
                // Skips the digits of the id, so "DLC/12/maps/a.txt" is given as "maps/a.txt". A
                // name without a slash right after the digits is dropped by the test below.
                while (*pcGamePath >= '0' && *pcGamePath <= '9')
                    ++pcGamePath;
                if (*pcGamePath == '/' && Kelto_PC_Steamworks::IsInitialised() &&
                    Kelto_DLC_System::IsDLCFile(pcGamePath + 1))
                    pfnCallback(pcGamePath + 1);
                continue;
            }
            pfnCallback(acPath);
        }
        closedir(pxDirectory);
    }
    for (Kelto_List_Node<Kelto_String*>* pxNode = xDirectories.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        delete pxNode->m_xItem;
    xDirectories.RemoveAll();
}

void Kelto_FileAccess::Platform_SetFilesDirectory(const char* szDirectory)
{
    // A null directory becomes an empty one, with which paths are left unchanged. Clearing
    // bResolved below makes the next Platform_MakeRelativePath unify the slashes and measure the
    // length anew.
    Kelto_StringUtil::Copy(s_xFilesDirectory.acPath, szDirectory ? szDirectory : "", KELTO_FILES_DIR_LENGTH);
    s_xFilesDirectory.uLength = (u32)std::strlen(s_xFilesDirectory.acPath);
    s_xFilesDirectory.bSet = true;
    s_xFilesDirectory.bResolved = false;
}

const char* Kelto_FileAccess::Platform_GetFilesDirectory()
{
    return s_xFilesDirectory.acPath;
}

// Returns a pointer into szPath, not a new string, so the result lives only as long as the
// argument. With "/srv/game" set, "/srv/game/maps/a" gives "maps/a", and "/srv/game" itself gives
// an empty string.
const char* Kelto_FileAccess::Platform_MakeRelativePath(const char* szPath)
{
    if (!szPath)
        return szPath;
    // Runs once per setting: a working directory read here is kept even if the process changes it
    // later.
    if (!s_xFilesDirectory.bResolved)
    {
        if (!s_xFilesDirectory.bSet && !getcwd(s_xFilesDirectory.acPath, KELTO_FILES_DIR_LENGTH))
            s_xFilesDirectory.acPath[0] = 0;
        // Directories are kept with "/" here; paths may still come with "\".
        Kelto_StringUtil::ReplaceCharacter(s_xFilesDirectory.acPath, '\\', '/');
        s_xFilesDirectory.uLength = (u32)std::strlen(s_xFilesDirectory.acPath);
        s_xFilesDirectory.bResolved = true;
    }
    const char* szDirectory = s_xFilesDirectory.acPath;
    const u32 uLength = s_xFilesDirectory.uLength;
    if (uLength == 0)
        return szPath;
    for (u32 u = 0; u < uLength; ++u)
    {
        const char cPath = szPath[u];
        const char cDirectory = szDirectory[u];
        // The path ended before the directory did, so it does not lie inside it; stopping here
        // also keeps the loop from reading beyond the string.
        if (!cPath)
            return szPath;
        if (IsSlash(cPath) && IsSlash(cDirectory))
            continue;
        if (std::tolower((unsigned char)cPath) != std::tolower((unsigned char)cDirectory))
            return szPath;
    }
    // Only a whole directory matches: "/data" is no prefix of "/database/x".
    const char* pcRest = szPath + uLength;
    if (IsSlash(pcRest[0]))
        return pcRest + 1;
    // A directory kept with a trailing slash has already used up the separator: "/srv/game/"
    // leaves "maps/a" directly.
    if (pcRest[0] == 0 || IsSlash(szDirectory[uLength - 1]))
        return pcRest;
    return szPath;
}

void Kelto_FileAccess::Platform_CopyDirectoryName(const char* szDir, char* szBuffer, u32 uOutputBufferSize)
{
    KELTO_ASSERT(szDir, "szDir");
    if (!szDir || !szBuffer || uOutputBufferSize == 0)
        return;
    // The terminating null needs a place: a buffer of 8 takes at most 7 characters. A longer name
    // gives an empty string instead of a cut one, which could name another directory.
    const bool bFits = std::strlen(szDir) < uOutputBufferSize;
    KELTO_ASSERT(bFits, "strlen(szDir) < uOutputBufferSize");
    Kelto_StringUtil::Copy(szBuffer, bFits ? szDir : "", uOutputBufferSize);
}

void Kelto_FileAccess::Platform_CopyFileName(const char* szFilename, char* szBuffer, u32 uOutputBufferSize)
{
    KELTO_ASSERT(szFilename, "szFilename");
    if (!szFilename || !szBuffer || uOutputBufferSize == 0)
        return;
    const bool bFits = std::strlen(szFilename) < uOutputBufferSize;
    KELTO_ASSERT(bFits, "strlen(szFilename)<uOutputBufferSize");
    Kelto_StringUtil::Copy(szBuffer, bFits ? szFilename : "", uOutputBufferSize);
}

// Takes the program path from the start of the command line and moves to the directory above the
// one that holds it: "/opt/game/bin/server -x" leads to "/opt/game". A line without a token
// changes nothing and still gives true.
bool Platform_SetWorkingDirectoryFromCommandLine(const char* szCommandLine)
{
    if (!szCommandLine)
        return true;
    while (*szCommandLine == ' ' || *szCommandLine == '\t' || *szCommandLine == '\n' || *szCommandLine == '\r')
        ++szCommandLine;
    const char* pcStart = szCommandLine;
    const char* pcEnd;
    if (*pcStart == '"')
    {
        ++pcStart;
        // Only a closing quote ends a quoted path, so blanks inside it are kept; without one the
        // working directory stays and the call counts as a success.
        pcEnd = std::strchr(pcStart, '"');
        if (!pcEnd)
            return true;
    }
    else
    {
        pcEnd = pcStart;
        while (*pcEnd && *pcEnd != ' ' && *pcEnd != '\t' && *pcEnd != '\n' && *pcEnd != '\r')
            ++pcEnd;
    }
    const size_t uToken = (size_t)(pcEnd - pcStart);
    if (uToken == 0)
        return true;
    char acDirectory[PLATFORM_PATH_LENGTH];
    if (uToken >= sizeof(acDirectory))
        return false;
    std::memcpy(acDirectory, pcStart, uToken);
    acDirectory[uToken] = 0;

    // Cuts at the last backslash, or at the last slash when there is none; a separator in
    // the first place does not count.
    auto CutLastLevel = [](char* szPath) -> bool {
        char* pcCut = std::strrchr(szPath, '\\');
        if (!pcCut || pcCut == szPath)
            pcCut = std::strrchr(szPath, '/');
        if (!pcCut || pcCut == szPath)
            return false;
        *pcCut = 0;
        return true;
    };
    // The first cut takes off the program's name and has to succeed; the second takes off its
    // folder and may fail, so "bin/server" ends in "bin".
    if (!CutLastLevel(acDirectory))
        return false;
    CutLastLevel(acDirectory);

    char acResolved[PLATFORM_PATH_LENGTH];
    if (!Kelto_FileAccess::Platform_ResolvePath(acDirectory, acResolved, sizeof(acResolved)))
        return false;
    return chdir(acResolved) == 0;
}

bool Platform_SetWorkingDirectory()
{
    char acExecutable[PLATFORM_PATH_LENGTH];
    // readlink adds no terminating null, so one byte is held back for it and the returned length
    // shows where it goes.
    const ssize_t iLength = readlink("/proc/self/exe", acExecutable, sizeof(acExecutable) - 1);
    if (iLength <= 0)
        return false;
    acExecutable[iLength] = 0;
    // Quoted, so that a path with blanks stays one token.
    char acCommandLine[PLATFORM_PATH_LENGTH + 2];
    std::snprintf(acCommandLine, sizeof(acCommandLine), "\"%s\"", acExecutable);
    return Platform_SetWorkingDirectoryFromCommandLine(acCommandLine);
}
