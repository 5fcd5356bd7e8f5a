/*
 * Answers line-of-sight queries against an animated object bone by bone, using the collision
 * meshes and section boxes of its skins plus the attachments it carries. PrepareBones must run
 * first: it copies the posed bone transforms into this object, and IsBoneDisabled and
 * GetBoneWorldTransform read that copy. The shape and box queries go back to the owner's animation
 * on each call and cope with there being none. Ray tests write their hit only when they return
 * true.
 */
#include "project/talmor/game/independent/entity/physicalobject/talmor_skinbonelosbody.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"

// One valid section box or one bone mesh anywhere in the skin is enough, so true does not mean
// that each bone has a shape. A null skin or one without bones gives false.
bool Talmor_SkinBoneLOSBody::HasPerBoneCollision(const Kelto_Hierarchy* pxSkin)
{
    if (!pxSkin || pxSkin->GetNumberOfBones() <= 0)
        return false;
    if (pxSkin->m_bHasSectionBoundingBoxes)
        for (const Kelto_Hierarchy_SectionBoundingBox& xBox : pxSkin->m_axSectionBoundingBoxes)
            if (xBox.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID)
                return true;
    for (const Kelto_CollisionMesh* pxMesh : pxSkin->GetSkeleton().m_apxBoneCollisionMeshes)
        if (pxMesh)
            return true;
    return false;
}

// Moves the owner's animation as a side effect, so bounds and bones worked out afterwards are in
// the object's current place. Null when the owner has no animation.
Kelto_Animation* Talmor_SkinBoneLOSBody::GetPlacedAnimation()
{
    Kelto_Animation* pxAnimation = m_rxOwner.GetAnimation();
    // The bullet meets the body where the object stands now, not where it was last drawn.
    if (pxAnimation)
        pxAnimation->SetPositionAndOrientation(m_rxOwner.GetPosition(), m_rxOwner.GetOrientation());
    return pxAnimation;
}

const Kelto_Hierarchy* Talmor_SkinBoneLOSBody::GetSkin(u32 uSkin)
{
    const Kelto_Animation* pxAnimation = m_rxOwner.GetAnimation();
    return pxAnimation ? pxAnimation->GetSkin(uSkin) : nullptr;
}

// Skin 0 alone decides, even when the animation has further skins.
bool Talmor_SkinBoneLOSBody::HasBodyPartData() { return HasPerBoneCollision(GetSkin(0)); }

bool Talmor_SkinBoneLOSBody::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    // A skin without per-bone shapes is no bone body: whoever asks bounds the object by its own box.
    Kelto_Animation* pxAnimation = HasBodyPartData() ? GetPlacedAnimation() : nullptr;
    if (!pxAnimation)
        return false;
    // The spheres are brought up to date after the animation has been placed and before centre and
    // radius are read; otherwise they could describe an earlier place or pose.
    pxAnimation->GetBoundsData().UpdateBoundingSpheres(*pxAnimation);
    rxCentre = pxAnimation->GetBoundingSphereCentre();
    rfRadius = pxAnimation->GetCoarseBoundingSphereRadius();
    // A zero radius counts as no bounds, though both outputs have been written by then.
    return rfRadius > 0.0f;
}

void Talmor_SkinBoneLOSBody::PrepareBones(bool bFresh)
{
    // Cleared first, so that an early return leaves every bone disabled instead of keeping
    // transforms from an earlier call.
    m_uPreparedBones = 0;
    Kelto_Animation* pxAnimation = GetPlacedAnimation();
    if (!pxAnimation)
        return;
    if (bFresh)
        pxAnimation->GetControllerData().RefreshBoneData(*pxAnimation, 0);
    const Kelto_Hierarchy_Tween* pxPose = pxAnimation->GetPose();
    if (!pxPose)
        return;
    // Fills the shared workspace arrays, which are not held per animation; the loop below copies
    // them out so later queries do not depend on what the workspace holds by then.
    pxAnimation->UpdateBoneWorkspace(*pxPose, pxAnimation->GetPosition(), pxAnimation->GetOrientation());
    u32 n = pxAnimation->GetPosedBoneCount();
    if (n > uMAX_BONES)
        n = uMAX_BONES;
    for (u32 u = 0; u < n; ++u)
    {
        m_axBonePositions[u] = Kelto_Animation_BoneWorkspace::s_axPositions[u];
        m_axBoneOrientations[u] = Kelto_Animation_BoneWorkspace::s_axOrientations[u];
    }
    m_uPreparedBones = n;
}

u32 Talmor_SkinBoneLOSBody::GetNumSkins()
{
    const Kelto_Animation* pxAnimation = m_rxOwner.GetAnimation();
    return pxAnimation ? pxAnimation->GetSkinCount() : 0;
}

// Counts all bones of the skin, with or without a shape, capped at uMAX_BONES like the prepared
// transforms. HasBoneShape and GetBoneTestBox tell which indices can be tested.
u32 Talmor_SkinBoneLOSBody::GetNumCollisionBones(u32 uSkin)
{
    const Kelto_Hierarchy* pxSkin = GetSkin(uSkin);
    if (!HasPerBoneCollision(pxSkin))
        return 0;
    const u32 uBones = static_cast<u32>(pxSkin->GetNumberOfBones());
    return uBones < uMAX_BONES ? uBones : uMAX_BONES;
}

bool Talmor_SkinBoneLOSBody::IsBoneDisabled(u32 uBone)
{
    const Kelto_Animation* pxAnimation = m_rxOwner.GetAnimation();
    // A bone the pose does not place has nowhere to be met.
    return !pxAnimation || uBone >= m_uPreparedBones || pxAnimation->IsBoneExcludedFromLOS(uBone);
}

// A bone beyond the prepared count gets the owner's own transform, so the outputs are always
// written.
void Talmor_SkinBoneLOSBody::GetBoneWorldTransform(u32 uBone, bool, Kelto_Vector_3& rxPosition,
                                                   Kelto_Matrix_3x3& rxOrientation)
{
    if (uBone < m_uPreparedBones)
    {
        rxPosition = m_axBonePositions[uBone];
        rxOrientation = m_axBoneOrientations[uBone];
        return;
    }
    rxPosition = m_rxOwner.GetPosition();
    rxOrientation = m_rxOwner.GetOrientation();
}

bool Talmor_SkinBoneLOSBody::HasBoneShape(u32 uSkin, u32 uBone)
{
    const Kelto_Hierarchy* pxSkin = GetSkin(uSkin);
    if (!pxSkin)
        return false;
    const std::vector<Kelto_CollisionMesh*>& apxMeshes = pxSkin->GetSkeleton().m_apxBoneCollisionMeshes;
    return uBone < apxMeshes.size() && apxMeshes[uBone];
}

bool Talmor_SkinBoneLOSBody::RayTestBoneShape(u32 uSkin, u32 uBone, const Kelto_Vector_3& xPosition,
                                              const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xStart,
                                              const Kelto_Vector_3& xDirection, f32 fLength, Hit& rxHit)
{
    if (!HasBoneShape(uSkin, uBone))
        return false;
    const Kelto_CollisionMesh* pxMesh = GetSkin(uSkin)->GetSkeleton().m_apxBoneCollisionMeshes[uBone];
    const Kelto_LOS_InputData xInput(xStart, xDirection, 0, fLength);
    Kelto_LOS_Result xResult;
    // The result starts at the full ray length, and a hit must be strictly nearer: with fLength
    // 10, a hit at 9.5 counts and one at exactly 10 is a miss.
    xResult.Initialise(fLength);
    if (!pxMesh->RayTest(xPosition, xOrientation, xInput, xResult) || !(xResult.m_fDistanceToIntersection < fLength))
        return false;
    rxHit.m_fDistance = xResult.m_fDistanceToIntersection;
    rxHit.m_xNormal = xResult.m_xNormal;
    // A material hash of zero means the mesh named no material.
    rxHit.m_bHasMaterial = xResult.m_uMaterialHash != 0;
    rxHit.m_uMaterialEffect = xResult.m_uMaterialHash;
    return true;
}

// The box is handed out as the skin stores it, with no bone transform applied. The size check
// matters because the box list is indexed by bone.
bool Talmor_SkinBoneLOSBody::GetBoneTestBox(u32 uSkin, u32 uBone, Kelto_Bounding_Box& rxBox)
{
    const Kelto_Hierarchy* pxSkin = GetSkin(uSkin);
    if (!pxSkin || !pxSkin->m_bHasSectionBoundingBoxes || uBone >= pxSkin->m_axSectionBoundingBoxes.size())
        return false;
    const Kelto_Hierarchy_SectionBoundingBox& xSection = pxSkin->m_axSectionBoundingBoxes[uBone];
    if (!(xSection.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID))
        return false;
    rxBox = xSection.m_xBB;
    return true;
}

// The index counts only attachments that take part in line-of-sight tests. With a list of tested,
// untested, tested, index 1 steps past the first, skips the second and returns the third.
Kelto_AnimationAttachment* Talmor_SkinBoneLOSBody::GetHittableAttachment(u32 uIndex)
{
    const Kelto_Animation* pxAnimation = m_rxOwner.GetAnimation();
    for (Kelto_AnimationAttachment* pxAttachment = pxAnimation ? pxAnimation->GetFirstAttachment() : nullptr;
         pxAttachment; pxAttachment = pxAttachment->GetNext())
    {
        if (!pxAttachment->IsLineOfSightTested())
            continue;
        if (uIndex == 0)
            return pxAttachment;
        --uIndex;
    }
    return nullptr;
}

// Counts by asking for each index until null comes back, so the count and the valid indices follow
// the same filter. Each step walks the list from its head again.
u32 Talmor_SkinBoneLOSBody::GetNumAttachments()
{
    u32 uCount = 0;
    while (GetHittableAttachment(uCount))
        ++uCount;
    return uCount;
}

bool Talmor_SkinBoneLOSBody::RayTestAttachment(u32 uIndex, const Kelto_Vector_3& xOffset, const Kelto_Vector_3& xStart,
                                               const Kelto_Vector_3& xDirection, f32 fLength, AttachmentHit& rxHit)
{
    Kelto_AnimationAttachment* pxAttachment = GetHittableAttachment(uIndex);
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    if (!pxAttachment || !pxAttachment->GetWorldTransform(&xPosition, &xOrientation))
        return false;
    const Kelto_LOS_InputData xInput(xStart, xDirection, 0, fLength);
    Kelto_LOS_Result xResult;
    xResult.Initialise(fLength);
    // The offset shifts only the attachment's position; its orientation and the ray stay as they
    // are.
    if (!pxAttachment->TestLineOfSight(xPosition + xOffset, xOrientation, xInput, xResult) ||
        !(xResult.m_fDistanceToIntersection < fLength))
        return false;
    rxHit.m_fDistance = xResult.m_fDistanceToIntersection;
    rxHit.m_xNormal = xResult.m_xNormal;
    rxHit.m_bHasMaterial = xResult.m_uMaterialHash != 0;
    rxHit.m_uMaterialEffect = xResult.m_uMaterialHash;
    // The part that was hit, the attachment's ID and its bone travel with the hit, so the caller
    // need not look the attachment up again by index.
    rxHit.m_iSecondID = xResult.m_iPartID;
    rxHit.m_iAttachmentID = pxAttachment->GetID();
    rxHit.m_iMarkerBone = pxAttachment->GetBoneIndex();
    return true;
}
