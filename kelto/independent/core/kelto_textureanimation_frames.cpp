#include "kelto/independent/core/kelto_textureanimation_frames.h"

namespace
{
Kelto_TextureAnimation_Frames* s_pxFrames = nullptr;
}

bool Kelto_TextureAnimation_Frames::FrameTextures(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                                  s32 aiTextures[2])
{
    if (uAnimationHash == 0 || !s_pxFrames)
        return false;
    return s_pxFrames->GetFrameTextures(uAnimationHash, pxOwner, aiTextures);
}

bool Kelto_TextureAnimation_Frames::FrameFlagMasks(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                                   u32& ruSetMask, u32& ruClearMask)
{
    if (uAnimationHash == 0 || !s_pxFrames)
        return false;
    return s_pxFrames->GetFrameFlagMasks(uAnimationHash, pxOwner, ruSetMask, ruClearMask);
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
    if (!pxOwner || !s_pxFrames)
        return nullptr;
    return s_pxFrames->GetSurfaceOverride(pxOwner);
}

void Kelto_TextureAnimation_Frames::Install(Kelto_TextureAnimation_Frames* pxFrames)
{
    s_pxFrames = pxFrames;
}

Kelto_TextureAnimation_Frames* Kelto_TextureAnimation_Frames::GetInstance()
{
    return s_pxFrames;
}
