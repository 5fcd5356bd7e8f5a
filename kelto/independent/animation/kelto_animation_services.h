#ifndef KELTO_ANIMATION_SERVICES_H
#define KELTO_ANIMATION_SERVICES_H

// The systems an animation and its attachments reach outside the animation core: particle
// effects, coronas and photons, sound events, dialogue and voices, and the rendering front
// end (skin render, debug primitives, lighting samples, shadows). Each is a narrow interface
// installed by the system that implements it; none installed means the animation asks
// nothing of that system (no effect, corona or photon resolves, no sound event or dialogue
// event exists, nothing is drawn). Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;

// The particle system installs it from its start (Kelto_PFX_AnimationEffects).
class Kelto_Animation_PFXService
{
public:
    virtual ~Kelto_Animation_PFXService() {}
    // The handle of the new effect, 0 when none was made.
    virtual u32 CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                             u32 uEffectFlags, u32 uCreatorGuid) = 0;
    virtual bool DoesEffectExist(u32 uEffect) = 0;
    // A dead effect clears the handle to 0.
    virtual void MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                            bool bRestartPending) = 0;
    virtual void RestartEffect(u32 uEffect) = 0;
    // Freed once finished; the handle becomes 0.
    virtual void ReleaseEffect(u32& ruEffect) = 0;
    virtual void SetEffectHidden(u32 uEffect, bool bHidden) = 0;
};

// The corona system installs it from its start to its shutdown (CloneCorona, DestroyCorona,
// GetCoronaPointer, SetPosition and SetDirection).
class Kelto_Animation_CoronaService
{
public:
    virtual ~Kelto_Animation_CoronaService() {}
    // -1 when none could be made.
    virtual s32 CloneCorona(s32 iCorona) = 0;
    // The handle becomes -1.
    virtual void DestroyCorona(s32& riCorona) = 0;
    // Whether the handle resolves to a corona (GetCoronaPointer).
    virtual bool HasCorona(s32 iCorona) = 0;
    virtual void SetCoronaPosition(s32 iCorona, const Kelto_Vector_3& xPosition) = 0;
    virtual void SetCoronaDirection(s32 iCorona, const Kelto_Vector_3& xDirection) = 0;
};

// The photon system installs it from its start to its shutdown.
class Kelto_Animation_PhotonService
{
public:
    virtual ~Kelto_Animation_PhotonService() {}
    // Whether the handle resolves to a photon (GetPhoton).
    virtual bool HasPhoton(s32 iPhoton) = 0;
    virtual void DestroyPhoton(s32 iPhoton) = 0;
    // Stores the transform and marks the derived data stale.
    virtual void SetPhotonTransform(s32 iPhoton, const Kelto_Vector_3& xPosition,
                                    const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void UpdateProjection(s32 iPhoton) = 0;
};

// The sound event system installs it while it is initialised (kelto_soundevent_services.cpp); its
// dialogue and raw-voice members wait for the dialogue system there.
class Kelto_Animation_AudioService
{
public:
    virtual ~Kelto_Animation_AudioService() {}
    // Sound events by hash ID.
    virtual bool FindEvent(u32 uEventHash) = 0;
    virtual bool IsEventLooping(u32 uEventHash) = 0;
    virtual const char* GetEventName(u32 uEventHash) = 0;
    // With a holder it takes the instance handle (-1 when none started); without one the sound plays out by itself.
    virtual void PlayEvent(u32 uEventHash, s32* piHandle, const Kelto_Vector_3& xPosition, f32 fVolume, u32 uSourceGuid,
                           f32 fPitch) = 0;
    // A negative fade time is the event's own fade-out; the handle becomes -1.
    virtual void StopEvent(s32& riHandle, f32 fFadeTime, bool bOption) = 0;
    virtual bool IsEventPlaying(s32 iHandle) = 0;
    virtual void SetEventPosition(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
    // Dialogue events by hash ID; a line's handle is -1 when no line started.
    virtual bool FindDialogueEvent(u32 uDialogueHash) = 0;
    virtual void PlayDialogueEventAt(u32 uDialogueHash, const Kelto_Vector_3& xPosition, u32 uSpeakerGuid,
                                     s32& riHandle) = 0;
    virtual bool IsLinePlaying(s32 iHandle) = 0;
    virtual void SetLinePosition(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
    virtual void StopLine(s32& riHandle) = 0;
    // A voice for a raw sample, given its four values and the position and started; false when none was made.
    virtual bool CreateAndStartVoice(u32 uSampleHash, const f32 afValues[4], const Kelto_Vector_3& xPosition) = 0;
};

// The drawing an animation asks for: its debug gates and shapes, a lighting sample, the transparent pass and
// its shadow.
class Kelto_Animation_RenderService
{
public:
    virtual ~Kelto_Animation_RenderService() {}
    // The skin renderer draws the animation; without a service the hierarchy render entry is asked.
    virtual void RenderHierarchy(Kelto_Animation& rxAnimation, u32 uRenderFlags, s32 iContext) = 0;
    virtual bool IsPrimitiveRenderActive() = 0;
    // A category that is not registered counts as enabled.
    virtual bool IsCategoryEnabled(u32 uCategoryHash) = 0;
    virtual void SetDrawParameters(f32 fDisplayTime, u32 uCategoryHash, bool bDepthTest) = 0;
    virtual void AddBoundingBox(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition,
                                const Kelto_Quat& xOrientation, u32 uARGB) = 0;
    virtual void AddSphere(const Kelto_Vector_3& xCentre, f32 fRadius, u32 uSlices, u32 uSegments, u32 uARGB) = 0;
    virtual void AddAxes(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, f32 fSize, f32 fScale,
                         bool bDepthTest) = 0;
    // One line of debug text at a pixel position.
    virtual void DebugText(f32 fX, f32 fY, u32 uARGB, const char* szText) = 0;
    // Lighting: the renderer's global values back to neutral; a sample of the animation evaluated at a position.
    virtual void ResetLighting() = 0;
    virtual bool IsTransparentPass() = 0;
    virtual void EvaluateLightingSample(Kelto_Animation& rxAnimation, const Kelto_Vector_3& xPosition,
                                        bool bTransparentPass) = 0;
    virtual void ReleaseLightingSample(Kelto_Animation& rxAnimation) = 0;
    virtual void RenderShadow(Kelto_Animation& rxAnimation, u32 uFlags) = 0;
};

class Kelto_Animation_Services
{
public:
    static void SetPFX(Kelto_Animation_PFXService* pxService) { PFXRef() = pxService; }
    static Kelto_Animation_PFXService* GetPFX() { return PFXRef(); }
    static void SetCorona(Kelto_Animation_CoronaService* pxService) { CoronaRef() = pxService; }
    static Kelto_Animation_CoronaService* GetCorona() { return CoronaRef(); }
    static void SetPhoton(Kelto_Animation_PhotonService* pxService) { PhotonRef() = pxService; }
    static Kelto_Animation_PhotonService* GetPhoton() { return PhotonRef(); }
    static void SetAudio(Kelto_Animation_AudioService* pxService) { AudioRef() = pxService; }
    static Kelto_Animation_AudioService* GetAudio() { return AudioRef(); }
    static void SetRender(Kelto_Animation_RenderService* pxService) { RenderRef() = pxService; }
    static Kelto_Animation_RenderService* GetRender() { return RenderRef(); }

    // The screen height the debug overlay lays its text out for (the server's fixed screen).
    static constexpr f32 SCREEN_HEIGHT = 600.0f;
    static constexpr f32 DEBUG_LINE_HEIGHT = 14.0f;
    static constexpr f32 DEBUG_CHAR_WIDTH = 10.0f;

private:
    static Kelto_Animation_PFXService*& PFXRef()
    {
        static Kelto_Animation_PFXService* s_pxService = nullptr;
        return s_pxService;
    }
    static Kelto_Animation_CoronaService*& CoronaRef()
    {
        static Kelto_Animation_CoronaService* s_pxService = nullptr;
        return s_pxService;
    }
    static Kelto_Animation_PhotonService*& PhotonRef()
    {
        static Kelto_Animation_PhotonService* s_pxService = nullptr;
        return s_pxService;
    }
    static Kelto_Animation_AudioService*& AudioRef()
    {
        static Kelto_Animation_AudioService* s_pxService = nullptr;
        return s_pxService;
    }
    static Kelto_Animation_RenderService*& RenderRef()
    {
        static Kelto_Animation_RenderService* s_pxService = nullptr;
        return s_pxService;
    }
};

#endif
