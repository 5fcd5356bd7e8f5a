/*
 * Implements flood searches that examine waypoints one at a time and remember the best. A caller
 * sets the start and settings, CanStart accepts or refuses the run, Visit then judges each
 * waypoint it is handed, and the getters give the outcome. The line-of-fire kinds build on one
 * another and pass calls up to their base. The scored kinds rate waypoints through a caller's
 * function and also record the scores in one list per kind, shared by all searches of that kind,
 * and in the brain of the actor named in the record.
 */
#include "project/talmor/game/independent/ai/talmor_navigation_searches.h"

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// Looked up afresh at each use, so no brain pointer is held between calls. An actor that cannot be
// found gives null, and callers then skip the brain's list.
Vesk_Project_Brain* BrainOfActor(u32 uActorGuid)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    return pxActor ? pxActor->GetProjectBrain() : nullptr;
}

// A zero vector stays zero rather than turning into not-a-number.
Kelto_Vector_3 UnitOrZero(const Kelto_Vector_3& v)
{
    const f32 fLength = v.Magnitude();
    return fLength > 0.0f ? v / fLength : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// The two lists live as long as the program.
Kelto_Collection_LinkedList<Talmor_Navigation::ScoredWaypoint> s_xScoredWaypoints;
Kelto_Collection_LinkedList<Talmor_Navigation::ScoredWaypoint> s_xScoredWaypointPairs;

// Any ID other than 2000 gets the pair list. That is enough for the two kinds instantiated below;
// a third would share the pairs' list unless it is given its own here.
Kelto_Collection_LinkedList<Talmor_Navigation::ScoredWaypoint>& ScoredListOf(u32 uTypeID)
{
    return uTypeID == Talmor_Navigation::FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH ? s_xScoredWaypoints
                                                                              : s_xScoredWaypointPairs;
}
} // namespace

// ---------------------------------------------------------------------------
// Kind 2003

bool Talmor_Navigation::PositionSearchFunctor::IsOfType(u32 uTypeID) const
{
    // Answers for its own kind and those it derives from, so a kind-2005 search also counts as
    // 2004 and 2003. Code that casts after such a check relies on this chain.
    return uTypeID == FUNCTOR_TYPE_POSITION_SEARCH || FloodFunctor::IsOfType(uTypeID);
}

bool Talmor_Navigation::PositionSearchFunctor::SetStartPosition(const Kelto_Vector_3& xPosition)
{
    // The search's own test parameters decide which waypoints are acceptable, so they need to be
    // set before this call.
    const u16 usNearest = Kelto_AI_Navigation_System::GetNearestWaypointID(xPosition, GetTestParams());
    if (usNearest == KELTO_INVALID_WAYPOINT_ID)
        return false;
    // Both members change together, after the check. The flood and the line-of-fire test use the
    // waypoint, while the directed search measures bearings from the exact position.
    m_usStartWaypointID = usNearest;
    m_xStartPosition = xPosition;
    return true;
}

// ---------------------------------------------------------------------------
// Kind 2004

bool Talmor_Navigation::LineOfFireSearchFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_LINE_OF_FIRE_SEARCH || PositionSearchFunctor::IsOfType(uTypeID);
}

void Talmor_Navigation::LineOfFireSearchFunctor::ReadParams(Vesk_Behaviour* pxBehaviour,
                                                           const Kelto_Navigation::FunctorParams& rxParams)
{
    PositionSearchFunctor::ReadParams(pxBehaviour, rxParams);
    // The kind check is what makes the cast valid. Settings of another kind leave the flag as it
    // was.
    if (rxParams.IsOfType(FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH))
        m_bWantClearLineOfFire = static_cast<const LineOfFireSearchParams&>(rxParams).m_bWantClearLineOfFire;
}

Kelto_Navigation::FunctorParams* Talmor_Navigation::LineOfFireSearchFunctor::CreateParams() const
{
    // This must be the kind that ReadParams and WriteParams test for, otherwise the flag would not
    // survive being written and read back.
    return Kelto_Navigation::CreateFunctorParamsOfKind(FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH);
}

void Talmor_Navigation::LineOfFireSearchFunctor::WriteParams(Kelto_Navigation::FunctorParams& rxParams) const
{
    PositionSearchFunctor::WriteParams(rxParams);
    if (rxParams.IsOfType(FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH))
        static_cast<LineOfFireSearchParams&>(rxParams).m_bWantClearLineOfFire = m_bWantClearLineOfFire;
}

// Clears the outcome but keeps the start and settings, so the same search can be run again. The
// best cost starts at 0 and Visit asks for more than the best, so a waypoint reached at cost 0 is
// not chosen.
bool Talmor_Navigation::LineOfFireSearchFunctor::CanStart()
{
    m_uBestWaypointID = KELTO_INVALID_WAYPOINT_ID;
    m_fBestCost = 0.0f;
    m_xResultPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return PositionSearchFunctor::CanStart();
}

// Does not compare costs itself: the caller must have established that the waypoint beats the
// current best, because a match overwrites it.
void Talmor_Navigation::LineOfFireSearchFunctor::ConsiderWaypoint(const Kelto_Navigation::SearchData& rxSearchData,
                                                                  const Kelto_AI_LOFData& rxLOF, f32 fCost)
{
    const bool bBlocked = rxLOF.IsLineOfFireBlocked(rxSearchData.m_usCurrentWaypointID, m_usStartWaypointID);
    // The two flags have opposite senses, so equal values mean a mismatch. When a clear line is
    // wanted (true), a blocked waypoint (true) is rejected and an unblocked one (false) is taken.
    if (bBlocked == m_bWantClearLineOfFire)
        return;
    m_fBestCost = fCost;
    m_uBestWaypointID = rxSearchData.m_usCurrentWaypointID;
    if (rxSearchData.m_pxCurrentWP)
        m_xResultPosition = rxSearchData.m_pxCurrentWP->GetPosition();
}

bool Talmor_Navigation::LineOfFireSearchFunctor::Visit(const Kelto_Navigation::SearchData& rxSearchData)
{
    const Kelto_AI_LOFData* pxLOF = GetLineOfFireData();
    // Only a strictly higher cost is considered, so ties keep the earlier waypoint. With a clear
    // line wanted and costs of 4 (clear), 9 (blocked) and 7 (clear), the best goes to 4, stays
    // there, then becomes 7.
    if (rxSearchData.m_pxCurrentNode && rxSearchData.m_pxCurrentNode->m_fG > m_fBestCost && pxLOF)
        ConsiderWaypoint(rxSearchData, *pxLOF, rxSearchData.m_pxCurrentNode->m_fG);
    // False lets the flood go on; a costlier match may still turn up.
    return false;
}

// ---------------------------------------------------------------------------
// Kind 2005

bool Talmor_Navigation::DirectedLineOfFireSearchFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_DIRECTED_LINE_OF_FIRE_SEARCH || LineOfFireSearchFunctor::IsOfType(uTypeID);
}

void Talmor_Navigation::DirectedLineOfFireSearchFunctor::ReadParams(Vesk_Behaviour* pxBehaviour,
                                                                   const Kelto_Navigation::FunctorParams& rxParams)
{
    LineOfFireSearchFunctor::ReadParams(pxBehaviour, rxParams);
    // Zeroed first, so settings of another kind, or a position that cannot be resolved, do not
    // leave the direction of an earlier read in place. A direction given through SetDirection is
    // lost here too.
    m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (!rxParams.IsOfType(FUNCTOR_PARAMS_DIRECTED_LINE_OF_FIRE_SEARCH))
        return;
    const DirectedLineOfFireSearchParams& rxDirected = static_cast<const DirectedLineOfFireSearchParams&>(rxParams);
    Kelto_Vector_3 xFrom, xTo;
    // Both positions are needed. From (0, 0, 0) to (0, 0, 4) the stored direction is (0, 0, 1);
    // two equal positions give zero.
    if (Kelto_Navigation::ResolveMetaVector(rxDirected.m_xFromPosition, pxBehaviour, xFrom) &&
        Kelto_Navigation::ResolveMetaVector(rxDirected.m_xToPosition, pxBehaviour, xTo))
        m_xDirection = UnitOrZero(xTo - xFrom);
}

Kelto_Navigation::FunctorParams* Talmor_Navigation::DirectedLineOfFireSearchFunctor::CreateParams() const
{
    return Kelto_Navigation::CreateFunctorParamsOfKind(FUNCTOR_PARAMS_DIRECTED_LINE_OF_FIRE_SEARCH);
}

bool Talmor_Navigation::DirectedLineOfFireSearchFunctor::Visit(const Kelto_Navigation::SearchData& rxSearchData)
{
    const Kelto_Navigation::SearchNode* pxNode = rxSearchData.m_pxCurrentNode;
    // Stays at -1 without a node or waypoint, which cannot exceed a best cost that starts at 0.
    f32 fScore = -1.0f;
    // Both vectors have length 1 or 0, so their dot product is the cosine of the angle between
    // them. A cost of 10 at 60 degrees off the direction weighs 5, and anything behind the start
    // is negative.
    if (pxNode && rxSearchData.m_pxCurrentWP)
        fScore = pxNode->m_fG * UnitOrZero(rxSearchData.m_pxCurrentWP->GetPosition() - m_xStartPosition).Dot(m_xDirection);
    const Kelto_AI_LOFData* pxLOF = GetLineOfFireData();
    // The best keeps the route cost, not the weighted score.
    if (pxNode && fScore > m_fBestCost && pxLOF)
        ConsiderWaypoint(rxSearchData, *pxLOF, pxNode->m_fG);
    return LineOfFireSearchFunctor::Visit(rxSearchData);
}

// ---------------------------------------------------------------------------
// Kinds 2000 and 2002

template <class Record, u32 TYPE_ID>
Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::ScoredWaypointSearchOf(u16 usStartWaypointID, f32 fMaxCost,
                                                                                  ScoringFunction pfnScoring,
                                                                                  const Record& xRecord)
    : m_pfnScoring(pfnScoring), m_xRecord(xRecord)
{
    // The start and cost limit belong to the base class, so they are assigned here rather than in
    // the initialiser list. The record has to be set before the clearing, which finds the brain
    // through its actor.
    m_usStartWaypointID = usStartWaypointID;
    m_fMaxCost = fMaxCost;
    ClearScoredWaypoints();
}

template <class Record, u32 TYPE_ID> Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::~ScoredWaypointSearchOf()
{
    // Empties the list shared by the whole kind, so anything needed from it must be read while the
    // search still exists. The brain's list is left alone.
    GetScoredWaypoints().Clear();
}

template <class Record, u32 TYPE_ID>
Kelto_Collection_LinkedList<Talmor_Navigation::ScoredWaypoint>&
Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::GetScoredWaypoints()
{
    return ScoredListOf(TYPE_ID);
}

template <class Record, u32 TYPE_ID>
void Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::ClearScoredWaypoints() const
{
    GetScoredWaypoints().Clear();
    if (Vesk_Project_Brain* pxBrain = BrainOfActor(m_xRecord.m_uActorGuid))
        pxBrain->GetSearchedWaypoints().Clear();
}

template <class Record, u32 TYPE_ID>
void Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::SetParameterRecord(const Record& xRecord)
{
    // The record is replaced before the clearing, so it is the new actor's brain that is emptied;
    // the previous actor's keeps its entries.
    m_xRecord = xRecord;
    ClearScoredWaypoints();
}

template <class Record, u32 TYPE_ID> bool Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::CanStart()
{
    // The factory's searches have none until the caller gives one.
    return m_pfnScoring && FloodFunctor::CanStart();
}

template <class Record, u32 TYPE_ID>
bool Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::Visit(const Kelto_Navigation::SearchData& rxSearchData)
{
    // True ends the flood, as nothing can be scored without a function.
    if (!m_pfnScoring)
        return true;
    // The function receives the record by value, so it learns the current waypoint from this field
    // and its own changes to the record are not carried to the next call.
    m_xRecord.m_uVisitedWaypointID = rxSearchData.m_usCurrentWaypointID;
    const u32 uScore = m_pfnScoring(m_xRecord);
    const ScoredWaypoint xScored = {rxSearchData.m_usCurrentWaypointID, uScore};
    GetScoredWaypoints().PushFront(xScored);
    if (Vesk_Project_Brain* pxBrain = BrainOfActor(m_xRecord.m_uActorGuid))
        pxBrain->GetSearchedWaypoints().PushFront({xScored.m_uWaypointID, xScored.m_uScore});
    if (uScore > m_auBestScores[0])
    {
        // The old best moves to second place before it is overwritten. Scores of 5, 8, 8 and 6
        // give the pairs (5, 0), (8, 5), (8, 8) and (8, 8).
        m_auBestScores[1] = m_auBestScores[0];
        m_auBestWaypoints[1] = m_auBestWaypoints[0];
        m_auBestScores[0] = uScore;
        m_auBestWaypoints[0] = xScored.m_uWaypointID;
    }
    else if (uScore > m_auBestScores[1])
    {
        // Also reached by a score equal to the best, which takes second place without displacing
        // the earlier waypoint.
        m_auBestScores[1] = uScore;
        m_auBestWaypoints[1] = xScored.m_uWaypointID;
    }
    return false;
}

template <class Record, u32 TYPE_ID>
Talmor_Navigation::ScoredWaypoint Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::FindBestScoredWaypoint()
{
    // Starting from 0 with a strict comparison means waypoints scored 0 are never returned. The
    // list is newest first, so a tie goes to the waypoint visited last, whereas
    // GetBestWaypointID(0) keeps the one visited first: if waypoints 3 and then 9 both score 8,
    // this returns 9 and the getter gives 3.
    ScoredWaypoint xBest = {KELTO_INVALID_WAYPOINT_ID, 0};
    const Kelto_Collection_LinkedList<ScoredWaypoint>& rxList = GetScoredWaypoints();
    for (auto xIt = rxList.Begin(); xIt.IsValid(); xIt.Next())
        if (xIt.GetData()->m_uScore > xBest.m_uScore)
            xBest = *xIt.GetData();
    return xBest;
}

template <class Record, u32 TYPE_ID> void Talmor_Navigation::ScoredWaypointSearchOf<Record, TYPE_ID>::DebugDrawScoredWaypoints()
{
    const ScoredWaypoint xBest = FindBestScoredWaypoint();
    auto Label = [](const ScoredWaypoint& rxScored, u32 uColour) {
        // IDs are stored in 32 bits, so the range is checked before narrowing; 0x10003 would
        // otherwise be taken for waypoint 3.
        const Kelto_AI_NavVertex* pxWaypoint = rxScored.m_uWaypointID <= 0xFFFFu
                                                   ? Kelto_AI_Navigation_System::GetWaypoint((u16)rxScored.m_uWaypointID)
                                                   : nullptr;
        if (!pxWaypoint)
            return;
        // A copy, because the projection replaces the world position with screen coordinates.
        Kelto_Vector_3 xAt = pxWaypoint->m_xPosition;
        if (Kelto_Camera::ProjectToScreen(xAt, true) && xAt.z > 0.0f)
            Kelto_Font_System::Printf(xAt.x, xAt.y, 1.0f, uColour, 0x1000, "WP - %d : S - %d", (int)rxScored.m_uWaypointID,
                                      (int)rxScored.m_uScore);
    };
    const Kelto_Collection_LinkedList<ScoredWaypoint>& rxList = GetScoredWaypoints();
    // The best is skipped here and labelled once afterwards in its own colour.
    for (auto xIt = rxList.Begin(); xIt.IsValid(); xIt.Next())
        if (!(*xIt.GetData() == xBest))
            Label(*xIt.GetData(), 0xFFFF0000);
    if (xBest.m_uWaypointID != KELTO_INVALID_WAYPOINT_ID)
        Label(xBest, 0xFFFFFFFF);
}

// The member bodies are in this file and the header only declares these instantiations as extern.
// A new pairing of record and kind needs a line here as well, or its users will not link.
template class Talmor_Navigation::ScoredWaypointSearchOf<Talmor_Navigation::ScoredWaypointSearchParams,
                                                         Talmor_Navigation::FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH>;
template class Talmor_Navigation::ScoredWaypointSearchOf<Talmor_Navigation::ScoredWaypointSearchPairParams,
                                                         Talmor_Navigation::FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH_PAIR>;
