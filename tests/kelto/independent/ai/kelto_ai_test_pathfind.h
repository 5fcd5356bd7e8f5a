#ifndef KELTO_AI_TEST_PATHFIND_H
#define KELTO_AI_TEST_PATHFIND_H

// A search kind of the tests' own over the A* functor: the straight-line distance to the goal
// waypoint as heuristic, connection length plus the target's weight as cost, the goal by id.
// RecordingPathFind also logs what the search asked and lets a test replace the costs and the
// heuristic.

#include <functional>
#include <utility>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_astar.h"

namespace kelto_ai_test
{
class TestPathFind : public Kelto_Navigation::AStarFunctor
{
public:
    // Each position from its waypoint when it exists.
    void SetStartAndGoalWaypoints(u16 usStart, u16 usGoal)
    {
        m_usStartWaypointID = usStart;
        m_usGoalWaypointID = usGoal;
        if (const Kelto_AI_NavVertex* pxStart = Kelto_AI_Navigation_System::GetWaypoint(usStart))
            m_xStartPosition = pxStart->GetPosition();
    }
    void SetStartPosition(const Kelto_Vector_3& xPosition) { m_xStartPosition = xPosition; }

    f32 CalculateHeuristic(const Kelto_Navigation::SearchData& rxData) override
    {
        const Kelto_AI_NavVertex* pxGoal = Kelto_AI_Navigation_System::GetWaypoint(m_usGoalWaypointID);
        return pxGoal && rxData.m_pxCurrentWP ? (pxGoal->GetPosition() - rxData.m_pxCurrentWP->GetPosition()).Magnitude()
                                              : 0.0f;
    }
    f32 CalculateTraversalCost(const Kelto_Navigation::SearchData& rxData) override
    {
        return rxData.m_pxLink->GetLength() + Kelto_AI_Navigation_System::GetWaypointWeight(rxData.m_usNextWaypointID) *
                                                  Kelto_AI_Navigation_System::GetWeightScale();
    }
    bool IsGoal(const Kelto_Navigation::SearchData& rxData) override
    {
        return rxData.m_usCurrentWaypointID == m_usGoalWaypointID;
    }
    Kelto_Vector_3 GetStartPosition() override { return m_xStartPosition; }

    u16 m_usGoalWaypointID = KELTO_INVALID_WAYPOINT_ID;
    Kelto_Vector_3 m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class RecordingPathFind : public TestPathFind
{
public:
    f32 CalculateHeuristic(const Kelto_Navigation::SearchData& rxData) override
    {
        m_ausHeuristicAsked.push_back(rxData.m_usCurrentWaypointID);
        return m_fnHeuristic ? m_fnHeuristic(rxData.m_usCurrentWaypointID) : TestPathFind::CalculateHeuristic(rxData);
    }
    f32 CalculateTraversalCost(const Kelto_Navigation::SearchData& rxData) override
    {
        m_axCosted.push_back({rxData.m_usCurrentWaypointID, rxData.m_usNextWaypointID});
        return m_fnCost ? m_fnCost(rxData.m_usCurrentWaypointID, rxData.m_usNextWaypointID)
                        : TestPathFind::CalculateTraversalCost(rxData);
    }
    bool IsGoal(const Kelto_Navigation::SearchData& rxData) override
    {
        m_ausGoalTested.push_back(rxData.m_usCurrentWaypointID);
        return TestPathFind::IsGoal(rxData);
    }

    std::function<f32(u16)> m_fnHeuristic;
    std::function<f32(u16, u16)> m_fnCost;
    std::vector<u16> m_ausHeuristicAsked;
    // Every waypoint the goal test saw: the start (in Start) and each one popped.
    std::vector<u16> m_ausGoalTested;
    std::vector<std::pair<u16, u16>> m_axCosted;
};
} // namespace kelto_ai_test

#endif
