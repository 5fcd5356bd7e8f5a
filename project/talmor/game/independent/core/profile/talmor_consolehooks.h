#ifndef TALMOR_CONSOLEHOOKS_H
#define TALMOR_CONSOLEHOOKS_H

// The game's answers to the console's and the debug-variable browser's project hooks
// (Kelto_CommandConsole::Project_CanClose, Project_OnOpen, Project_IsToggleKeyPressed and
// Kelto_DebugVariableSystem::Project_ShouldOpen), and the two narrow sources they read: this
// frame's typed characters (the input system's) and a local player's control value (its input
// handler's). Tests install their own sources; null puts the game's back. Main thread only.
//
// On the dedicated server the terminal reads its own keys and the platform reports no typed
// characters, and there are no local players: the console never toggles by key and the
// browser never opens by itself.

#include "kelto/independent/core/kelto_types.h"

class Talmor_Player;

class Talmor_ConsoleHooks
{
public:
    // The back-quote that toggles the console.
    static constexpr Kelto_UnicodeChar wcTOGGLE_KEY = 96;
    // The control of a player's input handler that opens the browser.
    static constexpr u32 uCONTROL_OPEN_DEBUG_VARIABLES = 17;
    static constexpr u32 uOPEN_BACKGROUND_COLOUR = 0xC0202020u;
    static constexpr u32 uOPEN_TEXT_COLOUR = 0xFFFFFFFFu;

    // This frame's typed characters and their count; null when none.
    typedef const Kelto_UnicodeChar* (*TypedCharactersSource)(u32* puCount);
    // The player's value of a control; 0 when it has no input handler.
    typedef f32 (*ControlValueSource)(const Talmor_Player& rxPlayer, u32 uControl);

    static void SetTypedCharactersSource(TypedCharactersSource pfnSource);
    static void SetControlValueSource(ControlValueSource pfnSource);
};

#endif
