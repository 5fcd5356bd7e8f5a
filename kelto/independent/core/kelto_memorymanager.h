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

void* operator new(std::size_t uSize, const char* szFile, int iLine, u32 uFlags);
void* operator new[](std::size_t uSize, const char* szFile, int iLine, u32 uFlags);
void operator delete(void* p, const char* szFile, int iLine, u32 uFlags) noexcept;
void operator delete[](void* p, const char* szFile, int iLine, u32 uFlags) noexcept;

void* Kelto_Mem_Allocate(std::size_t uSize, std::size_t uAlignment, const char* szFile, int iLine, u32 uFlags);
void Kelto_Mem_Deallocate(void* p, const char* szFile, int iLine);
void* Kelto_NewAlign(std::size_t uSize, const char* szFile, int iLine, u32 uFlags);
void Kelto_DeleteAlign(void* p, const char* szFile, int iLine);

void* Kelto_MemoryManagement_Allocate(std::size_t uSize, Kelto_AllocationType eType, std::size_t uAlignment,
                                      const char* szFile, int iLine, u32 uPlatformFlags, u32 uFlags);
void Kelto_MemoryManagement_Deallocate(void* p, Kelto_AllocationType eReleaseType, const char* szFile, int iLine);

#define KELTO_NEW new (__FILE__, __LINE__, 0u)
#define KELTO_ALLOCATE(size) Kelto_NewAlign((size), __FILE__, __LINE__, 0u)
#define KELTO_DEALLOCATE(p) Kelto_DeleteAlign((p), __FILE__, __LINE__)
#define KELTO_MEM_ALLOCATE(size, align) Kelto_Mem_Allocate((size), (align), __FILE__, __LINE__, 0u)
#define KELTO_MEM_DEALLOCATE(p) Kelto_Mem_Deallocate((p), __FILE__, __LINE__)

#endif
