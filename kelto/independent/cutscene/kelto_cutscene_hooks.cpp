/*
 * Gives cutscenes one replaceable set of calls into the engine's camera, sound, font, menu and
 * rendering systems. Callers go through Get, which returns the object last passed to Install, or
 * the engine-backed default after a null or when nothing was installed. The methods keep no state
 * of their own: camera calls select camera 0 before they read or write, and voice calls look their
 * handle up afresh.
 */
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

namespace
{
Kelto_Cutscene_Hooks s_xEngine;
// Set from the start, so Get can dereference it without a check. Install keeps it non-null by
// falling back to s_xEngine.
Kelto_Cutscene_Hooks* s_pxInstalled = &s_xEngine;
} // namespace

// Ownership stays with the caller, who must keep the object alive until another Install takes its
// place.
void Kelto_Cutscene_Hooks::Install(Kelto_Cutscene_Hooks* pxHooks) { s_pxInstalled = pxHooks ? pxHooks : &s_xEngine; }

Kelto_Cutscene_Hooks& Kelto_Cutscene_Hooks::Get() { return *s_pxInstalled; }

f32 Kelto_Cutscene_Hooks::GetAspectRatio() { return Kelto_Camera::GetAspectRatio(); }

f32 Kelto_Cutscene_Hooks::GetCameraNearClip()
{
    // The camera system's getters and setters work on the current camera, so camera 0 is selected
    // first. The earlier selection is not put back: camera 0 is still current after this call, as
    // it is after the other clip and view methods.
    Kelto_Camera::SetCurrentCamera(0);
    return Kelto_Camera::GetNearZ();
}

f32 Kelto_Cutscene_Hooks::GetCameraFarClip()
{
    Kelto_Camera::SetCurrentCamera(0);
    return Kelto_Camera::GetFarZ();
}

void Kelto_Cutscene_Hooks::SetCameraNearClip(f32 fDistance)
{
    Kelto_Camera::SetCurrentCamera(0);
    Kelto_Camera::SetNearZ(fDistance);
}

void Kelto_Cutscene_Hooks::SetCameraFarClip(f32 fDistance)
{
    Kelto_Camera::SetCurrentCamera(0);
    Kelto_Camera::SetFarZ(fDistance);
}

void Kelto_Cutscene_Hooks::GetCameraView(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfVerticalFOV)
{
    // One selection serves all three reads, so position, orientation and field of view come from
    // the same camera.
    Kelto_Camera::SetCurrentCamera(0);
    rxPosition = Kelto_Camera::GetPosition();
    rxOrientation = Kelto_Camera::GetOrientation();
    rfVerticalFOV = Kelto_Camera::GetCurrentVerticalFOV();
}

void Kelto_Cutscene_Hooks::SetCameraView(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                         f32 fVerticalFOV)
{
    Kelto_Camera::SetCurrentCamera(0);
    Kelto_Camera::SetPosition(xPosition, true);
    Kelto_Camera::SetOrientation(xOrientation, true);
    Kelto_Camera::SetVerticalFOV(fVerticalFOV, 1.0f);
}

void Kelto_Cutscene_Hooks::StopBackgroundSounds() { Kelto_StreamingBackgroundSound_System::StopAll(); }
void Kelto_Cutscene_Hooks::QueueMixerPreset(u32 uHash, f32 fFadeTime) { Kelto_Sound_Mixer_System::QueuePreset(uHash, fFadeTime); }

void Kelto_Cutscene_Hooks::UnqueueMixerPreset(u32 uHash, f32 fFadeTime)
{
    Kelto_Sound_Mixer_System::UnqueuePreset(uHash, fFadeTime);
}

f32 Kelto_Cutscene_Hooks::GetSoundtrackMixerVolume()
{
    // Hashed once, on the first call, and reused afterwards.
    static const u32 s_uMASTER = Kelto_GetHashID("Master");
    // Without a mixer the volume is a neutral 1, so code that multiplies by it leaves the
    // soundtrack unchanged.
    if (!Kelto_Sound_Mixer_System::s_pxInstance)
        return 1.0f;
    const Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindChannel(Kelto_Sound_Mixer_System::GetCutsceneChannelHash());
    if (!pxChannel)
        pxChannel = Kelto_Sound_Mixer_System::FindChannel(s_uMASTER);
    return Kelto_Sound_Mixer_System::GetChannelVolume(pxChannel);
}

void Kelto_Cutscene_Hooks::DrawText(s32 iFont, const Kelto_UnicodeChar* wszText, f32 fLeft, f32 fTop, f32 fRight,
                                    f32 fBottom, f32 fX, f32 fY, f32 fLineSpacing, f32 fScale, u32 uColour, u32 uFlags)
{
    // Subtitles come with the handle -1: the default font stands in without an assertion each frame.
    if (Kelto_Font_System::GetFont(iFont))
        Kelto_Font_System::SelectFont(iFont);
    else
        Kelto_Font_System::SelectDefaultFont();
    // The font has to be selected before this point, because the draw call takes no font of its
    // own and uses the selected one.
    const Kelto_Rect xBox(fLeft, fTop, fRight, fBottom);
    Kelto_Font_System::DrawText(wszText, &xBox, fX, fY, fLineSpacing, fScale, uColour, uFlags);
}

bool Kelto_Cutscene_Hooks::HasVoice(s32 iHandle) { return Kelto_Audio_System::GetVoice(iHandle) != nullptr; }

// Tells a voice that is still preparing from one that is ready, but gives false for both a ready
// voice and a missing one. HasVoice separates those two.
bool Kelto_Cutscene_Hooks::IsVoicePreparing(s32 iHandle)
{
    Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(iHandle);
    return pxVoice && pxVoice->IsPreparing();
}

void Kelto_Cutscene_Hooks::StartVoice(s32 iHandle)
{
    // The voice is looked up on each call and no pointer is kept, so a handle whose voice has gone
    // is simply ignored.
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(iHandle))
        pxVoice->Play();
}

void Kelto_Cutscene_Hooks::SetVoiceVolume(s32 iHandle, f32 fVolume)
{
    if (Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(iHandle))
        pxVoice->SetVolume(fVolume);
}

void Kelto_Cutscene_Hooks::SetFSFXViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    Kelto_FSFX_System::SetViewport(fX, fY, fWidth, fHeight);
}

u32 Kelto_Cutscene_Hooks::GetTriangleCount()
{
    return Kelto_Primitive_Render::GetTriangleCount();
}

void Kelto_Cutscene_Hooks::RenderFSFX(Kelto_FSFX_Template* pxTemplate, f32 fIntensity)
{
    // A null template draws nothing, so callers need no check of their own.
    if (pxTemplate)
        pxTemplate->Render(fIntensity);
}

bool Kelto_Cutscene_Hooks::IsPausingMenuOpen()
{
    return Kelto_GUIMenu_System::IsPausingPageOpen();
}

f32 Kelto_Cutscene_Hooks::GetScreenWidth()
{
    return (f32)Kelto_GUIMenu_System::GetScreenWidth();
}

f32 Kelto_Cutscene_Hooks::GetScreenHeight()
{
    return (f32)Kelto_GUIMenu_System::GetScreenHeight();
}
