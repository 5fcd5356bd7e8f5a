#ifndef KELTO_QUATARC_H
#define KELTO_QUATARC_H

// A slerp between two fixed ends sampled at many blends (an animation's key interval played
// frame after frame): the parts that depend only on the ends (the shorter arc's cosine, its
// angle and the inverse of its sine) are set up once, so that each blend takes one sine and
// cosine pair and no division. The weights are Kelto_Quat::Slerp's (the same shorter arc, the
// same linear blend of nearly equal ends, the ends themselves at 0 and 1); the arc's sine is
// taken once in double, so blends agree with it to float rounding.

#include <cmath>

#include "kelto/independent/core/maths/kelto_quat.h"

struct Kelto_QuatArc
{
    Kelto_QuatArc() = default;
    Kelto_QuatArc(const Kelto_Quat& a, const Kelto_Quat& b)
    {
        float c = a.Dot(b);
        m_bFlip = !(c > 0.0f);
        if (m_bFlip)
            c = -c;
        m_fCos = c;
        m_bLinear = !(c < 0.99945068359375f);
        if (!m_bLinear)
        {
            // sin θ from cos θ in double, which keeps its bits as θ nears 0.
            const double dC = c;
            m_fTheta = std::acos(c);
            m_fInverseSin = static_cast<float>(1.0 / std::sqrt(1.0 - dC * dC));
        }
    }

    // Kelto_Quat::Slerp(a, b, t) for the a and b the arc was set up with.
    // Inlined: it is the inner step of sampling every bone of every animation.
    [[gnu::always_inline]] void Slerp(const Kelto_Quat& a, const Kelto_Quat& b, float t, Kelto_Quat& rxOut) const
    {
        // The ends are the inputs themselves, as the three-sine form gives them.
        if (t == 0.0f || t == 1.0f || m_bLinear)
        {
            rxOut = a * (1.0f - t) + b * (m_bFlip ? -t : t);
            // A linear blend shortens the rotation.
            rxOut.Normalise();
            return;
        }
        // sin((1 - t)θ) / sin θ = cos tθ − cos θ sin tθ / sin θ. Unit ends give a unit blend
        // along the arc, to float rounding: it needs no normalising.
        const float fT = t * m_fTheta;
        const float k1 = std::sin(fT) * m_fInverseSin;
        const float k0 = std::cos(fT) - m_fCos * k1;
        rxOut = a * k0 + b * (m_bFlip ? -k1 : k1);
    }

    float m_fCos = 1.0f;
    float m_fTheta = 0.0f;
    float m_fInverseSin = 0.0f;
    bool m_bFlip = false;
    bool m_bLinear = true;
};

#endif
