/*
 * Moves the bullet along the current path segment in two legs, before and after the impact, and
 * places a camera beside the victim to watch it. Settings are read first, Link then trims the
 * bullet's distances against the neighbouring phases, and IsValid may pull the camera offsets in.
 * Start samples the points that GetCameraState works from, so it has to run before the camera is
 * asked for. The impact flag ties the rest together: Update sets it as it moves the camera on to
 * the next segment, and from then on distances count from the impact.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"

namespace
{
f32 TravelLerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }
} // namespace

void Talmor_BulletCam_TravelPhase::Initialise(const Kelto_Blueprint*, const Kelto_Blueprint* pxTravel,
                                              const Kelto_Blueprint* pxHit)
{
    // Called before the null test because it checks for null itself and still has to run the base
    // step and the side match.
    InitialiseFromBlueprint(pxTravel);
    if (!pxTravel)
        return;
    // The sound is timed to the hit when a hit phase follows, else to the phase alone.
    if (pxHit)
    {
        m_uTravelSound = pxTravel->GetBlueprintValueHash(Kelto_GetHashID("Sound.Travel"), 0);
        m_fTravelSoundTime = pxTravel->GetBlueprintValueFloat(uPARAM_TRAVEL_SOUND_TIME_BEFORE_HIT, 0.0f);
    }
    else
    {
        m_uTravelSound = pxTravel->GetBlueprintValueHash(uPARAM_TRAVEL_SOUND_ALONE, 0);
        m_fTravelSoundTime = pxTravel->GetBlueprintValueFloat(uPARAM_TRAVEL_SOUND_TIME_ALONE, 0.0f);
    }
}

void Talmor_BulletCam_TravelPhase::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    // Without a blueprint the fields keep the values they already have.
    if (pxBlueprint)
    {
        m_fImpactTime = pxBlueprint->GetBlueprintValueFloat(Kelto_GetHashID("Duration.ImpactTime"), 0.0f);
        m_fPostHitTimeScale = pxBlueprint->GetBlueprintValueFloat(Kelto_GetHashID("TimeScale.PostHit"), 0.0f);
        m_fBulletStartDistance = pxBlueprint->GetBlueprintValueFloat(uPARAM_BULLET_START_DISTANCE, 0.0f);
        m_fBulletEndOffset = pxBlueprint->GetBlueprintValueFloat(uPARAM_BULLET_END_OFFSET, 0.0f);
    }
    Talmor_BulletCam_Phase::InitialiseFromBlueprint(pxBlueprint);
    // GetEndSide and Mirror are virtual and read the derived class's offsets or angles, so a
    // derived class must fill those before calling this. With a side offset of -0.5 the end side
    // is true; if the camera is not mirrored, the offset becomes 0.5 and the sides agree.
    if (m_pxBulletCamera && GetEndSide() != m_pxBulletCamera->IsMirrored())
        Mirror();
}

void Talmor_BulletCam_TravelPhase::Link(Talmor_BulletCam_Phase* pxPrevious, Talmor_BulletCam_Phase* pxNext)
{
    // The bullet may not start behind the point where the previous phase left it: 3 from there
    // against 1 here gives 3.
    if (pxPrevious)
        m_fBulletStartDistance = Kelto_Maths::Max(pxPrevious->GetBulletEndDistance(), m_fBulletStartDistance);
    m_bFirstPhase = pxPrevious == nullptr;
    // The bullet stops where the next phase picks it up: an offset of 0.5 against a next start of
    // -2 becomes -2. Both tests below depend on this trimmed value.
    if (pxNext)
        m_fBulletEndOffset = Kelto_Maths::Min(pxNext->GetBulletStartDistance(), m_fBulletEndOffset);
    m_bLastPhaseThroughImpact = pxNext == nullptr && m_fBulletEndOffset >= 0.0f;
    // Ending short of the victim, the phase stops at the impact and the hit phase shows it.
    if (m_fBulletEndOffset < 0.0f)
        m_fDuration = m_fImpactTime;
}

void Talmor_BulletCam_TravelPhase::Start()
{
    Talmor_BulletCam_Phase::Start();
    // Update handles the hit once for each Start, and GetBulletDistance measures along the
    // incoming segment until then.
    m_bImpactDone = false;
    // No start phase holds the firer.
    if (m_bFirstPhase && m_pxBulletCamera)
        Talmor_BulletCam_Actors::Get().ReleaseFromBulletCamera(m_pxBulletCamera->GetFirerGuid());
}

bool Talmor_BulletCam_TravelPhase::Update(f32& rfDt)
{
    // Kept from before the base advances the time, so that the sound test below can see the
    // interval this update covers.
    const f32 fPrevious = m_fTime;
    const bool bResult = Talmor_BulletCam_Phase::Update(rfDt);
    // The !bResult case covers a phase that ends before its time reaches the impact time, so the
    // hit is still handled. A negative end offset leaves the hit to a later phase.
    if (m_pxBulletCamera && !m_bImpactDone && (m_fTime >= m_fImpactTime || !bResult) && m_fBulletEndOffset >= 0.0f)
    {
        // Read once, ahead of ReachSegmentEnd, so that the hit, the exit and the animation all
        // concern the same path node.
        const u32 uCursor = m_pxBulletCamera->GetPathCursor();
        m_pxBulletCamera->TriggerVictimHit(uCursor);
        m_pxBulletCamera->TriggerVictimExit(uCursor);
        m_pxBulletCamera->ActivateVictimAnimation(uCursor);
        // The next segment starts at the impact point: distance 0 is the impact from here on.
        m_pxBulletCamera->ReachSegmentEnd();
        // Must change together with ReachSegmentEnd: the flag makes GetBulletDistance count from
        // the impact, which is right only on the new segment.
        m_bImpactDone = true;
    }
    // Open at the start and closed at the end, so the sound starts once: for a sound time of 0.5,
    // the step from 0.48 to 0.52 plays it and the next, from 0.52, does not.
    if (m_pxBulletCamera && fPrevious < m_fTravelSoundTime && m_fTravelSoundTime <= m_fTime)
        m_pxBulletCamera->PlayTravelLoopSound(m_uTravelSound);
    return bResult;
}

f32 Talmor_BulletCam_TravelPhase::GetTimeScale() const
{
    // The post-hit scale applies just when this phase itself shows what follows the impact;
    // otherwise the phase's own scale holds throughout.
    return m_bLastPhaseThroughImpact && m_bImpactDone ? m_fPostHitTimeScale : m_fTimeScale;
}

u32 Talmor_BulletCam_TravelPhase::FindVictimHitNode(const Talmor_BulletPathNode* pxNodes, u32 uFirst, u32 uLast)
{
    // The search begins after uFirst, so a hit is at least one node on; callers detect a miss by a
    // result above uLast.
    for (u32 u = uFirst + 1; u <= uLast; ++u)
        if (pxNodes[u].GetType() == Talmor_BulletPathNode::TYPE_HITENT &&
            (pxNodes[u].m_uTypeAndFlags & Talmor_BulletPathNode::FLAG_VICTIM))
            return u;
    return uLast + 1;
}

f32 Talmor_BulletCam_TravelPhase::GetBulletDistance() const
{
    if (!m_bImpactDone)
    {
        // Before the impact the bullet runs from its start distance to the segment's end, or short
        // of it for a negative offset. With a length of 100, a start of 2 and an offset of 1, the
        // end is 100 and half the impact time gives 51; an offset of -5 makes the end 95.
        const f32 L = m_pxBulletCamera ? m_pxBulletCamera->GetPathLength() : 0.0f;
        const f32 fEnd = Kelto_Maths::Min(L, L + m_fBulletEndOffset);
        // An impact time of about zero would divide by nothing, so the bullet is put straight at
        // its end.
        if (m_fImpactTime > 0.00001f)
            return m_fBulletStartDistance + (fEnd - m_fBulletStartDistance) * m_fTime / m_fImpactTime;
        return fEnd;
    }
    // After the impact the remaining time carries the bullet from 0 to the end offset: with the
    // impact at 0.5, a duration of 1.5 and an offset of 2, time 1.0 gives 1.
    const f32 fSpan = m_fDuration - m_fImpactTime;
    if (fSpan > 0.00001f)
        return m_fBulletEndOffset * (m_fTime - m_fImpactTime) / fSpan;
    return m_fBulletEndOffset;
}

void Talmor_BulletCam_TravelPhase_VictimView::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    if (pxBlueprint)
    {
        const Kelto_Blueprint& b = *pxBlueprint;
        m_uFirerTargetNode = b.GetBlueprintValueHash(Kelto_GetHashID("Camera.Target.Firer"), 0);
        m_uVictimTargetNode = b.GetBlueprintValueHash(Kelto_GetHashID("Camera.Target.Victim"), 0);
        m_fLookAtFractionInitial = b.GetBlueprintValueFloat(uPARAM_LOOK_AT_FRACTION_INITIAL, 0.0f);
        m_fLookAtFractionFinal = b.GetBlueprintValueFloat(uPARAM_LOOK_AT_FRACTION_FINAL, 0.0f);
        m_uPivotNode = b.GetBlueprintValueHash(uPARAM_PIVOT_NODE, 0);
        m_fSideOffsetInitial = b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.SideOffset.Initial"), 0.0f);
        m_fSideOffsetFinal = b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.SideOffset.Final"), 0.0f);
        m_fMaxLineLength = b.GetBlueprintValueFloat(uPARAM_MAX_LINE_LENGTH, 0.0f);
        m_fNearFieldOfView =
            b.GetBlueprintValueFloat(uPARAM_NEAR_FIELD_OF_VIEW, fDEFAULT_FIELD_OF_VIEW_DEGREES) * Kelto_Maths::DegreesToRadians;
        m_fMinLineLength = b.GetBlueprintValueFloat(uPARAM_MIN_LINE_LENGTH, 0.0f);
    }
    // Comes last because the base compares the end side with the camera's and may mirror the side
    // offsets read above.
    Talmor_BulletCam_TravelPhase::InitialiseFromBlueprint(pxBlueprint);
}

void Talmor_BulletCam_TravelPhase_VictimView::Start()
{
    Talmor_BulletCam_TravelPhase::Start();
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    const u32 uFirer = m_pxBulletCamera ? m_pxBulletCamera->GetFirerGuid() : Talmor_Bullet_Camera::uNONE;
    const u32 uVictim = m_pxBulletCamera ? m_pxBulletCamera->GetVictimGuid() : Talmor_Bullet_Camera::uNONE;
    // The segment's ends stand in for nodes that cannot be found, so the camera still has a line
    // to look along.
    const Kelto_Vector_3 xStart = m_pxBulletCamera ? m_pxBulletCamera->GetSegmentStart() : Kelto_Vector_3(0, 0, 0);
    const Kelto_Vector_3 xImpact = m_pxBulletCamera ? m_pxBulletCamera->GetSegmentEnd() : Kelto_Vector_3(0, 0, 0);
    Kelto_Matrix_3x3 xUnused;
    // The three points are sampled here and held for the whole phase; later movement of the nodes
    // does not shake the camera.
    if (!rxActors.IsActor(uFirer) || !rxActors.GetNodeTransform(uFirer, m_uFirerTargetNode, m_xFirerTargetPoint, xUnused))
        m_xFirerTargetPoint = xStart;
    const bool bVictim = rxActors.IsPhysicalObject(uVictim);
    if (!bVictim || !rxActors.GetNodeTransform(uVictim, m_uVictimTargetNode, m_xVictimTargetPoint, xUnused))
        m_xVictimTargetPoint = xImpact;
    if (!bVictim || !rxActors.GetNodeTransform(uVictim, m_uPivotNode, m_xPivotPoint, xUnused))
        m_xPivotPoint = xImpact;
    // The shorter the line between the targets, the closer the starting view is to the near field
    // of view. With limits of 5 and 25, a distance of 10 gives f = 0.25, a quarter of the way to
    // the initial field of view.
    const f32 d = Kelto_Maths::ClampToRange((m_xFirerTargetPoint - m_xVictimTargetPoint).Magnitude(), m_fMinLineLength,
                                            m_fMaxLineLength);
    // Limits that leave no range, such as both at 0, would divide by zero; f = 1 then uses the
    // initial field of view as it is.
    const f32 f = m_fMaxLineLength > m_fMinLineLength ? (d - m_fMinLineLength) / (m_fMaxLineLength - m_fMinLineLength)
                                                      : 1.0f;
    m_fStartFieldOfView = TravelLerp(m_fNearFieldOfView, m_fFieldOfViewInitial, f);
}

f32 Talmor_BulletCam_TravelPhase_VictimView::GetFieldOfView() const
{
    if (m_fDuration > 0.00001f)
        return TravelLerp(m_fStartFieldOfView, m_fFieldOfViewFinal, m_fTime / m_fDuration);
    return m_fStartFieldOfView;
}

bool Talmor_BulletCam_TravelPhase_VictimView::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode,
                                                      u32 uLastNode, bool bSynchronised)
{
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised) || !pxNodes ||
        !m_pxBulletCamera)
        return false;
    // The victim comes from the path nodes under test, whereas Start asks the camera for it.
    const u32 uTarget = FindVictimHitNode(pxNodes, uFirstNode, uLastNode);
    if (uTarget > uLastNode)
        return false;
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    const u32 uFirer = m_pxBulletCamera->GetFirerGuid();
    const u32 uVictim = pxNodes[uTarget].m_uEntityGuid;
    if (!rxActors.IsActor(uFirer) || !rxActors.IsPhysicalObject(uVictim))
        return false;
    Kelto_Vector_3 q, r, s;
    Kelto_Matrix_3x3 xUnused;
    // Stricter than Start: a missing node rejects the phase here instead of falling back to a
    // segment end.
    if (!rxActors.GetNodeTransform(uFirer, m_uFirerTargetNode, q, xUnused) ||
        !rxActors.GetNodeTransform(uVictim, m_uVictimTargetNode, r, xUnused) ||
        !rxActors.GetNodeTransform(uVictim, m_uPivotNode, s, xUnused))
        return false;
    Kelto_Vector_3 xLine = q - r;
    if (xLine.MagnitudeSquared() < 0.000001f)
        return false;
    xLine.Normalise();
    Kelto_Matrix_3x3 M;
    Kelto_Matrix_3x3::FromDirection(M, xLine);
    // Side and camera offsets are local to the line from victim to firer; multiplying the row
    // vector by M turns them into world space, as GetCameraState does.
    const Kelto_Vector_3 p0 = s + Kelto_Vector_3(m_fSideOffsetInitial, 0.0f, m_fCameraOffsetInitial) * M;
    const Kelto_Vector_3 p1 = s + Kelto_Vector_3(m_fSideOffsetFinal, 0.0f, m_fCameraOffsetFinal) * M;
    Kelto_Vector_3 xFrom, xTo;
    if (!ClipCameraPathToClearance(p0, p1, r, uVictim, xFrom, xTo))
        return false;
    // A clipped end is written back into the settings, so the later camera path is the cleared
    // one. An end that did not move keeps its exact offsets, free of rounding from the trip
    // through M.
    if ((xFrom - p0).MagnitudeSquared() >= 0.000001f)
    {
        // With the vector on the right, the rotation is undone, giving local offsets again. The y
        // part is dropped because the path has no height offset.
        const Kelto_Vector_3 v = M * (xFrom - s);
        m_fSideOffsetInitial = v.x;
        m_fCameraOffsetInitial = v.z;
    }
    if ((xTo - p1).MagnitudeSquared() >= 0.000001f)
    {
        const Kelto_Vector_3 v = M * (xTo - s);
        m_fSideOffsetFinal = v.x;
        m_fCameraOffsetFinal = v.z;
    }
    return true;
}

void Talmor_BulletCam_TravelPhase_VictimView::GetCameraState(Kelto_Vector_3& rxBulletPosition,
                                                             Kelto_Vector_3& rxCameraPosition,
                                                             Kelto_Matrix_3x3& rxCameraOrientation)
{
    // False selects the bullet's track, true the camera's.
    rxBulletPosition = Talmor_TrackingCameraPath::GetPosition(false, GetBulletDistance());
    Kelto_Vector_3 xLine = m_xFirerTargetPoint - m_xVictimTargetPoint;
    // Firer and victim at one point: look along +z rather than along nothing.
    if (xLine.MagnitudeSquared() < 0.000001f)
        xLine.z = 1.0f;
    else
        xLine.Normalise();
    Kelto_Matrix_3x3 M;
    Kelto_Matrix_3x3::FromDirection(M, xLine);
    // A phase without duration shows its final placement.
    const f32 t = m_fDuration > 0.00001f ? m_fTime / m_fDuration : 1.0f;
    rxCameraPosition =
        m_xPivotPoint + Kelto_Vector_3(TravelLerp(m_fSideOffsetInitial, m_fSideOffsetFinal, t), 0.0f,
                                       TravelLerp(m_fCameraOffsetInitial, m_fCameraOffsetFinal, t)) *
                            M;
    // Fraction 0 looks at the firer's point and 1 at the victim's; 0.25 looks a quarter of the way
    // from firer to victim.
    const Kelto_Vector_3 xLook =
        m_xFirerTargetPoint +
        (m_xVictimTargetPoint - m_xFirerTargetPoint) * TravelLerp(m_fLookAtFractionInitial, m_fLookAtFractionFinal, t);
    Kelto_Matrix_3x3::FromDirection(rxCameraOrientation, xLook - rxCameraPosition);
}

void Talmor_BulletCam_TravelPhase_VictimView::Mirror()
{
    // Both ends flip together, so a path that crosses the line still crosses it; the offsets along
    // the line have no side and stay.
    m_fSideOffsetInitial = -m_fSideOffsetInitial;
    m_fSideOffsetFinal = -m_fSideOffsetFinal;
}
