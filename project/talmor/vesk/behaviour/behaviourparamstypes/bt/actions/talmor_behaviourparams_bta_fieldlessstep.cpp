/*
 * Lets one class stand for several action types: the type and class name given at construction
 * decide which type it answers to and which name the version check receives.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_fieldlessstep.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Talmor_BehaviourParams_BTA_FieldlessStep::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == m_uOwnType || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_FieldlessStep::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The version is taken before the base block, matching the order in WriteToChunkStream.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, m_szClass) && Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_FieldlessStep::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}
