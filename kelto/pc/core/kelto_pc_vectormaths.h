#ifndef KELTO_PC_VECTORMATHS_H
#define KELTO_PC_VECTORMATHS_H

// 16-byte aligned four-lane vector and matrix types. Matrices hold COLUMNS;
// element (row, column) means the same as in Kelto_Matrix_3x3. Lane-wise
// operations are single SSE operations; every lane result is the same IEEE
// single-precision operation as the scalar form, so the results are bit-exact
// with it (sums are formed in the same order).

#include <xmmintrin.h>

#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

class Kelto_Quat;

class alignas(16) Kelto_AVector3
{
public:
    float x;
    float y;
    float z;
    float w;

    Kelto_AVector3() = default;
    constexpr Kelto_AVector3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ), w(0.0f) {}
    constexpr Kelto_AVector3(const Kelto_Vector_3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
    Kelto_AVector3& operator=(const Kelto_Vector_3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        w = 0.0f;
        return *this;
    }

    __m128 Load() const { return _mm_load_ps(&x); }
    void Store(__m128 v) { _mm_store_ps(&x, v); }
    static Kelto_AVector3 FromLanes(__m128 v)
    {
        Kelto_AVector3 r;
        r.Store(v);
        return r;
    }

    Kelto_AVector3& Zero()
    {
        Store(_mm_setzero_ps());
        return *this;
    }

    // Loads and stores touch exactly three floats, so a vector may be read
    // from or written to the last three floats of a buffer. The aligned forms
    // expect a 16-byte boundary; the unaligned ones take any float's address.
    void LoadAligned(const float* pfSource) { LoadUnaligned(pfSource); }
    void LoadUnaligned(const float* pfSource)
    {
        x = pfSource[0];
        y = pfSource[1];
        z = pfSource[2];
        w = 0.0f;
    }
    void StoreAligned(float* pfDest) const { StoreUnaligned(pfDest); }
    void StoreUnaligned(float* pfDest) const
    {
        pfDest[0] = x;
        pfDest[1] = y;
        pfDest[2] = z;
    }
    // Three half floats, x first; nothing for w.
    void StoreHalves(Kelto_Half* pxDest) const
    {
        pxDest[0] = Kelto_Half(x);
        pxDest[1] = Kelto_Half(y);
        pxDest[2] = Kelto_Half(z);
    }

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    Kelto_AVector3& SetX(float f)
    {
        x = f;
        return *this;
    }
    Kelto_AVector3& SetY(float f)
    {
        y = f;
        return *this;
    }
    Kelto_AVector3& SetZ(float f)
    {
        z = f;
        return *this;
    }

    // Lane 0 x, 1 y, 2 z. Any other index is reported and taken as the
    // nearest of these, so the access stays inside the x, y, z lanes.
    float GetElement(int iLane) const
    {
        KELTO_ASSERT(iLane >= 0 && iLane <= 2, "Invalid lane index passed to Kelto_AVector3::GetElement");
        return LaneRef(ClampLane(iLane));
    }
    void SetElement(int iLane, float fValue)
    {
        KELTO_ASSERT(iLane >= 0 && iLane <= 2, "Invalid lane index passed to Kelto_AVector3::SetElement");
        LaneRef(ClampLane(iLane)) = fValue;
    }

    Kelto_AVector3 operator+(const Kelto_AVector3& o) const { return FromLanes(_mm_add_ps(Load(), o.Load())); }
    Kelto_AVector3 operator-(const Kelto_AVector3& o) const { return FromLanes(_mm_sub_ps(Load(), o.Load())); }
    Kelto_AVector3 operator-() const { return FromLanes(_mm_sub_ps(_mm_setzero_ps(), Load())); }
    Kelto_AVector3& operator+=(const Kelto_AVector3& o)
    {
        Store(_mm_add_ps(Load(), o.Load()));
        return *this;
    }
    Kelto_AVector3& operator-=(const Kelto_AVector3& o)
    {
        Store(_mm_sub_ps(Load(), o.Load()));
        return *this;
    }
    Kelto_AVector3& operator*=(const Kelto_AVector3& o)
    {
        Store(_mm_mul_ps(Load(), o.Load()));
        return *this;
    }
    // True divisions, lane by lane.
    Kelto_AVector3 operator/(float f) const { return FromLanes(_mm_div_ps(Load(), _mm_set1_ps(f))); }
    Kelto_AVector3& operator/=(float f)
    {
        Store(_mm_div_ps(Load(), _mm_set1_ps(f)));
        return *this;
    }
    Kelto_AVector3 operator*(float f) const { return FromLanes(_mm_mul_ps(Load(), _mm_set1_ps(f))); }
    Kelto_AVector3& operator*=(float f)
    {
        Store(_mm_mul_ps(Load(), _mm_set1_ps(f)));
        return *this;
    }

    float Dot(const Kelto_AVector3& o) const { return x * o.x + y * o.y + z * o.z; }

    Kelto_AVector3 operator^(const Kelto_AVector3& o) const
    {
        return Kelto_AVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    float MagnitudeSquared() const { return x * x + y * y + z * z; }
    float Magnitude() const { return Kelto_Maths::Sqrt(MagnitudeSquared()); }

    bool operator==(const Kelto_AVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Kelto_AVector3& o) const { return !(*this == o); }

    // Each holds only when the relation holds in x, y and z; a NaN lane makes
    // it false. So !(a < b) does not mean a >= b.
    bool operator<(const Kelto_AVector3& o) const { return x < o.x && y < o.y && z < o.z; }
    bool operator<=(const Kelto_AVector3& o) const { return x <= o.x && y <= o.y && z <= o.z; }
    bool operator>(const Kelto_AVector3& o) const { return x > o.x && y > o.y && z > o.z; }
    bool operator>=(const Kelto_AVector3& o) const { return x >= o.x && y >= o.y && z >= o.z; }

    // The tolerance bounds the squared distance.
    bool ApproximatelyEquals(const Kelto_AVector3& o, float fTolerance = 1.0e-6f) const
    {
        return (*this - o).MagnitudeSquared() < fTolerance;
    }

    // Each lane (w too) becomes t's where a's and b's lanes hold the relation,
    // f's where they do not; a NaN lane holds only "not equal". Any argument
    // may be this vector.
    void SelectEqual(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& t, const Kelto_AVector3& f)
    {
        Blend(_mm_cmpeq_ps(a.Load(), b.Load()), t, f);
    }
    void SelectNotEqual(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& t,
                        const Kelto_AVector3& f)
    {
        Blend(_mm_cmpneq_ps(a.Load(), b.Load()), t, f);
    }
    void SelectLess(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& t, const Kelto_AVector3& f)
    {
        Blend(_mm_cmplt_ps(a.Load(), b.Load()), t, f);
    }
    void SelectLessEqual(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& t,
                         const Kelto_AVector3& f)
    {
        Blend(_mm_cmple_ps(a.Load(), b.Load()), t, f);
    }
    void SelectGreater(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& t,
                       const Kelto_AVector3& f)
    {
        Blend(_mm_cmpgt_ps(a.Load(), b.Load()), t, f);
    }
    void SelectGreaterEqual(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& t,
                            const Kelto_AVector3& f)
    {
        Blend(_mm_cmpge_ps(a.Load(), b.Load()), t, f);
    }

    // x, y and z rounded down or up; w unchanged.
    void Floor()
    {
        x = Kelto_Maths::Floor(x);
        y = Kelto_Maths::Floor(y);
        z = Kelto_Maths::Floor(z);
    }
    void Ceiling()
    {
        x = Kelto_Maths::Ceil(x);
        y = Kelto_Maths::Ceil(y);
        z = Kelto_Maths::Ceil(z);
    }

    // A zero vector is a caller error: reported, then the lanes become NaN.
    Kelto_AVector3& Normalise()
    {
        KELTO_ASSERT(this->MagnitudeSquared() != 0.0f, "trying to Normalise Zero vector");
        Store(_mm_div_ps(Load(), _mm_set1_ps(Magnitude())));
        return *this;
    }

    // Leaves a zero (or NaN) vector unchanged and returns its magnitude.
    float NormaliseReturningMagnitude()
    {
        const float fMag = Magnitude();
        if (fMag != 0.0f && fMag == fMag)
            Store(_mm_div_ps(Load(), _mm_set1_ps(fMag)));
        return fMag;
    }

    // M·v; defined after the matrix.
    inline Kelto_AVector3 operator*(const class Kelto_AMatrix3x3& m) const;
    // M·v for a row-major matrix, the same convention.
    inline Kelto_AVector3 operator*(const Kelto_Matrix_3x3& m) const;

private:
    static int ClampLane(int iLane) { return iLane < 0 ? 0 : (iLane > 2 ? 2 : iLane); }
    float& LaneRef(int iLane) { return iLane == 0 ? x : (iLane == 1 ? y : z); }
    const float& LaneRef(int iLane) const { return iLane == 0 ? x : (iLane == 1 ? y : z); }
    void Blend(__m128 xMask, const Kelto_AVector3& t, const Kelto_AVector3& f)
    {
        Store(_mm_or_ps(_mm_and_ps(xMask, t.Load()), _mm_andnot_ps(xMask, f.Load())));
    }
};

inline Kelto_Vector_3::Kelto_Vector_3(const Kelto_AVector3& o) : x(o.x), y(o.y), z(o.z) {}

class alignas(16) Kelto_AVector4
{
public:
    float x;
    float y;
    float z;
    float w;

    Kelto_AVector4() = default;
    constexpr Kelto_AVector4(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}
    // w is the argument, never the 3-vector's own fourth lane.
    constexpr Kelto_AVector4(const Kelto_AVector3& v, float fW) : x(v.x), y(v.y), z(v.z), w(fW) {}
    constexpr Kelto_AVector4(const Kelto_Vector_3& v, float fW) : x(v.x), y(v.y), z(v.z), w(fW) {}

    __m128 Load() const { return _mm_load_ps(&x); }
    void Store(__m128 v) { _mm_store_ps(&x, v); }
    static Kelto_AVector4 FromLanes(__m128 v)
    {
        Kelto_AVector4 r;
        r.Store(v);
        return r;
    }

    void Set(float fX, float fY, float fZ, float fW)
    {
        x = fX;
        y = fY;
        z = fZ;
        w = fW;
    }

    // Exactly four floats, x first. The aligned forms expect a 16-byte
    // boundary; the unaligned ones take any float's address.
    void LoadAligned(const float* pfSource) { Store(_mm_load_ps(pfSource)); }
    void LoadUnaligned(const float* pfSource) { Store(_mm_loadu_ps(pfSource)); }
    void StoreAligned(float* pfDest) const { _mm_store_ps(pfDest, Load()); }
    void StoreUnaligned(float* pfDest) const { _mm_storeu_ps(pfDest, Load()); }
    void StoreHalves(Kelto_Half* pxDest) const
    {
        pxDest[0] = Kelto_Half(x);
        pxDest[1] = Kelto_Half(y);
        pxDest[2] = Kelto_Half(z);
        pxDest[3] = Kelto_Half(w);
    }

    Kelto_AVector4& ZeroW0()
    {
        Store(_mm_setzero_ps());
        return *this;
    }
    Kelto_AVector4& ZeroW1()
    {
        Set(0.0f, 0.0f, 0.0f, 1.0f);
        return *this;
    }

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    float GetW() const { return w; }
    void SetX(float fX) { x = fX; }
    void SetY(float fY) { y = fY; }
    void SetZ(float fZ) { z = fZ; }
    void SetW(float fW) { w = fW; }

    // Lane 0 x, 1 y, 2 z, 3 w. Any other index is reported and taken as w,
    // so the access stays inside the vector.
    float GetElement(unsigned uLane) const
    {
        KELTO_ASSERT(uLane <= 3, "Invalid lane index passed to Kelto_AVector4::GetElement");
        return LaneRef(ClampLane(uLane));
    }
    void SetElement(unsigned uLane, float fValue)
    {
        KELTO_ASSERT(uLane <= 3, "Invalid lane index passed to Kelto_AVector4::SetElement");
        LaneRef(ClampLane(uLane)) = fValue;
    }

    Kelto_AVector4 operator+(const Kelto_AVector4& o) const { return FromLanes(_mm_add_ps(Load(), o.Load())); }
    Kelto_AVector4 operator-(const Kelto_AVector4& o) const { return FromLanes(_mm_sub_ps(Load(), o.Load())); }
    Kelto_AVector4 operator-() const { return FromLanes(_mm_sub_ps(_mm_setzero_ps(), Load())); }
    Kelto_AVector4& operator+=(const Kelto_AVector4& o)
    {
        Store(_mm_add_ps(Load(), o.Load()));
        return *this;
    }
    Kelto_AVector4& operator-=(const Kelto_AVector4& o)
    {
        Store(_mm_sub_ps(Load(), o.Load()));
        return *this;
    }
    Kelto_AVector4 operator*(float f) const { return FromLanes(_mm_mul_ps(Load(), _mm_set1_ps(f))); }
    Kelto_AVector4& operator*=(float f)
    {
        Store(_mm_mul_ps(Load(), _mm_set1_ps(f)));
        return *this;
    }
    // True divisions, lane by lane.
    Kelto_AVector4 operator/(float f) const { return FromLanes(_mm_div_ps(Load(), _mm_set1_ps(f))); }
    Kelto_AVector4& operator/=(float f)
    {
        Store(_mm_div_ps(Load(), _mm_set1_ps(f)));
        return *this;
    }
    Kelto_AVector4 ComponentwiseProduct(const Kelto_AVector4& o) const
    {
        return FromLanes(_mm_mul_ps(Load(), o.Load()));
    }

    float Dot3(const Kelto_AVector4& o) const { return x * o.x + y * o.y + z * o.z; }
    float Dot4(const Kelto_AVector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float Dot(const Kelto_AVector4& o) const { return Dot4(o); }
    // Cross product of x, y and z; w is 0.
    Kelto_AVector4 operator^(const Kelto_AVector4& o) const
    {
        return Kelto_AVector4(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 0.0f);
    }

    float MagnitudeSquared() const { return Dot4(*this); }
    float Magnitude() const { return Kelto_Maths::Sqrt(MagnitudeSquared()); }
    // A zero vector is a caller error: reported, then the lanes become NaN.
    Kelto_AVector4& Normalise()
    {
        KELTO_ASSERT(this->MagnitudeSquared() != 0.0f, "trying to Normalise Zero vector");
        Store(_mm_div_ps(Load(), _mm_set1_ps(Magnitude())));
        return *this;
    }
    // Leaves a zero (or NaN) vector unchanged and returns its magnitude.
    float NormaliseReturningMagnitude()
    {
        const float fMag = Magnitude();
        if (fMag != 0.0f && fMag == fMag)
            Store(_mm_div_ps(Load(), _mm_set1_ps(fMag)));
        return fMag;
    }

    bool operator==(const Kelto_AVector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Kelto_AVector4& o) const { return !(*this == o); }
    // The tolerance bounds the squared distance over all four lanes.
    bool ApproximatelyEquals(const Kelto_AVector4& o, float fTolerance = 1.0e-6f) const
    {
        return (*this - o).MagnitudeSquared() < fTolerance;
    }

    // Each lane becomes t's where a's and b's lanes hold the relation, f's
    // where they do not; a NaN lane holds only "not equal". Any argument may
    // be this vector.
    void SelectEqual(const Kelto_AVector4& a, const Kelto_AVector4& b, const Kelto_AVector4& t, const Kelto_AVector4& f)
    {
        Blend(_mm_cmpeq_ps(a.Load(), b.Load()), t, f);
    }
    void SelectNotEqual(const Kelto_AVector4& a, const Kelto_AVector4& b, const Kelto_AVector4& t,
                        const Kelto_AVector4& f)
    {
        Blend(_mm_cmpneq_ps(a.Load(), b.Load()), t, f);
    }
    void SelectLess(const Kelto_AVector4& a, const Kelto_AVector4& b, const Kelto_AVector4& t, const Kelto_AVector4& f)
    {
        Blend(_mm_cmplt_ps(a.Load(), b.Load()), t, f);
    }
    void SelectLessEqual(const Kelto_AVector4& a, const Kelto_AVector4& b, const Kelto_AVector4& t,
                         const Kelto_AVector4& f)
    {
        Blend(_mm_cmple_ps(a.Load(), b.Load()), t, f);
    }
    void SelectGreater(const Kelto_AVector4& a, const Kelto_AVector4& b, const Kelto_AVector4& t,
                       const Kelto_AVector4& f)
    {
        Blend(_mm_cmpgt_ps(a.Load(), b.Load()), t, f);
    }
    void SelectGreaterEqual(const Kelto_AVector4& a, const Kelto_AVector4& b, const Kelto_AVector4& t,
                            const Kelto_AVector4& f)
    {
        Blend(_mm_cmpge_ps(a.Load(), b.Load()), t, f);
    }

    // Lane by lane; on a tie or a NaN lane b's lane wins, as with Kelto_Maths::Min and Max.
    void Min(const Kelto_AVector4& a, const Kelto_AVector4& b) { Store(_mm_min_ps(a.Load(), b.Load())); }
    void Max(const Kelto_AVector4& a, const Kelto_AVector4& b) { Store(_mm_max_ps(a.Load(), b.Load())); }

    void Floor() { Set(Kelto_Maths::Floor(x), Kelto_Maths::Floor(y), Kelto_Maths::Floor(z), Kelto_Maths::Floor(w)); }
    void Ceiling() { Set(Kelto_Maths::Ceil(x), Kelto_Maths::Ceil(y), Kelto_Maths::Ceil(z), Kelto_Maths::Ceil(w)); }

    // M·v; defined after the matrix.
    inline Kelto_AVector4 operator*(const class Kelto_AMatrix4x4& m) const;

private:
    static unsigned ClampLane(unsigned uLane) { return uLane <= 3 ? uLane : 3; }
    float& LaneRef(unsigned u) { return u == 0 ? x : (u == 1 ? y : (u == 2 ? z : w)); }
    const float& LaneRef(unsigned u) const { return u == 0 ? x : (u == 1 ? y : (u == 2 ? z : w)); }
    void Blend(__m128 xMask, const Kelto_AVector4& t, const Kelto_AVector4& f)
    {
        Store(_mm_or_ps(_mm_and_ps(xMask, t.Load()), _mm_andnot_ps(xMask, f.Load())));
    }
};

inline Kelto_AVector4 operator*(float f, const Kelto_AVector4& v) { return v * f; }

class alignas(16) Kelto_AMatrix3x3
{
public:
    Kelto_AVector3 m_axColumns[3];

    Kelto_AMatrix3x3() = default;
    // Arguments row by row.
    constexpr Kelto_AMatrix3x3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
        : m_axColumns{Kelto_AVector3(a, d, g), Kelto_AVector3(b, e, h), Kelto_AVector3(c, f, i)}
    {
    }
    Kelto_AMatrix3x3(const Kelto_Matrix_3x3& m) { FromMat3(m); }
    // Columns 0, 1 and 2, all four lanes copied.
    constexpr Kelto_AMatrix3x3(const Kelto_AVector3& c0, const Kelto_AVector3& c1, const Kelto_AVector3& c2)
        : m_axColumns{c0, c1, c2}
    {
    }

    void FromMat3(const Kelto_Matrix_3x3& m)
    {
        m_axColumns[0] = Kelto_AVector3(m.e11, m.e21, m.e31);
        m_axColumns[1] = Kelto_AVector3(m.e12, m.e22, m.e32);
        m_axColumns[2] = Kelto_AVector3(m.e13, m.e23, m.e33);
    }

    void ToMatrix_3x3(Kelto_Matrix_3x3& xOut) const
    {
        xOut = Kelto_Matrix_3x3(GetElement(0, 0), GetElement(0, 1), GetElement(0, 2), GetElement(1, 0),
                                GetElement(1, 1), GetElement(1, 2), GetElement(2, 0), GetElement(2, 1),
                                GetElement(2, 2));
    }

    float GetElement(unsigned uRow, unsigned uCol) const
    {
        const Kelto_AVector3& c = m_axColumns[uCol];
        return uRow == 0 ? c.x : (uRow == 1 ? c.y : c.z);
    }

    Kelto_AMatrix3x3& SetIdentity()
    {
        m_axColumns[0] = Kelto_AVector3(1.0f, 0.0f, 0.0f);
        m_axColumns[1] = Kelto_AVector3(0.0f, 1.0f, 0.0f);
        m_axColumns[2] = Kelto_AVector3(0.0f, 0.0f, 1.0f);
        return *this;
    }

    Kelto_AVector3 GetColumn0() const { return m_axColumns[0]; }
    Kelto_AVector3 GetColumn1() const { return m_axColumns[1]; }
    Kelto_AVector3 GetColumn2() const { return m_axColumns[2]; }
    Kelto_AVector3& GetColumn0Ref() { return m_axColumns[0]; }
    Kelto_AVector3& GetColumn1Ref() { return m_axColumns[1]; }
    Kelto_AVector3& GetColumn2Ref() { return m_axColumns[2]; }
    const Kelto_AVector3& GetColumn0Ref() const { return m_axColumns[0]; }
    const Kelto_AVector3& GetColumn1Ref() const { return m_axColumns[1]; }
    const Kelto_AVector3& GetColumn2Ref() const { return m_axColumns[2]; }
    void SetColumn0(const Kelto_AVector3& v) { m_axColumns[0] = v; }
    void SetColumn1(const Kelto_AVector3& v) { m_axColumns[1] = v; }
    void SetColumn2(const Kelto_AVector3& v) { m_axColumns[2] = v; }

    Kelto_AMatrix3x3& Transpose()
    {
        const Kelto_AVector3 c0 = m_axColumns[0];
        const Kelto_AVector3 c1 = m_axColumns[1];
        const Kelto_AVector3 c2 = m_axColumns[2];
        m_axColumns[0] = Kelto_AVector3(c0.x, c1.x, c2.x);
        m_axColumns[1] = Kelto_AVector3(c0.y, c1.y, c2.y);
        m_axColumns[2] = Kelto_AVector3(c0.z, c1.z, c2.z);
        return *this;
    }

    // Mᵀ·v: for a rotation this undoes it.
    Kelto_AVector3 TransposeMultiply(const Kelto_AVector3& v) const
    {
        Kelto_AMatrix3x3 xT = *this;
        xT.Transpose();
        return v * xT;
    }

    // Column j of the result is column j of this times b: b·this in matrix
    // algebra, so v * (a * b) == (v * a) * b applies a first.
    inline Kelto_AMatrix3x3 operator*(const Kelto_AMatrix3x3& b) const;
    Kelto_AMatrix3x3 operator*(float f) const
    {
        return Kelto_AMatrix3x3(m_axColumns[0] * f, m_axColumns[1] * f, m_axColumns[2] * f);
    }
    // All twelve floats, the fourth lanes too.
    Kelto_AMatrix3x3& Zero()
    {
        m_axColumns[0].Zero();
        m_axColumns[1].Zero();
        m_axColumns[2].Zero();
        return *this;
    }

    // Column by column on x, y and z; the fourth lanes take no part.
    bool operator==(const Kelto_AMatrix3x3& o) const
    {
        return m_axColumns[0] == o.m_axColumns[0] && m_axColumns[1] == o.m_axColumns[1] &&
               m_axColumns[2] == o.m_axColumns[2];
    }
    bool operator!=(const Kelto_AMatrix3x3& o) const
    {
        return m_axColumns[0] != o.m_axColumns[0] || m_axColumns[1] != o.m_axColumns[1] ||
               m_axColumns[2] != o.m_axColumns[2];
    }
};

inline Kelto_AVector3 Kelto_AVector3::operator*(const Kelto_AMatrix3x3& m) const
{
    const __m128 c0 = _mm_mul_ps(m.m_axColumns[0].Load(), _mm_set1_ps(x));
    const __m128 c1 = _mm_mul_ps(m.m_axColumns[1].Load(), _mm_set1_ps(y));
    const __m128 c2 = _mm_mul_ps(m.m_axColumns[2].Load(), _mm_set1_ps(z));
    return FromLanes(_mm_add_ps(_mm_add_ps(c0, c1), c2));
}

inline Kelto_AVector3 Kelto_AVector3::operator*(const Kelto_Matrix_3x3& m) const
{
    return *this * Kelto_AMatrix3x3(m);
}

inline Kelto_AMatrix3x3 Kelto_AMatrix3x3::operator*(const Kelto_AMatrix3x3& b) const
{
    return Kelto_AMatrix3x3(m_axColumns[0] * b, m_axColumns[1] * b, m_axColumns[2] * b);
}

// Affine transforms keep the rotation in the upper-left block and the
// translation in column 3; a point (x, y, z, 1) is transformed as M·p.
class alignas(16) Kelto_AMatrix4x4
{
public:
    Kelto_AVector4 m_axColumns[4];

    Kelto_AMatrix4x4() = default;
    // Arguments row by row: column k is (k, k + 4, k + 8, k + 12).
    constexpr Kelto_AMatrix4x4(float f00, float f01, float f02, float f03, float f10, float f11, float f12, float f13,
                               float f20, float f21, float f22, float f23, float f30, float f31, float f32, float f33)
        : m_axColumns{Kelto_AVector4(f00, f10, f20, f30), Kelto_AVector4(f01, f11, f21, f31),
                      Kelto_AVector4(f02, f12, f22, f32), Kelto_AVector4(f03, f13, f23, f33)}
    {
    }
    Kelto_AMatrix4x4(const Kelto_Matrix_3x3& r, const Kelto_Vector_3& t)
        : m_axColumns{Kelto_AVector4(r.e11, r.e21, r.e31, 0.0f), Kelto_AVector4(r.e12, r.e22, r.e32, 0.0f),
                      Kelto_AVector4(r.e13, r.e23, r.e33, 0.0f), Kelto_AVector4(t, 1.0f)}
    {
    }
    // Defined with the quaternion.
    inline Kelto_AMatrix4x4(const Kelto_Quat& q, const Kelto_Vector_3& t);

    Kelto_AMatrix4x4& SetIdentity()
    {
        m_axColumns[0].Set(1.0f, 0.0f, 0.0f, 0.0f);
        m_axColumns[1].Set(0.0f, 1.0f, 0.0f, 0.0f);
        m_axColumns[2].Set(0.0f, 0.0f, 1.0f, 0.0f);
        m_axColumns[3].Set(0.0f, 0.0f, 0.0f, 1.0f);
        return *this;
    }

    // Out-of-range indices are reported and then clamped to 3, so the access
    // stays inside the matrix.
    float GetElement(unsigned uRow, unsigned uCol) const
    {
        KELTO_ASSERT(uRow <= 3, "Invalid matrix row index passed to Kelto_AMatrix4x4::GetElement");
        KELTO_ASSERT(uCol <= 3, "Invalid matrix column index passed to Kelto_AMatrix4x4::GetElement");
        return Lane(m_axColumns[ClampIndex(uCol)], ClampIndex(uRow));
    }
    void SetElement(unsigned uRow, unsigned uCol, float fValue)
    {
        KELTO_ASSERT(uRow <= 3, "Invalid matrix row index passed to Kelto_AMatrix4x4::SetElement");
        KELTO_ASSERT(uCol <= 3, "Invalid matrix column index passed to Kelto_AMatrix4x4::SetElement");
        LaneRef(m_axColumns[ClampIndex(uCol)], ClampIndex(uRow)) = fValue;
    }
    Kelto_AVector4 GetColumn(unsigned uColumnIndex) const
    {
        KELTO_ASSERT(uColumnIndex <= 3, "Invalid matrix column index passed to Kelto_AMatrix4x4::GetColumn");
        return m_axColumns[ClampIndex(uColumnIndex)];
    }
    void SetColumn(unsigned uColumnIndex, const Kelto_AVector4& v)
    {
        KELTO_ASSERT(uColumnIndex <= 3, "Invalid matrix column index passed to Kelto_AMatrix4x4::SetColumn");
        m_axColumns[ClampIndex(uColumnIndex)] = v;
    }
    Kelto_AVector4 GetRow(unsigned uRowIndex) const
    {
        KELTO_ASSERT(uRowIndex <= 3, "Invalid matrix row index passed to Kelto_AMatrix4x4::GetRow");
        const unsigned u = ClampIndex(uRowIndex);
        return Kelto_AVector4(Lane(m_axColumns[0], u), Lane(m_axColumns[1], u), Lane(m_axColumns[2], u),
                              Lane(m_axColumns[3], u));
    }

    void SetColumns(const Kelto_AVector4& c0, const Kelto_AVector4& c1, const Kelto_AVector4& c2,
                    const Kelto_AVector4& c3)
    {
        m_axColumns[0] = c0;
        m_axColumns[1] = c1;
        m_axColumns[2] = c2;
        m_axColumns[3] = c3;
    }
    void SetRows(const Kelto_AVector4& r0, const Kelto_AVector4& r1, const Kelto_AVector4& r2,
                 const Kelto_AVector4& r3)
    {
        SetColumns(r0, r1, r2, r3);
        Transpose();
    }
    Kelto_AVector4 GetColumn0() const { return m_axColumns[0]; }
    Kelto_AVector4 GetColumn1() const { return m_axColumns[1]; }
    Kelto_AVector4 GetColumn2() const { return m_axColumns[2]; }
    Kelto_AVector4 GetColumn3() const { return m_axColumns[3]; }
    Kelto_AVector4 GetRow0() const { return GetRow(0); }
    Kelto_AVector4 GetRow1() const { return GetRow(1); }
    Kelto_AVector4 GetRow2() const { return GetRow(2); }
    Kelto_AVector4 GetRow3() const { return GetRow(3); }

    // Column 3 becomes (t, 1).
    void SetTranslation(const Kelto_AVector3& t) { m_axColumns[3] = Kelto_AVector4(t, 1.0f); }
    // Column 3 becomes t, w included.
    void SetTranslation(const Kelto_AVector4& t) { m_axColumns[3] = t; }
    Kelto_AVector3 GetTranslation() const
    {
        return Kelto_AVector3(m_axColumns[3].x, m_axColumns[3].y, m_axColumns[3].z);
    }
    Kelto_AVector4 GetTranslation4() const { return m_axColumns[3]; }

    // The rotation block from a row-major 3x3; column 3 and row 3 become the identity's.
    void FromMatrix(const Kelto_Matrix_3x3& m)
    {
        m_axColumns[0].Set(m.e11, m.e21, m.e31, 0.0f);
        m_axColumns[1].Set(m.e12, m.e22, m.e32, 0.0f);
        m_axColumns[2].Set(m.e13, m.e23, m.e33, 0.0f);
        m_axColumns[3].Set(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void ToMatrix(Kelto_Matrix_3x3& xOut) const
    {
        xOut = Kelto_Matrix_3x3(GetElement(0, 0), GetElement(0, 1), GetElement(0, 2), GetElement(1, 0),
                                GetElement(1, 1), GetElement(1, 2), GetElement(2, 0), GetElement(2, 1),
                                GetElement(2, 2));
    }

    // Sixteen floats exactly. Row order: float 4r + c is element (r, c).
    // Column order ("Transposed"): float 4c + r is, the order in memory.
    void LoadAligned(const float* pfSource)
    {
        LoadAlignedTransposed(pfSource);
        Transpose();
    }
    void LoadUnaligned(const float* pfSource)
    {
        LoadUnalignedTransposed(pfSource);
        Transpose();
    }
    void StoreAligned(float* pfDest) const
    {
        Kelto_AMatrix4x4 xT;
        GetTranspose(xT);
        xT.StoreAlignedTransposed(pfDest);
    }
    void StoreUnaligned(float* pfDest) const
    {
        Kelto_AMatrix4x4 xT;
        GetTranspose(xT);
        xT.StoreUnalignedTransposed(pfDest);
    }
    void LoadAlignedTransposed(const float* pfSource)
    {
        for (int i = 0; i < 4; ++i)
            m_axColumns[i].LoadAligned(pfSource + 4 * i);
    }
    void LoadUnalignedTransposed(const float* pfSource)
    {
        for (int i = 0; i < 4; ++i)
            m_axColumns[i].LoadUnaligned(pfSource + 4 * i);
    }
    void StoreAlignedTransposed(float* pfDest) const
    {
        for (int i = 0; i < 4; ++i)
            m_axColumns[i].StoreAligned(pfDest + 4 * i);
    }
    void StoreUnalignedTransposed(float* pfDest) const
    {
        for (int i = 0; i < 4; ++i)
            m_axColumns[i].StoreUnaligned(pfDest + 4 * i);
    }

    void GetTranspose(Kelto_AMatrix4x4& xOut) const
    {
        const Kelto_AMatrix4x4 xSrc = *this; // xOut may be this matrix
        for (unsigned r = 0; r < 4; ++r)
            xOut.m_axColumns[r] = xSrc.GetRow(r);
    }
    Kelto_AMatrix4x4& Transpose()
    {
        GetTranspose(*this);
        return *this;
    }

    Kelto_AMatrix4x4& Zero()
    {
        for (Kelto_AVector4& c : m_axColumns)
            c.ZeroW0();
        return *this;
    }
    Kelto_AMatrix4x4 operator-() const
    {
        Kelto_AMatrix4x4 xOut;
        for (int i = 0; i < 4; ++i)
            xOut.m_axColumns[i] = -m_axColumns[i];
        return xOut;
    }
    Kelto_AMatrix4x4 operator*(float f) const
    {
        Kelto_AMatrix4x4 xOut = *this;
        xOut *= f;
        return xOut;
    }
    Kelto_AMatrix4x4& operator*=(float f)
    {
        for (Kelto_AVector4& c : m_axColumns)
            c *= f;
        return *this;
    }

    // All sixteen elements, exactly.
    bool operator==(const Kelto_AMatrix4x4& o) const
    {
        return m_axColumns[0] == o.m_axColumns[0] && m_axColumns[1] == o.m_axColumns[1] &&
               m_axColumns[2] == o.m_axColumns[2] && m_axColumns[3] == o.m_axColumns[3];
    }
    bool operator!=(const Kelto_AMatrix4x4& o) const { return !(*this == o); }
    // The tolerance bounds each column's squared distance.
    bool ApproximatelyEquals(const Kelto_AMatrix4x4& o, float fTolerance = 1.0e-6f) const
    {
        for (int i = 0; i < 4; ++i)
            if (!m_axColumns[i].ApproximatelyEquals(o.m_axColumns[i], fTolerance))
                return false;
        return true;
    }

    // Component i = row i · v, summed in column order.
    void Multiply(const Kelto_AVector4& v, Kelto_AVector4& xOut) const
    {
        const __m128 a = _mm_mul_ps(m_axColumns[0].Load(), _mm_set1_ps(v.x));
        const __m128 b = _mm_mul_ps(m_axColumns[1].Load(), _mm_set1_ps(v.y));
        const __m128 c = _mm_mul_ps(m_axColumns[2].Load(), _mm_set1_ps(v.z));
        const __m128 d = _mm_mul_ps(m_axColumns[3].Load(), _mm_set1_ps(v.w));
        xOut.Store(_mm_add_ps(_mm_add_ps(_mm_add_ps(a, b), c), d));
    }

    // xOut = this · b; xOut may be either operand.
    void Multiply(const Kelto_AMatrix4x4& b, Kelto_AMatrix4x4& xOut) const
    {
        Kelto_AMatrix4x4 xResult;
        for (int j = 0; j < 4; ++j)
            Multiply(b.m_axColumns[j], xResult.m_axColumns[j]);
        xOut = xResult;
    }

    // b · this: this applied first, so v * (a * b) == (v * a) * b.
    Kelto_AMatrix4x4 operator*(const Kelto_AMatrix4x4& b) const
    {
        Kelto_AMatrix4x4 xOut;
        b.Multiply(*this, xOut);
        return xOut;
    }

    // axOut[i] = this · axIn[i]; the arrays may be the same.
    void ApplyMatrixToVectorArray(const Kelto_AVector4* axIn, unsigned uCount, Kelto_AVector4* axOut) const
    {
        for (unsigned i = 0; i < uCount; ++i)
            Multiply(axIn[i], axOut[i]);
    }
    void ApplyMatrixToMatrixArray(const Kelto_AMatrix4x4* axIn, unsigned uCount, Kelto_AMatrix4x4* axOut) const
    {
        for (unsigned i = 0; i < uCount; ++i)
            Multiply(axIn[i], axOut[i]);
    }

    float Determinant() const;
    // General inverse (transposed cofactors over the determinant).
    void Inverse(Kelto_AMatrix4x4& xOut) const;
    void Invert();
    // Rigid inverse [Rᵀ, −Rᵀ·t]: only for a pure rotation plus translation.
    void InvertOrthogonal(Kelto_AMatrix4x4& xOut) const;
    void InvertOrthogonal();

    void SetPerspectiveProjection(float fFov, float fAspectRatio, float fZNear, float fZFar);
    void SetOrthographicProjection(float fWidth, float fHeight, float fZNear, float fZFar);

private:
    float Minor(unsigned uRow, unsigned uCol) const;
    static unsigned ClampIndex(unsigned u) { return u <= 3 ? u : 3; }
    static float Lane(const Kelto_AVector4& v, unsigned u)
    {
        return u == 0 ? v.x : (u == 1 ? v.y : (u == 2 ? v.z : v.w));
    }
    static float& LaneRef(Kelto_AVector4& v, unsigned u)
    {
        return u == 0 ? v.x : (u == 1 ? v.y : (u == 2 ? v.z : v.w));
    }
};

inline Kelto_AVector4 operator*(const Kelto_AMatrix4x4& m, const Kelto_AVector4& v)
{
    Kelto_AVector4 xOut;
    m.Multiply(v, xOut);
    return xOut;
}

inline Kelto_AVector4 Kelto_AVector4::operator*(const Kelto_AMatrix4x4& m) const { return m * *this; }

namespace Kelto_Maths
{
inline constexpr Kelto_AVector3 ZeroAVector3 = Kelto_AVector3(0.0f, 0.0f, 0.0f);
inline constexpr Kelto_AVector4 ZeroAVector4W0 = Kelto_AVector4(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Kelto_AVector4 ZeroAVector4W1 = Kelto_AVector4(0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr Kelto_AMatrix3x3 IdentityAMatrix3x3 =
    Kelto_AMatrix3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr Kelto_AMatrix4x4 IdentityAMatrix4x4 = Kelto_AMatrix4x4(
    1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
} // namespace Kelto_Maths

#endif
