#ifndef KELTO_PLATFORM_CORE_H
#define KELTO_PLATFORM_CORE_H

// The console server's part of the engine's life cycle, and the identity of the main thread.

#include "kelto/independent/core/kelto_types.h"

// Inside the engine's first initialisation stage: random seed, profiler items, game-platform
// layer in server mode, bot commands.
void Kelto_Platform_PreInitialise();
void Kelto_Platform_Initialise();
void Kelto_Platform_ResetForLevel();
// Also ends every bot client still running.
void Kelto_Platform_Shutdown();

void Platform_PreInitialiseBeginHook();
void Platform_PreInitialiseEndHook();

// Remembers the calling thread as the main thread; the arguments are not used.
void Kelto_Platform_RecordMainThread(void* pInstance = nullptr, void* pPreviousInstance = nullptr,
                                     const char* szCommandLine = nullptr, int iShowMode = 0, u32 uReservedA = 0,
                                     u32 uReservedB = 0);
// May be asked from any thread.
bool Kelto_Platform_IsMainThread();

#endif
