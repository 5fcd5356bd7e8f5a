#ifndef KELTO_ANIMATIONATTACHMENT_RAGDOLL_H
#define KELTO_ANIMATIONATTACHMENT_RAGDOLL_H

// Pins a physics ragdoll, by a marker point of the ragdoll's own animation, to a marker of a
// carrying animation: a one-body constraint in the ragdoll holds the ragdoll body nearest to
// that point at the attachment's world position and is dragged along as the attachment moves.
// The ragdoll stays the physics system's and is looked up by handle at every use; the
// constraint is the attachment's.

#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"

// The ragdolls as the attachment uses them; the physics system's own by default, a double in tests.
class Kelto_AnimationAttachment_RagdollSystem
{
public:
    typedef Kelto_Physics_ConstraintList::Entry Constraint;

    virtual ~Kelto_AnimationAttachment_RagdollSystem() {}
    virtual bool Exists(s32 iRagdoll) = 0;
    // The ragdoll's animation instance, or null.
    virtual Kelto_Animation* GetAnimation(s32 iRagdoll) = 0;
    virtual u32 GetNumBodies(s32 iRagdoll) = 0;
    virtual Kelto_Vector_3 GetBodyPosition(s32 iRagdoll, u32 uBody) = 0;
    // A constraint on the body holding the body-side anchor (a world point and frame at creation) at the world anchor.
    virtual Constraint* CreateConstraint(s32 iRagdoll, u32 uBody, const Kelto_Vector_3& xBodyAnchor,
                                         const Kelto_Matrix_3x3& xBodyFrame, const Kelto_Vector_3& xWorldAnchor,
                                         const Kelto_Matrix_3x3& xWorldFrame) = 0;
    virtual void SetWorldAnchor(Constraint* pxConstraint, const Kelto_Vector_3& xWorldAnchor,
                                const Kelto_Matrix_3x3& xWorldFrame) = 0;
    virtual void RemoveConstraint(s32 iRagdoll, Constraint* pxConstraint) = 0;
    virtual void ClearFlags(s32 iRagdoll, u32 uFlags) = 0;
    virtual void WakeUp(s32 iRagdoll) = 0;

    // Null installs the physics system's ragdolls again.
    static void Install(Kelto_AnimationAttachment_RagdollSystem* pxSystem);
    static Kelto_AnimationAttachment_RagdollSystem& Get();
};

class Kelto_AnimationAttachment_Ragdoll : public Kelto_AnimationAttachment
{
public:
    // The ragdoll flag the constraint's removal clears.
    static constexpr u32 RAGDOLL_PINNED_FLAG = 0x10;
    static constexpr f32 ANCHOR_MOVE_EPSILON_SQUARED = 1.0e-6f;

    Kelto_AnimationAttachment_Ragdoll(s32 iRagdollHandle, u32 uRagdollMarkerHash, bool bDriveRagdollAnimation);
    ~Kelto_AnimationAttachment_Ragdoll() override;

    bool LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent) override;
    bool LinkToAnimation(Kelto_Animation* pxParentAnimation, const char* pszMarkerName,
                         bool bDeleteWithParent) override;
    void Unlink() override;
    // Refused: a cloned list ends before a ragdoll attachment.
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    void Update(f32 fTimeStep, bool bForce) override;
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override;
    void VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override;

    Kelto_AnimationAttachment_RagdollSystem::Constraint* GetConstraint() const { return m_pxConstraint; }
    s32 GetRagdollHandle() const { return m_iRagdollHandle; }
    s32 GetBodyIndex() const { return m_iBodyIndex; }
    u32 GetRagdollMarkerHash() const { return m_uRagdollMarkerHash; }

private:
    void CreateConstraint();
    void DestroyConstraint();
    // The ragdoll's animation while the ragdoll exists.
    Kelto_Animation* GetRagdollAnimation() const;

    Kelto_Vector_3 m_xLastAnchorPosition;
    Kelto_AnimationAttachment_RagdollSystem::Constraint* m_pxConstraint;
    s32 m_iRagdollHandle;
    s32 m_iBodyIndex;
    u32 m_uRagdollMarkerHash;
    bool m_bDriveRagdollAnimation;
};

#endif
