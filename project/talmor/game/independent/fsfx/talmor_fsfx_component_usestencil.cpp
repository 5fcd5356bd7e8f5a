/*
 * Loads the two stencil flags from a component block. Deserialize reads the block header and hands
 * it to ReadPayload, which takes the payload off the stream before it checks anything, so the
 * early returns need no skipping of their own.
 */
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_usestencil.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_factory.h"

s32 Talmor_FSFX_Component_UseStencil::GetType() const { return TALMOR_FSFX_COMPONENT_USESTENCIL; }

void Talmor_FSFX_Component_UseStencil::DebugPrint(s32 iX, s32 iY, u32 uColour) const
{
    Kelto_DebugText_Printf(iX, iY, uColour, 0, "%s", GetName());
}

void Talmor_FSFX_Component_UseStencil::Deserialize(Kelto_Chunk_Stream& rxStream)
{
    ReadPayload(rxStream, Talmor_FSFX_ReadBlockHeader(rxStream, GetType()));
}

void Talmor_FSFX_Component_UseStencil::ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader)
{
    // The mask comes from the header, so it is set even when the payload is then refused.
    m_uFlagMask = static_cast<u32>(rxHeader.m_iParameter);
    const std::vector<u8> aucPayload = Talmor_FSFX_TakePayload(rxStream, rxHeader);
    if (rxHeader.m_iDataVersion != 1)
    {
        KELTO_ASSERT(false, "Talmor_FSFX_Component_UseStencil version not supported. Skipping.");
        return;
    }
    if (aucPayload.size() < PAYLOAD_BYTES)
    {
        KELTO_ASSERTF(false, "Talmor_FSFX_Component_UseStencil: a payload of %u bytes is too short for its flags. Skipping.",
                      static_cast<u32>(aucPayload.size()));
        return;
    }
    Kelto_Chunk_Memory_Stream xPayload(static_cast<u32>(aucPayload.size()), aucPayload.data());
    u32 uFlag0 = 0;
    u32 uFlag1 = 0;
    xPayload >> uFlag0 >> uFlag1;
    // A stored 3 gives 1 and a stored 2 gives 0.
    m_bStencilFlag0 = uFlag0 & 1u;
    m_bStencilFlag1 = uFlag1 & 1u;
    // Checked last, so a payload that is too long still sets the flags from its first eight bytes.
    KELTO_ASSERT(aucPayload.size() == PAYLOAD_BYTES, "Size mismatch in Talmor_FSFX_Component_UseStencil::Deserialize.");
}
