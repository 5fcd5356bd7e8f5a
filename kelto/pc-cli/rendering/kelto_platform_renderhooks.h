#ifndef KELTO_PLATFORM_RENDERHOOKS_H
#define KELTO_PLATFORM_RENDERHOOKS_H

// Hooks of the rendering front end on the console server: render states, materials, textures
// and texture streaming, light samples, fog, fonts, primitives, sorted rendering, the environment
// renderer, deferred shading, full-screen effects and shadows. Nothing reaches a graphics card;
// the answers keep the portable code from drawing or loading anything.

#include "kelto/independent/core/kelto_types.h"

class Kelto_RenderStates;

// Render states: each takes the render-state object (the texture hook the stage) and the new value.
void Platform_SetTextureHook(s32 iStage, s32 iTexture);
void Platform_SetRenderStateHook_A(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_B(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetDepthTestHook(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_C(Kelto_RenderStates* pxStates, s32 iValue);
void Platform_SetDepthWriteHook(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_D(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_E(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_F(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_G(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_H(Kelto_RenderStates* pxStates, bool bValue);
void Platform_SetRenderStateHook_I(Kelto_RenderStates* pxStates, bool bValue);

// Rendering front end.
s32 Platform_GetRenderIndexHook(const void* pxAnimation);
u32 Platform_SortedRenderGetKeyHook(const void* pxItem);
void Platform_SortedRenderBeginHook();
void Platform_SortedRenderEndHook();
void Platform_SortedRenderItemHook(const void* pxItem, u32 uValue);
void Platform_MaterialSystemInitialiseHook();
void Platform_MaterialResponseUpdateHook(bool bValue);
void Platform_MaterialResponseInitialiseHook();
void Platform_CreateTextureHook(void* pxTexture, const void* pTextureData);
void Platform_DestroyTextureHook(s32 iTextureIndex);
void Platform_RegisterTextureHook(const char* szName, s32 iTextureIndex);
void Platform_TextureManagementInitialiseHook();
void Platform_TextureManagementResetHook();
void Platform_TextureManagementShutdownHook();
void Platform_TextureStreamingInitialiseHook();
void Platform_TextureStreamingResetHook();
void Platform_TextureStreamingShutdownHook();
bool Platform_TextureStreamingIsAvailableHook();
bool Platform_TextureStreamingOpenFileHook(const char* szFileName);
// Free texture memory in bytes; -1 is no limit.
s32 Platform_TextureStreamingGetFreeMemoryHook();
void Platform_TextureStreamingLoadHook(void* pxStreamingTexture);
void Platform_TextureStreamingReleaseHook(void* pTextureData);
void Platform_TextureStreamingRequestHook(const void* pxEntity, const void* pxRequest);
void Platform_PhotonSystemInitialiseHook();
void Platform_PhotonSystemResetHook();
void Platform_PhotonSystemShutdownHook();
void Platform_FogChangedHook();
void Platform_FogApplyHook();
f32 Platform_FontPixelScaleHook();
void Platform_DrawQuadHook(const void* pxQuad);
// Tests watch the quads handed to the platform; null for none.
void Platform_SetDrawQuadObserver(void (*pfnObserver)(const void* pxQuad));
// The text scale of the platform's display.
f32 Platform_GetTextScale();

// Environment renderer: a count of 0 makes each of its steps return at once, so the pass hooks
// below never run on this server.
u32 Platform_EnvironmentRenderCountHook();
const void* Platform_GetEnvironmentRenderDataHook(u32 uValue);
void* Platform_GetEnvironmentStripHook(u32 uValueA, u32 uValueB);
bool Platform_EnvironmentPassBeginHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
bool Platform_EnvironmentBatchHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
bool Platform_EnvironmentDepthIsEnabledHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
bool Platform_EnvironmentTransparentIsEnabledHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
bool Platform_EnvironmentTransparentDrawHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
bool Platform_EnvironmentShadowBeginHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
bool Platform_EnvironmentShadowIsEnabledHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentRenderSetHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentPassSetupHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentPassEndHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentDrawHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentDrawStripsHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentSetMaterialHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentSetShaderHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentDepthDrawHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentDepthEndHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentTransparentEndHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentShadowDrawHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);
void Platform_EnvironmentShadowEndHook(u32 uPass = 0, u32 uBatch = 0, u32 uStrip = 0, u32 uCounter = 0);

// Deferred shading and full-screen effects.
void Platform_DeferredShadingInitialiseHook();
void Platform_DeferredShadingShutdownHook();
void Platform_DeferredShadingResetHook();
void Platform_DeferredShadingUpdateHook();
void Platform_DeferredShadingRenderBeginHook();
void Platform_DeferredShadingRenderEndHook();
void Platform_DeferredShadingLightsBeginHook();
void Platform_DeferredShadingLightHook(const void* pxLight);
void Platform_DeferredShadingLightsEndHook();
void Platform_DeferredShadingShadowLightsBeginHook();
void Platform_DeferredShadingShadowLightHook(const void* pxLight);
void Platform_DeferredShadingShadowLightsEndHook();
// Run by the shadow tasks, once per listed light, possibly on worker threads.
void Platform_DeferredShadingPrepareLightHook(const void* pxLight);
void Platform_DeferredShadingPrepareProjectorHook(const void* pxLight);
// No shadow maps are drawn here, so no light casts a shadow.
bool Platform_AreShadowsSupported();
void Platform_FSFXInitialiseHook();
void Platform_FSFXShutdownHook();
void Platform_FSFXResetHook();
void Platform_FSFXRenderBeginHook();
void Platform_FSFXRenderEndHook();
void Platform_FSFXParametersChangedHook();
u32 Platform_FSFXGetTargetHook();
void Platform_FSFXComponentRenderHook(const void* pxComponent);

// Shadows, skin instances and the deferred-shading steps.
void Platform_ShadowSystemInitialiseHook();
void Platform_ShadowSystemResetHook();
void Platform_ShadowSystemShutdownHook();
void Platform_SkinInstanceHook(const void* pxObject, u32 uFlags);
bool Platform_DeferredShadingMaskHook();
void Platform_DeferredShadingUpdateStepHook();

#endif
