#ifndef KELTO_PLATFORM_ENGINEHOOKS_H
#define KELTO_PLATFORM_ENGINEHOOKS_H

// Hooks of the engine's life cycle, frame and screen on the console server. Nothing is drawn:
// they exist so that the portable code can call them unconditionally.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Rect;

// The GUI screen of the console server.
static const u32 KELTO_PLATFORM_SCREEN_WIDTH = 800;
static const u32 KELTO_PLATFORM_SCREEN_HEIGHT = 600;

// Registers the bool console variable "Render.Enable.HUD" (false; nothing reads it here).
void Platform_RegisterRenderVariablesHook();
void Platform_RenderSequenceBuiltHook();
void Platform_GraphicsShutdownHook();
void Platform_ShutdownBeginHook();
void Platform_LevelResetHook();
void Platform_UpdateSequenceHook();
void Platform_RenderSequenceHook();
void Platform_AssertDialogBeginHook();
void Platform_AssertDialogEndHook(int iDialogResult);
bool Platform_AssertDialogToForegroundHook();
// The owner window of the assertion dialog: a terminal has none.
void* Platform_GetConsoleWindowHook();
bool Platform_ShouldThrottleFrames();

void Platform_BeginRender();
// Runs the end-of-frame debug-text step.
void Platform_EndRender();
void Platform_ClearScreenHook(u32 uColour);
void Platform_Begin2DHook();
void Platform_End2DHook();
// Fills the rectangle with the whole screen and returns it.
Kelto_Rect* Platform_GetScreenRectHook(Kelto_Rect* pxRect);
void Platform_RenderFlushHook();
void Platform_GUIElementRenderHook();

void Platform_EntityRenderBeginHook();
void Platform_EntityRenderEndHook();
void Platform_InitialiseEndHook();
void Platform_LevelResetEndHook();
void Platform_ShutdownStepHook();

#endif
