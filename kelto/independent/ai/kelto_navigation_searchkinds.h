#ifndef KELTO_NAVIGATION_SEARCHKINDS_H
#define KELTO_NAVIGATION_SEARCHKINDS_H

// The search kinds the navigation system's factory builds by id: A* searches between two
// places (10-12) or away from a point (50-53), each with its own costs and goal, and
// waypoint searches that collect waypoints around a start without making a path (100-102).
// Each kind takes its settings from its own parameter object (ReadParams); the game derives
// its own kinds from 10 and 100 by overriding their hooks.

#include "kelto/independent/ai/kelto_navigation_astar.h"

class Vesk_MetaValue;

namespace Kelto_Navigation
{
class FunctorParams;
struct TacticalParamsBlock;

enum : u32
{
    FUNCTOR_TYPE_PATH_FIND = 10,
    FUNCTOR_TYPE_TACTICAL_PATH_FIND = 11,
    FUNCTOR_TYPE_PROXIMITY_PATH_FIND = 12,
    FUNCTOR_TYPE_FLEE = 50,
    FUNCTOR_TYPE_TACTICAL_FLEE = 51,
    FUNCTOR_TYPE_DIRECTIONAL_FLEE = 52,
    FUNCTOR_TYPE_BOUNDED_FLEE = 53,
    FUNCTOR_TYPE_FLOOD = 100,
    FUNCTOR_TYPE_DIRECTIONAL_SEARCH = 101,
    FUNCTOR_TYPE_RANGED_SEARCH = 102,
};

// The navigation system's parameter object of a kind, or null.
FunctorParams* CreateFunctorParamsOfKind(u32 uParamsTypeID);
// A meta value's vector or float for the behaviour; false (rxOut unchanged) when it does not
// resolve or holds another type.
bool ResolveMetaVector(const Vesk_MetaValue& rxValue, Vesk_Behaviour* pxBehaviour, Kelto_Vector_3& rxOut);
bool ResolveMetaFloat(const Vesk_MetaValue& rxValue, Vesk_Behaviour* pxBehaviour, f32& rfOut);

// The extra costs of the tactical kinds (11 and 51): being in or out of line of fire of a
// target waypoint, the distance to cover against a reference, and closeness to a point.
struct TacticalCosts
{
    // Switches off the line-of-fire term without a target and the avoidance without a radius
    // or a position.
    void PrepareStart();
    f32 GetExtraCost(const SearchData& rxSearchData, f32 fLength) const;
    void Read(Vesk_Behaviour* pxBehaviour, const TacticalParamsBlock& rxParams, const TestParams& rxTestParams);
    void Write(TacticalParamsBlock& rxParams) const;

    bool m_bUseLineOfFire = false;
    f32 m_fLineOfFireFactor = 0.0f;
    bool m_bWantLineOfFire = false;
    u16 m_usLineOfFireTarget = KELTO_INVALID_WAYPOINT_ID;
    bool m_bUseCoverDistance = false;
    f32 m_fCoverDistanceFactor = 0.0f;
    f32 m_fCoverReferenceDistance = 0.0f;
    bool m_bAvoid = false;
    f32 m_fAvoidFactor = 0.0f;
    f32 m_fAvoidRadiusSquared = 0.0f;
    Kelto_Vector_3 m_xAvoidPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Kind 10: the shortest way from a start to a goal position, by connection length plus the
// weights of the waypoints entered. A found path reads start position, waypoints, goal
// position.
class PathFindFunctor : public AStarFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    // Start and goal on the same group of waypoints, unless the link mask has bit 0x10.
    bool CanStart() override;
    f32 CalculateHeuristic(const SearchData& rxSearchData) override;
    f32 CalculateTraversalCost(const SearchData& rxSearchData) override;
    bool IsGoal(const SearchData& rxSearchData) override;
    bool Finish() override;
    Kelto_Vector_3 GetStartPosition() override { return m_xStartPosition; }
    virtual Kelto_Vector_3 GetGoalPosition() { return m_xGoalPosition; }

    // Both waypoints are the positions' nearest; the goal is moved onto its waypoint's disc,
    // the clearance inside its rim. False when a waypoint is not found.
    bool SetStartAndGoal(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xGoal);
    // Each position from its waypoint when it exists.
    void SetStartAndGoalWaypoints(u16 usStart, u16 usGoal);
    void SetStartAndGoal(const Kelto_Vector_3& xStart, u16 usStart, const Kelto_Vector_3& xGoal, u16 usGoal);
    u16 GetStartWaypointID() const { return m_usStartWaypointID; }
    u16 GetGoalWaypointID() const { return m_usGoalWaypointID; }

protected:
    Kelto_Vector_3 m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xGoalPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u16 m_usGoalWaypointID = KELTO_INVALID_WAYPOINT_ID;
};

// Kind 11: kind 10 with the tactical costs (parameter kind 10).
class TacticalPathFindFunctor : public PathFindFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    f32 CalculateTraversalCost(const SearchData& rxSearchData) override;

    TacticalCosts& GetTacticalCosts() { return m_xTactical; }

protected:
    TacticalCosts m_xTactical;
};

// Kind 12: kind 10 whose costs grow (or shrink) by how close each step passes a point
// (parameter kind 11).
class ProximityPathFindFunctor : public PathFindFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    f32 CalculateTraversalCost(const SearchData& rxSearchData) override;

    void SetProximity(const Kelto_Vector_3& xPosition) { m_xProximityPosition = xPosition; }
    void SetProximityRadius(f32 fRadius) { m_fRadiusSquared = fRadius * fRadius; }

protected:
    Kelto_Vector_3 m_xProximityPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fRadiusSquared = 0.0f;
    f32 m_fInsideFactor = 1.0f;
    f32 m_fOutsideFactor = 1.0f;
};

// Kind 50: the way to the first waypoint farther than the flee distance from a point, led
// by the distance still to go and costed by waypoint weights alone (parameter kind 50).
class FleeFunctor : public AStarFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    f32 CalculateHeuristic(const SearchData& rxSearchData) override;
    f32 CalculateTraversalCost(const SearchData& rxSearchData) override;
    // Strictly beyond the flee distance.
    bool IsGoal(const SearchData& rxSearchData) override;
    Kelto_Vector_3 GetStartPosition() override { return m_xStartPosition; }

    void SetFleeFrom(const Kelto_Vector_3& xOrigin, f32 fDistance)
    {
        m_xFleeOrigin = xOrigin;
        m_fFleeDistance = fDistance;
        m_fFleeDistanceSquared = fDistance * fDistance;
    }
    // The position's nearest waypoint starts the search; false when there is none.
    bool SetStartPosition(const Kelto_Vector_3& xPosition);
    void SetStartWaypoint(u16 usWaypointID);
    void SetStart(const Kelto_Vector_3& xPosition, u16 usWaypointID)
    {
        m_xStartPosition = xPosition;
        m_usStartWaypointID = usWaypointID;
    }

protected:
    Kelto_Vector_3 m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xFleeOrigin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fFleeDistance = 0.0f;
    f32 m_fFleeDistanceSquared = 0.0f;
};

// Kind 51: kind 50 with the tactical costs (parameter kind 51).
class TacticalFleeFunctor : public FleeFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    f32 CalculateTraversalCost(const SearchData& rxSearchData) override;

    TacticalCosts& GetTacticalCosts() { return m_xTactical; }

protected:
    TacticalCosts m_xTactical;
};

// Kind 52: kind 50 costed by how far each step turns from a preferred direction
// (parameter kind 52).
class DirectionalFleeFunctor : public FleeFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    f32 CalculateHeuristic(const SearchData&) override { return 0.0f; }
    f32 CalculateTraversalCost(const SearchData& rxSearchData) override;

protected:
    Kelto_Vector_3 m_xPreferredDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Kind 53: kind 50 that never leaves a sphere around a central position (parameter kind 53).
class BoundedFleeFunctor : public FleeFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    bool ShouldIgnoreLink(const SearchData& rxSearchData) override;
    bool IsGoal(const SearchData& rxSearchData) override;

protected:
    f32 m_fBoundRadiusSquared = 0.0f;
    Kelto_Vector_3 m_xCentralPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Kind 100: labels every waypoint reachable from the start within a maximum summed
// connection length, first in first out; a subclass collects what it wants in Visit
// (parameter kind 100).
class FloodFunctor : public WaypointSearchFunctor
{
public:
    FloodFunctor();
    ~FloodFunctor() override;

    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    u32 Start() override;
    u32 Step(u32 uIterations) override;
    u32 Stop() override;
    bool NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints) override;
    virtual bool ShouldIgnoreLink(const SearchData&) { return false; }
    // True ends the flood.
    virtual bool Visit(const SearchData&) { return false; }

    bool SetStartPosition(const Kelto_Vector_3& xPosition);
    u16 GetStartWaypointID() const { return m_usStartWaypointID; }
    u32 GetChangeStamp() const { return m_uChangeStamp; }

protected:
    u32 End(u32 uStatus);

    u16 m_usStartWaypointID;
    f32 m_fMaxCost;
    u16 m_usCurrentWaypointID;
    HeldSearchWorkspace m_xWorkspace;
    u32 m_uQueueRead;
    u32 m_uQueueWrite;
    u32 m_uChangeStamp;
};

// Kind 101: best-first over the waypoints within a maximum distance of the start, the step
// that turns least from a direction first; labels only (parameter kind 101).
class DirectionalSearchFunctor : public WaypointSearchFunctor
{
public:
    DirectionalSearchFunctor();
    ~DirectionalSearchFunctor() override;

    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    u32 Start() override;
    u32 Step(u32 uIterations) override;
    u32 Stop() override;
    bool NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints) override;
    virtual bool ShouldIgnoreLink(const SearchData& rxSearchData);
    // Negative: the step is not taken.
    virtual f32 CalculateTraversalCost(const SearchData& rxSearchData);
    // True ends the search.
    virtual bool IsGoal(const SearchData&) { return false; }

    bool SetStartPosition(const Kelto_Vector_3& xPosition);
    void SetStartWaypoint(u16 usWaypointID);
    void SetMaxDistance(f32 fDistance) { m_fMaxDistanceSquared = fDistance * fDistance; }
    void SetDirection(const Kelto_Vector_3& xDirection) { m_xDirection = xDirection; }
    u32 GetChangeStamp() const { return m_uChangeStamp; }

protected:
    u32 End(u32 uStatus);

    u16 m_usStartWaypointID;
    Kelto_Vector_3 m_xStartPosition;
    f32 m_fMaxDistanceSquared;
    Kelto_Vector_3 m_xDirection;
    u16 m_usCurrentWaypointID;
    HeldSearchWorkspace m_xWorkspace;
    u32 m_uChangeStamp;
};

// Kind 102: kind 101 that stops at the first waypoint beyond a minimum distance of the start
// (parameter kind 102). Finding none still completes; the result stays 0xFFFF.
class RangedSearchFunctor : public DirectionalSearchFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams) override;
    void WriteParams(FunctorParams& rxParams) const override;
    FunctorParams* CreateParams() const override;
    bool CanStart() override;
    bool IsGoal(const SearchData& rxSearchData) override;

    void SetMinDistance(f32 fDistance) { m_fMinDistanceSquared = fDistance * fDistance; }
    u16 GetResult() const { return m_usResultWaypointID; }

protected:
    f32 m_fMinDistanceSquared = 0.0f;
    u16 m_usResultWaypointID = KELTO_INVALID_WAYPOINT_ID;
};
} // namespace Kelto_Navigation

#endif
