#include <gtest/gtest.h>

#include <memory>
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
        Kelto_Timers::SetClock(this);
        Kelto_Timers::Reset();
    }
    ~InstalledClock() override
    {
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
};

// A benchmark with a made-up code address; counts its runs and may move the
// injected clock while it runs.
class FakeTest : public Kelto_PerformanceTest
{
public:
    FakeTest(const char* szName, uintptr_t uAddress, bool bDummy, Kelto_PerformanceTestRegistry& xRegistry)
        : Kelto_PerformanceTest(Kelto_String(szName), xRegistry), m_uAddress(uAddress), m_bDummy(bDummy)
    {
    }
    void Run() override
    {
        ++m_uRuns;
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
    InstalledClock xClock;
    Kelto_PerformanceTestRegistry xRegistry;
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

constexpr uintptr_t HIGH = uintptr_t(1) << 32;

TEST(PerformanceTestRegistry, PrintsTimesInListOrderAndSizesInAddressOrder)
{
    struct Case
    {
        const char* szWhat;
        std::vector<FakeEntry> axEntries;
        std::string sExpected;
    };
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
    EXPECT_EQ((std::vector<u32>{1, 1, 0, 1}), auRuns);
}

void GroupEnd() {}

TEST(PerformanceTestRegistry, DummyEndsTheMeasureWithItsOwnFunction)
{
    Kelto_PerformanceTestRegistry xRegistry;
    Kelto_PerformanceTestDummy xDummy(&GroupEnd, xRegistry);
    EXPECT_TRUE(xDummy.IsDummy());
    EXPECT_STREQ("dummy", xDummy.GetName());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&GroupEnd), xDummy.GetCodeAddress());
    EXPECT_EQ(&xDummy, xRegistry.GetHead());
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
        xClock.AdvanceMs(xCase.dDelayMs);
        Kelto_TestAssertCapture xCapture;
        xRegistry.RunAllTests();
        EXPECT_EQ(xCase.szExpected, xCapture.DebugOutput()) << xCase.dDelayMs << " + " << xCase.dRunMs;
    }
}
} // namespace
