#ifndef KELTO_LIFTROUTE_H
#define KELTO_LIFTROUTE_H

// What a lift needs of the route it rides: the lift splines and lift nodes of the level,
// by GUID. The level's own route answers from the lift-spline and lift-node registries;
// tools and tests may give a lift another one.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_LiftRoute
{
public:
    virtual ~Kelto_LiftRoute() {}

    // Splines. Every query but SplineExists answers for an existing spline only.
    virtual bool SplineExists(u32 uSpline) = 0;
    virtual u32 GetStartNode(u32 uSpline) = 0;
    virtual u32 GetEndNode(u32 uSpline) = 0;
    // Seconds for the whole spline.
    virtual f32 GetTravelTime(u32 uSpline) = 0;
    virtual f32 GetLength(u32 uSpline) = 0;
    // The place at fPosition (0 start node, 1 end node) along the spline; the orientation
    // comes in as the lift's current one and may be replaced.
    virtual void Evaluate(u32 uSpline, f32 fPosition, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) = 0;
    virtual u32 GetNumTriggers(u32 uSpline) = 0;
    virtual f32 GetTriggerDistance(u32 uSpline, u32 uIndex) = 0;
    // Set: the trigger fires when travelling from the end node toward the start node.
    virtual bool IsTriggerReverse(u32 uSpline, u32 uIndex) = 0;
    virtual void FireTrigger(u32 uSpline, u32 uIndex) = 0;
    // The number of lift splines of the route: no walk can cross more nodes than this plus one.
    virtual u32 GetNumSplines() = 0;
    // The first active spline that ends at the node (reversed) or leaves it, in the node's
    // own order (not reversed); 999 for none.
    virtual u32 FindSplineFromNode(u32 uNode, bool bReversed) = 0;
    // The first active spline that starts where the spline ends (forward) or ends where it
    // starts (backward); 999 for none.
    virtual u32 FindAdjacentSpline(u32 uSpline, bool bForward) = 0;

    // Nodes.
    virtual bool NodeExists(u32 uNode) = 0;
    virtual bool NodeStopsLifts(u32 uNode) = 0;
    virtual bool NodeBlocksLinks(u32 uNode) = 0;
    virtual void OnLiftLeftNode(u32 uNode) = 0;
    virtual void OnLiftReachedNode(u32 uNode, bool bStopped) = 0;

    // The level's lift splines and lift nodes.
    static Kelto_LiftRoute& GetLevelRoute();
};

#endif
