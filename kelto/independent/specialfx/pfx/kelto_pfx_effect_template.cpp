/*
 * Fills a particle effect template from a chunk stream and makes named copies of one in memory.
 * The effect's reader takes its fields in the fixed order of the stream: light graphs, light
 * values, source entries, then duration, flags and sound. Each source entry reads itself, and its
 * template hash is then looked up in the source or trail set. Counts found in the stream are held
 * against the bytes left before they are used. A false return can come after some members have
 * been replaced, so the old contents cannot be relied on then.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"

#include "kelto/independent/chunksystem/kelto_chunk_pfx.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"

#include <string>

namespace
{
// Source and trail templates named by an effect have to be loaded before it.
void CheckSourceReference(const Kelto_PFX_SourceEntry& rxEntry)
{
    // The installed sets are the template stores (Kelto_PFX_SourceTemplateStorage and the trail
    // store) unless a tool or test puts its own in their place; with none nothing is checked.
    bool bFoundTemplate = true;
    // Sources and trails live in separate sets, so the entry's flag decides which one its hash is
    // looked up in.
    if (rxEntry.m_bIsTrail)
    {
        if (Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Trail_Template>* pxTrails =
                Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Trail_Template>::GetInstance())
            bFoundTemplate = pxTrails->DoesHashExist(rxEntry.m_uTemplateHash);
    }
    else if (Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Source_Template>* pxSources =
                 Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Source_Template>::GetInstance())
        bFoundTemplate = pxSources->DoesHashExist(rxEntry.m_uTemplateHash);
    // A missing template is reported but not passed back to the caller, so the entry stays in the
    // effect with its unresolved hash.
    KELTO_ASSERTF(bFoundTemplate, "Failed to find source template with hash %x", rxEntry.m_uTemplateHash);
}
} // namespace

Kelto_PFX_SourceEntry::Kelto_PFX_SourceEntry()
    : m_uTemplateHash(0), m_xLocalPosition(0.0f, 0.0f, 0.0f), m_fStartTime(0.0f), m_iStoredValue(-1), m_iTrailIndex(-1),
      m_bIsTrail(false)
{
    m_xLocalOrientation.SetIdentity();
}

bool Kelto_PFX_SourceEntry::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    rxStream >> m_uTemplateHash >> m_xLocalPosition >> m_xLocalOrientation >> m_fStartTime;
    const bool bVolumeKnown = m_xEmissionVolume.Read(rxStream);
    rxStream >> m_iStoredValue >> m_iTrailIndex >> m_bIsTrail;
    return bVolumeKnown;
}

// A null group means no cap: Kelto_PFX_Group::AddEffect returns at once for it.
Kelto_PFX_Effect_Template::Kelto_PFX_Effect_Template()
    : m_uNumSources(0), m_iStoredValue(-1), m_afLightValues{1.0f, 0.0f, 100.0f, 10.0f}, m_fDuration(10.0f),
      m_uSoundEventHash(0), m_fLightingBlend(0.5f), m_uFlags(0), m_uInstanceCount(0), m_pxGroup(nullptr)
{
}

bool Kelto_PFX_Effect_Template::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    Kelto_Chunk_VersionedReader<OLDEST_VERSION> xReader(rxStream);
    if (!xReader.SetVersion(uVersion, NEWEST_VERSION, 0xFFFFFFFFu))
        return false;
    // A failed colour graph ends the read before the intensity graph is tried.
    if (!m_xLightColourGraph.ReadFromChunkStream(rxStream) || !m_xLightIntensityGraph.ReadFromChunkStream(rxStream))
        return false;
    u32 uSources = 0;
    rxStream >> m_iStoredValue >> m_afLightValues[0] >> m_afLightValues[1] >> m_afLightValues[2] >>
        m_afLightValues[3] >> uSources;
    // The product is taken in 64 bits because it could wrap in 32: 61,356,676 sources of 70 bytes
    // would come out as 24 bytes and pass. With 210 bytes left, 3 sources are accepted and 4
    // refused.
    if ((u64)uSources * Kelto_PFX_SourceEntry::MIN_STREAM_BYTES > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "PFX effect template: %u sources cannot fit the %u bytes left", uSources,
                      rxStream.GetBytesLeft());
        return false;
    }
    // Entries from an earlier read are freed here; an effect without sources holds a null array,
    // so loops must go by m_uNumSources.
    m_pxSources.reset(uSources ? new Kelto_PFX_SourceEntry[uSources] : nullptr);
    m_uNumSources = uSources;
    for (u32 u = 0; u < uSources; ++u)
    {
        m_pxSources[u].ReadFromChunkStream(rxStream);
        CheckSourceReference(m_pxSources[u]);
    }
    u32 uSkippedRecords = 0;
    rxStream >> m_fDuration >> m_uFlags >> uSkippedRecords;
    // Only bit 5 is dropped: stored flags of 0x22 become 0x02.
    m_uFlags &= ~(u32)FLAG_CLEARED_AT_LOAD;
    if ((u64)uSkippedRecords * 8 > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "PFX effect template: %u records cannot fit the %u bytes left", uSkippedRecords,
                      rxStream.GetBytesLeft());
        return false;
    }
    // The check above keeps this product within the bytes left, so the 32-bit multiplication
    // cannot wrap.
    rxStream.Skip(uSkippedRecords * 8);
    rxStream >> m_uSoundEventHash;
    // The pending value is consumed only when the stream has no blend of its own; a version 20
    // effect leaves it alone.
    if (!xReader.ReadFloatIfVersion(20, m_fLightingBlend))
        m_fLightingBlend = Kelto_Chunk_PFX_PendingEffectValue::Consume();
    return true;
}

// The group pointer is shared with the original, while the entries get an array of their own.
Kelto_PFX_Effect_Template::Kelto_PFX_Effect_Template(const Kelto_PFX_Effect_Template& rxOther)
    : m_uNumSources(rxOther.m_uNumSources), m_pxSources(rxOther.m_uNumSources ? new Kelto_PFX_SourceEntry[rxOther.m_uNumSources] : nullptr),
      m_xLightColourGraph(rxOther.m_xLightColourGraph), m_xLightIntensityGraph(rxOther.m_xLightIntensityGraph),
      m_iStoredValue(rxOther.m_iStoredValue),
      m_afLightValues{rxOther.m_afLightValues[0], rxOther.m_afLightValues[1], rxOther.m_afLightValues[2],
                      rxOther.m_afLightValues[3]},
      m_fDuration(rxOther.m_fDuration), m_uSoundEventHash(rxOther.m_uSoundEventHash),
      m_fLightingBlend(rxOther.m_fLightingBlend), m_uFlags(rxOther.m_uFlags), m_uInstanceCount(0),
      m_pxGroup(rxOther.m_pxGroup)
{
    for (u32 u = 0; u < m_uNumSources; ++u)
        m_pxSources[u] = rxOther.m_pxSources[u];
    // An unnamed original gives a null string, which std::string must not be built from, so it
    // counts as empty. "Fire" becomes "FireCopy", and no name becomes "Copy".
    const std::string xName = std::string(rxOther.m_xName.GetString() ? rxOther.m_xName.GetString() : "") + "Copy";
    m_xName = xName.c_str();
}
