#ifndef KELTO_CUTSCENE_HOOKS_H
#define KELTO_CUTSCENE_HOOKS_H

// What cutscenes need of the engine camera, the sound mixer and of systems that do not exist yet on this
// server: the GUI menu system, 2D drawing and fonts, the full-screen-effect viewport and render, the
// renderer's triangle counters, the background sounds and the soundtrack's
// voice. The engine's own answers (no screen, no voice, nothing drawn) stand until those
// systems land; tests put a double in their place.

#include "kelto/independent/core/kelto_types.h"

class Kelto_FSFX_Template;

class Kelto_Cutscene_Hooks
{
public:
    virtual ~Kelto_Cutscene_Hooks() {}

    // The engine camera: its aspect ratio, and camera 0's near and far clip distances.
    virtual f32 GetAspectRatio();
    virtual f32 GetCameraNearClip();
    virtual f32 GetCameraFarClip();
    virtual void SetCameraNearClip(f32 fDistance);
    virtual void SetCameraFarClip(f32 fDistance);

    // Waiting for the GUI menu system: Kelto_GUIMenu_System::IsPausingMenuOpen() and the screen
    // size in pixels.
    virtual bool IsPausingMenuOpen() { return false; }
    virtual f32 GetScreenWidth() { return 0.0f; }
    virtual f32 GetScreenHeight() { return 0.0f; }

    // Waiting for the 2D drawing and the font system: Kelto_2D::Begin(), End(), DrawScreenQuad()
    // and Kelto_Font::DrawText().
    virtual void Begin2D() {}
    virtual void End2D() {}
    virtual void DrawScreenQuad(f32, f32, f32, f32, u32) {}
    virtual void DrawText(s32, const Kelto_UnicodeChar*, f32, f32, f32, f32, f32, f32, f32, f32, u32, u32) {}

    // Waiting for the special effects: Kelto_FSFX::SetViewport() and Kelto_FSFX_Template::Render().
    virtual void SetFSFXViewport(f32, f32, f32, f32) {}
    virtual void RenderFSFX(Kelto_FSFX_Template*, f32) {}

    // Waiting for the primitive renderer: Kelto_PrimitiveRenderer::GetTriangleCount(), the sum of its
    // 11 per-pass triangle counters.
    virtual u32 GetTriangleCount() { return 0; }

    // The sound mixer: its preset stack, and the volume of the cutscene soundtrack's channel
    // ("Master" when the mixer has no such channel).
    virtual void QueueMixerPreset(u32 uHash, f32 fFadeTime);
    virtual void UnqueueMixerPreset(u32 uHash, f32 fFadeTime);
    virtual f32 GetSoundtrackMixerVolume();

    // Waiting for the audio systems: Kelto_StreamingBackgroundSound_System::StopAll().
    virtual void StopBackgroundSounds() {}

    // Waiting for the audio voices: Kelto_Audio_Voice::IsPreparing(), Start() and SetVolume() of
    // the voice the audio system gives for a handle. No voice exists on this server.
    virtual bool HasVoice(s32) { return false; }
    virtual bool IsVoicePreparing(s32) { return false; }
    virtual void StartVoice(s32) {}
    virtual void SetVoiceVolume(s32, f32) {}

    // Null puts the engine's answers back.
    static void Install(Kelto_Cutscene_Hooks* pxHooks);
    static Kelto_Cutscene_Hooks& Get();
};

#endif
