#ifndef KELTO_PFX_SOURCE_TEMPLATE_H
#define KELTO_PFX_SOURCE_TEMPLATE_H

// How one particle source (emitter) emits and moves its particles, found by hash by the
// effect templates that name it.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

class Kelto_PFX_Source_Template
{
public:
    static const u32 OLDEST_VERSION = 8;
    static const u32 NEWEST_VERSION = 8;

    Kelto_PFX_Source_Template();
    // A deep copy named after the original with "Copy" appended.
    Kelto_PFX_Source_Template(const Kelto_PFX_Source_Template& rxOther);
    // Every field but the name.
    Kelto_PFX_Source_Template& operator=(const Kelto_PFX_Source_Template& rxOther);

    // The fields after the name; false when the version is refused or the data is damaged.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion);

    Kelto_Graph<float> m_xSpeedGraph;
    Kelto_Graph<Kelto_Vector_3> m_xDirectionGraph;
    Kelto_Graph<float> m_xSpeedVariationGraph;
    Kelto_Graph<Kelto_Vector_3> m_xDirectionSpreadGraph;
    Kelto_Graph<float> m_xEmissionRateGraph;
    Kelto_Graph<float> m_xEmissionProbabilityGraph;
    Kelto_Graph<float> m_xAccelerationGraph;
    Kelto_Graph<float> m_xTurbulenceGraph;
    Kelto_Vector_3 m_xAcceleration;
    u32 m_uParticleTemplateHash;
    float m_fDuration;
    float m_fDrag;
    float m_fBounce;
    float m_fFriction;
    float m_fTimeScale;
    float m_fInheritVelocity;
    float m_fTurbulenceFrequency;
    float m_fActivationMinDistance;
    float m_fActivationMaxDistance;
    float m_fActivationTime;
    float m_fWindResponse;
    u32 m_uMaxParticles;
    s32 m_iParentSource;
    u32 m_uFlags;
    Kelto_String m_xName;
};

#endif
