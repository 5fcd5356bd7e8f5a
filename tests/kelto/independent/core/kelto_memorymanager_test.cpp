/*
 * Checks the memory manager's bookkeeping in two settings: a private manager built for each
 * fixture test, and the process-wide one behind the global operators. Blocks are allocated and
 * released with chosen kinds, sizes and source locations, then nodes, totals and the text of the
 * last report are compared with what those calls must have left. The node pool, the address index
 * and the bucket chains are also tested on their own. The ceiling, the type-check switch, the
 * report counter and the dump sink are shared by the whole process, so tests restore the ones they
 * change, and lift the ceiling before checking results.
 */
#include "kelto/independent/core/kelto_memorymanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager_internal.h"
#include "kelto/independent/core/kelto_memoryreports.h"

#if defined(__SANITIZE_ADDRESS__)
// One compiler announces the sanitizer by a macro, another through __has_feature. That query sits
// in an #if of its own because a preprocessor without it could not parse the call, even behind a
// defined() test on the same line.
#define MEMORY_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(MEMORY_TEST_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Allocations use the first site by default and releases the second, so a node that stores the
// wrong one is noticed.
const char* const kszSiteA = "game/site_a.cpp";
const char* const kszSiteB = "game/site_b.cpp";

// Counts the reports made since the object was built, so those of earlier tests do not matter.
// Last() has no such starting point: it gives the latest report of the process, which is only
// meaningful once Count() has gone up.
class Reports
{
public:
    Reports() : m_uStart(Kelto_MemoryManagement_GetReportCountForTest()) {}
    u32 Count() const { return Kelto_MemoryManagement_GetReportCountForTest() - m_uStart; }
    std::string Last() const { return Kelto_MemoryManagement_GetLastReportForTest(); }

private:
    u32 m_uStart;
};

// A manager of the test's own, beside the process-wide one.
class MemoryManagerTest : public ::testing::Test
{
protected:
    // The framework builds a fresh fixture object for each test, so every test starts with an
    // empty manager.
    void SetUp() override { m_pxManager = Kelto_MemoryManager::Construct(); }
    void TearDown() override
    {
        // Both settings outlive the private manager. TearDown also runs after a failed ASSERT, so
        // a test that stops half-way cannot leave a ceiling or disabled checks to the next one.
        Kelto_MemoryManagement_SetMaxMemToAllocate(0);
        Kelto_MemoryManagement_DisableTypeChecks(false);
        if (m_pxManager)
        {
            // Shutdown comes first because it needs the object that FreeObject then gives up.
            m_pxManager->Shutdown(false);
            Kelto_MemoryManager::FreeObject(m_pxManager);
        }
    }
    void* Allocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment = 0,
                   const char* szFile = kszSiteA, int iLine = 10)
    {
        return m_pxManager->Allocate(uSize, eType, uAlignment, szFile, iLine, 0);
    }
    void Release(void* p, Kelto_AllocationType eType, const char* szFile = kszSiteB, int iLine = 20)
    {
        m_pxManager->Deallocate(p, eType, szFile, iLine);
    }
    const Kelto_MemoryNode* Node(const void* p) const { return m_pxManager->FindNode(p); }

    Kelto_MemoryManager* m_pxManager = nullptr;
};

TEST_F(MemoryManagerTest, RecordsKindSizeAlignmentAndFillsBlocks)
{
    struct Case
    {
        Kelto_AllocationType m_eKind;
        Kelto_AllocationType m_eRelease;
        std::size_t m_uSize;
        std::size_t m_uAlignment;
        // Differs from the requested size only for the zero-byte case, which is recorded as one
        // byte.
        std::size_t m_uReportedSize;
    } axCases[] = {
        {KELTO_ALLOC_NEW, KELTO_RELEASE_DELETE, 24, 0, 24},
        {KELTO_ALLOC_NEW_ARRAY, KELTO_RELEASE_DELETE_ARRAY, 100, 0, 100},
        {KELTO_ALLOC_ALLOCATE, KELTO_RELEASE_DEALLOCATE, 0, 0, 1}, // zero size becomes 1
        {KELTO_ALLOC_NEW_ALIGN, KELTO_RELEASE_DELETE_ALIGN, 40, 128, 40},
        {KELTO_ALLOC_NEW_ALIGN, KELTO_RELEASE_DELETE_ALIGN, 40, 16, 40},
        {KELTO_ALLOC_NEW_ALIGN, KELTO_RELEASE_DELETE_ALIGN, 8, 4096, 8},
    };
    for (const Case& xCase : axCases)
    {
        // Kind and alignment are folded into one number so that a failure names its case:
        // alignment 128 shows as 128000 plus the kind's value.
        SCOPED_TRACE(xCase.m_uAlignment * 1000 + xCase.m_eKind);
        Reports xReports;
        void* p = Allocate(xCase.m_uSize, xCase.m_eKind, xCase.m_uAlignment);
        ASSERT_NE(p, nullptr);
        if (xCase.m_uAlignment)
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % xCase.m_uAlignment, 0u);
        }
        Kelto_AllocationType eKind;
        std::size_t uReportedSize = 0;
        std::size_t uAlignment = 0;
        ASSERT_TRUE(m_pxManager->GetAllocationInfo(p, &eKind, &uReportedSize, &uAlignment));
        EXPECT_EQ(eKind, xCase.m_eKind);
        EXPECT_EQ(uReportedSize, xCase.m_uReportedSize);
        // A block without a requested alignment reports 1, not 0.
        EXPECT_EQ(uAlignment, xCase.m_uAlignment ? xCase.m_uAlignment : 1u);
        const Kelto_MemoryNode* pxNode = Node(p);
        ASSERT_NE(pxNode, nullptr);
        // An aligned block reserves its alignment on top of its size: 40 bytes at 128 take 168,
        // and 8 bytes at 4096 take 4104. Live bytes count this larger figure, not the size asked
        // for.
        EXPECT_EQ(pxNode->m_uActualSize, xCase.m_uReportedSize + xCase.m_uAlignment);
        EXPECT_STREQ(pxNode->m_szFile, kszSiteA);
        EXPECT_EQ(Kelto_MemoryNode_GetLine(*pxNode), 10u);
        EXPECT_TRUE(Kelto_MemoryNode_IsTracked(*pxNode));
        for (std::size_t i = 0; i < xCase.m_uReportedSize; ++i)
            ASSERT_EQ(static_cast<const u8*>(p)[i], 0xCD);
        EXPECT_EQ(m_pxManager->m_uLiveCount, 1u);
        EXPECT_EQ(m_pxManager->m_uLiveBytes, pxNode->m_uActualSize);

        Release(p, xCase.m_eRelease);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Last();
        // The released address serves only as a key for the lookup and is not read through. The
        // out parameters may be null when just the yes or no is wanted.
        EXPECT_FALSE(m_pxManager->GetAllocationInfo(p, nullptr, nullptr, nullptr));
        EXPECT_EQ(m_pxManager->m_uLiveCount, 0u);
        EXPECT_EQ(m_pxManager->m_uLiveBytes, 0u);
    }
    // Zero-size blocks are distinct.
    void* p1 = Allocate(0, KELTO_ALLOC_NEW);
    void* p2 = Allocate(0, KELTO_ALLOC_NEW);
    EXPECT_NE(p1, p2);
    Release(p1, KELTO_RELEASE_DELETE);
    Release(p2, KELTO_RELEASE_DELETE);
}

TEST_F(MemoryManagerTest, UntrackedBlocksCarryUnknownFile)
{
    void* p = m_pxManager->Allocate(8, KELTO_ALLOC_NEW, 0, nullptr, 0, 0);
    const Kelto_MemoryNode* pxNode = Node(p);
    ASSERT_NE(pxNode, nullptr);
    // A null file is replaced by a fixed text, so code that prints a node has a string to print.
    // Such a block counts as live but not as tracked.
    EXPECT_STREQ(pxNode->m_szFile, "<unknown>");
    EXPECT_FALSE(Kelto_MemoryNode_IsTracked(*pxNode));
    EXPECT_EQ(m_pxManager->m_uTrackedCount, 0u);
    EXPECT_EQ(m_pxManager->m_uLiveCount, 1u);
    Release(p, KELTO_RELEASE_DELETE, nullptr, 0);
}

TEST_F(MemoryManagerTest, NullDoubleAndUnknownReleases)
{
    Reports xReports;
    Release(nullptr, KELTO_RELEASE_DELETE);
    EXPECT_EQ(xReports.Count(), 0u);
    // A null release returns before even its kind counter moves, unlike a release of an unknown
    // address further down.
    EXPECT_EQ(m_pxManager->m_auCounters[KELTO_MEMCOUNT_DELETE], 0u);

    void* p = Allocate(32, KELTO_ALLOC_NEW);
    Release(p, KELTO_RELEASE_DELETE);
    EXPECT_EQ(xReports.Count(), 0u);
    EXPECT_EQ(m_pxManager->m_uReleasesSinceStart.load(), 1u);

    Release(p, KELTO_RELEASE_DELETE, "game/twice.cpp", 77); // freed before: nothing to free now
    EXPECT_EQ(xReports.Count(), 1u);
    EXPECT_NE(xReports.Last().find("No matching address found for deallocate"), std::string::npos);
    EXPECT_NE(xReports.Last().find("game/twice.cpp, line 77"), std::string::npos);
    EXPECT_EQ(m_pxManager->m_uReleasesSinceStart.load(), 1u);
    EXPECT_EQ(m_pxManager->m_auCounters[KELTO_MEMCOUNT_DELETE], 2u); // only its kind counter saw it

    // An interior pointer is unknown as well, and the block stays live.
    char* pcBlock = static_cast<char*>(Allocate(64, KELTO_ALLOC_ALLOCATE));
    // Lookup goes by the exact start address; a pointer 16 bytes into the block matches nothing.
    // The release is reported and leaves the block alone, so the proper release afterwards still
    // works.
    Release(pcBlock + 16, KELTO_RELEASE_DEALLOCATE);
    EXPECT_EQ(xReports.Count(), 2u);
    EXPECT_EQ(m_pxManager->m_uLiveCount, 1u);
    Release(pcBlock, KELTO_RELEASE_DEALLOCATE);
}

TEST_F(MemoryManagerTest, MismatchedReleaseKindsNameBothLocationsAndStillFree)
{
    struct Case
    {
        Kelto_AllocationType m_eKind;
        Kelto_AllocationType m_eRelease;
        // The text the report must begin with. It depends on the release kind alone, while
        // m_szAllocatedWith names the kind recorded at allocation.
        const char* m_szMessage;
        const char* m_szAllocatedWith;
    } axCases[] = {
        {KELTO_ALLOC_NEW_ARRAY, KELTO_RELEASE_DELETE, "delete called for memory not alloced with new", "new []"},
        {KELTO_ALLOC_NEW, KELTO_RELEASE_DELETE_ARRAY, "delete [] called for memory not alloced with new []", "new"},
        {KELTO_ALLOC_NEW, KELTO_RELEASE_DELETE_ALIGN, "delete align called for memory not alloced with new align",
         "new"},
        {KELTO_ALLOC_NEW_ALIGN, KELTO_RELEASE_DELETE, "delete called for memory not alloced with new", "new align"},
        {KELTO_ALLOC_ALLOCATE, KELTO_RELEASE_DELETE, "delete called for memory not alloced with new", "Allocate"},
        {KELTO_ALLOC_NEW, KELTO_RELEASE_DEALLOCATE, "Deallocate called for memory not alloced by Allocate", "new"},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.m_szMessage);
        Reports xReports;
        // Only the aligned kind gets an alignment. Any would bring plain new its own "cannot be
        // aligned" report, and the count of exactly one below would fail.
        void* p = Allocate(48, xCase.m_eKind, xCase.m_eKind == KELTO_ALLOC_NEW_ALIGN ? 64 : 0, "game/alloc_site.cpp",
                           321);
        Release(p, xCase.m_eRelease, "game/release_site.cpp", 654);
        ASSERT_EQ(xReports.Count(), 1u);
        const std::string sReport = xReports.Last();
        // A backward search starting at position 0 can match only there, so this asks whether the
        // report begins with the message.
        EXPECT_EQ(sReport.rfind(xCase.m_szMessage, 0), 0u) << sReport;
        EXPECT_NE(sReport.find(std::string("allocated with ") + xCase.m_szAllocatedWith +
                               " at game/alloc_site.cpp, line 321"),
                  std::string::npos)
            << sReport;
        EXPECT_NE(sReport.find("at game/release_site.cpp, line 654"), std::string::npos) << sReport;
        EXPECT_EQ(m_pxManager->m_uLiveCount, 0u); // released all the same
    }

    // With the checks off, the same wrong pairing passes without a report. The switch stays on
    // until TearDown clears it.
    Kelto_MemoryManagement_DisableTypeChecks(true);
    Reports xReports;
    Release(Allocate(8, KELTO_ALLOC_NEW_ARRAY), KELTO_RELEASE_DELETE);
    EXPECT_EQ(xReports.Count(), 0u);
}

TEST_F(MemoryManagerTest, AlignmentChecks)
{
    Reports xReports;
    // Twelve is not a power of two. The manager reports that but still hands out a block, which
    // has to be released like any other.
    void* p = Allocate(10, KELTO_ALLOC_NEW_ALIGN, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(xReports.Last(), "unsupported alignment");
    Release(p, KELTO_RELEASE_DELETE_ALIGN);

    // Plain new is not a kind that takes an alignment, so this is reported too, yet the address
    // must still fall on a multiple of 32.
    p = Allocate(10, KELTO_ALLOC_NEW, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(xReports.Last(), "cannot be aligned");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u);
    Release(p, KELTO_RELEASE_DELETE);
    EXPECT_EQ(xReports.Count(), 2u);

    // A value outside the allocation kinds yields null, so there is nothing to release afterwards.
    EXPECT_EQ(Allocate(4, static_cast<Kelto_AllocationType>(5)), nullptr);
    EXPECT_EQ(xReports.Last(), "Unexpected case");
}

TEST_F(MemoryManagerTest, SizeArithmeticDoesNotWrap)
{
    Reports xReports;
    // Eight below the largest value: adding the alignment of 64 would wrap to 55, and a tiny block
    // would be handed out for a huge request. The manager must refuse instead and leave its totals
    // at zero.
    const std::size_t uHuge = static_cast<std::size_t>(-1) - 8;
    EXPECT_EQ(Allocate(uHuge, KELTO_ALLOC_NEW_ALIGN, 64), nullptr);
    EXPECT_EQ(xReports.Count(), 1u);
    EXPECT_EQ(xReports.Last().rfind("Out of memory!", 0), 0u);
    EXPECT_EQ(m_pxManager->m_uLiveCount, 0u);
    EXPECT_EQ(m_pxManager->m_uCurrentBytes.load(), 0u);

    // The ceiling sum cannot wrap either.
    Kelto_MemoryManagement_SetMaxMemToAllocate(1000);
    // The request is far above the ceiling of 1000. Its report has a different wording from the
    // one for memory that has really run out, so the two refusals can be told apart.
    void* p = Allocate(static_cast<std::size_t>(-1) - 100, KELTO_ALLOC_NEW);
    Kelto_MemoryManagement_SetMaxMemToAllocate(0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(xReports.Last(), "Out of memory (based on limit set by SetMaxMemToAllocate)");
}

TEST_F(MemoryManagerTest, CeilingPeaksAndCounters)
{
    void* pBase = Allocate(900, KELTO_ALLOC_ALLOCATE);
    ASSERT_EQ(m_pxManager->m_uCurrentBytes.load(), 900u);

    // No allocation of the process may run while the ceiling is set (it is
    // process-wide), so results are checked after it is lifted.
    Kelto_MemoryManagement_SetMaxMemToAllocate(1000);
    void* pExact = Allocate(100, KELTO_ALLOC_ALLOCATE); // reaching the ceiling exactly is allowed
    // With 900 and 100 live, one more byte makes 1001 and is refused. After the 100 are released,
    // 101 again makes 1001 and is refused too, which shows that the release was taken off the
    // total.
    void* pOver = Allocate(1, KELTO_ALLOC_ALLOCATE);
    Release(pExact, KELTO_RELEASE_DEALLOCATE);
    void* pOver2 = Allocate(101, KELTO_ALLOC_ALLOCATE);
    const std::size_t uCeiling = Kelto_MemoryManagement_GetMaxMemToAllocate();
    Kelto_MemoryManagement_SetMaxMemToAllocate(0);

    EXPECT_EQ(uCeiling, 1000u);
    EXPECT_NE(pExact, nullptr);
    EXPECT_EQ(pOver, nullptr);
    EXPECT_EQ(pOver2, nullptr);
    EXPECT_EQ(m_pxManager->m_uPeakBytes, 1000u);
    EXPECT_EQ(m_pxManager->m_uPeakAllocations, 2u);
    EXPECT_EQ(m_pxManager->m_uCurrentAllocations, 1u);
    // The totals since the start count successes only: two allocations with 900 + 100 bytes. The
    // two refused requests do not appear in them.
    EXPECT_EQ(m_pxManager->m_uAllocationsSinceStart.load(), 2u);
    EXPECT_EQ(m_pxManager->m_uReleasesSinceStart.load(), 1u);
    EXPECT_EQ(m_pxManager->m_uBytesSinceStart, 1000u);
    // The kind counter rises for every call, refused or not: the requests for 900, 100, 1 and 101
    // bytes make four.
    EXPECT_EQ(m_pxManager->m_auCounters[KELTO_MEMCOUNT_ALLOCATE], 4u);
    EXPECT_EQ(m_pxManager->m_auCounters[KELTO_MEMCOUNT_DEALLOCATE], 1u);
    Release(pBase, KELTO_RELEASE_DEALLOCATE);
    // Peaks stay where they are when memory is released.
    EXPECT_EQ(m_pxManager->m_uPeakBytes, 1000u);
    EXPECT_EQ(m_pxManager->m_uCurrentBytes.load(), 0u);
}

TEST_F(MemoryManagerTest, LineAndFrameAreClamped)
{
    // A line number too large for its field is held at 8191 instead of spilling into the bits next
    // to it.
    void* p = Allocate(4, KELTO_ALLOC_NEW, 0, kszSiteA, 10000);
    EXPECT_EQ(Kelto_MemoryNode_GetLine(*Node(p)), 8191u);
    Release(p, KELTO_RELEASE_DELETE);

    Kelto_MemoryNode xNode{};
    // Several values share one word, so the fields are filled to or past their limits and each is
    // read back. A frame of 5000 must come out as 1023 without changing the line, the kind, the
    // shift or the tracked flag.
    xNode.m_uInfo = Kelto_MemoryNode_PackInfo(7, KELTO_ALLOC_NEW_ALIGN, 8191, 5000, true);
    EXPECT_EQ(Kelto_MemoryNode_GetFrame(xNode), 1023u);
    EXPECT_EQ(Kelto_MemoryNode_GetLine(xNode), 8191u);
    EXPECT_EQ(Kelto_MemoryNode_GetAlignmentShift(xNode), 7u);
    EXPECT_EQ(Kelto_MemoryNode_GetType(xNode), static_cast<u32>(KELTO_ALLOC_NEW_ALIGN));
    EXPECT_TRUE(Kelto_MemoryNode_IsTracked(xNode));
    // The largest frame with the tracked flag off shows that the frame's bits do not leak into the
    // flag.
    xNode.m_uInfo = Kelto_MemoryNode_PackInfo(0, KELTO_ALLOC_NEW, 1, 1023, false);
    EXPECT_EQ(Kelto_MemoryNode_GetFrame(xNode), 1023u);
    EXPECT_FALSE(Kelto_MemoryNode_IsTracked(xNode));
}

TEST_F(MemoryManagerTest, NodePoolGrowsAndGivesBlocksBack)
{
    // Records hold full-width addresses, sizes and links (the chain's both
    // ways) on this platform: 48 bytes, not the six 32-bit words of a 32-bit
    // build.
    EXPECT_EQ(sizeof(Kelto_MemoryNode), 5 * sizeof(void*) + 2 * sizeof(u32));
    // The pool takes no block until the first node is needed.
    EXPECT_EQ(m_pxManager->m_pxMemoryNodePool->GetNumBlocks(), 0u);
    std::vector<void*> apBlocks;
    // One node more than a block holds, so the last allocation has to open a second block.
    for (int i = 0; i < KELTO_MEMORYMANAGER_NODES_PER_BLOCK + 1; ++i)
        apBlocks.push_back(Allocate(1, KELTO_ALLOC_NEW));
    EXPECT_EQ(m_pxManager->m_pxMemoryNodePool->GetNumBlocks(), 2u);
    for (void* p : apBlocks)
        Release(p, KELTO_RELEASE_DELETE);
    EXPECT_EQ(m_pxManager->m_pxMemoryNodePool->GetNumBlocks(), 0u);

    Kelto_MemoryNodePool xPool;
    xPool.Create(4, static_cast<u32>(sizeof(Kelto_MemoryNode)));
    Kelto_MemoryReport xReport;
    u8* pcElement = static_cast<u8*>(xPool.Acquire(xReport));
    // One byte past an element is inside the block but not on an element's start. The release is
    // refused with a flag in the report, and the element stays taken until its proper release
    // below.
    xPool.Release(pcElement + 1, xReport);
    EXPECT_TRUE(xReport.m_uPending & Kelto_MemoryReport::POOL_BOUNDARY);
    void* apOutside[8] = {};
    // A local array belongs to no block of the pool. Only its address matters; its contents are
    // not used.
    xPool.Release(apOutside, xReport);
    EXPECT_TRUE(xReport.m_uPending & Kelto_MemoryReport::POOL_NOT_FOUND);
    xPool.Release(pcElement, xReport);
    EXPECT_EQ(xPool.GetNumBlocks(), 0u);
    xPool.Destroy();
}

// Free elements left in older blocks are found wherever they are, each
// released element finds its own block, and a block goes as soon as it is empty.
// The C runtime spaces blocks 16, 32 or more bytes apart depending on their
// size. With a million blocks of any spacing every bucket must be used, and a
// block's chain must be about as long as the mean (32): the low address bits
// alone leave half the buckets empty at a 32-byte spacing and double it.
TEST(MemoryManagerBuckets, AMillionBlocksOfAnySpacingUseEveryBucket)
{
    // These addresses are only fed to the bucket function and do not point at real memory. The
    // second base is a multiple of 16 but not of 32.
    const std::uintptr_t auBases[] = {0x7f1234561000u, 0x55d0a0000010u};
    const std::uintptr_t auSpacings[] = {16, 32, 48, 64, 80, 96, 112, 4096};
    // Thirty-two blocks for each bucket make the mean chain length 32, whatever the number of
    // buckets is.
    const u32 uBlocks = KELTO_MEMORYMANAGER_NUM_BUCKETS * 32;
    std::vector<u32> auChain(KELTO_MEMORYMANAGER_NUM_BUCKETS);
    for (std::uintptr_t uBase : auBases)
    {
        for (std::uintptr_t uSpacing : auSpacings)
        {
            std::fill(auChain.begin(), auChain.end(), 0u);
            for (u32 i = 0; i < uBlocks; ++i)
            {
                const u32 uBucket = Kelto_MemoryManager::BucketOf(reinterpret_cast<const void*>(uBase + i * uSpacing));
                ASSERT_LT(uBucket, static_cast<u32>(KELTO_MEMORYMANAGER_NUM_BUCKETS));
                ++auChain[uBucket];
            }
            EXPECT_EQ(std::count(auChain.begin(), auChain.end(), 0u), 0) << "spacing " << uSpacing;
            // Mean length of the chain a block sits on.
            double dSumOfSquares = 0.0;
            // A chain of length n is met by n blocks, so the squares are summed and divided by the
            // number of blocks. Even chains of 32 give 32. With half the buckets empty and the
            // rest at 64 the result would be 64, well over the limit of 34.
            for (u32 uLength : auChain)
                dSumOfSquares += static_cast<double>(uLength) * uLength;
            EXPECT_LT(dSumOfSquares / uBlocks, 34.0) << "spacing " << uSpacing;
        }
    }
}

// The index finds every live node and nothing else, through removals in any
// order: from a run of 40 blocks whose addresses share their first-choice slot
// (most sit 7 or more slots past it, and a removal must move later ones back)
// and from 20000 blocks, with which it grows past its first size and gives the
// room back when emptied.
TEST(MemoryNodeIndex, FindsEveryLiveNodeThroughInsertsAndRemovalsInAnyOrder)
{
    const std::uintptr_t uBase = 0x7f0000100000u;
    std::vector<std::uintptr_t> auCrowded;
    const u32 uFirstSlotBits = 12;
    static_assert(Kelto_MemoryNodeIndex::MIN_SLOTS == 1u << 12, "first size");
    // Repeats the index's choice of slot: drop the low four bits, multiply, keep the top 12 bits.
    // It has to agree with the index, or the run below would not be crowded; the assertion on the
    // first size ties the 12 bits to 4096 slots.
    auto FirstChoice = [](std::uintptr_t uAddress) {
        return static_cast<u32>(((static_cast<u64>(uAddress) >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - uFirstSlotBits));
    };
    // About one address in 4096 lands on a given slot, so many are tried before 40 share slot 100.
    for (std::uintptr_t uAddress = uBase; auCrowded.size() < 40; uAddress += 16)
    {
        if (FirstChoice(uAddress) == 100)
            auCrowded.push_back(uAddress);
    }
    for (u32 uRound = 0; uRound < 2; ++uRound)
    {
        SCOPED_TRACE(uRound == 0 ? "crowded run" : "many blocks");
        const u32 uNodes = uRound == 0 ? 40 + 1000 : 20000;
        // The index stores pointers to these nodes, so the vector is sized once and must not grow
        // while the index is in use.
        std::vector<Kelto_MemoryNode> axNodes(uNodes);
        for (u32 i = 0; i < uNodes; ++i)
        {
            std::memset(&axNodes[i], 0, sizeof(Kelto_MemoryNode));
            const std::uintptr_t uAddress = uRound == 0 && i < 40 ? auCrowded[i] : uBase + 0x100000u + 32u * i;
            // The address is the only field the index is given to work with; the rest of each node
            // stays zero.
            axNodes[i].m_pRawAddress = reinterpret_cast<void*>(uAddress);
        }
        Kelto_MemoryNodeIndex xIndex;
        xIndex.Create();
        std::mt19937 xRandom(5 + uRound);
        std::vector<u32> auOrder(uNodes);
        for (u32 i = 0; i < uNodes; ++i)
            auOrder[i] = i;
        std::vector<bool> abLive(uNodes, false);
        // Asks for every node, live or not, so both a lost entry and one that lingers after
        // removal are caught. A failed ASSERT leaves only the lambda, not the test.
        auto Check = [&](const char* szWhen) {
            for (u32 i = 0; i < uNodes; ++i)
            {
                Kelto_MemoryNode* pxFound = xIndex.Find(axNodes[i].m_pRawAddress);
                ASSERT_EQ(pxFound, abLive[i] ? &axNodes[i] : nullptr) << szWhen << " node " << i;
            }
        };
        for (u32 i : auOrder)
        {
            ASSERT_TRUE(xIndex.Insert(&axNodes[i], axNodes[i].m_pRawAddress));
            abLive[i] = true;
        }
        EXPECT_EQ(xIndex.GetCount(), uNodes);
        // For 20000 nodes this asks for at least 26667 slots, so the index must have grown. The
        // 1040 nodes of the first round fit within the initial 4096.
        EXPECT_GE(xIndex.GetNumSlots() * 3, 4 * uNodes); // at most three quarters full
        Check("after inserts");
        // Remove two thirds in random order, then put half of those back.
        std::shuffle(auOrder.begin(), auOrder.end(), xRandom);
        for (u32 k = 0; k < uNodes * 2 / 3; ++k)
        {
            // A removal may move other entries, so a slot number is good only until the next
            // change and is looked up again for each node.
            const u32 uSlot = xIndex.FindSlot(axNodes[auOrder[k]].m_pRawAddress);
            ASSERT_NE(uSlot, static_cast<u32>(Kelto_MemoryNodeIndex::NOT_FOUND));
            xIndex.RemoveAt(uSlot);
            abLive[auOrder[k]] = false;
        }
        Check("after removals");
        // The first third of the shuffled order lies within the two thirds just removed, so no
        // live node is inserted twice. Of 20000 nodes 13333 go and 6666 return, leaving 13333.
        for (u32 k = 0; k < uNodes / 3; ++k)
        {
            ASSERT_TRUE(xIndex.Insert(&axNodes[auOrder[k]], axNodes[auOrder[k]].m_pRawAddress));
            abLive[auOrder[k]] = true;
        }
        Check("after reinserts");
        for (u32 i = 0; i < uNodes; ++i)
        {
            if (abLive[i])
            {
                xIndex.RemoveAt(xIndex.FindSlot(axNodes[i].m_pRawAddress));
                abLive[i] = false;
            }
        }
        EXPECT_EQ(xIndex.GetCount(), 0u);
        // An emptied index is back at its first size, not at the size it grew to.
        EXPECT_EQ(xIndex.GetNumSlots(), static_cast<u32>(Kelto_MemoryNodeIndex::MIN_SLOTS));
        Check("emptied");
        xIndex.Destroy();
    }
}

// Releases unlink their node from the middle, head and tail of a bucket's
// chain without walking it: the chains must still hold exactly the live blocks,
// newest first, each linked back to the link that points at it.
TEST_F(MemoryManagerTest, BucketChainsHoldExactlyTheLiveBlocksAfterReleasesInAnyOrder)
{
    // Three blocks a bucket on average, so that chains have a middle.
    std::vector<void*> apBlocks;
    // The sizes run through 16, 24, 32, 40 and 48 bytes, so the blocks are not evenly spaced in
    // memory.
    for (int i = 0; i < 3 * KELTO_MEMORYMANAGER_NUM_BUCKETS; ++i)
        apBlocks.push_back(Allocate(static_cast<std::size_t>(16 + (i % 5) * 8), KELTO_ALLOC_NEW));
    std::mt19937 xRandom(9);
    std::shuffle(apBlocks.begin(), apBlocks.end(), xRandom);
    std::set<const void*> xLive(apBlocks.begin(), apBlocks.end());
    // Every third entry of the shuffled list goes, leaving about two live blocks a bucket, with
    // gaps at random places in the chains.
    for (std::size_t i = 0; i < apBlocks.size(); i += 3)
    {
        Release(apBlocks[i], KELTO_RELEASE_DELETE);
        xLive.erase(apBlocks[i]);
    }
    std::set<const void*> xWalked;
    for (Kelto_MemoryNode*& rpxHead : m_pxManager->m_apxBuckets)
    {
        // Holds the address of the pointer that leads to the current node: the bucket's head at
        // first, then the m_pxNext of the node before. Each node must store this same address,
        // since a release uses it to unlink without walking.
        Kelto_MemoryNode** ppxLink = &rpxHead;
        for (Kelto_MemoryNode* pxNode = rpxHead; pxNode; pxNode = pxNode->m_pxNext)
        {
            ASSERT_EQ(pxNode->m_ppxPrevious, ppxLink);
            // Starts with a value that no node can have, so the comparison below fails if FindNode
            // does not write the result, even when it should be null.
            Kelto_MemoryNode* pxPrevious = reinterpret_cast<Kelto_MemoryNode*>(1);
            ASSERT_EQ(m_pxManager->FindNode(Kelto_MemoryNode_GetReportedAddress(*pxNode), &pxPrevious), pxNode);
            // The head has no node before it. For the others, the link lies inside the previous
            // node, so taking off the offset of m_pxNext gives that node's address.
            ASSERT_EQ(pxPrevious, ppxLink == &rpxHead ? nullptr
                                                      : reinterpret_cast<Kelto_MemoryNode*>(
                                                            reinterpret_cast<char*>(ppxLink) -
                                                            offsetof(Kelto_MemoryNode, m_pxNext)));
            // The distance of the head from the start of the array is the bucket's number, and the
            // node's address must hash to it.
            ASSERT_EQ(Kelto_MemoryManager::BucketOf(Kelto_MemoryNode_GetReportedAddress(*pxNode)),
                      static_cast<u32>(&rpxHead - m_pxManager->m_apxBuckets));
            xWalked.insert(Kelto_MemoryNode_GetReportedAddress(*pxNode));
            ppxLink = &pxNode->m_pxNext;
        }
    }
    // Equal sets rule out both errors at once: a live block missing from the chains and a released
    // one still on them.
    EXPECT_EQ(xWalked, xLive);
    EXPECT_EQ(m_pxManager->m_uLiveCount, xLive.size());
    for (const void* p : xLive)
        Release(const_cast<void*>(p), KELTO_RELEASE_DELETE);
    EXPECT_EQ(m_pxManager->m_xNodeIndex.GetCount(), 0u);
}

TEST(MemoryNodePool, ReusesFreeElementsOfEveryBlockAndReleasesEmptyBlocks)
{
    Kelto_MemoryNodePool xPool;
    xPool.Create(4, static_cast<u32>(sizeof(Kelto_MemoryNode)));
    Kelto_MemoryReport xReport;
    std::vector<void*> apElements;
    for (int i = 0; i < 12; ++i)
        apElements.push_back(xPool.Acquire(xReport));
    // Twelve elements at four a block fill three blocks completely.
    EXPECT_EQ(xPool.GetNumBlocks(), 3u);

    // One hole in each block, oldest first: refilled without a new block.
    std::vector<void*> apHoles = {apElements[1], apElements[6], apElements[11]};
    for (void* p : apHoles)
        xPool.Release(p, xReport);
    EXPECT_EQ(xPool.GetNumBlocks(), 3u);
    std::vector<void*> apRefilled;
    for (int i = 0; i < 3; ++i)
        apRefilled.push_back(xPool.Acquire(xReport));
    EXPECT_EQ(xPool.GetNumBlocks(), 3u);
    // Both lists are sorted because the order in which holes are refilled is left open; only the
    // set of addresses has to match.
    std::sort(apHoles.begin(), apHoles.end());
    std::sort(apRefilled.begin(), apRefilled.end());
    EXPECT_EQ(apRefilled, apHoles);

    // Emptying the middle block gives it back; the others stay usable.
    for (int i : {5, 7, 4, 6})
        xPool.Release(apElements[static_cast<std::size_t>(i)], xReport);
    // The four released elements are the whole second block. Element 6 was given back earlier, but
    // its address was handed out again by the refill, so this is no double release.
    EXPECT_EQ(xPool.GetNumBlocks(), 2u);
    void* apOutside[8] = {};
    xPool.Release(apOutside, xReport);
    // Compares the whole mask, so a boundary flag set by mistake would fail as well.
    EXPECT_EQ(xReport.m_uPending, static_cast<u32>(Kelto_MemoryReport::POOL_NOT_FOUND));
    // Flags gather in the report until they are cleared. Without this, the check for zero after
    // the last releases would see the old one.
    xReport.m_uPending = 0;
    for (int i : {0, 11, 3, 8, 1, 10, 2, 9})
        xPool.Release(apElements[static_cast<std::size_t>(i)], xReport);
    EXPECT_EQ(xReport.m_uPending, 0u);
    EXPECT_EQ(xPool.GetNumBlocks(), 0u);
    xPool.Destroy();
}

TEST(MemoryNodePool, ElementBoundariesForAnyElementSize)
{
    // Sizes such as 12 and 100 are not powers of two, so the test for an element's start has to
    // hold for any size, not just for those a bit mask could handle.
    for (u32 uElementSize : {8u, 12u, 24u, 40u, 56u, 100u, 4096u})
    {
        SCOPED_TRACE(uElementSize);
        Kelto_MemoryNodePool xPool;
        xPool.Create(4, uElementSize);
        Kelto_MemoryReport xReport;
        u8* pcFirst = static_cast<u8*>(xPool.Acquire(xReport));
        u8* pcSecond = static_cast<u8*>(xPool.Acquire(xReport));
        // The two elements must be neighbours, but either may come first, since the order of
        // handing out is left open.
        ASSERT_EQ(pcFirst - pcSecond == static_cast<std::ptrdiff_t>(uElementSize) ||
                      pcSecond - pcFirst == static_cast<std::ptrdiff_t>(uElementSize),
                  true);
        // Small elements are tried at every inner offset. Larger ones advance by 37, which takes
        // 111 tries for 4096 bytes instead of 4095. The offset stays below the element size, so it
        // cannot reach the next element's start.
        for (u32 uOffset = 1; uOffset < uElementSize; uOffset += (uElementSize > 64 ? 37 : 1))
        {
            // Cleared for each try, so the flag checked below belongs to this offset and not to an
            // earlier one.
            xReport.m_uPending = 0;
            xPool.Release(pcFirst + uOffset, xReport);
            ASSERT_TRUE(xReport.m_uPending & Kelto_MemoryReport::POOL_BOUNDARY) << uOffset;
        }
        xReport.m_uPending = 0;
        xPool.Release(pcFirst, xReport);
        xPool.Release(pcSecond, xReport);
        EXPECT_EQ(xReport.m_uPending, 0u);
        EXPECT_EQ(xPool.GetNumBlocks(), 0u);
        xPool.Destroy();
    }
}

TEST_F(MemoryManagerTest, ExternalRegistrations)
{
    alignas(64) static char s_acForeign[256];
    Kelto_AllocationType eKind;
    ASSERT_TRUE(m_pxManager->RegisterExternalAllocation(s_acForeign, 200, 256, 0, kszSiteA, 5, 0x42, true));
    ASSERT_TRUE(m_pxManager->GetAllocationInfo(s_acForeign, &eKind, nullptr, nullptr));
    EXPECT_EQ(eKind, KELTO_ALLOC_EXTERNAL);
    // The tracked total goes by the 256 bytes, not by the 200 given beside them.
    EXPECT_EQ(m_pxManager->m_uTrackedBytes, 256u);
    EXPECT_EQ(m_pxManager->m_uCurrentBytes.load(), 0u); // only live and tracked totals change

    // A plain release of a foreign block is refused rather than freed.
    Reports xReports;
    // The block is static storage that the manager did not allocate, so freeing it would be an
    // error. The refusal is reported and the registration stays in place.
    Release(s_acForeign, KELTO_RELEASE_DELETE);
    EXPECT_EQ(xReports.Count(), 1u);
    EXPECT_TRUE(m_pxManager->GetAllocationInfo(s_acForeign, nullptr, nullptr, nullptr));

    void* pRaw = nullptr;
    std::size_t uActual = 0;
    // Removing the registration hands back the raw address and the actual size. The manager
    // forgets the block but leaves its memory to the caller.
    ASSERT_TRUE(m_pxManager->UnregisterExternalAllocation(s_acForeign, kszSiteB, 6, &pRaw, &uActual, true));
    EXPECT_EQ(pRaw, s_acForeign);
    EXPECT_EQ(uActual, 256u);
    EXPECT_EQ(m_pxManager->m_uLiveCount, 0u);
    EXPECT_EQ(m_pxManager->m_uTrackedBytes, 0u);
    // The entry is gone after the first call, so a second one fails and is reported like any
    // unknown release.
    EXPECT_FALSE(m_pxManager->UnregisterExternalAllocation(s_acForeign, kszSiteB, 7, &pRaw, &uActual, true));
    EXPECT_NE(xReports.Last().find("No matching address found for deallocate"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The process-wide manager behind the global operators.

void* volatile g_pLaundered; // hides the pairing from the compiler's mismatch warning

TEST(GlobalMemoryManager, EveryAllocationOfTheProcessIsRecorded)
{
    int* piValue = KELTO_NEW int(5);
    Kelto_AllocationType eKind;
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(piValue, &eKind, nullptr, nullptr));
    EXPECT_EQ(eKind, KELTO_ALLOC_NEW);
    delete piValue;
    // The check follows the delete directly, because a later allocation could receive the same
    // address and be found under it.
    EXPECT_FALSE(Kelto_MemoryManagement_GetAllocationInfo(piValue, nullptr, nullptr, nullptr));

    std::vector<int> aiValues(100);
    std::size_t uReportedSize = 0;
    // The vector's storage comes from the standard allocator, which calls the global operator new,
    // so it is recorded as plain new: 100 values of 4 bytes each.
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(aiValues.data(), &eKind, &uReportedSize, nullptr));
    EXPECT_EQ(eKind, KELTO_ALLOC_NEW);
    EXPECT_EQ(uReportedSize, 400u);

    // An alignment above the default of operator new makes the language choose the aligned form,
    // so the kind changes without any special macro.
    struct alignas(64) Wide
    {
        char m_ac[64];
    };
    Wide* pxWide = new Wide;
    std::size_t uAlignment = 0;
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(pxWide, &eKind, nullptr, &uAlignment));
    EXPECT_EQ(eKind, KELTO_ALLOC_NEW_ALIGN);
    EXPECT_EQ(uAlignment, 64u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pxWide) % 64, 0u);
    delete pxWide;
    Wide* pxWides = KELTO_NEW Wide[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pxWides) % 64, 0u);
    delete[] pxWides;

    void* pAligned = KELTO_MEM_ALLOCATE(300, 128);
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(pAligned, &eKind, &uReportedSize, &uAlignment));
    // Giving an alignment turns the request into the aligned kind, so it is released with the
    // matching macro and not with KELTO_DEALLOCATE.
    EXPECT_EQ(eKind, KELTO_ALLOC_NEW_ALIGN);
    EXPECT_EQ(uReportedSize, 300u);
    EXPECT_EQ(uAlignment, 128u);
    KELTO_MEM_DEALLOCATE(pAligned);

    // The process has allocated before this point, so only the differences count. Any other
    // allocation between the two readings would spoil the result.
    const u64 uAllocations = Kelto_MemoryManagement_GetNumAllocations();
    const u64 uReleases = Kelto_MemoryManagement_GetNumDeallocations();
    void* pBytes = KELTO_ALLOCATE(10);
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uAllocations + 1);
    KELTO_DEALLOCATE(pBytes);
    EXPECT_EQ(Kelto_MemoryManagement_GetNumDeallocations(), uReleases + 1);
}

// A compiler's array new under the address sanitizer marks the element count it keeps at the
// start of the block as unreadable but to its delete; the release's fill must not trip over it
// (a fault here ends the program with the sanitizer's report).
TEST(GlobalMemoryManager, TheReleaseFillPassesOverTheSanitizersMarksInTheBlock)
{
#if defined(MEMORY_TEST_ADDRESS_SANITIZER)
    for (const std::size_t uSize : {std::size_t(8), std::size_t(40), std::size_t(200)})
    {
        SCOPED_TRACE(uSize);
        u8* puc = new u8[uSize];
        // Marks the first eight bytes by hand in the way an element count would be marked. The
        // delete[] that follows has to fill the block in spite of them.
        ASAN_POISON_MEMORY_REGION(puc, 8);
        delete[] puc;
        // The new block may land on the same bytes, so the write to its first byte also shows that
        // no mark has outlived the release.
        u8* pucAgain = new u8[uSize];
        pucAgain[0] = 1;
        delete[] pucAgain;
    }
#else
    GTEST_SKIP() << "needs the address sanitizer";
#endif
}

// Exists for its address alone, which lies in the test program itself.
void ProgramCode() {}

TEST(GlobalMemoryManager, RuntimeCallersAreToldApartFromTheProgramsOwn)
{
    EXPECT_FALSE(Kelto_MemoryManager_IsRuntimeCaller(reinterpret_cast<const void*>(&ProgramCode)));
    // The C library's strlen stands for code of the runtime. A missing caller address is treated
    // as the runtime's too, so such blocks are not blamed on the program.
    EXPECT_TRUE(Kelto_MemoryManager_IsRuntimeCaller(reinterpret_cast<const void*>(&std::strlen)));
    EXPECT_TRUE(Kelto_MemoryManager_IsRuntimeCaller(nullptr));
}

TEST_F(MemoryManagerTest, RuntimeBlocksAreNotLeaksOfTheProgram)
{
    void* pRuntime = m_pxManager->Allocate(30, KELTO_ALLOC_NEW, 0, nullptr, 0, 0, true);
    EXPECT_STREQ(Node(pRuntime)->m_szFile, "<runtime>");
    // The live runtime block does not count here; the same request with the last argument false
    // does, as the next lines show.
    EXPECT_FALSE(m_pxManager->HasLiveBlocks());
    void* pOwn = m_pxManager->Allocate(30, KELTO_ALLOC_NEW, 0, nullptr, 0, 0, false);
    EXPECT_STREQ(Node(pOwn)->m_szFile, "<unknown>");
    EXPECT_TRUE(m_pxManager->HasLiveBlocks());
    Release(pOwn, KELTO_RELEASE_DELETE);
    Release(pRuntime, KELTO_RELEASE_DELETE);
    EXPECT_EQ(m_pxManager->m_uStartupCount, 0u);
}

TEST(GlobalMemoryManager, MismatchThroughTheOperatorsNamesBothSites)
{
    Reports xReports;
    // Must stay directly above the allocation, as the expected line is taken from the next one.
    // The same holds for the two line constants further down.
    const int iAllocLine = __LINE__ + 1;
    g_pLaundered = KELTO_NEW char[16];
    ::operator delete(g_pLaundered);
    ASSERT_EQ(xReports.Count(), 1u);
    const std::string sReport = xReports.Last();
    EXPECT_EQ(sReport.rfind("delete called for memory not alloced with new", 0), 0u) << sReport;
    EXPECT_NE(sReport.find(std::string("allocated with new [] at ") + __FILE__ + ", line " +
                           std::to_string(iAllocLine)),
              std::string::npos)
        << sReport;
    // The location-less delete is named by the code that called it.
    EXPECT_NE(sReport.find("released with delete at "), std::string::npos) << sReport;
    EXPECT_EQ(sReport.find("released with delete at no information"), std::string::npos) << sReport;

    const int iAllocateLine = __LINE__ + 1;
    void* pBytes = KELTO_ALLOCATE(8);
    const int iReleaseLine = __LINE__ + 1;
    // This macro releases with the aligned kind, while KELTO_ALLOCATE records the Allocate kind,
    // so the pair is a mismatch and the report names both lines.
    KELTO_MEM_DEALLOCATE(pBytes);
    EXPECT_NE(xReports.Last().find(std::string("allocated with Allocate at ") + __FILE__ + ", line " +
                                   std::to_string(iAllocateLine)),
              std::string::npos);
    EXPECT_NE(xReports.Last().find(std::string("released with delete align at ") + __FILE__ + ", line " +
                                   std::to_string(iReleaseLine)),
              std::string::npos);
}

TEST(GlobalMemoryManager, KeltoNewYieldsNullUnderTheCeiling)
{
    struct Big
    {
        char m_ac[4096];
    };
    // The limit is set relative to what the process already holds. Big needs 4096 bytes and only
    // 1024 are free below it, so the request fails whatever ran before.
    Kelto_MemoryManagement_SetMaxMemToAllocate(Kelto_MemoryManagement_GetCurrentBytes() + 1024);
    // Under the ceiling the expression gives null instead of throwing. The result is checked after
    // the limit is lifted, since the check itself may allocate.
    Big* pxBig = KELTO_NEW Big;
    Kelto_MemoryManagement_SetMaxMemToAllocate(0);
    EXPECT_EQ(pxBig, nullptr);
}

// Points at a map owned by the running test. It must be set before the capturing sink is
// installed, because the sink writes through it.
std::map<std::string, std::string>* g_pxFiles = nullptr;
std::atomic<int> g_iAppends{0};
// Creates the entry or empties an existing one, just as opening a file for writing would.
void CaptureOpen(const char* szPath)
{
    (*g_pxFiles)[szPath].clear();
}
// The text is taken by its length, so it need not end in a zero byte.
void CaptureAppend(const char* szPath, const char* szText, u32 uLength)
{
    ++g_iAppends;
    (*g_pxFiles)[szPath].append(szText, uLength);
}

std::atomic<bool> g_bOtherThreadStarted{false};
std::thread* g_pxOtherThread = nullptr;
int* g_piOtherThreadBlock = nullptr;
// Called by the dump when it opens a file, and uses that moment to let another thread allocate. It
// does not join that thread here: the allocation may have to wait for a lock the dump holds, and
// waiting for it would then hang both.
void StartOtherThreadDuringDump(const char* szPath)
{
    CaptureOpen(szPath);
    // Later opens only capture, so a single extra thread is started however many files are opened.
    if (g_pxOtherThread)
        return;
    g_pxOtherThread = new std::thread([] {
        // Raised before the allocation, so the loop waiting for it ends even when the allocation
        // itself is held up.
        g_bOtherThreadStarted = true;
        g_piOtherThreadBlock = KELTO_NEW int(7);
    });
    while (!g_bOtherThreadStarted)
        std::this_thread::yield();
    // Some extra turns make it likely that the allocation is tried while the dump is still
    // running. Nothing below depends on it having finished.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
}

TEST(GlobalMemoryManager, DumpDoesNotStopTrackingForOtherThreads)
{
    std::map<std::string, std::string> xFiles;
    g_pxFiles = &xFiles;
    Kelto_MallocDump_SetSinkForTest(StartOtherThreadDuringDump, CaptureAppend);
    Kelto_MemoryManagement_DumpMallocSummary(nullptr, nullptr);
    Kelto_MallocDump_SetSinkForTest(nullptr, nullptr);
    ASSERT_NE(g_pxOtherThread, nullptr);
    // The join also makes the other thread's pointer readable here, so it must come before
    // g_piOtherThreadBlock is used.
    g_pxOtherThread->join();
    delete g_pxOtherThread;
    g_pxOtherThread = nullptr;

    Kelto_AllocationType eKind;
    // The block made during the dump has its record, and its release further down draws no report.
    // Had tracking been paused, both checks would fail.
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(g_piOtherThreadBlock, &eKind, nullptr, nullptr));
    EXPECT_EQ(eKind, KELTO_ALLOC_NEW);
    Reports xReports;
    delete g_piOtherThreadBlock;
    EXPECT_EQ(xReports.Count(), 0u);
    EXPECT_EQ(xFiles.count("Logfiles\\MallocSummary.txt"), 1u);
}

void DiscardOpen(const char*) {}
void DiscardAppend(const char*, const char*, u32) {}

TEST(GlobalMemoryManager, ThreadsAllocateAndReleaseWhileReportsRun)
{
    Kelto_MallocDump_SetSinkForTest(DiscardOpen, DiscardAppend);
    // Read before the test creates its threads and vectors, so everything made after this point
    // must be gone when the count is compared at the end.
    const u64 uLiveBefore = Kelto_MemoryManager_Get()->m_uLiveCount;
    Reports xReports;
    std::atomic<bool> bStop{false};
    std::vector<std::thread> axThreads;
    std::atomic<int> iFailures{0};
    for (int t = 0; t < 4; ++t)
    {
        axThreads.emplace_back([&, t] {
            std::vector<int*> apiBlocks;
            for (int i = 0; i < 20000; ++i)
            {
                apiBlocks.push_back(KELTO_NEW int(i));
                // A thread keeps at most 64 blocks between rounds: at 65 the newest goes. Adding t
                // shifts the releases, so the threads do not all release in the same rounds.
                if (apiBlocks.size() > 64 || (i + t) % 3 == 0)
                {
                    int* piBlock = apiBlocks.back();
                    apiBlocks.pop_back();
                    // Checked while the block is still live, so a miss means that its record was
                    // lost among the other threads' changes. Misses are counted and judged after
                    // the joins.
                    if (!Kelto_MemoryManagement_GetAllocationInfo(piBlock, nullptr, nullptr, nullptr))
                        ++iFailures;
                    delete piBlock;
                }
            }
            for (int* piBlock : apiBlocks)
                delete piBlock;
        });
    }
    // A report holds the manager's lock while it walks every live block; between two the reporter
    // lets the allocating threads in, which otherwise wait minutes on a loaded machine for a lock
    // the reporter takes back at once.
    std::thread xReporter([&] {
        while (!bStop)
        {
            Kelto_MemoryManagement_DumpMallocSummary(nullptr, nullptr);
            Kelto_MemoryManagement_Checkpoint(4);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (std::thread& xThread : axThreads)
        xThread.join();
    // Assigning an empty vector frees the storage, whereas clear() would keep it and leave the
    // live count one too high.
    axThreads = std::vector<std::thread>(); // its own storage is counted too
    bStop = true;
    // The reporter must have ended before the sink is reset and the live count is read, as a
    // running thread holds memory of its own.
    xReporter.join();
    Kelto_MallocDump_SetSinkForTest(nullptr, nullptr);
    EXPECT_EQ(iFailures.load(), 0);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Last();
    EXPECT_EQ(Kelto_MemoryManager_Get()->m_uLiveCount, uLiveBefore);
}

void WriteToStderrOpen(const char*) {}
// A death test matches its pattern against the child's standard error, so the dump is sent there.
void WriteToStderrAppend(const char*, const char* szText, u32 uLength)
{
    std::fwrite(szText, 1, uLength, stderr);
}

TEST(GlobalMemoryManagerDeathTest, LeakReportAtExitListsTheLiveBlock)
{
    // The statement runs in a child process, whose normal exit triggers the report. Three doubles
    // make the 24 bytes in the pattern, and "1 allocations" demands that nothing else counts as a
    // leak. Since [^@]* cannot pass an @ sign, the first location listed must be this source file.
    EXPECT_EXIT(
        {
            Kelto_MallocDump_SetSinkForTest(WriteToStderrOpen, WriteToStderrAppend);
            g_pLaundered = KELTO_NEW double[3]; // never released
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Memory dump \\(tracked by checkpoint\\): [0-9]+ bytes outstanding in 1 allocations\\.[^@]*"
        "kelto_memorymanager_test\\.cpp @ [0-9]+\t0x00000000\t24\t");
}
} // namespace
