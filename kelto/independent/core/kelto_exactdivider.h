#ifndef KELTO_EXACTDIVIDER_H
#define KELTO_EXACTDIVIDER_H

// Division by a fixed 32-bit divisor of values that must be exact multiples of
// it (offsets of pool elements), without a divide instruction. The divisor is
// 2^k times an odd d, and i is the inverse of d (mod 2^32). A multiple of the
// divisor times i is the quotient shifted up by k bits; anything else either
// keeps a set bit among its low k bits (an odd factor keeps the trailing
// zeros) or leaves a product above (2^32 - 1) / d. Rotating the product right
// by k bits puts those low bits on top, so one comparison with
// (2^32 - 1) / divisor decides both.
//
// The same over 64 bits gives the quotient of any 64-bit value that is a
// multiple and a value above (2^64 - 1) / divisor for any other: one compare
// with a count of multiples then asks both that a value is a multiple and
// that its quotient is below the count.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_ExactDivider
{
    void Init(u32 uDivisor)
    {
        if (!uDivisor)
            uDivisor = 1;
        m_uShift = static_cast<u32>(__builtin_ctz(uDivisor));
        const u32 uOdd = uDivisor >> m_uShift;
        // Newton's iteration: each step doubles the correct low bits, from
        // the 3 that an odd number as its own inverse has.
        u64 uInverse = uOdd;
        for (int i = 0; i < 5; ++i)
            uInverse *= 2u - uOdd * uInverse;
        m_uInverse = static_cast<u32>(uInverse);
        m_uInverse64 = uInverse;
        m_uLimit = 0xFFFFFFFFu / uDivisor;
    }
    bool IsMultiple(u32 uValue) const
    {
        const u32 uProduct = uValue * m_uInverse;
        // The rotation by 0 must not shift by 32.
        const u32 uRotated = (uProduct >> m_uShift) | (uProduct << ((32u - m_uShift) & 31u));
        return uRotated <= m_uLimit;
    }
    // Only for multiples of the divisor.
    u32 DivideMultiple(u32 uValue) const { return (uValue >> m_uShift) * m_uInverse; }
    // The quotient for a multiple, above (2^64 - 1) / divisor for any other value.
    u64 QuotientOrAbove(u64 uValue) const
    {
        const u64 uProduct = uValue * m_uInverse64;
        return (uProduct >> m_uShift) | (uProduct << ((64u - m_uShift) & 63u));
    }

    u64 m_uInverse64 = 1;
    u32 m_uShift = 0;
    u32 m_uInverse = 1;
    u32 m_uLimit = 0xFFFFFFFFu;
};

#endif
