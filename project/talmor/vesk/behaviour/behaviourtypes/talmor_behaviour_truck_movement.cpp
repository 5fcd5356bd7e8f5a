/*
 * Drives a truck over a network of nodes joined by spline links, as a state machine.
 * PerFrameUpdate runs one step for the current state; messages, the threat check and the steps
 * themselves change state through SetTraversalState, which also hands the truck from one link to
 * the next and fires the node events. Steps aim at a point ahead on the spline and give the brain
 * a velocity; facing and wheel angle follow once the step is done. Links and nodes are kept as
 * GUIDs and looked up at each use, so a lookup can come back empty.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_truck_movement.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"

TALMOR_BT_REGISTER_BEHAVIOUR(TALMOR_BT_TYPE_MOVEMENT, TALMOR_BT_BRAIN_TRUCK_MOVEMENT, Talmor_Brain_Vehicle,
                             Talmor_Behaviour_Truck_Movement)

namespace
{
using namespace Talmor_VehicleDriving;

// Takes its argument by value, so the caller's vector keeps its length.
Kelto_Vector_3 TruckUnit(Kelto_Vector_3 x)
{
    x.Normalise();
    return x;
}
} // namespace

// A null brain is accepted here: the start node is then uNONE and no vehicle is found. The
// acceleration of 1.5 is the same default as in Activate, and it is what stays in place when a
// save older than version 2 is read.
Talmor_Behaviour_Truck_Movement::Talmor_Behaviour_Truck_Movement(Talmor_Brain_Vehicle* pxBrain)
    : Vesk_Behaviour(TALMOR_BT_TYPE_MOVEMENT, pxBrain),
      m_pxVehicle(nullptr),
      m_pxVehicleBrain(pxBrain),
      m_iTraversalState(TRAVERSAL_STATE_UNSET),
      m_uNodeGuid(pxBrain ? pxBrain->GetStartNodeGUID() : uNONE),
      m_uLinkGuid(uNONE),
      m_fMaxSpeed(0.0f),
      m_fSpeed(0.0f),
      m_fDistanceOnLink(0.0f),
      m_fDeceleration(0.0f),
      m_bCreeping(false),
      m_xInterpolator(Kelto_Vector_3(0.0f, 0.0f, 0.0f)),
      m_xFollowTarget(0.0f, 0.0f, 0.0f),
      m_uNextLinkGuid(uNONE),
      m_fMovementAngle(0.0f),
      m_bTargetOnNextLink(false),
      m_fDistanceOnNextLink(0.0f),
      m_iPreviousState(TRAVERSAL_STATE_UNSET),
      m_uSpareWord(0),
      m_bStoppedByMessage(false),
      m_xLastPosition(0.0f, 0.0f, 0.0f),
      m_bStopAnimSent(false),
      m_uStopAtNodeGuid(uNONE),
      m_fAcceleration(1.5f),
      m_bCanStop(true),
      m_bStopPending(false)
{
    m_pxVehicle = FindVehicle();
}

Talmor_Behaviour_Truck_Movement::~Talmor_Behaviour_Truck_Movement() {}

// ---------------------------------------------------------------------------
// The vehicle

Talmor_ServerEntity_Vehicle* Talmor_Behaviour_Truck_Movement::FindVehicle() const
{
    // Looks the vehicle up by the brain's owner GUID instead of trusting an older pointer;
    // PerFrameUpdate repeats this every frame, so callers must cope with null.
    return m_pxVehicleBrain ? Talmor_ServerEntity_Vehicle::FindByGUID(m_pxVehicleBrain->GetOwnerGUID()) : nullptr;
}

Kelto_Vector_3 Talmor_Behaviour_Truck_Movement::VehiclePosition() const
{
    // With no vehicle the last known position stands in, so Advance measures a move of zero and
    // the distance on the link stays put.
    return m_pxVehicle ? m_pxVehicle->GetPosition() : m_xLastPosition;
}

Kelto_Vector_3 Talmor_Behaviour_Truck_Movement::Forward() const
{
    return m_pxVehicle ? m_pxVehicle->GetOrientation().GetColumn2() : Kelto_Vector_3(0.0f, 0.0f, 1.0f);
}

// The time scale with a floor of 0.001. It is used as a divisor in the deceleration sums, where a
// paused game (scale 0) would otherwise divide by zero.
f32 Talmor_Behaviour_Truck_Movement::SafeTimeScale() const
{
    const f32 fScale = Talmor_VehicleDriving_World::Get().GetGameTimeScale();
    return fScale > 0.001f ? fScale : 0.001f;
}

void Talmor_Behaviour_Truck_Movement::SetMovementMode(s32 iMode)
{
    if (m_pxVehicle)
        m_pxVehicle->SetMovementMode(iMode);
}

void Talmor_Behaviour_Truck_Movement::SendAnim(u16 usMessageID)
{
    if (m_pxVehicle)
        Talmor_VehicleDriving_World::Get().SendToClients(*m_pxVehicle, usMessageID);
}

// ---------------------------------------------------------------------------
// Life

bool Talmor_Behaviour_Truck_Movement::Activate()
{
    const bool bStarted = Vesk_Behaviour::Activate();
    // Without a start node the state is left as it was, UNSET for a new behaviour, and
    // PerFrameUpdate then has no step to run. With one, entering BEGIN already chooses the first
    // link; the truck is placed on the node in the first frame's StepBegin.
    if (m_uNodeGuid == uNONE)
        KELTO_ASSERT(false, " Talmor_Behaviour_Vehicle_Movement::Activate - No Initial Node Set");
    else
        SetTraversalState(TRAVERSAL_STATE_BEGIN);
    m_pxVehicle = m_pxVehicleBrain->GetOwnerVehicle();
    const Kelto_Blueprint* pxBlueprint = m_pxVehicle ? m_pxVehicle->GetBlueprint() : nullptr;
    // Both values fall back to the same defaults whether the vehicle has no blueprint or the
    // blueprint lacks the entry.
    m_fMaxSpeed = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uBP_MAX_SPEED, 15.0f) : 15.0f;
    m_fAcceleration = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uBP_ACCELERATION, 1.5f) : 1.5f;
    m_uSpareWord = 0;
    m_bStoppedByMessage = false;
    // Gives the first distance measurement a real starting point instead of the origin set by the
    // constructor.
    m_xLastPosition = VehiclePosition();
    if (m_pxVehicle && m_pxVehicle->IsMarkedForDestruction())
        SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_Truck_Movement::OnStop() { return Vesk_Behaviour::OnStop(); }

// ---------------------------------------------------------------------------
// Messages

bool Talmor_Behaviour_Truck_Movement::HandleMessage(const Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    // Entering ON_LINK works out the distance along the link afresh from where the truck stands,
    // so a truck halted half-way along a link carries on from there. StepStop never leaves its
    // state by itself; this message is what gets the truck moving again.
    case TALMOR_MSGID_START_VEHICLE: SetTraversalState(TRAVERSAL_STATE_ON_LINK); return true;
    case TALMOR_MSGID_STOP_VEHICLE:
    {
        // A stop message without its data byte counts as handled but changes nothing.
        const u8* pucData = MessageData(*pxMessage, 1);
        if (!pucData)
            return true;
        // While stopping is forbidden the request is only remembered, and PerFrameUpdate carries
        // it out once m_bCanStop is true again. A first data byte other than 0 marks a sender that
        // accepts the delay, so just a 0 raises the assert. A truck already in STOP does not enter
        // it again: that would work out a new, weaker deceleration from the reduced speed and send
        // the stop animation twice.
        if (!m_bCanStop)
        {
            m_bStopPending = true;
            if (pucData[0] == 0)
                KELTO_ASSERT(false, "Talmor_Behaviour_Truck_Movement::HandleMessage - Receiving a stop Message when we "
                                    "can't stop");
        }
        else if (m_iTraversalState != TRAVERSAL_STATE_STOP)
            SetTraversalState(TRAVERSAL_STATE_STOP);
        return true;
    }
    case TALMOR_MSGID_STOP_AT_NODE:
    {
        // Copied byte by byte because the message data is a plain byte pointer with no promise of
        // alignment. Sending uNONE clears the stop node, which StepAtNode tests before it chooses
        // a link.
        if (const u8* pucData = MessageData(*pxMessage, 4))
            std::memcpy(&m_uStopAtNodeGuid, pucData, 4);
        return true;
    }
    case TALMOR_MSGID_SET_VEHICLE_MAX_SPEED: ApplyMaxSpeedMessage(*pxMessage, m_fMaxSpeed, m_fSpeed); return true;
    // Only the flag changes here; a remembered stop takes effect in the next PerFrameUpdate.
    case TALMOR_MSGID_VEHICLE_CAN_STOP: m_bCanStop = true; return true;
    case TALMOR_MSGID_VEHICLE_CANT_STOP: m_bCanStop = false; return true;
    default: return Vesk_Behaviour::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Common steps

void Talmor_Behaviour_Truck_Movement::Advance(Kelto_ServerNode_Spline& rxLink)
{
    // In a paused game both the distance and the follow target keep their values. PerFrameUpdate
    // holds m_xLastPosition still under the same condition, so no movement is lost or counted on
    // resuming.
    if (!(Talmor_VehicleDriving_World::Get().GetGameTimeScale() > 0.0f))
        return;
    // Adds the straight-line length of the move since m_xLastPosition, not a projection on the
    // spline. It therefore has to run before PerFrameUpdate brings m_xLastPosition up to date at
    // the end of the frame.
    m_fDistanceOnLink += (m_xLastPosition - VehiclePosition()).Magnitude();
    m_xFollowTarget = PointAt(rxLink, m_fDistanceOnLink + fFOLLOW_AHEAD);
}

void Talmor_Behaviour_Truck_Movement::ApproachMaxSpeed(f32 t)
{
    // Going up, the last step is cut off at the maximum: at speed 14.9 with acceleration 1.5 and t
    // = 0.1 the sum is 15.05, and a maximum of 15 gives 15.
    if (m_fSpeed < m_fMaxSpeed)
        m_fSpeed = Kelto_Maths::Min(m_fSpeed + t * m_fAcceleration, m_fMaxSpeed);
    else if (m_fSpeed > m_fMaxSpeed)
        m_fSpeed = Kelto_Maths::Max(m_fSpeed - t * m_fAcceleration, 0.0f);
}

// Sends the brain a velocity of length m_fSpeed towards the point, laid along the ground so that a
// slope neither slows the truck nor pushes it into the surface. When no ground normal is available
// n is zero, both corrections drop out and the truck heads straight for the point.
void Talmor_Behaviour_Truck_Movement::DriveTowards(const Kelto_Vector_3& xPoint)
{
    Kelto_Vector_3 n(0.0f, 0.0f, 0.0f);
    if (m_pxVehicle && !Talmor_VehicleDriving_World::Get().GetGroundNormal(*m_pxVehicle, n))
        n = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 v = TruckUnit(xPoint - VehiclePosition() + n);
    // Along the ground: the part across the normal, at the full length.
    v = TruckUnit(v - n * v.Dot(n));
    m_pxVehicleBrain->SetMovementVelocity(v * m_fSpeed, Vesk_Behaviour::s_xDefaultFacingRequest);
}

void Talmor_Behaviour_Truck_Movement::TurnTowards(const Kelto_Vector_3& xDirection)
{
    // No direction to turn to (the vehicle on its aim point): the facing stays.
    if (xDirection.MagnitudeSquared() == 0.0f)
        return;
    // The turn rate follows the game's time scale, so the truck turns by the same amount per unit
    // of game time: at scale 0.5 the rate is 0.75.
    m_xInterpolator.RotateAtAngularVelocity(xDirection, 1.5f * SafeTimeScale());
}

void Talmor_Behaviour_Truck_Movement::Stop()
{
    m_pxVehicleBrain->SetMovementVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Vesk_Behaviour::s_xDefaultFacingRequest);
}

// Besides answering the question, this chooses the next link and stores it in m_uNextLinkGuid,
// which StepMoveToDestination and the handover in SetTraversalState rely on. The answer is true
// where the road ends (no end node, or no link to go on with) and at the node the truck was told
// to stop at.
bool Talmor_Behaviour_Truck_Movement::ShouldSlowDown()
{
    const Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    const u32 uEndNode = pxLink ? pxLink->GetEndNodeGuid() : uNONE;
    if (!FindNode(uEndNode))
        return true;
    m_uNextLinkGuid = ChooseLink(uEndNode, nullptr);
    if (m_uNextLinkGuid == uNONE)
        return true;
    return uEndNode == m_uStopAtNodeGuid;
}

// Returns true only in the frame in which it puts the truck into STOP. The states in which the
// truck is already halting or standing are passed over, otherwise STOP would be entered again each
// frame and the truck would never finish braking. If a target is still reported after
// START_VEHICLE, the next frame stops the truck again.
bool Talmor_Behaviour_Truck_Movement::ThreatCheck()
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    if (!m_pxVehicle || m_pxVehicle->GetClassification() != TALMOR_ENTITYCLASS_TRUCK ||
        !rxWorld.StopsForThreats(*m_pxVehicle))
        return false;
    Talmor_VehicleDrivingTarget xNearest;
    if (!rxWorld.GetNearestTarget(*m_pxVehicleBrain, xNearest) || xNearest.m_uGuid == uNONE)
        return false;
    if (m_iTraversalState == TRAVERSAL_STATE_STOP || m_iTraversalState == TRAVERSAL_STATE_AT_NODE ||
        m_iTraversalState == TRAVERSAL_STATE_WAITING)
        return false;
    SetTraversalState(TRAVERSAL_STATE_STOP);
    return true;
}

// ---------------------------------------------------------------------------
// Every frame

void Talmor_Behaviour_Truck_Movement::PerFrameUpdate(f32 fSeconds)
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    m_pxVehicle = FindVehicle();
    if (m_pxVehicle && m_pxVehicle->IsMarkedForDestruction())
        SetFinished(true);
    // The rest of this frame is skipped. In the next one the state is STOP, the check returns
    // false and StepStop begins to brake.
    if (ThreatCheck())
        return;
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
        FireNextEvent(*pxLink, m_fDistanceOnLink, m_auFiredEvents);
    if (m_bCanStop && m_bStopPending)
    {
        m_bStopPending = false;
        SetTraversalState(TRAVERSAL_STATE_STOP);
    }
    switch (m_iTraversalState)
    {
    case TRAVERSAL_STATE_BEGIN:
        // StepBegin uses the node without testing it, so it must be found here first. The state
        // stays BEGIN, and the lookup is tried again every frame.
        if (!FindNode(m_uNodeGuid))
        {
            static Kelto_ReportLimiter s_xNoStartNode;
            KELTO_LIMITED_ASSERTF(s_xNoStartNode,
                                  "Talmor_Behaviour_Vehicle_Movement::PerFrameUpdate::TRAVERSAL_STATE_BEGIN Vehicle with "
                                  "guid %d has no start node set",
                                  static_cast<int>(m_pxVehicleBrain->GetOwnerGUID()));
            return;
        }
        StepBegin();
        break;
    case TRAVERSAL_STATE_ON_LINK: StepOnLink(fSeconds); break;
    case TRAVERSAL_STATE_MOVE_TO_DESTINATION: StepMoveToDestination(fSeconds); break;
    case TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION: StepSlowDown(fSeconds); break;
    case TRAVERSAL_STATE_STOP: StepStop(fSeconds); break;
    case TRAVERSAL_STATE_AT_NODE:
    case TRAVERSAL_STATE_WAITING: StepAtNode(); break;
    default: break;
    }
    if (rxWorld.GetGameTimeScale() > 0.0f)
        m_xLastPosition = VehiclePosition();
    // Runs after the step because the step sets the turn that the interpolator carries on and the
    // distances that UpdateSteering reads.
    if (m_iTraversalState != TRAVERSAL_STATE_UNSET)
    {
        Kelto_Vector_3 xFacing;
        m_xInterpolator.Update(xFacing, fSeconds);
        UpdateSteering();
        m_pxVehicleBrain->FaceDirection(xFacing, Vesk_Behaviour::s_xDefaultFacingRequest);
    }
    if (m_pxVehicle)
        m_pxVehicle->SetSpeed(m_fSpeed);
}

// Gives the vehicle the angle between its heading and the road's direction at the follow point,
// taken from the next link once that point has passed the end of this one.
void Talmor_Behaviour_Truck_Movement::UpdateSteering()
{
    Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    if (!pxLink)
    {
        m_fMovementAngle = 0.0f;
        if (m_pxVehicle)
            m_pxVehicle->SetMovementAngle(0.0f);
        return;
    }
    Kelto_ServerNode_Spline* pxNext = m_bTargetOnNextLink ? FindLink(m_uNextLinkGuid) : nullptr;
    const Kelto_Vector_3 p = pxNext ? DirectionAt(*pxNext, m_fDistanceOnNextLink)
                                    : DirectionAt(*pxLink, m_fDistanceOnLink + fFOLLOW_AHEAD);
    if (!m_pxVehicle)
        return;
    m_pxVehicle->SetTargetTurnDirection(p);
    const Kelto_Matrix_3x3 xOrientation = m_pxVehicle->GetOrientation();
    const Kelto_Vector_3 f = TruckUnit(xOrientation.GetColumn2());
    // The clamp keeps rounding from pushing the cosine just past 1, where the arc cosine has no
    // value. The arc cosine has no side, so the sign comes from the right-hand axis: a road 45
    // degrees to the right gives about +0.785, one to the left -0.785.
    m_fMovementAngle = Kelto_Maths::ACos(Kelto_Maths::ClampToRange(p.Dot(f), -1.0f, 1.0f));
    const Kelto_Vector_3 xRight = TruckUnit(xOrientation.GetColumn0());
    m_pxVehicle->SetMovementAngle(p.Dot(xRight) >= 0.0f ? m_fMovementAngle : -m_fMovementAngle);
}

void Talmor_Behaviour_Truck_Movement::StepBegin()
{
    Kelto_ServerNode_GS2Node* pxNode = FindNode(m_uNodeGuid);
    const Kelto_Matrix_3x3 xOrientation = pxNode->GetOrientation();
    if (m_pxVehicle)
    {
        m_pxVehicle->SetPosition(pxNode->GetPosition());
        m_pxVehicle->SetOrientation(xOrientation);
    }
    // Taken after the vehicle has been placed on the node, so that the jump there is not counted
    // as distance driven.
    m_xLastPosition = VehiclePosition();
    // A duration of zero, evaluated at once, makes the node's direction the current facing without
    // a visible turn.
    m_xInterpolator.StartInterpolation(TruckUnit(xOrientation.GetColumn2()), 0.0f);
    m_xInterpolator.Evaluate();
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    if (m_uLinkGuid == uNONE)
        SetTraversalState(TRAVERSAL_STATE_WAITING);
    else
    {
        rxWorld.FireEvent(*pxNode, Kelto_ServerEntity_Node::EVENT_LEFT);
        SetTraversalState(TRAVERSAL_STATE_ON_LINK);
    }
    rxWorld.FireEvent(*pxNode, Kelto_ServerEntity_Node::EVENT_ENTERED);
    SetMovementMode(MOVEMENT_MODE_STOPPED);
}

void Talmor_Behaviour_Truck_Movement::StepOnLink(f32 t)
{
    Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    if (!pxLink)
    {
        SetTraversalState(TRAVERSAL_STATE_WAITING);
        return;
    }
    ApproachMaxSpeed(t);
    Advance(*pxLink);
    DriveTowards(m_xFollowTarget);
    // The limit is on the squared distance, so the change comes when the follow target is within
    // about 0.71 of the link's end. The truck itself is still about fFOLLOW_AHEAD short of it,
    // which leaves room to brake or to steer into the next link.
    if ((m_xFollowTarget - EndPoint(*pxLink)).MagnitudeSquared() < 0.5f)
        SetTraversalState(ShouldSlowDown() ? TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION
                                           : TRAVERSAL_STATE_MOVE_TO_DESTINATION);
    TurnTowards(TruckUnit(m_xFollowTarget - VehiclePosition()));
    SetMovementMode(MOVEMENT_MODE_DRIVING);
}

void Talmor_Behaviour_Truck_Movement::StepMoveToDestination(f32 t)
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        Advance(*pxLink);
        const f32 fLength = Length(*pxLink);
        m_bTargetOnNextLink = false;
        bool bLeave = false;
        Kelto_Vector_3 xAim(0.0f, 0.0f, 0.0f);
        if (fLength > m_fDistanceOnLink + fFOLLOW_AHEAD)
            xAim = m_xFollowTarget - VehiclePosition();
        else if (Kelto_ServerNode_Spline* pxNext = FindLink(m_uNextLinkGuid))
        {
            // What is left of the follow distance after this link's end is laid off along the next
            // link. With a follow distance of 6, a link of 50 and 48 driven, 2 remain and the
            // target lies 4 along the next link. At 50 driven it lies the full 6 along, which
            // means the truck has reached the end and may change links.
            const f32 l = fFOLLOW_AHEAD - (fLength - m_fDistanceOnLink);
            m_fDistanceOnNextLink = l;
            m_xFollowTarget = PointAt(*pxNext, l);
            m_bTargetOnNextLink = true;
            bLeave = l >= fFOLLOW_AHEAD;
            xAim = m_xFollowTarget - VehiclePosition();
        }
        else
        {
            static Kelto_ReportLimiter s_xNoNextLink;
            KELTO_LIMITED_ASSERTF(s_xNoNextLink, "%s",
                                  "Talmor_Behaviour_Truck_Movement::PerFrameUpdate - TRAVERSAL_STATE_MOVE_TO_DESTINATION - "
                                  "we should never be here!");
        }
        ApproachMaxSpeed(t);
        DriveTowards(m_xFollowTarget);
        TurnTowards(TruckUnit(xAim));
        if (bLeave)
        {
            // Cleared before the state change because the entry to ON_LINK reads it.
            m_bStoppedByMessage = false;
            SetTraversalState(TRAVERSAL_STATE_ON_LINK);
        }
    }
    SetMovementMode(MOVEMENT_MODE_DRIVING);
}

void Talmor_Behaviour_Truck_Movement::StepSlowDown(f32 t)
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        Advance(*pxLink);
        const Kelto_Vector_3 e = EndPoint(*pxLink);
        const f32 r = (e - VehiclePosition()).Magnitude();
        // Braking stops at 0.5 so that the truck cannot halt short of the node; only within 0.65
        // of the end may the speed fall to zero. With deceleration 2, t = 0.1 and time scale 1, a
        // speed of 0.6 at distance 2 becomes 0.5, not 0.4; within 0.65 it then goes 0.3, 0.1, 0.
        // From the second frame there m_bCreeping keeps the 0.5 floor from lifting the speed
        // again.
        if (!m_bCreeping && r < 3.0f)
            m_fSpeed = Kelto_Maths::Max(m_fSpeed - t * m_fDeceleration, 0.5f);
        if (r < 0.65f)
        {
            m_bCreeping = true;
            m_fSpeed = Kelto_Maths::Max(m_fSpeed - t * m_fDeceleration, 0.0f);
        }
        else if (r < 0.85f)
        {
            m_bCreeping = false;
            m_fSpeed = 0.5f;
        }
        m_fSpeed *= Talmor_VehicleDriving_World::Get().GetGameTimeScale();
        DriveTowards(e);
        TurnTowards(TruckUnit(e - VehiclePosition()));
        // The exact comparison works because Max returns 0.0f itself once the braking step is
        // larger than the speed left.
        if (m_fSpeed == 0.0f)
        {
            SendAnim(TALMOR_MSGID_PLAY_STOP_ANIM);
            m_bStoppedByMessage = false;
            SetTraversalState(TRAVERSAL_STATE_AT_NODE);
        }
    }
    SetMovementMode(MOVEMENT_MODE_DRIVING);
}

void Talmor_Behaviour_Truck_Movement::StepStop(f32 t)
{
    // While braking, the target is set straight ahead of the truck, so it halts along its own
    // heading and does not follow the curve. The distance on the link is not kept up meanwhile;
    // entering ON_LINK measures it anew.
    if (m_fSpeed > 0.0f)
    {
        m_fSpeed = Kelto_Maths::Max(m_fSpeed - t * m_fDeceleration, 0.0f);
        m_xFollowTarget = VehiclePosition() + Forward() * fFOLLOW_AHEAD;
        DriveTowards(m_xFollowTarget);
        TurnTowards(TruckUnit(m_xFollowTarget - VehiclePosition()));
        SetMovementMode(MOVEMENT_MODE_DRIVING);
        return;
    }
    // This step keeps running for as long as the truck stands, so the flag limits the animation to
    // one message per stop. Entering STOP resets it.
    if (!m_bStopAnimSent)
    {
        SendAnim(TALMOR_MSGID_PLAY_STOP_ANIM);
        m_bStopAnimSent = true;
    }
    Stop();
    SetMovementMode(MOVEMENT_MODE_STOPPED);
}

void Talmor_Behaviour_Truck_Movement::StepAtNode()
{
    // No link is chosen while a stop node is set, which keeps the truck standing here.
    if (m_uStopAtNodeGuid == uNONE)
    {
        m_uNextLinkGuid = ChooseLink(m_uNodeGuid, nullptr);
        if (m_uNextLinkGuid != uNONE)
            SetTraversalState(TRAVERSAL_STATE_ON_LINK);
    }
    Stop();
    SetMovementMode(MOVEMENT_MODE_STOPPED);
}

// ---------------------------------------------------------------------------
// States

void Talmor_Behaviour_Truck_Movement::SetTraversalState(s32 iState)
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    const s32 iOld = m_iTraversalState;
    // Leaving either approach state hands over to the next link, whichever state follows, so a
    // stop during the approach does it as well. With no next link the end node becomes the current
    // node and m_uLinkGuid becomes uNONE.
    if (iOld == TRAVERSAL_STATE_MOVE_TO_DESTINATION || iOld == TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION)
    {
        if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
        {
            rxWorld.FireEvent(*pxLink, Kelto_ServerEntity_Node::EVENT_LEFT);
            if (m_uNextLinkGuid == uNONE)
            {
                FireNodeEvent(pxLink->GetEndNodeGuid(), Kelto_ServerEntity_Node::EVENT_ENTERED);
                m_uNodeGuid = pxLink->GetEndNodeGuid();
            }
        }
        m_uLinkGuid = m_uNextLinkGuid;
        m_uNextLinkGuid = uNONE;
        m_bTargetOnNextLink = false;
        if (Kelto_ServerNode_Spline* pxNew = FindLink(m_uLinkGuid))
        {
            // The brain's start node is moved along too, and the constructor takes its first node
            // from there.
            m_uNodeGuid = pxNew->GetStartNodeGuid();
            m_pxVehicleBrain->SetStartNodeGUID(m_uNodeGuid);
            if (Kelto_ServerNode_GS2Node* pxStart = FindNode(m_uNodeGuid))
            {
                rxWorld.FireEvent(*pxStart, Kelto_ServerEntity_Node::EVENT_ENTERED);
                // The node counts as left at once only if the truck drives on; in other states it
                // has entered the node and is still there.
                if (iState == TRAVERSAL_STATE_ON_LINK)
                    rxWorld.FireEvent(*pxStart, Kelto_ServerEntity_Node::EVENT_LEFT);
            }
        }
    }

    m_iPreviousState = iOld;
    m_iTraversalState = iState;
    // Looked up after the handover, so the entry steps below work on the new link, not the one
    // just left.
    Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    switch (iState)
    {
    case TRAVERSAL_STATE_UNSET:
    case TRAVERSAL_STATE_BEGIN: m_uLinkGuid = ChooseLink(m_uNodeGuid, nullptr); break;
    case TRAVERSAL_STATE_ON_LINK:
        if (!m_bStoppedByMessage)
            m_uSpareWord = 0;
        m_uNextLinkGuid = uNONE;
        if (m_uLinkGuid != uNONE)
        {
            // The start animation is for pulling away from a near standstill; a truck rolling
            // through a junction at speed 1 or more does not play it.
            if (m_fSpeed < 1.0f)
                SendAnim(TALMOR_MSGID_PLAY_START_ANIM);
            if (pxLink)
            {
                rxWorld.FireEvent(*pxLink, Kelto_ServerEntity_Node::EVENT_ENTERED);
                // Replaces the summed distance with one measured from the truck's real position,
                // which also drops any error gathered on the way.
                m_fDistanceOnLink = ProjectedDistance(*pxLink, VehiclePosition());
            }
        }
        break;
    case TRAVERSAL_STATE_AT_NODE:
    {
        const u32 uNode = pxLink ? pxLink->GetEndNodeGuid() : m_uNodeGuid;
        FireNodeEvent(uNode, Kelto_ServerEntity_Node::EVENT_ENTERED);
        m_uNodeGuid = uNode;
        break;
    }
    case TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION:
        if (pxLink)
        {
            Advance(*pxLink);
            m_fDeceleration = m_fSpeed * m_fSpeed / (SafeTimeScale() * 20.0f) * (Length(*pxLink) - m_fDistanceOnLink);
        }
        m_bCreeping = false;
        break;
    case TRAVERSAL_STATE_STOP:
        m_bStopAnimSent = false;
        m_bStoppedByMessage = true;
        // At time scale 1 this comes to the speed squared over 4, which gives a braking distance
        // of about 2 units at any speed: from speed 10 the deceleration is 25 and the truck stands
        // after 0.4 seconds. At speed 0 it is 0, and StepStop goes straight to its standing part.
        m_fDeceleration = m_fSpeed * m_fSpeed / (SafeTimeScale() * 20.0f) * 5.0f;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Saved state

void Talmor_Behaviour_Truck_Movement::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order of the values below is the save format and must match ReadFromChunkStream exactly.
    // A new value needs a higher version and a version test on the reading side, or older saves
    // would be read out of step.
    xStream << static_cast<s32>(uSAVE_VERSION);
    Vesk_Behaviour::WriteToChunkStream(xStream);
    xStream << static_cast<u32>(m_iTraversalState) << m_uNodeGuid << m_uLinkGuid << m_fMaxSpeed << m_fSpeed
            << m_fDistanceOnLink << m_fDeceleration << m_bCreeping << m_uNextLinkGuid << m_fMovementAngle
            << m_bTargetOnNextLink << m_fDistanceOnNextLink << static_cast<u32>(m_iPreviousState) << m_uSpareWord
            << m_bStoppedByMessage << m_xLastPosition;
    // The facing is saved as the vehicle's forward direction, not as the interpolator's state, so
    // a turn in progress is not resumed after loading.
    xStream << Forward();
    xStream << m_fAcceleration << m_bCanStop << m_bStopPending;
    WriteFiredEvents(xStream, m_auFiredEvents);
}

bool Talmor_Behaviour_Truck_Movement::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_Behaviour::ReadFromChunkStream(xStream))
        return false;
    bool bWhole = true;
    // Values from a version newer than this code knows are not read, and the members keep what
    // they had.
    if (uVersion <= uSAVE_VERSION)
    {
        u32 uState = 0;
        u32 uPrevious = 0;
        xStream >> uState >> m_uNodeGuid >> m_uLinkGuid >> m_fMaxSpeed >> m_fSpeed >> m_fDistanceOnLink >>
            m_fDeceleration >> m_bCreeping >> m_uNextLinkGuid >> m_fMovementAngle >> m_bTargetOnNextLink >>
            m_fDistanceOnNextLink >> uPrevious >> m_uSpareWord >> m_bStoppedByMessage >> m_xLastPosition;
        m_iTraversalState = static_cast<s32>(uState);
        m_iPreviousState = static_cast<s32>(uPrevious);
        Kelto_Vector_3 xForward;
        xStream >> xForward;
        // Sets the saved direction as the current facing at once, so the truck does not swing
        // round from the zero vector given in the constructor.
        m_xInterpolator.StartInterpolation(xForward, 0.0f);
        m_xInterpolator.Evaluate();
        Kelto_Vector_3 xFacing;
        m_xInterpolator.Update(xFacing, Talmor_VehicleDriving_World::Get().GetGameFrameTime());
        // Older saves end earlier: version 1 has none of the values from here on, and version 2
        // has just the acceleration. What is missing keeps its constructed value, so such a truck
        // can stop and has no stop waiting.
        if (uVersion >= 2)
            xStream >> m_fAcceleration;
        if (uVersion >= 3)
        {
            xStream >> m_bCanStop >> m_bStopPending;
            bWhole = ReadFiredEvents(xStream, m_auFiredEvents, "Talmor_Behaviour_Truck_Movement");
        }
    }
    // May find nothing if the vehicle does not exist yet at this point in loading; PerFrameUpdate
    // looks again every frame.
    m_pxVehicle = FindVehicle();
    return bWhole;
}
