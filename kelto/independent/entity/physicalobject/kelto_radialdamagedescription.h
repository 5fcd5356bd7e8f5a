#ifndef KELTO_RADIALDAMAGEDESCRIPTION_H
#define KELTO_RADIALDAMAGEDESCRIPTION_H

#include "kelto/independent/core/kelto_types.h"

// An explosion's damage and impulse over distance: the inner values up to the inner
// radius, the outer values from the outer radius on, linear in between.
struct Kelto_RadialDamageDescription
{
    f32 m_fInnerRadius = 0.0f;
    f32 m_fOuterRadius = 0.0f;
    f32 m_fInnerDamage = 0.0f;
    f32 m_fOuterDamage = 0.0f;
    f32 m_fInnerImpulse = 0.0f;
    f32 m_fOuterImpulse = 0.0f;
    u32 m_uDamageTypeHash = 0;

    // Damage and impulse at a distance from the centre.
    void GetAt(f32 fDistance, f32& rfDamage, f32& rfImpulse) const
    {
        if (fDistance <= m_fInnerRadius || m_fOuterRadius <= m_fInnerRadius)
        {
            rfDamage = fDistance <= m_fInnerRadius ? m_fInnerDamage : m_fOuterDamage;
            rfImpulse = fDistance <= m_fInnerRadius ? m_fInnerImpulse : m_fOuterImpulse;
            return;
        }
        if (fDistance >= m_fOuterRadius)
        {
            rfDamage = m_fOuterDamage;
            rfImpulse = m_fOuterImpulse;
            return;
        }
        const f32 fT = (fDistance - m_fInnerRadius) / (m_fOuterRadius - m_fInnerRadius);
        rfDamage = m_fInnerDamage + (m_fOuterDamage - m_fInnerDamage) * fT;
        rfImpulse = m_fInnerImpulse + (m_fOuterImpulse - m_fInnerImpulse) * fT;
    }
};

#endif
