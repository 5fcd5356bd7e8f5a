/*
 * Defines the search kinds that run over the navigation waypoints: A* routes to a goal, A* flights
 * away from a point, and two stepwise searches outward from a start waypoint. The A* kinds supply
 * the start check, heuristic, link cost and goal test on top of AStarFunctor, while FloodFunctor
 * and DirectionalSearchFunctor run their own Start and Step loops on a held workspace. Parameters
 * pass through ReadParams and WriteParams, where a derived kind lets its base go first and then
 * handles its own block if the params object reports the matching type. Start point and parameters
 * must be in place before a start, because CanStart judges the search by them.
 */
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"

#include <cmath>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const Kelto_Vector_3 xZERO_VECTOR(0.0f, 0.0f, 0.0f);
// Starting value for the nearest-cover scan in GetExtraCost. It is so large that, if no sector
// lowers it, the scale there saturates at 1 and the full cover penalty applies.
const f32 fNO_COVER = 1.0e30f;

// Compares exactly, without a tolerance. The zero vector serves as the mark for "not set" in avoid
// positions and preferred directions, so a tiny non-zero vector still counts as set.
bool IsZeroVector(const Kelto_Vector_3& x)
{
    return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f;
}

f32 WeightOf(u16 usWaypointID)
{
    // The global scale turns a stored weight into cost units: a weight of 0.5 at scale 4 adds 2 to
    // a cost.
    return Kelto_AI_Navigation_System::GetWaypointWeight(usWaypointID) * Kelto_AI_Navigation_System::GetWeightScale();
}

// Connection length plus the weight of the waypoint entered.
f32 LengthAndWeight(const Kelto_Navigation::SearchData& rxSearchData)
{
    // A missing link trips the assert and then counts as length 0, which leaves the weight alone
    // as the cost. With a link of length 4 and a scaled weight of 2 the result is 6.
    KELTO_ASSERT(rxSearchData.m_pxLink, "xSearchData.m_pxLink");
    const f32 fLength = rxSearchData.m_pxLink ? rxSearchData.m_pxLink->GetLength() : 0.0f;
    return fLength + WeightOf(rxSearchData.m_usNextWaypointID);
}

// Squared distance from q to the segment between the current and the next waypoint.
f32 SegmentDistanceSquared(const Kelto_Navigation::SearchData& rxSearchData, const Kelto_Vector_3& q)
{
    // Measuring to the segment instead of its ends catches links that merely pass by: from (0,0,0)
    // to (10,0,0) with q at (5,0,2) the result is 4, though both ends lie at squared distance 29.
    // Both waypoint pointers are dereferenced, so they must be set before the call.
    const Kelto_Vector_3 p = Kelto_Navigation::NearestPointOnLineSegment(
        rxSearchData.m_pxCurrentWP->GetPosition(), rxSearchData.m_pxNextWP->GetPosition(), q);
    return (q - p).MagnitudeSquared();
}

// Fills just the fields about the waypoint being expanded. The link and next-waypoint fields stay
// as the SearchData constructor leaves them until the loop over the connections sets them, so
// Visit and IsGoal, which run before that loop, must not depend on them.
Kelto_Navigation::SearchData WaypointSearchData(u16 usWaypointID, const Kelto_AI_NavVertex* pxWaypoint,
                                                Kelto_Navigation::SearchNode* pxNode)
{
    Kelto_Navigation::SearchData xSearchData;
    xSearchData.m_usCurrentWaypointID = usWaypointID;
    xSearchData.m_pxCurrentWP = pxWaypoint;
    xSearchData.m_pxCurrentNode = pxNode;
    return xSearchData;
}

bool FloodNeedsRestart(u32 uStatus, u32 uStamp, Kelto_Navigation::HeldSearchWorkspace& rxHeld,
                       const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints)
{
    // An unchanged counter spares the walk over the list, and a search that has completed or
    // failed does not ask for a restart, however much the data changed.
    if (static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter()) == uStamp ||
        uStatus != Kelto_Navigation::STATUS_WORKING)
        return false;
    const Kelto_Navigation::SearchWorkspace* pxWorkspace = rxHeld.Get();
    // A search that still counts as working but has lost its workspace cannot go on, so it has to
    // begin again.
    if (!pxWorkspace)
        return true;
    // Visited marks include waypoints that are queued but not yet expanded. A change to one of
    // them can falsify stored costs, while an unmarked waypoint is read in its new state when the
    // search gets there. If the counter went from 7 to 8 because waypoint 12 changed, the search
    // restarts only if 12 is marked; otherwise the stamp stays 7 and the next call looks at its
    // list again.
    for (Kelto_Collection_LinkedList<u32>::Iterator xIt = rxChangedWaypoints.Begin(); xIt.IsValid(); xIt.Next())
    {
        const u32 uWaypoint = *xIt.GetData();
        // The capacity test must come first, as it keeps the lookup in the visited bits within
        // range.
        if (uWaypoint < pxWorkspace->m_uCapacity && pxWorkspace->m_xVisited.Get(uWaypoint))
            return true;
    }
    return false;
}

// The navigation data went (or were replaced) since the search started.
bool IsTableCurrent(const Kelto_AI_NavVertex* pxWaypoints, u16 usNumWaypoints)
{
    // True while the count and the address of the first waypoint still match those the search
    // took. The Step loops index the table through a raw pointer, so this has to hold before they
    // touch it. Edits that leave the table in place do not show here; FloodNeedsRestart deals with
    // those through the change counter.
    return usNumWaypoints == Kelto_AI_Navigation_System::GetNumberOfWaypoints() &&
           pxWaypoints == Kelto_AI_Navigation_System::GetWaypoint(0);
}

u16 ExistingWaypoint(u16 usWaypointID, const Kelto_Vector_3*& rpxPosition)
{
    // The ID goes back as given even if the lookup finds nothing; just the null position tells the
    // caller. The setters then keep their previous position, and refusing the ID is left to
    // CanStart.
    const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usWaypointID);
    rpxPosition = pxWaypoint ? &pxWaypoint->GetPosition() : nullptr;
    return usWaypointID;
}
} // namespace

Kelto_Navigation::FunctorParams* Kelto_Navigation::CreateFunctorParamsOfKind(u32 uParamsTypeID)
{
    // Yields null when there is no navigation system, so whoever calls CreateParams has to expect
    // null. The kind requested by a CreateParams below is the one that the same class tests for in
    // ReadParams and WriteParams.
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    return pxSystem ? pxSystem->CreateFunctorParams(uParamsTypeID) : nullptr;
}

bool Kelto_Navigation::ResolveMetaVector(const Vesk_MetaValue& rxValue, Vesk_Behaviour* pxBehaviour,
                                         Kelto_Vector_3& rxOut)
{
    Kelto_Any_Type xValue;
    // Works in two stages, first resolving the value against the behaviour and then converting it
    // to a vector. If the first stage fails, rxOut is not touched, so a member passed in keeps its
    // old value.
    return rxValue.GetValue(pxBehaviour, xValue, Kelto_Any_Type()) && xValue.GetValue(rxOut);
}

bool Kelto_Navigation::ResolveMetaFloat(const Vesk_MetaValue& rxValue, Vesk_Behaviour* pxBehaviour, f32& rfOut)
{
    Kelto_Any_Type xValue;
    return rxValue.GetValue(pxBehaviour, xValue, Kelto_Any_Type()) && xValue.GetValue(rfOut);
}

// ---------------------------------------------------------------------------
// Tactical costs

void Kelto_Navigation::TacticalCosts::PrepareStart()
{
    // Without a target waypoint there is nothing to test fire against. The flag is cleared in the
    // object itself and not just for one run: a term switched off here stays off in later starts
    // until Read sets it again.
    if (m_usLineOfFireTarget == KELTO_INVALID_WAYPOINT_ID)
        m_bUseLineOfFire = false;
    // A radius of zero or a position of exactly (0,0,0) counts as not set, so the world origin
    // itself cannot be given as the place to avoid.
    if (m_fAvoidRadiusSquared == 0.0f || IsZeroVector(m_xAvoidPosition))
        m_bAvoid = false;
}

// Adds up to three penalties for one link. Each is proportional to the link's length, so two links
// of 5 under the same conditions cost as much as one of 10. Without line-of-fire data the first
// two terms drop out and the avoid term alone remains.
f32 Kelto_Navigation::TacticalCosts::GetExtraCost(const SearchData& rxSearchData, f32 fLength) const
{
    f32 fCost = 0.0f;
    const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
    if (m_bUseLineOfFire && pxLOF)
    {
        const bool bBlocked = pxLOF->IsLineOfFireBlocked(rxSearchData.m_usNextWaypointID, m_usLineOfFireTarget);
        // Charges waypoints whose state is the opposite of the wanted one. If a line of fire is
        // wanted, a blocked waypoint gives false != true and pays; if none is wanted, an open
        // waypoint gives true != false and pays.
        if (!bBlocked != m_bWantLineOfFire)
            fCost += fLength * m_fLineOfFireFactor;
    }
    if (m_bUseCoverDistance && pxLOF)
    {
        f32 fNearest = fNO_COVER;
        for (u32 uSector = 0; uSector < Kelto_AI_LOFData::NUM_SECTORS; ++uSector)
        {
            const f32 fValue = pxLOF->GetFirstSetValueBySector(rxSearchData.m_usNextWaypointID, uSector);
            if (fValue < fNearest)
                fNearest = fValue;
        }
        // The mismatch between wanted and nearest value, as a share of 30 and capped at 1.
        // Reference 10 and nearest 25 give 15 / 30 = 0.5, so a link of length 4 with factor 2
        // costs 4 more. Without the cap, fNO_COVER would swamp the rest of the cost.
        f32 fScale = std::fabs(m_fCoverReferenceDistance - fNearest) / 30.0f;
        if (fScale > 1.0f)
            fScale = 1.0f;
        fCost += fLength * fScale * m_fCoverDistanceFactor;
    }
    if (m_bAvoid)
    {
        // Works in squared units, so the penalty is zero at the radius and grows towards the
        // centre. With radius 5 and a link passing at distance 3, 25 - 9 = 16; length 2 and factor
        // 0.1 then add 3.2. Outside the radius the difference is negative and would reward the
        // link, hence the clamp to zero.
        const f32 fInside = m_fAvoidRadiusSquared - SegmentDistanceSquared(rxSearchData, m_xAvoidPosition);
        fCost += fLength * (fInside > 0.0f ? fInside : 0.0f) * m_fAvoidFactor;
    }
    return fCost;
}

void Kelto_Navigation::TacticalCosts::Read(Vesk_Behaviour* pxBehaviour, const TacticalParamsBlock& rxParams,
                                           const TestParams& rxTestParams)
{
    m_bUseLineOfFire = rxParams.m_bUseLineOfFire;
    m_fLineOfFireFactor = rxParams.m_fLineOfFireFactor;
    m_bWantLineOfFire = rxParams.m_bWantLineOfFire;
    Kelto_Vector_3 xTarget;
    // The target is reduced to its nearest waypoint because the line-of-fire data are queried by
    // waypoint ID. If the value does not resolve, the earlier target stays; if the lookup gives
    // the invalid ID, PrepareStart switches the term off.
    if (ResolveMetaVector(rxParams.m_xLineOfFireTarget, pxBehaviour, xTarget))
        m_usLineOfFireTarget = Kelto_AI_Navigation_System::GetNearestWaypointID(xTarget, rxTestParams);
    m_bUseCoverDistance = rxParams.m_bUseCoverDistance;
    m_fCoverDistanceFactor = rxParams.m_fCoverDistanceFactor;
    m_fCoverReferenceDistance = rxParams.m_fCoverReferenceDistance;
    m_bAvoid = rxParams.m_bAvoid;
    m_fAvoidFactor = rxParams.m_fAvoidFactor;
    f32 fRadius;
    // fRadius has no value unless the resolve succeeds, so it must not be read outside this
    // branch. Squaring drops the sign: -5 is stored as 25 and Write gives back 5.
    if (ResolveMetaFloat(rxParams.m_xAvoidRadius, pxBehaviour, fRadius))
        m_fAvoidRadiusSquared = fRadius * fRadius;
    ResolveMetaVector(rxParams.m_xAvoidPosition, pxBehaviour, m_xAvoidPosition);
}

// Positions and the avoid radius are written as constants. Params that drew them from a behaviour
// thus end up with the values in force now and no longer follow that behaviour. The flags are
// written as they stand, including those PrepareStart has cleared.
void Kelto_Navigation::TacticalCosts::Write(TacticalParamsBlock& rxParams) const
{
    rxParams.m_bUseLineOfFire = m_bUseLineOfFire;
    rxParams.m_fLineOfFireFactor = m_fLineOfFireFactor;
    rxParams.m_bWantLineOfFire = m_bWantLineOfFire;
    // Writes the position of the target waypoint, which can differ from the position first read.
    // If the waypoint cannot be found, the target already in the params is left alone.
    if (const Kelto_AI_NavVertex* pxTarget = Kelto_AI_Navigation_System::GetWaypoint(m_usLineOfFireTarget))
        rxParams.m_xLineOfFireTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(pxTarget->GetPosition()));
    rxParams.m_bUseCoverDistance = m_bUseCoverDistance;
    rxParams.m_fCoverDistanceFactor = m_fCoverDistanceFactor;
    rxParams.m_fCoverReferenceDistance = m_fCoverReferenceDistance;
    rxParams.m_bAvoid = m_bAvoid;
    rxParams.m_fAvoidFactor = m_fAvoidFactor;
    rxParams.m_xAvoidRadius = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(std::sqrt(m_fAvoidRadiusSquared)));
    rxParams.m_xAvoidPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xAvoidPosition));
}

// ---------------------------------------------------------------------------
// Kind 10

bool Kelto_Navigation::PathFindFunctor::IsOfType(u32 uTypeID) const
{
    // Answers true for its own ID and, through the base call, for the IDs of its ancestors. Code
    // that tests for a base kind therefore accepts the derived kinds as well.
    return uTypeID == FUNCTOR_TYPE_PATH_FIND || AStarFunctor::IsOfType(uTypeID);
}

bool Kelto_Navigation::PathFindFunctor::CanStart()
{
    if (!AStarFunctor::CanStart())
        return false;
    const Kelto_AI_NavVertex* pxStart = FindWaypoint(m_usStartWaypointID);
    const Kelto_AI_NavVertex* pxGoal = FindWaypoint(m_usGoalWaypointID);
    if (!pxStart || !pxGoal)
        return false;
    // Start and goal must carry the same group ID unless the link flag mask includes FLAG_BLANK.
    // Groups 2 and 3 are refused here under a mask without that flag, before a search is spent on
    // them.
    return (GetTestParams().m_uLinkFlagMask & Kelto_AI_NavConnection::FLAG_BLANK) != 0 ||
           pxStart->GetGroupID() == pxGoal->GetGroupID();
}

f32 Kelto_Navigation::PathFindFunctor::CalculateHeuristic(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxCurrentWP, "xSearchData.m_pxCurrentWP");
    // The straight-line distance is in the same unit as link length, so it can be weighed against
    // the costs from CalculateTraversalCost. It runs to the goal position, which need not be where
    // the goal waypoint sits.
    return rxSearchData.m_pxCurrentWP ? (rxSearchData.m_pxCurrentWP->GetPosition() - GetGoalPosition()).Magnitude()
                                      : 0.0f;
}

f32 Kelto_Navigation::PathFindFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    return LengthAndWeight(rxSearchData);
}

bool Kelto_Navigation::PathFindFunctor::IsGoal(const SearchData& rxSearchData)
{
    // Compares IDs and not positions: reaching the goal's waypoint ends the search, and Finish
    // covers the last stretch to the exact position.
    return rxSearchData.m_usCurrentWaypointID == m_usGoalWaypointID;
}

bool Kelto_Navigation::PathFindFunctor::Finish()
{
    // The base has to finish first, because the code below extends the path it leaves. With no
    // path or an empty one there is nothing to extend and the base result stands.
    const bool bFinished = AStarFunctor::Finish();
    if (!m_pxPath || !m_pxPath->GetTail())
        return bFinished;
    const u16 usTail = m_pxPath->GetTail()->GetValue().m_usWaypointID;
    const Kelto_AI_NavVertex* pxTail = Kelto_AI_Navigation_System::GetWaypoint(usTail);
    if (!pxTail)
        return false;
    const Kelto_Vector_3 xGoal = GetGoalPosition();
    // The final point carries the tail's ID only if the goal lies inside that waypoint. Otherwise
    // it is still appended, but with the invalid ID, so users of the path must be ready for a last
    // point without a waypoint.
    const u16 usGoal = pxTail->ContainsPoint(xGoal) ? usTail : KELTO_INVALID_WAYPOINT_ID;
    // AddTail stands on the left so that the point is appended even if the base reported failure;
    // the result is true only when both succeeded.
    return m_pxPath->AddTail(PathPoint(usGoal, PATHPOINT_NO_LINK, 0, xGoal)) && bFinished;
}

bool Kelto_Navigation::PathFindFunctor::SetStartAndGoal(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xGoal)
{
    const TestParams& rxParams = GetTestParams();
    m_xStartPosition = xStart;
    m_xGoalPosition = xGoal;
    // Both lookups use the positions as given; the goal is clamped only afterwards, and just in
    // the member. The members are overwritten even when the result is false, so a failed call does
    // not preserve the previous start and goal.
    m_usStartWaypointID = Kelto_AI_Navigation_System::GetNearestWaypointID(xStart, rxParams);
    m_usGoalWaypointID = Kelto_AI_Navigation_System::GetNearestWaypointID(xGoal, rxParams);
    const bool bClamped = Kelto_AI_Navigation_System::ClampToNearestWaypoint(m_xGoalPosition, rxParams);
    return m_usStartWaypointID != KELTO_INVALID_WAYPOINT_ID && m_usGoalWaypointID != KELTO_INVALID_WAYPOINT_ID &&
           bClamped;
}

void Kelto_Navigation::PathFindFunctor::SetStartAndGoalWaypoints(u16 usStart, u16 usGoal)
{
    // One pointer serves both lookups in turn, so the start position has to be copied before the
    // goal lookup overwrites it. An unknown ID is stored while the old position remains; CanStart
    // looks the IDs up again and refuses the search if that fails.
    const Kelto_Vector_3* pxPosition;
    m_usStartWaypointID = ExistingWaypoint(usStart, pxPosition);
    if (pxPosition)
        m_xStartPosition = *pxPosition;
    m_usGoalWaypointID = ExistingWaypoint(usGoal, pxPosition);
    if (pxPosition)
        m_xGoalPosition = *pxPosition;
}

void Kelto_Navigation::PathFindFunctor::SetStartAndGoal(const Kelto_Vector_3& xStart, u16 usStart,
                                                        const Kelto_Vector_3& xGoal, u16 usGoal)
{
    // Takes the four values as they are, with no lookup and no clamping. The caller has to make
    // sure that each ID belongs to its position.
    m_xStartPosition = xStart;
    m_usStartWaypointID = usStart;
    m_xGoalPosition = xGoal;
    m_usGoalWaypointID = usGoal;
}

// ---------------------------------------------------------------------------
// Kind 11

bool Kelto_Navigation::TacticalPathFindFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_TACTICAL_PATH_FIND || PathFindFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::TacticalPathFindFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    // The base goes first, and its GetTestParams() as it then stands decides which waypoint
    // becomes the line-of-fire target. Params of another kind still feed the base part and leave
    // the tactical settings as they were.
    PathFindFunctor::ReadParams(pxBehaviour, rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_TACTICAL_PATH))
        m_xTactical.Read(pxBehaviour, static_cast<const TacticalPathParams&>(rxParams).m_xTactical, GetTestParams());
}

void Kelto_Navigation::TacticalPathFindFunctor::WriteParams(FunctorParams& rxParams) const
{
    PathFindFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_TACTICAL_PATH))
        m_xTactical.Write(static_cast<TacticalPathParams&>(rxParams).m_xTactical);
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::TacticalPathFindFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_TACTICAL_PATH);
}

bool Kelto_Navigation::TacticalPathFindFunctor::CanStart()
{
    if (!PathFindFunctor::CanStart())
        return false;
    // Runs after the base check, so a refused start leaves the tactical flags unchanged.
    m_xTactical.PrepareStart();
    return true;
}

f32 Kelto_Navigation::TacticalPathFindFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    // The length is fetched apart from LengthAndWeight because the tactical terms scale with
    // length alone; a waypoint's weight must not multiply them.
    const f32 fLength = rxSearchData.m_pxLink ? rxSearchData.m_pxLink->GetLength() : 0.0f;
    return LengthAndWeight(rxSearchData) + m_xTactical.GetExtraCost(rxSearchData, fLength);
}

// ---------------------------------------------------------------------------
// Kind 12

bool Kelto_Navigation::ProximityPathFindFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_PROXIMITY_PATH_FIND || PathFindFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::ProximityPathFindFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    PathFindFunctor::ReadParams(pxBehaviour, rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_PROXIMITY_PATH))
        return;
    const ProximityPathParams& rxProximity = static_cast<const ProximityPathParams&>(rxParams);
    ResolveMetaVector(rxProximity.m_xProximityPosition, pxBehaviour, m_xProximityPosition);
    // Squaring hides the sign, so a negative radius behaves like a positive one and comes back
    // positive from WriteParams. A radius of zero is what CanStart refuses.
    m_fRadiusSquared = rxProximity.m_fRadius * rxProximity.m_fRadius;
    m_fInsideFactor = rxProximity.m_fInsideFactor;
    m_fOutsideFactor = rxProximity.m_fOutsideFactor;
}

void Kelto_Navigation::ProximityPathFindFunctor::WriteParams(FunctorParams& rxParams) const
{
    PathFindFunctor::WriteParams(rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_PROXIMITY_PATH))
        return;
    ProximityPathParams& rxProximity = static_cast<ProximityPathParams&>(rxParams);
    rxProximity.m_xProximityPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xProximityPosition));
    rxProximity.m_fRadius = std::sqrt(m_fRadiusSquared);
    rxProximity.m_fInsideFactor = m_fInsideFactor;
    rxProximity.m_fOutsideFactor = m_fOutsideFactor;
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::ProximityPathFindFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_PROXIMITY_PATH);
}

bool Kelto_Navigation::ProximityPathFindFunctor::CanStart()
{
    // The radius check also protects CalculateTraversalCost, which divides by the squared radius.
    return PathFindFunctor::CanStart() && m_fRadiusSquared > 0.0f;
}

f32 Kelto_Navigation::ProximityPathFindFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    const f32 fCost = PathFindFunctor::CalculateTraversalCost(rxSearchData);
    const f32 d2 = SegmentDistanceSquared(rxSearchData, m_xProximityPosition);
    const f32 fFactor = d2 <= m_fRadiusSquared ? m_fInsideFactor : m_fOutsideFactor;
    // The surcharge is zero at the radius, reaches the whole inside factor at the centre and grows
    // without limit outside. With radius 10 and a link passing at 5, |100 - 25| / 100 = 0.75; a
    // base cost of 4 and inside factor 2 give 4 + 4 * 2 * 0.75 = 10. At distance 20 the share is
    // already 3, applied to the outside factor.
    return fCost + fCost * fFactor * std::fabs((m_fRadiusSquared - d2) / m_fRadiusSquared);
}

// ---------------------------------------------------------------------------
// Kind 50

bool Kelto_Navigation::FleeFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_FLEE || AStarFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::FleeFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    AStarFunctor::ReadParams(pxBehaviour, rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_FLEE))
        return;
    const FleeParams& rxFlee = static_cast<const FleeParams&>(rxParams);
    ResolveMetaVector(rxFlee.m_xFleeOrigin, pxBehaviour, m_xFleeOrigin);
    m_fFleeDistance = rxFlee.m_fFleeDistance;
    // The distance is kept both plain and squared, since the heuristic needs both. Code that
    // changes one must change the other, or the heuristic and IsGoal would disagree on where the
    // flight ends.
    m_fFleeDistanceSquared = m_fFleeDistance * m_fFleeDistance;
}

void Kelto_Navigation::FleeFunctor::WriteParams(FunctorParams& rxParams) const
{
    AStarFunctor::WriteParams(rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_FLEE))
        return;
    FleeParams& rxFlee = static_cast<FleeParams&>(rxParams);
    rxFlee.m_xFleeOrigin = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xFleeOrigin));
    rxFlee.m_fFleeDistance = m_fFleeDistance;
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::FleeFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_FLEE);
}

bool Kelto_Navigation::FleeFunctor::CanStart()
{
    return AStarFunctor::CanStart() && FindWaypoint(m_usStartWaypointID);
}

f32 Kelto_Navigation::FleeFunctor::CalculateHeuristic(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxCurrentWP, "xSearchData.m_pxCurrentWP");
    if (!rxSearchData.m_pxCurrentWP)
        return 0.0f;
    const f32 d2 = (rxSearchData.m_pxCurrentWP->GetPosition() - m_xFleeOrigin).MagnitudeSquared();
    // Estimates what is still missing to the flee distance: with 20 wanted and 12 reached it gives
    // 8. Comparing squares first means the root is taken just for waypoints inside the distance.
    return d2 < m_fFleeDistanceSquared ? m_fFleeDistance - std::sqrt(d2) : 0.0f;
}

f32 Kelto_Navigation::FleeFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    return WeightOf(rxSearchData.m_usCurrentWaypointID);
}

bool Kelto_Navigation::FleeFunctor::IsGoal(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxCurrentWP, "xSearchData.m_pxCurrentWP");
    // The comparison is strict, so a waypoint at exactly the flee distance has a heuristic of 0
    // but does not end the search.
    return rxSearchData.m_pxCurrentWP &&
           (rxSearchData.m_pxCurrentWP->GetPosition() - m_xFleeOrigin).MagnitudeSquared() > m_fFleeDistanceSquared;
}

bool Kelto_Navigation::FleeFunctor::SetStartPosition(const Kelto_Vector_3& xPosition)
{
    // The position is stored even if no waypoint is found; the return value is then false and the
    // start ID is invalid, which callers should check before starting.
    m_usStartWaypointID = Kelto_AI_Navigation_System::GetNearestWaypointID(xPosition, GetTestParams());
    m_xStartPosition = xPosition;
    return m_usStartWaypointID != KELTO_INVALID_WAYPOINT_ID;
}

void Kelto_Navigation::FleeFunctor::SetStartWaypoint(u16 usWaypointID)
{
    const Kelto_Vector_3* pxPosition;
    m_usStartWaypointID = ExistingWaypoint(usWaypointID, pxPosition);
    if (pxPosition)
        m_xStartPosition = *pxPosition;
}

// ---------------------------------------------------------------------------
// Kind 51

bool Kelto_Navigation::TacticalFleeFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_TACTICAL_FLEE || FleeFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::TacticalFleeFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    FleeFunctor::ReadParams(pxBehaviour, rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_TACTICAL_FLEE))
        m_xTactical.Read(pxBehaviour, static_cast<const TacticalFleeParams&>(rxParams).m_xTactical, GetTestParams());
}

void Kelto_Navigation::TacticalFleeFunctor::WriteParams(FunctorParams& rxParams) const
{
    FleeFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_TACTICAL_FLEE))
        m_xTactical.Write(static_cast<TacticalFleeParams&>(rxParams).m_xTactical);
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::TacticalFleeFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_TACTICAL_FLEE);
}

bool Kelto_Navigation::TacticalFleeFunctor::CanStart()
{
    if (!FleeFunctor::CanStart())
        return false;
    m_xTactical.PrepareStart();
    return true;
}

f32 Kelto_Navigation::TacticalFleeFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    const f32 fLength = rxSearchData.m_pxLink ? rxSearchData.m_pxLink->GetLength() : 0.0f;
    // Replaces the base cost instead of adding to it. Link length counts here, whereas FleeFunctor
    // charges by weight alone, so this kind prefers short routes as well as light waypoints.
    return LengthAndWeight(rxSearchData) + m_xTactical.GetExtraCost(rxSearchData, fLength);
}

// ---------------------------------------------------------------------------
// Kind 52

bool Kelto_Navigation::DirectionalFleeFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_DIRECTIONAL_FLEE || FleeFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::DirectionalFleeFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    FleeFunctor::ReadParams(pxBehaviour, rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_DIRECTIONAL_FLEE))
        ResolveMetaVector(static_cast<const DirectionalFleeParams&>(rxParams).m_xDirection, pxBehaviour,
                          m_xPreferredDirection);
}

void Kelto_Navigation::DirectionalFleeFunctor::WriteParams(FunctorParams& rxParams) const
{
    FleeFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_DIRECTIONAL_FLEE))
        static_cast<DirectionalFleeParams&>(rxParams).m_xDirection =
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xPreferredDirection));
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::DirectionalFleeFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_DIRECTIONAL_FLEE);
}

bool Kelto_Navigation::DirectionalFleeFunctor::CanStart()
{
    // A zero direction would make the same cost of 1 out of every heading, so it is refused as not
    // set.
    return FleeFunctor::CanStart() && !IsZeroVector(m_xPreferredDirection);
}

f32 Kelto_Navigation::DirectionalFleeFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    const f32 w = WeightOf(rxSearchData.m_usCurrentWaypointID);
    Kelto_Vector_3 v = rxSearchData.m_pxNextWP->GetPosition() - m_xFleeOrigin;
    const f32 fLengthSquared = v.MagnitudeSquared();
    // The squared limit of 1.0e-4 means a distance of 0.01. Closer than that, the vector from the
    // flee origin has no usable direction and dividing by its length would blow up, so the
    // direction of the link stands in for it.
    if (fLengthSquared < 1.0e-4f)
    {
        Kelto_Vector_3 xStep = rxSearchData.m_pxNextWP->GetPosition() - rxSearchData.m_pxCurrentWP->GetPosition();
        xStep.Normalise();
        return 1.0f - xStep.Dot(m_xPreferredDirection);
    }
    // One minus the cosine between the way from the flee origin and the preferred direction: 0
    // straight along it, 1 sideways, 2 the opposite way, plus the weight. That range assumes a
    // preferred direction of unit length, and it is not normalised here.
    return 1.0f - (v / std::sqrt(fLengthSquared)).Dot(m_xPreferredDirection) + w;
}

// ---------------------------------------------------------------------------
// Kind 53

bool Kelto_Navigation::BoundedFleeFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_BOUNDED_FLEE || FleeFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::BoundedFleeFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    FleeFunctor::ReadParams(pxBehaviour, rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_BOUNDED_FLEE))
        return;
    const BoundedFleeParams& rxBounded = static_cast<const BoundedFleeParams&>(rxParams);
    m_fBoundRadiusSquared = rxBounded.m_fBoundRadius * rxBounded.m_fBoundRadius;
    ResolveMetaVector(rxBounded.m_xCentralPosition, pxBehaviour, m_xCentralPosition);
}

void Kelto_Navigation::BoundedFleeFunctor::WriteParams(FunctorParams& rxParams) const
{
    FleeFunctor::WriteParams(rxParams);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_BOUNDED_FLEE))
        return;
    BoundedFleeParams& rxBounded = static_cast<BoundedFleeParams&>(rxParams);
    rxBounded.m_fBoundRadius = std::sqrt(m_fBoundRadiusSquared);
    rxBounded.m_xCentralPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xCentralPosition));
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::BoundedFleeFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_BOUNDED_FLEE);
}

bool Kelto_Navigation::BoundedFleeFunctor::CanStart()
{
    return FleeFunctor::CanStart() && m_fBoundRadiusSquared > 0.0f;
}

bool Kelto_Navigation::BoundedFleeFunctor::ShouldIgnoreLink(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxNextWP, "Missing waypoint in search data!\n");
    // Waypoints beyond the bound are cut off on entry, so the search does not route through the
    // outside and back in. One lying exactly on the radius is still allowed. Links that pass still
    // face the base's own filter.
    if (!rxSearchData.m_pxNextWP ||
        (rxSearchData.m_pxNextWP->GetPosition() - m_xCentralPosition).MagnitudeSquared() > m_fBoundRadiusSquared)
        return true;
    return FleeFunctor::ShouldIgnoreLink(rxSearchData);
}

bool Kelto_Navigation::BoundedFleeFunctor::IsGoal(const SearchData& rxSearchData)
{
    // The bound is tested again because the start waypoint is not entered over a link and so
    // escapes ShouldIgnoreLink. A start outside the bound must not count as the goal, even if it
    // is far enough from the flee origin.
    if (!rxSearchData.m_pxCurrentWP ||
        (rxSearchData.m_pxCurrentWP->GetPosition() - m_xCentralPosition).MagnitudeSquared() > m_fBoundRadiusSquared)
        return false;
    return FleeFunctor::IsGoal(rxSearchData);
}

// ---------------------------------------------------------------------------
// Kind 100

Kelto_Navigation::FloodFunctor::FloodFunctor()
    : m_usStartWaypointID(KELTO_INVALID_WAYPOINT_ID),
      m_fMaxCost(0.0f),
      m_usCurrentWaypointID(KELTO_INVALID_WAYPOINT_ID),
      m_uQueueRead(0),
      m_uQueueWrite(0),
      m_uChangeStamp(0)
{
}

Kelto_Navigation::FloodFunctor::~FloodFunctor() {}

bool Kelto_Navigation::FloodFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_FLOOD || WaypointSearchFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::FloodFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    WaypointSearchFunctor::ReadParams(pxBehaviour, rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_FLOOD))
        m_fMaxCost = static_cast<const FloodParams&>(rxParams).m_fMaxCost;
}

void Kelto_Navigation::FloodFunctor::WriteParams(FunctorParams& rxParams) const
{
    WaypointSearchFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_FLOOD))
        static_cast<FloodParams&>(rxParams).m_fMaxCost = m_fMaxCost;
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::FloodFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_FLOOD);
}

bool Kelto_Navigation::FloodFunctor::CanStart()
{
    return WaypointSearchFunctor::CanStart() && m_usStartWaypointID < m_usNumWaypoints && m_fMaxCost > 0.0f;
}

u32 Kelto_Navigation::FloodFunctor::End(u32 uStatus)
{
    // Once the workspace is released, its nodes and parent links are no longer this search's to
    // read. Whatever Visit wants to keep from them has to be copied while the search runs.
    m_xWorkspace.Release();
    m_uStatus = uStatus;
    return uStatus;
}

u32 Kelto_Navigation::FloodFunctor::Start()
{
    // Drops the workspace of an earlier run, so Start can also serve as a restart. On the failure
    // paths End releases again, which means Release must cope with an empty holder.
    m_xWorkspace.Release();
    m_uStatus = STATUS_WORKING;
    if (!CanStart())
        return End(STATUS_FAILED);
    SearchWorkspace* pxWorkspace = m_xWorkspace.Acquire(m_usNumWaypoints);
    if (!pxWorkspace)
        return End(STATUS_FAILED);
    // Taken at the start so that NeedsRestart can tell whether the navigation data changed while
    // the search was spread over several Step calls.
    m_uChangeStamp = static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter());
    m_usCurrentWaypointID = m_usStartWaypointID;
    SearchNode& rxStart = pxWorkspace->m_pxNodes[m_usStartWaypointID];
    rxStart.m_fG = 0.0f;
    rxStart.m_fH = 0.0f;
    rxStart.m_pxParent = nullptr;
    pxWorkspace->m_xVisited.Set(m_usStartWaypointID, true);
    m_uQueueRead = 0;
    m_uQueueWrite = 0;
    // The flood uses the open list as a plain first-in, first-out array with its own read and
    // write indices, not through Push and Pop. Slots are not reused within a run.
    pxWorkspace->m_pxOpenList[m_uQueueWrite++].m_uWaypointID = m_usStartWaypointID;
    return m_uStatus;
}

u32 Kelto_Navigation::FloodFunctor::Step(u32 uIterations)
{
    if (m_uStatus != STATUS_WORKING)
        return m_uStatus;
    SearchWorkspace* pxWorkspace = m_xWorkspace.Get();
    // The table is checked on each call because the data may be replaced between two steps, which
    // would leave m_pxWaypoints pointing at the old table.
    if (!pxWorkspace || !IsTableCurrent(m_pxWaypoints, m_usNumWaypoints))
        return End(STATUS_FAILED);
    // A budget of 0 is raised to 1, so a call on a working search makes progress. Noticing the
    // empty queue takes an iteration too: a flood that reaches three waypoints and is not ended by
    // Visit needs four.
    u32 uBudget = uIterations > 1 ? uIterations : 1;
    bool bDone = false;
    while (uBudget > 0 && !bDone)
    {
        --uBudget;
        if (m_uQueueRead == m_uQueueWrite)
        {
            bDone = true;
            break;
        }
        const u16 usCurrent = static_cast<u16>(pxWorkspace->m_pxOpenList[m_uQueueRead++].m_uWaypointID);
        m_usCurrentWaypointID = usCurrent;
        const Kelto_AI_NavVertex* pxCurrentWP = m_pxWaypoints + usCurrent;
        SearchNode* pxNode = &pxWorkspace->m_pxNodes[usCurrent];
        SearchData xSearchData = WaypointSearchData(usCurrent, pxCurrentWP, pxNode);
        // Visit is called once for each waypoint taken from the queue, the start included, and can
        // end the flood by returning true. That counts as completion just like an empty queue.
        if (Visit(xSearchData))
        {
            bDone = true;
            break;
        }
        for (u32 uLink = 0; uLink < pxCurrentWP->GetNumConnections(); ++uLink)
        {
            const Kelto_AI_NavConnection* pxLink = pxCurrentWP->GetConnection(uLink);
            const u16 usTarget = pxLink->GetTarget();
            // Has to precede the pointer arithmetic and the visited lookup below, as both use the
            // target as an index.
            if (usTarget >= m_usNumWaypoints)
                continue;
            xSearchData.m_pxLink = pxLink;
            xSearchData.m_usNextWaypointID = usTarget;
            xSearchData.m_pxNextWP = m_pxWaypoints + usTarget;
            if (ShouldIgnoreLink(xSearchData) || pxWorkspace->m_xVisited.Get(usTarget))
                continue;
            // The cost is that of the route that reaches the waypoint first in queue order, which
            // need not be the shortest. A target over the limit is not marked, so another route
            // may still bring it in: with a limit of 10, 8 + 5 is turned away, but a later 6 + 3
            // is accepted.
            const f32 fG = pxNode->m_fG + pxLink->GetLength();
            // Each waypoint enters the queue at most once, so the queue's capacity suffices.
            if (fG <= m_fMaxCost && m_uQueueWrite < pxWorkspace->m_uCapacity)
            {
                SearchNode& rxTarget = pxWorkspace->m_pxNodes[usTarget];
                rxTarget.m_fG = fG;
                rxTarget.m_fH = 0.0f;
                rxTarget.m_pxParent = pxNode;
                // Marked when queued and not when expanded; otherwise two neighbours could both
                // queue the same waypoint before its turn came.
                pxWorkspace->m_xVisited.Set(usTarget, true);
                pxWorkspace->m_pxOpenList[m_uQueueWrite++].m_uWaypointID = usTarget;
            }
        }
    }
    if (!bDone)
        return m_uStatus;
    m_uChangeStamp = static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter());
    return End(STATUS_COMPLETE);
}

u32 Kelto_Navigation::FloodFunctor::Stop()
{
    // Stopping early is reported as completion, whatever the status was before, so the status
    // alone does not show whether the whole area was covered.
    return End(STATUS_COMPLETE);
}

bool Kelto_Navigation::FloodFunctor::NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints)
{
    return FloodNeedsRestart(m_uStatus, m_uChangeStamp, m_xWorkspace, rxChangedWaypoints);
}

bool Kelto_Navigation::FloodFunctor::SetStartPosition(const Kelto_Vector_3& xPosition)
{
    m_usStartWaypointID = Kelto_AI_Navigation_System::GetNearestWaypointID(xPosition, GetTestParams());
    return m_usStartWaypointID != KELTO_INVALID_WAYPOINT_ID;
}

// ---------------------------------------------------------------------------
// Kind 101

Kelto_Navigation::DirectionalSearchFunctor::DirectionalSearchFunctor()
    : m_usStartWaypointID(KELTO_INVALID_WAYPOINT_ID),
      m_xStartPosition(xZERO_VECTOR),
      m_fMaxDistanceSquared(0.0f),
      m_xDirection(xZERO_VECTOR),
      m_usCurrentWaypointID(KELTO_INVALID_WAYPOINT_ID),
      m_uChangeStamp(0)
{
}

Kelto_Navigation::DirectionalSearchFunctor::~DirectionalSearchFunctor() {}

bool Kelto_Navigation::DirectionalSearchFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_DIRECTIONAL_SEARCH || WaypointSearchFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::DirectionalSearchFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    WaypointSearchFunctor::ReadParams(pxBehaviour, rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_DIRECTIONAL_SEARCH))
        ResolveMetaVector(static_cast<const DirectionalSearchParams&>(rxParams).m_xDirection, pxBehaviour,
                          m_xDirection);
}

void Kelto_Navigation::DirectionalSearchFunctor::WriteParams(FunctorParams& rxParams) const
{
    WaypointSearchFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_DIRECTIONAL_SEARCH))
        static_cast<DirectionalSearchParams&>(rxParams).m_xDirection =
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xDirection));
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::DirectionalSearchFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_DIRECTIONAL_SEARCH);
}

bool Kelto_Navigation::DirectionalSearchFunctor::CanStart()
{
    // The start ID is used as an index into nodes and visited bits in Start, so it must lie below
    // the waypoint count.
    return WaypointSearchFunctor::CanStart() && m_usStartWaypointID < m_usNumWaypoints;
}

u32 Kelto_Navigation::DirectionalSearchFunctor::End(u32 uStatus)
{
    m_xWorkspace.Release();
    m_uStatus = uStatus;
    return uStatus;
}

u32 Kelto_Navigation::DirectionalSearchFunctor::Start()
{
    m_xWorkspace.Release();
    m_uStatus = STATUS_WORKING;
    if (!CanStart())
        return End(STATUS_FAILED);
    SearchWorkspace* pxWorkspace = m_xWorkspace.Acquire(m_usNumWaypoints);
    if (!pxWorkspace)
        return End(STATUS_FAILED);
    m_uChangeStamp = static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter());
    m_usCurrentWaypointID = m_usStartWaypointID;
    SearchNode& rxStart = pxWorkspace->m_pxNodes[m_usStartWaypointID];
    rxStart.m_fG = 0.0f;
    rxStart.m_fH = 0.0f;
    rxStart.m_pxParent = nullptr;
    pxWorkspace->m_xVisited.Set(m_usStartWaypointID, true);
    // Unlike the flood, this search orders its open list through the workspace's Push and Pop, so
    // the node's costs must be filled in before it is pushed.
    pxWorkspace->Push(rxStart);
    return m_uStatus;
}

u32 Kelto_Navigation::DirectionalSearchFunctor::Step(u32 uIterations)
{
    if (m_uStatus != STATUS_WORKING)
        return m_uStatus;
    SearchWorkspace* pxWorkspace = m_xWorkspace.Get();
    if (!pxWorkspace || !IsTableCurrent(m_pxWaypoints, m_usNumWaypoints))
        return End(STATUS_FAILED);
    u32 uBudget = uIterations > 1 ? uIterations : 1;
    bool bDone = false;
    while (uBudget > 0 && !bDone)
    {
        --uBudget;
        SearchNode* pxNode = pxWorkspace->Pop();
        if (!pxNode)
        {
            bDone = true;
            break;
        }
        const u16 usCurrent = static_cast<u16>(pxNode->m_uWaypointID);
        m_usCurrentWaypointID = usCurrent;
        const Kelto_AI_NavVertex* pxCurrentWP = m_pxWaypoints + usCurrent;
        SearchData xSearchData = WaypointSearchData(usCurrent, pxCurrentWP, pxNode);
        // Tested when a node is popped, not when it is pushed, so the start waypoint is tested
        // too. Both this exit and an empty open list end in STATUS_COMPLETE.
        if (IsGoal(xSearchData))
        {
            bDone = true;
            break;
        }
        for (u32 uLink = 0; uLink < pxCurrentWP->GetNumConnections(); ++uLink)
        {
            const Kelto_AI_NavConnection* pxLink = pxCurrentWP->GetConnection(uLink);
            const u16 usTarget = pxLink->GetTarget();
            if (usTarget >= m_usNumWaypoints)
                continue;
            xSearchData.m_pxLink = pxLink;
            xSearchData.m_usNextWaypointID = usTarget;
            xSearchData.m_pxNextWP = m_pxWaypoints + usTarget;
            if (ShouldIgnoreLink(xSearchData) || pxWorkspace->m_xVisited.Get(usTarget))
                continue;
            const f32 fCost = CalculateTraversalCost(xSearchData);
            // Written as a negated comparison so that NaN is caught along with negative costs;
            // isfinite then removes infinity. A direction of length 2 in line with the target
            // gives 1 - 2 = -1, and that link is skipped. The target stays unmarked and may still
            // be tried over another link.
            if (!(fCost >= 0.0f) || !std::isfinite(fCost))
                continue;
            SearchNode& rxTarget = pxWorkspace->m_pxNodes[usTarget];
            // A target is marked at its first push and not reopened, so its cost and parent stay
            // those of the node that found it first.
            rxTarget.m_fG = pxNode->m_fG + fCost;
            rxTarget.m_fH = 0.0f;
            rxTarget.m_pxParent = pxNode;
            pxWorkspace->m_xVisited.Set(usTarget, true);
            pxWorkspace->Push(rxTarget);
        }
    }
    if (!bDone)
        return m_uStatus;
    m_uChangeStamp = static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter());
    return End(STATUS_COMPLETE);
}

u32 Kelto_Navigation::DirectionalSearchFunctor::Stop()
{
    return End(STATUS_COMPLETE);
}

bool Kelto_Navigation::DirectionalSearchFunctor::NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints)
{
    // Works for this kind as well because both searches mark waypoints as they queue them and take
    // their stamp in Start.
    return FloodNeedsRestart(m_uStatus, m_uChangeStamp, m_xWorkspace, rxChangedWaypoints);
}

bool Kelto_Navigation::DirectionalSearchFunctor::ShouldIgnoreLink(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxNextWP, "Missing waypoint in search data\n");
    // The range is measured straight from the start position and not along the route, so a winding
    // path stays allowed while its waypoints lie within the circle. A missing waypoint is ignored
    // like one out of range.
    return !rxSearchData.m_pxNextWP ||
           (rxSearchData.m_pxNextWP->GetPosition() - m_xStartPosition).MagnitudeSquared() > m_fMaxDistanceSquared;
}

f32 Kelto_Navigation::DirectionalSearchFunctor::CalculateTraversalCost(const SearchData& rxSearchData)
{
    Kelto_Vector_3 v = rxSearchData.m_pxNextWP->GetPosition() - m_xStartPosition;
    const f32 fLengthSquared = v.MagnitudeSquared();
    // Happens for a link leading back to within 0.01 of the start position, where the direction
    // from the start means nothing and the link's own direction is used.
    if (fLengthSquared < 1.0e-4f)
    {
        v = rxSearchData.m_pxNextWP->GetPosition() - rxSearchData.m_pxCurrentWP->GetPosition();
        v.Normalise();
    }
    else
    {
        v = v / std::sqrt(fLengthSquared);
    }
    // The direction is judged from the start position and not from the current waypoint, so a
    // detour costs little if it still ends up on the wanted side. With a unit direction the values
    // run from 0 straight ahead to 2 straight behind.
    return 1.0f - v.Dot(m_xDirection);
}

bool Kelto_Navigation::DirectionalSearchFunctor::SetStartPosition(const Kelto_Vector_3& xPosition)
{
    // Distances and directions are later measured from this exact position, while the search
    // itself sets out from the nearest waypoint. SetStartWaypoint makes the two coincide if the
    // waypoint exists.
    m_xStartPosition = xPosition;
    m_usStartWaypointID = Kelto_AI_Navigation_System::GetNearestWaypointID(xPosition, GetTestParams());
    return m_usStartWaypointID != KELTO_INVALID_WAYPOINT_ID;
}

void Kelto_Navigation::DirectionalSearchFunctor::SetStartWaypoint(u16 usWaypointID)
{
    const Kelto_Vector_3* pxPosition;
    m_usStartWaypointID = ExistingWaypoint(usWaypointID, pxPosition);
    if (pxPosition)
        m_xStartPosition = *pxPosition;
}

// ---------------------------------------------------------------------------
// Kind 102

bool Kelto_Navigation::RangedSearchFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_RANGED_SEARCH || DirectionalSearchFunctor::IsOfType(uTypeID);
}

void Kelto_Navigation::RangedSearchFunctor::ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams)
{
    DirectionalSearchFunctor::ReadParams(pxBehaviour, rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_RANGED_SEARCH))
    {
        const f32 fDistance = static_cast<const RangedSearchParams&>(rxParams).m_fMinDistance;
        // Squared to match the comparison in IsGoal; a negative distance acts like its positive
        // counterpart.
        m_fMinDistanceSquared = fDistance * fDistance;
    }
}

void Kelto_Navigation::RangedSearchFunctor::WriteParams(FunctorParams& rxParams) const
{
    DirectionalSearchFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_RANGED_SEARCH))
        static_cast<RangedSearchParams&>(rxParams).m_fMinDistance = std::sqrt(m_fMinDistanceSquared);
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::RangedSearchFunctor::CreateParams() const
{
    return CreateFunctorParamsOfKind(FUNCTOR_PARAMS_RANGED_SEARCH);
}

bool Kelto_Navigation::RangedSearchFunctor::CanStart()
{
    // A result of an earlier search must not be taken for this one's.
    m_usResultWaypointID = KELTO_INVALID_WAYPOINT_ID;
    // The result is cleared before these checks, so a refused start does not leave an old result
    // behind either.
    return DirectionalSearchFunctor::CanStart() && m_fMinDistanceSquared > 0.0f;
}

bool Kelto_Navigation::RangedSearchFunctor::IsGoal(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxCurrentWP, "Missing waypoint in search data\n");
    // The distance must be exceeded: with a minimum of 10, a waypoint at exactly 10 is passed
    // over. The negated form also turns down a distance that is NaN.
    if (!rxSearchData.m_pxCurrentWP ||
        !((rxSearchData.m_pxCurrentWP->GetPosition() - m_xStartPosition).MagnitudeSquared() > m_fMinDistanceSquared))
        return false;
    // This is where a hit is recorded. A search that runs out of waypoints also ends as complete,
    // so callers have to look at the result ID and not at the status to know whether something was
    // found.
    m_usResultWaypointID = rxSearchData.m_usCurrentWaypointID;
    return true;
}
