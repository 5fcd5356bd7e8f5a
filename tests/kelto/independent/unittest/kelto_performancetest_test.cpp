/*
 * Tests the benchmark registry with fake entries first, then with the program's own benchmarks.
 * Each entry links itself into a registry when constructed, newest at the head; a run times the
 * entries in list order and then derives code sizes from the gaps between neighbouring addresses.
 * Dummies are never run or printed and only supply the address where a group ends. The fakes use
 * private registries and a clock moved by hand, so their output can be compared exactly. The real
 * benchmarks are checked for names, order, distinct addresses and consistent output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/unittest/kelto_performancetest.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// The timers' clock, moved only by the test; the frame starts at its installation.
class InstalledClock : public Kelto_TestStepClock
{
public:
    InstalledClock()
    {
        // The clock is installed before the reset so that the reset samples this clock and the
        // frame starts at its current time.
        Kelto_Timers::SetClock(this);
        Kelto_Timers::Reset();
    }
    ~InstalledClock() override
    {
        // Detaches the clock before it is destroyed, or the timers would keep a pointer to a dead
        // object; the reset then starts again from the default clock.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
};

// A benchmark with a made-up code address; counts its runs and may move the
// injected clock while it runs.
class FakeTest : public Kelto_PerformanceTest
{
public:
    // The base constructor does the registering, so construction order decides the place in the
    // list.
    FakeTest(const char* szName, uintptr_t uAddress, bool bDummy, Kelto_PerformanceTestRegistry& xRegistry)
        : Kelto_PerformanceTest(Kelto_String(szName), xRegistry), m_uAddress(uAddress), m_bDummy(bDummy)
    {
    }
    void Run() override
    {
        ++m_uRuns;
        // Moving the clock here is what gives a run its length. Without a clock a run takes no
        // time and prints 0.000.
        if (m_pxClock)
            m_pxClock->AdvanceMs(m_dRunMs);
    }
    bool IsDummy() const override { return m_bDummy; }
    uintptr_t GetCodeAddress() const override { return m_uAddress; }

    uintptr_t m_uAddress;
    bool m_bDummy;
    u32 m_uRuns = 0;
    Kelto_TestStepClock* m_pxClock = nullptr;
    double m_dRunMs = 0.0;
};

struct FakeEntry
{
    const char* szName;
    uintptr_t uAddress;
    bool bDummy;
};

// Runs a private registry of the entries (constructed in the given order) on
// a still clock and returns what it printed.
std::string RunFakes(const std::vector<FakeEntry>& axEntries, std::vector<u32>* pauRuns = nullptr)
{
    // Declaration order matters: locals are destroyed in reverse, so the tests go before the
    // registry that links them, and the clock goes last.
    InstalledClock xClock;
    Kelto_PerformanceTestRegistry xRegistry;
    // Held by pointer because the registry links the objects themselves; they must not move when
    // the vector grows.
    std::vector<std::unique_ptr<FakeTest>> axTests;
    for (const FakeEntry& xEntry : axEntries)
        axTests.push_back(std::make_unique<FakeTest>(xEntry.szName, xEntry.uAddress, xEntry.bDummy, xRegistry));
    Kelto_TestAssertCapture xCapture;
    xRegistry.RunAllTests();
    if (pauRuns)
        for (const std::unique_ptr<FakeTest>& pxTest : axTests)
            pauRuns->push_back(pxTest->m_uRuns);
    return xCapture.DebugOutput();
}

// Needs a 64-bit uintptr_t; with a 32-bit one the shift would not compile as a constant.
constexpr uintptr_t HIGH = uintptr_t(1) << 32;

TEST(PerformanceTestRegistry, PrintsTimesInListOrderAndSizesInAddressOrder)
{
    struct Case
    {
        const char* szWhat;
        std::vector<FakeEntry> axEntries;
        std::string sExpected;
    };
    // A size is the distance to the next strictly higher address, whether that belongs to a
    // benchmark or a dummy. In the A, B, C case 0x180 - 0x100 gives 128, 0x1C0 - 0x180 gives 64,
    // and the dummy at 0x200 gives C its 64. The address search starts strictly above 0, so an
    // entry at 0 is timed but gets no size, and of two entries at one address only the one nearer
    // the head is sized.
    const Case axCases[] = {
        {"empty", {}, ""},
        {"dummies only", {{"dummy", 0x100, true}, {"dummy", 0x200, true}}, ""},
        {"one benchmark", {{"G: A", 0x100, false}}, "test G: A took 0.000 milliseconds\n"},
        {"A, B, C then a dummy",
         {{"G: A", 0x100, false}, {"G: B", 0x180, false}, {"G: C", 0x1C0, false}, {"dummy", 0x200, true}},
         "test G: C took 0.000 milliseconds\n"
         "test G: B took 0.000 milliseconds\n"
         "test G: A took 0.000 milliseconds\n"
         "test 'G: A' code size = 128 bytes\n"
         "test 'G: B' code size = 64 bytes\n"
         "test 'G: C' code size = 64 bytes\n"},
        // B is nearer the head; the size runs to the next strictly higher address.
        {"equal addresses",
         {{"G: A", 0x100, false}, {"G: B", 0x100, false}, {"dummy", 0x140, true}},
         "test G: B took 0.000 milliseconds\n"
         "test G: A took 0.000 milliseconds\n"
         "test 'G: B' code size = 64 bytes\n"},
        {"address 0 is never found",
         {{"G: A", 0, false}, {"G: B", 0x100, false}, {"dummy", 0x110, true}},
         "test G: B took 0.000 milliseconds\n"
         "test G: A took 0.000 milliseconds\n"
         "test 'G: B' code size = 16 bytes\n"},
        {"the highest address has no size",
         {{"G: A", 0x100, false}, {"G: B", 0x200, false}},
         "test G: B took 0.000 milliseconds\n"
         "test G: A took 0.000 milliseconds\n"
         "test 'G: A' code size = 256 bytes\n"},
        // Cut to 32 bits, A would sort below B and the sizes would be wrong.
        {"addresses above 4 GiB",
         {{"G: A", HIGH + 0x100, false}, {"G: B", 0x200, false}, {"dummy", HIGH + 0x180, true}},
         "test G: B took 0.000 milliseconds\n"
         "test G: A took 0.000 milliseconds\n"
         "test 'G: B' code size = 4294967040 bytes\n"
         "test 'G: A' code size = 128 bytes\n"},
    };
    for (const Case& xCase : axCases)
        EXPECT_EQ(xCase.sExpected, RunFakes(xCase.axEntries)) << xCase.szWhat;
}

TEST(PerformanceTestRegistry, RunsEveryBenchmarkOnceAndNoDummy)
{
    std::vector<u32> auRuns;
    RunFakes({{"G: A", 0x100, false}, {"G: B", 0x100, false}, {"dummy", 0x200, true}, {"H: C", 0x300, false}},
             &auRuns);
    // The second entry shares its address with the first and still runs: runs follow the list, and
    // only the size pass goes by address.
    EXPECT_EQ((std::vector<u32>{1, 1, 0, 1}), auRuns);
}

// Only its address is used; the dummy reports it as its own code address.
void GroupEnd() {}

TEST(PerformanceTestRegistry, DummyEndsTheMeasureWithItsOwnFunction)
{
    Kelto_PerformanceTestRegistry xRegistry;
    Kelto_PerformanceTestDummy xDummy(&GroupEnd, xRegistry);
    EXPECT_TRUE(xDummy.IsDummy());
    EXPECT_STREQ("dummy", xDummy.GetName());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&GroupEnd), xDummy.GetCodeAddress());
    EXPECT_EQ(&xDummy, xRegistry.GetHead());
    // The search is strict: from 0 it finds the dummy, and from the dummy's own address it finds
    // nothing, which is how a walk by address ends.
    EXPECT_EQ(&xDummy, xRegistry.FindNextByCodeAddress(0));
    EXPECT_EQ(nullptr, xRegistry.FindNextByCodeAddress(xDummy.GetCodeAddress()));
}

// The frame-relative timer stops at its cap (0.2 s after the frame's sample);
// a run that starts or ends later is still timed whole.
TEST(PerformanceTestRegistry, TimesTheWholeRunWhereverItFallsInTheFrame)
{
    struct Case
    {
        double dDelayMs;
        double dRunMs;
        const char* szExpected;
    };
    // With the cap at 200 ms, a frame-relative reading would give 0 for the first case, which
    // starts at 300, and 50 instead of 100 for the third, which runs from 150 to 250.
    const Case axCases[] = {
        {300.0, 300.0, "test G: A took 300.000 milliseconds\n"},
        {0.0, 1.5, "test G: A took 1.500 milliseconds\n"},
        {150.0, 100.0, "test G: A took 100.000 milliseconds\n"},
        {0.0, 2500.0, "test G: A took 2500.000 milliseconds\n"},
    };
    for (const Case& xCase : axCases)
    {
        InstalledClock xClock;
        Kelto_PerformanceTestRegistry xRegistry;
        FakeTest xTest("G: A", 0x100, false, xRegistry);
        xTest.m_pxClock = &xClock;
        xTest.m_dRunMs = xCase.dRunMs;
        // Advanced after the clock's constructor has started the frame, so the delay is the run's
        // offset within that frame.
        xClock.AdvanceMs(xCase.dDelayMs);
        Kelto_TestAssertCapture xCapture;
        xRegistry.RunAllTests();
        EXPECT_EQ(xCase.szExpected, xCapture.DebugOutput()) << xCase.dDelayMs << " + " << xCase.dRunMs;
    }
}
// The program's benchmarks in construction order, each group ended by its dummy.
std::vector<std::string> ExpectedConstructionOrder()
{
    std::vector<std::string> asNames;
    // The two matrix groups hold 6 benchmarks and a dummy each, 14 entries. Memcpy adds 7
    // alignments times 11 sizes and a dummy, 78, and Trig 11 and a dummy, 12: 104 in all, 4 of
    // them dummies.
    for (const char* szGroup : {"MatrixVector3", "MatrixVector4"})
    {
        // Selects the M3 or M4 names. The last two names are the same in both groups and differ
        // only by the group prefix.
        const bool bPlain = std::string(szGroup) == "MatrixVector3";
        for (const char* szName : {bPlain ? "M3xM3" : "M4xM4", bPlain ? "M3xV3" : "M4xV4", bPlain ? "M3xV3x4" : "M4xV4x4",
                                   bPlain ? "M3xV3_V3AddSub_Random" : "M4xV4_V4AddSub_Random", "DynamicsStyleCode",
                                   "RecurseBones"})
            asNames.push_back(std::string(szGroup) + ": " + szName);
        asNames.push_back("dummy");
    }
    // Alignment is the outer loop, so all sizes of one alignment register before the next;
    // swapping the loops would break the order comparison.
    for (int iAlignment : {1, 2, 4, 8, 16, 32, 64})
        for (int iSize : {0, 1, 2, 4, 1024, 2048, 4096, 8192, 16384, 32768, 1048576})
            asNames.push_back("Memcpy: Aligned" + std::to_string(iAlignment) + "_Size" + std::to_string(iSize));
    asNames.push_back("dummy");
    for (const char* szName :
         {"Sin", "Cos", "Tan", "ArcSin", "ArcCos", "ArcTan", "SinCos", "SinCos2", "Sqrt", "InvSqrt", "Abs"})
        asNames.push_back(std::string("Trig: ") + szName);
    asNames.push_back("dummy");
    return asNames;
}

std::vector<Kelto_PerformanceTest*> RegisteredInConstructionOrder()
{
    std::vector<Kelto_PerformanceTest*> axTests;
    for (Kelto_PerformanceTest* pxTest = Kelto_PerformanceTestRegistry::GetInstance().GetHead(); pxTest;
         pxTest = pxTest->GetNext())
        axTests.insert(axTests.begin(), pxTest);
    return axTests;
}

// Returns null for an unknown name. Benchmark names are unique, but the dummies share one, so
// looking up "dummy" gives just the oldest.
Kelto_PerformanceTest* FindRegistered(const std::string& sName)
{
    for (Kelto_PerformanceTest* pxTest : RegisteredInConstructionOrder())
        if (sName == pxTest->GetName())
            return pxTest;
    return nullptr;
}

TEST(PerformanceTests, GroupsRegisterInOrderEachWithItsDummyAndOwnAddresses)
{
    std::vector<std::string> asNames;
    std::set<uintptr_t> xAddresses;
    u32 uDummies = 0;
    for (Kelto_PerformanceTest* pxTest : RegisteredInConstructionOrder())
    {
        asNames.push_back(pxTest->GetName());
        EXPECT_EQ(asNames.back() == "dummy", pxTest->IsDummy()) << asNames.back();
        uDummies += pxTest->IsDummy() ? 1 : 0;
        EXPECT_NE(0u, pxTest->GetCodeAddress()) << asNames.back();
        xAddresses.insert(pxTest->GetCodeAddress());
    }
    EXPECT_EQ(ExpectedConstructionOrder(), asNames);
    EXPECT_EQ(4u, uDummies);
    EXPECT_EQ(104u, asNames.size());
    // The set drops duplicates, so equal counts prove that the addresses are distinct. A linker
    // that folds identical functions into one would fail this, and entries sharing an address
    // would lose their size lines.
    EXPECT_EQ(asNames.size(), xAddresses.size()) << "two entries share a code address";
}

TEST(PerformanceTests, AlignedPointerLiesOneToAWholeStepPastTheStart)
{
    struct Case
    {
        uintptr_t uStart;
        u32 uAlignment;
        uintptr_t uExpected;
    };
    // Steps 1 and 2 keep a start that already fits: 0x1000 with step 2 stays. From step 4 upwards
    // the result lies strictly past the start, so 0x1000 with step 4 gives 0x1004, a whole step,
    // while 0x1003 gives the same address just one byte on. A buffer therefore needs a full step
    // of spare room.
    const Case axCases[] = {
        {0x1000, 1, 0x1000}, {0x1003, 1, 0x1003}, {0x1000, 2, 0x1000}, {0x1001, 2, 0x1002},
        {0x1000, 4, 0x1004}, {0x1001, 4, 0x1004}, {0x1003, 4, 0x1004}, {0x1008, 8, 0x1010},
        {0x100F, 16, 0x1010}, {0x1000, 32, 0x1020}, {0x1000, 64, 0x1040}, {0x103F, 64, 0x1040},
        {0x1001, 64, 0x1040},
    };
    for (const Case& xCase : axCases)
        EXPECT_EQ(xCase.uExpected, Kelto_PerformanceTestAlignedAddress(xCase.uStart, xCase.uAlignment))
            << std::hex << xCase.uStart << " step " << std::dec << xCase.uAlignment;
    // The largest copy from the farthest pointer ends exactly at a buffer's end.
    EXPECT_EQ(uintptr_t(0x1000 + 1048576 + 64), Kelto_PerformanceTestAlignedAddress(0x1000, 64) + 1048576);
}

// Run under the address sanitizer: a pointer or size that left either buffer
// would stop the program here.
TEST(PerformanceTests, CopiesStayInsideTheirBuffers)
{
    // The largest copy at the widest alignment, a single byte, and an empty copy.
    for (const char* szName : {"Memcpy: Aligned64_Size1048576", "Memcpy: Aligned2_Size1", "Memcpy: Aligned1_Size0"})
    {
        Kelto_PerformanceTest* pxTest = FindRegistered(szName);
        ASSERT_NE(nullptr, pxTest) << szName;
        Kelto_TestAssertCapture xCapture;
        pxTest->Run();
        EXPECT_TRUE(xCapture.Reports().empty()) << szName;
    }
}

TEST(PerformanceTests, EntryPointTimesAllNewestFirstThenSizesByAddress)
{
    std::string sOutput;
    std::vector<Kelto_TestAssertCapture::Report> axReports;
    {
        // The capture lives only in this block; its output and reports are copied out so the
        // checks below run without it.
        Kelto_TestAssertCapture xCapture;
        Kelto_RunAllPerformanceTests();
        sOutput = xCapture.DebugOutput();
        axReports = xCapture.Reports();
    }
    EXPECT_TRUE(axReports.empty());

    std::vector<std::string> asTimed;
    std::vector<std::pair<std::string, unsigned long>> axSized;
    std::istringstream xLines(sOutput);
    std::string sLine;
    while (std::getline(xLines, sLine))
    {
        const std::string::size_type uTook = sLine.find(" took ");
        // Tested first because both kinds of line begin with "test "; only size lines have a quote
        // after it.
        if (sLine.rfind("test '", 0) == 0)
        {
            const std::string::size_type uQuote = sLine.find("' code size = ");
            ASSERT_NE(std::string::npos, uQuote) << sLine;
            // 6 is the length of "test '" and 14 that of "' code size = ". In "test 'G: A' code
            // size = 128 bytes" the closing quote is at 10, so the name is the 4 characters from
            // 6, and the number parse stops at the space after 128.
            axSized.emplace_back(sLine.substr(6, uQuote - 6), std::stoul(sLine.substr(uQuote + 14)));
            EXPECT_EQ(" bytes", sLine.substr(sLine.size() - 6)) << sLine;
        }
        else if (sLine.rfind("test ", 0) == 0 && uTook != std::string::npos)
        {
            // Any size line already seen means that timing and size output were mixed.
            EXPECT_TRUE(axSized.empty()) << "time line after the size lines: " << sLine;
            asTimed.push_back(sLine.substr(5, uTook - 5));
            EXPECT_EQ(" milliseconds", sLine.substr(sLine.size() - 13)) << sLine;
        }
        else
            ADD_FAILURE() << "unexpected line: " << sLine;
    }

    std::vector<std::string> asExpectedTimed;
    // Inserting at the front turns construction order into run order, newest first.
    for (const std::string& sName : ExpectedConstructionOrder())
        if (sName != "dummy")
            asExpectedTimed.insert(asExpectedTimed.begin(), sName);
    EXPECT_EQ(asExpectedTimed, asTimed);
    ASSERT_EQ(100u, asTimed.size());
    EXPECT_EQ("Trig: Abs", asTimed.front());
    EXPECT_EQ("MatrixVector3: M3xM3", asTimed.back());

    // Every benchmark but the one at the highest address gets one size line,
    // in ascending address order, measured to the next registered address.
    std::vector<uintptr_t> auAddresses;
    for (Kelto_PerformanceTest* pxTest : RegisteredInConstructionOrder())
        auAddresses.push_back(pxTest->GetCodeAddress());
    std::sort(auAddresses.begin(), auAddresses.end());
    const Kelto_PerformanceTest* pxHighest =
        Kelto_PerformanceTestRegistry::GetInstance().FindNextByCodeAddress(auAddresses[auAddresses.size() - 2]);
    ASSERT_NE(nullptr, pxHighest);
    // The linker decides which entry ends up highest. If it is a dummy, all 100 benchmarks have a
    // higher neighbour; if it is a benchmark, that one has no size and 99 lines remain.
    EXPECT_EQ(pxHighest->IsDummy() ? 100u : 99u, axSized.size());
    // 0 is a valid start because registered addresses are checked to be nonzero.
    uintptr_t uPrevious = 0;
    for (const auto& [sName, uSize] : axSized)
    {
        const Kelto_PerformanceTest* pxTest = FindRegistered(sName);
        ASSERT_NE(nullptr, pxTest) << sName;
        EXPECT_FALSE(pxTest->IsDummy());
        const uintptr_t uAddress = pxTest->GetCodeAddress();
        EXPECT_LT(uPrevious, uAddress) << sName;
        uPrevious = uAddress;
        // upper_bound gives the first address strictly above this one, the same rule the registry
        // uses for sizes, and dummies count as neighbours here too.
        const auto itNext = std::upper_bound(auAddresses.begin(), auAddresses.end(), uAddress);
        ASSERT_NE(auAddresses.end(), itNext) << sName;
        EXPECT_EQ(static_cast<u32>(*itNext - uAddress), uSize) << sName;
    }
}
} // namespace
