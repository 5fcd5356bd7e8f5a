/*
 * Small float and integer vectors whose arithmetic is written inline: binary operators build a new
 * value, while compound ones change the object in place. The float types lay named components over
 * an array, so the same storage is reached by name or by index, with no range check. Lengths go
 * from MagnitudeSquared through Kelto_Maths::Sqrt, and Normalise scales by the reciprocal of that
 * length unless it is zero. The random setters and the links to the aligned vector and matrix
 * types are only declared here.
 */
#ifndef KELTO_VECTOR_H
#define KELTO_VECTOR_H

// Plain 2- and 3-component float vectors, used by value in every inner loop.
// Default construction leaves the components unset.

#include "kelto/independent/core/maths/kelto_maths.h"

// Only references to these types appear below, so declarations are enough and their headers need
// not be included.
class Kelto_RandomGenerator;
class Kelto_AVector3;
class Kelto_Matrix_3x3;

class Kelto_Vector_2
{
public:
    // Both views share storage, so a write to m_afElements[1] is seen as y. This relies on the
    // compiler accepting unnamed structs and on the floats lying next to each other without
    // padding.
    union
    {
        struct
        {
            float x;
            float y;
        };
        float m_afElements[2];
    };

    // Defaulting the constructor keeps the type trivial, so creating a large array of vectors runs
    // no code for each element.
    Kelto_Vector_2() = default;
    constexpr Kelto_Vector_2(float fX, float fY) : x(fX), y(fY) {}

    void Zero() { x = y = 0.0f; }

    Kelto_Vector_2 operator+(const Kelto_Vector_2& o) const { return Kelto_Vector_2(x + o.x, y + o.y); }
    Kelto_Vector_2 operator-(const Kelto_Vector_2& o) const { return Kelto_Vector_2(x - o.x, y - o.y); }
    Kelto_Vector_2& operator+=(const Kelto_Vector_2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Kelto_Vector_2& operator-=(const Kelto_Vector_2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Kelto_Vector_2 operator*(float f) const { return Kelto_Vector_2(x * f, y * f); }
    // One reciprocal, two multiplications.
    Kelto_Vector_2& operator/=(float f)
    {
        // f must not be 0: the reciprocal would be infinite, and a zero component times infinity
        // is NaN. Results may differ in the last bit from a true division.
        const float fInv = 1.0f / f;
        x *= fInv;
        y *= fInv;
        return *this;
    }

    float Dot(const Kelto_Vector_2& o) const { return x * o.x + y * o.y; }
    float MagnitudeSquared() const { return x * x + y * y; }
    float Magnitude() const { return Kelto_Maths::Sqrt(MagnitudeSquared()); }

    // Returns the previous length; a zero vector stays zero.
    float Normalise()
    {
        const float fMag = Magnitude();
        // Guards the reciprocal only. A vector so short that its squares underflow to 0 also
        // counts as zero and is left as it was. For (3, 4) the length is 5, the components become
        // about 0.6 and 0.8, and 5 is returned.
        if (fMag != 0.0f)
        {
            const float fInv = 1.0f / fMag;
            x *= fInv;
            y *= fInv;
        }
        return fMag;
    }

    float& operator[](int i) { return m_afElements[i]; }
    float operator[](int i) const { return m_afElements[i]; }

    // Exact comparison: 0 and -0 are equal, and a vector holding NaN is unequal even to itself.
    bool operator==(const Kelto_Vector_2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Kelto_Vector_2& o) const { return !(*this == o); }

    // Uniform random unit vector (the global generator when none is given).
    void SetRandomUnit();
    void SetRandomUnit(Kelto_RandomGenerator& xGenerator);
    // Uniform in the closed unit disc, from the global generator.
    Kelto_Vector_2& SetRandomInUnitDisc();
    Kelto_Vector_2& SetRandomInUnitDisc(Kelto_RandomGenerator& xGenerator);
};

class Kelto_Vector_3
{
public:
    union
    {
        struct
        {
            float x;
            float y;
            float z;
        };
        float m_afElements[3];
    };

    Kelto_Vector_3() = default;
    constexpr Kelto_Vector_3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}
    // Three consecutive floats.
    explicit Kelto_Vector_3(const float* pfXYZ) : x(pfXYZ[0]), y(pfXYZ[1]), z(pfXYZ[2]) {}
    // Lanes 0 to 2; defined with the aligned types.
    inline Kelto_Vector_3(const Kelto_AVector3& xOther);

    Kelto_Vector_3 operator+(const Kelto_Vector_3& o) const { return Kelto_Vector_3(x + o.x, y + o.y, z + o.z); }
    Kelto_Vector_3 operator-(const Kelto_Vector_3& o) const { return Kelto_Vector_3(x - o.x, y - o.y, z - o.z); }
    Kelto_Vector_3 operator-() const { return Kelto_Vector_3(-x, -y, -z); }
    Kelto_Vector_3 operator*(float f) const { return Kelto_Vector_3(x * f, y * f, z * f); }
    Kelto_Vector_3 operator/(float f) const
    {
        // As with the 2-component form, a zero divisor gives infinities or NaN instead of an
        // error.
        const float fInv = 1.0f / f;
        return Kelto_Vector_3(x * fInv, y * fInv, z * fInv);
    }

    Kelto_Vector_3& operator+=(const Kelto_Vector_3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Kelto_Vector_3& operator-=(const Kelto_Vector_3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Kelto_Vector_3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    Kelto_Vector_3& operator/=(float f)
    {
        const float fInv = 1.0f / f;
        x *= fInv;
        y *= fInv;
        z *= fInv;
        return *this;
    }

    // Changes this vector, unlike unary minus, which returns a negated copy.
    Kelto_Vector_3& Negate()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }

    // Cross product.
    Kelto_Vector_3 operator^(const Kelto_Vector_3& o) const
    {
        // The x axis ^ the y axis gives the z axis (0, 0, 1), and swapping the operands flips the
        // sign. In C++ ^ binds more loosely than +, - and ==, so a cross product inside a larger
        // expression needs its own parentheses.
        return Kelto_Vector_3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    float Dot(const Kelto_Vector_3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Component by component.
    Kelto_Vector_3 Vector_Multiply(const Kelto_Vector_3& o) const { return Kelto_Vector_3(x * o.x, y * o.y, z * o.z); }

    bool operator==(const Kelto_Vector_3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Kelto_Vector_3& o) const { return !(*this == o); }

    float MagnitudeSquared() const { return x * x + y * y + z * z; }
    float Magnitude() const { return Kelto_Maths::Sqrt(MagnitudeSquared()); }

    // Returns the previous magnitude. A zero vector stays zero; a NaN
    // magnitude is not 0, so the components become NaN.
    float Normalise()
    {
        const float fMag = Magnitude();
        if (fMag != 0.0f)
        {
            // An infinite component makes this reciprocal 0: finite components become 0, and the
            // infinite one becomes NaN.
            const float fInv = 1.0f / fMag;
            x *= fInv;
            y *= fInv;
            z *= fInv;
        }
        return fMag;
    }

    // fThreshold is a squared distance, which avoids the square root: for a radius of 5 pass 25. A
    // point exactly on the radius is outside, and a NaN component gives false.
    bool IsWithinDistanceSquared(const Kelto_Vector_3& o, float fThreshold) const
    {
        return (*this - o).MagnitudeSquared() < fThreshold;
    }
    // The tolerance is compared with the squared distance (strictly): under
    // the default, points less than about 0.001 apart are equal.
    bool ApproximatelyEquals(const Kelto_Vector_3& o, float fTolerance = 1.0e-6f) const
    {
        return IsWithinDistanceSquared(o, fTolerance);
    }

    // Returns the vector so that calls can be chained; the 2-component version returns nothing.
    Kelto_Vector_3& Zero()
    {
        x = y = z = 0.0f;
        return *this;
    }

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    Kelto_Vector_3& SetX(float f)
    {
        x = f;
        return *this;
    }
    Kelto_Vector_3& SetY(float f)
    {
        y = f;
        return *this;
    }
    Kelto_Vector_3& SetZ(float f)
    {
        z = f;
        return *this;
    }

    float GetElement(int i) const { return m_afElements[i]; }
    // i: 0 x, 1 y, 2 z.
    void SetElement(int i, float fValue) { m_afElements[i] = fValue; }
    // The index must be 0 to 2; it goes straight to the array.
    float& operator[](int i) { return m_afElements[i]; }
    float operator[](int i) const { return m_afElements[i]; }

    void GetXYZ(Kelto_Vector_3& xOut) const { xOut = *this; }
    Kelto_Vector_3& SetXYZ(const Kelto_Vector_3& xIn)
    {
        *this = xIn;
        return *this;
    }

    // Moves this vector toward xOther. fT is not clamped, so values outside 0 to 1 extrapolate.
    // From (0, 0, 0) toward (10, 0, 0) with 0.25 the result is (2.5, 0, 0).
    Kelto_Vector_3& Lerp(const Kelto_Vector_3& xOther, float fT)
    {
        *this = *this * (1.0f - fT) + xOther * fT;
        return *this;
    }

    // Overwrites this vector with the blend. Passing this vector as xA or xB works too, because
    // the sum is complete before it is assigned.
    Kelto_Vector_3& Lerp(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB, float fT)
    {
        *this = xA * (1.0f - fT) + xB * fT;
        return *this;
    }

    // M·v (column-vector transform); defined with the matrix.
    inline Kelto_Vector_3 operator*(const Kelto_Matrix_3x3& xM) const;

    // Uniform random unit vector (the global generator when none is given).
    void SetRandomUnit();
    void SetRandomUnit(Kelto_RandomGenerator& xGenerator);
    // Uniform in the closed unit ball, from the global generator.
    Kelto_Vector_3& SetRandomInUnitBall();
    Kelto_Vector_3& SetRandomInUnitBall(Kelto_RandomGenerator& xGenerator);
};

class Kelto_IntVector2
{
public:
    int x;
    int y;

    Kelto_IntVector2() = default;
    constexpr Kelto_IntVector2(int iX, int iY) : x(iX), y(iY) {}

    // 0 is x, 1 is y; no other index.
    int& operator[](int i) { return i == 0 ? x : y; }
    // The components are separate members rather than an array, so the index is chosen by
    // comparison and every value other than 0 reaches y.
    int operator[](int i) const { return i == 0 ? x : y; }

    // Plain int arithmetic: signed overflow is undefined, so callers must keep components within
    // range.
    constexpr Kelto_IntVector2 operator*(int iScale) const { return Kelto_IntVector2(x * iScale, y * iScale); }
    constexpr Kelto_IntVector2 operator+(const Kelto_IntVector2& o) const { return Kelto_IntVector2(x + o.x, y + o.y); }
    constexpr Kelto_IntVector2 operator-(const Kelto_IntVector2& o) const { return Kelto_IntVector2(x - o.x, y - o.y); }
    Kelto_IntVector2& operator+=(const Kelto_IntVector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Kelto_IntVector2& operator-=(const Kelto_IntVector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Kelto_IntVector2& operator*=(int iScale)
    {
        x *= iScale;
        y *= iScale;
        return *this;
    }
    // Each component truncated toward zero; iDivisor must not be 0.
    void operator/=(int iDivisor)
    {
        // (-7, 7) divided by 2 becomes (-3, 3). The lowest int divided by -1 does not fit and must
        // be avoided as well.
        x /= iDivisor;
        y /= iDivisor;
    }
    constexpr bool operator==(const Kelto_IntVector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Kelto_IntVector2& o) const { return x != o.x || y != o.y; }

    // A constant here, whereas Zero on the float vectors is a method that clears the object.
    static const Kelto_IntVector2 Zero;
};

// Defined outside the class because the type is incomplete inside its own body. Being inline, it
// is one object shared by every source file that includes this header.
inline const Kelto_IntVector2 Kelto_IntVector2::Zero(0, 0);

// The name the maths tests give the type.
using IntVector2 = Kelto_IntVector2;

namespace Kelto_Maths
{
// Initialised at compile time, so constructors of other static objects can use it whatever the
// start-up order.
inline constexpr Kelto_Vector_3 ZeroVector3 = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
inline constexpr Kelto_IntVector2 ZeroIntVector2 = Kelto_IntVector2(0, 0);
}

#endif
