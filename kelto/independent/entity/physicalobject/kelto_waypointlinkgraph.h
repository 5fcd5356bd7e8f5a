#ifndef KELTO_WAYPOINTLINKGRAPH_H
#define KELTO_WAYPOINTLINKGRAPH_H

// What waypoint-link blocking needs of the AI navigation graph: the waypoints and their
// links, the per-link blocker counts, the clearance around bodies and the waypoints'
// bounding-volume tree. The navigation system installs itself here; until it does,
// physical objects find no waypoints and block nothing.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_StaticBVH;
struct Kelto_StaticBVH_Node;

class Kelto_WaypointLinkGraph
{
public:
    // Far beyond any real tree's depth: a walk that needs more is walking damaged data.
    static const u32 uBVH_STACK_SIZE = 256;

    virtual ~Kelto_WaypointLinkGraph() {}

    // False for an ID at or beyond the waypoint count. The normal is the waypoint's
    // surface normal (a unit vector).
    virtual bool GetWaypoint(u16 usWaypointID, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxNormal,
                             u32& ruNumLinks) const = 0;
    // The waypoint that link uLink of the waypoint leads to.
    virtual u16 GetLinkTarget(u16 usWaypointID, u32 uLink) const = 0;
    // Whether some blocker holds link uLink of the waypoint.
    virtual bool IsLinkBlocked(u16 usWaypointID, u32 uLink) const = 0;
    // Adds (bAdd) or removes one blocker on the link; it is blocked while its count is above 0.
    virtual void ChangeConnectionBlockCount(u16 usWaypointID, u16 usLinkIndex, bool bAdd) = 0;
    // The level's navigation clearance.
    virtual f32 GetClearance() const = 0;
    // The waypoints' tree (Kelto_StaticBVH's node array), whose item indices are waypoint
    // IDs; null when the level has none.
    virtual const Kelto_StaticBVH_Node* GetWaypointBVHNodes(u32& ruNumNodes) const = 0;

    // Null removes it; the caller keeps ownership.
    static void Install(Kelto_WaypointLinkGraph* pxGraph);
    static Kelto_WaypointLinkGraph* GetInstance();

    // Calls pfnEach(pContext, waypoint ID) for every waypoint the tree puts in a leaf whose
    // box meets the query box. The walk trusts nothing in the tree: child indices outside
    // the node array, a stack deeper than uBVH_STACK_SIZE, more visits than the tree has
    // nodes (a loop) and IDs beyond 16 bits are reported once and skipped.
    static void QueryBVH(const Kelto_StaticBVH& xBVH, const Kelto_Bounding_Box& xBox,
                         void (*pfnEach)(void* pContext, u16 usWaypointID), void* pContext);
    static void QueryBVH(const Kelto_StaticBVH_Node* pxNodes, u32 uNumNodes, const Kelto_Bounding_Box& xBox,
                         void (*pfnEach)(void* pContext, u16 usWaypointID), void* pContext);
};

#endif
