#ifndef KELTO_PFX_PARTICLEMOTION_H
#define KELTO_PFX_PARTICLEMOTION_H

// The motion step of particles: once a frame, every particle of one source moves over the
// frame's time step by the source template's bounce plane, attraction or acceleration,
// turbulence, wind and drag, or along a path. Runs on the particle update's workers and touches
// only the particles it is given.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_PFX_Particle_Template;
class Kelto_PFX_Source_Template;
class Kelto_Spline;

struct Kelto_PFX_Particle
{
    Kelto_Vector_3 m_xPosition;
    // World units per second.
    Kelto_Vector_3 m_xVelocity;
    // 0 at birth, 1 at the end of the particle's life.
    float m_fAge;
    // In [0, 1), fixed at birth.
    float m_fSeed;
};

class Kelto_PFX_ParticleMotion
{
public:
    // Source template flags.
    enum : u32
    {
        SOURCE_WIND = 1u << 0,
        SOURCE_BOUNCE = 1u << 1,
        SOURCE_TIME_SCALE = 1u << 3,
        SOURCE_TURBULENCE = 1u << 7,
        SOURCE_DRAG_BY_SIZE = 1u << 8,
        SOURCE_DRAG = 1u << 9,
        SOURCE_ACCELERATION = 1u << 10,
        SOURCE_ATTRACT = 1u << 11,
    };
    // Particle template flags.
    enum : u32
    {
        PARTICLE_LIFETIME_VARIATION = 1u << 17,
        PARTICLE_EFFECT_SCALE = 1u << 18,
        PARTICLE_PERSISTENT = 1u << 26,
    };
    static constexpr float REFERENCE_FRAME_TIME = 0.033333335f;

    static void Update(Kelto_PFX_Particle* pxParticles, u32 uCount, const Kelto_PFX_Source_Template& rxSource,
                       bool bBounce, const Kelto_Vector_3& xPlanePoint, const Kelto_Vector_3& xPlaneNormal, bool bAttract,
                       const Kelto_Vector_3& xAttractPoint, const Kelto_Vector_3& xWind, float fEffectScale, float fTimeStep,
                       float fNoiseTime, const Kelto_PFX_Particle_Template* pxParticleTemplate, const Kelto_Spline* pxPath);
    // The share of velocity (relative to the wind) kept over fTimeStep for a drag coefficient.
    static float GetDragFactor(float fDrag, float fTimeStep);
    // Seconds.
    static float GetLifetime(const Kelto_PFX_Particle_Template& rxTemplate, float fSeed);

    // The turbulence noise at a point and time: Kelto_PerlinNoise_System::VectorNoise3, with
    // t the game time. A test may put its own in place (null restores the built-in one).
    using NoiseFunction = Kelto_Vector_3 (*)(const Kelto_Vector_3& xPoint, float fTime);
    static Kelto_Vector_3 GetNoiseVector(const Kelto_Vector_3& xPoint, float fTime);
    static void SetNoiseFunction(NoiseFunction pfnNoise);

    // The point a distance along a track (clamped to it).
    static Kelto_Vector_3 GetPathPosition(const Kelto_Spline& rxPath, float fDistance);
};

#endif
