#ifndef KELTO_PLATFORM_MEMORYMANAGEMENT_H
#define KELTO_PLATFORM_MEMORYMANAGEMENT_H

// Platform side of the tracking memory manager: its process-wide lock, the
// byte patterns written over blocks when they are handed out and taken back,
// the hooks through which a platform could supply the manager's own storage,
// and the shutdown notice when leaks were found.

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"

void Platform_MemoryInitialiseLock();
void Platform_MemoryLock();
int Platform_MemoryUnlock();

// Kinds 0 to 3 fill the block with 0xCD, release kinds 5 to 8 with 0xDD.
void Platform_MemoryFillEvent(void* pMemory, std::size_t uBytes, int iEvent, std::size_t uAlignment,
                              const void* pReportedAddr, std::size_t uReportedSize);

void* Platform_MemoryAllocHook(std::size_t uBytes);
void* Platform_MemoryAllocatedHook(void* pAddress);
bool Platform_MemoryFreeHook(void* pAddress);
void Platform_MemoryFreedHook(void* pAddress);
void Platform_MemoryReleasedHook();
void Platform_MemoryDumpHook();
void Platform_MemoryLeakReportHook();
void Platform_MemoryShutdown();

#endif
