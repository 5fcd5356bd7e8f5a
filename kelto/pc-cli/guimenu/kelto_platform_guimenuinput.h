#ifndef KELTO_PLATFORM_GUIMENUINPUT_H
#define KELTO_PLATFORM_GUIMENUINPUT_H

// The GUI menu's input on the console server: one menu control map, a cursor and focus that are
// always there, and the key that accepts a menu choice.

#include "kelto/independent/core/kelto_types.h"

class Kelto_ControlMap;

// Mapping slots of the menu's control map.
static const u32 KELTO_GUIMENU_CONTROL_MAP_SLOTS = 39;
// Key-state bits of the accept key: both must be set, and the modifier state must not hold the
// second.
static const u32 KELTO_GUIMENU_ACCEPT_KEY_BIT = 0x20000000u;
static const u32 KELTO_GUIMENU_ACCEPT_PRESSED_BIT = 0x4000u;

// Creates the menu control map unless it exists.
void Platform_GUIMenuInputInitialiseHook();
// Clears, destroys and forgets the menu control map when it exists.
void Platform_GUIMenuInputShutdownHook();
// The menu control map, null outside the two hooks.
Kelto_ControlMap* Platform_GetGUIMenuControlMap();
u32 Platform_GetNumControlMaps();
bool Platform_GUIMenuHasCursorHook();
bool Platform_GUIMenuHasFocusHook();
bool Platform_GUIMenuPointerButtonsHook();
bool Platform_GUIMenuPointerMovedHook();
void Platform_GUIMenuCursorUpdateHook();
void Platform_GUIMenuCursorResetHook();
void Platform_GUIMenuFocusLostHook();
void Platform_GUIMenuSelectHook();
void Platform_GUIMenuTextInputHook();
bool Platform_GUIMenuIsAcceptKeyHook(u32 uKeyState, u32 uModifierState);
// Whether the platform holds the GUI's input back this frame (never on the console server).
bool Platform_IsGUIInputBlocked();

void Platform_GUIMenuUpdateBeginHook();
void Platform_GUIMenuUpdateEndHook();
// False: the menu forgets its cursor position.
bool Platform_GUIMenuSetCursorHook(void* pxOutput, f32 fX, f32 fY);
bool Platform_GUIMenuMessageBoxHook();

#endif
