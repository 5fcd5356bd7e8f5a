#ifndef KELTO_PFX_PARTICLEDRAWING_H
#define KELTO_PFX_PARTICLEDRAWING_H

// What a renderer asks of a particle to draw it: its colour with the light tint and the
// camera-distance fades, its size and its rotation, each from its particle template at the
// particle's age. Nothing on the dedicated server draws, so only a renderer would call these.

#include "kelto/independent/core/maths/kelto_rgba.h"

class Kelto_PFX_Particle_Template;
struct Kelto_PFX_Particle;

class Kelto_PFX_ParticleDrawing
{
public:
    enum : u32
    {
        PARTICLE_NO_ROTATION = 1u << 1,
        PARTICLE_ROTATION_AXES = 1u << 9,
        PARTICLE_ALTERNATE_SPIN = 1u << 10,
        PARTICLE_FIXED_ROTATION = 1u << 15,
        PARTICLE_NEAR_FADE = 1u << 16,
        PARTICLE_EFFECT_SCALE = 1u << 18,
        PARTICLE_FAR_FADE = 1u << 20,
    };

    // The colour curve at the particle's age; opaque white without a curve.
    static Kelto_RGBA GetColour(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_PFX_Particle& rxParticle);
    // Lit templates are tinted by the light colour (when there is one); the near and far fades
    // take the alpha linearly to 0 at their outer distances from the camera.
    static Kelto_RGBA ApplyFades(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_RGBA& rxColour,
                                 const Kelto_RGBA* pxLightColour, float fCameraDistance);
    // The size curve at the age (times the effect's scale for templates that ask for it),
    // shrunk by the variation curve times the seed.
    static float GetSize(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_PFX_Particle& rxParticle,
                         float fEffectScale);
    // In radians.
    static float GetRotation(const Kelto_PFX_Particle_Template& rxTemplate, const Kelto_PFX_Particle& rxParticle);
};

#endif
