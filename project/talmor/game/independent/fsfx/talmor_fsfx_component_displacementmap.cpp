/*
 * Loads a displacement map effect component from a chunk stream and ties it to a texture.
 * Deserialize reads the block header and passes it to ReadPayload, which checks and reads the
 * payload and then has ResolveTexture turn the name hash into a texture index through a
 * replaceable lookup. SetTexture sets the same fields directly, without the lookup. A file-wide
 * instance count runs the platform's start hook for the first component and its stop hook after
 * the last.
 */
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_displacementmap.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_factory.h"

namespace
{
// Both constructors raise this and the destructor lowers it, so it has to include copies too.
u32 s_uDisplacementMapInstances = 0;
Talmor_FSFX_Component_DisplacementMap::PlatformHook s_pfnDisplacementStart = nullptr;
Talmor_FSFX_Component_DisplacementMap::PlatformHook s_pfnDisplacementStop = nullptr;
Talmor_FSFX_Component_DisplacementMap::TextureLookup s_pfnDisplacementLookup = &Kelto_Texture_Management::GetTextureIndex;

void AddDisplacementMapInstance()
{
    // The count is already 1 when the start hook runs.
    if (s_uDisplacementMapInstances++ == 0 && s_pfnDisplacementStart)
        s_pfnDisplacementStart();
}

// The end of the chunk-stream string that starts at the offset: strings are stored in 4-byte
// groups up to the group that holds the terminator. 0 when the payload ends before it.
u32 DisplacementMapStringEnd(const std::vector<u8>& aucPayload, u32 uStart)
{
    // With a start of 8, "abc" and its terminator fill bytes 8 to 11 and give 12; "abcd" needs a
    // second group and gives 16. A group cut short by the end of the payload is never read.
    for (u32 uGroup = uStart; uGroup + 4 <= aucPayload.size(); uGroup += 4)
        for (u32 u = 0; u < 4; ++u)
            if (aucPayload[uGroup + u] == 0)
                return uGroup + 4;
    return 0;
}
} // namespace

Talmor_FSFX_Component_DisplacementMap::Talmor_FSFX_Component_DisplacementMap()
    : m_uFlagMask(DEFAULT_FLAG_MASK), m_uTextureNameHash(0), m_iTextureID(TALMOR_FSFX_TEXTURE_INVALID), m_fParameter(0.0f)
{
    AddDisplacementMapInstance();
}

Talmor_FSFX_Component_DisplacementMap::Talmor_FSFX_Component_DisplacementMap(
    const Talmor_FSFX_Component_DisplacementMap& rxOther)
    : Kelto_FSFX_Component(rxOther), m_uFlagMask(rxOther.m_uFlagMask), m_xTextureName(rxOther.m_xTextureName),
      m_uTextureNameHash(rxOther.m_uTextureNameHash), m_iTextureID(rxOther.m_iTextureID),
      m_fParameter(rxOther.m_fParameter)
{
    // A compiler-generated copy would skip this count while its destructor still lowered it,
    // stopping the platform side too early.
    AddDisplacementMapInstance();
}

Talmor_FSFX_Component_DisplacementMap::~Talmor_FSFX_Component_DisplacementMap()
{
    if (--s_uDisplacementMapInstances == 0 && s_pfnDisplacementStop)
        s_pfnDisplacementStop();
}

s32 Talmor_FSFX_Component_DisplacementMap::GetType() const { return TALMOR_FSFX_COMPONENT_DISPLACEMENTMAP; }

void Talmor_FSFX_Component_DisplacementMap::DebugPrint(s32 iX, s32 iY, u32 uColour) const
{
    Kelto_DebugText_Printf(iX, iY, uColour, 0, "%s", GetName());
}

void Talmor_FSFX_Component_DisplacementMap::Deserialize(Kelto_Chunk_Stream& rxStream)
{
    ReadPayload(rxStream, Talmor_FSFX_ReadBlockHeader(rxStream, GetType()));
}

void Talmor_FSFX_Component_DisplacementMap::ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader)
{
    // Taken from the header, so the mask is set even when the payload is skipped below.
    m_uFlagMask = static_cast<u32>(rxHeader.m_iParameter);
    // Cleared before any early return, so a skipped payload does not leave the previous texture
    // index in use.
    m_iTextureID = TALMOR_FSFX_TEXTURE_INVALID;
    m_xTextureName.Clear();
    m_fParameter = 0.0f;
    // The payload is taken before the version check, so a skipped block has still been taken from
    // the stream.
    const std::vector<u8> aucPayload = Talmor_FSFX_TakePayload(rxStream, rxHeader);
    if (rxHeader.m_iDataVersion != 1)
    {
        KELTO_ASSERT(false, "Talmor_FSFX_Component_DisplacementMap version not supported. Skipping.");
        return;
    }
    // A nonzero end also proves that the fixed fields before the string are present. The string is
    // only measured; m_xTextureName stays empty after loading.
    const u32 uNameEnd = DisplacementMapStringEnd(aucPayload, FIXED_PAYLOAD_BYTES);
    if (uNameEnd == 0)
    {
        KELTO_ASSERTF(false,
                      "Talmor_FSFX_Component_DisplacementMap: a payload of %u bytes is too short for its fields. Skipping.",
                      static_cast<u32>(aucPayload.size()));
        return;
    }
    Kelto_Chunk_Memory_Stream xPayload(static_cast<u32>(aucPayload.size()), aucPayload.data());
    u32 uHash = 0;
    f32 fParameter = 0.0f;
    xPayload >> uHash >> fParameter;
    m_uTextureNameHash = uHash;
    m_fParameter = fParameter;
    ResolveTexture();
    // Checked last: bytes left after the name raise the assert, but the values already read are
    // kept.
    KELTO_ASSERT(uNameEnd == aucPayload.size(), "Size mismatch in Talmor_FSFX_Component_DisplacementMap::Deserialize.");
}

void Talmor_FSFX_Component_DisplacementMap::ResolveTexture()
{
    // Hash 0 means that no texture is wanted, which is kept apart from a failed lookup by using
    // NONE instead of INVALID.
    if (m_uTextureNameHash == 0)
    {
        m_iTextureID = TALMOR_FSFX_TEXTURE_NONE;
        return;
    }
    m_iTextureID = s_pfnDisplacementLookup(m_uTextureNameHash);
    KELTO_ASSERT(this->m_iTextureID != TALMOR_FSFX_TEXTURE_INVALID, "this->m_iTextureID != KELTO_TEXTURE_INVALID");
}

void Talmor_FSFX_Component_DisplacementMap::SetTexture(const char* szName, s32 iTextureID)
{
    m_iTextureID = iTextureID;
    m_xTextureName = szName ? szName : "";
    const bool bNoTexture = iTextureID == TALMOR_FSFX_TEXTURE_NONE || iTextureID == TALMOR_FSFX_TEXTURE_INVALID;
    // A hash of 0 for the two special indices makes a later ResolveTexture give NONE without a
    // lookup.
    m_uTextureNameHash = bNoTexture || !szName ? 0u : Kelto_GetHashID_NoExtension(szName);
}

u32 Talmor_FSFX_Component_DisplacementMap::GetNumInstances() { return s_uDisplacementMapInstances; }

void Talmor_FSFX_Component_DisplacementMap::SetPlatformHooks(PlatformHook pfnStart, PlatformHook pfnStop)
{
    // Installing hooks does not call them. A start hook set while components exist waits until the
    // count next rises from 0.
    s_pfnDisplacementStart = pfnStart;
    s_pfnDisplacementStop = pfnStop;
}

void Talmor_FSFX_Component_DisplacementMap::SetTextureLookup(TextureLookup pfnLookup)
{
    // Null restores the default lookup, so the pointer is never null and ResolveTexture can call
    // it unchecked.
    s_pfnDisplacementLookup = pfnLookup ? pfnLookup : &Kelto_Texture_Management::GetTextureIndex;
}
