#include "kelto/independent/core/kelto_textureanimation_frames.h"

#include "kelto/independent/animation/kelto_textureanimation.h"

namespace
{
Kelto_TextureAnimation_Frames* s_pxFrames = nullptr;
}

bool Kelto_TextureAnimation_Frames::FrameTextures(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                                  s32 aiTextures[2])
{
    if (uAnimationHash == 0)
        return false;
    if (s_pxFrames)
        return s_pxFrames->GetFrameTextures(uAnimationHash, pxOwner, aiTextures);
    // The frame's texture offset is stored as the pair of texture values materials read.
    f32 fU = 0.0f;
    f32 fV = 0.0f;
    if (!Kelto_TextureAnimation::GetTextureOffset(uAnimationHash, pxOwner, fU, fV))
        return false;
    aiTextures[0] = (s32)fU;
    aiTextures[1] = (s32)fV;
    return true;
}

bool Kelto_TextureAnimation_Frames::FrameFlagMasks(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                                   u32& ruSetMask, u32& ruClearMask)
{
    if (uAnimationHash == 0)
        return false;
    if (s_pxFrames)
        return s_pxFrames->GetFrameFlagMasks(uAnimationHash, pxOwner, ruSetMask, ruClearMask);
    return Kelto_TextureAnimation::GetRenderFlags(uAnimationHash, pxOwner, &ruSetMask, &ruClearMask);
}

u32 Kelto_TextureAnimation_Frames::ApplyFrameFlags(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                                   u32 uBaseFlags)
{
    u32 uSet = 0;
    u32 uClear = 0;
    if (!FrameFlagMasks(uAnimationHash, pxOwner, uSet, uClear))
        return uBaseFlags;
    return (uBaseFlags | uSet) & ~uClear;
}

const Kelto_TextureAnimation_SurfaceOverride* Kelto_TextureAnimation_Frames::SurfaceOverride(
    const Kelto_TextureAnimation_OwnerState* pxOwner)
{
    if (!pxOwner)
        return nullptr;
    if (s_pxFrames)
        return s_pxFrames->GetSurfaceOverride(pxOwner);
    return pxOwner->m_pxTint.get();
}

void Kelto_TextureAnimation_Frames::Install(Kelto_TextureAnimation_Frames* pxFrames)
{
    s_pxFrames = pxFrames;
}

Kelto_TextureAnimation_Frames* Kelto_TextureAnimation_Frames::GetInstance()
{
    return s_pxFrames;
}
