/*
 * Converts between 32-bit floats and 16-bit halves by working directly on the bit fields. Both
 * directions split off sign, exponent and mantissa and branch on the exponent, so infinities,
 * not-a-numbers and subnormals get their own paths.
 */
#include "kelto/independent/core/maths/kelto_halffloat.h"

#include <cstring>

u16 Kelto_HalfFloat::FromFloat(float fValue)
{
    u32 uBits;
    std::memcpy(&uBits, &fValue, 4);
    const u16 uSign = static_cast<u16>((uBits >> 16) & 0x8000u);
    const u32 uExponent = (uBits >> 23) & 0xFFu;
    u32 uMantissa = uBits & 0x7FFFFFu;

    if (uExponent == 0xFFu)
    {
        if (uMantissa == 0)
            return static_cast<u16>(uSign | 0x7C00u);
        // Not a number stays one: the top mantissa bits, at least one of them set.
        u16 uHalfMantissa = static_cast<u16>(uMantissa >> 13);
        // A payload held only in the low 13 bits has been cut to 0, which would read back as
        // infinity.
        if (uHalfMantissa == 0)
            uHalfMantissa = 0x200u;
        return static_cast<u16>(uSign | 0x7C00u | uHalfMantissa);
    }

    const s32 iExponent = static_cast<s32>(uExponent) - 127 + 15;
    // 65536 gives 31 and becomes infinity; 65535 gives 30 and is cut to 0x7BFF, which is 65504.
    if (iExponent > 30)
        return static_cast<u16>(uSign | 0x7C00u);
    if (iExponent <= 0)
    {
        // More than ten powers of two below the smallest normal half: zero.
        if (iExponent < -10)
            return uSign;
        // A subnormal half has no implicit 1, so it is written out: 2^-15 has iExponent 0, and
        // 0x800000 moves right by 14 to 0x200.
        uMantissa |= 0x800000u;
        return static_cast<u16>(uSign | (uMantissa >> (14 - iExponent)));
    }
    return static_cast<u16>(uSign | (static_cast<u32>(iExponent) << 10) | (uMantissa >> 13));
}

float Kelto_HalfFloat::ToFloat(u16 uHalf)
{
    const u32 uSign = static_cast<u32>(uHalf & 0x8000u) << 16;
    u32 uExponent = (uHalf >> 10) & 0x1Fu;
    u32 uMantissa = uHalf & 0x3FFu;
    u32 uBits;
    if (uExponent == 0x1Fu)
        uBits = uSign | 0x7F800000u | (uMantissa << 13);
    else if (uExponent != 0)
        uBits = uSign | ((uExponent - 15 + 127) << 23) | (uMantissa << 13);
    else if (uMantissa == 0)
        uBits = uSign;
    else
    {
        // Subnormal: shift the leading 1 up to the implicit place.
        s32 iExponent = 1 - 15 + 127;
        // Ends because the mantissa is not 0 here: from 1 it takes ten shifts, leaving exponent
        // 103, which is 2^-24.
        while ((uMantissa & 0x400u) == 0)
        {
            uMantissa <<= 1;
            --iExponent;
        }
        uBits = uSign | (static_cast<u32>(iExponent) << 23) | ((uMantissa & 0x3FFu) << 13);
    }
    float fValue;
    std::memcpy(&fValue, &uBits, 4);
    return fValue;
}
