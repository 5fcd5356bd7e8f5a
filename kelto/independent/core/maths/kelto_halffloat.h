#ifndef KELTO_HALFFLOAT_H
#define KELTO_HALFFLOAT_H

// A 16-bit floating-point value: 1 sign bit, 5 exponent bits (bias 15),
// 10 mantissa bits. Made from a float by cutting the mantissa (no rounding);
// read back as a float exactly.

#include "kelto/independent/core/kelto_types.h"

class Kelto_HalfFloat
{
public:
    // Leaves the bits unset, as the packed value types do.
    Kelto_HalfFloat() {}
    explicit Kelto_HalfFloat(float fValue) : m_uBits(FromFloat(fValue)) {}

    operator float() const { return ToFloat(m_uBits); }
    u16 GetBits() const { return m_uBits; }
    void SetBits(u16 uBits) { m_uBits = uBits; }

    static u16 FromFloat(float fValue);
    static float ToFloat(u16 uBits);

private:
    u16 m_uBits;
};

// The name some callers use for the same type.
using Kelto_Half = Kelto_HalfFloat;

#endif
