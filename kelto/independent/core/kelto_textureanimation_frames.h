#ifndef KELTO_TEXTUREANIMATION_FRAMES_H
#define KELTO_TEXTUREANIMATION_FRAMES_H

// What materials and material responses ask of the texture animations: the current frame of
// an animation as an owner sees it (its two texture values, the flag bits it sets and clears)
// and an owner's surface override (the tint of its play state). The answers come from
// Kelto_TextureAnimation; a test can install a stand-in instead.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_rgba.h"

// The state an owner keeps for a texture animation; null stands for "no owner" (the
// animation's own default state).
class Kelto_TextureAnimation_PlayState;
using Kelto_TextureAnimation_OwnerState = Kelto_TextureAnimation_PlayState;

struct Kelto_TextureAnimation_SurfaceOverride
{
    f32 m_fValue1 = 0.0f;
    f32 m_fValue2 = 0.0f;
    Kelto_RGBA m_xColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
    u8 m_ucEnabled = 0;
};

class Kelto_TextureAnimation_Frames
{
public:
    virtual ~Kelto_TextureAnimation_Frames() {}
    // False when the hash is 0 or unknown or the frame cannot be evaluated.
    virtual bool GetFrameTextures(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                  s32 aiTextures[2]) = 0;
    virtual bool GetFrameFlagMasks(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner, u32& ruSetMask,
                                   u32& ruClearMask) = 0;
    // Null when the owner carries none.
    virtual const Kelto_TextureAnimation_SurfaceOverride* GetSurfaceOverride(
        const Kelto_TextureAnimation_OwnerState* pxOwner) = 0;

    // Through the installed stand-in, else the texture animations themselves.
    static bool FrameTextures(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner, s32 aiTextures[2]);
    static bool FrameFlagMasks(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner, u32& ruSetMask,
                               u32& ruClearMask);
    // (base OR set) AND NOT clear; the base when the frame cannot be evaluated.
    static u32 ApplyFrameFlags(u32 uAnimationHash, const Kelto_TextureAnimation_OwnerState* pxOwner, u32 uBaseFlags);
    static const Kelto_TextureAnimation_SurfaceOverride* SurfaceOverride(const Kelto_TextureAnimation_OwnerState* pxOwner);

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_TextureAnimation_Frames* pxFrames);
    static Kelto_TextureAnimation_Frames* GetInstance();
};

#endif
