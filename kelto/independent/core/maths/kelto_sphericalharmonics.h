#ifndef KELTO_SPHERICALHARMONICS_H
#define KELTO_SPHERICALHARMONICS_H

// Order-3 (bands 0 to 2) spherical harmonics of one channel, on the
// unnormalised basis 1, x, y, z, xy, yz, xz, 3z² − 1, x² − y².

#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_SphericalHarmonics_3
{
public:
    // A new set is zero: sets are often written a coefficient at a time and
    // then compared or summed whole.
    Kelto_SphericalHarmonics_3() { Zero(); }

    float& operator[](int i) { return m_afCoefficients[i]; }
    float operator[](int i) const { return m_afCoefficients[i]; }

    void Zero()
    {
        for (float& f : m_afCoefficients)
            f = 0.0f;
    }

    bool IsZero() const
    {
        for (float f : m_afCoefficients)
            if (!(f == 0.0f))
                return false;
        return true;
    }

    bool operator==(const Kelto_SphericalHarmonics_3& o) const
    {
        for (int i = 0; i < 9; ++i)
            if (!(m_afCoefficients[i] == o.m_afCoefficients[i]))
                return false;
        return true;
    }

    // The direction is used as given, not normalised.
    void AddSampleForDirection(float fValue, const Kelto_Vector_3& d)
    {
        float* c = m_afCoefficients;
        c[0] += fValue;
        c[1] += fValue * d.x;
        c[2] += fValue * d.y;
        c[3] += fValue * d.z;
        c[4] += (fValue * d.x) * d.y;
        c[5] += (fValue * d.y) * d.z;
        c[6] += (fValue * d.x) * d.z;
        c[7] += ((3.0f * d.z) * d.z - 1.0f) * fValue;
        c[8] += (d.x * d.x - d.y * d.y) * fValue;
    }

    float GetZerothOrder() const { return m_afCoefficients[0]; }

    float EvaluateInDirection(const Kelto_Vector_3& d) const
    {
        const float* c = m_afCoefficients;
        float s = c[0];
        s += c[1] * d.x;
        s += c[2] * d.y;
        s += c[3] * d.z;
        s += (c[4] * d.x) * d.y;
        s += (c[5] * d.y) * d.z;
        s += (c[6] * d.x) * d.z;
        s += ((3.0f * d.z) * d.z - 1.0f) * c[7];
        s += (d.x * d.x - d.y * d.y) * c[8];
        return s;
    }

    // The plain sum of products: no weights per band.
    float Integrate(const Kelto_SphericalHarmonics_3& o) const
    {
        float s = 0.0f;
        for (int i = 0; i < 9; ++i)
            s += o.m_afCoefficients[i] * m_afCoefficients[i];
        return s;
    }

    Kelto_SphericalHarmonics_3& operator*=(float f)
    {
        for (float& c : m_afCoefficients)
            c *= f;
        return *this;
    }
    Kelto_SphericalHarmonics_3& operator/=(float f)
    {
        const float r = 1.0f / f;
        for (float& c : m_afCoefficients)
            c *= r;
        return *this;
    }

    Kelto_SphericalHarmonics_3& operator+=(const Kelto_SphericalHarmonics_3& o)
    {
        for (int i = 0; i < 9; ++i)
            m_afCoefficients[i] += o.m_afCoefficients[i];
        return *this;
    }

    // The product of the bands 0 and 1 only; bands 2 are left as they are.
    Kelto_SphericalHarmonics_3& operator*=(const Kelto_SphericalHarmonics_3& o)
    {
        float* c = m_afCoefficients;
        const float* k = o.m_afCoefficients;
        const float c0 = c[0];
        const float c1 = k[0] * c[1] + c0 * k[1];
        const float c2 = k[0] * c[2] + c0 * k[2];
        const float c3 = k[0] * c[3] + c0 * k[3];
        c[0] = c0 * k[0];
        c[1] = c1;
        c[2] = c2;
        c[3] = c3;
        return *this;
    }

private:
    float m_afCoefficients[9];
};

#endif
