/*
 * Gives a trail template its starting values, loads it from a chunk stream and copies it. Loading
 * settles the version first, then takes the fields in one fixed order and stops at the first graph
 * that fails. The name stands apart: neither the loader nor the copy constructor fills it.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_PFX_Trail_Template::Kelto_PFX_Trail_Template()
    : m_xDriftDirection(0.0f, 1.0f, 0.0f), m_fNoiseFrequencyXZ(1.0f), m_fNoiseFrequencyY(1.0f), m_fNoiseSpeed(0.0f),
      m_fShapeRepeat(1.0f), m_fRendererValue(0.0f), m_afRendererValues{1.0f, 1.0f}, m_fLength(10.0f),
      m_fSegmentLength(1.0f), m_fElementLifetime(1.0f), m_fLifetime(1.0f), m_fElementsPerSecond(10.0f),
      m_fNearFadeStart(0.0f), m_fNearFadeEnd(1.0f), m_fFarFadeStart(100.0f), m_fFarFadeEnd(200.0f), m_uFlags(0)
{
}

bool Kelto_PFX_Trail_Template::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    // Versions 0 to 2 stop here with a message of their own; later ones are left to the versioned
    // reader, which is given the oldest and newest version, both 8.
    if (uVersion < FIRST_RELEASED_VERSION)
    {
        KELTO_ASSERT(false, "Naughty naughty, you've been playing with trails before they were officially released");
        return false;
    }
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(rxStream);
    if (!xReader.SetVersion(uVersion, NEWEST_VERSION, 0xFFFFFFFFu))
        return false;
    // From here on the order of the reads is the stored layout, so moving one shifts every field
    // after it. A false return keeps what was read so far, which leaves the template a mix of new
    // and earlier values.
    if (!m_xDriftGraph.ReadFromChunkStream(rxStream))
        return false;
    rxStream >> m_xDriftDirection;
    if (!m_xNoiseAmplitudeGraph.ReadFromChunkStream(rxStream))
        return false;
    rxStream >> m_fNoiseFrequencyXZ >> m_fNoiseFrequencyY >> m_fNoiseSpeed;
    if (!m_xShapeOffsetGraph.ReadFromChunkStream(rxStream))
        return false;
    rxStream >> m_fShapeRepeat;
    m_xTextureAnimation.ReadFromChunkStream(rxStream);
    rxStream >> m_fRendererValue;
    if (!m_xColourGraph.ReadFromChunkStream(rxStream) || !m_xAlphaGraph.ReadFromChunkStream(rxStream) ||
        !m_xWidthGraph.ReadFromChunkStream(rxStream) || !m_xRendererGraph.ReadFromChunkStream(rxStream))
        return false;
    rxStream >> m_afRendererValues[0] >> m_afRendererValues[1] >> m_fLength >> m_fSegmentLength >> m_fElementLifetime >>
        m_fLifetime >> m_fElementsPerSecond >> m_fNearFadeStart >> m_fNearFadeEnd >> m_fFarFadeStart >> m_fFarFadeEnd >>
        m_uFlags;
    return true;
}

// The atomic member rules out an implicit copy, so the fields are listed by hand and a new one
// must be added here too. The capacity flag starts at false again, so a copy can be reported in
// its own right.
Kelto_PFX_Trail_Template::Kelto_PFX_Trail_Template(const Kelto_PFX_Trail_Template& rxOther)
    : m_xDriftGraph(rxOther.m_xDriftGraph), m_xDriftDirection(rxOther.m_xDriftDirection),
      m_xNoiseAmplitudeGraph(rxOther.m_xNoiseAmplitudeGraph), m_fNoiseFrequencyXZ(rxOther.m_fNoiseFrequencyXZ),
      m_fNoiseFrequencyY(rxOther.m_fNoiseFrequencyY), m_fNoiseSpeed(rxOther.m_fNoiseSpeed),
      m_xShapeOffsetGraph(rxOther.m_xShapeOffsetGraph), m_fShapeRepeat(rxOther.m_fShapeRepeat),
      m_xTextureAnimation(rxOther.m_xTextureAnimation), m_fRendererValue(rxOther.m_fRendererValue),
      m_xColourGraph(rxOther.m_xColourGraph), m_xAlphaGraph(rxOther.m_xAlphaGraph), m_xWidthGraph(rxOther.m_xWidthGraph),
      m_xRendererGraph(rxOther.m_xRendererGraph),
      m_afRendererValues{rxOther.m_afRendererValues[0], rxOther.m_afRendererValues[1]}, m_fLength(rxOther.m_fLength),
      m_fSegmentLength(rxOther.m_fSegmentLength), m_fElementLifetime(rxOther.m_fElementLifetime),
      m_fLifetime(rxOther.m_fLifetime), m_fElementsPerSecond(rxOther.m_fElementsPerSecond),
      m_fNearFadeStart(rxOther.m_fNearFadeStart), m_fNearFadeEnd(rxOther.m_fNearFadeEnd),
      m_fFarFadeStart(rxOther.m_fFarFadeStart), m_fFarFadeEnd(rxOther.m_fFarFadeEnd), m_uFlags(rxOther.m_uFlags)
{
}
