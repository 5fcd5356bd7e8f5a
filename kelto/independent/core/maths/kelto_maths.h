#ifndef KELTO_MATHS_H
#define KELTO_MATHS_H

// Scalar maths used everywhere: fixed tie rules for Min/Max, checked clamping
// and interpolation, angle wrapping and the single-precision wrappers of the C
// library. Every function is a header inline with no state, so all copies the
// linker keeps behave the same.

#include <bit>
#include <cmath>

#include "kelto/pc/core/kelto_platformmaths.h"

namespace Kelto_Maths
{
// The derived constants are single-precision results of their formula, so
// each is the float its formula gives, not the nearest float to the exact value.
inline constexpr float LargeFloat = 1.0e30f;
inline constexpr float Pi = 3.1415927f;
inline constexpr float HalfPi = Pi * 0.5f;
inline constexpr float TwoPi = Pi * 2.0f;
inline constexpr float DegreesToRadians = Pi / 180.0f;
inline constexpr float RadiansToDegrees = 180.0f / Pi;
inline constexpr float Sqrt2 = 1.4142135f;
inline constexpr float OneOverSqrt2 = 1.0f / Sqrt2;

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

// Also for a signalling NaN; infinities are numbers.
inline bool IsNaN(float fX)
{
    return fX != fX;
}

inline double FtoD(float fX)
{
    return static_cast<double>(fX);
}

// 0 at or below tMin, 1 at or above tMax, linear in between.
template <typename T>
inline T SmoothStep(const T& value, const T& tMin, const T& tMax)
{
    return (ClampToRange(value, tMin, tMax) - tMin) / (tMax - tMin);
}

// The product formed in double precision and rounded once: 90, 180 and 360
// degrees give the floats of pi/2, pi and 2pi, and back again exactly.
inline float DegToRad(float fDegrees)
{
    return static_cast<float>(static_cast<double>(fDegrees) * static_cast<double>(DegreesToRadians));
}
inline float RadToDeg(float fRadians)
{
    return static_cast<float>(static_cast<double>(fRadians) * static_cast<double>(RadiansToDegrees));
}

// The C library's double-precision functions at the widened argument, rounded
// once: Sin and Tan are exactly odd and Cos exactly even, as the library's are.
inline float Sin(float fX) { return static_cast<float>(std::sin(static_cast<double>(fX))); }
inline float Cos(float fX) { return static_cast<float>(std::cos(static_cast<double>(fX))); }
inline float Tan(float fX) { return static_cast<float>(std::tan(static_cast<double>(fX))); }
inline float ASin(float fX) { return static_cast<float>(std::asin(static_cast<double>(fX))); }
inline float ACos(float fX) { return static_cast<float>(std::acos(static_cast<double>(fX))); }
inline float ATan2(float fY, float fX)
{
    return static_cast<float>(std::atan2(static_cast<double>(fY), static_cast<double>(fX)));
}
inline float Floor(float fX) { return std::floor(fX); }
inline float Ceil(float fX) { return std::ceil(fX); }
inline float Pow(float fBase, float fPower) { return std::pow(fBase, fPower); }

// Halves round up: 2.5 gives 3 and -0.5 gives 0.
inline float Round(float fX) { return Floor(fX + 0.5f); }

// The power taken in double precision and rounded to float once.
inline float Power(float fBase, float fExponent)
{
    return static_cast<float>(std::pow(static_cast<double>(fBase), static_cast<double>(fExponent)));
}

// Square and multiply, modulo 2^32.
inline unsigned int Power(unsigned int uBase, unsigned int uExponent)
{
    unsigned int uResult = 1;
    while (uExponent != 0)
    {
        if (uExponent & 1u)
            uResult *= uBase;
        uBase *= uBase;
        uExponent >>= 1;
    }
    return uResult;
}

// 0 counts as a power of two.
inline bool IsPowerOf2(u32 u) { return (u & (u - 1)) == 0; }

// The largest k with 2^k <= u (31 from 2^31 up); 0 for 0 and 1.
inline u32 GetFloorLog2(u32 u)
{
    return u <= 1 ? 0 : 31 - static_cast<u32>(std::countl_zero(u));
}

// The smallest k with 2^k >= u (32 above 2^31); 0 for 0 and 1. Counts can
// come from data, so the answer takes a bit scan, not a doubling loop.
inline u32 GetCeilLog2(u32 u)
{
    return u <= 1 ? 0 : 32 - static_cast<u32>(std::countl_zero(u - 1));
}

// u itself for 0 and 1, otherwise its highest set bit.
inline u32 GetFloorPow2(u32 u)
{
    return u <= 1 ? u : 1u << GetFloorLog2(u);
}

// u itself for 0 and 1, otherwise the smallest power of two not below u; 0
// above 2^31, where the power leaves the 32 bits.
inline u32 GetCeilPow2(u32 u)
{
    if (u <= 1)
        return u;
    const u32 uFloor = GetFloorPow2(u);
    return uFloor == u ? u : uFloor << 1;
}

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

// In [fMin, fMax) whenever fMin <= 0 <= fMax: fMin stays, fMax becomes fMin.
inline float AngleToRange(float fValue, float fMin, float fMax)
{
    const float fRange = fMax - fMin;
    const float fD = std::fmod(fValue, fRange);
    if (fMin > fD)
        return fD + fRange;
    if (fD >= fMax)
        return fD - fRange;
    return fD;
}

inline float WrapToRange(float fValue, float fLo, float fHi)
{
    return AngleToRange(fValue, fLo, fHi);
}

// In [-pi, pi): pi gives -pi.
inline float RadiansToZeroCentredRange(float fAngle)
{
    return AngleToRange(fAngle, -Pi, Pi);
}

// In [0, 2pi).
inline float RadiansToZeroMinimumRange(float fAngle)
{
    return AngleToRange(fAngle, 0.0f, TwoPi);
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
