#include "kelto/independent/core/maths/kelto_rotatedboundingbox.h"

void Kelto_RotatedBoundingBox::GetVectorToPoint(const Kelto_Vector_3& p, Kelto_Vector_3& xOut) const
{
    if (!IsRotated())
    {
        m_xBox.GetVectorToPoint(p, xOut);
        return;
    }
    Kelto_Vector_3 xLocal;
    m_xBox.GetVectorToPoint(ToBoxFrame(p), xLocal);
    xOut = m_xOrientation.RotateVector(xLocal);
}

bool Kelto_RotatedBoundingBox::Intersects(const Kelto_Bounding_Box& xOther) const
{
    if (!IsRotated())
        return m_xBox.Intersects(xOther);
    const Kelto_Vector_3 co = xOther.GetCentre();
    const Kelto_Vector_3 a(xOther.MaxX - co.x, xOther.MaxY - co.y, xOther.MaxZ - co.z);
    const Kelto_Vector_3 xCentre = m_xBox.GetCentre();
    Kelto_OrientedBoxData xBox;
    xBox.m_xCentre = xCentre - co;
    xBox.m_axAxes[0] = m_xOrientation.RotateVector(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    xBox.m_axAxes[1] = m_xOrientation.RotateVector(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    xBox.m_axAxes[2] = m_xOrientation.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    xBox.m_afHalfExtents[0] = m_xBox.MaxX - xCentre.x;
    xBox.m_afHalfExtents[1] = m_xBox.MaxY - xCentre.y;
    xBox.m_afHalfExtents[2] = m_xBox.MaxZ - xCentre.z;
    return Kelto_Maths::AlignedBoxIntersectsOrientedBox(a, xBox);
}

bool Kelto_Maths::AlignedBoxIntersectsOrientedBox(const Kelto_Vector_3& a, const Kelto_OrientedBoxData& xBox)
{
    const Kelto_Vector_3& c = xBox.m_xCentre;
    const Kelto_Vector_3* A = xBox.m_axAxes;
    const float* b = xBox.m_afHalfExtents;

    for (int i = 0; i < 3; ++i)
    {
        const float fReach = a[i] + Abs(A[0][i]) * b[0] + Abs(A[1][i]) * b[1] + Abs(A[2][i]) * b[2];
        if (Abs(c[i]) > fReach)
            return false;
    }
    for (int j = 0; j < 3; ++j)
    {
        const float fReach = Abs(A[j].x) * a.x + Abs(A[j].y) * a.y + Abs(A[j].z) * a.z + b[j];
        if (Abs(c.Dot(A[j])) > fReach)
            return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        Kelto_Vector_3 e(0.0f, 0.0f, 0.0f);
        e[i] = 1.0f;
        for (int j = 0; j < 3; ++j)
        {
            const Kelto_Vector_3 L = e ^ A[j];
            if (L.MagnitudeSquared() == 0.0f)
                continue;
            const float fReach = Abs(L.x) * a.x + Abs(L.y) * a.y + Abs(L.z) * a.z + Abs(A[0].Dot(L)) * b[0] +
                                 Abs(A[1].Dot(L)) * b[1] + Abs(A[2].Dot(L)) * b[2];
            if (Abs(c.Dot(L)) > fReach)
                return false;
        }
    }
    return true;
}
