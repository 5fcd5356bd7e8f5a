/*
 * Lends out fixed blocks cut from one allocation, with a byte flag for each block to say whether
 * it is free. Initialising comes first and sets the block count; acquiring clears a flag and
 * releasing sets it again, both under one mutex. Initialising and shutting down take no lock, so
 * they need a time when no thread is acquiring, releasing or using a block.
 */
#include "kelto/pc/physics/kelto_platform_physics_solver.h"

#include <cstdint>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
constexpr u32 kuSolverBufferSize = 0x20000;

u8* s_pcSolverBase = nullptr;
u8* s_pucSolverFree = nullptr; // one flag per block: 1 free, 0 in use
u32 s_uNumSolverBuffers = 2;
// Serialises acquisition.
Kelto_Mutex s_xSolverMutex;

u32 GetWorkerThreadCount()
{
    return Kelto_Task_System::GetNumWorkerThreads();
}
} // namespace

bool Platform_InitialiseSolverBuffersWithCount(u32 uNumBuffers)
{
    // An earlier pool is dropped first, which ends any block still held from it.
    Platform_ShutdownSolverBuffers();
    std::size_t uTotal = 0;
    // With a 32-bit size type, 0x8000 blocks of 0x20000 bytes would wrap to a total of zero; the
    // checked multiplication refuses that count.
    if (!uNumBuffers ||
        __builtin_mul_overflow(static_cast<std::size_t>(uNumBuffers), static_cast<std::size_t>(kuSolverBufferSize),
                               &uTotal))
    {
        KELTO_ASSERTF(false, "Invalid solver buffer count %u", uNumBuffers);
        return false;
    }
    s_pcSolverBase = static_cast<u8*>(KELTO_MEM_ALLOCATE(uTotal, 16));
    s_pucSolverFree = KELTO_NEW u8[uNumBuffers];
    // One of the two may have succeeded, and shutting down frees whichever exists.
    if (!s_pcSolverBase || !s_pucSolverFree)
    {
        Platform_ShutdownSolverBuffers();
        return false;
    }
    for (u32 i = 0; i < uNumBuffers; ++i)
        s_pucSolverFree[i] = 1;
    s_uNumSolverBuffers = uNumBuffers;
    return true;
}

void Platform_InitialiseSolverBuffers()
{
    // Seven workers give eight blocks, 1 MiB in total.
    Platform_InitialiseSolverBuffersWithCount(GetWorkerThreadCount() + 1);
}

void Platform_ShutdownSolverBuffers()
{
    // Works with no pool or half of one, and nulling both pointers lets it be called again.
    if (s_pcSolverBase)
    {
        KELTO_MEM_DEALLOCATE(s_pcSolverBase);
        s_pcSolverBase = nullptr;
    }
    delete[] s_pucSolverFree;
    s_pucSolverFree = nullptr;
}

u32 Platform_GetSolverBufferSize()
{
    return kuSolverBufferSize;
}

u32 Platform_GetNumSolverBuffers()
{
    return s_uNumSolverBuffers;
}

void* Platform_AcquireSolverBuffer()
{
    Kelto_MutexLock xGuard(s_xSolverMutex);
    if (s_pcSolverBase)
    {
        // The lowest free block wins. Block 3 starts at offset 0x60000.
        for (u32 i = 0; i < s_uNumSolverBuffers; ++i)
        {
            if (s_pucSolverFree[i])
            {
                s_pucSolverFree[i] = 0;
                return s_pcSolverBase + static_cast<std::size_t>(i) * kuSolverBufferSize;
            }
        }
    }
    // Never hand out a block that is in use: the caller gets none.
    KELTO_ASSERT(false, "No free solver buffer");
    return nullptr;
}

bool Platform_ReleaseSolverBuffer(void* pBuffer)
{
    // Under the lock the taking side holds: the next solve on another thread must see this one's writes.
    Kelto_MutexLock xGuard(s_xSolverMutex);
    // The solver's records in the block are trivially destructible: freeing the block ends them.
    const std::uintptr_t uBase = reinterpret_cast<std::uintptr_t>(s_pcSolverBase);
    const std::uintptr_t uBuffer = reinterpret_cast<std::uintptr_t>(pBuffer);
    // Null, a pointer inside a block and one past the pool are refused. With three blocks, offset
    // 0x40000 is block 2, while 0x60000 gives index 3 and fails.
    if (!s_pcSolverBase || uBuffer < uBase || (uBuffer - uBase) % kuSolverBufferSize != 0 ||
        (uBuffer - uBase) / kuSolverBufferSize >= s_uNumSolverBuffers)
    {
        KELTO_ASSERT(false, "Not a solver buffer");
        return false;
    }
    s_pucSolverFree[(uBuffer - uBase) / kuSolverBufferSize] = 1;
    return true;
}

// The four physics hooks do nothing here.
void Platform_PhysicsUpdateBeginHook()
{
}

void Platform_PhysicsStepBeginHook()
{
}

void Platform_PhysicsStepEndHook()
{
}

void Platform_PhysicsUpdateEndHook()
{
}
