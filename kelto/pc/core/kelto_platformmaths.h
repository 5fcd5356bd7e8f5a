#ifndef KELTO_PLATFORMMATHS_H
#define KELTO_PLATFORMMATHS_H

// Processor-specific scalar inlines and the engine's random number generator.
// Included by kelto_maths.h; code normally includes that header instead.

#include <cmath>
#include <xmmintrin.h>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace Kelto_Maths
{
// IEEE single-precision square root (sqrtss), never an estimate.
inline float Sqrt(float fX)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(fX)));
}

inline float InvSqrt(float fX)
{
    return 1.0f / Sqrt(fX);
}

// Evaluated in extended precision and rounded once, so each result is the
// float nearest the true value and rotations built from it agree elementwise.
inline void SinCos(float fAngle, float& fSin, float& fCos)
{
    const long double ldAngle = fAngle;
    fSin = static_cast<float>(std::sin(ldAngle));
    fCos = static_cast<float>(std::cos(ldAngle));
}

inline void SinCos(float fAngle, float* pfSin, float* pfCos)
{
    SinCos(fAngle, *pfSin, *pfCos);
}

// The first angle's sine and cosine into the first two pointers, the second's into the last two.
inline void SinCos2(float fA, float fB, float* pfSinA, float* pfCosA, float* pfSinB, float* pfCosB)
{
    SinCos(fA, *pfSinA, *pfCosA);
    SinCos(fB, *pfSinB, *pfCosB);
}

// Nearest integer in the SIMD unit's current rounding mode, which the engine
// keeps at round-half-to-even (colour packing relies on it). A value outside
// the int range, and NaN, give the smallest int.
inline int FloatToInt_Near(float fX)
{
    return _mm_cvtss_si32(_mm_set_ss(fX));
}

// Toward zero whatever the rounding mode; out of range and NaN as above.
inline int FloatToInt_Chop(float fX)
{
    return _mm_cvttss_si32(_mm_set_ss(fX));
}
} // namespace Kelto_Maths

// Small deterministic generator. Sequences are part of the game's behaviour
// (replays, state handed to other machines), so the step must stay bit-exact.
class Kelto_RandomGenerator
{
public:
    constexpr Kelto_RandomGenerator() : iHigh(~0), iLow(0) {}
    explicit constexpr Kelto_RandomGenerator(int iSeed) : Kelto_RandomGenerator() { Seed(iSeed); }

    constexpr void Seed(int iSeed)
    {
        iLow = iSeed;
        iHigh = ~iSeed;
    }
    constexpr void SetSeed(u32 uSeed) { Seed(static_cast<int>(uSeed)); }

    void GetState(int& iOutLow, int& iOutHigh) const
    {
        iOutLow = iLow;
        iOutHigh = iHigh;
    }

    void SetState(int iNewLow, int iNewHigh)
    {
        iLow = iNewLow;
        iHigh = iNewHigh;
    }

    // One step; the new high word, all 32 bits. The high word is rotated by
    // an addition of the arithmetically shifted-down half (not an OR): for a
    // negative word the copied sign bits carry into the sum.
    u32 GetRawValue()
    {
        const u32 uHigh = static_cast<u32>(iHigh);
        u32 uNewHigh = (uHigh << 16) + static_cast<u32>(iHigh >> 16);
        uNewHigh += static_cast<u32>(iLow);
        const u32 uNewLow = static_cast<u32>(iLow) + uNewHigh;
        iHigh = static_cast<s32>(uNewHigh);
        iLow = static_cast<s32>(uNewLow);
        return uNewHigh;
    }

    // 31-bit value: the raw word without its lowest bit.
    u32 GetIntU() { return GetRawValue() >> 1; }

    // In [0, 1]: values of r within 64 of 2^31 round up to exactly 1.
    float GetUnitFloat()
    {
        return static_cast<float>(static_cast<double>(GetIntU()) / 2147483648.0);
    }

    int GetInt(int iMin, int iMax)
    {
        KELTO_ASSERT(iMax >= iMin, "Kelto_RandomGenerator::GetInt: iMax<iMin");
        const u32 uCount = static_cast<u32>(iMax > iMin ? iMax : iMin) - static_cast<u32>(iMin) + 1u;
        return static_cast<int>(static_cast<u32>(iMin) + GetIntU() % uCount);
    }

    // Computed in extended precision and rounded to float once.
    float GetFloat(float fMin, float fMax)
    {
        KELTO_ASSERT(fMax >= fMin, "Kelto_RandomGenerator::GetFloat: fMax<fMin");
        const long double ldUnit = static_cast<long double>(GetIntU()) / 2147483648.0L;
        const long double ldRange = static_cast<long double>(fMax) - static_cast<long double>(fMin);
        return static_cast<float>(static_cast<long double>(fMin) + ldUnit * ldRange);
    }

    // Normal distribution (mean 0, deviation 1). The second value of each pair
    // is cached once for all generators.
    float GetGaussian();

private:
    s32 iHigh;
    s32 iLow;
};

// The global generator, used by the game logic on the main thread only.
extern Kelto_RandomGenerator g_xRandomGenerator;

namespace Kelto_Random
{
inline Kelto_RandomGenerator& GetGenerator() { return g_xRandomGenerator; }

inline u32 GetIntU() { return GetGenerator().GetIntU(); }
inline float GetFloat() { return GetGenerator().GetUnitFloat(); }
inline float GetFloatInRange(float fMin, float fMax) { return GetGenerator().GetFloat(fMin, fMax); }
inline int GetInt(int iMin, int iMax) { return GetGenerator().GetInt(iMin, iMax); }
inline int GetIntInRange(int iMin, int iMax) { return GetGenerator().GetInt(iMin, iMax); }
inline void Seed(int iSeed) { GetGenerator().Seed(iSeed); }
inline void SetSeed(u32 uSeed) { GetGenerator().SetSeed(uSeed); }
inline s32 GetRawInt() { return static_cast<s32>(GetGenerator().GetRawValue()); }
// Reports a generator still in the state its constructor left (never seeded).
inline void AssertSeeded()
{
    int iLow = 0;
    int iHigh = 0;
    GetGenerator().GetState(iLow, iHigh);
    KELTO_ASSERT(iLow != 0 || iHigh != ~0, "random number generator not seeded");
}
inline void GetState(int& iLow, int& iHigh) { GetGenerator().GetState(iLow, iHigh); }
inline void SetState(int iLow, int iHigh) { GetGenerator().SetState(iLow, iHigh); }
} // namespace Kelto_Random

#endif
