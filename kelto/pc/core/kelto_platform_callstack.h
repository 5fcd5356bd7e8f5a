#ifndef KELTO_PLATFORM_CALLSTACK_H
#define KELTO_PLATFORM_CALLSTACK_H

// Capture of the calling thread's return addresses and their text form, for
// assertion reports. Names come from the dynamic symbol table (the program is
// linked with -rdynamic); functions with internal linkage stay unnamed.

#include "kelto/independent/core/kelto_types.h"

const u32 KELTO_CALLSTACK_MAX_FRAMES = 32;

struct Kelto_CallStack
{
    u32 m_uNumFrames;
    void* m_apAddresses[KELTO_CALLSTACK_MAX_FRAMES];
};

// Frame 0 is Platform_CaptureCallStack itself. Null when nothing could be captured.
Kelto_CallStack* Platform_CaptureCallStack(u32 uFramesToSkip);
void Platform_FormatCallStack(const Kelto_CallStack* pxCallStack, char* szOutputBfr, u32 uOutputBfrSize,
                              bool bWithAddresses);
void Platform_FreeCallStack(Kelto_CallStack* pxCallStack);
u32 Platform_FormatCallStackEntry(const void* pAddress, char* szOutputBfr, u32 uOutputBfrSize, const char* szLineEnd,
                                  bool bWithAddress);
// Every output is optional (null buffer or pointer).
void Platform_LookupSymbol(const void* pAddress, char* szFunctionBfr, u32 uFunctionBfrSize, char* szFileBfr,
                           u32 uFileBfrSize, u32* puLine, char* szModuleBfr, u32 uModuleBfrSize);

#endif
