/*
 * Loads and saves a Parallel manager, which adds only its own version word in front of the shared
 * manager block.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_parallel.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTM_Parallel::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_PARALLEL || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTM_Parallel::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version must come first; if it is refused, the base block is not read. The stored mode
    // is kept as it is, unlike in Serial.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Parallel", uVersion) &&
           Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTM_Parallel::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
}
