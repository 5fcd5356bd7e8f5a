/*
 * Swings the camera about the vertical axis round the point where the bullet strikes, while the
 * drawn bullet runs along its line through the victim. InitialiseFromBlueprint reads the tuning
 * and turns off a close-up that doesn't fit round the impact and exit. IsValid then rewrites the
 * rates, offsets and starting direction to suit the clear arc, so it has to run before Start,
 * which resets the angle and works out where the outer ramps pause. Update adds up the angle, and
 * the getters evaluate piecewise ramps at m_fTime.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_circling.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"

namespace
{
constexpr f32 fCIRCLING_EPSILON = 0.00001f;
constexpr f32 fCIRCLING_BULLET_RADIUS = 0.2f;
const Kelto_Vector_3 xCIRCLING_UP(0.0f, 1.0f, 0.0f);

// The length of [t0, t1] inside [a, b].
f32 CirclingOverlap(f32 t0, f32 t1, f32 a, f32 b)
{
    // Intervals that don't meet give a negative difference, which the outer Max turns into 0. For
    // [0.4, 0.6] inside [0.5, 1.0] the result is 0.1.
    return Kelto_Maths::Max(0.0f, Kelto_Maths::Min(t1, b) - Kelto_Maths::Max(t0, a));
}

Kelto_Vector_3 CirclingTurnAboutUp(const Kelto_Vector_3& v, f32 fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, xCIRCLING_UP);
    return q.RotateVector(v);
}
} // namespace

void Talmor_BulletCam_HitPhase_Circling::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    if (pxBlueprint)
    {
        const Kelto_Blueprint& b = *pxBlueprint;
        const f32 r = Kelto_Maths::DegreesToRadians;
        // Rates and limits are kept as sizes in radians, since the way round comes from
        // m_bPositiveRotation; -90 in the blueprint acts like 90.
        m_fCirclingRate = std::fabs(b.GetBlueprintValueFloat(Kelto_GetHashID("CirclingRate"), 0.0f)) * r;
        m_fMaxRotation = std::fabs(b.GetBlueprintValueFloat(uPARAM_MAX_ROTATION, 180.0f)) * r;
        m_fMinRotation = std::fabs(b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.MinimumRotation"), 0.0f)) * r;
        m_fCloseUpStartTime = b.GetBlueprintValueFloat(Kelto_GetHashID("Duration.CloseUpStartTime"), 0.0f);
        m_fCloseUpEndTime = b.GetBlueprintValueFloat(Kelto_GetHashID("Duration.CloseUpEndTime"), 0.0f);
        m_fCloseUpTimeScale = b.GetBlueprintValueFloat(uPARAM_CLOSE_UP_TIME_SCALE, 0.0f);
        m_fCloseUpBulletInitialImpactOffset = b.GetBlueprintValueFloat(uPARAM_CLOSE_UP_BULLET_INITIAL_IMPACT_OFFSET, 0.0f);
        m_fCloseUpBulletFinalImpactOffset = b.GetBlueprintValueFloat(uPARAM_CLOSE_UP_BULLET_FINAL_IMPACT_OFFSET, 0.0f);
        m_fCloseUpBulletSpinRate = b.GetBlueprintValueFloat(Kelto_GetHashID("CloseUp.Bullet.SpinRate"), 0.0f) * r;
        m_fCloseUpFieldOfViewInitial =
            b.GetBlueprintValueFloat(Kelto_GetHashID("CloseUp.Camera.FieldOfView.Initial"), fDEFAULT_FIELD_OF_VIEW_DEGREES) *
            r;
        m_fCloseUpFieldOfViewFinal =
            b.GetBlueprintValueFloat(Kelto_GetHashID("CloseUp.Camera.FieldOfView.Final"), fDEFAULT_FIELD_OF_VIEW_DEGREES) * r;
        m_fCloseUpCameraOffsetInitial = b.GetBlueprintValueFloat(uPARAM_CLOSE_UP_CAMERA_OFFSET_INITIAL, 0.0f);
        m_fCloseUpCameraOffsetFinal = b.GetBlueprintValueFloat(uPARAM_CLOSE_UP_CAMERA_OFFSET_FINAL, 0.0f);
        m_fCloseUpCirclingRate = std::fabs(b.GetBlueprintValueFloat(Kelto_GetHashID("CloseUp.CirclingRate"), 0.0f)) * r;
    }
    Talmor_BulletCam_HitPhase::InitialiseFromBlueprint(pxBlueprint);

    const f32 fFullDistance = m_fBulletFinalImpactOffset - m_fBulletInitialImpactOffset;
    const f32 fCloseUpDistance = m_fCloseUpBulletFinalImpactOffset - m_fCloseUpBulletInitialImpactOffset;
    // Setting the start equal to the end turns the close-up off, because CloseUpLength is then 0.
    // With full offsets of -1 to 2, a close-up from -0.2 to 0.4 covers 0.6 of 3 and is kept.
    if (fCloseUpDistance >= fFullDistance)
    {
        KELTO_ASSERT(fCloseUpDistance < fFullDistance, "Bullet cam close-up covers more distance than the rest of the "
                                                       "circling phase, falling back to never using the close-up.");
        m_fCloseUpStartTime = m_fDuration;
        m_fCloseUpEndTime = m_fDuration;
    }
    const f32 fCloseUpDuration = m_fCloseUpEndTime - m_fCloseUpStartTime;
    // BulletOffsetAt takes start, impact, exit and end in that order, so the window must strictly
    // enclose both times. A window from 0.5 to 1.5 passes with the impact at 0.8 and the exit at
    // 1.0, and fails with the impact at 0.5.
    if (fCloseUpDuration > 0.0f &&
        !(m_fCloseUpStartTime < m_fImpactTime && m_fExitTime < m_fCloseUpEndTime &&
          m_fCloseUpBulletInitialImpactOffset < m_fHitEffectImpactOffset &&
          m_fHitEffectImpactOffset < m_fCloseUpBulletFinalImpactOffset))
    {
        KELTO_ASSERT(false, "Bullet cam close-up definition doesn't enclose impact and exit, disabling close-up.");
        m_fCloseUpStartTime = m_fDuration;
        m_fCloseUpEndTime = m_fDuration;
    }
}

f32 Talmor_BulletCam_HitPhase_Circling::CloseUpLength() const
{
    const f32 f = m_fCloseUpEndTime - m_fCloseUpStartTime;
    return f > fCIRCLING_EPSILON ? f : 0.0f;
}

bool Talmor_BulletCam_HitPhase_Circling::IsInCloseUp(f32 fTime) const
{
    // The start belongs to the window and the end doesn't, matching the comparisons in
    // CameraDistanceAt and GetFieldOfView, so spin, offset and field of view change together.
    return IsCloseUpOn() && fTime >= m_fCloseUpStartTime && fTime < m_fCloseUpEndTime;
}

f32 Talmor_BulletCam_HitPhase_Circling::TotalRotation() const
{
    const f32 fWindow = CloseUpLength();
    return (m_fDuration - fWindow) * m_fCirclingRate + fWindow * m_fCloseUpCirclingRate;
}

bool Talmor_BulletCam_HitPhase_Circling::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode,
                                                 bool bSynchronised)
{
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised) || !m_pxBulletCamera)
        return false;
    const u32 uHit = FindVictimHitNode(pxNodes, uFirstNode, uLastNode);
    // FindVictimHitNode answers uLastNode + 1 for no hit, so this test must come before pxNodes is
    // indexed.
    if (uHit > uLastNode)
        return false;
    const Talmor_BulletPathNode& rxHit = pxNodes[uHit];
    m_xOrbitDirection = m_pxBulletCamera->GetFocusDirection();
    m_bPositiveRotation = !m_pxBulletCamera->IsMirrored();
    Talmor_RotatingCameraAnalyser::Analyse(rxHit.m_xPosition, m_xOrbitDirection, m_fMaxRotation, m_fCameraOffsetInitial,
                                           m_fCameraOffsetFinal, rxHit.m_uEntityGuid, m_bPositiveRotation,
                                           !m_bPositiveRotation);
    const Talmor_RotatingCameraAnalyser::ClearRange* pxRange = Talmor_RotatingCameraAnalyser::GetLargestRange();
    if (!pxRange)
    {
        Talmor_RotatingCameraAnalyser::Clear();
        return false;
    }
    // The angles are copied out before Clear, and pxRange isn't read after it. The analyser is
    // static and the multi-victim phase uses it too, so its result is cleared on both paths.
    const f32 fStart = pxRange->fStartAngle;
    const f32 fWidth = std::fabs(pxRange->fEndAngle - pxRange->fStartAngle);
    Talmor_RotatingCameraAnalyser::Clear();
    if (fWidth < m_fMinRotation)
        return false;

    m_xOrbitCentre = rxHit.m_xPosition;
    // An arc of no width still passes when the minimum rotation is 0; the camera then holds one
    // angle throughout.
    if (fWidth < fCIRCLING_EPSILON)
    {
        m_fCirclingRate = 0.0f;
        m_fCloseUpCirclingRate = 0.0f;
    }
    else
    {
        const f32 fPlanned = TotalRotation();
        if (fWidth < fPlanned)
        {
            // One factor for both rates keeps their ratio. A duration of 2 with a window of 0.5
            // and rates of 1.0 and 0.2 plans 1.5 + 0.1 = 1.6 radians; an arc of 0.8 halves the
            // rates to 0.5 and 0.1.
            m_fCirclingRate *= fWidth / fPlanned;
            m_fCloseUpCirclingRate *= fWidth / fPlanned;
        }
    }
    // The start of the clear arc becomes the new zero angle, which is why Start can reset
    // m_fOrbitAngle to 0.
    m_xOrbitDirection = CirclingTurnAboutUp(m_xOrbitDirection, m_bPositiveRotation ? fStart : -fStart);
    if (m_fMaxRotation > fCIRCLING_EPSILON)
    {
        const f32 d = m_fCameraOffsetFinal - m_fCameraOffsetInitial;
        // The configured offsets span the full maximum rotation, so they're cut to the part
        // travelled. With offsets 4 to 1 over 3 radians, a start at 0.6 and 1.5 radians of travel,
        // they become 3.4 and 1.9. TotalRotation must be read after the rates are scaled.
        m_fCameraOffsetInitial += d * fStart / m_fMaxRotation;
        m_fCameraOffsetFinal -= d * (1.0f - (fStart + TotalRotation()) / m_fMaxRotation);
    }
    return true;
}

void Talmor_BulletCam_HitPhase_Circling::Start()
{
    Talmor_BulletCam_HitPhase::Start();
    ComputeBulletLineAndEffectTimes();
    m_fOrbitAngle = 0.0f;
    if (!IsCloseUpOn())
        return;
    // The outer ramps stand still during the close-up, so their progress is measured against the
    // time outside it. With a duration of 2 and a window from 0.5 to 1.0, f is 0.5 / 1.5, and a
    // field of view going from 60 to 30 degrees waits at 50.
    const f32 fOuter = m_fDuration - CloseUpLength();
    const f32 f = fOuter > fCIRCLING_EPSILON ? Kelto_Maths::ClampToRange(m_fCloseUpStartTime / fOuter, 0.0f, 1.0f) : 0.0f;
    m_fFieldOfViewAtCloseUp = m_fFieldOfViewInitial + (m_fFieldOfViewFinal - m_fFieldOfViewInitial) * f;
    m_fCameraOffsetAtCloseUp = m_fCameraOffsetInitial + (m_fCameraOffsetFinal - m_fCameraOffsetInitial) * f;
}

bool Talmor_BulletCam_HitPhase_Circling::Update(f32& rfDt)
{
    const f32 t0 = m_fTime, t1 = m_fTime + rfDt;
    const f32 fSign = m_bPositiveRotation ? 1.0f : -1.0f;
    if (IsCloseUpOn())
    {
        // A frame that straddles an edge of the window is split between the rates: from 0.4 to
        // 0.6, with the window opening at 0.5 and rates of 1.0 and 0.2, the angle changes by 0.1 +
        // 0.02 = 0.12.
        const f32 fInside = CirclingOverlap(t0, t1, m_fCloseUpStartTime, m_fCloseUpEndTime);
        m_fOrbitAngle += fSign * (fInside * m_fCloseUpCirclingRate + (t1 - t0 - fInside) * m_fCirclingRate);
    }
    else
        m_fOrbitAngle += fSign * (t1 - t0) * m_fCirclingRate;
    // Comes last because the angle needs m_fTime and rfDt as they were on entry, and rfDt is
    // passed on by reference.
    return Talmor_BulletCam_HitPhase::Update(rfDt);
}

Kelto_Vector_3 Talmor_BulletCam_HitPhase_Circling::DrawnBulletPoint(f32 fOffset) const
{
    const f32 fRange = m_fBulletFinalImpactOffset - m_fBulletInitialImpactOffset;
    // Equal offsets give the line no length: the bullet stays where it starts.
    if (std::fabs(fRange) <= fCIRCLING_EPSILON)
        return m_xBulletInitialPoint;
    // With offsets from -1 to 3, the impact at offset 0 lies a quarter of the way along. Offsets
    // outside the range aren't clamped.
    return m_xBulletInitialPoint +
           (m_xBulletFinalPoint - m_xBulletInitialPoint) * ((fOffset - m_fBulletInitialImpactOffset) / fRange);
}

// Each stage starts at the offset where the one before it ended, so the bullet doesn't jump
// between stages. Offset 0 falls on the impact time and m_fThroughDistance on the exit time, with
// or without the close-up.
f32 Talmor_BulletCam_HitPhase_Circling::BulletOffsetAt(f32 t) const
{
    if (IsCloseUpOn())
    {
        if (t < m_fCloseUpStartTime)
            return Ramp(m_fBulletInitialImpactOffset, m_fCloseUpBulletInitialImpactOffset, 0.0f,
                                m_fCloseUpStartTime, t);
        if (t < m_fImpactTime)
            return Ramp(m_fCloseUpBulletInitialImpactOffset, 0.0f, m_fCloseUpStartTime, m_fImpactTime, t);
        if (t < m_fExitTime)
            return Ramp(0.0f, m_fThroughDistance, m_fImpactTime, m_fExitTime, t);
        if (t < m_fCloseUpEndTime)
            return Ramp(m_fThroughDistance, m_fCloseUpBulletFinalImpactOffset, m_fExitTime, m_fCloseUpEndTime, t);
        return Ramp(m_fCloseUpBulletFinalImpactOffset, m_fBulletFinalImpactOffset, m_fCloseUpEndTime, m_fDuration,
                            t);
    }
    if (t < m_fImpactTime)
        return Ramp(m_fBulletInitialImpactOffset, 0.0f, 0.0f, m_fImpactTime, t);
    if (t < m_fExitTime)
        return Ramp(0.0f, m_fThroughDistance, m_fImpactTime, m_fExitTime, t);
    return Ramp(m_fThroughDistance, m_fBulletFinalImpactOffset, m_fExitTime, m_fDuration, t);
}

// Unlike the bullet, the camera cuts: it leaves the outer ramp for the close-up's own offsets,
// then resumes that ramp from m_fCameraOffsetAtCloseUp. Start fills that field only while the
// close-up is on.
f32 Talmor_BulletCam_HitPhase_Circling::CameraDistanceAt(f32 t) const
{
    if (m_fDuration <= fCIRCLING_EPSILON)
        return m_fCameraOffsetFinal;
    if (!IsCloseUpOn())
        return Ramp(m_fCameraOffsetInitial, m_fCameraOffsetFinal, 0.0f, m_fDuration, t);
    if (t < m_fCloseUpStartTime)
        return Ramp(m_fCameraOffsetInitial, m_fCameraOffsetAtCloseUp, 0.0f, m_fCloseUpStartTime, t);
    if (t < m_fCloseUpEndTime)
        return Ramp(m_fCloseUpCameraOffsetInitial, m_fCloseUpCameraOffsetFinal, m_fCloseUpStartTime,
                            m_fCloseUpEndTime, t);
    return Ramp(m_fCameraOffsetAtCloseUp, m_fCameraOffsetFinal, m_fCloseUpEndTime, m_fDuration, t);
}

void Talmor_BulletCam_HitPhase_Circling::GetCameraState(Kelto_Vector_3& rxBulletPosition,
                                                        Kelto_Vector_3& rxCameraPosition,
                                                        Kelto_Matrix_3x3& rxCameraOrientation)
{
    rxBulletPosition = m_fDuration > fCIRCLING_EPSILON ? DrawnBulletPoint(BulletOffsetAt(m_fTime)) : m_xBulletFinalPoint;
    const Kelto_Vector_3 xDirection = CirclingTurnAboutUp(m_xOrbitDirection, m_fOrbitAngle);
    rxCameraPosition = m_xOrbitCentre + xDirection * CameraDistanceAt(m_fTime);
    Kelto_Vector_3 xLook = m_xOrbitCentre;
    // The aim reads rxBulletPosition, so that has to be written first. Once the hit is done the
    // aim lies halfway between the bullet and the orbit centre.
    if (m_pxBulletCamera && m_pxBulletCamera->HasBulletModel())
        xLook = m_bHitDone ? (rxBulletPosition + m_xOrbitCentre) * 0.5f : rxBulletPosition;
    Kelto_Matrix_3x3::FromDirection(rxCameraOrientation, xLook - rxCameraPosition);
    if (m_pxBulletCamera)
        m_pxBulletCamera->SetProjectionPlanes(m_xOrbitCentre);
}

f32 Talmor_BulletCam_HitPhase_Circling::GetFieldOfView() const
{
    if (!IsCloseUpOn())
        return Talmor_BulletCam_HitPhase::GetFieldOfView();
    if (m_fTime < m_fCloseUpStartTime)
        return Ramp(m_fFieldOfViewInitial, m_fFieldOfViewAtCloseUp, 0.0f, m_fCloseUpStartTime, m_fTime);
    if (m_fTime < m_fCloseUpEndTime)
        return Ramp(m_fCloseUpFieldOfViewInitial, m_fCloseUpFieldOfViewFinal, m_fCloseUpStartTime,
                            m_fCloseUpEndTime, m_fTime);
    return Ramp(m_fFieldOfViewAtCloseUp, m_fFieldOfViewFinal, m_fCloseUpEndTime, m_fDuration, m_fTime);
}

f32 Talmor_BulletCam_HitPhase_Circling::GetBulletSpinRate() const
{
    return IsInCloseUp(m_fTime) ? m_fCloseUpBulletSpinRate : m_fBulletSpinRate;
}

f32 Talmor_BulletCam_HitPhase_Circling::GetTimeScale() const
{
    // Until the hit is done in a last phase, the ordinary scale applies even inside the close-up
    // window.
    if (m_bLastPhase && m_bHitDone)
        return IsInCloseUp(m_fTime) ? m_fCloseUpTimeScale : m_fPostHitTimeScale;
    return m_fTimeScale;
}

void Talmor_BulletCam_HitPhase_Circling::GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                                                            f32& rfRadius) const
{
    if (!m_pxBulletCamera)
        return;
    const Kelto_Vector_3& xBullet = m_pxBulletCamera->GetBulletPosition();
    rxOrientation = m_pxBulletCamera->GetBulletOrientation();
    if (m_fTime < m_fImpactTime)
    {
        // The sphere opens as the bullet nears the impact point: 0.05 away its radius is 0.15, and
        // from 0.2 outwards it's 0. From the exit time on it stays at the exit point.
        const f32 d = (xBullet - DrawnBulletPoint(0.0f)).Magnitude();
        rfRadius = d < fCIRCLING_BULLET_RADIUS ? fCIRCLING_BULLET_RADIUS - d : 0.0f;
    }
    else
        rfRadius = fCIRCLING_BULLET_RADIUS;
    rxPosition = m_fTime < m_fExitTime ? xBullet : DrawnBulletPoint(m_fThroughDistance);
}

void Talmor_BulletCam_HitPhase_Circling::GetSecondaryDrawState(Kelto_Vector_3& rxPosition,
                                                               Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const
{
    if (!m_pxBulletCamera)
        return;
    rxOrientation = m_pxBulletCamera->GetBulletOrientation();
    if (m_pxBulletCamera->GetNumDamagedBodyParts() > 0)
    {
        rxPosition = m_pxBulletCamera->GetDamagedBodyPartPosition(0);
        rfRadius = GrowingInnerXRayRadius();
    }
    else
    {
        // With no damaged part the outputs still get values, and the radius of 0 leaves the sphere
        // without size.
        rxPosition = m_pxBulletCamera->GetBulletPosition();
        rfRadius = 0.0f;
    }
}
