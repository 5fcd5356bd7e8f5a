/*
 * Reads a data file as a run of chunks and passes control, chunk by chunk, to the reader installed
 * for the chunk's four-letter code. Readers and callbacks are installed first; then a load opens a
 * path, sets up the bookkeeping for that file and loops over its chunks, looking up each code in
 * one fixed table. A reader may itself load another file, so load IDs, open paths and file states
 * are per-thread stacks, pushed and popped around the file they belong to. The load depth, nesting
 * count and abort flag are shared between threads instead.
 */
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

// A row's index in the table is also the index of its reader in the two arrays further down, so
// the row order may change freely but the arrays must keep the table's size.
struct ChunkTableEntry
{
    u32 uCode;
    u32 uHeaderSize;
    // Decides which of the two setters accepts the code and which array the dispatch looks in. A
    // skipped code is refused by both setters.
    Kelto_Chunk_ReaderKind eKind;
};

#define KC(a, b, c, d) KELTO_CHUNK_ID(a, b, c, d)
const Kelto_Chunk_ReaderKind S = KELTO_CHUNK_READER_STREAM;
const Kelto_Chunk_ReaderKind H = KELTO_CHUNK_READER_HANDLE;
const Kelto_Chunk_ReaderKind X = KELTO_CHUNK_READER_SKIPPED;

// The engine's chunk codes, their declared header sizes and what their readers receive.
constexpr ChunkTableEntry s_axChunkTable[] = {
    {KC('A', 'D', 'S', 'P'), 16, H}, {KC('A', 'F', 'S', 'O'), 16, H}, {KC('A', 'M', 'R', 'O'), 16, H},
    {KC('A', 'P', 'F', 'O'), 16, H}, {KC('A', 'S', 'T', 'S'), 16, S}, {KC('A', 'T', 'B', 'L'), 24, H},
    {KC('A', 'T', 'R', 'T'), 16, H}, {KC('B', 'L', 'U', 'E'), 16, S}, {KC('C', 'O', 'N', 'A'), 16, S},
    {KC('C', 'P', 'A', 'N'), 16, S}, {KC('C', 'R', 'N', 'A'), 20, H}, {KC('C', 'T', 'A', 'C'), 24, H},
    {KC('C', 'T', 'A', 'T'), 20, H}, {KC('C', 'T', 'E', 'V'), 24, H}, {KC('C', 'T', 'T', 'R'), 20, H},
    {KC('C', 'U', 'T', 'S'), 36, H}, {KC('D', 'C', 'A', 'L'), 16, H}, {KC('D', 'L', 'E', 'T'), 16, S},
    {KC('D', 'L', 'E', 'V'), 16, S}, {KC('D', 'L', 'L', 'N'), 16, S}, {KC('D', 'L', 'L', 'T'), 16, S},
    {KC('D', 'L', 'R', 'U'), 16, S}, {KC('D', 'Y', 'M', 'C'), 16, S}, {KC('D', 'Y', 'M', 'U'), 16, S},
    {KC('E', 'M', 'O', 'D'), 20, H}, {KC('E', 'N', 'G', 'U'), 16, X}, {KC('E', 'N', 'T', 'I'), 24, S},
    {KC('E', 'N', 'T', 'T'), 32, S}, {KC('F', 'A', 'A', 'N'), 16, H}, {KC('F', 'A', 'C', 'E'), 16, H},
    {KC('F', 'N', 'F', 'O'), 16, H}, {KC('F', 'N', 'T', 'K'), 16, H}, {KC('F', 'O', 'G', ' '), 16, H},
    {KC('F', 'O', 'N', 'T'), 16, H}, {KC('F', 'S', 'X', '2'), 16, H}, {KC('F', 'X', 'E', 'T'), 20, S},
    {KC('F', 'X', 'P', 'T'), 20, S}, {KC('F', 'X', 'S', 'T'), 20, S}, {KC('F', 'X', 'T', 'T'), 20, S},
    {KC('G', 'I', 'S', 'N'), 20, H}, {KC('H', 'A', 'N', 'M'), 16, H}, {KC('H', 'C', 'A', 'N'), 16, H},
    {KC('H', 'M', 'P', 'T'), 20, H}, {KC('H', 'S', 'B', 'B'), 16, H}, {KC('H', 'S', 'K', 'L'), 16, S},
    {KC('H', 'S', 'K', 'N'), 24, H}, {KC('H', 'S', 'N', 'D'), 20, H}, {KC('H', 'T', 'X', 'T'), 20, H},
    {KC('I', 'K', 'T', 'M'), 16, S}, {KC('L', 'B', 'A', 'B'), 16, X}, {KC('L', 'I', 'T', 'E'), 16, X},
    {KC('L', 'S', 'C', 'L'), 16, X}, {KC('L', 'T', 'X', 'T'), 20, H}, {KC('L', 'V', 'I', 'S'), 16, X},
    {KC('M', 'A', 'R', 'E'), 16, H}, {KC('M', 'E', 'T', 'A'), 16, S}, {KC('M', 'L', 'I', 'N'), 16, X},
    {KC('M', 'R', 'V', 'B'), 16, H}, {KC('M', 'S', 'H', 'C'), 16, X}, {KC('M', 'T', 'N', 'M'), 20, H},
    {KC('M', 'T', 'R', 'L'), 20, H}, {KC('N', 'A', 'V', '1'), 24, S}, {KC('O', 'C', 'M', 'H'), 16, H},
    {KC('P', 'H', 'E', 'N'), 16, H}, {KC('P', 'T', 'X', 'T'), 24, H}, {KC('Q', 'C', 'C', 'A'), 16, S},
    {KC('Q', 'C', 'H', 'A'), 16, S}, {KC('R', 'A', 'G', 'D'), 16, S}, {KC('R', 'E', 'N', 'D'), 16, S},
    {KC('R', 'S', 'C', 'F'), 28, H}, {KC('R', 'S', 'F', 'L'), 20, H}, {KC('R', 'V', 'B', 'P'), 16, S},
    {KC('R', 'V', 'B', 'V'), 16, S}, {KC('S', 'B', 'S', 'N'), 24, S}, {KC('S', 'D', 'E', 'V'), 16, S},
    {KC('S', 'D', 'G', 'S'), 16, S}, {KC('S', 'D', 'M', 'A'), 16, S}, {KC('S', 'D', 'M', 'X'), 16, S},
    {KC('S', 'D', 'P', 'H'), 16, S}, {KC('S', 'D', 'S', 'M'), 16, S}, {KC('S', 'K', 'Y', 'B'), 28, H},
    {KC('S', 'K', 'Y', 'S'), 28, H}, {KC('S', 'M', 'S', 'G'), 20, S}, {KC('S', 'T', 'P', 'S'), 64, H},
    {KC('S', 'U', 'B', 'T'), 16, H}, {KC('T', 'E', 'X', 'T'), 20, S}, {KC('T', 'T', 'X', 'T'), 20, S},
    {KC('T', 'X', 'A', 'N'), 16, S}, {KC('T', 'X', 'F', 'L'), 20, S}, {KC('T', 'X', 'S', 'T'), 16, H},
    {KC('U', 'I', 'A', 'N'), 16, S}, {KC('U', 'I', 'A', 'U'), 16, S}, {KC('U', 'I', 'M', 'P'), 16, S},
    {KC('U', 'I', 'T', 'P'), 16, S}, {KC('V', 'I', 'S', 'I'), 16, X}, {KC('V', 'K', 'A', 'T'), 16, H},
    {KC('V', 'K', 'B', 'B'), 16, H}, {KC('V', 'K', 'B', 'T'), 16, H}, {KC('V', 'T', 'E', 'X'), 16, S},
    {KC('W', 'P', 'S', 'G'), 16, S}, {KC('W', 'T', 'H', 'R'), 16, H},
};
#undef KC

constexpr u32 s_uChunkTableSize = sizeof(s_axChunkTable) / sizeof(s_axChunkTable[0]);
// Adding or removing a row stops the build here until the count is changed as well.
static_assert(s_uChunkTableSize == 101, "the loader knows 101 codes");

// Evaluated at compile time. A header is read into a fixed array of u32, so its size must be a
// multiple of 4 and no larger than that array; the largest row, STPS with 64 bytes, sets the least
// the maximum may be.
constexpr bool EveryHeaderFits()
{
    for (const ChunkTableEntry& xEntry : s_axChunkTable)
        if (xEntry.uHeaderSize < 16 || xEntry.uHeaderSize > uKELTO_MAX_CHUNKHEADER_SIZE || (xEntry.uHeaderSize & 3))
            return false;
    return true;
}
static_assert(EveryHeaderFits(), "chunk header too big");

// Installed readers by table index. Zero-initialised before any registrar runs.
Kelto_Chunk_StreamReader s_apfnStreamReaders[s_uChunkTableSize];
Kelto_Chunk_HandleReader s_apfnHandleReaders[s_uChunkTableSize];

Kelto_Chunk_ProjectHandler s_pfnProjectHandler = nullptr;
// Set by the loader's initialisation before its worker starts, cleared after it has left.
std::atomic<Kelto_Chunk_MainThreadRunner> s_pfnMainThreadRunner{nullptr};
Kelto_Chunk_FileBeginCallback s_pfnFileBegin = nullptr;
Kelto_Chunk_FileEndCallback s_pfnFileEnd = nullptr;

// The asynchronous loader's worker loads while the main thread may ask for an abort.
std::atomic<s32> s_iLoadDepth{-1};
// Counts the file processings that have passed the file header check and are in their chunk loop.
// Abort requests are accepted only while it is above zero.
std::atomic<s32> s_iProcessNesting{0};
std::atomic<bool> s_bAbortRequested{false};

// The IDs of this thread's running file processings, outermost first.
thread_local std::vector<u32> t_auLoadIDs;
std::atomic<u32> s_uNextLoadID{1};
// Filled during static initialisation, before any load.
Kelto_Chunk_LoadEndCallback s_apfnLoadEnd[KELTO_CHUNK_MAX_LOADEND_CALLBACKS];
u32 s_uNumLoadEnd = 0;

const char* const s_szLoadsLog = "logfiles\\loads.txt";

// The files this thread's running load has open, outermost first, by their paths as the file
// layer resolves them. A data file may name others to load at once; one that names a file
// still open above it (itself, or a file naming it back) would recurse until the stack ran out.
thread_local std::vector<std::string> t_asOpenFiles;

// The initial value of every reader's file state, by slot.
std::vector<u64>& FileStateInitialValues()
{
    static std::vector<u64> s_au;
    return s_au;
}
// The file states of the files this thread is processing, innermost last, each filled up to
// the slots used so far; and the states used outside any load.
thread_local std::vector<std::vector<u64>> t_aauFileStates;
thread_local std::vector<u64> t_auStatesOutsideLoads;

// The path as the file layer opens it (separators and case resolved), with "." components and
// repeated separators dropped and ".." taken back lexically, so that two spellings of one file
// compare equal.
std::string ComparablePath(const char* szPath)
{
    // Size of the buffer given to the file layer. When the path cannot be resolved, the fallback
    // only turns backslashes into slashes and leaves the case as it was.
    static const u32 uRESOLVE_BUFFER = 4096;
    std::vector<char> acResolved(uRESOLVE_BUFFER);
    std::string sPath;
    if (Kelto_FileAccess::Platform_ResolvePath(szPath, acResolved.data(), uRESOLVE_BUFFER))
        sPath = acResolved.data();
    else
        for (const char* pc = szPath; *pc; ++pc)
            sPath += *pc == '\\' ? '/' : *pc;
    std::vector<std::string> asParts;
    size_t uStart = 0;
    // The comparison includes the end itself, so an empty path or a trailing slash yields one last
    // empty part, which is dropped. For "a/./b//../c" the parts kept are a and b, then ".." takes
    // b back and c follows, giving "a/c".
    while (uStart <= sPath.size())
    {
        size_t uEnd = sPath.find('/', uStart);
        if (uEnd == std::string::npos)
            uEnd = sPath.size();
        const std::string sPart = sPath.substr(uStart, uEnd - uStart);
        // A ".." with nothing before it to take back is kept, so "../../x" stays as it is and does
        // not compare equal to "x".
        if (sPart == ".." && !asParts.empty() && asParts.back() != "..")
            asParts.pop_back();
        else if (!sPart.empty() && sPart != ".")
            asParts.push_back(sPart);
        uStart = uEnd + 1;
    }
    // The split loses the leading slash, so it is put back here to keep "/a" and "a" apart.
    std::string sResult = !sPath.empty() && sPath[0] == '/' ? "/" : "";
    for (size_t u = 0; u < asParts.size(); ++u)
        sResult += (u ? "/" : "") + asParts[u];
    return sResult;
}

// Every cycle is reported (data files may hold several), a few in full per outermost load.
Kelto_ReportLimiter& CycleReports()
{
    static Kelto_ReportLimiter s_x;
    return s_x;
}

// Expects a path that has been through ComparablePath, as the stored ones have; the comparison
// itself is exact.
bool IsOpenInRunningLoad(const std::string& sComparablePath)
{
    for (const std::string& s : t_asOpenFiles)
        if (s == sComparablePath)
            return true;
    return false;
}

// Linear search; -1 means the code is not in the table.
s32 FindEntry(u32 uCode)
{
    for (u32 u = 0; u < s_uChunkTableSize; ++u)
        if (s_axChunkTable[u].uCode == uCode)
            return (s32)u;
    return -1;
}

// Copies the code's bytes in memory order and adds the closing zero, so the buffer needs 5
// characters.
void CodeLetters(u32 uCode, char* pcLetters)
{
    std::memcpy(pcLetters, &uCode, 4);
    pcLetters[4] = 0;
}

// Folds ASCII letters only; other bytes, the closing zero included, pass through unchanged.
char FoldPathChar(char c)
{
    if (c == '\\')
        return '/';
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

} // namespace

// The slot number is the count of slots made before this one, taken before the initial value is
// appended. The list lives inside a function so that slots built during the static initialisation
// of other source files find it ready.
Kelto_Chunk_FileStateSlot::Kelto_Chunk_FileStateSlot(u64 uInitialBits)
    : m_uSlot((u32)FileStateInitialValues().size())
{
    FileStateInitialValues().push_back(uInitialBits);
}

// Fills the current file's states on demand: with one state present and slot 3 asked for, the
// initial values of slots 1, 2 and 3 are appended. That growth can move the array, so a reference
// got here must not be kept across a call for another slot.
u64& Kelto_Chunk_FileStateSlot::Bits() const
{
    std::vector<u64>& rau = t_aauFileStates.empty() ? t_auStatesOutsideLoads : t_aauFileStates.back();
    const std::vector<u64>& rauInitial = FileStateInitialValues();
    while (rau.size() <= m_uSlot)
        rau.push_back(rauInitial[rau.size()]);
    return rau[m_uSlot];
}

bool Kelto_Chunk_GetTableEntry(u32 uCode, Kelto_Chunk_ReaderKind* peKind, u32* puHeaderSize)
{
    const s32 iEntry = FindEntry(uCode);
    if (iEntry < 0)
        return false;
    if (peKind)
        *peKind = s_axChunkTable[iEntry].eKind;
    if (puHeaderSize)
        *puHeaderSize = s_axChunkTable[iEntry].uHeaderSize;
    return true;
}

// Returns the previous reader so that a caller can put it back. Null means either that none was
// installed or that the code was refused; passing null uninstalls.
Kelto_Chunk_StreamReader Kelto_Chunk_SetStreamReader(u32 uCode, Kelto_Chunk_StreamReader pfnReader)
{
    const s32 iEntry = FindEntry(uCode);
    if (iEntry < 0 || s_axChunkTable[iEntry].eKind != KELTO_CHUNK_READER_STREAM)
    {
        char acLetters[5];
        CodeLetters(uCode, acLetters);
        KELTO_ASSERTF(false, "Chunk type '%s' has no stream reader in the loader's table", acLetters);
        return nullptr;
    }
    Kelto_Chunk_StreamReader pfnOld = s_apfnStreamReaders[iEntry];
    s_apfnStreamReaders[iEntry] = pfnReader;
    return pfnOld;
}

Kelto_Chunk_HandleReader Kelto_Chunk_SetHandleReader(u32 uCode, Kelto_Chunk_HandleReader pfnReader)
{
    const s32 iEntry = FindEntry(uCode);
    if (iEntry < 0 || s_axChunkTable[iEntry].eKind != KELTO_CHUNK_READER_HANDLE)
    {
        char acLetters[5];
        CodeLetters(uCode, acLetters);
        KELTO_ASSERTF(false, "Chunk type '%s' has no file-handle reader in the loader's table", acLetters);
        return nullptr;
    }
    Kelto_Chunk_HandleReader pfnOld = s_apfnHandleReaders[iEntry];
    s_apfnHandleReaders[iEntry] = pfnReader;
    return pfnOld;
}

// Null for unknown codes, for codes without an installed reader and for handle codes, whose entry
// in the stream array is never filled.
Kelto_Chunk_StreamReader Kelto_Chunk_GetStreamReader(u32 uCode)
{
    const s32 iEntry = FindEntry(uCode);
    return iEntry < 0 ? nullptr : s_apfnStreamReaders[iEntry];
}

void Kelto_Chunk_SetProjectChunkHandler(Kelto_Chunk_ProjectHandler pfnHandler)
{
    s_pfnProjectHandler = pfnHandler;
}

void Kelto_Chunk_SetFileCallbacks(Kelto_Chunk_FileBeginCallback pfnBegin, Kelto_Chunk_FileEndCallback pfnEnd)
{
    s_pfnFileBegin = pfnBegin;
    s_pfnFileEnd = pfnEnd;
}

// -1 when nothing is loading, 0 in the outermost file and 1 in a file loaded from within it.
s32 Kelto_Chunk_GetLoadDepth()
{
    return s_iLoadDepth.load();
}

void Kelto_Chunk_LoadingTick() {}

// 0 stands for no load on this thread, which is why no file is ever given that ID. During a nested
// load this is the inner file's ID.
u32 Kelto_Chunk_GetCurrentLoadID()
{
    return t_auLoadIDs.empty() ? 0u : t_auLoadIDs.back();
}

// Null and repeated callbacks are ignored, so a callback runs once per processed file however
// often it was added.
void Kelto_Chunk_AddLoadEndCallback(Kelto_Chunk_LoadEndCallback pfnCallback)
{
    if (!pfnCallback)
        return;
    for (u32 u = 0; u < s_uNumLoadEnd; ++u)
        if (s_apfnLoadEnd[u] == pfnCallback)
            return;
    KELTO_ASSERT(s_uNumLoadEnd < KELTO_CHUNK_MAX_LOADEND_CALLBACKS, "Too many load-end callbacks");
    if (s_uNumLoadEnd < KELTO_CHUNK_MAX_LOADEND_CALLBACKS)
        s_apfnLoadEnd[s_uNumLoadEnd++] = pfnCallback;
}

// A request made while no chunk loop is running is dropped, so it cannot stop a later load.
void Kelto_Chunk_RequestAbort()
{
    if (s_iProcessNesting.load() > 0)
        s_bAbortRequested.store(true);
}

bool Kelto_Chunk_IsAbortRequested()
{
    return s_bAbortRequested.load();
}

void Kelto_Chunk_SetMainThreadRunner(Kelto_Chunk_MainThreadRunner pfnRunner)
{
    s_pfnMainThreadRunner.store(pfnRunner);
}

// The runner is loaded once into a local, so clearing it from another thread cannot turn it null
// between the test and the call. Without a runner the function runs at once on the calling thread.
void Kelto_Chunk_RunOnMainThread(const std::function<void()>& xEnter)
{
    if (Kelto_Chunk_MainThreadRunner pfnRunner = s_pfnMainThreadRunner.load())
        pfnRunner(xEnter);
    else
        xEnter();
}

// Gives the path the loading file's spelling of their common directory. With "Data/Maps/a.x"
// loading, "data\maps\b.x" matches over 10 characters and becomes "Data/Maps/b.x". The lengths are
// equal, so the path is rewritten in place and never grows; if any character differs it is left
// untouched.
void Kelto_Chunk_MatchPathToLoadingFile(s32 iHandle, char* szPath)
{
    if (!szPath || iHandle < 0 || iHandle >= (s32)KELTO_FILEACCESS_MAX_FILES)
        return;
    const char* szLoading = Kelto_FileAccess::GetFileName(iHandle);
    u32 uDirectoryLength = 0;
    for (u32 u = 0; szLoading[u]; ++u)
        if (szLoading[u] == '/' || szLoading[u] == '\\')
            uDirectoryLength = u + 1;
    if (uDirectoryLength == 0)
        return;
    for (u32 u = 0; u < uDirectoryLength; ++u)
    {
        // A shorter path ends at its zero, which never matches a character of the directory.
        if (FoldPathChar(szPath[u]) != FoldPathChar(szLoading[u]))
            return;
    }
    std::memcpy(szPath, szLoading, uDirectoryLength);
}

bool Kelto_Chunk_LoadFile(const char* szPath)
{
    return Kelto_Chunk_LoadFileEx(szPath, false);
}

bool Kelto_Chunk_LoadFileEx(const char* szPath, bool bFailureHandledExternally)
{
    if (!szPath)
        return false;
    // Checked before the depth is raised and the file opened, so a refusal has nothing to undo.
    // The path is only worked out when this thread already has a file open.
    if (!t_asOpenFiles.empty() && IsOpenInRunningLoad(ComparablePath(szPath)))
    {
        KELTO_LIMITED_ASSERTF(CycleReports(), "Nested load of %s refused: that file is already being loaded", szPath);
        return false;
    }
    // Raised before opening, so the exit on a failed open has to lower it again.
    ++s_iLoadDepth;
    const s32 iHandle = Kelto_FileAccess::Open(szPath, bFailureHandledExternally);
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        Kelto_LogFile_Printf(s_szLoadsLog, "failed to load %s\n", szPath);
        Kelto_DebugPrintf("failed to load %s\n", szPath);
        --s_iLoadDepth;
        return false;
    }
    const bool bResult = Kelto_Chunk_ProcessFile(iHandle);
    Kelto_FileAccess::Close(iHandle, false);
    --s_iLoadDepth;
    return bResult;
}

// For a file the caller has opened: it counts in the load depth like any other load, but the
// handle is left open for the caller to close.
bool Kelto_Chunk_ProcessOpenFile(s32 iHandle)
{
    ++s_iLoadDepth;
    const bool bResult = Kelto_Chunk_ProcessFile(iHandle);
    --s_iLoadDepth;
    return bResult;
}

bool Kelto_Chunk_ProcessFile(s32 iHandle)
{
    KELTO_ASSERT(iHandle != KELTO_INVALID_HANDLE, "");
    u32 uLoadID = s_uNextLoadID.fetch_add(1);
    // The counter can wrap round to 0, which means no load, so that value is passed over.
    if (uLoadID == 0)
        uLoadID = s_uNextLoadID.fetch_add(1);
    t_auLoadIDs.push_back(uLoadID);
    // Kept in a local so that the begin and end callbacks are decided by the same answer.
    const bool bOutermost = s_iLoadDepth.load() == 0;
    if (bOutermost)
        CycleReports().Reset();
    if (bOutermost && s_pfnFileBegin && iHandle != KELTO_INVALID_HANDLE)
        s_pfnFileBegin(Kelto_FileAccess::GetFileName(iHandle));

    bool bResult = false;
    // Recorded here and not where the path is opened, so that files handed over already open also
    // take part in the cycle check.
    if (iHandle != KELTO_INVALID_HANDLE)
        t_asOpenFiles.push_back(ComparablePath(Kelto_FileAccess::GetFileName(iHandle)));
    // Each file starts with no states, so a nested file begins from the initial values and the
    // outer file finds its own again afterwards.
    t_aauFileStates.emplace_back();
    {
        Kelto_Chunk_File_Stream xStream(iHandle);
        // If this check fails no chunk is read and the result stays false, but the load-end
        // callbacks and the outermost file-end callback still run.
        if (Kelto_FileAccess::CheckFileHeader(xStream.GetFileHandle(), false))
        {
            // Only the outermost processing clears the flag. Clearing it for a nested file would
            // lose an abort meant for the files around it.
            if (s_iProcessNesting.load() == 0)
                s_bAbortRequested.store(false);
            ++s_iProcessNesting;
            // The flag is looked at after a chunk has been handled, so a chunk in progress is
            // finished first. An abort during a nested file stays set until the nesting is back at
            // zero, which ends the loops of the enclosing files too.
            while (Kelto_Chunk_ProcessNextChunk(xStream) && !s_bAbortRequested.load())
            {
            }
            if (--s_iProcessNesting == 0)
                s_bAbortRequested.store(false);
            // A stream that broke (an overrun, data cut short) lost the rest of the file.
            bResult = xStream.GetState() != STREAM_ERROR;
        }
    }
    // The stream has left its scope by now, so it is destroyed while the file's states and open
    // path are still in place.
    t_aauFileStates.pop_back();
    if (iHandle != KELTO_INVALID_HANDLE)
        t_asOpenFiles.pop_back();
    // The load's readers finish while its ID is still current.
    for (u32 u = 0; u < s_uNumLoadEnd; ++u)
        s_apfnLoadEnd[u](uLoadID);
    t_auLoadIDs.pop_back();

    if (bOutermost && s_pfnFileEnd)
        s_pfnFileEnd(bResult);
    return bResult;
}

// Returns false only when there is no further chunk ID to read. A chunk that was refused, unknown
// or without a reader still returns true, so it does not end the file's loop.
bool Kelto_Chunk_ProcessNextChunk(Kelto_Chunk_Stream& xStream)
{
    alignas(16) u32 auHeader[uKELTO_MAX_CHUNKHEADER_SIZE / 4];
    const s32 iFileHandle = xStream.GetFileHandle();
    if (!xStream.GetNewChunkID(auHeader))
        return false;

    const u32 uCode = auHeader[0];
    // Stays true even when reading a known code's header fails, so that the header is not asked
    // for a second time below.
    bool bHeaderRead = true;
    bool bResult = false;
    const s32 iEntry = FindEntry(uCode);
    if (iEntry >= 0)
    {
        const ChunkTableEntry& xEntry = s_axChunkTable[iEntry];
        if (xEntry.eKind == KELTO_CHUNK_READER_SKIPPED)
        {
            bHeaderRead = false;
        }
        else if (xStream.GetNewChunkHeader(auHeader, xEntry.uHeaderSize))
        {
            // A code whose reader has not been installed is skipped like the silent codes.
            if (xEntry.eKind == KELTO_CHUNK_READER_STREAM && s_apfnStreamReaders[iEntry])
                bResult = s_apfnStreamReaders[iEntry](auHeader, xStream);
            else if (xEntry.eKind == KELTO_CHUNK_READER_HANDLE && s_apfnHandleReaders[iEntry])
                bResult = s_apfnHandleReaders[iEntry](auHeader, iFileHandle);
        }
    }
    else
    {
        // The handler is given only the chunk ID and must read the header through the stream
        // itself. Leaving it unread means the code is not the project's either, and the handler's
        // result is then discarded.
        if (s_pfnProjectHandler)
            bResult = s_pfnProjectHandler(auHeader, xStream);
        if (!s_pfnProjectHandler || !xStream.IsHeaderRead())
        {
            char acLetters[5];
            CodeLetters(uCode, acLetters);
            KELTO_ASSERTF(false, "ERROR: Unknown chunk type '%s'.", acLetters);
            bHeaderRead = false;
            bResult = false;
        }
    }

    // For skipped and unknown codes only the ID has been taken so far, so the standard header is
    // read before the chunk is ended.
    if (!bHeaderRead)
        xStream.GetNewChunkHeader(auHeader, KELTO_CHUNK_HEADER_SIZE);
    xStream.EndChunkRead(bResult);
    return true;
}
