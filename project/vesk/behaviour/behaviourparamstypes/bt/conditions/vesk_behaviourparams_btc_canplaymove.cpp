/*
 * Streams the Can Play Move parameters: a version, the condition base block, the target value, the
 * move hash and one byte for the wanted result. A fresh object has move hash 0 and expects the
 * result 1.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canplaymove.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Vesk_BehaviourParams_BTC_CanPlayMove::Vesk_BehaviourParams_BTC_CanPlayMove(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_uMoveHash(0), m_bTestValue(1)
{
}

Vesk_BehaviourParams_BTC_CanPlayMove::~Vesk_BehaviourParams_BTC_CanPlayMove() {}

bool Vesk_BehaviourParams_BTC_CanPlayMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_CAN_PLAY_MOVE || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_CanPlayMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_CanPlayMove", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // The target can fail to read, so it is tested before the plain fields that follow it.
    if (!m_xTarget.ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uMoveHash >> m_bTestValue;
    // Only the lowest bit counts, which limits the field to 0 or 1: a stored 3 becomes 1 and a
    // stored 2 becomes 0.
    m_bTestValue &= 1u;
    return true;
}

void Vesk_BehaviourParams_BTC_CanPlayMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    xStream << m_uMoveHash << m_bTestValue;
}
