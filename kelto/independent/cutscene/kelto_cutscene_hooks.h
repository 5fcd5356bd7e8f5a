#ifndef KELTO_CUTSCENE_HOOKS_H
#define KELTO_CUTSCENE_HOOKS_H

// What cutscenes need of the engine camera, the sound mixer, the font system, the soundtrack's
// voice, the GUI menu system, 2D drawing, the full-screen-effect viewport and render, the
// renderer's triangle counters and the background sounds. On this server the 2D pass draws
// nothing; tests put a double in the systems' place.

#include "kelto/independent/core/kelto_types.h"

class Kelto_FSFX_Template;
class Kelto_Matrix_3x3;
class Kelto_Vector_3;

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
    // Camera 0's view: position, orientation and vertical field of view (radians); a camera
    // actor sets all three forced, so the camera does not smooth towards them.
    virtual void GetCameraView(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfVerticalFOV);
    virtual void SetCameraView(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fVerticalFOV);

    // Whether an open GUI page pauses the game, and the GUI's screen size in pixels.
    virtual bool IsPausingMenuOpen();
    virtual f32 GetScreenWidth();
    virtual f32 GetScreenHeight();

    // The 2D pass and its quads: the platform draws them, and nothing on the console server.
    virtual void Begin2D() {}
    virtual void End2D() {}
    virtual void DrawScreenQuad(f32, f32, f32, f32, u32) {}
    // The text in the box (left, top, right, bottom) with the font of the handle, or the default
    // font where the handle names none.
    virtual void DrawText(s32 iFont, const Kelto_UnicodeChar* wszText, f32 fLeft, f32 fTop, f32 fRight,
                          f32 fBottom, f32 fX, f32 fY, f32 fLineSpacing, f32 fScale, u32 uColour, u32 uFlags);

    // The full-screen-effect system's viewport and the template's own render.
    virtual void SetFSFXViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight);
    virtual void RenderFSFX(Kelto_FSFX_Template* pxTemplate, f32 fIntensity);

    // The triangles the renderer's passes drew in the last frame, all passes together.
    virtual u32 GetTriangleCount();

    // The sound mixer: its preset stack, and the volume of the cutscene soundtrack's channel
    // ("Master" when the mixer has no such channel).
    virtual void QueueMixerPreset(u32 uHash, f32 fFadeTime);
    virtual void UnqueueMixerPreset(u32 uHash, f32 fFadeTime);
    virtual f32 GetSoundtrackMixerVolume();

    virtual void StopBackgroundSounds();

    // The voice the audio system gives for a handle; a handle without a voice is never preparing.
    virtual bool HasVoice(s32 iHandle);
    virtual bool IsVoicePreparing(s32 iHandle);
    virtual void StartVoice(s32 iHandle);
    virtual void SetVoiceVolume(s32 iHandle, f32 fVolume);

    // Null puts the engine's answers back.
    static void Install(Kelto_Cutscene_Hooks* pxHooks);
    static Kelto_Cutscene_Hooks& Get();
};

#endif
