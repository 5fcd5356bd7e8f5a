/*
 * Runs queued function calls on worker threads started by the constructor. Add and TryAdd claim
 * free space and hand over to Queue, which fills the next slot and wakes a worker. WorkerLoop
 * copies the packet out through Take, which frees the slot before the function runs.
 */
#ifndef KELTO_PRODUCERCONSUMERQUEUE_H
#define KELTO_PRODUCERCONSUMERQUEUE_H

#include <atomic>

#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

typedef void (*Kelto_ProducerConsumerQueue_Function)(void* pArg, u32 uValue);

struct Kelto_ProducerConsumerQueue_Packet
{
    Kelto_ProducerConsumerQueue_Function m_pfTaskFunction; // null marks a free slot
    void* m_pArg;
    u32 m_uValue;
};

// A fixed ring of packets served by worker threads that the queue owns.
// Packets run in queueing order; with one thread strictly one after another.
class Kelto_ProducerConsumerQueue
{
public:
    Kelto_ProducerConsumerQueue(u32 uMaxQueueSize, u32 uNumberOfThreads, Kelto_MultiThread_StackSize eStackSize, const char* szName);
    // Blocks until every worker has left its loop; packets not yet taken by then are dropped
    // without being run.
    ~Kelto_ProducerConsumerQueue();
    Kelto_ProducerConsumerQueue(const Kelto_ProducerConsumerQueue&) = delete;
    Kelto_ProducerConsumerQueue& operator=(const Kelto_ProducerConsumerQueue&) = delete;

    void Add(Kelto_ProducerConsumerQueue_Function pfFunction, void* pArg, u32 uValue);
    // Returns false instead of blocking when the ring is full.
    bool TryAdd(Kelto_ProducerConsumerQueue_Function pfFunction, void* pArg, u32 uValue);
    u32 GetQueueSize() const { return m_uQueueSize; }
    u32 GetNumThreads() const { return m_uNumThreads; }

private:
    static void WorkerLoop(void* pArg);
    void Queue(Kelto_ProducerConsumerQueue_Function pfFunction, void* pArg, u32 uValue);
    bool Take(Kelto_ProducerConsumerQueue_Packet& xPacket);

    Kelto_Semaphore m_xWorkAvailable;
    Kelto_Semaphore m_xFreeSpace;
    Kelto_Semaphore m_xThreadsTerminated;
    Kelto_ProducerConsumerQueue_Packet* m_pxQueueHead;
    // Counts only threads that did start, since the destructor waits for one termination signal
    // from each.
    u32 m_uNumThreads;
    u32 m_uQueueSize;
    u32 m_uWriteIndex;
    u32 m_uReadIndex;
    Kelto_Mutex m_xWriteMutex;
    Kelto_Mutex m_xReadMutex;
    std::atomic<bool> m_bShuttingDown;
};

#endif
