#ifndef KELTO_PFX_PARTICLESOURCE_H
#define KELTO_PFX_PARTICLESOURCE_H

// The emitter of a particle effect: ages its particles, emits new ones by rate or burst into
// its emission volume (probability, count limit, camera activation), gives them their first
// velocity, feeds an attached trail, drives one light per particle and estimates the box its
// particles can reach.

#include <atomic>

#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"

class Kelto_PFX_Particle_Template;
class Kelto_PFX_Source_Template;
class Kelto_PFX_TrailSource;

class Kelto_PFX_ParticleSource : public Kelto_PFX_Source
{
public:
    // Source template flags read here (the motion's are Kelto_PFX_ParticleMotion's).
    enum : u32
    {
        SOURCE_BURST = 1u << 5,
        SOURCE_LOCAL_PARTICLES = 1u << 4,
        SOURCE_INHERIT_VELOCITY = 1u << 12,
        SOURCE_CAMERA_ACTIVATION = 1u << 13,
        SOURCE_SPEED_SCALE = 1u << 15,
        SOURCE_KILL_CLEARS = 1u << 16,
        SOURCE_TURN_PARTICLES = 1u << 17,
        SOURCE_BY_VOLUME = 1u << 18,
        SOURCE_NO_SPREAD_BOUNDS = 1u << 19,
        SOURCE_BY_SURFACE = 1u << 20,
    };
    // A count limit from template data (the maximum times the volume factor) is held to this.
    static const u32 MAX_PARTICLES = 65536;
    enum : u32
    {
        STATE_ACTIVE = 1u << 0,
        STATE_BURST_FIRED = 1u << 1,
    };

    Kelto_PFX_ParticleSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                             const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                             const Kelto_PFX_EmissionVolume& rxVolume);
    ~Kelto_PFX_ParticleSource() override;

    void Update(bool bVisible, const Kelto_Spline* pxPath) override;
    void Render() override;
    void Kill(bool bForce) override;
    void Restart() override;
    void ComputeBounds(Kelto_Bounding_Box& rxBox, float fTime) override;
    bool HasParticles() const override { return m_uNumParticles != 0; }
    void Move(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bForce) override;
    void SetAge(float fSeconds) override;
    void Pregenerate(float fEffectDuration) override;
    void UpdatePhotons(std::vector<Kelto_Photon*>& rxPhotons, u32& ruIndex) override;
    bool GetRandomParticlePosition(Kelto_Vector_3& rxPosition, float fTimeOffset) override;
    u32 GetRenderSortKey(u32 uPriority) const override;

    // One trail per possible particle, fed from then on by the particles.
    void AttachTrail(Kelto_PFX_TrailSource* pxTrail);

    u32 GetNumParticles() const { return m_uNumParticles; }
    u32 GetCapacity() const { return m_uCapacity; }
    const Kelto_PFX_Particle* GetParticles() const { return m_pxParticles; }
    Kelto_PFX_Particle* GetParticles() { return m_pxParticles; }
    float GetNormalisedAge() const { return m_fNormalisedAge; }
    float GetAccumulator() const { return m_fAccumulator; }
    float GetActivationTimer() const { return m_fActivationTimer; }
    u32 GetStateFlags() const { return m_uStateFlags; }
    bool IsActive() const { return (m_uStateFlags & STATE_ACTIVE) != 0; }
    void SetRateScale(float fScale) { m_fRateScale = fScale; }
    const Kelto_PFX_EmissionVolume& GetVolume() const { return m_xVolume; }
    // For a source that follows a changing region (a bone's box).
    void SetVolume(const Kelto_PFX_EmissionVolume& rxVolume) { m_xVolume = rxVolume; }

    // Live particles of every source, and the capacity their templates allow.
    static u32 GetTotalParticles() { return s_uTotalParticles.load(std::memory_order_relaxed); }
    static u32 GetTotalMaxParticles() { return s_uTotalMaxParticles.load(std::memory_order_relaxed); }

    // Camera activation asks this for the distance to the nearest camera that counts; a test
    // may put its own in place (null restores the engine cameras).
    using CameraInRangeFunction = bool (*)(const Kelto_Vector_3& xPosition, float fMinDistance, float fMaxDistance);
    static void SetCameraInRangeFunction(CameraInRangeFunction pfnInRange);

private:
    bool RefreshTemplates();
    float GetVolumeFactor() const;
    // The template's maximum times the volume factor, rounded and held to MAX_PARTICLES.
    u32 GetCountLimit(float fVolumeFactor);
    void EmitParticle(float fTimeOffset, bool bPlaySound);
    void RemoveParticle(u32 uIndex);
    void RemoveAllParticles();
    void FreeParticles();

    Kelto_PFX_EmissionVolume m_xVolume;
    Kelto_PFX_Particle* m_pxParticles;
    u32 m_uCapacity;
    u32 m_uNumParticles;
    const Kelto_PFX_Source_Template* m_pxSourceTemplate;
    const Kelto_PFX_Particle_Template* m_pxParticleTemplate;
    float m_fAccumulator;
    float m_fNormalisedAge;
    float m_fActivationTimer;
    float m_fRateScale;
    Kelto_PFX_TrailSource* m_pxTrail;
    u32 m_uStateFlags;
    u32 m_uPlatformWord;
    // The count its template added to the total capacity, taken off again at destruction.
    u32 m_uCountedMax;
    bool m_bHasTemplate;
    // The last emission attempt could not have placed a particle whatever the draw.
    bool m_bBlocked;
    bool m_bLimitReported;

    static std::atomic<u32> s_uTotalParticles;
    static std::atomic<u32> s_uTotalMaxParticles;
};

// Makes the sources of every effect: a particle source for an entry (its parameter block is
// the entry's emission volume), a trail source for a trail entry.
class Kelto_PFX_StandardSourceFactory : public Kelto_PFX_SourceFactory
{
public:
    static Kelto_PFX_StandardSourceFactory& Get();
    Kelto_PFX_Source* CreateParticleSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                           const Kelto_Matrix_3x3& xOrientation, u32 uSourceTemplateHash,
                                           const void* pParameterBlock) override;
    Kelto_PFX_Source* CreateTrailSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                        const Kelto_Matrix_3x3& xOrientation, u32 uTrailTemplateHash) override;
};

#endif
