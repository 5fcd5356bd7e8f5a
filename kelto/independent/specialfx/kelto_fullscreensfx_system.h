#ifndef KELTO_FULLSCREENSFX_SYSTEM_H
#define KELTO_FULLSCREENSFX_SYSTEM_H

// One full-screen colour fade at a time: a fade to a colour covers the screen gradually and
// keeps it covered; a fade back from it uncovers the screen and ends itself. Every frame the
// update works out the overlay's ARGB colour, which one of two 2D passes hands to the
// platform's full-screen quad. Game logic that waits for a fade polls IsFadeComplete, so it
// proceeds at the same moments whether or not anything is drawn. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_FullScreenSFX_System
{
public:
    enum Fade_Type
    {
        FADE_NONE = 0,
        FADE_TO_COLOUR = 1,
        FADE_FROM_COLOUR = 2,
    };
    // Pass 0 is drawn by the 2D-effects step, pass 1 by RenderScreen.
    enum : u32
    {
        PASS_2D = 0,
        PASS_SCREEN = 1,
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Misuse (FADE_NONE, alpha 0, a fade already running that is not the fade back from the
    // colour just reached) is reported and the request still takes effect.
    static void RequestFade(Fade_Type eRequestedType, f32 fDuration, u32 uColour, u32 uPass, bool bGameTime);
    static void CancelFade();
    // A completed fade to colour stays active: the screen stays covered.
    static bool IsFadeActive();
    // True without a fade and once a fade to colour has reached its colour; false all
    // through a fade back.
    static bool IsFadeComplete();
    static void UpdateFade();

    // The render-sequence entry "2D FullScreenSFX Render": draws a fade of pass 1.
    static void RenderScreen();
    // From the 2D-effects entry: draws a fade of pass 0.
    static void Render2D();

    // The overlay as the platform gets it (alpha of the current step above the RGB).
    static u32 GetOverlayColour();
    static Fade_Type GetFadeType();
    static f32 GetRemainingFadeTime();
};

#endif
