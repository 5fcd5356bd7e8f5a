/*
 * Moves a position towards a target over a set time or at a constant speed, or carries it along by
 * a velocity supplied each frame. Start stores the starting point; Update, UpdateWithOffset and
 * ApplyVelocity are alternative per-frame steps that share one timer, so a frame should use just
 * one. UpdateWithOffset blends in an animation's root displacement through ApplyOffset. In each
 * case m_xCurrent holds the plain movement and m_xOutput the result, which differ when an offset
 * operation is applied. A false return means the movement has ended or could not run.
 */
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"

namespace
{
// Weighting both ends, instead of adding a scaled difference, gives exactly xB at fT = 1.
Kelto_AVector3 Lerp(const Kelto_AVector3& xA, const Kelto_AVector3& xB, f32 fT)
{
    return xA * (1.0f - fT) + xB * fT;
}
} // namespace

Kelto_MoveData_PositionInterpolation::Kelto_MoveData_PositionInterpolation()
    : m_xInitial(0.0f, 0.0f, 0.0f), m_xCurrent(0.0f, 0.0f, 0.0f), m_xFinal(0.0f, 0.0f, 0.0f),
      m_xOffsetPartial(0.0f, 0.0f, 0.0f), m_xOffsetTarget(0.0f, 0.0f, 0.0f), m_xOutput(0.0f, 0.0f, 0.0f),
      m_fTolerance(0.01f), m_fTimer(0.0f), m_fDuration(0.0f), m_fSpeed(0.0f),
      m_uFlags(FLAG_SNAP | (1u << uVELOCITY_SOURCE_SHIFT))
{
}

void Kelto_MoveData_PositionInterpolation::Reset()
{
    Kelto_MoveData::Reset();
    m_xInitial.Zero();
    m_xCurrent.Zero();
    m_xFinal.Zero();
    m_xOffsetPartial.Zero();
    m_xOffsetTarget.Zero();
    m_xOutput.Zero();
    m_fTimer = 0.0f;
    // The timer must go back to zero here because Start does not touch it. Duration, speed, their
    // flags and the offset operation are kept for the next run.
    m_uFlags &= ~(FLAG_INITIAL_SET | FLAG_FINAL_SET);
}

void Kelto_MoveData_PositionInterpolation::SetInitial(const Kelto_AVector3& xPosition)
{
    m_xInitial = m_xCurrent = m_xOutput = xPosition;
    m_uFlags |= FLAG_INITIAL_SET;
}

void Kelto_MoveData_PositionInterpolation::SetFinal(const Kelto_AVector3& xPosition)
{
    m_xFinal = xPosition;
    m_uFlags |= FLAG_FINAL_SET;
}

// Wins over a speed when both are set, as the updates test the duration first.
void Kelto_MoveData_PositionInterpolation::SetDuration(f32 fSeconds)
{
    m_fDuration = fSeconds;
    m_uFlags |= FLAG_DURATION;
}

void Kelto_MoveData_PositionInterpolation::SetSpeed(f32 fUnitsPerSecond)
{
    m_fSpeed = fUnitsPerSecond;
    m_uFlags |= FLAG_SPEED;
}

void Kelto_MoveData_PositionInterpolation::SetMovementOffsetOperation(u32 uOperation)
{
    m_uFlags = (m_uFlags & ~(0xFu << uOFFSET_SHIFT)) | ((uOperation & 0xFu) << uOFFSET_SHIFT);
}

void Kelto_MoveData_PositionInterpolation::SetVelocitySource(u32 uSource)
{
    // Two bits hold the source, so values above 3 are cut to their low bits: 5 is stored as 1.
    m_uFlags = (m_uFlags & ~(0x3u << uVELOCITY_SOURCE_SHIFT)) | ((uSource & 0x3u) << uVELOCITY_SOURCE_SHIFT);
}

// Replaces anything given to SetInitial earlier; the final position may be set before or after, as
// long as it is there by the first Update.
bool Kelto_MoveData_PositionInterpolation::Start(const Kelto_AVector3& xStart)
{
    SetInitial(xStart);
    SetState(STATE_RUNNING);
    return true;
}

bool Kelto_MoveData_PositionInterpolation::CheckValues()
{
    if (!(m_uFlags & FLAG_INITIAL_SET))
    {
        if (m_uFlags & FLAG_FINAL_SET)
            KELTO_ASSERT(false, "Final value is set but not the initial value for move position-interpolation - "
                                "cannot update.");
        else
            KELTO_ASSERT(false, "Neither the initial nor final value is set for move position-interpolation - "
                                "cannot update.");
        return false;
    }
    if (!(m_uFlags & FLAG_FINAL_SET))
    {
        KELTO_ASSERT(false, "Initial value is set but not the final value for move position-interpolation - cannot "
                            "update.");
        return false;
    }
    return true;
}

// Aims at m_xFinal afresh on each call, so a target changed during the movement is followed. With
// 2.5 units left and steps of 1, two calls move by 1 and return true; the third covers the last
// 0.5 and returns false.
bool Kelto_MoveData_PositionInterpolation::UpdateBySpeed(f32 fFrameTime)
{
    Kelto_AVector3 xDirection = m_xFinal - m_xCurrent;
    const f32 fDistance = xDirection.NormaliseReturningMagnitude();
    const f32 fStep = m_fSpeed * fFrameTime;
    bool bMoving;
    // Stepping only while more than a whole step remains prevents overshooting the target and
    // swinging back and forth around it.
    if (fDistance > fStep)
    {
        m_xCurrent += xDirection * fStep;
        bMoving = true;
    }
    else
    {
        // Snapping copies the target exactly, while the other branch covers the measured distance
        // and may differ from it by rounding.
        if (m_uFlags & FLAG_SNAP)
            m_xCurrent = m_xFinal;
        else
            m_xCurrent += xDirection * fDistance;
        bMoving = false;
    }
    m_xOutput = m_xCurrent;
    return bMoving;
}

bool Kelto_MoveData_PositionInterpolation::Update(f32 fFrameTime)
{
    if (!CheckValues())
        return false;
    m_fTimer += fFrameTime;
    if (m_uFlags & FLAG_DURATION)
    {
        // The strict comparison also keeps a zero duration away from the division.
        if (m_fDuration > m_fTimer)
        {
            m_xCurrent = Lerp(m_xInitial, m_xFinal, m_fTimer / m_fDuration);
            m_xOutput = m_xCurrent;
            return true;
        }
        // Without the snap flag the position stays where the previous frame left it, short of the
        // target by up to a frame's movement.
        if (m_uFlags & FLAG_SNAP)
            m_xCurrent = m_xOutput = m_xFinal;
        return false;
    }
    if (m_uFlags & FLAG_SPEED)
        return UpdateBySpeed(fFrameTime);
    KELTO_ASSERT(false, "Position-interpolation not fully initialised.");
    return false;
}

// The animation displacements are in the animation's own space and are rotated into the object's
// space here. No start value is subtracted, so they must be measured from the start of the
// movement.
bool Kelto_MoveData_PositionInterpolation::ApplyOffset(f32 fT, const Kelto_AVector3& xAnimCurrent,
                                                       const Kelto_AVector3& xAnimEnd,
                                                       const Kelto_Quat& xCurrentOrientation,
                                                       const Kelto_Quat& xFinalOrientation)
{
    u32 uOperation = GetMovementOffsetOperation();
    if (uOperation == 3)
    {
        // Operation 3 follows the straight line to m_xFinal at the animation's pace: with a total
        // displacement of 4 and 1 covered so far, the output is a quarter of the way, even if half
        // the time has passed.
        const f32 fTotal = xAnimEnd.Magnitude();
        if (fTotal != 0.0f)
        {
            m_xOffsetTarget = m_xInitial + xFinalOrientation.RotateVectorAligned(xAnimEnd);
            m_xOffsetPartial = m_xInitial + xCurrentOrientation.RotateVectorAligned(xAnimCurrent);
            m_xCurrent = Lerp(m_xInitial, m_xFinal, fT);
            m_xOutput = Lerp(m_xInitial, m_xFinal, xAnimCurrent.Magnitude() / fTotal);
            return true;
        }
        // With no net displacement there is no pace to follow, and the division would be by zero.
        uOperation = 2;
    }
    switch (uOperation)
    {
    case 1:
        // Operation 1 adds the displacement to the interpolation. Going from 0 to 10 with an
        // animation that moves 4 ends at 14; at half time, with 1 covered, the output is 5 + 1 =
        // 6.
        m_xOffsetTarget = m_xFinal + xFinalOrientation.RotateVectorAligned(xAnimEnd);
        m_xOffsetPartial = Lerp(m_xInitial, m_xOffsetTarget, fT);
        m_xCurrent = Lerp(m_xInitial, m_xFinal, fT);
        m_xOutput = m_xCurrent + xCurrentOrientation.RotateVectorAligned(xAnimCurrent);
        return true;
    case 2:
        // Operation 2 aims short so that the animation fills the gap. From 0 to 10 with a
        // displacement of 4, the offset target is 6; at half time, with 1 covered, the output is 3
        // + 1 = 4, and the end is 6 + 4 = 10. This lands on m_xFinal if the current orientation
        // has become the final one by then.
        m_xOffsetTarget = m_xFinal - xFinalOrientation.RotateVectorAligned(xAnimEnd);
        m_xOffsetPartial = Lerp(m_xInitial, m_xOffsetTarget, fT);
        m_xCurrent = Lerp(m_xInitial, m_xFinal, fT);
        m_xOutput = m_xOffsetPartial + xCurrentOrientation.RotateVectorAligned(xAnimCurrent);
        return true;
    case 0:
        KELTO_ASSERT(false, "Shouldn't be here if we don't have a movement-offset operation.");
        return false;
    default:
        KELTO_ASSERT(false, "Unexpected movement-offset operation when updating position-interpolation.");
        return false;
    }
}

bool Kelto_MoveData_PositionInterpolation::UpdateWithOffset(f32 fFrameTime, const Kelto_AVector3& xAnimCurrent,
                                                            const Kelto_AVector3& xAnimEnd,
                                                            const Kelto_Quat& xCurrentOrientation,
                                                            const Kelto_Quat& xFinalOrientation)
{
    if (!CheckValues())
        return false;
    m_fTimer += fFrameTime;
    if (m_uFlags & FLAG_DURATION)
    {
        if (m_fDuration > m_fTimer)
            return ApplyOffset(m_fTimer / m_fDuration, xAnimCurrent, xAnimEnd, xCurrentOrientation, xFinalOrientation);
        // Evaluates the end state at a fraction of exactly 1; the return value is dropped because
        // the movement is over either way.
        if (m_uFlags & FLAG_SNAP)
            ApplyOffset(1.0f, xAnimCurrent, xAnimEnd, xCurrentOrientation, xFinalOrientation);
        return false;
    }
    // Movement by speed does not use the animation displacements or the orientations.
    if (m_uFlags & FLAG_SPEED)
        return UpdateBySpeed(fFrameTime);
    KELTO_ASSERT(false, "Position-interpolation not fully initialised.");
    return false;
}

// Integrates the velocity frame by frame, so the path depends on the velocities passed in and
// m_xFinal is not consulted. An initial position is therefore enough.
bool Kelto_MoveData_PositionInterpolation::ApplyVelocity(f32 fFrameTime, const Kelto_AVector3& xVelocity)
{
    if (!(m_uFlags & FLAG_INITIAL_SET))
    {
        KELTO_ASSERT(false, "Neither the initial nor final value is set for move position-interpolation - cannot "
                            "update.");
        return false;
    }
    m_fTimer += fFrameTime;
    if (m_uFlags & FLAG_DURATION)
    {
        // The duration acts purely as a time limit here: the frame that passes it still moves the
        // position, then returns false, with no snap to a target.
        m_xCurrent += xVelocity * fFrameTime;
        m_xOutput = m_xCurrent;
        return m_fDuration > m_fTimer;
    }
    if (m_uFlags & FLAG_SPEED)
    {
        KELTO_ASSERT(false, "Speed based interpolation using velocity not yet implemented!!!");
        return false;
    }
    KELTO_ASSERT(false, "Position-interpolation not fully initialised.");
    return false;
}
