#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"

#include <atomic>

#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"

namespace
{
const Kelto_Vector_3 xUP_AXIS(0.0f, 1.0f, 0.0f);

// The turbulence field is the engine's animated gradient noise; before the special effects have
// drawn its tables it is 0 everywhere.
Kelto_Vector_3 TurbulenceNoise(const Kelto_Vector_3& xPoint, float fTime)
{
    return Kelto_PerlinNoise_System::VectorNoise3(xPoint, fTime);
}

std::atomic<Kelto_PFX_ParticleMotion::NoiseFunction> s_pfnNoise{&TurbulenceNoise};

// A float graph's discrete samples read the way the graph reads them, taken once per call so
// that the loops over the particles need no call per particle. A graph without samples gives 0.
class Sampler
{
public:
    explicit Sampler(const Kelto_Graph<float>& rxGraph)
        : m_pfSamples(rxGraph.GetDiscreteSamples()), m_uLast(rxGraph.GetNumberOfDiscreteSamples()),
          m_fMinX(rxGraph.GetMinX())
    {
        if (!m_pfSamples)
            m_uLast = 0;
        if (m_uLast)
            --m_uLast;
        // One division a call rather than one a particle.
        m_fScale = static_cast<float>(m_uLast) / (rxGraph.GetMaxX() - rxGraph.GetMinX());
    }
    float At(float fX) const
    {
        if (!m_pfSamples)
            return 0.0f;
        const float s = (fX - m_fMinX) * m_fScale;
        if (!(s > -1.0f))
            return m_pfSamples[0];
        if (!(s < static_cast<float>(m_uLast)))
            return m_pfSamples[m_uLast];
        const int i = static_cast<int>(s);
        const float f = s - static_cast<float>(i);
        return m_pfSamples[i] * (1.0f - f) + m_pfSamples[i + 1] * f;
    }

private:
    const float* m_pfSamples;
    u32 m_uLast;
    float m_fMinX;
    float m_fScale;
};
} // namespace

Kelto_Vector_3 Kelto_PFX_ParticleMotion::GetNoiseVector(const Kelto_Vector_3& xPoint, float fTime)
{
    return s_pfnNoise.load(std::memory_order_relaxed)(xPoint, fTime);
}

void Kelto_PFX_ParticleMotion::SetNoiseFunction(NoiseFunction pfnNoise)
{
    s_pfnNoise.store(pfnNoise ? pfnNoise : &TurbulenceNoise, std::memory_order_relaxed);
}

Kelto_Vector_3 Kelto_PFX_ParticleMotion::GetPathPosition(const Kelto_Spline& rxPath, float fDistance)
{
    // A track needs its two guide points and two real ones before it has a length.
    if (rxPath.GetNumberOfPoints() < 4)
        return rxPath.GetNumberOfPoints() > 1 ? rxPath.GetPoint(1) : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    float fFraction = 0.0f;
    u32 uSegment = 0;
    rxPath.GetSegmentAtDistance(fDistance, fFraction, uSegment);
    Kelto_Vector_3 xPosition;
    rxPath.GetSegmentPosition(uSegment, fFraction, xPosition);
    return xPosition;
}

float Kelto_PFX_ParticleMotion::GetDragFactor(float fDrag, float fTimeStep)
{
    float fKept = 1.0f - fDrag * REFERENCE_FRAME_TIME;
    if (fKept < 0.0f)
        fKept = 0.0f;
    const float fFrames = fTimeStep * 30.0f;
    const float fDenominator = fKept + fFrames - fFrames * fKept;
    return fDenominator > 0.0f ? fKept / fDenominator : 0.0f;
}

float Kelto_PFX_ParticleMotion::GetLifetime(const Kelto_PFX_Particle_Template& rxTemplate, float fSeed)
{
    float fLifetime = rxTemplate.m_fLifetime;
    if (rxTemplate.m_uFlags & PARTICLE_LIFETIME_VARIATION)
    {
        const float fTen = 10.0f * fSeed;
        fLifetime += (fTen - (float)(s32)fTen) * rxTemplate.m_fLifetimeVariation;
    }
    return fLifetime;
}

void Kelto_PFX_ParticleMotion::Update(Kelto_PFX_Particle* pxParticles, u32 uCount,
                                      const Kelto_PFX_Source_Template& rxSource, bool bBounce,
                                      const Kelto_Vector_3& xPlanePoint, const Kelto_Vector_3& xPlaneNormal,
                                      bool bAttract, const Kelto_Vector_3& xAttractPoint, const Kelto_Vector_3& xWind,
                                      float fEffectScale, float fTimeStep, float fNoiseTime,
                                      const Kelto_PFX_Particle_Template* pxParticleTemplate, const Kelto_Spline* pxPath)
{
    if (uCount == 0 || !pxParticles)
        return;
    if (pxParticleTemplate && (pxParticleTemplate->m_uFlags & PARTICLE_PERSISTENT))
        return;
    const u32 uFlags = rxSource.m_uFlags;
    float fDt = fTimeStep;
    if (uFlags & SOURCE_TIME_SCALE)
        fDt *= rxSource.m_fTimeScale;

    if (pxPath)
    {
        if (!(fDt > 0.0f))
            return;
        for (u32 u = 0; u < uCount; ++u)
        {
            Kelto_PFX_Particle& rxParticle = pxParticles[u];
            const float fSpeed = rxParticle.m_xVelocity.Magnitude();
            const float fLifetime = pxParticleTemplate ? GetLifetime(*pxParticleTemplate, rxParticle.m_fSeed) : 0.0f;
            const Kelto_Vector_3 xOld = rxParticle.m_xPosition;
            rxParticle.m_xPosition = GetPathPosition(*pxPath, fLifetime * rxParticle.m_fAge * fSpeed);
            Kelto_Vector_3 xMove = rxParticle.m_xPosition - xOld;
            if (xMove.MagnitudeSquared() > 0.0f)
            {
                xMove.Normalise();
                rxParticle.m_xVelocity = xMove * fSpeed;
            }
            else
                // Off the end of the path: the particle ends.
                rxParticle.m_fAge = 1.0f;
        }
        return;
    }

    // Every step of a particle reads and writes only that particle: the steps run one particle at
    // a time, so that each particle is loaded and stored once a frame, in the order the steps give.
    const Sampler xAcceleration(rxSource.m_xAccelerationGraph);
    const bool bAccelerate = !bAttract && (uFlags & SOURCE_ACCELERATION);
    Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    if (bAccelerate)
    {
        Kelto_Quat xRotation;
        xRotation.RotationFromAToB(rxSource.m_xAcceleration, xUP_AXIS);
        xDirection = xRotation.RotateVector(rxSource.m_xAcceleration);
    }
    const bool bTurbulence = (uFlags & SOURCE_TURBULENCE) != 0;
    const Sampler xTurbulence(rxSource.m_xTurbulenceGraph);
    const Kelto_Vector_3 xResponse =
        (uFlags & SOURCE_WIND) ? xWind * rxSource.m_fWindResponse : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    enum class Drag { BY_SIZE, FIXED, WIND_ONLY, NONE };
    Drag eDrag = Drag::NONE;
    if (uFlags & SOURCE_DRAG_BY_SIZE)
    {
        KELTO_ASSERT(pxParticleTemplate, "No particle template");
        // Without a template there is no size to drag by: the steps before the drag still run.
        eDrag = pxParticleTemplate ? Drag::BY_SIZE : Drag::NONE;
    }
    else if (uFlags & SOURCE_DRAG)
        eDrag = Drag::FIXED;
    else if (uFlags & SOURCE_WIND)
        eDrag = Drag::WIND_ONLY;
    const bool bScaled = eDrag == Drag::BY_SIZE && (pxParticleTemplate->m_uFlags & PARTICLE_EFFECT_SCALE) != 0;
    const Sampler xSize(eDrag == Drag::BY_SIZE ? pxParticleTemplate->m_xSizeGraph : rxSource.m_xAccelerationGraph);
    const float fFixedFactor = eDrag == Drag::FIXED ? GetDragFactor(rxSource.m_fDrag, fDt) : 1.0f;

    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_PFX_Particle& rxParticle = pxParticles[u];
        rxParticle.m_xPosition += rxParticle.m_xVelocity * fDt;

        if (bBounce)
        {
            const float fHeight = (rxParticle.m_xPosition - xPlanePoint).Dot(xPlaneNormal);
            if (fHeight < 0.0f)
            {
                rxParticle.m_xPosition -= xPlaneNormal * (2.0f * fHeight);
                const float fNormalSpeed = rxParticle.m_xVelocity.Dot(xPlaneNormal);
                if (fNormalSpeed < 0.0f)
                    rxParticle.m_xVelocity -= xPlaneNormal * ((rxSource.m_fBounce + 1.0f) * fNormalSpeed);
                const Kelto_Vector_3 xTangent = rxParticle.m_xVelocity - xPlaneNormal * fNormalSpeed;
                rxParticle.m_xVelocity -= xTangent * (rxSource.m_fFriction * fDt);
            }
        }

        if (bAttract)
        {
            const Kelto_Vector_3 xPull = xAttractPoint - rxParticle.m_xPosition;
            const float fLength = xPull.Magnitude();
            const float fK = fLength > 0.0f ? fDt / fLength : 0.0f;
            rxParticle.m_xVelocity += xPull * (xAcceleration.At(rxParticle.m_fAge) * fK);
        }
        else if (bAccelerate)
            rxParticle.m_xVelocity += xDirection * (fDt * xAcceleration.At(rxParticle.m_fAge));

        if (bTurbulence)
        {
            const float fStrength = fDt * xTurbulence.At(rxParticle.m_fAge);
            if (fStrength != 0.0f)
                rxParticle.m_xVelocity +=
                    GetNoiseVector(rxParticle.m_xPosition * rxSource.m_fTurbulenceFrequency, fNoiseTime) * fStrength;
        }

        switch (eDrag)
        {
        case Drag::BY_SIZE:
        {
            float fSize = xSize.At(rxParticle.m_fAge);
            if (bScaled)
                fSize *= fEffectScale;
            const float fFactor = GetDragFactor(fSize * rxSource.m_fDrag, fDt);
            rxParticle.m_xVelocity = (rxParticle.m_xVelocity - xResponse) * fFactor + xResponse;
            break;
        }
        case Drag::FIXED:
            rxParticle.m_xVelocity = (rxParticle.m_xVelocity - xResponse) * fFixedFactor + xResponse;
            break;
        case Drag::WIND_ONLY:
            rxParticle.m_xPosition += xResponse * fDt;
            break;
        case Drag::NONE:
            break;
        }
    }
}
