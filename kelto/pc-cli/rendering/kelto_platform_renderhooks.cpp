/*
 * Answers the portable renderer's platform calls on a server without a display. Empty hooks
 * swallow the work, and the others return fixed answers that tell the caller how to go on. The one
 * piece of state that changes is the quad observer: a setter stores it and the quad hook calls it.
 * Nothing else is remembered between calls, so the initialise, reset and shutdown hooks have no
 * order to keep on this side.
 */
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{

// What the environment renderer reads when it asks for its data: nothing to draw.
alignas(16) const u8 s_aucEmptyEnvironmentRecord[256] = {};

} // namespace

// The state setters here leave the render-state object untouched, so reading a state back from it
// shows what the portable code stored, not what a platform applied.
void Platform_SetTextureHook(s32, s32)
{
}

void Platform_SetRenderStateHook_A(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_B(Kelto_RenderStates*, bool)
{
}

void Platform_SetDepthTestHook(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_C(Kelto_RenderStates*, s32)
{
}

void Platform_SetDepthWriteHook(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_D(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_E(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_F(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_G(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_H(Kelto_RenderStates*, bool)
{
}

void Platform_SetRenderStateHook_I(Kelto_RenderStates*, bool)
{
}

s32 Platform_GetRenderIndexHook(const void*)
{
    // No array has an element -1, so a caller must test for it before indexing; converted to u32
    // it would become 4294967295.
    return -1;
}

u32 Platform_SortedRenderGetKeyHook(const void*)
{
    // Equal keys give no order: for two items 0 < 0 is false both ways, so a sort by this key
    // alone cannot tell them apart.
    return 0;
}

void Platform_SortedRenderBeginHook()
{
}

void Platform_SortedRenderEndHook()
{
}

void Platform_SortedRenderItemHook(const void*, u32)
{
}

void Platform_MaterialSystemInitialiseHook()
{
}

void Platform_MaterialResponseUpdateHook(bool)
{
}

void Platform_MaterialResponseInitialiseHook()
{
}

// Nothing is written to the texture object, so whatever is read from it afterwards is what it held
// before the call.
void Platform_CreateTextureHook(void*, const void*)
{
}

void Platform_DestroyTextureHook(s32)
{
}

void Platform_RegisterTextureHook(const char*, s32)
{
}

void Platform_TextureManagementInitialiseHook()
{
}

void Platform_TextureManagementResetHook()
{
}

void Platform_TextureManagementShutdownHook()
{
}

void Platform_TextureStreamingInitialiseHook()
{
}

void Platform_TextureStreamingResetHook()
{
}

void Platform_TextureStreamingShutdownHook()
{
}

bool Platform_TextureStreamingIsAvailableHook()
{
    // This answer and the one from opening a file both report success, while the load, release and
    // request hooks are empty: success here does not mean that texture data will arrive.
    return true;
}

bool Platform_TextureStreamingOpenFileHook(const char*)
{
    // Nothing is read from the file: loads leave their entries alone.
    return true;
}

s32 Platform_TextureStreamingGetFreeMemoryHook()
{
    // The result has to stay signed. Compared as a plain amount, -1 is less than any request (-1 <
    // 4096), so the test for it must come before a size comparison.
    return -1;
}

void Platform_TextureStreamingLoadHook(void*)
{
}

void Platform_TextureStreamingReleaseHook(void*)
{
}

void Platform_TextureStreamingRequestHook(const void*, const void*)
{
}

void Platform_PhotonSystemInitialiseHook()
{
}

void Platform_PhotonSystemResetHook()
{
}

void Platform_PhotonSystemShutdownHook()
{
}

void Platform_FogChangedHook()
{
}

void Platform_FogApplyHook()
{
}

f32 Platform_FontPixelScaleHook()
{
    // Neutral as a factor and as a divisor: a size of 12 stays 12 either way, while 0 would
    // flatten the text or divide by zero.
    return 1.0f;
}

namespace
{
// Null at start, so quads go nowhere until an observer is set. It is a plain pointer without a
// lock: set it while no other thread is handing over quads.
void (*s_pfnDrawQuadObserver)(const void*) = nullptr;
}

void Platform_DrawQuadHook(const void* pxQuad)
{
    // The observer runs inside this call and gets the pointer exactly as it came, null included.
    // It should copy what it wants to keep, as nothing here extends the quad's lifetime.
    if (s_pfnDrawQuadObserver)
        s_pfnDrawQuadObserver(pxQuad);
}

void Platform_SetDrawQuadObserver(void (*pfnObserver)(const void* pxQuad))
{
    // Replaces the earlier observer instead of adding to a list: after setting A and then B, only
    // B is called.
    s_pfnDrawQuadObserver = pfnObserver;
}

f32 Platform_GetTextScale()
{
    return 1.0f;
}

u32 Platform_EnvironmentRenderCountHook()
{
    // The count is unsigned, so a caller that works with count - 1 must test for 0 first, or it
    // gets 4294967295.
    return 0;
}

const void* Platform_GetEnvironmentRenderDataHook(u32)
{
    // Whatever the index, the caller gets the same 256 zero bytes, aligned to 16, so it can read
    // fields without a null test as long as it stays inside that size. The block is const and
    // shared, so it must not be written through a cast.
    return s_aucEmptyEnvironmentRecord;
}

void* Platform_GetEnvironmentStripHook(u32, u32)
{
    // Null, unlike the render data above, so a strip has to be tested before it is read.
    return nullptr;
}

bool Platform_EnvironmentPassBeginHook(u32, u32, u32, u32)
{
    // False here and in the six hooks that follow declines the step. The matching end hooks are
    // empty, so calling one after a declined begin changes nothing.
    return false;
}

bool Platform_EnvironmentBatchHook(u32, u32, u32, u32)
{
    return false;
}

bool Platform_EnvironmentDepthIsEnabledHook(u32, u32, u32, u32)
{
    return false;
}

bool Platform_EnvironmentTransparentIsEnabledHook(u32, u32, u32, u32)
{
    return false;
}

bool Platform_EnvironmentTransparentDrawHook(u32, u32, u32, u32)
{
    return false;
}

bool Platform_EnvironmentShadowBeginHook(u32, u32, u32, u32)
{
    return false;
}

bool Platform_EnvironmentShadowIsEnabledHook(u32, u32, u32, u32)
{
    return false;
}

void Platform_EnvironmentRenderSetHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentPassSetupHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentPassEndHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentDrawHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentDrawStripsHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentSetMaterialHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentSetShaderHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentDepthDrawHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentDepthEndHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentTransparentEndHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentShadowDrawHook(u32, u32, u32, u32)
{
}

void Platform_EnvironmentShadowEndHook(u32, u32, u32, u32)
{
}

void Platform_DeferredShadingInitialiseHook()
{
}

void Platform_DeferredShadingShutdownHook()
{
}

void Platform_DeferredShadingResetHook()
{
}

void Platform_DeferredShadingUpdateHook()
{
}

void Platform_DeferredShadingRenderBeginHook()
{
}

void Platform_DeferredShadingRenderEndHook()
{
}

void Platform_DeferredShadingLightsBeginHook()
{
}

// The light is dropped, not queued, so the end hook has no list to work through and the pointer is
// not used after the call.
void Platform_DeferredShadingLightHook(const void*)
{
}

void Platform_DeferredShadingLightsEndHook()
{
}

void Platform_DeferredShadingShadowLightsBeginHook()
{
}

void Platform_DeferredShadingShadowLightHook(const void*)
{
}

void Platform_DeferredShadingShadowLightsEndHook()
{
}

void Platform_FSFXInitialiseHook()
{
}

void Platform_FSFXShutdownHook()
{
}

void Platform_FSFXResetHook()
{
}

void Platform_FSFXRenderBeginHook()
{
}

void Platform_FSFXRenderEndHook()
{
}

void Platform_FSFXParametersChangedHook()
{
}

u32 Platform_FSFXGetTargetHook()
{
    return 0;
}

void Platform_FSFXComponentRenderHook(const void*)
{
}

void Platform_ShadowSystemInitialiseHook()
{
}

void Platform_ShadowSystemResetHook()
{
}

void Platform_ShadowSystemShutdownHook()
{
}

void Platform_SkinInstanceHook(const void*, u32)
{
}

// Touches no shared state, so several threads can run it at once, even for the same light. Code
// added here would have to keep that property.
void Platform_DeferredShadingPrepareLightHook(const void*)
{
}

void Platform_DeferredShadingPrepareProjectorHook(const void*)
{
}

bool Platform_AreShadowsSupported()
{
    return false;
}

bool Platform_DeferredShadingMaskHook()
{
    // The callers combine their flag with this answer: it is cleared.
    return false;
}

void Platform_DeferredShadingUpdateStepHook()
{
}
