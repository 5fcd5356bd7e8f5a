/*
 * Tests whether a straight segment stays inside the cylinders standing on the waypoints. The BVH
 * ray walk calls VisitNode for each candidate, which stores the stretch of the segment inside that
 * waypoint's cylinder. Once the walk is done, IsCovered joins the stretches from start to end.
 * Stretches are measured in segment lengths: 0 is the start and 1 the end.
 */
#include "kelto/independent/ai/kelto_ai_navbvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const f32 fINFINITY = std::numeric_limits<f32>::infinity();

// Narrows [rfLow, rfHigh] to where a + t * da lies within [0, fHeight].
bool ClipAxial(f32 a, f32 da, f32 fHeight, f32& rfLow, f32& rfHigh)
{
    // Parallel to the end planes the line is between them everywhere or nowhere, and dividing by
    // da would fail.
    if (da == 0.0f)
        return a >= 0.0f && a <= fHeight;
    // With a = -1, da = 2 and height 3 the line is between the planes from t = 0.5 to t = 2.
    f32 t0 = (0.0f - a) / da;
    f32 t1 = (fHeight - a) / da;
    if (t0 > t1)
        std::swap(t0, t1);
    rfLow = std::max(rfLow, t0);
    rfHigh = std::min(rfHigh, t1);
    return rfLow <= rfHigh;
}

// Narrows [rfLow, rfHigh] to where w + t * dw lies within fRadius of the axis.
bool ClipRadial(const Kelto_Vector_3& w, const Kelto_Vector_3& dw, f32 fRadius, f32& rfLow, f32& rfHigh)
{
    // The roots of |w + t * dw| = fRadius, squared into a quadratic. For radius 1, w = -3 and dw =
    // 4 along one direction they are 0.5 and 1.
    const f32 qa = dw.Dot(dw);
    const f32 qc = w.Dot(w) - fRadius * fRadius;
    if (qa == 0.0f)
        return qc <= 0.0f;
    const f32 qb = 2.0f * w.Dot(dw);
    const f32 fDiscriminant = qb * qb - 4.0f * qa * qc;
    if (fDiscriminant < 0.0f)
        return false;
    const f32 fRoot = std::sqrt(fDiscriminant);
    rfLow = std::max(rfLow, (-qb - fRoot) / (2.0f * qa));
    rfHigh = std::min(rfHigh, (-qb + fRoot) / (2.0f * qa));
    return rfLow <= rfHigh;
}
} // namespace

namespace Kelto_Navigation
{
bool RayIntersectsCylinder(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xSegment, const Kelto_Vector_3& xStart,
                           const Kelto_Vector_3& xAxis, f32 fHeight, f32 fRadius, f32& rfEntry, f32& rfExit)
{
    rfEntry = 0.0f;
    rfExit = 0.0f;
    // The line relative to the cylinder: along the axis, and across it.
    const Kelto_Vector_3 xRelative = xOrigin - xStart;
    const f32 a = xRelative.Dot(xAxis);
    const f32 da = xSegment.Dot(xAxis);
    const Kelto_Vector_3 w = xRelative - xAxis * a;
    const Kelto_Vector_3 dw = xSegment - xAxis * da;
    f32 fLow = -fINFINITY;
    f32 fHigh = fINFINITY;
    if (!ClipAxial(a, da, fHeight, fLow, fHigh) || !ClipRadial(w, dw, fRadius, fLow, fHigh))
        return false;
    // Only from the segment's start on.
    if (!(fHigh >= 0.0f))
        return false;
    // A cylinder around the start gets entry exactly 0, which IsCovered needs of its first hit.
    rfEntry = fLow > 0.0f ? fLow : 0.0f;
    rfExit = fHigh;
    return true;
}

void LineSegmentHelper::VisitNode(u32 uItem)
{
    // Tested first because the waypoint pointer is dereferenced unchecked.
    if (uItem >= Kelto_AI_Navigation_System::GetNumberOfWaypoints())
        return;
    const Kelto_AI_NavVertex& rxWaypoint = *Kelto_AI_Navigation_System::GetWaypoint(static_cast<u16>(uItem));
    if (!m_rxParams.IsWaypointValid(rxWaypoint))
        return;
    if (m_uNumHits >= MAX_HITS)
    {
        // Once per test: the rest of the segment's waypoints would say the same.
        if (!m_bFull)
            KELTO_ASSERT(false, "LineSegmentHelper::VisitNode - run out of hit space");
        // Dropped hits can only make IsCovered answer false more often.
        m_bFull = true;
        return;
    }
    const Kelto_Vector_3& xNormal = rxWaypoint.GetNormal();
    const f32 fRadius = rxWaypoint.GetRadius();
    f32 fEntry = 0.0f;
    f32 fExit = 0.0f;
    // The cylinder starts one unit behind the waypoint and ends fRadius in front: for radius 2,
    // from -1 to +2 along the normal.
    if (RayIntersectsCylinder(m_xStart, m_xSegment, rxWaypoint.GetPosition() - xNormal, xNormal, fRadius + 1.0f, fRadius,
                              fEntry, fExit))
    {
        m_axHits[m_uNumHits].fEntry = fEntry;
        m_axHits[m_uNumHits].fExit = fExit;
        ++m_uNumHits;
    }
}

bool LineSegmentHelper::IsCovered()
{
    if (m_uNumHits == 0)
        return false;
    // Sorts in place, so the indices of GetHitEntry and GetHitExit change.
    std::sort(m_axHits, m_axHits + m_uNumHits, [](const Hit& a, const Hit& b) { return a.fEntry < b.fEntry; });
    u32 u = 0;
    while (u < m_uNumHits && m_axHits[u].fExit < 0.0f)
        ++u;
    if (u == m_uNumHits || m_axHits[u].fEntry > 0.0f)
        return false;
    // Hits 0 to 0.4, 0.3 to 0.8 and 0.8 to 1.2 extend the reach to 1.2 and cover the segment; a
    // last hit starting at 0.9 would leave a gap.
    f32 fReach = m_axHits[u].fExit;
    while (fReach < 1.0f)
    {
        if (++u == m_uNumHits || m_axHits[u].fEntry > fReach)
            return false;
        fReach = std::max(fReach, m_axHits[u].fExit);
    }
    return true;
}
} // namespace Kelto_Navigation
