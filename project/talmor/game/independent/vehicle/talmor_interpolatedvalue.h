#ifndef TALMOR_INTERPOLATEDVALUE_H
#define TALMOR_INTERPOLATEDVALUE_H

// A value that blends from a start to a target over a duration, stepped by the caller's clock.
// With a duration of 0 the value is always the last target.

#include "kelto/independent/core/kelto_types.h"

class Talmor_InterpolatedValue
{
public:
    virtual ~Talmor_InterpolatedValue() {}
};

class Talmor_InterpolatedFloat : public Talmor_InterpolatedValue
{
public:
    explicit Talmor_InterpolatedFloat(f32 fInitial)
        : m_fStart(fInitial), m_fTarget(fInitial), m_fCurrent(fInitial), m_fElapsed(0.0f), m_fDuration(0.0f),
          m_ucCurve(0)
    {
    }

    virtual void SetStartAndTarget(f32 fStart, f32 fTarget)
    {
        SetTarget(fTarget);
        m_fStart = fStart;
    }
    virtual void BlendFrom(f32 fStart, f32 fTarget, f32 fDuration)
    {
        BlendTo(fTarget, fDuration);
        m_fStart = fStart;
    }
    virtual void SetTarget(f32 fTarget) { m_fTarget = fTarget; }
    // A duration not above 0 reaches the target at once.
    virtual void BlendTo(f32 fTarget, f32 fDuration);
    virtual f32 Update(f32 fTimeStep);
    // The real frame time when true, else the game frame time.
    virtual f32 UpdateWithClock(bool bRealTime);
    virtual f32 SetProgress(f32 fValue);
    virtual f32 Evaluate();
    virtual f32 ValueAtProgress(f32 fProgress) const;

    f32 GetCurrent() const { return m_fCurrent; }
    f32 GetTarget() const { return m_fTarget; }
    f32 GetStart() const { return m_fStart; }
    f32 GetDuration() const { return m_fDuration; }

private:
    f32 m_fStart;
    f32 m_fTarget;
    f32 m_fCurrent;
    f32 m_fElapsed;
    f32 m_fDuration;
    // 0: linear.
    u8 m_ucCurve;
};

#endif
