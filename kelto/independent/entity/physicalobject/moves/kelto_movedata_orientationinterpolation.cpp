/*
 * Turns an orientation towards a target over a set time or at a limited angular rate, optionally
 * mixing in the root rotation of an animation. The setters record in one flag word which values
 * are present; Start captures the starting orientation and, for turns close to half a revolution
 * with a hint, fixes the axis and direction. Each frame then goes either to Update or to
 * UpdateWithOffset, which hands the elapsed fraction to ApplyOffset. Both advance the same timer,
 * so a frame should call just one of them. Reset has to come before the setters of a new run,
 * because it clears the targets along with the timer.
 */
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"

#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

namespace
{
// Slightly below pi: from here up, the shortest way round is so close to a tie that rounding could
// pick either direction.
const f32 fHALF_TURN_LIMIT = 3.14f;
const f32 fTWO_PI = 6.2831855f;

// Equals the inverse for unit quaternions, so the differences built with it rely on normalised
// inputs.
Kelto_Quat Conjugate(const Kelto_Quat& xQ)
{
    return Kelto_Quat(-xQ.x, -xQ.y, -xQ.z, xQ.w);
}

Kelto_Quat Rotation(f32 fAngle, const Kelto_AVector3& xAxis)
{
    Kelto_Quat xRotation;
    xRotation.FromAxisAngle(fAngle, Kelto_Vector_3(xAxis.x, xAxis.y, xAxis.z));
    return xRotation;
}

Kelto_Quat Slerp(const Kelto_Quat& xA, const Kelto_Quat& xB, f32 fT)
{
    Kelto_Quat xResult;
    xResult.Slerp(xA, xB, fT);
    return xResult;
}

f32 AngleOf(const Kelto_Quat& xQ)
{
    Kelto_AVector3 xAxis;
    return xQ.ToRotationAligned(xAxis);
}
} // namespace

// Snapping to the final value is on by default, but neither a duration nor a speed is, so one of
// them must be set before the first update.
Kelto_MoveData_OrientationInterpolation::Kelto_MoveData_OrientationInterpolation()
    : m_xInitial(Kelto_Maths::IdentityQuat), m_xCurrent(Kelto_Maths::IdentityQuat), m_xFinal(Kelto_Maths::IdentityQuat),
      m_xOffsetPartial(Kelto_Maths::IdentityQuat), m_xOffsetTarget(Kelto_Maths::IdentityQuat),
      m_xOutput(Kelto_Maths::IdentityQuat), m_xAnimStart(Kelto_Maths::IdentityQuat), m_fTolerance(1.0e-6f),
      m_fTimer(0.0f), m_fDuration(0.0f), m_fSpeed(0.0f), m_xRotationAxis(0.0f, 0.0f, 0.0f),
      m_xSingularityHintAxis(0.0f, 0.0f, 0.0f), m_fRotationAngle(0.0f), m_uFlags(FLAG_SNAP)
{
}

void Kelto_MoveData_OrientationInterpolation::Reset()
{
    Kelto_MoveData::Reset();
    m_xInitial = m_xCurrent = m_xFinal = m_xOffsetPartial = m_xOffsetTarget = m_xOutput = m_xAnimStart =
        Kelto_Maths::IdentityQuat;
    m_fTimer = 0.0f;
    m_fRotationAngle = 0.0f;
    // The snap, smooth, duration and speed flags and the offset operation survive, so a reused
    // track keeps its configuration but needs its final orientation and hint axis again.
    m_uFlags &= ~(FLAG_INITIAL_SET | FLAG_FINAL_SET | FLAG_HINT_AXIS);
}

void Kelto_MoveData_OrientationInterpolation::SetInitial(const Kelto_Quat& xOrientation)
{
    m_xInitial = m_xCurrent = xOrientation;
    m_uFlags |= FLAG_INITIAL_SET;
}

void Kelto_MoveData_OrientationInterpolation::SetFinal(const Kelto_Quat& xOrientation)
{
    m_xFinal = xOrientation;
    m_uFlags |= FLAG_FINAL_SET;
}

// Takes precedence over a speed, since Update tests the duration first. A duration of 0 ends the
// turn on the first update.
void Kelto_MoveData_OrientationInterpolation::SetDuration(f32 fSeconds)
{
    m_fDuration = fSeconds;
    m_uFlags |= FLAG_DURATION;
}

void Kelto_MoveData_OrientationInterpolation::SetSpeed(f32 fRadiansPerSecond)
{
    m_fSpeed = fRadiansPerSecond;
    m_uFlags |= FLAG_SPEED;
}

void Kelto_MoveData_OrientationInterpolation::SetSingularityHintAxis(const Kelto_AVector3& xAxis)
{
    m_xSingularityHintAxis = xAxis;
    m_uFlags |= FLAG_HINT_AXIS;
}

void Kelto_MoveData_OrientationInterpolation::SetMovementOffsetOperation(u32 uOperation)
{
    // The operation sits in four bits above the flags; operation 2 is stored as 2 << 7 = 0x100.
    // Clearing the field first keeps bits of the old operation from mixing with the new one.
    m_uFlags = (m_uFlags & ~(0xFu << uOFFSET_SHIFT)) | ((uOperation & 0xFu) << uOFFSET_SHIFT);
}

// The final orientation and any hint axis must be set beforehand, because the turn direction is
// decided here. The timer and the stored rotation angle are left alone, so a repeated run depends
// on Reset to clear them.
bool Kelto_MoveData_OrientationInterpolation::Start(const Kelto_Quat& xStart, Kelto_Move* pxParentMove)
{
    Kelto_Movement_System* pxSystem = pxParentMove ? pxParentMove->GetMovementSystem() : nullptr;
    m_xAnimStart = pxSystem ? pxSystem->GetAnimationOrientationOffset() : Kelto_Maths::IdentityQuat;
    m_xInitial = m_xCurrent = m_xOutput = xStart;
    m_uFlags |= FLAG_INITIAL_SET;
    SetState(STATE_RUNNING);

    Kelto_Quat xTarget = m_xFinal;
    // Operation 2 lets the animation supply part of the turn, so the half-turn test has to measure
    // the part left for the interpolation.
    if (GetMovementOffsetOperation() == 2 && pxSystem)
        xTarget = m_xFinal * Conjugate(pxSystem->GetAnimationOrientationEnd());
    Kelto_AVector3 xAxis;
    // The difference is taken in the start orientation's own frame, which is why Interpolate
    // multiplies the resulting rotation on the right of m_xInitial.
    f32 fAngle = (Conjugate(xStart) * xTarget).ToRotationAligned(xAxis);
    // A negative angle about an axis is the same rotation as the positive angle about the opposite
    // axis; the limit test below needs the positive form.
    if (fAngle < 0.0f)
    {
        fAngle = -fAngle;
        xAxis = -xAxis;
    }
    if (fAngle < fHALF_TURN_LIMIT)
        return true;

    const char* szName = pxParentMove ? pxParentMove->GetName() : "<UNKNOWN MOVE>";
    const u32 uHash = pxParentMove ? pxParentMove->GetHash() : 0;
    // The final orientation may come from a peer's start request.
    Kelto_ReportLimiter& rxReports = Kelto_Movement_System::GetRequestReportLimiter();
    if (m_uFlags & FLAG_HINT_AXIS)
    {
        const f32 fDot = m_xSingularityHintAxis.Dot(xAxis);
        // A hint perpendicular to the rotation axis favours neither direction. Writing the test as
        // a negated comparison also catches a NaN dot product.
        if (!(Kelto_Maths::Abs(fDot) > 1.0e-6f))
            KELTO_LIMITED_ASSERTF(rxReports,
                                  "Unable to project specified singularity hint axis to actual rotation, pick a better "
                                  "singularity hint axis for move \"%s\" with hash 0x%08X",
                                  szName, uHash);
        // The hint picks the side, not the exact axis. If it opposes the axis, the turn goes the
        // long way round: 3.141 radians becomes about 3.142 about the negated axis, reaching the
        // same orientation.
        if (fDot > 0.0f)
        {
            m_xRotationAxis = xAxis;
            m_fRotationAngle = fAngle;
        }
        else
        {
            m_xRotationAxis = -xAxis;
            m_fRotationAngle = fTWO_PI - fAngle;
        }
        return true;
    }
    KELTO_LIMITED_ASSERTF(rxReports,
                          "No hint axis provided for singularity in move \"%s\" with hash 0x%08X - unexpected rotations "
                          "may appear.",
                          szName, uHash);
    return true;
}

// Failure makes the update return false, the same result as a finished turn.
bool Kelto_MoveData_OrientationInterpolation::CheckValues()
{
    if (!(m_uFlags & FLAG_INITIAL_SET))
    {
        if (m_uFlags & FLAG_FINAL_SET)
            KELTO_ASSERT(false, "Final value is set but not the initial value for move orientation-interpolation - "
                                "cannot update.");
        else
            KELTO_ASSERT(false, "Neither the initial nor final value is set for move orientation-interpolation - "
                                "cannot update.");
        return false;
    }
    if (!(m_uFlags & FLAG_FINAL_SET))
    {
        KELTO_ASSERT(false, "Initial value is set but not the final value for move orientation-interpolation - cannot "
                            "update.");
        return false;
    }
    return true;
}

bool Kelto_MoveData_OrientationInterpolation::Update(f32 fFrameTime)
{
    if (!CheckValues())
        return false;
    m_fTimer += fFrameTime;
    if (m_uFlags & FLAG_DURATION)
    {
        // Reaching the division implies a duration above the elapsed time, so a zero duration does
        // not divide by zero.
        if (m_fDuration > m_fTimer)
        {
            f32 fT = m_fTimer / m_fDuration;
            // Eases in and out: a quarter of the time gives 0.0625 * 2.5 = 0.156 of the turn, and
            // half the time gives exactly half.
            if (m_uFlags & FLAG_SMOOTH)
                fT = fT * fT * (3.0f - 2.0f * fT);
            m_xCurrent = Slerp(m_xInitial, m_xFinal, fT);
            m_xOutput = m_xCurrent;
            return true;
        }
        if (m_uFlags & FLAG_SNAP)
            m_xCurrent = m_xOutput = m_xFinal;
        return false;
    }
    if (m_uFlags & FLAG_SPEED)
    {
        // The step that reaches the target still returns true; the end is noticed here one update
        // later. With 2.5 radians left and steps of 1, three updates turn by 1, 1 and 0.5, and the
        // fourth returns false.
        if (m_xCurrent.ApproximatelyEquals(m_xFinal, m_fTolerance))
        {
            if (m_uFlags & FLAG_SNAP)
                m_xCurrent = m_xOutput = m_xFinal;
            return false;
        }
        Kelto_AVector3 xAxis;
        f32 fAngle = (m_xFinal * Conjugate(m_xCurrent)).ToRotationAligned(xAxis);
        const f32 fStep = m_fSpeed * fFrameTime;
        if (fAngle > fStep)
            fAngle = fStep;
        else if (fAngle < -fStep)
            fAngle = -fStep;
        // The remaining angle was measured as final * inverse(current), so the step must be
        // applied on the left.
        m_xCurrent = Rotation(fAngle, xAxis) * m_xCurrent;
        // Repeated multiplication accumulates rounding error, which would pull the quaternion away
        // from unit length.
        m_xCurrent.Normalise();
        m_xOutput = m_xCurrent;
        return true;
    }
    KELTO_ASSERT(false, "Orientation-interpolation not fully initialised.");
    return false;
}

Kelto_Quat Kelto_MoveData_OrientationInterpolation::Interpolate(const Kelto_Quat& xTarget, f32 fT) const
{
    // Rotating by a growing angle about the stored axis keeps the direction chosen in Start,
    // including turns beyond pi that a shortest-path blend could not follow.
    if (m_fRotationAngle != 0.0f && (m_uFlags & FLAG_HINT_AXIS))
        return m_xInitial * Rotation(m_fRotationAngle * fT, m_xRotationAxis);
    if (m_uFlags & FLAG_SMOOTH)
        return Slerp(m_xInitial, m_xFinal, fT * fT * (3.0f - 2.0f * fT));
    return Slerp(m_xInitial, xTarget, fT);
}

bool Kelto_MoveData_OrientationInterpolation::ApplyOffset(f32 fT, const Kelto_Quat& xAnimCurrent,
                                                          const Kelto_Quat& xAnimEnd)
{
    u32 uOperation = GetMovementOffsetOperation();
    if (uOperation == 3)
    {
        // Operation 3 paces the output by how much of its own turn the animation has completed,
        // not by time: 0.3 of 1.2 radians gives a fraction of 0.25, whatever fT is.
        const f32 fSoFar = AngleOf(xAnimCurrent * Conjugate(m_xAnimStart));
        const f32 fTotal = AngleOf(xAnimEnd * Conjugate(m_xAnimStart));
        // An animation without a net turn offers no fraction to divide by, so operation 2 takes
        // over.
        if (fTotal != 0.0f)
        {
            m_xOffsetTarget = m_xInitial * xAnimEnd;
            m_xOffsetPartial = m_xInitial * xAnimCurrent;
            m_xCurrent = Interpolate(m_xFinal, fT);
            m_xOutput = Interpolate(m_xFinal, Kelto_Maths::Abs(fSoFar / fTotal));
            return true;
        }
        uOperation = 2;
    }
    switch (uOperation)
    {
    case 1:
        // Operation 1 adds the animation's turn on top of the interpolation, so the object ends
        // beyond m_xFinal by that turn.
        m_xOffsetTarget = m_xFinal * xAnimEnd * Conjugate(m_xAnimStart);
        m_xOffsetPartial = Interpolate(m_xOffsetTarget, fT);
        m_xCurrent = Interpolate(m_xFinal, fT);
        m_xOutput = m_xCurrent * xAnimCurrent * Conjugate(m_xAnimStart);
        return true;
    case 2:
        // Operation 2 takes the animation's whole turn out of the target in advance. Once the
        // blend reaches the offset target and the animation its end, the factors cancel and the
        // output is m_xFinal.
        m_xOffsetTarget = m_xFinal * m_xAnimStart * Conjugate(xAnimEnd);
        m_xOffsetPartial = Interpolate(m_xOffsetTarget, fT);
        m_xCurrent = Interpolate(m_xFinal, fT);
        m_xOutput = m_xOffsetPartial * xAnimCurrent * Conjugate(m_xAnimStart);
        return true;
    case 0:
        KELTO_ASSERT(false, "Shouldn't be here if we don't have a movement-offset operation.");
        return false;
    default:
        KELTO_ASSERT(false, "Unexpected movement-offset operation when updating orientation-interpolation.");
        return false;
    }
}

bool Kelto_MoveData_OrientationInterpolation::UpdateWithOffset(f32 fFrameTime, const Kelto_Quat& xAnimCurrent,
                                                               const Kelto_Quat& xAnimEnd)
{
    if (!CheckValues())
        return false;
    m_fTimer += fFrameTime;
    // The offset operations need an elapsed fraction, which a speed alone does not provide.
    if (!(m_uFlags & FLAG_DURATION))
    {
        KELTO_ASSERT(false, "Orientation-interpolation not fully initialised.");
        return false;
    }
    if (m_fDuration > m_fTimer)
        return ApplyOffset(m_fTimer / m_fDuration, xAnimCurrent, xAnimEnd);
    // The closing call uses a fraction of exactly 1, so a frame that overshoots the duration does
    // not overshoot the turn.
    if (m_uFlags & FLAG_SNAP)
        ApplyOffset(1.0f, xAnimCurrent, xAnimEnd);
    return false;
}
