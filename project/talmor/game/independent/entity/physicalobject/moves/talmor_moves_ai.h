#ifndef TALMOR_MOVES_AI_H
#define TALMOR_MOVES_AI_H

// How AI soldiers take and hold cover. The enter and return moves bring the actor to the cover
// point the AI hands them (the targeted move's start) and hand over to the matching hold move,
// which keeps the cover animation playing until the AI starts another move.

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"

class Talmor_Move_AICover : public Talmor_GenericMove_With_Pos_And_Ori
{
public:
    Talmor_Move_AICover(Kelto_Movement_System* pxMovementSystem, u32 uHash)
        : Talmor_GenericMove_With_Pos_And_Ori(pxMovementSystem, uHash)
    {
    }
    const char* GetName() const override { return "Talmor_Move_AICover"; }
};

class Talmor_Move_AICover_Enter : public Talmor_Move_AICover
{
public:
    explicit Talmor_Move_AICover_Enter(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AICover_Enter"; }
};

class Talmor_Move_AICover_Return : public Talmor_Move_AICover
{
public:
    explicit Talmor_Move_AICover_Return(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AICover_Return"; }
};

class Talmor_Move_AICover_EnterHigh : public Talmor_Move_AICover
{
public:
    explicit Talmor_Move_AICover_EnterHigh(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AICover_EnterHigh"; }
};

class Talmor_Move_AICover_ReturnHigh : public Talmor_Move_AICover
{
public:
    explicit Talmor_Move_AICover_ReturnHigh(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AICover_ReturnHigh"; }
};

// Holds low cover: the animation-set's cover animation, played in the states group until replaced.
class Talmor_Move_AICover_In : public Talmor_Move
{
public:
    static constexpr u32 uBLUEPRINT = 0x2B361DD2;
    static constexpr u32 uANIMATION_KEY = 0x6704B93F;

    explicit Talmor_Move_AICover_In(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AICover_In"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_AICover_InHigh : public Talmor_Move
{
public:
    static constexpr u32 uBLUEPRINT = 0x3B8BB2E4;
    static constexpr u32 uANIMATION_KEY = 0xCA91C3AF;

    explicit Talmor_Move_AICover_InHigh(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AICover_InHigh"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

// Starts a hold move: the aim follows the body, and the animation set's hold animation, when
// there is one, is held in the states group until another move replaces it.
bool Talmor_StartAICoverHold(Talmor_Move& rxMove, u32 uBlueprintHash, u32 uAnimationKey, u32 uMoveState);

// Turns the soldier on the spot by the record's signed angle with the 45, 90 or 180 degree turn
// animation of its weapon's current state; it hands over as soon as its break window opens.
class Talmor_Move_AITurn : public Talmor_Move
{
public:
    static constexpr u32 uSIZE = 64;
    static constexpr u32 uOFFSET_TURN_ANGLE = 60;
    static constexpr f32 fSMALL_TURN_LIMIT = 1.17809725f; // 67.5 degrees
    static constexpr f32 fMEDIUM_TURN_LIMIT = 2.35619449f; // 135 degrees
    static constexpr f32 fTURN_TIME_FACTOR = 0.2f;
    static constexpr u32 uSTATES_CONTROLLER_FLAG = 0x8000000;

    explicit Talmor_Move_AITurn(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_AITurn"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
    bool ExpectsFollowUpMove() override { return true; }
    bool ShouldBreakOut(Talmor_ClientEntity_Actor*) override { return true; }
};

// The reactions play one animation of their animation-set blueprint ("Anim.01", "Anim.02", ...).
// Those of one class share a sequence across every actor, so soldiers reacting in turn do not
// repeat one another until the list is used up.
class Talmor_Move_ShotReaction : public Talmor_Move
{
public:
    static constexpr u32 uBLUEPRINT = 0x76745443;
    explicit Talmor_Move_ShotReaction(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ShotReaction"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_LookAround : public Talmor_Move
{
public:
    static constexpr u32 uBLUEPRINT = 0x1C6A8EE6;
    explicit Talmor_Move_LookAround(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_LookAround"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_ReturnToPassive : public Talmor_Move
{
public:
    static constexpr u32 uBLUEPRINT = 0x1FC497A2;
    explicit Talmor_Move_ReturnToPassive(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ReturnToPassive"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

// Draws afresh each time: pointing is rare enough that repeats do not show.
class Talmor_Move_PointForward : public Talmor_Move
{
public:
    static constexpr u32 uBLUEPRINT = 0x08A30A6F;
    explicit Talmor_Move_PointForward(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_PointForward"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

// Dodges a grenade: away from the threat's side when the record gives its direction, otherwise a
// random dodge that keeps running until a next move replaces it.
class Talmor_Move_GrenadeReaction : public Talmor_Move
{
public:
    static constexpr u32 uSIZE = 72;
    static constexpr u32 uOFFSET_THREAT_DIRECTION = 60;
    static constexpr u32 uBLUEPRINT = 0x5EDE87FD;
    static constexpr u32 uKEY_BEHIND_NEGATIVE = 0x0FF693AB;
    static constexpr u32 uKEY_BEHIND_POSITIVE = 0xEF3242F8;
    static constexpr u32 uKEY_FRONT_NEGATIVE = 0xB033290D;
    static constexpr u32 uKEY_FRONT_POSITIVE = 0x568859D6;

    explicit Talmor_Move_GrenadeReaction(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_GrenadeReaction"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    bool CanBeInterruptedBy(const Kelto_Message_MoveStart* pxRequest) override;
    bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory) override;

    // The directional key for a threat d seen from a body of that orientation.
    static u32 GetDirectionalKey(const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& d);
    const Kelto_Vector_3& GetThreatDirection() const { return m_xThreatDirection; }

private:
    Kelto_Vector_3 m_xThreatDirection;
};

// The animation a reaction class plays next: from the class's shared sequence, or 0 when its
// blueprint or the numbered entry is missing.
u32 Talmor_Moves_PickSharedAnimation(u32 uBlueprintHash);
// Deletes the shared sequences; the next use makes them again with the count of that moment.
void Talmor_Moves_FreeReactionSequences();

#endif
