#ifndef TALMOR_MOVES_COVER_H
#define TALMOR_MOVES_COVER_H

// The moves that carry a soldier into cover, along it round a corner, to its end, out over or
// round it and away from it. Each reads the common 60-byte start record the cover logic sends:
// the place and facing to reach, an auxiliary vector and an animation key. While they play they
// impose the actor's cover movement states (9 entering, 11 or a side once in, 3 to 6 emerging,
// 7 and 8 leaving).

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"

class Talmor_Move_EnterCover : public Talmor_Move
{
public:
    static constexpr u32 uKIND_ENTER = 4;
    static constexpr u32 uKIND_FROM_EMERGE = 14;

    explicit Talmor_Move_EnterCover(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_EnterCover"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Finish() override;
    // Imposed only while the actor is still getting into cover.
    u32 GetMovementState() const override;
    bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory) override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor) override;

    // The state the move has reached, also once it no longer imposes it.
    u32 GetCoverState() const { return m_eMovementState; }
};

class Talmor_Move_ExitCover : public Talmor_Move
{
public:
    static constexpr f32 fSECOND_HALF_PROGRESS = 0.325f;

    explicit Talmor_Move_ExitCover(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ExitCover"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Finish() override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor) override;
};

// Slides the actor along the wall to the corner point and on along the new wall; it places the
// body itself, frame by frame, rather than through a position track.
class Talmor_Move_Cover_CornerTurn : public Talmor_Move
{
public:
    static constexpr f32 fSPEED = 1.767f;
    static constexpr f32 fSPEED_PERPENDICULAR = 1.0f;
    static constexpr f32 fPERPENDICULAR_DOT = 0.1f;

    explicit Talmor_Move_Cover_CornerTurn(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Cover_CornerTurn"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    bool IsFinished() override;
    bool GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory) override;

    const Kelto_Vector_3& GetTravelDirection() const { return m_xTravelDirection; }
    const Kelto_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }
    f32 GetSpeed() const { return m_fSpeed; }
    u32 GetSpeedCategory() const { return m_uSpeedCategory; }
    bool IsPastCorner() const { return m_bPastCorner; }

private:
    void Step(f32 fFrameTime);

    Kelto_Vector_3 m_xTravelDirection;
    Kelto_Vector_3 m_xStartPosition;
    Kelto_Vector_3 m_xTargetPosition;
    f32 m_fSpeed;
    u32 m_uSpeedCategory;
    bool m_bPastCorner;
};

// Carries the actor the last stretch to the end of its cover, playing as much of the stop
// animation as that stretch is long.
class Talmor_Move_Cover_StopAtEnd : public Talmor_Move
{
public:
    // The stretch the whole animation covers (metres).
    static constexpr f32 fREFERENCE_DISTANCE = 1.0f;

    explicit Talmor_Move_Cover_StopAtEnd(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Cover_StopAtEnd"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_CoverEmerge : public Talmor_Move
{
public:
    static constexpr f32 fEMERGED_PROGRESS = 0.275f;

    explicit Talmor_Move_CoverEmerge(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_CoverEmerge"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    bool ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor) override;

    u32 GetAimMode() const { return m_uAimMode; }

private:
    bool m_bFromSide1;
    bool m_bFromSide2;
};

#endif
