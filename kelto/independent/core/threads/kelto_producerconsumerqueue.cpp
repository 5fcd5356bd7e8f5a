#include "kelto/independent/core/threads/kelto_producerconsumerqueue.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_ProducerConsumerQueue::Kelto_ProducerConsumerQueue(u32 uMaxQueueSize, u32 uNumberOfThreads,
                                                         Kelto_MultiThread_StackSize eStackSize, const char* szName)
    : m_xWorkAvailable("KPCQ_WorkAvail", 0, uMaxQueueSize + uNumberOfThreads),
      m_xFreeSpace("KPCQ_FreeSpace", uMaxQueueSize, uMaxQueueSize),
      m_xThreadsTerminated("KPCQ_ThreadsTerminated", 0, uNumberOfThreads),
      m_pxQueueHead(nullptr),
      m_uNumThreads(0),
      m_uQueueSize(uMaxQueueSize),
      m_uWriteIndex(0),
      m_uReadIndex(0),
      m_bShuttingDown(false)
{
    KELTO_ASSERT(uMaxQueueSize != 0, "Code bug: Queue size can't be zero");
    KELTO_ASSERT(uNumberOfThreads != 0, "Code bug: Number of threads can't be zero");
    if (uMaxQueueSize == 0)
        return;
    m_pxQueueHead = KELTO_NEW Kelto_ProducerConsumerQueue_Packet[uMaxQueueSize];
    if (!m_pxQueueHead)
        return;
    for (u32 i = 0; i < uMaxQueueSize; ++i)
    {
        m_pxQueueHead[i].m_pfTaskFunction = nullptr;
        m_pxQueueHead[i].m_pArg = nullptr;
        m_pxQueueHead[i].m_uValue = 0;
    }
    for (u32 i = 0; i < uNumberOfThreads; ++i)
    {
        if (Kelto_Thread_System::CreateThread(szName, WorkerLoop, this, eStackSize))
            ++m_uNumThreads;
    }
}

Kelto_ProducerConsumerQueue::~Kelto_ProducerConsumerQueue()
{
    m_bShuttingDown.store(true);
    for (u32 i = 0; i < m_uNumThreads; ++i)
        m_xWorkAvailable.Release();
    for (u32 i = 0; i < m_uNumThreads; ++i)
        m_xThreadsTerminated.Wait();
    delete[] m_pxQueueHead;
}

void Kelto_ProducerConsumerQueue::Add(Kelto_ProducerConsumerQueue_Function pfFunction, void* pArg, u32 uValue)
{
    // A null function would mark its slot free and the packet would vanish.
    KELTO_ASSERT(pfFunction, "Code bug: null function pointer");
    if (!m_pxQueueHead || !pfFunction)
        return;
    m_xFreeSpace.Wait();
    Queue(pfFunction, pArg, uValue);
}

bool Kelto_ProducerConsumerQueue::TryAdd(Kelto_ProducerConsumerQueue_Function pfFunction, void* pArg, u32 uValue)
{
    KELTO_ASSERT(pfFunction, "Code bug: null function pointer");
    if (!m_pxQueueHead || !pfFunction || !m_xFreeSpace.TryWait())
        return false;
    Queue(pfFunction, pArg, uValue);
    return true;
}

void Kelto_ProducerConsumerQueue::Queue(Kelto_ProducerConsumerQueue_Function pfFunction, void* pArg, u32 uValue)
{
    // The slot is filled and announced under the write mutex: with several
    // producers, a slot reserved but not yet filled would otherwise be
    // reached by a worker woken by a later slot, and that packet would be lost.
    Kelto_MutexLock xLock(m_xWriteMutex);
    const u32 uEntry = m_uWriteIndex;
    m_uWriteIndex = (m_uWriteIndex + 1) % m_uQueueSize;
    KELTO_ASSERT(m_pxQueueHead[uEntry].m_pfTaskFunction == 0, "Code bug: this slot isn't free");
    m_pxQueueHead[uEntry].m_pfTaskFunction = pfFunction;
    m_pxQueueHead[uEntry].m_pArg = pArg;
    m_pxQueueHead[uEntry].m_uValue = uValue;
    m_xWorkAvailable.Release();
}

bool Kelto_ProducerConsumerQueue::Take(Kelto_ProducerConsumerQueue_Packet& xPacket)
{
    if (m_bShuttingDown.load())
        return false;
    // Slots are emptied in ring order under the read mutex, so a slot that a
    // producer reuses has always been copied out already.
    Kelto_MutexLock xLock(m_xReadMutex);
    const u32 uEntry = m_uReadIndex;
    m_uReadIndex = (m_uReadIndex + 1) % m_uQueueSize;
    KELTO_ASSERT(m_pxQueueHead[uEntry].m_pfTaskFunction != 0, "Code bug: this slot isn't full");
    if (!m_pxQueueHead[uEntry].m_pfTaskFunction)
        return false;
    xPacket = m_pxQueueHead[uEntry];
    m_pxQueueHead[uEntry].m_pfTaskFunction = nullptr;
    m_xFreeSpace.Release();
    return true;
}

void Kelto_ProducerConsumerQueue::WorkerLoop(void* pArg)
{
    Kelto_ProducerConsumerQueue* pxQueue = static_cast<Kelto_ProducerConsumerQueue*>(pArg);
    KELTO_ASSERT(pxQueue, "Code bug: invalid pointer");
    if (!pxQueue)
        return;
    do
    {
        pxQueue->m_xWorkAvailable.Wait();
        Kelto_ProducerConsumerQueue_Packet xPacket;
        if (pxQueue->Take(xPacket))
        {
            KELTO_ASSERT(xPacket.m_pfTaskFunction, "Code bug: null function pointer");
            if (xPacket.m_pfTaskFunction)
                xPacket.m_pfTaskFunction(xPacket.m_pArg, xPacket.m_uValue);
        }
    } while (!pxQueue->m_bShuttingDown.load());
    // Freed before the release: the owner may report leaks as soon as it sees it.
    Platform_FreeThreadName();
    pxQueue->m_xThreadsTerminated.Release();
}
