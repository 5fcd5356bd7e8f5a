/*
 * Answers the ragdoll's questions about an animation and passes its changes on to it. Skin and
 * pose are fetched anew at each call, so replacing either needs no notice here, and a missing one
 * gives 0, -1 or false, or makes the call do nothing. To write a pose, the ragdoll sets the
 * entries with SetPoseEntry and then calls OnPoseWritten, which sets the flags and moves the
 * attachments. Only the local bounds are stored in the view itself.
 */
#include "kelto/independent/animation/kelto_animation_ragdollview.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"

bool Kelto_Animation_RagdollView::HasSkin() const { return m_rxAnimation.GetSkin(0) != nullptr; }

u32 Kelto_Animation_RagdollView::GetSkinBoneCount() const
{
    const Kelto_Hierarchy* pxSkin = m_rxAnimation.GetSkin(0);
    // The test for a positive count comes before the cast, which would turn a negative count into
    // a huge one.
    return pxSkin && pxSkin->GetNumberOfBones() > 0 ? static_cast<u32>(pxSkin->GetNumberOfBones()) : 0u;
}

s32 Kelto_Animation_RagdollView::GetParentIndex(u32 uBone) const
{
    const Kelto_Hierarchy* pxSkin = m_rxAnimation.GetSkin(0);
    // The parent array has its own length, so the index is checked against it as well as against
    // the bone count.
    if (!pxSkin || uBone >= GetSkinBoneCount() || uBone >= pxSkin->GetSkeleton().m_aiParentBones.size())
        return -1;
    return pxSkin->GetSkeleton().m_aiParentBones[uBone];
}

bool Kelto_Animation_RagdollView::HasPose() const
{
    const Kelto_Hierarchy_Tween* pxPose = m_rxAnimation.GetPose();
    return pxPose && pxPose->HasBoneData();
}

u32 Kelto_Animation_RagdollView::GetPoseEntryCount() const
{
    const Kelto_Hierarchy_Tween* pxPose = m_rxAnimation.GetPose();
    return pxPose ? pxPose->GetNumberOfBones() : 0u;
}

u32 Kelto_Animation_RagdollView::GetPoseFlags() const
{
    const Kelto_Hierarchy_Tween* pxPose = m_rxAnimation.GetPose();
    return pxPose ? pxPose->GetHeader() : 0u;
}

void Kelto_Animation_RagdollView::GetPoseEntry(u32 uEntry, Kelto_Quat& xRotation, Kelto_Vector_3& xPosition) const
{
    const Kelto_Hierarchy_Tween* pxPose = m_rxAnimation.GetPose();
    // Both outputs keep their old values when the entry does not exist.
    if (!pxPose || uEntry >= pxPose->GetNumberOfBones())
        return;
    const Kelto_Hierarchy_Tween_Bone& xBone = pxPose->GetBone(uEntry);
    xRotation = xBone.m_xRotation;
    xPosition = xBone.m_xPosition;
}

void Kelto_Animation_RagdollView::SetPoseEntry(u32 uEntry, const Kelto_Quat& xRotation, const Kelto_Vector_3& xPosition)
{
    Kelto_Hierarchy_Tween* pxPose = m_rxAnimation.GetPose();
    if (!pxPose || uEntry >= pxPose->GetNumberOfBones())
        return;
    // SetBone takes the position first, the reverse of this method's order.
    pxPose->SetBone(uEntry, xPosition, xRotation);
}

bool Kelto_Animation_RagdollView::GetRootMotion(Kelto_Vector_3& xMotion) const
{
    return m_rxAnimation.GetRootMotion(xMotion);
}

u32 Kelto_Animation_RagdollView::GetOwnerGuid() const { return m_rxAnimation.GetEntityGuid(); }

void Kelto_Animation_RagdollView::SetWorldTransform(const Kelto_Vector_3& xPosition,
                                                    const Kelto_Matrix_3x3& xOrientation)
{
    m_rxAnimation.SetPositionAndOrientation(xPosition, xOrientation);
}

// A step of zero seconds: the forced update runs without moving time forward.
void Kelto_Animation_RagdollView::UpdateTimersForced() { m_rxAnimation.Update(0.0f, true); }

void Kelto_Animation_RagdollView::Advance(float fSeconds) { m_rxAnimation.UpdateAndPlaySounds(fSeconds, false); }

void Kelto_Animation_RagdollView::UpdateHierarchy()
{
    m_rxAnimation.GetControllerData().RefreshBoneData(m_rxAnimation, 0);
}

void Kelto_Animation_RagdollView::OnPoseWritten()
{
    // The ragdoll writes every entry as a world transform.
    if (Kelto_Hierarchy_Tween* pxPose = m_rxAnimation.GetPose())
    {
        // Both flags are set before anything reads the pose again. If it still counted as local,
        // marker resolving would apply the parent bones on top of entries that are already world
        // transforms.
        pxPose->SetValid(true);
        pxPose->SetPositionDataInWorldspace(true);
    }
    m_rxAnimation.GetControllerData().MarkPoseWritten();
    // Comes last because attachments take their places from the bones just written.
    m_rxAnimation.UpdateAttachmentTransforms();
}

void Kelto_Animation_RagdollView::SetLocalBounds(const Kelto_Bounding_Box& xBounds)
{
    m_xLocalBounds = xBounds;
    m_bHasLocalBounds = true;
}

void Kelto_Animation_RagdollView::SetAlpha(float fAlpha) { m_rxAnimation.SetAlpha(fAlpha, true); }

Kelto_Physics_RagdollAnimation* Kelto_Animation_RagdollView::Of(Kelto_Animation& rxAnimation)
{
    return rxAnimation.GetRagdollAnimation();
}
