#ifndef TALMOR_BEHAVIOUR_TANK_MOVEMENT_H
#define TALMOR_BEHAVIOUR_TANK_MOVEMENT_H

// The tank's drive over the level's game-scene network: from node to node along spline links,
// choosing (or being told) the link at each node, turning on the spot where the next link leaves
// at an angle, and stopping to turn its hull to face the threats its knowledge reports. Level
// logic starts, stops and slows it and names the node it is to stop at.

#include <vector>

#include "kelto/independent/core/maths/kelto_interpolator.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

class Kelto_ServerNode_Spline;
class Talmor_Brain_Vehicle;
class Talmor_ServerEntity_Vehicle;

class Talmor_Behaviour_Tank_Movement : public Vesk_Behaviour
{
public:
    static constexpr u32 uSAVE_VERSION = 5;
    static constexpr u32 uBP_MAX_SPEED = 0xF47E3E41;
    static constexpr u32 uBP_ACCELERATION = 0xF0115480;

    // Saved values.
    enum TraversalState : s32
    {
        TRAVERSAL_STATE_UNSET = 0,
        TRAVERSAL_STATE_BEGIN = 1,
        TRAVERSAL_STATE_ON_LINK = 2,
        TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION = 3,
        TRAVERSAL_STATE_AT_NODE = 4,
        TRAVERSAL_STATE_WAITING = 5,
        TRAVERSAL_STATE_MOVE_TO_DESTINATION = 6,
        TRAVERSAL_STATE_STOP_TO_SHOOT_THREAT = 7,
        TRAVERSAL_STATE_TURN_TO_THREAT = 8,
        TRAVERSAL_STATE_TURN_BACK_TO_ROUTE = 9,
        TRAVERSAL_STATE_STOP = 10,
        TRAVERSAL_STATE_AT_END = 11,
    };
    enum TurnStage : s32
    {
        TURN_MOVEMENT_ACCELERATING = 0,
        TURN_MOVEMENT_CONSTANT = 1,
        TURN_MOVEMENT_DECCELERATING = 2,
    };
    enum : s32
    {
        MOVEMENT_MODE_STOPPED = 0,
        MOVEMENT_MODE_TURNING = 1,
        MOVEMENT_MODE_DRIVING = 4,
    };

    explicit Talmor_Behaviour_Tank_Movement(Talmor_Brain_Vehicle* pxBrain);
    ~Talmor_Behaviour_Tank_Movement() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "Talmor_Behaviour_Tank_Movement"; }
    bool Activate() override;
    bool OnStop() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void PerFrameUpdate(f32 fSeconds) override;

    // Set by the vehicle movement action that makes the behaviour; not saved.
    void SetStopForAnyThreat(bool b) { m_bStopForAnyThreat = b; }
    bool GetStopForAnyThreat() const { return m_bStopForAnyThreat; }

    s32 GetTraversalState() const { return m_iTraversalState; }
    // Enters the state with its entry steps.
    void SetTraversalState(s32 iState);
    u32 GetNodeGuid() const { return m_uNodeGuid; }
    u32 GetLinkGuid() const { return m_uLinkGuid; }
    u32 GetNextLinkGuid() const { return m_uNextLinkGuid; }
    u32 GetForcedLinkGuid() const { return m_uForcedLinkGuid; }
    u32 GetStopAtNodeGuid() const { return m_uStopAtNodeGuid; }
    f32 GetSpeed() const { return m_fSpeed; }
    f32 GetMaxSpeed() const { return m_fMaxSpeed; }
    f32 GetAcceleration() const { return m_fAcceleration; }
    f32 GetDistanceOnLink() const { return m_fDistanceOnLink; }
    f32 GetTurnRate() const { return m_fTurnRate; }
    s32 GetTurnStage() const { return m_iTurnStage; }
    const Kelto_Vector_3& GetTurnTarget() const { return m_xTurnTarget; }
    const Kelto_Vector_3& GetFollowTarget() const { return m_xFollowTarget; }
    bool GetStopForThreat() const { return m_bStopForThreat; }
    bool GetSecondaryThreatSeen() const { return m_bSecondaryThreatSeen; }
    bool CanStop() const { return m_bCanStop; }
    bool IsStopPending() const { return m_bStopPending; }
    const std::vector<u32>& GetFiredEvents() const { return m_auFiredEvents; }
    const Kelto_Vector_3& GetFacing() { return m_xInterpolator.GetCurrent(); }

    // The direction a turn aims at for a wanted direction: one behind the tank (cosine below
    // -0.95) is turned half-way first, so that the turn takes a known side.
    Kelto_Vector_3 HalfTurnTarget(const Kelto_Vector_3& xWanted) const;

private:
    Talmor_ServerEntity_Vehicle* FindVehicle() const;
    Kelto_Vector_3 VehiclePosition() const;
    Kelto_Vector_3 Forward() const;
    Kelto_Vector_3 Up() const;
    Kelto_Vector_3 Right() const;

    void ThreatCheck();
    bool FindThreatTarget(Kelto_Vector_3& rxPosition);
    void Advance(Kelto_ServerNode_Spline& rxLink);
    void ApproachMaxSpeed(f32 t);
    void Approach8(f32 fGameStep);
    void Drive(const Kelto_Vector_3& xTowards);
    void SteerToTarget();
    void Stop();
    void TurnSetUp(const Kelto_Vector_3& xDirection);
    void TurnUpdate(f32 fGameStep);
    bool IsSharpJunction();
    void LinkFinished();
    void SendAnim(u16 usMessageID);
    void SetMovementMode(s32 iMode);

    void StepBegin();
    void StepOnLink(f32 t);
    void StepSlowDown(f32 t);
    void StepAtNode(f32 fGameStep);
    void StepWaiting();
    void StepMoveToDestination(f32 t, f32 fGameStep);
    void StepStopToShootThreat(f32 fGameStep);
    void StepTurnToThreat();
    void StepTurnBackToRoute();
    void StepStop(f32 fGameStep);
    void StepAtEnd(f32 fGameStep);

    Talmor_ServerEntity_Vehicle* m_pxVehicle;
    Talmor_Brain_Vehicle* m_pxVehicleBrain;
    u32 m_uNodeGuid;
    s32 m_iTraversalState;
    u32 m_uLinkGuid;
    f32 m_fSpareFloat;
    f32 m_fDistanceOnLink;
    Kelto_Vector_3 m_xFollowTarget;
    f32 m_fSpeed;
    f32 m_fDeceleration;
    Kelto_DirectionInterpolator m_xInterpolator;
    u32 m_uNextLinkGuid;
    f32 m_fTurnRate;
    Kelto_Vector_3 m_xTurnCheckpoint1;
    Kelto_Vector_3 m_xTurnCheckpoint2;
    s32 m_iTurnStage;
    Kelto_Vector_3 m_xTurnTarget;
    bool m_bStopForThreat;
    Kelto_Vector_3 m_xSpareVector;
    bool m_bSpareFlag;
    f32 m_fMaxSpeed;
    bool m_bSecondaryThreatSeen;
    Kelto_Vector_3 m_xDirectionToEnd;
    Kelto_Vector_3 m_xLastPosition;
    std::vector<u32> m_auFiredEvents;
    u32 m_uStopAtNodeGuid;
    bool m_bStopForAnyThreat;
    f32 m_fAcceleration;
    u32 m_uForcedLinkGuid;
    bool m_bCanStop;
    bool m_bStopPending;
};

#endif
