/*
 * Drives a tank along nodes and spline links with a state machine that is stepped once a frame.
 * PerFrameUpdate looks up the vehicle, checks for threats, fires link events and runs the step of
 * the current state, while SetTraversalState does the work of leaving one state and entering the
 * next. Movement goes to the brain as a velocity and facing as a separately interpolated
 * direction. The steps share the speed, the distance covered on the link and the last position,
 * which has to be stored after each step for Advance to measure from. Messages start, stop or
 * redirect the tank.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_tank_movement.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"

TALMOR_BT_REGISTER_BEHAVIOUR(TALMOR_BT_TYPE_MOVEMENT, TALMOR_BT_BRAIN_TANK_MOVEMENT, Talmor_Brain_Vehicle,
                             Talmor_Behaviour_Tank_Movement)

namespace
{
using namespace Talmor_VehicleDriving;
typedef Talmor_Behaviour_Tank_Movement Tank;

// Used for steering along a link and for turning to a threat and back.
const f32 fTANK_STEER_RATE = 0.8f;
// Turns at nodes run between these two limits; going from 0.25 to 0.8 at a change of 0.4 takes
// 1.375 of game time.
const f32 fTANK_TURN_RATE_MIN = 0.25f;
const f32 fTANK_TURN_RATE_MAX = 0.8f;
const f32 fTANK_TURN_RATE_CHANGE = 0.4f;
// Cosine of about 18 degrees. Its negative marks a near about-turn, beyond about 162 degrees.
const f32 fTANK_STRAIGHT_COSINE = 0.95f;

Kelto_Vector_3 TankUnit(Kelto_Vector_3 x)
{
    x.Normalise();
    return x;
}

Kelto_Vector_3 TankHorizontal(Kelto_Vector_3 x)
{
    x.y = 0.0f;
    x.Normalise();
    return x;
}

// Rounding can put the dot product of two unit vectors just outside -1 to 1, where an arc cosine
// has no value.
f32 TankClampedDot(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return Kelto_Maths::ClampToRange(a.Dot(b), -1.0f, 1.0f);
}

Kelto_Vector_3 TankRotateAbout(const Kelto_Vector_3& xAxis, f32 fAngle, const Kelto_Vector_3& xVector)
{
    Kelto_Quat xRotation;
    xRotation.FromAxisAngle(fAngle, TankUnit(xAxis));
    return xRotation.RotateVector(xVector);
}

// The limit is a squared distance, so 0.25 means within 0.5. Between unit directions the squared
// distance is 2 - 2 cos, so 0.1 means a cosine above 0.95, or about 18 degrees.
bool TankWithin(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 fSquared)
{
    return (a - b).MagnitudeSquared() < fSquared;
}
} // namespace

// The speed limit and acceleration set here last until Activate replaces them. The state stays
// TRAVERSAL_STATE_UNSET, for which PerFrameUpdate has no step, until Activate finds a start node.
Talmor_Behaviour_Tank_Movement::Talmor_Behaviour_Tank_Movement(Talmor_Brain_Vehicle* pxBrain)
    : Vesk_Behaviour(TALMOR_BT_TYPE_MOVEMENT, pxBrain),
      m_pxVehicle(nullptr),
      m_pxVehicleBrain(pxBrain),
      m_uNodeGuid(pxBrain ? pxBrain->GetStartNodeGUID() : uNONE),
      m_iTraversalState(TRAVERSAL_STATE_UNSET),
      m_uLinkGuid(uNONE),
      m_fSpareFloat(0.0f),
      m_fDistanceOnLink(0.0f),
      m_xFollowTarget(0.0f, 0.0f, 0.0f),
      m_fSpeed(0.0f),
      m_fDeceleration(0.0f),
      m_xInterpolator(Kelto_Vector_3(0.0f, 0.0f, 1.0f)),
      m_uNextLinkGuid(uNONE),
      m_fTurnRate(fTANK_TURN_RATE_MAX),
      m_xTurnCheckpoint1(0.0f, 0.0f, 0.0f),
      m_xTurnCheckpoint2(0.0f, 0.0f, 0.0f),
      m_iTurnStage(TURN_MOVEMENT_ACCELERATING),
      m_xTurnTarget(0.0f, 0.0f, 0.0f),
      m_bStopForThreat(false),
      m_xSpareVector(0.0f, 0.0f, 0.0f),
      m_bSpareFlag(false),
      m_fMaxSpeed(0.8f),
      m_bSecondaryThreatSeen(false),
      m_xDirectionToEnd(0.0f, 0.0f, 0.0f),
      m_xLastPosition(0.0f, 0.0f, 0.0f),
      m_uStopAtNodeGuid(uNONE),
      m_bStopForAnyThreat(true),
      m_fAcceleration(1.5f),
      m_uForcedLinkGuid(uNONE),
      m_bCanStop(true),
      m_bStopPending(false)
{
    m_pxVehicle = FindVehicle();
}

Talmor_Behaviour_Tank_Movement::~Talmor_Behaviour_Tank_Movement() {}

// ---------------------------------------------------------------------------
// The vehicle

Talmor_ServerEntity_Vehicle* Talmor_Behaviour_Tank_Movement::FindVehicle() const
{
    return m_pxVehicleBrain ? Talmor_ServerEntity_Vehicle::FindByGUID(m_pxVehicleBrain->GetOwnerGUID()) : nullptr;
}

// Without a vehicle the last stored position is given, so Advance then measures no movement.
Kelto_Vector_3 Talmor_Behaviour_Tank_Movement::VehiclePosition() const
{
    return m_pxVehicle ? m_pxVehicle->GetPosition() : m_xLastPosition;
}

// Forward is column 2 of the orientation, up column 1 and right column 0; without a vehicle the
// world axes stand in.
Kelto_Vector_3 Talmor_Behaviour_Tank_Movement::Forward() const
{
    return m_pxVehicle ? m_pxVehicle->GetOrientation().GetColumn2() : Kelto_Vector_3(0.0f, 0.0f, 1.0f);
}

Kelto_Vector_3 Talmor_Behaviour_Tank_Movement::Up() const
{
    return m_pxVehicle ? m_pxVehicle->GetOrientation().GetColumn1() : Kelto_Vector_3(0.0f, 1.0f, 0.0f);
}

Kelto_Vector_3 Talmor_Behaviour_Tank_Movement::Right() const
{
    return m_pxVehicle ? m_pxVehicle->GetOrientation().GetColumn0() : Kelto_Vector_3(1.0f, 0.0f, 0.0f);
}

void Talmor_Behaviour_Tank_Movement::SetMovementMode(s32 iMode)
{
    if (m_pxVehicle)
        m_pxVehicle->SetMovementMode(iMode);
}

void Talmor_Behaviour_Tank_Movement::SendAnim(u16 usMessageID)
{
    if (m_pxVehicle)
        Talmor_VehicleDriving_World::Get().SendToClients(*m_pxVehicle, usMessageID);
}

// ---------------------------------------------------------------------------
// Life

bool Talmor_Behaviour_Tank_Movement::Activate()
{
    const bool bStarted = Vesk_Behaviour::Activate();
    m_pxVehicle = m_pxVehicleBrain->GetOwnerVehicle();
    // Entering TRAVERSAL_STATE_BEGIN chooses the first link from m_uNodeGuid, so the node has to
    // be known here. The vehicle is put on the node later, by StepBegin.
    if (m_uNodeGuid == uNONE)
        KELTO_ASSERT(false, " Talmor_Behaviour_Vehicle_Movement::Activate - No Initial Node Set");
    else
        SetTraversalState(TRAVERSAL_STATE_BEGIN);
    if (m_pxVehicle)
    {
        if (const Kelto_Blueprint* pxBlueprint = m_pxVehicle->GetBlueprint())
        {
            m_fMaxSpeed = pxBlueprint->GetBlueprintValueFloat(uBP_MAX_SPEED, 15.0f);
            m_fAcceleration = pxBlueprint->GetBlueprintValueFloat(uBP_ACCELERATION, 1.5f);
        }
        else
        {
            m_fMaxSpeed = 15.0f;
            m_fAcceleration = 1.5f;
        }
    }
    m_xLastPosition = VehiclePosition();
    m_auFiredEvents.clear();
    return bStarted;
}

bool Talmor_Behaviour_Tank_Movement::OnStop() { return Vesk_Behaviour::OnStop(); }

// ---------------------------------------------------------------------------
// Messages

bool Talmor_Behaviour_Tank_Movement::HandleMessage(const Kelto_Message* pxMessage)
{
    // The vehicle messages return true even when they have no effect, as with a start sent to an
    // immobilised tank, so the base class gets only the other messages.
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_START_VEHICLE:
    {
        Talmor_ServerEntity_Vehicle* pxVehicle = FindVehicle();
        if (!pxVehicle || !Talmor_VehicleDriving_World::Get().IsImmobilised(*pxVehicle))
            SetTraversalState(TRAVERSAL_STATE_ON_LINK);
        return true;
    }
    case TALMOR_MSGID_STOP_VEHICLE:
    {
        const u8* pucData = MessageData(*pxMessage, 1);
        if (!pucData)
            return true;
        // While m_bCanStop is false the stop is only remembered, and PerFrameUpdate carries it out
        // once stopping is allowed. A stop that finds the tank already in the stop state does not
        // run the entry work again.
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
        // Copied as bytes, since the payload need not be aligned for a 32-bit value.
        if (const u8* pucData = MessageData(*pxMessage, 4))
            std::memcpy(&m_uStopAtNodeGuid, pucData, 4);
        return true;
    }
    case TALMOR_MSGID_SET_VEHICLE_MAX_SPEED: ApplyMaxSpeedMessage(*pxMessage, m_fMaxSpeed, m_fSpeed); return true;
    case TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE:
    {
        // Does not change the link being driven: the value is handed to ChooseLink when a link is
        // next picked.
        if (const u8* pucData = MessageData(*pxMessage, 4))
            std::memcpy(&m_uForcedLinkGuid, pucData, 4);
        return true;
    }
    default: return Vesk_Behaviour::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Common steps

void Talmor_Behaviour_Tank_Movement::Advance(Kelto_ServerNode_Spline& rxLink)
{
    // While the game is paused both the distance and the follow target stay as they are.
    if (!(Talmor_VehicleDriving_World::Get().GetGameTimeScale() > 0.0f))
        return;
    // Adds the straight distance moved since m_xLastPosition. PerFrameUpdate moves that position
    // on after the step, so Advance has to run before then, and each call adds the whole movement
    // since it was stored.
    m_fDistanceOnLink += (m_xLastPosition - VehiclePosition()).Magnitude();
    m_xFollowTarget = PointAt(rxLink, m_fDistanceOnLink + fFOLLOW_AHEAD);
}

void Talmor_Behaviour_Tank_Movement::ApproachMaxSpeed(f32 t)
{
    // From 14.9, with an acceleration of 1.5 and a t of 0.1, the sum is 15.05 and is cut to a
    // maximum of 15.
    if (m_fSpeed < m_fMaxSpeed)
        m_fSpeed = Kelto_Maths::Min(m_fSpeed + t * m_fAcceleration, m_fMaxSpeed);
    else if (m_fSpeed > m_fMaxSpeed)
        m_fSpeed = Kelto_Maths::Max(m_fSpeed - t * m_fAcceleration, 0.0f);
}

// Brings the speed to 8 from either side and stops exactly on it: after a step of 0.1, 10 becomes
// 9.85 and 7.9 becomes 8.
void Talmor_Behaviour_Tank_Movement::Approach8(f32 fGameStep)
{
    const f32 fCruise = 8.0f;
    if (m_fSpeed > fCruise)
        m_fSpeed = Kelto_Maths::Max(m_fSpeed - 1.5f * fGameStep, fCruise);
    else if (m_fSpeed < fCruise)
        m_fSpeed = Kelto_Maths::Min(m_fSpeed + 1.5f * fGameStep, fCruise);
}

// Sets the velocity straight towards the point. The facing is turned separately through
// m_xInterpolator, so the two can differ while the hull catches up.
void Talmor_Behaviour_Tank_Movement::Drive(const Kelto_Vector_3& xTowards)
{
    m_pxVehicleBrain->SetMovementVelocity(TankUnit(xTowards - VehiclePosition()) * m_fSpeed,
                                          Vesk_Behaviour::s_xDefaultFacingRequest);
}

void Talmor_Behaviour_Tank_Movement::SteerToTarget()
{
    m_xInterpolator.RotateAtAngularVelocity(TankUnit(m_xFollowTarget - VehiclePosition()), fTANK_STEER_RATE);
}

void Talmor_Behaviour_Tank_Movement::Stop()
{
    m_pxVehicleBrain->SetMovementVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Vesk_Behaviour::s_xDefaultFacingRequest);
}

// A direction almost straight behind leaves it open which way round to turn, so beyond about 162
// degrees the tank is sent half way first: 170 degrees off gives a target 85 degrees round. The
// steps ask again each frame and get the wanted direction itself once the angle has dropped below
// the limit.
Kelto_Vector_3 Talmor_Behaviour_Tank_Movement::HalfTurnTarget(const Kelto_Vector_3& xWanted) const
{
    const Kelto_Vector_3 f = Forward();
    const f32 c = TankClampedDot(TankHorizontal(f), TankHorizontal(xWanted));
    if (c < -fTANK_STRAIGHT_COSINE)
        return TankRotateAbout(Up(), Kelto_Maths::ACos(c) * 0.5f, f);
    return xWanted;
}

// Prepares a turn on the spot and has to run before TurnUpdate. The checkpoints lie at 30 and 85
// percent of the angle, 27 and 76.5 degrees for a turn of 90. They are fixed now because the
// forward direction they are measured from changes during the turn.
void Talmor_Behaviour_Tank_Movement::TurnSetUp(const Kelto_Vector_3& xDirection)
{
    const Kelto_Vector_3 f = Forward();
    const f32 fAngle = Kelto_Maths::ACos(TankClampedDot(f, xDirection));
    m_xTurnCheckpoint1 = TankRotateAbout(Up(), 0.3f * fAngle, f);
    m_xTurnCheckpoint2 = TankRotateAbout(Up(), 0.85f * fAngle, f);
    m_iTurnStage = TURN_MOVEMENT_ACCELERATING;
    m_fTurnRate = fTANK_TURN_RATE_MIN;
}

// Speeds the turn up, holds it, then slows it, moving on by at most one stage a call. Being within
// about 18 degrees passes a checkpoint, so a turn of 90 degrees stops speeding up about 9 degrees
// in and starts slowing at about 58.
void Talmor_Behaviour_Tank_Movement::TurnUpdate(f32 fGameStep)
{
    const Kelto_Vector_3 f = Forward();
    switch (m_iTurnStage)
    {
    case TURN_MOVEMENT_ACCELERATING:
        m_fTurnRate = Kelto_Maths::Min(m_fTurnRate + fTANK_TURN_RATE_CHANGE * fGameStep, fTANK_TURN_RATE_MAX);
        if (f.Dot(m_xTurnCheckpoint1) > fTANK_STRAIGHT_COSINE)
            m_iTurnStage = TURN_MOVEMENT_CONSTANT;
        break;
    case TURN_MOVEMENT_CONSTANT:
        if (f.Dot(m_xTurnCheckpoint2) > fTANK_STRAIGHT_COSINE)
            m_iTurnStage = TURN_MOVEMENT_DECCELERATING;
        break;
    default:
        // The rate falls to the minimum and not to zero, so the tank still gets through the rest
        // of the turn.
        m_fTurnRate = Kelto_Maths::Max(m_fTurnRate - fTANK_TURN_RATE_CHANGE * fGameStep, fTANK_TURN_RATE_MIN);
        break;
    }
    m_pxVehicleBrain->SetAngularVelocity(m_xTurnTarget.Dot(Right()) > 0.0f ? m_fTurnRate : -m_fTurnRate);
}

// Besides answering, this picks the next link and leaves it in m_uNextLinkGuid, which
// SetTraversalState makes current when the approach ends. A missing link or node counts as sharp,
// which leads to the slow approach.
bool Talmor_Behaviour_Tank_Movement::IsSharpJunction()
{
    Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    if (!pxLink)
        return true;
    const u32 uEndNode = pxLink->GetEndNodeGuid();
    if (!FindNode(uEndNode))
        return true;
    m_uNextLinkGuid = ChooseLink(uEndNode, &m_uForcedLinkGuid);
    Kelto_ServerNode_Spline* pxNext = FindLink(m_uNextLinkGuid);
    if (!pxNext || !FindNode(pxNext->GetEndNodeGuid()))
        return true;
    // Compares the straight lines between link ends, not the curves. A bend of 30 degrees has a
    // cosine of 0.87 and is sharp; one of 10 degrees has 0.98 and is not.
    const Kelto_Vector_3 xEnd = EndPoint(*pxLink);
    const Kelto_Vector_3 u = TankUnit(xEnd - StartPoint(*pxLink));
    const Kelto_Vector_3 v = TankUnit(EndPoint(*pxNext) - xEnd);
    return u.Dot(v) <= fTANK_STRAIGHT_COSINE;
}

void Talmor_Behaviour_Tank_Movement::LinkFinished()
{
    const Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    const u32 uEndNode = pxLink ? pxLink->GetEndNodeGuid() : uNONE;
    const Kelto_ServerNode_GS2Node* pxEnd = FindNode(uEndNode);
    // The requested stop node, a missing node and a node without links all end the route here.
    if (uEndNode == m_uStopAtNodeGuid || !pxEnd || pxEnd->GetNumberLinks() == 0)
        SetTraversalState(TRAVERSAL_STATE_AT_END);
    else
        SetTraversalState(TRAVERSAL_STATE_AT_NODE);
}

// Asks for the secondary target once one has been seen, otherwise for the main one. rxPosition is
// left untouched when the result is false.
bool Talmor_Behaviour_Tank_Movement::FindThreatTarget(Kelto_Vector_3& rxPosition)
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    Talmor_VehicleDrivingTarget xTarget;
    const bool bFound = m_bSecondaryThreatSeen ? rxWorld.GetSecondaryTarget(*m_pxVehicleBrain, xTarget)
                                               : rxWorld.GetMainTarget(*m_pxVehicleBrain, xTarget);
    if (!bFound || xTarget.m_uGuid == uNONE)
        return false;
    rxPosition = xTarget.m_xPosition;
    return true;
}

void Talmor_Behaviour_Tank_Movement::ThreatCheck()
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    if (m_pxVehicle && !rxWorld.IsThreatReactive(*m_pxVehicle))
        return;
    // While the tank is already reacting only the flags are brought up to date; entering the
    // stopping state again would start the whole reaction over.
    const bool bReacting = m_iTraversalState == TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT ||
                           m_iTraversalState == TRAVERSAL_STATE_TURN_TO_THREAT ||
                           m_iTraversalState == TRAVERSAL_STATE_WAITING;
    Talmor_VehicleDrivingTarget xSecondary;
    if (rxWorld.GetSecondaryTarget(*m_pxVehicleBrain, xSecondary) && xSecondary.m_uGuid != uNONE)
    {
        m_bStopForThreat = xSecondary.m_usClassification == TALMOR_ENTITYCLASS_TANK;
        m_bSecondaryThreatSeen = true;
        if (!bReacting)
        {
            SetTraversalState(TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT);
            // Returning here keeps the main target below from replacing the m_bStopForThreat just
            // set for the secondary one.
            return;
        }
    }
    Talmor_VehicleDrivingTarget xMain;
    if (rxWorld.GetMainTarget(*m_pxVehicleBrain, xMain) && xMain.m_uGuid != uNONE)
    {
        m_bStopForThreat = m_bStopForAnyThreat;
        if (!bReacting)
            SetTraversalState(TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT);
    }
}

// ---------------------------------------------------------------------------
// Every frame

void Talmor_Behaviour_Tank_Movement::PerFrameUpdate(f32 fSeconds)
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    // Looked up again each frame, so the steps do not work with a pointer kept from an earlier
    // one.
    m_pxVehicle = FindVehicle();
    const f32 fGameStep = rxWorld.GetGameFrameTime();
    // The threat check and the pending stop come before the switch, so a state set by either is
    // stepped in this same frame. The pending stop comes later and so overrides a threat.
    ThreatCheck();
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
        if (!FindNode(m_uNodeGuid))
        {
            // The same failure would come back every frame until a node is set, hence the limiter.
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
    case TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION: StepSlowDown(fSeconds); break;
    case TRAVERSAL_STATE_AT_NODE: StepAtNode(fGameStep); break;
    case TRAVERSAL_STATE_WAITING: StepWaiting(); break;
    case TRAVERSAL_STATE_MOVE_TO_DESTINATION: StepMoveToDestination(fSeconds, fGameStep); break;
    case TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT: StepStopToShootThreat(fGameStep); break;
    case TRAVERSAL_STATE_TURN_TO_THREAT: StepTurnToThreat(); break;
    case TRAVERSAL_STATE_TURN_BACK_TO_ROUTE: StepTurnBackToRoute(); break;
    case TRAVERSAL_STATE_STOP: StepStop(fGameStep); break;
    case TRAVERSAL_STATE_AT_END: StepAtEnd(fGameStep); break;
    default: break;
    }
    // Stored after the step as the starting point for the next Advance. It stays put during a
    // pause, when Advance does nothing either.
    if (rxWorld.GetGameTimeScale() > 0.0f)
        m_xLastPosition = VehiclePosition();
    // Before the machine has begun no facing is sent, so the interpolator's first direction of (0,
    // 0, 1) does not turn the tank.
    if (m_iTraversalState != TRAVERSAL_STATE_UNSET)
    {
        Kelto_Vector_3 xFacing;
        m_xInterpolator.Update(xFacing, fGameStep);
        m_pxVehicleBrain->FaceDirection(xFacing, Vesk_Behaviour::s_xDefaultFacingRequest);
    }
    if (m_pxVehicle)
        m_pxVehicle->SetSpeed(m_fSpeed);
}

// Relies on PerFrameUpdate having found the node. The vehicle is placed first, because entering
// TRAVERSAL_STATE_ON_LINK projects its position onto the link to get the distance covered.
void Talmor_Behaviour_Tank_Movement::StepBegin()
{
    Kelto_ServerNode_GS2Node* pxNode = FindNode(m_uNodeGuid);
    const Kelto_Matrix_3x3 xOrientation = pxNode->GetOrientation();
    if (m_pxVehicle)
    {
        m_pxVehicle->SetPosition(pxNode->GetPosition());
        m_pxVehicle->SetOrientation(xOrientation);
    }
    m_xLastPosition = VehiclePosition();
    // Started with no duration, so the facing begins at the node's direction and is not swung
    // there.
    m_xInterpolator.StartInterpolation(TankUnit(xOrientation.GetColumn2()), 0.0f);
    m_xInterpolator.Evaluate();
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    if (pxNode->GetNumberLinks() > 0)
    {
        rxWorld.FireEvent(*pxNode, Kelto_ServerEntity_Node::EVENT_LEFT);
        SetTraversalState(TRAVERSAL_STATE_ON_LINK);
    }
    else
        SetTraversalState(TRAVERSAL_STATE_AT_END);
    rxWorld.FireEvent(*pxNode, Kelto_ServerEntity_Node::EVENT_ENTERED);
    SetMovementMode(MOVEMENT_MODE_STOPPED);
}

void Talmor_Behaviour_Tank_Movement::StepOnLink(f32 t)
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        ApproachMaxSpeed(t);
        Advance(*pxLink);
        Drive(m_xFollowTarget);
        // Tests the follow target and not the tank, so the approach begins while the tank is still
        // short of the end. IsSharpJunction is worked out before the state changes, which leaves
        // m_uNextLinkGuid ready for the exit work.
        if (TankWithin(m_xFollowTarget, EndPoint(*pxLink), 0.5f))
            SetTraversalState(IsSharpJunction() ? TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION
                                                : TRAVERSAL_STATE_MOVE_TO_DESTINATION);
        SteerToTarget();
    }
    SetMovementMode(MOVEMENT_MODE_DRIVING);
}

void Talmor_Behaviour_Tank_Movement::StepSlowDown(f32 t)
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        const Kelto_Vector_3 e = EndPoint(*pxLink);
        Advance(*pxLink);
        // A squared limit, so the tank has arrived at about 0.32 from the end.
        const bool bArrived = TankWithin(VehiclePosition(), e, 0.1f);
        if (bArrived)
            m_fSpeed = 0.0f;
        else
            ApproachMaxSpeed(t);
        const Kelto_Vector_3 g = TankUnit(e - VehiclePosition());
        // When the direction to the end has swung by more than about 154 degrees since the last
        // frame, the tank has gone past the end, and the speed is cut.
        if (g.Dot(m_xDirectionToEnd) < -0.9f)
            m_fSpeed = 0.0f;
        Drive(m_xFollowTarget);
        m_xInterpolator.RotateAtAngularVelocity(g, fTANK_STEER_RATE);
        if (bArrived)
        {
            SendAnim(TALMOR_MSGID_PLAY_STOP_ANIM);
            LinkFinished();
        }
        // Kept for the comparison in the next frame; SetTraversalState supplies the first value.
        m_xDirectionToEnd = g;
    }
    SetMovementMode(MOVEMENT_MODE_DRIVING);
}

void Talmor_Behaviour_Tank_Movement::StepAtNode(f32 fGameStep)
{
    Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    if (!pxLink)
    {
        SetMovementMode(MOVEMENT_MODE_STOPPED);
        Stop();
        return;
    }
    // m_uLinkGuid already names the link that leaves the node, so this aims a little way along the
    // new link.
    const Kelto_Vector_3 w = TankUnit(PointAt(*pxLink, fFOLLOW_AHEAD) - VehiclePosition());
    const Kelto_Vector_3 g = HalfTurnTarget(w);
    // Sets the m_fTurnRate that the interpolator uses next.
    TurnUpdate(fGameStep);
    m_xInterpolator.RotateAtAngularVelocity(g, m_fTurnRate);
    // In an about-turn g is the half-way direction, 81 to 90 degrees off, so the tank cannot set
    // out until it is within about 18 degrees of the real one.
    if (TankWithin(Forward(), g, 0.1f))
        SetTraversalState(TRAVERSAL_STATE_ON_LINK);
    SetMovementMode(MOVEMENT_MODE_TURNING);
    Stop();
}

void Talmor_Behaviour_Tank_Movement::StepWaiting()
{
    Kelto_Vector_3 xTarget;
    // Without a link there is no route to go back to, so the tank goes on waiting even when the
    // target is gone.
    if (!FindThreatTarget(xTarget) && m_uLinkGuid != uNONE)
        SetTraversalState(TRAVERSAL_STATE_TURN_BACK_TO_ROUTE);
    SetMovementMode(MOVEMENT_MODE_STOPPED);
    Stop();
}

void Talmor_Behaviour_Tank_Movement::StepMoveToDestination(f32 t, f32 fGameStep)
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        ApproachMaxSpeed(t);
        Advance(*pxLink);
        const Kelto_Vector_3 e = EndPoint(*pxLink);
        Approach8(fGameStep);
        const Kelto_Vector_3 d = TankUnit(e - VehiclePosition());
        m_pxVehicleBrain->SetMovementVelocity(d * m_fSpeed, Vesk_Behaviour::s_xDefaultFacingRequest);
        m_xInterpolator.RotateAtAngularVelocity(d, fTANK_STEER_RATE);
        // Arrival is at 0.5 from the end. Unlike the slow approach this does not zero m_fSpeed, so
        // the next link begins with the speed reached here.
        if (TankWithin(VehiclePosition(), e, 0.25f))
            LinkFinished();
    }
    SetMovementMode(MOVEMENT_MODE_DRIVING);
}

void Talmor_Behaviour_Tank_Movement::StepStopToShootThreat(f32 fGameStep)
{
    // SetTraversalState has set the deceleration to 10, so a halt from a speed of 15 takes 1.5 of
    // game time.
    m_fSpeed = Kelto_Maths::Max(m_fSpeed - fGameStep * m_fDeceleration, 0.0f);
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        Advance(*pxLink);
        Drive(m_xFollowTarget);
        SteerToTarget();
    }
    // The exact comparison works because Max returns 0.0f itself once the difference falls below
    // zero.
    if (m_fSpeed == 0.0f)
    {
        // The hull is not turned when m_bStopForThreat is unset, or when only the main target is
        // concerned and it is already in view.
        const bool bWait = !m_bStopForThreat ||
                           (!m_bSecondaryThreatSeen &&
                            Talmor_VehicleDriving_World::Get().IsMainTargetInView(*m_pxVehicleBrain));
        SetTraversalState(bWait ? TRAVERSAL_STATE_WAITING : TRAVERSAL_STATE_TURN_TO_THREAT);
    }
    SetMovementMode(MOVEMENT_MODE_STOPPED);
}

void Talmor_Behaviour_Tank_Movement::StepTurnToThreat()
{
    Kelto_Vector_3 xTarget;
    if (!FindThreatTarget(xTarget))
        SetTraversalState(m_uLinkGuid == uNONE ? TRAVERSAL_STATE_WAITING : TRAVERSAL_STATE_TURN_BACK_TO_ROUTE);
    else
    {
        const Kelto_Vector_3 w = TankHorizontal(xTarget - VehiclePosition());
        const Kelto_Vector_3 l = HalfTurnTarget(w);
        m_xInterpolator.RotateAtAngularVelocity(l, fTANK_STEER_RATE);
        // The same rate as the interpolated facing, with the sign taken from the side of the tank
        // on which the target direction lies.
        m_pxVehicleBrain->SetAngularVelocity(l.Dot(Right()) > 0.0f ? fTANK_STEER_RATE : -fTANK_STEER_RATE);
        // Checked against the real direction w and not the half-way l, so an about-turn is not
        // broken off in the middle.
        if (TankHorizontal(Forward()).Dot(w) > fTANK_STRAIGHT_COSINE)
            SetTraversalState(TRAVERSAL_STATE_WAITING);
    }
    SetMovementMode(MOVEMENT_MODE_TURNING);
    Stop();
}

void Talmor_Behaviour_Tank_Movement::StepTurnBackToRoute()
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        // Aims 0.3 past the distance projected on entering the state, so there is a direction to
        // turn to even when the tank stands right on the link.
        const Kelto_Vector_3 w = TankUnit(PointAt(*pxLink, m_fDistanceOnLink + 0.3f) - VehiclePosition());
        const Kelto_Vector_3 m = HalfTurnTarget(w);
        m_pxVehicleBrain->SetAngularVelocity(m.Dot(Right()) > 0.0f ? fTANK_STEER_RATE : -fTANK_STEER_RATE);
        m_xInterpolator.RotateAtAngularVelocity(m, fTANK_STEER_RATE);
        if (TankWithin(Forward(), TankHorizontal(w), 0.1f))
            SetTraversalState(TRAVERSAL_STATE_ON_LINK);
        SetMovementMode(MOVEMENT_MODE_TURNING);
    }
    Stop();
}

void Talmor_Behaviour_Tank_Movement::StepStop(f32 fGameStep)
{
    if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
    {
        // Brakes along the link, then keeps sending zero velocity. This step does not leave the
        // state; a start message or a threat does.
        if (m_fSpeed > 0.0f)
        {
            m_fSpeed = Kelto_Maths::Max(m_fSpeed - fGameStep * m_fDeceleration, 0.0f);
            Advance(*pxLink);
            Drive(m_xFollowTarget);
            SteerToTarget();
        }
        else
            Stop();
    }
    SetMovementMode(MOVEMENT_MODE_STOPPED);
}

void Talmor_Behaviour_Tank_Movement::StepAtEnd(f32 fGameStep)
{
    const Kelto_ServerNode_GS2Node* pxNode = FindNode(m_uNodeGuid);
    if (!pxNode)
        return;
    const Kelto_Vector_3 g = HalfTurnTarget(TankUnit(pxNode->GetOrientation().GetColumn2()));
    TurnUpdate(fGameStep);
    m_xInterpolator.RotateAtAngularVelocity(g, m_fTurnRate);
    // The state stays the same when the turn is done; only the movement mode shows it.
    SetMovementMode(TankWithin(TankHorizontal(Forward()), g, 0.1f) ? MOVEMENT_MODE_STOPPED : MOVEMENT_MODE_TURNING);
    Stop();
    // A tank halted by a stop node goes on from here once m_uStopAtNodeGuid has been set back to
    // uNONE, provided the node has links.
    if (m_uStopAtNodeGuid == uNONE && pxNode->GetNumberLinks() > 0)
        SetTraversalState(TRAVERSAL_STATE_AT_NODE);
}

// ---------------------------------------------------------------------------
// States

void Talmor_Behaviour_Tank_Movement::SetTraversalState(s32 iState)
{
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    const s32 iOld = m_iTraversalState;
    // Leaving either approach state counts as finishing the link, whatever the new state is. The
    // node moves on to the end of the old link and the brain is told, and only then does the link
    // picked by IsSharpJunction become current, since the end node is read through the old one.
    if (iOld == TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION || iOld == TRAVERSAL_STATE_MOVE_TO_DESTINATION)
    {
        if (Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid))
        {
            m_uNodeGuid = pxLink->GetEndNodeGuid();
            m_pxVehicleBrain->SetStartNodeGUID(m_uNodeGuid);
            rxWorld.FireEvent(*pxLink, Kelto_ServerEntity_Node::EVENT_LEFT);
        }
        m_uLinkGuid = m_uNextLinkGuid;
    }
    else if (iOld == TRAVERSAL_STATE_AT_NODE)
    {
        const Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
        FireNodeEvent(pxLink ? pxLink->GetStartNodeGuid() : m_uNodeGuid, Kelto_ServerEntity_Node::EVENT_LEFT);
    }

    m_iTraversalState = iState;
    // Looked up after the exit work, so on arrival at a node this is already the next link.
    Kelto_ServerNode_Spline* pxLink = FindLink(m_uLinkGuid);
    switch (iState)
    {
    case TRAVERSAL_STATE_UNSET:
    case TRAVERSAL_STATE_BEGIN: m_uLinkGuid = ChooseLink(m_uNodeGuid, &m_uForcedLinkGuid); break;
    case TRAVERSAL_STATE_ON_LINK:
        if (m_uLinkGuid != uNONE)
        {
            SendAnim(TALMOR_MSGID_PLAY_START_ANIM);
            if (pxLink)
            {
                rxWorld.FireEvent(*pxLink, Kelto_ServerEntity_Node::EVENT_ENTERED);
                // Measured afresh from the tank's position, since the state is entered from a
                // node, after a stop and after a threat alike.
                m_fDistanceOnLink = ProjectedDistance(*pxLink, VehiclePosition());
            }
        }
        break;
    case TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION:
        if (pxLink)
        {
            Advance(*pxLink);
            m_fDeceleration = m_fSpeed * m_fSpeed * (Length(*pxLink) - m_fDistanceOnLink) / 30.0f;
            m_xDirectionToEnd = TankUnit(EndPoint(*pxLink) - VehiclePosition());
        }
        m_bSpareFlag = false;
        break;
    case TRAVERSAL_STATE_AT_NODE:
        // The next link starts at zero, and with the list emptied its events can fire.
        m_fDistanceOnLink = 0.0f;
        m_auFiredEvents.clear();
        if (pxLink)
        {
            FireNodeEvent(pxLink->GetStartNodeGuid(), Kelto_ServerEntity_Node::EVENT_ENTERED);
            m_xTurnTarget = TankUnit(PointAt(*pxLink, fFOLLOW_AHEAD) - VehiclePosition());
            TurnSetUp(m_xTurnTarget);
            Stop();
        }
        break;
    case TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT:
    case TRAVERSAL_STATE_STOP:
        if (pxLink)
            Advance(*pxLink);
        m_fDeceleration = 10.0f;
        break;
    case TRAVERSAL_STATE_TURN_TO_THREAT: Stop(); break;
    case TRAVERSAL_STATE_TURN_BACK_TO_ROUTE:
        if (pxLink)
        {
            m_fDistanceOnLink = ProjectedDistance(*pxLink, VehiclePosition());
            Stop();
        }
        break;
    case TRAVERSAL_STATE_AT_END:
        m_fDistanceOnLink = 0.0f;
        m_auFiredEvents.clear();
        if (Kelto_ServerNode_GS2Node* pxNode = FindNode(m_uNodeGuid))
        {
            m_xTurnTarget = TankUnit(pxNode->GetOrientation().GetColumn2());
            TurnSetUp(m_xTurnTarget);
            Stop();
            rxWorld.FireEvent(*pxNode, Kelto_ServerEntity_Node::EVENT_ENTERED);
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Saved state

void Talmor_Behaviour_Tank_Movement::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes first, ahead of the base class data, so the reader knows which of the last
    // fields to expect. The order of the fields below has to match ReadFromChunkStream.
    xStream << static_cast<s32>(uSAVE_VERSION);
    Vesk_Behaviour::WriteToChunkStream(xStream);
    xStream << m_uNodeGuid << static_cast<u32>(m_iTraversalState) << m_uLinkGuid << m_fSpareFloat << m_fDistanceOnLink
            << m_xFollowTarget << m_fSpeed << m_fDeceleration << m_uNextLinkGuid << m_fTurnRate << m_xTurnCheckpoint1
            << m_xTurnCheckpoint2 << static_cast<u32>(m_iTurnStage) << m_xTurnTarget << m_bStopForThreat
            << m_xSpareVector << m_bSpareFlag << m_fMaxSpeed << m_bSecondaryThreatSeen << m_xDirectionToEnd
            << m_uStopAtNodeGuid;
    // Stands in for the interpolator, which is not saved; the reader starts a new one from this
    // direction.
    xStream << Forward();
    WriteFiredEvents(xStream, m_auFiredEvents);
    xStream << m_fAcceleration << m_uForcedLinkGuid << m_bCanStop << m_bStopPending << m_xLastPosition;
}

bool Talmor_Behaviour_Tank_Movement::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_Behaviour::ReadFromChunkStream(xStream))
        return false;
    bool bWhole = true;
    if (uVersion <= uSAVE_VERSION)
    {
        u32 uState = 0;
        u32 uTurnStage = 0;
        xStream >> m_uNodeGuid >> uState >> m_uLinkGuid >> m_fSpareFloat >> m_fDistanceOnLink >> m_xFollowTarget >>
            m_fSpeed >> m_fDeceleration >> m_uNextLinkGuid >> m_fTurnRate >> m_xTurnCheckpoint1 >> m_xTurnCheckpoint2 >>
            uTurnStage >> m_xTurnTarget >> m_bStopForThreat >> m_xSpareVector >> m_bSpareFlag >> m_fMaxSpeed >>
            m_bSecondaryThreatSeen >> m_xDirectionToEnd >> m_uStopAtNodeGuid;
        // Set directly and not through SetTraversalState, whose entry work would fire events, send
        // animations and overwrite distances that have just been read.
        m_iTraversalState = static_cast<s32>(uState);
        m_iTurnStage = static_cast<s32>(uTurnStage);
        Kelto_Vector_3 xForward;
        xStream >> xForward;
        m_xInterpolator.StartInterpolation(xForward, 0.0f);
        m_xInterpolator.Evaluate();
        Kelto_Vector_3 xFacing;
        m_xInterpolator.Update(xFacing, Talmor_VehicleDriving_World::Get().GetGameFrameTime());
        bWhole = ReadFiredEvents(xStream, m_auFiredEvents, "Talmor_Behaviour_Tank_Movement");
        if (bWhole)
        {
            // Fields added later stand at the end, each behind its version. A version 3 save
            // supplies the acceleration and the forced link, while the stop flags and
            // m_xLastPosition keep the values they had.
            if (uVersion >= 2)
                xStream >> m_fAcceleration;
            if (uVersion >= 3)
                xStream >> m_uForcedLinkGuid;
            if (uVersion >= 4)
                xStream >> m_bCanStop >> m_bStopPending;
            if (uVersion >= 5)
                xStream >> m_xLastPosition;
        }
    }
    m_pxVehicle = FindVehicle();
    return bWhole;
}
