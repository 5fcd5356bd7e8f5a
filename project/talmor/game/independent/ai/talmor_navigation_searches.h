#ifndef TALMOR_NAVIGATION_SEARCHES_H
#define TALMOR_NAVIGATION_SEARCHES_H

// The game's flood searches: the farthest reachable waypoint whose line of fire to the start
// is clear (or blocked), optionally weighted by a direction, and the two reachable waypoints a
// caller's scoring function rates highest.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "project/talmor/game/independent/ai/talmor_navigation_types.h"

namespace Talmor_Navigation
{
// A waypoint a scored search rated.
struct ScoredWaypoint
{
    u32 m_uWaypointID;
    u32 m_uScore;
    bool operator==(const ScoredWaypoint& x) const { return m_uWaypointID == x.m_uWaypointID && m_uScore == x.m_uScore; }
};

// Kind 2003: a start position and, once found, a result position.
class PositionSearchFunctor : public Kelto_Navigation::FloodFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    virtual bool IsResultFound() const { return true; }

    // The position's nearest accepted waypoint starts the search; false, nothing changed, when
    // there is none.
    bool SetStartPosition(const Kelto_Vector_3& xPosition);
    const Kelto_Vector_3& GetStartPosition() const { return m_xStartPosition; }
    const Kelto_Vector_3& GetResultPosition() const { return m_xResultPosition; }

protected:
    Kelto_Vector_3 m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xResultPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Kind 2004: the reachable waypoint of greatest route cost whose line of fire to the start is
// clear, or blocked when so configured (parameter kind 1001).
class LineOfFireSearchFunctor : public PositionSearchFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const Kelto_Navigation::FunctorParams& rxParams) override;
    Kelto_Navigation::FunctorParams* CreateParams() const override;
    void WriteParams(Kelto_Navigation::FunctorParams& rxParams) const override;
    // An earlier run's result is not this one's.
    bool CanStart() override;
    bool Visit(const Kelto_Navigation::SearchData& rxSearchData) override;
    bool IsResultFound() const override { return m_uBestWaypointID != KELTO_INVALID_WAYPOINT_ID; }

    void SetWantClearLineOfFire(bool b) { m_bWantClearLineOfFire = b; }
    bool GetWantClearLineOfFire() const { return m_bWantClearLineOfFire; }
    u32 GetBestWaypointID() const { return m_uBestWaypointID; }
    f32 GetBestCost() const { return m_fBestCost; }

protected:
    // Takes the waypoint when its line of fire to the start is as wanted.
    void ConsiderWaypoint(const Kelto_Navigation::SearchData& rxSearchData, const Kelto_AI_LOFData& rxLOF, f32 fCost);

    bool m_bWantClearLineOfFire = true;
    u32 m_uBestWaypointID = KELTO_INVALID_WAYPOINT_ID;
    f32 m_fBestCost = 0.0f;
};

// Kind 2005: kind 2004 with a direction (parameter kind 1002); a waypoint is weighed by its
// route cost times the cosine between the direction and its bearing from the start.
class DirectedLineOfFireSearchFunctor : public LineOfFireSearchFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const Kelto_Navigation::FunctorParams& rxParams) override;
    Kelto_Navigation::FunctorParams* CreateParams() const override;
    bool Visit(const Kelto_Navigation::SearchData& rxSearchData) override;

    void SetDirection(const Kelto_Vector_3& xDirection) { m_xDirection = xDirection; }
    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }

protected:
    Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// The record a kind-2000 search hands its scoring function.
struct ScoredWaypointSearchParams
{
    u32 m_uActorGuid = 999;
    u32 m_uWaypointID = KELTO_INVALID_WAYPOINT_ID;
    // Written before each call.
    u32 m_uVisitedWaypointID = KELTO_INVALID_WAYPOINT_ID;
    u32 m_auValues[3] = {0, 0, 0};
    Kelto_Vector_3 m_xVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// The record of a kind-2002 search: about two entities.
struct ScoredWaypointSearchPairParams
{
    u32 m_uActorGuid = 999;
    u32 m_uSecondGuid = 999;
    u32 m_uWaypointID = KELTO_INVALID_WAYPOINT_ID;
    u32 m_uVisitedWaypointID = KELTO_INVALID_WAYPOINT_ID;
    u32 m_uValue = 0;
    Kelto_Vector_3 m_xVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Kinds 2000 and 2002: every reachable waypoint is scored; the two best are kept (scores
// compare unsigned, ties keep the earlier, 0 never enters). A search without a scoring
// function fails at its start and calls nothing. Each kind keeps one list of what its searches
// scored, and the searched-for actor's brain another.
template <class Record, u32 TYPE_ID> class ScoredWaypointSearchOf : public Kelto_Navigation::FloodFunctor
{
public:
    typedef u32 (*ScoringFunction)(Record xRecord);

    // The factory's: no scoring function until one is given.
    ScoredWaypointSearchOf() = default;
    ScoredWaypointSearchOf(u16 usStartWaypointID, f32 fMaxCost, ScoringFunction pfnScoring, const Record& xRecord);
    ~ScoredWaypointSearchOf() override;

    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == TYPE_ID || Kelto_Navigation::FloodFunctor::IsOfType(uTypeID);
    }
    bool CanStart() override;
    bool Visit(const Kelto_Navigation::SearchData& rxSearchData) override;

    void SetScoringFunction(ScoringFunction pfnScoring) { m_pfnScoring = pfnScoring; }
    ScoringFunction GetScoringFunction() const { return m_pfnScoring; }
    void SetParameterRecord(const Record& xRecord);
    const Record& GetParameterRecord() const { return m_xRecord; }
    void SetStartWaypoint(u16 usWaypointID) { m_usStartWaypointID = usWaypointID; }
    void SetMaxCost(f32 fMaxCost) { m_fMaxCost = fMaxCost; }
    u32 GetBestScore(u32 uPlace) const { return uPlace < 2 ? m_auBestScores[uPlace] : 0; }
    u32 GetBestWaypointID(u32 uPlace) const { return uPlace < 2 ? m_auBestWaypoints[uPlace] : KELTO_INVALID_WAYPOINT_ID; }

    // What searches of this kind scored, newest first.
    static Kelto_Collection_LinkedList<ScoredWaypoint>& GetScoredWaypoints();
    // The highest score listed (ties keep the first; none: 0xFFFF with 0).
    static ScoredWaypoint FindBestScoredWaypoint();
    static void DebugDrawScoredWaypoints();

private:
    // This kind's list and the actor's brain's.
    void ClearScoredWaypoints() const;

    ScoringFunction m_pfnScoring = nullptr;
    Record m_xRecord;
    u32 m_auBestScores[2] = {0, 0};
    u32 m_auBestWaypoints[2] = {KELTO_INVALID_WAYPOINT_ID, KELTO_INVALID_WAYPOINT_ID};
};

typedef ScoredWaypointSearchOf<ScoredWaypointSearchParams, FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH> ScoredWaypointSearch;
typedef ScoredWaypointSearchOf<ScoredWaypointSearchPairParams, FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH_PAIR>
    ScoredWaypointSearchPair;
extern template class ScoredWaypointSearchOf<ScoredWaypointSearchParams, FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH>;
extern template class ScoredWaypointSearchOf<ScoredWaypointSearchPairParams, FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH_PAIR>;
} // namespace Talmor_Navigation

#endif
