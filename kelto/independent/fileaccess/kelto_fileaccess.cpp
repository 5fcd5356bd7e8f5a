/*
 * Hands out numbered file handles and reads plain, Huffman or zlib content through them with the
 * same calls. An open takes a handle from a fixed table and passes it to the Platform_ functions;
 * CheckFileHeader then reads the magic and attaches a decompressor if needed, after which
 * ReadData, Skip and Seek work on the decompressed content. Raw handles bypass the decompressor
 * and see the stored bytes. State per handle lives in parallel arrays indexed by the handle. The
 * mutex covers taking and returning handles but not reads, so one handle must not be used by two
 * threads at once. Initialise has to run before any open.
 */
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

#include "kelto/independent/core/kelto_timers.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"
#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

// Each magic fills exactly 8 characters, here 5 letters and 3 spaces. The extra array element
// holds the terminating NUL, which is not part of the bytes compared with the file.
const char g_acKeltoFileMagicPlain[KELTO_FILE_MAGIC_SIZE + 1] = "Kelto   ";
const char g_acKeltoFileMagicZlib[KELTO_FILE_MAGIC_SIZE + 1] = "KeltoZlb";
const char g_acKeltoFileMagicHuffman[KELTO_FILE_MAGIC_SIZE + 1] = "KeltoCmp";

static const char* const s_szExcessOpenFilesLog = "Logfiles\\ExcessOpenFilesLog.txt";

// Folds A to Z without depending on the locale, as tolower would: 'K' (75) becomes 75 - 65 + 97 =
// 107, 'k'. Other bytes pass through unchanged.
static char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// Bounded case-insensitive compare over the 8 magic bytes; a NUL in the file is a mismatch.
static bool MagicPrefixMatches(const void* pBytes, const char* szMagic, u32 uLength)
{
    const char* pc = static_cast<const char*>(pBytes);
    for (u32 u = 0; u < uLength; ++u)
    {
        if (LowerAscii(pc[u]) != LowerAscii(szMagic[u]))
            return false;
        // Reached only when the magic has a NUL at the same place, so both texts end together. The
        // three file magics have no NUL in their first 8 characters, so for them a match means
        // that all the compared bytes agree.
        if (pc[u] == 0)
            return true;
    }
    return true;
}

bool Kelto_File_MagicMatches(const void* pBytes, const char* szMagic)
{
    return MagicPrefixMatches(pBytes, szMagic, KELTO_FILE_MAGIC_SIZE);
}

// One per handle: the decompressor attached to it, if any. Both kinds are built once and
// reused for every file, so that opening a compressed file allocates nothing.
class Kelto_FileDecompressor
{
public:
    bool IsCompressed() const { return m_eKind != KELTO_FILE_UNCOMPRESSED; }
    Kelto_FileCompressionKind GetKind() const { return m_eKind; }
    void SetKind(Kelto_FileCompressionKind eKind) { m_eKind = eKind; }

    // The kind picks the decompressor, so SetKind must come first. AttachDecompressor and Seek
    // both keep to that order.
    void Open(s32 iFileHandle)
    {
        switch (m_eKind)
        {
        case KELTO_FILE_HUFFMAN: m_xHuffman.Open(iFileHandle); break;
        case KELTO_FILE_ZLIB: m_xZlib.Open(iFileHandle); break;
        default: KELTO_ASSERT(0, "Error in Kelto_FileAccess"); break;
        }
    }
    s32 Read(void* pDestination, s32 iBytes)
    {
        switch (m_eKind)
        {
        case KELTO_FILE_HUFFMAN: return m_xHuffman.Read(pDestination, iBytes);
        // The zlib reader takes an unsigned count, so zero and negative requests stop here; -1
        // would otherwise turn into 4294967295 bytes.
        case KELTO_FILE_ZLIB: return iBytes > 0 ? (s32)m_xZlib.Read(pDestination, (u32)iBytes) : 0;
        default: KELTO_ASSERT(0, "Error in Kelto_FileAccess"); return 0;
        }
    }
    void Close()
    {
        switch (m_eKind)
        {
        case KELTO_FILE_HUFFMAN: m_xHuffman.Close(); break;
        case KELTO_FILE_ZLIB: m_xZlib.Close(); break;
        default: KELTO_ASSERT(0, "Error in Kelto_FileAccess"); break;
        }
        // The handle counts as plain again from here on, so a caller that wants to reopen the same
        // stream has to save the kind before closing, as Seek does.
        m_eKind = KELTO_FILE_UNCOMPRESSED;
    }
    // Gives null for Huffman and plain handles, so the callers can store the result in
    // s_apxInflated without looking at the kind.
    Kelto_FileAccess_InflatedBytes* GetInflatedBytes()
    {
        return m_eKind == KELTO_FILE_ZLIB ? m_xZlib.GetInflatedBytes() : nullptr;
    }
    u32 GetUncompressedSize() const
    {
        switch (m_eKind)
        {
        case KELTO_FILE_HUFFMAN: return m_xHuffman.GetUncompressedSize();
        case KELTO_FILE_ZLIB: return m_xZlib.GetUncompressedSize();
        default: KELTO_ASSERT(0, "Error in Kelto_FileAccess"); return 0;
        }
    }

private:
    Kelto_FileCompressionKind m_eKind = KELTO_FILE_UNCOMPRESSED;
    Kelto_HuffmanDecompressor m_xHuffman;
    Kelto_ZlibDecompressor m_xZlib;
};

namespace
{

// Free handles are kept as a stack: the handle freed last is handed out next, and from a
// fresh start handles come out 0, 1, 2 ...
struct FileHandleTable
{
    // Entries below uFreeCount are the free handles, with the next one to hand out at uFreeCount -
    // 1. Entries from uFreeCount up are stale and must not be read.
    s32 aiFree[KELTO_FILEACCESS_MAX_FILES];
    u32 uFreeCount;
    // Changed under the mutex, read without it: every read and seek checks its
    // handle, and the check must not cost a lock.
    std::atomic<bool> abOpen[KELTO_FILEACCESS_MAX_FILES];

    void Reset()
    {
        for (u32 u = 0; u < KELTO_FILEACCESS_MAX_FILES; ++u)
        {
            // Filled in descending order because Allocate takes from the end. With a table of 4
            // the stack would hold 3, 2, 1, 0, and the first Allocate would return aiFree[3],
            // which is 0.
            aiFree[u] = (s32)(KELTO_FILEACCESS_MAX_FILES - 1 - u);
            abOpen[u].store(false, std::memory_order_release);
        }
        uFreeCount = KELTO_FILEACCESS_MAX_FILES;
    }
    // The caller holds s_xMutex. The handle is marked open before the platform has opened
    // anything, so a caller whose open then fails must give it back with Free.
    s32 Allocate()
    {
        if (uFreeCount == 0)
            return KELTO_INVALID_HANDLE;
        const s32 iHandle = aiFree[--uFreeCount];
        abOpen[iHandle].store(true, std::memory_order_release);
        return iHandle;
    }
    bool IsOpen(s32 iHandle) const
    {
        // The range test comes first, so a negative or too large handle is rejected before it can
        // index the array.
        return iHandle >= 0 && iHandle < (s32)KELTO_FILEACCESS_MAX_FILES &&
               abOpen[iHandle].load(std::memory_order_acquire);
    }
    // Only an open handle goes back, so a second close cannot hand one handle out twice.
    void Free(s32 iHandle)
    {
        if (!IsOpen(iHandle))
            return;
        abOpen[iHandle].store(false, std::memory_order_release);
        // Cannot run past the array: a handle gets here only if it was open, so at least one place
        // on the stack is vacant. The number may go out again with the next open, so callers must
        // drop their copy after closing.
        aiFree[uFreeCount++] = iHandle;
    }
};

std::atomic<bool> s_bInitialised{false};
FileHandleTable s_xHandles;
// Recursive, so a thread that already holds it, as Close does while it calls Platform_CloseFile,
// can lock it again without deadlock.
std::recursive_mutex s_xMutex;
// Nonzero for handles from OpenRaw. Set at each open, before the platform call, and left as it is
// by Close.
u8 s_aucRaw[KELTO_FILEACCESS_MAX_FILES];
char s_aacFileName[KELTO_FILEACCESS_MAX_FILES][KELTO_FILEACCESS_NAME_LENGTH];
// Shared by all handles and threads: each ReadString overwrites it, and s_uStringLength belongs to
// the same last read.
char s_acStringBuffer[KELTO_FILEACCESS_STRING_BUFFER];
u32 s_uStringLength = 0;
char s_acDefaultFileToLoad[KELTO_FILEACCESS_NAME_LENGTH];
bool s_bDefaultFileToLoadLocked = false;

Kelto_FileDecompressor* Decompressors()
{
    // Built on the first call and kept until the program ends. Initialise calls this function for
    // that effect alone, so that the first open does not pay for the construction.
    static Kelto_FileDecompressor s_axDecompressors[KELTO_FILEACCESS_MAX_FILES];
    return s_axDecompressors;
}

void RecordName(s32 iHandle, const char* szName)
{
    Kelto_PrintfToBfr(s_aacFileName[iHandle], "%s", KELTO_FILEACCESS_NAME_LENGTH, true, szName);
}

} // namespace

// Set for a handle that is not raw and has a zlib decompressor attached, and null otherwise. Open,
// Close and Shutdown clear it, and Seek fetches it again after restarting the stream.
Kelto_FileAccess_InflatedBytes* Kelto_FileAccess::s_apxInflated[KELTO_FILEACCESS_MAX_FILES];
std::atomic<u32> Kelto_FileAccess::s_auPosition[KELTO_FILEACCESS_MAX_FILES];

void Kelto_FileAccess::Initialise()
{
    std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
    // The table is reset before the flag goes up, because CheckHandle tests the flag and then the
    // table without taking the lock. Opens on other threads wait on the mutex until the platform
    // part is ready too.
    s_xHandles.Reset();
    Decompressors();
    s_bInitialised = true;
    Platform_Initialise();
    ReadCommandLineLevel();
}

namespace
{
char s_acCommandLineLevel[256] = {};
bool s_bCommandLineLevelLocked = false;
} // namespace

void Kelto_FileAccess::ReadCommandLineLevel()
{
    // Once the launcher has taken the level, a later start-up of the engine in the same process
    // leaves it alone rather than offering it again.
    if (s_bCommandLineLevelLocked)
        return;
    // Read into a local buffer first, so a missing or empty switch leaves a level set earlier in
    // place. The lock was tested above because SetCommandLineLevel asserts when it is locked.
    char acLevel[sizeof(s_acCommandLineLevel)] = {};
    if (Kelto_CommandLine::GetString(COMMAND_LINE_LEVEL_SWITCH, acLevel, sizeof(acLevel)) && acLevel[0])
        SetCommandLineLevel(acLevel);
}

void Kelto_FileAccess::SetCommandLineLevel(const char* szPath)
{
    if (s_bCommandLineLevelLocked)
    {
        KELTO_ASSERT(false, "The command-line level was already taken");
        return;
    }
    // Null clears the level. A path of more than 255 characters is cut, and the result is
    // terminated either way.
    std::snprintf(s_acCommandLineLevel, sizeof(s_acCommandLineLevel), "%s", szPath ? szPath : "");
}

bool Kelto_FileAccess::HasCommandLineLevel() { return s_acCommandLineLevel[0] != 0; }
const char* Kelto_FileAccess::GetCommandLineLevel() { return s_acCommandLineLevel; }
void Kelto_FileAccess::LockCommandLineLevel() { s_bCommandLineLevelLocked = true; }

void Kelto_FileAccess::ResetCommandLineLevel()
{
    s_acCommandLineLevel[0] = 0;
    s_bCommandLineLevelLocked = false;
}

void Kelto_FileAccess::Shutdown()
{
    Platform_CheckAllClosed();
    std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
    // From here CheckHandle rejects every handle and opens fail, until Initialise runs again and
    // rebuilds the handle table.
    s_bInitialised = false;
    for (Kelto_FileAccess_InflatedBytes*& rpxInflated : s_apxInflated)
        rpxInflated = nullptr;
}

// bFailureHandledExternally silences the assert but does not change the result, so callers must
// still test the return value. The same flag works this way in the other methods that take it.
bool Kelto_FileAccess::CheckHandle(s32 iFileHandle, bool bFailureHandledExternally)
{
    const bool bValid = s_bInitialised && s_xHandles.IsOpen(iFileHandle);
    KELTO_ASSERT(bFailureHandledExternally || bValid, "Invalid file handle.");
    return bValid;
}

void Kelto_FileAccess::ReportTooManyFiles(const char* szPath, bool bFailureHandledExternally)
{
    KELTO_ASSERT(bFailureHandledExternally, "Too many files open");
    Kelto_DebugPrintf("Unable to open file '%s' (too many files open).\n", szPath);
    Kelto_DebugPrintf("See '%s' for details.\n", s_szExcessOpenFilesLog);
    const u32 uFrameCount = Kelto_Timers::GetFrameNumber();
    Kelto_LogFile_Printf(s_szExcessOpenFilesLog,
                         "Attempting to open '%s' at frame %u but %u files open already\nFiles already open:\n\n", szPath,
                         uFrameCount, KELTO_FILEACCESS_MAX_FILES);
    for (u32 u = 0; u < KELTO_FILEACCESS_MAX_FILES; ++u)
        Kelto_LogFile_Printf(s_szExcessOpenFilesLog, "%2u) %s\n", u, s_aacFileName[u]);
    Kelto_LogFile_Printf(s_szExcessOpenFilesLog, "\n\n");
}

s32 Kelto_FileAccess::OpenInternal(const char* szPath, bool bRaw, bool bFailureHandledExternally)
{
    s32 iHandle;
    {
        std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
        if (!s_bInitialised)
        {
            KELTO_ASSERT(bFailureHandledExternally, "Kelto_FileAccess has not been initialised.");
            return KELTO_INVALID_HANDLE;
        }
        // The lock is held just for this step, so a slow platform open does not block other
        // threads. The handle is already marked open, so no one else can be given it in the
        // meantime.
        iHandle = s_xHandles.Allocate();
    }
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        ReportTooManyFiles(szPath, bFailureHandledExternally);
        return KELTO_INVALID_HANDLE;
    }
    s_aucRaw[iHandle] = bRaw ? 1 : 0;
    if (!Platform_OpenFile(iHandle, szPath))
    {
        std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
        s_xHandles.Free(iHandle);
        return KELTO_INVALID_HANDLE;
    }
    // Done after the platform has succeeded, so a failed open leaves the previous name in this
    // slot. The lines below clear what an earlier file may have left: the kind, the inflated bytes
    // and the position.
    RecordName(iHandle, szPath);
    Decompressors()[iHandle].SetKind(KELTO_FILE_UNCOMPRESSED);
    s_apxInflated[iHandle] = nullptr;
    SetPositionOf(iHandle, 0);
    return iHandle;
}

s32 Kelto_FileAccess::Open(const char* szPath, bool bFailureHandledExternally)
{
    return OpenInternal(szPath, false, bFailureHandledExternally);
}

s32 Kelto_FileAccess::OpenRaw(const char* szPath, bool bFailureHandledExternally)
{
    return OpenInternal(szPath, true, bFailureHandledExternally);
}

s32 Kelto_FileAccess::OpenFromMemory(const void* pData, u32 uSize, bool bFailureHandledExternally)
{
    s32 iHandle;
    {
        std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
        iHandle = s_bInitialised ? s_xHandles.Allocate() : KELTO_INVALID_HANDLE;
    }
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        ReportTooManyFiles("<from memory>", bFailureHandledExternally);
        return KELTO_INVALID_HANDLE;
    }
    // Memory files are not raw, so CheckFileHeader can attach a decompressor to them and reads
    // then return the decompressed content.
    s_aucRaw[iHandle] = 0;
    if (!Platform_OpenFromMemory(iHandle, pData, uSize))
    {
        KELTO_ASSERT(bFailureHandledExternally, "platform can't open from memory");
        std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
        s_xHandles.Free(iHandle);
        return KELTO_INVALID_HANDLE;
    }
    RecordName(iHandle, "memory file");
    Decompressors()[iHandle].SetKind(KELTO_FILE_UNCOMPRESSED);
    s_apxInflated[iHandle] = nullptr;
    SetPositionOf(iHandle, 0);
    return iHandle;
}

s32 Kelto_FileAccess::OpenAsynchronous(const char* szPath)
{
    s32 iHandle;
    {
        std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
        iHandle = s_bInitialised ? s_xHandles.Allocate() : KELTO_INVALID_HANDLE;
    }
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        ReportTooManyFiles(szPath, false);
        return KELTO_INVALID_HANDLE;
    }
    s_aucRaw[iHandle] = 0;
    if (!Platform_OpenFileAsynchronous(iHandle, szPath))
    {
        std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
        s_xHandles.Free(iHandle);
        return KELTO_INVALID_HANDLE;
    }
    RecordName(iHandle, szPath);
    Decompressors()[iHandle].SetKind(KELTO_FILE_UNCOMPRESSED);
    s_apxInflated[iHandle] = nullptr;
    SetPositionOf(iHandle, 0);
    return iHandle;
}

s32 Kelto_FileAccess::GetAsyncStatus(s32 iFileHandle)
{
    // A handle that is not open reports a failed read, so a caller polling for completion does not
    // wait on it forever.
    if (!CheckHandle(iFileHandle, false))
        return KELTO_ASYNC_READ_FAILED;
    return Platform_GetAsyncReadState(iFileHandle);
}

void Kelto_FileAccess::Close(s32 iFileHandle, bool bFailureHandledExternally)
{
    if (!s_bInitialised)
    {
        KELTO_ASSERT(bFailureHandledExternally, "Trying to close a file after Kelto_FileAccess has been shut down.");
        return;
    }
    if (iFileHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(iFileHandle != KELTO_INVALID_HANDLE, "Calling Kelto_FileAccess::Close() with an invalid handle");
        return;
    }
    std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
    // Checked under the lock, so when two threads close the same handle the second finds it closed
    // and leaves without touching the file again.
    if (!CheckHandle(iFileHandle, bFailureHandledExternally))
        return;
    // The order matters: the pointer into the decompressor goes first, then the decompressor, then
    // the file it reads from. The handle is freed last, when nothing of the old file is attached
    // to it.
    s_apxInflated[iFileHandle] = nullptr;
    // A decompressor attached to a raw handle is ended too, or its stream would outlive the file.
    if (Decompressors()[iFileHandle].IsCompressed())
        Decompressors()[iFileHandle].Close();
    Platform_CloseFile(iFileHandle);
    s_xHandles.Free(iFileHandle);
}

// Succeeds only when the full count was read; a request for zero bytes counts as a failure. The
// size asserts merely report, and a suspiciously large request still goes ahead.
bool Kelto_FileAccess::ReadData(s32 iFileHandle, void* pDestination, s32 iNumBytes, bool bFailureHandledExternally)
{
    KELTO_ASSERT(bFailureHandledExternally || iNumBytes > 0, "Invalid number of bytes requested.");
    KELTO_ASSERT(bFailureHandledExternally || iNumBytes < KELTO_FILEACCESS_SUSPICIOUS_BYTE_COUNT,
                 "Suspiciously large number of bytes requested");
    if (iNumBytes <= 0)
        return false;
    if (!CheckHandle(iFileHandle, bFailureHandledExternally))
        return false;

    Kelto_FileDecompressor& xDecompressor = Decompressors()[iFileHandle];
    if (!s_aucRaw[iFileHandle] && xDecompressor.IsCompressed())
    {
        const s32 iNumBytesDecompressed = xDecompressor.Read(pDestination, iNumBytes);
        // The position moves by what the decompressor delivered, even when that is less than
        // requested and the call then returns false.
        AdvancePosition(iFileHandle, (u32)iNumBytesDecompressed);
        KELTO_ASSERT(bFailureHandledExternally || iNumBytesDecompressed == iNumBytes,
                     "decompressor ReadData() failed");
        return iNumBytesDecompressed == iNumBytes;
    }
    if (!Platform_ReadData(iFileHandle, pDestination, (u32)iNumBytes))
    {
        if (s_aucRaw[iFileHandle])
        {
            KELTO_ASSERT(bFailureHandledExternally, "Platform_ReadData() failed");
        }
        else
        {
            KELTO_ASSERTF(bFailureHandledExternally, "Platform_ReadData() failed on file %s", s_aacFileName[iFileHandle]);
        }
        return false;
    }
    AdvancePosition(iFileHandle, (u32)iNumBytes);
    return true;
}

bool Kelto_FileAccess::Skip(s32 iFileHandle, s32 iNumBytes, bool bFailureHandledExternally)
{
    KELTO_ASSERT(bFailureHandledExternally || iNumBytes >= 0, "Invalid number of bytes specified.");
    if (iNumBytes < 0)
        return false;
    if (!CheckHandle(iFileHandle, bFailureHandledExternally))
        return false;
    if (s_aucRaw[iFileHandle] || !Decompressors()[iFileHandle].IsCompressed())
    {
        if (!Platform_Skip(iFileHandle, (u32)iNumBytes))
            return false;
        AdvancePosition(iFileHandle, (u32)iNumBytes);
        return true;
    }
    // Compressed content can only be skipped by decompressing it.
    u8 aucDiscard[1024];
    // Each ReadData advances the position itself, so nothing is added here. Skipping 2500 bytes
    // reads 1024, 1024 and 452. If a piece fails, the position stays after the pieces already
    // read.
    while (iNumBytes > 0)
    {
        const s32 iPiece = iNumBytes < (s32)sizeof(aucDiscard) ? iNumBytes : (s32)sizeof(aucDiscard);
        if (!ReadData(iFileHandle, aucDiscard, iPiece, false))
            return false;
        iNumBytes -= iPiece;
    }
    return true;
}

// Offsets count the 8 magic bytes, for plain and compressed files alike, so a value from
// GetPosition can be passed back here. On compressed content the cost grows with the offset, even
// for a short step forward, since decompression restarts from the beginning.
bool Kelto_FileAccess::Seek(s32 iFileHandle, u32 uOffset, bool bFailureHandledExternally)
{
    if (!CheckHandle(iFileHandle, bFailureHandledExternally))
        return false;
    Kelto_FileDecompressor& xDecompressor = Decompressors()[iFileHandle];
    if (s_aucRaw[iFileHandle] || !xDecompressor.IsCompressed())
    {
        if (!Platform_SetPosition(iFileHandle, uOffset))
            return false;
        SetPositionOf(iFileHandle, uOffset);
        return true;
    }
    if (!Platform_SetPosition(iFileHandle, 0))
        return false;
    SetPositionOf(iFileHandle, 0);
    // Skips the stored magic without counting it. The decompressed content begins with 8 magic
    // bytes of its own, which the loop below counts instead: Seek to 8 discards those and ends at
    // position 8, just where CheckFileHeader leaves the file.
    if (!Platform_Skip(iFileHandle, KELTO_FILE_MAGIC_SIZE))
        return false;
    // Restart the decompressor from its header, then decompress up to the offset.
    const Kelto_FileCompressionKind eKind = xDecompressor.GetKind();
    // Close resets the kind, hence the copy taken above; without it Open would find an
    // uncompressed handle and assert.
    xDecompressor.Close();
    xDecompressor.SetKind(eKind);
    xDecompressor.Open(iFileHandle);
    // A raw handle reads its bytes as they are stored, never inflated.
    if (!s_aucRaw[iFileHandle])
        s_apxInflated[iFileHandle] = xDecompressor.GetInflatedBytes();
    u8 aucDiscard[1024];
    while (uOffset > 0)
    {
        const u32 uPiece = uOffset < sizeof(aucDiscard) ? uOffset : (u32)sizeof(aucDiscard);
        if (!ReadData(iFileHandle, aucDiscard, (s32)uPiece, false))
            return false;
        uOffset -= uPiece;
    }
    return true;
}

// Reads in groups of 4 bytes, since strings are stored padded to that size, and leaves the file at
// the next group. The buffer size must be a multiple of 4 for the last group to fit. The result
// points into the shared buffer and is good until the next ReadString, so two threads must not
// call this at once.
const char* Kelto_FileAccess::ReadString(s32 iFileHandle, u32* puLength, u32* puWordCount)
{
    u32 uLength = 0;
    bool bFound = false;
    bool bFailed = false;
    while (!bFound && uLength < KELTO_FILEACCESS_STRING_BUFFER)
    {
        char* pcGroup = s_acStringBuffer + uLength;
        if (!ReadData(iFileHandle, pcGroup, 4, false))
        {
            bFailed = true;
            break;
        }
        for (u32 u = 0; u < 4; ++u)
        {
            if (pcGroup[u] == 0)
            {
                bFound = true;
                break;
            }
            ++uLength;
        }
    }
    if (uLength >= KELTO_FILEACCESS_STRING_BUFFER)
    {
        uLength = KELTO_FILEACCESS_STRING_BUFFER;
        s_acStringBuffer[KELTO_FILEACCESS_STRING_BUFFER - 1] = 0;
    }
    else if (bFailed)
    {
        // Ends the text at the last complete group, so GetLastString can still show what was read
        // before the failure.
        s_acStringBuffer[uLength] = 0;
    }
    s_uStringLength = uLength;
    if (puLength)
        *puLength = uLength;
    // Counts the terminator and padding: "abc" gives (3 + 4) / 4 = 1 word, while "abcd" gives (4 +
    // 4) / 4 = 2, because its NUL needs a second group.
    if (puWordCount)
        *puWordCount = (uLength + 4) / 4;
    if (bFailed)
        return nullptr;
    u32 uFirstWord;
    std::memcpy(&uFirstWord, s_acStringBuffer, 4);
    // This first word marks a null string, as opposed to an empty one, which comes back as a
    // pointer to "". Null is also the result of a failed read, so the return value alone does not
    // tell the two apart.
    return uFirstWord == 0x00FFFF00u ? nullptr : s_acStringBuffer;
}

const char* Kelto_FileAccess::GetLastString(u32* puLength, u32* puWordCount)
{
    if (puLength)
        *puLength = s_uStringLength;
    if (puWordCount)
        *puWordCount = (s_uStringLength + 3) / 4;
    u32 uFirstWord;
    std::memcpy(&uFirstWord, s_acStringBuffer, 4);
    return uFirstWord == 0x00FFFF00u ? nullptr : s_acStringBuffer;
}

// Returns the stored length without the terminator. An empty line and the end of the file both
// give 0. A line too long for the buffer is continued by the next call: with a size of 4, "abcdef"
// gives "abc" and then "def".
u32 Kelto_FileAccess::ReadLine(s32 iFileHandle, char* pcBuffer, u32 uBfrSize)
{
    KELTO_ASSERT(uBfrSize, "");
    if (uBfrSize == 0)
        return 0;
    u32 uStored = 0;
    while (uBfrSize > 1)
    {
        char c = 0;
        // Passes true because running out of data is the normal end of the last line here and must
        // not assert.
        if (!ReadData(iFileHandle, &c, 1, true) || c == 0 || c == '\n')
            break;
        if (c == '\r')
            continue;
        pcBuffer[uStored++] = c;
        --uBfrSize;
    }
    pcBuffer[uStored] = 0;
    return uStored;
}

u32 Kelto_FileAccess::GetFileSize(s32 iFileHandle)
{
    if (iFileHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(iFileHandle != KELTO_INVALID_HANDLE, "");
        return 0;
    }
    if (!CheckHandle(iFileHandle, false))
        return 0;
    // A raw handle with a decompressor attached also reports the uncompressed size, although its
    // reads return the stored bytes.
    if (Decompressors()[iFileHandle].IsCompressed())
        return Decompressors()[iFileHandle].GetUncompressedSize();
    return Platform_GetFileSize(iFileHandle);
}

u32 Kelto_FileAccess::GetPosition(s32 iFileHandle)
{
    return CheckHandle(iFileHandle, false) ? s_auPosition[iFileHandle].load(std::memory_order_relaxed) : 0;
}

// Changes the recorded number alone and does not move the file; Seek does both.
void Kelto_FileAccess::SetPosition(s32 iFileHandle, u32 uPosition)
{
    if (CheckHandle(iFileHandle, false))
        SetPositionOf(iFileHandle, uPosition);
}

const char* Kelto_FileAccess::GetFileName(s32 iFileHandle)
{
    // Names stay in the table after close, so messages about a closed file still name it.
    if (iFileHandle < 0 || iFileHandle >= (s32)KELTO_FILEACCESS_MAX_FILES)
    {
        KELTO_ASSERT(false, "Invalid file handle.");
        return "";
    }
    return s_aacFileName[iFileHandle];
}

s32 Kelto_FileAccess::GetCompressionType(s32 iFileHandle)
{
    return CheckHandle(iFileHandle, false) ? Decompressors()[iFileHandle].GetKind() : KELTO_FILE_UNCOMPRESSED;
}

u32 Kelto_FileAccess::GetNumCompressedFilesOpen()
{
    // The lock keeps handles from being opened or closed while they are counted. Raw handles with
    // a decompressor attached are included.
    std::lock_guard<std::recursive_mutex> xLock(s_xMutex);
    u32 uCount = 0;
    for (u32 u = 0; u < KELTO_FILEACCESS_MAX_FILES; ++u)
        if (s_xHandles.IsOpen((s32)u) && Decompressors()[u].IsCompressed())
            ++uCount;
    return uCount;
}

// The file must stand just after its 8 magic bytes, where CheckFileHeader calls this and where
// Seek returns to before it restarts the stream.
void Kelto_FileAccess::AttachDecompressor(s32 iFileHandle, Kelto_FileCompressionKind eKind)
{
    if (!CheckHandle(iFileHandle, false))
        return;
    Kelto_FileDecompressor& xDecompressor = Decompressors()[iFileHandle];
    KELTO_ASSERT(!xDecompressor.IsCompressed(), "You've already called SetCompressed() for this file.");
    if (xDecompressor.IsCompressed())
        return;
    xDecompressor.SetKind(eKind);
    xDecompressor.Open(iFileHandle);
    // A raw handle reads its bytes as they are stored, never inflated.
    if (!s_aucRaw[iFileHandle])
        s_apxInflated[iFileHandle] = xDecompressor.GetInflatedBytes();
}

void Kelto_FileAccess::SetCompressed(s32 iFileHandle)
{
    AttachDecompressor(iFileHandle, KELTO_FILE_HUFFMAN);
}

void Kelto_FileAccess::SetZlibCompressed(s32 iFileHandle)
{
    AttachDecompressor(iFileHandle, KELTO_FILE_ZLIB);
}

// Call this once, straight after opening, since it reads from the current position. When it
// returns false the handle is still open, possibly with a decompressor attached, and the caller
// has to close it.
bool Kelto_FileAccess::CheckFileHeader(s32 iFileHandle, bool bFailureHandledExternally)
{
    if (iFileHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(iFileHandle != KELTO_INVALID_HANDLE, "");
        return false;
    }
    char acMagic[KELTO_FILE_MAGIC_SIZE];
    if (!ReadData(iFileHandle, acMagic, KELTO_FILE_MAGIC_SIZE, false))
        return false;
    if (Kelto_File_MagicMatches(acMagic, g_acKeltoFileMagicZlib))
        SetZlibCompressed(iFileHandle);
    else if (Kelto_File_MagicMatches(acMagic, g_acKeltoFileMagicHuffman))
        SetCompressed(iFileHandle);

    Kelto_FileDecompressor& xDecompressor = Decompressors()[iFileHandle];
    if (xDecompressor.IsCompressed())
    {
        // The decompressed content is itself a plain file; its magic is not counted.
        std::memset(acMagic, 0, sizeof(acMagic));
        // Reads from the decompressor directly, because ReadData would advance the position to 16.
        // It stays at 8, the same as for a plain file, and Seek relies on that.
        if (xDecompressor.Read(acMagic, KELTO_FILE_MAGIC_SIZE) == (s32)KELTO_FILE_MAGIC_SIZE &&
            Kelto_File_MagicMatches(acMagic, g_acKeltoFileMagicPlain))
            return true;
        if (!bFailureHandledExternally)
        {
            KELTO_ASSERTF(false, "Incorrect file header ID in compressed data in '%s'", s_aacFileName[iFileHandle]);
        }
        return false;
    }
    if (Kelto_File_MagicMatches(acMagic, g_acKeltoFileMagicPlain))
        return true;
    if (bFailureHandledExternally)
        return false;
    // Compares the 5 letters alone, to choose the message: "KeltoAbc" is reported as an unknown
    // compression type, while a file starting with other letters is reported as a foreign one.
    if (MagicPrefixMatches(acMagic, g_acKeltoFileMagicPlain, 5))
    {
        KELTO_ASSERTF(false, "Unknown Compression Type in kelto file '%s'", s_aacFileName[iFileHandle]);
    }
    else
    {
        KELTO_ASSERTF(false, "\"%s\" isn't an Kelto file.", s_aacFileName[iFileHandle]);
    }
    return false;
}

void Kelto_FileAccess::SetDefaultFileToLoad(const char* szName)
{
    // The assert needs both conditions, so a first name may still be set after the lock; replacing
    // an existing one is what gets reported.
    KELTO_ASSERT(!(s_bDefaultFileToLoadLocked && HasDefaultFileToLoad()),
                 "Attempting to change DefaultFileToLoad this should not be done at runtime.  Check your command line is "
                 "correct.");
    Kelto_PrintfToBfr(s_acDefaultFileToLoad, "%s", sizeof(s_acDefaultFileToLoad), true, szName ? szName : "");
}

bool Kelto_FileAccess::HasDefaultFileToLoad()
{
    return s_acDefaultFileToLoad[0] != 0;
}

const char* Kelto_FileAccess::GetDefaultFileToLoad()
{
    return s_acDefaultFileToLoad;
}

void Kelto_FileAccess::LockDefaultFileToLoad()
{
    s_bDefaultFileToLoadLocked = true;
}
