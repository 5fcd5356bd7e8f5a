/*
 * Runs small tests defined here through local registries and compares the text, failure counts and
 * order that come out, then turns to the program's own registry and its built-in tests. The helper
 * classes register with the registry handed to their constructor and make their checks in Run, and
 * the support functions return the output and the failures for comparison. Local registries keep
 * the deliberate failures out of the program's registry. Tests that run the program's registry
 * seed the global generator first. Two tests lean on the system: one forks a child, one measures
 * resident memory.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/core/kelto_platform_memorymanagement.h"
#include "support/kelto_test_residentmemory.h"
#include "support/kelto_test_unittest.h"

namespace
{
const std::string ASTERISKS = "********************************\n";

// The failure summary carries this block twice, once above and once below its count.
std::string AsteriskBlock()
{
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += ASTERISKS;
    return s;
}

// Appends its name to a shared list when run.
class RecordingTest : public Kelto_UnitTest
{
public:
    RecordingTest(const char* szName, Kelto_UnitTestRegistry& xRegistry, std::vector<std::string>& rasRun)
        : Kelto_UnitTest(szName, xRegistry), m_rasRun(rasRun)
    {
    }
    void Run() override { m_rasRun.push_back(GetName().GetString()); }

private:
    // Held by reference, so the list has to be declared before the tests that write to it and
    // outlive them.
    std::vector<std::string>& m_rasRun;
};

// One failing check of x == 1; remembers the check's line.
class FailingConditionTest : public Kelto_UnitTest
{
public:
    explicit FailingConditionTest(Kelto_UnitTestRegistry& xRegistry) : Kelto_UnitTest("G: T", xRegistry) {}
    void Run() override
    {
        const int x = 2;
        // The check must stay on the very next line. Anything put between the two makes the stored
        // number differ from the one the check reports.
        m_iLine = __LINE__ + 1;
        KELTO_CHECK(x == 1);
    }
    int m_iLine = 0;
};

// Each case makes one check of a given form; the table below holds what it reports.
class CheckFormTest : public Kelto_UnitTest
{
public:
    CheckFormTest(Kelto_UnitTestRegistry& xRegistry, int iCase) : Kelto_UnitTest("Forms: Case", xRegistry), m_iCase(iCase)
    {
    }
    // A case number without a branch makes no check and so counts as a pass. A new row in the
    // table needs its branch here.
    void Run() override
    {
        const float fNaN = std::nanf("");
        switch (m_iCase)
        {
        case 0: KELTO_CHECK_EQUAL(4, 5); break;
        case 1: KELTO_CHECK_EQUAL(1.5f, 2.0f); break;
        case 2: KELTO_CHECK_EQUAL(true, false); break;
        case 3: KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0xDEADBEEF}, Kelto_UnitTestHex{0x12}); break;
        case 4: KELTO_CHECK_EQUAL(8, sizeof(u32)); break;
        case 5: KELTO_CHECK_EQUAL(-1, 0xFFFFFFFFu); break;
        // C++'s usual conversions would turn -1 into 4294967295 and find the two equal. The table
        // expects a failure, so the comparison has to go by value.
        case 6: KELTO_CHECK_EQUAL(1LL << 40, 0ULL - 1); break;
        // The unsigned subtraction wraps to the largest 64-bit value, so both sides need more than
        // 32 bits to print correctly.
        case 7: KELTO_CHECK_EQUAL(FLT_MAX, -FLT_MAX); break;
        case 8: KELTO_CHECK_EQUAL("abc", "abd"); break;
        case 9: KELTO_CHECK_EQUAL(Kelto_String("A"), Kelto_String("b")); break;
        case 10: KELTO_CHECK_CLOSE(1.0f, 1.5f, 0.25f); break;
        case 11: KELTO_CHECK_CLOSE(1.0f, fNaN, 0.25f); break;
        // Two NaNs still fail, because their difference is NaN and no tolerance covers that.
        case 12: KELTO_CHECK_CLOSE(fNaN, fNaN, 1.0f); break;
        // The difference is exactly 0.25, with no rounding in these floats, so this pins the
        // tolerance as inclusive.
        case 13: KELTO_CHECK_CLOSE(1.0f, 1.25f, 0.25f); break;
        case 14:
            // Two components agree and z is off by 0.5, so a single component beyond the tolerance
            // fails the whole vector.
            KELTO_CHECK_CLOSE(Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Vector_3(1.0f, 2.0f, 3.5f), 0.25f);
            break;
        case 15:
            // x is 0.1 over and y 0.1 under, both within 0.25, so differences of either sign are
            // accepted.
            KELTO_CHECK_CLOSE(Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Vector_3(1.1f, 1.9f, 3.0f), 0.25f);
            break;
        // Signed against unsigned with the same value passes, the counterpart of the -1 case.
        case 16: KELTO_CHECK_EQUAL(7, 7u); break;
        case 17: KELTO_CHECK(2 + 2 == 4); break;
        }
    }

private:
    int m_iCase;
};
} // namespace

TEST(KeltoUnitTest, EmptyRegistryWritesTheStartAndAPassingSummary)
{
    Kelto_UnitTestRegistry xRegistry;
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTestRegistry(xRegistry);
    // Compared as a whole, so an extra or missing line fails as well.
    EXPECT_EQ(xRun.sOutput,
              "Started running unit tests.\nFinished running 0 unit tests.\nThere were no test failures\n");
    EXPECT_EQ(xRun.iFailureCount, 0);
}

TEST(KeltoUnitTest, TestsRunNewestFirst)
{
    Kelto_UnitTestRegistry xRegistry;
    std::vector<std::string> asRun;
    RecordingTest xA("A", xRegistry, asRun);
    RecordingTest xB("B", xRegistry, asRun);
    RecordingTest xC("C", xRegistry, asRun);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTestRegistry(xRegistry);
    // Registered as A, B, C and run as C, B, A: a new test goes in at the head of the list.
    EXPECT_EQ(asRun, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_NE(xRun.sOutput.find("Finished running 3 unit tests.\n"), std::string::npos);
    EXPECT_EQ(xRegistry.Find("B"), &xB);
    EXPECT_EQ(xRegistry.Find("D"), nullptr);
}

TEST(KeltoUnitTest, FailedConditionWritesOneLineAndTheFailureSummary)
{
    Kelto_UnitTestRegistry xRegistry;
    FailingConditionTest xTest(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTestRegistry(xRegistry);
    // Built after the run, because m_iLine is still 0 until Run has set it.
    const std::string sLine = "Failure in test G: T: \"x == 1\" line " + std::to_string(xTest.m_iLine) + " in " +
                              std::string(__FILE__) + "\n";
    EXPECT_EQ(xRun.sOutput, "Started running unit tests.\n" + sLine + "Finished running 1 unit tests.\n" +
                                AsteriskBlock() + "There were 1 unit test failures\n" + AsteriskBlock());
    EXPECT_EQ(xRun.iFailureCount, 1);
}

TEST(KeltoUnitTest, CheckFormsReportTheirValues)
{
    struct Case
    {
        int iCase;
        const char* szMessage; // null: the check passes
    };
    const Case axCases[] = {
        {0, "expected 4 but was: 5"},
        {1, "expected 1.500000 [0x3fc00000] but was: 2.000000 [0x40000000]"},
        {2, "expected true but was: false"},
        {3, "expected 0xDEADBEEF but was: 0x00000012"},
        {4, "expected 8 but was: 4"},
        // Mixed signedness compares values, not converted bit patterns.
        {5, "expected -1 but was: 4294967295"},
        {6, "expected 1099511627776 but was: 18446744073709551615"},
        // The widest floats are shown whole.
        {7, "expected 340282346638528859811704183484516925440.000000 [0x7f7fffff] but was: "
            "-340282346638528859811704183484516925440.000000 [0xff7fffff]"},
        {8, "expected abc but was: abd"},
        {9, "expected A but was: b"},
        {10, "expected 1.000000 [0x3f800000] but was: 1.500000 [0x3fc00000]"},
        // A difference that is not a number fails.
        {11, "expected 1.000000 [0x3f800000] but was: nan [0x7fc00000]"},
        {12, "but was: nan"},
        {13, nullptr},
        {14, "expected {1.000000,2.000000,3.000000} but was: {1.000000,2.000000,3.500000}"},
        {15, nullptr},
        {16, nullptr},
        {17, nullptr},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_UnitTestRegistry xRegistry;
        CheckFormTest xTest(xRegistry, xCase.iCase);
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
        // Passing forms have no message to look for and must skip the lookup in asFailures below,
        // which would be empty.
        if (!xCase.szMessage)
        {
            EXPECT_TRUE(xRun.Passed()) << "case " << xCase.iCase << ": " << xRun.sOutput;
            continue;
        }
        // An assertion rather than an expectation, since the lines below index the first failure.
        ASSERT_EQ(xRun.asFailures.size(), 1u) << "case " << xCase.iCase << ": " << xRun.sOutput;
        EXPECT_EQ(xRun.iFailureCount, 1) << "case " << xCase.iCase;
        // Searched for as a part, because the reported failure may hold more than the values, such
        // as the test's name and the line.
        EXPECT_NE(xRun.asFailures[0].find(xCase.szMessage), std::string::npos)
            << "case " << xCase.iCase << ": " << xRun.asFailures[0];
    }
}

namespace
{
class SideEffectTest : public Kelto_UnitTest
{
public:
    explicit SideEffectTest(Kelto_UnitTestRegistry& xRegistry) : Kelto_UnitTest("Side: Effects", xRegistry) {}
    void Run() override
    {
        // The left side yields 0 and leaves 1, the right side yields 1 + 10 = 11, so the check
        // fails with 0 against 11. An argument evaluated again for the message would show other
        // values.
        KELTO_CHECK_EQUAL(m_iExpectedCalls++, ++m_iActualCalls + 10);
        // Now the left side yields 1 and the right side 2. They differ by 1.0, more than 0.5, so
        // this fails too and both counters end at 2.
        KELTO_CHECK_CLOSE(static_cast<float>(m_iExpectedCalls++), static_cast<float>(++m_iActualCalls), 0.5f);
    }
    int m_iExpectedCalls = 0;
    int m_iActualCalls = 0;
};
} // namespace

TEST(KeltoUnitTest, FailedComparisonShowsTheValuesItComparedAndEvaluatesOnce)
{
    Kelto_UnitTestRegistry xRegistry;
    SideEffectTest xTest(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
    ASSERT_EQ(xRun.asFailures.size(), 2u) << xRun.sOutput;
    EXPECT_NE(xRun.asFailures[0].find("expected 0 but was: 11"), std::string::npos) << xRun.asFailures[0];
    EXPECT_NE(xRun.asFailures[1].find("expected 1.000000 [0x3f800000] but was: 2.000000"), std::string::npos)
        << xRun.asFailures[1];
    EXPECT_EQ(xTest.m_iExpectedCalls, 2);
    EXPECT_EQ(xTest.m_iActualCalls, 2);
}

namespace
{
class ResultWatchingTest : public Kelto_UnitTest
{
public:
    explicit ResultWatchingTest(Kelto_UnitTestRegistry& xRegistry) : Kelto_UnitTest("Result: Watch", xRegistry) {}
    // GetResult is read from inside Run, the one moment at which the caller's result should be
    // visible.
    void Run() override { m_pxSeenDuringRun = GetResult(); }
    Kelto_UnitTestResult* m_pxSeenDuringRun = nullptr;
};
} // namespace

TEST(KeltoUnitTest, ResultIsSetOnlyDuringRun)
{
    Kelto_UnitTestRegistry xRegistry;
    ResultWatchingTest xTest(xRegistry);
    EXPECT_EQ(xTest.GetResult(), nullptr);
    Kelto_UnitTestResult xResult;
    // Called directly instead of through a registry, so the address of the result is known and can
    // be compared.
    xTest.RunTest(&xResult);
    EXPECT_EQ(xTest.m_pxSeenDuringRun, &xResult);
    EXPECT_EQ(xTest.GetResult(), nullptr);
}

TEST(KeltoUnitTest, FailedCheckWithoutADebuggerReportsAndGoesOn)
{
    // A trap without a tracer would end the process; the child must live on past the check.
    const pid_t iChild = fork();
    ASSERT_NE(iChild, -1);
    if (iChild == 0)
    {
        Kelto_UnitTestRegistry xRegistry;
        FailingConditionTest xTest(xRegistry);
        Kelto_UnitTestResult xResult;
        xRegistry.RunAllTests(&xResult);
        // _exit leaves without running the exit handlers or flushing the output buffers copied
        // from the parent by fork. The code 42 stands for one counted failure, and a wrong count
        // gives 1.
        _exit(xResult.GetFailureCount() == 1 ? 42 : 1);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    // The exit status has a meaning only after a normal exit, so this must hold before it is read.
    // A child ended by a trap shows its signal here.
    ASSERT_TRUE(WIFEXITED(iStatus)) << "the child ended by signal " << (WIFSIGNALED(iStatus) ? WTERMSIG(iStatus) : 0);
    EXPECT_EQ(WEXITSTATUS(iStatus), 42);
}

// The program seeds the global generator before the built-in tests run.
static void SeedAsTheProgramDoes()
{
    // The process id varies from run to run, so the built-in tests have to pass whatever the seed
    // is.
    Kelto_Random::SetSeed(static_cast<u32>(getpid()));
}

// The program's own run: every built-in test is registered and passes here.
TEST(KeltoUnitTest, EveryBuiltInTestPasses)
{
    SeedAsTheProgramDoes();
    u32 uNumTests = 0;
    for (Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().GetHead(); pxTest; pxTest = pxTest->GetNext())
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(*pxTest);
        EXPECT_TRUE(xRun.Passed()) << pxTest->GetName().GetString() << ":\n" << xRun.sOutput;
        ++uNumTests;
    }
    // Named one by one because the loop above would also be content with an empty registry.
    const char* const aszExpected[] = {
        "SixtyFourBit: SizeTests",     "SixtyFourBit: OverflowTests", "SixtyFourBit: Min_Max_Tests",
        "SixtyFourBit: ClampToRange",  "SixtyFourBit: Sort",          "BitPacker: GeneralTests",
        "BitUnpacker: GeneralTests",   "FixedArray: GeneralTests",    "HeapArray: GeneralTests",
        "TemplateTree: GeneralTests",  "TemplateTreeCompFunc: GeneralTests", "Kelto_StringUtil: GeneralTests",
    };
    for (const char* szName : aszExpected)
        EXPECT_NE(Kelto_GetUnitTestRegistry().Find(szName), nullptr) << szName;
    // A lower bound, so adding built-in tests needs no change here.
    EXPECT_GE(uNumTests, KELTO_ARRAY_SIZE(aszExpected));
}

TEST(KeltoUnitTest, TestsOfOneFileRunInReverseDeclarationOrder)
{
    std::vector<std::string> asNames;
    // Within one source file, objects at namespace scope are initialised in the order of their
    // definitions. Registration at the head then turns that order round, so the last test declared
    // comes first.
    for (Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().GetHead(); pxTest; pxTest = pxTest->GetNext())
        if (std::string(pxTest->GetName().GetString()).rfind("SixtyFourBit: ", 0) == 0)
            asNames.push_back(pxTest->GetName().GetString());
    EXPECT_EQ(asNames, (std::vector<std::string>{"SixtyFourBit: Sort", "SixtyFourBit: ClampToRange",
                                                 "SixtyFourBit: Min_Max_Tests", "SixtyFourBit: OverflowTests",
                                                 "SixtyFourBit: SizeTests"}));
}

TEST(KeltoUnitTest, RunAllUnitTestsWritesTheWholeRun)
{
    SeedAsTheProgramDoes();
    // Has to exist before the run, as the text compared below is read from it.
    Kelto_TestAssertCapture xCapture;
    Kelto_RunAllUnitTests();
    const std::string sOutput = xCapture.DebugOutput();
    // Counted from the registry, so the expected text follows when tests are added.
    u32 uNumTests = 0;
    for (Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().GetHead(); pxTest; pxTest = pxTest->GetNext())
        ++uNumTests;
    EXPECT_EQ(sOutput, "Started running unit tests.\nFinished running " + std::to_string(uNumTests) +
                           " unit tests.\nThere were no test failures\n");
    EXPECT_EQ(xCapture.Count(), 0u);
}

// The server runs the built-in tests at every start under heap settings that keep freed memory
// with the process: the heap tests' 5 MiB (a 2 MiB page and a 3 MiB fixed heap, every byte filled
// on allocation and release) stayed resident for the whole run, unless the run gives it back.
TEST(KeltoUnitTest, RunAllUnitTestsGivesTheMemoryItsTestsFreedBackToTheSystem)
{
    // The server's settings (the address sanitizer's allocator, which keeps freed blocks a while
    // of its own accord, ignores them).
    Platform_MemoryConfigureHeap();
    SeedAsTheProgramDoes();
    Kelto_TestAssertCapture xCapture;
    // A first run settles what stays for good (statics made on first use, the allocator's tables);
    // what it freed goes before the run that is measured, whether or not the run gives it back.
    Kelto_RunAllUnitTests();
    // Called here by the test itself, so that memory left over from the first run cannot hide in
    // the starting figure and make the growth look smaller.
    Platform_MemoryReturnFreePages();
    const long lBefore = Kelto_TestResidentKB();
    // Without a real reading the difference below would mean nothing.
    ASSERT_GT(lBefore, 0);
    Kelto_RunAllUnitTests();
    const long lAfter = Kelto_TestResidentKB();
    // The limit of 2048 kB equals the 2 MiB page, and the comparison is strict. Either block
    // staying resident in full, 2048 or 3072 kB, is therefore enough to fail, while small changes
    // elsewhere in the process are let through.
    EXPECT_LT(lAfter - lBefore, 2048) << lBefore << " kB before the run, " << lAfter << " kB after it";
    EXPECT_EQ(xCapture.Count(), 0u);
}
