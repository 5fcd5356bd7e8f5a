/*
 * Saves and loads three meta values behind a version and the base's block, and answers type
 * queries for the node. The reader stops at the first part that fails, leaving the later ones as
 * they were.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_lofcheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_LOFCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_LOF_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_LOFCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_LOFCheck", uVersion) &&
           Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xFrom.ReadFromChunkStream(xStream) &&
           m_xTo.ReadFromChunkStream(xStream) && m_xSingleWaypointTest.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_LOFCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    // All three have the same type, so only their order tells them apart; the reader's chain must
    // follow it.
    m_xFrom.WriteToChunkStream(xStream);
    m_xTo.WriteToChunkStream(xStream);
    m_xSingleWaypointTest.WriteToChunkStream(xStream);
}
