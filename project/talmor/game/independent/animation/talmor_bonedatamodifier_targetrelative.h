#ifndef TALMOR_BONEDATAMODIFIER_TARGETRELATIVE_H
#define TALMOR_BONEDATAMODIFIER_TARGETRELATIVE_H

// Re-targets a chain of listed bones: the pose the animation gives them relative to one point
// (the relative target, which the caller keeps moving) is carried over to another point (the
// current target, where the relative target was when the modifier was made). It blends in and
// out over a given time. Main thread only.

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_BoneDataModifier_TargetRelative : public Kelto_Animation_BoneDataModifier
{
public:
    // The scratch positions of the listed bones: at most SCRATCH_SIZE - 1 bones are worked on.
    static constexpr u32 SCRATCH_SIZE = 15;
    static constexpr s32 MODIFIER_SLOT = 4096;
    static constexpr u32 FLAG_BLENDING_IN = 0x1;
    static constexpr u32 FLAG_RESCALE = 0x2;

    // pxRelativeTarget and aiBones stay the caller's and must outlive the modifier.
    Talmor_BoneDataModifier_TargetRelative(Kelto_Animation* pxAnimation, const Kelto_Vector_3* pxRelativeTarget,
                                           u32 uNumBones, const s32* aiBones, bool bRescale);
    ~Talmor_BoneDataModifier_TargetRelative() override;

    void BlendIn(f32 fDuration);
    void BlendOut(f32 fDuration);
    void Update(f32 fTime) override;
    void UpdateBoneData(u32 uFirstBone, u32 uLastBone) override;

    f32 GetWeight() const { return m_fWeight; }
    const Kelto_Vector_3& GetCurrentTarget() const { return m_xCurrentTarget; }
    const Kelto_Vector_3& GetRestPosition(u32 uIndex) const { return m_pxRestPositions[uIndex]; }
    u32 GetFlags() const { return m_uFlags; }

private:
    s32 FindListed(s32 iBone) const;

    const Kelto_Vector_3* m_pxRelativeTarget;
    Kelto_Vector_3 m_xCurrentTarget;
    Kelto_Vector_3* m_pxRestPositions;
    const s32* m_aiBones;
    u32 m_uNumBones;
    u32 m_uLastUpdateStamp;
    f32 m_fWeight;
    f32 m_fRate;
    u32 m_uFlags;
    // A target level with a listed bone is reported once.
    bool m_bReportedFlatTarget;
};

#endif
