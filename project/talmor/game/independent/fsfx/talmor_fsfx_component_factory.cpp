/*
 * Makes the project's two effect components from their type numbers, and splits a component's
 * block into header fields and a bounded copy of its payload, so that a component parses the copy
 * and not the stream itself.
 */
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_factory.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_displacementmap.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_usestencil.h"

Kelto_FSFX_Component* Kelto_FSFX_Component::Project_CreateOfType(s32 iType)
{
    switch (iType)
    {
    case TALMOR_FSFX_COMPONENT_DISPLACEMENTMAP:
        return new Talmor_FSFX_Component_DisplacementMap();
    case TALMOR_FSFX_COMPONENT_USESTENCIL:
        return new Talmor_FSFX_Component_UseStencil();
    default:
        return nullptr;
    }
}

std::vector<u8> Talmor_FSFX_TakePayload(Kelto_Chunk_Stream& rxStream, const Kelto_FSFX_Component::BlockHeader& rxHeader)
{
    // A size of zero or less counts as 0 and one too large is cut to what is left: a header that
    // claims 50 bytes with 12 left gives 12.
    u32 uSize = rxHeader.m_iPayloadBytes > 0 ? static_cast<u32>(rxHeader.m_iPayloadBytes) : 0u;
    if (uSize > rxStream.GetBytesLeft())
        uSize = rxStream.GetBytesLeft();
    std::vector<u8> auc(uSize);
    if (uSize)
        auc.resize(rxStream.Read(uSize, auc.data()));
    return auc;
}

Kelto_FSFX_Component::BlockHeader Talmor_FSFX_ReadBlockHeader(Kelto_Chunk_Stream& rxStream, s32 iType)
{
    Kelto_FSFX_Component::BlockHeader xHeader;
    xHeader.m_iType = iType;
    rxStream >> xHeader.m_iDataVersion >> xHeader.m_iPayloadBytes >> xHeader.m_iParameter;
    return xHeader;
}
