/*
 * Loads and saves the Move Away From parameters: version, base block, position and distance, in
 * that order on both sides.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveawayfrom.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_MoveAwayFrom::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_MOVE_AWAY_FROM || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_MoveAwayFrom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_MoveAwayFrom", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Versions 0 and 1 have the same layout; the older one only has its notification forced on.
    // This comes after the base read so that nothing read there can undo it.
    if (uVersion == 0)
        SetNotifyBrainOnFinish(true);
    return m_xPosition.ReadFromChunkStream(xStream) && m_xDistance.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTA_MoveAwayFrom::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
    m_xDistance.WriteToChunkStream(xStream);
}
