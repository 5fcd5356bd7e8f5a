#ifndef KELTO_PFX_TRAIL_TEMPLATE_H
#define KELTO_PFX_TRAIL_TEMPLATE_H

// The ribbon a moving effect leaves behind, found by hash by the effect sources that feed it.

#include <atomic>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_textureanimation.h"

class Kelto_Chunk_Stream;

class Kelto_PFX_Trail_Template
{
public:
    // Trails before this version were never released.
    static const u32 FIRST_RELEASED_VERSION = 3;
    static const u32 OLDEST_VERSION = 8;
    static const u32 NEWEST_VERSION = 8;

    Kelto_PFX_Trail_Template();
    // A deep copy without the name.
    Kelto_PFX_Trail_Template(const Kelto_PFX_Trail_Template& rxOther);
    Kelto_PFX_Trail_Template& operator=(const Kelto_PFX_Trail_Template&) = delete;

    // The fields after the name; false when the version is refused or the data is damaged.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion);

    Kelto_Graph<float> m_xDriftGraph;
    Kelto_Vector_3 m_xDriftDirection;
    Kelto_Graph<float> m_xNoiseAmplitudeGraph;
    float m_fNoiseFrequencyXZ;
    float m_fNoiseFrequencyY;
    float m_fNoiseSpeed;
    Kelto_Graph<Kelto_Vector_3> m_xShapeOffsetGraph;
    float m_fShapeRepeat;
    Kelto_PFX_TextureAnimation m_xTextureAnimation;
    float m_fRendererValue;
    Kelto_Graph<Kelto_RGBA> m_xColourGraph;
    Kelto_Graph<float> m_xAlphaGraph;
    Kelto_Graph<float> m_xWidthGraph;
    Kelto_Graph<float> m_xRendererGraph;
    float m_afRendererValues[2];
    float m_fLength;
    float m_fSegmentLength;
    float m_fElementLifetime;
    float m_fLifetime;
    float m_fElementsPerSecond;
    float m_fNearFadeStart;
    float m_fNearFadeEnd;
    float m_fFarFadeStart;
    float m_fFarFadeEnd;
    u32 m_uFlags;
    Kelto_String m_xName;
    // Set once the trails' capacity asked for by the template has been reported; not stored.
    mutable std::atomic<bool> m_bCapacityReported{false};
};

#endif
