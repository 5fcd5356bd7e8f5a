#ifndef KELTO_PFX_EFFECT_TEMPLATE_H
#define KELTO_PFX_EFFECT_TEMPLATE_H

// Which sources make up a particle effect and where they sit. The sources name source or trail
// templates by hash; those are checked when the effect template is read, so they must be
// loaded before it.

#include <memory>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"

class Kelto_Chunk_Stream;
class Kelto_PFX_Group;

class Kelto_PFX_SourceEntry
{
public:
    // The fewest bytes an entry takes in a chunk (a volume without parameters).
    static const u32 MIN_STREAM_BYTES = 70;

    Kelto_PFX_SourceEntry();

    // Its eight fields; false when the emission volume's type is unknown (the fields after it
    // are still read).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    u32 m_uTemplateHash;
    Kelto_Vector_3 m_xLocalPosition;
    Kelto_Matrix_3x3 m_xLocalOrientation;
    float m_fStartTime;
    Kelto_PFX_Volume m_xEmissionVolume;
    // Kept for whoever comes to use it; nothing reads it.
    s32 m_iStoredValue;
    s8 m_iTrailIndex;
    bool m_bIsTrail;
};

// The name the chunk readers give the entry.
using Kelto_PFX_EffectSource = Kelto_PFX_SourceEntry;

class Kelto_PFX_Effect_Template
{
public:
    static const u32 OLDEST_VERSION = 19;
    static const u32 NEWEST_VERSION = 20;
    enum : u32
    {
        // Cleared at load.
        FLAG_CLEARED_AT_LOAD = 1u << 5,
    };

    Kelto_PFX_Effect_Template();
    // A deep copy (its own entries) named after the original with "Copy" appended, counting
    // no instances.
    Kelto_PFX_Effect_Template(const Kelto_PFX_Effect_Template& rxOther);
    Kelto_PFX_Effect_Template& operator=(const Kelto_PFX_Effect_Template&) = delete;

    // The fields after the name; false when the version is refused or the data is damaged
    // (a source count whose entries cannot fit the bytes left is refused before anything is
    // made for them). Version 19 takes its lighting blend from the pending effect value of
    // the file being read.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion);

    u32 m_uNumSources;
    std::unique_ptr<Kelto_PFX_SourceEntry[]> m_pxSources;
    Kelto_Graph<Kelto_RGBA> m_xLightColourGraph;
    Kelto_Graph<float> m_xLightIntensityGraph;
    // The source entry whose particles light with per-particle lights; -1 for every entry.
    s32 m_iStoredValue;
    float m_afLightValues[4];
    float m_fDuration;
    u32 m_uSoundEventHash;
    float m_fLightingBlend;
    u32 m_uFlags;
    // Effects made from the template; not stored.
    u32 m_uInstanceCount;
    Kelto_String m_xName;
    // Set by the particle system's group code; not stored.
    Kelto_PFX_Group* m_pxGroup;
};

#endif
