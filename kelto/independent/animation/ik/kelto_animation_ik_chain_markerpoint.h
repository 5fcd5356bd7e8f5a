/*
 * Declares a chain that follows a marker point on an animation, which may be swapped between
 * solves without rebuilding the links.
 */
#ifndef KELTO_ANIMATION_IK_CHAIN_MARKERPOINT_H
#define KELTO_ANIMATION_IK_CHAIN_MARKERPOINT_H

// A chain whose end effector reaches a marker point of an animation: a hand on a weapon's grip.

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

class Kelto_Animation_IK_Chain_MarkerPoint : public Kelto_Animation_IK_Chain
{
public:
    Kelto_Animation_IK_Chain_MarkerPoint(u32 uCount, u32 uMarkerHash, Kelto_Animation* pxAnimation,
                                         bool bUseMarkerOrientation);
    Kelto_Animation_IK_Chain_MarkerPoint(const s32* piBoneIDs, const s32* piSecondBoneIDs, u32 uMarkerHash,
                                         Kelto_Animation* pxAnimation, bool bUseMarkerOrientation);

    static void RegisterConsoleItems();

    bool ComputeTarget() override;

    // Stays in force for later targets; passing identity is the way to cancel it.
    void SetExtraRotation(const Kelto_Matrix_3x3& xRotation)
    {
        m_xExtraRotation = xRotation;
        m_bHasExtraRotation = true;
    }
    // Null is accepted, but ComputeTarget then asserts and fails until an animation is set again.
    void SetAnimation(Kelto_Animation* pxAnimation) { m_pxAnimation = pxAnimation; }
    void SetAttachmentID(s32 iID) { m_iAttachmentID = iID; }
    u32 GetMarkerHash() const { return m_uMarkerHash; }
    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }
    bool GetUseMarkerOrientation() const { return m_bUseMarkerOrientation; }

private:
    u32 m_uMarkerHash;
    // Borrowed: the chain never deletes it, so it must stay alive while ComputeTarget can run, or
    // be replaced through SetAnimation first.
    Kelto_Animation* m_pxAnimation;
    bool m_bUseMarkerOrientation;
    s32 m_iAttachmentID;
    bool m_bHasExtraRotation;
    Kelto_Matrix_3x3 m_xExtraRotation;
};

#endif
