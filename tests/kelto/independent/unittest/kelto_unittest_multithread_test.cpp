// The mutex and semaphore built-in test: it can run more than once in one
// process, and a worker that cannot be started is reported, not waited for.

#include <gtest/gtest.h>

#include <atomic>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

namespace Plain
{
#include "kelto/independent/unittest/kelto_unittest_multithread.inl"
} // namespace Plain

// Thread starts fail from the given start on (counting from 1; 0: none fail).
namespace FailingThreadStart
{
static u32 s_uFirstFailingStart = 0;
static u32 s_uNumStarts = 0;
class Kelto_Thread_System
{
public:
    static bool CreateThread(const char* szName, Kelto_ThreadFunction pfnFunction, void* pArgument,
                             Kelto_MultiThread_StackSize eStackSize)
    {
        ++s_uNumStarts;
        if (s_uFirstFailingStart != 0 && s_uNumStarts >= s_uFirstFailingStart)
            return false;
        return ::Kelto_Thread_System::CreateThread(szName, pfnFunction, pArgument, eStackSize);
    }
};
#include "kelto/independent/unittest/kelto_unittest_multithread.inl"
} // namespace FailingThreadStart

TEST(KeltoUnitTestMultithread, RunsTwiceInOneProcessWithTheSameSum)
{
    Kelto_UnitTestRegistry xRegistry;
    Plain::Kelto_UnitTest_MutexAndSemaphore_Multithread xTest(xRegistry);
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
        EXPECT_TRUE(xRun.Passed()) << "run " << iRun << ":\n" << xRun.sOutput;
        EXPECT_EQ(Plain::g_iSum, 129) << "run " << iRun;
        EXPECT_EQ(Plain::g_uReadIndex, 10u);
        EXPECT_EQ(Plain::g_uNumWorkersReturned.load(), 4u);
        EXPECT_EQ(Plain::g_pxUnitTestMutex, nullptr);
        EXPECT_EQ(Plain::g_pxUnitTestSemaphore2, nullptr);
    }
    // The program's own test runs after it too.
    EXPECT_TRUE(Kelto_TestRunUnitTest("MutexAndSemaphore: Multithread").Passed());
}

TEST(KeltoUnitTestMultithread, AWorkerThatDoesNotStartIsReportedAndNotWaitedFor)
{
    struct Case
    {
        u32 uFirstFailingStart;
        s32 iFailures;
        u32 uWorkers;
        s32 iSum;
    };
    const Case axCases[] = {
        {3, 2, 2, 129}, // the third and fourth starts fail: two workers share the items
        {4, 1, 3, 129},
        {1, 5, 0, 0},   // no worker at all: nothing is handed over and the sum is wrong
    };
    for (const Case& xCase : axCases)
    {
        FailingThreadStart::s_uFirstFailingStart = xCase.uFirstFailingStart;
        FailingThreadStart::s_uNumStarts = 0;
        Kelto_UnitTestRegistry xRegistry;
        FailingThreadStart::Kelto_UnitTest_MutexAndSemaphore_Multithread xTest(xRegistry);
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
        EXPECT_TRUE(xRun.Reports("\"bThreadStarted\"")) << xRun.sOutput;
        EXPECT_EQ(xRun.iFailureCount, xCase.iFailures) << xRun.sOutput;
        EXPECT_EQ(FailingThreadStart::g_uNumWorkersReturned.load(), xCase.uWorkers);
        EXPECT_EQ(FailingThreadStart::g_iSum, xCase.iSum);
        EXPECT_EQ(FailingThreadStart::g_pxUnitTestSemaphore3, nullptr);
    }
    FailingThreadStart::s_uFirstFailingStart = 0;
}
