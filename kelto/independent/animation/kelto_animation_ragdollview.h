#ifndef KELTO_ANIMATION_RAGDOLLVIEW_H
#define KELTO_ANIMATION_RAGDOLLVIEW_H

// The ragdoll's view of an animation instance: skin 0's bones and parents, the root group's
// pose, the world transform and the timer updates. Each animation owns at most one, made on
// first use (Kelto_Animation::GetRagdollAnimation).

#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"

class Kelto_Animation;

class Kelto_Animation_RagdollView : public Kelto_Physics_RagdollAnimation
{
public:
    explicit Kelto_Animation_RagdollView(Kelto_Animation& rxAnimation) : m_rxAnimation(rxAnimation) {}

    bool HasSkin() const override;
    u32 GetSkinBoneCount() const override;
    s32 GetParentIndex(u32 uBone) const override;
    bool HasPose() const override;
    u32 GetPoseEntryCount() const override;
    u32 GetPoseFlags() const override;
    void GetPoseEntry(u32 uEntry, Kelto_Quat& xRotation, Kelto_Vector_3& xPosition) const override;
    void SetPoseEntry(u32 uEntry, const Kelto_Quat& xRotation, const Kelto_Vector_3& xPosition) override;
    bool GetRootMotion(Kelto_Vector_3& xMotion) const override;
    u32 GetOwnerGuid() const override;
    void SetWorldTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void UpdateTimersForced() override;
    void Advance(float fSeconds) override;
    void UpdateHierarchy() override;
    void OnPoseWritten() override;
    void SetLocalBounds(const Kelto_Bounding_Box& xBounds) override;
    void SetAlpha(float fAlpha) override;
    Kelto_Animation* GetAnimationInstance() override { return &m_rxAnimation; }

    // The bounds the ragdoll last gave, in the animation's own frame.
    bool HasLocalBounds() const { return m_bHasLocalBounds; }
    const Kelto_Bounding_Box& GetLocalBounds() const { return m_xLocalBounds; }

    // The view the vertebrate animation handler asks for (its ragdoll animation source).
    static Kelto_Physics_RagdollAnimation* Of(Kelto_Animation& rxAnimation);

private:
    Kelto_Animation& m_rxAnimation;
    Kelto_Bounding_Box m_xLocalBounds;
    bool m_bHasLocalBounds = false;
};

#endif
