#ifndef KELTO_NAVIGATION_PARAMS_H
#define KELTO_NAVIGATION_PARAMS_H

// The two parameter objects every navigation query carries: which waypoints and connections
// it may use and where it looks first (TestParams), and the volume in which a mover counts as
// arrived (ArrivalParams). Searches own clones; everything else passes the defaults.

#include "kelto/independent/core/maths/kelto_bounding_box.h"

struct Kelto_AI_NavVertex;
struct Kelto_AI_NavConnection;

namespace Kelto_Navigation
{
class TestParams
{
public:
    TestParams();
    TestParams(const TestParams&) = default;
    TestParams& operator=(const TestParams&) = default;
    virtual ~TestParams() {}

    virtual bool IsWaypointValid(const Kelto_AI_NavVertex& rxWaypoint) const;
    virtual bool IsLinkValid(const Kelto_AI_NavConnection& rxConnection) const;
    // A heap copy the caller deletes.
    virtual TestParams* Clone() const;

    // A connection is usable when none of these flag bits is set (default: blocked, fall and
    // game-scene connections are not).
    u32 m_uLinkFlagMask;
    // Distance kept from a waypoint's edge; the mover's width when refining.
    f32 m_fClearance;
    f32 m_fTestHeight;
    bool m_bRejectFullyBlocked;
    bool m_bCheckDirection;
    // The nearest-waypoint query may scan every waypoint when its box finds none.
    bool m_bAllowExhaustiveSearch;
    Kelto_Vector_3 m_xRequiredNormal;
    // 0xFFFF: any group.
    u16 m_usRequiredGroup;
    // Around a position: where the nearest-waypoint query looks first.
    Kelto_Bounding_Box m_xQueryBox;
};

class ArrivalParams
{
public:
    ArrivalParams();
    ArrivalParams(const ArrivalParams&) = default;
    ArrivalParams& operator=(const ArrivalParams&) = default;
    virtual ~ArrivalParams() {}

    virtual ArrivalParams* Clone() const;

    bool m_bSphereOnly;
    f32 m_fRadius;
    f32 m_fHeight;
    // The box is turned so that its height runs along m_xUpDirection.
    bool m_bOriented;
    Kelto_Vector_3 m_xUpDirection;
};

// The defaults, for the whole run.
extern TestParams s_xDefaultTestParams;
extern ArrivalParams s_xDefaultArrivalParams;
} // namespace Kelto_Navigation

#endif
