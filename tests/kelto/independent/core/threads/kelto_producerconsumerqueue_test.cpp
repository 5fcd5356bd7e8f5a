/*
 * Sends callback packets through a bounded queue served by worker threads and checks that each is
 * delivered once, in order where there is one worker, and that a slot is freed when its packet is
 * taken. A packet is a function, an argument pointer and a number; the callbacks record into
 * counters, logs and semaphores owned by the test. Those records are declared outside the scope of
 * the queue, because workers may write to them until the queue is gone, and the results are read
 * after that scope ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/core/threads/kelto_producerconsumerqueue.h"

namespace
{
// One counter per packet number. The vector gets its full size in the constructor because atomics
// cannot be moved, so it could not grow later.
struct Delivery
{
    std::vector<std::atomic<int>> m_aiCount;
    explicit Delivery(size_t uNum) : m_aiCount(uNum) {}
};

void CountPacket(void* pArg, u32 uValue)
{
    static_cast<Delivery*>(pArg)->m_aiCount[uValue].fetch_add(1);
}

// The vector and the string have no lock, so this log suits a queue with a single worker.
struct OrderLog
{
    std::vector<u32> m_auOrder;
    std::string m_sThreadName;
    std::counting_semaphore<1000> m_xDone{0};
};

void LogPacket(void* pArg, u32 uValue)
{
    OrderLog* pxLog = static_cast<OrderLog*>(pArg);
    pxLog->m_auOrder.push_back(uValue);
    pxLog->m_sThreadName = Platform_GetThreadName();
    // Released last, so a test that has acquired it can rely on the entry being written.
    pxLog->m_xDone.release();
}

void SignalPacket(void* pArg, u32)
{
    static_cast<std::counting_semaphore<1000>*>(pArg)->release();
}

// Holds a worker inside a packet: the worker signals that it has started, then waits until the
// test opens the gate.
struct Gate
{
    std::binary_semaphore m_xStarted{0};
    std::binary_semaphore m_xOpen{0};
};

void BlockingPacket(void* pArg, u32)
{
    Gate* pxGate = static_cast<Gate*>(pArg);
    pxGate->m_xStarted.release();
    pxGate->m_xOpen.acquire();
}
} // namespace

TEST(Kelto_ProducerConsumerQueue, EveryPacketExactlyOnceWithSeveralProducers)
{
    const u32 uProducers = 4, uPerProducer = 5000;
    Delivery xDelivery(uProducers * uPerProducer);
    {
        Kelto_ProducerConsumerQueue xQueue(8, 3, KELTO_MULTITHREAD_STACK_SMALL, "Test queue with a long name");
        std::vector<std::thread> axProducers;
        for (u32 p = 0; p < uProducers; ++p)
            axProducers.emplace_back([&, p] {
                for (u32 i = 0; i < uPerProducer; ++i)
                {
                    // Gives each packet its own number: producer 2 with i = 10 sends 10010, within
                    // the 20000 counters.
                    const u32 uValue = p * uPerProducer + i;
                    // Odd packets block in Add while the ring is full and even ones retry TryAdd,
                    // so both ways in compete for the same slots.
                    if (i % 2)
                        xQueue.Add(CountPacket, &xDelivery, uValue);
                    else
                        while (!xQueue.TryAdd(CountPacket, &xDelivery, uValue))
                            std::this_thread::yield();
                }
            });
        for (std::thread& x : axProducers)
            x.join();
        // Drain: one more packet per slot, each queued only when there is room,
        // and then every earlier packet has been taken.
        std::counting_semaphore<1000> xTail(0);
        for (u32 i = 0; i < 8; ++i)
            xQueue.Add(SignalPacket, &xTail, i);
        for (u32 i = 0; i < 8; ++i)
            xTail.acquire();
    }
    for (size_t i = 0; i < xDelivery.m_aiCount.size(); ++i)
        ASSERT_EQ(1, xDelivery.m_aiCount[i].load()) << "packet " << i;
}

TEST(Kelto_ProducerConsumerQueue, OneWorkerRunsInOrderAndIndicesWrap)
{
    OrderLog xLog;
    {
        // Ten packets through three slots make the ring indices wrap several times.
        Kelto_ProducerConsumerQueue xQueue(3, 1, KELTO_MULTITHREAD_STACK_SMALL, "Dynamic audio buffers");
        EXPECT_EQ(3u, xQueue.GetQueueSize());
        for (u32 i = 0; i < 10; ++i)
            xQueue.Add(LogPacket, &xLog, i);
        for (u32 i = 0; i < 10; ++i)
            xLog.m_xDone.acquire();
    }
    EXPECT_EQ((std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), xLog.m_auOrder);
    // Longer than the kernel keeps; the engine's own record has all of it.
    EXPECT_EQ("Dynamic audio buffers", xLog.m_sThreadName);
}

TEST(Kelto_ProducerConsumerQueue, RingOfOneFreesItsSlotWhenThePacketIsTaken)
{
    Gate xGate;
    OrderLog xLog;
    {
        Kelto_ProducerConsumerQueue xQueue(1, 1, KELTO_MULTITHREAD_STACK_SMALL, "FMV");
        ASSERT_TRUE(xQueue.TryAdd(BlockingPacket, &xGate, 276));
        // Without this wait the packet might still sit in the only slot, and the next TryAdd would
        // fail by chance.
        xGate.m_xStarted.acquire(); // taken and running: the slot is free again
        EXPECT_TRUE(xQueue.TryAdd(LogPacket, &xLog, 1));
        // Packet 1 fills the slot and the only worker is held at the gate, so nothing can drain
        // the ring and the refusal does not depend on timing.
        EXPECT_FALSE(xQueue.TryAdd(LogPacket, &xLog, 2));
        EXPECT_FALSE(xQueue.TryAdd(nullptr, &xLog, 3));
        xGate.m_xOpen.release();
        xLog.m_xDone.acquire();
    }
    EXPECT_EQ((std::vector<u32>{1}), xLog.m_auOrder);
}
