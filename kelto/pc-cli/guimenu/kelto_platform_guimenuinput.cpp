/*
 * Owns the menu's single control map and answers the menu's questions about cursor, focus and
 * keys. The map lives from the initialise hook to the shutdown hook, and the getter lends it
 * without giving up ownership. Apart from the accept-key test, the other answers are constants.
 */
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/input/kelto_controlmap.h"

namespace
{

Kelto_ControlMap* s_pxMenuControlMap = nullptr;

} // namespace

void Platform_GUIMenuInputInitialiseHook()
{
    // A repeated call keeps the existing map, so pointers already handed out stay valid.
    if (s_pxMenuControlMap)
        return;
    // Allocated as an array of one, which is why shutdown must use delete[].
    s_pxMenuControlMap = KELTO_NEW Kelto_ControlMap[1];
    s_pxMenuControlMap->Allocate(KELTO_GUIMENU_CONTROL_MAP_SLOTS);
}

Kelto_ControlMap* Platform_GetGUIMenuControlMap()
{
    return s_pxMenuControlMap;
}

void Platform_GUIMenuInputShutdownHook()
{
    if (!s_pxMenuControlMap)
        return;
    s_pxMenuControlMap->Free();
    delete[] s_pxMenuControlMap;
    // Makes a second shutdown return early and lets a later initialise build a new map.
    s_pxMenuControlMap = nullptr;
}

u32 Platform_GetNumControlMaps()
{
    return 1;
}

bool Platform_GUIMenuHasCursorHook()
{
    return true;
}

bool Platform_GUIMenuHasFocusHook()
{
    return true;
}

bool Platform_GUIMenuPointerButtonsHook()
{
    return true;
}

bool Platform_GUIMenuPointerMovedHook()
{
    return true;
}

void Platform_GUIMenuCursorUpdateHook()
{
}

void Platform_GUIMenuCursorResetHook()
{
}

void Platform_GUIMenuFocusLostHook()
{
}

void Platform_GUIMenuSelectHook()
{
}

void Platform_GUIMenuTextInputHook()
{
    KELTO_ASSERT(true, "GUIMenu text input has not been implemented on PC-CLI");
}

bool Platform_GUIMenuIsAcceptKeyHook(u32 uKeyState, u32 uModifierState)
{
    const u32 uBoth = KELTO_GUIMENU_ACCEPT_KEY_BIT | KELTO_GUIMENU_ACCEPT_PRESSED_BIT;
    // Comparing with uBoth demands both bits, not just one: 0x20004000 with modifier state 0
    // accepts, 0x4000 alone does not, and 0x20004000 with modifier state 0x4000 does not.
    return (uKeyState & uBoth) == uBoth && !(uModifierState & KELTO_GUIMENU_ACCEPT_PRESSED_BIT);
}

bool Platform_IsGUIInputBlocked()
{
    return false;
}

void Platform_GUIMenuUpdateBeginHook()
{
}

void Platform_GUIMenuUpdateEndHook()
{
}

bool Platform_GUIMenuSetCursorHook(void*, f32, f32)
{
    return false;
}

bool Platform_GUIMenuMessageBoxHook()
{
    return false;
}
