/*
 * Loads and saves the condition's parameters as a version number, the base class's block and then
 * the two positions, and answers type queries by its own identifier before asking the base.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_waypointzonecheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_WaypointZoneCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_WaypointZoneCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The && chain stops at the first failure, so a refused version or base block leaves both
    // positions as they were.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_WaypointZoneCheck", uVersion) &&
           Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xPositionA.ReadFromChunkStream(xStream) &&
           m_xPositionB.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_WaypointZoneCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xPositionA.WriteToChunkStream(xStream);
    m_xPositionB.WriteToChunkStream(xStream);
}
