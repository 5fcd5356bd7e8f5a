/*
 * Moves the listed bones so that a pose made for a target at the relative point reaches for the
 * current target instead. The constructor works out each listed bone's rest position once; BlendIn
 * and BlendOut choose the direction and speed of the weight, and Update moves it. UpdateBoneData
 * then works out where each listed bone should be, mixes that with the pose by the weight, and
 * applies it by turning the listed parent and, with FLAG_RESCALE, changing the bone's length.
 */
#include "project/talmor/game/independent/animation/talmor_bonedatamodifier_targetrelative.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
f32 TargetRelativeClamp01(f32 f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
// A duration of zero gives a huge rate instead of a division by zero, so a step of 0.016 carries
// the weight to its limit in one Update.
f32 TargetRelativeRate(f32 fDuration) { return fDuration == 0.0f ? 1.0e30f : 1.0f / fDuration; }
} // namespace

// Keeps the caller's pointers to the bone list and the relative target, so both must outlive the
// modifier. The current target starts equal to the relative one, which leaves the pose unchanged.
// A null list counts as no bones.
Talmor_BoneDataModifier_TargetRelative::Talmor_BoneDataModifier_TargetRelative(Kelto_Animation* pxAnimation,
                                                                               const Kelto_Vector_3* pxRelativeTarget,
                                                                               u32 uNumBones, const s32* aiBones,
                                                                               bool bRescale)
    : Kelto_Animation_BoneDataModifier(pxAnimation, MODIFIER_SLOT, MODIFIER_SLOT),
      m_pxRelativeTarget(pxRelativeTarget),
      m_xCurrentTarget(pxRelativeTarget ? *pxRelativeTarget : Kelto_Vector_3(0.0f, 0.0f, 0.0f)),
      m_pxRestPositions(nullptr),
      m_aiBones(aiBones),
      m_uNumBones(aiBones ? uNumBones : 0),
      m_uLastUpdateStamp(~0u),
      m_fWeight(0.0f),
      m_fRate(1.0e30f),
      m_uFlags(bRescale ? FLAG_RESCALE : 0),
      m_bReportedFlatTarget(false)
{
    if (m_uNumBones)
        m_pxRestPositions = new Kelto_Vector_3[m_uNumBones];
    // Zeroed first, so a missing skin or an invalid bone leaves a defined rest position.
    for (u32 u = 0; u < m_uNumBones; ++u)
        m_pxRestPositions[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr;
    KELTO_ASSERT(m_pxAnimation && m_pxAnimation->GetSkin(0), "UpdateBoneData() failed - NULL Skin pointer");
    if (!pxSkin)
        return;
    const Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (u32 u = 0; u < m_uNumBones; ++u)
    {
        const s32 iBone = m_aiBones[u];
        const bool bValid = iBone >= 0 && iBone < pxSkin->GetNumberOfBones();
        KELTO_ASSERT(bValid, "Not a valid bone");
        if (!bValid)
            continue;
        // The rest pose up the parent chain, bone 0 left out.
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        for (s32 p = iBone; p >= 0 && static_cast<std::size_t>(p) < xSkeleton.m_axRestPose.size();)
        {
            const Kelto_Hierarchy_RestPose& xRest = xSkeleton.m_axRestPose[static_cast<std::size_t>(p)];
            const Kelto_Quat xRotation(xRest.m_afRotation[0], xRest.m_afRotation[1], xRest.m_afRotation[2],
                                       xRest.m_afRotation[3]);
            xPosition = xRotation.RotateVector(
                xPosition + Kelto_Vector_3(xRest.m_afPosition[0], xRest.m_afPosition[1], xRest.m_afPosition[2]));
            const s32 iParent = pxSkin->GetParentBone(p);
            // Stops before bone 0's rest transform is added to the sum.
            if (iParent <= 0)
                break;
            p = iParent;
        }
        m_pxRestPositions[u] = xPosition;
    }
}

Talmor_BoneDataModifier_TargetRelative::~Talmor_BoneDataModifier_TargetRelative()
{
    delete[] m_pxRestPositions;
    m_pxRestPositions = nullptr;
}

// The weight itself does not move here, so reversing a blend halfway causes no jump. The duration
// is for the full range: from weight 0.4, a BlendIn of 0.5 has rate 2 and takes 0.3.
void Talmor_BoneDataModifier_TargetRelative::BlendIn(f32 fDuration)
{
    m_uFlags |= FLAG_BLENDING_IN;
    m_fRate = TargetRelativeRate(fDuration);
}

void Talmor_BoneDataModifier_TargetRelative::BlendOut(f32 fDuration)
{
    m_uFlags &= ~FLAG_BLENDING_IN;
    m_fRate = TargetRelativeRate(fDuration);
}

void Talmor_BoneDataModifier_TargetRelative::Update(f32 fTime)
{
    if (m_uFlags & FLAG_BLENDING_IN)
        m_fWeight = TargetRelativeClamp01(m_fWeight + fTime * m_fRate);
    else
        m_fWeight = TargetRelativeClamp01(m_fWeight - fTime * m_fRate);
}

// The result indexes m_pxRestPositions and the scratch positions, which follow the order of the
// list; a bone listed twice gives its first place.
s32 Talmor_BoneDataModifier_TargetRelative::FindListed(s32 iBone) const
{
    for (u32 u = 0; u < m_uNumBones; ++u)
        if (m_aiBones[u] == iBone)
            return static_cast<s32>(u);
    return -1;
}

void Talmor_BoneDataModifier_TargetRelative::UpdateBoneData(u32 uFirstBone, u32 uLastBone)
{
    const Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr;
    KELTO_ASSERT(m_pxAnimation && m_pxAnimation->GetSkin(0), "UpdateBoneData() failed - NULL Skin pointer");
    if (!pxSkin)
        return;
    KELTO_ASSERT(m_uNumBones < SCRATCH_SIZE, "Too many bones in Talmor_BoneDataModifier_TargetRelative");
    if (m_uNumBones >= SCRATCH_SIZE)
        return;
    const s32 iNumBones = pxSkin->GetNumberOfBones();
    KELTO_ASSERT(static_cast<s32>(uLastBone) < iNumBones, "iLastBone < m_pxAnimation->GetSkin()->NumberOfBones");
    if (static_cast<s32>(uLastBone) >= iNumBones)
        return;

    // Once per animation update, however many bone ranges are posed in it.
    const u32 uStamp = m_pxAnimation->GetBoneDataVersion();
    if (uStamp == m_uLastUpdateStamp)
        return;
    // Stored before the weight test, so later calls for the same version return early even if this
    // one changes nothing.
    m_uLastUpdateStamp = uStamp;
    if (m_fWeight == 0.0f || !m_pxRelativeTarget)
        return;
    Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
    if (!pxPose)
        return;

    Kelto_Vector_3 axScratch[SCRATCH_SIZE];
    // All listed positions are read before the loop below alters the pose, so no bone's offset is
    // measured after an earlier bone has been moved.
    for (u32 u = 0; u < m_uNumBones; ++u)
    {
        axScratch[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        if (m_aiBones[u] >= 0 && m_aiBones[u] < iNumBones)
            m_pxAnimation->GetBoneTransform(m_aiBones[u], &axScratch[u], nullptr, false);
    }

    for (u32 b = uFirstBone; b <= uLastBone; ++b)
    {
        const s32 iBone = static_cast<s32>(b);
        const s32 r = FindListed(iBone);
        if (r < 0)
            continue;
        const s32 p = pxSkin->GetParentBone(iBone);
        const bool bParentListed = p >= 0 && FindListed(p) >= 0;
        const Kelto_Vector_3& xRest = m_pxRestPositions[r];

        const Kelto_Vector_3 d = *m_pxRelativeTarget - xRest;
        if (d.z == 0.0f)
        {
            // The target must lie in front of the bones along z; level with one, the bone keeps its pose.
            KELTO_ASSERT(m_bReportedFlatTarget, "Relative target level with a listed bone: the bone is left posed");
            // The assert tests this flag, so a flat target is reported once per modifier and later
            // ones are skipped quietly.
            m_bReportedFlatTarget = true;
            continue;
        }
        // Relative-target space: the direction towards the relative target becomes the z axis.
        const Kelto_Vector_3 o = axScratch[r] - xRest;
        const Kelto_Vector_3 v(o.x - d.x / d.z * o.z, o.y - d.y / d.z * o.z, o.z / d.z);
        // Current-target space.
        const Kelto_Vector_3 e = m_xCurrentTarget - xRest;
        // A bone at the relative target lands on the current one, and others shift in proportion
        // to their depth along z. With d = (0, 0, 2), o = (0.1, 0, 1) and e = (1, 0, 2), v is
        // (0.1, 0, 0.5) and the new offset is (0.6, 0, 1).
        const Kelto_Vector_3 xNew = Kelto_Vector_3(v.x + e.x * v.z, v.y + e.y * v.z, e.z * v.z) + xRest;

        Kelto_Vector_3 xParentPosition(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xParentOrientation = Kelto_Maths::IdentityMatrix3x3;
        if (p >= 0)
            m_pxAnimation->GetBoneTransform(p, &xParentPosition, &xParentOrientation, false);
        // The transpose brings the offset into the parent's frame.
        Kelto_Vector_3 w = xParentOrientation * (xNew - xParentPosition);

        Kelto_Hierarchy_Tween_Bone& xBone = pxPose->GetBone(b);
        Kelto_Vector_3 A = xBone.m_xPosition;
        // Mixed at full length, before both vectors are normalised; after that A and w are only
        // directions and fLength keeps the mixed length.
        w = A + (w - A) * m_fWeight;
        A.Normalise();
        const f32 fLength = w.Normalise();

        // A bone's direction is changed by turning its parent, so only a listed parent is turned,
        // and bone 0 is left alone.
        if (p > 0 && bParentListed)
        {
            Kelto_Quat xTurn;
            xTurn.RotationFromAToB(A, w);
            Kelto_Hierarchy_Tween_Bone& xParent = pxPose->GetBone(static_cast<u32>(p));
            xParent.m_xRotation = xTurn * xParent.m_xRotation;
        }
        // Keeps the old direction A, since the turn above already supplies the new one; without
        // the flag the bone keeps its posed length.
        if (m_uFlags & FLAG_RESCALE)
            xBone.m_xPosition = A * fLength;
    }
}
