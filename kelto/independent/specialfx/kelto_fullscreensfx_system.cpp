/*
 * Advances one fade held in file-scope state: RequestFade fills it, UpdateFade turns the time left
 * into an alpha, and the render calls only read the result. The overlay's RGB stays as requested
 * while its top byte changes from step to step. A type other than FADE_NONE is what makes a fade
 * active; cancelling resets just the type and leaves the other values as they were. UpdateFade has
 * to run before the render calls of a frame, or they draw the previous step.
 */
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"

#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

namespace
{
Kelto_FullScreenSFX_System::Fade_Type g_eFadeType = Kelto_FullScreenSFX_System::FADE_NONE;
f32 g_fFadeDuration = 0.0f;
f32 g_fRemainingFadeTime = 0.0f;
f32 g_fFullAlpha = 0.0f;
u32 g_uOverlayColour = 0;
u32 g_uPass = Kelto_FullScreenSFX_System::PASS_2D;
bool g_bGameTime = true;

void DrawPass(u32 uPass)
{
    if (g_eFadeType != Kelto_FullScreenSFX_System::FADE_NONE && g_uPass == uPass)
        Kelto_SpecialFX_Hooks::Get().FullScreenQuad(g_uOverlayColour);
}
} // namespace

void Kelto_FullScreenSFX_System::Initialise() { CancelFade(); }
void Kelto_FullScreenSFX_System::Reset() { CancelFade(); }
void Kelto_FullScreenSFX_System::Shutdown() { CancelFade(); }

void Kelto_FullScreenSFX_System::RequestFade(Fade_Type eRequestedType, f32 fDuration, u32 uColour, u32 uPass,
                                             bool bGameTime)
{
    KELTO_ASSERT(FADE_NONE != eRequestedType, "Invalid fade type requested.");
    KELTO_ASSERT(uColour >> 24, "Alpha is 0 in specified colour.");
    if (g_eFadeType != FADE_NONE)
    {
        // The fade back from the colour a fade to colour has reached is the one follow-up.
        const bool bFadeBack =
            g_eFadeType == FADE_TO_COLOUR && eRequestedType == FADE_FROM_COLOUR && uColour == g_uOverlayColour;
        // The comparison includes alpha: a fade back from 0xFF000000 matches only once the overlay
        // has climbed to alpha 255, not at 0x80000000 halfway.
        KELTO_ASSERT(bFadeBack, "Fade already active. Call CancelFade() before requesting a new one.");
    }
    g_eFadeType = eRequestedType;
    g_bGameTime = bGameTime;
    g_uPass = uPass;
    g_fFadeDuration = fDuration;
    g_fRemainingFadeTime = fDuration;
    // Kept apart from the overlay because each update overwrites the overlay's alpha; a colour of
    // 0x80FFFFFF gives 128.
    g_fFullAlpha = static_cast<f32>(uColour >> 24);
    // A fade to colour starts transparent.
    g_uOverlayColour = eRequestedType == FADE_TO_COLOUR ? (uColour & 0x00FFFFFFu) : uColour;
}

void Kelto_FullScreenSFX_System::CancelFade() { g_eFadeType = FADE_NONE; }

bool Kelto_FullScreenSFX_System::IsFadeActive() { return g_eFadeType != FADE_NONE; }

bool Kelto_FullScreenSFX_System::IsFadeComplete()
{
    switch (g_eFadeType)
    {
    case FADE_NONE:
        return true;
    case FADE_TO_COLOUR:
        // The exact comparison works because UpdateFade clamps any overshoot to 0.0f.
        return g_fRemainingFadeTime == 0.0f;
    case FADE_FROM_COLOUR:
        // A fade back ends by cancelling itself.
        return false;
    }
    KELTO_ASSERT(false, "Invalid fade type.");
    return true;
}

void Kelto_FullScreenSFX_System::UpdateFade()
{
    if (g_eFadeType == FADE_NONE)
        return;
    const f32 fFrameTime = g_bGameTime ? Kelto_Timers::GetGameFrameTime() : Kelto_Timers::GetFrameTime();
    g_fRemainingFadeTime -= fFrameTime;
    if (g_fRemainingFadeTime <= 0.0f)
    {
        // The type stays set, so each later update lands here again and keeps the overlay at full
        // alpha.
        if (g_eFadeType == FADE_TO_COLOUR)
            g_fRemainingFadeTime = 0.0f;
        else if (g_eFadeType == FADE_FROM_COLOUR)
        {
            // The overlay keeps its last alpha, but DrawPass ignores it once the type is
            // FADE_NONE.
            CancelFade();
            return;
        }
        else
            KELTO_ASSERT(false, "Invalid fade type.");
    }
    f32 fStep;
    // Avoids dividing by zero: a fade without duration jumps straight to its final step.
    if (g_fFadeDuration == 0.0f)
    {
        KELTO_ASSERT(g_fRemainingFadeTime == 0.0f, "Would expect g_fRemainingFadeTime to be 0 if g_fFadeDuration is 0");
        fStep = g_eFadeType == FADE_FROM_COLOUR ? 0.0f : 1.0f;
    }
    else if (g_eFadeType == FADE_FROM_COLOUR)
        fStep = g_fRemainingFadeTime / g_fFadeDuration;
    else
    {
        KELTO_ASSERT(g_eFadeType == FADE_TO_COLOUR, "Invalid fade type.");
        fStep = 1.0f - g_fRemainingFadeTime / g_fFadeDuration;
    }
    // With a full alpha of 200, a duration of 2 and 0.5 remaining, a fade to colour has step 0.75
    // and alpha 150; a fade back has step 0.25 and alpha 50.
    const u32 uAlpha = static_cast<u32>(std::lround(g_fFullAlpha * fStep)) & 0xFFu;
    g_uOverlayColour = (g_uOverlayColour & 0x00FFFFFFu) | (uAlpha << 24);
}

void Kelto_FullScreenSFX_System::RenderScreen() { DrawPass(PASS_SCREEN); }
void Kelto_FullScreenSFX_System::Render2D() { DrawPass(PASS_2D); }

u32 Kelto_FullScreenSFX_System::GetOverlayColour() { return g_uOverlayColour; }
Kelto_FullScreenSFX_System::Fade_Type Kelto_FullScreenSFX_System::GetFadeType() { return g_eFadeType; }
f32 Kelto_FullScreenSFX_System::GetRemainingFadeTime() { return g_fRemainingFadeTime; }
