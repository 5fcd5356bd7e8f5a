#ifndef KELTO_RGBA_H
#define KELTO_RGBA_H

// Float colour and its 32-bit 0xAARRGGBB packing; a first-order two-band
// lighting record that evaluates to a colour.

#include <cstring>

#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_RGBA
{
public:
    float r;
    float g;
    float b;
    float a;

    Kelto_RGBA() = default;
    constexpr Kelto_RGBA(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}
    explicit Kelto_RGBA(u32 uARGB) { SetARGB(uARGB); }

    void SetARGB(u32 uARGB)
    {
        b = static_cast<float>(uARGB & 0xFF) / 255.0f;
        g = static_cast<float>((uARGB >> 8) & 0xFF) / 255.0f;
        r = static_cast<float>((uARGB >> 16) & 0xFF) / 255.0f;
        a = static_cast<float>(uARGB >> 24) / 255.0f;
    }

    // Channels round to nearest, ties to even. Bytes are not masked: without
    // clamping a channel outside [0, 1] carries into its neighbour, so pass
    // false only for colours known to be in range.
    u32 GetARGB(bool bClamp) const
    {
        const u32 uA = Channel(a, bClamp);
        const u32 uR = Channel(r, bClamp);
        const u32 uG = Channel(g, bClamp);
        const u32 uB = Channel(b, bClamp);
        return ((uA * 256u + uR) * 256u + uG) * 256u + uB;
    }

private:
    static u32 Channel(float fC, bool bClamp)
    {
        if (bClamp)
            fC = Kelto_Maths::ClampToRange(fC, 0.0f, 1.0f);
        return static_cast<u32>(Kelto_Maths::FloatToInt_Near(fC * 255.0f));
    }
};

// Per channel (red, green, blue) the coefficients (constant, x, y, z).
class Kelto_SphericalHarmonics_2
{
public:
    float m_afCoefficients[12];

    // Negative and NaN channels give 0; alpha is 1.
    Kelto_RGBA EvaluateInDirection(const Kelto_Vector_3& d) const
    {
        float afRGB[3];
        for (int i = 0; i < 3; ++i)
        {
            const float* k = &m_afCoefficients[i * 4];
            const float fValue = k[0] + k[1] * d.x + k[2] * d.y + k[3] * d.z;
            afRGB[i] = Kelto_Maths::Max(fValue, 0.0f);
        }
        return Kelto_RGBA(afRGB[0], afRGB[1], afRGB[2], 1.0f);
    }

    // Byte-wise, as the records are compared when they are shared.
    bool operator==(const Kelto_SphericalHarmonics_2& o) const
    {
        return std::memcmp(m_afCoefficients, o.m_afCoefficients, sizeof(m_afCoefficients)) == 0;
    }
};

#endif
