/*
 * Stores the OR condition as a version and the base's block, and replaces the test interval when
 * the block is of version 0.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_or.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_OR::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_OR || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_OR::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The base must be read before the version 0 step below; the other way round, the block's
    // interval would overwrite fALWAYS_TEST.
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_OR", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Blocks of version 0 carried an interval this node never used.
    if (uVersion == 0)
        m_xTestInterval.SetConstant(fALWAYS_TEST);
    return true;
}

void Vesk_BehaviourParams_BTC_OR::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
}
