#ifndef KELTO_PC_SOAMATHS_H
#define KELTO_PC_SOAMATHS_H

// Structure-of-arrays maths on SSE: four floats worked on together, and four
// 3-vectors held as their x lanes, y lanes and z lanes. Lanes never mix.

#include <xmmintrin.h>

#include "kelto/pc/core/kelto_pc_vectormaths.h"

class alignas(16) Kelto_SoA_Float
{
public:
    Kelto_SoA_Float() = default;
    explicit Kelto_SoA_Float(float f) : m_xLanes(_mm_set1_ps(f)) {}
    // Lane 0 first.
    Kelto_SoA_Float(float f0, float f1, float f2, float f3) : m_xLanes(_mm_setr_ps(f0, f1, f2, f3)) {}

    Kelto_SoA_Float operator+(const Kelto_SoA_Float& o) const { return Kelto_SoA_Float(_mm_add_ps(m_xLanes, o.m_xLanes)); }
    Kelto_SoA_Float operator*(const Kelto_SoA_Float& o) const { return Kelto_SoA_Float(_mm_mul_ps(m_xLanes, o.m_xLanes)); }

    // IEEE per lane: +0 equals -0 and a NaN lane is never equal.
    bool operator==(const Kelto_SoA_Float& o) const { return _mm_movemask_ps(_mm_cmpeq_ps(m_xLanes, o.m_xLanes)) == 0xF; }
    bool operator!=(const Kelto_SoA_Float& o) const { return !(*this == o); }

private:
    explicit Kelto_SoA_Float(__m128 xLanes) : m_xLanes(xLanes) {}
    __m128 m_xLanes;
};

class alignas(16) Kelto_SoA_Vector_3
{
public:
    Kelto_SoA_Vector_3() = default;
    Kelto_SoA_Vector_3(const Kelto_SoA_Float& xX, const Kelto_SoA_Float& xY, const Kelto_SoA_Float& xZ)
        : m_xX(xX), m_xY(xY), m_xZ(xZ)
    {
    }

    // The per-lane dot product; y and z are summed first, x added last.
    Kelto_SoA_Float operator*(const Kelto_SoA_Vector_3& o) const { return m_xX * o.m_xX + (m_xY * o.m_xY + m_xZ * o.m_xZ); }

    // The matrix applied to each lane's vector taken as a column vector.
    Kelto_SoA_Vector_3 ApplyMatrix(const Kelto_AMatrix3x3& m) const
    {
        const Kelto_AVector3 c0 = m.GetColumn0();
        const Kelto_AVector3 c1 = m.GetColumn1();
        const Kelto_AVector3 c2 = m.GetColumn2();
        return Kelto_SoA_Vector_3(
            (m_xX * Kelto_SoA_Float(c0.x) + m_xY * Kelto_SoA_Float(c1.x)) + m_xZ * Kelto_SoA_Float(c2.x),
            (m_xX * Kelto_SoA_Float(c0.y) + m_xY * Kelto_SoA_Float(c1.y)) + m_xZ * Kelto_SoA_Float(c2.y),
            (m_xX * Kelto_SoA_Float(c0.z) + m_xY * Kelto_SoA_Float(c1.z)) + m_xZ * Kelto_SoA_Float(c2.z));
    }

    Kelto_SoA_Float GetXXXX() const { return m_xX; }
    Kelto_SoA_Float GetYYYY() const { return m_xY; }
    Kelto_SoA_Float GetZZZZ() const { return m_xZ; }

private:
    Kelto_SoA_Float m_xX;
    Kelto_SoA_Float m_xY;
    Kelto_SoA_Float m_xZ;
};

#endif
