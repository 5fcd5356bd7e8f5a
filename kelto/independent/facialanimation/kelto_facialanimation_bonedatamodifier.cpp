/*
 * Turns the eyeball and lid bones of a face in an animation's pose, from six eye parameters and a
 * weight. The constructor derives the rest orientation of the first eye bone's parent and keeps it
 * as a matrix and a scale. SetEyeParams stores the latest values, which ModifyBoneData combines
 * with the face's limits and that matrix. The resulting turn is laid over the bone's rest rotation
 * and blended into the pose by the weight, so parameters set after the modifier has run take
 * effect at its next run.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_bonedatamodifier.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

namespace
{
// Tests the rest pose and the parent list separately from the bone count, so a skeleton with
// either array too short is refused instead of read past its end. A parent index of -1 fails too,
// which ends the constructor's walk up the chain.
bool IsBone(const Kelto_Hierarchy_Skeleton& rxSkeleton, s32 iBone)
{
    return iBone >= 0 && iBone < rxSkeleton.m_iNumberOfBones &&
           static_cast<std::size_t>(iBone) < rxSkeleton.m_axRestPose.size() &&
           static_cast<std::size_t>(iBone) < rxSkeleton.m_aiParentBones.size();
}

// The rest rotation relative to the parent bone, hence the multiplying up the chain in the
// constructor. The index is not tested here: callers must have passed it through IsBone.
Kelto_Quat BindRotation(const Kelto_Hierarchy_Skeleton& rxSkeleton, s32 iBone)
{
    const f32* pf = rxSkeleton.m_axRestPose[static_cast<std::size_t>(iBone)].m_afRotation;
    return Kelto_Quat(pf[0], pf[1], pf[2], pf[3]);
}

Kelto_FacialAnimation_Face* FindReportedFace(u32 uFaceHash)
{
    Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindFace(uFaceHash);
    KELTO_ASSERTF(pxFace, "Can't find face with hash 0x%08x", uFaceHash);
    return pxFace;
}

// Weights the engine's Lerp would clamp anyway, clamped here without its report every frame.
f32 Unit(f32 f)
{
    return std::clamp(f, 0.0f, 1.0f);
}

// The sine and cosine of half an angle in single precision: within a unit in the last place of
// the double-precision results, far below what a turned eye shows, at a fraction of the cost
// (four bones a face every frame made the double-precision pair the modifier's largest cost).
void HalfAngleSinCos(f32 fAngle, f32& rfSin, f32& rfCos)
{
    ::sincosf(fAngle * 0.5f, &rfSin, &rfCos);
}

// The rotation of Euler angles (x, y, 0), as Kelto_Quat::FromEuler builds it, without the sines
// and cosines of the angles that are 0 (exactly 0 and 1): the eye bones never turn about z and
// lids only about x.
Kelto_Quat EyeRotation(f32 fX, f32 fY)
{
    f32 sx = 0.0f, cx = 1.0f, sy = 0.0f, cy = 1.0f;
    if (fX != 0.0f)
        HalfAngleSinCos(fX, sx, cx);
    if (fY != 0.0f)
        HalfAngleSinCos(fY, sy, cy);
    // In x, y, z, w order, the product of the y turn and, on its right, the x turn. With both
    // angles 0 it is the identity.
    return Kelto_Quat(sx * cy, cx * sy, -(sx * sy), cx * cy);
}

const u32 BONES_AT_A_TIME = 8;

// The clamped gaze of one side of the face, worked out at the first bone met on that side and
// shared by its eyeball and lids for the rest of the call.
struct SideGaze
{
    bool m_bDone = false;
    f32 m_fHorizontal = 0.0f;
    f32 m_fVertical = 0.0f;
};
} // namespace

Kelto_FacialAnimation_BoneDataModifier::Kelto_FacialAnimation_BoneDataModifier(Kelto_Animation* pxAnimation,
                                                                               u32 uFaceHash)
    : Kelto_Animation_BoneDataModifier(pxAnimation, SLOT, SLOT),
      m_uFaceHash(uFaceHash),
      m_xHeadOrientation(Kelto_Maths::IdentityQuat),
      m_fWeight(1.0f),
      m_afEyeParams{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      m_afHeadTurn{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
      m_fHeadScale(1.0f),
      m_pxKeptFace(nullptr),
      m_uKeptFaceAtDestroyed(0)
{
    const Kelto_FacialAnimation_Face* pxFace = FindReportedFace(uFaceHash);
    Kelto_Hierarchy* pxSkin = pxAnimation ? pxAnimation->GetSkin(0) : nullptr;
    // Leaving early keeps the identity matrix and scale 1 from the initialisers, so eye turns then
    // apply unchanged in the parent bone's own axes.
    if (!pxFace || !pxFace->GetNumEyeBones() || !pxSkin)
        return;
    const Kelto_Hierarchy_Skeleton& rxSkeleton = pxSkin->GetSkeleton();
    const s32 iEye = pxFace->GetEyeBone(0).m_iBoneIndex;
    if (!IsBone(rxSkeleton, iEye))
        return;
    s32 iBone = rxSkeleton.m_aiParentBones[static_cast<std::size_t>(iEye)];
    if (!IsBone(rxSkeleton, iBone))
        return;
    m_xHeadOrientation = BindRotation(rxSkeleton, iBone);
    // A chain never has more links than bones: damaged parents that loop end the walk there.
    for (s32 iSteps = 0; iBone > 0 && iSteps < rxSkeleton.m_iNumberOfBones; ++iSteps)
    {
        iBone = rxSkeleton.m_aiParentBones[static_cast<std::size_t>(iBone)];
        if (!IsBone(rxSkeleton, iBone))
            break;
        // The parent goes on the left, so the product grows from bone space towards model space.
        // Bone 0 is still multiplied in before the loop condition stops the walk.
        m_xHeadOrientation = BindRotation(rxSkeleton, iBone) * m_xHeadOrientation;
    }
    KeepHeadTurn();
}

// Must run after a change to m_xHeadOrientation, because ModifyBoneData reads just the matrix and
// scale made here.
void Kelto_FacialAnimation_BoneDataModifier::KeepHeadTurn()
{
    const Kelto_Quat& rxHead = m_xHeadOrientation;
    // This conjugate is the true inverse only for a unit quaternion. For other lengths the
    // products below grow by the squared magnitude, which m_fHeadScale carries over to w.
    const Kelto_Quat xInverseHead(-rxHead.x, -rxHead.y, -rxHead.z, rxHead.w);
    for (u32 j = 0; j < 3; ++j)
    {
        const Kelto_Quat xAxis(j == 0 ? 1.0f : 0.0f, j == 1 ? 1.0f : 0.0f, j == 2 ? 1.0f : 0.0f, 0.0f);
        const Kelto_Quat xColumn = (xInverseHead * xAxis) * rxHead;
        // The image of axis j becomes column j of a matrix stored row by row.
        m_afHeadTurn[j] = xColumn.x;
        m_afHeadTurn[3 + j] = xColumn.y;
        m_afHeadTurn[6 + j] = xColumn.z;
    }
    m_fHeadScale = rxHead.MagnitudeSquared();
}

void Kelto_FacialAnimation_BoneDataModifier::SetEyeParams(f32 fWeight, f32 fP0, f32 fP1, f32 fP2, f32 fP3, f32 fP4,
                                                          f32 fP5)
{
    m_fWeight = fWeight;
    m_afEyeParams[0] = fP0;
    m_afEyeParams[1] = fP1;
    m_afEyeParams[2] = fP2;
    m_afEyeParams[3] = fP3;
    m_afEyeParams[4] = fP4;
    m_afEyeParams[5] = fP5;
}

const Kelto_FacialAnimation_Face* Kelto_FacialAnimation_BoneDataModifier::FindKeptFace()
{
    const u64 uDestroyed = Kelto_FacialAnimation_System::GetNumDestroyed();
    // The count guards against a kept pointer to a destroyed face. A failed lookup is not kept, so
    // a missing face is searched for again at the next call.
    if (!m_pxKeptFace || m_uKeptFaceAtDestroyed != uDestroyed)
    {
        m_pxKeptFace = FindReportedFace(m_uFaceHash);
        m_uKeptFaceAtDestroyed = uDestroyed;
    }
    return m_pxKeptFace;
}

void Kelto_FacialAnimation_BoneDataModifier::ModifyBoneData(u32 uFirstBone, u32 uLastBone)
{
    if (!m_pxAnimation)
        return;
    const Kelto_FacialAnimation_Face* pxFace = FindKeptFace();
    Kelto_Hierarchy* pxSkin = m_pxAnimation->GetSkin(0);
    Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
    // Written as a negated comparison so that a NaN weight also leaves the pose untouched.
    if (!pxFace || !pxSkin || !pxPose || !(m_fWeight > 0.0f) || !pxFace->GetNumEyeBones())
        return;
    const Kelto_Hierarchy_Skeleton& rxSkeleton = pxSkin->GetSkeleton();
    const f32* pfM = m_afHeadTurn;
    // Parameter 2 counts in hundreds of degrees: 0.05 gives 5 degrees, about 0.087 radians.
    const f32 fOffset = m_afEyeParams[2] * 100.0f * Kelto_Maths::DegreesToRadians;
    const f32 fE0 = pxFace->GetEyeLimit(0), fE1 = pxFace->GetEyeLimit(1), fE2 = pxFace->GetEyeLimit(2);
    const f32 fE3 = pxFace->GetEyeLimit(3), fE4 = pxFace->GetEyeLimit(4), fE5 = pxFace->GetEyeLimit(5);
    const f32 fE6 = pxFace->GetEyeLimit(6), fE7 = pxFace->GetEyeLimit(7);
    SideGaze axSides[2];

    const Kelto_FacialAnimation_EyeBone* pxBones = pxFace->GetEyeBones();
    const u32 uNumBones = pxFace->GetNumEyeBones();
    // A few bones at a time: their angles first, then all their rotations, then the pose. The
    // sines and cosines of different bones, independent of each other, then overlap instead of
    // each waiting behind the bone before it.
    for (u32 uStart = 0; uStart < uNumBones; uStart += BONES_AT_A_TIME)
    {
        s32 aiBones[BONES_AT_A_TIME];
        f32 afPitches[BONES_AT_A_TIME];
        f32 afYaws[BONES_AT_A_TIME];
        u32 uCount = 0;
        const u32 uEnd = std::min(uNumBones, uStart + BONES_AT_A_TIME);
        for (u32 u = uStart; u < uEnd; ++u)
        {
            const Kelto_FacialAnimation_EyeBone& rxBone = pxBones[u];
            if (rxBone.m_iBoneIndex < 0 || static_cast<u32>(rxBone.m_iBoneIndex) < uFirstBone ||
                static_cast<u32>(rxBone.m_iBoneIndex) > uLastBone || !IsBone(rxSkeleton, rxBone.m_iBoneIndex) ||
                static_cast<u32>(rxBone.m_iBoneIndex) >= pxPose->GetNumberOfBones())
                continue;
            const bool bSideA = rxBone.IsSideA();
            SideGaze& rxGaze = axSides[bSideA ? 0 : 1];
            if (!rxGaze.m_bDone)
            {
                const f32 fAsked = fE6 * m_afEyeParams[0];
                // The offset has opposite signs on the two sides, and the limits are mirrored to
                // match. Asked 0.4 with offset 0.1 gives 0.5 on side A and 0.3 on the other; with
                // fE0 at 0.45, side A stops at 0.45.
                rxGaze.m_fHorizontal = bSideA ? Kelto_Maths::ClampToRange(fAsked + fOffset, -fE1, fE0)
                                              : Kelto_Maths::ClampToRange(fAsked - fOffset, -fE0, fE1);
                // Version-3 data may give no horizontal scale: the vertical limits then stay those
                // at horizontal angle 0.
                f32 fShare = 0.0f;
                if (fE6 > 0.0f)
                {
                    // Squaring makes the vertical limits change alike for gaze to either side,
                    // slowly near the centre. At half of fE6 the share is 0.25, so limits fE2 =
                    // 0.4 and fE4 = 0.2 give 0.35.
                    const f32 fRatio = rxGaze.m_fHorizontal / fE6;
                    fShare = Unit(fRatio * fRatio);
                }
                rxGaze.m_fVertical = Kelto_Maths::ClampToRange(
                    fE7 * m_afEyeParams[1], -Kelto_Maths::Lerp(fE3, fE5, fShare), Kelto_Maths::Lerp(fE2, fE4, fShare));
                rxGaze.m_bDone = true;
            }
            f32 fPitch = 0.0f;
            f32 fYaw = 0.0f;
            if (rxBone.IsEyeball())
            {
                fPitch = rxGaze.m_fVertical;
                fYaw = -rxGaze.m_fHorizontal;
            }
            else
            {
                // Lids follow the vertical gaze less a closure angle. Blend angles 0.2 and 0.6
                // with parameter 4 at 0.5 give 0.4, and parameter 3 at 0.5 halves that to 0.2. A
                // gaze of 0.1 then gives a pitch of -0.1, before the lid's own limits.
                f32 fClosure = Kelto_Maths::Lerp(rxBone.m_fClosureAngleBlend0, rxBone.m_fClosureAngleBlend1,
                                                 Unit(m_afEyeParams[4])) *
                               m_afEyeParams[3];
                // Parameter 5 weakens the closure of one side at a time: -0.25 leaves side A three
                // quarters of it, and -1 leaves none, while the other side keeps its full closure.
                if (bSideA && m_afEyeParams[5] < 0.0f)
                    fClosure = (1.0f + m_afEyeParams[5]) * fClosure;
                if (!bSideA && m_afEyeParams[5] > 0.0f)
                    fClosure = (1.0f - m_afEyeParams[5]) * fClosure;
                fPitch = Kelto_Maths::ClampToRange(rxGaze.m_fVertical - fClosure, rxBone.m_fLidMinimum,
                                                   rxBone.m_fLidMaximum);
            }
            // Skipped bones leave no gaps, so entry k of the three arrays belongs to the same
            // bone.
            aiBones[uCount] = rxBone.m_iBoneIndex;
            afPitches[uCount] = fPitch;
            afYaws[uCount] = fYaw;
            ++uCount;
        }
        Kelto_Quat axEyes[BONES_AT_A_TIME];
        for (u32 k = 0; k < uCount; ++k)
            axEyes[k] = EyeRotation(afPitches[k], afYaws[k]);
        for (u32 k = 0; k < uCount; ++k)
        {
            const Kelto_Quat& xEye = axEyes[k];
            // Equals the head's conjugate times the eye turn times the head, which restates a turn
            // about model axes in the parent bone's axes.
            const Kelto_Quat xTurned(pfM[0] * xEye.x + pfM[1] * xEye.y + pfM[2] * xEye.z,
                                     pfM[3] * xEye.x + pfM[4] * xEye.y + pfM[5] * xEye.z,
                                     pfM[6] * xEye.x + pfM[7] * xEye.y + pfM[8] * xEye.z, xEye.w * m_fHeadScale);
            // Starts from the rest rotation, not the pose's current one, so turns do not pile up
            // from frame to frame.
            Kelto_Quat xRotation = xTurned * BindRotation(rxSkeleton, aiBones[k]);
            Kelto_Hierarchy_Tween_Bone& rxPoseBone = pxPose->GetBone(static_cast<u32>(aiBones[k]));
            // Moves back towards the animated rotation by what the weight leaves: a weight of 0.25
            // goes 0.75 of the way. From 1 upwards the eye rotation replaces the animated one.
            if (m_fWeight < 1.0f)
                xRotation.SlerpTowards(rxPoseBone.m_xRotation, 1.0f - m_fWeight);
            rxPoseBone.m_xRotation = xRotation;
        }
    }
}
