#ifndef KELTO_RGBA_H
#define KELTO_RGBA_H

// Float colour and its 32-bit 0xAARRGGBB packing; a first-order two-band
// lighting record that evaluates to a colour.

#include <cstring>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_sphericalharmonics.h"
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

    // A new set is zero, like the order-3 set.
    Kelto_SphericalHarmonics_2() { Zero(); }

    float& operator[](int i) { return m_afCoefficients[i]; }
    float operator[](int i) const { return m_afCoefficients[i]; }

    void Zero()
    {
        for (float& f : m_afCoefficients)
            f = 0.0f;
    }

    // Bands 0 and 1 of each channel; the order-3 terms are dropped.
    void Set(const Kelto_SphericalHarmonics_3& xRed, const Kelto_SphericalHarmonics_3& xGreen,
             const Kelto_SphericalHarmonics_3& xBlue)
    {
        for (int j = 0; j < 4; ++j)
        {
            m_afCoefficients[j] = xRed[j];
            m_afCoefficients[4 + j] = xGreen[j];
            m_afCoefficients[8 + j] = xBlue[j];
        }
    }

    void ScaledAdd(const Kelto_SphericalHarmonics_2& o, float fScale)
    {
        for (int i = 0; i < 12; ++i)
            m_afCoefficients[i] = o.m_afCoefficients[i] * fScale + m_afCoefficients[i];
    }

    void Scale(float fFactor)
    {
        for (float& f : m_afCoefficients)
            f *= fFactor;
    }

    Kelto_SphericalHarmonics_2& operator+=(const Kelto_SphericalHarmonics_2& o)
    {
        for (int i = 0; i < 12; ++i)
            m_afCoefficients[i] += o.m_afCoefficients[i];
        return *this;
    }

    // The direction is used as given, not normalised.
    void AddSampleForDirection(float fRed, float fGreen, float fBlue, const Kelto_Vector_3& d)
    {
        const float afChannel[3] = {fRed, fGreen, fBlue};
        for (int k = 0; k < 3; ++k)
        {
            float* c = &m_afCoefficients[4 * k];
            c[0] += afChannel[k];
            c[1] += afChannel[k] * d.x;
            c[2] += afChannel[k] * d.y;
            c[3] += afChannel[k] * d.z;
        }
    }

    // The linear terms of each channel as a row vector times m.
    Kelto_SphericalHarmonics_2& RotateToModelSpace(const Kelto_Matrix_3x3& m)
    {
        for (int k = 0; k < 3; ++k)
        {
            float* c = &m_afCoefficients[4 * k];
            const float a = c[1];
            const float b = c[2];
            const float e = c[3];
            c[1] = m.e11 * a + m.e21 * b + m.e31 * e;
            c[2] = m.e12 * a + m.e22 * b + m.e32 * e;
            c[3] = m.e13 * a + m.e23 * b + m.e33 * e;
        }
        return *this;
    }

    // The direction of the summed linear terms; zero when they cancel.
    void GetBrighestDirection(Kelto_Vector_3& xOut) const
    {
        const float* c = m_afCoefficients;
        xOut = Kelto_Vector_3(c[1] + c[5] + c[9], c[2] + c[6] + c[10], c[3] + c[7] + c[11]);
        xOut.Normalise();
    }

    // Blends each term towards its luminance tinted by the colour; the
    // strength is limited to [0, 1].
    void Colourise(float fRed, float fGreen, float fBlue, float fStrength)
    {
        fStrength = Kelto_Maths::ClampToRange<float>(fStrength, 0.0f, 1.0f);
        const float fKeep = 1.0f - fStrength;
        for (int j = 0; j < 4; ++j)
        {
            float& r = m_afCoefficients[j];
            float& g = m_afCoefficients[4 + j];
            float& b = m_afCoefficients[8 + j];
            const float fLuminance = (0.3f * r + 0.59f * g + 0.11f * b) * fStrength;
            r = r * fKeep + fLuminance * fRed;
            g = g * fKeep + fLuminance * fGreen;
            b = b * fKeep + fLuminance * fBlue;
        }
    }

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
