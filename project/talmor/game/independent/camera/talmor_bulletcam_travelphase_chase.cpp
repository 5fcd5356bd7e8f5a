/*
 * Flies the camera with the bullet on a track of distance and angle ranges, swinging from side to
 * side as often as the settings ask. IsValid adjusts the impact time, scans the track for
 * obstacles, straightens the blocked parts and measures the longest clear run. Start then lays the
 * same track over the camera's real segment, and GetCameraState follows it until the clear run
 * ends. The tracking path is static and shared, so whoever builds last decides what is read: Start
 * has to come after IsValid and before the first GetCameraState.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase_chase.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"

namespace
{
using ChasePath = Talmor_TrackingCameraPath;

constexpr f32 fCHASE_SCAN_PROBE_HALF_EXTENT = 0.08f;
// A fraction of the travel, not a length: a travel of 40 is scanned in steps of 2.
constexpr f32 fCHASE_SCAN_STEP = 0.05f;

// The chase's own bullet path while it validates: the tracking path only points at it, so it
// lives as long as the program.
Kelto_Spline& ChaseBulletSpline()
{
    // One spline serves all chases, so each BuildBulletPath replaces the path of the one before.
    static Kelto_Spline s_x;
    return s_x;
}

f32 ChaseSign(f32 f) { return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f); }
} // namespace

void Talmor_BulletCam_TravelPhase_Chase::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    if (pxBlueprint)
    {
        const Kelto_Blueprint& b = *pxBlueprint;
        m_fAngleInitial = b.GetBlueprintValueFloat(uPARAM_ANGLE_INITIAL, 0.0f) * Kelto_Maths::DegreesToRadians;
        m_fAngleFinal = b.GetBlueprintValueFloat(uPARAM_ANGLE_FINAL, 0.0f) * Kelto_Maths::DegreesToRadians;
        m_fSideSwitchAngle = b.GetBlueprintValueFloat(uPARAM_SIDE_SWITCH_ANGLE, 0.0f) * Kelto_Maths::DegreesToRadians;
        m_iNumSideSwitches = b.GetBlueprintValueInt(uPARAM_NUM_SIDE_SWITCHES, 0);
        KELTO_ASSERT((m_iNumSideSwitches >= 0) && (m_iNumSideSwitches <= MAX_SIDE_SWITCHES),
                     "(m_iNumSideSwitches >= 0) && (m_iNumSideSwitches <= MAX_SIDE_SWITCHES)");
        // Still bounds the count where the assert does not stop the program; the count decides how
        // far m_abSegmentBlocked is indexed, up to the count plus one.
        m_iNumSideSwitches = Kelto_Maths::ClampToRange<int>(m_iNumSideSwitches, 0, MAX_SIDE_SWITCHES);
        // By default no loss is tolerated: once an obstacle has been found, the straightened route
        // must be clear from end to end.
        m_fMinClearTravelFraction = b.GetBlueprintValueFloat(uPARAM_MIN_CLEAR_TRAVEL_FRACTION, 1.0f);
        m_uCollisionSound = b.GetBlueprintValueHash(uPARAM_COLLISION_SOUND, 0);
        m_fCollisionProbeSize = b.GetBlueprintValueFloat(uPARAM_COLLISION_PROBE_SIZE, 1.0f);
        m_fBulletSpeedMin = b.GetBlueprintValueFloat(Kelto_GetHashID("Bullet.Speed.Min"), 0.1f);
        m_fBulletSpeedMax = b.GetBlueprintValueFloat(Kelto_GetHashID("Bullet.Speed.Max"), 1e30f);
        m_bLookAtBulletAfterImpact = b.GetBlueprintValueBool(uPARAM_LOOK_AT_BULLET_AFTER_IMPACT, true);
        m_bNoClearanceCheck = b.GetBlueprintValueBool(uPARAM_NO_CLEARANCE_CHECK, false);
    }
    // Last, because the base's side match reads and may negate the angles set above.
    Talmor_BulletCam_TravelPhase::InitialiseFromBlueprint(pxBlueprint);
}

void Talmor_BulletCam_TravelPhase_Chase::Mirror()
{
    // The switch angle is left alone: BuildCameraTracks takes its sign from the initial angle, so
    // the swings are mirrored too.
    m_fAngleInitial = -m_fAngleInitial;
    m_fAngleFinal = -m_fAngleFinal;
}

// The side of the path an angle puts the camera on; none when it is straight behind or in front of
// the bullet.
bool Talmor_BulletCam_TravelPhase_Chase::HasSide(f32 fAngle, bool& rbSide) const
{
    // A positive final camera offset puts the camera at the opposite end, so half a turn is added
    // and the sides swap: 30 degrees gives false, but with a positive offset it becomes -150 and
    // gives true. Near zero in b or c means the camera is in line with the path; rbSide is then
    // written but has no meaning.
    const f32 b = WrapAngle(fAngle + (m_fCameraOffsetFinal > 0.0f ? Kelto_Maths::Pi : 0.0f));
    const f32 c = WrapAngle(b + Kelto_Maths::Pi);
    rbSide = b <= 0.0f;
    return Kelto_Maths::Abs(b) >= 0.00001f && Kelto_Maths::Abs(c) >= 0.00001f;
}

bool Talmor_BulletCam_TravelPhase_Chase::GetStartSide() const
{
    bool bSide = false;
    // A start in line with the path has no side of its own and takes that of the end.
    return HasSide(m_fAngleInitial, bSide) ? bSide : GetEndSide();
}

bool Talmor_BulletCam_TravelPhase_Chase::GetEndSide() const
{
    bool bSide = false;
    if (HasSide(m_fAngleFinal, bSide))
        return bSide;
    // Answering with the camera's own state makes the side match in InitialiseFromBlueprint find
    // no difference, so a chase without a side is not mirrored.
    return m_pxBulletCamera && m_pxBulletCamera->IsMirrored();
}

f32 Talmor_BulletCam_TravelPhase_Chase::BuildBulletPath(const Talmor_BulletPathNode* pxNodes, u32 uFirst, u32 uHit)
{
    // Needs uHit above uFirst, which FindVictimHitNode ensures. The minimum of 2 keeps the first
    // node in when the hit is the very next one; a single point would make no path.
    const u32 uCount = Kelto_Maths::Max(uHit - uFirst, 2u);
    Kelto_Vector_3 axPoints[Talmor_Bullet_Camera::uMAX_PATH_NODES + 2];
    u32 uNumPoints = 0;
    for (u32 u = 0; u + 1 < uCount && uNumPoints + 1 < Talmor_Bullet_Camera::uMAX_PATH_NODES; ++u)
        axPoints[uNumPoints++] = pxNodes[uFirst + u].m_xPosition;
    axPoints[uNumPoints++] = pxNodes[uHit].m_xPosition;
    Kelto_Spline& rxSpline = ChaseBulletSpline();
    rxSpline.SetControlPoints(uNumPoints, axPoints);
    Kelto_Vector_3 xDirection = pxNodes[uHit].m_xPosition - pxNodes[uFirst].m_xPosition;
    // Normalise also returns the length it removed: the straight distance from first node to hit,
    // not the length along the spline.
    const f32 fLength = xDirection.Normalise();
    ChasePath::SetPath(&rxSpline, pxNodes[uFirst].m_xPosition, xDirection, fLength);
    return fLength;
}

void Talmor_BulletCam_TravelPhase_Chase::AddAngleSegment(u32 i, f32 c, f32 d, f32 x, f32 y) const
{
    // The flags belong to the joints between segments: flag i covers the stretch round this
    // segment's start and flag i + 1 the stretch round its end. A blocked joint is passed at angle
    // 0.
    const bool bBlocked = m_abSegmentBlocked[i];
    const bool bNextBlocked = i + 1 < 5 && m_abSegmentBlocked[i + 1];
    if (bBlocked)
        x = 0.0f;
    const f32 fTo = bNextBlocked ? 0.0f : y;
    const u32 uAngle = ChasePath::KIND_ANGLE, uFunction = ChasePath::FUNCTION_SMOOTHER_DIRECTED;
    // With one end blocked, the angle is 0 over the half next to that end. From distance 0 to 10,
    // starting at 30 degrees with the far end blocked, it falls to 0 by 5 and stays there to 10.
    if (bBlocked != bNextBlocked)
    {
        ChasePath::AddInterpolationRange(uAngle, uFunction, ChasePath::DIRECTION_IN, c, c + d * 0.5f, x, 0.0f, false,
                                         false);
        ChasePath::AddInterpolationRange(uAngle, uFunction, ChasePath::DIRECTION_IN, c + d * 0.5f, c + d, 0.0f, fTo,
                                         false, false);
    }
    else
        ChasePath::AddInterpolationRange(uAngle, uFunction, ChasePath::DIRECTION_IN, c, c + d, x, fTo, false, false);
}

void Talmor_BulletCam_TravelPhase_Chase::BuildCameraTracks(const Kelto_Vector_3&, const Kelto_Vector_3&, f32 fLength)
{
    ChasePath::ClearRanges();
    const f32 s = m_fBulletStartDistance;
    // The same end as in GetBulletDistance, so the ranges cover the bullet's whole way to the
    // impact.
    const f32 e = Kelto_Maths::Min(fLength, fLength + m_fBulletEndOffset);
    ChasePath::AddDistanceRange(s, e, m_fCameraOffsetInitial, m_fCameraOffsetFinal);
    const s32 n = m_iNumSideSwitches;
    if (n == 0)
    {
        AddAngleSegment(0, s, e - s, m_fAngleInitial, m_fAngleFinal);
        return;
    }
    const f32 m = (e - s) / static_cast<f32>(n + 1);
    // The first swing goes to the side opposite the initial angle. From 0 to 30 with two switches,
    // an initial 20 and a switch angle of 45 degrees, the parts are 20 to -45, -45 to 45, and 45
    // to the final angle. An initial angle of 0 makes the switch angles 0 as well.
    f32 a = ChaseSign(m_fAngleInitial) * -m_fSideSwitchAngle;
    AddAngleSegment(0, s, m, m_fAngleInitial, a);
    f32 c = s + m;
    for (s32 i = 1; i < n; ++i)
    {
        AddAngleSegment(static_cast<u32>(i), c, m, a, -a);
        a = -a;
        c += m;
    }
    // Measured to e rather than given length m, so rounding in c leaves no gap at the end.
    AddAngleSegment(static_cast<u32>(n), c, e - c, a, m_fAngleFinal);
}

f32 Talmor_BulletCam_TravelPhase_Chase::ProbeFraction(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement,
                                                      f32 fHalfExtent) const
{
    const f32 fLength = xMovement.Magnitude();
    // No movement counts as clear, and the division below is avoided.
    if (fLength <= 0.0f)
        return 1.0f;
    const f32 fAllowed = Talmor_BulletCam_World::Get().SweepDistanceIgnoringTwo(
        xFrom, xMovement, fHalfExtent, m_iFirerPhysicsHandle, m_iVictimPhysicsHandle);
    // Callers test for less than exactly 1, so a sweep short by mere rounding has to be raised to
    // 1.
    return fLength - fAllowed <= 0.000001f ? 1.0f : Kelto_Maths::ClampToRange(fAllowed / fLength, 0.0f, 1.0f);
}

bool Talmor_BulletCam_TravelPhase_Chase::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode,
                                                 bool bSynchronised)
{
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised) || !pxNodes)
        return false;
    const u32 uHit = FindVictimHitNode(pxNodes, uFirstNode, uLastNode);
    if (uHit > uLastNode)
        return false;
    m_xHitPoint = pxNodes[uHit].m_xPosition;

    // The bullet's apparent speed is kept within its limits by moving the impact; what follows the
    // impact keeps its length.
    const f32 D = (pxNodes[uHit].m_xPosition - pxNodes[uFirstNode].m_xPosition).Magnitude();
    const f32 v = D / m_fDuration;
    const f32 fRest = m_fDuration - m_fImpactTime;
    if (v < m_fBulletSpeedMin)
        m_fImpactTime = D / m_fBulletSpeedMin;
    if (v > m_fBulletSpeedMax)
        m_fImpactTime = D / m_fBulletSpeedMax;
    // For a distance of 100 in a duration of 2 with the impact at 1.5, v is 50; a maximum of 40
    // moves the impact to 2.5 and the duration to 3. Both fields are changed for good, and
    // playback uses them.
    m_fDuration = m_fImpactTime + fRest;

    const f32 L = BuildBulletPath(pxNodes, uFirstNode, uHit);
    const f32 s = m_fBulletStartDistance;
    const f32 e = Kelto_Maths::Min(L, L + m_fBulletEndOffset);
    const f32 T = e - s;
    Talmor_BulletCam_World& rxWorld = Talmor_BulletCam_World::Get();
    // Both handles must be set before the first ProbeFraction, or the sweeps would stop at the
    // firer or the victim.
    m_iFirerPhysicsHandle = m_pxBulletCamera ? rxWorld.GetIgnoreHandle(m_pxBulletCamera->GetFirerGuid()) : -1;
    m_iVictimPhysicsHandle = rxWorld.GetIgnoreHandle(pxNodes[uHit].m_uEntityGuid);
    const f32 fStep = fCHASE_SCAN_STEP * T;
    bool bRescan = false;
    if (!m_bNoClearanceCheck)
    {
        if (Kelto_Maths::Abs(m_fAngleInitial) < 0.00001f && Kelto_Maths::Abs(m_fAngleFinal) < 0.00001f &&
            (m_iNumSideSwitches == 0 || m_fSideSwitchAngle < 0.00001f))
        {
            // Straight behind the bullet all the way.
            m_iNumSideSwitches = 0;
            // With no switches there are two joints, the start and the end; marking both holds the
            // angle at 0. No first scan is needed, as there is nothing to straighten, but the
            // route is still measured below.
            m_abSegmentBlocked[0] = m_abSegmentBlocked[1] = true;
            bRescan = true;
        }
        else if (fStep > 0.00001f)
        {
            BuildCameraTracks(pxNodes[uFirstNode].m_xPosition, Kelto_Vector_3(0.0f, 0.0f, 1.0f), L);
            // Half a segment, since a flag's stretch runs from the middle of one segment to the
            // middle of the next. With one switch and a travel of 40 this is 10, and flags 0, 1
            // and 2 cover 0 to 10, 10 to 30 and 30 to 40.
            const f32 fHalf = T / static_cast<f32>(2 * m_iNumSideSwitches + 2);
            u32 uSegment = 0;
            f32 d = s;
            Kelto_Vector_3 xPrevious = ChasePath::GetPosition(true, d);
            while (e - d > 0.00001f)
            {
                d = Kelto_Maths::Min(d + fStep, e);
                while (uSegment < static_cast<u32>(m_iNumSideSwitches) + 1 &&
                       d > s + static_cast<f32>(2 * uSegment + 1) * fHalf)
                    ++uSegment;
                const Kelto_Vector_3 xNew = ChasePath::GetPosition(true, d);
                // One obstacle is enough to flatten a stretch, so a marked one is not probed
                // again.
                if (!m_abSegmentBlocked[uSegment] &&
                    ProbeFraction(xPrevious, xNew - xPrevious, fCHASE_SCAN_PROBE_HALF_EXTENT) < 1.0f)
                {
                    m_abSegmentBlocked[uSegment] = true;
                    bRescan = true;
                }
                xPrevious = xNew;
            }
        }
    }
    // When the first scan finds nothing, the whole travel stands as clear.
    m_fClearStartDistance = s;
    m_fClearEndDistance = e;
    if (bRescan && fStep > 0.00001f)
    {
        // Rebuilt so that the second scan follows the route with its blocked stretches moved
        // straight behind the bullet.
        BuildCameraTracks(pxNodes[uFirstNode].m_xPosition, Kelto_Vector_3(0.0f, 0.0f, 1.0f), L);
        f32 fBestStart = s, fBestEnd = s;
        f32 fRunStart = s;
        bool bInBlocked = false;
        f32 d = s;
        Kelto_Vector_3 xPrevious = ChasePath::GetPosition(true, d);
        auto Consider = [&](f32 fEnd) {
            // Strictly longer, so of two equal runs the earlier is kept.
            if (fEnd - fRunStart > fBestEnd - fBestStart)
            {
                fBestStart = fRunStart;
                fBestEnd = fEnd;
            }
        };
        while (e - d > 0.00001f)
        {
            const f32 fPrevious = d;
            d = Kelto_Maths::Min(d + fStep, e);
            const f32 fThisStep = d - fPrevious;
            const Kelto_Vector_3 xNew = ChasePath::GetPosition(true, d);
            if (!bInBlocked)
            {
                const f32 r = ProbeFraction(xPrevious, xNew - xPrevious, fCHASE_SCAN_PROBE_HALF_EXTENT);
                if (r < 1.0f)
                {
                    // The run ends where the probe stopped: in a step from 4 to 6 with r = 0.25,
                    // that is 4.5.
                    Consider(d - fThisStep * (1.0f - r));
                    bInBlocked = true;
                }
            }
            else
            {
                // Swept back from the new sample, so that r measures from it, as the run's start does.
                const f32 r = ProbeFraction(xNew, xPrevious - xNew, fCHASE_SCAN_PROBE_HALF_EXTENT);
                if (r < 1.0f)
                {
                    // For a step from 8 to 10 with r = 0.25, the new run starts at 9.5.
                    fRunStart = d - fThisStep * r;
                    bInBlocked = false;
                }
            }
            xPrevious = xNew;
        }
        // A run still open at the end has not been compared yet.
        if (!bInBlocked)
            Consider(e);
        m_fClearStartDistance = fBestStart;
        m_fClearEndDistance = fBestEnd;
        // A clear run of 30 in a travel of 40 is 0.75, which a minimum of 0.8 rejects.
        if (T <= 0.00001f || (m_fClearEndDistance - m_fClearStartDistance) / T < m_fMinClearTravelFraction)
            return false;
    }
    return true;
}

void Talmor_BulletCam_TravelPhase_Chase::Start()
{
    Talmor_BulletCam_TravelPhase::Start();
    const f32 L = m_pxBulletCamera ? m_pxBulletCamera->GetPathLength() : 0.0f;
    // IsValid's tracks may have been replaced since, so they are laid again over the real segment,
    // with the blocked flags it left.
    BuildCameraTracks(m_pxBulletCamera ? m_pxBulletCamera->GetSegmentStart() : Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                      m_pxBulletCamera ? m_pxBulletCamera->GetSegmentDirection() : Kelto_Vector_3(0.0f, 0.0f, 1.0f), L);
    // Worked out now because the camera moves to another segment at the impact, when this distance
    // no longer means the same place. The clamp keeps it just inside the path, and at 0 for an
    // empty one.
    m_xClearEndCameraPoint =
        ChasePath::GetPosition(true, Kelto_Maths::ClampToRange(m_fClearEndDistance, 0.0f, Kelto_Maths::Max(0.0f, L - 0.00001f)));
    m_xPreviousCameraPoint = ChasePath::GetPosition(true, 0.0f);
}

void Talmor_BulletCam_TravelPhase_Chase::GetCameraState(Kelto_Vector_3& rxBulletPosition,
                                                        Kelto_Vector_3& rxCameraPosition,
                                                        Kelto_Matrix_3x3& rxCameraOrientation)
{
    const f32 a = GetBulletDistance();
    rxBulletPosition = ChasePath::GetPosition(false, a);
    // The camera stops where its clear route ends.
    rxCameraPosition = !m_bImpactDone && m_fClearEndDistance > a ? ChasePath::GetPosition(true, a) : m_xClearEndCameraPoint;
    Kelto_Vector_3 xLook = rxBulletPosition;
    if (!(m_pxBulletCamera && m_pxBulletCamera->HasBulletModel()) || (m_bImpactDone && !m_bLookAtBulletAfterImpact))
        xLook = m_xHitPoint;
    Kelto_Matrix_3x3::FromDirection(rxCameraOrientation, xLook - rxCameraPosition);
    // Without a sound the sweep below would serve no purpose.
    if (m_uCollisionSound == 0)
        return;
    const Kelto_Vector_3 xFrom = m_xPreviousCameraPoint;
    const Kelto_Vector_3 xMovement = rxCameraPosition - xFrom;
    // Stored before the early return, so each sweep covers just the movement since the last call.
    m_xPreviousCameraPoint = rxCameraPosition;
    if (xMovement.MagnitudeSquared() <= 0.00001f)
        return;
    const bool bStopped = ProbeFraction(xFrom, xMovement, m_fCollisionProbeSize) < 1.0f;
    // Plays on the change from free to blocked, so a camera sliding along a wall does not repeat
    // the sound at each call.
    if (bStopped && !m_bProbeBlocked && m_pxBulletCamera)
        m_pxBulletCamera->PlayCollisionSound(m_uCollisionSound);
    m_bProbeBlocked = bStopped;
}
