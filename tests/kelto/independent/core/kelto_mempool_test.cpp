#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "support/kelto_test_asserts.h"

// A pool with a lock keeps the state of the block allocation takes from in
// the block, one without it in the pool: the behaviour is checked for both.
const u32 auLOCKING[] = {0u, u32(Kelto_MemPool::OPTION_SINGLE_THREAD)};

TEST(Kelto_Mutex, RecursiveLockUnlockAndMismatchedUnlock)
{
    Kelto_Mutex xMutex;
    xMutex.Lock();
    xMutex.Lock();
    EXPECT_EQ(2u, xMutex.GetLockCount());
    xMutex.Unlock();
    xMutex.Unlock();
    EXPECT_FALSE(xMutex.IsLockedByCurrentThread());
    // A third unlock is reported and changes nothing.
    xMutex.Unlock();
    EXPECT_EQ(0u, xMutex.GetLockCount());

    // Another thread can take it now, and an unlock by a non-owner leaves it held.
    xMutex.Lock();
    std::thread xOther([&] { xMutex.Unlock(); });
    xOther.join();
    EXPECT_TRUE(xMutex.IsLockedByCurrentThread());
    EXPECT_EQ(1u, xMutex.GetLockCount());
    xMutex.Unlock();
}

TEST(Kelto_Mutex, SerialisesThreads)
{
    Kelto_Mutex xMutex;
    int iCounter = 0;
    std::vector<std::thread> axThreads;
    for (int t = 0; t < 4; ++t)
        axThreads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                Kelto_MutexLock xLock(xMutex);
                Kelto_MutexLock xAgain(xMutex);
                ++iCounter;
            }
        });
    for (std::thread& x : axThreads)
        x.join();
    EXPECT_EQ(40000, iCounter);
}

TEST(Kelto_FixedMemPool, AddressOrderThenLifoReuseAndBounds)
{
    const u32 uSize = static_cast<u32>(sizeof(void*)) + 4; // not a multiple of the pointer size
    Kelto_FixedMemPool xPool(uSize, 4);
    u_char* apuc[4];
    for (int i = 0; i < 4; ++i)
        apuc[i] = static_cast<u_char*>(xPool.Allocate());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(apuc[i - 1] + uSize, apuc[i]);
    EXPECT_EQ(nullptr, xPool.Allocate());
    EXPECT_EQ(4u, xPool.GetNumAllocated());

    xPool.Deallocate(apuc[1]);
    xPool.Deallocate(apuc[3]);
    EXPECT_EQ(apuc[3], xPool.Allocate());
    EXPECT_EQ(apuc[1], xPool.Allocate());

    // Refused releases leave the pool unchanged: outside, between elements, twice.
    xPool.Deallocate(apuc[0]);
    const u32 uBefore = xPool.GetNumAllocated();
    xPool.Deallocate(apuc[0]);
    xPool.Deallocate(apuc[0] - 1);
    xPool.Deallocate(apuc[3] + uSize);
    xPool.Deallocate(apuc[2] + 1);
    EXPECT_EQ(uBefore, xPool.GetNumAllocated());
    EXPECT_EQ(apuc[0], xPool.Allocate());
    EXPECT_EQ(nullptr, xPool.Allocate());
}

TEST(Kelto_FixedMemPool, CallersBufferAndTooSmallElements)
{
    alignas(16) u_char aucBuffer[8 * 16];
    Kelto_FixedMemPool xPool(16, 8, aucBuffer);
    EXPECT_EQ(aucBuffer, xPool.Allocate());
    EXPECT_EQ(aucBuffer + 16, xPool.Allocate());
    EXPECT_EQ(2u, xPool.GetNumAllocated());

    Kelto_FixedMemPool xTiny(4, 8); // below a pointer on x86-64: refused, hands out nothing
    EXPECT_EQ(nullptr, xTiny.Allocate());
}

TEST(Kelto_MemPool, GrowsByWholeBlocksAndReleasesEmptiedBlocks)
{
    for (u32 uLocking : auLOCKING)
    {
        Kelto_MemPool xPool(2, 24, __FILE__, __LINE__, uLocking);
        EXPECT_TRUE(xPool.IsEmpty());
        void* p1 = xPool.Allocate();
        void* p2 = xPool.Allocate();
        EXPECT_EQ(1u, xPool.GetNumBlocks());
        void* p3 = xPool.Allocate();
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        EXPECT_NE(static_cast<u_char*>(p1) + 24, p3); // from the newer block

        xPool.Deallocate(p3);
        EXPECT_EQ(1u, xPool.GetNumBlocks());
        EXPECT_FALSE(xPool.IsEmpty());

        // The freed element of a live block is handed out again.
        xPool.Deallocate(p1);
        EXPECT_EQ(p1, xPool.Allocate());

        // A pointer between elements or outside every block changes nothing.
        xPool.Deallocate(static_cast<u_char*>(p2) + 1);
        int iNotPooled = 0;
        xPool.Deallocate(&iNotPooled);
        EXPECT_EQ(1u, xPool.GetNumBlocks());

        // Reset of a pool in use keeps its blocks.
        xPool.Reset();
        EXPECT_EQ(1u, xPool.GetNumBlocks());

        xPool.Deallocate(p1);
        xPool.Deallocate(p2);
        EXPECT_TRUE(xPool.IsEmpty());
        xPool.Reset();
        EXPECT_TRUE(xPool.IsEmpty());
    }
}

// Elements of many blocks released in random order each find their own block;
// every block goes as it empties, and an emptied pool holds no memory at all
// (pools that are never destroyed must leave nothing behind at exit).
TEST(Kelto_MemPool, OwnsEveryAddressInsideItsBlocksAndNoOther)
{
    for (u32 uLocking : auLOCKING)
    {
        Kelto_MemPool xPool(4, 32, __FILE__, __LINE__, uLocking);
        int iOutside = 0;
        EXPECT_FALSE(xPool.Owns(&iOutside));
        std::vector<u_char*> apucElements;
        for (int i = 0; i < 9; ++i)
            apucElements.push_back(static_cast<u_char*>(xPool.Allocate()));
        ASSERT_EQ(3u, xPool.GetNumBlocks());
        for (u_char* puc : apucElements)
        {
            EXPECT_TRUE(xPool.Owns(puc));
            // Inside an element is inside the block: the boundary is not asked.
            EXPECT_TRUE(xPool.Owns(puc + 5));
        }
        u_char* pucFirst = apucElements[0];
        EXPECT_FALSE(xPool.Owns(&iOutside));
        EXPECT_FALSE(xPool.Owns(nullptr));
        u_char* pucLast = apucElements.back();
        xPool.Deallocate(pucLast); // the newest block empties and goes
        apucElements.pop_back();
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        for (u_char* puc : apucElements)
            xPool.Deallocate(puc);
        EXPECT_FALSE(xPool.Owns(pucFirst));
    }
}

TEST(Kelto_MemPool, RandomReleasesAcrossManyBlocksLeaveNothingBehind)
{
    std::vector<void*> apElements;
    apElements.reserve(4 * 37);
    const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
    for (u32 uLocking : auLOCKING)
    {
        apElements.clear();
        Kelto_MemPool xPool(4, 40, __FILE__, __LINE__, uLocking);
        for (int i = 0; i < 4 * 37; ++i)
            apElements.push_back(xPool.Allocate());
        EXPECT_EQ(37u, xPool.GetNumBlocks());
        std::shuffle(apElements.begin(), apElements.end(), std::mt19937(3));
        // An element counted against the wrong block would free a block that
        // still has live elements (a use after free here) or keep one forever.
        for (void* p : apElements)
            xPool.Deallocate(p);
        EXPECT_TRUE(xPool.IsEmpty());
        EXPECT_EQ(0u, xPool.GetNumBlocks());
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
        // And it grows again from nothing.
        void* p = xPool.Allocate();
        EXPECT_NE(nullptr, p);
        xPool.Deallocate(p);
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
    }
}

// A count going to and fro across a block boundary keeps one emptied block
// rather than releasing and adding one each time; never more than one, and an
// emptied pool still holds nothing. The single-thread pool behaves the same.
TEST(Kelto_MemPool, KeptSpareBlockAndSingleThreadPool)
{
    const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
    for (u32 uOptions : {u32(Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK),
                         u32(Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK | Kelto_MemPool::OPTION_SINGLE_THREAD)})
    {
        Kelto_MemPool xPool(2, 24, __FILE__, __LINE__, uOptions);
        void* p1 = xPool.Allocate();
        void* p2 = xPool.Allocate();
        void* p3 = xPool.Allocate();
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        xPool.Deallocate(p3); // its block is kept
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        p3 = xPool.Allocate(); // and used again
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        void* p4 = xPool.Allocate();
        void* p5 = xPool.Allocate(); // a third block
        EXPECT_EQ(3u, xPool.GetNumBlocks());
        // Two blocks empty: one is kept, the other released.
        xPool.Deallocate(p3);
        xPool.Deallocate(p4);
        xPool.Deallocate(p5);
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        // Reset refuses while elements are out, whichever block heads the list.
        {
            Kelto_TestAssertCapture xReports;
            xPool.Reset();
            EXPECT_TRUE(xReports.Has("Resetting a non-empty pool"));
        }
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        xPool.Deallocate(p2);
        xPool.Deallocate(p1);
        EXPECT_TRUE(xPool.IsEmpty());
        EXPECT_EQ(0u, xPool.GetNumBlocks());
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
    }
}

// Releasing everything at once, elements still out, leaves a pool that works as a new one.
TEST(Kelto_MemPool, ReleaseAllGivesBackEveryBlockWithElementsOut)
{
    const u32 auOPTIONS[] = {0u, u32(Kelto_MemPool::OPTION_SINGLE_THREAD), u32(Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK),
                             u32(Kelto_MemPool::OPTION_SINGLE_THREAD | Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK)};
    for (u32 uOptions : auOPTIONS)
    {
        std::vector<void*> apElements;
        apElements.reserve(10);
        const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
        Kelto_MemPool xPool(4, 16, __FILE__, __LINE__, uOptions);
        xPool.ReleaseAll(); // a pool without blocks stays so
        EXPECT_TRUE(xPool.IsEmpty()) << uOptions;
        for (u32 uRound = 0; uRound < 3; ++uRound)
        {
            apElements.clear();
            for (u32 u = 0; u < 10; ++u)
                apElements.push_back(xPool.Allocate());
            // A hole in an older block, and a block emptied (kept as a spare where kept).
            xPool.Deallocate(apElements[1]);
            for (u32 u = 4; u < 8; ++u)
                xPool.Deallocate(apElements[u]);
            EXPECT_EQ(5u, xPool.GetNumAllocated()) << uOptions;
            xPool.ReleaseAll();
            EXPECT_TRUE(xPool.IsEmpty()) << uOptions;
            EXPECT_EQ(0u, xPool.GetNumBlocks()) << uOptions;
            EXPECT_EQ(0u, xPool.GetNumAllocated()) << uOptions;
            EXPECT_FALSE(xPool.Owns(apElements[0])) << uOptions;
            EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes()) << uOptions;
        }
        // Filled again it hands out distinct elements, one block per four.
        std::set<void*> xSeen;
        for (u32 u = 0; u < 9; ++u)
            EXPECT_TRUE(xSeen.insert(xPool.Allocate()).second) << uOptions;
        EXPECT_EQ(3u, xPool.GetNumBlocks()) << uOptions;
        xPool.ReleaseAll();
    }
}

// A pool filled again each round keeps the blocks a round used: a round that
// needs no more than the blocks held takes no memory, and a block left unused
// for more rounds than it is kept for goes. Elements handed out stay distinct
// and can still be given back one by one.
TEST(Kelto_MemPool, ReturnAllKeepsBlocksForTheNextRound)
{
    struct Round
    {
        const char* szName;
        u32 uElements;
        u32 uBlocksAfterReturn;
    };
    // Four elements a block; a block is kept through two rounds unused.
    const Round axRounds[] = {
        {"three blocks grown", 10, 3},    {"the same again takes nothing", 10, 3},
        {"one block unused once", 5, 3},  {"unused twice, still kept", 5, 3},
        {"unused three times, goes", 5, 2}, {"more than is held grows again", 9, 3},
        {"an empty round keeps all", 0, 3},
    };
    const u32 auOPTIONS[] = {0u, u32(Kelto_MemPool::OPTION_SINGLE_THREAD), u32(Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK)};
    std::vector<void*> apElements;
    apElements.reserve(16); // the test's own storage is taken before anything is measured
    for (u32 uOptions : auOPTIONS)
    {
        const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
        Kelto_MemPool xPool(4, 16, __FILE__, __LINE__, uOptions);
        xPool.ReturnAll(2); // a pool without blocks stays so
        EXPECT_TRUE(xPool.IsEmpty()) << uOptions;
        u32 uBlocksHeld = 0;
        for (const Round& r : axRounds)
        {
            const std::size_t uBytesHeld = Kelto_MemoryManagement_GetCurrentBytes();
            apElements.clear();
            for (u32 u = 0; u < r.uElements; ++u)
                apElements.push_back(xPool.Allocate());
            const u32 uBlocksNeeded = (r.uElements + 3) / 4;
            if (uBlocksNeeded <= uBlocksHeld)
            {
                EXPECT_EQ(uBytesHeld, Kelto_MemoryManagement_GetCurrentBytes()) << r.szName << " " << uOptions;
            }
            EXPECT_EQ(std::max(uBlocksHeld, uBlocksNeeded), xPool.GetNumBlocks()) << r.szName << " " << uOptions;
            EXPECT_EQ(r.uElements, xPool.GetNumAllocated()) << r.szName << " " << uOptions;
            std::set<void*> xSeen(apElements.begin(), apElements.end());
            EXPECT_EQ(r.uElements, xSeen.size()) << r.szName << " " << uOptions;
            for (void* p : apElements)
                EXPECT_TRUE(xPool.Owns(p)) << r.szName << " " << uOptions;
            if (!apElements.empty())
            {
                // One given back by itself may be handed out again, never one still out.
                xPool.Deallocate(apElements.front());
                xSeen.erase(apElements.front());
                EXPECT_EQ(r.uElements - 1, xPool.GetNumAllocated()) << r.szName << " " << uOptions;
                void* pAgain = xPool.Allocate();
                EXPECT_TRUE(xSeen.insert(pAgain).second) << r.szName << " " << uOptions;
                EXPECT_TRUE(xPool.Owns(pAgain)) << r.szName << " " << uOptions;
            }
            xPool.ReturnAll(2);
            EXPECT_EQ(0u, xPool.GetNumAllocated()) << r.szName << " " << uOptions;
            EXPECT_EQ(r.uBlocksAfterReturn, xPool.GetNumBlocks()) << r.szName << " " << uOptions;
            uBlocksHeld = xPool.GetNumBlocks();
        }
        xPool.ReleaseAll();
        EXPECT_TRUE(xPool.IsEmpty()) << uOptions;
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes()) << uOptions;
    }
}

// A kept block that elements are taken from again is no longer the spare:
// the next block to empty is kept in its place, and when that one is still
// kept, a further emptied block goes. The count of elements out follows.
TEST(Kelto_MemPool, ASpareTakenFromAgainIsNoLongerTheSpare)
{
    for (u32 uLocking : auLOCKING)
    {
        const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
        Kelto_MemPool xPool(2, 24, __FILE__, __LINE__, Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK | uLocking);
        void* pA1 = xPool.Allocate();
        void* pA2 = xPool.Allocate();
        void* pB1 = xPool.Allocate();
        xPool.Deallocate(pB1); // B kept
        pB1 = xPool.Allocate(); // B in use again
        void* pB2 = xPool.Allocate();
        void* pC1 = xPool.Allocate(); // a third block
        EXPECT_EQ(3u, xPool.GetNumBlocks());
        EXPECT_EQ(5u, xPool.GetNumAllocated());
        xPool.Deallocate(pC1); // C kept: B is not a spare any more
        EXPECT_EQ(3u, xPool.GetNumBlocks());
        xPool.Deallocate(pB1);
        xPool.Deallocate(pB2); // B goes: C is still kept
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        EXPECT_EQ(2u, xPool.GetNumAllocated());
        void* pC2 = xPool.Allocate(); // from the kept block, no new one
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        xPool.Deallocate(pC2);
        xPool.Deallocate(pA1);
        xPool.Deallocate(pA2);
        EXPECT_TRUE(xPool.IsEmpty());
        EXPECT_EQ(0u, xPool.GetNumAllocated());
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
    }
}

// An element always comes from the newest block with room, wherever the
// last release went, locked or not.
TEST(Kelto_MemPool, AllocationTakesFromTheNewestBlockWithRoom)
{
    for (u32 uOptions : {0u, u32(Kelto_MemPool::OPTION_SINGLE_THREAD)})
    {
        Kelto_MemPool xPool(2, 24, __FILE__, __LINE__, uOptions);
        void* ap[6];
        for (void*& p : ap)
            p = xPool.Allocate();
        ASSERT_EQ(3u, xPool.GetNumBlocks()); // oldest {0, 1}, then {2, 3}, newest {4, 5}
        xPool.Deallocate(ap[0]);
        EXPECT_EQ(ap[0], xPool.Allocate()); // the only block with room
        xPool.Deallocate(ap[1]);
        xPool.Deallocate(ap[3]);
        EXPECT_EQ(ap[3], xPool.Allocate()); // the newer of the two
        EXPECT_EQ(ap[1], xPool.Allocate()); // then the older
        xPool.Deallocate(ap[2]);
        xPool.Deallocate(ap[5]);
        EXPECT_EQ(ap[5], xPool.Allocate());
        EXPECT_EQ(ap[2], xPool.Allocate());
        EXPECT_EQ(3u, xPool.GetNumBlocks());
        // An emptied block in the middle goes, and the search still finds the others.
        xPool.Deallocate(ap[2]);
        xPool.Deallocate(ap[3]);
        EXPECT_EQ(2u, xPool.GetNumBlocks());
        void* pNew = xPool.Allocate(); // every block full: a new one
        EXPECT_EQ(3u, xPool.GetNumBlocks());
        for (void* p : {ap[0], ap[1], ap[4], ap[5], pNew})
            xPool.Deallocate(p);
        EXPECT_TRUE(xPool.IsEmpty());
    }
}

// The walk visits exactly the elements out, however recently they were taken
// from or returned to the block allocation takes from, and the pool goes on
// correctly after a walk.
TEST(Kelto_MemPool, WalkVisitsExactlyTheElementsOut)
{
    for (u32 uLocking : auLOCKING)
    {
        Kelto_MemPool xPool(3, 24, __FILE__, __LINE__, Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK | uLocking);
        std::set<void*> xOut;
        auto Take = [&]() { xOut.insert(xPool.Allocate()); };
        auto Give = [&](void* p) {
            xOut.erase(p);
            xPool.Deallocate(p);
        };
        auto Walked = [&]() {
            std::set<void*> xSeen;
            xPool.ForEachAllocated(
                [](void* p, void* pContext) { static_cast<std::set<void*>*>(pContext)->insert(p); }, &xSeen);
            return xSeen;
        };
        std::vector<void*> ap;
        for (int i = 0; i < 7; ++i)
            ap.push_back(xPool.Allocate()); // blocks {0, 1, 2}, {3, 4, 5}, newest {6}
        xOut.insert(ap.begin(), ap.end());
        EXPECT_EQ(xOut, Walked());
        Give(ap[6]); // into the block allocation takes from
        Give(ap[1]); // into an older block
        Take();
        EXPECT_EQ(xOut, Walked());
        Give(ap[4]);
        Give(ap[5]);
        Take();
        Take();
        Take();
        EXPECT_EQ(xOut, Walked());
        EXPECT_EQ(3u, xPool.GetNumBlocks());
        for (void* p : std::set<void*>(xOut))
        {
            Give(p);
            EXPECT_EQ(xOut, Walked());
        }
        EXPECT_TRUE(xPool.IsEmpty());
    }
}

TEST(Kelto_MemPool, ManyThreadsGetDistinctElements)
{
    Kelto_MemPool xPool(16, sizeof(void*) * 2, __FILE__, __LINE__);
    std::vector<std::thread> axThreads;
    std::vector<std::vector<void*>> aapResults(4);
    for (int t = 0; t < 4; ++t)
        axThreads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
            {
                void* p = xPool.Allocate();
                aapResults[t].push_back(p);
                if (i % 3 == 0)
                {
                    xPool.Deallocate(aapResults[t].back());
                    aapResults[t].pop_back();
                }
            }
        });
    for (std::thread& x : axThreads)
        x.join();
    std::set<void*> xAll;
    size_t uTotal = 0;
    for (auto& ap : aapResults)
    {
        uTotal += ap.size();
        xAll.insert(ap.begin(), ap.end());
    }
    EXPECT_EQ(uTotal, xAll.size());
    for (auto& ap : aapResults)
        for (void* p : ap)
            xPool.Deallocate(p);
    EXPECT_TRUE(xPool.IsEmpty());
}

TEST(Kelto_HandleList, PlainAndTrackingLists)
{
    Kelto_TrackingHandleList xList(3);
    int aiHandles[3];
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(xList.AllocateHandle(aiHandles[i]));
        EXPECT_EQ(i, aiHandles[i]);
    }
    int iNone = 7;
    EXPECT_FALSE(xList.AllocateHandle(iNone));
    EXPECT_EQ(KELTO_INVALID_HANDLE, iNone);

    xList.FreeHandle(0);
    EXPECT_FALSE(xList.IsActiveHandle(0));
    EXPECT_TRUE(xList.IsActiveHandle(2));
    xList.FreeHandle(0); // not allocated: reported, unchanged
    EXPECT_EQ(2, xList.GetCount());
    int iAgain;
    ASSERT_TRUE(xList.AllocateHandle(iAgain));
    EXPECT_EQ(0, iAgain);
    EXPECT_TRUE(xList.IsValidHandle(2));
    EXPECT_FALSE(xList.IsValidHandle(3));
    EXPECT_FALSE(xList.IsValidHandle(-1));

    Kelto_HandleList xPlain(2);
    int a, b;
    xPlain.AllocateHandle(a);
    xPlain.AllocateHandle(b);
    xPlain.FreeHandle(a);
    int c;
    ASSERT_TRUE(xPlain.AllocateHandle(c));
    EXPECT_EQ(a, c);
}

namespace
{
struct PoolItem
{
    PoolItem() : m_iValue(123) { ++s_iLive; }
    ~PoolItem() { --s_iLive; }
    int m_iValue;
    static int s_iLive;
};
int PoolItem::s_iLive = 0;
} // namespace

TEST(Kelto_HandleMemPool, StableHandlesBlocksAndIteration)
{
    {
        Kelto_HandleMemPool<PoolItem> xPool(16, 0);
        EXPECT_EQ(-1, KELTO_INVALID_HANDLE);
        std::vector<int> aiHandles;
        for (int i = 0; i < 16; ++i)
            aiHandles.push_back(xPool.AllocateHandle());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i, aiHandles[i]);
        EXPECT_EQ(16, PoolItem::s_iLive); // constructed with the block
        PoolItem* pxFive = xPool.GetElementFromHandle(5);
        ASSERT_NE(nullptr, pxFive);
        EXPECT_EQ(123, pxFive->m_iValue);

        EXPECT_EQ(16, xPool.AllocateHandle());
        EXPECT_EQ(32, PoolItem::s_iLive);
        // The element of a handle does not move when the pool grows.
        EXPECT_EQ(pxFive, xPool.GetElementFromHandle(5));

        for (int i = 0; i < 16; ++i)
            xPool.FreeHandle(i);
        EXPECT_EQ(nullptr, xPool.GetElementFromHandle(3)); // freed: null, no report
        EXPECT_EQ(17, xPool.AllocateHandle());             // the newer block is at the head

        // Errors give the safe results.
        EXPECT_EQ(nullptr, xPool.GetElementFromHandle(KELTO_INVALID_HANDLE));
        EXPECT_EQ(nullptr, xPool.GetElementFromHandle(1000));
        xPool.FreeHandle(KELTO_INVALID_HANDLE);
        xPool.FreeHandle(1000);

        xPool.Clear();
        EXPECT_EQ(0, PoolItem::s_iLive);
        // After a clear the lowest free base is used again.
        EXPECT_EQ(0, xPool.AllocateHandle());
    }
    EXPECT_EQ(0, PoolItem::s_iLive);
}

TEST(Kelto_HandleMemPool, IterationOrderAndFreeingDuringIteration)
{
    Kelto_HandleMemPool<int> xPool(4, 100);
    for (int i = 0; i < 6; ++i)
        *xPool.GetElementFromHandle(xPool.AllocateHandle()) = 100 + i;
    // Newest block first (104, 105), then the first block from its last position.
    Kelto_HandleMemPool_Iterator<int> xIt;
    xPool.GetIterator(xIt);
    std::vector<int> aiSeen;
    for (xIt.First(); !xIt.IsFinished(); xIt.Next())
        aiSeen.push_back(*xIt.GetCurrent());
    EXPECT_EQ((std::vector<int>{105, 104, 103, 102, 101, 100}), aiSeen);

    // Freeing the current element while walking visits every element once.
    aiSeen.clear();
    xPool.GetIterator(xIt);
    for (xIt.First(); !xIt.IsFinished(); xIt.Next())
    {
        aiSeen.push_back(*xIt.GetCurrent());
        if (*xIt.GetCurrent() % 2 == 0)
            xPool.FreeHandle(xIt.GetCurrentHandle());
    }
    EXPECT_EQ(6u, aiSeen.size());
    EXPECT_EQ(6u, std::set<int>(aiSeen.begin(), aiSeen.end()).size());

    Kelto_HandleMemPool<int> xEmpty(4, 0);
    xEmpty.GetIterator(xIt);
    xIt.First();
    EXPECT_TRUE(xIt.IsFinished());
}
// A release finds its block from the element's address alone, whatever the
// block shape: storage that fills its window exactly, and storage that leaves
// a tail in it (a pointer there belongs to no element). Many blocks in a small
// table make slots collide, and blocks leaving in random order move others in
// the table; every element must still return to its own block.
TEST(Kelto_MemPool, ReleasesFindTheirBlockByAddress)
{
    struct Case
    {
        u32 uPerBlock;
        u32 uSize;
    };
    for (u32 uLocking : auLOCKING)
    for (const Case& xCase : {Case{2, 32}, Case{3, 40}, Case{1, 24}, Case{150, 176}})
    {
        SCOPED_TRACE(uLocking * 1000000 + xCase.uPerBlock * 1000 + xCase.uSize);
        Kelto_MemPool xPool(xCase.uPerBlock, xCase.uSize, __FILE__, __LINE__, uLocking);
        const u32 uBlocks = 60;
        std::vector<u_char*> apucElements;
        for (u32 i = 0; i < uBlocks * xCase.uPerBlock; ++i)
            apucElements.push_back(static_cast<u_char*>(xPool.Allocate()));
        ASSERT_EQ(uBlocks, xPool.GetNumBlocks());
        const u32 uBytes = xCase.uSize * xCase.uPerBlock;
        if ((uBytes & (uBytes - 1)) != 0) // past the storage, in the tail of its window
        {
            Kelto_TestAssertCapture xReports;
            xPool.Deallocate(apucElements[0] + uBytes);
            EXPECT_TRUE(xReports.Has("Element not found in memory pool!"));
        }
        {
            Kelto_TestAssertCapture xReports;
            xPool.Deallocate(apucElements[1] + 8);
            EXPECT_TRUE(xReports.Has("Pointer not on element boundary!"));
        }
        std::shuffle(apucElements.begin(), apucElements.end(), std::mt19937(xCase.uSize));
        for (size_t i = 0; i < apucElements.size(); ++i)
        {
            // Write over each element as it goes: a release counted against
            // another block frees that block early and ASan sees the write.
            for (size_t j = i; j < apucElements.size(); j += 17)
                apucElements[j][0] = 1;
            xPool.Deallocate(apucElements[i]);
        }
        EXPECT_TRUE(xPool.IsEmpty());
    }
}

// Releases near the block allocation takes from, which are decided inline by
// one compare: an element's distance before its start, its end, an offset
// 2^32 on (which a 32-bit offset would take for the start) and one between
// elements are all refused with their report and change no count, both while
// that block has room and once it is full.
TEST(Kelto_MemPool, ReleasesBesideTheBlockAllocationTakesFromAreRefused)
{
    const u32 uSize = 32, uPerBlock = 4;
    for (u32 uLocking : auLOCKING)
    for (u32 uTaken : {2u, uPerBlock})
    {
        SCOPED_TRACE(uLocking * 1000 + uTaken);
        Kelto_MemPool xPool(uPerBlock, uSize, __FILE__, __LINE__, uLocking);
        std::vector<void*> apElements;
        for (u32 i = 0; i < uTaken; ++i)
            apElements.push_back(xPool.Allocate());
        const std::uintptr_t uStart = reinterpret_cast<std::uintptr_t>(apElements[0]);
        const struct
        {
            std::uintptr_t uAddress;
            const char* szReport;
        } axCases[] = {
            {uStart - uSize, "Element not found in memory pool!"},
            {uStart + uSize * uPerBlock, "Element not found in memory pool!"},
            {uStart + 0x100000000ull, "Element not found in memory pool!"},
            {uStart + uSize / 2, "Pointer not on element boundary!"},
        };
        for (const auto& xCase : axCases)
        {
            Kelto_TestAssertCapture xReports;
            xPool.Deallocate(reinterpret_cast<void*>(xCase.uAddress));
            EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.uAddress - uStart;
            EXPECT_EQ(uTaken, xPool.GetNumAllocated());
            EXPECT_EQ(1u, xPool.GetNumBlocks());
        }
        for (void* p : apElements)
            xPool.Deallocate(p);
        EXPECT_TRUE(xPool.IsEmpty());
    }
}

// Allocations and releases interleaved at random against a model, for every option mix: no
// element is handed out twice or overwritten while out, the counts follow the model, and no
// block stays empty but the one kept spare.
TEST(Kelto_MemPool, InterleavedUseKeepsEveryLiveElementIntact)
{
    const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
    const u32 auOPTIONS[] = {0u, u32(Kelto_MemPool::OPTION_SINGLE_THREAD), u32(Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK),
                             u32(Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK | Kelto_MemPool::OPTION_SINGLE_THREAD)};
    for (u32 uOptions : auOPTIONS)
    {
        const bool bSpare = (uOptions & Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK) != 0;
        for (u32 uPerBlock : {1u, 2u, 3u, 8u})
        {
            for (u32 uSeed = 1; uSeed <= 5; ++uSeed)
            {
                SCOPED_TRACE(testing::Message() << "options " << uOptions << ", " << uPerBlock << " a block, seed " << uSeed);
                Kelto_MemPool xPool(uPerBlock, sizeof(u64), __FILE__, __LINE__, uOptions);
                std::mt19937 xRandom(uSeed);
                std::vector<std::pair<u64*, u64>> axLive;
                std::set<void*> xOut;
                u64 uNextStamp = 1;
                for (int iStep = 0; iStep < 3000; ++iStep)
                {
                    // Leaning towards growth for the first half, towards release for the second.
                    const bool bAllocate = axLive.empty() || xRandom() % 100 < (iStep < 1500 ? 60u : 40u);
                    if (bAllocate)
                    {
                        u64* p = static_cast<u64*>(xPool.Allocate());
                        ASSERT_NE(p, nullptr);
                        ASSERT_TRUE(xOut.insert(p).second) << "handed out twice";
                        ASSERT_TRUE(xPool.Owns(p));
                        *p = uNextStamp;
                        axLive.emplace_back(p, uNextStamp++);
                    }
                    else
                    {
                        const std::size_t uIndex = xRandom() % axLive.size();
                        auto [p, uStamp] = axLive[uIndex];
                        ASSERT_EQ(*p, uStamp) << "overwritten while out";
                        xPool.Deallocate(p);
                        xOut.erase(p);
                        axLive[uIndex] = axLive.back();
                        axLive.pop_back();
                    }
                    ASSERT_EQ(xPool.GetNumAllocated(), axLive.size());
                    // Every block holds a live element, but for the one kept spare.
                    ASSERT_LE(xPool.GetNumBlocks(), axLive.size() + (bSpare ? 1u : 0u));
                }
                for (auto [p, uStamp] : axLive)
                {
                    ASSERT_EQ(*p, uStamp);
                    xPool.Deallocate(p);
                }
                EXPECT_TRUE(xPool.IsEmpty());
                EXPECT_EQ(xPool.GetNumBlocks(), 0u);
            }
        }
    }
    EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
}
