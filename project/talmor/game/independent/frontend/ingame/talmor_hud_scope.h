#ifndef TALMOR_HUD_SCOPE_H
#define TALMOR_HUD_SCOPE_H

// The rifle scope's HUD overlay: the binoculars' depth effect with the scope's own blueprint, a
// second effect faded along a curve, and the ammo and stance icons shown for a few seconds of
// game time after they change.

#include "kelto/independent/core/kelto_types.h"

class Talmor_HUD_Scope
{
public:
    static constexpr u32 BLUEPRINT = 0xA4A1F279u;
    static constexpr f32 DEFAULT_DISPLAY_TIME = 3.0f;

    static void ShowAmmo(bool bKeepStance);
    static void ShowStanceIcons();
    static void HideIcons();
    // The HUD handler replays the second effect by setting the fade back.
    static void RestartFade();
    static f32 GetSecondEffectWeight();

    static void RegisterConsoleCommands();
    static void RegisterConsoleVariables();
    static void ResetState();
};

#endif
