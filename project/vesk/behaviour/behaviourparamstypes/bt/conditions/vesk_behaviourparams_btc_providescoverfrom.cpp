/*
 * Saves and loads the cover point, the threat position and the visibility flag, and answers type
 * queries for the node. The flag came with version 1 and is last in the block.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_providescoverfrom.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_ProvidesCoverFrom::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_ProvidesCoverFrom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_ProvidesCoverFrom", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) || !m_xCoverpoint.ReadFromChunkStream(xStream) ||
        !m_xThreatPosition.ReadFromChunkStream(xStream))
        return false;
    // A version 0 block has nothing more to read here, and the flag keeps its value, false on a
    // fresh object.
    if (uVersion >= 1)
        xStream >> m_bAndCanSeePosition;
    return true;
}

void Vesk_BehaviourParams_BTC_ProvidesCoverFrom::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xCoverpoint.WriteToChunkStream(xStream);
    m_xThreatPosition.WriteToChunkStream(xStream);
    // Written without a condition, since the version above is always the current one.
    xStream << m_bAndCanSeePosition;
}
