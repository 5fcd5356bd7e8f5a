#ifndef KELTO_COMPRESSEDQUAT_H
#define KELTO_COMPRESSEDQUAT_H

// Rotations packed into 32 bits.
//
// Kelto_CompressedQuat: the sign bits of x, y, z (bits 31, 30, 29) after w is
// made non-negative, two 9-bit angles of the axis (bits 20-28 and 11-19) and
// |w| in 11 bits (bits 0-10). Read back with Unpak.
//
// Kelto_CompressedQuatF: the fast form read back by Kelto_Quat::Unpak: the
// largest component is dropped (rebuilt as non-negative), the other three
// are stored in 10 bits each.

#include "kelto/independent/core/maths/kelto_quat.h"

class Kelto_CompressedQuat
{
public:
    // Leaves the bits unset.
    Kelto_CompressedQuat() {}
    explicit Kelto_CompressedQuat(const Kelto_Quat& xQuat);

    void Unpak(Kelto_Quat& xOut) const;
    u32 GetBits() const { return m_uBits; }
    void SetBits(u32 uBits) { m_uBits = uBits; }

private:
    u32 m_uBits;
};

class Kelto_CompressedQuatF
{
public:
    // Leaves the bits unset.
    Kelto_CompressedQuatF() {}
    explicit Kelto_CompressedQuatF(const Kelto_Quat& xQuat);

    void Unpak(Kelto_Quat& xOut) const { xOut.Unpak(m_uBits); }
    u32 GetBits() const { return m_uBits; }
    void SetBits(u32 uBits) { m_uBits = uBits; }

private:
    u32 m_uBits;
};

// The name some callers use for the same type.
using Kelto_CompressedQuatFast = Kelto_CompressedQuatF;

#endif
