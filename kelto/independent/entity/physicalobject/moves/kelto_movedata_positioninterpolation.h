#ifndef KELTO_MOVEDATA_POSITIONINTERPOLATION_H
#define KELTO_MOVEDATA_POSITIONINTERPOLATION_H

// The position track of a move: carries the object from where it is at the
// start to a final position, over a duration or at a speed, can fold in the
// root displacement of the move's animation (the movement-offset operation),
// and can integrate a velocity the move computes. No collision queries.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata.h"

class Kelto_MoveData_PositionInterpolation : public Kelto_MoveData
{
public:
    enum : u32
    {
        FLAG_INITIAL_SET = 0x1,
        FLAG_FINAL_SET = 0x2,
        FLAG_SNAP = 0x4,
        FLAG_DURATION = 0x8,
        FLAG_SPEED = 0x10,
    };
    static const u32 uOFFSET_SHIFT = 5;
    static const u32 uVELOCITY_SOURCE_SHIFT = 9;

    Kelto_MoveData_PositionInterpolation();

    void Reset() override;

    void SetInitial(const Kelto_AVector3& xPosition);
    void SetFinal(const Kelto_AVector3& xPosition);
    void SetDuration(f32 fSeconds);
    void SetSpeed(f32 fUnitsPerSecond);
    void SetMovementOffsetOperation(u32 uOperation);
    u32 GetMovementOffsetOperation() const { return (m_uFlags >> uOFFSET_SHIFT) & 0xFu; }
    // 0: the straight line over the duration; otherwise the animation's root velocity.
    void SetVelocitySource(u32 uSource);
    u32 GetVelocitySource() const { return (m_uFlags >> uVELOCITY_SOURCE_SHIFT) & 0x3u; }
    void SetFlag(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    u32 GetFlags() const { return m_uFlags; }
    f32 GetDuration() const { return m_fDuration; }
    f32 GetSpeed() const { return m_fSpeed; }
    f32 GetTimer() const { return m_fTimer; }

    bool Start(const Kelto_AVector3& xStart);
    // True while moving.
    bool Update(f32 fFrameTime);
    bool UpdateWithOffset(f32 fFrameTime, const Kelto_AVector3& xAnimCurrent, const Kelto_AVector3& xAnimEnd,
                          const Kelto_Quat& xCurrentOrientation, const Kelto_Quat& xFinalOrientation);
    bool ApplyVelocity(f32 fFrameTime, const Kelto_AVector3& xVelocity);
    void Finish() { SetState(STATE_FINISHED); }

    Kelto_AVector3 m_xInitial;
    Kelto_AVector3 m_xCurrent;
    Kelto_AVector3 m_xFinal;
    Kelto_AVector3 m_xOffsetPartial;
    Kelto_AVector3 m_xOffsetTarget;
    Kelto_AVector3 m_xOutput;
    f32 m_fTolerance;
    f32 m_fTimer;
    f32 m_fDuration;
    f32 m_fSpeed;
    u32 m_uFlags;

private:
    bool CheckValues();
    bool UpdateBySpeed(f32 fFrameTime);
    bool ApplyOffset(f32 fT, const Kelto_AVector3& xAnimCurrent, const Kelto_AVector3& xAnimEnd,
                     const Kelto_Quat& xCurrentOrientation, const Kelto_Quat& xFinalOrientation);
};

#endif
