#ifndef KELTO_INTERPOLATOR_H
#define KELTO_INTERPOLATOR_H

// Easing curves, interpolation of the engine's value types, and the
// interpolator object: a value travelling from a start to a target over a
// duration along an easing curve, advanced by frame time.
//
// Kelto_Interpolator holds the curve and blend functions every caller uses
// (Kelto_Interpolator::ApplyCurve); the interpolator object over a value type
// T is Kelto_InterpolatorT<T>, which derives from it.

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"

class Kelto_Interpolator
{
public:
    enum : u32
    {
        CURVE_LINEAR = 0,
        CURVE_EASE_IN = 1,
        CURVE_EASE_OUT = 2,
        CURVE_SMOOTH = 3,
    };

    // t in 0 to 1. An unknown type is reported and gives t.
    static float ApplyCurve(float t, u32 uCurveType)
    {
        switch (uCurveType)
        {
        case CURVE_LINEAR:
            return t;
        case CURVE_EASE_IN:
            return t * t;
        case CURVE_EASE_OUT:
            return (2.0f - t) * t;
        case CURVE_SMOOTH:
            return t * t * (3.0f - 2.0f * t);
        default:
            return ReportUnknownCurve(t);
        }
    }
    // The t with ApplyCurve(t) = y. An unknown type is reported and gives y.
    static float ApplyInverseCurve(float y, u32 uCurveType);

    static float Lerp(const float& a, const float& b, float t) { return Kelto_Maths::Lerp(a, b, t); }
    // Truncated toward zero.
    static int Lerp(const int& a, const int& b, float t)
    {
        return static_cast<int>(Kelto_Maths::Lerp(static_cast<float>(a), static_cast<float>(b), t));
    }
    static Kelto_Vector_2 Lerp(const Kelto_Vector_2& a, const Kelto_Vector_2& b, float t)
    {
        return Kelto_Vector_2(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t);
    }
    static void LerpInPlace(Kelto_Vector_2& a, const Kelto_Vector_2& b, float t) { a = Lerp(a, b, t); }
    static Kelto_Vector_3 Lerp(const Kelto_Vector_3& a, const Kelto_Vector_3& b, float t)
    {
        return a * (1.0f - t) + b * t;
    }
    static Kelto_RGBA Lerp(const Kelto_RGBA& a, const Kelto_RGBA& b, float t)
    {
        const float s = 1.0f - t;
        return Kelto_RGBA(a.r * s + b.r * t, a.g * s + b.g * t, a.b * s + b.b * t, a.a * s + b.a * t);
    }
    // x and z linearly, y the short way round and wrapped into [-pi, pi).
    static Kelto_Euler_3 Lerp(const Kelto_Euler_3& a, const Kelto_Euler_3& b, float t);

    static Kelto_Quat Slerp(Kelto_Quat a, Kelto_Quat b, float t)
    {
        Kelto_Quat xResult;
        xResult.Slerp(a, b, t);
        return xResult;
    }
    static Kelto_Quat NLerp(Kelto_Quat a, Kelto_Quat b, float t)
    {
        Kelto_Quat xResult;
        xResult.NLerp(a, b, t);
        return xResult;
    }
    static Kelto_Matrix_3x3 Slerp(const Kelto_Matrix_3x3& a, const Kelto_Matrix_3x3& b, float t);

    // The blends above with the weight eased by the curve; a matrix turns by slerp.
    static void CurvedLerp(float& xOut, const float& a, const float& b, float t, u32 uCurveType)
    {
        xOut = Lerp(a, b, ApplyCurve(t, uCurveType));
    }
    static void CurvedLerp(Kelto_Vector_3& xOut, const Kelto_Vector_3& a, const Kelto_Vector_3& b, float t,
                           u32 uCurveType)
    {
        xOut = Lerp(a, b, ApplyCurve(t, uCurveType));
    }
    static void CurvedLerp(Kelto_Matrix_3x3& xOut, const Kelto_Matrix_3x3& a, const Kelto_Matrix_3x3& b, float t,
                           u32 uCurveType)
    {
        xOut = Slerp(a, b, ApplyCurve(t, uCurveType));
    }

    // Radians between two unit vectors; rounding past +-1 counts as parallel.
    static float AngleBetween(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
    {
        const float fDot = Kelto_Maths::ClampToRange(a.Dot(b), -1.0f, 1.0f);
        return Kelto_Maths::ACos(fDot);
    }
    // Into [-pi, pi).
    static float WrapAngle(float fAngle) { return Kelto_Maths::WrapToRange(fAngle, -s_fPi, s_fPi); }

    static const float s_fPi;
    static const float s_fTwoPi;

private:
    static float ReportUnknownCurve(float t);
};

template <class T>
class Kelto_InterpolatorT : public Kelto_Interpolator
{
public:
    explicit Kelto_InterpolatorT(const T& xValue)
        : m_xStart(xValue), m_xTarget(xValue), m_xCurrent(xValue), m_fElapsed(0.0f), m_fDuration(0.0f),
          m_uCurveType(CURVE_LINEAR)
    {
    }
    virtual ~Kelto_InterpolatorT() {}

    virtual void SetStartAndTarget(const T& xStart, const T& xTarget)
    {
        SetTarget(xTarget);
        m_xStart = xStart;
    }
    virtual void StartInterpolation(const T& xStart, const T& xTarget, float fDuration)
    {
        StartInterpolation(xTarget, fDuration);
        m_xStart = xStart;
    }
    // The start and the timer stay as they are.
    virtual void SetTarget(const T& xTarget) { m_xTarget = xTarget; }
    virtual void StartInterpolation(const T& xTarget, float fDuration)
    {
        m_xTarget = xTarget;
        m_xStart = m_xCurrent;
        m_fElapsed = 0.0f;
        m_fDuration = fDuration;
        if (fDuration <= 0.0f)
            m_xCurrent = xTarget;
    }
    // The frame that passes the end gives exactly the target; a frame landing
    // exactly on the end still evaluates the curve at 1.
    virtual void Update(T& xOut, float fTimeStep)
    {
        if (m_fDuration > 0.0f)
        {
            m_fElapsed += fTimeStep;
            if (m_fElapsed > m_fDuration)
            {
                m_fDuration = 0.0f;
                m_fElapsed = 0.0f;
            }
        }
        xOut = Evaluate();
    }
    // Real frame length when bRealTime, else the game-time step.
    virtual void Update(T& xOut, bool bRealTime)
    {
        Update(xOut, bRealTime ? Kelto_Timers::GetFrameTime() : Kelto_Timers::GetGameFrameTime());
    }
    virtual void SetProgress(T& xOut, float fProgress)
    {
        m_fDuration = 1.0f;
        m_fElapsed = fProgress;
        xOut = Evaluate();
    }
    virtual const T& Evaluate()
    {
        if (m_fDuration > 0.0f)
            GetInterpolatedValue(m_xCurrent);
        else
            m_xCurrent = m_xTarget;
        return m_xCurrent;
    }
    virtual void GetInterpolatedValue(T& xOut) = 0;

    float GetProgress() const { return m_fDuration > 0.0f ? ApplyCurve(m_fElapsed / m_fDuration, m_uCurveType) : 1.0f; }

    const T& GetStart() const { return m_xStart; }
    const T& GetTarget() const { return m_xTarget; }
    const T& GetCurrent() const { return m_xCurrent; }
    float GetElapsed() const { return m_fElapsed; }
    float GetDuration() const { return m_fDuration; }

    T m_xStart;
    T m_xTarget;
    T m_xCurrent;
    float m_fElapsed;
    float m_fDuration;
    u32 m_uCurveType;
};

// Turns a direction along the shortest arc from the start to the target.
class Kelto_DirectionInterpolator : public Kelto_InterpolatorT<Kelto_Vector_3>
{
public:
    using Kelto_InterpolatorT<Kelto_Vector_3>::StartInterpolation;

    explicit Kelto_DirectionInterpolator(const Kelto_Vector_3& xDirection)
        : Kelto_InterpolatorT<Kelto_Vector_3>(xDirection), m_xRotation(Kelto_Maths::IdentityQuat)
    {
    }

    void SetTarget(const Kelto_Vector_3& xTarget) override;
    void StartInterpolation(const Kelto_Vector_3& xTarget, float fDuration) override;
    const Kelto_Vector_3& Evaluate() override;
    void GetInterpolatedValue(Kelto_Vector_3& xOut) override { xOut = m_xCurrent; }

    // A velocity not above 0 is reported and turns at once.
    void RotateAtAngularVelocity(const Kelto_Vector_3& xTarget, float fAngularVelocity);
    // The velocity grows from fMinVelocity to fMaxVelocity as the angle to turn
    // grows from fMinAngle to fMaxAngle.
    void RotateAtAngularVelocityInRange(const Kelto_Vector_3& xTarget, float fMinAngle, float fMinVelocity,
                                        float fMaxAngle, float fMaxVelocity);

    Kelto_Quat m_xRotation;
};

class Kelto_EulerInterpolator : public Kelto_InterpolatorT<Kelto_Euler_3>
{
public:
    explicit Kelto_EulerInterpolator(const Kelto_Euler_3& xValue) : Kelto_InterpolatorT<Kelto_Euler_3>(xValue) {}

    void GetInterpolatedValue(Kelto_Euler_3& xOut) override { xOut = Lerp(m_xStart, m_xTarget, GetProgress()); }

    // A speed not above 0 turns at once; the yaw difference takes the short way.
    void StartAtSpeed(const Kelto_Euler_3& xTarget, float fSpeed);
};

extern template class Kelto_InterpolatorT<Kelto_Vector_3>;
extern template class Kelto_InterpolatorT<Kelto_Euler_3>;

#endif
