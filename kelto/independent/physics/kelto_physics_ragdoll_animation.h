#ifndef KELTO_PHYSICS_RAGDOLL_ANIMATION_H
#define KELTO_PHYSICS_RAGDOLL_ANIMATION_H

// What a ragdoll needs of the animation whose skeleton it drives: the skin's
// hierarchy, the pose's entries, the animation's world transform and the
// bookkeeping of a written pose. The animation system implements it; the
// ragdoll neither owns nor outlives it.
//
// Matrices of this side map a local vector to the parent frame as M·v; pose
// entries are parent-relative rotations (quaternions) and positions.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;

class Kelto_Physics_RagdollAnimation
{
public:
    // Pose flags: bit 24 clear lets a new ragdoll place the animation at its root transform; bit 25 set
    // means the entries are world transforms already, not relative to their parents.
    static const u32 uPOSE_FLAG_KEEP_WORLD_TRANSFORM = 1u << 24;
    static const u32 uPOSE_FLAG_WORLD_ENTRIES = 1u << 25;

    virtual ~Kelto_Physics_RagdollAnimation() = default;

    virtual bool HasSkin() const = 0;
    virtual u32 GetSkinBoneCount() const = 0;
    // The parent of a bone in the skin's order (-1 for the root).
    virtual s32 GetParentIndex(u32 uBone) const = 0;

    virtual bool HasPose() const = 0;
    virtual u32 GetPoseEntryCount() const = 0;
    virtual u32 GetPoseFlags() const = 0;
    virtual void GetPoseEntry(u32 uEntry, Kelto_Quat& xRotation, Kelto_Vector_3& xPosition) const = 0;
    // Writes the entry and marks it changed.
    virtual void SetPoseEntry(u32 uEntry, const Kelto_Quat& xRotation, const Kelto_Vector_3& xPosition) = 0;
    // The pose's root motion over one second; false when the pose has none.
    virtual bool GetRootMotion(Kelto_Vector_3& xMotion) const = 0;

    virtual u32 GetOwnerGuid() const = 0;
    virtual void SetWorldTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    // The timers with a forced step of 0 s.
    virtual void UpdateTimersForced() = 0;
    // Plays on by the time given, without forcing sounds.
    virtual void Advance(float fSeconds) = 0;
    virtual void UpdateHierarchy() = 0;
    // The pose's world and local transforms valid, its change counter up by one, the update stamps set.
    virtual void OnPoseWritten() = 0;
    // The local bounds, and the bounds stamp set from the pose.
    virtual void SetLocalBounds(const Kelto_Bounding_Box& xBounds) = 0;
    // The alpha of the animation and all its attachments.
    virtual void SetAlpha(float fAlpha) = 0;
    // The animation instance behind the view, for those that pin or draw the ragdoll's own animation; null
    // when the view stands for none.
    virtual Kelto_Animation* GetAnimationInstance() { return nullptr; }
};

#endif
