/*
 * Films the firer as the shot begins: the camera slides along a line through a pivot node on the
 * firer while looking at another node. IsValid must succeed before the phase is shown, because it
 * fixes the view direction and may shorten the camera offsets that GetCameraState reads. Start
 * then captures the two node positions, which stay put for the rest of the phase. Update runs the
 * firer's animation at its own rate, and End releases the firer from the bullet camera.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_startphase.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"

namespace
{
u32 StartPhaseFirer(const Talmor_BulletCam_Phase& rxPhase)
{
    const Talmor_Bullet_Camera* pxCamera = rxPhase.GetBulletCamera();
    return pxCamera ? pxCamera->GetFirerGuid() : Talmor_Bullet_Camera::uNONE;
}

Kelto_Vector_3 StartPhaseSegmentStart(const Talmor_BulletCam_Phase& rxPhase)
{
    // Without a camera the origin is returned, so Start still has a defined fallback point.
    const Talmor_Bullet_Camera* pxCamera = rxPhase.GetBulletCamera();
    return pxCamera ? pxCamera->GetSegmentStart() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}
} // namespace

void Talmor_BulletCam_StartPhase::Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint*,
                                             const Kelto_Blueprint*)
{
    InitialiseFromBlueprint(pxStart);
}

void Talmor_BulletCam_StartPhase::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    // A null blueprint is passed on to the base class, which reports it; the fields here then keep
    // their values.
    if (pxBlueprint)
    {
        m_fFirerAnimTimeScale = pxBlueprint->GetBlueprintValueFloat(Kelto_GetHashID("Firer.AnimTimeScale"), 0.0f);
        m_fBulletStartDistance = pxBlueprint->GetBlueprintValueFloat(uPARAM_BULLET_START_DISTANCE, 0.0f);
        m_fBulletEndDistance = pxBlueprint->GetBlueprintValueFloat(uPARAM_BULLET_END_DISTANCE, 0.0f);
    }
    Talmor_BulletCam_Phase::InitialiseFromBlueprint(pxBlueprint);
}

void Talmor_BulletCam_StartPhase::Link(Talmor_BulletCam_Phase*, Talmor_BulletCam_Phase* pxNext)
{
    // The camera must not jump across the bullet's path into the next phase.
    if (pxNext && pxNext->GetStartSide() != GetEndSide())
        Mirror();
}

bool Talmor_BulletCam_StartPhase::Update(f32& rfDt)
{
    // The base Update overwrites rfDt with the unused time, so the step is saved first. If a step
    // of 0.3 ends the phase with 0.1 left, the firer's animation advances by 0.2 times its scale
    // and not by time that belongs to the next phase.
    const f32 fBefore = rfDt;
    const bool bResult = Talmor_BulletCam_Phase::Update(rfDt);
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    const u32 uFirer = StartPhaseFirer(*this);
    if (rxActors.IsActor(uFirer))
        rxActors.AdvanceAnimation(uFirer, (fBefore - rfDt) * m_fFirerAnimTimeScale);
    return bResult;
}

void Talmor_BulletCam_StartPhase::End()
{
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    const u32 uFirer = StartPhaseFirer(*this);
    if (rxActors.IsActor(uFirer))
        rxActors.ReleaseFromBulletCamera(uFirer);
}

void Talmor_BulletCam_StartPhase_Firer::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    if (pxBlueprint)
    {
        m_uLookAtNode = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("Camera.Target"), 0);
        m_uPivotNode = pxBlueprint->GetBlueprintValueHash(uPARAM_PIVOT_NODE, 0);
        m_fAngle = pxBlueprint->GetBlueprintValueFloat(uPARAM_ANGLE, 0.0f) * Kelto_Maths::DegreesToRadians;
        m_bUseMarkerOrientation =
            pxBlueprint->GetBlueprintValueBool(Kelto_GetHashID("Camera.UseMarkerOrientation"), false);
    }
    Talmor_BulletCam_StartPhase::InitialiseFromBlueprint(pxBlueprint);
}

void Talmor_BulletCam_StartPhase_Firer::Start()
{
    // The phase's time runs on from construction: a start phase is started once.
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    const u32 uFirer = StartPhaseFirer(*this);
    const Kelto_Vector_3 xFallback = StartPhaseSegmentStart(*this);
    // Set before the firer is checked, so that the early return still leaves both points usable by
    // GetCameraState.
    m_xLookAtPoint = m_xPivotPoint = xFallback;
    if (!rxActors.IsActor(uFirer))
    {
        KELTO_ASSERT(false, "No firer for bullet cam to look at.");
        return;
    }
    Kelto_Matrix_3x3 xUnused;
    // Each node falls back on its own: a missing look-at node doesn't affect the pivot.
    if (!rxActors.GetNodeTransform(uFirer, m_uLookAtNode, m_xLookAtPoint, xUnused))
        m_xLookAtPoint = xFallback;
    if (!rxActors.GetNodeTransform(uFirer, m_uPivotNode, m_xPivotPoint, xUnused))
        m_xPivotPoint = xFallback;
}

// Besides judging the phase, this prepares it: on success the view direction is stored and the
// offsets may be shortened to the clear part of the path. The members are written only after the
// last test, so a refusal leaves them unchanged.
bool Talmor_BulletCam_StartPhase_Firer::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode,
                                                bool bSynchronised)
{
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised))
        return false;
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    const u32 uFirer = StartPhaseFirer(*this);
    if (!rxActors.IsActor(uFirer) || rxActors.IsProne(uFirer))
        return false;
    Kelto_Vector_3 xTarget, xPivot;
    Kelto_Matrix_3x3 xTargetOrientation, xPivotOrientation;
    // Stricter than Start: a missing node refuses the phase here instead of falling back to the
    // segment start.
    if (!rxActors.GetNodeTransform(uFirer, m_uLookAtNode, xTarget, xTargetOrientation) ||
        !rxActors.GetNodeTransform(uFirer, m_uPivotNode, xPivot, xPivotOrientation))
        return false;
    if (!m_bUseMarkerOrientation)
    {
        // The firer's facing replaces the marker's orientation, flattened to the horizontal so
        // that aiming up or down doesn't tilt the camera's line.
        Kelto_Vector_3 xFacing(0.0f, 0.0f, 1.0f);
        rxActors.GetFacingDirection(uFirer, xFacing);
        xFacing.y = 0.0f;
        xFacing.Normalise();
        Kelto_Matrix_3x3::FromDirection(xPivotOrientation, xFacing);
    }
    // At angle 0 this is the pivot's backward direction, so a positive offset puts the camera in
    // front of the pivot, looking back. The angle swings that line round the pivot's own vertical
    // axis.
    const Kelto_Vector_3 dir = Kelto_Vector_3(-std::sin(m_fAngle), 0.0f, -std::cos(m_fAngle)) * xPivotOrientation;
    // The camera sits at pivot - dir x offset (GetCameraState), so that is the path whose clearance counts.
    const Kelto_Vector_3 p0 = xPivot - dir * m_fCameraOffsetInitial;
    const Kelto_Vector_3 p1 = xPivot - dir * m_fCameraOffsetFinal;
    Kelto_Vector_3 xFrom, xTo;
    if (!ClipCameraPathToClearance(p0, p1, xTarget, uFirer, xFrom, xTo))
        return false;
    Kelto_Matrix_3x3 M;
    Kelto_Matrix_3x3::FromDirection(M, dir);
    // Turns a moved end back into an offset. In the view's frame the camera lies at z = -offset,
    // hence the minus sign: a final offset of 4 whose path is clipped at 3 gives z = -3 and is
    // stored as 3. An end that moved less than 0.001 keeps its exact value.
    if ((xFrom - p0).MagnitudeSquared() >= 0.000001f)
        m_fCameraOffsetInitial = -(M * (xFrom - xPivot)).z;
    if ((xTo - p1).MagnitudeSquared() >= 0.000001f)
        m_fCameraOffsetFinal = -(M * (xTo - xPivot)).z;
    m_xViewDirection = dir;
    return true;
}

void Talmor_BulletCam_StartPhase_Firer::GetCameraState(Kelto_Vector_3& rxBulletPosition, Kelto_Vector_3& rxCameraPosition,
                                                       Kelto_Matrix_3x3& rxCameraOrientation)
{
    // Without a usable duration the phase shows its final state instead of dividing by zero.
    const f32 t = m_fDuration > 0.00001f ? m_fTime / m_fDuration : 1.0f;
    rxBulletPosition = Talmor_TrackingCameraPath::GetPosition(
        false, m_fBulletStartDistance + (m_fBulletEndDistance - m_fBulletStartDistance) * t);
    // The same fraction drives bullet and camera: with offsets 2 and 4, a quarter of the way
    // through gives 2.5.
    const f32 fOffset = m_fCameraOffsetInitial + (m_fCameraOffsetFinal - m_fCameraOffsetInitial) * t;
    Kelto_Matrix_3x3 xView;
    Kelto_Matrix_3x3::FromDirection(xView, m_xViewDirection);
    // Equals the pivot minus the view direction times the offset, the line that IsValid tested;
    // changing one means changing the other.
    rxCameraPosition = m_xPivotPoint + Kelto_Quat(xView).RotateVector(Kelto_Vector_3(0.0f, 0.0f, -fOffset));
    // Aimed from the position just computed, so the look-at point stays centred while the camera
    // slides.
    Kelto_Matrix_3x3::FromDirection(rxCameraOrientation, m_xLookAtPoint - rxCameraPosition);
}
