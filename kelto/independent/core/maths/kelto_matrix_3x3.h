#ifndef KELTO_MATRIX_3X3_H
#define KELTO_MATRIX_3X3_H

// Row-major 3x3 matrix acting on column vectors (M·v), Euler angles and the
// orientation builders. An orientation matrix holds its local axes in its
// columns: 0 right, 1 up, 2 forward; the identity looks along +Z with +Y up.

#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Matrix_3x3
{
public:
    union
    {
        struct
        {
            float e11, e12, e13;
            float e21, e22, e23;
            float e31, e32, e33;
        };
        Kelto_Vector_3 m_axRows[3];
    };

    Kelto_Matrix_3x3() = default;
    constexpr Kelto_Matrix_3x3(float f11, float f12, float f13, float f21, float f22, float f23, float f31, float f32,
                               float f33)
        : e11(f11), e12(f12), e13(f13), e21(f21), e22(f22), e23(f23), e31(f31), e32(f32), e33(f33)
    {
    }

    Kelto_Matrix_3x3& SetIdentity()
    {
        e11 = 1.0f, e12 = 0.0f, e13 = 0.0f;
        e21 = 0.0f, e22 = 1.0f, e23 = 0.0f;
        e31 = 0.0f, e32 = 0.0f, e33 = 1.0f;
        return *this;
    }

    Kelto_Vector_3& operator[](int i) { return m_axRows[i]; }
    const Kelto_Vector_3& operator[](int i) const { return m_axRows[i]; }

    Kelto_Vector_3 GetColumn0() const { return Kelto_Vector_3(e11, e21, e31); }
    Kelto_Vector_3 GetColumn1() const { return Kelto_Vector_3(e12, e22, e32); }
    Kelto_Vector_3 GetColumn2() const { return Kelto_Vector_3(e13, e23, e33); }

    Kelto_Matrix_3x3& Transpose()
    {
        Swap(e12, e21);
        Swap(e13, e31);
        Swap(e23, e32);
        return *this;
    }

    Kelto_Matrix_3x3 operator*(const Kelto_Matrix_3x3& b) const
    {
        return Kelto_Matrix_3x3(e11 * b.e11 + e12 * b.e21 + e13 * b.e31, e11 * b.e12 + e12 * b.e22 + e13 * b.e32,
                                e11 * b.e13 + e12 * b.e23 + e13 * b.e33,
                                e21 * b.e11 + e22 * b.e21 + e23 * b.e31, e21 * b.e12 + e22 * b.e22 + e23 * b.e32,
                                e21 * b.e13 + e22 * b.e23 + e23 * b.e33,
                                e31 * b.e11 + e32 * b.e21 + e33 * b.e31, e31 * b.e12 + e32 * b.e22 + e33 * b.e32,
                                e31 * b.e13 + e32 * b.e23 + e33 * b.e33);
    }

    // Mᵀ·v: for a rotation this undoes it (the vector's operator* applies M).
    Kelto_Vector_3 operator*(const Kelto_Vector_3& v) const
    {
        return Kelto_Vector_3(e11 * v.x + e21 * v.y + e31 * v.z, e12 * v.x + e22 * v.y + e32 * v.z,
                              e13 * v.x + e23 * v.y + e33 * v.z);
    }

    bool operator==(const Kelto_Matrix_3x3& o) const
    {
        return e11 == o.e11 && e12 == o.e12 && e13 == o.e13 && e21 == o.e21 && e22 == o.e22 && e23 == o.e23 &&
               e31 == o.e31 && e32 == o.e32 && e33 == o.e33;
    }
    bool operator!=(const Kelto_Matrix_3x3& o) const { return !(*this == o); }

    Kelto_Matrix_3x3 operator*(float f) const
    {
        return Kelto_Matrix_3x3(e11 * f, e12 * f, e13 * f, e21 * f, e22 * f, e23 * f, e31 * f, e32 * f, e33 * f);
    }

    Kelto_Matrix_3x3& Zero()
    {
        e11 = e12 = e13 = e21 = e22 = e23 = e31 = e32 = e33 = 0.0f;
        return *this;
    }

    // Every element strictly within the tolerance (not a squared distance).
    bool ApproximatelyEquals(const Kelto_Matrix_3x3& o, float fTolerance = 1.0e-6f) const
    {
        return ApproxEquals(o, fTolerance);
    }
    bool ApproxEquals(const Kelto_Matrix_3x3& o, float fTolerance) const
    {
        return Kelto_Maths::Abs(e11 - o.e11) < fTolerance && Kelto_Maths::Abs(e12 - o.e12) < fTolerance &&
               Kelto_Maths::Abs(e13 - o.e13) < fTolerance && Kelto_Maths::Abs(e21 - o.e21) < fTolerance &&
               Kelto_Maths::Abs(e22 - o.e22) < fTolerance && Kelto_Maths::Abs(e23 - o.e23) < fTolerance &&
               Kelto_Maths::Abs(e31 - o.e31) < fTolerance && Kelto_Maths::Abs(e32 - o.e32) < fTolerance &&
               Kelto_Maths::Abs(e33 - o.e33) < fTolerance;
    }

    // Column 2 is the normalised direction, the up column comes from world +Y.
    static void FromDirection(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xDirection);

    void SetColumns(const Kelto_Vector_3& c0, const Kelto_Vector_3& c1, const Kelto_Vector_3& c2)
    {
        e11 = c0.x, e21 = c0.y, e31 = c0.z;
        e12 = c1.x, e22 = c1.y, e32 = c1.z;
        e13 = c2.x, e23 = c2.y, e33 = c2.z;
    }

private:
    static void Swap(float& a, float& b)
    {
        const float t = a;
        a = b;
        b = t;
    }
};

inline Kelto_Vector_3 Kelto_Vector_3::operator*(const Kelto_Matrix_3x3& m) const
{
    return Kelto_Vector_3(m.e11 * x + m.e12 * y + m.e13 * z, m.e21 * x + m.e22 * y + m.e23 * z,
                          m.e31 * x + m.e32 * y + m.e33 * z);
}

// Radians: x pitch, y yaw, z roll, meaning Ry(y)·Rx(x)·Rz(z).
class Kelto_Euler_3
{
public:
    float x;
    float y;
    float z;

    Kelto_Euler_3() = default;
    constexpr Kelto_Euler_3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    void Zero() { x = y = z = 0.0f; }

    Kelto_Euler_3 operator+(const Kelto_Euler_3& o) const { return Kelto_Euler_3(x + o.x, y + o.y, z + o.z); }
    Kelto_Euler_3 operator-(const Kelto_Euler_3& o) const { return Kelto_Euler_3(x - o.x, y - o.y, z - o.z); }
    Kelto_Euler_3 operator*(float f) const { return Kelto_Euler_3(x * f, y * f, z * f); }
    Kelto_Euler_3 operator/(float f) const { return *this * (1.0f / f); }
    Kelto_Euler_3& operator+=(const Kelto_Euler_3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Kelto_Euler_3& operator-=(const Kelto_Euler_3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Kelto_Euler_3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    Kelto_Euler_3& operator/=(float f) { return *this *= 1.0f / f; }

    // 0 x, 1 y, 2 z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Kelto_Matrix_3x3& ToMatrix(Kelto_Matrix_3x3& xOut) const
    {
        float sx, cx, sy, cy, sz, cz;
        Kelto_Maths::SinCos(x, sx, cx);
        Kelto_Maths::SinCos(y, sy, cy);
        Kelto_Maths::SinCos(z, sz, cz);
        return MatrixOfSinCos(sx, cx, sy, cy, sz, cz, xOut);
    }

    // The matrix of the three angles' sines and cosines: a caller that knows some of them (an
    // angle of 0) gives them as they are and gets the same matrix, bit for bit.
    static Kelto_Matrix_3x3& MatrixOfSinCos(float sx, float cx, float sy, float cy, float sz, float cz,
                                            Kelto_Matrix_3x3& xOut)
    {
        xOut.e11 = cy * cz + sx * sy * sz;
        xOut.e12 = -cy * sz + sx * sy * cz;
        xOut.e13 = cx * sy;
        xOut.e21 = cx * sz;
        xOut.e22 = cx * cz;
        xOut.e23 = -sx;
        xOut.e31 = -sy * cz + sx * cy * sz;
        xOut.e32 = sy * sz + sx * cy * cz;
        xOut.e33 = cx * cy;
        return xOut;
    }

    // At the two gimbal limits the remaining rotation goes into y and z is 0.
    void FromMatrix(const Kelto_Matrix_3x3& m)
    {
        const float s = -m.e23;
        if (!(s < 1.0f))
        {
            x = 1.5707964f;
            y = Kelto_Maths::ATan2(m.e12, m.e32);
            z = 0.0f;
        }
        else if (s > -1.0f)
        {
            x = Kelto_Maths::ASin(s);
            y = Kelto_Maths::ATan2(m.e13, m.e33);
            z = Kelto_Maths::ATan2(m.e21, m.e22);
        }
        else
        {
            x = -1.5707964f;
            y = Kelto_Maths::ATan2(-m.e31, m.e11);
            z = 0.0f;
        }
    }
};

namespace Kelto_Maths
{
inline constexpr Kelto_Matrix_3x3 IdentityMatrix3x3 =
    Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

// Column 1 is the negated (unit) normal.
void OrientationFromNormal(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xNormal);

// Column 1 is exactly the negated normal; column 2 is the direction made
// perpendicular to it.
void OrientationFromDirection(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xNormal, const Kelto_Vector_3& xDirection);

// The twin that keeps column 2 exactly the direction passed and bends the up
// axis instead.
void OrientationFromDirectionExact(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xDirection,
                                   const Kelto_Vector_3& xNormal);
} // namespace Kelto_Maths

#endif
