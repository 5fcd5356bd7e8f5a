/*
 * Starts detached POSIX threads, names them, and supplies the counting semaphore that the start
 * handshake itself relies on. Platform_CreateThread keeps a start record and a semaphore on its
 * own stack and blocks until the new thread has taken what it needs from them. A thread's name and
 * kernel ID are held per thread and need no lock, while the semaphore guards its count with a
 * mutex and a condition variable. The hardware thread count comes from the processor counting code
 * unless a test has set its own.
 */
#include "kelto/pc/core/kelto_platform_multithread.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platform_processors.h"

constinit thread_local s32 t_iKeltoThreadID = 0;

namespace
{
// Indexed by the stack-size enumeration, so the order must match it. The final 0 means no fixed
// size: the thread attributes are then left alone.
const u32 s_auStackSizes[KELTO_MULTITHREAD_STACK_NUM_SIZES] = {0x8000u, 0x20000u, 0u};

// Result of a wait that took a count, as the reports name it.
const u32 WAIT_OBJECT_0 = 0;

// The kernel keeps 15 characters of a thread's name plus the terminator.
const u32 KERNEL_THREAD_NAME_CHARS = 16;

// Each thread's own copy of the name it was first given; null for a thread
// never named (the main thread).
thread_local char* s_szThreadName = nullptr;

// Set and read on the thread that starts the task system.
u32 s_uHardwareThreadsForTest = 0;


// Lives on the creator's stack, and is valid only until the new thread releases pxStartSemaphore.
struct Kelto_ThreadStartRecord
{
    Kelto_Semaphore* pxStartSemaphore;
    Kelto_ThreadFunction pfnFunction;
    void* pArgument;
    const char* szName;
};

void* Platform_ThreadEntry(void* pRecord)
{
    Kelto_ThreadStartRecord* pxRecord = static_cast<Kelto_ThreadStartRecord*>(pRecord);
    // Must come before the Release: szName is the creator's pointer and may be gone once the
    // creator carries on.
    Platform_SetThreadName(pxRecord->szName);
    Kelto_ThreadFunction pfnFunction = pxRecord->pfnFunction;
    void* pArgument = pxRecord->pArgument;
    // From here on the creator may return and the record may vanish.
    pxRecord->pxStartSemaphore->Release();
    pfnFunction(pArgument);
    Platform_FreeThreadName();
    return nullptr;
}
} // namespace

u32 Platform_GetThreadStackSize(Kelto_MultiThread_StackSize eStackSize)
{
    if (static_cast<u32>(eStackSize) >= KELTO_MULTITHREAD_STACK_NUM_SIZES)
        return 0;
    return s_auStackSizes[eStackSize];
}

bool Platform_CreateThread(const char* szName, Kelto_ThreadFunction pfnFunction, void* pArgument,
                           Kelto_MultiThread_StackSize eStackSize)
{
    KELTO_ASSERT(eStackSize != KELTO_MULTITHREAD_STACK_NUM_SIZES,
                 "Invalid stack size enumeration passed to Platform_CreateThread");
    // An out-of-range size starts the thread with the default stack.
    u32 uStackSize = Platform_GetThreadStackSize(eStackSize);
    // A size of 0 is left out, since raising it would turn the process default into a small fixed
    // stack.
    if (uStackSize != 0 && uStackSize < KELTO_MULTITHREAD_MINIMUM_STACK_SIZE)
        uStackSize = KELTO_MULTITHREAD_MINIMUM_STACK_SIZE;

    Kelto_Semaphore xStartSemaphore("thread creation", 0, 1);
    Kelto_ThreadStartRecord xRecord = {&xStartSemaphore, pfnFunction, pArgument, szName};

    pthread_attr_t xAttributes;
    pthread_attr_init(&xAttributes);
    pthread_attr_setdetachstate(&xAttributes, PTHREAD_CREATE_DETACHED);
    if (uStackSize != 0)
        pthread_attr_setstacksize(&xAttributes, uStackSize);

    pthread_t xThread;
    int iError = pthread_create(&xThread, &xAttributes, Platform_ThreadEntry, &xRecord);
    pthread_attr_destroy(&xAttributes);

    // Only a success flag: the thread is detached, so its pthread_t is not kept. pthread_create
    // returns its error directly and does not report through errno.
    void* pThreadHandle = (iError == 0) ? reinterpret_cast<void*>(1) : nullptr;
    if (pThreadHandle)
        xStartSemaphore.Wait();
    else
        KELTO_ASSERT(pThreadHandle != NULL, "CreateThread failed");
    return pThreadHandle != nullptr;
}

void Platform_SetThreadName(const char* szName)
{
    if (!szName)
        return;
    // The kernel's copy is what debuggers and ps show; it is cut to 15 characters.
    char szKernelName[KERNEL_THREAD_NAME_CHARS];
    // strncpy writes no terminator when the name fills the space, so the next line adds it:
    // "AsynchronousLoader" becomes "AsynchronousLoa".
    std::strncpy(szKernelName, szName, KERNEL_THREAD_NAME_CHARS - 1);
    szKernelName[KERNEL_THREAD_NAME_CHARS - 1] = 0;
    pthread_setname_np(pthread_self(), szKernelName);

    // A later call changes the kernel's name but not this copy, so Platform_GetThreadName goes on
    // returning the first name.
    if (s_szThreadName)
        return;
    std::size_t uLength = std::strlen(szName);
    char* szCopy = KELTO_NEW char[uLength + 1];
    if (!szCopy)
        return;
    std::memcpy(szCopy, szName, uLength + 1);
    s_szThreadName = szCopy;
}

const char* Platform_GetThreadName()
{
    return s_szThreadName;
}

void Platform_FreeThreadName()
{
    delete[] s_szThreadName;
    // Cleared so that a second call deletes null, which does nothing, and a new name can be
    // stored.
    s_szThreadName = nullptr;
}

void Platform_ExitThread()
{
    // pthread_exit does not return to Platform_ThreadEntry, so the name has to be freed here as
    // well.
    Platform_FreeThreadName();
    pthread_exit(nullptr);
}

u32 Platform_GetNumHardwareThreads()
{
    if (s_uHardwareThreadsForTest != 0)
        return s_uHardwareThreadsForTest;
    // What the process may run on, not what the machine has: the task system starts a
    // worker per thread counted here, and workers beyond the usable CPUs only queue.
    return Platform_CountProcessProcessors();
}

void Platform_SetNumHardwareThreadsForTest(u32 uCount)
{
    s_uHardwareThreadsForTest = uCount;
}

s32 Platform_GetInvalidThreadID()
{
    return -1;
}

bool Kelto_Thread_System::CreateThread(const char* szName, Kelto_ThreadFunction pfnFunction, void* pArgument,
                                       Kelto_MultiThread_StackSize eStackSize)
{
    return Platform_CreateThread(szName, pfnFunction, pArgument, eStackSize);
}

u32 Kelto_Thread_System::GetNumHardwareThreads()
{
    return Platform_GetNumHardwareThreads();
}

s32 Kelto_Thread_System::FetchCurrentThreadID()
{
    // Filling the thread-local value lets later GetCurrentThreadID calls skip the system call.
    t_iKeltoThreadID = static_cast<s32>(syscall(SYS_gettid));
    return t_iKeltoThreadID;
}

bool Kelto_Thread_System::IsMainThread()
{
    return Kelto_Core::IsMainThread();
}

void Kelto_Thread_System::Yield()
{
    sched_yield();
}

void Kelto_Thread_System::Sleep(float fSeconds, bool)
{
    // Written as a negated test so that NaN returns here too, along with zero and negative times.
    if (!(fSeconds > 0.0f))
        return;
    // Whole milliseconds, fractions dropped: 1.5 s gives 1500, then 1 s and 500000000 ns, while
    // 0.0005 s gives 0.
    u64 uMilliseconds = static_cast<u64>(fSeconds * 1000.0f);
    timespec xTime;
    xTime.tv_sec = static_cast<time_t>(uMilliseconds / 1000u);
    xTime.tv_nsec = static_cast<long>((uMilliseconds % 1000u) * 1000000u);
    // nanosleep writes the time left back into xTime, so a signal resumes the sleep instead of
    // restarting it.
    while (nanosleep(&xTime, &xTime) != 0 && errno == EINTR)
    {
    }
}

Kelto_Semaphore::Kelto_Semaphore(const char* szName, u32 uInitialCount, u32 uMaximumCount)
    : m_uCount(uInitialCount), m_uMaximumCount(uMaximumCount), m_szName(szName)
{
    pthread_mutex_init(&m_xMutex, nullptr);
    pthread_condattr_t xAttributes;
    pthread_condattr_init(&xAttributes);
    pthread_condattr_setclock(&xAttributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_xCondition, &xAttributes);
    pthread_condattr_destroy(&xAttributes);
}

Kelto_Semaphore::~Kelto_Semaphore()
{
    pthread_cond_destroy(&m_xCondition);
    pthread_mutex_destroy(&m_xMutex);
}

void Kelto_Semaphore::Wait()
{
    pthread_mutex_lock(&m_xMutex);
    u32 uRet = WAIT_OBJECT_0;
    // Tested again after every wake: wakes can be spurious, and another thread may take the count
    // first. An error from the wait leaves the loop with the count untouched.
    while (m_uCount == 0)
    {
        uRet = static_cast<u32>(pthread_cond_wait(&m_xCondition, &m_xMutex));
        if (uRet != WAIT_OBJECT_0)
            break;
    }
    if (uRet == WAIT_OBJECT_0)
        --m_uCount;
    pthread_mutex_unlock(&m_xMutex);
    KELTO_ASSERTF(uRet == WAIT_OBJECT_0, "Unexpected return value 0x%08x from WaitforSingleObject() in semaphore %s", uRet,
                  m_szName);
}

bool Kelto_Semaphore::TryWait()
{
    pthread_mutex_lock(&m_xMutex);
    bool bTaken = m_uCount > 0;
    if (bTaken)
        --m_uCount;
    pthread_mutex_unlock(&m_xMutex);
    return bTaken;
}

// At the maximum the count stays as it is and the result is false: with (0, 1), a second Release
// without a Wait between returns false.
bool Kelto_Semaphore::Release()
{
    pthread_mutex_lock(&m_xMutex);
    bool bReleased = m_uCount < m_uMaximumCount;
    if (bReleased)
    {
        ++m_uCount;
        // Signalled with the mutex held, so a waiter cannot return from Wait, and perhaps destroy
        // the semaphore, before this thread unlocks.
        pthread_cond_signal(&m_xCondition);
    }
    pthread_mutex_unlock(&m_xMutex);
    return bReleased;
}
