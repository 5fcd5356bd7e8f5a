// Where an animation's bones and marker points are, its root motion, the velocity of a marker,
// the offset of a point relative to a bone, its bounds, and whether a ray meets its bones.

#include "kelto/independent/animation/kelto_animation.h"

#include "kelto/independent/animation/kelto_animation_profile.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animation_roottransformsource.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_system.h"

// Scratch arrays shared by every animation. UpdateBoneWorkspace overwrites them, so their contents
// describe the animation that filled them last and must be read before another one does.
Kelto_Vector_3 Kelto_Animation_BoneWorkspace::s_axPositions[Kelto_Animation_BoneWorkspace::SIZE];
Kelto_Matrix_3x3 Kelto_Animation_BoneWorkspace::s_axOrientations[Kelto_Animation_BoneWorkspace::SIZE];

namespace
{
// The skin's parent of bone i when it precedes i; otherwise reported and -1, so that the
// bone takes its own entry (bad skin data must not walk forward or out of the arrays).
s32 GetCheckedParent(const Kelto_Hierarchy& xSkin, u32 i)
{
    // A bone beyond the end of the parent list reads as having parent -1. For bone 3, a parent of
    // 1 is accepted, while 3 or 7 is reported and answered with -1. No value can pass for bone 0,
    // so the callers here deal with bone 0 before asking.
    const std::vector<s32>& aiParents = xSkin.GetSkeleton().m_aiParentBones;
    const s32 iParentIndex = i < aiParents.size() ? aiParents[i] : -1;
    if (iParentIndex >= 0 && iParentIndex < static_cast<s32>(i))
        return iParentIndex;
    KELTO_ASSERT(iParentIndex >= 0 && iParentIndex < static_cast<s32>(i), "iParentIndex >= 0 && iParentIndex < i");
    return -1;
}

// A marker of an animation carried by one of the animation's attachments: the carried animation's
// model-space answer placed with the attachment's model-space transform, then into world space.
template <class Ask>
bool MarkerThroughAttachments(Kelto_Animation& rxAnimation, s32 iAttachmentID, Kelto_Vector_3* pxPosition,
                              Kelto_Matrix_3x3* pxOrientation, bool bWorld, Ask&& fnAsk)
{
    for (Kelto_AnimationAttachment* pxAttachment = rxAnimation.GetFirstAttachment(); pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        // An ID of -1 accepts any attachment; the first one in list order that can answer wins.
        if (iAttachmentID != -1 && pxAttachment->GetID() != iAttachmentID)
            continue;
        Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        // An attachment that carries this same animation is skipped, as asking it would recurse
        // without end.
        if (!pxCarried || pxCarried == &rxAnimation)
            continue;
        Kelto_Vector_3 xLocalPosition(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xLocalOrientation = Kelto_Maths::IdentityMatrix3x3;
        Kelto_Vector_3 Pa;
        Kelto_Matrix_3x3 Ma;
        // Both halves are needed: the marker inside the carried animation and the place of the
        // attachment on this one. If either fails, the search goes on with the next attachment.
        if (!fnAsk(*pxCarried, xLocalPosition, xLocalOrientation) || !pxAttachment->GetModelSpaceTransform(&Pa, &Ma))
            continue;
        // Vector times matrix rotates the vector by the matrix, so the carried offset is turned by
        // the attachment and then moved to it. In the matrix product the right-hand factor applies
        // first, which is why the local orientation stands on the right.
        Kelto_Vector_3 P = xLocalPosition * Ma + Pa;
        Kelto_Matrix_3x3 M = Ma * xLocalOrientation;
        if (bWorld)
        {
            P = P * rxAnimation.GetOrientation() + rxAnimation.GetPosition();
            M = rxAnimation.GetOrientation() * M;
        }
        // Outputs are written only after everything has succeeded, so a failed search leaves the
        // caller's values as they were.
        if (pxPosition)
            *pxPosition = P;
        if (pxOrientation)
            *pxOrientation = M;
        return true;
    }
    return false;
}
} // namespace

// The number of bones that can be read from the pose, held in the first skin and stored in the
// workspace at once: the smallest of the three counts. A skin of 60 bones with a pose of 50 gives
// at most 50. A missing skin or pose gives 0, which makes index checks against it fail.
u32 Kelto_Animation::GetPosedBoneCount() const
{
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    const Kelto_Hierarchy_Tween* pxPose = GetPose();
    if (!pxSkin || !pxPose || pxSkin->GetNumberOfBones() <= 0)
        return 0;
    u32 n = static_cast<u32>(pxSkin->GetNumberOfBones());
    if (n > pxPose->GetNumberOfBones())
        n = pxPose->GetNumberOfBones();
    if (n > Kelto_Animation_BoneWorkspace::SIZE)
        n = Kelto_Animation_BoneWorkspace::SIZE;
    return n;
}

// A linear search by name hash. The first of two equal hashes wins, and riIndex is untouched when
// none matches.
bool Kelto_Animation::FindMarkerPointIndex(const Kelto_Hierarchy& xSkin, u32 uMarkerHashID, s32& riIndex)
{
    const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = xSkin.GetSkeleton().m_axMarkerPoints;
    for (std::size_t u = 0; u < axMarkers.size(); ++u)
    {
        if (axMarkers[u].m_uNameHash == uMarkerHashID)
        {
            riIndex = static_cast<s32>(u);
            return true;
        }
    }
    return false;
}

// Gives one bone's transform in model or world space by walking from the bone up to the root,
// without filling the shared workspace. Either output may be null. An index outside the skin is
// asserted, but a bone that the pose does not reach just returns false.
bool Kelto_Animation::GetBoneTransform(s32 iBoneIndex, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation,
                                       bool bWorld)
{
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    if (!pxSkin)
        return false;
    if (iBoneIndex < 0)
    {
        KELTO_ASSERT(iBoneIndex >= 0, "Invalid bone requested");
        return false;
    }
    if (pxSkin->GetNumberOfBones() <= iBoneIndex)
    {
        KELTO_ASSERT(pxSkin->GetNumberOfBones() > iBoneIndex, "Invalid bone requested");
        return false;
    }
    const Kelto_Hierarchy_Tween* pxPose = GetPose();
    if (!pxPose || !pxPose->IsValid() || static_cast<u32>(iBoneIndex) >= GetPosedBoneCount())
        return false;
    // A pose either holds bones relative to their parents or holds them already in world space. In
    // the second case there is no chain to walk, and the entry is used as it stands.
    const bool bWorldSpacePose = pxPose->IsPositionDataInWorldspace();
    u32 uBone = static_cast<u32>(iBoneIndex);
    Kelto_Vector_3 P = pxPose->GetBone(uBone).m_xPosition;
    Kelto_Quat R = pxPose->GetBone(uBone).m_xRotation;
    if (!bWorldSpacePose)
    {
        // Each step puts the result so far into the next parent's space. For a chain 5, 2, 0 the
        // position becomes R2 * P5 + P2 and then R0 * that + P0. The order matters: the parent's
        // rotation is applied to the accumulated position before its own offset is added.
        while (uBone > 0)
        {
            const s32 iParent = GetCheckedParent(*pxSkin, uBone);
            // A bad parent ends the walk, so the bone is treated as hanging from the model at that
            // point.
            if (iParent < 0)
                break;
            uBone = static_cast<u32>(iParent);
            const Kelto_Hierarchy_Tween_Bone& xParent = pxPose->GetBone(uBone);
            P = xParent.m_xRotation.RotateVector(P) + xParent.m_xPosition;
            R = xParent.m_xRotation * R;
        }
    }
    Kelto_Matrix_3x3 M;
    R.ToMatrix(M);
    // Conversion is needed only when the pose's space differs from the requested one; when they
    // agree, the values pass through unchanged.
    if (bWorld && !bWorldSpacePose)
    {
        P = GetOrientationQuat().RotateVector(P) + m_xPosition;
        M = m_xOrientation * M;
    }
    else if (!bWorld && bWorldSpacePose)
    {
        // The matrix-vector product applies the transpose: it undoes the orientation.
        P = m_xOrientation * (P - m_xPosition);
        // The transpose of a rotation matrix is its inverse, so this takes the animation's
        // orientation back out of the bone's.
        Kelto_Matrix_3x3 xInverse = m_xOrientation;
        xInverse.Transpose();
        M = xInverse * M;
    }
    if (pxPosition)
        *pxPosition = P;
    if (pxOrientation)
        *pxOrientation = M;
    return true;
}

// The search is bounded by the bone count and by the number of hashes, as the two may differ. The
// first matching bone is used, and its own failure is returned without trying later ones.
bool Kelto_Animation::GetBoneTransformByHash(u32 uBoneHash, Kelto_Vector_3* pxPosition,
                                             Kelto_Matrix_3x3* pxOrientation, bool bWorld)
{
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    if (!pxSkin)
        return false;
    const s32 iBones = pxSkin->GetNumberOfBones();
    for (s32 i = 0; i < iBones && static_cast<std::size_t>(i) < pxSkin->m_auBoneHashes.size(); ++i)
        if (pxSkin->m_auBoneHashes[static_cast<std::size_t>(i)] == uBoneHash)
            return GetBoneTransform(i, pxPosition, pxOrientation, bWorld);
    return false;
}

// Bone 0 has no parent to combine with, so its pose entry is already its model-space position.
// That holds only for a pose that is not in world space, hence the assert.
bool Kelto_Animation::GetRootBonePosition(Kelto_Vector_3* pxPosition) const
{
    const Kelto_Hierarchy_Tween* pxTweenStore = GetPose();
    if (!pxTweenStore || !pxTweenStore->IsValid() || !pxTweenStore->HasBoneData())
        return false;
    KELTO_ASSERT(!pxTweenStore->IsPositionDataInWorldspace(), "!pxTweenStore->IsPositionDataInWorldspace()");
    if (pxPosition)
        *pxPosition = pxTweenStore->GetBone(0).m_xPosition;
    return true;
}

// The index refers to the marker list of the given skin slot, not to a list merged over the slots.
// A bad slot or index is asserted, while an empty slot simply returns false.
bool Kelto_Animation::GetMarkerPointTransformByIndex(s32 iMarkerIndex, s32 iSkinIndex, Kelto_Vector_3* pxPosition,
                                                     Kelto_Matrix_3x3* pxOrientation, bool bWorld)
{
    if (iSkinIndex < 0 || iSkinIndex >= static_cast<s32>(KELTO_ANIMATION_SKIN_COUNT))
    {
        KELTO_ASSERT(false, "iSkinIndex >= 0 && iSkinIndex < KELTO_ANIMATION_SKIN_COUNT");
        return false;
    }
    const Kelto_Hierarchy* pxSkin = m_apxSkins[iSkinIndex];
    if (!pxSkin)
        return false;
    const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
    if (iMarkerIndex < 0 || static_cast<std::size_t>(iMarkerIndex) >= axMarkers.size())
    {
        KELTO_ASSERT(false, "iMarkerIndex >= 0 && iMarkerIndex < m_apxSkins[iSkinIndex]->NumberOfMarkerPoints");
        return false;
    }
    const u32 uHash = axMarkers[static_cast<std::size_t>(iMarkerIndex)].m_uNameHash;
    // The cache is refreshed for this marker before it is read; GetCachedMarkerPointTransform is
    // the variant that skips this step.
    m_xMarkerPointData.Refresh(this, uHash);
    return m_xMarkerPointData.GetTransform(uHash, pxPosition, pxOrientation, this, bWorld);
}

// Looks in the animation's own skins in slot order, then in what its attachments carry. Giving an
// attachment ID other than -1 skips the own skins altogether. Once a skin is found to have the
// marker, that skin's answer is final, even if it is a failure.
bool Kelto_Animation::GetMarkerPointTransform(u32 uMarkerHashID, Kelto_Vector_3* pxPosition,
                                              Kelto_Matrix_3x3* pxOrientation, bool bWorld, s32 iAttachmentID)
{
    if (!m_apxSkins[0])
        return false;
    if (iAttachmentID == -1)
    {
        for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        {
            s32 iIndex = -1;
            if (!m_apxSkins[u] || !FindMarkerPointIndex(*m_apxSkins[u], uMarkerHashID, iIndex))
                continue;
            // A marker reads its bone and the bones above it only: an eye asked for every frame
            // poses the body as far as the head, and the whole pose is built only when something
            // reads all of it (then the marker comes from it, through the cache).
            const s32 iBone = m_apxSkins[u]->GetSkeleton().m_axMarkerPoints[static_cast<u32>(iIndex)].m_iBoneIndex;
            if (m_xControllerData.RefreshBoneDataThrough(*this, iBone))
                return m_xMarkerPointData.GetTransformFromPose(uMarkerHashID, pxPosition, pxOrientation, *this, bWorld);
            return GetMarkerPointTransformByIndex(iIndex, static_cast<s32>(u), pxPosition, pxOrientation, bWorld);
        }
    }
    // Reached when the own skins lack the marker or were skipped, so no refresh has been done yet
    // on this path.
    m_xControllerData.RefreshBoneData(*this, 0);
    return MarkerThroughAttachments(
        *this, iAttachmentID, pxPosition, pxOrientation, bWorld,
        [uMarkerHashID](Kelto_Animation& rxCarried, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) {
            // The carried animation is asked in its own model space, because
            // MarkerThroughAttachments adds the attachment's placement itself; a world-space
            // answer would be placed twice. It may search its own attachments in turn, so nested
            // ones are found too.
            return rxCarried.GetMarkerPointTransform(uMarkerHashID, &rxPosition, &rxOrientation, false, -1);
        });
}

// As GetMarkerPointTransform, but it requests no refresh here or in the carried animations. The
// answer can therefore be older than the current pose. A cache miss on the own marker falls
// through to the attachments.
bool Kelto_Animation::GetCachedMarkerPointTransform(u32 uMarkerHashID, Kelto_Vector_3* pxPosition,
                                                    Kelto_Matrix_3x3* pxOrientation, bool bWorld, s32 iAttachmentID)
{
    if (!m_apxSkins[0])
        return false;
    if (iAttachmentID == -1 && m_xMarkerPointData.GetTransform(uMarkerHashID, pxPosition, pxOrientation, this, bWorld))
        return true;
    return MarkerThroughAttachments(
        *this, iAttachmentID, pxPosition, pxOrientation, bWorld,
        [uMarkerHashID](Kelto_Animation& rxCarried, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) {
            return rxCarried.GetCachedMarkerPointTransform(uMarkerHashID, &rxPosition, &rxOrientation, false, -1);
        });
}

bool Kelto_Animation::GetRootMotion(Kelto_Vector_3& rxRootMotion)
{
    // Root motion is brought up to date before the root group is read. The result goes through a
    // local variable, so the caller's vector keeps its value on failure.
    m_xControllerData.UpdateRootMotion(*this);
    const Kelto_AnimationController_Group* pxRoot = GetRootControllerGroup();
    Kelto_Vector_3 xMotion;
    if (!pxRoot || !pxRoot->GetRootVelocity(&xMotion))
        return false;
    rxRootMotion = xMotion;
    return true;
}

// The outputs are handed straight to the root group, unlike in GetRootMotion and GetRootRotation,
// which copy only after success.
bool Kelto_Animation::GetRootDeltaTransform(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation)
{
    m_xControllerData.UpdateRootMotion(*this);
    const Kelto_AnimationController_Group* pxRoot = GetRootControllerGroup();
    return pxRoot && pxRoot->GetRootTransform(pxPosition, pxRotation);
}

bool Kelto_Animation::GetRootRotation(Kelto_Vector_3& rxAxis, f32& rfRate)
{
    m_xControllerData.UpdateRootMotion(*this);
    const Kelto_AnimationController_Group* pxRoot = GetRootControllerGroup();
    Kelto_Vector_3 xAxis;
    f32 fRate = 0.0f;
    if (!pxRoot || !pxRoot->GetRootAngularVelocity(&xAxis, &fRate))
        return false;
    rxAxis = xAxis;
    rfRate = fRate;
    return true;
}

// Estimates velocity by playing a temporary copy one physics step ahead and comparing the marker's
// two positions. A marker that moves 0.1 units in a step of 0.02 seconds gives 5 units per second.
// The cost is a full animation copy and update, so this is far dearer than a transform query.
bool Kelto_Animation::GetMarkerPointVelocity(u32 uMarkerHashID, Kelto_Vector_3& rxVelocity, bool bWorld,
                                             s32 iAttachmentID)
{
    Kelto_Vector_3 P0(0.0f, 0.0f, 0.0f);
    if (!GetMarkerPointTransform(uMarkerHashID, &P0, nullptr, bWorld, iAttachmentID))
        return false;
    // The marker query may have posed only the bones it needed, so the bone data is refreshed
    // before the copy is taken.
    m_xControllerData.RefreshBoneData(*this, 0);
    Kelto_Matrix_3x3 M;
    GetOrientationQuat().ToMatrix(M);
    const f32 t = Kelto_Physics_System::GetFixedTimeStep();
    Kelto_Vector_3 S = m_xPosition;
    Kelto_Vector_3 v;
    // Without root motion the copy stays at the present position, and the velocity comes from the
    // marker's movement within the pose alone.
    if (GetRootMotion(v))
    {
        if (bWorld)
            v = v * M;
        S += v * t;
    }
    // Starts equal to P0, so if the copy cannot find the marker the reported velocity is zero and
    // not a leftover value.
    Kelto_Vector_3 P1 = P0;
    {
        Kelto_Animation xPredicted(GetSkinHashID(0));
        xPredicted.CopyFrom(*this, true, false, true);
        // Cached results are dropped before the copy is moved and advanced, so that the second
        // marker query is worked out from the predicted state.
        xPredicted.InvalidateCachedData();
        xPredicted.SetPositionAndOrientation(S, M);
        // A prediction only: the real animation plays these sound markers when it gets there.
        xPredicted.UpdateAndPlaySounds(t, false);
        xPredicted.GetMarkerPointTransform(uMarkerHashID, &P1, nullptr, bWorld, iAttachmentID);
    }
    rxVelocity = (P1 - P0) / t;
    return true;
}

// Expresses a model-space position and rotation relative to a bone. It first builds the bone's
// model-space transform B, Rb and then applies its inverse. Unlike the bone queries above, both
// outputs are required references; they are left alone on failure.
bool Kelto_Animation::GetTransformRelativeToBone(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation,
                                                 s32 iBoneIndex, Kelto_Vector_3& rxOutPosition,
                                                 Kelto_Quat& rxOutRotation)
{
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    if (!pxSkin)
    {
        KELTO_ASSERTF(false, "No Skin");
        return false;
    }
    if (iBoneIndex < 0 || iBoneIndex >= pxSkin->GetNumberOfBones())
    {
        KELTO_ASSERTF(false, "Invalid bone ID");
        return false;
    }
    const Kelto_Hierarchy_Tween* pxPose = GetPose();
    if (!pxPose || !pxPose->IsValid() || static_cast<u32>(iBoneIndex) >= GetPosedBoneCount())
        return false;
    Kelto_Vector_3 B(0.0f, 0.0f, 0.0f);
    Kelto_Quat Rb = Kelto_Maths::IdentityQuat;
    if (pxPose->IsPositionDataInWorldspace())
    {
        // The given point is in model space, so a world-space bone has the animation's position
        // and rotation removed first.
        Kelto_Quat Rinv = GetOrientationQuat();
        Rinv.Invert();
        const Kelto_Hierarchy_Tween_Bone& xEntry = pxPose->GetBone(static_cast<u32>(iBoneIndex));
        B = Rinv.RotateVector(xEntry.m_xPosition - m_xPosition);
        Rb = Rinv * xEntry.m_xRotation;
    }
    else
    {
        s32 iBone = iBoneIndex;
        // B starts at zero and Rb at identity, so the first pass yields the bone's own entry and
        // later passes add its parents. The walk ends after bone 0, or early when a parent is bad
        // and iBone becomes -1.
        while (iBone >= 0)
        {
            const Kelto_Hierarchy_Tween_Bone& xEntry = pxPose->GetBone(static_cast<u32>(iBone));
            B = xEntry.m_xRotation.RotateVector(B) + xEntry.m_xPosition;
            Rb = xEntry.m_xRotation * Rb;
            if (iBone == 0)
                break;
            iBone = GetCheckedParent(*pxSkin, static_cast<u32>(iBone));
        }
    }
    Kelto_Quat C = Rb;
    C.Invert();
    // Subtract first, then rotate: the offset from the bone has to be turned into the bone's axes.
    // A point equal to B comes out as zero whatever the bone's rotation.
    rxOutPosition = C.RotateVector(xPosition - B);
    rxOutRotation = C * xRotation;
    return true;
}

// Fills the shared workspace with world-space bone transforms, using the given placement for poses
// that are not already in world space. The count is limited by the skin, the pose and the array
// size; entries past it keep whatever an earlier call left there.
void Kelto_Animation::UpdateBoneWorkspace(const Kelto_Hierarchy_Tween& xTweenStore, const Kelto_Vector_3& xPosition,
                                          const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BONE_WORKSPACE,
                                          "Entity Render - Update Bone Workspace");
    if (!xTweenStore.HasBoneData())
    {
        KELTO_ASSERT(xTweenStore.HasBoneData(), "no bone data");
        return;
    }
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    if (!pxSkin)
        return;
    u32 n = pxSkin->GetNumberOfBones() > 0 ? static_cast<u32>(pxSkin->GetNumberOfBones()) : 0;
    if (n > xTweenStore.GetNumberOfBones())
        n = xTweenStore.GetNumberOfBones();
    if (n > Kelto_Animation_BoneWorkspace::SIZE)
        n = Kelto_Animation_BoneWorkspace::SIZE;
    Kelto_Vector_3* axPositions = Kelto_Animation_BoneWorkspace::s_axPositions;
    Kelto_Matrix_3x3* axMatrices = Kelto_Animation_BoneWorkspace::s_axOrientations;
    const bool bWorldSpacePose = xTweenStore.IsPositionDataInWorldspace();
    // One forward pass is enough because an accepted parent has a lower index than its child, so
    // its world transform has already been written.
    for (u32 i = 0; i < n; ++i)
    {
        const Kelto_Hierarchy_Tween_Bone& xEntry = xTweenStore.GetBone(i);
        Kelto_Matrix_3x3 M;
        xEntry.m_xRotation.ToMatrix(M);
        if (bWorldSpacePose)
        {
            axPositions[i] = xEntry.m_xPosition;
            axMatrices[i] = M;
            continue;
        }
        const s32 j = i > 0 ? GetCheckedParent(*pxSkin, i) : -1;
        // Bone 0, and a bone whose parent is bad, hang from the animation itself.
        const Kelto_Vector_3& xBasePosition = j >= 0 ? axPositions[j] : xPosition;
        const Kelto_Matrix_3x3& xBaseMatrix = j >= 0 ? axMatrices[j] : xOrientation;
        axPositions[i] = xEntry.m_xPosition * xBaseMatrix + xBasePosition;
        axMatrices[i] = xBaseMatrix * M;
    }
}

// Tests a ray against the bounding sphere, then the bone boxes, then the attachments. rxResult is
// both input and output: a hit counts only if it is nearer than the distance already there, so the
// caller has to set that distance beforehand and can pass one result through several tests. The
// call also moves the animation to the given placement and leaves it there.
bool Kelto_Animation::TestLineOfSight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                      const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    const Kelto_Hierarchy* pxSkin0 = m_apxSkins[0];
    if (!pxSkin0)
        return false;
    // Only the first skin decides whether the test runs at all; later skins without boxes are
    // merely skipped in the loop below.
    if (!pxSkin0->m_bHasSectionBoundingBoxes)
    {
        KELTO_ASSERTF(false, "no bounding box data for skin '%s'", pxSkin0->GetName().GetString());
        return false;
    }
    SetPositionAndOrientation(xPosition, xOrientation);
    if (xQuery.m_bRefreshAnimationBounds)
        m_xControllerData.RefreshBoneData(*this, 0);
    // The sphere is updated after the move and the optional refresh, since it has to match the
    // placement that the ray is tested against.
    m_xBoundsData.UpdateBoundingSpheres(*this);
    KELTO_ASSERT(m_xBoundsData.GetRadius() >= 0.f, "Bounding sphere uninitialised?");

    bool bHit = false;
    f32 d = 0.0f;
    const Kelto_Vector_3& xCentre = m_xBoundsData.GetCentre();
    if (Kelto_Maths::RayIntersectsSphere(xQuery.m_xStart, xQuery.m_xDirection, xCentre, m_xBoundsData.GetRadius(), &d))
    {
        // The quick form takes the sphere itself as the target. Section and part are -1 because no
        // bone was identified, and the normal points from the centre to the point of entry.
        if (xQuery.m_bBoundingSphereOnly)
        {
            if (d < rxResult.m_fDistanceToIntersection)
            {
                rxResult.m_iSectionIndex = -1;
                rxResult.m_iPartID = -1;
                rxResult.m_fDistanceToIntersection = d;
                Kelto_Vector_3 xNormal = xQuery.m_xStart + xQuery.m_xDirection * d - xCentre;
                xNormal.Normalise();
                rxResult.m_xNormal = xNormal;
                rxResult.m_uEntityHit = 0;
                bHit = true;
            }
        }
        else if (const Kelto_Hierarchy_Tween* pxPose = GetPose())
        {
            // The workspace has to be filled immediately before the loop, because it may hold
            // another animation's bones.
            UpdateBoneWorkspace(*pxPose, m_xPosition, m_xOrientation);
            const u32 n = GetPosedBoneCount();
            for (u32 uSlot = 0; uSlot < KELTO_ANIMATION_SKIN_COUNT; ++uSlot)
            {
                const Kelto_Hierarchy* pxSkin = m_apxSkins[uSlot];
                if (!pxSkin || !pxSkin->m_bHasSectionBoundingBoxes)
                    continue;
                // A skin's per-bone detailed records would answer their own ray test here before the
                // section box; no skin format read by this server carries them.
                for (u32 j = 0; j < n && j < pxSkin->m_axSectionBoundingBoxes.size(); ++j)
                {
                    if (IsBoneExcludedFromLOS(j))
                        continue;
                    const Kelto_Hierarchy_SectionBoundingBox& xSection = pxSkin->m_axSectionBoundingBoxes[j];
                    if (!(xSection.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID))
                        continue;
                    const Kelto_Matrix_3x3& xMatrix = Kelto_Animation_BoneWorkspace::s_axOrientations[j];
                    // Into bone space: the matrix-vector product applies the transpose.
                    const Kelto_Vector_3 xStart =
                        xMatrix * (xQuery.m_xStart - Kelto_Animation_BoneWorkspace::s_axPositions[j]);
                    // A direction has no position, so it is rotated but not shifted. Rotation
                    // keeps its length, so distances found in bone space compare directly with
                    // those measured along the original ray.
                    const Kelto_Vector_3 xDirection = xMatrix * xQuery.m_xDirection;
                    Kelto_Bounding_Box xBox = xSection.m_xBB;
                    if (xQuery.m_bScaleBoneBoxes)
                    {
                        const Kelto_Vector_3& s = xQuery.m_xBoxScale;
                        KELTO_ASSERT(s.x > 0.0f && s.y > 0.0f && s.z > 0.0f, "Must scale by a +ve amount");
                        // The box is scaled about the bone's origin and not about its own centre:
                        // limits of -1 and 3 scaled by 2 become -2 and 6. A scale that is not
                        // positive on every axis leaves the box unscaled.
                        if (s.x > 0.0f && s.y > 0.0f && s.z > 0.0f)
                            xBox = Kelto_Bounding_Box(xBox.MinX * s.x, xBox.MaxX * s.x, xBox.MinY * s.y,
                                                      xBox.MaxY * s.y, xBox.MinZ * s.z, xBox.MaxZ * s.z);
                    }
                    f32 fDistance = 0.0f;
                    bool bInside = false;
                    Kelto_Vector_3 xFaceNormal;
                    if (Kelto_Maths::RayIntersectsBoundingBox(xStart, xDirection, xBox, &fDistance, nullptr, &bInside,
                                                              &xFaceNormal) &&
                        fDistance < rxResult.m_fDistanceToIntersection)
                    {
                        rxResult.m_iSectionIndex = static_cast<s32>(j);
                        rxResult.m_iPartID = -1;
                        rxResult.m_fDistanceToIntersection = fDistance;
                        // The face normal was found in bone space; vector times matrix turns it
                        // back into world space.
                        rxResult.m_xNormal = xFaceNormal * xMatrix;
                        rxResult.m_uEntityHit = 0;
                        rxResult.m_bStartedInside = bInside;
                        bHit = true;
                    }
                }
            }
        }
    }
    // Attachments are tested even when the ray misses the bounding sphere. The bone loop has
    // finished with the workspace by now, so an attachment's test may overwrite it.
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        Kelto_Vector_3 xAttachmentPosition;
        Kelto_Matrix_3x3 xAttachmentOrientation;
        if (!pxAttachment->IsLineOfSightTested() ||
            !pxAttachment->GetWorldTransform(&xAttachmentPosition, &xAttachmentOrientation))
            continue;
        if (!pxAttachment->TestLineOfSight(xAttachmentPosition, xAttachmentOrientation, xQuery, rxResult))
            continue;
        // A hit on an attachment is reported under the bone that carries it. A part ID that the
        // attachment's own test has filled in is kept; otherwise the attachment's ID is used.
        rxResult.m_iSectionIndex = pxAttachment->GetBoneIndex();
        if (rxResult.m_iPartID == -1)
            rxResult.m_iPartID = pxAttachment->GetID();
        bHit = true;
    }
    return bHit;
}

// Works out the bone transforms once and passes them to every attachment. They are in model space,
// or in world space when the pose is, and bWorldSpace tells the attachment which. A local array is
// used, so the shared workspace is not disturbed.
void Kelto_Animation::UpdateAttachmentTransforms()
{
    // Most animations carry nothing: asked first, as the bounds ask on every move.
    if (!m_pxFirstAttachment)
        return;
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    const Kelto_Hierarchy_Tween* pxPose = GetPose();
    if (!pxSkin || !pxPose || !pxPose->IsValid())
        return;
    Kelto_AnimationAttachment_BoneTransform axBones[Kelto_Animation_BoneWorkspace::SIZE];
    const u32 n = GetPosedBoneCount();
    const bool bWorldSpace = pxPose->IsPositionDataInWorldspace();
    for (u32 i = 0; i < n; ++i)
    {
        const Kelto_Hierarchy_Tween_Bone& xEntry = pxPose->GetBone(i);
        // World-space entries and bone 0 are taken as they are, without asking for a parent; so is
        // a bone whose parent is bad.
        const s32 iParent = (bWorldSpace || i == 0) ? -1 : GetCheckedParent(*pxSkin, i);
        if (iParent < 0)
        {
            axBones[i].m_xPosition = xEntry.m_xPosition;
            axBones[i].m_xRotation = xEntry.m_xRotation;
            continue;
        }
        const Kelto_AnimationAttachment_BoneTransform& xParent = axBones[iParent];
        axBones[i].m_xPosition = xParent.m_xRotation.RotateVector(xEntry.m_xPosition) + xParent.m_xPosition;
        axBones[i].m_xRotation = xParent.m_xRotation * xEntry.m_xRotation;
    }
    // Bones the pose does not hold read as the model itself.
    for (u32 i = n; i < Kelto_Animation_BoneWorkspace::SIZE; ++i)
    {
        axBones[i].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        axBones[i].m_xRotation = Kelto_Maths::IdentityQuat;
    }
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;)
    {
        // The next link is read first, so the walk does not depend on the attachment once its
        // update has run.
        Kelto_AnimationAttachment* pxNext = pxAttachment->GetNext();
        const s32 iSlot = pxAttachment->GetSkinIndex();
        // A negative skin index falls back to slot 0.
        pxAttachment->UpdateTransform(axBones, GetSkin(iSlot >= 0 ? static_cast<u32>(iSlot) : 0), bWorldSpace);
        pxAttachment = pxNext;
    }
}

// Gives the box of one bone, or null when there is none. The pointer refers to storage held by the
// animation or its skin, so it should be used at once and not kept.
const Kelto_Bounding_Box* Kelto_Animation::GetSectionBox(s32 iBoneIndex) const
{
    const Kelto_Hierarchy* pxSkin = m_apxSkins[0];
    if (!pxSkin || iBoneIndex < 0 || iBoneIndex >= pxSkin->GetNumberOfBones())
        return nullptr;
    const std::size_t j = static_cast<std::size_t>(iBoneIndex);
    // With two or more skins, the merged boxes replace those of the first skin, with no fallback
    // to it. A merged box whose MaxX is not greater than its MinX counts as empty and gives null.
    if (m_uSkinCount >= 2)
    {
        if (!m_pxMergedSectionBoxes)
            return nullptr;
        const Kelto_Bounding_Box& xBox = m_pxMergedSectionBoxes[j];
        return xBox.MaxX > xBox.MinX ? &xBox : nullptr;
    }
    // A skin's per-bone detailed records would give their box first; no skin format read by this
    // server carries them.
    if (pxSkin->m_bHasSectionBoundingBoxes && j < pxSkin->m_axSectionBoundingBoxes.size() &&
        (pxSkin->m_axSectionBoundingBoxes[j].m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID))
        return &pxSkin->m_axSectionBoundingBoxes[j].m_xBB;
    return nullptr;
}

const Kelto_Animation_ModelSpaceTransforms& Kelto_Animation::GetModelSpaceTransforms()
{
    // The transforms are updated on every request, so callers need no refresh of their own, but
    // the returned reference changes with the next call.
    m_xModelSpaceTransforms.Update(*this);
    return m_xModelSpaceTransforms;
}

// Derives a root placement from a world-space pose: position from bone 0, heading from its
// flattened Y axis, and height from a ray against the world. It refuses poses that are relative to
// the model, whose bone 0 is not a world position.
bool Kelto_Animation_RootTransformSource_Ground::GetRootTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation,
                                                                  const Kelto_Hierarchy_Tween& xPose,
                                                                  const Kelto_Animation&)
{
    if (!xPose.IsPositionDataInWorldspace() || !xPose.HasBoneData())
        return false;
    rxPosition = xPose.GetBone(0).m_xPosition;
    const Kelto_Quat& R = xPose.GetBone(0).m_xRotation;
    Kelto_Vector_3 f = R.RotateVector(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // Dropping y keeps the heading and discards the tilt, and normalising restores unit length:
    // (0.6, 0.8, 0) becomes (0.6, 0, 0) and then (1, 0, 0).
    f.y = 0.0f;
    f.Normalise();
    const Kelto_AVector3& xGravity = Kelto_Physics_System::GetGravityDirection();
    const Kelto_Vector_3 xUp(-xGravity.x, -xGravity.y, -xGravity.z);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Maths::OrientationFromDirection(xOrientation, xUp * -1.0f, f);
    rxRotation.FromMatrix(xOrientation);
    // The ray starts at bone 0 and runs against gravity for the search length, so it finds world
    // geometry above the bone and lifts the root onto it. With a search length of 2, a distance of
    // 0.25 raises the position by 0.5.
    const Kelto_LOS_InputData xQuery(rxPosition, xUp * m_fSearchLength, Kelto_LOS::uNO_ENTITY, 1.0f);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xQuery);
    // The distance is in units of the query's direction, which spans the search length.
    if (pxResult && pxResult->m_bHitWorld)
        rxPosition += xUp * (pxResult->m_fDistanceToIntersection * m_fSearchLength);
    // Success does not depend on the ray: with no world hit, the position stays at bone 0.
    return true;
}
