/*
 * Lets a test drive the lift code over a route built by hand and read back the order of what
 * happened. A test fills the route double with AddSpline, adjusts the returned spline or the
 * nodes, and passes the route to LoggingLift, which hands it to its base class in the constructor.
 * Arrivals, departures and triggers from the route and events from the lift go to the vector that
 * each object was given, so passing one vector to both keeps a single sequence. Neither class owns
 * that vector, and it must outlive both.
 */
#ifndef KELTO_LIFT_TEST_SUPPORT_H
#define KELTO_LIFT_TEST_SUPPORT_H

// A lift route double (straight splines between numbered nodes, with triggers) that logs
// every node and trigger event, and a lift that logs its own events in the same list.

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/entity/physicalobject/kelto_liftroute.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_lift.h"

namespace kelto_lift_test
{
struct TestSpline
{
    u32 uStart = 999;
    u32 uEnd = 999;
    f32 fTime = 1.0f;
    f32 fLength = 10.0f;
    Kelto_Vector_3 xFrom = Kelto_Vector_3(0, 0, 0);
    Kelto_Vector_3 xTo = Kelto_Vector_3(10, 0, 0);
    struct Trigger
    {
        f32 fDistance;
        bool bReverse;
    };
    std::vector<Trigger> axTriggers;
    bool bActive = true;
};

struct TestNode
{
    bool bStop = false;
    bool bBlocksLinks = false;
    std::vector<u32> auSplines; // leaving the node, in order
};

class RouteDouble : public Kelto_LiftRoute
{
public:
    explicit RouteDouble(std::vector<std::string>* pasLog) : m_pasLog(pasLog) {}

    // A spline from node a to node b, registered on a's list.
    TestSpline& AddSpline(u32 uGuid, u32 a, u32 b, f32 fTime = 1.0f, f32 fLength = 10.0f)
    {
        // A map does not move its elements, so the returned reference stays valid while more
        // splines are added. Use a guid once: a second call overwrites the spline but lists it
        // twice.
        TestSpline& x = m_xSplines[uGuid];
        x.uStart = a, x.uEnd = b, x.fTime = fTime, x.fLength = fLength;
        // A node's number is its x coordinate: a spline from node 2 to node 5 runs from (2, 0, 0)
        // to (5, 0, 0). fLength is independent of that distance.
        x.xFrom = Kelto_Vector_3(f32(a), 0, 0), x.xTo = Kelto_Vector_3(f32(b), 0, 0);
        m_xNodes[a].auSplines.push_back(uGuid);
        // Indexing creates the end node, so NodeExists answers true even for a node that no spline
        // leaves.
        m_xNodes[b];
        m_auOrder.push_back(uGuid);
        return x;
    }

    bool SplineExists(u32 u) override { return m_xSplines.count(u) != 0; }
    // Indexing adds a default spline for an unknown guid, and GetNumSplines would then count it,
    // so check SplineExists first.
    u32 GetStartNode(u32 u) override { return m_xSplines[u].uStart; }
    u32 GetEndNode(u32 u) override { return m_xSplines[u].uEnd; }
    f32 GetTravelTime(u32 u) override { return m_xSplines[u].fTime; }
    f32 GetLength(u32 u) override { return m_xSplines[u].fLength; }
    void Evaluate(u32 u, f32 fPosition, Kelto_Vector_3& rxPosition, Kelto_Quat&) override
    {
        const TestSpline& x = m_xSplines[u];
        // fPosition is a fraction of the spline, not a distance: between x 2 and x 5, 0.5 gives
        // 3.5. The orientation stays as the caller set it.
        rxPosition = x.xFrom + (x.xTo - x.xFrom) * fPosition;
    }
    u32 GetNumTriggers(u32 u) override { return (u32)m_xSplines[u].axTriggers.size(); }
    f32 GetTriggerDistance(u32 u, u32 i) override { return m_xSplines[u].axTriggers[i].fDistance; }
    bool IsTriggerReverse(u32 u, u32 i) override { return m_xSplines[u].axTriggers[i].bReverse; }
    void FireTrigger(u32 u, u32 i) override { Log("trigger " + std::to_string(u) + "." + std::to_string(i)); }
    u32 GetNumSplines() override { return (u32)m_xSplines.size(); }
    u32 FindSplineFromNode(u32 uNode, bool bReversed) override
    {
        // Without this check the indexing below would create the node and make NodeExists true.
        if (!NodeExists(uNode))
            return 999;
        if (bReversed)
        {
            // Nodes list only the splines that leave them, so the reverse search goes through all
            // splines in the order they were added.
            for (u32 u : m_auOrder)
                if (m_xSplines[u].bActive && m_xSplines[u].uEnd == uNode)
                    return u;
            return 999;
        }
        for (u32 u : m_xNodes[uNode].auSplines)
            if (m_xSplines[u].bActive)
                return u;
        return 999;
    }
    u32 FindAdjacentSpline(u32 uSpline, bool bForward) override
    {
        // Forward looks for a spline that starts where this one ends, backward for one that ends
        // where this one starts. The first active match in order of adding wins.
        const TestSpline& x = m_xSplines[uSpline];
        for (u32 u : m_auOrder)
            if (m_xSplines[u].bActive && (bForward ? m_xSplines[u].uStart == x.uEnd : m_xSplines[u].uEnd == x.uStart))
                return u;
        return 999;
    }
    bool NodeExists(u32 u) override { return m_xNodes.count(u) != 0; }
    bool NodeStopsLifts(u32 u) override { return m_xNodes[u].bStop; }
    bool NodeBlocksLinks(u32 u) override { return m_xNodes[u].bBlocksLinks; }
    void OnLiftLeftNode(u32 u) override { Log("node " + std::to_string(u) + " 115"); }
    void OnLiftReachedNode(u32 u, bool bStopped) override
    {
        Log("node " + std::to_string(u) + " 11");
        // A stop is a second entry after the arrival: node 3 gives "node 3 11" and then "node 3
        // 353".
        if (bStopped)
            Log("node " + std::to_string(u) + " 353");
    }

    void Log(const std::string& s)
    {
        if (m_pasLog)
            m_pasLog->push_back(s);
    }

    std::map<u32, TestSpline> m_xSplines;
    std::map<u32, TestNode> m_xNodes;
    std::vector<u32> m_auOrder;
    std::vector<std::string>* m_pasLog;
};

class LoggingLift : public Kelto_ServerEntity_Lift
{
public:
    LoggingLift(u32 uGuid, Kelto_LiftRoute* pxRoute, std::vector<std::string>* pasLog)
        : Kelto_Entity_Server(KeltoEntityClass_Lift, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_Lift, uGuid, false),
          Kelto_ServerEntity_Lift(KeltoEntityClass_Lift, uGuid, true), m_pasLog(pasLog)
    {
        SetLiftRoute(pxRoute);
    }

protected:
    void FireLiftEvent(u16 usEventID) override
    {
        // Logged before the base class acts, so this entry precedes whatever the base call adds to
        // the list.
        if (m_pasLog)
            m_pasLog->push_back("lift " + std::to_string(usEventID));
        Kelto_ServerEntity_Lift::FireLiftEvent(usEventID);
    }

private:
    std::vector<std::string>* m_pasLog;
};
} // namespace kelto_lift_test

#endif
