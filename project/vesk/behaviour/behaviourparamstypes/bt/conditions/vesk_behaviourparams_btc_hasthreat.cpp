/*
 * Stores a block made of a version and the base's block, with no fields of its own after them.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_hasthreat.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_HasThreat::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_HAS_THREAT || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_HasThreat::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version has to be consumed even though no field depends on it, since the base's data
    // starts right after it.
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_HasThreat", uVersion) &&
           Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_HasThreat::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
}
