#ifndef KELTO_PLATFORM_SCENEHOOKS_H
#define KELTO_PLATFORM_SCENEHOOKS_H

// Hooks of the scene systems on the console server: hierarchies and animation drawing, cameras,
// the carpet meshes, chunk readers of platform data, environment systems, camera shakes, decals
// and downloadable-content objects.

#include "kelto/independent/core/kelto_types.h"

typedef void (*Kelto_HierarchyVisitor)(void* pxItem);

// The two platform values of a camera's data on this server.
static const f32 KELTO_PLATFORM_CAMERA_VALUE_A = 10.0f;
static const f32 KELTO_PLATFORM_CAMERA_VALUE_B = 0.01f;

// Hierarchies, animation and cameras.
u32 Platform_HierarchyCollectHook(const void* pxHierarchy, u32 uRoomLeft, void** ppxOutput);
bool Platform_HierarchyForEachHook(const void* pxHierarchy, Kelto_HierarchyVisitor pfnCallback);
void Platform_AnimationInitialiseHook();
void Platform_AnimationShutdownHook();
void Platform_AnimationResetHook();
void Platform_RenderSkinHook(const void* pxAnimation, u32 uPass, u32 uFlags);
void Platform_RenderHierarchyHook(const void* pxAnimation, u32 uPass, u32 uFlags);
void* Platform_CameraDataInitialiseHook(void* pxCameraData);
void Platform_FlyCamInitialiseHook();
void Platform_FlyCamShutdownHook();
void Platform_FlyCamSaveHook(const char* szFileName);
void Platform_CarpetInitialiseHook();
void Platform_CarpetShutdownHook();
void Platform_CarpetResetHook();
void Platform_CarpetRenderHook(f32 fFade);

// Chunk readers of platform data and environment systems.
bool Platform_ReadResourceFileChunkHook(void* pxChunkReader, const void* pData, const char* szName);
bool Platform_SkipTextureDataHook(s32 iFileHandle, u32 uDataSize, s32 iTextureIndex, u32 uFlags);
void Platform_MaterialChunkLoadedHook(u32 uValue);
void Platform_EnvSystemInitialiseHook();
void Platform_EnvSystemResetHook();
void Platform_EnvSystemShutdownHook();
void Platform_EnvSystemUpdateHook();

// Camera shakes and decals.
void Platform_ShakeAddBehaviourHook(void* pxShake, void* pxBehaviour);
void Platform_ShakeInitialiseHook();
void Platform_ShakeShutdownHook();
void Platform_ShakeResetHook();
void Platform_ShakeApplyHook(void* pxCamera);
void Platform_ShakeRestoreHook(void* pxCamera);
bool Platform_ShakeIsActiveHook(u32 uValue);
// The controller that camera's vibration goes to (the platform may change it).
void Platform_Shake_UpdatePad(u32 uCameraIndex, s32& riPad);
void Platform_Shake_SetMotors(s32 iPad, f32 fMotor1, f32 fMotor2);
void Platform_DecalInitialiseHook();
void Platform_DecalResetHook();
void Platform_DecalShutdownHook();
void Platform_DecalProjectHook(const void* pxDecalData, const void* pxVertices, u32 uNumVertices, void* pxOutput, u32 uNumOutput);
void Platform_DecalTemplateHook(void* pxTemplate);
// The decal renderer's back end: a clipped polygon in strip order, and the end of a decal pass.
class Kelto_Decal_Renderer;
struct Kelto_Decal_Vertex;
struct Kelto_Decal_Irradiance;
struct Kelto_Decal_Template;
void Platform_Decal_AddDecal(Kelto_Decal_Renderer* pxRenderer, const Kelto_Decal_Vertex* pxVertices, u32 uNumVertices,
                             const Kelto_Decal_Irradiance& rxIrradiance, const Kelto_Decal_Template* pxTemplate);
void Platform_Decal_Render(Kelto_Decal_Renderer* pxRenderer);

// The game's animation-state chunk and downloadable-content objects.
bool Platform_AnimStateChunkHook(u32 uValue);
void Platform_DLCNamedObjectHook(void* pxObject, u32 uValue);

#endif
