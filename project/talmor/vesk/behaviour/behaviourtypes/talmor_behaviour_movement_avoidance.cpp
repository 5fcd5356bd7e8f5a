// The soldier movement's avoidance pass: a few metres of the route ahead are swept with the
// soldier's box; the nearest body met is side-stepped with one point beside it when it moves
// across the way, or passed by two corners of its outline when it stands.

#include <vector>

#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

using Kelto_Navigation::PathPointNode;
typedef Talmor_MovementWorld::CollisionEntry CollisionEntry;

namespace
{
const f32 fWALK_AHEAD = 5.0f;
// Widens the sweep across the way only; along it the box gets half the soldier's depth beyond each
// end instead.
const f32 fSWEEP_WIDEN = 1.2f;
// Compared with squared speeds, so the limit is about 0.032: a speed of 0.03 gives 0.0009 and
// stands, 0.04 gives 0.0016 and moves.
const f32 fMOVING_SPEED_SQUARED = 0.001f;
// A squared distance: the centre of a standing body has to shift by about 0.32 before its detour
// is given up.
const f32 fMOVED_SQUARED = 0.1f;
const f32 fSAME_WAY_COSINE = 0.707f;
const f32 fAFTER_DROP = 0.3f;
const Kelto_Vector_3 xLOOK_DOWN(0.0f, -1.0f, 0.0f);

// The soldier's box swept from one point to another.
Kelto_OBB SweptBox(const Kelto_Bounding_Box& xLocal, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo)
{
    const f32 fMinX = xLocal.MinX * fSWEEP_WIDEN;
    const f32 fMaxX = xLocal.MaxX * fSWEEP_WIDEN;
    const f32 fMinY = xLocal.MinY * fSWEEP_WIDEN;
    const f32 fMaxY = xLocal.MaxY * fSWEEP_WIDEN;
    const f32 fDepth = Kelto_Maths::Abs(xLocal.MaxZ - xLocal.MinZ);
    Kelto_Vector_3 xDirection = xTo - xFrom;
    // With points 4 apart and a depth of 0.6 the length is 4.6 and the centre below lies 2 along
    // the way, so the box runs from 0.3 behind xFrom to 0.3 past xTo.
    const f32 fLength = xDirection.Magnitude() + fDepth;
    xDirection.Normalise();
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xDirection);
    const Kelto_Vector_3 xCentre = xFrom - xDirection * (0.5f * fDepth) + xDirection * (0.5f * fLength);
    return Kelto_OBB(Kelto_AVector3(0.5f * (fMaxX - fMinX), 0.5f * (fMaxY - fMinY), 0.5f * fLength),
                     Kelto_AVector3(xCentre), Kelto_AMatrix3x3(xOrientation));
}

// Aligned with the world axes whichever way the soldier faces, and not widened as the swept box
// is.
Kelto_OBB StandingBox(const Kelto_Bounding_Box& xLocal, const Kelto_Vector_3& xAt)
{
    return Kelto_OBB(Kelto_Bounding_Box(xLocal.MinX + xAt.x, xLocal.MaxX + xAt.x, xLocal.MinY + xAt.y,
                                        xLocal.MaxY + xAt.y, xLocal.MinZ + xAt.z, xLocal.MaxZ + xAt.z));
}

// Tests against the whole list, the obstacle being avoided included, so a spot beside a body
// counts only when the soldier's box fits there without touching it.
bool IsStandingBoxClear(const Kelto_Bounding_Box& xLocal, const Kelto_Vector_3& xAt,
                        const std::vector<CollisionEntry>& axEntries)
{
    const Kelto_OBB xBox = StandingBox(xLocal, xAt);
    for (const CollisionEntry& rxEntry : axEntries)
        if (xBox.Intersects(rxEntry.m_xBox))
            return false;
    return true;
}

// The corners of the box's outline seen from above, in order round it: four, or fewer when
// the box is flat across the view.
std::vector<Kelto_Vector_3> OutlineFromAbove(const Kelto_OBB& xBox)
{
    const Kelto_AMatrix3x3& xAxes = xBox.GetOrientation();
    const f32 afHalf[3] = {xBox.GetHalfExtentX(), xBox.GetHalfExtentY(), xBox.GetHalfExtentZ()};
    // The axis nearest to the view direction is the one looked along.
    int iUp = 0;
    f32 fBest = -1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const f32 fAlong = Kelto_Maths::Abs(Kelto_Vector_3(xAxes.m_axColumns[i].x, xAxes.m_axColumns[i].y,
                                                           xAxes.m_axColumns[i].z).Dot(xLOOK_DOWN));
        if (fAlong > fBest)
        {
            fBest = fAlong;
            iUp = i;
        }
    }
    const int iA = (iUp + 1) % 3;
    const int iB = (iUp + 2) % 3;
    const Kelto_Vector_3 xCentre(xBox.GetCentre().x, xBox.GetCentre().y, xBox.GetCentre().z);
    const Kelto_Vector_3 xEdgeA =
        Kelto_Vector_3(xAxes.m_axColumns[iA].x, xAxes.m_axColumns[iA].y, xAxes.m_axColumns[iA].z) * afHalf[iA];
    const Kelto_Vector_3 xEdgeB =
        Kelto_Vector_3(xAxes.m_axColumns[iB].x, xAxes.m_axColumns[iB].y, xAxes.m_axColumns[iB].z) * afHalf[iB];
    // An axis without extent would give pairs of equal corners, so the outline shrinks to two
    // points, or to the centre alone when both are flat.
    const bool bFlatA = afHalf[iA] <= 0.0f;
    const bool bFlatB = afHalf[iB] <= 0.0f;
    if (bFlatA && bFlatB)
        return {xCentre};
    if (bFlatA)
        return {xCentre + xEdgeB, xCentre - xEdgeB};
    if (bFlatB)
        return {xCentre + xEdgeA, xCentre - xEdgeA};
    // Each corner differs from the next in one sign, which keeps them in order. They lie in the
    // plane through the centre, not on the top or bottom face.
    return {xCentre + xEdgeA + xEdgeB, xCentre - xEdgeA + xEdgeB, xCentre - xEdgeA - xEdgeB, xCentre + xEdgeA - xEdgeB};
}

// Four corners pushed one unit outwards along each edge meeting at them (two corners of a flat
// outline become the four corners of a unit-wide band round it first).
std::vector<Kelto_Vector_3> WidenOutline(const std::vector<Kelto_Vector_3>& axCorners)
{
    if (axCorners.size() == 2)
    {
        const Kelto_Vector_3& xA = axCorners[0];
        const Kelto_Vector_3& xB = axCorners[1];
        Kelto_Vector_3 xD = xA - xB;
        xD.Normalise();
        // The cross product with the view direction points across the band. With xA at (1, 0, 0)
        // and xB at (-1, 0, 0) the four results lie at x = 2 and x = -2, each with z = 1 and z =
        // -1. They do not come in order round the band.
        const Kelto_Vector_3 xN = xD ^ xLOOK_DOWN;
        return {xA + xN + xD, xB + xN - xD, xA - xN + xD, xB - xN - xD};
    }
    std::vector<Kelto_Vector_3> axMoved = axCorners;
    for (size_t i = 0; i < axCorners.size(); ++i)
    {
        // The farthest corner is the diagonal one, which the strict comparison below leaves out.
        // On a 4 by 2 outline the corner (2, 1) has squared distances 16, 4 and 20; the 20 is
        // skipped and the other two push it by one each to (3, 2).
        f32 fFarthest = -1.0f;
        for (size_t j = 0; j < axCorners.size(); ++j)
            if (j != i)
                fFarthest = Kelto_Maths::Max(fFarthest, (axCorners[j] - axCorners[i]).MagnitudeSquared());
        Kelto_Vector_3 xPush(0.0f, 0.0f, 0.0f);
        for (size_t j = 0; j < axCorners.size(); ++j)
        {
            if (j == i || !((axCorners[j] - axCorners[i]).MagnitudeSquared() < fFarthest))
                continue;
            Kelto_Vector_3 xOut = axCorners[i] - axCorners[j];
            xOut.Normalise();
            xPush += xOut;
        }
        axMoved[i] = axCorners[i] + xPush;
    }
    return axMoved;
}

CollisionEntry* FindEntry(std::vector<CollisionEntry>& rxEntries, u32 uGuid)
{
    for (CollisionEntry& rxEntry : rxEntries)
        if (rxEntry.m_uGuid == uGuid)
            return &rxEntry;
    return nullptr;
}

Kelto_Vector_3 Centre(const Kelto_Bounding_Box& xBox) { return xBox.GetCentre(); }
} // namespace

void Talmor_Behaviour_Movement::EndAvoidance()
{
    ResetAvoidance();
    RemoveAvoidancePoint();
}

// Ends an avoidance that is no longer needed, before a new obstacle is looked for.
// m_pxAvoidancePoint tells the two kinds apart: null means a detour round a standing body, set
// means a side-step. A body that is not in the list leaves the avoidance as it is.
void Talmor_Behaviour_Movement::RecheckAvoidance(std::vector<CollisionEntry>& rxEntries)
{
    if (!m_bAvoiding)
        return;
    CollisionEntry* pxEntry = FindEntry(rxEntries, m_uObstacleGuid);
    if (!pxEntry)
        return;
    bool bEnd = false;
    if (!m_pxAvoidancePoint)
    {
        bEnd = !((m_xObstacleCentre - Centre(pxEntry->m_xBounds)).MagnitudeSquared() < fMOVED_SQUARED);
    }
    else if (m_pxAvoidancePoint->GetPrev() && m_pxAvoidancePoint->GetNext())
    {
        Kelto_Bounding_Box xLocal;
        m_pxProjectBrain->GetCollisionBounds(xLocal);
        // The sweep joins the neighbours of the side-step point, which is the way the route would
        // take without it. Once that way is clear of the body the point can go.
        const Kelto_OBB xSwept = SweptBox(xLocal, m_pxAvoidancePoint->GetPrev()->GetValue().m_xPosition,
                                          m_pxAvoidancePoint->GetNext()->GetValue().m_xPosition);
        Talmor_MovementWorld::ActorState xActor;
        if (Talmor_MovementWorld::Get().FindActor(m_uObstacleGuid, &xActor))
        {
            // The fresh box is written into the caller's list, so the walk ahead in
            // AvoidCollisions tests the body where it is now.
            pxEntry->m_xBox = xActor.m_xCollisionBox;
            bEnd = !xSwept.Intersects(pxEntry->m_xBox);
        }
    }
    if (bEnd)
        EndAvoidance();
}

// Runs one pass: rechecks the avoidance in force, sweeps ahead, picks the nearest body on the
// first blocked leg and then edits the route or leaves it alone. It needs a valid path, a current
// point and a standard link traverser, and does nothing without them.
void Talmor_Behaviour_Movement::AvoidCollisions()
{
    m_axDebugBoxes.clear();
    Vesk_Project_Brain* pxBrain = m_pxProjectBrain;
    Kelto_Navigation::Path& rxPath = GetRefinedRoute();
    const Vesk_LinkTraverser* pxTraverser = GetCurrentLinkTraverser();
    if (!pxBrain || !GetCurrentPathPoint() || rxPath.GetCount() == 0 || !pxTraverser ||
        pxTraverser->GetKind() != Vesk_LinkTraverser::KIND_STANDARD)
        return;
    if (!Kelto_Navigation::ValidatePath(rxPath))
    {
        KELTO_ASSERT(false, "Path not valid before collision avoidance begins; aborting.\n");
        return;
    }
    Talmor_MovementWorld& rxWorld = Talmor_MovementWorld::Get();
    std::vector<CollisionEntry> axEntries;
    rxWorld.GetCollisionList(*pxBrain, axEntries);
    RecheckAvoidance(axEntries);
    KELTO_ASSERT(Kelto_Navigation::ValidatePath(rxPath), "Path invalidated by collision avoidance reset... this is probably bad!\n");

    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xOwner, 0);
    Kelto_Vector_3 xHeading(0.0f, 0.0f, 0.0f);
    pxBrain->GetVelocity(xHeading);
    xHeading.Normalise();
    Kelto_Bounding_Box xLocal;
    pxBrain->GetCollisionBounds(xLocal);
    const u32 uOwner = pxBrain->GetOwnerGUID();
    const u32 uTurret = rxWorld.GetClaimedTurretGUID(*pxBrain);
    const u32 uRescue = pxBrain->GetRescueActorGUID();

    // Walk ahead.
    std::vector<const CollisionEntry*> apxHits;
    // Becomes the point before the blocked leg, after which new points are inserted. The hits
    // point into axEntries, so that list must not change size from here on.
    PathPointNode* pxBefore = nullptr;
    Kelto_Vector_3 xFrom = xOwner;
    f32 fWalked = 0.0f;
    for (PathPointNode* pxPoint = GetCurrentPathPoint()->GetNext(); pxPoint && fWalked < fWALK_AHEAD;
         pxPoint = pxPoint->GetNext())
    {
        // The first leg starts at the soldier himself and not at the current point.
        const Kelto_OBB xSwept = SweptBox(xLocal, xFrom, pxPoint->GetValue().m_xPosition);
        m_axDebugBoxes.push_back({xSwept, uDEBUG_BOX_COLOUR_SWEEP});
        Kelto_Bounding_Box xSweptBounds;
        xSwept.GetBounds(xSweptBounds);
        for (const CollisionEntry& rxEntry : axEntries)
        {
            if (rxEntry.m_uGuid == uOwner || !rxEntry.m_xBounds.Intersects(xSweptBounds) || !rxEntry.m_xBox.Intersects(xSwept))
                continue;
            // A body with both flags is passed over unless the brain has knowledge of it. These
            // bodies, the claimed turret and the rescue actor never become the obstacle, yet they
            // still count in IsStandingBoxClear.
            const bool bUnknownBody = (rxEntry.m_uFlags & CollisionEntry::FLAG_ACTIVE) &&
                                      (rxEntry.m_uFlags & CollisionEntry::FLAG_KIND_2) &&
                                      !pxBrain->FindKnowledge(rxEntry.m_uGuid);
            if (bUnknownBody || rxEntry.m_uGuid == uTurret || rxEntry.m_uGuid == uRescue)
                continue;
            apxHits.push_back(&rxEntry);
            if (!pxBefore)
                pxBefore = pxPoint->GetPrev();
        }
        // The leg is finished before the walk stops, so the nearest of all the bodies on it can be
        // picked.
        if (pxBefore)
            break;
        // Adds the leg plus the soldier's depth. With legs of 2 and a depth of 0.5 the count goes
        // 2.5, then 5.0, and the walk ends after two legs.
        fWalked += 2.0f * xSwept.GetHalfExtentZ();
        xFrom = pxPoint->GetValue().m_xPosition;
    }

    const CollisionEntry* pxObstacle = nullptr;
    f32 fNearest = 0.0f;
    for (const CollisionEntry* pxHit : apxHits)
    {
        const f32 fDistance = (Centre(pxHit->m_xBounds) - xOwner).MagnitudeSquared();
        if (!pxObstacle || fDistance < fNearest)
        {
            pxObstacle = pxHit;
            fNearest = fDistance;
        }
    }
    if (!pxObstacle)
        return;
    m_axDebugBoxes.push_back({pxObstacle->m_xBox, uDEBUG_BOX_COLOUR_OBSTACLE});
    const f32 fObstacleSpeed = pxObstacle->m_xVelocity.MagnitudeSquared();

    // Still blocked by the standing body already passed round.
    if (pxObstacle->m_uGuid == m_uObstacleGuid && fObstacleSpeed < fMOVING_SPEED_SQUARED)
    {
        // No second detour is laid for the same body. Movement fails only when the soldier,
        // standing at the follow point, would touch it; otherwise the route is followed as it is.
        const Kelto_OBB xAtFollowPoint = StandingBox(xLocal, GetStandardLinkTraverser().GetFollowPoint());
        if (xAtFollowPoint.Intersects(pxObstacle->m_xBox) && !pxBrain->IsMovementLocked())
        {
            StopTraversingRoute();
            SetFailed(true);
            SetFinished(true);
        }
        return;
    }

    // Another body while a side-step is in force: the side-step point goes.
    if (m_bAvoiding && pxObstacle->m_uGuid != m_uObstacleGuid && m_pxAvoidancePoint)
    {
        // This node is about to go, so pxBefore steps back first; later inserts hang on it.
        if (pxBefore == m_pxAvoidancePoint)
            pxBefore = m_pxAvoidancePoint->GetPrev();
        RemoveAvoidancePoint();
    }

    // An active body without FLAG_BODY_FLAG_8 counts as moving even at zero speed, so it is
    // side-stepped and not passed by its outline.
    const bool bMoving = fObstacleSpeed > fMOVING_SPEED_SQUARED ||
                         ((pxObstacle->m_uFlags & CollisionEntry::FLAG_ACTIVE) &&
                          !(pxObstacle->m_uFlags & CollisionEntry::FLAG_BODY_FLAG_8));
    if (bMoving)
    {
        Talmor_MovementWorld::ActorState xActor;
        if (!pxBefore || !pxBefore->GetNext() || !rxWorld.FindActor(pxObstacle->m_uGuid, &xActor))
            return;
        Kelto_Vector_3 xObstacleHeading = pxObstacle->m_xVelocity;
        xObstacleHeading.Normalise();
        // A body going nearly the soldier's way is left alone: at 30 degrees the cosine is 0.87
        // and the pass ends, at 90 degrees it is 0 and the side-step goes on.
        if (!(xObstacleHeading.Dot(xHeading) < fSAME_WAY_COSINE))
            return;
        Kelto_Vector_3 xRight = xActor.m_xOrientation.GetColumn0();
        xRight.Normalise();
        // One unit to either side of the body along its own right axis. The first usable spot
        // wins, so the right-hand one is taken even when the left is nearer to the soldier.
        const Kelto_Vector_3 axCandidates[2] = {SettleDestination(xActor.m_xPosition + xRight),
                                                SettleDestination(xActor.m_xPosition - xRight)};
        const Kelto_Vector_3* pxTarget = nullptr;
        for (const Kelto_Vector_3& rxCandidate : axCandidates)
            if (rxWorld.IsOnNavigation(*pxBrain, rxCandidate) && IsStandingBoxClear(xLocal, rxCandidate, axEntries))
            {
                pxTarget = &rxCandidate;
                break;
            }
        if (!pxTarget)
        {
            if (m_pxAvoidancePoint)
                EndAvoidance();
            return;
        }
        // Moving the point already there keeps the route from gaining another one on each pass
        // while the body walks on.
        if (m_pxAvoidancePoint)
            m_pxAvoidancePoint->GetValue().m_xPosition = *pxTarget;
        else
            m_pxAvoidancePoint = rxPath.InsertAfter(
                pxBefore, Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK, 0,
                                                      *pxTarget));
        m_bAvoiding = m_pxAvoidancePoint != nullptr;
        m_uObstacleGuid = m_bAvoiding ? pxObstacle->m_uGuid : KELTO_GUID_UNREGISTERED;
        return;
    }

    // A standing body: round two corners of its outline.
    std::vector<Kelto_Vector_3> axOutline = OutlineFromAbove(pxObstacle->m_xBox);
    if (axOutline.size() < 2)
        return;
    const std::vector<Kelto_Vector_3> axWidened = WidenOutline(axOutline);
    std::vector<Kelto_Vector_3> axValid;
    for (const Kelto_Vector_3& rxCorner : axWidened)
    {
        const Kelto_Vector_3 xSettled = SettleDestination(rxCorner);
        if (rxWorld.IsOnNavigation(*pxBrain, xSettled) && IsStandingBoxClear(xLocal, xSettled, axEntries))
            axValid.push_back(xSettled);
    }
    if (axValid.size() < 2)
        return;
    const Kelto_AVector3& xBoxCentre = pxObstacle->m_xBox.GetCentre();
    Kelto_Vector_3 xToObstacle = Kelto_Vector_3(xBoxCentre.x, xBoxCentre.y, xBoxCentre.z) - xOwner;
    xToObstacle.Normalise();
    // The sign of the dot product with xSide tells on which flank a corner lies as seen from the
    // soldier; zero goes to side 1.
    const Kelto_Vector_3 xSide = xToObstacle ^ xLOOK_DOWN;
    std::vector<Kelto_Vector_3> axSides[2];
    for (const Kelto_Vector_3& rxCorner : axValid)
    {
        Kelto_Vector_3 xTo = rxCorner - xOwner;
        xTo.Normalise();
        axSides[xTo.Dot(xSide) > 0.0f ? 0 : 1].push_back(rxCorner);
    }
    const Kelto_Vector_3 xNear = pxBefore ? pxBefore->GetValue().m_xPosition : xOwner;
    int iSide = -1;
    size_t uChosen = 0;
    // A flank needs two free corners, one to reach and one to leave by. Of at most four corners,
    // both flanks can qualify only with two each. The corner nearest to xNear then decides:
    // squared distances 9 and 25 against 4 and 16 pick the second flank, starting at its 4.
    if (axSides[0].size() > 1 && axSides[1].size() > 1)
    {
        f32 fBest = 0.0f;
        bool bAny = false;
        for (int i = 0; i < 2; ++i)
            for (size_t j = 0; j < axSides[i].size(); ++j)
            {
                const f32 fDistance = (axSides[i][j] - xNear).MagnitudeSquared();
                if (!bAny || fDistance < fBest)
                {
                    bAny = true;
                    fBest = fDistance;
                    iSide = i;
                    uChosen = j;
                }
            }
    }
    else if (axSides[0].size() > 1 || axSides[1].size() > 1)
    {
        iSide = axSides[0].size() > 1 ? 0 : 1;
        uChosen = (axSides[iSide][1] - xNear).MagnitudeSquared() < (axSides[iSide][0] - xNear).MagnitudeSquared() ? 1 : 0;
    }
    // uChosen has to be 0 or 1, since 1 - uChosen below is unsigned and would wrap round for
    // anything larger.
    if (iSide < 0 || uChosen > 1)
        return;
    const Kelto_Vector_3 xFirstDetour = axSides[iSide][uChosen];
    const Kelto_Vector_3 xSecondDetour = axSides[iSide][1 - uChosen];
    m_bAvoiding = true;
    m_uObstacleGuid = pxObstacle->m_uGuid;
    m_xObstacleCentre = Centre(pxObstacle->m_xBounds);
    if (!pxBefore)
        pxBefore = GetCurrentPathPoint();
    PathPointNode* pxAfter = nullptr;
    // The detour joins the route again at the first point where the soldier's box, lowered by
    // fAFTER_DROP, is free of the body. When the route ends inside the body there is no such
    // point, and the pass stops before any node is touched.
    for (PathPointNode* pxPoint = pxBefore ? pxBefore->GetNext() : nullptr; pxPoint; pxPoint = pxPoint->GetNext())
        if (!StandingBox(xLocal, pxPoint->GetValue().m_xPosition - Kelto_Vector_3(0.0f, fAFTER_DROP, 0.0f))
                 .Intersects(pxObstacle->m_xBox))
        {
            pxAfter = pxPoint;
            break;
        }
    if (!pxBefore || !pxAfter)
    {
        m_bAvoiding = false;
        return;
    }
    // The points inside the body go. The current point must not be left on a freed node: it
    // steps back to the point before the body first.
    for (PathPointNode* pxPoint = pxBefore->GetNext(); pxPoint && pxPoint != pxAfter;)
    {
        PathPointNode* pxNext = pxPoint->GetNext();
        if (pxPoint == GetCurrentPathPoint())
        {
            SetCurrentPathPoint(nullptr);
            SetCurrentPathPoint(pxBefore);
        }
        if (pxPoint == m_pxAvoidancePoint)
            m_pxAvoidancePoint = nullptr;
        rxPath.RemoveNode(pxPoint);
        pxPoint = pxNext;
    }
    // The nearer corner goes in first and the other behind it, giving pxBefore, first, second,
    // pxAfter.
    PathPointNode* pxFirst = rxPath.InsertAfter(
        pxBefore, Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK,
                                              Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT, xFirstDetour));
    if (pxFirst)
        rxPath.InsertAfter(pxFirst, Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK,
                                                                Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT, xSecondDetour));
    KELTO_ASSERT(Kelto_Navigation::ValidatePath(rxPath), "Invalid path at end of collision avoidance\n");
}
