#include "kelto/independent/specialfx/pfx/kelto_pfx_particledrawing.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"

namespace
{
const float fTWO_PI = 6.28318530718f;

// A template curve never read from data has no samples: it gives the fallback rather than a report.
template <class T>
T At(const Kelto_Graph<T>& rxGraph, float fAge, const T& xFallback)
{
    if (!rxGraph.GetNumberOfDiscreteSamples() || !rxGraph.GetDiscreteSamples())
        return xFallback;
    return rxGraph.EvaluateDiscreteSamples(fAge);
}

// 0 at or inside fZero, 1 at or beyond fFull, linear between; a fade of no width is a step.
float Ramp(float fDistance, float fZero, float fFull)
{
    if (fFull == fZero)
        return fDistance < fZero ? 0.0f : 1.0f;
    const float f = (fDistance - fZero) / (fFull - fZero);
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

Kelto_RGBA Kelto_PFX_ParticleDrawing::GetColour(const Kelto_PFX_Particle_Template& rxTemplate,
                                                const Kelto_PFX_Particle& rxParticle)
{
    return At(rxTemplate.m_xColourGraph, rxParticle.m_fAge, Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
}

Kelto_RGBA Kelto_PFX_ParticleDrawing::ApplyFades(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_RGBA& rxColour,
                                                 const Kelto_RGBA* pxLightColour, float fCameraDistance)
{
    Kelto_RGBA xColour = rxColour;
    if ((rxTemplate.m_uFlags & Kelto_PFX_Particle_Template::FLAG_LIT) && pxLightColour)
    {
        xColour.r *= pxLightColour->r;
        xColour.g *= pxLightColour->g;
        xColour.b *= pxLightColour->b;
    }
    if (rxTemplate.m_uFlags & PARTICLE_NEAR_FADE)
        xColour.a *= Ramp(fCameraDistance, rxTemplate.m_fNearFadeStart, rxTemplate.m_fNearFadeEnd);
    if (rxTemplate.m_uFlags & PARTICLE_FAR_FADE)
        xColour.a *= Ramp(fCameraDistance, rxTemplate.m_fFarFadeEnd, rxTemplate.m_fFarFadeStart);
    return xColour;
}

float Kelto_PFX_ParticleDrawing::GetSize(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_PFX_Particle& rxParticle,
                                         float fEffectScale)
{
    float fSize = At(rxTemplate.m_xSizeGraph, rxParticle.m_fAge, 0.0f);
    if (rxTemplate.m_uFlags & PARTICLE_EFFECT_SCALE)
        fSize *= fEffectScale;
    return fSize * (1.0f - At(rxTemplate.m_xSizeVariationGraph, rxParticle.m_fAge, 0.0f) * rxParticle.m_fSeed);
}

float Kelto_PFX_ParticleDrawing::GetRotation(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_PFX_Particle& rxParticle)
{
    const u32 uFlags = rxTemplate.m_uFlags;
    if (uFlags & PARTICLE_FIXED_ROTATION)
    {
        float fRotation = rxTemplate.m_fRotation * (fTWO_PI / 360.0f);
        if (rxTemplate.m_uNumRotationSteps > 1)
        {
            const float fSteps = (float)rxTemplate.m_uNumRotationSteps;
            float fStep = std::floor(rxParticle.m_fSeed * fSteps);
            // A seed of exactly 1 would pick a step one past the last.
            if (fStep >= fSteps)
                fStep = fSteps - 1.0f;
            fRotation += fStep * fTWO_PI / fSteps;
        }
        return fRotation;
    }
    if ((uFlags & PARTICLE_NO_ROTATION) && !(uFlags & PARTICLE_ROTATION_AXES))
        return 0.0f;
    float fRotation = (At(rxTemplate.m_xRotationGraph, rxParticle.m_fAge, 0.0f) + rxParticle.m_fSeed) * fTWO_PI;
    if (uFlags & PARTICLE_ALTERNATE_SPIN)
    {
        u32 uBits = 0;
        std::memcpy(&uBits, &rxParticle.m_fSeed, sizeof(uBits));
        if (uBits & 1u)
            fRotation = -fRotation;
    }
    return fRotation;
}
