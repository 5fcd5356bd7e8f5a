/*
 * Takes a chain's target from a marker point looked up by hash on an animation. ComputeTarget
 * fetches the marker's transform afresh on each call, applies the optional extra rotation and, if
 * asked, derives a target rotation for the last link.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
bool s_bIKRenderMPDebugInfo = false;
}

Kelto_Animation_IK_Chain_MarkerPoint::Kelto_Animation_IK_Chain_MarkerPoint(u32 uCount, u32 uMarkerHash,
                                                                           Kelto_Animation* pxAnimation,
                                                                           bool bUseMarkerOrientation)
    : Kelto_Animation_IK_Chain(uCount), m_uMarkerHash(uMarkerHash), m_pxAnimation(pxAnimation),
      m_bUseMarkerOrientation(bUseMarkerOrientation), m_iAttachmentID(-1), m_bHasExtraRotation(false)
{
    // Keeps the matrix defined until SetExtraRotation supplies one; the flag, not the matrix,
    // decides whether it is applied.
    m_xExtraRotation.SetIdentity();
}

Kelto_Animation_IK_Chain_MarkerPoint::Kelto_Animation_IK_Chain_MarkerPoint(const s32* piBoneIDs,
                                                                           const s32* piSecondBoneIDs, u32 uMarkerHash,
                                                                           Kelto_Animation* pxAnimation,
                                                                           bool bUseMarkerOrientation)
    : Kelto_Animation_IK_Chain(piBoneIDs, piSecondBoneIDs), m_uMarkerHash(uMarkerHash), m_pxAnimation(pxAnimation),
      m_bUseMarkerOrientation(bUseMarkerOrientation), m_iAttachmentID(-1), m_bHasExtraRotation(false)
{
    m_xExtraRotation.SetIdentity();
}

void Kelto_Animation_IK_Chain_MarkerPoint::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddVar_Bool(u"Animation.IK.RenderMPDebugInfo", &s_bIKRenderMPDebugInfo);
}

bool Kelto_Animation_IK_Chain_MarkerPoint::ComputeTarget()
{
    if (!m_pxAnimation)
    {
        KELTO_ASSERT(m_pxAnimation, "No anim for getting marker point location.");
        return false;
    }
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xMatrix;
    // The target members are written only after the lookup succeeds, so a failure leaves the
    // previous target untouched.
    if (!m_pxAnimation->GetMarkerPointTransform(m_uMarkerHash, &xPosition, &xMatrix, true, m_iAttachmentID))
        return false;
    if (m_bHasExtraRotation)
        xMatrix = xMatrix * m_xExtraRotation;
    m_xTargetPosition = xPosition;
    if (m_bUseMarkerOrientation && m_pxLastLink)
    {
        // The target rotation is the turn from the animated pose to the marker, not the marker's
        // own orientation: marker times inverse animated rotation. If both already agree, the
        // result is identity. The conjugate equals the inverse only while the animated rotation
        // has unit length.
        const Kelto_Quat& r = m_pxLastLink->m_xAnimatedRotation;
        m_xTargetRotation = Kelto_Quat(xMatrix) * Kelto_Quat(-r.x, -r.y, -r.z, r.w);
    }
    return true;
}
