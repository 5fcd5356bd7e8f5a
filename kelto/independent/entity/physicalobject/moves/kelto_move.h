#ifndef KELTO_MOVE_H
#define KELTO_MOVE_H

// One scripted motion of a physical object (an animation, a turn, a path, or
// any of them together) run by the object's movement system until it finishes,
// is aborted or hands over to one of its next moves. The base holds the state
// machine, the next moves, the three optional tracks and the per-frame step
// that turns the tracks into the movement system's position, velocity and
// orientation; derived moves build their tracks in Start and decide when they
// may start, be interrupted or are finished.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/maths/kelto_quat.h"

class Kelto_Message;
class Kelto_Movement_System;
class Kelto_MoveData_Animation;
class Kelto_MoveData_OrientationInterpolation;
class Kelto_MoveData_PositionInterpolation;
struct Kelto_Message_MoveStart;

enum Kelto_MoveFlag : u32
{
    KELTO_MOVEFLAG_ENDED = 1u << 0,
    KELTO_MOVEFLAG_NOT_UPRIGHT = 1u << 1,
    KELTO_MOVEFLAG_ALWAYS_CHECK_NEXT = 1u << 2,
    KELTO_MOVEFLAG_LOOPING = 1u << 3,
    KELTO_MOVEFLAG_NO_START_MESSAGE = 1u << 6,
    KELTO_MOVEFLAG_NO_ABORT_MESSAGE = 1u << 7,
    KELTO_MOVEFLAG_NO_FINISHED_MESSAGE = 1u << 8,
};

class Kelto_Move
{
public:
    // Orientation control: 1 the owner reports the movement system's orientation.
    static const u32 uORIENTATION_CONTROL_SHIFT = 9;
    // Position control: 1 velocity only, 2 the owner reports the system's position and velocity.
    static const u32 uPOSITION_CONTROL_SHIFT = 13;

    Kelto_Move(Kelto_Movement_System* pxMovementSystem, u32 uHash);
    virtual ~Kelto_Move();

    Kelto_Move(const Kelto_Move&) = delete;
    Kelto_Move& operator=(const Kelto_Move&) = delete;

    virtual bool IsFinished();
    virtual bool CanBeInterruptedBy(const Kelto_Message_MoveStart* pxRequest);
    virtual bool CanStart(const Kelto_Message_MoveStart* pxRequest);
    virtual const char* GetName() const { return "<UNKNOWN MOVE>"; }
    virtual void ReleaseMoveData();
    virtual bool CanStart() { return CanStart(nullptr); }
    virtual bool Start(const Kelto_Message_MoveStart* pxRequest);
    virtual Kelto_Move* Update();
    virtual void RenderDebugInfo();
    virtual void Abort();
    virtual void Finish();
    virtual void SendStartMessage();
    virtual Kelto_Message* CreateStartMessage();
    virtual void FillStartMessage(Kelto_Message* pxMessage);
    virtual void StartMoveData();
    virtual void UpdateMoveData(f32 fFrameTime);
    virtual bool UpdatePositionInterpolation(f32 fFrameTime, Kelto_AVector3& rxPosition);
    virtual bool UpdateOrientationInterpolation(f32 fFrameTime, Kelto_Quat& rxOrientation);
    virtual bool CalculateVelocity(f32 fFrameTime, Kelto_AVector3& rxVelocity);
    virtual bool IsInterruptible() { return false; }
    virtual bool StartAnimationData();
    virtual bool UpdateAnimationData(f32 fFrameTime);
    virtual void OnAnimationDataStopped();
    virtual void OnOrientationInterpolationStopped();
    virtual void OnPositionInterpolationStopped();

    u32 GetHash() const { return m_uHash; }
    Kelto_Movement_System* GetMovementSystem() const { return m_pxMovementSystem; }
    Kelto_Move* GetPreviousMove() const { return m_pxPreviousMove; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetStartFrame() const { return m_uStartFrame; }
    bool HasFlags(u32 uFlags) const { return (m_uFlags & uFlags) != 0; }
    void SetFlags(u32 uFlags, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlags) : (m_uFlags & ~uFlags); }

    // Attaches the animation track; with pxHintAxis, also works out the axis its root turns about.
    void SetAnimationData(Kelto_MoveData_Animation* pxData, Kelto_AVector3* pxHintAxis = nullptr);
    void SetOrientationInterpolationData(Kelto_MoveData_OrientationInterpolation* pxData);
    void SetPositionInterpolationData(Kelto_MoveData_PositionInterpolation* pxData);
    Kelto_MoveData_Animation* GetAnimationData() const { return m_pxAnimationData; }
    Kelto_MoveData_OrientationInterpolation* GetOrientationInterpolationData() const
    {
        return m_pxOrientationInterpolationData;
    }
    Kelto_MoveData_PositionInterpolation* GetPositionInterpolationData() const { return m_pxPositionInterpolationData; }

    void SetOrientationControl(u32 uMode);
    void SetPositionControl(u32 uMode);
    u32 GetOrientationControl() const { return (m_uFlags >> uORIENTATION_CONTROL_SHIFT) & 0xFu; }
    u32 GetPositionControl() const { return (m_uFlags >> uPOSITION_CONTROL_SHIFT) & 0xFu; }
    void SetNotUpright(bool bSet) { SetFlags(KELTO_MOVEFLAG_NOT_UPRIGHT, bSet); }
    bool IsNotUpright() const { return HasFlags(KELTO_MOVEFLAG_NOT_UPRIGHT); }
    void SetAlwaysCheckNextMoves(bool bSet) { SetFlags(KELTO_MOVEFLAG_ALWAYS_CHECK_NEXT, bSet); }
    void SetLooping(bool bSet) { SetFlags(KELTO_MOVEFLAG_LOOPING, bSet); }

    void AddNextMove(Kelto_Move* pxMove);
    void AddNextMoveByHash(u32 uHash);
    // Builds the whole list at once; refused while the move already has next moves.
    void SetNextMoves(u32 uCount, ...);
    void SetNextMovesByHash(u32 uCount, ...);
    void ClearNextMoves() { m_xNextMoves.RemoveAll(); }
    bool HasNextMove(u32 uHash) const { return m_xNextMoves.Find(uHash, false) != nullptr; }

    Kelto_Move* FindStartableNextMove();
    Kelto_Move* FindInterruptingMove();

    f32 GetAnimationParametricTime() const;
    u32 GetAnimationFlags() const;
    bool IsAnimationRunning() const;
    void SetAnimationOrientationEnd(const Kelto_Quat& xOrientation);
    void SetAnimationPositionEnd(const Kelto_AVector3& xPosition);

    f32 m_fStuckTimeout;
    f32 m_fStuckTolerance;

    // Moves of these owners show their state in RenderDebugInfo (selection 0 or 1).
    static void SetDebugGuid(u32 uGuid, u32 uSelection);

protected:
    // Sends an end notification (abort or finished) unless uNoMessageFlag is set.
    void SendEndMessage(u16 usMessageID, u32 uNoMessageFlag);
    void ReleaseTracks();

    Kelto_Movement_System* m_pxMovementSystem;
    u32 m_uHash;
    Kelto_TemplateTree<u32, Kelto_Move*> m_xNextMoves;
    Kelto_Move* m_pxPreviousMove;
    Kelto_MoveData_Animation* m_pxAnimationData;
    Kelto_MoveData_PositionInterpolation* m_pxPositionInterpolationData;
    Kelto_MoveData_OrientationInterpolation* m_pxOrientationInterpolationData;
    u32 m_uStartFrame;
    u32 m_uFlags;
};

#endif
