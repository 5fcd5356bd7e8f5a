#ifndef TALMOR_BEHAVIOUR_TRUCK_MOVEMENT_H
#define TALMOR_BEHAVIOUR_TRUCK_MOVEMENT_H

// The wheeled vehicles' drive over the game-scene network (trucks, armoured cars, passenger
// cars): along spline links from node to node, running on smoothly onto the next link by looking
// ahead along it, creeping to a stop in front of a node it has to stop at, and steering its wheels
// with a movement angle. Only trucks stop for their nearest threat, and only when told to.

#include <vector>

#include "kelto/independent/core/maths/kelto_interpolator.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

class Kelto_ServerNode_Spline;
class Talmor_Brain_Vehicle;
class Talmor_ServerEntity_Vehicle;

class Talmor_Behaviour_Truck_Movement : public Vesk_Behaviour
{
public:
    static constexpr u32 uSAVE_VERSION = 3;
    static constexpr u32 uBP_MAX_SPEED = 0xF47E3E41;
    static constexpr u32 uBP_ACCELERATION = 0xF0115480;

    // Saved values (not the tank's numbering).
    enum TraversalState : s32
    {
        TRAVERSAL_STATE_UNSET = 0,
        TRAVERSAL_STATE_BEGIN = 1,
        TRAVERSAL_STATE_ON_LINK = 2,
        TRAVERSAL_STATE_AT_NODE = 3,
        TRAVERSAL_STATE_MOVE_TO_DESTINATION = 4,
        TRAVERSAL_STATE_WAITING = 5,
        TRAVERSAL_STATE_SLOW_DOWN_FOR_DESTINATION = 6,
        TRAVERSAL_STATE_STOP = 7,
    };
    enum : s32
    {
        MOVEMENT_MODE_STOPPED = 0,
        MOVEMENT_MODE_DRIVING = 4,
    };

    explicit Talmor_Behaviour_Truck_Movement(Talmor_Brain_Vehicle* pxBrain);
    ~Talmor_Behaviour_Truck_Movement() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "Talmor_Behaviour_Truck_Movement"; }
    bool Activate() override;
    bool OnStop() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void PerFrameUpdate(f32 fSeconds) override;

    s32 GetTraversalState() const { return m_iTraversalState; }
    s32 GetPreviousState() const { return m_iPreviousState; }
    // Enters the state with its exit and entry steps.
    void SetTraversalState(s32 iState);
    u32 GetNodeGuid() const { return m_uNodeGuid; }
    u32 GetLinkGuid() const { return m_uLinkGuid; }
    u32 GetNextLinkGuid() const { return m_uNextLinkGuid; }
    u32 GetStopAtNodeGuid() const { return m_uStopAtNodeGuid; }
    f32 GetSpeed() const { return m_fSpeed; }
    f32 GetMaxSpeed() const { return m_fMaxSpeed; }
    f32 GetAcceleration() const { return m_fAcceleration; }
    f32 GetDeceleration() const { return m_fDeceleration; }
    f32 GetDistanceOnLink() const { return m_fDistanceOnLink; }
    f32 GetDistanceOnNextLink() const { return m_fDistanceOnNextLink; }
    f32 GetMovementAngle() const { return m_fMovementAngle; }
    bool IsTargetOnNextLink() const { return m_bTargetOnNextLink; }
    bool IsCreeping() const { return m_bCreeping; }
    bool IsStoppedByMessage() const { return m_bStoppedByMessage; }
    const Kelto_Vector_3& GetFollowTarget() const { return m_xFollowTarget; }
    bool CanStop() const { return m_bCanStop; }
    bool IsStopPending() const { return m_bStopPending; }
    const std::vector<u32>& GetFiredEvents() const { return m_auFiredEvents; }
    const Kelto_Vector_3& GetFacing() { return m_xInterpolator.GetCurrent(); }

private:
    Talmor_ServerEntity_Vehicle* FindVehicle() const;
    Kelto_Vector_3 VehiclePosition() const;
    Kelto_Vector_3 Forward() const;
    // The game time scale where it divides: never below 0.001, as while paused.
    f32 SafeTimeScale() const;

    bool ThreatCheck();
    void Advance(Kelto_ServerNode_Spline& rxLink);
    void ApproachMaxSpeed(f32 t);
    void DriveTowards(const Kelto_Vector_3& xPoint);
    void TurnTowards(const Kelto_Vector_3& xDirection);
    void Stop();
    bool ShouldSlowDown();
    void UpdateSteering();
    void SendAnim(u16 usMessageID);
    void SetMovementMode(s32 iMode);

    void StepBegin();
    void StepOnLink(f32 t);
    void StepMoveToDestination(f32 t);
    void StepSlowDown(f32 t);
    void StepStop(f32 t);
    void StepAtNode();

    Talmor_ServerEntity_Vehicle* m_pxVehicle;
    Talmor_Brain_Vehicle* m_pxVehicleBrain;
    s32 m_iTraversalState;
    u32 m_uNodeGuid;
    u32 m_uLinkGuid;
    f32 m_fMaxSpeed;
    f32 m_fSpeed;
    f32 m_fDistanceOnLink;
    f32 m_fDeceleration;
    bool m_bCreeping;
    Kelto_DirectionInterpolator m_xInterpolator;
    Kelto_Vector_3 m_xFollowTarget;
    u32 m_uNextLinkGuid;
    f32 m_fMovementAngle;
    bool m_bTargetOnNextLink;
    f32 m_fDistanceOnNextLink;
    s32 m_iPreviousState;
    u32 m_uSpareWord;
    bool m_bStoppedByMessage;
    Kelto_Vector_3 m_xLastPosition;
    bool m_bStopAnimSent;
    u32 m_uStopAtNodeGuid;
    f32 m_fAcceleration;
    bool m_bCanStop;
    bool m_bStopPending;
    std::vector<u32> m_auFiredEvents;
};

#endif
