#ifndef KELTO_MOVEDATA_ORIENTATIONINTERPOLATION_H
#define KELTO_MOVEDATA_ORIENTATIONINTERPOLATION_H

// The orientation track of a move: turns the object from where it faces at the
// start to a final orientation, over a duration or at an angular speed, and can
// fold in the root rotation of the move's animation (the movement-offset
// operation). Turns of nearly half a revolution are resolved with a hint axis.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata.h"

class Kelto_MoveData_OrientationInterpolation : public Kelto_MoveData
{
public:
    enum : u32
    {
        FLAG_INITIAL_SET = 0x1,
        FLAG_FINAL_SET = 0x2,
        FLAG_SNAP = 0x4,
        FLAG_DURATION = 0x8,
        FLAG_SPEED = 0x10,
        FLAG_SMOOTH = 0x20,
        FLAG_HINT_AXIS = 0x40,
    };
    static const u32 uOFFSET_SHIFT = 7;

    Kelto_MoveData_OrientationInterpolation();

    void Reset() override;

    void SetInitial(const Kelto_Quat& xOrientation);
    void SetInitial(const Kelto_Matrix_3x3& xOrientation) { SetInitial(Kelto_Quat(xOrientation)); }
    void SetFinal(const Kelto_Quat& xOrientation);
    void SetFinal(const Kelto_Matrix_3x3& xOrientation) { SetFinal(Kelto_Quat(xOrientation)); }
    void SetDuration(f32 fSeconds);
    void SetSpeed(f32 fRadiansPerSecond);
    void SetSingularityHintAxis(const Kelto_AVector3& xAxis);
    void SetMovementOffsetOperation(u32 uOperation);
    u32 GetMovementOffsetOperation() const { return (m_uFlags >> uOFFSET_SHIFT) & 0xFu; }
    void SetFlag(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    u32 GetFlags() const { return m_uFlags; }
    f32 GetDuration() const { return m_fDuration; }
    f32 GetSpeed() const { return m_fSpeed; }
    f32 GetTimer() const { return m_fTimer; }

    bool Start(const Kelto_Quat& xStart, Kelto_Move* pxParentMove);
    // True while turning.
    bool Update(f32 fFrameTime);
    bool UpdateWithOffset(f32 fFrameTime, const Kelto_Quat& xAnimCurrent, const Kelto_Quat& xAnimEnd);
    void Finish() { SetState(STATE_FINISHED); }

    Kelto_Quat m_xInitial;
    Kelto_Quat m_xCurrent;
    Kelto_Quat m_xFinal;
    Kelto_Quat m_xOffsetPartial;
    Kelto_Quat m_xOffsetTarget;
    Kelto_Quat m_xOutput;
    Kelto_Quat m_xAnimStart;
    f32 m_fTolerance;
    f32 m_fTimer;
    f32 m_fDuration;
    f32 m_fSpeed;
    Kelto_AVector3 m_xRotationAxis;
    Kelto_AVector3 m_xSingularityHintAxis;
    f32 m_fRotationAngle;
    u32 m_uFlags;

private:
    bool CheckValues();
    Kelto_Quat Interpolate(const Kelto_Quat& xTarget, f32 fT) const;
    bool ApplyOffset(f32 fT, const Kelto_Quat& xAnimCurrent, const Kelto_Quat& xAnimEnd);
};

#endif
