/*
 * Accepts the calls of the corona, light shaft, weather, skybox, tone-map and particle code
 * without acting on them, and answers each yes-or-no question with false. Nothing is stored, so
 * begin and end calls need no pairing on this side, and pointers passed in are not used after the
 * call.
 */
#include "kelto/pc-cli/specialfx/kelto_platform_specialfxhooks.h"

void Platform_CoronaInitialiseHook()
{
}

void Platform_CoronaShutdownHook()
{
}

void Platform_CoronaAddHook(const void*, u32)
{
}

void Platform_CoronaRenderBeginHook()
{
}

void Platform_CoronaRenderEndHook()
{
}

void Platform_FullScreenFadeHook(u32)
{
}

void Platform_LightShaftInitialiseHook()
{
}

void Platform_LightShaftShutdownHook()
{
}

void Platform_LightShaftResetHook()
{
}

void Platform_LightShaftAddHook(const void*)
{
}

void Platform_LightShaftRenderBeginHook()
{
}

void Platform_LightShaftRenderEndHook()
{
}

void Platform_SpecialFXInitialiseHook()
{
}

void Platform_SpecialFXShutdownHook()
{
}

void Platform_SpecialFXResetHook()
{
}

void Platform_SpecialFXUpdateHook()
{
}

void Platform_SpecialFXRenderPreToneMapHook()
{
}

void Platform_SpecialFXToneMapHook()
{
}

void Platform_SpecialFXPassBeginHook(u32)
{
}

void Platform_SpecialFXPassEndHook(u32)
{
}

void Platform_WeatherInitialiseHook()
{
}

void Platform_WeatherShutdownHook()
{
}

void Platform_WeatherResetHook()
{
}

void Platform_WeatherRenderHook()
{
}

void Platform_WeatherClearHook()
{
}

void Platform_WeatherRefreshHook()
{
}

void Platform_SkyboxInitialiseHook()
{
}

void Platform_SkyboxShutdownHook()
{
}

void Platform_SkyboxClearHook()
{
}

void Platform_SkyboxRebuildHook()
{
}

void Platform_SkyboxRenderBeginHook()
{
}

void Platform_SkyboxRenderObjectsHook()
{
}

void Platform_SkyboxRenderEndHook()
{
}

bool Platform_SkyboxHasObjectsHook()
{
    // Goes with the empty object hook below: answering true alone would still put nothing in the
    // sky.
    return false;
}

void Platform_SkyboxObjectHook(const void*, f32, f32, f32, u32)
{
}

bool Platform_SpecialFXPostToneMapStateHook()
{
    // With no state left on, the hook that turns it off has nothing to undo.
    return false;
}

void Platform_SpecialFXPostToneMapStateOffHook()
{
}

bool Platform_SpecialFXFogSupportedHook()
{
    return false;
}

void Platform_PFXInitialiseHook()
{
}

void Platform_PFXShutdownHook()
{
}

void Platform_PFXResetHook()
{
}

void Platform_PFXUpdateHook()
{
}

void Platform_PFXRenderBeginHook()
{
}

void Platform_PFXRenderEndHook()
{
}

bool Platform_PFXHeatHazeSupportedHook()
{
    return false;
}

// Uses no shared data, so it behaves the same on whichever thread runs it.
void Platform_PFXWorkerHook()
{
}

bool Platform_PFXCanRenderHook()
{
    return false;
}

void Platform_PFXEffectHook(const void*)
{
}

void Platform_PFXEffectEmitHook(const void*)
{
}

// The effect and emit hooks create nothing for a record, so there is nothing to free here, and a
// repeated release has no effect.
void Platform_PFXEffectReleaseHook(const void*)
{
}

void Platform_PFXTrailHook(const void*)
{
}

void Platform_PFXSourceHook(const void*)
{
}
