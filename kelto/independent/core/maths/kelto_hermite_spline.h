#ifndef KELTO_HERMITE_SPLINE_H
#define KELTO_HERMITE_SPLINE_H

// One cubic Hermite segment a·t³ + b·t² + c·t + d for t in [0, 1], set from its
// end points and the velocities there. Unset until Set is called.

#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Hermite_Spline
{
public:
    Kelto_Hermite_Spline() = default;

    void Set(const Kelto_Vector_3& xP0, const Kelto_Vector_3& xP1, const Kelto_Vector_3& xM0, const Kelto_Vector_3& xM1)
    {
        m_xA = ((xP0 * 2.0f + xP1 * -2.0f) + xM0) + xM1;
        m_xB = ((xP0 * -3.0f + xP1 * 3.0f) + xM0 * -2.0f) - xM1;
        m_xC = xM0;
        m_xD = xP0;
    }

    void GetPosition(float fTime, Kelto_Vector_3& xOut) const
    {
        KELTO_ASSERT(fTime >= 0.0f && fTime <= 1.0f, "cubic spline parameter out of range");
        xOut = ((m_xA * (fTime * fTime * fTime) + m_xB * (fTime * fTime)) + m_xC * fTime) + m_xD;
    }

    // The derivative of the position.
    void GetVelocity(float fTime, Kelto_Vector_3& xOut) const
    {
        KELTO_ASSERT(fTime >= 0.0f && fTime <= 1.0f, "cubic spline parameter out of range");
        xOut = (m_xA * ((fTime * fTime) * 3.0f) + m_xB * (fTime * 2.0f)) + m_xC;
    }

private:
    Kelto_Vector_3 m_xA;
    Kelto_Vector_3 m_xB;
    Kelto_Vector_3 m_xC;
    Kelto_Vector_3 m_xD;
};

#endif
