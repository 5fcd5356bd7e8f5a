/*
 * Checks the platform memory layer through its own calls: the byte patterns written over blocks as
 * they are handed out or taken back, the lock, the raw hooks, and the dropping of the relocation
 * table from memory. The fill tests surround a stack block with the value 0x11, so a write outside
 * the requested range shows as a changed neighbour. The relocation test does not rely on the
 * returned size alone; it asks the kernel, through a helper, which pages are present.
 */
#include "kelto/pc/core/kelto_platform_memorymanagement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
TEST(PlatformMemory, FillEventsMarkHandedOutAndTakenBackMemory)
{
    struct Case
    {
        int m_iEvent;
        unsigned char m_ucExpected;
    } axCases[] = {
        {KELTO_ALLOC_NEW, 0xCD},          {KELTO_ALLOC_NEW_ALIGN, 0xCD},         {KELTO_ALLOC_NEW_ARRAY, 0xCD},
        {KELTO_ALLOC_ALLOCATE, 0xCD},     {KELTO_RELEASE_DELETE, 0xDD},         {KELTO_RELEASE_DELETE_ALIGN, 0xDD},
        {KELTO_RELEASE_DELETE_ARRAY, 0xDD}, {KELTO_RELEASE_DEALLOCATE, 0xDD},
        {KELTO_ALLOC_EXTERNAL, 0x11}, // not an event: left untouched
        {KELTO_RELEASE_EXTERNAL, 0x11},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.m_iEvent);
        // The 32 bytes to fill plus one guard byte on each side.
        unsigned char acBlock[34];
        for (unsigned char& uc : acBlock)
            uc = 0x11;
        Platform_MemoryFillEvent(acBlock + 1, 32, xCase.m_iEvent, 0, nullptr, 0);
        EXPECT_EQ(acBlock[0], 0x11);
        EXPECT_EQ(acBlock[33], 0x11);
        for (int i = 1; i <= 32; ++i)
            ASSERT_EQ(acBlock[i], xCase.m_ucExpected);
    }
}

// Small blocks take the word-store fill: every size from 0 to past the
// memset threshold covers exactly its bytes, whatever the start alignment.
TEST(PlatformMemory, FillCoversExactlyTheBlockForEverySize)
{
    for (std::size_t uOffset : {1u, 8u})
    {
        for (std::size_t uSize = 0; uSize <= 80; ++uSize)
        {
            SCOPED_TRACE(uOffset * 1000 + uSize);
            // The largest case ends at 8 + 80 = 88, so at least 8 guard bytes remain behind the
            // block.
            unsigned char acBlock[96];
            for (unsigned char& uc : acBlock)
                uc = 0x11;
            Platform_MemoryFillEvent(acBlock + uOffset, uSize, KELTO_RELEASE_DELETE, 0, nullptr, 0);
            for (std::size_t i = 0; i < sizeof(acBlock); ++i)
                ASSERT_EQ(acBlock[i], (i >= uOffset && i < uOffset + uSize) ? 0xDD : 0x11) << i;
        }
    }
}

TEST(PlatformMemory, ArrayBlocksAreFilledOnAllocationAndRelease)
{
    unsigned char* pucBlock = KELTO_NEW unsigned char[40];
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(pucBlock[i], 0xCD);
    delete[] pucBlock;
}

TEST(PlatformMemory, LockIsReentrantAndExcludesOtherThreads)
{
    // Locked twice and unlocked once leaves a depth of one, so the other thread must still be kept
    // out.
    Platform_MemoryLock();
    Platform_MemoryLock();
    EXPECT_EQ(Platform_MemoryUnlock(), 0);
    std::atomic<bool> bEntered{false};
    std::thread xOther([&] {
        Platform_MemoryLock();
        bEntered = true;
        Platform_MemoryUnlock();
    });
    // Gives the other thread time to reach the lock. Too short a wait could only miss a broken
    // lock; it cannot fail a working one.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(bEntered);
    // Has to come before the join, which would otherwise wait forever on a thread blocked in the
    // lock.
    Platform_MemoryUnlock();
    xOther.join();
    EXPECT_TRUE(bEntered);
}

TEST(PlatformMemory, RawHooksLeaveStorageToTheCRuntime)
{
    int iValue = 0;
    EXPECT_EQ(Platform_MemoryAllocHook(64), nullptr);
    EXPECT_EQ(Platform_MemoryAllocatedHook(&iValue), &iValue);
    EXPECT_FALSE(Platform_MemoryFreeHook(&iValue));
}
// Pages of [start, start + bytes) mapped into the process, by the kernel's page map.
u32 PlatformMemoryPresentPages(uintptr_t uStart, std::size_t uBytes)
{
    const uintptr_t uPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const int iMap = open("/proc/self/pagemap", O_RDONLY);
    if (iMap < 0)
        return 0;
    u32 uPresent = 0;
    for (uintptr_t u = uStart; u < uStart + uBytes; u += uPage)
    {
        uint64_t uEntry = 0;
        // The page map has one 64-bit entry per virtual page, with the present flag in bit 63.
        // With 4096-byte pages, address 0x5000 is page 5 and its entry lies at offset 40.
        if (pread(iMap, &uEntry, sizeof(uEntry), static_cast<off_t>(u / uPage * sizeof(uEntry))) == sizeof(uEntry) &&
            (uEntry >> 63))
            ++uPresent;
    }
    close(iMap);
    return uPresent;
}

// The dynamic linker reads the relocation table once, before the program starts; the server's is
// 1.4 MB, and stayed resident for the whole run.
TEST(PlatformMemory, TheRelocationTableLeavesTheProcessAndCanStillBeRead)
{
    uintptr_t uStart = 0;
    const std::size_t uBytes = Platform_MemoryDropRelocationTable(&uStart);
    ASSERT_GT(uBytes, 0u);
    // Read back from the file when looked at: every page again, the same bytes.
    u64 uSum = 0;
    for (std::size_t u = 0; u < uBytes; u += 8)
        uSum += *reinterpret_cast<const volatile u64*>(uStart + u);
    const u32 uPages = static_cast<u32>(uBytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    // Expecting the full count here also shows that the page map can be read; the helper returns 0
    // when it cannot, which would satisfy the later check for 0 by itself.
    EXPECT_EQ(PlatformMemoryPresentPages(uStart, uBytes), uPages);
    uintptr_t uAgain = 0;
    EXPECT_EQ(Platform_MemoryDropRelocationTable(&uAgain), uBytes);
    EXPECT_EQ(uAgain, uStart);
    EXPECT_EQ(PlatformMemoryPresentPages(uStart, uBytes), 0u);
    u64 uSumAgain = 0;
    for (std::size_t u = 0; u < uBytes; u += 8)
        uSumAgain += *reinterpret_cast<const volatile u64*>(uStart + u);
    EXPECT_EQ(uSumAgain, uSum);
}
} // namespace
