#ifndef KELTO_PC_CLI_MANAGER_H
#define KELTO_PC_CLI_MANAGER_H

// Start-up, the work after each frame and the shutdown of the server process.

#include "kelto/independent/core/kelto_types.h"

bool Kelto_PCCLI_Startup(const char** pszCommandLine);
void Kelto_PCCLI_PostFrame();
void Kelto_PCCLI_Shutdown();

// Per-frame, start-up and shutdown hooks of the platform; nothing to do on the console server.
void Platform_PumpHook();
void Platform_StartupCompleteHook();
void Platform_ShutdownHook();

// Stands in for the game's application frame until the game core exists: paces
// the frame and answers false once a quit was requested.
bool Kelto_PCCLI_ApplicationUpdate();
void Kelto_PCCLI_RequestQuit();
bool Kelto_PCCLI_IsQuitRequested();
// A new run (tests).
void Kelto_PCCLI_ClearQuitRequest();

#endif
