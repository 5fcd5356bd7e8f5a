/*
 * Moves a float along a curve from start to target as time is added, and rests on the target once
 * the duration is reset to 0.
 */
#include "project/talmor/game/independent/vehicle/talmor_interpolatedvalue.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_interpolator.h"

void Talmor_InterpolatedFloat::BlendTo(f32 fTarget, f32 fDuration)
{
    m_fTarget = fTarget;
    // Starting from the current value avoids a jump when a blend interrupts another; this
    // overwrites any earlier start.
    m_fStart = m_fCurrent;
    m_fElapsed = 0.0f;
    m_fDuration = fDuration;
    if (fDuration <= 0.0f)
        m_fCurrent = fTarget;
}

f32 Talmor_InterpolatedFloat::Update(f32 fTimeStep)
{
    if (m_fDuration > 0.0f)
    {
        m_fElapsed += fTimeStep;
        // Strictly greater: with duration 1 and steps of 0.5, the second step evaluates progress 1
        // and the third ends the blend.
        if (m_fElapsed > m_fDuration)
        {
            m_fElapsed = 0.0f;
            m_fDuration = 0.0f;
        }
    }
    return Evaluate();
}

f32 Talmor_InterpolatedFloat::UpdateWithClock(bool bRealTime)
{
    return Update(bRealTime ? Kelto_Timers::GetFrameTime() : Kelto_Timers::GetGameFrameTime());
}

f32 Talmor_InterpolatedFloat::SetProgress(f32 fValue)
{
    // A duration of 1 makes the elapsed time equal the progress.
    m_fDuration = 1.0f;
    m_fElapsed = fValue;
    return Evaluate();
}

f32 Talmor_InterpolatedFloat::Evaluate()
{
    m_fCurrent = m_fDuration > 0.0f ? ValueAtProgress(m_fElapsed / m_fDuration) : m_fTarget;
    return m_fCurrent;
}

f32 Talmor_InterpolatedFloat::ValueAtProgress(f32 fProgress) const
{
    const f32 t = m_fDuration > 0.0f ? Kelto_Interpolator::ApplyCurve(fProgress, m_ucCurve) : 1.0f;
    return Kelto_Interpolator::Lerp(m_fStart, m_fTarget, t);
}
