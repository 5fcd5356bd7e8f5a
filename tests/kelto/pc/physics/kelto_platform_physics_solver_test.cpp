/*
 * Checks a process-wide pool of 0x20000-byte solver buffers cut from one contiguous allocation.
 * Initialising sizes the pool, acquiring hands out the first free block or null when none is left,
 * and releasing takes back a block by its exact start address. A block can be acquired only
 * between initialisation and shutdown.
 */
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_memorymanager_internal.h"

namespace
{
class SolverBuffersTest : public ::testing::Test
{
protected:
    // Also runs after a test that shut the pool down itself or was refused one, so shutdown has to
    // accept both states.
    void TearDown() override { Platform_ShutdownSolverBuffers(); }
};

TEST_F(SolverBuffersTest, BlocksAreHandedOutFirstFreeFirst)
{
    ASSERT_TRUE(Platform_InitialiseSolverBuffersWithCount(3));
    EXPECT_EQ(Platform_GetSolverBufferSize(), 0x20000u);
    u8* pcFirst = static_cast<u8*>(Platform_AcquireSolverBuffer());
    u8* pcSecond = static_cast<u8*>(Platform_AcquireSolverBuffer());
    u8* pcThird = static_cast<u8*>(Platform_AcquireSolverBuffer());
    ASSERT_NE(pcFirst, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pcFirst) % 16, 0u);
    // The blocks lie side by side with no header between them: offsets 0, 0x20000 and 0x40000.
    EXPECT_EQ(pcSecond, pcFirst + 0x20000);
    EXPECT_EQ(pcThird, pcFirst + 0x40000);
    std::memset(pcThird, 0, 0x20000); // the whole last block is usable

    // Every block in use: none is handed out twice.
    EXPECT_EQ(Platform_AcquireSolverBuffer(), nullptr);

    EXPECT_TRUE(Platform_ReleaseSolverBuffer(pcSecond));
    EXPECT_EQ(Platform_AcquireSolverBuffer(), pcSecond);

    // Refused in turn: an address inside a block, the address just past the last block (0x60000
    // from the start, a multiple of the block size), and null.
    EXPECT_FALSE(Platform_ReleaseSolverBuffer(pcFirst + 1));
    EXPECT_FALSE(Platform_ReleaseSolverBuffer(pcFirst + 3 * 0x20000));
    EXPECT_FALSE(Platform_ReleaseSolverBuffer(nullptr));
}

TEST_F(SolverBuffersTest, PoolIsOneTrackedAlignedAllocation)
{
    // One buffer per task-system worker and one for the main thread.
    Kelto_Task_System::Initialise();
    Platform_InitialiseSolverBuffers();
    const u32 uCount = Platform_GetNumSolverBuffers();
    EXPECT_EQ(uCount, Kelto_Task_System::GetNumWorkerThreads() + 1);
    Kelto_Task_System::Shutdown();
    void* pBase = Platform_AcquireSolverBuffer();
    Kelto_AllocationType eKind;
    std::size_t uSize = 0;
    ASSERT_TRUE(Kelto_MemoryManagement_GetAllocationInfo(pBase, &eKind, &uSize, nullptr));
    EXPECT_EQ(eKind, KELTO_ALLOC_NEW_ALIGN);
    // The first block acquired starts the allocation, so its record covers the whole pool: 4
    // workers would give 5 buffers and 0xA0000 bytes.
    EXPECT_EQ(uSize, static_cast<std::size_t>(uCount) * 0x20000u);
    const Kelto_MemoryNode* pxNode = Kelto_MemoryManager_Get()->FindNode(pBase, nullptr);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_NE(std::string(pxNode->m_szFile).find("kelto_platform_physics_solver.cpp"), std::string::npos);

    Platform_ShutdownSolverBuffers();
    // pBase is used purely as a lookup key from here on; its memory has been freed.
    EXPECT_FALSE(Kelto_MemoryManagement_GetAllocationInfo(pBase, nullptr, nullptr, nullptr));
    EXPECT_EQ(Platform_AcquireSolverBuffer(), nullptr);
}

TEST_F(SolverBuffersTest, ImpossibleCountsAreRefused)
{
    EXPECT_FALSE(Platform_InitialiseSolverBuffersWithCount(0));
    EXPECT_EQ(Platform_AcquireSolverBuffer(), nullptr);
}
} // namespace
