/*
 * Turns aim directions and turn requests into parametric times for turret animations. The
 * controllers are not left to play: a playing one is finished, its time is read back, moved by a
 * limited step and set again. TurretTurn also tracks the turning direction, with one animation
 * serving both sides through a mirror flag, while Elevation keeps no state in the functions here.
 */
#include "project/talmor/game/independent/vehicle/talmor_vehicle_turretanimation.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/kelto_timers.h"

namespace
{
// NaN fails both comparisons and passes through, so callers have to keep it out beforehand.
f32 Clamp01(f32 f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
} // namespace

// With a step of 0.01 at time scale 1, going from 0.5 towards 0.8 gives 0.51; a target closer than
// one step is reached exactly.
f32 Talmor_Vehicle_TurretTurn::StepToward(f32 fValue) const
{
    const f32 s = m_fStep * Kelto_Timers::GetGameTimeScale();
    const f32 t = m_fCurrentTime;
    if (fValue > t)
        fValue = fValue < t + s ? fValue : t + s;
    else
        fValue = fValue > t - s ? fValue : t - s;
    return Clamp01(fValue);
}

f32 Talmor_Vehicle_TurretTurn::StepToEnd() const
{
    // At time scale 1, a target of 0.7 from 0.4 sums to 1.1 and heads for 1, while a target of 0.3
    // sums to 0.7 and heads for 0.
    return StepToward(Kelto_Timers::GetGameTimeScale() * m_fTargetTime + m_fCurrentTime >= 1.0f ? 1.0f : 0.0f);
}

bool Talmor_Vehicle_TurretTurn::Update(f32 fTargetTime, bool bDirectionIsLeft)
{
    if (!m_pxController)
        return false;
    m_fTargetTime = fTargetTime;
    m_iRequestedDirection = bDirectionIsLeft ? DIRECTION_LEFT : DIRECTION_RIGHT;
    if (m_pxController->IsPlaying())
        m_pxController->Finish();
    m_fCurrentTime = m_pxController->GetParametricTimer();
    const u32 uFlags = m_pxController->GetFlags();
    const bool bMirrored = (uFlags & uMIRROR_FLAG) != 0;
    const f32 fStepNear = m_fStep;
    f32 fOut = 0.0f;
    if (m_iCurrentDirection == DIRECTION_NONE)
    {
        // The first request only adopts the direction and holds the time; the mirror flag is set
        // by the next call with the same direction.
        m_iCurrentDirection = m_iRequestedDirection;
        fOut = m_fCurrentTime;
    }
    else if (m_iCurrentDirection == m_iRequestedDirection)
    {
        if (m_iRequestedDirection == DIRECTION_LEFT && bMirrored)
            m_pxController->SetFlags(uFlags & ~uMIRROR_FLAG);
        else if (m_iRequestedDirection == DIRECTION_RIGHT && !bMirrored)
            m_pxController->SetFlags(uFlags | uMIRROR_FLAG);
        fOut = StepToward(m_fTargetTime);
    }
    else
    {
        // Leaving the right for the left keeps the mirror until an end is reached; leaving the left
        // plays unmirrored to an end.
        if (m_iRequestedDirection == DIRECTION_RIGHT && bMirrored)
            m_pxController->SetFlags(uFlags & ~uMIRROR_FLAG);
        // With a step of 0.02, times up to 0.02 or from 0.98 count as an end. The new direction
        // then takes effect on the next call.
        if (m_fCurrentTime <= fStepNear || m_fCurrentTime >= 1.0f - fStepNear)
            m_iCurrentDirection = m_iRequestedDirection;
        fOut = StepToEnd();
    }
    m_xAppliedTime.SetTarget(fOut);
    m_xAppliedTime.UpdateWithClock(false);
    m_pxController->SetParametricTime(m_xAppliedTime.GetCurrent(), false);
    return true;
}

Kelto_Vector_3 Talmor_Vehicle_Elevation::LocalAim(const Kelto_Vector_3& xAim, const Kelto_Matrix_3x3& xOrientation)
{
    // Normalised because VerticalTime takes the arcsine of y, which is the pitch only for a vector
    // of length 1.
    Kelto_Vector_3 d = xAim;
    d.Normalise();
    return xOrientation * d;
}

f32 Talmor_Vehicle_Elevation::VerticalTime(const Kelto_Vector_3& xLocalAim, f32 fCentre, f32 fHalfRange)
{
    // A blueprint without the half range gives 0, and 0 / 0 would set a NaN time every frame.
    if (!(fHalfRange > 0.0f))
        return 0.5f;
    // Rounding can leave y slightly beyond 1, where asin returns NaN.
    const f32 y = xLocalAim.y < -1.0f ? -1.0f : (xLocalAim.y > 1.0f ? 1.0f : xLocalAim.y);
    const f32 fPitch = std::asin(y);
    // With centre 0 and half range 0.5, a pitch of 0.25 gives 0.25, and a pitch equal to -fCentre
    // gives 0.5.
    return Clamp01((-fPitch - fCentre) / (2.0f * fHalfRange) + 0.5f);
}

f32 Talmor_Vehicle_Elevation::HorizontalTime(const Kelto_Vector_3& xLocalAim, f32 fHalfRange)
{
    if (!(fHalfRange > 0.0f))
        return 0.5f;
    const f32 fYaw = std::atan2(xLocalAim.x, xLocalAim.z);
    return Clamp01(-fYaw / (2.0f * fHalfRange) + 0.5f);
}

// The limit applies per call and no frame time enters here, so its size has to suit the call rate:
// from 0.4 towards 0.9 with a limit of 0.05 gives 0.45.
void Talmor_Vehicle_Elevation::Apply(Kelto_AnimationController_Animation& rxController, f32 fTime, f32 fLimit)
{
    if (rxController.IsPlaying())
        rxController.Finish();
    const f32 p = rxController.GetParametricTimer();
    if (fTime > p)
        fTime = fTime < p + fLimit ? fTime : p + fLimit;
    else if (fTime < p)
        fTime = fTime > p - fLimit ? fTime : p - fLimit;
    rxController.SetParametricTime(fTime, false);
}
