#ifndef KELTO_COMPRESSEDVECTOR3_H
#define KELTO_COMPRESSEDVECTOR3_H

// A 3-vector packed into one 32-bit word as three integer bit fields. The
// layout fixes whether the fields are signed, the range R that maps to a
// field's full scale, and each field's width and lowest bit. Values beyond
// the range come back clamped; within it each component comes back as the
// nearest multiple of R / Q (Q the field's scale), so the error is at most
// half a step. Bits outside the three fields are always 0.

#include <cmath>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_maths.h"

// A layout: signed or unsigned fields, the range R, then the width and lowest
// bit of the x, y and z fields.
template <bool SIGNED, u32 RANGE, u32 X_WIDTH, u32 X_SHIFT, u32 Y_WIDTH, u32 Y_SHIFT, u32 Z_WIDTH, u32 Z_SHIFT>
struct Kelto_CompressedVector3Layout
{
    static constexpr bool kbSigned = SIGNED;
    static constexpr float kfRange = static_cast<float>(RANGE);
    static constexpr u32 kauWidth[3] = {X_WIDTH, Y_WIDTH, Z_WIDTH};
    static constexpr u32 kauShift[3] = {X_SHIFT, Y_SHIFT, Z_SHIFT};
    static_assert(X_WIDTH + Y_WIDTH + Z_WIDTH <= 32 && X_WIDTH >= 2 && Y_WIDTH >= 2 && Z_WIDTH >= 2);
    static_assert(X_SHIFT + X_WIDTH <= 32 && Y_SHIFT + Y_WIDTH <= 32 && Z_SHIFT + Z_WIDTH <= 32);
};

// The layouts in use.
using Kelto_CompressedVector3Layout_Unsigned888 = Kelto_CompressedVector3Layout<false, 1, 8, 8, 8, 16, 8, 24>;
using Kelto_CompressedVector3Layout_Signed111110 = Kelto_CompressedVector3Layout<true, 1, 11, 0, 11, 11, 10, 22>;
// z in the low bits, x in the top seven.
using Kelto_CompressedVector3Layout_Signed71114 = Kelto_CompressedVector3Layout<true, 1, 7, 25, 11, 14, 14, 0>;
using Kelto_CompressedVector3Layout_Signed888Range32 = Kelto_CompressedVector3Layout<true, 32, 8, 0, 8, 8, 8, 16>;

template <class LAYOUT> class Kelto_CompressedVector3
{
public:
    Kelto_CompressedVector3() = default;
    Kelto_CompressedVector3(float fX, float fY, float fZ) { Compress(fX, fY, fZ); }

    void Compress(float fX, float fY, float fZ)
    {
        m_uPacked = PackField(fX, 0) | PackField(fY, 1) | PackField(fZ, 2);
    }

    u32 GetPackedValue() const { return m_uPacked; }

    void Extract(float& fX, float& fY, float& fZ) const
    {
        fX = ExtractField(0);
        fY = ExtractField(1);
        fZ = ExtractField(2);
    }

private:
    static constexpr u32 Mask(u32 uComponent) { return (1u << LAYOUT::kauWidth[uComponent]) - 1u; }
    static constexpr float Scale(u32 uComponent)
    {
        return static_cast<float>(LAYOUT::kbSigned ? (1u << (LAYOUT::kauWidth[uComponent] - 1)) - 1u
                                                   : Mask(uComponent));
    }

    static u32 PackField(float fValue, u32 uComponent)
    {
        const float fUnit = fValue * (1.0f / LAYOUT::kfRange);
        const float fClamped = Kelto_Maths::ClampToRange(fUnit, LAYOUT::kbSigned ? -1.0f : 0.0f, 1.0f);
        // To nearest, ties to even: 127.5 gives 128 and -511.5 gives -512.
        const long iQuantised = std::lrint(fClamped * Scale(uComponent));
        return (static_cast<u32>(iQuantised) & Mask(uComponent)) << LAYOUT::kauShift[uComponent];
    }

    float ExtractField(u32 uComponent) const
    {
        const u32 uField = (m_uPacked >> LAYOUT::kauShift[uComponent]) & Mask(uComponent);
        s32 iField = static_cast<s32>(uField);
        if (LAYOUT::kbSigned)
        {
            const u32 uUnused = 32u - LAYOUT::kauWidth[uComponent];
            iField = static_cast<s32>(uField << uUnused) >> uUnused;
        }
        return static_cast<float>(iField) * (1.0f / Scale(uComponent)) * LAYOUT::kfRange;
    }

    u32 m_uPacked;
};

#endif
