/*
 * Saves and loads the comparison and its two percentages behind a version and the base's block,
 * and answers type queries for the node.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_healthcheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_HealthCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_HEALTH_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_HealthCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_HealthCheck", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Both thresholds are f32 and carry no tag in the stream, so swapping them here but not in the
    // writer would silently exchange the bounds.
    xStream >> m_iComparison >> m_fPercent >> m_fUpperPercent;
    return true;
}

void Vesk_BehaviourParams_BTC_HealthCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    xStream << m_iComparison << m_fPercent << m_fUpperPercent;
}
