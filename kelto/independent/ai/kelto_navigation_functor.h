#ifndef KELTO_NAVIGATION_FUNCTOR_H
#define KELTO_NAVIGATION_FUNCTOR_H

// Navigation queries run as functor objects that either run to the end at once or are
// advanced a slice at a time by the navigation system's per-frame driver. Every functor owns
// a clone of the test parameters (which waypoints and connections it may use) and of the
// arrival parameters. Game thread only.

#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"

class Vesk_Behaviour;

namespace Kelto_Navigation
{
class FunctorParams;

enum : u32
{
    STATUS_FAILED = 0,
    STATUS_COMPLETE = 1,
    STATUS_WORKING = 2,
};

// Functor type ids, shared with the navigation system's functor factory.
enum : u32
{
    FUNCTOR_TYPE_WAYPOINT_SEARCH = 0,
    FUNCTOR_TYPE_ASTAR = 1,
};

class NavigationFunctor
{
public:
    NavigationFunctor();
    virtual ~NavigationFunctor();
    NavigationFunctor(const NavigationFunctor&) = delete;
    NavigationFunctor& operator=(const NavigationFunctor&) = delete;

    // True for the id of the functor's class and of each of its bases.
    virtual bool IsOfType(u32 uTypeID) const;
    // Takes the functor's settings from a parameter object, its meta values resolved for the
    // behaviour.
    virtual void ReadParams(Vesk_Behaviour* pxBehaviour, const FunctorParams& rxParams);
    virtual bool CanStart();
    // A parameter object of the kind ReadParams takes; null when the class reads none.
    virtual FunctorParams* CreateParams() const;
    virtual void WriteParams(FunctorParams& rxParams) const;

    // Store clones; the functor's own object may be passed.
    void SetTestParams(const TestParams& rxParams);
    void SetArrivalParams(const ArrivalParams& rxParams);
    // The defaults, after a report, when no clone could be made.
    const TestParams& GetTestParams() const;
    const ArrivalParams& GetArrivalParams() const;
    u32 GetStatus() const { return m_uStatus; }

protected:
    u32 m_uStatus;
    TestParams* m_pxTestParams;
    ArrivalParams* m_pxArrivalParams;
};

// Searches over the waypoint graph.
class WaypointSearchFunctor : public NavigationFunctor
{
public:
    WaypointSearchFunctor();

    bool IsOfType(u32 uTypeID) const override;
    // The base test, then the waypoint table and count of the graph now installed.
    bool CanStart() override;

    // Start, then Step without a budget while working.
    virtual u32 Run();
    virtual u32 Start() = 0;
    virtual u32 Step(u32 uIterations) = 0;
    virtual u32 Stop() = 0;
    // Whether the waypoints that changed this frame touch the search so far.
    virtual bool NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints) = 0;

protected:
    const Kelto_AI_NavVertex* m_pxWaypoints;
    u16 m_usNumWaypoints;
};
} // namespace Kelto_Navigation

#endif
