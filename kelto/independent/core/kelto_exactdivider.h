#ifndef KELTO_EXACTDIVIDER_H
#define KELTO_EXACTDIVIDER_H

// Division by a fixed 32-bit divisor of values that must be exact multiples of
// it (offsets of pool elements), without a divide instruction. The divisor is
// 2^k times an odd d: a value is a multiple when its low k bits are clear and
// (value >> k) times the inverse of d (mod 2^32) is at most (2^32 - 1) / d;
// that product is then the quotient.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_ExactDivider
{
    void Init(u32 uDivisor)
    {
        if (!uDivisor)
            uDivisor = 1;
        m_uShift = static_cast<u32>(__builtin_ctz(uDivisor));
        m_uLowMask = (1u << m_uShift) - 1u;
        const u32 uOdd = uDivisor >> m_uShift;
        u32 uInverse = uOdd; // Newton's iteration: each step doubles the correct low bits
        for (int i = 0; i < 5; ++i)
            uInverse *= 2u - uOdd * uInverse;
        m_uInverse = uInverse;
        m_uLimit = 0xFFFFFFFFu / uOdd;
    }
    bool IsMultiple(u32 uValue) const
    {
        return (uValue & m_uLowMask) == 0 && (uValue >> m_uShift) * m_uInverse <= m_uLimit;
    }
    // Only for multiples of the divisor.
    u32 DivideMultiple(u32 uValue) const { return (uValue >> m_uShift) * m_uInverse; }

    u32 m_uLowMask = 0;
    u32 m_uShift = 0;
    u32 m_uInverse = 1;
    u32 m_uLimit = 0xFFFFFFFFu;
};

#endif
