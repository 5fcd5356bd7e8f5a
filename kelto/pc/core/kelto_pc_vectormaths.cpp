/*
 * Computes inverses and projections for Kelto_AMatrix4x4. The general inverse and the determinant
 * are both built from 3x3 minors, while the rigid inverse needs only a transpose and one multiply.
 * The projections overwrite all sixteen elements, negate y and map depth from near to far onto 0
 * to 1.
 */
#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{
// Rows or columns other than u, in increasing order.
const unsigned s_auOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
} // namespace

// The 3x3 determinant left after removing uRow and uCol. Both index the table unchecked, so they
// must be 0 to 3.
float Kelto_AMatrix4x4::Minor(unsigned uRow, unsigned uCol) const
{
    const unsigned* r = s_auOthers[uRow];
    const unsigned* c = s_auOthers[uCol];
    const float a = GetElement(r[0], c[0]), b = GetElement(r[0], c[1]), cc = GetElement(r[0], c[2]);
    const float d = GetElement(r[1], c[0]), e = GetElement(r[1], c[1]), f = GetElement(r[1], c[2]);
    const float g = GetElement(r[2], c[0]), h = GetElement(r[2], c[1]), i = GetElement(r[2], c[2]);
    return a * e * i + d * h * cc + g * b * f - (f * a * h + i * d * b + cc * e * g);
}

float Kelto_AMatrix4x4::Determinant() const
{
    return GetElement(0, 0) * Minor(0, 0) - GetElement(0, 1) * Minor(0, 1) + GetElement(0, 2) * Minor(0, 2) -
           GetElement(0, 3) * Minor(0, 3);
}

// xOut must not be this matrix, since minors are still read while results are written; Invert
// passes a copy for that reason.
void Kelto_AMatrix4x4::Inverse(Kelto_AMatrix4x4& xOut) const
{
    const float fDeterminant = Determinant();
    KELTO_ASSERT(fDeterminant != 0.f, "Trying to calculate the inverse of a non-invertable matrix");
    const float k = 1.0f / fDeterminant;
    for (unsigned i = 0; i < 4; ++i)
    {
        for (unsigned j = 0; j < 4; ++j)
        {
            const float s = ((i + j) & 1) ? -1.0f : 1.0f;
            // Swapped indices do the transposing: element (1, 0) comes from -Minor(0, 1).
            xOut.SetElement(j, i, s * Minor(i, j) * k);
        }
    }
}

void Kelto_AMatrix4x4::Invert()
{
    const Kelto_AMatrix4x4 xCopy = *this;
    xCopy.Inverse(*this);
}

void Kelto_AMatrix4x4::InvertOrthogonal(Kelto_AMatrix4x4& xOut) const
{
    const Kelto_AMatrix4x4 xSrc = *this; // xOut may be this matrix
    xOut.m_axColumns[0].Set(xSrc.GetElement(0, 0), xSrc.GetElement(0, 1), xSrc.GetElement(0, 2), 0.0f);
    xOut.m_axColumns[1].Set(xSrc.GetElement(1, 0), xSrc.GetElement(1, 1), xSrc.GetElement(1, 2), 0.0f);
    xOut.m_axColumns[2].Set(xSrc.GetElement(2, 0), xSrc.GetElement(2, 1), xSrc.GetElement(2, 2), 0.0f);
    xOut.m_axColumns[3].Set(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_AVector4 xRotated;
    // Column 3 is still (0, 0, 0, 1) here, so the product is the rotated translation alone. With
    // no rotation and t = (5, 0, 0, 1), the subtraction leaves (-5, 0, 0, 0), hence the reset of
    // w.
    xOut.Multiply(xSrc.m_axColumns[3], xRotated);
    xOut.m_axColumns[3] -= xRotated;
    xOut.m_axColumns[3].SetW(1.0f);
}

void Kelto_AMatrix4x4::InvertOrthogonal()
{
    const Kelto_AMatrix4x4 xCopy = *this;
    xCopy.InvertOrthogonal(*this);
}

void Kelto_AMatrix4x4::SetPerspectiveProjection(float fFov, float fAspectRatio, float fZNear, float fZFar)
{
    KELTO_ASSERT(fAspectRatio != 0.0f, "Aspect ratio is 0.");
    KELTO_ASSERTF(fZNear < fZFar, "Near z (%3.3f) must be < far z (%3.3f).", static_cast<double>(fZNear),
                  static_cast<double>(fZFar));
    // The cotangent of half the vertical field of view, in radians; a right angle gives 1.
    const float g = Kelto_Maths::Tan(1.5707964f - fFov * 0.5f);
    const float q = fZFar / (fZFar - fZNear);
    m_axColumns[0].Set(g / fAspectRatio, 0.0f, 0.0f, 0.0f);
    m_axColumns[1].Set(0.0f, -g, 0.0f, 0.0f);
    // The 1 copies z into w for the perspective divide. With near 1 and far 101, q is 1.01: z = 1
    // gives 0 and z = 101 gives 101 / 101 = 1.
    m_axColumns[2].Set(0.0f, 0.0f, q, 1.0f);
    m_axColumns[3].Set(0.0f, 0.0f, -fZNear * q, 0.0f);
}

void Kelto_AMatrix4x4::SetOrthographicProjection(float fWidth, float fHeight, float fZNear, float fZFar)
{
    KELTO_ASSERT(fWidth != 0.0f && fHeight != 0, "Width or height is 0.");
    KELTO_ASSERTF(fZNear < fZFar, "Near z (%3.3f) must be < far z (%3.3f).", static_cast<double>(fZNear),
                  static_cast<double>(fZFar));
    // Depth is linear here and w stays 1: near 1 and far 11 give k = 0.1, so z = 6 maps to 0.5.
    const float k = 1.0f / (fZFar - fZNear);
    m_axColumns[0].Set(2.0f / fWidth, 0.0f, 0.0f, 0.0f);
    m_axColumns[1].Set(0.0f, -2.0f / fHeight, 0.0f, 0.0f);
    m_axColumns[2].Set(0.0f, 0.0f, k, 0.0f);
    m_axColumns[3].Set(0.0f, 0.0f, -fZNear * k, 1.0f);
}
