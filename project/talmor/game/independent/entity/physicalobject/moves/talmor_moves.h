#ifndef TALMOR_MOVES_H
#define TALMOR_MOVES_H

// The base of every move a soldier plays. On top of the engine move it owns the game's
// animation track (made by the first setter that needs it and kept for every later start) and
// the position and orientation tracks a concrete start builds, imposes a movement state on its
// actor, carries the permissions the actor asks while it plays, lets a breakable move be left on
// strong stick input inside a window its animation marks, and takes the actor's body under
// external control while a position track places it. One object per class per actor, started
// again and again.

#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"

class Kelto_Bounding_Box;

class Kelto_MoveData_OrientationInterpolation;
class Kelto_MoveData_PositionInterpolation;
class Talmor_ClientActor_PhysicsHandler;
class Talmor_ClientEntity_Actor;
struct Talmor_MoveStartData;
struct Kelto_Message_MoveStart;

enum Talmor_MoveFlag : u32
{
    TALMOR_MOVEFLAG_BREAKABLE = 0x1,
    TALMOR_MOVEFLAG_BREAK_WINDOW = 0x2,
    TALMOR_MOVEFLAG_BREAK_REQUESTED = 0x4,
    TALMOR_MOVEFLAG_FORCE_BREAK = 0x8,
    TALMOR_MOVEFLAG_ALLOW_WEAPON = 0x10,
    TALMOR_MOVEFLAG_ALLOW_STANCE_CHANGE = 0x20,
    TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES = 0x40,
    TALMOR_MOVEFLAG_ALLOW_FIDGETS = 0x100,
    TALMOR_MOVEFLAG_KEEP_POSITION = 0x200,
    TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE = 0x400,
    TALMOR_MOVEFLAG_PLACE_BODY_AT_END = 0x800,
};

using Talmor_ContextMove = u32;

// The local player's controls as a move reads them. The dedicated server has no local player,
// so none is installed there and no move breaks out on input.
class Talmor_Move_LocalPlayerInput
{
public:
    virtual ~Talmor_Move_LocalPlayerInput() {}
    virtual bool ControlsActor(u32 uActorGuid) = 0;
    virtual f32 GetMovementInputSquared() = 0;
};

// The local player's camera as the fall and impact moves lower it. The dedicated server has no
// local player, so none is installed there.
class Talmor_Move_LocalPlayerCamera
{
public:
    virtual ~Talmor_Move_LocalPlayerCamera() {}
    virtual void SetVerticalOffset(f32 fOffset) = 0;
};

class Talmor_Move : public Kelto_Move, public Talmor_Move_GameOperations
{
public:
    // Tag bits of a move's animation.
    static constexpr u32 uTAG_EVENT_MASK = 0xF;
    static constexpr u32 uTAG_TAKE_WEAPON_OUT = 0x100;
    static constexpr u32 uTAG_BREAK_WINDOW = 0x8000;
    static constexpr f32 fBREAK_INPUT_SQUARED = 0.81f;
    static constexpr f32 fTWEEN_OUT_NOW = 0.2f;
    // The animation-set blueprints.
    static constexpr u32 uANIMATION_SET_BLUEPRINT_TYPE = 0x29B7D08B;
    static constexpr u32 uDEAD_ANIMATION_SET_BLUEPRINT = 0x3FC08A29;
    static constexpr u32 uMOVE_BLUEPRINT_TYPE = 0x43563E73;
    static constexpr u32 uKEY_BACK_DISTANCE_LESS = 0x175B182A;
    static constexpr u32 uKEY_SIDEWAYS = 0xE0AE400F;
    static constexpr u32 uKEY_BACK_DISTANCE = 0xE33B7BC6;
    static constexpr u32 uKEY_HEIGHT = 0xE7C735C8;
    static constexpr u32 uKEY_DURATION_FACTOR = 0x1FDF5DCF;
    static constexpr u32 uDEFAULT_ANIM_PRIORITY = 0x8000;

    Talmor_Move(Kelto_Movement_System* pxMovementSystem, u32 uHash);
    ~Talmor_Move() override;

    bool IsFinished() override;
    void ReleaseMoveData() override;
    bool CanStart() override { return true; }
    using Kelto_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Abort() override;
    void Finish() override;
    void UpdateMoveData(f32 fFrameTime) override;
    bool StartAnimationData() override;

    virtual bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory);
    const Talmor_Actor_AnimStateData* GetAnimStateEntry() const override;
    u32 GetMovementState() const override { return m_eMovementState; }
    virtual void HandleAnimationTags(u32 uTags);
    virtual bool ExpectsFollowUpMove() { return false; }
    virtual bool ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor);

    // The game operations the movement system and the actor reach the current move by.
    bool GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue) override
    {
        return GetMovementDirection(rxDirection, ruValue);
    }
    Talmor_MoveData* GetMoveData() override { return m_pxAnimationMoveData; }
    void PassAnimationFlags(u32 uFlags) override { HandleAnimationTags(uFlags); }
    u32 GetGameFlags() const override { return m_uMoveFlags; }
    void SetGameFlags(u32 uFlags) override { m_uMoveFlags = uFlags; }
    u32 GetMoveKind() const override { return m_eMoveKind; }
    u32 GetPermissions() const override { return m_uMoveFlags; }
    bool PlaysInStatesGroup() const override;

    // The animation track's setters; each makes the track when the move has none yet.
    void SetAnimHash(u32 uAnimHash);
    void AddAnimFlags(u32 uFlags);
    void ClearAnimFlags(u32 uFlags);
    void SetAnimPriority(u32 uPriority);
    void SetAnimGroupHash(u32 uGroupHash);
    void SetWaitForAnimation(bool bWait);
    void SetHoldAtEnd(bool bHold);
    void SetTween(f32 fTweenIn, f32 fTweenOut, bool bEarly);
    void SetAnimTimeRange(f32 fStart, f32 fEnd);
    void SetPlayInStatesGroup(bool bSet);
    void SetAnimOption3(bool bSet);
    void SetAnimOption4(bool bSet);
    f32 GetAnimLength();

    bool SetAnimationFromAnimationSet(u32 uAnimationKey);
    bool BuildTracksFromMoveBlueprint(const Talmor_MoveStartData* pxStartData);
    void PutWeaponAway();
    void TakeWeaponOut();
    void StopUsingItem();
    // Whether a body touches the actor's collision box just in front of it; the body's handle, -1
    // for none.
    bool IsBlockedAhead(s32& riHandle);
    // The same sweep for a box at a place: 0.01 along the facing, skipping the owner's own body, the
    // static world and the first object grid.
    static bool IsBoxBlockedAhead(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                  const Kelto_Bounding_Box& xBox, s32 iOwnHandle, u16 usFlagsToIgnore,
                                  s32& riHandle);
    void EnableExternalControl();
    void DisableExternalControl();
    void ForceAnimationToEnd();
    void TweenOutAnimationNow(bool bRightAway);

    Talmor_ClientEntity_Actor* GetActor() const;
    Talmor_MoveData_Animation* GetAnimationMoveData() const { return m_pxAnimationMoveData; }
    Kelto_MoveData_PositionInterpolation* GetGamePositionTrack() const { return m_pxPositionInterpolation; }
    Kelto_MoveData_OrientationInterpolation* GetGameOrientationTrack() const { return m_pxOrientationInterpolation; }
    u32 GetExitSpeed() const { return m_uExitSpeed; }
    void SetMoveFlags(u32 uFlags, bool bSet) { m_uMoveFlags = bSet ? (m_uMoveFlags | uFlags) : (m_uMoveFlags & ~uFlags); }

    static void SetLocalPlayerInput(Talmor_Move_LocalPlayerInput* pxInput);
    static Talmor_Move_LocalPlayerInput* GetLocalPlayerInput();
    static void SetLocalPlayerCamera(Talmor_Move_LocalPlayerCamera* pxCamera);
    static Talmor_Move_LocalPlayerCamera* GetLocalPlayerCamera();

protected:
    Talmor_MoveData_Animation& AnimationMoveData(u32 uAnimHash = 0);
    // The handler whose body the move drives: the server actor's when it has a brain.
    Talmor_ClientActor_PhysicsHandler* GetControlledHandler() const;
    // The engine's chained next move that could start now.
    bool HasStartableNextMove();

    Talmor_MoveData_Animation* m_pxAnimationMoveData;
    u32 m_uAimMode;
    Kelto_Vector_3 m_xAimDirection;
    f32 m_fAimLimit;
    Kelto_MoveData_PositionInterpolation* m_pxPositionInterpolation;
    Kelto_MoveData_OrientationInterpolation* m_pxOrientationInterpolation;
    Talmor_ContextMove m_eMoveKind;
    u32 m_eMovementState;
    u32 m_uExitSpeed;
    u32 m_uMoveFlags;
    bool m_bEnsureAnimationFinishesCalled;
};

// Plays one animation chosen by an animation key of the start record, moves the actor along the
// tracks of the move blueprint the record names, puts the weapon away or ends its use for the
// animation and brings it back at the animation's tag or at the end, and holds the actor's IK off
// while it plays.
class Talmor_Generic_Move : public Talmor_Move
{
public:
    static constexpr u32 uMOVEMENT_STATE_FIRST_HALF = 7;
    static constexpr u32 uMOVEMENT_STATE_SECOND_HALF = 8;

    Talmor_Generic_Move(Kelto_Movement_System* pxMovementSystem, u32 uHash);

    const char* GetName() const override { return "Talmor_Generic_Move"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Abort() override;
    void Finish() override;

    bool StartGeneric(const Kelto_Message_MoveStart* pxRequest, bool bKeepMovementState);

protected:
    f32 m_fGenericTweenIn;
    f32 m_fGenericTweenOut;
    bool m_bGenericEarlyTweenOut;
    bool m_bWeaponTakenOut;

private:
    void EndGeneric();
};

// Brings the actor to a requested position and orientation: the move the AI's requests use, and
// the base of the AI cover moves.
class Talmor_GenericMove_With_Pos_And_Ori : public Talmor_Move
{
public:
    static constexpr f32 fPLAYER_WALK_SPEED_STANDING = 2.3f;
    static constexpr f32 fPLAYER_WALK_SPEED_OTHER = 1.5f;
    static constexpr u32 uSTATES_GROUP_CONTROLLER_FLAG = 0x8000000;

    explicit Talmor_GenericMove_With_Pos_And_Ori(Kelto_Movement_System* pxMovementSystem);
    Talmor_GenericMove_With_Pos_And_Ori(Kelto_Movement_System* pxMovementSystem, u32 uHash);

    const char* GetName() const override { return "Talmor_GenericMove_With_Pos_And_Ori"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
    bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory) override;
    bool ExpectsFollowUpMove() override { return true; }
};

// Turns a prone actor on the spot against an edge, sliding it to the start position.
class Talmor_Move_Prone_EdgeTurn : public Talmor_Move
{
public:
    explicit Talmor_Move_Prone_EdgeTurn(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Prone_EdgeTurn"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

// Plays the animation that takes an actor into another stance. The actor's own physics keeps
// placing it (unless a start position asks for a track); the actor counts the new stance as
// reached once the animation is far enough or the move ends.
class Talmor_Move_StanceChange : public Talmor_Move
{
public:
    static constexpr f32 fCOMPLETE_PROGRESS = 0.375f;
    static constexpr f32 fMOVING_ALONG = 0.7f;

    Talmor_Move_StanceChange(Kelto_Movement_System* pxMovementSystem, u32 uHash);
    Kelto_Move* Update() override;
    void Abort() override;
    void Finish() override;
    bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory) override;

    s32 GetVariant() const { return m_iVariant; }
    const Kelto_Vector_3& GetVariantDirection() const { return m_xVariantDirection; }

protected:
    // The stance the move takes the actor from: a player's stance is changed before its move starts.
    u32 GetFromStance(u32 uTargetStance) const;
    // The actor's velocity, normalised (zero when it stands still).
    Kelto_Vector_3 GetVelocityDirection() const;
    bool IsMovingAlong(const Kelto_Vector_3& xReference) const;
    void MarkStanceReached();
    // An AI actor takes its new stance as the move starts.
    void SetAIStance(u32 uStance);
    void ResetVariant();

    s32 m_iVariant;
    Kelto_Vector_3 m_xVariantDirection;
};

class Talmor_Move_ToProne : public Talmor_Move_StanceChange
{
public:
    explicit Talmor_Move_ToProne(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ToProne"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void HandleAnimationTags(u32 uTags) override;
};

class Talmor_Move_ToIncapacitated : public Talmor_Move_StanceChange
{
public:
    explicit Talmor_Move_ToIncapacitated(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ToIncapacitated"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor*) override { return false; }
};

// The player's part of going down: the incapacitated pose and the pistol drawn at its tag.
class Talmor_Move_ToPlayerIncapacitated : public Talmor_Move_StanceChange
{
public:
    static constexpr u32 uTAG_DRAW_WEAPON = 0x1000000;
    static constexpr u32 uWEAPONS_GROUP = 0xD0CDC21C;

    explicit Talmor_Move_ToPlayerIncapacitated(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ToPlayerIncapacitated"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void HandleAnimationTags(u32 uTags) override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor*) override { return false; }
};

class Talmor_Move_ToStand : public Talmor_Move_StanceChange
{
public:
    explicit Talmor_Move_ToStand(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ToStand"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_ToCrouch : public Talmor_Move_StanceChange
{
public:
    explicit Talmor_Move_ToCrouch(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ToCrouch"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor) override;
};

// Blends the animation handler from one locomotion state into another; it reports the facing it
// heads for instead of turning the body itself.
class Talmor_Move_MovementStateTransition : public Talmor_Move
{
public:
    static constexpr u32 uTAG_NO_WEAPON = 0x80000;

    explicit Talmor_Move_MovementStateTransition(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_MovementStateTransition"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void UpdateMoveData(f32 fFrameTime) override;
    bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory) override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor) override;

    const Kelto_Vector_3& GetTargetFacing() const { return m_xTargetFacing; }

private:
    Kelto_Vector_3 m_xTargetFacing;
    s32 m_iSpeedValue;
    s32 m_iStartAimingState;
    s32 m_iStartMoveState;
    bool m_bRemembered;
};

// Animates an actor that has left the ground while its physics body falls; it ends when the actor
// lands, and the impact it chains into plays the landing.
class Talmor_Move_Fall : public Talmor_Move
{
public:
    static constexpr u32 uKIND = 17;
    static constexpr u32 uKEY_FALL = 0x7E6B1855;
    static constexpr u32 uFALL_FROM_COVER_ANIMATION = 0xD4A44EEA;
    static constexpr f32 fDURATION = 2.0f;
    // The camera's vertical offset while the local player falls and before the landing dips it.
    static constexpr f32 fCAMERA_OFFSET = -2.0f;

    explicit Talmor_Move_Fall(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Fall"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void UpdateMoveData(f32 fFrameTime) override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor*) override { return false; }
};

// The landing after a fall, chosen by how far the actor fell.
class Talmor_Move_Impact : public Talmor_Move
{
public:
    static constexpr u32 uKEY_BASE_CROUCHING = 0xF3F71472;
    static constexpr u32 uKEY_BASE_OTHER = 0x675A9406;
    // While the actor's fall damage is still to be taken, no landing plays.
    static constexpr u32 uACTOR_FLAG_FALL_DAMAGE_PENDING = 0x800;

    explicit Talmor_Move_Impact(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Impact"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;

    f32 GetCameraDip() const { return m_fCameraDip; }

private:
    f32 m_fCameraDip;
};

// Climbs onto a high obstacle: the generic move, leaving cover as it goes.
class Talmor_Move_ClimbUp : public Talmor_Generic_Move
{
public:
    explicit Talmor_Move_ClimbUp(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ClimbUp"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

// Mantles onto a low obstacle: the generic move, leaving cover as it goes.
class Talmor_Move_MantleOn : public Talmor_Generic_Move
{
public:
    explicit Talmor_Move_MantleOn(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_MantleOn"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

// Vaults over an obstacle. The body is held out of the physics until the share of the animation
// the move blueprint names, so that it clears the obstacle; a fall ends the vault.
class Talmor_Move_Vault : public Talmor_Generic_Move
{
public:
    static constexpr u32 uKEY_PHYSICS_THRESHOLD = 0x54B0771D;

    explicit Talmor_Move_Vault(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Vault"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Abort() override;
    void Finish() override;

    f32 GetPhysicsThreshold() const { return m_fPhysicsThreshold; }

private:
    f32 m_fPhysicsThreshold;
};

// The one move of a vehicle's own movement system.
class Talmor_Move_Vehicle : public Kelto_Move
{
public:
    explicit Talmor_Move_Vehicle(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Vehicle"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override { return Kelto_Move::Start(pxRequest); }
    void Finish() override { Kelto_Move::Finish(); }
};

#endif
