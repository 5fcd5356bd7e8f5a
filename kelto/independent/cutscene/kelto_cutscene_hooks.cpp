#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

namespace
{
Kelto_Cutscene_Hooks s_xEngine;
Kelto_Cutscene_Hooks* s_pxInstalled = &s_xEngine;
} // namespace

void Kelto_Cutscene_Hooks::Install(Kelto_Cutscene_Hooks* pxHooks) { s_pxInstalled = pxHooks ? pxHooks : &s_xEngine; }

Kelto_Cutscene_Hooks& Kelto_Cutscene_Hooks::Get() { return *s_pxInstalled; }

f32 Kelto_Cutscene_Hooks::GetAspectRatio() { return Kelto_Camera::GetAspectRatio(); }

f32 Kelto_Cutscene_Hooks::GetCameraNearClip()
{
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

void Kelto_Cutscene_Hooks::QueueMixerPreset(u32 uHash, f32 fFadeTime) { Kelto_Sound_Mixer_System::QueuePreset(uHash, fFadeTime); }

void Kelto_Cutscene_Hooks::UnqueueMixerPreset(u32 uHash, f32 fFadeTime)
{
    Kelto_Sound_Mixer_System::UnqueuePreset(uHash, fFadeTime);
}

f32 Kelto_Cutscene_Hooks::GetSoundtrackMixerVolume()
{
    static const u32 s_uMASTER = Kelto_GetHashID("Master");
    if (!Kelto_Sound_Mixer_System::s_pxInstance)
        return 1.0f;
    const Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindChannel(Kelto_Sound_Mixer_System::GetCutsceneChannelHash());
    if (!pxChannel)
        pxChannel = Kelto_Sound_Mixer_System::FindChannel(s_uMASTER);
    return Kelto_Sound_Mixer_System::GetChannelVolume(pxChannel);
}
