#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"

#include "kelto/independent/chunksystem/kelto_chunk_pfx.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"

Kelto_PFX_Particle_Template::Kelto_PFX_Particle_Template()
    : m_fLifetime(1.0f), m_fLifetimeVariation(0.0f), m_fStretchTime(0.1f), m_fRotation(0.0f), m_uNumRotationSteps(1),
      m_fNearFadeEnd(1.0f), m_fNearFadeStart(0.5f), m_fFarFadeStart(100.0f), m_fFarFadeEnd(200.0f), m_uFlags(0),
      m_fStoredValue(0.0f), m_uSoundEventHash(0)
{
}

bool Kelto_PFX_Particle_Template::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(rxStream);
    if (!xReader.SetVersion(uVersion, NEWEST_VERSION, 0xFFFFFFFFu))
        return false;
    if (!m_xColourGraph.ReadFromChunkStream(rxStream) || !m_xSizeGraph.ReadFromChunkStream(rxStream) ||
        !m_xRotationGraph.ReadFromChunkStream(rxStream) || !m_xSizeVariationGraph.ReadFromChunkStream(rxStream))
        return false;
    m_xTextureAnimation.ReadFromChunkStream(rxStream);
    rxStream >> m_fLifetime >> m_fLifetimeVariation >> m_fStretchTime >> m_fRotation >> m_uNumRotationSteps;
    xReader.SkipIfVersionInRange(18, 19, 4);
    rxStream >> m_fNearFadeEnd >> m_fNearFadeStart >> m_uFlags >> m_fFarFadeStart >> m_fFarFadeEnd >> m_fStoredValue >>
        m_uSoundEventHash;
    if (uVersion < 19)
    {
        // Only a value that the chunk really holds: a damaged body does not reach its end.
        float fLegacyValue = 0.0f;
        if (rxStream.Read(4, &fLegacyValue) == 4 && (m_uFlags & FLAG_LIT))
            Kelto_Chunk_PFX_PendingEffectValue::Fold(fLegacyValue);
    }
    return true;
}

Kelto_PFX_Particle_Template::Kelto_PFX_Particle_Template(const Kelto_PFX_Particle_Template& rxOther)
    : Kelto_PFX_Particle_Template()
{
    *this = rxOther;
}

Kelto_PFX_Particle_Template& Kelto_PFX_Particle_Template::operator=(const Kelto_PFX_Particle_Template& rxOther)
{
    if (this == &rxOther)
        return *this;
    m_xColourGraph = rxOther.m_xColourGraph;
    m_xSizeGraph = rxOther.m_xSizeGraph;
    m_xRotationGraph = rxOther.m_xRotationGraph;
    m_xSizeVariationGraph = rxOther.m_xSizeVariationGraph;
    m_fLifetime = rxOther.m_fLifetime;
    m_fLifetimeVariation = rxOther.m_fLifetimeVariation;
    m_fStretchTime = rxOther.m_fStretchTime;
    m_fRotation = rxOther.m_fRotation;
    m_uNumRotationSteps = rxOther.m_uNumRotationSteps;
    m_fNearFadeEnd = rxOther.m_fNearFadeEnd;
    m_fNearFadeStart = rxOther.m_fNearFadeStart;
    m_fFarFadeStart = rxOther.m_fFarFadeStart;
    m_fFarFadeEnd = rxOther.m_fFarFadeEnd;
    m_xTextureAnimation = rxOther.m_xTextureAnimation;
    m_uFlags = rxOther.m_uFlags;
    m_fStoredValue = rxOther.m_fStoredValue;
    m_uSoundEventHash = rxOther.m_uSoundEventHash;
    return *this;
}
