/*
 * Carries one shot through several victims, giving each a segment with its own camera, time scales
 * and durations. InitialiseFromBlueprint fills the segments; IsValid picks the victims from the
 * path, lays their segments end to end and settles the bullet's run and the camera's swing in
 * each. Start opens segment 0, and Update moves m_uCurrentVictim on and rewrites the base class's
 * impact, exit and hit fields so that the same base Update serves the next victim. The getters
 * read the current segment, and the bullet's positions come from the static
 * Talmor_TrackingCameraPath.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_multivictim.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase_chase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"

namespace
{
constexpr f32 fMULTI_EPSILON = 0.00001f;
// A share of the bullet's run from start to end, not a length: over a run of 4 the route is
// sampled every 0.2.
constexpr f32 fMULTI_ROUTE_STEP = 0.05f;
constexpr f32 fMULTI_ROUTE_HALF_EXTENT = 0.08f;
constexpr f32 fMULTI_BULLET_RADIUS = 0.2f;

// The weight is clamped, so times outside the span hold the nearer end value.
f32 MultiLerp(f32 a, f32 b, f32 w) { return a + (b - a) * Kelto_Maths::ClampToRange(w, 0.0f, 1.0f); }
} // namespace

u32 Talmor_BulletCam_HitPhase_MultiVictim::SegmentParameterKey(u32 uSegment, const char* szName)
{
    char ac[8];
    // Segments are numbered from 1 in the keys, so segment 0 hashes "Victim.", then "01.", then
    // the name, each hash seeding the next.
    std::snprintf(ac, sizeof(ac), "%02u.", uSegment + 1);
    return Kelto_GetHashID_FromSeed(Kelto_GetHashID_FromSeed(Kelto_GetHashID("Victim."), ac), szName);
}

void Talmor_BulletCam_HitPhase_MultiVictim::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    Talmor_BulletCam_HitPhase::InitialiseFromBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    const Kelto_Blueprint& b = *pxBlueprint;
    const f32 r = Kelto_Maths::DegreesToRadians;
    // Has to run upwards: an inheriting segment copies values already settled for the one before,
    // so segment 2 can take segment 0's through segment 1. Camera, time scale and duration inherit
    // separately, and segment 0 reads its own values whatever its flags say.
    for (u32 q = 0; q < uMAX_VICTIMS; ++q)
    {
        Segment& S = m_axSegments[q];
        auto F = [&](const char* sz, f32 fDefault) { return b.GetBlueprintValueFloat(SegmentParameterKey(q, sz), fDefault); };
        auto B = [&](const char* sz, bool bDefault) { return b.GetBlueprintValueBool(SegmentParameterKey(q, sz), bDefault); };
        S.bInheritCamera = B("InheritCamera", q > 0);
        S.bInheritTimeScale = B("InheritTimeScale", q > 0);
        S.bInheritDuration = B("InheritDuration", q > 0);
        const Segment* pxPrevious = q > 0 ? &m_axSegments[q - 1] : nullptr;
        if (pxPrevious && S.bInheritCamera)
        {
            S.fAngleInitial = pxPrevious->fAngleInitial;
            S.fAngleFinal = pxPrevious->fAngleFinal;
            S.fOffsetInitial = pxPrevious->fOffsetInitial;
            S.fOffsetFinal = pxPrevious->fOffsetFinal;
            S.fFieldOfViewInitial = pxPrevious->fFieldOfViewInitial;
            S.fFieldOfViewFinal = pxPrevious->fFieldOfViewFinal;
            S.bLookAtBullet = pxPrevious->bLookAtBullet;
            S.bTrackBullet = pxPrevious->bTrackBullet;
        }
        else
        {
            S.fAngleInitial = F("Camera.Angle.Initial", 0.0f) * r;
            S.fAngleFinal = F("Camera.Angle.Final", 0.0f) * r;
            S.fOffsetInitial = F("Camera.Offset.Initial", 0.0f);
            S.fOffsetFinal = F("Camera.Offset.Final", 0.0f);
            S.fFieldOfViewInitial = F("Camera.FieldOfView.Initial", fDEFAULT_FIELD_OF_VIEW_DEGREES) * r;
            S.fFieldOfViewFinal = F("Camera.FieldOfView.Final", fDEFAULT_FIELD_OF_VIEW_DEGREES) * r;
            S.bLookAtBullet = B("Camera.LookAtBullet", true);
            S.bTrackBullet = B("Camera.TrackBullet", true);
        }
        if (pxPrevious && S.bInheritTimeScale)
        {
            S.fTimeScalePreHit = pxPrevious->fTimeScalePreHit;
            S.fTimeScaleInternal = pxPrevious->fTimeScaleInternal;
            S.fTimeScalePostExit = pxPrevious->fTimeScalePostExit;
        }
        else
        {
            S.fTimeScalePreHit = F("TimeScale.PreHit", 0.0f);
            S.fTimeScaleInternal = F("TimeScale.Internal", 0.0f);
            S.fTimeScalePostExit = F("TimeScale.PostExit", 0.0f);
        }
        if (pxPrevious && S.bInheritDuration)
        {
            S.fDuration = pxPrevious->fDuration;
            S.fImpactTime = pxPrevious->fImpactTime;
            S.fExitTime = pxPrevious->fExitTime;
        }
        else
        {
            // Impact and exit count from the segment's own start; Update adds m_afStartTime to
            // turn them into phase times.
            S.fDuration = F("Duration", 0.0f);
            S.fImpactTime = F("Duration.ImpactTime", 0.0f);
            S.fExitTime = F("Duration.ExitTime", 0.0f);
        }
    }
}

Kelto_Vector_3 Talmor_BulletCam_HitPhase_MultiVictim::CameraDirection(f32 fAngle, const Kelto_Vector_3& xShot) const
{
    Kelto_Matrix_3x3 M;
    Kelto_Matrix_3x3::FromDirection(M, xShot);
    // Angle 0 gives the local direction (0, 0, -1) and a quarter turn gives (-1, 0, 0), which M
    // then turns into the shot's frame. The local vector has length 1, so callers scale the result
    // by the camera offset.
    return Kelto_Vector_3(-std::sin(fAngle), 0.0f, -std::cos(fAngle)) * M;
}

bool Talmor_BulletCam_HitPhase_MultiVictim::IsTrackingRouteClear(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode,
                                                                 u32 uLastNode, u32 uVictim) const
{
    const Segment& S = m_axSegments[uVictim];
    const u32 uFrom = uVictim == 0 ? uFirstNode : m_auVictimNodes[uVictim - 1];
    const Talmor_BulletPathNode& rxHit = pxNodes[m_auVictimNodes[uVictim]];
    const f32 L = Talmor_BulletCam_TravelPhase_Chase::BuildBulletPath(pxNodes, uFrom, m_auVictimNodes[uVictim]);
    Kelto_Vector_3 xShot = pxNodes[uLastNode].m_xPosition - pxNodes[uFirstNode].m_xPosition;
    xShot.Normalise();
    const f32 s0 = m_afBulletStart[uVictim];
    // The camera's point for the bullet at an offset from the impact, at the matching segment time.
    auto CameraPoint = [&](f32 fOffset) {
        // Undoes the bullet's run-up in GetCameraState to find the time for an offset: with s0 at
        // -2 and the impact at 0.4, offset -1 gives 0.2. Without a run-up the impact time is used.
        const f32 t = s0 < -fMULTI_EPSILON ? S.fImpactTime * (fOffset - s0) / -s0 : S.fImpactTime;
        const f32 w = S.fDuration > fMULTI_EPSILON ? t / S.fDuration : 0.0f;
        const f32 a = MultiLerp(S.fAngleInitial, S.fAngleFinal, w);
        const f32 d = MultiLerp(S.fOffsetInitial, S.fOffsetFinal, w);
        return Talmor_TrackingCameraPath::GetPosition(false, L + fOffset) + CameraDirection(a, xShot) * d;
    };
    Talmor_BulletCam_World& rxWorld = Talmor_BulletCam_World::Get();
    Kelto_Vector_3 xPrevious = CameraPoint(s0);
    if (!SeesTargetBothWays(xPrevious, rxHit.m_xPosition, rxHit.m_uEntityGuid))
        return false;
    const s32 iIgnore = rxWorld.GetIgnoreHandle(rxHit.m_uEntityGuid);
    auto SweepClear = [&](const Kelto_Vector_3& xTo) {
        // Each call sweeps from where the last one stopped and then moves xPrevious on, so the
        // points must come in route order. A move of no length counts as clear, and the 1e-6
        // absorbs rounding in the distance.
        const Kelto_Vector_3 xMove = xTo - xPrevious;
        const f32 fLength = xMove.Magnitude();
        const bool bClear =
            fLength <= 0.0f || rxWorld.SweepDistance(xPrevious, xMove, fMULTI_ROUTE_HALF_EXTENT, iIgnore, true) >= fLength - 1e-6f;
        xPrevious = xTo;
        return bClear;
    };
    const f32 fStep = fMULTI_ROUTE_STEP * (m_afBulletEnd[uVictim] - s0);
    // A step near 0 would barely advance this loop, so it's skipped and the closing sweep covers
    // the run-up in one go. For a run from -2 to 2 the step is 0.2 and the samples go from -1.8 to
    // -0.2.
    if (fStep > fMULTI_EPSILON)
        for (f32 o = s0 + fStep; o < -fMULTI_EPSILON; o += fStep)
            if (!SweepClear(CameraPoint(o)))
                return false;
    // The last stretch reaches the victim at the impact.
    return SweepClear(CameraPoint(0.0f));
}

bool Talmor_BulletCam_HitPhase_MultiVictim::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode,
                                                    bool bSynchronised)
{
    m_uNumVictims = 0;
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    for (u32 u = uFirstNode + 1; u <= uLastNode && m_uNumVictims < uMAX_VICTIMS; ++u)
    {
        const Talmor_BulletPathNode& rx = pxNodes[u];
        if (rx.GetType() != Talmor_BulletPathNode::TYPE_HITENT)
            continue;
        // Only the first victim must be one the shot was aimed at.
        if (m_uNumVictims == 0 && !(rx.m_uTypeAndFlags & Talmor_BulletPathNode::FLAG_VICTIM))
            continue;
        if (!rxActors.IsPhysicalObject(rx.m_uEntityGuid))
            continue;
        m_auVictimNodes[m_uNumVictims++] = u;
    }
    if (m_uNumVictims == 0 || !m_pxBulletCamera)
        return false;

    f32 fTotal = 0.0f;
    for (u32 k = 0; k < m_uNumVictims; ++k)
    {
        // Durations of 1.0, 0.8 and 0.6 start the segments at 0, 1.0 and 1.8 and make a phase of
        // 2.4. The total goes into m_fDuration before the base IsValid is called.
        m_afStartTime[k] = fTotal;
        fTotal += m_axSegments[k].fDuration;
    }
    m_fDuration = fTotal;
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised))
        return false;

    const Segment& S0 = m_axSegments[0];
    // The first segment's sign gives the side, with the final angle deciding when the initial one
    // is 0. The segments flip together, so they keep their sides relative to each other.
    const bool bNegative = S0.fAngleInitial < 0.0f || (S0.fAngleInitial == 0.0f && S0.fAngleFinal < 0.0f);
    if (bNegative != m_pxBulletCamera->IsMirrored())
        for (Segment& S : m_axSegments)
        {
            S.fAngleInitial = -S.fAngleInitial;
            S.fAngleFinal = -S.fAngleFinal;
        }

    m_afBulletStart[0] = m_fBulletInitialImpactOffset;
    m_afBulletEnd[0] = m_fBulletFinalImpactOffset;
    const f32 h = m_fBulletFinalImpactOffset - m_fBulletInitialImpactOffset;
    for (u32 k = 1; k < m_uNumVictims; ++k)
    {
        const f32 g = (pxNodes[m_auVictimNodes[k]].m_xPosition - pxNodes[m_auVictimNodes[k - 1]].m_xPosition).Magnitude();
        // The bullet reaches the next victim before the previous one's shot would end.
        if (g < h)
            m_afBulletEnd[k - 1] *= g / h;
        // The previous end and this start are one point measured from two victims. With offsets -2
        // to 2 and a gap of 3, the previous end shrinks to 2 * 3 / 4 = 1.5 and this start is 1.5 -
        // 3 = -1.5. A gap of 5 leaves the end at 2 and starts this run-up at -3.
        m_afBulletStart[k] = m_afBulletEnd[k - 1] - g;
        m_afBulletEnd[k] = m_fBulletFinalImpactOffset;
        // The bullet must start before the victim and end beyond it. Written as negated
        // comparisons, the tests also turn down NaN.
        if (!(m_afBulletStart[k] < -fMULTI_EPSILON) || !(m_afBulletEnd[k] > fMULTI_EPSILON))
            return false;
    }

    for (u32 k = 0; k < m_uNumVictims; ++k)
    {
        Segment& S = m_axSegments[k];
        // The route test reads the bullet offsets, so it has to follow the loop above.
        if (S.bTrackBullet && !IsTrackingRouteClear(pxNodes, uFirstNode, uLastNode, k))
        {
            S.bTrackBullet = false;
            // Otherwise Update could copy the previous victim's look point, and this segment would
            // swing round that instead of a point of its own.
            S.bInheritCamera = false;
        }
        if (S.bTrackBullet)
            continue;
        // Round the victim instead, on the widest clear arc of the swing.
        const Talmor_BulletPathNode& rxHit = pxNodes[m_auVictimNodes[k]];
        Kelto_Vector_3 xShot = pxNodes[uLastNode].m_xPosition - pxNodes[uFirstNode].m_xPosition;
        xShot.Normalise();
        const f32 fSpan = std::fabs(S.fAngleFinal - S.fAngleInitial);
        const bool bPositive = S.fAngleFinal > S.fAngleInitial;
        Talmor_RotatingCameraAnalyser::Analyse(rxHit.m_xPosition, CameraDirection(S.fAngleInitial, xShot), fSpan,
                                               S.fOffsetInitial, S.fOffsetFinal, rxHit.m_uEntityGuid, bPositive,
                                               !bPositive);
        const Talmor_RotatingCameraAnalyser::ClearRange* pxRange = Talmor_RotatingCameraAnalyser::GetLargestRange();
        if (!pxRange)
        {
            Talmor_RotatingCameraAnalyser::Clear();
            return false;
        }
        // The range is progress along the swing, whichever way it turns.
        const f32 fSign = bPositive ? 1.0f : -1.0f;
        const f32 fStart = pxRange->fStartAngle, fEnd = pxRange->fEndAngle;
        const f32 fInitial = S.fAngleInitial;
        // Both ends are measured from the old initial angle, hence the copy. A swing from 0.2 to
        // 1.2 with clear progress 0.3 to 0.8 becomes 0.5 to 1.0, and one from 1.2 to 0.2 becomes
        // 0.9 to 0.4. Offsets 4 to 2 are cut likewise to 3.4 and 2.4.
        S.fAngleFinal = fInitial + fSign * fEnd;
        S.fAngleInitial = fInitial + fSign * fStart;
        if (fSpan > fMULTI_EPSILON)
        {
            const f32 oi = S.fOffsetInitial, of = S.fOffsetFinal;
            S.fOffsetFinal = oi + (of - oi) * fEnd / fSpan;
            S.fOffsetInitial = oi + fStart / fSpan * (of - oi);
        }
        Talmor_RotatingCameraAnalyser::Clear();
    }
    return true;
}

void Talmor_BulletCam_HitPhase_MultiVictim::Start()
{
    m_uCurrentVictim = 0;
    m_fXRayFade = 1.0f;
    // Segment 0 starts at phase time 0, so its times go into the base fields unchanged, and before
    // the base Start runs.
    m_fImpactTime = m_axSegments[0].fImpactTime;
    m_fExitTime = m_axSegments[0].fExitTime;
    Talmor_BulletCam_HitPhase::Start();
    ComputeBulletLineAndEffectTimes();
    // Copied back so that GetCameraState and GetTimeScale, which read the segment, use the exit
    // time the base class ended up with.
    m_axSegments[0].fExitTime = m_fExitTime;
    if (!m_pxBulletCamera)
        return;
    m_axLookPoint[0] = m_axSegments[0].bLookAtBullet ? m_pxBulletCamera->GetBulletPosition()
                                                      : m_pxBulletCamera->GetSegmentEnd();
    m_xBulletDirection = m_pxBulletCamera->GetSegmentDirection();
}

bool Talmor_BulletCam_HitPhase_MultiVictim::Update(f32& rfDt)
{
    // Looks ahead to the time this frame would reach, so the switch comes before the base Update:
    // at 0.99 with a step of 0.03, a segment starting at 1.0 opens now. At most one victim is
    // passed per call.
    if (m_pxBulletCamera && m_uCurrentVictim + 1 < m_uNumVictims && m_afStartTime[m_uCurrentVictim + 1] < m_fTime + rfDt)
    {
        Talmor_Bullet_Camera& rxCamera = *m_pxBulletCamera;
        const u32 k = ++m_uCurrentVictim;
        Segment& S = m_axSegments[k];
        rxCamera.SetVictimFromCursor();
        // The base fields are in phase time, so a segment starting at 1.0 with its impact at 0.3
        // is hit at 1.3. m_bHitDone is cleared because this victim's hit is still to come.
        m_fImpactTime = m_afStartTime[k] + S.fImpactTime;
        m_fExitTime = m_afStartTime[k] + S.fExitTime;
        m_bHitDone = false;
        m_uHitNode = rxCamera.GetPathCursor();
        Kelto_Vector_3 xExit;
        const bool bExit = rxCamera.FindVictimExit(m_uHitNode, xExit);
        if (bExit)
            m_fThroughDistance = (xExit - rxCamera.GetSegmentEnd()).Magnitude();
        else
        {
            // Without an exit the inner stage has no length. The base field and the segment must
            // both say so; GetTimeScale then goes straight from the pre-hit scale to the post-exit
            // one.
            m_fThroughDistance = 0.0f;
            m_fExitTime = m_fImpactTime;
            S.fExitTime = S.fImpactTime;
        }
        if (S.bInheritCamera && S.bLookAtBullet)
            m_axLookPoint[k] = m_axLookPoint[k - 1];
        else
            m_axLookPoint[k] = S.bLookAtBullet ? rxCamera.GetBulletPosition() : (bExit ? xExit : rxCamera.GetSegmentEnd());
        // Clearing the flag means the skin is removed once, and UsesVignette answers false from
        // then on.
        if (m_bUseVignette)
        {
            rxCamera.RemoveInternalsSkin();
            m_bUseVignette = false;
        }
        // The new victim's effects start at its own impact.
        m_uNextVictimEffect = 0;
        for (f32& rf : m_afVictimEffectTimes)
            rf = m_fImpactTime;
    }
    if (m_uCurrentVictim > 0)
    {
        Talmor_Bullet_Camera_Services& rxServices = Talmor_Bullet_Camera::GetServices();
        // Paused, the spheres hold their size.
        if (rxServices.GetGameTimeScale() > 0.0f)
            m_fXRayFade = Kelto_Maths::Max(0.0f, m_fXRayFade - rxServices.GetRealFrameTime());
    }
    return Talmor_BulletCam_HitPhase::Update(rfDt);
}

void Talmor_BulletCam_HitPhase_MultiVictim::OnBulletHit()
{
    // Only the first victim's point is stored, because GetBulletDrawState keeps using it while
    // later victims are hit.
    if (m_uCurrentVictim == 0 && m_pxBulletCamera)
        m_xFirstExitPoint = Talmor_TrackingCameraPath::GetPosition(false, m_pxBulletCamera->GetPathLength() + m_afBulletEnd[0]);
}

f32 Talmor_BulletCam_HitPhase_MultiVictim::SegmentTime() const { return m_fTime - m_afStartTime[m_uCurrentVictim]; }

void Talmor_BulletCam_HitPhase_MultiVictim::GetCameraState(Kelto_Vector_3& rxBulletPosition,
                                                           Kelto_Vector_3& rxCameraPosition,
                                                           Kelto_Matrix_3x3& rxCameraOrientation)
{
    if (!m_pxBulletCamera)
        return;
    const u32 k = m_uCurrentVictim;
    const Segment& S = m_axSegments[k];
    const f32 s = SegmentTime();
    if (m_pxBulletCamera->HasBulletModel())
    {
        const f32 L = m_pxBulletCamera->GetPathLength();
        f32 fDistance;
        // m_afBulletStart is negative, so the bullet closes in on L: with L at 10, a start of -2
        // and half the run-up gone, it's at 9.
        if (s < S.fImpactTime)
            fDistance = S.fImpactTime > fMULTI_EPSILON ? L + (1.0f - s / S.fImpactTime) * m_afBulletStart[k] : L;
        else if (s < S.fExitTime)
            fDistance = S.fExitTime - S.fImpactTime > fMULTI_EPSILON
                            ? (s - S.fImpactTime) / (S.fExitTime - S.fImpactTime) * m_fThroughDistance
                            : 0.0f;
        else
            fDistance = S.fDuration - S.fExitTime > fMULTI_EPSILON
                            ? MultiLerp(m_fThroughDistance, m_afBulletEnd[k], (s - S.fExitTime) / (S.fDuration - S.fExitTime))
                            : m_afBulletEnd[k];
        rxBulletPosition = Talmor_TrackingCameraPath::GetPosition(false, fDistance);
    }
    else
        rxBulletPosition = m_pxBulletCamera->GetBulletPosition();
    const f32 w = S.fDuration > fMULTI_EPSILON ? s / S.fDuration : 0.0f;
    const f32 fAngle = MultiLerp(S.fAngleInitial, S.fAngleFinal, w);
    const f32 fDistance = MultiLerp(S.fOffsetInitial, S.fOffsetFinal, w);
    // Tracking and looking are separate choices. Without tracking the camera swings round the
    // stored look point, yet it may still turn to follow the bullet.
    const Kelto_Vector_3 xBase = S.bTrackBullet ? rxBulletPosition : m_axLookPoint[k];
    rxCameraPosition = xBase + CameraDirection(fAngle, m_xBulletDirection) * fDistance;
    const Kelto_Vector_3 xLook = S.bLookAtBullet ? rxBulletPosition : m_axLookPoint[k];
    Kelto_Matrix_3x3::FromDirection(rxCameraOrientation, xLook - rxCameraPosition);
}

f32 Talmor_BulletCam_HitPhase_MultiVictim::GetTimeScale() const
{
    const Segment& S = m_axSegments[m_uCurrentVictim];
    const f32 s = SegmentTime();
    if (s < S.fImpactTime)
        return S.fTimeScalePreHit;
    return s < S.fExitTime ? S.fTimeScaleInternal : S.fTimeScalePostExit;
}

f32 Talmor_BulletCam_HitPhase_MultiVictim::GetFieldOfView() const
{
    const Segment& S = m_axSegments[m_uCurrentVictim];
    // A segment without length stays at its first field of view.
    if (S.fDuration <= fMULTI_EPSILON)
        return S.fFieldOfViewInitial;
    // A segment of 0.8 going from 60 to 40 degrees is at 55 when 0.2 of it has passed.
    return MultiLerp(S.fFieldOfViewInitial, S.fFieldOfViewFinal, SegmentTime() / S.fDuration);
}

void Talmor_BulletCam_HitPhase_MultiVictim::GetBulletDrawState(Kelto_Vector_3& rxPosition,
                                                               Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const
{
    if (!m_pxBulletCamera)
        return;
    rxOrientation = m_pxBulletCamera->GetBulletOrientation();
    rfRadius = fMULTI_BULLET_RADIUS * m_fXRayFade;
    // The victim index is needed because m_fExitTime moves on with each victim; the time test
    // alone would send the sphere back to the bullet after a switch.
    rxPosition = m_uCurrentVictim > 0 || m_fTime >= m_fExitTime ? m_xFirstExitPoint : m_pxBulletCamera->GetBulletPosition();
}

void Talmor_BulletCam_HitPhase_MultiVictim::GetSecondaryDrawState(Kelto_Vector_3& rxPosition,
                                                                  Kelto_Matrix_3x3& rxOrientation, f32& rfRadius) const
{
    if (!m_pxBulletCamera)
        return;
    rxOrientation = m_pxBulletCamera->GetBulletOrientation();
    if (m_pxBulletCamera->GetNumDamagedBodyParts() > 0)
    {
        rxPosition = m_pxBulletCamera->GetDamagedBodyPartPosition(0);
        // GrowingInnerXRayRadius works from the impact and exit times, which by then belong to a
        // later victim, so the sphere would start growing again. The fixed radius avoids that and
        // leaves only the fade to shrink it.
        rfRadius = (m_uCurrentVictim > 0 ? fINNER_XRAY_RADIUS : GrowingInnerXRayRadius()) * m_fXRayFade;
    }
    else
    {
        rxPosition = m_pxBulletCamera->GetBulletPosition();
        rfRadius = 0.0f;
    }
}

bool Talmor_BulletCam_HitPhase_MultiVictim::HasReachedImpact() const
{
    // m_fImpactTime jumps ahead with each new victim, so without the index test this would turn
    // false again between hits.
    return m_uCurrentVictim > 0 || m_fTime >= m_fImpactTime;
}
