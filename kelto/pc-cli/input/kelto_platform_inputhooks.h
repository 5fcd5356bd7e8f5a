#ifndef KELTO_PLATFORM_INPUTHOOKS_H
#define KELTO_PLATFORM_INPUTHOOKS_H

// Hooks of the input system, the console and the debug-variable browser on the console server.
// No controller exists and no character is ever typed through the platform: the console window
// feeds the console's input line itself.

#include "kelto/independent/core/kelto_types.h"

class Kelto_ControlMap;

void Platform_InputInitialiseHook();
void Platform_InputShutdownHook();
void Platform_InputResetHook();
void Platform_InputUpdateBeginHook();
void Platform_InputUpdateEndHook();
void Platform_EditStringHook(Kelto_UnicodeChar* wszText, u32 uCapacity, u32* puCursor, const void* pFilter, const u16* puKeys, u32 uNumKeys);
const Kelto_UnicodeChar* Platform_GetTypedCharactersHook(u32* puCount);
const void* Platform_ControlMapFindHook(const Kelto_ControlMap* pxControlMap, const void* pxMapping);
void Platform_ConsoleInitialiseHook();
void Platform_ConsoleRenderBeginHook();
void Platform_ConsoleRenderEndHook();
void Platform_DVSInitialiseHook();

#endif
