/*
 * Keeps an animation's bounds in step with its pose and placement, rebuilding them only when a
 * reader asks and a version has changed. A model-space box comes first, from the skins, the root
 * bone's movement and the controllers; both spheres take their centre from it. The coarse sphere
 * uses the box's radius, the tight one measures the posed section boxes, and both grow over the
 * attachments. They share one published centre and radius, so the last one computed is what
 * readers get.
 */
#include "kelto/independent/animation/kelto_animation_boundsdata.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation_modelspacetransforms.h"
#include "kelto/independent/animation/kelto_animation_profile.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"

// The radii start negative, meaning not computed yet: Kelto_Animation::ComputeBoundingBox grows
// its box only by a radius above zero.
Kelto_Animation_BoundsData::Kelto_Animation_BoundsData()
    : m_xCentre(0.0f, 0.0f, 0.0f),
      m_fSectionRadius(-1.0f),
      m_fRadius(-1.0f),
      m_xBoundingBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
      m_fBoxRadius(0.0f),
      m_uBoxVersion(0),
      m_uSphereBoxVersion(0),
      m_uSphereTransformVersion(0),
      m_uSectionVersion(0),
      m_uBoxRebuildCount(0)
{
}

// Puts the versions back to their constructed value, so the next update compares as it would on a
// new object. The bounds themselves stay readable until then.
void Kelto_Animation_BoundsData::InvalidateVersions()
{
    m_uBoxVersion = 0;
    m_uSphereBoxVersion = 0;
    m_uSphereTransformVersion = 0;
    m_uSectionVersion = 0;
}

Kelto_Vector_3 Kelto_Animation_BoundsData::GetWorldBoxCentre(const Kelto_Animation& xAnimation) const
{
    // Rotation comes before translation, since the box centre is relative to the animation's
    // origin.
    return m_xBoundingBox.GetCentre() * xAnimation.GetOrientation() + xAnimation.GetPosition();
}

void Kelto_Animation_BoundsData::UpdateBoundingBox(Kelto_Animation& rxAnimation)
{
    Kelto_Animation_ControllerData& xData = rxAnimation.GetControllerData();
    // Has to precede the comparison, which would otherwise test the version of an older root pose.
    xData.UpdateRootBoneData(rxAnimation);
    if (m_uBoxVersion == xData.GetRootBoneVersion())
        return;
    m_uBoxVersion = xData.GetRootBoneVersion();
    ++m_uBoxRebuildCount;
    Kelto_AnimationController_Group* pxRoot = rxAnimation.GetRootControllerGroup();
    if (pxRoot && pxRoot->IsEnabled())
    {
        const Kelto_Hierarchy* pxSkin0 = rxAnimation.GetSkin(0);
        KELTO_ASSERT(pxSkin0, "UpdateBoundingBox() failed - NULL Skin pointer");
        if (pxSkin0)
        {
            const Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin0->GetSkeleton();
            Kelto_Vector_3 xReference(0.0f, 0.0f, 0.0f);
            if (!xSkeleton.m_axRestPose.empty())
            {
                const f32* pf = xSkeleton.m_axRestPose[0].m_afPosition;
                xReference = Kelto_Vector_3(pf[0], pf[1], pf[2]);
            }
            Kelto_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
            const Kelto_Hierarchy_Tween* pxPose = rxAnimation.GetPose();
            // The skin boxes follow only the root bone's travel from its rest position: rest (0,
            // 1, 0) and posed (2, 1, 0) shift them by (2, 0, 0). Without bone data they stay where
            // the skin has them.
            if (pxPose && pxPose->HasBoneData())
                xOffset = pxPose->GetBone(0).m_xPosition - xReference;
            m_xBoundingBox.SetEmpty();
            u32 uSlots = rxAnimation.GetSkinCount();
            if (uSlots > KELTO_ANIMATION_SKIN_COUNT)
                uSlots = KELTO_ANIMATION_SKIN_COUNT;
            for (u32 u = 0; u < uSlots; ++u)
            {
                const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(u);
                if (!pxSkin)
                    break;
                Kelto_Bounding_Box xBox = pxSkin->GetBoundingBox();
                xBox += xOffset;
                m_xBoundingBox.Enclose(xBox);
            }
            pxRoot->EncloseBounds(m_xBoundingBox);
        }
    }
    // Applied after the skins and the controllers' bounds are merged, so the whole box moves.
    const Kelto_Animation_IK_Solver* pxSolver = rxAnimation.GetIKSolver();
    if (pxSolver && pxSolver->GetRootBoneOffsetWeight() > 0.0f)
        m_xBoundingBox += pxSolver->GetRootBoneOffset();
    m_fBoxRadius = m_xBoundingBox.GetRadius();
}

void Kelto_Animation_BoundsData::UpdateBoundingSpheres(Kelto_Animation& rxAnimation)
{
    Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BOUNDING_SPHERES,
                                          "Entity Render - Update Bounding Spheres");
    UpdateBoundingBox(rxAnimation);
    // Moving the animation changes the centre but not the model-space box, so the transform count
    // is checked as well as the box version.
    if (m_uBoxVersion == m_uSphereBoxVersion && rxAnimation.GetTransformChangeCount() == m_uSphereTransformVersion)
        return;
    m_uSphereBoxVersion = m_uBoxVersion;
    m_uSphereTransformVersion = rxAnimation.GetTransformChangeCount();
    m_fRadius = m_fBoxRadius;
    m_xCentre = GetWorldBoxCentre(rxAnimation);
    // Attachments must be at their current place before the sphere is grown over them.
    rxAnimation.UpdateAttachmentTransforms();
    for (Kelto_AnimationAttachment* pxAttachment = rxAnimation.GetFirstAttachment(); pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->GrowCoarseBoundingSphere(m_xCentre, m_fRadius);
}

void Kelto_Animation_BoundsData::UpdateSectionSpheres(Kelto_Animation& rxAnimation)
{
    Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BOUNDING_SPHERES,
                                          "Entity Render - Update Bounding Spheres");
    Kelto_Animation_ControllerData& xData = rxAnimation.GetControllerData();
    xData.RefreshBoneData(rxAnimation, 0);
    if (m_uSectionVersion == xData.GetBoneDataVersion())
        return;
    m_uSectionVersion = xData.GetBoneDataVersion();
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    // Without section boxes the published sphere is left as it was.
    if (!pxSkin || !pxSkin->m_bHasSectionBoundingBoxes)
        return;
    UpdateBoundingBox(rxAnimation);
    const Kelto_Animation_ModelSpaceTransforms& xTransforms = rxAnimation.GetModelSpaceTransforms();
    Kelto_Vector_3 c = GetWorldBoxCentre(rxAnimation);
    Kelto_AVector4 xRelative;
    // Takes the world centre into model space, where the bone transforms are; w = 1 lets the
    // translation apply.
    xTransforms.GetInverseRootTransform().Multiply(Kelto_AVector4(c.x, c.y, c.z, 1.0f), xRelative);

    m_fSectionRadius = 0.0f;
    bool bAny = false;
    const u32 n = xTransforms.GetNumValidTransforms();
    for (u32 j = 0; j < n; ++j)
    {
        const Kelto_Bounding_Box* pxBox = rxAnimation.GetSectionBox(static_cast<s32>(j));
        if (!pxBox)
            continue;
        bAny = true;
        Kelto_AMatrix4x4 xInverse;
        // A rigid transform keeps lengths, so a distance measured in bone space is also valid in
        // the world.
        xTransforms.GetTransform(j).InvertOrthogonal(xInverse);
        Kelto_AVector4 xInBone;
        xInverse.Multiply(xRelative, xInBone);
        const Kelto_Vector_3 p(xInBone.x, xInBone.y, xInBone.z);
        const Kelto_Vector_3 h = pxBox->GetCentre();
        // Half extents, with signs chosen per axis. For a box centred at (1, 0, 0) with size (2,
        // 2, 2) and p = (3, 0, 0), x flips to -1, the corner is (0, 1, 1) and the distance is
        // about 3.32; unflipped it would be 1.73.
        Kelto_Vector_3 m = pxBox->GetSize() * 0.5f;
        // The corner farthest from p: so the radius covers the whole box wherever p lies.
        if (p.x > h.x)
            m.x = -m.x;
        if (p.y > h.y)
            m.y = -m.y;
        if (p.z > h.z)
            m.z = -m.z;
        const f32 fDistance = (p - (h + m)).Magnitude();
        if (fDistance > m_fSectionRadius)
            m_fSectionRadius = fDistance;
    }
    // No bone had a box, so a radius of 0 would cover nothing of the skin.
    if (!bAny)
        m_fSectionRadius = m_xBoundingBox.GetRadius();
    for (Kelto_AnimationAttachment* pxAttachment = rxAnimation.GetFirstAttachment(); pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->GrowBoundingSphere(c, m_fSectionRadius);
    // Replaces the coarse sphere until UpdateBoundingSpheres next finds its own versions out of
    // date.
    m_xCentre = c;
    m_fRadius = m_fSectionRadius;
}
