// TEMPORARY bootstrap shims so that parallel work links before the real
// assertion, log-file, printf and memory-manager code lands. Each owner deletes
// its section when the real implementation exists; this file must be gone
// before anything is committed.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

// ---- memory entry points (owner: memory) ----
void* Kelto_MemoryManagement_Allocate(std::size_t s, Kelto_AllocationType, std::size_t al, const char*, int, u32, u32)
{
    if (al < 16) al = 16;
    return std::aligned_alloc(al, (s + al - 1) / al * al);
}
void Kelto_MemoryManagement_Deallocate(void* p, Kelto_AllocationType, const char*, int) { std::free(p); }
void* operator new(std::size_t s, const char* f, int l, u32) { (void)f; (void)l; return ::operator new(s); }
void* operator new[](std::size_t s, const char*, int, u32) { return ::operator new[](s); }
void operator delete(void* p, const char*, int, u32) noexcept { ::operator delete(p); }
void operator delete[](void* p, const char*, int, u32) noexcept { ::operator delete[](p); }
void* Kelto_Mem_Allocate(std::size_t s, std::size_t al, const char* f, int l, u32) { return Kelto_MemoryManagement_Allocate(s, KELTO_ALLOC_NEW_ALIGN, al, f, l, 0, 0); }
void Kelto_Mem_Deallocate(void* p, const char* f, int l) { Kelto_MemoryManagement_Deallocate(p, KELTO_RELEASE_DELETE_ALIGN, f, l); }
void* Kelto_NewAlign(std::size_t s, const char* f, int l, u32) { return Kelto_MemoryManagement_Allocate(s, KELTO_ALLOC_ALLOCATE, 0, f, l, 0, 0); }
void Kelto_DeleteAlign(void* p, const char* f, int l) { Kelto_MemoryManagement_Deallocate(p, KELTO_RELEASE_DEALLOCATE, f, l); }
