/*
 * Carries poses between a ragdoll and its animation in both directions. ComputeBoneTransforms
 * turns the animation's entries into world transforms for the caller, while UpdateAnimation writes
 * the simulated objects back as pose entries and then refreshes the bounds from them. Both walk
 * the bones in ascending order and rely on a parent having a lower index than its child. The bone
 * arrays keep their values between calls, and UpdateAnimation takes bone 0 of the previous
 * write-back as the animation's root.
 */
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_maths.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"

using namespace Kelto_Physics_RagdollMaths;

namespace
{
// Reading and writing have a limiter each, so the reports of one direction are counted apart from
// the other's.
Kelto_ReportLimiter s_xReadHierarchyLimiter;
Kelto_ReportLimiter s_xWriteHierarchyLimiter;

Kelto_Matrix_3x3 MatrixOf(const Kelto_Quat& q)
{
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

Kelto_Quat QuatOf(const Kelto_Matrix_3x3& m)
{
    Kelto_Quat q;
    q.FromMatrix(m);
    return q;
}
} // namespace

// A parent must have a lower index than its bone, because the callers' ascending loops have then
// already dealt with it. Bone 3 accepts parents 0 to 2; -1, 3 and 5 are reported and refused.
// bWriting only selects the limiter.
bool Kelto_Physics_Ragdoll::HasSoundParent(u32 uBone, s32 iParent, bool bWriting) const
{
    if (iParent >= 0 && static_cast<u32>(iParent) < uBone)
        return true;
    // A skin whose hierarchy is out of order gives the bone no parent transform to build on: it is left as it is.
    if (bWriting)
        KELTO_LIMITED_ASSERTF(s_xWriteHierarchyLimiter,
                              "Error in hierarchy - bone has parent out of expected index range (bone %u, parent %d)",
                              uBone, static_cast<int>(iParent));
    else
        KELTO_LIMITED_ASSERTF(s_xReadHierarchyLimiter,
                              "Error in hierarchy - bone has parent out of expected index range (bone %u, parent %d)",
                              uBone, static_cast<int>(iParent));
    return false;
}

// Both arrays need room for the smaller of the bone count and the entry count. Without a pose they
// are left untouched. m_pxDescription must be set.
void Kelto_Physics_Ragdoll::ComputeBoneTransforms(const Kelto_Vector_3& xRootOffset, const Kelto_Vector_3& xRootPosition,
                                                  const Kelto_Matrix_3x3& xRootOrientation,
                                                  Kelto_Vector_3* pxPositions, Kelto_Matrix_3x3* pxOrientations)
{
    Kelto_Physics_RagdollAnimation* pxAnim = m_pxAnimation;
    if (!pxAnim || !pxAnim->HasPose() || pxAnim->GetPoseEntryCount() == 0)
        return;
    const u32 uEntries = pxAnim->GetPoseEntryCount();
    const bool bWorldEntries = (pxAnim->GetPoseFlags() & Kelto_Physics_RagdollAnimation::uPOSE_FLAG_WORLD_ENTRIES) != 0;
    for (u32 i = 0; i < m_pxDescription->GetNumBones() && i < uEntries; ++i)
    {
        Kelto_Quat q;
        Kelto_Vector_3 l;
        pxAnim->GetPoseEntry(i, q, l);
        const Kelto_Matrix_3x3 L = MatrixOf(q);
        if (bWorldEntries)
        {
            // World entries are taken as they are, so the root arguments have no effect on them.
            pxPositions[i] = l;
            pxOrientations[i] = L;
        }
        else if (i > 0)
        {
            const s32 p = pxAnim->GetParentIndex(i);
            // A skipped bone keeps what the caller's arrays already held, and its children build
            // on that.
            if (!HasSoundParent(i, p, false))
                continue;
            // The parent's slot already holds world values. With the parent at (1, 0, 0) turned 90
            // degrees about z, a local (2, 0, 0) turns to (0, 2, 0) and lands at (1, 2, 0).
            pxPositions[i] = pxPositions[p] + Apply(pxOrientations[p], l);
            pxOrientations[i] = Multiply(pxOrientations[p], L);
        }
        else
        {
            // The offset is added before the rotation, so it is measured in the root's own axes.
            pxPositions[0] = xRootPosition + Apply(xRootOrientation, l + xRootOffset);
            pxOrientations[0] = Multiply(xRootOrientation, L);
        }
    }
}

// The steps depend on their order: the old root is taken before the loop overwrites bone 0, and
// the bounds are built after the entries are written.
void Kelto_Physics_Ragdoll::UpdateAnimation()
{
    Kelto_Physics_RagdollAnimation* pxAnim = m_pxAnimation;
    if (!pxAnim || !m_pxDescription)
        return;
    const bool bFrameMoved =
        m_pxRestFrame && !m_pxRestFrame->m_xCurrentPosition.ApproximatelyEquals(m_pxRestFrame->m_xPreviousPosition, 1e-6f);
    // A sleeping ragdoll is written once in full and then skipped, until it wakes or its rest
    // frame moves. The flag is set at the very end, so that the first pass asleep still runs.
    if (!IsAsleep() || bFrameMoved)
        m_uFlags &= ~static_cast<u32>(FLAG_POSE_WRITTEN_ASLEEP);
    else if (m_uFlags & FLAG_POSE_WRITTEN_ASLEEP)
        return;

    const u32 uBones = m_pxDescription->GetNumBones();
    // The root of the last write-back: the animation follows bone 0 one write-back late.
    Kelto_Vector_3 xRootPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xRootOrientation = IdentityMatrix();
    if (uBones)
    {
        xRootPosition = m_pxBonePositions[0];
        xRootOrientation = m_pxBoneOrientations[0];
    }
    pxAnim->SetWorldTransform(xRootPosition, xRootOrientation);

    float f = 0.0f;
    if (m_pxBlendOrientations && m_pxBlendPositions)
    {
        // Testing for the end first also keeps a duration of 0 out of the division. Otherwise f
        // runs from 0 towards 1: 0.1 elapsed of 0.4 gives 0.25.
        if (m_fBlendElapsed >= m_fBlendDuration)
            FreeBlendArrays();
        else
            f = m_fBlendElapsed / m_fBlendDuration;
    }

    if (pxAnim->HasPose())
    {
        const u32 uEntries = pxAnim->GetPoseEntryCount();
        for (u32 u = 0; u < uEntries && u < uBones; ++u)
        {
            const Kelto_Physics_Ragdoll_Description::Bone& xBone = m_pxDescription->GetBone(u);
            const u32 k = xBone.m_uCollisionObjectIndex;
            // For these bones the arrays hold a transform relative to the parent, which is read
            // here and not overwritten.
            if (k == uPARENT_RELATIVE_INDEX)
            {
                const s32 p = pxAnim->GetParentIndex(u);
                if (!HasSoundParent(u, p, true))
                    continue;
                Kelto_Quat qParent;
                Kelto_Vector_3 xParent;
                // The parent comes from the pose, not from the bone arrays: only there is it
                // blended, and a parent that is itself parent-relative has just a local transform
                // in the arrays.
                pxAnim->GetPoseEntry(static_cast<u32>(p), qParent, xParent);
                const Kelto_Matrix_3x3 P = MatrixOf(qParent);
                pxAnim->SetPoseEntry(u, QuatOf(Multiply(P, m_pxBoneOrientations[u])),
                                     xParent + Apply(P, m_pxBonePositions[u]));
            }
            else if (k < GetNumCollisionObjects())
            {
                const Kelto_Physics_Ragdoll_CollisionObject& o = m_pxObjects[k];
                // In row form this is the bone's rotation first, then the object's. The offset
                // below goes through the combined rotation, so it is given in the bone's axes.
                const Kelto_AMatrix3x3 xOrientation = Compose(xBone.m_xRotation, o.GetOrientation());
                m_pxBoneOrientations[u] = ToAnimation(xOrientation);
                m_pxBonePositions[u] = ToVector3(o.GetPosition() + TimesRows(xBone.m_xOffset, xOrientation));
                if (m_pxBlendOrientations)
                {
                    // Only the pose entry is blended; the bone arrays keep the simulated
                    // transform. With f = 0.25, a coordinate going from 2 to 6 is written as 3.
                    Kelto_Quat q = QuatOf(m_pxBlendOrientations[u]);
                    q.SlerpTowards(QuatOf(m_pxBoneOrientations[u]), f);
                    const Kelto_Vector_3 xFrom = m_pxBlendPositions[u];
                    pxAnim->SetPoseEntry(u, q, xFrom + (m_pxBonePositions[u] - xFrom) * f);
                }
                else
                {
                    pxAnim->SetPoseEntry(u, QuatOf(m_pxBoneOrientations[u]), m_pxBonePositions[u]);
                }
            }
        }
    }
    pxAnim->OnPoseWritten();
    UpdateBoneBounds();

    // The bone box in the animation's own frame: moved by minus the root, turned back by the root's rotation.
    Kelto_Bounding_Box xLocal;
    // A box whose minimum lies above its maximum encloses nothing and has no corners to turn.
    if (m_xBoneBounds.MinX <= m_xBoneBounds.MaxX)
    {
        // All eight corners are needed, since a turned box no longer lies along the axes. The bits
        // of iCorner pick the sides: 5 is MaxX, MinY, MaxZ.
        for (int iCorner = 0; iCorner < 8; ++iCorner)
        {
            const Kelto_Vector_3 c((iCorner & 1) ? m_xBoneBounds.MaxX : m_xBoneBounds.MinX,
                                   (iCorner & 2) ? m_xBoneBounds.MaxY : m_xBoneBounds.MinY,
                                   (iCorner & 4) ? m_xBoneBounds.MaxZ : m_xBoneBounds.MinZ);
            // Multiplying as a row applies the transpose, which undoes a rotation. The root is the
            // one given to SetWorldTransform, so box and transform agree.
            xLocal.Enclose(RowTimes(c - xRootPosition, xRootOrientation));
        }
    }
    pxAnim->SetLocalBounds(xLocal);
    if (IsAsleep())
        m_uFlags |= FLAG_POSE_WRITTEN_ASLEEP;
}

// Encloses the bone positions only, as points without the size of their shapes. They are read from
// the pose, so during a blend the box follows the blended positions.
void Kelto_Physics_Ragdoll::UpdateBoneBounds()
{
    Kelto_Physics_RagdollAnimation* pxAnim = m_pxAnimation;
    if (!pxAnim || !pxAnim->HasPose())
    {
        m_xBoneBounds.SetZero();
        return;
    }
    Kelto_Bounding_Box xBox;
    const u32 uCount = pxAnim->GetPoseEntryCount();
    for (u32 u = 0; u < uCount && u < m_pxDescription->GetNumBones(); ++u)
    {
        // Parent-relative bones do count; only those without any link to the ragdoll are left out.
        if (m_pxDescription->GetBone(u).m_uCollisionObjectIndex == uINVALID_INDEX)
            continue;
        Kelto_Quat q;
        Kelto_Vector_3 p;
        pxAnim->GetPoseEntry(u, q, p);
        xBox.Enclose(p);
    }
    m_xBoneBounds = xBox;
}
