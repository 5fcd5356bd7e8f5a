#ifndef KELTO_MEMORYREPORTS_H
#define KELTO_MEMORYREPORTS_H

// Text reports of the tracking allocator's live blocks: full dumps, summaries
// by allocation site and checkpoints. The entry points are declared in
// kelto_memorymanager.h; this header holds the report writer and helpers.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_MemoryNode;

// The name hash used to group blocks by site (same values as the hash IDs).
u32 Kelto_GetHashID_Simple(const char* szName);

// Report writer: one 1 MiB buffer; text beyond it is kept aside and the whole
// report is appended to the file by End, after the manager's lock is released.
void Kelto_MallocDump_Begin(const char* szPath);
void Kelto_MallocDump_Printf(const char* szFormat, ...);
void Kelto_MallocDump_Write(const char* szText, u32 uLength);
void Kelto_MallocDump_Flush();
void Kelto_MallocDump_End();

// Where reports go; the log-file service by default. For tests.
typedef void (*Kelto_MallocDump_OpenFn)(const char* szPath);
typedef void (*Kelto_MallocDump_AppendFn)(const char* szPath, const char* szText, u32 uLength);
void Kelto_MallocDump_SetSinkForTest(Kelto_MallocDump_OpenFn pfnOpen, Kelto_MallocDump_AppendFn pfnAppend);

// The "Extra info" column of a block (string contents), bounded by the block.
const char* Kelto_MemoryReport_GetExtraInfo(const Kelto_MemoryNode& xNode);

#endif
