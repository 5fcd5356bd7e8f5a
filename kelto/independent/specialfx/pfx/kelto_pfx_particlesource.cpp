#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "kelto/pc/core/kelto_platformmaths.h"

std::atomic<u32> Kelto_PFX_ParticleSource::s_uTotalParticles{0};
std::atomic<u32> Kelto_PFX_ParticleSource::s_uTotalMaxParticles{0};

namespace
{
const float fPI = 3.1415927f;
const u32 uPARTICLE_CLASS_FLAG = 1u << 28;
const u32 uEFFECT_LIGHT_FLAG = 1u << 14;

bool EngineCameraInRange(const Kelto_Vector_3& xPosition, float fMinDistance, float fMaxDistance)
{
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    for (s32 i = 0; i < iCameras; ++i)
    {
        if (!Kelto_Camera::IsCameraActive((u32)i))
            continue;
        const Kelto_Camera* pxCamera = Kelto_Camera::GetCamera((u32)i);
        if (!pxCamera)
            continue;
        const float fDistance = (pxCamera->Position() - xPosition).Magnitude();
        if (fDistance > fMinDistance && fDistance < fMaxDistance)
            return true;
    }
    return false;
}

std::atomic<Kelto_PFX_ParticleSource::CameraInRangeFunction> s_pfnCameraInRange{&EngineCameraInRange};

Kelto_RandomGenerator& Generator(Kelto_PFX_Effect* pxEffect)
{
    return pxEffect ? pxEffect->GetRandomGenerator() : Kelto_Random::GetGenerator();
}

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

float MaxLifetime(const Kelto_PFX_Particle_Template& rxTemplate)
{
    float fLifetime = rxTemplate.m_fLifetime;
    if (rxTemplate.m_uFlags & Kelto_PFX_ParticleMotion::PARTICLE_LIFETIME_VARIATION)
        fLifetime += rxTemplate.m_fLifetimeVariation;
    return fLifetime;
}

// The graph measures of the bounds, over a graph's samples up to x and its value at x.
template <class T, class Pick>
float SampleExtreme(const Kelto_Graph<T>& rxGraph, float fX, bool bLargest, Pick pfnPick)
{
    const u32 uCount = rxGraph.GetNumberOfDiscreteSamples();
    const T* pxSamples = rxGraph.GetDiscreteSamples();
    // A graph never read from data has no samples and adds nothing.
    if (!uCount || !pxSamples)
        return 0.0f;
    float fBest = pfnPick(rxGraph.EvaluateDiscreteSamples(fX < 1.0f ? fX : 1.0f));
    u32 uLast = (u32)((float)(uCount - 1) * Clamp01(fX));
    if (uLast >= uCount)
        uLast = uCount - 1;
    const bool bInterpolated = fX < 1.0f;
    if (!bInterpolated)
        fBest = pfnPick(pxSamples[0]);
    for (u32 u = 0; u <= uLast; ++u)
    {
        const float f = pfnPick(pxSamples[u]);
        if (bLargest ? f > fBest : f < fBest)
            fBest = f;
    }
    return fBest;
}

float MaxUpTo(const Kelto_Graph<float>& rxGraph, float fX)
{
    return SampleExtreme(rxGraph, fX, true, [](float f) { return f; });
}

float MinUpTo(const Kelto_Graph<float>& rxGraph, float fX)
{
    return SampleExtreme(rxGraph, fX, false, [](float f) { return f; });
}

float AbsMaxUpToX(const Kelto_Graph<Kelto_Vector_3>& rxGraph, float fX)
{
    return SampleExtreme(rxGraph, fX, true, [](const Kelto_Vector_3& v) { return std::fabs(v.x); });
}

float AbsMaxUpToY(const Kelto_Graph<Kelto_Vector_3>& rxGraph, float fX)
{
    return SampleExtreme(rxGraph, fX, true, [](const Kelto_Vector_3& v) { return std::fabs(v.y); });
}

// The share of the life through which a value stays visible: 1 when the last sample still
// is, else up to just past the last sample that is.
template <class T, class LastVisible, class Visible>
float VisibleFraction(const Kelto_Graph<T>& rxGraph, LastVisible pfnLastVisible, Visible pfnVisible)
{
    const u32 uCount = rxGraph.GetNumberOfDiscreteSamples();
    const T* pxSamples = rxGraph.GetDiscreteSamples();
    // Without samples nothing says when the particle fades: the whole life counts.
    if (!uCount || !pxSamples)
        return 1.0f;
    if (pfnLastVisible(pxSamples[uCount - 1]))
        return 1.0f;
    if (uCount < 2)
        return 0.0f;
    s32 iLast = -1;
    for (u32 u = 0; u < uCount; ++u)
        if (pfnVisible(pxSamples[u]))
            iLast = (s32)u;
    return (float)(iLast + 1) / (float)(uCount - 1);
}

void AddSigned(Kelto_Bounding_Box& rxBox, const Kelto_Vector_3& xOffset)
{
    (xOffset.x > 0.0f ? rxBox.MaxX : rxBox.MinX) += xOffset.x;
    (xOffset.y > 0.0f ? rxBox.MaxY : rxBox.MinY) += xOffset.y;
    (xOffset.z > 0.0f ? rxBox.MaxZ : rxBox.MinZ) += xOffset.z;
}

void AddBox(Kelto_Bounding_Box& rxBox, const Kelto_Bounding_Box& rxOther)
{
    rxBox.MinX += rxOther.MinX;
    rxBox.MaxX += rxOther.MaxX;
    rxBox.MinY += rxOther.MinY;
    rxBox.MaxY += rxOther.MaxY;
    rxBox.MinZ += rxOther.MinZ;
    rxBox.MaxZ += rxOther.MaxZ;
}
} // namespace

void Kelto_PFX_ParticleSource::SetCameraInRangeFunction(CameraInRangeFunction pfnInRange)
{
    s_pfnCameraInRange.store(pfnInRange ? pfnInRange : &EngineCameraInRange, std::memory_order_relaxed);
}

Kelto_PFX_ParticleSource::Kelto_PFX_ParticleSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                                   const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                                                   const Kelto_PFX_EmissionVolume& rxVolume)
    : Kelto_PFX_Source(pxEffect, uTemplateHash, xPosition, xOrientation), m_xVolume(rxVolume), m_pxParticles(nullptr),
      m_uCapacity(0), m_uNumParticles(0), m_pxSourceTemplate(nullptr), m_pxParticleTemplate(nullptr),
      m_fAccumulator(0.0f), m_fNormalisedAge(0.0f), m_fActivationTimer(0.0f), m_fRateScale(1.0f), m_pxTrail(nullptr),
      m_uStateFlags(0), m_uPlatformWord(0), m_uCountedMax(0), m_bHasTemplate(false), m_bBlocked(false), m_bLimitReported(false)
{
    KELTO_ASSERT(pxEffect, "No parent effect given for source");
    m_pxSourceTemplate = Kelto_PFX_SourceTemplateStorage::Get().Find(uTemplateHash, true);
    if (!m_pxSourceTemplate)
    {
        KELTO_ASSERTF(false, "No template for source '0x%x'", uTemplateHash);
        return;
    }
    m_bHasTemplate = true;
    m_fActivationTimer = m_pxSourceTemplate->m_fActivationTime;
    m_uCountedMax = m_pxSourceTemplate->m_uMaxParticles;
    s_uTotalMaxParticles.fetch_add(m_uCountedMax, std::memory_order_relaxed);
    m_pxParticleTemplate = Kelto_PFX_ParticleTemplateStorage::Get().Find(m_pxSourceTemplate->m_uParticleTemplateHash, true);
    KELTO_ASSERTF(m_pxParticleTemplate, "No particle template for source %s",
                  m_pxSourceTemplate->m_xName.GetString() ? m_pxSourceTemplate->m_xName.GetString() : "");
    m_uStateFlags = STATE_ACTIVE;
}

Kelto_PFX_ParticleSource::~Kelto_PFX_ParticleSource()
{
    m_pxTrail = nullptr;
    if (m_uNumParticles)
        RemoveAllParticles();
    if (m_bHasTemplate)
        s_uTotalMaxParticles.fetch_sub(m_uCountedMax, std::memory_order_relaxed);
    FreeParticles();
}

bool Kelto_PFX_ParticleSource::RefreshTemplates()
{
    if (!m_bHasTemplate)
        return false;
    m_pxSourceTemplate = Kelto_PFX_SourceTemplateStorage::Get().Find(m_uTemplateHash, true);
    m_pxParticleTemplate = m_pxSourceTemplate ? Kelto_PFX_ParticleTemplateStorage::Get().Find(
                                                    m_pxSourceTemplate->m_uParticleTemplateHash, true)
                                              : nullptr;
    return m_pxSourceTemplate && m_pxParticleTemplate;
}

float Kelto_PFX_ParticleSource::GetVolumeFactor() const
{
    if (m_pxSourceTemplate->m_uFlags & SOURCE_BY_SURFACE)
        return m_xVolume.GetSurfaceArea();
    if (m_pxSourceTemplate->m_uFlags & SOURCE_BY_VOLUME)
        return m_xVolume.GetVolume();
    return 1.0f;
}

u32 Kelto_PFX_ParticleSource::GetCountLimit(float fVolumeFactor)
{
    const double dLimit = std::round((double)m_pxSourceTemplate->m_uMaxParticles * (double)fVolumeFactor);
    if (!(dLimit > 0.0))
        return 0;
    if (dLimit <= (double)MAX_PARTICLES)
        return (u32)dLimit;
    // The array is allocated from this count: data must not ask for gigabytes.
    KELTO_ASSERTF(m_bLimitReported, "Source '%s' asks for %.0f particles; held to %u",
                  m_pxSourceTemplate->m_xName.GetString() ? m_pxSourceTemplate->m_xName.GetString() : "", dLimit,
                  MAX_PARTICLES);
    m_bLimitReported = true;
    return MAX_PARTICLES;
}

void Kelto_PFX_ParticleSource::FreeParticles()
{
    delete[] m_pxParticles;
    m_pxParticles = nullptr;
    m_uCapacity = 0;
}

void Kelto_PFX_ParticleSource::RemoveParticle(u32 uIndex)
{
    if (uIndex >= m_uNumParticles)
        return;
    if (uIndex + 1 < m_uNumParticles)
        std::memmove(m_pxParticles + uIndex, m_pxParticles + uIndex + 1,
                     sizeof(Kelto_PFX_Particle) * (m_uNumParticles - uIndex - 1));
    --m_uNumParticles;
    s_uTotalParticles.fetch_sub(1, std::memory_order_relaxed);
    if (m_pxTrail)
        m_pxTrail->RemoveTrail(uIndex);
}

void Kelto_PFX_ParticleSource::RemoveAllParticles()
{
    s_uTotalParticles.fetch_sub(m_uNumParticles, std::memory_order_relaxed);
    m_uNumParticles = 0;
    if (m_pxTrail)
        m_pxTrail->ClearTrails();
}

void Kelto_PFX_ParticleSource::AttachTrail(Kelto_PFX_TrailSource* pxTrail)
{
    if (!m_bHasTemplate || !pxTrail || !pxTrail->GetTemplate() || !RefreshTemplates())
        return;
    pxTrail->CreateTrails(m_pxSourceTemplate->m_uMaxParticles < MAX_PARTICLES ? m_pxSourceTemplate->m_uMaxParticles
                                                                              : MAX_PARTICLES);
    pxTrail->SetSpawningFromParticles(true);
    m_pxTrail = pxTrail;
}

void Kelto_PFX_ParticleSource::Update(bool bVisible, const Kelto_Spline* pxPath)
{
    if (!RefreshTemplates() || m_pxSourceTemplate->m_fDuration == 0.0f)
        return;
    const Kelto_PFX_Source_Template& rxSource = *m_pxSourceTemplate;
    const Kelto_PFX_Particle_Template& rxParticle = *m_pxParticleTemplate;
    const float fFrameTime = Kelto_Timers::GetGameFrameTime();
    float fStep = fFrameTime;
    if (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_TIME_SCALE)
        fStep *= rxSource.m_fTimeScale;
    m_fNormalisedAge += fStep / rxSource.m_fDuration;
    const u32 uBefore = m_uNumParticles;

    if (rxSource.m_uFlags & SOURCE_CAMERA_ACTIVATION)
    {
        const bool bInRange = s_pfnCameraInRange.load(std::memory_order_relaxed)(
            m_xPosition, rxSource.m_fActivationMinDistance, rxSource.m_fActivationMaxDistance);
        m_fActivationTimer += bInRange ? fFrameTime : -fFrameTime;
        if ((m_uStateFlags & STATE_ACTIVE) && m_fActivationTimer <= 0.0f)
            m_uStateFlags &= ~(u32)STATE_ACTIVE;
        else if (!(m_uStateFlags & STATE_ACTIVE) && m_fActivationTimer > rxSource.m_fActivationTime)
            m_uStateFlags |= STATE_ACTIVE;
        if (m_fActivationTimer < 0.0f)
            m_fActivationTimer = 0.0f;
        if (m_fActivationTimer > rxSource.m_fActivationTime)
            m_fActivationTimer = rxSource.m_fActivationTime;
    }

    // Persistent particles start again at the end of their lives, except once their effect
    // is stopping: otherwise it would never empty and never be swept.
    const bool bPersistent = (rxParticle.m_uFlags & Kelto_PFX_ParticleMotion::PARTICLE_PERSISTENT) != 0;
    const bool bStopping = m_pxEffect && m_pxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING;
    const bool bVariation = (rxParticle.m_uFlags & Kelto_PFX_ParticleMotion::PARTICLE_LIFETIME_VARIATION) != 0;
    const float fFixedStep = rxParticle.m_fLifetime > 0.0f ? fStep / rxParticle.m_fLifetime : 0.0f;
    u32 uKept = 0;
    for (u32 u = 0; u < m_uNumParticles; ++u)
    {
        Kelto_PFX_Particle xParticle = m_pxParticles[u];
        if (bVariation)
        {
            const float fLifetime = Kelto_PFX_ParticleMotion::GetLifetime(rxParticle, xParticle.m_fSeed);
            xParticle.m_fAge += fLifetime > 0.0f ? fStep / fLifetime : 0.0f;
        }
        else
            xParticle.m_fAge += fFixedStep;
        if (xParticle.m_fAge > 1.0f)
        {
            if (bPersistent && !bStopping)
                xParticle.m_fAge = 0.0f;
            else
            {
                s_uTotalParticles.fetch_sub(1, std::memory_order_relaxed);
                if (m_pxTrail)
                    m_pxTrail->RemoveTrail(uKept);
                continue;
            }
        }
        m_pxParticles[uKept++] = xParticle;
    }
    m_uNumParticles = uKept;
    const u32 uAged = m_uNumParticles;

    if (m_fNormalisedAge < 1.0f && (m_uStateFlags & STATE_ACTIVE) && (bVisible || rxParticle.m_uSoundEventHash))
    {
        if (!(rxSource.m_uFlags & SOURCE_BURST))
        {
            const float fRate = rxSource.m_xEmissionRateGraph.EvaluateDiscreteSamples(m_fNormalisedAge) *
                                GetVolumeFactor() * (m_pxEffect ? m_pxEffect->GetReleaseRateScale() : 1.0f);
            if (fRate > 0.0f)
            {
                m_fAccumulator += fRate * fStep * m_fRateScale;
                while (m_fAccumulator >= 1.0f)
                {
                    m_fAccumulator -= 1.0f;
                    const u32 uLive = m_uNumParticles;
                    EmitParticle(m_fAccumulator / fRate, true);
                    // Nothing more can be born this frame: keep only the fraction owed, so a
                    // huge rate cannot hold the update in this loop.
                    if (m_uNumParticles == uLive && m_bBlocked)
                    {
                        m_fAccumulator -= std::floor(m_fAccumulator);
                        break;
                    }
                }
            }
        }
        else if (!(m_uStateFlags & STATE_BURST_FIRED))
        {
            m_uStateFlags |= STATE_BURST_FIRED;
            const u32 uMax = rxSource.m_uMaxParticles;
            for (u32 uTries = m_uNumParticles < uMax ? uMax - m_uNumParticles : 0; uTries > 0; --uTries)
            {
                EmitParticle(fStep, true);
                if (m_bBlocked)
                    break;
            }
        }
    }

    if (bVisible && m_uNumParticles)
    {
        Kelto_Vector_3 xPlanePoint(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xPlaneNormal(0.0f, 1.0f, 0.0f);
        const bool bBounce = (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_BOUNCE) && m_pxEffect &&
                             m_pxEffect->GetCollisionPlane(&xPlanePoint, &xPlaneNormal);
        Kelto_Vector_3 xAttract(0.0f, 0.0f, 0.0f);
        const bool bAttract = (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_ATTRACT) && m_pxEffect &&
                              m_pxEffect->GetGravityPosition(&xAttract);
        Kelto_PFX_ParticleMotion::Update(m_pxParticles, uAged, rxSource, bBounce, xPlanePoint, xPlaneNormal, bAttract,
                                         xAttract, Kelto_PFX_System::GetGlobalWind(),
                                         m_pxEffect ? m_pxEffect->GetDragScale() : 1.0f, fFrameTime,
                                         Kelto_Timers::GetGameTime(), &rxParticle, pxPath);
        if (m_pxTrail)
            for (u32 u = 0; u < m_uNumParticles; ++u)
                m_pxTrail->AddTrailPoint(u, m_pxParticles[u].m_xPosition);
    }

    if (m_pxParticles && !m_uNumParticles && !uBefore)
        FreeParticles();
}

void Kelto_PFX_ParticleSource::EmitParticle(float fTimeOffset, bool bPlaySound)
{
    m_bBlocked = true;
    if (!m_pxEffect || m_pxEffect->GetState() != KELTO_PFX_EFFECT_RUNNING || !m_pxParticleTemplate)
        return;
    const Kelto_PFX_Source_Template& rxSource = *m_pxSourceTemplate;
    const Kelto_PFX_Particle_Template& rxParticle = *m_pxParticleTemplate;
    Kelto_RandomGenerator& rxRandom = Generator(m_pxEffect);
    const float fDuration = rxSource.m_fDuration;
    const float fBirth = Clamp01(m_fNormalisedAge - fTimeOffset / fDuration);

    const float fChance = rxSource.m_xEmissionProbabilityGraph.EvaluateDiscreteSamples(m_fNormalisedAge);
    if (rxRandom.GetUnitFloat() > fChance)
    {
        // A chance of none refuses every attempt alike.
        m_bBlocked = !(fChance > 0.0f);
        return;
    }
    const u32 uLimit = GetCountLimit(GetVolumeFactor());
    if (m_uNumParticles >= uLimit)
        return;

    float fScaledFrame = Kelto_Timers::GetGameFrameTime();
    if (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_TIME_SCALE)
        fScaledFrame *= rxSource.m_fTimeScale;
    const Kelto_Vector_3 xEffectVelocity =
        fScaledFrame > 0.0f ? m_pxEffect->GetDisplacement() * (1.0f / fScaledFrame) : Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    Kelto_Vector_3 xBirth = m_xPosition;
    if (rxSource.m_iParentSource != -1)
    {
        Kelto_PFX_Source* pxParent = (u32)rxSource.m_iParentSource < m_pxEffect->GetNumSources()
                                         ? m_pxEffect->GetSource((u32)rxSource.m_iParentSource)
                                         : nullptr;
        if (pxParent && !pxParent->GetRandomParticlePosition(xBirth, fTimeOffset))
            return;
    }

    if (!m_pxParticles)
    {
        if (!uLimit)
            return;
        m_pxParticles = new Kelto_PFX_Particle[uLimit];
        m_uCapacity = uLimit;
    }
    if (m_uNumParticles >= m_uCapacity)
        return;
    m_bBlocked = false;

    Kelto_PFX_Particle& rxNew = m_pxParticles[m_uNumParticles++];
    s_uTotalParticles.fetch_add(1, std::memory_order_relaxed);
    rxNew.m_xPosition = xBirth;
    if (!(rxSource.m_uFlags & SOURCE_LOCAL_PARTICLES))
        rxNew.m_xPosition -= xEffectVelocity * fTimeOffset;
    Kelto_Vector_3 xPoint = m_xVolume.RandomPoint(rxRandom, &rxRandom);
    if (m_xVolume.m_uFlags & Kelto_PFX_Volume::FLAG_ORIENTED)
        xPoint = xPoint * m_xOrientation;
    rxNew.m_xPosition += xPoint;

    if (rxParticle.m_uSoundEventHash && bPlaySound &&
        !Kelto_PFX_System::PlaySoundDeferred(rxParticle.m_uSoundEventHash, rxNew.m_xPosition))
        KELTO_ASSERT(false, "Failed to add one shot particle sound event for source; too many in a single frame.");

    const float fSpeed = rxSource.m_xSpeedGraph.EvaluateDiscreteSamples(fBirth);
    const Kelto_Vector_3 xDirection = rxSource.m_xDirectionGraph.EvaluateDiscreteSamples(fBirth);
    const float fVariation = rxSource.m_xSpeedVariationGraph.EvaluateDiscreteSamples(fBirth);
    const Kelto_Vector_3 xSpread = rxSource.m_xDirectionSpreadGraph.EvaluateDiscreteSamples(fBirth);
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, (1.0f - rxRandom.GetUnitFloat() * fVariation) * fSpeed);

    if (rxSource.m_fDrag > 0.0f)
    {
        if (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_DRAG)
            xVelocity *= Kelto_PFX_ParticleMotion::GetDragFactor(rxSource.m_fDrag, fTimeOffset);
        else if (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_DRAG_BY_SIZE)
            xVelocity *= Kelto_PFX_ParticleMotion::GetDragFactor(
                rxParticle.m_xSizeGraph.EvaluateDiscreteSamples(0.0f) * rxSource.m_fDrag, fTimeOffset);
    }
    if (rxSource.m_uFlags & SOURCE_SPEED_SCALE)
        xVelocity *= m_pxEffect->GetEmissionSpeedScale();

    const float fYaw = xDirection.y * fPI + rxRandom.GetFloat(-fPI, fPI) * xSpread.y;
    const float fPitch = xDirection.x * fPI + rxRandom.GetFloat(-fPI, fPI) * xSpread.x;
    const Kelto_Quat xFirst(Kelto_Euler_3(fPitch, fYaw, 0.0f));
    const float fRoll = xDirection.z * fPI + rxRandom.GetFloat(-fPI, fPI) * xSpread.z;
    const Kelto_Quat xSecond(Kelto_Euler_3(0.0f, 0.0f, fRoll));
    xVelocity = (xSecond * xFirst).RotateVector(xVelocity) * m_xOrientation;
    if (rxSource.m_uFlags & SOURCE_INHERIT_VELOCITY)
        xVelocity += xEffectVelocity * rxSource.m_fInheritVelocity;
    rxNew.m_xVelocity = xVelocity;

    rxNew.m_fSeed = rxRandom.GetUnitFloat();
    if (rxNew.m_fSeed >= 1.0f)
        rxNew.m_fSeed = 0.99999994f;
    const float fLifetime = Kelto_PFX_ParticleMotion::GetLifetime(rxParticle, rxNew.m_fSeed);
    rxNew.m_fAge = fLifetime > 0.0f ? (fTimeOffset / fLifetime < 1.0f ? fTimeOffset / fLifetime : 1.0f) : 0.0f;

    if (m_pxTrail)
        m_pxTrail->AddTrail(rxNew.m_xPosition);
    if (!(rxParticle.m_uFlags & Kelto_PFX_ParticleMotion::PARTICLE_PERSISTENT))
        rxNew.m_xPosition += xVelocity * fTimeOffset;
    if (rxSource.m_uFlags & Kelto_PFX_ParticleMotion::SOURCE_ACCELERATION)
        rxNew.m_xPosition += rxSource.m_xAcceleration *
                             (rxSource.m_xAccelerationGraph.EvaluateDiscreteSamples(fBirth) * 0.5f * fTimeOffset * fTimeOffset);
}

void Kelto_PFX_ParticleSource::Render()
{
    // The platform's particle drawing does nothing on this server.
}

void Kelto_PFX_ParticleSource::Kill(bool bForce)
{
    const bool bClears = m_pxSourceTemplate && RefreshTemplates() && (m_pxSourceTemplate->m_uFlags & SOURCE_KILL_CLEARS);
    if (bForce || bClears)
        RemoveAllParticles();
}

void Kelto_PFX_ParticleSource::Restart()
{
    m_fNormalisedAge = 0.0f;
    m_uStateFlags &= ~(u32)STATE_BURST_FIRED;
    m_uPlatformWord = 0;
}

void Kelto_PFX_ParticleSource::Move(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bForce)
{
    const u32 uFlags = m_bHasTemplate && RefreshTemplates() ? m_pxSourceTemplate->m_uFlags : 0;
    if ((uFlags & SOURCE_LOCAL_PARTICLES) || bForce)
    {
        if (pxOrientation && (uFlags & SOURCE_TURN_PARTICLES))
            for (u32 u = 0; u < m_uNumParticles; ++u)
            {
                Kelto_PFX_Particle& rxParticle = m_pxParticles[u];
                // Into the old local space (the transpose) and out with the new orientation.
                const Kelto_Vector_3 xLocal = m_xOrientation * (rxParticle.m_xPosition - m_xPosition);
                rxParticle.m_xPosition = xPosition + xLocal * *pxOrientation;
                rxParticle.m_xVelocity = (m_xOrientation * rxParticle.m_xVelocity) * *pxOrientation;
            }
        else
        {
            const Kelto_Vector_3 xOffset = xPosition - m_xPosition;
            for (u32 u = 0; u < m_uNumParticles; ++u)
                m_pxParticles[u].m_xPosition += xOffset;
        }
    }
    m_xPosition = xPosition;
    if (pxOrientation)
        m_xOrientation = *pxOrientation;
}

void Kelto_PFX_ParticleSource::SetAge(float fSeconds)
{
    if (!RefreshTemplates())
        return;
    if (!(m_pxSourceTemplate->m_fDuration > 0.0f))
    {
        KELTO_ASSERT(false, "We need a duration in order to set the age of a source.");
        m_fNormalisedAge = 1.0f;
        return;
    }
    m_fNormalisedAge = fSeconds / m_pxSourceTemplate->m_fDuration;
}

void Kelto_PFX_ParticleSource::Pregenerate(float fEffectDuration)
{
    if (!(m_uStateFlags & STATE_ACTIVE) || !RefreshTemplates())
        return;
    const float fDuration = m_pxSourceTemplate->m_fDuration;
    const float fMaxLifetime = MaxLifetime(*m_pxParticleTemplate);
    const float fRate = m_pxSourceTemplate->m_xEmissionRateGraph.EvaluateDiscreteSamples(m_fNormalisedAge) *
                        (m_pxEffect ? m_pxEffect->GetReleaseRateScale() : 1.0f);
    if (!(fRate > 0.0f))
        return;
    auto Batch = [&](float fOffset, float fWindow) -> bool {
        m_fAccumulator = fRate * (fMaxLifetime < fWindow ? fMaxLifetime : fWindow);
        while (m_fAccumulator >= 1.0f)
        {
            m_fAccumulator -= 1.0f;
            const u32 uLive = m_uNumParticles;
            EmitParticle(m_fAccumulator / fRate + fOffset, false);
            if (m_uNumParticles == uLive && m_bBlocked)
            {
                m_fAccumulator -= std::floor(m_fAccumulator);
                return false;
            }
        }
        return true;
    };
    if (fEffectDuration > fDuration && fEffectDuration > 0.0f)
    {
        for (float fOffset = 0.0f; fOffset < fMaxLifetime; fOffset += fEffectDuration)
            if (!Batch(fOffset, fDuration))
                break;
    }
    else
        Batch(0.0f, fMaxLifetime);
}

void Kelto_PFX_ParticleSource::UpdatePhotons(std::vector<Kelto_Photon*>& rxPhotons, u32& ruIndex)
{
    const Kelto_PFX_Effect_Template* pxEffectTemplate = m_pxEffect ? m_pxEffect->GetTemplate() : nullptr;
    if (!pxEffectTemplate)
        return;
    for (u32 u = 0; u < m_uNumParticles; ++u)
    {
        if (ruIndex >= rxPhotons.size())
        {
            Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
            if (!pxPhoton)
            {
                KELTO_ASSERT(false, "Failed to create photon for particle.");
                continue;
            }
            rxPhotons.push_back(pxPhoton);
        }
        Kelto_Photon* pxPhoton = rxPhotons[ruIndex];
        const Kelto_PFX_Particle& rxParticle = m_pxParticles[u];
        const Kelto_RGBA xColour = pxEffectTemplate->m_xLightColourGraph.EvaluateDiscreteSamples(rxParticle.m_fAge);
        const float fIntensity = pxEffectTemplate->m_xLightIntensityGraph.EvaluateDiscreteSamples(rxParticle.m_fAge);
        if (pxPhoton)
        {
            // As the effect's own light: the intensity is the light's reach.
            pxPhoton->SetColour(xColour.r, xColour.g, xColour.b);
            pxPhoton->SetRange(0.0f, fIntensity);
            pxPhoton->SetPosition(rxParticle.m_xPosition);
            const float* pfValues = pxEffectTemplate->m_afLightValues;
            pxPhoton->SetFalloffExponent(pfValues[0]);
            pxPhoton->SetFalloffScale(pfValues[1] < 1.0f ? 1.0f / (1.0f - pfValues[1]) : 1.0f);
            pxPhoton->SetDistanceFade((pxEffectTemplate->m_uFlags & uEFFECT_LIGHT_FLAG) != 0, pfValues[2], pfValues[3]);
        }
        ++ruIndex;
    }
}

bool Kelto_PFX_ParticleSource::GetRandomParticlePosition(Kelto_Vector_3& rxPosition, float fTimeOffset)
{
    if (!m_uNumParticles)
        return false;
    const Kelto_PFX_Particle& rxParticle = m_pxParticles[Generator(m_pxEffect).GetInt(0, (int)m_uNumParticles - 1)];
    rxPosition = rxParticle.m_xPosition - rxParticle.m_xVelocity * fTimeOffset;
    return true;
}

u32 Kelto_PFX_ParticleSource::GetRenderSortKey(u32 uPriority) const
{
    const Kelto_PFX_Particle_Template* pxParticle = m_pxParticleTemplate;
    if (!pxParticle)
        return 0;
    return Kelto_PFX_RenderQueue::MakeSortKey(m_xPosition, pxParticle->m_xTextureAnimation.m_iRenderMode,
                                              pxParticle->m_xTextureAnimation.m_iTextureHandle,
                                              (pxParticle->m_uFlags & uPARTICLE_CLASS_FLAG) != 0, uPriority);
}

void Kelto_PFX_ParticleSource::ComputeBounds(Kelto_Bounding_Box& rxBox, float fTime)
{
    if (!RefreshTemplates() || !(m_pxSourceTemplate->m_fDuration > 0.0f))
        return;
    const Kelto_PFX_Source_Template& rxSource = *m_pxSourceTemplate;
    const Kelto_PFX_Particle_Template& rxParticle = *m_pxParticleTemplate;
    const u32 uFlags = rxSource.m_uFlags;
    const float fWindow = fTime / rxSource.m_fDuration < 1.0f ? fTime / rxSource.m_fDuration : 1.0f;

    Kelto_Bounding_Box xBox;
    xBox.SetZero();
    const f32* pfP = m_xVolume.m_afParameters;
    switch (m_xVolume.m_uType)
    {
    case KELTO_PFX_VOLUME_NONE:
        break;
    case KELTO_PFX_VOLUME_BOX:
        xBox = m_xVolume.m_xBox;
        break;
    case KELTO_PFX_VOLUME_SPHERE:
        xBox = Kelto_Bounding_Box(-pfP[0], pfP[0], -pfP[0], pfP[0], -pfP[0], pfP[0]);
        break;
    case KELTO_PFX_VOLUME_ELLIPSOID:
        xBox = Kelto_Bounding_Box(-pfP[0], pfP[0], -pfP[1], pfP[1], -pfP[2], pfP[2]);
        break;
    case KELTO_PFX_VOLUME_TORUS:
        xBox = Kelto_Bounding_Box(-(pfP[0] + pfP[1]), pfP[0] + pfP[1], -(pfP[0] + pfP[1]), pfP[0] + pfP[1], -pfP[1], pfP[1]);
        break;
    case KELTO_PFX_VOLUME_ELLIPTICAL_TORUS:
        xBox = Kelto_Bounding_Box(-(pfP[0] + pfP[2]), pfP[0] + pfP[2], -(pfP[1] + pfP[2]), pfP[1] + pfP[2], -pfP[2], pfP[2]);
        break;
    default:
        KELTO_ASSERT(false, "Unknown volume type");
        break;
    }
    if ((m_xVolume.m_uType == KELTO_PFX_VOLUME_BOX || m_xVolume.m_uType == KELTO_PFX_VOLUME_ELLIPSOID) &&
        (m_xVolume.m_uFlags & Kelto_PFX_Volume::FLAG_ORIENTED))
        xBox.Transform(xBox, m_xOrientation, false);
    xBox += m_xPosition;

    float fSpeed = 0.0f;
    float fExtentX = 0.0f;
    float fExtentY = 0.0f;
    if (uFlags & SOURCE_BURST)
    {
        fSpeed = rxSource.m_xSpeedGraph.EvaluateDiscreteSamples(0.0f);
        const Kelto_Vector_3 xSpread = rxSource.m_xDirectionSpreadGraph.EvaluateDiscreteSamples(0.0f);
        const Kelto_Vector_3 xDirection = rxSource.m_xDirectionGraph.EvaluateDiscreteSamples(0.0f);
        fExtentX = std::fabs(xSpread.x) + std::fabs(xDirection.x);
        fExtentY = std::fabs(xSpread.y) + std::fabs(xDirection.y);
    }
    else
    {
        fSpeed = MaxUpTo(rxSource.m_xSpeedGraph, fWindow);
        fExtentX = AbsMaxUpToX(rxSource.m_xDirectionSpreadGraph, fWindow) + AbsMaxUpToX(rxSource.m_xDirectionGraph, fWindow);
        fExtentY = AbsMaxUpToY(rxSource.m_xDirectionSpreadGraph, fWindow) + AbsMaxUpToY(rxSource.m_xDirectionGraph, fWindow);
    }
    fExtentX = fExtentX < 1.0f ? fExtentX : 1.0f;
    fExtentY = fExtentY < 1.0f ? fExtentY : 1.0f;

    const float fMaxLifetime = MaxLifetime(rxParticle);
    const float fSizeFraction = VisibleFraction(
        rxParticle.m_xSizeGraph, [](const float& f) { return f > 0.0f; }, [](const float& f) { return f > 0.0f; });
    const float fAlphaFraction = VisibleFraction(
        rxParticle.m_xColourGraph, [](const Kelto_RGBA& c) { return c.a > 0.0f; },
        [](const Kelto_RGBA& c) { return c.a > 0.039215688f; });
    float fLife = fMaxLifetime * (fSizeFraction < fAlphaFraction ? fSizeFraction : fAlphaFraction);
    if (m_pxTrail && m_pxTrail->GetTemplate())
    {
        const Kelto_PFX_Trail_Template& rxTrail = *m_pxTrail->GetTemplate();
        const float fTrail = (rxTrail.m_uFlags & 0x1u) ? fMaxLifetime
                                                       : (fMaxLifetime < rxTrail.m_fLifetime ? fMaxLifetime : rxTrail.m_fLifetime);
        fLife = fTrail > fLife ? fTrail : fLife;
    }

    const float fSizeMin = MinUpTo(rxParticle.m_xSizeGraph, 1.0f);
    float fDrag = 0.0f;
    if (rxSource.m_fDrag > 0.0f)
    {
        if (uFlags & Kelto_PFX_ParticleMotion::SOURCE_DRAG)
            fDrag = rxSource.m_fDrag;
        else if ((uFlags & Kelto_PFX_ParticleMotion::SOURCE_DRAG_BY_SIZE) && fSizeMin > 0.0f)
            fDrag = fSizeMin * rxSource.m_fDrag;
    }
    float fReach = fSpeed * fLife;
    if (fDrag > 0.0f)
    {
        const float fKept = 1.0f - fDrag / 30.0f > 0.0f ? 1.0f - fDrag / 30.0f : 0.0f;
        const float fLog = std::log(fKept);
        // A drag too small to show in single precision leaves the reach undragged (0 / 0).
        if (fLog != 0.0f)
            fReach = fSpeed * (std::pow(fKept, 30.0f * fLife) - 1.0f) / (30.0f * fLog);
    }

    const float fWidest = fExtentX > fExtentY ? fExtentX : fExtentY;
    float fMinZ = 0.0f;
    if (fWidest > 0.5f)
    {
        fMinZ = std::cos(fPI * fWidest) * fReach;
        fExtentX = fExtentX < 0.5f ? fExtentX : 0.5f;
        fExtentY = fExtentY < 0.5f ? fExtentY : 0.5f;
    }
    Kelto_Bounding_Box xReach(-std::sin(fPI * fExtentY) * fReach, std::sin(fPI * fExtentY) * fReach,
                              -std::sin(fPI * fExtentX) * fReach, std::sin(fPI * fExtentX) * fReach, fMinZ, fReach);
    xReach.Transform(xReach, m_xOrientation, false);

    const bool bPersistent = (rxParticle.m_uFlags & Kelto_PFX_ParticleMotion::PARTICLE_PERSISTENT) != 0;
    if (!(uFlags & SOURCE_NO_SPREAD_BOUNDS) && !bPersistent)
    {
        AddBox(xBox, xReach);
        if (uFlags & (Kelto_PFX_ParticleMotion::SOURCE_ACCELERATION | Kelto_PFX_ParticleMotion::SOURCE_ATTRACT))
        {
            const float fLow = MinUpTo(rxSource.m_xAccelerationGraph, fWindow);
            const float fHigh = MaxUpTo(rxSource.m_xAccelerationGraph, fWindow);
            float fDown = 0.5f * fLife * fLife * fLow;
            float fUp = 0.5f * fLife * fLife * fHigh;
            if (fDrag > 0.0f)
            {
                const float fKept = 1.0f - fDrag / 30.0f > 0.0f ? 1.0f - fDrag / 30.0f : 0.0f;
                const float fTerminal = fKept * (1.0f / 30.0f) / (1.0f - fKept);
                if (fTerminal < fLife)
                {
                    if (fLow < 0.0f)
                        fDown = (fLife - fTerminal) * (fTerminal * fLow) + 0.5f * fTerminal * fTerminal * fLow;
                    if (fHigh > 0.0f)
                        fUp = (fLife - fTerminal) * (fTerminal * fHigh) + 0.5f * fTerminal * fTerminal * fHigh;
                }
            }
            if (uFlags & Kelto_PFX_ParticleMotion::SOURCE_ACCELERATION)
            {
                if (fDown < 0.0f)
                    AddSigned(xBox, rxSource.m_xAcceleration * fDown);
                if (fUp > 0.0f)
                    AddSigned(xBox, rxSource.m_xAcceleration * fUp);
            }
            else
                xBox.Grow(fUp > -fDown ? fUp : -fDown);
        }
    }
    if (uFlags & Kelto_PFX_ParticleMotion::SOURCE_TURBULENCE)
        xBox.Grow(MaxUpTo(rxSource.m_xTurbulenceGraph, fWindow) * 0.05f * fLife * fLife);
    if (uFlags & Kelto_PFX_ParticleMotion::SOURCE_WIND)
    {
        Kelto_Bounding_Box xWind = Kelto_Affector_System::GetDirectionalBounds();
        xWind *= fLife;
        AddBox(xBox, xWind);
    }
    xBox.Grow(MaxUpTo(rxParticle.m_xSizeGraph, 1.0f));
    rxBox.Enclose(xBox);
}

Kelto_PFX_StandardSourceFactory& Kelto_PFX_StandardSourceFactory::Get()
{
    static Kelto_PFX_StandardSourceFactory s_xFactory;
    return s_xFactory;
}

Kelto_PFX_Source* Kelto_PFX_StandardSourceFactory::CreateParticleSource(Kelto_PFX_Effect* pxEffect,
                                                                       const Kelto_Vector_3& xPosition,
                                                                       const Kelto_Matrix_3x3& xOrientation,
                                                                       u32 uSourceTemplateHash,
                                                                       const void* pParameterBlock)
{
    const Kelto_PFX_EmissionVolume xNone;
    const Kelto_PFX_EmissionVolume& rxVolume =
        pParameterBlock ? *static_cast<const Kelto_PFX_EmissionVolume*>(pParameterBlock) : xNone;
    return new Kelto_PFX_ParticleSource(pxEffect, xPosition, xOrientation, uSourceTemplateHash, rxVolume);
}

Kelto_PFX_Source* Kelto_PFX_StandardSourceFactory::CreateTrailSource(Kelto_PFX_Effect* pxEffect,
                                                                    const Kelto_Vector_3& xPosition,
                                                                    const Kelto_Matrix_3x3& xOrientation,
                                                                    u32 uTrailTemplateHash)
{
    return new Kelto_PFX_TrailSource(pxEffect, xPosition, xOrientation, uTrailTemplateHash);
}
