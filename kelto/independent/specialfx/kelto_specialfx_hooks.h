#ifndef KELTO_SPECIALFX_HOOKS_H
#define KELTO_SPECIALFX_HOOKS_H

// What the special-effects passes, the skybox and the fades ask of the platform and of the
// systems beside them: the platform's drawing hooks, the profiler, the render-feature flags,
// the fog, the cameras, the rigid-body debug flag and the particle render queues. The
// installed default answers as a drawing build would (every render-feature flag on) and
// draws through the console server's empty platform hooks; tests install their own to see
// every call.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Bounding_Box;
class Kelto_Corona;
class Kelto_Entity_Renderable;
class Kelto_LightShaft;
struct Kelto_FrustumPlanes;

// The fog settings as the sky objects' pass saves, changes and restores them.
struct Kelto_SpecialFX_FogSettings
{
    bool m_bEnabled = false;
    u32 m_uMode = 0;
    f32 m_fStart = 0.0f;
    f32 m_fEnd = 0.0f;
    // The further distance the sky objects use as the end of their fog.
    f32 m_fFurther = 0.0f;
};

class Kelto_SpecialFX_Hooks
{
public:
    virtual ~Kelto_SpecialFX_Hooks() {}

    // The platform's special-effects hooks.
    virtual void PlatformInitialise();
    virtual void PlatformShutdown();
    virtual void PlatformReset();
    virtual void PlatformUpdate();
    virtual void PassBegin(u32 uPass);
    virtual void PassEnd(u32 uPass);
    virtual void PlatformRenderPreToneMap();
    virtual void ApplyToneMapping();
    // The render state that the post-tone-map effects leave on.
    virtual bool IsPostToneMapStateOn();
    virtual void SwitchPostToneMapStateOff();
    virtual void FullScreenQuad(u32 uColour);

    // The platform's sky.
    virtual void SkyInitialise();
    virtual void SkyShutdown();
    virtual void SkyRelease();
    virtual void SkyRebuild();
    virtual void SkyDraw();
    virtual void SkyObjectsBegin();
    virtual void SkyObjectsEnd();
    virtual void DrawSkyObject(Kelto_Entity_Renderable* pxObject, const Kelto_Vector_3& xPosition, u32 uColour);

    // The platform's coronas and light shafts.
    virtual void CoronaInitialise();
    virtual void CoronaShutdown();
    virtual void CoronasBegin();
    // One visible corona, for the cameras of the mask.
    virtual void SubmitCorona(const Kelto_Corona& xCorona, u32 uCameraMask);
    virtual void CoronasEnd();
    virtual void LightShaftInitialise();
    virtual void LightShaftShutdown();
    virtual void LightShaftReset();
    virtual void LightShaftsBegin();
    virtual void SubmitLightShaft(const Kelto_LightShaft& xShaft);
    virtual void LightShaftsEnd();

    // The frame's CPU profiler.
    virtual void StartProfile(int iProfileType, const char* szName);
    virtual void StopProfile(int iProfileType);

    // Neighbouring systems.
    virtual bool GetStaticFlag(u32 uFlag);
    virtual bool IsRigidBodyDebugFlagSet();
    virtual bool IsFogSupported();
    virtual void GetFogSettings(Kelto_SpecialFX_FogSettings& rxSettings);
    virtual void SetFogSettings(const Kelto_SpecialFX_FogSettings& xSettings);
    virtual void RenderParticleQueue(u32 uRenderType);

    // The engine's cameras.
    virtual u32 GetNumberOfCameras();
    virtual bool IsCameraActive(u32 uCamera);
    virtual void SetCurrentCamera(u32 uCamera);
    virtual Kelto_Vector_3 GetCurrentCameraPosition();
    // The current camera's view frustum and index; false without a current camera.
    virtual bool GetViewFrustum(Kelto_FrustumPlanes& rxPlanes, u32& ruCameraIndex);
    // The occlusion test of a box (the fine test for a leaf).
    virtual bool IsBoxVisible(const Kelto_Bounding_Box& xBox, bool bLeaf);

    // Null restores the default; the caller keeps ownership.
    static void Install(Kelto_SpecialFX_Hooks* pxHooks);
    static Kelto_SpecialFX_Hooks& Get();
};

#endif
