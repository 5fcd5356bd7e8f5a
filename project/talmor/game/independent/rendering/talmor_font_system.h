#ifndef TALMOR_FONT_SYSTEM_H
#define TALMOR_FONT_SYSTEM_H

// The game's fonts and its special characters: characters of a private range in menu and help
// texts that stand for menu controls and player actions. A special character resolves to the
// control it stands for and then, through the platform, to the button character or icon tile
// that shows that control on the player's device. TALMOR_FONTSYSTEM_NO_MAPPING is the answer
// wherever nothing is found. The loading runs on the asynchronous loader's thread; everything
// else on the main thread, without locks.

#include "kelto/independent/core/kelto_types.h"

class Kelto_ControlMap;

enum
{
    TALMOR_FONTSYSTEM_START_OF_CHAR_TO_INPUT_MAPPINGS = 0xE800,
    TALMOR_FONTSYSTEM_END_OF_CHAR_TO_INPUT_MAPPINGS = 0xE85A,
    TALMOR_FONTSYSTEM_NO_MAPPING = 0xE85B,
    // Menu controls, then a platform-defined control, three fixed icons and the player actions.
    TALMOR_FONTSYSTEM_FIRST_MENU_CONTROL = 0xE800,
    TALMOR_FONTSYSTEM_LAST_MENU_CONTROL = 0xE80E,
    TALMOR_FONTSYSTEM_PLATFORM_CONTROL = 0xE80F,
    TALMOR_FONTSYSTEM_FIRST_FIXED_ICON = 0xE810,
    TALMOR_FONTSYSTEM_LAST_FIXED_ICON = 0xE812,
    TALMOR_FONTSYSTEM_FIRST_ACTION = 0xE81A,
};

class Talmor_Font_System
{
public:
    // How a data file is loaded with a texture group current; false when it could not be.
    using FileLoader = bool (*)(const char* szPath, s32 iGroup);
    // The menu controls of the moment, or null.
    using MenuControlsSource = const Kelto_ControlMap* (*)();

    static constexpr u32 uGAME_FONT_HASH = 0xC9966885u;
    static constexpr u32 uDEVICE_KIND_ICONS = 3;

    // Loads "Fonts\fonts.klt" (and "Fonts\buttons.klt" when the first action's icon is not
    // loaded yet), selects the game font and the console's font scale, then lets the
    // resolution report its failures. A missing file is reported and the rest still runs.
    static void Initialise();
    // The game font's handle; -1 before Initialise.
    static s32 GetFontHandle();

    // The button character of a special character, or TALMOR_FONTSYSTEM_NO_MAPPING; failures
    // are reported only when bWarn is set and Initialise has ended.
    static u16 GetControlIDForCharMap(u16 usCharacter, u32* puController, u32* puDeviceKind, bool bWarn);
    // The control a special character stands for; the controller's number of controls when it
    // stands for none.
    static u32 GetInputIDForCharMap(u16 usCharacter, u32* puController, u32* puDeviceKind, bool* pbFlag);
    // The tiled-texture hash that shows the mapped character, or 0.
    static u32 GetTileForCharMap(u16 usCharacter, u16 usMapped, u32 uController, u32 uDeviceKind);
    static bool HasTileOrText(u16 usCharacter, u16 usMapped, u32 uController, u32 uDeviceKind);

    // The GUI's current menu controls (null without a GUI), read by the platform layer.
    static const Kelto_ControlMap* GetMenuControls();
    // Where the menu controls come from; null puts back the GUI menu system's control map.
    static void SetMenuControlsSource(MenuControlsSource pfnSource);
    // Null puts back the texture management's loading.
    static void SetFileLoader(FileLoader pfnLoader);

    // The current font's table of special characters the platform draws as text (bText) or as
    // tiles: null, with a count of 0, when the font has none.
    static const u32* GetSpecialCharacterMap(bool bText, u32* puCount);

    static bool AreWarningsSuppressed();
    // The last successful resolution.
    static u32 GetLastControl();
    static u16 GetLastCharacter();
    static u32 GetLastDevice();
};

#endif
