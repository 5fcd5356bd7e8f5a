/*
 * Walks the live allocation records of a memory manager and writes them as text files, either one
 * row per record or one row per source location, and compares tracked totals between visits to
 * numbered checkpoint states. While the platform memory lock is held, text only gathers in a
 * process-wide buffer, and the file is opened and appended to after unlocking. A dump therefore
 * has a fixed order: report mutex, report scope, memory lock, Begin, tracked pass, untracked pass,
 * unlock, then flush, debug echoes and any collision assert. Checkpoints and console commands all
 * end in the same two dump methods, which share the static state below.
 */
#include "kelto/independent/core/kelto_memoryreports.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_memorymanager_internal.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/memory/kelto_mem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/core/kelto_platform_memorymanagement.h"

namespace
{
// One byte is reserved for a terminator, so at most 1048575 characters are held before a spill.
constexpr u32 kuDumpBufferSize = 1048576;
constexpr u32 kuScratchSize = 1024;
// Counted separately in each pass. Both passes start at the head of the table and echo before they
// test for tracking, so the echo store needs twice this many slots, 32 in all.
constexpr u32 kuEchoLimit = 16;

// Joined to the file name with nothing in between, so it has to end in its own separator, as does
// a directory given by a caller.
const char* const kszDefaultDirectory = "Logfiles\\";

// One report at a time: the writer's buffer and the scratch texts are
// process-wide. Taken before the manager's lock, never inside it.
std::mutex s_xReportMutex;

char s_acDumpBuffer[kuDumpBufferSize];
// Characters in the buffer, without the terminator. Stays at or below kuDumpBufferSize - 1, which
// the space calculation in Write relies on.
u32 s_uDumpFill = 0;
char s_szDumpPath[256];
// Set by Begin and cleared by the first Flush, which puts off opening the file until the memory
// lock has been released.
bool s_bFirstWritePending = false;

// Text that did not fit the buffer while the records were being walked; kept
// on the raw heap and written out by End, after the lock is released.
struct Spill
{
    Spill* m_pxNext;
    u32 m_uLength;
    // The block is allocated with room for the whole text after the header. There is no
    // terminator, so m_uLength is the only record of where the text ends.
    char m_acText[1];
};
// Oldest text at the head, newest at the tail, both null when nothing has spilled. Flush depends
// on this order to write the report in sequence.
Spill* s_pxSpillHead = nullptr;
Spill* s_pxSpillTail = nullptr;

// Debug-output echoes collected during the walk and printed after it.
char s_acEcho[2 * kuEchoLimit][kuScratchSize];
u32 s_uEchoCount = 0;

// A summary collision seen during the walk, reported after it.
struct Collision
{
    // Only the first mismatch of a dump is kept; later ones are ignored while this is set.
    bool m_bPending;
    // The line, file and flags of the record being added come first, and the m_uGroup fields hold
    // those of the group whose key it matched.
    u32 m_uLine;
    const char* m_szFile;
    u32 m_uPlatformFlags;
    u32 m_uGroupLine;
    const char* m_szGroupFile;
    u32 m_uGroupPlatformFlags;
} s_xCollision;

void DefaultOpen(const char* szPath)
{
    Kelto_LogFile_Open(szPath);
}

void DefaultAppend(const char* szPath, const char* szText, u32 uLength)
{
    Kelto_LogFile_Append(szPath, szText, uLength);
}

Kelto_MallocDump_OpenFn s_pfnOpen = DefaultOpen;
Kelto_MallocDump_AppendFn s_pfnAppend = DefaultAppend;

// Moves the whole buffer into a new block at the tail of the spill list and empties it, so Write
// can go on without touching the file under the lock.
void SpillBuffer()
{
    if (!s_uDumpFill)
        return;
    Spill* pxSpill = static_cast<Spill*>(Kelto_RawAlloc(sizeof(Spill) + s_uDumpFill));
    if (!pxSpill)
    {
        // Nowhere to keep it: the text is lost rather than written under the lock.
        s_uDumpFill = 0;
        return;
    }
    pxSpill->m_pxNext = nullptr;
    pxSpill->m_uLength = s_uDumpFill;
    std::memcpy(pxSpill->m_acText, s_acDumpBuffer, s_uDumpFill);
    if (s_pxSpillTail)
        s_pxSpillTail->m_pxNext = pxSpill;
    else
        s_pxSpillHead = pxSpill;
    s_pxSpillTail = pxSpill;
    s_uDumpFill = 0;
}

// Digits come out lowest first and are then reversed: 507 is collected as 7, 0, 5 and copied back
// as "507". The longest 64-bit value has 20 digits, so the caller needs at least 21 bytes.
void FormatU64(char* szOut, u64 uValue)
{
    char acDigits[24];
    int iCount = 0;
    // Testing after the first digit makes zero print as "0" instead of an empty string.
    do
    {
        acDigits[iCount++] = static_cast<char>('0' + uValue % 10);
        uValue /= 10;
    } while (uValue);
    for (int i = 0; i < iCount; ++i)
        szOut[i] = acDigits[iCount - 1 - i];
    szOut[iCount] = 0;
}

void FormatS64(char* szOut, s64 iValue)
{
    if (iValue < 0)
    {
        *szOut++ = '-';
        // Negating in unsigned arithmetic keeps the lowest s64 valid, since its magnitude does not
        // fit in an s64. For -5, 0 - (2^64 - 5) wraps to 5.
        FormatU64(szOut, static_cast<u64>(0) - static_cast<u64>(iValue));
        return;
    }
    FormatU64(szOut, static_cast<u64>(iValue));
}

// Addresses in full pointer width.
void FormatAddress(char* szOut, const void* pAddress)
{
    static const char kacHex[] = "0123456789ABCDEF";
    std::uintptr_t uValue = reinterpret_cast<std::uintptr_t>(pAddress);
    szOut[0] = '0';
    szOut[1] = 'x';
    // Two hex digits for each byte, with leading zeros kept. A 64-bit address takes 16 digits, and
    // with "0x" and the terminator the caller needs 19 bytes.
    const int iDigits = static_cast<int>(sizeof(std::uintptr_t) * 2);
    for (int i = iDigits - 1; i >= 0; --i)
    {
        szOut[2 + i] = kacHex[uValue & 15];
        uValue >>= 4;
    }
    szOut[2 + iDigits] = 0;
}

// Case-sensitive substring search, so a file name matches with any directory in front of it, but
// only in the two spellings passed in.
bool ContainsEither(const char* szName, const char* szFirst, const char* szSecond)
{
    return std::strstr(szName, szFirst) || std::strstr(szName, szSecond);
}

// Running totals for the records that share one key, built from file name, line and platform
// flags. Lives on the raw heap from the first matching record until its row is printed.
struct SummaryGroup
{
    // Borrowed from the first record of the group, not copied.
    const char* m_szFilename;
    u32 m_uLine;
    u32 m_uPlatformFlags;
    u32 m_uKey;
    s64 m_iNumAllocations;
    u64 m_uActualBytes;
    u64 m_uReportedBytes;
    SummaryGroup* m_pxNext;
};

// Has to stay a power of two, because the bucket is picked by masking with this value minus one. A
// key of 3115 goes to bucket 11.
constexpr u32 kuSummaryBuckets = 32;

// The format must hold exactly two %s, bytes first and count second, because both numbers are
// turned into text before they reach Printf.
void WritePassHeading(const char* szFormat, u64 uBytes, s64 iCount)
{
    char szBytes[24];
    char szCount[24];
    FormatU64(szBytes, uBytes);
    FormatS64(szCount, iCount);
    Kelto_MallocDump_Printf(szFormat, szBytes, szCount);
}

// Writes a heading, a row of column titles and one row for each record whose tracked state equals
// bTrackedPass. Needs the memory lock held, since it follows the live record chains.
void WriteInfoPass(const Kelto_MemoryManager& xManager, bool bTrackedPass, u32 uFlags, u32* puEchoed)
{
    const bool bSkipStartup = (uFlags & KELTO_MALLOCDUMP_SKIP_STARTUP_BLOCKS) != 0;
    // Totals come from the manager's counters, not from the walk. Untracked is live minus tracked,
    // and minus startup when those blocks are skipped: 1000 live bytes with 300 tracked and 200
    // startup give 500.
    if (bTrackedPass)
        WritePassHeading("Memory dump (tracked by checkpoint): %s bytes outstanding in %s allocations.\n",
                         xManager.m_uTrackedBytes, static_cast<s64>(xManager.m_uTrackedCount));
    else
        WritePassHeading("\n\nMemory dump (NOT tracked by checkpoint): %s bytes outstanding in %s allocations.\n",
                         xManager.m_uLiveBytes - xManager.m_uTrackedBytes -
                             (bSkipStartup ? xManager.m_uStartupBytes : 0),
                         static_cast<s64>(xManager.m_uLiveCount - xManager.m_uTrackedCount -
                                          (bSkipStartup ? xManager.m_uStartupCount : 0)));
    if (uFlags & KELTO_MALLOCDUMP_FRAME)
        Kelto_MallocDump_Printf("Current frame number: %u\n", Kelto_MemoryManager_GetFrameNumber());

    Kelto_MallocDump_Printf("\n");
    // Titles are tested in the same order as the fields of each record further down. A column
    // added or moved here needs the same change there, or titles and values no longer line up.
    if (uFlags & KELTO_MALLOCDUMP_FILE_AND_LINE)
        Kelto_MallocDump_Printf("File and line\t");
    if (uFlags & KELTO_MALLOCDUMP_PLATFORM_FLAGS)
        Kelto_MallocDump_Printf("Platform flags\t");
    if (uFlags & KELTO_MALLOCDUMP_BYTES)
        Kelto_MallocDump_Printf("Bytes\t");
    if (uFlags & KELTO_MALLOCDUMP_REPORTED_SIZE)
        Kelto_MallocDump_Printf("Reported size\t");
    if (uFlags & KELTO_MALLOCDUMP_EXTRA_INFO)
        Kelto_MallocDump_Printf("Extra info\t");
    if (uFlags & KELTO_MALLOCDUMP_ACTUAL_ADDRESS)
        Kelto_MallocDump_Printf("Actual address\t");
    if (uFlags & KELTO_MALLOCDUMP_REPORTED_ADDRESS)
        Kelto_MallocDump_Printf("Reported addr\t");
    if (uFlags & KELTO_MALLOCDUMP_FRAME)
        Kelto_MallocDump_Printf("Frame\t");
    Kelto_MallocDump_Printf("\n\n");

    u32 uWalked = 0;
    char szNumber[24];
    char szAddress[2 + 2 * sizeof(std::uintptr_t) + 1];
    for (const Kelto_MemoryNode* pxHead : xManager.m_apxBuckets)
    {
        for (const Kelto_MemoryNode* pxNode = pxHead; pxNode; pxNode = pxNode->m_pxNext)
        {
            // Skipped before the echo and the count, so startup blocks use up none of the echo
            // slots.
            if (bSkipStartup && Kelto_MemoryNode_IsStartupBlock(*pxNode))
                continue;
            // The first test limits this pass and the second guards the array across both. The
            // text is only stored here, as debug output waits until the lock is released.
            if ((uFlags & KELTO_MALLOCDUMP_ECHO_TO_DEBUG) && uWalked < kuEchoLimit &&
                s_uEchoCount < KELTO_ARRAY_SIZE(s_acEcho))
            {
                Kelto_PrintfToBfr(s_acEcho[s_uEchoCount++], "%s(%u)\n\t(%i bytes)\tframe %i\t%s\n", kuScratchSize,
                                  true, pxNode->m_szFile, Kelto_MemoryNode_GetLine(*pxNode),
                                  static_cast<int>(Kelto_MemoryNode_GetReportedSize(*pxNode)),
                                  static_cast<int>(Kelto_MemoryNode_GetFrame(*pxNode)),
                                  Kelto_MemoryReport_GetExtraInfo(*pxNode));
            }
            // Counts records of either tracked state, so the echo shows the first 16 walked and
            // not the first 16 printed in this pass.
            ++uWalked;
            if (Kelto_MemoryNode_IsTracked(*pxNode) != bTrackedPass)
                continue;
            if (uFlags & KELTO_MALLOCDUMP_FILE_AND_LINE)
                Kelto_MallocDump_Printf("%s @ %u\t", pxNode->m_szFile, Kelto_MemoryNode_GetLine(*pxNode));
            if (uFlags & KELTO_MALLOCDUMP_PLATFORM_FLAGS)
                Kelto_MallocDump_Printf("0x%08X\t", pxNode->m_uPlatformFlags);
            if (uFlags & KELTO_MALLOCDUMP_BYTES)
            {
                FormatU64(szNumber, pxNode->m_uActualSize);
                Kelto_MallocDump_Printf("%s\t", szNumber);
            }
            if (uFlags & KELTO_MALLOCDUMP_REPORTED_SIZE)
            {
                FormatU64(szNumber, Kelto_MemoryNode_GetReportedSize(*pxNode));
                Kelto_MallocDump_Printf("%s\t", szNumber);
            }
            if (uFlags & KELTO_MALLOCDUMP_EXTRA_INFO)
                Kelto_MallocDump_Printf("%s\t", Kelto_MemoryReport_GetExtraInfo(*pxNode));
            if (uFlags & KELTO_MALLOCDUMP_ACTUAL_ADDRESS)
            {
                FormatAddress(szAddress, pxNode->m_pRawAddress);
                Kelto_MallocDump_Printf("%s\t", szAddress);
            }
            if (uFlags & KELTO_MALLOCDUMP_REPORTED_ADDRESS)
            {
                FormatAddress(szAddress, Kelto_MemoryNode_GetReportedAddress(*pxNode));
                Kelto_MallocDump_Printf("%s\t", szAddress);
            }
            if (uFlags & KELTO_MALLOCDUMP_FRAME)
                Kelto_MallocDump_Printf("%u\t", Kelto_MemoryNode_GetFrame(*pxNode));
            Kelto_MallocDump_Printf("\n");
        }
    }
    *puEchoed = uWalked;
}

// Makes one full walk to build the groups for one tracked state, then prints and frees them.
// Startup blocks are counted here, unlike in the info dump when it is told to skip them.
void WriteSummaryPass(const Kelto_MemoryManager& xManager, bool bTrackedPass)
{
    if (bTrackedPass)
        WritePassHeading("Memory dump (tracked by checkpoint): %s bytes outstanding in %s allocations.\n\n",
                         xManager.m_uTrackedBytes, static_cast<s64>(xManager.m_uTrackedCount));
    else
        WritePassHeading(
            "\n\nMemory dump (NOT tracked by checkpoint): %s bytes outstanding in %s allocations.\n\n",
            xManager.m_uLiveBytes - xManager.m_uTrackedBytes,
            static_cast<s64>(xManager.m_uLiveCount - xManager.m_uTrackedCount));
    Kelto_MallocDump_Printf("File\tLine\tPlatform-flags\tActual Bytes\tReported Bytes\tNum Allocations\n\n");

    // Groups live on the raw heap: the walk must not add records to the table
    // it is walking. Same layout as a 32-bucket hash table keyed by the group
    // key: bucket = key AND 31, new groups at the head of their bucket.
    SummaryGroup* apxBuckets[kuSummaryBuckets] = {};
    for (const Kelto_MemoryNode* pxHead : xManager.m_apxBuckets)
    {
        for (const Kelto_MemoryNode* pxNode = pxHead; pxNode; pxNode = pxNode->m_pxNext)
        {
            if (Kelto_MemoryNode_IsTracked(*pxNode) != bTrackedPass)
                continue;
            const char* szFilename = pxNode->m_szFile;
            const u32 uLine = Kelto_MemoryNode_GetLine(*pxNode);
            const u32 uPlatformFlags = pxNode->m_uPlatformFlags;
            const u32 uKey = Kelto_GetHashID_Simple(szFilename) + uLine + uPlatformFlags;
            SummaryGroup* pxSummaryNode = apxBuckets[uKey & (kuSummaryBuckets - 1)];
            while (pxSummaryNode && pxSummaryNode->m_uKey != uKey)
                pxSummaryNode = pxSummaryNode->m_pxNext;
            if (pxSummaryNode)
            {
                // An equal key does not prove an equal source, so the parts are compared as well.
                // A mismatch is noted for after the walk, and the record is still added to the
                // group it matched.
                if (!(uLine == pxSummaryNode->m_uLine &&
                      Kelto_GetHashID_Simple(szFilename) == Kelto_GetHashID_Simple(pxSummaryNode->m_szFilename) &&
                      uPlatformFlags == pxSummaryNode->m_uPlatformFlags) &&
                    !s_xCollision.m_bPending)
                {
                    s_xCollision = {true,
                                    uLine,
                                    szFilename,
                                    uPlatformFlags,
                                    pxSummaryNode->m_uLine,
                                    pxSummaryNode->m_szFilename,
                                    pxSummaryNode->m_uPlatformFlags};
                }
                ++pxSummaryNode->m_iNumAllocations;
                pxSummaryNode->m_uActualBytes += pxNode->m_uActualSize;
                pxSummaryNode->m_uReportedBytes += Kelto_MemoryNode_GetReportedSize(*pxNode);
                continue;
            }
            pxSummaryNode = static_cast<SummaryGroup*>(Kelto_RawAlloc(sizeof(SummaryGroup)));
            if (!pxSummaryNode)
                continue; // reported after the walk would flood; the site is left out
            pxSummaryNode->m_szFilename = szFilename;
            pxSummaryNode->m_uLine = uLine;
            pxSummaryNode->m_uPlatformFlags = uPlatformFlags;
            pxSummaryNode->m_uKey = uKey;
            pxSummaryNode->m_iNumAllocations = 1;
            pxSummaryNode->m_uActualBytes = pxNode->m_uActualSize;
            pxSummaryNode->m_uReportedBytes = Kelto_MemoryNode_GetReportedSize(*pxNode);
            // Linked at the head of the chain, so within a bucket the newest group is printed
            // first. Rows follow bucket order and are not sorted by file or size.
            pxSummaryNode->m_pxNext = apxBuckets[uKey & (kuSummaryBuckets - 1)];
            apxBuckets[uKey & (kuSummaryBuckets - 1)] = pxSummaryNode;
        }
    }

    char szNumber[24];
    // Taken by reference so that moving the head along empties the bucket itself, and no entry is
    // left pointing at a freed group.
    for (SummaryGroup*& rpxHead : apxBuckets)
    {
        while (rpxHead)
        {
            SummaryGroup* pxGroup = rpxHead;
            Kelto_MallocDump_Printf("%s\t", pxGroup->m_szFilename);
            Kelto_MallocDump_Printf("%i\t", static_cast<int>(pxGroup->m_uLine));
            Kelto_MallocDump_Printf("0x%08X\t", pxGroup->m_uPlatformFlags);
            FormatU64(szNumber, pxGroup->m_uActualBytes);
            Kelto_MallocDump_Printf("%s\t", szNumber);
            FormatU64(szNumber, pxGroup->m_uReportedBytes);
            Kelto_MallocDump_Printf("%s\t", szNumber);
            FormatS64(szNumber, pxGroup->m_iNumAllocations);
            Kelto_MallocDump_Printf("%s\t", szNumber);
            Kelto_MallocDump_Printf("\n");
            // The next pointer has to be read before the group is freed.
            rpxHead = pxGroup->m_pxNext;
            Kelto_RawFree(pxGroup);
        }
    }
}

// What a dump does after the records were walked and the lock released.
void FinishReport()
{
    // The file is completed first, so the report is already written if the assert below stops the
    // program.
    Kelto_MallocDump_End();
    for (u32 i = 0; i < s_uEchoCount; ++i)
        Kelto_DebugPrintf("%s", s_acEcho[i]);
    s_uEchoCount = 0;
    if (s_xCollision.m_bPending)
    {
        const Collision xCollision = s_xCollision;
        // Cleared before the assert, so that the next dump starts without an old collision even if
        // control does not return from here.
        s_xCollision.m_bPending = false;
        const u32 uLine = xCollision.m_uLine;
        const char* szFilename = xCollision.m_szFile;
        const u32 uPlatformFlags = xCollision.m_uPlatformFlags;
        struct
        {
            u32 m_uLine;
            const char* m_szFilename;
            u32 m_uPlatformFlags;
        } xGroup{xCollision.m_uGroupLine, xCollision.m_szGroupFile, xCollision.m_uGroupPlatformFlags};
        const auto* pxSummaryNode = &xGroup;
        // Repeats the test that failed during the walk, so it fails again here and reports both
        // sources.
        KELTO_ASSERTF(uLine == pxSummaryNode->m_uLine && Kelto_GetHashID_Simple(szFilename) == Kelto_GetHashID_Simple(pxSummaryNode->m_szFilename) && uPlatformFlags == pxSummaryNode->m_uPlatformFlags,
                      "Unexpected file and line, these should be the same - possible hash collision in "
                      "DumpMallocSummary\nHashTable Node line %d, file %s, platform-flags 0x%08X\nSummary Node line "
                      "%d, file %s, platform-flags 0x%08X\n",
                      static_cast<int>(uLine), szFilename, uPlatformFlags, static_cast<int>(pxSummaryNode->m_uLine),
                      pxSummaryNode->m_szFilename, pxSummaryNode->m_uPlatformFlags);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Writer

void Kelto_MallocDump_SetSinkForTest(Kelto_MallocDump_OpenFn pfnOpen, Kelto_MallocDump_AppendFn pfnAppend)
{
    s_pfnOpen = pfnOpen ? pfnOpen : DefaultOpen;
    s_pfnAppend = pfnAppend ? pfnAppend : DefaultAppend;
}

// Called under the memory lock, so it only stores the path and resets the buffer. It leaves the
// spill list alone and relies on the previous report's Flush having emptied it.
void Kelto_MallocDump_Begin(const char* szPath)
{
    Kelto_PrintfToBfr(s_szDumpPath, "%s", sizeof(s_szDumpPath), true, szPath);
    s_uDumpFill = 0;
    s_bFirstWritePending = true;
}

void Kelto_MallocDump_Write(const char* szText, u32 uLength)
{
    // The sum is made in 64 bits so that a huge length cannot wrap past the test. With 1048000
    // characters held, adding 600 gives 1048600, above 1048575, so the buffer spills and the text
    // starts at offset 0.
    if (s_uDumpFill + static_cast<u64>(uLength) > kuDumpBufferSize - 1)
        SpillBuffer();
    u32 uCopy = uLength + 1;
    // Still true after a spill only when the text alone is larger than the buffer; it is then cut
    // to 1048575 characters.
    if (uCopy > kuDumpBufferSize - s_uDumpFill)
        uCopy = kuDumpBufferSize - s_uDumpFill;
    // At least one byte is free at this point, so zero arises only when a length of 0xFFFFFFFF
    // wraps in the addition above.
    if (!uCopy)
        return;
    std::memcpy(s_acDumpBuffer + s_uDumpFill, szText, uCopy - 1);
    s_acDumpBuffer[s_uDumpFill + uCopy - 1] = 0;
    // The terminator is not counted, so the next write overwrites it and the pieces join up.
    s_uDumpFill += uCopy - 1;
}

// Formats on the stack with room for kuScratchSize bytes, so longer text has to be split over
// several calls. An empty or failed result writes nothing.
void Kelto_MallocDump_Printf(const char* szFormat, ...)
{
    char szScratch[kuScratchSize];
    va_list xArgs;
    va_start(xArgs, szFormat);
    const int iLength = Kelto_PrintfToBfr_VaList(szScratch, szFormat, xArgs, kuScratchSize, true);
    va_end(xArgs);
    if (iLength > 0)
        Kelto_MallocDump_Write(szScratch, static_cast<u32>(iLength));
}

// Writes everything held so far: opens the file once for each Begin, then appends the spilled
// blocks, then the buffer. It calls the sinks, so it must run outside the memory lock.
void Kelto_MallocDump_Flush()
{
    // Does not depend on there being any text, so an empty report still opens its file.
    if (s_bFirstWritePending)
    {
        s_pfnOpen(s_szDumpPath);
        s_bFirstWritePending = false;
    }
    // Spilled text is older than what is in the buffer and has to go out first.
    while (s_pxSpillHead)
    {
        Spill* pxSpill = s_pxSpillHead;
        s_pxSpillHead = pxSpill->m_pxNext;
        s_pfnAppend(s_szDumpPath, pxSpill->m_acText, pxSpill->m_uLength);
        Kelto_RawFree(pxSpill);
    }
    s_pxSpillTail = nullptr;
    if (s_uDumpFill > 0)
    {
        s_pfnAppend(s_szDumpPath, s_acDumpBuffer, s_uDumpFill);
        s_uDumpFill = 0;
    }
}

void Kelto_MallocDump_End()
{
    Kelto_MallocDump_Flush();
}

// ---------------------------------------------------------------------------
// Helpers

u32 Kelto_GetHashID_Simple(const char* szName)
{
    if (!szName)
        return 0;
    u32 uHash = 0;
    for (const char* pc = szName; *pc; ++pc)
    {
        char c = *pc;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
        // Going through signed char gives bytes above 127 the same value whether plain char is
        // signed or not: 0xE9 adds -23, modulo 2^32.
        uHash = uHash * 31u + static_cast<u32>(static_cast<s32>(static_cast<signed char>(c)));
    }
    return uHash;
}

// Picks a way to read the block from the name of the file that allocated it, and returns an empty
// string when none applies. Other results sit in one static buffer, so use the text before the
// next call. The block is read directly and must still be live.
const char* Kelto_MemoryReport_GetExtraInfo(const Kelto_MemoryNode& xNode)
{
    static char s_szExtraInfo[128];
    const char* szFile = xNode.m_szFile;
    if (!szFile)
        return "";
    const std::size_t uSize = Kelto_MemoryNode_GetReportedSize(xNode);
    const u8* pcBlock = static_cast<const u8*>(Kelto_MemoryNode_GetReportedAddress(xNode));

    if (ContainsEither(szFile, "Kelto_String.h", "kelto_string.h"))
    {
        // The block's own characters, never read past its end.
        std::size_t uLength = 0;
        while (uLength < uSize && uLength < sizeof(s_szExtraInfo) - 1 && pcBlock[uLength])
            ++uLength;
        std::memcpy(s_szExtraInfo, pcBlock, uLength);
        s_szExtraInfo[uLength] = 0;
        return s_szExtraInfo;
    }
    if (ContainsEither(szFile, "Kelto_String.cpp", "kelto_string.cpp"))
    {
        if (uSize <= 4)
            return "";
        // Guesses the character width from the first two bytes. Narrow "Hi" starts 48 69, both
        // non-zero, while 16-bit little-endian "Hi" starts 48 00 and goes to the wide branch.
        if (pcBlock[0] && pcBlock[1])
        {
            std::size_t uLength = 0;
            while (uLength < uSize && uLength < sizeof(s_szExtraInfo) - 1 && pcBlock[uLength])
                ++uLength;
            char szNarrow[128];
            std::memcpy(szNarrow, pcBlock, uLength);
            szNarrow[uLength] = 0;
            Kelto_PrintfToBfr(s_szExtraInfo, "%s", sizeof(s_szExtraInfo), true, szNarrow);
        }
        else
        {
            Kelto_UnicodeChar szWide[128];
            // Whole characters only, so an odd byte at the end of the block is never read as half
            // a character.
            const std::size_t uMaxChars = uSize / sizeof(Kelto_UnicodeChar);
            std::size_t uLength = 0;
            while (uLength < uMaxChars && uLength < KELTO_ARRAY_SIZE(szWide) - 1)
            {
                Kelto_UnicodeChar c;
                // Copied byte by byte in effect, which needs no alignment of the block.
                std::memcpy(&c, pcBlock + uLength * sizeof(c), sizeof(c));
                if (!c)
                    break;
                szWide[uLength++] = c;
            }
            szWide[uLength] = 0;
            Kelto_PrintfToBfr(s_szExtraInfo, "%S", sizeof(s_szExtraInfo), true, szWide);
        }
        return s_szExtraInfo;
    }
    if (Kelto_MemoryNode_GetLine(xNode) != 64 && ContainsEither(szFile, "Kelto_NameTree.h", "kelto_nametree.h"))
    {
        // The block starts with the node's name string.
        if (uSize < sizeof(Kelto_String))
            return "";
        const char* szName = reinterpret_cast<const Kelto_String*>(pcBlock)->GetString();
        Kelto_PrintfToBfr(s_szExtraInfo, "%s", sizeof(s_szExtraInfo), true, szName ? szName : "");
        return s_szExtraInfo;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Reports on one manager

void Kelto_MemoryManager::DumpMallocInfo(const char* szFileName, const char* szDirectory, u32 uFlags)
{
    std::lock_guard<std::mutex> xGuard(s_xReportMutex);
    // The earlier scope state is kept and handed back at the end, so a dump made inside another
    // report scope does not end that scope.
    const bool bPreviousScope = Kelto_MemoryManager_BeginReportScope();
    Platform_MemoryDumpHook();
    char szPath[256];
    Kelto_PrintfToBfr(szPath, "%s%s", sizeof(szPath), true, szDirectory ? szDirectory : kszDefaultDirectory,
                      szFileName ? szFileName : "MallocInfo.txt");
    Kelto_DebugPrintf("Dumping malloc info to \"%s\".\n", szPath);

    // Everything up to the unlock works on the table in one unchanging state, so both passes see
    // the same records.
    Platform_MemoryLock();
    Kelto_MallocDump_Begin(szPath);
    u32 uWalked = 0;
    WriteInfoPass(*this, true, uFlags, &uWalked);
    WriteInfoPass(*this, false, uFlags, &uWalked);
    Platform_MemoryUnlock();

    FinishReport();
    Kelto_DebugPrintf("Finished dumping malloc info to \"%s\".\n", szPath);
    Kelto_MemoryManager_EndReportScope(bPreviousScope);
}

// Follows the same steps and locking as DumpMallocInfo, but writes grouped totals.
void Kelto_MemoryManager::DumpMallocSummary(const char* szFileName, const char* szDirectory)
{
    std::lock_guard<std::mutex> xGuard(s_xReportMutex);
    const bool bPreviousScope = Kelto_MemoryManager_BeginReportScope();
    Platform_MemoryDumpHook();
    char szPath[256];
    Kelto_PrintfToBfr(szPath, "%s%s", sizeof(szPath), true, szDirectory ? szDirectory : kszDefaultDirectory,
                      szFileName ? szFileName : "MallocSummary.txt");
    Kelto_DebugPrintf("Dumping malloc summary to \"%s\".\n", szPath);

    Platform_MemoryLock();
    Kelto_MallocDump_Begin(szPath);
    WriteSummaryPass(*this, true);
    WriteSummaryPass(*this, false);
    Platform_MemoryUnlock();

    FinishReport();
    Kelto_DebugPrintf("Finished dumping malloc summary to \"%s\".\n", szPath);
    Kelto_MemoryManager_EndReportScope(bPreviousScope);
}

// Compares the tracked count and bytes with those stored on the last visit to this state. Returns
// false only when an earlier visit exists and either number differs. Holds no lock when it calls
// DumpMallocSummary, which takes its own in the required order.
bool Kelto_MemoryManager::Checkpoint(int iState)
{
    static bool s_bCommandsRegistered = false;
    if (!s_bCommandsRegistered)
    {
        // Set before the commands are added, so they are registered by the first call only, even
        // when its state is out of range.
        s_bCommandsRegistered = true;
        Kelto_CommandConsole::AddCmd_Void(u"Profiling.Mem.DumpMallocInfo",
                                          &Kelto_MemoryManagement_Command_ProfilingDumpMallocInfo);
        Kelto_CommandConsole::AddCmd_Void(u"Profiling.Mem.DumpMallocSummary",
                                          &Kelto_MemoryManagement_Command_ProfilingDumpMallocSummary);
    }
    if (!(0 <= iState && iState < KELTO_MM_STATE_NUM_TYPES))
    {
        KELTO_ASSERT(0 <= iState && iState < KELTO_MM_STATE_NUM_TYPES, "State out of range");
        // A bad state has nothing to compare with, so it counts as unchanged and no record is
        // touched.
        return true;
    }

    Platform_MemoryLock();
    const s64 iCount = static_cast<s64>(m_uTrackedCount);
    const s64 iBytes = static_cast<s64>(m_uTrackedBytes);
    CheckpointRecord& rxRecord = m_axCheckpoints[iState];
    // Copied before the new totals overwrite it. The new totals become the baseline even when they
    // differ, so one change is reported once and not on each later visit.
    const CheckpointRecord xPrevious = rxRecord;
    const u32 uParity = m_auCheckpointParity[iState];
    rxRecord.m_iCount = iCount;
    rxRecord.m_iBytes = iBytes;
    // Flips between 0 and 1 on each visit, so the file from the previous visit is not overwritten
    // by this one.
    m_auCheckpointParity[iState] = static_cast<u8>(uParity ^ 1u);
    Platform_MemoryUnlock();

    bool bResult = true;
    // Exactly fits either name with a two-digit state: 37 characters and the terminator.
    char szFileName[38];
    // A stored count of -1 means this state has no earlier visit to compare with.
    if (xPrevious.m_iCount != -1 && (xPrevious.m_iCount != iCount || xPrevious.m_iBytes != iBytes))
    {
        // Uses the opposite parity, which is the suffix the previous visit gave its Last file. If
        // state 3 wrote Last_State_03-0 before, this visit writes Leak_State_03-0, so the two
        // files with equal endings show before and after.
        Kelto_PrintfToBfr(szFileName, "Memory_Checkpoint_Leak_State_%02i-%1i.txt", sizeof(szFileName), true, iState,
                          static_cast<int>(uParity ^ 1u));
        DumpMallocSummary(szFileName, nullptr);
        KELTO_ASSERTF(0,
                      "Memory environment has changed since the last time in this state. Previous: %i allocs, %u "
                      "bytes. Current: %i allocs, %u bytes. See comment for explanation (compare files ending in "
                      "%02i-%1i).",
                      static_cast<int>(xPrevious.m_iCount), static_cast<unsigned>(xPrevious.m_iBytes),
                      static_cast<int>(iCount), static_cast<unsigned>(iBytes), iState,
                      static_cast<int>(uParity ^ 1u));
        bResult = false;
    }
    // Written whether or not the totals changed, under this visit's own parity, to serve as the
    // "before" file next time.
    Kelto_PrintfToBfr(szFileName, "Memory_Checkpoint_Last_State_%02i-%1i.txt", sizeof(szFileName), true, iState,
                      static_cast<int>(uParity));
    DumpMallocSummary(szFileName, nullptr);
    return bResult;
}

// ---------------------------------------------------------------------------
// Process-wide entry points

void Kelto_MemoryManagement_DumpMallocInfo(const char* szFileName, const char* szDirectory, u32 uFlags)
{
    Kelto_MemoryManager* pxManager = Kelto_MemoryManager_Get();
    if (pxManager && pxManager->IsEnabled())
        pxManager->DumpMallocInfo(szFileName, szDirectory, uFlags);
}

void Kelto_MemoryManagement_DumpMallocSummary(const char* szFileName, const char* szDirectory)
{
    Kelto_MemoryManager* pxManager = Kelto_MemoryManager_Get();
    if (pxManager && pxManager->IsEnabled())
        pxManager->DumpMallocSummary(szFileName, szDirectory);
}

// Returns true without a working manager, so callers see a missing comparison as no change.
bool Kelto_MemoryManagement_Checkpoint(int iState)
{
    Kelto_MemoryManager* pxManager = Kelto_MemoryManager_Get();
    if (!pxManager || !pxManager->IsEnabled())
        return true;
    return pxManager->Checkpoint(iState);
}

// With bHelpOnly set it neither dumps nor prints, unlike the Profiling commands below, which print
// a description.
bool Kelto_MemoryManagement_Command_DumpMallocInfo(bool bHelpOnly)
{
    if (!bHelpOnly)
        Kelto_MemoryManagement_DumpMallocInfo(nullptr, nullptr, KELTO_MALLOCDUMP_CONSOLE_COLUMNS);
    return true;
}

bool Kelto_MemoryManagement_Command_DumpMallocSummary(bool bHelpOnly)
{
    if (!bHelpOnly)
        Kelto_MemoryManagement_DumpMallocSummary(nullptr, nullptr);
    return true;
}

// Registered by the first Checkpoint call on a manager. Writes to the default directory and file
// name, so each run targets the same path.
bool Kelto_MemoryManagement_Command_ProfilingDumpMallocInfo(bool bHelpOnly)
{
    if (bHelpOnly)
    {
        Kelto_CommandConsole::Printf("%s", "Dumps a log-file containing the full state of memory currently allocated");
        return true;
    }
    Kelto_MemoryManagement_DumpMallocInfo(nullptr, nullptr, KELTO_MALLOCDUMP_CONSOLE_COLUMNS);
    return true;
}

// Shares its default output path with the plain summary command, but not with checkpoint dumps,
// which pass names of their own.
bool Kelto_MemoryManagement_Command_ProfilingDumpMallocSummary(bool bHelpOnly)
{
    if (bHelpOnly)
    {
        Kelto_CommandConsole::Printf("%s",
                                     "Dumps a log-file containing the state of memory currently allocated by file and line");
        return true;
    }
    Kelto_MemoryManagement_DumpMallocSummary(nullptr, nullptr);
    return true;
}
