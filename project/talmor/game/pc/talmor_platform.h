#ifndef TALMOR_PLATFORM_H
#define TALMOR_PLATFORM_H

// The console server's answers to the game's rendering and button-icon questions: it draws
// nothing and knows no controller buttons, so every control maps to nothing
// (TALMOR_PLATFORM_NO_MAPPING) and every icon has no tile.

#include "kelto/independent/core/kelto_types.h"

class Kelto_ControlMap;

enum
{
    TALMOR_PLATFORM_NO_MAPPING = 0xE85B,
};

class Talmor_Platform
{
public:
    static void MeshRenderEffectsInitialise() {}
    static void MeshRenderEffectsShutdown() {}
    static void FontSystemInitialise() {}

    // The character that shows a control on the controller's device.
    static u16 GetButtonCharacter(u32 uControl, u32 uController, u32 uDeviceKind);
    // Whether the platform draws the special character as text, its width, and the drawing.
    static bool DrawsSpecialCharacterAsText(u16 usCharacter);
    static f32 GetSpecialCharacterTextWidth(u16 usCharacter);
    static bool DrawSpecialCharacterText(u16 usCharacter);
    // The control of the platform-defined special character.
    static u16 GetPlatformCharacterControl(u32 uController, u32 uDeviceKind);
    // The icon character and tile of a control on a device kind.
    static u16 GetIconCharacter(u32 uDeviceKind, u32 uControl);
    static u32 GetIconTile(u16 usCharacter, u32 uDeviceKind);
    static bool IsIconConfirmed(u16 usCharacter, u32 uDeviceKind);
    // The control of a player action when there is no local player to ask.
    static u32 GetActionControl(u32 uAction, u32 uController);
    // The menu controls the platform layer reads, through the game font system.
    static const Kelto_ControlMap* GetMenuControls();
};

#endif
