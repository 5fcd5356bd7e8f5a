// The mutex and semaphore checks. Included at namespace scope after
// kelto_unittest.h and kelto_multithread.h, by the program and by GoogleTests
// that run the same checks against a broken variant (a thread start that
// fails, for one).
//
// The test's thread hands ten primes one by one to four workers, which add
// them into a shared sum under the mutex. Only the test's thread checks.

static Kelto_Mutex* g_pxUnitTestMutex = nullptr;
// One unit per item made available to the workers.
static Kelto_Semaphore* g_pxUnitTestSemaphore = nullptr;
// One unit per worker that has finished.
static Kelto_Semaphore* g_pxUnitTestSemaphore2 = nullptr;
// One unit per worker that has started.
static Kelto_Semaphore* g_pxUnitTestSemaphore3 = nullptr;
static std::atomic<bool> g_bKeepRunning(true);
static const u32 uUNITTEST_NUM_ITEMS = 10;
static const u32 uUNITTEST_NUM_WORKERS = 4;
static s32 g_aiData[uUNITTEST_NUM_ITEMS];
static u32 g_uNumWritten = 0;
static u32 g_uReadIndex = 0;
static s32 g_iSum = 0;
// Counted after a worker's last touch of the mutex and semaphores: until every
// started worker is counted, one may still be inside Release.
static std::atomic<u32> g_uNumWorkersReturned(0);

inline void UnitTestWorker(void*)
{
    g_pxUnitTestSemaphore3->Release();
    while (g_bKeepRunning)
    {
        g_pxUnitTestSemaphore->Wait();
        if (!g_bKeepRunning)
            break;
        g_pxUnitTestMutex->Lock();
        if (!(g_uReadIndex < g_uNumWritten))
        {
            g_bKeepRunning = false;
            g_pxUnitTestMutex->Unlock();
            break;
        }
        g_iSum += g_aiData[g_uReadIndex];
        ++g_uReadIndex;
        if (g_uReadIndex == uUNITTEST_NUM_ITEMS)
            g_bKeepRunning = false;
        g_pxUnitTestMutex->Unlock();
    }
    g_pxUnitTestSemaphore2->Release();
    g_uNumWorkersReturned.fetch_add(1);
    g_uNumWorkersReturned.notify_all();
}

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_MutexAndSemaphore_Multithread, "MutexAndSemaphore: Multithread");

inline void Kelto_UnitTest_MutexAndSemaphore_Multithread::Run()
{
    // Every run starts the protocol afresh.
    g_bKeepRunning = true;
    g_uNumWritten = 0;
    g_uReadIndex = 0;
    g_iSum = 0;
    g_uNumWorkersReturned = 0;

    g_pxUnitTestMutex = KELTO_NEW Kelto_Mutex;
    g_pxUnitTestSemaphore = KELTO_NEW Kelto_Semaphore("unittest_semaphore", 0, 256);
    g_pxUnitTestSemaphore2 = KELTO_NEW Kelto_Semaphore("unittest_semaphore2", 0, 256);
    g_pxUnitTestSemaphore3 = KELTO_NEW Kelto_Semaphore("unittest_semaphore3", 0, 256);
    if (!g_pxUnitTestMutex || !g_pxUnitTestSemaphore || !g_pxUnitTestSemaphore2 || !g_pxUnitTestSemaphore3)
    {
        KELTO_CHECK(g_pxUnitTestMutex && g_pxUnitTestSemaphore && g_pxUnitTestSemaphore2 && g_pxUnitTestSemaphore3);
        delete g_pxUnitTestMutex;
        delete g_pxUnitTestSemaphore;
        delete g_pxUnitTestSemaphore2;
        delete g_pxUnitTestSemaphore3;
        g_pxUnitTestMutex = nullptr;
        g_pxUnitTestSemaphore = g_pxUnitTestSemaphore2 = g_pxUnitTestSemaphore3 = nullptr;
        return;
    }

    const s32 aiPrimes[uUNITTEST_NUM_ITEMS] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29};
    s32 iExpectedSum = 0;
    for (u32 i = 0; i < uUNITTEST_NUM_ITEMS; ++i)
        iExpectedSum += aiPrimes[i];

    // A worker that did not start will never signal: only the started ones are waited for.
    u32 uNumStarted = 0;
    for (u32 i = 0; i < uUNITTEST_NUM_WORKERS; ++i)
    {
        const bool bThreadStarted = Kelto_Thread_System::CreateThread("unittest_worker", UnitTestWorker, nullptr,
                                                                      KELTO_MULTITHREAD_STACK_DEFAULT);
        KELTO_CHECK(bThreadStarted);
        if (!bThreadStarted)
            continue;
        ++uNumStarted;
        g_pxUnitTestSemaphore3->Wait();
    }

    KELTO_CHECK(!g_pxUnitTestSemaphore2->TryWait());

    if (uNumStarted > 0)
    {
        for (u32 i = 0; i < uUNITTEST_NUM_ITEMS; ++i)
        {
            g_pxUnitTestMutex->Lock();
            g_aiData[i] = aiPrimes[i];
            ++g_uNumWritten;
            g_pxUnitTestSemaphore->Release();
            g_pxUnitTestMutex->Unlock();
        }

        // The worker that takes the last item finishes; the others wait for a wake-up.
        g_pxUnitTestSemaphore2->Wait();
        for (u32 i = 1; i < uNumStarted; ++i)
            g_pxUnitTestSemaphore->Release();
        for (u32 i = 1; i < uNumStarted; ++i)
            g_pxUnitTestSemaphore2->Wait();
    }

    for (u32 uReturned = g_uNumWorkersReturned.load(); uReturned < uNumStarted;
         uReturned = g_uNumWorkersReturned.load())
        g_uNumWorkersReturned.wait(uReturned);

    delete g_pxUnitTestMutex;
    g_pxUnitTestMutex = nullptr;
    delete g_pxUnitTestSemaphore;
    g_pxUnitTestSemaphore = nullptr;
    delete g_pxUnitTestSemaphore2;
    g_pxUnitTestSemaphore2 = nullptr;
    delete g_pxUnitTestSemaphore3;
    g_pxUnitTestSemaphore3 = nullptr;

    KELTO_CHECK(g_iSum == iExpectedSum);
}
