/*
 * Answers the scene systems' platform calls, mostly by doing nothing or by declining with 0 or
 * false. Two hooks have real effects: one writes the far and near distances into a camera, the
 * other moves an open file past texture data. Nothing is kept between calls.
 */
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/debugging/kelto_assert.h"

#include "kelto/independent/fileaccess/kelto_fileaccess.h"

u32 Platform_HierarchyCollectHook(const void*, u32, void**)
{
    // The output array is left untouched, so the caller must go by the count: its slots still hold
    // whatever was there before.
    return 0;
}

bool Platform_HierarchyForEachHook(const void*, Kelto_HierarchyVisitor)
{
    // The visitor is not called for any item, so nothing may rely on its side effects.
    return false;
}

void Platform_AnimationInitialiseHook()
{
}

void Platform_AnimationShutdownHook()
{
}

void Platform_AnimationResetHook()
{
}

void Platform_RenderSkinHook(const void*, u32, u32)
{
}

void Platform_RenderHierarchyHook(const void*, u32, u32)
{
}

void* Platform_CameraDataInitialiseHook(void* pxCameraData)
{
    // The void pointer carries no type and the cast is unchecked, so it must really point to a
    // Kelto_Camera. Null skips both writes and is returned as null.
    if (Kelto_Camera* pxCamera = static_cast<Kelto_Camera*>(pxCameraData))
    {
        // A perspective projection needs near above 0 and below far; 0.01 and 10.0 keep that, at a
        // ratio of 1 to 1000.
        pxCamera->m_fFarZ = KELTO_PLATFORM_CAMERA_VALUE_A;
        pxCamera->m_fNearZ = KELTO_PLATFORM_CAMERA_VALUE_B;
    }
    return pxCameraData;
}

void Platform_FlyCamInitialiseHook()
{
}

void Platform_FlyCamShutdownHook()
{
}

void Platform_FlyCamSaveHook(const char*)
{
}

void Platform_CarpetInitialiseHook()
{
}

void Platform_CarpetShutdownHook()
{
}

void Platform_CarpetResetHook()
{
}

void Platform_CarpetRenderHook(f32)
{
}

bool Platform_ReadResourceFileChunkHook(void*, const void*, const char*)
{
    // The chunk is not taken by the platform.
    return false;
}

bool Platform_SkipTextureDataHook(s32 iFileHandle, u32 uDataSize, s32, u32)
{
    // The texture data is not kept here: it is skipped in the file.
    const bool bSizeValid = uDataSize <= 0x7FFFFFFFu;
    // The check must precede the signed cast below: 0x7FFFFFFF still fits as 2147483647, but
    // 0x80000000 would turn into a negative length. The separate return refuses the size even
    // where the assert does not halt.
    KELTO_ASSERTF(bSizeValid, "Texture data of %u bytes cannot be skipped.", uDataSize);
    if (!bSizeValid)
        return false;
    // Moves the file position beyond the data, so that the next read does not take texture bytes
    // for the following content.
    return Kelto_FileAccess::Skip(iFileHandle, (s32)uDataSize, false);
}

void Platform_MaterialChunkLoadedHook(u32)
{
}

void Platform_EnvSystemInitialiseHook()
{
}

void Platform_EnvSystemResetHook()
{
}

void Platform_EnvSystemShutdownHook()
{
}

void Platform_EnvSystemUpdateHook()
{
}

void Platform_ShakeAddBehaviourHook(void*, void*)
{
}

void Platform_ShakeInitialiseHook()
{
}

void Platform_ShakeShutdownHook()
{
}

void Platform_ShakeResetHook()
{
}

void Platform_ShakeApplyHook(void*)
{
}

void Platform_ShakeRestoreHook(void*)
{
}

// The pad is passed by reference and left as it is, so the caller must have set it before the
// call.
void Platform_Shake_UpdatePad(u32, s32&)
{
}

void Platform_Shake_SetMotors(s32, f32, f32)
{
}

bool Platform_ShakeIsActiveHook(u32)
{
    // The caller then adds the shake's offset itself.
    return false;
}

void Platform_DecalInitialiseHook()
{
}

void Platform_DecalResetHook()
{
}

void Platform_DecalShutdownHook()
{
}

// No vertices are written and no count is returned, so the output keeps its earlier contents.
void Platform_DecalProjectHook(const void*, const void*, u32, void*, u32)
{
}

void Platform_DecalTemplateHook(void*)
{
}

void Platform_Decal_AddDecal(Kelto_Decal_Renderer*, const Kelto_Decal_Vertex*, u32, const Kelto_Decal_Irradiance&,
                             const Kelto_Decal_Template*)
{
}

void Platform_Decal_Render(Kelto_Decal_Renderer*)
{
}

bool Platform_AnimStateChunkHook(u32)
{
    return false;
}

void Platform_DLCNamedObjectHook(void*, u32)
{
}
