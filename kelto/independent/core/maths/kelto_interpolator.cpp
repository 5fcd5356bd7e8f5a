/*
 * Inverts the easing curves, blends angles and rotations, and starts turns towards a target. The
 * speed-based starters convert an angle or a length into a duration and hand it to
 * StartInterpolation; Evaluate later derives the current value from the start and the eased
 * progress. A direction also keeps the rotation from its start to its target, which SetTarget
 * renews.
 */
#include "kelto/independent/core/maths/kelto_interpolator.h"

const float Kelto_Interpolator::s_fPi = 3.1415927f;
const float Kelto_Interpolator::s_fTwoPi = 6.2831855f;

template class Kelto_InterpolatorT<Kelto_Vector_3>;
template class Kelto_InterpolatorT<Kelto_Euler_3>;

namespace
{
// Rounding can push the curve value a hair outside 0 to 1.
float SafeSqrt(float f)
{
    return Kelto_Maths::Sqrt(f > 0.0f ? f : 0.0f);
}
} // namespace

float Kelto_Interpolator::ReportUnknownCurve(float t)
{
    KELTO_ASSERT(false, "Unknown curve type");
    return t;
}

float Kelto_Interpolator::ApplyInverseCurve(float y, u32 uCurveType)
{
    switch (uCurveType)
    {
    case CURVE_LINEAR:
        return y;
    case CURVE_EASE_IN:
        return SafeSqrt(y);
    case CURVE_EASE_OUT:
        // Solves y = 1 - (1 - t)^2, the same curve as (2 - t) * t: y 0.75 gives t 0.5.
        return 1.0f - SafeSqrt(1.0f - y);
    case CURVE_SMOOTH:
        // The root of 3t^2 - 2t^3 = y that lies in 0 to 1: at y 0.5 the arc tangent is pi/2, the
        // cosine of -pi/2 is 0, and t is 0.5.
        return Kelto_Maths::Cos((Kelto_Maths::ATan2(2.0f * SafeSqrt(y - y * y), 1.0f - 2.0f * y) - s_fTwoPi) / 3.0f) +
               0.5f;
    default:
        KELTO_ASSERT(false, "Unknown curve type");
        return y;
    }
}

Kelto_Euler_3 Kelto_Interpolator::Lerp(const Kelto_Euler_3& a, const Kelto_Euler_3& b, float t)
{
    Kelto_Euler_3 xResult;
    xResult.x = Kelto_Maths::Lerp(a.x, b.x, t);
    xResult.z = Kelto_Maths::Lerp(a.z, b.z, t);
    // b.y moved by whole turns to within half a turn of a.y.
    const float fTargetY = a.y + WrapAngle(b.y - a.y);
    // The blend can leave the range: from 3 to -3 the target is about 3.283, and t 0.75 gives
    // 3.212, wrapped to -3.071.
    xResult.y = WrapAngle(Kelto_Maths::Lerp(a.y, fTargetY, t));
    return xResult;
}

Kelto_Matrix_3x3 Kelto_Interpolator::Slerp(const Kelto_Matrix_3x3& a, const Kelto_Matrix_3x3& b, float t)
{
    const Kelto_Quat xA(a);
    const Kelto_Quat xB(b);
    Kelto_Matrix_3x3 xResult;
    Slerp(xA, xB, t).ToMatrix(xResult);
    return xResult;
}

// ---------------------------------------------------------------------------

void Kelto_DirectionInterpolator::SetTarget(const Kelto_Vector_3& xTarget)
{
    // Must precede building the rotation, which begins at the direction reached so far.
    m_xStart = m_xCurrent;
    m_xTarget = xTarget;
    m_xRotation.RotationFromAToB(m_xStart, m_xTarget);
}

void Kelto_DirectionInterpolator::StartInterpolation(const Kelto_Vector_3& xTarget, float fDuration)
{
    m_fElapsed = 0.0f;
    m_fDuration = fDuration;
    SetTarget(xTarget);
}

const Kelto_Vector_3& Kelto_DirectionInterpolator::Evaluate()
{
    // Turns the stored start, not the last result, so rounding does not build up over the frames.
    if (m_fDuration > 0.0f)
        m_xCurrent = Slerp(Kelto_Maths::IdentityQuat, m_xRotation, GetProgress()).RotateVector(m_xStart);
    else
        m_xCurrent = m_xTarget;
    return m_xCurrent;
}

void Kelto_DirectionInterpolator::RotateAtAngularVelocity(const Kelto_Vector_3& xTarget, float fAngularVelocity)
{
    float fDuration = 0.0f;
    KELTO_ASSERT(fAngularVelocity > 0.f, "Need an angular velocity in order to rotate");
    if (fAngularVelocity > 0.0f)
        fDuration = AngleBetween(xTarget, m_xCurrent) / fAngularVelocity;
    StartInterpolation(xTarget, fDuration);
}

void Kelto_DirectionInterpolator::RotateAtAngularVelocityInRange(const Kelto_Vector_3& xTarget, float fMinAngle,
                                                                 float fMinVelocity, float fMaxAngle,
                                                                 float fMaxVelocity)
{
    const float fAngle = Kelto_Maths::Abs(AngleBetween(xTarget, m_xCurrent));
    // With angles 0 to 2 and velocities 1 to 3, an angle of 1 gives t 0.5 and velocity 2. The two
    // angles must differ, as their difference divides.
    const float t = Kelto_Maths::ClampToRange((fAngle - fMinAngle) / (fMaxAngle - fMinAngle), 0.0f, 1.0f);
    RotateAtAngularVelocity(xTarget, Kelto_Maths::Lerp(fMinVelocity, fMaxVelocity, t));
}

void Kelto_EulerInterpolator::StartAtSpeed(const Kelto_Euler_3& xTarget, float fSpeed)
{
    if (fSpeed <= 0.0f)
    {
        StartInterpolation(xTarget, 0.0f);
        return;
    }
    Kelto_Euler_3 d = xTarget - m_xCurrent;
    // Lerp takes y the short way, so the length must too, or the duration would be too long for
    // fSpeed.
    d.y = WrapAngle(d.y);
    const float fLength = Kelto_Maths::Sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    StartInterpolation(xTarget, fLength / fSpeed);
}
