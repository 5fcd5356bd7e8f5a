/*
 * Checks that the memory wrappers report doubtful arguments and pins down what they do afterwards:
 * overlapping copies and out-of-range fill values are still carried out, while null pointers with
 * a length are left alone. Reports go to a shared counter and a shared last message, so each check
 * takes a starting count before its calls and looks at the difference.
 */
#include "kelto/independent/core/memory/kelto_mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Counts the checks' reports around one call.
class MemReports
{
public:
    // Remembers the count so far, so reports from earlier tests drop out. Must be constructed
    // before the calls it is meant to observe.
    MemReports() : m_uStart(Kelto_Mem::GetReportCountForTest()) {}
    u32 Count() const { return Kelto_Mem::GetReportCountForTest() - m_uStart; }
    // The latest message overall, even one from before this object was made; it says something
    // about the calls under test only once Count() shows a new report.
    std::string Last() const { return Kelto_Mem::GetLastReportForTest(); }

private:
    u32 m_uStart;
};

struct CopyCase
{
    const char* m_szName;
    int m_iSrcOffset; // source start relative to destination start
    u32 m_uBytes;
    bool m_bReported;
};

TEST(KeltoMem, CopyReportsOnlyRealOverlapsAndStillCopiesLikeMove)
{
    // Ranges of 8 bytes overlap when the offset is smaller than 8 in either direction. Offsets of
    // 8 and -8 only touch and must stay silent.
    const CopyCase axCases[] = {
        {"source one byte into destination", 1, 8, true},
        {"source one byte before destination", -1, 8, true},
        {"adjacent after", 8, 8, false},
        {"adjacent before", -8, 8, false},
        {"same range", 0, 8, true},
    };
    for (const CopyCase& xCase : axCases)
    {
        for (int iSafe = 0; iSafe < 2; ++iSafe)
        {
            SCOPED_TRACE(std::string(xCase.m_szName) + (iSafe ? " (safe copy)" : ""));
            char acBuffer[32];
            // Neighbouring bytes differ, so a copy from a shifted source shows in the comparison.
            for (int i = 0; i < 32; ++i)
                acBuffer[i] = static_cast<char>('a' + i % 26);
            char acExpected[32];
            std::memcpy(acExpected, acBuffer, sizeof(acBuffer));
            // Starting at 12 keeps all sources inside the buffer: the offsets -8 to 8 read from
            // index 4 up to index 27 of 32.
            char* pDest = acBuffer + 12;
            const char* pSrc = pDest + xCase.m_iSrcOffset;
            // memmove is defined for overlapping ranges, so it supplies the answer that the
            // reported copies must also give.
            std::memmove(acExpected + 12, acExpected + 12 + xCase.m_iSrcOffset, xCase.m_uBytes);

            MemReports xReports;
            void* pResult = iSafe ? Kelto_Mem::SafeCopy(pDest, pSrc, xCase.m_uBytes)
                                  : Kelto_Mem::Copy(pDest, pSrc, xCase.m_uBytes);
            EXPECT_EQ(pResult, pDest);
            EXPECT_EQ(xReports.Count(), xCase.m_bReported ? 1u : 0u);
            if (xCase.m_bReported)
            {
                EXPECT_EQ(xReports.Last(), iSafe ? "safe memcpy regions overlap" : "memcpy regions overlap");
            }
            // Compares the whole buffer, so a write outside the destination range fails too.
            EXPECT_EQ(0, std::memcmp(acBuffer, acExpected, sizeof(acBuffer)));
        }
    }
}

TEST(KeltoMem, NullPointersAreReportedAndNeverTouched)
{
    char acBuffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        MemReports xReports;
        // With a length of zero a null pointer is acceptable, and none of the four calls may
        // report.
        Kelto_Mem::Copy(nullptr, nullptr, 0);
        Kelto_Mem::Move(nullptr, nullptr, 0);
        EXPECT_EQ(Kelto_Mem::Compare(nullptr, nullptr, 0), 0);
        Kelto_Mem::Set(nullptr, 7, 0);
        EXPECT_EQ(xReports.Count(), 0u);
    }
    {
        MemReports xReports;
        EXPECT_EQ(Kelto_Mem::Copy(nullptr, acBuffer, 4), nullptr);
        EXPECT_EQ(xReports.Last(), "invalid memcpy ptr");
        Kelto_Mem::Copy(acBuffer, nullptr, 4);
        Kelto_Mem::Move(acBuffer, nullptr, 4);
        EXPECT_EQ(xReports.Last(), "invalid memmove ptr");
        // A refused comparison answers 0, the same as for equal ranges.
        EXPECT_EQ(Kelto_Mem::Compare(acBuffer, nullptr, 4), 0);
        EXPECT_EQ(xReports.Last(), "invalid memcmp ptr");
        Kelto_Mem::Set(nullptr, 0, 4);
        EXPECT_EQ(xReports.Last(), "invalid memset ptr");
        // Five calls with a null pointer and a length, one report each.
        EXPECT_EQ(xReports.Count(), 5u);
    }
    const char acExpected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(acBuffer, acExpected, 8));
}

TEST(KeltoMem, SetCatchesSwappedArgumentsAndBadValues)
{
    unsigned char acBuffer[4] = {9, 9, 9, 9};
    struct Case
    {
        int m_iValue;
        // A zero count with a non-zero value hints at swapped arguments and is reported; a zero
        // value, or a null pointer, with a zero count is not.
        u32 m_uCount;
        void* m_pMem;
        const char* m_szReport; // null: no report
    } axCases[] = {
        {7, 0, acBuffer, "attempting to memset 0 bytes"},
        {0, 0, acBuffer, nullptr},
        {7, 0, nullptr, nullptr},
        {256, 2, acBuffer, "invalid memset value"},
        {-1, 2, acBuffer, "invalid memset value"},
        {255, 2, acBuffer, nullptr},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.m_iValue);
        MemReports xReports;
        Kelto_Mem::Set(xCase.m_pMem, xCase.m_iValue, xCase.m_uCount);
        EXPECT_EQ(xReports.Count(), xCase.m_szReport ? 1u : 0u);
        if (xCase.m_szReport)
        {
            EXPECT_EQ(xReports.Last(), xCase.m_szReport);
        }
    }
    // A value out of range still sets its low byte.
    EXPECT_EQ(acBuffer[0], 255);
    // 261 is 0x105, so its low byte 5 is written.
    Kelto_Mem::Set(acBuffer, 256 + 5, 1);
    EXPECT_EQ(acBuffer[0], 5);
}

TEST(KeltoMem, LengthLimitIs128MiB)
{
    // Only the length check is exercised: the ranges are never touched with a
    // null pointer, and comparing zero-filled pages is cheap enough.
    MemReports xReports;
    Kelto_Mem::Compare(nullptr, nullptr, 0);
    // The address 16 is made up: it is only checked, never read. This length is one byte under the
    // limit and must stay silent.
    EXPECT_EQ(Kelto_Mem::CheckCompare(reinterpret_cast<void*>(16), reinterpret_cast<void*>(16), 134217727u), true);
    EXPECT_EQ(xReports.Count(), 0u);
    // The limit itself is reported, yet the answer is still true. The ranges overlap as well, but
    // the count of one shows that a move does not report that.
    EXPECT_TRUE(Kelto_Mem::CheckMove(reinterpret_cast<void*>(16), reinterpret_cast<void*>(32), 134217728u));
    EXPECT_EQ(xReports.Count(), 1u);
    EXPECT_EQ(xReports.Last(), "suspiciously-large number of bytes to move");
}

TEST(KeltoMem, MoveAllowsOverlap)
{
    char acBuffer[] = "abcdefgh";
    MemReports xReports;
    // Six bytes move up by one and 'h' stays in place. A plain forward copy would read bytes it
    // had just written and spread the first 'a' instead.
    Kelto_Mem::Move(acBuffer + 1, acBuffer, 6);
    EXPECT_STREQ(acBuffer, "aabcdefh");
    EXPECT_EQ(xReports.Count(), 0u);
}
} // namespace
