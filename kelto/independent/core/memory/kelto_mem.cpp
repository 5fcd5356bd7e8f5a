/*
 * Checks the arguments of raw memory compares, copies, moves and fills, and tells the inline
 * wrappers whether memory may be touched. A failed test first updates a per-thread count and last
 * message, then goes to the assertion macro. A null pointer with a non-zero count stops the
 * operation, and an overlapping copy is turned into a move. Large sizes and odd fill values are
 * reported without changing the answer.
 */
#include "kelto/independent/core/memory/kelto_mem.h"

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Kept per thread, so a test reads only its own thread's reports and no lock is needed.
thread_local u32 t_uReportCount = 0;
thread_local const char* t_szLastReport = "";

void NoteReport(const char* szMessage)
{
    ++t_uReportCount;
    // Only the pointer is stored, so the text must outlive later reads; the callers here pass
    // string literals.
    t_szLastReport = szMessage;
}
} // namespace

// The condition is evaluated again only when it failed, so the report carries
// the check's own expression text.
#define KELTO_MEM_CHECK(expr, msg)                                                                   \
    do                                                                                               \
    {                                                                                                \
        if (!(expr))                                                                                 \
        {                                                                                            \
            NoteReport(msg);                                                                         \
            KELTO_ASSERT(expr, msg);                                                                 \
        }                                                                                            \
    } while (0)

u32 Kelto_Mem::GetReportCountForTest()
{
    return t_uReportCount;
}

const char* Kelto_Mem::GetLastReportForTest()
{
    return t_szLastReport;
}

namespace
{
// Ranges are compared as integers: comparing pointers into unrelated objects
// is not defined, and "end" may lie past the address space's last byte.
bool RangesOverlap(const void* pDest, const void* pSrc, u32 uBytes)
{
    if (!uBytes)
        return false;
    const std::uintptr_t uDest = reinterpret_cast<std::uintptr_t>(pDest);
    const std::uintptr_t uSrc = reinterpret_cast<std::uintptr_t>(pSrc);
    // The ranges exclude their end, so touching is not overlapping. For 16 bytes to address 100, a
    // source at 116 is apart, while one at 115 overlaps.
    return !(uDest + uBytes <= uSrc || uSrc + uBytes <= uDest);
}
} // namespace

bool Kelto_Mem::CheckCompare(const void* pMem1, const void* pMem2, u32 uBytes)
{
    bool bSafe = true;
    if (uBytes)
    {
        KELTO_MEM_CHECK(pMem1, "invalid memcmp ptr");
        KELTO_MEM_CHECK(pMem2, "invalid memcmp ptr");
        // The checks above only report; this is what stops the operation. With zero bytes null
        // pointers are accepted.
        bSafe = pMem1 && pMem2;
    }
    KELTO_MEM_CHECK(uBytes < 128 * 1024 * 1024, "suspiciously-large number of bytes to compare");
    return bSafe;
}

namespace
{
// One instance per public check, so each keeps its own "ignore this report"
// state while they share the logic and differ only in their texts.
template <int iCheck>
Kelto_Mem::CopyCheck CheckCopyRanges(const void* pDest, const void* pSrc, u32 uBytes, const char* szPointerReport,
                                     const char* szOverlapReport, const char* szSizeReport)
{
    Kelto_Mem::CopyCheck eResult = Kelto_Mem::KELTO_MEM_PLAIN;
    if (uBytes)
    {
        KELTO_MEM_CHECK(pDest, szPointerReport);
        KELTO_MEM_CHECK(pSrc, szPointerReport);
        // Skipping also keeps null pointers out of the overlap test below.
        if (!pDest || !pSrc)
            eResult = Kelto_Mem::KELTO_MEM_SKIP;
    }
    const bool bOverlap = eResult == Kelto_Mem::KELTO_MEM_PLAIN && RangesOverlap(pDest, pSrc, uBytes);
    if (eResult == Kelto_Mem::KELTO_MEM_PLAIN && uBytes)
    {
        const u8* pcDest = static_cast<const u8*>(pDest);
        const u8* pcSrc = static_cast<const u8*>(pSrc);
        // The outcome is already settled by bOverlap; this pointer form only produces the report.
        KELTO_MEM_CHECK((pcDest + uBytes <= pcSrc) || (pcSrc + uBytes <= pDest), szOverlapReport);
    }
    if (bOverlap && eResult == Kelto_Mem::KELTO_MEM_PLAIN)
        eResult = Kelto_Mem::KELTO_MEM_OVERLAP;
    // Only a report: a copy of 128 MB or more keeps its result and still goes ahead.
    KELTO_MEM_CHECK(uBytes < 128 * 1024 * 1024, szSizeReport);
    return eResult;
}
} // namespace

Kelto_Mem::CopyCheck Kelto_Mem::CheckCopy(const void* pDest, const void* pSrc, u32 uBytes)
{
    return CheckCopyRanges<0>(pDest, pSrc, uBytes, "invalid memcpy ptr", "memcpy regions overlap",
                              "suspiciously-large number of bytes to copy");
}

Kelto_Mem::CopyCheck Kelto_Mem::CheckSafeCopy(const void* pDest, const void* pSrc, u32 uBytes)
{
    return CheckCopyRanges<1>(pDest, pSrc, uBytes, "invalid safe memcpy ptr", "safe memcpy regions overlap",
                              "suspiciously-large number of bytes to safe copy");
}

// Has no overlap test, because memmove is defined for overlapping ranges.
bool Kelto_Mem::CheckMove(const void* pDest, const void* pSrc, u32 uBytes)
{
    bool bSafe = true;
    if (uBytes)
    {
        KELTO_MEM_CHECK(pDest, "invalid memmove ptr");
        KELTO_MEM_CHECK(pSrc, "invalid memmove ptr");
        bSafe = pDest && pSrc;
    }
    KELTO_MEM_CHECK(uBytes < 128 * 1024 * 1024, "suspiciously-large number of bytes to move");
    return bSafe;
}

bool Kelto_Mem::CheckSet(const void* pMem, int iChar, u32 uCount)
{
    bool bSafe = true;
    if (uCount)
    {
        KELTO_MEM_CHECK(pMem, "invalid memset ptr");
        bSafe = pMem != nullptr;
    }
    else if (iChar != 0 && pMem)
    {
        // Catches calls whose value and count were swapped.
        NoteReport("attempting to memset 0 bytes");
        // pMem is known to be non-null here, so the condition is false and the assertion fires.
        // Setting 0 bytes to 64 asks whether 64 bytes to 0 was meant.
        KELTO_ASSERTF(!pMem,
                      "attempting to memset 0 bytes - did you mean to set %d bytes to 0 rather than to set 0 bytes "
                      "to %d?",
                      iChar, iChar);
    }
    // memset keeps only the low byte, so 256 would write 0 and -1 would write 255. The fill still
    // happens after the report.
    KELTO_MEM_CHECK(iChar >= 0 && iChar < 256, "invalid memset value");
    KELTO_MEM_CHECK(uCount < 128 * 1024 * 1024, "suspiciously-large number of bytes to set");
    return bSafe;
}
