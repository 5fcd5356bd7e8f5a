/*
 * Freezes the bones a tween pose has written into a single key at time 0, stored relative to each
 * bone's parent, or to the root transform for bone 0. BuildFromPose does the conversion and hands
 * the result to the base controller through SetHierarchyAnim, after which playback is the base
 * class's work. The base and m_pxInternalAnimation then point at the same object, but this class
 * alone deletes it, so each delete is preceded by SetHierarchyAnim(nullptr).
 */
#include "kelto/independent/animation/kelto_animationcontroller_generatedanimation.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

// Negating the vector part gives the inverse only for a unit quaternion: (0, 0, 0.7071, 0.7071), a
// quarter turn about z, becomes (0, 0, -0.7071, 0.7071). A quaternion of length 2 times this
// result would have length 4 instead of being the identity.
Kelto_Quat InverseOf(const Kelto_Quat& q)
{
    return Kelto_Quat(-q.x, -q.y, -q.z, q.w);
}

} // namespace

Kelto_AnimationController_GeneratedAnimation::Kelto_AnimationController_GeneratedAnimation(u32 uHashID, u32 uFlags,
                                                                                           u32 uPriority)
    : Kelto_AnimationController_Animation(uHashID, uFlags, uPriority, 0), m_pxInternalAnimation(nullptr)
{
}

Kelto_AnimationController_GeneratedAnimation::~Kelto_AnimationController_GeneratedAnimation()
{
    if (m_pxInternalAnimation && m_pxInternalAnimation->GetHashID() != KELTO_HASH_ID_UNSET)
        KELTO_ASSERT(false, "Runtime-generated animation has a non-zero hash ID, this may lead to necessary data being destroyed.");
    // The base part is destroyed after this body, so it must let go of the pointer before the
    // delete.
    SetHierarchyAnim(nullptr);
    delete m_pxInternalAnimation;
}

// The root transform is an output as well as an input to the capture: the caller receives the
// placement that bone 0 was made relative to. A null name is stored as an empty one.
bool Kelto_AnimationController_GeneratedAnimation::BuildFromPose(const Kelto_Hierarchy_Tween& xPose,
                                                                 const Kelto_Animation& xAnimation,
                                                                 Kelto_Vector_3& rxRootPosition,
                                                                 Kelto_Quat& rxRootRotation,
                                                                 Kelto_Animation_RootTransformSource* pxSource,
                                                                 const char* szName)
{
    if (m_pxInternalAnimation)
    {
        // The earlier capture goes: the controller plays only the newest one.
        KELTO_ASSERT(false, "Creating runtime-generated animation twice.");
        SetHierarchyAnim(nullptr);
        delete m_pxInternalAnimation;
        m_pxInternalAnimation = nullptr;
    }
    Kelto_HierarchyAnim* pxAnim = new Kelto_HierarchyAnim();
    // The capture is not a resource: a hash of 0 keeps it out of every set and library.
    pxAnim->SetNameWithoutHash(szName ? szName : "");
    const u32 uBones = xPose.GetNumberOfBones();
    pxAnim->Initialise((s32)uBones, 0.0f, false);
    // Bones the pose did not write get neither a track here nor a key below, so the capture leaves
    // them alone.
    for (u32 u = 0; u < uBones; ++u)
        if (xPose.IsBoneWritten(u))
            pxAnim->GetBoneAnim((s32)u)->Initialise(1, false);

    // This has to be settled before bone 0 is converted. If there is no source or it declines,
    // both outputs are overwritten from the animation, so nothing a declining source may have left
    // in them survives.
    if (!pxSource || !pxSource->GetRootTransform(rxRootPosition, rxRootRotation, xPose, xAnimation))
    {
        rxRootPosition = xAnimation.GetPosition();
        rxRootRotation = xAnimation.GetOrientationQuat();
    }

    const bool bModelSpace = xPose.IsPositionDataInWorldspace();
    const Kelto_Hierarchy* pxSkin = xAnimation.GetSkin(0);
    if (uBones > 0 && xPose.IsBoneWritten(0))
    {
        const Kelto_Hierarchy_Tween_Bone& xBone = xPose.GetBone(0);
        Kelto_Vector_3 xPosition = xBone.m_xPosition;
        Kelto_Quat xRotation = xBone.m_xRotation;
        if (bModelSpace)
        {
            // With the root at (10, 0, 0) unrotated and bone 0 at (10, 0, 1), the key holds (0, 0,
            // 1). Leaving the root in would apply it twice once the controller is placed.
            const Kelto_Quat xInverse = InverseOf(rxRootRotation);
            xRotation = xInverse * xRotation;
            xPosition = xInverse.RotateVector(xPosition - rxRootPosition);
        }
        pxAnim->SetKeyFrame(xPosition, xRotation, 0.0f, 0, 0);
    }
    for (u32 u = 1; u < uBones; ++u)
    {
        if (!xPose.IsBoneWritten(u))
            continue;
        const Kelto_Hierarchy_Tween_Bone& xBone = xPose.GetBone(u);
        Kelto_Vector_3 xPosition = xBone.m_xPosition;
        Kelto_Quat xRotation = xBone.m_xRotation;
        if (bModelSpace && pxSkin)
        {
            const s32 iParent = pxSkin->GetParentBone((s32)u);
            if (iParent < 0)
                KELTO_ASSERT(false, "Invalid Parent Bone Index");
            // A parent the pose did not write holds no value this frame: the bone is kept as it is
            // rather than made relative to stale data.
            else if ((u32)iParent < uBones && xPose.IsBoneWritten((u32)iParent))
            {
                // The parent is read from the pose, not from the keys already stored, so it is
                // still in the same space as the bone. Unrotated, a parent at (0, 0, 1) and a bone
                // at (0, 0, 1.5) give (0, 0, 0.5).
                const Kelto_Hierarchy_Tween_Bone& xParent = xPose.GetBone((u32)iParent);
                const Kelto_Quat xInverse = InverseOf(xParent.m_xRotation);
                xRotation = xInverse * xRotation;
                xPosition = xInverse.RotateVector(xPosition - xParent.m_xPosition);
            }
            if (!((s32)u < pxAnim->GetBoneArraySize()))
            {
                KELTO_ASSERT(false, "Bone index out of range");
                continue;
            }
        }
        if ((s32)u >= pxAnim->GetBoneArraySize())
            continue;
        pxAnim->SetKeyFrame(xPosition, xRotation, 0.0f, 0, (s32)u);
    }
    // Compression comes after the last key is set, and the base sees the animation only once it is
    // complete.
    pxAnim->MakeCompressedKeyFrames();
    m_pxInternalAnimation = pxAnim;
    SetHierarchyAnim(pxAnim);
    SetSkinRemap(pxSkin);
    return true;
}
