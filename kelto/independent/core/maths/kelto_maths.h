#ifndef KELTO_MATHS_H
#define KELTO_MATHS_H

// Scalar maths used everywhere: fixed tie rules for Min/Max, checked clamping
// and interpolation, angle wrapping and the single-precision wrappers of the C
// library. Every function is a header inline with no state, so all copies the
// linker keeps behave the same.

#include <cmath>

#include "kelto/pc/core/kelto_platformmaths.h"

namespace Kelto_Maths
{
inline constexpr float LargeFloat = 1.0e30f;
inline constexpr float Pi = 3.1415927f;
inline constexpr float TwoPi = Pi * 2.0f;

// Checks that the global random generator has been seeded.
void Initialise();

// Ties go to the second argument; a NaN first argument loses, a NaN second one wins.
template <typename T>
inline T Max(T a, T b)
{
    return a > b ? a : b;
}

template <typename T>
inline T Min(T a, T b)
{
    return b > a ? a : b;
}

// Afterwards a holds the smaller and b the larger value.
template <typename T>
inline void Sort(T& a, T& b)
{
    const T tSmaller = Min(a, b);
    const T tLarger = Max(a, b);
    a = tSmaller;
    b = tLarger;
}

// With tMin > tMax the result is tMax (after the report). A NaN bound reports too.
template <typename T>
inline T ClampToRange(T value, T tMin, T tMax)
{
    KELTO_ASSERT(tMin <= tMax, "Invalid parameters passed to ClampToRange. Behaviour is undefined");
    const T t = Max(value, tMin);
    return Min(t, tMax);
}

inline float Abs(float fX) { return std::fabs(fX); }
inline int Abs(int iX) { return iX < 0 ? -iX : iX; }

// 0 for zero of either sign and for NaN.
template <typename T>
inline T Sign(T x)
{
    if (x > T(0))
        return T(1);
    if (x < T(0))
        return T(-1);
    return T(0);
}

inline bool IsApproximatelyEqual(float fA, float fB, float fTolerance)
{
    return Abs(fA - fB) < fTolerance;
}

inline float Sin(float fX) { return std::sin(fX); }
inline float Cos(float fX) { return std::cos(fX); }
inline float Tan(float fX) { return std::tan(fX); }
inline float ASin(float fX) { return std::asin(fX); }
inline float ACos(float fX) { return std::acos(fX); }
inline float ATan2(float fY, float fX) { return std::atan2(fY, fX); }
inline float Floor(float fX) { return std::floor(fX); }
inline float Ceil(float fX) { return std::ceil(fX); }
inline float Pow(float fBase, float fPower) { return std::pow(fBase, fPower); }

inline float FloatMod(float fX, float fY)
{
    KELTO_ASSERT(Kelto_Maths::Abs(fY) > 1.0e-30f, "tiny or zero (invalid) argument to fmodf");
    return std::fmod(fX, fY);
}

// Weights outside [0, 1] are reported and clamped; equal ends skip the check.
inline float Lerp(float fA, float fB, float fWeight)
{
    if (fA == fB)
        return fA;
    if (fWeight <= 0.0f)
    {
        KELTO_ASSERT((fWeight == 0.0f), "Invalid weight specified for Lerp.");
        return fA;
    }
    if (fWeight >= 1.0f)
    {
        KELTO_ASSERT((fWeight == 1.0f), "Invalid weight specified for Lerp.");
        return fB;
    }
    return fA * (1.0f - fWeight) + fB * fWeight;
}

// In [fLo, fHi) whenever fLo <= 0 <= fHi.
inline float WrapToRange(float fValue, float fLo, float fHi)
{
    const float fWidth = fHi - fLo;
    const float fD = std::fmod(fValue, fWidth);
    if (fLo > fD)
        return fD + fWidth;
    if (fD >= fHi)
        return fD - fWidth;
    return fD;
}

inline float RadiansToZeroMinimumRange(float fAngle)
{
    return WrapToRange(fAngle, 0.0f, 6.2831855f);
}

// An arc whose start equals its end is the full circle.
inline bool IsAngleBetween(float fAngle, float fStart, float fEnd, float* pfFraction)
{
    const float fA = RadiansToZeroMinimumRange(fAngle);
    float fS = RadiansToZeroMinimumRange(fStart);
    float fE = RadiansToZeroMinimumRange(fEnd);
    if (fS >= fE)
    {
        if (fA >= fS)
            fE += TwoPi;
        else
            fS -= TwoPi;
    }
    if (pfFraction)
        *pfFraction = (fA - fS) / (fE - fS);
    return fA >= fS && fA <= fE;
}
} // namespace Kelto_Maths

#endif
