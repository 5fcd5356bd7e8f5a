#ifndef KELTO_PFX_PARTICLE_TEMPLATE_H
#define KELTO_PFX_PARTICLE_TEMPLATE_H

// How one particle looks and evolves over its life, found by hash by the sources that emit it.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_textureanimation.h"

class Kelto_Chunk_Stream;

class Kelto_PFX_Particle_Template
{
public:
    static const u32 OLDEST_VERSION = 18;
    static const u32 NEWEST_VERSION = 19;
    enum : u32
    {
        FLAG_LIT = 1u << 0,
        // Only at load: the rotation graph becomes a constant 1000 and the bit is cleared.
        FLAG_CONSTANT_ROTATION = 1u << 2,
        FLAG_LIFETIME_VARIATION = 1u << 17,
    };

    Kelto_PFX_Particle_Template();
    // A deep copy without the name.
    Kelto_PFX_Particle_Template(const Kelto_PFX_Particle_Template& rxOther);
    // Every field but the name.
    Kelto_PFX_Particle_Template& operator=(const Kelto_PFX_Particle_Template& rxOther);

    // The fields after the name, in the layout of the chunk version; false when the version
    // is refused or the data is damaged. Version 18's legacy effect value goes to the pending
    // effect value of the file being read (lit templates only).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion);

    Kelto_Graph<Kelto_RGBA> m_xColourGraph;
    Kelto_Graph<float> m_xSizeGraph;
    Kelto_Graph<float> m_xRotationGraph;
    Kelto_Graph<float> m_xSizeVariationGraph;
    float m_fLifetime;
    float m_fLifetimeVariation;
    float m_fStretchTime;
    float m_fRotation;
    u32 m_uNumRotationSteps;
    float m_fNearFadeEnd;
    float m_fNearFadeStart;
    float m_fFarFadeStart;
    float m_fFarFadeEnd;
    Kelto_PFX_TextureAnimation m_xTextureAnimation;
    u32 m_uFlags;
    // Kept for whoever comes to use it; nothing reads it.
    float m_fStoredValue;
    u32 m_uSoundEventHash;
    Kelto_String m_xName;
};

#endif
