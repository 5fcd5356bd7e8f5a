#ifndef TALMOR_MOVES_CREW_H
#define TALMOR_MOVES_CREW_H

// The moves of soldiers who ride in vehicles: passengers sitting (and leaning with the vehicle) and the
// three ways out of a seat, the tank commander's hatch cycle, and the deaths played in a seat. The
// passenger and commander moves hand over to each other through the chains the actor registers; none of
// the crew moves but the dismounts moves the body.

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"

class Kelto_Animation;
class Talmor_ClientEntity_Vehicle;

// The record the server vehicle starts the passenger idle with: 20 bytes.
struct Talmor_MoveStartData_Passenger : public Kelto_Message_MoveStart
{
    static constexpr u32 uSIZE = 20;
    static constexpr u32 uOFFSET_SEAT_ANIMATION = 8;
    static constexpr u32 uOFFSET_VEHICLE_GUID = 12;
    static constexpr u32 uOFFSET_REAR_TRUCK_SEAT = 16;

    u32 m_uSeatAnimationHash = 0;
    u32 m_uVehicleGuid = 0;
    bool m_bRearTruckSeat = false;

    // False (nothing read) when fewer than 20 bytes are given.
    bool Read(const void* pData, u32 uSize);
    void Write(u8* pucData) const;
};

// The passengers' shared steps.
class Talmor_Move_VehiclePassenger : public Talmor_Move
{
public:
    // The actor's dismount values, by their place in its replicated list.
    enum : u32
    {
        DISMOUNT_STAND = 0,
        DISMOUNT_WALK = 1,
        DISMOUNT_JUMP = 2,
        DISMOUNT_JUMP_SIDE = 3,
        DISMOUNT_LAND = 5,
        DISMOUNT_WALK_MARKER = 6,
        DISMOUNT_LAND_MARKER = 7,
    };

    Talmor_Move_VehiclePassenger(Kelto_Movement_System* pxMovementSystem, u32 uHash);
    bool ExpectsFollowUpMove() override { return true; }

protected:
    // The vehicle the actor rides; null when it is gone.
    Talmor_ClientEntity_Vehicle* FindVehicle() const;
    // Flinches stopped and IK off for the seat's pose; IK on again.
    void RigOff();
    void RigOn();
    // The move's animation set directly, held at its end, in the states group, with a plain anim state.
    void OwnAnimationSetup(u32 uAnimHash);
    // No animation of an earlier start plays in this one.
    void ForgetAnimation();
    void ResetTracks();
    Kelto_MoveData_OrientationInterpolation& OrientationTrack(const Kelto_Matrix_3x3& xFinal, u32 uMode, f32 fDuration);
    Kelto_MoveData_PositionInterpolation& PositionTrack(const Kelto_Vector_3& xFinal, u32 uMode, f32 fDuration);
    bool AnimationReportsTakeWeaponOut();
    // A passenger start record is refused when short, so that it is never read past its end.
    bool RecordIsUsable(const Kelto_Message_MoveStart* pxRequest);
};

class Talmor_Move_VehiclePassengerIdle : public Talmor_Move_VehiclePassenger
{
public:
    static constexpr u32 uOVERLAY_PARAMETER = 0xC0590194;
    static constexpr u32 uOWN_OVERLAY_FLAGS = 0x90005;
    static constexpr u32 uVEHICLE_OVERLAY_FLAGS = 0x9000D;
    static constexpr u32 uOVERLAY_PRIORITY = 1;
    static constexpr u32 uLEAN_PASSENGER_BIT = 1u << 1;
    static constexpr u32 uLEAN_CAR_BIT = 1u << 9;
    static constexpr f32 fLEAN_THRESHOLD = 0.1f;
    static constexpr f32 fLEAN_STEP = 0.01f;

    explicit Talmor_Move_VehiclePassengerIdle(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerIdle"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    bool StartAnimationData() override;
    void UpdateMoveData(f32 fFrameTime) override;
    void Abort() override;
    void Finish() override;

    u32 GetOverlayHash() const { return m_uOverlayHash; }
    bool IsIdlePhaseChosen() const { return m_bIdlePhaseChosen; }
    // One step of the lean overlay's time toward the vehicle's lean.
    static f32 StepLean(f32 fTime, f32 fLean, f32 fTimeScale);

private:
    void UpdateLean();
    // The overlay of that animation, paused half-way; its controller's hash ID, 0 when none was made.
    u32 CreateOverlay(Kelto_Animation& rxAnimation, u32 uAnimHash, u32 uFlags);
    void EndIdle();

    u32 m_uOverlayHash;
    bool m_bIdlePhaseChosen;
};

class Talmor_Move_VehiclePassengerDismount : public Talmor_Move_VehiclePassenger
{
public:
    static constexpr u32 uDRAW_WEAPON_PARAMETER = 0x664CBE53;

    explicit Talmor_Move_VehiclePassengerDismount(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismount"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Finish() override;

    bool GetDrawWeaponAtTag() const { return m_bDrawWeaponAtTag; }

private:
    bool m_bDrawWeaponAtTag;
};

class Talmor_Move_VehiclePassengerDismountStand : public Talmor_Move_VehiclePassenger
{
public:
    explicit Talmor_Move_VehiclePassengerDismountStand(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismountStand"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
};

class Talmor_Move_VehiclePassengerDismountWalk : public Talmor_Move_VehiclePassenger
{
public:
    static constexpr f32 fWALK_SPEED = 1.66f;

    explicit Talmor_Move_VehiclePassengerDismountWalk(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismountWalk"; }
    bool CanStart() override { return true; }
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    bool IsFinished() override;

    const Kelto_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }

private:
    Kelto_Vector_3 m_xTargetPosition;
};

class Talmor_Move_VehiclePassengerDismountJump : public Talmor_Move_VehiclePassenger
{
public:
    explicit Talmor_Move_VehiclePassengerDismountJump(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismountJump"; }
    bool CanStart() override { return true; }
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
};

class Talmor_Move_VehiclePassengerDismountLand : public Talmor_Move_VehiclePassenger
{
public:
    explicit Talmor_Move_VehiclePassengerDismountLand(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismountLand"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Finish() override;

protected:
    Talmor_Move_VehiclePassengerDismountLand(Kelto_Movement_System* pxMovementSystem, u32 uHash);
    // The landing's shared start; the side landing has neither the vehicle nor the marker's track.
    bool StartLanding(const Kelto_Message_MoveStart* pxRequest, bool bFromVehicle);
};

class Talmor_Move_VehiclePassengerDismountLandSide : public Talmor_Move_VehiclePassengerDismountLand
{
public:
    explicit Talmor_Move_VehiclePassengerDismountLandSide(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismountLandSide"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_VehiclePassengerDismountJumpSide : public Talmor_Move_VehiclePassenger
{
public:
    explicit Talmor_Move_VehiclePassengerDismountJumpSide(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehiclePassengerDismountJumpSide"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
};

// ---------------------------------------------------------------------------
// The tank commander's hatch cycle: idle inside, emerge, stand out of the hatch, go back in.

class Talmor_Move_TankCommander : public Talmor_Move
{
public:
    // The actor's commander animations, by their place in its list.
    enum Stage : u32
    {
        STAGE_IDLE = 0,
        STAGE_EMERGE = 1,
        STAGE_EMERGED_IDLE = 2,
        STAGE_UNEMERGE = 3,
    };

    Talmor_Move_TankCommander(Kelto_Movement_System* pxMovementSystem, u32 uHash, Stage eStage);
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
    bool ExpectsFollowUpMove() override { return true; }

private:
    Stage m_eStage;
};

class Talmor_Move_TankCommanderIdle : public Talmor_Move_TankCommander
{
public:
    explicit Talmor_Move_TankCommanderIdle(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_TankCommanderIdle"; }
};

class Talmor_Move_TankCommanderEmerge : public Talmor_Move_TankCommander
{
public:
    explicit Talmor_Move_TankCommanderEmerge(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_TankCommanderEmerge"; }
};

class Talmor_Move_TankCommanderEmergedIdle : public Talmor_Move_TankCommander
{
public:
    explicit Talmor_Move_TankCommanderEmergedIdle(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_TankCommanderEmergedIdle"; }
};

class Talmor_Move_TankCommanderUnemerge : public Talmor_Move_TankCommander
{
public:
    explicit Talmor_Move_TankCommanderUnemerge(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_TankCommanderUnemerge"; }
};

// ---------------------------------------------------------------------------
// Deaths in a vehicle seat. The start record is the common 60 bytes followed by the death animation at 60
// (64 bytes), and for the plain death the idle that follows it at 64 (68 bytes).

class Talmor_Move_VehicleDeathBase : public Talmor_Move
{
public:
    static constexpr u32 uOFFSET_ANIMATION = 60;
    static constexpr u32 uOFFSET_IDLE_ANIMATION = 64;

    Talmor_Move_VehicleDeathBase(Kelto_Movement_System* pxMovementSystem, u32 uHash, u32 uRecordSize,
                                 f32 fTweenIn);
    bool ExpectsFollowUpMove() override { return true; }

protected:
    // The death's start with the animation it plays (0: none); bRead: a record came with it.
    bool StartDeath(const Kelto_Message_MoveStart* pxRequest, u32 uAnimHash);
    // The start record's words: false when the record is too short to hold them (reported), and
    // bHasRecord false when no record came at all.
    bool ReadWords(const Kelto_Message_MoveStart* pxRequest, bool& rbHasRecord, u32& ruAnimation, u32& ruIdle);

    u32 m_uRecordSize;
    f32 m_fTweenIn;
};

class Talmor_Move_VehicleDeathIdle : public Talmor_Move_VehicleDeathBase
{
public:
    explicit Talmor_Move_VehicleDeathIdle(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehicleDeathIdle"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;

    u32 GetIdleAnimationHash() const { return m_uIdleAnimationHash; }
    void SetIdleAnimationHash(u32 uHash) { m_uIdleAnimationHash = uHash; }

private:
    u32 m_uIdleAnimationHash;
};

class Talmor_Move_VehicleDeath : public Talmor_Move_VehicleDeathBase
{
public:
    explicit Talmor_Move_VehicleDeath(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehicleDeath"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    // The held death animation is left to the idle that follows.
    void Finish() override {}
};

class Talmor_Move_VehicleDeathIdleFromCheckPoint : public Talmor_Move_VehicleDeathBase
{
public:
    explicit Talmor_Move_VehicleDeathIdleFromCheckPoint(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehicleDeathIdleFromCheckPoint"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_VehicleDeathSpecial : public Talmor_Move_VehicleDeathBase
{
public:
    explicit Talmor_Move_VehicleDeathSpecial(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_VehicleDeathSpecial"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
    bool ExpectsFollowUpMove() override { return false; }
};

#endif
