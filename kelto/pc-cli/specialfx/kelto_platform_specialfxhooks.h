#ifndef KELTO_PLATFORM_SPECIALFXHOOKS_H
#define KELTO_PLATFORM_SPECIALFXHOOKS_H

// Hooks of the special effects on the console server (coronas, full-screen fades, light shafts,
// the special-effects system, weather, skybox and particles). Nothing is drawn.

#include "kelto/independent/core/kelto_types.h"

// Coronas, fades and light shafts.
void Platform_CoronaInitialiseHook();
void Platform_CoronaShutdownHook();
void Platform_CoronaAddHook(const void* pxCorona, u32 uCameraMask);
void Platform_CoronaRenderBeginHook();
void Platform_CoronaRenderEndHook();
void Platform_FullScreenFadeHook(u32 uColour);
void Platform_LightShaftInitialiseHook();
void Platform_LightShaftShutdownHook();
void Platform_LightShaftResetHook();
void Platform_LightShaftAddHook(const void* pxShaft);
void Platform_LightShaftRenderBeginHook();
void Platform_LightShaftRenderEndHook();

// The special-effects system, weather and skybox.
void Platform_SpecialFXInitialiseHook();
void Platform_SpecialFXShutdownHook();
void Platform_SpecialFXResetHook();
void Platform_SpecialFXUpdateHook();
void Platform_SpecialFXRenderPreToneMapHook();
void Platform_SpecialFXToneMapHook();
void Platform_SpecialFXPassBeginHook(u32 uPass);
void Platform_SpecialFXPassEndHook(u32 uPass);
void Platform_WeatherInitialiseHook();
void Platform_WeatherShutdownHook();
void Platform_WeatherResetHook();
void Platform_WeatherRenderHook();
void Platform_WeatherClearHook();
void Platform_WeatherRefreshHook();
void Platform_SkyboxInitialiseHook();
void Platform_SkyboxShutdownHook();
void Platform_SkyboxClearHook();
void Platform_SkyboxRebuildHook();
void Platform_SkyboxRenderBeginHook();
void Platform_SkyboxRenderObjectsHook();
void Platform_SkyboxRenderEndHook();
bool Platform_SkyboxHasObjectsHook();
// One sky object at its sky position, in its tint.
void Platform_SkyboxObjectHook(const void* pxObject, f32 fX, f32 fY, f32 fZ, u32 uColour);
// The render state the post-tone-map effects leave on: never on here.
bool Platform_SpecialFXPostToneMapStateHook();
void Platform_SpecialFXPostToneMapStateOffHook();
// No fog is drawn here.
bool Platform_SpecialFXFogSupportedHook();

// Particles: the render step clears its queue without drawing.
void Platform_PFXInitialiseHook();
void Platform_PFXShutdownHook();
void Platform_PFXResetHook();
void Platform_PFXUpdateHook();
void Platform_PFXRenderBeginHook();
void Platform_PFXRenderEndHook();
bool Platform_PFXCanRenderHook();
// No heat haze is drawn here.
bool Platform_PFXHeatHazeSupportedHook();
void Platform_PFXWorkerHook();
void Platform_PFXEffectHook(const void* pxRecord);
void Platform_PFXEffectEmitHook(const void* pxRecord);
void Platform_PFXEffectReleaseHook(const void* pxRecord);
void Platform_PFXTrailHook(const void* pxRecord);
void Platform_PFXSourceHook(const void* pxRecord);

#endif
