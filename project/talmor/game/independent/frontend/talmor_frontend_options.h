#ifndef TALMOR_FRONTEND_OPTIONS_H
#define TALMOR_FRONTEND_OPTIONS_H

// The options menu and its audio, display and game sub-pages. Each sub-page edits a copy of
// one section of the player profile through the console variables its widgets bind to, and
// stores the copy back through the profile's section setter (which marks the profile changed
// only when the copy differs); the options page's back command then asks for a profile save
// when anything changed. The controls pages are Talmor_FrontEnd_OptionsControls. Main thread.

#include "kelto/independent/core/kelto_types.h"

class Talmor_GeneralGameSettings;
class Talmor_PlayerProfile_DisplaySettings;

class Talmor_FrontEnd_Options
{
public:
    static constexpr u32 NUM_OPTIONS_PAGES = 11;
    static const u32 OPTIONS_PAGES[NUM_OPTIONS_PAGES];
    // Sliders on the current page and the preview sounds they play while moved.
    static constexpr u32 SLIDER_SFX = 0x41F40C27u;
    static constexpr u32 SLIDER_SPEECH = 0x0F97FE00u;
    static constexpr u32 SLIDER_MUSIC = 0x94D3DD47u;
    static constexpr u32 PREVIEW_SFX = 0xD5862C6Au;
    static constexpr u32 PREVIEW_SPEECH = 0xD58638C4u;
    static constexpr u32 PREVIEW_MUSIC = 0x8C5EF8CAu;
    // The sound copy's volumes, in the profile's order.
    static constexpr u32 VOLUME_MUSIC = 0;
    static constexpr u32 VOLUME_SFX = 1;
    static constexpr u32 VOLUME_SPEECH = 2;
    static constexpr u32 VOLUME_VOICE = 3;

    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    // The page copies, for the pages' own widgets and tests.
    static const f32* GetSoundCopy();
    static const Talmor_PlayerProfile_DisplaySettings& GetDisplayCopy();
    static const Talmor_GeneralGameSettings& GetGameCopy();

    // Back to the copies of a freshly started program (used between test runs).
    static void ResetState();
};

#endif
