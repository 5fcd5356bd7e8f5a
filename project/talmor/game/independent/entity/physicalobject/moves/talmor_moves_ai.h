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

#endif
