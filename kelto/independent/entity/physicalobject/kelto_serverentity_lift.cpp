/*
 * Moves a lift on the server along a chain of splines joined by nodes. Each Update() lets
 * Advance() work out a trial step without touching the lift, tests the resulting pose for
 * obstacles, and only then replays the path for its events and stores the new state. Messages and
 * commands mostly change flags and the target node, which the next update acts on. The route is
 * reached through the Kelto_LiftRoute interface, implemented here for the level's own splines and
 * nodes. Start and stop sounds wait as flags until the next client update.
 */
#include "kelto/independent/entity/physicalobject/kelto_serverentity_lift.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/locations/orientednode/liftnode/kelto_servernode_liftnode.h"
#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"
#include "kelto/independent/entity/physicalobject/kelto_liftroute.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// Stands for no spline, no node or no target throughout the route code.
const u32 uNONE = KELTO_GUID_UNREGISTERED;

struct LiftStatics
{
    Kelto_HashedList<Kelto_ServerEntity_Lift> xList{Kelto_ServerEntity_Lift::uREGISTRY_LOG2_BINS};
    Kelto_ReportLimiter xReports;
    Kelto_ReportLimiter xPayloads;
    Kelto_ReportLimiter xGoTo;
    Kelto_ReportLimiter xRunaway;
};

// Built on the first call, so the registry exists before the first lift is added to it, whatever
// the order of static initialisation. The limiters are separate for each kind of report.
LiftStatics& S()
{
    static LiftStatics s_x;
    return s_x;
}

// An oriented box: centre, unit axes and half extents.
struct Box
{
    Kelto_Vector_3 xCentre;
    Kelto_Vector_3 axAxes[3];
    f32 afHalf[3];

    // Half the length of the box's shadow on an axis. The axis need not have unit length, because
    // Overlap() compares the result with a distance scaled by the same axis.
    f32 Radius(const Kelto_Vector_3& xAxis) const
    {
        return std::fabs(xAxis.Dot(axAxes[0])) * afHalf[0] + std::fabs(xAxis.Dot(axAxes[1])) * afHalf[1] +
               std::fabs(xAxis.Dot(axAxes[2])) * afHalf[2];
    }
};

Box PlaceBox(const Kelto_Bounding_Box& xLocal, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    Box x;
    // The local box need not be centred on the lift's origin. From x -1 to 3 the centre is 1 and
    // the half extent 2, and the centre offset is turned with the lift before it is added.
    const Kelto_Vector_3 xLocalCentre((xLocal.MinX + xLocal.MaxX) * 0.5f, (xLocal.MinY + xLocal.MaxY) * 0.5f,
                                      (xLocal.MinZ + xLocal.MaxZ) * 0.5f);
    x.xCentre = xPosition + xLocalCentre * xOrientation;
    x.axAxes[0] = xOrientation.GetColumn0();
    x.axAxes[1] = xOrientation.GetColumn1();
    x.axAxes[2] = xOrientation.GetColumn2();
    x.afHalf[0] = (xLocal.MaxX - xLocal.MinX) * 0.5f;
    x.afHalf[1] = (xLocal.MaxY - xLocal.MinY) * 0.5f;
    x.afHalf[2] = (xLocal.MaxZ - xLocal.MinZ) * 0.5f;
    return x;
}

// A separating axis test: two boxes are apart if their shadows are apart on one of 15 axes, the
// three face axes of each box and the nine cross products of their edges. Boxes that just touch
// count as overlapping.
bool Overlap(const Box& a, const Box& b)
{
    Kelto_Vector_3 axTest[15];
    u32 n = 0;
    for (int i = 0; i < 3; ++i)
        axTest[n++] = a.axAxes[i];
    for (int i = 0; i < 3; ++i)
        axTest[n++] = b.axAxes[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axTest[n++] = a.axAxes[i] ^ b.axAxes[j];
    const Kelto_Vector_3 d = b.xCentre - a.xCentre;
    for (u32 k = 0; k < n; ++k)
    {
        const Kelto_Vector_3& L = axTest[k];
        // Edges that are nearly parallel give a cross product close to zero, whose direction means
        // little. Below a squared length of 0.01, an angle of about 6 degrees, the axis is
        // skipped; the face axes cover that case.
        if (L.MagnitudeSquared() < 0.01f)
            continue;
        if (std::fabs(d.Dot(L)) > a.Radius(L) + b.Radius(L))
            return false;
    }
    return true;
}

Kelto_Vector_3 ToVector(const Kelto_AVector3& x)
{
    return Kelto_Vector_3(x.x, x.y, x.z);
}

// The level's lift splines and lift nodes, from their registries.
class LevelLiftRoute : public Kelto_LiftRoute
{
public:
    // The existence queries come first: most of the other calls use the looked-up spline or node
    // without a check, so callers must ask SplineExists() or NodeExists() before them.
    bool SplineExists(u32 uSpline) override { return Spline(uSpline) != nullptr; }
    u32 GetStartNode(u32 uSpline) override { return Spline(uSpline)->GetStartNodeGuid(); }
    u32 GetEndNode(u32 uSpline) override { return Spline(uSpline)->GetEndNodeGuid(); }
    f32 GetTravelTime(u32 uSpline) override { return Spline(uSpline)->GetDuration(); }
    f32 GetLength(u32 uSpline) override { return Spline(uSpline)->GetTotalLength(); }
    void Evaluate(u32 uSpline, f32 fPosition, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) override
    {
        Kelto_ServerNode_LiftSpline* pxSpline = Spline(uSpline);
        // A route position from 0 to 1 is a share of the travel time, so 0.25 on a spline of 8
        // seconds samples it at 2 seconds. Without a duration the position serves as the curve
        // parameter instead.
        const f32 fDuration = pxSpline->GetDuration();
        if (fDuration > 0.0f)
            pxSpline->SampleAtTime(fPosition * fDuration, rxPosition, rxOrientation);
        else
            pxSpline->SampleAtParameter(fPosition, rxPosition, &rxOrientation);
    }
    u32 GetNumTriggers(u32 uSpline) override { return Spline(uSpline)->GetNumberOfEvents(); }
    f32 GetTriggerDistance(u32 uSpline, u32 uIndex) override { return Spline(uSpline)->GetEventDistance(uIndex); }
    bool IsTriggerReverse(u32 uSpline, u32 uIndex) override { return Spline(uSpline)->IsReverseEvent(uIndex); }
    void FireTrigger(u32 uSpline, u32 uIndex) override { Spline(uSpline)->SendEvent(uIndex); }
    u32 GetNumSplines() override { return Kelto_ServerNode_LiftSpline::GetList().GetNumEntries(); }
    // Finds the spline on which a lift goes on from a node. Forwards it takes the first active
    // spline among the node's links; in reverse it scans the whole registry for an active spline
    // that ends at the node.
    u32 FindSplineFromNode(u32 uNode, bool bReversed) override
    {
        Kelto_ServerNode_LiftNode* pxNode = Node(uNode);
        KELTO_ASSERT(pxNode, "no node to find from");
        if (!pxNode)
            return uNONE;
        if (bReversed)
        {
            for (Kelto_HashedList_It<Kelto_ServerNode_LiftSpline> xIt(&Kelto_ServerNode_LiftSpline::GetList(), true);
                 !xIt.IsFinished(); xIt.Next())
                if (xIt.GetCurrent()->IsActive() && xIt.GetCurrent()->GetEndNodeGuid() == uNode)
                    return xIt.GetCurrent()->GetGuid();
            return uNONE;
        }
        for (u32 i = 0; i < pxNode->GetNumberLinks(); ++i)
        {
            Kelto_ServerNode_LiftSpline* pxSpline = Spline(pxNode->GetSplineGuid(i));
            if (pxSpline && pxSpline->IsActive())
                return pxSpline->GetGuid();
        }
        return uNONE;
    }
    // Steps along the chain by matching node GUIDs over the whole registry, without asking the
    // node for its links. A spline that starts and ends at the same node can be its own neighbour,
    // so callers that walk the chain need a stop condition.
    u32 FindAdjacentSpline(u32 uSpline, bool bForward) override
    {
        Kelto_ServerNode_LiftSpline* pxFrom = Spline(uSpline);
        if (!pxFrom)
            return uNONE;
        for (Kelto_HashedList_It<Kelto_ServerNode_LiftSpline> xIt(&Kelto_ServerNode_LiftSpline::GetList(), true);
             !xIt.IsFinished(); xIt.Next())
        {
            Kelto_ServerNode_LiftSpline* pxSpline = xIt.GetCurrent();
            if (!pxSpline->IsActive())
                continue;
            if (bForward ? pxSpline->GetStartNodeGuid() == pxFrom->GetEndNodeGuid()
                         : pxSpline->GetEndNodeGuid() == pxFrom->GetStartNodeGuid())
                return pxSpline->GetGuid();
        }
        return uNONE;
    }
    bool NodeExists(u32 uNode) override { return Node(uNode) != nullptr; }
    bool NodeStopsLifts(u32 uNode) override { return Node(uNode)->ShouldStop(); }
    bool NodeBlocksLinks(u32 uNode) override { return (Node(uNode)->GetLiftNodeFlags() & 2u) != 0; }
    void OnLiftLeftNode(u32 uNode) override { Node(uNode)->OnLiftLeft(); }
    void OnLiftReachedNode(u32 uNode, bool bStopped) override { Node(uNode)->OnLiftArrived(bStopped); }

private:
    static Kelto_ServerNode_LiftSpline* Spline(u32 uGuid) { return Kelto_ServerNode_LiftSpline::FindByGUID(uGuid); }
    static Kelto_ServerNode_LiftNode* Node(u32 uGuid) { return Kelto_ServerNode_LiftNode::FindByGUID(uGuid); }
};
} // namespace

// The level route keeps no state of its own, so one instance serves every lift that has no other
// route.
Kelto_LiftRoute& Kelto_LiftRoute::GetLevelRoute()
{
    static LevelLiftRoute s_xRoute;
    return s_xRoute;
}

// ---------------------------------------------------------------------------
// Life cycle

Kelto_ServerEntity_Lift::Kelto_ServerEntity_Lift(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid), Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      m_uLiftFlags(0), m_fRoutePosition(0.0f), m_uCurrentSpline(uNONE), m_uTargetNode(uNONE), m_uStartSound(0),
      m_uStopSound(0), m_pxRoute(&Kelto_LiftRoute::GetLevelRoute())
{
    S().xList.AddToList(this, true);
    SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));
}

Kelto_ServerEntity_Lift::~Kelto_ServerEntity_Lift()
{
    // Removes the entry only if it is this very lift, so another lift registered under the same
    // GUID keeps its place.
    if (S().xList.FindEntity(GetGuid(), false) == this)
        S().xList.RemoveFromList(this);
}

Kelto_ServerEntity_Lift* Kelto_ServerEntity_Lift::FindByGUID(u32 uGuid)
{
    return S().xList.FindEntity(uGuid, true);
}

Kelto_HashedList<Kelto_ServerEntity_Lift>& Kelto_ServerEntity_Lift::GetList()
{
    return S().xList;
}

Kelto_ReportLimiter& Kelto_ServerEntity_Lift::GetReportLimiter()
{
    return S().xReports;
}

// Null restores the level route. The lift keeps a bare pointer and doesn't free it, so a route
// passed in must outlive the lift or be replaced first.
void Kelto_ServerEntity_Lift::SetLiftRoute(Kelto_LiftRoute* pxRoute)
{
    m_pxRoute = pxRoute ? pxRoute : &Kelto_LiftRoute::GetLevelRoute();
}

bool Kelto_ServerEntity_Lift::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_Lift ||
           Kelto_ServerEntity_PhysicalObject::IsClassification(usClassification);
}

void Kelto_ServerEntity_Lift::PostLoadInitialise()
{
    Kelto_ServerEntity_PhysicalObject::PostLoadInitialise();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetOwnRestFrame(true);
    // The link blocking is worked out anew after loading when the flag asks for it, and only for a
    // lift whose spline exists.
    if (!(m_uLiftFlags & LIFT_FLAG_BLOCK_LINKS_AFTER_LOAD) || !m_pxRoute->SplineExists(m_uCurrentSpline))
        return;
    // A position under 1e-6 picks the spline's start node and any other position the end node.
    const u32 uNode = m_fRoutePosition < 1e-6f ? m_pxRoute->GetStartNode(m_uCurrentSpline)
                                               : m_pxRoute->GetEndNode(m_uCurrentSpline);
    if (m_pxRoute->NodeExists(uNode) && m_pxRoute->NodeBlocksLinks(uNode))
        SetBlocksWaypointLinks(true);
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ServerEntity_Lift::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    // Without data the size counts as 0, so the length checks below also cover a null payload.
    const u32 uSize = pucData ? pxMessage->GetDataSize() : 0;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_LIFT_START:
        SetMoving(true);
        return true;
    case KELTO_MSG_LIFT_STOP:
        SetMoving(false);
        return true;
    case KELTO_MSG_LIFT_REVERSE:
        SetReversed(!IsReversed());
        return true;
    case KELTO_MSG_LIFT_SETFLAGS:
        if (uSize < 4)
        {
            KELTO_LIMITED_ASSERTF(S().xPayloads, "pxMessage->GetData() - message has no data (%u of 4 bytes), lift %u",
                                  uSize, GetGuid());
            return true;
        }
        SetFlagsFromMessage(Kelto_Endian_LoadLE32(pucData));
        return true;
    case KELTO_MSG_LIFT_GOTO_NODE:
    {
        if (uSize < 8)
        {
            KELTO_LIMITED_ASSERTF(S().xPayloads, "pxMessage->GetData() - message has no data (%u of 8 bytes), lift %u",
                                  uSize, GetGuid());
            return true;
        }
        // The payload is two little-endian words: bit 0 of the first chooses a teleport over
        // travelling, and the second is the node's GUID.
        const u32 uNode = Kelto_Endian_LoadLE32(pucData + 4);
        if (Kelto_Endian_LoadLE32(pucData) & 1u)
            TeleportToNode(uNode);
        else
            GoToNode(uNode);
        return true;
    }
    default:
        return false;
    }
}

// Each of the five flags has two request bits: the lower sets it, the upper clears it, and
// clearing wins. Request 9 has bits 0 and 3 set, so it sets the first flag, clears the second and
// leaves the other three alone. The shift relies on the five flags being consecutive bits from
// LIFT_FLAG_BOUNCE on.
void Kelto_ServerEntity_Lift::SetFlagsFromMessage(u32 uRequest)
{
    for (u32 i = 0; i < 5; ++i)
    {
        const u32 uFlag = LIFT_FLAG_BOUNCE << i;
        if (uRequest & (2u << (2 * i)))
            m_uLiftFlags &= ~uFlag;
        else if (uRequest & (1u << (2 * i)))
            m_uLiftFlags |= uFlag;
    }
}

// ---------------------------------------------------------------------------
// Commands

void Kelto_ServerEntity_Lift::SetMoving(bool bMoving)
{
    const bool bWasMoving = IsMoving();
    if (bMoving != bWasMoving)
    {
        // The flag waits for SendClientUpdate(), which sends the sound. An inactive lift requests
        // no update here, and its flag stays pending.
        m_uLiftFlags |= bMoving ? LIFT_FLAG_ANNOUNCE_START : LIFT_FLAG_ANNOUNCE_STOP;
        if (IsActive())
            RequestClientUpdate();
    }
    // Done even when the lift is already moving, so a moving command lifts any link blocking left
    // from a stop.
    if (bMoving)
        SetBlocksWaypointLinks(false);
    if (bMoving && !bWasMoving)
    {
        // Lets the next Advance() leave a node that stops lifts; Update() clears it after that
        // single step.
        m_uLiftFlags |= LIFT_FLAG_JUST_STARTED;
        FireLiftEvent(EVENT_LIFT_STARTED);
    }
    else if (!bMoving && bWasMoving)
        FireLiftEvent(EVENT_LIFT_STOPPED);
    if (bMoving)
        m_uLiftFlags |= LIFT_FLAG_MOVING;
    else
        m_uLiftFlags &= ~LIFT_FLAG_MOVING;
}

void Kelto_ServerEntity_Lift::SetReversed(bool bReversed)
{
    // As in SetMoving(), the event goes out before the flag changes, and only on a real change.
    if (bReversed != IsReversed())
        FireLiftEvent(EVENT_LIFT_DIRECTION_CHANGED);
    if (bReversed)
        m_uLiftFlags |= LIFT_FLAG_REVERSED;
    else
        m_uLiftFlags &= ~LIFT_FLAG_REVERSED;
}

void Kelto_ServerEntity_Lift::TeleportToNode(u32 uNode)
{
    Kelto_LiftRoute& R = *m_pxRoute;
    if (!R.NodeExists(uNode))
        return;
    const bool bReversed = IsReversed();
    // A spline in the present direction of travel is preferred: going forwards, position 0 of one
    // that leaves the node; in reverse, position 1 of one that ends there. Failing that, the
    // opposite search is used with the opposite end. If neither finds a spline, the lift stays
    // where it is.
    u32 uSpline = R.FindSplineFromNode(uNode, bReversed);
    f32 fPosition = bReversed ? 1.0f : 0.0f;
    if (uSpline == uNONE)
    {
        uSpline = R.FindSplineFromNode(uNode, !bReversed);
        if (uSpline == uNONE)
            return;
        fPosition = bReversed ? 0.0f : 1.0f;
    }
    m_uCurrentSpline = uSpline;
    m_fRoutePosition = fPosition;
    Kelto_Vector_3 xPosition = GetPosition();
    Kelto_Quat xOrientation(GetOrientation());
    R.Evaluate(uSpline, fPosition, xPosition, xOrientation);
    Kelto_Matrix_3x3 xMatrix;
    xOrientation.ToMatrix(xMatrix);
    Teleport(xPosition, xMatrix, true);
    // An earlier destination no longer applies after the jump.
    m_uTargetNode = uNONE;
}

// Only the target and the direction are set here; the stop itself comes from Advance(), which ends
// the step when it crosses m_uTargetNode.
void Kelto_ServerEntity_Lift::GoToNode(u32 uNode)
{
    Kelto_LiftRoute& R = *m_pxRoute;
    m_uTargetNode = uNode;
    const u32 uCurrent = m_uCurrentSpline;
    if (uCurrent != uNONE && !R.SplineExists(uCurrent))
        KELTO_LIMITED_ASSERTF(S().xReports, "pxCurrentSpline - Failed to find current spline for lift '%d'",
                              (int)GetGuid());
    if (uCurrent != uNONE && R.SplineExists(uCurrent))
    {
        // The two ends of the current spline are handled first, since the chain search below
        // starts with the neighbours. A lift already standing at the wanted end is stopped.
        if (uNode == R.GetStartNode(uCurrent))
        {
            if (m_fRoutePosition <= 0.0f)
                SetMoving(false);
            else
            {
                SetMoving(true);
                SetReversed(true);
            }
            return;
        }
        if (uNode == R.GetEndNode(uCurrent))
        {
            if (m_fRoutePosition >= 1.0f)
                SetMoving(false);
            else
            {
                SetMoving(true);
                SetReversed(false);
            }
            return;
        }
        // A circular route without the node leads back to the current spline, and a route
        // that loops behind it never does: both searches stop at either.
        const u32 uLimit = R.GetNumSplines() + 1;
        // The first pass follows the chain forwards and compares end nodes, the second goes
        // backwards and compares start nodes. If the current spline runs from node 1 to 2 and the
        // next from 2 to 3, a request for node 3 succeeds in the first pass and the lift travels
        // forwards.
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            const bool bForward = iPass == 0;
            u32 uSteps = 0;
            for (u32 uSpline = R.FindAdjacentSpline(uCurrent, bForward);
                 uSpline != uNONE && uSpline != uCurrent && uSteps < uLimit;
                 uSpline = R.FindAdjacentSpline(uSpline, bForward), ++uSteps)
            {
                if ((bForward ? R.GetEndNode(uSpline) : R.GetStartNode(uSpline)) == uNode)
                {
                    SetMoving(true);
                    SetReversed(!bForward);
                    return;
                }
            }
        }
    }
    // Reached when there is no usable current spline or neither direction leads to the node. The
    // moving and reversed flags are left as they were.
    KELTO_LIMITED_ASSERTF(S().xGoTo, "false - Lift unable to goto node (GUID %d)", (int)uNode);
}

void Kelto_ServerEntity_Lift::SetBlocksWaypointLinks(bool bBlock)
{
    if (!bBlock)
    {
        SetLinksBlocked(false);
        return;
    }
    // The working lists may already have been set up by a caller. They are then used and left in
    // place; otherwise they are made here and shut down again.
    const bool bOwnLists = !AreLinkBlockCalculationsInitialised();
    if (bOwnLists)
        InitialiseLinkBlockCalculations();
    CalculateWaypointLinkBlocks();
    if (bOwnLists)
        ShutdownLinkBlockCalculations();
    SetLinksBlocked(true);
}

// ---------------------------------------------------------------------------
// Travel

void Kelto_ServerEntity_Lift::Advance(f32 fFrameTime, Travel& rxOut)
{
    Kelto_LiftRoute& R = *m_pxRoute;
    rxOut.uSpline = m_uCurrentSpline;
    rxOut.fPosition = m_fRoutePosition;
    rxOut.bReversed = IsReversed();
    rxOut.uLastNode = uNONE;
    rxOut.bStop = false;
    rxOut.xPosition = GetPosition();
    rxOut.xOrientation = GetOrientation();
    // Without a spline there is nowhere to go: the step ends with the present pose and a request
    // to stop.
    if (!R.SplineExists(rxOut.uSpline))
    {
        rxOut.bStop = true;
        return;
    }

    const bool bBounce = (m_uLiftFlags & LIFT_FLAG_BOUNCE) != 0;
    // A lift just started at a node may leave it although it stops lifts; a lift started
    // between nodes still stops at the first stop node it reaches.
    bool bMayLeaveStop = (m_uLiftFlags & LIFT_FLAG_JUST_STARTED) != 0 &&
                         (rxOut.bReversed ? rxOut.fPosition <= 0.0f : rxOut.fPosition >= 1.0f);
    // No frame crosses more nodes than there are splines plus one, however short they are.
    const u32 uMaxCrossings = R.GetNumSplines() + 1;
    u32 uCrossings = 0;
    f32 fRemaining = fFrameTime;
    f32 T = R.GetTravelTime(rxOut.uSpline);
    f32& fPos = rxOut.fPosition;
    while (fRemaining > 0.0f && !rxOut.bStop)
    {
        bool bCrossed = false;
        // Written as a negation so that a travel time that is not a number is also treated as
        // none.
        if (!(T > 0.0f))
        {
            // A spline without travel time is crossed at once, with the time left untouched.
            fPos = rxOut.bReversed ? 0.0f : 1.0f;
            bCrossed = true;
        }
        else
        {
            // Position is a share of the spline, so time is divided by the travel time, and an
            // overshoot is turned back into time left. With T = 4, position 0.9 and 1 second, the
            // sum is 1.15: the position is held at 1 and 0.15 * 4 = 0.6 seconds remain. Landing on
            // exactly 0 or 1 is no crossing; the node is dealt with in the next step.
            fPos += (rxOut.bReversed ? -fRemaining : fRemaining) / T;
            if (fPos < 0.0f)
            {
                fRemaining = -fPos * T;
                fPos = 0.0f;
                bCrossed = true;
            }
            else if (fPos > 1.0f)
            {
                fRemaining = (fPos - 1.0f) * T;
                fPos = 1.0f;
                bCrossed = true;
            }
            else
                fRemaining = 0.0f;
        }
        if (!bCrossed)
            break;
        // Guards against a ring of splines without travel time, which would otherwise use up no
        // time and keep the loop running.
        if (++uCrossings > uMaxCrossings)
        {
            KELTO_LIMITED_ASSERTF(S().xRunaway,
                                  "Kelto_ServerEntity_Lift::Advance - lift %u crossed more nodes in one frame than "
                                  "its route has splines; stopped",
                                  GetGuid());
            rxOut.bStop = true;
            break;
        }
        const u32 uNode = rxOut.bReversed ? R.GetStartNode(rxOut.uSpline) : R.GetEndNode(rxOut.uSpline);
        // Recorded before the tests below, so Update() knows at which node the lift stopped.
        rxOut.uLastNode = uNode;
        if (!R.NodeExists(uNode))
        {
            rxOut.bStop = true;
            break;
        }
        // The permission to leave a stop node is used up by the first crossing, whatever that node
        // turns out to be.
        const bool bLeavesStop = bMayLeaveStop;
        bMayLeaveStop = false;
        // The target node ends the step even for a lift that has just started. The position stays
        // at the spline's end, and the time left over is dropped.
        if ((R.NodeStopsLifts(uNode) && !bLeavesStop) || uNode == m_uTargetNode)
        {
            rxOut.bStop = true;
            break;
        }
        // The end of one spline is the opposite end of the next, so the position shifts from 1 to
        // 0 forwards and from 0 to 1 in reverse. With no spline beyond, a bouncing lift turns
        // round on the same one and spends the time left on the way back: 0.6 seconds at T = 4
        // takes it from 1 to 0.85.
        const u32 uNext = R.FindSplineFromNode(uNode, rxOut.bReversed);
        if (uNext != uNONE)
        {
            rxOut.uSpline = uNext;
            T = R.GetTravelTime(uNext);
            fPos += rxOut.bReversed ? 1.0f : -1.0f;
        }
        else if (bBounce)
            rxOut.bReversed = !rxOut.bReversed;
        else
            rxOut.bStop = true;
    }

    // The pose is sampled once, at the final position, not at the nodes passed on the way.
    Kelto_Quat xOrientation(rxOut.xOrientation);
    R.Evaluate(rxOut.uSpline, fPos, rxOut.xPosition, xOrientation);
    xOrientation.ToMatrix(rxOut.xOrientation);
}

// Walks the path again from the old state to the new one, a spline at a time, and fires what lies
// on it in the order of travel: leaving a node, triggers, reaching a node. It must choose the next
// spline as Advance() does, or the walk would miss the new state.
void Kelto_ServerEntity_Lift::FireRouteEvents(u32 uOldSpline, f32 fOldPosition, bool bOldReversed, u32 uNewSpline,
                                              f32 fNewPosition, bool bNewReversed, bool bStopping)
{
    Kelto_LiftRoute& R = *m_pxRoute;
    u32 uSpline = uOldSpline;
    f32 fPos = fOldPosition;
    bool bReversed = bOldReversed;
    // The walk retraces Advance, which crosses no more nodes than this.
    const u32 uMaxSegments = 2 * (R.GetNumSplines() + 2);
    for (u32 uSegment = 0; uSegment < uMaxSegments && R.SplineExists(uSpline); ++uSegment)
    {
        // The same spline and direction are not enough to be on the last segment: the end must
        // also lie ahead. Going forwards round a loop from 0.9 to 0.1 on one spline, the first
        // segment runs to 1 and only a later one ends at 0.1.
        const bool bLast = uSpline == uNewSpline && bReversed == bNewReversed &&
                           (bReversed ? fNewPosition <= fPos : fNewPosition >= fPos);
        const f32 fEnd = bLast ? fNewPosition : (bReversed ? 0.0f : 1.0f);
        // A segment without length fires nothing. A lift that stood at the end of a spline and
        // moves on to the next has such a segment first, and its leaving event comes from the next
        // one.
        if (fEnd != fPos)
        {
            // Triggers are placed by distance along the spline, so the positions are scaled by its
            // length before they are compared.
            const f32 fLength = R.GetLength(uSpline);
            const f32 fOldDistance = fPos * fLength;
            const f32 fEndDistance = fEnd * fLength;
            const u32 uNumTriggers = R.GetNumTriggers(uSpline);
            if (!bReversed)
            {
                if (fPos <= 0.0f && fEnd > 0.0f)
                {
                    const u32 uNode = R.GetStartNode(uSpline);
                    if (R.NodeExists(uNode))
                        R.OnLiftLeftNode(uNode);
                    FireLiftEvent(EVENT_LIFT_LEFT_NODE);
                }
                // Ascending distance; ties keep their stored order.
                f32 fFrom = -1.0f;
                bool bFromInclusive = true;
                // Each round picks the nearest trigger distance not yet handled, which gives
                // ascending order without a sorted copy. The round that finds none ends the loop.
                for (;;)
                {
                    u32 uBest = uNumTriggers;
                    f32 fBest = 0.0f;
                    for (u32 i = 0; i < uNumTriggers; ++i)
                    {
                        if (R.IsTriggerReverse(uSpline, i))
                            continue;
                        const f32 d = R.GetTriggerDistance(uSpline, i);
                        // The old distance is left out and the end distance counted in, so a
                        // trigger on the border of two steps fires once: one at distance 5 fires
                        // in the step from 3 to 5, not in that from 5 to 7. A trigger at the very
                        // start has no earlier step, hence the second condition.
                        const bool bInRange =
                            (fOldDistance < d && d <= fEndDistance) || (d == fOldDistance && fPos == 0.0f);
                        const bool bAfter = bFromInclusive ? d >= fFrom : d > fFrom;
                        if (bInRange && bAfter && (uBest == uNumTriggers || d < fBest))
                            uBest = i, fBest = d;
                    }
                    if (uBest == uNumTriggers)
                        break;
                    // Every trigger at this distance, in stored order.
                    for (u32 i = uBest; i < uNumTriggers; ++i)
                        if (!R.IsTriggerReverse(uSpline, i) && R.GetTriggerDistance(uSpline, i) == fBest)
                            R.FireTrigger(uSpline, i);
                    // From here on only greater distances qualify, as those equal to this one have
                    // all been fired.
                    fFrom = fBest;
                    bFromInclusive = false;
                }
                if (fPos < 1.0f && fEnd >= 1.0f)
                {
                    const u32 uNode = R.GetEndNode(uSpline);
                    // The node is told that the lift has stopped only if this is the last segment
                    // of a stopping step; nodes passed on the way are told it went through.
                    if (R.NodeExists(uNode))
                        R.OnLiftReachedNode(uNode, bStopping && bLast);
                    FireLiftEvent(EVENT_LIFT_REACHED_NODE);
                }
            }
            else
            {
                // The reverse direction mirrors the code above: it leaves the end node, takes the
                // reverse triggers in descending distance and reaches the start node.
                if (fPos >= 1.0f && fEnd < 1.0f)
                {
                    const u32 uNode = R.GetEndNode(uSpline);
                    if (R.NodeExists(uNode))
                        R.OnLiftLeftNode(uNode);
                    FireLiftEvent(EVENT_LIFT_LEFT_NODE);
                }
                f32 fFrom = 0.0f;
                // Lets the first round accept any distance, so no starting value above all the
                // distances is needed.
                bool bFirst = true;
                for (;;)
                {
                    u32 uBest = uNumTriggers;
                    f32 fBest = 0.0f;
                    for (u32 i = 0; i < uNumTriggers; ++i)
                    {
                        if (!R.IsTriggerReverse(uSpline, i))
                            continue;
                        const f32 d = R.GetTriggerDistance(uSpline, i);
                        // On a spline of length 10, moving from 0.8 to 0.5 fires reverse triggers
                        // at 7 and then at 5, but not one at 8, which belongs to the step before.
                        // Only a start at position 1 counts in the old distance.
                        const bool bInRange =
                            (fOldDistance > d && d >= fEndDistance) || (d == fOldDistance && fPos == 1.0f);
                        const bool bAfter = bFirst || d < fFrom;
                        if (bInRange && bAfter && (uBest == uNumTriggers || d > fBest))
                            uBest = i, fBest = d;
                    }
                    if (uBest == uNumTriggers)
                        break;
                    for (u32 i = uBest; i < uNumTriggers; ++i)
                        if (R.IsTriggerReverse(uSpline, i) && R.GetTriggerDistance(uSpline, i) == fBest)
                            R.FireTrigger(uSpline, i);
                    fFrom = fBest;
                    bFirst = false;
                }
                if (fPos > 0.0f && fEnd <= 0.0f)
                {
                    const u32 uNode = R.GetStartNode(uSpline);
                    if (R.NodeExists(uNode))
                        R.OnLiftReachedNode(uNode, bStopping && bLast);
                    FireLiftEvent(EVENT_LIFT_REACHED_NODE);
                }
            }
        }
        if (bLast)
            return;
        // The same choice as in Advance(): go on from the node just reached, or turn round in
        // place when nothing leads on.
        const u32 uNode = bReversed ? R.GetStartNode(uSpline) : R.GetEndNode(uSpline);
        const u32 uNext = R.NodeExists(uNode) ? R.FindSplineFromNode(uNode, bReversed) : uNONE;
        if (uNext != uNONE)
        {
            uSpline = uNext;
            fPos = bReversed ? 1.0f : 0.0f;
        }
        else
        {
            bReversed = !bReversed;
            fPos = fEnd;
        }
    }
}

// Tests the pose at the end of the step, not the way to it. A lift with none of the three blocking
// flags is free to move, and so is one without a collision object, which is reported.
bool Kelto_ServerEntity_Lift::IsStepBlocked(const Kelto_Vector_3& xNewPosition, const Kelto_Matrix_3x3& xNewOrientation)
{
    const u32 uTests = m_uLiftFlags & (LIFT_FLAG_BLOCK_BY_PLACEMENT | LIFT_FLAG_BLOCK_STATIC | LIFT_FLAG_BLOCK_DYNAMIC);
    if (!uTests)
        return false;
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (!pxProxy)
    {
        KELTO_LIMITED_ASSERTF(S().xReports, "0 - no collision object (lift %u)", GetGuid());
        return false;
    }
    const bool bStatic = (m_uLiftFlags & LIFT_FLAG_BLOCK_STATIC) != 0;
    const bool bDynamic = (m_uLiftFlags & LIFT_FLAG_BLOCK_DYNAMIC) != 0;
    // This flag replaces the body-by-body test further down. The static and dynamic flags still
    // choose what is tested here.
    if (m_uLiftFlags & LIFT_FLAG_BLOCK_BY_PLACEMENT)
    {
        // The broadphase still holds the lift's own body where it stood, which overlaps where
        // it goes next: the bodies are tested here, leaving the lift out, and the placement
        // test does the rest.
        const Kelto_Physics_RigidBodyInstance* pxOwnBody = pxBody->GetRigidBodyInstance();
        const Kelto_OBB xPlaced(pxProxy->GetBoundingBox(), Kelto_AVector3(xNewPosition),
                                Kelto_AMatrix3x3(xNewOrientation));
        if (bDynamic && Kelto_Physics_System::DoesOBBIntersectObjects(xPlaced, 0xFFFFFFFFu, false, true,
                                                                      pxOwnBody ? pxOwnBody->GetHandle() : -1))
            return true;
        Kelto_Physics_EnvironmentCache xCache;
        Kelto_Physics_EnvironmentCacheFeatures xFeatures(xCache);
        return !Kelto_Physics_Placement::CanPlaceAt(xNewPosition, xNewOrientation, *pxProxy, 4, 0xFFFFFFFFu, 0xFFFF,
                                                    bStatic, false, xFeatures);
    }
    // The broadphase takes a box aligned to the world axes, so the turned lift box is enclosed in
    // one. It may collect bodies the lift doesn't touch, which IsBlockedByBody() then sorts out.
    const Box xBox = PlaceBox(pxProxy->GetBoundingBox(), xNewPosition, xNewOrientation);
    Kelto_Bounding_Box xWorld;
    for (int k = 0; k < 3; ++k)
    {
        const f32 fCentre = k == 0 ? xBox.xCentre.x : (k == 1 ? xBox.xCentre.y : xBox.xCentre.z);
        f32 fExtent = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const Kelto_Vector_3& v = xBox.axAxes[a];
            // The reach along a world axis is the sum of each half extent times that axis's share
            // of the box axis. Half extents 2 and 1, turned by 45 degrees in their plane, reach
            // 0.707 * 2 + 0.707 * 1, about 2.12.
            fExtent += std::fabs(k == 0 ? v.x : (k == 1 ? v.y : v.z)) * xBox.afHalf[a];
        }
        (k == 0 ? xWorld.MinX : (k == 1 ? xWorld.MinY : xWorld.MinZ)) = fCentre - fExtent;
        (k == 0 ? xWorld.MaxX : (k == 1 ? xWorld.MaxY : xWorld.MaxZ)) = fCentre + fExtent;
    }
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(xWorld, bStatic, bDynamic, bDynamic, bDynamic);
    for (Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
        if (IsBlockedByBody(pxNode->GetObject(), xNewPosition, xNewOrientation))
            return true;
    return false;
}

// A body blocks only if it overlaps the lift in its new pose and lies in the direction of the
// step.
bool Kelto_ServerEntity_Lift::IsBlockedByBody(const Kelto_Physics_RigidBodyInstance* pxBody,
                                              const Kelto_Vector_3& xNewPosition,
                                              const Kelto_Matrix_3x3& xNewOrientation)
{
    Kelto_Physics_Object* pxOwn = GetPhysicsObject();
    const Kelto_Physics_RigidBodyInstance* pxOwnBody = pxOwn ? pxOwn->GetRigidBodyInstance() : nullptr;
    if (!pxOwnBody || !pxBody || pxBody == pxOwnBody)
        return false;
    // Passes over pairs in which either body names the other as its no-collision partner, and
    // bodies that take their rest frame from the lift, since they are carried along.
    if (pxBody->m_iNoCollisionHandle == pxOwnBody->GetHandle() ||
        pxOwnBody->m_iNoCollisionHandle == pxBody->GetHandle() || pxBody->HasRestFrameFrom(pxOwnBody))
        return false;
    const Kelto_CollisionObject* pxProxy = pxOwn->GetCollisionProxyData();
    if (!pxProxy)
        return false;

    const Box xLift = PlaceBox(pxProxy->GetBoundingBox(), xNewPosition, xNewOrientation);
    Box xOther;
    xOther.xCentre = ToVector(pxBody->m_xPosition);
    const Kelto_Vector_3 xHalf = ToVector(pxBody->GetHalfExtents());
    for (int a = 0; a < 3; ++a)
        xOther.axAxes[a] = ToVector(pxBody->m_xOrientation.m_axColumns[a]);
    xOther.afHalf[0] = xHalf.x, xOther.afHalf[1] = xHalf.y, xOther.afHalf[2] = xHalf.z;
    if (!Overlap(xLift, xOther))
        return false;

    const Kelto_Vector_3 xStep = xNewPosition - GetPosition();
    // A step shorter than 0.001 has no useful direction, for instance when the lift only turns, so
    // the overlap alone decides.
    if (xStep.MagnitudeSquared() < 1e-6f)
        return true;
    // The nearest point of the body's box to the lift's new centre, in the box's frame.
    const Kelto_Vector_3 d = xLift.xCentre - xOther.xCentre;
    Kelto_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
    for (int a = 0; a < 3; ++a)
    {
        // The offset is measured along each of the body's axes and clamped to its half extent.
        // With a half extent of 1, an offset of 3 is clamped to 1, which adds -2 along that axis;
        // an offset of 0.5 adds nothing.
        const f32 fLocal = d.Dot(xOther.axAxes[a]);
        f32 fNearest = fLocal;
        if (fNearest > xOther.afHalf[a])
            fNearest = xOther.afHalf[a];
        if (fNearest < -xOther.afHalf[a])
            fNearest = -xOther.afHalf[a];
        // From the lift's centre to that point, back in world space.
        xOffset = xOffset + xOther.axAxes[a] * (fNearest - fLocal);
    }
    // A positive product means that the step heads towards the body. A lift that already overlaps
    // something can therefore still move away from it.
    return xStep.Dot(xOffset) > 0.0f;
}

// Does nothing for a lift at rest. Otherwise the trial step is either stored as a whole, with its
// events, or dropped as a whole when it is blocked.
void Kelto_ServerEntity_Lift::Update()
{
    if (!IsMoving())
        return;
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    Travel xTravel;
    Advance(fFrameTime, xTravel);
    // Cleared after one step even if that step is blocked, because the right to leave a stop node
    // belongs to the first step only.
    m_uLiftFlags &= ~LIFT_FLAG_JUST_STARTED;

    bool bStopping = xTravel.bStop;
    u32 uStopNode = xTravel.uLastNode;
    if (IsStepBlocked(xTravel.xPosition, xTravel.xOrientation))
    {
        // The trial step is not taken, so a stop it found at some node doesn't count either.
        bStopping = false;
        uStopNode = uNONE;
        // With LIFT_FLAG_IGNORE_BLOCKING the lift doesn't pass through the obstacle: it keeps its
        // place and stays in motion, and the next update tries again. Without the flag a bouncing
        // lift turns round and any other stops.
        if (!(m_uLiftFlags & LIFT_FLAG_IGNORE_BLOCKING))
        {
            if (m_uLiftFlags & LIFT_FLAG_BOUNCE)
                SetReversed(!IsReversed());
            else
                bStopping = true;
        }
    }
    else
    {
        // The events are fired while the members still hold the old state, which is the starting
        // point of the walk. A frame without time has no path to replay.
        if (fFrameTime > 0.0f)
            FireRouteEvents(m_uCurrentSpline, m_fRoutePosition, IsReversed(), xTravel.uSpline, xTravel.fPosition,
                            xTravel.bReversed, xTravel.bStop);
        // Raises the direction event if Advance() turned the lift round an odd number of times.
        SetReversed(xTravel.bReversed);
        m_uCurrentSpline = xTravel.uSpline;
        m_fRoutePosition = xTravel.fPosition;
        SetPosition(xTravel.xPosition);
        SetOrientation(xTravel.xOrientation);
        // Players ride lifts: every step goes out, whatever update schedule the lift was on.
        if (IsActive())
            RequestClientUpdate();
    }
    if (!bStopping)
        return;
    // Any stop ends the journey to a target, whether the lift arrived or was blocked.
    m_uTargetNode = uNONE;
    SetMoving(false);
    // Only a stop at a node can block waypoint links. After a blocked step uStopNode is uNONE, so
    // a lift halted by an obstacle leaves them alone.
    if (uStopNode != uNONE && m_pxRoute->NodeExists(uStopNode) && m_pxRoute->NodeBlocksLinks(uStopNode))
        SetBlocksWaypointLinks(true);
}

// ---------------------------------------------------------------------------
// Save block and replication

void Kelto_ServerEntity_Lift::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    xStream << u32(uLIFT_CHUNK_VERSION) << m_uLiftFlags << m_fRoutePosition << m_uCurrentSpline << m_uTargetNode
            << s32(pxBody ? pxBody->GetCollisionProxy() : 0) << m_uStartSound << m_uStopSound;
}

void Kelto_ServerEntity_Lift::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // On an unsupported version nothing after the version number is read, and the lift keeps the
    // values it had.
    if (uVersion < uOLDEST_LIFT_CHUNK_VERSION || uVersion > uLIFT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_Lift::ReadFromChunkStream - unsupported chunk version (%u)", uVersion);
        return;
    }
    s32 iProxy = 0;
    xStream >> m_uLiftFlags >> m_fRoutePosition >> m_uCurrentSpline >> m_uTargetNode >> iProxy;
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetCollisionProxy(iProxy);
    // Blocks older than version 3 hold no sounds, so reading them would run into the data that
    // follows.
    if (uVersion >= 3)
        xStream >> m_uStartSound >> m_uStopSound;
    // Version 3 kept the active state among the lift flags. It is moved to the entity's own state
    // and the bit is cleared, so that it isn't taken for a lift flag later.
    if (uVersion == 3)
    {
        SetActiveValue((m_uLiftFlags & LIFT_FLAG_ACTIVE_V3) ? KELTO_ENTITY_STATE_ACTIVE : 0);
        m_uLiftFlags &= ~LIFT_FLAG_ACTIVE_V3;
    }
    // A route position that is not a number would poison every later step.
    if (!(m_fRoutePosition >= 0.0f && m_fRoutePosition <= 1.0f))
        m_fRoutePosition = m_fRoutePosition > 1.0f ? 1.0f : 0.0f;
    // A lift saved in motion announces its start again, so the start sound goes out with the next
    // client update.
    if (m_uLiftFlags & LIFT_FLAG_MOVING)
        m_uLiftFlags |= LIFT_FLAG_ANNOUNCE_START;
}

void Kelto_ServerEntity_Lift::SendSoundEvent(u32 uHash)
{
    u8 aucData[4];
    Kelto_Endian_StoreLE32(aucData, uHash);
    SendToClientEntities(KELTO_MSG_PLAYSOUNDEVENT, aucData, 4, false);
}

// The base class sends its update first, then each pending announcement is handled and its flag
// cleared, so a start or stop is announced once. A start sound of 0 sends nothing, but its flag is
// cleared all the same.
void Kelto_ServerEntity_Lift::SendClientUpdate()
{
    Kelto_ServerEntity_PhysicalObject::SendClientUpdate();
    if (m_uLiftFlags & LIFT_FLAG_ANNOUNCE_START)
    {
        if (m_uStartSound != 0)
            SendSoundEvent(m_uStartSound);
        m_uLiftFlags &= ~LIFT_FLAG_ANNOUNCE_START;
    }
    if (m_uLiftFlags & LIFT_FLAG_ANNOUNCE_STOP)
    {
        SendSoundEvent(m_uStopSound);
        m_uLiftFlags &= ~LIFT_FLAG_ANNOUNCE_STOP;
    }
}
