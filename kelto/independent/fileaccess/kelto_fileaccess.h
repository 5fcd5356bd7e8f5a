#ifndef KELTO_FILEACCESS_H
#define KELTO_FILEACCESS_H

// The portable file layer: at most 12 files open at once, each addressed by a handle 0 to
// 11. A handle may carry a decompressor, attached by CheckFileHeader when the data-file magic
// asks for one; every read of that handle then returns decompressed bytes. Operations that
// take bFailureHandledExternally fail quietly when it is true and report when it is false.
// A handle is used by one thread at a time; GetPosition may be called from any thread (the
// loading screen's progress reads the loader thread's file).

#include <atomic>
#include <cstring>

#include "kelto/independent/core/kelto_types.h"

class Kelto_String;
template <class T> class Kelto_List;

#ifndef KELTO_INVALID_HANDLE
#define KELTO_INVALID_HANDLE (-1)
#endif

static const u32 KELTO_FILEACCESS_MAX_FILES = 12;
static const u32 KELTO_FILEACCESS_NAME_LENGTH = 256;
static const s32 KELTO_FILEACCESS_SUSPICIOUS_BYTE_COUNT = 0x8000000;
static const u32 KELTO_FILEACCESS_STRING_BUFFER = 512;
static const u32 KELTO_FILE_MAGIC_SIZE = 8;

// The 8 bytes that begin every data file and save block, compared without regard to case.
extern const char g_acKeltoFileMagicPlain[KELTO_FILE_MAGIC_SIZE + 1];  // "Kelto   "
extern const char g_acKeltoFileMagicZlib[KELTO_FILE_MAGIC_SIZE + 1];   // "KeltoZlb"
extern const char g_acKeltoFileMagicHuffman[KELTO_FILE_MAGIC_SIZE + 1];  // "KeltoCmp"
bool Kelto_File_MagicMatches(const void* pBytes, const char* szMagic);

enum Kelto_FileCompressionKind : s32
{
    KELTO_FILE_UNCOMPRESSED = 0,
    KELTO_FILE_HUFFMAN = 1,
    KELTO_FILE_ZLIB = 2,
};

enum Kelto_AsyncReadState : s32
{
    KELTO_ASYNC_READ_FAILED = 0,
    KELTO_ASYNC_READ_IN_PROGRESS = 1,
    KELTO_ASYNC_READ_COMPLETE = 2,
};

// Bytes a handle's decompressor has made and nobody has read yet, oldest
// first. Reads take them from the front.
struct Kelto_FileAccess_InflatedBytes
{
    const u8* m_pucNext = nullptr;
    u32 m_uBytes = 0;

    // All of uBytes, or nothing (false) when fewer are there.
    bool Take(void* pDestination, u32 uBytes)
    {
        if (uBytes > m_uBytes)
            return false;
        std::memcpy(pDestination, m_pucNext, uBytes);
        m_pucNext += uBytes;
        m_uBytes -= uBytes;
        return true;
    }
};

class Kelto_FileAccess
{
public:
    // A read of bytes that the handle's zlib stream has already inflated,
    // inline and without the checks and calls of ReadData: chunk loading reads
    // a file a few bytes at a time, and most of those bytes are there. False,
    // with nothing read, when they are not all there (ReadData then serves the
    // read, with its checks and reports).
    static bool ReadInflated(s32 iFileHandle, void* pDestination, u32 uBytes)
    {
        if (static_cast<u32>(iFileHandle) >= KELTO_FILEACCESS_MAX_FILES)
            return false;
        Kelto_FileAccess_InflatedBytes* pxInflated = s_apxInflated[iFileHandle];
        if (!pxInflated || !pxInflated->Take(pDestination, uBytes))
            return false;
        AdvancePosition(iFileHandle, uBytes);
        return true;
    }

    static void Initialise();
    static void Shutdown();

    // The level path named on the program's command line ("-level=<path>", read by Initialise);
    // once locked (the launcher has taken it) a new one is refused with a report. An empty path
    // clears it.
    static constexpr const char* COMMAND_LINE_LEVEL_SWITCH = "level";
    static void ReadCommandLineLevel();
    static void SetCommandLineLevel(const char* szPath);
    static bool HasCommandLineLevel();
    static const char* GetCommandLineLevel();
    static void LockCommandLineLevel();
    static void ResetCommandLineLevel();

    static s32 Open(const char* szPath, bool bFailureHandledExternally);
    static s32 OpenRaw(const char* szPath, bool bFailureHandledExternally);
    static s32 OpenFromMemory(const void* pData, u32 uSize, bool bFailureHandledExternally);
    static s32 OpenAsynchronous(const char* szPath);
    static s32 GetAsyncStatus(s32 iFileHandle);
    static void Close(s32 iFileHandle, bool bFailureHandledExternally);

    static bool ReadData(s32 iFileHandle, void* pDestination, s32 iNumBytes, bool bFailureHandledExternally);
    static bool Skip(s32 iFileHandle, s32 iNumBytes, bool bFailureHandledExternally);
    static bool Seek(s32 iFileHandle, u32 uOffset, bool bFailureHandledExternally);
    // A chunk-style string into a static buffer; null for the null-string marker or a failed read.
    static const char* ReadString(s32 iFileHandle, u32* puLength, u32* puWordCount);
    static const char* GetLastString(u32* puLength, u32* puWordCount);
    static u32 ReadLine(s32 iFileHandle, char* pcBuffer, u32 uBufferSize);

    static u32 GetFileSize(s32 iFileHandle);
    static u32 GetPosition(s32 iFileHandle);
    static void SetPosition(s32 iFileHandle, u32 uPosition);
    static const char* GetFileName(s32 iFileHandle);
    static s32 GetCompressionType(s32 iFileHandle);
    static u32 GetNumCompressedFilesOpen();
    static void SetCompressed(s32 iFileHandle);
    static void SetZlibCompressed(s32 iFileHandle);
    static bool CheckFileHeader(s32 iFileHandle, bool bFailureHandledExternally);

    static void SetDefaultFileToLoad(const char* szName);
    static bool HasDefaultFileToLoad();
    static const char* GetDefaultFileToLoad();
    static void LockDefaultFileToLoad();

    // Platform side: the operating system's part of each open file. Handles come from the
    // portable layer above.
    static void Platform_Initialise();
    static void Platform_CheckAllClosed();
    static bool Platform_OpenFile(s32 iHandle, const char* szPath);
    static bool Platform_OpenFileAsynchronous(s32 iHandle, const char* szPath);
    static bool Platform_OpenFromMemory(s32 iHandle, const void* pData, u32 uSize);
    static Kelto_AsyncReadState Platform_GetAsyncReadState(s32 iHandle);
    static bool Platform_ReadData(s32 iHandle, void* pDestination, u32 uLength);
    static bool Platform_SetPosition(s32 iHandle, u32 uPosition);
    static bool Platform_Skip(s32 iHandle, u32 uBytes);
    static u32 Platform_GetFileSize(s32 iHandle);
    static bool Platform_CloseFile(s32 iHandle);
    // "\" becomes "/", and each component that does not exist as written is looked up
    // without regard to case. False when the path does not fit uBufferSize.
    static bool Platform_ResolvePath(const char* szPath, char* pcBuffer, u32 uBufferSize);

    // Path queries and directory search on the operating system's side.
    typedef void (*FindFilesCallback)(const char* szPath);
    static bool Platform_FileExists(const char* szPath);
    static u32 Platform_GetFileSizeFromPath(const char* szPath);
    static void Platform_FindFiles(const char* szDirectory, const char* szExtension, FindFilesCallback pfnCallback,
                                   bool bRecursive, bool bSkipBaseDirectory);
    static void Platform_CollectSubdirectories(const char* szSearchString, Kelto_List<Kelto_String*>* pxList);
    static void Platform_SetFilesDirectory(const char* szDirectory);
    static const char* Platform_GetFilesDirectory();
    static const char* Platform_MakeRelativePath(const char* szPath);
    static void Platform_CopyDirectoryName(const char* szDir, char* szBuffer, u32 uOutputBufferSize);
    static void Platform_CopyFileName(const char* szFilename, char* szBuffer, u32 uOutputBufferSize);

private:
    static s32 OpenInternal(const char* szPath, bool bRaw, bool bFailureHandledExternally);
    static void ReportTooManyFiles(const char* szPath, bool bFailureHandledExternally);
    static bool CheckHandle(s32 iFileHandle, bool bFailureHandledExternally);
    static void AttachDecompressor(s32 iFileHandle, Kelto_FileCompressionKind eKind);

    // Per handle: the inflated bytes of its zlib decompressor while reads of
    // the handle go through one (null otherwise), and its read position.
    static Kelto_FileAccess_InflatedBytes* s_apxInflated[KELTO_FILEACCESS_MAX_FILES];
    // The position is written only by the thread reading the handle and read by any: a whole
    // value is all a reader needs.
    static std::atomic<u32> s_auPosition[KELTO_FILEACCESS_MAX_FILES];
    static void SetPositionOf(s32 iFileHandle, u32 uPosition)
    {
        s_auPosition[iFileHandle].store(uPosition, std::memory_order_relaxed);
    }
    static void AdvancePosition(s32 iFileHandle, u32 uBytes)
    {
        SetPositionOf(iFileHandle, s_auPosition[iFileHandle].load(std::memory_order_relaxed) + uBytes);
    }
};

#endif
