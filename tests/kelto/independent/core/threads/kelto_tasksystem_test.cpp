/*
 * Checks the task system: range tasks split into chunks, function tasks, a task stack that serves
 * pushed items, the lock-free pipe, and clean start and stop. The fixture keeps one system with
 * three workers for its whole suite, and tests switch it between threaded and inline running. A
 * task is started, then waited for; the starting thread takes a share of the chunks while it
 * waits. Callbacks run on several threads at once, so they record through atomics or write to
 * elements no other chunk touches.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_lockfreepipe.h"
#include "kelto/independent/core/threads/kelto_taskstack.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

namespace
{
class TaskSystemTest : public ::testing::Test
{
protected:
    // Three workers beside the starter, however few CPUs the run is given.
    static void SetUpTestSuite()
    {
        // Has to come before Initialise, which starts the workers according to this count.
        Platform_SetNumHardwareThreadsForTest(4);
        Kelto_Task_System::Initialise();
    }
    static void TearDownTestSuite()
    {
        Kelto_Task_System::Shutdown();
        Platform_SetNumHardwareThreadsForTest(0);
    }
    // Several tests leave the system in single-threaded mode, so the shared switch is put back on
    // both sides of each test.
    void SetUp() override { Kelto_Task_System::SetMultithreaded(true); }
    void TearDown() override { Kelto_Task_System::SetMultithreaded(true); }
};

// Records chunks by their first item: the array covers first items below 64, while the totals
// cover chunks of any position.
struct ChunkLog
{
    std::atomic<int> m_aiCalls[64] = {};
    std::atomic<u32> m_uItems{0};
    std::atomic<u32> m_uLastTotal{0};
};

void LogChunk(u32 uFirst, u32 uCount, u32 uTotal, void* pData)
{
    ChunkLog* pxLog = static_cast<ChunkLog*>(pData);
    // Packs two facts into one number: a call adds 1 and each item adds 100. A chunk of 4 run once
    // gives 401, run twice 802. Ranges of 1000 items are logged too, so the index needs the bound.
    if (uFirst < 64)
        pxLog->m_aiCalls[uFirst].fetch_add(static_cast<int>(uCount) * 100 + 1);
    pxLog->m_uItems.fetch_add(uCount);
    pxLog->m_uLastTotal.store(uTotal);
}

struct Squares
{
    std::vector<u64> m_auOut;
};

// Each item writes its own element, so chunks on different threads need no lock. The output must
// already have its full size.
void SquareChunk(u32 uFirst, u32 uCount, u32, void* pData)
{
    Squares* pxSquares = static_cast<Squares*>(pData);
    for (u32 i = uFirst; i < uFirst + uCount; ++i)
        pxSquares->m_auOut[i] = static_cast<u64>(i) * i + 7;
}

std::atomic<int> s_iFunctionRuns{0};
void CountFunctionRun()
{
    s_iFunctionRuns.fetch_add(1);
}
} // namespace

TEST_F(TaskSystemTest, RangeTaskRunsEachChunkExactlyOnce)
{
    for (bool bMultithreaded : {true, false})
    {
        Kelto_Task_System::SetMultithreaded(bMultithreaded);
        ChunkLog xLog;
        // Ten items in chunks of 4 make chunks starting at 0, 4 and 8, the last with 2 items,
        // hence 201 below.
        Kelto_Task_Range xTask(10, 4, LogChunk, &xLog);
        xTask.Start();
        xTask.WaitForCompletion();
        EXPECT_TRUE(xTask.IsFinished());
        EXPECT_EQ(401, xLog.m_aiCalls[0].load());
        EXPECT_EQ(401, xLog.m_aiCalls[4].load());
        EXPECT_EQ(201, xLog.m_aiCalls[8].load());
        EXPECT_EQ(10u, xLog.m_uItems.load());
        EXPECT_EQ(10u, xLog.m_uLastTotal.load());

        // The same task can run again after its wait.
        xTask.Start();
        xTask.WaitForCompletion();
        // The log is not cleared between the runs, so both chunk marks and item count double.
        EXPECT_EQ(802, xLog.m_aiCalls[0].load());
        EXPECT_EQ(20u, xLog.m_uItems.load());
    }
}

TEST_F(TaskSystemTest, SplitAndWaitGivesTheSameResultSingleAndMultiThreaded)
{
    const u32 uItems = 100000;
    Squares xMulti, xSingle;
    xMulti.m_auOut.assign(uItems, 0);
    xSingle.m_auOut.assign(uItems, 0);

    Kelto_Task_System::SetMultithreaded(true);
    {
        Kelto_Task_Range xTask(uItems, 1, SquareChunk, &xMulti);
        // Reusing one task over several frames also checks that a finished run leaves nothing
        // behind that disturbs the next.
        for (int iFrame = 0; iFrame < 3; ++iFrame)
        {
            xTask.Start();
            xTask.WaitForCompletion();
        }
    }
    Kelto_Task_System::SetMultithreaded(false);
    {
        Kelto_Task_Range xTask(uItems, 1, SquareChunk, &xSingle);
        xTask.Start();
        // Run inline: already done when Start returns.
        EXPECT_TRUE(xTask.IsFinished());
        xTask.WaitForCompletion();
    }
    EXPECT_EQ(xSingle.m_auOut, xMulti.m_auOut);
    // The last value is 99999 * 99999 + 7 = 9999800008, which does not fit in 32 bits, so the sum
    // must be formed in u64.
    EXPECT_EQ(static_cast<u64>(uItems - 1) * (uItems - 1) + 7, xMulti.m_auOut.back());
}

TEST_F(TaskSystemTest, EmptyRangeAndEarlyDestruction)
{
    ChunkLog xLog;
    {
        // No items means no call of LogChunk, yet the task must still reach the finished state or
        // the wait would hang.
        Kelto_Task_Range xEmpty(0, 4, LogChunk, &xLog);
        xEmpty.Start();
        xEmpty.WaitForCompletion();
        EXPECT_TRUE(xEmpty.IsFinished());
    }
    EXPECT_EQ(0u, xLog.m_uItems.load());

    // Destroyed right after Start: unclaimed chunks are skipped, no piece outlives the task.
    for (int i = 0; i < 50; ++i)
    {
        Kelto_Task_Range xTask(1000, 1, LogChunk, &xLog);
        xTask.Start();
    }
    // How many chunks were claimed before the destructor came is a matter of timing, so only the
    // upper bound can be checked.
    EXPECT_LE(xLog.m_uItems.load(), 50u * 1000u);
}

// Counts the threads that ran it: each piece handed to a worker is one more.
class CountedRange : public Kelto_Task_Range
{
public:
    CountedRange(u32 uItems, ChunkLog* pxLog) : Kelto_Task_Range(uItems, 1, LogChunk, pxLog) {}
    // Counts the entry, then lets the base class claim chunks. The counters are members of the
    // derived class and are destroyed before the base destructor runs, so a test has to wait for
    // completion before the object goes.
    void Run() override
    {
        m_iRuns.fetch_add(1);
        if (std::this_thread::get_id() != m_xStarter)
            m_iWorkerRuns.fetch_add(1);
        Kelto_Task_Range::Run();
    }
    // Taken at construction, so the thread that makes the object must also be the one that starts
    // it.
    std::thread::id m_xStarter = std::this_thread::get_id();
    std::atomic<int> m_iRuns{0};
    std::atomic<int> m_iWorkerRuns{0};
};

TEST_F(TaskSystemTest, WorkersAreWokenOnlyForWorkThereIs)
{
    const u32 uWorkers = Kelto_Task_System::GetNumWorkerThreads();
    ASSERT_GE(uWorkers, 3u) << "needs three workers";
    // The starter takes one share when it waits, so a piece goes out only for each chunk
    // beyond the first; with at most one chunk Start itself finishes the task.
    struct Case
    {
        u32 uItems;
        bool bFinishedByStart;
        u32 uMostWorkerRuns;
        u32 uPiecesPerStart;
    } axCases[] = {{0, true, 0, 0}, {1, true, 0, 0}, {2, false, 1, 1}, {3, false, 2, 2}, {1000, false, uWorkers, uWorkers}};
    for (const Case& rxCase : axCases)
    {
        ChunkLog xLog;
        CountedRange xTask(rxCase.uItems, &xLog);
        for (int iFrame = 0; iFrame < 20; ++iFrame)
        {
            // Both counters run on across the 20 frames, so each frame compares against its own
            // starting values.
            const int iBefore = xTask.m_iWorkerRuns.load();
            const u64 uHandedOutBefore = Kelto_Task_System::GetNumPiecesHandedOut();
            xTask.Start();
            EXPECT_EQ(Kelto_Task_System::GetNumPiecesHandedOut() - uHandedOutBefore, rxCase.uPiecesPerStart) << rxCase.uItems;
            if (rxCase.bFinishedByStart)
            {
                EXPECT_TRUE(xTask.IsFinished()) << rxCase.uItems;
            }
            xTask.WaitForCompletion();
            // An upper bound, because the starter may finish the chunks before a woken worker gets
            // to run its piece.
            EXPECT_LE(static_cast<u32>(xTask.m_iWorkerRuns.load() - iBefore), rxCase.uMostWorkerRuns) << rxCase.uItems;
        }
        EXPECT_EQ(20u * rxCase.uItems, xLog.m_uItems.load()) << rxCase.uItems;
        if (rxCase.bFinishedByStart)
        {
            // With at most one chunk, Start calls Run itself on the starting thread, once per
            // frame and even for the empty range: 20 runs, none on a worker.
            EXPECT_EQ(0, xTask.m_iWorkerRuns.load()) << rxCase.uItems;
            EXPECT_EQ(20, xTask.m_iRuns.load()) << rxCase.uItems;
        }
    }
}

TEST_F(TaskSystemTest, FunctionTaskRunsOnceAndRestartOnlyWaits)
{
    // Repeated 200 times because a worker and the second Start race for the same function, and a
    // double run would show only now and then.
    for (int i = 0; i < 200; ++i)
    {
        s_iFunctionRuns.store(0);
        Kelto_Task_Function xTask(CountFunctionRun);
        xTask.Start();
        // A second Start while pieces are outstanding completes it instead.
        xTask.Start();
        xTask.WaitForCompletion();
        EXPECT_EQ(1, s_iFunctionRuns.load());
    }
    Kelto_Task_System::RunTask(nullptr); // reported, nothing happens
}

namespace
{
struct StackItems
{
    std::atomic<u32> m_uSum{0};
    std::atomic<u32> m_uCount{0};
};
// ServeItem receives the item and no user data, so the current record has to be reached through
// this pointer.
StackItems* s_pxStackItems = nullptr;
void ServeItem(void* pItem)
{
    // The sum is added before the count, so once the count reads 500 every item is in the sum. The
    // pointer is a number in disguise and is not dereferenced.
    s_pxStackItems->m_uSum.fetch_add(static_cast<u32>(reinterpret_cast<std::uintptr_t>(pItem)));
    s_pxStackItems->m_uCount.fetch_add(1);
}
} // namespace

TEST_F(TaskSystemTest, TaskStackServesEveryItemAndRunsOtherTasksInline)
{
    for (bool bMultithreaded : {true, false})
    {
        Kelto_Task_System::SetMultithreaded(bMultithreaded);
        StackItems xItems;
        s_pxStackItems = &xItems;
        u32 uExpectedSum = 0;
        {
            Kelto_Task_Stack xStack(8, ServeItem);
            EXPECT_EQ(8u, xStack.GetCapacity());
            // Starts at 1 so that no item is a null pointer. The ring holds 8, so 500 pushes
            // depend on items being served meanwhile.
            for (u32 i = 1; i <= 500; ++i)
            {
                if (i % 2)
                    xStack.Push(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
                else
                    while (!xStack.TryPush(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i))))
                        std::this_thread::yield();
                uExpectedSum += i;
            }
            // While the stack exists another task runs on this thread.
            ChunkLog xLog;
            Kelto_Task_Range xTask(10, 4, LogChunk, &xLog);
            xTask.Start();
            // Checked before any wait: Start itself must have run the three chunks here.
            EXPECT_TRUE(xTask.IsFinished());
            EXPECT_EQ(10u, xLog.m_uItems.load());

            // Waits for the items while the stack still exists, so the sums below do not depend on
            // what its destructor does with unserved ones.
            while (xItems.m_uCount.load() < 500)
                std::this_thread::yield();
        }
        EXPECT_EQ(uExpectedSum, xItems.m_uSum.load());
        // Cleared after the stack is gone, since ServeItem dereferences this pointer for as long
        // as items are served.
        s_pxStackItems = nullptr;
    }
}

TEST(Kelto_LockFreePipe, CapacityAndEveryPointerOnceAcrossThreads)
{
    // The capacity is rounded up to a power of two and is at least 16: 1 gives 16, 64 stays, 65
    // gives 128.
    EXPECT_EQ(16u, Kelto_LockFreePipe(1).GetCapacity());
    EXPECT_EQ(64u, Kelto_LockFreePipe(64).GetCapacity());
    EXPECT_EQ(128u, Kelto_LockFreePipe(65).GetCapacity());

    Kelto_LockFreePipe xPipe(16);
    const std::uintptr_t uPerProducer = 20000;
    // Values are pushed plus 1 so that none is null, and the index takes the 1 off again: the
    // first of producer 2 travels as 40001 and counts in place 40000. Three consumers pop 20000
    // each, as many as are pushed, so no Pop is left waiting.
    std::vector<std::atomic<int>> aiSeen(3 * uPerProducer);
    std::vector<std::thread> axThreads;
    for (std::uintptr_t p = 0; p < 3; ++p)
        axThreads.emplace_back([&, p] {
            for (std::uintptr_t i = 0; i < uPerProducer; ++i)
                xPipe.Push(reinterpret_cast<void*>(p * uPerProducer + i + 1));
        });
    for (int c = 0; c < 3; ++c)
        axThreads.emplace_back([&] {
            for (std::uintptr_t i = 0; i < uPerProducer; ++i)
                aiSeen[reinterpret_cast<std::uintptr_t>(xPipe.Pop()) - 1].fetch_add(1);
        });
    for (std::thread& x : axThreads)
        x.join();
    for (size_t i = 0; i < aiSeen.size(); ++i)
        ASSERT_EQ(1, aiSeen[i].load()) << i;
}

// Stands outside the fixture, which would already have the system running; here each round starts
// and stops it and compares the allocated bytes before and after.
TEST(TaskSystemShutdownTest, NoMemoryOfAWorkerOutlivesShutdown)
{
    // The leak report follows shutdown at once: a worker that signals its end
    // before freeing its own name is reported as a leak now and then.
    for (int i = 0; i < 20; ++i)
    {
        const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
        Kelto_Task_System::Initialise();
        Kelto_Task_System::Shutdown();
        ASSERT_EQ(uBefore, Kelto_MemoryManagement_GetCurrentBytes()) << "start and stop " << i;
    }
}
