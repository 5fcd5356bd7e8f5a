#ifndef KELTO_MEM_H
#define KELTO_MEM_H

// Checked front for the C runtime's raw memory operations. Each call checks
// its arguments out of line (one call and a few comparisons), reports what is
// wrong through the assertion services and then still performs the operation
// in a form that cannot corrupt memory: nothing is touched through a null
// pointer, and an overlapping copy is carried out with move semantics.

#include <cstring>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Mem
{
public:
    static int Compare(const void* pMem1, const void* pMem2, u32 uBytes)
    {
        if (!CheckCompare(pMem1, pMem2, uBytes) || !uBytes || !pMem1 || !pMem2)
            return 0;
        return std::memcmp(pMem1, pMem2, uBytes);
    }

    static void* Copy(void* pDest, const void* pSrc, u32 uBytes)
    {
        return CopyAsChecked(CheckCopy(pDest, pSrc, uBytes), pDest, pSrc, uBytes);
    }

    static void* SafeCopy(void* pDest, const void* pSrc, u32 uBytes)
    {
        return CopyAsChecked(CheckSafeCopy(pDest, pSrc, uBytes), pDest, pSrc, uBytes);
    }

    static void* Move(void* pDest, const void* pSrc, u32 uBytes)
    {
        if (CheckMove(pDest, pSrc, uBytes) && uBytes && pDest && pSrc)
            std::memmove(pDest, pSrc, uBytes);
        return pDest;
    }

    static void* Set(void* pMem, int iChar, u32 uCount)
    {
        if (CheckSet(pMem, iChar, uCount) && uCount && pMem)
            std::memset(pMem, iChar, uCount);
        return pMem;
    }

    // Outcome of a copy check: go ahead, go ahead as a move, or touch nothing.
    enum CopyCheck
    {
        KELTO_MEM_PLAIN = 0,
        KELTO_MEM_OVERLAP = 1,
        KELTO_MEM_SKIP = 2,
    };

    // Out-of-line checks; each returns whether the operation may touch memory.
    static bool CheckCompare(const void* pMem1, const void* pMem2, u32 uBytes);
    static CopyCheck CheckCopy(const void* pDest, const void* pSrc, u32 uBytes);
    static CopyCheck CheckSafeCopy(const void* pDest, const void* pSrc, u32 uBytes);
    static bool CheckMove(const void* pDest, const void* pSrc, u32 uBytes);
    static bool CheckSet(const void* pMem, int iChar, u32 uCount);

    // For tests: reports made by the checks on the calling thread.
    static u32 GetReportCountForTest();
    static const char* GetLastReportForTest();
private:
    static void* CopyAsChecked(CopyCheck eCheck, void* pDest, const void* pSrc, u32 uBytes)
    {
        switch (eCheck)
        {
        case KELTO_MEM_PLAIN:
            if (uBytes && pDest && pSrc)
                std::memcpy(pDest, pSrc, uBytes);
            break;
        case KELTO_MEM_OVERLAP:
            if (pDest && pSrc)
                std::memmove(pDest, pSrc, uBytes);
            break;
        default:
            break;
        }
        return pDest;
    }
};

// Cache-prefetch hint for tree and physics walks; nothing to do on this platform.
inline void Kelto_Prefetch(const void* pAddress, u32 uOffset)
{
    (void)pAddress;
    (void)uOffset;
}

#endif
