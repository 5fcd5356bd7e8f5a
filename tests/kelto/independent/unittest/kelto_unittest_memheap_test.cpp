// The memory-heap built-in test: its backing page, its trims, and its ways
// out when the page or the heap cannot be made. Whatever happens, the global
// generator is left as the test found it and nothing leaks.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kelto/independent/core/kelto_memheap.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

namespace Page
{
#include "kelto/independent/unittest/kelto_unittest_memheap_page.inl"
} // namespace Page

// Counts the heap's calls of its trim callback.
namespace CountingTrims
{
using Page::g_pxMemPage;
using Page::Kelto_MemPage;
using Page::MemHeapTest_MoreCore;
// A static that outlives a test run, so the test that reads it sets it to zero first.
static u32 s_uNumTrims = 0;
inline void* MemHeapTest_Trim(size_t uBytes)
{
    // Counted before forwarding, so a trim that the page answers with null counts too.
    ++s_uNumTrims;
    return Page::MemHeapTest_Trim(uBytes);
}
#include "kelto/independent/unittest/kelto_unittest_memheap.inl"
} // namespace CountingTrims

// The backing page cannot be allocated.
namespace PageFails
{
// The test included below finds this name before the one in Page, and a pointer to it still
// converts to the base type that g_pxMemPage is used with.
class Kelto_MemPage : public Page::Kelto_MemPage
{
public:
    using Page::Kelto_MemPage::Kelto_MemPage;
    // The noexcept matters: for a non-throwing operator new, a null return makes the
    // new-expression skip the constructor and yield null. Without it the constructor would run on
    // a null object.
    static void* operator new(std::size_t, const char*, int, u32) noexcept { return nullptr; }
    // The form paired with the operator new above, which the language calls if a constructor
    // throws.
    static void operator delete(void*, const char*, int, u32) noexcept {}
    // Declaring a class operator delete hides the global one, so a plain delete of this type needs
    // this form as well.
    static void operator delete(void* p) noexcept { ::operator delete(p); }
};
using Page::g_pxMemPage;
using Page::MemHeapTest_MoreCore;
using Page::MemHeapTest_Trim;
#include "kelto/independent/unittest/kelto_unittest_memheap.inl"
} // namespace PageFails

// The heap object cannot be allocated.
namespace HeapFails
{
// Same scheme as the failing page, but here the page itself is the real one. By the time the heap
// fails, a page exists that the way out has to free.
class Kelto_Memheap : public ::Kelto_Memheap
{
public:
    using ::Kelto_Memheap::Kelto_Memheap;
    static void* operator new(std::size_t, const char*, int, u32) noexcept { return nullptr; }
    static void operator delete(void*, const char*, int, u32) noexcept {}
    static void operator delete(void* p) noexcept { ::operator delete(p); }
};
using Page::g_pxMemPage;
using Page::Kelto_MemPage;
using Page::MemHeapTest_MoreCore;
using Page::MemHeapTest_Trim;
#include "kelto/independent/unittest/kelto_unittest_memheap.inl"
} // namespace HeapFails

namespace
{
struct GeneratorState
{
    int iLow = 0;
    int iHigh = 0;
    bool operator==(const GeneratorState& x) const { return iLow == x.iLow && iHigh == x.iHigh; }
};

// Draws once after seeding, so the state to be kept is that of a generator already in use.
GeneratorState SeededState()
{
    Kelto_Random::SetSeed(13u);
    Kelto_Random::GetRawInt();
    GeneratorState xState;
    Kelto_Random::GetState(xState.iLow, xState.iHigh);
    return xState;
}

GeneratorState CurrentState()
{
    GeneratorState xState;
    Kelto_Random::GetState(xState.iLow, xState.iHigh);
    return xState;
}
} // namespace

TEST(KeltoUnitTestMemHeap, AllFourConfigurationsPassTrimAndLeaveTheGeneratorAlone)
{
    // Taken before the run, since the comparison after it needs the state the test started from.
    const GeneratorState xBefore = SeededState();
    Kelto_UnitTestRegistry xRegistry;
    CountingTrims::Kelto_UnitTest_MemHeap_GeneralTests xTest(xRegistry);
    CountingTrims::s_uNumTrims = 0;
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
    EXPECT_TRUE(xRun.Passed()) << xRun.sOutput;
    EXPECT_EQ(CurrentState(), xBefore);
    // The namespaces share this one pointer through their using declarations, so looking at Page's
    // covers them all.
    EXPECT_EQ(Page::g_pxMemPage, nullptr);
    // Freeing the large blocks gives memory back to the page.
    EXPECT_GT(CountingTrims::s_uNumTrims, 0u);
    std::printf("trim callback calls over the four configurations: %u\n", CountingTrims::s_uNumTrims);
}

TEST(KeltoUnitTestMemHeap, EarlyWaysOutReportRestoreTheGeneratorAndFreeThePage)
{
    Kelto_UnitTestRegistry xRegistry;
    PageFails::Kelto_UnitTest_MemHeap_GeneralTests xPageFails(xRegistry);
    HeapFails::Kelto_UnitTest_MemHeap_GeneralTests xHeapFails(xRegistry);
    struct Case
    {
        Kelto_UnitTest* pxTest;
        const char* szCheck;
        const char* szAssertion;
    };
    // The first text is the failed check's expression in quotes, the second the assertion's
    // message. Both must turn up in the run, yet the failure count stays at one.
    const Case axCases[] = {
        {&xPageFails, "\"g_pxMemPage\"", "Failed to create memory page"},
        {&xHeapFails, "\"pxMemHeap\"", "Failed to create memheap"},
    };
    for (const Case& xCase : axCases)
    {
        // Seeded again for each case, so a state left wrong by the first cannot spoil the second.
        const GeneratorState xBefore = SeededState();
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(*xCase.pxTest);
        EXPECT_TRUE(xRun.Reports(xCase.szCheck)) << xRun.sOutput;
        EXPECT_TRUE(xRun.Reports(xCase.szAssertion)) << xRun.sOutput;
        EXPECT_EQ(xRun.iFailureCount, 1);
        EXPECT_EQ(CurrentState(), xBefore) << xCase.szAssertion;
        EXPECT_EQ(Page::g_pxMemPage, nullptr);
    }
}

TEST(KeltoUnitTestMemHeap, PageHandsOutAndTakesBackUpToItsEdges)
{
    Page::Kelto_MemPage xPage(64);
    ASSERT_EQ(xPage.GetCapacity(), 64u);
    // Asking for zero bytes gives the current end without moving it, which is why the 64 bytes
    // asked for next start at the same address.
    u8* pucBase = static_cast<u8*>(xPage.Allocate(0));
    EXPECT_EQ(xPage.Allocate(64), pucBase);
    {
        Kelto_TestAssertCapture xCapture;
        // All 64 bytes are out, so one more is refused with null and a single assertion.
        EXPECT_EQ(xPage.Allocate(1), nullptr);
        EXPECT_EQ(xCapture.Count(), 1u);
    }
    // Trim returns the new end of the used part: 64 less 64 is the base again.
    EXPECT_EQ(xPage.Trim(64), pucBase);
    EXPECT_EQ(xPage.GetUsed(), 0u);
    {
        Kelto_TestAssertCapture xCapture;
        // Nothing is in use any more, so even one byte is too much to take back.
        EXPECT_EQ(xPage.Trim(1), nullptr);
        EXPECT_EQ(xCapture.Count(), 1u);
    }

    // Outside a configuration the callbacks have no page.
    ASSERT_EQ(Page::g_pxMemPage, nullptr);
    EXPECT_EQ(Page::MemHeapTest_MoreCore(16), nullptr);
    EXPECT_EQ(Page::MemHeapTest_Trim(16), nullptr);
}
