#include "kelto/independent/core/threads/kelto_threadsupport.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The kernel keeps 15 characters of a thread name; the whole name lives here.
thread_local char t_szThreadName[64] = "";

struct ThreadStart
{
    Kelto_LocalThreads::ThreadFunction m_pfFunction;
    void* m_pArg;
    char m_szName[64];
    Kelto_LocalSemaphore* m_pxStarted;
};

void* ThreadEntry(void* pArg)
{
    ThreadStart* pxStart = static_cast<ThreadStart*>(pArg);
    Kelto_LocalThreads::ThreadFunction pfFunction = pxStart->m_pfFunction;
    void* pUserArg = pxStart->m_pArg;
    std::memcpy(t_szThreadName, pxStart->m_szName, sizeof(t_szThreadName));

    char szKernelName[16];
    std::strncpy(szKernelName, t_szThreadName, sizeof(szKernelName) - 1);
    szKernelName[sizeof(szKernelName) - 1] = 0;
    pthread_setname_np(pthread_self(), szKernelName);

    // After this the creator may free the start record.
    pxStart->m_pxStarted->Release();
    pfFunction(pUserArg);
    return nullptr;
}
} // namespace

Kelto_LocalThreadID Kelto_LocalThreads::GetCurrentThreadID()
{
    // Asked on every lock and unlock; the kernel is asked once per thread.
    thread_local Kelto_LocalThreadID t_xThreadID = static_cast<Kelto_LocalThreadID>(syscall(SYS_gettid));
    return t_xThreadID;
}

u_int Kelto_LocalThreads::GetNumHardwareThreads()
{
    long iCount = sysconf(_SC_NPROCESSORS_ONLN);
    return iCount > 0 ? static_cast<u_int>(iCount) : 1u;
}

const char* Kelto_LocalThreads::GetCurrentThreadName()
{
    return t_szThreadName;
}

bool Kelto_LocalThreads::CreateThread(const char* szName, ThreadFunction pfFunction, void* pArg,
                                      Kelto_LocalThreadStackSize eStackSize)
{
    KELTO_ASSERT(eStackSize != KELTO_LOCALTHREAD_STACK_NUM_SIZES,
                 "Invalid stack size enumeration passed to Platform_CreateThread");
    if (!pfFunction || eStackSize < 0 || eStackSize >= KELTO_LOCALTHREAD_STACK_NUM_SIZES)
        return false;

    Kelto_LocalSemaphore xStarted("thread creation", 0, 1);
    ThreadStart xStart;
    xStart.m_pfFunction = pfFunction;
    xStart.m_pArg = pArg;
    std::strncpy(xStart.m_szName, szName ? szName : "", sizeof(xStart.m_szName) - 1);
    xStart.m_szName[sizeof(xStart.m_szName) - 1] = 0;
    xStart.m_pxStarted = &xStarted;

    pthread_attr_t xAttr;
    pthread_attr_init(&xAttr);
    pthread_attr_setdetachstate(&xAttr, PTHREAD_CREATE_DETACHED);
    // The small sizes of the enumeration are too small for glibc and the
    // sanitizers on x86-64; they are kept as a lower bound over the minimum.
    static const size_t s_auStackSizes[2] = {32768, 131072};
    if (eStackSize != KELTO_LOCALTHREAD_STACK_DEFAULT)
    {
        size_t uStack = s_auStackSizes[eStackSize];
        if (uStack < 4u * 65536u)
            uStack = 4u * 65536u;
        pthread_attr_setstacksize(&xAttr, uStack);
    }
    pthread_t xThread;
    int iResult = pthread_create(&xThread, &xAttr, ThreadEntry, &xStart);
    pthread_attr_destroy(&xAttr);
    KELTO_ASSERT(iResult == 0, "CreateThread failed");
    if (iResult != 0)
        return false;
    xStarted.Wait();
    return true;
}

Kelto_LocalSemaphore::Kelto_LocalSemaphore(const char* szName, u32 uInitialCount, u32 uMaxCount)
    : m_szName(szName), m_uCount(uInitialCount), m_uMaxCount(uMaxCount)
{
}

void Kelto_LocalSemaphore::Wait()
{
    std::unique_lock<std::mutex> xLock(m_xLock);
    m_xAvailable.wait(xLock, [this] { return m_uCount > 0; });
    --m_uCount;
}

bool Kelto_LocalSemaphore::TryWait()
{
    std::lock_guard<std::mutex> xLock(m_xLock);
    if (m_uCount == 0)
        return false;
    --m_uCount;
    return true;
}

bool Kelto_LocalSemaphore::Release()
{
    // Notified under the lock: a waiter that owns this semaphore may destroy
    // it as soon as it can return from Wait.
    std::lock_guard<std::mutex> xLock(m_xLock);
    if (m_uCount >= m_uMaxCount)
        return false;
    ++m_uCount;
    m_xAvailable.notify_one();
    return true;
}
