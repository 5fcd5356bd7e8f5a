#ifndef KELTO_CYLINDER_H
#define KELTO_CYLINDER_H

// A solid cylinder with flat ends, held as centre, unit axis, radius and half
// height: the form the convex overlap tests walk with support points.

#include "kelto/pc/core/kelto_pc_vectormaths.h"

class alignas(16) Kelto_Cylinder
{
public:
    // xAxis is the unit axis from the top end towards the bottom end.
    Kelto_Cylinder(const Kelto_AVector3& xTop, const Kelto_AVector3& xAxis, float fRadius, float fHeight)
        : m_xCentre(xTop + xAxis * (fHeight / 2.0f)), m_xAxis(xAxis), m_fRadius(fRadius),
          m_fHalfHeight(fHeight / 2.0f)
    {
    }

    const Kelto_AVector3& GetCentre() const { return m_xCentre; }
    const Kelto_AVector3& GetAxis() const { return m_xAxis; }
    float GetRadius() const { return m_fRadius; }
    float GetHalfHeight() const { return m_fHalfHeight; }

    // The point of the cylinder farthest along -d. A direction along the axis
    // has no rim direction and gives the centre of an end disc.
    Kelto_AVector3 GetSupportPoint(const Kelto_AVector3& d) const
    {
        const float a = m_xAxis.Dot(d);
        const Kelto_AVector3 xAcross = d - m_xAxis * a;
        const float fLength = xAcross.Magnitude();
        Kelto_AVector3 xPoint = m_xCentre;
        if (fLength > 1.0e-4f)
            xPoint = m_xCentre - xAcross * (1.0f / fLength) * m_fRadius;
        if (a >= 0.0f)
            xPoint = xPoint - m_xAxis * m_fHalfHeight;
        else
            xPoint = xPoint + m_xAxis * m_fHalfHeight;
        return xPoint;
    }

private:
    Kelto_AVector3 m_xCentre;
    Kelto_AVector3 m_xAxis;
    float m_fRadius;
    float m_fHalfHeight;
};

#endif
