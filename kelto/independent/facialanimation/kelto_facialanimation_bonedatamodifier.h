#ifndef KELTO_FACIALANIMATION_BONEDATAMODIFIER_H
#define KELTO_FACIALANIMATION_BONEDATAMODIFIER_H

// Turns a face's eyeballs and eyelids in the pose an animation has just computed, from the six
// eye parameters its facial-animation handler passes every frame, the face's eye limits and
// eye bones and the skeleton's bind pose. It stays bound to the animation it was made for.

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "kelto/independent/core/maths/kelto_quat.h"

class Kelto_FacialAnimation_Face;

class Kelto_FacialAnimation_BoneDataModifier : public Kelto_Animation_BoneDataModifier
{
public:
    static constexpr s32 SLOT = 0x10000;
    static constexpr u32 NUM_EYE_PARAMS = 6;

    Kelto_FacialAnimation_BoneDataModifier(Kelto_Animation* pxAnimation, u32 uFaceHash);

    void SetEyeParams(f32 fWeight, f32 fP0, f32 fP1, f32 fP2, f32 fP3, f32 fP4, f32 fP5);
    void ModifyBoneData(u32 uFirstBone, u32 uLastBone);
    void UpdateBoneData(u32 uFirstBone, u32 uLastBone) override { ModifyBoneData(uFirstBone, uLastBone); }

    u32 GetFaceHash() const { return m_uFaceHash; }
    const Kelto_Quat& GetHeadOrientation() const { return m_xHeadOrientation; }
    f32 GetWeight() const { return m_fWeight; }
    f32 GetEyeParam(u32 uIndex) const { return uIndex < NUM_EYE_PARAMS ? m_afEyeParams[uIndex] : 0.0f; }

private:
    void KeepHeadTurn();
    // The face of the hash, as found while no face or face animation has been destroyed.
    const Kelto_FacialAnimation_Face* FindKeptFace();

    u32 m_uFaceHash;
    Kelto_Quat m_xHeadOrientation;
    f32 m_fWeight;
    f32 m_afEyeParams[NUM_EYE_PARAMS];
    // The head's turn of an eye rotation, conj(H) * q * H, is linear in q's axis part and scales
    // its w by |H|^2: kept as a matrix and that scale, as H never changes, so that each bone
    // costs one product instead of three.
    f32 m_afHeadTurn[9];
    f32 m_fHeadScale;
    const Kelto_FacialAnimation_Face* m_pxKeptFace;
    u64 m_uKeptFaceAtDestroyed;
};

#endif
