#ifndef KELTO_MEMORYMANAGER_H
#define KELTO_MEMORYMANAGER_H

// Global allocation entry points. Every block carries its caller's source
// file and line and an allocation kind; the matching release kind is checked.
//
//   T* p = KELTO_NEW T(...);           delete p;
//   T* a = KELTO_NEW T[n];             delete[] a;
//   void* b = KELTO_ALLOCATE(bytes);   KELTO_DEALLOCATE(b);
//   void* c = KELTO_MEM_ALLOCATE(bytes, 128);  KELTO_MEM_DEALLOCATE(c);

#include <cstddef>
#include <new>

#include "kelto/independent/core/kelto_types.h"

enum Kelto_AllocationType
{
    KELTO_ALLOC_NEW = 0,
    KELTO_ALLOC_NEW_ALIGN = 1,
    KELTO_ALLOC_NEW_ARRAY = 2,
    KELTO_ALLOC_ALLOCATE = 3,
    KELTO_ALLOC_EXTERNAL = 4,
    KELTO_RELEASE_DELETE = 5,
    KELTO_RELEASE_DELETE_ALIGN = 6,
    KELTO_RELEASE_DELETE_ARRAY = 7,
    KELTO_RELEASE_DEALLOCATE = 8,
    KELTO_RELEASE_EXTERNAL = 9,
};

// Declared noexcept so that a refused allocation (ceiling, out of memory)
// makes the new-expression yield null instead of constructing at null.
void* operator new(std::size_t uSize, const char* szFile, int iLine, u32 uFlags) noexcept;
void* operator new[](std::size_t uSize, const char* szFile, int iLine, u32 uFlags) noexcept;
void operator delete(void* p, const char* szFile, int iLine, u32 uFlags) noexcept;
void operator delete[](void* p, const char* szFile, int iLine, u32 uFlags) noexcept;
// Over-aligned types given to KELTO_NEW land here (kind "new align").
void* operator new(std::size_t uSize, std::align_val_t eAlign, const char* szFile, int iLine, u32 uFlags) noexcept;
void* operator new[](std::size_t uSize, std::align_val_t eAlign, const char* szFile, int iLine, u32 uFlags) noexcept;
void operator delete(void* p, std::align_val_t eAlign, const char* szFile, int iLine, u32 uFlags) noexcept;
void operator delete[](void* p, std::align_val_t eAlign, const char* szFile, int iLine, u32 uFlags) noexcept;

void* Kelto_Mem_Allocate(std::size_t uSize, std::size_t uAlignment, const char* szFile, int iLine, u32 uFlags);
void Kelto_Mem_Deallocate(void* p, const char* szFile, int iLine);
void* Kelto_NewAlign(std::size_t uSize, const char* szFile, int iLine, u32 uFlags);
void Kelto_DeleteAlign(void* p, const char* szFile, int iLine);

void* Kelto_MemoryManagement_Allocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment,
                                      const char* szFile, int iLine, u32 uPlatformFlags, u32 uFlags);
void Kelto_MemoryManagement_Deallocate(void* p, Kelto_AllocationType eReleaseType, const char* szFile, int iLine);

// Lifetime of the process-wide manager. Create runs from an early static
// initialiser (and on the first allocation, whichever comes first); Destroy runs
// at exit after every ordinary static object, writing the leak report.
void Kelto_MemoryManager_Create();
void Kelto_MemoryManager_Destroy();

bool Kelto_MemoryManagement_GetAllocationInfo(const void* pReportedAddress, Kelto_AllocationType* peType,
                                              std::size_t* puReportedSize, std::size_t* puAlignment);
bool Kelto_MemoryManagement_RegisterExternalAllocation(void* pRawAddress, std::size_t uReportedSize,
                                                       std::size_t uActualSize, std::size_t uAlignment,
                                                       const char* szFile, int iLine, u32 uPlatformFlags,
                                                       u32 uUnused, bool bTracked);
bool Kelto_MemoryManagement_UnregisterExternalAllocation(void* pReportedAddress, const char* szFile, int iLine,
                                                         u32 uUnused, void** ppRawAddress,
                                                         std::size_t* puActualSize, bool bTracked);
void Kelto_MemoryManagement_SetMaxMemToAllocate(std::size_t uBytes);
std::size_t Kelto_MemoryManagement_GetMaxMemToAllocate();
void Kelto_MemoryManagement_DisableTypeChecks(bool bDisable);
std::size_t Kelto_MemoryManagement_GetCurrentBytes();
u64 Kelto_MemoryManagement_GetNumAllocations();
u64 Kelto_MemoryManagement_GetNumDeallocations();
void Kelto_MemoryManagement_SetLeakReport(bool bEnable);
bool Kelto_MemoryManagement_LeaksFound();
const char* Kelto_MemoryManagement_GetLogDirectory();
const char* Kelto_MemoryManagement_GetLeakFileName();

// Memory reports (files under the log directory).
enum
{
    KELTO_MM_STATE_NUM_TYPES = 5,
};
enum Kelto_MallocDumpFlags : u32
{
    KELTO_MALLOCDUMP_FRAME = 0x001,
    KELTO_MALLOCDUMP_BYTES = 0x002,
    KELTO_MALLOCDUMP_FILE_AND_LINE = 0x004,
    KELTO_MALLOCDUMP_UNUSED_008 = 0x008,
    KELTO_MALLOCDUMP_EXTRA_INFO = 0x010,
    KELTO_MALLOCDUMP_ACTUAL_ADDRESS = 0x020,
    KELTO_MALLOCDUMP_UNUSED_040 = 0x040,
    KELTO_MALLOCDUMP_REPORTED_SIZE = 0x080,
    KELTO_MALLOCDUMP_REPORTED_ADDRESS = 0x100,
    KELTO_MALLOCDUMP_ECHO_TO_DEBUG = 0x200,
    KELTO_MALLOCDUMP_PLATFORM_FLAGS = 0x400,
    KELTO_MALLOCDUMP_CONSOLE_COLUMNS = 1181,
    KELTO_MALLOCDUMP_LEAK_COLUMNS = 2013,
    // Leave out the blocks made before the program's static initialisation
    // (the leak report: their owners outlive the manager).
    KELTO_MALLOCDUMP_SKIP_STARTUP_BLOCKS = 0x80000000u,
};
void Kelto_MemoryManagement_DumpMallocInfo(const char* szFileName, const char* szDirectory, u32 uFlags);
void Kelto_MemoryManagement_DumpMallocSummary(const char* szFileName, const char* szDirectory);
bool Kelto_MemoryManagement_Checkpoint(int iState);

// Console handlers of "Memory.DumpMallocInfo" and "Memory.DumpMallocSummary";
// bHelpOnly true only asks for the help text.
bool Kelto_MemoryManagement_Command_DumpMallocInfo(bool bHelpOnly);
bool Kelto_MemoryManagement_Command_DumpMallocSummary(bool bHelpOnly);
// Handlers of "Profiling.Mem.DumpMallocInfo" and "Profiling.Mem.DumpMallocSummary",
// which the first checkpoint registers.
bool Kelto_MemoryManagement_Command_ProfilingDumpMallocInfo(bool bHelpOnly);
bool Kelto_MemoryManagement_Command_ProfilingDumpMallocSummary(bool bHelpOnly);

#define KELTO_NEW new (__FILE__, __LINE__, 0u)
#define KELTO_ALLOCATE(size) Kelto_NewAlign((size), __FILE__, __LINE__, 0u)
#define KELTO_DEALLOCATE(p) Kelto_DeleteAlign((p), __FILE__, __LINE__)
#define KELTO_MEM_ALLOCATE(size, align) Kelto_Mem_Allocate((size), (align), __FILE__, __LINE__, 0u)
#define KELTO_MEM_DEALLOCATE(p) Kelto_Mem_Deallocate((p), __FILE__, __LINE__)

#endif
