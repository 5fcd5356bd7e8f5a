/*
 * Rewrites a path in place, inside a list that the functor does not own. Run starts a refiner and
 * finishes it in one call; a caller that steps by itself must call Start first, since Step does
 * nothing unless the status is working. Kind 511 shortens the path before it annotates, so entry
 * and exit points are laid out only for the points that remain. Shortening and annotating both ask
 * CanAnnotateWaypoint and CanAnnotateLink what must be left alone, and ClearInvalidLinks comes
 * last because the earlier passes change which points are neighbours.
 */
#include "kelto/independent/ai/kelto_navigation_refine.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Up is negative y. Used where a point has no waypoint normal to go by.
const Kelto_Vector_3 xWORLD_UP(0.0f, -1.0f, 0.0f);
// Bounds the probe distance, which is measured along the path and not in a straight line.
const f32 fSHORTCUT_REACH = 100.0f;
const f32 fSHORTCUT_MIN_STEP = 5.0f;

// Callers take null to mean a free position, with no disc, normal or connections of its own.
const Kelto_AI_NavVertex* WaypointOf(const Kelto_Navigation::PathPointNode* pxNode)
{
    return pxNode ? Kelto_AI_Navigation_System::GetWaypoint(pxNode->GetValue().m_usWaypointID) : nullptr;
}

// Perpendicular to both up and d. Normalising makes the offset fHalfWidth long however long d is.
// Its sign does not matter, because the caller tests both +offset and -offset.
Kelto_Vector_3 SideOffset(const Kelto_Vector_3& xUp, const Kelto_Vector_3& d, f32 fHalfWidth)
{
    Kelto_Vector_3 xSide = xUp ^ d;
    xSide.Normalise();
    return xSide * fHalfWidth;
}
} // namespace

// ---------------------------------------------------------------------------
// Kind 500

bool Kelto_Navigation::PathRefineFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_PATH_REFINE || NavigationFunctor::IsOfType(uTypeID);
}

bool Kelto_Navigation::PathRefineFunctor::CanStart()
{
    return NavigationFunctor::CanStart() && m_pxPath && m_pxPath->GetCount() > 0;
}

u32 Kelto_Navigation::PathRefineFunctor::Run()
{
    // The largest budget lets a refiner that counts iterations run through all its phases in this
    // one call.
    if (Start() == STATUS_WORKING)
        Step(0xFFFFFFFFu);
    return m_uStatus;
}

// ---------------------------------------------------------------------------
// Kind 510

bool Kelto_Navigation::AnnotateRefineFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_ANNOTATE_REFINE || PathRefineFunctor::IsOfType(uTypeID);
}

u32 Kelto_Navigation::AnnotateRefineFunctor::Start()
{
    // A refused start leaves the status failed, so a later Step returns at once and the path stays
    // untouched.
    m_uStatus = CanStart() ? STATUS_WORKING : STATUS_FAILED;
    return m_uStatus;
}

u32 Kelto_Navigation::AnnotateRefineFunctor::Step(u32)
{
    if (m_uStatus != STATUS_WORKING)
        return m_uStatus;
    m_uStatus = AnnotatePath() ? STATUS_COMPLETE : STATUS_FAILED;
    // Has to follow AnnotatePath, which puts new points between waypoint centres and so makes
    // stored connection indices stale.
    if (m_uStatus == STATUS_COMPLETE)
        m_uStatus = ClearInvalidLinks() ? STATUS_COMPLETE : STATUS_FAILED;
    return m_uStatus;
}

// WalkAlongPath asks this too, so an override also changes which points a shortcut may pass. No
// waypoint counts as allowed.
bool Kelto_Navigation::AnnotateRefineFunctor::CanAnnotateWaypoint(const SearchData& rxSearchData)
{
    return !(rxSearchData.m_pxCurrentWP && (rxSearchData.m_pxCurrentWP->GetFlags() & Kelto_AI_NavVertex::FLAG_GAMESCENE));
}

// A missing link counts as allowed, so a step whose index was cleared can be annotated freely.
bool Kelto_Navigation::AnnotateRefineFunctor::CanAnnotateLink(const SearchData& rxSearchData)
{
    return !(rxSearchData.m_pxLink && (rxSearchData.m_pxLink->GetFlags() & Kelto_AI_NavConnection::FLAG_GS2));
}

bool Kelto_Navigation::AnnotateRefineFunctor::AnnotatePath()
{
    if (!m_pxPath)
        return false;
    // Without a point between start and goal there is nothing to replace. This also guarantees the
    // head that the loop setup dereferences.
    if (m_pxPath->GetCount() < 3)
        return true;
    const f32 c = GetTestParams().m_fClearance;
    // A midpoint was placed ahead of the current point; the previous exit was blocked.
    bool bMidpointAhead = false;
    bool bExitBlocked = false;
    PathPointNode* pxCurrent = m_pxPath->GetHead()->GetNext();
    while (pxCurrent)
    {
        PathPointNode* pxPrev = pxCurrent->GetPrev();
        PathPointNode* pxNext = pxCurrent->GetNext();
        const PathPoint xCurrent = pxCurrent->GetValue();
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(xCurrent.m_usWaypointID);
        // Only a point standing on its waypoint's centre qualifies, because the test for meeting
        // discs below measures from centre to centre.
        const Kelto_AI_NavVertex* pxNextWaypoint =
            pxNext && (pxNext->GetValue().m_ucFlags & PATHPOINT_FLAG_WAYPOINT) ? WaypointOf(pxNext) : nullptr;
        // Only the tail may be a free position here. The head is not visited.
        KELTO_ASSERT(pxWaypoint || !pxNext, "AnnotatePath: Annotating a path that contain non-waypoint elements.");

        SearchData xSearchData;
        xSearchData.m_usCurrentWaypointID = xCurrent.m_usWaypointID;
        xSearchData.m_pxCurrentWP = pxWaypoint;
        xSearchData.m_pxLink = pxWaypoint && xCurrent.m_ucLinkIndex != PATHPOINT_NO_LINK
                                   ? pxWaypoint->GetConnection(xCurrent.m_ucLinkIndex)
                                   : nullptr;
        xSearchData.m_usNextWaypointID = pxNext ? pxNext->GetValue().m_usWaypointID : KELTO_INVALID_WAYPOINT_ID;
        xSearchData.m_pxNextWP = pxNextWaypoint;

        // A point without a waypoint counts as a waypoint of radius 0.
        const f32 r = pxWaypoint ? pxWaypoint->GetRadius() : 0.0f;
        // The clearance uses up the whole disc, so there is no room for entry or exit points and
        // the centre itself is walked.
        const bool bSmall = c >= r;
        const f32 fInner = r - c;
        const bool bEntryBlocked = !CanAnnotateWaypoint(xSearchData);
        bool bRemove = bMidpointAhead;

        // After a blocked exit the link must be walked right up to this centre, and after a
        // midpoint the entry is already in place.
        if (!bEntryBlocked && !bExitBlocked && !bMidpointAhead)
        {
            // The previous node may be an exit point placed one pass earlier, so the length is
            // measured from there and not from the previous centre.
            const Kelto_Vector_3 v = xCurrent.m_xPosition - pxPrev->GetValue().m_xPosition;
            const f32 fLength = v.Magnitude();
            if (fLength == 0.0f)
                bRemove = true;
            else if (!bSmall)
            {
                // Radius 5 and clearance 1 give fInner = 4: from a previous point at x = 0 to a
                // centre at x = 10, the entry lies at 10 - 10 * (4 / 10) = 6. A previous point
                // nearer than fInner is already inside the shrunken disc and needs no entry.
                if (fLength >= fInner)
                    m_pxPath->InsertBefore(pxCurrent, PathPoint(xCurrent.m_usWaypointID, PATHPOINT_NO_LINK, 0,
                                                                xCurrent.m_xPosition - v * (fInner / fLength)));
                bRemove = true;
            }
        }

        const bool bThisExitBlocked = !CanAnnotateLink(xSearchData);
        bool bExitHandled = false;
        bool bSkipOne = false;
        bool bNextMidpoint = false;
        // The tail has no next point, so its exit is never handled and it is never removed.
        if (pxNext && !bEntryBlocked && !bThisExitBlocked)
        {
            const Kelto_Vector_3 u = pxNext->GetValue().m_xPosition - xCurrent.m_xPosition;
            const f32 fLength = u.Magnitude();
            if (fLength == 0.0f)
                bExitHandled = true;
            else if (!bSmall)
            {
                // The next point lies within this shrunken disc, so the walk can go there without
                // an exit point.
                if (fInner > fLength)
                    bExitHandled = true;
                else if (pxNextWaypoint && (pxNextWaypoint->GetRadius() - c) + fInner >= fLength)
                {
                    // Two discs of radius 5 with clearance 1 leave 4 + 4 = 8, so centres 4 to 8
                    // apart share one point halfway. It carries the next waypoint's id, but no
                    // waypoint flag, as it is not on the centre. If the insertion yields nothing,
                    // the exit stays unhandled and the centre is kept.
                    if (m_pxPath->InsertAfter(pxCurrent, PathPoint(pxNext->GetValue().m_usWaypointID, PATHPOINT_NO_LINK,
                                                                   0, xCurrent.m_xPosition + u * 0.5f)))
                    {
                        bNextMidpoint = true;
                        bSkipOne = true;
                        bExitHandled = true;
                    }
                }
                else if (m_pxPath->InsertAfter(pxCurrent, PathPoint(xCurrent.m_usWaypointID, PATHPOINT_NO_LINK, 0,
                                                                    xCurrent.m_xPosition + u * (fInner / fLength))))
                {
                    bSkipOne = true;
                    bExitHandled = true;
                }
            }
        }

        // Taken before the removal below, which would leave pxCurrent unusable. An inserted exit
        // or midpoint is stepped over, so that it is not annotated as if it were a waypoint.
        PathPointNode* pxAdvance = pxCurrent->GetNext();
        if (bSkipOne && pxAdvance)
            pxAdvance = pxAdvance->GetNext();
        // The centre goes only when both sides are dealt with; with one side blocked or unhandled
        // the mover still has to pass through it.
        if (bRemove && bExitHandled)
            m_pxPath->RemoveNode(pxCurrent);
        bMidpointAhead = bNextMidpoint;
        bExitBlocked = bThisExitBlocked;
        pxCurrent = pxAdvance;
    }
    return true;
}

bool Kelto_Navigation::AnnotateRefineFunctor::ClearInvalidLinks()
{
    if (!m_pxPath || m_pxPath->GetCount() <= 1)
        return true;
    // Looks at neighbouring pairs and changes the earlier point of each, so the tail's own index
    // is not examined.
    for (PathPointNode* pxQ = m_pxPath->GetHead()->GetNext(); pxQ; pxQ = pxQ->GetNext())
    {
        PathPoint& rxP = pxQ->GetPrev()->GetValue();
        const PathPoint& rxQ = pxQ->GetValue();
        if (rxP.m_ucLinkIndex == PATHPOINT_NO_LINK)
            continue;
        // Entry, exit and midpoints lack the flag. A centre followed by the next waypoint's entry
        // point therefore loses its index, even though the connection itself exists.
        if ((rxP.m_ucFlags & PATHPOINT_FLAG_WAYPOINT) && (rxQ.m_ucFlags & PATHPOINT_FLAG_WAYPOINT))
        {
            const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(rxP.m_usWaypointID);
            if (!pxWaypoint)
                return false;
            const Kelto_AI_NavConnection* pxLink = pxWaypoint->GetConnection(rxP.m_ucLinkIndex);
            if (pxLink && pxLink->GetTarget() == rxQ.m_usWaypointID)
                continue;
        }
        rxP.m_ucLinkIndex = PATHPOINT_NO_LINK;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Kind 511

bool Kelto_Navigation::ShortcutRefineFunctor::IsOfType(u32 uTypeID) const
{
    // Kind 511 also answers to 510, 500 and whatever the base functor accepts.
    return uTypeID == FUNCTOR_TYPE_SHORTCUT_REFINE || AnnotateRefineFunctor::IsOfType(uTypeID);
}

u32 Kelto_Navigation::ShortcutRefineFunctor::Start()
{
    // Without this, a functor started a second time would skip its shortcut phase.
    m_uPhase = 0;
    return AnnotateRefineFunctor::Start();
}

u32 Kelto_Navigation::ShortcutRefineFunctor::Step(u32 uIterations)
{
    if (m_uStatus != STATUS_WORKING)
        return m_uStatus;
    // A budget of 0 still does one iteration, so repeated calls make progress. Step(1) shortcuts
    // and stays working; the next call annotates.
    for (u32 uBudget = uIterations > 1 ? uIterations : 1; uBudget > 0; --uBudget)
    {
        const u32 uPhase = m_uPhase++;
        if (uPhase == 0)
        {
            if (ShortcutPath())
                continue;
            m_uStatus = STATUS_FAILED;
            break;
        }
        if (uPhase == 1)
        {
            m_uStatus = AnnotatePath() ? STATUS_COMPLETE : STATUS_FAILED;
            if (m_uStatus == STATUS_COMPLETE)
                ClearInvalidLinks();
            break;
        }
        // Phase 1 leaves the status complete or failed, so getting here means it became working
        // again without a pass through Start.
        KELTO_ASSERT(false, "Unknown iteration step in path refiner\n");
        m_uStatus = STATUS_FAILED;
        break;
    }
    return m_uStatus;
}

bool Kelto_Navigation::ShortcutRefineFunctor::ShortcutPath()
{
    if (!m_pxPath)
        return true;
    // Needs two further points: with only one left there is nothing between to drop.
    for (PathPointNode* pxP = m_pxPath->GetHead(); pxP && pxP->GetNext() && pxP->GetNext()->GetNext();
         pxP = pxP->GetNext())
    {
        PathPointNode* pxFar = FindFarthestDirectPoint(pxP);
        if (pxFar == pxP)
            continue;
        // The straight walk follows no connection, so the index is cleared even if pxFar is
        // already the next point. Where a game-scene link stops the search at pxP, the index
        // survives.
        pxP->GetValue().m_ucLinkIndex = PATHPOINT_NO_LINK;
        while (pxP->GetNext() && pxP->GetNext() != pxFar)
            m_pxPath->RemoveNode(pxP->GetNext());
    }
    return true;
}

Kelto_Navigation::PathPointNode* Kelto_Navigation::ShortcutRefineFunctor::WalkAlongPath(PathPointNode* pxFrom,
                                                                                       f32 fLimit, f32 fLower,
                                                                                       f32& rfWalked)
{
    f32 fDistance = 0.0f;
    PathPointNode* pxResult = nullptr;
    const PathPointNode* pxPrevious = pxFrom;
    // The limit is tested before a step is added, so the walk ends on the first point at or beyond
    // it: with points at 4 and 9 and a limit of 5, it returns the one at 9.
    for (PathPointNode* pxR = pxFrom->GetNext(); pxR && fLimit > fDistance; pxR = pxR->GetNext())
    {
        const u16 usPrevious = pxPrevious->GetValue().m_usWaypointID;
        const u16 usR = pxR->GetValue().m_usWaypointID;
        // Found from the two ids, so a cleared index on the previous point does not hide the link.
        const Kelto_AI_NavConnection* pxLink = WaypointOf(pxPrevious)
                                                   ? Kelto_AI_Navigation_System::FindConnection(usPrevious, usR)
                                                   : nullptr;
        fDistance += (pxR->GetValue().m_xPosition - pxPrevious->GetValue().m_xPosition).Magnitude();
        const Kelto_AI_NavVertex* pxWaypoint = WaypointOf(pxR);
        // The comparison must include equality. A blocked point's distance is counted in rfWalked
        // and comes back as fLower, so the next walk meets that point at exactly fLower and must
        // refuse it again.
        if (fDistance >= fLower && pxWaypoint)
        {
            SearchData xSearchData;
            xSearchData.m_usCurrentWaypointID = usR;
            xSearchData.m_pxCurrentWP = pxWaypoint;
            if (!CanAnnotateWaypoint(xSearchData))
                break;
            if (pxLink)
            {
                SearchData xLinkData;
                xLinkData.m_usCurrentWaypointID = usPrevious;
                xLinkData.m_pxCurrentWP = WaypointOf(pxPrevious);
                xLinkData.m_pxLink = pxLink;
                xLinkData.m_usNextWaypointID = usR;
                xLinkData.m_pxNextWP = pxWaypoint;
                if (!CanAnnotateLink(xLinkData))
                    break;
            }
        }
        pxResult = pxR;
        pxPrevious = pxR;
    }
    // After a refusal this is the distance to the refused point, while the result is the point
    // before it, or null if there was none.
    rfWalked = fDistance;
    return pxResult;
}

Kelto_Navigation::PathPointNode* Kelto_Navigation::ShortcutRefineFunctor::FindFarthestDirectPoint(PathPointNode* pxFrom)
{
    const TestParams& rxParams = GetTestParams();
    const f32 fClearance = Kelto_AI_Navigation_System::GetWaypointingDistance();
    // The waypointing distance sets only how far each probe moves on; the width of the tested
    // strip comes from the test parameters.
    const f32 fStep = fClearance > fSHORTCUT_MIN_STEP ? fClearance : fSHORTCUT_MIN_STEP;
    const f32 fHalfWidth = rxParams.m_fClearance * 0.5f;
    const f32 h = rxParams.m_fTestHeight;
    const Kelto_Vector_3 p = pxFrom->GetValue().m_xPosition;
    const Kelto_AI_NavVertex* pxFromWaypoint = WaypointOf(pxFrom);
    const Kelto_Vector_3 xUpA =
        !pxFrom->GetPrev() || !pxFromWaypoint ? xWORLD_UP : pxFromWaypoint->GetNormal();
    f32 fProbe = fStep;
    f32 fLower = 0.0f;
    PathPointNode* pxResult = pxFrom;
    while (fProbe < fSHORTCUT_REACH)
    {
        const f32 fSaved = fProbe;
        // fProbe goes in by value as the limit and comes back as the distance walked, which is why
        // the limit is saved first.
        PathPointNode* pxCandidate = WalkAlongPath(pxFrom, fProbe, fLower, fProbe);
        if (!pxCandidate)
            break;
        const Kelto_AI_NavVertex* pxCandidateWaypoint = WaypointOf(pxCandidate);
        const Kelto_Vector_3 xUpB = pxCandidateWaypoint ? pxCandidateWaypoint->GetNormal() : xWORLD_UP;
        const Kelto_Vector_3 q = pxCandidate->GetValue().m_xPosition;
        const Kelto_Vector_3 d = q - p;
        const Kelto_Vector_3 xSideA = SideOffset(xUpA, d, fHalfWidth);
        const Kelto_Vector_3 xSideB = SideOffset(xUpB, d, fHalfWidth);
        const Kelto_Vector_3 xLiftA = xUpA * (h * 0.1f);
        const Kelto_Vector_3 xLiftB = xUpB * (h * 0.1f);
        // Two low lines, half the clearance to either side and lifted by a tenth of the test
        // height, and a middle line at full height must all be covered. The first failure ends the
        // search: nearer points passed over in this probe are not tried, nor are farther ones.
        if (!Kelto_AI_Navigation_System::IsStraightLineCovered(p + xSideA + xLiftA, q + xSideB + xLiftB, rxParams) ||
            !Kelto_AI_Navigation_System::IsStraightLineCovered(p - xSideA + xLiftA, q - xSideB + xLiftB, rxParams) ||
            !Kelto_AI_Navigation_System::IsStraightLineCovered(p + xUpA * h, q + xUpB * h, rxParams))
            break;
        pxResult = pxCandidate;
        // The walk stopped short of its limit, so the path ended or a point was refused. With
        // points at 4, 9 and 12 and a step of 5, the probes walk 9, then 12 of 14, and the search
        // ends at 12.
        if (fSaved > fProbe)
            break;
        fLower = fProbe;
        fProbe += fStep;
    }
    return pxResult;
}
