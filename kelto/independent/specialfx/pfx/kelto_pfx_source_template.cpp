/*
 * Holds the settings of one particle source, with defaults, a stream reader and copying that
 * treats the name apart from the rest. The reader takes the eight graphs first and the plain
 * values after them, in the fixed order of the stored data. The copy constructor builds on the
 * default constructor and the assignment operator, then gives the copy a name of its own.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"

#include <string>

Kelto_PFX_Source_Template::Kelto_PFX_Source_Template()
    : m_xAcceleration(0.0f, 0.0f, 0.0f), m_uParticleTemplateHash(0), m_fDuration(1.0f), m_fDrag(0.0f), m_fBounce(0.5f),
      m_fFriction(1.0f), m_fTimeScale(1.0f), m_fInheritVelocity(1.0f), m_fTurbulenceFrequency(1.0f),
      m_fActivationMinDistance(0.0f), m_fActivationMaxDistance(100.0f), m_fActivationTime(5.0f), m_fWindResponse(1.0f),
      m_uMaxParticles(32), m_iParentSource(-1), m_uFlags(0)
{
}

// The stream has no field names, so the order of the reads is the format. It differs from the
// declaration order: m_fWindResponse comes after m_iParentSource here. A false return can leave
// some graphs already replaced, so the object should not be used then.
bool Kelto_PFX_Source_Template::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(rxStream);
    if (!xReader.SetVersion(uVersion, NEWEST_VERSION, 0xFFFFFFFFu))
        return false;
    if (!m_xSpeedGraph.ReadFromChunkStream(rxStream) || !m_xDirectionGraph.ReadFromChunkStream(rxStream) ||
        !m_xSpeedVariationGraph.ReadFromChunkStream(rxStream) || !m_xDirectionSpreadGraph.ReadFromChunkStream(rxStream) ||
        !m_xEmissionRateGraph.ReadFromChunkStream(rxStream) ||
        !m_xEmissionProbabilityGraph.ReadFromChunkStream(rxStream) ||
        !m_xAccelerationGraph.ReadFromChunkStream(rxStream) || !m_xTurbulenceGraph.ReadFromChunkStream(rxStream))
        return false;
    rxStream >> m_xAcceleration >> m_uParticleTemplateHash >> m_fDuration >> m_fDrag >> m_fBounce >> m_fFriction >>
        m_fTimeScale >> m_fInheritVelocity >> m_fTurbulenceFrequency >> m_fActivationMinDistance >>
        m_fActivationMaxDistance >> m_fActivationTime >> m_uMaxParticles >> m_iParentSource >> m_fWindResponse >>
        m_uFlags;
    return true;
}

// Every copy construction changes the name, including one made by a container that stores or
// relocates templates by value. No move constructor is declared, so moves come through here too.
Kelto_PFX_Source_Template::Kelto_PFX_Source_Template(const Kelto_PFX_Source_Template& rxOther)
    : Kelto_PFX_Source_Template()
{
    *this = rxOther;
    // "Sparks" becomes "SparksCopy". A null name is treated as empty, because building a
    // std::string from null is undefined.
    const std::string xName = std::string(rxOther.m_xName.GetString() ? rxOther.m_xName.GetString() : "") + "Copy";
    m_xName = xName.c_str();
}

// The target keeps its own name. A new field must be added here by hand, or copies would silently
// keep its default.
Kelto_PFX_Source_Template& Kelto_PFX_Source_Template::operator=(const Kelto_PFX_Source_Template& rxOther)
{
    if (this == &rxOther)
        return *this;
    m_xSpeedGraph = rxOther.m_xSpeedGraph;
    m_xDirectionGraph = rxOther.m_xDirectionGraph;
    m_xSpeedVariationGraph = rxOther.m_xSpeedVariationGraph;
    m_xDirectionSpreadGraph = rxOther.m_xDirectionSpreadGraph;
    m_xEmissionRateGraph = rxOther.m_xEmissionRateGraph;
    m_xEmissionProbabilityGraph = rxOther.m_xEmissionProbabilityGraph;
    m_xAccelerationGraph = rxOther.m_xAccelerationGraph;
    m_xTurbulenceGraph = rxOther.m_xTurbulenceGraph;
    m_xAcceleration = rxOther.m_xAcceleration;
    m_uParticleTemplateHash = rxOther.m_uParticleTemplateHash;
    m_fDuration = rxOther.m_fDuration;
    m_fDrag = rxOther.m_fDrag;
    m_fBounce = rxOther.m_fBounce;
    m_fFriction = rxOther.m_fFriction;
    m_fTimeScale = rxOther.m_fTimeScale;
    m_fInheritVelocity = rxOther.m_fInheritVelocity;
    m_fTurbulenceFrequency = rxOther.m_fTurbulenceFrequency;
    m_fActivationMinDistance = rxOther.m_fActivationMinDistance;
    m_fActivationMaxDistance = rxOther.m_fActivationMaxDistance;
    m_fActivationTime = rxOther.m_fActivationTime;
    m_fWindResponse = rxOther.m_fWindResponse;
    m_uMaxParticles = rxOther.m_uMaxParticles;
    m_iParentSource = rxOther.m_iParentSource;
    m_uFlags = rxOther.m_uFlags;
    return *this;
}
