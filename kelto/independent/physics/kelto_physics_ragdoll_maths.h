#ifndef KELTO_PHYSICS_RAGDOLL_MATHS_H
#define KELTO_PHYSICS_RAGDOLL_MATHS_H

// The two matrix conventions a ragdoll joins. Physics matrices hold a frame's
// axes as rows and map a local vector v to the parent as v·R; animation
// matrices map it as M·v, so M = Rᵀ. "A then B" in rows is A·B.

#include <cmath>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace Kelto_Physics_RagdollMaths
{
inline Kelto_AVector3 Row(const Kelto_AMatrix3x3& m, unsigned i)
{
    return Kelto_AVector3(m.GetElement(i, 0), m.GetElement(i, 1), m.GetElement(i, 2));
}

inline Kelto_AMatrix3x3 FromRows(const Kelto_AVector3& r0, const Kelto_AVector3& r1, const Kelto_AVector3& r2)
{
    return Kelto_AMatrix3x3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
}

// The matrices keep columns, so these work on whole columns rather than gathering rows: the same products,
// summed in the same order, without building each row in memory first. w comes out 0.

// v·R: a local vector in the parent's axes.
inline Kelto_AVector3 TimesRows(const Kelto_AVector3& v, const Kelto_AMatrix3x3& R)
{
    return Kelto_AVector3(R.m_axColumns[0].Dot(v), R.m_axColumns[1].Dot(v), R.m_axColumns[2].Dot(v));
}

// The columns weighted by x, y and z: lane i is x·c0ᵢ + y·c1ᵢ + z·c2ᵢ.
inline Kelto_AVector3 WeightedColumns(const Kelto_AMatrix3x3& M, float x, float y, float z)
{
    const __m128 xSum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(M.m_axColumns[0].Load(), _mm_set1_ps(x)),
                                              _mm_mul_ps(M.m_axColumns[1].Load(), _mm_set1_ps(y))),
                                   _mm_mul_ps(M.m_axColumns[2].Load(), _mm_set1_ps(z)));
    const __m128 xXYZ = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return Kelto_AVector3::FromLanes(_mm_and_ps(xSum, xXYZ));
}

// v·Rᵀ: a parent vector in the local axes.
inline Kelto_AVector3 TimesTranspose(const Kelto_AVector3& v, const Kelto_AMatrix3x3& R)
{
    return WeightedColumns(R, v.x, v.y, v.z);
}

// A's rotation first, then B's: column j is A's columns weighted by B's column j.
inline Kelto_AMatrix3x3 Compose(const Kelto_AMatrix3x3& A, const Kelto_AMatrix3x3& B)
{
    const Kelto_AVector3* c = B.m_axColumns;
    return Kelto_AMatrix3x3(WeightedColumns(A, c[0].x, c[0].y, c[0].z), WeightedColumns(A, c[1].x, c[1].y, c[1].z),
                            WeightedColumns(A, c[2].x, c[2].y, c[2].z));
}

inline Kelto_Matrix_3x3 IdentityMatrix()
{
    return Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

inline Kelto_AMatrix3x3 ToAligned(const Kelto_Matrix_3x3& M)
{
    return Kelto_AMatrix3x3(M.e11, M.e21, M.e31, M.e12, M.e22, M.e32, M.e13, M.e23, M.e33);
}

inline Kelto_Matrix_3x3 ToAnimation(const Kelto_AMatrix3x3& A)
{
    return Kelto_Matrix_3x3(A.GetElement(0, 0), A.GetElement(1, 0), A.GetElement(2, 0), A.GetElement(0, 1),
                            A.GetElement(1, 1), A.GetElement(2, 1), A.GetElement(0, 2), A.GetElement(1, 2),
                            A.GetElement(2, 2));
}

inline Kelto_AVector3 ToAVector3(const Kelto_Vector_3& v)
{
    return Kelto_AVector3(v.x, v.y, v.z);
}

inline Kelto_Vector_3 ToVector3(const Kelto_AVector3& v)
{
    return Kelto_Vector_3(v.x, v.y, v.z);
}

// M·v.
inline Kelto_Vector_3 Apply(const Kelto_Matrix_3x3& M, const Kelto_Vector_3& v)
{
    return Kelto_Vector_3(M.e11 * v.x + M.e12 * v.y + M.e13 * v.z, M.e21 * v.x + M.e22 * v.y + M.e23 * v.z,
                          M.e31 * v.x + M.e32 * v.y + M.e33 * v.z);
}

// v as a row times M.
inline Kelto_Vector_3 RowTimes(const Kelto_Vector_3& v, const Kelto_Matrix_3x3& M)
{
    return Kelto_Vector_3(v.x * M.e11 + v.y * M.e21 + v.z * M.e31, v.x * M.e12 + v.y * M.e22 + v.z * M.e32,
                          v.x * M.e13 + v.y * M.e23 + v.z * M.e33);
}

// A·B in the animation's convention (B applied first).
inline Kelto_Matrix_3x3 Multiply(const Kelto_Matrix_3x3& A, const Kelto_Matrix_3x3& B)
{
    return A * B;
}

// Every axis a becomes a + w × a, then the axes are made orthonormal again from the second. In plain floats,
// each operation the vector type's own in its order: its packed forms would read rows just written lane by lane.
inline Kelto_AMatrix3x3 RotateRows(const Kelto_AMatrix3x3& R, const Kelto_AVector3& w)
{
    struct Axis
    {
        float x, y, z;
        void AddTurn(const Kelto_AVector3& t)
        {
            const float cx = t.y * z - t.z * y, cy = t.z * x - t.x * z, cz = t.x * y - t.y * x;
            x += cx;
            y += cy;
            z += cz;
        }
        void Normalise()
        {
            const float fMag = Kelto_Maths::Sqrt(x * x + y * y + z * z);
            if (fMag != 0.0f && fMag == fMag)
            {
                x /= fMag;
                y /= fMag;
                z /= fMag;
            }
        }
    };
    const Kelto_AVector3* c = R.m_axColumns;
    Axis r1{c[0].y, c[1].y, c[2].y}, r2{c[0].z, c[1].z, c[2].z};
    r1.AddTurn(w);
    r2.AddTurn(w);
    r1.Normalise();
    const float d = r2.x * r1.x + r2.y * r1.y + r2.z * r1.z;
    r2 = Axis{r2.x - r1.x * d, r2.y - r1.y * d, r2.z - r1.z * d};
    r2.Normalise();
    return Kelto_AMatrix3x3(r1.y * r2.z - r1.z * r2.y, r1.z * r2.x - r1.x * r2.z, r1.x * r2.y - r1.y * r2.x, r1.x, r1.y,
                            r1.z, r2.x, r2.y, r2.z);
}

// Rᵀ·diag(d)·R for the row-form orientation R.
inline Kelto_AMatrix3x3 WorldInverseInertia(const Kelto_AMatrix3x3& R, const Kelto_AVector3& d)
{
    float m[3][3];
    const float af[3] = {d.x, d.y, d.z};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
        {
            float s = 0.0f;
            for (unsigned k = 0; k < 3; ++k)
                s += R.GetElement(k, i) * af[k] * R.GetElement(k, j);
            m[i][j] = s;
        }
    return Kelto_AMatrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

inline void EncloseBox(Kelto_Bounding_Box& xBox, const Kelto_Bounding_Box& o)
{
    xBox.MinX = o.MinX < xBox.MinX ? o.MinX : xBox.MinX;
    xBox.MinY = o.MinY < xBox.MinY ? o.MinY : xBox.MinY;
    xBox.MinZ = o.MinZ < xBox.MinZ ? o.MinZ : xBox.MinZ;
    xBox.MaxX = o.MaxX > xBox.MaxX ? o.MaxX : xBox.MaxX;
    xBox.MaxY = o.MaxY > xBox.MaxY ? o.MaxY : xBox.MaxY;
    xBox.MaxZ = o.MaxZ > xBox.MaxZ ? o.MaxZ : xBox.MaxZ;
}
} // namespace Kelto_Physics_RagdollMaths

#endif
