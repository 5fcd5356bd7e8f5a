/*
 * Forwards what the special-effects code asks for to free platform hook functions and static
 * engine systems, through virtual methods that an installed object can override. Callers reach the
 * current object through Get, which reads one shared pointer set by Install. The default object
 * holds no state of its own, so begin and end calls, and profile start and stop, have to be paired
 * by the caller. A few methods do more than forward: they clamp a count, test for a missing camera
 * or translate the fog settings.
 */
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

#include "kelto/independent/rendering/kelto_render.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/pc-cli/specialfx/kelto_platform_specialfxhooks.h"

namespace
{
Kelto_SpecialFX_Hooks s_xDefaultHooks;
// Never null: it starts at the default object and Install swaps a null argument for that same
// object, so Get dereferences it without a test.
Kelto_SpecialFX_Hooks* s_pxHooks = &s_xDefaultHooks;
} // namespace

void Kelto_SpecialFX_Hooks::PlatformInitialise() { Platform_SpecialFXInitialiseHook(); }
void Kelto_SpecialFX_Hooks::PlatformShutdown() { Platform_SpecialFXShutdownHook(); }
void Kelto_SpecialFX_Hooks::PlatformReset() { Platform_SpecialFXResetHook(); }
void Kelto_SpecialFX_Hooks::PlatformUpdate() { Platform_SpecialFXUpdateHook(); }
void Kelto_SpecialFX_Hooks::PassBegin(u32 uPass) { Platform_SpecialFXPassBeginHook(uPass); }
void Kelto_SpecialFX_Hooks::PassEnd(u32 uPass) { Platform_SpecialFXPassEndHook(uPass); }
void Kelto_SpecialFX_Hooks::PlatformRenderPreToneMap() { Platform_SpecialFXRenderPreToneMapHook(); }
void Kelto_SpecialFX_Hooks::ApplyToneMapping() { Platform_SpecialFXToneMapHook(); }
bool Kelto_SpecialFX_Hooks::IsPostToneMapStateOn() { return Platform_SpecialFXPostToneMapStateHook(); }
void Kelto_SpecialFX_Hooks::SwitchPostToneMapStateOff() { Platform_SpecialFXPostToneMapStateOffHook(); }
void Kelto_SpecialFX_Hooks::FullScreenQuad(u32 uColour) { Platform_FullScreenFadeHook(uColour); }

void Kelto_SpecialFX_Hooks::SkyInitialise() { Platform_SkyboxInitialiseHook(); }
void Kelto_SpecialFX_Hooks::SkyShutdown() { Platform_SkyboxShutdownHook(); }
void Kelto_SpecialFX_Hooks::SkyRelease() { Platform_SkyboxClearHook(); }
void Kelto_SpecialFX_Hooks::SkyRebuild() { Platform_SkyboxRebuildHook(); }
void Kelto_SpecialFX_Hooks::SkyDraw() { Platform_SkyboxRenderBeginHook(); }
void Kelto_SpecialFX_Hooks::SkyObjectsBegin() { Platform_SkyboxRenderObjectsHook(); }
void Kelto_SpecialFX_Hooks::SkyObjectsEnd() { Platform_SkyboxRenderEndHook(); }
void Kelto_SpecialFX_Hooks::DrawSkyObject(Kelto_Entity_Renderable* pxObject, const Kelto_Vector_3& xPosition,
                                          u32 uColour)
{
    Platform_SkyboxObjectHook(pxObject, xPosition.x, xPosition.y, xPosition.z, uColour);
}

void Kelto_SpecialFX_Hooks::CoronaInitialise() { Platform_CoronaInitialiseHook(); }
void Kelto_SpecialFX_Hooks::CoronaShutdown() { Platform_CoronaShutdownHook(); }
void Kelto_SpecialFX_Hooks::CoronasBegin() { Platform_CoronaRenderBeginHook(); }
void Kelto_SpecialFX_Hooks::SubmitCorona(const Kelto_Corona& xCorona, u32 uCameraMask)
{
    Platform_CoronaAddHook(&xCorona, uCameraMask);
}
void Kelto_SpecialFX_Hooks::CoronasEnd() { Platform_CoronaRenderEndHook(); }
void Kelto_SpecialFX_Hooks::LightShaftInitialise() { Platform_LightShaftInitialiseHook(); }
void Kelto_SpecialFX_Hooks::LightShaftShutdown() { Platform_LightShaftShutdownHook(); }
void Kelto_SpecialFX_Hooks::LightShaftReset() { Platform_LightShaftResetHook(); }
void Kelto_SpecialFX_Hooks::LightShaftsBegin() { Platform_LightShaftRenderBeginHook(); }
void Kelto_SpecialFX_Hooks::SubmitLightShaft(const Kelto_LightShaft& xShaft) { Platform_LightShaftAddHook(&xShaft); }
void Kelto_SpecialFX_Hooks::LightShaftsEnd() { Platform_LightShaftRenderEndHook(); }

void Kelto_SpecialFX_Hooks::StartProfile(int iProfileType, const char* szName)
{
    // The name is set on every start because one timer type can serve several entries: with
    // detailed profiling off, the render entries all run under one shared type. StopProfile needs
    // the type that was started.
    Kelto_CPUProfile::SetTimerName(iProfileType, szName);
    Kelto_CPUProfile::StartTimer(iProfileType);
}
void Kelto_SpecialFX_Hooks::StopProfile(int iProfileType) { Kelto_CPUProfile::StopTimer(iProfileType); }

bool Kelto_SpecialFX_Hooks::GetStaticFlag(u32 uIndex)
{
    return Kelto_Render::GetStaticFlag(uIndex);
}

bool Kelto_SpecialFX_Hooks::IsRigidBodyDebugFlagSet()
{
    // Nothing in the rigid-body system sets its debug flag.
    return false;
}

bool Kelto_SpecialFX_Hooks::IsFogSupported() { return Platform_SpecialFXFogSupportedHook(); }

void Kelto_SpecialFX_Hooks::GetFogSettings(Kelto_SpecialFX_FogSettings& rxSettings)
{
    // The current fog has one distance range: its end is also the furthest the sky may fog to.
    const Kelto_Fog_Parameters& xCurrent = Kelto_Fog::GetCurrent();
    rxSettings.m_bEnabled = Kelto_Fog::IsEnabled();
    // The mode is fixed at 0 and SetFogSettings does not read it, so a save and restore carries
    // the enabled flag, the start and the end.
    rxSettings.m_uMode = 0;
    rxSettings.m_fStart = xCurrent.GetStart();
    rxSettings.m_fEnd = xCurrent.GetEnd();
    rxSettings.m_fFurther = xCurrent.GetEnd();
}

void Kelto_SpecialFX_Hooks::SetFogSettings(const Kelto_SpecialFX_FogSettings& xSettings)
{
    // The level fog stays: the sky changes only what is drawn now.
    Kelto_Fog::SetEnabled(xSettings.m_bEnabled);
    // m_fFurther is not applied here; a caller that wants the fog to end at that distance passes
    // it as m_fEnd.
    Kelto_Fog::SetStart(xSettings.m_fStart, true);
    Kelto_Fog::SetEnd(xSettings.m_fEnd, true);
}

void Kelto_SpecialFX_Hooks::RenderParticleQueue(u32 uRenderType)
{
    Kelto_PFX_System::RenderEffects(uRenderType);
}

u32 Kelto_SpecialFX_Hooks::GetNumberOfCameras()
{
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    // A negative count becomes 0 before the cast. Cast directly, -1 would turn into 4294967295 and
    // a loop over the cameras would run far past the last one.
    return iCameras > 0 ? static_cast<u32>(iCameras) : 0u;
}

bool Kelto_SpecialFX_Hooks::IsCameraActive(u32 uCamera)
{
    const Kelto_Camera* pxCamera = Kelto_Camera::GetCamera(uCamera);
    // An index for which GetCamera gives null counts as inactive, so callers can probe indices
    // without a null test of their own.
    return pxCamera && pxCamera->Active();
}

void Kelto_SpecialFX_Hooks::SetCurrentCamera(u32 uCamera) { Kelto_Camera::SetCurrentCamera(uCamera); }
Kelto_Vector_3 Kelto_SpecialFX_Hooks::GetCurrentCameraPosition() { return Kelto_Camera::GetPosition(); }

bool Kelto_SpecialFX_Hooks::GetViewFrustum(Kelto_FrustumPlanes& rxPlanes, u32& ruCameraIndex)
{
    // Without a current camera both outputs are left untouched, so the caller has to test the
    // result before it reads the planes or the index.
    if (!Kelto_Camera::GetCurrentCamera())
        return false;
    rxPlanes = Kelto_Camera::GetViewFrustum().GetPlanes();
    ruCameraIndex = Kelto_Camera::GetCurrentCameraIndex();
    return true;
}

bool Kelto_SpecialFX_Hooks::IsBoxVisible(const Kelto_Bounding_Box& xBox, bool bLeaf)
{
    return Kelto_Visibility_System::IsVisible(xBox, false, bLeaf);
}

// Only the pointer is stored. An installed object must outlive its use, so put the default back
// with Install(nullptr) before destroying it. The switch affects the next Get; a reference fetched
// earlier still points to the previous object.
void Kelto_SpecialFX_Hooks::Install(Kelto_SpecialFX_Hooks* pxHooks)
{
    s_pxHooks = pxHooks ? pxHooks : &s_xDefaultHooks;
}

Kelto_SpecialFX_Hooks& Kelto_SpecialFX_Hooks::Get() { return *s_pxHooks; }
