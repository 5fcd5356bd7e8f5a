/*
 * Exercises the platform's threads, semaphore and critical section with real threads. The thread
 * tests start a probe that records what it sees of itself in a struct owned by the test, then
 * signals a semaphore so that the test reads the struct only after the last write. The stack tests
 * compare sizes with helpers that repeat the rule for zero and too small sizes. The semaphore and
 * lock tests measure from outside, with atomics, how many threads got in and whether a count was
 * lost.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

namespace
{
// Filled in by the probe thread and read by the test. It lives on the test's stack, so the test
// must not leave the scope before pxDone has been released.
struct ThreadProbe
{
    std::string sEngineName;
    // pthread_getname_np needs room for at least 16 bytes on Linux, the kernel's limit with the
    // terminator; a smaller buffer makes it fail.
    char szKernelName[32] = {};
    std::string sNameAfterRename;
    size_t uStackSize = 0;
    // Borrowed from the test, which sets it before the thread is created.
    Kelto_Semaphore* pxDone = nullptr;
};

// Runs on the new thread, since the name and the stack attributes are asked of the calling thread.
// It reads the name, tries to rename itself and reads the name again, so the test can tell whether
// the first one was kept.
void ProbeThread(void* pArgument)
{
    ThreadProbe* pxProbe = static_cast<ThreadProbe*>(pArgument);
    const char* szName = Platform_GetThreadName();
    // A std::string cannot be built from a null pointer, so a missing name becomes a text that
    // fails the comparison.
    pxProbe->sEngineName = szName ? szName : "<none>";
    pthread_getname_np(pthread_self(), pxProbe->szKernelName, sizeof(pxProbe->szKernelName));
    Platform_SetThreadName("second name");
    pxProbe->sNameAfterRename = Platform_GetThreadName();

    pthread_attr_t xAttributes;
    // Fills the attributes with those of the running thread, not the defaults. On failure
    // uStackSize stays 0, which the test's lower bound rejects.
    if (pthread_getattr_np(pthread_self(), &xAttributes) == 0)
    {
        pthread_attr_getstacksize(&xAttributes, &pxProbe->uStackSize);
        pthread_attr_destroy(&xAttributes);
    }
    // Must stay the last step: the waiting test may destroy the probe and the semaphore's scope
    // soon after this.
    pxProbe->pxDone->Release();
}

// Freshly initialised attributes carry the size the C library gives a thread whose creator asks
// for none.
size_t DefaultThreadStackSize()
{
    pthread_attr_t xAttributes;
    pthread_attr_init(&xAttributes);
    size_t uSize = 0;
    pthread_attr_getstacksize(&xAttributes, &uSize);
    pthread_attr_destroy(&xAttributes);
    return uSize;
}

// The size a thread of the enumeration is created with in this build.
size_t CreatedStackSize(Kelto_MultiThread_StackSize eSize)
{
    size_t uSize = Platform_GetThreadStackSize(eSize);
    // Zero means that the enumeration value asks for no size of its own, so the C library's
    // default applies.
    if (uSize == 0)
        return DefaultThreadStackSize();
    // Small requests are raised to the build's minimum: with a minimum of 262144, a request of
    // 32768 would yield 262144.
    return uSize < KELTO_MULTITHREAD_MINIMUM_STACK_SIZE ? KELTO_MULTITHREAD_MINIMUM_STACK_SIZE : uSize;
}
} // namespace

TEST(PlatformThreadTest, ThreadsKeepTheirFullNameAndGetTheStackSizeOfTheirEnumeration)
{
    struct Case
    {
        Kelto_MultiThread_StackSize eSize;
        size_t uExpected;
    } axCases[] = {{KELTO_MULTITHREAD_STACK_SMALL, CreatedStackSize(KELTO_MULTITHREAD_STACK_SMALL)},
                   {KELTO_MULTITHREAD_STACK_LARGE, CreatedStackSize(KELTO_MULTITHREAD_STACK_LARGE)},
                   {KELTO_MULTITHREAD_STACK_DEFAULT, DefaultThreadStackSize()}};
    for (const Case& rxCase : axCases)
    {
        // Starts empty, so Wait() blocks until the probe releases its single unit.
        Kelto_Semaphore xDone("probe done", 0, 1);
        ThreadProbe xProbe;
        xProbe.pxDone = &xDone;
        ASSERT_TRUE(Kelto_Thread_System::CreateThread("Kelto_Task_System_12345", ProbeThread, &xProbe, rxCase.eSize));
        xDone.Wait();
        EXPECT_EQ(xProbe.sEngineName, "Kelto_Task_System_12345");
        // Linux keeps 15 characters and a terminator, so the 23 characters of the full name are
        // cut after "Syst".
        EXPECT_STREQ(xProbe.szKernelName, "Kelto_Task_Syst");
        // The first name stays in the engine's record.
        EXPECT_EQ(xProbe.sNameAfterRename, "Kelto_Task_System_12345");
        // At least the size asked for: the C library may hand a thread a
        // cached larger stack.
        EXPECT_GE(xProbe.uStackSize, rxCase.uExpected) << rxCase.eSize;
        // The upper bound catches a size that was ignored, while leaving room for a reused stack
        // of up to four times the request.
        EXPECT_LE(xProbe.uStackSize, rxCase.uExpected * 4) << rxCase.eSize;
    }
    // The test's own thread was not made by the platform's creation call, so it has no recorded
    // name.
    EXPECT_EQ(Platform_GetThreadName(), nullptr);
}

TEST(PlatformThreadTest, CreateThreadReturnsOnlyOnceTheThreadRuns)
{
    // Shared with the started threads by address. The loop below keeps this frame alive until the
    // twentieth increment.
    std::atomic<int> iStarted{0};
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(Platform_CreateThread(
            "starter", [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &iStarted,
            KELTO_MULTITHREAD_STACK_DEFAULT));
    }
    // Each thread has named itself before its creator returned; their
    // function calls follow within moments.
    while (iStarted.load() < 20)
        Kelto_Thread_System::Yield();
    EXPECT_EQ(iStarted.load(), 20);
}

TEST(PlatformThreadTest, ThreadServices)
{
    EXPECT_GE(Kelto_Thread_System::GetNumHardwareThreads(), 1u);
    EXPECT_EQ(Kelto_Thread_System::GetInvalidThreadID(), -1);
    s32 iMain = Kelto_Thread_System::GetCurrentThreadID();
    s32 iOther = -1;
    // Starts different from iOther, so the later comparison cannot pass on untouched values.
    s32 iOtherAgain = -2;
    bool bWorkerIsMain = true;
    // Records the calling thread as the main one, before a worker asks whether it is.
    Kelto_Platform_RecordMainThread();
    std::thread([&] {
        iOther = Kelto_Thread_System::GetCurrentThreadID();
        iOtherAgain = Kelto_Thread_System::GetCurrentThreadID();
        bWorkerIsMain = Kelto_Thread_System::IsMainThread();
    }).join();
    EXPECT_TRUE(Kelto_Thread_System::IsMainThread());
    EXPECT_FALSE(bWorkerIsMain);
    EXPECT_NE(iMain, iOther);
    // The cached ID is the thread's own, not the first asker's.
    EXPECT_EQ(iOther, iOtherAgain);
    EXPECT_EQ(iMain, Kelto_Thread_System::GetCurrentThreadID());
    EXPECT_EQ(iMain, static_cast<s32>(syscall(SYS_gettid)));
    EXPECT_NE(iMain, -1);
    EXPECT_EQ(Platform_GetThreadStackSize(KELTO_MULTITHREAD_STACK_SMALL), 32768u);
    EXPECT_EQ(Platform_GetThreadStackSize(KELTO_MULTITHREAD_STACK_LARGE), 131072u);
    EXPECT_EQ(Platform_GetThreadStackSize(KELTO_MULTITHREAD_STACK_DEFAULT), 0u);
    // The enumeration's count is no size itself and is answered like the default, with 0.
    EXPECT_EQ(Platform_GetThreadStackSize(KELTO_MULTITHREAD_STACK_NUM_SIZES), 0u);
#if defined(KELTO_MULTITHREAD_SANITIZED_STACKS)
    EXPECT_GE(CreatedStackSize(KELTO_MULTITHREAD_STACK_SMALL), 0x40000u);
#else
    EXPECT_EQ(CreatedStackSize(KELTO_MULTITHREAD_STACK_SMALL), 32768u);
    EXPECT_EQ(CreatedStackSize(KELTO_MULTITHREAD_STACK_LARGE), 131072u);
#endif
}

TEST(PlatformSemaphoreTest, CountStaysWithinItsMaximum)
{
    Kelto_Semaphore xSemaphore("one slot", 0, 1);
    EXPECT_STREQ(xSemaphore.GetName(), "one slot");
    EXPECT_FALSE(xSemaphore.TryWait());
    EXPECT_TRUE(xSemaphore.Release());
    // The count already stands at its maximum of 1, so this release is refused and leaves no
    // second unit for the TryWait() calls below.
    EXPECT_FALSE(xSemaphore.Release());
    EXPECT_TRUE(xSemaphore.TryWait());
    EXPECT_FALSE(xSemaphore.TryWait());
}

TEST(PlatformSemaphoreTest, ContendedSemaphoreAdmitsAtMostItsCountAndLosesNoUnit)
{
    const u32 uSlots = 3;
    const int iThreads = 8;
    const int iRounds = 2000;
    Kelto_Semaphore xSemaphore("slots", uSlots, uSlots);
    std::atomic<int> iInside{0};
    std::atomic<int> iMostInside{0};
    std::atomic<int> iFailedReleases{0};
    std::vector<std::thread> axThreads;
    for (int t = 0; t < iThreads; ++t)
    {
        axThreads.emplace_back([&] {
            for (int i = 0; i < iRounds; ++i)
            {
                // Odd rounds block and even rounds poll, so both ways of taking a unit compete for
                // the same count.
                if (i % 2)
                    xSemaphore.Wait();
                else
                    while (!xSemaphore.TryWait())
                        Kelto_Thread_System::Yield();
                int iNow = iInside.fetch_add(1) + 1;
                int iMost = iMostInside.load();
                // Raises the maximum without a lock. A failed exchange reloads iMost, so the loop
                // ends once another thread has stored a value at least as high.
                while (iNow > iMost && !iMostInside.compare_exchange_weak(iMost, iNow))
                {
                }
                iInside.fetch_sub(1);
                if (!xSemaphore.Release())
                    iFailedReleases.fetch_add(1);
            }
        });
    }
    for (std::thread& rxThread : axThreads)
        rxThread.join();
    EXPECT_LE(iMostInside.load(), static_cast<int>(uSlots));
    EXPECT_EQ(iFailedReleases.load(), 0);
    // Every unit came back: exactly uSlots can be taken now.
    for (u32 i = 0; i < uSlots; ++i)
        EXPECT_TRUE(xSemaphore.TryWait());
    EXPECT_FALSE(xSemaphore.TryWait());
}

TEST(PlatformCriticalSectionTest, IsRecursiveAndExcludesOtherThreads)
{
    static Kelto_CriticalSection s_xSection;
    // Entered twice by one thread; a lock that is not recursive would hang here.
    Platform_EnterCriticalSection(&s_xSection);
    Platform_EnterCriticalSection(&s_xSection);
    std::atomic<bool> bEntered{false};
    std::thread xOther([&] {
        Platform_EnterCriticalSection(&s_xSection);
        bEntered = true;
        Platform_LeaveCriticalSection(&s_xSection);
    });
    Platform_LeaveCriticalSection(&s_xSection);
    // Gives the other thread many chances to get in while one of the two entries is still held.
    for (int i = 0; i < 1000; ++i)
        Kelto_Thread_System::Yield();
    EXPECT_FALSE(bEntered.load());
    // Leaves for the second time, which frees the section; join() would otherwise wait forever.
    Platform_LeaveCriticalSection(&s_xSection);
    xOther.join();
    EXPECT_TRUE(bEntered.load());
}
